/*
 * Keeps a file descriptor together with the flock lock taken on it. Opening or creating first
 * closes whatever was held, then opens and locks without waiting. The member reads and writes
 * check the descriptor and hand over to the free functions, which loop until the whole range has
 * moved.
 */
#include "platform/os/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/Exception.h"

namespace os {

namespace {

// A call interrupted by a signal is repeated. O_CLOEXEC keeps programs executed later from
// inheriting the descriptor, and with it the lock.
int openFd(const QString& path, int flags) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

FileStream::~FileStream() {
    close();
}

bool FileStream::lock(FileShare share) {
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it.
    const int op = (share == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd_, op);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

bool FileStream::open(const QString& path, FileShare share) {
    close();
    fd_ = openFd(path, O_RDWR);
    if (fd_ < 0) return false;
    if (!lock(share)) {
        close();
        return false;
    }
    path_ = path;
    return true;
}

void FileStream::create(const QString& path, FileShare share) {
    close();
    fd_ = openFd(path, O_RDWR | O_CREAT | O_TRUNC);
    // The errno of the open is kept for the message; when the lock fails instead, flock's own is
    // reported.
    const int error = errno;
    if (fd_ < 0 || !lock(share)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(fd_ < 0 ? error : errno));
        close();
        throw core::Exception(QStringLiteral("Невозможно создать файл \"%1\". %2").arg(path, reason));
    }
    path_ = path;
}

void FileStream::close() {
    if (fd_ >= 0) ::close(fd_);  // closing the file releases its lock
    fd_ = -1;
    path_.clear();
}

bool FileStream::readAt(qint64 offset, char* data, qint64 size) const {
    return fd_ >= 0 && os::readAt(fd_, offset, data, size);
}

bool FileStream::writeAt(qint64 offset, const char* data, qint64 size) {
    return fd_ >= 0 && os::writeAt(fd_, offset, data, size);
}

bool readAt(int fd, qint64 offset, char* data, qint64 size) {
    if (offset < 0 || size < 0) return false;
    while (size > 0) {
        // May return less than asked: of 100 bytes 60 may come first, and the next turn asks for
        // 40 at offset + 60. Zero means the end of the file, so a range reaching past it gives
        // false with the buffer partly filled.
        const ssize_t n = ::pread(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        offset += n;
        size -= n;
    }
    return true;
}

bool writeAt(int fd, qint64 offset, const char* data, qint64 size) {
    if (offset < 0 || size < 0) return false;
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nothing written without an error: the disk has no room left.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        offset += n;
        size -= n;
    }
    return true;
}

qint64 FileStream::size() const {
    if (fd_ < 0) return -1;
    // Moves the descriptor's own position, which pread and pwrite do not use.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<qint64>(end);
}

bool FileStream::sync() {
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace os
