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

-- A new order of his own operation (one the list lets him write, AGENT_KEEPS_ORDER) holds its shares and
-- payer as the program writes them: the receipt of a repayment, as the detailed method keeps one per
-- movement, the operation's parts as the money that came in (AGENT_PAID_IN; a part of nought, none), any
-- other order of an operation none, and each names the contract's client, as the day's register of
-- receipts lists them per client. Judged as it is written or its shares or payer change; the import's rows
-- are the import's.
create or alter trigger WARRANTES_SHARES_AGENT for WARRANTES active before insert or update position 7
as
declare variable OP_SUM bigint;
declare variable STORAGE bigint;
declare variable PERC bigint;
declare variable PENALTY bigint;
declare variable RECEIPT smallint;
declare variable PAYER varchar(255);
begin
  if (current_role <> 'AGENTROLE' or new.ID_OPERATION is null
      or (updating and new.CREDIT_SUM is not distinct from old.CREDIT_SUM
          and new.STORAGE_SUM is not distinct from old.STORAGE_SUM and new.PERC_SUM is not distinct from old.PERC_SUM
          and new.PENALTY is not distinct from old.PENALTY and new.ID_OPERATION is not distinct from old.ID_OPERATION
          and new.ID_DIR_WARRANTES is not distinct from old.ID_DIR_WARRANTES
          and new.OPERATION_SUBJECT is not distinct from old.OPERATION_SUBJECT)
      or AGENT_IMPORTS(new.ID_FILIAL) = 1) then
    exit;
  RECEIPT = iif(exists(select * from DIR_WARRANTES D where D.ID = new.ID_DIR_WARRANTES and D.CODE = 'RECEIPT_DEPOSIT'),
                1, 0);
  -- A contract taken over from another branch names the client its import wrote.
  select O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM, iif(I.CONTRACT_ID is null, L.CLIENT_NAME, I.CLIENT_NAME)
    from PENALTY_OPERATIONS O left join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
         left join CLIENTS L on L.CLIENT_ID = C.CLIENT_ID
         left join CONTRACT_IMPORT I on I.CONTRACT_ID = O.DEPOSIT_ID
   where O.OP_ID = new.ID_OPERATION
    into :OP_SUM, :STORAGE, :PERC, :PENALTY, :PAYER;
  if (coalesce(new.CREDIT_SUM, 0) <> iif(RECEIPT = 1, AGENT_PAID_IN(0, OP_SUM, STORAGE, PERC, PENALTY), 0)
      or coalesce(new.STORAGE_SUM, 0) <> iif(RECEIPT = 1, AGENT_PAID_IN(1, OP_SUM, STORAGE, PERC, PENALTY), 0)
      or coalesce(new.PERC_SUM, 0) <> iif(RECEIPT = 1, AGENT_PAID_IN(2, OP_SUM, STORAGE, PERC, PENALTY), 0)
      or coalesce(new.PENALTY, 0) <> iif(RECEIPT = 1, AGENT_PAID_IN(3, OP_SUM, STORAGE, PERC, PENALTY), 0)
      or coalesce(new.OPERATION_SUBJECT, '') is distinct from coalesce(PAYER, '')) then
    exception AGENT_REFUSED 'ORDER_CHANGE: a new order of an operation holds the operation''s parts as its shares '
                            || 'and its contract''s client as its payer';
end^

set term ; ^
