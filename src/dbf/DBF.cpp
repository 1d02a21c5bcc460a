// The table itself: its file and header, the records read, moved between, appended in batches, packed
// and rewritten. What the fields hold and how values go into them is DBFFields.cpp.
#include "DBF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <optional>
#include <utility>

#include "platform/core/CodePage.h"

namespace Dbf {

namespace {

// CreateTable puts this into byte 0 of the header.
constexpr char kVersion = 0x03;
// Follows the last field descriptor and is the odd byte in the header's length of 32 * fields +
// 33.
constexpr char kHeaderEnd = 0x0D;
// Stands right behind the last record. The next batch of appended records starts on its place and
// writes a new one behind itself.
constexpr char kFileEnd = 0x1A;
// Value of a record's first byte, its delete flag. It is also the blank that empty fields are
// filled with, so one fill makes a record both blank and live.
constexpr char kLive = ' ';
constexpr char kDeleted = '*';
// The header's length is a 16-bit number.
constexpr int kMaxFields = (0xFFFF - 33) / 32;
// Appended records are written out once they fill this many bytes (and when the table closes).
constexpr int kAppendBatchBytes = 1 << 20;

const QString kNoRecords = QStringLiteral(": В файле нет записей");
const QString kBadFieldNo = QStringLiteral(": Неверный номер поля: ");

ED error(const char* operation, const QString& text) {
    return ED(QLatin1String(operation) + text);
}

// Lowest byte first: a header length stored as 41 01 (hex) gives 0x0141 = 321, the length for 9
// fields. The cast to quint8 keeps bytes from 0x80 up from being taken as negative.
quint32 readLe(const char* p, int bytes) {
    quint32 v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | static_cast<quint8>(p[b]);
    return v;
}

// Bits of the value beyond the given bytes are dropped without an error, which is why CreateTable
// checks the number of fields before it stores the header's length in 2 bytes.
void writeLe(char* p, int bytes, quint32 v) {
    for (int b = 0; b < bytes; ++b, v >>= 8) p[b] = static_cast<char>(v & 0xFF);
}

char letterOf(TFLDType type) {
    switch (type) {
        case TFLDType::bfBoolean:
            return 'L';
        case TFLDType::bfDate:
            return 'D';
        case TFLDType::bfFloat:
            return 'F';
        case TFLDType::bfNumber:
            return 'N';
        case TFLDType::bfString:
            return 'C';
        case TFLDType::bfUnkown:
            break;
    }
    // No letter for the type; AddFieldDefs turns this into its error.
    return '\0';
}

}  // namespace

// The clock is a function asked at each stamp, not a date kept from the start, so a table open
// past midnight gets the new day.
TDbf::TDbf(QObject* owner) : QObject(owner), clock_([] { return QDate::currentDate(); }) {}

TDbf::~TDbf() {
    // Close writes out the appended records still held in memory, so they reach the file even when
    // the owner only destroys the table.
    try {
        if (active_) Close();
    } catch (const ED&) {
        // A destructor cannot report; whoever needs the records closes the table first and sees the failure.
    }
    clearFieldList();
}

// ---- properties

void TDbf::SetTableName(const QString& name) {
    // Refresh and RewriteTable reopen the table by this name, so it must not change under an open
    // file.
    if (active_) throw ED(QStringLiteral("TableName: Это свойство нельзя изменять, если файл открыт"));
    if (!name.isEmpty() && QFileInfo(name).suffix().toUpper() != QLatin1String("DBF"))
        throw ED(QStringLiteral("TableName: Недопустимый тип файла"));
    tableName_ = name;
}

void TDbf::SetExclusive(bool on) {
    if (active_) throw ED(QStringLiteral("Exclusive: Это свойство нельзя изменять, если файл открыт"));
    exclusive_ = on;
}

void TDbf::SetActive(bool on) {
    // Without this, switching off a table that is already closed would raise from Close, and
    // switching on an open one from Open.
    if (on == active_) return;
    on ? Open() : Close();
}

void TDbf::SetBuffered(bool on) {
    buffered_ = on;
    // With buffering off nothing may wait in memory, so the batch collected so far goes out at
    // once.
    if (!on && active_) flushAppended();
}

void TDbf::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QDate TDbf::today() const {
    return clock_();
}

// ---- guards and layout

void TDbf::requireOpen(const char* operation) const {
    if (!active_) throw error(operation, QStringLiteral(": Файл не открыт"));
}

void TDbf::requireRecords(const char* operation) const {
    requireOpen(operation);
    if (recordCount_ < 1) throw error(operation, kNoRecords);
}

// Field numbers start at 1, while the lists of descriptors and offsets are indexed from 0.
void TDbf::requireFieldNo(const char* operation, int i) const {
    requireOpen(operation);
    if (i < 1 || i > fieldCount_) throw error(operation, kBadFieldNo + QString::number(i));
}

// Read from the header image in memory, so it is 0 after ClearHeader and has a meaning only while
// the table is open.
int TDbf::headerLength() const {
    return static_cast<int>(readLe(header_.data() + 8, 2));
}

int TDbf::recordLength() const {
    return static_cast<int>(readLe(header_.data() + 10, 2));
}

// Changes only the image in memory; the count reaches the file with flushAppended or WriteHeader.
void TDbf::setRecordCountInImage(int count) {
    writeLe(header_.data() + 4, 4, static_cast<quint32>(count));
}

// Record numbers start at 1. With a header of 97 bytes and records of 21, record 3 lies at 97 + 2
// * 21 = 139. The product is taken in 64 bits, so large files do not overflow it.
qint64 TDbf::recordOffset(int k) const {
    return headerLength() + static_cast<qint64>(k - 1) * recordLength();
}

int TDbf::fieldOffset(int i) const {
    return offsets_[i - 1];
}

// Offsets start at 1 because byte 0 of a record is its delete flag: fields of 10 and 8 bytes lie
// at 1 and 11. The list must be rebuilt whenever the descriptors change.
void TDbf::layoutFields() {
    offsets_.clear();
    int offset = 1;
    for (const Descriptor& d : fields_) {
        offsets_.push_back(offset);
        // The size is an unsigned byte; without the cast a field of 200 bytes would move the
        // offset backwards.
        offset += static_cast<quint8>(d[16]);
    }
}

QChar TDbf::typeLetter(int i) const {
    return QLatin1Char(fields_[i - 1][11]);
}

// ---- defining and creating

void TDbf::AddFieldDefs(const QString& name, TFLDType type, quint8 size, quint8 precision) {
    if (active_) throw ED(QStringLiteral("AddFieldDefs: В открытом файле нельзя изменять описания полей"));
    const char letter = letterOf(type);
    if (letter == '\0') throw ED(QStringLiteral("AddFieldDefs: Недопустимый тип поля"));
    // Logical and date fields have a fixed width, so the size the caller gave for them is ignored.
    if (type == TFLDType::bfBoolean) size = 1;
    if (type == TFLDType::bfDate) size = 8;
    if (size < 1) throw ED(QStringLiteral("AddFieldDefs: Недопустимый размер поля"));
    const bool numeric = type == TFLDType::bfFloat || type == TFLDType::bfNumber;
    // A fraction needs room for the point and one digit before it: size 5 allows a precision of up
    // to 3. Precision 0 needs no point and passes with a size of 1 too.
    if (numeric && precision != 0 && int(precision) > int(size) - 2)
        throw ED(QStringLiteral("AddFieldDefs: Недопустимое значение FldPrecision"));

    Descriptor d{};
    // Ten bytes at most, so byte 10 of the zeroed descriptor stays the name's terminator and the
    // type letter at 11 is not touched. Only Latin letters are raised to upper case; other
    // characters keep the case they came in.
    QByteArray bytes = core::toAnsi(name).left(10);
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::copy(bytes.begin(), bytes.end(), d.begin());
    d[11] = letter;
    d[16] = static_cast<char>(size);
    d[17] = numeric ? static_cast<char>(precision) : '\0';
    fields_.push_back(d);
    layoutFields();
}

// Needs a closed table, a name and the definitions from AddFieldDefs. Close clears the
// definitions, so after closing a table they must be added again before another is created.
void TDbf::CreateTable() {
    if (active_) throw ED(QStringLiteral("CreateTable: Необходимо закрыть открытый файл"));
    if (tableName_.isEmpty()) throw ED(QStringLiteral("CreateTable: Необходимо указать имя файла"));
    if (fields_.empty()) throw ED(QStringLiteral("CreateTable: Не заданы описания полей"));
    int length = 1;
    for (const Descriptor& d : fields_) length += static_cast<quint8>(d[16]);
    if (length > kMaxRecordLength)
        throw ED(QStringLiteral("CreateTable: Длина записи больше %1 байт").arg(kMaxRecordLength));
    if (static_cast<int>(fields_.size()) > kMaxFields)
        throw ED(QStringLiteral("CreateTable: Слишком много полей: %1").arg(fields_.size()));

    // An existing table of this name is lost from here on, so the checks of the definitions come
    // before.
    if (QFile::exists(tableName_)) QFile::remove(tableName_);
    stream_.create(tableName_, exclusive_ ? os::FileShare::Exclusive : os::FileShare::Shared);
    // Set before the header is written, because WriteHeader refuses to work on a closed table.
    active_ = true;

    ClearHeader();
    header_[0] = kVersion;
    fieldCount_ = static_cast<int>(fields_.size());
    // 32 bytes of fixed part, 32 for each field and the end byte: 3 fields give 129.
    writeLe(header_.data() + 8, 2, static_cast<quint32>(32 * fieldCount_ + 33));
    writeLe(header_.data() + 10, 2, static_cast<quint32>(length));
    setRecordCountInImage(0);
    recordCount_ = 0;
    recNo_ = 0;
    WriteHeader();
    // The mark takes the place where record 1 will start; the first append overwrites it.
    if (!stream_.writeAt(headerLength(), &kFileEnd, 1))
        throw ED(QStringLiteral("CreateTable: Ошибка записи EOF"));
    // Closing and opening again reads the header back from the file, so the new table is in the
    // same state as an opened one.
    Refresh();
}

// ---- opening and closing

void TDbf::Open() {
    if (active_) throw ED(QStringLiteral("Open: Необходимо закрыть открытый файл"));
    if (!QFileInfo(tableName_).isFile()) throw ED(QStringLiteral("Open: Не найден файл ") + tableName_);
    if (!stream_.open(tableName_, exclusive_ ? os::FileShare::Exclusive : os::FileShare::Shared))
        throw ED(QStringLiteral("Файл ") + QFileInfo(tableName_).fileName() +
                 QStringLiteral(" невозможно открыть в монопольном\rрежиме, т.к. он уже используется другой "
                                "программой"));
    // Set before the header is read: ReadHeader, ReadRecord and the Close of the failure path all
    // require an open table.
    active_ = true;
    try {
        ReadHeader();
        // The record buffers have a fixed size of kMaxRecordLength, so a longer record is refused
        // before the first one is read.
        if (recordLength() > kMaxRecordLength)
            throw ED(QStringLiteral("Open: Длина записи больше %1 байт").arg(kMaxRecordLength));
        if (recNo_ == 1) {
            ReadRecord();
            modified_ = false;
        }
    } catch (...) {
        // A file that cannot be read is left as it was, and the table closed.
        Close();
        throw;
    }
}

void TDbf::ReadHeader() {
    requireOpen("ReadHeader");
    // Held records go out first, since the image with their count is about to be replaced by what
    // the file holds.
    flushAppended();
    const ED failure(QStringLiteral("ReadHeader: Ошибка чтения заголовка файла"));
    if (!stream_.readAt(0, header_.data(), 32)) throw failure;
    // The whole division drops the end byte: 129 / 32 = 4, less the fixed part gives 3 fields. A
    // header length below 32 would give -1 and is taken as no fields.
    fieldCount_ = std::max(0, headerLength() / 32 - 1);
    recordCount_ = static_cast<int>(readLe(header_.data() + 4, 4));
    // A stored count above 2147483647 turns negative as an int and is refused here.
    if (recordCount_ < 0) throw failure;
    recNo_ = recordCount_ > 0 ? 1 : 0;
    codePage_ = header_[29] == kOemDriver    ? TCodePage::OEM
                : header_[29] == kAnsiDriver ? TCodePage::ANSI
                                             : TCodePage::NONE;
    clearFieldList();
    int used = 1;
    // The descriptors in one read.
    std::vector<char> descriptors(32 * static_cast<size_t>(fieldCount_));
    if (fieldCount_ > 0 && !stream_.readAt(32, descriptors.data(), static_cast<qint64>(descriptors.size())))
        throw failure;
    for (int i = 0; i < fieldCount_; ++i) {
        Descriptor d{};
        std::copy_n(descriptors.data() + 32 * static_cast<size_t>(i), 32, d.begin());
        used += static_cast<quint8>(d[16]);
        fields_.push_back(d);
    }
    layoutFields();
    // Fields beyond the record would be read and written outside it.
    if (used > recordLength() && used > 1) throw failure;
}

// Writes the held records, but not a change of the current record that was not posted: that one is
// dropped. The table's name stays, so Refresh can open it again.
void TDbf::Close() {
    requireOpen("Close");
    // The table closes even when its last records cannot be written; the failure is reported after.
    std::optional<ED> failure;
    try {
        flushAppended();
    } catch (const ED& e) {
        failure = e;
    }
    // When the date stamp raises, flushAppended has not yet taken the batch out, so it can still
    // be here and must not pass to the next table opened.
    appended_.clear();
    appendedFrom_ = 1;
    stampPending_ = false;
    stream_.close();
    ClearHeader();
    clearFieldList();
    active_ = false;
    modified_ = false;
    recNo_ = 0;
    recordCount_ = 0;
    fieldCount_ = 0;
    if (failure) throw *failure;
}

void TDbf::Refresh() {
    if (active_) Close();
    Open();
}

void TDbf::ClearHeader() {
    header_.fill('\0');
}

void TDbf::clearFieldList() {
    fields_.clear();
    offsets_.clear();
}

// ---- records

void TDbf::readRecordAt(int k, char* buffer) const {
    // Records from appendedFrom_ on are not in the file yet and are taken from the batch: with
    // appendedFrom_ 101, record 103 lies two record lengths into it. An empty batch means that
    // every record is in the file, whatever appendedFrom_ holds.
    if (k >= appendedFrom_ && !appended_.isEmpty()) {
        const qsizetype at = static_cast<qsizetype>(k - appendedFrom_) * recordLength();
        std::copy_n(appended_.constData() + at, recordLength(), buffer);
        return;
    }
    if (!stream_.readAt(recordOffset(k), buffer, recordLength()))
        throw ED(QStringLiteral("ReadRecord: Ошибка чтения записи"));
}

bool TDbf::writeRecordAt(int k, const char* buffer) {
    if (k >= appendedFrom_ && !appended_.isEmpty()) {
        const qsizetype at = static_cast<qsizetype>(k - appendedFrom_) * recordLength();
        std::copy_n(buffer, recordLength(), appended_.data() + at);
        // For a held record this only says that the batch was changed; a failure to write it comes
        // later, from flushAppended.
        return true;
    }
    return stream_.writeAt(recordOffset(k), buffer, recordLength());
}

void TDbf::ReadRecord() {
    requireRecords("ReadRecord");
    readRecordAt(recNo_, record_.data());
}

void TDbf::WriteRecord() {
    requireRecords("WriteRecord");
    // Record 0 would lie inside the field descriptors.
    if (recNo_ < 1 || recNo_ > recordCount_) throw ED(QStringLiteral("WriteRecord: Нет текущей записи"));
    if (recNo_ >= appendedFrom_ && !appended_.isEmpty()) {
        // A held record: the date goes into the header with the records, not asked of the clock per row.
        stampPending_ = true;
    } else if (today() != GetDbfDate()) {
        // Written only when the header holds another day, so posting many records in one day
        // writes the date once.
        SetDbfDate(today());
    }
    if (!writeRecordAt(recNo_, record_.data()))
        throw ED(QStringLiteral("WriteRecord: Ошибка сохранения записи"));
    modified_ = false;
}

void TDbf::moveTo(int k) {
    // A change made while the table had no records has no record of its own (Post writes nothing
    // then either): it goes, and the record moved to is read as it is.
    if (modified_ && recNo_ == 0) modified_ = false;
    // The change belongs to the record still current, so it is written before recNo_ moves. If
    // that fails, the table stays on the old record with the change kept.
    if (modified_) WriteRecord();
    recNo_ = k;
    ReadRecord();
}

void TDbf::First() {
    requireRecords("First");
    moveTo(1);
}

void TDbf::Last() {
    requireRecords("Last");
    moveTo(recordCount_);
}

void TDbf::Next() {
    requireRecords("Next");
    // On the last record this does nothing: no error, and a pending change stays pending. Last
    // goes through moveTo even there and writes it. Prior behaves the same way on the first
    // record.
    if (recNo_ < recordCount_) moveTo(recNo_ + 1);
}

void TDbf::Prior() {
    requireRecords("Prior");
    if (recNo_ > 1) moveTo(recNo_ - 1);
}

void TDbf::GoToRecord(int n) {
    requireRecords("GoToRecord");
    if (n < 1 || n > recordCount_) throw ED(QStringLiteral("GoToRecord: Неверный номер записи"));
    moveTo(n);
}

void TDbf::Append() {
    requireOpen("Append");
    // Checked before the new record is added, so a batch can pass the limit by less than one
    // record; the space reserved below allows for that.
    if (appended_.size() >= kAppendBatchBytes) flushAppended();
    if (appended_.isEmpty()) {
        appendedFrom_ = recordCount_ + 1;
        // One block per batch, with room for the file's end mark: no copy as it fills.
        appended_.reserve(kAppendBatchBytes + kMaxRecordLength + 1);
    }
    ++recordCount_;
    // The file's own header still has the old count until flushAppended has written the records.
    setRecordCountInImage(recordCount_);
    const qsizetype at = appended_.size();
    appended_.resize(at + recordLength());
    std::fill_n(appended_.data() + at, recordLength(), kLive);
    if (!buffered_) {
        flushAppended();
        // Goes through moveTo, which first writes a pending change to the record that was current
        // before the append.
        Last();
        return;
    }
    // The new last record is blank: it becomes the current one without being read back.
    if (modified_ && recNo_ != 0) WriteRecord();
    // Also drops a change made while there was no current record, as moveTo does.
    modified_ = false;
    recNo_ = recordCount_;
    std::fill_n(record_.begin(), recordLength(), kLive);
}

void TDbf::flushAppended() {
    if (appended_.isEmpty()) return;
    const ED failure(QStringLiteral("Append: Ошибка сохранения записи"));
    if (stampPending_) {
        // The date goes into the image first, so the one header write below carries it together
        // with the count.
        stampDate(today());
        stampPending_ = false;
    }
    // The batch is taken out before the writes, so a failed write is reported once and is not
    // tried again by the next flush or by Close.
    QByteArray tail = std::exchange(appended_, QByteArray());
    tail += kFileEnd;
    // Must be worked out before appendedFrom_ moves on to the next batch.
    const qint64 offset = recordOffset(appendedFrom_);
    appendedFrom_ = recordCount_ + 1;
    if (!stream_.writeAt(offset, tail)) throw failure;
    // The records go first and the header with their count after them, so when the records cannot
    // be written this flush leaves the file's count as it was.
    if (!stream_.writeAt(0, header_.data(), 32)) throw failure;
}

// Adds a blank record at the end and shifts the others to open a gap at the current one. With 4
// records and the second current, 4 goes to 5, 3 to 4, 2 to 3, and record 2 is then blanked.
void TDbf::Insert() {
    requireOpen("Insert");
    const int r = recNo_;
    Append();
    // The table was empty, so the appended record is already the inserted one.
    if (r == 0) return;
    std::array<char, kMaxRecordLength> moved{};
    // From the end backwards, so each record is copied on before its place is overwritten.
    for (int k = recNo_; k > r; --k) {
        readRecordAt(k - 1, moved.data());
        if (!writeRecordAt(k, moved.data()))
            throw ED(QStringLiteral("WriteRecord: Ошибка сохранения записи"));
    }
    recNo_ = r;
    // Leaves the flag byte alone, but record_ holds the blank record just appended, so the
    // inserted one is live.
    ClearFields();
    Post();
}

void TDbf::Post() {
    requireOpen("Post");
    // In a table without records the change stays marked, and moveTo or Append drops it later.
    if (recordCount_ > 0) WriteRecord();
}

void TDbf::Cancel() {
    requireOpen("Cancel");
    // Undoes the change by reading the current record again, from the batch if it is still held
    // there.
    if (recordCount_ > 0) ReadRecord();
    modified_ = false;
}

void TDbf::ClearFields() {
    requireOpen("ClearFields");
    // Starts behind the delete flag, which keeps its value. The lower bound of 1 leaves an empty
    // range when the record length is 0.
    std::fill(record_.begin() + 1, record_.begin() + std::max(1, recordLength()), kLive);
    modified_ = true;
}

void TDbf::SetDeleteStatus(bool deleted) {
    requireRecords("SetDeleteStatus");
    record_[0] = deleted ? kDeleted : kLive;
    // Writes the whole record buffer, so field changes not yet posted go to the file with the
    // flag.
    WriteRecord();
}

bool TDbf::GetDeleteStatus() const {
    requireOpen("GetDeleteStatus");
    return record_[0] == kDeleted;
}

// ---- header

QDate TDbf::GetDbfDate() const {
    requireOpen("GetDbfDate");
    // Held records were posted and the image still has the old date; the answer is the day the
    // flush would stamp now.
    if (stampPending_) return today();
    return QDate(static_cast<quint8>(header_[1]) + 1900, static_cast<quint8>(header_[2]),
                 static_cast<quint8>(header_[3]));
}

void TDbf::stampDate(const QDate& date) {
    // The year is kept in one byte as its distance from 1900: 2024 is stored as 124, and 2155 is
    // the last year that fits.
    if (!date.isValid() || date.year() < 1900 || date.year() > 1900 + 255)
        throw ED(QStringLiteral("SetDbfDate: Неверное значение даты"));
    header_[1] = static_cast<char>(date.year() - 1900);
    header_[2] = static_cast<char>(date.month());
    header_[3] = static_cast<char>(date.day());
}

void TDbf::SetDbfDate(const QDate& date) {
    requireOpen("SetDbfDate");
    stampDate(date);
    // The date given here replaces the pending stamp, so the next flush writes it and not today's,
    // unless another held record is posted before.
    stampPending_ = false;
    // Only the three date bytes are written: the count in the image may already include held
    // records that the file does not have.
    if (!stream_.writeAt(1, header_.data() + 1, 3))
        throw ED(QStringLiteral("SetDbfDate: Ошибка записи в заголовок файла"));
}

void TDbf::SetCodePage(TCodePage cp) {
    const ED failure(QStringLiteral("CodePage: Ошибка записи в заголовок файла"));
    if (!active_) throw failure;
    const char driver = cp == TCodePage::OEM ? kOemDriver : cp == TCodePage::ANSI ? kAnsiDriver : '\0';
    // The file is written before the members change, so after a failure the table still reports
    // its former code page.
    if (!stream_.writeAt(29, &driver, 1)) throw failure;
    header_[29] = driver;
    codePage_ = cp;
}

void TDbf::WriteHeader() {
    requireOpen("WriteHeader");
    stampDate(today());
    stampPending_ = false;
    // The fixed part, the descriptors and the end byte go out as one block, whose length is the 32
    // * fields + 33 that CreateTable stores.
    QByteArray image(header_.data(), 32);
    for (const Descriptor& d : fields_) image.append(d.data(), 32);
    image += kHeaderEnd;
    if (!stream_.writeAt(0, image))
        throw ED(QStringLiteral("WriteHeader: Ошибка сохранения заголовка файла"));
}

// ---- maintenance

void TDbf::EmptyTable() {
    requireOpen("EmptyTable");
    // The records go anyway: the ones not yet written are dropped with them.
    appended_.clear();
    appendedFrom_ = 1;
    stampPending_ = false;
    recordCount_ = 0;
    recNo_ = 0;
    setRecordCountInImage(0);
    WriteHeader();
    if (!stream_.writeAt(headerLength(), &kFileEnd, 1))
        throw ED(QStringLiteral("EmptyTable: Ошибка записи EOF"));
    // The old records still lie behind the end mark; copying only the used part leaves them out
    // and makes the file shorter.
    RewriteTable();
}

// Moves live records up into the places of deleted ones, keeping their order. Of 1 live, 2
// deleted, 3 live, 4 deleted, 5 live, record 3 goes to 2 and its place is marked deleted, then 5
// goes to 3, and 3 records are kept.
void TDbf::PackTable() {
    requireRecords("PackTable");
    flushAppended();
    const int n = recordCount_;
    std::array<char, kMaxRecordLength> slot{};
    std::array<char, kMaxRecordLength> next{};
    const ED writeFailure(QStringLiteral("WriteRecord: Ошибка сохранения записи"));
    int kept = 0;
    for (int k = 1; k <= n; ++k) {
        readRecordAt(k, slot.data());
        if (slot[0] != kDeleted) {
            ++kept;
            continue;
        }
        // Fill the hole with the next live record, which leaves a hole behind it in turn.
        int j = k + 1;
        for (; j <= n; ++j) {
            readRecordAt(j, next.data());
            if (next[0] != kDeleted) break;
        }
        // No live record is left behind this hole, so the kept ones already stand together at the
        // front.
        if (j > n) break;
        if (!writeRecordAt(k, next.data())) throw writeFailure;
        next[0] = kDeleted;
        if (!writeRecordAt(j, next.data())) throw writeFailure;
        ++kept;
        // The last record has just been moved, so what remains behind place k is all deleted.
        if (j == n) break;
    }
    if (kept > 0) {
        recordCount_ = kept;
        setRecordCountInImage(kept);
        WriteHeader();
        recNo_ = 1;
        if (!stream_.writeAt(recordOffset(kept + 1), &kFileEnd, 1))
            throw ED(QStringLiteral("PackTable: Ошибка записи EOF"));
    } else {
        EmptyTable();
    }
    RewriteTable();
}

bool TDbf::replaceTableFile(const QString& copy, const QString& table) {
    return os::renameOver(copy, table);
}

void TDbf::RewriteTable() {
    requireOpen("RewriteTable");
    flushAppended();
    const ED failure(QStringLiteral("RewriteTable: Ошибка при перезаписи файла"));
    const QString name = tableName_;
    const QFileInfo info(name);
    // The copy lives beside the table, under a name of its own, so that it is renamed over the table in
    // one step on the same file system: the table is never missing, and two programs never share a copy.
    QTemporaryFile copy(info.absolutePath() + QDir::separator() + QStringLiteral(".") +
                        info.completeBaseName() + QStringLiteral(".XXXXXX.tmp"));
    if (!copy.open()) throw failure;
    // Header, counted records and the end mark: 97 + 2 * 21 + 1 = 140 bytes. What the file holds
    // beyond that is not copied, which is how packing and emptying shrink it.
    const qint64 used = headerLength() + static_cast<qint64>(recordCount_) * recordLength() + 1;
    QByteArray bytes(used, '\0');
    if (!stream_.readAt(0, bytes.data(), used) || copy.write(bytes) != used || !copy.flush()) throw failure;
    // A temporary file is created with permissions of its own; the copy takes the table's, so that
    // those who could open the table still can.
    copy.setPermissions(QFile::permissions(name));
    copy.close();

    // The table's own handle is released before the copy is renamed over the file.
    Close();
    tableName_ = name;
    if (!replaceTableFile(copy.fileName(), name)) {
        // The table is as it was; the copy goes with `copy`.
        Open();
        throw failure;
    }
    // The copy is now the table itself, so the temporary file object must no longer remove
    // anything under its old name.
    copy.setAutoRemove(false);
    // Reads the new file's header and fields again and stands on its first record, if there is
    // one.
    Open();
}

// ---- text utilities

QByteArray TDbf::PadLeft(const QByteArray& text, int n) {
    // Text that is already n bytes or longer comes back whole; it is not cut to the width.
    return text.size() >= n ? text : QByteArray(n - text.size(), ' ') + text;
}

QByteArray TDbf::PadRight(const QByteArray& text, int n) {
    return text.size() >= n ? text : text + QByteArray(n - text.size(), ' ');
}

// Strips blanks only, not tabs or zero bytes. For a text of blanks the first loop runs to the end,
// the second has nothing left to do, and the result is empty.
QByteArray TDbf::TrimSpaces(const QByteArray& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    return text.mid(begin, end - begin);
}

void TDbf::Translate(const QByteArray& source, QByteArray& result, bool toOem) {
    // Either way the bytes are decoded from the one code page and encoded into the other: ANSI to
    // OEM when toOem is set, OEM to ANSI otherwise.
    result = toOem ? core::toOem(core::fromAnsi(source)) : core::toAnsi(core::fromOem(source));
}

}  // namespace Dbf
