-- Contract desk: clients, program users and their groups, storage places, additional services
-- and deferral applications. Keys of clients, users, places and services are assigned by the
-- database: the program inserts them with NULL or 0.

-- Clients. Widths the program does not fix: address 255, phone 40, tax number and passport
-- series and number 20. The passport date is free text, typed as the client's paper shows it.
create generator GEN_CLIENTS_ID;

create table CLIENTS (
  CLIENT_NAME          varchar(80),
  CLIENT_ADDRESS       varchar(255),
  CLIENT_PHONE         varchar(40),
  CLIENT_INFO          varchar(255),
  CLIENT_ID            integer not null,
  CLIENT_INN           varchar(20),
  CLIENT_PASSPORT_SN   varchar(20),
  CLIENT_PASSPORT_NUM  varchar(20),
  CLIENT_PASSPORT_INFO varchar(255),
  CLIENT_PASSPORT_DATE varchar(255),
  constraint PK_CLIENTS primary key (CLIENT_ID)
);

create index CLIENT_NAME_IDX on CLIENTS (CLIENT_NAME);
create index CLIENT_ADDRESS_IDX on CLIENTS (CLIENT_ADDRESS);

-- User groups: 0 agents, 1 managers. Fixed rows.
create table AGENTS_GROUP (
  GROUP_ID integer not null,
  constraint PK_AGENTS_GROUP primary key (GROUP_ID)
);

create table AGENTS_GROUP_LANGS (
  ID_REC     integer not null,
  ID_LANG    integer not null,
  GROUP_NAME varchar(80),
  constraint PK_AGENTS_GROUP_LANGS primary key (ID_REC, ID_LANG),
  constraint FK_AGENTS_GROUP_LANGS foreign key (ID_REC) references AGENTS_GROUP (GROUP_ID)
);

-- Program users; each is also a server user whose name is AGENT_LOGIN (31 characters, as the
-- server allows). The password lives on the server only: AGENT_PASSWORD holds a mask.
-- KASSIR_ID is the cashier number of the fiscal register.
create generator GEN_AGENTS_ID;

create table AGENTS (
  AGENT_ID       integer not null,
  AGENT_NAME     varchar(80) not null,
  AGENT_LOGIN    varchar(31) not null,
  AGENT_PASSWORD varchar(31),
  GROUP_ID       integer not null,
  KASSIR_ID      varchar(4),
  constraint PK_AGENTS primary key (AGENT_ID),
  constraint FK_AGENTS_GROUP foreign key (GROUP_ID) references AGENTS_GROUP (GROUP_ID)
);

create index AGENT_NAME_IDX on AGENTS (AGENT_NAME);
create index AGENT_GROUP_IDX on AGENTS (GROUP_ID);
create index AGENT_LOGIN_IDX on AGENTS (AGENT_LOGIN);

-- Storage places of pledges.
create generator GEN_PLACES_ID;

create table PLACES (
  PLACE_ID   integer not null,
  PLACE_NAME varchar(255) not null,
  constraint PK_PLACES primary key (PLACE_ID)
);

-- Additional services. ID_EVENT: 0 contract made, 1 repayment, 2 loan increase, 3 taken off
-- sale, 4 contract closed. CODE marks the income the regulatory report counts: empty,
-- "VALUATION" or "INSURE" (20 characters). ARTICLE_NUM is the article on fiscal receipts.
create generator GEN_DIR_ADD_SERVICES_ID;

create table DIR_ADD_SERVICES (
  ID          integer not null,
  NAME        varchar(255),
  ID_EVENT    integer not null,
  FORMULA     varchar(255),
  IS_ACTIVE   smallint default 1,
  ARTICLE_NUM integer,
  CODE        varchar(20),
  constraint PK_DIR_ADD_SERVICES primary key (ID)
);

-- Services charged. ID_OBJ is a contract (events 0 and 3) or an operation (events 1, 2 and 4),
-- -1 while the object is not stored yet; hence no key. PRICE >= 0 is paid by the client,
-- below 0 paid out. ID_SERVICE has no key either: an imported row may keep the branch's service.
create generator GEN_ADD_SERVICES_ID;

create table ADD_SERVICES (
  ID         integer not null,
  ID_SERVICE integer,
  NAME       varchar(255),
  ID_OBJ     integer,
  DATA       date,
  PRICE      integer default 0,
  ID_NATIVE  integer,
  constraint PK_ADD_SERVICES primary key (ID)
);

create index IDX_ADD_SERVICES_OBJ on ADD_SERVICES (ID_OBJ);
create index IDX_ADD_SERVICES_DATA on ADD_SERVICES (DATA);
-- No index on ID_SERVICE or ID_NATIVE: no statement looks rows up by them, and every payment would
-- write both to disk.

-- Deferral application of a contract, at most one.
create table ZAYAVLENIYA (
  CONTRACT_ID integer not null,
  DATE_CUR    date,
  DATE_TO     date,
  NOTE        varchar(255),
  constraint PK_ZAYAVLENIYA primary key (CONTRACT_ID),
  constraint FK_ZAYAVLENIYA foreign key (CONTRACT_ID) references PENALTY_CONTRACTS (CONTRACT_ID)
    on delete cascade
);

-- The triggers below are made by statements that must see the tables above.
commit;

execute procedure MAKE_KEY_TRIGGER('CLIENTS', 'CLIENT_ID', 'GEN_CLIENTS_ID');
execute procedure MAKE_KEY_TRIGGER('AGENTS', 'AGENT_ID', 'GEN_AGENTS_ID');
execute procedure MAKE_KEY_TRIGGER('PLACES', 'PLACE_ID', 'GEN_PLACES_ID');
execute procedure MAKE_KEY_TRIGGER('DIR_ADD_SERVICES', 'ID', 'GEN_DIR_ADD_SERVICES_ID');
execute procedure MAKE_KEY_TRIGGER('ADD_SERVICES', 'ID', 'GEN_ADD_SERVICES_ID');

set term ^ ;
-- Services go with their object. ID_OBJ alone does not say whether it is a contract or an
-- operation; the event of the service does.
create trigger PENALTY_CONTRACTS_AD_SERVICES for PENALTY_CONTRACTS active after delete position 0
as
begin
  delete from ADD_SERVICES A
   where A.ID_OBJ = old.CONTRACT_ID
     and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (0, 3));
end^

create trigger PENALTY_OPERATIONS_AD_SERVICES for PENALTY_OPERATIONS active after delete position 0
as
begin
  delete from ADD_SERVICES A
   where A.ID_OBJ = old.OP_ID
     and A.ID_SERVICE in (select D.ID from DIR_ADD_SERVICES D where D.ID_EVENT in (1, 2, 4));
end^
set term ; ^

-- R_ADDSERVICES_REP: the additional services charged within the period (DATA between the dates), one
-- row per charged service whatever its sign (paid by the client or paid out), for the contracts of the
-- branch ID_FILIAL (0: every branch), in no order (the caller orders). A service of events 0 and 3 is
-- charged to its contract (ID_OBJ a contract), one of events 1, 2 and 4 to an operation (ID_OBJ an
-- operation, whose contract counts); a charge whose service the directory lacks has no event and is
-- left out. Columns:
--   FILIAL_NUMBER, FILIAL_NAME  the contract's branch (the report groups by the number);
--   CLIENT_NAME_IMPORT          the client's name stored with the import of a contract taken over from
--                               another branch, NULL for the branch's own contracts;
--   CONTRACT_ID                 the contract's key;
--   SERVICE_ID                  the charge's key (ADD_SERVICES.ID);
--   DATA                        the day of the charge;
--   CONTRACT_NUM                the contract's number;
--   CLIENT_NAME                 the client's name, the imported one where there is one;
--   SERVICE_NAME                the name stored with the charge, else the directory's;
--   SERVICE_PRICE               the price in currency units (hundredths / 100.00, two decimals).
set term ^ ;
create procedure R_ADDSERVICES_REP (DATE_BEGIN date, DATE_END date, ID_FILIAL integer)
returns (
  FILIAL_NUMBER      integer,
  FILIAL_NAME        varchar(80),
  CLIENT_NAME_IMPORT varchar(80),
  CONTRACT_ID        integer,
  SERVICE_ID         integer,
  DATA               date,
  CONTRACT_NUM       varchar(80),
  CLIENT_NAME        varchar(80),
  SERVICE_NAME       varchar(255),
  SERVICE_PRICE      numeric(18, 2))
as
begin
  for select F.NUMBER, F.NAME, I.CLIENT_NAME, PC.CONTRACT_ID, A.ID, A.DATA, PC.CONTRACT_NUM,
             coalesce(I.CLIENT_NAME, CL.CLIENT_NAME), coalesce(A.NAME, S.NAME), A.PRICE / 100.00
        from ADD_SERVICES A
        join DIR_ADD_SERVICES S on S.ID = A.ID_SERVICE
        left join PENALTY_OPERATIONS PO on S.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ
        join PENALTY_CONTRACTS PC
          on PC.CONTRACT_ID = iif(S.ID_EVENT in (0, 3), A.ID_OBJ, PO.DEPOSIT_ID)
        left join CLIENTS CL on CL.CLIENT_ID = PC.CLIENT_ID
        left join CONTRACT_IMPORT I on I.CONTRACT_ID = PC.CONTRACT_ID
        left join DIR_FILIAL F on F.ID = PC.FILIAL_ID
       where A.DATA between :DATE_BEGIN and :DATE_END
         and (PC.FILIAL_ID = :ID_FILIAL or :ID_FILIAL = 0)
        into :FILIAL_NUMBER, :FILIAL_NAME, :CLIENT_NAME_IMPORT, :CONTRACT_ID, :SERVICE_ID, :DATA,
             :CONTRACT_NUM, :CLIENT_NAME, :SERVICE_NAME, :SERVICE_PRICE
  do
    suspend;
end^
set term ; ^
