-- A charged service names a service type of the directory, and a type stays while a service names it: a
-- type deleted from under its charges left them in no day's money and no report, and a type added after a
-- charge could give money already taken an order nobody made. The rule itself, for every writer and for
-- the cashier, is db/rules/055_service_charges.sql, which the upgrade applies whole after the scripts;
-- the charges an earlier build left without their type keep their rows as they are, counting in no day,
-- as before.

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.5' from DB_VERSION;
