-- The server holds a cashier (AGENTROLE) to the program's own ways of changing what a contract owes,
-- whatever client he connects with. Managers (MASTERROLE) and the database owner keep every right.
--
-- A cashier's work on contracts is: a new contract of today with its terms and items, payments and loan
-- increases of today, the closing payment, putting on sale, taking off sale and the sale. So, for a
-- cashier:
--   debt checkpoints  the OP_REST_ columns of an operation are a cache the debt run keeps; he may clear
--                     them (NULL), never store figures of his own (the program logged in as a cashier
--                     stores none: every figure is the same without them);
--   contract heads    a new contract is of today, open, in a branch of the office's own (not one marked
--                     as imported); CONTRACT_DATE and FILIAL_ID stay as stored; the state moves only as
--                     those actions move it: open to on sale and back, open or on sale to closed by a
--                     payment of today that repays the principal, on sale to sold; the closing date is
--                     today's;
--   terms and items   PENALTY_DEPOSITS, SUBJECTS and SUBJECTS_GOLD are written with a new contract, in
--                     the transaction that inserts it, and never changed afterwards;
--   operations        a new one is dated today, on an open or on-sale contract, with no checkpoint:
--                     a repayment takes no negative part and no more principal than is owed, a loan
--                     increase takes nothing but principal and only where the program offers one;
--   sales, on sale    a stored sale is never changed or deleted; an on-sale row keeps its contract and
--                     date, and goes only from an open or on-sale contract; when the transaction
--                     commits, every contract whose state, sale or on-sale row it touched must read as
--                     those actions leave it (on sale with its row, sold with its sale, open with
--                     neither);
--   branches          the current branch is not his to change (the grant), nor a contract's branch;
--   DEFAULTS          of the calculation settings he writes only the currency keys the language wizard
--                     writes (ValutaLanguage, ValutaName, ValutaGender) and deletes none;
--   histories         the exchange histories are never changed or deleted by him.
-- The rows an import replaces (CanAgentImportData ticked) are those of a branch marked as imported
-- (DIR_FILIAL.IS_IMPORT: the import takes only such a branch, a cashier cannot set the mark and a
-- manager only while the branch has no contracts) other than the current one, and those of no branch
-- yet, which the import stamps with its branch; no row of the office's own branches moves to either.
--
-- A past cash day rebuilt by a cashier's transaction is now compared row by row on the checked columns
-- themselves (its orders' kinds, templates, sums and their parts, links and account number; its
-- registers' kinds and templates), no longer by a sum of hashes of their text. Keys, numbers and the
-- printed texts, which a rebuild writes anew from the templates of the moment, stay out.

create global temporary table AGENT_NEW_CONTRACTS (
  CONTRACT_ID integer not null
) on commit delete rows;

create global temporary table AGENT_NEW_SALES (
  CONTRACT_ID integer not null
) on commit delete rows;

-- Contracts whose state, sale or on-sale row the transaction touched: checked when it commits.
create global temporary table AGENT_SALE_CONTRACTS (
  CONTRACT_ID integer not null,
  constraint PK_AGENT_SALE_CONTRACTS primary key (CONTRACT_ID)
) on commit delete rows;

-- The rows of a past day as the transaction first found them.
create global temporary table AGENT_PAST_WARRANTES (
  ID_FILIAL           integer,
  PAST_DAY            date not null,
  ID_DIR_WARRANTES    integer,
  W_TYPE              integer,
  W_SUM               integer,
  ID_CONTRACT         integer,
  ID_OPERATION        integer,
  ID_SERVICE_EVENT    smallint,
  CREDIT_SUM          integer,
  PERC_SUM            integer,
  PENALTY             integer,
  STORAGE_SUM         integer,
  REAL_SUM            integer,
  ACCOUNT_NUMBER      varchar(80)
) on commit delete rows;

create global temporary table AGENT_PAST_REGISTERS (
  ID_FILIAL        integer,
  PAST_DAY         date not null,
  ID_DIR_WARRANTES integer,
  R_TYPE           integer,
  R_SUBJ_TYPE      integer
) on commit delete rows;

-- The triggers below are made by statements that must see the tables above.
commit;

set term ^ ;

-- Rows of a branch marked as imported, other than the current one, are an import's to replace; so are
-- rows of no branch, which the import writes before it stamps them with theirs.
create or alter function AGENT_IMPORTS (FILIAL_ID integer) returns smallint
as
begin
  return iif(AGENT_KEY('CanAgentImportData') = 1
             and (FILIAL_ID is null
                  or exists(select * from DIR_FILIAL where ID = :FILIAL_ID and IS_IMPORT = 1 and IS_CURENT = 0)),
             1, 0);
end^

-- 1 when a cashier may not change the contract's terms and items: stored before this transaction and
-- not an import's.
create function AGENT_LOCKS_CONTRACT (CONTRACT_ID integer) returns smallint
as
begin
  if (exists(select * from AGENT_NEW_CONTRACTS N where N.CONTRACT_ID = :CONTRACT_ID)) then
    return 0;
  return AGENT_KEEPS_CONTRACT(CONTRACT_ID);
end^

-- The contract is checked when the transaction commits.
create procedure AGENT_TOUCH_CONTRACT (CONTRACT_ID integer)
as
begin
  update or insert into AGENT_SALE_CONTRACTS (CONTRACT_ID) values (:CONTRACT_ID) matching (CONTRACT_ID);
end^

-- A new contract is of today, open, in a branch of this office; a stored one keeps its date and branch,
-- and its state moves only as the cashier's actions move it.
create trigger PENALTY_CONTRACTS_HEAD_AGENT for PENALTY_CONTRACTS active before insert or update position 6
as
begin
  if (current_role <> 'AGENTROLE' or (AGENT_IMPORTS(new.FILIAL_ID) = 1
                                      and (inserting or AGENT_IMPORTS(old.FILIAL_ID) = 1))) then
    exit;
  if (inserting) then
  begin
    if (new.CONTRACT_DATE is distinct from current_date or new.CONTRACT_STATE is distinct from 0
        or new.CONTRACT_CLOSE is not null
        or not exists(select * from DIR_FILIAL where ID = new.FILIAL_ID and IS_IMPORT = 0)) then
      exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier gives a contract of today, open, in a branch of this office';
    insert into AGENT_NEW_CONTRACTS (CONTRACT_ID) values (new.CONTRACT_ID);
    exit;
  end
  if (new.CONTRACT_ID is distinct from old.CONTRACT_ID or new.CONTRACT_DATE is distinct from old.CONTRACT_DATE
      or new.FILIAL_ID is distinct from old.FILIAL_ID) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s date or branch';
  if (new.CONTRACT_STATE is not distinct from old.CONTRACT_STATE) then
  begin
    if (new.CONTRACT_CLOSE is distinct from old.CONTRACT_CLOSE) then
      exception AGENT_REFUSED 'CONTRACT_STATE: a cashier may not change a contract''s state or closing date';
    exit;
  end
  if (not ((old.CONTRACT_STATE = 0 and new.CONTRACT_STATE = 3) or (old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 0)
           or (old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 2)
           or (old.CONTRACT_STATE in (0, 3) and new.CONTRACT_STATE = 1))
      or (new.CONTRACT_STATE in (1, 2) and new.CONTRACT_CLOSE is distinct from current_date)
      or (new.CONTRACT_STATE in (0, 3) and new.CONTRACT_CLOSE is not null)
      -- Closed by the payment of today that repays the principal (of a contract kept in this currency).
      or (new.CONTRACT_STATE = 1
          and (not exists(select * from PENALTY_OPERATIONS O
                           where O.DEPOSIT_ID = new.CONTRACT_ID and O.OP_DATE = current_date)
               or exists(select * from PENALTY_DEPOSITS D
                          where D.CONTRACT_ID = new.CONTRACT_ID and D.IS_USD_EXCHANGE = 0
                            and D.DEPOSIT_SUM > (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O
                                                  where O.DEPOSIT_ID = new.CONTRACT_ID))))) then
    exception AGENT_REFUSED 'CONTRACT_STATE: a cashier may not change a contract''s state or closing date';
  execute procedure AGENT_TOUCH_CONTRACT(new.CONTRACT_ID);
end^

create trigger PENALTY_DEPOSITS_TERMS_AGENT for PENALTY_DEPOSITS active before insert or update position 6
as
begin
  if (current_role = 'AGENTROLE'
      and (AGENT_LOCKS_CONTRACT(new.CONTRACT_ID) = 1
           or (updating and AGENT_LOCKS_CONTRACT(old.CONTRACT_ID) = 1))
      and (inserting
           or new.CONTRACT_ID is distinct from old.CONTRACT_ID or new.DEPOSIT_SUM is distinct from old.DEPOSIT_SUM
           or new.PENALTY_DAYS is distinct from old.PENALTY_DAYS or new.DEPOSIT_PERC is distinct from old.DEPOSIT_PERC
           or new.PENALTY_PERC is distinct from old.PENALTY_PERC
           or new.DEPOSIT_PLACE is distinct from old.DEPOSIT_PLACE
           or new.DOLLAR_PRICE is distinct from old.DOLLAR_PRICE
           or new.SUBJECT_PRICE is distinct from old.SUBJECT_PRICE or new.OFF_FLAG is distinct from old.OFF_FLAG
           or new.IS_CALC_PERC_WITH_PENALTY is distinct from old.IS_CALC_PERC_WITH_PENALTY
           or new.EXCEED_DAYS is distinct from old.EXCEED_DAYS
           or new.IS_PRIV_IN_EXCEED is distinct from old.IS_PRIV_IN_EXCEED
           or new.IS_PENAL_FROM_RET_SUM is distinct from old.IS_PENAL_FROM_RET_SUM
           or new.MIN_ACCRUAL_DAYS is distinct from old.MIN_ACCRUAL_DAYS
           or new.STORAGE_TYPE is distinct from old.STORAGE_TYPE or new.STORAGE_VAL is distinct from old.STORAGE_VAL
           or new.IS_STORAGE_START_W_PEN is distinct from old.IS_STORAGE_START_W_PEN
           or new.STORAGE_MIN_DAYS is distinct from old.STORAGE_MIN_DAYS
           or new.STORAGE_SUM is distinct from old.STORAGE_SUM
           or new.IS_USD_EXCHANGE is distinct from old.IS_USD_EXCHANGE
           or new.IS_MAKE_EXCHANGE_BY_INCREASE is distinct from old.IS_MAKE_EXCHANGE_BY_INCREASE
           or new.DEPOSIT_TYPE is distinct from old.DEPOSIT_TYPE)) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items';
end^

create trigger SUBJECTS_ITEMS_AGENT for SUBJECTS active before insert or update position 6
as
begin
  if (current_role = 'AGENTROLE'
      and (AGENT_LOCKS_CONTRACT(new.ID_CONTRACT) = 1
           or (updating and AGENT_LOCKS_CONTRACT(old.ID_CONTRACT) = 1))
      and (inserting
           or new.ID is distinct from old.ID or new.ID_CONTRACT is distinct from old.ID_CONTRACT
           or new.NAME is distinct from old.NAME or new.ITEMS_COUNT is distinct from old.ITEMS_COUNT
           or new.PRICE is distinct from old.PRICE or new.DEPOSIT_SUM is distinct from old.DEPOSIT_SUM
           or new.ID_NATIVE is distinct from old.ID_NATIVE)) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items';
end^

-- The link to a gold price (ID_PROB) is let go when that price is deleted: the item keeps its copy.
create trigger SUBJECTS_GOLD_ITEMS_AGENT for SUBJECTS_GOLD active before insert or update position 6
as
begin
  if (current_role = 'AGENTROLE'
      and (AGENT_LOCKS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = new.ID)) = 1
           or (updating and AGENT_LOCKS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = old.ID)) = 1))
      and (inserting
           or new.ID is distinct from old.ID or new.PROB_NAME is distinct from old.PROB_NAME
           or new.PRICE_PER_GRAM is distinct from old.PRICE_PER_GRAM
           or new.DEPOSIT_PER_GRAM is distinct from old.DEPOSIT_PER_GRAM
           or new.WEIGHT is distinct from old.WEIGHT or new.WEIGHT_GEM is distinct from old.WEIGHT_GEM)) then
    exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items';
end^

-- A stored operation stays as it was taken; its checkpoint may only be cleared.
create or alter trigger PENALTY_OPERATIONS_AGENT for PENALTY_OPERATIONS active before update or delete position 5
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
           or new.ID_NATIVE is distinct from old.ID_NATIVE
           or (new.OP_REST_BASE is not null and new.OP_REST_BASE is distinct from old.OP_REST_BASE)
           or (new.OP_REST_PERC is not null and new.OP_REST_PERC is distinct from old.OP_REST_PERC)
           or (new.OP_REST_STORAGE is not null and new.OP_REST_STORAGE is distinct from old.OP_REST_STORAGE)
           or (new.OP_REST_PENALTY is not null and new.OP_REST_PENALTY is distinct from old.OP_REST_PENALTY))
      and AGENT_KEEPS_CONTRACT(old.DEPOSIT_ID) = 1) then
    exception AGENT_REFUSED 'OPERATION_CHANGE: a cashier may not change or delete a stored operation';
end^

create trigger PENALTY_OPERATIONS_NEW_AGENT for PENALTY_OPERATIONS active before insert position 6
as
declare variable STATE smallint;
declare variable DEPOSIT_SUM integer;
declare variable IN_USD smallint;
begin
  if (current_role <> 'AGENTROLE' or AGENT_KEEPS_CONTRACT(new.DEPOSIT_ID) = 0) then
    exit;
  select C.CONTRACT_STATE, D.DEPOSIT_SUM, D.IS_USD_EXCHANGE
    from PENALTY_CONTRACTS C left join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID
   where C.CONTRACT_ID = new.DEPOSIT_ID
    into :STATE, :DEPOSIT_SUM, :IN_USD;
  if (new.OP_DATE is distinct from current_date or STATE is null or STATE not in (0, 3)
      or new.OP_REST_BASE is not null or new.OP_REST_PERC is not null or new.OP_REST_STORAGE is not null
      or new.OP_REST_PENALTY is not null
      or new.OP_STORAGE_SUM < 0 or new.OP_PERC_SUM < 0 or new.OP_PENALTY_SUM < 0
      -- A loan increase: principal alone, where the program offers it.
      or (new.OP_SUM < 0
          and (new.OP_STORAGE_SUM <> 0 or new.OP_PERC_SUM <> 0 or new.OP_PENALTY_SUM <> 0 or IN_USD is distinct from 0
               or exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentOpIncBaseSum'
                                             and trim(VAL) = '0')))
      -- A repayment never takes more principal than is owed.
      or (new.OP_SUM > 0 and IN_USD = 0
          and new.OP_SUM > DEPOSIT_SUM - (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O
                                           where O.DEPOSIT_ID = new.DEPOSIT_ID))) then
    exception AGENT_REFUSED 'OPERATION_NEW: a cashier takes operations of today, on an open contract, as the program splits them';
end^

-- An on-sale row keeps its contract and date, and is taken from an open or on-sale contract only.
create trigger TOSALE_AGENT for TOSALE active before insert or update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (AGENT_KEEPS_CONTRACT(iif(inserting, new.CONTRACT_ID, old.CONTRACT_ID)) = 0
      and (not updating or AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 0)) then
    exit;
  if ((inserting and new.TOSALE_DATE is distinct from current_date)
      or (updating and (new.CONTRACT_ID is distinct from old.CONTRACT_ID
                        or new.TOSALE_DATE is distinct from old.TOSALE_DATE))
      or (deleting and not exists(select * from PENALTY_CONTRACTS
                                   where CONTRACT_ID = old.CONTRACT_ID and CONTRACT_STATE in (0, 3)))) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier puts on sale, takes off sale and sells only by the program''s actions';
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- A stored sale stays as it was made.
create trigger SALES_AGENT for SALES active before insert or update or delete position 5
as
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
  if (inserting) then
    insert into AGENT_NEW_SALES (CONTRACT_ID) values (new.CONTRACT_ID);
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- The commit of a cashier's transaction: every contract it put on sale, took off sale, sold or closed
-- reads as the program's actions leave it.
create trigger CONTRACT_SALES_AGENT active on transaction commit position 6
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from AGENT_SALE_CONTRACTS T join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID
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

-- The first touch of a past day in the transaction keeps the day's rows as they were.
create or alter procedure AGENT_TOUCH_DAY (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date)
as
begin
  if (PAST_DAY >= current_date
      or exists(select * from AGENT_PAST_DAYS D where D.TABLE_NAME = :TABLE_NAME and D.PAST_DAY = :PAST_DAY
                 and D.ID_FILIAL is not distinct from :ID_FILIAL)) then
    exit;
  insert into AGENT_PAST_DAYS (TABLE_NAME, ID_FILIAL, PAST_DAY) values (:TABLE_NAME, :ID_FILIAL, :PAST_DAY);
  if (TABLE_NAME = 'WARRANTES') then
    insert into AGENT_PAST_WARRANTES (ID_FILIAL, PAST_DAY, ID_DIR_WARRANTES, W_TYPE, W_SUM, ID_CONTRACT,
                                      ID_OPERATION, ID_SERVICE_EVENT, CREDIT_SUM, PERC_SUM, PENALTY, STORAGE_SUM,
                                      REAL_SUM, ACCOUNT_NUMBER)
      select :ID_FILIAL, :PAST_DAY, ID_DIR_WARRANTES, W_TYPE, W_SUM, ID_CONTRACT, ID_OPERATION, ID_SERVICE_EVENT,
             CREDIT_SUM, PERC_SUM, PENALTY, STORAGE_SUM, REAL_SUM, ACCOUNT_NUMBER
        from WARRANTES
       where W_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL;
  else
    insert into AGENT_PAST_REGISTERS (ID_FILIAL, PAST_DAY, ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE)
      select :ID_FILIAL, :PAST_DAY, ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE
        from REGISTERS
       where R_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL;
end^

-- 1 when a past day's rows differ from those kept at its first touch: each row kept counts one, each row
-- of the day now minus one, and a set of columns whose count is not nought was added or taken away.
create function AGENT_DAY_CHANGED (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date) returns smallint
as
begin
  if (TABLE_NAME = 'WARRANTES') then
    return iif(exists(
      select D.ID_DIR_WARRANTES
        from (select ID_DIR_WARRANTES, W_TYPE, W_SUM, ID_CONTRACT, ID_OPERATION, ID_SERVICE_EVENT, CREDIT_SUM,
                     PERC_SUM, PENALTY, STORAGE_SUM, REAL_SUM, ACCOUNT_NUMBER, 1 as SIDE
                from AGENT_PAST_WARRANTES
               where PAST_DAY = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
              union all
              select ID_DIR_WARRANTES, W_TYPE, W_SUM, ID_CONTRACT, ID_OPERATION, ID_SERVICE_EVENT, CREDIT_SUM,
                     PERC_SUM, PENALTY, STORAGE_SUM, REAL_SUM, ACCOUNT_NUMBER, -1
                from WARRANTES
               where W_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL) D
       group by D.ID_DIR_WARRANTES, D.W_TYPE, D.W_SUM, D.ID_CONTRACT, D.ID_OPERATION, D.ID_SERVICE_EVENT,
                D.CREDIT_SUM, D.PERC_SUM, D.PENALTY, D.STORAGE_SUM, D.REAL_SUM, D.ACCOUNT_NUMBER
      having sum(D.SIDE) <> 0), 1, 0);
  return iif(exists(
    select D.ID_DIR_WARRANTES
      from (select ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, 1 as SIDE
              from AGENT_PAST_REGISTERS
             where PAST_DAY = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
            union all
            select ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, -1
              from REGISTERS
             where R_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL) D
     group by D.ID_DIR_WARRANTES, D.R_TYPE, D.R_SUBJ_TYPE
    having sum(D.SIDE) <> 0), 1, 0);
end^

-- The commit of a cashier's transaction that rebuilt a past day: the day must read as before.
create or alter trigger PAST_CASH_DAYS_AGENT active on transaction commit position 5
as
begin
  if (current_role = 'AGENTROLE'
      and exists(select * from AGENT_PAST_DAYS D
                  where AGENT_DAY_CHANGED(D.TABLE_NAME, D.ID_FILIAL, D.PAST_DAY) = 1)) then
    exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today';
end^

-- The agents' rights and the company details are the managers' settings; so are the calculation
-- defaults, apart from the currency keys of the language wizard, which a cashier may run.
create or alter trigger INI_AGENT for INI active before insert or update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if ((not inserting and old.SECTION in ('PERMISSION', 'CompanyInfo'))
      or (not deleting and new.SECTION in ('PERMISSION', 'CompanyInfo'))) then
    exception AGENT_REFUSED 'MANAGER_SETTINGS: a cashier may not change the rights or the company details';
  if (updating and new.SECTION = old.SECTION and new.NAME = old.NAME and new.VAL is not distinct from old.VAL) then
    exit;
  if ((not inserting and old.SECTION = 'DEFAULTS'
       and (deleting or old.NAME not in ('ValutaLanguage', 'ValutaName', 'ValutaGender')))
      or (not deleting and new.SECTION = 'DEFAULTS'
          and new.NAME not in ('ValutaLanguage', 'ValutaName', 'ValutaGender'))) then
    exception AGENT_REFUSED 'CALC_SETTINGS: a cashier may not change the calculation settings';
end^

set term ; ^

-- The past days' pictures gave way to the rows themselves.
drop procedure AGENT_DAY_PICTURE;
alter table AGENT_PAST_DAYS drop PICTURE;
commit;

-- The checks raise the exception whoever runs the statement, and keep their notes in tables no user may
-- touch.
set term ^ ;
execute block
as
declare variable TRIGGER_NAME varchar(63);
declare variable ROUTINE varchar(100);
declare variable NOTES varchar(63);
begin
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and trim(RDB$TRIGGER_NAME) like '%\_AGENT' escape '\'
        into :TRIGGER_NAME
  do
  begin
    execute statement 'grant usage on exception AGENT_REFUSED to trigger ' || TRIGGER_NAME;
    for select 'function ' || trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS
         where trim(RDB$FUNCTION_NAME) like 'AGENT\_%' escape '\' and RDB$PACKAGE_NAME is null
        union all
        select 'procedure ' || trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES
         where trim(RDB$PROCEDURE_NAME) like 'AGENT\_%' escape '\' and RDB$PACKAGE_NAME is null
          into :ROUTINE
    do
      execute statement 'grant execute on ' || ROUTINE || ' to trigger ' || TRIGGER_NAME;
    for select trim(RDB$RELATION_NAME) from RDB$RELATIONS
         where trim(RDB$RELATION_NAME) like 'AGENT\_%' escape '\'
          into :NOTES
    do
      execute statement 'grant select, insert, update, delete on ' || NOTES || ' to trigger ' || TRIGGER_NAME;
  end
  execute statement 'grant execute on function AGENT_KEEPS_CONTRACT to function AGENT_LOCKS_CONTRACT';
  execute statement 'grant select on AGENT_NEW_CONTRACTS to function AGENT_LOCKS_CONTRACT';
  execute statement 'grant select, insert, update on AGENT_SALE_CONTRACTS to procedure AGENT_TOUCH_CONTRACT';
  execute statement 'grant select, insert on AGENT_PAST_WARRANTES to procedure AGENT_TOUCH_DAY';
  execute statement 'grant select, insert on AGENT_PAST_REGISTERS to procedure AGENT_TOUCH_DAY';
  execute statement 'grant select on AGENT_PAST_WARRANTES to function AGENT_DAY_CHANGED';
  execute statement 'grant select on AGENT_PAST_REGISTERS to function AGENT_DAY_CHANGED';
end^
set term ; ^

-- Branches: a cashier advances the counters of numbers and names a branch for the exchange; which
-- branch is the current one is the managers' choice.
revoke update on DIR_FILIAL from role AGENTROLE;
grant update (ORDER_NUM_AUTOINC, ORDER_NUM_DATE, WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC,
              REG_RECEIPT_NUM_AUTOINC, REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC, GUID)
  on DIR_FILIAL to role AGENTROLE;

-- The exchange histories are written by the export and the import and never changed afterwards.
revoke update, delete on EXPORT_HISTORY from role AGENTROLE;
revoke update, delete on EXPORT_HISTORY_ITEMS from role AGENTROLE;
revoke update, delete on IMPORT_HISTORY from role AGENTROLE;
revoke update, delete on IMPORT_HISTORY_ITEMS from role AGENTROLE;

-- The build this script brings; the program's version check reads it.
insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.3' from DB_VERSION;
