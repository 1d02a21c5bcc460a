/*
 * Starts programs, opens documents and links, and powers the computer off, each through a
 * replaceable handler. The public functions call the handler in force, which begins as the system
 * implementation in the unnamed namespace. A started program is watched through its QProcess
 * object, and a crash or a nonzero exit code is logged and passed to the launch failure handler,
 * if one is set. That report comes after the starting call has returned, so its result tells only
 * whether the program started.
 */
#include "platform/os/Shell.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QWindow>

namespace os {

namespace {

LaunchFailureHandler& launchFailureHandler() {
    static LaunchFailureHandler handler;
    return handler;
}

void tellLaunchFailure(const LaunchFailure& failure) {
    qWarning().noquote() << "The started program failed:" << failure.program << failure.arguments
                         << "exit code" << failure.exitCode << (failure.crashed ? "(crashed)" : "");
    // Without a handler the warning in the log is the only report.
    if (launchFailureHandler()) launchFailureHandler()(failure);
}

// The process stays a child of ours until it ends; its object is deleted then, never before, so
// nothing kills it when the watch is over or the program ends first.
StartResult systemStart(const QString& program, const QStringList& arguments) {
    StartResult result;
    if (program.trimmed().isEmpty()) {
        result.errorText = QStringLiteral("The command line names no program.");
        return result;
    }
    // Has no parent, since a QProcess destroyed while its program runs kills it. After a
    // successful start the finished handler is what deletes it.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The program reads an empty input instead of sharing this process's own.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // Blocks the caller until the program runs or fails to start, for instance because it does not
    // exist.
    if (!process->waitForStarted()) {
        result.errorText = process->errorString();
        delete process;
        return result;
    }
    result.started = true;
    result.processId = process->processId();
    // Its failure is told over the window whose action started it, however late that comes.
    const QPointer<QObject> raisedBy = QGuiApplication::focusWindow();
    // However late it ends: a desktop opener may look for a program for the file for most of a minute
    // before it gives up.
    QObject::connect(
        process, &QProcess::finished, process,
        [process, raisedBy](int exitCode, QProcess::ExitStatus status) {
            // The exit code means nothing after a crash, so the status is looked at as well.
            const bool crashed = status != QProcess::NormalExit;
            if (crashed || exitCode != 0)
                tellLaunchFailure({process->program(), process->arguments(), exitCode, crashed, raisedBy});
            // Deletion is put off to the event loop because the object is still emitting the
            // signal being handled.
            process->deleteLater();
        });
    return result;
}

// True means that xdg-open started, not that the document opened; its later failure goes to the
// launch failure handler. Calls systemStart() directly, so a handler set with setStartHandler()
// does not see this start.
bool desktopOpen(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    return systemStart(opener, {path}).started;
}

bool desktopOpenUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url));
}

// systemd's logind does the work; "-i" overrides the inhibitor locks that programs hold to delay it.
bool systemPowerOff(bool reboot, bool force) {
    QStringList args{reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff")};
    if (force) args.append(QStringLiteral("-i"));
    // Waits for systemctl to end. A command that cannot be started or crashes gives a negative
    // result, which counts as failure too.
    return QProcess::execute(QStringLiteral("systemctl"), args) == 0;
}

OpenHandler& openHandler() {
    static OpenHandler handler = desktopOpen;
    return handler;
}

UrlHandler& urlHandler() {
    static UrlHandler handler = desktopOpenUrl;
    return handler;
}

PowerOffHandler& powerOffHandler() {
    static PowerOffHandler handler = systemPowerOff;
    return handler;
}

}  // namespace

bool openDocument(const QString& path) {
    return openHandler()(path);
}

// Returns the handler that was in force, so a caller can put it back later. An empty one restores
// desktopOpen, so openDocument() finds a callable handler; the setters for links, starts and
// power-off work alike.
OpenHandler setOpenHandler(OpenHandler handler) {
    OpenHandler old = std::move(openHandler());
    openHandler() = handler ? std::move(handler) : OpenHandler(desktopOpen);
    return old;
}

bool openUrl(const QString& url) {
    return urlHandler()(url);
}

UrlHandler setUrlHandler(UrlHandler handler) {
    UrlHandler old = std::move(urlHandler());
    urlHandler() = handler ? std::move(handler) : UrlHandler(desktopOpenUrl);
    return old;
}

StartHandler& startHandler() {
    static StartHandler handler = systemStart;
    return handler;
}

// The path plays no part: the answer depends only on whether xdg-open can be found now.
OpenFailure whyNotOpened(const QString&) {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
               ? OpenFailure::NoDesktopOpener
               : OpenFailure::NoProgramForType;
}

StartResult startDetached(const QString& program, const QStringList& arguments) {
    return startHandler()(program, arguments);
}

StartResult startDetached(const QString& commandLine) {
    // Double quotes keep blanks together: "my tool" in quotes followed by a b gives the program my
    // tool with two arguments.
    QStringList items = QProcess::splitCommand(commandLine);
    if (items.isEmpty()) {
        StartResult result;
        result.errorText = QStringLiteral("The command line names no program.");
        return result;
    }
    const QString program = items.takeFirst();
    // Goes through the other overload, so a replaced start handler receives the command already
    // split.
    return startDetached(program, items);
}

StartHandler setStartHandler(StartHandler handler) {
    StartHandler old = std::move(startHandler());
    startHandler() = handler ? std::move(handler) : StartHandler(systemStart);
    return old;
}

// Unlike the other setters, an empty handler stays empty here, which leaves failures to the log
// alone.
LaunchFailureHandler setLaunchFailureHandler(LaunchFailureHandler handler) {
    LaunchFailureHandler old = std::move(launchFailureHandler());
    launchFailureHandler() = std::move(handler);
    return old;
}

// The handler decides what is done, so a replacement can answer without touching the computer.
bool powerOff(bool reboot, bool force) {
    return powerOffHandler()(reboot, force);
}

PowerOffHandler setPowerOffHandler(PowerOffHandler handler) {
    PowerOffHandler old = std::move(powerOffHandler());
    powerOffHandler() = handler ? std::move(handler) : PowerOffHandler(systemPowerOff);
    return old;
}

}  // namespace os
