-- The rights and the list's triggers, made from AGENT_WRITES and AGENT_CALLS, the server's stamp of a
-- cashier's changes, and the removal of what earlier builds of these rules made and no longer need.

-- What earlier builds of these rules made and no longer need: the past days' pictures gave way to the
-- rows themselves, the hand-written freezes of a contract's terms and items to the list's, the day's
-- differences read by its registers to those read by a method (AGENT_CASH_KEYS).
set term ^ ;
execute block
as
declare variable TRIGGER_NAME varchar(63);
begin
  if (exists(select * from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'AGENT_DAY_PICTURE')) then
    execute statement 'drop procedure AGENT_DAY_PICTURE';
  if (exists(select * from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'AGENT_CASH_DIFF')) then
    execute statement 'drop procedure AGENT_CASH_DIFF';
  if (exists(select * from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'AGENT_TOUCH_REGISTERS')) then
    execute statement 'drop procedure AGENT_TOUCH_REGISTERS';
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
  -- The days' registers as first touched gave way to the days as taken (AGENT_TAKEN_DAYS).
  if (exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CASH_DAYS')) then
    execute statement 'drop table AGENT_CASH_DAYS';
  -- A transaction's own charges and the objects it may charge are noted with its charges'
  -- (AGENT_SERVICE_NOTES): two tables of their own cost a payment their pages at every transaction.
  if (exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_NEW_CHARGES')) then
    execute statement 'drop table AGENT_NEW_CHARGES';
  if (exists(select * from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CHARGE_OBJECTS')) then
    execute statement 'drop table AGENT_CHARGE_OBJECTS';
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
declare variable NUMBER_COLUMNS varchar(2000);
declare variable NUMBER_RULE varchar(1000);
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
       where (W.ACTION in ('import', 'freeze', 'number') and W.ROW_CONDITION is null)
          or (W.ACTION = 'number' and (W.COLUMNS is null or position('VALUE' in W.ROW_CONDITION) = 0))
          or (W.ACTION = 'freeze'
              and (W.REFUSAL is null
                   or exists(select * from AGENT_SPLIT(W.FROZEN) X where X.PART not in ('insert', 'update', 'delete'))
                   or not exists(select * from AGENT_SPLIT(W.FROZEN) X)))
        into :TABLE_NAME
  do
    exception AGENT_REFUSED 'RULES: a condition of ' || TABLE_NAME || ' in AGENT_WRITES is incomplete';

  -- The table rights, as listed.
  for select TABLE_NAME, ACTION from AGENT_WRITES where ACTION not in ('hidden', 'import', 'freeze', 'number')
        into :TABLE_NAME, :ACTION
  do
    execute statement 'grant ' || iif(ACTION = 'read', 'select', ACTION) || ' on ' || TABLE_NAME
                      || ' to role AGENTROLE';

  -- The generators, and the routines his flows call (AGENT_CALLS), none other. A listed routine that does
  -- not exist is a slip in the list.
  for select C.ROUTINE_NAME from AGENT_CALLS C
       where not exists(select * from RDB$FUNCTIONS F where F.RDB$FUNCTION_NAME = C.ROUTINE_NAME
                                                       and F.RDB$PACKAGE_NAME is null)
         and not exists(select * from RDB$PROCEDURES P where P.RDB$PROCEDURE_NAME = C.ROUTINE_NAME
                                                        and P.RDB$PACKAGE_NAME is null)
        into :OBJECT_NAME
  do
    exception AGENT_REFUSED 'RULES: AGENT_CALLS names no routine ' || OBJECT_NAME;
  for select 'usage on generator ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS
       where coalesce(RDB$SYSTEM_FLAG, 0) = 0
      union all
      select 'execute on function ' || trim(F.RDB$FUNCTION_NAME)
        from RDB$FUNCTIONS F join AGENT_CALLS C on C.ROUTINE_NAME = F.RDB$FUNCTION_NAME
       where F.RDB$PACKAGE_NAME is null
      union all
      select 'execute on procedure ' || trim(P.RDB$PROCEDURE_NAME)
        from RDB$PROCEDURES P join AGENT_CALLS C on C.ROUTINE_NAME = P.RDB$PROCEDURE_NAME
       where P.RDB$PACKAGE_NAME is null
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
  -- its default and one outside an update's list keeps its value, and a number stored or changed meets
  -- what its column means. It runs after the tables' own triggers, which fill keys and dates.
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
      || ' active before insert or update or delete position 30 as declare variable FROZEN_COLUMN varchar(31); begin '
      || 'if (current_role <> ''AGENTROLE'') then exit; ';
    for select A.ACTION_NAME from (select 'insert' as ACTION_NAME from RDB$DATABASE
                                   union all select 'update' from RDB$DATABASE
                                   union all select 'delete' from RDB$DATABASE) A
          into :ACTION
    do
    begin
      BODY = BODY || 'if (' || decode(ACTION, 'insert', 'inserting', 'update', 'updating', 'deleting')
                  || ') then begin ';
      for select W.COLUMNS, W.ROW_CONDITION, W.REFUSAL
            from AGENT_WRITES W
           where W.TABLE_NAME = :TABLE_NAME and W.ACTION = 'freeze'
             and exists(select * from AGENT_SPLIT(W.FROZEN) X where X.PART = :ACTION)
           order by W.COLUMNS, W.ROW_CONDITION, W.REFUSAL
            into :FROZEN_COLUMNS, :FROZEN_ROW, :REFUSAL
      do
      begin
        if (ACTION = 'update') then
        begin
          -- Every column the freeze does not leave open, as the catalogue has them now; the refusal names
          -- the column the update changed ("[TABLE.COLUMN]").
          CHECKS = '';
          for select trim(F.RDB$FIELD_NAME) from RDB$RELATION_FIELDS F
               where F.RDB$RELATION_NAME = :TABLE_NAME
                 and position(',' || trim(F.RDB$FIELD_NAME) || ',' in ',' || replace(coalesce(:FROZEN_COLUMNS, ''), ' ', '') || ',') = 0
               order by F.RDB$FIELD_POSITION
                into :FIELD_NAME
          do
            CHECKS = CHECKS || 'if (FROZEN_COLUMN is null and new.' || FIELD_NAME || ' is distinct from old.'
                     || FIELD_NAME || ') then FROZEN_COLUMN = ''' || FIELD_NAME || '''; ';
          if (CHECKS <> '') then
            BODY = BODY || 'if ((' || replace(FROZEN_ROW, 'ROW.', 'old.') || ') or ('
                        || replace(FROZEN_ROW, 'ROW.', 'new.') || ')) then begin FROZEN_COLUMN = null; ' || CHECKS
                        || 'if (FROZEN_COLUMN is not null) then exception AGENT_REFUSED '''
                        || replace(REFUSAL, '''', '''''') || ' [' || TABLE_NAME || '.'' || FROZEN_COLUMN || '']''; end ';
        end
        else
          BODY = BODY || 'if (' || replace(FROZEN_ROW, 'ROW.', iif(ACTION = 'insert', 'new.', 'old.'))
                      || ') then exception AGENT_REFUSED ''' || replace(REFUSAL, '''', '''''') || '''; ';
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
        if (ACTION <> 'delete') then
          -- In one order on every database, however its list's rows were stored: an upgrade finished after
          -- a kill makes the triggers a new database has.
          for select W.COLUMNS, W.ROW_CONDITION from AGENT_WRITES W
               where W.TABLE_NAME = :TABLE_NAME and W.ACTION = 'number'
               order by W.COLUMNS, W.ROW_CONDITION
                into :NUMBER_COLUMNS, :NUMBER_RULE
          do
            for select trim(X.PART) from AGENT_SPLIT(:NUMBER_COLUMNS) X into :FIELD_NAME
            do
              CHECKS = CHECKS || 'if ('
                || iif(ACTION = 'update', 'new.' || FIELD_NAME || ' is distinct from old.' || FIELD_NAME || ' and ', '')
                || 'not (' || replace(NUMBER_RULE, 'VALUE', 'new.' || FIELD_NAME)
                || ')) then exception AGENT_REFUSED ''NUMBER_RANGE: ' || TABLE_NAME || '.' || FIELD_NAME
                || ' holds ' || replace(NUMBER_RULE, '''', '''''') || '''; ';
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
         where RDB$RELATION_NAME starting with 'AGENT_'
           and (RDB$RELATION_TYPE in (4, 5) or RDB$RELATION_NAME = 'AGENT_CASH_LOCKS')
          into :TABLE_NAME
    do
      execute statement 'grant select, insert, update, delete on ' || TABLE_NAME || ' to ' || OBJECT_NAME;
  end

  -- The program's saves take their cash days before they write, a manager's as a cashier's (his through
  -- AGENT_CALLS), and keep a day's first registers by the method noted when they took it.
  execute statement 'grant execute on procedure AGENT_TAKE_CASH_DAY to role MASTERROLE';
  execute statement 'grant execute on function AGENT_TAKEN_METHOD to role MASTERROLE';
end^
set term ; ^
