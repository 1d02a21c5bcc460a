/*
 * Reads a zip archive whole into named byte arrays and writes it back through libzip. Reading
 * unpacks entry after entry into parts_, whose order write() keeps except that the content types
 * part goes first. Stored parts reach libzip as plain buffers, while pack() first drains each
 * streamed source into deflated bytes that readPacked then feeds to libzip. The archive is put
 * together in zip_close, so all those bytes must stay alive and unchanged until it returns.
 */
#include "platform/xlsx/Package.h"

#include <zip.h>
#include <zlib.h>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

namespace xlsx {

namespace {
// Discards instead of closing, so an exception halfway through write() drops the archive
// unwritten.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A streamed part, deflated as it is read: the archive is then given packed bytes, with their sizes and
// checksum, and copies them as they are, where a whole part held for it to pack was as large again as
// the packed file several times over.
struct PackedPart {
    // Raw deflate data with no zlib header, since the zip entry carries the sizes and checksum
    // itself.
    QByteArray bytes;
    zip_uint64_t size = 0;
    zip_uint32_t crc = 0;
    zip_uint64_t given = 0;
    time_t mtime = 0;
    zip_error_t error;
};

// Drains the source and gives the caller ownership of the result, which later passes to libzip and
// ends at ZIP_SOURCE_FREE. If next() throws, the two unique_ptrs free the compressor and the
// half-made part.
PackedPart* pack(PartSource& source) {
    z_stream z{};
    // zlib's default level, as other spreadsheet writers use.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("The compressor cannot start"));
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    auto packed = std::make_unique<PackedPart>();
    QByteArray& out = packed->bytes;
    uLong crc = crc32(0, nullptr, 0);
    qsizetype used = 0;
    int flush = Z_NO_FLUSH;
    do {
        // An empty piece ends the loop, but only after one more deflate call with Z_FINISH, so
        // even a source with no bytes yields a complete deflate stream.
        const QByteArrayView piece = source.next();
        // A null buffer would start the checksum again.
        if (piece.isEmpty())
            flush = Z_FINISH;
        else
            crc =
                crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<size_t>(piece.size()));
        packed->size += static_cast<zip_uint64_t>(piece.size());
        // zlib counts its input in 32 bits: a piece goes in slices it can count.
        const char* at = piece.data();
        qsizetype left = piece.size();
        // Runs once even for an empty piece, or Z_FINISH would not reach deflate. A 2.5 GiB piece
        // goes in slices of 1, 1 and 0.5 GiB.
        do {
            const qsizetype slice = std::min<qsizetype>(left, 1 << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(at));
            z.avail_in = static_cast<uInt>(slice);
            at += slice;
            left -= slice;
            const int mode = left == 0 ? flush : Z_NO_FLUSH;
            do {
                // Keeps at least 16 KiB free: the first pass makes 64 KiB, and with 50000 of 65536
                // bytes used the 15536 left are too few, so the buffer doubles to 131072.
                // out.data() is fetched afterwards, as resizing can move it.
                if (out.size() - used < 16384) out.resize(std::max<qsizetype>(out.size() * 2, used + 65536));
                z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
                z.avail_out = static_cast<uInt>(std::min<qsizetype>(out.size() - used, 1 << 30));
                const uInt room = z.avail_out;
                // Z_BUF_ERROR passes: it comes when the previous call filled the output exactly
                // and nothing is left to write. avail_out then stays above 0 and ends the loop.
                if (deflate(&z, mode) == Z_STREAM_ERROR) throw Error(QStringLiteral("The compressor failed"));
                used += room - z.avail_out;
            } while (z.avail_out == 0);
        } while (left > 0);
    } while (flush != Z_FINISH);
    out.resize(used);
    packed->crc = static_cast<zip_uint32_t>(crc);
    packed->mtime = std::time(nullptr);
    zip_error_init(&packed->error);
    return packed.release();
}

zip_int64_t readPacked(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* p = static_cast<PackedPart*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            p->given = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // The end is told by returning 0: 100000 bytes asked for in blocks of 65536 give
            // 65536, 34464 and 0.
            const zip_uint64_t n = std::min<zip_uint64_t>(length, p->bytes.size() - p->given);
            std::memcpy(data, p->bytes.constData() + p->given, n);
            p->given += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) break;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // A source that says it is deflated already, with its sizes and checksum, is copied as it is.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = p->size;
            st->comp_size = static_cast<zip_uint64_t>(p->bytes.size());
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = p->crc;
            st->mtime = p->mtime;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&p->error, data, length);
        // libzip's last call for the source; p must not be touched afterwards.
        case ZIP_SOURCE_FREE:
            zip_error_fini(&p->error);
            delete p;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            break;
    }
    zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
    return -1;
}
}  // namespace

Package Package::read(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(native.constData(), ZIP_RDONLY, &error));
    if (!zip) throw Error(QStringLiteral("Cannot open the workbook file %1").arg(path));
    Package package;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), i, 0, &st) != 0)
            throw Error(QStringLiteral("Damaged workbook file %1").arg(path));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/'))) continue;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), i, 0));
        if (!file) throw Error(QStringLiteral("Damaged workbook file %1").arg(path));
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        // A short or failed read throws, so the buffer's uninitialized bytes never reach a part.
        if (zip_fread(file.get(), data.data(), st.size) != static_cast<zip_int64_t>(st.size))
            throw Error(QStringLiteral("Damaged workbook file %1").arg(path));
        package.parts_.emplace_back(name, std::move(data));
    }
    return package;
}

void Package::write(const QString& path, const std::vector<std::pair<QString, PartSource*>>& streamed) const {
    const QByteArray native = QFile::encodeName(path);
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) throw Error(QStringLiteral("Cannot write the workbook file %1").arg(path));
    const auto isStreamed = [&](const QString& name) {
        return std::any_of(streamed.begin(), streamed.end(), [&](const auto& s) { return s.first == name; });
    };
    // Takes over src: libzip owns it once zip_file_add succeeds, and on failure it is freed here,
    // which for a streamed part also deletes its PackedPart. ZIP_FL_OVERWRITE replaces an entry of
    // the same name instead of failing.
    const auto add = [&](const QString& name, zip_source_t* src) {
        if (!src) throw Error(QStringLiteral("Cannot write the workbook file %1").arg(path));
        const zip_int64_t index =
            zip_file_add(zip.get(), name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            throw Error(QStringLiteral("Cannot write the workbook file %1").arg(path));
        }
        return static_cast<zip_uint64_t>(index);
    };
    // The content types part goes first, as readers that stream the archive expect.
    std::vector<const std::pair<QString, QByteArray>*> order;
    for (const auto& p : parts_)
        if (p.first == QLatin1String("[Content_Types].xml")) order.push_back(&p);
    for (const auto& p : parts_)
        if (p.first != QLatin1String("[Content_Types].xml") && !isStreamed(p.first)) order.push_back(&p);
    // The buffers outlive zip_close, which reads them.
    for (const auto* p : order) {
        const zip_uint64_t index =
            add(p->first, zip_source_buffer(zip.get(), p->second.constData(), p->second.size(), 0));
        // zlib's default level, as other spreadsheet writers use: libzip's own default (9) takes
        // several times as long for a few per cent less.
        if (zip_set_file_compression(zip.get(), index, ZIP_CM_DEFLATE, 6) != 0)
            throw Error(QStringLiteral("Cannot write the workbook file %1").arg(path));
    }
    // Each source is read to its end before the next begins, and the packed parts stay in memory
    // until zip_close.
    for (const auto& [name, source] : streamed) {
        PackedPart* packed = pack(*source);
        zip_source_t* src = zip_source_function(zip.get(), readPacked, packed);
        // No source was made, so nothing else owns the packed part; add() then throws for the null
        // src.
        if (!src) {
            zip_error_fini(&packed->error);
            delete packed;
        }
        add(name, src);
    }
    if (zip_close(zip.get()) != 0)
        throw Error(QStringLiteral("Cannot write the workbook file %1: %2")
                        .arg(path, QString::fromUtf8(zip_strerror(zip.get()))));
    // A successful zip_close has freed the handle, and the deleter would free it again. After a
    // failed one the handle is still valid, so the deleter must run.
    zip.release();
}

// Linear search for the first part of that name; a second archive entry of the same name is not
// reachable by name. Gives -1 when there is none.
int Package::find(const QString& name) const {
    for (size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].first == name) return static_cast<int>(i);
    return -1;
}

// The reference lasts until a part is added or removed, which can move the vector's elements.
const QByteArray& Package::part(const QString& name) const {
    const int i = find(name);
    if (i < 0) throw Error(QStringLiteral("The workbook has no part %1").arg(name));
    return parts_[i].second;
}

// A replaced part keeps its place in the order; a new one goes to the end.
void Package::setPart(const QString& name, QByteArray data) {
    const int i = find(name);
    if (i < 0)
        parts_.emplace_back(name, std::move(data));
    else
        parts_[i].second = std::move(data);
}

void Package::removePart(const QString& name) {
    const int i = find(name);
    if (i >= 0) parts_.erase(parts_.begin() + i);
}

}  // namespace xlsx
