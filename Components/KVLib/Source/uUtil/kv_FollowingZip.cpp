#include "kv_FollowingZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kv_ZipHandles.h"
#include "platform/core/Exception.h"
#include "platform/os/FileStream.h"

namespace {

using os::readAt;
using os::writeAt;

// zlib's default level, as the archives made in one piece.
constexpr int kLevel = 6;
// An empty last block with fixed codes: what ends a deflate stream flushed to a byte boundary.
constexpr char kStreamEnd[] = {0x03, 0x00};
// How often the file is looked at while it is made. Beyond the place being written the file is mostly
// room not yet filled: a look ends at so many unsettled blocks in a row.
constexpr auto kLookPause = std::chrono::milliseconds(30);
constexpr int kUnsettledInARow = 8;
// How often the waiting caller reports its progress, and so sees a cancel.
constexpr auto kReportPause = std::chrono::milliseconds(40);
// Blocks read ahead and waiting for a thread: bounded, whatever the file.
constexpr size_t kWaitingBlocks = 8;

int threadCount() {
    // The writer goes on meanwhile: a core is left to it.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor open for reading, closed with the object.
class Reader {
public:
    Reader() = default;
    explicit Reader(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        do {
            fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
    }
    ~Reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    Reader(Reader&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Reader& operator=(Reader&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One block's deflate stream: compressed alone, flushed to a byte boundary, never the last block.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&z_, kLevel, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
            throw core::Exception(QStringLiteral("The compressor cannot start"));
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    const std::vector<char>& pack(const char* data, qint64 size) {
        deflateReset(&z_);
        // The flush adds a few bytes to the bound of a finished stream.
        out_.resize(deflateBound(&z_, static_cast<uLong>(size)) + 64);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(size);
        z_.next_out = reinterpret_cast<Bytef*>(out_.data());
        z_.avail_out = static_cast<uInt>(out_.size());
        // Room left over means the flush is whole.
        if (deflate(&z_, Z_SYNC_FLUSH) != Z_OK || z_.avail_in != 0 || z_.avail_out == 0)
            throw core::Exception(QStringLiteral("The compressor failed on a block"));
        out_.resize(z_.total_out);
        return out_;
    }

private:
    z_stream z_{};
    std::vector<char> out_;
};

// Whether a block's stream gives exactly the block's bytes, on its own, and ends where a next block's
// stream may begin.
class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK)
            throw core::Exception(QStringLiteral("The decompressor cannot start"));
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool gives(const std::vector<char>& packed, const char* raw, qint64 size) {
        inflateReset(&z_);
        // One byte more than the block: a stream that gives more shows it.
        out_.resize(size + 1);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z_.avail_in = static_cast<uInt>(packed.size());
        z_.next_out = reinterpret_cast<Bytef*>(out_.data());
        z_.avail_out = static_cast<uInt>(out_.size());
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || z_.avail_in != 0) return false;
        // Only an empty last block after it may end the stream: the block did not end it itself.
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kStreamEnd));
        z_.avail_in = sizeof kStreamEnd;
        return inflate(&z_, Z_FINISH) == Z_STREAM_END && z_.avail_in == 0 &&
               static_cast<qint64>(z_.total_out) == size && std::memcmp(out_.data(), raw, size) == 0;
    }

private:
    z_stream z_{};
    std::vector<char> out_;
};

// Where a block's compressed bytes are in the work file.
struct Block {
    qint64 at = -1;  // -1: none yet
    qint64 packed = 0;
    qint64 raw = 0;   // how many bytes of the file they give
    quint32 crc = 0;  // of the block's final bytes, once checked
};

// A block read while the file is made, to compress; or, without bytes, the final check of a block.
struct Job {
    qint64 index = 0;
    std::vector<char> bytes;
    bool check = false;
};

// The entry's compressed bytes for libzip: the blocks' streams from the work file, then the stream's end.
struct PackedEntry {
    int fd = -1;
    const std::vector<Block>* blocks = nullptr;
    qint64 size = 0;
    qint64 packedSize = 0;
    quint32 crc = 0;
    time_t mtime = 0;
    zip_uint32_t attributes = 0;
    size_t block = 0;
    qint64 within = 0;
    size_t endGiven = 0;
    zip_error_t error;
};

zip_int64_t readPacked(PackedEntry& e, char* out, zip_uint64_t length) {
    zip_uint64_t given = 0;
    while (given < length) {
        if (e.block < e.blocks->size()) {
            const Block& b = (*e.blocks)[e.block];
            const qint64 n = std::min<qint64>(static_cast<qint64>(length - given), b.packed - e.within);
            if (!readAt(e.fd, b.at + e.within, out + given, n)) {
                zip_error_set(&e.error, ZIP_ER_READ, errno);
                return -1;
            }
            given += static_cast<zip_uint64_t>(n);
            e.within += n;
            if (e.within == b.packed) {
                ++e.block;
                e.within = 0;
            }
        } else if (e.endGiven < sizeof kStreamEnd) {
            out[given++] = kStreamEnd[e.endGiven++];
        } else {
            break;
        }
    }
    return static_cast<zip_int64_t>(given);
}

zip_int64_t packedEntry(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    PackedEntry& e = *static_cast<PackedEntry*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            e.block = 0;
            e.within = 0;
            e.endGiven = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return readPacked(e, static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:  // the state is the caller's
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) break;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // A source that says it is deflated already, with its sizes and checksum, is copied as it is.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = static_cast<zip_uint64_t>(e.size);
            st->comp_size = static_cast<zip_uint64_t>(e.packedSize);
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = e.crc;
            st->mtime = e.mtime;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            if (length < sizeof(zip_file_attributes_t)) break;
            // The file's mode, as libzip records it for a file it reads itself.
            auto* a = static_cast<zip_file_attributes_t*>(data);
            a->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            a->host_system = ZIP_OPSYS_UNIX;
            a->external_file_attributes = e.attributes;
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&e.error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        default:
            zip_error_set(&e.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
    zip_error_set(&e.error, ZIP_ER_INVAL, 0);
    return -1;
}

}  // namespace

struct FollowingZip::State {
    QString source;
    Settled settled;
    QTemporaryFile blockFile;
    // What messages call the work file: asking the file its name would give it one on the disk.
    QString blockName;
    int blockFd = -1;
    // The file once whole: the final checks read it.
    Reader whole;
    qint64 wholeSize = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Block> blocks;
    qint64 workEnd = 0;
    std::deque<Job> jobs;
    int busy = 0;
    int checked = 0;
    int takenAhead = 0;
    bool looking = true;
    bool down = false;
    QString failure;
    std::thread looker;
    std::vector<std::thread> workers;

    // Room for the compressed bytes in the work file, written there; raises when they cannot be.
    qint64 store(const std::vector<char>& packed) {
        qint64 at = 0;
        {
            const std::lock_guard lock(mutex);
            at = workEnd;
            workEnd += static_cast<qint64>(packed.size());
        }
        if (!writeAt(blockFd, at, packed.data(), static_cast<qint64>(packed.size()))) {
            throw core::Exception(QStringLiteral("Cannot write %1: %2").arg(blockName, reason(errno)));
        }
        return at;
    }

    void takeAhead(Job& job, Deflater& deflater) {
        const std::vector<char>& packed =
            deflater.pack(job.bytes.data(), static_cast<qint64>(job.bytes.size()));
        const qint64 at = store(packed);
        const std::lock_guard lock(mutex);
        blocks[job.index] = Block{.at = at,
                                  .packed = static_cast<qint64>(packed.size()),
                                  .raw = static_cast<qint64>(job.bytes.size())};
        ++takenAhead;
    }

    // The block as the file holds it now: its stream taken ahead when that gives exactly these bytes,
    // else compressed anew; either is read back from the work file and decompressed.
    void check(qint64 index, Deflater& deflater, Inflater& inflater, std::vector<char>& raw,
               std::vector<char>& back) {
        const qint64 offset = index * kBlockSize;
        const qint64 size = std::min(kBlockSize, wholeSize - offset);
        raw.resize(size);
        if (!readAt(whole.fd(), offset, raw.data(), size))
            throw core::Exception(QStringLiteral("Cannot read %1: %2").arg(source, reason(errno)));
        Block b;
        {
            const std::lock_guard lock(mutex);
            b = blocks[index];
        }
        const auto readBack = [&] {
            back.resize(b.packed);
            if (!readAt(blockFd, b.at, back.data(), b.packed))
                throw core::Exception(QStringLiteral("Cannot read %1: %2").arg(blockName, reason(errno)));
        };
        bool same = false;
        if (b.at >= 0 && b.raw == size) {
            readBack();
            same = inflater.gives(back, raw.data(), size);
        }
        if (!same) {
            const std::vector<char>& packed = deflater.pack(raw.data(), size);
            b = Block{.at = store(packed), .packed = static_cast<qint64>(packed.size()), .raw = size};
            readBack();
            if (!inflater.gives(back, raw.data(), size))
                throw core::Exception(
                    QStringLiteral("A compressed block of %1 does not read back").arg(source));
        }
        b.crc = static_cast<quint32>(crc32_z(0, reinterpret_cast<const Bytef*>(raw.data()), size));
        const std::lock_guard lock(mutex);
        blocks[index] = b;
        ++checked;
    }

    void serve() {
        try {
            Deflater deflater;
            Inflater inflater;
            std::vector<char> raw;
            std::vector<char> back;
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return down || !jobs.empty(); });
                    if (down) return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                    ++busy;
                    changed.notify_all();
                }
                QString failed;
                try {
                    if (job.check)
                        check(job.index, deflater, inflater, raw, back);
                    else
                        takeAhead(job, deflater);
                } catch (const core::Exception& e) {
                    failed = e.message();
                } catch (const std::exception& e) {
                    failed = QString::fromLocal8Bit(e.what());
                }
                const std::lock_guard lock(mutex);
                --busy;
                if (!failed.isEmpty() && failure.isEmpty()) failure = failed;
                // Taking blocks ahead is pointless once one could not be kept.
                if (!failed.isEmpty()) looking = false;
                changed.notify_all();
            }
        } catch (const std::exception& e) {
            const std::lock_guard lock(mutex);
            if (failure.isEmpty()) failure = QString::fromLocal8Bit(e.what());
            changed.notify_all();
        }
    }

    // Hands a settled block to the threads, once there is room; false when looking has ended.
    bool handOver(qint64 index, const std::vector<char>& bytes) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !looking || down || jobs.size() < kWaitingBlocks; });
        if (!looking || down) return false;
        if (blocks.size() <= static_cast<size_t>(index)) blocks.resize(index + 1);
        jobs.push_back(Job{.index = index, .bytes = bytes});
        changed.notify_all();
        return true;
    }

    void look() {
        Reader file;
        std::vector<char> bytes(kBlockSize);
        std::vector<bool> handed;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (!looking || down) return;
            }
            if (!file) file = Reader(source);
            struct stat st {};
            if (file && ::fstat(file.fd(), &st) == 0) {
                const qint64 whole = st.st_size / kBlockSize;
                int unsettled = 0;
                for (qint64 i = 0; i < whole && unsettled < kUnsettledInARow; ++i) {
                    if (i < static_cast<qint64>(handed.size()) && handed[i]) continue;
                    if (!readAt(file.fd(), i * kBlockSize, bytes.data(), kBlockSize)) break;
                    if (!settled(i * kBlockSize, bytes.data(), kBlockSize)) {
                        ++unsettled;
                        continue;
                    }
                    unsettled = 0;
                    if (!handOver(i, bytes)) return;
                    if (static_cast<qint64>(handed.size()) <= i) handed.resize(i + 1);
                    handed[i] = true;
                }
            }
            std::unique_lock lock(mutex);
            changed.wait_for(lock, kLookPause, [&] { return !looking || down; });
        }
    }

    void stopLooking() {
        {
            const std::lock_guard lock(mutex);
            looking = false;
        }
        changed.notify_all();
        if (looker.joinable()) looker.join();
    }

    void shutDown() {
        {
            const std::lock_guard lock(mutex);
            down = true;
            looking = false;
            jobs.clear();
        }
        changed.notify_all();
        if (looker.joinable()) looker.join();
        for (std::thread& t : workers)
            if (t.joinable()) t.join();
        workers.clear();
        // Threads gone: a work file that has a name loses it, one without goes with its handle.
        if (blockFile.isOpen()) blockFile.remove();
    }

    ~State() { shutDown(); }
};

FollowingZip::FollowingZip(const QString& source, const Settled& settled)
    : state_(std::make_unique<State>()), stop_([this] { state_->shutDown(); }) {
    State& s = *state_;
    s.source = source;
    s.settled = settled;
    s.blockName = source + QStringLiteral(".blocks");
    s.blockFile.setFileTemplate(s.blockName + QStringLiteral("-XXXXXX"));
    if (!s.blockFile.open()) {
        throw core::Exception(QStringLiteral("Cannot create %1: %2")
                                  .arg(s.blockFile.fileTemplate(), s.blockFile.errorString()));
    }
    s.blockFd = s.blockFile.handle();
    const int threads = threadCount();
    for (int i = 0; i < threads; ++i) s.workers.emplace_back([&s] { s.serve(); });
    if (settled) s.looker = std::thread([&s] { s.look(); });
}

FollowingZip::~FollowingZip() = default;

int FollowingZip::blocksTakenAhead() const {
    const std::lock_guard lock(state_->mutex);
    return state_->takenAhead;
}

bool FollowingZip::finish(const QString& archiveName, const QString& entryName,
                          const ZipTask::Progress& progress) {
    State& s = *state_;
    s.stopLooking();
    // Waits for the threads, reporting the percent the callback gives meanwhile; false when cancelled.
    const auto await = [&](const std::function<bool()>& done, const std::function<int()>& percent) {
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (!s.failure.isEmpty()) throw core::Exception(s.failure);
            if (done()) return true;
            const int now = percent();
            lock.unlock();
            // The callback may show a window or end the process: never under the lock.
            const bool goOn = progress(now);
            lock.lock();
            if (!goOn) return false;
            s.changed.wait_for(lock, kReportPause);
        }
    };
    // What was taken ahead is stored before anything is checked against it.
    if (!await([&] { return s.jobs.empty() && s.busy == 0; }, [] { return 0; })) return false;

    s.whole = Reader(s.source);
    struct stat st {};
    if (!s.whole || ::fstat(s.whole.fd(), &st) != 0)
        throw core::Exception(QStringLiteral("Cannot read %1: %2").arg(s.source, reason(errno)));
    s.wholeSize = st.st_size;
    const qint64 count = (s.wholeSize + kBlockSize - 1) / kBlockSize;
    {
        const std::lock_guard lock(s.mutex);
        s.blocks.resize(count);
        for (qint64 i = 0; i < count; ++i) s.jobs.push_back(Job{.index = i, .check = true});
        s.checked = 0;
    }
    s.changed.notify_all();
    // The checks take the first four fifths of this step, the writing the rest.
    if (!await([&] { return s.checked == count; }, [&] { return count ? s.checked * 80 / count : 80; }))
        return false;

    PackedEntry entry;
    zip_error_init(&entry.error);
    const auto clearError =
        std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&entry.error, zip_error_fini);
    entry.fd = s.blockFd;
    entry.blocks = &s.blocks;
    entry.size = s.wholeSize;
    entry.packedSize = sizeof kStreamEnd;
    for (const Block& b : s.blocks) {
        entry.crc = static_cast<quint32>(crc32_combine(entry.crc, b.crc, static_cast<z_off_t>(b.raw)));
        entry.packedSize += b.packed;
    }
    entry.mtime = st.st_mtime;
    entry.attributes = (static_cast<zip_uint32_t>(st.st_mode) << 16) | ((st.st_mode & S_IWUSR) ? 0 : 1);
    zip_error_t error;
    zip_error_init(&error);
    const auto clear = std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&error, zip_error_fini);
    zip_source_t* packed = zip_source_function_create(packedEntry, &entry, &error);
    if (!packed) {
        throw core::Exception(QStringLiteral("Cannot read %1: %2")
                                  .arg(s.blockName, QString::fromLocal8Bit(zip_error_strerror(&error))));
    }
    const ZipTask::Progress writing = [&](int percent) { return progress(80 + percent * 19 / 100); };
    if (!Zipper::writeSource(archiveName, entryName, packed, 0, writing)) return false;

    // Read back: one entry of that name, size and checksum, its bytes those checked above.
    const auto readBack = [&] {
        int code = 0;
        const kvzip::ZipPtr archive(
            zip_open(QFile::encodeName(archiveName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
        if (!archive || zip_get_num_entries(archive.get(), 0) != 1) return false;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), 0, 0, &stat) < 0) return false;
        if (QString::fromUtf8(stat.name) != entryName || static_cast<qint64>(stat.size) != entry.size ||
            stat.crc != entry.crc || stat.comp_method != ZIP_CM_DEFLATE ||
            static_cast<qint64>(stat.comp_size) != entry.packedSize)
            return false;
        const kvzip::ZipFilePtr file(zip_fopen_index(archive.get(), 0, ZIP_FL_COMPRESSED));
        if (!file) return false;
        std::vector<char> stored(1 << 16);
        std::vector<char> expected(stored.size());
        PackedEntry again = entry;
        zip_error_init(&again.error);
        const auto clearAgain =
            std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&again.error, zip_error_fini);
        packedEntry(&again, nullptr, 0, ZIP_SOURCE_OPEN);
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), stored.data(), stored.size());
            if (n < 0) return false;
            const zip_int64_t m = readPacked(again, expected.data(), static_cast<zip_uint64_t>(n ? n : 1));
            if (n == 0) return m == 0;
            if (m != n || std::memcmp(stored.data(), expected.data(), static_cast<size_t>(n)) != 0)
                return false;
        }
    };
    if (!readBack()) {
        QFile::remove(archiveName);
        throw core::Exception(QStringLiteral("The archive %1 does not read back whole").arg(archiveName));
    }
    return true;
}
