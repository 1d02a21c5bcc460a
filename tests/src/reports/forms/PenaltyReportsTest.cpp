// The six reports of the period reports window over a real database: the figures each row gets and
// the pages read back with pdftotext.

#include <QRegularExpression>
#include <QStringList>

#include "PenaltyReportsData.h"
#include "dm_Reps.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;
using TolvReports::PenaltyReportsData;
using TolvReports::PeriodChoice;
using TolvReports::PeriodReport;

// Finds the type by its code, so the tests do not depend on the ids the database gives. The code
// is put straight into the SQL text; the callers here pass GOLD and TECH.
int typeId(const char* code) {
    return contracttest::scalar(QStringLiteral("select ID as V from DEPOSIT_TYPES where CODE = '%1'")
                                    .arg(QString::fromLatin1(code)))
        .toInt();
}

// Reads the name in language 1, the same number SetUp gives to loadTemplates, so it can be
// compared with the text printed in the titles.
QString typeName(int id) {
    return contracttest::scalar(
               QStringLiteral("select NAME as V from DEPOSIT_TYPES_LANGS where ID_REC = %1 and ID_LANG = 1")
                   .arg(id))
        .toText();
}

// A contract of the pledge type (the reports list only contracts whose type has a name).
int typedDeal(const Deal& d, const char* type = "GOLD") {
    // The contract is created first and its deposit row then gets the type, because the update
    // finds that row by the new contract id. Sums given to a deal are in hundredths: a loan of
    // 100000 is reported as 1000.00.
    const int id = deal(d);
    sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = %1 where CONTRACT_ID = %2")
            .arg(typeId(type))
            .arg(id));
    return id;
}

// Flags the deposit row and leaves the contract as it is. The tests below expect the closed and
// sold reports to leave such a contract out, and the management report to list it with zeros.
void switchOff(int contractId) {
    sql(QStringLiteral("update PENALTY_DEPOSITS set OFF_FLAG = 1 where CONTRACT_ID = %1").arg(contractId));
}

// The lines of the text holding the word.
int linesWith(const QString& text, const QString& word) {
    // Counts lines, not occurrences: a word standing twice on one line adds one. This lets a test
    // count printed rows by a contract number.
    int n = 0;
    for (const QString& line : text.split(u'\n'))
        if (line.contains(word)) ++n;
    return n;
}

// Fixture that runs the reports without the window. A test can build a report and walk its query
// itself, collect the calculated figures with figures(), or read the printed pages through
// print(). The first two need build() to be called beforehand, while print() calls it itself.
class PenaltyReports : public ReportSuite {
protected:
    void SetUp() override {
        ReportSuite::SetUp();
        // The templates are loaded once per test, before any report is built.
        reports.loadTemplates(QStringLiteral(":/reports"), 1);
    }
    // Fields not named here keep their defaults, so a test that wants a pledge type or only the
    // open contracts sets them on the returned value. A branch id of 0 stands for all branches.
    PeriodChoice period(DateTime begin, DateTime end, int filialId) const {
        return {.begin = begin, .end = end, .filialId = filialId};
    }
    // The report shown in the viewer, as pdftotext reads its file.
    QString print(PeriodReport report, const PeriodChoice& choice) {
        // An EXPECT is used because gtest's ASSERT macros return without a value and cannot stand
        // in a function that returns a QString. The file read next is the last one launched, so
        // the report has to be shown first.
        EXPECT_TRUE(TolvReports::showReportInViewer(reports.build(report, choice), true));
        return preporttest::pdfText(launches.lastPdf());
    }
    // Each row of the report's query: the contract id and the figures asked for.
    std::map<int, std::map<QString, double>> figures(PeriodReport report, fb::Query& q,
                                                     const QStringList& names) {
        // The map is keyed by contract id, so its size is the number of different contracts. If a
        // query gave a contract twice, the later row would overwrite the earlier one; a test
        // looking for repeated rows must walk the query itself.
        std::map<int, std::map<QString, double>> out;
        // The query has to be open already, with the same report passed to build() and to this
        // method.
        for (q.first(); !q.eof(); q.next()) {
            // No printing moves through the rows here, so the change of master row is announced by
            // hand for the two reports that are given one. This must come before the variables are
            // asked for, since they are read for the row the query stands on.
            if (report == PeriodReport::Closed) reports.masterRowChanged(QStringLiteral("closed2Query2"));
            if (report == PeriodReport::Manager) reports.masterRowChanged(QStringLiteral("contSumsQuery"));
            for (const QString& name : names) {
                core::Variant v;
                // Each report has its own lookup, which fills v and tells whether it knows the
                // name; a misspelled figure therefore fails the test and does not pass as a zero.
                const bool known = report == PeriodReport::Opened   ? reports.openedVariable(name, v)
                                   : report == PeriodReport::Closed ? reports.closedVariable(name, v)
                                   : report == PeriodReport::Saled  ? reports.saledVariable(name, v)
                                                                    : reports.managerVariable(name, v);
                EXPECT_TRUE(known) << name.toStdString();
                out[q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()][name] = v.toDouble();
            }
        }
        return out;
    }

    // One object serves all the builds of a test, and its queries show the latest build of their
    // report.
    PenaltyReportsData reports;
};

// ---- the two statements that named an alias the join does not give ---------------------------------

TEST_F(PenaltyReports, OpenedAndSoldStatementsPrepareAndListTheirContracts) {
    // Every test in this file creates branches with numbers of its own and filters by them, which
    // keeps other contracts out of the expected rows.
    const int branch = contracttest::newBranch(71, QStringLiteral("Алиас"), false);
    const int opened =
        typedDeal({.branch = branch, .date = day(3, 5, 2031), .number = QStringLiteral("A-1")});
    // A negative principal is an increase of the loan: -10000 comes back as an OP_SUM of 100.00.
    pay(opened, day(4, 5, 2031), -10000);
    // Opened in April and closed on 9 May, so in May it belongs to the sold report and not to the
    // opened one, which goes by the date of the contract.
    const int sold = typedDeal({.branch = branch,
                                .date = day(1, 4, 2031),
                                .perc = 0,
                                .penalty = 0,
                                .state = 2,
                                .close = day(9, 5, 2031)});
    sale(sold, 150000);
    // Gives the sale an agent, so that the agent's name joined into the statement has something to
    // show.
    sql(QStringLiteral("update SALES set AGENT_ID = 1 where CONTRACT_ID = %1").arg(sold));
    typedDeal({.branch = branch, .date = day(3, 6, 2031)});  // after the period

    reports.build(PeriodReport::Opened, period(day(1, 5, 2031), day(31, 5, 2031), branch));
    std::vector<int> ids;
    for (reports.openedQuery.first(); !reports.openedQuery.eof(); reports.openedQuery.next())
        ids.push_back(reports.openedQuery.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger());
    // The whole list is compared, so a missing, extra or repeated row fails, including the June
    // contract.
    EXPECT_EQ(ids, std::vector<int>{opened});
    // The loop above has run to the end of the query, and the field is expected to still hold the
    // values of its single row.
    EXPECT_DOUBLE_EQ(reports.openedQuery.fieldByName(QStringLiteral("OP_SUM")).asFloat(), 100.0);

    reports.build(PeriodReport::Saled, period(day(1, 5, 2031), day(31, 5, 2031), branch));
    ids.clear();
    for (reports.saledQuery.first(); !reports.saledQuery.eof(); reports.saledQuery.next())
        ids.push_back(reports.saledQuery.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger());
    EXPECT_EQ(ids, std::vector<int>{sold});
    EXPECT_FALSE(reports.saledQuery.fieldByName(QStringLiteral("AGENT_NAME")).asString().isEmpty());
}

// ---- payments ---------------------------------------------------------------------------------------

TEST_F(PenaltyReports, PaymentsSummaryAndDetailByBranchAndDay) {
    const int first = contracttest::newBranch(72, QStringLiteral("Первый"), false);
    const int second = contracttest::newBranch(73, QStringLiteral("Второй"), false);
    // The payments are laid out so that each filter has something to drop: two gold payments on
    // one day, a tech payment on the next, and one payment in another branch.
    const int gold = typedDeal({.branch = first, .date = day(1, 2, 2034), .number = QStringLiteral("G-1")});
    pay(gold, day(2, 3, 2034), 10000, 1000);
    // After the date come principal, interest, penalty and storage, in hundredths: here 200.00,
    // 20.00, 3.00 and 4.00.
    pay(gold, day(2, 3, 2034), 20000, 2000, 300, 400);
    const int tech =
        typedDeal({.branch = first, .date = day(1, 2, 2034), .number = QStringLiteral("T-1")}, "TECH");
    pay(tech, day(3, 3, 2034), 5000, 700);
    const int other = typedDeal({.branch = second, .date = day(1, 2, 2034), .number = QStringLiteral("S-1")});
    pay(other, day(3, 3, 2034), 0, 900);

    // Both ends of the period count: the tech payment falls on the last day, 3 March, and is
    // expected in the totals.
    const PeriodChoice march = period(day(1, 3, 2034), day(3, 3, 2034), first);
    const QString summary = print(PeriodReport::Perc, march);
    EXPECT_TRUE(
        summary.contains(QStringLiteral("Отчет о полученных оплатах за период с 01.03.2034 по 03.03.2034")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Филиал № 72-Первый")));
    EXPECT_FALSE(summary.contains(QStringLiteral("Второй")));
    // Day by day: none on the first, both gold payments on the second, the tech one on the third.
    EXPECT_EQ(linesWith(summary, QStringLiteral("01.03.2034")), 2);  // the title and the day
    // The two gold payments are added up: principal 100.00 + 200.00 = 300.00, storage 4.00,
    // interest 10.00 + 20.00 = 30.00, penalty 3.00. The columns do not follow the order of pay()'s
    // arguments, as storage is printed before interest. The pattern allows any run of blanks
    // because pdftotext sets the spacing.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("02\\.03\\.2034\\s+300\\.00\\s+4\\.00\\s+30\\.00\\s+3\\.00\\s+0\\.00"))
                    .match(summary)
                    .hasMatch())
        << summary.toStdString();
    // The tech payment of the third joins the 300.00 and 30.00 of the second: 300.00 + 50.00 =
    // 350.00 and 30.00 + 7.00 = 37.00.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("Итого фил\\.\\s+350\\.00\\s+4\\.00\\s+37\\.00\\s+3\\.00\\s+0\\.00"))
                    .match(summary)
                    .hasMatch());
    // With one branch chosen the grand total equals the branch total. The pattern wants a number
    // right after the word, so the branch line above cannot satisfy it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Итого\\s+350\\.00\\s+4\\.00\\s+37\\.00\\s+3\\.00\\s+0\\.00"))
            .match(summary)
            .hasMatch());
    EXPECT_TRUE(summary.contains(QStringLiteral("Бухгалтер")));

    const QString detail = print(PeriodReport::PercDet, march);
    EXPECT_TRUE(detail.contains(QStringLiteral("    Филиал № 72 - Первый")) ||
                detail.contains(QStringLiteral("Филиал № 72 - Первый")));
    // The detail prints a line per payment, so the gold contract with two payments is found twice;
    // the contract of the other branch must not be there.
    EXPECT_EQ(linesWith(detail, QStringLiteral("G-1")), 2) << detail.toStdString();
    EXPECT_EQ(linesWith(detail, QStringLiteral("T-1")), 1);
    EXPECT_EQ(linesWith(detail, QStringLiteral("S-1")), 0);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("Итого за 02\\.03\\.2034\\s+300\\.00\\s+4\\.00\\s+30\\.00\\s+3\\.00"))
                    .match(detail)
                    .hasMatch())
        << detail.toStdString();
    // Only the tech payment falls on the third, so the day's total is that payment alone: 50.00
    // and 7.00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Итого за 03\\.03\\.2034\\s+50\\.00\\s+0\\.00\\s+7\\.00"))
                    .match(detail)
                    .hasMatch());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Итого по филиалу\\s+350\\.00\\s+4\\.00\\s+37\\.00\\s+3\\.00"))
            .match(detail)
            .hasMatch());

    // A pledge type chosen: its name in the titles, other types out of the detail.
    PeriodChoice typed = march;
    // The id does the filtering and the name is what the title prints in brackets, so both have to
    // be set together.
    typed.depositTypeId = typeId("GOLD");
    typed.depositTypeName = typeName(typed.depositTypeId);
    for (PeriodReport report : {PeriodReport::Perc, PeriodReport::PercDet}) {
        const QString text = print(report, typed);
        // A long title wraps: the words are compared, not the lines.
        EXPECT_TRUE(text.simplified().contains(
            QStringLiteral("Отчет о полученных процентах за период с 01.03.2034 по 03.03.2034 (%1)")
                .arg(typed.depositTypeName)))
            << text.toStdString();
        // Without the 50.00 of the tech contract the total drops from 350.00 to 300.00, in the
        // summary as well as in the detail.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Итого\\s+300\\.00")).match(text).hasMatch())
            << text.toStdString();
    }
    EXPECT_EQ(linesWith(print(PeriodReport::PercDet, typed), QStringLiteral("T-1")), 0);

    // A period without payments: a zero line per day and branch, no detail lines.
    const QString empty = print(PeriodReport::Perc, period(day(10, 3, 2034), day(12, 3, 2034), first));
    // Five zero columns must follow the date, so a day without payments still gets a full line.
    for (const char* date : {"10\\.03\\.2034", "11\\.03\\.2034", "12\\.03\\.2034"})
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(date) + QStringLiteral("(\\s+0\\.00){5}"))
                        .match(empty)
                        .hasMatch())
            << date << empty.toStdString();
    // One branch heading for the three days, since the period is filtered to the first branch.
    EXPECT_EQ(linesWith(empty, QStringLiteral("Филиал №")), 1);
    // Branch 0 lifts the filter, so both branches of this test appear although neither has a
    // payment in these days.
    const QString all = print(PeriodReport::Perc, period(day(10, 3, 2034), day(12, 3, 2034), 0));
    for (const QString& head : {QStringLiteral("Филиал № 72-Первый"), QStringLiteral("Филиал № 73-Второй")})
        EXPECT_TRUE(all.contains(head)) << all.toStdString();
    // The detail differs from the summary here: without payments it prints neither day totals nor
    // branch headings.
    const QString none = print(PeriodReport::PercDet, period(day(10, 3, 2034), day(12, 3, 2034), 0));
    EXPECT_FALSE(none.contains(QStringLiteral("Итого за"))) << none.toStdString();
    EXPECT_FALSE(none.contains(QStringLiteral("Филиал №")));
}

// ---- opened ------------------------------------------------------------------------------------------

TEST_F(PenaltyReports, OpenedContractsCreditAndPrincipalAtTheEnd) {
    const int branch = contracttest::newBranch(74, QStringLiteral("Открытый"), false);
    const int plain = typedDeal({.branch = branch, .date = day(2, 6, 2035), .loan = 100000});
    pay(plain, day(10, 6, 2035), 30000);
    // The credit is all that was ever lent, 500.00 + 200.00 + 100.00 = 800.00, while the principal
    // stops at 30 June: 500.00 + 200.00 = 700.00.
    const int increased = typedDeal({.branch = branch, .date = day(3, 6, 2035), .loan = 50000});
    pay(increased, day(5, 6, 2035), -20000);
    pay(increased, day(5, 7, 2035), -10000);  // after the period: credit, not principal
    // Put on sale on 20 June by a row in TOSALE, with no close date. The principal at the end of
    // the period becomes 0, yet the contract still passes the filter for open ones further down.
    const int toSale = typedDeal({.branch = branch, .date = day(4, 6, 2035), .loan = 40000});
    sql(QStringLiteral(
            "insert into TOSALE (CONTRACT_ID, TOSALE_SUM, TOSALE_DATE) values (%1, 1, '2035-06-20')")
            .arg(toSale));
    const int sold = typedDeal(
        {.branch = branch, .date = day(5, 6, 2035), .loan = 60000, .state = 2, .close = day(25, 6, 2035)});
    // Closed on 7 July, so on 30 June the whole 700.00 is still owed.
    const int closed = typedDeal(
        {.branch = branch, .date = day(6, 6, 2035), .loan = 70000, .state = 1, .close = day(7, 7, 2035)});
    // Taken over from elsewhere: the printed report must show the imported name in place of the
    // client given here.
    const int taken = typedDeal(
        {.branch = branch, .date = day(7, 6, 2035), .client = QStringLiteral("Местный"), .loan = 20000});
    imported(taken, QStringLiteral("Імпортований Клієнт"));

    PeriodChoice june = period(day(1, 6, 2035), day(30, 6, 2035), branch);
    reports.build(PeriodReport::Opened, june);
    const auto rows = figures(PeriodReport::Opened, reports.openedQuery, {"O_CREDIT_SUM", "O_SUM"});
    // Expected figures in whole currency units, a hundredth of the numbers passed to deal and pay.
    // The first contract, for instance, has 1000.00 lent and 300.00 repaid, which leaves 700.00.
    const struct {
        const char* name;
        int id;
        double credit, principal;
    } cases[] = {
        {"repaid in part", plain, 1000, 700},
        {"increased in and after the period", increased, 800, 700},
        {"put on sale in the period", toSale, 400, 0},
        {"sold in the period", sold, 600, 0},
        {"closed after the period", closed, 700, 700},
        {"taken over", taken, 200, 200},
    };
    // With six rows expected and each looked up below, a contract listed beyond these would fail
    // here.
    EXPECT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before at(), which would throw for a contract that is not in the map.
        ASSERT_EQ(rows.count(c.id), 1u);
        EXPECT_DOUBLE_EQ(rows.at(c.id).at(QStringLiteral("O_CREDIT_SUM")), c.credit);
        EXPECT_DOUBLE_EQ(rows.at(c.id).at(QStringLiteral("O_SUM")), c.principal);
    }
    const QString text = print(PeriodReport::Opened, june);
    EXPECT_TRUE(text.contains(QStringLiteral("Заключенные договоры за период с 01.06.2035 по 30.06.2035")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Імпортований Клієнт")));
    EXPECT_FALSE(text.contains(QStringLiteral("Местный")));
    // The credits add up to 1000 + 800 + 400 + 600 + 700 + 200 = 3700.00 and the principals to 700
    // + 700 + 0 + 0 + 700 + 200 = 2300.00. The pair is expected twice in a row.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("Итого по филиалу\\s+3 700\\.00\\s+2 300\\.00\\s+3 700\\.00\\s+2 300\\.00"))
            .match(text)
            .hasMatch())
        << text.toStdString();

    // A changed choice takes effect only with another build(), so each change below is followed by
    // one.
    june.onlyOpened = true;
    reports.build(PeriodReport::Opened, june);
    const auto open = figures(PeriodReport::Opened, reports.openedQuery, {"O_SUM"});
    // Of the six contracts the sold and the closed one drop out. The closed one goes even though
    // it was still owed on 30 June, so this filter does not look at the state as of the period's
    // end.
    EXPECT_EQ(open.size(), 4u);
    EXPECT_EQ(open.count(sold) + open.count(closed), 0u);
    june.depositTypeId = typeId("TECH");
    reports.build(PeriodReport::Opened, june);
    // All the contracts of this test are GOLD by default, so choosing TECH leaves the map empty.
    EXPECT_TRUE(figures(PeriodReport::Opened, reports.openedQuery, {"O_CREDIT_SUM"}).empty());
}

// ---- closed and sold ------------------------------------------------------------------------------------

TEST_F(PenaltyReports, ClosedContractsPrincipalBeforeClosing) {
    const int branch = contracttest::newBranch(75, QStringLiteral("Закрытый"), false);
    // Opened in July and closed in August: the closed report goes by the close date, so the period
    // chosen below is August.
    const int whole = typedDeal(
        {.branch = branch, .date = day(1, 7, 2036), .loan = 60000, .state = 1, .close = day(20, 8, 2036)},
        "TECH");
    pay(whole, day(20, 8, 2036), 60000, 900);
    // Two pledged items for one contract; the report is expected to join their names in this
    // order, separated by a semicolon, in a single text.
    for (const QString& item : {QStringLiteral("Телефон"), QStringLiteral("Ноутбук")})
        sql(QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE) values (%1, %2, "
                           "%3, 1, 100)")
                .arg(udb::genId(QStringLiteral("GEN_SUBJECTS_ID")))
                .arg(whole)
                .arg(lit(item)));
    const int partly = typedDeal(
        {.branch = branch, .date = day(2, 7, 2036), .loan = 100000, .state = 1, .close = day(21, 8, 2036)});
    // Before the closing the principal moves from 1000.00 up to 1200.00 and down to 700.00. The
    // payment of the closing day is not taken off O_BEFORE_SUM, which therefore stays at 700.00
    // and equals the sum that closes the contract.
    pay(partly, day(1, 8, 2036), -20000);
    pay(partly, day(5, 8, 2036), 50000);
    pay(partly, day(21, 8, 2036), 70000, 1100, 200, 300);
    // Closed within August like the others, so the flag set by switchOff is the reason for its
    // absence.
    const int off =
        typedDeal({.branch = branch, .date = day(3, 7, 2036), .state = 1, .close = day(22, 8, 2036)});
    switchOff(off);

    reports.build(PeriodReport::Closed, period(day(1, 8, 2036), day(31, 8, 2036), branch));
    const auto rows = figures(PeriodReport::Closed, reports.closed2Query,
                              {"O_BEFORE_SUM", "O_SUM", "O_PERC", "O_STORAGE_SUM", "O_PENALTY"});
    // The rows are read with at() below, so a wrong number of them ends the test here.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.count(off), 0u);
    EXPECT_DOUBLE_EQ(rows.at(whole).at(QStringLiteral("O_BEFORE_SUM")), 600);
    EXPECT_DOUBLE_EQ(rows.at(whole).at(QStringLiteral("O_SUM")), 600);
    EXPECT_DOUBLE_EQ(rows.at(partly).at(QStringLiteral("O_BEFORE_SUM")), 700);
    EXPECT_DOUBLE_EQ(rows.at(partly).at(QStringLiteral("O_SUM")), 700);
    // The closing payment's interest 1100, penalty 200 and storage 300 come back as 11.00, 2.00
    // and 3.00.
    EXPECT_DOUBLE_EQ(rows.at(partly).at(QStringLiteral("O_PERC")), 11);
    EXPECT_DOUBLE_EQ(rows.at(partly).at(QStringLiteral("O_STORAGE_SUM")), 3);
    EXPECT_DOUBLE_EQ(rows.at(partly).at(QStringLiteral("O_PENALTY")), 2);

    const QString text = print(PeriodReport::Closed, period(day(1, 8, 2036), day(31, 8, 2036), branch));
    EXPECT_TRUE(text.contains(QStringLiteral("Телефон; Ноутбук"))) << text.toStdString();
    // Both principal columns give 600.00 + 700.00 = 1300.00, and the interest gives 9.00 + 11.00 =
    // 20.00. Storage and penalty come from the second contract alone.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("Итого по филиалу\\s+1 300\\.00\\s+1 300\\.00\\s+20\\.00\\s+3\\.00\\s+2\\.00"))
            .match(text)
            .hasMatch())
        << text.toStdString();

    // A pledge type chosen keeps only its contracts.
    for (const char* type : {"TECH", "GOLD"}) {
        // The two contracts differ in type, so each choice must keep exactly one: TECH the
        // contract repaid at once, GOLD the one with several payments.
        PeriodChoice typed = period(day(1, 8, 2036), day(31, 8, 2036), branch);
        typed.depositTypeId = typeId(type);
        reports.build(PeriodReport::Closed, typed);
        const auto kept = figures(PeriodReport::Closed, reports.closed2Query, {"O_SUM"});
        ASSERT_EQ(kept.size(), 1u) << type;
        EXPECT_EQ(kept.begin()->first, std::string(type) == "TECH" ? whole : partly);
    }
}

// A closing that counted charges paid ahead lists its parts as stored (the principal whole, the charge
// below zero, as the income they make) and names the credit in words under them, in the payments'
// detail and in the closed contracts alike; a closing that counted none names nothing.
TEST_F(PenaltyReports, AClosingThatCountedACreditNamesIt) {
    const int branch = contracttest::newBranch(86, QStringLiteral("Переплата"), false);
    const int credited = typedDeal({.branch = branch,
                                    .date = day(1, 7, 2041),
                                    .number = QStringLiteral("C-1"),
                                    .loan = 800000,
                                    .state = 1,
                                    .close = day(20, 8, 2041)});
    // The closing takes the principal of 8000.00 whole, with interest of -700.00 and storage of
    // -25.00. The words expected below give these two amounts without the minus sign, storage
    // first.
    pay(credited, day(20, 8, 2041), 800000, -70000, 0, -2500);
    // Closed on the same day with ordinary positive interest, so both contracts fall into the same
    // reports and the wording can be seen to follow the sign.
    const int plain = typedDeal({.branch = branch,
                                 .date = day(2, 7, 2041),
                                 .number = QStringLiteral("C-2"),
                                 .state = 1,
                                 .close = day(20, 8, 2041)});
    pay(plain, day(20, 8, 2041), 100000, 9000);
    const PeriodChoice august = period(day(1, 8, 2041), day(31, 8, 2041), branch);
    for (PeriodReport report : {PeriodReport::PercDet, PeriodReport::Closed}) {
        SCOPED_TRACE(static_cast<int>(report));
        const QString text = print(report, august);
        EXPECT_EQ(linesWith(text, QStringLiteral("зачтена переплата за хранение 25.00; зачтена переплата "
                                                 "процентов 700.00")),
                  1)
            << text.toStdString();
        // Counts the bare word where the check above counts the whole phrase; one line in all
        // means the second contract got no such note.
        EXPECT_EQ(linesWith(text, QStringLiteral("зачтена")), 1) << "the plain closing names none";
    }
}

TEST_F(PenaltyReports, SoldContractsProfitAndPrincipalAtSale) {
    const int branch = contracttest::newBranch(76, QStringLiteral("Продажный"), false);
    const int sold = typedDeal({.branch = branch,
                                .date = day(1, 8, 2037),
                                .number = QStringLiteral("R-1"),
                                .loan = 100000,
                                .perc = 0,
                                .penalty = 0,
                                .state = 2,
                                .close = day(10, 9, 2037)});
    // Brings the principal at the sale down from 1000.00 to 600.00; the sale at 900.00 then leaves
    // a profit of 300.00.
    pay(sold, day(15, 8, 2037), 40000);
    sale(sold, 90000);
    // A note too long for one line. Its first and its last words are both looked for in the
    // printed text, so a note cut off at the edge of the column would fail.
    sql(QStringLiteral("update SALES set SALE_INFO = %1 where CONTRACT_ID = %2")
            .arg(lit(
                QStringLiteral("очень длинное примечание к реализации, которое не помещается в одну строку")))
            .arg(sold));
    // Sold below the debt: 250.00 against 300.00 gives -50.00, so a loss must come out as a
    // negative profit and not as zero.
    const int taken = typedDeal({.branch = branch,
                                 .date = day(2, 8, 2037),
                                 .number = QStringLiteral("R-2"),
                                 .client = QStringLiteral("Местный"),
                                 .loan = 30000,
                                 .perc = 0,
                                 .penalty = 0,
                                 .state = 2,
                                 .close = day(11, 9, 2037)});
    sale(taken, 25000);
    imported(taken, QStringLiteral("Імпортований Клієнт"));
    // Sold within September too, so only the flag keeps it out of the rows.
    const int off =
        typedDeal({.branch = branch, .date = day(3, 8, 2037), .state = 2, .close = day(12, 9, 2037)});
    sale(off, 1000);
    switchOff(off);

    const PeriodChoice september = period(day(1, 9, 2037), day(30, 9, 2037), branch);
    reports.build(PeriodReport::Saled, september);
    const auto rows = figures(PeriodReport::Saled, reports.saledQuery, {"O_SALE_PROFIT", "O_SUM"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.count(off), 0u);
    EXPECT_DOUBLE_EQ(rows.at(sold).at(QStringLiteral("O_SUM")), 600);
    EXPECT_DOUBLE_EQ(rows.at(sold).at(QStringLiteral("O_SALE_PROFIT")), 300);
    EXPECT_DOUBLE_EQ(rows.at(taken).at(QStringLiteral("O_SUM")), 300);
    EXPECT_DOUBLE_EQ(rows.at(taken).at(QStringLiteral("O_SALE_PROFIT")), -50);

    const QString text = print(PeriodReport::Saled, september);
    // The imported name must replace the client's own name here as it does in the opened report.
    EXPECT_TRUE(text.contains(QStringLiteral("Імпортований Клієнт"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Местный")));
    EXPECT_TRUE(text.contains(QStringLiteral("очень длинное")));
    EXPECT_TRUE(text.contains(QStringLiteral("одну строку")));
    // The total matches the sums lent, 1000.00 + 300.00, and not the principal left at the sale,
    // which would be 900.00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Итого\\s+1 300\\.00")).match(text).hasMatch());
}

// ---- management -----------------------------------------------------------------------------------------

TEST_F(PenaltyReports, ManagementPrincipalAtTheEndAndWhatCameIn) {
    const int branch = contracttest::newBranch(77, QStringLiteral("Управленческий"), false);
    const int open = typedDeal({.branch = branch, .date = day(1, 9, 2038), .loan = 100000});
    pay(open, day(5, 10, 2038), 30000, 1200, 300, 400);
    // Paid in November, so it must not lower the principal at 31 October, which stays at 1000.00 -
    // 300.00 = 700.00.
    pay(open, day(5, 11, 2038), 10000);  // after the end
    const int untouched = typedDeal({.branch = branch, .date = day(2, 9, 2038), .loan = 50000});
    const int closedIn = typedDeal(
        {.branch = branch, .date = day(3, 9, 2038), .loan = 40000, .state = 1, .close = day(20, 10, 2038)});
    pay(closedIn, day(20, 10, 2038), 40000, 500);
    // Still open on 31 October: the October payment leaves 700.00 - 200.00 = 500.00, and the
    // closing payment in November is not counted.
    const int closedAfter = typedDeal(
        {.branch = branch, .date = day(4, 9, 2038), .loan = 70000, .state = 1, .close = day(3, 11, 2038)});
    pay(closedAfter, day(10, 10, 2038), 20000);
    pay(closedAfter, day(3, 11, 2038), 50000);
    // State 3 without a close date: no date could put it before the end of the period, yet its
    // principal is expected to be 0.
    const int onSale = typedDeal({.branch = branch, .date = day(5, 9, 2038), .loan = 30000, .state = 3});
    // Sold in October: the principal is gone and the profit is 260.00 - 200.00 = 60.00.
    const int soldIn = typedDeal({.branch = branch,
                                  .date = day(6, 9, 2038),
                                  .loan = 20000,
                                  .perc = 0,
                                  .penalty = 0,
                                  .state = 2,
                                  .close = day(25, 10, 2038)});
    sale(soldIn, 26000);
    // The same loan and sale price as the contract before, but sold in November: the principal of
    // 200.00 still stands and the profit is not yet counted.
    const int soldAfter = typedDeal({.branch = branch,
                                     .date = day(7, 9, 2038),
                                     .loan = 20000,
                                     .perc = 0,
                                     .penalty = 0,
                                     .state = 2,
                                     .close = day(5, 11, 2038)});
    sale(soldAfter, 26000);
    // It has interest of 7.00 paid in October, so the zeros expected for it show that the flag
    // cancels its payments as well as its principal.
    const int off = typedDeal({.branch = branch, .date = day(8, 9, 2038), .loan = 10000});
    pay(off, day(6, 10, 2038), 0, 700);
    switchOff(off);

    // The contracts here are all GOLD, so if the TECH choice set next were applied, no row would
    // be left.
    PeriodChoice october = period(day(1, 10, 2038), day(31, 10, 2038), branch);
    october.depositTypeId = typeId("TECH");  // ignored by this report
    reports.build(PeriodReport::Manager, october);
    const auto rows = figures(PeriodReport::Manager, reports.percQuery, {"O_SUM", "O_PERC", "O_PROFIT"});
    const struct {
        const char* name;
        int id;
        double principal, perc, profit;
    } cases[] = {
        {"open, repaid in part", open, 700, 12, 0},
        {"no operations up to the end", untouched, 500, 0, 0},
        {"closed by the end", closedIn, 0, 5, 0},
        {"closed after the end", closedAfter, 500, 0, 0},
        {"on sale without a close date", onSale, 0, 0, 0},
        {"sold by the end", soldIn, 0, 0, 60},
        {"sold after the end", soldAfter, 200, 0, 0},
        {"deposit taken off the books", off, 0, 0, 0},
    };
    // All eight contracts must be listed, including those whose figures are all zero.
    EXPECT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rows.count(c.id), 1u);
        EXPECT_DOUBLE_EQ(rows.at(c.id).at(QStringLiteral("O_SUM")), c.principal);
        EXPECT_DOUBLE_EQ(rows.at(c.id).at(QStringLiteral("O_PERC")), c.perc);
        EXPECT_DOUBLE_EQ(rows.at(c.id).at(QStringLiteral("O_PROFIT")), c.profit);
    }
    const QString text = print(PeriodReport::Manager, october);
    EXPECT_TRUE(text.contains(QStringLiteral("Управленческий отчет за период с 01.10.2038 по 31.10.2038")))
        << text.toStdString();
    // The principal is 700 + 500 + 500 + 200 = 1900.00 and the interest 12.00 + 5.00 = 17.00,
    // without the 7.00 of the deposit taken off the books. Storage 4.00 and penalty 3.00 come from
    // the first contract, and the last column is the profit of the October sale.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("Итого\\s+1 900\\.00\\s+17\\.00\\s+4\\.00\\s+3\\.00\\s+0\\.00\\s+60\\.00"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

}  // namespace
