// The client layer against a private Firebird server on loopback: passwords and roles matter there.
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/OtherBackup.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"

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

// A backup through a server stopped early is ended by the server's engine, not left to read the rest of
// the database, and is gone from it once backup() returns; the user's own work, a statement waiting on a
// row another transaction holds on a connection made once the backup runs, is spared by the stop and ends
// as it would have. Told by what the engine did (the records it read, its attachments, the user's
// statement), never by the time the stop took, which a busy computer stretches.
TEST_F(ServerTest, AStoppedBackupEndsAtTheServerAndSparesTheUsersOtherWork) {
    fb::Database admin(url());
    admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
    admin.setForcedWrites(false);
    admin.create();
    constexpr qint64 kRows = 200000;
    fb::runScript(admin, QStringLiteral("create table T_BULK (ID integer, S varchar(1000));\n"
                                        "create table T_HELD (ID integer);\n"
                                        "insert into T_HELD values (0);\n"
                                        "set term ^ ;\n"
                                        "execute block as declare I integer = 0; begin while (I < %1) "
                                        "do begin insert into T_BULK values (:I, lpad('', 400, 'x') || :I); "
                                        "I = I + 1; end end^\n")
                             .arg(kRows));
    // One value on the admin's connection, in a transaction of its own: the monitoring tables hold still
    // within one.
    const auto look = [&](const QString& sql) {
        fb::Transaction t(&admin);
        fb::Statement q(&t);
        q.setSql(sql);
        q.execute();
        const qint64 value = q.fetch() ? q.value(0).toInt64() : -1;
        q.close();
        t.commit();
        return value;
    };
    // The records the server's engine has read of the database so far, by every attachment together.
    const auto recordsRead = [&] {
        return look(
            QStringLiteral("select r.MON$RECORD_SEQ_READS from MON$DATABASE d join MON$RECORD_STATS r "
                           "on r.MON$STAT_ID = d.MON$STAT_ID"));
    };
    qint64 streamed = 0;
    const auto backup = [&](const fb::Service::KeepGoing& keepGoing) {
        fb::Service service;
        service.setServerName(server_.host());
        service.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        service.attach();
        streamed = 0;
        return service.backup(
            url().section(u':', 1), [&](const char*, qsizetype size) { streamed += size; }, keepGoing);
    };
    const qint64 beforeWhole = recordsRead();
    ASSERT_TRUE(backup({}));
    const qint64 wholeBytes = streamed;
    const qint64 wholeReads = recordsRead() - beforeWhole;
    ASSERT_GE(wholeReads, kRows);

    // The row the user's statement waits on, held until the stopped backup has returned.
    fb::Transaction holder(&admin);
    holder.setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    fb::Statement hold(&holder);
    hold.setSql(QStringLiteral("update T_HELD set ID = ID"));
    hold.execute();
    hold.close();
    QString workFailed;
    std::thread work;
    const auto joined = qScopeGuard([&] {
        if (holder.inTransaction()) holder.rollback();
        if (work.joinable()) work.join();
    });
    const auto startWork = [&] {
        work = std::thread([&] {
            try {
                fb::Database own(url());
                own.setPassword(tolvtest::PrivateServer::sysdbaPassword());
                own.open();
                fb::Transaction t(&own);
                t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("wait")});
                fb::Statement q(&t);
                q.setSql(QStringLiteral("update T_HELD set ID = ID + 1"));
                q.execute();
                q.close();
                t.commit();
            } catch (const fb::Error& e) {
                workFailed = e.fullText();
            }
        });
        // At work on the server: its statement waits on the held row.
        const auto waiting = [&] {
            return look(QStringLiteral(
                       "select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID <> "
                       "current_connection and MON$SQL_TEXT containing 'update T_HELD'")) == 1;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!waiting() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return waiting();
    };
    qint64 readAtTheStop = -1;
    bool workWaited = false;
    EXPECT_FALSE(backup([&] {
        if (streamed < wholeBytes / 10) return true;
        if (!work.joinable()) workWaited = startWork();
        readAtTheStop = recordsRead();
        return false;
    }));
    ASSERT_TRUE(workWaited) << "the user's statement never waited on the held row";
    ASSERT_GE(readAtTheStop, 0);
    // Ended by the server's engine at its next step, not left to read the nine tenths of the database it
    // had not read at the stop.
    const qint64 readAfterTheStop = recordsRead() - readAtTheStop;
    EXPECT_LT(readAfterTheStop, wholeReads / 2) << "a whole backup read " << wholeReads << " records";
    // Gone from the server once backup() returned: the user's work is the one other attachment left.
    EXPECT_EQ(look(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                  "MON$ATTACHMENT_ID <> current_connection")),
              1);
    // The user's statement was still waiting through the stop, and was spared: let go, it ends as it would
    // have.
    EXPECT_EQ(look(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                  "MON$ATTACHMENT_ID <> current_connection and MON$SQL_TEXT containing "
                                  "'update T_HELD'")),
              1);
    holder.rollback();
    work.join();
    EXPECT_EQ(workFailed.toStdString(), "");
    EXPECT_EQ(look(QStringLiteral("select ID from T_HELD")), 1);
}

// A backup stopped or failed on this side stops its own work alone. Another workstation's backup of the
// database and the owner's own (his gbak through the service manager), both started after it and streaming
// when it stops, run to their end, whole and restorable, whether this one was stopped at its start (as a
// program stops it that cannot restore it), at a quarter, a half or three quarters of its stream, or failed
// by its reader. The other two wait at the moment once their streams have begun and go on as this one
// stops: they are at work then, however busy the computer.
TEST_F(ServerTest, AStoppedOrFailedBackupStopsItsOwnWorkAlone) {
    {
        fb::Database admin(url());
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.setForcedWrites(false);
        admin.create();
        // Rows a backup cannot pack into runs of one byte: its stream takes a while.
        fb::runScript(admin, QStringLiteral("create table T_BULK (ID integer, S varchar(200));\n"
                                            "set term ^ ;\n"
                                            "execute block as declare I integer = 0; begin while (I < "
                                            "40000) do begin insert into T_BULK values (:I, lpad('', 180, "
                                            "uuid_to_char(gen_uuid()))); I = I + 1; end end^\n"));
    }
    const QString path = url().section(u':', 1);
    const auto attached = [this] {
        auto service = std::make_unique<fb::Service>();
        service->setServerName(server_.host());
        service->setPassword(tolvtest::PrivateServer::sysdbaPassword());
        service->attach();
        return service;
    };
    // What a restored copy holds: its rows and their keys' sum.
    const auto rowsOf = [](const QString& copy) {
        fb::Database db(copy);
        db.open();
        fb::Transaction t(&db);
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select count(*) || ' ' || sum(ID) from T_BULK"));
        q.execute();
        return q.fetch() ? q.value(0).toText() : QString();
    };
    const QString wholeRows = QStringLiteral("40000 799980000");
    qint64 wholeBytes = 0;
    ASSERT_TRUE(attached()->backup(path, [&](const char*, qsizetype size) { wholeBytes += size; }));

    struct Row {
        const char* name;
        int atPercent;
        bool readerFails;
    };
    const Row rows[] = {
        {"stopped at its start", 0, false},
        {"stopped at a quarter of its stream", 25, false},
        {"stopped at half its stream", 50, false},
        {"stopped at three quarters of its stream", 75, false},
        {"failed by its reader at half its stream", 50, true},
    };
    QTemporaryDir here;
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        using tolvtest::OtherBackup;
        std::vector<std::unique_ptr<OtherBackup>> others;
        bool othersAtWork = false;
        qint64 streamed = 0;
        // At the moment: the others begin, and go on as this one stops.
        const auto moment = [&] {
            if (streamed < wholeBytes * row.atPercent / 100) return false;
            if (others.empty()) {
                othersAtWork = true;
                for (const auto by : {OtherBackup::By::AnotherWorkstation, OtherBackup::By::OwnersGbak}) {
                    others.push_back(std::make_unique<OtherBackup>(by, server_.host(), path));
                    othersAtWork = others.back()->streaming() && othersAtWork;
                }
                for (const auto& other : others) other->letGo();
            }
            return true;
        };
        const auto sink = [&](const char*, qsizetype size) {
            streamed += size;
            if (row.readerFails && moment()) throw std::runtime_error("the reader failed");
        };
        const auto keepGoing = [&] { return row.readerFails || !moment(); };
        if (row.readerFails) {
            EXPECT_THROW(attached()->backup(path, sink, keepGoing), std::runtime_error);
        } else {
            EXPECT_FALSE(attached()->backup(path, sink, keepGoing));
        }
        ASSERT_TRUE(othersAtWork) << "the others were not at work when this backup stopped";
        EXPECT_LT(streamed, wholeBytes);
        for (std::size_t i = 0; i < others.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "another workstation's backup" : "the owner's gbak");
            others[i]->end();
            EXPECT_EQ(others[i]->failure().toStdString(), "");
            ASSERT_TRUE(others[i]->whole());
            const QString copy = here.filePath(QStringLiteral("other-%1-%2.fdb").arg(round).arg(i));
            ASSERT_TRUE(others[i]->restoreInto(copy));
            EXPECT_EQ(rowsOf(copy), wholeRows);
        }
    }
}

}  // namespace

namespace {

// A connection whose end a call has told (here the owner ends it) asks nothing more of the server, which
// has left such a connection's requests unanswered for ever: every later call fails at once as the end
// was told, its transactions roll back and its close end quietly, and it opens again as a new one.
TEST_F(ServerTest, AConnectionThatEndedAsksNothingMoreOfTheServer) {
    const QString password = tolvtest::PrivateServer::newPassword();
    {
        fb::Database admin(url());
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.create();
        fb::runScript(admin, QStringLiteral("create table T (ID integer);\ninsert into T values (1);\n"
                                            "insert into T values (2);\ncreate user U1 password '%1';\n"
                                            "grant all on T to U1;\n")
                                 .arg(password));
    }
    fb::Database db(url());
    db.setUserName(QStringLiteral("U1"));
    db.setPassword(password);
    db.open();
    fb::Transaction reading(&db);
    fb::Statement rows(&reading);
    rows.setSql(QStringLiteral("select ID from T"));
    rows.execute();
    ASSERT_TRUE(rows.fetch());
    fb::Transaction other(&db);
    other.start();
    tolvtest::endConnections(tolvtest::ServerEnd::OwnerEndsConnections, url(), server_);
    EXPECT_FALSE(db.gone());
    QString told;
    try {
        fb::Statement again(&reading);
        again.setSql(QStringLiteral("select count(*) from T"));
        again.execute();
        ADD_FAILURE() << "a statement ran on an ended connection";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded()) << e.fullText().toStdString();
        told = e.fullText();
    }
    ASSERT_TRUE(db.gone());
    EXPECT_TRUE(db.connectionEnded());
    // The server is gone too now: a call that still went to it would fail otherwise, or never end.
    server_.stop();
    const auto fails = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "a call on an ended connection did not fail";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.fullText(), told);
        }
    };
    fails([&] { rows.fetch(); });
    fails([&] { other.commit(); });
    fails([&] {
        fb::Transaction t(&db);
        t.start();
    });
    EXPECT_FALSE(other.inTransaction());
    EXPECT_NO_THROW(reading.rollback());
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.connected());
    ASSERT_TRUE(server_.restart()) << server_.error().toStdString();
    db.open();
    EXPECT_FALSE(db.gone());
    fb::Transaction t(&db);
    fb::Statement count(&t);
    count.setSql(QStringLiteral("select count(*) from T"));
    count.execute();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.value(0).toInt(), 2);
}

}  // namespace
