/*
 * Prepares users on a test server, opens connections to it as SYSDBA or as a user under a role,
 * and turns what a statement meets into a value a test can compare. A user has to exist before
 * loginAs can connect with it, so createUser comes first. inOne sends its statements through run
 * on one Sql, and run catches fb::Error, so a refusal comes back as an Outcome instead of ending
 * the test.
 */
#include "tests/db/AgentServer.h"

#include "platform/fb/Error.h"

namespace tolvtest {

void createUser(const QString& url, const Login& login, const QStringList& roles) {
    fb::Database admin(url);
    admin.setPassword(PrivateServer::sysdbaPassword());
    admin.open();
    Sql sql(admin);
    // The unquoted name in create user is stored in upper case, while this lookup compares
    // login.user as given.
    if (sql.count(QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = :U"),
                  {{"U", login.user}}) == 0) {
        sql.exec(QStringLiteral("create user %1 password '%2'").arg(login.user, login.password));
    }
    for (const QString& role : roles) sql.exec(QStringLiteral("grant %1 to %2").arg(role, login.user));
    sql.commit();
}

std::unique_ptr<fb::Database> ownerOf(const QString& url) {
    auto db = std::make_unique<fb::Database>(url);
    db->setPassword(PrivateServer::sysdbaPassword());
    db->open();
    return db;
}

std::unique_ptr<fb::Database> loginAs(const QString& url, const Login& login, const QString& role) {
    auto db = std::make_unique<fb::Database>(url);
    db->setUserName(login.user);
    db->setPassword(login.password);
    db->setRole(role);
    db->open();
    return db;
}

Outcome run(Sql& sql, const QString& statement, const Params& params, bool commit) {
    try {
        sql.exec(statement, params);
        if (commit) sql.commit();
    } catch (const fb::Error& e) {
        return {e.gdsCode(), TolvMain::serverRefusalOf(e), e.fullText()};
    }
    return {};
}

Outcome inOne(fb::Database& db, const QStringList& statements, const Params& params, bool commit) {
    Sql sql(db);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        // With three statements only the one at index 2 carries the commit.
        const Outcome o = run(sql, statements[i], params, commit && i + 1 == statements.size());
        if (o.code != 0) return o;
    }
    return {};
}

}  // namespace tolvtest
