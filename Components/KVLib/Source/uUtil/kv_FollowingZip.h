#pragma once
// The zip archive of one file that another writer is still making: blocks of the file are compressed on
// threads of their own as they settle while the writer goes on, so that little is left to compress once
// the file is whole. The archive holds the file as it is then, whatever changed meanwhile: every block is
// checked against the whole file, and one that changed (or was never taken) is compressed anew.
//
// The entry is one deflate stream made of the blocks' streams, each flushed to a byte boundary and
// independent of the others, ended by an empty last block: any zip reader takes it as one.

#include <QString>
#include <functional>
#include <memory>

#include "kv_Zipper.h"
#include "platform/os/ExitCleanup.h"

class FollowingZip {
public:
    using Settled = Zipper::Settled;
    // The blocks are compressed apart, at offsets that are multiples of this.
    static constexpr qint64 kBlockSize = 1 << 18;

    // Starts following the file, which need not exist yet. The compressed blocks wait in a work file
    // made beside it, without a name where the system allows (nothing of it outlives the process);
    // raises core::Exception when it cannot be made.
    FollowingZip(const QString& source, const Settled& settled);
    // Stops the threads and removes the work file: the end of the process does so too.
    ~FollowingZip();
    FollowingZip(const FollowingZip&) = delete;
    FollowingZip& operator=(const FollowingZip&) = delete;

    // The file is whole: checks it block by block, compresses what is left and writes the archive of the
    // one entry, then reads it back. True when written and read back whole; false when cancelled through
    // the progress (no archive stays); failures raise core::Exception.
    bool finish(const QString& archiveName, const QString& entryName, const ZipTask::Progress& progress);

    // How many blocks were compressed while the file was being made (for the tests and the benchmark).
    int blocksTakenAhead() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    // Declared last: it runs first, stopping the threads before the state goes.
    os::ExitCleanup stop_;
};
