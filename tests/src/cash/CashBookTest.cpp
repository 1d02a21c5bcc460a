/*
 * Exercises the cash book sheet against a real test database: its two layouts, the text of its
 * rows, shading, row kinds and the moment its data belongs to. Each database test stores orders or
 * operations, sets the method and grouping it needs, and only then builds a CashBook, because the
 * book is expected to show the data and settings of its own reading. The rows are walked through
 * the book's dataset and compared as joined text. Grouping is a stored setting shared by the
 * tests, so the fixture turns it off again after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CashBook.h"
#include "CashCalc.h"
#include "PenaltyDirectories.h"
#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"
#include "kv_FbDbIni.h"
#include "platform/core/Formats.h"
#include "platform/grid/GridView.h"

using namespace cashtest;
using contracttest::Contract;
using contracttest::newBranch;
using contracttest::newClient;
using contracttest::newContract;
using contracttest::scalar;
using TolvLogic::BranchKey;
using TolvLogic::WarrantInfo;

namespace {

// A manual order of the branch, day, type and sum, with its texts, stored through its record.
int manualOrder(int branch, DateTime date, int type, int sum, const QString& number,
                const QString& subject = QStringLiteral("Іванов"),
                const QString& foundation = QStringLiteral("Внесок")) {
    // Sums are whole hundredths, so 12345 is listed as 123.45. Type 0 is listed as a receipt and
    // type 1 as an expense.
    WarrantInfo w;
    w.SetField(WarrantInfo::wID_FILIAL, branch);
    w.SetField(WarrantInfo::wW_DATE, date);
    w.SetField(WarrantInfo::wW_TYPE, type);
    w.SetField(WarrantInfo::wW_SUM, sum);
    w.SetField(WarrantInfo::wNUMBER, number);
    w.SetField(WarrantInfo::wOPERATION_SUBJECT, subject);
    w.SetField(WarrantInfo::wFOUNDATION, foundation);
    w.SetField(WarrantInfo::wACCOUNT_NUMBER, QStringLiteral("301"));
    w.save(nullptr);
    // The key is read back as the branch's largest, which is the new order only while keys grow
    // and nothing else adds orders to that branch in between.
    return scalar(QStringLiteral("select max(ID) as V from WARRANTES where ID_FILIAL = %1").arg(branch))
        .toInt();
}

// Dropping the cache after the write makes the next reader take the new value. Call this before
// building a book, as the tests do, so that the book is built under the intended setting.
void setGrouping(bool on) {
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("groupAutoOrdersInRegister"), on ? 1 : 0);
    udb::dbIniDropCache();
}

// The sheet's rows, its calculated fields joined by "|" in their order: summary "DOC_NUM|DOC_SUBJ|
// REC_SUM|EXP_SUM|DOC_TYPE", list "DOC_NUM|DOC_SUBJ|REC_SUM|EXP_SUM|W_DATE|DOC_TYPE|ACCOUNT_NUMBER".
std::vector<QString> rows(CashBook& book) {
    // Moves the dataset's own cursor and leaves it at the end, so a caller that walks the rows
    // afterwards has to start with first() again. Stored fields such as keys are skipped by their
    // kind, which keeps generated values out of the expected texts.
    data::Dataset* ds = book.getDataSet();
    std::vector<QString> out;
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList row;
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const data::Field* f = ds->field(i);
            if (f->kind() == data::FieldKind::Calculated) row << f->displayText();
        }
        out.push_back(row.join(u'|'));
    }
    return out;
}

// Takes a copy, so the caller's list keeps its order. Applied to both sides of a comparison it
// checks the set of rows, duplicates included, and leaves their order unchecked.
std::vector<QString> sorted(std::vector<QString> v) {
    std::sort(v.begin(), v.end());
    return v;
}

QStringList columnFields(const CashBook& book) {
    QStringList names;
    for (const grid::Column& c : book.columnsEh()) names << c.fieldName;
    return names;
}

// The grid the sheet binds to, without widgets.
class SheetGrid : public grid::GridView {
public:
    SheetGrid() : GridView(grid::GridKind::Eh) {}
    QString gridName() const override { return QStringLiteral("grid_CashBook"); }
    QString formName() const override { return QString(); }
};

// Grouping is reset before the base class tears down, while the base fixture is still set up.
// Without the reset a test that turned it on would change the rows the next test sees.
class CashBookTest : public CalcSuite {
protected:
    void TearDown() override {
        setGrouping(false);
        CalcSuite::TearDown();
    }
};

TEST_F(CashBookTest, SummaryDayListsTheOrdersWithTheirParties) {
    // The automatic rows come from regenerate, the sixth from a manual order of 12345 with type 0,
    // expected as "пр. 7" with 123.45 in the receipt column.
    const SummaryDay s = summaryDay(81);
    const DateTime D = d24(15, 3);
    regenerate(D, s.c1);
    manualOrder(s.branch, D, 0, 12345, QStringLiteral("7"), QStringLiteral("Петров"));

    CashBook book(D, D, BranchKey(s.branch), false);
    ASSERT_EQ(book.layout(), CashBook::Summary);
    EXPECT_EQ(sorted(rows(book)),
              sorted({QStringLiteral("  р. 5|Выдача займа Договоры 1.24.5; 1.24.8||600.00|"),
                      QStringLiteral("пр. 10|Возврат займа Договоры 1.24.7; 1.24.9|500.00||"),
                      QStringLiteral("пр. 11|Проценты Договоры 1.24.7; 1.24.9|24.00||"),
                      QStringLiteral("пр. 12|Хранение Договоры 1.24.7|3.00||"),
                      QStringLiteral("пр. 13|Пеня Договоры 1.24.9|2.50||"),
                      QStringLiteral("пр. 7|Петров|123.45||")}));
    // ACCOUNT_NUMBER is a column of the grid here but not one of the summary's calculated fields,
    // so the row texts above have five parts and no account.
    EXPECT_EQ(columnFields(book),
              (QStringList{"DOC_NUM", "DOC_SUBJ", "ACCOUNT_NUMBER", "REC_SUM", "EXP_SUM"}));

    // Automatic rows are shaded, the manual one keeps the grid's colours; no title sorts.
    SheetGrid grid;
    grid::DataSource source(book.getDataSet());
    grid.setDataSource(&source);
    // Binding is what installs the style handler on the grid. The handler is called directly in
    // the loop below, so its presence is asserted first.
    book.bindGridEh(&grid);
    ASSERT_TRUE(grid.onCellStyle);
    data::Dataset* ds = book.getDataSet();
    int shaded = 0;
    int row = 0;
    // The handler is told the row by number, while the document number is read from the dataset's
    // current record; both must advance together or the style would be compared with another row.
    for (ds->first(); !ds->eof(); ds->next(), ++row) {
        grid::CellStyle style;
        grid.onCellStyle(row, grid.columns()[0], style);
        const bool manual = ds->fieldByName(QStringLiteral("DOC_NUM")).asString() == QStringLiteral("пр. 7");
        EXPECT_EQ(style.background.has_value(), !manual);
        if (style.background) {
            EXPECT_EQ(*style.background, CashBook::kShade);
            ++shaded;
        }
    }
    // Six rows less the manual one. The count also fails if the dataset was empty and the loop
    // checked nothing.
    EXPECT_EQ(shaded, 5);
    for (const grid::Column& c : grid.columns()) EXPECT_FALSE(c.titleButton) << c.fieldName.toStdString();
    // Another branch's day is empty.
    EXPECT_TRUE(rows(*std::make_unique<CashBook>(D, D, BranchKey(1), false)).empty());
}

// The window reads the day's sums and balances on the sheet's transaction after its rows: another
// workstation's order committed in between shows in none of them, so they agree with the rows and with each
// other (the day's end is its start with its receipts and expenses).
TEST_F(CashBookTest, TheDaysSumsAreOfTheMomentItsRowsWereRead) {
    const SummaryDay s = summaryDay(82);
    const DateTime D = d24(15, 3);
    regenerate(D, s.c1);
    manualOrder(s.branch, D, 0, 10000, QStringLiteral("7"));
    const BranchKey branch(s.branch);
    CashBook book(D, D, branch, false);
    // The rows have to be read before the two later orders are stored, since this reading is the
    // one the sums are held to.
    const std::vector<QString> read = rows(book);
    qint64 shownReceipts = 0;
    for (const QString& row : read) {
        double sum = 0;
        // Part 2 of the joined row is the receipt sum. An expense row has nothing there, does not
        // parse and is passed over; rounding after the multiplication turns 100.00 back into
        // exactly 10000.
        if (core::tryStrToFloat(row.section(u'|', 2, 2), sum)) shownReceipts += qRound64(sum * 100);
    }
    // If these two were seen, the receipts would grow by 50.00 and the day's closing balance by
    // 43.00, so the comparisons below would notice either.
    manualOrder(s.branch, D, 0, 5000, QStringLiteral("8"));
    manualOrder(s.branch, D, 1, 700, QStringLiteral("9"));
    // The same transaction goes to every total and balance below. Leaving it out of one call would
    // let that figure come from a later state than the rows.
    fb::Transaction* sheet = book.getTransaction();
    qint64 receipts = 0;
    qint64 expenses = 0;
    TolvLogic::WarrantCalculationManager::getDayTotals(D, branch, receipts, expenses, sheet);
    EXPECT_EQ(receipts, shownReceipts);
    // The balance before the next day is this day's closing balance, so both sides are the same
    // figure reached in two ways.
    EXPECT_EQ(TolvLogic::WarrantCalculationManager::getBalanceBefore(D, branch, sheet) + receipts - expenses,
              TolvLogic::WarrantCalculationManager::getBalanceBefore(D.addDays(1), branch, sheet));
    // Read again, the book has them all.
    CashBook again(D, D, branch, false);
    EXPECT_EQ(rows(again).size(), read.size() + 2);
}

class DetailedCashBookTest : public CashBookTest {
protected:
    // The detailed example's repayment on 18.03.2024 (register 3, 218.50) beside manual orders.
    void SetUp() override {
        CashBookTest::SetUp();
        // Set before the operation is stored and before any test builds its book, so the day is
        // one of the detailed method and gets the list layout.
        setMethod(2);
        // Static, so it keeps growing from one test's setup to the next and each test in the run
        // gets a branch number of its own: 821, 822 and so on. Orders left by one test then stay
        // out of another's book.
        static int number = 820;
        branch = newBranch(++number, QStringLiteral("Детальна"), false);
        // The expected texts rest on these counters: the repayment's order is listed as number 20
        // and its register as number 3.
        setCounters(branch, 20, 7, 3, 1);
        const int client = newClient(QStringLiteral("Петренко П.П."));
        pledge = TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"));
        const int c1 = newContract(Contract{.clientId = client,
                                            .date = d24(1, 3),
                                            .number = QStringLiteral("1.24.7"),
                                            .filialId = branch,
                                            .depositSum = 100000,
                                            .depositType = pledge});
        // The three amounts make up the one receipt the tests expect: 20000 + 300 + 1550 = 21850,
        // listed as 218.50.
        TPenaltyOperationInfo pay = operationRecord(day, c1, 20000, 300, 1550);
        TPenaltyOperations(TolvMain::getZarvelDb(), nullptr).insertOperation(pay, nullptr);
        manualOrder(branch, day, 0, 5000, QStringLiteral("4"), QStringLiteral("Сидоренко"));
        manualOrder(branch, day, 1, 1200, QStringLiteral("2"), QStringLiteral("Коваль"));
    }
    const DateTime day = d24(18, 3);
    int branch = 0;
    int pledge = 0;
};

TEST_F(DetailedCashBookTest, GroupedRegistersAndManualOrders) {
    const QString pledgeName = TDepositTypes::scGetName(pledge);
    struct Case {
        bool grouping;
        std::vector<QString> expected;
    };
    // The same 218.50 appears once either way: as a register row under the pledge's name when
    // grouped, as the client's order when not. Neither form carries an account, while the manual
    // orders keep their 301. The empty places after the sums are the date and the document type,
    // which this mode leaves blank.
    const Case cases[] = {
        {.grouping = true,
         .expected = {QStringLiteral("Орд.пр.4|Сидоренко|50.00||||301"),
                      QStringLiteral("Орд.р.2|Коваль||12.00|||301"),
                      QStringLiteral("Вед.пр.3|Приходные операции: ") + pledgeName +
                          QStringLiteral("|218.50||||")}},
        {.grouping = false,
         .expected = {QStringLiteral("Орд.пр.20|Петренко П.П.|218.50||||"),
                      QStringLiteral("Орд.пр.4|Сидоренко|50.00||||301"),
                      QStringLiteral("Орд.р.2|Коваль||12.00|||301")}},
    };
    // The setting is switched before each book is built, and a new book is made for each case
    // instead of rereading the old one.
    for (const Case& c : cases) {
        setGrouping(c.grouping);
        CashBook book(day, day, BranchKey(branch), false);
        ASSERT_EQ(book.layout(), CashBook::List);
        EXPECT_EQ(sorted(rows(book)), sorted(c.expected)) << c.grouping;
        EXPECT_EQ(columnFields(book),
                  (QStringList{"DOC_NUM", "DOC_SUBJ", "ACCOUNT_NUMBER", "REC_SUM", "EXP_SUM"}));
    }
    // The register row is shaded.
    setGrouping(true);
    CashBook book(day, day, BranchKey(branch), false);
    int row = 0, shaded = 0;
    data::Dataset* ds = book.getDataSet();
    for (ds->first(); !ds->eof(); ds->next(), ++row) {
        grid::CellStyle style;
        // A default column is passed, so the shading must follow from the row alone.
        book.getCellParams(row, grid::Column{}, style);
        if (style.background) {
            ++shaded;
            EXPECT_TRUE(ds->fieldByName(QStringLiteral("DOC_NUM")).asString().startsWith(u"Вед."));
        }
    }
    EXPECT_EQ(shaded, 1);
}

// What each kind of row allows: only a manual order is deleted; a register opens its own window on a
// day of the detailed method and edits as an order on a summary day.
TEST(CashBookRowsTest, RowKindsDecideDeleteAndEdit) {
    using Kind = CashBook::RowKind;
    struct Case {
        const char* name;
        core::Variant dir;
        Kind kind;
        bool deletable;
        bool orderOnSummaryDay;
        bool orderOnDetailedDay;
    };
    // Null and unassigned must be treated alike: both mean that no automatic source is recorded,
    // hence a manual order. A positive key such as 3 marks an automatic order and -1 a register.
    const Case cases[] = {
        {.name = "manual order",
         .dir = core::Variant::null(),
         .kind = Kind::ManualOrder,
         .deletable = true,
         .orderOnSummaryDay = true,
         .orderOnDetailedDay = true},
        {.name = "unassigned key",
         .dir = core::Variant(),
         .kind = Kind::ManualOrder,
         .deletable = true,
         .orderOnSummaryDay = true,
         .orderOnDetailedDay = true},
        {.name = "automatic order",
         .dir = core::Variant(3),
         .kind = Kind::AutoOrder,
         .deletable = false,
         .orderOnSummaryDay = true,
         .orderOnDetailedDay = true},
        {.name = "register",
         .dir = core::Variant(-1),
         .kind = Kind::Register,
         .deletable = false,
         .orderOnSummaryDay = true,
         .orderOnDetailedDay = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules are static and take plain values, so they are checked without a fixture or a
        // loaded book. The second argument of editsAsOrder is the day's method, 1 for summary and
        // 2 for detailed; only the register's answer changes with it.
        const Kind kind = CashBook::rowKind(c.dir);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(CashBook::canDelete(kind), c.deletable);
        EXPECT_EQ(CashBook::editsAsOrder(kind, 1), c.orderOnSummaryDay);
        EXPECT_EQ(CashBook::editsAsOrder(kind, 2), c.orderOnDetailedDay);
    }
}

// The kinds as a loaded book's rows carry them: the register and the operation's order by grouping,
// the manual orders either way; each agrees with the row's number and its shading.
TEST_F(DetailedCashBookTest, RowKindsOfTheListedRows) {
    using Kind = CashBook::RowKind;
    for (bool grouping : {true, false}) {
        SCOPED_TRACE(grouping);
        setGrouping(grouping);
        CashBook book(day, day, BranchKey(branch), false);
        // Keyed by document number, so the order of the rows plays no part. Rows sharing a number
        // would merge into one entry, but the numbers differ in this data.
        std::map<QString, Kind> kinds;
        data::Dataset* ds = book.getDataSet();
        int row = 0;
        for (ds->first(); !ds->eof(); ds->next(), ++row) {
            const Kind kind = CashBook::rowKind(ds->fieldByName(QStringLiteral("ID_DIR_WARRANTES")).value());
            kinds[ds->fieldByName(QStringLiteral("DOC_NUM")).asString()] = kind;
            grid::CellStyle style;
            book.getCellParams(row, grid::Column{}, style);
            // In the list layout only registers are shaded. An automatic order listed by itself,
            // such as number 20 without grouping, stays plain, unlike the automatic rows of a
            // summary day.
            EXPECT_EQ(style.background.has_value(), kind == Kind::Register);
        }
        const std::map<QString, Kind> expected =
            grouping ? std::map<QString, Kind>{{QStringLiteral("Орд.пр.4"), Kind::ManualOrder},
                                               {QStringLiteral("Орд.р.2"), Kind::ManualOrder},
                                               {QStringLiteral("Вед.пр.3"), Kind::Register}}
                     : std::map<QString, Kind>{{QStringLiteral("Орд.пр.20"), Kind::AutoOrder},
                                               {QStringLiteral("Орд.пр.4"), Kind::ManualOrder},
                                               {QStringLiteral("Орд.р.2"), Kind::ManualOrder}};
        EXPECT_EQ(kinds, expected);
    }
}

TEST_F(DetailedCashBookTest, ByModificationDateListsOrdersByTypeThenNumber) {
    // All of the branch's orders get the same modification date, so the period below covers them
    // whatever date they were stored with.
    udb::execSql(QStringLiteral("update WARRANTES set MODIFY_DATE = %1 where ID_FILIAL = %2")
                     .arg(lit(day))
                     .arg(branch));
    const QString date = core::dateToStr(day);
    CashBook plain(day, day.addDays(1), BranchKey(branch), true);
    // Compared unsorted, so the order counts: receipts come before the expense, and 20 before 4,
    // which is how the two numbers compare as text. This mode also fills the date and the document
    // type, left blank in the day's list.
    EXPECT_EQ(rows(plain),
              (std::vector<QString>{QStringLiteral("Орд.пр.20|Петренко П.П.|218.50||") + date + "|Ордер|",
                                    QStringLiteral("Орд.пр.4|Сидоренко|50.00||") + date + "|Ордер|301",
                                    QStringLiteral("Орд.р.2|Коваль||12.00|") + date + "|Ордер|301"}));
    EXPECT_EQ(columnFields(plain), (QStringList{"DOC_NUM", "DOC_TYPE", "W_DATE", "DOC_SUBJ", "ACCOUNT_NUMBER",
                                                "REC_SUM", "EXP_SUM"}));
    setGrouping(true);
    CashBook grouped(day, day.addDays(1), BranchKey(branch), true);
    // Sorted on both sides, so with grouping only the set of rows is checked. The register
    // replaces order 20 and is marked "Ведомость" where orders have "Ордер".
    EXPECT_EQ(sorted(rows(grouped)),
              sorted({QStringLiteral("Орд.пр.4|Сидоренко|50.00||") + date + "|Ордер|301",
                      QStringLiteral("Орд.р.2|Коваль||12.00|") + date + "|Ордер|301",
                      QStringLiteral("Вед.пр.3|Приходные операции: ") + TDepositTypes::scGetName(pledge) +
                          "|218.50||" + date + "|Ведомость|"}));
}

// The end date's method decides the layout; long parties are cut; a row deleted meanwhile stays as it was
// read.
TEST_F(CashBookTest, LayoutOfTheEndDateLongTextsAndVanishedRows) {
    const int branch = newBranch(83, QStringLiteral("Змішана"), false);
    setMethod(2);
    // A party of the column's full 10000 characters, written by the server itself.
    const QString longSubject(10000, u'Z');
    // Stored with a short party first; the update that follows replaces it with the long one, so
    // the 10000 characters do not pass through the record class.
    const int id = manualOrder(branch, d24(10, 4), 1, 12345, QStringLiteral("1"));
    udb::execSql(
        QStringLiteral("update WARRANTES set OPERATION_SUBJECT = rpad(cast('' as varchar(1) character set "
                       "win1251), 10000, cast('Z' as varchar(1) character set win1251)) where ID = %1")
            .arg(id));
    // A summary marker on the 11th.
    udb::execSql(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                "(gen_id(GEN_REGISTERS_ID, 1), %1, 0, -1, %2)")
                     .arg(branch)
                     .arg(lit(d24(11, 4))));
    // The order is of the 10th, a detailed day, but the period ends on the 11th, where the marker
    // with type 0 and number -1 stands. The whole period therefore takes the summary layout, the
    // earlier order included.
    CashBook summary(d24(10, 4), d24(11, 4), BranchKey(branch), false);
    EXPECT_EQ(summary.layout(), CashBook::Summary);
    // The size is asserted before the first row is indexed, as an empty list would make that
    // access invalid.
    ASSERT_EQ(rows(summary).size(), 1u);
    EXPECT_EQ(rows(summary)[0], QStringLiteral("  р. 1|") + longSubject.left(510) + "||123.45|");

    setGrouping(true);
    // The same order in a period ending on the 10th gets the list layout: "Орд.р.1" with its
    // account instead of "  р. 1". The party is cut to 510 characters in both.
    CashBook list(d24(10, 4), d24(10, 4), BranchKey(branch), false);
    EXPECT_EQ(list.layout(), CashBook::List);
    EXPECT_EQ(rows(list),
              (std::vector<QString>{QStringLiteral("Орд.р.1|") + longSubject.left(510) + "||123.45|||301"}));
    // The marker is never listed.
    CashBook marker(d24(11, 4), d24(11, 4), BranchKey(branch), false);
    EXPECT_TRUE(rows(marker).empty());

    // The order deleted after the list read it: the list is one moment's reading, its row and the order the
    // row loads as they were then; the list read again has neither.
    udb::execSql(QStringLiteral("delete from WARRANTES where ID = %1").arg(id));
    // This walks the book that was already read before the deletion, so its row must come out
    // unchanged down to the party and the account.
    EXPECT_EQ(rows(list),
              (std::vector<QString>{QStringLiteral("Орд.р.1|") + longSubject.left(510) + "||123.45|||301"}));
    CashBook again(d24(10, 4), d24(10, 4), BranchKey(branch), false);
    EXPECT_TRUE(rows(again).empty());
}

}  // namespace

namespace {

// A manual order whose ground is longer than a plain text value of the UTF8 connection carries still
// reads in the summary day's book.
TEST_F(CashBookTest, ASummaryDayReadsAGroundPastAPlainValue) {
    setMethod(1);
    const int branch = newBranch(84, QStringLiteral("Довга підстава"), false);
    // The phrase has 26 characters, so 400 copies give 10400 and the cut leaves 9000. Cyrillic
    // letters take two bytes each in UTF-8, which brings the text to over 16000 bytes.
    const QString ground = QStringLiteral("Внесок до каси відділення ").repeated(400).left(9000);
    manualOrder(branch, d24(16, 4), 0, 4200, QStringLiteral("9"), QStringLiteral("Мар'яна"), ground);
    CashBook book(d24(16, 4), d24(16, 4), BranchKey(branch), false);
    ASSERT_EQ(book.layout(), CashBook::Summary);
    // The ground itself is not part of the row's text; what is checked is that an order carrying
    // it still yields its number, party and sum, 4200 as 42.00.
    EXPECT_EQ(rows(book), std::vector<QString>{QStringLiteral("пр. 9|Мар'яна|42.00||")});
}

}  // namespace
