// The operations set over rows the operation dialog wrote: a loan increase and a repayment saved with
// its OK button give in the debt columns what the dialog showed before each, less the parts paid, and
// what the contract's debt calculation gives once each is stored.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PenaltyOperationEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/PaymentRows.h"
#include "u_DataDump.h"
#include "u_PercCalc.h"

namespace {

using namespace desktest;
using namespace TolvLogic;

class DumpOfDialogOperations : public PaymentSuite {
protected:
    static void SetUpTestSuite() {
        PaymentSuite::SetUpTestSuite();
        select() = std::make_unique<fb::Transaction>(&testDb().db());
        select()->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("nowait"), QStringLiteral("read")});
        TolvMain::setSelectTransact(select().get());
    }
    static void TearDownTestSuite() {
        TolvMain::setSelectTransact(nullptr);
        select().reset();
        PaymentSuite::TearDownTestSuite();
    }
    static std::unique_ptr<fb::Transaction>& select() {
        static std::unique_ptr<fb::Transaction> t;
        return t;
    }
    // The dialog lists the documents of its event.
    RecordedDocuments documents;
};

// The four debts in hundredths as "base perc storage penalty".
QString text(const DebtSums& d) {
    return QStringLiteral("%1 %2 %3 %4").arg(d.base).arg(d.perc).arg(d.storage).arg(d.penalty);
}

int hundredths(data::Dataset& row, const char* field) {
    return qRound(row.fieldByName(QLatin1String(field)).asFloat() * 100);
}

TEST_F(DumpOfDialogOperations, DebtsEqualTheDialogsBeforeAndTheCalculationAfter) {
    const int contract = newPaymentContract();
    const int filial =
        scalar(QStringLiteral("select FILIAL_ID as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                   .arg(contract))
            .toInt();
    struct Step {
        const char* name;
        DateTime date;
        OperationKind kind;
        QString typed;
    };
    const Step steps[] = {
        {"a loan increase of 250.00", kStart.addDays(5), okINCREASE, QStringLiteral("250")},
        {"a repayment of 100.00", kStart.addDays(12), okREPAY, QStringLiteral("100")},
    };
    // Per step: the debt the dialog showed before the save, and the contract's debt once it is stored.
    std::vector<DebtSums> before, after;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        TAddPenaltyOpForm f(nullptr, *config);
        f.prepare(contract, -1, s.date, nullptr);
        f.show();
        f.cb_OpVid->setCurrentIndex(s.kind);
        QLineEdit* line = f.SumEdit->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, s.typed);
        before.push_back(f.logic().debt());
        f.AddBtn->click();
        ASSERT_EQ(f.modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
        PercCalc::scClearCache(-1);
        after.push_back(PercCalc(contract, nullptr).getDebt(s.date, false, false));
    }
    // The dialog writes every part, zeros included: the mend for empty parts does not touch its rows.
    EXPECT_EQ(tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM, OP_STORAGE_SUM, OP_PENALTY_SUM from "
                                       "PENALTY_OPERATIONS where DEPOSIT_ID = %1 order by OP_ID")
                            .arg(contract))
                  .section(u';', 0, 0),
              QStringLiteral("-25000,0,0,0"));

    PercCalc::scClearCache(-1);
    TolvDataDump::DumpOperations ops(QStringLiteral("FILIAL_N"));
    ops.reset();
    ops.setPeriod({DateTime::encode(2024, 1, 1), DateTime::encode(2024, 1, 31)});
    ops.load(filial, nullptr, 1000);
    data::Dataset& t = *ops.getDataSet();
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    for (size_t k = 0; k < std::size(steps); ++k, t.next()) {
        SCOPED_TRACE(steps[k].name);
        ASSERT_FALSE(t.eof());
        EXPECT_EQ(t.fieldByName(QStringLiteral("OP_DATE")).asDateTime(), steps[k].date);
        const DebtSums dumped{.base = hundredths(t, "DBT_SUM"),
                              .perc = hundredths(t, "DBT_PRC"),
                              .penalty = hundredths(t, "DBT_PEN"),
                              .storage = hundredths(t, "DBT_STRG")};
        const DebtSums shownLessPaid{.base = before[k].base - hundredths(t, "PAY_SUM"),
                                     .perc = before[k].perc - hundredths(t, "PAY_PRC"),
                                     .penalty = before[k].penalty - hundredths(t, "PAY_PEN"),
                                     .storage = before[k].storage - hundredths(t, "PAY_STRG")};
        EXPECT_EQ(text(dumped), text(shownLessPaid));
        EXPECT_EQ(text(dumped), text(after[k]));
    }
    // The increase is listed as a negative principal paid, and the principal grows by it.
    t.first();
    EXPECT_EQ(hundredths(t, "PAY_SUM"), -25000);
    EXPECT_EQ(hundredths(t, "DBT_SUM"), 125000);
}

}  // namespace
