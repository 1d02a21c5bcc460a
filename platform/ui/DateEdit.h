#pragma once
// The date edit of the forms: a masked line "dd.mm.yyyy" whose empty state shows ".  ." between
// blanks and answers the date value 0, with optional spin buttons that step the date by a day and
// one signal for every change of the text. A text that is no date (31.02.2026, a half-typed one) stays
// as typed until the user mends it: leaving the field says so in a message that names the field, and
// setting the date the field already answers (0) leaves the text alone.
// Under the never-empty option a field that must always hold a date (a dialog's working date) takes
// back its last valid date instead: an emptied or half-typed text gives way when the field is left.
// Under the calendar-only option the date is picked in a calendar that drops down from a button; typing
// is refused and the spin buttons are off.

#include <QWidget>

#include "platform/core/DateTime.h"

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace ui {

class DateEdit : public QWidget {
    Q_OBJECT
    // Declared so that the read-only look reaches the edit inside (ui::setReadOnlyLook).
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date shown; 0 when the field is empty or holds no valid date.
    core::DateTime date() const;
    // 0 empties the field; the time of day is dropped. The date the field already answers leaves its
    // text as it is, so a text that is no date is not wiped by a form showing its state again.
    void setDate(core::DateTime date);
    void clear();
    bool isEmpty() const;
    // Neither empty nor a date.
    bool holdsImpossibleDate() const;
    // The field's name in messages: the one set, else the text of the label that names it as its
    // buddy, else its hint, else the object's name.
    QString fieldName() const;
    void setFieldName(const QString& name) { fieldName_ = name; }
    // The message of a text that is no date, naming the field, in the interface language.
    QString impossibleDateMessage() const;
    // A check before a save: a text that is no date takes the focus and raises core::Exception with
    // the message above. Under the never-empty option the last valid date comes back first: an empty
    // text passes with it, a text that is no date still raises, naming what was typed.
    void requireValid();

    // The field never stays empty: leaving it with an empty text or one that is no date shows the last
    // valid date again, without a message. Off by default.
    bool neverEmpty() const { return neverEmpty_; }
    void setNeverEmpty(bool on) { neverEmpty_ = on; }
    // The last valid date the field held (0 when it never held one).
    core::DateTime lastValidDate() const { return lastValid_; }

    // What the field shows, blanks included ("  .  .    " when empty).
    QString text() const;
    void setText(const QString& text);

    bool spinButtons() const { return spinButtons_; }
    void setSpinButtons(bool on);

    bool calendarOnly() const { return calendarOnly_; }
    void setCalendarOnly(bool on);
    // The drop-down calendar (null until the calendar-only option was first set).
    QCalendarWidget* calendar() const { return calendar_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    QLineEdit* lineEdit() const { return line_; }

    // The empty text of the mask, trimmed, as the filters compare it.
    static QString emptyText() { return QStringLiteral(".  ."); }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int days);
    void checkOnLeave();
    // Shows the last valid date again when the text is empty or no date; true when it did.
    bool takeBackLastDate();
    void showCalendar();
    void pickFromCalendar(const QDate& day);

    QLineEdit* line_;
    QToolButton* up_;
    QToolButton* down_;
    QToolButton* drop_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    bool spinButtons_ = false;
    bool checking_ = false;
    bool neverEmpty_ = false;
    bool calendarOnly_ = false;
    bool readOnly_ = false;
    core::DateTime lastValid_;
    QString fieldName_;
};

}  // namespace ui
