-- Build 17 indexes the services rows whose name ends in a blank, by their day: a payment asks whether its
-- day holds another spelling of a service's name that the database takes for the same one ("A" and
-- "A "), and such a spelling of a name without a trailing blank ends in one, so the question reads those
-- rows alone instead of all of the day's. No table, column or row changes.
--
-- Every statement may run again over a stopped run.

set term ^ ;

execute block
as
begin
  if (not exists(select * from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ADD_SERVICES_BLANK_NAME')) then
    execute statement 'create index IDX_ADD_SERVICES_BLANK_NAME on ADD_SERVICES computed by '
                      || '(iif(NAME like ''% '', DATA, null))';
end^

set term ; ^
commit;

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.17' from DB_VERSION;
commit;
