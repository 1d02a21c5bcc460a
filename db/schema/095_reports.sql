-- Selectable procedures of the period reports. They read only; every amount they return is in
-- currency units (hundredths / 100.00, two decimals). A branch id 0 stands for all branches.

set term ^ ;

-- R_GENERAL_REPORT: one row per contract of the branch concluded by the end date and not closed
-- before the begin date, ordered by nothing (the caller orders). Columns: the contract's key,
-- number, date, state, valuation (SUBJECT_PRICE) and first loan (DEPOSIT_SUM), its branch number and
-- name, and what came back within the period: TOTAL_BASE_SUM the principal repaid (OP_SUM >= 0),
-- TOTAL_PERC_SUM, TOTAL_STOR_SUM and TOTAL_PENALTY_SUM the interest, storage fee and penalty of its
-- operations, TOTAL_ADDSERVICE_SUM the additional services dated in the period (those of the
-- contract, events 0 and 3, and those of its operations, events 1, 2 and 4).
create procedure R_GENERAL_REPORT (START_DATE date, END_DATE date, FILIAL_ID integer)
returns (
  CONTRACT_ID          integer,
  CONTRACT_NUM         varchar(80),
  CONTRACT_DATE        date,
  CONTRACT_STATE       smallint,
  SUBJECT_PRICE        numeric(18, 2),
  DEPOSIT_SUM          numeric(18, 2),
  FILIAL_NUMBER        integer,
  FILIAL_NAME          varchar(255),
  TOTAL_BASE_SUM       numeric(18, 2),
  TOTAL_STOR_SUM       numeric(18, 2),
  TOTAL_PERC_SUM       numeric(18, 2),
  TOTAL_PENALTY_SUM    numeric(18, 2),
  TOTAL_ADDSERVICE_SUM numeric(18, 2))
as
begin
  for select PC.CONTRACT_ID, PC.CONTRACT_NUM, PC.CONTRACT_DATE, PC.CONTRACT_STATE,
             coalesce(D.SUBJECT_PRICE, 0) / 100.00, coalesce(D.DEPOSIT_SUM, 0) / 100.00, F.NUMBER, F.NAME
        from PENALTY_CONTRACTS PC
        left join PENALTY_DEPOSITS D on D.CONTRACT_ID = PC.CONTRACT_ID
        left join DIR_FILIAL F on F.ID = PC.FILIAL_ID
       where (PC.FILIAL_ID = :FILIAL_ID or :FILIAL_ID = 0)
         and PC.CONTRACT_DATE <= :END_DATE
         and (PC.CONTRACT_CLOSE is null or PC.CONTRACT_CLOSE >= :START_DATE)
        into :CONTRACT_ID, :CONTRACT_NUM, :CONTRACT_DATE, :CONTRACT_STATE, :SUBJECT_PRICE, :DEPOSIT_SUM,
             :FILIAL_NUMBER, :FILIAL_NAME
  do
  begin
    select coalesce(sum(iif(PO.OP_SUM >= 0, PO.OP_SUM, 0)), 0) / 100.00,
           coalesce(sum(PO.OP_STORAGE_SUM), 0) / 100.00,
           coalesce(sum(PO.OP_PERC_SUM), 0) / 100.00,
           coalesce(sum(PO.OP_PENALTY_SUM), 0) / 100.00
      from PENALTY_OPERATIONS PO
     where PO.DEPOSIT_ID = :CONTRACT_ID and PO.OP_DATE between :START_DATE and :END_DATE
      into :TOTAL_BASE_SUM, :TOTAL_STOR_SUM, :TOTAL_PERC_SUM, :TOTAL_PENALTY_SUM;
    select coalesce(sum(A.PRICE), 0) / 100.00
      from ADD_SERVICES A
      join DIR_ADD_SERVICES S on S.ID = A.ID_SERVICE
     where A.DATA between :START_DATE and :END_DATE
       and ((S.ID_EVENT in (0, 3) and A.ID_OBJ = :CONTRACT_ID)
         or (S.ID_EVENT in (1, 2, 4) and A.ID_OBJ in (select PO.OP_ID from PENALTY_OPERATIONS PO
                                                      where PO.DEPOSIT_ID = :CONTRACT_ID)))
      into :TOTAL_ADDSERVICE_SUM;
    suspend;
  end
end^

-- R_PERIOD_PERC_DET: one row per payment (an operation with OP_SUM >= 0) of the branch dated in the
-- period, ascending by date (OP_DATE a whole day). Columns: the day, the contract's key and number,
-- the client's name (the name stored with the import for a contract taken over from another branch),
-- the pledge type's id (0 for none) and its name in the language ID_LANG, the branch number and name,
-- and the payment's parts: BASE_SUM the principal, OP_SUM the interest, OP_STORAGE_SUM the storage
-- fee, OP_PENALTY_SUM the penalty and SERVICE_SUM the services charged with the operation.
create procedure R_PERIOD_PERC_DET (START_DATE date, END_DATE date, FILIAL_ID integer, ID_LANG integer)
returns (
  OP_DATE         date,
  CONTRACT_ID     integer,
  CONTRACT_NUM    varchar(80),
  CLIENT_NAME     varchar(80),
  DEPOSIT_TYPE_ID integer,
  DEPOSIT_TYPE    varchar(80),
  FILIAL_NUMBER   integer,
  FILIAL_NAME     varchar(255),
  BASE_SUM        numeric(18, 2),
  OP_SUM          numeric(18, 2),
  OP_STORAGE_SUM  numeric(18, 2),
  OP_PENALTY_SUM  numeric(18, 2),
  SERVICE_SUM     numeric(18, 2))
as
declare variable OP_ID integer;
begin
  for select PO.OP_ID, PO.OP_DATE, PC.CONTRACT_ID, PC.CONTRACT_NUM,
             coalesce(I.CLIENT_NAME, CL.CLIENT_NAME), coalesce(D.DEPOSIT_TYPE, 0), DTL.NAME,
             F.NUMBER, F.NAME, PO.OP_SUM / 100.00, PO.OP_PERC_SUM / 100.00,
             PO.OP_STORAGE_SUM / 100.00, PO.OP_PENALTY_SUM / 100.00
        from PENALTY_OPERATIONS PO
        join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID
        left join PENALTY_DEPOSITS D on D.CONTRACT_ID = PC.CONTRACT_ID
        left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC = D.DEPOSIT_TYPE and DTL.ID_LANG = :ID_LANG
        left join CLIENTS CL on CL.CLIENT_ID = PC.CLIENT_ID
        left join CONTRACT_IMPORT I on I.CONTRACT_ID = PC.CONTRACT_ID
        left join DIR_FILIAL F on F.ID = PC.FILIAL_ID
       where PO.OP_SUM >= 0
         and PO.OP_DATE between :START_DATE and :END_DATE
         and (PC.FILIAL_ID = :FILIAL_ID or :FILIAL_ID = 0)
       order by PO.OP_DATE, PO.OP_ID
        into :OP_ID, :OP_DATE, :CONTRACT_ID, :CONTRACT_NUM, :CLIENT_NAME, :DEPOSIT_TYPE_ID, :DEPOSIT_TYPE,
             :FILIAL_NUMBER, :FILIAL_NAME, :BASE_SUM, :OP_SUM, :OP_STORAGE_SUM, :OP_PENALTY_SUM
  do
  begin
    select coalesce(sum(A.PRICE), 0) / 100.00
      from ADD_SERVICES A
      join DIR_ADD_SERVICES S on S.ID = A.ID_SERVICE
     where A.ID_OBJ = :OP_ID and S.ID_EVENT in (1, 2, 4)
      into :SERVICE_SUM;
    suspend;
  end
end^

-- R_CLOSED_CONTRACT: one row per contract of the branch in state 1 (closed) whose CONTRACT_CLOSE lies
-- in the period and whose deposit's OFF_FLAG lies between 0 and IS_ALL. Columns: the contract's key,
-- client (the name stored with the import for a contract taken over from another branch), number,
-- date, close date, first loan (DEPOSIT_SUM) and OFF_FLAG, the pledge type's id (0 for none) and its
-- name in the language ID_LANG, the branch name and number, and the amounts of the closing operation
-- (the last one dated on or before CONTRACT_CLOSE): OP_SUM the principal repaid, OP_PERC_SUM,
-- OP_STORAGE_SUM and OP_PENALTY_SUM the interest, storage fee and penalty, SERVICE_SUM the services
-- charged with it; all zero for a contract without such an operation.
create procedure R_CLOSED_CONTRACT (START_DATE date, END_DATE date, IS_ALL integer, FILIAL_ID integer,
                                    ID_LANG integer)
returns (
  CONTRACT_ID     integer,
  CLIENT_NAME     varchar(80),
  CONTRACT_NUM    varchar(80),
  CONTRACT_DATE   date,
  CONTRACT_CLOSE  date,
  DEPOSIT_SUM     numeric(18, 2),
  OFF_FLAG        smallint,
  OP_SUM          numeric(18, 2),
  OP_PERC_SUM     numeric(18, 2),
  OP_STORAGE_SUM  numeric(18, 2),
  OP_PENALTY_SUM  numeric(18, 2),
  SERVICE_SUM     numeric(18, 2),
  DEPOSIT_TYPE_ID integer,
  DEPOSIT_TYPE    varchar(80),
  FILIAL_NAME     varchar(255),
  FILIAL_NUMBER   integer)
as
declare variable OP_ID integer;
begin
  for select PC.CONTRACT_ID, coalesce(I.CLIENT_NAME, CL.CLIENT_NAME), PC.CONTRACT_NUM, PC.CONTRACT_DATE,
             PC.CONTRACT_CLOSE, D.DEPOSIT_SUM / 100.00, D.OFF_FLAG, coalesce(D.DEPOSIT_TYPE, 0), DTL.NAME,
             F.NAME, F.NUMBER
        from PENALTY_CONTRACTS PC
        join PENALTY_DEPOSITS D on D.CONTRACT_ID = PC.CONTRACT_ID
        left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC = D.DEPOSIT_TYPE and DTL.ID_LANG = :ID_LANG
        left join CLIENTS CL on CL.CLIENT_ID = PC.CLIENT_ID
        left join CONTRACT_IMPORT I on I.CONTRACT_ID = PC.CONTRACT_ID
        left join DIR_FILIAL F on F.ID = PC.FILIAL_ID
       where PC.CONTRACT_STATE = 1
         and PC.CONTRACT_CLOSE between :START_DATE and :END_DATE
         and D.OFF_FLAG between 0 and :IS_ALL
         and (PC.FILIAL_ID = :FILIAL_ID or :FILIAL_ID = 0)
        into :CONTRACT_ID, :CLIENT_NAME, :CONTRACT_NUM, :CONTRACT_DATE, :CONTRACT_CLOSE, :DEPOSIT_SUM,
             :OFF_FLAG, :DEPOSIT_TYPE_ID, :DEPOSIT_TYPE, :FILIAL_NAME, :FILIAL_NUMBER
  do
  begin
    OP_ID = null;
    select max(PO.OP_ID) from PENALTY_OPERATIONS PO
     where PO.DEPOSIT_ID = :CONTRACT_ID and PO.OP_DATE <= :CONTRACT_CLOSE
      into :OP_ID;
    OP_SUM = 0;
    OP_PERC_SUM = 0;
    OP_STORAGE_SUM = 0;
    OP_PENALTY_SUM = 0;
    SERVICE_SUM = 0;
    if (OP_ID is not null) then
    begin
      select PO.OP_SUM / 100.00, PO.OP_PERC_SUM / 100.00, PO.OP_STORAGE_SUM / 100.00,
             PO.OP_PENALTY_SUM / 100.00
        from PENALTY_OPERATIONS PO
       where PO.OP_ID = :OP_ID
        into :OP_SUM, :OP_PERC_SUM, :OP_STORAGE_SUM, :OP_PENALTY_SUM;
      select coalesce(sum(A.PRICE), 0) / 100.00
        from ADD_SERVICES A
        join DIR_ADD_SERVICES S on S.ID = A.ID_SERVICE
       where A.ID_OBJ = :OP_ID and S.ID_EVENT in (1, 2, 4)
        into :SERVICE_SUM;
    end
    suspend;
  end
end^

-- R_GENERAL_PERC_QUERY: one row per contract of the branch concluded by the end date and not closed
-- before the begin date. Columns: the contract's key, number and state, its deposit's OFF_FLAG, the
-- branch number and name, and what came in within the period: TOTAL_PERC_SUM, TOTAL_STORAGE_SUM and
-- TOTAL_PENALTY_SUM the interest, storage fee and penalty of its operations, TOTAL_SERVICE_SUM the
-- additional services dated in the period (of the contract, events 0 and 3; of its operations,
-- events 1, 2 and 4).
create procedure R_GENERAL_PERC_QUERY (START_DATE date, END_DATE date, FILIAL_ID integer)
returns (
  CONTRACT_ID       integer,
  CONTRACT_NUM      varchar(80),
  CONTRACT_STATE    smallint,
  OFF_FLAG          smallint,
  FILIAL_NUMBER     integer,
  FILIAL_NAME       varchar(255),
  TOTAL_PERC_SUM    numeric(18, 2),
  TOTAL_STORAGE_SUM numeric(18, 2),
  TOTAL_PENALTY_SUM numeric(18, 2),
  TOTAL_SERVICE_SUM numeric(18, 2))
as
begin
  for select R.CONTRACT_ID, R.CONTRACT_NUM, R.CONTRACT_STATE, coalesce(D.OFF_FLAG, 0), R.FILIAL_NUMBER,
             R.FILIAL_NAME, R.TOTAL_PERC_SUM, R.TOTAL_STOR_SUM, R.TOTAL_PENALTY_SUM, R.TOTAL_ADDSERVICE_SUM
        from R_GENERAL_REPORT(:START_DATE, :END_DATE, :FILIAL_ID) R
        left join PENALTY_DEPOSITS D on D.CONTRACT_ID = R.CONTRACT_ID
        into :CONTRACT_ID, :CONTRACT_NUM, :CONTRACT_STATE, :OFF_FLAG, :FILIAL_NUMBER, :FILIAL_NAME,
             :TOTAL_PERC_SUM, :TOTAL_STORAGE_SUM, :TOTAL_PENALTY_SUM, :TOTAL_SERVICE_SUM
  do
    suspend;
end^

set term ; ^
