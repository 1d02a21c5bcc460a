// A charged service at the server: it names a type of the directory and of a services event, holds that
// type from the moment it counts until its transaction ends, so that the type's change or delete meets it
// while charges of one type never wait for each other, and counts only for an object its transaction finds
// or brings. An order of a coded template the cash rule does not know is none of the cashier's. Each test
// has a database of its own, the cash tests' (AgentCashFixture.h).

#include "tests/db/AgentCashFixture.h"

namespace {

using tolvtest::busy;
using tolvtest::committed;
using tolvtest::heldByCharge;
using tolvtest::kUserException;
using tolvtest::Params;
using tolvtest::refused;
using tolvtest::ServerRefusal;
using tolvtest::Sql;

class AgentChargesTest : public tolvtest::AgentCashTest {};

// A charged service names a type that exists, of one of the services' events: a type added after the
// charge would make its money the day's without an order; a charged type keeps its event and stays; an
// order of a template whose code the cash rule does not know is none of the cashier's.
TEST_F(AgentChargesTest, AServiceNamesATypeThatExistsAndOtherCodedOrdersAreNotTheCashiers) {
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

// A charge holds its type from the moment it counts: a change of the type's event or its delete at
// another workstation meets it at the engine, whoever writes, and after its commit is refused as a type
// charged already. The other way round, a type being changed holds the charge back until it is done.
// Rows of a dialog still being filled (object -1) hold nothing: two dialogs charge one type at once.
TEST_F(AgentChargesTest, AChargeHoldsItsTypeUntilItsTransactionEnds) {
    asOwner(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K23, "
                       "'Довідка', 1, 1)"));
    const QString payment = QStringLiteral(
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K28, :K2, "
        "current_date, 0)");
    const QString charge = QStringLiteral(
        "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K24, :K23, 'Довідка', "
        ":K28, current_date, 10000)");
    // The payment's services order of its own: the day's services of the event are kept in two.
    const QString receipt =
        QStringLiteral(
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT, OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K25, :T_RECEIPT_SERVICE, "
            ":F, :K4, 0, current_date, 10000, 1, ") +
        tolvtest::dayOrderWords(QStringLiteral("RECEIPT_SERVICE"), QStringLiteral("1.26.801"),
                                QStringLiteral("Довідка")) +
        u')';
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
TEST_F(AgentChargesTest, BranchesChargeOneTypeAtOnceAndItsChangeWaitsForEveryCharge) {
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
        "W_DATE, W_SUM, CREDIT_SUM, OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:T_RECEIPT_DEPOSIT, "
        ":K8, "
        ":K12, :K9, :K17, 0, current_date, 1000, 1000, 'Олійник Павло', " +
            tolvtest::repaymentGround({{QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("10")}},
                                      QStringLiteral("808.26.1"), 3) +
            ", " + tolvtest::noPassport() + ")",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K23, 'Довідка', :K17, "
        "current_date, 700)",
        "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, W_TYPE, "
        "W_DATE, W_SUM, ID_SERVICE_EVENT, OPERATION_SUBJECT, FOUNDATION, ADDITION) values "
        "(:T_RECEIPT_SERVICE, "
        ":K8, :K12, :K9, :K17, 0, current_date, 700, 1, 'Олійник Павло', 'Оплата дополнительных услуг: ' || "
        "lower('довідка. ' || " +
            tolvtest::contractWords(QStringLiteral("808.26.1"), 3) + "), " + tolvtest::noPassport() + ")"};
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

// A charge counts only for an object its transaction finds or brings, whoever writes: one committed on an
// operation number not used yet is refused, also when another transaction makes that operation before it
// commits, so no colleague's payment ever takes it over; one written before its own operation counts.
TEST_F(AgentChargesTest, AChargeCountsOnlyForAnObjectItsTransactionFindsOrBrings) {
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

// A charge is judged by what stands when its transaction commits, the import's rows too: one planted on
// the next operation number under an operation its transaction made there and then renumbered away, or
// under a contract it made and renumbered, is refused; so is one that found its operation and saw it
// renumbered. No operation made later takes a charge stored before it under its number, whatever moved
// the generator: such an operation is refused that number, by the cashier and the owner alike.
TEST_F(AgentChargesTest, AChargeWhoseObjectIsGoneAtTheCommitIsRefused) {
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

}  // namespace
