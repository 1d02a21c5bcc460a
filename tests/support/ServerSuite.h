#pragma once
// A suite on a database of a private Firebird server, made from the schema and set as the program's
// database with its change transaction; and a second workstation in a process of its own, the row
// holder, that locks what a select finds and stores once told to go. The target defines TOLV_ROW_HOLDER
// as the holder's path.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"

namespace tolvtest {

class ServerSuite : public ::testing::Test {
protected:
    // The server started and the database built under the file name; a server that did not start
    // leaves everything unset (each test then fails on started()).
    static void openServerDatabase(const QString& fileName) {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(fileName);
        TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        connection = std::make_unique<ProgramConnection>(url, QStringLiteral("SYSDBA"),
                                                         PrivateServer::sysdbaPassword());
        db = &connection->db();
        change = &connection->changeTransact();
    }
    static void closeServerDatabase() {
        change = nullptr;
        db = nullptr;
        connection.reset();
        server.reset();
    }
    // The second workstation: started with the arguments after the database, back once it holds its
    // lock. SYSDBA's password goes in its environment, never on its command line.
    static void startHolder(QProcess& holder, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLV_SYSDBA_PASSWORD"), PrivateServer::sysdbaPassword());
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral(TOLV_ROW_HOLDER), QStringList{url} + args);
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    }
    // Told to go: it stores and commits, and ends.
    static void finishHolder(QProcess& holder) {
        holder.write("go\n");
        ASSERT_TRUE(holder.waitForFinished(30000));
        ASSERT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline std::unique_ptr<ProgramConnection> connection;
    static inline fb::Database* db = nullptr;
    static inline fb::Transaction* change = nullptr;
};

}  // namespace tolvtest
