#pragma once
// Python as an independent reader of the files the tests write: a script given its arguments, its
// printed lines as the answer.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tolvtest {

// Runs `python3 -c script args...` and returns the lines it printed; a script that fails or does not
// end in time fails the test with its error text.
inline QStringList pythonLines(const QString& script, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << "python3 did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace tolvtest
