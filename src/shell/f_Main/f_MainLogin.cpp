// The main window's login: the check of a login and password against the database server, the role
// the connection runs under, the check of the database it opened, and the database path from the
// settings file.

#include <QScopeGuard>
#include <exception>

#include "MainData.h"
#include "U_LoggedUser.h"
#include "U_VersionManager.h"
#include "f_Main.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

namespace TolvMain {

namespace {

TFMain::DbPathSettingsHook& dbPathSettingsHook() {
    static TFMain::DbPathSettingsHook hook;
    return hook;
}

const QString kSysdba = QStringLiteral("SYSDBA");

}  // namespace

void TFMain::setDbPathSettingsHook(DbPathSettingsHook hook) {
    dbPathSettingsHook() = std::move(hook);
}

QString TFMain::chooseRole(const QStringList& roleNames) {
    for (const QString& name : roleNames) {
        if (name.trimmed() == MASTER_ROLE) return MASTER_ROLE;
    }
    return AGENT_ROLE;
}

QString TFMain::connectErrorText(long gdsCode, const QString& databaseName, const QString& serverText) const {
    QString text = message(QStringLiteral("IDS_8")) + databaseName + message(QStringLiteral("IDS_9"));
    if (gdsCode == fb::gds::Unavailable) {
        for (const char* key : {"IDS_10", "IDS_11", "IDS_12", "IDS_13", "IDS_14"})
            text += message(QString::fromLatin1(key));
    }
    return text + message(QStringLiteral("IDS_15")) + serverText;
}

QString TFMain::shutText(const QString& databaseName) const {
    return message(QStringLiteral("IDS_120")).arg(databaseName);
}

QString TFMain::connectionEndedText(const QString& databaseName, Undone undone, bool unreachable) const {
    QStringList what;
    if (undone == Undone::Saved) what << message(QStringLiteral("IDS_135"));
    if (undone == Undone::Backup) what << message(QStringLiteral("IDS_136"));
    // Every save the end left in doubt, until the reconnect finds out: never told as not stored.
    for (const fb::CommitInDoubt& doubt : getZarvelDb()->commitsInDoubt()) {
        if (doubt.what.isEmpty())
            what << message(QStringLiteral("IDS_162"));
        else
            what << message(doubt.stored ? QStringLiteral("IDS_160") : QStringLiteral("IDS_161"))
                        .arg(doubt.what);
    }
    return message(unreachable ? QStringLiteral("IDS_134") : QStringLiteral("IDS_129"))
        .arg(databaseName, what.join(u' '));
}

void TFMain::connectionMade() {
    connectionEndTold_ = false;
    toldInActions_.clear();
    doubtsTold_ = getZarvelDb()->commitsInDoubt().size();
}

bool TFMain::checkUser(const QString& login, const QString& password) {
    const utl::AutoScreenCursor hourglass;
    fb::Database& db = *getZarvelDb();
    if (db.connected()) db.close();
    db.setUserName(login);
    db.setPassword(password);
    db.setRole(QString());
    try {
        db.open();
        connectionMade();
    } catch (const fb::Error& e) {
        switch (e.gdsCode()) {
            case fb::gds::IoError:
            case fb::gds::NetworkError:
            case fb::gds::Unavailable:
                ui::showError(connectErrorText(e.gdsCode(), db.databaseName(), e.message()));
                if (dbPathSettingsHook()) dbPathSettingsHook()();
                setDatabasePath(QStringLiteral("PATH"));
                return false;
            case fb::gds::LoginFailed:
                return false;
            default:
                // Shut or being shut, the database checked no password: its words go to the exception box,
                // so the login window does not call the login wrong.
                if (e.shutDown()) throw core::Exception(shutText(db.databaseName()));
                throw;
        }
    }

    // A refused login reads nothing further: the connection closes on every way out but acceptance.
    bool accepted = false;
    const auto closeUnlessAccepted = qScopeGuard([&] {
        if (!accepted && db.connected()) db.close();
    });

    const QString upperLogin = login.toUpper();
    if (upperLogin == kSysdba) {
        // The server administrator does not work in the program.
        db.close();
        ui::showError(message(QStringLiteral("IDS_16")));
        return false;
    }

    // The login's reads commit nothing: a database whose commits fail (a commit trigger an earlier
    // upgrade left unloadable) still reaches the version check, which tells what to do in words.
    QStringList roleNames;
    {
        ufb::AutoQuery q(QStringLiteral("select RDB$RELATION_NAME\n"
                                        "from RDB$USER_PRIVILEGES\n"
                                        "where RDB$PRIVILEGE='M'\n"
                                        " and RDB$USER=:Usr_N"),
                         db.lookupTransaction());
        q->setParam(QStringLiteral("Usr_N"), upperLogin);
        q->open();
        for (; !q->eof(); q->next())
            roleNames << q->fieldByName(QStringLiteral("RDB$RELATION_NAME")).asString();
    }
    const QString role = chooseRole(roleNames);

    db.close();
    db.setRole(role);
    db.open();

    bool known = false;
    {
        ufb::AutoQuery q(QStringLiteral("select count(*) from AGENTS "
                                        "where UPCASE(AGENT_LOGIN) = cast(:AGENT_LOGIN as varchar(255))"),
                         db.lookupTransaction());
        q->setParam(QStringLiteral("AGENT_LOGIN"), upperLogin);
        q->open();
        known = q->field(0)->asInteger() > 0;
    }
    if (!known) throw core::Exception(message(QStringLiteral("IDS_20")));
    accepted = true;
    acceptedRole_ = role;
    return true;
}

bool TFMain::databaseAccepted() {
    QString refusal;
    std::exception_ptr unreadable;
    try {
        refusal = Common::VersionManager().refusal();
    } catch (const std::exception&) {
        // A database whose version cannot be read is refused too, its reason in the exception box.
        unreadable = std::current_exception();
    }
    if (refusal.isEmpty() && !unreadable) return true;
    // The refused database is closed before its reason is shown, so the caption no longer names it
    // while the box stands.
    fb::Database& db = *getZarvelDb();
    if (db.connected()) db.close();
    updateCaption();
    if (unreadable)
        ui::runGuarded([&unreadable] { std::rethrow_exception(unreadable); });
    else
        ui::showError(refusal);
    return false;
}

void TFMain::setDatabasePath(const QString& key) {
    const QString path = utl::SettingsFile::readString(QStringLiteral("DB"), key, QString());
    if (path.isEmpty()) return;
    fb::Database& db = *getZarvelDb();
    if (db.connected()) db.close();
    db.setDatabaseName(udb::expandDbPath(path));
}

}  // namespace TolvMain
