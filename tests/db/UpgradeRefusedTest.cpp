// The database tool's upgrade of a file that does not go through: refused before it changes anything
// (no room for its copy, the file open in another program) or failed part way (a statement refused, a
// write that fails). Either way the file is as the tool found it, with no open run, so the program of
// its build goes on with it, and the tool says in its own words what happened and what to do. And one
// that an earlier tool left stopped with a commit trigger that no longer loads is finished by this one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "DbUpgrade.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "tests/db/SchemaDb.h"

namespace {

QString sourceDb() {
    return tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
}

int newestBuild() {
    return QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt();
}

// The tool's end: its status and what it wrote to its error stream.
struct ToolEnd {
    int status = -1;
    QString error;
};

// Runs the tool's upgrade of the file, through a shell whose command line wraps the tool (a file-size
// limit, a mount of its own); %TOOL% and %DB% in it name the tool and the file.
ToolEnd runTool(const QString& path, const QString& dbDir,
                const QString& wrapper = QStringLiteral("%TOOL%")) {
    QString command = wrapper;
    command.replace(
        QStringLiteral("%TOOL%"),
        QStringLiteral("'%1' --upgrade --db-dir '%2' '%3'").arg(QStringLiteral(TOLV_CREATEDB), dbDir, path));
    command.replace(QStringLiteral("%DB%"), path);
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// What a look at the file finds: its build, whether its last run is open, its runs recorded.
struct Found {
    int build = 0;
    bool open = false;
    int runs = 0;
};

Found look(const QString& path) {
    fb::Database db(path);
    db.open();
    Found found{dbupgrade::databaseBuild(db), dbupgrade::upgradeUnfinished(db),
                tolvtest::Sql(db).count(QStringLiteral("select count(*) from DB_UPGRADE"))};
    db.close();
    return found;
}

// A database a build behind, its runs recorded: the real scripts but the newest. Without the rules: those
// of the tree may read what the newest script brings (the branch an operation keeps), and the run
// applies them whole anyway.
void buildBehind(const QString& path) {
    tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
    QTemporaryDir older;
    for (const char* sub : {"upgrade", "rules"}) QDir(older.path()).mkpath(QLatin1String(sub));
    const auto all = dbupgrade::scripts(sourceDb() + QStringLiteral("/upgrade"));
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        ASSERT_TRUE(QFile::copy(sourceDb() + QStringLiteral("/upgrade/") + all[i].fileName,
                                older.filePath(QStringLiteral("upgrade/") + all[i].fileName)));
    fb::Database db(path);
    db.open();
    dbupgrade::upgrade(db, older.path());
    db.close();
}

// The real database folder with a last rules file whose statement the engine refuses.
void failingFolder(const QString& to) {
    for (const char* sub : {"upgrade", "rules"}) {
        QDir(to).mkpath(QLatin1String(sub));
        const QDir from(sourceDb() + u'/' + QLatin1String(sub));
        for (const QString& name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + QLatin1String(sub) + u'/' + name));
    }
    QFile refused(to + QStringLiteral("/rules/099_refused.sql"));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write("insert into NO_SUCH_TABLE values (1);\n");
}

class UpgradeRefusedTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("office.fdb"));
        buildBehind(path);
        before = look(path);
        ASSERT_EQ(before.build, newestBuild() - 1);
        ASSERT_FALSE(before.open);
    }
    // The file as the tool found it: its build, no open run, no run more, no work copy beside it.
    void expectAsFound() {
        const Found now = look(path);
        EXPECT_EQ(now.build, before.build);
        EXPECT_FALSE(now.open);
        EXPECT_EQ(now.runs, before.runs);
        EXPECT_FALSE(QFile::exists(dbupgrade::workCopy(path)));
    }

    QTemporaryDir dir;
    QString path;
    Found before;
};

// A statement the engine refuses, and a step on the file that fails (the work copy cannot take its place
// beside the file): the file is as found, and the tool says so, naming the build whose program works with
// it. The next run, the cause gone, upgrades it.
TEST_F(UpgradeRefusedTest, ARunThatFailsLeavesTheFileAsItFoundIt) {
    QTemporaryDir failing;
    failingFolder(failing.path());
    const QString inTheWay = dbupgrade::workCopy(path);
    const struct {
        const char* name;
        QString dbDir;
        bool folderInTheWay;
        const char* cause;
    } cases[] = {
        {"a statement refused", failing.path(), false, "NO_SUCH_TABLE"},
        {"the work copy's place taken", sourceDb(), true, "Cannot remove"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(inTheWay + QStringLiteral("/kept")));
        }
        const ToolEnd end = runTool(path, c.dbDir);
        EXPECT_EQ(end.status, 1);
        EXPECT_TRUE(end.error.contains(QLatin1String(c.cause))) << end.error.toStdString();
        EXPECT_TRUE(
            end.error.contains(QStringLiteral("is as it was before the run, at build %1, and the program of "
                                              "that build works with it")
                                   .arg(before.build)))
            << end.error.toStdString();
        if (c.folderInTheWay) ASSERT_TRUE(QDir(inTheWay).removeRecursively());
        expectAsFound();
    }
    EXPECT_EQ(runTool(path, sourceDb()).status, 0);
    EXPECT_EQ(look(path).build, newestBuild());
}

// Another program holds the file (the program, or a second run of the tool started at the same time):
// the tool says so in its own words and changes nothing.
TEST_F(UpgradeRefusedTest, AFileOpenElsewhereIsToldInTheToolsWords) {
    {
        fb::Database holder(path);
        holder.open();
        const ToolEnd end = runTool(path, sourceDb());
        EXPECT_EQ(end.status, 1);
        EXPECT_TRUE(end.error.contains(QStringLiteral("is open elsewhere"))) << end.error.toStdString();
        EXPECT_TRUE(end.error.contains(QStringLiteral("Nothing was changed"))) << end.error.toStdString();
        EXPECT_FALSE(end.error.contains(QStringLiteral("engine instance"))) << end.error.toStdString();
        holder.close();
    }
    expectAsFound();
}

// A wait for the other connections that is no whole number of seconds in the tool's range is told with
// what was given, before anything is done.
TEST_F(UpgradeRefusedTest, ABadWaitIsToldBeforeAnythingIsDone) {
    for (const char* given : {"1.5", "-1", "3601", "soon"}) {
        SCOPED_TRACE(given);
        const ToolEnd end =
            runTool(path, sourceDb(), QStringLiteral("%TOOL% --wait %1").arg(QLatin1String(given)));
        EXPECT_EQ(end.status, 2);
        EXPECT_TRUE(end.error.contains(QStringLiteral("--wait takes whole seconds from 0 to 3600, not \"%1\"")
                                           .arg(QLatin1String(given))))
            << end.error.toStdString();
    }
    expectAsFound();
}

// A disk without the room for the upgrade's copy: refused before the run is recorded, naming the folder
// and the room needed, free and missing. The tool runs with a mount table of its own on a small disk
// made for it, and leaves a copy of what it found there for the look after.
TEST_F(UpgradeRefusedTest, NoRoomForTheCopyIsRefusedBeforeTheRunIsRecorded) {
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    const QString inside = small + QStringLiteral("/office.fdb");
    const qint64 room = QFileInfo(path).size() + (4 << 20);
    const QString wrapper =
        QStringLiteral(
            "unshare --mount --propagation private /bin/sh -c \"mount -t tmpfs -o size=%1 "
            "tolvanix-test '%2' || exit 77; cp '%3' '%4' && %TOOL%; status=\\$?; cp '%4' '%3'; "
            "exit \\$status\"")
            .arg(room)
            .arg(small, path, inside);
    const ToolEnd end = runTool(inside, sourceDb(), wrapper);
    if (end.status == 77) GTEST_SKIP() << "no mount may be made here: " << end.error.toStdString();
    EXPECT_EQ(end.status, 1);
    for (const QString& words :
         {QStringLiteral("The folder %1 has not the room for the upgrade's copy").arg(small),
          QStringLiteral("MB are missing"), QStringLiteral("Nothing was changed")})
        EXPECT_TRUE(end.error.contains(words)) << end.error.toStdString();
    expectAsFound();
}

// A run an earlier tool stopped after a rules file changed a routine that a commit trigger of its build
// still called: every commit of anybody fails on that trigger. This tool, which runs without the
// database's triggers and takes the rules' triggers out first, finishes it, and commits go through.
TEST(UpgradeStuckTest, ARunStoppedWithATriggerThatNoLongerLoadsIsFinished) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stuck.fdb"));
    tolvtest::TestDatabase::copyPrepared(path);
    {
        fb::Database owner(path);
        owner.setDatabaseTriggers(false);
        owner.open();
        tolvtest::Sql sql(owner);
        sql.exec(
            QStringLiteral("create or alter function AGENT_DAY_METHOD (REGISTERS smallint) returns "
                           "smallint as begin return 1; end"));
        sql.exec(QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) select max(ID) + 1, "
                                "current_timestamp, %1 from DB_UPGRADE")
                     .arg(newestBuild()));
        sql.commit();
        owner.close();
    }
    const auto commitFails = [&] {
        fb::Database db(path);
        db.open();
        bool failed = false;
        try {
            tolvtest::Sql sql(db);
            sql.exec(QStringLiteral("update INI set VAL = VAL where 1 = 0"));
            sql.commit();
        } catch (const fb::Error& e) {
            failed = true;
            EXPECT_TRUE(e.fullText().contains(QStringLiteral("AGENT_DAY_METHOD")))
                << e.fullText().toStdString();
        }
        db.close();
        return failed;
    };
    ASSERT_TRUE(commitFails());
    const ToolEnd end = runTool(path, sourceDb());
    EXPECT_EQ(end.status, 0) << end.error.toStdString();
    EXPECT_FALSE(commitFails());
    const Found finished = look(path);
    EXPECT_FALSE(finished.open);
    EXPECT_EQ(finished.build, newestBuild());
}

}  // namespace
