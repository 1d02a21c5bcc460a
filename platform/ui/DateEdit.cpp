#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/Translations.h"

namespace ui {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent), line_(new QLineEdit(this)) {
    // Digits optional everywhere so that an emptied field is accepted; blanks fill the gaps.
    line_->setInputMask(QStringLiteral("99.99.9999; "));
    line_->installEventFilter(this);
    setFocusProxy(line_);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setFixedWidth(16);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        button->setVisible(false);
        buttons->addWidget(button);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(line_);
    layout->addLayout(buttons);
    // As high as a line edit, however tall the form's row: the buttons share the field's height and
    // neither stretch it nor the row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(line_, &QLineEdit::textChanged, this, [this] {
        if (const core::DateTime shown = date(); !shown.isZero()) lastValid_ = shown;
    });
    connect(line_, &QLineEdit::textChanged, this, &DateEdit::changed);
}

core::DateTime DateEdit::date() const {
    const QDate date = QDate::fromString(line_->displayText(), kFormat);
    return date.isValid() ? core::DateTime::fromDate(date) : core::DateTime();
}

void DateEdit::setDate(core::DateTime date) {
    if (date.datePart() == this->date().datePart() && (!date.isZero() || holdsImpossibleDate())) return;
    if (date.isZero())
        line_->setText(QString());
    else
        line_->setText(date.date().toString(kFormat));
}

void DateEdit::clear() {
    line_->setText(QString());
}

bool DateEdit::isEmpty() const {
    return line_->displayText().trimmed() == emptyText();
}

bool DateEdit::holdsImpossibleDate() const {
    return !isEmpty() && date().isZero();
}

QString DateEdit::fieldName() const {
    if (!fieldName_.isEmpty()) return fieldName_;
    if (QWidget* top = window()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            if (label->buddy() == this || label->buddy() == line_) {
                QString text = label->text();
                return text.remove(u'&').trimmed();
            }
        }
    }
    if (!toolTip().isEmpty()) return toolTip();
    return objectName();
}

QString DateEdit::impossibleDateMessage() const {
    const QString typed = line_->displayText().trimmed();
    return Translations::language() == kLanguageUkrainian
               ? QStringLiteral("%1: «%2» не є датою. Виправте дату.").arg(fieldName(), typed)
               : QStringLiteral("%1: «%2» не является датой. Исправьте дату.").arg(fieldName(), typed);
}

void DateEdit::requireValid() {
    if (!holdsImpossibleDate()) {
        if (neverEmpty_) takeBackLastDate();
        return;
    }
    // The message names the text as typed, before the last date takes its place.
    const QString message = impossibleDateMessage();
    if (neverEmpty_) takeBackLastDate();
    line_->setFocus();
    throw core::Exception(message);
}

bool DateEdit::takeBackLastDate() {
    if (lastValid_.isZero() || !date().isZero()) return false;
    line_->setText(lastValid_.date().toString(kFormat));
    return true;
}

void DateEdit::checkOnLeave() {
    // Once per leaving; the box itself takes the focus, which must not ask again, nor must a save's
    // check that refused the text already and gave the field its focus back.
    if (checking_ || line_->hasFocus() || !holdsImpossibleDate()) return;
    checking_ = true;
    ui::showError(impossibleDateMessage());
    checking_ = false;
}

QString DateEdit::text() const {
    return line_->displayText();
}

void DateEdit::setText(const QString& text) {
    line_->setText(text);
}

void DateEdit::setSpinButtons(bool on) {
    spinButtons_ = on;
    up_->setVisible(on);
    down_->setVisible(on);
}

void DateEdit::setCalendarOnly(bool on) {
    calendarOnly_ = on;
    if (on && drop_ == nullptr) {
        // Made on first use, so that the many plain date fields carry no calendar.
        drop_ = new QToolButton(this);
        drop_->setObjectName(QStringLiteral("calendarButton"));
        drop_->setArrowType(Qt::DownArrow);
        drop_->setFocusPolicy(Qt::NoFocus);
        drop_->setFixedWidth(16);
        drop_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        static_cast<QHBoxLayout*>(layout())->addWidget(drop_);
        connect(drop_, &QToolButton::clicked, this, &DateEdit::showCalendar);

        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar_->hide();
        connect(calendar_, &QCalendarWidget::clicked, this, &DateEdit::pickFromCalendar);
        connect(calendar_, &QCalendarWidget::activated, this, &DateEdit::pickFromCalendar);
    }
    if (on) setSpinButtons(false);
    if (drop_ != nullptr) {
        drop_->setVisible(on);
        drop_->setEnabled(!readOnly_);
    }
    line_->setReadOnly(readOnly_ || on);
}

void DateEdit::setReadOnly(bool on) {
    readOnly_ = on;
    line_->setReadOnly(on || calendarOnly_);
    up_->setEnabled(!on);
    down_->setEnabled(!on);
    if (drop_ != nullptr) drop_->setEnabled(!on);
}

void DateEdit::showCalendar() {
    if (readOnly_ || !calendarOnly_) return;
    const core::DateTime current = date();
    calendar_->setSelectedDate(current.isZero() ? QDate::currentDate() : current.date());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(rect().bottomLeft()));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pickFromCalendar(const QDate& day) {
    calendar_->hide();
    setDate(core::DateTime::fromDate(day));
}

void DateEdit::step(int days) {
    if (readOnly_) return;
    const core::DateTime current = date();
    // An empty field starts stepping from today, as a calendar would.
    setDate(current.isZero() ? core::DateTime::today() : current.addDays(days));
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving for another field or window says so after the move; a menu or a box opening over the
        // field is no leaving.
        const bool leaving = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
        // The date comes back at once, so a button clicked to leave already reads it.
        if (leaving && neverEmpty_) takeBackLastDate();
        if (leaving && !neverEmpty_ && !checking_) QTimer::singleShot(0, this, [this] { checkOnLeave(); });
    }
    if (watched == line_ && event->type() == QEvent::KeyPress && spinButtons_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ui
