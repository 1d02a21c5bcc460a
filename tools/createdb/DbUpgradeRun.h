#pragma once
// The steps of an upgrade run that its two lives share (DbUpgradeFile.cpp, DbUpgradeServer.cpp): what the
// database holds of the runs, the run's record, the run itself, and the words of what a stop leaves.

#include <QString>
#include <QStringList>
#include <vector>

#include "DbUpgrade.h"
#include "platform/core/Variant.h"

namespace fb {
class Database;
class Error;
class Transaction;
}  // namespace fb

namespace dbupgrade::steps {

// Runs one statement on the transaction, its parameters named :P0, :P1 ...; returns the first column of
// its first row, if any.
QString valueIn(fb::Transaction& t, const QString& sql, const QStringList& params = {});
// The same in a transaction of its own.
QString single(fb::Database& db, const QString& sql, const QStringList& params = {});

// The run table with its grant to every user, and the columns of the run's end state: made or mended.
void makeRunTable(fb::Database& db);

// The last run as its row tells it.
struct LastRun {
    QString id;                // empty: no run recorded
    bool finished = false;     // its scripts and rules are all in
    bool legacy = false;       // recorded by a tool that kept no end state (what it found, what it shut)
    bool foundOnline = false;  // it found the database online, so a shutdown since is its own
    bool shut = false;         // the engine had shut the database for it (SHUT_AT)
    bool online = false;       // it brought the database online again after it (ONLINE_AT)
    // Finished, but stopped before it brought online the database it had shut for itself.
    bool reopenDue() const { return finished && shut && !online; }
};

// What the database holds of the runs, read before a run decides what it has to do.
struct Found {
    int from = 0;
    bool runTable = false;
    bool endColumns = false;  // the run table keeps the runs' end state
    bool granted = false;
    bool unfinished = false;
    QString rules;  // the rules' digest of the last finished run
    LastRun last;
};
Found find(fb::Database& db);

// The folder's scripts and rules, and what of them a database still needs.
struct Plan {
    QString scriptFolder;
    QString rulesFolder;
    std::vector<Script> all;
    QString digest;

    explicit Plan(const QString& dbDir);
    // Whether a run is due: a newer script, rules of another form, or a run that stopped.
    bool due(const Found& found) const;
};

// The engine's shutdown mode the database is in, as MON$DATABASE tells it: 0 online.
int shutdownMode(fb::Database& db);

// The run's row: recorded by this run, or the open row of a run stopped earlier, which this one takes up
// and closes at its end.
struct RunRow {
    QString id;
    bool recorded = false;
    bool shutBefore = false;  // the taken-up row had SHUT_AT already
    // A taken-up row the run shuts the database for again: what it said of the shutdown before, given back
    // to it when the run is refused.
    bool rewritten = false;
    // FOUND_SHUTDOWN as the row held it, SHUT_AT as its text (each null where it was).
    core::Variant foundBefore;
    core::Variant shutAtBefore;
};
// Records the run before anything of it changes the database, or takes up the open one: what it found (the
// engine's shutdown mode; found online, a shutdown after it is the run's own, so that a stop between the
// engine's shutdown and its stamp knows it). A run that takes up a row and shuts the database for itself
// (shuts) writes that it found it online and clears the stamp of an earlier shutdown, so that a run
// meeting the row while this one is between its connections waits for it; any other taken-up row is left
// as it is. One transaction.
RunRow takeRun(fb::Database& db, const Found& found, int foundShutdown, bool shuts = false);
// Gives back what the run wrote, for a run refused before it changed anything: its own row goes, a
// taken-up row is as it was.
void releaseRun(fb::Database& db, const RunRow& run);
// Stamps the moment the engine has shut the database for the run (SHUT_AT).
void stampShut(fb::Database& db, const QString& run);
// Stamps the run's end: the database brought online again after the run.
void stampOnline(fb::Database& db, const QString& run);

// The scripts newer than the build, the rules whole, then the run's stamp, which closes the rows of the
// runs stopped before it too: the last of its writes. The rules' triggers and the cashier's rights to write
// go first, in one transaction.
QStringList applyRun(fb::Database& db, const Plan& plan, int from, const QString& run,
                     const Progress& progress);

// What a run refused or failed before it changed anything leaves, as the program will find the database:
// as it was found, which the program of its build takes unless it keeps an earlier run open.
QString asFound(const QString& name, int build, bool runOpen);

// The refusal of a run on a database that a transaction in limbo holds, naming it and its owner's way out
// (the run would stop at its rows half way); empty when none does. The engine waits for a prepared
// transaction whose connection is still there to end: asked where nobody else is connected.
QString limboRefusal(fb::Database& db, const QString& name);
// The words for a database the run could not open because it is shut or being shut; empty for another
// failure.
QString shutRefusal(const fb::Error& e, const QString& name);

}  // namespace dbupgrade::steps
