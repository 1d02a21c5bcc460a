// What a cashier's own client writes, through a private server where passwords and roles are checked as at
// an office, is what his flows in the program write, row by row: a charge dated his day, a stored charge
// deleted only on its day, a colleague's receipt of a detailed day kept as its payment and a new receipt of
// his own holding his payment's parts, an order's sum and shares above zero, a branch's counters one number
// per document with room for the next, a contract stored with its terms and items, no closing or sale that
// counts a credit (the manager's), an on-sale row only with its contract put on sale, a deferral with both
// its days ending on or after its start, an article, a register's number and a weight as their columns
// mean them. Moves that keep every
// sum of a day are refused with the rows as stored; the same writes as his flows make them commit.

#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <thread>

#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include "tests/db/AgentServer.h"
#include "tests/db/OrderWords.h"
#include "tests/db/SchemaDb.h"
#include "tests/support/PrivateServer.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::inOne;
using tolvtest::Login;
using tolvtest::Outcome;
using tolvtest::Params;
using tolvtest::PrivateServer;
using tolvtest::run;
using tolvtest::Sql;

class AgentFlowRowsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("rows.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        tolvtest::createUser(url, cashier, {QStringLiteral("AGENTROLE")});
        tolvtest::createUser(url, colleague, {QStringLiteral("AGENTROLE")});
        owner = tolvtest::ownerOf(url);
        makeRows();
    }
    static void TearDownTestSuite() {
        if (owner) owner->close();
        owner.reset();
        server.reset();
    }
    void SetUp() override { ASSERT_TRUE(server->started()) << server->error().toStdString(); }

    // Three days of the current branch and one of another branch of the office's own:
    // - three days ago, by the summary method: a taking-off-sale fee of 20.00 on a contract, with the day's
    //   service receipt;
    // - today: a contract on sale since yesterday, an open one, a manual receipt and a manual expense, a
    //   colleague's payment of 100.00 with the day's order of the principal received, and a manager's order
    //   naming a contract that no flow of a cashier writes (a manual order of a contract);
    // - today in the second branch, by the detailed method: a colleague's payment of 200.00 principal and
    //   100.00 interest with its own receipt naming the client, open contracts, all of one pledge type; and
    //   the branch's receipt and expense registers of three days ago.
    static void makeRows() {
        Sql sql(*owner);
        keys = tolvtest::freshKeys(33);
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        for (const auto& [name, code] :
             {std::pair{"T_SERVICE", "RECEIPT_SERVICE"}, std::pair{"T_DEPOSIT", "RECEIPT_DEPOSIT"},
              std::pair{"T_SALE", "RECEIPT_SALE"}, std::pair{"T_LOAN", "EXPENSE_DEPOSIT"}}) {
            keys[QString::fromLatin1(name)] =
                sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = :C"),
                          {{QStringLiteral("C"), QString::fromLatin1(code)}});
        }
        const QStringList rows = {
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K0, 'Касир Ганна', "
            "'KASIR', 0)",
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K1, 'Касир Петро', "
            "'KOLEGA', 0)",
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K2, 'Гнатюк Мар''яна')",
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) values (:K3, 'Зняття "
            "з "
            "продажу', 3, 0, 93)",
            // Three days ago: contract 4's fee of taking off sale and the day's service receipt.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K4, :K2, current_date - 60, '1.26.4', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K4, 100000, 30)",
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K5, :K3, "
            "'Зняття', "
            ":K4, current_date - 3, 2000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K6, :F, 0, -1, "
            "current_date - 3)",
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:T_SERVICE, :F, :K6, 0, current_date - 3, 2000, 3)",
            // Today: contract 8 on sale since yesterday, contract 9 open, a manual receipt.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:K7, :K2, current_date - 50, '1.26.8', :F, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K7, 100000, 30)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K7, current_date - 1, "
            "150000)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K8, :K2, current_date - 20, '1.26.9', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K8, 100000, 30)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K9, :F, 0, -1, "
            "current_date)",
            "insert into WARRANTES (ID, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, NUMBER, "
            "OPERATION_SUBJECT, FOUNDATION) values (:K10, :F, :K9, 0, current_date, 10000, '11', 'Каса', "
            "'Внесок')",
            "update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 12, ORDER_NUM_AUTOINC = 40, ORDER_NUM_DATE = "
            "current_date where ID = :F",
            // Today in the second branch, kept per movement.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, GUID) values (:K11, 702, 'Філія 702', 0, "
            "'{7A0E55D2-0000-4000-8000-000000000702}')",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K12, "
            ":K11, "
            "1, 1, current_date, 1)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K13, :K2, current_date - 10, '702.26.1', :K11)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K13, "
            "500000, 30, 1)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K14, "
            ":K13, current_date, 20000, 10000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, NUMBER, OPERATION_SUBJECT, ADDITION, FOUNDATION) "
            "values (:K15, :T_DEPOSIT, :K11, :K12, :K13, :K14, 0, current_date, 30000, 20000, 10000, '7', "
            "'Гнатюк Мар''яна', 'паспорт КВ 123456', 'Погашення кредиту 200; відсотки 100')",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K16, :K2, current_date - 10, '702.26.2', :K11)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K16, "
            "500000, 30, 1)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K17, :K2, current_date - 10, '702.26.3', :K11)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K17, "
            "500000, 30, 1)",
            // Contracts 21 and 22 of the second branch, on sale since yesterday: the refused sales' and the
            // sale that commits.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:K21, :K2, current_date - 50, '702.26.21', :K11, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K21, "
            "100000, 30, 1)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K21, current_date - 1, "
            "150000)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:K22, :K2, current_date - 50, '702.26.22', :K11, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K22, "
            "100000, 30, 1)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K22, current_date - 1, "
            "150000)",
            // Contract 20, on sale since yesterday, which no test takes off sale.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE) values (:K20, :K2, current_date - 50, '1.26.20', :F, 3)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K20, 100000, 30)",
            "insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (:K20, current_date - 1, "
            "150000)",
            // Contract 18, closed five days ago.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
            "CONTRACT_STATE, CONTRACT_CLOSE) values (:K18, :K2, current_date - 40, '1.26.18', :F, 1, "
            "current_date - 5)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K18, 100000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K19, "
            ":K18, current_date - 5, 100000, 5000)",
            // The second branch's registers of three days ago, receipts and expenses.
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K23, "
            ":K11, 1, "
            "1, current_date - 3, 1)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K24, "
            ":K11, 2, "
            "1, current_date - 3, 1)",
            // Today: a manual expense of 20.00; contract 27 paid 100.00 of principal by a colleague, with the
            // day's order of the principal received (26); a manager's order of 50.00 naming contract 9, of no
            // kind a cashier's flow writes (28).
            "insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM, NUMBER, OPERATION_SUBJECT, "
            "FOUNDATION, "
            "IDENTIFICATION_DATA) values (:K25, :F, 1, current_date, 2000, '3', 'Іваненко', 'Повернення', "
            "'паспорт КВ 1')",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K27, :K2, current_date - 20, '1.26.27', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K27, 100000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K30, :K27, "
            "current_date, 10000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "NUMBER, "
            "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K26, :T_DEPOSIT, :F, :K9, 0, current_date, "
            "10000, "
            "'13', 'Заемщики по договорам № 1.26.27', 'Возврат займа', 'Заемщики по договорам № 1.26.27')",
            "insert into WARRANTES (ID, ID_FILIAL, ID_CONTRACT, W_TYPE, W_DATE, W_SUM, CREDIT_SUM, NUMBER, "
            "OPERATION_SUBJECT, FOUNDATION) values (:K28, :F, :K8, 0, current_date, 5000, 5000, '14', "
            "'Гнатюк "
            "Мар''яна', 'Внесок за договором')",
            // A day's order of the services of contracts, as an earlier build left it, without words (32).
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "NUMBER, "
            "ID_SERVICE_EVENT) values (:K32, :T_SERVICE, :F, :K9, 0, current_date, 100, '16', 0)",
            // Contract 31, open, which his payment on the summary day takes.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K31, :K2, current_date - 20, '1.26.31', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K31, 100000, 30)",
            // Contract 29 of the second branch, open, which the deferral's race takes.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K29, :K2, current_date - 10, '702.26.29', :K11)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K29, "
            "100000, 30, 1)",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }

    // What the refused writes would have changed, as the owner reads it.
    static QString stored() {
        Sql sql(*owner);
        QStringList parts;
        for (const char* picture :
             {"select list(ID || ':' || ID_SERVICE || ':' || coalesce(ID_OBJ, 0) || ':' || DATA || ':' || "
              "PRICE, "
              "' ') from (select * from ADD_SERVICES order by ID)",
              "select list(ID || ':' || W_DATE || ':' || W_TYPE || ':' || W_SUM || ':' || "
              "coalesce(CREDIT_SUM, 0) "
              "|| ':' || coalesce(PERC_SUM, 0) || ':' || coalesce(OPERATION_SUBJECT, '') || ':' || "
              "coalesce(NUMBER, ''), ' ') from (select * from WARRANTES order by ID)",
              "select list(ID || ':' || ORDER_NUM_AUTOINC || ':' || WNT_RECEIPT_NUM_AUTOINC || ':' || "
              "coalesce(ORDER_NUM_DATE, current_date), ' ') from (select * from DIR_FILIAL order by ID)",
              "select list(CONTRACT_ID || ':' || CONTRACT_STATE, ' ') from (select * from PENALTY_CONTRACTS "
              "order by CONTRACT_ID)",
              "select list(CONTRACT_ID, ' ') from TOSALE", "select count(*) from ZAYAVLENIYA",
              "select count(*) from DIR_ADD_SERVICES", "select count(*) from PENALTY_OPERATIONS"})
            parts << sql.value(QString::fromLatin1(picture), keys).toText();
        return parts.join(u'|');
    }
    static void setting(const char* name, const char* value) {
        Sql sql(*owner);
        sql.exec(QStringLiteral("update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', :N, :V) "
                                "matching (SECTION, NAME)"),
                 {{"N", QString::fromLatin1(name)}, {"V", QString::fromLatin1(value)}});
        sql.commit();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline Login cashier{QStringLiteral("KASIR")};
    static inline Login colleague{QStringLiteral("KOLEGA")};
    static inline std::unique_ptr<fb::Database> owner;
    static inline Params keys;
};

// Taken off sale again, a contract's own: the statements that take contract 8 off sale.
const QStringList kTakeOffSale = {"delete from TOSALE where CONTRACT_ID = :K7",
                                  "update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = :K7"};

QStringList with(QStringList first, const QStringList& then) {
    first += then;
    return first;
}

// The rows of the second branch's day, kept per movement, as his flows write them, the order's own columns
// added to (columns and values each begin with ", ") and its payer given: his payment of 200.00 principal
// and 100.00 interest on contract 702.26.2 (operation :N1) with its receipt; the sale of a contract on sale
// for 7,000.00 with its receipt; a new contract of 1,000.00 (:L1, its item :L2) with its loan's order in the
// day's first expense register (:L3).
const QString kClient = QStringLiteral("'Гнатюк Мар''яна'");

// The ground of his payment's receipt as the program writes it: its parts paid in, the contract's words.
QString paymentGround(const QString& principal = QStringLiteral("200")) {
    return tolvtest::repaymentGround({{QStringLiteral("RECEIPT_DEPOSIT"), principal},
                                      {QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("100")}},
                                     QStringLiteral("702.26.2"), 10);
}

QStringList paymentWith(const QString& columns, const QString& values, const QString& payer = kClient,
                        const QString& reg = QStringLiteral(":K12"), const QString& ground = paymentGround(),
                        const QString& attachment = tolvtest::noPassport()) {
    return {
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, "
                       "NON_CALC_DAYS) values (:N1, :K16, current_date, 20000, 10000, 0)"),
        QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, "
                       "ID_OPERATION, W_TYPE, W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT, "
                       "FOUNDATION, ADDITION%1) values (:T_DEPOSIT, :K11, %4, :K16, :N1, 0, current_date, "
                       "30000, 20000, 10000, %3, %5, %6%2)")
            .arg(columns, values, payer, reg, ground, attachment)};
}

QStringList saleWith(const char* contract, const QString& columns, const QString& values,
                     const QString& payer = kClient, const QString& reg = QStringLiteral(":K12")) {
    const QString c = QString::fromLatin1(contract);
    return {
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where "
                       "CONTRACT_ID = :%1")
            .arg(c),
        QStringLiteral(
            "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, BASE_SUM, IS_CREATE_WARRANT) "
            "values (:K0, :%1, 700000, 100000, 100000, 1)")
            .arg(c),
        QStringLiteral(
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, W_TYPE, "
            "W_DATE, W_SUM, OPERATION_SUBJECT, FOUNDATION%2) values (:T_SALE, :K11, %5, :%1, 0, "
            "current_date, 700000, %4, %6%3)")
            .arg(c, columns, values, payer, reg,
                 tolvtest::movementGround(QStringLiteral("RECEIPT_SALE"),
                                          QStringLiteral("702.26.") + c.mid(1), 50))};
}

// number: the contract's; pledges: its register's kind of pledge (one register of a kind a day). The stored
// guard's (2) are apart from the refused cases' (1, 3), whichever test runs first.
QStringList loanWith(const QString& columns, const QString& values, const QString& payer = kClient,
                     int number = 50, int pledges = 1, const QString& reg = QStringLiteral(":L3"),
                     int contractsPledge = 0) {
    return {
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, "
                       "CONTRACT_NUM, FILIAL_ID) values (:L1, :K2, :K0, current_date, '702.26.%1', :K11)")
            .arg(number),
        QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) "
                       "values (:L1, 100000, 30, %1)")
            .arg(contractsPledge == 0 ? pledges : contractsPledge),
        QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
                       "(:L2, :L1, 'Каблучка', 1, 150000, 100000)"),
        QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
                       "(:L3, :K11, 2, 1, current_date, %1)")
            .arg(pledges),
        QStringLiteral(
            "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, W_TYPE, "
            "W_DATE, W_SUM, OPERATION_SUBJECT, FOUNDATION, IDENTIFICATION_DATA%1) values (:T_LOAN, :K11, %4, "
            ":L1, "
            "1, current_date, 100000, %3, %5, %6%2)")
            .arg(columns, values, payer, reg,
                 tolvtest::movementGround(QStringLiteral("EXPENSE_DEPOSIT"),
                                          QStringLiteral("702.26.%1").arg(number), 0),
                 tolvtest::noPassport())};
}

// A manual receipt of 50.00 of today in the first branch, with its own columns added.
QStringList manualWith(const QString& columns, const QString& values) {
    return {
        QStringLiteral("insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM, NUMBER, OPERATION_SUBJECT, "
                       "FOUNDATION%1) values (:F, 0, current_date, 5000, '12', 'Каса', 'Внесок'%2)")
            .arg(columns, values)};
}

// Each write that keeps the day's sums but not what his flows write is refused, in one transaction of his
// own client, and leaves the rows as stored.
TEST_F(AgentFlowRowsServerTest, WritesThatKeepTheSumsButNotTheFlowsAreRefused) {
    Params k = keys;
    for (const char* name : {"N1", "N2", "N3", "L1", "L2", "L3"})
        k[QString::fromLatin1(name)] = tolvtest::freshKey();
    const QString pastFee = QStringLiteral(
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K3, 'Зняття', %1, "
        "current_date - 3, %2)");
    const QString head = QStringLiteral(
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
        "FILIAL_ID) values (:N1, :K2, :K0, current_date, '1.26.777', :F)");
    const QString terms = QStringLiteral(
        "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:N1, 100000, 30)");
    const QString item = QStringLiteral(
        "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
        "(:N2, :N1, 'Каблучка', 1, 150000, 100000)");
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
        const char* column = nullptr;  // the order's column the refusal names
    } refused[] = {
        {"a past day's fee moved to a contract taken off sale",
         with(kTakeOffSale, {pastFee.arg(QStringLiteral(":K7"), QStringLiteral("2000")),
                             "delete from ADD_SERVICES where ID = :K5"}),
         ServerRefusal::ChargeChange},
        {"a past day's fee moved to a contract put on sale and taken off in one go",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :K8",
          "insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM, NON_CALC_DAYS) values (:K0, "
          ":K8, "
          "current_date, 120000, 0)",
          "delete from TOSALE where CONTRACT_ID = :K8",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = :K8",
          pastFee.arg(QStringLiteral(":K8"), QStringLiteral("2000")),
          "delete from ADD_SERVICES where ID = :K5"},
         ServerRefusal::ChargeChange},
        {"a past day's fee deleted",
         {"delete from ADD_SERVICES where ID = :K5"},
         ServerRefusal::ChargeChange},
        {"a past-dated 0.00 charge",
         with(kTakeOffSale, {pastFee.arg(QStringLiteral(":K7"), QStringLiteral("0"))}),
         ServerRefusal::ChargeChange},
        {"a colleague's detailed receipt's shares changed",
         {"update WARRANTES set CREDIT_SUM = 0, PERC_SUM = 30000 where ID = :K15"},
         ServerRefusal::OrderChange},
        {"a colleague's detailed receipt's payer changed",
         {"update WARRANTES set OPERATION_SUBJECT = 'Інша особа', ADDITION = 'паспорт МК 1' where ID = :K15"},
         ServerRefusal::OrderChange},
        {"a colleague's detailed receipt written anew with other shares",
         {"delete from WARRANTES where ID = :K15",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, PERC_SUM) values (:T_DEPOSIT, :K11, :K12, :K13, :K14, 0, current_date, 30000, "
          "30000)"},
         ServerRefusal::OrderChange},
        {"a receipt of his own written for a colleague's payment",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, PERC_SUM) values (:T_DEPOSIT, :K11, :K12, :K13, :K14, 0, current_date, 100, 100)"},
         ServerRefusal::OrderChange},
        {"a manual receipt of -500.00",
         {"insert into WARRANTES (ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, NUMBER, OPERATION_SUBJECT, "
          "FOUNDATION) values (:F, :K9, 0, current_date, -50000, '12', 'Каса', 'Повернення')"},
         ServerRefusal::OrderSum},
        {"a manual receipt turned to -500.00",
         {"update WARRANTES set W_SUM = -50000 where ID = :K10"},
         ServerRefusal::OrderSum},
        {"a manual order of no type",
         {"update WARRANTES set W_TYPE = 5 where ID = :K10"},
         ServerRefusal::OrderSum},
        {"the receipt counter set back",
         {"update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 11 where ID = :F"},
         ServerRefusal::CounterBack},
        {"the contract counter restarted with no rule to restart it",
         {"update DIR_FILIAL set ORDER_NUM_AUTOINC = 2 where ID = :F"},
         ServerRefusal::CounterBack},
        {"the day the contract counter numbered set back",
         {"update DIR_FILIAL set ORDER_NUM_DATE = current_date - 400 where ID = :F"},
         ServerRefusal::CounterBack},
        {"a contract with its terms and no item", {head, terms}, ServerRefusal::ContractChange},
        {"a deferral ending before the day of its application",
         {"insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K8, current_date, current_date "
          "- 1)"},
         ServerRefusal::DeferralDays},
        {"a gold weight with six decimals",
         {head, terms, item,
          "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:N2, '585', 2.123456)"},
         ServerRefusal::NumberRange},
        // A closing that counts a credit is the manager's, whatever the contract was paid: contract 9 was
        // never paid ahead, contract 702.26.1 paid 100.00 of interest today.
        {"a closing counting a credit of interest never paid ahead",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K8, current_date, 100000, -4400, 0)",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K8"},
         ServerRefusal::ManagerCredit},
        {"a closing counting a credit larger than the interest paid",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K13, current_date, 480000, -19000, 0)",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K13"},
         ServerRefusal::ManagerCredit},
        {"a closing counting the interest of a payment made up in the same transaction",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N2, :K8, current_date, 0, 300000, 0)",
          "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K8, current_date, 100000, -299999, 0)",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K8"},
         ServerRefusal::ManagerCredit},
        {"a closing short of the principal",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K8, current_date, 99999, 5000, 0)",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K8"},
         ServerRefusal::ContractState},
        // A new receipt of his own payment on the detailed day holds the payment's parts as its shares.
        {"a new detailed receipt of 200.00 principal and 100.00 interest saying 0.00 and 300.00",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT) values (:T_DEPOSIT, :K11, :K12, :K16, "
          ":N1, "
          "0, current_date, 30000, null, 30000, 'Гнатюк Мар''яна')"},
         ServerRefusal::OrderShares},
        {"a new detailed receipt saying 0.00, -700.00 of interest and 1,000.00 of penalty",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, PENALTY) values (:T_DEPOSIT, :K11, :K12, :K16, :N1, 0, "
          "current_date, 30000, 0, -70000, 100000)"},
         ServerRefusal::NumberRange},
        {"a new detailed receipt whose shares add up but move principal to penalty",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, PENALTY, OPERATION_SUBJECT) values (:T_DEPOSIT, :K11, :K12, "
          ":K16, :N1, 0, current_date, 30000, 10000, 10000, 10000, 'Гнатюк Мар''яна')"},
         ServerRefusal::OrderShares},
        {"a new detailed receipt of his payment naming another payer",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT) values (:T_DEPOSIT, :K11, :K12, :K16, "
          ":N1, "
          "0, current_date, 30000, 20000, 10000, 'Інша особа')"},
         ServerRefusal::OrderShares},
        // Every new order of his holds what the program writes for the document it books, whatever it
        // names: a receipt of his payment its parts paid in and no sale share, a sale's receipt the sale's
        // sum as its sale share and no repayment share, a loan's order no share, a manual order none; each
        // of a contract or operation names the contract's client and the contract its operation is of.
        {"his payment's receipt with a sale share of -9,999.00",
         paymentWith(QStringLiteral(", REAL_SUM"), QStringLiteral(", -999900")), ServerRefusal::NumberRange},
        {"his payment's receipt with a sale share of 9,999.00",
         paymentWith(QStringLiteral(", REAL_SUM"), QStringLiteral(", 999900")), ServerRefusal::OrderShares},
        {"his payment's receipt naming another contract",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT) values (:T_DEPOSIT, :K11, :K12, :K17, "
          ":N1, "
          "0, current_date, 30000, 20000, 10000, 'Гнатюк Мар''яна')"},
         ServerRefusal::OrderShares},
        {"his payment's receipt written as a sale's",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, NON_CALC_DAYS) "
          "values (:N1, :K16, current_date, 20000, 10000, 0)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM, REAL_SUM, OPERATION_SUBJECT) values (:T_SALE, :K11, :K12, :K16, :N1, 0, "
          "current_date, 30000, 30000, 'Гнатюк Мар''яна')"},
         ServerRefusal::OrderShares},
        {"his sale's receipt with a sale share of -9,999.00",
         saleWith("K21", QStringLiteral(", REAL_SUM"), QStringLiteral(", -999900")),
         ServerRefusal::NumberRange},
        {"his sale's receipt of 7,000.00 with principal 9,999.00 and interest 5,000.00",
         saleWith("K21", QStringLiteral(", REAL_SUM, CREDIT_SUM, PERC_SUM"),
                  QStringLiteral(", 700000, 999900, 500000")),
         ServerRefusal::OrderShares},
        {"his sale's receipt whose sale share is not the sale's sum",
         saleWith("K21", QStringLiteral(", REAL_SUM"), QStringLiteral(", 600000")),
         ServerRefusal::OrderShares},
        {"his sale's receipt with no sale share", saleWith("K21", QString(), QString()),
         ServerRefusal::OrderShares},
        {"his sale's receipt naming another payer",
         saleWith("K21", QStringLiteral(", REAL_SUM"), QStringLiteral(", 700000"),
                  QStringLiteral("'Інша особа'")),
         ServerRefusal::OrderShares},
        {"his new contract's loan order with principal, interest and sale shares",
         loanWith(QStringLiteral(", CREDIT_SUM, PERC_SUM, REAL_SUM"),
                  QStringLiteral(", 999900, 500000, 777700")),
         ServerRefusal::OrderShares},
        {"his new contract's loan order naming another payer",
         loanWith(QString(), QString(), QStringLiteral("'Інша особа'")), ServerRefusal::OrderShares},
        {"a manual receipt of 50.00 with a sale share of -9,999.00",
         manualWith(QStringLiteral(", REAL_SUM"), QStringLiteral(", -999900")), ServerRefusal::NumberRange},
        {"a manual receipt of 50.00 with a principal share of 50.00",
         manualWith(QStringLiteral(", CREDIT_SUM"), QStringLiteral(", 5000")), ServerRefusal::OrderShares},
        {"a manual receipt naming a contract",
         manualWith(QStringLiteral(", ID_CONTRACT"), QStringLiteral(", :K8")), ServerRefusal::OrderShares},
        {"a manual receipt naming a colleague's operation",
         manualWith(QStringLiteral(", ID_CONTRACT, ID_OPERATION"), QStringLiteral(", :K13, :K14")),
         ServerRefusal::OrderShares},
        // A deferral is applied for by the client of an open contract.
        {"a deferral of a contract closed five days ago",
         {"insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K18, current_date, current_date "
          "+ 10)"},
         ServerRefusal::DeferralDays},
        {"a deferral of a contract on sale",
         {"insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K20, current_date, current_date "
          "+ 10)"},
         ServerRefusal::DeferralDays},
        // A counter moves one number per document and keeps room for the next.
        {"the receipt counter moved to the column's top",
         {"update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 2147483647 where ID = :F"},
         ServerRefusal::NumberRange},
        {"the receipt counter moved to the last number it may hold",
         {"update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 2147483646 where ID = :F"},
         ServerRefusal::CounterBack},
        {"the contract counter moved on by two",
         {"update DIR_FILIAL set ORDER_NUM_AUTOINC = ORDER_NUM_AUTOINC + 2 where ID = :F"},
         ServerRefusal::CounterBack},
        // The lows: a sale, an on-sale row, a deferral, a register and a manual order as the windows keep
        // them.
        {"a sale of -1,000.00",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K20",
          "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, BASE_SUM) values (:K0, :K20, -100000, "
          "100000)"},
         ServerRefusal::NumberRange},
        {"a sale counting a credit of interest",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= "
          ":K20",
          "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, BASE_SUM, PERC_SUM) values (:K0, :K20, 95000, "
          "100000, -5000)"},
         ServerRefusal::ManagerCredit},
        // A sale's parts paid are its sum as the debt splits it, its money back the sum's excess or none.
        {"a sale of 1,500.00 on a debt of 1,000.00 booking 1,500.00 of principal",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= :K20",
          "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, BASE_SUM) values (:K0, :K20, "
          "150000, "
          "100000, 150000)"},
         ServerRefusal::SaleRows,
         "SALES.BASE_SUM"},
        {"a sale of 1,500.00 on a debt of 1,000.00 paying 9,999.00 back",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= :K20",
          "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, BASE_SUM, MONEY_BACK_SUM) values "
          "(:K0, "
          ":K20, 150000, 100000, 100000, 999900)"},
         ServerRefusal::SaleRows,
         "SALES.MONEY_BACK_SUM"},
        {"a sale of 900.00 on a debt of 1,000.00 paying money back",
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = current_date where CONTRACT_ID "
          "= :K20",
          "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, BASE_SUM, MONEY_BACK_SUM) values "
          "(:K0, "
          ":K20, 90000, 100000, 90000, 100)"},
         ServerRefusal::SaleRows,
         "SALES.MONEY_BACK_SUM"},
        // A branch keeps the exchange name its first file gave it.
        {"the branch's exchange name changed",
         {"update DIR_FILIAL set GUID = '{00000000-0000-0000-0000-000000000001}' where ID = :K11"},
         ServerRefusal::NoPermission},
        {"an on-sale row of a closed contract",
         {"insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM, NON_CALC_DAYS) values (:K0, "
          ":K18, current_date, 120000, 0)"},
         ServerRefusal::SaleRows},
        {"an on-sale row of an open contract not put on sale",
         {"insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM, NON_CALC_DAYS) values (:K0, "
          ":K8, current_date, 120000, 0)"},
         ServerRefusal::SaleRows},
        {"a deferral with no end",
         {"insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K8, current_date, null)"},
         ServerRefusal::DeferralDays},
        {"a deferral with no application day",
         {"insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K8, null, current_date + 10)"},
         ServerRefusal::DeferralDays},
        {"a register numbered -5",
         {"update REGISTERS set R_NUMBER = -5 where ID = :K12"},
         ServerRefusal::NumberRange},
        {"a new register of pledge type -5",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:N3, :K11, "
          "2, 4, "
          "current_date, -5)"},
         ServerRefusal::NumberRange},
        // A register keeps the kind of pledge of the orders it holds.
        {"the day's receipt register given another kind of pledge",
         {"update REGISTERS set R_SUBJ_TYPE = 2 where ID = :K12"},
         ServerRefusal::NoPermission},
        {"a manual receipt whose interest share is below zero",
         {"insert into WARRANTES (ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, PERC_SUM, NUMBER, "
          "OPERATION_SUBJECT, FOUNDATION) values (:F, :K9, 0, current_date, 50000, -100, '12', 'Каса', "
          "'Внесок')"},
         ServerRefusal::NumberRange},
        {"a service type's article of -1",
         {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) values (:N3, 'Довідка', "
          "1, "
          "0, -1)"},
         ServerRefusal::NumberRange},
        // An order names the register of its own day, branch and kind (of its contract's pledge type; the
        // summary day's marker for a day's order), as the program names it; a manual order none; a stored
        // order is not moved into another.
        {"his payment's receipt in the receipt register of three days ago",
         paymentWith(QString(), QString(), kClient, QStringLiteral(":K23")), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"his payment's receipt in the day's register of another branch",
         paymentWith(QString(), QString(), kClient, QStringLiteral(":K9")), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"his sale's receipt in the expense register of three days ago",
         saleWith("K21", QStringLiteral(", REAL_SUM"), QStringLiteral(", 700000"), kClient,
                  QStringLiteral(":K24")),
         ServerRefusal::OrderShares, "WARRANTES.ID_REGISTER"},
        {"his new contract's loan order in the day's receipt register",
         loanWith(QString(), QString(), kClient, 50, 1, QStringLiteral(":K12")), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"his new contract's loan order in the expense register of three days ago",
         loanWith(QString(), QString(), kClient, 50, 1, QStringLiteral(":K24")), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"his new contract's loan order in the day's expense register of another pledge type",
         loanWith(QString(), QString(), kClient, 50, 3, QStringLiteral(":L3"), 1), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"a manual receipt in the day's receipt register",
         manualWith(QStringLiteral(", ID_REGISTER"), QStringLiteral(", :K12")), ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"his stored manual expense moved into the expense register of three days ago",
         {"update WARRANTES set ID_REGISTER = :K24 where ID = :K25"},
         ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"a colleague's summary order of today moved into the marker of three days ago",
         {"update WARRANTES set ID_REGISTER = :K6 where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        {"a colleague's summary order of today moved into another branch's receipt register",
         {"update WARRANTES set ID_REGISTER = :K12 where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.ID_REGISTER"},
        // The words of an automatic order are those the program writes.
        {"a colleague's summary order's payer rewritten",
         {"update WARRANTES set OPERATION_SUBJECT = 'Прийнято від Іваненка П.', ADDITION = 'Прийнято від "
          "Іваненка П.' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.OPERATION_SUBJECT"},
        {"a colleague's summary order listing a contract that paid nothing today",
         {"update WARRANTES set OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.27; 1.26.9', ADDITION = "
          "'Заемщики по договорам № 1.26.27; 1.26.9' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.OPERATION_SUBJECT"},
        // The number his new operation notes for the day's lists is a guess the rule checks whole.
        {"the same, with that number noted as his last operation's",
         {"execute block as declare N integer; begin N = rdb$set_context('USER_TRANSACTION', "
          "'AGENT_NEW_NUMBER', '1.26.9'); end",
          "update WARRANTES set OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.27; 1.26.9', ADDITION = "
          "'Заемщики по договорам № 1.26.27; 1.26.9' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.OPERATION_SUBJECT"},
        {"his payment on 1.26.31 with the day's order of the principal listing 1.26.9 instead",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values (:N3, "
          ":K31, current_date, 5000, 0)",
          "update WARRANTES set W_SUM = W_SUM + 5000, OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.27; "
          "1.26.9', ADDITION = 'Заемщики по договорам № 1.26.27; 1.26.9' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.OPERATION_SUBJECT"},
        {"his payment on 1.26.31 with the day's order listing it and 1.26.27 changed to 1.26.28",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values (:N3, "
          ":K31, current_date, 5000, 0)",
          "update WARRANTES set W_SUM = W_SUM + 5000, OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.31; "
          "1.26.28', ADDITION = 'Заемщики по договорам № 1.26.31; 1.26.28' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.OPERATION_SUBJECT"},
        {"his payment on 1.26.31 with the day's order listing it and its attachment listing 1.26.13",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values (:N3, "
          ":K31, current_date, 5000, 0)",
          "update WARRANTES set W_SUM = W_SUM + 5000, OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.27; "
          "1.26.31', ADDITION = 'Заемщики по договорам № 1.26.27; 1.26.13' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.ADDITION"},
        {"a colleague's summary order's ground rewritten",
         {"update WARRANTES set FOUNDATION = 'Возврат займа 9999.00' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.FOUNDATION"},
        {"a colleague's summary order's attachment rewritten",
         {"update WARRANTES set ADDITION = 'Заемщики по договорам № 1.26.9' where ID = :K26"},
         ServerRefusal::OrderShares,
         "WARRANTES.ADDITION"},
        {"his payment's receipt of 300.00 grounded on 9,999.00 of principal",
         paymentWith(QString(), QString(), kClient, QStringLiteral(":K12"),
                     paymentGround(QStringLiteral("9999"))),
         ServerRefusal::OrderShares, "WARRANTES.FOUNDATION"},
        {"his payment's receipt with another's document",
         paymentWith(QString(), QString(), kClient, QStringLiteral(":K12"), paymentGround(),
                     QStringLiteral("'Паспорт КВ 999999'")),
         ServerRefusal::OrderShares, "WARRANTES.ADDITION"},
        {"his new contract's loan order with another's document",
         loanWith(QStringLiteral(", ADDITION"), QStringLiteral(", 'паспорт'"), kClient, 50, 1),
         ServerRefusal::OrderShares, "WARRANTES.ADDITION"},
        // A stored order that none of his flows writes keeps its sum, shares, payer, links and existence.
        {"a manager's order of a contract given another sum",
         {"update WARRANTES set W_SUM = 6000, CREDIT_SUM = 6000 where ID = :K28"},
         ServerRefusal::OrderOfNoFlow,
         "[WARRANTES.W_SUM]"},
        {"a manager's order of a contract given another share",
         {"update WARRANTES set CREDIT_SUM = null, PERC_SUM = 5000 where ID = :K28"},
         ServerRefusal::OrderOfNoFlow,
         "[WARRANTES.CREDIT_SUM]"},
        {"a manager's order of a contract given another payer",
         {"update WARRANTES set OPERATION_SUBJECT = 'Інша особа' where ID = :K28"},
         ServerRefusal::OrderOfNoFlow,
         "[WARRANTES.OPERATION_SUBJECT]"},
        {"a manager's order of a contract let go of its contract",
         {"update WARRANTES set ID_CONTRACT = null where ID = :K28"},
         ServerRefusal::OrderOfNoFlow,
         "[WARRANTES.ID_CONTRACT]"},
        {"a manager's order of a contract put in a register",
         {"update WARRANTES set ID_REGISTER = :K9 where ID = :K28"},
         ServerRefusal::OrderOfNoFlow,
         "[WARRANTES.ID_REGISTER]"},
        {"a manager's order of a contract deleted",
         {"delete from WARRANTES where ID = :K28"},
         ServerRefusal::OrderOfNoFlow},
    };
    const QString before = stored();
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const Outcome o = inOne(*agentDb, c.statements, k);
        EXPECT_EQ(o.refusal, c.refusal) << o.text.toStdString();
        if (c.column) EXPECT_TRUE(o.text.contains(QLatin1String(c.column))) << o.text.toStdString();
    }
    // Under the yearly rule, the contract counter restarted within the year it numbered last.
    setting("ResetContractNumOn_", "1");
    const Outcome restart = inOne(
        *agentDb,
        {"update DIR_FILIAL set ORDER_NUM_AUTOINC = 2, ORDER_NUM_DATE = current_date where ID = :F"}, k);
    EXPECT_EQ(restart.refusal, ServerRefusal::CounterBack) << restart.text.toStdString();
    setting("ResetContractNumOn_", "0");
    // A head whose terms were refused: the client goes on and commits, and the head is refused with it.
    {
        Sql agent(*agentDb);
        EXPECT_EQ(run(agent, head, k).code, 0);
        EXPECT_EQ(run(agent,
                      QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) "
                                     "values (:N1, -100000, 30)"),
                      k)
                      .refusal,
                  ServerRefusal::NumberRange);
        const Outcome commit = run(agent, QStringLiteral("select 1 from RDB$DATABASE"), k, true);
        EXPECT_EQ(commit.refusal, ServerRefusal::ContractChange) << commit.text.toStdString();
    }
    // A colleague's order of today is no more his than a past one.
    auto colleagueDb = tolvtest::loginAs(url, colleague, QStringLiteral("AGENTROLE"));
    EXPECT_EQ(inOne(*colleagueDb, {"update WARRANTES set W_SUM = 30100, PERC_SUM = 10100 where ID = :K15"}, k)
                  .refusal,
              ServerRefusal::OrderChange);
    EXPECT_EQ(stored(), before);
}

// The same tables as his flows write them commit: his taking off sale of today with its fee and the
// day's service receipt, that fee deleted with its receipt, a manual receipt of 500.00, the number and
// account of a colleague's receipt corrected, a contract with its terms and item, a deferral, and the
// payments of two cashiers on a day kept per movement, each with its own receipt.
TEST_F(AgentFlowRowsServerTest, WhatTheFlowsWriteCommits) {
    Params k = keys;
    for (const char* name : {"N1", "N2", "N3", "P1", "P2", "L1", "L2", "L3"})
        k[QString::fromLatin1(name)] = tolvtest::freshKey();
    const QString dayServices = QStringLiteral(
        "select coalesce(sum(W_SUM), 0) from WARRANTES where ID_DIR_WARRANTES = :T_SERVICE and ID_FILIAL = "
        ":F "
        "and W_DATE = current_date and ID_SERVICE_EVENT = 3");
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    auto colleagueDb = tolvtest::loginAs(url, colleague, QStringLiteral("AGENTROLE"));
    const auto payment = [](const char* op, const char* contract, const char* number) {
        return QStringList{
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, "
                           "NON_CALC_DAYS) values (:%1, :%2, current_date, 10000, 5000, 0)")
                .arg(QLatin1String(op), QLatin1String(contract)),
            QStringLiteral(
                "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, "
                "ID_OPERATION, W_TYPE, W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT, FOUNDATION, "
                "ADDITION) values (:T_DEPOSIT, :K11, :K12, :%2, :%1, 0, current_date, 15000, 10000, 5000, "
                "'Гнатюк Мар''яна', %3, %4)")
                .arg(QLatin1String(op), QLatin1String(contract),
                     tolvtest::repaymentGround({{QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("100")},
                                                {QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("50")}},
                                               QString::fromLatin1(number), 10),
                     tolvtest::noPassport())};
    };
    const struct {
        const char* what;
        fb::Database* by;
        QStringList statements;
    } commits[] = {
        {"his taking off sale of today with its fee and receipt", agentDb.get(),
         with(kTakeOffSale,
              {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K3, 'Зняття', :K7, "
               "current_date, 2000)",
               "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
               "ID_SERVICE_EVENT, OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_SERVICE, :F, :K9, 0, "
               "current_date, 2000, 3, " +
                   tolvtest::dayOrderWords(QStringLiteral("RECEIPT_SERVICE"), QStringLiteral("1.26.8"),
                                           QStringLiteral("Зняття")) +
                   ")"})},
        {"today's fee deleted with its receipt",
         agentDb.get(),
         {"delete from ADD_SERVICES where ID_OBJ = :K7 and ID_SERVICE = :K3 and DATA = current_date",
          "delete from WARRANTES where ID_DIR_WARRANTES = :T_SERVICE and ID_FILIAL = :F and W_DATE = "
          "current_date and ID_SERVICE_EVENT = 3"}},
        {"a manual receipt of 500.00",
         agentDb.get(),
         {"insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM, NUMBER, OPERATION_SUBJECT, FOUNDATION) "
          "values (:F, 0, current_date, 50000, '12', 'Каса', 'Внесок')",
          "update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 13 where ID = :F"}},
        {"a colleague's receipt's number and account corrected",
         agentDb.get(),
         {"update WARRANTES set NUMBER = '8', ACCOUNT_NUMBER = '301' where ID = :K15"}},
        {"the number and account of a manager's order of a contract corrected",
         agentDb.get(),
         {"update WARRANTES set NUMBER = '15', ACCOUNT_NUMBER = '301' where ID = :K28"}},
        {"the number of a day's order an earlier build left without words, as the order window writes it "
         "back",
         agentDb.get(),
         {"update WARRANTES set NUMBER = '17', ACCOUNT_NUMBER = '703', OPERATION_SUBJECT = '', FOUNDATION = "
          "'', "
          "ADDITION = '', IDENTIFICATION_DATA = '' where ID = :K32"}},
        {"his manual expense's number and ground corrected",
         agentDb.get(),
         {"update WARRANTES set NUMBER = '4', FOUNDATION = 'Повернення внеску' where ID = :K25"}},
        // The day's principal order grown by the payment, its number in its place among the day's.
        {"his payment on the summary day, with the day's order of the principal",
         agentDb.get(),
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values (:N3, "
          ":K31, "
          "current_date, 5000, 0)",
          "update WARRANTES set W_SUM = W_SUM + 5000, OPERATION_SUBJECT = 'Заемщики по договорам № 1.26.27; "
          "1.26.31', ADDITION = 'Заемщики по договорам № 1.26.27; 1.26.31' where ID = :K26"}},
        {"a contract with its terms and item, and a deferral",
         agentDb.get(),
         {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
          "FILIAL_ID) values (:N1, :K2, :K0, current_date, '1.26.778', :F)",
          "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:N1, 100000, 30)",
          "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values (:N2, :N1, "
          "'Каблучка', 1, 150000, 100000)",
          "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:N2, '585', 12.34)",
          // The summary day's order of the loans paid out: the day's, of no contract, in its marker.
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
          "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_LOAN, :F, :K9, 1, current_date, 100000, " +
              tolvtest::dayOrderWords(QStringLiteral("EXPENSE_DEPOSIT"), QStringLiteral("1.26.778")) + ")",
          "update DIR_FILIAL set ORDER_NUM_AUTOINC = ORDER_NUM_AUTOINC + 1, ORDER_NUM_DATE = current_date "
          "where "
          "ID = :F",
          "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K8, current_date, "
          "current_date)"}},
        {"a pledge put on sale and taken off sale again",
         agentDb.get(),
         {"update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :K8",
          "insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE, TOSALE_SUM, NON_CALC_DAYS) values (:K0, "
          ":K8, current_date, 120000, 0)",
          "delete from TOSALE where CONTRACT_ID = :K8",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = :K8"}},
        {"his payment on the day kept per movement", agentDb.get(), payment("P1", "K16", "702.26.2")},
        {"his sale on the day kept per movement, with its receipt", agentDb.get(),
         saleWith("K22", QStringLiteral(", REAL_SUM"), QStringLiteral(", 700000"))},
        {"his new contract on the day kept per movement, with its loan's order", agentDb.get(),
         loanWith(QString(), QString(), kClient, 60, 2)},
        {"a colleague's payment on that day", colleagueDb.get(), payment("P2", "K17", "702.26.3")},
    };
    for (const auto& c : commits) {
        SCOPED_TRACE(c.what);
        const Outcome o = inOne(*c.by, c.statements, k);
        EXPECT_EQ(o.code, 0) << o.text.toStdString();
    }
    Sql check(*owner);
    EXPECT_EQ(check.count(dayServices, k), 0);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :K7"), k), 0);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from WARRANTES where W_SUM = 50000 and W_DATE = "
                                         "current_date and ID_DIR_WARRANTES is null"),
                          k),
              1);
    EXPECT_EQ(check.value(QStringLiteral("select NUMBER from WARRANTES where ID = :K15"), k).toText(),
              QStringLiteral("8"));
    EXPECT_EQ(
        check.count(QStringLiteral("select count(*) from WARRANTES where ID_OPERATION in (:P1, :P2) and "
                                   "ID_FILIAL = :K11"),
                    k),
        2);
    // The sale's receipt holds the sale's proceeds, the loan's order no share.
    EXPECT_EQ(
        check
            .value(QStringLiteral("select W_SUM || ':' || REAL_SUM || ':' || coalesce(CREDIT_SUM, 0) from "
                                  "WARRANTES where ID_CONTRACT = :K22"),
                   k)
            .toText(),
        QStringLiteral("700000:700000:0"));
    EXPECT_EQ(
        check.count(QStringLiteral("select count(*) from WARRANTES where ID_CONTRACT = :L1 and "
                                   "coalesce(CREDIT_SUM, PERC_SUM, PENALTY, STORAGE_SUM, REAL_SUM) is null"),
                    k),
        1);
    // Each cashier's receipt is his payment's: the other's is not his to change.
    EXPECT_EQ(
        inOne(*agentDb, {"update WARRANTES set OPERATION_SUBJECT = 'Інша особа' where ID_OPERATION = :P2"}, k)
            .refusal,
        ServerRefusal::OrderChange);
    EXPECT_EQ(check.count(QStringLiteral("select count(*) from AGENT_CASH_KEYS(:K11, current_date, 2)"), k),
              0);
}

// A deferral and a closing of one contract at the same moment are never both stored: the deferral holds
// the contract's row, so the closing meets it (told at once to a transaction that does not wait); a deferral
// that meets the closing's hold is told at once too, or, waiting, goes on once the closing commits and is
// refused as one of a contract no longer open.
TEST_F(AgentFlowRowsServerTest, ADeferralAndAClosingOfOneContractAreNeverBothStored) {
    Params k = keys;
    k[QStringLiteral("N1")] = tolvtest::freshKey();
    const QStringList closing = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, NON_CALC_DAYS) values (:N1, "
        ":K29, "
        "current_date, 100000, 0)",
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, W_TYPE, "
        "W_DATE, W_SUM, CREDIT_SUM, OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_DEPOSIT, :K11, :K12, "
        ":K29, :N1, 0, current_date, 100000, 100000, " +
            kClient + ", " +
            tolvtest::repaymentGround({{QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("1000")}},
                                      QStringLiteral("702.26.29"), 10) +
            ", " + tolvtest::noPassport() + ")",
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K29"};
    const QString deferral = QStringLiteral(
        "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (:K29, current_date, current_date + "
        "10)");
    auto closingDb = tolvtest::loginAs(url, colleague, QStringLiteral("AGENTROLE"));
    auto deferringDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    const auto state = [&] {
        Sql sql(*owner);
        return sql
            .value(QStringLiteral("select CONTRACT_STATE || ':' || (select count(*) from ZAYAVLENIYA Z "
                                  "where Z.CONTRACT_ID = :K29) from PENALTY_CONTRACTS where CONTRACT_ID "
                                  "= :K29"),
                   k)
            .toText();
    };
    {
        // The deferral first: the closing meets it and stores nothing.
        Sql deferring(*deferringDb);
        ASSERT_EQ(run(deferring, deferral, k).code, 0);
        const Outcome met = inOne(*closingDb, closing, k);
        EXPECT_NE(met.code, 0);
        EXPECT_EQ(met.refusal, ServerRefusal::None) << met.text.toStdString();
    }
    EXPECT_EQ(state(), QStringLiteral("0:0"));
    {
        // The closing first, still open: the deferral meets it at once; waiting, it goes on after the
        // closing's commit and is refused.
        Sql closer(*closingDb);
        for (const QString& statement : closing)
            ASSERT_EQ(run(closer, statement, k).code, 0) << statement.toStdString();
        const Outcome met = inOne(*deferringDb, {deferral}, k);
        EXPECT_NE(met.code, 0);
        EXPECT_EQ(met.refusal, ServerRefusal::None) << met.text.toStdString();
        Outcome waited;
        std::thread waiting([&] {
            fb::Transaction t(deferringDb.get());
            t.setParams(
                {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
            t.setDefaultAction(fb::TransactionAction::Rollback);
            try {
                t.start();
                fb::Statement st(&t);
                st.setSql(
                    QStringLiteral("insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (%1, "
                                   "current_date, current_date + 10)")
                        .arg(k[QStringLiteral("K29")].toInt()));
                st.execute();
                t.commit();
            } catch (const fb::Error& e) {
                waited = {e.gdsCode(), TolvMain::serverRefusalOf(e), e.fullText()};
            }
        });
        // The deferral is seen waiting for the closing's hold before the closing commits.
        for (bool seen = false; !seen;) {
            Sql watch(*owner);
            seen =
                watch.count(QStringLiteral("select count(*) from MON$STATEMENTS S join MON$ATTACHMENTS A on "
                                           "A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID where S.MON$STATE = 1 "
                                           "and A.MON$USER = 'KASIR' and S.MON$SQL_TEXT containing "
                                           "'ZAYAVLENIYA'")) > 0;
            if (!seen) QThread::msleep(20);
        }
        closer.commit();
        waiting.join();
        EXPECT_EQ(waited.refusal, ServerRefusal::DeferralDays) << waited.text.toStdString();
    }
    EXPECT_EQ(state(), QStringLiteral("1:0"));
}

}  // namespace
