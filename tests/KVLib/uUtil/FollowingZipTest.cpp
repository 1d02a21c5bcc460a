// The archive of a file zipped while another thread still writes it: read back by Python's zipfile it
// holds the file as it ended, blocks changed after they were taken included; a cancel or a failure at
// any step leaves no archive and no work file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "kv_FollowingZip.h"
#include "platform/core/Exception.h"
#include "tests/support/PythonCheck.h"

namespace {

constexpr qint64 kBlock = FollowingZip::kBlockSize;

// Python's zipfile over the archive: the entries' names, then the first one's SHA-256, after a full
// read that checks every entry's checksum.
QStringList readByPython(const QString& archive) {
    return tolvtest::pythonLines(
        QStringLiteral("import sys, zipfile, hashlib\nz = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\nprint('\\n'.join(z.namelist()))\n"
                       "print(hashlib.sha256(z.read(z.namelist()[0])).hexdigest())"),
        {archive});
}

QString sha256(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// Bytes that compress a little, different for every seed.
QByteArray blockOf(quint32 seed, qint64 size = kBlock) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qint64 i = 0; i < size; i += 64) {
        const char c = static_cast<char>(random.bounded(1, 256));
        std::fill_n(bytes.data() + i, std::min<qint64>(64, size - i), c);
    }
    return bytes;
}

void writeAt(QFile& f, qint64 offset, const QByteArray& bytes) {
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.flush());
}

// A block is settled when none of its 4 KiB pages begins with a zero byte: room not yet written is zeros.
bool pagesWritten(qint64, const char* data, qsizetype size) {
    for (qsizetype page = 0; page < size; page += 4096)
        if (data[page] == 0) return false;
    return true;
}

// Waits until the follower took so many blocks ahead; false only after a minute, for a follower that
// never takes them.
bool awaitTaken(const FollowingZip& zip, int blocks) {
    for (int i = 0; i < 6000 && zip.blocksTakenAhead() < blocks; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return zip.blocksTakenAhead() >= blocks;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(FollowingZipTest, TheArchiveHoldsTheFileAsItEnded) {
    struct Row {
        const char* name;
        FollowingZip::Settled settled;
        // Writes the file while it is followed; gets the follower to wait on it.
        std::function<void(QFile& file, const FollowingZip& zip)> write;
        int takenAhead;  // at least
    };
    const Row rows[] = {
        {.name = "an empty file", .settled = pagesWritten, .write = [](QFile&, const FollowingZip&) {}},
        {.name = "a file smaller than a block",
         .settled = pagesWritten,
         .write = [](QFile& f, const FollowingZip&) { writeAt(f, 0, blockOf(1, 5000)); }},
        {.name = "blocks taken ahead, then changed, grown and left with room",
         .settled = pagesWritten,
         .write =
             [](QFile& f, const FollowingZip& zip) {
                 // Room for five blocks, written out of order.
                 writeAt(f, 0, QByteArray(5 * kBlock, '\0'));
                 for (const int i : {1, 0, 3, 2}) writeAt(f, i * kBlock, blockOf(10 + i));
                 ASSERT_TRUE(awaitTaken(zip, 4));
                 // Taken blocks change afterwards: a page, a whole block; the room is filled in part,
                 // and the file ends within a block.
                 writeAt(f, kBlock + 8192, blockOf(99, 4096));
                 writeAt(f, 3 * kBlock, blockOf(98));
                 writeAt(f, 4 * kBlock, blockOf(97, kBlock / 2));
                 writeAt(f, 6 * kBlock, blockOf(96, 123457));
             },
         .takenAhead = 4},
        {.name = "nothing ever settles",
         .settled = [](qint64, const char*, qsizetype) { return false; },
         .write =
             [](QFile& f, const FollowingZip&) {
                 for (int i = 0; i < 3; ++i) writeAt(f, i * kBlock, blockOf(20 + i));
             }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("zarvel.fdb"));
        const QString archive = dir.filePath(QStringLiteral("zarvel.zip"));
        int taken = 0;
        {
            FollowingZip zip(source, row.settled);
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            row.write(f, zip);
            f.close();
            int reported = -1;
            ASSERT_TRUE(zip.finish(archive, QStringLiteral("zarvel.fdb"), [&](int percent) {
                EXPECT_GE(percent, reported);
                reported = percent;
                return true;
            }));
            taken = zip.blocksTakenAhead();
        }
        EXPECT_GE(taken, row.takenAhead);
        EXPECT_EQ(readByPython(archive), (QStringList{QStringLiteral("zarvel.fdb"), sha256(source)}));
        EXPECT_EQ(filesIn(dir.path()),
                  (QStringList{QStringLiteral("zarvel.fdb"), QStringLiteral("zarvel.zip")}));
    }
}

// Cancelled while the blocks are checked or while the archive is written, or failing to make its work
// file, to keep the compressed blocks or to write the archive (a full disk: no file may grow past a
// size): no archive and no work file stay.
TEST(FollowingZipTest, ACancelOrAFailureLeavesNothing) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // A write past the size fails with an error instead of ending the process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
    });
    const auto limitFileSize = [&](rlim_t size) {
        rlimit limit = saved;
        limit.rlim_cur = std::min(size, saved.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    enum class Failure { None, SourceFolderGone, ArchiveFolderGone, BlocksFull, ArchiveFull };
    struct Row {
        const char* name;
        int cancelAt;  // the percent first reported at or above it cancels; -1 never
        Failure failure;
    };
    const Row rows[] = {
        {.name = "cancelled at once", .cancelAt = 0},
        {.name = "cancelled while the blocks are checked", .cancelAt = 1},
        {.name = "cancelled while the archive is written", .cancelAt = 81},
        {.name = "cancelled at the end", .cancelAt = 99},
        {.name = "the file's folder gone", .cancelAt = -1, .failure = Failure::SourceFolderGone},
        {.name = "the archive's folder gone", .cancelAt = -1, .failure = Failure::ArchiveFolderGone},
        {.name = "no room for the compressed blocks", .cancelAt = -1, .failure = Failure::BlocksFull},
        {.name = "no room for the archive", .cancelAt = -1, .failure = Failure::ArchiveFull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/zarvel.fdb");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 12; ++i) writeAt(f, i * kBlock, blockOf(40 + i));
        f.close();
        if (row.failure == Failure::SourceFolderGone) {
            QDir(folder).removeRecursively();
            EXPECT_THROW(FollowingZip(source, pagesWritten), core::Exception);
            EXPECT_TRUE(filesIn(dir.path()).isEmpty());
            continue;
        }
        const QString archive =
            dir.filePath(row.failure == Failure::ArchiveFolderGone ? QStringLiteral("none/zarvel.zip")
                                                                   : QStringLiteral("zarvel.zip"));
        bool cancelled = false;
        bool result = true;
        {
            if (row.failure == Failure::BlocksFull) limitFileSize(4096);
            FollowingZip zip(source, pagesWritten);
            const auto finish = [&] {
                return zip.finish(archive, QStringLiteral("zarvel.fdb"), [&](int percent) {
                    if (row.failure == Failure::ArchiveFull && percent >= 80) limitFileSize(4096);
                    cancelled = cancelled || (row.cancelAt >= 0 && percent >= row.cancelAt);
                    return !cancelled;
                });
            };
            if (row.failure == Failure::None) {
                result = finish();
            } else {
                try {
                    finish();
                    ADD_FAILURE() << "no failure";
                } catch (const core::Exception& e) {
                    // The reason names the file that could not be written.
                    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot ")) &&
                                e.message().contains(row.failure == Failure::BlocksFull
                                                         ? source + QStringLiteral(".blocks")
                                                         : archive))
                        << e.message().toStdString();
                }
            }
            setrlimit(RLIMIT_FSIZE, &saved);
        }
        if (row.failure == Failure::None) {
            EXPECT_TRUE(cancelled);
            EXPECT_FALSE(result);
        }
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("work")});
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("zarvel.fdb")});
    }
}

// The process ends while blocks are being compressed ahead: the work file goes with it.
TEST(FollowingZipTest, AnEndOfTheProcessLeavesNoWorkFile) {
    // A child started afresh finds the parent's folder in its environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const kFolder = "TOLV_TEST_FOLLOWING_ZIP";
    const QByteArray inherited = qgetenv(kFolder);
    QTemporaryDir dir;
    const QString folder = inherited.isEmpty() ? dir.path() : QString::fromLocal8Bit(inherited);
    if (inherited.isEmpty()) qputenv(kFolder, folder.toLocal8Bit());
    const auto unset = qScopeGuard([&] {
        if (inherited.isEmpty()) qunsetenv(kFolder);
    });
    const QString source = folder + QStringLiteral("/zarvel.fdb");
    EXPECT_EXIT(
        {
            FollowingZip zip(source, pagesWritten);
            QFile f(source);
            if (!f.open(QIODevice::WriteOnly)) std::exit(2);
            for (int i = 0; i < 40; ++i) {
                f.write(blockOf(60 + i));
                f.flush();
            }
            // Ended once the follower has blocks ahead, however long it takes to take them.
            if (awaitTaken(zip, 3)) std::exit(1);
            std::exit(4);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("zarvel.fdb")});
}

}  // namespace
