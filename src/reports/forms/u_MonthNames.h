#pragma once
// The month names the report windows offer in their month lists.

#include <QString>

namespace TolvReports {

// The month (1 to 12) in the language (2 Ukrainian, else Russian).
inline QString monthName(int month, int language) {
    static const char16_t* const ru[] = {u"Январь",   u"Февраль", u"Март",   u"Апрель",
                                         u"Май",      u"Июнь",    u"Июль",   u"Август",
                                         u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    static const char16_t* const uk[] = {u"Січень",   u"Лютий",   u"Березень", u"Квітень",
                                         u"Травень",  u"Червень", u"Липень",   u"Серпень",
                                         u"Вересень", u"Жовтень", u"Листопад", u"Грудень"};
    if (month < 1 || month > 12) return QString();
    return QString::fromUtf16(language == 2 ? uk[month - 1] : ru[month - 1]);
}

}  // namespace TolvReports
