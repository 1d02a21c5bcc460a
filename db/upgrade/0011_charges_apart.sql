-- A charge an earlier build let through under a contract or operation that is not there (one planted on a
-- number not used yet: any writer could before build 7, a cashier through the charges' own routines from
-- build 7 to 9) is kept apart from every key an object can take: it names no object any more (ID_OBJ
-- NULL), so it counts in no day and no contract or operation made later takes it, however the generators
-- move (0010_branch_days.sql only moved them past such numbers, and a user of a generator may move it
-- back). The change log keeps the number it named: its row of the charge's insert, and one of this change.
-- A charge under a dialog's -1 and one whose type is gone stay as they are.
--
-- The day of no branch keeps its registers and orders now (ID_FILIAL NULL): its day marker and registers
-- are one per day, type and pledge type, as a branch's are, by the days' unique key, which gave no branch
-- no key at all. A database whose registers of no branch already stand twice stops here, before anything
-- is changed: the statement names the day, and the registers are mended by hand before the upgrade is
-- run again.
--
-- Every statement may run again over a stopped run.

create or alter exception UPGRADE_STOPPED 'The upgrade stops: the data must be mended first';
commit;

set term ^ ;
execute block as
  declare variable R_DATE date;
begin
  for select R_DATE from REGISTERS
       where ID_FILIAL is null and R_TYPE in (0, 1, 2)
       group by R_DATE, R_TYPE, R_SUBJ_TYPE having count(*) > 1
        into :R_DATE do
    exception UPGRADE_STOPPED 'Registers of no branch stand twice on ' || R_DATE;
end^
set term ; ^

update ADD_SERVICES A set A.ID_OBJ = null
 where A.ID_OBJ is not null and A.ID_OBJ <> -1
   and exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE and D.ID_EVENT in (1, 2, 4))
   and not exists(select * from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ);
update ADD_SERVICES A set A.ID_OBJ = null
 where A.ID_OBJ is not null and A.ID_OBJ <> -1
   and exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE and D.ID_EVENT in (0, 3))
   and not exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ);
commit;

set term ^ ;
execute block as
begin
  if (exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'UNQ_REGISTERS_DAY')) then
    execute statement 'drop index UNQ_REGISTERS_DAY';
end^
set term ; ^
commit;

set term ^ ;
execute block as
begin
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'UNQ_REGISTERS_BRANCH_DAY')) then
    execute statement 'create unique index UNQ_REGISTERS_BRANCH_DAY on REGISTERS computed by ('
      || 'iif(R_TYPE in (0, 1, 2), coalesce(ID_FILIAL || '''', ''-'') || ''/'' || R_DATE || ''/'' || R_TYPE '
      || '|| ''/'' || coalesce(R_SUBJ_TYPE, ''''), null))';
end^
set term ; ^
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.11' from DB_VERSION;
