#include "DBF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/core/CodePage.h"
#include "platform/core/Formats.h"

namespace Dbf {

namespace {

constexpr char kVersion = 0x03;
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';
constexpr char kOemDriver = 0x26;
constexpr char kAnsiDriver = 0x57;
// The header's length is a 16-bit number.
constexpr int kMaxFields = (0xFFFF - 33) / 32;
// Appended records are written out once they fill this many bytes (and when the table closes).
constexpr int kAppendBatchBytes = 1 << 20;

const QString kNoRecords = QStringLiteral(": В файле нет записей");
const QString kBadFieldNo = QStringLiteral(": Неверный номер поля: ");

ED error(const char* operation, const QString& text) {
    return ED(QLatin1String(operation) + text);
}

quint32 readLe(const char* p, int bytes) {
    quint32 v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | static_cast<quint8>(p[b]);
    return v;
}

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
    return '\0';
}

// Trailing blanks and control characters go: the field pads with blanks anyway.
QByteArray trimRight(QByteArray bytes) {
    while (!bytes.isEmpty() && static_cast<quint8>(bytes.back()) <= 0x20) bytes.chop(1);
    return bytes;
}

// 10^n, exact up to 10^22 (as pow gives it), without a call per value written.
double powerOfTen(int n) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n >= 0 && n < int(std::size(kExact)) ? kExact[n] : std::pow(10.0, n);
}

// "00" to "99": the digits of a number go out two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 to 10^19, all that a 64-bit number reaches.
constexpr auto kWholePowersOfTen = [] {
    std::array<quint64, 20> powers{};
    quint64 power = 1;
    for (quint64& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The number of decimal digits of u (1 for 0): log10 from log2 (1233 / 4096 just above log10(2)),
// corrected by one comparison.
int digitCount(quint64 u) {
    u |= 1;
    const int estimate = ((64 - __builtin_clzll(u)) * 1233) >> 12;
    return estimate + (u >= kWholePowersOfTen[estimate] ? 1 : 0);
}

// The fixed form of k / 10^decimals for an integer k: what core::formatFixed writes for the double
// nearest that number while |k| < 1e15 (its error is far below half a unit of the last decimal), with
// "." as the point.
int fixedLength(qint64 k, int decimals) {
    const quint64 u = k < 0 ? quint64(-k) : quint64(k);
    // At least one integer digit.
    return std::max(digitCount(u), decimals + 1) + (decimals > 0 ? 1 : 0) + (k < 0 ? 1 : 0);
}

// Writes that form so that it ends just before `end`, from the last digit back.
void fixedDigitsBefore(qint64 k, int decimals, char* end) {
    char* at = end;
    quint64 u = k < 0 ? quint64(-k) : quint64(k);
    if (decimals > 0) {
        int left = decimals;
        for (; left >= 2; left -= 2, u /= 100) {
            at -= 2;
            std::memcpy(at, kDigitPairs + 2 * (u % 100), 2);
        }
        if (left == 1) {
            *--at = char('0' + u % 10);
            u /= 10;
        }
        *--at = '.';
    }
    for (; u >= 100; u /= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (u % 100), 2);
    }
    if (u >= 10) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * u, 2);
    } else {
        *--at = char('0' + u);
    }
    if (k < 0) *--at = '-';
}

// The civil date of a day number counted from 30.12.1899, in the proleptic Gregorian calendar QDate
// uses, for years after 0 (days in 400-year eras from 1.3.0000).
void civilDate(int dayNumber, int& year, int& month, int& day) {
    const int z = dayNumber + 693899;  // from 1.3.0000
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// nearbyint in the default rounding mode (halves to the even neighbour) without a library call: below
// 2^52 adding 2^52 leaves no fraction to keep; from there on every double is whole.
double roundHalfEven(double x) {
    constexpr double kWhole = 4503599627370496.0;  // 2^52
    const double magnitude = std::fabs(x);
    return magnitude < kWhole ? std::copysign((magnitude + kWhole) - kWhole, x) : x;
}

// The day numbers of 1.1.1000 and 1.1.10000: a date field holds the years between.
constexpr double kFirstDateDay = -328716;
constexpr double kEndDateDay = 2958466;

bool twoDigits(const QByteArray& text, int at, int& value) {
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

}  // namespace

TDbf::TDbf(QObject* owner) : QObject(owner), clock_([] { return QDate::currentDate(); }) {}

TDbf::~TDbf() {
    try {
        if (active_) Close();
    } catch (const ED&) {
        // A destructor cannot report; whoever needs the records closes the table first and sees the failure.
    }
    clearFieldList();
}

// ---- properties

void TDbf::SetTableName(const QString& name) {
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
    if (on == active_) return;
    on ? Open() : Close();
}

void TDbf::SetBuffered(bool on) {
    buffered_ = on;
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

void TDbf::requireFieldNo(const char* operation, int i) const {
    requireOpen(operation);
    if (i < 1 || i > fieldCount_) throw error(operation, kBadFieldNo + QString::number(i));
}

int TDbf::headerLength() const {
    return static_cast<int>(readLe(header_.data() + 8, 2));
}

int TDbf::recordLength() const {
    return static_cast<int>(readLe(header_.data() + 10, 2));
}

void TDbf::setRecordCountInImage(int count) {
    writeLe(header_.data() + 4, 4, static_cast<quint32>(count));
}

qint64 TDbf::recordOffset(int k) const {
    return headerLength() + static_cast<qint64>(k - 1) * recordLength();
}

int TDbf::fieldOffset(int i) const {
    return offsets_[i - 1];
}

void TDbf::layoutFields() {
    offsets_.clear();
    int offset = 1;
    for (const Descriptor& d : fields_) {
        offsets_.push_back(offset);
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
    if (type == TFLDType::bfBoolean) size = 1;
    if (type == TFLDType::bfDate) size = 8;
    if (size < 1) throw ED(QStringLiteral("AddFieldDefs: Недопустимый размер поля"));
    const bool numeric = type == TFLDType::bfFloat || type == TFLDType::bfNumber;
    if (numeric && precision != 0 && int(precision) > int(size) - 2)
        throw ED(QStringLiteral("AddFieldDefs: Недопустимое значение FldPrecision"));

    Descriptor d{};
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

    if (QFile::exists(tableName_)) QFile::remove(tableName_);
    stream_.create(tableName_, exclusive_ ? os::FileShare::Exclusive : os::FileShare::Shared);
    active_ = true;

    ClearHeader();
    header_[0] = kVersion;
    fieldCount_ = static_cast<int>(fields_.size());
    writeLe(header_.data() + 8, 2, static_cast<quint32>(32 * fieldCount_ + 33));
    writeLe(header_.data() + 10, 2, static_cast<quint32>(length));
    setRecordCountInImage(0);
    recordCount_ = 0;
    recNo_ = 0;
    WriteHeader();
    if (!stream_.writeAt(headerLength(), &kFileEnd, 1))
        throw ED(QStringLiteral("CreateTable: Ошибка записи EOF"));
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
    active_ = true;
    try {
        ReadHeader();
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
    flushAppended();
    const ED failure(QStringLiteral("ReadHeader: Ошибка чтения заголовка файла"));
    if (!stream_.readAt(0, header_.data(), 32)) throw failure;
    fieldCount_ = std::max(0, headerLength() / 32 - 1);
    recordCount_ = static_cast<int>(readLe(header_.data() + 4, 4));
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

void TDbf::Close() {
    requireOpen("Close");
    // The table closes even when its last records cannot be written; the failure is reported after.
    std::optional<ED> failure;
    try {
        flushAppended();
    } catch (const ED& e) {
        failure = e;
    }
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
    if (appended_.size() >= kAppendBatchBytes) flushAppended();
    if (appended_.isEmpty()) {
        appendedFrom_ = recordCount_ + 1;
        // One block per batch, with room for the file's end mark: no copy as it fills.
        appended_.reserve(kAppendBatchBytes + kMaxRecordLength + 1);
    }
    ++recordCount_;
    setRecordCountInImage(recordCount_);
    const qsizetype at = appended_.size();
    appended_.resize(at + recordLength());
    std::fill_n(appended_.data() + at, recordLength(), kLive);
    if (!buffered_) {
        flushAppended();
        Last();
        return;
    }
    // The new last record is blank: it becomes the current one without being read back.
    if (modified_ && recNo_ != 0) WriteRecord();
    modified_ = false;
    recNo_ = recordCount_;
    std::fill_n(record_.begin(), recordLength(), kLive);
}

void TDbf::flushAppended() {
    if (appended_.isEmpty()) return;
    const ED failure(QStringLiteral("Append: Ошибка сохранения записи"));
    if (stampPending_) {
        stampDate(today());
        stampPending_ = false;
    }
    QByteArray tail = std::exchange(appended_, QByteArray());
    tail += kFileEnd;
    const qint64 offset = recordOffset(appendedFrom_);
    appendedFrom_ = recordCount_ + 1;
    if (!stream_.writeAt(offset, tail)) throw failure;
    if (!stream_.writeAt(0, header_.data(), 32)) throw failure;
}

void TDbf::Insert() {
    requireOpen("Insert");
    const int r = recNo_;
    Append();
    if (r == 0) return;
    std::array<char, kMaxRecordLength> moved{};
    for (int k = recNo_; k > r; --k) {
        readRecordAt(k - 1, moved.data());
        if (!writeRecordAt(k, moved.data()))
            throw ED(QStringLiteral("WriteRecord: Ошибка сохранения записи"));
    }
    recNo_ = r;
    ClearFields();
    Post();
}

void TDbf::Post() {
    requireOpen("Post");
    if (recordCount_ > 0) WriteRecord();
}

void TDbf::Cancel() {
    requireOpen("Cancel");
    if (recordCount_ > 0) ReadRecord();
    modified_ = false;
}

void TDbf::ClearFields() {
    requireOpen("ClearFields");
    std::fill(record_.begin() + 1, record_.begin() + std::max(1, recordLength()), kLive);
    modified_ = true;
}

void TDbf::SetDeleteStatus(bool deleted) {
    requireRecords("SetDeleteStatus");
    record_[0] = deleted ? kDeleted : kLive;
    WriteRecord();
}

bool TDbf::GetDeleteStatus() const {
    requireOpen("GetDeleteStatus");
    return record_[0] == kDeleted;
}

// ---- fields

QString TDbf::GetFieldName(int i) const {
    requireFieldNo("GetFieldName", i);
    const Descriptor& d = fields_[i - 1];
    const auto end = std::find(d.begin(), d.begin() + 11, '\0');
    return core::fromAnsi(QByteArray(d.data(), end - d.begin())).toUpper();
}

int TDbf::GetFieldNo(const QString& name) const {
    requireOpen("GetFieldNo");
    for (int i = 1; i <= fieldCount_; ++i) {
        if (GetFieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return 0;
}

TFLDType TDbf::GetFieldType(int i) const {
    requireFieldNo("GetFieldType", i);
    switch (fields_[i - 1][11]) {
        case 'L':
            return TFLDType::bfBoolean;
        case 'D':
            return TFLDType::bfDate;
        case 'F':
            return TFLDType::bfFloat;
        case 'N':
            return TFLDType::bfNumber;
        case 'C':
            return TFLDType::bfString;
        default:
            return TFLDType::bfUnkown;
    }
}

int TDbf::GetFieldSize(int i) const {
    requireFieldNo("GetFieldSize", i);
    return static_cast<quint8>(fields_[i - 1][16]);
}

int TDbf::GetFieldPrecision(int i) const {
    requireFieldNo("GetFieldPrecision", i);
    return static_cast<quint8>(fields_[i - 1][17]);
}

QString TDbf::GetFieldData(int i) const {
    requireFieldNo("GetFieldData", i);
    const int size = static_cast<quint8>(fields_[i - 1][16]);
    const QByteArray bytes = TrimSpaces(QByteArray(record_.data() + fieldOffset(i), size));
    switch (fields_[i - 1][11]) {
        case 'C':
            return header_[29] == kOemDriver ? core::fromOem(bytes) : core::fromAnsi(bytes);
        case 'D':
            if (bytes.size() < 8) return core::fromAnsi(bytes);
            return QString::fromLatin1(bytes.mid(6, 2) + '.' + bytes.mid(4, 2) + '.' + bytes.mid(2, 2));
        case 'N':
        case 'F': {
            QString text = QString::fromLatin1(bytes);
            const qsizetype dot = text.indexOf(u'.');
            if (dot >= 0) text[dot] = core::formats().decimalSeparator;
            return text;
        }
        case 'L':
            if (bytes.isEmpty()) return QString();
            if (QByteArray("FNfn").contains(bytes[0])) return QStringLiteral("False");
            if (QByteArray("TYty").contains(bytes[0])) return QStringLiteral("True");
            return QStringLiteral(" ");
        default:
            return core::fromAnsi(bytes);
    }
}

void TDbf::dataError(int i) const {
    throw ED(QStringLiteral("SetFieldData: Ошибка данных - Ряд: %1, Поле: %2").arg(recNo_).arg(i));
}

QByteArray TDbf::convertByType(int i, const QByteArray& bytes) const {
    const int decimals = static_cast<quint8>(fields_[i - 1][17]);
    switch (fields_[i - 1][11]) {
        case 'D': {
            // "dd.mm.yy" with the two-digit year's window: 00..50 this century, 51..99 the last.
            int day = 0, month = 0, year = 0;
            if (bytes.size() < 8 || !twoDigits(bytes, 0, day) || !twoDigits(bytes, 3, month) ||
                !twoDigits(bytes, 6, year))
                dataError(i);
            year += year <= 50 ? 2000 : 1900;
            const QDate date(year, month, day);
            if (!date.isValid()) dataError(i);
            return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        }
        case 'N':
        case 'F': {
            // The stored text always has "."; the platform reads and writes its own separator.
            const QChar separator = core::formats().decimalSeparator;
            QString text = core::fromAnsi(bytes);
            if (separator != u'.') {
                const qsizetype dot = text.indexOf(u'.');
                if (dot >= 0) text[dot] = separator;
            }
            double value = 0;
            if (!core::tryStrToFloat(text, value) || !std::isfinite(value)) dataError(i);
            // Past 15 digits the platform writes an exponent; the field needs the plain digits.
            QString fixed = std::fabs(value) >= 1e15 ? QString::number(value, 'f', decimals)
                                                     : core::formatFixed(value, decimals);
            if (separator != u'.' && decimals > 0) {
                const qsizetype at = fixed.indexOf(separator);
                if (at >= 0) fixed[at] = u'.';
            }
            return fixed.toLatin1();
        }
        case 'L': {
            const QByteArray upper = bytes.toUpper();
            if (upper == "TRUE" || upper == "YES") return "T";
            if (upper == "FALSE" || upper == "NO") return "F";
            return " ";
        }
        default:
            return bytes;
    }
}

void TDbf::setFieldBytes(int i, QByteArray bytes, const QString& shown) {
    requireFieldNo("SetFieldData", i);
    const int size = static_cast<quint8>(fields_[i - 1][16]);
    const char type = fields_[i - 1][11];
    const auto sizeError = [&](const QString& data, qsizetype dataSize) {
        return ED(QStringLiteral("SetFieldData: Недопустимый размер данных\rТаблица: ") + tableName_ +
                  QStringLiteral("\rРяд: %1, \rПоле №%2 - ").arg(recNo_).arg(i) + GetFieldName(i) +
                  QStringLiteral("\r    FieldSize:%1\r    FieldType:").arg(size) + QLatin1Char(type) +
                  QStringLiteral("\r    Data: ") + data + QStringLiteral("\r    DataSize: %1").arg(dataSize));
    };
    bytes = trimRight(bytes);
    if (bytes.size() > size && !(type == 'L' && bytes.size() <= 5)) {
        QString text = shown;
        while (!text.isEmpty() && text.back().unicode() <= 0x20) text.chop(1);
        throw sizeError(text, bytes.size());
    }
    if (!bytes.isEmpty()) {
        try {
            bytes = convertByType(i, bytes);
        } catch (const ED&) {
            throw;
        } catch (const core::Exception&) {
            dataError(i);
        }
        // A number whose decimals make it longer than its field is refused, never cut.
        if (bytes.size() > size) throw sizeError(QString::fromLatin1(bytes), bytes.size());
    }
    storeField(i, bytes);
}

void TDbf::storeField(int i, const QByteArray& bytes) {
    storeField(i, bytes.constData(), bytes.size());
}

void TDbf::storeField(int i, const char* data, qsizetype length) {
    const int size = static_cast<quint8>(fields_[i - 1][16]);
    const char type = fields_[i - 1][11];
    char* field = record_.data() + fieldOffset(i);
    // Numbers stand to the right, everything else to the left; bytes past the field's size are cut.
    const qsizetype used = std::min<qsizetype>(length, size);
    const qsizetype pad = size - used;
    if (type == 'F' || type == 'M' || type == 'N') {
        std::fill_n(field, pad, ' ');
        std::copy_n(data, used, field + pad);
    } else {
        std::copy_n(data, used, field);
        std::fill_n(field + used, pad, ' ');
    }
    modified_ = true;
}

bool TDbf::storeScaled(int i, double scaled) {
    const char type = fields_[i - 1][11];
    const int decimals = static_cast<quint8>(fields_[i - 1][17]);
    if ((type != 'N' && type != 'F') || decimals > kExactDecimals || !(std::fabs(scaled) < 1e15))
        return false;
    const auto k = static_cast<qint64>(scaled);
    const int size = static_cast<quint8>(fields_[i - 1][16]);
    const int length = fixedLength(k, decimals);
    if (length > size) return false;
    // Right-aligned straight into the record.
    char* field = record_.data() + fieldOffset(i);
    fixedDigitsBefore(k, decimals, field + size);
    std::fill_n(field, size - length, ' ');
    modified_ = true;
    return true;
}

bool TDbf::storeNumber(int i, double value) {
    const char type = fields_[i - 1][11];
    if ((type != 'N' && type != 'F') || !std::isfinite(value) || std::fabs(value) >= 1e15) return false;
    const int decimals = static_cast<quint8>(fields_[i - 1][17]);
    QString fixed = core::formatFixed(value, decimals);
    const QChar separator = core::formats().decimalSeparator;
    if (separator != u'.' && decimals > 0) {
        const qsizetype at = fixed.indexOf(separator);
        if (at >= 0) fixed[at] = u'.';
    }
    const QByteArray bytes = fixed.toLatin1();
    if (bytes.size() > static_cast<quint8>(fields_[i - 1][16])) return false;
    storeField(i, bytes);
    return true;
}

void TDbf::SetFieldData(int i, const QString& text) {
    setFieldBytes(i, core::toAnsi(text), text);
}

void TDbf::SetFieldDataSmart(const QString& name, const core::Variant& value) {
    requireOpen("SetFieldData");
    const int i = GetFieldNo(name);
    if (i == 0) throw ED(QStringLiteral("SetFieldData: Неверное имя поля: ") + name);
    SetFieldDataSmart(i, value);
}

void TDbf::SetFieldDataSmart(int i, const core::Variant& value) {
    if (!active_ || i < 1 || i > fieldCount_) requireFieldNo("SetFieldData", i);
    const char type = fields_[i - 1][11];
    switch (value.type()) {
        case core::VarType::Text: {
            const QString& text = *value.textIf();
            const int size = static_cast<quint8>(fields_[i - 1][16]);
            if (type == 'C' && text.size() <= size) {
                // Into the record as it is encoded (one byte for each unit), without trailing blanks and
                // control characters.
                char* field = record_.data() + fieldOffset(i);
                codePage_ == TCodePage::OEM ? core::toOem(text, field) : core::toAnsi(text, field);
                qsizetype length = text.size();
                while (length > 0 && static_cast<quint8>(field[length - 1]) <= 0x20) --length;
                std::fill(field + length, field + size, ' ');
                modified_ = true;
                return;
            }
            QByteArray bytes = codePage_ == TCodePage::OEM ? core::toOem(text) : core::toAnsi(text);
            if (type == 'C') {
                // A longer text whose tail is blanks fits without them; any other takes the general
                // path, which refuses it.
                qsizetype length = bytes.size();
                while (length > 0 && static_cast<quint8>(bytes[length - 1]) <= 0x20) --length;
                if (length <= size) {
                    storeField(i, bytes.constData(), length);
                    return;
                }
            }
            setFieldBytes(i, std::move(bytes), text);
            return;
        }
        case core::VarType::DateTime: {
            const core::DateTime moment = value.toDateTime();
            if (type == 'D') {
                // Straight from the day number: the two-digit window would move years before 1951.
                int year = 0, month = 0, day = 0;
                if (moment.value() >= kFirstDateDay && moment.value() < kEndDateDay) {
                    civilDate(moment.dayNumber(), year, month, day);
                } else {
                    const QDate date = moment.date();
                    if (!date.isValid()) dataError(i);
                    date.getDate(&year, &month, &day);
                }
                if (year < 1000 || year > 9999) dataError(i);
                char digits[8];
                std::memcpy(digits, kDigitPairs + 2 * (year / 100), 2);
                std::memcpy(digits + 2, kDigitPairs + 2 * (year % 100), 2);
                std::memcpy(digits + 4, kDigitPairs + 2 * month, 2);
                std::memcpy(digits + 6, kDigitPairs + 2 * day, 2);
                if (static_cast<quint8>(fields_[i - 1][16]) == 8) {
                    // The field's own size: one fixed copy.
                    std::memcpy(record_.data() + fieldOffset(i), digits, 8);
                    modified_ = true;
                } else {
                    storeField(i, digits, 8);
                }
                return;
            }
            SetFieldData(i, moment.date().toString(QStringLiteral("dd.MM.yy")));
            return;
        }
        case core::VarType::Double: {
            const int decimals = static_cast<quint8>(fields_[i - 1][17]);
            const double scale = powerOfTen(decimals);
            const double scaled = roundHalfEven(value.toDouble() * scale);
            // The scale is at least 1: the rounded number is finite where the scaled one is.
            if (!std::isfinite(scaled)) dataError(i);
            if (storeScaled(i, scaled)) return;
            const double rounded = scaled / scale;
            if (storeNumber(i, rounded)) return;
            SetFieldData(i, std::fabs(rounded) >= 1e15 ? QString::number(rounded, 'f', decimals)
                                                       : core::formatFixed(rounded, decimals));
            return;
        }
        case core::VarType::Int32:
            // Exact as a double: the same digits the text path would store.
            if (storeScaled(i, value.toDouble() * powerOfTen(static_cast<quint8>(fields_[i - 1][17]))) ||
                storeNumber(i, value.toDouble()))
                return;
            SetFieldData(i, value.toText());
            return;
        default:
            SetFieldData(i, value.toText());
    }
}

// ---- header

QDate TDbf::GetDbfDate() const {
    requireOpen("GetDbfDate");
    if (stampPending_) return today();
    return QDate(static_cast<quint8>(header_[1]) + 1900, static_cast<quint8>(header_[2]),
                 static_cast<quint8>(header_[3]));
}

void TDbf::stampDate(const QDate& date) {
    if (!date.isValid() || date.year() < 1900 || date.year() > 1900 + 255)
        throw ED(QStringLiteral("SetDbfDate: Неверное значение даты"));
    header_[1] = static_cast<char>(date.year() - 1900);
    header_[2] = static_cast<char>(date.month());
    header_[3] = static_cast<char>(date.day());
}

void TDbf::SetDbfDate(const QDate& date) {
    requireOpen("SetDbfDate");
    stampDate(date);
    stampPending_ = false;
    if (!stream_.writeAt(1, header_.data() + 1, 3))
        throw ED(QStringLiteral("SetDbfDate: Ошибка записи в заголовок файла"));
}

void TDbf::SetCodePage(TCodePage cp) {
    const ED failure(QStringLiteral("CodePage: Ошибка записи в заголовок файла"));
    if (!active_) throw failure;
    const char driver = cp == TCodePage::OEM ? kOemDriver : cp == TCodePage::ANSI ? kAnsiDriver : '\0';
    if (!stream_.writeAt(29, &driver, 1)) throw failure;
    header_[29] = driver;
    codePage_ = cp;
}

void TDbf::WriteHeader() {
    requireOpen("WriteHeader");
    stampDate(today());
    stampPending_ = false;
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
    RewriteTable();
}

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
        if (j > n) break;
        if (!writeRecordAt(k, next.data())) throw writeFailure;
        next[0] = kDeleted;
        if (!writeRecordAt(j, next.data())) throw writeFailure;
        ++kept;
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
    const qint64 used = headerLength() + static_cast<qint64>(recordCount_) * recordLength() + 1;
    QByteArray bytes(used, '\0');
    if (!stream_.readAt(0, bytes.data(), used) || copy.write(bytes) != used || !copy.flush()) throw failure;
    copy.setPermissions(QFile::permissions(name));
    copy.close();

    Close();
    tableName_ = name;
    if (!replaceTableFile(copy.fileName(), name)) {
        // The table is as it was; the copy goes with `copy`.
        Open();
        throw failure;
    }
    copy.setAutoRemove(false);
    Open();
}

// ---- text utilities

QByteArray TDbf::PadLeft(const QByteArray& text, int n) {
    return text.size() >= n ? text : QByteArray(n - text.size(), ' ') + text;
}

QByteArray TDbf::PadRight(const QByteArray& text, int n) {
    return text.size() >= n ? text : text + QByteArray(n - text.size(), ' ');
}

QByteArray TDbf::TrimSpaces(const QByteArray& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    return text.mid(begin, end - begin);
}

void TDbf::Translate(const QByteArray& source, QByteArray& result, bool toOem) {
    result = toOem ? core::toOem(core::fromAnsi(source)) : core::toAnsi(core::fromOem(source));
}

}  // namespace Dbf
