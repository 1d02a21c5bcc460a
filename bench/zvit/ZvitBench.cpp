// The regulatory report's results of a quarter as the results window recalculates them (the calculator
// with the accrual report's totals, and the mean rate since 1 January), over a copy of a database made
// beforehand, against the bare yardstick of the same quarter: a plain read of its operations.
//   TOLV_BENCH_DATABASE=FILE   the database (required); a copy is used, with forced writes on unless
//                              TOLV_BENCH_FORCED_WRITES=0
//   TOLV_BENCH_QUARTER=YYYY-Q  the quarter (default: the last whole one by the latest contract's day)
// The figures of the report are printed once before the benchmarks, to compare two builds by.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/GivenDatabase.h"
#include "kv_FbQueryGod.h"
#include "tests/support/TestDatabase.h"

using core::DateTime;

namespace {

DateTime periodBegin;
DateTime periodEnd;

DateTime yearBegin() {
    return DateTime::encode(periodBegin.date().year(), 1, 1);
}

// What the results window does on "recalculate".
TolvZvit::ZvitResultsValues reportResults() {
    TolvZvit::ResultsCalulator calc;
    calc.calc(periodBegin, periodEnd);
    TolvZvit::ZvitResultsValues values = calc.getResults();
    values.bp120_04 = static_cast<float>(calc.calcMeanRate(yearBegin(), periodEnd));
    return values;
}

int readOperations() {
    return benchdb::readOperations(periodBegin, periodEnd);
}

// The report against the plain read, alternated: the ratio is the figure.
void BM_QuarterAgainstOperationsRead(benchmark::State& state) {
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [] { benchmark::DoNotOptimize(reportResults()); },
            [] { benchmark::DoNotOptimize(readOperations()); });
        benchalt::report(state, f, "report", "read");
    }
}
BENCHMARK(BM_QuarterAgainstOperationsRead)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The accrual totals alone, the calculator's slowest key.
void BM_QuarterAccrualTotals(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TolvReports::RepAccruals::calcTotals(utl::DateUtl::DateInterval(periodBegin, periodEnd), 0));
    }
}
BENCHMARK(BM_QuarterAccrualTotals)->Unit(benchmark::kSecond)->UseRealTime();

void choosePeriod() {
    const QByteArray asked = qgetenv("TOLV_BENCH_QUARTER");
    int year = 0, quarter = 0;
    if (!asked.isEmpty()) {
        std::sscanf(asked.constData(), "%d-%d", &year, &quarter);
    } else {
        ufb::AutoQuery q(QStringLiteral("select max(CONTRACT_DATE) as D from PENALTY_CONTRACTS"), nullptr);
        q->open();
        // The last whole quarter by the latest contract's day.
        const QDate next = q.getFields(QStringLiteral("D")).toDateTime().date().addDays(1);
        year = next.year();
        quarter = (next.month() - 1) / 3;
        if (quarter == 0) {
            --year;
            quarter = 4;
        }
    }
    periodBegin = DateTime::encode(year, 3 * quarter - 2, 1);
    periodEnd = DateTime::fromDate(periodBegin.date().addMonths(3).addDays(-1));
}

void printResults() {
    const TolvZvit::ZvitResultsValues v = reportResults();
    TolvZvit::ResultsCalulator calc;
    calc.calc(periodBegin, periodEnd);
    std::printf("quarter %s .. %s\n", qPrintable(periodBegin.date().toString(Qt::ISODate)),
                qPrintable(periodEnd.date().toString(Qt::ISODate)));
    for (const auto& [key, value] : calc.results()) std::printf("  %-24s %lld\n", qPrintable(key), value);
    std::printf("  BP120_03 %.2f  BP120_04 %.2f\n", double(v.bp120_03), double(v.bp120_04));
}

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const std::optional<benchdb::GivenCopy> copy =
        benchdb::copyGivenDatabase("bench_zvit", dir, QStringLiteral("zvit.fdb"));
    if (!copy) return 2;
    const QString& path = copy->path;
    const bool forced = copy->forcedWrites;
    std::printf("forced writes: %s\n", forced ? "on" : "off");
    tolvtest::ProgramConnection connection(path, QStringLiteral("SYSDBA"), QString());
    TolvZvit::ResultsCalulator::setAccrualTotals(&TolvReports::RepAccruals::calcTotals);
    choosePeriod();
    printResults();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
