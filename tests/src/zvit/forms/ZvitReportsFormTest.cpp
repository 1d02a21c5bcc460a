// The report list and the properties dialog as the manager uses them: creating a quarter's report, the
// taken period, a blank year, the period lists, the lodgement date, deleting and the type kept.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ZvitFormsSuite.h"
#include "f_ZvitRepProperties.h"
#include "f_ZvitReports.h"
#include "kv_settingsFile.h"
#include "platform/fb/Query.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumberEdit.h"

using namespace zvittest;
using TolvZvit::TFZvitReports;
using TolvZvit::TFZvitRepProperties;

namespace {

// Works the report list and its properties dialog as a user would, then checks the result mostly
// by counting ZVIT_REPORTS rows by type and start date. Both windows hold up the call that opens
// them, so the actions on a window are registered with onModal beforehand, nested where one window
// opens another. Message boxes take their replies from boxes.answers and leave their texts in
// boxes.shown. The dialog picks up the last entered year from the user's ini file, so tests that
// depend on it write it there before opening.
class ZvitReportsForm : public ZvitFormsSuite {
protected:
    // Opens the list, acts in it and closes it.
    static void inList(const std::function<void(TFZvitReports&)>& act) {
        tolvtest::onModal<TFZvitReports>([&act](TFZvitReports& list) {
            act(list);
            list.btn_Out->click();
        });
        TolvZvit::showZvitReports();
    }
    // Reads the query's current record, so it tells which row the list has selected.
    static QString currentPeriod(TFZvitReports& list) {
        return list.query().fieldByName(QStringLiteral("periodName")).asString();
    }
};

TEST_F(ZvitReportsForm, ApplyStoresTheQuarterAndTheListSelectsIt) {
    // A second report gives the selection another row to land on, so finding the new quarter
    // selected means something.
    storeWithLines(*quarter(2009, 4), {});
    inList([](TFZvitReports& list) {
        // Type 0 is the quarterly one, which is why the dialog opened next offers four periods.
        list.repTypeItems[0]->click();
        // Registered before btn_Create is clicked, because that click opens the dialog and returns
        // only after it closes.
        tolvtest::onModal<TFZvitRepProperties>([](TFZvitRepProperties& d) {
            EXPECT_EQ(d.cb_Period->count(), 4);
            EXPECT_EQ(d.cb_Period->itemText(0), QStringLiteral("1 квартал"));
            EXPECT_EQ(d.cb_Period->itemText(3), QStringLiteral("4 квартал"));
            EXPECT_EQ(d.de_lodgDate->date(), core::DateTime::today()) << "today proposed";
            // There is no stored report yet for this button to work on; it is enabled once Apply
            // has saved one.
            EXPECT_FALSE(d.bt_Info->isEnabled());
            d.me_Year->setValue(2010);
            d.cb_Period->setCurrentIndex(0);
            d.bt_Create->click();
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            // A stored report's year and period are fixed, and Apply stays disabled until
            // something changes again.
            EXPECT_FALSE(d.me_Year->isEnabled());
            EXPECT_FALSE(d.cb_Period->isEnabled());
            EXPECT_FALSE(d.bt_Create->isEnabled());
            for (QPushButton* b : {d.bt_Info, d.bt_Balace, d.bt_Results, d.btn_Print, d.btn_Export})
                EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
            // Until the program installs the export, it says so.
            d.btn_Export->click();
            d.bt_Out->click();
        });
        list.btn_Create->click();
        // The list has to reload after the dialog closes: one report before, two now.
        EXPECT_EQ(list.query().recordCount(), 2);
        EXPECT_TRUE(currentPeriod(list).startsWith(QStringLiteral("1 квартал 2010")));
    });
    EXPECT_EQ(
        rowsOf(QStringLiteral("ZVIT_REPORTS"), QStringLiteral("B_DATE = '2010-01-01' and REP_TYPE = 0")), 1);
    // Export gives the only message of the whole run. The assertion is fatal because the next line
    // reads the first entry.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Действие \"Экспорт\" недоступно: оно не установлено в программе"));
}

TEST_F(ZvitReportsForm, ATakenPeriodAsksAndABlankYearIsRefused) {
    storeWithLines(*quarter(2010, 1), {});
    const TableRows before = tableRows();
    struct Case {
        const char* name;
        ui::ModalResult answer;
        bool staysOpen;
    };
    // No returns to the new report's dialog with nothing stored, while Yes replaces it with a
    // dialog on the existing report.
    for (const Case& c : {Case{"No", ui::ModalResult::No, true}, Case{"Yes", ui::ModalResult::Yes, false}}) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        // The reply has to be in place before Apply is clicked, since the question is asked during
        // that click.
        boxes.answers = {c.answer};
        bool existingOpened = false;
        tolvtest::onModal<TFZvitRepProperties>([&c, &existingOpened](TFZvitRepProperties& d) {
            d.me_Year->setValue(2010);
            // The second dialog opens during the first one's Apply, so its handler is registered
            // from inside the first handler. With No it isn't registered, as no second dialog is
            // due.
            if (!c.staysOpen)
                tolvtest::onModal<TFZvitRepProperties>(
                    [&existingOpened, first = &d](TFZvitRepProperties& other) {
                        // Three signs together mark the existing report: a different dialog
                        // object, an id other than 0, and a locked year.
                        existingOpened =
                            &other != first && other.report().getId() != 0 && !other.me_Year->isEnabled();
                        EXPECT_FALSE(first->isVisible());
                        other.bt_Out->click();
                    });
            // With Yes this click returns only after the second dialog has been closed, and the
            // first is hidden by then.
            d.bt_Create->click();
            EXPECT_EQ(d.isVisible(), c.staysOpen);
            if (c.staysOpen) {
                EXPECT_TRUE(d.me_Year->isEnabled()) << "still new";
                d.bt_Out->click();
            }
        });
        // The result is 0 for either answer: opening the existing report doesn't count as creating
        // one.
        EXPECT_EQ(TFZvitRepProperties::scNewReport(0), 0);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("На заданный период отчет уже создан. Открыть его?"));
        EXPECT_EQ(existingOpened, !c.staysOpen);
        EXPECT_EQ(tableRows(), before);
    }
    boxes.shown.clear();
    tolvtest::onModal<TFZvitRepProperties>([](TFZvitRepProperties& d) {
        // The year's digits rubbed out, as a user empties the field.
        QLineEdit* year = d.me_Year->findChild<QLineEdit*>();
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Backspace);
        d.bt_Create->click();
        EXPECT_TRUE(d.isVisible());
        d.bt_Out->click();
    });
    EXPECT_EQ(TFZvitRepProperties::scNewReport(0), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Значение в поле «Год» не задано"));
    EXPECT_EQ(tableRows(), before);
}

// The year typed after a click into its field is the year stored, whether the field was blank or showed
// the year entered last time.
TEST_F(ZvitReportsForm, AYearTypedAfterAClickIsTheYearStored) {
    struct Case {
        const char* remembered;
        QPoint click;  // within the field: its middle, its left end
        int quarter;
    };
    // Each case takes its own quarter of 2010, so none meets the question about a taken period.
    // The clicks cover a blank and a filled field, each in the middle and at the left end.
    const Case cases[] = {{"", {30, 10}, 1}, {"", {3, 10}, 2}, {"2009", {30, 10}, 3}, {"2009", {3, 10}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remembered) + " " + std::to_string(c.click.x()));
        // Written before the dialog is created, because the remembered year is taken when it
        // opens.
        os::IniFile(utl::SettingsFile::userIniFileName())
            .writeString(QStringLiteral("TFZvitRepProperties"), QStringLiteral("me_Year.Text"),
                         QString::fromLatin1(c.remembered));
        tolvtest::onModal<TFZvitRepProperties>([&c](TFZvitRepProperties& d) {
            d.cb_Period->setCurrentIndex(c.quarter - 1);
            QLineEdit* year = d.me_Year->findChild<QLineEdit*>();
            QTest::mouseClick(year, Qt::LeftButton, Qt::NoModifier, c.click);
            // Where 2009 is already shown, the typed digits have to replace it and not mix with
            // it, wherever the click put the caret.
            QTest::keyClicks(year, QStringLiteral("2010"));
            EXPECT_EQ(d.me_Year->text().trimmed(), QStringLiteral("2010"));
            d.bt_Create->click();
            d.bt_Out->click();
        });
        // A result other than 0 tells that a report was created before the dialog was closed.
        EXPECT_NE(TFZvitRepProperties::scNewReport(0), 0);
        // A quarter starts in month 3 * quarter - 2, padded to two digits: quarter 2 gives 04 and
        // quarter 4 gives 10.
        EXPECT_EQ(
            rowsOf(QStringLiteral("ZVIT_REPORTS"), QStringLiteral("REP_TYPE = 0 and B_DATE = '2010-%1-01'")
                                                       .arg(3 * c.quarter - 2, 2, 10, QLatin1Char('0'))),
            1);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A new report opens with a year its own Apply accepts: the one entered last, else (none yet, or the "0" an
// earlier run kept) the current one; and the window is as wide as its caption in either language.
TEST_F(ZvitReportsForm, ANewReportOpensWithAYearApplyAccepts) {
    const int thisYear = core::DateTime::today().date().year();
    struct Case {
        const char* remembered;
        int shown;
        int language;
        int quarter;  // of each case its own, so that none finds its period taken
    };
    // An empty and a zero remembered year both have to fall back to the current one, while 2009 is
    // kept.
    const Case cases[] = {{"", thisYear, ui::kLanguageUkrainian, 1},
                          {"0", thisYear, ui::kLanguageRussian, 2},
                          {"2009", 2009, ui::kLanguageUkrainian, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remembered) + " " + std::to_string(c.language));
        ui::Form::setLanguage(c.language);
        boxes.shown.clear();
        os::IniFile(utl::SettingsFile::userIniFileName())
            .writeString(QStringLiteral("TFZvitRepProperties"), QStringLiteral("me_Year.Text"),
                         QString::fromLatin1(c.remembered));
        tolvtest::onModal<TFZvitRepProperties>([&c](TFZvitRepProperties& d) {
            EXPECT_EQ(static_cast<int>(d.me_Year->value()), c.shown);
            // The caption is measured in the dialog's own font with 100 pixels to spare, so a
            // longer translated title needs a wider window.
            EXPECT_GT(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100)
                << d.windowTitle().toStdString();
            d.cb_Period->setCurrentIndex(c.quarter - 1);
            d.bt_Create->click();
            // The year is locked only after a successful store, so this shows that the proposed
            // year was accepted as it stood.
            EXPECT_FALSE(d.me_Year->isEnabled()) << "stored";
            d.bt_Out->click();
        });
        EXPECT_NE(TFZvitRepProperties::scNewReport(0), 0);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        // The stored year has to be the proposed one; the last case, for example, must give
        // 2009-07-01.
        EXPECT_EQ(
            rowsOf(QStringLiteral("ZVIT_REPORTS"), QStringLiteral("REP_TYPE = 0 and B_DATE = '%1-%2-01'")
                                                       .arg(c.shown)
                                                       .arg(3 * c.quarter - 2, 2, 10, QLatin1Char('0'))),
            1);
    }
    ui::Form::setLanguage(ui::kLanguageRussian);
}

TEST_F(ZvitReportsForm, MonthsAreUkrainianInEitherLanguage) {
    for (int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        ui::Form::setLanguage(language);
        tolvtest::onModal<TFZvitRepProperties>([](TFZvitRepProperties& d) {
            ASSERT_EQ(d.cb_Period->count(), 12);
            EXPECT_EQ(d.cb_Period->itemText(0), QStringLiteral("січень"));
            EXPECT_EQ(d.cb_Period->itemText(11), QStringLiteral("грудень"));
            d.bt_Out->click();
        });
        // Type 1 asks for months. The dialog is left without Apply, so the pass stores nothing.
        TFZvitRepProperties::scNewReport(1);
    }
}

TEST_F(ZvitReportsForm, AnEmptiedLodgementDateKeepsTheStoredOne) {
    auto q = quarter(2010, 2);
    // The date is set before the report is stored, so there is a known value that the emptied
    // field could overwrite.
    q->setLodgDate(day(20, 7, 2010));
    storeWithLines(*q, {});
    tolvtest::onModal<TFZvitRepProperties>([](TFZvitRepProperties& d) {
        EXPECT_EQ(d.de_lodgDate->date(), day(20, 7, 2010));
        // The index counts from zero, so 1 is the second quarter.
        EXPECT_EQ(d.cb_Period->currentIndex(), 1);
        d.de_lodgDate->clear();
        EXPECT_TRUE(d.bt_Create->isEnabled()) << "a change of the date enables Apply";
        d.bt_Create->click();
        d.bt_Out->click();
    });
    TFZvitRepProperties::scEditReport(q->getId());
    // Id and date are matched together, so one row means that this very report kept 20 July.
    EXPECT_EQ(rowsOf(QStringLiteral("ZVIT_REPORTS"),
                     QStringLiteral("ID = %1 and LODG_DATE = '2010-07-20'").arg(q->getId())),
              1);
}

TEST_F(ZvitReportsForm, DeletingSelectsTheRowBeforeOrTheNewFirst) {
    // With three quarters the second is the middle row whichever way the list is sorted, so both
    // deletions below should end on it.
    for (int quarterNo : {1, 2, 3}) storeWithLines(*quarter(2010, quarterNo), {});
    inList([this](TFZvitReports& list) {
        // One reply is loaded for each deletion, before the click that asks for confirmation.
        boxes.answers = {ui::ModalResult::Yes};
        list.query().last();
        list.btn_Del->click();
        EXPECT_TRUE(currentPeriod(list).startsWith(QStringLiteral("2 квартал")));
        boxes.answers = {ui::ModalResult::Yes};
        // The first row has none before it, so the selection has to pass to the row that becomes
        // first.
        list.query().first();
        list.btn_Del->click();
        EXPECT_EQ(list.query().recordCount(), 1);
        EXPECT_TRUE(currentPeriod(list).startsWith(QStringLiteral("2 квартал")));
        // Refusing has to leave the last remaining report in the list.
        boxes.answers = {ui::ModalResult::No};
        list.btn_Del->click();
        EXPECT_EQ(list.query().recordCount(), 1);
    });
}

TEST_F(ZvitReportsForm, TheListReopensOnTheLastType) {
    storeWithLines(*month(2010, 5), {});
    inList([](TFZvitReports& list) { list.repTypeItems[1]->click(); });
    // Destroying the window makes the next opening build a new one, which can know the chosen type
    // only from what was saved outside it.
    delete TFZvitReports::instance();  // as a restart does
    inList([](TFZvitReports& list) {
        EXPECT_TRUE(list.repTypeItems[1]->isChecked());
        // The single row is the May report, so the remembered type has to filter the rows as well
        // as check its item.
        EXPECT_EQ(list.query().recordCount(), 1);
        list.repTypeItems[0]->click();
        EXPECT_EQ(list.query().recordCount(), 0) << "switching the type reloads at once";
    });
}

}  // namespace
