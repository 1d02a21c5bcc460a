#pragma once
// A private Firebird server on a free loopback port for one test, with its own security database,
// stopped when the object goes. Its passwords are made when the tests run: none is written in a source.

#include <QString>
#include <QTemporaryDir>

namespace tolvtest {

class PrivateServer {
public:
    // How the server's connections travel: encrypted, as a server is set up by default, or plain, for a
    // relay that reads what passes (tests/support/HeldRelay: a commit's answer lost on its way).
    enum class Wire { Encrypted, Plain };
    // timeZone: the server's own clock zone (TZ, POSIX form, e.g. "XYZ-09:30"), for a test that needs
    // the server's date to differ from the workstation's or its midnight near; the machine's zone when
    // empty.
    explicit PrivateServer(const QString& timeZone = QString(), Wire wire = Wire::Encrypted);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool started() const { return started_; }
    // Stops the server as its end does, its folder and databases kept: for a test of a server gone.
    void stop();
    // Starts the stopped server again on its port, its users and databases as they were; false when it
    // did not start (error() says why).
    bool restart();
    // Why it did not start.
    const QString& error() const { return error_; }
    int port() const { return port_; }
    // "127.0.0.1/port": the server part of database and service names.
    QString host() const;
    // "127.0.0.1/port:<folder>/<file>", a database in the server's own folder.
    QString databaseUrl(const QString& fileName) const;
    // A copy of the database file in the server's folder, made the server's own; its name for the
    // server. A prepared database is there at once, where building one through the server takes a while.
    QString placeDatabase(const QString& source, const QString& fileName) const;
    // SYSDBA's password, one per test process.
    static QString sysdbaPassword();
    // A new password for a user the test creates on the server.
    static QString newPassword();

private:
    QTemporaryDir dir_;
    QString script_;
    int port_ = 0;
    bool started_ = false;
    QString error_;
};

}  // namespace tolvtest
