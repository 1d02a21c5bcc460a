// The accrual report and its totals read the figures of all their contracts at once: the rows are those
// the contract-by-contract calculation gives, and the statements run do not grow with the contracts.
#include <gtest/gtest.h>

#include <cmath>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/fb/Query.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/src/contracts/GeneratedContracts.h"
#include "tests/src/reports/ReportRows.h"
#include "u_accruals.h"

using core::DateTime;
using TolvReports::RepAccruals;

namespace {

// Adds nothing of its own; it gives these tests the suite's database under a name of their own.
class AccrualsBatch : public reporttest::ReportSuite {};

// Report rows hold amounts in currency units, while the calculation gives whole hundredths.
// Rounding is needed because a product such as 0.29 * 100 comes out as 28.999999999999996, which
// truncation would turn into 28.
qint64 cents(const data::Dataset& rows, const char* name) {
    return std::llround(rows.fieldByName(QString::fromLatin1(name)).asFloat() * 100);
}

TEST_F(AccrualsBatch, RowsAndTotalsAreTheContractByContractFigures) {
    contracttest::Generator gen(791);
    for (int n = 0; n < 40; ++n) {
        // The generator reports the contract's first day through this argument; the test does not
        // use it.
        int firstDay = 0;
        gen.contract(n, firstDay);
    }
    int listedInAll = 0;
    for (const int month : {3, 6, 9}) {
        // The last day is found by stepping back from the first of the next month: for month 9 it
        // is 1 October less one day, 30 September. The months in the list stay below 12, so month
        // + 1 is a real month.
        const utl::DateUtl::DateInterval period{DateTime::encode(2011, month, 1),
                                                DateTime::encode(2011, month + 1, 1).addDays(-1)};
        SCOPED_TRACE(month);
        TolvReports::TDMReps module;
        // Branch 0 sets no branch, so the report covers the contracts of all of them.
        RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, 0, false);
        data::MemTable& rows = module.mAcc;
        qint64 perc = 0, penalty = 0;
        int listed = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            const int id = rows.fieldByName(QStringLiteral("idContract")).asInteger();
            SCOPED_TRACE(id);
            const TolvLogic::TPenaltyContractInfo contract(id, nullptr);
            // The reference figures: one contract at a time, for the same period, against the row
            // the batch calculation produced.
            const auto a = TolvLogic::AccrualsCalcer::calcAccruals(contract, period, false);
            EXPECT_EQ(cents(rows, "depositSum"), a.depositSum);
            EXPECT_EQ(cents(rows, "accrualPercSum"), a.accrualPercSum);
            EXPECT_EQ(cents(rows, "accrualPenaltySum"), a.accrualPenaltySum);
            EXPECT_EQ(cents(rows, "accrualStorSum"), a.accrualStorSum);
            EXPECT_EQ(cents(rows, "accrualSum"), a.accrualSum);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("accrualDaysPerc")).asInteger(), a.accrualDaysPerc);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("accrualDaysPenalty")).asInteger(),
                      a.accrualDaysPenalty);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("accrualDaysStor")).asInteger(), a.accrualDaysStor);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("isSaled")).asBoolean(), a.isSaled);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("fio")).asString(), contract.getClientName());
            EXPECT_EQ(rows.fieldByName(QStringLiteral("number")).asString(),
                      contract.getContractValue(TolvLogic::TPenaltyContractInfo::cCONTRACT_NUM).toText());
            // The sums are taken from the reference and not from the rows, so calcTotals is later
            // checked against the contract-by-contract figures.
            perc += a.accrualPercSum;
            penalty += a.accrualPenaltySum;
            ++listed;
        }
        // Every contract of the set that accrued something has its row, in the set's order.
        int expected = 0;
        // The loop above finds wrong rows but cannot notice a missing one. Counting over the
        // report's own set of contracts closes that gap.
        for (const auto& entry : RepAccruals::getContracts(period.begin, period.end, 0)) {
            const TolvLogic::TPenaltyContractInfo contract(entry.contractId, nullptr);
            const auto a = TolvLogic::AccrualsCalcer::calcAccruals(contract, period, false);
            // A sold contract is listed even when its accrual is zero.
            if (a.accrualSum != 0 || a.isSaled) ++expected;
        }
        EXPECT_EQ(listed, expected);
        listedInAll += listed;
        // The pair holds the percents first and the penalty second.
        EXPECT_EQ(RepAccruals::calcTotals(period, 0), std::make_pair(perc, penalty));
    }
    // Guards against passing on empty reports: the three months together must list at least 20
    // rows.
    EXPECT_GE(listedInAll, 20);
}

// The operations this connection has read so far, by key or in order; the engine counts them per table.
qint64 operationsRead() {
    // Firebird freezes its monitoring tables at their first reading in a transaction, so each call
    // needs a new transaction to see the current counters.
    const std::unique_ptr<fb::Transaction> t =
        udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnly);
    fb::Query q(t.get());
    // The count is limited to this connection and to PENALTY_OPERATIONS, which this query does not
    // read itself, so measuring does not change the figure. Coalesce gives 0 while the table has
    // no counters yet.
    q.setSql(QStringLiteral(
        "select coalesce(sum(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) as N "
        "from MON$ATTACHMENTS A join MON$TABLE_STATS T on T.MON$STAT_ID = A.MON$STAT_ID "
        "join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
        "where A.MON$ATTACHMENT_ID = CURRENT_CONNECTION and T.MON$TABLE_NAME = 'PENALTY_OPERATIONS'"));
    q.open();
    const qint64 n = q.fieldByName(QStringLiteral("N")).asLargeInt();
    q.close();
    t->commit();
    return n;
}

// The totals of a period read the operations within reach of it (the longest term and grace before
// it) and those of the contracts it touches, however long the history before.
TEST_F(AccrualsBatch, TheTotalsReadNoOperationOfTheHistoryBeforeThePeriod) {
    const int branch = contracttest::newBranch(978, QStringLiteral("Давній"), false);
    // A client as every contract has one: the report of all branches of another test reads these too.
    const int client = contracttest::newClient(QStringLiteral("Давній клієнт"));
    const utl::DateUtl::DateInterval period{DateTime::encode(2013, 3, 1), DateTime::encode(2013, 3, 31)};
    auto add = [&](int count, DateTime from) {
        // Contract dates are spread over 30 days, with operations 10 and 20 days after each. From
        // 10 February 2013, twenty contracts run to 1 March and their second operations fall
        // between 2 and 21 March, inside the period.
        for (int i = 0; i < count; ++i) {
            const int id = contracttest::newContract(
                {.clientId = client, .date = from.addDays(i % 30), .filialId = branch});
            contracttest::newOperation(id, {.date = from.addDays(i % 30 + 10), .sum = 0, .perc = 100});
            contracttest::newOperation(id, {.date = from.addDays(i % 30 + 20), .sum = 150000, .perc = 100});
        }
    };
    add(20, DateTime::encode(2013, 2, 10));
    auto reads = [&] {
        const qint64 before = operationsRead();
        const auto totals = RepAccruals::calcTotals(period, branch);
        // Makes sure the measured call had something to calculate.
        EXPECT_GT(totals.first, 0);
        return operationsRead() - before;
    };
    const qint64 recent = reads();
    // A zero here would make the equality below hold without proving anything.
    EXPECT_GT(recent, 0);
    // Fifteen times as many contracts, whose last operation falls on 19 February 2005, eight years
    // before the period.
    add(300, DateTime::encode(2005, 1, 1));
    EXPECT_EQ(reads(), recent);
}

TEST_F(AccrualsBatch, StatementsDoNotGrowWithTheContracts) {
    const int branch = contracttest::newBranch(979, QStringLiteral("Пакетный"), false);
    // A client as every contract has one: the report of all branches of another test reads these too.
    const int client = contracttest::newClient(QStringLiteral("Пакетний клієнт"));
    const utl::DateUtl::DateInterval period{DateTime::encode(2011, 3, 1), DateTime::encode(2011, 3, 31)};
    auto statements = [&](auto&& work) {
        // The counter is a running total, so the cost of the work is the difference around it.
        const qint64 before = fb::executedStatements();
        work();
        return fb::executedStatements() - before;
    };
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // The dates run from 1 February to 12 March at most, so no contract starts after the
            // period's end.
            const int id = contracttest::newContract({.clientId = client,
                                                      .date = DateTime::encode(2011, 2, 1).addDays(i % 40),
                                                      .filialId = branch});
            contracttest::newOperation(id, {.date = DateTime::encode(2011, 3, 5), .sum = 1000, .perc = 100});
        }
    };
    TolvReports::TDMReps module;
    add(10);
    const qint64 reportFor10 = statements(
        [&] { RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, branch, false); });
    const qint64 totalsFor10 = statements([&] { RepAccruals::calcTotals(period, branch); });
    // Shows that the ten contracts are really in the report, without which equal statement counts
    // would mean little.
    ASSERT_EQ(module.mAcc.recordCount(), 10);
    add(990);
    const qint64 reportFor1000 = statements(
        [&] { RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, branch, false); });
    const qint64 totalsFor1000 = statements([&] { RepAccruals::calcTotals(period, branch); });
    // The same table is built again and holds 1000 rows and not 1010, so build replaces the
    // earlier rows.
    ASSERT_EQ(module.mAcc.recordCount(), 1000);
    // Equality and not a bound: a single additional statement per contract would add 990 here.
    EXPECT_EQ(reportFor1000, reportFor10);
    EXPECT_EQ(totalsFor1000, totalsFor10);
}

}  // namespace
