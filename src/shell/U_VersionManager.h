#pragma once
// The database version check: the database records the program version it belongs to (DB_VERSION),
// and the program works only on a database of its own build. Only the build numbers (the last piece of
// each version) are compared. A program older than its database must not work on it; a database of an
// earlier build lacks what the program's statements read, so it is refused too, naming the upgrade that
// brings it up to date. A database whose last upgrade run did not finish (DB_UPGRADE, written by
// tolvanix-createdb) is refused whatever its version: it may be half of two builds. A database of the
// program's build whose cashier's rules are not the program's (the digest of db/rules the tool recorded
// with its last finished run) is refused too, naming the run that applies them: the server would hold a
// cashier to rules this program was not built with.

#include <QString>
#include <QStringList>

#include "kv_Translator.h"

namespace Common {

class VersionManager {
public:
    // Reads both versions; raises "Не получилось определить версию базы данных." when the database
    // gives none.
    VersionManager();
    // Compares the given texts without reading anything (the about box and the checks read them); the
    // rules, when given, are the digests of the program's and of the database's last finished run.
    VersionManager(const QString& programVersion, const QString& dbVersion, bool upgradeUnfinished = false,
                   const QString& programRules = QString(), const QString& dbRules = QString());

    // True when the program may work with the database; false after the reason was shown in an
    // error box.
    bool checkVersions() const;
    // The reason the program may not work with the database, as the box words it; empty when it may.
    QString refusal() const;
    // -1 the program is older, 1 newer, 0 equal, 254 when the two cannot be compared (a last piece that
    // is not a whole number, or a version with no pieces at all).
    int compareVersions() const;
    const QString& getProgramVersion() const { return programVersion; }
    const QString& getDbVersion() const { return dbVersion; }

    // The pieces between dots, left to right; a final dot stays on the last piece ("6.3." gives "6"
    // and "3.").
    static QStringList splitVersion(const QString& text, QChar separator = u'.');
    // The digest of the cashier's rules this program was built with (db/rules), as the database tool
    // records it.
    static QString buildRules();

    // The refusals of an unfinished upgrade and of an earlier build's database in the interface language:
    // texts("id"), texts.in(language) to register. The other version messages are the system's own
    // Russian texts and stay as they are.
    static const kvtr::Texts texts;

private:
    void readProgramVersion();
    void readDbVersion();
    void readUpgradeRun();

    QString programVersion;
    QString dbVersion;
    bool upgradeUnfinished = false;
    QString programRules;
    QString dbRules;
    QString databaseName;
};

}  // namespace Common
