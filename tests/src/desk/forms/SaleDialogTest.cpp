// The sale dialog driven as a user would, on the offscreen platform: the figures as the sum is typed,
// the sale stored and its document printed, a sold contract shown read-only, and the list of pledges
// on sale before and after the sale.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "TClients.h"
#include "ToSaleReportUnit.h"
#include "WarrantEdit.h"
#include "f_Sale.h"
#include "kv_FrReportList.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"
#include "u_CashWindows.h"
#include "u_ContractDialogs.h"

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
    static int onSale(const Terms& terms = {}) {
        const int contract = newPaymentContract(terms);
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
    // A number no other test of the suite's database gives its contract.
    const int contract = onSale({.number = QStringLiteral("5.24.2")});
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Реализация залога"));
    EXPECT_EQ(f->l_ContractNum->text(), QStringLiteral("5.24.2"));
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
    EXPECT_EQ(f->l_Profit->text(), QStringLiteral("0.00")) << "the excess given back is no income";
    typeSum(*f, QStringLiteral("500"));
    EXPECT_EQ(figures(*f), (QStringList{"1 000.00 (-500.00)", "10.00 (-0.00)", "150.00 (-0.00)",
                                        "20.00 (-0.00)", "1 180.00 (-500.00)", "0.00", "-680.00"}));
    f->cb_MoneyBack->click();
    EXPECT_FALSE(f->cb_MoneyBack->isChecked());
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
              QStringLiteral("115000,0,Вітрина 3"));
}

// A pledge whose item count an earlier build stored below zero: the dialog opens with the item as stored
// and sells it, since the sale stores nothing of the items.
TEST_F(SaleDialogTest, AnItemCountBelowZeroOpensTheDialogAndSells) {
    const int contract = onSale({.number = QStringLiteral("5.24.9")});
    udb::execSql(
        QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) "
                       "values (gen_id(GEN_SUBJECTS_ID, 1), %1, 'Годинник', -1, 150000, 100000)")
            .arg(contract));
    boxes.shown.clear();
    auto f = dialog(contract);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(f->l_Items->text(), QStringLiteral("Годинник"));
    typeSum(*f, QStringLiteral("1200"));
    f->b_OK->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(contractState(contract), csSALED);
}

// Money back ticked for a sum that does not exceed the debt of 1180.00 is refused at the sum, the box
// stays off; a sum lowered after the tick is refused by OK at the sum, nothing stored.
TEST_F(SaleDialogTest, MoneyBackFromNoExcessIsRefusedAtTheSum) {
    const int contract = onSale();
    auto f = dialog(contract);
    typeSum(*f, QStringLiteral("1180"));
    boxes.shown.clear();
    f->cb_MoneyBack->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Возврат излишка клиенту возможен, только когда сумма реализации "
                                         "(1180.00) больше долга (1180.00)"});
    EXPECT_FALSE(f->cb_MoneyBack->isChecked());
    QWidget* focus = f->focusWidget();
    EXPECT_TRUE(focus && (focus == f->ce_Sum || f->ce_Sum->isAncestorOf(focus)));
    EXPECT_EQ(f->l_MoneyBack->text(), QStringLiteral("0.00"));

    typeSum(*f, QStringLiteral("1200"));
    f->cb_MoneyBack->click();
    EXPECT_TRUE(f->cb_MoneyBack->isChecked());
    typeSum(*f, QStringLiteral("900"));
    EXPECT_EQ(f->l_MoneyBack->text(), QStringLiteral("0.00")) << "never a negative money back";
    f->NoteMemo->setFocus();
    boxes.shown.clear();
    f->b_OK->click();
    EXPECT_EQ(boxes.texts(), QStringList{"Возврат излишка клиенту возможен, только когда сумма реализации "
                                         "(900.00) больше долга (1180.00)"});
    EXPECT_NE(f->modalResult(), ui::ModalResult::Ok);
    focus = f->focusWidget();
    EXPECT_TRUE(focus && (focus == f->ce_Sum || f->ce_Sum->isAncestorOf(focus)));
    EXPECT_EQ(contractState(contract), csONSALE);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)), 0);
}

// A sale with money back: the user is told the sum to pay out and asked; "No" pays nothing, "Yes"
// opens the expense order with the sum and the client, which the user completes and saves. The day's
// cash book then shows the sale's whole sum taken in and the money back paid out.
TEST_F(SaleDialogTest, AfterASaleWithMoneyBackTheExpenseOrderIsOffered) {
    TolvMain::installCashWindows();
    const auto uninstall = qScopeGuard([] { TolvMain::contractDialogs().scNewExpenseWarrant = {}; });
    const QString told = QStringLiteral(
        "Реализация сохранена. Клиенту нужно выплатить возврат излишка: 20.00 грн.\n\nОформить расходный "
        "кассовый ордер на эту сумму?");
    const auto expenses = [] {
        return tableRows(
            QStringLiteral("select W_SUM, OPERATION_SUBJECT from WARRANTES where W_TYPE = 1 and "
                           "ID_DIR_WARRANTES is null order by ID"));
    };
    const QString before = expenses();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const int contract = onSale();
        auto f = dialog(contract);
        typeSum(*f, QStringLiteral("1200"));
        f->cb_MoneyBack->click();
        boxes.shown.clear();
        boxes.answers = {yes ? ui::ModalResult::Yes : ui::ModalResult::No};
        bool prefilled = false;
        if (yes) {
            tolvtest::onModal<TFWarrantEdit>([&prefilled](TFWarrantEdit& w) {
                prefilled = w.cb_Type->currentIndex() == 1 && w.ce_Sum->hundredths() == 2000 &&
                            w.ed_OperationSubject->text() == QStringLiteral("Петренко Іван") &&
                            w.de_Date->date() == kSaleDay;
                w.ed_Foundation->setText(QStringLiteral("Возврат излишка"));
                w.ed_IdentificationData->setText(QStringLiteral("Паспорт АА 000000"));
                w.bt_AddChange->click();
            });
        }
        f->b_OK->click();
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
        EXPECT_EQ(boxes.texts(), QStringList{told});
        EXPECT_EQ(
            tableRows(
                QStringLiteral("select MONEY_BACK_SUM from SALES where CONTRACT_ID = %1").arg(contract)),
            QStringLiteral("2000"));
        if (!yes) {
            EXPECT_EQ(expenses(), before) << "nothing paid without the user's OK";
            continue;
        }
        EXPECT_TRUE(prefilled);
        EXPECT_EQ(expenses(),
                  (before.isEmpty() ? QString() : before + u';') + QStringLiteral("2000,Петренко Іван"));
        const QStringList rows = cashBookRows(contract, kSaleDay);
        EXPECT_TRUE(rows.contains(QStringLiteral("Петренко Іван||20.00"))) << rows.join(u'\n').toStdString();
    }
}

// The offered order, saved without a change, pays the client as offered: the sale's date, branch and
// money back, the ground naming the contract in the interface language, the identity from the client's
// card. A card without a document leaves the identity to the user, and the order asks for it.
TEST_F(SaleDialogTest, TheOfferedMoneyBackOrderSavesAsOffered) {
    TolvMain::installCashWindows();
    const auto useLanguage = [](int language) {
        ui::Translations::setLanguage(language);
        for (const auto& texts : {Sale::texts.in(language), clientsTexts(language)})
            for (const auto& [key, text] : texts) KVLibTranslator::instance().set(key, text);
    };
    const auto restore = qScopeGuard([&useLanguage] {
        TolvMain::contractDialogs().scNewExpenseWarrant = {};
        useLanguage(1);
    });
    const struct {
        const char* name;
        int language;
        bool document;
        QString foundation;
        QString identity;
    } cases[] = {
        {"Russian", 1, true, "Возврат излишка от реализации залога по договору № %1",
         "Паспорт АБ 123456 Выданный Дем'янівський РВ 01.02.2003"},
        {"Ukrainian", 2, true, "Повернення надлишку від реалізації застави за договором № %1",
         "Паспорт АБ 123456 Виданий Дем'янівський РВ 01.02.2003"},
        {"no document", 1, false, "Возврат излишка от реализации залога по договору № %1", ""},
    };
    const QString lastExpense =
        QStringLiteral(
            "select first 1 iif(W_DATE = %1, 'sale day', W_DATE), ID_FILIAL, W_SUM, "
            "OPERATION_SUBJECT, FOUNDATION, IDENTIFICATION_DATA from WARRANTES where W_TYPE = 1 and "
            "ID_DIR_WARRANTES is null order by ID desc")
            .arg(lit(kSaleDay));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useLanguage(c.language);
        const int contract = onSale();
        if (c.document) {
            udb::execSql(QStringLiteral("update CLIENTS set CLIENT_PASSPORT_SN = 'АБ', CLIENT_PASSPORT_NUM = "
                                        "'123456', CLIENT_PASSPORT_INFO = 'Дем''янівський РВ', "
                                        "CLIENT_PASSPORT_DATE = '01.02.2003' where CLIENT_ID = (select "
                                        "CLIENT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1)")
                             .arg(contract));
        }
        const int branch =
            scalar(QStringLiteral("select FILIAL_ID as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(contract))
                .toInt();
        const QString foundation = c.foundation.arg(
            scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(contract))
                .toText()
                .trimmed());
        const QString before = tableRows(lastExpense);
        auto f = dialog(contract);
        typeSum(*f, QStringLiteral("1200"));
        f->cb_MoneyBack->click();
        boxes.shown.clear();
        boxes.answers = {ui::ModalResult::Yes};
        QStringList offered;
        QStringList refusals;
        tolvtest::onModal<TFWarrantEdit>([&](TFWarrantEdit& w) {
            offered = {w.ed_OperationSubject->text(), w.ed_Foundation->text(),
                       w.ed_IdentificationData->text()};
            const std::size_t shown = boxes.shown.size();
            w.bt_AddChange->click();
            for (std::size_t i = shown; i < boxes.shown.size(); ++i) refusals << boxes.shown[i].text;
            if (!refusals.isEmpty()) w.bt_Cancel->click();
        });
        f->b_OK->click();
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
        EXPECT_EQ(offered, (QStringList{"Петренко Іван", foundation, c.identity}));
        if (!c.document) {
            EXPECT_EQ(refusals,
                      QStringList{"Не указана информация, которая удостоверяет личность получателя"});
            EXPECT_EQ(tableRows(lastExpense), before) << "nothing paid without a document";
            continue;
        }
        EXPECT_TRUE(refusals.isEmpty()) << refusals.join(u'|').toStdString();
        EXPECT_EQ(tableRows(lastExpense),
                  QStringList({QStringLiteral("sale day"), QString::number(branch), QStringLiteral("2000"),
                               QStringLiteral("Петренко Іван"), foundation, c.identity})
                      .join(u','));
    }
}

// A refused input keeps the dialog open and tells why: no sum, or digits past the column's range that
// the field would otherwise have cut to a smaller sum.
TEST_F(SaleDialogTest, ARefusedSumKeepsTheDialogOpen) {
    const int contract = onSale();
    auto f = dialog(contract);
    // The sum takes no minus: the range it states starts at zero; the refusal names the field, the number
    // typed and what the field kept of it.
    const QString range = QStringLiteral(
        "Значение «99999999999999» в поле «Сумма реализации» вне допустимого "
        "диапазона (от 0.00 грн. до 21 474 836.47 грн.), в поле осталось "
        "9 999 999.00 грн.");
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

// 31.02 typed as the sale date and OK clicked (the focus leaving the field): refused as no date, by the
// field's name, the text kept and nothing stored; never an earlier date in its place.
TEST_F(SaleDialogTest, AnImpossibleSaleDateIsRefusedAsNoDate) {
    const int contract = onSale();
    auto f = dialog(contract);
    ASSERT_TRUE(f->logic().canChangeDate());
    QLineEdit* date = f->de_Date->lineEdit();
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("31022026"));
    boxes.shown.clear();
    QTest::mouseClick(f->b_OK, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{"Дата реализации: «31.02.2026» не является датой. Исправьте дату."});
    EXPECT_EQ(f->de_Date->text(), QStringLiteral("31.02.2026"));
    EXPECT_NE(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(contractState(contract), csONSALE);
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
