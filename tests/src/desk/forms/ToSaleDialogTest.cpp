// The put-on-sale dialog driven as a user would, on the offscreen platform.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ToSaleUnit.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_settingsFile.h"
#include "platform/os/Program.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// Opens the put-on-sale dialog on a fresh contract in the suite's database, types and clicks in
// its widgets, then checks the labels, the form's logic, the message boxes and the rows stored.
// Most tests get their form from dialog(), which shows it without a modal loop, so the form can
// still be questioned after OK; the language test goes through scExecute() instead. The
// configuration and the placement hook belong to the form classes, not to one form, so they are
// set before a form exists and withdrawn after each test.
class ToSaleDialogTest : public PaymentSuite {
protected:
    // The base class goes first, because config is read right after it.
    void SetUp() override {
        PaymentSuite::SetUp();
        recorded = std::make_unique<RecordedDocuments>();
        TToSaleForm::setVersionConfig(config.get());
        // The document choice keeps its ticks in the per-user file, as the program has it.
        ui::Form::setPlacementFileHook([] { return utl::SettingsFile::userIniFileName(); });
    }
    // The form class was handed a raw pointer to the configuration, so the pointer is cleared
    // before the base class tears down. Any form of the test is already gone, being a local of the
    // test body.
    void TearDown() override {
        ui::Form::setPlacementFileHook({});
        TToSaleForm::setVersionConfig(nullptr);
        recorded.reset();
        PaymentSuite::TearDown();
    }
    // The caller owns the form. It is made the active window because the tests depend on keyboard
    // focus: leaving a field and QApplication::focusWidget() mean nothing in an inactive window.
    std::unique_ptr<TToSaleForm> dialog(int contract, DateTime date = kDebtDay) {
        auto form = std::make_unique<TToSaleForm>(nullptr, date, contract);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    // The keys go to the line edit inside the currency field. Selecting all first makes the new
    // text replace the old, so one form can take several prices in a row. The text arrives key by
    // key: "1200" passes through 1, 12 and 120 on its way.
    static void typePrice(TToSaleForm& f, const QString& text) {
        QLineEdit* line = f.SumEdit->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    // The order is that of the expected lists in the tests: principal, storage, interest, penalty,
    // total, income. A label moved here must move there too.
    static QStringList labels(const TToSaleForm& f) {
        return {f.l_BaseDebt->text(),    f.l_StorageDebt->text(), f.l_PercDebt->text(),
                f.l_PenaltyDebt->text(), f.l_TotalDebt->text(),   f.l_Income->text()};
    }

    std::unique_ptr<RecordedDocuments> recorded;
};

TEST_F(ToSaleDialogTest, TypingAPriceShowsHowFarItCoversEachDebt) {
    // A number no other test of the suite's database gives its contract.
    const int contract = newPaymentContract({.number = QStringLiteral("5.24.2")});
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Выставить на реализацию"));
    EXPECT_EQ(f->NumEdit->text(), QStringLiteral("5.24.2"));
    EXPECT_EQ(f->AgentEdit->text(), QStringLiteral("MANAGER"));
    EXPECT_EQ(f->PriceEdit->hundredths(), 123456);
    // The contract's own price, 1 234.56 here, is for reading only: the field takes no focus by
    // Tab or click.
    EXPECT_EQ(f->PriceEdit->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f->de_Date->date(), kDebtDay);
    EXPECT_TRUE(f->cb_inclDate->isChecked());
    struct Case {
        const char* name;
        QString typed;
        qint64 price;
        QStringList shown;
    };
    // The brackets hold the part of each debt that the price covers. 1200 covers 1000 + 10 + 150 +
    // 20 = 1180 in full, and the 20 left over is the income.
    const QStringList covered = {"1000 (-1000)", "10 (-10)", "150 (-150)", "20 (-20)", "1180 (-1180)", "20"};
    // The price pays the principal first: 500 covers half of the 1000, leaves 0 for the other
    // debts, and the income is 500 - 1180 = -680. A minus changes nothing, so "-1200.00" gives the
    // same labels as "1200".
    const Case cases[] = {
        {.name = "over the debt", .typed = "1200", .price = 120000, .shown = covered},
        {.name = "under the principal",
         .typed = "500",
         .price = 50000,
         .shown = {"1000 (-500)", "10 (-0)", "150 (-0)", "20 (-0)", "1180 (-500)", "-680"}},
        {.name = "a typed minus", .typed = "-1200.00", .price = 120000, .shown = covered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typePrice(*f, c.typed);
        EXPECT_EQ(f->SumEdit->hundredths(), c.price);
        EXPECT_EQ(f->logic().price(), c.price);
        EXPECT_EQ(labels(*f), c.shown);
    }
    // setValue() counts in whole units while hundredths() counts in hundredths, so -500 comes back
    // as 50000.
    f->SumEdit->setValue(-500);
    EXPECT_EQ(f->SumEdit->hundredths(), 50000) << "a minus set in the field is dropped";

    // Unticked: the debts of the day before.
    typePrice(*f, QStringLiteral("1200"));
    // The principal is the same a day earlier, so its label stays at 1000, while the total has to
    // differ from 1180. That difference shows the labels were worked out again and not just the
    // logic's debt.
    QTest::mouseClick(f->cb_inclDate, Qt::LeftButton);
    const DebtSums before = config->getContracts()->getDebt(contract, kDebtDay.addDays(-1), false);
    EXPECT_EQ(f->logic().debt(), before);
    EXPECT_EQ(f->l_BaseDebt->text(), QStringLiteral("1000 (-1000)"));
    EXPECT_NE(f->l_TotalDebt->text(), QStringLiteral("1180 (-1180)"));
}

// Only a manager moves the date; an emptied date shows its last date again and the debts stay.
TEST_F(ToSaleDialogTest, TheDateIsAManagersAndNeverStaysEmpty) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    EXPECT_FALSE(f->de_Date->isReadOnly());
    typePrice(*f, QStringLiteral("1200"));
    QLineEdit* line = f->de_Date->lineEdit();
    line->setFocus();
    line->selectAll();
    // Delete on the selected text leaves the field empty while it still has the focus. The logic
    // keeps its last date in that state; the field itself gets it back only when the focus moves
    // to the memo below.
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(f->logic().date(), kDebtDay) << "an empty field moves nothing";
    f->NoteMemo->setFocus();
    EXPECT_EQ(f->de_Date->date(), kDebtDay);
    EXPECT_EQ(f->l_TotalDebt->text(), QStringLiteral("1180 (-1180)"));

    line->setFocus();
    line->selectAll();
    // The date is typed as eight digits without separators. It reaches the logic with the focus
    // still in the field, and the debts are taken again for the new day.
    QTest::keyClicks(line, kDebtDay.addDays(-5).date().toString(QStringLiteral("ddMMyyyy")));
    EXPECT_EQ(f->logic().date(), kDebtDay.addDays(-5));
    EXPECT_EQ(f->logic().debt(), config->getContracts()->getDebt(contract, kDebtDay.addDays(-5), false));
    f.reset();

    // From here the user is no manager; the new form opens with the date locked and this user's
    // name as the agent.
    login(false);
    auto agent = dialog(contract);
    EXPECT_TRUE(agent->de_Date->isReadOnly());
    EXPECT_EQ(agent->AgentEdit->text(), QStringLiteral("kassir"));
}

TEST_F(ToSaleDialogTest, ARefusalFocusesItsFieldAndKeepsTheDialogOpen) {
    const int contract = newPaymentContract();
    // The operation is one day later than the date the dialog opens with, so the date is wrong in
    // all three cases. The first two still get the message about the price, which shows that the
    // price is checked before the date.
    newOperation(contract, {.date = kDebtDay.addDays(-2), .perc = 100});
    auto f = dialog(contract, kDebtDay.addDays(-3));
    struct Case {
        const char* name;
        QString price;
        QWidget* focus;
        QString text;
    };
    const Case cases[] = {
        {.name = "no price", .price = "0", .focus = f->SumEdit, .text = "Не указана цена реализации"},
        // The price the field did not take as typed is never stored as the number its digits left.
        {.name = "a letter among the digits",
         .price = "1e999",
         .focus = f->SumEdit,
         .text =
             "Значение «1e999» в поле «Цена реализации» не является числом, в поле осталось 1 999.00 грн."},
        {.name = "before the last operation",
         .price = "1200",
         .focus = f->de_Date,
         .text = "По договору существуют операции, имеющие более позднюю дату регистрации.\nДля выставления "
                 "залога на реализацию выберите более позднюю дату либо удалите операции"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typePrice(*f, c.price);
        boxes.shown.clear();
        f->AddBtn->click();
        EXPECT_EQ(boxes.texts(), QStringList{c.text});
        QWidget* focused = QApplication::focusWidget();
        // The focus may sit on the line edit inside a compound field, so a child of the expected
        // widget counts as well.
        EXPECT_TRUE(focused == c.focus || c.focus->isAncestorOf(focused));
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        EXPECT_EQ(contractState(contract), csOPENED);
    }
}

// OK stores, then prints the ticked documents; a failing document is reported and the sale stays.
TEST_F(ToSaleDialogTest, OkStoresThenPrintsAndAPrintFailureKeepsTheSale) {
    struct Case {
        const char* name;
        bool outputBlocked;
    };
    for (const Case& c : {Case{"printed", false}, Case{"output folder blocked", true}}) {
        SCOPED_TRACE(c.name);
        // Each pass needs its own contract, since the one before is on sale by the end of its
        // pass.
        const int contract = newPaymentContract();
        auto f = dialog(contract);
        // With no document to tick, the blocked case would have nothing to fail on.
        ASSERT_GT(f->reportList->clbox_Reports->count(), 0);
        f->reportList->N_SelectAllClick();
        typePrice(*f, QStringLiteral("1200"));
        f->NoteMemo->setPlainText(QStringLiteral("Вітрина 2"));
        // A file where the folder of the produced documents should go: no document can be written.
        const QString blocker = os::programDir() + QStringLiteral("/not-a-folder");
        if (c.outputBlocked) {
            // Opening for writing creates the file, and it stays on disk when the QFile goes out
            // of scope. The output path then leads through a plain file, where no folder can be
            // made.
            QFile file(blocker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ReportSys::ReportSystem::instance().setOutPath(blocker + QStringLiteral("/out"));
        }
        boxes.shown.clear();
        recorded->opened.clear();
        f->AddBtn->click();
        // The result, the state and the note are checked the same way in both cases: the sale is
        // stored before printing starts, so a print error can't undo it.
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
        EXPECT_EQ(contractState(contract), csONSALE);
        EXPECT_EQ(
            scalar(QStringLiteral("select TOSALE_INFO as V from TOSALE where CONTRACT_ID = %1").arg(contract))
                .toText(),
            QStringLiteral("Вітрина 2"));
        // The report system is one instance for the whole program, so its path is put back before
        // the next ASSERT, which could leave the test early. Removing the blocker does nothing in
        // the case that made none.
        ReportSys::ReportSystem::instance().setOutPath(QString());
        QFile::remove(blocker);
        if (c.outputBlocked) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Ошибка печати: ")))
                << boxes.shown[0].text.toStdString();
            EXPECT_TRUE(recorded->opened.isEmpty());
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(recorded->opened.size(), f->reportList->clbox_Reports->count());
        }
    }
}

// A store that fails keeps the dialog open with its input; the next OK stores it.
TEST_F(ToSaleDialogTest, AFailedStoreKeepsTheDialogOpenForARetry) {
    plantFaults();
    // The trigger raises its exception only while the session's FAULT variable reads 'tosale', so
    // the same store fails or passes by that switch. The exception has to exist when the trigger
    // is created, hence plantFaults() first.
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_TOSALE for TOSALE before insert or update position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'tosale') then exception TEST_FAULT; end"));
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    typePrice(*f, QStringLiteral("1200"));
    const QString before = tablesPicture();
    setFault(QStringLiteral("tosale"));
    f->AddBtn->click();
    // The fault is lifted before the first ASSERT, so a failed check can't leave it on.
    setFault(QString());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("injected fault")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    // The picture matches the one taken before OK: the failed store leaves no partial change
    // behind.
    EXPECT_EQ(tablesPicture(), before);
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);
    EXPECT_EQ(f->SumEdit->hundredths(), 120000);

    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(contractState(contract), csONSALE);
}

TEST_F(ToSaleDialogTest, AContractOnSaleOpensWithItsRow) {
    const int contract = newPaymentContract();
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                     .arg(contract));
    // The row differs from the dialog's defaults in every value checked below: 90000 is a price of
    // 900.00, the date is two days before the one passed to the form, and one day not counted
    // shows as an unticked box.
    udb::execSql(
        QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, "
                       "NON_CALC_DAYS) values (%1, 0, 90000, 'Стара ціна', %2, 1)")
            .arg(contract)
            .arg(lit(kDebtDay.addDays(-2))));
    auto f = dialog(contract);
    EXPECT_EQ(f->SumEdit->hundredths(), 90000);
    EXPECT_EQ(f->NoteMemo->toPlainText(), QStringLiteral("Стара ціна"));
    EXPECT_EQ(f->de_Date->date(), kDebtDay.addDays(-2));
    EXPECT_FALSE(f->cb_inclDate->isChecked());
    typePrice(*f, QStringLiteral("950"));
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    // OK on a contract already on sale changes its price from 900.00 to 950.00, stored as 95000.
    EXPECT_EQ(
        scalar(QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(contract))
            .toInt(),
        95000);
}

TEST_F(ToSaleDialogTest, TheEntryShowsTheDialogModallyInTheInterfaceLanguage) {
    const int contract = newPaymentContract();
    struct Case {
        int language;
        QString title;
        QString button;
    };
    for (const Case& c :
         {Case{1, "Выставить на реализацию", "Отмена"}, Case{2, "Виставити на реалізацію", "Скасувати"}}) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        QString title, button;
        // scExecute() doesn't return until the dialog closes, so the handler is set up before the
        // call. It copies the texts out and must close the form itself, or the call would never
        // end.
        tolvtest::onModal<TToSaleForm>([&](TToSaleForm& f) {
            title = f.windowTitle();
            button = f.CancelBtn->text();
            f.CancelBtn->click();
        });
        EXPECT_EQ(TToSaleForm::scExecute(nullptr, kDebtDay, contract), 0);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(button, c.button);
    }
    // The language holds for the whole program, so it goes back to 1 here; the other tests compare
    // Russian texts.
    ui::Translations::setLanguage(1);
    tolvtest::onModal<TToSaleForm>([](TToSaleForm& f) {
        typePrice(f, QStringLiteral("1200"));
        f.AddBtn->click();
    });
    EXPECT_EQ(TToSaleForm::scExecute(nullptr, kDebtDay, contract), 1);
    EXPECT_EQ(contractState(contract), csONSALE);
}

}  // namespace

// A debt paid ahead names its credit in the interest's label: the label shows its text whole, its first
// letter too, in either language, and the window grows to hold it.
TEST_F(ToSaleDialogTest, ACreditIsShownWhole) {
    const int contract = newPaymentContract({.number = QStringLiteral("5.24.9")});
    // The interest paid the day before is far above the 150 such a contract owes on kDebtDay, so
    // the label has a long credit to show instead of a debt.
    newOperation(contract, {.date = kDebtDay.addDays(-1), .perc = 123456});
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        ui::Translations::setLanguage(language);
        auto f = dialog(contract);
        // Sizes are measured only once the window is exposed, when the layout has given the label
        // its final width.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get(), 300000));
        const QString text = f->l_PercDebt->text();
        ASSERT_TRUE(text.startsWith(QStringLiteral("переплата "))) << text.toStdString();
        const QFontMetrics metrics(f->l_PercDebt->font());
        // The text's width in the label's own font must fit inside the label's contents, or
        // letters would be cut off. The next check keeps the label's right edge within the window,
        // so a wide label running off the form fails too.
        EXPECT_GE(f->l_PercDebt->contentsRect().width(), metrics.horizontalAdvance(text))
            << text.toStdString();
        EXPECT_LE(f->l_PercDebt->geometry().right(), f->width());
    }
    ui::Translations::setLanguage(1);
}
