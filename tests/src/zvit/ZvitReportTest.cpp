/*
 * Checks the report classes from the period they compute to the rows they store. The first tests
 * need no database: they cover the dates and names of quarters, months and chosen periods, the
 * setters' refusals and the arithmetic of the results values. The stored ones follow a report
 * through its life: a first save writes one row in each of four tables and gives the object its
 * id, later saves change the lodgement date, and loading rebuilds the right type from the row. The
 * last suite makes the first save fail and checks that it leaves no rows. Tests of a suite share
 * one database, so they compare row counts before and after and keep to separate periods.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ZvitRows.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/fb/Database.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"
#include "u_zvit.h"

using core::DateTime;
using namespace TolvZvit;
using namespace zvittest;
using tolvtest::errorText;

namespace {

// The end of an error text up to the position number, which is left out so that the tests do not
// depend on it. For "ZvitReportMonth::setPeriod" it gives two line breaks, "Func:
// ZvitReportMonth::setPeriod()", one more break and "Line: u_zvit:". It is meant for startsWith,
// not for a full comparison.
QString trailer(const char* function) {
    return QStringLiteral("\n\nFunc: %1()\nLine: u_zvit:").arg(QLatin1String(function));
}

// The translator's texts of the interface language for the test's life; Russian afterwards.
struct InterfaceLanguage {
    explicit InterfaceLanguage(int language) { apply(language); }
    ~InterfaceLanguage() { apply(1); }
    static void apply(int language) {
        KVLibTranslator& t = KVLibTranslator::instance();
        for (const auto& [key, text] : zvitTexts(language)) t.set(key, text);
        // The two letters of period names are set here by hand, besides the texts of zvitTexts:
        // the year's letter after the number, and the word before the first date of a chosen
        // period.
        t.set(QStringLiteral("common.yearLetter"),
              language == 1 ? QStringLiteral("г.") : QStringLiteral("р."));
        t.set(QStringLiteral("common.fromLetter"), language == 1 ? QStringLiteral("с") : QStringLiteral("з"));
    }
};

// ---- periods, names and setters: no database ------------------------------------------------------

TEST(ZvitPeriod, DatesOfEachType) {
    // The report is made by a function and not held in the case: the reports come as unique_ptr,
    // which the array's initializer list could not copy, and this way each one is built under its
    // own trace.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ZvitReportBase>()> make;
        DateTime begin;
        DateTime end;
    };
    // The cases sit where a period's end is easy to miss: the day after Q4 2009 lies in the next
    // year, February has 29 days in 2008 and 28 in 2009, and a chosen period may begin and end on
    // the same day.
    const Case cases[] = {
        {.name = "Q4 2009 wraps to January",
         .make = [] { return quarter(2009, 4); },
         .begin = day(1, 10, 2009),
         .end = day(31, 12, 2009)},
        {.name = "Q1 2010",
         .make = [] { return quarter(2010, 1); },
         .begin = day(1, 1, 2010),
         .end = day(31, 3, 2010)},
        {.name = "Q2 2009",
         .make = [] { return quarter(2009, 2); },
         .begin = day(1, 4, 2009),
         .end = day(30, 6, 2009)},
        {.name = "December 2009",
         .make = [] { return month(2009, 12); },
         .begin = day(1, 12, 2009),
         .end = day(31, 12, 2009)},
        {.name = "February of a leap year",
         .make = [] { return month(2008, 2); },
         .begin = day(1, 2, 2008),
         .end = day(29, 2, 2008)},
        {.name = "February 2009",
         .make = [] { return month(2009, 2); },
         .begin = day(1, 2, 2009),
         .end = day(28, 2, 2009)},
        {.name = "a chosen day",
         .make = [] { return custom(day(7, 7, 2010), day(7, 7, 2010)); },
         .begin = day(7, 7, 2010),
         .end = day(7, 7, 2010)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = c.make();
        EXPECT_EQ(report->getBeginDate(), c.begin);
        EXPECT_EQ(report->getEndDate(), c.end);
        // The year's beginning follows from the period's begin date, so for a chosen period as
        // well it is 1 January of the year it starts in.
        EXPECT_EQ(report->getYearBeginDate(), day(1, 1, c.begin.date().year()));
        // Id 0 marks a report that is not stored; the first save and the period test accept only
        // such a one.
        EXPECT_EQ(report->getId(), 0);
    }
}

// Quarter and month take just the begin date and round it to their own period: 15 May 2009 falls
// in the second quarter, so the report runs from 1 April to 30 June. The end passed in may be
// wrong, or empty as for the month. A chosen period has nothing to derive its dates from and takes
// both as they are.
TEST(ZvitPeriod, StoredDatesSetThePeriod) {
    ZvitReportQuarter q;
    q.setPeriodDates(day(15, 5, 2009), day(1, 1, 2000));
    EXPECT_EQ(q.getYear(), 2009);
    EXPECT_EQ(q.getQuarter(), 2);
    EXPECT_EQ(q.getEndDate(), day(30, 6, 2009)) << "the stored end is not read";
    ZvitReportMonth m;
    m.setPeriodDates(day(20, 11, 2011), DateTime());
    EXPECT_EQ(m.getYear(), 2011);
    EXPECT_EQ(m.getMonth(), 11);
    ZvitReportCustom c;
    c.setPeriodDates(day(2, 3, 2010), day(4, 5, 2010));
    EXPECT_EQ(c.getBeginDate(), day(2, 3, 2010));
    EXPECT_EQ(c.getEndDate(), day(4, 5, 2010));
}

TEST(ZvitPeriod, NamesInBothLanguages) {
    struct Case {
        const char* name;
        int language;
        std::function<std::unique_ptr<ZvitReportBase>()> make;
        bool withYear;
        QString expected;
    };
    // Month names are Ukrainian under either interface language; only the letter after the year
    // changes. A chosen period shows its full dates whether or not the year is asked for, which
    // the last two cases check with both values of the flag.
    const Case cases[] = {
        {.name = "quarter",
         .language = 1,
         .make = [] { return quarter(2010, 3); },
         .withYear = false,
         .expected = QStringLiteral("3 квартал")},
        {.name = "quarter with year, Russian",
         .language = 1,
         .make = [] { return quarter(2010, 3); },
         .withYear = true,
         .expected = QStringLiteral("3 квартал 2010 г.")},
        {.name = "quarter with year, Ukrainian",
         .language = 2,
         .make = [] { return quarter(2010, 3); },
         .withYear = true,
         .expected = QStringLiteral("3 квартал 2010 р.")},
        {.name = "month, Russian interface",
         .language = 1,
         .make = [] { return month(2010, 4); },
         .withYear = false,
         .expected = QStringLiteral("квітень")},
        {.name = "month, Ukrainian interface",
         .language = 2,
         .make = [] { return month(2010, 4); },
         .withYear = false,
         .expected = QStringLiteral("квітень")},
        {.name = "month with year",
         .language = 1,
         .make = [] { return month(2009, 12); },
         .withYear = true,
         .expected = QStringLiteral("грудень 2009 г.")},
        {.name = "chosen period, Russian",
         .language = 1,
         .make = [] { return custom(day(1, 2, 2010), day(15, 2, 2010)); },
         .withYear = true,
         .expected = QStringLiteral("с  01.02.2010  по  15.02.2010")},
        {.name = "chosen period, Ukrainian",
         .language = 2,
         .make = [] { return custom(day(1, 2, 2010), day(15, 2, 2010)); },
         .withYear = false,
         .expected = QStringLiteral("з  01.02.2010  по  15.02.2010")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives until the end of the loop's turn, so the name is built while the case's language
        // is in force, and the next case starts from Russian again.
        const InterfaceLanguage language(c.language);
        EXPECT_EQ(c.make()->getPeriodName(c.withYear), c.expected);
    }
}

// Each case gets all three reports and sets one of them, so one function type serves every case
// and the two untouched reports are checked along with the refused one.
TEST(ZvitPeriod, RefusedSettersNameTheValueAndKeepThePeriod) {
    const DateTime b = day(1, 2, 2010);
    const DateTime e = day(15, 2, 2010);
    struct Case {
        const char* name;
        int language;
        std::function<void(ZvitReportQuarter&, ZvitReportMonth&, ZvitReportCustom&)> set;
        QString expected;
    };
    // The values lie just outside each range: 0 and 5 for the quarter, 0 and 13 for the month.
    // With both dates missing the begin date is named, so it is tested before the end. The spacing
    // around the number belongs to each language's text and is compared as it stands.
    const Case cases[] = {
        {.name = "quarter 5",
         .language = 1,
         .set = [](auto& q, auto&, auto&) { q.setPeriod(2010, 5); },
         .expected =
             QStringLiteral("Недопустимое значение квартала: 5") + trailer("ZvitReportQuarter::setPeriod")},
        {.name = "quarter 0, Ukrainian",
         .language = 2,
         .set = [](auto& q, auto&, auto&) { q.setPeriod(2010, 0); },
         .expected =
             QStringLiteral("Недопустиме значення кварталу:0") + trailer("ZvitReportQuarter::setPeriod")},
        {.name = "month 13",
         .language = 1,
         .set = [](auto&, auto& m, auto&) { m.setPeriod(2010, 13); },
         .expected =
             QStringLiteral("Недопустимое значение месяца: 13") + trailer("ZvitReportMonth::setPeriod")},
        {.name = "month 0, Ukrainian",
         .language = 2,
         .set = [](auto&, auto& m, auto&) { m.setPeriod(2010, 0); },
         .expected =
             QStringLiteral("Недопустиме значення місяця: 0") + trailer("ZvitReportMonth::setPeriod")},
        {.name = "no begin, no end",
         .language = 1,
         .set = [](auto&, auto&, auto& c) { c.setPeriod(DateTime(), DateTime()); },
         .expected =
             QStringLiteral("Не введена начальная дата периода.") + trailer("ZvitReportCustom::setPeriod")},
        {.name = "no begin",
         .language = 1,
         .set = [e](auto&, auto&, auto& c) { c.setPeriod(DateTime(), e); },
         .expected =
             QStringLiteral("Не введена начальная дата периода.") + trailer("ZvitReportCustom::setPeriod")},
        {.name = "no end",
         .language = 1,
         .set = [b](auto&, auto&, auto& c) { c.setPeriod(b, DateTime()); },
         .expected =
             QStringLiteral("Не введена конечная дата периода.") + trailer("ZvitReportCustom::setPeriod")},
        {.name = "end before begin",
         .language = 1,
         .set = [b, e](auto&, auto&, auto& c) { c.setPeriod(e, b); },
         .expected = QStringLiteral("Конечная дата периода не должна быть меньше начальной.") +
                     trailer("ZvitReportCustom::setPeriod")},
        {.name = "end before begin, Ukrainian",
         .language = 2,
         .set = [b, e](auto&, auto&, auto& c) { c.setPeriod(e, b); },
         .expected = QStringLiteral("Кінцева дата періоду не повинна бути меншою за початкову") +
                     trailer("ZvitReportCustom::setPeriod")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfaceLanguage language(c.language);
        // New reports for each case, set to valid periods first, so that a refused setter has
        // something to spoil. The quarter and the month both begin on 1 July 2009.
        ZvitReportQuarter q;
        q.setPeriod(2009, 3);
        ZvitReportMonth m;
        m.setPeriod(2009, 7);
        ZvitReportCustom cu;
        cu.setPeriod(day(3, 3, 2009), day(4, 4, 2009));
        // The text is compared from its start to the position number and again at its end; the
        // number between them is left free.
        const QString text = errorText([&] { c.set(q, m, cu); });
        EXPECT_TRUE(text.startsWith(c.expected)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n"))) << text.toStdString();
        EXPECT_EQ(q.getBeginDate(), day(1, 7, 2009));
        EXPECT_EQ(m.getBeginDate(), day(1, 7, 2009));
        // Both dates are checked because a setter that stored the begin date before it tested the
        // end would leave the period half changed.
        EXPECT_EQ(cu.getBeginDate(), day(3, 3, 2009));
        EXPECT_EQ(cu.getEndDate(), day(4, 4, 2009));
    }
    // The limit of the rule that the end may not be before the begin: equal dates are accepted and
    // give a period of one day.
    ZvitReportCustom oneDay;
    oneDay.setPeriod(b, b);
    EXPECT_EQ(oneDay.getEndDate(), b);
}

// The number that selects the class is the one getRepType returns and the ZVIT_REPORTS row keeps
// as REP_TYPE, so changing the numbering would load stored reports as another type.
TEST(ZvitPeriod, CreateByType) {
    EXPECT_NE(dynamic_cast<ZvitReportQuarter*>(ZvitReportBase::scCreateZvitReport(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZvitReportMonth*>(ZvitReportBase::scCreateZvitReport(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<ZvitReportCustom*>(ZvitReportBase::scCreateZvitReport(2).get()), nullptr);
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        const auto r = ZvitReportBase::scCreateZvitReport(type);
        EXPECT_EQ(r->getRepType(), type);
        EXPECT_EQ(r->getId(), 0);
        EXPECT_TRUE(r->getLodgDate().isZero());
    }
    // The first number past the known types and a negative one are both refused with an error; no
    // null pointer comes back.
    for (int type : {3, -1}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(errorText([&] { ZvitReportBase::scCreateZvitReport(type); })
                        .startsWith(QStringLiteral("Недопустимый тип отчета ") +
                                    trailer("ZvitReportBase::scCreateZvitReport")));
    }
}

// The second operand grows by 3000000000 per line, beyond 32 bits from index 1 on, so a sum kept
// in a narrower type would fail. Line i must give i + 1 + 3000000000 * i.
TEST(ZvitResultsValuesTest, ClearAndSum) {
    ZvitResultsValues a;
    ZvitResultsValues b;
    for (int i = 0; i < ZvitResultsValues::kLineCount; ++i) {
        a.lines[static_cast<size_t>(i)] = i + 1;
        b.lines[static_cast<size_t>(i)] = 3'000'000'000LL * i;
    }
    a.bp120_03 = 45.25f;
    b.bp120_04 = 12.5f;
    const ZvitResultsValues s = ZvitResultsValues::sum(a, b);
    for (int i = 0; i < ZvitResultsValues::kLineCount; ++i)
        EXPECT_EQ(s.lines[static_cast<size_t>(i)], i + 1 + 3'000'000'000LL * i) << i;
    // Rates do not add up, so the sum leaves both at zero although each operand has one set.
    EXPECT_EQ(s.bp120_03, 0.0f);
    EXPECT_EQ(s.bp120_04, 0.0f);
    // BP081 stands at index 18 in the record order, and the loop above stored index + 1 there,
    // hence 19. BP110 at index 44 is the last of the 45 integer lines.
    EXPECT_EQ(a.line(QStringLiteral("BP081")), 19);
    EXPECT_EQ(ZvitResultsValues::indexOf(QStringLiteral("BP110")), 44);
    // Compared with a newly made value, which covers the rates as well as the lines.
    a.clear();
    EXPECT_EQ(a, ZvitResultsValues());
}

// ---- stored reports ---------------------------------------------------------------------------------

class ZvitReportDb : public tolvtest::DbSuite {
protected:
    // Row 1 is the company's current data, which each first save copies. It fills every column
    // that companyColumns joins.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        udb::execSql(
            QStringLiteral("insert into ZVIT_COMPANY (ID, EDR_CD, FULL_NM, REG_NM, POST_CD, REG_PART, "
                           "CITY_NM, STR_NM, BULD_N, "
                           "ICTEL_CD, PHN_N, FAX_N, SN_SVIS, N_SVIS, MN_SVIS, CHACC_SN, CHACC_NM, CHACC_MN, "
                           "SUB_DEP_CNT) values "
                           "(1, '12345678', 'ТОВ «Ломбард Їжак»', 'Київська', '01001', 'Печерський', 'Київ', "
                           "'Хрещатик', '1а', "
                           "'044', '1234567', '7654321', 'Петренко', 'Іван', 'Васильович', 'Коваль', "
                           "'Олена', 'Петрівна', 3)"));
    }
    // Joins the columns into one text so that two rows compare at once. In SQL a single NULL makes
    // the whole joined text NULL, so the comparison means something only while row 1 has a value
    // in each of these columns.
    static QString companyColumns(int id) {
        return scalar(QStringLiteral("select EDR_CD || '|' || FULL_NM || '|' || REG_NM || '|' || POST_CD || "
                                     "'|' || REG_PART "
                                     "|| '|' || CITY_NM || '|' || STR_NM || '|' || BULD_N || '|' || ICTEL_CD "
                                     "|| '|' || PHN_N "
                                     "|| '|' || FAX_N || '|' || SN_SVIS || '|' || N_SVIS || '|' || MN_SVIS "
                                     "|| '|' || CHACC_SN "
                                     "|| '|' || CHACC_NM || '|' || CHACC_MN || '|' || SUB_DEP_CNT from "
                                     "ZVIT_COMPANY where ID = %1")
                          .arg(id))
            .toText();
    }
};

// firstSave returns 0 when it has stored the report, and otherwise the id of the report that
// already holds the period. The counts are taken before, because other tests of the suite leave
// their rows behind.
TEST_F(ZvitReportDb, FirstSaveWritesOneRowInEachTable) {
    const TableRows before = tableRows();
    auto r = quarter(2001, 1);
    r->setLodgDate(day(20, 4, 2001));
    ASSERT_EQ(r->firstSave(), 0);
    ASSERT_GT(r->getId(), 0);
    const QString own = QStringLiteral("ID_REPORT = %1").arg(r->getId());
    EXPECT_EQ(tableRows(),
              (TableRows{before.reports + 1, before.company + 1, before.balance + 1, before.results + 1}));
    EXPECT_EQ(
        rowsOf(QStringLiteral("ZVIT_REPORTS"),
               QStringLiteral("ID = %1 and REP_TYPE = 0 and B_DATE = '2001-01-01' and E_DATE = '2001-03-31' "
                              "and LODG_DATE = '2001-04-20'")
                   .arg(r->getId())),
        1);
    for (const char* table : {"ZVIT_COMPANY", "ZVIT_BALANCE", "ZVIT_RESULTS"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(QLatin1String(table), own), 1);
        // The id the report finds for its child row must be that of the row itself, read here by a
        // query of its own.
        EXPECT_EQ(
            r->getChildRecId(QLatin1String(table)),
            scalar(QStringLiteral("select ID from %1 where %2").arg(QLatin1String(table), own)).toInt());
    }
    // The report has a copy of the company under another id, so later changes to row 1 leave its
    // data alone. The second comparison shows that copying did not alter row 1.
    EXPECT_NE(r->getCompanyRecId(), 1);
    EXPECT_EQ(companyColumns(r->getCompanyRecId()), companyColumns(1));
    EXPECT_EQ(companyColumns(1),
              QStringLiteral("12345678|ТОВ «Ломбард Їжак»|Київська|01001|Печерський|Київ|Хрещатик|"
                             "1а|044|1234567|7654321|Петренко|Іван|Васильович|Коваль|Олена|"
                             "Петрівна|3"));
    // Equal to a new value throughout, lines and rates.
    EXPECT_EQ(r->loadThisResults(), ZvitResultsValues()) << "a new results row reads as zeros";
    // A stored report is not tested or first-saved again.
    EXPECT_TRUE(errorText([&] { r->isRepPeriodBusy(); })
                    .startsWith(QStringLiteral("Функция не должна вызываться для существующего отчета.") +
                                trailer("ZvitReportBase::isRepPeriodBusy")));
    EXPECT_TRUE(errorText([&] {
                    r->firstSave();
                }).startsWith(QStringLiteral("Функция не должна вызываться для существующего отчета.")));
}

// A taken period is an answer and not an error: both the test and the first save return the id of
// the report that has it, the second object keeps id 0, and no table gains a row.
TEST_F(ZvitReportDb, TakenPeriodReturnsItsIdAndWritesNothing) {
    auto first = month(2002, 5);
    ASSERT_EQ(first->firstSave(), 0);
    const TableRows before = tableRows();
    auto second = month(2002, 5);
    EXPECT_EQ(second->isRepPeriodBusy(), first->getId());
    EXPECT_EQ(second->firstSave(), first->getId());
    EXPECT_EQ(second->getId(), 0);
    EXPECT_EQ(tableRows(), before);
    // The same dates under another type are another report.
    auto sameDates = custom(day(1, 5, 2002), day(31, 5, 2002));
    // Type and dates together make a period unique, so a chosen period from 1 to 31 May 2002 may
    // stand beside the month of May 2002.
    EXPECT_EQ(sameDates->isRepPeriodBusy(), 0);
    EXPECT_EQ(sameDates->firstSave(), 0);
    EXPECT_NE(sameDates->getId(), first->getId());
    EXPECT_EQ(tableRows().reports, before.reports + 1);
}

TEST_F(ZvitReportDb, LodgementDateSavedAndLoaded) {
    auto r = custom(day(3, 3, 2003), day(9, 3, 2003));
    ASSERT_EQ(r->firstSave(), 0);
    // Used twice: after the first save without a date, and again after a date was stored and taken
    // away.
    const QString lodgNull = QStringLiteral("ID = %1 and LODG_DATE is null").arg(r->getId());
    EXPECT_EQ(rowsOf(QStringLiteral("ZVIT_REPORTS"), lodgNull), 1) << "no date is stored as NULL";
    EXPECT_TRUE(ZvitReportBase::scLoadZvitReport(r->getId())->getLodgDate().isZero());

    // save writes to the existing row, so it needs a report with an id; the new one at the end of
    // this test is refused.
    r->setLodgDate(day(10, 3, 2003));
    r->save();
    auto loaded = ZvitReportBase::scLoadZvitReport(r->getId());
    EXPECT_EQ(loaded->getLodgDate(), day(10, 3, 2003));
    EXPECT_EQ(loaded->getRepType(), zrtCustom);
    EXPECT_EQ(loaded->getBeginDate(), day(3, 3, 2003));
    EXPECT_EQ(loaded->getEndDate(), day(9, 3, 2003));

    // An empty date has to be written as NULL over the stored one; if save skipped empty dates,
    // the old date would come back on loading.
    loaded->setLodgDate(DateTime());
    loaded->save();
    EXPECT_EQ(rowsOf(QStringLiteral("ZVIT_REPORTS"), lodgNull), 1);
    EXPECT_TRUE(ZvitReportBase::scLoadZvitReport(r->getId())->getLodgDate().isZero());

    auto fresh = quarter(2003, 2);
    EXPECT_TRUE(errorText([&] { fresh->save(); })
                    .startsWith(QStringLiteral("Отчет должен быть не новый (уже сохранен в БД).") +
                                trailer("ZvitReportBase::save")));
}

TEST_F(ZvitReportDb, LoadingFollowsTheStoredBeginDate) {
    // Inserted by hand because a first save could not produce such a row: it would store the
    // quarter's own begin, 1 April, and not 15 May. The fixed id must stay clear of the ids the
    // generator gives out in this database.
    udb::execSql(
        QStringLiteral("insert into ZVIT_REPORTS (ID, REP_TYPE, B_DATE, E_DATE) "
                       "values (900001, 0, '2009-05-15', '2009-05-20')"));
    auto r = ZvitReportBase::scLoadZvitReport(900001);
    auto* q = dynamic_cast<ZvitReportQuarter*>(r.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getYear(), 2009);
    EXPECT_EQ(q->getQuarter(), 2);
    // The loaded quarter covers its whole period, 1 April to 30 June, and not the 15 to 20 May
    // found in the row.
    EXPECT_EQ(r->getBeginDate(), day(1, 4, 2009));
    EXPECT_EQ(r->getEndDate(), day(30, 6, 2009));
    EXPECT_EQ(r->getId(), 900001);
    EXPECT_EQ(r->getCompanyRecId(), 0) << "a row without children";

    udb::execSql(
        QStringLiteral("insert into ZVIT_REPORTS (ID, REP_TYPE, B_DATE, E_DATE) "
                       "values (900002, 1, '2009-11-30', '2009-11-30')"));
    auto* m = dynamic_cast<ZvitReportMonth*>(ZvitReportBase::scLoadZvitReport(900002).get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getMonth(), 11);

    // An id without a row fails when the first needed field is read, so the text speaks of
    // REP_TYPE and not of a missing report. Only its beginning is compared.
    const QString text = errorText([] { ZvitReportBase::scLoadZvitReport(987654); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("field 'REP_TYPE' not exist\n\nFunc: ")))
        << text.toStdString();
}

// The test deletes just the row in ZVIT_REPORTS; the child rows go with it in the database itself,
// with no help from the report object.
TEST_F(ZvitReportDb, DeletingAReportRemovesItsChildRows) {
    auto r = quarter(2004, 3);
    ASSERT_EQ(r->firstSave(), 0);
    const TableRows before = tableRows();
    udb::execSql(QStringLiteral("Delete from ZVIT_REPORTS where id = %1").arg(r->getId()));
    EXPECT_EQ(tableRows(),
              (TableRows{before.reports - 1, before.company - 1, before.balance - 1, before.results - 1}));
    // The object still has its id, but the child ids are looked up in the tables and come back as
    // 0.
    for (const char* table : {"ZVIT_COMPANY", "ZVIT_BALANCE", "ZVIT_RESULTS"})
        EXPECT_EQ(r->getChildRecId(QLatin1String(table)), 0) << table;
}

// Reads back a first, a middle and the last of the integer lines, one of them negative, and the
// two rates, which are stored beside the lines and written here by a separate statement.
TEST_F(ZvitReportDb, OwnResultsNeedTheirRow) {
    auto r = month(2005, 8);
    storeWithLines(*r, {{"BP010", 123456}, {"BP099", -7}, {"BP110", 4}});
    udb::execSql(
        QStringLiteral("update ZVIT_RESULTS set BP120_03 = 45.25, BP120_04 = 39.5 where ID_REPORT = %1")
            .arg(r->getId()));
    const ZvitResultsValues v = r->loadThisResults();
    EXPECT_EQ(v.line(QStringLiteral("BP010")), 123456);
    EXPECT_EQ(v.line(QStringLiteral("BP099")), -7);
    EXPECT_EQ(v.line(QStringLiteral("BP110")), 4);
    EXPECT_EQ(v.bp120_03, 45.25f);
    EXPECT_EQ(v.bp120_04, 39.5f);

    // Without the results row, loading is an error and not a set of zeros, so a lost row cannot
    // pass for an empty report.
    udb::execSql(QStringLiteral("delete from ZVIT_RESULTS where ID_REPORT = %1").arg(r->getId()));
    EXPECT_TRUE(errorText([&] { r->loadThisResults(); })
                    .startsWith(QStringLiteral("Невозможно загрузить информацию о результатах ") +
                                trailer("ZvitReportBase::loadThisResults")));
}

// Values since 1 January: the same type's reports of the year that begin before this one.
TEST_F(ZvitReportDb, EarlierReportsOfTheYearAndType) {
    // Only the first two quarters may count for a quarter of 2010. The others are near misses: the
    // quarter of 2009 has another year, the months and the chosen period another type. Their
    // amounts are distinct, so a wrong sum shows which report slipped in.
    storeWithLines(*quarter(2010, 1), {{"BP010", 170000}, {"BP100", 2}});
    storeWithLines(*quarter(2010, 2), {{"BP010", 100000}, {"BP100", 1}});
    storeWithLines(*quarter(2009, 4), {{"BP010", 999999}});
    storeWithLines(*month(2010, 4), {{"BP010", 55555}});
    storeWithLines(*custom(day(1, 1, 2010), day(30, 6, 2010)), {{"BP010", 777777}});
    storeWithLines(*month(2010, 1), {{"BP100", 3}});
    storeWithLines(*month(2010, 2), {{"BP100", 4}});

    struct Case {
        const char* name;
        std::function<std::unique_ptr<ZvitReportBase>()> make;
        qint64 bp010;
        qint64 bp100;
    };
    // Q3 gets 170000 + 100000 = 270000 and 2 + 1 = 3; Q4 gets the same, as no third quarter is
    // stored. March has 3 + 4 = 7 from January and February, and May adds April's 55555. Q1 and
    // January are stored themselves and still get zeros, so a report does not count itself.
    const Case cases[] = {
        {.name = "Q3 2010", .make = [] { return quarter(2010, 3); }, .bp010 = 270000, .bp100 = 3},
        {.name = "Q4 2010", .make = [] { return quarter(2010, 4); }, .bp010 = 270000, .bp100 = 3},
        {.name = "Q1 2010", .make = [] { return quarter(2010, 1); }, .bp010 = 0, .bp100 = 0},
        {.name = "January 2010", .make = [] { return month(2010, 1); }, .bp010 = 0, .bp100 = 0},
        {.name = "March 2010", .make = [] { return month(2010, 3); }, .bp010 = 0, .bp100 = 7},
        {.name = "May 2010", .make = [] { return month(2010, 5); }, .bp010 = 55555, .bp100 = 7},
        {.name = "chosen period",
         .make = [] { return custom(day(1, 7, 2010), day(31, 7, 2010)); },
         .bp010 = 0,
         .bp100 = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reports asked here are new objects that were not saved, so the sums depend on type
        // and begin date and not on an id.
        const ZvitResultsValues prev = c.make()->loadPrevResults();
        ZvitResultsValues expected;
        expected.line(QStringLiteral("BP010")) = c.bp010;
        expected.line(QStringLiteral("BP100")) = c.bp100;
        // Comparing the whole value also requires zeros in the lines not named in the case and in
        // both rates.
        EXPECT_EQ(prev, expected);
    }
}

// A custom report's sums are zeros without a read: they come even with no database at all.
TEST(ZvitPeriod, ChosenPeriodHasNoEarlierReports) {
    fb::Database* installed = nullptr;
    // Asking for the database throws when none is installed, as when this test runs alone; the
    // pointer then stays null and null is put back at the end.
    try {
        installed = TolvMain::getZarvelDb();
    } catch (const core::Exception&) {
    }
    TolvMain::setZarvelDb(nullptr);
    EXPECT_EQ(custom(day(1, 1, 2010), day(2, 2, 2010))->loadPrevResults(), ZvitResultsValues());
    // errorText gives "<no error>" when nothing was thrown. A quarter must fail here, which proves
    // that the database is really out of reach and the check above means something.
    EXPECT_FALSE(errorText([] { quarter(2010, 2)->loadPrevResults(); }) == QStringLiteral("<no error>"))
        << "the others read the database";
    // The database is shared by the process, so the suites that follow need it back.
    TolvMain::setZarvelDb(installed);
}

// Two workstations pass the uniqueness test for one period at once: the second insert is refused by the
// database, and the report hands back the other's id as if its test had found it.
TEST_F(ZvitReportDb, PeriodStoredMeanwhileByAnotherWorkstation) {
    // A second connection to the same database file stands for the other workstation.
    fb::Database other(testDb().path());
    other.open();
    int otherId = 0;
    // The hook runs inside firstSave, after the period was found free and before the insert. In
    // that gap it stores the same quarter over the other connection, by exchanging the database
    // that all reports use.
    ZvitReportBase::setFirstSaveGapHook([&] {
        fb::Database* own = TolvMain::getZarvelDb();
        TolvMain::setZarvelDb(&other);
        auto r = quarter(2006, 2);
        const int taken = r->firstSave();
        otherId = r->getId();
        // Put back before the assertion, which leaves the hook at once when it fails and would
        // otherwise keep the other connection installed.
        TolvMain::setZarvelDb(own);
        ASSERT_EQ(taken, 0);
    });
    auto r = quarter(2006, 2);
    const TableRows before = tableRows();
    // Neither 0 nor a possible id, so a first save that ended in an error cannot look like a
    // result.
    int result = -1;
    const QString text = errorText([&] { result = r->firstSave(); });
    EXPECT_EQ(text, QStringLiteral("<no error>"));
    // An assertion that fails inside the hook leaves only the hook, so the test checks here that
    // the other workstation did store its report.
    ASSERT_GT(otherId, 0);
    EXPECT_EQ(result, otherId);
    EXPECT_EQ(r->getId(), 0);
    EXPECT_EQ(tableRows(),
              (TableRows{before.reports + 1, before.company + 1, before.balance + 1, before.results + 1}))
        << "the other workstation's rows only";
    EXPECT_EQ(
        rowsOf(QStringLiteral("ZVIT_REPORTS"), QStringLiteral("B_DATE = '2006-04-01' and REP_TYPE = 0")), 1);
    // Asked through the connection whose insert was refused: it must still work and see the row
    // the other one stored.
    EXPECT_EQ(quarter(2006, 2)->isRepPeriodBusy(), otherId) << "the period test works on";
    other.close();
}

// ---- first saves that cannot copy or insert ---------------------------------------------------------

// Own database: row 1 of the company is missing, and a trigger refuses results rows on request.
class ZvitReportFaults : public tolvtest::DbSuite {
protected:
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        // The exception comes first, as the trigger names it. The trigger is always active but
        // refuses only while the session variable is '1', so faults can be switched on and off
        // without changing the schema.
        udb::execSql(QStringLiteral("create exception E_TEST_RESULTS 'results row refused'"));
        udb::execSql(QStringLiteral(
            "create trigger TEST_ZVIT_RESULTS_REFUSE for ZVIT_RESULTS active before insert position 10 as "
            "begin if (rdb$get_context('USER_SESSION', 'REFUSE_RESULTS') = '1') then exception "
            "E_TEST_RESULTS; "
            "end"));
    }
    // A test may give the company its row 1 and refuse results rows: the suite's database goes on
    // without either.
    void TearDown() override {
        // Switched off here as well as in the test, because a test that stops early would leave
        // the refusal on for the next one.
        refuseResults(false);
        // WithoutCompanyRowOneNoCompanyCopy needs row 1 to be absent, whichever order the tests
        // run in.
        udb::execSql(QStringLiteral("delete from ZVIT_COMPANY where ID = 1"));
    }
    static void refuseResults(bool on) {
        // The function that sets the variable can be called through a select, hence scalar. A
        // USER_SESSION variable belongs to one connection, so it must be set on the one that
        // firstSave uses.
        scalar(
            QStringLiteral("select rdb$set_context('USER_SESSION', 'REFUSE_RESULTS', '%1') from rdb$database")
                .arg(on ? 1 : 0));
    }
};

// A missing row 1 does not stop a first save: the report and its balance and results rows are
// stored, there is just no company copy, and its id reads as 0.
TEST_F(ZvitReportFaults, WithoutCompanyRowOneNoCompanyCopy) {
    ASSERT_EQ(rowsOf(QStringLiteral("ZVIT_COMPANY"), QStringLiteral("ID = 1")), 0);
    auto r = month(2007, 6);
    ASSERT_EQ(r->firstSave(), 0);
    EXPECT_EQ(r->getCompanyRecId(), 0);
    EXPECT_GT(r->getBalanceRecId(), 0);
    EXPECT_GT(r->getResultsRecId(), 0);
}

TEST_F(ZvitReportFaults, FailedResultsInsertLeavesNothing) {
    // Row 1 lets the company copy succeed, so a row of that table too has to be undone when the
    // results row is refused. It is inserted before the counts are taken and is part of them.
    udb::execSql(QStringLiteral("insert into ZVIT_COMPANY (ID, FULL_NM) values (1, 'Ломбард')"));
    const TableRows before = tableRows();
    // An increment of 0 reads the generator without moving it.
    const int generatorBefore =
        scalar(QStringLiteral("select gen_id(GEN_ZVIT_REPORTS_ID, 0) from rdb$database")).toInt();
    auto r = quarter(2008, 1);
    refuseResults(true);
    const QString text = errorText([&] { r->firstSave(); });
    refuseResults(false);
    EXPECT_TRUE(text.contains(QStringLiteral("results row refused"))) << text.toStdString();
    // The id taken for the failed save must not stay in the object: with it the report would pass
    // for stored, and the second attempt below would be refused.
    EXPECT_EQ(r->getId(), 0) << "the report stays new";
    EXPECT_EQ(tableRows(), before);
    // Firebird's generators stand outside transactions, so undoing the rows leaves the number used
    // up. A gap in the ids after a failed save is normal.
    EXPECT_EQ(scalar(QStringLiteral("select gen_id(GEN_ZVIT_REPORTS_ID, 0) from rdb$database")).toInt(),
              generatorBefore + 1)
        << "the id taken is not given back";
    // The same report stores once the fault is gone.
    EXPECT_EQ(r->firstSave(), 0);
    // The counts from before the failure still serve as the base, since the failed attempt added
    // nothing.
    EXPECT_EQ(tableRows(),
              (TableRows{before.reports + 1, before.company + 1, before.balance + 1, before.results + 1}));
}

}  // namespace
