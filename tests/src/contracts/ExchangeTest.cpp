/*
 * Checks against a test database how a branch's dollar rate is found, stored and listed by day. A
 * TExchangeInfo built for a branch and a date answers with that day's row in DIR_EXCHANGE or,
 * failing that, the latest earlier one, and saving it writes the day's row. TExchangeHistory
 * expands the same sparse rows into one record per calendar day and marks which rates are the
 * day's own. The fixture inserts the starting rates for a new branch before each test, and saved
 * values are read back through a fresh record or plain SQL.
 */
#include <gtest/gtest.h>

#include "ContractRows.h"
#include "kv_MainDb.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProcessFormats.h"
#include "tests/support/TestDatabase.h"
#include "u_Exchange.h"

using core::DateTime;
using core::Variant;
using namespace contracttest;
using TolvLogic::TExchangeHistory;
using TolvLogic::TExchangeInfo;

namespace {

using tolvtest::errorText;

class ExchangeTest : public tolvtest::DbSuite {
protected:
    // A branch of its own with rates on 1 March (41.2500) and 10 March (42.0000), and a neighbour
    // whose rates must not count.
    void SetUp() override {
        // Static, so the count runs on through the tests of one process: the first takes numbers
        // 501 and 502, the next 503 and 504. Rows left by an earlier test then belong to other
        // branches and cannot change a rate here.
        static int number = 500;
        branch = newBranch(++number, QStringLiteral("Курси"), false);
        const int neighbour = newBranch(++number, QStringLiteral("Сусіди"), false);
        addRate(branch, day(1, 3), 412500);
        addRate(branch, day(10, 3), 420000);
        addRate(neighbour, day(3, 3), 500000);
    }
    // Inserts by SQL rather than through TExchangeInfo, so lookups are tested independently of
    // save(). The rate is passed as stored, in ten-thousandths: 412500 is 41.25.
    static void addRate(int filial, DateTime date, int rate) {
        udb::execSql(
            QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (%1, %2, %3)")
                .arg(filial)
                .arg(rate)
                .arg(lit(date)));
    }
    int rows(DateTime date) const {
        return scalar(
                   QStringLiteral("select count(*) as V from DIR_EXCHANGE where ID_FILIAL = %1 and DATA = %2")
                       .arg(branch)
                       .arg(lit(date)))
            .toInt();
    }
    int branch = 0;
};

TEST_F(ExchangeTest, RateInForceOnADay) {
    struct Case {
        DateTime date;
        double rate;
        bool own;
    };
    // 5 March lies between two rows and carries the rate of 1 March; if the neighbour's row of 3
    // March counted, it would answer 50.0. 28 February precedes the first row and falls back to
    // 1.0.
    const Case cases[] = {
        {day(5, 3), 41.25, false}, {day(10, 3), 42.0, true},  {day(28, 2), 1.0, false},
        {day(1, 3), 41.25, true},  {day(11, 3), 42.0, false}, {day(31, 12), 42.0, false},
    };
    for (const Case& c : cases) {
        const TExchangeInfo info(branch, c.date);
        double rate = 0;
        // The result only tells whether the day has its own row. The rate is filled in either way,
        // and its zero start value would expose a lookup that left it untouched.
        EXPECT_EQ(info.findRate(rate, DateTime()), c.own) << core::dateToStr(c.date).toStdString();
        EXPECT_DOUBLE_EQ(rate, c.rate) << core::dateToStr(c.date).toStdString();
        EXPECT_DOUBLE_EQ(info.getRate(), c.rate) << core::dateToStr(c.date).toStdString();
        EXPECT_EQ(info.exists(), c.own);
    }
    // A day asked of a record without a row of its own; a record with one answers its own.
    double rate = 0;
    // The record's own day would give the fallback 1.0, so 41.25 shows that the date passed in
    // decides here.
    EXPECT_FALSE(TExchangeInfo(branch, day(28, 2)).findRate(rate, day(5, 3)));
    EXPECT_DOUBLE_EQ(rate, 41.25);
    EXPECT_TRUE(TExchangeInfo(branch, day(10, 3)).findRate(rate, day(5, 3)));
    EXPECT_DOUBLE_EQ(rate, 42.0);
    const TExchangeInfo own(branch, day(10, 3));
    EXPECT_EQ(own.getValue(TExchangeInfo::eUSD_EXCHANGE).toInt(), 420000);
    EXPECT_EQ(own.getValue(TExchangeInfo::eDATA).toDateTime(), day(10, 3));
}

TEST_F(ExchangeTest, RatesAreStoredInTenThousandthsOnceADay) {
    struct Case {
        double typed;
        int stored;
    };
    // Storing rounds instead of truncating: 27.123456 is 271234.56 ten-thousandths and becomes
    // 271235. The smallest rate that can be stored is 0.0001, kept as 1.
    const Case cases[] = {{41.25, 412500}, {27.123456, 271235}, {0.0001, 1}};
    int d = 0;
    for (const Case& c : cases) {
        // 15, 16 and 17 March have no rows but do carry 42.0 from 10 March, so exists() must be
        // false although a rate is in force.
        const DateTime date = day(15 + d++, 3);
        TExchangeInfo info(branch, date);
        EXPECT_FALSE(info.exists());
        info.setRate(c.typed);
        info.save();
        EXPECT_TRUE(info.exists());
        // A fresh record is built so that the value comes from the table and not from what info
        // still holds.
        EXPECT_EQ(TExchangeInfo(branch, date).getValue(TExchangeInfo::eUSD_EXCHANGE).toInt(), c.stored);
        // A second save of the same record changes the day's row instead of adding one.
        info.setRate(50);
        info.save();
        EXPECT_EQ(rows(date), 1);
        EXPECT_DOUBLE_EQ(TExchangeInfo(branch, date).getRate(), 50.0);
    }

    // A rate of zero or less would divide by zero in the calculation: refused, nothing stored.
    const QString refused = QStringLiteral("Курс доллара должен быть больше нуля");
    // 0.00004 is positive but rounds to 0 ten-thousandths, so the check has to look at the stored
    // value. The empty entry skips setRate: a carried rate does not count as one entered for the
    // day.
    const std::optional<double> bad[] = {0.0, -41.25, 0.00004, std::nullopt};
    for (const std::optional<double>& rate : bad) {
        TExchangeInfo info(branch, day(25, 3));
        if (rate) info.setRate(*rate);
        EXPECT_EQ(errorText([&] { info.save(); }), refused) << rate.value_or(-1);
        EXPECT_EQ(rows(day(25, 3)), 0);
    }
    // The same refusal must hold when the day already has a row, and the stored 42.0 must survive
    // it.
    TExchangeInfo existing(branch, day(10, 3));
    existing.setRate(0);
    EXPECT_EQ(errorText([&] { existing.save(); }), refused);
    EXPECT_DOUBLE_EQ(TExchangeInfo(branch, day(10, 3)).getRate(), 42.0);
}

// A user's date format is the process's: rates are found and stored by the right day whatever it is.
TEST_F(ExchangeTest, RatesKeepTheirDaysWhateverTheProcessDateFormat) {
    // Set before any lookup. Were a date passed as text and read month first, 10 March would turn
    // into 3 October and its row would be missed.
    tolvtest::ScopedDateFormat format(QStringLiteral("dd/mm/yyyy"), u'/');
    EXPECT_TRUE(TExchangeInfo(branch, day(10, 3)).exists());
    EXPECT_DOUBLE_EQ(TExchangeInfo(branch, day(12, 3)).getRate(), 42.0);
    EXPECT_DOUBLE_EQ(TExchangeInfo(branch, day(5, 3)).getRate(), 41.25);

    TExchangeInfo info(branch, day(3, 3));
    info.setRate(41.5);
    info.save();
    // The date is spelled out in ISO form, so this check does not itself depend on the process
    // format.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from DIR_EXCHANGE where ID_FILIAL = %1 and DATA = "
                                    "'2009-03-03' and USD_EXCHANGE = 415000")
                         .arg(branch))
                  .toInt(),
              1);
    // The second save has to find the row just written under this format and change it from 415000
    // to 417500.
    info.setRate(41.75);
    info.save();
    EXPECT_DOUBLE_EQ(TExchangeInfo(branch, day(3, 3)).getRate(), 41.75);

    TExchangeHistory history(branch, day(1, 3), day(12, 3), DateTime());
    history.reload();
    std::vector<double> rates;
    data::Dataset& ds = *history.getDataSet();
    for (ds.first(); !ds.eof(); ds.next())
        rates.push_back(ds.fieldByName(QStringLiteral("EXCHANGE")).asFloat());
    // Twelve days: 1 and 2 March at 41.25, the seven days from the 3rd to the 9th at the newly
    // saved 41.75, and the 10th to the 12th at 42.0.
    EXPECT_EQ(rates, (std::vector<double>{41.25, 41.25, 41.75, 41.75, 41.75, 41.75, 41.75, 41.75, 41.75, 42.0,
                                          42.0, 42.0}));
}

TEST_F(ExchangeTest, HistoryShowsEveryDayOfThePeriod) {
    TExchangeHistory history(branch, day(1, 3), day(31, 3), day(10, 3));
    history.reload();
    data::Dataset& ds = *history.getDataSet();
    ASSERT_EQ(ds.recordCount(), 31);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DATA")).asDateTime(), day(10, 3));  // the locate date
    int row = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++row) {
        const int dayOfMonth = row + 1;
        const bool own = dayOfMonth == 1 || dayOfMonth == 10;
        EXPECT_EQ(ds.fieldByName(QStringLiteral("DATA")).asDateTime(), day(dayOfMonth, 3));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("SIGN")).asBoolean(), own) << dayOfMonth;
        EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("EXCHANGE")).asFloat(),
                         dayOfMonth < 10 ? 41.25 : 42.0);
        // Rows are counted from zero, so row 9 is 10 March, one of the two days with a rate of
        // their own.
        EXPECT_EQ(history.onGetCellParams(row),
                  own ? TExchangeHistory::Shade::Own : TExchangeHistory::Shade::Carried);
    }
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("EXCHANGE")).displayText(), QStringLiteral("41.2500"));

    // A bound grid shades the rows: a day's own rate in black, a carried one in grey.
    struct Grid : grid::GridView {
        Grid() : GridView(grid::GridKind::Eh) {}
        QString gridName() const override { return QStringLiteral("gr_Exchange"); }
        QString formName() const override { return QString(); }
    } grid;
    grid::DataSource source;
    grid.setDataSource(&source);
    history.bindGridEh(&grid);
    ASSERT_TRUE(grid.onCellStyle != nullptr);
    // Rows 0 and 9 are 1 and 10 March, with their own rates; row 1 is 2 March, which carries one.
    // A style left without a text colour reads as 0xFFFFFF and fails.
    for (const auto& [r, colour] :
         {std::pair{0, 0x000000u}, std::pair{1, 0x808080u}, std::pair{9, 0x000000u}}) {
        grid::CellStyle style;
        grid.onCellStyle(r, grid.columns()[1], style);
        EXPECT_EQ(style.text.value_or(0xFFFFFFu), colour) << r;
    }

    // The new period takes effect at the reload, and ds still refers to the list's dataset. 27 and
    // 28 February have no earlier rate and show 1.0, 1 March has its own, and 2 March carries it.
    history.setPeriod(day(27, 2), day(2, 3));
    history.reload();
    std::vector<std::pair<bool, double>> days;
    for (ds.first(); !ds.eof(); ds.next()) {
        days.emplace_back(ds.fieldByName(QStringLiteral("SIGN")).asBoolean(),
                          ds.fieldByName(QStringLiteral("EXCHANGE")).asFloat());
    }
    EXPECT_EQ(days, (std::vector<std::pair<bool, double>>{
                        {false, 1.0}, {false, 1.0}, {true, 41.25}, {false, 41.25}}));

    // A period that ends before it starts gives an empty list, not an error.
    history.setPeriod(day(31, 3), day(1, 3));
    history.reload();
    EXPECT_EQ(ds.recordCount(), 0);

    ASSERT_EQ(history.columnsEh().size(), 2u);
    EXPECT_EQ(history.columnsEh()[0].fieldName, QStringLiteral("DATA"));
    EXPECT_EQ(history.columnsEh()[0].width, 70);
    EXPECT_EQ(history.columnsEh()[0].title, QStringLiteral("Дата"));
    EXPECT_EQ(history.columnsEh()[1].fieldName, QStringLiteral("EXCHANGE"));
    EXPECT_EQ(history.columnsEh()[1].width, 50);
    EXPECT_EQ(history.columnsEh()[1].title, QStringLiteral("Значение"));
}

}  // namespace
