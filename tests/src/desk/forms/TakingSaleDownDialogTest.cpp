// The take-off-sale dialog driven as a user would, on the offscreen platform.

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include "f_TakingSaleDown.h"
#include "fr_AddServices.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/os/IniFile.h"
#include "platform/os/Program.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentForms.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/support/WriterText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class TakingSaleDownDialogTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        // No register in these tests: the receipt's own tests drive the simulator.
        utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false);
        recorded = std::make_unique<RecordedDocuments>();
        TFTakingSaleDown::setVersionConfig(config.get());
        ui::Form::setPlacementFileHook([] { return utl::SettingsFile::userIniFileName(); });
    }
    void TearDown() override {
        ui::Form::setPlacementFileHook({});
        TFTakingSaleDown::setVersionConfig(nullptr);
        recorded.reset();
        PaymentSuite::TearDown();
    }
    // A contract on sale at 6000.00 and the service of taking off sale at 5 % of it.
    static int onSale() {
        const int contract = newPaymentContract();
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE, NON_CALC_DAYS) values (%1, 0, 600000, '', %2, 0)")
                         .arg(contract)
                         .arg(lit(kDebtDay.addDays(-5))));
        if (count(QStringLiteral("DIR_ADD_SERVICES where ID_EVENT = 3")) == 0)
            newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, QStringLiteral("FORSALE_PRICE*0.05"),
                       true, 93);
        return contract;
    }
    std::unique_ptr<TFTakingSaleDown> dialog(int contract, DateTime date = kDebtDay,
                                             KassRegister::FiscalRegister* fr = nullptr) {
        auto form = std::make_unique<TFTakingSaleDown>(contract, date, fr);
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    static QString everything() {
        return tablesPicture() + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, TOSALE_SUM from TOSALE order by CONTRACT_ID"));
    }

    std::unique_ptr<RecordedDocuments> recorded;
};

TEST_F(TakingSaleDownDialogTest, AContractWithoutItsRowShowsNothing) {
    const int contract = newPaymentContract();
    // A watch of this test's own: a pending wait for a window that never comes would fail a later test.
    bool shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    watch.start();
    EXPECT_EQ(TFTakingSaleDown::scExecute(contract, kDebtDay, nullptr), 2);
    EXPECT_FALSE(shown);
}

// The labels, the frame's 300.00 and OK: the pledge off sale with its service, the result OK.
TEST_F(TakingSaleDownDialogTest, OkTakesThePledgeOffSaleAndAZeroDateIsToday) {
    const int contract = onSale();
    auto f = dialog(contract);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Снятие с реализации"));
    EXPECT_EQ(f->l_ToSaleDate->text(), core::dateToStr(kDebtDay.addDays(-5)));
    EXPECT_EQ(f->l_ToSaleSum->text(), QStringLiteral("  6 000.00 ") + utl::Valuta::getValutaName());
    EXPECT_EQ(f->l_ContractDate->text(), core::dateToStr(kStart));
    EXPECT_EQ(f->logic().services()->getTotal(true), 30000);
    EXPECT_EQ(f->servicesFrame->gr_Prices->findChildren<QWidget*>().isEmpty(), false);
    f->b_OK->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(contractState(contract), csOPENED);
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 30000").arg(contract)), 1);
    f.reset();

    auto today = dialog(onSale(), DateTime());
    EXPECT_EQ(today->logic().date(), DateTime::today());
}

// Two windows on one pledge: OK while the other's store is open says so and keeps the window; OK after
// the other committed says the contract changed and closes it, with nothing stored twice.
TEST_F(TakingSaleDownDialogTest, ASecondWindowOnThePledgeWaitsWhileBusyAndClosesOnceItIsTakenOff) {
    const int contract = onSale();
    auto first = dialog(contract);
    auto second = dialog(contract);
    first->logic().beforeReceipt = [&] {
        second->b_OK->click();
        EXPECT_EQ(second->modalResult(), ui::ModalResult::None) << "busy: the window stays";
        EXPECT_TRUE(boxes.texts().join(u'|').contains(QStringLiteral("сохраняется на другом рабочем месте")))
            << boxes.texts().join(u'|').toStdString();
    };
    first->b_OK->click();
    EXPECT_EQ(first->modalResult(), ui::ModalResult::Ok);
    boxes.shown.clear();
    second->b_OK->click();
    EXPECT_EQ(second->modalResult(), ui::ModalResult::Cancel);
    EXPECT_EQ(boxes.texts(), QStringList(TakingSaleDown::texts("changedElsewhere")));
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 1);
    EXPECT_EQ(contractState(contract), csOPENED);
}

// After a refused receipt the window's own close button used to leave the transaction to its release,
// which committed: the pledge came off sale without a receipt. Every end but OK rolls back.
TEST_F(TakingSaleDownDialogTest, ClosingTheWindowTakesNothingOffSale) {
    for (const bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "Отмена" : "the window closed");
        const int contract = onSale();
        const QString before = everything();
        auto f = dialog(contract);
        fb::Transaction* transaction = f->logic().transaction();
        ASSERT_TRUE(transaction->inTransaction());
        if (byCancel)
            f->b_Cancel->click();
        else
            f->close();
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Cancel);
        EXPECT_FALSE(transaction->inTransaction()) << "rolled back as the window closed";
        f.reset();
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(contractState(contract), csONSALE);
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 0);
    }
}

// After the commit, a document that fails is reported and the dialog still answers OK.
TEST_F(TakingSaleDownDialogTest, APrintFailureAfterTheCommitKeepsTheResultOk) {
    const cashtest::ScopedCalculationMethod method(CalculationMethod::Detail);
    const DateTime day = kDebtDay.addDays(2);
    const int contract = onSale();
    auto f = dialog(contract, day);
    ASSERT_TRUE(f->reportList->containsEvent(QStringLiteral("CB_WRECEIPT")));
    EXPECT_FALSE(f->reportList->containsEvent(QStringLiteral("CB_WEXPENSE")));
    f->reportList->N_SelectAllClick();
    const QString blocker = os::programDir() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ReportSys::ReportSystem::instance().setOutPath(blocker + QStringLiteral("/out"));
    f->b_OK->click();
    ReportSys::ReportSystem::instance().setOutPath(QString());
    QFile::remove(blocker);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Ошибка печати: ")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(contractState(contract), csOPENED);
    EXPECT_GT(f->logic().serviceOrders().receipt, 0);
}

// Under the detail method the services receipt order printed after OK is the date's order of this
// taking off sale: its number and its sum, as a word processor reads the document.
TEST_F(TakingSaleDownDialogTest, TheServicesReceiptOrderPrintedIsTheOrderOfTheDate) {
    const cashtest::ScopedCalculationMethod method(CalculationMethod::Detail);
    const DateTime day = kDebtDay.addDays(6);
    const int contract = onSale();
    auto f = dialog(contract, day);
    ASSERT_TRUE(f->reportList->containsEvent(QStringLiteral("CB_WRECEIPT")));
    f->reportList->N_SelectAllClick();
    f->b_OK->click();
    ASSERT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();

    const QString order = QStringLiteral(
                              "WARRANTES where ID_CONTRACT = %1 and W_DATE = %2 and W_TYPE = 0 and "
                              "ID_SERVICE_EVENT = 3")
                              .arg(contract)
                              .arg(lit(day));
    ASSERT_EQ(count(order), 1);
    const QString number = scalar(QStringLiteral("select NUMBER as V from ") + order).toText().trimmed();
    EXPECT_EQ(scalar(QStringLiteral("select W_SUM as V from ") + order).toInt(), 30000);
    ASSERT_FALSE(number.isEmpty());

    // The receipt order is the one document of the choice.
    ASSERT_EQ(recorded->opened.size(), 1) << recorded->opened.join(u'|').toStdString();
    EXPECT_TRUE(recorded->opened[0].contains(QStringLiteral("Приходный ордер")));
    const QTemporaryDir work;
    const QString text = testsupport::writerText(recorded->opened[0], work.path());
    EXPECT_TRUE(text.contains(QStringLiteral("№ %1 от %2").arg(number, core::dateToStr(day))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Сумма: 300.00"))) << text.toStdString();
}

// Under the detail method the services order documents follow the services; under the summary one never.
TEST_F(TakingSaleDownDialogTest, TheServicesOrderDocumentsFollowTheServices) {
    struct Case {
        CalculationMethod method;
        int dayOffset;
    };
    for (const Case c : {Case{CalculationMethod::Detail, 3}, Case{CalculationMethod::Summary, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.method));
        const cashtest::ScopedCalculationMethod method(c.method);
        const bool detail = c.method == CalculationMethod::Detail;
        auto f = dialog(onSale(), kDebtDay.addDays(c.dayOffset));
        const auto has = [&f](const char* code) {
            return f->reportList->containsEvent(QString::fromLatin1(code));
        };
        EXPECT_EQ(has("CB_WRECEIPT"), detail);
        EXPECT_FALSE(has("CB_WEXPENSE"));
        // The charge turned into a pay-out.
        f->logic().services()->getDataSet()->edit();
        f->logic().services()->getDataSet()->fieldByName(QStringLiteral("PRICE")).setValue(-5000);
        f->logic().services()->getDataSet()->post();
        EXPECT_FALSE(has("CB_WRECEIPT"));
        EXPECT_EQ(has("CB_WEXPENSE"), detail);
        // Removed: neither.
        f->logic().services()->deleteService();
        EXPECT_FALSE(has("CB_WRECEIPT"));
        EXPECT_FALSE(has("CB_WEXPENSE"));
    }
}

// The grid of the services frame keeps its column widths under the dialog's name and its own: saved as
// the dialog closes, restored as the next one shows.
TEST_F(TakingSaleDownDialogTest, TheColumnLayoutsAreSavedOnCloseAndRestoredOnShow) {
    const int contract = onSale();
    int column = -1;
    int width = 0;
    {
        auto f = dialog(contract);
        QHeaderView* header = f->servicesFrame->gr_Prices->horizontalHeader();
        for (int i = 0; i < header->count() && column == -1; ++i)
            if (!header->isSectionHidden(i)) column = i;
        ASSERT_NE(column, -1);
        width = header->sectionSize(column) + 77;
        header->resizeSection(column, width);
        f->close();
    }
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("FTakingSaleDown_gr_Prices")));
    auto again = dialog(contract);
    EXPECT_EQ(again->servicesFrame->gr_Prices->horizontalHeader()->sectionSize(column), width);
}

// The dialog over a register on the simulator, in use.
class TakingSaleDownRegisterTest : public TakingSaleDownDialogTest {
protected:
    void SetUp() override {
        TakingSaleDownDialogTest::SetUp();
        utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), true);
        forms.payCash = 0;
        KassRegister::FiscalRegister::setDialogs(&forms);
        frtest::openOnSimulator(fr, sim);
        sim.clearLog();
    }
    void TearDown() override {
        KassRegister::FiscalRegister::setDialogs(nullptr);
        TakingSaleDownDialogTest::TearDown();
    }
    int comps() const {
        const QStringList log = sim.log();
        return int(
            std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); }));
    }

    frsim::RegisterSimulator sim;
    PaymentForms forms;
    KassRegister::FRMariya fr;
};

// A register that stops answering during the store goes to the application's handler as it is, so the
// program can close it; nothing is stored and the dialog ends cancelled.
TEST_F(TakingSaleDownRegisterTest, ARegisterWithoutSignalGoesToTheApplicationsHandler) {
    const int contract = onSale();
    const QString before = everything();
    QStringList handled;
    KassRegister::FiscalRegister* silent = nullptr;
    auto previous = ui::setExceptionHandler([&](const std::exception& e) {
        const auto* noSignal = dynamic_cast<const KassRegister::FRNoSignal*>(&e);
        handled << (noSignal ? QStringLiteral("no signal") : QString::fromLocal8Bit(e.what()));
        if (noSignal) silent = noSignal->getRegister();
    });
    const auto restore = qScopeGuard([&] { ui::setExceptionHandler(std::move(previous)); });
    auto f = dialog(contract, kDebtDay, &fr);
    sim.script(QStringLiteral("FISC"), {.silent = true});
    sim.clearLog();
    f->b_OK->click();
    EXPECT_EQ(handled, QStringList{QStringLiteral("no signal")});
    EXPECT_EQ(silent, &fr);
    EXPECT_TRUE(boxes.shown.empty()) << "the handler shows it" << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(comps(), 0);
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Cancel);
    EXPECT_FALSE(f->logic().transaction()->inTransaction());
    f.reset();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(contractState(contract), csONSALE);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 0);
}

// A refused receipt through the buttons: cancelled on the register, the dialog stays open over its
// services, and the second OK stores once with one receipt.
TEST_F(TakingSaleDownRegisterTest, ARefusedReceiptKeepsTheDialogOpenAndTheNextOkStoresOnce) {
    const int contract = onSale();
    const QString before = everything();
    auto f = dialog(contract, kDebtDay, &fr);
    forms.refuse = true;
    f->b_OK->click();
    EXPECT_EQ(sim.log().last(), QStringLiteral("CANC"));
    EXPECT_EQ(comps(), 0);
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(f->logic().services()->getTotal(true), 30000) << "the services stay for the next OK";

    forms.refuse = false;
    sim.clearLog();
    f->b_OK->click();
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(comps(), 1);
    EXPECT_EQ(forms.payments, 2);
    EXPECT_EQ(contractState(contract), csOPENED);
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 1);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 30000").arg(contract)), 1);
    f.reset();

    // Refused, then "Отмена": the pledge stays on sale.
    const int other = onSale();
    const QString atOther = everything();
    auto left = dialog(other, kDebtDay, &fr);
    forms.refuse = true;
    left->b_OK->click();
    left->b_Cancel->click();
    EXPECT_EQ(left->modalResult(), ui::ModalResult::Cancel);
    left.reset();
    EXPECT_EQ(everything(), atOther);
    EXPECT_EQ(contractState(other), csONSALE);
}

}  // namespace
