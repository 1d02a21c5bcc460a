#include "DbUpgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dbupgrade {

namespace {

const QString kScripts = QStringLiteral("upgrade");
const QString kRules = QStringLiteral("rules");

// The runs of the upgrade: one row each, FINISHED stamped when the run is whole. Made by the runner on
// the database it first meets; the program reads it.
const QString kRunTable = QStringLiteral(
    "create table DB_UPGRADE (ID integer not null, STARTED timestamp not null, FINISHED timestamp, "
    "FROM_BUILD integer, RULES varchar(40), constraint PK_DB_UPGRADE primary key (ID))");

// Runs one statement on the transaction, its parameters named :P0, :P1 ...; returns the first column of
// its first row, if any.
QString valueIn(fb::Transaction& t, const QString& sql, const QStringList& params = {}) {
    fb::Statement st(&t);
    st.setSql(sql);
    for (int i = 0; i < params.size(); ++i) st.setParam(QStringLiteral("P%1").arg(i), params[i]);
    st.execute();
    const QString value = st.returnsRows() && st.fetch() ? st.value(0).toText().trimmed() : QString();
    st.close();
    return value;
}

// The same in a transaction of its own.
QString single(fb::Database& db, const QString& sql, const QStringList& params = {}) {
    fb::Transaction t(&db);
    const QString value = valueIn(t, sql, params);
    t.commit();
    return value;
}

const QString kHasRunTable =
    QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'DB_UPGRADE'");

bool hasRunTable(fb::Database& db) {
    return single(db, kHasRunTable) != QStringLiteral("0");
}

// The run table with its grant to every user, whose version check reads it before any rule of his role
// is in: one transaction makes whichever of the two is missing, so a stop leaves both or neither. A
// database left with the table alone by an earlier runner, which made them one after the other, gets
// its grant on the next run, also when that run finds nothing else to do.
void makeRunTable(fb::Database& db) {
    fb::Transaction t(&db);
    if (valueIn(t, kHasRunTable) == QStringLiteral("0")) valueIn(t, kRunTable);
    const QString granted = valueIn(
        t, QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'DB_UPGRADE' "
                          "and RDB$USER = 'PUBLIC' and RDB$PRIVILEGE = 'S'"));
    if (granted == QStringLiteral("0")) valueIn(t, QStringLiteral("grant select on DB_UPGRADE to public"));
    t.commit();
}

// The rules' files in name order, and a digest of their names and texts.
QStringList ruleFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

QString rulesDigest(const QString& folder) {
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

}  // namespace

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
    const QString version = single(
        db, QStringLiteral("select VER_NUM from DB_VERSION where ID = (select max(ID) from DB_VERSION)"));
    bool ok = false;
    const int build = version.section(u'.', -1).toInt(&ok);
    if (!ok)
        throw core::Exception(QStringLiteral("The database records no build number: \"%1\"").arg(version));
    return build;
}

bool upgradeUnfinished(fb::Database& db) {
    return hasRunTable(db) &&
           single(db, QStringLiteral("select count(*) from DB_UPGRADE where ID = (select max(ID) from "
                                     "DB_UPGRADE) and FINISHED is null")) != QStringLiteral("0");
}

QStringList upgrade(fb::Database& db, const QString& dbDir) {
    const QString scriptFolder = dbDir + u'/' + kScripts;
    const QString rulesFolder = dbDir + u'/' + kRules;
    const std::vector<Script> all = scripts(scriptFolder);
    const QString digest = ruleFiles(rulesFolder).isEmpty() ? QString() : rulesDigest(rulesFolder);
    makeRunTable(db);

    const int from = databaseBuild(db);
    const bool scriptsDue =
        std::any_of(all.begin(), all.end(), [from](const Script& s) { return s.build > from; });
    const bool rulesDue =
        !digest.isEmpty() &&
        single(db, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from DB_UPGRADE "
                                  "where FINISHED is not null)")) != digest;
    if (!scriptsDue && !rulesDue && !upgradeUnfinished(db)) return {};

    // The run is recorded before anything changes: a stop from here on leaves it open.
    const QString run = single(db, QStringLiteral("select coalesce(max(ID), 0) + 1 from DB_UPGRADE"));
    single(db,
           QStringLiteral(
               "insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) values (:P0, current_timestamp, :P1)"),
           {run, QString::number(from)});
    QStringList ran;
    for (const Script& script : all) {
        if (script.build <= from) continue;
        fb::runScriptFile(db, QDir(scriptFolder).filePath(script.fileName));
        const int now = databaseBuild(db);
        if (now != script.build)
            throw core::Exception(QStringLiteral("The upgrade script %1 left the database at build %2")
                                      .arg(script.fileName)
                                      .arg(now));
        ran << kScripts + u'/' + script.fileName;
    }
    for (const QString& name : ruleFiles(rulesFolder)) {
        fb::runScriptFile(db, QDir(rulesFolder).filePath(name));
        ran << kRules + u'/' + name;
    }
    single(db,
           QStringLiteral("update DB_UPGRADE set FINISHED = current_timestamp, RULES = :P0 where ID = :P1"),
           {digest, run});
    return ran;
}

}  // namespace dbupgrade
