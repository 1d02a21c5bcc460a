#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/ui/Translations.h"

namespace ui {

NumberEdit::NumberEdit(int decimals, QWidget* parent) : QDoubleSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDecimals(decimals);
    // No bounds of its own: the fields it serves take any value their owner accepts.
    setRange(-1e15, 1e15);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    setDisplayFormat(decimals > 0 ? QStringLiteral(",0.") + QString(decimals, u'0') : QStringLiteral(",0"));
    // A key taken or a value set ends a refusal: the field holds what the user now sees as chosen.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { refusalPending_ = false; });
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] { refusalPending_ = false; });
}

void NumberEdit::requireTaken() {
    if (!refusalPending_) return;
    setFocus();
    throw core::Exception(refusal_);
}

void NumberEdit::setDisplayFormat(const QString& pattern) {
    pattern_ = pattern;
    // Shows the value again in the new pattern.
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

QString NumberEdit::textFromValue(double value) const {
    return core::formatFloat(pattern_, value);
}

bool NumberEdit::parse(const QString& text, double& value) {
    QString t = text;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(core::formats().thousandSeparator);
    if (t.isEmpty()) {
        value = 0.0;
        return true;
    }
    t.replace(u',', u'.');
    if (core::formats().decimalSeparator != u'.') t.replace(u'.', core::formats().decimalSeparator);
    return core::tryStrToFloat(t, value);
}

QString NumberEdit::numberPart(const QString& text) const {
    const QString zero = textFromValue(0.0);
    qsizetype end = zero.size();
    while (end > 0 && !zero[end - 1].isDigit()) --end;
    const QString suffix = zero.mid(end);
    return !suffix.isEmpty() && text.endsWith(suffix) ? text.chopped(suffix.size()) : text;
}

double NumberEdit::valueFromText(const QString& text) const {
    double v = 0.0;
    return parse(numberPart(text), v) ? v : value();
}

QValidator::State NumberEdit::validate(QString& text, int&) const {
    // The pattern's text after the number (a currency name) is the field's own, not typed.
    const QString input = numberPart(text);
    // No more decimals than the edit keeps (none at all for whole numbers), as the platform's edit.
    const qsizetype point = std::max(input.lastIndexOf(u'.'), input.lastIndexOf(u','));
    if (point >= 0 && (decimals() == 0 || input.size() - point - 1 > decimals())) return QValidator::Invalid;
    const bool russian = Translations::language() != kLanguageUkrainian;
    // A refused minus is a rule for typed keys: the text of a value the program set stands.
    const bool ownText = typedMinusRefused_ && input == numberPart(textFromValue(value()));
    if ((minimum() >= 0 || typedMinusRefused_) && !ownText && input.contains(u'-')) {
        refuse(russian ? QStringLiteral("Отрицательное значение здесь недопустимо")
                       : QStringLiteral("Від'ємне значення тут неприпустиме"));
        return QValidator::Invalid;
    }
    double v = 0.0;
    if (parse(input, v)) {
        if (v >= minimum() && v <= maximum()) return QValidator::Acceptable;
        // The range the user may type: a field that refuses a typed minus takes nothing below zero.
        const QString low = textFromValue(typedMinusRefused_ ? std::max(0.0, minimum()) : minimum());
        const QString high = textFromValue(maximum());
        refuse(russian ? QStringLiteral("Значение должно быть от %1 до %2").arg(low, high)
                       : QStringLiteral("Значення має бути від %1 до %2").arg(low, high));
        return QValidator::Invalid;
    }
    // A sign or a point typed first is on its way to a number.
    const QString t = input.trimmed();
    if (t == u"-" || t == u"+" || t == u"." || t == u"," || t == u"-." || t == u"-,")
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

void NumberEdit::refuse(const QString& message) const {
    // Texts the program sets are within the range and keep their sign, so only typed keys come here.
    refusal_ = message;
    refusalPending_ = true;
    QApplication::beep();
    auto* self = const_cast<NumberEdit*>(this);
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, self);
    emit self->refused(message);
}

}  // namespace ui
