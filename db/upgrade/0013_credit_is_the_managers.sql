-- Build 13 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): a
-- closing or a sale that counts a credit is the manager's, a new order of a cashier's operation holds its
-- parts, and a branch's counters move one number per document and keep room for the next. No table,
-- column or row changes: the build is recorded so that a program and a database of other rules refuse
-- each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.13' from DB_VERSION;
commit;
