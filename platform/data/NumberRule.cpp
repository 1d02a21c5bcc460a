/*
 * Judges a typed number against a column's range and decimals. read converts the text with
 * readTypedNumber, then checks sign, decimals and range in that order and reports the first that
 * fails.
 */
#include "platform/data/NumberRule.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Formats.h"

namespace data {

NumberRule NumberRule::notNegative(int decimals, double highest) {
    return NumberRule(decimals, 0, highest, true);
}

NumberRule NumberRule::signedValue(int decimals, double highest) {
    return NumberRule(decimals, -highest, highest, true);
}

NumberRule NumberRule::within(int decimals, double lowest, double highest) {
    return NumberRule(decimals, lowest, highest, true);
}

NumberRule NumberRule::unsaid(int decimals, double lowest, double highest) {
    return NumberRule(decimals, lowest, highest, false);
}

bool readTypedNumber(const QString& text, double& value) {
    QString t = text;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(core::formats().thousandSeparator);
    if (t.isEmpty()) return false;
    // Only digits, the marks and a sign: an exponent typed would make "1e999" a number past any column.
    const bool foreign = std::any_of(t.begin(), t.end(), [](QChar c) {
        return !c.isDigit() && c != u',' && c != u'.' && c != u'-' && c != u'+';
    });
    if (foreign) return false;
    // Both marks are folded into one and then into the configured one, so a second mark of either
    // kind makes the conversion fail.
    t.replace(u',', u'.');
    if (core::formats().decimalSeparator != u'.') t.replace(u'.', core::formats().decimalSeparator);
    return core::tryStrToFloat(t, value) && std::isfinite(value);
}

qsizetype decimalsWritten(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype point = std::max(t.lastIndexOf(u'.'), t.lastIndexOf(u','));
    // "1,25" gives 4 - 1 - 1 = 2, "5." gives 0 and "5" gives -1.
    return point < 0 ? -1 : t.size() - point - 1;
}

NumberRule::Reading NumberRule::read(const QString& typed) const {
    Reading r;
    const QString t = typed.trimmed();
    double v = 0;
    if (!readTypedNumber(t, v)) return r;
    // Set before the checks, so a refused number is still reported with its value.
    r.value = v;
    // The sign first: "-5" in a column of prices is a negative price, whatever its digits ("-0" is 0).
    if (lowest_ >= 0 && v < 0) {
        r.verdict = Verdict::Negative;
        return r;
    }
    if (decimals_ >= 0) {
        const qsizetype written = decimalsWritten(t);
        // Counts digits as written: with two decimals "1.250" is refused despite its final zero,
        // and with none even "5." is.
        if (written > decimals_ || (decimals_ == 0 && written >= 0)) {
            r.verdict = Verdict::Decimals;
            return r;
        }
    }
    r.verdict = v < lowest_ || v > highest_ ? Verdict::OutOfRange : Verdict::Taken;
    return r;
}

QString NumberRule::rangeWords() const {
    // One infinite bound is enough to leave the range without words.
    if (!std::isfinite(lowest_) || !std::isfinite(highest_)) return QString();
    const auto text = [this](double v) {
        return decimals_ >= 0 ? QString::number(v, 'f', decimals_) : QString::number(v, 'g', 15);
    };
    return text(lowest_) + QStringLiteral(" .. ") + text(highest_);
}

}  // namespace data
