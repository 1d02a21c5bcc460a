#include "platform/ui/DigitsCombo.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "platform/ui/Looks.h"
#include "platform/ui/Words.h"

namespace ui {

// Guards every way into the text, pasting too, not only the keys.
class DigitsValidator : public QValidator {
public:
    DigitsValidator(const DigitsCombo& combo, QObject* parent) : QValidator(parent), combo_(combo) {}
    State validate(QString& input, int&) const override { return combo_.judge(input); }

private:
    const DigitsCombo& combo_;
};

DigitsCombo::DigitsCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Typed text is a value, never a new item.
    setInsertPolicy(QComboBox::NoInsert);
    guardDigits();
}

void DigitsCombo::guardDigits() {
    lineEdit()->setValidator(new DigitsValidator(*this, lineEdit()));
    keys_ = new KeyCount(*this, *lineEdit());
    // A key taken ends a refusal, but for digits typed on after it; so does a text the program sets.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { endRefusal(); });
    // The program's text is one no key made: a second change of the text at one count of the keys.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (keys_->count() == changedAtKey_) endRefusal();
        changedAtKey_ = keys_->count();
    });
}

void DigitsCombo::setPickOnly(bool pickOnly) {
    if (pickOnly == !isEditable()) return;
    setEditable(!pickOnly);
    if (!pickOnly) guardDigits();
}

int DigitsCombo::number() const {
    bool ok = false;
    const int n = currentText().toInt(&ok);
    return ok ? n : 0;
}

QValidator::State DigitsCombo::judge(const QString& input) const {
    const bool digits =
        std::all_of(input.begin(), input.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = true;
    const qint64 n = input.isEmpty() ? 0 : input.toLongLong(&fits);
    const QString caption = captionOf(this);
    const auto words = [&](const QString& typed, qint64 holds) {
        const bool isNumber = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
        const bool negative =
            typed.size() > 1 && typed.front() == u'-' &&
            std::all_of(typed.begin() + 1, typed.end(), [](QChar c) { return c.isDigit(); });
        if (negative)
            return caption.isEmpty() ? fillIn(platformText("numberNegativeNoCaption"), {typed})
                                     : fillIn(platformText("Negative"), {typed, caption});
        if (isNumber)
            return fillIn(
                platformText(caption.isEmpty() ? "numberRangeNoCaption" : "numberRange"),
                {typed, caption, QStringLiteral("0"), QString::number(most_), QString::number(holds)});
        return fillIn(platformText(caption.isEmpty() ? "numberTextNoCaption" : "numberText"),
                      {typed, caption, QString::number(holds)});
    };
    if (digits && fits && n <= most_) {
        // Digits typed after a refused minus: the number they make is not the one typed.
        if (const QString typed = afterMinus_.takes(*keys_); !typed.isEmpty()) {
            held_ = input;
            heldAtKey_ = keys_->count();
            refuse(words(typed, n), false);
            taken_ = input;
            return QValidator::Acceptable;
        }
        if (refusal_.standing() && typedKeys_.continues(taken_, input, false)) {
            // Digits typed on after a refused key are taken, and the refusal stands naming the whole text
            // typed: the number the combo holds then is not the one the keys wrote.
            held_ = input;
            heldAtKey_ = keys_->count();
            refuse(words(typedKeys_.typed(taken_, input, true), n), false);
        }
        taken_ = input;
        return QValidator::Acceptable;
    }
    const QString typed = typedKeys_.typed(taken_, input, refusal_.standing());
    afterMinus_.refused(typed, *keys_);
    refuse(words(typed, taken_.toLongLong()));
    return QValidator::Invalid;
}

void DigitsCombo::refuse(const QString& message, bool beep) const {
    auto* self = const_cast<DigitsCombo*>(this);
    refusal_.raise(self, message, beep);
    emit self->refused(message);
}

void DigitsCombo::endRefusal() {
    if (refusal_.standing() && !held_.isEmpty() && currentText() == held_ && heldAtKey_ == keys_->count())
        return;
    held_.clear();
    afterMinus_.end();
    refusal_.end(this);
}

void DigitsCombo::requireTaken() {
    refusal_.require(this);
}

}  // namespace ui
