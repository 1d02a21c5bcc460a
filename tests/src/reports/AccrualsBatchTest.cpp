// The accrual report and its totals read the figures of all their contracts at once: the rows are those
// the contract-by-contract calculation gives, and the statements run do not grow with the contracts.
#include <gtest/gtest.h>

#include <cmath>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "platform/fb/Statement.h"
#include "tests/src/contracts/GeneratedContracts.h"
#include "tests/src/reports/ReportRows.h"
#include "u_accruals.h"

using core::DateTime;
using TolvReports::RepAccruals;

namespace {

class AccrualsBatch : public reporttest::ReportSuite {};

qint64 cents(const data::Dataset& rows, const char* name) {
    return std::llround(rows.fieldByName(QString::fromLatin1(name)).asFloat() * 100);
}

TEST_F(AccrualsBatch, RowsAndTotalsAreTheContractByContractFigures) {
    contracttest::Generator gen(791);
    for (int n = 0; n < 40; ++n) {
        int firstDay = 0;
        gen.contract(n, firstDay);
    }
    int listedInAll = 0;
    for (const int month : {3, 6, 9}) {
        const utl::DateUtl::DateInterval period{DateTime::encode(2011, month, 1),
                                                DateTime::encode(2011, month + 1, 1).addDays(-1)};
        SCOPED_TRACE(month);
        TolvReports::TDMReps module;
        RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, 0, false);
        data::MemTable& rows = module.mAcc;
        qint64 perc = 0, penalty = 0;
        int listed = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            const int id = rows.fieldByName(QStringLiteral("idContract")).asInteger();
            SCOPED_TRACE(id);
            const TolvLogic::TPenaltyContractInfo contract(id, nullptr);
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
            perc += a.accrualPercSum;
            penalty += a.accrualPenaltySum;
            ++listed;
        }
        // Every contract of the set that accrued something has its row, in the set's order.
        int expected = 0;
        for (const auto& entry : RepAccruals::getContracts(period.begin, period.end, 0)) {
            const TolvLogic::TPenaltyContractInfo contract(entry.contractId, nullptr);
            const auto a = TolvLogic::AccrualsCalcer::calcAccruals(contract, period, false);
            if (a.accrualSum != 0 || a.isSaled) ++expected;
        }
        EXPECT_EQ(listed, expected);
        listedInAll += listed;
        EXPECT_EQ(RepAccruals::calcTotals(period, 0), std::make_pair(perc, penalty));
    }
    EXPECT_GE(listedInAll, 20);
}

TEST_F(AccrualsBatch, StatementsDoNotGrowWithTheContracts) {
    const int branch = contracttest::newBranch(979, QStringLiteral("Пакетный"), false);
    const utl::DateUtl::DateInterval period{DateTime::encode(2011, 3, 1), DateTime::encode(2011, 3, 31)};
    auto statements = [&](auto&& work) {
        const qint64 before = fb::executedStatements();
        work();
        return fb::executedStatements() - before;
    };
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int id = contracttest::newContract(
                {.date = DateTime::encode(2011, 2, 1).addDays(i % 40), .filialId = branch});
            contracttest::newOperation(id, {.date = DateTime::encode(2011, 3, 5), .sum = 1000, .perc = 100});
        }
    };
    TolvReports::TDMReps module;
    add(10);
    const qint64 reportFor10 = statements(
        [&] { RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, branch, false); });
    const qint64 totalsFor10 = statements([&] { RepAccruals::calcTotals(period, branch); });
    ASSERT_EQ(module.mAcc.recordCount(), 10);
    add(990);
    const qint64 reportFor1000 = statements(
        [&] { RepAccruals::build(nullptr, module.mAcc, period.begin, period.end, branch, false); });
    const qint64 totalsFor1000 = statements([&] { RepAccruals::calcTotals(period, branch); });
    ASSERT_EQ(module.mAcc.recordCount(), 1000);
    EXPECT_EQ(reportFor1000, reportFor10);
    EXPECT_EQ(totalsFor1000, totalsFor10);
}

}  // namespace
