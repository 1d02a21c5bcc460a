#pragma once
// The database's upgrade: the scripts "<build>_<topic>.sql" of db/upgrade, each bringing the schema from
// the build before it to its own build and recording that build in DB_VERSION, which the program's
// version check reads; then the server's rules for a cashier, db/rules/*.sql, applied whole. A new
// database runs them all after its seed; an existing one runs the scripts newer than the build it
// records, and the rules whenever they ran last in another form.
//
// An upgrade is all or nothing to its users: DB_UPGRADE gets a row before anything is changed and its
// FINISHED stamp after the last statement. A run stopped in between (a killed tool, a refused
// statement) leaves the row open: the program refuses such a database, and the next run starts again
// from the build the database records. Every script and the rules can run again over their own partial
// state.
//
// A database file on this computer is never changed by the run's definitions themselves: an engine
// killed inside the commit of a new table or index leaves pages behind that its transaction no longer
// owns, and the next table made takes the same number and meets them (an index that cannot be made, a
// table that loses its rows). Its run works on a copy beside the file, which takes the file's name
// once whole; the file itself gets only the run's row.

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

// Told each step of a run as it starts, as "upgrade/<file>" or "rules/<file>".
using Progress = std::function<void(const QString& step)>;

// Brings the database up to date from dbDir (its "upgrade" and "rules" folders) and returns what ran,
// as "upgrade/<file>" and "rules/<file>". Nothing runs, and no run is recorded, when the database is at
// the newest build and its rules are those of the folder; the run table and its grant to every user
// are made or mended first all the same. A script that does not record its own build raises
// core::Exception, and so does any failing statement; the run stays open.
QStringList upgrade(fb::Database& db, const QString& dbDir, const Progress& progress = {});

// What a run of upgradeFile did.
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
// core::Exception, leaving the file as it was but for the open run.
FileRun upgradeFile(const QString& path, const QString& dbDir,
                    const std::function<void(fb::Database&)>& connect = {}, const Progress& progress = {});
// The work copy upgradeFile makes beside the file.
QString workCopy(const QString& path);

}  // namespace dbupgrade
