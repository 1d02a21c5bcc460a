// The database tool's upgrade of a file killed from outside at any moment: the file is either as it was
// (its run left open where the database keeps runs, so that the program refuses it) or whole, never half
// of two builds, and the next run makes of it exactly the database an upgrade in one go makes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <random>

#include "DbUpgrade.h"
#include "U_VersionManager.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/src/shell/EarlierBuilds.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestDatabase.h"

namespace {

// Everything of the database an upgrade makes or changes, to compare two databases by: its whole catalogue
// by the names the engine gave (tests/support/Catalogue) and the builds recorded. The runs' own record stays
// out: its times and keys differ from run to run.
QStringList catalogue(fb::Database& db) {
    QStringList picture = tolvtest::catalogue(db, tolvtest::CatalogueNames::Exact);
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(QStringLiteral("select 'version ' || ID || ' ' || VER_NUM from DB_VERSION"));
    q.execute();
    while (q.fetch()) picture << q.value(0).toText();
    q.close();
    t.commit();
    picture.sort();
    return picture;
}

std::string difference(const QStringList& found, const QStringList& wanted) {
    return tolvtest::catalogueDifference(found, wanted, 8);
}

// The database as a look at it finds it: its catalogue, whether its last run is open, and what the
// program's version check says of it (its refusal, empty when it takes the database).
struct Seen {
    QStringList catalogue;
    bool open = false;
    QString refusal;
};

Seen look(const QString& path) {
    tolvtest::ProgramConnection connection(path, {}, {});
    return {catalogue(connection.db()), dbupgrade::upgradeUnfinished(connection.db()),
            Common::VersionManager().refusal()};
}

// The database tool's upgrade of the file, in a lock folder of its own (a killed engine leaves its
// locks there, not in the tests' one). Killed at the write numbered killAt of its files, or from outside
// after killAfterMs; the writes it made go into writesFile when it ends.
struct ToolRun {
    qint64 killAt = 0;
    int killAfterMs = -1;
    QString writesFile;
};

// The tool's end: killed, or its status and what it printed.
struct ToolEnd {
    bool killed = false;
    int status = 0;
    QString output;
};

ToolEnd runTool(const QString& path, const QString& lockFolder, const ToolRun& how = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TOLV_KILL_AT_WRITE));
    if (how.killAt > 0) env.insert(QStringLiteral("TOLV_KILL_AT_WRITE"), QString::number(how.killAt));
    if (!how.writesFile.isEmpty()) env.insert(QStringLiteral("TOLV_WRITES_FILE"), how.writesFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TOLV_CREATEDB), {QStringLiteral("--upgrade"), path});
    EXPECT_TRUE(p.waitForStarted());
    if (how.killAfterMs < 0 || !p.waitForFinished(how.killAfterMs)) {
        if (how.killAfterMs >= 0) p.kill();
        EXPECT_TRUE(p.waitForFinished(120000));
    }
    return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString sourceDb() {
    return tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
}

// A database of the build before runs were recorded, whose cashier's rules were spread over its scripts.
void previousBuild(const QString& path) {
    tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
    const QString folder =
        tolvtest::TestDatabase::sourceDir() + QStringLiteral("/tests/fixtures/db-previous/upgrade");
    fb::Database db(path);
    db.open();
    for (const auto& script : dbupgrade::scripts(folder))
        fb::runScriptFile(db, folder + u'/' + script.fileName);
    db.close();
}

// A database of the build before this one, as that build's own tool made it.
void buildBefore(const QString& path) {
    earlier::restoreFixture(earlier::programsBuild() - 1, path);
}

}  // namespace

// Killed at writes spread over a whole run (each a random one of its stretch of the run, the seed in the
// trace) and from outside at moments spread over its time, from a database of the build before runs were
// recorded and from one a build behind: as it was or whole after the kill, refused by the program while
// its run is open, and the database of an upgrade in one go after the next run.
TEST(UpgradeKillTest, AnUpgradeKilledAnywhereIsFinishedWholeByTheNextRun) {
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed();
    SCOPED_TRACE(::testing::Message() << "kill points drawn with seed " << seed);
    std::mt19937 random(seed);
    const struct {
        const char* name;
        void (*make)(const QString& path);
        int writeKills;
        int timeKills;
    } starts[] = {
        {"a database of the build before runs were recorded", previousBuild, 6, 2},
        {"a database a build behind", buildBefore, 3, 1},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("original.fdb"));
        const QString lock = dir.filePath(QStringLiteral("lock"));
        start.make(original);
        const Seen found = look(original);
        const QStringList before = found.catalogue;
        ASSERT_FALSE(found.open);
        const QString path = dir.filePath(QStringLiteral("office.fdb"));
        const auto fresh = [&] {
            QFile::remove(path);
            QFile::remove(dbupgrade::workCopy(path));
            ASSERT_TRUE(QFile::copy(original, path));
        };

        // The upgrade in one go, its writes counted and its time taken.
        fresh();
        const QString writesFile = dir.filePath(QStringLiteral("writes"));
        QElapsedTimer took;
        took.start();
        const ToolEnd inOneGo = runTool(path, lock, {.writesFile = writesFile});
        const qint64 runMs = took.elapsed();
        ASSERT_FALSE(inOneGo.killed);
        ASSERT_EQ(inOneGo.status, 0) << inOneGo.output.toStdString();
        const Seen whole = look(path);
        const QStringList after = whole.catalogue;
        ASSERT_NE(after, before);
        EXPECT_TRUE(whole.refusal.isEmpty());
        QFile counted(writesFile);
        ASSERT_TRUE(counted.open(QIODevice::ReadOnly));
        const qint64 writes = counted.readAll().trimmed().toLongLong();
        ASSERT_GT(writes, 100);

        // One kill in each stretch of the run, its writes or its time cut into equal parts.
        std::vector<ToolRun> kills;
        for (int i = 0; i < start.writeKills; ++i) {
            std::uniform_int_distribution<qint64> at(1 + i * writes / start.writeKills,
                                                     (i + 1) * writes / start.writeKills);
            kills.push_back({.killAt = at(random)});
        }
        for (int i = 0; i < start.timeKills; ++i) {
            std::uniform_int_distribution<qint64> moment(i * runMs / start.timeKills,
                                                         (i + 1) * runMs / start.timeKills);
            kills.push_back({.killAfterMs = static_cast<int>(moment(random))});
        }
        for (const ToolRun& kill : kills) {
            SCOPED_TRACE(kill.killAt > 0
                             ? ::testing::Message() << "killed at write " << kill.killAt << " of " << writes
                             : ::testing::Message()
                                   << "killed after " << kill.killAfterMs << " ms of " << runMs);
            fresh();
            const ToolEnd killed = runTool(path, lock, kill);
            // A run's writes vary a little with the engine's own threads: one of its last few may not come.
            if (kill.killAt > 0 && kill.killAt < writes * 9 / 10)
                EXPECT_TRUE(killed.killed) << killed.output.toStdString();
            // As it was, or whole. As it was, the program of this build refuses it: for the run it recorded,
            // while that is open, and for its earlier build otherwise.
            const Seen left = look(path);
            if (left.catalogue == after) {
                EXPECT_TRUE(left.refusal.isEmpty()) << left.refusal.toStdString();
            } else {
                EXPECT_TRUE(left.catalogue == before) << difference(left.catalogue, before);
                EXPECT_TRUE(left.refusal.contains(left.open ? QStringLiteral("не завершено")
                                                            : QStringLiteral("более ранней сборки")))
                    << left.refusal.toStdString();
            }
            // The next run, as the tool runs it on a file.
            const dbupgrade::FileRun next = dbupgrade::upgradeFile(path, sourceDb());
            EXPECT_EQ(next.stopped, left.open);
            EXPECT_EQ(next.to, QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt());
            const Seen finished = look(path);
            EXPECT_TRUE(finished.catalogue == after) << difference(finished.catalogue, after);
            EXPECT_TRUE(finished.refusal.isEmpty()) << finished.refusal.toStdString();
            EXPECT_FALSE(QFile::exists(dbupgrade::workCopy(path)));
        }
    }
}
