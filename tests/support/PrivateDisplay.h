#pragma once
// For tests whose child process loses its display: a private X server on a free display, ended with
// the object, and the environment a re-started child of a death test reads, restored afterwards.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <tuple>
#include <vector>

namespace tolvtest {

// An empty display() when no X server could be started (none installed).
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
        // The server writes the display number it took to the descriptor given.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000)) return;
        QByteArray out;
        while (!out.contains('\n') && server_.waitForReadyRead(10000)) out += server_.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) display_ = u':' + QString::number(number);
    }
    ~PrivateDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const QString& display() const { return display_; }
    qint64 pid() const { return server_.processId(); }

private:
    QProcess server_;
    QString display_;
};

// Sets the environment a re-started child of a death test reads, and restores it.
class ChildEnvironment {
public:
    ChildEnvironment() = default;
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;
    void set(const char* name, const QByteArray& value) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        qputenv(name, value);
    }
    ~ChildEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (std::get<1>(*it))
                qputenv(std::get<0>(*it), std::get<2>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<const char*, bool, QByteArray>> saved_;
};

}  // namespace tolvtest
