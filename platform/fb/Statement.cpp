/*
 * Runs one SQL statement over Firebird's client interface: its text is parsed for named
 * parameters, prepared on the default database of its transaction, executed with the bound values,
 * and its rows are fetched and decoded one at a time. Preparing is lazy, so a method that needs
 * the server's description prepares first, and a prepared handle may come from the connection's
 * cache and go back there on release. One output buffer is shared by execution, fetching and
 * decoding, and each fetched row replaces the one before it. The statement registers with both its
 * transaction and its connection, which is why closing the cursor, releasing the handle and
 * detaching follow a fixed order.
 */
#include "platform/fb/Statement.h"

#include <ibase.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <atomic>
#include <utility>

#include "platform/core/Formats.h"
#include "platform/fb/Client.h"
#include "platform/fb/Database.h"
#include "platform/fb/Message.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/StatementCache.h"
#include "platform/fb/Transaction.h"

namespace fb {

using namespace Firebird;
using core::Variant;
using core::VarType;
using detail::bytesPerChar;
using detail::call;
using detail::callOn;
using detail::MetaPtr;
using detail::Status;

namespace {

// Maps the wire type to the program's own. The integer types carry NUMERIC and DECIMAL too, told
// apart by the scale alone: a NUMERIC(9,2) comes as SQL_LONG with scale -2 and gives Numeric, an
// INTEGER as SQL_LONG with scale 0. Types without a case here, such as INT128 or those with a time
// zone, come out as Other.
FieldType fieldType(unsigned type, int subType, int scale) {
    switch (type) {
        case SQL_SHORT:
            return scale ? FieldType::Numeric : FieldType::SmallInt;
        case SQL_LONG:
            return scale ? FieldType::Numeric : FieldType::Integer;
        case SQL_INT64:
            return scale ? FieldType::Numeric : FieldType::BigInt;
        case SQL_FLOAT:
            return FieldType::Float;
        case SQL_DOUBLE:
            return FieldType::Double;
        case SQL_TEXT:
            return FieldType::Char;
        case SQL_VARYING:
            return FieldType::VarChar;
        case SQL_BLOB:
            return subType == 1 ? FieldType::TextBlob : FieldType::Blob;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_BOOLEAN:
            return FieldType::Boolean;
        default:
            return FieldType::Other;
    }
}

// The text converter of a server character set that cannot hold every character; empty for the
// sets that can (or that take bytes as they come).
QByteArray converterName(const QString& set) {
    // WIN1251 becomes "windows-1251": three characters are cut and the number kept. For ISO8859_1
    // below, eight are cut, which gives "ISO-8859-1".
    if (set.startsWith(QStringLiteral("WIN"))) return "windows-" + set.mid(3).toLatin1();
    if (set == QStringLiteral("DOS866")) return "IBM866";
    if (set == QStringLiteral("KOI8R")) return "KOI8-R";
    if (set == QStringLiteral("KOI8U")) return "KOI8-U";
    if (set.startsWith(QStringLiteral("ISO8859_"))) return "ISO-8859-" + set.mid(8).toLatin1();
    return {};
}

// The first character of the text the converter cannot write; null when there is none.
QString firstUnwritable(const QString& text, const QByteArray& converter) {
    // Tests each character by itself, so that the one at fault can be named in the message. A
    // surrogate pair counts as one character and is stepped over as a whole, since half a pair
    // could not be converted at all.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A converter may put a substitute in place of what it cannot write: only the way back tells.
        QStringEncoder encoder(converter.constData());
        QStringDecoder decoder(converter.constData());
        // When Qt does not know the converter, nothing can be said about the text, and the answer
        // is the same as for a writable one.
        if (!encoder.isValid() || !decoder.isValid()) return {};
        const QString one = text.mid(i, n);
        const QString back = decoder.decode(encoder.encode(one));
        if (encoder.hasError() || back != one) return one;
        i += n - 1;
    }
    return {};
}

}  // namespace

// Two lifetimes meet here. The handle, its metadata, fields and server text belong to one
// preparation: prepareOn or adopt fills them and releaseStatement empties them. The parsed SQL and
// the parameter values outlast it, so a statement can be released and prepared again with its
// values still bound; setSql and setParamCheck are what drop them.
struct Statement::Impl {
    detail::StatementPtr stmt;
    Database* db = nullptr;  // the connection the statement is prepared on
    unsigned type = 0;
    bool parsed = false;
    ParsedSql sql;
    QStringList uniqueNames;
    // With ":A, :B, :A" this holds 0, 1, 0, and params has two entries.
    std::vector<int> placeToParam;  // placeholder -> parameter slot
    std::vector<Variant> params;
    MetaPtr inMeta;
    MetaPtr outMeta;
    std::vector<FieldInfo> fields;
    std::vector<unsigned char> outBuf;
    std::vector<detail::ColumnLayout> layout;  // of outMeta, read at the first row decoded
    std::unique_ptr<Status> rowStatus;         // the fetches' own: a new one for every row cost a call
    // A wrapper clears what a failed call left before its next call, so one serves every row.
    Status& fetchStatus() {
        if (!rowStatus) rowStatus = std::make_unique<Status>();
        return *rowStatus;
    }
    QByteArray text;  // as the server got it: the key the statement is kept under for reuse
    detail::Cursor cursor;
    bool pendingRow = false;  // the one row of an executed procedure, not yet fetched
};

Statement::Statement(Transaction* transaction) : d_(std::make_unique<Impl>()) {
    setTransaction(transaction);
}

Statement::~Statement() {
    // The cursor is closed while the statement still belongs to its transaction; leaving the
    // transaction comes second.
    releaseStatement();
    if (transaction_) transaction_->detach(this);
}

bool Statement::prepared() const {
    return d_->stmt != nullptr;
}

// The cursor goes with the old transaction, but the prepared handle belongs to the connection and
// stays when the new transaction has the same default database. With another database, or no
// transaction, it is released.
void Statement::setTransaction(Transaction* transaction) {
    if (transaction == transaction_) return;
    closeCursor();
    if (transaction_) transaction_->detach(this);
    transaction_ = transaction;
    if (transaction_) transaction_->attach(this);
    if (d_->db && (!transaction_ || transaction_->defaultDatabase() != d_->db)) releaseStatement();
}

Database* Statement::database() const {
    return transaction_ ? transaction_->defaultDatabase() : nullptr;
}

// Drops the bound values as well, as the new text may name other parameters. Parsing waits until
// paramNames is next called.
void Statement::setSql(const QString& sql) {
    releaseStatement();
    sql_ = sql;
    d_->parsed = false;
    d_->params.clear();
    rowsAffected_ = -1;
}

// Switching changes the text sent to the server, so the handle cannot stay. With the check off a
// ":NAME" is left as written, which the body of a procedure or trigger needs for its own
// variables.
void Statement::setParamCheck(bool on) {
    if (on == paramCheck_) return;
    releaseStatement();
    paramCheck_ = on;
    d_->parsed = false;
    d_->params.clear();
}

namespace {

// Gives a name used several times one slot. "X = :A or Y = :B or Z = :a" has the names A, B, A, so
// unique becomes A, B and map becomes 0, 1, 0. Without the parameter check the names and the map
// stay empty, and bindPlaces fills the map once the server has counted the placeholders.
void parse(const QString& text, bool paramCheck, ParsedSql& sql, QStringList& unique, std::vector<int>& map) {
    sql = paramCheck ? parseParams(text) : ParsedSql{text, {}};
    unique.clear();
    map.clear();
    for (const QString& name : sql.names) {
        int slot = static_cast<int>(unique.indexOf(name));
        if (slot < 0) {
            slot = static_cast<int>(unique.size());
            unique << name;
        }
        map.push_back(slot);
    }
}

}  // namespace

// Parses on first use and needs no connection, so values can be bound before the statement is
// prepared. The parse also sets every value to null, which is why it must not be repeated while
// the text stays the same.
QStringList Statement::paramNames() {
    if (!d_->parsed) {
        parse(sql_, paramCheck_, d_->sql, d_->uniqueNames, d_->placeToParam);
        d_->parsed = true;
        d_->params.assign(d_->uniqueNames.size(), Variant());
    }
    return d_->uniqueNames;
}

void Statement::setParam(const QString& name, const Variant& value) {
    // The parser upper-cases names, so the name given is upper-cased before the search.
    const int slot = static_cast<int>(paramNames().indexOf(name.toUpper()));
    if (slot < 0) detail::raise(QStringLiteral("Parameter \"%1\" not found").arg(name));
    d_->params[slot] = value;
}

// With named parameters the index counts distinct names, not placeholders: for ":A, :B, :A" the
// valid indexes are 0 and 1. Without names it counts the "?" marks, which are known only after
// preparing, so this call may then go to the server and raise its errors.
void Statement::setParam(int index, const Variant& value) {
    paramNames();
    if (!paramCheck_) {
        // Without names the placeholders are bound by position.
        ensurePrepared();
        if (d_->params.size() < d_->placeToParam.size()) d_->params.resize(d_->placeToParam.size());
    }
    if (index < 0 || index >= static_cast<int>(d_->params.size())) {
        detail::raise(QStringLiteral("Parameter index %1 out of range").arg(index));
    }
    d_->params[index] = value;
}

Variant Statement::param(const QString& name) {
    const int slot = static_cast<int>(paramNames().indexOf(name.toUpper()));
    if (slot < 0) detail::raise(QStringLiteral("Parameter \"%1\" not found").arg(name));
    return d_->params[slot];
}

void Statement::clearParams() {
    for (Variant& v : d_->params) v = Variant();
}

// The release may put the handle into the connection's cache, from where ensurePrepared may take
// it straight back. To have it freed, call unprepare.
void Statement::prepare() {
    releaseStatement();
    ensurePrepared();
}

// Does nothing when a handle is there already, so callers may call it freely. The cache is asked
// under the exact bytes sent to the server, that is with "?" in place of the names: two statements
// that differ only in parameter names share a key.
void Statement::ensurePrepared() {
    if (d_->stmt) return;
    if (!transaction_) detail::raise(QStringLiteral("Transaction not assigned"));
    Database* db = transaction_->defaultDatabase();
    if (!db) detail::raise(QStringLiteral("Transaction has no database"));
    if (sql_.trimmed().isEmpty()) detail::raise(QStringLiteral("Empty query"));
    paramNames();
    QByteArray text = detail::utf8(d_->sql.text);
    IAttachment* att = db->attachment();
    if (std::unique_ptr<detail::PreparedStatement> kept = db->statementCache().take(text)) {
        adopt(db, std::move(kept));
        d_->text = std::move(text);
        return;
    }
    ITransaction* tra = transaction_->handle();
    try {
        prepareOn(db, att, tra, text);
        // The text is recorded only after success, since releaseStatement offers a statement to
        // the cache only when it has one.
        d_->text = std::move(text);
    } catch (...) {
        // A statement prepared halfway is not left behind, unowned by any connection.
        releaseStatement();
        throw;
    }
}

// Prepares on the server and reads the description of inputs and columns. A refusal or failure
// after the handle exists leaves the object half filled; ensurePrepared cleans up after it.
void Statement::prepareOn(Database* db, IAttachment* att, ITransaction* tra, const QByteArray& text) {
    Status st;
    callOn(db, [&] {
        d_->stmt.reset(att->prepare(&st, tra, static_cast<unsigned>(text.size()), text.constData(),
                                    SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
        // Set together with the handle, before anything else can fail, so that releaseStatement
        // knows which connection to detach from.
        d_->db = db;
        db->attach(this);
        d_->type = d_->stmt->getType(&st);
        if (d_->type == isc_info_sql_stmt_commit || d_->type == isc_info_sql_stmt_rollback ||
            d_->type == isc_info_sql_stmt_start_trans) {
            // Such a statement would end or replace the transaction behind its object's back.
            detail::raise(
                QStringLiteral("Transaction control statements are not allowed here; use the transaction: ") +
                sql_);
        }
        d_->inMeta.reset(d_->stmt->getInputMetadata(&st));
        d_->outMeta.reset(d_->stmt->getOutputMetadata(&st));
        d_->layout.clear();
        IMessageMetadata* out = d_->outMeta.get();
        const unsigned n = out->getCount(&st);
        d_->fields.assign(n, FieldInfo{});
        for (unsigned i = 0; i < n; ++i) {
            FieldInfo& f = d_->fields[i];
            f.name = QString::fromUtf8(out->getAlias(&st, i));
            f.column = QString::fromUtf8(out->getField(&st, i));
            f.relation = QString::fromUtf8(out->getRelation(&st, i));
            f.scale = out->getScale(&st, i);
            f.type = fieldType(out->getType(&st, i), out->getSubType(&st, i), f.scale);
            f.nullable = out->isNullable(&st, i);
            const unsigned len = out->getLength(&st, i);
            // The server gives lengths in bytes, while a text column's size is wanted in
            // characters: 40 bytes at 4 bytes per character give 10. Other types keep the byte
            // length.
            f.size = (f.type == FieldType::Char || f.type == FieldType::VarChar)
                         ? static_cast<int>(len) / bytesPerChar(out->getCharSet(&st, i))
                         : static_cast<int>(len);
        }
        // Sized for one whole row message; the cursor's fetches and a statement executed with
        // output both write into it.
        d_->outBuf.assign(out->getMessageLength(&st), 0);
    });
    // Kept statements and the lookups' transaction hold their tables in use, which a metadata change
    // of this connection would meet.
    if (d_->type == isc_info_sql_stmt_ddl) db->dropStatementCache();
    bindPlaces();
}

// Takes over a kept statement with the description read when it was first prepared, so the server
// does not prepare it again. The layout is not kept with it and is read anew at the first row.
// Parameter values are this object's own and are left alone.
void Statement::adopt(Database* db, std::unique_ptr<detail::PreparedStatement> kept) {
    d_->stmt = std::move(kept->stmt);
    d_->type = kept->type;
    d_->inMeta = std::move(kept->inMeta);
    d_->outMeta = std::move(kept->outMeta);
    d_->layout.clear();
    d_->fields = std::move(kept->fields);
    d_->outBuf.assign(kept->outLength, 0);
    d_->db = db;
    db->attach(this);
    bindPlaces();
}

// Without names each placeholder is its own parameter: three "?" give the map 0, 1, 2. The values
// only grow here, so those bound before a new preparation are not lost.
void Statement::bindPlaces() {
    if (paramCheck_) return;
    Status st;
    const unsigned count = call([&] { return d_->inMeta->getCount(&st); });
    d_->placeToParam.resize(count);
    for (unsigned i = 0; i < count; ++i) d_->placeToParam[i] = static_cast<int>(i);
    if (d_->params.size() < count) d_->params.resize(count);
}

void Statement::unprepare() {
    releaseStatement(false);
}

// Safe to call when nothing is prepared. The cursor is closed first, as it reads from the
// statement about to be freed or handed on to another user. The handle goes to the cache when keep
// is set, the connection is up, it is no metadata change and its text is known; otherwise it is
// freed at the end of the block, before this object detaches from the connection.
void Statement::releaseStatement(bool keep) noexcept {
    closeCursor();
    d_->pendingRow = false;
    if (d_->stmt) {
        auto prepared = std::make_unique<detail::PreparedStatement>();
        prepared->stmt = std::move(d_->stmt);
        // Metadata changes are never run twice alike, and would hold their objects for nothing.
        if (keep && d_->db && d_->db->connected() && d_->type != isc_info_sql_stmt_ddl &&
            !d_->text.isEmpty()) {
            prepared->type = d_->type;
            prepared->inMeta = std::move(d_->inMeta);
            prepared->outMeta = std::move(d_->outMeta);
            prepared->fields = std::move(d_->fields);
            prepared->outLength = static_cast<unsigned>(d_->outBuf.size());
            try {
                d_->db->statementCache().put(d_->text, std::move(prepared));
            } catch (...) {
                // Out of memory: the statement is freed instead of kept.
            }
        }
    }
    d_->text.clear();
    d_->inMeta.reset();
    d_->outMeta.reset();
    d_->layout.clear();
    d_->fields.clear();
    if (d_->db) {
        d_->db->detach(this);
        d_->db = nullptr;
    }
}

// The transaction is not told to detach this statement, unlike in setTransaction. The prepared
// handle stays and can serve again under another transaction of the same database.
void Statement::transactionGone() noexcept {
    closeCursor();
    transaction_ = nullptr;
}

void Statement::abandonHandles() noexcept {
    d_->pendingRow = false;
    d_->cursor.abandon();
    // Released, not freed: the server ended it with the connection.
    if (IStatement* stmt = d_->stmt.release()) stmt->release();
}

void Statement::closeCursor() noexcept {
    // An executed procedure's row belongs to its transaction as much as a cursor does.
    d_->pendingRow = false;
    d_->cursor.reset();
}

void Statement::close() {
    closeCursor();
    d_->pendingRow = false;
}

// An executed procedure's row that waits to be fetched counts as open, though no cursor exists on
// the server.
bool Statement::cursorOpen() const {
    return static_cast<bool>(d_->cursor) || d_->pendingRow;
}

bool Statement::returnsRows() {
    ensurePrepared();
    return !d_->fields.empty();
}

// Looks for the parameter behind a transliteration failure and throws an error naming it and the
// character. Returning normally means no explanation was found, and execute then passes the
// server's error on. The set tested is the database's default one, not that of the column
// concerned.
void Statement::explainUnwritable(const Error& e) {
    const QByteArray converter = converterName(d_->db->defaultCharacterSet());
    if (converter.isEmpty()) return;
    for (unsigned place = 0; place < d_->placeToParam.size(); ++place) {
        const Variant& v = d_->params[d_->placeToParam[place]];
        if (v.type() != VarType::Text) continue;
        const QString bad = firstUnwritable(v.toText(), converter);
        if (bad.isEmpty()) continue;
        const QString text = QStringLiteral(
                                 "Value of parameter %1 holds the character \"%2\" (U+%3), which the "
                                 "database cannot store")
                                 .arg(placeName(place), bad)
                                 .arg(bad.toUcs4().value(0), 4, 16, QChar(u'0'));
        // The codes of the server's error are carried over, so a caller that tests them sees no
        // difference.
        throw Error(text, text, e.gdsCodes(), e.sqlCode());
    }
}

Statement::Kind Statement::kind() {
    ensurePrepared();
    switch (d_->type) {
        case isc_info_sql_stmt_select:
        case isc_info_sql_stmt_select_for_upd:
            return Kind::Select;
        case isc_info_sql_stmt_insert:
            return Kind::Insert;
        case isc_info_sql_stmt_update:
            return Kind::Update;
        case isc_info_sql_stmt_delete:
            return Kind::Delete;
        // The server may report an INSERT, UPDATE or DELETE with RETURNING as an executed
        // procedure, so Kind::Procedure does not prove that a procedure was called.
        case isc_info_sql_stmt_exec_procedure:
            return Kind::Procedure;
        default:
            return Kind::Other;
    }
}

QString Statement::plan() {
    ensurePrepared();
    Status st;
    const char* text = nullptr;
    // False asks for the short plan rather than the detailed one. The server may have no plan to
    // give, which comes back as an empty string.
    callOn(d_->db, [&] { text = d_->stmt->getPlan(&st, false); });
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// The name for messages: the parameter's own, or the position counted from one, so that place 0 is
// "#1".
QString Statement::placeName(unsigned place) const {
    if (paramCheck_ && place < d_->placeToParam.size()) return d_->uniqueNames.value(d_->placeToParam[place]);
    return QStringLiteral("#%1").arg(place + 1);
}

namespace {
std::atomic<qint64> executedCount{0};
}  // namespace

qint64 executedStatements() {
    return executedCount.load();
}

void Statement::execute() {
    // Counted before any check, so attempts that fail are included; the counter is shared by the
    // whole process.
    ++executedCount;
    close();
    if (!transaction_) detail::raise(QStringLiteral("Transaction not assigned"));
    // The transaction's default database may have changed since the preparation without
    // setTransaction being called, and a handle is of no use on another connection.
    if (d_->db && transaction_->defaultDatabase() != d_->db) releaseStatement();
    ensurePrepared();
    IAttachment* att = d_->db->attachment();
    ITransaction* tra = transaction_->handle();
    Status st;
    try {
        callOn(d_->db, [&] {
            // The values are checked and packed before the statement runs, so one that is too long
            // is refused with nothing executed.
            detail::InputMessage in = detail::packInputs(st, att, tra, inputValues(st));
            run(st, tra, in);
        });
    } catch (const Error& e) {
        if (e.hasGdsCode(gds::Transliteration)) explainUnwritable(e);
        throw;
    }
    // What the transaction's commit may leave in doubt: anything but a plain reading (a row locked by a
    // reading changes nothing stored). A failed statement was undone by the server.
    switch (d_->type) {
        case isc_info_sql_stmt_select:
        case isc_info_sql_stmt_select_for_upd:
        case isc_info_sql_stmt_savepoint:
        case isc_info_sql_stmt_set_generator:
            break;
        // Everything not listed counts as writing, procedures and metadata changes included, since
        // what a procedure does cannot be told from its type.
        default:
            transaction_->markWritten();
    }
}

std::vector<detail::InputValue> Statement::inputValues(Status& st) {
    IMessageMetadata* decl = d_->inMeta.get();
    const unsigned count = decl->getCount(&st);
    std::vector<detail::InputValue> inputs(count);
    for (unsigned i = 0; i < count; ++i) {
        // A parameter used in several places is converted for each of them by the type declared
        // there, which may differ.
        const Variant& v = d_->params[d_->placeToParam[i]];
        const detail::Declared type = detail::declared(st, decl, i);
        inputs[i] = detail::makeInput(v, type);
        if (detail::isTextType(type.type) && !inputs[i].isNull && inputs[i].type == SQL_VARYING) {
            // Refused here, by name, rather than cut or failed by the server with no name at all.
            const qsizetype limit = type.length / bytesPerChar(type.charset);
            const qsizetype length = detail::charCount(v.toText());
            // The limit is in characters: 40 declared bytes at 4 per character allow 10, and an
            // 11th raises. The second test is on encoded bytes, as a VARYING value carries its
            // length in 16 bits.
            if (length > limit || inputs[i].text.size() > 0xFFFF) {
                detail::raise(QStringLiteral("Value of parameter %1 is too long: %2 characters, at most %3")
                                  .arg(placeName(i))
                                  .arg(length)
                                  .arg(limit));
            }
        }
    }
    return inputs;
}

// A select opens a cursor and its rows come later through nextRow. Anything else runs to its end
// here, and when it has output columns its single row is already in outBuf, so pendingRow only
// notes that it has not been handed out.
void Statement::run(Status& st, ITransaction* tra, detail::InputMessage& in) {
    if (d_->type == isc_info_sql_stmt_select || d_->type == isc_info_sql_stmt_select_for_upd) {
        d_->cursor =
            detail::Cursor(d_->stmt->openCursor(&st, tra, in.meta.get(), in.data(), d_->outMeta.get(), 0));
        rowsAffected_ = 0;
        return;
    }
    const bool hasOutput = !d_->fields.empty();
    d_->stmt->execute(&st, tra, in.meta.get(), in.data(), hasOutput ? d_->outMeta.get() : nullptr,
                      hasOutput ? d_->outBuf.data() : nullptr);
    d_->pendingRow = hasOutput;
    rowsAffected_ = static_cast<qint64>(d_->stmt->getAffectedRecords(&st));
}

bool Statement::fetch() {
    if (!d_->db || !transaction_) return false;
    if (!nextRow()) return false;
    decodeRow();
    return true;
}

bool Statement::nextRow() {
    // The connection's end let go of the cursor: its rows are not at an end, they cannot be read.
    if (d_->db && d_->db->gone()) d_->db->raiseGone();
    // The row is already in the buffer, so clearing the flag is all it takes; the next call finds
    // no cursor and reports the end.
    if (d_->pendingRow) {
        d_->pendingRow = false;
        return true;
    }
    if (!d_->cursor) return false;
    Status& st = d_->fetchStatus();
    if (callOn(d_->db, [&] { return d_->cursor.fetchNext(st, d_->outBuf.data()); })) return true;
    // Closed as soon as the rows run out, so further calls return false without asking the server.
    closeCursor();
    return false;
}

void Statement::decodeRow() {
    const detail::BlobSource blobs{d_->db->attachment(), transaction_};
    Status& st = d_->fetchStatus();
    // A row's blobs are read from the server: their failure may tell the connection's end too.
    callOn(d_->db, [&] {
        const auto n = static_cast<unsigned>(d_->fields.size());
        // Read once per preparation. Comparing the size also covers a read that failed midway:
        // with 2 of 5 columns noted, the next row starts the list over.
        if (d_->layout.size() != n) {
            d_->layout.clear();
            for (unsigned i = 0; i < n; ++i)
                d_->layout.push_back(detail::columnLayout(st, d_->outMeta.get(), i));
        }
        row_.resize(n);
        for (unsigned i = 0; i < n; ++i)
            row_[i] = detail::decodeColumn(st, d_->layout[i], d_->outBuf.data(), blobs);
    });
}

int Statement::fieldCount() {
    ensurePrepared();
    return static_cast<int>(d_->fields.size());
}

const FieldInfo& Statement::fieldInfo(int index) {
    ensurePrepared();
    if (index < 0 || index >= static_cast<int>(d_->fields.size())) {
        detail::raise(QStringLiteral("Field index %1 out of range").arg(index));
    }
    return d_->fields[index];
}

// Compares without regard to case and returns the first match when two columns share an alias. It
// does not prepare, unlike fieldCount, so before a preparation the answer is -1.
int Statement::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < d_->fields.size(); ++i) {
        if (d_->fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

// The reference points into the current row, which the next successful fetch overwrites; copy the
// value to keep it longer.
const Variant& Statement::value(int index) const {
    if (index < 0 || index >= static_cast<int>(row_.size())) {
        detail::raise(QStringLiteral("Field index %1 out of range").arg(index));
    }
    return row_[index];
}

const Variant& Statement::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) detail::raise(QStringLiteral("Field \"%1\" not found").arg(name));
    return value(i);
}

int openClientHandles() {
    return detail::openHandles();
}

}  // namespace fb
