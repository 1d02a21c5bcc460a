// A payment stored with the cash layer (TPenaltyOperations::insertOperation, committed, the day's
// automatic orders regenerated) under the summary and the detailed method, against a bare insert of the
// same operation row and its commit. 1,000 contracts; the day already holds 100 payments, and each
// payment, those of the day and the measured one, carries its two formula services. Also the first
// payment of a day (the day's marker or registers made), and the summary orders of a payment alone.
#include <benchmark/benchmark.h>

#include "PenaltyOperations.h"
#include "Warrantcalculation.h"
#include "bench/support/BenchDb.h"
#include "bench/support/CashDay.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"

using core::DateTime;
using namespace TolvLogic;

namespace {

using namespace cashday;

void BM_BareInsert(benchmark::State& state) {
    int contract = kDayPayments;
    for (auto _ : state) {
        const int id = bareInsert(contract % kContracts + 1, busyDay(1));
        state.PauseTiming();
        undo(id);
        ++contract;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Argument: the method; 0 the contract layer alone (a setting no strategy answers, on a day without
// rows), to show what of the time is the cash layer's.
void BM_InsertOperation(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    if (method == 0) WarrantCalculationManager::setCalculationMethod(9);
    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    int contract = kDayPayments;
    PaymentServices services(payment(1, busyDay(method)));
    for (auto _ : state) {
        // The operation and its services in one transaction, as the payment dialog stores them.
        const std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        TPenaltyOperationInfo op = payment(contract % kContracts + 1, busyDay(method));
        op.setTransaction(t.get());
        services.setTransaction(t.get());
        operations.insertOperation(op, &services);
        t->commit();
        state.PauseTiming();
        undo(op.getValue(TPenaltyOperationInfo::oOP_ID).toInt());
        ++contract;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertOperation)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The summary orders of a payment alone: the payment's operation row and its services stored untimed in
// a transaction of their own, then the orders the payment changes rewritten (timed, the calculation made
// as the contract layer makes it), then all of it rolled back untimed, so that every round meets the same
// day of 100 payments without a regeneration between rounds.
void BM_PaymentOrders(benchmark::State& state) {
    WarrantCalculationManager::setCalculationMethod(1);
    int contract = kDayPayments;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        TPenaltyOperationInfo op = payment(++contract % kContracts + 1, busyDay(1));
        op.setDatabase(TolvMain::getZarvelDb());
        op.setValue(TPenaltyOperationInfo::oOP_ID, udb::genId(QStringLiteral("GEN_OPERATIONS_ID"), t.get()));
        op.Insert(t.get());
        PaymentServices services(op, t.get());
        services.saveIn(op.getValue(TPenaltyOperationInfo::oOP_ID).toInt(), t.get());
        TPenaltyContractInfo info(op.getValue(TPenaltyOperationInfo::oDEPOSIT_ID).toInt(), t.get());
        state.ResumeTiming();
        createWarrantCalculation(busyDay(1), info, t.get())
            ->recalcInserted(busyDay(1), info, QStringLiteral("RECEIPT_DEPOSIT"), op, &services);
        state.PauseTiming();
        t->rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaymentOrders)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first payment of a new day under the method.
void BM_FirstPaymentOfADay(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    WarrantCalculationManager::setCalculationMethod(method);
    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    DateTime day = DateTime::encode(2025 + method, 1, 1);
    int contract = 0;
    for (auto _ : state) {
        // A contract of its own each round: one contract's growing history would be measured instead.
        TPenaltyOperationInfo op = payment(contract++ % kContracts + 1, day);
        operations.insertOperation(op, nullptr);
        day = day.addDays(1);
    }
}
BENCHMARK(BM_FirstPaymentOfADay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchdb::prepareEnvironment();
    benchmark::Initialize(&argc, argv);
    tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    BenchDatabase db;
    installWarrantCalculation();
    generate(db.db());
    addFormulaServices();
    fillDay(1);
    fillDay(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
