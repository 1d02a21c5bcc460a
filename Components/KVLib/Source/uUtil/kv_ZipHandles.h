#pragma once

// Owning handles of libzip's objects, for the units that write and check archives.

#include <zip.h>

#include <memory>

namespace kvzip {

// An archive not closed on purpose is discarded: nothing half-written is left under its name.
struct ZipDiscarder {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscarder>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

}  // namespace kvzip
