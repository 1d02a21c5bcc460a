// The reports that sum a contract's operations over a period (the management report, the general report
// with its period interest detail), the book and the branch statement, over flows of a charge paid ahead
// across a month's end, under each order method (the first with a register that records its receipts,
// the second without one), and a sale that pays money back: each figure against a hand computation from
// the money that moved, in both interface languages, the printed reports read back; and the same reports
// at the head office after it imported the branch's exchange file.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <map>

#include "r_FilialSpreadsheet.h"
#include "tests/src/exchange/BranchFile.h"
#include "tests/src/zvit/CreditSuite.h"
#include "u_Exporter.h"
#include "u_Sale.h"
#include "u_ToSale.h"

namespace {

using namespace credittest;
using TolvReports::PenaltyReportsData;
using TolvReports::PeriodChoice;
using TolvReports::PeriodReport;

// Every contract starts on 22 March with a 30-day term, a penalty of 1 % a day after it and no storage
// fee; the payments fall on its tenth day, 31 March, the closings and the putting on sale on 1 April and
// the last closing and the sale on 2 April (a closing's own day not counted). By hand:
//  A 10,000.00 at 36 % for the term, 120.00 a day: 500.00 and 700.00 of interest on 31 March, the first
//    raised to 1,200.00 by a forced change: 1,900.00 came in for 1,200.00 owed, 700.00 stands paid ahead.
//    The closing on 1 April takes 9,300.00 and the closing service's 30.00.
//  B 10,000.00 at 36 %: 1,200.00 on 31 March, the rate then lowered to 12 % (40.00 a day, 400.00 for the
//    ten days): 800.00 paid ahead; the closing on 1 April takes 9,200.00.
//  C 500.00 at 360 % (60.00 a day): 600.00 on 31 March, the rate lowered to 36 % (6.00 a day): 540.00
//    paid ahead, 40.00 more than the principal. The closing on 1 April takes the 30.00 service alone and
//    pays 40.00 back, on the expense order it offers.
//  E as B, closed on 2 April: eleven days at 40.00, 440.00 owed, 760.00 paid ahead; it takes 9,240.00.
//  S 10,000.00 at 36 %, nothing paid: put on sale on 1 April at its debt, 10,000.00 and 1,200.00 of
//    interest, and sold on 2 April for 12,000.00; the 800.00 above the debt is paid back to the client.
// March took in 4,900.00 of interest and lent 40,500.00; April took in 27,740.00 of principal, 60.00 of
// services and the sale's 12,000.00, and paid 840.00 back.
struct Office {
    CalculationMethod method;
    int year = 0;
    bool withRegister = false;
    int a = 0, b = 0, c = 0, e = 0, s = 0;
    DateTime day(int month, int d) const { return DateTime::encode(year, month, d); }
    DateTime first(int month) const { return day(month, 1); }
    DateTime last(int month) const { return day(month, QDate(year, month, 1).daysInMonth()); }
    // "A1.2012": the letter, the method's place and the year; no blank or dash, so that an amount below
    // zero is what a dash before a figure can only be in the printed reports.
    QString number(char letter) const {
        return QStringLiteral("%1%2.%3").arg(QLatin1Char(letter)).arg(static_cast<int>(method)).arg(year);
    }
};

class CreditReports : public CreditSuite {
protected:
    // The two offices of a test, in years of its own: the summary method with a register, the detailed
    // method without one.
    std::vector<Office> offices(int year) {
        return {flows({.method = CalculationMethod::Summary, .year = year, .withRegister = true}),
                flows({.method = CalculationMethod::Detail, .year = year + 1})};
    }

    Office flows(Office o) {
        SCOPED_TRACE(o.year);
        cashtest::ScopedCalculationMethod method(o.method);
        RecordingRegister register_;
        RecordingRegister* fr = o.withRegister ? &register_ : nullptr;
        const DateTime start = o.day(3, 22), tenth = o.day(3, 31), eleventh = o.day(4, 1),
                       twelfth = o.day(4, 2);
        o.a = contract(start, o.number('A'), 1000000, 3600);
        o.b = contract(start, o.number('B'), 1000000, 3600);
        o.c = contract(start, o.number('C'), 50000, 36000);
        o.e = contract(start, o.number('E'), 1000000, 3600);
        o.s = contract(start, o.number('S'), 1000000, 3600);
        pay(o.a, tenth, 500.00, fr, 50000);
        pay(o.a, tenth, 700.00, fr, 70000);
        raise(lastOperation(o.a) - 1, 1200.00);
        pay(o.b, tenth, 1200.00, fr, 120000);
        pay(o.c, tenth, 600.00, fr, 60000);
        pay(o.e, tenth, 1200.00, fr, 120000);
        lowerRate(o.b, tenth, 12);
        lowerRate(o.c, tenth, 36);
        lowerRate(o.e, tenth, 12);
        const int fee = newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("30"), true, 91);
        close(o.a, eleventh, fr, {.base = 1000000, .perc = -70000}, 0);
        close(o.c, eleventh, fr, {.base = 50000, .perc = 6000 - 60000}, 4000, true);
        udb::execSql(QStringLiteral("update DIR_ADD_SERVICES set IS_ACTIVE = 0 where ID = %1").arg(fee));
        close(o.b, eleventh, fr, {.base = 1000000, .perc = 40000 - 120000}, 0);
        close(o.e, twelfth, fr, {.base = 1000000, .perc = 44000 - 120000}, 0);
        {
            ToSale toSale(&testDb().db(), config->getContracts());
            toSale.open(o.s, eleventh);
            toSale.setIncludeCurDay(false);
            EXPECT_EQ(toSale.debt(), (DebtSums{1000000, 120000, 0, 0, toSale.debt().debtDays}));
            toSale.setPrice(11200.00);
            toSale.save();
        }
        if (fr) fr->date = twelfth;
        Sale sale(&testDb().db(), config->getContracts());
        sale.open(o.s, twelfth, fr);
        sale.setSum(12000.00);
        sale.setMoneyBack(true);
        EXPECT_EQ(sale.figures().moneyBack, 80000);
        EXPECT_EQ(sale.save(), Sale::SaveResult::Saved);
        payOut(sale.moneyBackOrder());
        EXPECT_EQ(contractState(o.s), csSALED);
        return o;
    }

    static PeriodChoice monthChoice(const Office& o, int month, int language) {
        return {.begin = o.first(month),
                .end = o.last(month),
                .filialId = FilialsDir::scGetCurentFilialId(),
                .language = language};
    }
    // The cash book's money of the month's days: received and paid out.
    static std::pair<qint64, qint64> bookOfMonth(const Office& o, int month) {
        std::pair<qint64, qint64> sum;
        for (DateTime d = o.first(month); d <= o.last(month); d = d.addDays(1)) {
            const auto [in, out] = book(d);
            sum.first += in;
            sum.second += out;
        }
        return sum;
    }

    static QString amount(const core::Variant& v) { return QString::number(v.toDouble(), 'f', 2); }

    // The management report's figures of every row by contract number: "O_SUM O_PERC O_STORAGE O_PENALTY
    // O_SERVICE O_MONEY_BACK | CREDIT_NOTE", each amount checked not below zero.
    static std::map<QString, QString> managerRows(const PeriodChoice& choice) {
        PenaltyReportsData reports;
        reports.build(PeriodReport::Manager, choice);
        std::map<QString, QString> rows;
        fb::Query& q = reports.percQuery;
        for (q.first(); !q.eof(); q.next()) {
            reports.masterRowChanged(QStringLiteral("contSumsQuery"));
            QStringList cells;
            for (const char* name :
                 {"O_SUM", "O_PERC", "O_STORAGE", "O_PENALTY", "O_SERVICE", "O_MONEY_BACK"}) {
                core::Variant v;
                EXPECT_TRUE(reports.managerVariable(QLatin1String(name), v)) << name;
                EXPECT_GE(v.toDouble(), 0.0) << name;
                cells << amount(v);
            }
            core::Variant note;
            EXPECT_TRUE(reports.managerVariable(QStringLiteral("CREDIT_NOTE"), note));
            rows[q.fieldByName(QStringLiteral("CONTRACT_NUM")).asString()] =
                cells.join(u' ') + QStringLiteral(" | ") + note.toText();
        }
        return rows;
    }

    // The general report's figures of every row by contract number: "START_PERIOD_SUM CREDIT_EXP
    // BASE_SUM_RETURN PERC_SUM_RETURN PENALTY_SUM_RETURN STOR_SUM_RETURN ADDSERVICE_SUM_RETURN
    // END_PERIOD_SUM SALE_SUM MONEY_BACK | CREDIT_NOTE", each amount checked not below zero.
    static std::map<QString, QString> generalRows(DateTime begin, DateTime end, int branch) {
        fb::Query rows(TolvMain::getSelectTransact());
        rows.setSql(
            QStringLiteral("select * from R_GENERAL_REPORT(:S, :E, :F) order by filial_number, contract_id"));
        rows.setParam(QStringLiteral("S"), begin);
        rows.setParam(QStringLiteral("E"), end);
        rows.setParam(QStringLiteral("F"), branch);
        rows.open();
        preport::Report report;
        TolvReports::RepGeneral general(begin, end, branch, rows, report);
        std::map<QString, QString> out;
        for (; !rows.eof(); rows.next()) {
            QStringList cells;
            for (const char* name : {"START_PERIOD_SUM", "CREDIT_EXP", "BASE_SUM_RETURN", "PERC_SUM_RETURN",
                                     "PENALTY_SUM_RETURN", "STOR_SUM_RETURN", "ADDSERVICE_SUM_RETURN",
                                     "END_PERIOD_SUM", "SALE_SUM", "MONEY_BACK"}) {
                core::Variant v;
                EXPECT_TRUE(general.reportUnknownVariable(QLatin1String(name), v)) << name;
                EXPECT_GE(v.toDouble(), 0.0) << name;
                cells << amount(v);
            }
            core::Variant note;
            EXPECT_TRUE(general.reportUnknownVariable(QStringLiteral("CREDIT_NOTE"), note));
            out[rows.fieldByName(QStringLiteral("CONTRACT_NUM")).asString()] =
                cells.join(u' ') + QStringLiteral(" | ") + note.toText();
        }
        return out;
    }

    // The sum of each figure over the rows, in hundredths, by its place in the row.
    static std::vector<qint64> totals(const std::map<QString, QString>& rows) {
        std::vector<qint64> sums;
        for (const auto& [number, row] : rows) {
            const QStringList cells = row.section(QStringLiteral(" | "), 0, 0).split(u' ');
            sums.resize(cells.size());
            for (qsizetype i = 0; i < cells.size(); ++i) sums[i] += qRound64(cells[i].toDouble() * 100);
        }
        return sums;
    }

    // What a printed report must never hold: an amount below zero.
    static void noAmountBelowZero(const QString& text) {
        static const QRegularExpression below(QStringLiteral("-\\s?\\d[\\d ]*\\.\\d\\d"));
        EXPECT_FALSE(below.match(text).hasMatch()) << text.toStdString();
    }
};

// The words of the credits, by language: A's, B's, C's with its money back, E's.
struct Words {
    int language;
    QString a, b, c, e, backAll, title, total;
};
const Words kWords[] = {
    {1, "зачтена переплата процентов 700.00", "зачтена переплата процентов 800.00",
     "зачтена переплата процентов 540.00; излишек переплаты возвращён клиенту 40.00",
     "зачтена переплата процентов 760.00", "Излишек переплаты возвращён клиентам: 40.00",
     "Управленческий отчет", "Итого"},
    {2, "зараховано переплату відсотків 700.00", "зараховано переплату відсотків 800.00",
     "зараховано переплату відсотків 540.00; надлишок переплати повернуто клієнту 40.00",
     "зараховано переплату відсотків 760.00", "Надлишок переплати повернуто клієнтам: 40.00",
     "Управлінський звіт", "Разом"},
};

// The management report: interest, storage fee, penalty and services as the money each contract's
// operations took in, never below zero; a credit counted named in the orders' words; what the closings
// paid back told apart. March's interest is the 4,900.00 that came in on 31 March, April's nothing; the
// 40.00 C's closing paid back is the cash book's money out.
TEST_F(CreditReports, TheManagementReportsOfMarchAndAprilAreTheMoney) {
    const std::vector<Office> made = offices(2012);
    for (const Office& o : made) {
        SCOPED_TRACE(o.year);
        EXPECT_EQ(managerRows(monthChoice(o, 3, 1)),
                  (std::map<QString, QString>{{o.number('A'), "10000.00 1900.00 0.00 0.00 0.00 0.00 | "},
                                              {o.number('B'), "10000.00 1200.00 0.00 0.00 0.00 0.00 | "},
                                              {o.number('C'), "500.00 600.00 0.00 0.00 0.00 0.00 | "},
                                              {o.number('E'), "10000.00 1200.00 0.00 0.00 0.00 0.00 | "},
                                              {o.number('S'), "10000.00 0.00 0.00 0.00 0.00 0.00 | "}}));
        const std::vector<qint64> march = totals(managerRows(monthChoice(o, 3, 1)));
        EXPECT_EQ(march[1] + march[2] + march[3] + march[4], bookOfMonth(o, 3).first);
        for (const Words& w : kWords) {
            SCOPED_TRACE(w.language);
            const std::map<QString, QString> april = managerRows(monthChoice(o, 4, w.language));
            EXPECT_EQ(april,
                      (std::map<QString, QString>{{o.number('A'), "0.00 0.00 0.00 0.00 30.00 0.00 | " + w.a},
                                                  {o.number('B'), "0.00 0.00 0.00 0.00 0.00 0.00 | " + w.b},
                                                  {o.number('C'), "0.00 0.00 0.00 0.00 30.00 40.00 | " + w.c},
                                                  {o.number('E'), "0.00 0.00 0.00 0.00 0.00 0.00 | " + w.e},
                                                  {o.number('S'), "0.00 0.00 0.00 0.00 0.00 0.00 | "}}));
            // The services are April's only money in of these columns; the money paid back by closings is
            // the expense order of C's, the sale's being none of its income.
            const std::vector<qint64> sums = totals(april);
            EXPECT_EQ(sums[1] + sums[2] + sums[3] + sums[4], 2 * 3000);
            EXPECT_EQ(sums[5], book(o.day(4, 1)).second);
        }
    }
    // Printed and read back, in each language, March and April of each method.
    for (const Words& w : kWords) {
        for (const Office& o : made) {
            SCOPED_TRACE(std::to_string(w.language) + " " + std::to_string(o.year));
            PenaltyReportsData reports;
            reports.loadTemplates(QStringLiteral(":/reports"), w.language);
            const QString april =
                printed(reports.build(PeriodReport::Manager, monthChoice(o, 4, w.language)));
            EXPECT_TRUE(april.contains(w.title)) << april.toStdString();
            for (const QString& note : {w.a, w.b, w.c, w.e})
                EXPECT_TRUE(april.contains(note)) << note.toStdString();
            // Under the branch's totals and under the report's.
            EXPECT_EQ(april.count(w.backAll), 2) << april.toStdString();
            noAmountBelowZero(april);
            const QString march =
                printed(reports.build(PeriodReport::Manager, monthChoice(o, 3, w.language)));
            EXPECT_TRUE(march.contains(QStringLiteral("1 900.00"))) << march.toStdString();
            EXPECT_TRUE(march.contains(w.total + QStringLiteral(" 40 500.00 4 900.00")))
                << march.toStdString();
            EXPECT_FALSE(march.contains(w.backAll.left(10)));
            noAmountBelowZero(march);
        }
    }
}

// The general report: what came back is the money each contract's operations took in (a closing that
// counted a credit its principal less the credit, no interest), the credit named under its row, and what
// went back to the clients (C's closing, S's sale) in a column of its own; what came in and what was lent
// or paid back equal the cash book's money in and out of the month. The period interest detail of the
// payments summary takes the same money in by day.
TEST_F(CreditReports, TheGeneralReportsOfMarchAndAprilAreTheMoney) {
    const std::vector<Office> made = offices(2014);
    const int branch = FilialsDir::scGetCurentFilialId();
    for (const Office& o : made) {
        SCOPED_TRACE(o.year);
        const std::map<QString, QString> march = generalRows(o.first(3), o.last(3), branch);
        EXPECT_EQ(march,
                  (std::map<QString, QString>{
                      {o.number('A'), "0.00 10000.00 0.00 1900.00 0.00 0.00 0.00 10000.00 0.00 0.00 | "},
                      {o.number('B'), "0.00 10000.00 0.00 1200.00 0.00 0.00 0.00 10000.00 0.00 0.00 | "},
                      {o.number('C'), "0.00 500.00 0.00 600.00 0.00 0.00 0.00 500.00 0.00 0.00 | "},
                      {o.number('E'), "0.00 10000.00 0.00 1200.00 0.00 0.00 0.00 10000.00 0.00 0.00 | "},
                      {o.number('S'), "0.00 10000.00 0.00 0.00 0.00 0.00 0.00 10000.00 0.00 0.00 | "}}));
        const std::vector<qint64> m = totals(march);
        EXPECT_EQ(m[2] + m[3] + m[4] + m[5] + m[6] + m[8], bookOfMonth(o, 3).first);
        EXPECT_EQ(m[1], 4 * 1000000 + 50000) << "the loans";
        EXPECT_EQ(m[9], 0);
        for (const Words& w : kWords) {
            SCOPED_TRACE(w.language);
            setLanguage(w.language);
            const std::map<QString, QString> april = generalRows(o.first(4), o.last(4), branch);
            EXPECT_EQ(
                april,
                (std::map<QString, QString>{
                    {o.number('A'), "10000.00 0.00 9300.00 0.00 0.00 0.00 30.00 0.00 0.00 0.00 | " + w.a},
                    {o.number('B'), "10000.00 0.00 9200.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 | " + w.b},
                    {o.number('C'), "500.00 0.00 0.00 0.00 0.00 0.00 30.00 0.00 0.00 40.00 | " + w.c},
                    {o.number('E'), "10000.00 0.00 9240.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 | " + w.e},
                    {o.number('S'), "10000.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 12000.00 800.00 | "}}));
            const std::vector<qint64> sums = totals(april);
            const auto [in, out] = bookOfMonth(o, 4);
            EXPECT_EQ(sums[2] + sums[3] + sums[4] + sums[5] + sums[6] + sums[8], in);
            EXPECT_EQ(in, 930000 + 920000 + 924000 + 2 * 3000 + 1200000);
            EXPECT_EQ(sums[1] + sums[9], out);
            EXPECT_EQ(out, 4000 + 80000);
        }
        setLanguage(1);
        // The payments summary's days: April's payments are its principal and services, the sale none.
        std::vector<TolvReports::RepPeriodPercDet::Row> days;
        TolvReports::RepPeriodPercDet::build(days, 0, o.first(4), o.last(4), branch);
        qint64 in = 0, back = 0;
        for (const auto& row : days) {
            for (const char* key : {"O_BASE_SUM", "O_STORAGE_SUM", "O_SUM", "O_PENALTY_SUM", "A_SERV_SUM"}) {
                EXPECT_GE(row.at(QLatin1String(key)).toDouble(), 0.0) << key;
                in += qRound64(row.at(QLatin1String(key)).toDouble() * 100);
            }
            back += qRound64(row.at(QStringLiteral("O_MONEY_BACK")).toDouble() * 100);
        }
        EXPECT_EQ(in, bookOfMonth(o, 4).first - 1200000);
        EXPECT_EQ(back, 4000);
    }
    // Printed and read back in each language: no amount below zero, the credits under their rows, the
    // money back's column and the month's totals.
    for (const Words& w : kWords) {
        setLanguage(w.language);
        for (const Office& o : made) {
            SCOPED_TRACE(std::to_string(w.language) + " " + std::to_string(o.year));
            TolvReports::TDMReps module;
            ASSERT_TRUE(module.showGeneral(o.first(4), o.last(4), branch));
            const QString april = lastPrinted();
            EXPECT_TRUE(april.contains(w.language == 1 ? QStringLiteral("Общий отчет за период с 01.04.")
                                                       : QStringLiteral("Загальний звіт за період з 01.04.")))
                << april.toStdString();
            EXPECT_TRUE(
                april.contains(w.language == 1 ? QStringLiteral("клиентам") : QStringLiteral("клієнтам")));
            for (const QString& note : {w.a, w.b, w.c, w.e})
                EXPECT_TRUE(april.contains(note)) << note.toStdString();
            // The month: 27,740.00 of principal, 60.00 of services, 12,000.00 of the sale, 840.00 paid back.
            EXPECT_TRUE(
                april.contains(QStringLiteral("27 740.00 0.00 0.00 0.00 60.00 0.00 12 000.00 840.00")))
                << april.toStdString();
            noAmountBelowZero(april);
            ASSERT_TRUE(module.showGeneral(o.first(3), o.last(3), branch));
            const QString march = lastPrinted();
            EXPECT_TRUE(march.contains(QStringLiteral("40 500.00 0.00 4 900.00"))) << march.toStdString();
            noAmountBelowZero(march);
        }
    }
    setLanguage(1);
}

// The book lists a sale's money paid back as it lists a closing's, the branch statement's column of money
// paid back to clients holds both, each on its day.
TEST_F(CreditReports, TheBookAndTheStatementTellASalesMoneyBack) {
    const std::vector<Office> made = offices(2016);
    const struct {
        int language;
        QString sale, back, closingBack;
    } languages[] = {
        {1, "Реализация", "Излишек от реализации возвращён клиенту", "Излишек переплаты возвращён клиенту"},
        {2, "Реалізація", "Надлишок від реалізації повернуто клієнту",
         "Надлишок переплати повернуто клієнту"},
    };
    for (const auto& l : languages) {
        setLanguage(l.language);
        for (const Office& o : made) {
            SCOPED_TRACE(std::to_string(l.language) + " " + std::to_string(o.year));
            TolvReports::TDMReps module;
            TolvReports::RepBookOps::prepare(nullptr, module.mBO1, module.mBO2, o.first(3), o.last(3), 0);
            std::map<int, QStringList> lines;
            for (module.mBO1.first(); !module.mBO1.eof(); module.mBO1.next()) {
                QStringList& shown = lines[module.mBO1.fieldByName(QStringLiteral("id")).asInteger()];
                for (module.mBO2.first(); !module.mBO2.eof(); module.mBO2.next()) {
                    const data::Field& sum = module.mBO2.fieldByName(QStringLiteral("opSum"));
                    if (!sum.isNull()) {
                        EXPECT_GT(sum.asFloat(), 0.0) << "no line below zero";
                    }
                    shown << module.mBO2.fieldByName(QStringLiteral("opDate"))
                                     .asDateTime()
                                     .date()
                                     .toString(QStringLiteral("dd.MM")) +
                                 u' ' + module.mBO2.fieldByName(QStringLiteral("opName")).asString() + u' ' +
                                 (sum.isNull() ? QString() : QString::number(sum.asFloat(), 'f', 2));
                }
            }
            EXPECT_EQ(lines[o.s],
                      (QStringList{"02.04 " + l.sale + " 12000.00", "02.04 " + l.back + " 800.00"}));
            EXPECT_TRUE(lines[o.c].contains("01.04 " + l.closingBack + " 40.00"))
                << lines[o.c].join(u'|').toStdString();
        }
    }
    setLanguage(2);
    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showBookOps(made[1].first(3), made[1].last(3), 0));
    const QString text = lastPrinted();
    EXPECT_TRUE(text.contains(QStringLiteral("Надлишок від реалізації повернуто клієнту 800.00")))
        << text.toStdString();
    setLanguage(1);

    // The statement's days: what went back to clients, the closing's on 1 April, the sale's on 2 April.
    for (const Office& o : made) {
        SCOPED_TRACE(o.year);
        FilialSpreadsheet days(FilialsDir::scGetCurentFilialId(), o.first(4), o.last(4), nullptr);
        data::Dataset& table = *days.getDataSet();
        std::map<QString, QString> back;
        for (table.first(); !table.eof(); table.next()) {
            const data::Field& f = table.fieldByName(QStringLiteral("MONEY_BACK"));
            if (!f.isNull() && f.asFloat() != 0)
                back[table.fieldByName(QStringLiteral("DATE"))
                         .asDateTime()
                         .date()
                         .toString(QStringLiteral("dd.MM"))] = QString::number(f.asFloat(), 'f', 2);
        }
        EXPECT_EQ(back, (std::map<QString, QString>{{"01.04", "40.00"}, {"02.04", "800.00"}}));
        EXPECT_EQ(book(o.day(4, 1)).second + book(o.day(4, 2)).second, 4000 + 80000);
    }
}

// The head office, once it imported the branch's exchange file, prints for the branch what the branch
// prints for itself: the stored rows travel as stored, and both read the money through the same place.
class CreditReportsAtTheOffice : public CreditReports {
protected:
    // The branch's exchange file of every row changed in the last month. An export ends by yesterday:
    // the rows are dated a day back, as a day's work is exported the next morning.
    QByteArray exportFile() {
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set MODIFY_DATE = current_date - 1"));
        udb::execSql(QStringLiteral("update WARRANTES set MODIFY_DATE = current_date - 1"));
        const std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&testDb().db());
        transaction->start();
        const auto done = qScopeGuard([&transaction] { transaction->rollback(); });
        ExportImport::Exporter exporter(FilialsDir::scGetCurentFilialId(), transaction.get());
        exporter.setStartDate(DateTime::fromDate(QDate::currentDate().addDays(-30)));
        exporter.applyPeriod();
        ExportImport::ExchangeContent content = ExportImport::readExchangeFile(
            ExportImport::packExchangeFile(exporter.buildContent(exporter.getExportIds())));
        content.header.guid = QStringLiteral("{CREDIT-BRANCH}");

        return ExportImport::packExchangeFile(content);
    }
};

TEST_F(CreditReportsAtTheOffice, TheHeadOfficePrintsWhatTheBranchPrints) {
    const std::vector<Office> made = offices(2017);
    const int branch = FilialsDir::scGetCurentFilialId();
    const QString branchNumber =
        scalar(QStringLiteral("select NUMBER as V from DIR_FILIAL where ID = %1").arg(branch)).toText();
    struct Reports {
        std::map<QString, QString> general, manager;
    };
    const auto reportsOf = [&made](int filial) {
        std::vector<Reports> all;
        for (const Office& o : made)
            for (int month : {3, 4}) {
                PercCalc::scClearCache(-1);
                all.push_back(
                    {generalRows(o.first(month), o.last(month), filial), managerRows({.begin = o.first(month),
                                                                                      .end = o.last(month),
                                                                                      .filialId = filial,
                                                                                      .language = 1})});
            }
        return all;
    };
    const std::vector<Reports> atBranch = reportsOf(branch);
    const QByteArray file = exportFile();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("office.fdb"));
    tolvtest::TestDatabase::copyPrepared(path);
    std::vector<Reports> atOffice;
    {
        // The office is the program's database while it imports and reports, then the suite's again: its
        // read transaction goes before its connection, which leaves the program without a database.
        const auto back = qScopeGuard([] {
            TolvMain::setZarvelDb(&testDb().db());
            TolvMain::setChangeTransact(&testDb().changeTransact());
            PercCalc::scClearCache(-1);
        });
        tolvtest::ProgramConnection office(path, QStringLiteral("SYSDBA"), QString());
        const auto select = qScopeGuard([] { reporttest::installSharedSelect(testDb().db()); });
        reporttest::installSharedSelect(office.db());
        // The branch is one the office imports; its directories hold the branch's closing service.
        fb::runScript(office.db(),
                      QStringLiteral("update DIR_FILIAL set NUMBER = 990 where IS_CURENT = 1;\n"
                                     "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (905, %1, "
                                     "'Філія', 1);\n"
                                     "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (990, "
                                     "'Закриття', %2);\n"
                                     "commit;\n")
                          .arg(branchNumber)
                          .arg(astCLOSE));
        const std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&office.db());
        transaction->start();
        {
            ExportImport::Importer importer(transaction.get());
            importer.readArchive(file);
            importer.checkBeforeImport();
            importer.importFromFile(false, [](ExportImport::Correspondentor& c, const QString& table) {
                return importtest::matchByName(c, table);
            });
        }
        transaction->commit();
        atOffice = reportsOf(905);
    }
    ASSERT_EQ(atOffice.size(), atBranch.size());
    for (size_t i = 0; i < atBranch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atOffice[i].general.size(), 5u);
        EXPECT_EQ(atOffice[i].general, atBranch[i].general);
        EXPECT_EQ(atOffice[i].manager, atBranch[i].manager);
    }
}

}  // namespace
