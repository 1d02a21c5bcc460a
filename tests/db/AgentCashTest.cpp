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
        keys = tolvtest::freshKeys(26);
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
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K3, "
          "current_date, 2000)"},
         ServerRefusal::CashOrders},
        {"money moved between two repayments' orders",
         {"update WARRANTES set W_SUM = W_SUM - 100 where ID = :K13",
          "update WARRANTES set W_SUM = W_SUM + 100 where ID = :K14"},
         ServerRefusal::CashOrders},
        {"a repayment's order passed to the other repayment",
         {"update WARRANTES set ID_OPERATION = :K11 where ID = :K13"},
         ServerRefusal::CashOrders},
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
        {"a service with the day's services order grown by it",
         {"insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K15, 'Оцінка', :K16, "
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
        // Tomorrow, a day without registers yet: the first marker of the summary method, as the program
        // writes it, and dropped again with the day left without orders.
        {"a day's first marker",
         {"insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K19, :F, 0, -1, "
          "current_date + 1)"}},
        {"the marker of a day without orders dropped", {"delete from REGISTERS where ID = :K19"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        EXPECT_EQ(asCashier(c.statements, &text), ServerRefusal::None) << text.toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select W_SUM from WARRANTES where ID = :K5")), 10000 + 5000);
    EXPECT_EQ(value(QStringLiteral("select count(*) from REGISTERS where R_DATE = current_date + 1")), 0);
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
    EXPECT_TRUE(text.contains(QStringLiteral("SERVICE_TYPE"))) << text.toStdString();
    EXPECT_EQ(owner.refusal(QStringLiteral("delete from DIR_ADD_SERVICES where ID = :K15"), keys, &text),
              kUserException);
    EXPECT_TRUE(text.contains(QStringLiteral("ROW_IN_USE"))) << text.toStdString();
}

// A type deleted or given another event at another workstation while the cashier charges it: each
// statement saw only what was committed before it, so the later of the two commits is refused, whichever
// it is; and a transaction that would not see the other's commit is not let write services at all.
TEST_F(AgentCashTest, ATypeChangedWhileChargedElsewhereIsCaughtByTheLaterCommit) {
    asOwner(QStringLiteral(
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K23, 'Довідка', "
        "1, 1)"));
    auto charging =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    auto editing =
        tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
    const QString charge = QStringLiteral(
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K23, 'Довідка', :K3, "
        "current_date, 500)");
    const QString grow = QStringLiteral("update WARRANTES set W_SUM = W_SUM + 500 where ID = :K21");
    const QString otherEvent = QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 2 where ID = :K23");
    for (const bool chargeCommitsFirst : {false, true}) {
        SCOPED_TRACE(chargeCommitsFirst ? "the charge commits first" : "the type's change commits first");
        {
            Sql charger(*charging);
            Sql editor(*editing);
            ASSERT_EQ(charger.refusal(charge, keys), 0);
            ASSERT_EQ(charger.refusal(grow, keys), 0);
            ASSERT_EQ(editor.refusal(otherEvent, keys), 0);
            Sql& first = chargeCommitsFirst ? charger : editor;
            Sql& second = chargeCommitsFirst ? editor : charger;
            ASSERT_NO_THROW(first.commit());
            try {
                second.commit();
                ADD_FAILURE() << "both commits went through";
            } catch (const fb::Error& e) {
                EXPECT_EQ(TolvMain::serverRefusalOf(e), ServerRefusal::ServiceType)
                    << e.fullText().toStdString();
            }
        }
        // Back as it was for the other order.
        Sql owner(fresh.db());
        owner.exec(QStringLiteral("delete from ADD_SERVICES where ID_SERVICE = :K23"), keys);
        owner.exec(QStringLiteral("update WARRANTES set W_SUM = 2000 where ID = :K21"), keys);
        owner.exec(QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = 1 where ID = :K23"), keys);
        owner.commit();
    }
    fb::Transaction snapshot(charging.get());
    snapshot.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait")});
    snapshot.setDefaultAction(fb::TransactionAction::Rollback);
    snapshot.start();
    fb::Statement st(&snapshot);
    st.setSql(QStringLiteral("insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (%1, "
                             "'Довідка', %2, current_date, 500)")
                  .arg(keys["K23"].toInt())
                  .arg(keys["K3"].toInt()));
    try {
        st.execute();
        ADD_FAILURE() << "a snapshot charged a service";
    } catch (const fb::Error& e) {
        EXPECT_EQ(TolvMain::serverRefusalOf(e), ServerRefusal::NoPermission) << e.fullText().toStdString();
    }
}

}  // namespace
