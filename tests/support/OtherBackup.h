#pragma once
// Another backup of a database on a private server, at work beside the one a test stops: another
// workstation's (this program's client library, a service attachment of its own) or the owner's own gbak
// through the service manager, each streamed here. It waits once its stream has begun, until let go, so
// that a test knows it is at work when it lets it go on; then it runs to its end, its stream kept for a
// restore.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fb/Error.h"
#include "platform/fb/Service.h"
#include "tests/support/PrivateServer.h"

namespace tolvtest {

class OtherBackup {
public:
    enum class By { AnotherWorkstation, OwnersGbak };

    // host: the server as PrivateServer::host() names it; path: the database's path there.
    OtherBackup(By by, const QString& host, const QString& path) {
        thread_ = std::thread([this, by, host, path] {
            if (by == By::AnotherWorkstation)
                runService(host, path);
            else
                runGbak(host, path);
            const std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~OtherBackup() { end(); }
    OtherBackup(const OtherBackup&) = delete;
    OtherBackup& operator=(const OtherBackup&) = delete;

    // Whether its stream has begun within minutes: it is at work on the server, waiting to be let go.
    bool streaming() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::minutes(2), [this] { return streaming_ || ended_; });
        return streaming_;
    }
    // Lets it run on to its end.
    void letGo() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Lets it go and waits for its end.
    void end() {
        letGo();
        if (thread_.joinable()) thread_.join();
    }
    // Once ended: whether it came whole, or what failed it.
    bool whole() const { return whole_; }
    const QString& failure() const { return failure_; }
    // Its stream restored into a file by this computer's engine; false when stopped.
    bool restoreInto(const QString& copy) const {
        fb::Service local;
        local.attach();
        qsizetype given = 0;
        return local.restore(
            [&](char* buffer, qsizetype max) {
                const qsizetype n = std::min(max, stream_.size() - given);
                std::copy_n(stream_.constData() + given, n, buffer);
                given += n;
                return n;
            },
            copy);
    }

private:
    // A piece of the stream came: the first one makes it wait until let go.
    void took(const QByteArray& piece) {
        stream_ += piece;
        std::unique_lock lock(mutex_);
        streaming_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    void runService(const QString& host, const QString& path) {
        try {
            fb::Service service;
            service.setServerName(host);
            service.setPassword(PrivateServer::sysdbaPassword());
            service.attach();
            whole_ = service.backup(
                path, [this](const char* data, qsizetype size) { took(QByteArray(data, size)); });
        } catch (const fb::Error& e) {
            failure_ = e.fullText();
        }
    }
    // gbak writes the backup to its standard output, read here as it comes.
    void runGbak(const QString& host, const QString& path) {
        QProcess gbak;
        gbak.start(QStringLiteral("gbak"),
                   {QStringLiteral("-b"), QStringLiteral("-se"), host + QStringLiteral(":service_mgr"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                    PrivateServer::sysdbaPassword(), path, QStringLiteral("stdout")});
        while (gbak.waitForReadyRead(-1)) {
            const QByteArray piece = gbak.readAllStandardOutput();
            if (!piece.isEmpty()) took(piece);
        }
        gbak.waitForFinished(-1);
        stream_ += gbak.readAllStandardOutput();
        whole_ = gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
        if (!whole_) failure_ = QString::fromLocal8Bit(gbak.readAllStandardError()).trimmed();
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool streaming_ = false;
    bool released_ = false;
    bool ended_ = false;
    bool whole_ = false;
    QByteArray stream_;
    QString failure_;
};

}  // namespace tolvtest
