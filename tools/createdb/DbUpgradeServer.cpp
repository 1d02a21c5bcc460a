// The upgrade of a database on a server, in place, with nobody else at work in it.

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "DbUpgrade.h"
#include "DbUpgradeRun.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace dbupgrade {

using namespace steps;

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

// A run's connection carries this name in its session's context, where another run sees it, with the stage
// of its run: at work before its shutdown, or holding the database the engine shut for its run.
const QString kRunMark = QStringLiteral("TOLVANIX_UPGRADE_RUN");
const QString kAtWork = QStringLiteral("at work");
const QString kHolding = QStringLiteral("holding its shutdown");
// How long a run that met another waits for it to give way; also how long a run that finds another's record
// open, with no connection of that run there, waits for it to show itself: a run closes its connection for
// the engine's shutdown and opens it again once the engine has shut the database.
constexpr qint64 kGiveWayMs = 5000;
constexpr unsigned long kLookAgainMs = 100;

enum class Stage { AtWork, Holding };

// The connections of the other runs at work on the database: whether one came before this one, and whether
// one holds the shutdown of its run (and whether such a one came before this one).
struct OtherRuns {
    QStringList lines;
    bool earlier = false;
    bool holding = false;
    bool earlierHolding = false;
};

OtherRuns otherRuns(fb::Database& db) {
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(QStringLiteral(
        "select C.MON$ATTACHMENT_ID, substring(cast(A.MON$TIMESTAMP as varchar(24)) from 1 for 19), "
        "coalesce(A.MON$REMOTE_ADDRESS, 'this computer'), iif(C.MON$ATTACHMENT_ID < current_connection, 1, "
        "0), C.MON$VARIABLE_VALUE from MON$CONTEXT_VARIABLES C join MON$ATTACHMENTS A on A.MON$ATTACHMENT_ID "
        "= C.MON$ATTACHMENT_ID where C.MON$VARIABLE_NAME = :P0 and C.MON$ATTACHMENT_ID <> "
        "current_connection"));
    q.setParam(QStringLiteral("P0"), kRunMark);
    q.execute();
    OtherRuns found;
    while (q.fetch()) {
        const bool holding = q.value(4).toText().trimmed() == kHolding;
        found.lines << QStringLiteral("  connection %1 from %2, connected since %3%4")
                           .arg(q.value(0).toText(), q.value(2).toText(), q.value(1).toText(),
                                holding ? QStringLiteral(", the database shut for its run") : QString());
        const bool earlier = q.value(3).toText() == QStringLiteral("1");
        found.earlier = found.earlier || earlier;
        found.holding = found.holding || holding;
        found.earlierHolding = found.earlierHolding || (holding && earlier);
    }
    q.close();
    t.commit();
    return found;
}

// Whether this run gives way to the others found: a run at work gives way to one holding its shutdown and to
// one at work connected before it; a run holding its shutdown only to one holding it connected before it
// (which took up its record while it was away).
bool givesWay(const OtherRuns& others, Stage stage) {
    return stage == Stage::AtWork ? others.holding || others.earlier : others.earlierHolding;
}

[[noreturn]] void giveWay(const QString& name, const OtherRuns& others, const QString& leaves) {
    throw core::Exception(
        QStringLiteral("Another run of the upgrade is at work on %1:\n%2\n%3 Wait for it to "
                       "end; should it have stopped, run the upgrade again.")
            .arg(name, others.lines.join(u'\n'), leaves));
}

// Marks this connection as a run's at the stage and makes sure that no other run works on the database
// meanwhile. Each run marks itself before it looks for the others, so of two that meet, at least one sees
// the other: the one that gives way does so at once, the other waits a few seconds for it to go. Raises,
// with what this run leaves, when it gives way.
void claimRun(fb::Database& db, const QString& name, Stage stage, const QString& leaves) {
    single(db, QStringLiteral("select rdb$set_context('USER_SESSION', :P0, :P1) from RDB$DATABASE"),
           {kRunMark, stage == Stage::AtWork ? kAtWork : kHolding});
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const OtherRuns others = otherRuns(db);
        if (others.lines.isEmpty()) return;
        if (givesWay(others, stage) || waited.elapsed() > kGiveWayMs) giveWay(name, others, leaves);
        QThread::msleep(50);
    }
}

// What a run leaves that stopped once the database was shut for it, failed or given way.
QString leftShut(const QString& name) {
    return QStringLiteral(
               "The database %1 keeps its upgrade run open and stays shut to everyone but its owner, so no "
               "program or other client works with it.")
        .arg(name);
}

const QString kNothingByThisOne = QStringLiteral("Nothing was changed by this one.");

// One run through the server, step by step in the order upgradeServer takes them.
class ServerRun {
public:
    ServerRun(const QString& name, const QString& dbDir, const std::function<void(fb::Database&)>& connect,
              const std::function<void(const QString&)>& report, int waitSeconds)
        : name_(name),
          where_(splitServerName(name)),
          plan_(dbDir),
          db_(name),
          report_(report),
          waitSeconds_(waitSeconds) {
        if (connect) connect(db_);
        // An earlier build's commit trigger that no longer loads stops no commit of the run.
        db_.setDatabaseTriggers(false);
    }

    // Connects, keeps off another run, and reads what the database holds of the runs; whether a run is due.
    bool begin(FileRun& result) {
        open();
        claimRun(db_, name_, Stage::AtWork, kNothingByThisOne);
        makeRunTable(db_);
        readFound();
        // Only a run that found the database online and has not stamped its shutdown may be between its
        // connections: any other open record is a stopped run's.
        if (found_.unfinished && found_.last.foundOnline && !found_.last.shut) waitForOpenRun();
        result.from = result.to = found_.from;
        result.stopped = found_.unfinished;
        // Found online, the run shuts the database for itself. Found shut, the shutdown is a stopped run's
        // own where that run had it shut, or found the database online (it was stopped between the engine's
        // shutdown and its stamp), or its tool kept no record of what it found and shut what it found online;
        // otherwise it is its owner's, which stays.
        shuts_ = mode_ == 0;
        runsShutdown_ =
            (found_.unfinished && (found_.last.shut || found_.last.foundOnline || found_.last.legacy)) ||
            found_.last.reopenDue();
        return plan_.due(found_);
    }

    // Nothing to run: a run that finished but stopped before it opened the database again left its own
    // shutdown, which goes now; an owner's stays, said so.
    void settle() {
        if (found_.last.reopenDue()) {
            if (mode_ != 0) service()->bringOnline(where_.path);
            stampOnline(db_, found_.last.id);
            if (mode_ != 0)
                report_(
                    QStringLiteral("The database %1 is online again: the upgrade run that shut it stopped "
                                   "before it opened it.")
                        .arg(name_));
        } else if (mode_ != 0) {
            report_(stayShut());
        }
        db_.close();
    }

    // Tells what the run does about the shutdown and the others, then records the run or takes up the
    // stopped one: from here the program refuses the database. The cashier's rights stay until the
    // database is shut: a workstation still connected meanwhile saves under the rules, and one that
    // outlasts the wait finds them as they were.
    void record() {
        if (!shuts_ && runsShutdown_)
            report_(
                QStringLiteral("The database %1 is shut for the upgrade run that stopped before this one, "
                               "which takes it up.")
                    .arg(name_));
        if (shuts_) tellOthers();
        run_ = takeRun(db_, found_, mode_, shuts_);
    }

    // Shuts the database once the others have gone, and stamps the moment the engine has shut it; still
    // there after the wait, they refuse the run, its row given back. A stopped run's shutdown found in
    // effect is stamped as the run takes it up.
    void shut() {
        if (!shuts_) {
            if (runsShutdown_) {
                claimRun(db_, name_, Stage::Holding, kNothingByThisOne);
                keepRow();
                // The shutdown stays whatever becomes of this run: so does its stamp.
                if (!run_.shutBefore) stampShut(db_, run_.id);
            }
            return;
        }
        bool shut = false;
        QString failure;
        try {
            // The engine waits for this connection too. A run that comes in meanwhile finds this one's
            // record open and waits for it to show itself, or gives way to the shutdown it finds asked.
            const auto asking = service();
            db_.close();
            shut = asking->shutDown(where_.path, waitSeconds_);
        } catch (const fb::Error& e) {
            failure = e.shutDown() ? shutAskedMeanwhile() : e.message();
        } catch (const core::Exception& e) {
            failure = e.message();
        }
        try {
            if (db_.connected()) db_.close();
            db_.open();
        } catch (const fb::Error& e) {
            // Not the server gone: another shut it, or is shutting it, meanwhile.
            if (e.shutDown())
                throw core::Exception(
                    (failure.isEmpty() || failure == shutAskedMeanwhile() ? QString() : failure + u'\n') +
                    notReopened(shut, e));
            throw core::Exception((failure.isEmpty() ? e.message() : failure) + wentAway());
        } catch (const core::Exception& e) {
            throw core::Exception((failure.isEmpty() ? e.message() : failure) + wentAway());
        }
        // The engine may have shut it though its answer did not come back: the run goes on then.
        if (!shut && shutdownMode(db_) == 0) refuseForOthers(failure);
        // A run that came in between the shutdown and this connection gives way to this one; one that took
        // this run's record up meanwhile (it waited for this one in vain) goes on, and this one gives way.
        claimRun(db_, name_, Stage::Holding,
                 leftShut(name_) +
                     QStringLiteral(" That run finishes the upgrade and opens the database at its end."));
        keepRow();
        stampShut(db_, run_.id);
    }

    // Looked for once the others have gone: the engine would wait for a prepared transaction of a connection
    // still there. Found, the run gives back its shutdown and its row, nothing else changed.
    void refuseLimbo() {
        const QString limbo = limboRefusal(db_, name_);
        if (limbo.isEmpty()) return;
        if (shuts_) service()->bringOnline(where_.path);
        releaseRun(db_, run_);
        db_.close();
        throw core::Exception(limbo + u' ' + asFound(name_, found_.from, found_.unfinished));
    }

    void apply(FileRun& result, const Progress& progress) {
        try {
            result.ran = applyRun(db_, plan_, found_.from, run_.id, progress);
            result.to = databaseBuild(db_);
        } catch (const core::Exception& e) {
            throw core::Exception(
                e.message() + u'\n' + leftShut(name_) +
                QStringLiteral(" The cashier's rules and rights are out meanwhile. Mend the cause "
                               "and run the upgrade again at once: the run takes up where it "
                               "stopped and opens the database again at its end."));
        }
    }

    // Brings online the database the run shut, and stamps that; an owner's shutdown stays, said so.
    void reopen() {
        if (!shuts_ && !runsShutdown_) {
            report_(stayShut());
        } else {
            try {
                service()->bringOnline(where_.path);
                stampOnline(db_, run_.id);
            } catch (const core::Exception& e) {
                throw core::Exception(
                    e.message() +
                    QStringLiteral("\nThe upgrade of %1 is whole, but the database stays shut to "
                                   "everyone but its owner: run the upgrade again, which opens "
                                   "it.")
                        .arg(name_));
            }
        }
        db_.close();
    }

private:
    void open() {
        try {
            db_.open();
        } catch (const fb::Error& e) {
            if (const QString words = shutRefusal(e, name_); !words.isEmpty()) throw core::Exception(words);
            throw;
        }
    }

    std::unique_ptr<fb::Service> service() const {
        auto s = std::make_unique<fb::Service>();
        s->setServerName(where_.server);
        s->setUserName(db_.userName());
        s->setPassword(db_.password());
        s->attach();
        return s;
    }

    QString stayShut() const {
        return QStringLiteral(
                   "The database %1 stays shut to everyone but its owner, as its owner shut it: bring it "
                   "online "
                   "(gfix -online) when his work on it is done.")
            .arg(name_);
    }

    void tellOthers() {
        const QStringList others = otherConnections(db_);
        if (others.isEmpty()) {
            report_(QStringLiteral(
                        "No other connection to %1: it is shut to everyone but its owner for the upgrade.")
                        .arg(name_));
            return;
        }
        report_(QStringLiteral(
                    "%1 other connection(s) to %2:\n%3\nThe upgrade waits up to %4 s for them to close, "
                    "letting nobody else connect meanwhile, then shuts the database to everyone but its "
                    "owner for the run. Their work goes on as before until they close.")
                    .arg(others.size())
                    .arg(name_, others.join(u'\n'))
                    .arg(waitSeconds_));
    }

    // Nothing of the run reached the database but its row, which goes, unless a run that came meanwhile
    // took it up.
    [[noreturn]] void refuseForOthers(const QString& failure) {
        claimRun(db_, name_, Stage::Holding, kNothingByThisOne);
        releaseRun(db_, run_);
        const QStringList still = otherConnections(db_);
        db_.close();
        const QString asWas = asFound(name_, found_.from, found_.unfinished);
        if (!failure.isEmpty())
            throw core::Exception(
                failure + QStringLiteral("\nThe database %1 could not be shut for the upgrade. ").arg(name_) +
                asWas);
        throw core::Exception(
            QStringLiteral("Still connected to %1 after %2 s:\n%3\n")
                .arg(name_)
                .arg(waitSeconds_)
                .arg(still.isEmpty() ? QStringLiteral("  (they left as the wait ended)")
                                     : still.join(u'\n')) +
            asWas +
            QStringLiteral(
                " Those workstations went on working meanwhile and save as before. Close the program "
                "there, or end those connections (the README says how), and run the upgrade again."));
    }

    void readFound() {
        found_ = find(db_);
        mode_ = shutdownMode(db_);
    }

    // A record open with no run's connection there is a stopped run's, or that of a run between its
    // connections (it closed its own for the engine's shutdown and has not opened it again yet): such a run
    // shows itself within moments, by its connection, or by the shutdown it asked for, which lets nobody
    // new in. This run gives way to it; once the wait has passed with none, it takes the record up.
    void waitForOpenRun() {
        report_(
            QStringLiteral("The database %1 keeps an upgrade run open (its record %2 in DB_UPGRADE) and no "
                           "connection of that run is there: waiting up to %3 s for it to show itself "
                           "before this run takes it up.")
                .arg(name_, found_.last.id)
                .arg(kGiveWayMs / 1000));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kGiveWayMs) {
            QThread::msleep(kLookAgainMs);
            if (const OtherRuns others = otherRuns(db_);
                !others.lines.isEmpty() && givesWay(others, Stage::AtWork))
                giveWay(name_, others, kNothingByThisOne);
            if (shutAskedNow()) {
                db_.close();
                throw core::Exception(shutAskedMeanwhile() + u' ' + kNothingByThisOne +
                                      QStringLiteral(" Run it again once that is over, if it is still due."));
            }
            // The run gave its record back or finished it: nothing to take up.
            readFound();
            if (!found_.unfinished) return;
        }
    }

    // Whether the engine holds a shutdown someone asked for (a run, the owner): it lets no new connection
    // in, the owner's neither, until it is through.
    bool shutAskedNow() {
        fb::Database probe(name_);
        probe.setUserName(db_.userName());
        probe.setPassword(db_.password());
        probe.setDatabaseTriggers(false);
        try {
            probe.open();
        } catch (const fb::Error& e) {
            if (e.hasGdsCode(fb::gds::ShutdownInProgress)) return true;
            if (const QString words = shutRefusal(e, name_); !words.isEmpty()) throw core::Exception(words);
            throw;
        }
        probe.close();
        return false;
    }

    QString wentAway() const {
        return QStringLiteral(
                   "\nThe server of %1 went away while the database was being shut for the upgrade: it keeps "
                   "this run open, so the program refuses it, and may be shut; nothing else was changed. Run "
                   "the upgrade again once the server is back: the run takes up where it stopped and opens "
                   "the database at its end.")
            .arg(name_);
    }

    QString shutAskedMeanwhile() const {
        return QStringLiteral(
                   "The database %1 is being shut to everyone but its owner by another (a run of the upgrade "
                   "that came before this one, or its owner).")
            .arg(name_);
    }

    // The words for a database this run could not open again after its shutdown was asked for, because it
    // is shut or being shut by another: what the run leaves.
    QString notReopened(bool shutForThisRun, const fb::Error& e) const {
        const QString by = e.hasGdsCode(fb::gds::ShutdownInProgress)
                               ? shutAskedMeanwhile()
                               : QStringLiteral(
                                     "The database %1 is shut so that its owner cannot connect "
                                     "either (the engine's full shutdown, or its single-connection "
                                     "one with that connection taken).")
                                     .arg(name_);
        return by + QStringLiteral(
                        " This run could not open it again after %1: it keeps its record open, so the "
                        "program refuses the database, and changed nothing else. Run the upgrade "
                        "again once that is over (bring it to the owner's maintenance mode, gfix "
                        "-online multi, or online, where it stays shut to its owner): the run takes up "
                        "where this one stopped and opens the database at its end.")
                        .arg(shutForThisRun ? QStringLiteral("the engine had shut it for the run")
                                            : QStringLiteral("it asked for the shutdown"));
    }

    // The run's record is still open, or is recorded anew: a run that waited for this one in vain while it
    // was away took the record up and closed it, and the database is shut for this run now.
    void keepRow() {
        if (single(db_, QStringLiteral("select count(*) from DB_UPGRADE where ID = :P0 and FINISHED is null"),
                   {run_.id}) != QStringLiteral("0"))
            return;
        readFound();
        run_ = takeRun(db_, found_, 0);
    }

    const QString name_;
    const ServerName where_;
    const Plan plan_;
    // The server's engine outlives this process: a run stopped here ends at a statement's edge.
    fb::Database db_;
    const std::function<void(const QString&)>& report_;
    const int waitSeconds_;
    Found found_;
    int mode_ = 0;
    bool shuts_ = false;
    bool runsShutdown_ = false;
    RunRow run_;
};

}  // namespace

FileRun upgradeServer(const QString& name, const QString& dbDir,
                      const std::function<void(fb::Database&)>& connect,
                      const std::function<void(const QString&)>& report, int waitSeconds,
                      const Progress& progress) {
    ServerRun run(name, dbDir, connect, report, waitSeconds);
    FileRun result;
    if (!run.begin(result)) {
        run.settle();
        return result;
    }
    run.record();
    run.shut();
    run.refuseLimbo();
    run.apply(result, progress);
    run.reopen();
    return result;
}

}  // namespace dbupgrade
