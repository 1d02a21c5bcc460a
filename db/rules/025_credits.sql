-- A charge paid ahead that the closing of a contract counts. A manager's change of an earlier payment or
-- of the contract's rate can leave interest, penalty or storage owed below zero: paid ahead, a credit
-- that later accruals fill. A payment takes nothing for such a charge; the closing counts it against what
-- the client pays, storing every charge as owed (the one paid ahead below zero) and the principal whole.
-- No money comes for a credit: a day's automatic orders and the fiscal receipt hold what came in, the
-- credit coming off the parts paid in (AGENT_PAID_IN; the program's paidInParts,
-- src/contracts/u_PercCalc.cpp). A cashier's operation carries a part below zero only as such a closing:
-- on the operation that repays the whole principal owed, with more paid in than counted, each credit no
-- larger than what the contract's operations paid of that charge before (money that came in then), and
-- the contract closed by his transaction. So his client books no money that did not move, and a closing
-- never brings less in, over the contract's life, than its principal.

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

-- A new operation of his with a charge below nought is a closing that counts a credit (see above); its
-- contract is judged again when his transaction commits.
create or alter trigger PENALTY_OPERATIONS_CREDIT_AGENT for PENALTY_OPERATIONS active before insert position 7
as
declare variable OWED bigint;
begin
  if (current_role <> 'AGENTROLE' or AGENT_KEEPS_CONTRACT(new.DEPOSIT_ID) = 0
      or (coalesce(new.OP_STORAGE_SUM, 0) >= 0 and coalesce(new.OP_PERC_SUM, 0) >= 0
          and coalesce(new.OP_PENALTY_SUM, 0) >= 0)) then
    exit;
  select coalesce(max(D.DEPOSIT_SUM), 0)
         - (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O where O.DEPOSIT_ID = new.DEPOSIT_ID)
    from PENALTY_DEPOSITS D where D.CONTRACT_ID = new.DEPOSIT_ID
    into :OWED;
  if (new.OP_SUM is null or new.OP_SUM <= 0 or new.OP_SUM is distinct from OWED
      or new.OP_SUM + coalesce(new.OP_STORAGE_SUM, 0) + coalesce(new.OP_PERC_SUM, 0)
         + coalesce(new.OP_PENALTY_SUM, 0) <= 0
      or (new.OP_STORAGE_SUM < 0
          and -new.OP_STORAGE_SUM > (select coalesce(sum(O.OP_STORAGE_SUM), 0) from PENALTY_OPERATIONS O
                                      where O.DEPOSIT_ID = new.DEPOSIT_ID))
      or (new.OP_PERC_SUM < 0
          and -new.OP_PERC_SUM > (select coalesce(sum(O.OP_PERC_SUM), 0) from PENALTY_OPERATIONS O
                                   where O.DEPOSIT_ID = new.DEPOSIT_ID))
      or (new.OP_PENALTY_SUM < 0
          and -new.OP_PENALTY_SUM > (select coalesce(sum(O.OP_PENALTY_SUM), 0) from PENALTY_OPERATIONS O
                                      where O.DEPOSIT_ID = new.DEPOSIT_ID))) then
    exception AGENT_REFUSED 'OPERATION_NEW: a charge below nought is a credit only the closing of a contract counts, no larger than was paid';
  execute procedure AGENT_TOUCH_CONTRACT(new.DEPOSIT_ID);
end^

-- The commit: a contract whose operation of today counts a credit is closed.
create or alter trigger OPERATIONS_CREDIT_AGENT active on transaction commit position 8
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from AGENT_SALE_CONTRACTS T join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID
                  where C.CONTRACT_STATE is distinct from 1 and AGENT_KEEPS_CONTRACT(C.CONTRACT_ID) = 1
                    and exists(select * from PENALTY_OPERATIONS O
                                where O.DEPOSIT_ID = C.CONTRACT_ID and O.OP_DATE = AGENT_TODAY()
                                  and (O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0)))) then
    exception AGENT_REFUSED 'OPERATION_NEW: a charge below nought is a credit only the closing of a contract counts';
end^

set term ; ^
