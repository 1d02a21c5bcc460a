-- The commit's check of charges written under an object the transaction did not find, and the end of
-- the transaction's type holds, lean on nothing a client may change. Build 7 ran them only where the
-- transaction's context said there was work, and a client may clear its own context: a charge planted on
-- an operation number not used yet then passed its commit. The work is now told by the transaction's own
-- holds, which no client writes: a charge noted for want of its object marks the hold of its type
-- (NOTED), and that hold stays until the commit, also through a change of the type's event in the same
-- transaction, which it then refuses. The context still spares the charges' own triggers their work;
-- skipped there, it leaves more notes, never fewer.
--
-- Every statement may run again over a stopped run.

set term ^ ;

execute block
as
begin
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'SERVICE_TYPE_HOLDS'
                                                    and RDB$FIELD_NAME = 'NOTED')) then
    execute statement 'alter table SERVICE_TYPE_HOLDS add NOTED smallint';
end^

set term ; ^
commit;

set term ^ ;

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

grant select, update on SERVICE_TYPE_HOLDS to procedure SERVICE_CHARGE_COUNTS;
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.9' from DB_VERSION;
