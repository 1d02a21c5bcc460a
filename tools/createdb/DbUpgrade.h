#pragma once
// The database's upgrade: the scripts "<build>_<topic>.sql" of db/upgrade, each bringing the schema from
// the build before it to its own build and recording that build in DB_VERSION, which the program's
// version check reads; then the server's rules for a cashier, db/rules/*.sql, applied whole. A new
// database runs them all after its seed; an existing one runs the scripts newer than the build it
// records, and the rules whenever they ran last in another form.
//
// An upgrade is all or nothing to its users. DB_UPGRADE gets a row before anything is changed and its
// FINISHED stamp after the last statement; the program refuses a database whose last row is open. A run
// that finds the last row open takes it up and closes it (and any older one left open) with its stamp. The
// run then takes out every trigger of the rules, and the cashier's role (AGENTROLE) every right to write, in
// one transaction, before any script or rules file changes a routine an earlier build's trigger calls; the
// rules' files make both again at the end. Every script and rules file runs again over its own partial
// state, so the next run finishes a stopped one from the build the database records. The connection a
// caller gives upgrade() must be opened without the database's own triggers
// (fb::Database::setDatabaseTriggers(false)): an earlier build's commit trigger that no longer loads
// would stop every commit of the run. A run is refused before it changes anything where a transaction in
// limbo holds rows, naming it.
//
// What a stop leaves, per life of the database:
// - A file on this computer (upgradeFile) is never changed by the run's definitions themselves: an engine
//   killed inside the commit of a new table or index leaves pages behind that its transaction no longer
//   owns, which the next table of the same number meets. The file gets only the run's row; the run works
//   on a copy beside it, which takes the file's name once whole, and no other engine opens the file
//   meanwhile. Killed, the file is as it was with its run open (the program refuses it until a run
//   finishes). A run that fails takes its own row away again: the file is as it was found.
// - A database on a server (upgradeServer) is changed in place, a statement ending whole there: its
//   engine outlives the tool. In this order: the run marks its connection, so that a second run meeting
//   it gives way before it changes anything; records its row with what it found (the engine's shutdown
//   mode); asks the engine to shut the database to everyone but its owner and the server's administrators
//   once the other connections have gone (its maintenance mode, kept in the database itself), nobody new
//   let in meanwhile, the others working on under the rules with their rights; one still there after the
//   wait refuses the run, its row given back and nothing else changed. Shut, the run connects again, marks
//   itself as holding the shutdown and stamps the moment the engine had it shut (SHUT_AT), takes out the
//   rules and the rights, runs, stamps itself finished, brings the database online and stamps that
//   (ONLINE_AT). Between its connections (closed for the engine's shutdown, which waits for it too) no mark
//   shows it: a run that comes then and finds an open record of a run that found the database online and
//   has not stamped its shutdown, without that run's connection, waits a few seconds for that run to show
//   itself (its mark, or the shutdown it asked for, which lets nobody new in) and gives way to it; only a
//   run that does not show itself is taken up (a run that takes one up to shut the database again clears
//   its stamp first, so the same holds for it). A record that found the
//   database online makes a shutdown found later the run's own, so a run stopped between the engine's
//   shutdown and its stamp is reopened by the next. Killed or failed at any point, the database keeps its
//   run open and, once shut, stays so with its cashier's rules and rights out, so no client writes what
//   the rules refuse; the next run finishes it and brings the database online again, also one stopped
//   between its stamp and the reopening. A database its owner had shut before the first run stays shut.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Database;
}

namespace dbupgrade {

struct Script {
    int build = 0;
    QString fileName;
};

// The folder's upgrade scripts in build order. A ".sql" file whose name does not start with a build
// number, or two files of one build, raise core::Exception: either would leave a database that claims
// a build it does not have.
std::vector<Script> scripts(const QString& folder);

// The build the database records: the last piece of VER_NUM of the DB_VERSION row with the greatest
// ID. Raises core::Exception when there is none or it is not a whole number.
int databaseBuild(fb::Database& db);

// True when the database's last upgrade run started and did not finish.
bool upgradeUnfinished(fb::Database& db);

// The digest of a folder of the cashier's rules (the names and texts of its .sql files, in name order),
// which a run records with its stamp (DB_UPGRADE.RULES) and the program compares with its own build's;
// empty for a folder without rules.
QString rulesDigest(const QString& rulesFolder);

// Told each step of a run as it starts, as "upgrade/<file>" or "rules/<file>".
using Progress = std::function<void(const QString& step)>;

// Brings the database up to date from dbDir (its "upgrade" and "rules" folders) and returns what ran,
// as "upgrade/<file>" and "rules/<file>". Nothing runs, and no run is recorded, when the database is at
// the newest build and its rules are those of the folder; the run table and its grant to every user
// are made or mended first all the same. A script that does not record its own build raises
// core::Exception, and so does any failing statement; the run stays open. For a database no other
// connection reaches meanwhile: a new one, a file's copy; a server's goes through upgradeServer.
QStringList upgrade(fb::Database& db, const QString& dbDir, const Progress& progress = {});

// What a run of upgradeFile or upgradeServer did.
struct FileRun {
    int from = 0;          // the build the database recorded before the run
    int to = 0;            // and after it
    bool stopped = false;  // the database's last run had not finished: this one finished it
    QStringList ran;       // as upgrade() gives it
};

// The same upgrade of a database file on this computer (the embedded engine), made so that a process
// killed at any moment leaves the file as it was (its run recorded and open, where the database keeps
// runs, so the program refuses it) or whole: the run's row is written into the file, then the run works
// on a copy beside it, "<file>.upgrading", which replaces the file once stamped finished and on the
// disk. The file is locked against every other engine from the copy to the end; a copy a killed run
// left is made anew. connect sets up each connection before it opens (the user, the password). Raises
// core::Exception with what failed and what the file is left as: as it was found.
FileRun upgradeFile(const QString& path, const QString& dbDir,
                    const std::function<void(fb::Database&)>& connect = {}, const Progress& progress = {});
// The work copy upgradeFile makes beside the file.
QString workCopy(const QString& path);

// The same upgrade of a database on a server ("host[/port]:path"), in place, as the owner or an
// administrator of the server (connect sets up each connection: the user, the password). When a run is
// due, the other connections to the database are told to `report` with what the run does about them:
// the database is shut to all but its owner, nobody else connecting meanwhile, once they have gone,
// waiting for that at most waitSeconds; one still connected then refuses the run, naming it, nothing
// changed. The database is brought online again when the run is whole, unless its owner had shut it
// before the first run, which `report` is told. Raises core::Exception with what failed and what the
// database is left as.
FileRun upgradeServer(const QString& name, const QString& dbDir,
                      const std::function<void(fb::Database&)>& connect,
                      const std::function<void(const QString&)>& report, int waitSeconds,
                      const Progress& progress = {});

}  // namespace dbupgrade
