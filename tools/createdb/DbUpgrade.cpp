#include "DbUpgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "DbUpgradeRun.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dbupgrade {

namespace steps {

namespace {

const QString kScripts = QStringLiteral("upgrade");
const QString kRules = QStringLiteral("rules");

// The runs of the upgrade: one row each, FINISHED stamped when the run is whole, with its end state: the
// engine's shutdown mode it found (FOUND_SHUTDOWN), when it shut the database for itself (SHUT_AT) and
// when it brought it online again (ONLINE_AT). Made by the runner on the database it first meets; the
// program reads it.
const QString kRunTable = QStringLiteral(
    "create table DB_UPGRADE (ID integer not null, STARTED timestamp not null, FINISHED timestamp, "
    "FROM_BUILD integer, RULES varchar(40), FOUND_SHUTDOWN smallint, SHUT_AT timestamp, ONLINE_AT timestamp, "
    "constraint PK_DB_UPGRADE primary key (ID))");
// The end state's columns, which a table an earlier tool made gains.
const QString kEndColumns = QStringLiteral(
    "alter table DB_UPGRADE add FOUND_SHUTDOWN smallint, add SHUT_AT timestamp, add ONLINE_AT timestamp");

const QString kHasRunTable =
    QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'DB_UPGRADE'");
const QString kHasEndColumns = QStringLiteral(
    "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'DB_UPGRADE' and RDB$FIELD_NAME = "
    "'SHUT_AT'");
const QString kGranted = QStringLiteral(
    "select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'DB_UPGRADE' and RDB$USER = 'PUBLIC' "
    "and RDB$PRIVILEGE = 'S'");

bool hasRunTable(fb::Database& db) {
    return single(db, kHasRunTable) != QStringLiteral("0");
}

// The columns of the statement's first row, as texts (a null one empty).
QStringList rowOf(fb::Database& db, const QString& sql) {
    fb::Transaction t(&db);
    fb::Statement st(&t);
    st.setSql(sql);
    st.execute();
    QStringList row;
    if (st.fetch()) {
        for (int i = 0; i < st.fieldCount(); ++i)
            row << (st.value(i).isNull() ? QString() : st.value(i).toText().trimmed());
    }
    st.close();
    t.commit();
    return row;
}

// The rules' files in name order, and a digest of their names and texts.
QStringList ruleFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

QString digestOfRules(const QString& folder) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& name : ruleFiles(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw core::Exception(QStringLiteral("Cannot read ") + f.fileName());
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The triggers the rules make: those a rules file names in "create or alter trigger", and those it
// makes by name from the catalogue, which end in _AGENT or _AGENT_LIST (an earlier build's too).
QStringList ruleTriggers(const QString& folder) {
    static const QRegularExpression kMade(QStringLiteral("create\\s+or\\s+alter\\s+trigger\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString& name : ruleFiles(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw core::Exception(QStringLiteral("Cannot read ") + f.fileName());
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = kMade.globalMatch(text); m.hasNext();) names << m.next().captured(1).toUpper();
    }
    names.removeDuplicates();
    return names;
}

// The cashier's rights to write (tables, generators, the procedures granted him), as the grants a statement
// takes back: the rules' rights file grants them anew. What he reads, and the functions that only read,
// stay his: the program's login and version check read them, and then refuse the database in words.
QStringList agentRights(fb::Transaction& t) {
    fb::Statement q(&t);
    q.setSql(QStringLiteral(
        "select trim(decode(RDB$PRIVILEGE, 'S', 'select', 'I', 'insert', 'U', 'update', 'D', 'delete', "
        "'R', 'references', 'X', 'execute', 'G', 'usage')) || coalesce(' (' || trim(RDB$FIELD_NAME) || ')', "
        "'') || ' on ' || decode(RDB$OBJECT_TYPE, 5, 'procedure ', 14, 'generator ', 15, 'function ', 7, "
        "'exception ', '') || trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES where RDB$USER = 'AGENTROLE' "
        "and RDB$USER_TYPE = 13 and (RDB$PRIVILEGE in ('I', 'U', 'D', 'G') or (RDB$PRIVILEGE = 'X' "
        "and RDB$OBJECT_TYPE = 5))"));
    q.execute();
    QStringList rights;
    while (q.fetch()) rights << q.value(0).toText();
    q.close();
    rights.removeDuplicates();
    return rights;
}

// The rules' triggers and the cashier's rights to write go before anything else of the run changes the
// database,
// and the rules make both again at its end. An earlier build's trigger is compiled against the routines
// of its own build: left in, it would run on the scripts' rows and at every commit of the run (a commit
// trigger) after a script or rule file has changed a routine it calls, and fail there, on every commit
// of anyone. Without them the rules hold nothing, so the cashier's role writes nothing either: a run
// that stops keeps him from writing until the next run finishes. In one transaction: they go together
// or not at all.
void takeOutRules(fb::Database& db, const QStringList& made) {
    fb::Transaction t(&db);
    QStringList found;
    {
        fb::Statement q(&t);
        q.setSql(QStringLiteral(
            "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
            "and (trim(RDB$TRIGGER_NAME) like '%\\_AGENT' escape '\\' "
            "or trim(RDB$TRIGGER_NAME) like '%\\_AGENT\\_LIST' escape '\\')"));
        q.execute();
        while (q.fetch()) found << q.value(0).toText();
        q.close();
    }
    for (const QString& name : made) {
        if (!found.contains(name) &&
            valueIn(t, QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = :P0"),
                    {name}) != QStringLiteral("0"))
            found << name;
    }
    for (const QString& name : found) valueIn(t, QStringLiteral("drop trigger ") + name);
    for (const QString& right : agentRights(t))
        valueIn(t, QStringLiteral("revoke ") + right + QStringLiteral(" from role AGENTROLE"));
    t.commit();
}

}  // namespace

QString valueIn(fb::Transaction& t, const QString& sql, const QStringList& params) {
    fb::Statement st(&t);
    st.setSql(sql);
    for (int i = 0; i < params.size(); ++i) st.setParam(QStringLiteral("P%1").arg(i), params[i]);
    st.execute();
    const QString value = st.returnsRows() && st.fetch() ? st.value(0).toText().trimmed() : QString();
    st.close();
    return value;
}

QString single(fb::Database& db, const QString& sql, const QStringList& params) {
    fb::Transaction t(&db);
    const QString value = valueIn(t, sql, params);
    t.commit();
    return value;
}

// The table with its grant to every user, whose version check reads it before any rule of his role is in,
// and the end state's columns: one transaction makes whichever is missing, so a stop leaves all or none. A
// database left with the table alone by an earlier runner, which made them one after the other, gets its
// grant on the next run, also when that run finds nothing else to do.
void makeRunTable(fb::Database& db) {
    fb::Transaction t(&db);
    if (valueIn(t, kHasRunTable) == QStringLiteral("0"))
        valueIn(t, kRunTable);
    else if (valueIn(t, kHasEndColumns) == QStringLiteral("0"))
        valueIn(t, kEndColumns);
    if (valueIn(t, kGranted) == QStringLiteral("0"))
        valueIn(t, QStringLiteral("grant select on DB_UPGRADE to public"));
    t.commit();
}

Found find(fb::Database& db) {
    Found found;
    found.from = databaseBuild(db);
    found.runTable = hasRunTable(db);
    if (!found.runTable) return found;
    found.granted = single(db, kGranted) != QStringLiteral("0");
    found.endColumns = single(db, kHasEndColumns) != QStringLiteral("0");
    found.rules = single(db, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                            "DB_UPGRADE where FINISHED is not null)"));
    // A table an earlier tool made and this one has not mended yet (a file's, read before its copy)
    // keeps no end state: its runs read as that tool's.
    const QStringList last = rowOf(
        db,
        found.endColumns
            ? QStringLiteral("select ID, iif(FINISHED is null, 0, 1), coalesce(FOUND_SHUTDOWN, -1), "
                             "iif(SHUT_AT is null, 0, 1), iif(ONLINE_AT is null, 0, 1) from DB_UPGRADE "
                             "where ID = (select max(ID) from DB_UPGRADE)")
            : QStringLiteral("select ID, iif(FINISHED is null, 0, 1), -1, 0, 0 from DB_UPGRADE where ID = "
                             "(select max(ID) from DB_UPGRADE)"));
    if (last.size() == 5) {
        found.last.id = last[0];
        found.last.finished = last[1] == QStringLiteral("1");
        found.last.legacy = last[2] == QStringLiteral("-1");
        found.last.foundOnline = last[2] == QStringLiteral("0");
        found.last.shut = last[3] == QStringLiteral("1");
        found.last.online = last[4] == QStringLiteral("1");
    }
    found.unfinished = !found.last.id.isEmpty() && !found.last.finished;
    return found;
}

Plan::Plan(const QString& dbDir)
    : scriptFolder(dbDir + u'/' + kScripts),
      rulesFolder(dbDir + u'/' + kRules),
      all(scripts(scriptFolder)),
      digest(dbupgrade::rulesDigest(rulesFolder)) {}

bool Plan::due(const Found& found) const {
    const int from = found.from;
    return found.unfinished ||
           std::any_of(all.begin(), all.end(), [from](const Script& s) { return s.build > from; }) ||
           (!digest.isEmpty() && found.rules != digest);
}

int shutdownMode(fb::Database& db) {
    return single(db, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt();
}

RunRow takeRun(fb::Database& db, const Found& found, int foundShutdown, bool shuts) {
    RunRow run;
    if (found.unfinished) {
        run.id = found.last.id;
        run.shutBefore = found.last.shut;
        if (!shuts || !found.endColumns) return run;
        fb::Transaction t(&db);
        {
            fb::Statement was(&t);
            // The moment as text: it keeps every digit of its fraction of a second.
            was.setSql(QStringLiteral(
                "select FOUND_SHUTDOWN, cast(SHUT_AT as varchar(30)) from DB_UPGRADE where ID = :P0"));
            was.setParam(QStringLiteral("P0"), run.id);
            was.execute();
            if (was.fetch()) {
                run.foundBefore = was.value(0);
                run.shutAtBefore = was.value(1);
            }
            was.close();
        }
        valueIn(t,
                QStringLiteral("update DB_UPGRADE set FOUND_SHUTDOWN = :P1, SHUT_AT = null where ID = :P0"),
                {run.id, QString::number(foundShutdown)});
        t.commit();
        run.rewritten = true;
        run.shutBefore = false;
        return run;
    }
    fb::Transaction t(&db);
    run.id = valueIn(t, QStringLiteral("select coalesce(max(ID), 0) + 1 from DB_UPGRADE"));
    run.recorded = true;
    // A file's table that an earlier tool made is mended on its copy only: its row there names no end
    // state, which a run on a file never has to tell.
    if (found.endColumns)
        valueIn(
            t,
            QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD, FOUND_SHUTDOWN) values (:P0, "
                           "current_timestamp, :P1, :P2)"),
            {run.id, QString::number(found.from), QString::number(foundShutdown)});
    else
        valueIn(
            t,
            QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) values (:P0, current_timestamp, "
                           ":P1)"),
            {run.id, QString::number(found.from)});
    t.commit();
    return run;
}

void releaseRun(fb::Database& db, const RunRow& run) {
    if (run.recorded) {
        single(db, QStringLiteral("delete from DB_UPGRADE where ID = :P0 and FINISHED is null"), {run.id});
    } else if (run.rewritten) {
        // The values as they were read, each parameter of a type said, never taken from an expression
        // around it: a null stays null.
        fb::Transaction t(&db);
        fb::Statement back(&t);
        back.setSql(
            QStringLiteral("update DB_UPGRADE set FOUND_SHUTDOWN = :P1, SHUT_AT = cast(cast(:P2 as "
                           "varchar(30)) as timestamp) where ID = :P0"));
        back.setParam(QStringLiteral("P0"), run.id);
        back.setParam(QStringLiteral("P1"), run.foundBefore);
        back.setParam(QStringLiteral("P2"), run.shutAtBefore);
        back.execute();
        back.close();
        t.commit();
    }
}

void stampShut(fb::Database& db, const QString& run) {
    single(db, QStringLiteral("update DB_UPGRADE set SHUT_AT = current_timestamp where ID = :P0"), {run});
}

void stampOnline(fb::Database& db, const QString& run) {
    single(db, QStringLiteral("update DB_UPGRADE set ONLINE_AT = current_timestamp where ID = :P0"), {run});
}

QStringList applyRun(fb::Database& db, const Plan& plan, int from, const QString& run,
                     const Progress& progress) {
    QStringList ran;
    takeOutRules(db, ruleTriggers(plan.rulesFolder));
    for (const Script& script : plan.all) {
        if (script.build <= from) continue;
        if (progress) progress(kScripts + u'/' + script.fileName);
        fb::runScriptFile(db, QDir(plan.scriptFolder).filePath(script.fileName));
        const int now = databaseBuild(db);
        if (now != script.build)
            throw core::Exception(QStringLiteral("The upgrade script %1 left the database at build %2")
                                      .arg(script.fileName)
                                      .arg(now));
        ran << kScripts + u'/' + script.fileName;
    }
    for (const QString& name : ruleFiles(plan.rulesFolder)) {
        if (progress) progress(kRules + u'/' + name);
        fb::runScriptFile(db, QDir(plan.rulesFolder).filePath(name));
        ran << kRules + u'/' + name;
    }
    // The rows of runs an earlier tool left open under this one's are closed with it: this run finished
    // their work.
    fb::Transaction t(&db);
    valueIn(t,
            QStringLiteral("update DB_UPGRADE set FINISHED = current_timestamp, RULES = :P0 where ID = :P1"),
            {plan.digest, run});
    valueIn(t,
            QStringLiteral("update DB_UPGRADE set FINISHED = current_timestamp where FINISHED is null and ID "
                           "< :P0"),
            {run});
    t.commit();
    return ran;
}

QString asFound(const QString& name, int build, bool runOpen) {
    if (runOpen)
        return QStringLiteral(
                   "Nothing was changed: the database %1 is as it was before this run, at build %2, and "
                   "keeps "
                   "open the run of an upgrade stopped earlier, so the program refuses it until a run "
                   "finishes.")
            .arg(name)
            .arg(build);
    return QStringLiteral(
               "Nothing was changed: the database %1 is as it was before the run, at build %2, and the "
               "program of that build works with it.")
        .arg(name)
        .arg(build);
}

QString limboRefusal(fb::Database& db, const QString& name) {
    const std::vector<qint64> limbo = db.limboTransactions();
    if (limbo.empty()) return QString();
    QStringList numbers;
    for (const qint64 n : limbo) numbers << QString::number(n);
    return QStringLiteral(
               "The database %1 holds %2 transaction(s) in limbo, prepared in a two-phase commit and never "
               "ended: %3. Each holds its rows until the database's owner ends it, and the upgrade would "
               "stop "
               "at them half way. List them with gfix -list, end each with gfix -rollback NUMBER (or -commit "
               "NUMBER where its other database committed it), then run the upgrade again.")
        .arg(name)
        .arg(limbo.size())
        .arg(numbers.join(QStringLiteral(", ")));
}

QString shutRefusal(const fb::Error& e, const QString& name) {
    if (e.hasGdsCode(fb::gds::ShutdownInProgress))
        return QStringLiteral(
                   "The database %1 is being shut to everyone but its owner (another run of the upgrade "
                   "waits "
                   "for its connections to close, or its owner shuts it): nothing was changed. Run the "
                   "upgrade again once that is over.")
            .arg(name);
    if (e.hasGdsCode(fb::gds::Shutdown))
        return QStringLiteral(
                   "The database %1 is shut so that its owner cannot connect either (the engine's full "
                   "shutdown, or its single-connection one with that connection taken): nothing was changed. "
                   "Bring it to the owner's maintenance mode (gfix -online multi) or online (gfix -online), "
                   "then run the upgrade again.")
            .arg(name);
    return QString();
}

}  // namespace steps

std::vector<Script> scripts(const QString& folder) {
    static const QRegularExpression kName(QStringLiteral("^(\\d+)_.*\\.sql$"));
    std::vector<Script> found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = kName.match(name);
        bool ok = false;
        const int build = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        if (!ok || build <= 0)
            throw core::Exception(QStringLiteral("An upgrade script must be named <build>_<topic>.sql: ") +
                                  dir.filePath(name));
        found.push_back({build, name});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Script& a, const Script& b) { return a.build < b.build; });
    for (std::size_t i = 1; i < found.size(); ++i) {
        if (found[i].build == found[i - 1].build)
            throw core::Exception(QStringLiteral("Two upgrade scripts bring build %1: %2 and %3")
                                      .arg(found[i].build)
                                      .arg(found[i - 1].fileName, found[i].fileName));
    }
    return found;
}

int databaseBuild(fb::Database& db) {
    const QString version = steps::single(
        db, QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from DB_VERSION)"));
    bool ok = false;
    const int build = version.section(u'.', -1).toInt(&ok);
    if (!ok)
        throw core::Exception(QStringLiteral("The database records no build number: \"%1\"").arg(version));
    return build;
}

QString rulesDigest(const QString& rulesFolder) {
    return steps::ruleFiles(rulesFolder).isEmpty() ? QString() : steps::digestOfRules(rulesFolder);
}

bool upgradeUnfinished(fb::Database& db) {
    return steps::hasRunTable(db) &&
           steps::single(db, QStringLiteral("select count(*) from DB_UPGRADE where ID = (select max(ID) from "
                                            "DB_UPGRADE) and FINISHED is null")) != QStringLiteral("0");
}

QStringList upgrade(fb::Database& db, const QString& dbDir, const Progress& progress) {
    using namespace steps;
    const Plan plan(dbDir);
    makeRunTable(db);
    const Found found = find(db);
    if (!plan.due(found)) return {};
    // The run is recorded before anything changes: a stop from here on leaves it open.
    return applyRun(db, plan, found.from, takeRun(db, found, shutdownMode(db)).id, progress);
}

}  // namespace dbupgrade
