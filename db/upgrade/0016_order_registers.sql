-- Build 16 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): a
-- cashier's cash order names only a register of its own day, branch and kind (the summary day's marker, the
-- receipt or expense register of its contract's pledge type, none for a manual order) and holds the words
-- the program writes for it; a stored order that no flow of his writes keeps what it holds; a deferral
-- holds its contract's row against a closing of the same moment; a freeze's refusal names the column. No
-- table, column or row changes: the build is recorded so that a program and a database of other rules
-- refuse each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.16' from DB_VERSION;
commit;
