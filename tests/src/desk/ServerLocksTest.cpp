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
        connection = std::make_unique<tolvtest::ProgramConnection>(url, QStringLiteral("SYSDBA"),
                                                                   PrivateServer::sysdbaPassword());
        db = &connection->db();
        change = &connection->changeTransact();
    }
    static void TearDownTestSuite() {
        connection.reset();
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
        config = std::make_unique<TVersionConfig>(db, true);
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
    static int operations(int contract) {
        return scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                          .arg(contract))
            .toInt();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline std::unique_ptr<tolvtest::ProgramConnection> connection;
    static inline fb::Database* db = nullptr;
    static inline fb::Transaction* change = nullptr;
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
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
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

}  // namespace
