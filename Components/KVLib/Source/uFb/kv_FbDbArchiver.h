#pragma once
// The backup of a database on this computer: a dated zip archive in the backup folder holding one
// database file. The copy is taken through Firebird's backup service, so that it is one consistent
// moment while others go on working, restored into a work folder by the engine of a program of its own
// beside the program (tolvanix-restore: an engine that fails on a full disk takes only that process
// with it) and zipped from there, block by block while the restore still writes it; the live database
// file is never moved. A backup whose disks have not the room it needs is refused before it writes; the
// archive takes its name only once whole and read back; a backup that was killed leaves its work to the
// next one, which removes it.

#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/DateTime.h"

namespace ufb {

class DbArchiver {
public:
    // The moment archive names and the daily check are made for.
    using Clock = std::function<core::DateTime()>;

    // The connection path is taken against the program's folder when it names no host.
    DbArchiver(const QString& connectionPath, const QString& backupDir);
    virtual ~DbArchiver() = default;

    // Whether the database is a file on this computer; a path of a form not understood is not.
    bool isLocalDb() const;
    // Whether the backup folder exists; when not and showError is set, an error box names it.
    bool checkBackupDir(bool showError) const;
    // Raises "DbArchiver" 1 when the database file is missing; else checkBackupDir with the error box.
    bool checkFiles() const;
    // <backup folder>/<database file name without extension>_<YYYY-MM-DD_HH-MM-SS>.zip for now.
    QString getArchiveFileName() const;
    // Whether an archive of that day (its date alone) is in the backup folder: a file of the day's name
    // that opens as a zip archive; an empty or cut one is none.
    bool archiveExists(core::DateTime day) const;
    // An archive of today or of yesterday.
    bool checkYesterdayBackup() const;
    // Backs the database up through the progress window; true when the archive was written and read
    // back. turnComp comes back true only then, with the switch-off box ticked: the computer has been
    // asked to power off once the work files were gone. Disks without the room the backup needs are told
    // in an error box ("DbArchiver" 7, the folder and the room missing) and the answer is false, nothing
    // written. Failures raise "DbArchiver" codes: 8 when a disk filled up meanwhile, 11 when another
    // program on this computer has the database open (its engine locks the file against this one). A
    // server that ended the backup's connection or cannot be reached (the database shut by its owner,
    // the connection ended, the server stopped) raises the engine's fb::Error as it came, for the program
    // to tell as every connection gone; nothing of the backup is left then either.
    bool doArchiveDbFile(bool& turnComp);

    const QString& connectionPath() const { return connectionPath_; }
    const QString& dbFile() const { return dbFile_; }
    const QString& backupDir() const { return backupDir_; }
    // The folder the copy is made in: "tmp" inside the backup folder. Each backup works in a folder of
    // its own there, named as its archive without ".zip" and locked while the backup runs.
    QString workFolder() const;

    // Installs the clock of every archiver (an empty one restores the system's); the old one is returned.
    static Clock setClock(Clock clock);
    // This unit's texts in the interface language (1 Russian, 2 Ukrainian).
    static std::vector<std::pair<QString, QString>> scTexts(int language);

private:
    QString connectionPath_;
    QString dbFile_;
    QString backupDir_;
};

}  // namespace ufb
