// A payment taken the way the operation dialog takes it, without its window: the contract and its debt
// loaded, the sum split, the operation saved with two formula services and its cash orders, and
// committed (no documents, the register off). Against a bare insert and commit of the same row, on the
// same database. The data is the cash-order benchmark's: 1,000 contracts, the day already holding 100
// payments, each with its formula services. Every other contract (the even ones) holds an earlier payment
// whose rests no calculation has stored yet, as the previous payment on a contract leaves it: a payment on
// those meets the work an existing contract brings. The database writes every commit through to the disk, as
// an installation's does, so that the wall times compare what a cashier waits for; TOLV_BENCH_FORCED_WRITES=0
// runs it on a database kept as the tests keep theirs, where the times are the program's own work. The floor
// under a payment is measured beside it: the same rows written by plain statements in one transaction.
#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "U_LoggedUser.h"
#include "WarrantcalculationSteps.h"
#include "bench/support/Alternate.h"
#include "bench/support/BenchDb.h"
#include "bench/support/CashDay.h"
#include "kv_FbQueryGod.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_AddServices.h"
#include "u_OperationPayment.h"
#include "u_VersionConfig.h"

using namespace cashday;

namespace {

constexpr int kMethod = 1;

// How the benchmark's database commits (set once in main).
Commits commits = Commits::WrittenThrough;

// The two formula services of a payment: their keys and the prices a payment of 117.00 gives them (set
// once in main).
std::vector<std::pair<int, int>> services;

// The day of the earlier payments of the even contracts (as a literal in undoPayment).
DateTime earlierDay() {
    return DateTime::encode(2024, 3, 5);
}

// The payment's rows go again outside the timing, and the earlier payment's rests are forgotten again:
// every round meets the same day and contracts as the previous payment left them.
void undoPayment(int opId) {
    undo(opId);
    udb::execSql(
        QStringLiteral("update PENALTY_OPERATIONS set OP_REST_BASE = NULL, OP_REST_PERC = NULL, "
                       "OP_REST_PENALTY = NULL, OP_REST_STORAGE = NULL where OP_DATE = date "
                       "'2024-03-05' and OP_REST_BASE is not null"));
}

// The old row versions the rounds' removal left, read away untimed: a working day has no such removal,
// and the next round's first reads would otherwise clean them up on its time.
void collectGarbage() {
    for (const char* table :
         {"PENALTY_OPERATIONS", "ADD_SERVICES", "WARRANTES", "REGISTERS", "PENALTY_CONTRACTS"}) {
        ufb::AutoQuery q(QStringLiteral("select count(*) as N from ") + QString::fromLatin1(table), nullptr);
        q->open();
    }
}

// The pages the database has written so far, as its monitoring counts them.
double pagesWritten() {
    ufb::AutoQuery q(
        QStringLiteral("select I.MON$PAGE_WRITES as PAGES from MON$DATABASE D join MON$IO_STATS I "
                       "on I.MON$STAT_ID = D.MON$STAT_ID"),
        nullptr);
    q->open();
    return static_cast<double>(q->fieldByName(QStringLiteral("PAGES")).asLargeInt());
}

// The rows a payment writes, and only those, by plain statements in one transaction and one commit: the
// contract's row locked, the operation inserted, the earlier payment's rests stored (the even
// contracts), the day's marker locked, the two services inserted under the operation and the day's
// orders the payment changes rewritten. What it costs is the disk's floor under a payment: every page
// the payment must write, with as little of the program's work as statements allow.
int bareSameRows(int contract, DateTime day) {
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
    t->start();
    const auto run = [&](const QString& sql,
                         std::initializer_list<std::pair<const char*, core::Variant>> values) {
        fb::Statement st(t.get());
        st.setSql(sql);
        for (const auto& [name, value] : values) st.setParam(QString::fromLatin1(name), value);
        st.execute();
        return st.rowsAffected();
    };
    {
        fb::Statement lock(t.get());
        lock.setSql(
            QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = :C with lock"));
        lock.setParam(QStringLiteral("C"), contract);
        lock.execute();
        if (!lock.fetch()) throw std::runtime_error("no contract");
    }
    const int id = udb::genId(QStringLiteral("GEN_OPERATIONS_ID"), t.get());
    run(QStringLiteral(
            "update PENALTY_OPERATIONS set OP_REST_BASE = 100000, OP_REST_PERC = 0, OP_REST_PENALTY = "
            "0, OP_REST_STORAGE = 0 where DEPOSIT_ID = :C and OP_DATE = :D"),
        {{"C", contract}, {"D", earlierDay()}});
    run(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_STORAGE_SUM, "
                       "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) values (:ID, :C, 10000, 300, "
                       "1500, 0, :D, 0)"),
        {{"ID", id}, {"C", contract}, {"D", day}});
    const int branch = FilialsDir::scGetCurentFilialId(false);
    if (run(QStringLiteral("update REGISTERS set R_NUMBER = R_NUMBER where R_DATE = :D and R_TYPE = 0 and "
                           "ID_FILIAL = :F"),
            {{"D", day}, {"F", branch}}) != 1)
        throw std::runtime_error("no day marker");
    for (const auto& [service, price] : services)
        run(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                           "(gen_id(GEN_ADD_SERVICES_ID, 1), :S, 'service', :ID, :D, :P)"),
            {{"S", service}, {"ID", id}, {"D", day}, {"P", price}});
    run(QStringLiteral("update WARRANTES set W_SUM = W_SUM + 1 where W_DATE = :D and ID_FILIAL = :F and "
                       "ID_DIR_WARRANTES in (select ID from DIR_WARRANTES where CODE in ('RECEIPT_DEPOSIT', "
                       "'RECEIPT_PERCENT', 'RECEIPT_SERVICE'))"),
        {{"D", day}, {"F", branch}});
    t->commit();
    return id;
}

void BM_BareInsert(benchmark::State& state) {
    int contract = kDayPayments;
    for (auto _ : state) {
        const int id = bareInsert(++contract % kContracts + 1, busyDay(kMethod));
        state.PauseTiming();
        undoPayment(id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Payment(benchmark::State& state) {
    WarrantCalculationManager::setCalculationMethod(kMethod);
    TVersionConfig config(TolvMain::getZarvelDb(), true);
    int contract = kDayPayments;
    for (auto _ : state) {
        OperationPayment payment(config.getDatabase(), config.getOperations(), config.getContracts());
        payment.open(++contract % kContracts + 1, -1, busyDay(kMethod), nullptr);
        payment.setSum(117.00);
        if (payment.save() != OperationPayment::SaveResult::Saved) state.SkipWithError("not saved");
        state.PauseTiming();
        undoPayment(payment.savedOpId());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Payment)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Rounds of 20 payments and of 20 bare inserts by turns, each round's rows taken away untimed after
// it: per payment the median CPU time of this process (the embedded engine's included, and with forced
// writes the system's synchronous writes of its pages) and wall time, and the median ratios to the
// bare insert. A disk whose flushes vary widely from one moment to the next falls on both sides alike.
// Then the floor by the same turns: the payment's rows written by plain statements (bareSameRows)
// against the bare insert and against the payment, in wall time. forced_writes says how the database
// committed.
void BM_PaymentAgainstBareInsert(benchmark::State& state) {
    constexpr int kPerRound = 20;
    WarrantCalculationManager::setCalculationMethod(kMethod);
    TVersionConfig config(TolvMain::getZarvelDb(), true);
    int contract = kDayPayments;
    std::vector<int> made;
    const auto payments = [&] {
        for (int i = 0; i < kPerRound; ++i) {
            OperationPayment payment(config.getDatabase(), config.getOperations(), config.getContracts());
            payment.open(++contract % kContracts + 1, -1, busyDay(kMethod), nullptr);
            payment.setSum(117.00);
            if (payment.save() != OperationPayment::SaveResult::Saved) throw std::runtime_error("not saved");
            made.push_back(payment.savedOpId());
        }
    };
    const auto inserts = [&] {
        for (int i = 0; i < kPerRound; ++i)
            made.push_back(bareInsert(++contract % kContracts + 1, busyDay(kMethod)));
    };
    const auto floors = [&] {
        for (int i = 0; i < kPerRound; ++i)
            made.push_back(bareSameRows(++contract % kContracts + 1, busyDay(kMethod)));
    };
    const auto takeAway = [&] {
        for (const int id : made) undoPayment(id);
        made.clear();
        collectGarbage();
    };
    collectGarbage();
    for (auto _ : state) {
        // One untimed round of each first: the pages each has written by the end of its commits.
        for (const auto& [side, name] :
             {std::pair<const std::function<void()>, const char*>{payments, "payment"},
              std::pair<const std::function<void()>, const char*>{inserts, "insert"},
              std::pair<const std::function<void()>, const char*>{floors, "floor"}}) {
            const double before = pagesWritten();
            const qint64 days = cashcalc::wholeDayReads();
            const qint64 services = cashcalc::wholeDayServicesReads();
            side();
            state.counters[std::string("pages_per_") + name] = (pagesWritten() - before) / kPerRound;
            if (std::string(name) == "payment") {
                // How often a payment still computed the day's orders, or its services orders, whole.
                state.counters["whole_days_per_payment"] =
                    static_cast<double>(cashcalc::wholeDayReads() - days) / kPerRound;
                state.counters["whole_services_per_payment"] =
                    static_cast<double>(cashcalc::wholeDayServicesReads() - services) / kPerRound;
            }
            takeAway();
        }
        for (const benchalt::Clock clock : {benchalt::Clock::Cpu, benchalt::Clock::Wall}) {
            const benchalt::Figures f =
                benchalt::alternate(benchalt::rounds(), payments, inserts, clock, takeAway);
            const std::string kind = clock == benchalt::Clock::Cpu ? "cpu_" : "wall_";
            state.counters[kind + "payment_ms"] = f.first * 1000 / kPerRound;
            state.counters[kind + "insert_ms"] = f.second * 1000 / kPerRound;
            state.counters[kind + "ratio"] = f.ratio;
        }
        const benchalt::Figures floor =
            benchalt::alternate(benchalt::rounds(), floors, inserts, benchalt::Clock::Wall, takeAway);
        state.counters["wall_floor_ms"] = floor.first * 1000 / kPerRound;
        state.counters["wall_floor_ratio"] = floor.ratio;
        const benchalt::Figures over =
            benchalt::alternate(benchalt::rounds(), payments, floors, benchalt::Clock::Wall, takeAway);
        state.counters["wall_payment_to_floor"] = over.ratio;
    }
    state.counters["forced_writes"] = commits == Commits::WrittenThrough ? 1 : 0;
}
BENCHMARK(BM_PaymentAgainstBareInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::OwnSettingsFile settings(
        "[LANG_MASTER]\r\ninterfeyce_lang=1\r\n[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n");
    BenchDatabase db(Commits::WrittenThrough);
    commits = db.commits();
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope(&boxes);
    TolvMain::VuxSecur::setLoginHook([] { return TolvMain::VuxSecur::Login{QStringLiteral("SYSDBA"), {}}; });
    installWarrantCalculation();
    installServicesFactory();
    generate(db.db());
    addFormulaServices();
    fillDay(kMethod);
    for (int contract = 2; contract <= kContracts; contract += 2) bareInsert(contract, earlierDay());
    {
        ufb::AutoQuery q(
            QStringLiteral("select ID, FORMULA from DIR_ADD_SERVICES where ID_EVENT = 1 and IS_ACTIVE = 1 "
                           "order by ID"),
            nullptr);
        q->open();
        for (; !q->eof(); q->next()) {
            const bool share = q->fieldByName(QStringLiteral("FORMULA")).asString().startsWith(u"OP_SUM");
            services.emplace_back(q->fieldByName(QStringLiteral("ID")).asInteger(), share ? 117 : 500);
        }
    }
    {
        // The day's orders as a working day has them: one payment with penalty and services taken already,
        // so that a measured payment adds to orders of every kind it makes.
        TVersionConfig config(TolvMain::getZarvelDb(), true);
        OperationPayment payment(config.getDatabase(), config.getOperations(), config.getContracts());
        payment.open(59, -1, busyDay(kMethod), nullptr);
        payment.setSum(117.00);
        if (payment.save() != OperationPayment::SaveResult::Saved) throw std::runtime_error("not saved");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TolvMain::VuxSecur::setLoginHook({});
    return 0;
}
