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

const QString kRecordsBuild2 = QStringLiteral(
    "insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', 'upgradeTest', '2');\n"
    "insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.2' from DB_VERSION;\n");

TEST(UpgradeScriptsTest, TheProgramsBuildIsTheNewestScripts) {
    const auto all = dbupgrade::scripts(tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/upgrade"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().build, QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].build, int(i) + 1) << all[i].fileName.toStdString();
}

TEST(UpgradeScriptsTest, OnlyTheNewerScriptsRunOnceEachInBuildOrder) {
    tolvtest::TestDatabase fresh;
    QTemporaryDir dir;
    write(dir, QStringLiteral("0001_old.sql"), QStringLiteral("delete from INI;\n"));
    write(dir, QStringLiteral("0002_next.sql"), kRecordsBuild2);
    write(dir, QStringLiteral("README.txt"), QStringLiteral("not a script"));
    EXPECT_EQ(dbupgrade::databaseBuild(fresh.db()), 1);
    EXPECT_EQ(dbupgrade::upgrade(fresh.db(), dir.path()), QStringList{QStringLiteral("0002_next.sql")});
    EXPECT_EQ(dbupgrade::databaseBuild(fresh.db()), 2);
    EXPECT_TRUE(dbupgrade::upgrade(fresh.db(), dir.path()).isEmpty());
    tolvtest::Sql sql(fresh.db());
    EXPECT_GT(sql.count(QStringLiteral("select count(*) from INI")), 1) << "build 1 did not run again";
}

TEST(UpgradeScriptsTest, AScriptFolderThatWouldLieAboutItsBuildIsRefused) {
    const struct {
        const char* name;
        QStringList files;
    } cases[] = {
        {"a name without a build", {QStringLiteral("agent_rights.sql")}},
        {"two scripts of one build", {QStringLiteral("0002_a.sql"), QStringLiteral("2_b.sql")}},
        {"a script that records no build", {QStringLiteral("0002_silent.sql")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tolvtest::TestDatabase fresh;
        QTemporaryDir dir;
        for (const QString& file : c.files)
            write(dir, file,
                  file.contains(QStringLiteral("silent"))
                      ? QStringLiteral("update INI set VAL = VAL where 1 = 0;\n")
                      : kRecordsBuild2);
        EXPECT_THROW(dbupgrade::upgrade(fresh.db(), dir.path()), core::Exception);
    }
}

}  // namespace
