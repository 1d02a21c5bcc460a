#pragma once
// The databases of the earlier builds as their own tools made them (tests/fixtures/earlier-builds: each a
// demo database with a day of payments and charges, backed up by gbak and packed by gzip), restored and
// upgraded by this build's tool, and what an upgraded one must be: the catalogue of a database this build
// makes afresh, every row it had, its run finished and the program's version check taking it.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace fb {
class Database;
}

namespace earlier {

// The program's own build, the last number of its version.
int programsBuild();
// The builds whose fixtures the tests upgrade: every build before the program's, which must all have one,
// and the program's own once its fixture is there.
std::vector<int> fixtureBuilds();
// The fixture of the build: its file in the source tree.
QString fixtureFile(int build);
// The fixture restored into a new database file at the path (a copy of its restore, made once and kept in
// the build tree); a missing or broken fixture fails the test.
void restoreFixture(int build, const QString& path);

// The database tool of this build run with --upgrade on a file, or on host/port:path through a server as
// SYSDBA with the password: its status and all it printed. waitSeconds, when not negative, is the tool's
// --wait for other connections; killAtConnect, when positive, kills the tool as it makes its network
// connection of that number (an attachment of the database or of the server's service manager), and watch,
// when given, is shown all the tool printed so far as it comes and kills it by answering true (killed comes
// back true when it was still at work then).
// connectsFile, when given, gets the number of connections the tool made.
struct ToolEnd {
    int status = -1;
    QString output;
    bool killed = false;
};
struct ToolOptions {
    QString dbDir;
    int waitSeconds = -1;
    int killAtConnect = 0;
    QString connectsFile;
    std::function<bool(const QString& output)> watch;
};
ToolEnd upgradeWithTool(const QString& database, const QString& sysdbaPassword = QString(),
                        const ToolOptions& options = {});
// A database folder for the tool (ToolOptions::dbDir) made in the folder given: the real scripts and rules
// with one more rules file, named so, whose statement the engine refuses.
void failingDbDir(const QString& to, const QString& refusedFile);

// What of a database's rows the upgrade keeps: the rows of each table (but the temporary ones), and the rows
// its newest payments' day holds in the tables of a day's money (payments, charges, cash orders and
// registers), in the columns they had before the upgrade.
struct Rows {
    std::map<QString, int> counts;
    QString dayRows;
    std::map<QString, QStringList> dayColumns;
};
Rows rowsOf(fb::Database& db, const Rows* before = nullptr);

// The tables whose rows an upgrade writes itself (the builds it records, its runs, the cashier's list):
// those a database of the first release gains or loses rows in when this build's tool upgrades it.
const std::set<QString>& tablesTheUpgradeFills();

// The database this build makes afresh with the demo, as the fixtures were made: its catalogue.
const QStringList& freshCatalogue();

// The refusal the program of the build would give the database on the connection (the program's version
// check of this tree, given that build's number and rules): empty when that program takes it.
QString refusalOfTheProgramOf(int build, fb::Database& db);
// The rules digest the database's last finished run recorded (DB_UPGRADE.RULES): empty where none is.
QString recordedRules(fb::Database& db);

// Checks the upgraded database on the connection, which the program's check reads as its own: the
// catalogue of a fresh one, every routine and trigger valid, the rows it had before, its last run finished
// at the program's build, and the program's version check taking it.
void expectUpgradedWhole(fb::Database& db, const Rows& before);

}  // namespace earlier
