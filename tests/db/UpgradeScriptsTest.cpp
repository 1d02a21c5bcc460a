// The upgrade scripts' runner: which scripts a database gets, in which order, and what it refuses (a
// misnamed script, two scripts of one build, a script that does not record its build); and the
// program's own build is the newest script's, so its version check accepts what the scripts made.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <string>

#include "DbUpgrade.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "tests/db/SchemaDb.h"

namespace {

// Writes a script into the "upgrade" folder of a database folder.
void write(const QTemporaryDir& dir, const QString& name, const QString& text) {
    QDir(dir.path()).mkpath(QStringLiteral("upgrade"));
    QFile f(dir.filePath(QStringLiteral("upgrade/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The upgrade scripts of the database folder source below the build (all of them by default), and its
// rules when asked, copied into a folder of the test's own.
void copyScripts(const QString& source, const QString& to, bool withRules,
                 int belowBuild = std::numeric_limits<int>::max()) {
    for (const char* sub : {"upgrade", "rules"}) QDir(to).mkpath(QLatin1String(sub));
    for (const auto& script : dbupgrade::scripts(source + QStringLiteral("/upgrade"))) {
        if (script.build >= belowBuild) continue;
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("/upgrade/") + script.fileName,
                                to + QStringLiteral("/upgrade/") + script.fileName));
    }
    if (!withRules) return;
    for (const auto& [name, text] : tolvtest::rulesFiles())
        ASSERT_TRUE(
            QFile::copy(source + QStringLiteral("/rules/") + name, to + QStringLiteral("/rules/") + name));
}

// Upgrades an open database with the scripts below the given build, the rules left as they are.
void upgradeBelow(fb::Database& db, const QString& source, int build) {
    QTemporaryDir older;
    copyScripts(source, older.path(), false, build);
    dbupgrade::upgrade(db, older.path());
}

// The upgrade script of the database folder whose name ends so (none: build 0).
dbupgrade::Script scriptOf(const QString& source, const QString& ending) {
    dbupgrade::Script found;
    for (const auto& script : dbupgrade::scripts(source + QStringLiteral("/upgrade")))
        if (script.fileName.endsWith(ending)) found = script;
    return found;
}

// A database of the first release (the seed, before any upgrade) in the folder, and its path.
QString firstRelease(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
    return path;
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
    EXPECT_EQ(dbupgrade::upgrade(fresh.db(), dir.path()),
              QStringList{QStringLiteral("upgrade/") + scriptName(built + 1, "next")});
    EXPECT_EQ(dbupgrade::databaseBuild(fresh.db()), built + 1);
    EXPECT_TRUE(dbupgrade::upgrade(fresh.db(), dir.path()).isEmpty());
    tolvtest::Sql sql(fresh.db());
    EXPECT_GT(sql.count(QStringLiteral("select count(*) from INI")), 1) << "the older build ran again";
}

// Each step of a run is told as it starts, in the order it runs, the step a run stops in too: the tool's
// user sees which script it is in while a long one runs.
TEST(UpgradeScriptsTest, EachStepIsToldAsItStarts) {
    tolvtest::TestDatabase fresh;
    const int built = dbupgrade::databaseBuild(fresh.db());
    QTemporaryDir dir;
    write(dir, scriptName(built + 1, "next"), recordsBuild(built + 1));
    write(dir, scriptName(built + 2, "broken"), QStringLiteral("update NO_SUCH_TABLE set X = 1;\n"));
    QStringList told;
    EXPECT_THROW(dbupgrade::upgrade(fresh.db(), dir.path(), [&told](const QString& step) { told << step; }),
                 core::Exception);
    EXPECT_EQ(told, (QStringList{QStringLiteral("upgrade/") + scriptName(built + 1, "next"),
                                 QStringLiteral("upgrade/") + scriptName(built + 2, "broken")}));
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
    const QString path = firstRelease(dir, QStringLiteral("first.fdb"));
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
    const QString folder = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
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

// A database of the build before the services' row checks, whose charges name a type a manager deleted and
// one the office never had: the upgrade keeps every charge as it is (counting in no day, as before), and
// from then on every writer charges only a type of the directory and keeps a named type in it.
TEST(UpgradeScriptsTest, ChargesOfMissingServiceTypesKeepTheirRowsAndNoNewOneIsMade) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    QTemporaryDir db;
    const QString path = firstRelease(db, QStringLiteral("build4.fdb"));
    fb::Database first(path);
    first.open();
    upgradeBelow(first, source, 5);
    ASSERT_EQ(dbupgrade::databaseBuild(first), 4);
    {
        tolvtest::Sql sql(first);
        for (const char* row : {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (5, 'Оцінка', 1, 1, 95)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (6, 'Довідка', 1, 1, 96)",
                                "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                                "values (1, 5, 'Оцінка', 7, current_date, 2000)",
                                "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                                "values (2, 6, 'Довідка', 8, current_date, 3000)",
                                "delete from DIR_ADD_SERVICES where ID = 5",
                                "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                                "values (3, 9000, 'Філії', 9, current_date, 4000)"})
            sql.exec(QString::fromUtf8(row));
        sql.commit();
    }
    EXPECT_FALSE(dbupgrade::upgrade(first, source).isEmpty());
    tolvtest::Sql sql(first);
    EXPECT_EQ(sql.count(QStringLiteral("select sum(PRICE) from ADD_SERVICES where ID in (1, 2, 3)")), 9000);
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from DIR_ADD_SERVICES where ID in (5, 9000)")), 0);
    // A charge of a missing type may still change otherwise; none is made or moved to a missing type, and
    // a named type stays.
    const struct {
        const char* statement;
        const char* refusal;
    } cases[] = {
        {"update ADD_SERVICES set PRICE = 2100 where ID = 1", nullptr},
        {"insert into ADD_SERVICES (ID, ID_SERVICE, PRICE) values (4, 9001, 1)", "NO_SERVICE_TYPE"},
        {"update ADD_SERVICES set ID_SERVICE = 9001 where ID = 2", "NO_SERVICE_TYPE"},
        {"insert into ADD_SERVICES (ID, ID_SERVICE, PRICE) values (5, null, 1)", "NO_SERVICE_TYPE"},
        {"delete from DIR_ADD_SERVICES where ID = 6", "ROW_IN_USE"},
        {"update DIR_ADD_SERVICES set ID = 60 where ID = 6", "ROW_IN_USE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        QString text;
        const long code = sql.refusal(QString::fromUtf8(c.statement), {}, &text);
        EXPECT_EQ(code != 0, c.refusal != nullptr) << text.toStdString();
        if (c.refusal) {
            EXPECT_TRUE(text.contains(QLatin1String(c.refusal))) << text.toStdString();
        }
    }
    first.close();
}

// Service types an earlier build stored without their article number take the smallest free ones from 91,
// in the order of their keys; the numbers other types have stay, those below 91 too. The script, run again
// over a database where a type lost its number once more, numbers that one alone.
TEST(UpgradeScriptsTest, TypesWithoutAnArticleAreNumberedFrom91) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    const dbupgrade::Script numbering = scriptOf(source, QStringLiteral("_service_articles.sql"));
    ASSERT_GT(numbering.build, 0);
    QTemporaryDir db;
    const QString path = firstRelease(db, QStringLiteral("before.fdb"));
    fb::Database first(path);
    first.open();
    upgradeBelow(first, source, numbering.build);
    ASSERT_EQ(dbupgrade::databaseBuild(first), numbering.build - 1);
    const auto articles = [&first] {
        tolvtest::Sql sql(first);
        QStringList out;
        for (const auto& row : sql.rows(QStringLiteral(
                 "select ID || ':' || coalesce(ARTICLE_NUM, '-') from DIR_ADD_SERVICES order by ID")))
            out << row[0].toText();
        return out.join(u' ');
    };
    {
        tolvtest::Sql sql(first);
        for (const char* row : {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (1, 'Оцінка', 0, 0, null)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (2, 'Страхування', 0, 0, 91)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (3, 'Довідка', 1, 1, null)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (4, 'Копія', 1, 0, 5)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (5, 'Збір', 2, 1, 93)",
                                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE, ARTICLE_NUM) "
                                "values (6, 'Зняття', 3, 0, null)"})
            sql.exec(QString::fromUtf8(row));
        sql.commit();
    }
    EXPECT_FALSE(dbupgrade::upgrade(first, source).isEmpty());
    EXPECT_EQ(articles(), QStringLiteral("1:92 2:91 3:94 4:5 5:93 6:95"));
    {
        tolvtest::Sql sql(first);
        sql.exec(QStringLiteral("update DIR_ADD_SERVICES set ARTICLE_NUM = null where ID = 3"));
        sql.commit();
    }
    QFile script(source + QStringLiteral("/upgrade/") + numbering.fileName);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(script.readAll());
    ASSERT_TRUE(text.contains(QStringLiteral("ARTICLE_NUM is null")));
    text.truncate(text.indexOf(QStringLiteral("insert into DB_VERSION")));
    fb::runScript(first, text);
    EXPECT_EQ(articles(), QStringLiteral("1:92 2:91 3:94 4:5 5:93 6:95"));
    first.close();
}

}  // namespace

namespace {

// Writes the rules of a database folder as one file in place of the real ones.
void write(const QString& dir, const QString& text) {
    QDir rules(dir + QStringLiteral("/rules"));
    for (const QString& name : rules.entryList({QStringLiteral("*.sql")}, QDir::Files)) rules.remove(name);
    QFile f(rules.filePath(QStringLiteral("rules.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// What the rules leave behind, to compare two databases by: the role's rights and the rules' triggers.
QStringList rulesPicture(fb::Database& db) {
    tolvtest::Sql sql(db);
    QStringList picture;
    for (const auto& row :
         sql.rows(QStringLiteral("select trim(RDB$RELATION_NAME) || ' ' || RDB$PRIVILEGE || ' ' || "
                                 "coalesce(trim(RDB$FIELD_NAME), '') "
                                 "from RDB$USER_PRIVILEGES where RDB$USER = 'AGENTROLE' order by 1")))
        picture << row[0].toText();
    for (const auto& row : sql.rows(QStringLiteral(
             "select trim(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_INACTIVE from RDB$TRIGGERS "
             "where trim(RDB$TRIGGER_NAME) like '%AGENT%' and RDB$RELATION_NAME is distinct from 'AGENTS' "
             "order by 1")))
        picture << row[0].toText();
    picture << sql.value(QStringLiteral("select count(*) from AGENT_WRITES")).toText();
    return picture;
}

// Runs the database tool's upgrade on the file from the folder, as an office runs it; returns the last
// line it printed, the one that says what its run did (as UTF-8, for a readable failure).
// The lines the tool's upgrade of the file writes.
QStringList toolsLines(const QString& path, const QString& dbDir) {
    QProcess p;
    p.start(QStringLiteral(TOLV_CREATEDB),
            {QStringLiteral("--upgrade"), QStringLiteral("--db-dir"), dbDir, path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

std::string toolsLastLine(const QString& path, const QString& dbDir) {
    const QStringList lines = toolsLines(path, dbDir);
    return lines.isEmpty() ? std::string() : lines.back().toStdString();
}

int programsBuild() {
    return QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt();
}

}  // namespace

// An upgrade stopped part way (a killed tool, a statement the engine refuses) leaves its run open: the
// database says so, and the next run of the real scripts finishes it, whatever the stop left, into the
// database a whole upgrade makes.
TEST(UpgradeScriptsTest, AStoppedUpgradeIsFinishedByTheNextRun) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    // The statements of every rules file, in the order the upgrade runs them.
    std::vector<fb::ScriptStatement> statements;
    for (const auto& [name, text] : tolvtest::rulesFiles()) {
        for (auto& statement : fb::splitScript(text)) statements.push_back(std::move(statement));
    }
    ASSERT_GT(statements.size(), 20u);
    tolvtest::TestDatabase whole;
    const QStringList expected = rulesPicture(whole.db());
    const QString refused = QStringLiteral("insert into NO_SUCH_TABLE values (1)^\n");

    const auto cutRules = [&](std::size_t kept) {
        QString text = QStringLiteral("set term ^ ;\n");
        for (std::size_t i = 0; i < kept; ++i) text += statements[i].sql + QStringLiteral("^\n");
        return text + refused;
    };
    const auto lastScript = dbupgrade::scripts(source + QStringLiteral("/upgrade")).back().fileName;
    const int newest = programsBuild();
    const struct {
        const char* name;
        int stoppedAt;  // the build the database records after the stop
        std::function<void(const QString& dir)> cut;
    } stops[] = {
        {"the rules after their first statement", newest,
         [&](const QString& dir) { write(dir, cutRules(1)); }},
        {"the rules half way", newest,
         [&](const QString& dir) { write(dir, cutRules(statements.size() / 2)); }},
        {"the rules before their last statement", newest,
         [&](const QString& dir) { write(dir, cutRules(statements.size() - 1)); }},
        {"the act script after its first statement", 1,
         [&](const QString& dir) {
             const QString name = QStringLiteral("0002_act_item_in_one_act.sql");
             QFile script(source + QStringLiteral("/upgrade/") + name);
             ASSERT_TRUE(script.open(QIODevice::ReadOnly));
             const auto first = fb::splitScript(QString::fromUtf8(script.readAll()));
             QFile cut(dir + QStringLiteral("/upgrade/") + name);
             ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
             cut.write(
                 (QStringLiteral("set term ^ ;\n") + first.front().sql + QStringLiteral("^\n") + refused)
                     .toUtf8());
         }},
        {"the last script before its build's row", newest - 1,
         [&](const QString& dir) {
             QFile script(source + QStringLiteral("/upgrade/") + lastScript);
             ASSERT_TRUE(script.open(QIODevice::ReadOnly));
             QString text = QString::fromUtf8(script.readAll());
             text.truncate(text.indexOf(QStringLiteral("insert into DB_VERSION")));
             QFile cut(dir + QStringLiteral("/upgrade/") + lastScript);
             ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
             cut.write(text.toUtf8());
         }},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        QTemporaryDir db;
        const QString path = firstRelease(db, QStringLiteral("first.fdb"));
        QTemporaryDir dir;
        copyScripts(source, dir.path(), true);
        stop.cut(dir.path());

        fb::Database first(path);
        first.open();
        EXPECT_ANY_THROW(dbupgrade::upgrade(first, dir.path()));
        EXPECT_TRUE(dbupgrade::upgradeUnfinished(first));
        // Run again with the same cut it stops again; the tool on the real folder finishes it and says
        // so, never as an upgrade from a build to itself.
        EXPECT_ANY_THROW(dbupgrade::upgrade(first, dir.path()));
        EXPECT_EQ(dbupgrade::databaseBuild(first), stop.stoppedAt);
        first.close();
        const QString now =
            stop.stoppedAt == newest ? QString() : QStringLiteral(", now at build %1").arg(newest);
        EXPECT_EQ(toolsLastLine(path, source),
                  QStringLiteral("finished the upgrade stopped at build %1%2: %3")
                      .arg(stop.stoppedAt)
                      .arg(now, path)
                      .toStdString());
        first.open();
        EXPECT_FALSE(dbupgrade::upgradeUnfinished(first));
        EXPECT_EQ(dbupgrade::databaseBuild(first), newest);
        EXPECT_EQ(rulesPicture(first), expected);
        EXPECT_TRUE(dbupgrade::upgrade(first, source).isEmpty()) << "a whole upgrade runs nothing again";
        first.close();
    }
}

// The tool's line for a run that finishes nothing stopped: an upgrade names the builds it went between,
// a run with nothing to do the build it found, and a run of the rules alone (their text changed) the
// build it stays at.
TEST(UpgradeScriptsTest, TheToolSaysWhatItsRunDid) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    QTemporaryDir db;
    const QString path = firstRelease(db, QStringLiteral("first.fdb"));
    // The same scripts with the rules' text changed by a note alone.
    QTemporaryDir noted;
    copyScripts(source, noted.path(), false);
    {
        QString rules;
        for (const auto& [name, text] : tolvtest::rulesFiles()) rules += text + u'\n';
        write(noted.path(), rules + QStringLiteral("-- a note\n"));
    }
    const int newest = programsBuild();
    const struct {
        const char* name;
        QString dbDir;
        QString line;
    } runs[] = {
        {"the first release's database", source,
         QStringLiteral("upgraded from build 0 to build %1").arg(newest)},
        {"the same again", source, QStringLiteral("up to date at build %1").arg(newest)},
        {"the rules' text changed", noted.path(), QStringLiteral("rules applied at build %1").arg(newest)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const QStringList lines = toolsLines(path, run.dbDir);
        EXPECT_EQ(lines.isEmpty() ? QString() : lines.back(), run.line + QStringLiteral(": ") + path);
        // Each step it ran was told as it started, before the list of what ran.
        for (const QString& step : lines.filter(QRegularExpression(QStringLiteral("^(upgrade|rules)/")))) {
            const qsizetype told = lines.indexOf(QStringLiteral("running ") + step);
            EXPECT_GE(told, 0) << step.toStdString();
            EXPECT_LT(told, lines.indexOf(step)) << step.toStdString();
        }
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^running "))).size(),
                  lines.filter(QRegularExpression(QStringLiteral("^(upgrade|rules)/"))).size());
    }
    fb::Database upgraded(path);
    upgraded.open();
    EXPECT_FALSE(dbupgrade::upgradeUnfinished(upgraded));
    EXPECT_EQ(dbupgrade::databaseBuild(upgraded), newest);
    upgraded.close();
}

// A database of the previous build, whose cashier's rules were spread over its scripts and forbade what
// they listed, gets the one list of today whole from the upgrade; so does one whose upgrade to that build
// was killed half way through its last script, before runs were recorded.
TEST(UpgradeScriptsTest, APreviousBuildsDatabaseGetsTheListWholeEvenHalfUpgraded) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    const QString previous =
        tolvtest::TestDatabase::sourceDir() + QStringLiteral("/tests/fixtures/db-previous/upgrade");
    tolvtest::TestDatabase whole;
    const QStringList expected = rulesPicture(whole.db());
    for (const bool halfWay : {false, true}) {
        SCOPED_TRACE(halfWay ? "killed half way through its last script" : "whole");
        QTemporaryDir dir;
        const QString path = firstRelease(dir, QStringLiteral("previous.fdb"));
        fb::Database db(path);
        db.open();
        const auto old = dbupgrade::scripts(previous);
        for (std::size_t i = 0; i < old.size(); ++i) {
            QFile f(previous + u'/' + old[i].fileName);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            if (!halfWay || i + 1 < old.size()) {
                fb::runScript(db, text, old[i].fileName);
                continue;
            }
            const auto statements = fb::splitScript(text);
            QString cut = QStringLiteral("set term ^ ;\n");
            for (std::size_t k = 0; k < statements.size() / 2; ++k)
                cut += statements[k].sql + QStringLiteral("^\n");
            fb::runScript(db, cut, old[i].fileName);
        }
        EXPECT_EQ(dbupgrade::databaseBuild(db), halfWay ? 2 : 3);
        EXPECT_FALSE(dbupgrade::upgrade(db, source).isEmpty());
        EXPECT_FALSE(dbupgrade::upgradeUnfinished(db));
        EXPECT_EQ(rulesPicture(db), expected);
        db.close();
    }
}

// An earlier build's operations and charges take their contracts' branches, without a line of the change
// log, and the day's indices that hold the branch take the place of those of the date alone, also where
// the connection that upgrades compiled, as it opened, a routine that reads the old ones.
TEST(UpgradeScriptsTest, StoredOperationsAndChargesTakeTheirBranches) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    const dbupgrade::Script branches = scriptOf(source, QStringLiteral("_branch_days.sql"));
    ASSERT_GT(branches.build, 0);
    QTemporaryDir db;
    const QString path = firstRelease(db, QStringLiteral("before.fdb"));
    {
        fb::Database first(path);
        first.open();
        upgradeBelow(first, source, branches.build);
        tolvtest::Sql sql(first);
        for (const char* row :
             {"insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (77, 77, 'Філія на Оболоні', 0)",
              "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (5, 'Оцінка', 0)",
              "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (6, 'Довідка', 1)",
              "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (1, "
              "current_date, "
              "(select ID from DIR_FILIAL where IS_CURENT = 1))",
              "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (2, "
              "current_date, 77)",
              "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (3, 1, "
              "current_date, 100)",
              "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (4, 2, "
              "current_date, 100)",
              "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (1, 6, 3, current_date, "
              "500)",
              "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (2, 6, 4, current_date, "
              "500)",
              "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (3, 5, 2, current_date, "
              "500)",
              "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (4, 6, -1, "
              "current_date, 500)"})
            sql.exec(QString::fromUtf8(row));
        sql.commit();
        // A check every connection compiles as it opens, for a cashier alone, through a routine that reads
        // the services by their date, as the rules' commit check reads a day's sums.
        fb::runScript(first,
                      QStringLiteral("set term ^ ;\ncreate procedure UPGRADE_TEST_DAY returns (N integer) "
                                     "as begin select count(*) from ADD_SERVICES where DATA = "
                                     "current_date into :N; suspend; end^\ncreate trigger "
                                     "UPGRADE_TEST_DAY active on transaction commit as declare N integer; "
                                     "begin if (current_role = 'AGENTROLE') then N = (select N from "
                                     "UPGRADE_TEST_DAY); end^\nset term ; ^\n"));
        first.close();
    }
    fb::Database first(path);
    first.open();
    const auto logged = [&first] {
        tolvtest::Sql sql(first);
        return sql.count(QStringLiteral(
            "select count(*) from LOG where LOG_TABLE in ('PENALTY_OPERATIONS', 'ADD_SERVICES')"));
    };
    const int lines = logged();
    EXPECT_FALSE(dbupgrade::upgrade(first, source).isEmpty());
    EXPECT_EQ(dbupgrade::databaseBuild(first), programsBuild());
    tolvtest::Sql sql(first);
    const QString current =
        sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1")).toText();
    EXPECT_EQ(sql.value(QStringLiteral("select list(OP_ID || ':' || FILIAL_ID, ' ') from (select OP_ID, "
                                       "FILIAL_ID from PENALTY_OPERATIONS order by OP_ID)"))
                  .toText(),
              QStringLiteral("3:%1 4:77").arg(current));
    EXPECT_EQ(sql.value(QStringLiteral("select list(ID || ':' || coalesce(FILIAL_ID, '-'), ' ') from (select "
                                       "ID, FILIAL_ID from ADD_SERVICES order by ID)"))
                  .toText(),
              QStringLiteral("1:%1 2:77 3:77 4:-").arg(current));
    EXPECT_EQ(logged(), lines);
    EXPECT_EQ(sql.count(QStringLiteral(
                  "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in "
                  "('PENALTY_OPERATIONS_LOG', 'ADD_SERVICES_LOG') and RDB$TRIGGER_INACTIVE = 0")),
              2);
    EXPECT_EQ(sql.value(QStringLiteral(
                            "select list(trim(RDB$INDEX_NAME), ' ') from (select RDB$INDEX_NAME from "
                            "RDB$INDICES where RDB$INDEX_NAME in ('IDX_PENALTY_OPERATIONS_DATE', "
                            "'IDX_ADD_SERVICES_DATA', 'IDX_PENALTY_CONTRACTS_CLOSE', "
                            "'IDX_PENALTY_OPERATIONS_DAY', 'IDX_ADD_SERVICES_DAY', "
                            "'IDX_PENALTY_CONTRACTS_DAY', 'IDX_PENALTY_CONTRACTS_CLOSE_DAY') order by 1)"))
                  .toText(),
              QStringLiteral("IDX_ADD_SERVICES_DAY IDX_PENALTY_CONTRACTS_CLOSE_DAY IDX_PENALTY_CONTRACTS_DAY "
                             "IDX_PENALTY_OPERATIONS_DAY"));
}
