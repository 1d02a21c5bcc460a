#pragma once
// The zip package of a workbook: its parts by name, in their stored order, read and written whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"

namespace xlsx {

// Any failure to read or write a workbook file.
class Error : public core::Exception {
public:
    using core::Exception::Exception;
};

// A part made piece by piece while the archive is written, for one too large to hold whole.
class PartSource {
public:
    virtual ~PartSource() = default;
    // The next bytes of the part, valid until the next call; empty after the last. May raise.
    virtual QByteArrayView next() = 0;
};

class Package {
public:
    // Raises Error for a missing file or one that is no zip archive.
    static Package read(const QString& path);
    // Raises Error when the file cannot be written, or what a streamed part raised. The streamed
    // parts take the place of stored ones of their names; they are read in their given order, so that
    // a part may use what an earlier one gathered, and packed as they are read.
    void write(const QString& path, const std::vector<std::pair<QString, PartSource*>>& streamed = {}) const;

    bool contains(const QString& name) const { return find(name) >= 0; }
    // Raises Error for a part that is not there.
    const QByteArray& part(const QString& name) const;
    void setPart(const QString& name, QByteArray data);
    void removePart(const QString& name);

private:
    int find(const QString& name) const;
    std::vector<std::pair<QString, QByteArray>> parts_;
};

}  // namespace xlsx
