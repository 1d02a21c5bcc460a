-- One act at most holds a pledged item: two acts taking one contract would count its debt twice. The
-- act's save refuses such an item under the contract's lock first; the unique index is the last guard.
--
-- A database whose acts already share an item stops here, before anything is changed: the statement
-- below names the item, and the acts are mended by hand (one of them gives the item up) before the
-- upgrade is run again. Every statement may run again over a stopped run of its own.

create or alter exception UPGRADE_STOPPED 'The upgrade stops: the data must be mended first';
commit;

set term ^ ;

execute block as
  declare variable SUBJ integer;
begin
  for select ID_SUBJ_CONTR from ACT_SUBJ
      where ID_SUBJ_CONTR is not null
      group by ID_SUBJ_CONTR having count(*) > 1
      into :SUBJ do
    exception UPGRADE_STOPPED 'Pledged item ' || SUBJ || ' stands in more than one act';
end^

execute block as
begin
  if (exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ACT_SUBJ_SUBJ')) then
    execute statement 'drop index IDX_ACT_SUBJ_SUBJ';
end^

execute block as
begin
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'UNQ_ACT_SUBJ_SUBJ')) then
    execute statement 'create unique index UNQ_ACT_SUBJ_SUBJ on ACT_SUBJ (ID_SUBJ_CONTR)';
end^

set term ; ^

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.2' from DB_VERSION;
