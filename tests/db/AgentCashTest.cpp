// Today's cash book follows today's money at the server: a cashier (AGENTROLE) changes, adds or deletes
// an automatic cash order only together with the money it follows, under either calculation method,
// while his manual orders and the texts of an order stay his; a day the cashier found uneven does not
// stop his work, and he makes no day uneven. Checked when his transaction commits.

#include <gtest/gtest.h>

#include <memory>

#include "platform/fb/Error.h"
#include "tests/db/SchemaDb.h"
#include "u_ServerRefusal.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::Params;
using tolvtest::Sql;

class AgentCashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fresh = std::make_unique<tolvtest::TestDatabase>();
        keys = tolvtest::freshKeys(22);
        Sql sql(fresh->db());
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        for (const char* code :
             {"RECEIPT_DEPOSIT", "RECEIPT_PERCENT", "RECEIPT_SERVICE", "EXPENSE_DEPOSIT"}) {
            keys[QStringLiteral("T_") + QLatin1String(code)] =
                sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = :C"),
                          {{QStringLiteral("C"), QString::fromLatin1(code)}});
        }
        const QStringList rows = {
            "grant AGENTROLE to TESTAGENT",
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K0, 'Касир', "
            "'TESTAGENT', 0)",
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K1, 'Олійник Павло')",
            // An open contract of yesterday paid today: its principal and interest in the day's orders
            // of the summary method, under the day's marker.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K2, :K1, current_date - 1, '1.26.801', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K2, 500000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K3, :K2, current_date, 10000, 30000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K4, :F, 0, -1, "
            "current_date)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values "
            "(:K5, :T_RECEIPT_DEPOSIT, :F, :K4, 0, current_date, 10000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values "
            "(:K6, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, 30000)",
            // A manual order of today.
            "insert into WARRANTES (ID, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
            "(:K7, :F, :K4, 1, current_date, 2000)",
            // A second branch of the office's own, whose day is kept per movement: two repayments of
            // one contract, each with its order in the day's receipt register.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K8, 808, 'Філія 808', 0)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K9, :K1, current_date - 3, '808.26.1', :K8)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K9, 300000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K10, :K9, current_date, 5000, 1500)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
            "(:K11, :K9, current_date, 7000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K12, :K8, "
            "1, 1, current_date, 1)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, W_DATE, W_SUM) values (:K13, :T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K10, 0, current_date, "
            "6500)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, W_DATE, W_SUM) values (:K14, :T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K11, 0, current_date, "
            "7000)",
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K15, 'Оцінка', 1, 1)",
            // The payment's service, received by the day's services order of its event.
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K20, :K15, "
            "'Оцінка', "
            ":K3, current_date, 2000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:K21, :T_RECEIPT_SERVICE, :F, :K4, 0, current_date, 2000, 1)",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }
    static void TearDownTestSuite() { fresh.reset(); }

    // The statements in one transaction of the cashier, committed: what the server refused, if anything.
    static ServerRefusal asCashier(const QStringList& statements, QString* text = nullptr) {
        auto db =
            tolvtest::connectAs(fresh->path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
        try {
            Sql agent(*db);
            for (const QString& s : statements) agent.exec(s, keys);
            agent.commit();
        } catch (const fb::Error& e) {
            if (text) *text = e.fullText();
            return TolvMain::serverRefusalOf(e);
        }
        return ServerRefusal::None;
    }
    static int value(const QString& sql) { return Sql(fresh->db()).count(sql, keys); }

    static inline std::unique_ptr<tolvtest::TestDatabase> fresh;
    static inline Params keys;
};

// An automatic order cut, deleted, invented, turned to the other side of the book or passed for a manual
// one, and money taken without its order, whatever the method of the day.
TEST_F(AgentCashTest, AnOrderApartFromItsMoneyIsRefusedAtTheCommit) {
    const struct {
        const char* what;
        QStringList statements;
    } cases[] = {
        {"the interest receipt cut", {"update WARRANTES set W_SUM = 1 where ID = :K6"}},
        {"the interest receipt deleted", {"delete from WARRANTES where ID = :K6"}},
        {"a loan paid out that nothing issued",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
          "(:T_EXPENSE_DEPOSIT, :F, :K4, 1, current_date, 500000)"}},
        {"a receipt turned to an expense", {"update WARRANTES set W_TYPE = 1 where ID = :K6"}},
        {"an automatic order made manual, then deleted",
         {"update WARRANTES set ID_DIR_WARRANTES = null where ID = :K6",
          "delete from WARRANTES where ID = :K6"}},
        {"a manual order passed for an automatic one",
         {"update WARRANTES set ID_DIR_WARRANTES = :T_RECEIPT_PERCENT, W_TYPE = 0 where ID = :K7"}},
        {"a payment without its orders",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
          "(gen_id(GEN_OPERATIONS_ID, 1), :K2, current_date, 5000)"}},
        {"a service charged without its order",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K3, "
          "current_date, 2000)"}},
        {"money moved between two repayments' orders",
         {"update WARRANTES set W_SUM = W_SUM - 100 where ID = :K13",
          "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K14"}},
        {"a repayment's order passed to the other repayment",
         {"update WARRANTES set ID_OPERATION = :K11 where ID = :K13"}},
        // The services' money goes to the day and order its event names.
        {"a charged service given another event",
         {"update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K15"}},
        {"a charged service's kind deleted", {"delete from DIR_ADD_SERVICES where ID = :K15"}},
        {"a service of no event", {"insert into DIR_ADD_SERVICES (NAME, ID_EVENT) values ('Інше', 7)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), ServerRefusal::CashOrders) << text.toStdString();
    }
    EXPECT_EQ(
        value(QStringLiteral("select sum(W_SUM) from WARRANTES where ID in (:K5, :K6, :K7, :K13, :K14)")),
        10000 + 30000 + 2000 + 6500 + 7000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K2")), 1);
}

// What the program does commits: money with its orders (summary and per movement), a manual order of
// today written, changed and deleted, an automatic order's texts, services with their order; a day the
// cashier found uneven lets his work through, and may be mended, but not made more uneven.
TEST_F(AgentCashTest, MoneyWithItsOrdersAndManualOrdersCommit) {
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a payment with the day's principal order grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
          "current_date, "
          "5000)",
          "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"},
         ServerRefusal::None},
        {"a repayment of the second branch with an order of its own",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PENALTY_SUM) values (:K17, "
          ":K9, current_date, 1000, 200)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, "
          "W_DATE, W_SUM) values (:T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K17, 0, current_date, 1200)"},
         ServerRefusal::None},
        {"a service with the day's services order grown by it",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K16, "
          "current_date, 2000)",
          "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :K21"},
         ServerRefusal::None},
        {"a manual order written, changed and deleted",
         {"insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:K18, :F, 1, current_date, "
          "70000)",
          "update WARRANTES set W_SUM = 65000, OPERATION_SUBJECT = 'Інкасація' where ID = :K18",
          "delete from WARRANTES where ID = :K18", "update WARRANTES set W_SUM = 2500 where ID = :K7"},
         ServerRefusal::None},
        {"an automatic order's texts",
         {"update WARRANTES set OPERATION_SUBJECT = 'Олійник П.', FOUNDATION = 'Сплата відсотків' where ID = "
          ":K6"},
         ServerRefusal::None},
        // The day left uneven by someone else: a penalty received that nothing paid.
        {"(the owner's uneven order)", {}, ServerRefusal::None},
        {"a payment on the uneven day",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K19, :K2, "
          "current_date, 1000)",
          "update WARRANTES set W_SUM = W_SUM + 1000 where ID = :K5"},
         ServerRefusal::None},
        {"the uneven order grown",
         {"update WARRANTES set W_SUM = W_SUM + 1 where W_SUM = 777"},
         ServerRefusal::CashOrders},
        {"the uneven order deleted", {"delete from WARRANTES where W_SUM = 777"}, ServerRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.statements.isEmpty()) {
            Sql owner(fresh->db());
            owner.exec(
                QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                               "W_DATE, W_SUM) select ID, :F, :K4, 0, current_date, 777 from "
                               "DIR_WARRANTES where CODE = 'RECEIPT_PENALTY'"),
                keys);
            owner.commit();
            continue;
        }
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 10000 + 5000 + 1000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from WARRANTES where W_SUM = 777")), 0);
}

}  // namespace
