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
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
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
#include "tests/support/LimboChild.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"
#include "tests/support/ShutdownHeld.h"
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
                                  Ending ending = Ending::Commit, QStringList* refusals = nullptr) {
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
        } catch (const fb::Error& e) {
            if (t.inTransaction()) t.rollback();
            if (refusals) *refusals << QString::fromUtf8(write.name) + QStringLiteral(": ") + e.message();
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
        return payOn(connection, user, role, contract, sum);
    }
    // The same on a connection the program keeps open.
    int payOn(tolvtest::ProgramConnection& connection, const QString& user, const QString& role, int contract,
              double sum) {
        connection.install();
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
    // Each write changes a row as the owner would find it (his own, rolled back).
    EXPECT_EQ(writesThatWentThrough(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword(), QString(),
                                    nullptr, Ending::RollBack)
                  .size(),
              std::size(kCashierWrites));
    // What the earlier build's own rules let the cashier write, looked at and rolled back (the days his
    // writes took stay taken: that build notes them for good).
    const QStringList earlierRules = writesThatWentThrough(
        url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"), nullptr, Ending::RollBack);
    earlier::Rows before;
    {
        fb::Database db(url);
        db.setPassword(PrivateServer::sysdbaPassword());
        db.open();
        before = earlier::rowsOf(db);
        db.close();
    }

    // Killed at set moments of its work, not after set times: a loaded machine runs it whole in a few
    // seconds.
    const auto killedAt = [](const char* words) {
        return [words](const QString& output) { return output.contains(QLatin1String(words)); };
    };
    const struct {
        const char* moment;
        earlier::ToolOptions options;
        bool shut;
    } kills[] = {
        {"as it connects to shut the database", {.killAtConnect = 2}, false},
        {"in an upgrade script", {.watch = killedAt("running upgrade/")}, true},
        {"in the rules", {.watch = killedAt("running rules/")}, true},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.moment);
        const earlier::ToolEnd killed =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), kill.options);
        ASSERT_TRUE(killed.killed) << killed.output.toStdString();
        // Killed before it shut the database, the run changed nothing but its row: the earlier build's own
        // rules hold. Shut, no client of the cashier's reaches it.
        QString unreachable;
        QStringList refusals;
        const QStringList through =
            writesThatWentThrough(url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"), &unreachable,
                                  Ending::RollBack, &refusals);
        EXPECT_EQ(unreachable.isEmpty(), !kill.shut) << unreachable.toStdString();
        if (!kill.shut) {
            EXPECT_EQ(through, earlierRules) << refusals.join(u'\n').toStdString();
        }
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

// A run started while a cashier's transaction holds a row the scripts change, and his program is connected
// at another workstation: the tool names both connections and waits for them, letting nobody new in (a
// second run is told the database is being shut); his program saves meanwhile, under the rules, and once
// the run is refused for them, with nothing changed, it saves at once on the same connection, and his
// transaction commits as it would have. Once they have gone, the run goes through.
// A run held up by another connection, in a suite of its own: it waits its minutes whole.
class ServerRunHeldUpTest : public EarlierBuildsServerTest {};

TEST_F(ServerRunHeldUpTest, ARunAnotherConnectionHoldsUpWaitsInWordsThenChangesNothing) {
    // Long enough for all the test does while the run waits, however busy the computer: the shutdown
    // looked for, a second run of the tool and a payment at the workstation.
    constexpr int kWaitSeconds = 120;
    const QString waits = QStringLiteral("waits up to %1 s").arg(kWaitSeconds);
    // A database of this build recorded with the rules of another form (a workstation that logged in
    // before works on it): a run of the rules alone is due.
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, true);
    const QString url = server->placeDatabase(prepared, QStringLiteral("held.fdb"));
    ASSERT_FALSE(url.isEmpty());
    QStringList open;
    {
        fb::Database owner(url);
        owner.setPassword(PrivateServer::sysdbaPassword());
        owner.open();
        valueOf(owner,
                QStringLiteral("update DB_UPGRADE set RULES = 'of another form' where ID = (select max(ID) "
                               "from DB_UPGRADE)"));
        open =
            valueOf(owner, QStringLiteral("select list(CONTRACT_ID) from (select CONTRACT_ID from "
                                          "PENALTY_CONTRACTS where CONTRACT_STATE = 0 order by CONTRACT_ID)"))
                .split(u',', Qt::SkipEmptyParts);
        owner.close();
    }
    ASSERT_GE(open.size(), 3) << "the demo's open contracts";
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
        tolvtest::ProgramConnection workstation(url, kCashier, cashierPassword, QStringLiteral("AGENTROLE"));

        QElapsedTimer clock;
        clock.start();
        bool waiting = false;
        earlier::ToolEnd second;
        int paidMeanwhile = 0;
        const earlier::ToolEnd refused = earlier::upgradeWithTool(
            url, PrivateServer::sysdbaPassword(),
            {.waitSeconds = kWaitSeconds, .watch = [&](const QString& output) {
                 if (waiting || !output.contains(waits)) return false;
                 waiting = true;
                 // Once the engine has the shutdown it lets nobody new in: then a second run comes.
                 // Looked for as long as the shutdown waits on the others.
                 EXPECT_TRUE(
                     tolvtest::shutdownHeld(url, PrivateServer::sysdbaPassword(), kWaitSeconds * 1000));
                 second = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.waitSeconds = 0});
                 paidMeanwhile =
                     payOn(workstation, kCashier, QStringLiteral("AGENTROLE"), open[2].toInt(), 20.00);
                 return false;
             }});
        EXPECT_GE(clock.elapsed(), kWaitSeconds * 1000);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.output.contains(waits)) << refused.output.toStdString();
        for (const char* words :
             {"2 other connection(s) to", "KASSA1 (AGENTROLE)", "a transaction open since",
              "Still connected to", "Nothing was changed", "save as before"})
            EXPECT_TRUE(refused.output.contains(QLatin1String(words))) << refused.output.toStdString();
        ASSERT_TRUE(waiting) << refused.output.toStdString();
        EXPECT_EQ(second.status, 1);
        EXPECT_TRUE(second.output.contains(QStringLiteral("is being shut"))) << second.output.toStdString();
        EXPECT_GT(paidMeanwhile, 0) << "the workstation's payment while the run waited";
        // At once, on the connection that outlasted the run.
        EXPECT_GT(payOn(workstation, kCashier, QStringLiteral("AGENTROLE"), open[2].toInt(), 30.00), 0)
            << "the workstation's payment after the refused run";
        {
            fb::Database owner(url);
            owner.setPassword(PrivateServer::sysdbaPassword());
            owner.open();
            EXPECT_EQ(
                valueOf(owner, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                              "DB_UPGRADE)")),
                QStringLiteral("of another form"));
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
                           .arg(earlier::programsBuild()));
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
    // The run finished the one killed before it: no row stays open.
    EXPECT_EQ(valueOf(owner, QStringLiteral("select count(*) from DB_UPGRADE where FINISHED is null")),
              QStringLiteral("0"));
    owner.close();
}

// Runs through a server stopped at each of their steps, or meeting another run, an owner's shutdown or a
// transaction in limbo: a suite of its own, beside the upgrades of every build.
class ServerRunStopsTest : public EarlierBuildsServerTest {
protected:
    // The owner's look at the database: the first column of the statement's first row.
    static QString ownersLook(const QString& url, const QString& sql) {
        fb::Database owner(url);
        owner.setPassword(PrivateServer::sysdbaPassword());
        owner.open();
        const QString value = valueOf(owner, sql);
        owner.close();
        return value;
    }
    static QString shutdownMode(const QString& url) {
        return ownersLook(url, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE"));
    }
    static QString openRuns(const QString& url) {
        return ownersLook(url, QStringLiteral("select count(*) from DB_UPGRADE where FINISHED is null"));
    }
    static std::unique_ptr<fb::Service> ownersService() {
        auto service = std::make_unique<fb::Service>();
        service->setServerName(server->host());
        service->setPassword(PrivateServer::sysdbaPassword());
        service->attach();
        return service;
    }
};

// The program of this build refuses the database of the build before, naming the upgrade. A run through a
// server killed as it makes each of its connections to the server (the database's and the service
// manager's; the last brings the database online after the run's stamp) is finished by the next run, also
// where no script is left to run: the database whole and online, every run's row closed.
TEST_F(ServerRunStopsTest, ARunKilledAtEachOfItsConnectionsIsFinishedByTheNext) {
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(earlier::programsBuild() - 1, restored));
    const QString counted = dir.filePath(QStringLiteral("connects"));
    earlier::Rows before;
    {
        const QString url = server->placeDatabase(restored, QStringLiteral("counted.fdb"));
        {
            QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
            const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
            tolvtest::ProgramConnection connection(url, kCashier, cashierPassword,
                                                   QStringLiteral("AGENTROLE"));
            const QString refusal = Common::VersionManager().refusal();
            for (const char* words : {"более ранней сборки", "tolvanix-createdb --upgrade"})
                EXPECT_TRUE(refusal.contains(QString::fromUtf8(words))) << refusal.toStdString();
        }
        {
            tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
            before = earlier::rowsOf(owner.db());
        }
        const earlier::ToolEnd whole =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.connectsFile = counted});
        ASSERT_EQ(whole.status, 0) << whole.output.toStdString();
    }
    QFile file(counted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int connections = file.readAll().trimmed().toInt();
    // The database's, the shutdown's, the database's again, the reopening's.
    ASSERT_GE(connections, 4);
    for (int at = 1; at <= connections; ++at) {
        SCOPED_TRACE(::testing::Message() << "killed at connection " << at << " of " << connections);
        const QString url = server->placeDatabase(restored, QStringLiteral("killed-%1.fdb").arg(at));
        const earlier::ToolEnd killed =
            earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.killAtConnect = at});
        EXPECT_TRUE(killed.killed) << killed.output.toStdString();
        const earlier::ToolEnd next = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
        ASSERT_EQ(next.status, 0) << next.output.toStdString();
        if (at == connections) {
            EXPECT_TRUE(next.output.contains(QStringLiteral("is online again"))) << next.output.toStdString();
        }
        EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
        EXPECT_EQ(openRuns(url), QStringLiteral("0"));
        tolvtest::ProgramConnection owner(url, QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
        earlier::expectUpgradedWhole(owner.db(), before);
    }
}

// A database its owner shut fully is told so, nothing changed. One he shut to all but himself before the
// run: a run killed in its rules, then the next run finishes the upgrade and leaves it shut, saying so and
// how to bring it online, as does a run with nothing to do; the run's row records the shutdown it found.
TEST_F(ServerRunStopsTest, AnOwnersShutdownStaysAcrossAKilledRun) {
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(earlier::programsBuild() - 1, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("owners.fdb"));
    const QString path = url.section(u':', 1);
    // Shut to its owner too (the engine's full shutdown): the run cannot connect, and says how to go on.
    const auto gfix = [&](const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("gfix"),
                                 QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                             QStringLiteral("-password"), PrivateServer::sysdbaPassword()} +
                                     arguments + QStringList{url});
    };
    ASSERT_EQ(gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                    QStringLiteral("0")}),
              0);
    const earlier::ToolEnd fully = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    EXPECT_EQ(fully.status, 1);
    for (const char* words :
         {"so that its owner cannot connect either", "nothing was changed", "gfix -online multi"})
        EXPECT_TRUE(fully.output.contains(QLatin1String(words))) << fully.output.toStdString();
    ASSERT_EQ(gfix({QStringLiteral("-online"), QStringLiteral("multi")}), 0);
    EXPECT_EQ(openRuns(url), QStringLiteral("0"));

    // Shut to all but its owner, across a run killed in its rules.
    const auto service = ownersService();
    const auto online = qScopeGuard([&] { service->bringOnline(path); });
    const earlier::ToolEnd killed = earlier::upgradeWithTool(
        url, PrivateServer::sysdbaPassword(),
        {.watch = [](const QString& output) { return output.contains(QStringLiteral("running rules/")); }});
    ASSERT_TRUE(killed.killed) << killed.output.toStdString();
    EXPECT_EQ(openRuns(url), QStringLiteral("1"));
    const QString stays = QStringLiteral("stays shut to everyone but its owner, as its owner shut it");
    for (const char* run : {"the run that finishes it", "a run with nothing to do"}) {
        SCOPED_TRACE(run);
        const earlier::ToolEnd next = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
        ASSERT_EQ(next.status, 0) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains(stays)) << next.output.toStdString();
        EXPECT_TRUE(next.output.contains(QStringLiteral("gfix -online"))) << next.output.toStdString();
        EXPECT_EQ(shutdownMode(url), QStringLiteral("1"));
        EXPECT_EQ(openRuns(url), QStringLiteral("0"));
    }
    EXPECT_EQ(
        ownersLook(url, QStringLiteral("select FOUND_SHUTDOWN || ' ' || iif(SHUT_AT is null, 'not shut by "
                                       "the run', 'shut by the run') from DB_UPGRADE where ID = (select "
                                       "max(ID) from DB_UPGRADE where FROM_BUILD = %1)")
                            .arg(earlier::programsBuild() - 1)),
        QStringLiteral("1 not shut by the run"));
}

// A second run started while one is at work in its scripts refuses before it changes anything, in words;
// the first finishes, and the database is whole, online, with no run left open.
TEST_F(ServerRunStopsTest, ASecondRunWhileOneIsAtWorkRefusesBeforeItChangesAnything) {
    QTemporaryDir dir;
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    // Build 6: many scripts, time for a second run to come.
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(6, restored));
    const QString url = server->placeDatabase(restored, QStringLiteral("twice.fdb"));
    earlier::ToolEnd second;
    bool started = false;
    const earlier::ToolEnd first =
        earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.watch = [&](const QString& output) {
                                     if (started || !output.contains(QStringLiteral("running upgrade/")))
                                         return false;
                                     started = true;
                                     second = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
                                     return false;
                                 }});
    ASSERT_TRUE(started) << first.output.toStdString();
    EXPECT_EQ(second.status, 1) << second.output.toStdString();
    for (const char* words : {"Another run of the upgrade is at work on", "Nothing was changed by this one"})
        EXPECT_TRUE(second.output.contains(QLatin1String(words))) << second.output.toStdString();
    ASSERT_EQ(first.status, 0) << first.output.toStdString();
    EXPECT_EQ(ownersLook(url, QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from "
                                             "DB_VERSION)"))
                  .section(u'.', -1),
              QString::number(earlier::programsBuild()));
    EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
    EXPECT_EQ(openRuns(url), QStringLiteral("0"));
}

// Two runs started together, however close their starts (0 to 0.1 s apart, the gaps a run's connections leave
// among them): one is refused before it changes anything, in words that are true, the other upgrades the
// database whole; it is left online with no run open.
TEST_F(ServerRunStopsTest, TwoRunsStartedTogetherEndWithOneRefusedAndTheOtherWhole) {
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, false);
    const QString url = server->placeDatabase(prepared, QStringLiteral("together.fdb"));
    const QString rules = ownersLook(
        url, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from DB_UPGRADE)"));
    const auto start = [&url] {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), PrivateServer::sysdbaPassword());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(TOLV_CREATEDB), {QStringLiteral("--upgrade"), url});
        return p;
    };
    for (const int apartMs : {0, 15, 30, 45, 55, 65, 80, 100}) {
        SCOPED_TRACE(::testing::Message() << apartMs << " ms apart");
        // The rules of another form: a run of them is due, which shuts the database for itself.
        ownersLook(url, QStringLiteral("update DB_UPGRADE set RULES = 'of another form' where ID = (select "
                                       "max(ID) from DB_UPGRADE)"));
        const auto first = start();
        QThread::msleep(apartMs);
        const auto second = start();
        QStringList whole;
        QStringList refused;
        for (QProcess* p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const QString output = QString::fromUtf8(p->readAll());
            (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 ? whole : refused) << output;
        }
        ASSERT_EQ(whole.size(), 1) << (whole + refused).join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_TRUE(whole[0].contains(QStringLiteral("rules applied at build"))) << whole[0].toStdString();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused[0].contains(QStringLiteral("Another run of the upgrade is at work on")) ||
                    refused[0].contains(QStringLiteral("is being shut to everyone but its owner")))
            << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("othing was changed"))) << refused[0].toStdString();
        EXPECT_FALSE(refused[0].contains(QStringLiteral("went away"))) << refused[0].toStdString();
        EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
        EXPECT_EQ(openRuns(url), QStringLiteral("0"));
        EXPECT_EQ(
            ownersLook(url, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                           "DB_UPGRADE)")),
            rules);
    }
}

// The run's record says when the engine has shut the database for it: once the connection that held the
// shutdown up has gone, not when the run began to wait for it.
TEST_F(ServerRunStopsTest, TheShutdownIsStampedWhenTheEngineHasShutTheDatabase) {
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, false);
    const QString url = server->placeDatabase(prepared, QStringLiteral("stamped.fdb"));
    ownersLook(url,
               QStringLiteral("update DB_UPGRADE set RULES = 'of another form' where ID = (select max(ID) "
                              "from DB_UPGRADE)"));
    auto workstation = std::make_unique<fb::Database>(url);
    workstation->setUserName(kManager);
    workstation->setPassword(managerPassword);
    workstation->open();
    const earlier::ToolEnd end = earlier::upgradeWithTool(
        url, PrivateServer::sysdbaPassword(),
        {.waitSeconds = 30, .watch = [&](const QString& output) {
             if (!workstation || !output.contains(QStringLiteral("waits up to"))) return false;
             // The workstation holds the shutdown up a while, then goes.
             // Looked for as long as the shutdown waits on the others.
             EXPECT_TRUE(tolvtest::shutdownHeld(url, PrivateServer::sysdbaPassword(), 30000));
             QThread::msleep(2000);
             workstation.reset();
             return false;
         }});
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    ASSERT_FALSE(workstation) << end.output.toStdString();
    // The moment the run began to wait (its record) and the moment the engine had shut the database, at
    // least the two seconds the workstation held it apart.
    EXPECT_GE(ownersLook(url, QStringLiteral("select datediff(millisecond from STARTED to SHUT_AT) from "
                                             "DB_UPGRADE where ID = (select max(ID) from DB_UPGRADE)"))
                  .toInt(),
              2000);
    EXPECT_EQ(ownersLook(url, QStringLiteral("select iif(ONLINE_AT >= SHUT_AT and FINISHED >= SHUT_AT, 1, 0) "
                                             "from DB_UPGRADE where ID = (select max(ID) from DB_UPGRADE)")),
              QStringLiteral("1"));
}

// A child of the test below: a client that prepares a transaction changing rows (the first phase of a
// two-phase commit) and goes without ending it.
TEST(ServerLimboChild, DISABLED_PreparesAndGoes) {
    fb::Database db(qEnvironmentVariable("TOLV_TEST_LIMBO_URL"));
    db.setPassword(qEnvironmentVariable("TOLV_TEST_LIMBO_PASSWORD"));
    db.open();
    fb::Transaction limbo(&db);
    fb::Statement st(&limbo);
    st.setSql(QStringLiteral("update INI set VAL = VAL where SECTION = 'PERMISSION'"));
    st.execute();
    st.close();
    tolvtest::prepareAndGo(limbo);
}

// Such a transaction left in limbo: the run sees it before it changes anything, names it with the owner's
// way out, and gives the database back as it found it, online.
TEST_F(ServerRunStopsTest, ATransactionInLimboIsToldBeforeTheRunChangesAnything) {
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, true);
    const QString url = server->placeDatabase(prepared, QStringLiteral("limbo.fdb"));
    ownersLook(url,
               QStringLiteral("update DB_UPGRADE set RULES = 'of another form' where ID = (select max(ID) "
                              "from DB_UPGRADE)"));
    const QString number = tolvtest::leaveInLimbo(
        "ServerLimboChild.DISABLED_PreparesAndGoes",
        {{QStringLiteral("TOLV_TEST_LIMBO_URL"), url},
         {QStringLiteral("TOLV_TEST_LIMBO_PASSWORD"), PrivateServer::sysdbaPassword()}});
    ASSERT_FALSE(number.isEmpty());

    const earlier::ToolEnd refused = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    EXPECT_EQ(refused.status, 1);
    for (const QString& words :
         {QStringLiteral("transaction(s) in limbo"), number, QStringLiteral("gfix -list"),
          QStringLiteral("gfix -rollback"), QStringLiteral("Nothing was changed")})
        EXPECT_TRUE(refused.output.contains(words)) << refused.output.toStdString();
    EXPECT_EQ(openRuns(url), QStringLiteral("0"));
    EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
    EXPECT_EQ(ownersLook(url, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                             "DB_UPGRADE)")),
              QStringLiteral("of another form"));
}

// A run refused before it changes anything, for a workstation still connected or for a transaction in
// limbo, after it took up the open record of a run stopped earlier (of every kind that record can be), or
// recorded a run of its own: it says so in its own words, and the run records are as they were, the one
// it took up given back with what it said of the shutdown. Once the causes are gone, the next run is whole.
TEST_F(ServerRunStopsTest, ARefusedRunSaysSoInItsWordsAndGivesBackTheRecordItTookUp) {
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, false);
    const QString url = server->placeDatabase(prepared, QStringLiteral("given-back.fdb"));
    ASSERT_FALSE(url.isEmpty());
    // Every run record, every column, as the owner reads it.
    const auto records = [&url] {
        QStringList columns;
        for (const char* column :
             {"ID", "STARTED", "FINISHED", "FROM_BUILD", "RULES", "FOUND_SHUTDOWN", "SHUT_AT", "ONLINE_AT"})
            columns << QStringLiteral("coalesce(cast(%1 as varchar(40)), '-')").arg(QLatin1String(column));
        return ownersLook(url, QStringLiteral("select list(LINE, ' | ') from (select %1 as LINE from "
                                              "DB_UPGRADE order by ID)")
                                   .arg(columns.join(QStringLiteral(" || ' ' || "))));
    };
    const auto lastRecord = [&url](const QString& set) {
        ownersLook(
            url,
            QStringLiteral("update DB_UPGRADE set %1 where ID = (select max(ID) from DB_UPGRADE)").arg(set));
    };
    // A run of the rules is due, and its record is open as a run killed before it shut the database leaves
    // it, made by such a run.
    lastRecord(QStringLiteral("RULES = 'of another form'"));
    const earlier::ToolEnd killed =
        earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.killAtConnect = 2});
    ASSERT_TRUE(killed.killed) << killed.output.toStdString();
    ASSERT_EQ(openRuns(url), QStringLiteral("1"));
    ASSERT_EQ(ownersLook(url, QStringLiteral("select coalesce(FOUND_SHUTDOWN, -1) || ' ' || iif(SHUT_AT is "
                                             "null, 0, 1) from DB_UPGRADE where FINISHED is null")),
              QStringLiteral("0 0"));
    const QString number = tolvtest::leaveInLimbo(
        "ServerLimboChild.DISABLED_PreparesAndGoes",
        {{QStringLiteral("TOLV_TEST_LIMBO_URL"), url},
         {QStringLiteral("TOLV_TEST_LIMBO_PASSWORD"), PrivateServer::sysdbaPassword()}});
    ASSERT_FALSE(number.isEmpty());

    const struct {
        const char* record;
        QString set;  // how the open record is made so, after the one before
    } states[] = {
        {"a run killed before it shut the database", {}},
        {"an earlier tool's, which kept no end state", QStringLiteral("FOUND_SHUTDOWN = null")},
        {"a run killed once the engine had shut the database for it, online again by its owner's hand",
         QStringLiteral("FOUND_SHUTDOWN = 0, SHUT_AT = timestamp '2024-03-01 10:11:12.3456'")},
        {"a run killed while its owner's shutdown held, online again by his hand",
         QStringLiteral("FOUND_SHUTDOWN = 1, SHUT_AT = null")},
        {"a run finished (the refused run records its own)", QStringLiteral("FINISHED = current_timestamp")},
    };
    for (const auto& state : states) {
        if (!state.set.isEmpty()) lastRecord(state.set);
        const QString before = records();
        for (const bool workstation : {true, false}) {
            SCOPED_TRACE(::testing::Message() << state.record << ", refused for "
                                              << (workstation ? "a workstation" : "a transaction in limbo"));
            std::unique_ptr<fb::Database> connected;
            if (workstation) {
                connected = std::make_unique<fb::Database>(url);
                connected->setUserName(kManager);
                connected->setPassword(managerPassword);
                connected->open();
            }
            const earlier::ToolEnd refused =
                earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword(), {.waitSeconds = 1});
            connected.reset();
            EXPECT_EQ(refused.status, 1) << refused.output.toStdString();
            const QStringList words = workstation
                                          ? QStringList{QStringLiteral("Still connected to"), kManager,
                                                        QStringLiteral("Nothing was changed")}
                                          : QStringList{QStringLiteral("transaction(s) in limbo"), number,
                                                        QStringLiteral("Nothing was changed")};
            for (const QString& said : words)
                EXPECT_TRUE(refused.output.contains(said)) << refused.output.toStdString();
            for (const char* engines : {"Value of parameter", "too long", "Dynamic SQL"})
                EXPECT_FALSE(refused.output.contains(QLatin1String(engines))) << refused.output.toStdString();
            EXPECT_EQ(records().toStdString(), before.toStdString());
            EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
        }
    }
    // The transaction in limbo ended by its owner, nobody else connected: the next run is whole.
    ASSERT_EQ(tolvtest::gfix(url, {QStringLiteral("-rollback"), number}), 0);
    const earlier::ToolEnd whole = earlier::upgradeWithTool(url, PrivateServer::sysdbaPassword());
    ASSERT_EQ(whole.status, 0) << whole.output.toStdString();
    EXPECT_EQ(openRuns(url), QStringLiteral("0"));
    EXPECT_EQ(shutdownMode(url), QStringLiteral("0"));
    EXPECT_NE(ownersLook(url, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                             "DB_UPGRADE)")),
              QStringLiteral("of another form"));
    fb::Database owner(url);
    owner.setPassword(PrivateServer::sysdbaPassword());
    owner.open();
    EXPECT_EQ(dbupgrade::databaseBuild(owner), earlier::programsBuild());
    EXPECT_FALSE(dbupgrade::upgradeUnfinished(owner));
    owner.close();
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierBuild, EarlierBuildsServerTest,
                         ::testing::ValuesIn(earlier::fixtureBuilds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "build" + std::to_string(info.param);
                         });

}  // namespace
