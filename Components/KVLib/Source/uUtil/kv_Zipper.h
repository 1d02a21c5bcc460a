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
};

// Shows the progress window over the task: the result is whether the archive was written, turnComp
// the state of the switch-off box. Failures of the task pass on once the window is closed.
using ZipProgressHook = std::function<bool(ZipTask& task, const QString& caption, bool& turnComp)>;
// Installs the window (the library's windows do this at start); the hook installed before is returned.
// Without one the work runs at once, as without the progress window.
ZipProgressHook setZipProgressHook(ZipProgressHook hook);

class Zipper {
public:
    // Makes the file to be zipped, reporting its own percent (0 to 100); false when cancelled.
    using Prepare = std::function<bool(const ZipTask::Progress& progress)>;

    Zipper() = default;
    virtual ~Zipper() = default;

    bool zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                 const QString& caption);
    // The same with a first step that makes the source file, shown in the same window: it takes the
    // first prepareShare percent of the bar, the zip the rest.
    bool zipFile(const QString& srcFile, const QString& archiveName, bool showProgress,
                 const QString& caption, const Prepare& prepare, int prepareShare);
    // The switch-off choice of the last zipFile (false without the progress window).
    bool getTurnComp() const { return turnComp_; }

    // Writes the archive with libzip's default compression; a cancelled or failed write leaves no file.
    // False when cancelled; raises core::Exception with libzip's reason on failure.
    static bool writeArchive(const QString& srcFile, const QString& archiveName,
                             const ZipTask::Progress& progress);
    // Whether the archive holds exactly the one entry, of that size and with its checksum right.
    static bool verifyArchive(const QString& archiveName, const QString& entryName, qint64 size);

private:
    QString srcFile_;
    QString archiveName_;
    bool turnComp_ = false;
};
