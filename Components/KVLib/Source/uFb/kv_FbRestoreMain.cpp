// tolvanix-restore: the check copy of a database backup, restored in a process of its own, so that the
// embedded engine failing however badly (a disk that fills up has left it to end its process by a
// segmentation fault) takes this process alone, never the program that backs up. The program
// (ufb::DbArchiver) starts it from its own folder:
//   tolvanix-restore COPY
// The backup's stream comes on the standard input; the copy is written to COPY. Each reply of the restore
// writes a line to the standard output, so that the program sees the restore going on after the stream's
// end. Status 0 once the copy is whole; otherwise 1 and the failure's text on the standard error. The
// process ends with the program that started it.

#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/core/Exception.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Service.h"

namespace {

// Writes all of the bytes; false once the reader is gone.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The program that started it gone, its backup is over.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2) {
        std::fputs("usage: tolvanix-restore COPY < BACKUP\n", stderr);
        return 2;
    }
    const QString copy = QFile::decodeName(argv[1]);
    fb::prepareLockFolder();
    // The engine's own shutdown as the process ends has failed after a restore (a segmentation fault in
    // its character sets): once the restore is over, whole or not, and the copy closed, the process ends
    // without it.
    int status = 1;
    try {
        fb::Service restorer;
        restorer.attach();
        const bool restored = restorer.restore(
            [](char* buffer, qsizetype max) -> qsizetype {
                for (;;) {
                    const ssize_t n = ::read(STDIN_FILENO, buffer, static_cast<std::size_t>(max));
                    if (n >= 0) return n;
                    if (errno != EINTR)
                        throw core::Exception(QStringLiteral("Cannot read the backup: ") +
                                              QString::fromLocal8Bit(std::strerror(errno)));
                }
            },
            copy, [] { return writeAll(STDOUT_FILENO, "\n", 1); });
        status = restored ? 0 : 1;
    } catch (const core::Exception& e) {
        const QByteArray text = e.message().toUtf8() + '\n';
        writeAll(STDERR_FILENO, text.constData(), static_cast<std::size_t>(text.size()));
    }
    ::_exit(status);
}
