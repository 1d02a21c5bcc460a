-- The server holds a cashier (AGENTROLE) to what the program lets him do, so that the same login in any
-- SQL client can do no more. Managers (MASTERROLE) and the database owner keep every right they had.
--
-- A refusal raises AGENT_REFUSED with a text that starts with a reason code and a colon; the program
-- shows its own words for the code. Most refusals come with the statement; a past cash day rebuilt
-- with other contents is refused when the transaction commits (see AGENT_PAST_DAYS). Where a
-- "PERMISSION" key of INI opens a piece of work to agents in the program ("1", as the settings
-- dialog stores a ticked box), the server opens it too:
--   CanAgentSeeCashDate   cash orders and registers of days before today;
--   CanAgentEditGoldTarif the gold prices;
--   CanAgentImportData    the rows of branches other than the current one, which an import replaces
--                         (contracts, their items and operations, orders and registers).
-- Rows deleted with their contract (the cascades of a contract delete already allowed) are not
-- checked again: their contract is gone by then.

create exception AGENT_REFUSED 'The database server refuses this to a cashier (AGENTROLE)';

-- Cash days before today are closed to a cashier: no order or register of such a day is changed by
-- him. The program itself rebuilds a past day's automatic orders and registers whenever a contract of
-- that day is saved again (putting on sale, taking off sale, a sale): it deletes and inserts them with
-- the same contents, new keys, register numbers and order numbers. So a changed column of a stored row
-- is refused at once, while added and deleted rows are let through and the day is checked when the
-- transaction commits: its orders and registers, keys, numbers and printed texts aside, must be what
-- they were before the transaction first touched it. The first touch keeps that picture in
-- AGENT_PAST_DAYS.
create global temporary table AGENT_PAST_DAYS (
  TABLE_NAME varchar(31) not null,
  ID_FILIAL  integer,
  PAST_DAY   date not null,
  PICTURE    varchar(100)
) on commit delete rows;

-- The triggers below are made by statements that must see the exception and the table.
commit;

set term ^ ;

-- 1 when the "PERMISSION" key is ticked ("1", as the settings dialog stores a ticked box).
create function AGENT_KEY (KEY_NAME varchar(64)) returns smallint
as
begin
  return iif(exists(select * from INI where SECTION = 'PERMISSION' and NAME = :KEY_NAME and VAL = '1'), 1, 0);
end^

-- 1 when the rows of the branch are an import's to replace: a branch other than the current one, for
-- a cashier the import is open to.
create function AGENT_IMPORTS (FILIAL_ID integer) returns smallint
as
begin
  return iif(AGENT_KEY('CanAgentImportData') = 1
             and FILIAL_ID is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1), 1, 0);
end^

-- 1 when a cashier may not take the contract's rows: it is stored and not an import's. A contract
-- already gone is the cascade of its own delete, which was checked.
create function AGENT_KEEPS_CONTRACT (CONTRACT_ID integer) returns smallint
as
declare variable FILIAL_ID integer;
begin
  select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = :CONTRACT_ID into :FILIAL_ID;
  if (row_count = 0) then
    return 0;
  return 1 - AGENT_IMPORTS(FILIAL_ID);
end^

-- Contracts and their terms and items: only a manager deletes them.
create trigger PENALTY_CONTRACTS_AGENT for PENALTY_CONTRACTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_IMPORTS(old.FILIAL_ID) = 0) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger PENALTY_DEPOSITS_AGENT for PENALTY_DEPOSITS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEEPS_CONTRACT(old.CONTRACT_ID) = 1) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger SUBJECTS_AGENT for SUBJECTS active before delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEEPS_CONTRACT(old.ID_CONTRACT) = 1) then
    exception AGENT_REFUSED 'CONTRACT_DELETE: a cashier may not delete a contract or its items';
end^

create trigger SUBJECTS_GOLD_AGENT for SUBJECTS_GOLD active before delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and AGENT_KEEPS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = old.ID)) = 1) then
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
      and AGENT_KEEPS_CONTRACT(old.DEPOSIT_ID) = 1) then
    exception AGENT_REFUSED 'OPERATION_CHANGE: a cashier may not change or delete a stored operation';
end^

-- The picture of a branch's day: the count of the rows and the sum of a hash of each row's contents,
-- which does not depend on their order.
create procedure AGENT_DAY_PICTURE (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date)
returns (PICTURE varchar(100))
as
begin
  if (TABLE_NAME = 'WARRANTES') then
    select count(*) || '/' || coalesce(sum(hash(coalesce(ID_DIR_WARRANTES, -1) || '/' || coalesce(W_TYPE, -1)
             || '/' || coalesce(W_SUM, 0) || '/' || coalesce(ID_CONTRACT, -1) || '/' || coalesce(ID_OPERATION, -1)
             || '/' || coalesce(ID_SERVICE_EVENT, -1) || '/' || coalesce(CREDIT_SUM, 0) || '/'
             || coalesce(PERC_SUM, 0) || '/' || coalesce(PENALTY, 0) || '/' || coalesce(STORAGE_SUM, 0) || '/'
             || coalesce(REAL_SUM, 0) || '/' || coalesce(ACCOUNT_NUMBER, ''))), 0)
      from WARRANTES
     where W_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
      into :PICTURE;
  else
    select count(*) || '/' || coalesce(sum(hash(coalesce(R_TYPE, -1) || '/' || coalesce(R_SUBJ_TYPE, -1))), 0)
      from REGISTERS
     where R_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
      into :PICTURE;
  suspend;
end^

-- The first touch of a past day in the transaction keeps the day's picture.
create procedure AGENT_TOUCH_DAY (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date)
as
begin
  if (PAST_DAY < current_date
      and not exists(select * from AGENT_PAST_DAYS D where D.TABLE_NAME = :TABLE_NAME and D.PAST_DAY = :PAST_DAY
                      and D.ID_FILIAL is not distinct from :ID_FILIAL)) then
    insert into AGENT_PAST_DAYS (TABLE_NAME, ID_FILIAL, PAST_DAY, PICTURE)
      select :TABLE_NAME, :ID_FILIAL, :PAST_DAY, PICTURE from AGENT_DAY_PICTURE(:TABLE_NAME, :ID_FILIAL, :PAST_DAY);
end^

create trigger WARRANTES_AGENT for WARRANTES active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.W_DATE < current_date) or (not deleting and new.W_DATE < current_date))
      and AGENT_KEY('CanAgentSeeCashDate') = 0
      and not (AGENT_IMPORTS(iif(deleting, old.ID_FILIAL, new.ID_FILIAL)) = 1
               and AGENT_IMPORTS(iif(inserting, new.ID_FILIAL, old.ID_FILIAL)) = 1)) then
  begin
    if (updating
        and (new.ID is distinct from old.ID or new.ID_DIR_WARRANTES is distinct from old.ID_DIR_WARRANTES
             or new.ID_FILIAL is distinct from old.ID_FILIAL or new.NUMBER is distinct from old.NUMBER
             or new.W_DATE is distinct from old.W_DATE or new.W_TYPE is distinct from old.W_TYPE
             or new.ACCOUNT_NUMBER is distinct from old.ACCOUNT_NUMBER or new.W_SUM is distinct from old.W_SUM
             or new.OPERATION_SUBJECT is distinct from old.OPERATION_SUBJECT
             or new.FOUNDATION is distinct from old.FOUNDATION or new.ADDITION is distinct from old.ADDITION
             or new.IDENTIFICATION_DATA is distinct from old.IDENTIFICATION_DATA
             or new.ID_OPERATION is distinct from old.ID_OPERATION or new.ID_CONTRACT is distinct from old.ID_CONTRACT
             or new.CREDIT_SUM is distinct from old.CREDIT_SUM or new.PERC_SUM is distinct from old.PERC_SUM
             or new.PENALTY is distinct from old.PENALTY or new.ID_REGISTER is distinct from old.ID_REGISTER
             or new.REAL_SUM is distinct from old.REAL_SUM or new.STORAGE_SUM is distinct from old.STORAGE_SUM
             or new.ID_SERVICE_EVENT is distinct from old.ID_SERVICE_EVENT
             or new.ID_NATIVE is distinct from old.ID_NATIVE)) then
      exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today';
    if (not inserting) then
      execute procedure AGENT_TOUCH_DAY('WARRANTES', old.ID_FILIAL, old.W_DATE);
    if (not deleting) then
      execute procedure AGENT_TOUCH_DAY('WARRANTES', new.ID_FILIAL, new.W_DATE);
  end
end^

create trigger REGISTERS_AGENT for REGISTERS active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.R_DATE < current_date) or (not deleting and new.R_DATE < current_date))
      and AGENT_KEY('CanAgentSeeCashDate') = 0
      and not (AGENT_IMPORTS(iif(deleting, old.ID_FILIAL, new.ID_FILIAL)) = 1
               and AGENT_IMPORTS(iif(inserting, new.ID_FILIAL, old.ID_FILIAL)) = 1)) then
  begin
    if (updating
        and (new.ID is distinct from old.ID or new.ID_FILIAL is distinct from old.ID_FILIAL
             or new.R_TYPE is distinct from old.R_TYPE or new.R_NUMBER is distinct from old.R_NUMBER
             or new.R_DATE is distinct from old.R_DATE or new.R_SUBJ_TYPE is distinct from old.R_SUBJ_TYPE
             or new.ID_NATIVE is distinct from old.ID_NATIVE)) then
      exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today';
    if (not inserting) then
      execute procedure AGENT_TOUCH_DAY('REGISTERS', old.ID_FILIAL, old.R_DATE);
    if (not deleting) then
      execute procedure AGENT_TOUCH_DAY('REGISTERS', new.ID_FILIAL, new.R_DATE);
  end
end^

-- The commit of a cashier's transaction that rebuilt a past day: the day must read as before.
create trigger PAST_CASH_DAYS_AGENT active on transaction commit position 5
as
declare variable TABLE_NAME varchar(31);
declare variable ID_FILIAL integer;
declare variable PAST_DAY date;
declare variable PICTURE varchar(100);
begin
  if (current_role = 'AGENTROLE') then
    for select TABLE_NAME, ID_FILIAL, PAST_DAY, PICTURE from AGENT_PAST_DAYS
         into :TABLE_NAME, :ID_FILIAL, :PAST_DAY, :PICTURE
    do
      if (PICTURE is distinct from (select PICTURE from AGENT_DAY_PICTURE(:TABLE_NAME, :ID_FILIAL, :PAST_DAY))) then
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
  if (current_role = 'AGENTROLE' and AGENT_KEY('CanAgentEditGoldTarif') = 0) then
    exception AGENT_REFUSED 'GOLD_PRICES: a cashier may not change the gold prices';
end^

-- The checks raise the exception whoever runs the statement, and keep the past days' pictures in a
-- table no user may touch.
execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and trim(RDB$TRIGGER_NAME) like '%\_AGENT' escape '\'
        into :TRIGGER_NAME
  do
    execute statement 'grant usage on exception AGENT_REFUSED to trigger ' || TRIGGER_NAME;
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and trim(RDB$TRIGGER_NAME) like '%\_AGENT' escape '\'
        into :TRIGGER_NAME
  do
  begin
    execute statement 'grant execute on function AGENT_KEY to trigger ' || TRIGGER_NAME;
    execute statement 'grant execute on function AGENT_IMPORTS to trigger ' || TRIGGER_NAME;
    execute statement 'grant execute on function AGENT_KEEPS_CONTRACT to trigger ' || TRIGGER_NAME;
    execute statement 'grant execute on procedure AGENT_TOUCH_DAY to trigger ' || TRIGGER_NAME;
    execute statement 'grant execute on procedure AGENT_DAY_PICTURE to trigger ' || TRIGGER_NAME;
  end
  execute statement 'grant execute on function AGENT_KEY to function AGENT_IMPORTS';
  execute statement 'grant execute on function AGENT_IMPORTS to function AGENT_KEEPS_CONTRACT';
  execute statement 'grant select, insert on AGENT_PAST_DAYS to procedure AGENT_TOUCH_DAY';
  execute statement 'grant execute on procedure AGENT_DAY_PICTURE to procedure AGENT_TOUCH_DAY';
  execute statement 'grant select on AGENT_PAST_DAYS to trigger PAST_CASH_DAYS_AGENT';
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
