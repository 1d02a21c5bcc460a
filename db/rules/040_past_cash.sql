-- The cash of a day before today, and the automatic order templates.

set term ^ ;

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
  if (PAST_DAY >= AGENT_TODAY()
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


-- ---- The cash ------------------------------------------------------------------------------------

-- A past day's rows added or deleted: the day is kept as it was at its first touch, for the commit to
-- compare (a stored row's columns are frozen by the list). The server's date is asked first: the
-- transaction's day is never later, and a row of the date itself asks nothing more.
create or alter trigger WARRANTES_AGENT for WARRANTES active before insert or update or delete position 5
as
begin
  if (current_role = 'AGENTROLE'
      and ((not inserting and old.W_DATE < current_date and old.W_DATE < AGENT_TODAY())
           or (not deleting and new.W_DATE < current_date and new.W_DATE < AGENT_TODAY()))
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
      and ((not inserting and old.R_DATE < current_date and old.R_DATE < AGENT_TODAY())
           or (not deleting and new.R_DATE < current_date and new.R_DATE < AGENT_TODAY()))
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

set term ; ^
