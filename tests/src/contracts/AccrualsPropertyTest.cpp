// The accruals agree with the debt calculation: over generated contracts, what accrued up to a day is
// what is owed that day plus what the operations up to it paid, and two adjacent periods add up to the
// whole.
#include <gtest/gtest.h>

#include "GeneratedContracts.h"
#include "kv_Money100.h"
#include "u_accruals.h"

using core::DateTime;
using namespace contracttest;
using namespace TolvLogic;

namespace {

// Interest, penalty and storage money. It serves both as what one operation paid and, starting
// from its zeros, as the running total up to the asked day.
struct Paid {
    int perc = 0, penalty = 0, storage = 0;
};

using AccrualsProperty = ContractSuite;

// The dollar price of the suite's contracts, in hundredths.
constexpr Generator::Range kDollarPrice{40000, 60000};

// All the data comes from one generator started with 19, so adding, removing or reordering a gen
// call changes every contract drawn after it.
TEST_F(AccrualsProperty, AccruedIsOwedPlusPaidAndPeriodsAdd) {
    Generator gen(19);
    int checked = 0;
    for (int n = 0; n < 40; ++n) {
        const int contractDate = DateTime::encode(2011, 1, 1).dayNumber() + gen.pick(0, 400);
        const bool usd = gen.chance(4);
        int filial = 0;
        if (usd) {
            filial = newBranch(800 + n, QStringLiteral("Филиал %1").arg(n), false);
            // The rates reach 150 days past the contract date, the same limit that caps the asked
            // day below.
            gen.rates(filial, contractDate - 20, contractDate + 150, {5, 40}, kDollarPrice);
        }
        const int depositSum = gen.pick(1, 200) * gen.pick(100, 10000);
        const int id =
            newContract({.date = DateTime(contractDate), .filialId = filial, .depositSum = depositSum});
        const int exceedDays = gen.pick(0, 5);
        gen.terms(id, usd, kDollarPrice, exceedDays);
        struct Op {
            int date;
            Paid paid;
        };
        std::vector<Op> ops;
        const int count = gen.pick(0, 8);
        for (int i = 0; i < count; ++i) {
            const int kind = gen.pick(0, 5);
            const Op op{contractDate + gen.pick(0, 120),
                        {gen.pick(0, 8000), gen.pick(0, 2000), gen.pick(0, 1000)}};
            const int sum = gen.principal(kind, depositSum);
            gen.operation(id, op.date, sum, op.paid.perc, op.paid.storage, op.paid.penalty);
            ops.push_back(op);
        }
        const TPenaltyContractInfo contract(id, nullptr);
        const int termEnd = AccrualsCalcer::calcTermEnd(contract, false).dayNumber();
        // Accruals are held back from the day the grace period after the first expiry runs out.
        int heldFrom = termEnd + 1;
        {
            // With an expiry on day 30 and exceedDays 3, heldFrom becomes day 33: days 30 to 32
            // can still be asked about. Without an expiry it stays one day past the term's end.
            PercCalc calc(id, nullptr);
            for (const OpItem& item : calc.calc({DateTime(contractDate), DateTime(termEnd)}, false, false)) {
                if (item.termExpired) {
                    heldFrom = std::min(heldFrom, item.date + exceedDays);
                    break;
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            // The last day not held back is heldFrom - 1. The outer max keeps the range from
            // turning negative when heldFrom is the contract date itself; the drawn day is then a
            // held one and is skipped below.
            const int asked =
                contractDate + gen.pick(0, std::max(0, std::min(150, heldFrom - contractDate - 1)));
            const bool opDay =
                std::any_of(ops.begin(), ops.end(), [&](const Op& o) { return o.date == asked; });
            if (asked >= heldFrom || opDay) continue;
            SCOPED_TRACE(testing::Message() << "contract " << n << ", day " << asked - contractDate);
            ++checked;
            Paid paid;
            for (const Op& o : ops) {
                // The operations are in the order drawn, not by date, so a later one is passed
                // over and the loop goes on.
                if (o.date > asked) continue;
                paid.perc += o.paid.perc;
                paid.penalty += o.paid.penalty;
                paid.storage += o.paid.storage;
            }
            const DebtSums owed = PercCalc(id, nullptr).getDebt(DateTime(asked), false, false);
            const DebtSums accrued = AccrualsCalcer::scGetAccruedDebt(id, DateTime(asked), false);
            // With 700 still owed and 300 already paid, the accrued sum must be 1000.
            EXPECT_EQ(accrued.perc, owed.perc + paid.perc);
            EXPECT_EQ(accrued.penalty, owed.penalty + paid.penalty);
            EXPECT_EQ(accrued.storage, owed.storage + paid.storage);

            // For day 10 the split falls on days 0 to 9, and the second period starts the day
            // after it, so no day is counted twice. For day 0 the second period runs from day 1 to
            // day 0 and has to add nothing.
            const int middle = contractDate + gen.pick(0, std::max(0, asked - contractDate - 1));
            using A = AccrualsCalcer::Accruals;
            const A whole =
                AccrualsCalcer::calcAccruals(contract, {DateTime(contractDate), DateTime(asked)}, false);
            const A first =
                AccrualsCalcer::calcAccruals(contract, {DateTime(contractDate), DateTime(middle)}, false);
            const A second =
                AccrualsCalcer::calcAccruals(contract, {DateTime(middle + 1), DateTime(asked)}, false);
            const A both = first + second;
            EXPECT_EQ(both.accrualPercSum, whole.accrualPercSum);
            EXPECT_EQ(both.accrualPenaltySum, whole.accrualPenaltySum);
            EXPECT_EQ(both.accrualStorSum, whole.accrualStorSum);
            EXPECT_EQ(both.accrualSum, whole.accrualSum);
            EXPECT_EQ(both.accrualDaysPerc, whole.accrualDaysPerc);
            EXPECT_EQ(both.accrualDaysPenalty, whole.accrualDaysPenalty);
            EXPECT_EQ(both.accrualDaysStor, whole.accrualDaysStor);
            if (HasFailure()) return;
        }
    }
    // Forty contracts with three tries give at most 120 checks. The lower bound keeps the skipped
    // days from quietly emptying the test.
    EXPECT_GT(checked, 80);
}

}  // namespace
