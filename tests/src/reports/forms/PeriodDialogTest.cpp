/*
 * Drives the period dialog through its widgets with simulated keys and clicks, then checks what it
 * reports once closed. Each test passes steps to run(), which builds the dialog, lets the steps
 * act while it is modal, and collects the confirmation, dates and branch id afterwards. Message
 * boxes go to a recorder held by the fixture, so a refusal can be read back as data. The interface
 * language is shared by all forms, so the fixture puts it back to Russian around each test. The
 * branch test also adds a row to the test database and looks up the returned id there.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "f_Period.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Statement.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/TestDatabase.h"

namespace {

using Common::TFPeriod;
using core::DateTime;

// Types a date into the edit as a user does: everything selected, then the digits over the mask.
void typeDate(ui::DateEdit* edit, const QString& digits) {
    // Focus and selection come first so that Delete clears the whole old date; Home then puts the
    // cursor on the first position. The digits are day, month and year without dots, which the
    // mask supplies: 17052009 becomes 17.05.2009.
    QLineEdit* line = edit->lineEdit();
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(line, Qt::Key_Home);
    QTest::keyClicks(line, digits);
}

// Moves the month list by keys from the month it shows.
void chooseMonth(TFPeriod& d, int month) {
    d.cBx_Month->setFocus();
    // The list counts from 0 and months from 1, so May has index 4 and gives 5. At most one of the
    // loops below runs: from May, month 2 takes three Up keys and month 12 seven Down keys. The
    // start is read once, before the keys move the index.
    const int from = d.cBx_Month->currentIndex() + 1;
    for (int i = from; i < month; ++i) QTest::keyClick(d.cBx_Month, Qt::Key_Down);
    for (int i = from; i > month; --i) QTest::keyClick(d.cBx_Month, Qt::Key_Up);
}

class PeriodDialog : public tolvtest::DbSuite {
protected:
    // Set before as well as after each test, because a test may switch to Ukrainian and leave
    // early on a failed assertion.
    void SetUp() override { ui::Form::setLanguage(ui::kLanguageRussian); }
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    // What the dialog answers after it has closed. When it was not confirmed, the tests expect
    // both dates to be zero.
    struct Outcome {
        bool confirmed;
        DateTime begin, end;
        int filial;
    };
    // Runs the dialog with the initial date; the steps act on it while it is shown.
    Outcome run(DateTime initial, const std::function<void(TFPeriod&)>& steps, const QString& caption = {}) {
        TFPeriod dialog(caption, initial);
        // The steps have to be handed over before execute(), which does not return until the
        // dialog is closed. If they left it open, the Cancel click ends the modal loop; without it
        // the test would hang.
        tolvtest::onModal<TFPeriod>([&](TFPeriod& d) {
            steps(d);
            if (d.isVisible()) d.btn_Cancel->click();  // a step that left it open
        });
        const bool confirmed = dialog.execute();
        return {confirmed, dialog.getBeginDate(), dialog.getEndDate(), dialog.getFilialId()};
    }

    // Declared before scoped, which keeps a pointer to it: members are destroyed in reverse order,
    // so the recorder outlives the scope that uses it.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

TEST_F(PeriodDialog, OpensOnTheMonthOfTheInitialDate) {
    struct Case {
        const char* name;
        int language;
        QString month, title, all;
    };
    const Case cases[] = {
        {.name = "Russian",
         .language = 1,
         .month = QStringLiteral("Май"),
         .title = QStringLiteral("Выбор периода"),
         .all = QStringLiteral("<все филиалы>")},
        {.name = "Ukrainian",
         .language = 2,
         .month = QStringLiteral("Травень"),
         .title = QStringLiteral("Вибір періоду"),
         .all = QStringLiteral("<всі філії>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before run(), since the dialog is constructed there and the title, month names and
        // branch list are expected in this language.
        ui::Form::setLanguage(c.language);
        const Outcome o = run(DateTime::encode(2009, 5, 25), [&](TFPeriod& d) {
            EXPECT_EQ(d.cBx_Month->currentText(), c.month);
            EXPECT_EQ(d.cBx_Month->count(), 12);
            // 25.05.2009 is only a pointer to its month: the edits open on the first and last day,
            // 01.05 and 31.05.
            EXPECT_EQ(d.deBeg->text(), QStringLiteral("01.05.2009"));
            EXPECT_EQ(d.deEnd->text(), QStringLiteral("31.05.2009"));
            EXPECT_EQ(d.windowTitle(), c.title);
            EXPECT_EQ(d.combo_Filial->currentText(), c.all);
            QTest::mouseClick(d.btn_OK, Qt::LeftButton);
        });
        EXPECT_TRUE(o.confirmed);
        EXPECT_EQ(o.begin, DateTime::encode(2009, 5, 1));
        EXPECT_EQ(o.end, DateTime::encode(2009, 5, 31));
        EXPECT_EQ(o.filial, 0);  // all branches
    }
}

TEST_F(PeriodDialog, AMonthFillsBothDatesOfTheYearShown) {
    struct Case {
        const char* name;
        DateTime initial;
        QString typedBegin;  // digits typed into the begin date first, when not empty
        int month;
        DateTime begin, end;
    };
    // February is taken in 2009 and in the leap year 2012, so its last day must follow the year:
    // 28 and 29. In the third case the begin edit says 2011 while the end edit still holds
    // 31.05.2009; the expected March 2011 shows that the year comes from the begin date.
    const Case cases[] = {
        {.name = "February 2009",
         .initial = DateTime::encode(2009, 5, 25),
         .month = 2,
         .begin = DateTime::encode(2009, 2, 1),
         .end = DateTime::encode(2009, 2, 28)},
        {.name = "February of a leap year",
         .initial = DateTime::encode(2012, 5, 25),
         .month = 2,
         .begin = DateTime::encode(2012, 2, 1),
         .end = DateTime::encode(2012, 2, 29)},
        {.name = "a begin typed in 2011, then March",
         .initial = DateTime::encode(2009, 5, 25),
         .typedBegin = QStringLiteral("15062011"),
         .month = 3,
         .begin = DateTime::encode(2011, 3, 1),
         .end = DateTime::encode(2011, 3, 31)},
        {.name = "December",
         .initial = DateTime::encode(2009, 5, 25),
         .month = 12,
         .begin = DateTime::encode(2009, 12, 1),
         .end = DateTime::encode(2009, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.initial, [&](TFPeriod& d) {
            // Typed before the month is chosen, because choosing a month overwrites both dates and
            // keeps just the year of what was typed.
            if (!c.typedBegin.isEmpty()) typeDate(d.deBeg, c.typedBegin);
            chooseMonth(d, c.month);
            QTest::keyClick(d.cBx_Month, Qt::Key_Return);  // Enter presses OK
        });
        EXPECT_TRUE(o.confirmed);
        EXPECT_EQ(o.begin, c.begin);
        EXPECT_EQ(o.end, c.end);
        // In the 2011 case the begin is later than the end for a while; no message may appear, as
        // the chosen month puts both dates in order before OK.
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(PeriodDialog, ABeginAfterTheEndIsRefusedAndTheDialogStays) {
    struct Case {
        const char* name;
        int language;
        QString begin, end;
        QString refusal;  // empty: accepted
    };
    // The boundary is tested from both sides: 17.05 to 17.05 is a period of one day and passes,
    // 18.05 to 17.05 is over by a single day and is refused.
    const Case cases[] = {
        {.name = "begin equal to end",
         .language = 1,
         .begin = QStringLiteral("17052009"),
         .end = QStringLiteral("17052009")},
        {.name = "a day after, Russian",
         .language = 1,
         .begin = QStringLiteral("18052009"),
         .end = QStringLiteral("17052009"),
         .refusal = QStringLiteral("Начальная дата должна быть меньше конечной")},
        {.name = "a day after, Ukrainian",
         .language = 2,
         .begin = QStringLiteral("18052009"),
         .end = QStringLiteral("17052009"),
         .refusal = QStringLiteral("Початкова дата повинна бути меншою за кінцеву")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Form::setLanguage(c.language);
        // The recorder lives as long as the test, so the messages of the previous case are
        // dropped; otherwise the count of one below would not hold for the second refusal.
        boxes.shown.clear();
        bool stayed = false;
        const Outcome o = run(DateTime::encode(2009, 5, 25), [&](TFPeriod& d) {
            typeDate(d.deBeg, c.begin);
            typeDate(d.deEnd, c.end);
            QTest::mouseClick(d.btn_OK, Qt::LeftButton);
            // Has to be read inside the steps: run() cancels a dialog left open, so after it
            // returns the dialog is closed in either case.
            stayed = d.isVisible();
        });
        EXPECT_EQ(o.confirmed, c.refusal.isEmpty());
        EXPECT_EQ(stayed, !c.refusal.isEmpty());
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(o.begin, DateTime::encode(2009, 5, 17));
            EXPECT_EQ(o.end, DateTime::encode(2009, 5, 17));
        } else {
            // Stops here when no box was shown, so that shown[0] is not read from an empty list.
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, c.refusal);
            EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
            EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons(ui::Button::Ok));
            EXPECT_TRUE(o.begin.isZero());  // closed with Cancel afterwards
        }
    }
}

TEST_F(PeriodDialog, CancelEscapeAndCloseConfirmNothing) {
    struct Case {
        const char* name;
        std::function<void(TFPeriod&)> leave;
    };
    // Esc is sent to the line edit inside the begin date, so the key must get from a focused field
    // to the dialog.
    const Case cases[] = {
        {.name = "Cancel", .leave = [](TFPeriod& d) { QTest::mouseClick(d.btn_Cancel, Qt::LeftButton); }},
        {.name = "Esc", .leave = [](TFPeriod& d) { QTest::keyClick(d.deBeg->lineEdit(), Qt::Key_Escape); }},
        {.name = "the close box", .leave = [](TFPeriod& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(DateTime::encode(2009, 5, 25), [&](TFPeriod& d) {
            // The month is changed first, so the edits hold February 2009 when the dialog is left;
            // zero dates afterwards show that the choice was dropped.
            chooseMonth(d, 2);
            c.leave(d);
            // Checked before run() can click Cancel itself, so it is the tested way of leaving
            // that closed the dialog.
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_FALSE(o.confirmed);
        EXPECT_TRUE(o.begin.isZero());
        EXPECT_TRUE(o.end.isZero());
    }
}

TEST_F(PeriodDialog, TheBranchChosenOrAll) {
    {
        // The block ends the transaction before a dialog is built, and the commit makes the new
        // branch visible to the dialog's own reading of the list.
        fb::Transaction t(&testDb().db());
        fb::Statement s(&t);
        s.setSql(
            QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) "
                           "values (gen_id(GEN_DIR_FILIAL_ID, 1), 7, 'Філія Їжаківська', 1, 0)"));
        s.execute();
        t.commit();
    }
    // Never executed: the branch list is already filled when the dialog has been constructed.
    TFPeriod probe;
    QStringList items;
    for (int i = 0; i < probe.combo_Filial->count(); ++i) items << probe.combo_Filial->itemText(i);
    // Guards the indexes below: the entry for all branches, the first branch and the one just
    // added make at least three.
    ASSERT_GE(items.size(), 3) << items.join(u'|').toStdString();
    EXPECT_EQ(items[0], QStringLiteral("<все филиалы>"));
    EXPECT_EQ(items[1], QStringLiteral("1 - Центральное отделение"));
    EXPECT_EQ(items.last(), QStringLiteral("7 - Філія Їжаківська"));

    struct Case {
        const char* name;
        int downs;       // key presses down the branch list
        QString number;  // the branch's number, empty for all
    };
    // The number of Down keys equals the index in the list, as it opens on entry 0: two keys reach
    // the added branch 7.
    const Case cases[] = {{.name = "left on all", .downs = 0},
                          {.name = "the first branch", .downs = 1, .number = QStringLiteral("1")},
                          {.name = "the imported branch", .downs = 2, .number = QStringLiteral("7")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(DateTime::encode(2009, 5, 25), [&](TFPeriod& d) {
            d.combo_Filial->setFocus();
            for (int i = 0; i < c.downs; ++i) QTest::keyClick(d.combo_Filial, Qt::Key_Down);
            QTest::mouseClick(d.btn_OK, Qt::LeftButton);
        });
        EXPECT_TRUE(o.confirmed);
        if (c.number.isEmpty()) {
            EXPECT_EQ(o.filial, 0);
        } else {
            // The branch key comes from a generator and is not known here, so the id is turned
            // back into the branch's number through the table and that is compared.
            EXPECT_NE(o.filial, 0);
            fb::Transaction t(&testDb().db());
            fb::Statement s(&t);
            s.setSql(QStringLiteral("select NUMBER from DIR_FILIAL where ID = %1").arg(o.filial));
            s.execute();
            ASSERT_TRUE(s.fetch());
            EXPECT_EQ(s.value(0).toText(), c.number);
        }
    }
}

}  // namespace
