#pragma once
// Handing things to the operating system: opening a file or an address with the desktop's handler,
// starting a program without waiting for it, asking for the computer to be switched off. The opening,
// the starting and the switching off are replaceable, so tests can stand in for the desktop, the programs
// and the power button.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace os {

using OpenHandler = std::function<bool(const QString& path)>;
using PowerOffHandler = std::function<bool(bool reboot, bool force)>;

// Opens the file with the desktop's handler for its type (xdg-open, started and watched as startDetached
// does); false when the opener is missing or could not start. An opener that fails later, however late,
// is told to the launch failure handler.
bool openDocument(const QString& path);
// Installs the handler openDocument calls (an empty one restores the desktop's) and returns the old one.
OpenHandler setOpenHandler(OpenHandler handler);

// Why the desktop could not open a file: its opener (xdg-open) is not installed, or no program is
// known for the file's type.
enum class OpenFailure { NoDesktopOpener, NoProgramForType };
OpenFailure whyNotOpened(const QString& path);

using UrlHandler = std::function<bool(const QString& url)>;

// Opens the address ("mailto:...", "https://...") with the desktop's program for it: the mail program
// or the browser; false when none took it.
bool openUrl(const QString& url);
// Installs the handler openUrl calls (an empty one restores the desktop's) and returns the old one.
UrlHandler setUrlHandler(UrlHandler handler);

struct StartResult {
    bool started = false;
    qint64 processId = 0;
    QString errorText;  // the system's reason when the program could not be started
};

// The program and its arguments, each passed as it is: no quoting, no splitting on blanks or quotes.
using StartHandler = std::function<StartResult(const QString& program, const QStringList& arguments)>;

// Starts the program with the arguments as a process of its own and returns at once. The process is
// watched by the event loop until it ends: when it ends with a failure (a desktop opener finding no
// program for the file, a viewer that cannot read it), whenever that is, the launch failure handler is
// told.
StartResult startDetached(const QString& program, const QStringList& arguments);
// The same for a command line (program and arguments, with double quotes around items that hold blanks).
StartResult startDetached(const QString& commandLine);
// Installs the handler startDetached calls (an empty one restores the system's) and returns the old one.
StartHandler setStartHandler(StartHandler handler);

// A started program that ended with a failure.
struct LaunchFailure {
    QString program;
    QStringList arguments;
    int exitCode = 0;
    bool crashed = false;
    // The window active when the program was started (a QWindow): the one whose action started it; null
    // once that window is gone.
    QPointer<QObject> raisedBy;
};
using LaunchFailureHandler = std::function<void(const LaunchFailure& failure)>;
// Installs who is told of a launch failure (an empty one: nobody but the log) and returns the old one.
LaunchFailureHandler setLaunchFailureHandler(LaunchFailureHandler handler);

// Asks the system to power off or reboot; force ignores programs that would delay it. Returns whether
// the request was accepted.
bool powerOff(bool reboot, bool force);
// Installs the handler powerOff calls (an empty one restores the system's) and returns the old one.
PowerOffHandler setPowerOffHandler(PowerOffHandler handler);

}  // namespace os
