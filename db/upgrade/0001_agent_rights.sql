-- The server began to hold a cashier (AGENTROLE) to what the program lets him do. His rules live in one
-- place, the files of db/rules, which the upgrade applies whole after these scripts.

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.1' from DB_VERSION;
