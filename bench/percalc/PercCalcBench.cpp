// Debts of contracts on a date: one contract and all 10,000 of a generated database, cold (the cache
// empty, the checkpoints stored) and warm (from the cache), and the day-by-day arithmetic alone.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <stdexcept>

#include "PenaltyContracts.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/DebtContracts.h"
#include "platform/fb/Script.h"
#include "tests/support/TestDatabase.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_accruals.h"

using core::DateTime;
using namespace TolvLogic;

namespace {

using namespace debtdata;

tolvtest::TestDatabase* database = nullptr;

// Every contract once, which stores the checkpoints of all operations.
void computeAll() {
    for (int i = 0; i < kContracts; ++i) PercCalc(kFirstId + i, nullptr).getDebt(asked(), false, false);
}

// An overdue contract with ten operations.
constexpr int kOne = kFirstId + 3 * 11 * 10 + 3;

void BM_OneContractCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PercCalc::scClearCache(kOne);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PercCalc(kOne, nullptr).getDebt(asked(), false, true));
    }
}
BENCHMARK(BM_OneContractCold)->Unit(benchmark::kMillisecond);

void BM_OneContractWarm(benchmark::State& state) {
    PercCalc(kOne, nullptr).getDebt(asked(), false, true);
    for (auto _ : state) benchmark::DoNotOptimize(PercCalc(kOne, nullptr).getDebt(asked(), false, true));
}
BENCHMARK(BM_OneContractWarm)->Unit(benchmark::kMicrosecond);

void BM_AllContractsCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PercCalc::scClearCache(-1);
        state.ResumeTiming();
        for (int i = 0; i < kContracts; ++i) {
            benchmark::DoNotOptimize(PercCalc(kFirstId + i, nullptr).getDebt(asked(), false, true));
        }
    }
}
BENCHMARK(BM_AllContractsCold)->Unit(benchmark::kSecond)->Iterations(2);

void BM_AllContractsWarm(benchmark::State& state) {
    for (int i = 0; i < kContracts; ++i) PercCalc(kFirstId + i, nullptr).getDebt(asked(), false, true);
    for (auto _ : state) {
        for (int i = 0; i < kContracts; ++i) {
            benchmark::DoNotOptimize(PercCalc(kFirstId + i, nullptr).getDebt(asked(), false, true));
        }
    }
}
BENCHMARK(BM_AllContractsWarm)->Unit(benchmark::kMillisecond);

const QString kAllContracts = QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS");

// The batch's statements fetched into memory and nothing computed: the yardstick of the batch.
void BM_BareRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PercCalcBatch(kAllContracts).size());
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond);

// The accruals of every contract for one month through the batch, its read included.
void BM_BatchAccrualsMonth(benchmark::State& state) {
    const utl::DateUtl::DateInterval month{DateTime::encode(2024, 5, 1), DateTime::encode(2024, 5, 31)};
    for (auto _ : state) {
        const PercCalcBatch batch(kAllContracts);
        for (const int id : batch.contractIds()) benchmark::DoNotOptimize(batch.accruals(id, month, false));
    }
}
BENCHMARK(BM_BatchAccrualsMonth)->Unit(benchmark::kMillisecond);

// The debts of every contract on the asked day through the batch, its read included.
void BM_BatchDebts(benchmark::State& state) {
    for (auto _ : state) {
        const PercCalcBatch batch(kAllContracts);
        for (const int id : batch.contractIds()) benchmark::DoNotOptimize(batch.debt(id, asked(), false));
    }
}
BENCHMARK(BM_BatchDebts)->Unit(benchmark::kMillisecond);

// The accruals of every contract for one month contract by contract, for comparison.
void BM_AccrualsMonthPerContract(benchmark::State& state) {
    const utl::DateUtl::DateInterval month{DateTime::encode(2024, 5, 1), DateTime::encode(2024, 5, 31)};
    for (auto _ : state) {
        for (int i = 0; i < kContracts; ++i) {
            const TPenaltyContractInfo contract(kFirstId + i, nullptr);
            benchmark::DoNotOptimize(AccrualsCalcer::calcAccruals(contract, month, false));
        }
    }
}
BENCHMARK(BM_AccrualsMonthPerContract)->Unit(benchmark::kSecond)->Iterations(1);

// The batch of the period reports against what it replaces: every contract's debt by its own cold
// getDebt. Alternated rounds, the median ratio batch / per contract (the goal: at most 1/3).
void BM_BatchAgainstColdPerContract(benchmark::State& state) {
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(),
            [] {
                const PercCalcBatch batch(kAllContracts);
                for (const int id : batch.contractIds())
                    benchmark::DoNotOptimize(batch.debt(id, asked(), false));
            },
            [] {
                PercCalc::scClearCache(-1);
                for (int i = 0; i < kContracts; ++i)
                    benchmark::DoNotOptimize(PercCalc(kFirstId + i, nullptr).getDebt(asked(), false, true));
            });
        benchalt::report(state, f, "batch", "cold");
    }
}
BENCHMARK(BM_BatchAgainstColdPerContract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What isql reads for the batch's rows: the same five selections (the rates of the one branch), printed
// to nowhere. The engine gives a file to one process at a time, so the program's connection is closed
// for it and opened again after.
void readWithIsql() {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) throw std::runtime_error("isql-fb is not installed");
    const QString keys = QStringLiteral("(select distinct S.ID from (%1) S (ID)) K").arg(kAllContracts);
    QTemporaryFile script;
    script.open();
    script.write(
        (QStringLiteral(
             "set heading off;\n"
             "select C.CONTRACT_ID, C.CONTRACT_DATE, C.CONTRACT_STATE, C.CONTRACT_CLOSE, C.FILIAL_ID, "
             "C.CONTRACT_NUM, F.NAME, F.NUMBER, CL.CLIENT_NAME, I.CONTRACT_ID, I.CLIENT_NAME, "
             "D.DEPOSIT_SUM, D.PENALTY_DAYS, D.DEPOSIT_PERC, D.PENALTY_PERC, D.DOLLAR_PRICE, "
             "D.SUBJECT_PRICE, D.IS_CALC_PERC_WITH_PENALTY, D.EXCEED_DAYS, D.IS_PRIV_IN_EXCEED, "
             "D.IS_PENAL_FROM_RET_SUM, D.MIN_ACCRUAL_DAYS, D.STORAGE_TYPE, D.STORAGE_VAL, "
             "D.IS_STORAGE_START_W_PEN, D.STORAGE_MIN_DAYS, D.IS_USD_EXCHANGE, "
             "D.IS_MAKE_EXCHANGE_BY_INCREASE from %1 join PENALTY_CONTRACTS C on C.CONTRACT_ID = K.ID "
             "join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID left join DIR_FILIAL F on "
             "F.ID = C.FILIAL_ID left join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID left join "
             "CONTRACT_IMPORT I on I.CONTRACT_ID = C.CONTRACT_ID;\n"
             "select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, "
             "O.OP_PENALTY_SUM, O.NON_CALC_DAYS, O.OP_REST_BASE, O.OP_REST_PERC, O.OP_REST_STORAGE, "
             "O.OP_REST_PENALTY from %1 join PENALTY_OPERATIONS O on O.DEPOSIT_ID = K.ID order by "
             "O.DEPOSIT_ID, O.OP_DATE, O.OP_ID;\n"
             "select T.CONTRACT_ID, T.TOSALE_DATE, T.NON_CALC_DAYS from %1 join TOSALE T on "
             "T.CONTRACT_ID = K.ID;\n"
             "select S.CONTRACT_ID, S.SALE_SUM from %1 join SALES S on S.CONTRACT_ID = K.ID;\n"
             "select E.DATA, E.USD_EXCHANGE from DIR_EXCHANGE E where E.ID_FILIAL = (select first 1 ID "
             "from DIR_FILIAL where IS_CURENT = 1) order by E.DATA;\n")
             .arg(keys))
            .toUtf8());
    script.close();
    database->db().close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(isql, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                   QStringLiteral("UTF8"), QStringLiteral("-i"), script.fileName(), database->path()});
    const bool ok = p.waitForFinished(-1) && p.exitCode() == 0;
    database->db().open();
    if (!ok) throw std::runtime_error(p.readAllStandardError().toStdString());
}

// The data layer's plain read of the batch's rows (BM_BareRead) against isql reading the same rows:
// alternated rounds, the median ratio (the goal: at most 1.3).
void BM_BareReadAgainstIsql(benchmark::State& state) {
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [] { benchmark::DoNotOptimize(PercCalcBatch(kAllContracts).size()); },
            readWithIsql);
        benchalt::report(state, f, "read", "isql");
    }
}
BENCHMARK(BM_BareReadAgainstIsql)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The example contract: three years with a payment of the interest every month, then overdue; indexed,
// its dollar rates recorded daily near its dollar price.
struct ExampleContract {
    static constexpr int kDays = 3 * 365;
    DebtTerms terms;
    DollarRates rates;
    std::vector<OpRow> rows;
    RunRequest request;

    explicit ExampleContract(bool indexed) {
        terms.contractDate = DateTime::encode(2021, 1, 1).dayNumber();
        terms.depositSum = 100000;
        terms.penaltyDays = 30;
        terms.depositPerc = 1500;
        terms.penaltyPerc = 100;
        terms.storageType = 3;
        terms.storageVal = 10;
        terms.isCalcPercWithPenalty = true;
        terms.isUsdExchange = indexed;
        terms.dollarPrice = 260000;
        for (int m = 1; m <= 30; ++m) {
            OpRow r;
            r.opId = m;
            r.date = terms.contractDate + m * 30;
            r.percSum = 15000;
            rows.push_back(r);
            rates.paymentDates.push_back(r.date);
        }
        for (int d = 0; d <= kDays; ++d)
            rates.rates.emplace_back(terms.contractDate + d, 26.0 + (d % 40) * 0.01);
        request.to = request.end = terms.contractDate + kDays - 1;
        request.begin = terms.contractDate;
    }

    void measure(benchmark::State& state) const {
        std::vector<OpItem> items;
        items.reserve(kDays + 64);
        for (auto _ : state) {
            PercCalcState run(terms, &rates, rows, request, nullptr);
            run.run(items);
            benchmark::DoNotOptimize(items.back().perc.sum);
        }
        state.counters["contract-days/s"] =
            benchmark::Counter(double(kDays) * state.iterations(), benchmark::Counter::kIsRate);
    }
};

// The example contract day by day with a snapshot of every day: the figure is contract-days per second.
void BM_ArithmeticAlone(benchmark::State& state) {
    ExampleContract(state.range(0) != 0).measure(state);
}
BENCHMARK(BM_ArithmeticAlone)->Arg(0)->Arg(1)->ArgNames({"indexed"})->Unit(benchmark::kMicrosecond);

// The example contract as a debt on a date runs it: skipping the days on which nothing changes.
void BM_ArithmeticAsGetDebt(benchmark::State& state) {
    ExampleContract example(state.range(0) != 0);
    example.request.skipAhead = true;
    example.measure(state);
}
BENCHMARK(BM_ArithmeticAsGetDebt)->Arg(0)->Arg(1)->ArgNames({"indexed"})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::TestDatabase db;
    database = &db;
    generate(db.db());
    computeAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
