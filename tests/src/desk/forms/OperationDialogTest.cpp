// The operation dialog and the contract debt frame driven as a user would, on the offscreen platform.

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "PenaltyInfoFrameUnit.h"
#include "PenaltyOperationEdit.h"
#include "WarrantEdit.h"
#include "f_ExchangeInfo.h"
#include "fr_AddServices.h"
#include "kv_FbDbIni.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_Translator.h"
#include "platform/data/MemTable.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/support/GridKeys.h"
#include "u_CashWindows.h"
#include "u_ContractDialogs.h"
#include "u_TolvReportSystem.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class OperationDialogTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        recorded = std::make_unique<RecordedDocuments>();
        boxes.shown.clear();
    }
    void TearDown() override {
        recorded.reset();
        PaymentSuite::TearDown();
    }
    std::unique_ptr<TAddPenaltyOpForm> dialog(int contract, int opId = -1, DateTime date = kDebtDay,
                                              KassRegister::FiscalRegister* fr = nullptr) {
        auto form = std::make_unique<TAddPenaltyOpForm>(nullptr, *config);
        form->prepare(contract, opId, date, fr);
        form->show();
        return form;
    }
    // The sum's text selected by Ctrl+A and typed over, as a user retypes it.
    static void typeSum(TAddPenaltyOpForm& f, const QString& text) {
        QLineEdit* line = f.SumEdit->findChild<QLineEdit*>();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
    }
    // The interface language, with the unit's texts in the translator as the program's start puts them.
    static void useTexts(int language, const kvtr::Texts& texts) {
        ui::Translations::setLanguage(language);
        for (const auto& [key, text] : texts.in(language)) KVLibTranslator::instance().set(key, text);
    }
    static QStringList documents(TAddPenaltyOpForm& f) {
        QStringList items;
        for (int i = 0; i < f.reportList->clbox_Reports->count(); ++i)
            items << f.reportList->clbox_Reports->item(i)->text();
        return items;
    }

    std::unique_ptr<RecordedDocuments> recorded;
};

TEST_F(OperationDialogTest, TypingASumShowsWhatEachDebtBecomes) {
    // A number no other test of the suite's database gives its contract.
    const int contract = newPaymentContract({.number = QStringLiteral("5.24.2")});
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Новая операция"));
    EXPECT_EQ(f->NumEdit->text(), QStringLiteral("5.24.2"));
    EXPECT_EQ(f->edClient->text(), QStringLiteral("Петренко Іван"));
    typeSum(*f, QStringLiteral("100"));
    EXPECT_EQ(f->PercDebtLab->text(), QStringLiteral("70 (-80)"));
    EXPECT_EQ(f->PenaltyDebtLab->text(), QStringLiteral("0 (-20)"));
    EXPECT_EQ(f->l_Total->text(), QStringLiteral("1080 (-100)"));
    EXPECT_EQ(f->l_AllSum->text(), QStringLiteral("Итого к оплате "));
    EXPECT_EQ(f->l_AllSumVal->text(), QStringLiteral("100.00"));

    typeSum(*f, QStringLiteral("180"));
    EXPECT_EQ(f->cb_OpVid->currentIndex(), okREPLEDGE) << "the charges make a re-pledge";
    f->SumEdit->setValue(-100);
    EXPECT_EQ(f->SumEdit->hundredths(), 10000) << "a minus is dropped";
    EXPECT_EQ(f->PercDebtLab->text(), QStringLiteral("70 (-80)"));
    EXPECT_EQ(f->cb_OpVid->currentIndex(), okREPAY);

    f->cb_OpVid->setCurrentIndex(okCLOSE);
    EXPECT_FALSE(f->SumEdit->isEnabled());
    EXPECT_EQ(f->SumEdit->hundredths(), 118000);
    EXPECT_EQ(f->NoteMemo->text(), QStringLiteral("Закрытие договора"));
    EXPECT_TRUE(documents(*f).join(u'|').contains(QStringLiteral("Закрыт")))
        << documents(*f).join(u'|').toStdString();

    f->cb_OpVid->setCurrentIndex(okINCREASE);
    EXPECT_FALSE(f->chBx_IncldCurDay->isVisible());
    typeSum(*f, QStringLiteral("250"));
    EXPECT_EQ(f->BaseDebtLab->text(), QStringLiteral("1250 (+250)"));
    EXPECT_EQ(f->l_AllSum->text(), QStringLiteral("Итого к выдаче "));
    EXPECT_EQ(f->l_AllSumVal->text(), QStringLiteral("250.00"));
}

// A minus typed over the selected sum is refused where the user sees it, naming all that was typed, and the
// digits after it make the sum the field shows, which the save refuses as not the one typed; a sum typed anew
// is taken: the dialog never shows another number than the one the field took.
TEST_F(OperationDialogTest, AMinusIsRefusedAndTheDigitsAfterItAreTheSum) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    struct Case {
        const char* name;
        QString typed;
        qint64 sum;
        bool refused;
    };
    for (const Case& c : {Case{.name = "minus first", .typed = "-500", .sum = 50000, .refused = true},
                          Case{.name = "plain", .typed = "42.5", .sum = 4250, .refused = false}}) {
        SCOPED_TRACE(c.name);
        f->SumEdit->clearRefusal();
        typeSum(*f, c.typed);
        EXPECT_EQ(f->SumEdit->hundredths(), c.sum);
        EXPECT_EQ(f->logic().sum(), c.sum);
        EXPECT_EQ(f->SumEdit->lastRefusal().isEmpty(), !c.refused);
        EXPECT_EQ(f->SumEdit->refusalPending(), c.refused);
        if (c.refused)
            EXPECT_EQ(f->SumEdit->lastRefusal(),
                      QStringLiteral("Значение «-500» в поле «Сумма операции» не может быть отрицательным"));
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(OperationDialogTest, WhatTheUserMayDo) {
    const int indexed =
        newPaymentContract({.set = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 10000")});
    {
        auto f = dialog(indexed);
        EXPECT_EQ(f->cb_OpVid->count(), 3) << "no increase for an indexed contract";
        EXPECT_TRUE(f->spbt_ExchangeInfo->isVisible());
    }
    const int contract = newPaymentContract();
    const int first = newOperation(contract, {.date = kStart.addDays(5), .perc = 100});
    const int last = newOperation(contract, {.date = kStart.addDays(10), .perc = 100});
    {
        auto f = dialog(contract, last, DateTime());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Редактирование операции"));
        EXPECT_EQ(f->AddBtn->text(), QStringLiteral("Сохранить"));
        EXPECT_TRUE(f->AddBtn->isEnabled());
    }
    {
        auto f = dialog(contract, first, DateTime());
        EXPECT_FALSE(f->AddBtn->isEnabled());
        ASSERT_TRUE(f->bt_ForceEdit->isVisible());
        boxes.answers = {ui::ModalResult::Yes};
        f->bt_ForceEdit->click();
        EXPECT_TRUE(f->AddBtn->isEnabled());
        EXPECT_TRUE(f->SumEdit->isEnabled());
    }
    login(false);
    auto f = dialog(contract, last, DateTime());
    EXPECT_FALSE(f->AddBtn->isEnabled());
    EXPECT_FALSE(f->bt_ForceEdit->isVisible());
}

TEST_F(OperationDialogTest, AnImportedContractIsOnlyShown) {
    const int contract = newPaymentContract();
    udb::execSql(QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) values "
                                "(%1, 'Сидоренко Олег', 'kasa2')")
                     .arg(contract));
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Просмотр операции [Импортирована]"));
    EXPECT_FALSE(f->AddBtn->isVisible());
    EXPECT_EQ(f->CancelBtn->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(f->edClient->isVisible());
    EXPECT_EQ(f->edClientImported->text(), QStringLiteral("Сидоренко Олег"));
    EXPECT_EQ(f->AgentEdit->text(), QStringLiteral("kasa2"));
    EXPECT_FALSE(f->grBx_Op->isEnabled());
}

// A contract indexed to the dollar of no branch (an early release's, an import's before it stamps its
// branch) opens with its dollar window, which reads the current branch's rates, as the debt calculation
// does.
TEST_F(OperationDialogTest, AnIndexedContractOfNoBranchOpensWithItsDollarWindow) {
    const int current = TolvLogic::FilialsDir::scGetCurentFilialId();
    udb::execSql(
        QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (%1, 433300, %2)")
            .arg(current)
            .arg(lit(kStart)));
    const auto rates = qScopeGuard([current] {
        udb::execSql(QStringLiteral("delete from DIR_EXCHANGE where ID_FILIAL = %1").arg(current));
    });
    const int contract = newPaymentContract();
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(contract));
    udb::execSql(
        QStringLiteral("update PENALTY_DEPOSITS set IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 412500 where "
                       "CONTRACT_ID = %1")
            .arg(contract));
    auto f = dialog(contract);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_NE(f->exchangeInfo, nullptr);
    QTest::mouseClick(f->spbt_ExchangeInfo, Qt::LeftButton);
    EXPECT_TRUE(f->exchangeInfo->isVisible());
    EXPECT_EQ(f->exchangeInfo->l_FirstExchangeVal->text(), QStringLiteral("41.2500"));
    EXPECT_EQ(f->exchangeInfo->l_CurExchangeVal->text(), QStringLiteral("43.3300"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The save as the OK button runs it: a refused close or receipt keeps the dialog open with its input.
TEST_F(OperationDialogTest, OkClosesTheDialogOnlyAfterASave) {
    const int contract = newPaymentContract();
    RecordingRegister fr;
    fr.date = kDebtDay;
    fr.fail = RecordingRegister::Fail::Refuse;
    auto f = dialog(contract, -1, kDebtDay, &fr);
    typeSum(*f, QStringLiteral("1180"));
    boxes.answers = {ui::ModalResult::No};
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->SumEdit->hundredths(), 118000);

    boxes.answers = {ui::ModalResult::Yes};
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None) << "a refused receipt stores nothing";
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);

    fr.fail = RecordingRegister::Fail::None;
    boxes.answers = {ui::ModalResult::Yes};
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(fr.receipts, 1);
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
}

// Letters among the digits of the sum are refused as they are typed, in the interface language, naming
// the whole text typed: the number the digits left is not the one typed, and OK says so and stores nothing.
TEST_F(OperationDialogTest, LettersInTheSumAreRefusedAsTyped) {
    const int contract = newPaymentContract();
    const auto russianAgain = qScopeGuard([] { ui::Translations::setLanguage(1); });
    const struct {
        int language;
        const char16_t* words;
    } cases[] = {
        {1, u"Значение «1e999abc» в поле «Сумма операции» не является числом, в поле осталось 1 999.00 грн."},
        {2, u"Значення «1e999abc» у полі «Сума операції» не є числом, у полі залишилось 1 999.00 грн."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        auto f = dialog(contract);
        typeSum(*f, QStringLiteral("1e999abc"));
        EXPECT_EQ(f->SumEdit->lastRefusal(), QString::fromUtf16(c.words));
        boxes.shown.clear();
        f->AddBtn->click();
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf16(c.words)});
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);
    }
}

// A service of the operation without its article number (an earlier build's, another client's) stops not
// the dialog: it opens with the service listed. The receipt needs the number: OK says so in the interface
// language, naming the service, and stores nothing.
TEST_F(OperationDialogTest, AServiceWithoutItsArticleOpensTheDialogAndTheReceiptSaysItNeedsIt) {
    newService(QStringLiteral("Сбор за оплату"), astOP_PAY, QStringLiteral("5"), true);
    const int contract = newPaymentContract();
    const auto useLanguage = [](int language) { useTexts(language, AddServicesInfo::texts); };
    const auto russianAgain = qScopeGuard([&useLanguage] { useLanguage(1); });
    const struct {
        int language;
        const char16_t* words;
    } cases[] = {
        {1,
         u"У услуги «Сбор за оплату» нет номера артикула для фискального чека. Измените её строку в "
         u"справочнике дополнительных услуг: сохранённая, она получит номер."},
        {2,
         u"Послуга «Сбор за оплату» не має номера артикула для фіскального чека. Змініть її рядок у "
         u"довіднику додаткових послуг: збережена, вона отримає номер."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        RecordingRegister fr;
        fr.date = kDebtDay;
        auto f = dialog(contract, -1, kDebtDay, &fr);
        EXPECT_EQ(f->servicesFrame->gr_Prices->model()->rowCount(), 1);
        typeSum(*f, QStringLiteral("100"));
        boxes.shown.clear();
        f->AddBtn->click();
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf16(c.words)});
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        EXPECT_EQ(fr.receipts, 0);
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);
    }
}

// A service's price typed in its cell, Enter: its row is stored in the list as the price is taken, and the
// footer and the operation's totals follow it at once, in either language; a negative price is money paid
// out and is kept. The save stores the service as the totals last showed it, beside the payment.
TEST_F(OperationDialogTest, TheTotalsFollowEachServicePriceAsItsRowIsPostedAndTheSaveStoresThem) {
    newService(QStringLiteral("Сбор за оплату"), astOP_PAY, QStringLiteral("15"), true, 93);
    const int contract = newPaymentContract();
    const auto useLanguage = [](int language) { useTexts(language, OperationPayment::texts); };
    const auto russianAgain = qScopeGuard([&useLanguage] { useLanguage(ui::kLanguageRussian); });
    const struct {
        int language;
        const char* price;
        const char* footer;
        const char16_t* caption;
        const char* total;
    } cases[] = {
        {ui::kLanguageRussian, "-5", "-5.00", u"Итого к оплате ", "995.00"},
        {ui::kLanguageUkrainian, "20", "20.00", u"Разом до сплати ", "1020.00"},
        {ui::kLanguageRussian, "-1500", "-1500.00", u"Итого к выдаче ", "500.00"},
        {ui::kLanguageRussian, "-5", "-5.00", u"Итого к оплате ", "995.00"},
    };
    auto f = dialog(contract);
    typeSum(*f, QStringLiteral("1000"));
    EXPECT_EQ(f->l_AllSumVal->text(), QStringLiteral("1015.00"));
    ui::DbGrid& grid = *f->servicesFrame->gr_Prices;
    const auto footer = [&grid] {
        for (const grid::Column& c : grid.columns())
            if (c.fieldName == QLatin1String("PRICE")) return c.footer;
        return QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        useLanguage(c.language);
        int column = -1;
        for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g)
            if (grid.columns()[g].fieldName == QLatin1String("PRICE"))
                column = grid.datasetModel()->modelColumn(g);
        ASSERT_GE(column, 0);
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, column));
        tolvtest::typeIntoCell(grid, QString::fromLatin1(c.price));
        tolvtest::enterInCell(grid);
        EXPECT_EQ(grid.dataSet()->state(), data::DatasetState::Browse) << "the row is stored in the list";
        EXPECT_EQ(footer(), QString::fromLatin1(c.footer));
        EXPECT_EQ(f->l_AllSum->text(), QString::fromUtf16(c.caption));
        EXPECT_EQ(f->l_AllSumVal->text(), QString::fromLatin1(c.total));
    }
    boxes.shown.clear();
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    const int opId =
        scalar(QStringLiteral("select max(OP_ID) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                   .arg(contract))
            .toInt();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where OP_ID = %1 and OP_SUM + OP_PERC_SUM + "
                                   "OP_PENALTY_SUM + OP_STORAGE_SUM = 100000")
                        .arg(opId)),
              1);
    EXPECT_EQ(scalar(QStringLiteral(
                         "select sum(A.PRICE) as V from ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = "
                         "A.ID_SERVICE where A.ID_OBJ = %1 and D.ID_EVENT = 1")
                         .arg(opId))
                  .toInt(),
              -500);
}

// A service's price typed in its cell and saved while the cell is still open, by a press on «Добавить» (which
// takes the cell as the focus leaves it) or by a click that moves no focus: the save takes the price and
// stops with the new total shown, storing nothing; the next press stores the payment and the service as the
// window then showed them.
TEST_F(OperationDialogTest, ASaveWithAPriceCellOpenStoresWhatTheWindowShowed) {
    newService(QStringLiteral("Сбор за оплату"), astOP_PAY, QStringLiteral("15"), true, 93);
    const struct {
        const char* name;
        bool byPress;
    } cases[] = {{"pressed by the mouse", true}, {"clicked with no focus moved", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        auto f = dialog(contract);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
        typeSum(*f, QStringLiteral("100"));
        EXPECT_EQ(f->l_AllSumVal->text(), QStringLiteral("115.00"));
        ui::DbGrid& grid = *f->servicesFrame->gr_Prices;
        int column = -1;
        for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g)
            if (grid.columns()[g].fieldName == QLatin1String("PRICE"))
                column = grid.datasetModel()->modelColumn(g);
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, column));
        tolvtest::typeIntoCell(grid, QStringLiteral("47"));
        ASSERT_TRUE(grid.indexWidget(grid.currentIndex())) << "the price's cell is still open";
        const auto save = [&f, &c] { tolvtest::clickButton(*f, *f->AddBtn, c.byPress); };
        boxes.shown.clear();
        save();
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        EXPECT_EQ(f->l_AllSumVal->text(), QStringLiteral("147.00")) << "the new total shown";
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Введённое в ячейку значение принято, и итоги окна "
                                             "изменились. Проверьте их и нажмите «Добавить» ещё раз.")});
        boxes.shown.clear();
        save();
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
        const int opId =
            scalar(QStringLiteral("select max(OP_ID) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                       .arg(contract))
                .toInt();
        const int paid =
            scalar(QStringLiteral("select OP_SUM + OP_PERC_SUM + OP_PENALTY_SUM + OP_STORAGE_SUM as V "
                                  "from PENALTY_OPERATIONS where OP_ID = %1")
                       .arg(opId))
                .toInt();
        const int services = scalar(QStringLiteral("select sum(A.PRICE) as V from ADD_SERVICES A join "
                                                   "DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE where A.ID_OBJ "
                                                   "= %1 and D.ID_EVENT = 1")
                                        .arg(opId))
                                 .toInt();
        EXPECT_EQ(services, 4700);
        EXPECT_EQ(paid + services, 14700) << "stored as shown: 147.00";
    }
}

// A sum the OK button must not take as typed: digits past the field's range (the field refused them and
// the shorter number it holds is not the one typed) and a repayment past the whole debt of 1180.00. Each
// is named at the sum, nothing is asked and nothing stored; the whole debt then saves.
TEST_F(OperationDialogTest, ASumCutShortOrPastTheDebtIsRefusedAtTheSum) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    struct Case {
        const char* name;
        QString typed;
        QString error;
    };
    // The sum takes no minus: the range it states starts at zero; the refusal names the field, the number
    // typed and what the field kept of it.
    const QString range = QStringLiteral(
        "Значение «99999999999999» в поле «Сумма операции» вне допустимого диапазона (от 0.00 грн. до "
        "21 474 836.47 грн.), в поле осталось 9 999 999.00 грн.");
    for (const Case& c :
         {Case{"past the range", "99999999999999", range},
          Case{"past the debt", "1300",
               "Сумма больше всего долга по договору на дату операции: 1180.00. Введите не больше долга."}}) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        typeSum(*f, c.typed);
        f->NumEdit->setFocus();
        f->AddBtn->click();
        EXPECT_EQ(boxes.texts(), QStringList{c.error});
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        QWidget* focus = f->focusWidget();
        EXPECT_TRUE(focus && (focus == f->SumEdit || f->SumEdit->isAncestorOf(focus)));
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);
    }
    // Past the debt the total shows the sum against the debt in its one line, red, the words in its hint.
    typeSum(*f, QStringLiteral("1300"));
    EXPECT_EQ(f->l_Total->text(), QStringLiteral("-120 (-1300)"));
    EXPECT_EQ(ui::textLook(f->l_Total), ui::TextLook::Red);
    EXPECT_EQ(
        f->l_Total->toolTip(),
        QStringLiteral(
            "Сумма больше всего долга по договору на дату операции: 1180.00. Введите не больше долга."));
    EXPECT_FALSE(f->l_Total->wordWrap());
    EXPECT_LE(f->l_Total->sizeHint().width(), f->l_Total->width());
    EXPECT_LE(f->l_Total->height(), 2 * f->l_Total->fontMetrics().height());
    typeSum(*f, QStringLiteral("1180"));
    EXPECT_EQ(ui::textLook(f->l_Total), ui::TextLook::Normal);
    EXPECT_TRUE(f->l_Total->toolTip().isEmpty());
    boxes.answers = {ui::ModalResult::Yes};
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
}

// A contract paid ahead (500.00 of interest the day after it was made): a cashier who chooses its closing
// is told in his window, as the split is made, that a closing counting the credit is the manager's; OK
// refuses in the same words, the dialog stays open and nothing is stored. A repayment hides the words again;
// the manager's window never shows them and stores the closing.
TEST_F(OperationDialogTest, ACashiersClosingCountingACreditIsToldInHisWindow) {
    const DateTime start = DateTime::encode(2024, 3, 1);
    const int contract = newPaymentContract({.start = start, .number = QStringLiteral("5.24.9")});
    newOperation(contract, {.date = start.addDays(1), .perc = 50000});
    const DateTime day = start.addDays(2);
    login(false);
    auto f = dialog(contract, -1, day);
    EXPECT_TRUE(f->l_CreditForManager->isHidden());
    f->cb_OpVid->setCurrentIndex(okCLOSE);
    ASSERT_TRUE(f->l_CreditForManager->isVisible());
    const QString words = f->l_CreditForManager->text();
    EXPECT_TRUE(words.startsWith(QStringLiteral("Закрытие договора с зачётом переплаты ")))
        << words.toStdString();
    EXPECT_TRUE(
        words.endsWith(QStringLiteral("проводит менеджер: кассир его не сохраняет. Обратитесь к менеджеру.")))
        << words.toStdString();
    EXPECT_EQ(ui::textLook(f->l_CreditForManager), ui::TextLook::Red);
    // Wrapped on its lines and whole: the dialog grew to take it.
    const QRect notice = f->l_CreditForManager->geometry();
    EXPECT_GE(notice.height(), f->l_CreditForManager->heightForWidth(notice.width()));
    EXPECT_LE(f->l_CreditForManager->mapTo(f.get(), QPoint(0, notice.height())).y(), f->height());
    boxes.shown.clear();
    boxes.answers = {ui::ModalResult::Yes};
    f->AddBtn->click();
    EXPECT_EQ(boxes.texts(), QStringList{words});
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
    f->cb_OpVid->setCurrentIndex(okREPAY);
    typeSum(*f, QStringLiteral("100"));
    EXPECT_TRUE(f->l_CreditForManager->isHidden());
    f.reset();

    login(true);
    auto m = dialog(contract, -1, day);
    m->cb_OpVid->setCurrentIndex(okCLOSE);
    EXPECT_TRUE(m->l_CreditForManager->isHidden());
    boxes.answers = {ui::ModalResult::Yes};
    m->AddBtn->click();
    EXPECT_EQ(m->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(
        count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_PERC_SUM < 0").arg(contract)),
        1);
}

// A credit larger than the whole debt: the manager's closing shows what goes back, is stored taking
// nothing in, and offers the expense order of the excess, filled in; saved, the day's cash book pays it.
TEST_F(OperationDialogTest, AManagersClosingPaysBackACreditLargerThanTheDebt) {
    TolvMain::installCashWindows();
    const auto uninstall = qScopeGuard([] { TolvMain::contractDialogs().scNewExpenseWarrant = {}; });
    const DateTime start = DateTime::encode(2024, 4, 1);
    const int contract =
        newPaymentContract({.start = start, .depositSum = 10000, .number = QStringLiteral("5.24.10")});
    newOperation(contract, {.date = start.addDays(1), .perc = 50000});
    const DateTime day = start.addDays(2);
    login(true);
    auto f = dialog(contract, -1, day);
    f->cb_OpVid->setCurrentIndex(okCLOSE);
    const qint64 back = f->logic().moneyBack();
    ASSERT_GT(back, 0);
    const QString amount = QString::number(back / 100.0, 'f', 2);
    EXPECT_EQ(f->l_AllSum->text().trimmed(), QStringLiteral("Итого к выдаче"));
    EXPECT_EQ(f->l_AllSumVal->text(), amount);
    EXPECT_EQ(f->SumEdit->hundredths(), 0) << "nothing is taken in";
    EXPECT_TRUE(f->l_CreditForManager->isHidden());
    boxes.shown.clear();
    boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    bool prefilled = false;
    tolvtest::onModal<TFWarrantEdit>([&](TFWarrantEdit& w) {
        prefilled = w.cb_Type->currentIndex() == 1 && w.ce_Sum->hundredths() == back &&
                    w.de_Date->date() == day &&
                    w.ed_Foundation->text() == QStringLiteral("Возврат переплаты по договору № 5.24.10");
        w.ed_IdentificationData->setText(QStringLiteral("Паспорт АА 000000"));
        w.bt_AddChange->click();
    });
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_EQ(boxes.texts().front(), QStringLiteral("Закрыть договор?"));
    EXPECT_EQ(boxes.texts().back(),
              QStringLiteral("Договор закрыт. Клиенту нужно выплатить излишек переплаты: %1 "
                             "грн.\n\nОформить расходный кассовый ордер на эту сумму?")
                  .arg(amount));
    EXPECT_TRUE(prefilled);
    EXPECT_EQ(contractState(contract), csCLOSED);
    EXPECT_EQ(cashBookRows(contract, day), QStringList{QStringLiteral("Петренко Іван||") + amount})
        << "nothing taken in, the excess paid out";
}

// The receipt printed and its reply was lost: the money fields and the kind and date no longer take
// input, and OK stores the payment as printed without a second receipt.
TEST_F(OperationDialogTest, AfterAPrintedReceiptTheMoneyFieldsAreFixed) {
    const int contract = newPaymentContract();
    RecordingRegister fr;
    fr.date = kDebtDay;
    fr.fail = RecordingRegister::Fail::LostReply;
    auto f = dialog(contract, -1, kDebtDay, &fr);
    typeSum(*f, QStringLiteral("670"));
    f->AddBtn->click();
    ASSERT_TRUE(f->logic().moneyFixed());
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_FALSE(f->SumEdit->isEnabled());
    EXPECT_FALSE(f->cb_OpVid->isEnabled());
    EXPECT_TRUE(f->de_OpDate->isReadOnly());
    EXPECT_FALSE(f->chBx_IncldCurDay->isEnabled());
    f->SumEdit->setValue(100);
    EXPECT_EQ(f->logic().sum(), 67000) << "the field's value goes nowhere";
    EXPECT_EQ(f->SumEdit->hundredths(), 67000);

    fr.fail = RecordingRegister::Fail::None;
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(fr.receipts, 1);
    EXPECT_EQ(scalar(QStringLiteral("select sum(OP_SUM + OP_PERC_SUM + OP_STORAGE_SUM + OP_PENALTY_SUM) as V "
                                    "from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                         .arg(contract))
                  .toInt(),
              67000);
}

TEST_F(OperationDialogTest, ValidationFocusesTheField) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    f->AddBtn->click();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Не указана сумма операции"));
    EXPECT_TRUE(f->focusWidget() == f->SumEdit || f->SumEdit->isAncestorOf(f->focusWidget()));
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
}

// The documents print after the commit; a broken template shows its error and the payment stays.
TEST_F(OperationDialogTest, APrintingErrorLeavesThePaymentSaved) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    typeSum(*f, QStringLiteral("100"));
    ASSERT_GT(f->reportList->clbox_Reports->count(), 0);
    f->reportList->N_SelectAllClick();
    // Every template file of the payment documents goes: printing them fails.
    QDirIterator it(os::programDir() + QStringLiteral("/reportSystem"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) QFile::remove(file);
    }
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("Ошибка печати:\n\n")))
        << boxes.shown.back().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
}

TEST_F(OperationDialogTest, ThePaymentDocumentIsPrintedForTheSavedOperation) {
    const int contract = newPaymentContract();
    auto f = dialog(contract);
    typeSum(*f, QStringLiteral("100"));
    f->reportList->N_SelectAllClick();
    f->AddBtn->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_FALSE(recorded->opened.isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(OperationDialogTest, TheEntryPointsShowTheDialogModally) {
    const int contract = newPaymentContract();
    TAddPenaltyOpForm::setVersionConfig(config.get());
    tolvtest::onModal<TAddPenaltyOpForm>([](TAddPenaltyOpForm& f) {
        EXPECT_EQ(f.de_OpDate->date(), kDebtDay);
        f.CancelBtn->click();
    });
    EXPECT_EQ(TAddPenaltyOpForm::scAddOperation(contract, kDebtDay, nullptr), ui::ModalResult::Cancel);
    TAddPenaltyOpForm::setVersionConfig(nullptr);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = -1")), 0);
}

// ---- the debt frame --------------------------------------------------------------------------------

class DebtFrameTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        for (auto [name, type] : std::initializer_list<std::pair<const char*, data::DataType>>{
                 {"CONTRACT_ID", data::DataType::Integer},
                 {"CONTRACT_DATE", data::DataType::Date},
                 {"IS_USD_EXCHANGE", data::DataType::Integer},
                 {"FILIAL_ID", data::DataType::Integer},
                 {"CONTRACT_NUM", data::DataType::String},
                 {"CLIENT_NAME", data::DataType::String}}) {
            list.addField(QString::fromLatin1(name), type, type == data::DataType::String ? 80 : 0);
        }
        list.open();
        frame = std::make_unique<TPenaltyContractInfoFrame>(nullptr, &source);
        frame->show();
    }
    void TearDown() override {
        frame.reset();
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), 0);
        PaymentSuite::TearDown();
    }
    void row(const core::Variant& id, DateTime date, int indexed, int branch) {
        list.append();
        list.fieldByName(QStringLiteral("CONTRACT_ID")).setValue(id);
        list.fieldByName(QStringLiteral("CONTRACT_DATE")).setValue(date);
        list.fieldByName(QStringLiteral("IS_USD_EXCHANGE")).setValue(indexed);
        list.fieldByName(QStringLiteral("FILIAL_ID")).setValue(branch);
        list.fieldByName(QStringLiteral("CONTRACT_NUM")).setValue(QStringLiteral("5.24.1"));
        list.fieldByName(QStringLiteral("CLIENT_NAME")).setValue(QStringLiteral("Петренко Іван"));
        list.post();
    }
    QStringList amounts() const {
        return {frame->Label1->text(), frame->Label2->text(), frame->Label3->text(), frame->l_Storage->text(),
                frame->TotalLabel->text()};
    }

    data::MemTable list;
    grid::DataSource source{&list};
    std::unique_ptr<TPenaltyContractInfoFrame> frame;
};

TEST_F(DebtFrameTest, TheDebtOfTheSelectedContract) {
    const QStringList nothing(5, QStringLiteral(". . ."));
    EXPECT_EQ(amounts(), nothing);
    frame->refreshDebt();
    EXPECT_EQ(amounts(), nothing) << "no contract";
    EXPECT_EQ(frame->debtDate(), DateTime::today()) << "an empty date becomes today";

    const int contract = newPaymentContract();
    row(contract, kStart, 0, 0);
    EXPECT_EQ(frame->dbl_ContractNum->text(), QStringLiteral("5.24.1"));
    EXPECT_EQ(frame->dbl_Client->text(), QStringLiteral("Петренко Іван"));
    frame->DebtDateEdit->setDate(kDebtDay);
    EXPECT_EQ(amounts(), (QStringList{"1000.00", "150.00", "20.00", "10.00", "1180.00"}));
    frame->DebtDateEdit->setDate(kStart.addDays(-3));
    EXPECT_EQ(amounts(), (QStringList{"1000.00", "7.50", "0.00", "0.50", "1008.00"}))
        << "a date before the contract shows the contract date's debt";
    frame->clearDebt();
    EXPECT_EQ(amounts(), nothing);
    frame->DebtDateEdit->clear();
    frame->refreshDebt();
    EXPECT_EQ(frame->debtDate(), DateTime::today());
}

TEST_F(DebtFrameTest, TheDollarRateRow) {
    const int branch = newBranch(731, QStringLiteral("Курсова"), false);
    udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values "
                                "(gen_id(GEN_DIR_EXCHANGE_ID, 1), %1, 412500, %2)")
                     .arg(branch)
                     .arg(lit(kDebtDay.addDays(-1))));
    const int noRates = newBranch(732, QStringLiteral("Без курсу"), false);
    const int contract = newPaymentContract();
    row(contract, kStart, 1, branch);
    frame->DebtDateEdit->setDate(kDebtDay);
    ASSERT_TRUE(frame->st_Exchange->isVisible());
    EXPECT_EQ(frame->st_Exchange->text(), QStringLiteral(" 41.2500"));
    EXPECT_TRUE(frame->st_Exchange->styleSheet().contains(QStringLiteral("blue")));
    EXPECT_EQ(frame->st_Exchange->toolTip(),
              QStringLiteral("На данный день курс не задан, взят курс предыдущего дня"));
    EXPECT_EQ(frame->l_Exchange->text(), QStringLiteral("Курс $ (Филиал - 731)"));

    list.edit();
    list.fieldByName(QStringLiteral("FILIAL_ID")).setValue(noRates);
    list.post();
    frame->refreshDebt();
    EXPECT_EQ(frame->st_Exchange->text(), QStringLiteral(" 1.0000"));

    list.edit();
    list.fieldByName(QStringLiteral("IS_USD_EXCHANGE")).setValue(0);
    list.post();
    frame->refreshDebt();
    EXPECT_FALSE(frame->st_Exchange->isVisible()) << "CalcExchange off: no row for an unindexed contract";
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), 1);
    frame->refreshDebt();
    EXPECT_TRUE(frame->st_Exchange->isVisible());
}

// Interest paid ahead shows as what it is, never as a debt below zero with no word.
TEST_F(DebtFrameTest, InterestPaidAheadIsNamed) {
    const int contract = newPaymentContract();
    // 1,000.00 of interest paid on the second day: far more than the debt day owes.
    newOperation(contract, {.date = kStart.addDays(1), .perc = 100000});
    PercCalc::scClearCache(contract);
    const DebtSums debt = PercCalc(contract, nullptr).getDebt(kDebtDay, false, false);
    ASSERT_LT(debt.perc, 0);
    row(contract, kStart, 0, 0);
    frame->DebtDateEdit->setDate(kDebtDay);
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("переплата %1").arg(-debt.perc / 100.0, 0, 'f', 2));
    EXPECT_EQ(frame->Label1->text(), QStringLiteral("1000.00"));
    for (QLabel* l : {frame->Label1, frame->Label2, frame->Label3, frame->l_Storage, frame->TotalLabel})
        EXPECT_FALSE(l->text().startsWith(u'-')) << l->objectName().toStdString();
}

// The frame placed as the main window places it, its side panel as wide as the frame asks when made (the
// rate row hidden): the rate row, when it shows, cuts none of the frame's captions, nor an amount that
// names a charge paid ahead.
TEST_F(DebtFrameTest, TheRateRowCutsNoCaption) {
    const int branch = newBranch(1733, QStringLiteral("Широка"), false);
    QWidget side;
    auto* layout = new QVBoxLayout(&side);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* placed = new TPenaltyContractInfoFrame(&side, &source);
    layout->addWidget(placed);
    // No wider than the frame asks (the main window's panel is narrower still before it widens to it).
    side.setFixedWidth(placed->minimumSizeHint().width());
    side.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&side, 300000));
    const int contract = newPaymentContract();
    // Interest paid ahead: its amount reads "переплата ..." beside the rate row.
    newOperation(contract, {.date = kStart.addDays(1), .perc = 100000});
    PercCalc::scClearCache(contract);
    row(contract, kStart, 1, branch);
    placed->DebtDateEdit->setDate(kDebtDay);
    ASSERT_TRUE(placed->Label2->text().startsWith(QStringLiteral("переплата")));
    ASSERT_TRUE(placed->l_Exchange->isVisible());
    ASSERT_EQ(placed->l_Exchange->text(), QStringLiteral("Курс $ (Филиал - 1733)"));
    // Laid out anew for the row shown.
    QCoreApplication::sendPostedEvents();
    side.layout()->activate();
    placed->layout()->activate();
    for (QLabel* l : placed->findChildren<QLabel*>()) {
        if (!l->isVisible() || l == placed->dbl_Client) continue;
        SCOPED_TRACE(l->text().toStdString());
        // What the side panel shows of the caption: the whole of it.
        const QRect shown = QRect(l->mapTo(&side, QPoint(0, 0)), l->size()).intersected(side.rect());
        EXPECT_GE(shown.width(), l->sizeHint().width());
    }
}

TEST_F(DebtFrameTest, TheRateButtonWithoutABranchWarns) {
    const int current = FilialsDir::scGetCurentFilialId();
    udb::execSql(QStringLiteral("update DIR_FILIAL set IS_CURENT = 0"));
    list.append();
    list.fieldByName(QStringLiteral("FILIAL_ID")).setValue(0);
    list.post();
    frame->bt_ExchangeClick();
    udb::execSql(QStringLiteral("update DIR_FILIAL set IS_CURENT = 1 where ID = %1").arg(current));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral(
                  "Невозможно определить филиал, для которого выводить курс доллара США.\nУбедитесь, что "
                  "выбран договор либо \nустановлен текущий филиал в меню \"Справочники\"->\"Текущий "
                  "филиал\". "));
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
}

}  // namespace
