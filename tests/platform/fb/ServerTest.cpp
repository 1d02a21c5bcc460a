// The client layer against a private Firebird server on loopback: passwords and roles matter there.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/PrivateServer.h"

namespace {

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.error().toStdString(); }
    QString url() const { return server_.databaseUrl(QStringLiteral("app.fdb")); }
    tolvtest::PrivateServer server_;
};

TEST_F(ServerTest, UserPasswordAndRoleThroughTheServer) {
    {
        fb::Database admin(url());
        admin.setUserName(QStringLiteral("SYSDBA"));
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.create();
        fb::Transaction t(&admin);
        fb::Statement q(&t);
        for (const char* sql : {"create role MASTERROLE", "create user CASHIER password 'kassa1'",
                                "grant MASTERROLE to CASHIER"}) {
            q.setSql(QString::fromLatin1(sql));
            q.execute();
            t.commit();
        }
    }
    {
        fb::Database db(url());
        db.setUserName(QStringLiteral("cashier"));
        db.setPassword(QStringLiteral("kassa1"));
        db.setRole(QStringLiteral("MASTERROLE"));
        db.open();
        fb::Transaction t(&db);
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select CURRENT_USER, CURRENT_ROLE from RDB$DATABASE"));
        q.execute();
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.value(0).toText(), QStringLiteral("CASHIER"));
        EXPECT_EQ(q.value(1).toText(), QStringLiteral("MASTERROLE"));
    }
    fb::Database wrong(url());
    wrong.setUserName(QStringLiteral("CASHIER"));
    wrong.setPassword(QStringLiteral("wrong"));
    try {
        wrong.open();
        FAIL() << "a wrong password was accepted";
    } catch (const fb::Error& e) {
        EXPECT_EQ(e.gdsCode(), fb::gds::LoginFailed) << e.fullText().toStdString();
    }
    EXPECT_FALSE(wrong.connected());

    // The service manager checks the administrator's password too.
    fb::Service service;
    service.setServerName(server_.host());
    service.setPassword(QStringLiteral("wrong"));
    try {
        service.attach();
        FAIL() << "the service manager accepted a wrong password";
    } catch (const fb::Error& e) {
        EXPECT_EQ(e.gdsCode(), fb::gds::LoginFailed) << e.fullText().toStdString();
    }
    service.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    service.attach();
    EXPECT_TRUE(service.active());
    service.detach();
    EXPECT_FALSE(service.active());
}

// Server users through the service manager: the name in any case is one upper-case user, a password
// with Cyrillic letters and blanks logs in, and a user that is not there is told apart.
TEST_F(ServerTest, ServiceManagerAddsAndDeletesServerUsers) {
    {
        fb::Database admin(url());
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.create();
    }
    const QString password = QStringLiteral("Мій пароль 2024");
    const auto login = [this](const QString& user, const QString& pass) {
        fb::Database db(url());
        db.setUserName(user);
        db.setPassword(pass);
        db.open();
        fb::Transaction t(&db);
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select CURRENT_USER from RDB$DATABASE"));
        q.execute();
        return q.fetch() ? q.value(0).toText() : QString();
    };
    const auto refusal = [&login](const QString& user, const QString& pass) -> long {
        try {
            login(user, pass);
            return 0;
        } catch (const fb::Error& e) {
            return e.gdsCode();
        }
    };

    fb::Service service;
    service.setServerName(server_.host());
    service.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    service.attach();
    service.addUser(QStringLiteral("ivanov"), password, QStringLiteral("ivanov"));
    EXPECT_FALSE(service.running());
    EXPECT_EQ(login(QStringLiteral("IVANOV"), password), QStringLiteral("IVANOV"));
    EXPECT_EQ(login(QStringLiteral("Ivanov"), password), QStringLiteral("IVANOV"));
    EXPECT_EQ(refusal(QStringLiteral("ivanov"), QStringLiteral("Мій пароль")), fb::gds::LoginFailed);
    // A second user of the same name in another case is the same user.
    try {
        service.addUser(QStringLiteral("IVANOV"), QStringLiteral("x"));
        FAIL() << "a second server user of the same name was added";
    } catch (const fb::NoSuchUser&) {
        FAIL() << "an existing user was reported missing";
    } catch (const fb::Error&) {
    }

    try {
        service.deleteUser(QStringLiteral("NEVER1"));
        FAIL() << "a user that never was was deleted";
    } catch (const fb::NoSuchUser&) {
    } catch (const fb::Error& e) {
        QStringList codes;
        for (long c : e.gdsCodes()) codes << QString::number(c);
        FAIL() << codes.join(u' ').toStdString() << " " << e.fullText().toStdString();
    }
    service.deleteUser(QStringLiteral("Ivanov"));
    EXPECT_EQ(refusal(QStringLiteral("IVANOV"), password), fb::gds::LoginFailed);
    EXPECT_THROW(service.deleteUser(QStringLiteral("IVANOV")), fb::NoSuchUser);
    // The attachment stays usable after a refused action.
    service.addUser(QStringLiteral("PETROV"), QStringLiteral("p1"));
    EXPECT_EQ(login(QStringLiteral("petrov"), QStringLiteral("p1")), QStringLiteral("PETROV"));
    service.detach();
    EXPECT_THROW(service.deleteUser(QStringLiteral("PETROV")), fb::Error);
}

// The server streams its backup to this program, which restores it through its own embedded engine:
// the server writes no file, and the copy holds the rows.
TEST_F(ServerTest, BackupStreamedFromTheServerRestoresHere) {
    {
        fb::Database admin(url());
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.create();
        fb::Transaction t(&admin);
        fb::Statement q(&t);
        q.setSql(QStringLiteral("create table T (ID integer, NAME varchar(20))"));
        q.execute();
        t.commit();
        q.setSql(QStringLiteral("insert into T values (7, 'Залог')"));
        q.execute();
        t.commit();
    }
    QTemporaryDir here;
    QFile fbk(here.filePath(QStringLiteral("app.fbk")));
    ASSERT_TRUE(fbk.open(QIODevice::WriteOnly));
    fb::Service service;
    service.setServerName(server_.host());
    service.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    service.attach();
    ASSERT_TRUE(service.backup(url().section(u':', 1),
                               [&fbk](const char* data, qsizetype size) { fbk.write(data, size); }));
    fbk.close();
    fb::Service local;
    local.attach();
    const QString copy = here.filePath(QStringLiteral("app.fdb"));
    ASSERT_TRUE(local.restore(fbk.fileName(), copy));
    fb::Database db(copy);
    db.open();
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(QStringLiteral("select ID, NAME from T"));
    q.execute();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toText(), QStringLiteral("Залог"));
}

// A backup through the server stopped half way is ended by the server's engine at once, and a statement
// the same user started meanwhile on a connection of his own goes on to its end.
TEST_F(ServerTest, AStoppedBackupEndsAtTheServerAndSparesTheUsersOtherWork) {
    fb::Database admin(url());
    admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    admin.setForcedWrites(false);
    admin.create();
    fb::runScript(admin, QStringLiteral("create table T_BULK (ID integer, S varchar(1000));\n"
                                        "set term ^ ;\n"
                                        "execute block as declare I integer = 0; begin while (I < 200000) "
                                        "do begin insert into T_BULK values (:I, lpad('', 400, 'x') || :I); "
                                        "I = I + 1; end end^\n"));
    const auto backup = [&](const fb::Service::KeepGoing& keepGoing) {
        fb::Service service;
        service.setServerName(server_.host());
        service.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        service.attach();
        return service.backup(
            url().section(u':', 1), [](const char*, qsizetype) {}, keepGoing);
    };
    // The user's own work: a statement busy for a few seconds on a connection made once the backup runs.
    std::atomic<bool> busy{false};
    QString workFailed;
    std::thread work;
    const auto joined = qScopeGuard([&] {
        if (work.joinable()) work.join();
    });
    const auto startWork = [&] {
        work = std::thread([&] {
            try {
                fb::Database own(url());
                own.setPassword(tolvtest::PrivateServer::sysdbaPassword());
                own.open();
                fb::Transaction t(&own);
                fb::Statement q(&t);
                q.setSql(QStringLiteral(
                    "execute block returns (N integer) as declare T0 timestamp; begin T0 = cast('now' as "
                    "timestamp); N = 0; while (datediff(millisecond from T0 to cast('now' as timestamp)) < "
                    "3000) do N = N + 1; suspend; end"));
                busy = true;
                q.execute();
                q.fetch();
                t.commit();
            } catch (const fb::Error& e) {
                workFailed = e.fullText();
            }
            busy = false;
        });
        while (!busy) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(backup({}));
    const qint64 whole = took.elapsed();
    took.start();
    qint64 stoppedAt = -1;
    EXPECT_FALSE(backup([&] {
        if (took.elapsed() < whole / 10) return true;
        if (!work.joinable()) startWork();
        stoppedAt = took.elapsed();
        return false;
    }));
    const qint64 stopping = took.elapsed() - stoppedAt;
    // Ended by the server's engine, not left to read the rest of the database (nine tenths of a whole
    // backup, more with the user's statement busy beside it), and gone; the user's connection was working
    // meanwhile and is spared.
    EXPECT_LT(stopping, whole / 2) << "a whole backup took " << whole << " ms";
    fb::Transaction t(&admin);
    fb::Statement q(&t);
    q.setSql(
        QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID "
                       "<> current_connection and MON$REMOTE_PROCESS is null"));
    q.execute();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 0);
    q.close();
    t.commit();
    EXPECT_TRUE(busy);
    work.join();
    EXPECT_EQ(workFailed.toStdString(), "");
}

}  // namespace
