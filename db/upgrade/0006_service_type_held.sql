-- A charge holds its service type while its transaction is open (db/rules/055_service_charges.sql). The
-- directory's exception took a name of its own, NO_SERVICE_TYPE: SERVICE_TYPE is the reason code of a
-- cashier's refusal. The old name goes; the run took out every trigger of the rules that raised it.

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
