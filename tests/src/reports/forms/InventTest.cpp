// The inventory statement and its summary by assay over a fresh database, and the inventory workbook
// read back as LibreOffice computes it.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>

#include "platform/data/Dataset.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "r_Invent.h"
#include "r_InventSpreadsheet.h"
#include "tests/src/reports/forms/StatementRows.h"

namespace {

using namespace statementtest;
using TolvReports::Invent;
using TolvReports::InventSpreadsheet;

// Checks the inventory of pledged items at three levels: the statement's table, the summary by
// assay that takes its credits, and the workbook that holds both. Each fixture creates its
// contracts once and keeps their ids in statics, so its tests read the same rows and must leave
// them as found. Small helpers turn tables into text that is compared whole, order included. Money
// is given to the helpers in hundredths and read back in units: a loan of 100000 comes out as
// 1000.00. Statements are made as of this date, 10 March 2031, except where a test wants nothing
// to be found.
const DateTime kDate = day(10, 3, 2031);

// Takes the visible fields only, in field order, so a test fails when a column appears, vanishes
// or moves, while a hidden field goes unnoticed.
QStringList columnsOf(data::Dataset* table) {
    QStringList names;
    for (int i = 0; i < table->fieldCount(); ++i)
        if (table->field(i)->visible()) names << table->field(i)->fieldName();
    return names;
}

// Each row's columns as "NAME=text", for the named columns.
QStringList rowsOf(data::Dataset* table, const QStringList& columns) {
    QStringList rows;
    // Walks from the first row to the end and leaves the table there; a caller that needs a
    // current row afterwards has to position it again. A table without rows gives an empty list.
    for (table->first(); !table->eof(); table->next()) {
        QStringList cells;
        for (const QString& c : columns) {
            const data::Field& f = table->fieldByName(c);
            // Null is tested first and becomes an empty cell, which keeps a missing weight apart
            // from a stored zero, shown as 0.00. Strings lose their padding. Everything else
            // passes through a double with two decimals, so a count of 1 reads 1.00. A date would
            // come out as a number too; the callers here do not ask for CONTR_DATE.
            cells << (f.isNull()                               ? QString()
                      : f.dataType() == data::DataType::String ? f.asString().trimmed()
                                                               : QString::number(f.asFloat(), 'f', 2));
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// A contract of the pledge type with its items.
int pledged(const Deal& d, const char* type, std::initializer_list<Item> items) {
    // The contract comes first, since the type and the items are attached by its id. Items are
    // added in list order, and the expected rows name them in that order.
    const int id = deal(d);
    pledgeType(id, type);
    for (const Item& i : items) item(id, i);
    return id;
}

// The gold both suites pledge, priced per gram as the tariffs are.
Item ring(int t585) {
    // The one item with gems: 5 less 1 gives the clear weight of 4.00. In contract X its price is
    // a quarter of 10000 + 30000, so it carries a quarter of the loan.
    return {.name = QStringLiteral("Кольцо"),
            .price = 10000,
            .tariff = t585,
            .assay = QStringLiteral("585"),
            .weight = 5,
            .gems = 1,
            .perGram = 5000};
}

// Tariff, assay and price per gram have to agree, because credits are grouped by tariff id and
// assay name. X takes the chain as 750 at 80.00 a gram; the workbook's A-1 takes it as 585 at
// 50.00, where it falls together with the ring. Without gems its clear weight is the full 2.
Item chain(int tariff, const char* assay, int perGram) {
    return {.name = QStringLiteral("Цепь"),
            .price = 30000,
            .tariff = tariff,
            .assay = QString::fromLatin1(assay),
            .weight = 2,
            .perGram = perGram};
}

// Pledged alone in its contract, so it carries the whole loan: 400.00 in both Y and C-1, although
// its price is 500.00.
Item earrings(int t585) {
    return {.name = QStringLiteral("Серьги"),
            .price = 50000,
            .tariff = t585,
            .assay = QStringLiteral("585"),
            .weight = 3,
            .perGram = 5000};
}

// Branch 7 "Центр": X (two assays, concluded before the date), Y (concluded on it), Z (closed on it), W
// (other goods, an imported client, principal partly repaid).
class InventStatement : public ReportSuite {
protected:
    // GoogleTest makes a new fixture object for each test, so the flag and the ids are static and
    // the rows are inserted only on the first pass. A test that changes a row has to put it back,
    // or those after it read the change.
    void SetUp() override {
        ReportSuite::SetUp();
        static bool made = false;
        if (made) return;
        made = true;
        branch = contracttest::newBranch(7, QStringLiteral("Центр"), false);
        const int metal = contracttest::newMetal(QStringLiteral("Золото"));
        t585 = contracttest::newTariff(metal, QStringLiteral("585"), 5000, 4000);
        t750 = contracttest::newTariff(metal, QStringLiteral("750"), 8000, 6000);
        x = pledged(
            {.branch = branch, .date = day(5, 3, 2031), .number = QStringLiteral("X"), .loan = 100000},
            "GOLD", {ring(t585), chain(t750, "750", 8000)});
        y = pledged({.branch = branch, .date = kDate, .number = QStringLiteral("Y"), .loan = 40000}, "GOLD",
                    {earrings(t585)});
        // Z shares assay 585 with X and Y, so counting it by mistake would show up in the sums
        // too: the assay's credit would be 1350.00 and not 650.00.
        const int z = pledged(
            {.branch = branch, .date = day(1, 3, 2031), .number = QStringLiteral("Z"), .loan = 70000}, "GOLD",
            {{.name = QStringLiteral("Браслет"),
              .price = 70000,
              .tariff = t585,
              .assay = QStringLiteral("585"),
              .weight = 9,
              .perGram = 5000}});
        closeOn(z, kDate);
        w = pledged({.branch = branch,
                     .date = day(2, 3, 2031),
                     .number = QStringLiteral("W"),
                     .client = QStringLiteral("Свой Клиент"),
                     .loan = 50000},
                    "TECH", {{.name = QStringLiteral("Телевизор"), .price = 90000}});
        imported(w, QStringLiteral("Імпортований Клієнт"));
        // 500.00 less this 100.00 leaves the 400.00 that the statement shows as W's credit.
        pay(w, day(4, 3, 2031), 10000);
    }

    static inline int branch = 0, t585 = 0, t750 = 0, x = 0, y = 0, w = 0;
};

// Type 0 takes in all pledge types. A loan is split over its items by price: X owes 1000.00 on
// prices of 100.00 and 300.00, which gives 250.00 and 750.00. W's item has no assay or weights,
// and these nulls read as empty cells. Rows are compared in order, with W last although its
// contract is the earliest of the three listed.
TEST_F(InventStatement, AllTypesListHeldItemsWithTheirCreditsAndAssayKeys) {
    Invent statement(branch, 0, kDate, nullptr);
    data::Dataset* table = statement.getDataSet();
    EXPECT_EQ(columnsOf(table),
              QString("CONTR_NUM,CONTR_DATE,CLIENT_NAME,SUBJ_NAME,ITEMS_COUNT,PROB_NAME,WEIGHT,"
                      "CLEAR_WEIGHT,CREDIT,PRICE")
                  .split(u','));
    // Z, closed on the date, is out; Y, concluded on it, is in; W's credit is its principal after the
    // repayment; the imported client's name stands for the client's.
    EXPECT_EQ(
        rowsOf(table, QString("CONTR_NUM,CLIENT_NAME,SUBJ_NAME,PROB_NAME,WEIGHT,CLEAR_WEIGHT,CREDIT,PRICE")
                          .split(u',')),
        QStringList({"X|Клиент|Кольцо|585|5.00|4.00|250.00|100.00",
                     "X|Клиент|Цепь|750|2.00|2.00|750.00|300.00",
                     "Y|Клиент|Серьги|585|3.00|3.00|400.00|500.00",
                     "W|Імпортований Клієнт|Телевизор||||400.00|900.00"}));
    // A key joins the tariff id and the assay name. Credits of different contracts meet under 585:
    // 250.00 for the ring and 400.00 for the earrings. The television has neither tariff nor assay
    // and is kept under 0_ rather than dropped.
    const std::map<QString, double> expected{{QStringLiteral("%1_585").arg(t585), 650.0},
                                             {QStringLiteral("%1_750").arg(t750), 750.0},
                                             {QStringLiteral("0_"), 400.0}};
    EXPECT_EQ(statement.getProbCredits(), expected);
}

// An item whose count an earlier build stored below zero is listed as stored, and the credits spread over
// its contract's items read it as every other.
TEST_F(InventStatement, AnItemCountBelowZeroIsListedAsStored) {
    const QString chainOfX = QStringLiteral("ID_CONTRACT = %1 and NAME = 'Цепь'").arg(x);
    // Read before the update, because both the restore and the expected rows need the count the
    // item had.
    const int count =
        contracttest::scalar(QStringLiteral("select ITEMS_COUNT as V from SUBJECTS where ") + chainOfX)
            .toInt();
    udb::execSql(QStringLiteral("update SUBJECTS set ITEMS_COUNT = -1 where ") + chainOfX);
    // The other tests of the fixture read the same row, so the count goes back however this test
    // ends. The guard holds count and chainOfX by reference; both are declared before it and are
    // still alive when it runs.
    const auto restore = qScopeGuard([&] {
        udb::execSql(QStringLiteral("update SUBJECTS set ITEMS_COUNT = %1 where ").arg(count) + chainOfX);
    });
    Invent statement(branch, 0, kDate, nullptr);
    // Here %1 is a mark for the usual count, replaced in all the rows at once; the chain's row has
    // its -1.00 written out. The credits stay at 250.00 and 750.00, the same split as with the old
    // count.
    EXPECT_EQ(rowsOf(statement.getDataSet(), QString("CONTR_NUM,SUBJ_NAME,ITEMS_COUNT,CREDIT").split(u',')),
              QStringList({"X|Кольцо|%1|250.00", "X|Цепь|-1.00|750.00", "Y|Серьги|%1|400.00",
                           "W|Телевизор|%1|400.00"})
                  .replaceInStrings(QStringLiteral("%1"), QString::number(count, 'f', 2)));
    // A missing key makes at() throw, so a lost assay fails the test instead of reading as 0.
    EXPECT_DOUBLE_EQ(statement.getProbCredits().at(QStringLiteral("%1_750").arg(t750)), 750.0);
}

TEST_F(InventStatement, ASingleOtherTypeHasSevenColumnsAndNoCreditsByAssay) {
    // For one type without assays the table drops PROB_NAME, WEIGHT and CLEAR_WEIGHT from the ten
    // columns of the full statement. The map stays empty, while under type 0 the same item put
    // 400.00 under 0_.
    Invent statement(branch, TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH")), kDate, nullptr);
    EXPECT_EQ(columnsOf(statement.getDataSet()),
              QString("CONTR_NUM,CONTR_DATE,CLIENT_NAME,SUBJ_NAME,ITEMS_COUNT,CREDIT,PRICE").split(u','));
    EXPECT_EQ(rowsOf(statement.getDataSet(), {QStringLiteral("CONTR_NUM")}), QStringList{"W"});
    EXPECT_TRUE(statement.getProbCredits().empty());
}

TEST_F(InventStatement, NothingHeldLeavesTheTableClosedWithoutColumns) {
    // The first contract dates from 1 March, so nothing is held on 1 January. The table is then
    // not opened at all, and a reader has to ask active() before using its fields.
    Invent statement(branch, 0, day(1, 1, 2031), nullptr);
    EXPECT_FALSE(statement.getDataSet()->active());
    EXPECT_EQ(statement.getDataSet()->fieldCount(), 0);
    EXPECT_TRUE(statement.getProbCredits().empty());
}

TEST_F(InventStatement, SummaryByAssayTakesTheStatementsCredits) {
    // Limited to GOLD, the statement holds X and Y: 250.00 + 750.00 + 400.00 = 1400.00, without
    // W's 400.00.
    Invent statement(branch, TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("GOLD")), kDate, nullptr);
    double total = 0;
    data::Dataset* items = statement.getDataSet();
    for (items->first(); !items->eof(); items->next()) total += items->fieldByName("CREDIT").asFloat();
    EXPECT_DOUBLE_EQ(total, 1400.0);

    // Serves two checks: the rows are read without ITEMS_COUNT, and the expected header puts it
    // back after PROB_NAME, with mid(1) supplying the rest.
    const QStringList columns = QString("PROB_NAME,WEIGHT,CLEAR_WEIGHT,CREDIT,PRICE").split(u',');
    // Made for all types, the summary still holds precious metal only: W's item has no row.
    InventSpreadsheet summary(branch, kDate, &statement.getProbCredits(), nullptr);
    EXPECT_EQ(columnsOf(summary.getDataSet()),
              (QString("PROB_NAME,ITEMS_COUNT,") + columns.mid(1).join(u',')).split(u','));
    // Assay 585 gathers the ring and the earrings: weight 5 + 3, clear weight 4 + 3, credit 250.00
    // + 400.00. PRICE is not the sum of the item prices but clear weight times the price per gram:
    // 7 × 50.00 = 350.00 and 2 × 80.00 = 160.00.
    EXPECT_EQ(rowsOf(summary.getDataSet(), columns),
              QStringList({"585|8.00|7.00|650.00|350.00", "750|2.00|2.00|750.00|160.00"}));
    // The summary takes its credits from the map passed by address, which has to be alive while it
    // is read. With nothing in the map both assays keep their rows and get a credit of 0.00.
    const std::map<QString, double> none;
    InventSpreadsheet without(branch, kDate, &none, nullptr);
    EXPECT_EQ(rowsOf(without.getDataSet(), {QStringLiteral("CREDIT")}), QStringList({"0.00", "0.00"}));
}

// The underscore stays when there is no name, which gives the 0_ expected for an item without an
// assay.
TEST(InventProbData, KeyIsIdAndName) {
    EXPECT_EQ(Invent::ProbData(3, QStringLiteral("585")).key, QStringLiteral("3_585"));
    EXPECT_EQ(Invent::ProbData(0, QString()).key, QStringLiteral("0_"));
}

// Branches 7 "Центр", 8 "Пустой" (listed only for a contract closed on the date) and 9 "Южный".
class InventWorkbook : public ReportSuite {
protected:
    // By the date branch 7 is owed 1000.00 on gold and 200.00 on a phone, branch 8 nothing and
    // branch 9 400.00, so each block has a total of its own and a row in the wrong block changes
    // two of them.
    void SetUp() override {
        ReportSuite::SetUp();
        static bool made = false;
        if (made) return;
        made = true;
        const int metal = contracttest::newMetal(QStringLiteral("Золото"));
        const int t585 = contracttest::newTariff(metal, QStringLiteral("585"), 5000, 4000);
        b7 = contracttest::newBranch(7, QStringLiteral("Центр"), false);
        b8 = contracttest::newBranch(8, QStringLiteral("Пустой"), false);
        b9 = contracttest::newBranch(9, QStringLiteral("Южный"), false);
        pledged({.branch = b7, .date = day(1, 3, 2031), .number = QStringLiteral("A-1"), .loan = 100000},
                "GOLD", {ring(t585), chain(t585, "585", 5000)});
        pledged({.branch = b7, .date = day(1, 3, 2031), .number = QStringLiteral("A-2"), .loan = 20000},
                "TECH", {{.name = QStringLiteral("Телефон"), .price = 30000}});
        const int gone =
            pledged({.branch = b8, .date = day(1, 3, 2031), .number = QStringLiteral("B-1"), .loan = 5000},
                    "GOLD", {{.name = QStringLiteral("Кулон"), .price = 9000}});
        closeOn(gone, kDate);
        pledged({.branch = b9, .date = day(2, 3, 2031), .number = QStringLiteral("C-1"), .loan = 40000},
                "GOLD", {earrings(t585)});
    }

    // Goes straight to the dialog's build without pressing its button. Filial 0 means all branches
    // and type 0 all types; the result is the workbook's path, or an empty string when there is no
    // data.
    QString build(int filial, int type, DateTime date) {
        TolvReports::TFInvent dialog;
        return dialog.build(filial, type, date);
    }

    static inline int b7 = 0, b8 = 0, b9 = 0;
};

TEST_F(InventWorkbook, ThreeBranchesWithAnEmptyOneEachFillTheirOwnBlocks) {
    // Has to exist before the build, whose progress texts are looked up at the end of the test.
    ProgressTexts progress;
    const QString file = build(0, 0, kDate);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(launches.opened, QStringList{file});
    EXPECT_TRUE(namedAfter(file, QStringLiteral("inventRegisterGold"))) << file.toStdString();
    const std::vector<QStringList> rows = computedRows(file);
    EXPECT_EQ(cellOf(rows, 1, 1), QStringLiteral("10.03.2031"));
    EXPECT_EQ(cellOf(rows, 1, 4), QStringLiteral("все типы"));

    const QString f7 = QStringLiteral("Филиал 7 - Центр"), f8 = QStringLiteral("Филиал 8 - Пустой"),
                  f9 = QStringLiteral("Филиал 9 - Южный");
    // Collecting the names in sheet order checks the number and the order of the blocks at once. A
    // branch name occurs twice, so the lookups below take match 0, the items block.
    QStringList names;
    for (const QStringList& r : rows)
        if (!r.isEmpty() &&
            (r[0].startsWith(QStringLiteral("Филиал")) || r[0] == QStringLiteral("Все филиалы")))
            names << r[0];
    // Three items blocks, then four summary blocks.
    EXPECT_EQ(names, QStringList({f7, f8, f9, f7, f8, f9, QStringLiteral("Все филиалы")}));
    // Only the items blocks have this row, one for each branch. The assertion guards the indexes 0
    // to 2 used below.
    const std::vector<size_t> totals = rowsStarting(rows, QStringLiteral("Итого по филиалу"));
    ASSERT_EQ(totals.size(), 3u);
    const size_t n7 = rowsStarting(rows, f7)[0], n8 = rowsStarting(rows, f8)[0],
                 n9 = rowsStarting(rows, f9)[0];
    // Branch 7: its three items under its name, credits 250 + 750 + 200 and the sums over them.
    EXPECT_EQ(totals[0], n7 + 4);
    EXPECT_EQ(cellOf(rows, n7 + 1, 0), QStringLiteral("A-1"));
    EXPECT_EQ(cellOf(rows, n7 + 3, 3), QStringLiteral("Телефон"));
    // Columns 4, 8 and 9 hold the count, the credit and the price; the prices are 100 + 300 + 300
    // = 700.
    EXPECT_EQ(cellOf(rows, totals[0], 4), QStringLiteral("3"));
    EXPECT_EQ(cellOf(rows, totals[0], 8), QStringLiteral("1200"));
    EXPECT_EQ(cellOf(rows, totals[0], 9), QStringLiteral("700"));
    // Branch 8: no rows and sums of 0; branch 9's row stands in its own block.
    EXPECT_EQ(totals[1], n8 + 2);
    // An empty branch keeps one blank row between its name and its total, so the distance of 2 is
    // the same as for branch 9 with its single item.
    EXPECT_EQ(cellOf(rows, n8 + 1, 0), QString());
    EXPECT_EQ(cellOf(rows, totals[1], 8), QStringLiteral("0"));
    EXPECT_EQ(totals[2], n9 + 2);
    EXPECT_EQ(cellOf(rows, n9 + 1, 0), QStringLiteral("C-1"));
    EXPECT_EQ(cellOf(rows, totals[2], 8), QStringLiteral("400"));
    // The grand totals over every group's rows.
    const size_t all = rowsStarting(rows, QStringLiteral("Всего по всем филиалам"))[0];
    // 3 + 0 + 1 items, weights 5 + 2 + 3, credits 1200 + 0 + 400, prices 700 + 0 + 500. Adding the
    // branch totals in as well would double these figures.
    EXPECT_EQ(cellOf(rows, all, 4), QStringLiteral("4"));
    EXPECT_EQ(cellOf(rows, all, 6), QStringLiteral("10"));
    EXPECT_EQ(cellOf(rows, all, 8), QStringLiteral("1600"));
    EXPECT_EQ(cellOf(rows, all, 9), QStringLiteral("1200"));
    // The summary over all branches: one assay with the branches' credits summed.
    const size_t allGold = rowsStarting(rows, QStringLiteral("Все филиалы"))[0];
    // Gold only: three items, weight 10, clear weight 4 + 2 + 3 = 9 and credit 1000 + 400, so the
    // phone's 200 is missing against the 1600 above. The price is 9 × 50 = 450.
    EXPECT_EQ(rows[allGold + 1].mid(0, 6), QStringList({"585", "3", "10", "9", "1400", "450"}));
    EXPECT_EQ(cellOf(rows, allGold + 2, 4), QStringLiteral("1400"));
    // The labels are all gone.
    for (const QStringList& r : rows)
        for (const QString& c : r)
            EXPECT_FALSE(c.startsWith(QStringLiteral("SUBJS")) || c.startsWith(QStringLiteral("GOLD")))
                << c.toStdString();
    for (const char* text :
         {"Инвентаризационная ведомость: сбор данных", "Сводная инвентаризационная ведомость: сбор данных",
          "Формирование шаблона вывода", "Вывод данных по филиалу", "Все филиалы", "Вывод данных",
          "Филиал 7 - Центр"})
        EXPECT_TRUE(progress.texts.contains(QString::fromUtf8(text))) << text;
}

TEST_F(InventWorkbook, OneBranchOfOneOtherTypeUsesThePlainTemplate) {
    const QString file = build(b7, TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH")), kDate);
    ASSERT_TRUE(namedAfter(file, QStringLiteral("inventRegister"))) << file.toStdString();
    const std::vector<QStringList> rows = computedRows(file);
    EXPECT_EQ(cellOf(rows, 1, 4), QStringLiteral("Бытовая техника"));
    const size_t n7 = rowsStarting(rows, QStringLiteral("Филиал 7 - Центр"))[0];
    // The plain template has seven columns, so the credit stands in column 5 and not in 8 as in
    // the gold one.
    EXPECT_EQ(rows[n7 + 1].mid(0, 7),
              QStringList({"A-2", "2031-03-01", "Клиент", "Телефон", "1", "200", "300"}));
    EXPECT_EQ(cellOf(rows, n7 + 2, 5), QStringLiteral("200"));
    EXPECT_TRUE(rowsStarting(rows, QStringLiteral("Все филиалы")).empty());
}

TEST_F(InventWorkbook, OneBranchGetsOneItemsAndOneSummaryBlock) {
    const QString file = build(b9, 0, kDate);
    const std::vector<QStringList> rows = computedRows(file);
    // The name stands once over the items and once over the summary. A single branch gets no block
    // for all branches, yet the grand total row remains and equals the branch's own 400.
    EXPECT_EQ(rowsStarting(rows, QStringLiteral("Филиал 9 - Южный")).size(), 2u);
    EXPECT_TRUE(rowsStarting(rows, QStringLiteral("Все филиалы")).empty());
    const size_t all = rowsStarting(rows, QStringLiteral("Всего по всем филиалам"))[0];
    EXPECT_EQ(cellOf(rows, all, 8), QStringLiteral("400"));
}

TEST_F(InventWorkbook, NoCoveredBranchWritesNoFile) {
    const QDir out(QDir(os::programDir()).filePath(QStringLiteral("out")));
    // Listed before the build and compared after it, because an empty result alone would not show
    // whether a file was left behind.
    const QStringList before = out.entryList(QDir::Files);
    // Branch 9's only contract is concluded after the date.
    EXPECT_TRUE(build(b9, 0, day(1, 1, 2031)).isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Нет данных по запросу.")});
    EXPECT_EQ(out.entryList(QDir::Files), before);
    EXPECT_TRUE(launches.opened.isEmpty());
}

// The dialog's texts and its message in both languages, OK pressed as a user does.
TEST_F(InventWorkbook, DialogSpeaksBothLanguages) {
    // The language is shared by all forms, so Russian is put back however the test ends.
    const auto restore = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    const struct {
        int language;
        const char* title;
        const char* ok;
        const char* message;
    } cases[] = {
        {ui::kLanguageRussian, "Инвентаризационная ведомость", "OK", "Нет данных по запросу."},
        {ui::kLanguageUkrainian, "Інвентаризаційна відомість", "Друк", "Немає даних за запитом."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        // The record belongs to the fixture and grows through the loop; uncleared, the second pass
        // would find two messages.
        boxes.shown.clear();
        TolvReports::TFInvent dialog;
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.btn_Print->text(), QString::fromUtf8(c.ok));
        // With this date and branch 9, whose contract starts on 2 March, nothing is found, so the
        // click ends in the message under test and not in a workbook.
        dialog.de_Date->setDate(day(1, 1, 2031));
        dialog.combo_Filial->setKeyValue(b9);
        dialog.btn_Print->click();
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)});
    }
}

}  // namespace
