-- Build 19 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): the
-- list of a summary day's order that a payment grows by its contract's number is judged where the order's
-- columns are read, and the judge of the order's texts is called only where that number does not account
-- for the change. The verdicts are those of build 18. No table, column or row changes: the build is
-- recorded so that a program and a database of other rules refuse each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.19' from DB_VERSION;
commit;
