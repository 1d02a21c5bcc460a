// The database backup: archive names and the daily check, local and remote paths, the copy taken
// through Firebird and restored whole, and the failures that leave the live file and no work file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include <csignal>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "kv_Exception.h"
#include "kv_FbDbArchiver.h"
#include "kv_FileUtils.h"
#include "kv_Translator.h"
#include "kv_Zipper.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/os/ExitCleanup.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/KVLib/uFb/DbArchiverCheck.h"
#include "tests/support/TestDatabase.h"

namespace {

using tolvtest::contentsOf;
using tolvtest::unzip;
using ufb::DbArchiver;

// A fixed moment for every archiver of the test, restored afterwards.
class FixedClock {
public:
    explicit FixedClock(core::DateTime at) : saved_(DbArchiver::setClock([at] { return at; })) {}
    ~FixedClock() { DbArchiver::setClock(saved_); }

private:
    DbArchiver::Clock saved_;
};

QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Every file below the folder, relative to it.
QStringList filesIn(const QString& folder) {
    QStringList files;
    QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        files << f;
    return files;
}

// Whether blocks of the copy being restored below the backup folder were compressed already: they wait
// in a work file without a name, which the process holds open below that folder.
bool zippedAhead(const QString& backupFolder) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n <= 0) continue;
        const QString path = QFile::decodeName(QByteArray(target, n));
        if (path.startsWith(backupFolder + u'/') && path.endsWith(QStringLiteral(" (deleted)")) &&
            QFileInfo(fds.filePath(fd)).size() > 0)
            return true;
    }
    return false;
}

// The backup in a process of its own (DbArchiverChild below): the database, the backup folder, and
// where it stops: killed at a percent of the bar, or once it writes its archive ("part"), or nowhere
// (""); or, given a file to wait for, waiting there until that file is made. Given a gate, it starts
// once the gate is made, having made "<gate>.<its pid>" when it waits there.
const char* const kChildDb = "TOLV_TEST_BACKUP_CHILD_DB";
const char* const kChildBackup = "TOLV_TEST_BACKUP_CHILD_FOLDER";
const char* const kChildStop = "TOLV_TEST_BACKUP_CHILD_STOP";
const char* const kChildWaitFor = "TOLV_TEST_BACKUP_CHILD_WAIT_FOR";
const char* const kChildGate = "TOLV_TEST_BACKUP_CHILD_GATE";

// The file a waiting child makes once it waits.
QString waitingMark(const QString& waitFor) {
    return waitFor + QStringLiteral(".waiting");
}

std::unique_ptr<QProcess> startBackupChild(const QString& database, const QString& backup,
                                           const QString& stop, const QString& waitFor = {},
                                           const QString& gate = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDb), database);
    env.insert(QString::fromLatin1(kChildBackup), backup);
    env.insert(QString::fromLatin1(kChildStop), stop);
    if (!waitFor.isEmpty()) env.insert(QString::fromLatin1(kChildWaitFor), waitFor);
    if (!gate.isEmpty()) env.insert(QString::fromLatin1(kChildGate), gate);
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=DbArchiverChild.DISABLED_BacksUpUntilStopped")});
    return child;
}

// The work folders of backups in the backup folder's "tmp".
QStringList workFoldersIn(const QString& backup) {
    return QDir(backup + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The copy of the database a backup makes in its work folder, "" when there is none.
QString copyIn(const QString& workFolder) {
    QDirIterator it(workFolder, {QStringLiteral("zarvel.fdb")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

TEST(DbArchiverChild, DISABLED_BacksUpUntilStopped) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildDb));
    const QString backup = qEnvironmentVariable(kChildBackup);
    const QString stop = qEnvironmentVariable(kChildStop);
    const QString waitFor = qEnvironmentVariable(kChildWaitFor);
    const auto stopsNow = [&](int percent) {
        if (stop.isEmpty()) return false;
        if (stop == QStringLiteral("part"))
            return !QDir(backup).entryList({QStringLiteral("*.zip.part*")}, QDir::Files).isEmpty();
        return percent >= stop.toInt();
    };
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    bool stopped = false;
    setZipProgressHook([&](ZipTask& task, const QString&, bool& turnComp) {
        turnComp = false;
        return task.run([&](int percent) {
            if (stopped || !stopsNow(percent)) return true;
            stopped = true;
            if (waitFor.isEmpty()) ::kill(::getpid(), SIGKILL);
            QFile(waitingMark(waitFor)).open(QIODevice::WriteOnly);
            while (!QFileInfo::exists(waitFor)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        });
    });
    const QString gate = qEnvironmentVariable(kChildGate);
    if (!gate.isEmpty()) {
        QFile(gate + u'.' + QString::number(::getpid())).open(QIODevice::WriteOnly);
        while (!QFileInfo::exists(gate)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool turnComp = false;
    EXPECT_TRUE(DbArchiver(qEnvironmentVariable(kChildDb), backup).doArchiveDbFile(turnComp));
    EXPECT_EQ(stopped, !stop.isEmpty());
}

TEST(DbArchiverPathsTest, OnlyAFileOnThisComputerIsLocal) {
    const QString host = FileUtils::hostName();
    ASSERT_FALSE(host.isEmpty());
    struct Row {
        QString path;
        bool local;
        QString file;
    };
    const Row rows[] = {
        {.path = QStringLiteral("/srv/db/x.fdb"), .local = true, .file = QStringLiteral("/srv/db/x.fdb")},
        {.path = QStringLiteral("db/x.fdb"),
         .local = true,
         .file = os::programDir() + QStringLiteral("/db/x.fdb")},
        {.path = QStringLiteral("localhost:/srv/db/x.fdb"),
         .local = true,
         .file = QStringLiteral("/srv/db/x.fdb")},
        {.path = QStringLiteral("127.0.0.1/3051:/srv/db/x.fdb"),
         .local = true,
         .file = QStringLiteral("/srv/db/x.fdb")},
        {.path = host.toLower() + QStringLiteral(":/srv/db/x.fdb"),
         .local = true,
         .file = QStringLiteral("/srv/db/x.fdb")},
        {.path = QStringLiteral("otherpc:/srv/x.fdb"), .local = false, .file = QStringLiteral("/srv/x.fdb")},
        {.path = QStringLiteral("inet://otherpc/x.fdb"), .local = false, .file = {}},
        {.path = QStringLiteral("inet://localhost/x.fdb"), .local = false, .file = {}},
        {.path = QStringLiteral("localhost:zarvel"), .local = false, .file = {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const DbArchiver archiver(row.path, QStringLiteral("/backup"));
        EXPECT_EQ(archiver.isLocalDb(), row.local);
        if (!row.file.isEmpty()) EXPECT_EQ(archiver.dbFile(), row.file);
    }
    // A path not understood is never backed up.
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    DbArchiver remote(QStringLiteral("inet://otherpc/x.fdb"), QDir::tempPath());
    bool turnComp = false;
    try {
        remote.doArchiveDbFile(turnComp);
        FAIL() << "a database on another computer was backed up";
    } catch (const utl::KVException& e) {
        EXPECT_EQ(e.section(), QStringLiteral("DbArchiver"));
        EXPECT_EQ(e.code(), QStringLiteral("6"));
    }
}

TEST(DbArchiverPathsTest, ArchiveNamesAndTheDailyCheck) {
    QTemporaryDir backup;
    const FixedClock clock(core::DateTime::encode(2024, 1, 5, 9, 7, 3));
    const DbArchiver archiver(QStringLiteral("/srv/db/my.base.fdb"), backup.path());
    EXPECT_EQ(archiver.getArchiveFileName(),
              backup.path() + QStringLiteral("/my.base_2024-01-05_09-07-03.zip"));
    EXPECT_EQ(archiver.workFolder(), backup.path() + QStringLiteral("/tmp"));
    EXPECT_FALSE(archiver.checkYesterdayBackup());
    // A file of the day's name that is no archive is no backup: empty (a name claimed and never
    // written), cut short, or something else renamed.
    const QString day = backup.filePath(QStringLiteral("my.base_2024-01-05_"));
    tolvtest::zipByHand(day + QStringLiteral("10-00-00.zip"));
    QFile whole(day + QStringLiteral("10-00-00.zip"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray archiveBytes = whole.readAll();
    ASSERT_TRUE(whole.remove());
    const struct {
        const char* name;
        QByteArray bytes;
    } notArchives[] = {{"empty", {}},
                       {"cut short", archiveBytes.left(archiveBytes.size() - 10)},
                       {"a text", "not a zip archive"}};
    int second = 0;
    for (const auto& file : notArchives) {
        SCOPED_TRACE(file.name);
        QFile f(day + QStringLiteral("10-00-%1.zip").arg(++second, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        f.close();
        EXPECT_FALSE(archiver.checkYesterdayBackup());
    }
    // An archive copied in by hand under a matching name counts like one the program wrote.
    tolvtest::zipByHand(day + QStringLiteral("23-59-00.zip"));
    struct Row {
        core::DateTime today;
        bool found;
    };
    const Row rows[] = {{core::DateTime::encode(2024, 1, 5, 8), true},
                        {core::DateTime::encode(2024, 1, 6, 23, 59), true},
                        {core::DateTime::encode(2024, 1, 7, 0, 1), false},
                        {core::DateTime::encode(2024, 1, 4, 12), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.today.date().toString().toStdString());
        const FixedClock day(row.today);
        EXPECT_EQ(DbArchiver(QStringLiteral("/srv/db/my.base.fdb"), backup.path()).checkYesterdayBackup(),
                  row.found);
    }
    // Another database's archives are not this one's.
    EXPECT_FALSE(DbArchiver(QStringLiteral("/srv/db/my.fdb"), backup.path())
                     .archiveExists(core::DateTime::encode(2024, 1, 5)));
}

class DbArchiverDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        tolvtest::TestDatabase::copyPrepared(dir_->filePath(QStringLiteral("zarvel.fdb")), true);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString db() { return dir_->filePath(QStringLiteral("zarvel.fdb")); }
    static inline QTemporaryDir* dir_ = nullptr;
    ui::ScriptedDialogs dialogs_;
    ui::ScopedDialogs scoped_{&dialogs_};
    QTemporaryDir backup_;
};

// The backups of the demo database, one CTest entry per theme: a busy computer takes minutes for each
// backup, and no entry comes near its time limit.
class DbArchiverCopyTest : public DbArchiverDemoTest {};
class DbArchiverFailureTest : public DbArchiverDemoTest {};
class DbArchiverCancelTest : public DbArchiverDemoTest {};
class DbArchiverWorkFolderTest : public DbArchiverDemoTest {};
class DbArchiverKilledTest : public DbArchiverDemoTest {};
class DbArchiverTwoAtOnceTest : public DbArchiverDemoTest {};

TEST_F(DbArchiverCopyTest, ArchiveRestoresToTheSameRowsGeneratorsAndVersion) {
    // The backup's own transaction touches the live file's header: its rows are what must not change.
    const QStringList source = contentsOf(db());
    const FixedClock clock(core::DateTime::encode(2024, 1, 5, 9, 7, 3));
    DbArchiver archiver(db(), backup_.path());
    bool turnComp = true;
    ASSERT_TRUE(archiver.doArchiveDbFile(turnComp));
    EXPECT_FALSE(turnComp);
    EXPECT_EQ(filesIn(backup_.path()), QStringList{QStringLiteral("zarvel_2024-01-05_09-07-03.zip")});
    EXPECT_EQ(contentsOf(db()), source);
    QTemporaryDir out;
    EXPECT_EQ(unzip(backup_.filePath(QStringLiteral("zarvel_2024-01-05_09-07-03.zip")), out.path()),
              QStringList{QStringLiteral("zarvel.fdb")});
    const QStringList copy = contentsOf(out.filePath(QStringLiteral("zarvel.fdb")));
    EXPECT_GT(source.size(), 100);
    // The seed's version row and one per upgrade script.
    EXPECT_FALSE(source.filter(QStringLiteral("DB_VERSION:")).isEmpty());
    EXPECT_EQ(copy, source);
    EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(DbArchiverCopyTest, AWriterCommitsWhileTheBackupRuns) {
    {
        fb::Database setup(db());
        setup.open();
        fb::Transaction t(&setup);
        fb::Statement q(&t);
        q.setSql(QStringLiteral("create table T_WRITER (ID integer not null primary key, BATCH integer)"));
        q.execute();
        t.commit();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread writer([&] {
        fb::Database other(db());
        other.open();
        for (int batch = 1; !stop; ++batch) {
            fb::Transaction t(&other);
            fb::Statement q(&t);
            for (int i = 0; i < 5; ++i) {
                q.setSql(
                    QStringLiteral("insert into T_WRITER values (%1, %2)").arg(batch * 10 + i).arg(batch));
                q.execute();
            }
            t.commit();
            batches = batch;
        }
    });
    while (batches < 2) std::this_thread::yield();
    bool done = false;
    {
        const auto joined = qScopeGuard([&] {
            stop = true;
            writer.join();
        });
        bool turnComp = false;
        done = DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp);
    }
    ASSERT_TRUE(done);
    const QStringList archives = filesIn(backup_.path());
    ASSERT_EQ(archives.size(), 1);
    QTemporaryDir out;
    unzip(backup_.filePath(archives.front()), out.path());
    fb::Database copy(out.filePath(QStringLiteral("zarvel.fdb")));
    copy.open();
    fb::Transaction t(&copy);
    fb::Statement q(&t);
    q.setSql(QStringLiteral("select count(*), count(distinct BATCH), coalesce(max(BATCH), 0) from T_WRITER"));
    q.execute();
    ASSERT_TRUE(q.fetch());
    // Whole batches of one moment: every batch up to the last one seen, five rows each.
    EXPECT_GE(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), q.value(2).toInt());
    EXPECT_EQ(q.value(0).toInt(), 5 * q.value(2).toInt());
    // The live database kept every batch of the writer.
    fb::Database live(db());
    live.open();
    fb::Transaction lt(&live);
    fb::Statement lq(&lt);
    lq.setSql(QStringLiteral("select count(*) from T_WRITER"));
    lq.execute();
    lq.fetch();
    EXPECT_EQ(lq.value(0).toInt(), 5 * batches);
}

// Each failure leaves no archive and no work file, and the live file as it was.
TEST_F(DbArchiverFailureTest, FailuresLeaveNoWorkFileAndTheLiveFileUntouched) {
    QTemporaryDir junkDir;
    QFile junk(junkDir.filePath(QStringLiteral("junk.fdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    struct Row {
        const char* name;
        QString database;
        std::function<void(const QString& backup)> arrange;
        int code;  // 0: no raise, the operation answers false
        QString shown;
    };
    const Row rows[] = {
        {.name = "missing database file",
         .database = junkDir.filePath(QStringLiteral("none.fdb")),
         .code = 1},
        {.name = "a file named tmp",
         .database = db(),
         .arrange =
             [](const QString& backup) {
                 QFile f(backup + QStringLiteral("/tmp"));
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             },
         .code = 3},
        {.name = "refused service", .database = junk.fileName(), .code = 4},
        {.name = "backup folder gone",
         .database = db(),
         .arrange = [](const QString& backup) { QDir(backup).removeRecursively(); },
         .code = 0,
         .shown = QStringLiteral("Папка для резервных копий не найдена:\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir holder;
        const QString backup = holder.filePath(QStringLiteral("backup"));
        QDir().mkdir(backup);
        if (row.arrange) row.arrange(backup);
        const QStringList filesBefore = filesIn(backup);
        const QByteArray before = digest(row.database);
        dialogs_.shown.clear();
        bool turnComp = false;
        try {
            EXPECT_FALSE(DbArchiver(row.database, backup).doArchiveDbFile(turnComp));
            EXPECT_EQ(row.code, 0);
        } catch (const utl::KVException& e) {
            EXPECT_EQ(e.section(), QStringLiteral("DbArchiver"));
            EXPECT_EQ(e.code(), QString::number(row.code)) << e.message().toStdString();
            if (row.code == 4)
                EXPECT_TRUE(e.message().contains(junk.fileName())) << e.message().toStdString();
        }
        EXPECT_FALSE(turnComp);
        EXPECT_EQ(filesIn(backup), filesBefore);
        EXPECT_EQ(digest(row.database), before);
        if (row.shown.isEmpty()) {
            EXPECT_TRUE(dialogs_.shown.empty());
        } else {
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            EXPECT_EQ(dialogs_.shown[0].text, row.shown + backup);
            EXPECT_EQ(dialogs_.shown[0].type, ui::MsgType::Error);
        }
    }
}

const char* const kHolderDb = "TOLV_TEST_HOLDER_DB";
const char* const kHolderRelease = "TOLV_TEST_HOLDER_RELEASE";

// Run by the test below in a process of its own: another program of this computer that has the database
// open through its own engine, until the file it is given is made (or some minutes have passed).
TEST(DbArchiverHolderChild, DISABLED_HoldsTheDatabaseOpen) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kHolderDb));
    const QString release = qEnvironmentVariable(kHolderRelease);
    fb::Database db(qEnvironmentVariable(kHolderDb));
    db.open();
    QFile(waitingMark(release)).open(QIODevice::WriteOnly);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!QFileInfo::exists(release) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    db.close();
}

// A database another program on this computer has open is refused in the interface language, saying so
// and what to do, the file named, never in the engine's words ("I/O error during lock operation ... Database
// already opened with engine instance"); nothing is left behind, the live file is as it was, and once the
// other program has let it go the backup is whole.
TEST_F(DbArchiverFailureTest, ADatabaseAnotherProgramHasOpenIsRefusedInTheUsersWords) {
    QTemporaryDir marks;
    const QString release = marks.filePath(QStringLiteral("release"));
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHolderDb), db());
    env.insert(QString::fromLatin1(kHolderRelease), release);
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=DbArchiverHolderChild.DISABLED_HoldsTheDatabaseOpen")});
    const auto released = qScopeGuard([&] {
        QFile(release).open(QIODevice::WriteOnly);
        holder.waitForFinished(300000);
    });
    ASSERT_TRUE(holder.waitForStarted(300000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!QFileInfo::exists(waitingMark(release)) && holder.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(QFileInfo::exists(waitingMark(release))) << holder.readAll().toStdString();

    const int saved = KVLibTranslator::instance().language();
    const auto restored = qScopeGuard([saved] { KVLibTranslator::instance().setLanguage(saved); });
    const struct {
        int language;
        const char* text;
    } rows[] = {
        {1,
         "База данных открыта в другой программе на этом компьютере: резервная копия не создана.\n"
         "Закройте базу данных в той программе и повторите попытку.\nФайл базы данных: "},
        {2,
         "База даних відкрита в іншій програмі на цьому комп'ютері: резервну копію не створено.\n"
         "Закрийте базу даних у тій програмі та повторіть спробу.\nФайл бази даних: "},
    };
    const QByteArray before = digest(db());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        KVLibTranslator::instance().setLanguage(row.language);
        const QStringList filesBefore = filesIn(backup_.path());
        bool turnComp = false;
        try {
            DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp);
            ADD_FAILURE() << "a database another program has open was backed up";
        } catch (const utl::KVException& e) {
            EXPECT_EQ(e.section(), QStringLiteral("DbArchiver"));
            EXPECT_EQ(e.code().toStdString(), "11");
            EXPECT_EQ(e.message().toStdString(),
                      (QString::fromUtf8(row.text) + QDir::toNativeSeparators(db())).toStdString());
        }
        EXPECT_FALSE(turnComp);
        EXPECT_EQ(filesIn(backup_.path()), filesBefore);
        EXPECT_TRUE(dialogs_.shown.empty());
    }
    EXPECT_EQ(digest(db()), before);

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(holder.waitForFinished(300000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAll().toStdString();
    bool turnComp = false;
    EXPECT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
}

// Cancelled at any moment, while the backup streams into the restore, once it has ended, while the zip
// is written or once it is written and read back: no archive, no work file, the live file as it was,
// and the next backup whole.
TEST_F(DbArchiverCancelTest, ACancelAtAnyMomentLeavesNoArchiveAndNoWorkFile) {
    // The backup's own transaction touches the live file's header: its rows are what must not change.
    const QStringList before = contentsOf(db());
    struct Row {
        const char* name;
        std::function<bool(int percent, const QString& folder)> cancelNow;
    };
    const Row rows[] = {
        {"at the start", [](int, const QString&) { return true; }},
        {"while the backup streams", [](int percent, const QString&) { return percent >= 1; }},
        {"once the backup has ended", [](int percent, const QString&) { return percent >= 40; }},
        {"while the zip is written", [](int percent, const QString&) { return percent >= 81; }},
        {"once the archive is written",
         [](int, const QString& folder) {
             // Written aside first: written is when the part holds the archive.
             for (const QFileInfo& zip : QDir(folder).entryInfoList({QStringLiteral("*.zip.part")}))
                 if (zip.size() > 0) return true;
             return false;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir holder;
        bool cancelled = false;
        const ZipProgressHook saved = setZipProgressHook([&](ZipTask& task, const QString&, bool& turnComp) {
            turnComp = false;
            return task.run([&](int percent) {
                cancelled = cancelled || row.cancelNow(percent, holder.path());
                return !cancelled;
            });
        });
        const auto restoreHook = qScopeGuard([&] { setZipProgressHook(saved); });
        bool turnComp = false;
        EXPECT_FALSE(DbArchiver(db(), holder.path()).doArchiveDbFile(turnComp));
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(turnComp);
        EXPECT_EQ(filesIn(holder.path()), QStringList());
        EXPECT_EQ(contentsOf(db()), before);
    }
    bool turnComp = false;
    EXPECT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
    EXPECT_EQ(filesIn(backup_.path()).size(), 1);
}

// Backups of one second, the clock fixed: each writes an archive of its own name, and one that is
// cancelled once its archive is written, or that fails, takes away its own archive only.
TEST_F(DbArchiverCancelTest, BackupsOfOneSecondNeverTakeAnotherOnesArchive) {
    const FixedClock clock(core::DateTime::encode(2024, 1, 5, 9, 7, 3));
    const QString first = backup_.filePath(QStringLiteral("zarvel_2024-01-05_09-07-03.zip"));
    const QString second = backup_.filePath(QStringLiteral("zarvel_2024-01-05_09-07-03_2.zip"));
    const QString third = backup_.filePath(QStringLiteral("zarvel_2024-01-05_09-07-03_3.zip"));
    bool turnComp = false;
    ASSERT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
    const QByteArray firstDigest = digest(first);
    ASSERT_FALSE(firstDigest.isEmpty());
    enum class End { Written, CancelledOnceWritten, Failed };
    struct Row {
        const char* name;
        End end;
        QStringList archivesAfter;
    };
    const Row rows[] = {
        {"cancelled once its archive is written", End::CancelledOnceWritten, {first}},
        {"failed while the copy is made", End::Failed, {first}},
        {"written", End::Written, {first, second}},
        {"written again", End::Written, {first, second, third}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ZipProgressHook saved = setZipProgressHook([&](ZipTask& task, const QString&, bool& off) {
            off = false;
            return task.run([&](int percent) {
                if (row.end == End::Failed && percent > 0) throw std::runtime_error("the disk is full");
                if (row.end != End::CancelledOnceWritten) return true;
                // Cancelled once the archive is whole in the folder, under the name it is written aside.
                for (const QFileInfo& zip :
                     QDir(backup_.path()).entryInfoList({QStringLiteral("*.zip.part")}))
                    if (zip.size() > 0) return false;
                return true;
            });
        });
        const auto restoreHook = qScopeGuard([&] { setZipProgressHook(saved); });
        bool done = false;
        try {
            done = DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(row.end, End::Failed) << e.what();
        }
        EXPECT_EQ(done, row.end == End::Written);
        QStringList archives;
        for (const QString& f : filesIn(backup_.path())) archives << backup_.filePath(f);
        EXPECT_EQ(archives, row.archivesAfter);
        // The first backup's archive is the one it wrote, whole.
        EXPECT_EQ(digest(first), firstDigest);
    }
    QTemporaryDir out;
    EXPECT_EQ(unzip(third, out.path()), QStringList{QStringLiteral("zarvel.fdb")});
    EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), contentsOf(db()));
}

// A database larger than the engine's page cache: the restore writes its copy as it goes, and blocks
// of it are zipped before the restore ends. The archive holds the database whole; a cancel or the end of
// the process once blocks were zipped ahead leaves no archive and no work file.
TEST_F(DbArchiverCopyTest, BlocksZippedAheadOfTheRestoresEnd) {
    QTemporaryDir data;
    const QString big = data.filePath(QStringLiteral("zarvel.fdb"));
    ASSERT_TRUE(QFile::copy(db(), big));
    ASSERT_TRUE(QFile::setPermissions(big, QFile::ReadOwner | QFile::WriteOwner));
    {
        fb::Database setup(big);
        setup.open();
        fb::runScript(
            setup, QStringLiteral("create table T_BIG (ID integer not null primary key, TXT varchar(200));\n"
                                  "commit;\n"
                                  "set term ^ ;\n"
                                  "execute block as declare i integer = 0; begin while (i < 150000) do begin "
                                  "insert into T_BIG values (:i, 'Щ' || rpad(uuid_to_char(gen_uuid()), 180, "
                                  "uuid_to_char(gen_uuid()))); "
                                  "i = i + 1; end end^\n"
                                  "set term ; ^\n"
                                  "commit;\n"));
    }
    ASSERT_GT(QFileInfo(big).size(), 32 << 20);
    const QStringList source = contentsOf(big);
    struct Row {
        const char* name;
        bool cancel;
    };
    const Row rows[] = {{"archived whole", false}, {"cancelled once blocks were zipped ahead", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir holder;
        bool ahead = false;
        const ZipProgressHook saved = setZipProgressHook([&](ZipTask& task, const QString&, bool& turnComp) {
            turnComp = false;
            return task.run([&](int percent) {
                ahead = ahead || (percent < 80 && zippedAhead(holder.path()));
                return !(row.cancel && ahead);
            });
        });
        const auto restoreHook = qScopeGuard([&] { setZipProgressHook(saved); });
        bool turnComp = false;
        EXPECT_EQ(DbArchiver(big, holder.path()).doArchiveDbFile(turnComp), !row.cancel);
        EXPECT_TRUE(ahead);
        const QStringList files = filesIn(holder.path());
        if (row.cancel) {
            EXPECT_EQ(files, QStringList());
            continue;
        }
        ASSERT_EQ(files.size(), 1);
        QTemporaryDir out;
        EXPECT_EQ(unzip(holder.filePath(files.front()), out.path()),
                  QStringList{QStringLiteral("zarvel.fdb")});
        EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), source);
    }
    EXPECT_EQ(contentsOf(big), source);
}

// The work folder "tmp" that is the database's own folder, or a link to it: the live file and a file of
// the work names found there stay, and the archive holds the database whole.
TEST_F(DbArchiverWorkFolderTest, AWorkFolderThatHoldsTheDatabaseKeepsIt) {
    const QStringList source = contentsOf(db());
    const struct {
        const char* name;
        bool link;
    } rows[] = {{"tmp is the database's folder", false}, {"tmp links to the database's folder", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir holder;
        const QString backup = holder.filePath(QStringLiteral("backup"));
        const QString tmp = backup + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(row.link ? holder.filePath(QStringLiteral("data")) : tmp));
        ASSERT_TRUE(QDir().mkpath(backup));
        if (row.link) ASSERT_TRUE(QFile::link(holder.filePath(QStringLiteral("data")), tmp));
        const QString live = tmp + QStringLiteral("/zarvel.fdb");
        ASSERT_TRUE(QFile::copy(db(), live));
        QFile mine(tmp + QStringLiteral("/zarvel.fbk"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own file");
        mine.close();
        const QStringList before = filesIn(tmp);

        bool turnComp = false;
        ASSERT_TRUE(DbArchiver(live, backup).doArchiveDbFile(turnComp));
        EXPECT_EQ(filesIn(tmp), before);
        EXPECT_EQ(contentsOf(live), source);
        EXPECT_EQ(digest(tmp + QStringLiteral("/zarvel.fbk")), digest(mine.fileName()));
        QFile again(mine.fileName());
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), QByteArray("the user's own file"));
        const QStringList archives = QDir(backup).entryList({QStringLiteral("*.zip")}, QDir::Files);
        ASSERT_EQ(archives.size(), 1);
        QTemporaryDir out;
        EXPECT_EQ(unzip(backup + u'/' + archives.front(), out.path()),
                  QStringList{QStringLiteral("zarvel.fdb")});
        EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), source);
    }
}

// A "tmp" that was already in the backup folder is used and stays, without the work files.
TEST_F(DbArchiverWorkFolderTest, AnEarlierWorkFolderStays) {
    QDir(backup_.path()).mkdir(QStringLiteral("tmp"));
    bool turnComp = false;
    ASSERT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
    EXPECT_TRUE(QFileInfo(backup_.filePath(QStringLiteral("tmp"))).isDir());
    EXPECT_TRUE(filesIn(backup_.filePath(QStringLiteral("tmp"))).isEmpty());
    EXPECT_EQ(filesIn(backup_.path()).size(), 2);
}

// The work a killed backup of an earlier build left, "<base>-XXXXXX" with its copy of the database,
// goes with the next backup once untouched for an hour; one touched just now may be a backup still
// running, and another database's stays.
TEST_F(DbArchiverWorkFolderTest, AnEarlierBuildsKilledWorkGoesWhenOld) {
    const QString tmp = backup_.filePath(QStringLiteral("tmp"));
    const auto leave = [&](const QString& name, bool old) {
        const QString folder = tmp + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile copy(folder + QStringLiteral("/zarvel.fdb"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("a copy of the database");
        copy.close();
        if (!old) return;
        const struct utimbuf twoHoursAgo { std::time(nullptr) - 7200, std::time(nullptr) - 7200 };
        ASSERT_EQ(::utime(QFile::encodeName(copy.fileName()).constData(), &twoHoursAgo), 0);
        ASSERT_EQ(::utime(QFile::encodeName(folder).constData(), &twoHoursAgo), 0);
    };
    leave(QStringLiteral("zarvel-Ab12Cd"), true);
    leave(QStringLiteral("zarvel-Xy34Zw"), false);
    leave(QStringLiteral("other-Qw56Er"), true);
    bool turnComp = false;
    ASSERT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
    EXPECT_EQ(workFoldersIn(backup_.path()),
              (QStringList{QStringLiteral("other-Qw56Er"), QStringLiteral("zarvel-Xy34Zw")}));
}

// A database file named as a backup file: the backup's work file is never the copy, and the archive
// holds the database whole under its own name.
TEST_F(DbArchiverCopyTest, ADatabaseFileNamedAsABackupIsArchivedWhole) {
    QTemporaryDir data;
    const QString named = data.filePath(QStringLiteral("zarvel.fbk"));
    ASSERT_TRUE(QFile::copy(db(), named));
    ASSERT_TRUE(QFile::setPermissions(named, QFile::ReadOwner | QFile::WriteOwner));
    const QStringList source = contentsOf(named);
    bool turnComp = false;
    ASSERT_TRUE(DbArchiver(named, backup_.path()).doArchiveDbFile(turnComp));
    const QStringList archives = filesIn(backup_.path());
    ASSERT_EQ(archives.size(), 1);
    QTemporaryDir out;
    EXPECT_EQ(unzip(backup_.filePath(archives.front()), out.path()),
              QStringList{QStringLiteral("zarvel.fbk")});
    EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fbk"))), source);
}

// A backup killed part way (a power cut, the task manager) leaves nothing that passes for an archive:
// the daily check still asks, every "*.zip" of the folder opens, and the next backup removes what the
// killed one left, its copy of the database with it.
TEST_F(DbArchiverKilledTest, AKilledBackupLeavesNothingThatPassesForAnArchive) {
    const QStringList source = contentsOf(db());
    const struct {
        const char* name;
        QString stop;
    } rows[] = {{"killed at 1 %", QStringLiteral("1")},
                {"killed at 50 %", QStringLiteral("50")},
                {"killed while the archive is written", QStringLiteral("part")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir holder;
        const QString backup = holder.path();
        const std::unique_ptr<QProcess> child = startBackupChild(db(), backup, row.stop);
        ASSERT_TRUE(child->waitForFinished(240000));
        const std::string output = child->readAll().toStdString();
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << output;
        EXPECT_EQ(child->exitCode(), SIGKILL) << output;
        // The killed backup's work stays where it was: its folder, with the copy it was making once the
        // restore got as far as the file (at 1 % it may still be making the metadata in memory).
        ASSERT_EQ(workFoldersIn(backup).size(), 1);
        const QString left = backup + QStringLiteral("/tmp/") + workFoldersIn(backup).front();
        if (row.stop != QStringLiteral("1")) EXPECT_FALSE(copyIn(left).isEmpty());
        EXPECT_EQ(QDir(backup).entryList({QStringLiteral("*.zip")}, QDir::Files), QStringList());
        EXPECT_EQ(tolvtest::unreadableZips(backup), QStringList());
        EXPECT_FALSE(DbArchiver(db(), backup).checkYesterdayBackup());

        bool turnComp = false;
        ASSERT_TRUE(DbArchiver(db(), backup).doArchiveDbFile(turnComp));
        // Nothing of the killed backup, nor of this one, besides the archive: the "tmp" the killed one
        // made goes too.
        const QStringList zips = QDir(backup).entryList({QStringLiteral("*.zip")}, QDir::Files);
        ASSERT_EQ(zips.size(), 1);
        EXPECT_EQ(filesIn(backup), QStringList{zips.front()});
        EXPECT_EQ(tolvtest::unreadableZips(backup), QStringList());
        QTemporaryDir out;
        EXPECT_EQ(unzip(backup + u'/' + zips.front(), out.path()), QStringList{QStringLiteral("zarvel.fdb")});
        EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), source);
        EXPECT_TRUE(DbArchiver(db(), backup).checkYesterdayBackup());
    }
    EXPECT_EQ(contentsOf(db()), source);
}

// A backup still running in another process (another database of the same file name, into the same
// folder) keeps its work while a backup here removes what killed ones left, and ends with its archive.
TEST_F(DbArchiverWorkFolderTest, ABackupRunningElsewhereKeepsItsWork) {
    QTemporaryDir data;
    const QString other = data.filePath(QStringLiteral("zarvel.fdb"));
    ASSERT_TRUE(QFile::copy(db(), other));
    ASSERT_TRUE(QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner));
    const QString goOn = data.filePath(QStringLiteral("go"));
    const std::unique_ptr<QProcess> child =
        startBackupChild(other, backup_.path(), QStringLiteral("50"), goOn);
    const auto released = qScopeGuard([&] {
        QFile(goOn).open(QIODevice::WriteOnly);
        child->waitForFinished(240000);
    });
    for (int waited = 0; !QFileInfo::exists(waitingMark(goOn)) && waited < 240000; waited += 20)
        ASSERT_FALSE(child->waitForFinished(20)) << child->readAll().toStdString();
    ASSERT_TRUE(QFileInfo::exists(waitingMark(goOn)));
    const QStringList running = workFoldersIn(backup_.path());
    ASSERT_EQ(running.size(), 1);
    const QString copy = copyIn(backup_.path() + QStringLiteral("/tmp/") + running.front());
    ASSERT_FALSE(copy.isEmpty());

    bool turnComp = false;
    ASSERT_TRUE(DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp));
    EXPECT_EQ(workFoldersIn(backup_.path()), running);
    EXPECT_TRUE(QFileInfo::exists(copy));

    QFile(goOn).open(QIODevice::WriteOnly);
    ASSERT_TRUE(child->waitForFinished(240000));
    const std::string output = child->readAll().toStdString();
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child->exitCode(), 0) << output;
    EXPECT_EQ(workFoldersIn(backup_.path()), QStringList());
    const QStringList zips = QDir(backup_.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    EXPECT_EQ(zips.size(), 2);
    EXPECT_EQ(tolvtest::unreadableZips(backup_.path()), QStringList());
}

// Two backups started at once, as two programs on this computer start them (each with a database of
// its own of one file name), into one folder or into two, the folder holding no "tmp" yet: each works
// in a folder of its own and ends with its archive, and nothing of their work stays.
TEST_F(DbArchiverTwoAtOnceTest, TwoBackupsStartedAtOnceEachEndWhole) {
    QTemporaryDir data;
    QStringList databases;
    for (const QString& own : {QStringLiteral("a"), QStringLiteral("b")}) {
        ASSERT_TRUE(QDir(data.path()).mkdir(own));
        databases << data.filePath(own + QStringLiteral("/zarvel.fdb"));
        ASSERT_TRUE(QFile::copy(db(), databases.back()));
        ASSERT_TRUE(QFile::setPermissions(databases.back(), QFile::ReadOwner | QFile::WriteOwner));
    }
    const QStringList source = contentsOf(db());
    constexpr int kRounds = 2;
    for (int round = 0; round < 2 * kRounds; ++round) {
        const bool oneFolder = round % 2 == 0;
        SCOPED_TRACE(::testing::Message()
                     << (oneFolder ? "one folder" : "two folders") << ", round " << round);
        QTemporaryDir holder;
        const QStringList folders{
            holder.filePath(QStringLiteral("backup1")),
            holder.filePath(oneFolder ? QStringLiteral("backup1") : QStringLiteral("backup2"))};
        for (const QString& folder : folders) QDir().mkpath(folder);
        const QString gate = holder.filePath(QStringLiteral("go"));
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < 2; ++i)
            children.push_back(startBackupChild(databases[i], folders[i], QString(), QString(), gate));
        const auto waiting = [&] {
            return QDir(holder.path()).entryList({QStringLiteral("go.*")}, QDir::Files).size();
        };
        for (int waited = 0; waiting() < 2 && waited < 240000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(waiting(), 2);
        QFile(gate).open(QIODevice::WriteOnly);
        for (const auto& child : children) {
            ASSERT_TRUE(child->waitForFinished(240000));
            const std::string output = child->readAll().toStdString();
            EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << output;
            EXPECT_EQ(child->exitCode(), 0) << output;
        }
        QStringList zips;
        for (const QString& folder : QStringList(folders).mid(oneFolder ? 1 : 0)) {
            EXPECT_EQ(filesIn(folder).filter(QStringLiteral("tmp")), QStringList());
            for (const QString& zip : QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files))
                zips << folder + u'/' + zip;
            EXPECT_EQ(tolvtest::unreadableZips(folder), QStringList());
        }
        ASSERT_EQ(zips.size(), 2);
        for (const QString& zip : zips) {
            QTemporaryDir out;
            EXPECT_EQ(unzip(zip, out.path()), QStringList{QStringLiteral("zarvel.fdb")});
            EXPECT_EQ(contentsOf(out.filePath(QStringLiteral("zarvel.fdb"))), source);
        }
    }
}

// The process ends with exit() while the backup's progress is shown, as the window system's library
// ends it when its display goes away: the half-written copy of the database, the work folder and the
// archive being written go with it.
TEST_F(DbArchiverFailureTest, AnEndOfTheProcessMidBackupLeavesNoWorkFile) {
    // A child started afresh (the engine's threads do not survive a fork) finds this test's backup
    // folder in its environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const kFolder = "TOLV_TEST_ARCHIVER_BACKUP";
    const QByteArray inherited = qgetenv(kFolder);
    const QString backup = inherited.isEmpty() ? backup_.path() : QString::fromLocal8Bit(inherited);
    if (inherited.isEmpty()) qputenv(kFolder, backup.toLocal8Bit());
    const auto unset = qScopeGuard([&] {
        if (inherited.isEmpty()) qunsetenv(kFolder);
    });
    const struct {
        const char* name;
        int from;   // percent of the bar: the copy takes it up to 80, the archive from there
        int times;  // the report at or past it that the process ends at
    } stages[] = {{"while the copy is written", 1, 1}, {"while the archive is written", 80, 3}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.name);
        const int from = stage.from;
        const int times = stage.times;
        EXPECT_EXIT(
            {
                // This child's own copy of the suite's database and its own backup folder go when it ends.
                const os::ExitCleanup ownFolders([this] {
                    QDir(dir_->path()).removeRecursively();
                    QDir(backup_.path()).removeRecursively();
                });
                // As in the program, whose connection was open until the backup closed it: the engine
                // has loaded its character sets before the backup's cleanups are registered (the end
                // of the process undoes those first).
                {
                    fb::Database login(db());
                    login.open();
                }
                setZipProgressHook([from, times](ZipTask& task, const QString&, bool&) {
                    int seen = 0;
                    return task.run([from, times, &seen](int percent) {
                        if (percent >= from && ++seen == times) std::exit(1);
                        return true;
                    });
                });
                bool turnComp = false;
                DbArchiver(db(), backup).doArchiveDbFile(turnComp);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_TRUE(filesIn(backup).isEmpty()) << filesIn(backup).join(u' ').toStdString();
    }
}

}  // namespace
