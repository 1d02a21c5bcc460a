-- The server holds a cashier (AGENTROLE) to what the program lets him do, so that the same login in any
-- SQL client can do no more. Managers (MASTERROLE) and the database owner keep every right they had.
--
-- A refusal raises AGENT_REFUSED with a text that starts with a reason code and a colon; the program
-- shows its own words for the code. Where a "PERMISSION" key of INI opens a piece of work to agents
-- in the program ("1", as the settings dialog stores a ticked box), the server opens it too:
--   CanAgentSeeCashDate   cash orders and registers of days before today;
--   CanAgentEditGoldTarif the gold prices;
--   CanAgentImportData    the rows of branches other than the current one, which an import replaces
--                         (contracts, their items and operations, orders and registers).
-- Rows deleted with their contract (the cascades of a contract delete already allowed) are not
-- checked again: their contract is gone by then.

create exception AGENT_REFUSED 'The database server refuses this to a cashier (AGENTROLE)';

-- The triggers below are made by statements that must see the exception.
commit;

set term ^ ;

-- Contracts and their terms and items: only a manager deletes them.
create trigger PENALTY_CONTRACTS_AGENT for PENALTY_CONTRACTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
               and old.FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1))) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger PENALTY_DEPOSITS_AGENT for PENALTY_DEPOSITS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = old.CONTRACT_ID
                  and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
                           and C.FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)))) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger SUBJECTS_AGENT for SUBJECTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = old.ID_CONTRACT
                  and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
                           and C.FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)))) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger SUBJECTS_GOLD_AGENT for SUBJECTS_GOLD active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from SUBJECTS S join PENALTY_CONTRACTS C on C.CONTRACT_ID = S.ID_CONTRACT
                  where S.ID = old.ID
                    and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
                             and C.FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)))) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

-- A stored operation stays as it was taken. The debt calculation keeps its checkpoint in the OP_REST_
-- columns of every operation and clears it after changes: those the cashier's work writes.
create trigger PENALTY_OPERATIONS_AGENT for PENALTY_OPERATIONS active before update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and (deleting
           or new.OP_ID is distinct from old.OP_ID or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID
           or new.OP_SUM is distinct from old.OP_SUM or new.OP_STORAGE_SUM is distinct from old.OP_STORAGE_SUM
           or new.OP_PERC_SUM is distinct from old.OP_PERC_SUM
           or new.OP_PENALTY_SUM is distinct from old.OP_PENALTY_SUM
           or new.OP_INFO is distinct from old.OP_INFO or new.OP_DATE is distinct from old.OP_DATE
           or new.NON_CALC_DAYS is distinct from old.NON_CALC_DAYS
           or new.ID_NATIVE is distinct from old.ID_NATIVE)
      and exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = old.DEPOSIT_ID
                  and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
                           and C.FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)))) then
    exception AGENT_REFUSED 'OPERATION_CHANGE: a cashier may not change or delete a stored operation';
end^

-- Cash days before today are closed to a cashier: no order or register of such a day is added, changed
-- (or moved there) or deleted.
create trigger WARRANTES_AGENT for WARRANTES active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.W_DATE < current_date) or (not deleting and new.W_DATE < current_date))
      and not exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentSeeCashDate' and VAL = '1')
      and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
               and iif(deleting, old.ID_FILIAL, new.ID_FILIAL) is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)
               and iif(inserting, new.ID_FILIAL, old.ID_FILIAL) is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1))) then
    exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today';
end^

create trigger REGISTERS_AGENT for REGISTERS active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.R_DATE < current_date) or (not deleting and new.R_DATE < current_date))
      and not exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentSeeCashDate' and VAL = '1')
      and not (exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData' and VAL = '1')
               and iif(deleting, old.ID_FILIAL, new.ID_FILIAL) is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)
               and iif(inserting, new.ID_FILIAL, old.ID_FILIAL) is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1))) then
    exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today';
end^

-- The agents' rights and the company details are the managers' settings; the calculation defaults
-- (section DEFAULTS) are written by the cashier's work too.
create trigger INI_AGENT for INI active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.SECTION in ('PERMISSION', 'CompanyInfo'))
           or (not deleting and new.SECTION in ('PERMISSION', 'CompanyInfo')))) then
    exception AGENT_REFUSED 'MANAGER_SETTINGS: a cashier may not change the rights or the company details';
end^

create trigger GOLD_TARIF_AGENT for GOLD_TARIF active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and not exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentEditGoldTarif' and VAL = '1')) then
    exception AGENT_REFUSED 'GOLD_PRICES: a cashier may not change the gold prices';
end^

-- The checks raise the exception whoever runs the statement.
execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and trim(RDB$TRIGGER_NAME) like '%\_AGENT' escape '\'
        into :TRIGGER_NAME
  do
    execute statement 'grant usage on exception AGENT_REFUSED to trigger ' || TRIGGER_NAME;
end^

set term ; ^

-- Branches: a cashier advances the counters of numbers, marks the current branch (the main window's
-- branch menu) and names a branch for the exchange; its number and name are the managers'.
revoke update on DIR_FILIAL from role AGENTROLE;
grant update (ORDER_NUM_AUTOINC, ORDER_NUM_DATE, WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC,
              REG_RECEIPT_NUM_AUTOINC, REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC, IS_CURENT, GUID)
  on DIR_FILIAL to role AGENTROLE;

-- What only the managers' windows read: the change log with its table names, and the regulatory
-- reports (their company record stays: the documents print it).
revoke select on LOG from role AGENTROLE;
revoke select on TABLES_TABLE from role AGENTROLE;
revoke select on ZVIT_REPORTS from role AGENTROLE;
revoke select on ZVIT_BALANCE from role AGENTROLE;
revoke select on ZVIT_RESULTS from role AGENTROLE;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.1' from DB_VERSION;
