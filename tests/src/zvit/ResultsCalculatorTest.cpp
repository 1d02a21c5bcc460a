#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CalcRows.h"
#include "PenaltySales.h"
#include "Resultscalculatorunit.h"
#include "ZvitRows.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"
#include "u_ZvitLines.h"

using core::DateTime;
using namespace TolvZvit;
using namespace zvittest;
using tolvtest::errorText;

namespace {

// What the accrual totals were asked, and what they answer.
struct AccrualsAsked {
    std::vector<std::pair<utl::DateUtl::DateInterval, int>> calls;
    qint64 perc = 4321;
    qint64 penalty = 765;
};

// One database for the suite; each test works in years of its own, since the calculator reads it all.
class ResultsCalculatorTest : public tolvtest::DbSuite {
protected:
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        udb::execSql(QStringLiteral(
            "insert into DIR_ADD_SERVICES (NAME, ID_EVENT, CODE) values ('Оцінка', 0, 'VALUATION')"));
        udb::execSql(QStringLiteral(
            "insert into DIR_ADD_SERVICES (NAME, ID_EVENT, CODE) values ('Страхування', 0, 'INSURE')"));
        first2010Quarter();
    }
    void SetUp() override {
        ResultsCalulator::setAccrualTotals([this](const utl::DateUtl::DateInterval& period, int branch) {
            asked.calls.emplace_back(period, branch);
            return std::pair<qint64, qint64>(asked.perc, asked.penalty);
        });
    }
    void TearDown() override { ResultsCalulator::setAccrualTotals({}); }

    static void first2010Quarter() { zvittest::first2010Quarter(); }

    AccrualsAsked asked;
};

TEST_F(ResultsCalculatorTest, FirstQuarterOf2010) {
    ResultsCalulator calc;
    calc.calc(day(1, 1, 2010), day(31, 3, 2010));
    struct Key {
        const char* key;
        qint64 value;
    };
    const Key expected[] = {
        {"TOTAL_SUM", 170000},
        {"GOLD_SUM", 120000},
        {"TECH_SUM", 50000},
        {"AUTO_SUM", 0},
        {"HOUS_SUM", 0},
        {"PAPE_SUM", 0},
        {"RIGH_SUM", 0},
        {"ELSE_SUM", 0},
        {"SUBJECT_PRICE_SUM", 210000},
        {"INCOME_BASE_SUM", 80000},
        {"INCOME_SALE_BASE_SUM", 50000},
        {"CALCULATED_PERC_SUM", 4321},
        {"INCOME_PERC_SUM", 6500},
        {"INCOME_SALE_PERC_SUM", 5000},
        {"INCOME_PENALTY_SUM", 1200},
        {"INCOME_SALE_PENALTY_SUM", 1000},
        {"MONEY_BACK_SUM", 22000},
        {"CALCULATED_PENALTY_SUM", 765},
        {"SALES_PROFIT", 80000},
        {"STORAGE_PROFIT", 2300},
        {"VALUATION_PROFIT", 1000},
        {"INSURE_PROFIT", 0},
        {"TOTAL_NUM", 2},
        {"GOLD_NUM", 1},
        {"TECH_NUM", 1},
        {"AUTO_NUM", 0},
        {"HOUS_NUM", 0},
        {"PAPE_NUM", 0},
        {"RIGH_NUM", 0},
        {"ELSE_NUM", 0},
        {"SALED_NUM", 1},
        {"PERC_RATE_MEAN", 3925},
    };
    ASSERT_EQ(std::size(expected), std::size(ResultsCalulator::kKeys));
    ASSERT_EQ(calc.results().size(), std::size(expected)) << "every key set, no other";
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_STREQ(ResultsCalulator::kKeys[i], expected[i].key) << "the keys in the order calc sets them";
        EXPECT_EQ(calc.result(QLatin1String(expected[i].key)), expected[i].value);
    }
    // The accruals are asked once, for the period and all branches.
    ASSERT_EQ(asked.calls.size(), 1u);
    EXPECT_EQ(asked.calls[0].first.begin, day(1, 1, 2010));
    EXPECT_EQ(asked.calls[0].first.end, day(31, 3, 2010));
    EXPECT_EQ(asked.calls[0].second, 0);

    // Mean rate (1216 * 1000.0 + 10428 * 500.0 + 1216 * 200.0) / 1700 = 3925.41: truncated, as the
    // server's integer division of the rate gives it (exactly it would be 39.26).
    EXPECT_NEAR(calc.getMeanRate(), 3925.41, 0.01);

    const ZvitResultsValues v = calc.getResults();
    struct Line {
        const char* line;
        qint64 value;
    };
    const Line lines[] = {
        {"BP010", 170000}, {"BP011", 120000}, {"BP012", 50000}, {"BP013", 0},     {"BP017", 0},
        {"BP020", 210000}, {"BP030", 80000},  {"BP031", 50000}, {"BP040", 4321},  {"BP050", 6500},
        {"BP051", 5000},   {"BP060", 1200},   {"BP061", 1000},  {"BP070", 22000}, {"BP081", 4321},
        {"BP082", 765},    {"BP083", 80000},  {"BP084", 2300},  {"BP085", 1000},  {"BP086", 0},
        {"BP100", 2},      {"BP101", 1},      {"BP102", 1},     {"BP103", 0},     {"BP110", 1},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.line);
        EXPECT_EQ(v.line(QLatin1String(l.line)), l.value);
    }
    for (const char* none : {"BP080", "BP087", "BP088", "BP090", "BP091", "BP092", "BP093", "BP094", "BP095",
                             "BP096", "BP097", "BP098", "BP099"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(v.line(QLatin1String(none)), 0);
    }
    EXPECT_EQ(v.bp120_03, 39.25f);
    EXPECT_EQ(v.bp120_04, 0.0f);
}

TEST_F(ResultsCalculatorTest, MeanRateOfAnotherPeriodLeavesTheCalculation) {
    ResultsCalulator calc;
    calc.calc(day(1, 1, 2010), day(31, 3, 2010));
    const std::map<QString, qint64> before = calc.results();
    // Since 1 January to the end of the first quarter: the same figure; the second quarter alone lends
    // 70000 at the first contract's rate 1216.
    EXPECT_DOUBLE_EQ(calc.calcMeanRate(day(1, 1, 2010), day(31, 3, 2010)), 39.25);
    EXPECT_DOUBLE_EQ(calc.calcMeanRate(day(1, 4, 2010), day(30, 6, 2010)), 12.16);
    EXPECT_DOUBLE_EQ(calc.calcMeanRate(day(1, 1, 1991), day(31, 12, 1991)), 0.0) << "nothing lent: no weight";
    EXPECT_EQ(calc.results(), before);
    EXPECT_EQ(calc.getSubjectPriceSum(), 210000) << "the stored period is back";
}

TEST_F(ResultsCalculatorTest, EmptyPeriodGivesZeros) {
    ResultsCalulator calc;
    asked.perc = 0;
    asked.penalty = 0;
    calc.calc(day(1, 1, 1990), day(31, 12, 1990));
    ASSERT_EQ(calc.results().size(), 32u);
    for (const auto& [key, value] : calc.results()) EXPECT_EQ(value, 0) << key.toStdString();
    EXPECT_EQ(calc.getResults(), ZvitResultsValues());
    EXPECT_EQ(calc.result(QStringLiteral("NO_SUCH_KEY")), 0);
}

TEST_F(ResultsCalculatorTest, EdgesOfThePeriodAndOfTheTypes) {
    // Q3 2012: a contract without pledge type on the first day, one of type ELSE on the last, a payment
    // with OP_SUM 0 on the last day, a sale closed on the first day; each neighbour day outside.
    const int noType = newContract({.date = day(1, 7, 2012), .deposit = 10000, .subjectPrice = 11000});
    newContract(
        {.date = day(30, 9, 2012), .type = QStringLiteral("ELSE"), .deposit = 5000, .subjectPrice = 6000});
    newContract({.date = day(1, 10, 2012), .type = QStringLiteral("ELSE"), .deposit = 9000});
    newContract({.date = day(30, 6, 2012), .type = QStringLiteral("ELSE"), .deposit = 9000});
    newOperation(noType, {.date = day(30, 9, 2012), .sum = 0, .perc = 700, .penalty = 50, .storage = 20});
    newOperation(noType, {.date = day(1, 10, 2012), .sum = 100, .perc = 1});
    const int sold = newContract(
        {.date = day(1, 2, 2012), .type = QStringLiteral("PAPE"), .deposit = 800, .closed = day(1, 7, 2012)});
    newSale(sold, {.sale = 900, .base = 800, .perc = 100});
    const int soldAfter = newContract({.date = day(2, 2, 2012),
                                       .type = QStringLiteral("PAPE"),
                                       .deposit = 800,
                                       .closed = day(1, 10, 2012)});
    newSale(soldAfter, {.sale = 5555});

    ResultsCalulator calc;
    calc.calc(day(1, 7, 2012), day(30, 9, 2012));
    struct Key {
        const char* key;
        qint64 value;
    };
    const Key expected[] = {
        {"TOTAL_SUM", 15000},     {"ELSE_SUM", 5000},       {"GOLD_SUM", 0},
        {"PAPE_SUM", 0},          {"TOTAL_NUM", 2},         {"ELSE_NUM", 1},
        {"GOLD_NUM", 0},          {"PAPE_NUM", 0},          {"SUBJECT_PRICE_SUM", 17000},
        {"INCOME_BASE_SUM", 800}, {"INCOME_PERC_SUM", 800}, {"INCOME_PENALTY_SUM", 50},
        {"STORAGE_PROFIT", 20},   {"SALES_PROFIT", 900},    {"SALED_NUM", 1},
        {"PERC_RATE_MEAN", 1216},
    };
    for (const Key& k : expected) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(calc.result(QLatin1String(k.key)), k.value);
    }
}

// A pledge sold at the whole debt while 340.00 of interest stands paid ahead (7,660.00 against a principal
// of 8,000.00): the sale row, spread as the sale spreads it, covers the principal whole and takes back the
// interest paid ahead, so the results count the principal returned whole and the interest the office
// kept, as the money went.
TEST_F(ResultsCalculatorTest, ASaleCountingInterestPaidAheadCoversThePrincipalAndKeepsTheIncomeTrue) {
    const int sold = newContract({.date = day(1, 2, 2014),
                                  .type = QStringLiteral("PAPE"),
                                  .deposit = 800000,
                                  .closed = day(20, 5, 2014)});
    // 1,000.00 of interest paid while 660.00 came to be owed by the sale's day.
    newOperation(sold, {.date = day(1, 3, 2014), .sum = 0, .perc = 100000});
    TolvLogic::TSaleInfo sale(nullptr);
    sale.fill(766000, TolvLogic::DebtSums{.base = 800000, .perc = -34000}, false);
    const auto part = [&sale](int column) { return sale.getValue(column).toInt(); };
    ASSERT_EQ(part(TolvLogic::TSaleInfo::sBASE_SUM), 800000);
    ASSERT_EQ(part(TolvLogic::TSaleInfo::sPERC_SUM), -34000);
    newSale(sold, {.sale = 766000,
                   .base = part(TolvLogic::TSaleInfo::sBASE_SUM),
                   .perc = part(TolvLogic::TSaleInfo::sPERC_SUM),
                   .penalty = part(TolvLogic::TSaleInfo::sPENALTY_SUM),
                   .storage = part(TolvLogic::TSaleInfo::sSTORAGE_SUM)});

    ResultsCalulator calc;
    calc.calc(day(1, 4, 2014), day(30, 6, 2014));
    const std::pair<const char*, qint64> expected[] = {
        {"INCOME_SALE_BASE_SUM", 800000},
        {"INCOME_BASE_SUM", 800000},
        {"INCOME_SALE_PERC_SUM", -34000},
        {"SALED_NUM", 1},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(calc.result(QLatin1String(key)), value);
    }
    // Over the half year the interest counted is what the office kept: 1,000.00 taken, 340.00 of it
    // given back against the principal at the sale.
    ResultsCalulator half;
    half.calc(day(1, 1, 2014), day(30, 6, 2014));
    EXPECT_EQ(half.result(QStringLiteral("INCOME_PERC_SUM")), 66000);
    EXPECT_EQ(half.result(QStringLiteral("INCOME_BASE_SUM")), 800000);
}

// A closing whose credit is larger than its debt pays the excess back: BP070 counts it beside a sale's
// money back, for its pledge type and for all; the closing's principal and interest keep their sums (the
// credit nets in its quarter), and a closing whose credit is smaller pays nothing back.
TEST_F(ResultsCalculatorTest, AClosingsMoneyBackIsCountedBesideTheSales) {
    const struct {
        const char* type;
        Operation closing;
        qint64 back;
    } closings[] = {
        // 100.00 of principal against 671.50 of interest paid ahead: 571.50 back.
        {"GOLD", {.date = day(10, 2, 2015), .sum = 10000, .perc = -67150}, 57150},
        // 25.00 of storage and 10.00 of penalty paid ahead, 20.00 of principal: 15.00 back.
        {"TECH", {.date = day(11, 2, 2015), .sum = 2000, .penalty = -1000, .storage = -2500}, 1500},
        // 8,000.00 of principal less 700.00 of interest paid ahead: nothing back.
        {"TECH", {.date = day(12, 2, 2015), .sum = 800000, .perc = -70000}, 0},
        // Outside the quarter.
        {"GOLD", {.date = day(1, 4, 2015), .sum = 10000, .perc = -20000}, 10000},
    };
    qint64 backInQuarter = 0;
    for (const auto& c : closings) {
        if (c.closing.date <= day(31, 3, 2015)) backInQuarter += c.back;
        newOperation(
            newContract({.date = day(1, 2, 2015), .type = QString::fromLatin1(c.type), .deposit = 10000}),
            c.closing);
    }
    const int sold =
        newContract({.date = day(1, 1, 2015), .type = QStringLiteral("AUTO"), .closed = day(5, 3, 2015)});
    newSale(sold, {.sale = 50000, .base = 30000, .moneyBack = 20000});

    ResultsCalulator calc;
    calc.calc(day(1, 1, 2015), day(31, 3, 2015));
    EXPECT_EQ(calc.result(QStringLiteral("MONEY_BACK_SUM")), backInQuarter + 20000);
    EXPECT_EQ(calc.getOperationsSum(QStringLiteral("GOLD"), ResultsCalulator::skMoneyBack), 57150);
    EXPECT_EQ(calc.getOperationsSum(QStringLiteral("TECH"), ResultsCalulator::skMoneyBack), 1500);
    EXPECT_EQ(calc.getOperationsSum(QString(), ResultsCalulator::skMoneyBack), backInQuarter);
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_BASE_SUM")), 10000 + 2000 + 800000 + 30000);
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_PERC_SUM")), -67150 - 70000);
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_PENALTY_SUM")), -1000);
    EXPECT_EQ(calc.result(QStringLiteral("STORAGE_PROFIT")), -2500);
}

// A head office's year passes the 32-bit range of hundredths: the figures, the stored lines and the
// sums since 1 January stay whole.
TEST_F(ResultsCalculatorTest, BillionsStayWhole) {
    for (int quarterNo : {1, 2})
        for (int i = 0; i < 3; ++i)
            newContract({.date = day(10 + i, 3 * quarterNo - 2, 2011),
                         .type = QStringLiteral("HOUS"),
                         .deposit = 1'000'000'000,
                         .subjectPrice = 1'500'000'000});
    for (int quarterNo : {1, 2}) {
        SCOPED_TRACE(quarterNo);
        auto report = quarter(2011, quarterNo);
        ResultsCalulator calc;
        calc.calc(report->getBeginDate(), report->getEndDate());
        EXPECT_EQ(calc.result(QStringLiteral("TOTAL_SUM")), 3'000'000'000LL);
        EXPECT_EQ(calc.result(QStringLiteral("HOUS_SUM")), 3'000'000'000LL);
        EXPECT_EQ(calc.result(QStringLiteral("SUBJECT_PRICE_SUM")), 4'500'000'000LL);
        const ZvitResultsValues v = calc.getResults();
        ASSERT_EQ(report->firstSave(), 0);
        storeWithLines(*quarter(2011, quarterNo + 2), {});  // neighbours that must not count
        QString set;
        for (int i = 0; i < ZvitResultsValues::kLineCount; ++i)
            set += QStringLiteral("%1%2_03 = %3")
                       .arg(i ? QStringLiteral(", ") : QString(),
                            TolvZvit::zvitResultsLines()[static_cast<size_t>(i)].name())
                       .arg(v.lines[static_cast<size_t>(i)]);
        udb::execSql(
            QStringLiteral("update ZVIT_RESULTS set %1 where ID_REPORT = %2").arg(set).arg(report->getId()));
        const ZvitResultsValues stored = ZvitReportBase::scLoadZvitReport(report->getId())->loadThisResults();
        EXPECT_EQ(stored.line(QStringLiteral("BP010")), 3'000'000'000LL);
        EXPECT_EQ(stored.line(QStringLiteral("BP014")), 3'000'000'000LL);
        EXPECT_EQ(stored.line(QStringLiteral("BP020")), 4'500'000'000LL);
        EXPECT_EQ(stored.line(QStringLiteral("BP100")), 3);
    }
    const ZvitResultsValues prev = quarter(2011, 3)->loadPrevResults();
    EXPECT_EQ(prev.line(QStringLiteral("BP010")), 6'000'000'000LL);
    EXPECT_EQ(prev.line(QStringLiteral("BP020")), 9'000'000'000LL);
    EXPECT_EQ(prev.line(QStringLiteral("BP104")), 6);
}

// The transaction a new read-only transaction of the test gets: those started meanwhile lie between two.
qint64 nextTransaction() {
    const std::unique_ptr<fb::Transaction> t =
        udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnly);
    fb::Query q(t.get());
    q.setSql(QStringLiteral("select CURRENT_TRANSACTION as T from RDB$DATABASE"));
    q.open();
    const qint64 id = q.fieldByName(QStringLiteral("T")).asLargeInt();
    q.close();
    t->commit();
    return id;
}

TEST_F(ResultsCalculatorTest, ReadsInOneReadOnlyTransaction) {
    std::optional<bool> totalsReadOnly;
    ResultsCalulator::setAccrualTotals(
        [&](const utl::DateUtl::DateInterval&, int, fb::Transaction* reads) -> std::pair<qint64, qint64> {
            fb::Query q(reads);
            q.setSql(
                QStringLiteral("select MON$READ_ONLY as RO from MON$TRANSACTIONS "
                               "where MON$TRANSACTION_ID = CURRENT_TRANSACTION"));
            q.open();
            totalsReadOnly = q.fieldByName(QStringLiteral("RO")).asInteger() == 1;
            return {0, 0};
        });
    const qint64 before = nextTransaction();
    {
        ResultsCalulator calc;
        calc.calc(day(1, 1, 2010), day(31, 3, 2010));
        EXPECT_EQ(calc.result(QStringLiteral("TOTAL_SUM")), 170000);
        EXPECT_DOUBLE_EQ(calc.calcMeanRate(day(1, 1, 2010), day(31, 3, 2010)), 39.25);
    }
    EXPECT_EQ(nextTransaction() - before - 1, 1) << "one transaction for the statements and the totals";
    EXPECT_EQ(totalsReadOnly, std::optional<bool>(true)) << "the totals read in it, and it is read-only";
}

TEST_F(ResultsCalculatorTest, WithoutAccrualTotalsCalcRaises) {
    ResultsCalulator::setAccrualTotals({});
    ResultsCalulator calc;
    EXPECT_TRUE(errorText([&] {
                    calc.calc(day(1, 1, 2010), day(31, 3, 2010));
                }).contains(QStringLiteral("accrual totals")));
}

}  // namespace
