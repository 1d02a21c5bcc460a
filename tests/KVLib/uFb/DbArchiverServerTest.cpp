// The backup of a database on this computer's Firebird server: SYSDBA's password asked once for the
// session, the copy read through the server and restored by the program, also where the program's user
// may not write in the database file's folder; a server that ends the backup's connection, or that cannot
// be reached, fails it with the engine's own failure of a connection gone.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>

#include "kv_Exception.h"
#include "kv_FbDbArchiver.h"
#include "kv_FbUtil.h"
#include "kv_Zipper.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "tests/KVLib/uFb/DbArchiverCheck.h"
#include "tests/support/HeldRelay.h"
#include "tests/support/OtherBackup.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"
#include "tests/support/TestDatabase.h"

namespace {

using tolvtest::contentsOf;
using tolvtest::PrivateServer;
using ufb::DbArchiver;

// What the program's own run under another user reads from its parent.
const char* const kChildDb = "TOLV_BACKUP_CHILD_DB";
const char* const kChildBackup = "TOLV_BACKUP_CHILD_BACKUP";
const char* const kChildData = "TOLV_BACKUP_CHILD_DATA";
const char* const kChildPassword = "TOLV_BACKUP_CHILD_PASSWORD";
// Set for the child that runs without its restore helper.
const char* const kChildAlone = "TOLV_BACKUP_CHILD_ALONE";

const QString kPrompt = QStringLiteral("Введите пароль SYSDBA");

class FixedClock {
public:
    explicit FixedClock(core::DateTime at) : saved_(DbArchiver::setClock([at] { return at; })) {}
    ~FixedClock() { DbArchiver::setClock(saved_); }

private:
    DbArchiver::Clock saved_;
};

bool canWriteIn(const QString& folder) {
    QFile probe(folder + QStringLiteral("/probe"));
    const bool written = probe.open(QIODevice::WriteOnly);
    if (written) probe.remove();
    return written;
}

// The server and its database in a folder of their own, which the server's user owns.
struct Server {
    PrivateServer server;
    QTemporaryDir data{QDir::tempPath() + QStringLiteral("/tolv-fbdata-XXXXXX")};
    QString url;
};
Server* theServer = nullptr;

class DbArchiverServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        theServer = new Server;
        Server& s = *theServer;
        if (!s.server.started()) return;
        // Under root the server runs as its own user: the folder becomes that user's, readable by all.
        if (geteuid() == 0) {
            if (const passwd* fb = getpwnam("firebird")) {
                EXPECT_EQ(chown(QFile::encodeName(s.data.path()).constData(), fb->pw_uid, fb->pw_gid), 0);
            }
        }
        QFile::setPermissions(s.data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther);
        s.url = s.server.host() + u':' + s.data.filePath(QStringLiteral("zarvel.fdb"));
        tolvtest::TestDatabase::build(s.url, true, PrivateServer::sysdbaPassword());
    }
    static void TearDownTestSuite() {
        delete theServer;
        theServer = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(theServer->server.started()) << theServer->server.error().toStdString();
        udb::sessionSysdbaPassword().clear();
    }
    void TearDown() override { udb::sessionSysdbaPassword().clear(); }

    static QString url() { return theServer->url; }
    static QString password() { return PrivateServer::sysdbaPassword(); }
    // The archive restores to the rows, generators and version of the live database.
    static void expectRestores(const QString& archive) {
        QTemporaryDir out;
        EXPECT_EQ(tolvtest::unzip(archive, out.path()), QStringList{QStringLiteral("zarvel.fdb")});
        const QStringList source = contentsOf(url(), password());
        EXPECT_GT(source.size(), 100);
        EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), source);
    }

    ui::ScriptedDialogs dialogs_;
    ui::ScopedDialogs scoped_{&dialogs_};
};

TEST_F(DbArchiverServerTest, SysdbaIsAskedOnceForTheSessionAndTheArchiveRestores) {
    QTemporaryDir backup;
    struct Row {
        const char* name;
        bool newSession;
        std::deque<std::optional<QString>> typed;
        int prompts;
    };
    const Row rows[] = {
        {"a wrong password, then the right one", true, {QStringLiteral("wrong"), password()}, 2},
        {"the session's password again", false, {}, 0},
        {"a new session, the right password", true, {password()}, 1},
    };
    int second = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.newSession) udb::sessionSysdbaPassword().clear();
        dialogs_.shown.clear();
        dialogs_.prompts = 0;
        dialogs_.passwords = row.typed;
        const FixedClock clock(core::DateTime::encode(2024, 1, 5, 9, 7, ++second));
        DbArchiver archiver(url(), backup.path());
        ASSERT_TRUE(archiver.isLocalDb());
        EXPECT_EQ(archiver.dbFile(), theServer->data.filePath(QStringLiteral("zarvel.fdb")));
        bool turnComp = true;
        ASSERT_TRUE(archiver.doArchiveDbFile(turnComp));
        EXPECT_FALSE(turnComp);
        EXPECT_EQ(dialogs_.prompts, row.prompts);
        EXPECT_EQ(dialogs_.texts(), QStringList(row.prompts, kPrompt));
        EXPECT_EQ(udb::sessionSysdbaPassword(), password());
        const QString archive =
            QStringLiteral("zarvel_2024-01-05_09-07-%1.zip").arg(second, 2, 10, QChar(u'0'));
        EXPECT_TRUE(QDir(backup.path())
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .contains(archive));
        expectRestores(backup.filePath(archive));
    }
    EXPECT_EQ(QDir(backup.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              3);
}

// Run by the test below as the program's own user; asked for by name only.
TEST(DbArchiverServerChild, DISABLED_BacksUpAsTheProgramsUser) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildDb));
    ASSERT_NE(geteuid(), 0u);
    // The database's folder is out of the program's reach: the live file cannot be moved or copied.
    EXPECT_FALSE(canWriteIn(qEnvironmentVariable(kChildData)));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    dialogs.passwords = {qEnvironmentVariable(kChildPassword)};
    bool turnComp = true;
    EXPECT_TRUE(DbArchiver(qEnvironmentVariable(kChildDb), qEnvironmentVariable(kChildBackup))
                    .doArchiveDbFile(turnComp));
    EXPECT_FALSE(turnComp);
    EXPECT_EQ(dialogs.prompts, 1);
}

TEST_F(DbArchiverServerTest, TheDatabaseFolderNeedNotBeWritableByTheProgramsUser) {
    QTemporaryDir backup;
    if (geteuid() == 0) {
        // Root ignores file modes: the backup runs as an unprivileged user, as a program would.
        const passwd* user = getpwnam("nobody");
        const group* users = getgrnam("nogroup");
        ASSERT_TRUE(user && users);
        QTemporaryDir lock;
        for (const QString& own : {backup.path(), lock.path()})
            ASSERT_EQ(chown(QFile::encodeName(own).constData(), user->pw_uid, users->gr_gid), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDb), url());
        env.insert(QString::fromLatin1(kChildBackup), backup.path());
        env.insert(QString::fromLatin1(kChildData), theServer->data.path());
        env.insert(QString::fromLatin1(kChildPassword), password());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lock.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(user->pw_uid), QStringLiteral("--regid=%1").arg(users->gr_gid),
             QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=DbArchiverServerChild.DISABLED_BacksUpAsTheProgramsUser")});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    } else {
        // The same user as the server's: the folder is closed for writing while the backup runs.
        const QString data = theServer->data.path();
        const QFileDevice::Permissions open = QFile::permissions(data);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const auto reopen = qScopeGuard([&] { QFile::setPermissions(data, open); });
        EXPECT_FALSE(canWriteIn(data));
        dialogs_.passwords = {password()};
        bool turnComp = true;
        EXPECT_TRUE(DbArchiver(url(), backup.path()).doArchiveDbFile(turnComp));
    }
    const QStringList files = QDir(backup.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(backup.filePath(QStringLiteral("tmp"))));
    expectRestores(backup.filePath(files.front()));
}

// Run by the test below from a folder without the program's restore helper; asked for by name only.
TEST(DbArchiverServerChild, DISABLED_FailsWithoutItsRestoreHelper) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildAlone));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    udb::sessionSysdbaPassword() = qEnvironmentVariable(kChildPassword);
    bool turnComp = false;
    try {
        DbArchiver(qEnvironmentVariable(kChildDb), qEnvironmentVariable(kChildBackup))
            .doArchiveDbFile(turnComp);
        ADD_FAILURE() << "a backup without its restore helper was taken as written";
    } catch (const utl::KVException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("9")) << e.message().toStdString();
    }
    EXPECT_EQ(QDir(qEnvironmentVariable(kChildBackup))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// A backup through the server cancelled at several moments of its stream, or failed because the program's
// restore helper is missing, stops its own work alone: another workstation's backup of the same database,
// started once this one is at work and still streaming when it stops, runs to its end, whole and
// restorable. This one's stream is held by a relay at the moment while the other starts streaming (and,
// for a cancel, until the cancel is given): the other is at work whenever this one stops, however busy
// the computer; a backup that fails at once stops as soon as the relay lets its stream on.
TEST_F(DbArchiverServerTest, ACancelledOrFailedBackupLeavesAnotherWorkstationsWhole) {
    const QString path = url().section(u':', 1);
    const QString host = theServer->server.host();
    qint64 wholeStream = 0;
    {
        fb::Service service;
        service.setServerName(host);
        service.setPassword(password());
        service.attach();
        ASSERT_TRUE(service.backup(path, [&](const char*, qsizetype size) { wholeStream += size; }));
    }
    const QStringList source = contentsOf(url(), password());
    // This test program again, in a folder without the restore helper: linked where it can be, else
    // copied.
    QTemporaryDir lonely;
    const QString program = lonely.filePath(QStringLiteral("test_kvlib_dbarchiver_server"));
    if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
               QFile::encodeName(program).constData()) != 0)
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kvlib.msg"),
                            lonely.filePath(QStringLiteral("kvlib.msg"))));

    struct Row {
        const char* name;
        int atPercent;  // of the stream; -1: the restore helper is missing
    };
    const Row rows[] = {
        {"cancelled at a twentieth of its stream", 5}, {"cancelled at a quarter of its stream", 25},
        {"cancelled at half its stream", 50},          {"cancelled at three quarters of its stream", 75},
        {"failed for a missing restore helper", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        udb::sessionSysdbaPassword() = password();
        QTemporaryDir backup;
        std::unique_ptr<tolvtest::OtherBackup> other;
        std::mutex mutex;
        std::condition_variable changed;
        bool cancel = false;
        bool cancelSeen = false;
        bool othersStreaming = false;
        auto relay = std::make_unique<tolvtest::HeldRelay>(theServer->server.port());
        ASSERT_NE(relay->port(), 0);
        // A failed backup's connections bring little more than their attachments before it stops.
        relay->holdAfter(row.atPercent < 0 ? 4096 : wholeStream * row.atPercent / 100, [&] {
            other = std::make_unique<tolvtest::OtherBackup>(tolvtest::OtherBackup::By::AnotherWorkstation,
                                                            host, path);
            othersStreaming = other->streaming();
            // It streams on as this backup, let on by the relay, stops.
            other->letGo();
            if (row.atPercent < 0) return;
            std::unique_lock lock(mutex);
            cancel = true;
            changed.wait_for(lock, std::chrono::minutes(2), [&] { return cancelSeen; });
        });
        const QString throughRelay = relay->host() + u':' + path;
        if (row.atPercent < 0) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildAlone), QStringLiteral("1"));
            env.insert(QString::fromLatin1(kChildDb), throughRelay);
            env.insert(QString::fromLatin1(kChildBackup), backup.path());
            env.insert(QString::fromLatin1(kChildPassword), password());
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(program,
                        {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral(
                             "--gtest_filter=DbArchiverServerChild.DISABLED_FailsWithoutItsRestoreHelper")});
            ASSERT_TRUE(child.waitForFinished(300000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
        } else {
            const ZipProgressHook saved = setZipProgressHook([&](ZipTask& task, const QString&, bool& off) {
                off = false;
                return task.run([&](int) {
                    const std::lock_guard lock(mutex);
                    if (!cancel) return true;
                    cancelSeen = true;
                    changed.notify_all();
                    return false;
                });
            });
            const auto restoreHook = qScopeGuard([&] { setZipProgressHook(saved); });
            bool turnComp = false;
            EXPECT_FALSE(DbArchiver(throughRelay, backup.path()).doArchiveDbFile(turnComp));
            EXPECT_TRUE(relay->held());
            EXPECT_TRUE(cancelSeen);
            EXPECT_EQ(QDir(backup.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList());
        }
        // Gone once what it held has run: the other is at work from then on, or, where this backup failed
        // before its connections reached the relay's mark, starts now.
        relay.reset();
        if (!other)
            other = std::make_unique<tolvtest::OtherBackup>(tolvtest::OtherBackup::By::AnotherWorkstation,
                                                            host, path);
        other->end();
        if (row.atPercent >= 0) EXPECT_TRUE(othersStreaming);
        EXPECT_EQ(other->failure().toStdString(), "");
        ASSERT_TRUE(other->whole());
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("zarvel.fdb"));
        ASSERT_TRUE(other->restoreInto(copy));
        EXPECT_EQ(contentsOf(copy), source);
    }
}

// The server ends the backup's connection while the copy streams (the owner's forced shutdown of the
// database, his end of the backup's connections, the server's stop), or is gone before the backup starts:
// the backup fails with the engine's failure of a connection gone, which the program tells in its own
// words as every connection gone, never as a failure of the backup service; no password is asked again,
// and nothing of the backup stays in its folder.
TEST(DbArchiverGoneServerTest, AConnectionGoneFailsTheBackupAsSuchAndLeavesNothing) {
    struct Row {
        const char* name;
        std::optional<tolvtest::ServerEnd> during;  // none: the server is stopped before the backup
        bool unreachable;
    };
    const Row rows[] = {
        {tolvtest::serverEndName(tolvtest::ServerEnd::OwnerShuts), tolvtest::ServerEnd::OwnerShuts, false},
        {tolvtest::serverEndName(tolvtest::ServerEnd::OwnerEndsConnections),
         tolvtest::ServerEnd::OwnerEndsConnections, false},
        {tolvtest::serverEndName(tolvtest::ServerEnd::ServerStops), tolvtest::ServerEnd::ServerStops, false},
        {"TheServerIsGoneBeforeTheBackup", std::nullopt, true},
    };
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.fdb"));
    tolvtest::TestDatabase::copyPrepared(prepared, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateServer server;
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        const QString url = server.placeDatabase(prepared, QStringLiteral("zarvel.fdb"));
        ASSERT_FALSE(url.isEmpty());
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scoped(&dialogs);
        // The session's password, typed at an earlier backup.
        udb::sessionSysdbaPassword() = PrivateServer::sysdbaPassword();
        const auto forget = qScopeGuard([] { udb::sessionSysdbaPassword().clear(); });
        // The backup reaches the server through a relay that holds the stream once it has begun (a
        // twentieth of it came), while the connection goes: the rest is still to come, however busy
        // the computer.
        tolvtest::HeldRelay relay(server.port());
        ASSERT_NE(relay.port(), 0);
        if (row.during) {
            relay.holdAfter(64 * 1024, [&] { tolvtest::endConnections(*row.during, url, server); });
        } else {
            server.stop();
        }
        const QString path = url.mid(url.indexOf(u':') + 1);
        QTemporaryDir backup;
        bool turnComp = false;
        try {
            DbArchiver(row.during ? relay.host() + u':' + path : url, backup.path())
                .doArchiveDbFile(turnComp);
            ADD_FAILURE() << "the backup was taken as written";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.connectionEnded() || e.shutDown()) << e.fullText().toStdString();
            EXPECT_EQ(e.unreachable(), row.unreachable) << e.fullText().toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the engine's failure of a connection gone: " << e.what();
        }
        EXPECT_EQ(relay.held(), row.during.has_value());
        EXPECT_FALSE(turnComp);
        EXPECT_EQ(dialogs.prompts, 0);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(QDir(backup.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        tolvtest::bringOnline(url, server);
    }
}

}  // namespace
