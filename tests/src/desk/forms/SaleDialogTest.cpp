// The sale dialog driven as a user would, on the offscreen platform: the figures as the sum is typed,
// the sale stored and its document printed, a sold contract shown read-only, and the list of pledges
// on sale before and after the sale.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ToSaleReportUnit.h"
#include "f_Sale.h"
#include "kv_FrReportList.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

const DateTime kSaleDay = kDebtDay.addDays(3);

class SaleDialogTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        recorded = std::make_unique<RecordedDocuments>();
        TFSale::setVersionConfig(config.get());
        // The document choice keeps its ticks in the per-user file, as the program has it.
        ui::Form::setPlacementFileHook([] { return utl::SettingsFile::userIniFileName(); });
    }
    void TearDown() override {
        ui::Form::setPlacementFileHook({});
        TFSale::setVersionConfig(nullptr);
        recorded.reset();
        PaymentSuite::TearDown();
    }
    // A contract on sale since kDebtDay at 900.00.
    static int onSale() {
        const int contract = newPaymentContract();
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE, NON_CALC_DAYS) values (%1, 0, 90000, '', %2, 0)")
                         .arg(contract)
                         .arg(lit(kDebtDay)));
        return contract;
    }
    static std::unique_ptr<TFSale> dialog(int contract) {
        auto form = std::make_unique<TFSale>(nullptr, contract, kSaleDay, nullptr);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    static void typeSum(TFSale& f, const QString& text) {
        QLineEdit* line = f.ce_Sum->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    static QStringList figures(const TFSale& f) {
        return {f.l_BaseDebt->text(),  f.l_StorageDebt->text(), f.l_PercDebt->text(), f.l_PenaltyDebt->text(),
                f.l_TotalDebt->text(), f.l_MoneyBack->text(),   f.l_Profit->text()};
    }

    std::unique_ptr<RecordedDocuments> recorded;
};

TEST_F(SaleDialogTest, TypingASumShowsTheFiguresAndOkSellsAndPrints) {
    const int contract = onSale();
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Реализация залога"));
    EXPECT_EQ(f->l_ContractNum->text(), QStringLiteral("5.24.1"));
    EXPECT_EQ(f->l_Client->text(), QStringLiteral("Петренко Іван"));
    EXPECT_EQ(f->l_ToSaleDate->text(), core::dateToStr(kDebtDay));
    EXPECT_EQ(f->de_Date->date(), kSaleDay);
    EXPECT_EQ(f->ce_Sum->hundredths(), 90000);
    EXPECT_TRUE(f->cb_Warrant->isChecked());
    EXPECT_FALSE(f->cb_MoneyBack->isChecked());
    // The debts stop at the put-on-sale day: 1000.00, 10.00, 150.00 and 20.00.
    typeSum(*f, QStringLiteral("1200"));
    EXPECT_EQ(figures(*f), (QStringList{"1 000.00 (-1 000.00)", "10.00 (-10.00)", "150.00 (-150.00)",
                                        "20.00 (-20.00)", "1 180.00 (-1 180.00)", "0.00", "20.00"}));
    f->cb_MoneyBack->click();
    EXPECT_EQ(f->l_MoneyBack->text(), QStringLiteral("20.00"));
    typeSum(*f, QStringLiteral("500"));
    EXPECT_EQ(figures(*f), (QStringList{"1 000.00 (-500.00)", "10.00 (-0.00)", "150.00 (-0.00)",
                                        "20.00 (-0.00)", "1 180.00 (-500.00)", "-680.00", "-680.00"}));
    typeSum(*f, QStringLiteral("1150"));
    f->NoteMemo->setPlainText(QStringLiteral("Вітрина 3"));
    ASSERT_GT(f->reportList->clbox_Reports->count(), 0);
    f->reportList->N_SelectAllClick();
    boxes.shown.clear();
    recorded->opened.clear();
    f->b_OK->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(recorded->opened.size(), f->reportList->clbox_Reports->count()) << "the sale document printed";
    EXPECT_EQ(contractState(contract), csSALED);
    EXPECT_EQ(tableRows(QStringLiteral("select SALE_SUM, MONEY_BACK_SUM, SALE_INFO from SALES where "
                                       "CONTRACT_ID = %1")
                            .arg(contract)),
              QStringLiteral("115000,-3000,Вітрина 3"));
}

// A refused input keeps the dialog open and tells why: no sum, or digits past the column's range that
// the field would otherwise have cut to a smaller sum.
TEST_F(SaleDialogTest, ARefusedSumKeepsTheDialogOpen) {
    const int contract = onSale();
    auto f = dialog(contract);
    const QString range = QStringLiteral("Значение должно быть от %1 до %2")
                              .arg(f->ce_Sum->textFromValue(f->ce_Sum->minimum()),
                                   f->ce_Sum->textFromValue(f->ce_Sum->maximum()));
    const struct {
        const char* name;
        QString typed;
        QString error;
    } cases[] = {
        {"no sum", QStringLiteral("0"), QStringLiteral("Не указана сумма реализации")},
        {"past the range", QStringLiteral("99999999999999"), range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeSum(*f, c.typed);
        boxes.shown.clear();
        f->b_OK->click();
        EXPECT_NE(f->modalResult(), ui::ModalResult::Ok);
        EXPECT_EQ(boxes.texts(), QStringList{c.error});
        EXPECT_EQ(contractState(contract), csONSALE);
    }
}

// A sold contract: its sale read-only, the print button, nothing stored.
TEST_F(SaleDialogTest, ASoldContractIsShownReadOnly) {
    const int contract = onSale();
    {
        auto f = dialog(contract);
        typeSum(*f, QStringLiteral("1200"));
        f->b_OK->click();
        ASSERT_EQ(f->modalResult(), ui::ModalResult::Ok);
    }
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Реализация залога (просмотр)"));
    EXPECT_EQ(f->b_OK->text(), QStringLiteral("Печать"));
    EXPECT_EQ(f->ce_Sum->hundredths(), 120000);
    EXPECT_TRUE(f->ce_Sum->isReadOnly());
    EXPECT_TRUE(f->de_Date->isReadOnly());
    EXPECT_FALSE(f->cb_Warrant->isEnabled());
    EXPECT_TRUE(f->NoteMemo->isReadOnly());
    EXPECT_EQ(f->l_Agent->text(), QStringLiteral("Администратор"));
    EXPECT_EQ(f->l_Profit->text(), QStringLiteral("20.00"));
    recorded->opened.clear();
    f->reportList->N_SelectAllClick();
    f->b_OK->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Cancel);
    EXPECT_EQ(recorded->opened.size(), f->reportList->clbox_Reports->count());
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)), 1);
}

// The list of pledges on sale shows a sold pledge up to the day before its sale, not from it on.
TEST_F(SaleDialogTest, TheListOfPledgesOnSaleEndsAtTheSaleDate) {
    const int contract = onSale();
    {
        auto f = dialog(contract);
        f->b_OK->click();
        ASSERT_EQ(f->modalResult(), ui::ModalResult::Ok);
    }
    const auto listed = [contract](DateTime day) {
        data::MemTable list;
        TolvReports::TToSaleReportForm::defineList(list);
        TolvReports::TToSaleReportForm::readList(list, day, 0);
        const int column = list.fieldByName(QStringLiteral("CONTRACT_ID")).index();
        for (int row = 0; row < list.recordCount(); ++row)
            if (list.valueAt(row, column).toInt() == contract) return true;
        return false;
    };
    EXPECT_FALSE(listed(kDebtDay.addDays(-1))) << "not yet on sale";
    EXPECT_TRUE(listed(kDebtDay));
    EXPECT_TRUE(listed(kSaleDay.addDays(-1)));
    EXPECT_FALSE(listed(kSaleDay)) << "sold that day";
    EXPECT_FALSE(listed(kSaleDay.addDays(5)));
}

}  // namespace
