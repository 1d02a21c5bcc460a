// Preloaded into a program a test starts (LD_PRELOAD): counts the program's writes to files (every
// write and positioned write, copied range and flush to the disk, from any library of the
// process, the database engine's page writes among them) and ends the process with SIGKILL as it is about
// to make the write numbered TOLV_KILL_AT_WRITE, as a kill from outside would end it there. With
// TOLV_WRITES_FILE set, the number of writes made is written into that file as the process ends, so that
// a test spreads its kills over a whole run. The same for its network connections (a connect of an
// Internet socket: each attachment of a database or of a server's service manager) with
// TOLV_KILL_AT_CONNECT and TOLV_CONNECTS_FILE.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

// What the process counts, where it is killed and where the count goes at its end.
struct Counter {
    std::atomic<long> made{0};
    long killAt = 0;
    const char* file = nullptr;

    void count() {
        const long n = made.fetch_add(1) + 1;
        if (killAt > 0 && n >= killAt) ::kill(::getpid(), SIGKILL);
    }
};
Counter writes;
Counter connects;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void count() {
    writes.count();
}

__attribute__((constructor)) void start() {
    if (const char* at = std::getenv("TOLV_KILL_AT_WRITE")) writes.killAt = std::atol(at);
    if (const char* at = std::getenv("TOLV_KILL_AT_CONNECT")) connects.killAt = std::atol(at);
    writes.file = std::getenv("TOLV_WRITES_FILE");
    connects.file = std::getenv("TOLV_CONNECTS_FILE");
}

void report(const Counter& counter) {
    if (!counter.file) return;
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto write = next<Write>("write");
    const int fd = ::open(counter.file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    *--p = '\n';
    for (long n = counter.made.load(); p == end - 1 || n > 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
    write(fd, p, static_cast<size_t>(end - p));
    ::close(fd);
}

__attribute__((destructor)) void reportAll() {
    report(writes);
    report(connects);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    count();
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    count();
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    count();
    return real(fd, data, size, offset);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size, unsigned flags) {
    static const auto real =
        next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    count();
    return real(in, inOffset, out, outOffset, size, flags);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    count();
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    count();
    return real(fd);
}

int connect(int fd, const struct sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) connects.count();
    return real(fd, address, length);
}

}  // extern "C"
