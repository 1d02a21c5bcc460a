#include "kv_FbDbArchiver.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kv_Exception.h"
#include "kv_FbUtil.h"
#include "kv_FileUtils.h"
#include "kv_Translator.h"
#include "kv_Zipper.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Service.h"
#include "platform/os/ExitCleanup.h"

namespace ufb {

namespace {

constexpr const char* kSection = "DbArchiver";
// The copy (backup and restore) takes this share of the progress bar, the zip the rest.
constexpr int kCopyShare = 80;
// How many names of one second an archive may try before the backup gives up.
constexpr int kNameTries = 1000;

const kvtr::Text kTexts[] = {
    {"kv_FbDbArchiver.DbArchiver.doArchiveDbFile.Caption", u"Архивация базы данных", u"Архівація бази даних"},
    {"kv_FbDbArchiver.database", u"База данных: ", u"База даних: "},
    {"kv_FbDbArchiver.archive", u"Архив: ", u"Архів: "},
};
constexpr kvtr::Texts archiverTexts{kTexts};

DbArchiver::Clock& clockHook() {
    static DbArchiver::Clock clock;
    return clock;
}

core::DateTime now() {
    return clockHook() ? clockHook()() : core::DateTime::now();
}

QString place(const char* function, int line) {
    return utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("kv_FbDbArchiver"), line);
}

QString baseName(const QString& file) {
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The server ended the backup's connection or cannot be reached: its owner shut the database or ended
// the connection, the server stopped or the network went. Such a failure passes on as the engine gave it,
// for the program to tell as it tells every connection gone; it is no failure of the backup itself.
bool connectionGone(const fb::Error& e) {
    return e.connectionEnded() || e.shutDown();
}

// The service that reads the database: this computer's server for a path with a host, else the
// program's embedded engine. SYSDBA's password is asked for the server only.
void attachReader(fb::Service& service, const QString& connectionPath) {
    if (connectionPath.startsWith(u'/')) {
        service.attach();
        return;
    }
    service.setServerName(udb::dbHost(connectionPath));
    QString accepted;
    udb::tryActivateSs(service, udb::sessionSysdbaPassword(), 3, &accepted);
    udb::sessionSysdbaPassword() = accepted;
}

// The backup's stream handed from the thread that reads it to the restore that reads it back: pieces
// queued up to a bound, so that the backup runs ahead of the restore without holding the whole stream.
class BackupPipe {
public:
    // The backup was stopped because the restore side gave up.
    struct Stopped : std::exception {};

    // On the backup's thread: waits for room; the piece is dropped once the restore side stopped.
    void put(const char* data, qsizetype size) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || queued_ < kBound; });
        if (stopped_) return;
        pieces_.emplace_back(data, size);
        queued_ += size;
        received_ += size;
        changed_.notify_all();
    }
    // On the backup's thread: the end of the stream, or the failure that ended it.
    void close(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        failure_ = std::move(failure);
        changed_.notify_all();
    }
    // On the restore's side: at most max bytes, waiting for them; 0 at the end of the stream. The
    // backup's failure is raised here.
    qsizetype take(char* buffer, qsizetype max) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !pieces_.empty(); });
        if (failure_) std::rethrow_exception(failure_);
        if (pieces_.empty()) return 0;
        qsizetype given = 0;
        while (given < max && !pieces_.empty()) {
            const QByteArray& front = pieces_.front();
            const qsizetype n = std::min(max - given, front.size() - frontTaken_);
            std::copy_n(front.constData() + frontTaken_, n, buffer + given);
            given += n;
            frontTaken_ += n;
            if (frontTaken_ == front.size()) {
                queued_ -= front.size();
                pieces_.pop_front();
                frontTaken_ = 0;
            }
        }
        changed_.notify_all();
        return given;
    }
    // The same, waiting at most `wait` for a piece: -1 when none came meanwhile.
    qsizetype take(char* buffer, qsizetype max, std::chrono::milliseconds wait) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, wait, [&] { return closed_ || !pieces_.empty(); })) return -1;
        }
        return take(buffer, max);
    }
    // On the restore's side, once it is whole: waits for the backup's end and raises its failure, so that
    // a copy counts only when both ended well.
    void awaitEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_; });
        if (failure_) std::rethrow_exception(failure_);
    }
    // On the restore's side: no more pieces are wanted; the backup stops at its next reply.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        pieces_.clear();
        changed_.notify_all();
    }
    bool stopped() const {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }
    bool ended() const {
        const std::lock_guard lock(mutex_);
        return closed_;
    }
    qint64 received() const {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    // Enough for the backup to keep going while the restore writes; bounded, whatever the database.
    static constexpr qsizetype kBound = 32 << 20;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> pieces_;
    qsizetype frontTaken_ = 0;
    qsizetype queued_ = 0;
    qint64 received_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

// The program's own engine writes the backup into the work file at its own pace, several times faster
// than the service hands a backup over in its replies (a kilobyte at a time): the file is read behind
// the writer as it grows, into the pipe. False when the pipe's reader stopped it; failures raise.
bool backupThroughFile(fb::Service& reader, const QString& database, const QString& file, BackupPipe& pipe) {
    std::atomic<bool> ended{false};
    std::atomic<bool> giveUp{false};
    bool done = false;
    std::exception_ptr failure;
    std::thread writer([&] {
        try {
            done = reader.backup(database, file, [&] { return !giveUp && !pipe.stopped(); });
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
    });
    // Every way out stops the writer at its next reply and waits for it.
    const auto stopWriter = [&] {
        giveUp = true;
        if (writer.joinable()) writer.join();
    };
    const auto joined = qScopeGuard(stopWriter);
    QFile in(file);
    std::vector<char> buffer(1 << 20);
    qint64 read = 0;
    while (!pipe.stopped()) {
        // Taken before the read: whatever the writer wrote by then is in the file.
        const bool wasEnded = ended;
        qint64 n = 0;
        if (in.isOpen() || in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            n = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
            if (n < 0)
                throw core::Exception(QStringLiteral("Cannot read %1: %2").arg(file, in.errorString()));
        }
        if (n > 0) {
            pipe.put(buffer.data(), n);
            read += n;
        } else if (wasEnded) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    stopWriter();
    if (failure) std::rethrow_exception(failure);
    if (!done || pipe.stopped()) return false;
    // The writer ended well: the file is whole, and all of it went into the pipe.
    if (read == 0 || read != QFileInfo(file).size())
        throw core::Exception(QStringLiteral("The backup %1 was not read whole").arg(file));
    return true;
}

// Whether every page of a block of the restored copy has been written, so that the block may be zipped
// while the restore goes on: a page not written yet is zeros, a written one begins with its kind (never
// 0). The page size is read from the copy's header page, in the first block, which is looked at first.
// A block taken too early is only compressed once more at the end.
class PagesWritten {
public:
    bool operator()(qint64 offset, const char* data, qsizetype size) {
        if (offset == 0) pageSize_ = headerPageSize(data, size);
        if (pageSize_ <= 0 || size % pageSize_ != 0) return false;
        for (qsizetype page = 0; page < size; page += pageSize_)
            if (data[page] == 0) return false;
        return true;
    }

private:
    // The header page: its kind 1, its page size 16 bytes in (in the engine's byte order, this
    // computer's); 0 when it is not that yet.
    static int headerPageSize(const char* data, qsizetype size) {
        constexpr qsizetype kPageSizeAt = 16;
        if (size < kPageSizeAt + 2 || data[0] != 1) return 0;
        quint16 pageSize = 0;
        std::memcpy(&pageSize, data + kPageSizeAt, sizeof pageSize);
        const bool powerOfTwo = pageSize != 0 && (pageSize & (pageSize - 1)) == 0;
        return powerOfTwo && pageSize >= 1024 ? pageSize : 0;
    }

    int pageSize_ = 0;
};

// The program that restores the check copy, beside the program's own file (kv_FbRestoreMain.cpp).
constexpr char kRestoreHelper[] = "tolvanix-restore";
// How much of the stream may wait for the helper to read it.
constexpr qint64 kFedAhead = 1 << 20;

// The check copy restored from the backup's stream by the helper, in a process of its own with an engine
// of its own: the embedded engine failing on a full disk has ended its process by a segmentation fault,
// which must not be the program's. keepGoing is asked between the steps with whether the stream has
// ended and the restore's replies since; false stops the restore (its copy is left for the caller to
// remove). The helper's failure raises core::Exception with its words.
bool restoreApart(BackupPipe& pipe, const QString& copy,
                  const std::function<bool(bool streamEnded, int replies)>& keepGoing) {
    // Beside the running program's own file, wherever the program takes its folder to be.
    const QString helper =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + u'/' + QLatin1String(kRestoreHelper);
    // Told in the user's language, with what to do: the program's installation is not whole.
    if (!QFileInfo(helper).isExecutable())
        throw utl::KVException(QString::fromLatin1(kSection), 9, u' ' + QDir::toNativeSeparators(helper));
    // Its engine's locks in a folder of their own: the copy is no other engine's, and a helper killed
    // half-way leaves its locks where no other engine looks, and they go with the folder.
    QTemporaryDir locks(fb::prepareLockFolder() + QStringLiteral("/restore-XXXXXX"));
    if (!locks.isValid())
        throw core::Exception(QStringLiteral("Cannot make a lock folder: ") + locks.errorString());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path());
    child.setProcessEnvironment(env);
    // The program's own files stay its own: a database file the helper held open would keep its lock.
    child.setChildProcessModifier([] { ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); });
    child.start(helper, {copy});
    if (!child.waitForStarted(-1))
        throw utl::KVException(QString::fromLatin1(kSection), 10,
                               u' ' + QDir::toNativeSeparators(helper) + u'\n' + child.errorString());
    // Every way out ends the helper: a restore that is not whole is no use to anybody. The end of the
    // process too, which leaves no scope: its lock folder goes then as well.
    const os::ExitCleanup ended([&] {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            if (!os::runningAtExit()) child.waitForFinished(-1);
        }
        if (os::runningAtExit()) locks.remove();
    });
    std::vector<char> piece(1 << 16);
    bool feeding = true;
    int replies = 0;
    while (child.state() != QProcess::NotRunning) {
        // A line for each reply; read all along, so that the helper never waits to write one.
        const int lines = static_cast<int>(child.readAllStandardOutput().count('\n'));
        if (!feeding) replies += lines;
        if (!keepGoing(!feeding, replies)) return false;
        if (feeding && child.bytesToWrite() < kFedAhead) {
            const qsizetype n =
                pipe.take(piece.data(), static_cast<qsizetype>(piece.size()), std::chrono::milliseconds(20));
            if (n > 0) child.write(piece.data(), n);
            // The stream's end: the helper's input closes once what waits for it is written.
            if (n == 0) {
                child.closeWriteChannel();
                feeding = false;
            }
        } else if (child.bytesToWrite() > 0) {
            child.waitForBytesWritten(20);
        } else {
            child.waitForReadyRead(20);
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        QString text = QString::fromUtf8(child.readAllStandardError()).trimmed();
        if (child.exitStatus() != QProcess::NormalExit)
            text += QStringLiteral("\nThe restore's process ended by signal %1").arg(child.exitCode());
        throw core::Exception(text.trimmed());
    }
    if (feeding) throw core::Exception(QStringLiteral("The restore ended before the backup did"));
    return true;
}

// Whole tenths of a megabyte (of a gigabyte with gb) as a user reads them.
QString roomText(qint64 tenths, bool gb) {
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) +
           (gb ? QStringLiteral(" ГБ") : QStringLiteral(" МБ"));
}

// The room a user may still write into on the disk of the path, and the disk; false when unknown.
bool roomOf(const QString& path, qint64& free, dev_t& disk) {
    struct statvfs fs {};
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::statvfs(name.constData(), &fs) != 0 || ::stat(name.constData(), &st) != 0) return false;
    free = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
    disk = st.st_dev;
    return true;
}

// What an archive of the database will take: as much of the file as its newest archive in the folder
// took of the file then, an eighth more for a database that packs less well since and a megabyte for
// the archive's own records; half the file when there is none to go by.
qint64 archiveEstimate(const QString& backupDir, const QString& base, qint64 dbSize) {
    const QFileInfoList archives =
        QDir(backupDir).entryInfoList({base + QStringLiteral("_*.zip")}, QDir::Files, QDir::Time);
    for (const QFileInfo& archive : archives) {
        qint64 packed = 0;
        qint64 size = 0;
        if (!Zipper::entrySizes(archive.absoluteFilePath(), packed, size) || size <= 0) continue;
        return static_cast<qint64>(static_cast<double>(dbSize) * packed / size * 9 / 8) + (1 << 20);
    }
    return dbSize / 2;
}

// Below this much room a disk counts as full: a write that failed on it failed for want of room.
constexpr qint64 kFullBelow = 1 << 20;

// The refusal of a backup whose disks have not the room it needs, in words naming the folder and the
// room missing; empty when they have. The work folder holds the copy (as large as the database and an
// eighth more: a restore may make a small database a little larger than its file), the backup's stream
// where this computer's engine writes it there (taken as half the file), and the compressed blocks
// waiting for the archive; the backup folder holds the archive. One disk holds them all unless the work
// folder is another disk's.
QString missingRoom(const QString& dbFile, const QString& backupDir, const QString& work, bool streamHere) {
    const qint64 dbSize = QFileInfo(dbFile).size();
    const qint64 archive = archiveEstimate(backupDir, baseName(dbFile), dbSize);
    const qint64 workNeed = dbSize + dbSize / 8 + (streamHere ? dbSize / 2 : 0) + archive;
    qint64 backupFree = 0;
    qint64 workFree = 0;
    dev_t backupDisk = 0;
    dev_t workDisk = 0;
    if (!roomOf(backupDir, backupFree, backupDisk) || !roomOf(work, workFree, workDisk)) return {};
    struct Disk {
        QString folder;
        qint64 need;
        qint64 free;
    };
    std::vector<Disk> disks;
    if (backupDisk == workDisk) {
        disks.push_back({backupDir, workNeed + archive, backupFree});
    } else {
        disks.push_back({work, workNeed, workFree});
        disks.push_back({backupDir, archive, backupFree});
    }
    for (const Disk& disk : disks) {
        if (disk.free >= disk.need) continue;
        // In megabytes, in gigabytes from 10 GB; the room missing as the two figures shown give it.
        constexpr qint64 kMb = 1 << 20;
        const bool gb = disk.need >= 10 * 1024 * kMb;
        const qint64 tenth = (gb ? 1024 * kMb : kMb) / 10;
        const qint64 need = (disk.need + tenth - 1) / tenth;
        const qint64 free = disk.free / tenth;
        return utl::KVException(QString::fromLatin1(kSection), 7)
            .message()
            .arg(QDir::toNativeSeparators(disk.folder), roomText(need, gb), roomText(free, gb),
                 roomText(need - free, gb));
    }
    return {};
}

// The first of the folders whose disk is full, empty when none is.
QString fullDisk(const QStringList& folders) {
    for (const QString& folder : folders) {
        qint64 free = 0;
        dev_t disk = 0;
        if (roomOf(folder, free, disk) && free < kFullBelow) return folder;
    }
    return {};
}

// Follows the room left on the backup's disks while it runs, so that a failure on a disk that filled up
// meanwhile (by another program, or by more than was reckoned) is told as such, whatever the failing part
// has freed of its own files by the time the failure is seen. The folders in the order they are named.
class RoomWatch {
public:
    explicit RoomWatch(QStringList folders) : folders_(std::move(folders)), thread_([this] { follow(); }) {}
    ~RoomWatch() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RoomWatch(const RoomWatch&) = delete;
    RoomWatch& operator=(const RoomWatch&) = delete;

    // The first folder whose disk was seen full, empty while none was.
    QString full() const {
        const std::lock_guard lock(mutex_);
        return full_;
    }

private:
    void follow() {
        std::unique_lock lock(mutex_);
        while (!stopped_ && full_.isEmpty()) {
            lock.unlock();
            QString seen = fullDisk(folders_);
            lock.lock();
            full_ = seen;
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    const QStringList folders_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QString full_;
    bool stopped_ = false;
    std::thread thread_;
};

// The lock file of a backup's own work folder, held while the backup runs.
constexpr char kLockName[] = "backup.lock";
// The mark of a work folder "tmp" that a backup made: the last backup out of it removes it. One found
// without the mark is the user's and stays.
constexpr char kMadeMark[] = ".made-by-backup";

// Makes the work folder "tmp" where it is missing, marked as a backup's; another backup may make it at
// the same moment. False when it is not there as a folder now.
bool makeWorkFolder(const QString& work) {
    if (QDir().mkdir(work)) {
        QFile(work + u'/' + QLatin1String(kMadeMark)).open(QIODevice::WriteOnly);
        return true;
    }
    return QFileInfo(work).isDir();
}

// Removes a work folder a backup made once no backup works in it. A backup that comes in meanwhile keeps
// it, marked for the last one out.
void removeMadeWorkFolder(const QString& work) {
    const QString mark = work + u'/' + QLatin1String(kMadeMark);
    if (!QFileInfo::exists(mark)) return;
    const QStringList left =
        QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (left != QStringList{QLatin1String(kMadeMark)}) return;
    QFile::remove(mark);
    if (!QDir().rmdir(work) && QFileInfo(work).isDir()) QFile(mark).open(QIODevice::WriteOnly);
}

std::unique_ptr<QLockFile> workLock(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(folder + u'/' + QLatin1String(kLockName));
    // Stale only once its process is gone, however long a backup runs.
    lock->setStaleLockTime(0);
    return lock;
}

// A backup's own work folder in "tmp", named as its archive without ".zip", and its lock. The folder
// is made where none was, so it is also the claim of the archive's name: a second backup of the same
// second takes the next name.
struct WorkClaim {
    QString archive;
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

// Removes the work of earlier backups of the database whose process is gone (killed, the power cut):
// every work folder whose lock can be taken, with the copy of the database in it, and the archive it
// was writing beside the others. A backup still running holds its lock, and its folder stays. A folder
// without the lock file is left alone unless empty and untouched for an hour: a backup running beside
// this one makes its folder before it locks it and unlocks it before it removes it, and a folder that is
// not a backup's is never emptied.
void removeAbandonedWork(const QString& work, const QString& backupDir, const QString& base) {
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList folders = QDir(work).entryInfoList(
        {base + QStringLiteral("_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& found : folders) {
        const QString folder = found.absoluteFilePath();
        if (!QFileInfo::exists(folder + u'/' + QLatin1String(kLockName))) {
            if (found.lastModified() < hourAgo) QDir().rmdir(folder);
            continue;
        }
        const std::unique_ptr<QLockFile> lock = workLock(folder);
        if (!lock->tryLock(0)) continue;
        Zipper::removePartial(backupDir + u'/' + found.fileName() + QStringLiteral(".zip"));
        QDir dir(folder);
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (entry.fileName() == QLatin1String(kLockName)) continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
        lock->unlock();
        QDir().rmdir(folder);
    }
    // The builds before the lock named their work "<base>-XXXXXX" and left it whole when killed: a copy
    // of the database. Such a folder untouched for an hour is no backup's any more.
    static const QRegularExpression kOldWork(QStringLiteral("^.*-[A-Za-z0-9]{6}$"));
    for (const QFileInfo& found : QDir(work).entryInfoList(
             {base + QStringLiteral("-??????")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!kOldWork.match(found.fileName()).hasMatch()) continue;
        QDir dir(found.absoluteFilePath());
        bool recent = found.lastModified() > hourAgo;
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            recent = recent || entry.lastModified() > hourAgo;
        if (!recent) dir.removeRecursively();
    }
}

// Claims the archive's name for now, "_2", "_3" ... added while a name is taken: by an archive already
// there, or by the work folder of another backup. The work folder "tmp" is made again where a backup
// that ended meanwhile took it away empty. Raises "DbArchiver" 3 when no folder can be made.
WorkClaim claimWork(const QString& first, const QString& work) {
    const QString stem = first.left(first.size() - int(qstrlen(".zip")));
    int remade = 0;
    for (int n = 1; n <= kNameTries;) {
        WorkClaim claim;
        claim.archive = n == 1 ? first : stem + u'_' + QString::number(n) + QStringLiteral(".zip");
        const QString name = QFileInfo(claim.archive).fileName();
        claim.folder = work + u'/' + name.left(name.size() - int(qstrlen(".zip")));
        if (!QDir().mkdir(claim.folder)) {
            if (QFileInfo::exists(claim.folder)) {
                ++n;
                continue;
            }
            if (QFileInfo::exists(work) || ++remade > kNameTries || !makeWorkFolder(work)) break;
            continue;
        }
        // The folder is this backup's alone: no other removes a folder just made.
        claim.lock = workLock(claim.folder);
        if (!claim.lock->tryLock(0)) {
            QDir().rmdir(claim.folder);
            break;
        }
        if (!QFileInfo::exists(claim.archive)) return claim;
        // Written by a backup of the same second that has ended.
        claim.lock->unlock();
        QDir().rmdir(claim.folder);
        ++n;
    }
    throw utl::KVException(QString::fromLatin1(kSection), 3,
                           u'\n' + first + place("DbArchiver::doArchiveDbFile", __LINE__));
}

}  // namespace

DbArchiver::DbArchiver(const QString& connectionPath, const QString& backupDir)
    : connectionPath_(udb::expandDbPath(connectionPath)),
      dbFile_(udb::dbFilePath(connectionPath_)),
      backupDir_(backupDir) {}

bool DbArchiver::isLocalDb() const {
    // Only a plain absolute file, alone or after a host, is understood; aliases and URL forms are not.
    if (!dbFile_.startsWith(u'/') || dbFile_.startsWith(QStringLiteral("//"))) return false;
    return udb::isLocalServer(connectionPath_);
}

bool DbArchiver::checkBackupDir(bool showError) const {
    if (QFileInfo(backupDir_).isDir()) return true;
    if (showError) {
        ui::dialogs().message(utl::KVException(QString::fromLatin1(kSection), 2, backupDir_).message(),
                              ui::MsgType::Error, ui::Button::Ok, QString());
    }
    return false;
}

bool DbArchiver::checkFiles() const {
    if (!QFileInfo(dbFile_).isFile()) {
        throw utl::KVException(QString::fromLatin1(kSection), 1,
                               u'\n' + dbFile_ + place("DbArchiver::checkFiles", __LINE__));
    }
    return checkBackupDir(true);
}

QString DbArchiver::getArchiveFileName() const {
    return FileUtils::datedFileName(backupDir_, baseName(dbFile_) + QStringLiteral(".zip"), now());
}

bool DbArchiver::archiveExists(core::DateTime day) const {
    const QString pattern = baseName(dbFile_) + u'_' + day.date().toString(QStringLiteral("yyyy-MM-dd")) +
                            QStringLiteral("*.zip");
    // A file of the name that is no archive (empty, cut short, another file renamed) is no backup.
    for (const QFileInfo& file :
         QDir(backupDir_).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        if (Zipper::opensAsArchive(file.absoluteFilePath())) return true;
    return false;
}

bool DbArchiver::checkYesterdayBackup() const {
    const core::DateTime today = now();
    return archiveExists(today) || archiveExists(today.addDays(-1));
}

QString DbArchiver::workFolder() const {
    return backupDir_ + QStringLiteral("/tmp");
}

bool DbArchiver::doArchiveDbFile(bool& turnComp) {
    if (!isLocalDb()) throw utl::KVException(QString::fromLatin1(kSection), 6);
    if (!checkFiles()) return false;

    const QString work = workFolder();
    if (!makeWorkFolder(work)) {
        throw utl::KVException(QString::fromLatin1(kSection), 3,
                               u'\n' + work + place("DbArchiver::doArchiveDbFile", __LINE__));
    }
    // The work files go into a folder made fresh for this call: "tmp" may be any folder, the database's
    // own included (or a link to it), and nothing of a name found there is ever written over or removed.
    WorkClaim claim;
    QString copyFolder;
    QString copy;
    QString backupFile;
    const auto removeWork = [&] {
        if (claim.lock) {
            QFile::remove(backupFile);
            QFile::remove(copy);
            QDir().rmdir(copyFolder);
            Zipper::removePartial(claim.archive);
            claim.lock->unlock();
            QDir().rmdir(claim.folder);
        }
        removeMadeWorkFolder(work);
    };
    // Every way out removes what this call made, and the work folder a backup made once no backup works
    // in it: the end of the process too (the display lost while the copy's progress is shown), or a copy of
    // the whole database would stay behind in the work folder. A process killed outright leaves its
    // folder locked by no one: the next backup removes it.
    os::ExitCleanup cleanup(removeWork);
    removeAbandonedWork(work, backupDir_, baseName(dbFile_));
    const bool ownEngine = connectionPath_.startsWith(u'/');
    // Refused in words before anything is written where the disks have not the room the backup needs:
    // the engine writing the copy onto a full disk fails badly, and a backup should not end half way.
    const QString noRoom = missingRoom(dbFile_, backupDir_, work, ownEngine);
    if (!noRoom.isEmpty()) {
        ui::dialogs().message(noRoom, ui::MsgType::Error, ui::Button::Ok, QString());
        return false;
    }
    claim = claimWork(getArchiveFileName(), work);
    // The copy's path is this call's alone, though a backup of the same second after a cancelled or
    // failed one claims the same folder name: a restore told to end may hold its database in the engine
    // a while longer, refusing a new one of that path ("object DATABASE is in use"), and drops its
    // unfinished file by that path.
    static std::atomic<int> calls{0};
    copyFolder = claim.folder + QStringLiteral("/copy-") + QString::number(++calls);
    if (!QDir().mkdir(copyFolder)) {
        throw utl::KVException(QString::fromLatin1(kSection), 3,
                               u'\n' + copyFolder + place("DbArchiver::doArchiveDbFile", __LINE__));
    }
    // As open as the work folder itself: with a server, the server's own user writes the work files.
    QFile::setPermissions(claim.folder, QFileInfo(work).permissions());
    QFile::setPermissions(copyFolder, QFileInfo(work).permissions());
    copy = copyFolder + u'/' + QFileInfo(dbFile_).fileName();
    // Named after the copy, never as the copy, whatever the database file's own extension.
    backupFile = copy + QStringLiteral(".fbk");
    const QString& archive = claim.archive;
    const auto serviceFailed = [](const QString& text, int line) {
        return utl::KVException(QString::fromLatin1(kSection), 4,
                                u'\n' + text + place("DbArchiver::doArchiveDbFile", line));
    };
    // Another program on this computer has the database open: its engine locks the file against every
    // other, ours included. Told in the user's words with what to do, the file named; the engine's
    // words ("I/O error during lock operation ...") say nothing to the user.
    const auto heldElsewhere = [&] {
        return utl::KVException(QString::fromLatin1(kSection), 11, u' ' + QDir::toNativeSeparators(dbFile_));
    };

    fb::Service reader;
    try {
        attachReader(reader, connectionPath_);
    } catch (const fb::Error& e) {
        if (connectionGone(e)) throw;
        throw serviceFailed(e.fullText(), __LINE__);
    }
    const qint64 dbSize = std::max<qint64>(1, QFileInfo(dbFile_).size());
    const Zipper::Prepare makeCopy = [&](const ZipTask::Progress& progress) {
        try {
            // The backup runs on a thread of its own while the restore reads its stream as it comes:
            // the two overlap, and no backup file is written in between.
            BackupPipe pipe;
            std::thread pump([&] {
                try {
                    // A server hands the backup over in its replies: it cannot be asked to write here.
                    const bool done =
                        ownEngine
                            ? backupThroughFile(reader, dbFile_, backupFile, pipe)
                            : reader.backup(
                                  dbFile_, [&](const char* data, qsizetype size) { pipe.put(data, size); },
                                  [&] { return !pipe.stopped(); });
                    pipe.close(done ? nullptr : std::make_exception_ptr(BackupPipe::Stopped()));
                } catch (...) {
                    pipe.close(std::current_exception());
                }
            });
            // Every way out stops the backup, if it still runs, and waits for its thread: the end of the
            // process too, before the client library's own state goes under the running thread.
            const os::ExitCleanup joined([&] {
                pipe.stop();
                if (pump.joinable()) pump.join();
                // A backup abandoned half-way may still be ending in the engine, whose own shutdown then
                // fails under it: the process ends once the work files are removed.
                if (os::runningAtExit()) os::endAfterExitCleanups();
            });
            // The helper's engine writes the copy under SYSDBA in a process of its own: the server writes
            // no file here, and an engine that fails on the disk takes only that process with it.
            // The backup's stream is smaller than the file: half the copy's bar goes to it.
            const bool restored = restoreApart(pipe, copy, [&](bool streamEnded, int replies) {
                if (!streamEnded)
                    return progress(static_cast<int>(std::min<qint64>(50, pipe.received() * 50 / dbSize)));
                return progress(50 + std::min(49, replies / 4));
            });
            if (restored) pipe.awaitEnd();
            return restored && progress(100);
        } catch (const fb::Error& e) {
            if (e.hasGdsCode(fb::gds::AlreadyOpened)) throw heldElsewhere();
            if (connectionGone(e)) throw;
            throw serviceFailed(e.fullText(), __LINE__);
        } catch (const utl::KVException&) {
            throw;
        } catch (const core::Exception& e) {
            // The helper's own words, or why it could not be started.
            throw serviceFailed(e.message(), __LINE__);
        }
    };

    Zipper zipper;
    const QString caption =
        kvtr::tr("kv_FbDbArchiver.DbArchiver.doArchiveDbFile.Caption", u"Архивация базы данных");
    zipper.setSubject([&](bool written) {
        QString text = u'\n' + archiverTexts("kv_FbDbArchiver.database") + dbFile_;
        if (written) text += u'\n' + archiverTexts("kv_FbDbArchiver.archive") + archive;
        return text;
    });
    // The copy is zipped block by block while the restore writes it, not only once it is whole.
    // The archive is written aside and takes its name only once whole and read back.
    bool zipped = false;
    // The backup folder names its disk; the work folder only where it is another disk.
    QStringList disks{backupDir_};
    qint64 ignored = 0;
    dev_t backupDisk = 0;
    dev_t workDisk = 0;
    if (roomOf(backupDir_, ignored, backupDisk) && roomOf(work, ignored, workDisk) && workDisk != backupDisk)
        disks << work;
    std::optional<RoomWatch> watch(std::in_place, disks);
    try {
        zipped = zipper.zipFile(copy, archive, true, caption, makeCopy, kCopyShare, PagesWritten());
        watch.reset();
    } catch (const std::exception&) {
        // A disk filled meanwhile is told as such; the work files go as the failure passes on.
        QString full = watch->full();
        watch.reset();
        if (full.isEmpty()) full = fullDisk(disks);
        if (full.isEmpty()) throw;
        throw utl::KVException(
            QString::fromLatin1(kSection), 8,
            u' ' + QDir::toNativeSeparators(full) + place("DbArchiver::doArchiveDbFile", __LINE__));
    }
    cleanup.dismiss();
    removeWork();
    if (!QFileInfo(dbFile_).isFile()) {
        throw utl::KVException(QString::fromLatin1(kSection), 1,
                               u'\n' + dbFile_ + place("DbArchiver::doArchiveDbFile", __LINE__));
    }
    // The computer goes off only over an archive that was written and read back, the work files gone.
    turnComp = zipped && zipper.getTurnComp();
    if (turnComp) FileUtils::shutdownComputer(false, true);
    return zipped;
}

DbArchiver::Clock DbArchiver::setClock(Clock clock) {
    std::swap(clockHook(), clock);
    return clock;
}

std::vector<std::pair<QString, QString>> DbArchiver::scTexts(int language) {
    return archiverTexts.in(language);
}

}  // namespace ufb
