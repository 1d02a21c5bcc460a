#pragma once
// Internal to platform/fb: values to and from the client library's message buffers, and the handles
// that carry them. The input side packs a statement's parameters (blobs written on the way); the
// output side decodes a fetched row's columns (blobs read on the way). Every blob and cursor handle is
// owned and released on every path, a failure's included.

#include <ibase.h>

#include <QByteArray>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/fb/Client.h"
#include "platform/fb/StatementCache.h"

namespace fb {
class Transaction;
}

namespace fb::detail {

inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetUnicodeFss = 3;
inline constexpr unsigned kCharsetUtf8 = 4;

// An open cursor: closed when let go, and released when the close fails (a broken connection: the
// server frees it with the attachment).
class Cursor {
public:
    Cursor() = default;
    explicit Cursor(Firebird::IResultSet* cursor);
    Cursor(Cursor&& other) noexcept : cursor_(std::exchange(other.cursor_, nullptr)) {}
    Cursor& operator=(Cursor&& other) noexcept;
    ~Cursor() { reset(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    explicit operator bool() const { return cursor_ != nullptr; }
    // False at the end of the rows.
    bool fetchNext(Status& st, unsigned char* buffer);
    void reset() noexcept;
    // Lets go of the cursor without closing it at the server (its connection has ended).
    void abandon() noexcept;

private:
    Firebird::IResultSet* cursor_ = nullptr;
};

// Blob and cursor handles held open now by this process's statements.
int openHandles();

// Bytes per character of a character set, at most.
int bytesPerChar(unsigned charset);
// Characters of a text, as the server counts them (code points, not UTF-16 units).
qsizetype charCount(const QString& s);

// One input value as it will travel: its wire type, and the bytes or text to send.
struct InputValue {
    unsigned type = SQL_NULL;
    int scale = 0;
    int subType = 0;
    unsigned charset = 0;
    unsigned length = 0;
    bool isNull = true;
    QByteArray text;  // SQL_VARYING and blob contents
    qint64 i64 = 0;
    double dbl = 0;
    ISC_DATE date = 0;
    ISC_TIME time = 0;
};

// The declared type of a placeholder or a column, as the prepared statement describes it.
struct Declared {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
};
Declared declared(Status& st, Firebird::IMessageMetadata* meta, unsigned index);
bool isTextType(unsigned type);

// Chooses how a value travels to a parameter of the declared type: the server converts between
// types itself, so the value keeps its own kind wherever the server can take it.
InputValue makeInput(const core::Variant& v, const Declared& decl);

// The input message of one execution; without placeholders both stay empty.
struct InputMessage {
    MetaPtr meta;
    std::vector<unsigned char> buffer;
    unsigned char* data() { return meta ? buffer.data() : nullptr; }
};
// Lays the values out in a message of their own types, writing blob values as blobs of the
// transaction.
InputMessage packInputs(Status& st, Firebird::IAttachment* att, Firebird::ITransaction* tra,
                        const std::vector<InputValue>& values);
// A new blob of the transaction holding the bytes; a write that fails cancels the blob.
ISC_QUAD writeBlob(Status& st, Firebird::IAttachment* att, Firebird::ITransaction* tra,
                   const QByteArray& data);

// Where the blob columns of a row are read from; the transaction's handle is asked for only when a
// row holds a blob.
struct BlobSource {
    Firebird::IAttachment* attachment;
    Transaction* transaction;
};
// Where and how a column lies in the output message: read once per prepared statement, since asking
// the metadata object for every column of every row cost more than decoding the values.
struct ColumnLayout {
    Declared declared;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};
ColumnLayout columnLayout(Status& st, Firebird::IMessageMetadata* out, unsigned index);
// The value of a column of a fetched row.
core::Variant decodeColumn(Status& st, const ColumnLayout& column, const unsigned char* buffer,
                           const BlobSource& blobs);
// The whole contents of a blob; the blob is closed however the read ends.
QByteArray readBlob(Status& st, Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id);

}  // namespace fb::detail
