// The upgrade scripts' runner: which scripts a database gets, in which order, and what it refuses (a
// misnamed script, two scripts of one build, a script that does not record its build); and the
// program's own build is the newest script's, so its version check accepts what the scripts made.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DbUpgrade.h"
#include "platform/core/Exception.h"
#include "tests/db/SchemaDb.h"

namespace {

void write(const QTemporaryDir& dir, const QString& name, const QString& text) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The name and text of a script of the given build that records it (and marks its run in INI).
QString scriptName(int build, const char* topic) {
    return QStringLiteral("%1_%2.sql").arg(build, 4, 10, QLatin1Char('0')).arg(QLatin1String(topic));
}
QString recordsBuild(int build) {
    return QStringLiteral(
               "insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'upgradeTest', '%1');\n"
               "insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.%1' from DB_VERSION;\n")
        .arg(build);
}

TEST(UpgradeScriptsTest, TheProgramsBuildIsTheNewestScripts) {
    const auto all = dbupgrade::scripts(tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/upgrade"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().build, QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].build, int(i) + 1) << all[i].fileName.toStdString();
}

TEST(UpgradeScriptsTest, OnlyTheNewerScriptsRunOnceEachInBuildOrder) {
    tolvtest::TestDatabase fresh;
    const int built = dbupgrade::databaseBuild(fresh.db());
    QTemporaryDir dir;
    write(dir, scriptName(built, "old"), QStringLiteral("delete from INI;\n"));
    write(dir, scriptName(built + 1, "next"), recordsBuild(built + 1));
    write(dir, QStringLiteral("README.txt"), QStringLiteral("not a script"));
    EXPECT_EQ(dbupgrade::upgrade(fresh.db(), dir.path()), QStringList{scriptName(built + 1, "next")});
    EXPECT_EQ(dbupgrade::databaseBuild(fresh.db()), built + 1);
    EXPECT_TRUE(dbupgrade::upgrade(fresh.db(), dir.path()).isEmpty());
    tolvtest::Sql sql(fresh.db());
    EXPECT_GT(sql.count(QStringLiteral("select count(*) from INI")), 1) << "the older build ran again";
}

TEST(UpgradeScriptsTest, AScriptFolderThatWouldLieAboutItsBuildIsRefused) {
    tolvtest::TestDatabase probe;
    const int next = dbupgrade::databaseBuild(probe.db()) + 1;
    const struct {
        const char* name;
        QStringList files;
    } cases[] = {
        {"a name without a build", {QStringLiteral("agent_rights.sql")}},
        {"two scripts of one build", {scriptName(next, "a"), QStringLiteral("%1_b.sql").arg(next)}},
        {"a script that records no build", {scriptName(next, "silent")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tolvtest::TestDatabase fresh;
        QTemporaryDir dir;
        for (const QString& file : c.files)
            write(dir, file,
                  file.contains(QStringLiteral("silent"))
                      ? QStringLiteral("update INI set VAL = VAL where 1 = 0;\n")
                      : recordsBuild(next));
        EXPECT_THROW(dbupgrade::upgrade(fresh.db(), dir.path()), core::Exception);
    }
}

// A database of the first release whose acts share a pledged item is not given the one-act rule: the
// upgrade stops naming the item and changes nothing of it; once the acts are mended it goes through.
TEST(UpgradeScriptsTest, AnItemInTwoActsStopsTheUpgradeUntilMended) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("first.fdb"));
    tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
    fb::Database db(path);
    db.open();
    {
        tolvtest::Sql sql(db);
        sql.exec(QStringLiteral("insert into ACT (ID, NUM) values (1, 'A-1')"));
        sql.exec(QStringLiteral("insert into ACT (ID, NUM) values (2, 'A-2')"));
        sql.exec(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_SUBJ_CONTR) values (10, 1, 77)"));
        sql.exec(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_SUBJ_CONTR) values (11, 2, 77)"));
        sql.transaction().commit();
    }
    const QString folder = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/upgrade");
    try {
        dbupgrade::upgrade(db, folder);
        ADD_FAILURE() << "the upgrade went through with an item in two acts";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("77"))) << e.what();
    }
    {
        tolvtest::Sql sql(db);
        EXPECT_EQ(sql.count(QStringLiteral("select count(*) from ACT_SUBJ where ID_SUBJ_CONTR = 77")), 2);
        sql.exec(QStringLiteral("delete from ACT_SUBJ where ID = 11"));
        sql.transaction().commit();
    }
    EXPECT_LT(dbupgrade::databaseBuild(db), 2);
    dbupgrade::upgrade(db, folder);
    tolvtest::Sql sql(db);
    EXPECT_GE(dbupgrade::databaseBuild(db), 2);
    EXPECT_ANY_THROW(
        sql.exec(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_SUBJ_CONTR) values (12, 2, 77)")));
}

}  // namespace
