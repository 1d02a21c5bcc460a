-- Cash orders of the demo contracts under the summary method: for every day with a money
-- movement the hidden day marker and one order per category with an amount, numbered from the
-- branch counters, as the program's own regeneration of those days would leave them. The day of the
-- newest contract is kept by the detailed method instead (below).

set term ^ ;
execute block
as
  declare variable BRANCH integer;
  declare variable ON_DAY date;
  declare variable MARKER integer;
  declare variable AMOUNT integer;
  declare variable NUMS varchar(1000);
  declare variable BASE integer;
  declare variable PERC integer;
  declare variable STORAGE integer;
  declare variable PENALTY integer;
  declare variable BASE_NUMS varchar(1000);
  declare variable PERC_NUMS varchar(1000);
  declare variable STORAGE_NUMS varchar(1000);
  declare variable PENALTY_NUMS varchar(1000);
  declare variable PERC_CLOSED varchar(1000);
  declare variable STORAGE_CLOSED varchar(1000);
  declare variable PENALTY_CLOSED varchar(1000);
  declare variable DETAILED date;

  -- One order of the day for the automatic template CODE, with the Russian template texts.
  declare procedure PUT_ORDER (BRANCH integer, ON_DAY date, MARKER integer, CODE varchar(80), AMOUNT integer,
                               NUMS varchar(1000), CLOSED varchar(1000))
  as
    declare variable TEMPLATE integer;
    declare variable W_TYPE integer;
    declare variable ACCOUNT varchar(80);
    declare variable FOUNDATION varchar(255);
    declare variable SUBJECT varchar(1300);
    declare variable NUM_GIVEN integer;
  begin
    if (coalesce(AMOUNT, 0) = 0) then exit;
    select W.ID, W.W_TYPE, W.ACCOUNT_NUMBER, L.FOUNDATION, L.OPERATION_SUBJECT
      from DIR_WARRANTES W join DIR_WARRANTES_LANGS L on L.ID_REC = W.ID and L.ID_LANG = 1
     where W.CODE = :CODE
      into :TEMPLATE, :W_TYPE, :ACCOUNT, :FOUNDATION, :SUBJECT;
    select iif(:W_TYPE = 0, WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC) from DIR_FILIAL where ID = :BRANCH
      into :NUM_GIVEN;
    insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, NUMBER, W_DATE, W_TYPE, ACCOUNT_NUMBER, W_SUM,
                           OPERATION_SUBJECT, FOUNDATION, ADDITION, IDENTIFICATION_DATA, ID_REGISTER)
      values (:TEMPLATE, :BRANCH, :NUM_GIVEN, :ON_DAY, :W_TYPE, :ACCOUNT, :AMOUNT, :SUBJECT || ' ' || coalesce(:NUMS, ''),
              :FOUNDATION,
              iif(:CODE in ('RECEIPT_PERCENT', 'RECEIPT_STORAGE', 'RECEIPT_PENALTY'),
                  iif(:CLOSED is null, '', :SUBJECT || ' ' || :CLOSED), :SUBJECT || ' ' || coalesce(:NUMS, '')),
              '', :MARKER);
    if (W_TYPE = 0) then
      update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = WNT_RECEIPT_NUM_AUTOINC + 1 where ID = :BRANCH;
    else
      update DIR_FILIAL set WNT_EXPENSE_NUM_AUTOINC = WNT_EXPENSE_NUM_AUTOINC + 1 where ID = :BRANCH;
  end
begin
  select ID from DIR_FILIAL where IS_CURENT = 1 into :BRANCH;
  select max(CONTRACT_DATE) from PENALTY_CONTRACTS where FILIAL_ID = :BRANCH into :DETAILED;
  for select ON_DAY from (
        select CONTRACT_DATE as ON_DAY from PENALTY_CONTRACTS where FILIAL_ID = :BRANCH
        union
        select O.OP_DATE from PENALTY_OPERATIONS O
          join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = O.DEPOSIT_ID and PC.FILIAL_ID = :BRANCH
        union
        select PC.CONTRACT_CLOSE from PENALTY_CONTRACTS PC
          join SALES S on S.CONTRACT_ID = PC.CONTRACT_ID and S.IS_CREATE_WARRANT = 1
         where PC.FILIAL_ID = :BRANCH)
      order by ON_DAY
      into :ON_DAY
  do
  begin
    if (ON_DAY = DETAILED) then continue;
    MARKER = gen_id(GEN_REGISTERS_ID, 1);
    insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:MARKER, :BRANCH, 0, -1, :ON_DAY);

    -- Receipts of the day's payments by category, with the contracts of each category closed that day.
    select sum(iif(PO.OP_SUM > 0, PO.OP_SUM, 0)), sum(iif(PO.OP_PERC_SUM > 0, PO.OP_PERC_SUM, 0)),
           sum(iif(PO.OP_STORAGE_SUM > 0, PO.OP_STORAGE_SUM, 0)), sum(iif(PO.OP_PENALTY_SUM > 0, PO.OP_PENALTY_SUM, 0)),
           list(distinct iif(PO.OP_SUM > 0, PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_PERC_SUM > 0, PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_STORAGE_SUM > 0, PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_PENALTY_SUM > 0, PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_PERC_SUM > 0 and PC.CONTRACT_CLOSE = :ON_DAY and PC.CONTRACT_STATE = 1,
                             PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_STORAGE_SUM > 0 and PC.CONTRACT_CLOSE = :ON_DAY and PC.CONTRACT_STATE = 1,
                             PC.CONTRACT_NUM, null), '; '),
           list(distinct iif(PO.OP_PENALTY_SUM > 0 and PC.CONTRACT_CLOSE = :ON_DAY and PC.CONTRACT_STATE = 1,
                             PC.CONTRACT_NUM, null), '; ')
      from PENALTY_CONTRACTS PC join PENALTY_OPERATIONS PO on PO.DEPOSIT_ID = PC.CONTRACT_ID
     where PO.OP_DATE = :ON_DAY and PC.FILIAL_ID = :BRANCH
      into :BASE, :PERC, :STORAGE, :PENALTY, :BASE_NUMS, :PERC_NUMS, :STORAGE_NUMS, :PENALTY_NUMS,
           :PERC_CLOSED, :STORAGE_CLOSED, :PENALTY_CLOSED;
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'RECEIPT_DEPOSIT', :BASE, :BASE_NUMS, null);
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'RECEIPT_PERCENT', :PERC, :PERC_NUMS, :PERC_CLOSED);
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'RECEIPT_STORAGE', :STORAGE, :STORAGE_NUMS, :STORAGE_CLOSED);
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'RECEIPT_PENALTY', :PENALTY, :PENALTY_NUMS, :PENALTY_CLOSED);

    select sum(S.SALE_SUM), list(distinct PC.CONTRACT_NUM, '; ')
      from SALES S join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = S.CONTRACT_ID
     where PC.CONTRACT_CLOSE = :ON_DAY and S.IS_CREATE_WARRANT = 1 and PC.FILIAL_ID = :BRANCH
      into :AMOUNT, :NUMS;
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'RECEIPT_SALE', :AMOUNT, :NUMS, null);

    -- Money paid out: loans of the contracts of the day and loan increases (negative OP_SUM).
    select coalesce((select sum(PD.DEPOSIT_SUM) from PENALTY_DEPOSITS PD
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PD.CONTRACT_ID
                      where PC.CONTRACT_DATE = :ON_DAY and PC.FILIAL_ID = :BRANCH), 0)
         - coalesce((select sum(PO.OP_SUM) from PENALTY_OPERATIONS PO
                       join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID
                      where PO.OP_DATE = :ON_DAY and PO.OP_SUM < 0 and PC.FILIAL_ID = :BRANCH), 0),
           (select list(distinct PC.CONTRACT_NUM, '; ') from PENALTY_CONTRACTS PC
             where PC.FILIAL_ID = :BRANCH
               and (PC.CONTRACT_DATE = :ON_DAY
                    or exists (select 1 from PENALTY_OPERATIONS PO
                                where PO.DEPOSIT_ID = PC.CONTRACT_ID and PO.OP_DATE = :ON_DAY and PO.OP_SUM < 0)))
      from RDB$DATABASE
      into :AMOUNT, :NUMS;
    execute procedure PUT_ORDER(:BRANCH, :ON_DAY, :MARKER, 'EXPENSE_DEPOSIT', :AMOUNT, :NUMS, null);
  end
end^
set term ; ^

-- The day of the newest contract under the detailed method: its loan was paid out with the valuation
-- service charged, so the day holds an expense register with the loan's order and a receipt register
-- with the service's order, numbered from the branch counters in the order the program makes them.
set term ^ ;
execute block
as
  declare variable BRANCH integer;
  declare variable ON_DAY date;
  declare variable CONTRACT integer;
  declare variable PLEDGE integer;
  declare variable LOAN integer;
  declare variable CLIENT varchar(80);
  declare variable PASSPORT varchar(1000);
  declare variable GROUND varchar(255);
  declare variable SERVICE integer;
  declare variable SERVICE_NAME varchar(255);
  declare variable PRICE integer;
  declare variable REG integer;
  declare variable NUM_GIVEN integer;
  declare variable TEMPLATE integer;
  declare variable ACCOUNT varchar(80);
  declare variable FOUNDATION varchar(255);
begin
  select ID from DIR_FILIAL where IS_CURENT = 1 into :BRANCH;
  select max(CONTRACT_DATE) from PENALTY_CONTRACTS where FILIAL_ID = :BRANCH into :ON_DAY;
  for select PC.CONTRACT_ID, PD.DEPOSIT_TYPE, PD.DEPOSIT_SUM, C.CLIENT_NAME,
             'Паспорт ' || coalesce(C.CLIENT_PASSPORT_SN, '') || ' ' || coalesce(C.CLIENT_PASSPORT_NUM, '') ||
             ' Виданий ' || coalesce(C.CLIENT_PASSPORT_INFO, '') || ' ' || coalesce(C.CLIENT_PASSPORT_DATE, ''),
             'Договор № ' || PC.CONTRACT_NUM || ' от ' ||
             lpad(extract(day from PC.CONTRACT_DATE), 2, '0') || '.' || lpad(extract(month from PC.CONTRACT_DATE), 2, '0') ||
             '.' || extract(year from PC.CONTRACT_DATE) || ' г.'
        from PENALTY_CONTRACTS PC
        join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = PC.CONTRACT_ID
        join CLIENTS C on C.CLIENT_ID = PC.CLIENT_ID
       where PC.FILIAL_ID = :BRANCH and PC.CONTRACT_DATE = :ON_DAY
       order by PC.CONTRACT_ID
        into :CONTRACT, :PLEDGE, :LOAN, :CLIENT, :PASSPORT, :GROUND
  do
  begin
    -- The loan, in the day's expense register of the pledge type.
    REG = null;
    select ID from REGISTERS where ID_FILIAL = :BRANCH and R_DATE = :ON_DAY and R_TYPE = 2 and R_SUBJ_TYPE = :PLEDGE
      into :REG;
    if (REG is null) then
    begin
      select REG_EXPENSE_NUM_AUTOINC from DIR_FILIAL where ID = :BRANCH into :NUM_GIVEN;
      update DIR_FILIAL set REG_EXPENSE_NUM_AUTOINC = REG_EXPENSE_NUM_AUTOINC + 1 where ID = :BRANCH;
      REG = gen_id(GEN_REGISTERS_ID, 1);
      insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE)
        values (:REG, :BRANCH, 2, :NUM_GIVEN, :ON_DAY, :PLEDGE);
    end
    select W.ID, W.ACCOUNT_NUMBER, L.FOUNDATION
      from DIR_WARRANTES W join DIR_WARRANTES_LANGS L on L.ID_REC = W.ID and L.ID_LANG = 1
     where W.CODE = 'EXPENSE_DEPOSIT'
      into :TEMPLATE, :ACCOUNT, :FOUNDATION;
    select WNT_EXPENSE_NUM_AUTOINC from DIR_FILIAL where ID = :BRANCH into :NUM_GIVEN;
    update DIR_FILIAL set WNT_EXPENSE_NUM_AUTOINC = WNT_EXPENSE_NUM_AUTOINC + 1 where ID = :BRANCH;
    insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, NUMBER, W_DATE, W_TYPE, ACCOUNT_NUMBER, W_SUM,
                           OPERATION_SUBJECT, FOUNDATION, ADDITION, IDENTIFICATION_DATA, ID_CONTRACT, ID_REGISTER)
      values (:TEMPLATE, :BRANCH, :NUM_GIVEN, :ON_DAY, 1, :ACCOUNT, :LOAN, :CLIENT, :FOUNDATION || '. ' || :GROUND,
              ' ', :PASSPORT, :CONTRACT, :REG);

    -- The valuation of the pledge, charged when the contract was made, in the receipt register.
    select ID, NAME from DIR_ADD_SERVICES where CODE = 'VALUATION' into :SERVICE, :SERVICE_NAME;
    PRICE = 2000;
    insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE)
      values (gen_id(GEN_ADD_SERVICES_ID, 1), :SERVICE, :SERVICE_NAME, :CONTRACT, :ON_DAY, :PRICE);
    REG = null;
    select ID from REGISTERS where ID_FILIAL = :BRANCH and R_DATE = :ON_DAY and R_TYPE = 1 and R_SUBJ_TYPE = :PLEDGE
      into :REG;
    if (REG is null) then
    begin
      select REG_RECEIPT_NUM_AUTOINC from DIR_FILIAL where ID = :BRANCH into :NUM_GIVEN;
      update DIR_FILIAL set REG_RECEIPT_NUM_AUTOINC = REG_RECEIPT_NUM_AUTOINC + 1 where ID = :BRANCH;
      REG = gen_id(GEN_REGISTERS_ID, 1);
      insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE)
        values (:REG, :BRANCH, 1, :NUM_GIVEN, :ON_DAY, :PLEDGE);
    end
    select W.ID, W.ACCOUNT_NUMBER, L.FOUNDATION
      from DIR_WARRANTES W join DIR_WARRANTES_LANGS L on L.ID_REC = W.ID and L.ID_LANG = 1
     where W.CODE = 'RECEIPT_SERVICE'
      into :TEMPLATE, :ACCOUNT, :FOUNDATION;
    select WNT_RECEIPT_NUM_AUTOINC from DIR_FILIAL where ID = :BRANCH into :NUM_GIVEN;
    update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = WNT_RECEIPT_NUM_AUTOINC + 1 where ID = :BRANCH;
    insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, NUMBER, W_DATE, W_TYPE, ACCOUNT_NUMBER, W_SUM,
                           OPERATION_SUBJECT, FOUNDATION, ADDITION, IDENTIFICATION_DATA, ID_CONTRACT, ID_REGISTER,
                           ID_SERVICE_EVENT)
      values (:TEMPLATE, :BRANCH, :NUM_GIVEN, :ON_DAY, 0, :ACCOUNT, :PRICE, :CLIENT,
              :FOUNDATION || ': ' || lower(:SERVICE_NAME || '. ' || :GROUND), :PASSPORT, '', :CONTRACT, :REG, 0);
  end
end^
set term ; ^

-- The user's own order templates of both types, which a manual cash order takes its ground, party and
-- account from, with their texts in both languages.
set term ^ ;
execute block
as
  declare procedure USER_TEMPLATE (ACCOUNT varchar(80), W_TYPE integer, FOUNDATION_RU varchar(255),
                                   SUBJECT_RU varchar(255), FOUNDATION_UK varchar(255), SUBJECT_UK varchar(255))
  as
    declare variable ID integer;
  begin
    insert into DIR_WARRANTES (ACCOUNT_NUMBER, W_TYPE) values (:ACCOUNT, :W_TYPE) returning ID into :ID;
    insert into DIR_WARRANTES_LANGS (ID_REC, ID_LANG, FOUNDATION, OPERATION_SUBJECT)
      values (:ID, 1, :FOUNDATION_RU, :SUBJECT_RU);
    insert into DIR_WARRANTES_LANGS (ID_REC, ID_LANG, FOUNDATION, OPERATION_SUBJECT)
      values (:ID, 2, :FOUNDATION_UK, :SUBJECT_UK);
  end
begin
  execute procedure USER_TEMPLATE('333', 0, 'Подкрепление кассы', 'Банк', 'Підкріплення каси', 'Банк');
  execute procedure USER_TEMPLATE('301', 0, 'Возврат неиспользованных подотчетных сумм', 'Подотчетное лицо',
                                  'Повернення невикористаних підзвітних сум', 'Підзвітна особа');
  execute procedure USER_TEMPLATE('333', 1, 'Сдача наличных в банк', 'Банк', 'Здавання готівки до банку', 'Банк');
  execute procedure USER_TEMPLATE('372', 1, 'Выдача под отчет на хозяйственные расходы', 'Подотчетное лицо',
                                  'Видача під звіт на господарські витрати', 'Підзвітна особа');
end^

-- The cash desk holds money on every demo day: the bank reinforced it the day before the first
-- demo day with what the days' payments out need at most, and a working reserve on top.
execute block
as
  declare variable BRANCH integer;
  declare variable FIRST_DAY date;
  declare variable ON_DAY date;
  declare variable BALANCE bigint = 0;
  declare variable LOWEST bigint = 0;
  declare variable NET bigint;
  declare variable AMOUNT integer;
  declare variable NUM_GIVEN integer;
begin
  select ID from DIR_FILIAL where IS_CURENT = 1 into :BRANCH;
  select min(W_DATE) from WARRANTES where ID_FILIAL = :BRANCH into :FIRST_DAY;
  if (FIRST_DAY is null) then FIRST_DAY = current_date;
  for select W_DATE, sum(iif(W_TYPE = 0, W_SUM, -W_SUM)) from WARRANTES where ID_FILIAL = :BRANCH
      group by W_DATE order by W_DATE
      into :ON_DAY, :NET
  do
  begin
    BALANCE = BALANCE + NET;
    if (BALANCE < LOWEST) then LOWEST = BALANCE;
  end
  -- Whole thousands, 50 000.00 above the lowest point.
  AMOUNT = (ceiling((5000000 - LOWEST) / 100000.0)) * 100000;
  select WNT_RECEIPT_NUM_AUTOINC from DIR_FILIAL where ID = :BRANCH into :NUM_GIVEN;
  insert into WARRANTES (ID_FILIAL, NUMBER, W_DATE, W_TYPE, ACCOUNT_NUMBER, W_SUM, OPERATION_SUBJECT, FOUNDATION,
                         ADDITION, IDENTIFICATION_DATA)
    values (:BRANCH, :NUM_GIVEN, :FIRST_DAY - 1, 0, '333', :AMOUNT, 'Банк', 'Подкрепление кассы', '', '');
  update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = WNT_RECEIPT_NUM_AUTOINC + 1 where ID = :BRANCH;
end^
set term ; ^

-- The cash book lists the detailed day's orders as their registers, so the statements print from it.
update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'groupAutoOrdersInRegister', '1')
  matching (SECTION, NAME);

-- Making the demo is no user's change: the change log starts empty.
delete from LOG;
