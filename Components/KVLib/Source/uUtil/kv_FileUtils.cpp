#include "kv_FileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "kv_DateUtl.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "kv_settingsFileState.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Notice.h"
#include "platform/os/Host.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"

namespace FileUtils {

namespace {

// The file is named whole and its folder apart, so that the user can find it without the program.
QString notOpenedText(const QString& path, const QString& why) {
    const QFileInfo file(path);
    return kvtr::tr("kv_FileUtils.notOpened", u"Файл записан:\n%1\nи не открыт: %2.\nОн лежит в папке:\n%3")
        .arg(QDir::toNativeSeparators(file.absoluteFilePath()), why,
             QDir::toNativeSeparators(file.absolutePath()));
}

}  // namespace

QString findViewer(const QString& command) {
    if (!command.contains(u'/')) return QStandardPaths::findExecutable(command);
    const QFileInfo file(QDir(os::programDir()).filePath(command));  // an absolute path stays as it is
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

void WinExec(const QString& path) {
    if (!QFileInfo::exists(path))
        throw core::Exception(QStringLiteral("file not found - FileUtils::WinExec() : ") + path);
    // A program that fails after its start is told by the launch failure handler, whenever it fails; one
    // that is missing or cannot start is told here, with the file, which is written all the same.
    const QString command =
        utl::settingsFileInitialized()
            ? utl::SettingsFile::readString(QStringLiteral("Reports"), QStringLiteral("DOCVIEWER"), QString())
                  .trimmed()
            : QString();
    if (!command.isEmpty()) {
        const QString viewer = findViewer(command);
        if (viewer.isEmpty()) {
            ui::showWarning(notOpenedText(
                path, kvtr::tr("kv_FileUtils.viewerMissing", u"программа %1 не найдена").arg(command)));
            return;
        }
        // The file is one argument as it is: quotes or blanks in its folder reach no shell.
        const os::StartResult started = os::startDetached(viewer, {path});
        if (!started.started)
            ui::showWarning(notOpenedText(
                path, kvtr::tr("kv_FileUtils.viewerNotStarted", u"программа %1 не запустилась: %2")
                          .arg(viewer, started.errorText)));
        return;
    }
    if (!os::openDocument(path)) {
        const QString why =
            os::whyNotOpened(path) == os::OpenFailure::NoDesktopOpener
                ? kvtr::tr("kv_RtfUtil.noDesktopOpener",
                           u"на компьютере нет программы xdg-open, которой рабочий стол открывает документы")
                : kvtr::tr("kv_FileUtils.noProgram",
                           u"на компьютере нет программы, которая открывает такие файлы");
        ui::showWarning(notOpenedText(path, why));
    }
}

void reportLaunchFailure(const os::LaunchFailure& failure) {
    // The file is the last argument of every opener and viewer the program starts.
    const QString file = failure.arguments.isEmpty() ? QString() : failure.arguments.last();
    const QString program = QFileInfo(failure.program).fileName();
    // xdg-open ends with 3 when the desktop knows no program for the file's type.
    const QString why =
        program == QLatin1String("xdg-open") && failure.exitCode == 3 && !failure.crashed
            ? kvtr::tr("kv_FileUtils.noProgram",
                       u"на компьютере нет программы, которая открывает такие файлы")
            : kvtr::tr("kv_FileUtils.programFailed", u"программа %1 завершилась с ошибкой (код %2)")
                  .arg(failure.program)
                  .arg(failure.crashed ? QStringLiteral("-") : QString::number(failure.exitCode));
    // It may come long after the action that started the program, over whatever the user does now: a
    // notice that waits for nobody, over the window of that action while it is still open.
    ui::showNotice(notOpenedText(file, why), ui::MsgType::Warning, failure.raisedBy.data());
}

ProcessInformation WinExecAndWait(const QString& commandLine, int /*showWindow*/, bool /*newConsole*/) {
    const os::StartResult started = os::startDetached(commandLine);
    if (!started.started)
        throw core::Exception(QStringLiteral("FileUtils::WinExecAndWait(): Can't run the process - ") +
                              commandLine + u'\n' + started.errorText);
    return ProcessInformation{started.processId};
}

QString datedFileName(const QString& folder, const QString& fileName, core::DateTime dateTime) {
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QString dated = base + u'_' + utl::DateUtl::dateTimeStamp(dateTime, true) + extension;
    return folder.isEmpty() ? dated : folder + u'/' + dated;
}

QString getEnvVar(const QString& name, bool mustExist) {
    const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
    if (value.isEmpty() && mustExist)
        throw core::Exception(QStringLiteral("Environment variable '") + name +
                              QStringLiteral("' not defined"));
    return value;
}

bool shutdownComputer(bool reboot, bool force) {
    return os::powerOff(reboot, force);
}

QString hostName() {
    return os::hostName();
}

QString hostAddress() {
    return os::hostAddress();
}

}  // namespace FileUtils
