#include "DbUpgrade.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Service.h"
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

const QString kGranted = QStringLiteral(
    "select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'DB_UPGRADE' and RDB$USER = 'PUBLIC' "
    "and RDB$PRIVILEGE = 'S'");

// The run table with its grant to every user, whose version check reads it before any rule of his role
// is in: one transaction makes whichever of the two is missing, so a stop leaves both or neither. A
// database left with the table alone by an earlier runner, which made them one after the other, gets
// its grant on the next run, also when that run finds nothing else to do.
void makeRunTable(fb::Database& db) {
    fb::Transaction t(&db);
    if (valueIn(t, kHasRunTable) == QStringLiteral("0")) valueIn(t, kRunTable);
    if (valueIn(t, kGranted) == QStringLiteral("0"))
        valueIn(t, QStringLiteral("grant select on DB_UPGRADE to public"));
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

namespace {

// What the database holds of the runs, read before a run decides what it has to do.
struct Found {
    int from = 0;
    bool runTable = false;
    bool granted = false;
    bool unfinished = false;
    QString rules;  // the rules' digest of the last finished run
};

Found find(fb::Database& db) {
    Found found;
    found.from = databaseBuild(db);
    found.runTable = hasRunTable(db);
    if (!found.runTable) return found;
    found.granted = single(db, kGranted) != QStringLiteral("0");
    found.unfinished = upgradeUnfinished(db);
    found.rules = single(db, QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                            "DB_UPGRADE where FINISHED is not null)"));
    return found;
}

// The folder's scripts and rules, and what of them a database still needs.
struct Plan {
    QString scriptFolder;
    QString rulesFolder;
    std::vector<Script> all;
    QString digest;

    explicit Plan(const QString& dbDir)
        : scriptFolder(dbDir + u'/' + kScripts),
          rulesFolder(dbDir + u'/' + kRules),
          all(scripts(scriptFolder)),
          digest(ruleFiles(rulesFolder).isEmpty() ? QString() : rulesDigest(rulesFolder)) {}

    // Whether a run is due: a newer script, rules of another form, or a run that stopped.
    bool due(const Found& found) const {
        const int from = found.from;
        return found.unfinished ||
               std::any_of(all.begin(), all.end(), [from](const Script& s) { return s.build > from; }) ||
               (!digest.isEmpty() && found.rules != digest);
    }
};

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

// Records a run from the build before anything of it changes the database; its key.
QString recordRun(fb::Database& db, int from) {
    const QString run = single(db, QStringLiteral("select coalesce(max(ID), 0) + 1 from DB_UPGRADE"));
    single(db,
           QStringLiteral(
               "insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) values (:P0, current_timestamp, :P1)"),
           {run, QString::number(from)});
    return run;
}

// The scripts newer than the build, the rules whole, then the run's stamp: the last of its writes.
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
    single(db,
           QStringLiteral("update DB_UPGRADE set FINISHED = current_timestamp, RULES = :P0 where ID = :P1"),
           {plan.digest, run});
    return ran;
}

[[noreturn]] void raiseFile(const QString& what, const QString& path, int error) {
    throw core::Exception(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

// A descriptor closed with its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Forces the file's or folder's bytes onto the disk.
void syncToDisk(const QString& path, bool folder) {
    const Fd fd(::open(QFile::encodeName(path).constData(),
                       (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && !(folder && errno == EINVAL)))
        raiseFile(QStringLiteral("Cannot write to the disk"), path, errno);
}

// A copy of the file, made where no file of the name is, with its owner's rights and on the disk.
void copyFile(const QString& from, const QString& to) {
    const Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) raiseFile(QStringLiteral("Cannot read"), from, errno);
    const Fd out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) raiseFile(QStringLiteral("Cannot create"), to, errno);
    // The file's own owner and rights, so that whoever opened the file opens the copy that replaces it.
    if (::geteuid() == 0 && ::fchown(out.get(), st.st_uid, st.st_gid) != 0)
        raiseFile(QStringLiteral("Cannot give the owner to"), to, errno);
    if (::fchmod(out.get(), st.st_mode & 07777) != 0)
        raiseFile(QStringLiteral("Cannot set the rights of"), to, errno);
    off_t left = st.st_size;
    bool ranges = true;
    std::vector<char> buffer;
    while (left > 0) {
        ssize_t n = -1;
        if (ranges) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, static_cast<size_t>(left), 0);
            // A file system that copies no ranges between these two: the bytes pass through here.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                ranges = false;
                buffer.resize(1 << 20);
                continue;
            }
        } else {
            n = ::read(in.get(), buffer.data(), std::min<size_t>(buffer.size(), static_cast<size_t>(left)));
            if (n > 0) {
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w =
                        ::write(out.get(), buffer.data() + written, static_cast<size_t>(n - written));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) raiseFile(QStringLiteral("Cannot write"), to, w < 0 ? errno : ENOSPC);
                    written += w;
                }
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseFile(QStringLiteral("Cannot copy to"), to, errno);
        if (n == 0) raiseFile(QStringLiteral("Cannot read"), from, EIO);
        left -= n;
    }
    if (::fsync(out.get()) != 0) raiseFile(QStringLiteral("Cannot write to the disk"), to, errno);
}

// Whether opening the file failed because another engine has it (the program, another run of this
// tool, a server): the engines lock a file they open against every other.
bool heldElsewhere(const fb::Error& e) {
    return e.hasGdsCode(fb::gds::AlreadyOpened);
}

QString openElsewhere(const QString& file) {
    return QStringLiteral(
               "The database %1 is open elsewhere (the program, a server or another run of this "
               "tool): close it there and run the upgrade again. Nothing was changed.")
        .arg(file);
}

// Refuses a copy of the file that its folder has not the room for, naming the folder and the room. The
// copy grows by what the run adds: an eighth of the file, and some megabytes for a small one.
void checkRoomForCopy(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        raiseFile(QStringLiteral("Cannot find the room of"), folder, errno);
    constexpr qint64 kMb = 1 << 20;
    const qint64 size = QFileInfo(file).size();
    const qint64 need = size + size / 8 + 16 * kMb;
    const qint64 free = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
    if (free >= need) return;
    const auto mb = [](qint64 bytes) { return QString::number((bytes + kMb - 1) / kMb); };
    throw core::Exception(
        QStringLiteral("The folder %1 has not the room for the upgrade's copy of the database: "
                       "it needs %2 MB, %3 MB are free, %4 MB are missing. Nothing was "
                       "changed: make room there and run the upgrade again.")
            .arg(folder, mb(need), QString::number(free / kMb), mb(need - free)));
}

// What a run on a file that failed leaves, as the program will find it: the file as it was found, which
// the program of its build takes unless it keeps an earlier run open.
QString asFound(const QString& file, int build, bool runOpen) {
    if (runOpen)
        return QStringLiteral(
                   "The database %1 is as it was before this run: at build %2, it keeps open the run of an "
                   "upgrade stopped earlier, so the program refuses it until a run finishes. Mend the cause "
                   "and run the upgrade again.")
            .arg(file)
            .arg(build);
    return QStringLiteral(
               "The database %1 is as it was before the run, at build %2: the program of that build "
               "works with it. Mend the cause and run the upgrade again.")
        .arg(file)
        .arg(build);
}

QString stillOpen(const QString& file) {
    return QStringLiteral(
               "The database %1 is as it was before the run but keeps the run open, so the program "
               "refuses it: run the upgrade again once the cause is mended.")
        .arg(file);
}

// Takes the run's row out of the file again; false when the file cannot be opened for it.
template <class Open>
bool forgetRun(const QString& file, const QString& run, const Open& opened) {
    try {
        const auto db = opened(file);
        single(*db, QStringLiteral("delete from DB_UPGRADE where ID = :P0 and FINISHED is null"), {run});
        db->close();
        return true;
    } catch (const core::Exception&) {
        return false;
    }
}

// The run on the copy beside the file, which takes the file's name once stamped and on the disk.
template <class Open>
void upgradeCopy(const QString& file, const QString& work, const Plan& plan, QString run, const Open& opened,
                 FileRun& result, const Progress& progress) {
    // No other engine opens the file from here to the end, nor another run: the lock is the engines'
    // own, taken once this process's engine has let the file go.
    const Fd lock(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (lock.get() < 0) raiseFile(QStringLiteral("Cannot open"), file, errno);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) throw core::Exception(openElsewhere(file));
    // A copy here is a killed run's: this lock was its own.
    if (::unlink(QFile::encodeName(work).constData()) != 0 && errno != ENOENT)
        raiseFile(QStringLiteral("Cannot remove"), work, errno);
    try {
        copyFile(file, work);
        const auto db = opened(work);
        makeRunTable(*db);
        const Found found = find(*db);
        if (plan.due(found)) {
            if (run.isEmpty()) run = recordRun(*db, found.from);
            result.ran = applyRun(*db, plan, found.from, run, progress);
        }
        result.to = databaseBuild(*db);
        db->close();
        syncToDisk(work, false);
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(file).constData()) != 0)
            raiseFile(QStringLiteral("Cannot put the upgraded copy in place of"), file, errno);
    } catch (...) {
        ::unlink(QFile::encodeName(work).constData());
        throw;
    }
}

}  // namespace

QStringList upgrade(fb::Database& db, const QString& dbDir, const Progress& progress) {
    const Plan plan(dbDir);
    makeRunTable(db);
    const Found found = find(db);
    if (!plan.due(found)) return {};
    // The run is recorded before anything changes: a stop from here on leaves it open.
    return applyRun(db, plan, found.from, recordRun(db, found.from), progress);
}

QString workCopy(const QString& path) {
    return path + QStringLiteral(".upgrading");
}

FileRun upgradeFile(const QString& path, const QString& dbDir,
                    const std::function<void(fb::Database&)>& connect, const Progress& progress) {
    const Plan plan(dbDir);
    // A link names the file: the file itself is replaced, never the link.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) raiseFile(QStringLiteral("Cannot find"), path, ENOENT);
    const QString work = workCopy(file);
    const auto opened = [&](const QString& name) {
        auto db = std::make_unique<fb::Database>(name);
        if (connect) connect(*db);
        // An earlier build's commit trigger that no longer loads stops no commit of the run.
        db->setDatabaseTriggers(false);
        try {
            db->open();
        } catch (const fb::Error& e) {
            if (heldElsewhere(e)) throw core::Exception(openElsewhere(name));
            throw;
        }
        return db;
    };

    FileRun result;
    QString run;
    {
        const auto db = opened(file);
        const Found found = find(*db);
        result.from = result.to = found.from;
        result.stopped = found.unfinished;
        const bool due = plan.due(found);
        if (!due && found.granted) return result;
        // Refused for want of room, the file stays as it was found: no run is recorded yet.
        if (due) checkRoomForCopy(file);
        // The program refuses the file from here until the run is whole. A database made before runs
        // were recorded has no table for it: it stays as it was until the whole copy takes its place.
        if (due && found.runTable) run = recordRun(*db, found.from);
        db->close();
    }
    try {
        upgradeCopy(file, work, plan, run, opened, result, progress);
    } catch (const core::Exception& e) {
        // Nothing of the run reached the file but its row: a run that failed takes it away again, so
        // that the file is as it was found and the program of its build works with it.
        if (!run.isEmpty() && !forgetRun(file, run, opened))
            throw core::Exception(e.message() + QStringLiteral("\n") + stillOpen(file));
        throw core::Exception(e.message() + QStringLiteral("\n") +
                              asFound(file, result.from, result.stopped));
    }
    syncToDisk(QFileInfo(file).absolutePath(), true);
    return result;
}

namespace {

// "host[/port]:path": the server as the service manager names it, and the database's path there.
struct ServerName {
    QString server;
    QString path;
};

ServerName splitServerName(const QString& name) {
    const qsizetype colon = name.indexOf(u':');
    return {name.left(colon), name.mid(colon + 1)};
}

// The connections to the database but this one, each in a line its owner can act on: the key that
// ends it (MON$ATTACHMENTS), who, from where, since when, and a transaction it holds open.
QStringList otherConnections(fb::Database& db) {
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(
        QStringLiteral("select A.MON$ATTACHMENT_ID, trim(A.MON$USER), trim(coalesce(A.MON$ROLE, '')), "
                       "coalesce(A.MON$REMOTE_ADDRESS, 'this computer'), coalesce(A.MON$REMOTE_PROCESS, ''), "
                       "substring(cast(A.MON$TIMESTAMP as varchar(24)) from 1 for 19), (select "
                       "substring(cast(min(T.MON$TIMESTAMP) as varchar(24)) from 1 for 19) from "
                       "MON$TRANSACTIONS T where T.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID) "
                       "from MON$ATTACHMENTS A where A.MON$ATTACHMENT_ID <> current_connection "
                       "and coalesce(A.MON$SYSTEM_FLAG, 0) = 0 order by A.MON$TIMESTAMP"));
    q.execute();
    QStringList lines;
    while (q.fetch()) {
        QString line = QStringLiteral("  connection %1: %2").arg(q.value(0).toText(), q.value(1).toText());
        if (!q.value(2).toText().isEmpty() && q.value(2).toText() != QStringLiteral("NONE"))
            line += QStringLiteral(" (%1)").arg(q.value(2).toText());
        line += QStringLiteral(" from %1").arg(q.value(3).toText());
        if (!q.value(4).toText().isEmpty()) line += QStringLiteral(", %1").arg(q.value(4).toText());
        line += QStringLiteral(", connected since %1").arg(q.value(5).toText());
        if (!q.value(6).isNull())
            line += QStringLiteral(", a transaction open since %1").arg(q.value(6).toText());
        lines << line;
    }
    q.close();
    t.commit();
    return lines;
}

// The engine's shutdown mode the database is in: 0 online.
int shutdownMode(fb::Database& db) {
    return single(db, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).toInt();
}

}  // namespace

FileRun upgradeServer(const QString& name, const QString& dbDir,
                      const std::function<void(fb::Database&)>& connect,
                      const std::function<void(const QString&)>& report, int waitSeconds,
                      const Progress& progress) {
    const Plan plan(dbDir);
    const ServerName where = splitServerName(name);
    // The server's engine outlives this process: a run stopped here ends at a statement's edge.
    fb::Database db(name);
    if (connect) connect(db);
    // An earlier build's commit trigger that no longer loads stops no commit of the run.
    db.setDatabaseTriggers(false);
    db.open();
    const auto service = [&] {
        auto s = std::make_unique<fb::Service>();
        s->setServerName(where.server);
        s->setUserName(db.userName());
        s->setPassword(db.password());
        s->attach();
        return s;
    };

    FileRun result;
    makeRunTable(db);
    const Found found = find(db);
    result.from = result.to = found.from;
    result.stopped = found.unfinished;
    if (!plan.due(found)) {
        db.close();
        return result;
    }
    // Found shut with a run of this tool open, it was that run's shutdown: the database goes online with
    // the run whole. Found shut without one, it is its owner's, and stays as found.
    const int mode = shutdownMode(db);
    const bool opens = mode == 0 || found.unfinished;
    // Told before anything changes: who else is connected, and what the run does about them.
    if (mode == 0) {
        const QStringList others = otherConnections(db);
        if (others.isEmpty()) {
            report(QStringLiteral("No other connection to %1: it is shut to everyone but its owner for the "
                                  "upgrade.")
                       .arg(name));
        } else {
            report(QStringLiteral("%1 other connection(s) to %2:\n%3\nThe upgrade waits up to %4 s for "
                                  "them to close, letting nobody else connect meanwhile, then shuts the "
                                  "database to everyone but its owner for the run.")
                       .arg(others.size())
                       .arg(name, others.join(u'\n'))
                       .arg(waitSeconds));
        }
    }
    // From here the program refuses the database, and a cashier's own client may write nothing: his
    // rights go with the run's record, before anything else changes, and come back with the rules.
    QString run;
    QStringList rights;
    {
        fb::Transaction t(&db);
        run = valueIn(t, QStringLiteral("select coalesce(max(ID), 0) + 1 from DB_UPGRADE"));
        valueIn(t,
                QStringLiteral(
                    "insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) values (:P0, current_timestamp, :P1)"),
                {run, QString::number(found.from)});
        rights = agentRights(t);
        for (const QString& right : rights)
            valueIn(t, QStringLiteral("revoke ") + right + QStringLiteral(" from role AGENTROLE"));
        t.commit();
    }
    if (mode == 0) {
        db.close();
        bool shut = false;
        QString failure;
        try {
            shut = service()->shutDown(where.path, waitSeconds);
        } catch (const core::Exception& e) {
            failure = e.message();
        }
        if (!shut) {
            // Nothing of the run reached the database but its row and the rights it took, which come back.
            db.open();
            {
                fb::Transaction t(&db);
                valueIn(t, QStringLiteral("delete from DB_UPGRADE where ID = :P0 and FINISHED is null"),
                        {run});
                for (const QString& right : rights)
                    valueIn(t, QStringLiteral("grant ") + right + QStringLiteral(" to role AGENTROLE"));
                t.commit();
            }
            const QStringList still = otherConnections(db);
            db.close();
            // As it was found: a database an earlier run left open stays refused by the program.
            const QString asFound =
                found.unfinished ? QStringLiteral(
                                       "Nothing was changed: the database keeps open the run of an upgrade "
                                       "stopped earlier, so the program refuses it until a run finishes.")
                                 : QStringLiteral("Nothing was changed and the database works as before.");
            if (!failure.isEmpty())
                throw core::Exception(
                    failure +
                    QStringLiteral("\nThe database %1 could not be shut for the upgrade. ").arg(name) +
                    asFound);
            throw core::Exception(
                QStringLiteral("Still connected to %1 after %2 s:\n%3\n")
                    .arg(name)
                    .arg(waitSeconds)
                    .arg(still.isEmpty() ? QStringLiteral("  (they left as the wait ended)")
                                         : still.join(u'\n')) +
                asFound +
                QStringLiteral(
                    " Close the program at those workstations, or end those connections (the README "
                    "says how), and run the upgrade again."));
        }
    }
    try {
        // Shut from here on, the database stays so whatever fails: the next run finishes it.
        if (!db.connected()) db.open();
        result.ran = applyRun(db, plan, found.from, run, progress);
        result.to = databaseBuild(db);
        db.close();
    } catch (const core::Exception& e) {
        throw core::Exception(
            e.message() +
            QStringLiteral("\nThe database %1 keeps its upgrade run open and stays shut to everyone but its "
                           "owner, the cashier's rules and rights out meanwhile, so no program or other "
                           "client works with it. Mend the cause and run the upgrade again at once: the run "
                           "takes up where it stopped and opens the database again at its end.")
                .arg(name));
    }
    if (!opens) {
        report(QStringLiteral("The database %1 stays shut to everyone but its owner, as it was found.")
                   .arg(name));
        return result;
    }
    try {
        service()->bringOnline(where.path);
    } catch (const core::Exception& e) {
        throw core::Exception(e.message() +
                              QStringLiteral("\nThe upgrade of %1 is whole, but the database stays shut to "
                                             "everyone but its owner: bring it online (gfix -online).")
                                  .arg(name));
    }
    return result;
}

}  // namespace dbupgrade
