#pragma once
// Zips one file into an archive of one entry without folder names, the source kept, with or without the
// progress window. The window itself (kvF_Zipper) lives with the library's windows and is installed
// here as a hook, so that logic units can zip without depending on widgets.

#include <QString>
#include <functional>
#include <utility>
#include <vector>

// The work a progress window runs once the user starts it.
class ZipTask {
public:
    // Reports the total percent written (0 to 100); false when the user cancelled: the work stops
    // at its next step.
    using Progress = std::function<bool(int percent)>;
    virtual ~ZipTask() = default;
    // True when the archive was written and read back whole, false when cancelled; failures raise.
    virtual bool run(const Progress& progress) = 0;
    // What the window's closing message adds after its own text: what was archived, and where when the
    // archive was written. Empty by default.
    virtual QString subject(bool /*written*/) const { return {}; }
};

// Shows the progress window over the task: the result is whether the archive was written, turnComp
// the state of the switch-off box. Failures of the task pass on once the window is closed.
using ZipProgressHook = std::function<bool(ZipTask& task, const QString& caption, bool& turnComp)>;
// Installs the window (the library's windows do this at start); the hook installed before is returned.
// Without one the work runs at once, as without the progress window.
ZipProgressHook setZipProgressHook(ZipProgressHook hook);

struct zip_source;

class Zipper {
public:
    // Makes the file to be zipped, reporting its own percent (0 to 100); false when cancelled.
    using Prepare = std::function<bool(const ZipTask::Progress& progress)>;
    // Whether a block of the file being made (its offset and bytes) looks final: such blocks are
    // compressed while the file is still made (see FollowingZip).
    using Settled = std::function<bool(qint64 offset, const char* data, qsizetype size)>;

    Zipper() = default;
    virtual ~Zipper() = default;

    // The archive is written aside (partName) and takes its name only once whole and read back, as the
    // work's last step: a reader of the folder never finds a part of it under the name.
    bool zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                 const QString& caption);
    // The same with a first step that makes the source file, shown in the same window: it takes the
    // first prepareShare percent of the bar, the zip the rest.
    bool zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                 const QString& caption, const Prepare& prepare, int prepareShare);
    // The same, the file compressed block by block while prepare makes it, as its blocks settle: what
    // is left once it is made is checking it and compressing the blocks that changed since.
    bool zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                 const QString& caption, const Prepare& prepare, int prepareShare, const Settled& settled);
    // The switch-off choice of the last zipFile (false without the progress window).
    bool getTurnComp() const { return turnComp_; }
    // The text the progress window's closing message adds (ZipTask::subject) for the next zipFile.
    using Subject = std::function<QString(bool written)>;
    void setSubject(Subject subject) { subject_ = std::move(subject); }

    // Writes the archive with libzip's default compression; a cancelled or failed write leaves no file.
    // False when cancelled; raises core::Exception with libzip's reason on failure.
    static bool writeArchive(const QString& srcFile, const QString& archiveName,
                             const ZipTask::Progress& progress);
    // Whether the archive holds exactly the one entry, of that size and with its checksum right.
    static bool verifyArchive(const QString& archiveName, const QString& entryName, qint64 size);
    // Whether the file opens as a zip archive of at least one entry: its directory read and checked
    // against the entries' own headers, nothing unpacked. An empty or cut file is none.
    static bool opensAsArchive(const QString& file);
    // The packed and the whole size of the archive's first entry, as its directory gives them; false when
    // the file is no such archive.
    static bool entrySizes(const QString& archiveName, qint64& packed, qint64& size);
    // The name zipFile writes the archive under until it is whole: the archive's name and ".part".
    static QString partName(const QString& archiveName);
    // Removes what a write of the archive left beside it: the part and the files libzip writes it into.
    static void removePartial(const QString& archiveName);
    // Writes the archive of one entry from a libzip source, which the call takes over (freed on every
    // way out). level 0 keeps what the source is (a source that gives its bytes compressed already);
    // else they are deflated at that level. The rest as writeArchive.
    static bool writeSource(const QString& archiveName, const QString& entryName, zip_source* source,
                            int level, const ZipTask::Progress& progress);

private:
    QString srcFile_;
    QString archiveName_;
    bool turnComp_ = false;
    Subject subject_;
};
