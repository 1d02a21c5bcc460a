-- The server holds a cashier to the program's own ways of changing what a contract owes: his rules
-- live in one place, the files of db/rules, which the upgrade applies whole after these scripts.

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.3' from DB_VERSION;
