// The debtor list of an act over the contract lists' generated database of 1,000,000 contracts, 2,000
// of them open in one warehouse of the branch: the first opening with an empty debt cache, and the
// opening again on the same cache. The program fails when either takes longer than the act dialog
// can wait (2 s the first time, 0.2 s again).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "U_LoggedUser.h"
#include "bench/support/BenchDb.h"
#include "bench/support/MillionContracts.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_settingsFile.h"
#include "platform/fb/Script.h"
#include "platform/fb/Transaction.h"
#include "platform/os/Program.h"
#include "tests/support/TestDatabase.h"
#include "u_Act.h"
#include "u_accruals.h"

using core::DateTime;
using namespace TolvLogic;

namespace {

constexpr int kCandidates = 2000;
const DateTime kActDate = DateTime::fromDate(QDate(2025, 6, 1));
constexpr qint64 kFirstLimitMs = 2000;
constexpr qint64 kAgainLimitMs = 200;

tolvtest::TestDatabase* database = nullptr;
int branch = 0;
int place = 0;

// The open contracts among the newest 20,000 lie in the warehouse, in no act, two to four months past
// their term at the act date, as the debtors of an act are.
void generate() {
    benchdb::fillMillionContracts(database->db());
    fb::runScript(database->db(), QStringLiteral(R"(
insert into PLACES (PLACE_ID, PLACE_NAME) values (77, 'Склад боржників');
update PENALTY_DEPOSITS set DEPOSIT_PLACE = 77 where CONTRACT_ID > 980000 and mod(CONTRACT_ID, 10) = 0;
)"));
    place = 77;
    branch =
        udb::getField(nullptr, QStringLiteral("select first 1 ID as V from DIR_FILIAL where IS_CURENT = 1"),
                      QStringLiteral("V"), core::Variant(0), QString())
            .toInt();
}

// The act dialog's list: on its transaction and its cache, set to the branch, type, warehouse and date.
struct Debtors {
    std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&database->db());
    std::unique_ptr<ActContracts> list;
    explicit Debtors(AccrualsCacher* cache) {
        transaction->start();
        list = std::make_unique<ActContracts>(cache, transaction.get());
        list->setParams(branch, 1, place, kActDate);
    }
    int open() {
        list->initalOpen();
        return list->getDataSet()->recordCount();
    }
};

void BM_FirstOpening(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PercCalc::scClearCache(-1);
        AccrualsCacher cache;
        Debtors d(&cache);
        state.ResumeTiming();
        if (d.open() != kCandidates) state.SkipWithError("not every candidate listed");
    }
}
BENCHMARK(BM_FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpeningAgain(benchmark::State& state) {
    AccrualsCacher cache;
    Debtors d(&cache);
    d.open();
    for (auto _ : state) {
        if (d.open() != kCandidates) state.SkipWithError("not every candidate listed");
    }
}
BENCHMARK(BM_OpeningAgain)->Unit(benchmark::kMillisecond);

// One measured pair of openings, against the limits.
bool withinLimits() {
    PercCalc::scClearCache(-1);
    AccrualsCacher cache;
    Debtors d(&cache);
    QElapsedTimer clock;
    clock.start();
    const int rows = d.open();
    const qint64 first = clock.restart();
    d.open();
    const qint64 again = clock.elapsed();
    std::printf(
        "debtors: %d rows, first opening %lld ms (limit %lld), again %lld ms (limit %lld), %zu debts "
        "cached\n",
        rows, first, kFirstLimitMs, again, kAgainLimitMs, cache.size());
    return rows == kCandidates && first <= kFirstLimitMs && again <= kAgainLimitMs;
}

// The interface language comes from the settings file beside the program.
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

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    Settings settings;
    tolvtest::TestDatabase db;
    database = &db;
    generate();
    const bool ok = withinLimits();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
