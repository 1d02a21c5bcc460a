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
-- their rows; the generators move past their numbers (0010_branch_days.sql).
--
-- The holds, the notes and their checks are db/rules/055_service_charges.sql; this script makes their
-- tables. Every statement may run again over a stopped run.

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

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.7' from DB_VERSION;
