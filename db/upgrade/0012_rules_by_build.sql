-- Build 12 brings this build's cashier's rules (db/rules, applied whole by the run after the scripts). A
-- database of build 11 holds the rules of either of that build's two forms, which a program of build 11
-- took alike: from here each form of the rules is a build of its own, so a program and a database of
-- other rules refuse each other by their build numbers.
--
-- Every statement may run again over a stopped run.

insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.12' from DB_VERSION;
commit;
