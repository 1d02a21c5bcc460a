-- The settings, rates, gold prices, acts, exchange histories and branch counters a cashier writes.

set term ^ ;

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
  if (deleting or new.DATA is distinct from AGENT_TODAY() or (updating and old.DATA is distinct from AGENT_TODAY())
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
      and (cast(new.DATE_EXPORT as date) is distinct from AGENT_TODAY()
           or new.DATE_START is null or new.DATE_END is null
           or new.DATE_END > AGENT_TODAY() or new.DATE_START > new.DATE_END
           or new.ID_FILIAL is distinct from (select first 1 ID from DIR_FILIAL where IS_CURENT = 1)
           or new.DATE_START > (select max(H.DATE_END) from EXPORT_HISTORY H where H.ID_FILIAL = new.ID_FILIAL))) then
    exception AGENT_REFUSED 'EXCHANGE_HISTORY: a cashier records the export of the current branch as it ran';
end^

-- ---- A branch's counters -------------------------------------------------------------------------

-- The period a day falls in under the contract numbering's restart rule (1 yearly, 2 monthly, 3 daily),
-- as the numbering compares them; NULL for no day.
create or alter function AGENT_NUMBER_PERIOD (RULE smallint, DAY_OF date) returns integer
as
begin
  return decode(RULE, 1, extract(year from DAY_OF),
                      2, extract(year from DAY_OF) * 12 + extract(month from DAY_OF),
                      3, DAY_OF - date '2000-01-01');
end^

-- 1 when a counter stays or moves on by the one number a document takes (from an empty one, as the
-- number 1 would).
create or alter function AGENT_COUNTER_MOVED (OLD_VALUE integer, NEW_VALUE integer) returns smallint
as
begin
  return iif(NEW_VALUE is not distinct from OLD_VALUE or NEW_VALUE = coalesce(cast(OLD_VALUE as bigint), 0) + 1,
             1, 0);
end^

-- A branch's counters hold the next number to give, and move only as the numbering moves them, one number
-- per document: a number once given is not given again, and none is skipped to the column's top, where no
-- next number would be left (the list's number rows keep that room). The contract counter restarts only as the numbering restarts it, at 2 (the number 1 given), under
-- the setting "ResetContractNumOn_" when the period of the day it last numbered (that of the branch's last
-- contract before any) is not that of the day it numbers now, which is his day, as his contracts are dated
-- (the number is taken in a transaction of its own: within the grace after midnight, the day before, of a
-- save begun before it). After the list's checks, which tell a counter below zero naming its column.
create or alter trigger DIR_FILIAL_AGENT for DIR_FILIAL active before update position 31
as
declare variable RULE smallint;
declare variable LAST_DAY date;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  -- A branch's exchange name is given by its first exchange file (the export of this branch, the import of
  -- an imported one) and kept: the head office knows the branch's files by it.
  if (new.GUID is distinct from old.GUID and trim(coalesce(old.GUID, '')) <> '') then
    exception AGENT_REFUSED 'WRITE_CLOSED: a branch keeps the exchange name its first exchange file gave it';
  if (AGENT_COUNTER_MOVED(old.WNT_RECEIPT_NUM_AUTOINC, new.WNT_RECEIPT_NUM_AUTOINC) = 0
      or AGENT_COUNTER_MOVED(old.WNT_EXPENSE_NUM_AUTOINC, new.WNT_EXPENSE_NUM_AUTOINC) = 0
      or AGENT_COUNTER_MOVED(old.REG_RECEIPT_NUM_AUTOINC, new.REG_RECEIPT_NUM_AUTOINC) = 0
      or AGENT_COUNTER_MOVED(old.REG_EXPENSE_NUM_AUTOINC, new.REG_EXPENSE_NUM_AUTOINC) = 0
      or AGENT_COUNTER_MOVED(old.ACT_AUTOINC, new.ACT_AUTOINC) = 0
      or (new.ORDER_NUM_DATE is distinct from old.ORDER_NUM_DATE and new.ORDER_NUM_DATE is distinct from AGENT_TODAY()
          and not (new.ORDER_NUM_DATE = current_date - 1
                   and current_timestamp < dateadd(AGENT_TODAY_GRACE() second to cast(current_date as timestamp))))) then
    exception AGENT_REFUSED 'COUNTER_BACK: a branch''s counters move one number per document';
  if (AGENT_COUNTER_MOVED(old.ORDER_NUM_AUTOINC, new.ORDER_NUM_AUTOINC) = 1) then
    exit;
  RULE = (select decode(trim(VAL), '1', 1, '2', 2, '3', 3) from INI
           where SECTION = 'DEFAULTS' and NAME = 'ResetContractNumOn_');
  LAST_DAY = coalesce(old.ORDER_NUM_DATE,
                      (select CONTRACT_DATE from PENALTY_CONTRACTS
                        where CONTRACT_ID = (select max(CONTRACT_ID) from PENALTY_CONTRACTS where FILIAL_ID = old.ID)));
  if (new.ORDER_NUM_AUTOINC <> 2 or RULE is null
      or AGENT_NUMBER_PERIOD(RULE, LAST_DAY) is not distinct from AGENT_NUMBER_PERIOD(RULE, new.ORDER_NUM_DATE)) then
    exception AGENT_REFUSED 'COUNTER_BACK: a branch''s contract counter restarts only as the numbering''s rule '
                            || 'restarts it';
end^

set term ; ^
