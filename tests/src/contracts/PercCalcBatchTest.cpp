// The batch over a whole contract set gives the contract-by-contract figures exactly: over generated
// contracts of every kind, its accruals equal calcAccruals field by field and its debts getDebt, read
// before the engine stored its checkpoints and after; and its reads cost the same statements for any
// number of contracts.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ContractRows.h"
#include "GeneratedContracts.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "platform/fb/Statement.h"
#include "u_PercCalcBatch.h"

using core::DateTime;
using namespace contracttest;
using namespace TolvLogic;

namespace {

void PrintAccruals(const AccrualsCalcer::Accruals& a, std::ostream* out) {
    *out << "{dep " << a.depositSum << ", days " << a.accrualDaysStor << '/' << a.accrualDaysPerc << '/'
         << a.accrualDaysPenalty << ", sums " << a.accrualStorSum << '/' << a.accrualPercSum << '/'
         << a.accrualPenaltySum << '/' << a.accrualSum << ", pay " << a.payDate.dayNumber() << ", to "
         << a.accrualDate.dayNumber() << ", saled " << a.isSaled << '}';
}

}  // namespace

namespace TolvLogic {
inline void PrintTo(const AccrualsCalcer::Accruals& a, std::ostream* out) {
    PrintAccruals(a, out);
}
inline void PrintTo(const DebtSums& d, std::ostream* out) {
    *out << '{' << d.base << '/' << d.perc << '/' << d.penalty << '/' << d.storage << ", days " << d.debtDays
         << '}';
}
}  // namespace TolvLogic

namespace {

// The contracts made from the first one on (the suite's tests share one database).
QString madeFrom(int firstId) {
    return QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID >= %1").arg(firstId);
}

using PercCalcBatchProperty = ContractSuite;

TEST_F(PercCalcBatchProperty, EqualsTheContractByContractFigures) {
    Generator gen(79);
    struct Ask {
        int id, firstDay;
        utl::DateUtl::DateInterval period;
        int date;
        bool ignoreState;
        // The figures of a replay from the contract date, with no checkpoint stored.
        AccrualsCalcer::Accruals coldAccruals;
        DebtSums coldDebt;
    };
    std::vector<std::pair<int, int>> contracts;  // id, first day
    for (int n = 0; n < 40; ++n) {
        int firstDay = 0;
        const int id = gen.contract(n, firstDay);
        contracts.emplace_back(id, firstDay);
    }
    std::vector<Ask> asks;
    for (const auto& [id, firstDay] : contracts) {
        for (int k = 0; k < 4; ++k) {
            const int p0 = firstDay + gen.pick(-20, 150);
            const int p1 = p0 + gen.pick(0, 60);
            const int date = firstDay + gen.pick(-5, 220);
            for (const bool ignoreState : {false, true})
                asks.push_back({id, firstDay, {DateTime(p0), DateTime(p1)}, date, ignoreState, {}, {}});
        }
    }
    // The engine stores checkpoints as it runs. The cold pass drops them before every contract-by-contract
    // figure; the warm pass stores them all first, as a report over the contracts' whole terms does
    // (calcAccruals ignoring the state), and then every figure, the days overdue included, is the cold
    // one, contract by contract and batched.
    const QString set = madeFrom(contracts.front().first);
    int checked = 0;
    for (const bool warm : {false, true}) {
        if (warm) {
            for (const auto& [id, firstDay] : contracts) {
                PercCalcOperations::scClearOperationDebts(id);
                const TPenaltyContractInfo contract(id, nullptr);
                AccrualsCalcer::calcAccruals(contract, {DateTime(firstDay), DateTime(firstDay)}, true);
            }
        }
        const PercCalcBatch batch(set);
        ASSERT_EQ(batch.size(), contracts.size());
        for (Ask& a : asks) {
            SCOPED_TRACE(testing::Message() << "warm " << warm << ", contract " << a.id << ", period "
                                            << a.period.begin.dayNumber() - a.firstDay << ".."
                                            << a.period.end.dayNumber() - a.firstDay << ", date "
                                            << a.date - a.firstDay << ", ignoreState " << a.ignoreState);
            const TPenaltyContractInfo contract(a.id, nullptr);
            if (!warm) PercCalcOperations::scClearOperationDebts(a.id);
            const AccrualsCalcer::Accruals accruals =
                AccrualsCalcer::calcAccruals(contract, a.period, a.ignoreState);
            EXPECT_EQ(batch.accruals(a.id, a.period, a.ignoreState), accruals);
            if (!warm) PercCalcOperations::scClearOperationDebts(a.id);
            const DebtSums single = PercCalc(a.id, nullptr).getDebt(DateTime(a.date), a.ignoreState, false);
            EXPECT_EQ(batch.debt(a.id, DateTime(a.date), a.ignoreState), single);
            if (!warm) {
                a.coldAccruals = accruals;
                a.coldDebt = single;
                EXPECT_EQ(PercCalc(a.id, nullptr).getDebt(DateTime(a.date), a.ignoreState, false), single)
                    << "from the checkpoints the cold run wrote";
            } else {
                EXPECT_EQ(accruals, a.coldAccruals) << "accruals from the stored checkpoints";
                EXPECT_EQ(single, a.coldDebt) << "debt from the stored checkpoints";
            }
            ++checked;
            if (HasFailure()) return;
        }
    }
    EXPECT_GE(checked, 600);
}

TEST_F(PercCalcBatchProperty, PrimedDebtsAnswerGetDebt) {
    Generator gen(7);
    std::vector<std::pair<int, int>> contracts;
    for (int n = 0; n < 8; ++n) {
        int firstDay = 0;
        const int id = gen.contract(n, firstDay);
        contracts.emplace_back(id, firstDay);
    }
    PercCalc::scClearCache(-1);
    const DateTime date(DateTime::encode(2011, 9, 1).dayNumber());
    const PercCalcBatch batch(madeFrom(contracts.front().first));
    batch.primeDebts(date, false);
    for (const auto& [id, firstDay] : contracts) {
        SCOPED_TRACE(id);
        // A debt planted under the key getDebt uses is what getDebt answers from the cache...
        PercCalc::scPutCache({id, date.dayNumber(), false, -1}, DebtSums{1, 2, 3, 4, 5});
        EXPECT_EQ(PercCalc(id, nullptr).getDebt(date, false, true), (DebtSums{1, 2, 3, 4, 5}));
        // ...so the primed ones are what getDebt would compute.
        PercCalc::scPutCache({id, date.dayNumber(), false, -1}, batch.debt(id, date, false));
        EXPECT_EQ(PercCalc(id, nullptr).getDebt(date, false, true),
                  PercCalc(id, nullptr).getDebt(date, false, false));
    }
    PercCalc::scClearCache(-1);
}

TEST_F(PercCalcBatchProperty, DebtAfterAnOperationEqualsTheBoundedCalculation) {
    Generator gen(113);
    std::vector<int> contracts;
    for (int n = 0; n < 24; ++n) {
        int firstDay = 0;
        contracts.push_back(gen.contract(n, firstDay));
    }
    const QString set = madeFrom(contracts.front());
    int checked = 0;
    std::map<int, DebtSums> coldDebts;  // by operation
    // Cold: no checkpoints on either side; warm: a run to a late day has stored them first, and the figures
    // are the cold ones.
    for (const bool warm : {false, true}) {
        for (const int id : contracts) {
            PercCalcOperations::scClearOperationDebts(id);
            // A run to a late day stores the checkpoints of every row it passes.
            if (warm) PercCalc(id, nullptr).getDebt(DateTime(DateTime::encode(2030, 1, 1)), false, false);
        }
        const PercCalcBatch batch(set);
        for (const int id : contracts) {
            const TPenaltyContractInfo contract(id, nullptr);
            const QStringList ops =
                tableRows(QStringLiteral("select OP_ID from PENALTY_OPERATIONS where DEPOSIT_ID = %1 "
                                         "and OP_DATE is not null order by OP_DATE, OP_ID")
                              .arg(id))
                    .split(u';', Qt::SkipEmptyParts);
            for (const QString& op : ops) {
                const TPenaltyOperationInfo operation(op.toInt(), true);
                const DateTime date =
                    operation.GetField(QStringLiteral("OP_DATE"), false).toDateTime().datePart();
                SCOPED_TRACE(testing::Message()
                             << "warm " << warm << ", contract " << id << ", op " << op.toStdString());
                const std::optional<DebtSums> primed = batch.debtAfter(id, op.toInt(), date, false);
                ASSERT_TRUE(primed);
                const DebtSums bounded = PercCalc(&contract, &operation).getDebt(date, false, false);
                EXPECT_EQ(*primed, bounded);
                if (warm) {
                    EXPECT_EQ(bounded, coldDebts.at(op.toInt())) << "from the stored checkpoints";
                }
                coldDebts.emplace(op.toInt(), bounded);
                if (!warm) PercCalcOperations::scClearOperationDebts(id);
                ++checked;
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GE(checked, 40);
    // An operation or a contract the set does not hold has no figure of its own.
    const PercCalcBatch batch(set);
    EXPECT_FALSE(batch.debtAfter(contracts.front(), -5, DateTime(0.0), false));
    EXPECT_FALSE(batch.debtAfter(-5, -5, DateTime(0.0), false));
}

TEST_F(PercCalcBatchProperty, ReadsCostTheSameStatementsForAnyNumberOfContracts) {
    Generator gen(3);
    int firstDay = 0;
    std::vector<int> ids;
    for (int n = 0; n < 30; ++n) ids.push_back(gen.contract(n, firstDay));
    auto statementsFor = [](const QString& select) {
        const qint64 before = fb::executedStatements();
        const PercCalcBatch batch(select);
        for (const int id : batch.contractIds()) {
            batch.accruals(id,
                           {DateTime(DateTime::encode(2011, 3, 1).dayNumber()),
                            DateTime(DateTime::encode(2011, 3, 31).dayNumber())},
                           false);
        }
        return std::pair(batch.size(), fb::executedStatements() - before);
    };
    const auto one = statementsFor(
        QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(ids.front()));
    const auto all = statementsFor(madeFrom(ids.front()));
    EXPECT_EQ(one.first, 1U);
    EXPECT_EQ(all.first, ids.size());
    EXPECT_EQ(one.second, all.second);
    EXPECT_LE(all.second, 8);
}

}  // namespace
