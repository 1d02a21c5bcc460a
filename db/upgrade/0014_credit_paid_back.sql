-- Build 14 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts): a
-- manager's closing whose credit covers the whole debt takes nothing in, so a detailed day expects no
-- receipt order of it (its excess goes back on a manual expense order). No table, column or row changes:
-- the build is recorded so that a program and a database of other rules refuse each other by their build
-- numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.14' from DB_VERSION;
commit;
