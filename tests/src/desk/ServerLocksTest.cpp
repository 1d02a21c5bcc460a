// Two workstations in two processes through a Firebird server: a payment on a contract another
// process holds is refused at once as busy, keeping its input, and once that process's change is committed
// the payment sees it and still refuses the debt of before; then it stores on the fresh debt, once.

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "kv_MainDb.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/support/ServerSuite.h"
#include "u_TakingSaleDown.h"

using namespace desktest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

namespace {

// Plays one workstation in the test process against a second one run as a QProcess, both on a
// server database opened once for the suite. SetUp empties the services tables and builds a fresh
// configuration, so a test starts without the services another one stored. Each test opens its
// dialog object first, then starts the holder, saves while the contract is held, lets the holder
// finish and saves again on the same object. That order is what gives the object a stale picture
// of the contract. Scripted boxes stand in for the user's answers and collect the messages
// checked.
class ServerLocksTest : public tolvtest::ServerSuite {
protected:
    static void SetUpTestSuite() { openServerDatabase(QStringLiteral("tolvanix.fdb")); }
    static void TearDownTestSuite() { closeServerDatabase(); }
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs;
        // resetting a configuration that was never built is harmless.
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        clearServices();
        installServicesFactory();
        installWarrantCalculation();
        TolvMain::VuxSecur::setLoginHook([] {
            return TolvMain::VuxSecur::Login{QStringLiteral("MANAGER"), QStringLiteral("MASTERROLE")};
        });
        config = std::make_unique<TVersionConfig>(db, true);
    }
    void TearDown() override {
        // The configuration goes first: as the earliest declared member it would otherwise be
        // destroyed last, after the settings files and the boxes declared below it.
        config.reset();
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        if (change->inTransaction()) change->rollback();
    }
    // Joins the texts of the boxes shown since the last call and empties the list, so a message of
    // an earlier save cannot satisfy the check of a later one.
    QString shown() {
        QStringList texts;
        for (const auto& s : boxes.shown) texts << s.text;
        boxes.shown.clear();
        return texts.join(u'|');
    }
    // DEPOSIT_ID is matched against the contract's number here.
    static int operations(int contract) {
        return scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                          .arg(contract))
            .toInt();
    }

    std::unique_ptr<TVersionConfig> config;
    tolvtest::ScopedUserIni userIni;
    OwnSettingsFile ini{"[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n"};
    ui::ScriptedDialogs boxes;
    // Declared after the boxes it points to, so it is destroyed before them.
    ui::ScopedDialogs boxScope{&boxes};
};

// A single payment object goes through three saves without being reopened: busy, changed, stored.
// The second refusal must itself reload the debt, or the third save would be refused like the
// second.
TEST_F(ServerLocksTest, APaymentOnAContractAnotherProcessHoldsIsRefusedAndThenSeesItsChange) {
    const QString changed = QStringLiteral("Договор изменён на другом рабочем месте");
    const QString busy = QStringLiteral("Договор сейчас сохраняется на другом рабочем месте");
    const int contract = newPaymentContract();
    // Borrows the operations and contracts of the configuration; as a local of the test body it is
    // gone before TearDown resets them.
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(1180.00);
    ASSERT_EQ(p->debt().getTotal(), 118000);

    QProcess holder;
    // Started only after the payment has read its debt of 118000, so the holder's raise of 25000
    // is unknown to it.
    startHolder(holder, {QString::number(contract), QStringLiteral("25000")});

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_TRUE(shown().contains(busy));
    EXPECT_EQ(p->sum(), 118000) << "the input stays";
    EXPECT_EQ(operations(contract), 0);

    finishHolder(holder);

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten) << "the debt of before is refused";
    EXPECT_TRUE(shown().contains(changed));
    // 125000 is the base with the holder's 25000 in it. The base alone now exceeds the 118000
    // being paid, so the third save cannot settle the contract and must leave it opened.
    EXPECT_EQ(p->debt().base, 125000) << "the other process's raise is shown";
    EXPECT_EQ(operations(contract), 0);

    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    EXPECT_EQ(operations(contract), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                   .arg(contract))
            .toInt(),
        csOPENED)
        << "not closed while it owes";
}

// Taking a pledge off sale while another process holds the contract, then after that process took it
// off sale or sold it: refused as busy, then as changed; no service, no order, the other's state stays.
TEST_F(ServerLocksTest, TakingOffSaleAPledgeAnotherProcessTakesOffOrSellsStoresNothing) {
    // The expected state and number of sales are those the holder's own statements leave, not
    // anything the dialog under test writes.
    struct Case {
        const char* name;
        QStringList stores;  // %1 the contract
        int state;
        int sales;
    };
    // The state numbers in the SQL texts have to agree with the constants beside them: 0 with
    // csOPENED and 2 with csSALED.
    const Case cases[] = {
        {"taken off sale there",
         {"delete from TOSALE where CONTRACT_ID = %1",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = %1"},
         csOPENED,
         0},
        {"sold there",
         {"delete from TOSALE where CONTRACT_ID = %1",
          "insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM) values (%1, 0, 600000)",
          "update PENALTY_CONTRACTS set CONTRACT_STATE = 2 where CONTRACT_ID = %1"},
         csSALED,
         1},
    };
    // Added once, before the loop: a second active service of this event in the next case would no
    // longer leave the expected total of 30000.
    newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, QStringLiteral("FORSALE_PRICE*0.05"), true,
               93);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        // The sale price feeds the service's formula: 600000 * 0.05 gives the 30000 checked below.
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_DATE, "
                                    "NON_CALC_DAYS) values (%1, 0, 600000, %2, 0)")
                         .arg(contract)
                         .arg(lit(kDebtDay.addDays(-5))));
        TakingSaleDown d(db);
        d.open(contract, kDebtDay, nullptr);
        ASSERT_EQ(d.services()->getTotal(true), 30000);

        QProcess holder;
        // The first statement locks the contract's row, which Firebird keeps locked until the
        // holder's transaction ends; the case's changes follow it.
        QStringList args{
            QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1 with lock")
                .arg(contract)};
        for (const QString& sql : c.stores) args << sql.arg(contract);
        startHolder(holder, args);
        EXPECT_THROW(d.save(), ContractBusy);
        finishHolder(holder);
        // The same object saves again without being reopened, so it still carries the for-sale
        // state it read before the holder's commit. With the lock gone the refusal must come from
        // comparing that state, hence the other exception.
        EXPECT_THROW(d.save(), ContractChanged);
        d.rollback();
        EXPECT_EQ(
            scalar(QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(contract))
                .toInt(),
            c.state);
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from SALES where CONTRACT_ID = %1").arg(contract))
                .toInt(),
            c.sales);
        // Contracts and operations share the numbers of ID_OBJ, but a plain count is enough: SetUp
        // emptied the table and this test stores no service itself.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from ADD_SERVICES where ID_OBJ = %1").arg(contract))
                .toInt(),
            0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from WARRANTES where ID_CONTRACT = %1 and "
                                        "ID_SERVICE_EVENT = 3")
                             .arg(contract))
                      .toInt(),
                  0);
    }
}

}  // namespace
