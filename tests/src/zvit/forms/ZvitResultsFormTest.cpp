// The results statement as the manager reviews it: stored hundredths in units, the sums and the values
// since 1 January following every change, the earlier reports of the year, OK and Cancel, a lost row.

#include <QLineEdit>
#include <QPushButton>

#include "CalcRows.h"
#include "Resultscalculatorunit.h"
#include "ZvitFormsSuite.h"
#include "f_ZvitResults.h"
#include "tests/support/ErrorText.h"
#include "u_ZvitLines.h"

using namespace zvittest;
using TolvZvit::TFZvitResults;

namespace {

// Keeps two units apart. value() reads what an edit shows and stored() reads the integer in the
// table, so 1700.00 in the form is 170000 in ZVIT_RESULTS, while counts such as BP100 are the same
// number in both. Form values are checked inside the handler, while the dialog is open, and stored
// values after it has closed.
class ZvitResultsForm : public ZvitFormsSuite {
protected:
    // A statement never filled in opens calculated: the accruals of these reports' periods are none.
    void SetUp() override {
        ZvitFormsSuite::SetUp();
        TolvZvit::ResultsCalulator::setAccrualTotals(
            [](const utl::DateUtl::DateInterval&, int) { return std::pair<qint64, qint64>(0, 0); });
    }
    // The replacement is set through a static call and so does not end with the test object; it is
    // taken away here so that later tests do not meet these figures.
    void TearDown() override { TolvZvit::ResultsCalulator::setAccrualTotals({}); }
    // The column name goes straight into the SQL, so it has to be a real column of ZVIT_RESULTS.
    // The result is a whole number, which is why the test of BP120_03, a column with a fraction,
    // queries it separately.
    static qint64 stored(int reportId, const char* column) {
        return scalar(QStringLiteral("select %1 from ZVIT_RESULTS where ID_REPORT = %2")
                          .arg(QLatin1String(column))
                          .arg(reportId))
            .toInt64();
    }
    static void open(TolvZvit::ZvitReportBase& report, const std::function<void(TFZvitResults&)>& act,
                     bool ok) {
        // The handler is registered before showResults() because that call runs the form modally
        // and the handler has to press the button that ends it. act runs first, so its checks and
        // typing see the form before OK or Cancel.
        tolvtest::onModal<TFZvitResults>([&act, ok](TFZvitResults& f) {
            act(f);
            (ok ? f.bt_OK : f.bt_Cancel)->click();
        });
        TFZvitResults::showResults(report);
    }
    static double value(TFZvitResults& f, const char* name) { return f.edit(QLatin1String(name))->value(); }
};

TEST_F(ZvitResultsForm, TheYearColumnAddsTheEarlierReportsOfTheType) {
    storeWithLines(*quarter(2010, 1), {{"BP010", 170000}, {"BP011", 170000}, {"BP100", 2}, {"BP101", 2}});
    storeWithLines(*quarter(2010, 2), {{"BP010", 100000}, {"BP011", 100000}, {"BP100", 1}, {"BP101", 1}});
    // The third quarter's object is kept because the form is opened on it; the two earlier
    // quarters matter only through their stored rows.
    auto q3 = quarter(2010, 3);
    storeWithLines(*q3, {{"BP011", 30000}, {"BP101", 1}, {"BP010", 30000}, {"BP100", 1}});
    open(
        *q3,
        [](TFZvitResults& f) {
            EXPECT_EQ(f.edit(QStringLiteral("BP010_03"))->text(), QStringLiteral("300.00"));
            // 1700.00 of the first quarter, 1000.00 of the second and 300.00 of this one. The
            // counts below add up in the same way, 2 + 1 + 1, with no division by 100.
            EXPECT_DOUBLE_EQ(value(f, "BP010_04"), 3000.0);
            EXPECT_DOUBLE_EQ(value(f, "BP100_04"), 4.0);
            EXPECT_TRUE(f.edit(QStringLiteral("BP010_04"))->isVisible());
        },
        false);
    auto q1 = quarter(2010, 1);
    // The new object has to point at the row stored at the start of the test, so it takes that
    // row's ID. The start date alone would not tell a quarter from a month that begins on the same
    // day.
    q1->setId(
        scalar(QStringLiteral("select ID from ZVIT_REPORTS where B_DATE = '2010-01-01' and REP_TYPE = 0"))
            .toInt());
    open(
        *q1,
        [](TFZvitResults& f) {
            // The second and third quarters are already stored at this point, so 1700.00 and not
            // 3000.00 also shows that later reports stay out of the sum.
            EXPECT_DOUBLE_EQ(value(f, "BP010_04"), value(f, "BP010_03")) << "the first report of the year";
            EXPECT_DOUBLE_EQ(value(f, "BP100_04"), 2.0);
        },
        false);
    // Months add up with months: 3 + 4 + 5 = 12. The quarters stored above have BP100 values of
    // their own in the same year and would push the sum past 12 if the types were mixed.
    storeWithLines(*month(2010, 1), {{"BP100", 3}});
    storeWithLines(*month(2010, 2), {{"BP100", 4}});
    auto march = month(2010, 3);
    storeWithLines(*march, {{"BP101", 5}, {"BP100", 5}});
    open(
        *march, [](TFZvitResults& f) { EXPECT_DOUBLE_EQ(value(f, "BP100_04"), 12.0); }, false);
    // The chosen period lies in a year that already has stored reports, so the year column is
    // hidden because of the kind of period and not for lack of data.
    auto chosen = custom(day(1, 7, 2010), day(31, 7, 2010));
    storeWithLines(*chosen, {});
    open(
        *chosen,
        [](TFZvitResults& f) {
            EXPECT_FALSE(f.edit(QStringLiteral("BP010_04"))->isVisible())
                << "a chosen period shows no year column";
            EXPECT_FALSE(f.ed_Year_1->isVisible());
        },
        false);
}

TEST_F(ZvitResultsForm, TypingFollowsTheSumsAndOkStoresWholeHundredths) {
    auto q1 = quarter(2011, 1);
    storeWithLines(*q1, {});
    struct Case {
        const char* typed;
        qint64 stored;
    };
    // Binary fractions make these cases worth having: 0.29 * 100 comes to slightly less than 29
    // and 1.15 * 100 to slightly less than 115, so cutting off instead of rounding would store 28
    // and 114. The second case also types a decimal comma, and the third checks rounding below
    // zero.
    const Case cases[] = {{"0.29", 29}, {"1,15", 115}, {"-0.29", -29}, {"123.45", 12345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open(
            *q1,
            [&c](TFZvitResults& f) {
                typeInto(f.edit(QStringLiteral("BP012_03")), QString::fromLatin1(c.typed));
                // BP010 is the sum of BP011 and BP012. Nothing is entered in BP011, so the sum has
                // to equal the typed line, and with no earlier report in the year both _04 values
                // equal their _03 values.
                EXPECT_DOUBLE_EQ(value(f, "BP010_03"), value(f, "BP012_03")) << "the sum line at once";
                EXPECT_DOUBLE_EQ(value(f, "BP010_04"), value(f, "BP010_03"));
                EXPECT_DOUBLE_EQ(value(f, "BP012_04"), value(f, "BP012_03"));
                typeInto(f.edit(QStringLiteral("BP102_03")), QStringLiteral("3"));
                EXPECT_DOUBLE_EQ(value(f, "BP100_03"), 3.0);
                // The period's mean rate changes nothing else.
                std::map<QString, double> before;
                // Takes a picture of both columns of every listed line before the rate is typed.
                // Only the BP120_03 entry is then replaced, so any other edit that moves fails
                // under its own name.
                for (const auto& line : TolvZvit::zvitResultsLines())
                    for (const char* s : {"_03", "_04"}) {
                        const QString n = line.column(s);
                        before[n] = f.edit(n)->value();
                    }
                typeInto(f.edit(QStringLiteral("BP120_03")), QStringLiteral("12.5"));
                before[QStringLiteral("BP120_03")] = 12.5;
                for (const auto& [n, v] : before) EXPECT_DOUBLE_EQ(f.edit(n)->value(), v) << n.toStdString();
            },
            true);
        EXPECT_EQ(stored(q1->getId(), "BP012_03"), c.stored);
        EXPECT_EQ(stored(q1->getId(), "BP010_03"), c.stored);
        EXPECT_EQ(stored(q1->getId(), "BP100_03"), 3);
        // The rate is stored as it is, 12.5 and not 1250, unlike the money lines.
        EXPECT_EQ(
            scalar(QStringLiteral("select BP120_03 from ZVIT_RESULTS where ID_REPORT = %1").arg(q1->getId()))
                .toDouble(),
            12.5);
    }
    // The last case left 12345 in the row, so a Cancel that saved would show up as 7700.
    open(
        *q1, [](TFZvitResults& f) { typeInto(f.edit(QStringLiteral("BP012_03")), QStringLiteral("77")); },
        false);
    EXPECT_EQ(stored(q1->getId(), "BP012_03"), 12345) << "Cancel stores nothing";
}

TEST_F(ZvitResultsForm, ARowGoneWhenSavingRaisesItsMessage) {
    auto q1 = quarter(2012, 1);
    storeWithLines(*q1, {});
    // open() is not used here because showResults() has to run inside errorText(), which collects
    // the message. The row is deleted while the form is open, after loading, so it is the save on
    // OK that finds it gone.
    tolvtest::onModal<TFZvitResults>([&q1](TFZvitResults& f) {
        udb::execSql(QStringLiteral("delete from ZVIT_RESULTS where ID_REPORT = %1").arg(q1->getId()));
        f.bt_OK->click();
    });
    // The message is compared whole, with its function and line marker, so a change to either in
    // the form has to be repeated here.
    EXPECT_EQ(
        tolvtest::errorText([&q1] { TFZvitResults::showResults(*q1); }),
        QStringLiteral("Невозможно загрузить информацию о результатах \n\nFunc: TFZvitResults::saveInfo()\n"
                       "Line: f_ZvitResults:129\n\n"));
}

// "Пересчитать" over the first quarter of 2010 that the calculator's own tests use.
class ZvitResultsRecalc : public ZvitResultsForm {
protected:
    static void SetUpTestSuite() {
        // A static method hides the base's one, so the base's preparation has to be called by
        // name. The rows made here are shared by the tests of this suite.
        ZvitResultsForm::SetUpTestSuite();
        udb::execSql(QStringLiteral(
            "insert into DIR_ADD_SERVICES (NAME, ID_EVENT, CODE) values ('Оцінка', 0, 'VALUATION')"));
        udb::execSql(QStringLiteral(
            "insert into DIR_ADD_SERVICES (NAME, ID_EVENT, CODE) values ('Страхування', 0, 'INSURE')"));
        first2010Quarter();
    }
    void SetUp() override {
        ZvitResultsForm::SetUp();
        // Has to follow the base SetUp(), which sets both totals to zero. The interval is ignored,
        // so each quarter gets the same 4321, shown as 43.21 in BP040_03.
        TolvZvit::ResultsCalulator::setAccrualTotals(
            [](const utl::DateUtl::DateInterval&, int) { return std::pair<qint64, qint64>(4321, 765); });
    }
    void TearDown() override { TolvZvit::ResultsCalulator::setAccrualTotals({}); }
};

TEST_F(ZvitResultsRecalc, RecalculationReplacesThePeriodsValues) {
    auto q1 = quarter(2010, 1);
    storeWithLines(*q1, {});
    open(
        *q1,
        [](TFZvitResults& f) {
            // Typed into two lines whose calculated value is 0: a recalculation that wrote only
            // its non-zero results would leave the 5 and the 7 standing.
            typeInto(f.edit(QStringLiteral("BP087_03")), QStringLiteral("5"));
            typeInto(f.edit(QStringLiteral("BP091_03")), QStringLiteral("7"));
            f.btn_Recalc->click();
            struct Line {
                const char* name;
                double value;
            };
            const Line lines[] = {
                {"BP010_03", 1700.0}, {"BP011_03", 1200.0}, {"BP012_03", 500.0}, {"BP020_03", 2100.0},
                {"BP030_03", 800.0},  {"BP031_03", 500.0},  {"BP050_03", 65.0},  {"BP051_03", 50.0},
                {"BP060_03", 12.0},   {"BP061_03", 10.0},   {"BP070_03", 220.0}, {"BP083_03", 800.0},
                {"BP084_03", 23.0},   {"BP085_03", 10.0},   {"BP100_03", 2.0},   {"BP110_03", 1.0},
                {"BP120_03", 39.25},  {"BP120_04", 39.25},  {"BP087_03", 0.0},   {"BP091_03", 0.0},
                {"BP090_03", 0.0},
            };
            for (const Line& l : lines) EXPECT_DOUBLE_EQ(value(f, l.name), l.value) << l.name;
            // 833 is BP083 + BP084 + BP085 from the table above, 800 + 23 + 10; the other two
            // parts are taken from the form.
            EXPECT_DOUBLE_EQ(value(f, "BP080_03"), value(f, "BP081_03") + value(f, "BP082_03") + 833.0);
        },
        true);
    EXPECT_EQ(stored(q1->getId(), "BP010_03"), 170000);
    EXPECT_EQ(stored(q1->getId(), "BP100_03"), 2);
}

// A statement never filled in opens with the calculator's figures, and the values since 1 January of the
// second quarter add the first quarter's stored statement to its own, line by line.
TEST_F(ZvitResultsRecalc, AStatementNeverFilledOpensCalculatedAndTheSecondQuarterAddsTheFirst) {
    struct Line {
        const char* name;
        double value;
    };
    auto q1 = quarter(2010, 1);
    storeWithLines(*q1, {});
    const Line firstQuarter[] = {{"BP010_03", 1700.0}, {"BP010_04", 1700.0}, {"BP011_03", 1200.0},
                                 {"BP011_04", 1200.0}, {"BP012_04", 500.0},  {"BP100_03", 2.0},
                                 {"BP100_04", 2.0},    {"BP040_03", 43.21},  {"BP040_04", 43.21}};
    // Closed with OK on purpose: the second quarter's year column reads this statement from the
    // table, so the calculated figures have to be saved first.
    open(
        *q1,
        [&firstQuarter](TFZvitResults& f) {
            for (const Line& l : firstQuarter) EXPECT_DOUBLE_EQ(value(f, l.name), l.value) << l.name;
        },
        true);
    EXPECT_EQ(stored(q1->getId(), "BP010_03"), 170000);
    EXPECT_EQ(stored(q1->getId(), "BP040_03"), 4321);

    // The second quarter lends 700.00 on one gold pledge.
    auto q2 = quarter(2010, 2);
    storeWithLines(*q2, {});
    // The _04 values are the first quarter's plus this one's: 1700 + 700 = 2400, 1200 + 700 =
    // 1900, 500 + 0 = 500, 2 + 1 = 3 and 43.21 + 43.21 = 86.42.
    const Line secondQuarter[] = {{"BP010_03", 700.0},  {"BP010_04", 2400.0}, {"BP011_03", 700.0},
                                  {"BP011_04", 1900.0}, {"BP012_03", 0.0},    {"BP012_04", 500.0},
                                  {"BP100_03", 1.0},    {"BP100_04", 3.0},    {"BP101_04", 2.0},
                                  {"BP040_03", 43.21},  {"BP040_04", 86.42}};
    open(
        *q2,
        [&secondQuarter](TFZvitResults& f) {
            for (const Line& l : secondQuarter) EXPECT_DOUBLE_EQ(value(f, l.name), l.value) << l.name;
        },
        false);
    EXPECT_EQ(stored(q2->getId(), "BP010_03"), 0) << "Cancel stores nothing";

    // A statement with anything stored opens as stored.
    auto q3 = quarter(2010, 3);
    // One value other than zero is enough for the statement to count as filled in, so BP010_03
    // stays at its stored 0. The year column still adds the earlier quarters: 1700 + 0 + 0.
    storeWithLines(*q3, {{"BP088", 500}});
    open(
        *q3,
        [](TFZvitResults& f) {
            EXPECT_DOUBLE_EQ(value(f, "BP088_03"), 5.0);
            EXPECT_DOUBLE_EQ(value(f, "BP010_03"), 0.0);
            EXPECT_DOUBLE_EQ(value(f, "BP010_04"), 1700.0) << "the second quarter was not stored";
        },
        false);
}

}  // namespace
