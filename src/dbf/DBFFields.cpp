// The fields of the current record: their definitions as the header gives them, their values read as
// texts, and values of every kind put into them in the forms dBase keeps (numbers right-aligned in
// fixed decimals, dates as yyyymmdd, truth values as one letter).
#include <QDate>
#include <array>
#include <cmath>
#include <cstring>

#include "DBF.h"
#include "platform/core/CodePage.h"
#include "platform/core/Formats.h"

namespace Dbf {

namespace {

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

}  // namespace Dbf
