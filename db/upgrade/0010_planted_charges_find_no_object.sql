-- A charge an earlier build committed under a contract or operation not made yet keeps its row, counting
-- in no day, and no object made from now on takes its number: the generators move past every such number.
-- Before build 7 any writer could commit such a charge; from build 7 to build 9 a cashier could, by
-- calling the charges' own routines, which are no role's since build 10. Run again over a stopped run,
-- it moves nothing already past.

set term ^ ;
execute block
as
declare variable LAST_OPERATION integer;
declare variable LAST_CONTRACT integer;
begin
  select max(A.ID_OBJ) from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
   where D.ID_EVENT in (1, 2, 4) and A.ID_OBJ > 0
     and not exists(select * from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)
    into :LAST_OPERATION;
  if (LAST_OPERATION > gen_id(GEN_OPERATIONS_ID, 0)) then
    execute statement 'set generator GEN_OPERATIONS_ID to ' || LAST_OPERATION;
  select max(A.ID_OBJ) from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE
   where D.ID_EVENT in (0, 3) and A.ID_OBJ > 0
     and not exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = A.ID_OBJ)
    into :LAST_CONTRACT;
  if (LAST_CONTRACT > gen_id(GEN_CONTRACTS_ID, 0)) then
    execute statement 'set generator GEN_CONTRACTS_ID to ' || LAST_CONTRACT;
end^
set term ; ^
commit;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.10' from DB_VERSION;
