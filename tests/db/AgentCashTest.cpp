// Today's cash follows today's money at the server: a cashier (AGENTROLE) changes, adds or deletes an
// automatic cash order only together with the money it follows, under either calculation method, while
// his manual orders and the texts of an order stay his; he leaves no key of a day further from even than
// he found it, so a day found uneven lets his correct work through; a day that holds automatic orders
// keeps its method; a charged service names a type of a services event. Checked when his transaction
// commits. Each test has a database of its own.

#include <gtest/gtest.h>

#include <memory>

#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/db/SchemaDb.h"
#include "u_ServerRefusal.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::Params;
using tolvtest::Sql;

constexpr long kUserException = 335544517;

class AgentCashTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = tolvtest::freshKeys(50);
        Sql sql(fresh.db());
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        for (const char* code : {"RECEIPT_DEPOSIT", "RECEIPT_PERCENT", "RECEIPT_SERVICE", "EXPENSE_DEPOSIT",
                                 "RECEIPT_PENALTY"}) {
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
            "values (:K5, :T_RECEIPT_DEPOSIT, :F, :K4, 0, current_date, 10000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
            "values (:K6, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, 30000)",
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
            "'Оцінка', :K3, current_date, 2000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT) values (:K21, :T_RECEIPT_SERVICE, :F, :K4, 0, current_date, 2000, 1)",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }

    // The statements in one transaction of the cashier, committed: what the server refused, if anything.
    ServerRefusal asCashier(const QStringList& statements, QString* text = nullptr) {
        auto db = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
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
    // As the database's owner, committed: a repair the cashier then finds.
    void asOwner(const QString& statement) {
        Sql owner(fresh.db());
        owner.exec(statement, keys);
        owner.commit();
    }
    int value(const QString& sql) { return Sql(fresh.db()).count(sql, keys); }

    tolvtest::TestDatabase fresh;
    Params keys;
};

// An automatic order cut, deleted, invented, turned to the other side of the book or passed for a manual
// one, and money taken without its order, whatever the method of the day; a day's method switched
// while it holds orders, in either direction, with its orders or alone.
TEST_F(AgentCashTest, AnOrderApartFromItsMoneyOrADaysMethodChangedIsRefusedAtTheCommit) {
    const QString receiptRegister = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
        "(gen_id(GEN_REGISTERS_ID, 1), :F, 1, 1, current_date, 1)");
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"the interest receipt cut",
         {"update WARRANTES set W_SUM = 1 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"the interest receipt deleted", {"delete from WARRANTES where ID = :K6"}, ServerRefusal::CashOrders},
        {"a loan paid out that nothing issued",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
          "(:T_EXPENSE_DEPOSIT, :F, :K4, 1, current_date, 500000)"},
         ServerRefusal::CashOrders},
        {"a receipt turned to an expense",
         {"update WARRANTES set W_TYPE = 1 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"an automatic order made manual, then deleted",
         {"update WARRANTES set ID_DIR_WARRANTES = null where ID = :K6",
          "delete from WARRANTES where ID = :K6"},
         ServerRefusal::CashOrders},
        {"a manual order passed for an automatic one",
         {"update WARRANTES set ID_DIR_WARRANTES = :T_RECEIPT_PERCENT, W_TYPE = 0 where ID = :K7"},
         ServerRefusal::CashOrders},
        {"a payment without its orders",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
          "(gen_id(GEN_OPERATIONS_ID, 1), :K2, current_date, 5000)"},
         ServerRefusal::CashOrders},
        {"a service charged without its order",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
          "current_date, 0)",
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K16, "
          "current_date, 2000)"},
         ServerRefusal::CashOrders},
        // A stored repayment's order is its repayment's, whatever the day's sums.
        {"money moved between two repayments' orders",
         {"update WARRANTES set W_SUM = W_SUM - 100 where ID = :K13",
          "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K14"},
         ServerRefusal::OrderChange},
        {"a repayment's order passed to the other repayment",
         {"update WARRANTES set ID_OPERATION = :K11 where ID = :K13"},
         ServerRefusal::OrderChange},
        // The summary day read per movement, where its interest receipt stands for no movement and
        // could go; the detailed day read per category.
        {"the summary day switched to the detailed method and its interest receipt deleted",
         {"delete from REGISTERS where ID = :K4", receiptRegister, "delete from WARRANTES where ID = :K6"},
         ServerRefusal::CashMethod},
        {"the summary day switched to the detailed method",
         {"delete from REGISTERS where ID = :K4", receiptRegister},
         ServerRefusal::CashMethod},
        {"the summary day's marker dropped",
         {"delete from REGISTERS where ID = :K4"},
         ServerRefusal::CashMethod},
        {"a receipt register beside the summary day's marker", {receiptRegister}, ServerRefusal::CashMethod},
        {"the detailed day given a marker",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (gen_id(GEN_REGISTERS_ID, "
          "1), "
          ":K8, 0, -1, current_date)"},
         ServerRefusal::CashMethod},
        {"the detailed day's register dropped",
         {"delete from REGISTERS where ID = :K12"},
         ServerRefusal::CashMethod},
        {"a register of no kind the program writes",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
          "(gen_id(GEN_REGISTERS_ID, 1), :F, 5, 1, current_date, 1)"},
         ServerRefusal::NoPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(
        value(QStringLiteral("select sum(W_SUM) from WARRANTES where ID in (:K5, :K6, :K7, :K13, :K14)")),
        10000 + 30000 + 2000 + 6500 + 7000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K2")), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID in (:K4, :K12)")), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where R_DATE = current_date")), 2);
}

// What the program does commits: money with its orders (summary and per movement), a manual order of
// today written, changed and deleted, an automatic order's texts, services with their order; a day's
// first registers and the registers of a day left without orders.
TEST_F(AgentCashTest, MoneyWithItsOrdersManualOrdersAndTheProgramsRegistersCommit) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K40, 840, 'Філія 840', 0)"));
    const struct {
        const char* what;
        QStringList statements;
    } cases[] = {
        {"a payment with the day's principal order grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
          "current_date, 5000)",
          "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"}},
        {"a repayment of the second branch with an order of its own",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PENALTY_SUM) values (:K17, "
          ":K9, current_date, 1000, 200)",
          "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
          "W_TYPE, W_DATE, W_SUM) values (:T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K17, 0, current_date, 1200)"}},
        {"a payment's service with the day's services order grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K41, :K2, "
          "current_date, 0)",
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K41, "
          "current_date, 2000)",
          "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :K21"}},
        {"a manual order written, changed and deleted",
         {"insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:K18, :F, 1, current_date, "
          "70000)",
          "update WARRANTES set W_SUM = 65000, OPERATION_SUBJECT = 'Інкасація' where ID = :K18",
          "delete from WARRANTES where ID = :K18", "update WARRANTES set W_SUM = 2500 where ID = :K7"}},
        {"an automatic order's texts",
         {"update WARRANTES set OPERATION_SUBJECT = 'Олійник П.', FOUNDATION = 'Сплата відсотків' where ID = "
          ":K6"}},
        // A branch's day without registers yet: the first marker of the summary method, as the program
        // writes it, and dropped again with the day left without orders.
        {"a day's first marker",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K19, :K40, 0, -1, "
          "current_date)"}},
        {"the marker of a day without orders dropped", {"delete from REGISTERS where ID = :K19"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), ServerRefusal::None) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 10000 + 5000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K40")), 0);
}

// A day left uneven by someone else, as an owner's repair leaves one: a second interest receipt of
// 100.00 that no money follows. The cashier's correct payments pass, whether the program grows the first
// receipt or writes the day's interest whole; he may mend the day, but not make it more uneven, nor
// past even the other way.
TEST_F(AgentCashTest, ADayFoundUnevenLetsCorrectWorkThroughAndIsMadeNoWorse) {
    asOwner(
        QStringLiteral("insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, "
                       "W_SUM) values (:K22, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, 10000)"));
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a payment with the first interest receipt grown by it",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K16, "
          ":K2, "
          "current_date, 0, 5000)",
          "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K6"},
         ServerRefusal::None},
        {"the uneven receipt grown",
         {"update WARRANTES set W_SUM = W_SUM + 1 where ID = :K22"},
         ServerRefusal::CashOrders},
        {"the day's interest cut past even",
         {"update WARRANTES set W_SUM = W_SUM - 20000 where ID = :K6"},
         ServerRefusal::CashOrders},
        {"a payment whose interest is written whole: one receipt of the day's interest",
         {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K17, "
          ":K2, "
          "current_date, 0, 7000)",
          "update WARRANTES set W_SUM = 30000 + 5000 + 7000 where ID = :K6",
          "delete from WARRANTES where ID = :K22"},
         ServerRefusal::None},
        // Even again: now as any even day.
        {"the mended day's receipt cut",
         {"update WARRANTES set W_SUM = W_SUM - 1 where ID = :K6"},
         ServerRefusal::CashOrders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select sum(W_SUM) from WARRANTES where W_DATE = current_date and "
                                   "ID_DIR_WARRANTES = :T_RECEIPT_PERCENT and ID_FILIAL = :F")),
              30000 + 5000 + 7000);
}

// A charged service names a type that exists, of one of the services' events: a type added after the
// charge would make its money the day's without an order; a charged type keeps its event and stays; an
// order of a template whose code the cash rule does not know is none of the cashier's.
TEST_F(AgentCashTest, AServiceNamesATypeThatExistsAndOtherCodedOrdersAreNotTheCashiers) {
    asOwner(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K23, 'Стара', "
                       "-1, 0)"));
    asOwner(
        QStringLiteral("insert into DIR_WARRANTES (ID, ACCOUNT_NUMBER, CODE, W_TYPE) values (:K24, '301', "
                       "'RECEIPT_OTHER', 0)"));
    QString text;
    const struct {
        const char* what;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a service charged before its type exists, the type added after",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K25, 'Оцінка', :K3, "
          "current_date, 10000)",
          "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K25, 'Оцінка', 0, 1)"},
         ServerRefusal::ServiceType},
        {"a service of no type",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (null, 'Оцінка', :K3, "
          "current_date, 10000)"},
         ServerRefusal::ServiceType},
        {"a service of a type of no event",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K23, 'Стара', :K3, "
          "current_date, 10000)"},
         ServerRefusal::ServiceType},
        {"a charged service given another event",
         {"update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K15"},
         ServerRefusal::ServiceType},
        {"a service type of no event",
         {"insert into DIR_ADD_SERVICES (NAME, ID_EVENT) values ('Інше', 7)"},
         ServerRefusal::ServiceType},
        {"an order of another coded template",
         {"insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
          "(:K24, :F, :K4, 0, current_date, 100)"},
         ServerRefusal::NoPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :K3")), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from DIR_ADD_SERVICES where ID in (:K15, :K25)")), 1);
    // Every writer meets the row checks: no charge of a type that is not there, and a charged type stays,
    // told as a row others name.
    EXPECT_EQ(asCashier({"delete from DIR_ADD_SERVICES where ID = :K15"}, &text), ServerRefusal::None);
    EXPECT_TRUE(text.contains(QStringLiteral("ROW_IN_USE"))) << text.toStdString();
    Sql owner(fresh.db());
    EXPECT_EQ(owner.refusal(QStringLiteral("insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                                           "values (:K25, 'Оцінка', :K3, current_date, 10000)"),
                            keys, &text),
              kUserException);
    EXPECT_TRUE(text.contains(QStringLiteral("NO_SERVICE_TYPE"))) << text.toStdString();
    EXPECT_EQ(owner.refusal(QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K15"), keys, &text),
              kUserException);
    EXPECT_TRUE(text.contains(QStringLiteral("ROW_IN_USE"))) << text.toStdString();
}

// What a statement met: a row of another transaction not committed yet (a lock conflict, told at once to
// a transaction that does not wait).
bool busy(Sql& sql, const QString& statement, const Params& keys) {
    try {
        sql.exec(statement, keys);
    } catch (const fb::Error& e) {
        if (!e.heldByAnother()) ADD_FAILURE() << e.fullText().toStdString();
        return true;
    }
    return false;
}

// What a change of a service type met: a charge of it that another transaction has not committed yet,
// told by the engine as the hold's key at once to a transaction that does not wait.
bool heldByCharge(Sql& sql, const QString& statement, const Params& keys) {
    QString text;
    if (sql.refusal(statement, keys, &text) != fb::gds::ForeignKey) {
        ADD_FAILURE() << text.toStdString();
        return false;
    }
    return text.contains(QStringLiteral("SERVICE_TYPE_HOLDS_TYPE"));
}

// The server's refusal of a statement, None when it runs.
ServerRefusal refused(Sql& sql, const QString& statement, const Params& keys) {
    try {
        sql.exec(statement, keys);
    } catch (const fb::Error& e) {
        return TolvMain::serverRefusalOf(e);
    }
    return ServerRefusal::None;
}

// The refusal of a commit, None when it commits.
ServerRefusal committed(Sql& sql) {
    try {
        sql.commit();
    } catch (const fb::Error& e) {
        return TolvMain::serverRefusalOf(e);
    }
    return ServerRefusal::None;
}

// One transaction at a time writes a day's cash: a cashier's second transaction of the day meets the
// first's at its first write and may go on only once the first has ended, and its commit then judges
// the day as the first left it. A day found over by 100.00 with two surplus receipts of 100.00 each:
// the first transaction's delete of one commits; the second's, tried while the first is open, is told
// at once, and done after it, leaves the day short and is refused. A transaction that would judge from
// its snapshot may not write a day's cash at all.
TEST_F(AgentCashTest, TwoTransactionsOfADayFollowOneAnotherAndTheLaterJudgesWhatTheFirstLeft) {
    asOwner(QStringLiteral("update WARRANTES set W_SUM = 20000 where ID = :K6"));
    for (const char* key : {"K22", "K23"}) {
        asOwner(QStringLiteral("insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                               "W_DATE, W_SUM) values (:%1, :T_RECEIPT_PERCENT, :F, :K4, 0, current_date, "
                               "10000)")
                    .arg(QLatin1String(key)));
    }
    auto first = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto second = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        Sql a(*first);
        Sql b(*second);
        ASSERT_EQ(a.refusal(QStringLiteral("delete from WARRANTES where ID = :K22"), keys), 0);
        EXPECT_TRUE(busy(b, QStringLiteral("delete from WARRANTES where ID = :K23"), keys));
        // Not even an order of the day that is none of the first's.
        EXPECT_TRUE(busy(b, QStringLiteral("update WARRANTES set W_SUM = W_SUM where ID = :K7"), keys));
        EXPECT_EQ(committed(a), ServerRefusal::None);
        ASSERT_EQ(b.refusal(QStringLiteral("delete from WARRANTES where ID = :K23"), keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::CashOrders);
    }
    EXPECT_EQ(value(QStringLiteral("select sum(W_SUM) from WARRANTES where W_DATE = current_date and "
                                   "ID_DIR_WARRANTES = :T_RECEIPT_PERCENT and ID_FILIAL = :F")),
              30000);
    // A snapshot, the default of a plain client, is refused its first write of a day's cash.
    fb::Transaction snapshot(second.get());
    snapshot.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait")});
    snapshot.setDefaultAction(fb::TransactionAction::Rollback);
    snapshot.start();
    fb::Statement st(&snapshot);
    st.setSql(QStringLiteral("delete from WARRANTES where ID = %1").arg(keys["K23"].toInt()));
    try {
        st.execute();
        ADD_FAILURE() << "a snapshot wrote a day's cash";
    } catch (const fb::Error& e) {
        EXPECT_EQ(TolvMain::serverRefusalOf(e), ServerRefusal::NoPermission) << e.fullText().toStdString();
    }
    snapshot.rollback();
    EXPECT_EQ(value(QStringLiteral("select count(*) from WARRANTES where ID = :K23")), 1);
}

// What a transaction found is what the day held when it took the day, and the kinds of the day's
// registers stay as found but for the program's two writes. A branch's empty day: a cashier's register
// taken first holds the day, so the day's first payment waits for it; a transaction opened before that
// payment but writing after it finds the payment's marker and orders and may not drop the marker; the
// first registers of an empty day are of one kind, the setting's.
TEST_F(AgentCashTest, ADaysRegistersAreJudgedAsTheDayWasWhenTaken) {
    for (const char* row :
         {"insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K30, 830, 'Філія 830', 0)",
          "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
          "values (:K31, :K1, current_date - 2, '830.26.1', :K30)",
          "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K31, 200000, 30)"})
        asOwner(QString::fromUtf8(row));
    const QString marker = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K32, :K30, 0, -1, "
        "current_date)");
    const QStringList payment = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values (:K33, "
        ":K31, "
        "current_date, 0, 30000)",
        "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
        "(:K34, :T_RECEIPT_PERCENT, :K30, :K32, 0, current_date, 30000)"};
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto paying = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        // His register first: the payment waits for his transaction.
        Sql a(*cashier);
        Sql b(*paying);
        ASSERT_EQ(a.refusal(marker, keys), 0);
        EXPECT_TRUE(busy(b, payment[0], keys));
        EXPECT_EQ(committed(a), ServerRefusal::None);
        for (const QString& s : payment) ASSERT_EQ(b.refusal(s, keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::None);
    }
    asOwner(QStringLiteral("delete from WARRANTES where ID = :K34"));
    asOwner(QStringLiteral("delete from PENALTY_OPERATIONS where OP_ID = :K33"));
    asOwner(QStringLiteral("delete from REGISTERS where ID = :K32"));
    {
        // Opened before the day's first payment, written after it: the day holds orders by then.
        Sql a(*cashier);
        ASSERT_EQ(a.count(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K30"), keys), 0);
        Sql b(*paying);
        for (const QString& s : QStringList{marker} + payment) ASSERT_EQ(b.refusal(s, keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::None);
        ASSERT_EQ(a.refusal(QStringLiteral("delete from REGISTERS where ID = :K32"), keys), 0);
        EXPECT_EQ(committed(a), ServerRefusal::CashMethod);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID = :K32")), 1);
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K34")), 30000);

    // An empty day's first registers, alone: of the setting's kind only, and of one kind.
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K41, 841, 'Філія 841', 0)"));
    const QString receiptRegister = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values "
        "(gen_id(GEN_REGISTERS_ID, 1), :K41, 1, 1, current_date, 1)");
    const QString emptyDaysMarker = QStringLiteral(
        "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (gen_id(GEN_REGISTERS_ID, "
        "1), :K41, 0, -1, current_date)");
    const struct {
        const char* what;
        const char* method;
        QStringList statements;
        ServerRefusal refusal;
    } cases[] = {
        {"a receipt register under the summary setting", "1", {receiptRegister}, ServerRefusal::CashMethod},
        {"a marker and a receipt register",
         "1",
         {emptyDaysMarker, receiptRegister},
         ServerRefusal::CashMethod},
        {"a marker under the detailed setting", "2", {emptyDaysMarker}, ServerRefusal::CashMethod},
        {"a receipt register under the detailed setting", "2", {receiptRegister}, ServerRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asOwner(QStringLiteral("update INI set VAL = '%1' where SECTION = 'DEFAULTS' and NAME = "
                               "'WarrantCalculationMethod'")
                    .arg(QLatin1String(c.method)));
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), c.refusal) << text.toStdString();
    }
    asOwner(
        QStringLiteral("update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = "
                       "'WarrantCalculationMethod'"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K41 and R_DATE = "
                                   "current_date and R_TYPE = 1")),
              1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID_FILIAL = :K41 and R_DATE = "
                                   "current_date and R_TYPE = 0")),
              0);
}

// A charge holds its type from the moment it counts: a change of the type's event or its delete at
// another workstation meets it at the engine, whoever writes, and after its commit is refused as a type
// charged already. The other way round, a type being changed holds the charge back until it is done.
// Rows of a dialog still being filled (object -1) hold nothing: two dialogs charge one type at once.
TEST_F(AgentCashTest, AChargeHoldsItsTypeUntilItsTransactionEnds) {
    asOwner(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K23, "
                       "'Довідка', 1, 1)"));
    const QString payment = QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K28, :K2, "
        "current_date, 0)");
    const QString charge = QStringLiteral(
        "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K24, :K23, 'Довідка', "
        ":K28, current_date, 10000)");
    const QString receipt = QStringLiteral(
        "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
        "ID_SERVICE_EVENT) values (:K25, :T_RECEIPT_SERVICE, :F, :K4, 0, current_date, 10000, 1)");
    const QString otherEvent = QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 3 where ID = :K23");
    auto charging =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto editing =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        Sql charger(*charging);
        Sql editor(*editing);
        Sql owner(fresh.db());
        ASSERT_EQ(charger.refusal(payment, keys), 0);
        ASSERT_EQ(charger.refusal(charge, keys), 0);
        ASSERT_EQ(charger.refusal(receipt, keys), 0);
        EXPECT_TRUE(heldByCharge(editor, otherEvent, keys));
        EXPECT_TRUE(
            heldByCharge(owner, QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K23"), keys));
        EXPECT_EQ(committed(charger), ServerRefusal::None);
        EXPECT_EQ(refused(editor, otherEvent, keys), ServerRefusal::ServiceType);
        QString text;
        EXPECT_EQ(owner.refusal(QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K23"), keys, &text),
                  kUserException);
        EXPECT_TRUE(text.contains(QStringLiteral("ROW_IN_USE"))) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select ID_EVENT from DIR_ADD_SERVICES where ID = :K23")), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where ID_SERVICE = :K23")), 1);
    {
        // A type being changed (still without charges): the charge waits for it, then counts under the
        // event the change left.
        asOwner(
            QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K26, "
                           "'Копія', 0, 1)"));
        Sql editor(fresh.db());
        Sql charger(*charging);
        ASSERT_EQ(
            editor.refusal(QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 1 where ID = :K26"), keys),
            0);
        const QString copy = QStringLiteral(
            "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K26, 'Копія', :K29, "
            "current_date, 500)");
        ASSERT_EQ(
            charger.refusal(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, "
                                           "OP_SUM) values (:K29, :K2, current_date, 0)"),
                            keys),
            0);
        EXPECT_TRUE(busy(charger, copy, keys));
        editor.commit();
        ASSERT_EQ(charger.refusal(copy, keys), 0);
        ASSERT_EQ(
            charger.refusal(QStringLiteral("update WARRANTES set W_SUM = W_SUM + 500 where ID = :K21"), keys),
            0);
        EXPECT_EQ(committed(charger), ServerRefusal::None);
    }
    // Two dialogs being filled charge one type at once; a change of the type waits for neither.
    asOwner(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K27, "
                       "'Оцінка', 1, 1)"));
    const QString draft = QStringLiteral(
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K27, 'Оцінка', -1, "
        "current_date, 700)");
    Sql one(*charging);
    Sql two(*editing);
    EXPECT_EQ(one.refusal(draft, keys), 0);
    EXPECT_EQ(two.refusal(draft, keys), 0);
    Sql owner(fresh.db());
    EXPECT_EQ(owner.refusal(
                  QStringLiteral("update DIR_ADD_SERVICES set NAME = 'Оцінка майна' where ID = :K27"), keys),
              0);
}

// Charges of one type share it: two branches' payments charging the same type while neither has
// committed both go through at once, each judged by its own day; the type's event and its delete wait for
// both (told at once to a transaction that does not wait), and a committed transaction holds nothing.
TEST_F(AgentCashTest, BranchesChargeOneTypeAtOnceAndItsChangeWaitsForEveryCharge) {
    asOwner(QStringLiteral(
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K23, 'Довідка', "
        "1, 1)"));
    const QStringList summaryBranch = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K16, :K2, "
        "current_date, "
        "5000)",
        "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K23, 'Довідка', :K16, "
        "current_date, 700)",
        "update WARRANTES set W_SUM = W_SUM + 700 where ID = :K21"};
    const QStringList detailedBranch = {
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K17, :K9, "
        "current_date, "
        "1000)",
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, W_TYPE, "
        "W_DATE, W_SUM) values (:T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K17, 0, current_date, 1000)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K23, 'Довідка', :K17, "
        "current_date, 700)",
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, W_TYPE, "
        "W_DATE, W_SUM, ID_SERVICE_EVENT) values (:T_RECEIPT_SERVICE, :K8, :K12, :K9, :K17, 0, current_date, "
        "700, 1)"};
    auto first = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto second = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        Sql a(*first);
        Sql b(*second);
        for (const QString& s : summaryBranch) ASSERT_EQ(a.refusal(s, keys), 0) << s.toStdString();
        // The first is open: the second branch's payment of the same type neither waits nor is refused.
        for (const QString& s : detailedBranch) ASSERT_EQ(b.refusal(s, keys), 0) << s.toStdString();
        Sql owner(fresh.db());
        EXPECT_TRUE(heldByCharge(
            owner, QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K23"), keys));
        EXPECT_TRUE(
            heldByCharge(owner, QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K23"), keys));
        // Its name is no matter of the charges'.
        EXPECT_EQ(
            owner.refusal(QStringLiteral("update DIR_ADD_SERVICES set NAME = 'Довідка з архіву' where ID = "
                                         ":K23"),
                          keys),
            0);
        owner.commit();
        EXPECT_EQ(committed(b), ServerRefusal::None);
        EXPECT_TRUE(heldByCharge(
            owner, QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K23"), keys));
        EXPECT_EQ(committed(a), ServerRefusal::None);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from SERVICE_TYPE_HOLDS")), 0);
    EXPECT_EQ(value(QStringLiteral("select sum(PRICE) from ADD_SERVICES where ID_SERVICE = :K23")), 1400);
    QString text;
    Sql owner(fresh.db());
    EXPECT_EQ(owner.refusal(QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K23"), keys, &text),
              kUserException);
    EXPECT_TRUE(text.contains(QStringLiteral("ROW_IN_USE"))) << text.toStdString();
}

// A day's first registers are judged by the method the setting gave when the transaction took the day:
// the manager's switch committed meanwhile applies to the days taken after, and the program reads the
// method noted for a taken day.
TEST_F(AgentCashTest, ADaysFirstRegistersKeepTheMethodNotedWhenTheDayWasTaken) {
    // Two branches whose today holds no register yet.
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K42, 942, 'Філія 942', 0)"));
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K43, 943, 'Філія 943', 0)"));
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    const auto method = [&](Sql& sql, const char* branch) {
        return sql.count(QStringLiteral("select AGENT_TAKEN_METHOD(:%1, current_date) from RDB$DATABASE")
                             .arg(QLatin1String(branch)),
                         keys);
    };
    {
        Sql a(*cashier);
        ASSERT_EQ(
            a.refusal(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                     "(:K19, :K42, 0, -1, current_date)"),
                      keys),
            0);
        asOwner(
            QStringLiteral("update INI set VAL = '2' where SECTION = 'DEFAULTS' and NAME = "
                           "'WarrantCalculationMethod'"));
        EXPECT_EQ(method(a, "K42"), 1);
        EXPECT_EQ(method(a, "K43"), 2);
        EXPECT_EQ(committed(a), ServerRefusal::None);
    }
    // The next day taken after the switch: a marker of the old method is the one refused.
    EXPECT_EQ(asCashier({"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                         "(gen_id(GEN_REGISTERS_ID, 1), :K43, 0, -1, current_date)"}),
              ServerRefusal::CashMethod);
    asOwner(
        QStringLiteral("update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = "
                       "'WarrantCalculationMethod'"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where ID = :K19")), 1);
}

// A charge counts only for an object its transaction finds or brings, whoever writes: one committed on an
// operation number not used yet is refused, also when another transaction makes that operation before it
// commits, so no colleague's payment ever takes it over; one written before its own operation counts.
TEST_F(AgentCashTest, AChargeCountsOnlyForAnObjectItsTransactionFindsOrBrings) {
    const QString planted = QStringLiteral(
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K30, "
        "current_date, 2000)");
    QString text;
    EXPECT_EQ(asCashier({planted}, &text), ServerRefusal::None);
    EXPECT_TRUE(text.contains(QStringLiteral("NO_SERVICE_OBJECT"))) << text.toStdString();
    {
        Sql owner(fresh.db());
        owner.exec(planted, keys);
        EXPECT_THROW(owner.commit(), fb::Error);
    }
    // The transaction's context, which a client may clear, spares the check nothing.
    const QString contextCleared = QStringLiteral(
        "execute block as declare CLEARED integer; begin CLEARED = rdb$set_context('USER_TRANSACTION', "
        "'SERVICE_CHARGE_NOTED', null); CLEARED = rdb$set_context('USER_TRANSACTION', 'SERVICE_TYPE_HELD', "
        "null); end");
    text.clear();
    EXPECT_EQ(asCashier({planted, contextCleared}, &text), ServerRefusal::None);
    EXPECT_TRUE(text.contains(QStringLiteral("NO_SERVICE_OBJECT"))) << text.toStdString();
    {
        Sql owner(fresh.db());
        owner.exec(planted, keys);
        owner.exec(contextCleared, keys);
        EXPECT_THROW(owner.commit(), fb::Error);
    }
    // Nor do the charges' own routines, which would clear the plant's note or hold its type without a
    // charge: they are their triggers' alone, and the cashier's client is refused the call.
    for (const char* call : {"execute procedure SERVICE_OBJECT_BROUGHT(:K30, 1)",
                             "execute procedure SERVICE_CHARGE_COUNTS(0, :K15, :K3)",
                             "execute procedure HOLD_SERVICE_TYPE(:K15, 0)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(asCashier({planted, QString::fromLatin1(call)}), ServerRefusal::NoPermission);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :K30")), 0);
    // Nor does a change of the charged type's event and back in the same transaction, which would end
    // its holds: the type's hold that marks the notes stays, and refuses the change.
    {
        Sql owner(fresh.db());
        owner.exec(planted, keys);
        EXPECT_THROW(
            {
                owner.exec(QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K15"), keys);
                owner.exec(QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 1 where ID = :K15"), keys);
                owner.exec(contextCleared, keys);
                owner.commit();
            },
            fb::Error);
    }
    // A charge that counts, its context cleared: its transaction's hold of the type goes with the commit.
    EXPECT_EQ(asCashier({"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K29, "
                         ":K2, current_date, 0)",
                         "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, "
                         "'Оцінка', :K29, current_date, 2000)",
                         "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :K21", contextCleared},
                        &text),
              ServerRefusal::None)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from SERVICE_TYPE_HOLDS")), 0);
    // Planted while a colleague's payment makes that operation and commits first.
    auto planting =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto paying = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    {
        Sql a(*planting);
        Sql b(*paying);
        ASSERT_EQ(a.refusal(planted, keys), 0);
        for (const char* s :
             {"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K30, "
              ":K2, current_date, 5000)",
              "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"})
            ASSERT_EQ(b.refusal(QString::fromUtf8(s), keys), 0);
        EXPECT_EQ(committed(b), ServerRefusal::None);
        EXPECT_THROW(a.commit(), fb::Error);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :K30")), 0);
    // The program's order of a save: the charge first, then its operation, in one transaction.
    EXPECT_EQ(
        asCashier({"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, "
                   "'Оцінка', :K31, current_date, 2000)",
                   "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K31, :K2, "
                   "current_date, 5000)",
                   "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5",
                   "update WARRANTES set W_SUM = W_SUM + 2000 where ID = :K21"},
                  &text),
        ServerRefusal::None)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ = :K31")), 1);
}

// A day of no branch and the day of branch -1 are two days: taking the first (an import's rows, which the
// commit leaves) does not leave the second unjudged.
TEST_F(AgentCashTest, NoBranchAndBranchMinusOneAreTwoDays) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (-1, 899, 'Філія -1', 0)"));
    asOwner(QStringLiteral(
        "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData'"));
    // Branch -1's day holds an interest receipt no money follows.
    asOwner(QStringLiteral(
        "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values "
        "(:K32, :T_RECEIPT_PERCENT, -1, 0, current_date, 10000)"));
    QString text;
    EXPECT_EQ(
        asCashier({"insert into WARRANTES (ID, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (:K33, null, 1, "
                   "current_date, 100)",
                   "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K32"},
                  &text),
        ServerRefusal::CashOrders)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K32")), 10000);
}

// A day of no branch (a contract of none: an early release's, or an import's before it stamps its branch)
// is judged like any branch's day: an automatic order with nothing behind it is refused, alone, after the
// day of branch -1 was taken or after the no-branch day's first register, and with the import's key too;
// a payment on a contract of no branch with its order goes through.
TEST_F(AgentCashTest, ADayOfNoBranchIsJudgedLikeAnyOther) {
    asOwner(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (-1, 899, 'Філія -1', 0)"));
    asOwner(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM) "
                       "values (:K34, :K1, current_date - 5, '1.26.834')"));
    asOwner(
        QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K34, "
                       "400000, 30)"));
    const QString unbacked = QStringLiteral(
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM) values "
        "(:T_RECEIPT_PERCENT, "
        "null, 0, current_date, 100000)");
    const struct {
        const char* what;
        QStringList before;
    } cases[] = {
        {"alone", {}},
        {"after branch -1's day was taken", {"execute procedure AGENT_TAKE_CASH_DAY(-1, current_date)"}},
        {"after the day's first register",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (gen_id(GEN_REGISTERS_ID, "
          "1), "
          "null, 0, -1, current_date)"}},
    };
    for (const bool importKey : {false, true}) {
        asOwner(QStringLiteral("update INI set VAL = '%1' where SECTION = 'PERMISSION' and NAME = "
                               "'CanAgentImportData'")
                    .arg(importKey ? 1 : 0));
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (importKey ? ", with the import's key" : ""));
            QString text;
            EXPECT_EQ(asCashier(c.before + QStringList{unbacked}, &text), ServerRefusal::CashOrders)
                << text.toStdString();
        }
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from WARRANTES where ID_FILIAL is null")), 0);
    QString text;
    EXPECT_EQ(
        asCashier({"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
                   "(:K35, :K34, current_date, 0, 12000)",
                   "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K36, null, 0, "
                   "-1, current_date)",
                   "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) "
                   "values (:T_RECEIPT_PERCENT, null, :K36, 0, current_date, 12000)"},
                  &text),
        ServerRefusal::None)
        << text.toStdString();
}

// A charge is judged by what stands when its transaction commits, the import's rows too: one planted on
// the next operation number under an operation its transaction made there and then renumbered away, or
// under a contract it made and renumbered, is refused; so is one that found its operation and saw it
// renumbered. No operation made later takes a charge stored before it under its number, whatever moved
// the generator: such an operation is refused that number, by the cashier and the owner alike.
TEST_F(AgentCashTest, AChargeWhoseObjectIsGoneAtTheCommitIsRefused) {
    asOwner(QStringLiteral(
        "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME = 'CanAgentImportData'"));
    asOwner(QStringLiteral(
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K37, 'Огляд', 0, "
        "1)"));
    // A contract of no branch: the import's rows, not held to the cashier's lists.
    const QString contract = QStringLiteral(
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM) values (:K38, "
        ":K1, "
        "current_date - 2, '1.26.838')");
    const QString planted = QStringLiteral(
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K30, "
        "current_date - 2, 10000)");
    const QString operation = QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K30, :K38, "
        "current_date - 2, "
        "0)");
    const struct {
        const char* what;
        QStringList statements;
    } cases[] = {
        {"planted, its operation made and renumbered away",
         {contract, planted, operation,
          "update PENALTY_OPERATIONS set OP_ID = OP_ID + 5000 where OP_ID = :K30"}},
        {"under an operation it found, which was then renumbered",
         {contract, operation, planted,
          "update PENALTY_OPERATIONS set OP_ID = OP_ID + 5000 where OP_ID = :K30"}},
        {"under a contract it made and renumbered",
         {contract,
          "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K37, 'Огляд', :K38, "
          "current_date - 2, 10000)",
          "update PENALTY_CONTRACTS set CONTRACT_ID = CONTRACT_ID + 5000 where CONTRACT_ID = :K38"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        asCashier(c.statements, &text);
        EXPECT_TRUE(text.contains(QStringLiteral("NO_SERVICE_OBJECT"))) << text.toStdString();
        EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where PRICE = 10000")), 0);
    }
    // A charge an earlier build let through under a number not used yet (its commit ran without the
    // database's triggers): the operation that number would go to is refused, never takes it.
    {
        fb::Database raw(fresh.path());
        raw.setDatabaseTriggers(false);
        fresh.db().close();
        raw.open();
        Sql owner(raw);
        owner.exec(planted, keys);
        owner.commit();
        raw.close();
        fresh.db().open();
    }
    QString text;
    EXPECT_EQ(
        asCashier({"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K30, :K2, "
                   "current_date, 5000)",
                   "update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"},
                  &text),
        ServerRefusal::None);
    EXPECT_TRUE(text.contains(QStringLiteral("would take charges stored under its key before it")))
        << text.toStdString();
    {
        Sql owner(fresh.db());
        EXPECT_NE(owner.refusal(
                      QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) "
                                     "values (:K30, :K2, current_date, 5000)"),
                      keys),
                  0);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from PENALTY_OPERATIONS where OP_ID = :K30")), 0);
}

// An operation holds its contract until its transaction ends: a manager's move of the contract to another
// branch meanwhile is told the contract is busy, and once the payment is stored the move takes the
// operation along, so no stored operation stands in a branch its contract is not in.
TEST_F(AgentCashTest, AnOperationFollowsItsContractToAnotherBranch) {
    auto cashier =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    const QString move =
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = :K8 where CONTRACT_ID = :K2");
    {
        Sql paying(*cashier);
        ASSERT_EQ(paying.refusal(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, "
                                                "OP_SUM) values (:K39, :K2, current_date, 5000)"),
                                 keys),
                  0);
        ASSERT_EQ(
            paying.refusal(QStringLiteral("update WARRANTES set W_SUM = W_SUM + 5000 where ID = :K5"), keys),
            0);
        {
            Sql manager(fresh.db());
            EXPECT_NE(manager.refusal(move, keys), 0);
        }
        paying.commit();
    }
    asOwner(move);
    EXPECT_EQ(value(QStringLiteral(
                  "select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K2 and FILIAL_ID is "
                  "distinct from :K8")),
              0);
}

// A cashier takes only the days his flows write: no day ahead, no branch the office lacks; a past day,
// without the key that opens past days, is judged at his commit but makes no lock and holds nothing;
// with the key it is taken as today is.
TEST_F(AgentCashTest, ACashierTakesOnlyTheDaysHisFlowsWrite) {
    const struct {
        const char* what;
        const char* take;
        ServerRefusal refusal;
    } refused[] = {
        {"a day ahead", "execute procedure AGENT_TAKE_CASH_DAY(:F, current_date + 1)",
         ServerRefusal::NoPermission},
        {"a branch the office lacks", "execute procedure AGENT_TAKE_CASH_DAY(:K8 + 100000, current_date)",
         ServerRefusal::NoPermission},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        QString text;
        EXPECT_EQ(asCashier({QString::fromLatin1(r.take)}, &text), r.refusal) << text.toStdString();
    }
    const QString locks = QStringLiteral(
        "select count(*) from AGENT_CASH_LOCKS where CASH_DAY > current_date or CASH_DAY = current_date - 3");
    const int before = value(locks);
    EXPECT_EQ(asCashier({"execute procedure AGENT_TAKE_CASH_DAY(:F, current_date - 3)"}),
              ServerRefusal::None);
    EXPECT_EQ(value(locks), before);
    // Held by nobody, a past day takes no money of his: not even a charge dated back onto a day whose
    // order waits for just that money, which the day's sums alone would let by; his charges are dated
    // his day.
    asOwner(
        QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM, "
                       "ID_SERVICE_EVENT) values (:T_RECEIPT_SERVICE, :F, 0, current_date - 3, 2000, 1)"));
    QString text;
    EXPECT_EQ(asCashier({"insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K44, "
                         ":K2, current_date, 0)",
                         "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, "
                         "'Оцінка', :K44, current_date - 3, 2000)"},
                        &text),
              ServerRefusal::ChargeChange)
        << text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from ADD_SERVICES where DATA = current_date - 3")), 0);
    asOwner(QStringLiteral(
        "update INI set VAL = '1' where SECTION = 'PERMISSION' and NAME = 'CanAgentSeeCashDate'"));
    EXPECT_EQ(asCashier({"execute procedure AGENT_TAKE_CASH_DAY(:F, current_date - 3)"}),
              ServerRefusal::None);
    EXPECT_EQ(value(locks), before + 1);
}

}  // namespace
