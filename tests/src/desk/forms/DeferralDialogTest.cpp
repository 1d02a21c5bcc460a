// The deferral application dialog driven as a user would, on the offscreen platform.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "f_Zayavleniya.h"
#include "fr_ContractSums.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_settingsFile.h"
#include "platform/os/Program.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"
#include "u_TolvReportParameters.h"

using namespace desktest;
using namespace TolvLogic;
using TolvMain::TFZayavleniya;

namespace {

// Drives the deferral dialog through its widgets and checks both what it shows and what ends up in
// ZAYAVLENIYA. A test creates a contract, opens the form on it, types or clicks, then reads the
// table back with SQL instead of trusting the form. The fixture adds a document recorder and a
// settings hook to the payment suite, so a print run can be counted through `recorded` and message
// boxes through `boxes`. Session state such as the login, the fault switch, the output path and
// the language must be set before the step it affects.
const DateTime kApplied = DateTime::encode(2024, 3, 10);

class DeferralDialogTest : public PaymentSuite {
protected:
    // The base set-up runs first and the additions follow; TearDown undoes them in the opposite
    // order, while the suite's own state still exists.
    void SetUp() override {
        PaymentSuite::SetUp();
        recorded = std::make_unique<RecordedDocuments>();
        // The document choice keeps its ticks in the per-user file, as the program has it.
        ui::Form::setPlacementFileHook([] { return utl::SettingsFile::userIniFileName(); });
    }
    void TearDown() override {
        ui::Form::setPlacementFileHook({});
        recorded.reset();
        PaymentSuite::TearDown();
    }
    // 1000.00 for 30 days at 15 % for the term, penalty 1 % a day, no storage fee, dated 01.03.2024.
    static int deferralContract() {
        // Percentages are stored in hundredths: 1500 is 15 % and 100 is 1 %. With the first day
        // counted, 30 days from 01.03.2024 end on 30.03.2024.
        return newPaymentContract(
            {.set = QStringLiteral("PENALTY_DAYS = 30, DEPOSIT_PERC = 1500, PENALTY_PERC = 100, "
                                   "STORAGE_TYPE = 0, STORAGE_VAL = 0, STORAGE_SUM = 0"),
             .start = DateTime::encode(2024, 3, 1)});
    }
    // The window is shown and made active because the tests move keyboard focus between its
    // fields, and focus works only in an active window. The caller owns the form, which is not run
    // modally here, so the result is read from modalResult().
    std::unique_ptr<TFZayavleniya> dialog(int contract, DateTime date = kApplied) {
        auto form = std::make_unique<TFZayavleniya>(nullptr, contract, date);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    // Order of the list: principal, storage, interest, penalty, total. The expected lists in the
    // tests rely on it.
    static QStringList sums(const TFZayavleniya& f) {
        const TFrContractSums& s = *f.frSums;
        return {s.l_Base->text(), s.l_Storage->text(), s.l_Perc->text(), s.l_Penalty->text(),
                s.l_Total->text()};
    }
    // Selecting everything first makes the digits replace the old date instead of mixing with it.
    // 4 April 2024 is typed as 04042024, without separators.
    static void typeDate(ui::DateEdit* edit, DateTime date) {
        edit->lineEdit()->setFocus();
        edit->lineEdit()->selectAll();
        QTest::keyClicks(edit->lineEdit(), date.date().toString(QStringLiteral("ddMMyyyy")));
    }
    // Dates come back as dd.MM.yyyy and columns are joined by commas, so an empty note leaves a
    // trailing comma.
    static QString row(int contract) {
        return tableRows(
            QStringLiteral("select DATE_CUR, DATE_TO, NOTE from ZAYAVLENIYA where CONTRACT_ID = %1")
                .arg(contract));
    }

    // Held by pointer so that it lives exactly from SetUp to TearDown and not for the whole life
    // of the fixture object.
    std::unique_ptr<RecordedDocuments> recorded;
};

TEST_F(DeferralDialogTest, ANewApplicationShowsTheContractAndTheDebtAtItsDate) {
    const int contract = deferralContract();
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Заявление на отсрочку"));
    EXPECT_EQ(f->ed_Client->text(), QStringLiteral("Петренко Іван"));
    EXPECT_EQ(f->ed_ContractDate->text(), QStringLiteral("01.03.2024"));
    EXPECT_EQ(f->de_DateCur->date(), kApplied);
    EXPECT_EQ(f->de_DateTo->date(), kApplied);
    EXPECT_TRUE(f->m_Note->toPlainText().isEmpty());
    // 1 to 10 March is 10 days counting both ends: 1000.00 × 15 % × 10 / 30 = 50.00. The term is
    // not over, so there is no penalty.
    EXPECT_EQ(sums(*f), (QStringList{"1000.00", "0.00", "50.00", "0.00", "1050.00"}));

    // One end date for the contract: the dialog's and the contract document's.
    EXPECT_EQ(f->ed_PlanClose->text(), QStringLiteral("30.03.2024"));
    ReportParamContract group;
    group.fill(contract);
    EXPECT_EQ(group.getValue(group.getCode() + QStringLiteral("@CONTRACT_CLOSE_PLAN")),
              f->ed_PlanClose->text());

    typeDate(f->de_DateCur, DateTime::encode(2024, 4, 4));
    // The whole term has run, so interest is the full 150.00. 4 April is 5 days past 30 March, and
    // 5 × 1 % of 1000.00 gives a penalty of 50.00.
    EXPECT_EQ(sums(*f), (QStringList{"1000.00", "0.00", "150.00", "50.00", "1200.00"}));
    // An emptied date shows its last date again, and the sums stay.
    f->de_DateCur->lineEdit()->setFocus();
    f->de_DateCur->clear();
    // Moving the focus away ends the edit of the emptied date; the field is read after that.
    f->m_Note->setFocus();
    EXPECT_EQ(f->de_DateCur->date(), DateTime::encode(2024, 4, 4));
    EXPECT_EQ(sums(*f), (QStringList{"1000.00", "0.00", "150.00", "50.00", "1200.00"}));
}

TEST_F(DeferralDialogTest, AnAgentChangesOnlyTheDeferralDate) {
    const int contract = deferralContract();
    // Logged in before the form is built, so the dialog is created under the agent's rights.
    login(false);
    auto f = dialog(contract);
    EXPECT_TRUE(f->de_DateCur->isReadOnly());
    EXPECT_FALSE(f->de_DateTo->isReadOnly());
    typeDate(f->de_DateTo, DateTime::encode(2024, 4, 15));
    f->bt_Ok->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(row(contract), QStringLiteral("10.03.2024,15.04.2024,"));
}

// "Составить" stores, then prints the ticked documents; a failing document is reported, the row stays,
// the dialog stays open, and the next "Составить" changes that row.
TEST_F(DeferralDialogTest, APrintFailureKeepsTheRowAndTheNextPressUpdatesIt) {
    const int contract = deferralContract();
    auto f = dialog(contract);
    // With an empty list nothing could fail to print, and the later comparison of opened documents
    // with the list would pass as 0 = 0.
    ASSERT_GT(f->reportList->clbox_Reports->count(), 0);
    f->reportList->N_SelectAllClick();
    f->m_Note->setPlainText(QStringLiteral("Обіцяв сплатити"));
    // A file where the folder of the produced documents should go: no document can be written.
    const QString blocker = os::programDir() + QStringLiteral("/not-a-folder");
    {
        // The inner block closes the file before the click. It stays on disk as a plain file, so
        // no folder can be created beneath it.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ReportSys::ReportSystem::instance().setOutPath(blocker + QStringLiteral("/out"));
    f->bt_Ok->click();
    // The blocked path and the file are removed before the second press, which has to print
    // successfully.
    ReportSys::ReportSystem::instance().setOutPath(QString());
    QFile::remove(blocker);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Ошибка печати:\n\n")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_TRUE(recorded->opened.isEmpty());
    EXPECT_EQ(row(contract), QStringLiteral("10.03.2024,10.03.2024,Обіцяв сплатити"));

    f->m_Note->setPlainText(QStringLiteral("Обіцяв сплатити до обіду"));
    // Emptied so that the check after the second press sees only boxes raised by that press.
    boxes.shown.clear();
    f->bt_Ok->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    // All entries were ticked before the first press and the ticks survive the failure, so one
    // document is opened per entry.
    EXPECT_EQ(recorded->opened.size(), f->reportList->clbox_Reports->count());
    // A count of one shows that the second press updated the stored row; an insert would have left
    // two.
    EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(row(contract), QStringLiteral("10.03.2024,10.03.2024,Обіцяв сплатити до обіду"));
}

TEST_F(DeferralDialogTest, AFailingInsertReachesTheErrorBoxAndStoresNothing) {
    plantFaults();
    // The trigger stays silent until the session variable FAULT equals 'zayav'. An unset variable
    // reads as null, the comparison is then not true, and writes pass.
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_ZAYAV for ZAYAVLENIYA before insert or update position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'zayav') then exception TEST_FAULT; end"));
    const int contract = deferralContract();
    auto f = dialog(contract);
    setFault(QStringLiteral("zayav"));
    f->bt_Ok->click();
    // Switched off before the assertions, since a failing ASSERT leaves the test at once and would
    // skip this line.
    setFault(QString());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("injected fault")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 0);
}

// The entry opens a stored application with its own dates whatever date it is given, in the interface
// language, and the remarks hold at most the column's length.
TEST_F(DeferralDialogTest, TheEntryReopensAStoredApplication) {
    const int contract = deferralContract();
    // Both stored dates differ from kApplied, so a dialog that used the date passed in would be
    // noticed.
    udb::execSql(QStringLiteral("insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO, NOTE) values (%1, "
                                "'2024-03-12', '2024-04-01', 'Стара')")
                     .arg(contract));
    struct Case {
        int language;
        QString title;
        QString button;
    };
    for (const Case& c :
         {Case{1, "Заявление на отсрочку", "Составить"}, Case{2, "Заява на відстрочку", "Скласти"}}) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        QString title, button;
        // Registered before the call that opens the dialog, because that call does not return
        // until the dialog closes. The texts are copied out, as the form is not available
        // afterwards.
        tolvtest::onModal<TFZayavleniya>([&](TFZayavleniya& f) {
            title = f.windowTitle();
            button = f.bt_Ok->text();
            EXPECT_EQ(f.de_DateCur->date(), DateTime::encode(2024, 3, 12));
            EXPECT_EQ(f.de_DateTo->date(), DateTime::encode(2024, 4, 1));
            EXPECT_EQ(f.m_Note->toPlainText(), QStringLiteral("Стара"));
            // Cancelling makes the entry return false and leaves the row as it was for the next
            // language.
            f.bt_Cancel->click();
        });
        EXPECT_FALSE(TFZayavleniya::scShowZayavlenie(contract, kApplied));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(button, c.button);
    }
    // The language is set through a static call and outlasts the loop, so it is put back to 1.
    ui::Translations::setLanguage(1);
    tolvtest::onModal<TFZayavleniya>([](TFZayavleniya& f) {
        // Pasted past the column's length: what goes beyond it is cut.
        f.m_Note->selectAll();
        // The selected old note is replaced, so exactly 300 letters arrive and 45 are cut. The
        // limit counts characters, not bytes: ж takes two bytes in UTF-8.
        f.m_Note->insertPlainText(QString(300, u'ж'));
        EXPECT_EQ(f.m_Note->toPlainText().size(), 255);
        f.bt_Ok->click();
    });
    EXPECT_TRUE(TFZayavleniya::scShowZayavlenie(contract, kApplied));
    // The stored dates survive saving although kApplied was passed in again.
    EXPECT_EQ(row(contract), QStringLiteral("12.03.2024,01.04.2024,") + QString(255, u'ж'));
}

}  // namespace
