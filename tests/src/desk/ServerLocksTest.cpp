// Two workstations in two processes through a Firebird server: a payment on a contract another
// process holds is refused at once as busy, keeping its input, and once that process's change is committed
// the payment sees it and still refuses the debt of before; then it stores on the fresh debt, once.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "kv_MainDb.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/support/PrivateServer.h"
#include "u_TakingSaleDown.h"

using namespace desktest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

namespace {

class ServerLocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("tolvanix.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        db = std::make_unique<fb::Database>(url);
        db->setUserName(QStringLiteral("SYSDBA"));
        db->setPassword(PrivateServer::sysdbaPassword());
        db->open();
        change = std::make_unique<fb::Transaction>(db.get());
        change->setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        change->setDefaultAction(fb::TransactionAction::Rollback);
        db->setDefaultTransaction(change.get());
        TolvMain::setZarvelDb(db.get());
        TolvMain::setChangeTransact(change.get());
    }
    static void TearDownTestSuite() {
        TolvMain::setChangeTransact(nullptr);
        TolvMain::setZarvelDb(nullptr);
        change.reset();
        if (db) db->close();
        db.reset();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        clearServices();
        installServicesFactory();
        installWarrantCalculation();
        TolvMain::VuxSecur::setLoginHook([] {
            return TolvMain::VuxSecur::Login{QStringLiteral("MANAGER"), QStringLiteral("MASTERROLE")};
        });
        config = std::make_unique<TVersionConfig>(db.get(), true);
    }
    void TearDown() override {
        config.reset();
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        if (change->inTransaction()) change->rollback();
    }
    QString shown() {
        QStringList texts;
        for (const auto& s : boxes.shown) texts << s.text;
        boxes.shown.clear();
        return texts.join(u'|');
    }
    // A second workstation in its own process: it locks what the select finds, says so, and stores the
    // statements once told to go.
    static void startHolder(QProcess& holder, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLV_SYSDBA_PASSWORD"), PrivateServer::sysdbaPassword());
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral(TOLV_ROW_HOLDER), QStringList{url} + args);
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    }
    static void finishHolder(QProcess& holder) {
        holder.write("go\n");
        ASSERT_TRUE(holder.waitForFinished(30000));
        ASSERT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    }
    static int operations(int contract) {
        return scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                          .arg(contract))
            .toInt();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline std::unique_ptr<fb::Database> db;
    static inline std::unique_ptr<fb::Transaction> change;
    std::unique_ptr<TVersionConfig> config;
    tolvtest::ScopedUserIni userIni;
    OwnSettingsFile ini{"[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n"};
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope{&boxes};
};

TEST_F(ServerLocksTest, APaymentOnAContractAnotherProcessHoldsIsRefusedAndThenSeesItsChange) {
    const QString changed = QStringLiteral("Договор изменён на другом рабочем месте");
    const QString busy = QStringLiteral("Договор сейчас сохраняется на другом рабочем месте");
    const int contract = newPaymentContract();
    auto p = std::make_unique<OperationPayment>(db.get(), config->getOperations(), config->getContracts());
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(1180.00);
    ASSERT_EQ(p->debt().getTotal(), 118000);

    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLV_SYSDBA_PASSWORD"), PrivateServer::sysdbaPassword());
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral(TOLV_ROW_HOLDER), {url, QString::number(contract), QStringLiteral("25000")});
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_TRUE(shown().contains(busy));
    EXPECT_EQ(p->sum(), 118000) << "the input stays";
    EXPECT_EQ(operations(contract), 0);

    holder.write("go\n");
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten) << "the debt of before is refused";
    EXPECT_TRUE(shown().contains(changed));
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
    struct Case {
        const char* name;
        QStringList stores;  // %1 the contract
        int state;
        int sales;
    };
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
    newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, QStringLiteral("FORSALE_PRICE*0.05"), true,
               93);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_DATE, "
                                    "NON_CALC_DAYS) values (%1, 0, 600000, %2, 0)")
                         .arg(contract)
                         .arg(lit(kDebtDay.addDays(-5))));
        TakingSaleDown d(db.get());
        d.open(contract, kDebtDay, nullptr);
        ASSERT_EQ(d.services()->getTotal(true), 30000);

        QProcess holder;
        QStringList args{
            QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1 with lock")
                .arg(contract)};
        for (const QString& sql : c.stores) args << sql.arg(contract);
        startHolder(holder, args);
        EXPECT_THROW(d.save(), ContractBusy);
        finishHolder(holder);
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
