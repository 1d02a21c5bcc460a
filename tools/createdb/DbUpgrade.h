#pragma once
// The database's upgrade scripts: the files "<build>_<topic>.sql" of db/upgrade, each bringing the
// schema from the build before it to its own build and recording that build in DB_VERSION, which the
// program's version check reads. A new database runs them all after its seed; an existing one runs
// those newer than the build it records.

#include <QString>
#include <QStringList>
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

// Runs the scripts newer than the database's build, in order, and returns their file names. A script
// that does not record its own build raises core::Exception; what ran before it stays.
QStringList upgrade(fb::Database& db, const QString& folder);

}  // namespace dbupgrade
