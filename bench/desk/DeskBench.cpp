// A payment taken the way the operation dialog takes it, without its window, by a cashier (AGENTROLE,
// under the server's rules for him) on today's date: the contract and its debt loaded, the sum split,
// the operation saved with two formula services and its cash orders, and committed (no documents, the
// register off). Against a bare insert and commit of the same row by the database's owner, on the
// same database. The data is the cash-order benchmark's: 1,000 contracts, the day already holding 100
// payments, each with its formula services. Every other contract (the even ones) holds an earlier payment
// whose rests no calculation has stored yet, as the previous payment on a contract leaves it: a payment on
// those meets the work an existing contract brings. The database writes every commit through to the disk, as
// an installation's does, so that the wall times compare what a cashier waits for; TOLV_BENCH_FORCED_WRITES=0
// runs it on a database kept as the tests keep theirs, where the times are the program's own work. The floor
// under a payment is measured beside it: the same rows written by plain statements in one transaction.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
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
#include "u_PercCalc.h"
#include "u_VersionConfig.h"

using namespace cashday;

namespace {

constexpr int kMethod = 1;

// How the benchmark's database commits (set once in main).
Commits commits = Commits::WrittenThrough;

// The two formula services of a payment: their keys and the prices a payment of 117.00 gives them (set
// once in main).
std::vector<std::pair<int, int>> services;

// The data is dated so that the busy day is today, the only day a cashier takes payments on.
DateTime earlierDay() {
    return dayZero().addDays(4);
}

// The database's owner makes the data and takes each round's rows away; a cashier takes the payments.
std::unique_ptr<BenchDatabase> ownerDb;
std::unique_ptr<tolvtest::ProgramConnection> cashierDb;
const QString kCashier = QStringLiteral("KASSA");

// The cashier's connection is the program's while it lives.
struct AsCashier {
    AsCashier() { cashierDb->install(); }
    ~AsCashier() { ownerDb->install(); }
    AsCashier(const AsCashier&) = delete;
    AsCashier& operator=(const AsCashier&) = delete;
};

// The payment dialog's work on the cashier's connection.
int takePayment(TVersionConfig& config, int contract) {
    const AsCashier cashier;
    OperationPayment payment(config.getDatabase(), config.getOperations(), config.getContracts());
    payment.open(contract, -1, busyDay(kMethod), nullptr);
    payment.setSum(117.00);
    if (payment.save() != OperationPayment::SaveResult::Saved) throw std::runtime_error("not saved");
    return payment.savedOpId();
}

// The payment's rows go again outside the timing, and the earlier payment's rests are forgotten again:
// every round meets the same day and contracts as the previous payment left them.
void undoPayment(int opId) {
    undo(opId);
    udb::execSql(QStringLiteral("update PENALTY_OPERATIONS set OP_REST_BASE = NULL, OP_REST_PERC = NULL, "
                                "OP_REST_PENALTY = NULL, OP_REST_STORAGE = NULL where OP_DATE = %1 and "
                                "OP_REST_BASE is not null")
                     .arg(udb::var2DbVar(earlierDay())));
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
// contracts), the day taken (its lock row held), the two services inserted under the operation, holding
// their types, and the day's orders the payment changes rewritten. What it costs is the disk's floor under a
// payment: every page the payment must write, with as little of the program's work as statements allow.
// TOLV_BENCH_FLOOR_TEXTS=1: each order's list of contracts also gains a number inside it, as a payment's
// new contract gains its place in the lists (a number at the middle of the list, the addition that
// repeats the subject repeating it too), so that the orders' rows change as much as a payment changes
// them and not only in their sums.
bool floorTexts() {
    static const bool texts = qgetenv("TOLV_BENCH_FLOOR_TEXTS") == "1";
    return texts;
}

int bareSameRows(int contract, DateTime day) {
    const bool texts = floorTexts();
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
    // The branch read in the same transaction, as the payment reads it: a read of its own would start
    // and commit a second transaction.
    int branch = 0;
    {
        fb::Statement current(t.get());
        current.setSql(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        current.execute();
        if (!current.fetch()) throw std::runtime_error("no current branch");
        branch = current.value(0).toInt();
    }
    run(QStringLiteral("execute procedure AGENT_TAKE_CASH_DAY(:F, :D)"), {{"D", day}, {"F", branch}});
    for (const auto& [service, price] : services)
        run(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                           "(gen_id(GEN_ADD_SERVICES_ID, 1), :S, 'service', :ID, :D, :P)"),
            {{"S", service}, {"ID", id}, {"D", day}, {"P", price}});
    const QString lists =
        texts ? QStringLiteral(
                    ", OPERATION_SUBJECT = overlay(OPERATION_SUBJECT placing '1.' || :C || '; ' "
                    "from char_length(OPERATION_SUBJECT) / 2 for 0), ADDITION = iif(ADDITION = "
                    "OPERATION_SUBJECT, overlay(ADDITION placing '1.' || :C || '; ' from "
                    "char_length(ADDITION) / 2 for 0), ADDITION)")
              : QString();
    run(QStringLiteral("update WARRANTES set W_SUM = W_SUM + 1") + lists +
            QStringLiteral(
                " where W_DATE = :D and ID_FILIAL = :F and ID_DIR_WARRANTES in (select ID from "
                "DIR_WARRANTES where CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_SERVICE'))"),
        texts ? std::initializer_list<std::pair<const char*, core::Variant>>{{"D", day},
                                                                             {"F", branch},
                                                                             {"C", contract}}
              : std::initializer_list<std::pair<const char*, core::Variant>>{{"D", day}, {"F", branch}});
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
    TVersionConfig config(&cashierDb->db(), true);
    int contract = kDayPayments;
    for (auto _ : state) {
        const int id = takePayment(config, ++contract % kContracts + 1);
        state.PauseTiming();
        undoPayment(id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Payment)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Rounds of payments (or of the work named) and of bare inserts by turns in CPU time, then in wall time:
// per payment and insert the medians, and the median ratios, as the benchmark's counters; the ratios (CPU,
// wall).
std::pair<double, double> byTurns(benchmark::State& state, int perRound,
                                  const std::function<void()>& payments, const std::function<void()>& inserts,
                                  const std::function<void()>& takeAway,
                                  const std::string& name = "payment") {
    std::pair<double, double> ratios;
    for (const benchalt::Clock clock : {benchalt::Clock::Cpu, benchalt::Clock::Wall}) {
        const benchalt::Figures f =
            benchalt::alternate(benchalt::rounds(), payments, inserts, clock, takeAway);
        const std::string kind = clock == benchalt::Clock::Cpu ? "cpu_" : "wall_";
        state.counters[kind + name + "_ms"] = f.first * 1000 / perRound;
        state.counters[kind + "insert_ms"] = f.second * 1000 / perRound;
        state.counters[kind + "ratio"] = f.ratio;
        (clock == benchalt::Clock::Cpu ? ratios.first : ratios.second) = f.ratio;
    }
    return ratios;
}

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
    TVersionConfig config(&cashierDb->db(), true);
    int contract = kDayPayments;
    std::vector<int> made;
    const auto payments = [&] {
        for (int i = 0; i < kPerRound; ++i) made.push_back(takePayment(config, ++contract % kContracts + 1));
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
        byTurns(state, kPerRound, payments, inserts, takeAway);
        const benchalt::Figures floor =
            benchalt::alternate(benchalt::rounds(), floors, inserts, benchalt::Clock::Wall, takeAway);
        state.counters["wall_floor_ms"] = floor.first * 1000 / kPerRound;
        state.counters["wall_floor_ratio"] = floor.ratio;
        const benchalt::Figures over =
            benchalt::alternate(benchalt::rounds(), payments, floors, benchalt::Clock::Wall, takeAway);
        state.counters["wall_payment_to_floor"] = over.ratio;
    }
    state.counters["forced_writes"] = commits == Commits::WrittenThrough ? 1 : 0;
    state.counters["floor_texts"] = floorTexts() ? 1 : 0;
}
BENCHMARK(BM_PaymentAgainstBareInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- a closing ---------------------------------------------------------------------------------------

// The manager, the only one whose closing may count a credit; who is logged in, as the program asks it.
std::unique_ptr<tolvtest::ProgramConnection> managerDb;
TolvMain::VuxSecur::Login loggedIn{kCashier, QStringLiteral("AGENTROLE")};
ui::ScriptedDialogs* boxes = nullptr;

// The manager's connection is the program's, and he the one logged in, while it lives.
struct AsManager {
    AsManager() {
        managerDb->install();
        loggedIn = {QStringLiteral("MANAGER"), QStringLiteral("MASTERROLE")};
        TolvMain::VuxSecur::reset();
    }
    ~AsManager() {
        ownerDb->install();
        loggedIn = {kCashier, QStringLiteral("AGENTROLE")};
        TolvMain::VuxSecur::reset();
    }
    AsManager(const AsManager&) = delete;
    AsManager& operator=(const AsManager&) = delete;
};

// The closings' contracts, past those of the day's payments: the first half closed as they are, the
// second given a charge paid ahead first, so that no cashier's closing meets a credit.
constexpr int kOwnFirst = kDayPayments + 1;
constexpr int kCreditFirst = 551;
constexpr int kPerHalf = 450;
// The interest an earlier operation of the second half pays: more than any of them owes by today.
constexpr int kPaidAhead = 50000;

// The operation dialog's closing on the connection installed: the whole debt, the question before the
// save answered yes.
int closeWholeDebt(TVersionConfig& config, int contract) {
    OperationPayment closing(config.getDatabase(), config.getOperations(), config.getContracts());
    closing.open(contract, -1, busyDay(kMethod), nullptr);
    closing.setKind(okCLOSE);
    boxes->shown.clear();
    boxes->answers = {ui::ModalResult::Yes};
    if (closing.save() != OperationPayment::SaveResult::Saved) throw std::runtime_error("not closed");
    return closing.savedOpId();
}

int takeClosing(TVersionConfig& config, int contract) {
    const AsCashier cashier;
    return closeWholeDebt(config, contract);
}

// A closing's rows go as a payment's do, its contract opened again first by the owner, so that the day's
// orders computed again name no closed contract.
void undoClosing(int opId) {
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 0, CONTRACT_CLOSE = NULL where "
                       "CONTRACT_STATE = 1 and CONTRACT_ID = (select DEPOSIT_ID from "
                       "PENALTY_OPERATIONS where OP_ID = %1)")
            .arg(opId));
    undoPayment(opId);
}

// A new operation opens as the kind saved last: one repayment, taken away, leaves the later payments
// repayments again.
void rememberRepayment(TVersionConfig& config) {
    int id = 0;
    {
        const AsCashier cashier;
        OperationPayment payment(config.getDatabase(), config.getOperations(), config.getContracts());
        payment.open(kOwnFirst, -1, busyDay(kMethod), nullptr);
        payment.setKind(okREPAY);
        payment.setSum(117.00);
        if (payment.save() != OperationPayment::SaveResult::Saved) throw std::runtime_error("not saved");
        id = payment.savedOpId();
    }
    undoPayment(id);
}

// Rounds of 20 closings and of 20 bare inserts by turns, as the payments are measured (pages, the day's
// orders computed whole, CPU and wall time per closing and insert, their ratios), each round's rows taken
// away untimed and the contracts opened again.
void BM_ClosingAgainstBareInsert(benchmark::State& state) {
    constexpr int kPerRound = 20;
    WarrantCalculationManager::setCalculationMethod(kMethod);
    TVersionConfig config(&cashierDb->db(), true);
    int next = 0;
    const auto contract = [&] { return kOwnFirst + next++ % kPerHalf; };
    std::vector<int> made;
    const auto closings = [&] {
        for (int i = 0; i < kPerRound; ++i) made.push_back(takeClosing(config, contract()));
    };
    const auto inserts = [&] {
        for (int i = 0; i < kPerRound; ++i) made.push_back(bareInsert(contract(), busyDay(kMethod)));
    };
    const auto takeAway = [&] {
        for (const int id : made) undoClosing(id);
        made.clear();
        collectGarbage();
    };
    collectGarbage();
    for (auto _ : state) {
        for (const auto& [side, name] :
             {std::pair<const std::function<void()>, const char*>{closings, "closing"},
              std::pair<const std::function<void()>, const char*>{inserts, "insert"}}) {
            const double before = pagesWritten();
            const qint64 days = cashcalc::wholeDayReads();
            side();
            state.counters[std::string("pages_per_") + name] = (pagesWritten() - before) / kPerRound;
            if (std::string(name) == "closing")
                state.counters["whole_days_per_closing"] =
                    static_cast<double>(cashcalc::wholeDayReads() - days) / kPerRound;
            takeAway();
        }
        byTurns(state, kPerRound, closings, inserts, takeAway, "closing");
    }
    rememberRepayment(config);
    state.counters["forced_writes"] = commits == Commits::WrittenThrough ? 1 : 0;
}
BENCHMARK(BM_ClosingAgainstBareInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The manager's closing of a contract paid ahead, which counts the credit against what the client pays:
// by turns with the bare insert as the cashier's closing is (its counters credit_closing), and with the
// cashier's closing of a contract without a credit (`cpu_to_closing`, and the pages and whole days of
// each). The earlier operations that pay ahead are the owner's, made before and taken away after.
void BM_CreditClosingAgainstBareInsert(benchmark::State& state) {
    constexpr int kPerRound = 20;
    WarrantCalculationManager::setCalculationMethod(kMethod);
    TVersionConfig cashier(&cashierDb->db(), true);
    TVersionConfig manager(&managerDb->db(), true);
    const QString paidAhead =
        QStringLiteral("OP_DATE = %1 and OP_PERC_SUM = %2 and DEPOSIT_ID between %3 and %4")
            .arg(udb::var2DbVar(earlierDay()))
            .arg(kPaidAhead)
            .arg(kCreditFirst)
            .arg(kCreditFirst + kPerHalf - 1);
    udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_STORAGE_SUM, "
                                "OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) select "
                                "gen_id(GEN_OPERATIONS_ID, 1), CONTRACT_ID, 0, 0, %1, 0, %2, 0 from "
                                "PENALTY_CONTRACTS where CONTRACT_ID between %3 and %4")
                     .arg(kPaidAhead)
                     .arg(udb::var2DbVar(earlierDay()))
                     .arg(kCreditFirst)
                     .arg(kCreditFirst + kPerHalf - 1));
    // The debts the program holds were computed without them.
    PercCalc::scClearCache(-1);
    int own = 0;
    int credited = 0;
    std::vector<int> made;
    const auto creditClosings = [&] {
        // Logged in as the manager for the round: who is logged in is loaded once, as at a login.
        const AsManager logged;
        for (int i = 0; i < kPerRound; ++i)
            made.push_back(closeWholeDebt(manager, kCreditFirst + credited++ % kPerHalf));
    };
    const auto closings = [&] {
        for (int i = 0; i < kPerRound; ++i)
            made.push_back(takeClosing(cashier, kOwnFirst + own++ % kPerHalf));
    };
    const auto inserts = [&] {
        for (int i = 0; i < kPerRound; ++i)
            made.push_back(bareInsert(kOwnFirst + own++ % kPerHalf, busyDay(kMethod)));
    };
    const auto takeAway = [&] {
        for (const int id : made) undoClosing(id);
        made.clear();
        collectGarbage();
    };
    collectGarbage();
    for (auto _ : state) {
        for (const auto& [side, name] :
             {std::pair<const std::function<void()>, const char*>{creditClosings, "credit_closing"},
              std::pair<const std::function<void()>, const char*>{closings, "closing"},
              std::pair<const std::function<void()>, const char*>{inserts, "insert"}}) {
            const double before = pagesWritten();
            const qint64 days = cashcalc::wholeDayReads();
            side();
            state.counters[std::string("pages_per_") + name] = (pagesWritten() - before) / kPerRound;
            state.counters[std::string("whole_days_per_") + name] =
                static_cast<double>(cashcalc::wholeDayReads() - days) / kPerRound;
            // The measure holds only if the manager's closings did count a credit.
            if (std::string(name) == "credit_closing") {
                ufb::AutoQuery q(QStringLiteral("select count(*) as N from PENALTY_OPERATIONS where OP_ID in "
                                                "(%1, %2) and OP_PERC_SUM < 0")
                                     .arg(made.front())
                                     .arg(made.back()),
                                 nullptr);
                q->open();
                if (q->fieldByName(QStringLiteral("N")).asInteger() != 2)
                    throw std::runtime_error("no credit counted");
            }
            takeAway();
        }
        byTurns(state, kPerRound, creditClosings, inserts, takeAway, "credit_closing");
        const benchalt::Figures over =
            benchalt::alternate(benchalt::rounds(), creditClosings, closings, benchalt::Clock::Cpu, takeAway);
        state.counters["cpu_to_closing"] = over.ratio;
    }
    udb::execSql(QStringLiteral("delete from PENALTY_OPERATIONS where ") + paidAhead);
    PercCalc::scClearCache(-1);
    rememberRepayment(cashier);
    collectGarbage();
    state.counters["forced_writes"] = commits == Commits::WrittenThrough ? 1 : 0;
}
BENCHMARK(BM_CreditClosingAgainstBareInsert)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The number the database gives its next transaction.
qint64 nextTransaction() {
    ufb::AutoQuery q(QStringLiteral("select MON$NEXT_TRANSACTION as N from MON$DATABASE"), nullptr);
    q->open();
    return q->fieldByName(QStringLiteral("N")).asLargeInt();
}

// What an attachment (this connection unless given) has done to each table's rows so far: inserts,
// updates, deletes, backouts, purges, expunges, locks, reads by an index, reads in storage order, old
// versions read.
enum Touch { kInserts, kUpdates, kDeletes, kBackouts, kPurges, kExpunges, kLocks, kIndexReads, kSeqReads };
std::map<std::string, std::vector<qint64>> rowsTouched(std::optional<qint64> attachment = std::nullopt) {
    ufb::AutoQuery q(
        QStringLiteral(
            "select trim(T.MON$TABLE_NAME) as NAME, R.MON$RECORD_INSERTS as I, R.MON$RECORD_UPDATES "
            "as U, R.MON$RECORD_DELETES as D, R.MON$RECORD_BACKOUTS as B, R.MON$RECORD_PURGES as P, "
            "R.MON$RECORD_EXPUNGES as E, R.MON$RECORD_LOCKS as L, R.MON$RECORD_IDX_READS as X, "
            "R.MON$RECORD_SEQ_READS as S, R.MON$BACKVERSION_READS as V from MON$TABLE_STATS T join "
            "MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID where T.MON$STAT_GROUP = 1 "
            "and T.MON$STAT_ID = (select MON$STAT_ID from MON$ATTACHMENTS where MON$ATTACHMENT_ID "
            "= coalesce(:A, current_connection))"),
        nullptr);
    q->setParam(QStringLiteral("A"), attachment ? core::Variant(*attachment) : core::Variant::null());
    q->open();
    std::map<std::string, std::vector<qint64>> all;
    for (; !q->eof(); q->next()) {
        std::vector<qint64>& row = all[q->fieldByName(QStringLiteral("NAME")).asString().toStdString()];
        for (const char* column : {"I", "U", "D", "B", "P", "E", "L", "X", "S", "V"})
            row.push_back(q->fieldByName(QString::fromLatin1(column)).asLargeInt());
    }
    return all;
}

// A line on the error stream, written straight to it, so that a system-call trace shows where each
// piece of work begins and ends among the database's page writes.
void mark(const std::string& text) {
    const std::string line = "@@" + text + "\n";
    if (::write(2, line.data(), line.size()) < 0) throw std::runtime_error("no error stream");
}

// The page size, and the names a page's header refers to by number: each table's, each index's (by its
// table and its number in the table, from 0).
void markNames() {
    {
        ufb::AutoQuery q(QStringLiteral("select MON$PAGE_SIZE as N from MON$DATABASE"), nullptr);
        q->open();
        mark("page_size " + std::to_string(q->fieldByName(QStringLiteral("N")).asInteger()));
    }
    ufb::AutoQuery q(
        QStringLiteral("select R.RDB$RELATION_ID as R, -1 as I, trim(R.RDB$RELATION_NAME) as NAME from "
                       "RDB$RELATIONS R union all select R.RDB$RELATION_ID, I.RDB$INDEX_ID - 1, "
                       "trim(I.RDB$INDEX_NAME) from RDB$INDICES I join RDB$RELATIONS R on "
                       "R.RDB$RELATION_NAME = I.RDB$RELATION_NAME"),
        nullptr);
    q->open();
    for (; !q->eof(); q->next()) {
        const int index = q->fieldByName(QStringLiteral("I")).asInteger();
        const std::string table = std::to_string(q->fieldByName(QStringLiteral("R")).asInteger());
        mark((index < 0 ? "table " + table : "index " + table + '.' + std::to_string(index)) + ' ' +
             q->fieldByName(QStringLiteral("NAME")).asString().toStdString());
    }
}

// TOLV_BENCH_TRACE=n: instead of the benchmarks, n rounds of payments and n of floors by turns, each
// piece of work between two marks on the error stream; after each round the pages the database wrote,
// the rows it touched per table and the transactions it started; then the round's rows taken away, their
// old versions read away and a second's pause for the engine's background work. TOLV_BENCH_TRACE_ROUND:
// the pieces of a round (1 unless set; the benchmark's rounds are of 20). Run under
//   strace -f -e trace=pwrite64,write -s 40 -xx -y -o trace.log bench_desk 2>marks.txt
// and name the pages with bench/desk/page_writes.py trace.log marks.txt. TOLV_BENCH_TRACE_KIND=closing: n
// rounds of the cashier's closings instead (as BM_ClosingAgainstBareInsert takes them), each with the rows
// his attachment touched per table, to tell what the rules read for a closing.
qint64 cashierAttachment();

void trace(int n) {
    const char* perRound = std::getenv("TOLV_BENCH_TRACE_ROUND");
    const int k = perRound && std::atoi(perRound) > 0 ? std::atoi(perRound) : 1;
    markNames();
    WarrantCalculationManager::setCalculationMethod(kMethod);
    TVersionConfig config(&cashierDb->db(), true);
    // Both kinds of piece on the even contracts, those with an earlier payment.
    int contract = kDayPayments + 1;
    const auto next = [&] {
        contract += 2;
        return contract % kContracts + 1;
    };
    // A payment's rows are the cashier's attachment's, a floor's the owner's.
    const qint64 cashier = cashierAttachment();
    // The rows an attachment touched per table since the counts before, one mark per table touched.
    const auto markRows = [](const std::string& name, const auto& rowsBefore,
                             std::optional<qint64> attachment) {
        for (const auto& [table, counts] : rowsTouched(attachment)) {
            const auto was = rowsBefore.find(table);
            std::string line;
            bool any = false;
            for (size_t i = 0; i < counts.size(); ++i) {
                const qint64 count = counts[i] - (was == rowsBefore.end() ? 0 : was->second[i]);
                any = any || count != 0;
                line += ' ' + std::to_string(count);
            }
            if (any) mark(name + " rows " + table + line);
        }
    };
    const auto round = [&](const std::string& name, const std::function<int()>& work,
                           std::optional<qint64> attachment) {
        collectGarbage();
        ::sleep(1);
        const auto rowsBefore = rowsTouched(attachment);
        const double pagesBefore = pagesWritten();
        // Each look at the counter starts a transaction of its own.
        const qint64 first = nextTransaction();
        const qint64 before = nextTransaction();
        const qint64 idle = before - first;
        std::vector<int> made;
        for (int i = 0; i < k; ++i) {
            mark(name + " begin");
            made.push_back(work());
            mark(name + " end");
        }
        const qint64 after = nextTransaction();
        mark(name + " transactions " + std::to_string(after - before - idle));
        mark(name + " pages " + std::to_string(qRound64(pagesWritten() - pagesBefore)));
        markRows(name, rowsBefore, attachment);
        for (const int id : made) undoPayment(id);
    };
    if (qgetenv("TOLV_BENCH_TRACE_KIND") == "closing") {
        int own = 0;
        for (int i = 0; i < n; ++i) {
            const auto rowsBefore = rowsTouched(cashier);
            std::vector<int> made;
            mark("closing begin");
            for (int j = 0; j < k; ++j) made.push_back(takeClosing(config, kOwnFirst + own++ % kPerHalf));
            mark("closing end");
            markRows("closing", rowsBefore, cashier);
            for (const int id : made) undoClosing(id);
            collectGarbage();
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        round(
            "payment", [&] { return takePayment(config, next()); }, cashier);
        round(
            "floor", [&] { return bareSameRows(next(), busyDay(kMethod)); }, std::nullopt);
    }
}

// ---- a payment beside another branch's day ---------------------------------------------------------

// Another branch of the office, sharing the database and the date with the cashier's and nothing else.
constexpr int kOtherBranch = 901;
// Its contracts, one for each operation of its busiest day.
constexpr int kOtherFirst = 100001;
constexpr int kOtherMost = 10000;
// The cashier's contracts his measured payments take, past those whose operations make his own day.
constexpr int kPaidFirst = 2001;
constexpr int kPaidCount = 200;

void makeOtherBranch() {
    udb::execSql(QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (%1, %1, 'Філія "
                                "%1', 0)")
                     .arg(kOtherBranch));
    const QString dated = dayZero().date().toString(QStringLiteral("yyyy-MM-dd"));
    fb::runScript(*TolvMain::getZarvelDb(), QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0; declare fil integer;
begin
  select first 1 ID from DIR_FILIAL where IS_CURENT = 1 into :fil;
  while (i < %1) do begin
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM,
      FILIAL_ID) values (%2 + :i, 1, 1, dateadd(-mod(:i, 60) day to date '%3'), 0, '2.' || :i, %4);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC,
      SUBJECT_PRICE, DEPOSIT_TYPE, STORAGE_TYPE, STORAGE_VAL) values (%2 + :i, 100000, 30, 1500, 100, 150000, 1, 1, 100);
    i = i + 1;
  end
  i = 0;
  while (i < %5) do begin
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM,
      FILIAL_ID) values (%6 + :i, 1, 1, dateadd(-mod(:i, 60) day to date '%3'), 0, '1.' || (%6 + :i), :fil);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC,
      SUBJECT_PRICE, DEPOSIT_TYPE, STORAGE_TYPE, STORAGE_VAL) values (%6 + :i, 100000, 30, 1500, 100, 150000, 1, 1, 100);
    i = i + 1;
  end
end^
set term ; ^
)")
                                                .arg(kOtherMost)
                                                .arg(kOtherFirst)
                                                .arg(dated)
                                                .arg(kOtherBranch)
                                                .arg(kPaidCount)
                                                .arg(kPaidFirst));
}

// Today as the two branches have it: the cashier's branch with an operation on each of its first `own`
// contracts, the other with one on each of its first `other`, every operation with the two formula
// services a payment carries, and each branch's orders computed from its rows.
void shapeToday(int own, int other) {
    static bool made = false;
    if (!made) makeOtherBranch();
    made = true;
    const DateTime day = busyDay(kMethod);
    const QString d = udb::var2DbVar(day);
    // An operation's services go with it.
    udb::execSql(QStringLiteral("delete from PENALTY_OPERATIONS where OP_DATE = %1").arg(d));
    for (const char* table : {"ADD_SERVICES where DATA", "WARRANTES where W_DATE", "REGISTERS where R_DATE"})
        udb::execSql(QStringLiteral("delete from %1 = %2").arg(QString::fromLatin1(table), d));
    fb::runScript(*TolvMain::getZarvelDb(), QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0; declare op integer; declare c integer;
begin
  while (i < %1 + %2) do begin
    c = iif(i < %1, i + 1, %3 + i - %1);
    op = gen_id(GEN_OPERATIONS_ID, 1);
    insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_STORAGE_SUM, OP_PERC_SUM, OP_PENALTY_SUM, OP_DATE,
      NON_CALC_DAYS) values (:op, :c, 10000, 300, 1500, 0, %4, 0);
    insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE)
      select gen_id(GEN_ADD_SERVICES_ID, 1), ID, NAME, :op, %4, iif(FORMULA starting with 'OP_SUM', 100, 500)
        from DIR_ADD_SERVICES where ID_EVENT = 1 and IS_ACTIVE = 1;
    i = i + 1;
  end
end^
set term ; ^
)")
                                                .arg(own)
                                                .arg(other)
                                                .arg(kOtherFirst)
                                                .arg(d));
    for (const int branch : {FilialsDir::scGetCurentFilialId(false), kOtherBranch}) {
        TPenaltyContractInfo contract(nullptr);
        contract.setContractValue(TPenaltyContractInfo::cFILIAL_ID, branch);
        WarrantCalculationSum(nullptr).recalc(day, contract, QString(), nullptr, nullptr, QString());
    }
    collectGarbage();
}

// The cashier's attachment, as the monitoring tables number it.
qint64 cashierAttachment() {
    fb::Transaction t(&cashierDb->db());
    t.start();
    fb::Statement st(&t);
    st.setSql(QStringLiteral("select current_connection from RDB$DATABASE"));
    st.execute();
    if (!st.fetch()) throw std::runtime_error("no attachment");
    const qint64 id = st.value(0).toInt64();
    t.commit();
    return id;
}

// The first case's figures, which the later cases are told against.
std::optional<std::pair<double, double>> besideBase;

// A payment in the cashier's branch, his own day of `own_day` operations, another branch's day of
// `other_day`, by turns with the bare insert (rounds of 20, their rows taken away untimed): the medians per
// payment and insert and their ratio, in CPU and wall time; the rows the cashier's attachment read per
// payment and table (by an index and in storage order) in one untimed round before them; and each case's
// ratios against the first case's (`cpu_to_first`, `wall_to_first`). It reshapes today, so it runs last.
void BM_PaymentBesideOtherBranch(benchmark::State& state) {
    constexpr int kPerRound = 20;
    const int own = static_cast<int>(state.range(0));
    const int other = static_cast<int>(state.range(1));
    WarrantCalculationManager::setCalculationMethod(kMethod);
    shapeToday(own, other);
    TVersionConfig config(&cashierDb->db(), true);
    const qint64 attachment = cashierAttachment();
    int next = 0;
    const auto contract = [&] { return kPaidFirst + next++ % kPaidCount; };
    std::vector<int> made;
    const auto payments = [&] {
        for (int i = 0; i < kPerRound; ++i) made.push_back(takePayment(config, contract()));
    };
    const auto inserts = [&] {
        for (int i = 0; i < kPerRound; ++i) made.push_back(bareInsert(contract(), busyDay(kMethod)));
    };
    const auto takeAway = [&] {
        for (const int id : made) undoPayment(id);
        made.clear();
        collectGarbage();
    };
    for (auto _ : state) {
        const auto before = rowsTouched(attachment);
        payments();
        for (const auto& [table, counts] : rowsTouched(attachment)) {
            const auto was = before.find(table);
            for (const auto& [touch, name] : {std::pair{kIndexReads, "_idx"}, std::pair{kSeqReads, "_seq"}}) {
                const qint64 n = counts[touch] - (was == before.end() ? 0 : was->second[touch]);
                if (n != 0) state.counters[table + name] = static_cast<double>(n) / kPerRound;
            }
        }
        takeAway();
        const std::pair<double, double> ratios = byTurns(state, kPerRound, payments, inserts, takeAway);
        if (!besideBase) besideBase = ratios;
        state.counters["cpu_to_first"] = ratios.first / besideBase->first;
        state.counters["wall_to_first"] = ratios.second / besideBase->second;
    }
    state.counters["forced_writes"] = commits == Commits::WrittenThrough ? 1 : 0;
}
BENCHMARK(BM_PaymentBesideOtherBranch)
    ->ArgNames({"own_day", "other_day"})
    ->Args({10, 10})
    ->Args({10, 1000})
    ->Args({10, kOtherMost})
    ->Args({1000, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::OwnSettingsFile settings(
        "[LANG_MASTER]\r\ninterfeyce_lang=1\r\n[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n");
    dayZero() = DateTime::today().addDays(-10);
    ownerDb = std::make_unique<BenchDatabase>(Commits::WrittenThrough);
    BenchDatabase& db = *ownerDb;
    commits = db.commits();
    ui::ScriptedDialogs boxDialogs;
    ui::ScopedDialogs boxScope(&boxDialogs);
    boxes = &boxDialogs;
    TolvMain::VuxSecur::setLoginHook([] { return loggedIn; });
    installWarrantCalculation();
    installServicesFactory();
    udb::execSql(QStringLiteral("grant AGENTROLE to ") + kCashier);
    udb::execSql(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (0, "
                                "'Касир', '%1', 0)")
                     .arg(kCashier));
    generate(db.db());
    // A storage fee by the day, so that the storage each payment of the data carries is owed: a cashier's
    // payment never splits a negative part.
    udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set STORAGE_TYPE = 1, STORAGE_VAL = 100"));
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
        cashierDb = std::make_unique<tolvtest::ProgramConnection>(db.path(), kCashier, QString(),
                                                                  QStringLiteral("AGENTROLE"));
        managerDb = std::make_unique<tolvtest::ProgramConnection>(db.path(), QStringLiteral("MANAGER"),
                                                                  QString(), QStringLiteral("MASTERROLE"));
        db.install();
        TVersionConfig config(&cashierDb->db(), true);
        takePayment(config, 59);
    }
    if (const char* rounds = std::getenv("TOLV_BENCH_TRACE"); rounds && std::atoi(rounds) > 0)
        trace(std::atoi(rounds));
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TolvMain::VuxSecur::setLoginHook({});
    cashierDb.reset();
    managerDb.reset();
    ownerDb.reset();
    return 0;
}
