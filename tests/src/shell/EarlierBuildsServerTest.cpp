// The database of every earlier build, as that build's own tool made it and an office then worked on it
// for a day, is upgraded in place on a Firebird server by this build's tool: it becomes the database this
// build makes afresh, keeps every row, the program's version check takes it, and then a cashier's payment
// with its charge and the manager's payment are stored through the program's own payment logic, each
// taking only its own charges.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>
#include <tuple>

#include "DbUpgrade.h"
#include "U_LoggedUser.h"
#include "U_VersionManager.h"
#include "Warrantcalculation.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/shell/EarlierBuilds.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "u_AddServices.h"
#include "u_OperationPayment.h"
#include "u_VersionConfig.h"

using tolvtest::PrivateServer;

namespace {

// The demo's cashier and the seed's manager, as users of the server with passwords of their own.
const QString kCashier = QStringLiteral("KASSA1");
const QString kManager = QStringLiteral("MANAGER");

// The first column of the first row, as text.
QString valueOf(fb::Database& db, const QString& sql) {
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(sql);
    q.execute();
    const QString value = q.fetch() ? q.value(0).toText().trimmed() : QString();
    q.close();
    t.commit();
    return value;
}

class EarlierBuildsServerTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        fb::Service service;
        service.setServerName(server->host());
        service.setPassword(PrivateServer::sysdbaPassword());
        service.attach();
        for (const auto& [user, password] :
             {std::pair{kCashier, &cashierPassword}, {kManager, &managerPassword}}) {
            *password = PrivateServer::newPassword();
            service.addUser(user, *password);
        }
        service.detach();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        TolvLogic::installServicesFactory();
        TolvLogic::installWarrantCalculation();
    }
    void TearDown() override {
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
    }

    // A payment of the sum on the contract today, as the operation dialog stores it, by the user logged in
    // with the role on a connection of his own; the new operation's key.
    int pay(const QString& url, const QString& user, const QString& password, const QString& role,
            int contract, double sum) {
        tolvtest::ProgramConnection connection(url, user, password, role);
        TolvMain::VuxSecur::setLoginHook([user, role] { return TolvMain::VuxSecur::Login{user, role}; });
        TolvMain::VuxSecur::reset();
        TolvLogic::TVersionConfig config(&connection.db(), true);
        const QString before = valueOf(connection.db(), QStringLiteral("select coalesce(max(OP_ID), 0) from "
                                                                       "PENALTY_OPERATIONS"));
        auto p = std::make_unique<TolvLogic::OperationPayment>(&connection.db(), config.getOperations(),
                                                               config.getContracts());
        p->open(contract, -1, core::DateTime::today(), nullptr);
        p->setSum(sum);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        const auto saved = p->save();
        QStringList shown;
        for (const auto& box : boxes.shown) shown << box.text;
        boxes.shown.clear();
        EXPECT_EQ(saved, TolvLogic::OperationPayment::SaveResult::Saved)
            << user.toStdString() << ": " << shown.join(u'|').toStdString();
        p.reset();
        const QString op = valueOf(
            connection.db(), QStringLiteral("select max(OP_ID) from PENALTY_OPERATIONS where DEPOSIT_ID = %1 "
                                            "and OP_DATE = current_date and OP_ID > %2")
                                 .arg(contract)
                                 .arg(before));
        return op.isEmpty() ? 0 : op.toInt();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString cashierPassword;
    static inline QString managerPassword;
    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile ini{"[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n"};
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope{&boxes};
};

TEST_P(EarlierBuildsServerTest, ItsDatabaseIsUpgradedInPlaceThroughAServerAndTakesPayments) {
    const int build = GetParam();
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(build, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("build-%1.fdb").arg(build));
    ASSERT_FALSE(url.isEmpty());
    earlier::Rows before;
    {
        fb::Database db(url);
        db.setPassword(PrivateServer::sysdbaPassword());
        db.open();
        ASSERT_EQ(dbupgrade::databaseBuild(db), build) << "the fixture records another build";
        before = earlier::rowsOf(db);
        db.close();
    }
    const earlier::ToolEnd end = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    QStringList open;
    {
        tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
        earlier::expectUpgradedWhole(owner.db(), before);
        open = valueOf(owner.db(), QStringLiteral("select list(CONTRACT_ID) from (select CONTRACT_ID from "
                                                  "PENALTY_CONTRACTS where CONTRACT_STATE = 0 order by "
                                                  "CONTRACT_DATE, CONTRACT_ID)"))
                   .split(u',', Qt::SkipEmptyParts);
    }
    ASSERT_GE(open.size(), 2) << "the demo's open contracts";

    // The cashier pays on one open contract and the manager on another; each payment carries the payment's
    // service the office charges by itself, and only its own: no charge an earlier build let stand under
    // an operation not stored yet rides on either.
    const int cashiers =
        pay(url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"), open[0].toInt(), 50.00);
    const int managers =
        pay(url, kManager, managerPassword, QStringLiteral("MASTERROLE"), open[1].toInt(), 70.00);
    tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
    for (const int op : {cashiers, managers}) {
        SCOPED_TRACE(op == cashiers ? "the cashier's payment" : "the manager's payment");
        ASSERT_GT(op, 0);
        EXPECT_EQ(
            valueOf(owner.db(), QStringLiteral("select list(A.NAME || ' ' || A.PRICE, '; ') from "
                                               "ADD_SERVICES A join DIR_ADD_SERVICES T on T.ID = "
                                               "A.ID_SERVICE and T.ID_EVENT in (1, 2, 4) where A.ID_OBJ = %1")
                                    .arg(op)),
            QStringLiteral("Комиссия за платеж 1500"));
    }
    EXPECT_NE(
        valueOf(owner.db(), QStringLiteral("select count(*) from WARRANTES where W_DATE = current_date")),
        QStringLiteral("0"))
        << "the payments' cash orders of today";
}

// A run through a server that fails part way (a statement of the rules the engine refuses): the tool says
// what failed and that the run stays open for its next run to take up; the program refuses the database
// meanwhile, while commits of its users go on; the next run, the cause gone, finishes it.
TEST_F(EarlierBuildsServerTest, ARunThatFailsThroughAServerStaysOpenWhileCommitsGoOn) {
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(earlier::programsBuild() - 1, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("failing.fdb"));
    ASSERT_FALSE(url.isEmpty());
    // The real scripts and rules, and a last rules file the engine refuses.
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    for (const char* sub : {"upgrade", "rules"}) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QLatin1String(sub))));
        const QDir from(source + u'/' + QLatin1String(sub));
        for (const QString& name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(name), dir.filePath(QLatin1String(sub) + u'/' + name)));
    }
    QFile refused(dir.filePath(QStringLiteral("rules/099_refused.sql")));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write("insert into NO_SUCH_TABLE values (1);\n");
    refused.close();

    const earlier::ToolEnd failed =
        earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), dir.path());
    EXPECT_EQ(failed.status, 1);
    for (const char* words : {"NO_SUCH_TABLE", "keeps its upgrade run open", "without the cashier's checks",
                              "takes up where it stopped"})
        EXPECT_TRUE(failed.output.contains(QLatin1String(words))) << failed.output.toStdString();
    for (const auto& [user, password, role] :
         {std::tuple{QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword(), QString()},
          std::tuple{kCashier, cashierPassword, QStringLiteral("AGENTROLE")}}) {
        SCOPED_TRACE(user.toStdString());
        tolvtest::ProgramConnection connection(url, user, password, role);
        EXPECT_TRUE(
            Common::VersionManager().refusal().contains(QStringLiteral("tolvanix-createdb --upgrade")));
        fb::Transaction t(&connection.db());
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select count(*) from CLIENTS"));
        q.execute();
        q.close();
        EXPECT_NO_THROW(t.commit());
    }
    const earlier::ToolEnd finished = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    ASSERT_EQ(finished.status, 0) << finished.output.toStdString();
    EXPECT_TRUE(finished.output.contains(QStringLiteral("finished the upgrade stopped at build")))
        << finished.output.toStdString();
    tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
    EXPECT_TRUE(Common::VersionManager().refusal().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierBuild, EarlierBuildsServerTest,
                         ::testing::ValuesIn(earlier::fixtureBuilds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "build" + std::to_string(info.param);
                         });

}  // namespace
