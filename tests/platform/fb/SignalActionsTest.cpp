// The client library takes SIGINT and SIGTERM at its first call and, on either, shuts every connection
// down under the running process. This layer keeps what the process chose for them: its own handler
// hears the signal and the connection still works, and without one the signal ends the process as it
// would without the library. Each case runs in a child started afresh, where the first call is the
// test's.

#include <gtest/gtest.h>

#include <signal.h>

#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace {

volatile sig_atomic_t heard = 0;

void noteSignal(int signal) {
    heard = signal;
}

void exec(fb::Database& db, const QString& sql) {
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(sql);
    q.execute();
    t.commit();
}

[[noreturn]] void fail(int code, const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(code);
}

// In the child: the first connection of the process, then the signal the case sends.
[[noreturn]] void childConnectsThenGets(int signal, bool ownHandler) {
    // Without a handler the case is the default action's: a child of a shell's background job inherits
    // SIGINT ignored.
    ::signal(signal, ownHandler ? noteSignal : SIG_DFL);
    QTemporaryDir dir;
    fb::Database db(dir.filePath(QStringLiteral("signals.fdb")));
    db.setForcedWrites(false);
    db.create();
    ::raise(signal);
    if (ownHandler && heard != signal) fail(3, "the process's handler did not hear the signal");
    // The library's shutdown, had it started, runs on a thread of its own and takes a moment.
    QThread::msleep(1000);
    try {
        exec(db, QStringLiteral("create table T (ID integer)"));
        exec(db, QStringLiteral("insert into T values (1)"));
        db.close();
    } catch (const fb::Error& e) {
        fail(4, e.what());
    }
    std::_Exit(0);
}

struct Case {
    const char* name;
    int signal;
    bool ownHandler;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class SignalActionsDeathTest : public ::testing::TestWithParam<Case> {};

TEST_P(SignalActionsDeathTest, WhatTheProcessChoseStandsOverTheFirstConnection) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    if (c.ownHandler)
        EXPECT_EXIT(childConnectsThenGets(c.signal, true), ::testing::ExitedWithCode(0), "");
    else
        EXPECT_EXIT(childConnectsThenGets(c.signal, false), ::testing::KilledBySignal(c.signal), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalActionsDeathTest,
    ::testing::Values(Case{.name = "TermToTheProgramsHandler", .signal = SIGTERM, .ownHandler = true},
                      Case{.name = "IntToTheProgramsHandler", .signal = SIGINT, .ownHandler = true},
                      Case{.name = "TermEndsAProcessWithoutOne", .signal = SIGTERM, .ownHandler = false},
                      Case{.name = "IntEndsAProcessWithoutOne", .signal = SIGINT, .ownHandler = false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
