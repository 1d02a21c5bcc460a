#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Words.h"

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
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { endRefusal(); });
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] { endRefusal(); });
}

void NumberEdit::requireTaken() {
    if (!refusalPending_) return;
    setFocus();
    throw core::Exception(refusal_);
}

void requireNumbersTaken(const QWidget& window) {
    for (NumberEdit* e : window.findChildren<NumberEdit*>()) {
        if (!e->isReadOnly() && e->isEnabled()) e->requireTaken();
    }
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
    const QString caption = captionOf(this);
    // A refused minus is a rule for typed keys: the text of a value the program set stands.
    const bool ownText = typedMinusRefused_ && input == numberPart(textFromValue(value()));
    if ((minimum() >= 0 || typedMinusRefused_) && !ownText && input.contains(u'-')) {
        refuse(caption.isEmpty() ? platformText("numberNegativeNoCaption")
                                 : fillIn(platformText("numberNegative"), {caption}));
        return QValidator::Invalid;
    }
    // A letter, or any other sign no number is written with, is refused as it is typed: skipped without a
    // word, "1e999" would read as 1999.
    const QChar thousands = core::formats().thousandSeparator;
    const bool foreign = std::any_of(input.begin(), input.end(), [thousands](QChar c) {
        return !c.isDigit() && !c.isSpace() && c != QChar(0x00A0) && c != thousands && c != u',' &&
               c != u'.' && c != u'-' && c != u'+';
    });
    const char* notANumber = caption.isEmpty() ? "numberTextNoCaption" : "numberText";
    if (foreign) {
        refuse(
            fillIn(platformText(notANumber), {typedSoFar(input).trimmed(), caption, textFromValue(value())}));
        letterRefused_ = true;
        return QValidator::Invalid;
    }
    double v = 0.0;
    if (parse(input, v)) {
        if (v >= minimum() && v <= maximum()) {
            // Digits typed on after a refused letter are taken, and the refusal stands naming the whole
            // text typed: the number the field holds then is not the one the keys wrote.
            const bool typedOn =
                refusalPending_ && letterRefused_ && input.size() > taken_.size() && input.startsWith(taken_);
            if (typedOn && text == textFromValue(v)) {
                // The field showing what it holds in its own pattern as it loses the focus: no key, and the
                // refusal stands naming what was typed.
                heldText_ = text;
            } else if (typedOn) {
                heldText_ = text;
                refuse(fillIn(platformText(notANumber),
                              {typedSoFar(input).trimmed(), caption, textFromValue(v)}),
                       false);
            } else if (text != heldText_) {
                // The spin box reads a text it took once more: that is no new key and ends nothing.
                heldText_.clear();
            }
            taken_ = input;
            return QValidator::Acceptable;
        }
        const QString typed = typedSoFar(input);
        // The range the user may type: a field that refuses a typed minus takes nothing below zero.
        const QString low = textFromValue(typedMinusRefused_ ? std::max(0.0, minimum()) : minimum());
        const QString high = textFromValue(maximum());
        refuse(fillIn(platformText(caption.isEmpty() ? "numberRangeNoCaption" : "numberRange"),
                      {typed.trimmed(), caption, low, high, textFromValue(value())}));
        return QValidator::Invalid;
    }
    // A sign or a point typed first is on its way to a number.
    const QString t = input.trimmed();
    if (t == u"-" || t == u"+" || t == u"." || t == u"," || t == u"-." || t == u"-,") {
        taken_ = input;
        return QValidator::Intermediate;
    }
    return QValidator::Invalid;
}

QString NumberEdit::typedSoFar(const QString& input) const {
    // The whole text the keys would have made: keys typed on at the end after a refusal add to it, though
    // the field took none of them.
    QString typed = input;
    if (refusalPending_ && !refusedTyped_.isEmpty() && input.size() > taken_.size() &&
        input.startsWith(taken_))
        typed = refusedTyped_ + input.mid(taken_.size());
    refusedTyped_ = typed;
    return typed;
}

void NumberEdit::refuse(const QString& message, bool beep) const {
    // Texts the program sets are within the range and keep their sign, so only typed keys come here.
    refusal_ = message;
    refusalPending_ = true;
    if (beep) QApplication::beep();
    auto* self = const_cast<NumberEdit*>(this);
    // Red until a key is taken: the field shows what it holds, which is not what was typed.
    if (!marked_) {
        lookBeforeRefusal_ = textLook(this);
        marked_ = true;
        setTextLook(self, TextLook::Red);
    }
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, self);
    emit self->refused(message);
}

void NumberEdit::endRefusal() {
    // The text taken with a refused letter standing keeps the refusal; any other change ends it.
    if (refusalPending_ && !heldText_.isEmpty() && lineEdit()->text() == heldText_) return;
    heldText_.clear();
    letterRefused_ = false;
    refusalPending_ = false;
    refusedTyped_.clear();
    if (!marked_) return;
    marked_ = false;
    setTextLook(this, lookBeforeRefusal_);
}

}  // namespace ui
