// The requests from outside to end the program reach it on its own thread, from the event loop, with
// the signal's number, and what the signals did before is back once the catching ends. A write to a
// peer that went away fails instead of ending the process.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/os/TerminationSignals.h"

namespace {

// What the signal did before the test, put back after it.
class SavedAction {
public:
    explicit SavedAction(int signal) : signal_(signal) { ::sigaction(signal, nullptr, &saved_); }
    ~SavedAction() { ::sigaction(signal_, &saved_, nullptr); }
    SavedAction(const SavedAction&) = delete;
    SavedAction& operator=(const SavedAction&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

void (*currentHandler(int signal))(int) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// Runs the loop until the condition holds; a minute only ends a test whose condition never comes.
void runLoopUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(TerminationSignalsTest, EachSignalReachesTheCallbackOnThisThreadAndTheFirstIsKept) {
    struct Case {
        const char* name;
        std::vector<int> sent;
    };
    const std::vector<Case> cases = {
        {.name = "the session ends", .sent = {SIGTERM}},
        {.name = "Ctrl+C at the terminal", .sent = {SIGINT}},
        {.name = "the terminal closed", .sent = {SIGHUP}},
        // A session manager sends SIGTERM and SIGHUP together: both are heard, the first one counts.
        {.name = "two at once", .sent = {SIGTERM, SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedAction term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
        std::vector<int> heard;
        std::vector<bool> onThisThread;
        const os::TerminationSignals catcher([&](int signal) {
            heard.push_back(signal);
            onThisThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        });
        EXPECT_EQ(catcher.received(), 0);
        for (const int signal : c.sent) ASSERT_EQ(::raise(signal), 0);
        // Nothing runs inside the handler: the callback waits for the loop.
        EXPECT_TRUE(heard.empty());
        runLoopUntil([&] { return heard.size() >= c.sent.size(); });
        EXPECT_EQ(heard, c.sent);
        EXPECT_EQ(onThisThread, std::vector<bool>(c.sent.size(), true));
        EXPECT_EQ(catcher.received(), c.sent.front());
    }
}

TEST(TerminationSignalsTest, ASignalFromAnotherThreadWakesTheLoopThatWaits) {
    const SavedAction term(SIGTERM);
    int heard = 0;
    const os::TerminationSignals catcher([&](int signal) {
        heard = signal;
        QCoreApplication::exit(0);
    });
    // The loop sleeps in its wait; the signal alone must end it, as a kill from outside does.
    QThread* sender = QThread::create([] {
        QThread::msleep(100);
        ::kill(::getpid(), SIGTERM);
    });
    sender->start();
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    sender->wait();
    delete sender;
    EXPECT_EQ(heard, SIGTERM);
}

TEST(TerminationSignalsTest, WhatTheSignalsDidBeforeIsBackWhenTheCatchingEnds) {
    const SavedAction term(SIGTERM), interrupt(SIGINT), hangUp(SIGHUP);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_IGN);
    {
        const os::TerminationSignals catcher([](int) {});
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            EXPECT_NE(currentHandler(signal), SIG_IGN) << signal;
            EXPECT_NE(currentHandler(signal), SIG_DFL) << signal;
        }
    }
    EXPECT_EQ(currentHandler(SIGTERM), SIG_IGN);
    EXPECT_EQ(currentHandler(SIGINT), SIG_DFL);
    EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
}

TEST(TerminationSignalsTest, OneCatcherAtATimeAndALaterOneHearsOnlyItsOwnSignals) {
    const SavedAction term(SIGTERM), hangUp(SIGHUP);
    std::vector<int> first, second;
    {
        const os::TerminationSignals catcher([&](int signal) { first.push_back(signal); });
        EXPECT_THROW(os::TerminationSignals([](int) {}), core::Exception);
        // A signal the first one never lived to read out of its pipe.
        ::raise(SIGHUP);
    }
    const os::TerminationSignals catcher([&](int signal) { second.push_back(signal); });
    ::raise(SIGTERM);
    runLoopUntil([&] { return !second.empty(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, std::vector<int>{SIGTERM});
    EXPECT_EQ(catcher.received(), SIGTERM);
}

// In the child: a write to a pipe nobody reads any more, as to an X server that has ended.
[[noreturn]] void childWritesToAGonePeer() {
    os::ignoreBrokenPipes();
    int fds[2];
    if (::pipe(fds) != 0) std::_Exit(2);
    ::close(fds[0]);
    const ssize_t written = ::write(fds[1], "x", 1);
    if (written != -1 || errno != EPIPE) std::_Exit(3);
    // A process the program starts gets the default back, or a pipeline it runs would not end.
    QProcess child;
    child.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("grep SigIgn /proc/self/status")});
    if (!child.waitForFinished(10000)) std::_Exit(4);
    const QByteArray ignored = child.readAllStandardOutput().split('\t').value(1).trimmed();
    const quint64 mask = ignored.toULongLong(nullptr, 16);
    std::_Exit((mask & (1ULL << (SIGPIPE - 1))) != 0 ? 5 : 0);
}

TEST(TerminationSignalsDeathTest, AWriteToAGonePeerFailsAndEndsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childWritesToAGonePeer(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
