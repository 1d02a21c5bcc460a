#include "kv_Zipper.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "kv_FollowingZip.h"
#include "kv_ZipHandles.h"
#include "platform/core/Exception.h"
#include "platform/os/ExitCleanup.h"

namespace {

ZipProgressHook& progressHook() {
    static ZipProgressHook hook;
    return hook;
}

[[noreturn]] void raiseZip(const QString& what, const QString& archive, zip_error_t* error) {
    throw core::Exception(
        QStringLiteral("%1 %2: %3").arg(what, archive, QString::fromLocal8Bit(zip_error_strerror(error))));
}

// The files libzip writes an archive into before it renames the one to the archive's name: the name,
// a dot and six characters, beside it.
QStringList closingFiles(const QString& archiveName) {
    const QFileInfo target(archiveName);
    const QString prefix = target.fileName() + u'.';
    QStringList files;
    for (const QFileInfo& f :
         QDir(target.absolutePath())
             .entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden))
        files << f.absoluteFilePath();
    return files;
}

using kvzip::ZipPtr;

struct Callbacks {
    const ZipTask::Progress* progress;
    int percent = 0;
    bool cancelled = false;
    void report() {
        if (!cancelled && !(*progress)(percent)) cancelled = true;
    }
};

// Forces what was written of the file or folder onto the disk. A folder whose file system keeps no such
// thing for folders (EINVAL) has nothing to force.
void syncToDisk(const QByteArray& path, bool folder) {
    const int fd = ::open(path.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    const bool synced = fd >= 0 && (::fsync(fd) == 0 || (folder && errno == EINVAL));
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!synced)
        throw core::Exception(
            QStringLiteral("Cannot write %1 to the disk: %2")
                .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(error))));
}

// Gives the written part the archive's name, never over a file already there: on this system at once
// and whole (a copy would show a half-written archive under the name). The bytes reach the disk before
// the name does, and the name before the backup counts as made: a power cut leaves either no archive or
// a whole one, never an archive's name over bytes still in memory.
void putInPlace(const QString& part, const QString& archive) {
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(archive);
    try {
        syncToDisk(from, false);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    int done = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system that knows no such rename: a second link made only where no file is, then the first
    // one gone.
    if (done != 0 && errno == EINVAL) {
        done = ::link(from.constData(), to.constData());
        if (done == 0) ::unlink(from.constData());
    }
    if (done != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        throw core::Exception(QStringLiteral("Cannot name the archive %1: %2").arg(archive, reason));
    }
    syncToDisk(QFile::encodeName(QFileInfo(archive).absolutePath()), true);
}

// The zip step of the bar; the steps before it take the first share.
class ZipStep : public ZipTask {
public:
    ZipStep(QString src, QString archive, const Zipper::Prepare& prepare, int share,
            const Zipper::Settled& settled, const Zipper::Subject& subject)
        : src_(std::move(src)),
          archive_(std::move(archive)),
          part_(Zipper::partName(archive_)),
          prepare_(prepare),
          share_(prepare ? share : 0),
          settled_(settled),
          subject_(subject) {}
    QString subject(bool written) const override { return subject_ ? subject_(written) : QString(); }
    bool run(const Progress& progress) override {
        // Following the file from before it is made: its settled blocks are compressed meanwhile.
        std::optional<FollowingZip> ahead;
        if (settled_ && prepare_) ahead.emplace(src_, settled_);
        if (prepare_) {
            const bool made = prepare_([&](int percent) { return progress(percent * share_ / 100); });
            if (!made) return false;
        }
        const Progress zipPart = [&](int percent) {
            return progress(share_ + percent * (100 - share_) / 100);
        };
        if (ahead) {
            // The archive is read back there, block by block against the file.
            if (!ahead->finish(part_, QFileInfo(src_).fileName(), zipPart)) return false;
        } else {
            if (!Zipper::writeArchive(src_, part_, zipPart)) return false;
            if (!Zipper::verifyArchive(part_, QFileInfo(src_).fileName(), QFileInfo(src_).size())) {
                QFile::remove(part_);
                throw core::Exception(QStringLiteral("The archive %1 does not read back whole").arg(part_));
            }
        }
        // A cancel at the very end is a cancel too: no archive stays behind a result that says none was
        // written.
        if (!progress(100)) {
            QFile::remove(part_);
            return false;
        }
        putInPlace(part_, archive_);
        return true;
    }

private:
    QString src_;
    QString archive_;
    QString part_;
    const Zipper::Prepare& prepare_;
    int share_;
    const Zipper::Settled& settled_;
    const Zipper::Subject& subject_;
};

}  // namespace

ZipProgressHook setZipProgressHook(ZipProgressHook hook) {
    std::swap(progressHook(), hook);
    return hook;
}

bool Zipper::zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                     const QString& caption) {
    return zipFile(srcFile, archiveName, showProgress, caption, {}, 0);
}

bool Zipper::zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                     const QString& caption, const Prepare& prepare, int prepareShare) {
    return zipFile(srcFile, archiveName, showProgress, caption, prepare, prepareShare, {});
}

bool Zipper::zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                     const QString& caption, const Prepare& prepare, int prepareShare,
                     const Settled& settled) {
    srcFile_ = srcFile;
    archiveName_ = archiveName;
    turnComp_ = false;
    ZipStep step(srcFile, archiveName, prepare, prepareShare, settled, subject_);
    if (showProgress && progressHook()) return progressHook()(step, caption, turnComp_);
    return step.run([](int) { return true; });
}

bool Zipper::writeArchive(const QString& srcFile, const QString& archiveName,
                          const ZipTask::Progress& progress) {
    zip_error_t error;
    zip_error_init(&error);
    const auto cleared = std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&error, zip_error_fini);
    zip_source_t* source = zip_source_file_create(QFile::encodeName(srcFile).constData(), 0, -1, &error);
    if (!source) raiseZip(QStringLiteral("Cannot read"), srcFile, &error);
    // The entry carries the file's name alone, without its folders. zlib's default level: libzip's own
    // default (9) takes about twice as long for a few per cent less.
    return writeSource(archiveName, QFileInfo(srcFile).fileName(), source, 6, progress);
}

bool Zipper::writeSource(const QString& archiveName, const QString& entryName, zip_source* source, int level,
                         const ZipTask::Progress& progress) {
    int code = 0;
    ZipPtr archive(zip_open(QFile::encodeName(archiveName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_source_free(source);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const auto cleared = std::unique_ptr<zip_error_t, void (*)(zip_error_t*)>(&error, zip_error_fini);
        raiseZip(QStringLiteral("Cannot create"), archiveName, &error);
    }
    const zip_int64_t index = zip_file_add(archive.get(), entryName.toUtf8().constData(), source,
                                           ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        raiseZip(QStringLiteral("Cannot add to"), archiveName, zip_get_error(archive.get()));
    }
    if (level > 0 && zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                              static_cast<zip_uint32_t>(level)) != 0)
        raiseZip(QStringLiteral("Cannot add to"), archiveName, zip_get_error(archive.get()));
    Callbacks callbacks{&progress};
    zip_register_progress_callback_with_state(
        archive.get(), 0.01,
        [](zip_t*, double done, void* state) {
            auto* c = static_cast<Callbacks*>(state);
            c->percent = static_cast<int>(done * 100);
            c->report();
        },
        nullptr, &callbacks);
    // The cancel test comes after every block written, far more often than a whole percent of slowly
    // compressing data: it reports too, so that the window answers and its Cancel is seen meanwhile.
    zip_register_cancel_callback_with_state(
        archive.get(),
        [](zip_t*, void* state) {
            auto* c = static_cast<Callbacks*>(state);
            c->report();
            return c->cancelled ? 1 : 0;
        },
        nullptr, &callbacks);
    // The archive is written to a file of its own beside the target and renamed at the end, so a
    // failed or cancelled close leaves nothing behind once discarded. The end of the process meanwhile
    // (a lost display ends it from inside the progress) would leave that file: it goes then too.
    const QStringList before = closingFiles(archiveName);
    const os::ExitCleanup partial([&] {
        for (const QString& f : closingFiles(archiveName))
            if (!before.contains(f)) QFile::remove(f);
    });
    if (zip_close(archive.get()) < 0) {
        if (callbacks.cancelled) return false;
        raiseZip(QStringLiteral("Cannot write"), archiveName, zip_get_error(archive.get()));
    }
    archive.release();
    // A cancel answered to the last report comes once the archive is already in place: it goes, as
    // the result says none was written.
    if (callbacks.cancelled) {
        QFile::remove(archiveName);
        return false;
    }
    return true;
}

bool Zipper::opensAsArchive(const QString& file) {
    int code = 0;
    ZipPtr archive(zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    return archive && zip_get_num_entries(archive.get(), 0) > 0;
}

bool Zipper::entrySizes(const QString& archiveName, qint64& packed, qint64& size) {
    int code = 0;
    ZipPtr archive(zip_open(QFile::encodeName(archiveName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!archive || zip_get_num_entries(archive.get(), 0) < 1 ||
        zip_stat_index(archive.get(), 0, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE))
        return false;
    packed = static_cast<qint64>(stat.comp_size);
    size = static_cast<qint64>(stat.size);
    return true;
}

QString Zipper::partName(const QString& archiveName) {
    return archiveName + QStringLiteral(".part");
}

void Zipper::removePartial(const QString& archiveName) {
    const QString part = partName(archiveName);
    for (const QString& f : closingFiles(part)) QFile::remove(f);
    QFile::remove(part);
}

bool Zipper::verifyArchive(const QString& archiveName, const QString& entryName, qint64 size) {
    int code = 0;
    ZipPtr archive(zip_open(QFile::encodeName(archiveName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive || zip_get_num_entries(archive.get(), 0) != 1) return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) < 0) return false;
    if (QString::fromUtf8(stat.name) != entryName || static_cast<qint64>(stat.size) != size) return false;
    zip_file_t* file = zip_fopen_index(archive.get(), 0, 0);
    if (!file) return false;
    // Reading to the end checks the entry's checksum.
    std::vector<char> buffer(1 << 16);
    qint64 read = 0;
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) read += n;
    const bool whole = n == 0 && read == size;
    return zip_fclose(file) == 0 && whole;
}
