-- The conditions the cashier's rules share: the PERMISSION keys, an import's rows, a stored contract, his
-- own program user, and the one "today" of his transaction.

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

-- How long past the midnight that ended a transaction's day its writes are still judged by that day, in
-- seconds. A save's writes follow one another within moments (its receipt waits on the register only
-- after them), so this covers a save begun just before midnight many times over.
create or alter function AGENT_TODAY_GRACE returns integer deterministic
as
begin
  return 600;
end^

-- The day of a cashier's transaction: the server's date when his transaction first asked for it, kept for
-- the rest of it (a commit, a retaining one too, forgets it). Every statement of a save that runs across
-- midnight so judges by the day the save began in, and no change of an earlier day is let through. A
-- transaction held open past that midnight writes nothing after the grace: it would otherwise change its
-- day's cash long after the day closed. The note lives where only these rules can write it.
create or alter function AGENT_TODAY returns date deterministic
as
declare variable TODAY date;
begin
  select first 1 TODAY from AGENT_DAY into :TODAY;
  if (TODAY is null) then
  begin
    TODAY = current_date;
    insert into AGENT_DAY (TODAY) values (:TODAY);
  end
  else if (TODAY < current_date
           and current_timestamp >= dateadd(AGENT_TODAY_GRACE() second to cast(TODAY + 1 as timestamp))) then
    exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier''s transaction begun on a day before today writes no more';
  return TODAY;
end^

-- 1 when the day's money is his transaction's to move: its own day, or a day before it where his key opens
-- past days; never a day ahead, nor no day.
create or alter function AGENT_OPENS_DAY (CASH_DAY date) returns smallint
as
declare variable TODAY date;
begin
  TODAY = AGENT_TODAY();
  return iif(CASH_DAY = TODAY or (CASH_DAY < TODAY and AGENT_KEY('CanAgentSeeCashDate') = 1), 1, 0);
end^

-- The contract is checked when the transaction commits.
create or alter procedure AGENT_TOUCH_CONTRACT (CONTRACT_ID integer)
as
begin
  update or insert into AGENT_SALE_CONTRACTS (CONTRACT_ID) values (:CONTRACT_ID) matching (CONTRACT_ID);
end^

set term ; ^
