// A charge paid ahead that the closing of a contract counts, as the server judges a cashier's
// (AGENTROLE) writes of it: only the operation that repays the whole principal owed and closes its
// contract carries a charge below zero, no larger than the contract's operations paid of it before, and
// the day's automatic orders hold the money that came in, the credit coming off the principal, under
// either calculation method; an order booking the credit as money is refused at the commit.

#include <gtest/gtest.h>

#include "platform/fb/Error.h"
#include "tests/db/SchemaDb.h"
#include "u_ServerRefusal.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::Params;
using tolvtest::Sql;

class AgentCreditTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = tolvtest::freshKeys(20);
        Sql sql(fresh.db());
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        keys["T"] = sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = 'RECEIPT_DEPOSIT'"));
        keys["TP"] = sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = 'RECEIPT_PERCENT'"));
        const QStringList rows = {
            "grant AGENTROLE to TESTAGENT",
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K0, 'Олійник Павло')",
            // Branch F keeps its day per money category: a contract of 5,000.00 whose 100.00 of
            // principal and 300.00 of interest were paid today, in the day's two orders.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K1, :K0, current_date - 40, '1.26.701', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K1, 500000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K2, :K1, current_date, 10000, 30000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K3, :F, 0, -1, "
            "current_date)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values (:K4, :T, :F, :K3, 0, current_date, 10000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values (:K5, :TP, :F, :K3, 0, current_date, 30000)",
            // Branch K6 keeps its day per movement: a contract of 3,000.00 with 15.00 of interest paid
            // on an earlier day.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K6, 806, 'Філія 806', 0)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K7, :K0, current_date - 40, '806.26.1', :K6)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K7, 300000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K8, :K7, current_date - 10, 0, 1500)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K9, :K6, "
            "1, 1, current_date, 1)",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }

    // The statements in one transaction of the cashier, committed: what the server refused, if anything.
    ServerRefusal asCashier(const QStringList& statements, QString* text) {
        auto db = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
        try {
            Sql agent(*db);
            for (const QString& s : statements) agent.exec(s, keys);
            agent.commit();
        } catch (const fb::Error& e) {
            *text = e.fullText();
            return TolvMain::serverRefusalOf(e);
        }
        return ServerRefusal::None;
    }
    int value(const QString& sql) { return Sql(fresh.db()).count(sql, keys); }

    tolvtest::TestDatabase fresh;
    Params keys;
};

// The closing of the first contract (4,900.00 of principal owed) and of the second (3,000.00) counting a
// credit of interest, as the program writes them and as a client of the cashier's own might.
TEST_F(AgentCreditTest, OnlyAClosingCountsACreditAndItsOrdersHoldTheMoneyThatCame) {
    const QString close1 = QStringLiteral(
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K1");
    const QString close2 = QStringLiteral(
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K7");
    // The first contract's closing operation with its interest part and the principal order grown.
    const auto closing1 = [&](int principal, int interest, int storage, int grown, bool closes = true) {
        QStringList s = {
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, "
                           "OP_PERC_SUM, OP_STORAGE_SUM) values (:K10, :K1, current_date, %1, %2, "
                           "%3)")
                .arg(principal)
                .arg(interest)
                .arg(storage),
            QStringLiteral("update WARRANTES set W_SUM = W_SUM + %1 where ID = :K4").arg(grown)};
        if (closes) s << close1;
        return s;
    };
    const auto closing2 = [&](int amount) {
        return QStringList{
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) "
                           "values (:K11, :K7, current_date, 300000, -1000)"),
            QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, "
                           "ID_OPERATION, W_TYPE, W_DATE, W_SUM) values (:T, :K6, :K9, :K7, :K11, 0, "
                           "current_date, %1)")
                .arg(amount),
            close2};
    };
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"the credit booked as money in the principal order", closing1(490000, -5000, 0, 490000),
         ServerRefusal::CashOrders},
        {"a credit larger than the interest paid before", closing1(490000, -30001, 0, 459999),
         ServerRefusal::OperationNew},
        {"a credit of storage never paid", closing1(490000, 0, -1, 489999), ServerRefusal::OperationNew},
        {"a credit on a payment short of the whole principal", closing1(480000, -5000, 0, 475000, false),
         ServerRefusal::OperationNew},
        {"a credit on the whole principal, the contract left open", closing1(490000, -5000, 0, 485000, false),
         ServerRefusal::OperationNew},
        {"a credit as large as the interest paid before", closing1(490000, -30000, 0, 460000),
         ServerRefusal::None},
        {"the credit booked as money in the movement's order", closing2(300000), ServerRefusal::CashOrders},
        {"the closing per movement", closing2(299000), ServerRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    // The day's principal order holds what came in: 100.00 and 4,900.00 less the 300.00 counted.
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K4")), 10000 + 490000 - 30000);
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 30000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 1")), 2);
}

}  // namespace
