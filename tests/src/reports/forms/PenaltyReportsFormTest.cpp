// The period reports window driven by keys and clicks over a fresh database: the period it opens on,
// the month list, the controls each tab shows, the remembered check box, the language and one report
// per "Печать".

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include "PenaltyReportsUnit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;
using TolvReports::TPenaltyReportsForm;

// Fixture for tests that drive the window the way a user would: it opens the form, clicks at
// widget positions and then reads either the widgets or the text of the PDF that a print launched.
// The form's members are used directly, and launches and boxes record what the window started or
// said.
class PenaltyReportsWindow : public ReportSuite {
protected:
    // Shown as the main window shows it, but without a modal loop of its own.
    std::unique_ptr<TPenaltyReportsForm> open() {
        // The caller owns the window, so it is destroyed at the end of the caller's scope.
        auto form = std::make_unique<TPenaltyReportsForm>();
        form->show();
        // Handles the pending show and layout events, so that sizes, visibility and tab rectangles
        // are settled before a test reads or clicks them.
        QApplication::processEvents();
        return form;
    }
    static void clickTab(TPenaltyReportsForm& form, int tab) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next statement.
        QTest::mouseClick(form.TabControl, Qt::LeftButton, {}, form.TabControl->tabRect(tab).center());
        ASSERT_EQ(form.TabControl->currentIndex(), tab);
    }
    static QString day(const ui::DateEdit* edit) {
        return edit->date().date().toString(QStringLiteral("dd.MM.yyyy"));
    }
};

TEST_F(PenaltyReportsWindow, OpensOnTheCurrentMonthAndMovesWithinTheTypedYear) {
    const auto form = open();
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    EXPECT_EQ(day(form->de_StartDate), first.toString(QStringLiteral("dd.MM.yyyy")));
    // The last day is found by going to the first of the next month and one day back, which fits
    // months of any length: 01.02.2028 gives 01.03.2028 and then 29.02.2028.
    EXPECT_EQ(day(form->de_EndDate), first.addMonths(1).addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
    // The list counts from 0 and QDate from 1, so March is index 2.
    EXPECT_EQ(form->combo_Month->currentIndex(), today.month() - 1);
    EXPECT_EQ(form->combo_ZalogType->currentText(), QStringLiteral("<все типы>"));
    EXPECT_EQ(form->combo_Filial->currentText(), QStringLiteral("<все филиалы>"));
    EXPECT_GT(form->combo_ZalogType->count(), 1);  // the pledge types of the database follow
    EXPECT_EQ(form->size(), QSize(360, 290));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Отчеты"));

    // A begin date typed in another year; the months then move within that year, February of a leap
    // year included.
    QLineEdit* begin = form->de_StartDate->lineEdit();
    // With the old date selected, the typed one replaces it instead of being inserted into it.
    begin->selectAll();
    QTest::keyClicks(begin, QStringLiteral("15.03.2028"));
    form->combo_Month->setFocus();
    // Home goes to January and Down to February, so the result does not depend on the month the
    // test runs in.
    QTest::keyClick(form->combo_Month, Qt::Key_Home);
    QTest::keyClick(form->combo_Month, Qt::Key_Down);
    EXPECT_EQ(day(form->de_StartDate), QStringLiteral("01.02.2028"));
    EXPECT_EQ(day(form->de_EndDate), QStringLiteral("29.02.2028"));
    EXPECT_EQ(form->de_EndDate->text(), QStringLiteral("29.02.2028"));
}

TEST_F(PenaltyReportsWindow, EachTabShowsItsControlsAndTheCheckBoxIsRemembered) {
    {
        const auto form = open();
        // One row per tab: whether the pledge type can be chosen and whether the check box is
        // shown. Tab 5, the management report, is the one that disables the type.
        const struct {
            int tab;
            bool typeEnabled, boxShown;
        } tabs[] = {{0, true, false}, {1, true, false}, {2, true, true},
                    {3, true, false}, {4, true, false}, {5, false, false}};
        // Checked before the first click, so the opening state is tested without the help of a tab
        // change.
        EXPECT_TRUE(form->combo_ZalogType->isEnabled());
        EXPECT_FALSE(form->chBx_onlyOpened->isVisible());
        for (const auto& t : tabs) {
            SCOPED_TRACE(t.tab);
            clickTab(*form, t.tab);
            EXPECT_EQ(form->combo_ZalogType->isEnabled(), t.typeEnabled);
            EXPECT_EQ(form->chBx_onlyOpened->isVisible(), t.boxShown);
        }
        clickTab(*form, 2);
        EXPECT_FALSE(form->chBx_onlyOpened->isChecked());
        // The click goes near the left edge, where the indicator is; the middle of a box stretched
        // wider than its label could miss the part that reacts.
        QTest::mouseClick(form->chBx_onlyOpened, Qt::LeftButton, {},
                          QPoint(5, form->chBx_onlyOpened->height() / 2));
        EXPECT_TRUE(form->chBx_onlyOpened->isChecked());
        // The window is closed from a tab that hides the box, so its state must be remembered even
        // when it is not visible.
        clickTab(*form, 0);
        QTest::mouseClick(form->bt_Close, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
    }
    // The first window is already destroyed here, so the checked state cannot come from a live
    // form.
    const auto again = open();
    EXPECT_TRUE(again->chBx_onlyOpened->isChecked());
    EXPECT_FALSE(again->chBx_onlyOpened->isVisible());
}

TEST_F(PenaltyReportsWindow, EachPrintShowsExactlyTheTabsReport) {
    // No contract is added to this branch, so the words looked for below must come from the
    // reports' own titles and labels.
    const int branch = contracttest::newBranch(78, QStringLiteral("Оконный"), false);
    const auto form = open();
    form->combo_Filial->setKeyValue(branch);
    // The first two tabs share a title, which is why a second word is checked for each tab.
    const char* titles[] = {"Отчет о полученных оплатах", "Отчет о полученных оплатах",
                            "Заключенные договоры",       "Закрытые договоры",
                            "Реализованные договоры",     "Управленческий отчет"};
    const char* heads[] = {"Итого фил.", "Погашено", "Задолженность", "Основная", "Доход", "Получено"};
    for (int tab = 0; tab < 6; ++tab) {
        SCOPED_TRACE(tab);
        clickTab(*form, tab);
        const qsizetype before = launches.lines.size();
        QTest::mouseClick(form->bt_Print, Qt::LeftButton);
        // Stops the test if the click launched nothing or launched twice; otherwise lastPdf()
        // could be the file of the previous tab.
        ASSERT_EQ(launches.lines.size(), before + 1);
        const QString text = preporttest::pdfText(launches.lastPdf());
        EXPECT_TRUE(text.contains(QString::fromUtf8(titles[tab]))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(heads[tab]))) << text.toStdString();
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

// The Ukrainian interface: the window's texts and the settings file's language both Ukrainian.
class PenaltyReportsWindowUkrainian : public PenaltyReportsWindow {
protected:
    int language() const override { return 2; }
};

TEST_F(PenaltyReportsWindowUkrainian, TabsAndTheReportFollowTheLanguage) {
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    // The language is set through a static call and would outlast this test; the guard puts
    // Russian back even when an assertion leaves early.
    const auto restore = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    const auto form = open();
    const QStringList expected = {
        QStringLiteral("Оплати за період"),     QStringLiteral("Оплати за період - деталізація"),
        QStringLiteral("Укладені договори"),    QStringLiteral("Закриті договори"),
        QStringLiteral("Реалізовані договори"), QStringLiteral("Управлінський звіт")};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->TabControl->tabText(i), expected[i]);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Звіти"));
    EXPECT_EQ(form->bt_Print->text(), QStringLiteral("Друк"));
    EXPECT_EQ(form->combo_Month->itemText(0), QStringLiteral("Січень"));
    EXPECT_EQ(form->combo_Filial->currentText(), QStringLiteral("<всі філії>"));
    clickTab(*form, 2);
    EXPECT_EQ(form->chBx_onlyOpened->text(), QStringLiteral("Відображати тільки відкриті"));
    QTest::mouseClick(form->bt_Print, Qt::LeftButton);
    const QString text = preporttest::pdfText(launches.lastPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Укладені договори за період"))) << text.toStdString();
    // Together with the check above this shows that the Ukrainian title replaced the Russian one
    // and was not printed beside it.
    EXPECT_FALSE(text.contains(QStringLiteral("Заключенные договоры")));
}

}  // namespace
