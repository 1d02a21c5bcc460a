#pragma once
// Helpers of the server tests of the cashier's rules: server users with passwords and roles, the
// database's owner and a user's connection on a private server, and what a statement or a transaction
// of statements met, as the program reads the server's refusal.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/fb/Database.h"
#include "tests/db/SchemaDb.h"
#include "tests/support/PrivateServer.h"
#include "u_ServerRefusal.h"

namespace tolvtest {

// A server user with a password of its own.
struct Login {
    QString user;
    QString password = PrivateServer::newPassword();
};

// The user made on the server (once: a user made for one database is there for the next) and granted
// the roles in the database.
void createUser(const QString& url, const Login& login, const QStringList& roles);

// The database's owner: SYSDBA with the server's password.
std::unique_ptr<fb::Database> ownerOf(const QString& url);

// The user's connection under the role.
std::unique_ptr<fb::Database> loginAs(const QString& url, const Login& login, const QString& role);

// What a statement meets: 0 when it runs, else the refusal as the program reads it.
struct Outcome {
    long code = 0;
    TolvMain::ServerRefusal refusal = TolvMain::ServerRefusal::None;
    QString text;
};

// The statement on the transaction of sql, committed when commit is set.
Outcome run(Sql& sql, const QString& statement, const Params& params, bool commit = false);

// The statements in one transaction on the connection: the first refusal, else committed (rolled back
// when commit is false).
Outcome inOne(fb::Database& db, const QStringList& statements, const Params& params, bool commit = true);

}  // namespace tolvtest
