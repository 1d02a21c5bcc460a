/*
 * Stateless arithmetic on the values passed in: rateMoney and penaltyMoney take the loan in
 * hundredths and return unrounded units, while roundToUnit stays in hundredths throughout.
 */
#include "u_ContractTerms.h"

#include <cmath>
#include <limits>

#include "kv_Money100.h"
#include "platform/core/Exception.h"

namespace TolvLogic::ContractTerms {

double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

bool fitsColumn(double units, double scale) {
    return std::isfinite(units) && std::fabs(units) * scale <= double(std::numeric_limits<qint32>::max());
}

int termDays(const QString& text) {
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : 0;
}

double wholePerc(double dayPerc, int days) {
    return days > 0 ? round2(dayPerc * days) : 0;
}

// Rounding makes this no exact inverse of wholePerc: 10 percent over 30 days gives 0.33, which
// leads back to 9.9.
double dayPerc(double wholePerc, int days) {
    return days > 0 ? round2(wholePerc / days) : 0;
}

double rateMoney(double perc, qint64 depositSum) {
    return perc * Money100::fromHundredths(depositSum) / 100.0;
}

double penaltyMoney(double penaltyPerc, qint64 depositSum, bool fromReturnSum, double wholePerc) {
    double money = rateMoney(penaltyPerc, depositSum);
    if (fromReturnSum) money *= 1.0 + wholePerc / 100.0;
    return money;
}

// An exact half goes to the even unit: 250 becomes 200, while 350 becomes 400.
qint64 roundToUnit(qint64 hundredths) {
    const qint64 whole = hundredths / 100;
    const qint64 frac = hundredths % 100;
    qint64 units = whole;
    if (frac > 50 || (frac == 50 && whole % 2 != 0)) ++units;
    return units * 100;
}

}  // namespace TolvLogic::ContractTerms
