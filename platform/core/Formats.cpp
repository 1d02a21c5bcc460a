/*
 * Turns numbers and dates into text and back under one shared set of separators and date patterns,
 * which formats() returns by reference. The settings are read at the moment of the call, so a
 * change by setProcessFormats() or, for one scope, by ScopedDecimalSeparator counts from the next
 * call on. Doubles are first printed in exponent form, then cut and placed digit by digit. The
 * tryStr routines return false on failure and write their result only on success.
 */
#include "platform/core/Formats.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Exception.h"

namespace core {

FormatSettings& formats() {
    static FormatSettings settings;
    return settings;
}

// saved_ is read in the initializer, before the body overwrites the setting, so scopes can nest.
ScopedDecimalSeparator::ScopedDecimalSeparator(QChar separator) : saved_(formats().decimalSeparator) {
    formats().decimalSeparator = separator;
}

ScopedDecimalSeparator::~ScopedDecimalSeparator() {
    formats().decimalSeparator = saved_;
}

namespace {

// NaN and the infinities have no digits: printing a word or garbage in their place would pass for an amount.
void requireFinite(double value) {
    if (std::isnan(value)) throw Exception(QStringLiteral("Cannot format NaN (not a number) as a number"));
    if (std::isinf(value)) {
        throw Exception(QStringLiteral("Cannot format %1 infinity as a number")
                            .arg(value > 0 ? QStringLiteral("positive") : QStringLiteral("negative")));
    }
}

QString pad(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

int runLength(const QString& s, int i) {
    QChar c = s[i].toLower();
    int n = 1;
    while (i + n < s.size() && s[i + n].toLower() == c) ++n;
    return n;
}

}  // namespace

// Walks the pattern run by run: quoted text and separators are dealt with first, then the length
// of a run of one letter picks the padded or the plain form. For 5 March 2024 "d.mm.yy" gives
// "5.03.24"; a run of other characters is copied as it stands.
QString formatDateTime(const QString& pattern, DateTime value) {
    const QDate date = value.date();
    const QTime time = value.time();
    const FormatSettings& fs = formats();
    QString out;
    // Set by an hour and cleared by the next minutes, so the first "mm" after "hh" means minutes
    // and a later one the month again: "hh:mm dd.mm" at 14:30 on 5 March gives "14:30 05.03".
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            int end = pattern.indexOf(c, i + 1);
            if (end < 0) end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'/') {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        const int n = runLength(pattern, i);
        if (lc == u'd') {
            out += n >= 2 ? pad(date.day(), 2) : QString::number(date.day());
        } else if (lc == u'm' && !afterHour) {
            out += n >= 2 ? pad(date.month(), 2) : QString::number(date.month());
        } else if (lc == u'm' || lc == u'n') {
            out += n >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
            afterHour = false;
        } else if (lc == u'y') {
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
        } else if (lc == u'h') {
            out += n >= 2 ? pad(time.hour(), 2) : QString::number(time.hour());
            afterHour = true;
        } else if (lc == u's') {
            out += n >= 2 ? pad(time.second(), 2) : QString::number(time.second());
        } else if (lc == u'z') {
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
        } else {
            out += pattern.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString dateToStr(DateTime value) {
    return formatDateTime(formats().shortDateFormat, value);
}

QString timeToStr(DateTime value) {
    return formatDateTime(formats().longTimeFormat, value);
}

QString dateTimeToStr(DateTime value) {
    QString text = dateToStr(value);
    if (value.hasTime()) text += u' ' + timeToStr(value);
    return text;
}

// Prints the value with 15 significant digits, drops the trailing zeros and puts the decimal
// separator where the exponent says. 1234.5 prints as 1.23450000000000e+03, which leaves the
// digits 12345 and an exponent of 4, hence "1234.5".
QString floatToStr(double value) {
    requireFinite(value);
    // Also catches negative zero, which compares equal to 0.0 and would otherwise come out with a
    // minus.
    if (value == 0.0) return QStringLiteral("0");

    // Fifteen significant digits: d.dddddddddddddde±x
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    QString text = QString::fromLatin1(buf);
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    const int ePos = text.indexOf(u'e');
    QString digits = text.left(ePos).remove(u'.');
    const int exp10 = text.mid(ePos + 1).toInt();  // value = d.ddd * 10^exp10
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);

    const QChar sep = formats().decimalSeparator;
    const int exponent = exp10 + 1;  // value = 0.ddd * 10^exponent
    QString out;
    // 0.00015 has exponent -3 and stays plain, 0.000015 has -4 and becomes "1.5E-5", and 1E15 has
    // 16 and becomes "1E15".
    if (exponent > 15 || exponent < -3) {
        out = digits.left(1);
        if (digits.size() > 1) out += sep + digits.mid(1);
        out += u'E' + QString::number(exp10);
    } else if (exponent <= 0) {
        out = QStringLiteral("0") + sep + QString(-exponent, u'0') + digits;
    } else if (digits.size() <= exponent) {
        out = digits + QString(exponent - digits.size(), u'0');
    } else {
        out = digits.left(exponent) + sep + digits.mid(exponent);
    }
    return negative ? u'-' + out : out;
}

QString currToStr(qint64 tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest qint64, whose
    // positive counterpart does not fit the signed type.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(tenThousandths) : tenThousandths;
    QString out = QString::number(magnitude / 10000);
    // The remainder is padded to four places before its trailing zeros go, since 500 stands for
    // 0.05: "0500" becomes "05". A whole amount loses both the fraction and the separator.
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (!fraction.isEmpty()) out += formats().decimalSeparator + fraction;
    return negative ? u'-' + out : out;
}

namespace {

// The digits of |value| at the given decimals: the double is first taken to 18 significant digits,
// then cut to at most 15 significant digits (and the decimals asked), the last kept digit rounded
// half away from zero. Gives the integer digits and exactly `decimals` fraction digits.
void roundedDigits(double value, int decimals, QString& intDigits, QString& fracDigits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    const QString text = QString::fromLatin1(buf);
    const int ePos = text.indexOf(u'e');
    const QString all = text.left(ePos).remove(u'.');  // 18 digits: value = 0.<all> * 10^pointPos
    int pointPos = text.mid(ePos + 1).toInt() + 1;
    // The count of digits kept from the left, up to the last decimal asked for. 0.125 at two
    // decimals has pointPos 0, so keep is 2: "12" stays and the 5 behind it rounds it to "13".
    const int keep = std::min(15, pointPos + decimals);
    QString digits;
    if (keep >= 0) {
        digits = all.left(keep);
        if (keep < all.size() && all[keep] >= u'5') {
            int i = keep - 1;
            while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                // The carry ran off the front, because the kept digits were all nines or none was
                // kept. 9.99 at one decimal turns "99" into "100" and moves the point from 1 to 2,
                // giving 10.0; 0.006 at two decimals gives 0.01.
                digits.prepend(u'1');
                ++pointPos;
            }
        }
    }
    auto digitAt = [&](int i) { return i >= 0 && i < digits.size() ? digits[i] : QChar(u'0'); };
    intDigits.clear();
    for (int i = 0; i < pointPos; ++i) intDigits += digitAt(i);
    if (intDigits.isEmpty()) intDigits = QStringLiteral("0");
    fracDigits.clear();
    for (int i = 0; i < decimals; ++i) fracDigits += digitAt(pointPos + i);
}

}  // namespace

QString formatFixed(double value, int decimals) {
    requireFinite(value);
    if (std::fabs(value) >= 1e15) return floatToStr(value);
    decimals = std::clamp(decimals, 0, 18);
    QString intDigits, fracDigits;
    roundedDigits(value, decimals, intDigits, fracDigits);
    QString out = intDigits;
    if (decimals > 0) out += formats().decimalSeparator + fracDigits;
    // A plain scan: a pattern compiled for every number written dominated the unload's writing.
    const bool zero = std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // A negative value that rounds to nothing loses its minus: -0.004 at two decimals gives
    // "0.00".
    return value < 0 && !zero ? u'-' + out : out;
}

// Works in passes: split the pattern into sections, pick the one for the sign, count its
// placeholders, round the value to that many decimals, then write the section again with the
// number in it. "#,##0.00" turns 1234.5 into "1 234.50" with a blank as thousand separator.
QString formatFloat(const QString& pattern, double value) {
    requireFinite(value);
    // Split into sections outside quotes.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    if (pattern.isEmpty()) return floatToStr(value);

    QString section = sections[0];
    bool addMinus = value < 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        // A negative section shows the sign in its own way, with brackets for instance, so no
        // minus is added; an empty one falls back to the first section with a minus.
        addMinus = false;
    }

    // Read the placeholders of the section.
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool point = false, thousands = false;
    quote = QChar();
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            point = true;
        } else if (c == u',') {
            if (!point) thousands = true;
        } else if (c == u'0') {
            point ? ++fracZeros : ++intZeros;
        } else if (c == u'#') {
            if (point) ++fracHashes;
        }
    }
    QString intDigits, fracDigits;
    roundedDigits(value, fracZeros + fracHashes, intDigits, fracDigits);
    // The zero section is chosen by the rounded digits, so 0.004 under a two-decimal pattern
    // counts as zero. It holds no unquoted semicolon, so the call goes just one level deeper.
    if (sections.size() > 2 && !sections[2].isEmpty() &&
        !intDigits.contains(QRegularExpression(QStringLiteral("[1-9]"))) &&
        !fracDigits.contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        return formatFloat(sections[2], 0.0);
    }
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(u'0')) fracDigits.chop(1);
    // Without a forced integer digit a zero before the point is dropped: "#.00" writes 0.5 as
    // ".50".
    if (intDigits == QStringLiteral("0") && intZeros == 0) intDigits.clear();
    if (intDigits.size() < intZeros) intDigits = QString(intZeros - intDigits.size(), u'0') + intDigits;
    // Grouping comes after the padding so that forced zeros are grouped too: "0,000" writes 5 as
    // "0 005". It runs from the right, so an insertion does not shift the places still to come.
    if (thousands) {
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, formats().thousandSeparator);
    }
    QString number = intDigits;
    if (!fracDigits.isEmpty()) number += formats().decimalSeparator + fracDigits;

    // Rebuild the section: literals kept, the run of placeholders replaced by the number once.
    QString out;
    bool placed = false;
    quote = QChar();
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                out += c;
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (!placed) {
                out += number;
                placed = true;
            }
        } else {
            out += c;
        }
    }
    const bool zero = !number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return addMinus && !zero ? u'-' + out : out;
}

bool tryStrToInt64(const QString& text, qint64& result) {
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || t.startsWith(u'$')) {
        v = t.mid(t.startsWith(u'$') ? 1 : 2).toLongLong(&ok, 16);
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (ok) result = v;
    return ok;
}

bool tryStrToFloat(const QString& text, double& result) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar sep = formats().decimalSeparator;
    if (sep != u'.') {
        if (t.contains(u'.')) return false;
        t.replace(sep, u'.');
    }
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) result = v;
    return ok;
}

namespace {

// The order of day, month and year in the short date format, e.g. "dmy".
QString dateOrder() {
    // Keeps the first appearance of each letter: "yyyy/mm/dd" gives "ymd". A format lacking one of
    // the three falls back to "dmy", so the caller can count on three letters.
    QString order;
    for (QChar c : formats().shortDateFormat.toLower()) {
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c)) order += c;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

bool parseTime(const QString& text, QTime& time) {
    QStringList parts = text.split(formats().timeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    int msec = 0;
    if (parts.size() == 3 && parts[2].contains(u'.')) {
        const QStringList sec = parts[2].split(u'.');
        bool ok = false;
        // The fraction is cut or filled to three digits: "5" is 500 milliseconds, "1234" is 123.
        msec = sec.value(1).left(3).leftJustified(3, u'0').toInt(&ok);
        if (!ok) return false;
        parts[2] = sec[0];
    }
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return false;
    }
    time = QTime(values[0], values[1], values[2], msec);
    return time.isValid();
}

}  // namespace

// Splits the text at the first blank into date and time. A single word without the date separator
// is tried as a time; otherwise three date parts are needed, and a missing time means midnight.
bool tryStrToDateTime(const QString& text, DateTime& result) {
    const QString t = text.simplified();
    if (t.isEmpty()) return false;
    const int blank = t.indexOf(u' ');
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1);

    QTime time(0, 0);
    if (!datePart.contains(formats().dateSeparator) && timePart.isEmpty()) {
        if (!parseTime(datePart, time)) return false;
        result = DateTime::fromTime(time);
        return true;
    }
    const QStringList parts = datePart.split(formats().dateSeparator);
    if (parts.size() != 3) return false;
    const QString order = dateOrder();
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok) return false;
        switch (order[i].unicode()) {
            case 'd':
                day = v;
                break;
            case 'm':
                month = v;
                break;
            default:
                year = v;
                // The length of the text decides, not the value: "49" is 2049 and "50" is 1950,
                // while "0049" stays the year 49.
                if (parts[i].size() <= 2) year += year < 50 ? 2000 : 1900;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid()) return false;
    if (!timePart.isEmpty() && !parseTime(timePart, time)) return false;
    result = DateTime::fromDateTime(QDateTime(date, time));
    return true;
}

}  // namespace core

// Leaves thousandSeparator as it is. shortDateFormat matters for reading too, since dateOrder()
// takes the order of the date parts from it.
void setProcessFormats() {
    core::FormatSettings& fs = core::formats();
    fs.decimalSeparator = u'.';
    fs.dateSeparator = u'.';
    fs.timeSeparator = u':';
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:mm");
    fs.longTimeFormat = QStringLiteral("hh:mm:ss");
    fs.dateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
}
