/*
 * Turns typed text into numbers for two kinds of dataset field. Both install their formats and
 * text handlers at construction, and both set handlers go through typedNumber, which takes either
 * decimal mark. The money field then converts the amount to integer hundredths, while the float
 * field stores the parsed double. A refusal is thrown before setValue, so the field keeps its old
 * value.
 */
#include "kv_Money100Field.h"

#include <limits>

#include "kv_Money100.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"

namespace ufb {

namespace {

using Refusal = data::ConversionError::Refusal;

// Both marks become the process decimal separator, then the platform's conversion decides. An emptied
// text is no amount at all: such a field is cleared by the program only.
double typedNumber(const data::Field& field, const QString& text) {
    if (text.trimmed().isEmpty()) throw data::ConversionError(field, text, Refusal::Missing);
    const QChar sep = core::formats().decimalSeparator;
    QString t = text;
    t.replace(u',', sep).replace(u'.', sep);
    double value = 0;
    // The trim test refuses surrounding spaces even where the conversion itself would accept them.
    if (!core::tryStrToFloat(t, value) || t.trimmed() != t)
        throw data::ConversionError(field, text, Refusal::NotANumber);
    return value;
}

}  // namespace

TMoney100Field::TMoney100Field(data::FieldKind kind) : data::Field(data::DataType::Integer, 0, kind) {
    setDisplayFormat(QStringLiteral("0.00"));
    setEditFormat(QStringLiteral("0.00"));
    setOnGetText(&TMoney100Field::getMoneyText);
    setOnSetText(&TMoney100Field::setMoneyText);
}

bool TMoney100Field::isValidChar(QChar c) const {
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-';
}

// The ends come to -21474836.48 and 21474836.47, the same range setMoneyText names in its refusal.
data::NumberRule TMoney100Field::storageRule() const {
    return data::NumberRule::unsaid(2, Money100::fromHundredths(std::numeric_limits<qint32>::min()),
                                    Money100::fromHundredths(std::numeric_limits<qint32>::max()));
}

// The text is cleared before the null test, so a null field shows as empty and not as 0.00.
// Display and editing get the same text.
void TMoney100Field::getMoneyText(data::Field& sender, QString& text, bool) {
    text.clear();
    if (sender.isNull()) return;
    text = Money100::toStr(Money100::fromHundredths(sender.asLargeInt()), 2);
}

void TMoney100Field::setMoneyText(data::Field& sender, const QString& text) {
    const double amount = typedNumber(sender, text);
    qint32 hundredths = 0;
    try {
        hundredths = Money100::toHundredths(amount);
    } catch (const core::Exception&) {
        // The amounts kept as 32-bit hundredths.
        const auto amountOf = [](qint32 h) { return Money100::toStr(Money100::fromHundredths(h), 2); };
        throw data::ConversionError(sender, text, Refusal::OutOfRange,
                                    amountOf(std::numeric_limits<qint32>::min()) + QStringLiteral(" .. ") +
                                        amountOf(std::numeric_limits<qint32>::max()));
    }
    sender.setValue(hundredths);
}

TFloatFieldExt::TFloatFieldExt(int decimals) : data::Field(data::DataType::Float) {
    // Three decimals give "0.000"; a negative count is treated as zero.
    const QString format = QStringLiteral("0.") + QString(std::max(0, decimals), u'0');
    setDisplayFormat(format);
    setEditFormat(format);
    setOnSetText(&TFloatFieldExt::setFloatText);
}

bool TFloatFieldExt::isValidChar(QChar c) const {
    return c == u'.' || c == u',' || data::Field::isValidChar(c);
}

void TFloatFieldExt::setFloatText(data::Field& sender, const QString& text) {
    sender.setValue(typedNumber(sender, text));
}

}  // namespace ufb
