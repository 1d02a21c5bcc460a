#include "platform/ui/NumberEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/NumberRule.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Words.h"

namespace ui {

KeyCount::KeyCount(QWidget& field, QWidget& line) : QObject(&field) {
    field.installEventFilter(this);
    line.installEventFilter(this);
}

bool KeyCount::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        ++count_;
        lastText_ = static_cast<QKeyEvent*>(event)->text();
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        // A click into the field, or coming back to it, starts what is typed next anew.
        ++count_;
        lastText_.clear();
    }
    return false;
}

void TypedAfterMinus::refused(const QString& typed, const KeyCount& keys) {
    text_ = typed.trimmed() == u"-" ? QStringLiteral("-") : QString();
    key_ = keys.count();
}

QString TypedAfterMinus::takes(const KeyCount& keys) {
    if (text_.isEmpty() || keys.count() == key_) return QString();
    // The next key only: a key refused between (a letter) started another text.
    const QString key = keys.lastText();
    if (keys.count() != key_ + 1 || key.size() != 1 || !(key[0].isDigit() || key == u"." || key == u",")) {
        text_.clear();
        return QString();
    }
    text_ += key;
    key_ = keys.count();
    return text_;
}

NumberEdit::NumberEdit(int decimals, QWidget* parent)
    : QDoubleSpinBox(parent), keys_(new KeyCount(*this, *lineEdit())) {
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
    refusal_.require(this);
    // Below the least its column means (a year 0, a time-out of 5 ms): typed on the way to a number, as
    // every first digit is, and refused once the window stores it.
    if (!rule_ || !rule_->said() || rule_->lowest() <= 0 || value() >= rule_->lowest()) return;
    const QString caption = captionOf(this);
    const QString typed = numberPart(lineEdit()->text()).trimmed();
    setFocus();
    if (typed.isEmpty() && !caption.isEmpty())
        throw core::Exception(fillIn(platformText("Missing"), {QString(), caption}));
    throw core::Exception(
        fillIn(platformText(caption.isEmpty() ? "numberOutsideNoCaption" : "numberOutside"),
               {typed, caption, textFromValue(rule_->lowest()), textFromValue(rule_->highest())}));
}

void requireNumbersTaken(const QWidget& window) {
    // A field the window hid itself is none of its fields now; one on a page not shown is.
    for (NumberEdit* e : window.findChildren<NumberEdit*>()) {
        if (!e->isReadOnly() && e->isEnabled() && !e->isHidden()) e->requireTaken();
    }
    for (DigitsCombo* c : window.findChildren<DigitsCombo*>()) {
        if (!c->pickOnly() && c->isEnabled() && !c->isHidden()) c->requireTaken();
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
    return data::readTypedNumber(t, value);
}

void NumberEdit::setRule(const data::NumberRule& rule) {
    rule_ = rule;
    if (rule.decimals() >= 0) setDecimals(rule.decimals());
    // A value below zero the program shows (an earlier row's) stands as it is; a typed one is refused,
    // unless the form keeps a typed number's absolute value.
    if (std::isfinite(rule.lowest()) && std::isfinite(rule.highest()))
        setRange(rule.negativeAllowed() ? rule.lowest() : -rule.highest(), rule.highest());
    typedMinusRefused_ = !rule.negativeAllowed() && !typedMinusDropped_;
}

data::NumberRule NumberEdit::rule() const {
    if (rule_) return *rule_;
    const bool minusTaken = minimum() < 0 && !typedMinusRefused_ && !typedMinusDropped_;
    return data::NumberRule::unsaid(decimals(), minusTaken ? minimum() : 0.0, maximum());
}

void NumberEdit::setTypedMinusDropped(bool on) {
    typedMinusDropped_ = on;
    if (on) typedMinusRefused_ = false;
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

namespace {

// A letter, or any other sign no number is written with.
bool hasForeignSign(const QString& text) {
    const QChar thousands = core::formats().thousandSeparator;
    return std::any_of(text.begin(), text.end(), [thousands](QChar c) {
        return !c.isDigit() && !c.isSpace() && c != QChar(0x00A0) && c != thousands && c != u',' &&
               c != u'.' && c != u'-' && c != u'+';
    });
}

}  // namespace

QValidator::State NumberEdit::validate(QString& text, int&) const {
    // The pattern's text after the number (a currency name) is the field's own, not typed.
    const QString input = numberPart(text);
    // The text of the value the program set stands as shown: only typed keys are refused.
    const bool ownText = input == numberPart(textFromValue(value()));
    const QString holds = textFromValue(value());
    // No more decimals than the edit keeps (none at all for whole numbers), as the platform's edit; told,
    // so that the digits past them are not lost without a word.
    const qsizetype written = data::decimalsWritten(input);
    if (written >= 0 && (decimals() == 0 || written > decimals())) {
        if (!ownText) refuseSkipped(refusalWords(typedSoFar(input), holds));
        return QValidator::Invalid;
    }
    // A refused minus is a rule for typed keys: the text of a value the program set stands. The digits typed
    // after it keep the refusal standing, naming all that was typed («-5»): 5 is not the number typed.
    if ((minimum() >= 0 || typedMinusRefused_) && !ownText && input.contains(u'-')) {
        const QString typed = typedSoFar(input);
        afterMinus_.refused(typed, *keys_);
        refuseSkipped(refusalWords(typed, holds));
        return QValidator::Invalid;
    }
    // A letter is refused as it is typed: skipped without a word, "1e999" would read as 1999.
    if (hasForeignSign(input)) {
        refuseSkipped(refusalWords(typedSoFar(input), holds));
        return QValidator::Invalid;
    }
    double v = 0.0;
    if (parse(input, v)) {
        if (v >= minimum() && v <= maximum()) {
            // Digits typed after a refused minus: the number they make is not the one typed.
            if (const QString typed = afterMinus_.takes(*keys_); !typed.isEmpty()) {
                heldText_ = text;
                heldAtKey_ = keys_->count();
                refuse(refusalWords(typed, textFromValue(v)), false);
                taken_ = input;
                return QValidator::Acceptable;
            }
            // Digits typed on after a refused letter or mark are taken, and the refusal stands naming the
            // whole text typed: the number the field holds then is not the one the keys wrote.
            const bool typedOn =
                refusal_.standing() && skippedRefused_ && typedKeys_.continues(taken_, input, false);
            double before = 0.0;
            if (typedOn && text == textFromValue(v) && parse(taken_, before) && before == v) {
                // The field showing what it holds in its own pattern as it loses the focus: no key, and the
                // refusal stands naming what was typed.
                heldText_ = text;
                heldAtKey_ = keys_->count();
            } else if (typedOn) {
                heldText_ = text;
                heldAtKey_ = keys_->count();
                refuse(refusalWords(typedSoFar(input), textFromValue(v)), false);
            } else if (text != heldText_) {
                // The spin box reads a text it took once more: that is no new key and ends nothing.
                heldText_.clear();
            }
            taken_ = input;
            return QValidator::Acceptable;
        }
        refuse(refusalWords(typedSoFar(input), holds));
        return QValidator::Invalid;
    }
    // A sign or a point typed first is on its way to a number.
    const QString t = input.trimmed();
    if (t == u"-" || t == u"+" || t == u"." || t == u"," || t == u"-." || t == u"-,") {
        taken_ = input;
        return QValidator::Intermediate;
    }
    // A second decimal mark, a sign inside the number: no number either.
    if (!ownText) refuseSkipped(refusalWords(typedSoFar(input), holds));
    return QValidator::Invalid;
}

void NumberEdit::refuseSkipped(const QString& message) const {
    refuse(message);
    skippedRefused_ = true;
}

QString NumberEdit::refusalWords(const QString& typed, const QString& holds) const {
    // The words judge the whole text typed, whichever of its keys was refused.
    const QString t = typed.trimmed();
    const QString caption = captionOf(this);
    const bool named = !caption.isEmpty();
    if ((minimum() >= 0 || typedMinusRefused_) && t.contains(u'-'))
        return named ? fillIn(platformText("Negative"), {t, caption})
                     : fillIn(platformText("numberNegativeNoCaption"), {t});
    double v = 0.0;
    const bool number = !hasForeignSign(t) && parse(t, v);
    const qsizetype written = data::decimalsWritten(t);
    if (number && written >= 0 && decimals() == 0)
        return fillIn(platformText(named ? "numberWhole" : "numberWholeNoCaption"), {t, caption, holds});
    if (number && written > decimals())
        return fillIn(platformText(named ? "numberDecimals" : "numberDecimalsNoCaption"),
                      {t, caption, QString::number(decimals()), holds});
    if (number && (v < minimum() || v > maximum())) {
        // The range the user may type: a field that refuses a typed minus, or keeps a typed number's
        // absolute value, takes nothing below zero.
        const double least = rule_ && rule_->said() && rule_->lowest() > 0 ? rule_->lowest()
                             : typedMinusRefused_ || typedMinusDropped_    ? std::max(0.0, minimum())
                                                                           : minimum();
        const QString low = textFromValue(least);
        return fillIn(platformText(named ? "numberRange" : "numberRangeNoCaption"),
                      {t, caption, low, textFromValue(maximum()), holds});
    }
    return fillIn(platformText(named ? "numberText" : "numberTextNoCaption"), {t, caption, holds});
}

TypedKeys::Change TypedKeys::changeOf(const QString& taken, const QString& input) {
    // What the key changed in the text taken: the text removed and the text put in at one place.
    qsizetype head = 0;
    while (head < taken.size() && head < input.size() && taken[head] == input[head]) ++head;
    qsizetype tail = 0;
    while (tail < taken.size() - head && tail < input.size() - head &&
           taken[taken.size() - 1 - tail] == input[input.size() - 1 - tail])
        ++tail;
    const QString removed = taken.mid(head, taken.size() - head - tail);
    return {head, removed, input.mid(head, input.size() - head - tail),
            removed.isEmpty() && tail == 0 && head == taken.size()};
}

bool TypedKeys::continues(const QString& taken, const QString& input, bool inPlace) const {
    const Change c = changeOf(taken, input);
    return !typed_.isEmpty() && !c.put.isEmpty() &&
           (c.atTheEnd || (inPlace && c.at == at_ && c.removed == removed_));
}

QString TypedKeys::typed(const QString& taken, const QString& input, bool refusalStands) {
    const bool typedOn = refusalStands && continues(taken, input, true);
    const Change c = changeOf(taken, input);
    typed_ = typedOn ? typed_ + c.put : input;
    at_ = c.at;
    removed_ = c.removed;
    return typed_;
}

QString NumberEdit::typedSoFar(const QString& input) const {
    return typedKeys_.typed(taken_, input, refusal_.standing());
}

void NumberEdit::refuse(const QString& message, bool beep) const {
    // Texts the program sets are within the range and keep their sign, so only typed keys come here.
    auto* self = const_cast<NumberEdit*>(this);
    refusal_.raise(self, message, beep);
    emit self->refused(message);
}

void NumberEdit::endRefusal() {
    // The text taken with a refused letter standing keeps the refusal; any other change ends it.
    if (refusal_.standing() && !heldText_.isEmpty() && lineEdit()->text() == heldText_ &&
        heldAtKey_ == keys_->count())
        return;
    heldText_.clear();
    afterMinus_.end();
    skippedRefused_ = false;
    refusal_.end(this);
}

}  // namespace ui
