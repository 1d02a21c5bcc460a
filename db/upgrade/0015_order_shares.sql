-- Build 15 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): a
-- new cash order of a cashier's holds what the program's writer of its kind writes (its shares, its payer
-- and the contract and operation it names), a sale's proceeds share is never below zero, and a deferral is
-- applied for an open contract. No table, column or row changes: the build is recorded so that a program
-- and a database of other rules refuse each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.15' from DB_VERSION;
commit;
