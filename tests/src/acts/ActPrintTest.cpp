// The act printouts read back: the item list of several acts (blocks, header lines, numbers, sum
// formulas computed by LibreOffice, the commission) and the sale documents for a commissioner with the
// fee and the value added tax.

#include <gtest/gtest.h>

#include "ActPrintRows.h"
#include "kv_Valuta.h"
#include "kv_xlRep.h"
#include "u_Act.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The slash cannot stand in a file name, so the expected files below carry "12~2009" while the
// printed header keeps "12/2009".
const QString kNumber = QStringLiteral("12/2009");

class ActPrintTest : public PrintSuite {
protected:
    // The prompt is set on Act itself and outlives a test, and one test's prompt refers to that
    // test's local data. Clearing it here keeps a later test from calling it.
    void TearDown() override {
        Act::setCommissionerPrompt({});
        PrintSuite::TearDown();
    }
    // Type 0 falls back to world().tech. wareTo is left unset, which the printout shows as a
    // transfer to the central office.
    ActRow centralOfficeAct(int type = 0) const {
        return {.type = type ? type : world().tech,
                .wareFrom = world().wareMain,
                .branch = world().branch,
                .date = day(5, 3)};
    }
    QString subjListFile() const {
        return QDir(outFolder()).filePath(QStringLiteral("act_12~2009_SubjList.xlsx"));
    }
    QString docsFile() const { return QDir(outFolder()).filePath(QStringLiteral("act_12~2009_Docs.xlsx")); }
};

// The ids are handed over as third, first, second, yet the blocks must come out as 12, 13, 14. The
// acts differ in their warehouses, so each block also checks another way of naming source and
// destination.
TEST_F(ActPrintTest, ThreeActsGiveThreeBlocksInIdOrder) {
    // The valuations add up to 600 + 400 + 100 + 25.50 = 1125.50 and the loan shares to 300 + 200
    // + 50 + 12.75 = 562.75. The odd last item makes both totals fractional.
    const std::vector<StoredItem> four = {{QStringLiteral("Телевізор"), 60000},
                                          {QStringLiteral("Ноутбук"), 40000},
                                          {QStringLiteral("Дриль"), 10000},
                                          {QStringLiteral("Фен"), 2550}};
    const int first = storedAct(centralOfficeAct(), kNumber, four);
    ActRow toWarehouse = centralOfficeAct();
    toWarehouse.wareTo = world().wareOther;
    const int second = storedAct(toWarehouse, QStringLiteral("13/2009"), {{QStringLiteral("Пилка"), 5000}});
    ActRow imported = centralOfficeAct();
    // With no source warehouse row, the storage line must show the first imported name and the
    // title the second. The line in A37 still speaks of the central office, because wareTo is
    // unset here too.
    imported.wareFrom.reset();
    imported.imported = {QStringLiteral("Склад філії на Подолі"), QStringLiteral("Склад ЦО")};
    const int third = storedAct(imported, QStringLiteral("14/2009"), {{QStringLiteral("Праска"), 3000}});

    Act::scPrintSubjList({third, first, second}, QStringLiteral("act_") + kNumber, transaction.get());

    ASSERT_EQ(opened, QStringList{subjListFile()});
    const SheetCells sheet = readWorkbook(subjListFile()).front();
    // Block 1 from row 2: five header lines, the column titles, four items, the totals, the commission.
    const QString company = QStringLiteral(
        " Мы, представители ПО «Ломбард Довіра» составили  настоящий акт о "
        "передаче с подотчета оценщика ____________,");
    const QString branch = QStringLiteral("филиал (") + FilialInfo(world().branch).getNumberName() +
                           QStringLiteral("), на склад ");
    const QString toCentralOffice = branch + QStringLiteral("Центрального офиса:");
    struct Line {
        const char* cell;
        QString text;
    };
    // openpyxl gives a formula as its text, so these lines check only the ranges. A range must run
    // from the first to the last item row: H8:H11 for four items, H25:H25 for one. A one-item
    // block takes 14 rows, commission row included, which puts the third title at 19 + 14 = 33.
    const Line lines[] = {
        {"A2", QStringLiteral("Акт№ 12/2009 от 05.03.2009 передачи предметов залога в Центральный офис")},
        {"A3", QStringLiteral("тип предметов залога: ") + TDepositTypes::scGetName(world().tech)},
        // The act's own source warehouse by name; the central office as the destination it is.
        {"A4", QStringLiteral("склад хранения: Склад головний")},
        {"A5", company},
        {"A6", toCentralOffice},
        {"A8", QStringLiteral("1")},
        {"A11", QStringLiteral("4")},
        {"E8", QStringLiteral("Телевізор")},
        {"E11", QStringLiteral("Фен")},
        {"H12", QStringLiteral("=SUM(H8:H11)")},
        {"I12", QStringLiteral("=SUM(I8:I11)")},
        {"J12", QStringLiteral("=SUM(J8:J11)")},
        {"A15", QStringLiteral("директор")},
        {"D15", QStringLiteral("Коваленко П.І.")},
        {"A16", QStringLiteral("гл.бухгалтер")},
        {"D16", QStringLiteral("Мельник О.С.")},
        // Block 2 starts at row 18: block 1 grew by three item rows and one commission row.
        {"A19", QStringLiteral("Акт№ 13/2009 от 05.03.2009 передачи предметов залога в Склад №2")},
        {"A21", QStringLiteral("склад хранения: Склад головний")},
        {"A23", branch + QStringLiteral("«Склад №2»:")},
        {"A25", QStringLiteral("1")},
        {"H26", QStringLiteral("=SUM(H25:H25)")},
        {"A33", QStringLiteral("Акт№ 14/2009 от 05.03.2009 передачи предметов залога в Склад ЦО")},
        {"A35", QStringLiteral("склад хранения: Склад філії на Подолі")},
        {"A37", toCentralOffice},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.cell);
        EXPECT_EQ(sheet.text(QString::fromLatin1(l.cell)), l.text);
    }
    // The template marks its places with these texts, so one that remains means a place was not
    // filled in.
    for (const char* label : {"ACT_START", "ACT_END", "HEADER", "SUBJ", "COMMISSION", "TOTAL_DEB"})
        EXPECT_TRUE(sheet.find(QString::fromLatin1(label)).isEmpty()) << label;

    // The sums as LibreOffice computes them: valuations 1125.50, loan shares half of them.
    const auto csv = tolvtest::libreOfficeCsv({subjListFile()});
    ASSERT_EQ(csv.size(), 1u);
    const std::vector<QStringList> rows = tolvtest::csvRows(csv.begin()->second);
    // The index below is zero-based: rows[11] is sheet row 12, the totals, and mid(7, 2) takes
    // columns H and I. The row count is asserted first because the index needs twelve rows.
    ASSERT_GE(rows.size(), 12u);
    EXPECT_EQ(rows[11].mid(7, 2), (QStringList{QStringLiteral("1125.5"), QStringLiteral("562.75")}));
}

// The number of filled columns depends on the kind of pledge: B to V is 21 fields, B to J is 9.
// Both cases use the same valuation of 825.00, so the different H8 shows which figure each kind
// prints.
TEST_F(ActPrintTest, APreciousMetalActWritesTwentyOneFieldsAnotherNine) {
    struct Case {
        const char* name;
        bool gold;
        const char* lastFilled;
        const char* firstEmpty;
        const char* valuation;  // the precious metal's by net weight and price per gram
    };
    // For precious metal H8 is 5 grams net at 150.00, which is 750; for the other kind it is the
    // stored 82500 hundredths, which is 825.
    const Case cases[] = {{"GOLD", true, "V8", "W8", "750"}, {"TECH", false, "J8", "K8", "825"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases print to the same file name. Removing the folder makes sure the second one
        // reads its own workbook and not the one left by the first.
        QDir(outFolder()).removeRecursively();
        const int id = storedAct(centralOfficeAct(c.gold ? world().gold : world().tech), kNumber,
                                 {{QStringLiteral("Каблучка"), 82500, c.gold}});
        Act::scPrintSubjList({id}, QStringLiteral("act_") + kNumber, transaction.get());
        const SheetCells sheet = readWorkbook(subjListFile()).front();
        int filled = 0;
        // Column A holds the running number, so counting starts at B. It goes on to column 30,
        // well past V, so that a stray extra field is counted too.
        for (int column = 2; column <= 30; ++column)
            filled += sheet.has(ExcelReport::colLettersOf(column) + QStringLiteral("8")) ? 1 : 0;
        EXPECT_EQ(filled, c.gold ? 21 : 9);
        EXPECT_TRUE(sheet.has(QString::fromLatin1(c.lastFilled)));
        EXPECT_FALSE(sheet.has(QString::fromLatin1(c.firstEmpty)));
        EXPECT_EQ(sheet.text(QStringLiteral("H8")), QString::fromLatin1(c.valuation));
    }
}

// An id without a row still gets its block laid out, but nothing is written into it. The print
// neither throws nor drops the block.
TEST_F(ActPrintTest, AnActNoLongerStoredLeavesTheLastBlockBlank) {
    const int id = storedAct(centralOfficeAct(), kNumber, {{QStringLiteral("Телевізор"), 60000}});
    // id + 1000 stands for an act that does not exist; the test depends on no stored act having
    // that id.
    Act::scPrintSubjList({id, id + 1000}, QStringLiteral("act_") + kNumber, transaction.get());
    const SheetCells sheet = readWorkbook(subjListFile()).front();
    // The first block is filled; the second keeps every label of the template, once.
    EXPECT_EQ(sheet.text(QStringLiteral("A2")).left(14), QStringLiteral("Акт№ 12/2009 о"));
    for (const char* label : {"ACT_START", "HEADER", "SUBJ", "TOTAL_TO_SALE_SUM", "COMMISSION", "ACT_END"}) {
        SCOPED_TRACE(label);
        // Exactly one of each label means the first block used up its own set and the second kept
        // its set whole. The assertion also guards the front() call below, which needs a non-empty
        // list.
        ASSERT_EQ(sheet.find(QString::fromLatin1(label)).size(), 1);
    }
    // The template's title is in A2. The filled first block takes 14 rows, 13 from the template
    // and one for the commission, so the second title lands in row 2 + 14 = 16.
    EXPECT_EQ(sheet.find(QStringLiteral("HEADER")).front(), QStringLiteral("A16"));
}

// A missing label must stop the print with an exception before anything is saved or opened, so
// that no half-filled act reaches the user.
TEST_F(ActPrintTest, ATemplateWithoutALabelRaisesAndSavesNothing) {
    const QString file = templateFile(QStringLiteral("actSubjListDEF.xlsx"));
    {
        // The copy in the program folder is changed, with the end label overwritten by ordinary
        // text. The inner scope destroys the manager before the print opens the same file.
        ExcelReport::ExcelManagerNative broken(file);
        broken.setCellValueByName(QStringLiteral("ACT_END"), QStringLiteral("кінець"), true);
        broken.save(file, false);
    }
    const int id = storedAct(centralOfficeAct(), kNumber, {{QStringLiteral("Телевізор"), 60000}});
    EXPECT_THROW(Act::scPrintSubjList({id}, QStringLiteral("act_") + kNumber, transaction.get()),
                 core::Exception);
    // This proves something only while no earlier print has left a file of the same name in the
    // output folder.
    EXPECT_FALSE(QFileInfo::exists(subjListFile()));
    EXPECT_TRUE(opened.isEmpty());
}

// ---- the sale documents -----------------------------------------------------------------------------

TEST_F(ActPrintTest, TheSaleDocumentsCarryTheFeeAndTheTax) {
    // The fee is a percentage. Only the first item is compared on sheet 1, while sheet 2 has both
    // rows checked, since that is where the fee appears.
    struct Case {
        const char* name;
        float fee;
        bool payer;
        // Sheet 1 and sheet 2 item rows (rows 9 and 10), columns A to F, "" for an empty cell.
        QStringList sheet1Row1, sheet2Row1, sheet2Row2;
        QString paySum, totalPay, totalVat, isVat;
    };
    const QString tv = QStringLiteral("Телевізор"), laptop = QStringLiteral("Ноутбук");
    // With 12.5 percent and tax, the first item's 600 gives a fee of 75 and a tax of 120, and the
    // whole 1000 gives 125 and 200. With fee 0 the item rows have no fee field, so the tax stands
    // in D instead of E. Without tax, the tax fields, their caption and their total are all empty.
    const Case cases[] = {
        {.name = "fee 12.5, tax payer",
         .fee = 12.5f,
         .payer = true,
         .sheet1Row1 = {QStringLiteral("1"), tv, QStringLiteral("600"), QStringLiteral("120"), {}, {}},
         .sheet2Row1 = {QStringLiteral("1"),
                        tv,
                        QStringLiteral("600"),
                        QStringLiteral("75"),
                        QStringLiteral("120"),
                        {}},
         .sheet2Row2 = {QStringLiteral("2"),
                        laptop,
                        QStringLiteral("400"),
                        QStringLiteral("50"),
                        QStringLiteral("80"),
                        {}},
         .paySum = QStringLiteral("12.5% плата за услуги"),
         .totalPay = QStringLiteral("125"),
         .totalVat = QStringLiteral("200"),
         .isVat = QStringLiteral("В том числе НДС")},
        {.name = "fee 0",
         .fee = 0,
         .payer = true,
         .sheet1Row1 = {QStringLiteral("1"), tv, QStringLiteral("600"), QStringLiteral("120"), {}, {}},
         .sheet2Row1 = {QStringLiteral("1"), tv, QStringLiteral("600"), QStringLiteral("120"), {}, {}},
         .sheet2Row2 = {QStringLiteral("2"), laptop, QStringLiteral("400"), QStringLiteral("80"), {}, {}},
         .paySum = QStringLiteral("0.0% плата за услуги"),
         .totalPay = QStringLiteral("0"),
         .totalVat = QStringLiteral("200"),
         .isVat = QStringLiteral("В том числе НДС")},
        {.name = "not a tax payer",
         .fee = 12.5f,
         .payer = false,
         .sheet1Row1 = {QStringLiteral("1"), tv, QStringLiteral("600"), {}, {}, {}},
         .sheet2Row1 = {QStringLiteral("1"), tv, QStringLiteral("600"), QStringLiteral("75"), {}, {}},
         .sheet2Row2 = {QStringLiteral("2"), laptop, QStringLiteral("400"), QStringLiteral("50"), {}, {}},
         .paySum = QStringLiteral("12.5% плата за услуги"),
         .totalPay = QStringLiteral("125"),
         .totalVat = {},
         .isVat = {}},
    };
    // One act serves all three cases; only the company's tax setting and the commissioner's answer
    // change between prints, and each print writes the same file again.
    const int id = storedAct(centralOfficeAct(), kNumber, {{tv, 60000}, {laptop, 40000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVatPayer(c.payer);
        opened.clear();
        // The lambda holds a reference to the current case, which lives in the array above until
        // the test body ends.
        Act::setCommissionerPrompt([&c] {
            return Commissioner{QStringLiteral("ТОВ «Комісія»"), QStringLiteral("№ 7 від 01.03.2009"), c.fee};
        });
        Act::scPrintDocs(id, transaction.get());
        ASSERT_EQ(opened, QStringList{docsFile()});
        const std::vector<SheetCells> sheets = readWorkbook(docsFile());
        ASSERT_EQ(sheets.size(), 2u);
        // Gives six texts for a row whatever is stored there, an absent cell as an empty one, so
        // it can be compared with the {} entries of the case table.
        const auto row = [](const SheetCells& s, int r) {
            QStringList cells;
            for (const char* column : {"A", "B", "C", "D", "E", "F"})
                cells << s.text(QString::fromLatin1(column) + QString::number(r));
            return cells;
        };
        EXPECT_EQ(row(sheets[0], 9), c.sheet1Row1);
        EXPECT_EQ(row(sheets[1], 9), c.sheet2Row1);
        EXPECT_EQ(row(sheets[1], 10), c.sheet2Row2);
        for (const SheetCells& s : sheets) {
            // The rows below the items moved down by one.
            EXPECT_EQ(s.text(QStringLiteral("C11")), QStringLiteral("1000"));
            EXPECT_EQ(s.text(QStringLiteral("B12")), c.isVat);
            EXPECT_EQ(s.text(QStringLiteral("B13")), c.totalVat);
            // The expected text comes from the program's own function, so this checks where the
            // sum in words is placed and which sum is used, not the wording.
            EXPECT_EQ(s.text(QStringLiteral("B15")), utl::Valuta::sumToText(1000.00));
            EXPECT_EQ(s.text(QStringLiteral("B17")), QStringLiteral("Іваненко Ольга"));
            EXPECT_EQ(s.text(QStringLiteral("B4")), QStringLiteral("ТОВ «Комісія»"));
            EXPECT_EQ(s.text(QStringLiteral("B5")), QStringLiteral("№ 7 від 01.03.2009"));
            EXPECT_EQ(s.text(QStringLiteral("B3")), QStringLiteral("Ломбард Довіра"));
            EXPECT_EQ(s.text(QStringLiteral("A2")), QStringLiteral("Київ"));
            EXPECT_EQ(s.text(QStringLiteral("D2")),
                      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
            // The act's date has to be a real date cell, hence the ISO form and the type check
            // below; the print date in D2 is compared as formatted text.
            EXPECT_EQ(s.text(QStringLiteral("B6")), QStringLiteral("2009-03-05"));
            EXPECT_EQ(s.type(QStringLiteral("B6")), QStringLiteral("datetime"));
        }
        // The fee caption and the fee total are checked on the second sheet only, as the first
        // sheet's rows carry no fee.
        EXPECT_EQ(sheets[1].text(QStringLiteral("D8")), c.paySum);
        EXPECT_EQ(sheets[1].text(QStringLiteral("D11")), c.totalPay);
    }
}

// The smallest amounts make the cut visible: rounding would turn 0.00375 into 0.0038. The tax of
// 0.006 has fewer than four decimals and must come through unchanged.
TEST_F(ActPrintTest, TheFeeAndTaxTotalsAreCutAtFourDecimals) {
    // 0.03 x 12.5 / 100 = 0.00375 and 0.03 x 20 / 100 = 0.006: the fee's last digit is cut, not rounded.
    const int id = storedAct(centralOfficeAct(), kNumber, {{QStringLiteral("Ґудзик"), 3}});
    Act::setCommissionerPrompt([] {
        return Commissioner{QStringLiteral("ТОВ «Комісія»"), QStringLiteral("№ 7"), 12.5f};
    });
    Act::scPrintDocs(id, transaction.get());
    const std::vector<SheetCells> sheets = readWorkbook(docsFile());
    ASSERT_EQ(sheets.size(), 2u);
    // With a single item no row is inserted, so the totals stand one row higher than in the
    // two-item test: the fee in D10 instead of D11 and the tax in B12 instead of B13.
    EXPECT_EQ(sheets[1].text(QStringLiteral("D10")), QStringLiteral("0.0037"));
    EXPECT_EQ(sheets[1].text(QStringLiteral("B12")), QStringLiteral("0.006"));
}

// A refused or incomplete answer ends the print quietly: no exception, no opened file.
TEST_F(ActPrintTest, NoCommissionerPrintsNothing) {
    const int id = storedAct(centralOfficeAct(), kNumber, {{QStringLiteral("Телевізор"), 60000}});
    // The first answer is wholly empty. The second has a name and a fee but lacks the text that is
    // printed in B5, so a name alone is not enough.
    const Commissioner refusals[] = {{}, {QStringLiteral("ТОВ «Комісія»"), QString(), 5}};
    for (const Commissioner& answer : refusals) {
        Act::setCommissionerPrompt([answer] { return answer; });
        Act::scPrintDocs(id, transaction.get());
    }
    EXPECT_TRUE(opened.isEmpty());
    // Not even the folder may appear, so the answer has to be checked before any output is
    // prepared.
    EXPECT_FALSE(QDir(outFolder()).exists());
}

}  // namespace
