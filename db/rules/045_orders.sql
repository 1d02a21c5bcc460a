-- A cashier's cash orders row by row, whatever day they are of: an order's sum is above zero and its kind
-- told by its type; each kind of order carries what the program's writer of that kind writes (its links,
-- shares, register and words); a stored order of a movement, or of no kind, stays as stored. The day's sums
-- are judged apart (040_past_cash.sql, 050_cash_today.sql); these rows are what a move that keeps every sum
-- would change.

set term ^ ;

-- The codes of the automatic order templates whose orders follow a day's money, the rules' one list of
-- them (the day's sums, 050_cash_today.sql, and the kinds of order below read it): 0 for a code whose orders
-- are kept per money category, 1 per services event, NULL for any other code. A function of its argument
-- alone, as every order a payment changes asks it.
create or alter function AGENT_CASH_KIND (CODE varchar(80)) returns smallint deterministic
as
begin
  return decode(CODE, 'RECEIPT_DEPOSIT', 0, 'RECEIPT_PERCENT', 0, 'RECEIPT_PENALTY', 0, 'RECEIPT_STORAGE', 0,
                'RECEIPT_SALE', 0, 'EXPENSE_DEPOSIT', 0, 'RECEIPT_SERVICE', 1, 'EXPENSE_SERVICE', 1);
end^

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

-- The kinds of cash order, the one list of what a new order of each carries, as the program's writers
-- write it (the program keeps the same list in src/cash/WarrantShares.cpp; a table test feeds both the
-- same cases). A kind is told by the order's template and the contract and operation it names:
--   1 a manual order: no automatic template, no contract, no operation;
--   2 a day's order of the summary method: an automatic template, no contract, no operation;
--   3 the receipt of a repayment: RECEIPT_DEPOSIT of an operation;
--   4 any other order of an operation: a loan increase's payout (EXPENSE_DEPOSIT), its services;
--   5 a sale's receipt: RECEIPT_SALE of a contract;
--   6 a new contract's loan: EXPENSE_DEPOSIT of a contract;
--   7 a contract's services: RECEIPT_SERVICE or EXPENSE_SERVICE of a contract.
-- NULL: no flow writes such an order (a manual order or a day's category naming a contract or an
-- operation, an order naming an operation and no contract). An order of an operation names its contract
-- too. CODE is the template's code, NULL for a manual order.
create or alter function AGENT_ORDER_KIND (CODE varchar(80), OF_OPERATION smallint, OF_CONTRACT smallint)
returns smallint deterministic
as
begin
  if (OF_OPERATION = 1 and OF_CONTRACT = 0) then
    return null;
  if (CODE is null) then
    return iif(OF_CONTRACT = 0, 1, null);
  if (OF_CONTRACT = 0) then
    return 2;
  if (OF_OPERATION = 1) then
    return decode(CODE, 'RECEIPT_DEPOSIT', 3, 'EXPENSE_DEPOSIT', 4, 'RECEIPT_SERVICE', 4, 'EXPENSE_SERVICE', 4);
  return decode(CODE, 'RECEIPT_SALE', 5, 'EXPENSE_DEPOSIT', 6, 'RECEIPT_SERVICE', 7, 'EXPENSE_SERVICE', 7);
end^

-- The share (0 principal, CREDIT_SUM; 1 storage, STORAGE_SUM; 2 interest, PERC_SUM; 3 penalty, PENALTY;
-- 4 the sale's proceeds, REAL_SUM) a new order of the kind carries, 0 for none: a repayment's receipt the
-- operation's parts as the money that came in of each (AGENT_PAID_IN) and no sale share, a sale's receipt
-- the sale's sum (SALE_SUM) as its sale share and no repayment share, every other order none.
create or alter function AGENT_ORDER_SHARE (KIND smallint, SHARE smallint, OP_SUM bigint, STORAGE bigint,
                                            PERC bigint, PENALTY bigint, SALE_SUM bigint) returns bigint deterministic
as
begin
  if (KIND = 3 and SHARE between 0 and 3) then
    return AGENT_PAID_IN(SHARE, OP_SUM, STORAGE, PERC, PENALTY);
  if (KIND = 5 and SHARE = 4) then
    return coalesce(SALE_SUM, 0);
  return 0;
end^

-- The register a new order of the kind names, as the program's writers name it (the program's
-- orderRegister, src/cash/WarrantShares.cpp; the same table test feeds both): the R_TYPE of a register of
-- the order's own day and branch, 0 the summary day's marker for a day's order, and for an order of a
-- movement by its type (W_TYPE 0 a receipt, 1 an expense) 1 the day's receipt register or 2 its expense
-- register, of its contract's pledge type; NULL for none: a manual order (the order window names none) and
-- an order of no kind.
create or alter function AGENT_ORDER_REGISTER (KIND smallint, W_TYPE integer) returns smallint deterministic
as
begin
  if (KIND = 2) then
    return 0;
  if (KIND between 3 and 7) then
    return decode(W_TYPE, 0, 1, 1, 2);
  return null;
end^

-- 1 when the stored order is one no flow of a cashier writes, AGENT_ORDER_KIND giving it none (a manual
-- order or a day's category naming a contract or an operation, an order naming an operation and no
-- contract, ...), and not the import's: a manager's, or an earlier build's. It keeps its shares, payer,
-- links, sum and existence for a cashier as a stored order of a movement does (the list's freeze), its
-- number and account his to correct.
create or alter function AGENT_KEEPS_ORDER_OF_NO_KIND (ID_DIR_WARRANTES integer, ID_FILIAL integer,
                                                      CONTRACT_ID integer, OP_ID integer) returns smallint
as
begin
  if ((CONTRACT_ID is null and OP_ID is null)
      or AGENT_ORDER_KIND((select D.CODE from DIR_WARRANTES D where D.ID = :ID_DIR_WARRANTES),
                          iif(OP_ID is null, 0, 1), iif(CONTRACT_ID is null, 0, 1)) is not null) then
    return 0;
  return 1 - AGENT_IMPORTS(ID_FILIAL);
end^

-- The words of an automatic order, as the program's writers compose them; the program keeps the same words
-- in its tables (the contract's, the client's and the credits' words, src/contracts), and the table test
-- WarrantSharesTest feeds both the same cases. LANG is 1 for Russian, 2 for Ukrainian: the program writes a
-- template's words in the interface language and its own words in the translator's, which may differ, so
-- each piece is asked in either.

-- 1 when TEXT begins with PREFIX, every character of it (blanks too).
create or alter function AGENT_STARTS (TEXT varchar(10000), PREFIX varchar(10000)) returns smallint deterministic
as
begin
  return iif(char_length(TEXT) >= char_length(PREFIX)
             and left(TEXT, char_length(PREFIX)) || '|' = PREFIX || '|', 1, 0);
end^

-- 1 when TEXT ends with SUFFIX, every character of it.
create or alter function AGENT_ENDS (TEXT varchar(10000), SUFFIX varchar(10000)) returns smallint deterministic
as
begin
  return iif(char_length(TEXT) >= char_length(SUFFIX)
             and '|' || right(TEXT, char_length(SUFFIX)) = '|' || SUFFIX, 1, 0);
end^

-- Money in units as an order's ground writes a part of it: 150.00 is "150", 12.50 "12.5", 0.05 "0.05".
create or alter function AGENT_UNITS (HUNDREDTHS bigint) returns varchar(24) deterministic
as
declare variable CENTS smallint;
begin
  CENTS = mod(abs(HUNDREDTHS), 100);
  -- Texts of unequal lengths are each cast: the engine would pad the shorter of two literals to the longer.
  return iif(HUNDREDTHS < 0, cast('-' as varchar(1)), cast('' as varchar(1))) || (abs(HUNDREDTHS) / 100)
         || iif(CENTS = 0, cast('' as varchar(3)),
                iif(mod(CENTS, 10) = 0, '.' || (CENTS / 10), '.' || lpad(CENTS, 2, '0')));
end^

-- Money with two decimals, as the note of a day's credits writes it: "540.00".
create or alter function AGENT_FIXED (HUNDREDTHS bigint) returns varchar(24) deterministic
as
begin
  return iif(HUNDREDTHS < 0, cast('-' as varchar(1)), cast('' as varchar(1))) || (abs(HUNDREDTHS) / 100) || '.'
         || lpad(mod(abs(HUNDREDTHS), 100), 2, '0');
end^

-- The words of the credits a closing counted (the program's creditTexts, Warrantcalculation.credit.*): KEY
-- 'summary' the note of a day's order (%1 its list), 'perc', 'penalty', 'storage' a repayment's credit of the
-- part, 'partOf' one closing's part of its credit (%1 of %2) and 'partBack' the same with the excess owed
-- back to the client (%3).
create or alter function AGENT_CREDIT_WORDS (KEY varchar(20), LANG smallint) returns varchar(200) deterministic
as
begin
  -- Each text returned by itself: a choice among literals would pad the shorter ones with blanks.
  if (KEY = 'summary') then
    return iif(LANG = 2, cast('зараховано переплату: %1' as varchar(200)), 'зачтена переплата: %1');
  if (KEY = 'perc') then
    return iif(LANG = 2, cast('зараховано переплату відсотків' as varchar(200)), 'зачтена переплата процентов');
  if (KEY = 'penalty') then
    return iif(LANG = 2, cast('зараховано переплату пені' as varchar(200)), 'зачтена переплата пени');
  if (KEY = 'storage') then
    return iif(LANG = 2, cast('зараховано переплату за зберігання' as varchar(200)), 'зачтена переплата за хранение');
  if (KEY = 'partOf') then
    return iif(LANG = 2, cast('%1 з %2' as varchar(200)), '%1 из %2');
  if (KEY = 'partBack') then
    return iif(LANG = 2, cast('%1 з %2 (надлишок %3 до повернення клієнту)' as varchar(200)),
               '%1 из %2 (излишек %3 к возврату клиенту)');
  return null;
end^

-- The words an order's ground names its contract by (the contract's genWarrantFoundation): "Договор №
-- 1.26.4 от 14.12.2026 г.", the date as the program writes every date.
create or alter function AGENT_CONTRACT_WORDS (CONTRACT_ID integer, LANG smallint) returns varchar(200)
as
declare variable NUM varchar(80);
declare variable MADE date;
begin
  select C.CONTRACT_NUM, C.CONTRACT_DATE from PENALTY_CONTRACTS C where C.CONTRACT_ID = :CONTRACT_ID
    into :NUM, :MADE;
  return iif(LANG = 2, cast('Договір № ' as varchar(20)), 'Договор № ') || coalesce(NUM, '')
         || iif(LANG = 2, cast(' від ' as varchar(10)), ' от ')
         || lpad(extract(day from MADE), 2, '0') || '.' || lpad(extract(month from MADE), 2, '0') || '.'
         || lpad(extract(year from MADE), 4, '0') || ' ' || iif(LANG = 2, cast('р.' as varchar(2)), 'г.');
end^

-- The client's document as an order of a movement writes it (TClients::PassportInfoById).
create or alter function AGENT_PASSPORT_WORDS (CONTRACT_ID integer, LANG smallint) returns varchar(600)
as
declare variable SERIES varchar(20);
declare variable NUM varchar(20);
declare variable INFO varchar(255);
declare variable ISSUED varchar(255);
begin
  select L.CLIENT_PASSPORT_SN, L.CLIENT_PASSPORT_NUM, L.CLIENT_PASSPORT_INFO, L.CLIENT_PASSPORT_DATE
    from PENALTY_CONTRACTS C join CLIENTS L on L.CLIENT_ID = C.CLIENT_ID
   where C.CONTRACT_ID = :CONTRACT_ID
    into :SERIES, :NUM, :INFO, :ISSUED;
  return 'Паспорт ' || coalesce(SERIES, '') || ' ' || coalesce(NUM, '') || ' '
         || iif(LANG = 2, cast('Виданий' as varchar(10)), 'Выданный') || ' ' || coalesce(INFO, '') || ' '
         || coalesce(ISSUED, '');
end^

-- A template's words (SUBJECT 1 its subject, 0 its ground) in the language, as the program reads a
-- template: the language's own, or the other's where the template has none; empty without any.
create or alter function AGENT_TEMPLATE_WORDS (ID_DIR_WARRANTES integer, LANG smallint, SUBJECT smallint)
returns varchar(255)
as
declare variable WORDS varchar(255);
declare variable FOUND smallint = 0;
begin
  -- The language's own row by its key; the other's, by their order, only where it has none (a sort for
  -- every order a payment rewrites would cost more than the judging itself).
  select iif(:SUBJECT = 1, L.OPERATION_SUBJECT, L.FOUNDATION), 1 from DIR_WARRANTES_LANGS L
   where L.ID_REC = :ID_DIR_WARRANTES and L.ID_LANG = :LANG
    into :WORDS, :FOUND;
  if (FOUND = 0) then
    select first 1 iif(:SUBJECT = 1, L.OPERATION_SUBJECT, L.FOUNDATION) from DIR_WARRANTES_LANGS L
     where L.ID_REC = :ID_DIR_WARRANTES
     order by L.ID_LANG
      into :WORDS;
  return coalesce(WORDS, '');
end^

-- The statements over a day's rows name their plans, as the day's sums do (050_cash_today.sql): a trigger is
-- compiled as its connection opens, and would choose among the indices by the rows the tables held then,
-- reading other branches' days.

-- 1 when the day's money category of the order's template code (and services event) lists the contract
-- numbered NUM of the branch, as a summary day's order lists it after its template's words: a repayment's
-- part paid in by one of its operations of the day (AGENT_PAID_IN), a loan made that day or increased, a
-- sale received on its closing day, a service of the event charged that day with it or its operation, in
-- the order's way (received above nought, paid out below). CLOSED: the contract closed that day too, as the
-- attachment of an interest, storage or penalty order lists them.
create or alter function AGENT_DAY_LISTS (CODE varchar(80), SERVICE_EVENT integer, ID_FILIAL integer,
                                         CASH_DAY date, NUM varchar(80), CLOSED smallint) returns smallint
as
declare variable CONTRACT_ID integer;
declare variable PART smallint;
begin
  PART = decode(CODE, 'RECEIPT_DEPOSIT', 0, 'RECEIPT_STORAGE', 1, 'RECEIPT_PERCENT', 2, 'RECEIPT_PENALTY', 3);
  -- A repayment's part, the lists a payment or closing changes most, in one statement.
  if (PART is not null) then
    return iif(exists(select * from PENALTY_CONTRACTS C join PENALTY_OPERATIONS O on O.DEPOSIT_ID = C.CONTRACT_ID
                       where C.FILIAL_ID is not distinct from :ID_FILIAL and C.CONTRACT_NUM = :NUM
                         and (:CLOSED = 0 or (C.CONTRACT_STATE = 1 and C.CONTRACT_CLOSE = :CASH_DAY))
                         and O.OP_DATE = :CASH_DAY and O.FILIAL_ID is not distinct from :ID_FILIAL
                         -- AGENT_PAID_IN only of an operation that counts a credit: a call costs more than
                         -- the look itself.
                         and iif(coalesce(O.OP_SUM, 0) < 0
                                 or (coalesce(O.OP_STORAGE_SUM, 0) >= 0 and coalesce(O.OP_PERC_SUM, 0) >= 0
                                     and coalesce(O.OP_PENALTY_SUM, 0) >= 0),
                                 decode(:PART, 0, O.OP_SUM, 1, O.OP_STORAGE_SUM, 2, O.OP_PERC_SUM, O.OP_PENALTY_SUM),
                                 AGENT_PAID_IN(:PART, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM)) > 0
                        plan join (C index (IDX_PENALTY_CONTRACTS_NUM), O index (IDX_PENALTY_OPERATIONS_RUN))),
               1, 0);
  for select C.CONTRACT_ID from PENALTY_CONTRACTS C
       where C.FILIAL_ID is not distinct from :ID_FILIAL and C.CONTRACT_NUM = :NUM
         and (:CLOSED = 0 or (C.CONTRACT_STATE = 1 and C.CONTRACT_CLOSE = :CASH_DAY))
       plan (C index (IDX_PENALTY_CONTRACTS_NUM))
        into :CONTRACT_ID
  do
  begin
    if (CODE = 'EXPENSE_DEPOSIT') then
    begin
      if (exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = :CONTRACT_ID and C.CONTRACT_DATE = :CASH_DAY)
          or exists(select * from PENALTY_OPERATIONS O
                     where O.DEPOSIT_ID = :CONTRACT_ID and O.OP_DATE = :CASH_DAY
                       and O.FILIAL_ID is not distinct from :ID_FILIAL and O.OP_SUM < 0
                      plan (O index (IDX_PENALTY_OPERATIONS_RUN)))) then
        return 1;
    end
    else if (CODE = 'RECEIPT_SALE') then
    begin
      if (exists(select * from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
                  where C.CONTRACT_ID = :CONTRACT_ID and C.CONTRACT_CLOSE = :CASH_DAY and S.IS_CREATE_WARRANT = 1
                  plan join (C index (PK_PENALTY_CONTRACTS), S index (PK_SALES)))) then
        return 1;
    end
    else if (SERVICE_EVENT in (0, 3)) then
    begin
      if (exists(select * from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                  where A.ID_OBJ = :CONTRACT_ID and A.DATA + 0 = :CASH_DAY
                    and A.FILIAL_ID is not distinct from :ID_FILIAL and DAS.ID_EVENT = :SERVICE_EVENT
                    and ((:CODE = 'RECEIPT_SERVICE' and A.PRICE > 0) or (:CODE = 'EXPENSE_SERVICE' and A.PRICE < 0))
                   plan join (A index (IDX_ADD_SERVICES_OBJ), DAS index (PK_DIR_ADD_SERVICES)))) then
        return 1;
    end
    else if (SERVICE_EVENT in (1, 2, 4)) then
    begin
      if (exists(select * from PENALTY_OPERATIONS O join ADD_SERVICES A on A.ID_OBJ = O.OP_ID
                                join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                  where O.DEPOSIT_ID = :CONTRACT_ID and A.DATA + 0 = :CASH_DAY
                    and A.FILIAL_ID is not distinct from :ID_FILIAL and DAS.ID_EVENT = :SERVICE_EVENT
                    and ((:CODE = 'RECEIPT_SERVICE' and A.PRICE > 0) or (:CODE = 'EXPENSE_SERVICE' and A.PRICE < 0))
                   plan join (O index (IDX_PENALTY_OPERATIONS_RUN), A index (IDX_ADD_SERVICES_OBJ),
                              DAS index (PK_DIR_ADD_SERVICES)))) then
        return 1;
    end
  end
  return 0;
end^

-- 1 when TEXT is a summary day's order's words and list, as its writer makes them: its template's subject
-- (either language) and a blank, then contract numbers joined by SEP, each of them one the day's category
-- lists (AGENT_DAY_LISTS; CLOSED, of the contracts closed that day). OLD is the stored text (NULL for a new
-- order): a payment puts one number into a list hundreds long, so only the part of the list that differs
-- from the stored one is looked up, widened to whole numbers, and of it only the numbers the stored list
-- did not hold there; a number that holds the separator is found by joining the pieces after it. The list
-- of a text cut at the column's length may end in a cut number. The lists are read in place, by their
-- offsets in the texts, and each step compares only the part not yet known to be shared, in eighths found
-- by halves within one statement: the function runs for every list a payment or closing changes, and each
-- statement costs more than the comparisons it makes. A payment's lists are judged before it is called,
-- by the number it puts in (WARRANTES_SHARES_AGENT).
create or alter function AGENT_DAY_LIST_HOLDS (CODE varchar(80), SERVICE_EVENT integer, ID_FILIAL integer,
                                              CASH_DAY date, ID_DIR_WARRANTES integer, TEXT varchar(10000),
                                              OLD varchar(10000), SEP varchar(2), CLOSED smallint) returns smallint
as
declare variable LANG smallint = 1;
declare variable WORDS varchar(256);
declare variable T integer;
declare variable O integer;
declare variable N integer;
declare variable M integer;
declare variable K integer;
declare variable LO integer;
declare variable HI integer;
declare variable S integer;
declare variable J integer;
declare variable A integer;
declare variable B integer;
declare variable OLD_B integer;
declare variable I integer;
declare variable P integer;
declare variable PIECE varchar(80);
declare variable HELD varchar(80);
begin
  -- The lists: TEXT past its first T characters (N of them), OLD past its first O (M of them; none when it
  -- is not a list of the same words).
  while (LANG <= 2 and T is null) do
  begin
    WORDS = AGENT_TEMPLATE_WORDS(ID_DIR_WARRANTES, LANG, 1) || ' ';
    -- AGENT_STARTS in place: a call copies both long texts.
    if (left(TEXT, char_length(WORDS)) || '|' = WORDS || '|') then
    begin
      T = char_length(WORDS);
      O = iif(left(OLD, T) || '|' = WORDS || '|', T, null);
    end
    LANG = LANG + 1;
  end
  if (T is null) then
    return 0;
  N = char_length(TEXT) - T;
  M = iif(O is null, 0, char_length(OLD) - O);
  O = coalesce(O, 0);
  -- The part the two lists share at their beginning (LO characters; between LO and HI while it is
  -- looked for) ...
  K = minvalue(N, M);
  LO = 0;
  HI = K;
  -- All of the shorter one where the longer one has only gained an end (a number put last), asked only
  -- where the two end apart: a number put in elsewhere leaves the ends alike, and a whole list compared
  -- costs as much as the search.
  if (substring(TEXT from T + N - minvalue(K, 16) + 1) <> substring(OLD from O + M - minvalue(K, 16) + 1)
      and position(substring(OLD from O + 1 for K) in substring(TEXT from T + 1 for K)) = 1) then
    LO = K;
  while (LO < HI) do
  begin
    -- Eight parts of S characters past LO (the last may pass HI, and a part past HI is not compared: the
    -- lists cannot share it): J of them shared, told by halves. A part compared lies in both lists, so
    -- the two are of one length, and one holds the other at 1 only where they are alike: position() meets
    -- the bytes at a third of what = costs over the collation.
    S = (HI - LO) / 8 + 1;
    J = iif(LO + 4 * S <= HI and position(substring(OLD from O + LO + 1 for 4 * S) in
                                 substring(TEXT from T + LO + 1 for 4 * S)) = 1,
            iif(LO + 6 * S <= HI and position(substring(OLD from O + LO + 4 * S + 1 for 2 * S) in
                substring(TEXT from T + LO + 4 * S + 1 for 2 * S)) = 1,
                iif(LO + 7 * S <= HI and position(substring(OLD from O + LO + 6 * S + 1 for S) in
                    substring(TEXT from T + LO + 6 * S + 1 for S)) = 1, 7, 6),
                iif(LO + 5 * S <= HI and position(substring(OLD from O + LO + 4 * S + 1 for S) in
                    substring(TEXT from T + LO + 4 * S + 1 for S)) = 1, 5, 4)),
            iif(LO + 2 * S <= HI and position(substring(OLD from O + LO + 1 for 2 * S) in
                                     substring(TEXT from T + LO + 1 for 2 * S)) = 1,
                iif(LO + 3 * S <= HI and position(substring(OLD from O + LO + 2 * S + 1 for S) in
                    substring(TEXT from T + LO + 2 * S + 1 for S)) = 1, 3, 2),
                iif(LO + S <= HI and position(substring(OLD from O + LO + 1 for S) in
                                     substring(TEXT from T + LO + 1 for S)) = 1, 1, 0)));
    HI = minvalue(HI, LO + (J + 1) * S - 1);
    LO = LO + J * S;
  end
  A = LO + 1;
  -- ... and at their end, past that beginning: all the rest of the shorter one where the longer one has
  -- only gained a stretch (a number put in), else found in eighths too, counted from the end.
  K = K - LO;
  LO = 0;
  HI = K;
  if (position(substring(OLD from O + M - K + 1 for K) in substring(TEXT from T + N - K + 1 for K)) = 1) then
    LO = K;
  while (LO < HI) do
  begin
    S = (HI - LO) / 8 + 1;
    J = iif(LO + 4 * S <= HI and position(substring(OLD from O + M - LO - 4 * S + 1 for 4 * S) in
            substring(TEXT from T + N - LO - 4 * S + 1 for 4 * S)) = 1,
            iif(LO + 6 * S <= HI and position(substring(OLD from O + M - LO - 6 * S + 1 for 2 * S) in
                substring(TEXT from T + N - LO - 6 * S + 1 for 2 * S)) = 1,
                iif(LO + 7 * S <= HI and position(substring(OLD from O + M - LO - 7 * S + 1 for S) in
                    substring(TEXT from T + N - LO - 7 * S + 1 for S)) = 1, 7, 6),
                iif(LO + 5 * S <= HI and position(substring(OLD from O + M - LO - 5 * S + 1 for S) in
                    substring(TEXT from T + N - LO - 5 * S + 1 for S)) = 1, 5, 4)),
            iif(LO + 2 * S <= HI and position(substring(OLD from O + M - LO - 2 * S + 1 for 2 * S) in
                substring(TEXT from T + N - LO - 2 * S + 1 for 2 * S)) = 1,
                iif(LO + 3 * S <= HI and position(substring(OLD from O + M - LO - 3 * S + 1 for S) in
                    substring(TEXT from T + N - LO - 3 * S + 1 for S)) = 1, 3, 2),
                iif(LO + S <= HI and position(substring(OLD from O + M - LO - S + 1 for S) in
                    substring(TEXT from T + N - LO - S + 1 for S)) = 1, 1, 0)));
    HI = minvalue(HI, LO + (J + 1) * S - 1);
    LO = LO + J * S;
  end
  B = N - LO;
  OLD_B = M - LO;
  -- Widened to the numbers the differing part touches: from after the last separator before it to before
  -- the first separator that holds or follows its end; the stored list's differing part alike (its
  -- beginning is the same).
  if (A > 1) then
  begin
    -- Looked for in the characters a number and its separator can span: a number that begins earlier is
    -- longer than any, and decides alone below all the same.
    K = maxvalue(A - 81 - char_length(SEP), 1);
    I = position(reverse(SEP) in reverse(substring(TEXT from T + K for A - K)));
    A = iif(I > 0, A - I + 1, K);
  end
  I = position(SEP, TEXT, T + maxvalue(B - char_length(SEP) + 1, A, 1));
  B = iif(I > 0, I - T - 1, N);
  if (B < A) then
    return 1;
  if (M > 0) then
  begin
    I = position(SEP, OLD, O + maxvalue(OLD_B - char_length(SEP) + 1, A, 1));
    OLD_B = iif(I > 0, I - O - 1, M);
  end
  -- Its numbers one by one (PIECE from P, the list's characters up to B).
  P = A;
  while (P <= B + 1) do
  begin
    I = position(SEP, TEXT, T + P);
    I = iif(I > 0 and I - T + char_length(SEP) - 1 <= B, I - T, B + 1);
    -- Past a number's length nothing the day lists is found: the rest decides alone.
    if (I - P > 80 or char_length(coalesce(HELD || SEP, '')) + I - P > 80) then
      return iif(B = N and char_length(TEXT) >= 10000, 1, 0);
    PIECE = substring(TEXT from T + P for I - P);
    -- A whole number the stored list held in the same stretch was judged as it was stored.
    if (HELD is not null or OLD_B < A
        or position(SEP || PIECE || SEP in SEP || substring(OLD from O + A for OLD_B - A + 1) || SEP) = 0) then
    begin
      HELD = iif(HELD is null, PIECE, HELD || SEP || PIECE);
      if (AGENT_DAY_LISTS(CODE, SERVICE_EVENT, ID_FILIAL, CASH_DAY, HELD, CLOSED) = 1) then
        HELD = null;
    end
    P = I + char_length(SEP);
  end
  return iif(HELD is null or (B = N and char_length(TEXT) >= 10000), 1, 0);
end^

-- The note a summary day's order of a money category adds to its template's ground for the credits the
-- day's closings counted against it (cashcalc::creditNote): empty without any, else "; " and the words
-- with "<contract number> — <amount>" per closing, joined by ", ", in the contracts' order. A closing whose
-- credit came off more than this category says of how much (and what it owes back to the client).
create or alter function AGENT_DAY_CREDIT_NOTE (ID_FILIAL integer, CASH_DAY date, CODE varchar(80), LANG smallint)
returns varchar(10000)
as
declare variable PART smallint;
declare variable NUM varchar(80);
declare variable OP_SUM bigint;
declare variable STORAGE bigint;
declare variable PERC bigint;
declare variable PENALTY bigint;
declare variable PAID bigint;
declare variable CREDIT_OFF bigint;
declare variable CREDIT bigint;
declare variable BACK bigint;
declare variable ENTRIES varchar(10000) = '';
begin
  PART = decode(CODE, 'RECEIPT_DEPOSIT', 0, 'RECEIPT_STORAGE', 1, 'RECEIPT_PERCENT', 2, 'RECEIPT_PENALTY', 3);
  if (PART is null) then
    return '';
  for select C.CONTRACT_NUM, coalesce(O.OP_SUM, 0), coalesce(O.OP_STORAGE_SUM, 0), coalesce(O.OP_PERC_SUM, 0),
             coalesce(O.OP_PENALTY_SUM, 0)
        from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
       where O.OP_DATE = :CASH_DAY and O.FILIAL_ID is not distinct from :ID_FILIAL
         and C.FILIAL_ID is not distinct from :ID_FILIAL
         and (O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0)
       plan sort (join (O index (IDX_PENALTY_OPERATIONS_DAY), C index (PK_PENALTY_CONTRACTS)))
       order by C.CONTRACT_NUM, O.OP_ID
        into :NUM, :OP_SUM, :STORAGE, :PERC, :PENALTY
  do
  begin
    PAID = decode(PART, 0, OP_SUM, 1, STORAGE, 2, PERC, PENALTY);
    -- A loan increase pays nothing in: its parts are its own.
    CREDIT_OFF = maxvalue(PAID, 0) - iif(OP_SUM < 0, PAID, AGENT_PAID_IN(PART, OP_SUM, STORAGE, PERC, PENALTY));
    if (CREDIT_OFF > 0) then
    begin
      CREDIT = -(minvalue(STORAGE, 0) + minvalue(PERC, 0) + minvalue(PENALTY, 0));
      BACK = iif(OP_SUM < 0, 0, maxvalue(-(OP_SUM + STORAGE + PERC + PENALTY), 0));
      ENTRIES = ENTRIES || iif(ENTRIES = '', cast('' as varchar(2)), ', ') || coalesce(NUM, '') || ' — '
                || iif(CREDIT_OFF >= CREDIT, AGENT_FIXED(CREDIT_OFF),
                       replace(replace(replace(AGENT_CREDIT_WORDS(iif(BACK > 0, cast('partBack' as varchar(8)), 'partOf'), LANG),
                                               '%1', AGENT_FIXED(CREDIT_OFF)), '%2', AGENT_FIXED(CREDIT)),
                               '%3', AGENT_FIXED(BACK)));
    end
  end
  if (ENTRIES = '') then
    return '';
  return '; ' || replace(AGENT_CREDIT_WORDS('summary', LANG), '%1', ENTRIES);
end^

-- 1 when TEXT is the ground of a repayment's receipt as its writer composes it: each part paid in
-- (AGENT_PAID_IN) with its template's words (TEMPLATES language, the first template of the part's code), the
-- credits a closing counted (WORDS language), each with its amount and the office's currency joined by
-- "; ", then ". " and the contract's words. The currency is the one the workstation read at its login:
-- whatever text the first amount is followed by, the same after each, and no digit in it.
create or alter function AGENT_REPAYMENT_HOLDS (TEXT varchar(10000), OP_ID integer, CONTRACT_ID integer,
                                               TEMPLATES smallint, WORDS smallint) returns smallint
as
declare variable OP_SUM bigint;
declare variable STORAGE bigint;
declare variable PERC bigint;
declare variable PENALTY bigint;
declare variable PAID bigint;
declare variable ITEMS varchar(10000) = '';
declare variable FIRST_ITEM varchar(10000);
declare variable SECOND_ITEM varchar(10000);
declare variable TAIL varchar(300);
declare variable CURRENCY varchar(10000);
declare variable I smallint = 0;
declare variable SPLIT_AT integer;
begin
  select coalesce(O.OP_SUM, 0), coalesce(O.OP_STORAGE_SUM, 0), coalesce(O.OP_PERC_SUM, 0), coalesce(O.OP_PENALTY_SUM, 0)
    from PENALTY_OPERATIONS O where O.OP_ID = :OP_ID
    into :OP_SUM, :STORAGE, :PERC, :PENALTY;
  -- The items without their currency, each ended by a character no text holds.
  while (I <= 3) do
  begin
    PAID = AGENT_PAID_IN(I, OP_SUM, STORAGE, PERC, PENALTY);
    if (PAID > 0) then
      ITEMS = ITEMS
              || AGENT_TEMPLATE_WORDS((select first 1 D.ID from DIR_WARRANTES D
                                        where D.CODE = decode(:I, 0, 'RECEIPT_DEPOSIT', 1, 'RECEIPT_STORAGE',
                                                              2, 'RECEIPT_PERCENT', 'RECEIPT_PENALTY')
                                        order by D.ID), TEMPLATES, 0)
              || ' ' || AGENT_UNITS(PAID) || ascii_char(1);
    I = I + 1;
  end
  I = 1;
  while (I <= 3) do
  begin
    PAID = decode(I, 1, STORAGE, 2, PERC, PENALTY);
    if (PAID < 0) then
      ITEMS = ITEMS || AGENT_CREDIT_WORDS(decode(I, 1, 'storage', 2, 'perc', 'penalty'), WORDS) || ' '
              || AGENT_UNITS(-PAID) || ascii_char(1);
    I = I + 1;
  end
  TAIL = '. ' || AGENT_CONTRACT_WORDS(CONTRACT_ID, WORDS);
  if (ITEMS = '') then
    return iif(TEXT || '|' = TAIL || '|', 1, 0);
  SPLIT_AT = position(ascii_char(1) in ITEMS);
  FIRST_ITEM = left(ITEMS, SPLIT_AT - 1);
  SECOND_ITEM = substring(ITEMS from SPLIT_AT + 1);
  if (SECOND_ITEM <> '') then
    SECOND_ITEM = left(SECOND_ITEM, position(ascii_char(1) in SECOND_ITEM) - 1);
  if (AGENT_STARTS(TEXT, FIRST_ITEM) = 0 or AGENT_ENDS(TEXT, TAIL) = 0
      or char_length(TEXT) < char_length(FIRST_ITEM) + char_length(TAIL)) then
    return 0;
  if (SECOND_ITEM = '') then
    CURRENCY = substring(TEXT from char_length(FIRST_ITEM) + 1
                         for char_length(TEXT) - char_length(FIRST_ITEM) - char_length(TAIL));
  else
  begin
    SPLIT_AT = position('; ' || SECOND_ITEM, TEXT, char_length(FIRST_ITEM) + 1);
    if (SPLIT_AT = 0) then
      return 0;
    CURRENCY = substring(TEXT from char_length(FIRST_ITEM) + 1 for SPLIT_AT - char_length(FIRST_ITEM) - 1);
  end
  if (CURRENCY similar to '%[0-9;]%') then
    return 0;
  return iif(TEXT || '|' = left(replace(ITEMS, ascii_char(1), CURRENCY || '; '), char_length(replace(ITEMS, ascii_char(1), CURRENCY || '; ')) - 2)
                           || TAIL || '|', 1, 0);
end^

-- The text column of an automatic order (of kind 2 to 7) that does not hold what the program's writer of
-- its kind writes there, NULL when each judged one does. JUDGE names the columns a change touches (1 the
-- subject, 2 the ground, 4 the attachment, 8 the identity document); OLD_SUBJECT and OLD_ADDITION are the
-- stored texts (NULL for a new order). A day's order (kind 2): the subject its template's words and the
-- day's contract numbers of its category, the attachment the same (an interest, storage or penalty order:
-- none, or the contracts closed that day), the ground its template's words with the day's credits
-- (a services order's: its template's words, then the names of its charges), no identity document. An
-- order of a movement: the ground its template's words and amounts (a repayment's parts paid in) and its
-- contract's words (a services order's: its template's words, then the charges' names and the contract's
-- words in small letters), the client's document where its writer puts it, nothing where it puts none.
-- The subject of an order of a contract is judged with its payer (WARRANTES_SHARES_AGENT).
create or alter function AGENT_ORDER_TEXTS (KIND smallint, CODE varchar(80), ID_DIR_WARRANTES integer,
                                           ID_FILIAL integer, W_DATE date, CONTRACT_ID integer, OP_ID integer,
                                           SERVICE_EVENT integer, JUDGE smallint, SUBJECT varchar(10000),
                                           FOUNDATION varchar(10000), ADDITION varchar(10000),
                                           IDENTIFICATION varchar(1000), OLD_SUBJECT varchar(10000),
                                           OLD_ADDITION varchar(10000)) returns varchar(31)
as
declare variable SERVICES smallint;
declare variable SEP varchar(2);
declare variable L smallint;
declare variable W smallint;
declare variable HOLDS smallint = 0;
declare variable WORDS varchar(255);
begin
  SUBJECT = coalesce(SUBJECT, '');
  FOUNDATION = coalesce(FOUNDATION, '');
  ADDITION = coalesce(ADDITION, '');
  IDENTIFICATION = coalesce(IDENTIFICATION, '');
  SERVICES = iif(CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), 1, 0);
  if (KIND = 2) then
  begin
    SEP = iif(SERVICES = 1, cast(',' as varchar(2)), '; ');
    if (bin_and(JUDGE, 1) > 0
        and AGENT_DAY_LIST_HOLDS(CODE, SERVICE_EVENT, ID_FILIAL, W_DATE, ID_DIR_WARRANTES, SUBJECT, OLD_SUBJECT,
                                 SEP, 0) = 0) then
      return 'OPERATION_SUBJECT';
    if (bin_and(JUDGE, 4) > 0) then
    begin
      if (CODE in ('RECEIPT_PERCENT', 'RECEIPT_STORAGE', 'RECEIPT_PENALTY')) then
      begin
        if (ADDITION <> ''
            and AGENT_DAY_LIST_HOLDS(CODE, SERVICE_EVENT, ID_FILIAL, W_DATE, ID_DIR_WARRANTES, ADDITION,
                                     OLD_ADDITION, SEP, 1) = 0) then
          return 'ADDITION';
      end
      else if (char_length(ADDITION) <> char_length(SUBJECT) or ADDITION <> SUBJECT) then
        return 'ADDITION';
    end
    if (bin_and(JUDGE, 2) > 0) then
    begin
      L = 1;
      while (L <= 2 and HOLDS = 0) do
      begin
        WORDS = AGENT_TEMPLATE_WORDS(ID_DIR_WARRANTES, L, 0);
        if (SERVICES = 1) then
          HOLDS = AGENT_STARTS(FOUNDATION, WORDS || ': ');
        else
        begin
          W = 1;
          while (W <= 2 and HOLDS = 0) do
          begin
            HOLDS = iif(FOUNDATION || '|' = WORDS || AGENT_DAY_CREDIT_NOTE(ID_FILIAL, W_DATE, CODE, W) || '|', 1, 0);
            W = W + 1;
          end
        end
        L = L + 1;
      end
      if (HOLDS = 0) then
        return 'FOUNDATION';
    end
    if (bin_and(JUDGE, 8) > 0 and IDENTIFICATION <> '') then
      return 'IDENTIFICATION_DATA';
    return null;
  end
  -- An order of a movement: the client's document where its writer puts it (a loan's or a payout's
  -- identity document, a repayment's or services order's attachment), a blank or nothing elsewhere.
  if (bin_and(JUDGE, 2) > 0) then
  begin
    L = 1;
    while (L <= 2 and HOLDS = 0) do
    begin
      W = 1;
      while (W <= 2 and HOLDS = 0) do
      begin
        if (KIND = 3) then
          HOLDS = AGENT_REPAYMENT_HOLDS(FOUNDATION, OP_ID, CONTRACT_ID, L, W);
        else if (SERVICES = 1) then
          HOLDS = iif(AGENT_STARTS(FOUNDATION, AGENT_TEMPLATE_WORDS(ID_DIR_WARRANTES, L, 0) || ': ') = 1
                      and AGENT_ENDS(FOUNDATION, lower('. ' || AGENT_CONTRACT_WORDS(CONTRACT_ID, W))) = 1, 1, 0);
        else
          HOLDS = iif(FOUNDATION || '|' = AGENT_TEMPLATE_WORDS(ID_DIR_WARRANTES, L, 0) || '. '
                                          || AGENT_CONTRACT_WORDS(CONTRACT_ID, W) || '|', 1, 0);
        W = W + 1;
      end
      L = L + 1;
    end
    if (HOLDS = 0) then
      return 'FOUNDATION';
  end
  if (bin_and(JUDGE, 4) > 0) then
  begin
    if (KIND = 3 or SERVICES = 1) then
    begin
      if (ADDITION <> AGENT_PASSPORT_WORDS(CONTRACT_ID, 1) and ADDITION <> AGENT_PASSPORT_WORDS(CONTRACT_ID, 2)) then
        return 'ADDITION';
    end
    else if (ADDITION <> '') then
      return 'ADDITION';
  end
  if (bin_and(JUDGE, 8) > 0) then
  begin
    if (CODE = 'EXPENSE_DEPOSIT') then
    begin
      if (IDENTIFICATION <> AGENT_PASSPORT_WORDS(CONTRACT_ID, 1)
          and IDENTIFICATION <> AGENT_PASSPORT_WORDS(CONTRACT_ID, 2)) then
        return 'IDENTIFICATION_DATA';
    end
    else if (IDENTIFICATION <> '') then
      return 'IDENTIFICATION_DATA';
  end
  return null;
end^

-- A cashier's order holds what the program's writer of its kind writes (AGENT_ORDER_KIND): the contract
-- and operation it names as such an order names them, each share as AGENT_ORDER_SHARE gives it, the
-- register AGENT_ORDER_REGISTER names (of the order's own day and branch: the summary day's marker, the
-- receipt or expense register of the contract's pledge type, or none), the contract's client as the payer
-- of an order of a contract or operation (as the day's registers list them per client; a contract taken
-- over from another branch names the client its import wrote), and the texts AGENT_ORDER_TEXTS judges.
-- A day's summary order names no client: its subject is its template's words with the day's contract
-- numbers. Judged as a row is written; of a stored row, what a change touches: a share, the register, the
-- payer or a text that changes, and every column once its template, contract, operation or (naming a
-- contract) day changes, the register and texts too once its day, branch or type does; so a row an
-- earlier build stored loads, and is corrected, as stored. A manual order's texts are his own. The
-- import's rows are the import's. The refusal names the order's kind (0 for none) and the column. It runs
-- after the list's trigger (WARRANTES_AGENT_LIST), so a stored order that is not his is refused as such, and
-- a share below zero as a number its column cannot hold.
create or alter trigger WARRANTES_SHARES_AGENT for WARRANTES active before insert or update position 31
as
declare variable LINKS smallint;
declare variable PLACE smallint;
declare variable JUDGE smallint;
declare variable CODE varchar(80);
declare variable KIND smallint;
declare variable REGISTER_TYPE smallint;
declare variable OP_CONTRACT integer;
declare variable OP_SUM bigint;
declare variable STORAGE bigint;
declare variable PERC bigint;
declare variable PENALTY bigint;
declare variable SALE_SUM bigint;
declare variable PAYER varchar(255);
declare variable I smallint = 0;
declare variable STORED bigint;
declare variable CHANGED smallint;
declare variable COLUMN_NAME varchar(31);
declare variable GUESS varchar(255);
declare variable SEP varchar(2);
declare variable WORDS varchar(256);
declare variable T integer;
declare variable O integer;
declare variable N integer;
declare variable M integer;
declare variable LANG smallint = 1;
declare variable P integer;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  -- A regeneration writes every order of the day back, most of them as they were: those leave at once.
  LINKS = iif(inserting or new.ID_DIR_WARRANTES is distinct from old.ID_DIR_WARRANTES
              or new.ID_OPERATION is distinct from old.ID_OPERATION or new.ID_CONTRACT is distinct from old.ID_CONTRACT
              or (new.ID_CONTRACT is not null and new.W_DATE is distinct from old.W_DATE), 1, 0);
  PLACE = iif(LINKS = 1 or new.W_DATE is distinct from old.W_DATE or new.ID_FILIAL is distinct from old.ID_FILIAL
              or new.W_TYPE is distinct from old.W_TYPE, 1, 0);
  -- A text written back as it stands changes nothing, an empty one for none too (the order window's fields
  -- give an empty text where the order held none). The columns are compared as they stand, without copies:
  -- a regeneration writes every text of the day back.
  JUDGE = iif(PLACE = 1, 15,
              iif(new.OPERATION_SUBJECT is not distinct from old.OPERATION_SUBJECT
                  or ((new.OPERATION_SUBJECT is null or new.OPERATION_SUBJECT = '')
                      and (old.OPERATION_SUBJECT is null or old.OPERATION_SUBJECT = '')), 0, 1)
              + iif(new.FOUNDATION is not distinct from old.FOUNDATION
                    or ((new.FOUNDATION is null or new.FOUNDATION = '') and (old.FOUNDATION is null or old.FOUNDATION = '')),
                    0, 2)
              + iif(new.ADDITION is not distinct from old.ADDITION
                    or ((new.ADDITION is null or new.ADDITION = '') and (old.ADDITION is null or old.ADDITION = '')), 0, 4)
              + iif(new.IDENTIFICATION_DATA is not distinct from old.IDENTIFICATION_DATA
                    or ((new.IDENTIFICATION_DATA is null or new.IDENTIFICATION_DATA = '')
                        and (old.IDENTIFICATION_DATA is null or old.IDENTIFICATION_DATA = '')), 0, 8));
  if ((JUDGE = 0 and new.ID_REGISTER is not distinct from old.ID_REGISTER
       and new.CREDIT_SUM is not distinct from old.CREDIT_SUM
       and new.STORAGE_SUM is not distinct from old.STORAGE_SUM and new.PERC_SUM is not distinct from old.PERC_SUM
       and new.PENALTY is not distinct from old.PENALTY and new.REAL_SUM is not distinct from old.REAL_SUM)
      or AGENT_IMPORTS(new.ID_FILIAL) = 1) then
    exit;
  select D.CODE from DIR_WARRANTES D where D.ID = new.ID_DIR_WARRANTES into :CODE;
  KIND = AGENT_ORDER_KIND(CODE, iif(new.ID_OPERATION is null, 0, 1), iif(new.ID_CONTRACT is null, 0, 1));
  if (LINKS = 1 and KIND is null) then
    exception AGENT_REFUSED 'ORDER_SHARES: 0 WARRANTES.'
                            || trim(iif(new.ID_OPERATION is null, 'ID_CONTRACT', 'ID_OPERATION'))
                            || ' names no contract or operation such an order of the program names';
  -- An order of any other coded template is none of his flows' (WARRANTES_CASH_AGENT refuses it as such).
  if (KIND is null or (KIND = 2 and AGENT_CASH_KIND(CODE) is null)) then
    exit;
  if (new.ID_OPERATION is not null) then
    select O.DEPOSIT_ID, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM
      from PENALTY_OPERATIONS O where O.OP_ID = new.ID_OPERATION
      into :OP_CONTRACT, :OP_SUM, :STORAGE, :PERC, :PENALTY;
  if (LINKS = 1 and new.ID_OPERATION is not null and OP_CONTRACT is distinct from new.ID_CONTRACT) then
    exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.ID_CONTRACT names the operation''s contract';
  -- Its register: of its own day, branch and kind, never another's; a stored manual order's as it was
  -- stored, unless it changes.
  if (new.ID_REGISTER is distinct from old.ID_REGISTER or LINKS = 1 or (PLACE = 1 and KIND > 1)) then
  begin
    REGISTER_TYPE = AGENT_ORDER_REGISTER(KIND, new.W_TYPE);
    if ((REGISTER_TYPE is null and new.ID_REGISTER is not null)
        or (REGISTER_TYPE is not null
            and not exists(select * from REGISTERS R
                            where R.ID = new.ID_REGISTER and R.R_DATE = new.W_DATE
                              and R.ID_FILIAL is not distinct from new.ID_FILIAL and R.R_TYPE = :REGISTER_TYPE
                              and (:REGISTER_TYPE = 0
                                   or R.R_SUBJ_TYPE = (select coalesce(max(P.DEPOSIT_TYPE), 0) from PENALTY_DEPOSITS P
                                                        where P.CONTRACT_ID = new.ID_CONTRACT))))) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.ID_REGISTER names '
                              || decode(REGISTER_TYPE, 0, 'the day marker of its day and branch',
                                        1, 'the receipt register of its day, branch and pledge type',
                                        2, 'the expense register of its day, branch and pledge type', 'no register');
  end
  if (KIND = 5) then
    select sum(S.SALE_SUM) from SALES S join PENALTY_CONTRACTS C on C.CONTRACT_ID = S.CONTRACT_ID
     where S.CONTRACT_ID = new.ID_CONTRACT and S.IS_CREATE_WARRANT = 1 and C.CONTRACT_CLOSE = new.W_DATE
      into :SALE_SUM;
  -- The shares are judged one by one where one changes or the links do (always for a new order): a
  -- regeneration's order keeps its shares.
  if (LINKS = 0 and new.CREDIT_SUM is not distinct from old.CREDIT_SUM
      and new.STORAGE_SUM is not distinct from old.STORAGE_SUM and new.PERC_SUM is not distinct from old.PERC_SUM
      and new.PENALTY is not distinct from old.PENALTY and new.REAL_SUM is not distinct from old.REAL_SUM) then
    I = 5;
  while (I <= 4) do
  begin
    STORED = decode(I, 0, new.CREDIT_SUM, 1, new.STORAGE_SUM, 2, new.PERC_SUM, 3, new.PENALTY, new.REAL_SUM);
    CHANGED = iif(LINKS = 1 or inserting, 1,
                  iif(STORED is distinct from decode(I, 0, old.CREDIT_SUM, 1, old.STORAGE_SUM, 2, old.PERC_SUM,
                                                     3, old.PENALTY, old.REAL_SUM), 1, 0));
    if (CHANGED = 1 and coalesce(STORED, 0) <> AGENT_ORDER_SHARE(KIND, I, OP_SUM, STORAGE, PERC, PENALTY, SALE_SUM)) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.'
                              || decode(I, 0, 'CREDIT_SUM', 1, 'STORAGE_SUM', 2, 'PERC_SUM', 3, 'PENALTY', 'REAL_SUM')
                              || ' holds ' || AGENT_ORDER_SHARE(KIND, I, OP_SUM, STORAGE, PERC, PENALTY, SALE_SUM);
    I = I + 1;
  end
  if (new.ID_CONTRACT is not null and bin_and(JUDGE, 1) > 0) then
  begin
    select iif(I.CONTRACT_ID is null, L.CLIENT_NAME, I.CLIENT_NAME)
      from PENALTY_CONTRACTS C left join CLIENTS L on L.CLIENT_ID = C.CLIENT_ID
           left join CONTRACT_IMPORT I on I.CONTRACT_ID = C.CONTRACT_ID
     where C.CONTRACT_ID = new.ID_CONTRACT
      into :PAYER;
    if (coalesce(new.OPERATION_SUBJECT, '') is distinct from coalesce(PAYER, '')) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.OPERATION_SUBJECT names the contract''s client';
  end
  -- The subject of an order of a contract is its payer, judged above.
  if (new.ID_CONTRACT is not null) then
    JUDGE = bin_and(JUDGE, 14);
  -- A summary day's list a payment grows, judged here in place by the number of the contract whose
  -- operation the transaction took last (PENALTY_OPERATIONS_NEW_AGENT): the text judge's call copies the
  -- order's long texts whole, and a payment rewrites three such orders. A context variable anyone may set,
  -- so only a guess: taken where the list is the stored one of the same template's words with that whole
  -- number put in at a separator, and the day lists it (AGENT_DAY_LISTS); else AGENT_DAY_LIST_HOLDS
  -- searches it as it would have. A list cut at the column's length is left to the search.
  if (KIND = 2 and PLACE = 0 and bin_and(JUDGE, 1) > 0) then
    GUESS = rdb$get_context('USER_TRANSACTION', 'AGENT_NEW_NUMBER');
  if (char_length(GUESS) between 1 and 80 and char_length(new.OPERATION_SUBJECT) < 10000) then
  begin
    SEP = iif(CODE in ('RECEIPT_SERVICE', 'EXPENSE_SERVICE'), cast(',' as varchar(2)), '; ');
    -- The template's words as the list's judge takes them: the first language's the text begins with, the
    -- stored text beginning with the same.
    while (LANG <= 2 and T is null) do
    begin
      WORDS = AGENT_TEMPLATE_WORDS(new.ID_DIR_WARRANTES, LANG, 1) || ' ';
      if (left(new.OPERATION_SUBJECT, char_length(WORDS)) || '|' = WORDS || '|') then
      begin
        T = char_length(WORDS);
        O = iif(left(old.OPERATION_SUBJECT, T) || '|' = WORDS || '|', T, null);
      end
      LANG = LANG + 1;
    end
    N = char_length(new.OPERATION_SUBJECT) - T;
    M = char_length(old.OPERATION_SUBJECT) - O;
    -- The list less that number and the separator before it (after it, when it is first) is the stored one.
    if ((M > 0 and N = M + char_length(GUESS) + char_length(SEP)) or (M = 0 and N = char_length(GUESS))) then
    begin
      P = position(SEP || GUESS || SEP in SEP || substring(new.OPERATION_SUBJECT from T + 1) || SEP);
      if (P > 0
          and position(substring(old.OPERATION_SUBJECT from O + 1)
                       in iif(P = 1, substring(new.OPERATION_SUBJECT from T + char_length(GUESS) + char_length(SEP) + 1),
                              substring(new.OPERATION_SUBJECT from T + 1 for P - 1 - char_length(SEP))
                              || substring(new.OPERATION_SUBJECT from T + P + char_length(GUESS)))) = 1
          and AGENT_DAY_LISTS(CODE, new.ID_SERVICE_EVENT, new.ID_FILIAL, new.W_DATE, GUESS, 0) = 1) then
        JUDGE = JUDGE - 1;
    end
  end
  -- The attachment of a day's order that repeats its subject, as the text judge would judge it.
  if (KIND = 2 and bin_and(JUDGE, 4) > 0 and CODE not in ('RECEIPT_PERCENT', 'RECEIPT_STORAGE', 'RECEIPT_PENALTY')
      and char_length(coalesce(new.ADDITION, '')) = char_length(coalesce(new.OPERATION_SUBJECT, ''))
      and coalesce(new.ADDITION, '') = coalesce(new.OPERATION_SUBJECT, '')) then
    JUDGE = JUDGE - 4;
  if (KIND > 1 and JUDGE > 0) then
  begin
    COLUMN_NAME = AGENT_ORDER_TEXTS(KIND, CODE, new.ID_DIR_WARRANTES, new.ID_FILIAL, new.W_DATE, new.ID_CONTRACT,
                                    new.ID_OPERATION, new.ID_SERVICE_EVENT, JUDGE, new.OPERATION_SUBJECT,
                                    new.FOUNDATION, new.ADDITION, new.IDENTIFICATION_DATA,
                                    iif(PLACE = 1, null, old.OPERATION_SUBJECT), iif(PLACE = 1, null, old.ADDITION));
    if (COLUMN_NAME is not null) then
      exception AGENT_REFUSED 'ORDER_SHARES: ' || KIND || ' WARRANTES.' || COLUMN_NAME
                              || ' holds the words the program writes for the order';
  end
end^

set term ; ^
