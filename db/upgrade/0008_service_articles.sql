-- Every service type has its article number. An earlier build's directory gave a new row its number only
-- in a second post that its store never sent, so a type typed into it was stored without one, and the
-- directory could not be opened again over such a row. Each type without a number takes the smallest free
-- one from 91 up, in the order of their keys, as the directory numbers a new row: numbers other types
-- have, those below 91 among them, stay as they are. Run again over a stopped run, it numbers only the
-- types still without one.

set term ^ ;

execute block
as
declare variable SERVICE_TYPE integer;
declare variable CANDIDATE integer = 91;
begin
  for select ID from DIR_ADD_SERVICES where ARTICLE_NUM is null order by ID into :SERVICE_TYPE do
  begin
    while (exists(select * from DIR_ADD_SERVICES where ARTICLE_NUM = :CANDIDATE)) do
      CANDIDATE = CANDIDATE + 1;
    update DIR_ADD_SERVICES set ARTICLE_NUM = :CANDIDATE where ID = :SERVICE_TYPE;
  end
end^

set term ; ^
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.8' from DB_VERSION;
