-- A branch's rows of a day are found by indices that hold the branch, so that one branch's busy day is
-- never read by another branch's work of the same date (a payment's cash orders, the commit's sums of a
-- cashier's day).
--
-- An operation keeps its contract's branch (PENALTY_OPERATIONS.FILIAL_ID), and a charged service the
-- branch of the contract it is charged with, directly (events 0 and 3) or through its operation (1, 2 and
-- 4), none while that object is not there (ADD_SERVICES.FILIAL_ID). The database writes both for every
-- writer, whatever a client sends, after the rows' own checks: a row takes its branch as it is written, and
-- a contract, operation or service type that comes or changes its branch, key or event gives it again to
-- the rows it owns. The statements that read a branch's day still join the owner's contract and ask its
-- branch: the kept branch only narrows what their indices read.
--
-- The day's indices of operations, services and closed contracts hold the branch after the date and take
-- the place of those of the date alone, which every statement by the date alone still uses; the contracts
-- made on a day get one of their own (their index by the date alone also orders the contract list).
--
-- Every statement may run again over a stopped run.

set term ^ ;

execute block
as
begin
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PENALTY_OPERATIONS'
                                                    and RDB$FIELD_NAME = 'FILIAL_ID')) then
    execute statement 'alter table PENALTY_OPERATIONS add FILIAL_ID integer';
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ADD_SERVICES'
                                                    and RDB$FIELD_NAME = 'FILIAL_ID')) then
    execute statement 'alter table ADD_SERVICES add FILIAL_ID integer';
end^

set term ; ^
commit;

set term ^ ;

-- The branch of a charge: that of the contract it is charged with, directly or as its operation keeps it;
-- none without its object or a type of one of the services' events.
create or alter function SERVICE_BRANCH (ID_SERVICE integer, ID_OBJ integer) returns integer
as
declare variable EVENT integer;
begin
  select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE into :EVENT;
  if (EVENT in (0, 3)) then
    return (select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = :ID_OBJ);
  if (EVENT in (1, 2, 4)) then
    return (select FILIAL_ID from PENALTY_OPERATIONS where OP_ID = :ID_OBJ);
  return null;
end^

-- After every other check of the row (a cashier's list refuses a branch he sends): the branch is the
-- database's.
create or alter trigger PENALTY_OPERATIONS_BRANCH for PENALTY_OPERATIONS active before insert or update
position 35
as
begin
  new.FILIAL_ID = (select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = new.DEPOSIT_ID);
end^

create or alter trigger ADD_SERVICES_BRANCH for ADD_SERVICES active before insert or update position 35
as
begin
  new.FILIAL_ID = SERVICE_BRANCH(new.ID_SERVICE, new.ID_OBJ);
end^

-- An owner that comes, or changes its key, branch or event, gives its rows their branch again: each row is
-- written as it stands, and its own trigger above takes the branch (a change of no listed column, which a
-- cashier's list lets by).
create or alter trigger PENALTY_OPERATIONS_OWN_BRANCH for PENALTY_OPERATIONS active after insert or update
position 9
as
begin
  if (inserting or new.OP_ID is distinct from old.OP_ID or new.FILIAL_ID is distinct from old.FILIAL_ID) then
    update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
     where A.ID_OBJ = new.OP_ID and A.FILIAL_ID is distinct from new.FILIAL_ID
       and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (1, 2, 4));
end^

create or alter trigger PENALTY_CONTRACTS_OWN_BRANCH for PENALTY_CONTRACTS active after insert or update
position 9
as
begin
  if (not inserting and new.CONTRACT_ID is not distinct from old.CONTRACT_ID
      and new.FILIAL_ID is not distinct from old.FILIAL_ID) then
    exit;
  if (not inserting) then
    update PENALTY_OPERATIONS O set O.FILIAL_ID = O.FILIAL_ID
     where O.DEPOSIT_ID = new.CONTRACT_ID and O.FILIAL_ID is distinct from new.FILIAL_ID;
  update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
   where A.ID_OBJ = new.CONTRACT_ID and A.FILIAL_ID is distinct from new.FILIAL_ID
     and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (0, 3));
end^

create or alter trigger DIR_ADD_SERVICES_OWN_BRANCH for DIR_ADD_SERVICES active after update position 9
as
begin
  if (new.ID is distinct from old.ID or new.ID_EVENT is distinct from old.ID_EVENT) then
    update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
     where A.ID_SERVICE in (old.ID, new.ID) and A.FILIAL_ID is distinct from SERVICE_BRANCH(A.ID_SERVICE, A.ID_OBJ);
end^

set term ; ^

grant select on DIR_ADD_SERVICES to function SERVICE_BRANCH;
grant select on PENALTY_CONTRACTS to function SERVICE_BRANCH;
grant select on PENALTY_OPERATIONS to function SERVICE_BRANCH;
grant select on PENALTY_CONTRACTS to trigger PENALTY_OPERATIONS_BRANCH;
grant execute on function SERVICE_BRANCH to trigger ADD_SERVICES_BRANCH;
grant execute on function SERVICE_BRANCH to trigger DIR_ADD_SERVICES_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger PENALTY_OPERATIONS_OWN_BRANCH;
grant select on DIR_ADD_SERVICES to trigger PENALTY_OPERATIONS_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select, update on PENALTY_OPERATIONS to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select on DIR_ADD_SERVICES to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger DIR_ADD_SERVICES_OWN_BRANCH;
commit;

-- The stored rows take their branches, the change log left out: nothing of theirs changes that it shows.
-- Its triggers are made active again below, also by a run that finishes a stopped one.
set term ^ ;

execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where RDB$TRIGGER_NAME in ('PENALTY_OPERATIONS_LOG', 'ADD_SERVICES_LOG')
        into :TRIGGER_NAME
  do
    execute statement 'alter trigger ' || TRIGGER_NAME || ' inactive';
end^

set term ; ^
commit;

-- An operation given its branch gives its services theirs (PENALTY_OPERATIONS_OWN_BRANCH).
update PENALTY_OPERATIONS O set O.FILIAL_ID = O.FILIAL_ID
 where O.FILIAL_ID is distinct from (select C.FILIAL_ID from PENALTY_CONTRACTS C where C.CONTRACT_ID = O.DEPOSIT_ID);
update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
 where A.FILIAL_ID is distinct from SERVICE_BRANCH(A.ID_SERVICE, A.ID_OBJ);
commit;

set term ^ ;

execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where RDB$TRIGGER_NAME in ('PENALTY_OPERATIONS_LOG', 'ADD_SERVICES_LOG')
        into :TRIGGER_NAME
  do
    execute statement 'alter trigger ' || TRIGGER_NAME || ' active';
end^

set term ; ^
commit;

-- The day's indices, made over the filled rows.
set term ^ ;

execute block
as
begin
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PENALTY_OPERATIONS_DAY')) then
    execute statement 'create index IDX_PENALTY_OPERATIONS_DAY on PENALTY_OPERATIONS (OP_DATE, FILIAL_ID)';
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ADD_SERVICES_DAY')) then
    execute statement 'create index IDX_ADD_SERVICES_DAY on ADD_SERVICES (DATA, FILIAL_ID)';
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PENALTY_CONTRACTS_DAY')) then
    execute statement 'create index IDX_PENALTY_CONTRACTS_DAY on PENALTY_CONTRACTS (CONTRACT_DATE, FILIAL_ID)';
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PENALTY_CONTRACTS_CLOSE_DAY')) then
    execute statement 'create index IDX_PENALTY_CONTRACTS_CLOSE_DAY on PENALTY_CONTRACTS (CONTRACT_CLOSE, FILIAL_ID)';
end^

set term ; ^
commit;

-- The indices of the date alone go. A routine the connection compiled as it opened (through a commit
-- trigger) may still name one, which refuses its drop: an index is let go first, then dropped.
set term ^ ;

execute block
as
declare variable INDEX_NAME varchar(63);
begin
  for select trim(RDB$INDEX_NAME) from RDB$INDICES
       where RDB$INDEX_NAME in ('IDX_PENALTY_OPERATIONS_DATE', 'IDX_ADD_SERVICES_DATA', 'IDX_PENALTY_CONTRACTS_CLOSE')
         and coalesce(RDB$INDEX_INACTIVE, 0) = 0
        into :INDEX_NAME
  do
    execute statement 'alter index ' || INDEX_NAME || ' inactive';
end^

set term ; ^
commit;

set term ^ ;

execute block
as
declare variable INDEX_NAME varchar(63);
begin
  for select trim(RDB$INDEX_NAME) from RDB$INDICES
       where RDB$INDEX_NAME in ('IDX_PENALTY_OPERATIONS_DATE', 'IDX_ADD_SERVICES_DATA', 'IDX_PENALTY_CONTRACTS_CLOSE')
        into :INDEX_NAME
  do
    execute statement 'drop index ' || INDEX_NAME;
end^

set term ; ^
commit;

-- A charge an earlier build committed under a contract or operation not made yet keeps its row, counting
-- in no day, and no object made from now on takes its number: the generators move past every such number.
-- Before build 7 any writer could commit such a charge; from build 7 to build 9 a cashier could, by
-- calling the charges' own routines, which are no role's since build 10. Run again over a stopped run,
-- it moves nothing already past.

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
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.10' from DB_VERSION;
