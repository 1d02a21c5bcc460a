// Reads and writes at offsets, the shared and exclusive locks between opens, creating, and the one-step
// replacement of a file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Exception.h"
#include "platform/os/FileStream.h"

namespace {

using os::FileShare;
using os::FileStream;

// A file that cannot be opened and an empty one both give an empty array, so this helper proves
// something only when compared with bytes that are not empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileStreamTest, ReadsAndWritesWholeRangesAtOffsets) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    FileStream s;
    s.create(path, FileShare::Exclusive);
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(s.path(), path);
    EXPECT_TRUE(s.writeAt(0, QByteArray("abcdef")));
    // The second write overlaps the first: offset 4 replaces "ef" and runs one byte past the end,
    // so "abcdef" becomes "abcdXYZ", 7 bytes long.
    EXPECT_TRUE(s.writeAt(4, QByteArray("XYZ")));
    EXPECT_EQ(s.size(), 7);
    char buf[4] = {};
    EXPECT_TRUE(s.readAt(2, buf, 4));
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("cdXY"));
    // Past the end nothing is read whole.
    EXPECT_FALSE(s.readAt(5, buf, 4));
    EXPECT_FALSE(s.readAt(-1, buf, 1));
    EXPECT_TRUE(s.sync());
    s.close();
    EXPECT_FALSE(s.isOpen());
    // On a closed stream the write answers false rather than raising, and the size is -1, which
    // keeps "not open" apart from the 0 of an empty file.
    EXPECT_FALSE(s.writeAt(0, QByteArray("x")));
    EXPECT_EQ(s.size(), -1);
    EXPECT_EQ(contents(path), QByteArray("abcdXYZ"));

    // Creating again empties the file.
    s.create(path, FileShare::Shared);
    EXPECT_EQ(s.size(), 0);
}

TEST(FileStreamTest, AnExclusiveOpenShutsOutEveryOtherOpenOfTheSameProcess) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    // The temporary stream dies at the end of this statement and its lock with it. The file has to
    // exist beforehand, because open does not create one.
    FileStream().create(path, FileShare::Shared);
    const struct {
        const char* name;
        FileShare first, second;
        bool secondOpens;
    } cases[] = {
        {"exclusive, exclusive", FileShare::Exclusive, FileShare::Exclusive, false},
        {"exclusive, shared", FileShare::Exclusive, FileShare::Shared, false},
        {"shared, exclusive", FileShare::Shared, FileShare::Exclusive, false},
        {"shared, shared", FileShare::Shared, FileShare::Shared, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both streams live for one pass, so no lock reaches the next case.
        FileStream a, b;
        ASSERT_TRUE(a.open(path, c.first));
        EXPECT_EQ(b.open(path, c.second), c.secondOpens);
        EXPECT_EQ(b.isOpen(), c.secondOpens);
        a.close();
        // Closing the first stream releases its lock, and the same open that was refused now
        // succeeds. In the shared, shared case the second stream is already open here, so opening
        // it again has to work too.
        EXPECT_TRUE(b.open(path, c.second));
    }
    FileStream missing;
    EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("none.bin")), FileShare::Shared));
}

TEST(FileStreamTest, AFileThatCannotBeCreatedIsReportedWithItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/f.bin"));
    FileStream s;
    try {
        s.create(path, FileShare::Exclusive);
        FAIL() << "created";
    } catch (const core::Exception& e) {
        // The text is compared up to the quoted path and full stop; whatever follows is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Невозможно создать файл \"") + path + "\"."))
            << e.message().toStdString();
    }
    EXPECT_FALSE(s.isOpen());
}

TEST(FileStreamTest, RenameOverReplacesTheTargetInOneStep) {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("new")), to = dir.filePath(QStringLiteral("old"));
    for (const auto& [path, text] : {std::pair{from, "new"}, std::pair{to, "old"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The data reaches the disk when f is destroyed at the end of the pass, before the rename
        // below.
        f.write(text);
    }
    EXPECT_TRUE(os::renameOver(from, to));
    EXPECT_EQ(contents(to), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(from));
    // The source is gone after the first call, so this one fails, and a failed replacement must
    // leave the target as it was.
    EXPECT_FALSE(os::renameOver(from, to));
    EXPECT_EQ(contents(to), QByteArray("new"));
}

}  // namespace
