-- A charge paid ahead that the closing of a contract counts. A manager's change of an earlier payment or
-- of the contract's rate can leave interest, penalty or storage owed below zero: paid ahead, a credit
-- that later accruals fill. A payment takes nothing for such a charge; the closing counts it against what
-- the client pays, storing every charge as owed (the one paid ahead below zero) and the principal whole.
-- No money comes for a credit: a day's automatic orders and the fiscal receipt hold what came in, the
-- credit coming off the parts paid in (AGENT_PAID_IN; the program's paidInParts,
-- src/contracts/u_PercCalc.cpp), which the commit of any cashier's day reads for the operations a manager
-- stored so. Only the program computes a credit, and the server cannot tell one that is real from one made
-- up: a closing that counts a credit is the manager's, whose window stores it; the program tells the
-- cashier so in his window before he saves. So a cashier's operation carries no part below zero, and a
-- cashier's closing brings the whole principal in (030_contracts.sql).

set term ^ ;

-- The part (0 principal, 1 storage, 2 interest, 3 penalty) of an operation as money paid in: above
-- nought, less the credits the operation counts (its charges below nought), which come off the
-- principal first, then storage, interest and penalty. A loan increase (principal below nought) pays
-- nothing in and counts no credit.
create or alter function AGENT_PAID_IN (PART smallint, OP_SUM bigint, STORAGE bigint, PERC bigint,
                                        PENALTY bigint) returns bigint deterministic
as
declare variable CREDIT bigint;
declare variable PAID bigint;
declare variable I smallint = 0;
begin
  OP_SUM = coalesce(OP_SUM, 0);
  STORAGE = coalesce(STORAGE, 0);
  PERC = coalesce(PERC, 0);
  PENALTY = coalesce(PENALTY, 0);
  CREDIT = iif(OP_SUM < 0, 0, -(minvalue(STORAGE, 0) + minvalue(PERC, 0) + minvalue(PENALTY, 0)));
  while (I <= PART) do
  begin
    PAID = maxvalue(decode(I, 0, OP_SUM, 1, STORAGE, 2, PERC, PENALTY), 0);
    if (I = PART) then
      return maxvalue(PAID - CREDIT, 0);
    CREDIT = maxvalue(CREDIT - PAID, 0);
    I = I + 1;
  end
  return 0;
end^

-- A new operation of his with a charge below nought counts a credit: the manager's.
create or alter trigger PENALTY_OPERATIONS_CREDIT_AGENT for PENALTY_OPERATIONS active before insert position 7
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEEPS_CONTRACT(new.DEPOSIT_ID) = 1
      and (new.OP_STORAGE_SUM < 0 or new.OP_PERC_SUM < 0 or new.OP_PENALTY_SUM < 0)) then
    exception AGENT_REFUSED 'MANAGER_CREDIT: a closing or sale that counts a credit is the manager''s';
end^

set term ; ^
