-- A charged service names a type of the services directory, and the type's event says whose day and
-- order its money goes to: this file holds that rule whole, for every writer and for the cashier.
--
-- For every writer. A new charge, or a charge given another type, names a type of the directory
-- (NO_SERVICE_TYPE), and a type stays while a charge names it (ROW_IN_USE, which the directory windows
-- tell as a row other rows use). Row checks, not a foreign key: its index on ADD_SERVICES.ID_SERVICE would
-- draw the optimizer to read every charge of a type, ever, where the day's and the object's indexes find a
-- few. Charges an earlier build left without their type keep their rows, counting in no day.
--
-- A charge holds its type without making other charges of it wait. From the moment a charge counts (it
-- names its object, not the -1 of a dialog still being filled) until its transaction ends, a row of its
-- transaction in SERVICE_TYPE_HOLDS, whose foreign key names the type's key and event, holds the type: any
-- number of transactions, of any branch, hold one type at once, while a change of the type's event or
-- key, or its delete, meets every hold not committed yet at the engine (at once, or after waiting for it
-- in a transaction that waits). The holds go when their transaction commits (SERVICE_CHARGES_COMMIT) or
-- rolls back; one a commit without the database's triggers left is cleared by the next change of its
-- type. A charge that meets a type being changed meets that change's lock and is told so as a conflict.
--
-- A charge counts only for a contract (events 0 and 3) or an operation (1, 2 and 4) that is there when its
-- transaction commits, found or brought by that transaction. One written under an object it finds holds
-- that object's row to its end, so nobody else takes the object away meanwhile; one written under an
-- object not there is noted (SERVICE_CHARGE_OBJECTS), the object's own row clears the note when the same
-- transaction brings it (SERVICE_OBJECT_BROUGHT), and an object that transaction takes away again, or
-- gives another key, notes the charges under it anew (SERVICE_OBJECT_GONE). The commit refuses a charge
-- whose note is left (NO_SERVICE_OBJECT), however the transaction made, moved or renumbered rows, the
-- import's too, so a charge planted on an operation number not used yet never comes into the day of
-- whoever's operation gets that number. The other way round, an object never takes charges stored
-- before it under its key (an earlier build's, left under a number not used then; the upgrade keeps them
-- apart, 0011_charges_apart.sql): its insert is refused, whatever moved the generators. The work is told
-- by the transaction's own holds, which no client writes; the context only spares the charges' own
-- triggers their work.
--
-- The routines here are the triggers' alone: no role may call them, so no client talks a note or a hold
-- away (the cashier's calls are the list AGENT_CALLS of 010_list.sql).
--
-- A charge kept apart (no object, ID_OBJ NULL: an earlier build's under an object that was not there,
-- 0011_charges_apart.sql) is given none again but by the database's owner (ADD_SERVICES_APART): a charge
-- nobody paid with the object would come into its day.
--
-- For the cashier besides (AGENTROLE): a service he charges names a type of one of the services' events
-- (ADD_SERVICES_AGENT), a type already charged keeps its event (DIR_ADD_SERVICES_AGENT), and the commit
-- looks again (SERVICE_TYPES_AGENT), in a transaction that reads committed rows, for a charge still under a
-- dialog's -1, which holds nothing. CHARGE in his notes: the charge (ADD_SERVICES.ID) that named the type
-- with that event; NULL for a type deleted or given another event.
--
-- A charge is his only as his flows write it: with the contract or operation his transaction makes, or,
-- a taking-off-sale service, with the taking off sale of its contract (AGENT_CHARGES_OBJECT), dated his
-- transaction's day as its object is, so he never adds a service to a colleague's stored payment or to a
-- past day's. Once stored, a charge is frozen for him by the list (010_list.sql): its object, type, date and
-- price are no more his than a stored operation's sums, which the day's sums alone could not tell, as a
-- move between two charges keeps them. The one stored charge he deletes is a taking-off-sale service of its
-- contract (AGENT_SALE_DOWN_CHARGE) of his day, through the contract's services list, with its day's orders
-- (CASH_DAYS_AGENT judges the day). His transaction's own charges and the objects it may charge (an
-- operation it made, a contract it took off sale; the contracts it made are AGENT_NEW_CONTRACTS) are noted
-- by the triggers as they come, in the one table of notes every charge of his fills (AGENT_SERVICE_NOTES):
-- a payment's charges are judged from its own notes, reading no contract, operation or setting, and start
-- no table of notes of their own.
--
-- The tables (SERVICE_TYPE_HOLDS, SERVICE_CHARGE_OBJECTS) and the data they needed are the upgrade
-- scripts' (0005 to 0009); every statement here runs again over any earlier state of it.

create or alter exception NO_SERVICE_TYPE 'A service names a service type of the directory';
create or alter exception NO_SERVICE_OBJECT 'A charge names a contract or operation its transaction finds';
create or alter exception ROW_IN_USE 'The row is named by other rows';
commit;

set term ^ ;

-- The type's hold until the transaction ends, and its event; REQUIRED: a type that is not there refuses.
-- The hold names the type's key and event as committed: a type another transaction is changing or
-- deleting fails the hold's key, and is then met through its row's lock, as a conflict (or waited for, in
-- a transaction that waits, and read again).
create or alter procedure HOLD_SERVICE_TYPE (SERVICE_TYPE integer, REQUIRED smallint)
returns (EVENT integer)
as
declare variable HELD smallint = 0;
declare variable TRIES smallint = 0;
declare variable FOUND integer;
declare variable NOTED integer;
begin
  while (HELD = 0) do
  begin
    EVENT = null;
    select ID_EVENT from DIR_ADD_SERVICES where ID = :SERVICE_TYPE into :EVENT;
    if (EVENT is null) then
    begin
      if (REQUIRED = 1) then
        exception NO_SERVICE_TYPE 'A service names a service type of the directory, not '
                                  || coalesce(SERVICE_TYPE, 'none');
      exit;
    end
    if (exists(select * from SERVICE_TYPE_HOLDS H where H.TRANSACTION_ID = current_transaction
                                                     and H.ID_SERVICE = :SERVICE_TYPE)) then
      HELD = 1;
    else
    begin
      insert into SERVICE_TYPE_HOLDS (TRANSACTION_ID, ID_SERVICE, ID_EVENT)
        values (current_transaction, :SERVICE_TYPE, :EVENT);
      NOTED = rdb$set_context('USER_TRANSACTION', 'SERVICE_TYPE_HELD', '1');
      HELD = 1;
      -- The type's key or event is being changed, or the type deleted: its row's lock tells it as a
      -- conflict; a conflict met after waiting for the change is read again once.
      when gdscode foreign_key do
      begin
        TRIES = TRIES + 1;
        begin
          select ID from DIR_ADD_SERVICES where ID = :SERVICE_TYPE with lock into :FOUND;
          when gdscode deadlock, gdscode update_conflict, gdscode lock_conflict do
            if (TRIES >= 2) then
              exception;
        end
      end
    end
  end
end^

-- A charge that comes to count, for every writer: its type held, and its object found and held, or noted.
-- The transaction's context says whether it noted any (SERVICE_CHARGE_NOTED), so that a payment, whose
-- charges find their operation, never reads the notes; a note marks its type's hold of the transaction
-- (NOTED), which no client writes, so that the commit reads the notes whatever the context says.
create or alter procedure SERVICE_CHARGE_NOTE (CHARGE integer, SERVICE_TYPE integer, ID_OBJ integer,
                                               KIND smallint)
as
declare variable NOTED integer;
begin
  insert into SERVICE_CHARGE_OBJECTS (CHARGE, ID_OBJ, KIND) values (:CHARGE, :ID_OBJ, :KIND);
  -- The commit reads the notes where a hold of its transaction says so.
  update SERVICE_TYPE_HOLDS set NOTED = 1
   where TRANSACTION_ID = current_transaction and ID_SERVICE = :SERVICE_TYPE and NOTED is null;
  NOTED = rdb$set_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED', '1');
end^

create or alter procedure SERVICE_CHARGE_COUNTS (CHARGE integer, SERVICE_TYPE integer, ID_OBJ integer)
as
declare variable EVENT integer;
declare variable KIND smallint;
declare variable FOUND integer;
begin
  execute procedure HOLD_SERVICE_TYPE(SERVICE_TYPE, 1) returning_values :EVENT;
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    delete from SERVICE_CHARGE_OBJECTS where CHARGE = :CHARGE;
  -- A charge of no object (NULL, as -1) counts in no day.
  KIND = decode(EVENT, 0, 0, 3, 0, 1, 1, 2, 1, 4, 1);
  if (ID_OBJ is null or KIND is null) then
    exit;
  -- Held to the transaction's end: free where the transaction wrote or locked the row already.
  if (KIND = 0) then
    select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = :ID_OBJ with lock into :FOUND;
  else
    select OP_ID from PENALTY_OPERATIONS where OP_ID = :ID_OBJ with lock into :FOUND;
  if (FOUND is null) then
    execute procedure SERVICE_CHARGE_NOTE(CHARGE, SERVICE_TYPE, ID_OBJ, KIND);
end^

-- An object its own transaction brings (KIND 0 a contract, 1 an operation): the charges written before it
-- under its key count. Charges stored under the key before, which its transaction did not write for it,
-- are not its own: the object is refused rather than take them.
create or alter procedure SERVICE_OBJECT_BROUGHT (ID_OBJ integer, KIND smallint)
as
begin
  if (exists(select * from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
              where A.ID_OBJ = :ID_OBJ and D.ID_EVENT in (0, 1, 2, 3, 4)
                and decode(D.ID_EVENT, 0, 0, 3, 0, 1) = :KIND
                and not exists(select * from SERVICE_CHARGE_OBJECTS N
                                where N.CHARGE = A.ID and N.ID_OBJ = :ID_OBJ and N.KIND = :KIND))) then
    exception NO_SERVICE_OBJECT 'The ' || iif(KIND = 0, 'contract ', 'operation ') || ID_OBJ
                                || ' would take charges stored under its key before it';
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    delete from SERVICE_CHARGE_OBJECTS N where N.ID_OBJ = :ID_OBJ and N.KIND = :KIND;
end^

-- An object its own transaction takes away, or gives another key: the charges still under the key it
-- leaves are noted as charges of an object not there, so that its commit refuses any left so.
create or alter procedure SERVICE_OBJECT_GONE (ID_OBJ integer, KIND smallint)
as
declare variable CHARGE integer;
declare variable SERVICE_TYPE integer;
declare variable EVENT integer;
begin
  for select A.ID, A.ID_SERVICE from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
       where A.ID_OBJ = :ID_OBJ and D.ID_EVENT in (0, 1, 2, 3, 4) and decode(D.ID_EVENT, 0, 0, 3, 0, 1) = :KIND
        into :CHARGE, :SERVICE_TYPE
  do
  begin
    execute procedure HOLD_SERVICE_TYPE(SERVICE_TYPE, 0) returning_values :EVENT;
    execute procedure SERVICE_CHARGE_NOTE(CHARGE, SERVICE_TYPE, ID_OBJ, KIND);
  end
end^

-- The cashier's note of a type as a charge of his named it, or as he changed or deleted it, which his
-- commit reads again.
create or alter procedure AGENT_NOTE_SERVICE (ID_SERVICE integer, ID_EVENT integer, CHARGE integer)
as
begin
  if (rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') is distinct from 'READ COMMITTED') then
    exception AGENT_REFUSED 'WRITE_CLOSED: a cashier writes services and their types reading committed rows';
  insert into AGENT_SERVICE_NOTES (ID_SERVICE, ID_EVENT, CHARGE) values (:ID_SERVICE, :ID_EVENT, :CHARGE);
end^

-- An object his transaction may charge: OBJ_EVENT 1 an operation it made, 3 a contract it took off sale,
-- -3 a contract whose stored taking-off-sale service it deleted (its day's order of that service is his to
-- compute again; no charge goes with it).
create or alter procedure AGENT_NOTE_OBJECT (OBJ_EVENT smallint, ID_OBJ integer)
as
begin
  if (not exists(select * from AGENT_SERVICE_NOTES N where N.OBJ_EVENT = :OBJ_EVENT and N.ID_OBJ = :ID_OBJ)) then
    insert into AGENT_SERVICE_NOTES (OBJ_EVENT, ID_OBJ) values (:OBJ_EVENT, :ID_OBJ);
end^

-- 1 when his transaction made the object a charge of that event names: a contract (event 0), an operation
-- (1, 2, 4), a contract taken off sale (3).
create or alter function AGENT_MADE_OBJECT (EVENT integer, ID_OBJ integer) returns smallint
as
begin
  if (EVENT = 0) then
    return iif(exists(select * from AGENT_NEW_CONTRACTS N where N.CONTRACT_ID = :ID_OBJ), 1, 0);
  return iif(exists(select * from AGENT_SERVICE_NOTES N where N.OBJ_EVENT = iif(:EVENT = 3, 3, 1)
                                                         and N.ID_OBJ = :ID_OBJ), 1, 0);
end^

-- 1 when the cashier may not change or delete the charge: it was stored before his transaction, and is no
-- row of a branch marked as imported, which the import replaces whole. A charge of no branch (kept apart,
-- a dialog's -1 left, one of a type gone) is never the import's. An import's row is told before his notes
-- are read, which an import fills by the thousand.
create or alter function AGENT_KEEPS_CHARGE (CHARGE integer, FILIAL_ID integer) returns smallint
as
begin
  if (FILIAL_ID is not null and AGENT_IMPORTS(FILIAL_ID) = 1) then
    return 0;
  return iif(exists(select * from AGENT_SERVICE_NOTES N where N.CHARGE = :CHARGE), 0, 1);
end^

-- How the cashier's flows charge a type of the event with that object: 1 with an object his transaction made
-- (a contract for event 0, an operation for 1, 2 and 4, a contract it took off sale for 3), which it dates
-- his day; 2 with the import's object, or with one not there yet, which his transaction must bring, or its
-- commit refuses the charge (SERVICE_CHARGES_COMMIT); 0 with none of his flows' objects. A dialog's row (-1)
-- counts nowhere until it is given its object, which is judged then (1). No flow of his charges a service of
-- no object. His own notes are asked first: a payment's charges read no contract, operation or setting (an
-- import's charges, which find no note, read them; its notes are a few rows per charge).
create or alter function AGENT_CHARGES_OBJECT (EVENT integer, ID_OBJ integer) returns smallint
as
declare variable CONTRACT_ID integer;
begin
  if (ID_OBJ = -1) then
    return 1;
  if (ID_OBJ is null) then
    return 0;
  if (AGENT_MADE_OBJECT(EVENT, ID_OBJ) = 1) then
    return 1;
  if (EVENT in (0, 3)) then
    select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = :ID_OBJ into :CONTRACT_ID;
  else
    select DEPOSIT_ID from PENALTY_OPERATIONS where OP_ID = :ID_OBJ into :CONTRACT_ID;
  return iif(CONTRACT_ID is null or AGENT_KEEPS_CONTRACT(CONTRACT_ID) = 0, 2, 0);
end^

-- 1 when the charge is a taking-off-sale service of its contract, the one stored charge the cashier's
-- flows delete.
create or alter function AGENT_SALE_DOWN_CHARGE (ID_SERVICE integer, ID_OBJ integer) returns smallint
as
begin
  return iif(exists(select * from DIR_ADD_SERVICES D where D.ID = :ID_SERVICE and D.ID_EVENT = 3)
             and exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = :ID_OBJ), 1, 0);
end^

-- A service he charges names a type of one of the services' events, and the object his flows charge it
-- with, dated his transaction's day as that object is (a dialog's row of no object yet is dated freely, and
-- judged once given its object; the import's rows keep the days they bring). A charge he writes is his own
-- until his transaction ends (its note). The stored taking-off-sale service he deletes (the list lets no
-- other through) leaves its contract's order of that service his to compute again.
create or alter trigger ADD_SERVICES_AGENT for ADD_SERVICES active before insert or update or delete position 5
as
declare variable EVENT integer;
declare variable OBJECT_KIND smallint;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (deleting) then
  begin
    if (AGENT_SALE_DOWN_CHARGE(old.ID_SERVICE, old.ID_OBJ) = 1) then
      execute procedure AGENT_NOTE_OBJECT(-3, old.ID_OBJ);
    exit;
  end
  if (inserting or new.ID_SERVICE is distinct from old.ID_SERVICE) then
  begin
    select ID_EVENT from DIR_ADD_SERVICES where ID = new.ID_SERVICE into :EVENT;
    if (EVENT is null or EVENT not between 0 and 4) then
      exception AGENT_REFUSED 'SERVICE_TYPE: a charged service names a service type of one of the services'' events';
    execute procedure AGENT_NOTE_SERVICE(new.ID_SERVICE, EVENT, new.ID);
  end
  if (inserting or new.ID_SERVICE is distinct from old.ID_SERVICE or new.ID_OBJ is distinct from old.ID_OBJ
      or new.DATA is distinct from old.DATA) then
  begin
    if (EVENT is null) then
      select ID_EVENT from DIR_ADD_SERVICES where ID = new.ID_SERVICE into :EVENT;
    OBJECT_KIND = AGENT_CHARGES_OBJECT(EVENT, new.ID_OBJ);
    if (OBJECT_KIND = 0) then
      exception AGENT_REFUSED 'CHARGE_CHANGE: a cashier charges a service with the contract or operation his '
                              || 'transaction makes, or with the taking off sale';
    -- His day as noted, once his transaction has one (an operation or a cash day asked for it first).
    if (new.ID_OBJ is distinct from -1
        and new.DATA is distinct from coalesce((select first 1 D.TODAY from AGENT_DAY D), AGENT_TODAY())
        and (OBJECT_KIND = 1 or AGENT_KEY('CanAgentImportData') = 0)) then
      exception AGENT_REFUSED 'CHARGE_CHANGE: a cashier charges a service on his transaction''s day, as its '
                              || 'contract or operation is dated';
  end
end^

-- The objects his transaction may charge besides the contracts it makes (PENALTY_CONTRACTS_HEAD_AGENT notes
-- those, PENALTY_OPERATIONS_NEW_AGENT an operation it makes on a contract of his office): a contract it
-- takes off sale.
create or alter trigger PENALTY_CONTRACTS_CHARGE_AGENT for PENALTY_CONTRACTS active after update position 10
as
begin
  if (current_role = 'AGENTROLE' and old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 0) then
    execute procedure AGENT_NOTE_OBJECT(3, new.CONTRACT_ID);
end^

-- A type he writes names one of the services' events; one already charged keeps its event.
create or alter trigger DIR_ADD_SERVICES_AGENT for DIR_ADD_SERVICES active before insert or update or delete
position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (not deleting and (new.ID_EVENT is null or new.ID_EVENT not between 0 and 4)) then
    exception AGENT_REFUSED 'SERVICE_TYPE: a service type names one of the services'' events';
  if (not inserting
      and (deleting or new.ID_EVENT is distinct from old.ID_EVENT or new.ID is distinct from old.ID)) then
  begin
    if (exists(select * from ADD_SERVICES where ID_SERVICE = old.ID)) then
      exception AGENT_REFUSED 'SERVICE_TYPE: a service type already charged keeps its event';
    execute procedure AGENT_NOTE_SERVICE(old.ID, null, null);
  end
end^

-- The commit of a cashier's transaction that charged services or changed their types: each charge of his
-- that still names its type finds it with the event it was charged under, and no service names a type he
-- deleted or gave another event.
create or alter trigger SERVICE_TYPES_AGENT active on transaction commit position 8
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from AGENT_SERVICE_NOTES N
                  where N.ID_SERVICE is not null
                    and ((N.CHARGE is not null
                          and exists(select * from ADD_SERVICES A where A.ID = N.CHARGE and A.ID_SERVICE = N.ID_SERVICE)
                          and not exists(select * from DIR_ADD_SERVICES D where D.ID = N.ID_SERVICE
                                                                          and D.ID_EVENT = N.ID_EVENT))
                         or (N.CHARGE is null
                             and exists(select * from ADD_SERVICES A where A.ID_SERVICE = N.ID_SERVICE))))) then
    exception AGENT_REFUSED 'SERVICE_TYPE: a service names its type with the event it was charged under';
end^

-- After the cashier's own check (ADD_SERVICES_AGENT), which words his refusal. A new charge and a charge
-- given another type name a type of the directory; a charge that counts holds its type, the one it
-- leaves too, and finds its object or brings it.
create or alter trigger ADD_SERVICES_TYPE for ADD_SERVICES active before insert or update or delete position 6
as
declare variable EVENT integer;
declare variable NOTED boolean;
begin
  if (not inserting and old.ID_OBJ is distinct from -1
      and (deleting or new.ID_SERVICE is distinct from old.ID_SERVICE or new.ID_OBJ is distinct from old.ID_OBJ
           or new.PRICE is distinct from old.PRICE or new.DATA is distinct from old.DATA)) then
    execute procedure HOLD_SERVICE_TYPE(old.ID_SERVICE, 0) returning_values :EVENT;
  NOTED = rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null;
  if (deleting) then
  begin
    if (NOTED) then
      delete from SERVICE_CHARGE_OBJECTS where CHARGE = old.ID;
    exit;
  end
  if (new.ID_OBJ is not distinct from -1) then
  begin
    if (not inserting and NOTED) then
      delete from SERVICE_CHARGE_OBJECTS where CHARGE = old.ID;
    if ((inserting or new.ID_SERVICE is distinct from old.ID_SERVICE)
        and not exists(select * from DIR_ADD_SERVICES where ID = new.ID_SERVICE)) then
      exception NO_SERVICE_TYPE 'A service names a service type of the directory, not '
                                || coalesce(new.ID_SERVICE, 'none');
  end
  else if (inserting or new.ID_SERVICE is distinct from old.ID_SERVICE or new.ID_OBJ is distinct from old.ID_OBJ
           or new.ID is distinct from old.ID) then
  begin
    if (not inserting and new.ID is distinct from old.ID and NOTED) then
      delete from SERVICE_CHARGE_OBJECTS where CHARGE = old.ID;
    execute procedure SERVICE_CHARGE_COUNTS(new.ID, new.ID_SERVICE, new.ID_OBJ);
  end
  else if (new.PRICE is distinct from old.PRICE or new.DATA is distinct from old.DATA) then
    execute procedure HOLD_SERVICE_TYPE(new.ID_SERVICE, 0) returning_values :EVENT;
end^

create or alter trigger PENALTY_CONTRACTS_CHARGES for PENALTY_CONTRACTS active after insert or update or delete
position 8
as
begin
  if (not inserting and (deleting or new.CONTRACT_ID is distinct from old.CONTRACT_ID)) then
    execute procedure SERVICE_OBJECT_GONE(old.CONTRACT_ID, 0);
  if (not deleting and (inserting or new.CONTRACT_ID is distinct from old.CONTRACT_ID)) then
    execute procedure SERVICE_OBJECT_BROUGHT(new.CONTRACT_ID, 0);
end^

create or alter trigger PENALTY_OPERATIONS_CHARGES for PENALTY_OPERATIONS active after insert or update or delete
position 8
as
begin
  if (not inserting and (deleting or new.OP_ID is distinct from old.OP_ID)) then
    execute procedure SERVICE_OBJECT_GONE(old.OP_ID, 1);
  if (not deleting and (inserting or new.OP_ID is distinct from old.OP_ID)) then
    execute procedure SERVICE_OBJECT_BROUGHT(new.OP_ID, 1);
end^

-- A charge kept apart is given no object again but by the database's owner (or the server's administrator),
-- for every writer; after the cashier's own checks, which word his refusal.
create or alter trigger ADD_SERVICES_APART for ADD_SERVICES active before update position 31
as
begin
  if (old.ID_OBJ is null and new.ID_OBJ is not null and current_user <> 'SYSDBA'
      and current_user is distinct from (select trim(RDB$OWNER_NAME) from RDB$RELATIONS
                                          where RDB$RELATION_NAME = 'RDB$DATABASE')) then
    exception NO_SERVICE_OBJECT 'The charge ' || old.ID || ' is kept apart: only the database''s owner gives '
                                || 'it an object';
end^

-- A type stays while a charge names it.
create or alter trigger DIR_ADD_SERVICES_NAMED for DIR_ADD_SERVICES active before update or delete position 4
as
begin
  if ((deleting or new.ID is distinct from old.ID)
      and exists(select * from ADD_SERVICES where ID_SERVICE = old.ID)) then
    exception ROW_IN_USE 'The service type ' || old.ID || ' stays while a service names it';
end^

-- A change of a type's key or event, or its delete, meets the holds of other transactions not ended. The
-- holds it can reach go first: its own transaction's (its own charges are judged by their own rules) but
-- one that marks notes, and one left committed (a commit without the database's triggers), which no
-- transaction has.
create or alter trigger DIR_ADD_SERVICES_HOLDS for DIR_ADD_SERVICES active before update or delete position 3
as
begin
  if (deleting or new.ID is distinct from old.ID or new.ID_EVENT is distinct from old.ID_EVENT) then
    delete from SERVICE_TYPE_HOLDS
     where ID_SERVICE = old.ID and (TRANSACTION_ID <> current_transaction or NOTED is null);
end^

-- The commit, for every writer: each charge written under an object the transaction did not find names
-- one it brought, or the commit is refused; then the transaction's holds go, so that a committed
-- transaction holds nothing. One look at its holds tells what there is to do.
create or alter trigger SERVICE_CHARGES_COMMIT active on transaction commit position 20
as
declare variable CHARGE integer;
declare variable HOLDS integer;
declare variable NOTED smallint;
begin
  select count(*), max(H.NOTED) from SERVICE_TYPE_HOLDS H where H.TRANSACTION_ID = current_transaction
    into :HOLDS, :NOTED;
  if (NOTED = 1 or rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    for select N.CHARGE from SERVICE_CHARGE_OBJECTS N
         where exists(select * from ADD_SERVICES A where A.ID = N.CHARGE and A.ID_OBJ = N.ID_OBJ)
          into :CHARGE
    do
      exception NO_SERVICE_OBJECT 'The charge ' || CHARGE || ' names a contract or operation its transaction '
                                || 'did not find';
  if (HOLDS > 0 or rdb$get_context('USER_TRANSACTION', 'SERVICE_TYPE_HELD') is not null) then
    delete from SERVICE_TYPE_HOLDS where TRANSACTION_ID = current_transaction;
end^

set term ; ^

-- Each routine is granted to the triggers and routines that call it, and to no role.
grant usage on exception NO_SERVICE_TYPE to procedure HOLD_SERVICE_TYPE;
grant usage on exception NO_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant usage on exception NO_SERVICE_OBJECT to trigger SERVICE_CHARGES_COMMIT;
grant usage on exception NO_SERVICE_OBJECT to trigger ADD_SERVICES_APART;
grant usage on exception ROW_IN_USE to trigger DIR_ADD_SERVICES_NAMED;
grant select, update on DIR_ADD_SERVICES to procedure HOLD_SERVICE_TYPE;
grant select, insert on SERVICE_TYPE_HOLDS to procedure HOLD_SERVICE_TYPE;
grant select, insert on SERVICE_CHARGE_OBJECTS to procedure SERVICE_CHARGE_NOTE;
grant select, update on SERVICE_TYPE_HOLDS to procedure SERVICE_CHARGE_NOTE;
grant execute on procedure HOLD_SERVICE_TYPE to procedure SERVICE_CHARGE_COUNTS;
grant execute on procedure SERVICE_CHARGE_NOTE to procedure SERVICE_CHARGE_COUNTS;
grant select, update on PENALTY_CONTRACTS to procedure SERVICE_CHARGE_COUNTS;
grant select, update on PENALTY_OPERATIONS to procedure SERVICE_CHARGE_COUNTS;
grant select, delete on SERVICE_CHARGE_OBJECTS to procedure SERVICE_CHARGE_COUNTS;
grant execute on procedure HOLD_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant execute on procedure SERVICE_CHARGE_COUNTS to trigger ADD_SERVICES_TYPE;
grant select, delete on SERVICE_CHARGE_OBJECTS to trigger ADD_SERVICES_TYPE;
grant usage on exception NO_SERVICE_OBJECT to procedure SERVICE_OBJECT_BROUGHT;
grant select on ADD_SERVICES to procedure SERVICE_OBJECT_BROUGHT;
grant select on DIR_ADD_SERVICES to procedure SERVICE_OBJECT_BROUGHT;
grant select, delete on SERVICE_CHARGE_OBJECTS to procedure SERVICE_OBJECT_BROUGHT;
grant select on ADD_SERVICES to procedure SERVICE_OBJECT_GONE;
grant select on DIR_ADD_SERVICES to procedure SERVICE_OBJECT_GONE;
grant execute on procedure HOLD_SERVICE_TYPE to procedure SERVICE_OBJECT_GONE;
grant execute on procedure SERVICE_CHARGE_NOTE to procedure SERVICE_OBJECT_GONE;
grant execute on procedure SERVICE_OBJECT_BROUGHT to trigger PENALTY_CONTRACTS_CHARGES;
grant execute on procedure SERVICE_OBJECT_BROUGHT to trigger PENALTY_OPERATIONS_CHARGES;
grant execute on procedure SERVICE_OBJECT_GONE to trigger PENALTY_CONTRACTS_CHARGES;
grant execute on procedure SERVICE_OBJECT_GONE to trigger PENALTY_OPERATIONS_CHARGES;
grant select, delete on SERVICE_TYPE_HOLDS to trigger DIR_ADD_SERVICES_HOLDS;
grant select on SERVICE_CHARGE_OBJECTS to trigger SERVICE_CHARGES_COMMIT;
grant select on ADD_SERVICES to trigger SERVICE_CHARGES_COMMIT;
grant select, delete on SERVICE_TYPE_HOLDS to trigger SERVICE_CHARGES_COMMIT;
commit;

-- Earlier builds let the managers' role call the hold; no flow of theirs does. And the count of a charge
-- wrote its notes itself, which a routine of their own writes now.
set term ^ ;
execute block
as
begin
  if (exists(select * from RDB$USER_PRIVILEGES where RDB$USER = 'MASTERROLE' and RDB$USER_TYPE = 13
                                                 and RDB$RELATION_NAME = 'HOLD_SERVICE_TYPE')) then
    execute statement 'revoke execute on procedure HOLD_SERVICE_TYPE from role MASTERROLE';
  if (exists(select * from RDB$USER_PRIVILEGES where RDB$USER = 'SERVICE_CHARGE_COUNTS' and RDB$USER_TYPE = 5
                                                 and RDB$RELATION_NAME = 'SERVICE_CHARGE_OBJECTS'
                                                 and RDB$PRIVILEGE = 'I')) then
    execute statement 'revoke insert on SERVICE_CHARGE_OBJECTS from procedure SERVICE_CHARGE_COUNTS';
  if (exists(select * from RDB$USER_PRIVILEGES where RDB$USER = 'SERVICE_CHARGE_COUNTS' and RDB$USER_TYPE = 5
                                                 and RDB$RELATION_NAME = 'SERVICE_TYPE_HOLDS')) then
    execute statement 'revoke select, update on SERVICE_TYPE_HOLDS from procedure SERVICE_CHARGE_COUNTS';
end^
set term ; ^
commit;
