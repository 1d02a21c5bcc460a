-- A charged service names a service type that exists: a type deleted from under its charges left them
-- in no day's money and no report, and a type added later could give money already taken an order
-- nobody made. The key below holds it for every writer; a charged type can no longer be deleted.
--
-- An earlier build let a manager delete a charged type (and an early import could keep a branch's type
-- the office never had). Such a charge keeps its row: its type comes back, inactive, named as the charge,
-- with an event none of the services has (-1), so that its money still counts in no day, as before, until
-- a manager gives it its event. Every statement may run again over a stopped run of its own.

set term ^ ;

execute block as
  declare variable SERVICE integer;
  declare variable ARTICLE integer;
begin
  for select A.ID_SERVICE from ADD_SERVICES A
       where A.ID_SERVICE is not null
         and not exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE)
       group by A.ID_SERVICE
        into :SERVICE
  do
  begin
    -- A fiscal receipt's article that no other type has.
    select maxvalue(coalesce(max(ARTICLE_NUM), 90), 90) + 1 from DIR_ADD_SERVICES into :ARTICLE;
    insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM, CODE)
      values (:SERVICE, (select first 1 NAME from ADD_SERVICES where ID_SERVICE = :SERVICE and NAME is not null
                          order by ID), -1, null, 0, :ARTICLE, null);
  end
  -- The generator gives no key the directory holds.
  if ((select coalesce(max(ID), 0) from DIR_ADD_SERVICES) > gen_id(GEN_DIR_ADD_SERVICES_ID, 0)) then
    execute statement 'set generator GEN_DIR_ADD_SERVICES_ID to '
                      || (select max(ID) from DIR_ADD_SERVICES);
end^

execute block as
begin
  if (not exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_ADD_SERVICES_SERVICE')) then
    execute statement 'alter table ADD_SERVICES add constraint FK_ADD_SERVICES_SERVICE foreign key (ID_SERVICE) '
                      || 'references DIR_ADD_SERVICES (ID)';
end^

set term ; ^

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.5' from DB_VERSION;
