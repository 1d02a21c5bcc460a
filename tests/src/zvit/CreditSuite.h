#pragma once
// What the credit suites share: a database with the program's read transaction, the report templates
// beside the program and the viewer recorded, the interface language set as the shell sets it, and the
// desk's units that make the flows of a charge paid ahead (a contract, a payment, a forced raise of an
// earlier payment, a rate lowered, a closing, the money back paid on the expense order the window offers),
// with the cash book's totals and the printed report read back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "PenaltyReportsData.h"
#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "WarrantSave.h"
#include "dm_Reps.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/os/Program.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/ServicesRows.h"
#include "tests/src/reports/ReportRows.h"

namespace credittest {

using namespace desktest;
using namespace TolvLogic;

class CreditSuite : public EditorSuite {
protected:
    static void SetUpTestSuite() {
        EditorSuite::SetUpTestSuite();
        reporttest::installSharedSelect(testDb().db());
    }
    static void TearDownTestSuite() {
        reporttest::removeSharedSelect();
        EditorSuite::TearDownTestSuite();
    }
    void SetUp() override {
        EditorSuite::SetUp();
        utl::SettingsFile::writeString(QStringLiteral("WordReports"), QStringLiteral("PATH"),
                                       QStringLiteral("out"));
        utl::SettingsFile::writeString(QStringLiteral("Reports"), QStringLiteral("VIEWER"),
                                       QStringLiteral("/bin/true"));
        setLanguage(1);
        reporttest::placeReportTemplates();
        TolvZvit::ResultsCalulator::setAccrualTotals(&TolvReports::RepAccruals::calcTotals);
    }
    void TearDown() override {
        TolvZvit::ResultsCalulator::setAccrualTotals({});
        setLanguage(1);
        EditorSuite::TearDown();
    }
    // The interface language of the settings file and of the translator's texts, as the shell sets both.
    static void setLanguage(int language) {
        utl::SettingsFile::writeInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"),
                                    language);
        for (const auto& [key, text] : creditTexts.in(language)) KVLibTranslator::instance().set(key, text);
        KVLibTranslator::instance().setLanguage(language);
    }

    // A technique contract from the day given with a 30-day term at the rate given (hundredths of a
    // percent for the term), a penalty of 1 % a day after it and no storage fee, in the suite's place,
    // with one item valued at twice the loan.
    int contract(DateTime start, const QString& number, qint64 loan, int perc) {
        const int id = newPaymentContract(
            {.set =
                 QStringLiteral("PENALTY_DAYS = 30, DEPOSIT_PERC = %1, PENALTY_PERC = 100, STORAGE_TYPE = 0, "
                                "STORAGE_VAL = 0, STORAGE_SUM = 0")
                     .arg(perc),
             .start = start,
             .depositSum = static_cast<int>(loan),
             .number = number,
             .depositType = TDepositTypes::scGetIdByCode(QStringLiteral("TECH")),
             .clientId = client});
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PLACE = %1, DOLLAR_PRICE = 10000, "
                                    "SUBJECT_PRICE = %2 where CONTRACT_ID = %3")
                         .arg(place)
                         .arg(loan * 2)
                         .arg(id));
        udb::execSql(
            QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) "
                           "values (gen_id(GEN_SUBJECTS_ID, 1), %1, 'Ноутбук', 1, %2, %3)")
                .arg(id)
                .arg(loan * 2)
                .arg(loan));
        return id;
    }
    void pay(int contract, DateTime day, double sum, RecordingRegister* fr, qint64 expectedPerc) {
        if (fr) fr->date = day;
        auto p = opened(contract, -1, day, fr);
        p->setSum(sum);
        EXPECT_EQ(p->opSums().perc, expectedPerc);
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    }
    // The stored payment changed to the sum by the manager's forced edit.
    void raise(int opId, double sum) {
        auto edit = opened(
            scalar(
                QStringLiteral("select DEPOSIT_ID as V from PENALTY_OPERATIONS where OP_ID = %1").arg(opId))
                .toInt(),
            opId, DateTime());
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_TRUE(edit->confirmForcedEdit());
        edit->setSum(sum);
        ASSERT_EQ(edit->save(), OperationPayment::SaveResult::Saved);
    }
    void lowerRate(int contract, DateTime day, double perc) {
        auto e = editor();
        e->loadContract(contract, day);
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_TRUE(e->confirmForcedEdit());
        e->setPerc(perc);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
        PercCalc::scClearCache(contract);
    }
    // The manager's closing of the whole debt on the day (its own day not counted), the debt and the
    // money back it offers as given; with payBack, the money back paid on the expense order it offers.
    void close(int contract, DateTime day, RecordingRegister* fr, const DebtSums& debt, qint64 back,
               bool payBack = false) {
        if (fr) fr->date = day;
        auto p = opened(contract, -1, day, fr);
        p->setIncludeCurDay(false);
        ASSERT_EQ(p->debt(), (DebtSums{debt.base, debt.perc, 0, 0, p->debt().debtDays}));
        p->setKind(okCLOSE);
        EXPECT_EQ(p->moneyBack(), back);
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(contractState(contract), csCLOSED);
        if (payBack) payOut(p->moneyBackOrder());
    }
    // The expense order a closing or a sale offers for its money back, saved as the order dialog saves it.
    static void payOut(const TolvMain::ExpenseOrderDraft& draft) {
        ASSERT_GT(draft.sum, 0);
        WarrantSave order(BranchKey::ofCashBookKey(draft.branchId));
        order.save({.date = draft.date,
                    .number = QString::number(order.proposedNumber(CashOrderKind::Expense)),
                    .kind = CashOrderKind::Expense,
                    .sum = draft.sum,
                    .subject = draft.recipient,
                    .foundation = draft.foundation,
                    .identification = draft.identification});
    }
    static QString receiptsOf(RecordingRegister& fr) {
        QStringList services;
        for (const auto& [key, line] : fr.services) services << QString::number(line.sum);
        return fr.calls.join(u'|') + (services.isEmpty() ? QString() : u'+' + services.join(u'+'));
    }

    // The cash book's totals of a day of the suite's branch: received and paid out.
    static std::pair<qint64, qint64> book(DateTime day) {
        qint64 in = 0;
        qint64 out = 0;
        WarrantCalculationManager::getDayTotals(day, BranchKey(FilialsDir::scGetCurentFilialId()), in, out);
        return {in, out};
    }
    // The report shown in the viewer, as pdftotext reads its file, its blanks run together.
    QString printed(preport::Report& report) {
        EXPECT_TRUE(TolvReports::showReportInViewer(report, true));
        return lastPrinted();
    }
    // The PDF the viewer was started on last, as pdftotext reads it.
    QString lastPrinted() const { return preporttest::pdfText(launches.lastPdf()).simplified(); }

    reporttest::Launches launches;
};

}  // namespace credittest
