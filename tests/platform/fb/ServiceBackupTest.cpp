// The backup streamed from the service manager and restored through the embedded engine: the copy
// holds what the database held, a writer keeps working meanwhile, and a refusal carries the server's text.
#include <gtest/gtest.h>
#include <sched.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Service.h"
#include "tests/platform/fb/ScratchDb.h"

namespace {

// A database of its own with one table of that many rows, whose backup comes in many replies.
void makeBulk(const QString& database, int rows) {
    fb::Database db(database);
    db.setForcedWrites(false);
    db.create();
    fb::runScript(db, QStringLiteral("create table T_BULK (ID integer, S varchar(1000));\n"
                                     "set term ^ ;\n"
                                     "execute block as declare I integer = 0; begin while (I < %1) "
                                     "do begin insert into T_BULK values (:I, lpad('', 400, 'x') || :I); "
                                     "I = I + 1; end end^\n")
                          .arg(rows));
    db.close();
}

// The attachments to the database but the one that counts them and the engine's own.
int otherAttachments(const QString& database) {
    fb::Database db(database);
    db.open();
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(
        QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                       "and MON$ATTACHMENT_ID <> current_connection"));
    q.execute();
    return q.fetch() ? q.value(0).toInt() : -1;
}

class ServiceBackupTest : public fbtest::ScratchSuite {
protected:
    // Streams a backup of the suite's database into a file of the folder; false when stopped.
    static bool backupTo(const QString& file, const fb::Service::KeepGoing& keepGoing = {}) {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        fb::Service service;
        service.attach();
        return service.backup(
            path(), [&out](const char* data, qsizetype size) { out.write(data, size); }, keepGoing);
    }
    static void restore(const QString& backup, const QString& database) {
        fb::Service service;
        service.attach();
        ASSERT_TRUE(service.restore(backup, database));
    }
    // The table holds that many rows of 80 letters and more, and nothing else.
    static void fillRows(int rows) {
        exec(QStringLiteral("delete from T_REC"));
        exec(QStringLiteral(
                 "insert into T_REC (ID, NAME, AMOUNT) select first %1 row_number() over (), 'n' || "
                 "row_number() over () || lpad('', 80, 'x'), 1 from RDB$FIELDS a cross join "
                 "RDB$FIELDS b")
                 .arg(rows));
    }
    static core::Variant scalarOn(const QString& database, const QString& sql) {
        fb::Database db(database);
        db.open();
        fb::Transaction t(&db);
        fb::Statement q(&t);
        q.setSql(sql);
        q.execute();
        return q.fetch() ? q.value(0) : core::Variant();
    }
};

TEST_F(ServiceBackupTest, RestoredCopyHoldsOneMomentWhileAWriterCommits) {
    exec(QStringLiteral("delete from T_REC"));
    exec(QStringLiteral("insert into T_REC (ID, NAME, AMOUNT) values (1, 'Заставка', 10)"));
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("copy.fbk"));
    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));

    // Each commit of the writer adds ten rows of one batch; a copy of one moment holds whole batches.
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread writer([&] {
        fb::Database other(path());
        other.open();
        for (int batch = 1; !stop; ++batch) {
            fb::Transaction t(&other);
            fb::Statement q(&t);
            for (int i = 0; i < 10; ++i) {
                q.setSql(QStringLiteral("insert into T_REC (ID, NAME, AMOUNT) values (%1, '%2', %3)")
                             .arg(1000 * batch + i + 1)
                             .arg(QStringLiteral("b%1_%2").arg(batch).arg(i))
                             .arg(batch));
                q.execute();
            }
            t.commit();
            batches = batch;
        }
    });
    while (batches < 3) std::this_thread::yield();
    bool done = false;
    int committedAfter = 0;
    {
        const auto joined = qScopeGuard([&] {
            stop = true;
            writer.join();
        });
        done = backupTo(fbk);
        committedAfter = batches;
    }
    ASSERT_TRUE(done);
    ASSERT_GT(QFileInfo(fbk).size(), 0);
    restore(fbk, copy);

    const int rows = scalarOn(copy, QStringLiteral("select count(*) from T_REC")).toInt();
    EXPECT_EQ((rows - 1) % 10, 0) << rows;
    EXPECT_GE(rows, 31);
    EXPECT_LE(rows, 1 + 10 * committedAfter);
    EXPECT_EQ(scalarOn(copy, QStringLiteral("select count(*) from (select AMOUNT from T_REC where ID > 1000 "
                                            "group by AMOUNT having count(*) <> 10)"))
                  .toInt(),
              0);
    EXPECT_EQ(scalarOn(copy, QStringLiteral("select NAME from T_REC where ID = 1")).toText(),
              QStringLiteral("Заставка"));
    // The live database went on and kept every batch of the writer.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_REC")).toInt(), 1 + 10 * batches);
    exec(QStringLiteral("delete from T_REC"));
}

TEST_F(ServiceBackupTest, StoppedBackupEndsAndTheServiceServesAgain) {
    QTemporaryDir dir;
    EXPECT_FALSE(backupTo(dir.filePath(QStringLiteral("a.fbk")), [] { return false; }));
    int replies = 0;
    EXPECT_FALSE(backupTo(dir.filePath(QStringLiteral("b.fbk")), [&] { return ++replies < 2; }));
    EXPECT_TRUE(backupTo(dir.filePath(QStringLiteral("c.fbk"))));
}

TEST_F(ServiceBackupTest, RefusedBackupAndRestoreRaiseTheServersText) {
    QTemporaryDir dir;
    fb::Service service;
    service.attach();
    try {
        service.backup(dir.filePath(QStringLiteral("missing.fdb")), [](const char*, qsizetype) {});
        FAIL() << "a missing database was backed up";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.fullText().contains(QStringLiteral("missing.fdb"))) << e.fullText().toStdString();
    }
    QFile junk(dir.filePath(QStringLiteral("junk.fbk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup");
    junk.close();
    fb::Service again;
    again.attach();
    EXPECT_THROW(again.restore(junk.fileName(), dir.filePath(QStringLiteral("junk.fdb"))), fb::Error);
}

// A restore fed from a source as the service asks (no backup file): the whole stream in odd pieces gives
// every row; a stream that ends early, junk, a source that fails and a stop end it without a hang, and
// the service and the file name serve the next restore.
TEST_F(ServiceBackupTest, ARestoreReadsItsBackupFromASource) {
    fillRows(5000);
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("src.fbk"));
    ASSERT_TRUE(backupTo(fbk));
    QFile in(fbk);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray stream = in.readAll();
    const QString copy = dir.filePath(QStringLiteral("src.fdb"));
    enum class Outcome { Whole, ServerFails, SourceFails, Stopped };
    struct Row {
        const char* name;
        QByteArray stream;
        qsizetype failAt;    // the source raises once this much was given; -1 never
        int repliesAllowed;  // -1 no stop
        Outcome outcome;
    };
    const Row rows[] = {
        {"the whole stream", stream, -1, -1, Outcome::Whole},
        {"ended at half", stream.left(stream.size() / 2), -1, -1, Outcome::ServerFails},
        {"junk", QByteArray(100000, 'x'), -1, -1, Outcome::ServerFails},
        {"the source fails", stream, stream.size() / 3, -1, Outcome::SourceFails},
        {"stopped", stream, -1, 5, Outcome::Stopped},
        {"the whole stream again", stream, -1, -1, Outcome::Whole},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qsizetype given = 0;
        // Pieces of an odd size, never what the service asked for.
        const fb::Service::Source source = [&](char* buffer, qsizetype max) -> qsizetype {
            if (row.failAt >= 0 && given >= row.failAt) throw std::runtime_error("the source failed");
            const qsizetype n = std::min<qsizetype>({max, 7777, row.stream.size() - given});
            std::copy_n(row.stream.constData() + given, n, buffer);
            given += n;
            return n;
        };
        int replies = 0;
        fb::Service service;
        service.attach();
        const fb::Service::KeepGoing keepGoing = [&] {
            return row.repliesAllowed < 0 || ++replies <= row.repliesAllowed;
        };
        switch (row.outcome) {
            case Outcome::Whole:
                ASSERT_TRUE(service.restore(source, copy, keepGoing));
                EXPECT_EQ(given, row.stream.size());
                EXPECT_EQ(scalarOn(copy, QStringLiteral("select count(*) from T_REC")).toInt(), 5000);
                break;
            case Outcome::ServerFails:
                EXPECT_THROW(service.restore(source, copy, keepGoing), fb::Error);
                break;
            case Outcome::SourceFails:
                EXPECT_THROW(service.restore(source, copy, keepGoing), std::runtime_error);
                break;
            case Outcome::Stopped:
                EXPECT_FALSE(service.restore(source, copy, keepGoing));
                break;
        }
        // Whatever the restore left is free to go.
        if (QFileInfo::exists(copy)) EXPECT_TRUE(QFile::remove(copy));
    }
    exec(QStringLiteral("delete from T_REC"));
}

// The service's engine writes the backup into a file itself: read behind the writer while it grows, the
// file gives the bytes it ends with (the writer only appends), and they restore whole; a stop and a
// missing database end it without a hang.
TEST_F(ServiceBackupTest, ABackupIntoAFileGrowsOnlyAtItsEnd) {
    fillRows(20000);
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("grown.fbk"));
    std::atomic<bool> ended{false};
    bool done = false;
    std::thread writer([&] {
        fb::Service service;
        service.attach();
        done = service.backup(path(), fbk);
        ended = true;
    });
    QByteArray followed;
    {
        const auto joined = qScopeGuard([&] { writer.join(); });
        QFile in(fbk);
        for (;;) {
            const bool wasEnded = ended;
            if (in.isOpen() || in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                const QByteArray piece = in.read(64 * 1024);
                followed += piece;
                if (!piece.isEmpty()) continue;
            }
            if (wasEnded) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(done);
    QFile whole(fbk);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_GT(followed.size(), 256 * 1024);
    EXPECT_TRUE(followed == whole.readAll());
    const QString copy = dir.filePath(QStringLiteral("grown.fdb"));
    restore(fbk, copy);
    EXPECT_EQ(scalarOn(copy, QStringLiteral("select count(*) from T_REC")).toInt(), 20000);

    fb::Service stopped;
    stopped.attach();
    EXPECT_FALSE(stopped.backup(path(), dir.filePath(QStringLiteral("stopped.fbk")), [] { return false; }));
    fb::Service refused;
    refused.attach();
    try {
        refused.backup(dir.filePath(QStringLiteral("missing.fdb")), dir.filePath(QStringLiteral("m.fbk")));
        FAIL() << "a missing database was backed up";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.fullText().contains(QStringLiteral("missing.fdb"))) << e.fullText().toStdString();
    }
    EXPECT_TRUE(backupTo(dir.filePath(QStringLiteral("again.fbk"))));
    exec(QStringLiteral("delete from T_REC"));
}

// A backup stopped on this side, at once or half way, ends at the engine too: once backup() returns the
// engine holds no attachment of it and writes no more of it, whether it writes a file or streams the
// backup. An engine left writing a backup behind its caller has crashed the process as it ended.
TEST(ServiceStopTest, AStoppedBackupLeavesNothingOfItAtWorkInTheEngine) {
    // A database of its own, whose backup comes in many replies.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bulk.fdb"));
    makeBulk(database, 100000);
    const auto attachments = [&] { return otherAttachments(database); };
    // Stopped at once, before the engine has even attached to the database for it, and half way.
    const struct {
        bool toFile;
        qint64 stopAt;
    } stops[] = {{true, 0}, {false, 0}, {true, 1 << 20}, {false, 1 << 20}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(::testing::Message() << (stop.toFile ? "into a file" : "streamed") << ", stopped at "
                                          << stop.stopAt << " bytes");
        const QString fbk =
            dir.filePath(QStringLiteral("stopped-%1-%2.fbk").arg(stop.toFile).arg(stop.stopAt));
        qint64 streamed = 0;
        fb::Service service;
        service.attach();
        const fb::Service::KeepGoing keepGoing = [&] {
            return (stop.toFile ? QFileInfo(fbk).size() : streamed) < stop.stopAt;
        };
        const bool done =
            stop.toFile ? service.backup(database, fbk, keepGoing)
                        : service.backup(
                              database, [&](const char*, qsizetype size) { streamed += size; }, keepGoing);
        EXPECT_FALSE(done);
        EXPECT_EQ(attachments(), 0);
        const qint64 left = QFileInfo(fbk).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(QFileInfo(fbk).size(), left);
    }
    fb::Service whole;
    whole.attach();
    EXPECT_TRUE(whole.backup(database, dir.filePath(QStringLiteral("whole.fbk"))));
}

// Replies of more than 32 KB each: their length is read whole, and the copy has every row.
TEST_F(ServiceBackupTest, ABackupOfManyLongRepliesRestoresWhole) {
    fillRows(20000);
    QTemporaryDir dir;
    const QString fbk = dir.filePath(QStringLiteral("big.fbk"));
    ASSERT_TRUE(backupTo(fbk));
    ASSERT_GT(QFileInfo(fbk).size(), 256 * 1024);
    const QString copy = dir.filePath(QStringLiteral("big.fdb"));
    restore(fbk, copy);
    EXPECT_EQ(scalarOn(copy, QStringLiteral("select count(*), sum(AMOUNT) from T_REC")).toInt(), 20000);
    exec(QStringLiteral("delete from T_REC"));
}

const char* const kStopChild = "TOLV_TEST_SERVICE_STOP_CHILD";

// Run by the test below in a process of its own: backups streamed and into a file, each stopped at its
// own point from the start to past its end. Each is over at the engine once backup() returns (the service
// waits for the backup's detach, which may come after the service has told its end), and the process ends
// whole.
TEST(ServiceStopChild, DISABLED_StopsBackupsAtManyMoments) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kStopChild));
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bulk.fdb"));
    makeBulk(database, 20000);
    const QString fbk = dir.filePath(QStringLiteral("stopped.fbk"));
    // The bytes the backup has given so far: streamed, or written into its file.
    qint64 streamed = 0;
    const auto given = [&](bool toFile) { return toFile ? QFileInfo(fbk).size() : streamed; };
    const auto backup = [&](bool toFile, const fb::Service::KeepGoing& keepGoing) {
        // The file of the run before would be taken for this one's progress.
        QFile::remove(fbk);
        streamed = 0;
        fb::Service service;
        service.attach();
        return toFile ? service.backup(database, fbk, keepGoing)
                      : service.backup(
                            database, [&](const char*, qsizetype size) { streamed += size; }, keepGoing);
    };
    // A whole backup's bytes of each kind: the stops spread over them and a little past, each where the
    // backup has got that far, however fast or slow the computer runs it meanwhile.
    qint64 whole[2] = {};
    for (const bool toFile : {false, true}) {
        ASSERT_TRUE(backup(toFile, {}));
        whole[toFile] = given(toFile);
        ASSERT_GT(whole[toFile], 0);
    }
    constexpr int kStops = 40;
    int stopped = 0;
    for (int i = 0; i < 2 * kStops; ++i) {
        const bool toFile = i % 2 != 0;
        const qint64 at = whole[toFile] * (i / 2) / (kStops - 4);
        SCOPED_TRACE(::testing::Message() << (toFile ? "into a file" : "streamed") << ", stopped at " << at
                                          << " of " << whole[toFile] << " bytes");
        if (!backup(toFile, [&] { return given(toFile) < at; })) ++stopped;
        ASSERT_EQ(otherAttachments(database), 0);
    }
    EXPECT_GT(stopped, kStops);
}

// The child above, on two cores of this computer: a backup thread of the engine and the stop meet at
// every moment, as they do when the program's backup is cancelled.
TEST(ServiceStopTest, BackupsStoppedAtManyMomentsOnTwoCoresLeaveTheProcessWhole) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &all)) continue;
        CPU_SET(cpu, &two);
        ++taken;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kStopChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    {
        // The child is forked from this thread and keeps its cores.
        ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
        const auto restored = qScopeGuard([&] { ::sched_setaffinity(0, sizeof all, &all); });
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ServiceStopChild.DISABLED_StopsBackupsAtManyMoments")});
        ASSERT_TRUE(child.waitForStarted());
    }
    ASSERT_TRUE(child.waitForFinished(600000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
