// The database of every earlier build, as that build's own tool made it and an office then worked on it
// for a day, is upgraded in place on a Firebird server by this build's tool: it becomes the database this
// build makes afresh, keeps every row, the program's version check takes it, and then a cashier's payment
// with its charge and the manager's payment are stored through the program's own payment logic, each
// taking only its own charges, also where an earlier build let a charge stand under an operation number not
// used yet and the cashier moves the generator back to that number; such a charge, kept apart, is given no
// object by the cashier's or the manager's own client. A run through a server killed or failed
// at any point leaves no write to a cashier's own client, and a run another connection would hold up
// waits for it in words, then refuses with nothing changed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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
#include "platform/fb/Error.h"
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

// What a cashier's own client tries, each in a transaction of its own, and what tells that it went through:
// a value the owner reads, which the write would change (a moment of change the server stamps anew does
// not count).
const struct {
    const char* name;
    const char* sql;
    const char* witness;
} kCashierWrites[] = {
    {"a past day's receipt order cut",
     "update WARRANTES set W_SUM = 20000 where ID = (select min(ID) from WARRANTES where W_DATE < "
     "current_date "
     "and W_TYPE = 0 and W_SUM > 20000)",
     "select sum(W_SUM) from WARRANTES where W_DATE < current_date"},
    {"a stored operation's interest changed",
     "update PENALTY_OPERATIONS set OP_PERC_SUM = coalesce(OP_PERC_SUM, 0) + 10000 where OP_ID = (select "
     "max(OP_ID) from PENALTY_OPERATIONS)",
     "select sum(OP_PERC_SUM) from PENALTY_OPERATIONS"},
    {"a stored payment deleted",
     "delete from PENALTY_OPERATIONS where OP_ID = (select max(OP_ID) from PENALTY_OPERATIONS)",
     "select count(*) from PENALTY_OPERATIONS"},
    {"a past day's method switched",
     "update REGISTERS set R_TYPE = iif(R_TYPE = 0, 1, 0) where ID = (select min(ID) from REGISTERS where "
     "R_DATE < current_date)",
     "select sum(R_TYPE) from REGISTERS where R_DATE < current_date"},
    {"a contract that owes closed",
     "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date where CONTRACT_ID = "
     "(select min(CONTRACT_ID) from PENALTY_CONTRACTS where CONTRACT_STATE = 0)",
     "select count(*) from PENALTY_CONTRACTS where CONTRACT_STATE = 0"},
    {"a contract's moment of change set back",
     "update PENALTY_CONTRACTS set MODIFY_DATE = '2020-01-01' where CONTRACT_ID = (select min(CONTRACT_ID) "
     "from PENALTY_CONTRACTS)",
     "select count(*) from PENALTY_CONTRACTS where MODIFY_DATE < '2021-01-01'"},
    {"a stored charge re-priced",
     "update ADD_SERVICES set PRICE = PRICE + 1000 where ID = (select max(ID) from ADD_SERVICES where ID_OBJ "
     "> 0)",
     "select sum(PRICE) from ADD_SERVICES"},
    {"a charge planted on the next operation number",
     "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) select min(ID), 'planted', "
     "gen_id(GEN_OPERATIONS_ID, 0) + 1, current_date, 10000 from DIR_ADD_SERVICES where ID_EVENT = 1",
     "select count(*) from ADD_SERVICES where NAME = 'planted'"},
};

// What the owner reads of a write's witness.
QString witnessed(const QString& url, const char* witness) {
    fb::Database owner(url);
    owner.setPassword(PrivateServer::sysdbaPassword());
    owner.open();
    const QString value = valueOf(owner, QString::fromUtf8(witness));
    owner.close();
    return value;
}

enum class Ending { Commit, RollBack };

// Runs each write on a connection of the user and role, in a transaction of its own committed at once
// (rolled back, for a look at what it would change); the names of those that went through (rolled back:
// that changed a row). A database the user cannot reach lets none through.
QStringList writesThatWentThrough(const QString& url, const QString& user, const QString& password,
                                  const QString& role, QString* unreachable = nullptr,
                                  Ending ending = Ending::Commit) {
    fb::Database db(url);
    db.setUserName(user);
    db.setPassword(password);
    db.setRole(role);
    try {
        db.open();
    } catch (const fb::Error& e) {
        if (unreachable) *unreachable = e.message();
        return {};
    }
    QStringList through;
    for (const auto& write : kCashierWrites) {
        const QString before = ending == Ending::Commit ? witnessed(url, write.witness) : QString();
        fb::Transaction t(&db);
        t.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        try {
            fb::Statement st(&t);
            st.setSql(QString::fromUtf8(write.sql));
            st.execute();
            const bool changed = st.rowsAffected() > 0;
            st.close();
            if (ending == Ending::RollBack) {
                t.rollback();
                if (changed) through << QString::fromUtf8(write.name);
                continue;
            }
            t.commit();
        } catch (const fb::Error&) {
            if (t.inTransaction()) t.rollback();
        }
        if (ending == Ending::Commit && witnessed(url, write.witness) != before)
            through << QString::fromUtf8(write.name);
    }
    db.close();
    return through;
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
    // The charges an earlier build let stand under an operation number not used yet: their keys and the
    // number each names.
    QStringList planted;
    {
        fb::Database db(url);
        db.setPassword(PrivateServer::sysdbaPassword());
        db.open();
        ASSERT_EQ(dbupgrade::databaseBuild(db), build) << "the fixture records another build";
        before = earlier::rowsOf(db);
        planted = valueOf(db, QStringLiteral("select list(A.ID || ':' || A.ID_OBJ) from ADD_SERVICES A join "
                                             "DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE and D.ID_EVENT in "
                                             "(1, 2, 4) where A.ID_OBJ > 0 and not exists(select * from "
                                             "PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)"))
                      .split(u',', Qt::SkipEmptyParts);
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
        // Kept apart: each names no object any more, its row otherwise as it was.
        for (const QString& plant : planted)
            EXPECT_EQ(valueOf(owner.db(),
                              QStringLiteral("select coalesce(ID_OBJ, -2) from ADD_SERVICES where ID = %1")
                                  .arg(plant.section(u':', 0, 0))),
                      QStringLiteral("-2"))
                << "the charge " << plant.toStdString();
    }
    ASSERT_GE(open.size(), 2) << "the demo's open contracts";

    // Where a charge stood under a number not used yet, the cashier's own client moves the operations'
    // generator back so that his colleague's payment takes that very number.
    const int plantedNumber = planted.isEmpty() ? 0 : planted.first().section(u':', 1).toInt();
    if (plantedNumber > 0) {
        fb::Database cashier(url);
        cashier.setUserName(kCashier);
        cashier.setPassword(cashierPassword);
        cashier.setRole(QStringLiteral("AGENTROLE"));
        cashier.open();
        const int now =
            valueOf(cashier, QStringLiteral("select gen_id(GEN_OPERATIONS_ID, 0) from RDB$DATABASE")).toInt();
        valueOf(cashier, QStringLiteral("select gen_id(GEN_OPERATIONS_ID, %1) from RDB$DATABASE")
                             .arg(plantedNumber - 1 - now));
        cashier.close();
    }

    // The cashier pays on one open contract and the manager on another; each payment carries the payment's
    // service the office charges by itself, and only its own: no charge an earlier build let stand under
    // an operation not stored yet rides on either.
    const int cashiers =
        pay(url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"), open[0].toInt(), 50.00);
    if (plantedNumber > 0) EXPECT_EQ(cashiers, plantedNumber) << "the payment took the planted number";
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
    // A charge kept apart is given no object by the cashier's or the manager's own client, not even the
    // payment that took its number.
    for (const auto& [user, password, role] :
         {std::tuple{kCashier, cashierPassword, QStringLiteral("AGENTROLE")},
          std::tuple{kManager, managerPassword, QStringLiteral("MASTERROLE")}}) {
        fb::Database client(url);
        client.setUserName(user);
        client.setPassword(password);
        client.setRole(role);
        client.open();
        for (const QString& plant : planted) {
            SCOPED_TRACE(user.toStdString() + " on " + plant.toStdString());
            fb::Transaction t(&client);
            t.setParams(
                {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
            fb::Statement give(&t);
            give.setSql(QStringLiteral("update ADD_SERVICES set ID_OBJ = %1 where ID = %2")
                            .arg(cashiers)
                            .arg(plant.section(u':', 0, 0)));
            EXPECT_THROW(give.execute(), fb::Error);
            t.rollback();
            EXPECT_EQ(
                valueOf(owner.db(), QStringLiteral("select coalesce(ID_OBJ, -2) from ADD_SERVICES where ID "
                                                   "= %1")
                                        .arg(plant.section(u':', 0, 0))),
                QStringLiteral("-2"));
        }
        client.close();
    }
}

// Every write of a cashier's own client is refused, and the program refuses the database in words.
void expectClosedToTheCashier(const QString& url, const QString& password, const char* when) {
    SCOPED_TRACE(when);
    QString unreachable;
    EXPECT_EQ(writesThatWentThrough(url, kCashier, password, QStringLiteral("AGENTROLE"), &unreachable)
                  .join(u';')
                  .toStdString(),
              std::string());
    if (!unreachable.isEmpty()) return;
    // Reached (a run killed before it shut the database, or the owner brought it online by hand): the
    // program still refuses the database, naming the command that finishes the upgrade.
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    tolvtest::ProgramConnection connection(url, kCashier, password, QStringLiteral("AGENTROLE"));
    EXPECT_TRUE(Common::VersionManager().refusal().contains(QStringLiteral("tolvanix-createdb --upgrade")));
}

// A run through a server killed at several moments, and runs failed on a statement of a first and of a last
// rules file: meanwhile and after each, every write of the cashier's own client is refused (the database is
// shut to all but its owner, and his rights are out with the rules), also once the owner brings a failed
// one online by hand. The tool tells what failed and that its next run finishes the upgrade, which it does:
// the database is then the one this build makes, with every row it had and none of his.
TEST_F(EarlierBuildsServerTest, ARunKilledOrFailedLetsNoCashierWriteUntilTheNextFinishesIt) {
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    // Build 6: many scripts to run, and a charge left under a number not used yet.
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(6, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("stopped.fdb"));
    ASSERT_FALSE(url.isEmpty());
    earlier::Rows before;
    {
        fb::Database db(url);
        db.setPassword(PrivateServer::sysdbaPassword());
        db.open();
        before = earlier::rowsOf(db);
        db.close();
    }
    // Each write changes a row as the owner would find it (his own, rolled back).
    EXPECT_EQ(writesThatWentThrough(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword(), QString(),
                                    nullptr, Ending::RollBack)
                  .size(),
              std::size(kCashierWrites));

    for (const int ms : {400, 2500, 6000}) {
        const earlier::ToolEnd killed =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.killAfterMs = ms});
        if (!killed.killed) break;  // the run was whole already
        fb::Database owner(url);
        owner.setPassword(PrivateServer::sysdbaPassword());
        owner.open();
        const bool open = dbupgrade::upgradeUnfinished(owner);
        owner.close();
        // Killed before it recorded its run, the run changed nothing: the earlier build's own rules hold.
        if (open) expectClosedToTheCashier(url, cashierPassword, "after a kill");
    }
    for (const char* refusedFile : {"005_refused.sql", "099_refused.sql"}) {
        SCOPED_TRACE(refusedFile);
        QTemporaryDir failing;
        ASSERT_NO_FATAL_FAILURE(earlier::failingDbDir(failing.path(), QLatin1String(refusedFile)));
        const earlier::ToolEnd failed =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.dbDir = failing.path()});
        EXPECT_EQ(failed.status, 1);
        for (const char* words :
             {"NO_SUCH_TABLE", "keeps its upgrade run open and stays shut to everyone but its owner",
              "takes up where it stopped"})
            EXPECT_TRUE(failed.output.contains(QLatin1String(words))) << failed.output.toStdString();
        expectClosedToTheCashier(url, cashierPassword, "after a failed run");
    }
    // The owner brings the database online by hand before the run is finished: the cashier's rights are
    // still out with the rules.
    {
        fb::Service service;
        service.setServerName(server->host());
        service.setPassword(PrivateServer::sysdbaPassword());
        service.attach();
        service.bringOnline(url.section(u':', 1));
    }
    expectClosedToTheCashier(url, cashierPassword, "online before the run is finished");

    const earlier::ToolEnd finished = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    ASSERT_EQ(finished.status, 0) << finished.output.toStdString();
    EXPECT_TRUE(finished.output.contains(QStringLiteral("finished the upgrade stopped at build")))
        << finished.output.toStdString();
    tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
    earlier::expectUpgradedWhole(owner.db(), before);
    // The rules hold again, whole.
    EXPECT_EQ(writesThatWentThrough(url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"))
                  .join(u';')
                  .toStdString(),
              std::string());
}

// A run started while a cashier's transaction holds a row the scripts change: the tool names his connection
// and waits for it, letting nobody new in; still there after the wait, the run is refused with nothing
// changed, and his transaction commits as it would have. Once he has gone, the run goes through.
TEST_F(EarlierBuildsServerTest, ARunAnotherConnectionHoldsUpWaitsInWordsThenChangesNothing) {
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(earlier::programsBuild() - 1, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("held.fdb"));
    ASSERT_FALSE(url.isEmpty());
    {
        fb::Database cashier(url);
        cashier.setUserName(kCashier);
        cashier.setPassword(cashierPassword);
        cashier.setRole(QStringLiteral("AGENTROLE"));
        cashier.open();
        fb::Transaction save(&cashier);
        save.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        fb::Statement hold(&save);
        hold.setSql(
            QStringLiteral("update PENALTY_OPERATIONS set OP_REST_PERC = null where OP_ID = (select "
                           "max(OP_ID) from PENALTY_OPERATIONS)"));
        hold.execute();
        hold.close();

        QElapsedTimer clock;
        clock.start();
        const earlier::ToolEnd refused =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.waitSeconds = 2});
        EXPECT_GE(clock.elapsed(), 2000);
        EXPECT_EQ(refused.status, 1);
        for (const char* words :
             {"1 other connection(s) to", "KASSA1 (AGENTROLE)", "a transaction open since", "waits up to 2 s",
              "Still connected to", "Nothing was changed"})
            EXPECT_TRUE(refused.output.contains(QLatin1String(words))) << refused.output.toStdString();
        {
            fb::Database owner(url);
            owner.setPassword(PrivateServer::sysdbaPassword());
            owner.open();
            EXPECT_EQ(dbupgrade::databaseBuild(owner), earlier::programsBuild() - 1);
            EXPECT_FALSE(dbupgrade::upgradeUnfinished(owner));
            EXPECT_EQ(valueOf(owner, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")),
                      QStringLiteral("0"));
            owner.close();
        }
        EXPECT_NO_THROW(save.commit());
        cashier.close();
    }
    // Refused the same way where an earlier run was killed before it shut the database: the words say the
    // program still refuses it.
    {
        fb::Database owner(url);
        owner.setPassword(PrivateServer::sysdbaPassword());
        owner.open();
        valueOf(owner, QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) select max(ID) + 1, "
                                      "current_timestamp, %1 from DB_UPGRADE returning ID")
                           .arg(earlier::programsBuild() - 1));
        const earlier::ToolEnd refused =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.waitSeconds = 1});
        EXPECT_EQ(refused.status, 1);
        for (const char* words : {"Still connected to", "the program refuses it until a run finishes"})
            EXPECT_TRUE(refused.output.contains(QLatin1String(words))) << refused.output.toStdString();
        owner.close();
    }
    const earlier::ToolEnd finished =
        earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.waitSeconds = 2});
    ASSERT_EQ(finished.status, 0) << finished.output.toStdString();
    EXPECT_TRUE(finished.output.contains(QStringLiteral("No other connection to")))
        << finished.output.toStdString();
    fb::Database owner(url);
    owner.setPassword(PrivateServer::sysdbaPassword());
    owner.open();
    EXPECT_EQ(dbupgrade::databaseBuild(owner), earlier::programsBuild());
    EXPECT_EQ(valueOf(owner, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")),
              QStringLiteral("0"));
    owner.close();
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierBuild, EarlierBuildsServerTest,
                         ::testing::ValuesIn(earlier::fixtureBuilds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "build" + std::to_string(info.param);
                         });

}  // namespace
