#pragma once
// Which file a path names and how it stood: its identity, size and last change, to the nanosecond.
// A value read from a file can be kept while the file's stamp stays the same; a rewrite of the file
// (written whole to a new file put in its place) gives it a new identity.

#include <QString>
#include <optional>

#include <sys/types.h>
#include <time.h>

namespace os {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

// Nothing when there is no such file.
std::optional<FileStamp> fileStamp(const QString& path);

}  // namespace os
