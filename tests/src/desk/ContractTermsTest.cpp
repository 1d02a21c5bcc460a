// The contract's rate and term arithmetic and its document rules, without a database.

#include <gtest/gtest.h>

#include <limits>

#include <optional>

#include "kv_Money100.h"
#include "tests/support/ErrorText.h"
#include "u_ContractDocuments.h"
#include "u_ContractTerms.h"

using namespace TolvLogic;

namespace {

// One row of the table: the term as the user types it, the rate a day, and the expected results.
// An optional left empty skips its check, so a row states only what it is about.
struct RateCase {
    const char* name;
    QString term;
    double dayPerc = 0;
    std::optional<double> wholePerc;  // from the rate a day
    std::optional<double> back;       // the rate a day again from that whole-term rate
};

TEST(ContractTerms, TheRateADayAndTheWholeTermsRateFollowEachOther) {
    // The 7-day row shows that the way back loses digits: 0.333 * 7 = 2.331 is kept as 2.33, and
    // 2.33 / 7 = 0.3328... comes back as 0.33, not 0.333.
    const std::vector<RateCase> cases = {
        {.name = "30 days at 0.5", .term = "30", .dayPerc = 0.5, .wholePerc = 15.0, .back = 0.5},
        {.name = "blanks around the days", .term = " 30 ", .dayPerc = 0.5, .wholePerc = 15.0},
        {.name = "to hundredths", .term = "7", .dayPerc = 0.333, .wholePerc = 2.33, .back = 0.33},
        {.name = "no days: no rate", .term = "", .dayPerc = 0.5, .wholePerc = 0.0, .back = 0.0},
        {.name = "not a number", .term = "3x", .dayPerc = 0.5, .wholePerc = 0.0},
        {.name = "a negative term gives nothing", .term = "-5", .dayPerc = 1, .wholePerc = 0.0},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Blanks around the number are accepted, while an empty text, "3x" and a negative term all
        // have to end in a whole-term rate of 0.
        const int days = ContractTerms::termDays(c.term);
        const double whole = ContractTerms::wholePerc(c.dayPerc, days);
        if (c.wholePerc) EXPECT_DOUBLE_EQ(whole, *c.wholePerc);
        if (c.back) EXPECT_DOUBLE_EQ(ContractTerms::dayPerc(whole, days), *c.back);
        // Independently: the whole-term rate is the day's rate times the days, to two decimals.
        if (days > 0) EXPECT_NEAR(whole, c.dayPerc * days, 0.005 + 1e-9);
    }
}

TEST(ContractTerms, AValueBeyondItsHundredthsIsRefused) {
    // The limit itself still fits, with either sign; the refusals begin past it.
    EXPECT_TRUE(ContractTerms::fitsColumn(Money100::kMaxHundredths));
    EXPECT_TRUE(ContractTerms::fitsColumn(-Money100::kMaxHundredths));
    // In hundredths this is 2147483648, one more than a signed 32-bit integer can hold.
    EXPECT_FALSE(ContractTerms::fitsColumn(21474836.48));
    EXPECT_FALSE(ContractTerms::fitsColumn(-1e12));
    // NaN compares false with every bound, so a check that only asks whether the value is too
    // large would let it through.
    EXPECT_FALSE(ContractTerms::fitsColumn(std::nan("")));
    EXPECT_FALSE(ContractTerms::fitsColumn(std::numeric_limits<double>::infinity()));
    // The dollar rate is kept in ten-thousandths.
    EXPECT_TRUE(ContractTerms::fitsColumn(Money100::kMaxTenThousandths, 10000.0));
    // The second argument is the scale. Times 10000 this is again 2147483648, so a finer scale
    // leaves a smaller range.
    EXPECT_FALSE(ContractTerms::fitsColumn(214748.3648, 10000.0));
}

// Both sums are in hundredths, before and after rounding.
struct RoundCase {
    qint64 hundredths;
    qint64 rounded;
};

TEST(ContractTerms, TheLoanSumRoundsToAWholeUnitHalvesToEven) {
    // 800.50 lies halfway between 800 and 801 and goes to the even 800; 801.50 goes to 802. One
    // hundredth above the half, 800.51, goes up to 801 whatever the parity.
    const std::vector<RoundCase> cases = {{.hundredths = 80049, .rounded = 80000},
                                          {.hundredths = 80050, .rounded = 80000},
                                          {.hundredths = 80150, .rounded = 80200},
                                          {.hundredths = 80051, .rounded = 80100},
                                          {.hundredths = 80000, .rounded = 80000}};
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.hundredths);
        EXPECT_EQ(ContractTerms::roundToUnit(c.hundredths), c.rounded);
        // These two hold for any sum, apart from the table: the result has no hundredths left, and
        // it lies at most half a unit from the sum given.
        EXPECT_EQ(ContractTerms::roundToUnit(c.hundredths) % 100, 0);
        EXPECT_LE(std::llabs(ContractTerms::roundToUnit(c.hundredths) - c.hundredths), 50);
    }
}

TEST(ContractTerms, TheMoneyARateStandsFor) {
    // The loan goes in as hundredths and the money comes out in units: 15% of 800.00 is 120.0.
    EXPECT_DOUBLE_EQ(ContractTerms::rateMoney(15, 80000), 120.0);
    EXPECT_DOUBLE_EQ(ContractTerms::penaltyMoney(1, 80000, false, 15), 8.0);
    // With the flag set, the base grows by the whole-term rate of 15%: 1% of 920.00 is 9.2 instead
    // of 8.0.
    EXPECT_DOUBLE_EQ(ContractTerms::penaltyMoney(1, 80000, true, 15), 8.0 * 1.15);
}

// The method and the sums go in, and the three flags say which cash orders must come out. Flags
// default to false, so a row names only the orders it expects.
struct DocumentsCase {
    const char* name;
    bool detail;
    qint64 depositSum = 0;
    qint64 receipts = 0;
    // Money paid out for services is given as a negative sum, as in the -100 row.
    qint64 expenses = 0;
    bool loanOrder = false;
    bool serviceReceipt = false;
    bool serviceExpense = false;
};

TEST(ContractDocuments, EachCashOrderFollowsItsOneRule) {
    const QString suffix = QStringLiteral("доп.услуги");
    const std::vector<DocumentsCase> cases = {
        {.name = "summary method: no cash orders", .detail = false, .depositSum = 80000, .receipts = 100},
        {.name = "a loan under the detailed method", .detail = true, .depositSum = 80000, .loanOrder = true},
        {.name = "no loan", .detail = true, .depositSum = 0},
        {.name = "services paid in", .detail = true, .receipts = 2500, .serviceReceipt = true},
        {.name = "services paid out", .detail = true, .expenses = -100, .serviceExpense = true},
    };
    for (const DocumentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContractDocuments d;
        // Whatever was due before, the last call decides.
        d.setLoanIssueOrder(true, 1, QStringLiteral("выдача кредита"));
        d.setServiceOrders(true, 1, -1, suffix);
        // All three orders are due at this point, so a row that expects none proves that these
        // calls take entries away, and not merely that they add nothing.
        d.setLoanIssueOrder(c.detail, c.depositSum, QStringLiteral("выдача кредита"));
        d.setServiceOrders(c.detail, c.receipts, c.expenses, suffix);
        // The loan order and the payout for services share one code and differ by the suffix, so a
        // lookup without it must not find the services' entry.
        EXPECT_EQ(d.has(QStringLiteral("CB_WEXPENSE")), c.loanOrder);
        EXPECT_EQ(d.has(QStringLiteral("CB_WRECEIPT"), suffix), c.serviceReceipt);
        EXPECT_EQ(d.has(QStringLiteral("CB_WEXPENSE"), suffix), c.serviceExpense);
        // The count catches a surplus entry that none of the three lookups asks for.
        EXPECT_EQ(d.entries().size(), size_t(c.loanOrder + c.serviceReceipt + c.serviceExpense));
    }
}

TEST(ContractDocuments, TheContractFormFollowsThePledgeAndEntriesKeepTheirPlace) {
    ContractDocuments d;
    d.setOpening(false);
    d.setLoanIssueOrder(true, 100, QStringLiteral("выдача кредита"));
    d.setLoanIssueOrder(true, 200, QStringLiteral("выдача кредита"));
    // The second call for the loan order updates the entry already there, so there are two entries
    // and not three. The assert also guards the indexing below.
    ASSERT_EQ(d.entries().size(), 2u);
    EXPECT_EQ(d.entries()[0], (ContractDocument{QStringLiteral("CNTR_OPEN"), {}, {}}));
    EXPECT_EQ(d.entries()[1],
              (ContractDocument{QStringLiteral("CB_WEXPENSE"), {}, QStringLiteral("выдача кредита")}));
    // The form for precious metal does not take the place of the one it replaces: the old entry
    // goes, the cash order moves up to the front, and the new form stands after it.
    d.setOpening(true);
    EXPECT_FALSE(d.has(QStringLiteral("CNTR_OPEN")));
    EXPECT_TRUE(d.has(QStringLiteral("CNTR_OPEN_GOLD")));
    EXPECT_EQ(d.entries()[0].code, QStringLiteral("CB_WEXPENSE"));
}

}  // namespace
