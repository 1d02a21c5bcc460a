-- A charge holds its service type without making other charges of it wait, and counts only for an object
-- that its transaction finds.
--
-- The hold of build 6 locked the type's row, so every payment that charged a type took its turn, whatever
-- its branch. A charge now holds its type by a row of its own transaction (SERVICE_TYPE_HOLDS, one per
-- transaction and type) whose foreign key names the type's key and event: any number of transactions hold
-- one type at once, while a change of the type's event or key, or its delete, meets an uncommitted hold at
-- the engine (at once, or after waiting for it in a transaction that waits), for every writer. A hold goes
-- when its transaction commits (a retaining commit too) or rolls back, so a committed transaction holds
-- nothing; a hold a commit without the database's triggers left is cleared by the next change of its type.
-- The other way round, a charge that meets a type being changed meets that change's lock and is told so
-- as a conflict, not as a missing type.
--
-- A charge names a contract (events 0 and 3) or an operation (1, 2 and 4). One written under an object
-- its transaction does not find counts only if that transaction brings the object; otherwise its commit is
-- refused (NO_SERVICE_OBJECT): a charge committed on an operation number not used yet would otherwise be
-- taken into the day of whoever's operation gets that number. Charges an earlier build committed so keep
-- their rows; the generators move past their numbers, so no object made from now on takes them over.
--
-- Every statement may run again over a stopped run.

create or alter exception NO_SERVICE_OBJECT 'A charge names a contract or operation its transaction finds';
commit;

set term ^ ;
execute block
as
begin
  if (not exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'DIR_ADD_SERVICES_EVENT')) then
    execute statement 'alter table DIR_ADD_SERVICES add constraint DIR_ADD_SERVICES_EVENT unique (ID, ID_EVENT)';
end^
set term ; ^
commit;

set term ^ ;
execute block
as
begin
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'SERVICE_TYPE_HOLDS')) then
    execute statement 'create table SERVICE_TYPE_HOLDS (TRANSACTION_ID bigint not null, ID_SERVICE integer not null, '
      || 'ID_EVENT integer not null, constraint SERVICE_TYPE_HOLDS_HELD unique (TRANSACTION_ID, ID_SERVICE), '
      || 'constraint SERVICE_TYPE_HOLDS_TYPE foreign key (ID_SERVICE, ID_EVENT) '
      || 'references DIR_ADD_SERVICES (ID, ID_EVENT))';
  -- The charges of the transaction written under an object it did not find: KIND 0 a contract, 1 an
  -- operation.
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'SERVICE_CHARGE_OBJECTS')) then
    execute statement 'create global temporary table SERVICE_CHARGE_OBJECTS (CHARGE integer not null, '
      || 'ID_OBJ integer not null, KIND smallint not null) on commit delete rows';
end^
set term ; ^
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
-- find their operation, never reads the notes.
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
    NOTED = rdb$set_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED', '1');
  end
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

-- An object its own transaction brings (KIND 0 a contract, 1 an operation): the charges written before it
-- under its key count.
create or alter procedure SERVICE_OBJECT_BROUGHT (ID_OBJ integer, KIND smallint)
as
begin
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    delete from SERVICE_CHARGE_OBJECTS N where N.ID_OBJ = :ID_OBJ and N.KIND = :KIND;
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

-- A change of a type's key or event, or its delete, meets the holds of other transactions not ended. The
-- holds it can reach go first: its own transaction's (its own charges are judged by their own rules),
-- and one left committed (a commit without the database's triggers), which no transaction has.
create or alter trigger DIR_ADD_SERVICES_HOLDS for DIR_ADD_SERVICES active before update or delete position 3
as
begin
  if (deleting or new.ID is distinct from old.ID or new.ID_EVENT is distinct from old.ID_EVENT) then
    delete from SERVICE_TYPE_HOLDS where ID_SERVICE = old.ID;
end^

-- The commit, for every writer: each charge written under an object the transaction did not find names
-- one it brought, or the commit is refused; then the transaction's holds go, so that a committed
-- transaction holds nothing.
create or alter trigger SERVICE_CHARGES_COMMIT active on transaction commit position 20
as
declare variable CHARGE integer;
begin
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_CHARGE_NOTED') is not null) then
    for select N.CHARGE from SERVICE_CHARGE_OBJECTS N
         where exists(select * from ADD_SERVICES A where A.ID = N.CHARGE and A.ID_OBJ = N.ID_OBJ)
          into :CHARGE
    do
      exception NO_SERVICE_OBJECT 'The charge ' || CHARGE || ' names a contract or operation its transaction '
                                || 'did not find';
  if (rdb$get_context('USER_TRANSACTION', 'SERVICE_TYPE_HELD') is not null) then
    delete from SERVICE_TYPE_HOLDS where TRANSACTION_ID = current_transaction;
end^

set term ; ^

grant usage on exception NO_SERVICE_TYPE to procedure HOLD_SERVICE_TYPE;
grant usage on exception NO_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant usage on exception NO_SERVICE_OBJECT to trigger SERVICE_CHARGES_COMMIT;
grant select, update on DIR_ADD_SERVICES to procedure HOLD_SERVICE_TYPE;
grant select, insert on SERVICE_TYPE_HOLDS to procedure HOLD_SERVICE_TYPE;
grant execute on procedure HOLD_SERVICE_TYPE to procedure SERVICE_CHARGE_COUNTS;
grant select on PENALTY_CONTRACTS to procedure SERVICE_CHARGE_COUNTS;
grant select on PENALTY_OPERATIONS to procedure SERVICE_CHARGE_COUNTS;
grant select, insert, delete on SERVICE_CHARGE_OBJECTS to procedure SERVICE_CHARGE_COUNTS;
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

-- The charges an earlier build committed under an object not made yet keep their rows; no object made
-- from now on takes their numbers.
set term ^ ;
execute block
as
declare variable LAST_OPERATION integer;
declare variable LAST_CONTRACT integer;
begin
  select max(A.ID_OBJ) from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
   where D.ID_EVENT in (1, 2, 4) and A.ID_OBJ > 0
     and not exists(select * from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)
    into :LAST_OPERATION;
  if (LAST_OPERATION > gen_id(GEN_OPERATIONS_ID, 0)) then
    execute statement 'set generator GEN_OPERATIONS_ID to ' || LAST_OPERATION;
  select max(A.ID_OBJ) from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
   where D.ID_EVENT in (0, 3) and A.ID_OBJ > 0
     and not exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ)
    into :LAST_CONTRACT;
  if (LAST_CONTRACT > gen_id(GEN_CONTRACTS_ID, 0)) then
    execute statement 'set generator GEN_CONTRACTS_ID to ' || LAST_CONTRACT;
end^
set term ; ^
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.7' from DB_VERSION;
