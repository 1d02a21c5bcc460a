// The list of pledges on sale over 1,000 contracts on sale with three pledged items each: filled with
// the items of all contracts read in one statement, and contract by contract through each contract's
// own item list. The program fails when the one-statement fill takes more than half a second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "ToSaleReportUnit.h"
#include "bench/support/BenchDb.h"
#include "kv_settingsFile.h"
#include "platform/fb/Script.h"
#include "platform/os/Program.h"
#include "tests/support/TestDatabase.h"

using TolvReports::TToSaleReportForm;

namespace {

constexpr int kContracts = 1000;
// Later than the sale date 2010-02-01 that generate() gives every contract, so all of them are
// already on sale on this day.
const core::DateTime kListDate = core::DateTime::encode(2010, 3, 1);
// In seconds. Limit raises it and main() reads it; it stays 0 when the one-statement benchmark was
// filtered out, and the limit then passes.
double slowest = 0;

// Contract i gets one row on sale and three items: for i = 7 the number is Б-7, the sum 700 and
// each item name ends in 7. That makes 3,000 items in all. The branch is the first one found in
// DIR_FILIAL.
void generate(fb::Database& db) {
    fb::runScript(db, QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0; declare c integer; declare f integer;
begin
  select first 1 ID from DIR_FILIAL into :f;
  while (i < %1) do begin
    c = gen_id(GEN_CONTRACTS_ID, 1);
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM, FILIAL_ID)
      values (:c, date '2010-01-05', 3, 'Б-' || :i, :f);
    insert into PENALTY_DEPOSITS (CONTRACT_ID) values (:c);
    insert into TOSALE (CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE)
      values (:c, 100 * :i, 'примечание ' || :i, date '2010-02-01');
    insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (gen_id(GEN_SUBJECTS_ID, 1), :c, 'Кольцо ' || :i);
    insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (gen_id(GEN_SUBJECTS_ID, 1), :c, 'Цепочка ' || :i);
    insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (gen_id(GEN_SUBJECTS_ID, 1), :c, 'Часы ' || :i);
    i = i + 1;
  end
end^
set term ; ^
)")
                          .arg(kContracts));
}

// The list is defined once and read again in each iteration. The count check also proves that
// readList() replaces the rows: if it appended them, the second pass would find 2,000.
void fill(benchmark::State& state, TToSaleReportForm::SubjectsRoad road) {
    data::MemTable list;
    TToSaleReportForm::defineList(list);
    for (auto _ : state) {
        TToSaleReportForm::readList(list, kListDate, 0, road);
        if (list.recordCount() != kContracts) state.SkipWithError("not every contract was listed");
    }
}

void BM_FillOneStatement(benchmark::State& state) {
    fill(state, TToSaleReportForm::SubjectsRoad::OneStatement);
}
BENCHMARK(BM_FillOneStatement)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillContractByContract(benchmark::State& state) {
    fill(state, TToSaleReportForm::SubjectsRoad::ContractByContract);
}
BENCHMARK(BM_FillContractByContract)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps the one-statement figures so that main can hold them to the limit.
class Limit : public benchmark::ConsoleReporter {
public:
    // The adjusted time is the mean per iteration in the benchmark's own unit, so the division by
    // 1,000 is right only while BM_FillOneStatement is registered in milliseconds: 420 becomes
    // 0.42. The benchmark is found by part of its name, so renaming it would switch the limit off.
    // The base call keeps the usual console output.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.benchmark_name().find("OneStatement") != std::string::npos)
                slowest = std::max(slowest, r.GetAdjustedRealTime() / 1000.0);  // ms to s
        ConsoleReporter::ReportRuns(runs);
    }
};

// Puts the program file's path in a temporary folder, so that a settings file looked up beside the
// program is the db.ini written here. The file is closed before init() so its contents are on
// disk. The object must live as long as the benchmarks, because its folder is deleted with it.
struct Settings {
    QTemporaryDir dir;
    Settings() {
        os::setProgramFile(dir.filePath(QStringLiteral("Tolvanix")));
        QFile ini(dir.filePath(QStringLiteral("db.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        ini.close();
        utl::SettingsFile::init(QStringLiteral("db.ini"), utl::tfpEXE_DIR);
    }
};

}  // namespace

// The lock folder is set before the test database is opened, and the contracts are generated
// before the timed runs.
int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Settings settings;
    tolvtest::TestDatabase db;
    generate(db.db());
    Limit reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Exactly 0.5 s still passes; anything above gives exit code 1, which a calling script can
    // test.
    if (slowest > 0.5) {
        std::printf("the one-statement fill took %.3f s, more than 0.5 s\n", slowest);
        return 1;
    }
    return 0;
}
