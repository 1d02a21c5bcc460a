// The results calculator with the accrual totals the program installs: its two accrual keys are the
// accrual report's own sums for the period over every branch.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "dm_Reps.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;
using TolvReports::RepAccruals;
using TolvZvit::ResultsCalulator;

class AccrualTotals : public ReportSuite {
protected:
    static void SetUpTestSuite() {
        ReportSuite::SetUpTestSuite();
        const int b1 = contracttest::newBranch(81, QStringLiteral("Перший"), false);
        const int b2 = contracttest::newBranch(82, QStringLiteral("Другий"), false);
        // Its term ends in January: interest, then penalty over its grace days in the period.
        deal({.branch = b1,
              .date = day(15, 12, 2010),
              .number = QStringLiteral("R-1"),
              .exceed = 20,
              .penalty = 150});
        // Paid and increased in the period.
        const int paid = deal({.branch = b1, .date = day(1, 2, 2011), .number = QStringLiteral("R-2")});
        pay(paid, day(20, 2, 2011), -30000, 4000);
        pay(paid, day(10, 3, 2011), 50000, 3000, 200);
        // Redeemed in the period.
        const int closed = deal({.branch = b2,
                                 .date = day(1, 1, 2011),
                                 .number = QStringLiteral("R-3"),
                                 .state = 1,
                                 .close = day(25, 1, 2011)});
        pay(closed, day(25, 1, 2011), 100000, 3600);
        // Sold in the period after its term and grace.
        const int sold = deal({.branch = b2,
                               .date = day(1, 11, 2010),
                               .number = QStringLiteral("R-4"),
                               .state = 2,
                               .close = day(15, 2, 2011)});
        sale(sold, 150000);
        // Opened after the period: outside it.
        deal({.branch = b2, .date = day(2, 4, 2011), .number = QStringLiteral("R-5")});
    }
    void SetUp() override {
        ReportSuite::SetUp();
        ResultsCalulator::setAccrualTotals(&RepAccruals::calcTotals);
    }
    void TearDown() override {
        ResultsCalulator::setAccrualTotals({});
        ReportSuite::TearDown();
    }
};

TEST_F(AccrualTotals, TheCalculatorsAccrualKeysAreTheAccrualReportsSums) {
    const struct {
        const char* name;
        DateTime begin, end;
    } cases[] = {
        {.name = "first quarter", .begin = day(1, 1, 2011), .end = day(31, 3, 2011)},
        {.name = "February", .begin = day(1, 2, 2011), .end = day(28, 2, 2011)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The accrual report of the period over all branches, as the manager prints it.
        TolvReports::TDMReps module;
        RepAccruals::build(nullptr, module.mAcc, c.begin, c.end, 0, false);
        qint64 perc = 0, penalty = 0;
        std::set<int> branches;
        data::MemTable& rows = module.mAcc;
        for (rows.first(); !rows.eof(); rows.next()) {
            perc += std::llround(rows.fieldByName(QStringLiteral("accrualPercSum")).asFloat() * 100);
            penalty += std::llround(rows.fieldByName(QStringLiteral("accrualPenaltySum")).asFloat() * 100);
            branches.insert(rows.fieldByName(QStringLiteral("filial_number")).asInteger());
        }
        EXPECT_EQ(branches, (std::set<int>{81, 82}));
        EXPECT_GT(perc, 0);
        EXPECT_GT(penalty, 0);

        ResultsCalulator calc;
        calc.calc(c.begin, c.end);
        EXPECT_EQ(calc.result(QStringLiteral("CALCULATED_PERC_SUM")), perc);
        EXPECT_EQ(calc.result(QStringLiteral("CALCULATED_PENALTY_SUM")), penalty);
        const TolvZvit::ZvitResultsValues v = calc.getResults();
        EXPECT_EQ(v.line(QStringLiteral("BP040")), perc);
        EXPECT_EQ(v.line(QStringLiteral("BP081")), perc);
        EXPECT_EQ(v.line(QStringLiteral("BP082")), penalty);
    }
}

}  // namespace
