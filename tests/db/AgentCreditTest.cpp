// A charge paid ahead that the closing of a contract counts, as the server judges a cashier's
// (AGENTROLE) writes of it: only the program computes a credit, so a closing that counts one is the
// manager's, and a cashier's operation with a charge below zero is refused whatever else it carries; his
// closing brings the whole principal in. A manager's closing that counts a credit keeps the day's automatic
// orders to the money that came in, the credit coming off the principal (AGENT_PAID_IN), so a cashier's
// day goes on after it; and the server's parts paid in are the program's (paidInParts) for every split.
#include <gtest/gtest.h>

#include "platform/fb/Error.h"
#include "tests/db/OrderWords.h"
#include "tests/db/SchemaDb.h"
#include "u_PercCalc.h"
#include "u_ServerRefusal.h"

namespace {

using TolvLogic::DebtSums;
using TolvLogic::paidInParts;
using TolvMain::ServerRefusal;
using tolvtest::Params;
using tolvtest::Sql;

QStringList with(QStringList first, const QStringList& then) {
    first += then;
    return first;
}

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
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K7, "
            "300000, 30, 1)",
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

// The closing of the first contract (4,900.00 of principal owed, 300.00 of interest paid today) and of
// the second (3,000.00, 15.00 of interest paid earlier), as a client of the cashier's own might write
// them: every one that counts a credit is refused, however large the credit and whatever was paid before;
// one short of the principal is refused; the closings that bring the principal whole, with no credit,
// commit.
TEST_F(AgentCreditTest, ACashiersClosingCountsNoCreditAndBringsThePrincipalIn) {
    const QString close1 = QStringLiteral(
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K1");
    const QString close2 = QStringLiteral(
        "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
        ":K7");
    // The first contract's closing operation with its interest and storage parts and the principal order
    // grown.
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
    // The second contract's closing per movement, with its order.
    const auto closing2 = [&](int interest, int amount) {
        return QStringList{
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) "
                           "values (:K11, :K7, current_date, 300000, %1)")
                .arg(interest),
            QStringLiteral(
                "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, "
                "ID_OPERATION, W_TYPE, W_DATE, W_SUM, CREDIT_SUM, PERC_SUM, OPERATION_SUBJECT, FOUNDATION, "
                "ADDITION) values (:T, :K6, :K9, :K7, :K11, 0, current_date, %1, 300000, %2, 'Олійник "
                "Павло', "
                "%3, %4)")
                .arg(amount)
                .arg(interest > 0 ? QString::number(interest) : QStringLiteral("null"))
                .arg(tolvtest::repaymentGround(
                         {{QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("3000")},
                          {QStringLiteral("RECEIPT_PERCENT"), QString::number(interest / 100)}},
                         QStringLiteral("806.26.1"), 40),
                     tolvtest::noPassport()),
            close2};
    };
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a credit as large as the interest paid today", closing1(490000, -30000, 0, 460000),
         ServerRefusal::ManagerCredit},
        {"a credit of interest booked as money", closing1(490000, -5000, 0, 490000),
         ServerRefusal::ManagerCredit},
        {"a credit of storage never paid", closing1(490000, 0, -1, 489999), ServerRefusal::ManagerCredit},
        {"a credit on the whole principal, the contract left open", closing1(490000, -5000, 0, 485000, false),
         ServerRefusal::ManagerCredit},
        {"a credit with a made-up interest payment in the same transaction",
         with({QStringLiteral(
                   "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) "
                   "values (:K15, :K1, current_date, 0, 300000)"),
               QStringLiteral("update WARRANTES set W_SUM = W_SUM + 300000 where ID = :K5")},
              closing1(490000, -300000, 0, 190000)),
         ServerRefusal::ManagerCredit},
        {"a credit per movement, no larger than the interest paid before", closing2(-1000, 299000),
         ServerRefusal::ManagerCredit},
        {"a closing short of the whole principal", closing1(480000, 0, 0, 480000),
         ServerRefusal::ContractState},
        {"the closing per movement bringing the principal whole", closing2(2000, 302000),
         ServerRefusal::None},
        {"the closing bringing the principal whole", closing1(490000, 0, 0, 490000), ServerRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K4")), 10000 + 490000);
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 30000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_OPERATIONS where OP_PERC_SUM < 0 or "
                                   "OP_STORAGE_SUM < 0")),
              0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 1")), 2);
}

// A manager's closing that counts a credit of 30.00 on a contract of 2,000.00 of the summary day: the
// day's principal order holds the money that came in (1,970.00) and the day stays even; booked as money
// (2,000.00) it would leave the principal key apart. On the even day the cashier's payment commits.
TEST_F(AgentCreditTest, AManagersClosingCountingACreditKeepsTheDayForTheCashier) {
    for (const bool asMoney : {true, false}) {
        SCOPED_TRACE(asMoney ? "the credit booked as money" : "the money that came in");
        Sql owner(fresh.db());
        const QStringList rows = {
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K12, :K0, current_date - 40, '1.26.712', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K12, 200000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K13, "
            ":K12, current_date, 200000, -3000)",
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where "
            "CONTRACT_ID = "
            ":K12",
        };
        for (const QString& row : rows) owner.exec(row, keys);
        owner.exec(QStringLiteral("update WARRANTES set W_SUM = W_SUM + %1 where ID = :K4")
                       .arg(asMoney ? 200000 : 197000),
                   keys);
        EXPECT_EQ(owner.count(QStringLiteral("select count(*) from AGENT_CASH_KEYS(:F, current_date, 1)"),
                              keys) > 0,
                  asMoney);
        if (asMoney) {
            owner.transaction().rollback();
            continue;
        }
        owner.commit();
        QString text;
        EXPECT_EQ(
            asCashier({QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) "
                                      "values (:K14, :K1, current_date, 10000)"),
                       QStringLiteral("update WARRANTES set W_SUM = W_SUM + 10000 where ID = :K4")},
                      &text),
            ServerRefusal::None)
            << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K4")), 10000 + 197000 + 10000);
}

// A manager's closing whose credit covers the whole debt (2,000.00 of principal, 2,300.00 of interest paid
// ahead: 300.00 goes back on a manual expense order) takes nothing in: under either method the day wants
// no automatic order of it and stays even, and the cashier's payment of the summary day commits after it.
TEST_F(AgentCreditTest, AManagersClosingPayingACreditBackWantsNoOrder) {
    const struct {
        const char* branch;
        int method;
        const char* contract;
        const char* op;
    } days[] = {{"F", 1, "K15", "K16"}, {"K6", 2, "K17", "K18"}};
    Sql owner(fresh.db());
    for (const auto& d : days) {
        SCOPED_TRACE(d.branch);
        const QStringList rows = {
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:%1, :K0, current_date - 40, '%1', :%2)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:%1, 200000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:%3, "
            ":%1, "
            "current_date, 200000, -230000)",
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where "
            "CONTRACT_ID "
            "= :%1",
        };
        for (const QString& row : rows)
            owner.exec(row.arg(QLatin1String(d.contract), QLatin1String(d.branch), QLatin1String(d.op)),
                       keys);
        EXPECT_EQ(owner.count(QStringLiteral("select count(*) from AGENT_CASH_KEYS(:%1, current_date, %2)")
                                  .arg(QLatin1String(d.branch))
                                  .arg(d.method),
                              keys),
                  0);
    }
    owner.commit();
    QString text;
    EXPECT_EQ(asCashier({QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) "
                                        "values (:K19, :K1, current_date, 10000)"),
                         QStringLiteral("update WARRANTES set W_SUM = W_SUM + 10000 where ID = :K4")},
                        &text),
              ServerRefusal::None)
        << text.toStdString();
}

// The parts paid in of an operation, said once for the program (paidInParts, the receipt and the orders it
// writes) and once for the server (AGENT_PAID_IN, the day's sums it judges): fed the same parts, the two
// give the same money, part by part.
TEST_F(AgentCreditTest, TheServersPartsPaidInAreTheProgramsForEverySplit) {
    const struct Row {
        const char* what;
        DebtSums parts;
    } rows[] = {
        {.what = "a repayment of principal and interest", .parts = {.base = 20000, .perc = 10000}},
        {.what = "interest alone", .parts = {.perc = 5000}},
        {.what = "every part", .parts = {.base = 100, .perc = 200, .penalty = 300, .storage = 400}},
        {.what = "a credit of interest off the principal", .parts = {.base = 200000, .perc = -3000}},
        {.what = "a credit past the principal, off the storage",
         .parts = {.base = 1000, .perc = -1500, .storage = 700}},
        {.what = "credits of storage and penalty off principal and interest",
         .parts = {.base = 500, .perc = 900, .penalty = -300, .storage = -400}},
        {.what = "a credit larger than all paid", .parts = {.base = 100, .perc = -500}},
        {.what = "nothing", .parts = {}},
    };
    Sql sql(fresh.db());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const DebtSums program = paidInParts(r.parts);
        const Params p = {{QStringLiteral("B"), r.parts.base},
                          {QStringLiteral("S"), r.parts.storage},
                          {QStringLiteral("P"), r.parts.perc},
                          {QStringLiteral("N"), r.parts.penalty}};
        const auto server = [&](int part) {
            return sql
                .value(QStringLiteral("select AGENT_PAID_IN(%1, :B, :S, :P, :N) from RDB$DATABASE").arg(part),
                       p)
                .toInt();
        };
        EXPECT_EQ(server(0), program.base);
        EXPECT_EQ(server(1), program.storage);
        EXPECT_EQ(server(2), program.perc);
        EXPECT_EQ(server(3), program.penalty);
        // Money that came in: every part of a repayment is 0 or more, and they add up to what was paid.
        if (r.parts.getTotal() >= 0) EXPECT_EQ(program.getTotal(), r.parts.getTotal());
    }
    // A loan increase pays nothing in: the program keeps its principal as the payout it is, the server
    // counts none of it as money that came in.
    const DebtSums increase{.base = -25000};
    EXPECT_EQ(paidInParts(increase), increase);
    for (int part = 0; part < 4; ++part)
        EXPECT_EQ(
            sql.value(QStringLiteral("select AGENT_PAID_IN(%1, -25000, 0, 0, 0) from RDB$DATABASE").arg(part))
                .toInt(),
            0);
}

}  // namespace
