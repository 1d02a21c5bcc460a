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
-- A charge counts only for a contract (events 0 and 3) or an operation (1, 2 and 4) that its transaction
-- finds or brings: one written under an object not there is noted (SERVICE_CHARGE_OBJECTS), the object's
-- own row clears the note when it comes (SERVICE_OBJECT_BROUGHT), and the commit refuses a charge whose
-- note is left (NO_SERVICE_OBJECT), so a charge planted on an operation number not used yet never comes
-- into the day of whoever's operation gets that number. The work is told by the transaction's own holds,
-- which no client writes; the context only spares the charges' own triggers their work.
--
-- The routines here are the triggers' alone: no role may call them, so no client talks a note or a hold
-- away (the cashier's calls are the list AGENT_CALLS of 010_list.sql).
--
-- For the cashier besides (AGENTROLE): a service he charges names a type of one of the services' events
-- (ADD_SERVICES_AGENT), a type already charged keeps its event (DIR_ADD_SERVICES_AGENT), and the commit
-- looks again (SERVICE_TYPES_AGENT), in a transaction that reads committed rows, for a charge still under a
-- dialog's -1, which holds nothing. CHARGE in his notes: the charge (ADD_SERVICES.ID) that named the type
-- with that event; NULL for a type deleted or given another event.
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

-- A charge that comes to count, for every writer: its type held, and its object found or noted. The
-- transaction's context says whether it noted any (SERVICE_CHARGE_NOTED), so that a payment, whose charges
-- find their operation, never reads the notes; a note marks its type's hold of the transaction (NOTED),
-- which no client writes, so that the commit reads the notes whatever the context says.
create or alter procedure SERVICE_CHARGE_COUNTS (CHARGE integer, SERVICE_TYPE integer, ID_OBJ integer)
as
declare variable EVENT integer;
declare variable KIND smallint;
declare variable NOTED integer;
begin
  execute procedure HOLD_SERVICE_TYPE(SERVICE_TYPE, 1) returning_values :EVENT;
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    delete from SERVICE_CHARGE_OBJECTS where CHARGE = :CHARGE;
  -- A charge of no object (NULL, as -1) counts in no day.
  KIND = decode(EVENT, 0, 0, 3, 0, 1, 1, 2, 1, 4, 1);
  if (ID_OBJ is not null
      and ((KIND = 0 and not exists(select * from PENALTY_CONTRACTS where CONTRACT_ID = :ID_OBJ))
           or (KIND = 1 and not exists(select * from PENALTY_OPERATIONS where OP_ID = :ID_OBJ)))) then
  begin
    insert into SERVICE_CHARGE_OBJECTS (CHARGE, ID_OBJ, KIND) values (:CHARGE, :ID_OBJ, :KIND);
    -- The commit reads the notes where a hold of its transaction says so.
    update SERVICE_TYPE_HOLDS set NOTED = 1
     where TRANSACTION_ID = current_transaction and ID_SERVICE = :SERVICE_TYPE and NOTED is null;
    NOTED = rdb$set_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED', '1');
  end
end^

-- An object its own transaction brings (KIND 0 a contract, 1 an operation): the charges written before it
-- under its key count.
create or alter procedure SERVICE_OBJECT_BROUGHT (ID_OBJ integer, KIND smallint)
as
begin
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    delete from SERVICE_CHARGE_OBJECTS N where N.ID_OBJ = :ID_OBJ and N.KIND = :KIND;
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

-- A service he charges names a type of one of the services' events.
create or alter trigger ADD_SERVICES_AGENT for ADD_SERVICES active before insert or update position 5
as
declare variable EVENT integer;
begin
  if (current_role <> 'AGENTROLE' or (updating and new.ID_SERVICE is not distinct from old.ID_SERVICE)) then
    exit;
  select ID_EVENT from DIR_ADD_SERVICES where ID = new.ID_SERVICE into :EVENT;
  if (EVENT is null or EVENT not between 0 and 4) then
    exception AGENT_REFUSED 'SERVICE_TYPE: a charged service names a service type of one of the services'' events';
  execute procedure AGENT_NOTE_SERVICE(new.ID_SERVICE, EVENT, new.ID);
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
                  where (N.CHARGE is not null
                         and exists(select * from ADD_SERVICES A where A.ID = N.CHARGE and A.ID_SERVICE = N.ID_SERVICE)
                         and not exists(select * from DIR_ADD_SERVICES D where D.ID = N.ID_SERVICE
                                                                         and D.ID_EVENT = N.ID_EVENT))
                     or (N.CHARGE is null and exists(select * from ADD_SERVICES A where A.ID_SERVICE = N.ID_SERVICE)))) then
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

create or alter trigger PENALTY_CONTRACTS_CHARGES for PENALTY_CONTRACTS active after insert or update position 8
as
begin
  if (inserting or new.CONTRACT_ID is distinct from old.CONTRACT_ID) then
    execute procedure SERVICE_OBJECT_BROUGHT(new.CONTRACT_ID, 0);
end^

create or alter trigger PENALTY_OPERATIONS_CHARGES for PENALTY_OPERATIONS active after insert or update position 8
as
begin
  if (inserting or new.OP_ID is distinct from old.OP_ID) then
    execute procedure SERVICE_OBJECT_BROUGHT(new.OP_ID, 1);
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
grant usage on exception ROW_IN_USE to trigger DIR_ADD_SERVICES_NAMED;
grant select, update on DIR_ADD_SERVICES to procedure HOLD_SERVICE_TYPE;
grant select, insert on SERVICE_TYPE_HOLDS to procedure HOLD_SERVICE_TYPE;
grant execute on procedure HOLD_SERVICE_TYPE to procedure SERVICE_CHARGE_COUNTS;
grant select on PENALTY_CONTRACTS to procedure SERVICE_CHARGE_COUNTS;
grant select on PENALTY_OPERATIONS to procedure SERVICE_CHARGE_COUNTS;
grant select, insert, delete on SERVICE_CHARGE_OBJECTS to procedure SERVICE_CHARGE_COUNTS;
grant select, update on SERVICE_TYPE_HOLDS to procedure SERVICE_CHARGE_COUNTS;
grant execute on procedure HOLD_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant execute on procedure SERVICE_CHARGE_COUNTS to trigger ADD_SERVICES_TYPE;
grant select, delete on SERVICE_CHARGE_OBJECTS to trigger ADD_SERVICES_TYPE;
grant select, delete on SERVICE_CHARGE_OBJECTS to procedure SERVICE_OBJECT_BROUGHT;
grant execute on procedure SERVICE_OBJECT_BROUGHT to trigger PENALTY_CONTRACTS_CHARGES;
grant execute on procedure SERVICE_OBJECT_BROUGHT to trigger PENALTY_OPERATIONS_CHARGES;
grant select, delete on SERVICE_TYPE_HOLDS to trigger DIR_ADD_SERVICES_HOLDS;
grant select on SERVICE_CHARGE_OBJECTS to trigger SERVICE_CHARGES_COMMIT;
grant select on ADD_SERVICES to trigger SERVICE_CHARGES_COMMIT;
grant select, delete on SERVICE_TYPE_HOLDS to trigger SERVICE_CHARGES_COMMIT;
commit;

-- Earlier builds let the managers' role call the hold; no flow of theirs does.
set term ^ ;
execute block
as
begin
  if (exists(select * from RDB$USER_PRIVILEGES where RDB$USER = 'MASTERROLE' and RDB$USER_TYPE = 13
                                                 and RDB$RELATION_NAME = 'HOLD_SERVICE_TYPE')) then
    execute statement 'revoke execute on procedure HOLD_SERVICE_TYPE from role MASTERROLE';
end^
set term ; ^
commit;
