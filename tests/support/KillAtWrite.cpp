// Preloaded into a program a test starts (LD_PRELOAD): counts the program's writes to files (every
// write and positioned write, copied range and flush to the disk, from any library of the
// process, the database engine's page writes among them) and ends the process with SIGKILL as it is about
// to make the write numbered TOLV_KILL_AT_WRITE, as a kill from outside would end it there. With
// TOLV_WRITES_FILE set, the number of writes made is written into that file as the process ends, so that
// a test spreads its kills over a whole run.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long> made{0};
long killAt = 0;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void count() {
    const long n = made.fetch_add(1) + 1;
    if (killAt > 0 && n >= killAt) ::kill(::getpid(), SIGKILL);
}

__attribute__((constructor)) void start() {
    if (const char* at = std::getenv("TOLV_KILL_AT_WRITE")) killAt = std::atol(at);
}

__attribute__((destructor)) void report() {
    const char* file = std::getenv("TOLV_WRITES_FILE");
    if (!file) return;
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto write = next<Write>("write");
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    *--p = '\n';
    for (long n = made.load(); p == end - 1 || n > 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
    write(fd, p, static_cast<size_t>(end - p));
    ::close(fd);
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

}  // extern "C"
