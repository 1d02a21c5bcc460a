/*
 * Saves workbooks and reads the files back through independent readers, so that a mistake shared
 * by the project's own writer and loader still shows. Tests load the template or start a new book,
 * change it, save into the fixture's temporary folder, then compare what openpyxl dumps as JSON
 * (stored formulas, formats, merges) and what LibreOffice computes as CSV. Worksheet calls count
 * rows and columns from 0, while cell references and the dump's row numbers count from 1, so
 * formula(9, 3) is D10. CSV results are found under the file's base name, a hyphen and the sheet
 * name.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <limits>

#include "platform/xlsx/Workbook.h"
#include "tests/support/ErrorText.h"
#include "tests/support/SpreadsheetCheck.h"

using namespace xlsx;

namespace {

// The build passes the path as a string literal in a macro. Many expected values below, such as
// the sheet order, the merges and D6:D9 adding up to 10, are this file's contents.
const QString kTemplate = QStringLiteral(TOLV_XLSX_TEMPLATE);
const QString kReport = QStringLiteral("Отчёт");

// An unknown name gives an empty object, which cellOf turns into its "<no cell>" text, so a lost
// sheet shows up as a readable mismatch.
QJsonObject sheetOf(const QJsonValue& dump, const QString& name) {
    for (const QJsonValue& s : dump[QStringLiteral("sheets")].toArray())
        if (s[QStringLiteral("name")].toString() == name) return s.toObject();
    return {};
}

// A dumped cell is an array: item 0 is the value or formula, 1 the number format, 2 bold, 3
// italic. Going through QVariant lets numbers and strings be compared alike as text.
QString cellOf(const QJsonObject& sheet, const QString& ref, int item = 0) {
    const QJsonArray cell = sheet[QStringLiteral("cells")][ref].toArray();
    return item < cell.size() ? cell[item].toVariant().toString() : QStringLiteral("<no cell %1>").arg(ref);
}

QJsonValue dump(const QString& file) {
    QString error;
    const QJsonValue v = tolvtest::openpyxlDump(file, &error);
    // EXPECT rather than ASSERT, which works only in functions returning void. After a failure the
    // undefined value is passed on, and lookups in it come out empty.
    EXPECT_FALSE(v.isUndefined()) << error.toStdString();
    return v;
}

// The CSV cell (1-based row, 0-based column) LibreOffice computed.
QString csvCell(const std::map<QString, QString>& csv, const QString& key, int row, int column) {
    const auto it = csv.find(key);
    if (it == csv.end()) return QStringLiteral("<no sheet %1>").arg(key);
    const auto rows = tolvtest::csvRows(it->second);
    // A CSV row may be shorter than the column asked for; such a cell reads as empty. Rows start
    // at 1, so row 10 is rows[9].
    if (row - 1 >= static_cast<int>(rows.size()) || column >= rows[row - 1].size()) return {};
    return rows[row - 1][column];
}

class XlsxWorkbook : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each has its own folder, deleted with the
    // fixture, and file names cannot clash between tests.
    QTemporaryDir dir;
    QString out(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(XlsxWorkbook, TemplateRoundTripsAndNewValuesReadBack) {
    auto book = Workbook::load(kTemplate);
    ASSERT_EQ(book->sheetCount(), 2);
    Worksheet& ws = book->sheet(0);
    EXPECT_EQ(ws.name(), kReport);
    EXPECT_EQ(ws.text(0, 0), "Заголовок отчёта");
    EXPECT_EQ(ws.text(1, 3), "DATA");
    EXPECT_EQ(ws.formula(9, 3), "SUM(D6:D9)");
    EXPECT_EQ(ws.merges().size(), 2u);
    EXPECT_TRUE(ws.rowHidden(10));
    // New values in cells that carry styles (C2 "0.00" italic) and in plain ones.
    ws.setValue(1, 2, 7.5);
    // Spaces at both ends and a line break: a reader may drop such spaces unless the file marks
    // them as significant.
    ws.setValue(13, 0, QStringLiteral("  концы  \nвторая строка"));
    ws.setValue(13, 1, 1234.56);
    // A leap day whose 29 cannot pass for a month, so a swapped day and month would show. No
    // format is given here, yet C14 is expected to carry dd.mm.yyyy.
    ws.setValue(13, 2, core::DateTime::encode(2024, 2, 29));
    ws.setValue(13, 3, true);
    // This sum is not the double nearest to 0.3: it takes 17 significant digits to write, and A15
    // must show them all.
    ws.setValue(14, 0, 0.1 + 0.2);
    // Null empties D6: the cell must be absent from the dump, and the sum in D10 drops from 10 to
    // 9.
    ws.setValue(5, 3, core::Variant::null());
    book->save(out("round.xlsx"));

    const QJsonValue d = dump(out("round.xlsx"));
    const QJsonObject s = sheetOf(d, kReport);
    EXPECT_EQ(cellOf(s, "A1"), "Заголовок отчёта");
    EXPECT_TRUE(s["cells"]["A1"].toArray()[2].toBool());  // bold kept
    EXPECT_EQ(cellOf(s, "A2"), "2024-03-15");
    // A loaded format keeps its escaped dots, while the date written anew in C14 gets the plain
    // form.
    EXPECT_EQ(cellOf(s, "A2", 1), "dd\\.mm\\.yyyy");
    EXPECT_EQ(cellOf(s, "B2"), "Ґанок і їжак");
    EXPECT_EQ(cellOf(s, "C2"), "7.5");
    EXPECT_EQ(cellOf(s, "C2", 1), "0.00");
    EXPECT_TRUE(s["cells"]["C2"].toArray()[3].toBool());  // italic kept
    EXPECT_EQ(cellOf(s, "A14"), "  концы  \nвторая строка");
    EXPECT_EQ(cellOf(s, "B14"), "1234.56");
    EXPECT_EQ(cellOf(s, "C14"), "2024-02-29");
    EXPECT_EQ(cellOf(s, "C14", 1), "dd.mm.yyyy");
    EXPECT_EQ(cellOf(s, "D14"), "TRUE");
    EXPECT_EQ(cellOf(s, "A15"), "0.30000000000000004");
    EXPECT_FALSE(s["cells"].toObject().contains("D6"));
    EXPECT_EQ(cellOf(s, "D10"), "=SUM(D6:D9)");
    // The comparison minds the order, which is that of plain text: "A12:B12" precedes "A1:D1"
    // because '2' sorts before ':'.
    EXPECT_EQ(s["merges"].toArray(), QJsonArray({"A12:B12", "A1:D1"}));
    EXPECT_NEAR(s["widths"]["A"].toDouble(), 22.32, 0.01);
    EXPECT_NEAR(s["heights"]["1"].toDouble(), 28.35, 0.01);
    EXPECT_EQ(s["hidden"].toArray(), QJsonArray({11}));
    EXPECT_EQ(s["orientation"].toString(), "landscape");
    EXPECT_EQ(cellOf(sheetOf(d, "Second"), "A1"), "=Отчёт!D10*2");

    // Shows that the formulas still work, not just that their text survived: Second!A1 doubles the
    // new 9 to 18.
    const auto csv = tolvtest::libreOfficeCsv({out("round.xlsx")});
    EXPECT_EQ(csvCell(csv, "round-Отчёт", 10, 3), "9");  // D6 emptied: 2+3+4
    EXPECT_EQ(csvCell(csv, "round-Second", 1, 0), "18");
    EXPECT_EQ(csvCell(csv, "round-Отчёт", 14, 2), "02/29/2024");
}

TEST_F(XlsxWorkbook, InsertedRowsMoveCellsMergesAndReferences) {
    auto book = Workbook::load(kTemplate);
    // The second argument is the row after which the new ones go. D10 therefore moves to D12
    // (index 11) and its range becomes D8:D11, while B5*C5 above the gap stays as it was.
    book->insertRows(0, 4, 2);  // two rows below row 5
    Worksheet& ws = book->sheet(0);
    EXPECT_EQ(ws.formula(11, 3), "SUM(D8:D11)");
    EXPECT_EQ(ws.formula(4, 3), "B5*C5");
    // A new row takes the height of the row it was inserted below.
    EXPECT_EQ(ws.rowHeight(5), ws.rowHeight(4));
    // Formulas on other sheets that point into the shifted one have to follow, or this one would
    // read the wrong cell.
    EXPECT_EQ(book->sheet(1).formula(0, 0), "Отчёт!D12*2");
    // A count of zero is allowed and changes nothing.
    book->insertRows(0, 4, 0);
    EXPECT_EQ(ws.formula(11, 3), "SUM(D8:D11)");
    book->save(out("inserted.xlsx"));

    const QJsonObject s = sheetOf(dump(out("inserted.xlsx")), kReport);
    EXPECT_EQ(cellOf(s, "D12"), "=SUM(D8:D11)");
    EXPECT_EQ(s["merges"].toArray(), QJsonArray({"A14:B14", "A1:D1"}));
    EXPECT_EQ(s["hidden"].toArray(), QJsonArray({13}));
    const auto csv = tolvtest::libreOfficeCsv({out("inserted.xlsx")});
    // The moved range holds the same four numbers, so the total is still 10 and its double 20.
    EXPECT_EQ(csvCell(csv, "inserted-Отчёт", 12, 3), "10");
    EXPECT_EQ(csvCell(csv, "inserted-Second", 1, 0), "20");
}

TEST_F(XlsxWorkbook, CopiedBlockMovesRelativeReferencesAndMerges) {
    auto book = Workbook::load(kTemplate);
    // A block is first row, first column, last row, last column, with both ends included. A5:D5
    // lands with its corner at A6, and one row down turns B5*C5 into B6*C6.
    book->copyBlock(0, {4, 0, 4, 3}, 0, 5, 0, true);    // row 5 one row down
    // A12:B12 lands at A5 of the second sheet and brings its merge along as A5:B5.
    book->copyBlock(0, {11, 0, 11, 1}, 1, 4, 0, true);  // a merged block onto another sheet
    EXPECT_EQ(book->sheet(0).formula(5, 3), "B6*C6");
    book->save(out("copied.xlsx"));
    const QJsonValue d = dump(out("copied.xlsx"));
    EXPECT_EQ(cellOf(sheetOf(d, kReport), "D6"), "=B6*C6");
    EXPECT_EQ(cellOf(sheetOf(d, "Second"), "A5"), "Ниже");
    EXPECT_EQ(sheetOf(d, "Second")["merges"].toArray(), QJsonArray({"A5:B5"}));
    const auto csv = tolvtest::libreOfficeCsv({out("copied.xlsx")});
    // D6 counted as 1 in the template's sum, so 6 shows the copied formula at work on the copied
    // operands.
    EXPECT_EQ(csvCell(csv, "copied-Отчёт", 6, 3), "6");
}

TEST_F(XlsxWorkbook, NewWorkbookFormulaWithSemicolonsComputes) {
    // A new book already has a sheet 0, found in the dump as Sheet1.
    Workbook book;
    Worksheet& ws = book.sheet(0);
    // H12:H20 gets nine ones and H25:H31 seven tens: 9 + 70 = 79, the total expected in H33.
    for (int r = 11; r <= 19; ++r) ws.setValue(r, 7, 1);
    for (int r = 24; r <= 30; ++r) ws.setValue(r, 7, 10);
    // Semicolons are accepted on input, but the file has to hold commas, the format's argument
    // separator whatever the user's locale.
    ws.setFormula(32, 7, QStringLiteral("SUM(H12:H20;H25:H31)"));
    ws.setValue(0, 0, QStringLiteral("Ширина"));
    ws.autoFitColumn(0);
    EXPECT_GT(ws.columnWidth(0), 6.0);
    book.save(out("new.xlsx"));
    const QJsonObject s = sheetOf(dump(out("new.xlsx")), "Sheet1");
    EXPECT_EQ(cellOf(s, "H33"), "=SUM(H12:H20,H25:H31)");
    const auto csv = tolvtest::libreOfficeCsv({out("new.xlsx")});
    EXPECT_EQ(csvCell(csv, "new-Sheet1", 33, 7), "79");
}

TEST_F(XlsxWorkbook, RenamedAndDeletedSheetsLeaveFilesThatOpen) {
    auto renamed = Workbook::load(kTemplate);
    renamed->renameSheet(0, QStringLiteral("Итоги 2024"));
    EXPECT_EQ(renamed->findSheet(QStringLiteral("Итоги 2024")), 0);
    EXPECT_EQ(renamed->findSheet(kReport), -1);
    // The new name contains a space, so references to it need single quotes, which Отчёт did
    // without.
    EXPECT_EQ(renamed->sheet(1).formula(0, 0), "'Итоги 2024'!D10*2");
    renamed->save(out("renamed.xlsx"));
    auto deleted = Workbook::load(kTemplate);
    // The deleted sheet is the one whose formula points at the other; the sum in D10 does not
    // depend on it and stays 10.
    deleted->deleteSheet(1);
    EXPECT_EQ(deleted->sheetCount(), 1);
    deleted->save(out("deleted.xlsx"));

    const QJsonValue r = dump(out("renamed.xlsx"));
    EXPECT_EQ(cellOf(sheetOf(r, "Second"), "A1"), "='Итоги 2024'!D10*2");
    const QJsonValue d = dump(out("deleted.xlsx"));
    EXPECT_EQ(d["sheets"].toArray().size(), 1);
    // One call converts both files; the file name in each key keeps their sheets apart.
    const auto csv = tolvtest::libreOfficeCsv({out("renamed.xlsx"), out("deleted.xlsx")});
    EXPECT_EQ(csvCell(csv, "renamed-Second", 1, 0), "20");
    EXPECT_EQ(csvCell(csv, "renamed-Итоги 2024", 10, 3), "10");
    EXPECT_EQ(csvCell(csv, "deleted-Отчёт", 10, 3), "10");
}

TEST_F(XlsxWorkbook, MissingOldOrDamagedFilesRaise) {
    QFile old(out("old.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This file exists and can be read but is no zip archive, so loading has to fail on its
    // content, unlike missing.xlsx, which is not there at all.
    old.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    old.close();
    QFile damaged(out("damaged.xlsx"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QFile tpl(kTemplate);
    ASSERT_TRUE(tpl.open(QIODevice::ReadOnly));
    // A zip archive keeps its directory at the end, so the first 300 bytes begin like a real
    // workbook but cannot be unpacked as one.
    damaged.write(tpl.readAll().left(300));
    damaged.close();
    for (const QString& name : {out("missing.xlsx"), out("old.xls"), out("damaged.xlsx")})
        EXPECT_THROW(Workbook::load(name), Error) << name.toStdString();
    Workbook book;
    // Saving does not create folders on the way: an absent one raises the same Error as a bad
    // load.
    EXPECT_THROW(book.save(out("no/such/folder/x.xlsx")), Error);
}

// Texts that look like the format's own escapes, numbers a reader cannot take and sheet names the format
// forbids: the texts read back as written, the rest is refused naming the cell or the name, and every
// file written opens in both independent readers.
TEST_F(XlsxWorkbook, HostileTextsNumbersAndSheetNamesLeaveFilesThatOpen) {
    // The format reads _xHHHH_ as one character, so "_x000D_" stored as it stands would come back
    // as a carriage return. Its rule for a literal one is to escape the first underscore:
    // "_x005F_x000D_". With three digits, "_x041_" is ordinary text and needs nothing.
    const struct {
        const char* name;
        QString text;
        // openpyxl reads the format's escapes only in part: it drops every "x005F_" of a text, escaped or
        // not, and leaves the others as they stand.
        bool openpyxlReadsIt = true;
    } texts[] = {
        {.name = "an escaped carriage return", .text = QStringLiteral("_x000D_")},
        {.name = "an escaped letter inside words", .text = QStringLiteral("до_x0041_после")},
        {.name = "lower-case hex", .text = QStringLiteral("_x00e9_")},
        {.name = "two in a row", .text = QStringLiteral("_x0041__x0042_")},
        {.name = "the escape of the underscore itself",
         .text = QStringLiteral("a_x005F_b"),
         .openpyxlReadsIt = false},
        {.name = "not an escape: three digits", .text = QStringLiteral("_x041_")},
        {.name = "a real carriage return and a control character",
         .text = QStringLiteral("a\rb") + QChar(0x01),
         .openpyxlReadsIt = false},
        {.name = "plain underscores", .text = QStringLiteral("__init__ _x")},
    };
    // Each number must come back from its decimal text as an equal double, from about 1.8e308 down
    // to about 4.9e-324.
    const struct {
        const char* name;
        double number;
    } numbers[] = {
        {.name = "the largest", .number = std::numeric_limits<double>::max()},
        {.name = "the smallest above zero", .number = std::numeric_limits<double>::denorm_min()},
        {.name = "negative zero", .number = -0.0},
        {.name = "a sum with a tail", .number = 0.1 + 0.2},
    };
    auto book = Workbook::load(kTemplate);
    Worksheet& ws = book->sheet(1);
    // Texts fill column A and numbers column B from row 21 (index 20) on; the checks below rely on
    // these places, and on B21 holding numbers[0].
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) ws.setValue(20 + i, 0, texts[i].text);
    for (int i = 0; i < static_cast<int>(std::size(numbers)); ++i) ws.setValue(20 + i, 1, numbers[i].number);

    const struct {
        const char* name;
        double number;
    } notFinite[] = {
        {.name = "not a number", .number = std::numeric_limits<double>::quiet_NaN()},
        {.name = "infinity", .number = std::numeric_limits<double>::infinity()},
        {.name = "minus infinity", .number = -std::numeric_limits<double>::infinity()},
    };
    for (const auto& n : notFinite) {
        SCOPED_TRACE(n.name);
        // The refusal comes from setValue itself, before any saving. QString::arg writes the three
        // values as nan, inf and -inf.
        EXPECT_EQ(tolvtest::errorText([&] { ws.setValue(20, 1, n.number); }),
                  QStringLiteral("Ячейка B21 листа «Second»: значение %1 не является конечным числом")
                      .arg(n.number));
        // A refused value must leave the earlier one in the cell.
        EXPECT_EQ(ws.value(20, 1).toDouble(), numbers[0].number);
    }

    // The limit is 31, so 32 letters is the shortest length refused. "[a]" holds two forbidden
    // characters and the message names the first. Names are compared without regard to case,
    // Cyrillic included.
    const struct {
        const char* name;
        QString sheetName;
        QString why;
    } badNames[] = {
        {.name = "empty", .sheetName = QString(), .why = QStringLiteral("оно пустое")},
        {.name = "32 letters", .sheetName = QString(32, u'Ж'), .why = QStringLiteral("оно длиннее 31 знака")},
        {.name = "a slash", .sheetName = QStringLiteral("a/b"), .why = QStringLiteral("в нём есть знак «/»")},
        {.name = "a backslash",
         .sheetName = QStringLiteral("a\\b"),
         .why = QStringLiteral("в нём есть знак «\\»")},
        {.name = "a colon", .sheetName = QStringLiteral("a:b"), .why = QStringLiteral("в нём есть знак «:»")},
        {.name = "a star", .sheetName = QStringLiteral("a*b"), .why = QStringLiteral("в нём есть знак «*»")},
        {.name = "a question mark",
         .sheetName = QStringLiteral("a?"),
         .why = QStringLiteral("в нём есть знак «?»")},
        {.name = "brackets",
         .sheetName = QStringLiteral("[a]"),
         .why = QStringLiteral("в нём есть знак «[»")},
        {.name = "a closing bracket",
         .sheetName = QStringLiteral("a]"),
         .why = QStringLiteral("в нём есть знак «]»")},
        {.name = "another sheet's name in other letter case",
         .sheetName = QStringLiteral("оТЧЁТ"),
         .why = QStringLiteral("такой лист в книге уже есть")},
    };
    for (const auto& b : badNames) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(tolvtest::errorText([&] { book->renameSheet(1, b.sheetName); }),
                  QStringLiteral("Имя листа «%1» недопустимо: %2").arg(b.sheetName, b.why));
        // The old name must survive each refusal, which also lets every case start from the same
        // state.
        EXPECT_EQ(book->sheet(1).name(), "Second");
    }
    // A sheet may take its own name in other letters; 31 letters fit.
    book->renameSheet(0, QStringLiteral("ОТЧЁТ"));
    // Excel bars an apostrophe at either end of a name; the two here stand inside. The size check
    // keeps the literal exactly at the limit if its wording is edited.
    const QString longest = QStringLiteral("Итоги за квартал (копия) '№1' 2");
    ASSERT_EQ(longest.size(), 31);
    book->renameSheet(1, longest);
    book->save(out("hostile.xlsx"));

    auto again = Workbook::load(out("hostile.xlsx"));
    EXPECT_EQ(again->sheet(0).name(), QStringLiteral("ОТЧЁТ"));
    const QJsonObject s = sheetOf(dump(out("hostile.xlsx")), longest);
    const auto csv = tolvtest::libreOfficeCsv({out("hostile.xlsx")});
    const QString csvKey = QStringLiteral("hostile-") + longest;
    // Stops here when the whole sheet is absent; otherwise every text below would fail separately
    // for that one cause.
    ASSERT_TRUE(csv.count(csvKey)) << "LibreOffice did not open the file";
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) {
        SCOPED_TRACE(texts[i].name);
        const QString ref = QStringLiteral("A%1").arg(21 + i);
        EXPECT_EQ(again->sheet(1).text(20 + i, 0), texts[i].text);
        // The project's loader and LibreOffice must return all the texts; openpyxl is asked only
        // where its partial reading of escapes does not interfere.
        if (texts[i].openpyxlReadsIt) {
            EXPECT_EQ(cellOf(s, ref), texts[i].text);
        }
        EXPECT_EQ(csvCell(csv, csvKey, 21 + i, 0), texts[i].text);
    }
    for (int i = 0; i < static_cast<int>(std::size(numbers)); ++i) {
        SCOPED_TRACE(numbers[i].name);
        EXPECT_EQ(again->sheet(1).value(20 + i, 1).toDouble(), numbers[i].number);
        EXPECT_EQ(cellOf(s, QStringLiteral("B%1").arg(21 + i)).toDouble(), numbers[i].number);
    }
}

TEST_F(XlsxWorkbook, CellsSetInAnyColumnOrderReadBackInTheirPlaces) {
    // Left to right, right to left and into the gaps between: the row keeps its cells by column.
    const struct {
        const char* ref;
        int column;
        QString text;
    } cells[] = {
        {"F1", 5, QStringLiteral("шестая")},
        {"B1", 1, QStringLiteral("Ґанок & <їжак>")},
        {"D1", 3, QStringLiteral("смайл 😀 и \"кавычки\"")},
        {"A1", 0, QStringLiteral("первая")},
        {"C1", 2, QStringLiteral("tab\there")},
        {"E1", 4, QStringLiteral("пятая")},
    };
    Workbook book;
    Worksheet& ws = book.sheet(0);
    // F1 comes first, B1 goes before it, D1 between them, A1 to the front, and C1 and E1 fill the
    // gaps. A row kept in calling order would start with F1.
    for (const auto& c : cells) ws.setValue(0, c.column, c.text);
    ws.setValue(0, 2, QStringLiteral("третья"));  // a cell set again stays one cell
    book.save(out("order.xlsx"));

    auto back = Workbook::load(out("order.xlsx"));
    const QJsonObject s = dump(out("order.xlsx"))[QStringLiteral("sheets")].toArray()[0].toObject();
    // F, the column set first, is still the last one, and overwriting C1 adds no column.
    EXPECT_EQ(back->sheet(0).lastColumn(), 5);
    for (const auto& c : cells) {
        SCOPED_TRACE(c.ref);
        // C1 was set twice, so its first text must not come back.
        const QString expected = c.column == 2 ? QStringLiteral("третья") : c.text;
        EXPECT_EQ(back->sheet(0).text(0, c.column), expected);
        EXPECT_EQ(cellOf(s, QString::fromLatin1(c.ref)), expected);
    }
}

TEST_F(XlsxWorkbook, SheetsLargerThanOnePieceReadBackWhole) {
    // The sheet's part is made and packed in pieces: rows, multi-byte texts and shared strings run
    // across their seams, and a second sheet and the strings' part follow them.
    auto book = Workbook::load(kTemplate);
    Worksheet& ws = book->sheet(1);
    constexpr int kRows = 4000;
    // Only 1500 different texts for 4000 rows: row 1500 repeats the text of row 0, so 2500 rows
    // reuse a string already seen.
    const auto textOf = [](int r) { return QStringLiteral("Клиент № %1 — «ювелирка» 😀").arg(r % 1500); };
    for (int r = 0; r < kRows; ++r) {
        // At row 0 this replaces the template's formula in A1.
        ws.setValue(r, 0, r);
        ws.setValue(r, 1, textOf(r));
        ws.setValue(r, 2, r * 0.01);
    }
    book->save(out("large.xlsx"));

    const QJsonObject s = sheetOf(dump(out("large.xlsx")), QStringLiteral("Second"));
    auto back = Workbook::load(out("large.xlsx"));
    EXPECT_EQ(back->sheet(1).lastRow(), kRows - 1);
    // The large sheet must not disturb its neighbour.
    EXPECT_EQ(back->sheet(0).text(0, 0), "Заголовок отчёта");
    // Both ends of the sheet and the turns of the text cycle: 1499 has the last new text, 1500 the
    // first repeat, 2999 ends the second round.
    for (const int r : {0, 1, 777, 1499, 1500, 2999, kRows - 1}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(back->sheet(1).text(r, 1), textOf(r));
        // Exact equality holds because both sides come from the same product, so a digit lost in
        // the file would show.
        EXPECT_EQ(back->sheet(1).value(r, 2).toDouble(), r * 0.01);
        EXPECT_EQ(cellOf(s, QStringLiteral("A%1").arg(r + 1)).toInt(), r);
        EXPECT_EQ(cellOf(s, QStringLiteral("B%1").arg(r + 1)), textOf(r));
    }
}
