#include "U_VersionManager.h"

#include "U_VersionRules.h"

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/os/Program.h"

namespace Common {

namespace {

constexpr int kIncomparable = 254;

const kvtr::Text kTexts[] = {
    {"U_VersionManager.upgradeUnfinished",
     u"Обновление базы данных не завершено.\nЗавершите его, запустив еще раз:\ntolvanix-createdb --upgrade "
     u"%1",
     u"Оновлення бази даних не завершено.\nЗавершіть його, запустивши ще раз:\ntolvanix-createdb --upgrade "
     u"%1"},
    {"U_VersionManager.olderDatabase",
     u"База данных %1 — более ранней сборки (%2), чем программа (%3).\nОбновите её, запустив:\n"
     u"tolvanix-createdb --upgrade %1",
     u"База даних %1 — ранішої збірки (%2), ніж програма (%3).\nОновіть її, запустивши:\n"
     u"tolvanix-createdb --upgrade %1"},
    {"U_VersionManager.otherRules",
     u"Правила кассира в базе данных %1 — не те, с которыми собрана программа (сборка %2).\n"
     u"Примените правила программы, запустив:\ntolvanix-createdb --upgrade %1",
     u"Правила касира в базі даних %1 — не ті, з якими зібрано програму (збірка %2).\n"
     u"Застосуйте правила програми, запустивши:\ntolvanix-createdb --upgrade %1"},
};

bool lastPieceNumber(const QString& version, qint64& number) {
    const QStringList pieces = VersionManager::splitVersion(version);
    if (pieces.isEmpty()) return false;
    bool ok = false;
    number = pieces.last().toLongLong(&ok);
    return ok;
}

}  // namespace

constinit const kvtr::Texts VersionManager::texts{kTexts, "U_VersionManager."};

VersionManager::VersionManager() : programRules(buildRules()) {
    readProgramVersion();
    readDbVersion();
}

VersionManager::VersionManager(const QString& program, const QString& db, bool unfinished,
                               const QString& programRules, const QString& dbRules)
    : programVersion(program),
      dbVersion(db),
      upgradeUnfinished(unfinished),
      programRules(programRules),
      dbRules(dbRules) {}

QString VersionManager::buildRules() {
    return QString::fromLatin1(kBuildRules);
}

void VersionManager::readProgramVersion() {
    programVersion = os::programVersion();
}

// Read on the connection's lookup transaction, which commits nothing: the check tells a database whose
// commits fail (an upgrade stopped with an earlier build's commit trigger it cannot load) in words.
void VersionManager::readDbVersion() {
    dbVersion.clear();
    ufb::AutoQuery q(
        QStringLiteral(" select VER_NUM                     from DB_VERSION                 where            "
                       "                      id=(select max(id)                       from DB_VERSION) "),
        TolvMain::getZarvelDb()->lookupTransaction());
    q->open();
    if (!q->eof()) dbVersion = q->fieldByName(QStringLiteral("VER_NUM")).asString();
    if (dbVersion.isEmpty())
        throw core::Exception(QStringLiteral("Не получилось определить версию базы данных."));
    readUpgradeRun();
}

// The upgrade tool records each run in DB_UPGRADE and stamps it when whole, with the rules it applied; a
// database made before the tool kept that record has no such table and no unfinished run (and, being of
// an earlier build, is refused by its number). A record the user may not read counts as unfinished: the
// rules that let him read it were never applied.
void VersionManager::readUpgradeRun() {
    databaseName = TolvMain::getZarvelDb()->databaseName();
    ufb::AutoQuery table(
        QStringLiteral("select count(*) as N from RDB$RELATIONS where RDB$RELATION_NAME = 'DB_UPGRADE'"),
        TolvMain::getZarvelDb()->lookupTransaction());
    table->open();
    if (table->fieldByName(QStringLiteral("N")).asInteger() == 0) return;
    try {
        ufb::AutoQuery run(QStringLiteral("select FINISHED from DB_UPGRADE where ID = (select max(ID) from "
                                          "DB_UPGRADE)"),
                           TolvMain::getZarvelDb()->lookupTransaction());
        run->open();
        upgradeUnfinished = !run->eof() && run->fieldByName(QStringLiteral("FINISHED")).isNull();
        // The rules the last whole run applied, as the tool compares them before it decides a run is due.
        ufb::AutoQuery rules(QStringLiteral("select RULES from DB_UPGRADE where ID = (select max(ID) from "
                                            "DB_UPGRADE where FINISHED is not null)"),
                             TolvMain::getZarvelDb()->lookupTransaction());
        rules->open();
        dbRules = rules->eof() ? QString() : rules->fieldByName(QStringLiteral("RULES")).asString().trimmed();
    } catch (const core::Exception&) {
        upgradeUnfinished = true;
    }
}

QStringList VersionManager::splitVersion(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype dot = text.indexOf(separator, start);
        if (dot < 0) {
            pieces << text.mid(start);
            break;
        }
        if (dot == text.size() - 1) {
            // The final dot stays on the last piece.
            pieces << text.mid(start);
            break;
        }
        pieces << text.mid(start, dot - start);
        start = dot + 1;
    }
    return pieces;
}

int VersionManager::compareVersions() const {
    qint64 program = 0;
    qint64 db = 0;
    if (!lastPieceNumber(programVersion, program) || !lastPieceNumber(dbVersion, db)) return kIncomparable;
    if (program < db) return -1;
    if (program > db) return 1;
    return 0;
}

QString VersionManager::refusal() const {
    if (upgradeUnfinished) return texts("upgradeUnfinished").arg(databaseName);
    switch (compareVersions()) {
        case -1:
            return QStringLiteral("Версия программы меньше, чем версия базы данных:\n") + programVersion +
                   u'\n' + dbVersion + QStringLiteral(".\n") +
                   QStringLiteral("Обновите программу, пожалуйста.");
        case 1: {
            // Its statements read what the program's build made: an earlier build's database would let the
            // program show its lists and then fail a save half way.
            qint64 program = 0;
            qint64 db = 0;
            lastPieceNumber(programVersion, program);
            lastPieceNumber(dbVersion, db);
            return texts("olderDatabase").arg(databaseName, QString::number(db), QString::number(program));
        }
        case kIncomparable:
            return QStringLiteral("Не получилось сравнить версии.\nВозможно, изменился формат версии:\n") +
                   programVersion + u'\n' + dbVersion + u'.';
        default: {
            // One build number, other rules: a database made or upgraded before its build's rules took their
            // last form (or by a tool of other rules), where the server holds a cashier to other rules.
            if (programRules == dbRules) return QString();
            qint64 build = 0;
            lastPieceNumber(programVersion, build);
            return texts("otherRules").arg(databaseName, QString::number(build));
        }
    }
}

bool VersionManager::checkVersions() const {
    const QString reason = refusal();
    if (reason.isEmpty()) return true;
    ui::showError(reason);
    return false;
}

}  // namespace Common
