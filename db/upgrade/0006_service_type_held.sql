-- A charge holds its service type. A type's event says whose day and order a charge's money goes to, so a
-- type changed or deleted while a charge of it is being written would leave that charge under another
-- event, or under none, whichever transaction committed last: each saw only the other's committed rows.
-- From the moment a charge counts (it names its object, not the -1 of a dialog still being filled) until
-- its transaction ends, it holds its type's row, for every writer: a change or delete of the type
-- conflicts with it at once, at the engine, and a charge that comes to count finds its type there or is
-- refused. The rows of a dialog under -1 hold nothing, so that two dialogs charging one type do not wait
-- for each other. A charge an earlier build left without its type keeps changing as before.
--
-- The directory's exception takes a name of its own, NO_SERVICE_TYPE: SERVICE_TYPE is the reason code of
-- a cashier's refusal. Every statement may run again over a stopped run.

create or alter exception NO_SERVICE_TYPE 'A service names a service type of the directory';
commit;

set term ^ ;

-- The type's row held until the transaction ends; REQUIRED: a type that is not there refuses. A conflict
-- met after waiting for the other transaction is tried once more, so that a transaction that waits reads
-- the other's commit and goes on; one that does not wait, or a snapshot older than that commit, fails.
create or alter procedure HOLD_SERVICE_TYPE (SERVICE_TYPE integer, REQUIRED smallint)
as
declare variable FOUND integer;
declare variable TRIES smallint = 0;
declare variable DONE smallint = 0;
begin
  while (DONE = 0) do
  begin
    TRIES = TRIES + 1;
    begin
      FOUND = null;
      select ID from DIR_ADD_SERVICES where ID = :SERVICE_TYPE with lock into :FOUND;
      DONE = 1;
      when gdscode deadlock, gdscode update_conflict, gdscode lock_conflict do
        if (TRIES >= 2) then
          exception;
    end
  end
  if (REQUIRED = 1 and FOUND is null) then
    exception NO_SERVICE_TYPE 'A service names a service type of the directory, not '
                              || coalesce(SERVICE_TYPE, 'none');
end^

-- After the cashier's own check (ADD_SERVICES_AGENT), which words his refusal. A new charge and a charge
-- given another type name a type of the directory; a charge that counts holds its type, the one it
-- leaves too.
create or alter trigger ADD_SERVICES_TYPE for ADD_SERVICES active before insert or update or delete position 6
as
begin
  if (not inserting and old.ID_OBJ is distinct from -1
      and (deleting or new.ID_SERVICE is distinct from old.ID_SERVICE or new.ID_OBJ is distinct from old.ID_OBJ
           or new.PRICE is distinct from old.PRICE or new.DATA is distinct from old.DATA)) then
    execute procedure HOLD_SERVICE_TYPE(old.ID_SERVICE, 0);
  if (deleting) then
    exit;
  if (new.ID_OBJ is not distinct from -1) then
  begin
    if ((inserting or new.ID_SERVICE is distinct from old.ID_SERVICE)
        and not exists(select * from DIR_ADD_SERVICES where ID = new.ID_SERVICE)) then
      exception NO_SERVICE_TYPE 'A service names a service type of the directory, not '
                                || coalesce(new.ID_SERVICE, 'none');
  end
  else if (inserting or new.ID_SERVICE is distinct from old.ID_SERVICE or old.ID_OBJ is not distinct from -1) then
    execute procedure HOLD_SERVICE_TYPE(new.ID_SERVICE, 1);
  else if (new.ID_OBJ is distinct from old.ID_OBJ or new.PRICE is distinct from old.PRICE
           or new.DATA is distinct from old.DATA) then
    execute procedure HOLD_SERVICE_TYPE(new.ID_SERVICE, 0);
end^

set term ; ^

grant usage on exception NO_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant usage on exception NO_SERVICE_TYPE to procedure HOLD_SERVICE_TYPE;
grant select, update on DIR_ADD_SERVICES to procedure HOLD_SERVICE_TYPE;
grant execute on procedure HOLD_SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant execute on procedure HOLD_SERVICE_TYPE to role MASTERROLE;
commit;

-- The old name goes once no trigger raises it.
set term ^ ;
execute block
as
begin
  if (exists(select * from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'SERVICE_TYPE')) then
    execute statement 'drop exception SERVICE_TYPE';
end^
set term ; ^
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.6' from DB_VERSION;
