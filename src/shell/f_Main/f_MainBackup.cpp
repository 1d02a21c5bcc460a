// The main window's backup: the backup action, its folder and the daily check.
#include <QAction>
#include <QFileInfo>

#include "MainData.h"
#include "f_Main.h"
#include "kvF_Zipper.h"
#include "kv_FbDbArchiver.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/ui/Words.h"

namespace TolvMain {

namespace {

QString backupDir() {
    return utl::SettingsFile::readString(QStringLiteral("Backup"), QStringLiteral("BackupDir"), QString());
}

// The database of the session: the one its login opened ("PATH" or the second one, "PATH2"), not
// whatever the settings file names now.
ufb::DbArchiver archiver() {
    return ufb::DbArchiver(getZarvelDb()->databaseName(), backupDir());
}

}  // namespace

void TFMain::addBackupTexts() {
    static const kvtr::Text texts[] = {
        {"IDS_76",
         u"Резервная копия базы данных не выполнена. \\nВыполнить резервное копирование базы данных?",
         u"Резервна копія бази даних не виконана. \\nВиконати резервування бази даних?"},
        {"IDS_88", u"Задайте папку для резервных копий Базы Данных",
         u"Задайте папку для резервних копій Бази Даних"},
        {"IDS_89", u"Папка резервных копий недоступна\\n", u"Папка резервних копій недоступна\\n"},
        {"backupNotWritten", u"Резервная копия в папку «%1» не записана.\\n\\nВыбрать для неё другую папку?",
         u"Резервну копію в папку «%1» не записано.\\n\\nВибрати для неї іншу папку?"},
    };
    texts_.addMessages(texts);
}

void TFMain::connectBackupActions() {
    installZipProgressWindow();
    connect(action(QStringLiteral("a_RunBackup")), &QAction::triggered, this,
            [this] { guarded([this] { a_RunBackupExecute(); }); });
    connect(action(QStringLiteral("a_CheckBackup")), &QAction::triggered, this,
            [this] { guarded([this] { a_CheckBackupExecute(); }); });
}

bool TFMain::isBackupAvailable() const {
    return archiver().isLocalDb();
}

bool TFMain::ensureBackupDir() {
    const QString dir = backupDir();
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) return true;
    return chooseBackupDir();
}

bool TFMain::chooseBackupDir() {
    const std::optional<QString> chosen =
        ui::chooseFolder(message(QStringLiteral("IDS_88")), backupDir(), true);
    if (!chosen) return false;
    if (!chosen->isEmpty() && QFileInfo(*chosen).isDir()) {
        utl::SettingsFile::writeString(QStringLiteral("Backup"), QStringLiteral("BackupDir"), *chosen);
        return true;
    }
    ui::dialogs().message(message(QStringLiteral("IDS_89")) + *chosen, ui::MsgType::Error, ui::Button::Ok,
                          QString());
    return false;
}

void TFMain::a_RunBackupExecute() {
    if (!ensureBackupDir()) return;
    // Read while the list is open: closing the connection closes it.
    const int contractId = listsMade_ && globalVersionConfig() ? currentContractId() : 0;
    fb::Database& db = *getZarvelDb();
    for (;;) {
        {
            const utl::AutoScreenCursor hourglass;
            try {
                if (db.connected()) db.close();
            } catch (const fb::Error& e) {
                // A connection that ended under the program is let go with its error: the backup asks the
                // server itself, and tells what it finds.
                if (!e.connectionEnded()) throw;
            }
        }
        ufb::DbArchiver backup = archiver();
        bool turnComp = false;
        // A failure passes on with the connection closed: the reconnect action opens it again. A server
        // that ended the backup's connection, or cannot be reached, is told as every connection gone is,
        // saying that no backup was made.
        bool written = false;
        try {
            written = backup.doArchiveDbFile(turnComp);
        } catch (const std::exception& e) {
            if (tellConnectionGone(e, Undone::Backup)) return;
            throw;
        }
        if (turnComp) {
            // The computer is going off over a written archive: the program ends.
            close();
            return;
        }
        // Closing the connection closed every list on it: they are made anew, the contract list with
        // the search panel's filter on the contract that was current.
        reconnectAt(contractId);
        // A backup that wrote nothing (its disks had not the room, its folder went, the user stopped it)
        // may go to another folder at once, rather than to the same one at the next try.
        if (written) return;
        const QString question =
            ui::fillIn(message(QStringLiteral("backupNotWritten")), {backup.backupDir()});
        if (ui::dialogs().message(question, ui::MsgType::Confirmation, ui::Button::Yes | ui::Button::No,
                                  QString()) != ui::ModalResult::Yes ||
            !chooseBackupDir())
            return;
    }
}

void TFMain::a_CheckBackupExecute() {
    if (!isBackupAvailable()) return;
    if (!utl::SettingsFile::readBool(QStringLiteral("Backup"), QStringLiteral("checkYesterdayBackup"), true))
        return;
    if (archiver().checkYesterdayBackup()) return;
    if (ui::dialogs().message(message(QStringLiteral("IDS_76")), ui::MsgType::Warning,
                              ui::Button::Yes | ui::Button::No, QString()) == ui::ModalResult::Yes) {
        action(QStringLiteral("a_RunBackup"))->trigger();
    }
}

}  // namespace TolvMain
