// A contract indexed to the dollar of no branch (an early release's, an import's before it stamps its
// branch) reads the dollar rates of the branch the program works in, the current one, as the debt frame
// offers them: it owes what the same contract of that branch owes in the debt calculation, the reports'
// batch and the payment, a checkpoint an earlier build stored for it taken for nothing; it is paid and
// closed like that contract. Without a current branch there is no rate to read, and the debt says so.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "tests/src/desk/PaymentRows.h"
#include "tests/support/ErrorText.h"
#include "u_PercCalcBatch.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class NoBranchIndexedTest : public PaymentSuite {
protected:
    static DebtSums debtOf(int contract, DateTime date) {
        PercCalc::scClearCache(contract);
        PercCalc calc(contract, nullptr);
        return calc.getDebt(date, false, false);
    }
    // The payment of the contract on the date, saved; its sum the whole debt for a closing.
    OperationPayment::SaveResult pay(int contract, DateTime date, OperationKind kind, double sum = 0) {
        auto p = payment();
        p->open(contract, -1, date, nullptr);
        p->setKind(kind);
        if (kind != okCLOSE) p->setSum(sum);
        boxes.answers = {ui::ModalResult::Yes};
        return p->save();
    }
};

TEST_F(NoBranchIndexedTest, ItOwesWhatTheSameContractOfTheCurrentBranchOwesAndIsPaidAndClosed) {
    const DateTime start = DateTime::encode(2021, 3, 1);
    const int current = FilialsDir::scGetCurentFilialId();
    // The current branch's dollar at 27.0000 when the credit was issued, at 29.7000 ten days on.
    for (const auto& [offset, rate] : {std::pair{0, 270000}, std::pair{10, 297000}}) {
        udb::execSql(
            QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (%1, %2, %3)")
                .arg(current)
                .arg(rate)
                .arg(lit(start.addDays(offset))));
    }
    const auto rates = qScopeGuard([current] {
        udb::execSql(QStringLiteral("delete from DIR_EXCHANGE where ID_FILIAL = %1").arg(current));
    });
    const Terms indexed{.set = QStringLiteral("PENALTY_DAYS = 20, DEPOSIT_PERC = 1500, PENALTY_PERC = 200, "
                                              "STORAGE_TYPE = 0, IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 270000"),
                        .start = start};
    const int ofBranch = newPaymentContract(indexed);
    const int ofNone = newPaymentContract(indexed);
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(ofNone));
    // A payment of five days in, and the checkpoint an earlier build stored after it at a rate of 1.0000.
    newOperation(ofBranch, {.date = start.addDays(5), .sum = 10000});
    newOperation(ofNone, {.date = start.addDays(5), .sum = 10000, .rest = -88657});

    PercCalcBatch batch(
        QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID in (%1, %2)")
            .arg(ofBranch)
            .arg(ofNone));
    for (const int days : {5, 12, 25}) {
        SCOPED_TRACE(days);
        const DateTime date = start.addDays(days);
        const DebtSums own = debtOf(ofBranch, date);
        EXPECT_GT(own.perc, 0);
        EXPECT_EQ(debtOf(ofNone, date), own);
        EXPECT_EQ(batch.debt(ofNone, date, false), own);
        TPenaltyContractInfo none(ofNone, nullptr);
        TPenaltyContractInfo branch(ofBranch, nullptr);
        EXPECT_EQ(PercCalc::scGetDayRate(none, date), PercCalc::scGetDayRate(branch, date));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1 and "
                                    "OP_REST_BASE <> -88657")
                         .arg(ofNone))
                  .toInt(),
              0)
        << "the run stores no checkpoint of its own";

    // Paid and closed as the same contract of the branch: the same sums, its orders under no branch.
    const DateTime payDay = start.addDays(12);
    const DateTime closeDay = start.addDays(14);
    for (const int contract : {ofBranch, ofNone}) {
        SCOPED_TRACE(contract == ofNone ? "of no branch" : "of the branch");
        ASSERT_EQ(pay(contract, payDay, okREPAY, 100.00), OperationPayment::SaveResult::Saved);
        ASSERT_EQ(pay(contract, closeDay, okCLOSE), OperationPayment::SaveResult::Saved);
        EXPECT_EQ(contractState(contract), csCLOSED);
    }
    const auto stored = [](int contract) {
        return tableRows(QStringLiteral("select OP_DATE, OP_SUM, OP_PERC_SUM, OP_PENALTY_SUM from "
                                        "PENALTY_OPERATIONS where DEPOSIT_ID = %1 order by OP_ID")
                             .arg(contract));
    };
    EXPECT_EQ(stored(ofNone), stored(ofBranch));
    EXPECT_EQ(scalar(QStringLiteral("select sum(W_SUM) as V from WARRANTES where ID_FILIAL is null and "
                                    "W_DATE in (%1, %2)")
                         .arg(lit(payDay), lit(closeDay)))
                  .toInt(),
              scalar(QStringLiteral("select sum(OP_SUM + OP_PERC_SUM + OP_PENALTY_SUM) as V from "
                                    "PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_DATE >= %2")
                         .arg(ofNone)
                         .arg(lit(payDay)))
                  .toInt());
}

TEST_F(NoBranchIndexedTest, WithoutACurrentBranchItsDebtIsRefusedInWords) {
    const int current = FilialsDir::scGetCurentFilialId();
    const int contract =
        newPaymentContract({.set = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 270000"),
                            .start = DateTime::encode(2021, 6, 1)});
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(contract));
    udb::execSql(QStringLiteral("update DIR_FILIAL set IS_CURENT = 0"));
    const auto back = qScopeGuard([current] {
        udb::execSql(QStringLiteral("update DIR_FILIAL set IS_CURENT = 1 where ID = %1").arg(current));
    });
    EXPECT_EQ(
        tolvtest::errorText([&] { debtOf(contract, DateTime::encode(2021, 6, 10)); }),
        QStringLiteral("Курс доллара для договора без филиала берётся по текущему филиалу, а он не задан. "
                       "Укажите его в меню \"Справочники\"->\"Текущий филиал\"."));
}

}  // namespace
