// The batch over a whole contract set gives the contract-by-contract figures exactly: over generated
// contracts of every kind, its accruals equal calcAccruals field by field and its debts getDebt, read
// before the engine stored its checkpoints and after; and its reads cost the same statements for any
// number of contracts.
#include <gtest/gtest.h>

#include <random>

#include "ContractRows.h"
#include "PenaltyContracts.h"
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

// Contracts of every kind the engine knows, with terms, operations and ends drawn at random.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }

    // A contract; its first day in firstDay.
    int contract(int n, int& firstDay) {
        const int contractDate = DateTime::encode(2011, 1, 1).dayNumber() + pick(0, 400);
        firstDay = contractDate;
        const bool usd = chance(4);
        int filial = 0;
        if (usd) {
            // Branch numbers are unique in the suite's database, which the tests share.
            static int branches = 800;
            ++branches;
            filial = newBranch(branches, QStringLiteral("Филиал %1").arg(branches), false);
            // Daily rates near the contract's dollar price, with gaps.
            for (int d = contractDate - 5; d < contractDate + 200; d += pick(1, 4)) {
                udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values "
                                            "(%1, %2, %3)")
                                 .arg(filial)
                                 .arg(pick(250000, 270000))
                                 .arg(lit(DateTime(d))));
            }
        }
        const int depositSum = pick(1, 200) * pick(100, 10000);
        const int id =
            newContract({.date = DateTime(contractDate), .filialId = filial, .depositSum = depositSum});
        udb::execSql(
            QStringLiteral(
                "update PENALTY_DEPOSITS set PENALTY_DAYS = %1, DEPOSIT_PERC = %2, PENALTY_PERC = %3, "
                "SUBJECT_PRICE = %4, IS_CALC_PERC_WITH_PENALTY = %5, EXCEED_DAYS = %6, "
                "IS_PRIV_IN_EXCEED = %7, IS_PENAL_FROM_RET_SUM = %8, MIN_ACCRUAL_DAYS = %9, "
                "STORAGE_TYPE = %10, STORAGE_VAL = %11, IS_STORAGE_START_W_PEN = %12, "
                "STORAGE_MIN_DAYS = %13, IS_USD_EXCHANGE = %14, IS_MAKE_EXCHANGE_BY_INCREASE = %15, "
                "DOLLAR_PRICE = %16 where CONTRACT_ID = %17")
                .arg(pick(7, 60))
                .arg(pick(0, 3000))
                .arg(pick(0, 300))
                .arg(pick(0, 3000000))
                .arg(int(chance(3)))
                .arg(pick(0, 5))
                .arg(int(chance(3)))
                .arg(chance(4) ? 1 : 0)
                .arg(chance(3) ? pick(1, 10) : 0)
                .arg(pick(0, 3))
                .arg(pick(0, 300))
                .arg(int(chance(2)))
                .arg(chance(3) ? pick(1, 5) : 0)
                .arg(int(usd))
                .arg(int(chance(2)))
                .arg(usd ? pick(250000, 270000) : 0)
                .arg(id));
        int lastOp = contractDate;
        const int count = pick(0, 8);
        for (int i = 0; i < count; ++i) {
            const int kind = pick(0, 5);
            const int date = contractDate + pick(0, 120);
            lastOp = std::max(lastOp, date);
            udb::execSql(
                QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                               "OP_STORAGE_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) values "
                               "(gen_id(GEN_OPERATIONS_ID, 1), %1, %2, %3, %4, %5, %6, %7)")
                    .arg(id)
                    .arg(kind == 0   ? -pick(1, 50000)
                         : kind == 1 ? pick(1, depositSum)
                                     : 0)
                    .arg(pick(0, 8000))
                    .arg(pick(0, 1000))
                    .arg(pick(0, 2000))
                    .arg(lit(DateTime(date)))
                    .arg(chance(4) ? pick(1, 3) : 0));
        }
        // The end: open, closed, put on sale, or sold (now and then before the term ran out).
        const int end = pick(0, 3);
        const int endDay = lastOp + (chance(4) ? pick(0, 3) : pick(0, 90));
        if (end == csCLOSED) {
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 "
                               "where CONTRACT_ID = %2")
                    .arg(lit(DateTime(endDay)))
                    .arg(id));
        } else if (end == csSALED || end == csONSALE) {
            udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, TOSALE_DATE, NON_CALC_DAYS) values "
                                        "(%1, %2, %3)")
                             .arg(id)
                             .arg(lit(DateTime(endDay)))
                             .arg(chance(3) ? pick(1, 4) : 0));
            const int saleDay = endDay + pick(0, 20);
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = %1, CONTRACT_CLOSE = %2 "
                               "where CONTRACT_ID = %3")
                    .arg(end)
                    .arg(end == csSALED ? lit(DateTime(saleDay)) : QStringLiteral("NULL"))
                    .arg(id));
            if (end == csSALED) {
                udb::execSql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM) values (%1, %2)")
                                 .arg(id)
                                 .arg(pick(0, 3000000)));
            }
        }
        return id;
    }

private:
    std::mt19937 rng_;
};

using PercCalcBatchProperty = ContractSuite;

TEST_F(PercCalcBatchProperty, EqualsTheContractByContractFigures) {
    Generator gen(79);
    std::vector<std::pair<int, int>> contracts;  // id, first day
    for (int n = 0; n < 40; ++n) {
        int firstDay = 0;
        const int id = gen.contract(n, firstDay);
        contracts.emplace_back(id, firstDay);
    }
    // The engine stores checkpoints as it runs, and the days overdue it reports depend on where a run
    // starts: the cold pass drops them before every contract-by-contract figure, the warm pass stores
    // them all first, so that both sides read the same rows.
    const QString set = madeFrom(contracts.front().first);
    int checked = 0;
    for (const bool warm : {false, true}) {
        if (warm) {
            for (const auto& [id, firstDay] : contracts) {
                const TPenaltyContractInfo contract(id, nullptr);
                AccrualsCalcer::calcAccruals(contract, {DateTime(firstDay), DateTime(firstDay)}, true);
            }
        }
        const PercCalcBatch batch(set);
        ASSERT_EQ(batch.size(), contracts.size());
        for (const auto& [id, firstDay] : contracts) {
            const TPenaltyContractInfo contract(id, nullptr);
            for (int k = 0; k < 4; ++k) {
                const int p0 = firstDay + gen.pick(-20, 150);
                const int p1 = p0 + gen.pick(0, 60);
                const int date = firstDay + gen.pick(-5, 220);
                for (const bool ignoreState : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "warm " << warm << ", contract " << id << ", period "
                                                    << p0 - firstDay << ".." << p1 - firstDay << ", date "
                                                    << date - firstDay << ", ignoreState " << ignoreState);
                    const utl::DateUtl::DateInterval period{DateTime(p0), DateTime(p1)};
                    if (!warm) PercCalcOperations::scClearOperationDebts(id);
                    EXPECT_EQ(batch.accruals(id, period, ignoreState),
                              AccrualsCalcer::calcAccruals(contract, period, ignoreState));
                    if (!warm) PercCalcOperations::scClearOperationDebts(id);
                    EXPECT_EQ(batch.debt(id, DateTime(date), ignoreState),
                              PercCalc(id, nullptr).getDebt(DateTime(date), ignoreState, false));
                    ++checked;
                    if (HasFailure()) return;
                }
            }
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
