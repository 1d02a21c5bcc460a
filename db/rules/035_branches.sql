-- The branch an operation and a charged service keep, for every writer: an operation its contract's
-- (PENALTY_OPERATIONS.FILIAL_ID), a charged service that of the contract it is charged with, directly
-- (events 0 and 3) or through its operation (1, 2 and 4), none while that object is not there
-- (ADD_SERVICES.FILIAL_ID). The database writes both whatever a client sends, after the rows' own checks: a
-- row takes its branch as it is written, and a contract, operation or service type that comes or changes
-- its branch, key or event gives it again to the rows it owns. The day's indices hold the kept branch
-- (0010_branch_days.sql made the columns and gave the stored rows theirs), so a branch's day is read
-- without another branch's rows.

set term ^ ;

-- The branch of a charge: that of the contract it is charged with, directly or as its operation keeps it;
-- none without its object or a type of one of the services' events.
create or alter function SERVICE_BRANCH (ID_SERVICE integer, ID_OBJ integer) returns integer
as
declare variable EVENT integer;
begin
  select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE into :EVENT;
  if (EVENT in (0, 3)) then
    return (select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = :ID_OBJ);
  if (EVENT in (1, 2, 4)) then
    return (select FILIAL_ID from PENALTY_OPERATIONS where OP_ID = :ID_OBJ);
  return null;
end^

-- After every other check of the row (a cashier's list refuses a branch he sends): the branch is the
-- database's. A new operation, or one given another contract, holds its contract until its transaction
-- ends, so that a move of the contract to another branch meanwhile waits for it or is told the contract
-- is busy, and never leaves the operation in the branch the contract left (a save that locked its
-- contract already holds it).
create or alter trigger PENALTY_OPERATIONS_BRANCH for PENALTY_OPERATIONS active before insert or update
position 35
as
declare variable BRANCH integer;
begin
  if (inserting or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID) then
  begin
    select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = new.DEPOSIT_ID with lock into :BRANCH;
    new.FILIAL_ID = BRANCH;
  end
  else
    new.FILIAL_ID = (select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = new.DEPOSIT_ID);
end^

create or alter trigger ADD_SERVICES_BRANCH for ADD_SERVICES active before insert or update position 35
as
begin
  new.FILIAL_ID = SERVICE_BRANCH(new.ID_SERVICE, new.ID_OBJ);
end^

-- An owner that comes, or changes its key, branch or event, gives its rows their branch again: each row is
-- written as it stands, and its own trigger above takes the branch (a change of no listed column, which a
-- cashier's list lets by).
create or alter trigger PENALTY_OPERATIONS_OWN_BRANCH for PENALTY_OPERATIONS active after insert or update
position 9
as
begin
  if (inserting or new.OP_ID is distinct from old.OP_ID or new.FILIAL_ID is distinct from old.FILIAL_ID) then
    update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
     where A.ID_OBJ = new.OP_ID and A.FILIAL_ID is distinct from new.FILIAL_ID
       and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (1, 2, 4));
end^

create or alter trigger PENALTY_CONTRACTS_OWN_BRANCH for PENALTY_CONTRACTS active after insert or update
position 9
as
begin
  if (not inserting and new.CONTRACT_ID is not distinct from old.CONTRACT_ID
      and new.FILIAL_ID is not distinct from old.FILIAL_ID) then
    exit;
  if (not inserting) then
    update PENALTY_OPERATIONS O set O.FILIAL_ID = O.FILIAL_ID
     where O.DEPOSIT_ID = new.CONTRACT_ID and O.FILIAL_ID is distinct from new.FILIAL_ID;
  update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
   where A.ID_OBJ = new.CONTRACT_ID and A.FILIAL_ID is distinct from new.FILIAL_ID
     and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (0, 3));
end^

create or alter trigger DIR_ADD_SERVICES_OWN_BRANCH for DIR_ADD_SERVICES active after update position 9
as
begin
  if (new.ID is distinct from old.ID or new.ID_EVENT is distinct from old.ID_EVENT) then
    update ADD_SERVICES A set A.FILIAL_ID = A.FILIAL_ID
     where A.ID_SERVICE in (old.ID, new.ID) and A.FILIAL_ID is distinct from SERVICE_BRANCH(A.ID_SERVICE, A.ID_OBJ);
end^

set term ; ^

grant select on DIR_ADD_SERVICES to function SERVICE_BRANCH;
grant select on PENALTY_CONTRACTS to function SERVICE_BRANCH;
grant select on PENALTY_OPERATIONS to function SERVICE_BRANCH;
grant select, update on PENALTY_CONTRACTS to trigger PENALTY_OPERATIONS_BRANCH;
grant execute on function SERVICE_BRANCH to trigger ADD_SERVICES_BRANCH;
grant execute on function SERVICE_BRANCH to trigger DIR_ADD_SERVICES_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger PENALTY_OPERATIONS_OWN_BRANCH;
grant select on DIR_ADD_SERVICES to trigger PENALTY_OPERATIONS_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select, update on PENALTY_OPERATIONS to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select on DIR_ADD_SERVICES to trigger PENALTY_CONTRACTS_OWN_BRANCH;
grant select, update on ADD_SERVICES to trigger DIR_ADD_SERVICES_OWN_BRANCH;
commit;
