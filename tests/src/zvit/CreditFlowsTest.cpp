// Credits through the program's units, a month under each order method (the first with a register that
// records its receipts, the second without one): a forced change of an earlier payment up, a contract's
// rate lowered after its interest was paid (to a credit smaller than the debt and to one larger), the
// closings (with a charged service and without), a sale. Then what reads the stored rows: the book of the
// month, the payments' reports, the closed contracts, the operations list and the regulatory quarter,
// each figure against a hand computation, in both interface languages.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include "tests/src/zvit/CreditSuite.h"
#include "u_Sale.h"
#include "u_ToSale.h"

namespace {

using namespace credittest;
using TolvReports::PenaltyReportsData;
using TolvReports::PeriodChoice;
using TolvReports::PeriodReport;
using TolvZvit::ResultsCalulator;

// Every contract of a month starts on its first day with a 30-day term, a penalty of 1 % a day after it
// and no storage fee; the payments fall on day 10, the closings and the putting on sale on day 11 (its
// day not counted), the sale on day 12. By hand:
//  A 10,000.00 at 36 % for the term, 120.00 a day: 1,200.00 of interest owed on day 10 is paid by 500.00
//    and 700.00; the first is raised to 1,200.00 by a forced change, so 700.00 stands paid ahead. Its
//    closing takes 10,000.00 less the 700.00 counted, 9,300.00, and a closing service of 30.00.
//  B 10,000.00 at 36 %: 1,200.00 paid on day 10, the rate then lowered to 12 % (40.00 a day, 400.00 for
//    the ten days): 800.00 stands paid ahead; the closing takes 9,200.00 and no service.
//  C 500.00 at 360 % (60.00 a day): 600.00 paid on day 10, the rate lowered to 36 % (6.00 a day, 60.00):
//    540.00 paid ahead, 40.00 more than the principal. The manager's closing takes nothing for the debt,
//    takes the 30.00 service and pays 40.00 back.
//  D as B, put on sale on day 11 at the debt, 9,200.00, and sold on day 12 for it.
constexpr qint64 kService = 3000;
constexpr qint64 kBack = 4000;

struct Month {
    CalculationMethod method;
    DateTime first;
    bool withRegister;
    int a = 0, b = 0, c = 0, d = 0;
    QStringList receipts;  // what the register was asked for, in order, with the services' sums
    DateTime day(int n) const { return first.addDays(n - 1); }
    DateTime last() const {
        const QDate d = first.date();
        return DateTime::encode(d.year(), d.month(), d.daysInMonth());
    }
};

class CreditFlows : public CreditSuite {
protected:
    // The two months of a test, in a year of its own (the suite's tests share the database, and each
    // test's set-up clears the services): February under the summary method with a register, March under
    // the detailed method without one; both in the year's first quarter.
    std::vector<Month> months(int year) {
        return {flows({CalculationMethod::Summary, DateTime::encode(year, 2, 1), true}, 1),
                flows({CalculationMethod::Detail, DateTime::encode(year, 3, 1), false}, 2)};
    }

    int contract(const Month& m, const char* letter, int n, qint64 loan, int perc) {
        return CreditSuite::contract(
            m.first, QStringLiteral("%1-%2.%3").arg(QLatin1String(letter)).arg(n).arg(m.first.date().year()),
            loan, perc);
    }

    Month flows(Month m, int n) {
        SCOPED_TRACE(m.first.date().toString().toStdString());
        cashtest::ScopedCalculationMethod method(m.method);
        RecordingRegister register_;
        RecordingRegister* fr = m.withRegister ? &register_ : nullptr;
        const auto asked = [&] {
            if (!fr) return;
            m.receipts << receiptsOf(*fr);
            fr->calls.clear();
            fr->services.clear();
        };
        m.a = contract(m, "A", n, 1000000, 3600);
        m.b = contract(m, "B", n, 1000000, 3600);
        m.c = contract(m, "C", n, 50000, 36000);
        m.d = contract(m, "D", n, 1000000, 3600);
        const DateTime tenth = m.day(10), eleventh = m.day(11), twelfth = m.day(12);
        // Day 10: 120.00 a day for ten days on A, B and D, 60.00 a day on C.
        pay(m.a, tenth, 500.00, fr, 50000);
        asked();
        pay(m.a, tenth, 700.00, fr, 70000);
        asked();
        raise(lastOperation(m.a) - 1, 1200.00);
        pay(m.b, tenth, 1200.00, fr, 120000);
        asked();
        pay(m.c, tenth, 600.00, fr, 60000);
        asked();
        pay(m.d, tenth, 1200.00, fr, 120000);
        asked();
        lowerRate(m.b, tenth, 12);
        lowerRate(m.c, tenth, 36);
        lowerRate(m.d, tenth, 12);
        // Day 11: the closings, A and C with the closing service, B without it.
        const int fee = newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("30"), true, 91);
        close(m.a, eleventh, fr, {.base = 1000000, .perc = -70000}, 0);
        asked();
        close(m.c, eleventh, fr, {.base = 50000, .perc = 6000 - 60000}, kBack);
        asked();
        udb::execSql(QStringLiteral("update DIR_ADD_SERVICES set IS_ACTIVE = 0 where ID = %1").arg(fee));
        close(m.b, eleventh, fr, {.base = 1000000, .perc = 40000 - 120000}, 0);
        asked();
        // D goes on sale at its debt of day 10, and is sold for it on day 12.
        {
            ToSale toSale(&testDb().db(), config->getContracts());
            toSale.open(m.d, eleventh);
            toSale.setIncludeCurDay(false);
            EXPECT_EQ(toSale.debt(), (DebtSums{1000000, -80000, 0, 0, toSale.debt().debtDays}));
            toSale.setPrice(9200.00);
            toSale.save();
        }
        if (fr) fr->date = twelfth;
        Sale sale(&testDb().db(), config->getContracts());
        sale.open(m.d, twelfth, fr);
        sale.setSum(9200.00);
        EXPECT_EQ(sale.save(), Sale::SaveResult::Saved);
        asked();
        EXPECT_EQ(contractState(m.d), csSALED);
        return m;
    }

    static PeriodChoice monthChoice(const Month& m, int language) {
        return {.begin = m.first,
                .end = m.last(),
                .filialId = FilialsDir::scGetCurentFilialId(),
                .language = language};
    }
};

// The receipts hold the money that came in, services included; the cash book takes it in: the money
// back leaves on the expense order the manager is offered, not on the closing's day's receipts.
TEST_F(CreditFlows, TheRegisterAndTheCashBookTakeTheMoneyIn) {
    const std::vector<Month> made = months(2018);
    const Month& february = made[0];
    EXPECT_EQ(february.receipts, (QStringList{"pay 0 0 50000 0", "pay 0 0 70000 0", "pay 0 0 120000 0",
                                              "pay 0 0 60000 0", "pay 0 0 120000 0", "pay 930000 0 0 0+3000",
                                              "pay 0 0 0 0+3000", "pay 920000 0 0 0", "sale 920000"}));
    for (const Month& m : made) {
        SCOPED_TRACE(m.first.date().toString().toStdString());
        // Day 10: A 1,200.00 and 700.00 (the first raised), B, C and D 1,200.00, 600.00, 1,200.00.
        EXPECT_EQ(book(m.day(10)),
                  std::make_pair(qint64(120000 + 70000 + 120000 + 60000 + 120000), qint64(0)));
        // Day 11: A 9,300.00 and its service, C its service alone, B 9,200.00.
        EXPECT_EQ(book(m.day(11)), std::make_pair(qint64(930000 + kService + kService + 920000), qint64(0)));
        EXPECT_EQ(book(m.day(12)), std::make_pair(qint64(920000), qint64(0)));
        // The stored rows stay as the closings split the debts.
        EXPECT_EQ(
            tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM from PENALTY_OPERATIONS where OP_ID = %1")
                          .arg(lastOperation(m.c))),
            QStringLiteral("50000,-54000"));
    }
}

struct BookLine {
    QString date, name, sum;
    friend bool operator==(const BookLine&, const BookLine&) = default;
};
void PrintTo(const BookLine& l, std::ostream* out) {
    *out << l.date.toStdString() << ' ' << l.name.toStdString() << ' ' << l.sum.toStdString();
}

// The book prints each line's amount above zero: the money each operation took in, a credit counted in
// the orders' words and with no amount (no money moved for it), the money paid back as paid back, the
// sale; in the language of the interface.
TEST_F(CreditFlows, TheBookOfTheMonthPrintsTheMoneyInBothLanguages) {
    const std::vector<Month> made = months(2019);
    const struct {
        int language;
        QString interest, redemption, sale, creditA, creditB, creditC, back;
    } languages[] = {
        {1, "Оплата процентов", "Выкуп", "Реализация", "Зачтена переплата процентов 700.00",
         "Зачтена переплата процентов 800.00", "Зачтена переплата процентов 540.00",
         "Излишек переплаты возвращён клиенту"},
        {2, "Сплата відсотків", "Викуп", "Реалізація", "Зараховано переплату відсотків 700.00",
         "Зараховано переплату відсотків 800.00", "Зараховано переплату відсотків 540.00",
         "Надлишок переплати повернуто клієнту"},
    };
    for (const auto& l : languages) {
        setLanguage(l.language);
        for (const Month& m : made) {
            SCOPED_TRACE(std::to_string(l.language) + " " + m.first.date().toString().toStdString());
            const QString d10 = m.day(10).date().toString(QStringLiteral("dd.MM.yyyy"));
            const QString d11 = m.day(11).date().toString(QStringLiteral("dd.MM.yyyy"));
            const QString d12 = m.day(12).date().toString(QStringLiteral("dd.MM.yyyy"));
            const std::map<int, std::vector<BookLine>> expected = {
                {m.a,
                 {{d10, l.interest, "1200.00"},
                  {d10, l.interest, "700.00"},
                  {d11, l.redemption, "9300.00"},
                  {d11, l.creditA, ""}}},
                {m.b, {{d10, l.interest, "1200.00"}, {d11, l.redemption, "9200.00"}, {d11, l.creditB, ""}}},
                {m.c, {{d10, l.interest, "600.00"}, {d11, l.creditC, ""}, {d11, l.back, "40.00"}}},
                {m.d, {{d10, l.interest, "1200.00"}, {d12, l.sale, "9200.00"}}},
            };
            TolvReports::TDMReps module;
            TolvReports::RepBookOps::prepare(nullptr, module.mBO1, module.mBO2, m.first, m.last(), 0);
            std::map<int, std::vector<BookLine>> shown;
            data::MemTable& contracts = module.mBO1;
            for (contracts.first(); !contracts.eof(); contracts.next()) {
                std::vector<BookLine>& lines = shown[contracts.fieldByName(QStringLiteral("id")).asInteger()];
                data::MemTable& ops = module.mBO2;
                for (ops.first(); !ops.eof(); ops.next()) {
                    const data::Field& sum = ops.fieldByName(QStringLiteral("opSum"));
                    lines.push_back({ops.fieldByName(QStringLiteral("opDate"))
                                         .asDateTime()
                                         .date()
                                         .toString(QStringLiteral("dd.MM.yyyy")),
                                     ops.fieldByName(QStringLiteral("opName")).asString(),
                                     sum.isNull() ? QString() : QString::number(sum.asFloat(), 'f', 2)});
                    if (!sum.isNull()) {
                        EXPECT_GT(sum.asFloat(), 0.0) << "no line below zero";
                    }
                }
            }
            EXPECT_EQ(shown, expected);
        }
    }
    // Printed and read back: the credit's words without an amount, the money back with its own.
    setLanguage(2);
    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showBookOps(made[0].first, made[0].last(), 0));
    const QString text = preporttest::pdfText(launches.lastPdf()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Книга операцій"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Зараховано переплату відсотків 540.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Надлишок переплати повернуто клієнту 40.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("-700.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("-540.00")));
}

// The payments' reports take each payment's money in (a closing's parts less the credit it counted, none
// below zero), name the credit under its row and the money it paid back apart: the day's and the
// month's totals are the cash book's money in, and the money paid back is the 40.00 of C.
TEST_F(CreditFlows, ThePaymentsReportsTotalTheMoneyInAndOut) {
    const std::vector<Month> made = months(2020);
    for (const Month& m : made) {
        SCOPED_TRACE(m.first.date().toString().toStdString());
        const PeriodChoice choice = monthChoice(m, 1);
        std::vector<TolvReports::RepPeriodPercDet::Row> rows;
        TolvReports::RepPeriodPercDet::build(rows, 0, choice.begin, choice.end, choice.filialId);
        double back = 0;
        for (const auto& row : rows) {
            const DateTime day = row.at(QStringLiteral("OP_DATE")).toDateTime();
            double in = 0;
            for (const char* key : {"O_BASE_SUM", "O_STORAGE_SUM", "O_SUM", "O_PENALTY_SUM", "A_SERV_SUM"}) {
                const double part = row.at(QLatin1String(key)).toDouble();
                EXPECT_GE(part, 0.0) << key;
                in += part;
            }
            back += row.at(QStringLiteral("O_MONEY_BACK")).toDouble();
            // The sale of day 12 is no payment: its order is the day's only money.
            if (day != m.day(12)) {
                EXPECT_EQ(qRound64(in * 100), book(day).first) << day.date().toString().toStdString();
            }
        }
        EXPECT_DOUBLE_EQ(back, 40.00);
        const auto at = [&rows](DateTime day) {
            for (const auto& row : rows)
                if (row.at(QStringLiteral("OP_DATE")).toDateTime() == day) return row;
            return TolvReports::RepPeriodPercDet::Row{};
        };
        EXPECT_DOUBLE_EQ(at(m.day(11)).at(QStringLiteral("O_BASE_SUM")).toDouble(), 9300.00 + 9200.00);
        EXPECT_DOUBLE_EQ(at(m.day(11)).at(QStringLiteral("O_SUM")).toDouble(), 0.00);
        EXPECT_DOUBLE_EQ(at(m.day(10)).at(QStringLiteral("O_SUM")).toDouble(),
                         1200.00 + 700.00 + 1200.00 + 600.00 + 1200.00);

        // The detail, a row per payment.
        PenaltyReportsData reports;
        reports.build(PeriodReport::PercDet, choice);
        // By contract, in text order: "<principal> <interest> <services> <money back> <note>".
        std::map<int, QStringList> detail;
        fb::Query& q = reports.PeriodPercDetQuery;
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            core::Variant v;
            QStringList cells;
            for (const char* field : {"O_BASE_SUM", "O_SUM", "O_SERVICE_SUM", "O_MONEY_BACK"}) {
                reports.periodPercDetED.onFieldValue(QLatin1String(field), v);
                cells << QString::number(v.toDouble(), 'f', 2);
            }
            reports.periodPercDetED.onFieldValue(QStringLiteral("CREDIT_NOTE"), v);
            cells << v.toText();
            detail[q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()] << cells.join(u' ');
        }
        for (auto& [id, cells] : detail) cells.sort();
        EXPECT_EQ(detail[m.a], (QStringList{"0.00 1200.00 0.00 0.00 ", "0.00 700.00 0.00 0.00 ",
                                            "9300.00 0.00 30.00 0.00 зачтена переплата процентов 700.00"}));
        EXPECT_EQ(detail[m.b], (QStringList{"0.00 1200.00 0.00 0.00 ",
                                            "9200.00 0.00 0.00 0.00 зачтена переплата процентов 800.00"}));
        EXPECT_EQ(detail[m.c],
                  (QStringList{"0.00 0.00 30.00 40.00 зачтена переплата процентов 540.00; излишек "
                               "переплаты возвращён клиенту 40.00",
                               "0.00 600.00 0.00 0.00 "}));
        EXPECT_EQ(detail[m.d], (QStringList{"0.00 1200.00 0.00 0.00 "}));
    }
    // Printed in each language: the credit under its row, the money paid back apart under the totals.
    const struct {
        int language;
        QString note, day, month;
    } languages[] = {
        {1, "зачтена переплата процентов 540.00; излишек переплаты возвращён клиенту 40.00",
         "Излишек переплаты возвращён клиентам: 40.00", "Итого"},
        {2, "зараховано переплату відсотків 540.00; надлишок переплати повернуто клієнту 40.00",
         "Надлишок переплати повернуто клієнтам: 40.00", "Разом"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        PenaltyReportsData reports;
        reports.loadTemplates(QStringLiteral(":/reports"), l.language);
        const QString detail =
            printed(reports.build(PeriodReport::PercDet, monthChoice(made[0], l.language)));
        EXPECT_TRUE(detail.contains(l.note)) << detail.toStdString();
        // The day's footer, the branch's and the report's.
        EXPECT_EQ(detail.count(l.day), 3) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("18 500.00"))) << "the principal taken in on day 11";
        EXPECT_FALSE(detail.contains(QStringLiteral("-540.00")));
        const QString summary = printed(reports.build(PeriodReport::Perc, monthChoice(made[0], l.language)));
        EXPECT_EQ(summary.count(l.day), 3) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("18 500.00"))) << summary.toStdString();
    }
}

// The closed contracts print what each closing took in, the credit and the money paid back under it, and
// the money paid back apart under the totals; the principal before closing stays the contract's.
TEST_F(CreditFlows, TheClosedContractsPrintWhatTheClosingsTookInAndPaidBack) {
    const std::vector<Month> made = months(2021);
    for (const Month& m : made) {
        SCOPED_TRACE(m.first.date().toString().toStdString());
        PenaltyReportsData reports;
        reports.build(PeriodReport::Closed, monthChoice(m, 1));
        std::map<int, QString> rows;
        fb::Query& q = reports.closed2Query;
        for (q.first(); !q.eof(); q.next()) {
            reports.masterRowChanged(QStringLiteral("closed2Query2"));
            QStringList cells;
            for (const char* name : {"O_BEFORE_SUM", "O_SUM", "O_PERC", "O_SERVICE_SUM", "O_MONEY_BACK"}) {
                core::Variant v;
                EXPECT_TRUE(reports.closedVariable(QLatin1String(name), v)) << name;
                cells << QString::number(v.toDouble(), 'f', 2);
            }
            rows[q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()] = cells.join(u' ');
        }
        EXPECT_EQ(rows, (std::map<int, QString>{{m.a, "10000.00 9300.00 0.00 30.00 0.00"},
                                                {m.b, "10000.00 9200.00 0.00 0.00 0.00"},
                                                {m.c, "500.00 0.00 0.00 30.00 40.00"}}));
    }
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        PenaltyReportsData reports;
        reports.loadTemplates(QStringLiteral(":/reports"), language);
        const QString text = printed(reports.build(PeriodReport::Closed, monthChoice(made[1], language)));
        EXPECT_TRUE(text.contains(language == 1
                                      ? QStringLiteral("Излишек переплаты возвращён клиентам: 40.00")
                                      : QStringLiteral("Надлишок переплати повернуто клієнтам: 40.00")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(language == 1 ? QStringLiteral("зачтена переплата процентов 800.00")
                                                : QStringLiteral("зараховано переплату відсотків 800.00")));
        EXPECT_FALSE(text.contains(QStringLiteral("-800.00")));
    }
}

// The main window's operations list shows what each closing took in, none below zero, and names the
// credit and the money paid back after the closing's own note, in the interface language; the stored
// values are read as they are, and a payment of no credit shows as it did.
TEST_F(CreditFlows, TheOperationsListShowsTheMoneyAndNamesTheCredit) {
    const std::vector<Month> made = months(2022);
    const Month& m = made[0];
    TPenaltyOperations* ops = config->getOperations();
    const struct {
        int language;
        QString a, c;
    } languages[] = {
        {1, "зачтена переплата процентов 700.00",
         "зачтена переплата процентов 540.00; излишек переплаты возвращён клиенту 40.00"},
        {2, "зараховано переплату відсотків 700.00",
         "зараховано переплату відсотків 540.00; надлишок переплати повернуто клієнту 40.00"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        setLanguage(l.language);
        const struct {
            int contract;
            QString base, perc, words;
        } closings[] = {{m.a, "9300.00", "0.00", l.a}, {m.c, "0.00", "0.00", l.c}};
        for (const auto& c : closings) {
            ops->setContractId(c.contract);
            ops->reopen();
            data::Dataset& rows = *ops->getDataSet();
            rows.last();
            EXPECT_EQ(rows.fieldByName(QStringLiteral("OP_SUM")).displayText(), c.base);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("OP_PERC_SUM")).displayText(), c.perc);
            EXPECT_LT(rows.fieldByName(QStringLiteral("OP_PERC_SUM")).asInteger(), 0) << "stored as it was";
            // The closing's own note, stored in the language of its day, then the words.
            const QString note = rows.fieldByName(QStringLiteral("OP_INFO")).asString();
            EXPECT_EQ(note, QStringLiteral("Закрытие договора"));
            EXPECT_EQ(rows.fieldByName(QStringLiteral("OP_INFO")).displayText(),
                      note + QStringLiteral("; ") + c.words);
            rows.first();
            // The grid reads each row's cells with another row current: the closing's cells stay its own.
            const int closing = rows.recordCount() - 1;
            EXPECT_EQ(rows.textAt(closing, rows.fieldByName(QStringLiteral("OP_SUM")).index(), true), c.base);
            EXPECT_EQ(rows.textAt(closing, rows.fieldByName(QStringLiteral("OP_INFO")).index(), true),
                      note + QStringLiteral("; ") + c.words);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("OP_PERC_SUM")).displayText(),
                      c.contract == m.c ? QStringLiteral("600.00") : QStringLiteral("1200.00"));
            EXPECT_EQ(rows.fieldByName(QStringLiteral("OP_INFO")).displayText(),
                      rows.fieldByName(QStringLiteral("OP_INFO")).asString());
        }
    }
    ops->close();
}

// The regulatory quarter counts the closings' money paid back beside the sales' under BP070; its
// principal and interest lines keep their sums, a credit netting in the quarter it is counted. Over the
// contracts' lives nothing is counted twice or never received: the principal is the loans, the interest
// is what the contracts accrued, and the income lines less the money paid back are the money taken in.
TEST_F(CreditFlows, TheQuarterCountsTheMoneyBackAndEachSumOnce) {
    const std::vector<Month> made = months(2023);
    ResultsCalulator calc;
    calc.calc(DateTime::encode(2023, 1, 1), DateTime::encode(2023, 3, 31));
    // Per month: loans A, B, D 10,000.00 and C 500.00.
    EXPECT_EQ(calc.result(QStringLiteral("TOTAL_SUM")), 2 * (3 * 1000000 + 50000));
    // The closings' principal as stored (A, B, C) and the sale's (D): the loans, each once.
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_BASE_SUM")), 2 * (3 * 1000000 + 50000));
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_SALE_BASE_SUM")), 2 * 1000000);
    // Interest: A 1,900.00 less 700.00, B 1,200.00 less 800.00, C 600.00 less 540.00, D 1,200.00 less the
    // sale's 800.00: the 1,200.00, 400.00, 60.00 and 400.00 the contracts accrued.
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_PERC_SUM")), 2 * (120000 + 40000 + 6000 + 40000));
    EXPECT_EQ(calc.result(QStringLiteral("INCOME_SALE_PERC_SUM")), 2 * -80000);
    EXPECT_EQ(calc.result(QStringLiteral("CALCULATED_PERC_SUM")),
              calc.result(QStringLiteral("INCOME_PERC_SUM")));
    // BP070: the money C's closings paid back; the sale paid nothing back.
    EXPECT_EQ(calc.result(QStringLiteral("MONEY_BACK_SUM")), 2 * kBack);
    EXPECT_EQ(calc.getSalesSum(ResultsCalulator::skMoneyBack), 0);
    // The income lines are the money taken in for the debts (day 10's payments, the closings, the sale)
    // less the money paid back.
    const qint64 in = 2 * ((120000 + 70000 + 120000 + 60000 + 120000) + (930000 + 920000) + 920000);
    EXPECT_EQ(
        calc.result(QStringLiteral("INCOME_BASE_SUM")) + calc.result(QStringLiteral("INCOME_PERC_SUM")) +
            calc.result(QStringLiteral("INCOME_PENALTY_SUM")) + calc.result(QStringLiteral("STORAGE_PROFIT")),
        in - calc.result(QStringLiteral("MONEY_BACK_SUM")));
    // Each month alone counts its own, nothing of the other.
    ResultsCalulator march;
    march.calc(DateTime::encode(2023, 3, 1), DateTime::encode(2023, 3, 31));
    EXPECT_EQ(march.result(QStringLiteral("MONEY_BACK_SUM")), kBack);
    EXPECT_EQ(march.result(QStringLiteral("INCOME_PERC_SUM")), 120000 + 40000 + 6000 + 40000);
}

}  // namespace
