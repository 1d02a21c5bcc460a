-- What the database server lets a cashier (AGENTROLE) write, whatever client he connects with: the one
-- home of his rights, in the files of db/rules, which the upgrade applies whole in name order:
--   010_list.sql       the list of his flows' writes (this file)
--   020_conditions.sql the conditions the checks share, and the one "today" of his transaction
--   025_credits.sql    a charge paid ahead that the closing of a contract counts
--   030_contracts.sql  contracts, terms, items, operations, sales and on-sale rows, deferrals
--   035_branches.sql   the branch an operation and a charged service keep, for every writer
--   040_past_cash.sql  the cash of days before today, the automatic order templates
--   045_orders.sql     an order's sum, and the kinds of order: what each carries (its links, shares,
--                      register and words); a stored order of a movement, or of none, stays as stored
--   050_cash_today.sql today's automatic cash orders follow today's money; a day's method
--   055_service_charges.sql a charge names a type of the directory, holds it, finds its object and stays
--                      as it was stored
--   060_settings.sql   settings, rates, gold prices, acts, exchange histories, a branch's counters
--   090_rights.sql     the role's grants and one generated trigger per written table, from the lists
-- Managers (MASTERROLE) and the database owner keep every right; MASTERROLE's grants are those of
-- db/schema/099_roles.sql.
--
-- The rules allow, they do not forbid. AGENT_WRITES below lists, per table, what the cashier's flows do
-- in the program: 'read' (he may read it), 'hidden' (he may not), 'insert' (the columns a new row of his
-- may carry), 'update' (the columns of a stored row his flows change) and 'delete'. A row may name the
-- "PERMISSION" keys (INI) that open it, any one of them; without one the write is always his. From the
-- list 090_rights.sql grants the table rights and writes one trigger per written table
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
-- A 'number' row says what the numbers of COLUMNS mean: ROW_CONDITION, written over VALUE, is what a
-- value he stores there must meet (an empty one passes), on an insert and where an update changes it;
-- the import's rows are the branch's. The program's windows hold the same for every editor
-- (src/contracts/u_NumberColumns.cpp); AgentListTest compares the two whole, column by column: sign,
-- range and decimals.
-- tests/db keeps the list, the freezes and the catalogue in step (AgentListTest) and tries every rule
-- as the cashier and the manager on a private server (AgentRightsServerTest, AgentCashTest).
--
-- What a listed write may carry is checked row by row by the hand-written triggers <table>_AGENT and
-- <table>_<topic>_AGENT of the other files: a new contract is of today, open, in a branch of this
-- office, of his own agent, and commits with its terms and items; an operation is of today, on an open or
-- on-sale contract, with no negative part (but a credit its closing counts) and no more principal than is
-- owed; states move only as the cashier's actions move them; a past cash day reads as before; today's
-- automatic cash orders follow today's money, and a day keeps its cash method; an order's sum is above
-- zero, its kind told by its type; a service is charged with the contract or operation his transaction
-- makes, on its day; a branch's counters only go forward; a deferral ends on or after its start; and so on.
-- What his own client may write is what his flows write, row by row (dates, shares, signs), not only what
-- keeps a day's sums.
-- "Today" is one day for the whole of his transaction (AGENT_TODAY). The server computes no debts: how a
-- payment splits between interest, penalty, storage and principal, and so whether a closing payment
-- covered the whole debt, is the program's; every such operation stays in the change log, which a
-- cashier can neither read nor change.
--
-- A refusal raises AGENT_REFUSED with a text that starts with a reason code and a colon; the program
-- reads the code (src/contracts/u_ServerRefusal.cpp) and shows its own words for it, in both of its
-- languages (the main window's texts from IDS_101 on, src/shell/f_Main/f_Main.cpp).
--
-- To add a table or a column: add or extend its rows in AGENT_WRITES (a column in the 'insert' and
-- 'update' rows whose flows write it, in the COLUMNS of a 'freeze' row only when it stays writable in
-- that state), add a row check if its values need one, and run tolvanix-createdb --upgrade: the upgrade
-- applies these files whole after the scripts of db/upgrade, whenever they changed. A column of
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
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CALLS')) then
    execute statement 'create table AGENT_CALLS (ROUTINE_NAME varchar(31) not null, '
      || 'constraint PK_AGENT_CALLS primary key (ROUTINE_NAME))';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CASH_MOVES')) then
    execute statement 'create global temporary table AGENT_CASH_MOVES (ID_FILIAL integer, CASH_DAY date not null, '
      || 'METHOD smallint not null, CODE varchar(20) not null, SERVICE_EVENT integer not null, '
      || 'CONTRACT_ID integer not null, OP_ID integer not null, AMOUNT bigint not null) on commit delete rows';
  -- A branch's cash day taken by a transaction: a row per day ever taken, updated by each taker, so that
  -- a second transaction of the same day waits for the first or fails with a conflict. A day of no
  -- branch is kept apart from every branch number (NO_FILIAL 1, FILIAL_KEY 0).
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CASH_LOCKS')) then
    execute statement 'create table AGENT_CASH_LOCKS (FILIAL_KEY integer not null, '
      || 'NO_FILIAL smallint default 0 not null, CASH_DAY date not null, '
      || 'constraint AGENT_CASH_LOCKS_BRANCH_DAY unique (FILIAL_KEY, NO_FILIAL, CASH_DAY))';
  -- The days this transaction took, keyed as their locks are, with what each held when taken: its
  -- registers, and the method the setting gave a day without any.
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_TAKEN_DAYS')) then
    execute statement 'create global temporary table AGENT_TAKEN_DAYS (FILIAL_KEY integer not null, '
      || 'NO_FILIAL smallint default 0 not null, ID_FILIAL integer, CASH_DAY date not null, '
      || 'IMPORTED smallint not null, REGISTERS smallint, SETTING_METHOD smallint, '
      || 'constraint AGENT_TAKEN_DAYS_BRANCH_DAY unique (FILIAL_KEY, NO_FILIAL, CASH_DAY)) on commit delete rows';
  -- The notes of his transaction's charges: a charge it wrote (CHARGE) with the type and event it named, a
  -- type it deleted or gave another event (CHARGE NULL), and the objects it may charge besides the contracts
  -- it made (ID_OBJ, OBJ_EVENT 1 an operation it made, 3 a contract it took off sale, -3 a contract whose
  -- stored taking-off-sale service it deleted). One table, which every charge of his fills anyway: a
  -- payment instantiates no table of notes besides it.
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_SERVICE_NOTES')) then
    execute statement 'create global temporary table AGENT_SERVICE_NOTES (ID_SERVICE integer, ID_EVENT integer, '
      || 'CHARGE integer, OBJ_EVENT smallint, ID_OBJ integer) on commit delete rows';
  if (not exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_DAY')) then
    execute statement 'create global temporary table AGENT_DAY (TODAY date not null) on commit delete rows';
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

-- The days' keys of an earlier shape, which gave no branch the key of branch -1: the column that keeps
-- them apart, the note of the setting's method, then the keys over them. A lock row holds no data.
set term ^ ;
execute block
as
begin
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_CASH_LOCKS'
                                                    and RDB$FIELD_NAME = 'NO_FILIAL')) then
    execute statement 'alter table AGENT_CASH_LOCKS add NO_FILIAL smallint default 0 not null';
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_TAKEN_DAYS'
                                                    and RDB$FIELD_NAME = 'NO_FILIAL')) then
    execute statement 'alter table AGENT_TAKEN_DAYS add NO_FILIAL smallint default 0 not null';
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_TAKEN_DAYS'
                                                    and RDB$FIELD_NAME = 'SETTING_METHOD')) then
    execute statement 'alter table AGENT_TAKEN_DAYS add SETTING_METHOD smallint';
  -- The charges' notes hold the objects a transaction may charge (they had tables of their own, which
  -- 090_rights.sql takes away).
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_SERVICE_NOTES'
                                                    and RDB$FIELD_NAME = 'OBJ_EVENT')) then
    execute statement 'alter table AGENT_SERVICE_NOTES add OBJ_EVENT smallint';
  if (not exists(select * from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'AGENT_SERVICE_NOTES'
                                                    and RDB$FIELD_NAME = 'ID_OBJ')) then
    execute statement 'alter table AGENT_SERVICE_NOTES add ID_OBJ integer';
end^
set term ; ^
commit;
set term ^ ;
execute block
as
begin
  if (exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'AGENT_CASH_LOCKS_DAY')) then
    execute statement 'alter table AGENT_CASH_LOCKS drop constraint AGENT_CASH_LOCKS_DAY';
  if (exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'AGENT_TAKEN_DAYS_DAY')) then
    execute statement 'alter table AGENT_TAKEN_DAYS drop constraint AGENT_TAKEN_DAYS_DAY';
end^
set term ; ^
commit;
set term ^ ;
execute block
as
begin
  if (not exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'AGENT_CASH_LOCKS_BRANCH_DAY')) then
    execute statement 'alter table AGENT_CASH_LOCKS add constraint AGENT_CASH_LOCKS_BRANCH_DAY '
      || 'unique (FILIAL_KEY, NO_FILIAL, CASH_DAY)';
  if (not exists(select * from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'AGENT_TAKEN_DAYS_BRANCH_DAY')) then
    execute statement 'alter table AGENT_TAKEN_DAYS add constraint AGENT_TAKEN_DAYS_BRANCH_DAY '
      || 'unique (FILIAL_KEY, NO_FILIAL, CASH_DAY)';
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
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENT_CALLS', 'hidden', null, null);
-- The cash days' locks and the service types' holds: taken by the rules alone.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('AGENT_CASH_LOCKS', 'hidden', null, null);
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('SERVICE_TYPE_HOLDS', 'hidden', null, null);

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
-- Deferral applications and the services charged with a contract or an operation (ADD_SERVICES_AGENT: with
-- the contract or operation his transaction makes, or with the taking off sale).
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
-- A register's number is his to correct (the register window); its kind of pledge is its orders' contracts',
-- as the program makes it, and no flow of his changes it: a register relabelled would print its orders under
-- another kind of pledge.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, OPENED_BY) values ('REGISTERS', 'update', 'R_NUMBER', null);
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
-- A stored charge stays as it was stored: its object, type, date and price are no more his than a stored
-- operation's sums (the charges his transaction writes are his until it ends, ADD_SERVICES_AGENT judging
-- what they are charged with and their day). A dialog's row (object -1) counts nowhere: given an object it
-- is judged as a new charge. The one he deletes is a taking-off-sale service of its contract, of his day
-- (or of a past day his key opens), which the contract's services list deletes with its day's orders
-- computed again (CASH_DAYS_AGENT); never a past day's, whose money is no more his. The import's rows are
-- the import's (AGENT_KEEPS_CHARGE).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('ADD_SERVICES', 'freeze', null,
          'ROW.ID_OBJ is distinct from -1 and AGENT_KEEPS_CHARGE(ROW.ID, ROW.FILIAL_ID) = 1', 'update',
          'CHARGE_CHANGE: a cashier may not change a stored service charge');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('ADD_SERVICES', 'freeze', null,
          'AGENT_KEEPS_CHARGE(ROW.ID, ROW.FILIAL_ID) = 1 and AGENT_SALE_DOWN_CHARGE(ROW.ID_SERVICE, ROW.ID_OBJ) = 0',
          'delete', 'CHARGE_CHANGE: a cashier deletes of the stored service charges only a taking-off-sale service');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('ADD_SERVICES', 'freeze', null,
          'AGENT_KEEPS_CHARGE(ROW.ID, ROW.FILIAL_ID) = 1 and AGENT_OPENS_DAY(ROW.DATA) = 0',
          'delete', 'CHARGE_CHANGE: a cashier deletes a stored taking-off-sale service of his day only');
-- The cash of a day before today, unless the key opens past days or the import brings them: a stored
-- row keeps every column; rows added and deleted are compared when the transaction commits
-- (PAST_CASH_DAYS_AGENT). The transaction's day is never later than the server's date, so a row of the
-- date itself is let by without asking for the transaction's day.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('WARRANTES', 'freeze', 'MODIFY_DATE',
          'ROW.W_DATE < current_date and ROW.W_DATE < AGENT_TODAY() and AGENT_KEY(''CanAgentSeeCashDate'') = 0 and AGENT_IMPORTS(ROW.ID_FILIAL) = 0',
          'update', 'PAST_CASH_DAY: a cashier may not change the cash of a day before today');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('REGISTERS', 'freeze', null,
          'ROW.R_DATE < current_date and ROW.R_DATE < AGENT_TODAY() and AGENT_KEY(''CanAgentSeeCashDate'') = 0 and AGENT_IMPORTS(ROW.ID_FILIAL) = 0',
          'update', 'PAST_CASH_DAY: a cashier may not change the cash of a day before today');
-- A stored automatic order of a movement (a contract's loan, sale or services, an operation's receipt or
-- payment, as the detailed method keeps a day) is its movement's: it keeps its shares, texts and links as
-- its operation keeps its parts, and comes or goes only with the movement his transaction makes
-- (AGENT_KEEPS_ORDER). Its number and account stay his to correct, as the order dialog corrects an
-- automatic order. The import's rows are the import's.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('WARRANTES', 'freeze', 'NUMBER,ACCOUNT_NUMBER,MODIFY_DATE',
          'ROW.ID_DIR_WARRANTES is not null and coalesce(ROW.ID_OPERATION, ROW.ID_CONTRACT) is not null '
          || 'and AGENT_KEEPS_ORDER(ROW.ID_DIR_WARRANTES, ROW.ID_FILIAL, ROW.ID_CONTRACT, ROW.ID_OPERATION, '
          || 'ROW.ID_SERVICE_EVENT) = 1',
          'insert,update,delete',
          'ORDER_CHANGE: a cashier may not change a stored order of a contract or operation, nor write one for another''s');
-- A stored order that no flow of his writes, naming a contract or an operation (a manager's, an earlier
-- build's: AGENT_KEEPS_ORDER_OF_NO_KIND), keeps its shares, payer, links, sum and existence as an order
-- of a movement does; its number and account stay his to correct. A new one is refused as no flow's
-- (WARRANTES_SHARES_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('WARRANTES', 'freeze', 'NUMBER,ACCOUNT_NUMBER,MODIFY_DATE',
          'coalesce(ROW.ID_OPERATION, ROW.ID_CONTRACT) is not null and AGENT_KEEPS_ORDER_OF_NO_KIND('
          || 'ROW.ID_DIR_WARRANTES, ROW.ID_FILIAL, ROW.ID_CONTRACT, ROW.ID_OPERATION) = 1',
          'update,delete',
          'ORDER_OF_NO_FLOW: a cashier may not change or delete a stored order of a contract or operation that no flow of his writes');
-- The export's key alone opens one write of the acts: the mark that an act was sent (ACT_EXPORT_AGENT).
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION, FROZEN, REFUSAL)
  values ('ACT', 'freeze', 'IS_BLOCKED,MODIFY_DATE', 'AGENT_ANY_KEY(''CanAgentMakeActs,CanAgentImportData'') = 0',
          'update', 'WRITE_CLOSED: the export only marks the acts it sent');

-- What his numbers mean, as the program's windows hold them (src/contracts/u_NumberColumns.cpp, the
-- columns' one catalogue in the program; AgentListTest compares the two whole: sign, range and decimals,
-- column by column): a sum, a rate, a count, a day's count, a counter or a service type's article number is
-- never below zero (the integer columns keep their own top; an article of -1 would read as a register's day
-- marker); a weight in grams stays within what a pledged item weighs, in the hundredths of a gram the
-- window keeps. A service's price below zero is money paid out, down to the least the window takes.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION) values ('PENALTY_DEPOSITS', 'number',
  'DEPOSIT_SUM,PENALTY_DAYS,DEPOSIT_PERC,PENALTY_PERC,DOLLAR_PRICE,SUBJECT_PRICE,EXCEED_DAYS,MIN_ACCRUAL_DAYS,'
  || 'STORAGE_VAL,STORAGE_MIN_DAYS,STORAGE_SUM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('SUBJECTS', 'number', 'ITEMS_COUNT,PRICE,DEPOSIT_SUM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('SUBJECTS_GOLD', 'number', 'PRICE_PER_GRAM,DEPOSIT_PER_GRAM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('SUBJECTS_GOLD', 'number', 'WEIGHT,WEIGHT_GEM', 'VALUE between 0 and 10000000 and VALUE = round(VALUE, 2)');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('GOLD_TARIF', 'number', 'PRICE_PER_GRAM,DEPOSIT_PER_GRAM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('DEPOSIT_SUBJECTS', 'number', 'ITEMS_COUNT', 'VALUE >= 0');
-- An act's item: its valuation; a gold item's price per gram and weight of gems, and its pieces, one at least.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ACT_SUBJ', 'number', 'TO_SALE_SUM,DEB_SUM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ACT_SUBJ_GOLD', 'number', 'WEIGHT', 'VALUE between 0 and 10000000 and VALUE = round(VALUE, 2)');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ACT_SUBJ_GOLD', 'number', 'PRICE_PER_GRAM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ACT_SUBJ_GOLD', 'number', 'WEIGHT_GEM', 'VALUE between 0 and 10000000 and VALUE = round(VALUE, 2)');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ACT_SUBJ_GOLD', 'number', 'QUANTITY', 'VALUE > 0');
-- A counter holds the next number to give: its top leaves the room for it.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION) values ('DIR_FILIAL', 'number',
  'ORDER_NUM_AUTOINC,WNT_RECEIPT_NUM_AUTOINC,WNT_EXPENSE_NUM_AUTOINC,REG_RECEIPT_NUM_AUTOINC,'
  || 'REG_EXPENSE_NUM_AUTOINC,ACT_AUTOINC', 'VALUE between 0 and 2147483646');
-- A sale's sum is money that came in; an order's shares are the parts of the money it holds.
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('SALES', 'number', 'SALE_SUM', 'VALUE > 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('WARRANTES', 'number', 'CREDIT_SUM,PERC_SUM,PENALTY,STORAGE_SUM,REAL_SUM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('DIR_ADD_SERVICES', 'number', 'ARTICLE_NUM', 'VALUE >= 0');
insert into AGENT_WRITES (TABLE_NAME, ACTION, COLUMNS, ROW_CONDITION)
  values ('ADD_SERVICES', 'number', 'PRICE', 'VALUE >= -2147483647');

-- The routines his flows call themselves, the one list of what he may execute: a routine not named here
-- is not his to call, whatever it does. The rules' own routines (the day's bookkeeping, the charges' notes
-- and holds) are granted to the triggers and routines that call them, never to a role: called by a
-- client of his own, such a routine could talk a check away. The generators stay his to use.
delete from AGENT_CALLS;
-- Every save that writes a day's cash takes the day first; a day's first registers keep its method.
insert into AGENT_CALLS (ROUTINE_NAME) values ('AGENT_TAKE_CASH_DAY');
insert into AGENT_CALLS (ROUTINE_NAME) values ('AGENT_TAKEN_METHOD');
-- The login and the searches by name; the weights and sums of a parcel (acts, "CanAgentMakeActs").
insert into AGENT_CALLS (ROUTINE_NAME) values ('UPCASE');
insert into AGENT_CALLS (ROUTINE_NAME) values ('ROUNDTO');
-- The reports a "PERMISSION" key opens to him: the general report, the other reports, the accruals, the
-- services of a period.
insert into AGENT_CALLS (ROUTINE_NAME) values ('R_GENERAL_REPORT');
insert into AGENT_CALLS (ROUTINE_NAME) values ('R_GENERAL_PERC_QUERY');
insert into AGENT_CALLS (ROUTINE_NAME) values ('R_CLOSED_CONTRACT');
insert into AGENT_CALLS (ROUTINE_NAME) values ('R_PERIOD_PERC_DET');
insert into AGENT_CALLS (ROUTINE_NAME) values ('R_ADDSERVICES_REP');

-- The routines and triggers below are made by statements that must see the tables above.
commit;
