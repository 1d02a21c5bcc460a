-- A cashier's contracts, their terms and items, operations, sales and on-sale rows, deferral applications:
-- what the program's actions write, checked row by row.

set term ^ ;

-- ---- Contracts, their terms and items ------------------------------------------------------------

-- Only a manager deletes a contract; the import replaces an imported branch's.
create or alter trigger PENALTY_CONTRACTS_AGENT for PENALTY_CONTRACTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_IMPORTS(old.FILIAL_ID) = 0) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create or alter trigger PENALTY_DEPOSITS_AGENT for PENALTY_DEPOSITS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEEPS_CONTRACT(old.CONTRACT_ID) = 1) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create or alter trigger SUBJECTS_AGENT for SUBJECTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEEPS_CONTRACT(old.ID_CONTRACT) = 1) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

-- The link of a stored contract's item to a gold price is only let go, when that price is deleted: the
-- item keeps its copy of the price.
create or alter trigger SUBJECTS_GOLD_AGENT for SUBJECTS_GOLD active before update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (deleting and AGENT_KEEPS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = old.ID)) = 1) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
  if (updating and new.ID_PROB is not null and new.ID_PROB is distinct from old.ID_PROB
      and AGENT_LOCKS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = old.ID)) = 1) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items';
end^

-- A new contract is of today, open, in a branch of this office; a stored one keeps its date, branch,
-- client, number and author, and its state moves only as the cashier's actions move it: open to on sale
-- and back, on sale to sold, open or on sale to closed by the payment of today that repays the
-- principal; the closing date is today's.
create or alter trigger PENALTY_CONTRACTS_HEAD_AGENT for PENALTY_CONTRACTS active before insert or update position 6
as
begin
  if (current_role <> 'AGENTROLE' or (AGENT_IMPORTS(new.FILIAL_ID) = 1
                                      and (inserting or AGENT_IMPORTS(old.FILIAL_ID) = 1))) then
    exit;
  if (inserting) then
  begin
    if (new.CONTRACT_DATE is distinct from AGENT_TODAY() or new.CONTRACT_STATE is distinct from 0
        or new.CONTRACT_CLOSE is not null
        or not exists(select * from DIR_FILIAL where ID = new.FILIAL_ID and IS_IMPORT = 0)) then
      exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier gives a contract of today, open, in a branch of this office';
    if (AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
      exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
    insert into AGENT_NEW_CONTRACTS (CONTRACT_ID) values (new.CONTRACT_ID);
    -- Its terms and items are looked for when the transaction commits.
    execute procedure AGENT_TOUCH_CONTRACT(new.CONTRACT_ID);
    exit;
  end
  if (new.CONTRACT_ID is distinct from old.CONTRACT_ID or new.CONTRACT_DATE is distinct from old.CONTRACT_DATE
      or new.FILIAL_ID is distinct from old.FILIAL_ID or new.CLIENT_ID is distinct from old.CLIENT_ID
      or new.CONTRACT_NUM is distinct from old.CONTRACT_NUM or new.AGENT_ID is distinct from old.AGENT_ID) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s date, branch, client or number';
  if (new.CONTRACT_STATE is not distinct from old.CONTRACT_STATE) then
  begin
    if (new.CONTRACT_CLOSE is distinct from old.CONTRACT_CLOSE) then
      exception AGENT_REFUSED 'CONTRACT_STATE: a cashier may not change a contract''s state or closing date';
    exit;
  end
  if (not ((old.CONTRACT_STATE = 0 and new.CONTRACT_STATE = 3) or (old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 0)
           or (old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 2)
           or (old.CONTRACT_STATE in (0, 3) and new.CONTRACT_STATE = 1))
      or (new.CONTRACT_STATE in (1, 2) and new.CONTRACT_CLOSE is distinct from AGENT_TODAY())
      or (new.CONTRACT_STATE in (0, 3) and new.CONTRACT_CLOSE is not null)
      -- Closed by a payment of today that repays principal, and with it the whole principal owed. A
      -- dollar contract's interest follows the rate; its principal is kept in the currency as any other's.
      or (new.CONTRACT_STATE = 1
          and (not exists(select * from PENALTY_OPERATIONS O
                           where O.DEPOSIT_ID = new.CONTRACT_ID and O.OP_DATE = AGENT_TODAY() and O.OP_SUM > 0)
               or exists(select * from PENALTY_DEPOSITS D
                          where D.CONTRACT_ID = new.CONTRACT_ID
                            and D.DEPOSIT_SUM > (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O
                                                  where O.DEPOSIT_ID = new.CONTRACT_ID))))) then
    exception AGENT_REFUSED 'CONTRACT_STATE: a cashier may not change a contract''s state or closing date';
  execute procedure AGENT_TOUCH_CONTRACT(new.CONTRACT_ID);
end^

-- An imported contract's client data is the import's: it would change the client an office contract's
-- documents print and mark the contract as imported.
create or alter trigger CONTRACT_IMPORT_AGENT for CONTRACT_IMPORT active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not deleting and AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 1)
           or (not inserting and AGENT_KEEPS_CONTRACT(old.CONTRACT_ID) = 1))) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s client';
end^

-- A client whom a contract names stays: the contract's documents print him.
create or alter trigger CLIENTS_AGENT for CLIENTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from PENALTY_CONTRACTS where CLIENT_ID = old.CLIENT_ID)) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not delete a client a contract names';
end^

-- ---- Operations ----------------------------------------------------------------------------------

-- A stored operation's debt checkpoint may only be cleared: the debt run trusts a checkpoint it finds.
-- Its other columns are frozen by the list.
create or alter trigger PENALTY_OPERATIONS_AGENT for PENALTY_OPERATIONS active before update position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((new.OP_REST_BASE is not null and new.OP_REST_BASE is distinct from old.OP_REST_BASE)
           or (new.OP_REST_PERC is not null and new.OP_REST_PERC is distinct from old.OP_REST_PERC)
           or (new.OP_REST_STORAGE is not null and new.OP_REST_STORAGE is distinct from old.OP_REST_STORAGE)
           or (new.OP_REST_PENALTY is not null and new.OP_REST_PENALTY is distinct from old.OP_REST_PENALTY))
      and (AGENT_KEEPS_CONTRACT(old.DEPOSIT_ID) = 1 or AGENT_KEEPS_CONTRACT(new.DEPOSIT_ID) = 1)) then
    exception AGENT_REFUSED 'OPERATION_CHANGE: a cashier may not change or delete a stored operation';
end^

-- A new operation is dated today, on an open or on-sale contract, with no checkpoint, no charge below zero
-- (a credit, the manager's: 025_credits.sql) and a day count of 0 or 1, as the program gives them;
-- a loan increase carries principal alone, where the program offers it; a repayment never takes more
-- principal than is owed.
create or alter trigger PENALTY_OPERATIONS_NEW_AGENT for PENALTY_OPERATIONS active before insert position 6
as
declare variable STATE smallint;
declare variable DEPOSIT_SUM integer;
declare variable IN_USD smallint;
declare variable NUM varchar(80);
declare variable NOTED integer;
begin
  if (current_role <> 'AGENTROLE' or AGENT_KEEPS_CONTRACT(new.DEPOSIT_ID) = 0) then
    exit;
  select C.CONTRACT_STATE, D.DEPOSIT_SUM, D.IS_USD_EXCHANGE, C.CONTRACT_NUM
    from PENALTY_CONTRACTS C left join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID
   where C.CONTRACT_ID = new.DEPOSIT_ID
    into :STATE, :DEPOSIT_SUM, :IN_USD, :NUM;
  if (new.OP_DATE is distinct from AGENT_TODAY() or STATE is null or STATE not in (0, 3)
      or new.OP_REST_BASE is not null or new.OP_REST_PERC is not null or new.OP_REST_STORAGE is not null
      or new.OP_REST_PENALTY is not null
      or new.NON_CALC_DAYS is null or new.NON_CALC_DAYS not in (0, 1)
      or (new.OP_SUM < 0
          and (new.OP_STORAGE_SUM <> 0 or new.OP_PERC_SUM <> 0 or new.OP_PENALTY_SUM <> 0 or IN_USD is distinct from 0
               or exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentOpIncBaseSum'
                                             and trim(VAL) = '0')))
      or (new.OP_SUM > 0
          and new.OP_SUM > coalesce(DEPOSIT_SUM, 0) - (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O
                                                        where O.DEPOSIT_ID = new.DEPOSIT_ID))) then
    exception AGENT_REFUSED 'OPERATION_NEW: a cashier takes operations of today, on an open contract, as the program splits them';
  -- An object his transaction may charge and write orders for (055_service_charges.sql, 045_orders.sql),
  -- noted with his charges' notes; the import's operations are the import's.
  insert into AGENT_SERVICE_NOTES (OBJ_EVENT, ID_OBJ) values (1, new.OP_ID);
  -- The number the day's lists gain next, as the judge of an order's columns guesses it first
  -- (WARRANTES_SHARES_AGENT): a guess, which it checks whole and never takes as said.
  NOTED = rdb$set_context('USER_TRANSACTION', 'AGENT_NEW_NUMBER', NUM);
end^

-- ---- Sales and on-sale rows ----------------------------------------------------------------------

-- An on-sale row is written whole when the pledge is put on sale (dated today, its days not counted 0
-- or 1, as the program gives them), its contract put on sale first by the same transaction (which notes
-- the contract as it moves it), and deleted when it is taken off sale, from an open or on-sale contract
-- only.
create or alter trigger TOSALE_AGENT for TOSALE active before insert or update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (AGENT_KEEPS_CONTRACT(iif(inserting, new.CONTRACT_ID, old.CONTRACT_ID)) = 0
      and (not updating or AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 0)) then
    exit;
  if ((inserting and (new.TOSALE_DATE is distinct from AGENT_TODAY() or new.NON_CALC_DAYS is null
                      or new.NON_CALC_DAYS not in (0, 1) or new.TOSALE_SUM is null or new.TOSALE_SUM < 0))
      or updating
      or (deleting and not exists(select * from PENALTY_CONTRACTS
                                   where CONTRACT_ID = old.CONTRACT_ID and CONTRACT_STATE in (0, 3)))) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier puts on sale, takes off sale and sells only by the program''s actions';
  if (inserting and AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
    exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
  if (inserting and not exists(select * from AGENT_SALE_CONTRACTS T join PENALTY_CONTRACTS C
                                                                     on C.CONTRACT_ID = T.CONTRACT_ID
                                where T.CONTRACT_ID = new.CONTRACT_ID and C.CONTRACT_STATE = 3)) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier writes an on-sale row as he puts its contract on sale';
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- A stored sale stays as it was made. A new one's parts paid (BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM)
-- are its sum as the debt at the sale splits it (the program's saleParts: each part owed takes what the debts
-- before it leave of the sum, up to its own debt), and its money back none or the sum's excess over that debt
-- (TSaleInfo::fill); the debt (SALE_BASE, SALE_STORAGE, SALE_PERC, SALE_PENALTY) is the program's figure,
-- which the server does not compute.
create or alter trigger SALES_AGENT for SALES active before insert or update or delete position 5
as
declare variable LEFT_SUM bigint;
declare variable DEBT bigint;
declare variable I smallint = 0;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (AGENT_KEEPS_CONTRACT(iif(inserting, new.CONTRACT_ID, old.CONTRACT_ID)) = 0
      and (not updating or AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 0)) then
    exit;
  if (not inserting
      and (not exists(select * from AGENT_NEW_SALES where CONTRACT_ID = old.CONTRACT_ID)
           or (updating and new.CONTRACT_ID is distinct from old.CONTRACT_ID))) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier puts on sale, takes off sale and sells only by the program''s actions';
  if (inserting and AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
    exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
  -- A part below zero counts a credit: the manager's sale.
  if (inserting and (new.SALE_BASE < 0 or new.SALE_STORAGE < 0 or new.SALE_PERC < 0 or new.SALE_PENALTY < 0
                     or new.BASE_SUM < 0 or new.STORAGE_SUM < 0 or new.PERC_SUM < 0 or new.PENALTY_SUM < 0)) then
    exception AGENT_REFUSED 'MANAGER_CREDIT: a closing or sale that counts a credit is the manager''s';
  -- A sum below zero is told as a number its column cannot hold (the list's number rows).
  if (inserting and new.SALE_SUM > 0) then
  begin
    LEFT_SUM = new.SALE_SUM;
    while (I <= 3) do
    begin
      DEBT = coalesce(decode(I, 0, new.SALE_BASE, 1, new.SALE_STORAGE, 2, new.SALE_PERC, new.SALE_PENALTY), 0);
      if (coalesce(decode(I, 0, new.BASE_SUM, 1, new.STORAGE_SUM, 2, new.PERC_SUM, new.PENALTY_SUM), 0)
          <> maxvalue(0, minvalue(DEBT, LEFT_SUM))) then
        exception AGENT_REFUSED 'SALE_ROWS: a sale''s parts are its sum as the debt at the sale splits it, SALES.'
                                || decode(I, 0, 'BASE_SUM', 1, 'STORAGE_SUM', 2, 'PERC_SUM', 'PENALTY_SUM');
      LEFT_SUM = LEFT_SUM - DEBT;
      I = I + 1;
    end
    if (coalesce(new.MONEY_BACK_SUM, 0) <> 0 and (LEFT_SUM <= 0 or new.MONEY_BACK_SUM <> LEFT_SUM)) then
      exception AGENT_REFUSED 'SALE_ROWS: a sale''s money back is none or its sum''s excess over the debt, '
                              || 'SALES.MONEY_BACK_SUM';
  end
  if (inserting) then
    insert into AGENT_NEW_SALES (CONTRACT_ID) values (new.CONTRACT_ID);
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- The commit of a cashier's transaction: every contract it put on sale, took off sale, sold or closed
-- reads as the program's actions leave it (on sale with its row, sold with its sale, open with neither),
-- and every contract it made is stored with its terms and an item, as the contract editor saves one: a
-- head whose terms were refused does not commit alone. Both are found among the contracts it touched, so
-- that a payment's commit reads no table of new contracts.
create or alter trigger CONTRACT_SALES_AGENT active on transaction commit position 6
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (exists(select * from AGENT_SALE_CONTRACTS T join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID
              where exists(select * from AGENT_NEW_CONTRACTS N where N.CONTRACT_ID = T.CONTRACT_ID)
                and (not exists(select * from PENALTY_DEPOSITS D where D.CONTRACT_ID = C.CONTRACT_ID)
                     or not exists(select * from SUBJECTS S where S.ID_CONTRACT = C.CONTRACT_ID)))) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier''s new contract is stored with its terms and items';
  if (exists(select * from AGENT_SALE_CONTRACTS T join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID
              where AGENT_KEEPS_CONTRACT(C.CONTRACT_ID) = 1
                and ((C.CONTRACT_STATE = 3
                      and not exists(select * from TOSALE S where S.CONTRACT_ID = C.CONTRACT_ID))
                     or (C.CONTRACT_STATE = 0
                         and exists(select * from TOSALE S where S.CONTRACT_ID = C.CONTRACT_ID))
                     or (C.CONTRACT_STATE = 2
                         and not exists(select * from SALES S where S.CONTRACT_ID = C.CONTRACT_ID))
                     or (C.CONTRACT_STATE <> 2
                         and exists(select * from SALES S where S.CONTRACT_ID = C.CONTRACT_ID))))) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier puts on sale, takes off sale and sells only by the program''s actions';
end^

-- ---- Deferral applications -----------------------------------------------------------------------

-- A deferral is applied for by the client of an open contract, as the windows offer it, and has both its
-- days, the application's and its end, as its window gives them, ending on or after the day it was applied
-- for: an application dated after the day it defers to defers nothing. Judged as it is written or its days
-- change (a stored one of a contract closed since loads, and goes with its contract); the import's rows
-- are the import's. The contract's row is held to the transaction's end, so that a closing, sale or
-- putting on sale of it at the same moment waits for the deferral or makes it wait (or fails at once, for
-- a transaction that does not wait), and the state judged is the one committed: never both stored. A
-- conflict met after waiting is tried once more, so that the state the other transaction committed is read.
create or alter trigger ZAYAVLENIYA_AGENT for ZAYAVLENIYA active before insert or update position 5
as
declare variable STATE integer;
declare variable TRIES smallint = 0;
begin
  if (current_role = 'AGENTROLE'
      and (inserting or new.DATE_TO is distinct from old.DATE_TO or new.DATE_CUR is distinct from old.DATE_CUR)
      and AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 1) then
  begin
    if (new.DATE_CUR is null or new.DATE_TO is null or new.DATE_TO < new.DATE_CUR) then
      exception AGENT_REFUSED 'DEFERRAL_DAYS: a deferral has its application day and its end, on or after it';
    while (TRIES < 2) do
    begin
      TRIES = TRIES + 1;
      begin
        select C.CONTRACT_STATE from PENALTY_CONTRACTS C where C.CONTRACT_ID = new.CONTRACT_ID with lock into :STATE;
        TRIES = 2;
        when gdscode update_conflict, gdscode deadlock do
          if (TRIES >= 2) then
            exception;
      end
    end
    if (STATE is distinct from 0) then
      exception AGENT_REFUSED 'DEFERRAL_DAYS: a deferral is applied for an open contract';
  end
end^

set term ; ^
