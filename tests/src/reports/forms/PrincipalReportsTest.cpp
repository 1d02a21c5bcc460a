// The reports that print only principals over a contract whose interest and penalty have outgrown
// what a debt's figures carry: the general report, the opened contracts and the inventory statement
// still print its principal, while the whole debt still fails naming the contract.

#include "PenaltyReportsData.h"
#include "Repmgr.h"
#include "dm_Reps.h"
#include "platform/core/Exception.h"
#include "r_InventSpreadsheet.h"
#include "tests/src/reports/forms/StatementRows.h"
#include "u_PercCalc.h"

namespace {

using namespace statementtest;
using TolvReports::PeriodChoice;
using TolvReports::PeriodReport;

// A loan of 1,500,000.00 at 15 % a month and 1 % a day past its term, concluded in 2026: by 2030 its
// penalty alone passes 21,474,836.47.
constexpr int kLoan = 150000000;
// Arguments are day, month, year. One percent of the loan is 15,000.00 a day, so 1,432 days of
// penalty pass 21,474,836.47, the largest 32-bit integer read as hundredths. From 12.01.2026 to
// 31.03.2030 there are 1,539 days, which leaves about a hundred for the term.
const DateTime kConcluded = day(12, 1, 2026);
const DateTime kBegin = day(1, 3, 2030), kEnd = day(31, 3, 2030);

// Two contracts in a branch of their own, one too large for a full debt and one ordinary, shared
// by the tests of the suite.
class PrincipalReports : public ReportSuite {
protected:
    void SetUp() override {
        ReportSuite::SetUp();
        // The contracts are written by whichever test runs first and stay in the database; writing
        // them again would add rows the exact comparisons below do not expect.
        static bool made = false;
        if (made) return;
        made = true;
        branch = contracttest::newBranch(83, QStringLiteral("Крупный"), false);
        // Money and rates are both in hundredths: price 200000000 is 2,000,000.00, perc 1500 is 15
        // % and penalty 100 is 1 %.
        big = deal({.branch = branch,
                    .date = kConcluded,
                    .number = QStringLiteral("2.22.1000"),
                    .loan = kLoan,
                    .price = 200000000,
                    .perc = 1500,
                    .penalty = 100});
        pledgeType(big, "GOLD");
        item(big, {.name = QStringLiteral("Слиток"), .price = 200000000});
        // A small neighbour, so that each report has a row of the usual size beside it.
        small = deal(
            {.branch = branch, .date = kConcluded, .number = QStringLiteral("2.22.1001"), .loan = 50000});
        pledgeType(small, "GOLD");
        item(small, {.name = QStringLiteral("Кольцо"), .price = 60000});
        // Repays 200.00 of the 500.00 lent, which leaves the 300.00 expected in the reports below.
        pay(small, day(1, 2, 2026), 20000, 7500);
    }
    // Drops the cached calculations, so that figures worked out in one test are not met by the
    // next.
    void TearDown() override {
        TolvLogic::PercCalc::scClearCache(-1);
        ReportSuite::TearDown();
    }

    // Static because a new fixture object is made for each test, while the ids are assigned just
    // once.
    static inline int branch = 0, big = 0, small = 0;
};

TEST_F(PrincipalReports, TheWholeDebtStillFailsNamingTheContract) {
    TolvLogic::PercCalc::scClearCache(-1);
    TolvLogic::PercCalc calc(big, nullptr);
    try {
        calc.getDebt(kEnd, false, false);
        FAIL() << "the whole debt fitted";
    } catch (const core::Exception& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Долг по договору № 2.22.1000 вне допустимого диапазона")))
            << e.message().toStdString();
    }
    // Asked of the same object after its debt has failed: the failure must not spoil the
    // principal. It is compared in hundredths, while the reports below give whole units.
    EXPECT_EQ(calc.getPrincipal(kEnd, false, false), kLoan);
}

TEST_F(PrincipalReports, GeneralReportPrintsThePrincipalAtEachEnd) {
    // The report object answers for the row this query stands on, so the loop moves the query and
    // asks again for each contract.
    fb::Query rows(select().get());
    rows.setSql(QStringLiteral("select * from R_GENERAL_REPORT(:S, :E, :F) order by contract_id"));
    rows.setParam(QStringLiteral("S"), kBegin);
    rows.setParam(QStringLiteral("E"), kEnd);
    rows.setParam(QStringLiteral("F"), branch);
    rows.open();
    preport::Report report;
    TolvReports::RepGeneral general(kBegin, kEnd, branch, rows, report);
    std::map<int, std::pair<double, double>> got;
    for (; !rows.eof(); rows.next()) {
        core::Variant start, end;
        ASSERT_TRUE(general.reportUnknownVariable(QStringLiteral("START_PERIOD_SUM"), start));
        ASSERT_TRUE(general.reportUnknownVariable(QStringLiteral("END_PERIOD_SUM"), end));
        got[rows.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()] = {start.toDouble(), end.toDouble()};
    }
    // Whole maps are compared, so a missing or an extra contract fails too. The small loan was
    // paid down in February 2026, long before the period, hence 300.00 at both ends.
    const std::map<int, std::pair<double, double>> expected{{big, {1500000.0, 1500000.0}},
                                                            {small, {300.0, 300.0}}};
    EXPECT_EQ(got, expected);

    // The same figures once more through the finished printout, where 1500000.0 appears with
    // spaces between the thousands.
    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showGeneral(kBegin, kEnd, branch));
    const QString text = preporttest::pdfText(launches.lastPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("2.22.1000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 500 000.00"))) << text.toStdString();
}

TEST_F(PrincipalReports, OpenedContractsGiveThePrincipalAtTheEnd) {
    TolvReports::PenaltyReportsData reports;
    reports.loadTemplates(QStringLiteral(":/reports"), 1);
    // Begins in January 2026 and not at kBegin, since a contract concluded on 12.01.2026 has to
    // fall inside the period to count as opened.
    const PeriodChoice choice{.begin = day(1, 1, 2026), .end = kEnd, .filialId = branch};
    reports.build(PeriodReport::Opened, choice);
    std::map<int, double> got;
    for (reports.openedQuery.first(); !reports.openedQuery.eof(); reports.openedQuery.next()) {
        core::Variant v;
        ASSERT_TRUE(reports.openedVariable(QStringLiteral("O_SUM"), v));
        got[reports.openedQuery.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()] = v.toDouble();
    }
    EXPECT_EQ(got, (std::map<int, double>{{big, 1500000.0}, {small, 300.0}}));
}

TEST_F(PrincipalReports, InventoryCreditsThePrincipal) {
    // Built for the last day of the period; the credit of each contract must be its principal
    // alone, without the interest and penalty that do not fit.
    TolvReports::Invent statement(branch, 0, kEnd, nullptr);
    std::map<QString, double> credits;
    data::Dataset* table = statement.getDataSet();
    for (table->first(); !table->eof(); table->next())
        credits[table->fieldByName(QStringLiteral("CONTR_NUM")).asString().trimmed()] =
            table->fieldByName(QStringLiteral("CREDIT")).asFloat();
    EXPECT_EQ(credits, (std::map<QString, double>{{QStringLiteral("2.22.1000"), 1500000.0},
                                                  {QStringLiteral("2.22.1001"), 300.0}}));
}

}  // namespace
