-- The cashier's rules allow what his flows write and refuse the rest: the files of db/rules list them,
-- per table and column, and the upgrade applies that file whole after these scripts. Upgrades are
-- recorded in DB_UPGRADE by the runner, so that a stopped one is never used half-done.

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.4' from DB_VERSION;
