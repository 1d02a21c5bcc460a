-- A cashier's cash orders row by row, whatever day they are of: an order's sum is above zero and its kind
-- told by its type, and a stored order of a movement stays its movement's. The day's sums are judged apart
-- (040_past_cash.sql, 050_cash_today.sql); these rows are what a move that keeps every sum would change.

set term ^ ;

-- 1 when the cashier may not write the automatic order of that movement: the order of a contract (its
-- loan, sale or services) or of an operation (its receipt or payment, with its shares, texts and links, as
-- the detailed method keeps a day, one order per movement) that his transaction did not make; an order of
-- no coded template is a manual one, his own. His own movements are
-- those it makes: an operation (noted as it comes, AGENT_SERVICE_NOTES), a new contract (its loan and its
-- services), a sale (its order), a taking off sale and the deletion of a stored taking-off-sale service
-- (the contract's order of that service). An import's rows are the import's, told first: an import fills
-- the notes by the thousand.
create or alter function AGENT_KEEPS_ORDER (ID_DIR_WARRANTES integer, ID_FILIAL integer, CONTRACT_ID integer,
                                            OP_ID integer, SERVICE_EVENT integer) returns smallint
as
begin
  if ((CONTRACT_ID is null and OP_ID is null)
      or not exists(select * from DIR_WARRANTES D where D.ID = :ID_DIR_WARRANTES and D.CODE is not null)
      or AGENT_IMPORTS(ID_FILIAL) = 1) then
    return 0;
  if (OP_ID is not null) then
    return iif(exists(select * from AGENT_SERVICE_NOTES N where N.OBJ_EVENT = 1 and N.ID_OBJ = :OP_ID), 0, 1);
  if (exists(select * from AGENT_NEW_CONTRACTS N where N.CONTRACT_ID = :CONTRACT_ID)) then
    return 0;
  if (SERVICE_EVENT = 3) then
    return iif(exists(select * from AGENT_SERVICE_NOTES N where N.OBJ_EVENT in (3, -3)
                                                          and N.ID_OBJ = :CONTRACT_ID), 0, 1);
  if (SERVICE_EVENT is null
      and exists(select * from AGENT_NEW_SALES S where S.CONTRACT_ID = :CONTRACT_ID)
      and exists(select * from DIR_WARRANTES D where D.ID = :ID_DIR_WARRANTES and D.CODE = 'RECEIPT_SALE')) then
    return 0;
  return 1;
end^

-- An order's sum is above zero, in a type the cash book knows (0 a receipt, 1 an expense): its type says
-- which way the money went, so no order takes money out of the till as a receipt below zero. Judged as it
-- is written or its sum or type changes; what is stored loads as stored. The import's rows are the
-- import's.
create or alter trigger WARRANTES_SUM_AGENT for WARRANTES active before insert or update position 6
as
begin
  if (current_role = 'AGENTROLE'
      and (inserting or new.W_SUM is distinct from old.W_SUM or new.W_TYPE is distinct from old.W_TYPE)
      and (new.W_SUM is null or new.W_SUM <= 0 or new.W_TYPE is null or new.W_TYPE not in (0, 1))
      and AGENT_IMPORTS(new.ID_FILIAL) = 0) then
    exception AGENT_REFUSED 'ORDER_SUM: an order''s sum is above zero; its type, receipt or expense, tells '
                            || 'which way the money went';
end^

-- The kinds of cash order, the one list of what a new order of each carries, as the program's writers
-- write it (the program keeps the same list in src/cash/WarrantShares.cpp; a table test feeds both the
-- same cases). A kind is told by the order's template and the contract and operation it names:
--   1 a manual order: no automatic template, no contract, no operation;
--   2 a day's order of the summary method: an automatic template, no contract, no operation;
--   3 the receipt of a repayment: RECEIPT_DEPOSIT of an operation;
--   4 any other order of an operation: a loan increase's payout (EXPENSE_DEPOSIT), its services;
--   5 a sale's receipt: RECEIPT_SALE of a contract;
--   6 a new contract's loan: EXPENSE_DEPOSIT of a contract;
--   7 a contract's services: RECEIPT_SERVICE or EXPENSE_SERVICE of a contract.
-- NULL: no flow writes such an order (a manual order or a day's category naming a contract or an
-- operation, an order naming an operation and no contract). An order of an operation names its contract
-- too. CODE is the template's code, NULL for a manual order.
create or alter function AGENT_ORDER_KIND (CODE varchar(80), OF_OPERATION smallint, OF_CONTRACT smallint)
returns smallint deterministic
as
begin
  if (OF_OPERATION = 1 and OF_CONTRACT = 0) then
    return null;
  if (CODE is null) then
    return iif(OF_CONTRACT = 0, 1, null);
  if (OF_CONTRACT = 0) then
    return 2;
  if (OF_OPERATION = 1) then
    return decode(CODE, 'RECEIPT_DEPOSIT', 3, 'EXPENSE_DEPOSIT', 4, 'RECEIPT_SERVICE', 4, 'EXPENSE_SERVICE', 4);
  return decode(CODE, 'RECEIPT_SALE', 5, 'EXPENSE_DEPOSIT', 6, 'RECEIPT_SERVICE', 7, 'EXPENSE_SERVICE', 7);
end^

-- The share (0 principal, CREDIT_SUM; 1 storage, STORAGE_SUM; 2 interest, PERC_SUM; 3 penalty, PENALTY;
-- 4 the sale's proceeds, REAL_SUM) a new order of the kind carries, 0 for none: a repayment's receipt the
-- operation's parts as the money that came in of each (AGENT_PAID_IN) and no sale share, a sale's receipt
-- the sale's sum (SALE_SUM) as its sale share and no repayment share, every other order none.
create or alter function AGENT_ORDER_SHARE (KIND smallint, SHARE smallint, OP_SUM bigint, STORAGE bigint,
                                            PERC bigint, PENALTY bigint, SALE_SUM bigint) returns bigint deterministic
as
begin
  if (KIND = 3 and SHARE between 0 and 3) then
    return AGENT_PAID_IN(SHARE, OP_SUM, STORAGE, PERC, PENALTY);
  if (KIND = 5 and SHARE = 4) then
    return coalesce(SALE_SUM, 0);
  return 0;
end^

-- A new order of a cashier's holds what the program's writer of its kind writes (AGENT_ORDER_KIND): the
-- contract and operation it names as such an order names them, each share as AGENT_ORDER_SHARE gives it,
-- and, on an order of a contract or operation, the contract's client as its payer, as the day's registers
-- list them per client (a contract taken over from another branch names the client its import wrote). A
-- day's summary order names no client: its subject is the template's (his template book's) with the day's
-- contract numbers. Judged as a row is written; of a stored row, what a change touches: a share or the
-- payer that changes, and every column once its template, contract, operation or (naming a contract) day
-- changes, so a row an earlier build stored loads, and is corrected, as stored. The import's rows are the
-- import's. The refusal names the order's kind (0 for none) and the column. It runs after the list's
-- trigger (WARRANTES_AGENT_LIST), so a stored order that is not his is refused as such, and a share below
-- zero as a number its column cannot hold.
create or alter trigger WARRANTES_SHARES_AGENT for WARRANTES active before insert or update position 31
as
declare variable LINKS smallint;
declare variable CODE varchar(80);
declare variable KIND smallint;
declare variable OP_CONTRACT integer;
declare variable OP_SUM bigint;
declare variable STORAGE bigint;
declare variable PERC bigint;
declare variable PENALTY bigint;
declare variable SALE_SUM bigint;
declare variable PAYER varchar(255);
declare variable I smallint = 0;
declare variable STORED bigint;
declare variable CHANGED smallint;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  -- A regeneration writes every order of the day back, most of them as they were: those leave at once.
  LINKS = iif(inserting or new.ID_DIR_WARRANTES is distinct from old.ID_DIR_WARRANTES
              or new.ID_OPERATION is distinct from old.ID_OPERATION or new.ID_CONTRACT is distinct from old.ID_CONTRACT
              or (new.ID_CONTRACT is not null and new.W_DATE is distinct from old.W_DATE), 1, 0);
  if ((LINKS = 0 and new.CREDIT_SUM is not distinct from old.CREDIT_SUM
       and new.STORAGE_SUM is not distinct from old.STORAGE_SUM and new.PERC_SUM is not distinct from old.PERC_SUM
       and new.PENALTY is not distinct from old.PENALTY and new.REAL_SUM is not distinct from old.REAL_SUM
       and new.OPERATION_SUBJECT is not distinct from old.OPERATION_SUBJECT)
      or AGENT_IMPORTS(new.ID_FILIAL) = 1) then
    exit;
  select D.CODE from DIR_WARRANTES D where D.ID = new.ID_DIR_WARRANTES into :CODE;
  KIND = AGENT_ORDER_KIND(CODE, iif(new.ID_OPERATION is null, 0, 1), iif(new.ID_CONTRACT is null, 0, 1));
  if (LINKS = 1 and KIND is null) then
    exception AGENT_REFUSED 'ORDER_SHARES: 0 WARRANTES.'
                            || trim(iif(new.ID_OPERATION is null, 'ID_CONTRACT', 'ID_OPERATION'))
                            || ' names no contract or operation such an order of the program names';
  if (KIND is null) then
    exit;
  if (new.ID_OPERATION is not null) then
    select O.DEPOSIT_ID, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM
      from PENALTY_OPERATIONS O where O.OP_ID = new.ID_OPERATION
      into :OP_CONTRACT, :OP_SUM, :STORAGE, :PERC, :PENALTY;
  if (LINKS = 1 and new.ID_OPERATION is not null and OP_CONTRACT is distinct from new.ID_CONTRACT) then
    exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.ID_CONTRACT names the operation''s contract';
  if (KIND = 5) then
    select sum(S.SALE_SUM) from SALES S join PENALTY_CONTRACTS C on C.CONTRACT_ID = S.CONTRACT_ID
     where S.CONTRACT_ID = new.ID_CONTRACT and S.IS_CREATE_WARRANT = 1 and C.CONTRACT_CLOSE = new.W_DATE
      into :SALE_SUM;
  while (I <= 4) do
  begin
    STORED = decode(I, 0, new.CREDIT_SUM, 1, new.STORAGE_SUM, 2, new.PERC_SUM, 3, new.PENALTY, new.REAL_SUM);
    CHANGED = iif(LINKS = 1 or inserting, 1,
                  iif(STORED is distinct from decode(I, 0, old.CREDIT_SUM, 1, old.STORAGE_SUM, 2, old.PERC_SUM,
                                                     3, old.PENALTY, old.REAL_SUM), 1, 0));
    if (CHANGED = 1 and coalesce(STORED, 0) <> AGENT_ORDER_SHARE(KIND, I, OP_SUM, STORAGE, PERC, PENALTY, SALE_SUM)) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.'
                              || decode(I, 0, 'CREDIT_SUM', 1, 'STORAGE_SUM', 2, 'PERC_SUM', 3, 'PENALTY', 'REAL_SUM')
                              || ' holds ' || AGENT_ORDER_SHARE(KIND, I, OP_SUM, STORAGE, PERC, PENALTY, SALE_SUM);
    I = I + 1;
  end
  if (new.ID_CONTRACT is not null
      and (LINKS = 1 or new.OPERATION_SUBJECT is distinct from old.OPERATION_SUBJECT)) then
  begin
    select iif(I.CONTRACT_ID is null, L.CLIENT_NAME, I.CLIENT_NAME)
      from PENALTY_CONTRACTS C left join CLIENTS L on L.CLIENT_ID = C.CLIENT_ID
           left join CONTRACT_IMPORT I on I.CONTRACT_ID = C.CONTRACT_ID
     where C.CONTRACT_ID = new.ID_CONTRACT
      into :PAYER;
    if (coalesce(new.OPERATION_SUBJECT, '') is distinct from coalesce(PAYER, '')) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.OPERATION_SUBJECT names the contract''s client';
  end
end^

set term ; ^
