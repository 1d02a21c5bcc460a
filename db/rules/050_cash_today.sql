set term ^ ;

-- Today's cash follows today's money: a cashier's automatic cash orders change with the money they
-- follow, and a day keeps its cash method. A service's money goes by its type's event, which the rule of
-- 055_service_charges.sql keeps.
--
-- The automatic orders of a day (those of a template whose code AGENT_CASH_KIND knows) are the
-- program's picture of the day's money: per branch and money category (per movement under the detailed
-- method), their sum equals what the day's operations, new loans, sales and services give that
-- category. The cashier changes, adds or deletes one only together with the money it follows, as the
-- program's regeneration does; a manual order is his. An order of any other coded template is not his
-- to write at all.
--
-- Each row a cashier writes notes how it moves its day's orders or money, per key (AGENT_CASH_MOVES:
-- the orders count up, the money down), so the notes of a key add up to how far his transaction moved
-- its difference. When his transaction commits, each key whose notes do not add up to nought is
-- compared with the whole day's sums (AGENT_CASH_KEYS): the difference the day ends with, and the one
-- it had before his rows came (the same less his notes). He may leave a key nearer to even, as it was,
-- or even; never further from even or past it. A day found uneven so lets his correct work through, and
-- the commit of the program's work reads no more than the rows it wrote. A row's part is read as the
-- day's sums read it: an order by its template's code, an operation's parts by the method (METHOD 1 the
-- summary method's categories, 2 the detailed method's single order of a movement, 0 both), a service
-- by the owner its event names.
--
-- One transaction at a time writes a day's cash. A cashier's transaction takes a branch's day at its
-- first write of a row this rule reads (AGENT_TAKE_CASH_DAY: an order or register before it is written,
-- an operation, loan, sale or charged service as it moves the day's money), and holds it to its end: a
-- second transaction of that day waits for it or fails with a conflict, whoever's it is, and the
-- program's saves take their days so before they write. His transactions that write a day's cash read
-- committed rows, so the commit judges the day as it stands, never a snapshot of before another's
-- commit; and what the day held when he took it is what he found.
--
-- A day's method is read from its registers (AGENT_DAY_REGISTERS, AGENT_DAY_METHOD), as the program
-- reads it: the summary method's day marker, the detailed method's receipt and expense registers, or,
-- without either, the office's setting. The kinds of a day's registers stay as he found them, but for
-- the program's two writes: the first registers of a day found without any, of one kind, the setting's
-- method as the commit reads it; and the removal of all of them from a day left without automatic
-- orders. Where a day's method changes so, his notes are judged under the method the day had and the
-- one it ends with.

-- The registers of a day: 0 none, 1 the summary method's day marker alone, 2 receipt or expense
-- registers alone, 3 both.
create or alter function AGENT_DAY_REGISTERS (ID_FILIAL integer, CASH_DAY date) returns smallint
as
begin
  return iif(exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY and R.ID_FILIAL is not distinct from :ID_FILIAL
                                            and R.R_TYPE = 0), 1, 0)
         + iif(exists(select * from REGISTERS R where R.R_DATE = :CASH_DAY
                                                  and R.ID_FILIAL is not distinct from :ID_FILIAL
                                                  and R.R_TYPE is distinct from 0), 2, 0);
end^

-- The office's setting ("DEFAULTS" "WarrantCalculationMethod"): 2 per movement, 1 per category.
create or alter function AGENT_SETTING_METHOD returns smallint
as
begin
  return iif(exists(select * from INI where SECTION = 'DEFAULTS' and NAME = 'WarrantCalculationMethod'
                                        and trim(VAL) = '2'), 2, 1);
end^

-- The method a day of those registers is kept by: 2 (per movement) with receipt or expense registers and
-- no day marker, the setting given (SETTING) without any register, 1 (per category) otherwise.
create or alter function AGENT_DAY_METHOD (REGISTERS smallint, SETTING smallint) returns smallint
as
begin
  if (REGISTERS = 0) then
    return SETTING;
  return iif(REGISTERS = 2, 2, 1);
end^

-- 1 when the day holds an automatic order.
create or alter function AGENT_DAY_HOLDS (ID_FILIAL integer, CASH_DAY date) returns smallint
as
begin
  return iif(exists(select * from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                     where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                       and D.CODE is not null), 1, 0);
end^

-- A branch's cash day taken by the transaction until it ends (see above): the day's lock row held, and,
-- for a cashier, what the day's registers were then and the transaction's "today". The method the setting
-- gives a day without registers is noted too: the program keeps such a day's first registers by it, and
-- the commit judges them by it, so a setting changed meanwhile applies to the days taken after. Anyone
-- may take a day (the program's saves take theirs before they write, whoever works); the cashier's rows
-- take theirs as they come. A day of no branch (a contract of none: an early release's, or an import's
-- before it stamps its branch) is a day like any other, kept apart from every branch number. A day of a
-- branch marked as imported is the import's, which replaces its days whole: with the import's key the
-- commit leaves it, and it takes no lock. A conflict met after waiting for the other transaction is tried
-- once more, so that a transaction that waits reads the other's commit and goes on; one that does not
-- wait fails with the conflict at once.
--
-- A cashier takes only the days his flows write: a day of a branch of this office or of none, today, and
-- a day before today where his key opens past days. Without it a past day is judged at his commit (its
-- rows read as before, and none of its money moved: CASH_DAYS_AGENT) but he holds nothing of it: no day
-- ahead and no past day of his makes a lock row or keeps another transaction waiting.
create or alter procedure AGENT_TAKE_CASH_DAY (ID_FILIAL integer, CASH_DAY date)
as
declare variable FILIAL_KEY integer;
declare variable NO_FILIAL smallint;
declare variable AGENT smallint;
declare variable TODAY date;
declare variable TRIES smallint = 0;
declare variable TAKEN smallint = 0;
begin
  if (CASH_DAY is null) then
    exit;
  FILIAL_KEY = coalesce(ID_FILIAL, 0);
  NO_FILIAL = iif(ID_FILIAL is null, 1, 0);
  if (exists(select * from AGENT_TAKEN_DAYS T where T.FILIAL_KEY = :FILIAL_KEY and T.NO_FILIAL = :NO_FILIAL
                                               and T.CASH_DAY = :CASH_DAY)) then
    exit;
  AGENT = iif(current_role = 'AGENTROLE', 1, 0);
  if (AGENT = 1) then
  begin
    -- The save's first step fixes its day: a statement after midnight is judged by the day it began.
    TODAY = AGENT_TODAY();
    if (ID_FILIAL is not null and not exists(select * from DIR_FILIAL where ID = :ID_FILIAL)) then
      exception AGENT_REFUSED 'WRITE_CLOSED: a cashier writes the cash of a branch of the office or of none, not '
                              || ID_FILIAL;
    if (CASH_DAY > TODAY) then
      exception AGENT_REFUSED 'WRITE_CLOSED: a cashier writes no cash of a day after today, ' || CASH_DAY;
    if (ID_FILIAL is not null and exists(select * from DIR_FILIAL where ID = :ID_FILIAL and IS_IMPORT = 1)
        and AGENT_IMPORTS(ID_FILIAL) = 1) then
    begin
      insert into AGENT_TAKEN_DAYS (FILIAL_KEY, NO_FILIAL, ID_FILIAL, CASH_DAY, IMPORTED)
        values (:FILIAL_KEY, :NO_FILIAL, :ID_FILIAL, :CASH_DAY, 1);
      exit;
    end
    if (rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') is distinct from 'READ COMMITTED') then
      exception AGENT_REFUSED 'WRITE_CLOSED: a cashier writes a day''s cash in a transaction that reads committed rows';
    if (CASH_DAY < TODAY and AGENT_KEY('CanAgentSeeCashDate') = 0) then
    begin
      insert into AGENT_TAKEN_DAYS (FILIAL_KEY, NO_FILIAL, ID_FILIAL, CASH_DAY, IMPORTED, REGISTERS, SETTING_METHOD)
        values (:FILIAL_KEY, :NO_FILIAL, :ID_FILIAL, :CASH_DAY, 0, AGENT_DAY_REGISTERS(:ID_FILIAL, :CASH_DAY),
                AGENT_SETTING_METHOD());
      exit;
    end
  end
  -- The day's first taker makes its row apart, committed at once, so that every take of the day is a
  -- change of one committed row and meets another's as such.
  if (not exists(select * from AGENT_CASH_LOCKS L where L.FILIAL_KEY = :FILIAL_KEY and L.NO_FILIAL = :NO_FILIAL
                                               and L.CASH_DAY = :CASH_DAY)) then
    in autonomous transaction do
    begin
      insert into AGENT_CASH_LOCKS (FILIAL_KEY, NO_FILIAL, CASH_DAY) values (:FILIAL_KEY, :NO_FILIAL, :CASH_DAY);
      when gdscode unique_key_violation, gdscode no_dup, gdscode deadlock, gdscode lock_conflict do
      begin
        -- Made at this moment by another transaction's first take.
      end
    end
  while (TAKEN = 0) do
  begin
    TRIES = TRIES + 1;
    begin
      update AGENT_CASH_LOCKS L set L.CASH_DAY = L.CASH_DAY
       where L.FILIAL_KEY = :FILIAL_KEY and L.NO_FILIAL = :NO_FILIAL and L.CASH_DAY = :CASH_DAY;
      if (row_count = 0) then
        insert into AGENT_CASH_LOCKS (FILIAL_KEY, NO_FILIAL, CASH_DAY) values (:FILIAL_KEY, :NO_FILIAL, :CASH_DAY);
      TAKEN = 1;
      when gdscode deadlock, gdscode update_conflict, gdscode lock_conflict, gdscode unique_key_violation,
           gdscode no_dup do
        if (TRIES >= 2) then
          exception;
    end
  end
  insert into AGENT_TAKEN_DAYS (FILIAL_KEY, NO_FILIAL, ID_FILIAL, CASH_DAY, IMPORTED, REGISTERS, SETTING_METHOD)
    values (:FILIAL_KEY, :NO_FILIAL, :ID_FILIAL, :CASH_DAY, 0,
            iif(:AGENT = 1, AGENT_DAY_REGISTERS(:ID_FILIAL, :CASH_DAY), null), AGENT_SETTING_METHOD());
end^

-- The method a day without registers is kept by in this transaction: the setting as it was when the
-- transaction took the day, or as it is now for a day it has not taken. The program reads it for a day's
-- first registers, so that they are of the kind its commit is judged by.
create or alter function AGENT_TAKEN_METHOD (ID_FILIAL integer, CASH_DAY date) returns smallint
as
declare variable METHOD smallint;
begin
  select T.SETTING_METHOD from AGENT_TAKEN_DAYS T
   where T.FILIAL_KEY = coalesce(:ID_FILIAL, 0) and T.NO_FILIAL = iif(:ID_FILIAL is null, 1, 0)
     and T.CASH_DAY = :CASH_DAY
    into :METHOD;
  return coalesce(METHOD, AGENT_SETTING_METHOD());
end^

-- One move of a day's key (a day of a branch marked as imported is the import's: the commit leaves it).
-- The row that moves it takes the day, whatever it moves.
create or alter procedure AGENT_CASH_MOVE (ID_FILIAL integer, CASH_DAY date, METHOD smallint, CODE varchar(20),
                                           SERVICE_EVENT integer, CONTRACT_ID integer, OP_ID integer, AMOUNT bigint)
as
begin
  execute procedure AGENT_TAKE_CASH_DAY(ID_FILIAL, CASH_DAY);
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
declare variable CREDITED smallint;
begin
  if (CASH_DAY is null) then
    exit;
  execute procedure AGENT_TAKE_CASH_DAY(ID_FILIAL, CASH_DAY);
  OP_SUM = coalesce(OP_SUM, 0);
  PERC = coalesce(PERC, 0);
  STORAGE = coalesce(STORAGE, 0);
  PENALTY = coalesce(PENALTY, 0);
  -- The summary method orders each part paid in above nought (a credit a closing counts coming off,
  -- AGENT_PAID_IN, asked only of an operation that counts one: a call costs more than the statement), and
  -- what a credit increase pays out; the detailed method orders a repayment with all its parts (none for a
  -- manager's closing whose credit covers the debt: its excess goes back on a manual expense order), and a
  -- credit increase's principal.
  CREDITED = iif(OP_SUM >= 0 and (STORAGE < 0 or PERC < 0 or PENALTY < 0), 1, 0);
  insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
    select :ID_FILIAL, :CASH_DAY, P.METHOD, P.CODE, -1, iif(P.METHOD = 2, :CONTRACT_ID, 0),
           iif(P.METHOD = 2, :OP_ID, 0), -:SIGN * P.AMOUNT
      from (select 1 as METHOD, cast('RECEIPT_DEPOSIT' as varchar(20)) as CODE,
                   iif(:CREDITED = 1, AGENT_PAID_IN(0, :OP_SUM, :STORAGE, :PERC, :PENALTY), maxvalue(:OP_SUM, 0))
                     as AMOUNT from RDB$DATABASE
            union all select 1, 'RECEIPT_STORAGE',
                             iif(:CREDITED = 1, AGENT_PAID_IN(1, :OP_SUM, :STORAGE, :PERC, :PENALTY),
                                 maxvalue(:STORAGE, 0))
                        from RDB$DATABASE
            union all select 1, 'RECEIPT_PERCENT',
                             iif(:CREDITED = 1, AGENT_PAID_IN(2, :OP_SUM, :STORAGE, :PERC, :PENALTY),
                                 maxvalue(:PERC, 0))
                        from RDB$DATABASE
            union all select 1, 'RECEIPT_PENALTY',
                             iif(:CREDITED = 1, AGENT_PAID_IN(3, :OP_SUM, :STORAGE, :PERC, :PENALTY),
                                 maxvalue(:PENALTY, 0))
                        from RDB$DATABASE
            union all select 1, 'EXPENSE_DEPOSIT', iif(:OP_SUM < 0, -:OP_SUM, 0) from RDB$DATABASE
            union all select 2, iif(:OP_SUM < 0, 'EXPENSE_DEPOSIT', 'RECEIPT_DEPOSIT'),
                             iif(:OP_SUM < 0, -:OP_SUM, maxvalue(:OP_SUM + :STORAGE + :PERC + :PENALTY, 0))
                        from RDB$DATABASE) P
     where P.AMOUNT <> 0;
end^

-- A service's part: received above nought, paid out below, on the day of the service, in the branch of
-- the contract it was charged with, directly (events 0 and 3) or through an operation (1, 2, 4). Without
-- its owner (yet) it counts in no day: the owner's row brings it when it comes.
create or alter procedure AGENT_CASH_SERVICE (ID_SERVICE integer, ID_OBJ integer, CASH_DAY date, PRICE bigint,
                                              SIGN smallint)
as
declare variable FILIAL integer;
declare variable CONTRACT_ID integer;
declare variable EVENT integer;
begin
  if (CASH_DAY is null) then
    exit;
  select C.FILIAL_ID, C.CONTRACT_ID, DAS.ID_EVENT
    from DIR_ADD_SERVICES DAS
         left join PENALTY_OPERATIONS O on DAS.ID_EVENT in (1, 2, 4) and O.OP_ID = :ID_OBJ
         join PENALTY_CONTRACTS C on C.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), :ID_OBJ, O.DEPOSIT_ID)
   where DAS.ID = :ID_SERVICE and DAS.ID_EVENT between 0 and 4
    into :FILIAL, :CONTRACT_ID, :EVENT;
  if (row_count = 0) then
    exit;
  execute procedure AGENT_CASH_MOVE(FILIAL, CASH_DAY, 0, iif(PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), EVENT,
                                    CONTRACT_ID, iif(EVENT in (1, 2, 4), ID_OBJ, 0), -SIGN * abs(PRICE));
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

-- An automatic order: counted by its template's code, and apart when its type is not its template's. An
-- order of a template with any other code is none of the cashier's flows.
create or alter procedure AGENT_CASH_ORDER (ID_DIR_WARRANTES integer, ID_FILIAL integer, W_DATE date, W_TYPE integer,
                                            W_SUM bigint, ID_CONTRACT integer, ID_OPERATION integer,
                                            ID_SERVICE_EVENT integer, SIGN smallint)
as
declare variable CODE varchar(80);
declare variable TEMPLATE_TYPE integer;
declare variable BY_EVENT smallint;
begin
  select CODE, W_TYPE from DIR_WARRANTES where ID = :ID_DIR_WARRANTES into :CODE, :TEMPLATE_TYPE;
  if (CODE is null) then
    exit;
  BY_EVENT = AGENT_CASH_KIND(CODE);
  if (BY_EVENT is null) then
    exception AGENT_REFUSED 'WRITE_CLOSED: a cashier''s flows write no order of the template ' || CODE;
  execute procedure AGENT_CASH_MOVE(ID_FILIAL, W_DATE, 0, CODE, iif(BY_EVENT = 1, coalesce(ID_SERVICE_EVENT, -1), -1),
                                    ID_CONTRACT, ID_OPERATION, SIGN * coalesce(W_SUM, 0));
  if (W_TYPE is distinct from TEMPLATE_TYPE) then
    execute procedure AGENT_CASH_MOVE(ID_FILIAL, W_DATE, 0, 'W_TYPE', -1, 0, 0, SIGN);
end^

-- Where a day's automatic orders and its money differ under a method: per key, the orders' sum less the
-- money's. Method 2 keeps a day per movement (contract, operation, kind, services event), method 1 per
-- kind and services event. An automatic order of another type than its template is a difference of its
-- own ('W_TYPE'): the cash book would count it on the other side. Every row is read by the day's index
-- that holds the branch (an operation and a service by the branch they keep, their contract's asked all
-- the same), so a branch's commit reads no other branch's day. The plans are named: a commit's trigger
-- is compiled as its connection opens, and the engine would choose among the indices of the date by
-- the rows the tables held then.
create or alter procedure AGENT_CASH_KEYS (ID_FILIAL integer, CASH_DAY date, METHOD smallint)
returns (CODE varchar(20), SERVICE_EVENT integer, CONTRACT_ID integer, OP_ID integer, DIFF bigint)
as
begin
  if (METHOD = 2) then
    for select K.CODE, K.SERVICE_EVENT, K.CONTRACT_ID, K.OP_ID, sum(K.AMOUNT)
          from (select D.CODE, iif(AGENT_CASH_KIND(D.CODE) = 1, coalesce(W.ID_SERVICE_EVENT, -1), -1) as SERVICE_EVENT,
                       coalesce(W.ID_CONTRACT, 0) as CONTRACT_ID, coalesce(W.ID_OPERATION, 0) as OP_ID,
                       cast(coalesce(W.W_SUM, 0) as bigint) as AMOUNT
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and AGENT_CASH_KIND(D.CODE) is not null
                union all
                select 'W_TYPE', -1, 0, 0, 1
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE is not null and W.W_TYPE is distinct from D.W_TYPE
                -- A repayment's order takes all its parts, none when a manager's closing counts a credit
                -- that covers them; a credit increase's pays out its principal.
                union all
                select iif(coalesce(O.OP_SUM, 0) < 0, 'EXPENSE_DEPOSIT', 'RECEIPT_DEPOSIT'), -1, O.DEPOSIT_ID,
                       O.OP_ID,
                       -iif(coalesce(O.OP_SUM, 0) < 0, -cast(O.OP_SUM as bigint),
                            maxvalue(cast(coalesce(O.OP_SUM, 0) as bigint) + coalesce(O.OP_STORAGE_SUM, 0)
                                     + coalesce(O.OP_PERC_SUM, 0) + coalesce(O.OP_PENALTY_SUM, 0), 0))
                  from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
                 where O.OP_DATE = :CASH_DAY and O.FILIAL_ID is not distinct from :ID_FILIAL
                   and C.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (O index (IDX_PENALTY_OPERATIONS_DAY), C index (PK_PENALTY_CONTRACTS))
                union all
                select 'EXPENSE_DEPOSIT', -1, C.CONTRACT_ID, 0, -cast(coalesce(P.DEPOSIT_SUM, 0) as bigint)
                  from PENALTY_CONTRACTS C left join PENALTY_DEPOSITS P on P.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (C index (IDX_PENALTY_CONTRACTS_DAY), P index (PK_PENALTY_DEPOSITS))
                union all
                select 'RECEIPT_SALE', -1, C.CONTRACT_ID, 0, -cast(coalesce(S.SALE_SUM, 0) as bigint)
                  from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_CLOSE = :CASH_DAY and S.IS_CREATE_WARRANT = 1
                   and C.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (C index (IDX_PENALTY_CONTRACTS_CLOSE_DAY), S index (PK_SALES))
                -- Services belong to a contract (events 0 and 3) or to an operation (1, 2, 4).
                union all
                select iif(A.PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), DAS.ID_EVENT, PC.CONTRACT_ID,
                       iif(DAS.ID_EVENT in (1, 2, 4), A.ID_OBJ, 0), -abs(cast(A.PRICE as bigint))
                  from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                       left join PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, PO.DEPOSIT_ID)
                 where A.DATA = :CASH_DAY and A.FILIAL_ID is not distinct from :ID_FILIAL and A.PRICE <> 0
                   and DAS.ID_EVENT between 0 and 4
                   and PC.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (join (join (A index (IDX_ADD_SERVICES_DAY), DAS index (PK_DIR_ADD_SERVICES)),
                                   PO index (PK_PENALTY_OPERATIONS)), PC index (PK_PENALTY_CONTRACTS))) K
         group by K.CODE, K.SERVICE_EVENT, K.CONTRACT_ID, K.OP_ID
        having sum(K.AMOUNT) <> 0
          into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID, :DIFF
    do
      suspend;
  else
    for select K.CODE, K.SERVICE_EVENT, 0, 0, sum(K.AMOUNT)
          from (select D.CODE, iif(AGENT_CASH_KIND(D.CODE) = 1, coalesce(W.ID_SERVICE_EVENT, -1), -1) as SERVICE_EVENT,
                       cast(coalesce(W.W_SUM, 0) as bigint) as AMOUNT
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and AGENT_CASH_KIND(D.CODE) is not null
                union all
                select 'W_TYPE', -1, 1
                  from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES
                 where W.W_DATE = :CASH_DAY and W.ID_FILIAL is not distinct from :ID_FILIAL
                   and D.CODE is not null and W.W_TYPE is distinct from D.W_TYPE
                -- Each part of the day's operations in its own order: what is paid in above nought (a
                -- credit a closing counts coming off, AGENT_PAID_IN, asked only of such a closing), what a
                -- credit increase pays out below.
                union all
                select N.CODE, -1,
                       -coalesce(decode(N.CODE, 'RECEIPT_DEPOSIT', T.DEPOSIT, 'RECEIPT_PERCENT', T.PERC,
                                        'RECEIPT_STORAGE', T.STORAGE, 'RECEIPT_PENALTY', T.PENALTY, T.PAID_OUT), 0)
                  from (select sum(iif(O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0,
                                       AGENT_PAID_IN(0, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM),
                                       iif(O.OP_SUM > 0, O.OP_SUM, 0))) as DEPOSIT,
                               sum(iif(O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0,
                                       AGENT_PAID_IN(2, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM),
                                       iif(O.OP_PERC_SUM > 0, O.OP_PERC_SUM, 0))) as PERC,
                               sum(iif(O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0,
                                       AGENT_PAID_IN(1, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM),
                                       iif(O.OP_STORAGE_SUM > 0, O.OP_STORAGE_SUM, 0))) as STORAGE,
                               sum(iif(O.OP_STORAGE_SUM < 0 or O.OP_PERC_SUM < 0 or O.OP_PENALTY_SUM < 0,
                                       AGENT_PAID_IN(3, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, O.OP_PENALTY_SUM),
                                       iif(O.OP_PENALTY_SUM > 0, O.OP_PENALTY_SUM, 0))) as PENALTY,
                               sum(iif(O.OP_SUM < 0, -O.OP_SUM, 0)) as PAID_OUT
                          from PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID
                         where O.OP_DATE = :CASH_DAY and O.FILIAL_ID is not distinct from :ID_FILIAL
                           and C.FILIAL_ID is not distinct from :ID_FILIAL
                          plan join (O index (IDX_PENALTY_OPERATIONS_DAY), C index (PK_PENALTY_CONTRACTS))) T
                       cross join (select 'RECEIPT_DEPOSIT' as CODE from RDB$DATABASE
                                   union all select 'RECEIPT_PERCENT' from RDB$DATABASE
                                   union all select 'RECEIPT_STORAGE' from RDB$DATABASE
                                   union all select 'RECEIPT_PENALTY' from RDB$DATABASE
                                   union all select 'EXPENSE_DEPOSIT' from RDB$DATABASE) N
                union all
                select 'EXPENSE_DEPOSIT', -1, -coalesce(sum(cast(P.DEPOSIT_SUM as bigint)), 0)
                  from PENALTY_CONTRACTS C join PENALTY_DEPOSITS P on P.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_DATE = :CASH_DAY and C.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (C index (IDX_PENALTY_CONTRACTS_DAY), P index (PK_PENALTY_DEPOSITS))
                union all
                select 'RECEIPT_SALE', -1, -coalesce(sum(cast(S.SALE_SUM as bigint)), 0)
                  from PENALTY_CONTRACTS C join SALES S on S.CONTRACT_ID = C.CONTRACT_ID
                 where C.CONTRACT_CLOSE = :CASH_DAY and S.IS_CREATE_WARRANT = 1
                   and C.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (C index (IDX_PENALTY_CONTRACTS_CLOSE_DAY), S index (PK_SALES))
                union all
                select iif(A.PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'), DAS.ID_EVENT,
                       -abs(cast(A.PRICE as bigint))
                  from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
                       left join PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, PO.DEPOSIT_ID)
                 where A.DATA = :CASH_DAY and A.FILIAL_ID is not distinct from :ID_FILIAL and A.PRICE <> 0
                   and DAS.ID_EVENT between 0 and 4
                   and PC.FILIAL_ID is not distinct from :ID_FILIAL
                  plan join (join (join (A index (IDX_ADD_SERVICES_DAY), DAS index (PK_DIR_ADD_SERVICES)),
                                   PO index (PK_PENALTY_OPERATIONS)), PC index (PK_PENALTY_CONTRACTS))) K
         group by K.CODE, K.SERVICE_EVENT
        having sum(K.AMOUNT) <> 0
          into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID, :DIFF
    do
      suspend;
end^

create or alter trigger WARRANTES_CASH_AGENT for WARRANTES active after insert or update or delete position 7
as
declare variable CODE varchar(80);
declare variable BY_EVENT smallint;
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
    if (new.W_DATE is null or coalesce(new.W_SUM, 0) = coalesce(old.W_SUM, 0)) then
      exit;
    select CODE from DIR_WARRANTES where ID = new.ID_DIR_WARRANTES into :CODE;
    if (CODE is null) then
      exit;
    BY_EVENT = AGENT_CASH_KIND(CODE);
    if (BY_EVENT is null) then
      exception AGENT_REFUSED 'WRITE_CLOSED: a cashier''s flows write no order of the template ' || CODE;
    insert into AGENT_CASH_MOVES (ID_FILIAL, CASH_DAY, METHOD, CODE, SERVICE_EVENT, CONTRACT_ID, OP_ID, AMOUNT)
      values (new.ID_FILIAL, new.W_DATE, 0, :CODE, iif(:BY_EVENT = 1, coalesce(new.ID_SERVICE_EVENT, -1), -1),
              coalesce(new.ID_CONTRACT, 0), coalesce(new.ID_OPERATION, 0),
              cast(coalesce(new.W_SUM, 0) as bigint) - coalesce(old.W_SUM, 0));
    exit;
  end
  if (not inserting) then
    execute procedure AGENT_CASH_ORDER(old.ID_DIR_WARRANTES, old.ID_FILIAL, old.W_DATE, old.W_TYPE, old.W_SUM,
                                       old.ID_CONTRACT, old.ID_OPERATION, old.ID_SERVICE_EVENT, -1);
  if (not deleting) then
    execute procedure AGENT_CASH_ORDER(new.ID_DIR_WARRANTES, new.ID_FILIAL, new.W_DATE, new.W_TYPE, new.W_SUM,
                                       new.ID_CONTRACT, new.ID_OPERATION, new.ID_SERVICE_EVENT, 1);
end^

-- An operation's money is that of the branch it keeps, its contract's, on its day; a new one brings the
-- services already written for it. One that follows its contract to another branch (the import stamping
-- the branch of a contract it wrote without one) takes its money, and its services', along.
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
          and new.OP_ID is not distinct from old.OP_ID and new.FILIAL_ID is not distinct from old.FILIAL_ID)) then
    exit;
  if (not inserting) then
  begin
    execute procedure AGENT_CASH_OPERATION(old.FILIAL_ID, old.OP_DATE, old.DEPOSIT_ID, old.OP_ID, old.OP_SUM,
                                           old.OP_PERC_SUM, old.OP_STORAGE_SUM, old.OP_PENALTY_SUM, -1);
    if (deleting or new.OP_ID is distinct from old.OP_ID or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID
        or new.FILIAL_ID is distinct from old.FILIAL_ID) then
      for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
           where A.ID_OBJ = old.OP_ID and DAS.ID_EVENT in (1, 2, 4)
            into :ID_SERVICE, :SERVICE_DAY, :PRICE
      do
        execute procedure AGENT_CASH_MOVE(old.FILIAL_ID, SERVICE_DAY, 0, iif(PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'),
                                          (select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE),
                                          old.DEPOSIT_ID, old.OP_ID, abs(PRICE));
  end
  if (not deleting) then
  begin
    execute procedure AGENT_CASH_OPERATION(new.FILIAL_ID, new.OP_DATE, new.DEPOSIT_ID, new.OP_ID, new.OP_SUM,
                                           new.OP_PERC_SUM, new.OP_STORAGE_SUM, new.OP_PENALTY_SUM, 1);
    if (inserting or new.OP_ID is distinct from old.OP_ID or new.DEPOSIT_ID is distinct from old.DEPOSIT_ID
        or new.FILIAL_ID is distinct from old.FILIAL_ID) then
      for select A.ID_SERVICE, A.DATA, A.PRICE from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE
           where A.ID_OBJ = new.OP_ID and DAS.ID_EVENT in (1, 2, 4)
            into :ID_SERVICE, :SERVICE_DAY, :PRICE
      do
        execute procedure AGENT_CASH_MOVE(new.FILIAL_ID, SERVICE_DAY, 0, iif(PRICE > 0, 'RECEIPT_SERVICE', 'EXPENSE_SERVICE'),
                                          (select ID_EVENT from DIR_ADD_SERVICES where ID = :ID_SERVICE),
                                          new.DEPOSIT_ID, new.OP_ID, -abs(PRICE));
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

-- An order or a register takes its day before it is written, so that what the day held when taken is
-- what his transaction found.
create or alter trigger WARRANTES_DAY_AGENT for WARRANTES active before insert or update or delete position 4
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (not inserting) then
    execute procedure AGENT_TAKE_CASH_DAY(old.ID_FILIAL, old.W_DATE);
  -- An update that keeps the day and branch took them by its old row.
  if (inserting or (updating and (new.ID_FILIAL is distinct from old.ID_FILIAL
                                  or new.W_DATE is distinct from old.W_DATE))) then
    execute procedure AGENT_TAKE_CASH_DAY(new.ID_FILIAL, new.W_DATE);
end^

create or alter trigger REGISTERS_DAY_AGENT for REGISTERS active before insert or update or delete position 4
as
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  if (not inserting) then
    execute procedure AGENT_TAKE_CASH_DAY(old.ID_FILIAL, old.R_DATE);
  if (not deleting) then
    execute procedure AGENT_TAKE_CASH_DAY(new.ID_FILIAL, new.R_DATE);
end^

-- A register is one of the three kinds the program writes.
create or alter trigger REGISTERS_METHOD_AGENT for REGISTERS active before insert or update position 6
as
begin
  if (current_role = 'AGENTROLE' and new.R_TYPE is distinct from 0 and new.R_TYPE is distinct from 1
      and new.R_TYPE is distinct from 2) then
    exception AGENT_REFUSED 'WRITE_CLOSED: a register is a day marker (0), a receipt (1) or an expense register (2)';
end^

-- A day marker is numbered -1, a receipt or expense register from nought, of a pledge type as its keys are,
-- as the program numbers them and its register window keeps them. After the list's checks, which tell a
-- past day's register frozen; the import's rows are the import's.
create or alter trigger REGISTERS_NUMBER_AGENT for REGISTERS active before insert or update position 31
as
begin
  if (current_role = 'AGENTROLE'
      and (inserting or new.R_NUMBER is distinct from old.R_NUMBER or new.R_SUBJ_TYPE is distinct from old.R_SUBJ_TYPE)
      and ((new.R_TYPE = 0 and new.R_NUMBER is distinct from -1) or (new.R_TYPE <> 0 and new.R_NUMBER < 0)
           or new.R_SUBJ_TYPE < 0)
      and AGENT_IMPORTS(new.ID_FILIAL) = 0) then
    exception AGENT_REFUSED 'NUMBER_RANGE: REGISTERS.R_NUMBER holds -1 for a day marker, a register''s number '
                            || 'and pledge type from nought';
end^

-- The commit of a cashier's transaction, over the days it took, as they stand now. The kinds of a day's
-- registers stay as he found them, but for the first registers of a day found without any, of one kind,
-- the setting's method, and for a day left with neither registers nor automatic orders. Each key of a
-- day his rows moved comes no further from even: judged by the day's method, and by the one it had too
-- where that changed.
create or alter trigger CASH_DAYS_AGENT active on transaction commit position 7
as
declare variable FILIAL integer;
declare variable CASH_DAY date;
declare variable REGISTERS smallint;
declare variable FOUND_REGISTERS smallint;
declare variable METHOD smallint;
declare variable FOUND_METHOD smallint;
declare variable SETTING smallint;
declare variable JUDGED smallint;
declare variable CODE varchar(20);
declare variable SERVICE_EVENT integer;
declare variable CONTRACT_ID integer;
declare variable OP_ID integer;
declare variable MOVED bigint;
declare variable DIFF bigint;
declare variable HELD smallint;
begin
  if (current_role <> 'AGENTROLE') then
    exit;
  for select ID_FILIAL, CASH_DAY, REGISTERS, SETTING_METHOD from AGENT_TAKEN_DAYS where IMPORTED = 0
       into :FILIAL, :CASH_DAY, :FOUND_REGISTERS, :SETTING
  do
  begin
    -- A day before today that his key does not open is held by nobody: none of its money is his, and a
    -- rebuild of it moves nothing (040_past_cash.sql judges its rows).
    HELD = iif(CASH_DAY < AGENT_TODAY() and AGENT_KEY('CanAgentSeeCashDate') = 0, 0, 1);
    REGISTERS = AGENT_DAY_REGISTERS(FILIAL, CASH_DAY);
    METHOD = AGENT_DAY_METHOD(REGISTERS, SETTING);
    FOUND_METHOD = AGENT_DAY_METHOD(FOUND_REGISTERS, SETTING);
    if (REGISTERS <> FOUND_REGISTERS
        and not (REGISTERS = 0 and AGENT_DAY_HOLDS(FILIAL, CASH_DAY) = 0)
        and not (FOUND_REGISTERS = 0 and REGISTERS in (1, 2) and METHOD = SETTING)) then
      exception AGENT_REFUSED 'CASH_METHOD: a cashier keeps the kinds of a day''s registers but for the program''s '
                              || 'first registers of a day and the removal of an empty day''s, ' || CASH_DAY;
    for select J.METHOD from (select :METHOD as METHOD from RDB$DATABASE
                              union select :FOUND_METHOD from RDB$DATABASE) J
          into :JUDGED
    do
      for select M.CODE, M.SERVICE_EVENT, iif(:JUDGED = 2, M.CONTRACT_ID, 0), iif(:JUDGED = 2, M.OP_ID, 0),
                 sum(M.AMOUNT)
            from AGENT_CASH_MOVES M
           where M.CASH_DAY = :CASH_DAY and M.ID_FILIAL is not distinct from :FILIAL and M.METHOD in (0, :JUDGED)
           group by 1, 2, 3, 4
          having sum(M.AMOUNT) <> 0
            into :CODE, :SERVICE_EVENT, :CONTRACT_ID, :OP_ID, :MOVED
      do
      begin
        if (HELD = 0) then
          exception AGENT_REFUSED 'PAST_CASH_DAY: a cashier may not change the cash of a day before today, '
                                  || CASH_DAY;
        -- The key's difference now, and before his rows came: DIFF - MOVED.
        DIFF = coalesce((select X.DIFF from AGENT_CASH_KEYS(:FILIAL, :CASH_DAY, :JUDGED) X
                          where X.CODE = :CODE and X.SERVICE_EVENT = :SERVICE_EVENT
                            and X.CONTRACT_ID = :CONTRACT_ID and X.OP_ID = :OP_ID), 0);
        if (DIFF <> 0 and (sign(DIFF) <> sign(DIFF - MOVED) or abs(DIFF) > abs(DIFF - MOVED))) then
          exception AGENT_REFUSED 'CASH_ORDERS: a cashier''s change leaves the automatic cash orders of ' || CASH_DAY
                                  || ' further from their money (' || CODE || ')';
      end
  end
end^

set term ; ^
