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

set term ; ^
