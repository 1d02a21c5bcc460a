// Work undone however the process ends: by its scope, or from the exit handlers when the process ends
// with exit() inside a call, as the window system's library ends it when its display goes away.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <stdexcept>

#include "platform/os/ExitCleanup.h"

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half");
}

// Appends a word to a log file: the order the cleanups ran in, read by the parent process.
void logRun(const QString& log, const char* word) {
    QFile f(log);
    if (f.open(QIODevice::Append)) f.write(QByteArray(word) + ' ');
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

TEST(ExitCleanupTest, AScopeLeftUndoesOnceUnlessDismissed) {
    const int before = os::pendingExitCleanups();
    int undone = 0;
    {
        os::ExitCleanup cleanup([&] { ++undone; });
        EXPECT_EQ(os::pendingExitCleanups(), before + 1);
    }
    EXPECT_EQ(undone, 1);
    {
        os::ExitCleanup cleanup([&] { ++undone; });
        cleanup.dismiss();
        cleanup.dismiss();  // twice is harmless
        EXPECT_EQ(os::pendingExitCleanups(), before);
    }
    EXPECT_EQ(undone, 1);
    // Run by the exit handlers' routine, a cleanup is not run again by its scope.
    {
        os::ExitCleanup cleanup([&] { ++undone; });
        os::runExitCleanups();
        EXPECT_EQ(undone, 2);
        EXPECT_EQ(os::pendingExitCleanups(), 0);
    }
    EXPECT_EQ(undone, 2);
}

// The process ends with exit() while two cleanups are registered and one was dismissed: the two run,
// newest first, a raising one keeps no other from running, and the exit code is the caller's.
TEST(ExitCleanupDeathTest, AnExitInsideACallRunsTheCleanupsStillRegistered) {
    // The child is a fork of this process: it writes and cleans in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString partial = dir.filePath(QStringLiteral("archive.part"));
    const QString kept = dir.filePath(QStringLiteral("done.zip"));
    const QString log = dir.filePath(QStringLiteral("order.log"));
    EXPECT_EXIT(
        {
            touch(partial);
            touch(kept);
            os::ExitCleanup first([&] {
                logRun(log, "first");
                QFile::remove(partial);
            });
            os::ExitCleanup done([&] {
                logRun(log, "done");
                QFile::remove(kept);
            });
            done.dismiss();
            os::ExitCleanup raising([&] {
                logRun(log, "raising");
                throw std::runtime_error("cannot remove");
            });
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(fileText(log), QStringLiteral("raising first"));
}

// A cleanup that asks to end at once still lets the older cleanups run, and then the process ends with
// status 1 before the exit handlers registered ahead of the cleanups (one here writes to the log).
TEST(ExitCleanupDeathTest, AnEndAtOnceRunsTheCleanupsAndSkipsTheEarlierHandlers) {
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    static QString log;
    log = dir.filePath(QStringLiteral("order.log"));
    EXPECT_EXIT(
        {
            std::atexit([] { logRun(log, "library"); });
            os::ExitCleanup older([&] { logRun(log, "older"); });
            os::ExitCleanup service([&] {
                EXPECT_TRUE(os::runningAtExit());
                logRun(log, "service");
                os::endAfterExitCleanups();
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(fileText(log), QStringLiteral("service older"));
}

}  // namespace
