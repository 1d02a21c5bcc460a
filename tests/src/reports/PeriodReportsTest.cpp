// The book of operations, the accrual reports and the general report on a real database, their data
// read from the module's tables and their pages read back with poppler.

#include <QScopeGuard>
#include <QStringList>
#include <cmath>
#include <map>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "platform/fb/Transaction.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;
using TolvReports::RepAccruals;

// One printed movement of a contract, in the form the tests compare. The defaulted equality is
// memberwise, so comparing two vectors of lines checks date, name, sum and order at once, with no
// tolerance on the sum.
struct Line {
    DateTime date;
    QString name;
    double sum = 0;
    friend bool operator==(const Line&, const Line&) = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Line; without it a failed comparison of lines would be printed as raw bytes.
void PrintTo(const Line& l, std::ostream* out) {
    *out << l.date.date().toString(QStringLiteral("dd.MM.yyyy")).toStdString() << ' ' << l.name.toStdString()
         << ' ' << l.sum;
}

class BookOfOperations : public ReportSuite {};

TEST_F(BookOfOperations, ListsEachContractOfThePeriodWithItsMovements) {
    const int branch = contracttest::newBranch(41, QStringLiteral("Книжный"), false);
    // Redeemed on its close day after a partial repayment and an increase.
    const int redeemed = deal({.branch = branch,
                               .date = day(15, 2, 2023),
                               .number = QStringLiteral("K-1"),
                               .loan = 80000,
                               .state = 1,
                               .close = day(10, 3, 2023)});
    // Amounts follow the date in the order principal, interest, penalty, storage, and are in
    // hundredths: the 10000 here is expected back as 100.00.
    pay(redeemed, day(20, 2, 2023), 10000);
    // A negative principal is money lent on top of the loan. This one operation has to come out as
    // two lines of the same date, 10.00 of interest and 200.00 of increase, the latter with its
    // sign turned.
    pay(redeemed, day(1, 3, 2023), -20000, 1000);
    // One operation on the close day splits into penalty 5.00, interest 50.00 and principal
    // 500.00. The principal is named as a redemption here, not as a partial repayment as on 20.02,
    // and the 3.00 of storage has no line of its own in the expected list.
    pay(redeemed, day(10, 3, 2023), 50000, 5000, 500, 300);
    const int sold = deal({.branch = branch,
                           .date = day(20, 2, 2023),
                           .number = QStringLiteral("K-2"),
                           .state = 2,
                           .close = day(25, 3, 2023)});
    pay(sold, day(22, 2, 2023), 0, 700);
    // The sale is given no date, and its line is expected under the contract's close day,
    // 25.03.2023, with 123456 read back as 1234.56.
    sale(sold, 123456);
    const int taken = deal({.branch = branch,
                            .date = day(21, 2, 2023),
                            .number = QStringLiteral("K-3"),
                            .client = QStringLiteral("Местное имя")});
    // The imported name has to win over the client name given to the contract just above, which is
    // why the two differ.
    imported(taken, QStringLiteral("Імпортований Клієнт"));
    // Opened before the period: not in the book.
    deal({.branch = branch, .date = day(31, 1, 2023), .number = QStringLiteral("K-0")});

    TolvReports::TDMReps module;
    TolvReports::RepBookOps::prepare(nullptr, module.mBO1, module.mBO2, day(1, 2, 2023), day(31, 3, 2023),
                                     branch);
    struct Expected {
        int id;
        QString fio;
        std::vector<Line> lines;
    };
    // The order is part of the check: contracts by their opening date, then each contract's lines
    // by date, with penalty and interest ahead of the principal of the same operation. The third
    // contract has no movements and must still be listed.
    const std::vector<Expected> expected = {
        {redeemed,
         QStringLiteral("Клиент"),
         {{day(20, 2, 2023), QStringLiteral("Погашение основной суммы"), 100.00},
          {day(1, 3, 2023), QStringLiteral("Оплата процентов"), 10.00},
          {day(1, 3, 2023), QStringLiteral("Увеличение основной суммы"), 200.00},
          {day(10, 3, 2023), QStringLiteral("Оплата пени"), 5.00},
          {day(10, 3, 2023), QStringLiteral("Оплата процентов"), 50.00},
          {day(10, 3, 2023), QStringLiteral("Выкуп"), 500.00}}},
        {sold,
         QStringLiteral("Клиент"),
         {{day(22, 2, 2023), QStringLiteral("Оплата процентов"), 7.00},
          {day(25, 3, 2023), QStringLiteral("Реализация"), 1234.56}}},
        {taken, QStringLiteral("Імпортований Клієнт"), {}},
    };
    data::MemTable& contracts = module.mBO1;
    // This has to be a fatal check, since the loop below indexes the expected list by row number
    // and a fourth contract would read past its end.
    ASSERT_EQ(contracts.recordCount(), 3);
    int row = 0;
    for (contracts.first(); !contracts.eof(); contracts.next(), ++row) {
        const Expected& e = expected[row];
        SCOPED_TRACE(e.fio.toStdString() + " " + std::to_string(e.id));
        EXPECT_EQ(contracts.fieldByName(QStringLiteral("id")).asInteger(), e.id);
        EXPECT_EQ(contracts.fieldByName(QStringLiteral("fio")).asString(), e.fio);
        EXPECT_EQ(contracts.fieldByName(QStringLiteral("filial_number")).asInteger(), 41);
        std::vector<Line> lines;
        // The operations table follows the contract table's current row: a full pass over it here
        // yields the lines of the contract the outer loop stands on, so the outer cursor must not
        // move during the pass.
        data::MemTable& ops = module.mBO2;
        for (ops.first(); !ops.eof(); ops.next())
            lines.push_back({ops.fieldByName(QStringLiteral("opDate")).asDateTime(),
                             ops.fieldByName(QStringLiteral("opName")).asString(),
                             ops.fieldByName(QStringLiteral("opSum")).asFloat()});
        EXPECT_EQ(lines, e.lines);
    }
}

// However many contracts the period holds, the book reads them all, with their clients, items, operations
// and sales, in one transaction: under forced writes every transaction started waits on the disk.
TEST_F(BookOfOperations, ReadsTheWholePeriodInOneTransaction) {
    const int branch = contracttest::newBranch(44, QStringLiteral("Пакетный"), false);
    // Two sizes are needed to tell a fixed cost from one per contract: a book that started a
    // transaction for each contract could still pass with one contract, but not with six. Separate
    // months keep the two sets apart within the one branch.
    for (const auto& [contracts, month] : {std::pair{1, day(1, 9, 2023)}, std::pair{6, day(1, 10, 2023)}}) {
        SCOPED_TRACE(contracts);
        for (int i = 0; i < contracts; ++i) {
            // The remainder of i by 3 picks the kind of contract: 0 is plain, 1 gets an imported
            // client, 2 is sold and closed 20 days into the month. With six contracts each kind
            // occurs twice, so the client and sale reads have several rows to fetch.
            const int id = deal({.branch = branch,
                                 .date = month.addDays(i),
                                 .number = QStringLiteral("T-%1-%2").arg(contracts).arg(i),
                                 .state = i % 3 == 2 ? 2 : 0,
                                 .close = i % 3 == 2 ? month.addDays(20) : DateTime()});
            // Day 10 lies after the last opening (i = 5) and before the close of the sold
            // contracts, so each contract has an operation inside the period.
            pay(id, month.addDays(10), 1000, 200, 30);
            if (i % 3 == 1) imported(id, QStringLiteral("Імпортований %1").arg(i));
            if (i % 3 == 2) sale(id, 5000 + i);
        }
        TolvReports::TDMReps module;
        // The counter covers the whole process, so it is read after the contracts are written and
        // the module is built; a transaction started by either would otherwise be charged to the
        // book.
        const qint64 before = fb::Transaction::startedInProcess();
        TolvReports::RepBookOps::prepare(nullptr, module.mBO1, module.mBO2, month, month.addDays(27), branch);
        // Walking the contracts belongs to the measurement, because the count is compared only
        // after this loop: fetching a contract's lines on moving to it must not start a
        // transaction either.
        for (module.mBO1.first(); !module.mBO1.eof(); module.mBO1.next())
            EXPECT_GT(module.mBO2.recordCount(), 0);
        EXPECT_EQ(module.mBO1.recordCount(), contracts);
        EXPECT_EQ(fb::Transaction::startedInProcess() - before, 1);
    }
}

// Another workstation increases a loan while the book is read, between any two of its statements: the
// increase is in neither table (the loan and the lines are of the moment the book began), and the next
// book has it in both.
TEST_F(BookOfOperations, APaymentCommittedWhileItIsReadIsInBothTablesOrInNeither) {
    const int branch = contracttest::newBranch(45, QStringLiteral("Мгновенный"), false);
    const int id =
        deal({.branch = branch, .date = day(3, 11, 2023), .number = QStringLiteral("M-1"), .loan = 100000});
    const QString increase = QStringLiteral("Увеличение основной суммы");
    // The book reads five statements: the contracts, their terms, their items, their operations, the sales.
    for (int after = 1; after <= 4; ++after) {
        SCOPED_TRACE(after);
        // Counts the hook's calls of this round. It is declared before the guard that removes the
        // hook, so the hook, which holds a reference to it, is gone before the counter is
        // destroyed.
        int statements = 0;
        // The call installs the new hook and returns the one it replaced, which is kept so it can
        // be put back at the end of the round.
        const auto saved = TolvReports::RepBookOps::setStatementHook([&] {
            if (++statements != after) return;
            // The operation and the loan it raises, in one commit of a connection of its own.
            fb::Database other;
            other.setDatabaseName(testDb().path());
            other.open();
            fb::Transaction t(&other);
            t.start();
            udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_DATE) "
                                        "values (gen_id(GEN_OPERATIONS_ID, 1), %1, -20000, %2)")
                             .arg(id)
                             .arg(lit(day(10, 11, 2023))),
                         &t);
            // The loan is raised together with the operation because the two tables take their
            // figures from different places, the loan from the contract and the line from the
            // operation. A book that mixed two moments would show one without the other.
            udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_SUM = DEPOSIT_SUM + 20000 where "
                                        "CONTRACT_ID = %1")
                             .arg(id),
                         &t);
            t.commit();
            other.close();
        });
        // The guard also runs when the fatal check below leaves the test early; otherwise a hook
        // referring to dead local variables would stay installed for the next book.
        const auto restored = qScopeGuard([&] { TolvReports::RepBookOps::setStatementHook(saved); });
        TolvReports::TDMReps module;
        TolvReports::RepBookOps::prepare(nullptr, module.mBO1, module.mBO2, day(1, 11, 2023),
                                         day(30, 11, 2023), branch);
        // This count ties the loop's range to the code under test: if the book came to read a
        // sixth statement, four rounds would no longer cover each gap, and this check fails to say
        // so.
        EXPECT_EQ(statements, 5);
        ASSERT_EQ(module.mBO1.recordCount(), 1);
        // What the earlier rounds committed, and nothing of this one's.
        EXPECT_DOUBLE_EQ(module.mBO1.fieldByName(QStringLiteral("deposit")).asFloat(),
                         1000.0 + 200.0 * (after - 1));
        int increases = 0;
        for (module.mBO2.first(); !module.mBO2.eof(); module.mBO2.next()) {
            EXPECT_EQ(module.mBO2.fieldByName(QStringLiteral("opName")).asString(), increase);
            EXPECT_DOUBLE_EQ(module.mBO2.fieldByName(QStringLiteral("opSum")).asFloat(), 200.0);
            ++increases;
        }
        // The lines must agree with the loan above: round 3 expects two increases of 200.00,
        // matching the 400.00 by which the loan has grown.
        EXPECT_EQ(increases, after - 1);
    }
}

TEST_F(BookOfOperations, PrintsBranchHeadsLinesAndPageFooters) {
    const int branch = contracttest::newBranch(42, QStringLiteral("Страничный"), false);
    // Enough contracts for a second page.
    for (int i = 0; i < 25; ++i) {
        // Openings run from 1 to 25 April, and each contract gets a single interest line on the
        // 29th with an amount of its own, from 11.00 to 11.24, so the last one can be recognised
        // in the text.
        const int id = deal(
            {.branch = branch, .date = day(1 + i % 28, 4, 2023), .number = QStringLiteral("P-%1").arg(i)});
        pay(id, day(29, 4, 2023), 0, 1100 + i);
    }
    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showBookOps(day(1, 4, 2023), day(30, 4, 2023), branch));
    // The first page is read alone, so the title, period and branch head are proved to be on it
    // and not merely somewhere in the document.
    const QString first = preporttest::pdfText(launches.lastPdf(), 1);
    const QString all = preporttest::pdfText(launches.lastPdf());
    EXPECT_TRUE(first.contains(QStringLiteral("Книга операций"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("за период с 01.04.2023 по 30.04.2023")));
    EXPECT_TRUE(first.contains(QStringLiteral("Филиал № 42 - Страничный")));
    // The first page's footer already names the total, so the page count has to be known before
    // that page is finished.
    EXPECT_TRUE(first.contains(QStringLiteral("Стр.1 из 2"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Стр.2 из 2")));
    EXPECT_TRUE(all.contains(QStringLiteral("Оплата процентов")));
    EXPECT_TRUE(all.contains(QStringLiteral("11.24")));  // the last contract's interest
    EXPECT_TRUE(all.contains(QStringLiteral("Бухгалтер")));
}

// The window reuses the one module: a period of one contract, then of two, then of one again; each
// contract prints its own lines, never none and never the previous report's.
TEST_F(BookOfOperations, EachContractPrintsItsOwnLinesWhateverTheRowCount) {
    const int branch = contracttest::newBranch(43, QStringLiteral("Одиночный"), false);
    // Each contract is paid on its opening day with an interest amount that occurs nowhere else,
    // which lets a sum found in the text identify the contract it belongs to.
    const auto paid = [branch](DateTime date, const QString& number, int perc) {
        pay(deal({.branch = branch, .date = date, .number = number}), date, 0, perc);
    };
    paid(day(5, 5, 2023), QStringLiteral("S-1"), 1111);
    paid(day(5, 6, 2023), QStringLiteral("S-2"), 2222);
    paid(day(6, 6, 2023), QStringLiteral("S-3"), 3333);
    paid(day(5, 7, 2023), QStringLiteral("S-4"), 4444);
    const struct {
        const char* name;
        DateTime begin, end;
        QStringList shown, hidden;
    } periods[] = {
        {"one", day(1, 5, 2023), day(31, 5, 2023), {"11.11"}, {"22.22", "33.33", "44.44"}},
        {"two", day(1, 6, 2023), day(30, 6, 2023), {"22.22", "33.33"}, {"11.11", "44.44"}},
        {"one again", day(1, 7, 2023), day(31, 7, 2023), {"44.44"}, {"11.11", "22.22", "33.33"}},
    };
    // The shared instance is used on purpose: its tables carry over from one report to the next,
    // and a module created anew in each round could not show rows left behind by the previous
    // period.
    TolvReports::TDMReps& module = TolvReports::TDMReps::instance();
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(module.showBookOps(p.begin, p.end, branch));
        const QString text = preporttest::pdfText(launches.lastPdf());
        // The line's name is required along with the sum, so a contract printed without its
        // operations does not pass.
        for (const QString& sum : p.shown)
            EXPECT_TRUE(text.contains(QStringLiteral("Оплата процентов")) && text.contains(sum))
                << sum.toStdString() << "\n"
                << text.toStdString();
        // A sum of another period in the text means that rows of an earlier report survived or
        // that the period's bounds were not applied.
        for (const QString& sum : p.hidden) EXPECT_FALSE(text.contains(sum)) << sum.toStdString();
    }
}

// ---- accruals -----------------------------------------------------------------------------------------

class Accruals : public ReportSuite {};

TEST_F(Accruals, PercentRatesKeepWholeHundredths) {
    // The rate is the interest in hundredths divided by the days, with the fraction of a hundredth
    // dropped: 1000 / 7 is 142.86 and gives 1.42, not 1.43. A term of zero gives a rate of zero
    // instead of a division by it.
    const struct {
        const char* name;
        int perc;
        int days;
        double rate;
    } cases[] = {
        {.name = "1000/30", .perc = 1000, .days = 30, .rate = 0.33},
        {.name = "1500/30", .perc = 1500, .days = 30, .rate = 0.50},
        {.name = "1000/7", .perc = 1000, .days = 7, .rate = 1.42},
        {.name = "term 0", .perc = 1000, .days = 0, .rate = 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(RepAccruals::percRate(c.perc, c.days), c.rate);
    }
}

TEST_F(Accruals, SelectsTheContractsThePeriodTouchesInBranchOrder) {
    const int b1 = contracttest::newBranch(51, QStringLiteral("Первый"), false);
    const int b2 = contracttest::newBranch(52, QStringLiteral("Второй"), false);
    // Term and grace reach the period's first day exactly.
    const int b = deal(
        {.branch = b1, .date = day(15, 1, 2023), .number = QStringLiteral("B"), .days = 30, .exceed = 15});
    // Term and grace ended before the period.
    deal({.branch = b1, .date = day(1, 1, 2023), .number = QStringLiteral("C"), .days = 30, .exceed = 10});
    // Closed on 5 March, inside the period, so it belongs to the selection although it is no
    // longer open when the period ends.
    const int d = deal({.branch = b1,
                        .date = day(20, 2, 2023),
                        .number = QStringLiteral("D"),
                        .days = 30,
                        .exceed = 10,
                        .state = 1,
                        .close = day(5, 3, 2023)});
    pay(d, day(5, 3, 2023), 100000, 1000);
    const int a =
        deal({.branch = b2, .date = day(10, 3, 2023), .number = QStringLiteral("A"), .penalty = 50});
    // Serves only the 2024 check below. Its 45 days are the same as for contract B, but February
    // has 29 days in 2024, so they run out one day short of 1 March.
    deal({.branch = b2, .date = day(15, 1, 2024), .number = QStringLiteral("B24"), .days = 30, .exceed = 15});

    // Keeps the set's own order, so the comparisons below check the sequence as well as the
    // membership.
    auto ids = [](const RepAccruals::ContractSet& set) {
        std::vector<int> out;
        for (const auto& e : set) out.push_back(e.contractId);
        return out;
    };
    // Branch 0 stands for all branches. The result is compared as a whole, so this relies on no
    // other contract in the database reaching into March 2023.
    EXPECT_EQ(ids(RepAccruals::getContracts(day(1, 3, 2023), day(31, 3, 2023), 0)),
              (std::vector<int>{b, d, a}));
    EXPECT_EQ(ids(RepAccruals::getContracts(day(1, 3, 2023), day(31, 3, 2023), b2)), (std::vector<int>{a}));
    // A year later the same term ends on 29.02.2024, the day before the period.
    EXPECT_EQ(ids(RepAccruals::getContracts(day(1, 3, 2024), day(31, 3, 2024), b2)), std::vector<int>{});

    // The rows, in the set's order, numbered over the whole set.
    TolvReports::TDMReps module;
    RepAccruals::build(nullptr, module.mAcc, day(1, 3, 2023), day(31, 3, 2023), 0, false);
    std::map<int, int> indx;
    // Totals are added up as whole hundredths, since repeated addition of fractional amounts could
    // drift and would make the exact comparison with calcTotals unreliable.
    qint64 perc = 0, penalty = 0;
    data::MemTable& rows = module.mAcc;
    for (rows.first(); !rows.eof(); rows.next()) {
        const int id = rows.fieldByName(QStringLiteral("idContract")).asInteger();
        indx[id] = rows.fieldByName(QStringLiteral("indx")).asInteger();
        // Rounding comes before the conversion to an integer because an amount such as 0.29 times
        // 100 falls just under 29 in binary and plain truncation would lose a hundredth.
        perc += std::llround(rows.fieldByName(QStringLiteral("accrualPercSum")).asFloat() * 100);
        penalty += std::llround(rows.fieldByName(QStringLiteral("accrualPenaltySum")).asFloat() * 100);
        if (id == a) {
            EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("penaltyRate")).asFloat(), 0.5);
            EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("percRate")).asFloat(), 0.5);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("filial_number")).asInteger(), 52);
            EXPECT_EQ(rows.fieldByName(QStringLiteral("filial_name")).asString(), QStringLiteral("Второй"));
        }
    }
    // B is first of the set whether or not it accrued anything in the period.
    ASSERT_TRUE(indx.count(d) && indx.count(a));
    // A contract that accrued nothing has no row but still uses up its number, so B may be absent
    // while D stays 2 and A stays 3. The count is tested first because indexing the map would
    // insert a zero for a missing contract.
    if (indx.count(b)) EXPECT_EQ(indx[b], 1);
    EXPECT_EQ(indx[d], 2);
    EXPECT_EQ(indx[a], 3);
    // The totals for the regulatory report are the rows' sums, in hundredths.
    EXPECT_EQ(RepAccruals::calcTotals({day(1, 3, 2023), day(31, 3, 2023)}, 0), std::make_pair(perc, penalty));
}

TEST_F(Accruals, LeavesAGapForNothingAccruedAndKeepsSoldRowsWithoutStorage) {
    const int branch = contracttest::newBranch(53, QStringLiteral("Третий"), false);
    const int first = deal({.branch = branch, .date = day(3, 5, 2025), .number = QStringLiteral("E1")});
    // Nothing to accrue: no interest, no penalty, no storage.
    deal(
        {.branch = branch, .date = day(4, 5, 2025), .number = QStringLiteral("E2"), .perc = 0, .penalty = 0});
    const int sold = deal({.branch = branch,
                           .date = day(5, 5, 2025),
                           .number = QStringLiteral("E3"),
                           .state = 2,
                           .close = day(20, 5, 2025)});
    sale(sold, 150000);
    // Storage terms are given to the sold contract so that the zero storage type expected further
    // down comes from the report's handling of a sale and not from a contract that had no storage
    // to begin with.
    sql(QStringLiteral(
            "update PENALTY_DEPOSITS set STORAGE_TYPE = 1, STORAGE_VAL = 100 where CONTRACT_ID = %1")
            .arg(sold));

    TolvReports::TDMReps module;
    RepAccruals::build(nullptr, module.mAcc, day(1, 5, 2025), day(31, 5, 2025), branch, true);
    data::MemTable& rows = module.mAcc;
    // Three contracts are in the period and two rows are expected: the one with nothing to accrue
    // is left out altogether. The check is fatal because the code below steps to the second row.
    ASSERT_EQ(rows.recordCount(), 2);
    rows.first();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("idContract")).asInteger(), first);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("indx")).asInteger(), 1);
    rows.next();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("idContract")).asInteger(), sold);
    // The number jumps from 1 to 3: the omitted contract keeps position 2, so the numbers follow
    // the set of contracts and not the printed rows.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("indx")).asInteger(), 3);
    EXPECT_TRUE(rows.fieldByName(QStringLiteral("isSaled")).asBoolean());
    // The contract's stored type is 1, yet its row shows type 0 and an empty caption, because a
    // sold contract is reported without storage.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("storType")).asInteger(), 0);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("storDes")).asString(), QString());
    // These three columns must hold nothing for a sold contract, so a total taken over them is not
    // raised by this row.
    for (const char* name : {"accrualStorSumNoSaled", "accrualPercSumNoSaled", "accrualPenaltySumNoSaled"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rows.fieldByName(QString::fromLatin1(name)).asFloat(), 0.0);
    }
}

TEST_F(Accruals, DescribesEachRowsStorageTypeAsItsCaption) {
    const int branch = contracttest::newBranch(55, QStringLiteral("Пятый"), false);
    const struct {
        const char* name;
        int type;
        const char16_t* description;
    } cases[] = {
        {.name = "a sum per day", .type = 1, .description = u"Сут. плата, грн"},
        {.name = "percent of the valuation", .type = 2, .description = u"Сут. ставка, От оценки, %"},
        {.name = "percent of the loan", .type = 3, .description = u"Сут. ставка, От суммы кредита, %"},
    };
    // Maps each contract to the storage type it was given, so the rows can be checked in whatever
    // order the report returns them.
    std::map<int, int> types;
    int dayOfMonth = 1;
    for (const auto& c : cases) {
        const int id = deal(
            {.branch = branch, .date = day(dayOfMonth++, 7, 2025), .number = QString::fromLatin1(c.name)});
        sql(QStringLiteral(
                "update PENALTY_DEPOSITS set STORAGE_TYPE = %1, STORAGE_VAL = 50 where CONTRACT_ID = %2")
                .arg(c.type)
                .arg(id));
        types[id] = c.type;
    }

    TolvReports::TDMReps module;
    RepAccruals::build(nullptr, module.mAcc, day(1, 7, 2025), day(31, 7, 2025), branch, false);
    data::MemTable& rows = module.mAcc;
    ASSERT_EQ(rows.recordCount(), 3);
    for (rows.first(); !rows.eof(); rows.next()) {
        // A row of a contract not created here makes at() throw, which fails the test instead of
        // comparing against a default type.
        const int type = types.at(rows.fieldByName(QStringLiteral("idContract")).asInteger());
        // Finding the case by type minus one works only while the cases are listed by type, from 1
        // upwards without a gap; a new type has to be added at the end.
        const auto& c = cases[type - 1];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows.fieldByName(QStringLiteral("storType")).asInteger(), type);
        EXPECT_EQ(rows.fieldByName(QStringLiteral("storDes")).asString(), QString::fromUtf16(c.description));
        // The stored value of 50 is in hundredths, so the rate shown is 0.5 for each type, whether
        // it is a sum or a percentage.
        EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("storRate")).asFloat(), 0.5);
    }
}

TEST_F(Accruals, BothTemplatesPrintTheSameRowsWithTitlesAndFooters) {
    const int branch = contracttest::newBranch(54, QStringLiteral("Четвёртый"), false);
    deal({.branch = branch, .date = day(2, 6, 2026), .number = QStringLiteral("T-1"), .loan = 300000});
    const struct {
        const char* name;
        bool interestOnly;
        const char16_t* title;
    } cases[] = {
        {.name = "accruals", .interestOnly = false, .title = u"Начисления за пользование займом"},
        {.name = "interest only", .interestOnly = true, .title = u"Налоговые начисления процентов"},
    };
    // Both rounds print the same contract and period and differ only in the flag, so a changed
    // title shows that another template was used, while the row count at the end shows that the
    // data stayed the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolvReports::TDMReps module;
        ASSERT_TRUE(module.showAccruals({day(1, 6, 2026), day(30, 6, 2026)}, branch, c.interestOnly));
        const QString text = preporttest::pdfText(launches.lastPdf());
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("за период с 01.06.2026 по 30.06.2026")));
        EXPECT_TRUE(text.contains(QStringLiteral("Филиал № 54 - Четвёртый"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("T-1")));
        EXPECT_TRUE(text.contains(QStringLiteral("Стр.1 из 1")));
        EXPECT_TRUE(text.contains(QStringLiteral("Сумма итого:")));
        EXPECT_EQ(module.mAcc.recordCount(), 1);
    }
}

// ---- general report -----------------------------------------------------------------------------------

class GeneralReport : public ReportSuite {
protected:
    // Amounts are in whole currency units, unlike the hundredths stored in the tables. The order
    // of the members matters, because figures() fills them by position.
    struct Figures {
        double start = 0, end = 0, credit = 0, sale = 0, base = 0, perc = 0, services = 0;
    };
    // The computed variables of every row of the procedure for the period and branch, by contract.
    std::map<int, Figures> figures(DateTime begin, DateTime end, int branch) {
        fb::Query rows(select().get());
        rows.setSql(
            QStringLiteral("select * from R_GENERAL_REPORT(:S, :E, :F) order by filial_number, contract_id"));
        rows.setParam(QStringLiteral("S"), begin);
        rows.setParam(QStringLiteral("E"), end);
        rows.setParam(QStringLiteral("F"), branch);
        rows.open();
        preport::Report report;
        // The report object is given the query itself, so the variables it computes refer to the
        // row the cursor stands on. They have to be read before the loop moves on.
        TolvReports::RepGeneral general(begin, end, branch, rows, report);
        std::map<int, Figures> out;
        // An unknown name is reported as a failure here; otherwise the empty value would pass for
        // a legitimate zero.
        auto value = [&general](const char* name) {
            core::Variant v;
            EXPECT_TRUE(general.reportUnknownVariable(QString::fromLatin1(name), v)) << name;
            return v.toDouble();
        };
        // The loop starts without first() because the opened query already stands on its first
        // row. The values are listed in the member order of Figures, so swapping two of them would
        // mix up figures without a compile error.
        for (; !rows.eof(); rows.next())
            out[rows.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()] = {
                value("START_PERIOD_SUM"),     value("END_PERIOD_SUM"),
                value("CREDIT_EXP"),           value("SALE_SUM"),
                value("BASE_SUM_RETURN"),      value("PERC_SUM_RETURN"),
                value("ADDSERVICE_SUM_RETURN")};
        core::Variant other;
        // Variable names are matched by case: the lower-case spelling of a known name has to be
        // refused.
        EXPECT_FALSE(general.reportUnknownVariable(QStringLiteral("start_period_sum"), other));
        return out;
    }
};

TEST_F(GeneralReport, ComputesEachFigureOfTheRow) {
    const int branch = contracttest::newBranch(61, QStringLiteral("Общий"), false);
    const DateTime begin = day(1, 3, 2027), end = day(31, 3, 2027);
    const int before = deal({.branch = branch, .date = day(10, 2, 2027), .loan = 100000});
    // Opened on the period's first day, this loan counts both as owed at the start and as issued
    // within the period, so 500.00 is expected in each of the two figures.
    const int firstDay = deal({.branch = branch, .date = begin, .loan = 50000});
    // Opened inside the period with 700.00 and raised by 100.00 on the 20th: nothing is owed at
    // the start, and 800.00 is both issued and owed at the end.
    const int later = deal({.branch = branch, .date = day(15, 3, 2027), .loan = 70000});
    pay(later, day(20, 3, 2027), -10000);
    const int increased = deal({.branch = branch, .date = day(5, 2, 2027), .loan = 100000});
    // The operation's id is kept because the insurance service below is attached to the operation
    // and not to the contract.
    const int increase = pay(increased, day(10, 3, 2027), -20000, 1500);
    // Services of a contract (event 0) and of an operation (event 2); one dated before the period.
    sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (901, 'Оценка', 0)"));
    sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (902, 'Страховка', 2)"));
    // The object's meaning depends on the kind of service: 901 takes a contract's id and 902 an
    // operation's, and the report has to bring both back to the contract.
    const auto service = [](int kind, int object, DateTime date, int price) {
        sql(QStringLiteral(
                "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, DATA, PRICE) values (%1, %2, %3, %4)")
                .arg(kind)
                .arg(object)
                .arg(lit(date))
                .arg(price));
    };
    const int closed = deal(
        {.branch = branch, .date = day(5, 2, 2027), .loan = 40000, .state = 1, .close = day(12, 3, 2027)});
    pay(closed, day(12, 3, 2027), 40000, 800);
    // A contract put on sale in the period leaves the closing balance although no money has come
    // in: 600.00 at the start, nothing at the end, and no sale sum either.
    const int onSale = deal({.branch = branch, .date = day(1, 1, 2027), .loan = 60000, .state = 3});
    sql(QStringLiteral("insert into TOSALE (CONTRACT_ID, TOSALE_DATE, TOSALE_SUM) values (%1, %2, 0)")
            .arg(onSale)
            .arg(lit(day(20, 3, 2027))));
    const int soldIn = deal(
        {.branch = branch, .date = day(2, 1, 2027), .loan = 30000, .state = 2, .close = day(25, 3, 2027)});
    sale(soldIn, 45000);
    const int soldAfter = deal(
        {.branch = branch, .date = day(3, 1, 2027), .loan = 20000, .state = 2, .close = day(5, 4, 2027)});
    sale(soldAfter, 25000);
    // Closed before the period: not a row.
    const int gone = deal({.branch = branch, .date = day(1, 1, 2027), .state = 1, .close = day(20, 2, 2027)});

    service(901, firstDay, begin, 2500);
    service(902, increase, day(10, 3, 2027), 1000);
    // Dated 10 February, before the period, so its 40.00 must not appear among the services of
    // that contract.
    service(901, before, day(10, 2, 2027), 4000);

    const std::map<int, Figures> got = figures(begin, end, branch);
    EXPECT_EQ(got.count(gone), 0u);
    // Members a case does not name are zero-initialised and still compared, so each case also
    // states which figures must stay empty.
    const struct {
        const char* name;
        int id;
        double start, end, credit, sale, base, perc, services;
    } cases[] = {
        {.name = "opened before", .id = before, .start = 1000, .end = 1000, .credit = 0},
        {.name = "opened on the first day",
         .id = firstDay,
         .start = 500,
         .end = 500,
         .credit = 500,
         .services = 25},
        {.name = "opened later, increased", .id = later, .start = 0, .end = 800, .credit = 800},
        {.name = "increased",
         .id = increased,
         .start = 1000,
         .end = 1200,
         .credit = 200,
         .perc = 15,
         .services = 10},
        {.name = "closed", .id = closed, .start = 400, .end = 0, .credit = 0, .base = 400, .perc = 8},
        {.name = "put on sale", .id = onSale, .start = 600, .end = 0, .credit = 0},
        {.name = "sold in the period", .id = soldIn, .start = 300, .end = 0, .credit = 0, .sale = 450},
        // Still owed at the end: the sale falls after it.
        {.name = "sold after the period", .id = soldAfter, .start = 200, .end = 200, .credit = 0, .sale = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(got.count(c.id), 1u);
        const Figures& f = got.at(c.id);
        EXPECT_DOUBLE_EQ(f.start, c.start);
        EXPECT_DOUBLE_EQ(f.end, c.end);
        EXPECT_DOUBLE_EQ(f.credit, c.credit);
        EXPECT_DOUBLE_EQ(f.sale, c.sale);
        EXPECT_DOUBLE_EQ(f.base, c.base);
        EXPECT_DOUBLE_EQ(f.perc, c.perc);
        EXPECT_DOUBLE_EQ(f.services, c.services);
    }
}

// What the general and the management report print of a contract's operations in the period: each
// operation's money through OperationMoney, summed per contract over the period's days and the branch
// (0: all), with the words of every credit in date order and the money a sale of the period paid back.
TEST_F(GeneralReport, PeriodMoneyIsWhatEachContractsOperationsMovedInThePeriod) {
    const int branch = contracttest::newBranch(63, QStringLiteral("Грошовий"), false);
    const int other = contracttest::newBranch(64, QStringLiteral("Сусідній"), false);
    const DateTime begin = day(1, 3, 2029), end = day(31, 3, 2029);
    // 300.00 of interest, then a closing of 1,000.00 counting 200.00 of interest and 5.00 of storage
    // paid ahead: 795.00 of principal came in.
    const int credited = deal({.branch = branch, .date = day(1, 2, 2029), .loan = 100000});
    // The later closing counts back 200.00 of this interest, yet the interest figure stays at
    // 300.00: a negative part is not taken off earlier payments but goes to the credit, which
    // becomes 200.00 + 5.00 = 205.00.
    pay(credited, day(10, 3, 2029), 0, 30000);
    pay(credited, day(20, 3, 2029), 100000, -20000, 0, -500);
    // A loan increase with 15.00 of interest: the interest came in, the principal went out; the
    // operations outside the period count nothing.
    const int increased = deal({.branch = branch, .date = day(1, 2, 2029), .loan = 100000});
    pay(increased, day(28, 2, 2029), 0, 1000);
    // Only this one of the three operations lies in March. The 200.00 lent out appears in none of
    // the figures, which leaves 1500 of interest as the contract's whole result.
    pay(increased, day(5, 3, 2029), -20000, 1500);
    pay(increased, day(1, 4, 2029), 0, 2000);
    // Two operations counting credits: 100.00 less 30.00, then 50.00 against 70.00, 20.00 paid back.
    const int twice = deal({.branch = branch, .date = day(1, 2, 2029), .loan = 15000});
    pay(twice, day(12, 3, 2029), 10000, -3000);
    // The credit exceeds the principal by 20.00, so no principal comes in and the excess is paid
    // back. Together with the first operation this gives 70.00 of principal, 30.00 + 70.00 =
    // 100.00 of credit and 20.00 returned.
    pay(twice, day(25, 3, 2029), 5000, -7000);
    // Another branch's payment of 5.00 of interest.
    const int elsewhere = deal({.branch = other, .date = day(1, 2, 2029)});
    pay(elsewhere, day(15, 3, 2029), 0, 500);
    // Sold in the period paying 30.00 back, and before it paying 40.00 back.
    const int sold = deal({.branch = branch, .date = day(1, 2, 2029), .state = 2, .close = day(18, 3, 2029)});
    sql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, MONEY_BACK_SUM) values (%1, 200000, 3000)")
            .arg(sold));
    const int soldBefore =
        deal({.branch = branch, .date = day(1, 1, 2029), .state = 2, .close = day(28, 2, 2029)});
    sql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, MONEY_BACK_SUM) values (%1, 200000, 4000)")
            .arg(soldBefore));

    // Flattens a contract's money into one string, so a single comparison covers all seven amounts
    // and the wording. The note goes in last, because arg() fills the lowest marker left and would
    // also replace markers found in text inserted earlier.
    const auto text = [](const TolvReports::PeriodMoney::Contract& m) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 | %8")
            .arg(m.base)
            .arg(m.perc)
            .arg(m.storage)
            .arg(m.penalty)
            .arg(m.credit)
            .arg(m.moneyBack)
            .arg(m.saleMoneyBack)
            .arg(m.note);
    };
    // The last argument chooses the language of the notes: 1 gives the Russian wording checked
    // here, 2 the Ukrainian one below.
    const TolvReports::PeriodMoney ru(begin, end, branch, 1);
    EXPECT_EQ(text(ru.of(credited)),
              "79500 30000 0 0 20500 0 0 | зачтена переплата за хранение 5.00; зачтена переплата процентов "
              "200.00");
    EXPECT_EQ(text(ru.of(increased)), "0 1500 0 0 0 0 0 | ");
    EXPECT_EQ(text(ru.of(twice)),
              "7000 0 0 0 10000 2000 0 | зачтена переплата процентов 30.00; зачтена переплата процентов "
              "70.00; излишек переплаты возвращён клиенту 20.00");
    // A contract outside the chosen branch answers with zeros and an empty note, so callers can
    // ask for any contract without testing for it first.
    EXPECT_EQ(text(ru.of(elsewhere)), "0 0 0 0 0 0 0 | ");
    EXPECT_EQ(text(ru.of(sold)), "0 0 0 0 0 0 3000 | ");
    EXPECT_EQ(text(ru.of(soldBefore)), "0 0 0 0 0 0 0 | ");
    // Every branch, in Ukrainian.
    const TolvReports::PeriodMoney all(begin, end, 0, 2);
    EXPECT_EQ(text(all.of(elsewhere)), "0 500 0 0 0 0 0 | ");
    EXPECT_EQ(
        all.of(credited).note,
        QStringLiteral("зараховано переплату за зберігання 5.00; зараховано переплату відсотків 200.00"));
}

TEST_F(GeneralReport, PrintsTotalsAndSeesAPaymentCommittedElsewhereBetweenRuns) {
    const int branch = contracttest::newBranch(62, QStringLiteral("Сводный"), false);
    const int id = deal({.branch = branch, .date = day(2, 7, 2028), .loan = 90000});
    // Each run builds a module of its own, so the second report cannot repeat rows held by the
    // first. The check inside is non-fatal because the lambda returns a value, which GoogleTest's
    // fatal checks do not allow.
    auto run = [&] {
        TolvReports::TDMReps module;
        EXPECT_TRUE(module.showGeneral(day(1, 7, 2028), day(31, 7, 2028), branch));
        return preporttest::pdfText(launches.lastPdf());
    };
    const QString first = run();
    EXPECT_TRUE(first.contains(QStringLiteral("Общий отчет за период с 01.07.2028 по 31.07.2028")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Филиал № 62 - Сводный")));
    EXPECT_TRUE(first.contains(QStringLiteral("Итого по филиалу")));
    EXPECT_TRUE(first.contains(QStringLiteral("Бухгалтер")));
    EXPECT_TRUE(first.contains(QStringLiteral("Стр.1 из 1")));
    // Establishes that the amount is absent beforehand; only then does finding it in the second
    // run prove that the payment was picked up.
    EXPECT_FALSE(first.contains(QStringLiteral("77.00")));
    {
        // Another workstation: a connection of its own that commits a repayment.
        fb::Database other;
        other.setDatabaseName(testDb().path());
        other.open();
        fb::Transaction t(&other);
        t.start();
        // Repays 300.00 of the 900.00 loan with 77.00 of interest, which is where the 600.00 and
        // 77.00 looked for in the second report come from.
        udb::execSql(
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) "
                           "values (gen_id(GEN_OPERATIONS_ID, 1), %1, 30000, 7700, %2)")
                .arg(id)
                .arg(lit(day(10, 7, 2028))),
            &t);
        t.commit();
        other.close();
    }
    const QString second = run();
    EXPECT_TRUE(second.contains(QStringLiteral("77.00"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("600.00")));  // the principal left at the end
}

// ---- period interest detail ---------------------------------------------------------------------------

class PeriodPercDet : public ReportSuite {};

TEST_F(PeriodPercDet, GivesOneRowPerBranchAndDayWithTheDaysSums) {
    // A branch numbered 0 is added to show that it gets no rows: the count by branch below lists
    // 1, 72 and 73 but not 0.
    sql(QStringLiteral(
        "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) values (0, 0, 'Нулевой', 0, 0)"));
    const int b2 = contracttest::newBranch(72, QStringLiteral("Второй"), false);
    const int b3 = contracttest::newBranch(73, QStringLiteral("Третий"), false);
    const int gold = udb::getField(nullptr, QStringLiteral("select min(ID) as V from DEPOSIT_TYPES"),
                                   QStringLiteral("V"), core::Variant(0), QString())
                         .toInt();
    const int c2 = deal({.branch = b2, .date = day(1, 1, 2029), .number = QStringLiteral("Д-1")});
    // The contract is moved to a known pledge type so that the filter at the end of the test has
    // one type that matches its payments and one that does not.
    sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = %1 where CONTRACT_ID = %2")
            .arg(gold)
            .arg(c2));
    const int paid5 = pay(c2, day(5, 1, 2029), 10000, 1200, 300, 200);
    sql(QStringLiteral(
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (911, 'Хранение ключа', 1)"));
    sql(QStringLiteral(
            "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, DATA, PRICE) values (911, %1, '2029-01-05', 450)")
            .arg(paid5));
    // A second payment on the same day has to be merged into the first one's row: 12.00 + 8.00
    // gives the 20.00 of interest expected for 5 January.
    pay(c2, day(5, 1, 2029), 0, 800);
    pay(c2, day(6, 1, 2029), -5000, 100);  // an increase is no payment
    const int c3 = deal({.branch = b3, .date = day(1, 1, 2029), .number = QStringLiteral("Д-2")});
    // Paid on the period's last day, which checks that the end date is included.
    pay(c3, day(31, 1, 2029), 2500);

    std::vector<TolvReports::RepPeriodPercDet::Row> rows;
    TolvReports::RepPeriodPercDet::build(rows, 0, day(1, 1, 2029), day(31, 1, 2029), 0);
    // Three branches times the 31 days of January: days without payments have rows too, so the
    // size depends on the period and the branches and not on the operations.
    ASSERT_EQ(rows.size(), 93u);
    std::map<int, int> perBranch;
    for (const auto& row : rows) ++perBranch[row.at(QStringLiteral("FILIAL_NUMBER")).toInt()];
    EXPECT_EQ(perBranch, (std::map<int, int>{{1, 31}, {72, 31}, {73, 31}}));
    // Returns a copy of the matching row, or an empty one when there is none; reading a column of
    // the empty row then throws and fails the test.
    auto find = [&rows](int number, DateTime d) {
        for (const auto& row : rows)
            if (row.at(QStringLiteral("FILIAL_NUMBER")).toInt() == number &&
                row.at(QStringLiteral("OP_DATE")).toDateTime() == d)
                return row;
        return TolvReports::RepPeriodPercDet::Row{};
    };
    const auto paid = find(72, day(5, 1, 2029));
    EXPECT_DOUBLE_EQ(paid.at(QStringLiteral("O_BASE_SUM")).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(paid.at(QStringLiteral("O_SUM")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(paid.at(QStringLiteral("O_PENALTY_SUM")).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(paid.at(QStringLiteral("O_STORAGE_SUM")).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(paid.at(QStringLiteral("A_SERV_SUM")).toDouble(), 4.5);
    EXPECT_EQ(paid.at(QStringLiteral("FILIAL_NAME")).toText(), QStringLiteral("Второй"));
    const auto empty = find(72, day(6, 1, 2029));
    // A day without payments carries an integer zero, not a null, so the type is checked as well
    // as the value. The day chosen is that of the increase, whose 1.00 of interest is left out
    // too.
    EXPECT_EQ(empty.at(QStringLiteral("O_SUM")).type(), core::VarType::Int32);
    EXPECT_EQ(empty.at(QStringLiteral("O_SUM")).toInt(), 0);
    EXPECT_DOUBLE_EQ(find(73, day(31, 1, 2029)).at(QStringLiteral("O_BASE_SUM")).toDouble(), 25.0);

    // One branch, and one pledge type: the other types' payments leave the sums.
    TolvReports::RepPeriodPercDet::build(rows, gold + 1000, day(1, 1, 2029), day(31, 1, 2029), b2);
    ASSERT_EQ(rows.size(), 31u);
    for (const auto& row : rows) EXPECT_EQ(row.at(QStringLiteral("O_SUM")).toInt(), 0);
    TolvReports::RepPeriodPercDet::build(rows, gold, day(1, 1, 2029), day(31, 1, 2029), b2);
    // Rows of a single branch run by day from the start of the period, so index 4 is 5 January.
    EXPECT_DOUBLE_EQ(rows.at(4).at(QStringLiteral("O_SUM")).toDouble(), 20.0);
}

}  // namespace
