#pragma once
// The combo of whole numbers typed or picked: its edit takes digits only (typing, pasting), so the text
// is always empty or a number; it may also be made a pick-only list of given items. A key it does not take
// (a letter, a sign, a digit past its largest number) is refused visibly, as a number edit refuses it: it
// says why beside itself, naming its caption, the whole text typed and what it still holds, and raises
// refused; the refusal stands while digits typed on after a refused letter make another number ("1e999"
// is no 1999), so that a window's save (requireNumbersTaken) never takes such a number as the one typed.

#include <QComboBox>
#include <limits>

#include "platform/ui/Looks.h"
#include "platform/ui/NumberEdit.h"

namespace ui {

class DigitsCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DigitsCombo(QWidget* parent = nullptr);

    // Pick-only: a choice among the items, nothing typed; otherwise digits may be typed as well.
    void setPickOnly(bool pickOnly);
    bool pickOnly() const { return !isEditable(); }

    // The number the text stands for; 0 for an empty text (or one too long for an int).
    int number() const;

    // The largest number typed keys may make.
    void setMaximum(qint64 most) { most_ = most; }
    // Why the last refused key was refused (empty when none was); whether that refusal stands.
    QString lastRefusal() const { return refusal_.words(); }
    bool refusalPending() const { return refusal_.standing(); }

signals:
    void refused(const QString& message);

private:
    friend class DigitsValidator;
    friend void requireNumbersTaken(const QWidget& window);
    void guardDigits();
    QValidator::State judge(const QString& input) const;
    void refuse(const QString& message, bool beep = true) const;
    void endRefusal();
    // Raises the standing refusal with the focus on the combo.
    void requireTaken();

    qint64 most_ = std::numeric_limits<int>::max();
    mutable QString taken_;
    mutable QString held_;  // the text digits typed on after a refusal made, which keeps it
    KeyCount* keys_ = nullptr;
    mutable int heldAtKey_ = -1;
    int changedAtKey_ = -1;
    mutable TypedAfterMinus afterMinus_;
    mutable TypedKeys typedKeys_;
    mutable FieldRefusal refusal_;
};

}  // namespace ui
