// The upgrade of a database file on this computer, on a copy beside it that takes the file's name once
// whole.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <memory>

#include "DbUpgrade.h"
#include "DbUpgradeRun.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"

namespace dbupgrade {

using namespace steps;

namespace {

[[noreturn]] void raiseFile(const QString& what, const QString& path, int error) {
    throw core::Exception(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

// A descriptor closed with its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Forces the file's or folder's bytes onto the disk.
void syncToDisk(const QString& path, bool folder) {
    const Fd fd(::open(QFile::encodeName(path).constData(),
                       (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && !(folder && errno == EINVAL)))
        raiseFile(QStringLiteral("Cannot write to the disk"), path, errno);
}

// A copy of the file, made where no file of the name is, with its owner's rights and on the disk.
void copyFile(const QString& from, const QString& to) {
    const Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) raiseFile(QStringLiteral("Cannot read"), from, errno);
    const Fd out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) raiseFile(QStringLiteral("Cannot create"), to, errno);
    // The file's own owner and rights, so that whoever opened the file opens the copy that replaces it.
    if (::geteuid() == 0 && ::fchown(out.get(), st.st_uid, st.st_gid) != 0)
        raiseFile(QStringLiteral("Cannot give the owner to"), to, errno);
    if (::fchmod(out.get(), st.st_mode & 07777) != 0)
        raiseFile(QStringLiteral("Cannot set the rights of"), to, errno);
    off_t left = st.st_size;
    bool ranges = true;
    std::vector<char> buffer;
    while (left > 0) {
        ssize_t n = -1;
        if (ranges) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, static_cast<size_t>(left), 0);
            // A file system that copies no ranges between these two: the bytes pass through here.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                ranges = false;
                buffer.resize(1 << 20);
                continue;
            }
        } else {
            n = ::read(in.get(), buffer.data(), std::min<size_t>(buffer.size(), static_cast<size_t>(left)));
            if (n > 0) {
                for (ssize_t written = 0; written < n;) {
                    const ssize_t w =
                        ::write(out.get(), buffer.data() + written, static_cast<size_t>(n - written));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) raiseFile(QStringLiteral("Cannot write"), to, w < 0 ? errno : ENOSPC);
                    written += w;
                }
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raiseFile(QStringLiteral("Cannot copy to"), to, errno);
        if (n == 0) raiseFile(QStringLiteral("Cannot read"), from, EIO);
        left -= n;
    }
    if (::fsync(out.get()) != 0) raiseFile(QStringLiteral("Cannot write to the disk"), to, errno);
}

// Whether opening the file failed because another engine has it (the program, another run of this
// tool, a server): the engines lock a file they open against every other.
bool heldElsewhere(const fb::Error& e) {
    return e.hasGdsCode(fb::gds::AlreadyOpened);
}

QString openElsewhere(const QString& file) {
    return QStringLiteral(
               "The database %1 is open elsewhere (the program, a server or another run of this "
               "tool): close it there and run the upgrade again. Nothing was changed.")
        .arg(file);
}

// Refuses a copy of the file that its folder has not the room for, naming the folder and the room. The
// copy grows by what the run adds: an eighth of the file, and some megabytes for a small one.
void checkRoomForCopy(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        raiseFile(QStringLiteral("Cannot find the room of"), folder, errno);
    constexpr qint64 kMb = 1 << 20;
    const qint64 size = QFileInfo(file).size();
    const qint64 need = size + size / 8 + 16 * kMb;
    const qint64 free = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
    if (free >= need) return;
    const auto mb = [](qint64 bytes) { return QString::number((bytes + kMb - 1) / kMb); };
    throw core::Exception(
        QStringLiteral("The folder %1 has not the room for the upgrade's copy of the database: "
                       "it needs %2 MB, %3 MB are free, %4 MB are missing. Nothing was "
                       "changed: make room there and run the upgrade again.")
            .arg(folder, mb(need), QString::number(free / kMb), mb(need - free)));
}

QString stillOpen(const QString& file) {
    return QStringLiteral(
               "The database %1 is as it was before the run but keeps the run open, so the program "
               "refuses it: run the upgrade again once the cause is mended.")
        .arg(file);
}

// Takes the run's row out of the file again; false when the file cannot be opened for it.
template <class Open>
bool forgetRun(const QString& file, const QString& run, const Open& opened) {
    try {
        const auto db = opened(file);
        single(*db, QStringLiteral("delete from DB_UPGRADE where ID = :P0 and FINISHED is null"), {run});
        db->close();
        return true;
    } catch (const core::Exception&) {
        return false;
    }
}

// The run on the copy beside the file, which takes the file's name once stamped and on the disk.
template <class Open>
void upgradeCopy(const QString& file, const QString& work, const Plan& plan, QString run, const Open& opened,
                 FileRun& result, const Progress& progress) {
    // No other engine opens the file from here to the end, nor another run: the lock is the engines'
    // own, taken once this process's engine has let the file go.
    const Fd lock(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (lock.get() < 0) raiseFile(QStringLiteral("Cannot open"), file, errno);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) throw core::Exception(openElsewhere(file));
    // A copy here is a killed run's: this lock was its own.
    if (::unlink(QFile::encodeName(work).constData()) != 0 && errno != ENOENT)
        raiseFile(QStringLiteral("Cannot remove"), work, errno);
    try {
        copyFile(file, work);
        const auto db = opened(work);
        makeRunTable(*db);
        const Found found = find(*db);
        if (plan.due(found)) {
            // A database made before runs were recorded gets its row on the copy.
            if (run.isEmpty()) run = takeRun(*db, found, shutdownMode(*db)).id;
            result.ran = applyRun(*db, plan, found.from, run, progress);
        }
        result.to = databaseBuild(*db);
        db->close();
        syncToDisk(work, false);
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(file).constData()) != 0)
            raiseFile(QStringLiteral("Cannot put the upgraded copy in place of"), file, errno);
    } catch (...) {
        ::unlink(QFile::encodeName(work).constData());
        throw;
    }
}

}  // namespace

QString workCopy(const QString& path) {
    return path + QStringLiteral(".upgrading");
}

FileRun upgradeFile(const QString& path, const QString& dbDir,
                    const std::function<void(fb::Database&)>& connect, const Progress& progress) {
    const Plan plan(dbDir);
    // A link names the file: the file itself is replaced, never the link.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) raiseFile(QStringLiteral("Cannot find"), path, ENOENT);
    const QString work = workCopy(file);
    const auto opened = [&](const QString& name) {
        auto db = std::make_unique<fb::Database>(name);
        if (connect) connect(*db);
        // An earlier build's commit trigger that no longer loads stops no commit of the run.
        db->setDatabaseTriggers(false);
        try {
            db->open();
        } catch (const fb::Error& e) {
            if (heldElsewhere(e)) throw core::Exception(openElsewhere(name));
            if (const QString words = shutRefusal(e, name); !words.isEmpty()) throw core::Exception(words);
            throw;
        }
        return db;
    };

    FileRun result;
    RunRow run;
    {
        const auto db = opened(file);
        const Found found = find(*db);
        result.from = result.to = found.from;
        result.stopped = found.unfinished;
        const bool due = plan.due(found);
        // The run table is mended on a copy too when nothing else is due.
        if (!due && found.granted && found.endColumns) return result;
        if (due) {
            // Refused for want of room or for a transaction in limbo, the file stays as it was found: no
            // run is recorded yet. No other engine has the file open, so no prepared transaction's
            // connection is there for the look to wait on.
            checkRoomForCopy(file);
            if (const QString limbo = limboRefusal(*db, file); !limbo.isEmpty())
                throw core::Exception(limbo + QStringLiteral(" Nothing was changed."));
        }
        // The program refuses the file from here until the run is whole. A database made before runs
        // were recorded has no table for it: it stays as it was until the whole copy takes its place.
        if (due && found.runTable) run = takeRun(*db, found, shutdownMode(*db));
        db->close();
    }
    try {
        upgradeCopy(file, work, plan, run.id, opened, result, progress);
    } catch (const core::Exception& e) {
        // Nothing of the run reached the file but its row: a run that failed takes its own away again,
        // so that the file is as it was found and the program of its build works with it (a row taken up
        // from a run killed earlier stays open, as it was found).
        if (run.recorded && !forgetRun(file, run.id, opened))
            throw core::Exception(e.message() + QStringLiteral("\n") + stillOpen(file));
        throw core::Exception(e.message() + QStringLiteral("\n") +
                              asFound(file, result.from, result.stopped) +
                              QStringLiteral(" Mend the cause and run the upgrade again."));
    }
    syncToDisk(QFileInfo(file).absolutePath(), true);
    return result;
}

}  // namespace dbupgrade
