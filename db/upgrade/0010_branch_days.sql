-- A branch's rows of a day are found by indices that hold the branch, so that one branch's busy day is
-- never read by another branch's work of the same date (a payment's cash orders, the commit's sums of a
-- cashier's day).
--
-- An operation keeps its contract's branch (PENALTY_OPERATIONS.FILIAL_ID), and a charged service the
-- branch of the contract it is charged with, directly (events 0 and 3) or through its operation (1, 2 and
-- 4), none while that object is not there (ADD_SERVICES.FILIAL_ID). This script makes the columns and
-- gives the stored rows their branches; the rules write both for every writer from then on
-- (db/rules/035_branches.sql). The statements that read a branch's day still join the owner's contract
-- and ask its branch: the kept branch only narrows what their indices read.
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

-- The operations first: a charge of an operation takes the branch its operation keeps. The run has taken
-- out the rules' triggers, which keep both from here on (db/rules/035_branches.sql).
update PENALTY_OPERATIONS O set O.FILIAL_ID = (select C.FILIAL_ID from PENALTY_CONTRACTS C where C.CONTRACT_ID = O.DEPOSIT_ID)
 where O.FILIAL_ID is distinct from (select C.FILIAL_ID from PENALTY_CONTRACTS C where C.CONTRACT_ID = O.DEPOSIT_ID);
commit;
update ADD_SERVICES A
   set A.FILIAL_ID = (select case when D.ID_EVENT in (0, 3)
                                  then (select C.FILIAL_ID from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ)
                                  when D.ID_EVENT in (1, 2, 4)
                                  then (select O.FILIAL_ID from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)
                             end
                        from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE)
 where A.FILIAL_ID is distinct from
       (select case when D.ID_EVENT in (0, 3)
                    then (select C.FILIAL_ID from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ)
                    when D.ID_EVENT in (1, 2, 4)
                    then (select O.FILIAL_ID from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)
               end
          from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE);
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
