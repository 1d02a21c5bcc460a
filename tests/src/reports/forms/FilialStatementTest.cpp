// The branch period day table and remainders over a fresh database, and the branch period workbook read
// back as LibreOffice computes it.

#include <QDir>

#include "ReportSpreadSheet.h"
#include "platform/data/Dataset.h"
#include "r_FilialSpreadsheet.h"
#include "tests/src/reports/forms/StatementRows.h"

namespace {

using namespace statementtest;

const DateTime kFirst = day(1, 3, 2032);
const DateTime kLast = day(31, 3, 2032);

// The day's row as "COLUMN=value" for the columns that have one.
QString dayRow(data::Dataset* table, DateTime date) {
    if (!table->locate(QStringLiteral("DATE"), date)) return QStringLiteral("no row");
    QStringList cells;
    for (int i = 1; i < table->fieldCount(); ++i) {
        const data::Field* f = table->field(i);
        if (!f->isNull()) cells << f->fieldName() + u'=' + QString::number(f->asFloat(), 'f', 2);
    }
    return cells.join(u' ');
}

// Branch 11 "Северный": A concluded on the first day with payments, services and an increase; B held
// before the period and closed on its last day; D ("1") open. Branch 12 "Южный": E ("1") concluded
// before the period with a payment in it. Branch 13 "Западный": F concluded in the period.
class FilialStatement : public ReportSuite {
protected:
    void SetUp() override {
        ReportSuite::SetUp();
        static bool made = false;
        if (made) return;
        made = true;
        b1 = contracttest::newBranch(11, QStringLiteral("Северный"), false);
        b2 = contracttest::newBranch(12, QStringLiteral("Южный"), false);
        b3 = contracttest::newBranch(13, QStringLiteral("Западный"), false);
        a = deal(
            {.branch = b1, .date = kFirst, .number = QStringLiteral("A"), .loan = 100000, .price = 200000});
        item(a, {.price = 200000});
        const int op1 = pay(a, day(5, 3, 2032), 10000, 1500);
        pay(a, day(5, 3, 2032), 0, 500, 0, 200);
        service(1, op1, day(5, 3, 2032), 300);
        service(5, op1, day(5, 3, 2032), 400);
        service(0, a, day(7, 3, 2032), 600);
        pay(a, day(10, 3, 2032), -5000);
        const int b = deal({.branch = b1,
                            .date = day(20, 2, 2032),
                            .number = QStringLiteral("B"),
                            .loan = 30000,
                            .price = 60000});
        item(b, {.price = 60000});
        closeOn(b, kLast);
        const int d = deal({.branch = b1,
                            .date = day(21, 2, 2032),
                            .number = QStringLiteral("1"),
                            .loan = 10000,
                            .price = 20000});
        item(d, {.price = 20000});
        const int e = deal({.branch = b2,
                            .date = day(22, 2, 2032),
                            .number = QStringLiteral("1"),
                            .loan = 20000,
                            .price = 40000});
        item(e, {.price = 40000});
        pay(e, day(15, 3, 2032), 0, 1000);
        const int f = deal({.branch = b3,
                            .date = day(3, 3, 2032),
                            .number = QStringLiteral("F"),
                            .loan = 5000,
                            .price = 9000});
        item(f, {.price = 9000});
    }
    static inline int b1 = 0, b2 = 0, b3 = 0, a = 0;
};

TEST_F(FilialStatement, DayTableHoldsEachDaysEvents) {
    FilialSpreadsheet days(b1, kFirst, kLast, nullptr);
    data::Dataset* table = days.getDataSet();
    EXPECT_EQ(table->fieldCount(), 16);  // the date, 14 figures and the money paid back
    EXPECT_EQ(table->recordCount(), 31);
    const struct {
        const char* name;
        DateTime date;
        QString row;
    } cases[] = {
        {"concluded", day(1, 3, 2032), "OCNTR_COUNT=1.00 OCREDIT_SUM=1000.00 OPRICE_SUM=2000.00"},
        {"no events", day(2, 3, 2032), ""},
        // The service of event 5 is no branch service.
        {"payments and services", day(5, 3, 2032),
         "CREDIT=100.00 PERC=20.00 STOR=2.00 PEN=0.00 SERV=3.00 ALL_SUM=125.00"},
        {"services alone", day(7, 3, 2032), "SERV=6.00 ALL_SUM=6.00"},
        {"increase", day(10, 3, 2032), "OP_COUNT=1.00 OP_SUM=50.00"},
        {"closed", kLast, "CCNTR_COUNT=1.00 CCREDIT_SUM=300.00 CPRICE_SUM=600.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dayRow(table, c.date), c.row);
    }
    FilialSpreadsheet one(b1, day(5, 3, 2032), day(5, 3, 2032), nullptr);
    EXPECT_EQ(one.getDataSet()->recordCount(), 1);
}

TEST_F(FilialStatement, RemaindersCountDistinctContractsOfEveryBranch) {
    const struct {
        const char* name;
        int branch;
        int beginCount, endCount;
        double beginCredit, endCredit;
    } cases[] = {
        // A concluded on the first day is not held before it; B closed on the last day is not after it.
        // A ends at 1000 - 100 repaid + 50 increased.
        {"branch 11", b1, 2, 2, 400.0, 950.0 + 100.0},
        // Both branches hold a contract "1": two contracts.
        {"all branches", 0, 3, 4, 600.0, 1050.0 + 200.0 + 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilialsRemainders r(c.branch, kFirst.addDays(-1), kLast, nullptr);
        EXPECT_EQ(r.getContractCount(true), c.beginCount);
        EXPECT_EQ(r.getContractCount(false), c.endCount);
        EXPECT_DOUBLE_EQ(r.getCredit(true), c.beginCredit);
        EXPECT_DOUBLE_EQ(r.getCredit(false), c.endCredit);
    }
    FilialsRemainders empty(b3, day(1, 1, 2032), day(2, 1, 2032), nullptr);
    EXPECT_EQ(empty.getContractCount(true), 0);
    EXPECT_EQ(empty.getPrice(false), 0.0);
}

TEST_F(FilialStatement, ThreeActiveBranchesGiveFourBlocks) {
    ProgressTexts progress;
    ReportSpreadSheet statement(0, kFirst, kLast);
    const QString file = statement.build();
    ASSERT_TRUE(namedAfter(file, QStringLiteral("filialSpreadSheet"))) << file.toStdString();
    EXPECT_EQ(launches.opened, QStringList{file});
    const std::vector<QStringList> rows = computedRows(file);
    QStringList names;
    for (const QStringList& r : rows)
        if (!r.isEmpty() &&
            (r[0].startsWith(QStringLiteral("Филиал ")) || r[0] == QStringLiteral("Все филиалы")))
            names << r[0];
    EXPECT_EQ(names, QStringList({"Филиал 11 - Северный", "Филиал 12 - Южный", "Филиал 13 - Западный",
                                  "Все филиалы"}));
    // Every copy shows the period's dates; each block has 31 day rows and its sums over them.
    const std::vector<size_t> periods = rowsStarting(rows, QStringLiteral("Период с"));
    ASSERT_EQ(periods.size(), 4u);
    for (size_t p : periods)
        EXPECT_EQ(rows[p].mid(0, 4), QStringList({"Период с", "01.03.2032", "по", "31.03.2032"}));
    const std::vector<size_t> heads = rowsStarting(rows, QStringLiteral("Дата"));
    const std::vector<size_t> sums = rowsStarting(rows, QStringLiteral("Итого"));
    ASSERT_EQ(heads.size(), 4u);
    ASSERT_EQ(sums.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sums[i] - heads[i] - 1, 31u);
        EXPECT_EQ(cellOf(rows, heads[i] + 1, 0), QStringLiteral("2032-03-01"));
    }
    // Branch 1: one concluded, one closed, all paid 125 + 6.
    EXPECT_EQ(cellOf(rows, sums[0], 1), QStringLiteral("1"));
    EXPECT_EQ(cellOf(rows, sums[0], 6), QStringLiteral("1"));
    EXPECT_EQ(cellOf(rows, sums[0], 14), QStringLiteral("131"));
    // All branches: A and F concluded, the paid sums of branches 1 and 2.
    EXPECT_EQ(cellOf(rows, sums[3], 1), QStringLiteral("2"));
    EXPECT_EQ(cellOf(rows, sums[3], 14), QStringLiteral("141"));
    const std::vector<size_t> begins = rowsStarting(rows, QStringLiteral("Остаток на начало: договоров"));
    const std::vector<size_t> ends = rowsStarting(rows, QStringLiteral("Остаток на конец: договоров"));
    ASSERT_EQ(begins.size(), 4u);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(cellOf(rows, begins[0], 1), QStringLiteral("2"));
    EXPECT_EQ(cellOf(rows, begins[3], 1), QStringLiteral("3"));
    EXPECT_EQ(cellOf(rows, ends[3], 1), QStringLiteral("4"));
    for (const char* text :
         {"Расчет остатков на период", "Формирование шаблона вывода данных", "Вывод данных",
          "Формирование данных", "Расчет итогов", "Филиал 11 - Северный", "Все филиалы"})
        EXPECT_TRUE(progress.texts.contains(QString::fromUtf8(text))) << text;
}

TEST_F(FilialStatement, OneChosenBranchGivesOneBlock) {
    ReportSpreadSheet statement(b2, kFirst, kLast);
    const std::vector<QStringList> rows = computedRows(statement.build());
    EXPECT_EQ(rowsStarting(rows, QStringLiteral("Итого")).size(), 1u);
    EXPECT_EQ(rowsStarting(rows, QStringLiteral("Филиал 12 - Южный")).size(), 1u);
    EXPECT_TRUE(rowsStarting(rows, QStringLiteral("Все филиалы")).empty());
}

// A closing that counted a credit is the money it took in: its parts less the credit, none below zero,
// and what it paid back in a column of its own, which holds a sale's money paid back as well; its day's
// total received is the money that came in. The workbook, read back as LibreOffice computes it, sums the
// money paid back too.
TEST_F(FilialStatement, AClosingCountingACreditIsTheMoneyItMoved) {
    const int branch = contracttest::newBranch(14, QStringLiteral("Переплатний"), false);
    const DateTime first = day(1, 5, 2032), last = day(31, 5, 2032);
    // 8,000.00 of principal less a credit of 725.00 (700.00 interest and 25.00 storage fee), with 50.00 of
    // penalty: 7,275.00 of principal and the penalty came in, 7,325.00 in all.
    const int credited =
        deal({.branch = branch, .date = first, .number = QStringLiteral("K-1"), .loan = 800000});
    pay(credited, day(10, 5, 2032), 800000, -70000, 5000, -2500);
    // 100.00 of principal against a credit of 671.50: nothing came in, 571.50 went back.
    const int back = deal({.branch = branch, .date = first, .number = QStringLiteral("K-2"), .loan = 10000});
    pay(back, day(10, 5, 2032), 10000, -67150);
    // A payment of no credit the same day, as it always was: 100.00 and 20.00 of interest.
    const int plain = deal({.branch = branch, .date = first, .number = QStringLiteral("K-3")});
    pay(plain, day(10, 5, 2032), 10000, 2000);
    // Sold on 12 May for 12,000.00, 800.00 above its debt paid back to the client.
    const int sold = deal({.branch = branch,
                           .date = first,
                           .number = QStringLiteral("K-4"),
                           .loan = 1000000,
                           .state = 2,
                           .close = day(12, 5, 2032)});
    sql(QStringLiteral(
            "insert into SALES (CONTRACT_ID, SALE_SUM, MONEY_BACK_SUM) values (%1, 1200000, 80000)")
            .arg(sold));
    FilialSpreadsheet days(branch, first, last, nullptr);
    EXPECT_EQ(
        dayRow(days.getDataSet(), day(10, 5, 2032)),
        QStringLiteral(
            "CREDIT=7375.00 PERC=20.00 STOR=0.00 PEN=50.00 SERV=0.00 ALL_SUM=7445.00 MONEY_BACK=571.50"));
    EXPECT_EQ(dayRow(days.getDataSet(), day(12, 5, 2032)),
              QStringLiteral("CCNTR_COUNT=1.00 CCREDIT_SUM=10000.00 CPRICE_SUM=2000.00 MONEY_BACK=800.00"));

    ReportSpreadSheet statement(branch, first, last);
    const std::vector<QStringList> rows = computedRows(statement.build());
    const std::vector<size_t> heads = rowsStarting(rows, QStringLiteral("Дата"));
    const std::vector<size_t> sums = rowsStarting(rows, QStringLiteral("Итого"));
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(cellOf(rows, heads[0], 14), QStringLiteral("Всего получено"));
    EXPECT_EQ(cellOf(rows, heads[0], 15), QStringLiteral("Возвращено клиентам"));
    EXPECT_EQ(cellOf(rows, sums[0], 14), QStringLiteral("7445"));
    EXPECT_EQ(cellOf(rows, sums[0], 15), QStringLiteral("1371.5"));
}

TEST_F(FilialStatement, NoActivityWritesNoFile) {
    ReportSpreadSheet statement(0, day(1, 1, 2030), day(31, 1, 2030));
    EXPECT_TRUE(statement.build().isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Нет данных по филиалу за указанный период.")});
    EXPECT_TRUE(launches.opened.isEmpty());
}

}  // namespace
