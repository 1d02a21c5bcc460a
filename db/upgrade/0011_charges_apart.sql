-- A charge an earlier build let through under a contract or operation that is not there (one planted on a
-- number not used yet: any writer could before build 7, a cashier through the charges' own routines from
-- build 7 to 9) is kept apart from every key an object can take: it names no object any more (ID_OBJ
-- NULL), so it counts in no day and no contract or operation made later takes it, however the generators
-- move (0010_branch_days.sql only moved them past such numbers, and a user of a generator may move it
-- back). The change log keeps the number it named: its row of the charge's insert, and one of this change.
-- A charge under a dialog's -1 and one whose type is gone stay as they are. Run again over a stopped run,
-- it finds nothing more to move.

update ADD_SERVICES A set A.ID_OBJ = null
 where A.ID_OBJ is not null and A.ID_OBJ <> -1
   and exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE and D.ID_EVENT in (1, 2, 4))
   and not exists(select * from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ);
update ADD_SERVICES A set A.ID_OBJ = null
 where A.ID_OBJ is not null and A.ID_OBJ <> -1
   and exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE and D.ID_EVENT in (0, 3))
   and not exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ);
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.11' from DB_VERSION;
