/*
 * Puts dates into Russian words, separate text parts and file-name stamps. Both month-name
 * functions share one lookup over constant tables, and the date-in-words functions take their
 * genitive names from it. The only changeable state is a replaceable clock, which the stamp
 * function asks when it is given a zero date-time.
 */
#include "kv_DateUtl.h"

#include <array>

#include "kv_StampClock.h"

namespace utl::DateUtl {

namespace {

// Returned by reference so that setStampClock can swap the stored clock in place; it starts out
// empty.
StampClock& stampClock() {
    static StampClock clock;
    return clock;
}

struct MonthNames {
    const char* nominative;
    const char* genitive;
};

constexpr std::array<MonthNames, 12> kRussian{{
    {"январь", "января"},
    {"февраль", "февраля"},
    {"март", "марта"},
    {"апрель", "апреля"},
    {"май", "мая"},
    {"июнь", "июня"},
    {"июль", "июля"},
    {"август", "августа"},
    {"сентябрь", "сентября"},
    {"октябрь", "октября"},
    {"ноябрь", "ноября"},
    {"декабрь", "декабря"},
}};

constexpr std::array<MonthNames, 12> kUkrainian{{
    {"січень", "січня"},
    {"лютий", "лютого"},
    {"березень", "березня"},
    {"квітень", "квітня"},
    {"травень", "травня"},
    {"червень", "червня"},
    {"липень", "липня"},
    {"серпень", "серпня"},
    {"вересень", "вересня"},
    {"жовтень", "жовтня"},
    {"листопад", "листопада"},
    {"грудень", "грудня"},
}};

QString monthName(const std::array<MonthNames, 12>& names, int month, bool genitive) {
    // Guards the index month - 1 below; QDate gives month 0 for an invalid date, which ends here
    // as an empty name.
    if (month < 1 || month > 12) return QString();
    const MonthNames& m = names[month - 1];
    return QString::fromUtf8(genitive ? m.genitive : m.nominative);
}

QString twoDigits(int n) {
    // Pads 5 to "05"; a longer number is not cut.
    return QString::number(n).rightJustified(2, u'0');
}

}  // namespace

QString monthNameRu(int month, bool genitive) {
    return monthName(kRussian, month, genitive);
}

QString monthNameUk(int month, bool genitive) {
    return monthName(kUkrainian, month, genitive);
}

QString dateToText(core::DateTime date) {
    const QDate d = date.date();
    return twoDigits(d.day()) + u' ' + monthNameRu(d.month(), true) + u' ' + QString::number(d.year());
}

DateStr dateToDateStr(core::DateTime date) {
    const QDate d = date.date();
    DateStr s;
    s.day = twoDigits(d.day());
    s.month = twoDigits(d.month());
    s.monthName = monthNameRu(d.month(), true);
    s.year2 = yearStr(d.year(), 2);
    s.year4 = yearStr(d.year(), 4);
    s.text = s.day + u' ' + s.monthName + u' ' + s.year4;
    return s;
}

QString yearStr(int year, int width) {
    const QString text = QString::number(year);
    // Any width other than 2 gives the whole number, unpadded.
    return width == 2 ? text.mid(2, 2) : text;
}

QString dateTimeStamp(core::DateTime dateTime, bool withTime) {
    if (dateTime.isZero()) dateTime = stampClock() ? stampClock()() : core::DateTime::now();
    const QDateTime moment = dateTime.toQDateTime();
    const QDate d = moment.date();
    QString text = QString::number(d.year()) + u'-' + twoDigits(d.month()) + u'-' + twoDigits(d.day());
    if (withTime) {
        const QTime t = moment.time();
        // Hyphens stand between the time parts because Windows file names cannot hold colons.
        text += u'_' + twoDigits(t.hour()) + u'-' + twoDigits(t.minute()) + u'-' + twoDigits(t.second());
    }
    return text;
}

StampClock setStampClock(StampClock clock) {
    // After the swap the parameter holds the previous clock, so the caller can put it back later;
    // installing an empty one returns stamps to the system time.
    std::swap(stampClock(), clock);
    return clock;
}

}  // namespace utl::DateUtl
