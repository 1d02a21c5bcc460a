// Creates a new Tolvanix database from the schema, seed and upgrade scripts, optionally with demo data,
// or upgrades an existing one with the upgrade scripts newer than the build it records and the cashier's
// rules of db/rules. A stopped upgrade is finished by running the tool again.
//   tolvanix-createdb [--demo] [--db-dir DIR] DATABASE_FILE
//   tolvanix-createdb --upgrade [--db-dir DIR] [--wait SECONDS] DATABASE
// An upgrade opens a file with the embedded engine and "host[/port]:path" on a server, as the owner
// ISC_USER (SYSDBA when unset) with the password ISC_PASSWORD, the Firebird tools' own variables. On a
// server it waits at most --wait seconds (30 unless given) for the other connections to close.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DbUpgrade.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Script.h"

namespace {

const char kUsage[] =
    "usage: tolvanix-createdb [--demo] [--db-dir DIR] DATABASE_FILE\n"
    "       tolvanix-createdb --upgrade [--db-dir DIR] [--wait SECONDS] DATABASE\n";

// How long a run through a server waits for the other connections to close, unless told, and at most.
constexpr int kDefaultWaitSeconds = 30;
constexpr int kMostWaitSeconds = 3600;

// A database name with a server part ("host:path", "host/port:path"); "C:\..." is a local file.
bool onServer(const QString& name) {
    const qsizetype colon = name.indexOf(u':');
    return colon > 1;
}

// Tells each step of an upgrade as it starts and, every ten seconds of a long one, that it is still at work:
// a script holds the thread that runs it, so a thread of its own keeps the time.
class StepTeller {
public:
    explicit StepTeller(QTextStream& out) : out_(out), clock_([this] { keepTime(); }) {}
    ~StepTeller() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_one();
        clock_.join();
    }
    // A line of the run's own, between the steps' lines.
    void say(const QString& line) {
        const std::lock_guard lock(mutex_);
        out_ << line << Qt::endl;
    }
    dbupgrade::Progress progress() {
        return [this](const QString& step) {
            const std::lock_guard lock(mutex_);
            step_ = step;
            started_ = std::chrono::steady_clock::now();
            out_ << "running " << step << Qt::endl;
            woken_.notify_one();
        };
    }

private:
    void keepTime() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            const auto since = started_;
            woken_.wait_for(lock, std::chrono::seconds(10), [&] { return done_ || started_ != since; });
            if (done_ || step_.isEmpty() || started_ != since) continue;
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
            out_ << "still at work on " << step_ << ", " << seconds.count() << " s" << Qt::endl;
        }
    }

    QTextStream& out_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    QString step_;
    std::chrono::steady_clock::time_point started_;
    std::thread clock_;  // last: it starts once the rest is made
};

int upgradeDatabase(const QString& target, const QString& dbDir, int waitSeconds, QTextStream& out,
                    QTextStream& err) {
    const bool server = onServer(target);
    const QString name = server ? target : QFileInfo(target).absoluteFilePath();
    if (!server && !QFileInfo::exists(name)) {
        err << "tolvanix-createdb: " << target << " does not exist\n";
        return 1;
    }
    const auto connect = [](fb::Database& db) {
        const QString user = qEnvironmentVariable("ISC_USER");
        if (!user.isEmpty()) db.setUserName(user);
        db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
    };
    try {
        dbupgrade::FileRun run;
        if (server) {
            StepTeller teller(out);
            run = dbupgrade::upgradeServer(
                name, dbDir, connect, [&](const QString& line) { teller.say(line); }, waitSeconds,
                teller.progress());
        } else {
            StepTeller teller(out);
            run = dbupgrade::upgradeFile(name, dbDir, connect, teller.progress());
        }
        for (const QString& step : run.ran) out << step << '\n';
        // A stopped run is taken up again by this one: the line says so rather than call it an upgrade.
        if (run.stopped) {
            out << "finished the upgrade stopped at build " << run.from;
            if (run.to != run.from) out << ", now at build " << run.to;
        } else if (run.ran.isEmpty()) {
            out << "up to date at build " << run.from;
        } else if (run.to != run.from) {
            out << "upgraded from build " << run.from << " to build " << run.to;
        } else {
            // Only the cashier's rules were due: the build stays.
            out << "rules applied at build " << run.from;
        }
        out << ": " << name << '\n';
    } catch (const core::Exception& e) {
        err << "tolvanix-createdb: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

int createDatabase(const QString& target, const QString& dbDir, bool demo, QTextStream& out,
                   QTextStream& err) {
    const QFileInfo info(target);
    if (info.exists()) {
        err << "tolvanix-createdb: " << target << " already exists; it is left as it is\n";
        return 1;
    }
    QDir().mkpath(info.absolutePath());
    try {
        fb::Database db(info.absoluteFilePath());
        db.create();
        for (const QString& sub : {QStringLiteral("schema"), QStringLiteral("seed")}) {
            const QString folder = dbDir + u'/' + sub;
            if (!QDir(folder).exists()) continue;
            for (const QString& name : fb::runScriptFolder(db, folder)) out << sub << '/' << name << '\n';
        }
        // A new database is the seed's build brought up to date the way an existing one is.
        for (const QString& step : dbupgrade::upgrade(db, dbDir)) out << step << '\n';
        if (demo && QDir(dbDir + QStringLiteral("/demo")).exists()) {
            for (const QString& name : fb::runScriptFolder(db, dbDir + QStringLiteral("/demo")))
                out << "demo/" << name << '\n';
        }
        db.close();
    } catch (const core::Exception& e) {
        err << "tolvanix-createdb: " << e.message() << '\n';
        QFile::remove(info.absoluteFilePath());
        return 1;
    }
    out << "created " << info.absoluteFilePath() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    bool demo = false;
    bool upgrade = false;
    int waitSeconds = kDefaultWaitSeconds;
    QString dbDir = QStringLiteral(TOLV_SOURCE_DIR) + QStringLiteral("/db");
    QString target;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--demo")) {
            demo = true;
        } else if (args[i] == QStringLiteral("--upgrade")) {
            upgrade = true;
        } else if (args[i] == QStringLiteral("--db-dir") && i + 1 < args.size()) {
            dbDir = args[++i];
        } else if (args[i] == QStringLiteral("--wait") && i + 1 < args.size()) {
            bool ok = false;
            const QString given = args[++i];
            waitSeconds = given.toInt(&ok);
            if (!ok || waitSeconds < 0 || waitSeconds > kMostWaitSeconds) {
                err << "tolvanix-createdb: --wait takes whole seconds from 0 to " << kMostWaitSeconds
                    << ", not \"" << given << "\"; nothing was done\n"
                    << kUsage;
                return 2;
            }
        } else if (target.isEmpty() && !args[i].startsWith(u'-')) {
            target = args[i];
        } else {
            target.clear();
            break;
        }
    }
    if (target.isEmpty() || (demo && upgrade)) {
        err << kUsage;
        return 2;
    }
    // The program's own lock folder, so that the two never open one file at once.
    fb::prepareLockFolder();
    return upgrade ? upgradeDatabase(target, dbDir, waitSeconds, out, err)
                   : createDatabase(target, dbDir, demo, out, err);
}
