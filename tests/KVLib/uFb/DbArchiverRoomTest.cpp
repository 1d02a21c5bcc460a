// A backup onto a disk without the room for it: refused in words before anything is written, naming the
// folder and the room missing, or, when the disk fills up meanwhile, failed in words with nothing left
// behind; the database as it was and the process alive. Each backup runs in a process of its own on a
// small file system mounted for that process alone (a file-size limit where no mount may be made).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>

#include "kv_Exception.h"
#include "kv_FbDbArchiver.h"
#include "kv_Translator.h"
#include "kv_Zipper.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/KVLib/uFb/DbArchiverCheck.h"
#include "tests/support/TestDatabase.h"

namespace {

using ufb::DbArchiver;

// The child's orders: the database, the backup folder, the room ("mount" or "limit" and the bytes),
// the moment it fills the disk as another program would (a percent of the bar; none when empty) and the
// interface language.
const char* const kRoomDb = "TOLV_TEST_ROOM_DB";
const char* const kRoomFolder = "TOLV_TEST_ROOM_FOLDER";
const char* const kRoom = "TOLV_TEST_ROOM";
const char* const kRoomFillAt = "TOLV_TEST_ROOM_FILL_AT";
const char* const kRoomLanguage = "TOLV_TEST_ROOM_LANGUAGE";

// The file the "other program" fills the disk with.
const QString kFiller = QStringLiteral("other-program.bin");

// Writes the file until the disk takes no more.
void fillDisk(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    for (qint64 chunk = 1 << 20; chunk >= 512; chunk /= 4) {
        const QByteArray bytes(static_cast<int>(chunk), 'x');
        while (f.write(bytes) == chunk) {
        }
    }
}

// Every file and folder below the folder, relative to it.
QStringList everythingIn(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// The child: backs up onto the room it was given and reports on its standard output, a line each: how
// it ended ("written", "refused" with the box shown, "failed" with the error), the words, and what it
// left in the folder; or that it may make no mount here.
TEST(DbArchiverRoomChild, DISABLED_BacksUpOntoASmallDisk) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kRoomDb));
    std::printf("ROOM-CHILD\n");
    std::fflush(stdout);
    const QString folder = qEnvironmentVariable(kRoomFolder);
    const QStringList room = qEnvironmentVariable(kRoom).split(u':');
    ASSERT_EQ(room.size(), 2);
    if (room[0] == QStringLiteral("mount")) {
        // The process has a mount table of its own (started by unshare): the mount goes with it.
        const QByteArray options = "size=" + room[1].toLatin1();
        if (::mount("tolvanix-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            std::printf("ROOM-NOMOUNT\n");
            std::fflush(stdout);
            return;
        }
    } else {
        const rlim_t limit = room[1].toULongLong();
        const struct rlimit fileSize { limit, limit };
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &fileSize), 0);
        // A write past the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    KVLibTranslator::instance().setLanguage(qEnvironmentVariableIntValue(kRoomLanguage));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    const int fillAt =
        qEnvironmentVariableIsSet(kRoomFillAt) ? qEnvironmentVariableIntValue(kRoomFillAt) : -1;
    bool filled = false;
    setZipProgressHook([&](ZipTask& task, const QString&, bool& turnComp) {
        turnComp = false;
        return task.run([&](int percent) {
            if (fillAt >= 0 && !filled && percent >= fillAt) {
                filled = true;
                fillDisk(folder + u'/' + kFiller);
            }
            return true;
        });
    });
    QString outcome;
    QString text;
    try {
        bool turnComp = false;
        if (DbArchiver(qEnvironmentVariable(kRoomDb), folder).doArchiveDbFile(turnComp)) {
            outcome = QStringLiteral("written");
        } else {
            outcome = QStringLiteral("refused");
            for (const auto& box : dialogs.shown) text += box.text;
        }
    } catch (const utl::KVException& e) {
        outcome = QStringLiteral("failed ") + e.section() + u' ' + e.code();
        text = e.message();
    }
    // The other program's file is its own: what the backup left is the rest.
    QFile::remove(folder + u'/' + kFiller);
    // A whole archive is no leftover.
    QStringList left;
    for (const QString& file : everythingIn(folder))
        if (outcome != QStringLiteral("written") || !file.endsWith(QStringLiteral(".zip"))) left << file;
    std::printf("ROOM-OUTCOME %s\nROOM-TEXT %s\nROOM-LEFT %s\n", qPrintable(outcome),
                QUrl::toPercentEncoding(text).constData(), qPrintable(left.join(u',')));
    std::fflush(stdout);
}

// The child's report.
struct Report {
    bool started = false;
    bool exitedWell = false;
    bool noMount = false;
    QString outcome;
    QString text;
    QString left;
    std::string output;
};

// The backup in a child process of the program (this test program unless another is named).
Report backUpApart(const QString& db, const QString& folder, const QString& room, int fillAt, int language,
                   const QString& childProgram = QCoreApplication::applicationFilePath()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRoomDb), db);
    env.insert(QString::fromLatin1(kRoomFolder), folder);
    env.insert(QString::fromLatin1(kRoom), room);
    env.insert(QString::fromLatin1(kRoomLanguage), QString::number(language));
    if (fillAt >= 0) env.insert(QString::fromLatin1(kRoomFillAt), QString::number(fillAt));
    QStringList args = {childProgram, QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=DbArchiverRoomChild.DISABLED_BacksUpOntoASmallDisk")};
    QString program = args.takeFirst();
    if (room.startsWith(QStringLiteral("mount:"))) {
        // A mount table of the child's own, so that its small disk is nobody else's and goes with it.
        args = QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                           QStringLiteral("private"), program} +
               args;
        program = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, args);
    EXPECT_TRUE(child.waitForFinished(300000));
    Report report;
    report.output = child.readAll().toStdString();
    report.exitedWell = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QString& line : QString::fromStdString(report.output).split(u'\n')) {
        if (line == QStringLiteral("ROOM-CHILD")) report.started = true;
        if (line == QStringLiteral("ROOM-NOMOUNT")) report.noMount = true;
        if (line.startsWith(QStringLiteral("ROOM-OUTCOME "))) report.outcome = line.mid(13);
        if (line.startsWith(QStringLiteral("ROOM-TEXT ")))
            report.text = QUrl::fromPercentEncoding(line.mid(10).toLatin1());
        if (line.startsWith(QStringLiteral("ROOM-LEFT "))) report.left = line.mid(10);
    }
    // A machine where no mount table of one's own may be made: unshare refuses before the child runs.
    if (!report.started && room.startsWith(QStringLiteral("mount:"))) report.noMount = true;
    return report;
}

// The first line of a message of the file, as a box or an error starts with it.
QString firstLine(int code, int language) {
    const int saved = KVLibTranslator::instance().language();
    KVLibTranslator::instance().setLanguage(language);
    const QString text = utl::KVException(QStringLiteral("DbArchiver"), code).message();
    KVLibTranslator::instance().setLanguage(saved);
    return text.section(u'\n', 0, 0);
}

// A third, nine tenths and one and a quarter of the database's size are refused before anything is
// written, in either language; a disk that another program fills once the copy has begun, or while the
// archive is written, fails the backup as a disk without room. Nothing stays in the folder, the database is
// as it was, and the process that backed up ends as it means to.
TEST(DbArchiverRoomTest, ABackupOntoASmallDiskIsRefusedOrFailsInWords) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("zarvel.fdb"));
    tolvtest::TestDatabase::copyPrepared(db, true);
    const QStringList before = tolvtest::contentsOf(db);
    const qint64 size = QFileInfo(db).size();
    const struct {
        const char* name;
        qint64 room;
        int fillAt;  // the percent of the bar at which another program fills the disk; -1 never
        int language;
        int code;  // the message the backup ends with: 7 refused before it began, 8 the disk filled
    } rows[] = {
        {"a third of the database", size / 3, -1, 1, 7},
        {"nine tenths of it, in Ukrainian", size * 9 / 10, -1, 2, 7},
        {"one and a quarter", size * 5 / 4, -1, 1, 7},
        {"room enough, filled by another program once the copy began", size * 4, 1, 2, 8},
        {"room enough, filled while the archive is written", size * 4, 90, 1, 8},
    };
    bool mounts = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = dir.filePath(QStringLiteral("backup"));
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        Report report;
        if (mounts) {
            report =
                backUpApart(db, folder, QStringLiteral("mount:%1").arg(row.room), row.fillAt, row.language);
            mounts = !report.noMount;
        }
        if (!mounts) {
            // No disk of that size here: no file may grow past it instead, and no other program fills one.
            if (row.fillAt >= 0) continue;
            report = backUpApart(db, folder, QStringLiteral("limit:%1").arg(row.room), -1, row.language);
        }
        EXPECT_TRUE(report.exitedWell) << report.output;
        EXPECT_EQ(report.left.toStdString(), "") << report.output;
        if (mounts) {
            EXPECT_EQ(report.outcome.toStdString(), row.code == 7 ? "refused" : "failed DbArchiver 8")
                << report.output;
            EXPECT_TRUE(report.text.startsWith(firstLine(row.code, row.language))) << report.output;
            EXPECT_TRUE(report.text.contains(folder)) << report.output;
            if (row.code == 7) {
                EXPECT_TRUE(report.text.contains(row.language == 2 ? QStringLiteral("бракує")
                                                                   : QStringLiteral("не хватает")))
                    << report.output;
            }
        } else {
            // The limit a file meets: the copy never fits a third or nine tenths of the database; a
            // quarter more may take it whole.
            EXPECT_TRUE(report.outcome.startsWith(QStringLiteral("failed DbArchiver")) ||
                        (row.room > size && report.outcome == QStringLiteral("written")))
                << report.output;
        }
    }
    EXPECT_EQ(tolvtest::contentsOf(db), before);
}

// The process of this program's own child running the restore helper, 0 while there is none.
pid_t restoreHelper() {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.toInt() || !stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, the fields after it do not.
        const QString text = QString::fromLatin1(stat.readAll());
        const qsizetype close = text.lastIndexOf(u')');
        const QStringList fields = text.mid(close + 2).split(u' ');
        if (text.contains(QStringLiteral("(tolvanix-restor")) && fields.size() > 1 &&
            fields[1].toInt() == ::getpid())
            return entry.toInt();
    }
    return 0;
}

// The restore's engine ending its process in the middle of the copy, as it does on a full disk: the
// backup fails in words, nothing of it stays, the database is as it was, and this process goes on.
TEST(DbArchiverRoomTest, ARestoreEndedByASignalFailsTheBackupInWords) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("zarvel.fdb"));
    tolvtest::TestDatabase::copyPrepared(db, true);
    const QStringList before = tolvtest::contentsOf(db);
    const QString folder = dir.filePath(QStringLiteral("backup"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scoped(&dialogs);
    pid_t ended = 0;
    const ZipProgressHook saved = setZipProgressHook([&](ZipTask& task, const QString&, bool& turnComp) {
        turnComp = false;
        return task.run([&](int) {
            if (!ended && (ended = restoreHelper())) ::kill(ended, SIGSEGV);
            return true;
        });
    });
    const auto restoreHook = qScopeGuard([&] { setZipProgressHook(saved); });
    bool turnComp = false;
    try {
        DbArchiver(db, folder).doArchiveDbFile(turnComp);
        ADD_FAILURE() << "a backup whose restore ended was taken as written";
    } catch (const utl::KVException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("4")) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(firstLine(4, 1))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("signal %1").arg(SIGSEGV)))
            << e.message().toStdString();
    }
    EXPECT_NE(ended, 0);
    EXPECT_EQ(everythingIn(folder), QStringList());
    EXPECT_EQ(tolvtest::contentsOf(db), before);
}

// A program whose restore helper is not beside it (an installation not whole): the backup fails in the
// user's language, naming the file it looked for, with nothing left behind.
TEST(DbArchiverRoomTest, AMissingRestoreProgramIsToldInTheUsersLanguage) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("zarvel.fdb"));
    tolvtest::TestDatabase::copyPrepared(db);
    // This test program again, in a folder without the helper: linked where it can be, else copied.
    const QString lonely = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(lonely));
    const QString program = lonely + QStringLiteral("/test_kvlib_uFb");
    if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
               QFile::encodeName(program).constData()) != 0)
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kvlib.msg"),
                            lonely + QStringLiteral("/kvlib.msg")));
    const QString folder = dir.filePath(QStringLiteral("backup"));
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const Report report =
            backUpApart(db, folder, QStringLiteral("limit:%1").arg(qint64(1) << 40), -1, language, program);
        EXPECT_TRUE(report.exitedWell) << report.output;
        EXPECT_EQ(report.outcome.toStdString(), "failed DbArchiver 9") << report.output;
        EXPECT_TRUE(report.text.startsWith(firstLine(9, language))) << report.output;
        EXPECT_TRUE(report.text.contains(lonely + QStringLiteral("/tolvanix-restore"))) << report.output;
        EXPECT_FALSE(report.text.contains(QStringLiteral("missing"))) << report.output;
        EXPECT_EQ(report.left.toStdString(), "") << report.output;
    }
}

}  // namespace
