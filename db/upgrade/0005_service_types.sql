-- A charged service names a service type of the directory, and a type stays while a service names it: a
-- type deleted from under its charges left them in no day's money and no report, and a type added after a
-- charge could give money already taken an order nobody made. Checked row by row for every writer; the
-- cashier's rules add what his transactions must keep besides (db/rules/050_cash_today.sql).
--
-- Not a foreign key: its index on ADD_SERVICES.ID_SERVICE would draw the optimizer to read every charge
-- of a type, ever, where the day's and the object's indexes find a few. The charges an earlier build left
-- without their type (a manager could delete a charged type; an early import could keep a branch's type
-- the office never had) keep their rows as they are, counting in no day, as before; only a new charge or a
-- change of a charge's type is held to the directory. Every statement may run again over a stopped run.
--
-- ROW_IN_USE is the database's word for a row that others still name, as a foreign key's violation is:
-- the directory windows tell it so.

create or alter exception SERVICE_TYPE 'A service names a service type of the directory';
create or alter exception ROW_IN_USE 'The row is named by other rows';
commit;

set term ^ ;

-- After the cashier's own check (ADD_SERVICES_AGENT), which words his refusal.
create or alter trigger ADD_SERVICES_TYPE for ADD_SERVICES active before insert or update position 6
as
begin
  if ((inserting or new.ID_SERVICE is distinct from old.ID_SERVICE)
      and not exists(select * from DIR_ADD_SERVICES where ID = new.ID_SERVICE)) then
    exception SERVICE_TYPE 'A service names a service type of the directory, not ' || coalesce(new.ID_SERVICE, 'none');
end^

create or alter trigger DIR_ADD_SERVICES_NAMED for DIR_ADD_SERVICES active before update or delete position 4
as
begin
  if ((deleting or new.ID is distinct from old.ID)
      and exists(select * from ADD_SERVICES where ID_SERVICE = old.ID)) then
    exception ROW_IN_USE 'The service type ' || old.ID || ' stays while a service names it';
end^

set term ; ^

grant usage on exception SERVICE_TYPE to trigger ADD_SERVICES_TYPE;
grant usage on exception ROW_IN_USE to trigger DIR_ADD_SERVICES_NAMED;
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.5' from DB_VERSION;
