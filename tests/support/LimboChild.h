#pragma once
// A transaction left in limbo, as a client leaves it that prepared it (the first phase of a two-phase
// commit) and went: the test program runs a disabled test of its own as a child process, which does its
// writes, prepares and ends at once, without its engine's shutdown.

#include <firebird/Interface.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace tolvtest {

// In the child: prepares the transaction after its writes, tells its number and ends the process.
[[noreturn]] inline void prepareAndGo(fb::Transaction& t) {
    fb::Statement number(&t);
    number.setSql(QStringLiteral("select current_transaction from RDB$DATABASE"));
    number.execute();
    number.fetch();
    const QString prepared = number.value(0).toText();
    number.close();
    Firebird::ThrowStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
    t.handle()->prepare(&status, 0, nullptr);
    std::printf("LIMBO-PREPARED %s\n", qPrintable(prepared));
    std::fflush(stdout);
    ::_exit(0);
}

// In the test: runs the child test (its full name) with the variables given; the number of the
// transaction it left in limbo, as gfix -list shows it. A child that said none fails the test.
inline QString leaveInLimbo(const char* childTest,
                            const std::vector<std::pair<QString, QString>>& variables) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) env.insert(name, value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=") + QLatin1String(childTest)});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromLatin1(child.readAllStandardOutput());
    const qsizetype at = said.indexOf(QStringLiteral("LIMBO-PREPARED "));
    EXPECT_GE(at, 0) << said.toStdString();
    return at < 0 ? QString() : said.mid(at + 15).section(u'\n', 0, 0).trimmed();
}

}  // namespace tolvtest
