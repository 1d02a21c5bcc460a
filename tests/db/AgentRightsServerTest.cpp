// What the database server itself refuses a cashier, through a private server where passwords and
// roles are checked as at an office: a cashier (AGENTROLE) and a manager (MASTERROLE) log in with
// passwords; each statement the program keeps from cashiers is refused to the cashier's connection and
// runs for the manager's, while the cashier's own work and what a PERMISSION key opens still run. A
// database of the first release gets the same rights from the database tool's upgrade.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "Warrantcalculation.h"
#include "kv_UnitOfWork.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "tests/db/AgentServer.h"
#include "tests/db/SchemaDb.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"
#include "u_ServerRefusal.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::createUser;
using tolvtest::inOne;
using tolvtest::Login;
using tolvtest::Outcome;
using tolvtest::ownerOf;
using tolvtest::Params;
using tolvtest::PrivateServer;
using tolvtest::run;
using tolvtest::Sql;

constexpr long kNoPermission = 335544352;

class AgentRightsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("tolvanix.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        createUser(url, cashier, {QStringLiteral("AGENTROLE")});
        createUser(url, manager, {QStringLiteral("AGENTROLE"), QStringLiteral("MASTERROLE")});
        owner = ownerOf(url);
        makeRows();
    }
    static void TearDownTestSuite() {
        if (owner) owner->close();
        owner.reset();
        server.reset();
    }
    void SetUp() override { ASSERT_TRUE(server->started()) << server->error().toStdString(); }

    // A contract of yesterday with its terms, a gold item and a payment; the cash of yesterday and of
    // today; a gold price; a contract of an imported branch; contracts on sale, sold and closed; the
    // exchange histories; another branch of the office's own with a contract.
    static void makeRows() {
        Sql sql(*owner);
        keys = tolvtest::freshKeys(29);
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        const QStringList rows = {
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K0, 'Гнатюк Мар''яна')",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K1, :K0, current_date - 1, '1.26.901', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE, "
            "DEPOSIT_PERC, "
            "PENALTY_PERC) values (:K1, 500000, 30, 1, 50, 100)",
            "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K2, :K1, 'Каблучка')",
            "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:K2, '585', 2.5)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) "
            "values (:K3, :K1, current_date - 1, 10000, 1500)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K4, :F, 0, -1, "
            "current_date - 1)",
            "insert into WARRANTES (ID, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values (:K5, :F, :K4, 0, current_date - 1, 11500)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K6, :F, 0, -1, "
            "current_date)",
            "insert into WARRANTES (ID, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values (:K7, :F, :K6, 0, current_date, 2000)",
            "insert into DIR_DRAGME_TYPE (ID, NAME) values (:K8, 'Золото')",
            "insert into GOLD_TARIF (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) "
            "values (:K9, '585', 150000, 120000, :K8)",
            "insert into INI (SECTION, NAME, VAL) values ('CompanyInfo', 'VATValue_', '20')",
            // A branch whose data the office imports, with a contract of its own.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K10, 907, 'Філія 907', 1)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K11, :K0, current_date - 1, '907.26.1', :K10)",
            // On sale since yesterday, sold yesterday, closed yesterday.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:K12, :K0, current_date - 40, '1.26.902', :F, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K12, 300000, 30)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K12, current_date - 1, "
            "400000)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE, CONTRACT_CLOSE) values (:K13, :K0, current_date - 50, '1.26.903', :F, 2, "
            "current_date - 1)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K13, 600000, 30)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K13, current_date - 9, "
            "700000)",
            "insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (:K13, 700000, 1)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE, CONTRACT_CLOSE) values (:K14, :K0, current_date - 20, '1.26.904', :F, 1, "
            "current_date - 1)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K14, 200000, 30)",
            "insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL) values (:K15, current_timestamp, :F)",
            "insert into EXPORT_HISTORY_ITEMS (EXPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) values (:K15, "
            "'1.26.901', 1, "
            ":K1)",
            "insert into IMPORT_HISTORY (ID, DATE_IMPORT, ID_FILIAL) values (:K16, current_timestamp, :K10)",
            "insert into IMPORT_HISTORY_ITEMS (IMPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) values (:K16, "
            "'907.26.1', 1, "
            ":K11)",
            // A second branch of the office's own, not the current one, with a contract.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K17, 908, 'Філія 908', 0)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K18, :K0, current_date - 1, '908.26.1', :K17)",
            // A dollar contract with an operation of today that repays nothing; an operation of the
            // imported branch's contract.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K22, :K0, current_date - 10, '1.26.905', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, IS_USD_EXCHANGE) values "
            "(:K22, "
            "100000, 30, 1)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
            "(gen_id(GEN_OPERATIONS_ID, 1), "
            ":K22, current_date, 0)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K23, :K11, "
            "current_date - 60, "
            "600000)",
            // The program users the cashier and another one are.
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K24, 'Касир Ганна', "
            "'KASIR', 0)",
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K25, 'Касир Петро', "
            "'INSHYI', 0)",
            // A payment of today with the day's principal and interest orders.
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K26, "
            ":K1, "
            "current_date, 10000, 30000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "select "
            ":K27, ID, :F, :K6, 0, current_date, 10000 from DIR_WARRANTES where CODE = 'RECEIPT_DEPOSIT'",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "select "
            ":K28, ID, :F, :K6, 0, current_date, 30000 from DIR_WARRANTES where CODE = 'RECEIPT_PERCENT'",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }

    static void setPermission(const char* key, const char* value) {
        Sql sql(*owner);
        sql.exec(
            QStringLiteral("update or insert into INI (SECTION, NAME, VAL) values ('PERMISSION', :N, :V) "
                           "matching (SECTION, NAME)"),
            {{"N", QString::fromLatin1(key)}, {"V", QString::fromLatin1(value)}});
        sql.commit();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline Login cashier{QStringLiteral("KASIR")};
    static inline Login manager{QStringLiteral("ZAVIDUVACH")};
    static inline std::unique_ptr<fb::Database> owner;
    static inline Params keys;
};

struct Refused {
    const char* statement;
    ServerRefusal refusal;
};

// What the program keeps from cashiers, with the reason the program reads from the server's answer.
const Refused kRefused[] = {
    {"delete from PENALTY_CONTRACTS where CONTRACT_ID = :K1", ServerRefusal::ContractDelete},
    {"delete from PENALTY_DEPOSITS where CONTRACT_ID = :K1", ServerRefusal::ContractDelete},
    {"delete from SUBJECTS where ID = :K2", ServerRefusal::ContractDelete},
    {"delete from SUBJECTS_GOLD where ID = :K2", ServerRefusal::ContractDelete},
    {"delete from PENALTY_OPERATIONS where OP_ID = :K3", ServerRefusal::OperationChange},
    {"update PENALTY_OPERATIONS set OP_SUM = OP_SUM + 100000 where OP_ID = :K3",
     ServerRefusal::OperationChange},
    {"update PENALTY_OPERATIONS set OP_PERC_SUM = 0, OP_REST_BASE = 0 where OP_ID = :K3",
     ServerRefusal::OperationChange},
    {"update PENALTY_OPERATIONS set OP_DATE = current_date where OP_ID = :K3",
     ServerRefusal::OperationChange},
    // A debt checkpoint of his own: the debt run trusts it.
    {"update PENALTY_OPERATIONS set OP_REST_BASE = 0, OP_REST_PERC = 0, OP_REST_STORAGE = 0, OP_REST_PENALTY "
     "= 0 "
     "where OP_ID = :K3",
     ServerRefusal::OperationChange},
    {"update PENALTY_OPERATIONS set OP_REST_PENALTY = 1 where OP_ID = :K3", ServerRefusal::OperationChange},
    // A stored contract's terms, date, branch and items; a new contract not of today.
    {"update PENALTY_DEPOSITS set DEPOSIT_PERC = 0, PENALTY_PERC = 0 where CONTRACT_ID = :K1",
     ServerRefusal::ContractChange},
    {"update PENALTY_DEPOSITS set DEPOSIT_SUM = 100 where CONTRACT_ID = :K1", ServerRefusal::ContractChange},
    {"update PENALTY_DEPOSITS set STORAGE_VAL = 0, IS_USD_EXCHANGE = 1 where CONTRACT_ID = :K12",
     ServerRefusal::ContractChange},
    {"insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM) values (:K11, 1)",
     ServerRefusal::ContractChange},
    {"update PENALTY_CONTRACTS set CONTRACT_DATE = current_date where CONTRACT_ID = :K1",
     ServerRefusal::ContractChange},
    {"update PENALTY_CONTRACTS set FILIAL_ID = :K10 where CONTRACT_ID = :K1", ServerRefusal::ContractChange},
    {"update PENALTY_CONTRACTS set FILIAL_ID = :K17 where CONTRACT_ID = :K1", ServerRefusal::ContractChange},
    {"update SUBJECTS set NAME = 'Скло' where ID = :K2", ServerRefusal::ContractChange},
    {"update SUBJECTS set DEPOSIT_SUM = 1 where ID = :K2", ServerRefusal::ContractChange},
    {"update SUBJECTS_GOLD set WEIGHT = 25 where ID = :K2", ServerRefusal::ContractChange},
    {"insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (gen_id(GEN_SUBJECTS_ID, 1), :K1, 'Ланцюжок')",
     ServerRefusal::ContractChange},
    {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) values "
     "(gen_id(GEN_CONTRACTS_ID, 1), :K0, current_date - 5, '1.26.950', :F)",
     ServerRefusal::ContractChange},
    {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
     "CONTRACT_STATE) values (gen_id(GEN_CONTRACTS_ID, 1), :K0, current_date, '1.26.951', :F, 1)",
     ServerRefusal::ContractChange},
    {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) values "
     "(gen_id(GEN_CONTRACTS_ID, 1), :K0, current_date, '907.26.952', :K10)",
     ServerRefusal::ContractChange},
    // States other than the cashier's actions move them.
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 0, CONTRACT_CLOSE = null where CONTRACT_ID = :K14",
     ServerRefusal::ContractState},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = :K1",
     ServerRefusal::ContractState},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID = :K1",
     ServerRefusal::ContractState},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :K13",
     ServerRefusal::ContractState},
    {"update PENALTY_CONTRACTS set CONTRACT_CLOSE = current_date - 5 where CONTRACT_ID = :K14",
     ServerRefusal::ContractState},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date - 1 where CONTRACT_ID = "
     ":K12",
     ServerRefusal::ContractState},
    // Operations not of today, on a contract not open, or with signs the program never gives.
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (gen_id(GEN_OPERATIONS_ID, "
     "1), "
     ":K1, current_date - 60, 6000)",
     ServerRefusal::OperationNew},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
     "(gen_id(GEN_OPERATIONS_ID, 1), :K1, current_date, 1000, -5000)",
     ServerRefusal::ManagerCredit},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (gen_id(GEN_OPERATIONS_ID, "
     "1), "
     ":K13, current_date, -10000)",
     ServerRefusal::OperationNew},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (gen_id(GEN_OPERATIONS_ID, "
     "1), "
     ":K14, current_date, 100)",
     ServerRefusal::OperationNew},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
     "(gen_id(GEN_OPERATIONS_ID, 1), :K1, current_date, -10000, 100)",
     ServerRefusal::OperationNew},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (gen_id(GEN_OPERATIONS_ID, "
     "1), "
     ":K1, current_date, 490001)",
     ServerRefusal::OperationNew},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_REST_BASE) values "
     "(gen_id(GEN_OPERATIONS_ID, 1), :K1, current_date, 1000, 0)",
     ServerRefusal::OperationNew},
    // A contract without terms owes no principal.
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (gen_id(GEN_OPERATIONS_ID, "
     "1), "
     ":K18, current_date, 100)",
     ServerRefusal::OperationNew},
    // Sales and on-sale rows other than the cashier's actions write them (some seen at the commit).
    {"update SALES set SALE_SUM = 100 where CONTRACT_ID = :K13", ServerRefusal::NoPermission},
    {"delete from SALES where CONTRACT_ID = :K13", ServerRefusal::SaleRows},
    {"insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (:K24, :K12, 100)", ServerRefusal::SaleRows},
    {"delete from TOSALE where CONTRACT_ID = :K12", ServerRefusal::SaleRows},
    {"delete from TOSALE where CONTRACT_ID = :K13", ServerRefusal::SaleRows},
    {"update TOSALE set TOSALE_DATE = current_date - 30 where CONTRACT_ID = :K12",
     ServerRefusal::NoPermission},
    {"insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE) values (:K24, :K1, current_date)",
     ServerRefusal::SaleRows},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :K1", ServerRefusal::SaleRows},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = :K12", ServerRefusal::SaleRows},
    {"update WARRANTES set W_SUM = 1 where ID = :K5", ServerRefusal::PastCashDay},
    {"delete from WARRANTES where ID = :K5", ServerRefusal::PastCashDay},
    {"delete from WARRANTES where W_DATE < current_date and ID_FILIAL = :F", ServerRefusal::PastCashDay},
    {"update WARRANTES set W_DATE = current_date - 3 where ID = :K7", ServerRefusal::PastCashDay},
    {"update WARRANTES set W_DATE = current_date where ID = :K5", ServerRefusal::PastCashDay},
    {"insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:F, 1, current_date - 1, 99900)",
     ServerRefusal::PastCashDay},
    {"update REGISTERS set R_NUMBER = 7 where ID = :K4", ServerRefusal::PastCashDay},
    {"delete from REGISTERS where ID = :K4", ServerRefusal::PastCashDay},
    {"update INI set VAL = '1' where SECTION = 'PERMISSION'", ServerRefusal::ManagerSettings},
    {"insert into INI (SECTION, NAME, VAL) values ('PERMISSION', 'CanAgentDeleteAll', '1')",
     ServerRefusal::ManagerSettings},
    {"delete from INI where SECTION = 'PERMISSION' and NAME = 'CanAgentMakeActs'",
     ServerRefusal::NoPermission},
    {"update INI set SECTION = 'PERMISSION' where SECTION = 'DEFAULTS' and NAME = 'percent'",
     ServerRefusal::ManagerSettings},
    {"update INI set VAL = '0' where SECTION = 'CompanyInfo'", ServerRefusal::ManagerSettings},
    // The calculation settings, but for the currency keys of the language wizard.
    {"update INI set VAL = '0' where SECTION = 'DEFAULTS' and NAME = 'IncludeCurDayInPercCalc'",
     ServerRefusal::CalcSettings},
    {"update INI set VAL = '7' where SECTION = 'DEFAULTS' and NAME = 'percent'", ServerRefusal::CalcSettings},
    {"insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'isCalcSaleSumWithPenalty_', '0')",
     ServerRefusal::CalcSettings},
    {"update INI set SECTION = 'DEFAULTS_' where SECTION = 'DEFAULTS' and NAME = 'isCalcSaleSumWithPerc'",
     ServerRefusal::CalcSettings},
    {"delete from INI where SECTION = 'DEFAULTS'", ServerRefusal::NoPermission},
    {"delete from INI where SECTION = 'DEFAULTS' and NAME = 'ValutaName'", ServerRefusal::NoPermission},
    {"update GOLD_TARIF set PRICE_PER_GRAM = 999900 where ID = :K9", ServerRefusal::GoldPrices},
    {"insert into GOLD_TARIF (PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) values ('999', 1, 1, "
     ":K8)",
     ServerRefusal::GoldPrices},
    {"delete from GOLD_TARIF where ID = :K9", ServerRefusal::GoldPrices},
    {"update DIR_FILIAL set NAME = 'Каса' where ID = :F", ServerRefusal::NoPermission},
    {"update DIR_FILIAL set NUMBER = 77 where ID = :F", ServerRefusal::NoPermission},
    {"update DIR_FILIAL set IS_IMPORT = 1 where ID = :F", ServerRefusal::NoPermission},
    {"update DIR_FILIAL set IS_CURENT = 0 where ID = :F", ServerRefusal::NoPermission},
    {"update DIR_FILIAL set IS_CURENT = 1 where ID = :K10", ServerRefusal::NoPermission},
    {"delete from EXPORT_HISTORY where ID = :K15", ServerRefusal::NoPermission},
    {"delete from EXPORT_HISTORY_ITEMS where EXPORT_ID = :K15", ServerRefusal::NoPermission},
    {"update IMPORT_HISTORY set DATE_END = current_date where ID = :K16", ServerRefusal::NoPermission},
    {"delete from IMPORT_HISTORY_ITEMS", ServerRefusal::NoPermission},
    {"select count(*) from LOG", ServerRefusal::NoPermission},
    {"select count(*) from TABLES_TABLE", ServerRefusal::NoPermission},
    {"select count(*) from ZVIT_REPORTS", ServerRefusal::NoPermission},
    {"select count(*) from ZVIT_BALANCE", ServerRefusal::NoPermission},
    {"select count(*) from ZVIT_RESULTS", ServerRefusal::NoPermission},
    // What the list of his flows does not name: an on-sale row's days not counted and its price, a
    // stored contract's client and number, another contract's client data, a client a contract names,
    // a day count the program never gives, a dollar contract closed on nothing repaid.
    {"update TOSALE set NON_CALC_DAYS = 100000, TOSALE_SUM = 1 where CONTRACT_ID = :K12",
     ServerRefusal::NoPermission},
    {"insert into TOSALE (CONTRACT_ID, TOSALE_DATE, NON_CALC_DAYS) values (:K1, current_date, 100000)",
     ServerRefusal::SaleRows},
    {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values "
     "(gen_id(GEN_OPERATIONS_ID, 1), :K1, current_date, 1000, 100000)",
     ServerRefusal::OperationNew},
    {"update PENALTY_CONTRACTS set CLIENT_ID = CLIENT_ID + 1, CONTRACT_NUM = '1.26.99' where CONTRACT_ID = "
     ":K1",
     ServerRefusal::ContractChange},
    {"update PENALTY_CONTRACTS set AGENT_ID = 7 where CONTRACT_ID = :K1", ServerRefusal::ContractChange},
    {"insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME) values (:K1, 'Інший клієнт')",
     ServerRefusal::ContractChange},
    {"delete from CLIENTS where CLIENT_ID = :K0", ServerRefusal::ContractChange},
    {"update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
     ":K22",
     ServerRefusal::ContractState},
    // The company details the documents print, the currency's words, past rates, an export's period,
    // acts and parcels without their key, and the list itself.
    {"update ZVIT_COMPANY set FULL_NM = 'Інша назва' where ID = 1", ServerRefusal::NoPermission},
    {"insert into ZVIT_COMPANY (ID, FULL_NM) values (77, 'Інша назва')", ServerRefusal::NoPermission},
    {"update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'ValutaName', 'долар') "
     "matching (SECTION, NAME)",
     ServerRefusal::CalcSettings},
    {"insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (:F, 280000, current_date - 3)",
     ServerRefusal::PastRates},
    {"insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL, DATE_START, DATE_END) values "
     "(gen_id(GEN_EXPORT_HISTORY_ID, 1), current_timestamp, :F, current_date, current_date + 300)",
     ServerRefusal::ExchangeHistory},
    {"insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL, DATE_START, DATE_END) values "
     "(gen_id(GEN_EXPORT_HISTORY_ID, 1), current_timestamp, :F, null, null)",
     ServerRefusal::ExchangeHistory},
    // Today's automatic orders apart from the money they follow (seen at the commit): the interest
    // receipt of a payment cut and deleted; a loan paid out that nothing issued, whose words name no loan of
    // the day (refused as it is written).
    {"update WARRANTES set W_SUM = 1 where ID = :K28", ServerRefusal::CashOrders},
    {"delete from WARRANTES where ID = :K28", ServerRefusal::CashOrders},
    {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
     "OPERATION_SUBJECT, "
     "FOUNDATION, ADDITION) select ID, :F, :K6, 1, current_date, 500000, 'Заемщики по договорам № 1.26.901', "
     "'Выдача займа', 'Заемщики по договорам № 1.26.901' from DIR_WARRANTES where CODE = 'EXPENSE_DEPOSIT'",
     ServerRefusal::OrderShares},
    // A dollar contract closed on a hundredth of its principal.
    {"execute block as begin insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) select "
     "gen_id(GEN_OPERATIONS_ID, 1), CONTRACT_ID, current_date, 1 from PENALTY_CONTRACTS where CONTRACT_NUM = "
     "'1.26.905'; update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where "
     "CONTRACT_NUM = '1.26.905'; end",
     ServerRefusal::ContractState},
    // The wizard's currency keys emptied; a new on-sale row without a price; new rows of another user.
    {"update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'ValutaName', null) "
     "matching (SECTION, NAME)",
     ServerRefusal::CalcSettings},
    {"update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'ValutaLanguage', null) "
     "matching (SECTION, NAME)",
     ServerRefusal::CalcSettings},
    {"insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K24, :K1, current_date, "
     "null)",
     ServerRefusal::SaleRows},
    {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
     "FILIAL_ID) "
     "values (gen_id(GEN_CONTRACTS_ID, 1), :K0, :K25, current_date, '1.26.953', :F)",
     ServerRefusal::OwnAgent},
    {"insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K25, :K1, current_date, "
     "9000)",
     ServerRefusal::OwnAgent},
    {"insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (null, :K12, 100)", ServerRefusal::OwnAgent},
    {"insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) values (gen_id(GEN_ACT_ID, 1), 'А-9', current_date, :F)",
     ServerRefusal::NoPermission},
    {"insert into COMMISSION_HEADER (ID) values (gen_id(GEN_COMMISSION_HEADER_ID, 1))",
     ServerRefusal::NoPermission},
    {"insert into PARCEL (ID, NUM_PARCEL) values (gen_id(GEN_PARCEL_ID, 1), '9')",
     ServerRefusal::NoPermission},
};

TEST_F(AgentRightsServerTest, TheCashierIsRefusedWhatTheManagerMayDo) {
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    auto masterDb = tolvtest::loginAs(url, manager, QStringLiteral("MASTERROLE"));
    for (const Refused& row : kRefused) {
        SCOPED_TRACE(row.statement);
        const QString statement = QString::fromUtf8(row.statement);
        {
            // Refused at once, or at the commit (a past day's rows added or deleted).
            Sql agent(*agentDb);
            const Outcome o = run(agent, statement, keys, true);
            EXPECT_EQ(o.refusal, row.refusal) << o.text.toStdString();
            // Refused by a grant not given, or by the list's trigger for a column or key it does not name.
            if (row.refusal == ServerRefusal::NoPermission) {
                EXPECT_TRUE(o.code == kNoPermission || o.text.contains(QStringLiteral("WRITE_CLOSED")))
                    << o.text.toStdString();
            }
        }
        // Each in a transaction of its own that rolls back: the rows stay for the next statement.
        Sql master(*masterDb);
        const Outcome o = run(master, statement, keys);
        EXPECT_EQ(o.code, 0) << o.text.toStdString();
    }
    // The past days' pictures are the triggers' own: a cashier can neither clear nor read them.
    for (const char* statement :
         {"delete from AGENT_PAST_DAYS", "select count(*) from AGENT_PAST_WARRANTES",
          "insert into AGENT_NEW_CONTRACTS (CONTRACT_ID) values (:K1)", "delete from AGENT_SALE_CONTRACTS",
          "select AGENT_DAY_CHANGED('WARRANTES', :F, current_date - 1) from rdb$database",
          "delete from AGENT_WRITES", "select count(*) from AGENT_WRITES"}) {
        Sql agent(*agentDb);
        EXPECT_EQ(run(agent, QString::fromUtf8(statement), keys).code, kNoPermission) << statement;
    }
    // Nothing the cashier tried stayed.
    Sql check(*owner);
    EXPECT_EQ(
        check.value(QStringLiteral("select OP_SUM from PENALTY_OPERATIONS where OP_ID = :K3"), keys).toInt(),
        10000);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from WARRANTES where ID in (:K5, :K7)"), keys), 2);
}

// The cashier's own work on these tables still runs: today's cash, the debt checkpoints of the
// operations, the calculation defaults, the branch counters and the current branch.
TEST_F(AgentRightsServerTest, TheCashiersOwnWorkRuns) {
    const char* const allowed[] = {
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
        "(gen_id(GEN_REGISTERS_ID, 1), :F, 1, 1, current_date, 1)",
        "insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:F, 1, current_date, 500000)",
        "update WARRANTES set W_SUM = 2500 where ID = :K7",
        "update REGISTERS set R_NUMBER = R_NUMBER where ID = :K6",
        "delete from WARRANTES where ID = :K7",
        "delete from REGISTERS where ID = :K6",
        "update PENALTY_OPERATIONS set OP_REST_BASE = NULL, OP_REST_PERC = NULL, OP_REST_PENALTY = NULL, "
        "OP_REST_STORAGE = NULL where OP_ID = :K3",
        // A new contract of today with its terms and items, written and changed in its transaction.
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
        "FILIAL_ID) "
        "values (:K19, :K0, :K24, current_date, '1.26.960', :F)",
        "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K19, 100000, 30)",
        "update PENALTY_DEPOSITS set DEPOSIT_PERC = 50 where CONTRACT_ID = :K19",
        "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K20, :K19, 'Годинник')",
        "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:K20, '585', 3)",
        "update SUBJECTS set PRICE = 120000 where ID = :K20",
        // A stored contract's rows written back unchanged, as the record objects write them.
        "update PENALTY_DEPOSITS set DEPOSIT_SUM = DEPOSIT_SUM, DEPOSIT_PERC = DEPOSIT_PERC where "
        "CONTRACT_ID = "
        ":K1",
        "update SUBJECTS set NAME = NAME where ID = :K2",
        "update PENALTY_CONTRACTS set CONTRACT_DATE = CONTRACT_DATE, NOTE = 'Дзвонила' where CONTRACT_ID = "
        ":K1",
        // A payment and a loan increase of today; the closing payment of a contract on sale.
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K21, :K1, "
        "current_date, 5000, 700)",
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
        "(gen_id(GEN_OPERATIONS_ID, "
        "1), :K1, current_date, -20000)",
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PENALTY_SUM) values "
        "(gen_id(GEN_OPERATIONS_ID, 1), :K12, current_date, 300000, 4500)",
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K12",
        // A whole row written back with its figures unchanged, as the record object writes it.
        "update PENALTY_OPERATIONS set OP_SUM = OP_SUM, OP_DATE = OP_DATE, OP_INFO = OP_INFO, OP_REST_BASE = "
        "NULL "
        "where OP_ID = :K3",
        // A deferral of the open contract, before it is put on sale.
        "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K1, current_date, current_date + "
        "10)",
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :K1",
        "insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K24, :K1, "
        "current_date, "
        "600000)",
        "delete from TOSALE where CONTRACT_ID = :K1",
        "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (:K24, :K1, 600000, "
        "1)",
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K1",
        "update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'ValutaLanguage', '1') "
        "matching (SECTION, NAME)",
        "update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'ValutaName', 'грн') "
        "matching (SECTION, NAME)",
        // The parcel counter's lock, and a setting written back as it stands.
        "update INI set VAL = VAL where SECTION = 'DEFAULTS' and NAME = 'autoincParcel'",
        "update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = 'IncludeCurDayInPercCalc'",
        "update DIR_FILIAL set ORDER_NUM_AUTOINC = ORDER_NUM_AUTOINC + 1, ORDER_NUM_DATE = current_date "
        "where ID = :F returning new.ORDER_NUM_AUTOINC - 1",
        "update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = WNT_RECEIPT_NUM_AUTOINC + 1, "
        "WNT_EXPENSE_NUM_AUTOINC = WNT_EXPENSE_NUM_AUTOINC + 1, REG_RECEIPT_NUM_AUTOINC = "
        "REG_RECEIPT_NUM_AUTOINC + 1, REG_EXPENSE_NUM_AUTOINC = REG_EXPENSE_NUM_AUTOINC + 1, "
        "ACT_AUTOINC = ACT_AUTOINC + 1 where ID = :F",
        "update DIR_FILIAL set GUID = GUID where ID = :F",
        "insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (:F, 281234, current_date)",
        "delete from CLIENTS where CLIENT_ID = :K0 and 1 = 0",
        "select count(*) from R_GENERAL_REPORT(current_date - 30, current_date, :F)",
        "select count(*) from ZVIT_COMPANY",
    };
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    Sql agent(*agentDb);
    for (const char* statement : allowed) {
        const Outcome o = run(agent, QString::fromUtf8(statement), keys);
        EXPECT_EQ(o.code, 0) << statement << "\n" << o.text.toStdString();
    }
}

// A stored service charge stays as it was stored, on a past day held by the summary method and by the
// detailed one and on a colleague's payment of today alike, where a move between two charges keeps every
// sum the day is judged by: re-priced, moved to another operation, redated, deleted with another raised,
// or added to a stored payment, each is refused to the cashier with the rows as stored, and runs for the
// manager. A charge kept apart (no object) is given one by nobody but the owner. The cashier's own flows
// still write theirs: a charge with his new payment (a dialog's row priced and given its operation), a
// taking-off-sale service with the taking off sale, and the deletion of a taking-off-sale service with its
// day's order; once stored, his own charge is as frozen as anyone's.
TEST_F(AgentRightsServerTest, AStoredChargeStaysAsItWasStored) {
    Params k = keys;
    for (const char* name :
         {"S1", "S3", "C1", "C2", "C3", "C4", "C5", "P1", "P2", "P3", "P4", "P5", "P6", "Q1", "Q2",
          "Q3", "Q4", "Q5", "Q6", "Q7", "Q8", "Q9", "R1", "R2", "W1", "W2", "N1", "N2", "N3"})
        k[QString::fromLatin1(name)] = tolvtest::freshKey();
    {
        Sql sql(*owner);
        const QString service = QStringLiteral("select ID from DIR_WARRANTES where CODE = 'RECEIPT_SERVICE'");
        k["T"] = sql.value(service);
        const QStringList rows = {
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:S1, 'Комісія за платіж', "
            "1, 0)",
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:S3, 'Зняття з продажу', "
            "3, 0)",
            // Five days ago, by the summary method: two payments with a service each, and the day's orders.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:C1, :K0, current_date - 30, '1.26.980', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:C1, 500000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P1, :C1, "
            "current_date - 5, 0)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P2, :C1, "
            "current_date - 5, 0)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q1, :S1, "
            "'Комісія', "
            ":P1, current_date - 5, 1500)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q2, :S1, "
            "'Комісія', "
            ":P2, current_date - 5, 1500)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:R1, :F, 0, -1, "
            "current_date - 5)",
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:T, :F, :R1, 0, current_date - 5, 3000, 1)",
            // Six days ago, in the second branch, by the detailed method: an order per payment.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:C2, :K0, current_date - 40, '908.26.980', :K17)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:C2, 300000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P3, :C2, "
            "current_date - 6, 0)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P4, :C2, "
            "current_date - 6, 0)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q3, :S1, "
            "'Комісія', "
            ":P3, current_date - 6, 1500)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q4, :S1, "
            "'Комісія', "
            ":P4, current_date - 6, 1500)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:R2, :K17, "
            "1, "
            "1, current_date - 6, 1)",
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, "
            "W_DATE, W_SUM, ID_SERVICE_EVENT) values (:T, :K17, :R2, :C2, :P3, 0, current_date - 6, 1500, 1)",
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, "
            "W_DATE, W_SUM, ID_SERVICE_EVENT) values (:T, :K17, :R2, :C2, :P4, 0, current_date - 6, 1500, 1)",
            // Today: a colleague's two stored payments with a service each, a taking-off-sale service of
            // today and one of five days ago, each with its day's order.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:C3, :K0, current_date - 10, '1.26.981', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:C3, 200000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P5, :C3, "
            "current_date, 0)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:P6, :C3, "
            "current_date, 0)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q5, :S1, "
            "'Комісія', "
            ":P5, current_date, 1500)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q6, :S1, "
            "'Комісія', "
            ":P6, current_date, 1500)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:W1, :T, :F, :K6, 0, current_date, 3000, 1)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:C4, :K0, current_date - 12, '1.26.982', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:C4, 100000, 30)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q7, :S3, "
            "'Зняття', "
            ":C4, current_date, 2000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:W2, :T, :F, :K6, 0, current_date, 2000, 3)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q8, :S3, "
            "'Зняття', "
            ":C4, current_date - 5, 2000)",
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:T, :F, :R1, 0, current_date - 5, 2000, 3)",
            // A charge kept apart, as the upgrade leaves an earlier build's under an object not there.
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:Q9, :S1, "
            "'Комісія', "
            "null, current_date - 5, 1500)",
            // A pledge on sale since yesterday.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:C5, :K0, current_date - 45, '1.26.983', :F, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:C5, 100000, 30)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:C5, current_date - 1, "
            "150000)",
        };
        for (const QString& row : rows) sql.exec(row, k);
        sql.commit();
    }
    const QString stored = QStringLiteral(
        "select list(ID || ':' || coalesce(ID_OBJ, 0) || ':' || DATA || ':' || PRICE, ' ') from (select * "
        "from ADD_SERVICES where ID in (:Q1, :Q2, :Q3, :Q4, :Q5, :Q6, :Q8, :Q9) order by ID)");
    const QString before = Sql(*owner).value(stored, k).toText();

    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal = ServerRefusal::ChargeChange;
    } refused[] = {
        {"a summary day's charges re-priced, their sum kept",
         {"update ADD_SERVICES set PRICE = 3000 where ID = :Q1",
          "update ADD_SERVICES set PRICE = 0 where ID = :Q2"}},
        {"a summary day's charge moved to another operation",
         {"update ADD_SERVICES set ID_OBJ = :P2 where ID = :Q1"}},
        {"a summary day's charge deleted, another raised by as much",
         {"delete from ADD_SERVICES where ID = :Q1", "update ADD_SERVICES set PRICE = 3000 where ID = :Q2"}},
        {"a summary day's charge redated", {"update ADD_SERVICES set DATA = current_date where ID = :Q1"}},
        {"a detailed day's charges re-priced, their sum kept",
         {"update ADD_SERVICES set PRICE = 3000 where ID = :Q3",
          "update ADD_SERVICES set PRICE = 0 where ID = :Q4"}},
        {"a detailed day's charge moved to another operation",
         {"update ADD_SERVICES set ID_OBJ = :P4 where ID = :Q3"}},
        {"a detailed day's charge deleted, another raised by as much",
         {"delete from ADD_SERVICES where ID = :Q3", "update ADD_SERVICES set PRICE = 3000 where ID = :Q4"}},
        {"a colleague's charges of today re-priced, their sum kept",
         {"update ADD_SERVICES set PRICE = 3000 where ID = :Q5",
          "update ADD_SERVICES set PRICE = 0 where ID = :Q6"}},
        {"a colleague's charge of today moved to his other payment",
         {"update ADD_SERVICES set ID_OBJ = :P6 where ID = :Q5"}},
        {"a colleague's charge of today deleted, another raised by as much",
         {"delete from ADD_SERVICES where ID = :Q5", "update ADD_SERVICES set PRICE = 3000 where ID = :Q6"}},
        {"a service added to a colleague's stored payment, with its order",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:S1, 'Комісія', :P5, "
          "current_date, 1500)",
          "update WARRANTES set W_SUM = W_SUM + 1500 where ID = :W1"}},
        {"a taking-off-sale service on a contract not taken off sale, with its order",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:S3, 'Зняття', :C4, "
          "current_date, 2000)",
          "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :W2"}},
        {"a charge kept apart given a stored payment",
         {"update ADD_SERVICES set ID_OBJ = :P5 where ID = :Q9"}},
        {"a charge kept apart given his own new payment",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:N3, :C3, "
          "current_date, 0)",
          "update ADD_SERVICES set ID_OBJ = :N3 where ID = :Q9"}},
        // The one deletion his flows make, on a past day: its day's money is not his.
        {"a past day's taking-off-sale service deleted", {"delete from ADD_SERVICES where ID = :Q8"}},
    };
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    auto masterDb = tolvtest::loginAs(url, manager, QStringLiteral("MASTERROLE"));
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const Outcome o = inOne(*agentDb, c.statements, k);
        EXPECT_EQ(o.refusal, c.refusal) << o.text.toStdString();
        if (!QByteArray(c.what).contains("kept apart")) {
            const Outcome m = inOne(*masterDb, c.statements, k, false);
            EXPECT_EQ(m.code, 0) << m.text.toStdString();
        }
    }
    // A stored charge's key written again: the failed insert leaves no note that the charge is his.
    {
        Sql agent(*agentDb);
        EXPECT_NE(
            run(agent,
                QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                               "(:Q5, :S1, 'Комісія', -1, current_date, 0)"),
                k)
                .code,
            0);
        EXPECT_EQ(
            run(agent, QStringLiteral("update ADD_SERVICES set PRICE = 9900 where ID = :Q5"), k).refusal,
            ServerRefusal::ChargeChange);
        EXPECT_EQ(run(agent, QStringLiteral("insert into AGENT_SERVICE_NOTES (CHARGE) values (:Q5)"), k).code,
                  kNoPermission);
    }
    // Kept apart from everyone but the owner: the manager is refused too.
    const QString apart = QStringLiteral("update ADD_SERVICES set ID_OBJ = :P5 where ID = :Q9");
    {
        Sql master(*masterDb);
        const Outcome o = run(master, apart, k);
        EXPECT_NE(o.code, 0);
        EXPECT_TRUE(o.text.contains(QStringLiteral("kept apart"))) << o.text.toStdString();
        Sql own(*owner);
        EXPECT_EQ(run(own, apart, k).code, 0);
    }
    EXPECT_EQ(Sql(*owner).value(stored, k).toText(), before);

    // His own flows: a payment whose dialog row is priced and given its operation, then stored with the
    // day's order; a taking off sale with its service; a taking-off-sale service deleted with its order,
    // and not without it.
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal = ServerRefusal::None;
    } own[] = {
        {"his payment with its service",
         {"insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:N2, :S1, 'Комісія', "
          "-1, current_date, 0)",
          "update ADD_SERVICES set PRICE = 1500 where ID = :N2",
          "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:N1, :C3, "
          "current_date, 0)",
          "update ADD_SERVICES set ID_OBJ = :N1 where ID = :N2",
          "update WARRANTES set W_SUM = W_SUM + 1500 where ID = :W1"}},
        {"his stored charge re-priced",
         {"update ADD_SERVICES set PRICE = 1000 where ID = :N2"},
         ServerRefusal::ChargeChange},
        {"a taking off sale with its service",
         {"delete from TOSALE where CONTRACT_ID = :C5",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = :C5",
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:S3, 'Зняття', :C5, "
          "current_date, 2000)",
          "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :W2"}},
        {"a taking-off-sale service deleted without its order",
         {"delete from ADD_SERVICES where ID = :Q7"},
         ServerRefusal::CashOrders},
        {"a taking-off-sale service deleted with its order",
         {"delete from ADD_SERVICES where ID = :Q7",
          "update WARRANTES set W_SUM = W_SUM - 2000 where ID = :W2"}},
    };
    for (const auto& c : own) {
        SCOPED_TRACE(c.what);
        const Outcome o = inOne(*agentDb, c.statements, k);
        EXPECT_EQ(o.refusal, c.refusal) << o.text.toStdString();
        if (c.refusal == ServerRefusal::None) {
            EXPECT_EQ(o.code, 0) << o.text.toStdString();
        }
    }
    Sql check(*owner);
    EXPECT_EQ(check.value(QStringLiteral("select ID_OBJ || ':' || PRICE from ADD_SERVICES where ID = :N2"), k)
                  .toText(),
              QStringLiteral("%1:1500").arg(k["N1"].toInt()));
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :C5"), k), 1);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from ADD_SERVICES where ID = :Q7"), k), 0);
}

// A save whose new key is taken already (a key generator set back) is told as such; a number typed twice
// is left to the window that took it.
TEST_F(AgentRightsServerTest, AKeyTakenIsToldAsSuch) {
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    Sql agent(*agentDb);
    EXPECT_EQ(run(agent,
                  QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
                                 "(:K3, :K1, current_date, 100)"),
                  keys)
                  .refusal,
              ServerRefusal::KeyTaken);
    const QString contract = QStringLiteral(
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
        "FILIAL_ID) "
        "values (gen_id(GEN_CONTRACTS_ID, 1), :K0, :K24, current_date, '1.26.970', :F)");
    EXPECT_EQ(run(agent, contract, keys).code, 0);
    const Outcome twice = run(agent, contract, keys);
    EXPECT_NE(twice.code, 0);
    EXPECT_EQ(twice.refusal, ServerRefusal::None) << twice.text.toStdString();
}

// A past day's rows deleted and added anew with other keys commit when the day reads as before; a
// rebuild that changes a sum, an account, the order's number, its receiver or the receiver's identity
// document does not.
TEST_F(AgentRightsServerTest, APastDayRebuiltAsItWasCommitsAndAChangedOneDoesNot) {
    Params day = keys;
    {
        Sql sql(*owner);
        day["R"] = sql.value(QStringLiteral("select gen_id(GEN_REGISTERS_ID, 1) from rdb$database"));
        day["W"] = sql.value(QStringLiteral("select gen_id(GEN_WARRANTES_ID, 1) from rdb$database"));
        sql.exec(QStringLiteral(
                     "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:R, :F, 0, "
                     "-1, current_date - 2)"),
                 day);
        sql.exec(
            QStringLiteral(
                "insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM, NUMBER, OPERATION_SUBJECT, "
                "IDENTIFICATION_DATA) values (:W, :F, 1, current_date - 2, 11500, 'Н-1', 'Гнатюк Мар''яна', "
                "'паспорт КВ 123456')"),
            day);
        sql.commit();
    }
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    struct Rebuilt {
        const char* sum = "11500";
        const char* account = "null";
        const char* number = "'Н-1'";
        const char* receiver = "'Гнатюк Мар''яна'";
        const char* identity = "'паспорт КВ 123456'";
    };
    const auto rebuild = [&](const Rebuilt& r) {
        Sql agent(*agentDb);
        const QStringList steps = {
            QStringLiteral("delete from WARRANTES where W_DATE = current_date - 2"),
            QStringLiteral("delete from REGISTERS where R_DATE = current_date - 2"),
            QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                           "(gen_id(GEN_REGISTERS_ID, 1), :F, 0, -1, current_date - 2)"),
            QStringLiteral("insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM, ACCOUNT_NUMBER, NUMBER, "
                           "OPERATION_SUBJECT, IDENTIFICATION_DATA) values (:F, 1, current_date - 2, %1, %2, "
                           "%3, %4, %5)")
                .arg(QString::fromUtf8(r.sum), QString::fromUtf8(r.account), QString::fromUtf8(r.number),
                     QString::fromUtf8(r.receiver), QString::fromUtf8(r.identity)),
        };
        for (const QString& step : steps) {
            const Outcome o = run(agent, step, day);
            if (o.code != 0) return o;
        }
        return run(agent, QStringLiteral("select 1 from rdb$database"), day, true);
    };
    const Outcome same = rebuild({});
    EXPECT_EQ(same.code, 0) << same.text.toStdString();
    const struct {
        const char* what;
        Rebuilt rebuilt;
    } changed[] = {
        {"sum", {.sum = "1"}},
        // The checked columns are compared as they are: a column the cashier fills freely too.
        {"account", {.account = "'26003000012345'"}},
        {"number", {.number = "'Н-2'"}},
        {"receiver", {.receiver = "'Інша особа'"}},
        {"identity", {.identity = "'паспорт МК 654321'"}},
    };
    for (const auto& c : changed) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rebuild(c.rebuilt).refusal, ServerRefusal::PastCashDay);
    }
    Sql check(*owner);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from WARRANTES where W_DATE = current_date - 2 and "
                                         "W_SUM = 11500 and NUMBER = 'Н-1' and OPERATION_SUBJECT = 'Гнатюк "
                                         "Мар''яна' and IDENTIFICATION_DATA = 'паспорт КВ 123456'"),
                          keys),
              1);
}

// The moment of a change, by which the export selects what the head office gets, is the server's for a
// cashier's rows; a manager's repair keeps the moment he sets.
TEST_F(AgentRightsServerTest, TheServerStampsTheCashiersChanges) {
    const QStringList stamped = {
        QStringLiteral("update PENALTY_CONTRACTS set NOTE = 'Дзвонив', MODIFY_DATE = '2001-01-01' where "
                       "CONTRACT_ID = :K1"),
        QStringLiteral(
            "update WARRANTES set FOUNDATION = 'Інкасація', MODIFY_DATE = '2001-01-01' where ID = :K7"),
    };
    const QStringList read = {
        QStringLiteral("select MODIFY_DATE from PENALTY_CONTRACTS where CONTRACT_ID = :K1"),
        QStringLiteral("select MODIFY_DATE from WARRANTES where ID = :K7"),
    };
    for (const bool asCashier : {true, false}) {
        SCOPED_TRACE(asCashier ? "cashier" : "manager");
        auto db = asCashier ? tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"))
                            : tolvtest::loginAs(url, manager, QStringLiteral("MASTERROLE"));
        Sql sql(*db);
        for (qsizetype i = 0; i < stamped.size(); ++i) {
            EXPECT_EQ(run(sql, stamped[i], keys).code, 0);
            const QDate date = sql.value(read[i], keys).toDateTime().date();
            EXPECT_EQ(date, asCashier ? QDate::currentDate() : QDate(2001, 1, 1)) << read[i].toStdString();
        }
    }
}

// A PERMISSION key a manager ticks opens the matching work to the cashier on the server too; the
// contract of the current branch stays out of the import's reach.
TEST_F(AgentRightsServerTest, APermissionKeyOpensItsWork) {
    struct Case {
        const char* key;
        const char* statement;
        ServerRefusal closed;
    };
    const Case cases[] = {
        {"CanAgentEditGoldTarif", "update GOLD_TARIF set PRICE_PER_GRAM = 155000 where ID = :K9",
         ServerRefusal::GoldPrices},
        {"CanAgentSeeCashDate", "update WARRANTES set W_SUM = 11600 where ID = :K5",
         ServerRefusal::PastCashDay},
        {"CanAgentSeeCashDate", "delete from REGISTERS where ID = :K4", ServerRefusal::PastCashDay},
        {"CanAgentImportData", "delete from PENALTY_CONTRACTS where CONTRACT_ID = :K11",
         ServerRefusal::ContractDelete},
        {"CanAgentExportData",
         "insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL, DATE_START, DATE_END) values "
         "(gen_id(GEN_EXPORT_HISTORY_ID, 1), current_timestamp, :F, current_date - 7, current_date)",
         ServerRefusal::NoPermission},
        {"CanAgentMakeActs",
         "insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) values (gen_id(GEN_ACT_ID, 1), 'А-9', current_date, "
         ":F)",
         ServerRefusal::NoPermission},
    };
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.statement);
        {
            Sql agent(*agentDb);
            EXPECT_EQ(run(agent, QString::fromUtf8(c.statement), keys, true).refusal, c.closed);
        }
        setPermission(c.key, "1");
        {
            Sql agent(*agentDb);
            const Outcome o = run(agent, QString::fromUtf8(c.statement), keys);
            EXPECT_EQ(o.code, 0) << o.text.toStdString();
            if (QLatin1String(c.key) == QLatin1String("CanAgentImportData")) {
                // An import's rows are those of a branch marked as imported: not the office's own,
                // current or not, and no contract is moved into such a branch.
                for (const char* own : {"delete from PENALTY_CONTRACTS where CONTRACT_ID = :K1",
                                        "delete from PENALTY_CONTRACTS where CONTRACT_ID = :K18"}) {
                    EXPECT_EQ(run(agent, QString::fromUtf8(own), keys).refusal, ServerRefusal::ContractDelete)
                        << own;
                }
                EXPECT_EQ(run(agent,
                              QStringLiteral(
                                  "update PENALTY_CONTRACTS set FILIAL_ID = :K10 where CONTRACT_ID = :K1"),
                              keys)
                              .refusal,
                          ServerRefusal::ContractChange);
                EXPECT_EQ(
                    run(agent, QStringLiteral("update DIR_FILIAL set IS_CURENT = 0 where ID = :F"), keys)
                        .refusal,
                    ServerRefusal::NoPermission);
            }
        }
        if (QLatin1String(c.key) == QLatin1String("CanAgentImportData")) {
            // An imported contract's operation is not moved onto an office contract.
            Sql agent(*agentDb);
            EXPECT_EQ(
                run(agent,
                    QStringLiteral("update PENALTY_OPERATIONS set DEPOSIT_ID = :K1 where OP_ID = :K23"), keys)
                    .refusal,
                ServerRefusal::OperationChange);
        }
        setPermission(c.key, "0");
    }
}

// A database made by the first release, where the cashier could delete a contract, is upgraded by the
// database tool as an office would run it, through the server as its owner: afterwards it records the
// program's build and refuses the cashier; a second run finds nothing to do.
TEST_F(AgentRightsServerTest, TheFirstReleasesDatabaseIsUpgradedByTheTool) {
    const QString oldUrl = server->databaseUrl(QStringLiteral("first.fdb"));
    tolvtest::TestDatabase::build(oldUrl, tolvtest::TestDatabase::Stage::Seed,
                                  PrivateServer::sysdbaPassword());
    createUser(oldUrl, cashier, {QStringLiteral("AGENTROLE")});
    {
        fb::Database admin(oldUrl);
        admin.setPassword(PrivateServer::sysdbaPassword());
        admin.open();
        Sql sql(admin);
        EXPECT_EQ(sql.value(QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from "
                                           "DB_VERSION)"))
                      .toText(),
                  QStringLiteral("1.0.0.0"));
        sql.exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (1, 'Кравець Олена')"));
        sql.exec(
            QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, "
                           "CONTRACT_NUM) values (1, 1, current_date, '1.26.1')"));
        sql.commit();
    }
    const QString deleteContract = QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = 1");
    {
        auto agentDb = tolvtest::loginAs(oldUrl, cashier, QStringLiteral("AGENTROLE"));
        Sql agent(*agentDb);
        EXPECT_EQ(run(agent, deleteContract, {}).code, 0) << "the first release lets the cashier delete";
    }

    const auto tool = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), PrivateServer::sysdbaPassword());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLV_CREATEDB), {QStringLiteral("--upgrade"), oldUrl});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The tool brings it to the program's own build, whatever later scripts there are.
    const QString build = QStringLiteral(TOLV_VERSION).section(u'.', -1);
    const QString first = tool();
    EXPECT_TRUE(first.contains(QStringLiteral("upgrade/0001_agent_rights.sql"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("upgraded from build 0 to build ") + build))
        << first.toStdString();
    const QString second = tool();
    EXPECT_TRUE(second.contains(QStringLiteral("up to date at build ") + build)) << second.toStdString();

    {
        auto agentDb = tolvtest::loginAs(oldUrl, cashier, QStringLiteral("AGENTROLE"));
        Sql agent(*agentDb);
        EXPECT_EQ(run(agent, deleteContract, {}).refusal, ServerRefusal::ContractDelete);
        EXPECT_EQ(run(agent, QStringLiteral("select count(*) from LOG"), {}).code, kNoPermission);
        // The version the program's check reads: the program's own.
        EXPECT_EQ(agent
                      .value(QStringLiteral("select VER_NUM from DB_VERSION where id=(select max(id) from "
                                            "DB_VERSION)"))
                      .toText(),
                  QStringLiteral(TOLV_VERSION));
    }
}

}  // namespace
