/*
 * Restores databases saved by earlier builds, runs the upgrade on them and judges the result
 * against a database made by the current build. A test puts a fixture at a path with
 * restoreFixture, takes its rows with rowsOf, upgrades it, for instance in a child process with
 * upgradeWithTool, and passes both to expectUpgradedWhole. The rows have to be taken before the
 * upgrade, because their column lists decide what is compared after it. The reference values, a
 * fresh catalogue and the set of tables an upgrade fills, are costly and are made once in a
 * process.
 */
#include "tests/src/shell/EarlierBuilds.h"

#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "DbUpgrade.h"
#include "U_VersionManager.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DbBuilds.h"
#include "tests/support/TestDatabase.h"

namespace earlier {

namespace {

QString fixtureFolder() {
    return tolvtest::TestDatabase::sourceDir() + QStringLiteral("/tests/fixtures/earlier-builds");
}

// The first column of every row, as text.
QStringList column(fb::Database& db, const QString& sql) {
    fb::Transaction t(&db);
    // A read-only snapshot that does not wait for locks: the queries see one state of the data and
    // cannot change the database under test.
    t.setParams({QStringLiteral("concurrency"), QStringLiteral("read"), QStringLiteral("nowait")});
    fb::Statement q(&t);
    q.setSql(sql);
    q.execute();
    QStringList values;
    while (q.fetch()) {
        QStringList fields;
        // A row becomes one string of all its fields joined by a bar, with ~ for null: 5 and null
        // give "5|~". Trimming removes the blanks that pad fixed-width columns such as the names
        // in the system tables.
        for (const core::Variant& v : q.row())
            fields << (v.isNull() ? QStringLiteral("~") : v.toText().trimmed());
        values << fields.join(u'|');
    }
    q.close();
    t.commit();
    return values;
}

// A day's money: its tables, the column of its date and the key that orders its rows.
struct DayTable {
    const char* table;
    const char* date;
    const char* key;
};
// A charge's object as the upgrade leaves it: none where the contract or operation it names is not there.
constexpr char kChargeObject[] =
    "iif(A.ID_OBJ = -1 or not exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE "
    "and D.ID_EVENT between 0 and 4) or exists(select * from DIR_ADD_SERVICES D where D.ID = A.ID_SERVICE "
    "and ((D.ID_EVENT in (0, 3) and exists(select * from PENALTY_CONTRACTS C where C.CONTRACT_ID = "
    "A.ID_OBJ)) "
    "or (D.ID_EVENT in (1, 2, 4) and exists(select * from PENALTY_OPERATIONS O where O.OP_ID = A.ID_OBJ)))), "
    "A.ID_OBJ, null)";

// The key column makes the order of rows fixed, so that two readings can be compared as plain
// text. A table added here is compared from then on, provided the earliest fixture already has it.
constexpr DayTable kDayTables[] = {
    {"PENALTY_OPERATIONS", "OP_DATE", "OP_ID"},
    {"ADD_SERVICES", "DATA", "ID"},
    {"WARRANTES", "W_DATE", "ID"},
    {"REGISTERS", "R_DATE", "ID"},
};

// What the database this build makes with the demo holds of what the upgrade must give an earlier one.
struct Fresh {
    QStringList catalogue;
    QStringList versions;
};

const Fresh& fresh() {
    // Made at the first call and kept for the rest of the process. The database is closed before
    // the temporary folder goes, and the results are plain strings that do not need the file.
    static const Fresh made = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fresh.fdb"));
        tolvtest::TestDatabase::copyPrepared(path, true);
        fb::Database db(path);
        db.open();
        Fresh f{tolvtest::catalogue(db),
                column(db, QStringLiteral("select VER_NUM from DB_VERSION order by ID"))};
        db.close();
        return f;
    }();
    return made;
}

}  // namespace

int programsBuild() {
    return QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt();
}

// Earlier builds are listed without looking for their files, so a lost fixture fails in
// restoreFixture instead of being passed over. The program's own build joins only when its fixture
// exists: at build 4 the list is 1, 2, 3 and perhaps 4.
std::vector<int> fixtureBuilds() {
    std::vector<int> builds;
    for (int build = 1; build < programsBuild(); ++build) builds.push_back(build);
    if (QFile::exists(fixtureFile(programsBuild()))) builds.push_back(programsBuild());
    return builds;
}

QString fixtureFile(int build) {
    return fixtureFolder() + QStringLiteral("/build-%1.fbk.gz").arg(build);
}

namespace {

// The fixture restored into a file of the build tree's cache, once for every test program and suite: a
// restore writes every page through to the disk, which is most of a case's time. The copy keeps its writes
// off, as every test database does (gfix), and takes its name once whole.
QString restoredFixture(const QString& file) {
    QFile packed(file);
    if (!packed.open(QIODevice::ReadOnly)) return QString();
    // The cached name comes from the content of the packed file, so a fixture that was made again
    // gets a new entry and the old copy is not taken for it.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(packed.readAll(), QCryptographicHash::Sha1).toHex().left(16));
    const QString cache = QStringLiteral(TOLV_FIXTURE_CACHE);
    QDir().mkpath(cache);
    const QString path = cache + QStringLiteral("/earlier-") + key + QStringLiteral(".fdb");
    // The final name is given after the restore and gfix have succeeded, so a file found under it
    // is complete.
    if (QFile::exists(path)) return path;
    // The process id keeps test programs that run side by side from writing into the same file. A
    // leftover under a reused id is removed before the restore.
    const QString building =
        cache + QStringLiteral("/restoring-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(building);
    gzFile in = gzopen(QFile::encodeName(file).constData(), "rb");
    if (!in) return QString();
    // Closes the archive on every way out, the exception from the reader included.
    const auto closing = qScopeGuard([in] { gzclose(in); });
    const fb::Service::Source source = [in, &file](char* buffer, qsizetype max) -> qsizetype {
        // One read is held to 1 MiB because gzread counts in 32-bit integers. It returns 0 at the
        // end of the data and a negative number on an error, which must not pass for a length.
        const int n = gzread(in, buffer, static_cast<unsigned>(std::min<qsizetype>(max, 1 << 20)));
        if (n < 0) throw std::runtime_error("cannot unpack " + file.toStdString());
        return n;
    };
    fb::Service service;
    service.attach();
    const bool restored = service.restore(source, building);
    service.detach();
    if (!restored || QProcess::execute(QStringLiteral("gfix"),
                                       {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                        QStringLiteral("-write"), QStringLiteral("async"), building}) != 0)
        return QString();
    // Within one folder rename puts the finished file in place in one step and replaces an
    // existing one, which QFile::rename would refuse. If two processes restored the same fixture,
    // either result will do.
    if (::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(building);
    return path;
}

}  // namespace

void restoreFixture(int build, const QString& path) {
    const QString file = fixtureFile(build);
    ASSERT_TRUE(QFile::exists(file)) << "no fixture of build " << build << " (" << file.toStdString()
                                     << "): make it with make-fixture.sh beside the others";
    const QString restored = restoredFixture(file);
    ASSERT_FALSE(restored.isEmpty()) << "the fixture of build " << build << " does not restore";
    // QFile::copy does not overwrite, so an earlier file at the path goes first. The test works on
    // this copy and leaves the cached one as it was.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(restored, path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Runs the upgrade as a process of its own, so that it can be killed part way. The result holds
// the exit code and the merged output; where the process was killed on purpose or crashed, the
// code is -1 and the third member is true.
ToolEnd upgradeWithTool(const QString& database, const QString& sysdbaPassword, const ToolOptions& options) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!sysdbaPassword.isEmpty()) {
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), sysdbaPassword);
    }
    // The preloaded library serves both options, so it is loaded when either of them is set; the
    // variables then tell it at which connection to kill and where to note the connections.
    if (options.killAtConnect > 0 || !options.connectsFile.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TOLV_KILL_AT_WRITE));
        if (options.killAtConnect > 0)
            env.insert(QStringLiteral("TOLV_KILL_AT_CONNECT"), QString::number(options.killAtConnect));
        if (!options.connectsFile.isEmpty())
            env.insert(QStringLiteral("TOLV_CONNECTS_FILE"), options.connectsFile);
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--upgrade"), database};
    // Options are put in front, so the command reads --wait, --db-dir, --upgrade and the database
    // last. A wait of 0 is passed on, while a negative one leaves the option out.
    if (!options.dbDir.isEmpty())
        arguments = QStringList{QStringLiteral("--db-dir"), options.dbDir} + arguments;
    if (options.waitSeconds >= 0)
        arguments = QStringList{QStringLiteral("--wait"), QString::number(options.waitSeconds)} + arguments;
    p.start(QStringLiteral(TOLV_CREATEDB), arguments);
    QString output;
    QElapsedTimer clock;
    clock.start();
    // Waiting in steps of 20 ms lets the output be watched while the tool runs. waitForFinished
    // also gives false for a process that is not running, hence the look at the state.
    while (!p.waitForFinished(20)) {
        if (p.state() == QProcess::NotRunning) break;
        output += QString::fromUtf8(p.readAll());
        // The watcher sees the whole output so far, not just the newest piece, and chooses the
        // moment of the kill. The wait after the kill makes sure that the process is gone before
        // the caller opens the database.
        if (options.watch && options.watch(output)) {
            p.kill();
            p.waitForFinished();
            return {-1, output + QString::fromUtf8(p.readAll()), true};
        }
        if (clock.elapsed() > 300000) {
            p.kill();
            p.waitForFinished();
            return {-1, QStringLiteral("the tool did not end within five minutes: ") + output};
        }
    }
    output += QString::fromUtf8(p.readAll());
    // Killed at a connection: its own SIGKILL.
    if (p.exitStatus() == QProcess::CrashExit) return {-1, output, true};
    return {p.exitCode(), output};
}

// Copies the upgrade and rule scripts and puts one more among the rules that names a table that
// does not exist, so the server refuses it. With the name of an existing rule, the refused script
// takes its place.
void failingDbDir(const QString& to, const QString& refusedFile) {
    const QString source = tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db");
    for (const char* sub : {"upgrade", "rules"}) {
        ASSERT_TRUE(QDir().mkpath(to + u'/' + QLatin1String(sub)));
        const QDir from(source + u'/' + QLatin1String(sub));
        for (const QString& name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(name), to + u'/' + QLatin1String(sub) + u'/' + name));
    }
    QFile refused(to + QStringLiteral("/rules/") + refusedFile);
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write("insert into NO_SUCH_TABLE values (1);\n");
}

Rows rowsOf(fb::Database& db, const Rows* before) {
    Rows rows;
    // The tables that keep rows: a global temporary table's are its transaction's or connection's alone.
    for (const QString& table : column(db, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                                          "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
                                                          "coalesce(RDB$RELATION_TYPE, 0) = 0")))
        rows.counts[table] =
            column(db, QStringLiteral("select count(*) from \"%1\"").arg(table)).value(0).toInt();
    // The day of the newest payments: the fixture's own day.
    const QString day = column(db, QStringLiteral("select max(OP_DATE) from PENALTY_OPERATIONS")).value(0);
    // The day itself is the first line, so an upgrade that moved the newest payments shows up in
    // the comparison.
    QStringList lines{QStringLiteral("day ") + day};
    for (const DayTable& t : kDayTables) {
        // Without operations the maximum is null and reads as ~, and there is no day whose rows
        // could be compared.
        if (day == u'~') break;
        const QString table = QString::fromLatin1(t.table);
        // After the upgrade the earlier columns are read again, so columns it added do not count
        // as differences. at() throws if the earlier reading had no day and so no columns.
        rows.dayColumns[table] =
            before ? before->dayColumns.at(table)
                   : column(db, QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                                               "RDB$RELATION_NAME = '%1' order by RDB$FIELD_POSITION")
                                    .arg(table));
        // A charge an earlier build let stand under an object that is not there is kept apart by the
        // upgrade, naming no object: it is compared as such (the server's test follows it by its key).
        QStringList columns = rows.dayColumns[table];
        // The expression replaces the plain column in the query alone, as columns is a copy. A
        // service of event 0 or 3 names a contract and one of 1, 2 or 4 an operation: event 1 with
        // object 77 reads as null when no operation 77 exists, while -1 stays -1.
        if (table == QStringLiteral("ADD_SERVICES"))
            columns.replaceInStrings(QRegularExpression(QStringLiteral("^ID_OBJ$")),
                                     QString::fromLatin1(kChargeObject));
        for (const QString& row : column(db, QStringLiteral("select %1 from %2 A where %3 = '%4' order by %5")
                                                 .arg(columns.join(u','), table, QString::fromLatin1(t.date),
                                                      day, QString::fromLatin1(t.key))))
            lines << table + QStringLiteral(": ") + row;
    }
    rows.dayRows = lines.join(u'\n');
    return rows;
}

const std::set<QString>& tablesTheUpgradeFills() {
    static const std::set<QString> filled = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("first.fdb"));
        // A database at the seed stage is upgraded in this process, and the row counts before and
        // after are compared. What changes here comes from the upgrade itself.
        tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
        fb::Database db(path);
        db.open();
        const Rows first = rowsOf(db);
        dbupgrade::upgrade(db, tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db"));
        const Rows upgraded = rowsOf(db);
        db.close();
        std::set<QString> tables;
        for (const auto& [table, count] : upgraded.counts) {
            const auto was = first.counts.find(table);
            // A table counts as filled when it is new and has rows, or when its count changed; the
            // loop below adds those that are gone.
            if (was == first.counts.end() ? count != 0 : was->second != count) tables.insert(table);
        }
        for (const auto& [table, count] : first.counts)
            if (!upgraded.counts.count(table)) tables.insert(table);
        return tables;
    }();
    return filled;
}

const QStringList& freshCatalogue() {
    return fresh().catalogue;
}

QString recordedRules(fb::Database& db) {
    // The table is looked for first, because a query on a missing one would fail. Its absence
    // gives an empty string, as does a database without a finished upgrade.
    if (column(db,
               QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'DB_UPGRADE'"))
            .value(0) == u'0')
        return QString();
    const QString rules = column(db, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) "
                                                    "from DB_UPGRADE where FINISHED is not null)"))
                              .value(0);
    return rules == u'~' ? QString() : rules;
}

// Answers as the program of that build would, with its number and the rules kept for it in the
// list of builds. An empty string means that it accepts the database; a build missing from the
// list gives a message instead.
QString refusalOfTheProgramOf(int build, fb::Database& db) {
    const auto kept = tolvtest::keptBuildDigests();
    const auto line = kept.find(build);
    if (line == kept.end()) return QStringLiteral("no line of build %1 in db/builds.txt").arg(build);
    const QString rules = line->second.rules == u'-' ? QString() : line->second.rules;
    const QString version =
        column(db,
               QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from DB_VERSION)"))
            .value(0);
    return Common::VersionManager(QStringLiteral("1.0.0.%1").arg(build), version,
                                  dbupgrade::upgradeUnfinished(db), rules, recordedRules(db))
        .refusal();
}

void expectUpgradedWhole(fb::Database& db, const Rows& before) {
    // The last check builds a VersionManager without arguments, which reads the program's main
    // database, so that has to be the one under test.
    ASSERT_EQ(TolvMain::getZarvelDb(), &db) << "the program's check reads the database it is given";
    const QStringList found = tolvtest::catalogue(db);
    EXPECT_TRUE(found == freshCatalogue()) << "the upgraded database (+) against a fresh one (-):\n"
                                           << tolvtest::catalogueDifference(found, freshCatalogue());
    EXPECT_EQ(tolvtest::notValid(db), QStringList()) << "routines and triggers the engine cannot load";

    // Passing the earlier rows makes both readings use the same columns.
    const Rows after = rowsOf(db, &before);
    const std::set<QString>& filled = tablesTheUpgradeFills();
    SCOPED_TRACE(("tables an upgrade fills itself: " + QStringList(filled.begin(), filled.end()).join(u' '))
                     .toStdString());
    // The change log records what the upgrade changes in logged rows (an article number given): it gains
    // rows and loses none.
    const QStringList logs =
        column(db, QStringLiteral("select distinct RDB$DEPENDED_ON_NAME from RDB$DEPENDENCIES "
                                  "where RDB$DEPENDENT_NAME = 'WRITE_LOG' and "
                                  "RDB$DEPENDED_ON_TYPE = 0"));
    for (const auto& [table, count] : before.counts) {
        if (filled.count(table)) continue;
        const auto now = after.counts.find(table);
        // A table that is gone counts as -1, which fails both comparisons, even for a table that
        // was empty.
        const int rows = now == after.counts.end() ? -1 : now->second;
        EXPECT_TRUE(logs.contains(table) ? rows >= count : rows == count)
            << table.toStdString() << " had " << count << " rows and has " << rows;
    }
    for (const auto& [table, count] : after.counts) {
        if (!before.counts.count(table) && !filled.count(table)) {
            EXPECT_EQ(count, 0) << "the new table " << table.toStdString() << " starts with rows";
        }
    }
    EXPECT_EQ(after.dayRows.toStdString(), before.dayRows.toStdString());
    // The upgrade has to leave the whole version history of a fresh database, not just its last
    // number.
    EXPECT_EQ(
        column(db, QStringLiteral("select VER_NUM from DB_VERSION order by ID")).join(u' ').toStdString(),
        fresh().versions.join(u' ').toStdString());

    EXPECT_FALSE(dbupgrade::upgradeUnfinished(db));
    EXPECT_EQ(dbupgrade::databaseBuild(db), programsBuild());
    // The default VersionManager takes the program's version from the application, so it is set
    // for this check and emptied again for the tests that follow.
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    EXPECT_EQ(Common::VersionManager().refusal().toStdString(), std::string());
}

}  // namespace earlier
