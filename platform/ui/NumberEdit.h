#pragma once
// The number edit of the forms, our stand-in for the platform's currency and calculator edits: a line
// without spin arrows that shows its value in a number pattern of the process formats (thousands
// grouped, a fixed count of decimals) and reads what the user types with "," or "." as the decimal
// point and blanks between the thousands. An emptied field reads as 0.
// A key that would take the text outside the range (a minus where no negative value is allowed, a digit
// past the largest value), past the decimals the field keeps, or make it no number (a letter, a second
// decimal mark) is refused visibly: the field says why beside itself, naming its caption, the whole text
// the keys typed would have made and what the field still holds, turns its text red and raises refused;
// the keys after it are taken as usual, so the field never shows another number than the keys it took. A
// refusal stands until a key is taken or the program sets a value, but for digits typed on at the end after a
// refused letter or mark ("1e999" is no 1999, "1.5" no 15): a form's save asks requireNumbersTaken, so a
// number cut short or made by skipping refused keys is never saved as if it were the one typed.

#include <QDoubleSpinBox>
#include <optional>

#include "platform/data/NumberRule.h"

#include "platform/ui/Looks.h"

namespace ui {

// The text the keys typed into a field would have made while the field refuses some of them: a key typed on
// at the end, or at the place of the refused key (the field gave back its text and selection), adds to it,
// though the field took none of them; any other key starts it again from the text the key made.
class TypedKeys {
public:
    // The whole text typed, for the text the key made (input) of the text the field took last.
    QString typed(const QString& taken, const QString& input, bool refusalStands);
    // Whether the key that made the input types on after the refused keys at the end, or in the place of the
    // refused key when inPlace: the text it makes is then no number the user typed.
    bool continues(const QString& taken, const QString& input, bool inPlace) const;

private:
    struct Change {
        qsizetype at;
        QString removed;
        QString put;
        bool atTheEnd;
    };
    static Change changeOf(const QString& taken, const QString& input);

    QString typed_;
    // Where the last key judged changed the text taken, and what it took away there.
    qsizetype at_ = -1;
    QString removed_;
};

// The keys pressed in a field (at the field and at its line), and the clicks into it and the times it took
// the focus, so that a refusal kept for the text one key made ends with the next key, one that makes the same
// text again ("5" typed anew after «-5») too.
class KeyCount : public QObject {
public:
    KeyCount(QWidget& field, QWidget& line);
    int count() const { return count_; }
    // The text of the last key pressed.
    const QString& lastText() const { return lastText_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_ = 0;
    QString lastText_;
};

// The keys typed after a refused lone minus: a field that refuses a minus refuses the number the digits after
// it make too («-5» typed, 5 shown), naming all that was typed, whatever text those digits replaced.
class TypedAfterMinus {
public:
    // A refusal of the text typed so far, at the key counted.
    void refused(const QString& typed, const KeyCount& keys);
    // With a digit or a decimal mark typed right after the minus or its digits: all typed since the minus;
    // empty for a key counted before (the text read once more), and for any other key, which ends it.
    QString takes(const KeyCount& keys);
    void end() { text_.clear(); }

private:
    QString text_;
    int key_ = -1;
};

class NumberEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    // Decimals kept; the display pattern defaults to thousands grouped and that many decimals
    // (",0.00" for two, ",0" for none).
    explicit NumberEdit(int decimals, QWidget* parent = nullptr);

    // A pattern of core::formatFloat (",0.0000##" ...).
    void setDisplayFormat(const QString& pattern);
    QString displayFormat() const { return pattern_; }

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

    // The number a text stands for; false when it stands for none. Empty text stands for 0.
    static bool parse(const QString& text, double& value);

    // Keys that would make the value negative are refused (the program may still set one): for fields
    // whose sign the form decides itself.
    void setTypedMinusRefused(bool on) { typedMinusRefused_ = on; }
    // A typed minus is taken and the form keeps the number's absolute value: the range the field states
    // starts at zero.
    void setTypedMinusDropped(bool on);

    // What the column the field stores into may hold, said once with the column: its decimals and range,
    // and a typed minus refused where the column holds nothing below zero (unless the form keeps a typed
    // number's absolute value).
    void setRule(const data::NumberRule& rule);
    // The rule set, else the field's range and decimals, unsaid.
    data::NumberRule rule() const;

    // Why the last refused key was refused (empty when none was); cleared by clearRefusal.
    QString lastRefusal() const { return refusal_.words(); }
    void clearRefusal() { refusal_.forgetWords(); }
    // Whether the last key typed was refused and nothing was taken since.
    bool refusalPending() const { return refusal_.standing(); }

signals:
    // A key was refused for the value's range; the text says why, in the interface language.
    void refused(const QString& message);

private:
    // Raises the refusal's message with the focus on the field while a refusal stands: asked of a whole
    // window at its save, never of a field alone, so that no field of a save is left out.
    void requireTaken();
    friend void requireNumbersTaken(const QWidget& window);

    void refuse(const QString& message, bool beep = true) const;
    // A refusal of a key that the digits typed on after it skip: they keep it standing.
    void refuseSkipped(const QString& message) const;
    // The text the keys typed would have made, kept for the keys that follow a refusal.
    QString typedSoFar(const QString& input) const;
    // Why the field does not take the text typed, in the interface language, with what it holds.
    QString refusalWords(const QString& typed, const QString& holds) const;
    void endRefusal();
    // The text without the pattern's own text after the number (" грн." of a money pattern).
    QString numberPart(const QString& text) const;

    QString pattern_;
    std::optional<data::NumberRule> rule_;
    bool typedMinusRefused_ = false;
    bool typedMinusDropped_ = false;
    // The last text taken as typed, and the number the refused keys since would have made.
    mutable QString taken_;
    mutable TypedKeys typedKeys_;
    // A key was refused that the digits typed on after it would skip (a letter, a decimal mark, a decimal
    // past the field's), and the text those digits made (which keeps the refusal).
    mutable bool skippedRefused_ = false;
    mutable QString heldText_;
    KeyCount* keys_;
    mutable int heldAtKey_ = -1;
    mutable TypedAfterMinus afterMinus_;
    mutable FieldRefusal refusal_;
};

// Raises the refusal of the first number field of the window the user may type into (a number edit or a
// combo of whole numbers, enabled, not read-only, not hidden by the window, on a page shown or not) that did
// not take what was typed, with the focus on it: a save asks it (ui::Form::onSave) so that none of its
// numbers is stored other than typed.
void requireNumbersTaken(const QWidget& window);

}  // namespace ui
