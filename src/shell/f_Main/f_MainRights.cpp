// The main window's rights after a login, the reconnect that reloads everything, the change of user,
// the hidden switch to the second database and the lock.

#include <QAction>
#include <QDebug>

#include "MainData.h"
#include "SettingsUnit.h"
#include "U_AutomateHelper.h"
#include "U_LoggedUser.h"
#include "f_Main.h"
#include "kv_FbDbIni.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Form.h"
#include "u_PercCalc.h"
#include "u_TolvGlobal.h"

namespace TolvMain {

namespace {

// The PERMISSION keys that open single actions to agents, in the order they are read.
const struct {
    const char* key;
    const char* action;
} kPermissions[] = {
    {"CanAgentEditGoldTarif", "A_GoldTariff"},
    {"CanAgentMakeActs", "a_Acts"},
    {"CanAgentMakeGeneralReport", "A_genRep"},
    {"CanAgentMakeOtherReps", "OtherReportsAct"},
    {"CanAgentMakeExpReport", "A_repAccruals"},
    {"CanAgentMakePercReport", "A_repAccrualsPerc"},
    {"CanAgentWorkWithInventReport", "ShowInventReport"},
    {"CanAgentMakeAddServicesRep", "a_AddServiceRep"},
    {"CanAgentMakeSpreadsheetRep", "a_FilialSpreadSheet"},
    {"CanAgentExpExcelContracts", "a_Export2ExcelContracts"},
    {"CanAgentExpExcelSubject", "a_Export2ExcelSubjs"},
    {"CanAgentExportData", "a_ExportPenalty"},
    {"CanAgentImportData", "a_ImportPenalty"},
    {"CanAgentSeeExpHistory", "a_ExportHistory"},
    {"CanAgentSeeImpHistory", "a_ImportHistory"},
    {"CanAgentDoDataDump", "a_DataDump"},
};

}  // namespace

void TFMain::applyRights() {
    const bool master = VuxSecur::isMaster();
    for (QAction* a : actionList) {
        if (a->property("Tag").toInt() != 1) continue;
        a->setVisible(master);
        a->setEnabled(master);
    }
    if (!master) {
        for (const auto& p : kPermissions) {
            const bool open =
                udb::dbIniReadBool(QStringLiteral("PERMISSION"), QString::fromLatin1(p.key), false);
            QAction* a = action(QString::fromLatin1(p.action));
            a->setVisible(open);
            a->setEnabled(open);
        }
    }
    updateCaption();
    TolvGlobal::setCurrencyNaming();
    restoreDetailGridLayouts();
    QAction* backup = action(QStringLiteral("a_RunBackup"));
    backup->setVisible(isBackupAvailable());
    action(QStringLiteral("a_CheckBackup"))->setEnabled(backup->isVisible());
    gridTextHandler.reset();
    gridTextHandler = std::make_unique<GridMessageHandler>(gr_Contracts);
}

void TFMain::ReconnectActExecute() {
    reconnectAt(listsMade_ && globalVersionConfig() ? currentContractId() : 0);
}

bool TFMain::reconnectAt(int contractId) {
    const utl::AutoScreenCursor hourglass;
    fb::Database& db = *getZarvelDb();
    try {
        freeGlobalLists();
        try {
            if (db.connected()) db.close();
        } catch (const fb::Error& e) {
            // A connection that ended under the program is let go with its error: it is gone all the same.
            if (!db.endedBy(e)) throw;
        }
        // The settings stored in the database are read again too: others may have changed them.
        udb::dbIniDropCache();
        // So are the directory names cached by id: they are read in the interface language of the
        // moment (a switch of language reconnects) and from the database now opened.
        udb::getFieldCache(QStringLiteral("!"), QString(), QString(), QString());
        db.open();
        connectionMade();
    } catch (const std::exception& e) {
        // Nothing may run without the lists: the error, then a new login; its Cancel ends the program.
        freeGlobalLists();
        ui::showError(reconnectFailureText(e));
        if (!reloginOrEnd(QStringLiteral("PATH"))) return false;
    }
    // The database may have changed since the login (an upgrade run on it meanwhile): it is checked
    // again before the working user and the lists are read from it.
    if (!databaseAccepted()) {
        endWithoutDatabase();
        return false;
    }
    VuxSecur::reloadAgent();
    createGlobalLists();
    TolvLogic::PercCalc::scClearCache(-1);
    openContractListAt(contractId);
    tellCommitsInDoubt();
    return true;
}

void TFMain::tellCommitsInDoubt() {
    fb::Database& db = *getZarvelDb();
    const std::vector<fb::CommitInDoubt> doubts = db.takeCommitsInDoubt();
    doubtsTold_ = db.commitsInDoubt().size();
    QStringList found;
    for (const fb::CommitInDoubt& doubt : doubts) {
        // One the program cannot look for was told with where to look, when the end met it.
        if (!doubt.stored) continue;
        try {
            const std::unique_ptr<fb::Transaction> look =
                udb::createTransaction(&db, udb::TransactionKind::ReadOnly);
            const bool stored = doubt.stored(*look);
            look->commit();
            found << message(stored ? QStringLiteral("IDS_163") : QStringLiteral("IDS_164")).arg(doubt.what);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Whether a save in doubt is stored could not be read:"
                                 << QString::fromUtf8(e.what());
            found << message(QStringLiteral("IDS_165")).arg(doubt.what);
        }
    }
    if (!found.isEmpty()) ui::showWarning(found.join(QStringLiteral("\n\n")));
}

QString TFMain::reconnectFailureText(const std::exception& e) const {
    const fb::Database& db = *getZarvelDb();
    const auto* error = dynamic_cast<const fb::Error*>(&e);
    if (error && error->shutDown()) return shutText(db.databaseName());
    // The server or the way to it gone, as a login meets it.
    if (error && (error->gdsCode() == fb::gds::NetworkError || error->gdsCode() == fb::gds::Unavailable ||
                  error->gdsCode() == fb::gds::IoError))
        return connectErrorText(error->gdsCode(), db.databaseName(), error->message());
    if (error && error->connectionEnded()) return connectionEndedText(db.databaseName());
    if (const auto* own = dynamic_cast<const core::Exception*>(&e)) return own->message();
    return QString::fromUtf8(e.what());
}

bool TFMain::reloginOrEnd(const QString& pathKey) {
    fb::Database& db = *getZarvelDb();
    if (db.connected()) db.close();
    setDatabasePath(pathKey);
    // The rights of the next login are read from the database it opens, maybe another one.
    udb::dbIniDropCache();
    return loginOrEnd();
}

bool TFMain::loginOrEnd() {
    // A database the check refused is closed again: such a login counts as none, as at the start.
    if (loginDialog.execute() && hasDatabase()) return true;
    endWithoutDatabase();
    return false;
}

bool TFMain::hasDatabase() const {
    return getZarvelDb()->connected();
}

void TFMain::endWithoutDatabase() {
    // Nothing may work on without a database: the lists of the last one go with it.
    if (listsMade_) freeGlobalLists();
    ui::requestTerminate();
}

void TFMain::ReloginActExecute() {
    if (!reloginOrEnd(QStringLiteral("PATH"))) return;
    ReconnectActExecute();
}

void TFMain::Relogin2ActExecute() {
    if (!reloginOrEnd(QStringLiteral("PATH2"))) return;
    ReconnectActExecute();
}

void TFMain::ShowSettingsActExecute() {
    const QString defaults = QStringLiteral("DEFAULTS");
    const QString calcExchange = QStringLiteral("CalcExchange");
    const bool before = udb::dbIniReadBool(defaults, calcExchange, false);
    TSettingsForm::scShowAllSettings();
    // A changed path logs in again: its refusal or Cancel leaves nothing to read, the program is ending.
    if (!hasDatabase()) return;
    updateCaption();
    if (udb::dbIniReadBool(defaults, calcExchange, false) != before) recalcDebt();
}

void TFMain::LockAppActExecute() {
    loginDialog.lockMode = true;
    const bool opened = loginDialog.execute();
    loginDialog.lockMode = false;
    if (!opened) ui::requestTerminate();
}

}  // namespace TolvMain
