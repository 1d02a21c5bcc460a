#include "dm_Reps.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "kv_FileUtils.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/DateTime.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"

namespace TolvReports {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_3", u"Программа просмотра *.pr отчетов не найдена\n",
     u"Програма перегляду *.pr звітів не знайдена \n"},
};

// The window-show code the viewer is started with (a normal window).
constexpr int kShowNormal = 1;

int interfaceLanguage() {
    return utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
}

}  // namespace

QString dmRepsText(const char* key, int language) {
    for (const kvtr::Text& t : kTexts)
        if (qstrcmp(t.key, key) == 0) return QString::fromUtf16(language == 2 ? t.uk : t.ru);
    return QString::fromLatin1(key);
}

QString viewerCommand() {
    const QString command =
        utl::SettingsFile::readString(QStringLiteral("Reports"), QStringLiteral("VIEWER"), QString())
            .trimmed();
    return command.isEmpty() ? QStringLiteral("xdg-open") : command;
}

QString findViewer(const QString& command) {
    if (!command.contains(u'/')) return QStandardPaths::findExecutable(command);
    const QFileInfo file(QDir(os::programDir()).filePath(command));  // an absolute path stays as it is
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

bool showReportInViewer(preport::Report& report, bool prepare) {
    if (prepare && !report.prepare()) return false;
    if (!report.isPrepared()) return false;
    const QString file = FileUtils::datedFileName(
        utl::SettingsFile::tempDir(), report.name() + QStringLiteral(".pdf"), core::DateTime::now());
    report.savePdf(file);
    const QString command = viewerCommand();
    const QString viewer = findViewer(command);
    if (viewer.isEmpty()) {
        ui::showError(dmRepsText("IDS_3", interfaceLanguage()) + command);
        return false;
    }
    FileUtils::WinExecAndWait(u'"' + viewer + QStringLiteral("\" \"") + file + u'"', kShowNormal, true);
    return true;
}

}  // namespace TolvReports
