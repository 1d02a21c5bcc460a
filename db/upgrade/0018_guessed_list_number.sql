-- Build 18 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): a
-- new operation of a cashier notes its contract's number in the transaction, and the judge of a summary
-- day's order lists tries that number first, checking it whole, before it searches where the list changed.
-- The verdicts are those of build 17. No table, column or row changes: the build is recorded so that a
-- program and a database of other rules refuse each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.18' from DB_VERSION;
commit;
