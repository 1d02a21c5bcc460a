// The display going away (its X server ends) ends the program, from the window system's own loop and
// from a loop of ours that lets messages through as the progress windows do; what was registered to be
// undone on the way out is undone. Each case runs in a child of its own on a private X server.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "platform/os/ExitCleanup.h"
#include "tests/support/PrivateDisplay.h"

namespace {

using tolvtest::ChildEnvironment;
using tolvtest::PrivateDisplay;

const char* const kServerPid = "TOLV_TEST_XSERVER_PID";
const char* const kFolder = "TOLV_TEST_DISPLAY_FOLDER";

// In the child: a window on the private display, a half-written file registered to be removed, and the
// server ended once the window is up; then the waiting the case names.
[[noreturn]] void childLosesItsDisplay(bool ownLoop) {
    const QString partial = QString::fromLocal8Bit(qgetenv(kFolder)) + QStringLiteral("/backup.part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly)) std::exit(10);
    file.write("half");
    file.flush();
    const os::ExitCleanup cleanup([partial] { QFile::remove(partial); });
    QLabel window(QStringLiteral("Архивация базы данных"));
    window.show();
    const pid_t server = static_cast<pid_t>(qgetenv(kServerPid).toLongLong());
    QTimer::singleShot(300, [server] { ::kill(server, SIGTERM); });
    if (ownLoop) {
        // A progress window's way: a step of work, then the messages let through.
        for (;;) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
    }
    QApplication::exec();
    std::exit(0);  // the loop ended without the display's loss being noticed
}

class DisplayLossDeathTest : public ::testing::TestWithParam<bool> {};

TEST_P(DisplayLossDeathTest, TheProgramEndsAndUndoesWhatItRegistered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool ownLoop = GetParam();
    // The child, started afresh, finds the display and the folder in its environment; only this process
    // makes them.
    const bool parent = qEnvironmentVariableIsEmpty(kServerPid);
    std::optional<PrivateDisplay> display;
    std::optional<QTemporaryDir> folder;
    ChildEnvironment env;
    if (parent) {
        display.emplace();
        if (display->display().isEmpty()) GTEST_SKIP() << "no X server to lose";
        folder.emplace();
        env.set("QT_QPA_PLATFORM", "xcb");
        env.set("DISPLAY", display->display().toLocal8Bit());
        env.set(kServerPid, QByteArray::number(display->pid()));
        env.set(kFolder, folder->path().toLocal8Bit());
    }
    EXPECT_EXIT(childLosesItsDisplay(ownLoop), ::testing::ExitedWithCode(1), "X11 connection broke");
    if (parent) EXPECT_FALSE(QFile::exists(folder->filePath(QStringLiteral("backup.part"))));
}

INSTANTIATE_TEST_SUITE_P(Loops, DisplayLossDeathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OwnMessageLoop" : "WindowSystemLoop");
                         });

}  // namespace
