#pragma once
// A file opened for reading and writing at given offsets, with an advisory lock held while it is open:
// shared (other shared openers allowed) or exclusive (no other opener at all). The lock belongs to the
// open file, so a second exclusive open of the same file is refused within one process as well.

#include <QByteArray>
#include <QString>

namespace os {

enum class FileShare { Shared, Exclusive };

class FileStream {
public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens an existing file; false when it cannot be opened or the lock is held against it.
    bool open(const QString& path, FileShare share);
    // Creates the file (emptied when it exists) and opens it; raises core::Exception with the reason
    // when it cannot be created.
    void create(const QString& path, FileShare share);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

    // Whole reads and writes: false when not every byte could be read or written.
    bool readAt(qint64 offset, char* data, qint64 size) const;
    bool writeAt(qint64 offset, const char* data, qint64 size);
    bool writeAt(qint64 offset, const QByteArray& bytes) {
        return writeAt(offset, bytes.constData(), bytes.size());
    }
    // The file's length; -1 when it cannot be told.
    qint64 size() const;
    // Writes the file's data through to the disk.
    bool sync();

private:
    bool lock(FileShare share);

    int fd_ = -1;
    QString path_;
};

// Whole reads and writes at offsets of an open file descriptor, safe from several threads on one
// descriptor: false when not every byte could be read or written (errno tells why).
bool readAt(int fd, qint64 offset, char* data, qint64 size);
bool writeAt(int fd, qint64 offset, const char* data, qint64 size);

// Puts the file `from` in place of `to` in one step, replacing `to` when it exists (both in one
// folder). False when it failed; then neither file changed.
bool renameOver(const QString& from, const QString& to);

}  // namespace os
