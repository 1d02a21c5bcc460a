-- The commit's check of charges written under an object the transaction did not find, and the end of
-- the transaction's type holds, lean on nothing a client may change. Build 7 ran them only where the
-- transaction's context said there was work, and a client may clear its own context: a charge planted on
-- an operation number not used yet then passed its commit. The work is now told by the transaction's own
-- holds, which no client writes: a charge noted for want of its object marks the hold of its type
-- (NOTED), and that hold stays until the commit, also through a change of the type's event in the same
-- transaction, which it then refuses. The context still spares the charges' own triggers their work;
-- skipped there, it leaves more notes, never fewer.
--
-- The checks are db/rules/055_service_charges.sql; this script gives the holds their mark. Every
-- statement may run again over a stopped run.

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

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.9' from DB_VERSION;
