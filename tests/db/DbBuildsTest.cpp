// The database build moves with what db/ makes a database from: db/builds.txt keeps each build's digests as
// it was released, and the build in the making (the program's) must hold db/ as it is now, so a change of the
// schema, seed, scripts or rules that keeps the build fails here, saying what to write.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DbUpgrade.h"
#include "tests/support/DbBuilds.h"
#include "tests/support/TestDatabase.h"

namespace {

using tolvtest::BuildDigests;

const QStringList kMakers = {QStringLiteral("schema"), QStringLiteral("seed"), QStringLiteral("upgrade"),
                             QStringLiteral("rules")};

// The digests of a database folder, as db/builds.txt keeps them.
BuildDigests digestsOf(const QString& dbDir) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& sub : kMakers) {
        const QDir dir(dbDir + u'/' + sub);
        for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
            hash.addData((sub + u'/' + name).toUtf8());
            hash.addData(f.readAll());
        }
    }
    const QString rules = dbupgrade::rulesDigest(dbDir + QStringLiteral("/rules"));
    return {QString::fromLatin1(hash.result().toHex()), rules.isEmpty() ? QStringLiteral("-") : rules};
}

QString treeDbFolder() {
    return tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
}

int theProgramsBuild() {
    return QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt();
}

QString lineOf(int build, const BuildDigests& d) {
    return QStringLiteral("%1 %2 %3").arg(build).arg(d.db, d.rules);
}

TEST(DbBuildsTest, TheBuildMovesWithWhatDbMakes) {
    QStringList wrong;
    const std::map<int, BuildDigests> kept = tolvtest::keptBuildDigests(&wrong);
    EXPECT_EQ(wrong, QStringList()) << "lines of db/builds.txt that are not \"build db rules\"";
    const int build = theProgramsBuild();
    ASSERT_FALSE(kept.empty());
    // A line for every build, the program's the newest.
    EXPECT_EQ(kept.rbegin()->first, build);
    for (int b = 1; b <= build; ++b) EXPECT_EQ(kept.count(b), 1u) << "no line of build " << b;
    const BuildDigests now = digestsOf(treeDbFolder());
    const auto line = kept.find(build);
    if (line == kept.end()) {
        ADD_FAILURE() << "db/builds.txt has no line of build " << build << ", the program's: add\n"
                      << lineOf(build, now).toStdString();
        return;
    }
    if (line->second == now) return;
    // Released, a build's database is in offices: its fixture stands for it beside the earlier ones.
    const bool released =
        QFile::exists(tolvtest::TestDatabase::sourceDir() +
                      QStringLiteral("/tests/fixtures/earlier-builds/build-%1.fbk.gz").arg(build));
    QString told =
        QStringLiteral(
            "db/ makes another database than build %1's line of db/builds.txt says. A change of what "
            "db/ makes (schema, seed, upgrade scripts, rules) brings a new database build: the "
            "script db/upgrade/%2_<topic>.sql recording build %3, the program's version 1.0.0.%3 "
            "(CMakeLists.txt), the fixture of build %1 (tests/fixtures/earlier-builds/README.md) "
            "and the line of build %3 in db/builds.txt, which this test then gives.")
            .arg(build)
            .arg(build + 1, 4, 10, QLatin1Char('0'))
            .arg(build + 1);
    if (!released)
        told += QStringLiteral(
                    "\nBuild %1 is not released yet (no fixture of it): while it is in the making, this "
                    "change is its own; its line is then\n%2")
                    .arg(build)
                    .arg(lineOf(build, now));
    ADD_FAILURE() << told.toStdString();
}

// Every folder a database is made from counts, each file's name as much as its text; the demo's sample rows
// do not.
TEST(DbBuildsTest, TheDigestTakesEveryFileADatabaseIsMadeFrom) {
    QTemporaryDir dir;
    for (const QString& sub : kMakers + QStringList{QStringLiteral("demo")}) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(sub)));
        const QDir from(treeDbFolder() + u'/' + sub);
        for (const QString& name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(name), dir.filePath(sub + u'/' + name)));
    }
    const BuildDigests before = digestsOf(dir.path());
    ASSERT_EQ(before, digestsOf(treeDbFolder()));
    const struct {
        const char* change;
        QString file;
        bool renamed;  // else a line is added
        bool counts;   // the build digest moves
        bool inRules;  // the rules' digest moves
    } cases[] = {
        {"a table's text", QStringLiteral("schema/020_branches.sql"), false, true, false},
        {"a seed row", QStringLiteral("seed/020_office.sql"), false, true, false},
        {"an upgrade script renamed", QStringLiteral("upgrade/0001_agent_rights.sql"), true, true, false},
        {"a rule", QStringLiteral("rules/010_list.sql"), false, true, true},
        {"a sample row of the demo", QStringLiteral("demo/010_directories.sql"), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const QString path = dir.filePath(c.file);
        ASSERT_TRUE(QFile::exists(path));
        const QString moved = path.left(path.lastIndexOf(u'/') + 1) + QStringLiteral("x") +
                              path.mid(path.lastIndexOf(u'/') + 1);
        QByteArray text;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            text = f.readAll();
        }
        if (c.renamed) {
            ASSERT_TRUE(QFile::rename(path, moved));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("-- one more line\n");
        }
        const BuildDigests after = digestsOf(dir.path());
        EXPECT_EQ(after.db != before.db, c.counts);
        EXPECT_EQ(after.rules != before.rules, c.inRules);
        // As it was, for the next case.
        if (c.renamed) {
            ASSERT_TRUE(QFile::rename(moved, path));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
}

}  // namespace
