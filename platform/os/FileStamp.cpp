/*
 * Turns the result of stat() into a comparable stamp; a symbolic link yields its target's stamp.
 */
#include "platform/os/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace os {

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

}  // namespace os
