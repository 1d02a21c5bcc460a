/*
 * Converts between the program's variants and the raw message buffers in which Firebird takes
 * parameters and returns rows. On the way in, a variant and the declared type of its parameter
 * become an input value, and the values of one statement are then packed into a buffer with
 * metadata describing it. On the way out, a column's layout is read from the metadata and used to
 * decode that column from a row's buffer. Blob contents travel apart from the buffer, which holds
 * only their ids, so both directions need the attachment and a transaction. Cursors and blob
 * handles share one count of what is open.
 */
#include "platform/fb/Message.h"

#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/core/DateTime.h"
#include "platform/fb/Transaction.h"

namespace fb::detail {

using namespace Firebird;
using core::Variant;
using core::VarType;

namespace {

// ISC_DATE counts days from 17.11.1858; the program's day numbers count from 30.12.1899.
constexpr int kIscDateOffset = 15018;
// The most bytes one call writes to or reads from a blob; readBlob also keeps a buffer of this
// size on the stack.
constexpr unsigned kBlobSegment = 32000;

// Cursors and blobs together. Each handle taken adds one and its end subtracts one, whether the
// server accepted the close or not; a new path that ends a handle must do the same, or openHandles
// stays off.
std::atomic<int> liveHandles{0};

// ISC_TIME counts tenths of a millisecond from midnight: 06:00 is 21,600,000 ms and becomes
// 216,000,000.
ISC_TIME toIscTime(const core::DateTime& dt) {
    return static_cast<ISC_TIME>(dt.time().msecsSinceStartOfDay()) * 10;
}

// Without hasDate the date argument is ignored. The division drops what is finer than a
// millisecond: 12,345 units give 1,234 ms.
core::DateTime fromIsc(ISC_DATE date, ISC_TIME time, bool hasDate) {
    const qint64 days = hasDate ? static_cast<qint64>(date) - kIscDateOffset : 0;
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / 10));
    if (!hasDate) return core::DateTime::fromTime(t);
    return core::DateTime::fromDateTime(
        QDateTime(QDate::fromJulianDay(days + core::DateTime::kEpochJulianDay), t));
}

// The value is raw * 10^scale. Scales down to -4 fit a currency exactly: raw 1234 at scale -2 is
// multiplied by 100 to 123400 ten-thousandths, 12.34. Finer scales become a double, which may
// round.
Variant scaled(qint64 raw, int scale) {
    if (scale == 0) return Variant(raw);
    if (scale >= -4) {
        qint64 factor = 1;
        for (int i = 0; i < 4 + scale; ++i) factor *= 10;
        qint64 tenThousandths = 0;
        if (!__builtin_mul_overflow(raw, factor, &tenThousandths))
            return Variant(core::Currency{tenThousandths});
        // Beyond the currency's range the value still reads back as itself, as a float.
    }
    return Variant(static_cast<double>(raw) / std::pow(10.0, -scale));
}

// The character set is the low byte of the number; the collation above it is masked off. Octets go
// through Latin-1, which maps each byte to one character, so bytes that are not valid UTF-8
// survive.
QString decodeText(const char* data, unsigned length, unsigned charset) {
    if ((charset & 0xFF) == kCharsetOctets) return QString::fromLatin1(data, static_cast<int>(length));
    return QString::fromUtf8(data, static_cast<int>(length));
}

// A blob handle of one scope. Let go before its close (a failure on the way), a blob being written
// is cancelled and one being read is closed; a handle whose end fails too is released, the server
// then freeing the blob with its transaction.
class BlobHandle {
public:
    enum class Mode { Write, Read };
    BlobHandle(IBlob* blob, Mode mode) : blob_(blob), mode_(mode) { ++liveHandles; }
    // Nothing may escape here: the destructor can run while another failure is unwinding, and a
    // second one would end the program.
    ~BlobHandle() {
        if (!blob_) return;
        try {
            Status st;
            if (mode_ == Mode::Write)
                blob_->cancel(&st);
            else
                blob_->close(&st);
        } catch (...) {
            blob_->release();  // the failure that let the blob go is the one reported
        }
        --liveHandles;
    }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;

    IBlob* operator->() const { return blob_; }
    // A closed blob's handle is gone; one whose close failed stays for the destructor to end.
    void close(Status& st) {
        blob_->close(&st);
        blob_ = nullptr;
        --liveHandles;
    }

private:
    IBlob* blob_;
    Mode mode_;
};

// Writes only the value; its scale is in the metadata. Whole numbers need just the 64-bit case,
// because makeInput sends them in that width whatever the column's own. The copies go by memcpy,
// so the address needs no alignment.
void putNumber(unsigned char* at, const InputValue& in) {
    switch (in.type) {
        case SQL_INT64:
            std::memcpy(at, &in.i64, 8);
            break;
        case SQL_DOUBLE:
            std::memcpy(at, &in.dbl, 8);
            break;
        case SQL_BOOLEAN:
            *at = in.i64 ? 1 : 0;
            break;
        case SQL_TYPE_DATE:
            std::memcpy(at, &in.date, sizeof(ISC_DATE));
            break;
        case SQL_TYPE_TIME:
            std::memcpy(at, &in.time, sizeof(ISC_TIME));
            break;
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP ts{in.date, in.time};
            std::memcpy(at, &ts, sizeof ts);
            break;
        }
        default:
            break;
    }
}

MetaPtr inputMetadata(Status& st, const std::vector<InputValue>& values) {
    const auto count = static_cast<unsigned>(values.size());
    const MetadataBuilderPtr b(master()->getMetadataBuilder(&st, count));
    for (unsigned i = 0; i < count; ++i) {
        const InputValue& in = values[i];
        // The low bit marks the field as nullable: SQL_VARYING, 448, goes out as 449. The value's
        // own type stays without the bit, since packInputs and putNumber compare it with the plain
        // constants.
        b->setType(&st, i, in.type | 1);
        b->setSubType(&st, i, in.subType);
        b->setLength(&st, i, in.length);
        b->setScale(&st, i, in.scale);
        b->setCharSet(&st, i, in.charset);
    }
    return MetaPtr(b->getMetadata(&st));
}

}  // namespace

// ---- handles ----------------------------------------------------------------------------------------

int openHandles() {
    return liveHandles.load();
}

Cursor::Cursor(IResultSet* cursor) : cursor_(cursor) {
    if (cursor_) ++liveHandles;
}

Cursor& Cursor::operator=(Cursor&& other) noexcept {
    if (this != &other) {
        // Ends the cursor held so far before taking the other. The count is not raised for the one
        // taken over, as it was counted when first wrapped. Without the self-check above, a
        // self-move would close the cursor it should keep.
        reset();
        cursor_ = std::exchange(other.cursor_, nullptr);
    }
    return *this;
}

// Needs a held cursor, and a buffer as long as the message of the cursor's output metadata. False
// means no row was delivered, as at the end of the set.
bool Cursor::fetchNext(Status& st, unsigned char* buffer) {
    return cursor_->fetchNext(&st, buffer) == IStatus::RESULT_OK;
}

void Cursor::abandon() noexcept {
    // Released, not closed: the server ended it with the connection.
    IResultSet* cursor = std::exchange(cursor_, nullptr);
    if (!cursor) return;
    cursor->release();
    --liveHandles;
}

void Cursor::reset() noexcept {
    // The member is cleared first, so a second reset, or the destruction after it, finds nothing
    // to end.
    IResultSet* cursor = std::exchange(cursor_, nullptr);
    if (!cursor) return;
    try {
        Status st;
        cursor->close(&st);
    } catch (...) {
        cursor->release();
    }
    --liveHandles;
}

// ---- input ------------------------------------------------------------------------------------------

// Characters of a text, as the server counts them (code points, not UTF-16 units).
qsizetype charCount(const QString& s) {
    // The second half of a surrogate pair is skipped: "a" followed by an emoji is three UTF-16
    // units but counts 2. An unpaired surrogate counts as one.
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())) ++n;
    }
    return n;
}

// Relates a column's length in bytes to characters: a UTF8 column of 40 bytes holds 10. Sets not
// named here count as one byte per character.
int bytesPerChar(unsigned charset) {
    switch (charset & 0xFF) {
        case kCharsetUtf8:
            return 4;
        case kCharsetUnicodeFss:
            return 3;
        default:
            return 1;
    }
}

bool isTextType(unsigned t) {
    return t == SQL_TEXT || t == SQL_VARYING;
}

Declared declared(Status& st, IMessageMetadata* meta, unsigned index) {
    return {meta->getType(&st, index), meta->getSubType(&st, index), meta->getScale(&st, index),
            meta->getLength(&st, index), meta->getCharSet(&st, index)};
}

// The variant's own type mostly decides what is sent, and the server converts it to the column's;
// the declared type matters where that would not do, as for blobs, booleans and dates.
InputValue makeInput(const Variant& v, const Declared& decl) {
    const unsigned declType = decl.type;
    InputValue in;
    // A null still needs a type in the metadata, so it takes over the declared one whole; isNull
    // keeps its initial true.
    if (v.isEmpty()) {
        in.type = decl.type;
        in.subType = decl.subType;
        in.scale = decl.scale;
        in.length = decl.length;
        in.charset = decl.charset;
        return in;
    }
    in.isNull = false;
    auto asText = [&](const QString& s) {
        in.type = SQL_VARYING;
        in.charset = kCharsetUtf8;
        in.text = s.toUtf8();
        // The length is in bytes of UTF-8, not characters. An empty text declares room for one
        // byte, while packInputs writes its real length, 0, so it arrives as an empty string and
        // not as null.
        in.length = static_cast<unsigned>(std::max<qsizetype>(in.text.size(), 1));
    };
    if (declType == SQL_BLOB) {
        in.type = SQL_BLOB;
        in.subType = decl.subType;
        in.charset = decl.charset;
        // The message holds only the blob's id; the content waits in text until packInputs writes
        // it.
        in.length = sizeof(ISC_QUAD);
        // Text blobs (subtype 1) are stored as UTF-8, others one byte per character; decodeColumn
        // reads them back by the same rule.
        in.text = decl.subType == 1 ? v.toText().toUtf8() : v.toText().toLatin1();
        return in;
    }
    switch (v.type()) {
        case VarType::Text:
            asText(v.toText());
            break;
        case VarType::Bool:
            if (declType == SQL_BOOLEAN) {
                in.type = SQL_BOOLEAN;
                in.length = 1;
                in.i64 = v.toBool() ? 1 : 0;
            } else if (isTextType(declType)) {
                asText(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            } else {
                in.type = SQL_INT64;
                in.length = 8;
                in.i64 = v.toBool() ? 1 : 0;
            }
            break;
        case VarType::Int32:
        case VarType::Int64:
            if (declType == SQL_BOOLEAN) {
                in.type = SQL_BOOLEAN;
                in.length = 1;
                in.i64 = v.toInt64() != 0;
            } else {
                in.type = SQL_INT64;
                in.length = 8;
                in.i64 = v.toInt64();
            }
            break;
        case VarType::Currency:
            in.type = SQL_INT64;
            in.length = 8;
            // The currency's own unit is sent as it is, so no rounding occurs: 12.34 goes as
            // 123400 with scale -4.
            in.scale = -4;
            in.i64 = v.toCurrency().tenThousandths;
            break;
        case VarType::Double:
            in.type = SQL_DOUBLE;
            in.length = 8;
            in.dbl = v.toDouble();
            break;
        case VarType::DateTime: {
            const core::DateTime dt = v.toDateTime();
            if (isTextType(declType)) {
                asText(v.toText());
            } else if (declType == SQL_TYPE_DATE) {
                in.type = SQL_TYPE_DATE;
                in.length = sizeof(ISC_DATE);
                // The time of day is dropped here, as the date is for a TIME column below. Day 1,
                // 31.12.1899, becomes 15019.
                in.date = dt.dayNumber() + kIscDateOffset;
            } else if (declType == SQL_TYPE_TIME) {
                in.type = SQL_TYPE_TIME;
                in.length = sizeof(ISC_TIME);
                in.time = toIscTime(dt);
            } else {
                in.type = SQL_TIMESTAMP;
                in.length = sizeof(ISC_TIMESTAMP);
                in.date = dt.dayNumber() + kIscDateOffset;
                in.time = toIscTime(dt);
            }
            break;
        }
        default:
            break;
    }
    return in;
}

ISC_QUAD writeBlob(Status& st, IAttachment* att, ITransaction* tra, const QByteArray& data) {
    ISC_QUAD id;
    BlobHandle blob(att->createBlob(&st, tra, &id, 0, nullptr), BlobHandle::Mode::Write);
    // 70,000 bytes go out as 32,000, 32,000 and 6,000. Empty data skips the loop and still yields
    // a blob, an empty one, which differs from null.
    for (qsizetype pos = 0; pos < data.size(); pos += kBlobSegment) {
        const auto len = static_cast<unsigned>(std::min<qsizetype>(kBlobSegment, data.size() - pos));
        blob->putSegment(&st, len, data.constData() + pos);
    }
    // The close completes the blob, so it must succeed before the id is used; if it throws, the
    // destructor cancels the blob.
    blob.close(st);
    return id;
}

InputMessage packInputs(Status& st, IAttachment* att, ITransaction* tra,
                        const std::vector<InputValue>& values) {
    InputMessage msg;
    if (values.empty()) return msg;
    // The metadata comes first, because the buffer's size and every offset below are taken from
    // it. With no values the message stays without metadata or buffer.
    msg.meta = inputMetadata(st, values);
    msg.buffer.assign(msg.meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < values.size(); ++i) {
        const InputValue& in = values[i];
        unsigned char* at = msg.buffer.data() + msg.meta->getOffset(&st, i);
        const short nullFlag = in.isNull ? -1 : 0;
        std::memcpy(msg.buffer.data() + msg.meta->getNullOffset(&st, i), &nullFlag, sizeof nullFlag);
        // The flag alone tells the null; the value's bytes stay zero, and no blob is created for
        // it.
        if (in.isNull) continue;
        if (in.type == SQL_VARYING) {
            // A varying text is a two-byte length followed by its bytes: "abc" is stored as 3,
            // then the letters from offset 2.
            const auto len = static_cast<unsigned short>(in.text.size());
            std::memcpy(at, &len, 2);
            std::memcpy(at + 2, in.text.constData(), len);
        } else if (in.type == SQL_BLOB) {
            // Written in the transaction handed in, which has to be the one the statement runs in,
            // as the new blob belongs to it until a row refers to it.
            const ISC_QUAD id = writeBlob(st, att, tra, in.text);
            std::memcpy(at, &id, sizeof id);
        } else {
            putNumber(at, in);
        }
    }
    return msg;
}

// ---- output -----------------------------------------------------------------------------------------

QByteArray readBlob(Status& st, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    BlobHandle blob(att->openBlob(&st, tra, &id, 0, nullptr), BlobHandle::Mode::Read);
    QByteArray data;
    char chunk[kBlobSegment];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means the chunk was filled before the segment ended; its bytes count and
        // the next call brings the rest. Stopping there would cut the blob short.
        if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
        data.append(chunk, got);
    }
    blob.close(st);
    return data;
}

namespace {

// Copies instead of casting the pointer, so the field's alignment in the buffer does not matter.
template <typename T>
T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The server pads CHAR values with spaces to the declared length, so trailing ones are cut,
// including those that were stored on purpose. Octets keep every byte.
QString fixedText(const unsigned char* p, unsigned length, unsigned charset) {
    QString s = decodeText(reinterpret_cast<const char*>(p), length, charset);
    if ((charset & 0xFF) != kCharsetOctets) {
        qsizetype end = s.size();
        while (end > 0 && s[end - 1] == u' ') --end;
        s.truncate(end);
    }
    return s;
}

}  // namespace

// Gathers what decodeColumn needs, so that decoding a row makes no metadata calls.
ColumnLayout columnLayout(Status& st, IMessageMetadata* out, unsigned i) {
    return {declared(st, out, i), out->getOffset(&st, i), out->getNullOffset(&st, i)};
}

Variant decodeColumn(Status& st, const ColumnLayout& column, const unsigned char* buf,
                     const BlobSource& blobs) {
    const Declared& c = column.declared;
    // Tested before anything else: the value's bytes mean nothing when the flag is set, and a blob
    // id among them must not be opened.
    if (load<short>(buf + column.nullOffset)) return Variant::null();
    const unsigned char* p = buf + column.offset;
    const int scale = c.scale;
    switch (c.type) {
        case SQL_TEXT:
            return Variant(fixedText(p, c.length, c.charset));
        case SQL_VARYING:
            return Variant(
                decodeText(reinterpret_cast<const char*>(p + 2), load<unsigned short>(p), c.charset));
        case SQL_SHORT: {
            const auto v = load<qint16>(p);
            // Raw 1999 at scale -2 becomes the currency 19.99; without a scale the result is a
            // plain int, whereas a 64-bit column keeps its width.
            return scale ? scaled(v, scale) : Variant(static_cast<int>(v));
        }
        case SQL_LONG: {
            const auto v = load<qint32>(p);
            return scale ? scaled(v, scale) : Variant(static_cast<int>(v));
        }
        case SQL_INT64:
            return scaled(load<qint64>(p), scale);
        case SQL_FLOAT:
            return Variant(static_cast<double>(load<float>(p)));
        case SQL_DOUBLE:
            return Variant(load<double>(p));
        case SQL_BOOLEAN:
            return Variant(*p != 0);
        case SQL_TYPE_DATE:
            return Variant(
                core::DateTime(static_cast<double>(static_cast<qint64>(load<ISC_DATE>(p)) - kIscDateOffset)));
        case SQL_TYPE_TIME:
            return Variant(fromIsc(0, load<ISC_TIME>(p), false));
        case SQL_TIMESTAMP: {
            const auto v = load<ISC_TIMESTAMP>(p);
            return Variant(fromIsc(v.timestamp_date, v.timestamp_time, true));
        }
        case SQL_BLOB: {
            // The whole content is read at once, through the source's transaction, which must
            // still be active when the row is decoded.
            const QByteArray data =
                readBlob(st, blobs.attachment, blobs.transaction->handle(), load<ISC_QUAD>(p));
            return c.subType == 1 ? Variant(QString::fromUtf8(data)) : Variant(QString::fromLatin1(data));
        }
        default:
            return Variant::null();
    }
}

}  // namespace fb::detail
