#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Translations.h"

namespace {

TEST(DateEditTest, EmptyShowsTheMaskAndAnswersZero) {
    ui::DateEdit edit;
    EXPECT_EQ(edit.text().trimmed(), ui::DateEdit::emptyText());
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_TRUE(edit.date().isZero());

    edit.setDate(core::DateTime::encode(2026, 3, 7, 15, 30));
    EXPECT_EQ(edit.text(), "07.03.2026");
    EXPECT_EQ(edit.date(), core::DateTime::encode(2026, 3, 7));  // the time of day dropped

    edit.setDate(core::DateTime());
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_TRUE(edit.date().isZero());
}

TEST(DateEditTest, ReadsTypedTextAndSignalsEachChange) {
    struct Case {
        QString typed;
        double date;  // 0: no date
    };
    const Case cases[] = {
        {"31122025", core::DateTime::encode(2025, 12, 31).value()},
        {"29022024", core::DateTime::encode(2024, 2, 29).value()},
        {"29022025", 0},  // no such day
        {"1203", 0},      // year missing
        {"", 0},
    };
    for (const Case& c : cases) {
        ui::DateEdit edit;
        edit.show();
        QSignalSpy spy(&edit, &ui::DateEdit::changed);
        edit.lineEdit()->setFocus();
        edit.lineEdit()->home(false);
        QTest::keyClicks(edit.lineEdit(), c.typed);
        EXPECT_EQ(edit.date().value(), c.date) << c.typed.toStdString();
        EXPECT_EQ(spy.count(), c.typed.size()) << c.typed.toStdString();
    }
}

TEST(DateEditTest, SpinButtonsStepByADayOnlyWhenOn) {
    ui::DateEdit edit;
    edit.show();
    const core::DateTime start = core::DateTime::encode(2026, 2, 28);
    edit.setDate(start);
    auto buttons = edit.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0]->isVisible());
    QTest::keyClick(edit.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(edit.date(), start);  // arrows do nothing without the buttons

    edit.setSpinButtons(true);
    EXPECT_TRUE(buttons[0]->isVisible());
    QTest::keyClick(edit.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(edit.text(), "01.03.2026");
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(edit.text(), "27.02.2026");

    edit.setReadOnly(true);
    QTest::keyClick(edit.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(edit.text(), "27.02.2026");

    edit.setReadOnly(false);
    edit.clear();
    QTest::keyClick(edit.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(edit.date(), core::DateTime::today());
}

// A typed text that is no date is kept as typed: leaving the field says so, naming the field by its
// label; the form showing the zero date again leaves it; a save's check refuses it with the same text;
// a mended date passes quietly.
TEST(DateEditTest, AnImpossibleDateIsNamedOnLeavingAndKeptUntilMended) {
    ui::Translations::setLanguage(ui::kLanguageRussian);
    ui::ScriptedDialogs boxes;
    const ui::ScopedDialogs scoped(&boxes);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("&Дата договора"), &window);
    auto* edit = new ui::DateEdit(&window);
    auto* next = new QLineEdit(&window);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);

    struct Case {
        const char* name;
        QString typed;
        QString shown;  // the message on leaving; empty: none
    };
    const Case cases[] = {
        {.name = "no such day",
         .typed = "31022026",
         .shown = "Дата договора: «31.02.2026» не является датой. Исправьте дату."},
        {.name = "half typed",
         .typed = "1203",
         .shown = "Дата договора: «12.03.» не является датой. Исправьте дату."},
        {.name = "mended", .typed = "28022026", .shown = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        edit->lineEdit()->setFocus();
        edit->lineEdit()->selectAll();
        QTest::keyClicks(edit->lineEdit(), c.typed);
        const QString typed = edit->text();
        next->setFocus();
        QApplication::processEvents();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
            EXPECT_NO_THROW(edit->requireValid());
            EXPECT_EQ(edit->date(), core::DateTime::encode(2026, 2, 28));
            continue;
        }
        ASSERT_EQ(boxes.texts(), QStringList{c.shown});
        EXPECT_EQ(edit->text(), typed);
        edit->setDate(core::DateTime());  // a form showing its (zero) date again
        EXPECT_EQ(edit->text(), typed);
        try {
            edit->requireValid();
            ADD_FAILURE() << "no refusal";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), c.shown);
        }
        EXPECT_TRUE(edit->lineEdit()->hasFocus());
    }
    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    edit->setText(QStringLiteral("31.02.2026"));
    EXPECT_EQ(edit->impossibleDateMessage(),
              QStringLiteral("Дата договора: «31.02.2026» не є датою. Виправте дату."));
    ui::Translations::setLanguage(ui::kLanguageRussian);
}

// Under the never-empty option an emptied or half-typed field shows its last valid date again when the
// user leaves it, without a message; a mended date becomes the one kept; a save's check takes the last
// date back too and refuses only a text that is no date, naming what was typed.
TEST(DateEditTest, ANeverEmptyFieldTakesBackItsLastDateOnLeaving) {
    ui::Translations::setLanguage(ui::kLanguageRussian);
    ui::ScriptedDialogs boxes;
    const ui::ScopedDialogs scoped(&boxes);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Дата"), &window);
    auto* edit = new ui::DateEdit(&window);
    auto* next = new QLineEdit(&window);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(next);
    edit->setNeverEmpty(true);
    edit->setDate(core::DateTime::encode(2026, 3, 7));
    window.show();
    QApplication::setActiveWindow(&window);

    struct Case {
        const char* name;
        QString typed;
        QString shown;  // the text after leaving
    };
    const Case cases[] = {
        {.name = "emptied", .typed = "", .shown = "07.03.2026"},
        {.name = "half typed", .typed = "1203", .shown = "07.03.2026"},
        {.name = "no such day", .typed = "31022026", .shown = "07.03.2026"},
        {.name = "mended", .typed = "28022026", .shown = "28.02.2026"},
        {.name = "emptied after the mend", .typed = "", .shown = "28.02.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->lineEdit()->setFocus();
        edit->lineEdit()->selectAll();
        QTest::keyClick(edit->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(edit->lineEdit(), c.typed);
        next->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_FALSE(edit->date().isZero());
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(edit->lastValidDate(), core::DateTime::encode(2026, 2, 28));

    // A save with the focus still in the field.
    edit->clear();
    EXPECT_NO_THROW(edit->requireValid());
    EXPECT_EQ(edit->text(), "28.02.2026");
    edit->setText(QStringLiteral("31.02.2026"));
    try {
        edit->requireValid();
        ADD_FAILURE() << "no refusal";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Дата: «31.02.2026» не является датой. Исправьте дату."));
    }
    EXPECT_EQ(edit->text(), "28.02.2026");

    // Without the option the field keeps what was typed.
    edit->setNeverEmpty(false);
    edit->lineEdit()->setFocus();
    edit->clear();
    next->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->isEmpty());
}

// A calendar-only field refuses typing and stepping; its date comes from the calendar dropped down from
// its button: a day picked there (by keys or a click) is shown and signalled, and a read-only field
// drops nothing down.
TEST(DateEditTest, ACalendarOnlyFieldTakesItsDateFromTheCalendar) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new ui::DateEdit(&window);
    layout->addWidget(edit);
    edit->setSpinButtons(true);
    edit->setCalendarOnly(true);
    edit->setDate(core::DateTime::encode(2026, 3, 7));
    window.show();
    QApplication::setActiveWindow(&window);
    QSignalSpy spy(edit, &ui::DateEdit::changed);

    edit->lineEdit()->setFocus();
    edit->lineEdit()->home(false);
    QTest::keyClicks(edit->lineEdit(), "1102");
    QTest::keyClick(edit->lineEdit(), Qt::Key_Delete);
    QTest::keyClick(edit->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(edit->text(), "07.03.2026");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(edit->spinButtons());

    auto* drop = edit->findChild<QToolButton*>("calendarButton");
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->isVisible());
    QCalendarWidget* calendar = edit->calendar();
    ASSERT_NE(calendar, nullptr);
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);

    struct Case {
        const char* name;
        bool byClick;
        QDate picked;
    };
    const Case cases[] = {
        {.name = "next day by keys", .byClick = false, .picked = QDate(2026, 3, 8)},
        {.name = "a click on the 20th", .byClick = true, .picked = QDate(2026, 3, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        QTest::mouseClick(drop, Qt::LeftButton);
        ASSERT_TRUE(calendar->isVisible());
        if (c.byClick) {
            // The cell of that day in the month shown.
            QModelIndex cell;
            const QAbstractItemModel* model = days->model();
            for (int row = 1; row < model->rowCount() && !cell.isValid(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex at = model->index(row, column);
                    if (model->data(at).toInt() == c.picked.day() && (row > 1 || c.picked.day() < 8))
                        cell = at;
                }
            ASSERT_TRUE(cell.isValid());
            QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
        } else {
            QTest::keyClick(days, Qt::Key_Right);
            QTest::keyClick(days, Qt::Key_Return);
        }
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(edit->date(), core::DateTime::fromDate(c.picked));
        EXPECT_GE(spy.count(), 1);
    }

    edit->setReadOnly(true);
    EXPECT_FALSE(drop->isEnabled());
    QTest::mouseClick(drop, Qt::LeftButton);
    EXPECT_FALSE(calendar->isVisible());
    edit->setReadOnly(false);
    EXPECT_TRUE(edit->isReadOnly() == false && edit->lineEdit()->isReadOnly());
}

// In a form row made tall by its neighbours, a date field keeps a line edit's height: its buttons fill the
// field, not the row.
TEST(DateEditTest, ATallRowLeavesTheFieldAsHighAsALineEdit) {
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* plain = new ui::DateEdit(&window);
    auto* calendarOnly = new ui::DateEdit(&window);
    calendarOnly->setCalendarOnly(true);
    auto* withSpins = new ui::DateEdit(&window);
    withSpins->setSpinButtons(true);
    auto* line = new QLineEdit(&window);
    grid->addWidget(plain, 0, 0);
    grid->addWidget(calendarOnly, 1, 0);
    grid->addWidget(withSpins, 2, 0);
    grid->addWidget(line, 3, 0);
    grid->setRowMinimumHeight(1, 150);
    window.resize(300, 600);
    window.show();
    QApplication::processEvents();
    for (const ui::DateEdit* edit : {plain, calendarOnly, withSpins}) {
        EXPECT_LE(edit->height(), line->height() + 4);
        for (const QToolButton* button : edit->findChildren<QToolButton*>())
            if (button->isVisible()) EXPECT_LE(button->height(), edit->height());
    }
}

}  // namespace
