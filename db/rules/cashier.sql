-- What the database server lets a cashier (AGENTROLE) write, whatever client he connects with: the one
-- home of his rights. Managers (MASTERROLE) and the database owner keep every right; MASTERROLE's grants
-- are those of db/schema/099_roles.sql.
--
-- The rules allow, they do not forbid. AGENT_WRITES below lists, per table, what the cashier's flows do
-- in the program: 'read' (he may read it), 'hidden' (he may not), 'insert' (the columns a new row of his
-- may carry), 'update' (the columns of a stored row his flows change) and 'delete'. A row may name the
-- "PERMISSION" keys (INI) that open it, any one of them; without one the write is always his. From the
-- list the last block of this file grants the table rights and writes one trigger per written table
-- (<table>_AGENT_LIST) that refuses a column outside the list: on an insert it must stay empty or at its
-- default, on an update it must keep its value. Every table, column and action the list does not name
-- is refused, so a table or column added later is closed until it is added here.
--
-- Two kinds of rows carry a condition on a row (ROW_CONDITION, over ROW.<column>):
--   'import': the rows of a table that the import (key "CanAgentImportData") replaces whole: those of a
--     branch marked as imported; their columns are not held to the lists.
--   'freeze': the state in which a row is frozen for the cashier (a stored contract's terms, a past
--     day's cash, ...): of the actions named in FROZEN, an insert or delete of such a row is refused, and
--     an update may change only the columns COLUMNS names; REFUSAL is the refusal's code and text. The
--     frozen columns are read from the catalogue, so a column added later is frozen with the rest.
-- tests/db keeps the list, the freezes and the catalogue in step (AgentListTest) and tries every rule
-- as the cashier and the manager on a private server (AgentRightsServerTest).
--
-- What a listed write may carry is checked row by row by the hand-written triggers <table>_AGENT and
-- <table>_<topic>_AGENT further down: a new contract is of today, open, in a branch of this office, of
-- his own agent; an operation is of today, on an open or on-sale contract, with no negative part and no
-- more principal than is owed; states move only as the cashier's actions move them; a past cash day
-- reads as before; today's automatic cash orders agree with today's money; and so on. The server
-- computes no debts: how a payment splits between interest, penalty, storage and principal, and so
-- whether a closing payment covered the whole debt, is the program's; every such operation stays in the
-- change log, which a cashier can neither read nor change.
--
-- A refusal raises AGENT_REFUSED with a text that starts with a reason code and a colon; the program
-- shows its own words for the code (src/contracts/u_ServerRefusal.cpp).
--
-- To add a table or a column: add or extend its rows in AGENT_WRITES (a column in the 'insert' and
-- 'update' rows whose flows write it, in the COLUMNS of a 'freeze' row only when it stays writable in
-- that state), add a row check below if its values need one, and run tolvanix-createdb --upgrade: the
-- upgrade applies this file whole after the scripts of db/upgrade, whenever it changed. A column of
-- WARRANTES or REGISTERS goes into the past day's picture too (AGENT_PAST_WARRANTES, AGENT_PAST_REGISTERS,
-- AGENT_DAY_CHANGED), where the catalogue test asks for it. Every statement here can run again over any
-- earlier state of these rules.

create or alter exception AGENT_REFUSED 'The database server refuses this to a cashier (AGENTROLE)';

-- A table is created only where it is missing: the list and the notes the triggers keep. The list is
-- filled afresh below, so a list of an earlier shape is made again.
set term ^ ;
execute block
as
begin
  if (exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_WRITES')
      and not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_WRITES'
                                                        and RDB$FIELD_NAME = 'ROW_CONDITION')) then
    execute statement 'drop table AGENT_WRITES';
end^
set term ; ^
commit;

set term ^ ;
execute block
as
begin
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_WRITES')) then
    execute statement 'create table AGENT_WRITES (TABLE_NAME varchar(31) not null, ACTION varchar(6) not null, '
      || 'COLUMNS varchar(2000), OPENED_BY varchar(200), ROW_CONDITION varchar(1000), FROZEN varchar(30), '
      || 'REFUSAL varchar(300))';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CASH_MOVES')) then
    execute statement 'create global temporary table AGENT_CASH_MOVES (ID_FILIAL integer, CASH_DAY date not null, '
      || 'METHOD smallint not null, CODE varchar(20) not null, SERVICE_EVENT integer not null, '
      || 'CONTRACT_ID integer not null, OP_ID integer not null, AMOUNT bigint not null) on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_PAST_DAYS')) then
    execute statement 'create global temporary table AGENT_PAST_DAYS (TABLE_NAME varchar(31) not null, '
      || 'ID_FILIAL integer, PAST_DAY date not null) on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_NEW_CONTRACTS')) then
    execute statement 'create global temporary table AGENT_NEW_CONTRACTS (CONTRACT_ID integer not null) '
      || 'on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_NEW_SALES')) then
    execute statement 'create global temporary table AGENT_NEW_SALES (CONTRACT_ID integer not null) '
      || 'on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_SALE_CONTRACTS')) then
    execute statement 'create global temporary table AGENT_SALE_CONTRACTS (CONTRACT_ID integer not null, '
      || 'constraint PK_AGENT_SALE_CONTRACTS primary key (CONTRACT_ID)) on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_PAST_WARRANTES')) then
    execute statement 'create global temporary table AGENT_PAST_WARRANTES (ID_FILIAL integer, PAST_DAY date not null, '
      || 'ID_DIR_WARRANTES integer, W_TYPE integer, W_SUM integer, ID_CONTRACT integer, ID_OPERATION integer, '
      || 'ID_SERVICE_EVENT smallint, CREDIT_SUM integer, PERC_SUM integer, PENALTY integer, STORAGE_SUM integer, '
      || 'REAL_SUM integer, ACCOUNT_NUMBER varchar(80), NUMBER varchar(80), OPERATION_SUBJECT varchar(10000), '
      || 'FOUNDATION varchar(10000), ADDITION varchar(10000), IDENTIFICATION_DATA varchar(1000), ID_NATIVE integer) '
      || 'on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_PAST_REGISTERS')) then
    execute statement 'create global temporary table AGENT_PAST_REGISTERS (ID_FILIAL integer, PAST_DAY date not null, '
      || 'ID_DIR_WARRANTES integer, R_TYPE integer, R_SUBJ_TYPE integer, ID_NATIVE integer) on commit delete rows';
end^
set term ; ^
commit;

set term ^ ;

-- The past day's picture holds every column of an order but its key, its register's key and the moment
-- of its change: a rebuilt day keeps its numbers, receivers and identity documents too.
execute block
as
declare variable COLUMN_NAME varchar(31);
declare variable COLUMN_TYPE varchar(40);
begin
  for select C.NAME, C.TYPE_TEXT
        from (select 'NUMBER' as NAME, 'varchar(80)' as TYPE_TEXT, 'AGENT_PAST_WARRANTES' as TABLE_NAME from RDB$DATABASE
              union all select 'OPERATION_SUBJECT', 'varchar(10000)', 'AGENT_PAST_WARRANTES' from RDB$DATABASE
              union all select 'FOUNDATION', 'varchar(10000)', 'AGENT_PAST_WARRANTES' from RDB$DATABASE
              union all select 'ADDITION', 'varchar(10000)', 'AGENT_PAST_WARRANTES' from RDB$DATABASE
              union all select 'IDENTIFICATION_DATA', 'varchar(1000)', 'AGENT_PAST_WARRANTES' from RDB$DATABASE
              union all select 'ID_NATIVE', 'integer', 'AGENT_PAST_WARRANTES' from RDB$DATABASE) C
       where not exists(select * from RDB$RELATION_FIELDS F where F.RDB$RELATION_NAME = C.TABLE_NAME
                                                              and F.RDB$FIELD_NAME = C.NAME)
        into :COLUMN_NAME, :COLUMN_TYPE
  do
    execute statement 'alter table AGENT_PAST_WARRANTES add ' || COLUMN_NAME || ' ' || COLUMN_TYPE;
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_PAST_REGISTERS'
                                                     and RDB$FIELD_NAME = 'ID_NATIVE')) then
    execute statement 'alter table AGENT_PAST_REGISTERS add ID_NATIVE integer';
end^
set term ; ^
commit;

-- The list. TABLE_NAME, ACTION, COLUMNS (insert and update), OPENED_BY (keys, any one opens it).
delete from AGENT_WRITES;

-- Settings: the language wizard's currency keys (values checked by INI_AGENT); a setting written back
-- as it stands (the parcel counter's lock) changes nothing.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('INI', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('INI', 'insert', 'SECTION,NAME,VAL', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('INI', 'update', 'VAL', null);

-- Branches: the counters of numbers and the branch's exchange name; the import's correspondence.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_FILIAL', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_FILIAL', 'update',
  'ORDER_NUM_AUTOINC,ORDER_NUM_DATE,WNT_RECEIPT_NUM_AUTOINC,WNT_EXPENSE_NUM_AUTOINC,REG_RECEIPT_NUM_AUTOINC,'
  || 'REG_EXPENSE_NUM_AUTOINC,ACT_AUTOINC,GUID', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_CORRESP', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_CORRESP', 'insert', 'ID,ID_FILIAL,TABLE_NAME,ID_IN_FILIAL,ID_IN_OFFICE',
  'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_CORRESP', 'update', 'ID_IN_OFFICE', 'CanAgentImportData');

-- The exchange histories: written once by the export and the import their keys open.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('EXPORT_HISTORY', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('EXPORT_HISTORY', 'insert', 'ID,DATE_EXPORT,ID_FILIAL,DATE_START,DATE_END,EXPORT_FILE',
  'CanAgentExportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('EXPORT_HISTORY_ITEMS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('EXPORT_HISTORY_ITEMS', 'insert', 'EXPORT_ID,ITEM,ITEM_TYPE,ID_ITEM',
  'CanAgentExportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('IMPORT_HISTORY', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('IMPORT_HISTORY', 'insert', 'ID,DATE_IMPORT,ID_FILIAL,DATE_START,DATE_END,IMPORT_FILE',
  'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('IMPORT_HISTORY_ITEMS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('IMPORT_HISTORY_ITEMS', 'insert', 'IMPORT_ID,ITEM,ITEM_TYPE,ID_ITEM',
  'CanAgentImportData');

-- Fixed and managers' directories.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CONTRACT_STATES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CONTRACT_STATES_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_TYPES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_TYPES_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('STORAGE_TYPES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('STORAGE_TYPES_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANT_TYPES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANT_TYPES_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENTS_GROUP', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENTS_GROUP_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENTS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_DRAGME_TYPE', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AUTO_PERC_SUM', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AUTO_PERC_DAYS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DB_VERSION', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DB_UPGRADE', 'read', null, null);
-- The company record the documents print (row 1) and the regulatory reports are the managers'.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZVIT_COMPANY', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZVIT_REPORTS', 'hidden', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZVIT_BALANCE', 'hidden', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZVIT_RESULTS', 'hidden', null, null);
-- The change log, its table names and this list.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('LOG', 'hidden', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('TABLES_TABLE', 'hidden', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENT_WRITES', 'hidden', null, null);

-- Gold prices, where the key opens them (GOLD_TARIF_AGENT names the refusal).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('GOLD_TARIF', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('GOLD_TARIF', 'insert', 'ID,PROB_NAME,PRICE_PER_GRAM,DEPOSIT_PER_GRAM,ID_ME_TYPE',
  'CanAgentEditGoldTarif');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('GOLD_TARIF', 'update', 'PROB_NAME,PRICE_PER_GRAM,DEPOSIT_PER_GRAM,ID_ME_TYPE',
  'CanAgentEditGoldTarif');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('GOLD_TARIF', 'delete', null, 'CanAgentEditGoldTarif');

-- The cashier's directories: pledged items' names, passports' issuers, places, clients, services.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_SUBJECTS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_SUBJECTS', 'insert', 'ID,NAME,DEPOSIT_TYPE_ID,ITEMS_COUNT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_SUBJECTS', 'update', 'NAME,DEPOSIT_TYPE_ID,ITEMS_COUNT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DEPOSIT_SUBJECTS', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PASPORT_DATA', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PASPORT_DATA', 'insert', 'ID,DATA', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PASPORT_DATA', 'update', 'DATA', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PASPORT_DATA', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PLACES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PLACES', 'insert', 'PLACE_ID,PLACE_NAME', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PLACES', 'update', 'PLACE_NAME', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PLACES', 'delete', null, null);
-- A client whom a contract names is kept (CLIENTS_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CLIENTS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CLIENTS', 'insert',
  'CLIENT_ID,CLIENT_NAME,CLIENT_ADDRESS,CLIENT_PHONE,CLIENT_INFO,CLIENT_INN,CLIENT_PASSPORT_SN,CLIENT_PASSPORT_NUM,'
  || 'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CLIENTS', 'update',
  'CLIENT_NAME,CLIENT_ADDRESS,CLIENT_PHONE,CLIENT_INFO,CLIENT_INN,CLIENT_PASSPORT_SN,CLIENT_PASSPORT_NUM,'
  || 'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CLIENTS', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_ADD_SERVICES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_ADD_SERVICES', 'insert', 'ID,NAME,ID_EVENT,FORMULA,IS_ACTIVE,ARTICLE_NUM,CODE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_ADD_SERVICES', 'update', 'NAME,ID_EVENT,FORMULA,IS_ACTIVE,ARTICLE_NUM,CODE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_ADD_SERVICES', 'delete', null, null);

-- Contracts (PENALTY_CONTRACTS_AGENT, PENALTY_CONTRACTS_HEAD_AGENT): a new one of today; a stored one's
-- state and closing date as his actions move them, its note and its archive mark. The import (its key)
-- replaces the rows of an imported branch whole.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_CONTRACTS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_CONTRACTS', 'insert',
  'CONTRACT_ID,CLIENT_ID,AGENT_ID,CONTRACT_DATE,CONTRACT_STATE,NOTE,CONTRACT_CLOSE,CONTRACT_NUM,FILIAL_ID,'
  || 'IS_ARCHIVE,MODIFY_DATE,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_CONTRACTS', 'update',
  'CONTRACT_STATE,NOTE,CONTRACT_CLOSE,IS_ARCHIVE,MODIFY_DATE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_CONTRACTS', 'delete', null, 'CanAgentImportData');
-- Terms and items: written with a new contract, in its transaction (..._TERMS_AGENT, ..._ITEMS_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_DEPOSITS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_DEPOSITS', 'insert',
  'CONTRACT_ID,DEPOSIT_SUM,PENALTY_DAYS,DEPOSIT_PERC,PENALTY_PERC,DEPOSIT_PLACE,DOLLAR_PRICE,SUBJECT_PRICE,OFF_FLAG,'
  || 'IS_CALC_PERC_WITH_PENALTY,EXCEED_DAYS,IS_PRIV_IN_EXCEED,IS_PENAL_FROM_RET_SUM,MIN_ACCRUAL_DAYS,STORAGE_TYPE,'
  || 'STORAGE_VAL,IS_STORAGE_START_W_PEN,STORAGE_MIN_DAYS,STORAGE_SUM,IS_USD_EXCHANGE,IS_MAKE_EXCHANGE_BY_INCREASE,'
  || 'DEPOSIT_TYPE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_DEPOSITS', 'update',
  'DEPOSIT_SUM,PENALTY_DAYS,DEPOSIT_PERC,PENALTY_PERC,DEPOSIT_PLACE,DOLLAR_PRICE,SUBJECT_PRICE,OFF_FLAG,'
  || 'IS_CALC_PERC_WITH_PENALTY,EXCEED_DAYS,IS_PRIV_IN_EXCEED,IS_PENAL_FROM_RET_SUM,MIN_ACCRUAL_DAYS,STORAGE_TYPE,'
  || 'STORAGE_VAL,IS_STORAGE_START_W_PEN,STORAGE_MIN_DAYS,STORAGE_SUM,IS_USD_EXCHANGE,IS_MAKE_EXCHANGE_BY_INCREASE,'
  || 'DEPOSIT_TYPE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_DEPOSITS', 'delete', null, 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS', 'insert', 'ID,ID_CONTRACT,NAME,ITEMS_COUNT,PRICE,DEPOSIT_SUM,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS', 'update', 'NAME,ITEMS_COUNT,PRICE,DEPOSIT_SUM', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS', 'delete', null, 'CanAgentImportData');
-- ID_PROB is let go when its gold price is deleted: the item keeps its copy of the price.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS_GOLD', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS_GOLD', 'insert',
  'ID,ID_PROB,PROB_NAME,PRICE_PER_GRAM,DEPOSIT_PER_GRAM,WEIGHT,WEIGHT_GEM', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS_GOLD', 'update',
  'ID_PROB,PROB_NAME,PRICE_PER_GRAM,DEPOSIT_PER_GRAM,WEIGHT,WEIGHT_GEM', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SUBJECTS_GOLD', 'delete', null, 'CanAgentImportData');
-- The client's data of an imported contract, the import's alone (CONTRACT_IMPORT_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CONTRACT_IMPORT', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CONTRACT_IMPORT', 'insert',
  'CONTRACT_ID,CLIENT_NAME,CLIENT_ADDRESS,CLIENT_PHONE,CLIENT_INFO,CLIENT_INN,CLIENT_PASSPORT_SN,CLIENT_PASSPORT_NUM,'
  || 'CLIENT_PASSPORT_INFO,CLIENT_PASSPORT_DATE,AGENT_NAME,KASSIR_ID,DEPOSIT_PLACE', 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('CONTRACT_IMPORT', 'delete', null, 'CanAgentImportData');
-- Operations: a new one of today (PENALTY_OPERATIONS_NEW_AGENT); of a stored one only the debt
-- checkpoint, which he may clear (PENALTY_OPERATIONS_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_OPERATIONS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_OPERATIONS', 'insert',
  'OP_ID,DEPOSIT_ID,OP_SUM,OP_STORAGE_SUM,OP_PERC_SUM,OP_PENALTY_SUM,OP_INFO,OP_DATE,NON_CALC_DAYS,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_OPERATIONS', 'update',
  'OP_REST_PERC,OP_REST_STORAGE,OP_REST_PENALTY,OP_REST_BASE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PENALTY_OPERATIONS', 'delete', null, 'CanAgentImportData');
-- Putting on sale, taking off sale and the sale (TOSALE_AGENT, SALES_AGENT, CONTRACT_SALES_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('TOSALE', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('TOSALE', 'insert', 'AGENT_ID,CONTRACT_ID,TOSALE_SUM,TOSALE_INFO,TOSALE_DATE,NON_CALC_DAYS',
  null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('TOSALE', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SALES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SALES', 'insert',
  'AGENT_ID,CONTRACT_ID,SALE_SUM,SALE_BASE,SALE_STORAGE,SALE_PERC,SALE_PENALTY,BASE_SUM,STORAGE_SUM,PERC_SUM,'
  || 'PENALTY_SUM,SALE_INFO,MONEY_BACK_SUM,IS_CREATE_WARRANT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SALES', 'delete', null, null);
-- Deferral applications and the services charged with a contract or an operation.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZAYAVLENIYA', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZAYAVLENIYA', 'insert', 'CONTRACT_ID,DATE_CUR,DATE_TO,NOTE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZAYAVLENIYA', 'update', 'DATE_CUR,DATE_TO,NOTE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ZAYAVLENIYA', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ADD_SERVICES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ADD_SERVICES', 'insert', 'ID,ID_SERVICE,NAME,ID_OBJ,DATA,PRICE,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ADD_SERVICES', 'update', 'NAME,ID_OBJ,DATA,PRICE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ADD_SERVICES', 'delete', null, null);
-- The dollar rate of today (DIR_EXCHANGE_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_EXCHANGE', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_EXCHANGE', 'insert', 'ID,ID_FILIAL,USD_EXCHANGE,DATA', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_EXCHANGE', 'update', 'ID_FILIAL,USD_EXCHANGE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_EXCHANGE', 'delete', null, 'CanAgentImportData');

-- The cash: orders and registers, of today unless a key opens past days (WARRANTES_AGENT,
-- REGISTERS_AGENT, PAST_CASH_DAYS_AGENT). The order templates' book is his too; an automatic template
-- keeps its code and kind (DIR_WARRANTES_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES', 'insert', 'ID,ACCOUNT_NUMBER,W_TYPE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES', 'update', 'ACCOUNT_NUMBER,W_TYPE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES_LANGS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES_LANGS', 'insert',
  'ID_REC,ID_LANG,FOUNDATION,OPERATION_SUBJECT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES_LANGS', 'update',
  'FOUNDATION,OPERATION_SUBJECT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('DIR_WARRANTES_LANGS', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('REGISTERS', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('REGISTERS', 'insert',
  'ID,ID_DIR_WARRANTES,ID_FILIAL,R_TYPE,R_NUMBER,R_DATE,R_SUBJ_TYPE,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('REGISTERS', 'update', 'R_NUMBER,R_SUBJ_TYPE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('REGISTERS', 'delete', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANTES', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANTES', 'insert',
  'ID,ID_DIR_WARRANTES,ID_FILIAL,NUMBER,W_DATE,W_TYPE,ACCOUNT_NUMBER,W_SUM,OPERATION_SUBJECT,FOUNDATION,ADDITION,'
  || 'IDENTIFICATION_DATA,MODIFY_DATE,ID_OPERATION,ID_CONTRACT,CREDIT_SUM,PERC_SUM,PENALTY,ID_REGISTER,REAL_SUM,'
  || 'STORAGE_SUM,ID_SERVICE_EVENT,ID_NATIVE', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANTES', 'update',
  'NUMBER,W_SUM,OPERATION_SUBJECT,FOUNDATION,ADDITION,IDENTIFICATION_DATA,MODIFY_DATE,CREDIT_SUM,PERC_SUM,PENALTY,'
  || 'ID_REGISTER,REAL_SUM,STORAGE_SUM,ACCOUNT_NUMBER,ID_DIR_WARRANTES,W_TYPE,ID_OPERATION,ID_CONTRACT,'
  || 'ID_SERVICE_EVENT', null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('WARRANTES', 'delete', null, null);

-- Acts of forfeited pledges, where the key opens the acts' window, and an imported branch's acts.
-- Parcels are the managers'.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT', 'insert',
  'ID,NUM,ACT_DATE,ID_SUBJTYPE,ID_WARE_FROM,ID_WARE_TO,IS_BLOCKED,IS_ARHIVE,ID_FILIAL,ID_PARCEL,MODIFY_DATE,ID_NATIVE',
  'CanAgentMakeActs,CanAgentImportData');
-- The export blocks the acts it sent (ACT_EXPORT_AGENT keeps it to that).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT', 'update',
  'NUM,ACT_DATE,ID_SUBJTYPE,ID_WARE_FROM,ID_WARE_TO,IS_BLOCKED,IS_ARHIVE,MODIFY_DATE',
  'CanAgentMakeActs,CanAgentImportData,CanAgentExportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT', 'delete', null, 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_IMPORT', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_IMPORT', 'insert', 'ID,WARE_FROM,WARE_TO', 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_IMPORT', 'delete', null, 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ', 'insert',
  'ID,ID_ACT,ID_CONTRACT,ID_SUBJ_CONTR,TO_SALE_SUM,TO_SALE_DATE,DEB_SUM,PROC_SUM,STOR_SUM,PEN_SUM',
  'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ', 'update', 'TO_SALE_SUM,TO_SALE_DATE,DEB_SUM,PROC_SUM,STOR_SUM,PEN_SUM',
  'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ', 'delete', null, 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ_GOLD', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ_GOLD', 'insert',
  'ID,ID_PROBE,PROBE_NAME,PRICE_PER_GRAM,QUANTITY,WEIGHT,WEIGHT_GEM', 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ_GOLD', 'update', 'ID_PROBE,PROBE_NAME,PRICE_PER_GRAM,QUANTITY,WEIGHT,WEIGHT_GEM',
  'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('ACT_SUBJ_GOLD', 'delete', null, 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION_HEADER', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION_HEADER', 'insert', 'ID,TABLE_DOC,ID_FILIAL,ID_DOC,CODE',
  'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION_HEADER', 'update', null, 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION_HEADER', 'delete', null, 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION', 'insert', 'ID,ID_HEADER,NAME,POST,SORT_ORDER',
  'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION', 'update', 'NAME,POST,SORT_ORDER', 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('COMMISSION', 'delete', null, 'CanAgentMakeActs,CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PARCEL', 'read', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PARSEL_SUBJ_GOLD', 'read', null, null);
-- An imported act's parcel items come with it.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PARSEL_SUBJ_GOLD', 'insert', null, 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PARSEL_SUBJ_GOLD', 'update', null, 'CanAgentImportData');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('PARSEL_SUBJ_GOLD', 'delete', null, 'CanAgentImportData');

-- The rows the import replaces whole, with its key: those of a branch marked as imported (and of no
-- branch yet, which the import stamps with its own). AGENT_IMPORTS and AGENT_KEEPS_CONTRACT say which.
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('PENALTY_CONTRACTS', 'import', 'AGENT_IMPORTS(ROW.FILIAL_ID) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('PENALTY_DEPOSITS', 'import', 'AGENT_KEEPS_CONTRACT(ROW.CONTRACT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('CONTRACT_IMPORT', 'import', 'AGENT_KEEPS_CONTRACT(ROW.CONTRACT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('SUBJECTS', 'import', 'AGENT_KEEPS_CONTRACT(ROW.ID_CONTRACT) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('SUBJECTS_GOLD', 'import', 'AGENT_KEEPS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = ROW.ID)) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('PENALTY_OPERATIONS', 'import', 'AGENT_KEEPS_CONTRACT(ROW.DEPOSIT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('TOSALE', 'import', 'AGENT_KEEPS_CONTRACT(ROW.CONTRACT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('SALES', 'import', 'AGENT_KEEPS_CONTRACT(ROW.CONTRACT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('ZAYAVLENIYA', 'import', 'AGENT_KEEPS_CONTRACT(ROW.CONTRACT_ID) = 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('WARRANTES', 'import', 'AGENT_IMPORTS(ROW.ID_FILIAL) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('REGISTERS', 'import', 'AGENT_IMPORTS(ROW.ID_FILIAL) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('DIR_EXCHANGE', 'import', 'AGENT_IMPORTS(ROW.ID_FILIAL) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('ACT', 'import', 'AGENT_IMPORTS(ROW.ID_FILIAL) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('ACT_IMPORT', 'import', 'AGENT_IMPORTS((select ID_FILIAL from ACT where ID = ROW.ID)) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('ACT_SUBJ', 'import', 'AGENT_IMPORTS((select ID_FILIAL from ACT where ID = ROW.ID_ACT)) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('ACT_SUBJ_GOLD', 'import', 'AGENT_IMPORTS((select A.ID_FILIAL from ACT_SUBJ S join ACT A on A.ID = S.ID_ACT '
          || 'where S.ID = ROW.ID)) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('PARSEL_SUBJ_GOLD', 'import', 'AGENT_IMPORTS((select ID_FILIAL from ACT where ID = ROW.ID_ACT)) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('COMMISSION_HEADER', 'import', 'AGENT_IMPORTS(ROW.ID_FILIAL) = 1');
insert into AGENT_WRITES (TABLE_NAME, ACTION, ROW_CONDITION)
  values ('COMMISSION', 'import', 'AGENT_IMPORTS((select ID_FILIAL from COMMISSION_HEADER where ID = ROW.ID_HEADER)) = 1');

-- The states in which a row is frozen: its condition, the actions refused in it, the columns an update
-- may still change, and the refusal.
-- A stored contract's terms and items are written with it and never changed (a row written back
-- unchanged changes nothing); the link of an item to a gold price is let go when that price is deleted
-- (SUBJECTS_GOLD_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('PENALTY_DEPOSITS', 'freeze', null, 'AGENT_LOCKS_CONTRACT(ROW.CONTRACT_ID) = 1', 'insert,update',
          'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('SUBJECTS', 'freeze', null, 'AGENT_LOCKS_CONTRACT(ROW.ID_CONTRACT) = 1', 'insert,update',
          'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('SUBJECTS_GOLD', 'freeze', 'ID_PROB',
          'AGENT_LOCKS_CONTRACT((select ID_CONTRACT from SUBJECTS where ID = ROW.ID)) = 1', 'insert,update',
          'CONTRACT_CHANGE: a cashier may not change a stored contract''s terms or items');
-- A stored operation stays as it was taken; its debt checkpoint may only be cleared
-- (PENALTY_OPERATIONS_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('PENALTY_OPERATIONS', 'freeze', 'OP_REST_PERC,OP_REST_STORAGE,OP_REST_PENALTY,OP_REST_BASE',
          'AGENT_KEEPS_CONTRACT(ROW.DEPOSIT_ID) = 1', 'update,delete',
          'OPERATION_CHANGE: a cashier may not change or delete a stored operation');
-- The cash of a day before today, unless the key opens past days or the import brings them: a stored
-- row keeps every column; rows added and deleted are compared when the transaction commits
-- (PAST_CASH_DAYS_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('WARRANTES', 'freeze', 'MODIFY_DATE',
          'ROW.W_DATE < current_date and AGENT_KEY(''CanAgentSeeCashDate'') = 0 and AGENT_IMPORTS(ROW.ID_FILIAL) = 0',
          'update', 'PAST_CASH_DAY: a cashier may not change the cash of a day before today');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('REGISTERS', 'freeze', null,
          'ROW.R_DATE < current_date and AGENT_KEY(''CanAgentSeeCashDate'') = 0 and AGENT_IMPORTS(ROW.ID_FILIAL) = 0',
          'update', 'PAST_CASH_DAY: a cashier may not change the cash of a day before today');
-- The export's key alone opens one write of the acts: the mark that an act was sent (ACT_EXPORT_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('ACT', 'freeze', 'IS_BLOCKED,MODIFY_DATE', 'AGENT_ANY_KEY(''CanAgentMakeActs,CanAgentImportData'') = 0',
          'update', 'WRITE_CLOSED: the export only marks the acts it sent');

-- The routines and triggers below are made by statements that must see the tables above.
commit;

set term ^ ;

-- The names of a list, separated by commas.
create or alter procedure AGENT_SPLIT (LIST varchar(2000)) returns (PART varchar(63))
as
declare variable P integer;
begin
  LIST = replace(coalesce(LIST, ''), ' ', '');
  while (LIST <> '') do
  begin
    P = position(',' in LIST);
    if (P = 0) then
    begin
      PART = LIST;
      LIST = '';
    end
    else
    begin
      PART = left(LIST, P - 1);
      LIST = substring(LIST from P + 1);
    end
    if (PART <> '') then
      suspend;
  end
end^

-- 1 when the "PERMISSION" key is ticked ("1", as the settings dialog stores a ticked box).
create or alter function AGENT_KEY (KEY_NAME varchar(64)) returns smallint
as
begin
  return iif(exists(select * from INI where SECTION = 'PERMISSION' and NAME = :KEY_NAME and VAL = '1'), 1, 0);
end^

-- 1 when any of the keys, separated by commas, is ticked; no key at all opens.
create or alter function AGENT_ANY_KEY (KEY_NAMES varchar(200)) returns smallint
as
begin
  if (KEY_NAMES is null) then
    return 1;
  return iif(exists(select * from INI where SECTION = 'PERMISSION' and VAL = '1'
                     and position(',' || NAME || ',' in ',' || :KEY_NAMES || ',') > 0), 1, 0);
end^

-- Rows of a branch marked as imported, other than the current one, are an import's to replace; so are
-- rows of no branch, which the import writes before it stamps them with theirs. The import takes only
-- such a branch; a cashier cannot set the mark, a manager only while the branch has no contracts.
create or alter function AGENT_IMPORTS (FILIAL_ID integer) returns smallint
as
begin
  return iif(AGENT_KEY('CanAgentImportData') = 1
             and (FILIAL_ID is null
                  or exists(select * from DIR_FILIAL where ID = :FILIAL_ID and IS_IMPORT = 1 and IS_CURENT = 0)),
             1, 0);
end^

-- 1 when a cashier may not take the contract's rows: it is stored and not an import's. A contract
-- already gone is the cascade of its own delete, which was checked.
create or alter function AGENT_KEEPS_CONTRACT (CONTRACT_ID integer) returns smallint
as
declare variable FILIAL_ID integer;
begin
  select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = :CONTRACT_ID into :FILIAL_ID;
  if (row_count = 0) then
    return 0;
  return 1 - AGENT_IMPORTS(FILIAL_ID);
end^

-- 1 when a cashier may not change the contract's terms and items: stored before this transaction and
-- not an import's.
create or alter function AGENT_LOCKS_CONTRACT (CONTRACT_ID integer) returns smallint
as
begin
  if (exists(select * from AGENT_NEW_CONTRACTS N where N.CONTRACT_ID = :CONTRACT_ID)) then
    return 0;
  return AGENT_KEEPS_CONTRACT(CONTRACT_ID);
end^

-- 1 when the program user of that id is the one connected: a cashier's new rows are his own.
create or alter function AGENT_IS_CURRENT (AGENT_ID integer) returns smallint
as
begin
  return iif(exists(select * from AGENTS where AGENT_ID = :AGENT_ID and upper(trim(AGENT_LOGIN)) = current_user),
             1, 0);
end^

-- The contract is checked when the transaction commits.
create or alter procedure AGENT_TOUCH_CONTRACT (CONTRACT_ID integer)
as
begin
  update or insert into AGENT_SALE_CONTRACTS (CONTRACT_ID) values (:CONTRACT_ID) matching (CONTRACT_ID);
end^

-- Cash days before today are closed to a cashier. The program regenerates a past day's automatic
-- orders whenever a contract of that day is saved again, and so writes their rows back as they are. A
-- changed column of a stored row is refused at once (the list's freeze), while added and deleted rows
-- are let through and the day is compared when the transaction commits, row by row on every column but
-- the keys of the order and of its register and the moment of the change: a day rebuilt by delete and
-- insert keeps its numbers, receivers and identity documents. The first touch of a past day in the
-- transaction keeps its rows as they were. A column added to WARRANTES or REGISTERS goes into these
-- pictures too (AgentListTest asks for it).
create or alter procedure AGENT_TOUCH_DAY (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date)
as
begin
  if (PAST_DAY >= current_date
      or exists(select * from AGENT_PAST_DAYS D where D.TABLE_NAME = :TABLE_NAME and D.PAST_DAY = :PAST_DAY
                 and D.ID_FILIAL is not distinct from :ID_FILIAL)) then
    exit;
  insert into AGENT_PAST_DAYS (TABLE_NAME, ID_FILIAL, PAST_DAY) values (:TABLE_NAME, :ID_FILIAL, :PAST_DAY);
  if (TABLE_NAME = 'WARRANTES') then
    insert into AGENT_PAST_WARRANTES (ID_FILIAL, PAST_DAY, ID_DIR_WARRANTES, NUMBER, W_TYPE, ACCOUNT_NUMBER,
                                      W_SUM, OPERATION_SUBJECT, FOUNDATION, ADDITION, IDENTIFICATION_DATA,
                                      ID_OPERATION, ID_CONTRACT, CREDIT_SUM, PERC_SUM, PENALTY, REAL_SUM,
                                      STORAGE_SUM, ID_SERVICE_EVENT, ID_NATIVE)
      select :ID_FILIAL, :PAST_DAY, ID_DIR_WARRANTES, NUMBER, W_TYPE, ACCOUNT_NUMBER, W_SUM, OPERATION_SUBJECT,
             FOUNDATION, ADDITION, IDENTIFICATION_DATA, ID_OPERATION, ID_CONTRACT, CREDIT_SUM, PERC_SUM, PENALTY,
             REAL_SUM, STORAGE_SUM, ID_SERVICE_EVENT, ID_NATIVE
        from WARRANTES
       where W_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL;
  else
    insert into AGENT_PAST_REGISTERS (ID_FILIAL, PAST_DAY, ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, ID_NATIVE)
      select :ID_FILIAL, :PAST_DAY, ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, ID_NATIVE
        from REGISTERS
       where R_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL;
end^

-- 1 when a past day's rows differ from those kept at its first touch: each row kept counts one, each row
-- of the day now minus one, and a set of columns whose count is not nought was added or taken away.
create or alter function AGENT_DAY_CHANGED (TABLE_NAME varchar(31), ID_FILIAL integer, PAST_DAY date)
returns smallint
as
begin
  if (TABLE_NAME = 'WARRANTES') then
    return iif(exists(
      select D.ID_DIR_WARRANTES
        from (select ID_DIR_WARRANTES, NUMBER, W_TYPE, ACCOUNT_NUMBER, W_SUM, OPERATION_SUBJECT, FOUNDATION,
                     ADDITION, IDENTIFICATION_DATA, ID_OPERATION, ID_CONTRACT, CREDIT_SUM, PERC_SUM, PENALTY,
                     REAL_SUM, STORAGE_SUM, ID_SERVICE_EVENT, ID_NATIVE, 1 as SIDE
                from AGENT_PAST_WARRANTES
               where PAST_DAY = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
              union all
              select ID_DIR_WARRANTES, NUMBER, W_TYPE, ACCOUNT_NUMBER, W_SUM, OPERATION_SUBJECT, FOUNDATION,
                     ADDITION, IDENTIFICATION_DATA, ID_OPERATION, ID_CONTRACT, CREDIT_SUM, PERC_SUM, PENALTY,
                     REAL_SUM, STORAGE_SUM, ID_SERVICE_EVENT, ID_NATIVE, -1
                from WARRANTES
               where W_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL) D
       group by D.ID_DIR_WARRANTES, D.NUMBER, D.W_TYPE, D.ACCOUNT_NUMBER, D.W_SUM, D.OPERATION_SUBJECT,
                D.FOUNDATION, D.ADDITION, D.IDENTIFICATION_DATA, D.ID_OPERATION, D.ID_CONTRACT, D.CREDIT_SUM, D.PERC_SUM,
                D.PENALTY, D.REAL_SUM, D.STORAGE_SUM, D.ID_SERVICE_EVENT, D.ID_NATIVE
      having sum(D.SIDE) <> 0), 1, 0);
  return iif(exists(
    select D.ID_DIR_WARRANTES
      from (select ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, ID_NATIVE, 1 as SIDE
              from AGENT_PAST_REGISTERS
             where PAST_DAY = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL
            union all
            select ID_DIR_WARRANTES, R_TYPE, R_SUBJ_TYPE, ID_NATIVE, -1
              from REGISTERS
             where R_DATE = :PAST_DAY and ID_FILIAL is not distinct from :ID_FILIAL) D
     group by D.ID_DIR_WARRANTES, D.R_TYPE, D.R_SUBJ_TYPE, D.ID_NATIVE
    having sum(D.SIDE) <> 0), 1, 0);
end^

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
    if (new.CONTRACT_DATE is distinct from current_date or new.CONTRACT_STATE is distinct from 0
        or new.CONTRACT_CLOSE is not null
        or not exists(select * from DIR_FILIAL where ID = new.FILIAL_ID and IS_IMPORT = 0)) then
      exception AGENT_REFUSED 'CONTRACT_CHANGE: a cashier gives a contract of today, open, in a branch of this office';
    if (AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
      exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
    insert into AGENT_NEW_CONTRACTS (CONTRACT_ID) values (new.CONTRACT_ID);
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
      or (new.CONTRACT_STATE in (1, 2) and new.CONTRACT_CLOSE is distinct from current_date)
      or (new.CONTRACT_STATE in (0, 3) and new.CONTRACT_CLOSE is not null)
      -- Closed by a payment of today that repays principal, and with it the whole principal owed. A
      -- dollar contract's interest follows the rate; its principal is kept in the currency as any other's.
      or (new.CONTRACT_STATE = 1
          and (not exists(select * from PENALTY_OPERATIONS O
                           where O.DEPOSIT_ID = new.CONTRACT_ID and O.OP_DATE = current_date and O.OP_SUM > 0)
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

-- A new operation is dated today, on an open or on-sale contract, with no checkpoint, no negative part
-- and a day count of 0 or 1, as the program gives them; a loan increase carries principal alone, where
-- the program offers it; a repayment never takes more principal than is owed.
create or alter trigger PENALTY_OPERATIONS_NEW_AGENT for PENALTY_OPERATIONS active before insert position 6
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
      or new.NON_CALC_DAYS is null or new.NON_CALC_DAYS not in (0, 1)
      or (new.OP_SUM < 0
          and (new.OP_STORAGE_SUM <> 0 or new.OP_PERC_SUM <> 0 or new.OP_PENALTY_SUM <> 0 or IN_USD is distinct from 0
               or exists(select * from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentOpIncBaseSum'
                                             and trim(VAL) = '0')))
      or (new.OP_SUM > 0
          and new.OP_SUM > coalesce(DEPOSIT_SUM, 0) - (select coalesce(sum(O.OP_SUM), 0) from PENALTY_OPERATIONS O
                                                        where O.DEPOSIT_ID = new.DEPOSIT_ID))) then
    exception AGENT_REFUSED 'OPERATION_NEW: a cashier takes operations of today, on an open contract, as the program splits them';
end^

-- ---- Sales and on-sale rows ----------------------------------------------------------------------

-- An on-sale row is written whole when the pledge is put on sale (dated today, its days not counted 0
-- or 1, as the program gives them) and deleted when it is taken off sale, from an open or on-sale
-- contract only.
create or alter trigger TOSALE_AGENT for TOSALE active before insert or update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (AGENT_KEEPS_CONTRACT(iif(inserting, new.CONTRACT_ID, old.CONTRACT_ID)) = 0
      and (not updating or AGENT_KEEPS_CONTRACT(new.CONTRACT_ID) = 0)) then
    exit;
  if ((inserting and (new.TOSALE_DATE is distinct from current_date or new.NON_CALC_DAYS is null
                      or new.NON_CALC_DAYS not in (0, 1) or new.TOSALE_SUM is null or new.TOSALE_SUM < 0))
      or updating
      or (deleting and not exists(select * from PENALTY_CONTRACTS
                                   where CONTRACT_ID = old.CONTRACT_ID and CONTRACT_STATE in (0, 3)))) then
    exception AGENT_REFUSED 'SALE_ROWS: a cashier puts on sale, takes off sale and sells only by the program''s actions';
  if (inserting and AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
    exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- A stored sale stays as it was made.
create or alter trigger SALES_AGENT for SALES active before insert or update or delete position 5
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
  if (inserting and AGENT_IS_CURRENT(new.AGENT_ID) = 0) then
    exception AGENT_REFUSED 'OWN_AGENT: a cashier''s new contract, on-sale row or sale is his own';
  if (inserting) then
    insert into AGENT_NEW_SALES (CONTRACT_ID) values (new.CONTRACT_ID);
  execute procedure AGENT_TOUCH_CONTRACT(iif(deleting, old.CONTRACT_ID, new.CONTRACT_ID));
end^

-- The commit of a cashier's transaction: every contract it put on sale, took off sale, sold or closed
-- reads as the program's actions leave it (on sale with its row, sold with its sale, open with neither).
create or alter trigger CONTRACT_SALES_AGENT active on transaction commit position 6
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

-- ---- The cash ------------------------------------------------------------------------------------

-- A past day's rows added or deleted: the day is kept as it was at its first touch, for the commit to
-- compare (a stored row's columns are frozen by the list).
create or alter trigger WARRANTES_AGENT for WARRANTES active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.W_DATE < current_date) or (not deleting and new.W_DATE < current_date))
      and AGENT_KEY('CanAgentSeeCashDate') = 0
      and not (AGENT_IMPORTS(iif(deleting, old.ID_FILIAL, new.ID_FILIAL)) = 1
               and AGENT_IMPORTS(iif(inserting, new.ID_FILIAL, old.ID_FILIAL)) = 1)) then
  begin
    if (not inserting) then
      execute procedure AGENT_TOUCH_DAY('WARRANTES', old.ID_FILIAL, old.W_DATE);
    if (not deleting) then
      execute procedure AGENT_TOUCH_DAY('WARRANTES', new.ID_FILIAL, new.W_DATE);
  end
end^

create or alter trigger REGISTERS_AGENT for REGISTERS active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.R_DATE < current_date) or (not deleting and new.R_DATE < current_date))
      and AGENT_KEY('CanAgentSeeCashDate') = 0
      and not (AGENT_IMPORTS(iif(deleting, old.ID_FILIAL, new.ID_FILIAL)) = 1
               and AGENT_IMPORTS(iif(inserting, new.ID_FILIAL, old.ID_FILIAL)) = 1)) then
  begin
    if (not inserting) then
      execute procedure AGENT_TOUCH_DAY('REGISTERS', old.ID_FILIAL, old.R_DATE);
    if (not deleting) then
      execute procedure AGENT_TOUCH_DAY('REGISTERS', new.ID_FILIAL, new.R_DATE);
  end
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

-- The automatic orders are found by their template's code and kind: such a template stays, of its kind.
create or alter trigger DIR_WARRANTES_AGENT for DIR_WARRANTES active before update or delete position 5
as
begin
  if (current_role = 'AGENTROLE' and old.CODE is not null
      and (deleting or new.W_TYPE is distinct from old.W_TYPE)) then
    exception AGENT_REFUSED 'WRITE_CLOSED: an automatic order template keeps its kind';
end^

-- ---- Today's cash follows today's money ----------------------------------------------------------

-- The automatic orders of a day are the program's picture of the day's money: per branch and money
-- category (per movement under the detailed method), their sum equals what the day's operations, new
-- loans, sales and services give that category. The cashier changes, adds or deletes one only together
-- with the money it follows, as the program's regeneration does; a manual order is his.
--
-- Each row a cashier writes notes how it moves its day's orders or money, per key (AGENT_CASH_MOVES:
-- the orders count up, the money down). When his transaction commits, a key whose moves do not add up
-- to nought was moved apart, and is let through only where the day now agrees (AGENT_CASH_DIFF, the
-- whole day's sums); a day he found uneven may stay as it was, never become more so. So the commit of
-- the program's work reads no more than the rows it wrote. A row's part is read as the day's sums
-- read it: an order by its template's code, an operation's parts by the method (METHOD 1 the summary
-- method's categories, 2 the detailed method's single order of a movement, 0 both), a service by the
-- owner its event names.

-- One move of a day's key (a day of a branch marked as imported is the import's: the commit leaves it).
create or alter procedure AGENT_CASH_MOVE (ID_FILIAL integer, CASH_DAY date, METHOD smallint, CODE varchar(20),
                                           SERVICE_EVENT integer, CONTRACT_ID integer, OP_ID integer, AMOUNT bigint)
as
begin
  if (CASH_DAY is null or AMOUNT is null or AMOUNT = 0) then
    exit;
  insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
    values (:ID_FILIAL, :CASH_DAY, :METHOD, :CODE, :SERVICE_EVENT, coalesce(:CONTRACT_ID, 0), coalesce(:OP_ID, 0),
            :AMOUNT);
end^

-- An operation's parts, as each method orders them, moved by SIGN (1 the row came, -1 it went): one
-- statement, as a payment's commit waits for it.
create or alter procedure AGENT_CASH_OPERATION (ID_FILIAL integer, CASH_DAY date, CONTRACT_ID integer,
                                                OP_ID integer, OP_SUM bigint, PERC bigint, STORAGE bigint,
                                                PENALTY bigint, SIGN smallint)
as
begin
  if (CASH_DAY is null) then
    exit;
  OP_SUM = coalesce(OP_SUM, 0);
  PERC = coalesce(PERC, 0);
  STORAGE = coalesce(STORAGE, 0);
  PENALTY = coalesce(PENALTY, 0);
  -- The summary method orders each part paid in above nought, and what a credit increase pays out; the
  -- detailed method orders a repayment with all its parts, and a credit increase's principal.
  insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
    select :ID_FILIAL, :CASH_DAY, P.METHOD, P.CODE, -1, iif(P.METHOD = 2, :CONTRACT_ID, 0),
           iif(P.METHOD = 2, :OP_ID, 0), -:SIGN * P.AMOUNT
      from (select 1 as METHOD, cast('RECEIPT_DEPOSIT' as varchar(20)) as CODE,
                   iif(:OP_SUM > 0, :OP_SUM, 0) as AMOUNT from RDB$DATABASE
            union all select 1, 'RECEIPT_PERCENT', iif(:PERC > 0, :PERC, 0) from RDB$DATABASE
            union all select 1, 'RECEIPT_STORAGE', iif(:STORAGE > 0, :STORAGE, 0) from RDB$DATABASE
            union all select 1, 'RECEIPT_PENALTY', iif(:PENALTY > 0, :PENALTY, 0) from RDB$DATABASE
            union all select 1, 'EXPENSE_DEPOSIT', iif(:OP_SUM < 0, -:OP_SUM, 0) from RDB$DATABASE
            union all select 2, iif(:OP_SUM < 0, 'EXPENSE_DEPOSIT', 'RECEIPT_DEPOSIT'),
                             iif(:OP_SUM < 0, -:OP_SUM, :OP_SUM + :STORAGE + :PERC + :PENALTY) from RDB$DATABASE) P
     where P.AMOUNT <> 0;
end^

-- A service's part: received above nought, paid out below, on the day of the service, in the branch of
-- the contract it was charged with, directly (events 0 and 3) or through an operation (1, 2, 4). Without
-- its owner (yet) it counts in no day: the owner's row brings it when it comes.
create or alter procedure AGENT_CASH_SERVICE (ID_SERVICE integer, ID_OBJ integer, CASH_DAY date, PRICE bigint,
                                              SIGN smallint)
as
begin
  if (CASH_DAY is null or coalesce(PRICE, 0) = 0) then
    exit;
  insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
    select C.FILIAL_ID, :CASH_DAY, 0, iif(:PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), DAS.ID_EVENT,
           C.CONTRACT_ID, iif(DAS.ID_EVENT in (1, 2, 4), :ID_OBJ, 0), -:SIGN * abs(:PRICE)
      from DIR_ADD_SERVICES DAS
           left join PENALTY_OPERATIONS O on DAS.ID_EVENT in (1, 2, 4) and O.OP_ID = :ID_OBJ
           join PENALTY_CONTRACTS C on C.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), :ID_OBJ, O.DEPOSIT_ID)
     where DAS.ID = :ID_SERVICE and DAS.ID_EVENT between 0 and 4;
end^

-- The sale of a contract, received on its closing day when an order is wanted for it.
create or alter procedure AGENT_CASH_SALE (CONTRACT_ID integer, SIGN smallint)
as
declare variable FILIAL integer;
declare variable CLOSE_DAY date;
declare variable SALE_SUM bigint;
begin
  select C.FILIAL_ID, C.CONTRACT_CLOSE, S.SALE_SUM
    from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
   where C.CONTRACT_ID = :CONTRACT_ID and S.IS_CREATE_WARRANT = 1
    into :FILIAL, :CLOSE_DAY, :SALE_SUM;
  execute procedure AGENT_CASH_MOVE(FILIAL, CLOSE_DAY, 0, 'RECEIPT_SALE', -1, CONTRACT_ID, 0, -SIGN * SALE_SUM);
end^

-- The loan of a contract, paid out on its day.
create or alter procedure AGENT_CASH_LOAN (CONTRACT_ID integer, SIGN smallint)
as
declare variable FILIAL integer;
declare variable LOAN_DAY date;
declare variable DEPOSIT_SUM bigint;
begin
  select C.FILIAL_ID, C.CONTRACT_DATE, D.DEPOSIT_SUM
    from PENALTY_CONTRACTS C join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID
   where C.CONTRACT_ID = :CONTRACT_ID
    into :FILIAL, :LOAN_DAY, :DEPOSIT_SUM;
  execute procedure AGENT_CASH_MOVE(FILIAL, LOAN_DAY, 0, 'EXPENSE_DEPOSIT', -1, CONTRACT_ID, 0, -SIGN * DEPOSIT_SUM);
end^

-- An automatic order: counted by its template's code, and apart when its type is not its template's.
create or alter procedure AGENT_CASH_ORDER (ID_DIR_WARRANTES integer, ID_FILIAL integer, W_DATE date, W_TYPE integer,
                                            W_SUM bigint, ID_CONTRACT integer, ID_OPERATION integer,
                                            ID_SERVICE_EVENT integer, SIGN smallint)
as
declare variable CODE varchar(80);
declare variable TEMPLATE_TYPE integer;
begin
  select CODE, W_TYPE from DIR_WARRANTES where ID = :ID_DIR_WARRANTES into :CODE, :TEMPLATE_TYPE;
  if (CODE is null) then
    exit;
  if (CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_PENALTY', 'RECEIPT_SALE', 'RECEIPT_SERVICE',
               'EXPENSE_SERVICE', 'RECEIPT_STORAGE', 'EXPENSE_DEPOSIT')) then
    execute procedure AGENT_CASH_MOVE(ID_FILIAL, W_DATE, 0, CODE,
                                      iif(CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), coalesce(ID_SERVICE_EVENT, -1),
                                          -1),
                                      ID_CONTRACT, ID_OPERATION, SIGN * coalesce(W_SUM, 0));
  if (W_TYPE is distinct from TEMPLATE_TYPE) then
    execute procedure AGENT_CASH_MOVE(ID_FILIAL, W_DATE, 0, 'W_TYPE', -1, 0, 0, SIGN);
end^

-- Where a day's automatic orders and its money differ: per key, the orders' sum less the money's. A day
-- with receipt or expense registers and no day marker is kept per movement (contract, operation, kind,
-- services event), any other per kind and services event. An automatic order of another type than its
-- template is a difference of its own ('W_TYPE'): the cash book would count it on the other side.
create or alter procedure AGENT_CASH_DIFF (ID_FILIAL integer, CASH_DAY date)
returns (CODE varchar(20), SERVICE_EVENT integer, CONTRACT_ID integer, OP_ID integer, DIFF bigint)
as
begin
  if (exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY and R.ID_FILIAL is not distinct from :ID_FILIAL
                                         and R.R_TYPE in (1, 2))
      and not exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY
                                                 and R.ID_FILIAL is not distinct from :ID_FILIAL and R.R_TYPE = 0)) then
    for select K.CODE, K.SERVICE_EVENT, K.CONTRACT_ID, K.OP_ID, sum(K.AMOUNT)
          from (select D.CODE,
                       iif(D.CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), coalesce(W.ID_SERVICE_EVENT, -1), -1)
                         as SERVICE_EVENT,
                       coalesce(W.ID_CONTRACT, 0) as CONTRACT_ID, coalesce(W.ID_OPERATION, 0) as OP_ID,
                       cast(coalesce(W.W_SUM, 0) as bigint) as AMOUNT
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_PENALTY', 'RECEIPT_SALE',
                                  'RECEIPT_SERVICE', 'EXPENSE_SERVICE', 'RECEIPT_STORAGE', 'EXPENSE_DEPOSIT')
                union all
                select 'W_TYPE', -1, 0, 0, 1
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE is not null and W.W_TYPE is distinct from D.W_TYPE
                -- A repayment's order takes all its parts; a credit increase's pays out its principal.
                union all
                select iif(coalesce(O.OP_SUM, 0) < 0, 'EXPENSE_DEPOSIT', 'RECEIPT_DEPOSIT'), -1, O.DEPOSIT_ID,
                       O.OP_ID,
                       -iif(coalesce(O.OP_SUM, 0) < 0, -cast(O.OP_SUM as bigint),
                            cast(coalesce(O.OP_SUM, 0) as bigint) + coalesce(O.OP_STORAGE_SUM, 0)
                            + coalesce(O.OP_PERC_SUM, 0) + coalesce(O.OP_PENALTY_SUM, 0))
                  from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
                 where O.OP_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL
                union all
                select 'EXPENSE_DEPOSIT', -1, C.CONTRACT_ID, 0, -cast(coalesce(P.DEPOSIT_SUM, 0) as bigint)
                  from PENALTY_CONTRACTS C left join PENALTY_DEPOSITS P on P.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL
                union all
                select 'RECEIPT_SALE', -1, C.CONTRACT_ID, 0, -cast(coalesce(S.SALE_SUM, 0) as bigint)
                  from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_CLOSE = :CASH_DAY and S.IS_CREATE_WARRANT = 1
                   and C.FILIAL_ID is not distinct from :ID_FILIAL
                -- Services belong to a contract (events 0 and 3) or to an operation (1, 2, 4).
                union all
                select iif(A.PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), DAS.ID_EVENT, PC.CONTRACT_ID,
                       iif(DAS.ID_EVENT in (1, 2, 4), A.ID_OBJ, 0), -abs(cast(A.PRICE as bigint))
                  from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                       left join PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, PO.DEPOSIT_ID)
                 where A.DATA = :CASH_DAY and A.PRICE <> 0 and DAS.ID_EVENT between 0 and 4
                   and PC.FILIAL_ID is not distinct from :ID_FILIAL) K
         group by K.CODE, K.SERVICE_EVENT, K.CONTRACT_ID, K.OP_ID
        having sum(K.AMOUNT) <> 0
          into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID, :DIFF
    do
      suspend;
  else
    for select K.CODE, K.SERVICE_EVENT, 0, 0, sum(K.AMOUNT)
          from (select D.CODE,
                       iif(D.CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), coalesce(W.ID_SERVICE_EVENT, -1), -1)
                         as SERVICE_EVENT,
                       cast(coalesce(W.W_SUM, 0) as bigint) as AMOUNT
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_PENALTY', 'RECEIPT_SALE',
                                  'RECEIPT_SERVICE', 'EXPENSE_SERVICE', 'RECEIPT_STORAGE', 'EXPENSE_DEPOSIT')
                union all
                select 'W_TYPE', -1, 1
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE is not null and W.W_TYPE is distinct from D.W_TYPE
                -- Each part of the day's operations in its own order: what is paid in above nought, what
                -- a credit increase pays out below.
                union all
                select N.CODE, -1,
                       -coalesce(decode(N.CODE, 'RECEIPT_DEPOSIT', T.DEPOSIT, 'RECEIPT_PERCENT', T.PERC,
                                        'RECEIPT_STORAGE', T.STORAGE, 'RECEIPT_PENALTY', T.PENALTY, T.PAID_OUT), 0)
                  from (select sum(iif(O.OP_SUM > 0, O.OP_SUM, 0)) as DEPOSIT,
                               sum(iif(O.OP_PERC_SUM > 0, O.OP_PERC_SUM, 0)) as PERC,
                               sum(iif(O.OP_STORAGE_SUM > 0, O.OP_STORAGE_SUM, 0)) as STORAGE,
                               sum(iif(O.OP_PENALTY_SUM > 0, O.OP_PENALTY_SUM, 0)) as PENALTY,
                               sum(iif(O.OP_SUM < 0, -O.OP_SUM, 0)) as PAID_OUT
                          from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
                         where O.OP_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL) T
                       cross join (select 'RECEIPT_DEPOSIT' as CODE from RDB$DATABASE
                                   union all select 'RECEIPT_PERCENT' from RDB$DATABASE
                                   union all select 'RECEIPT_STORAGE' from RDB$DATABASE
                                   union all select 'RECEIPT_PENALTY' from RDB$DATABASE
                                   union all select 'EXPENSE_DEPOSIT' from RDB$DATABASE) N
                union all
                select 'EXPENSE_DEPOSIT', -1, -coalesce(sum(cast(P.DEPOSIT_SUM as bigint)), 0)
                  from PENALTY_CONTRACTS C join PENALTY_DEPOSITS P on P.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL
                union all
                select 'RECEIPT_SALE', -1, -coalesce(sum(cast(S.SALE_SUM as bigint)), 0)
                  from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_CLOSE = :CASH_DAY and S.IS_CREATE_WARRANT = 1
                   and C.FILIAL_ID is not distinct from :ID_FILIAL
                union all
                select iif(A.PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), DAS.ID_EVENT,
                       -abs(cast(A.PRICE as bigint))
                  from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                       left join PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, PO.DEPOSIT_ID)
                 where A.DATA = :CASH_DAY and A.PRICE <> 0 and DAS.ID_EVENT between 0 and 4
                   and PC.FILIAL_ID is not distinct from :ID_FILIAL) K
         group by K.CODE, K.SERVICE_EVENT
        having sum(K.AMOUNT) <> 0
          into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID, :DIFF
    do
      suspend;
end^

create or alter trigger WARRANTES_CASH_AGENT for WARRANTES active after insert or update or delete position 7
as
begin
  if (current_role <> 'AGENTROLE'
      or (updating
          and new.W_SUM is not distinct from old.W_SUM and new.W_TYPE is not distinct from old.W_TYPE
          and new.W_DATE is not distinct from old.W_DATE and new.ID_FILIAL is not distinct from old.ID_FILIAL
          and new.ID_DIR_WARRANTES is not distinct from old.ID_DIR_WARRANTES
          and new.ID_CONTRACT is not distinct from old.ID_CONTRACT
          and new.ID_OPERATION is not distinct from old.ID_OPERATION
          and new.ID_SERVICE_EVENT is not distinct from old.ID_SERVICE_EVENT)) then
    exit;
  -- The regeneration's usual change, a sum alone: one move of the difference.
  if (updating
      and new.W_TYPE is not distinct from old.W_TYPE
      and new.W_DATE is not distinct from old.W_DATE and new.ID_FILIAL is not distinct from old.ID_FILIAL
      and new.ID_DIR_WARRANTES is not distinct from old.ID_DIR_WARRANTES
      and new.ID_CONTRACT is not distinct from old.ID_CONTRACT
      and new.ID_OPERATION is not distinct from old.ID_OPERATION
      and new.ID_SERVICE_EVENT is not distinct from old.ID_SERVICE_EVENT) then
  begin
    if (new.W_DATE is not null and coalesce(new.W_SUM, 0) <> coalesce(old.W_SUM, 0)) then
      insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
        select new.ID_FILIAL, new.W_DATE, 0, D.CODE,
               iif(D.CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), coalesce(new.ID_SERVICE_EVENT, -1), -1),
               coalesce(new.ID_CONTRACT, 0), coalesce(new.ID_OPERATION, 0),
               cast(coalesce(new.W_SUM, 0) as bigint) - coalesce(old.W_SUM, 0)
          from DIR_WARRANTES D
         where D.ID = new.ID_DIR_WARRANTES
           and D.CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_PENALTY', 'RECEIPT_SALE', 'RECEIPT_SERVICE',
                          'EXPENSE_SERVICE', 'RECEIPT_STORAGE', 'EXPENSE_DEPOSIT');
    exit;
  end
  if (not inserting) then
    execute procedure AGENT_CASH_ORDER(old.ID_DIR_WARRANTES, old.ID_FILIAL, old.W_DATE, old.W_TYPE, old.W_SUM,
                                       old.ID_CONTRACT, old.ID_OPERATION, old.ID_SERVICE_EVENT, -1);
  if (not deleting) then
    execute procedure AGENT_CASH_ORDER(new.ID_DIR_WARRANTES, new.ID_FILIAL, new.W_DATE, new.W_TYPE, new.W_SUM,
                                       new.ID_CONTRACT, new.ID_OPERATION, new.ID_SERVICE_EVENT, 1);
end^

-- An operation's money is that of its contract's branch on its day; a new one brings the services
-- already written for it.
create or alter trigger PENALTY_OPERATIONS_CASH_AGENT for PENALTY_OPERATIONS active after insert or update or delete
position 7
as
declare variable ID_SERVICE integer;
declare variable SERVICE_DAY date;
declare variable PRICE bigint;
begin
  if (current_role <> 'AGENTROLE'
      or (updating
          and new.OP_SUM is not distinct from old.OP_SUM and new.OP_PERC_SUM is not distinct from old.OP_PERC_SUM
          and new.OP_STORAGE_SUM is not distinct from old.OP_STORAGE_SUM
          and new.OP_PENALTY_SUM is not distinct from old.OP_PENALTY_SUM
          and new.OP_DATE is not distinct from old.OP_DATE and new.DEPOSIT_ID is not distinct from old.DEPOSIT_ID
          and new.OP_ID is not distinct from old.OP_ID)) then
    exit;
  if (not inserting) then
  begin
    execute procedure AGENT_CASH_OPERATION((select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = old.DEPOSIT_ID),
                                           old.OP_DATE, old.DEPOSIT_ID, old.OP_ID, old.OP_SUM, old.OP_PERC_SUM,
                                           old.OP_STORAGE_SUM, old.OP_PENALTY_SUM, -1);
    if (deleting or new.OP_ID is distinct from old.OP_ID or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID) then
      for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
           where A.ID_OBJ = old.OP_ID and DAS.ID_EVENT in (1, 2, 4)
            into :ID_SERVICE, :SERVICE_DAY, :PRICE
      do
        execute procedure AGENT_CASH_MOVE((select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = old.DEPOSIT_ID),
                                          SERVICE_DAY, 0, iif(PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'),
                                          (select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE),
                                          old.DEPOSIT_ID, old.OP_ID, abs(PRICE));
  end
  if (not deleting) then
  begin
    execute procedure AGENT_CASH_OPERATION((select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = new.DEPOSIT_ID),
                                           new.OP_DATE, new.DEPOSIT_ID, new.OP_ID, new.OP_SUM, new.OP_PERC_SUM,
                                           new.OP_STORAGE_SUM, new.OP_PENALTY_SUM, 1);
    if (inserting or new.OP_ID is distinct from old.OP_ID or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID) then
      for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
           where A.ID_OBJ = new.OP_ID and DAS.ID_EVENT in (1, 2, 4)
            into :ID_SERVICE, :SERVICE_DAY, :PRICE
      do
        execute procedure AGENT_CASH_SERVICE(ID_SERVICE, new.OP_ID, SERVICE_DAY, PRICE, 1);
  end
end^

-- A contract's loan is paid out on its day and its sale received on its closing day; a new one brings
-- the services already written for it.
create or alter trigger PENALTY_CONTRACTS_CASH_AGENT for PENALTY_CONTRACTS active after insert or update or delete
position 7
as
declare variable ID_SERVICE integer;
declare variable SERVICE_DAY date;
declare variable PRICE bigint;
declare variable LOAN bigint;
declare variable SALE bigint;
begin
  if (current_role <> 'AGENTROLE'
      or (updating
          and new.CONTRACT_DATE is not distinct from old.CONTRACT_DATE
          and new.CONTRACT_CLOSE is not distinct from old.CONTRACT_CLOSE
          and new.FILIAL_ID is not distinct from old.FILIAL_ID
          and new.CONTRACT_ID is not distinct from old.CONTRACT_ID)) then
    exit;
  -- The loan moves with the contract's day, the sale with its closing day (a new contract's terms and a
  -- sale come in rows of their own, after it).
  if (not inserting
      and (deleting or new.CONTRACT_DATE is distinct from old.CONTRACT_DATE
           or new.FILIAL_ID is distinct from old.FILIAL_ID or new.CONTRACT_ID is distinct from old.CONTRACT_ID)) then
  begin
    LOAN = (select DEPOSIT_SUM from PENALTY_DEPOSITS where CONTRACT_ID = old.CONTRACT_ID);
    execute procedure AGENT_CASH_MOVE(old.FILIAL_ID, old.CONTRACT_DATE, 0, 'EXPENSE_DEPOSIT', -1, old.CONTRACT_ID,
                                      0, LOAN);
    if (not deleting) then
      execute procedure AGENT_CASH_MOVE(new.FILIAL_ID, new.CONTRACT_DATE, 0, 'EXPENSE_DEPOSIT', -1,
                                        new.CONTRACT_ID, 0, -LOAN);
  end
  if (not inserting
      and (deleting or new.CONTRACT_CLOSE is distinct from old.CONTRACT_CLOSE
           or new.FILIAL_ID is distinct from old.FILIAL_ID or new.CONTRACT_ID is distinct from old.CONTRACT_ID)) then
  begin
    SALE = (select SALE_SUM from SALES where CONTRACT_ID = old.CONTRACT_ID and IS_CREATE_WARRANT = 1);
    execute procedure AGENT_CASH_MOVE(old.FILIAL_ID, old.CONTRACT_CLOSE, 0, 'RECEIPT_SALE', -1, old.CONTRACT_ID, 0,
                                      SALE);
    if (not deleting) then
      execute procedure AGENT_CASH_MOVE(new.FILIAL_ID, new.CONTRACT_CLOSE, 0, 'RECEIPT_SALE', -1, new.CONTRACT_ID,
                                        0, -SALE);
  end
  if (deleting or (updating and (new.CONTRACT_ID is distinct from old.CONTRACT_ID
                                 or new.FILIAL_ID is distinct from old.FILIAL_ID))) then
    for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
         where A.ID_OBJ = old.CONTRACT_ID and DAS.ID_EVENT in (0, 3)
          into :ID_SERVICE, :SERVICE_DAY, :PRICE
    do
      execute procedure AGENT_CASH_MOVE(old.FILIAL_ID, SERVICE_DAY, 0, iif(PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'),
                                        (select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE),
                                        old.CONTRACT_ID, 0, abs(PRICE));
  if (inserting or (updating and (new.CONTRACT_ID is distinct from old.CONTRACT_ID
                                  or new.FILIAL_ID is distinct from old.FILIAL_ID))) then
    for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
         where A.ID_OBJ = new.CONTRACT_ID and DAS.ID_EVENT in (0, 3)
          into :ID_SERVICE, :SERVICE_DAY, :PRICE
    do
      execute procedure AGENT_CASH_SERVICE(ID_SERVICE, new.CONTRACT_ID, SERVICE_DAY, PRICE, 1);
end^

create or alter trigger PENALTY_DEPOSITS_CASH_AGENT for PENALTY_DEPOSITS active after insert or update or delete
position 7
as
begin
  if (current_role <> 'AGENTROLE'
      or (updating and new.DEPOSIT_SUM is not distinct from old.DEPOSIT_SUM
          and new.CONTRACT_ID is not distinct from old.CONTRACT_ID)) then
    exit;
  if (not inserting) then
    execute procedure AGENT_CASH_MOVE((select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = old.CONTRACT_ID),
                                      (select CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = old.CONTRACT_ID),
                                      0, 'EXPENSE_DEPOSIT', -1, old.CONTRACT_ID, 0, old.DEPOSIT_SUM);
  if (not deleting) then
    execute procedure AGENT_CASH_LOAN(new.CONTRACT_ID, 1);
end^

create or alter trigger SALES_CASH_AGENT for SALES active after insert or update or delete position 7
as
begin
  if (current_role <> 'AGENTROLE'
      or (updating and new.SALE_SUM is not distinct from old.SALE_SUM
          and new.IS_CREATE_WARRANT is not distinct from old.IS_CREATE_WARRANT
          and new.CONTRACT_ID is not distinct from old.CONTRACT_ID)) then
    exit;
  if (not inserting and old.IS_CREATE_WARRANT = 1) then
    execute procedure AGENT_CASH_MOVE((select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = old.CONTRACT_ID),
                                      (select CONTRACT_CLOSE from PENALTY_CONTRACTS where CONTRACT_ID = old.CONTRACT_ID),
                                      0, 'RECEIPT_SALE', -1, old.CONTRACT_ID, 0, old.SALE_SUM);
  if (not deleting) then
    execute procedure AGENT_CASH_SALE(new.CONTRACT_ID, 1);
end^

create or alter trigger ADD_SERVICES_CASH_AGENT for ADD_SERVICES active after insert or update or delete position 7
as
begin
  if (current_role <> 'AGENTROLE'
      or (updating and new.PRICE is not distinct from old.PRICE and new.DATA is not distinct from old.DATA
          and new.ID_OBJ is not distinct from old.ID_OBJ and new.ID_SERVICE is not distinct from old.ID_SERVICE)) then
    exit;
  if (not inserting) then
    execute procedure AGENT_CASH_SERVICE(old.ID_SERVICE, old.ID_OBJ, old.DATA, old.PRICE, -1);
  if (not deleting) then
    execute procedure AGENT_CASH_SERVICE(new.ID_SERVICE, new.ID_OBJ, new.DATA, new.PRICE, 1);
end^

-- A service's event says whose day and order its money goes to: a service type already charged keeps
-- its event and stays, and a new one names an event the services know.
create or alter trigger DIR_ADD_SERVICES_AGENT for DIR_ADD_SERVICES active before insert or update or delete
position 5
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (not deleting and (new.ID_EVENT is null or new.ID_EVENT not between 0 and 4)) then
    exception AGENT_REFUSED 'CASH_ORDERS: a service type names one of the services'' events';
  if ((deleting or new.ID_EVENT is distinct from old.ID_EVENT or new.ID is distinct from old.ID)
      and exists(select * from ADD_SERVICES where ID_SERVICE = old.ID)) then
    exception AGENT_REFUSED 'CASH_ORDERS: a service type already charged keeps its event';
end^

-- The commit of a cashier's transaction: each key of a day his rows moved apart must now agree. The
-- day's method, as its registers record it, says which keys the day has.
create or alter trigger CASH_DAYS_AGENT active on transaction commit position 7
as
declare variable FILIAL integer;
declare variable CASH_DAY date;
declare variable METHOD smallint;
declare variable CODE varchar(20);
declare variable SERVICE_EVENT integer;
declare variable CONTRACT_ID integer;
declare variable OP_ID integer;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  for select ID_FILIAL, CASH_DAY from AGENT_CASH_MOVES group by ID_FILIAL, CASH_DAY into :FILIAL, :CASH_DAY
  do
  begin
    -- The import's rows are of a branch marked as imported, and replace its days whole.
    if ((FILIAL is null or exists(select * from DIR_FILIAL where ID = :FILIAL and IS_IMPORT = 1))
        and AGENT_IMPORTS(FILIAL) = 1) then
      continue;
    METHOD = iif(exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY
                                                   and R.ID_FILIAL is not distinct from :FILIAL and R.R_TYPE in (1, 2))
                 and not exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY
                                                            and R.ID_FILIAL is not distinct from :FILIAL
                                                            and R.R_TYPE = 0), 2, 1);
    for select M.CODE, M.SERVICE_EVENT, iif(:METHOD = 2, M.CONTRACT_ID, 0), iif(:METHOD = 2, M.OP_ID, 0)
          from AGENT_CASH_MOVES M
         where M.CASH_DAY = :CASH_DAY and M.ID_FILIAL is not distinct from :FILIAL and M.METHOD in (0, :METHOD)
         group by 1, 2, 3, 4
        having sum(M.AMOUNT) <> 0
          into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID
    do
      if (exists(select * from AGENT_CASH_DIFF(:FILIAL, :CASH_DAY) X
                  where X.CODE = :CODE and X.SERVICE_EVENT = :SERVICE_EVENT and X.CONTRACT_ID = :CONTRACT_ID
                    and X.OP_ID = :OP_ID)) then
        exception AGENT_REFUSED 'CASH_ORDERS: a cashier''s automatic cash orders follow the money of their day';
  end
end^

-- ---- Settings, rates, prices, histories ----------------------------------------------------------

-- The agents' rights and the company details are the managers' settings; so are the calculation
-- defaults, apart from the currency keys of the language wizard, with the values it writes. A setting
-- written back as it stands changes nothing.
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
  if (deleting or old.SECTION is distinct from new.SECTION or old.NAME is distinct from new.NAME
      or new.SECTION is distinct from 'DEFAULTS'
      -- An empty value is none of the wizard's.
      or not coalesce((new.NAME = 'ValutaLanguage' and new.VAL in ('0', '1'))
                      or (new.NAME = 'ValutaName' and new.VAL in ('руб', 'грн'))
                      or (new.NAME = 'ValutaGender' and new.VAL in ('0', '1')), false)) then
    exception AGENT_REFUSED 'CALC_SETTINGS: a cashier may not change the calculation settings';
end^

create or alter trigger GOLD_TARIF_AGENT for GOLD_TARIF active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_KEY('CanAgentEditGoldTarif') = 0) then
    exception AGENT_REFUSED 'GOLD_PRICES: a cashier may not change the gold prices';
end^

-- The export's key opens one write of the acts: the mark that an act was sent (its other columns are
-- frozen by the list).
create or alter trigger ACT_EXPORT_AGENT for ACT active before update position 5
as
begin
  if (current_role = 'AGENTROLE' and AGENT_ANY_KEY('CanAgentMakeActs,CanAgentImportData') = 0
      and new.IS_BLOCKED is distinct from 1) then
    exception AGENT_REFUSED 'WRITE_CLOSED: the export only marks the acts it sent';
end^

-- The dollar rate a cashier sets is today's: past days' rates feed stored contracts' figures. The
-- import brings an imported branch's rates whole.
create or alter trigger DIR_EXCHANGE_AGENT for DIR_EXCHANGE active before insert or update or delete position 5
as
begin
  if (current_role <> 'AGENTROLE'
      or ((deleting or AGENT_IMPORTS(new.ID_FILIAL) = 1) and (inserting or AGENT_IMPORTS(old.ID_FILIAL) = 1))) then
    exit;
  if (deleting or new.DATA is distinct from current_date or (updating and old.DATA is distinct from current_date)
      or (updating and new.ID_FILIAL is distinct from old.ID_FILIAL)
      or new.USD_EXCHANGE is null or new.USD_EXCHANGE <= 0) then
    exception AGENT_REFUSED 'PAST_RATES: a cashier sets the dollar rate of today only';
end^

-- An export's period ends by today and starts no later than the last export's end: the next export
-- starts there.
create or alter trigger EXPORT_HISTORY_AGENT for EXPORT_HISTORY active before insert position 5
as
begin
  if (current_role = 'AGENTROLE'
      and (cast(new.DATE_EXPORT as date) is distinct from current_date
           or new.DATE_START is null or new.DATE_END is null
           or new.DATE_END > current_date or new.DATE_START > new.DATE_END
           or new.ID_FILIAL is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)
           or new.DATE_START > (select max(H.DATE_END) from EXPORT_HISTORY H where H.ID_FILIAL = new.ID_FILIAL))) then
    exception AGENT_REFUSED 'EXCHANGE_HISTORY: a cashier records the export of the current branch as it ran';
end^

set term ; ^

-- What earlier builds of these rules made and no longer need: the past days' pictures gave way to the
-- rows themselves, the hand-written freezes of a contract's terms and items to the list's.
set term ^ ;
execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  if (exists(select * from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'AGENT_DAY_PICTURE')) then
    execute statement 'drop procedure AGENT_DAY_PICTURE';
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where RDB$TRIGGER_NAME in ('PENALTY_DEPOSITS_TERMS_AGENT', 'SUBJECTS_ITEMS_AGENT', 'SUBJECTS_GOLD_ITEMS_AGENT')
        into :TRIGGER_NAME
  do
    execute statement 'drop trigger ' || TRIGGER_NAME;
end^

execute block
as
begin
  if (exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_PAST_DAYS'
                                                 and RDB$FIELD_NAME = 'PICTURE')) then
    execute statement 'alter table AGENT_PAST_DAYS drop PICTURE';
end^

-- The moment of a change, by which the branch export selects what to send, is the server's: a stamp a
-- cashier gives would keep his change from the head office. A new row takes the moment of its insert
-- whatever it carried (the tables' own MODIFY triggers); an update keeps only the moment the server gives
-- it. The import's rows keep theirs. One trigger, <table>_STAMP_AGENT, for every table with the moment and
-- a branch.
execute block
as
declare variable TABLE_NAME varchar(63);
declare variable BRANCH varchar(63);
begin
  for select trim(M.RDB$RELATION_NAME), trim(min(B.RDB$FIELD_NAME))
        from RDB$RELATION_FIELDS M
             join RDB$RELATIONS R on R.RDB$RELATION_NAME = M.RDB$RELATION_NAME and R.RDB$RELATION_TYPE = 0
                                 and coalesce(R.RDB$SYSTEM_FLAG, 0) = 0
             join RDB$RELATION_FIELDS B on B.RDB$RELATION_NAME = M.RDB$RELATION_NAME
                                       and B.RDB$FIELD_NAME in ('FILIAL_ID', 'ID_FILIAL')
       where M.RDB$FIELD_NAME = 'MODIFY_DATE'
       group by M.RDB$RELATION_NAME
        into :TABLE_NAME, :BRANCH
  do
    execute statement 'create or alter trigger ' || TABLE_NAME || '_STAMP_AGENT for ' || TABLE_NAME
      || ' active before update position 40 as begin '
      || 'if (current_role = ''AGENTROLE'' and new.MODIFY_DATE is distinct from current_timestamp '
      || 'and AGENT_IMPORTS(new.' || BRANCH || ') = 0) then new.MODIFY_DATE = current_timestamp; end';
end^

-- The rights and the list's triggers, made from AGENT_WRITES afresh: whatever AGENTROLE held before is
-- revoked first, so that nothing stays open that the list no longer names.
execute block
as
declare variable PRIVILEGE char(1);
declare variable OBJECT_NAME varchar(63);
declare variable FIELD_NAME varchar(63);
declare variable OBJECT_TYPE smallint;
declare variable RIGHT_TEXT varchar(200);
declare variable TABLE_NAME varchar(63);
declare variable ACTION varchar(6);
declare variable COLUMNS varchar(2000);
declare variable OPENED_BY varchar(200);
declare variable IMPORT_ROW varchar(1000);
declare variable FROZEN_ROW varchar(1000);
declare variable FROZEN_COLUMNS varchar(2000);
declare variable REFUSAL varchar(700);
declare variable DEFAULT_SOURCE varchar(1000);
declare variable TRIGGER_NAME varchar(63);
declare variable CHECKS varchar(16000) character set WIN1251;
declare variable BODY varchar(32000) character set WIN1251;
begin
  for select RDB$PRIVILEGE, trim(RDB$RELATION_NAME), trim(RDB$FIELD_NAME), RDB$OBJECT_TYPE
        from RDB$USER_PRIVILEGES
       where RDB$USER = 'AGENTROLE' and RDB$USER_TYPE = 13
        into :PRIVILEGE, :OBJECT_NAME, :FIELD_NAME, :OBJECT_TYPE
  do
  begin
    RIGHT_TEXT = decode(PRIVILEGE, 'S', 'select', 'I', 'insert', 'U', 'update', 'D', 'delete', 'R', 'references',
                        'X', 'execute', 'G', 'usage');
    if (RIGHT_TEXT is not null) then
    begin
      if (FIELD_NAME is not null) then
        RIGHT_TEXT = RIGHT_TEXT || ' (' || FIELD_NAME || ')';
      RIGHT_TEXT = RIGHT_TEXT || ' on ' || decode(OBJECT_TYPE, 5, 'procedure ', 14, 'generator ', 15, 'function ',
                                                  7, 'exception ', '') || OBJECT_NAME;
      execute statement 'revoke ' || RIGHT_TEXT || ' from role AGENTROLE';
    end
  end

  -- A listed table or column that does not exist is a slip in the list: the rules stop here.
  for select W.TABLE_NAME, W.COLUMNS from AGENT_WRITES W into :TABLE_NAME, :COLUMNS
  do
  begin
    if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = :TABLE_NAME)) then
      exception AGENT_REFUSED 'RULES: AGENT_WRITES names no table ' || TABLE_NAME;
    if (exists(select * from (select trim(X.PART) as C from AGENT_SPLIT(:COLUMNS) X) L
                where not exists(select * from RDB$RELATION_FIELDS F
                                  where F.RDB$RELATION_NAME = :TABLE_NAME and F.RDB$FIELD_NAME = L.C))) then
      exception AGENT_REFUSED 'RULES: AGENT_WRITES names a column ' || TABLE_NAME || ' does not have';
  end
  for select W.TABLE_NAME from AGENT_WRITES W
       where (W.ACTION in ('import', 'freeze') and W.ROW_CONDITION is null)
          or (W.ACTION = 'freeze'
              and (W.REFUSAL is null
                   or exists(select * from AGENT_SPLIT(W.FROZEN) X where X.PART not in ('insert', 'update', 'delete'))
                   or not exists(select * from AGENT_SPLIT(W.FROZEN) X)))
        into :TABLE_NAME
  do
    exception AGENT_REFUSED 'RULES: a condition of ' || TABLE_NAME || ' in AGENT_WRITES is incomplete';

  -- The table rights, as listed.
  for select TABLE_NAME, ACTION from AGENT_WRITES where ACTION not in ('hidden', 'import', 'freeze')
        into :TABLE_NAME, :ACTION
  do
    execute statement 'grant ' || iif(ACTION = 'read', 'select', ACTION) || ' on ' || TABLE_NAME
                      || ' to role AGENTROLE';

  -- Generators, functions and procedures other than the log writer and the rules' own.
  for select 'usage on generator ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0
      union all
      select 'execute on function ' || trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null
         and RDB$FUNCTION_NAME not starting with 'AGENT_'
      union all
      select 'execute on procedure ' || trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null and RDB$PROCEDURE_NAME <> 'WRITE_LOG'
         and RDB$PROCEDURE_NAME not starting with 'AGENT_'
        into :RIGHT_TEXT
  do
    execute statement 'grant ' || RIGHT_TEXT || ' to role AGENTROLE';

  -- A table no longer written keeps no list trigger.
  for select trim(T.RDB$TRIGGER_NAME) from RDB$TRIGGERS T
       where trim(T.RDB$TRIGGER_NAME) like '%\_AGENT\_LIST' escape '\'
         and not exists(select * from AGENT_WRITES W
                         where W.TABLE_NAME = T.RDB$RELATION_NAME and W.ACTION in ('insert', 'update', 'delete'))
        into :TRIGGER_NAME
  do
    execute statement 'drop trigger ' || TRIGGER_NAME;

  -- One trigger per written table: a row in a frozen state is refused the actions its freeze names (an
  -- update only where it changes a column the freeze does not leave open), an action the list does not
  -- name is refused, a key it names must be ticked, a column outside an insert's list stays empty or at
  -- its default and one outside an update's list keeps its value. It runs after the tables' own
  -- triggers, which fill keys and dates.
  for select distinct TABLE_NAME from AGENT_WRITES where ACTION in ('insert', 'update', 'delete')
        into :TABLE_NAME
  do
  begin
    TRIGGER_NAME = TABLE_NAME || '_AGENT_LIST';
    if (char_length(TRIGGER_NAME) > 31) then
      exception AGENT_REFUSED 'RULES: the name ' || TRIGGER_NAME || ' is too long';
    IMPORT_ROW = null;
    select first 1 ROW_CONDITION from AGENT_WRITES where TABLE_NAME = :TABLE_NAME and ACTION = 'import'
      into :IMPORT_ROW;
    BODY = 'create or alter trigger ' || TRIGGER_NAME || ' for ' || TABLE_NAME
      || ' active before insert or update or delete position 30 as begin '
      || 'if (current_role <> ''AGENTROLE'') then exit; ';
    for select A.ACTION_NAME from (select 'insert' as ACTION_NAME from RDB$DATABASE
                                   union all select 'update' from RDB$DATABASE
                                   union all select 'delete' from RDB$DATABASE) A
          into :ACTION
    do
    begin
      BODY = BODY || 'if (' || decode(ACTION, 'insert', 'inserting', 'update', 'updating', 'deleting')
                  || ') then begin ';
      for select W.COLUMNS, W.ROW_CONDITION, '''' || replace(W.REFUSAL, '''', '''''') || ''''
            from AGENT_WRITES W
           where W.TABLE_NAME = :TABLE_NAME and W.ACTION = 'freeze'
             and exists(select * from AGENT_SPLIT(W.FROZEN) X where X.PART = :ACTION)
            into :FROZEN_COLUMNS, :FROZEN_ROW, :REFUSAL
      do
      begin
        if (ACTION = 'update') then
        begin
          -- Every column the freeze does not leave open, as the catalogue has them now.
          CHECKS = '';
          for select trim(F.RDB$FIELD_NAME) from RDB$RELATION_FIELDS F
               where F.RDB$RELATION_NAME = :TABLE_NAME
                 and position(',' || trim(F.RDB$FIELD_NAME) || ',' in ',' || replace(coalesce(:FROZEN_COLUMNS, ''), ' ', '') || ',') = 0
               order by F.RDB$FIELD_POSITION
                into :FIELD_NAME
          do
            CHECKS = CHECKS || iif(CHECKS = '', '', ' or ') || 'new.' || FIELD_NAME || ' is distinct from old.'
                     || FIELD_NAME;
          if (CHECKS <> '') then
            BODY = BODY || 'if ((' || replace(FROZEN_ROW, 'ROW.', 'old.') || ') or ('
                        || replace(FROZEN_ROW, 'ROW.', 'new.') || ')) then if (' || CHECKS
                        || ') then exception AGENT_REFUSED ' || REFUSAL || '; ';
        end
        else
          BODY = BODY || 'if (' || replace(FROZEN_ROW, 'ROW.', iif(ACTION = 'insert', 'new.', 'old.'))
                      || ') then exception AGENT_REFUSED ' || REFUSAL || '; ';
      end
      OPENED_BY = null;
      COLUMNS = null;
      select first 1 W.OPENED_BY, W.COLUMNS from AGENT_WRITES W
       where W.TABLE_NAME = :TABLE_NAME and W.ACTION = :ACTION
        into :OPENED_BY, :COLUMNS;
      if (row_count = 0) then
        BODY = BODY || 'exception AGENT_REFUSED ''WRITE_CLOSED: a cashier''''s flows do not ' || ACTION || ' '
                    || TABLE_NAME || '''; ';
      else
      begin
        if (OPENED_BY is not null) then
          BODY = BODY || 'if (AGENT_ANY_KEY(''' || OPENED_BY || ''') = 0) then exception AGENT_REFUSED '
                      || '''WRITE_CLOSED: ' || TABLE_NAME || ' is opened to a cashier by ' || OPENED_BY || '''; ';
        -- What the import's key alone opens is the import's rows alone.
        if (OPENED_BY = 'CanAgentImportData' and IMPORT_ROW is not null) then
          BODY = BODY || 'if (not ('
                      || decode(ACTION, 'insert', replace(IMPORT_ROW, 'ROW.', 'new.'),
                                'delete', replace(IMPORT_ROW, 'ROW.', 'old.'),
                                replace(IMPORT_ROW, 'ROW.', 'new.') || ' and ' || replace(IMPORT_ROW, 'ROW.', 'old.'))
                      || ')) then exception AGENT_REFUSED ''WRITE_CLOSED: the import alone ' || ACTION || 's '
                      || TABLE_NAME || ', in its own rows''; ';
        CHECKS = '';
        if (ACTION <> 'delete') then
          for select trim(F.RDB$FIELD_NAME),
                     cast(coalesce(F.RDB$DEFAULT_SOURCE, D.RDB$DEFAULT_SOURCE) as varchar(1000))
                from RDB$RELATION_FIELDS F join RDB$FIELDS D on D.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE
               where F.RDB$RELATION_NAME = :TABLE_NAME
                 and position(',' || trim(F.RDB$FIELD_NAME) || ',' in ',' || replace(coalesce(:COLUMNS, ''), ' ', '') || ',') = 0
               order by F.RDB$FIELD_POSITION
                into :FIELD_NAME, :DEFAULT_SOURCE
          do
          begin
            DEFAULT_SOURCE = trim(DEFAULT_SOURCE);
            if (upper(left(DEFAULT_SOURCE, 8)) = 'DEFAULT ') then
              DEFAULT_SOURCE = trim(substring(DEFAULT_SOURCE from 9));
            else
              DEFAULT_SOURCE = null;
            CHECKS = CHECKS || 'if ('
              || iif(ACTION = 'update', 'new.' || FIELD_NAME || ' is distinct from old.' || FIELD_NAME,
                     'new.' || FIELD_NAME || ' is not null'
                     || iif(DEFAULT_SOURCE is null, '', ' and new.' || FIELD_NAME || ' is distinct from ('
                                                        || DEFAULT_SOURCE || ')'))
              || ') then exception AGENT_REFUSED ''WRITE_CLOSED: a cashier''''s flows do not ' || ACTION || ' '
              || TABLE_NAME || '.' || FIELD_NAME || '''; ';
          end
        if (CHECKS <> '' and IMPORT_ROW is not null) then
          CHECKS = 'if (not (' || replace(IMPORT_ROW, 'ROW.', 'new.')
                   || iif(ACTION = 'update', ' and ' || replace(IMPORT_ROW, 'ROW.', 'old.'), '')
                   || ')) then begin ' || CHECKS || 'end ';
        BODY = BODY || CHECKS;
      end
      BODY = BODY || 'end ';
    end
    execute statement BODY || 'end';
  end

  -- The checks raise the exception whoever runs the statement, call the rules' routines and keep their
  -- notes in tables no user may touch.
  for select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0
         and (trim(RDB$TRIGGER_NAME) like '%\_AGENT' escape '\'
              or trim(RDB$TRIGGER_NAME) like '%\_AGENT\_LIST' escape '\')
      union all
      select 'function ' || trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS
       where RDB$FUNCTION_NAME starting with 'AGENT_' and RDB$PACKAGE_NAME is null
      union all
      select 'procedure ' || trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES
       where RDB$PROCEDURE_NAME starting with 'AGENT_' and RDB$PACKAGE_NAME is null
        into :OBJECT_NAME
  do
  begin
    if (OBJECT_NAME not starting with 'function ' and OBJECT_NAME not starting with 'procedure ') then
      OBJECT_NAME = 'trigger ' || OBJECT_NAME;
    execute statement 'grant usage on exception AGENT_REFUSED to ' || OBJECT_NAME;
    for select 'function ' || trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS
         where RDB$FUNCTION_NAME starting with 'AGENT_' and RDB$PACKAGE_NAME is null
        union all
        select 'procedure ' || trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES
         where RDB$PROCEDURE_NAME starting with 'AGENT_' and RDB$PACKAGE_NAME is null
          into :RIGHT_TEXT
    do
      execute statement 'grant execute on ' || RIGHT_TEXT || ' to ' || OBJECT_NAME;
    for select trim(RDB$RELATION_NAME) from RDB$RELATIONS
         where RDB$RELATION_NAME starting with 'AGENT_' and RDB$RELATION_TYPE in (4, 5)
          into :TABLE_NAME
    do
      execute statement 'grant select, insert, update, delete on ' || TABLE_NAME || ' to ' || OBJECT_NAME;
  end
end^
set term ; ^
