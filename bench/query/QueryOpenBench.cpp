// Opening a list over a large table must show its first screen without reading the rest.
#include <benchmark/benchmark.h>

#include "bench/support/BenchDb.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

namespace {

// The check for exactly 100 records holds only if open() brings in one row and fetchMore(99) the
// rest; a query that read further ahead would be reported as an error.
void BM_OpenAndShowFirst100(benchmark::State& state) {
    // Taken before the loop, because the first call builds the table of 100,000 rows, which must
    // not be timed.
    fb::Database& db = benchdb::contracts();
    for (auto _ : state) {
        fb::Transaction t(&db);
        t.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        fb::Query q(&t);
        q.setSql(QStringLiteral("select * from CONTRACTS order by ID"));
        q.open();
        q.fetchMore(99);
        benchmark::DoNotOptimize(q.valueAt(99, 0));
        if (q.recordCount() != 100) state.SkipWithError("fetched more than the first screen");
    }
}
BENCHMARK(BM_OpenAndShowFirst100)->Unit(benchmark::kMillisecond);

// The same statement read to its end, as the figure to compare the first screen with.
void BM_OpenAndFetchAll(benchmark::State& state) {
    fb::Database& db = benchdb::contracts();
    for (auto _ : state) {
        fb::Transaction t(&db);
        fb::Query q(&t);
        q.setSql(QStringLiteral("select * from CONTRACTS order by ID"));
        q.open();
        q.fetchAll();
        benchmark::DoNotOptimize(q.recordCount());
    }
}
BENCHMARK(BM_OpenAndFetchAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The lock folder is set before any benchmark runs, since the database is first opened inside one.
int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
