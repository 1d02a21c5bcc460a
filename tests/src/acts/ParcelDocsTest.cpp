// The parcel's document package read back: the sheets and their names in both interface languages, the
// item lists packet by packet with the sums LibreOffice computes, the stickers, the registers, the bill
// and the invoice with the tax, the requisites and commissions; the output name and folder, an empty
// parcel and a template that lacks a sheet.

#include <gtest/gtest.h>

#include "kv_settingsFile.h"

#include <QScopeGuard>
#include <deque>
#include <span>

#include "ActPrintRows.h"
#include "kv_FbQueryGod.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_xlRep.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/ErrorText.h"
#include "u_Parcel.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// One row of a parcel's items. The weight is that of the whole row in grams, not of one piece: the
// six rows of the packet case add up to 10.75 g, of which 7.25 are 585 and 3.5 are 750.
struct PItem {
    bool is750 = false;
    int quantity = 1;
    double weight = 1;
};

// The items of the packet case: 585 at 1000.00 a gram, 750 at 1500.00.
const PItem kItems[] = {{false, 20, 2.50}, {false, 25, 3.75}, {false, 10, 1.00},
                        {true, 5, 1.20},   {true, 60, 2.00},  {true, 1, 0.30}};

// The order is that of the sheets in the finished workbook. The tests use positions in this list
// as sheet indexes, 7 for the bill and 8 for the invoice for example, and the progress steps
// follow the same order.
const QStringList kRussianSheets = {"Акты",   "Ведомость",       "Описание (черн)", "Описание",
                                    "Ярлыки", "Реестр вложения", "Реестр отправки", "Товарная накладная",
                                    "Счет"};
// Must stay in step with the Russian list, position by position.
const QStringList kUkrainianSheets = {"Акти",   "Відомість",        "Опис (черн)",         "Опис",
                                      "Ярлики", "Реєстр вкладення", "Реєстр відправлення", "Товарна накладна",
                                      "Рахунок"};

// Fixture that stores parcels directly by SQL, puts the template where the printing looks for it
// and gives the company the requisites that the sheets show.
class ParcelDocsTest : public PrintSuite {
protected:
    // The requisites are stored once for the suite, after the base has set up its own data. They
    // come back in the addresses of the descriptions and in the dispatch register, so the expected
    // cells there depend on these texts.
    static void SetUpTestSuite() {
        PrintSuite::SetUpTestSuite();
        CompanyInfo company(1);
        company.setValue(CompanyInfo::zSTR_NM, QStringLiteral("Хрещатик"));
        company.setValue(CompanyInfo::zBULD_N, QStringLiteral("22"));
        company.setValue(CompanyInfo::zREG_NM, QStringLiteral("Київська"));
        company.setValue(CompanyInfo::zPOST_CD, QStringLiteral("01001"));
        company.SPEC_COMMUNICATIONS_DEPARTMENT = QStringLiteral("Київське відділення спецзв'язку");
        company.contractWithSpecCommunications = QStringLiteral("СЗ-15");
        company.companyAccount = QStringLiteral("26001234567");
        company.save();
    }
    // A packet size left in the settings would change how the items are split, and with it nearly
    // all row numbers expected below. Deleting it makes the built-in size apply.
    void SetUp() override {
        PrintSuite::SetUp();
        placeTemplate();
        udb::execSql(
            QStringLiteral("delete from INI where SECTION = 'DEFAULTS' and NAME = 'parcelPacketPieceCount'"));
    }
    // Puts the Russian texts back after a test that switched to Ukrainian ones. Being done here,
    // it also happens when an ASSERT has left the test early.
    void TearDown() override {
        for (const auto& [key, text] : parcelTexts(1)) KVLibTranslator::instance().set(key, text);
        PrintSuite::TearDown();
    }
    // The package template beside the test copied into the program folder in force.
    static void placeTemplate() {
        // QFile::copy does not overwrite, so a template that is already in this folder stays as it
        // is.
        const QDir reports(QDir(os::programDir()).filePath(QStringLiteral("reports")));
        QDir().mkpath(reports.path());
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/reports/parcelDocs.xlsx"),
                    reports.filePath(QStringLiteral("parcelDocs.xlsx")));
    }
    // A committed parcel "10/2024" of 15.03.2024 with the items of the packet case, in the given number
    // of acts.
    int packetCaseParcel(int acts) { return storedParcel(kItems, acts); }
    // Stores the parcel, its items and the given number of acts, and returns the parcel's id. The
    // items belong to the parcel itself and do not come from the acts, so the number of acts
    // changes none of the sums.
    int storedParcel(std::span<const PItem> items, int acts) {
        // The id is drawn first because the item rows and the acts below have to refer to it.
        const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(
            QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL, NUM_REESTR) values (%1, "
                           "'10/2024', '2024-03-15', 'Р-7')")
                .arg(parcel));
        // Prices are stored in hundredths, so 100000 is 1000.00 a gram. The weight is written in
        // fixed notation with three decimals, which keeps it a plain number in the SQL text. The
        // gem weight is 0, so the clean weight equals the weight.
        for (const PItem& i : items)
            udb::execSql(QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_PARCEL, ID_PROBE, PROBE_NAME, "
                                        "PRICE_PER_GRAM, QUANTITY, WEIGHT, WEIGHT_GEM) values "
                                        "(gen_id(GEN_ACT_SUBJ_ID, 1), %1, %2, '%3', %4, %5, %6, 0)")
                             .arg(parcel)
                             .arg(i.is750 ? world().tariff750 : world().tariff585)
                             .arg(i.is750 ? 750 : 585)
                             .arg(i.is750 ? 150000 : 100000)
                             .arg(i.quantity)
                             .arg(i.weight, 0, 'f', 3));
        // The acts are named "1/2024", "2/2024" and so on, which the sheet of acts is later
        // searched for. With 0 acts the parcel still has its items.
        for (int a = 0; a < acts; ++a) {
            const int act =
                storedAct({.type = world().gold,
                           .wareFrom = world().wareMain,
                           .branch = world().branch,
                           .date = day(5, 3)},
                          QStringLiteral("%1/2024").arg(a + 1), {{QStringLiteral("Каблучка"), 82500, true}});
            // The act is stored without a parcel first and tied to it afterwards.
            udb::execSql(QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(parcel).arg(act));
        }
        return parcel;
    }
    // The parcel's number "10/2024" cannot stand in a file name as it is; its slash is replaced by
    // "~".
    QString packageFile() const {
        return QDir(outFolder()).filePath(QStringLiteral("parcelDocs_10~2024.xlsx"));
    }
    // Reads the names from the saved file in workbook order, so comparing the list checks both the
    // names and their order.
    static QStringList sheetNames(const QString& file) {
        QStringList names;
        for (const QJsonValue& s : tolvtest::openpyxlDump(file)[QStringLiteral("sheets")].toArray())
            names << s[QStringLiteral("name")].toString();
        return names;
    }
};

// Every progress window the package opens, its caption, maximum and step texts.
struct ProgressLog {
    QString caption;
    int maximum = 0;
    QStringList steps;
};
// Writes into a log owned by the test, because the window itself belongs to the code that opened
// it and may be gone before the test looks. The log must outlive the window.
class RecordedProgress : public ui::NoProgress {
public:
    explicit RecordedProgress(ProgressLog& log) : log_(log) {}
    void init(const QString& caption, int maximum, bool) override {
        log_.caption = caption, log_.maximum = maximum;
    }
    void step(const QString& text) override { log_.steps << text; }
    // Windows of this kind leave only their caption; their maximum stays 0 and is not compared.
    void initPercent(const QString& caption, int, bool, int) override { log_.caption = caption; }

private:
    ProgressLog& log_;
};

// The cells of a sheet as LibreOffice computed them.
class Computed {
public:
    // The text is split into rows once, here, and then read by cell names.
    explicit Computed(const QString& csv) : rows_(tolvtest::csvRows(csv)) {}
    // Splits a cell name into letters and digits: "J12" gives column 10 and row 12, that is, index
    // 9 in the row at index 11. A cell outside the data reads as empty text, so a missing row
    // shows up as a failed comparison and not as a crash.
    QString at(const QString& cell) const {
        qsizetype split = 0;
        while (split < cell.size() && cell[split].isLetter()) ++split;
        const int row = cell.mid(split).toInt();
        const int column = ExcelReport::colIndexOf(cell.left(split)) - 1;
        if (row < 1 || row > static_cast<int>(rows_.size())) return {};
        return rows_[row - 1].value(column);
    }

private:
    std::vector<QStringList> rows_;
};

TEST_F(ParcelDocsTest, ThePacketCaseFillsNineSheets) {
    const int parcel = packetCaseParcel(2);
    // The recorders hold references to these logs while further windows are opened. A deque keeps
    // such references valid when it grows at the end; a vector could move its elements.
    std::deque<ProgressLog> windows;
    ui::setProgressFactory(
        [&windows](QObject*) { return std::make_unique<RecordedProgress>(windows.emplace_back()); });
    {
        // Takes the factory back even when the printing throws. Left in place, it would go on
        // writing into the list of windows after the test has ended.
        const auto restore = qScopeGuard([] { ui::setProgressFactory({}); });
        Parcel::scPrintDocs(parcel, transaction.get());
    }
    // Printing may open other windows too, so the package's own one is found by its caption.
    const auto package = std::find_if(windows.begin(), windows.end(), [](const ProgressLog& w) {
        return w.caption == QStringLiteral("Разбивка на пакеты");
    });
    ASSERT_NE(package, windows.end());
    // Eleven is the nine sheets, one step for the tax bill, which has a step but no sheet of its
    // own, and the closing step with an empty text.
    EXPECT_EQ(package->maximum, 11);
    // A step a sheet with its caption (the tax bill's too), then the last one.
    EXPECT_EQ(package->steps, kRussianSheets.mid(0, 7) + QStringList{QStringLiteral("Налоговая накладная")} +
                                  kRussianSheets.mid(7) + QStringList{QString()});

    ASSERT_EQ(opened, QStringList{packageFile()});
    EXPECT_EQ(sheetNames(packageFile()), kRussianSheets);
    // These cells hold what was written, so a sum reads as its formula. The sums themselves are
    // checked in the LibreOffice output below.
    const std::vector<SheetCells> sheets = readWorkbook(packageFile());
    ASSERT_EQ(sheets.size(), 9u);
    const auto csv = tolvtest::libreOfficeCsv({packageFile()});
    // The output is keyed by the workbook's base name, a hyphen and the sheet's name. A sheet that
    // is missing gives an empty table, so its expected cells fail one by one.
    const auto computed = [&csv](const QString& sheet) {
        const auto it = csv.find(QStringLiteral("parcelDocs_10~2024-") + sheet);
        return Computed(it == csv.end() ? QString() : it->second);
    };
    struct Cell {
        const char* cell;
        QString text;
    };
    const auto expectCells = [](const SheetCells& sheet, std::initializer_list<Cell> cells) {
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.cell);
            EXPECT_EQ(sheet.text(QString::fromLatin1(c.cell)), c.text);
        }
    };
    const auto expectComputed = [](const Computed& sheet, std::initializer_list<Cell> cells) {
        for (const Cell& c : cells) {
            SCOPED_TRACE(c.cell);
            EXPECT_EQ(sheet.at(QString::fromLatin1(c.cell)), c.text);
        }
    };
    // A label still found in a finished sheet would mean that its place in the template was not
    // filled or not removed.
    for (size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE(s);
        for (const char* label : {"SUBJ", "SUBJ_END", "PACK", "COMPANY_NAME", "COMMISSION", "SUMMA", "PROBE",
                                  "NUM_AND_DATE", "DIRECTOR", "SMALL_PACK_COUNT", "ACT_START"})
            EXPECT_TRUE(sheets[s].find(QString::fromLatin1(label)).isEmpty()) << label;
    }

    // The traces from here on share the scope of the test and pile up. A failure lists all
    // sections reached so far, and the newest one is where it happened.
    SCOPED_TRACE("acts: two blocks");
    EXPECT_EQ(
        sheets[0]
            .find(QStringLiteral("Акт№ 1/2024 от 05.03.2009 передачи предметов залога в Центральный офис"))
            .size(),
        1);
    EXPECT_EQ(
        sheets[0]
            .find(QStringLiteral("Акт№ 2/2024 от 05.03.2009 передачи предметов залога в Центральный офис"))
            .size(),
        1);

    SCOPED_TRACE("register: six items in packet order, nine sums, the commission three columns apart");
    // Six items fill rows 6 to 11 in packet order, with 585 before 750, and push the sums to row
    // 12 and the commission to row 15.
    expectCells(sheets[1], {{"A6", "1"},
                            {"A11", "6"},
                            {"D6", "585"},
                            {"D9", "750"},
                            {"F6", "20"},
                            {"F7", "25"},
                            {"F8", "10"},
                            {"F9", "5"},
                            {"F10", "60"},
                            {"F11", "1"},
                            {"B3", "10/2024 от 15.03.2024 г."},
                            {"A2", "Ломбард Довіра"},
                            {"A15", "директор"},
                            {"E15", "Коваленко П.І."},
                            {"C18", "Коваленко П.І."},
                            {"C19", "Мельник О.С."}});
    // Counts the formulas of row 12 and checks that each ends at the last item of its own column:
    // the one in F12 must end with "6:F11)". A range that had not grown with the inserted rows
    // would still give a number, but too small a one.
    int sums = 0;
    for (const QString& cell : sheets[1].keys())
        if (cell.endsWith(QStringLiteral("12")) && sheets[1].text(cell).startsWith(u'=')) {
            ++sums;
            EXPECT_TRUE(
                sheets[1].text(cell).endsWith(QStringLiteral("6:") + cell.chopped(2) + QStringLiteral("11)")))
                << cell.toStdString();
        }
    EXPECT_EQ(sums, 9);
    // The pieces are 20+25+10+5+60+1 = 121. The money is 7.25 g at 1000 plus 3.5 g at 1500, that
    // is 7250 + 5250 = 12500.
    expectComputed(computed(kRussianSheets[1]), {{"F12", "121"}, {"G12", "10.75"}, {"J12", "12500"}});

    SCOPED_TRACE("draft description: a block per packet, NPP running on");
    const Computed draft = computed(kRussianSheets[2]);
    // Rows of 20 and 25 pieces share packet 1, but 10 more would make 55 and open packet 2. A new
    // probe starts a new packet. The row of 60 pieces is not split: it fills packet 4 alone, and
    // the single piece after it goes to packet 5. A block is three rows plus its items, so packet
    // 1 takes rows 7 to 11 and the others four rows each.
    expectCells(sheets[2], {{"C7", "585 - пакет 1"},
                            {"C12", "585 - пакет 2"},
                            {"C16", "750 - пакет 3"},
                            {"C20", "750 - пакет 4"},
                            {"C24", "750 - пакет 5"},
                            {"A9", "1"},
                            {"A10", "2"},
                            {"A14", "3"},
                            {"A18", "4"},
                            {"A22", "5"},
                            {"A26", "6"},
                            {"A3", "ул. Хрещатик, 22"},
                            {"A4", "Київ Київська обл."},
                            {"E4", "01001"}});
    // The sum rows close the blocks: H11 is 20+25 = 45 pieces and I11 is 2.50+3.75 = 6.25 g. L27
    // is the last packet's 0.30 g at 1500. The totals in row 36 must equal those of the register.
    expectComputed(draft, {{"H11", "45"},
                           {"I11", "6.25"},
                           {"H15", "10"},
                           {"H19", "5"},
                           {"H23", "60"},
                           {"H27", "1"},
                           {"L27", "450"},
                           // The packet table: five rows, six sums.
                           {"A31", "1"},
                           {"A35", "5"},
                           {"D36", "121"},
                           {"E36", "10.75"},
                           {"H36", "12500"},
                           {"I36", "5"}});
    expectCells(sheets[2], {{"A39", "директор"}, {"D39", "Коваленко П.І."}});

    SCOPED_TRACE("official description: one list");
    // The same six items without packet blocks take rows 8 to 13 with one sum row, 14. The table
    // of the five packets follows in rows 18 to 22, and its totals in row 23.
    expectCells(sheets[3], {{"A8", "1"},
                            {"A13", "6"},
                            {"F13", "750"},
                            {"A18", "1"},
                            {"A22", "5"},
                            {"A26", "директор"},
                            {"D26", "Коваленко П.І."}});
    expectComputed(computed(kRussianSheets[3]),
                   {{"H14", "121"}, {"I14", "10.75"}, {"L14", "12500"}, {"D23", "121"}, {"I23", "5"}});

    SCOPED_TRACE("stickers: one a packet");
    // The company's name stands once on a sticker, so counting it counts the stickers.
    EXPECT_EQ(sheets[4].find(QStringLiteral("Ломбард Довіра")).size(), 5);
    // A sticker takes seven rows, so the fifth starts its numbers at 4 + 4*7 = 32. B34 and B35 are
    // therefore the pieces and grams of the last packet, and B37 is its money. B39, below the last
    // sticker, has the money of the whole parcel in words.
    expectCells(sheets[4], {{"B4", "1"},
                            {"B5", "585"},
                            {"B6", "45"},
                            {"B7", "6.25"},
                            {"B32", "5"},
                            {"B33", "750"},
                            {"B34", "1"},
                            {"B35", "0.3"},
                            {"B37", "450"},
                            {"B39", utl::Valuta::sumToText(12500)}});

    SCOPED_TRACE("register of contents");
    // The five packets fill rows 8 to 12, and the totals in words follow from row 15. The weight
    // of 10.75 g is written in two parts: the whole 10 in words, and the rest as the digits
    // "0,75".
    expectCells(sheets[5], {{"A8", "1"},
                            {"E8", "1"},
                            {"A12", "5"},
                            {"E12", "5"},
                            {"B8", "Золото"},
                            {"D8", "2"},
                            {"D15", utl::Valuta::numberToWords(5, 0) + QStringLiteral(" шт.")},
                            {"D16", utl::Valuta::numberToWords(121, 0) + QStringLiteral(" шт.")},
                            {"D17", utl::Valuta::numberToWords(10, 1) + QStringLiteral("0,75 г.")},
                            {"D18", utl::Valuta::sumToText(12500)},
                            {"C19", "10/2024"},
                            {"E19", "15 марта 2024"}});
    // These totals are formulas under the packet rows. They have to agree with the same totals
    // written in words below them.
    expectComputed(computed(kRussianSheets[5]), {{"G13", "121"}, {"K13", "12500"}, {"L13", "5"}});

    SCOPED_TRACE("dispatch register");
    // One record with no list in it, so its rows do not shift. The number comes from the parcel's
    // own register number, and the account, department and contract from the requisites stored for
    // the suite.
    expectCells(sheets[6], {{"B1", "Р-7"},
                            {"B3", "10/2024"},
                            {"B4", "15 марта 2024"},
                            {"B5", "Ломбард Довіра"},
                            {"B6", "26001234567"},
                            {"B7", "Київське відділення спецзв'язку"},
                            {"B8", "СЗ-15"},
                            {"B9", "12500"},
                            {"B10", utl::Valuta::sumToText(12500)}});

    SCOPED_TRACE("bill");
    // The bill joins the items by probe, whatever their packets: 2.50+3.75+1.00 = 7.25 g of 585
    // and 1.20+2.00+0.30 = 3.5 g of 750. The tax is added on top of the total: 2500 is 20% of
    // 12500, which makes 15000. The sum in words is the one with tax.
    expectCells(sheets[7], {{"A11", "1"},
                            {"B11", "585"},
                            {"C11", "7.25"},
                            {"D11", "1000"},
                            {"E11", "7250"},
                            {"A12", "2"},
                            {"B12", "750"},
                            {"C12", "3.5"},
                            {"D12", "1500"},
                            {"E12", "5250"},
                            {"E13", "12500"},
                            {"E14", "2500"},
                            {"E15", "15000"},
                            {"B16", utl::Valuta::sumToText(15000)},
                            {"B3", "Ломбард Довіра, Київ"},
                            {"B8", "10/2024 от 15.03.2024 г."},
                            {"C1", "10/2024"}});

    SCOPED_TRACE("invoice");
    // The three amounts must repeat those of the bill. These checks read the written cells
    // directly, so the amounts are stored as numbers and not as formulas.
    expectCells(sheets[8], {{"B11", "12500"},
                            {"B12", "2500"},
                            {"B13", "15000"},
                            {"B14", utl::Valuta::sumToText(15000)},
                            {"B15", "Коваленко П.І."},
                            {"B16", "Мельник О.С."}});
}

// Money reads in the sheets as the program writes it elsewhere, thousands apart by a blank; a street
// typed with its own kind keeps that kind alone before it.
TEST_F(ParcelDocsTest, MoneyIsGroupedByBlanksAndAStreetKeepsItsOwnKind) {
    // The street is stored data that the other tests expect unchanged. The guard puts it back even
    // when an ASSERT ends this test in the middle of the loop.
    const auto restoreStreet = qScopeGuard([] {
        CompanyInfo company(1);
        company.setValue(CompanyInfo::zSTR_NM, QStringLiteral("Хрещатик"));
        company.save();
    });
    struct Row {
        const char* street;
        const char* address;
    };
    // A street that already names its kind is kept as typed, short or in full, with a capital
    // letter or without a blank after the dot, as in "ул.Садовая". Only a bare name gets "ул. "
    // before it. The house number follows in each case.
    const Row rows[] = {
        {"вул. Хрещатик", "вул. Хрещатик, 22"},     {"Вулиця Хрещатик", "Вулиця Хрещатик, 22"},
        {"просп. Перемоги", "просп. Перемоги, 22"}, {"ул.Садовая", "ул.Садовая, 22"},
        {"Плеханова", "ул. Плеханова, 22"},         {"Шевченка", "ул. Шевченка, 22"},
    };
    // One parcel serves the whole loop. Each printing writes the same file again, so only the
    // company's street differs between the runs.
    const int parcel = packetCaseParcel(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.street);
        CompanyInfo company(1);
        company.setValue(CompanyInfo::zSTR_NM, QString::fromUtf8(row.street));
        company.save();
        // The list of opened files grows with each printing; without clearing it the comparison
        // below would fail from the second street on.
        opened.clear();
        Parcel::scPrintDocs(parcel, transaction.get());
        ASSERT_EQ(opened, QStringList{packageFile()});
        const std::vector<SheetCells> sheets = readWorkbook(packageFile());
        ASSERT_EQ(sheets.size(), 9u);
        // The descriptions, the register of contents and the invoice ("Счет") carry the address.
        for (const auto& [sheet, cell] : {std::pair{2, "A3"}, {3, "A3"}, {5, "A3"}, {8, "B4"}})
            EXPECT_EQ(sheets[sheet].text(QString::fromLatin1(cell)), QString::fromUtf8(row.address))
                << kRussianSheets[sheet].toStdString();
    }

    // Read after the loop, so it is the workbook of the last street; the amounts do not depend on
    // the street. Here the cells come as they are displayed, with their number format applied, and
    // not as bare values.
    const auto csv = tolvtest::libreOfficeCsv({packageFile()}, tolvtest::CsvCells::AsShown);
    const auto shown = [&csv](const QString& sheet) {
        const auto it = csv.find(QStringLiteral("parcelDocs_10~2024-") + sheet);
        return Computed(it == csv.end() ? QString() : it->second);
    };
    struct Money {
        int sheet;
        const char* cell;
        const char* text;
    };
    // From a thousand on a blank divides the groups; 450.00 has nothing to divide. The 6 250.00 on
    // the first sticker is packet 1: 6.25 g at 1000.
    const Money money[] = {
        {1, "J12", "12 500.00"}, {4, "B9", "6 250.00"},   {6, "B9", "12 500.00"},  {7, "E13", "12 500.00"},
        {7, "E14", "2 500.00"},  {7, "E15", "15 000.00"}, {8, "B11", "12 500.00"}, {8, "B12", "2 500.00"},
        {8, "B13", "15 000.00"}, {4, "B37", "450.00"},
    };
    for (const Money& m : money) {
        SCOPED_TRACE(kRussianSheets[m.sheet].toStdString() + " " + m.cell);
        EXPECT_EQ(shown(kRussianSheets[m.sheet]).at(QString::fromLatin1(m.cell)), QString::fromUtf8(m.text));
    }
}

TEST_F(ParcelDocsTest, TheUkrainianInterfaceNamesTheSheetsAndANonPayerOwesNoTax) {
    for (const auto& [key, text] : parcelTexts(2)) KVLibTranslator::instance().set(key, text);
    // Switched back right after the printing and before the first check, so a failing ASSERT
    // cannot leave the company as a non-payer for other tests.
    setVatPayer(false);
    Parcel::scPrintDocs(packetCaseParcel(2), transaction.get());
    setVatPayer(true);
    ASSERT_EQ(opened, QStringList{packageFile()});
    EXPECT_EQ(sheetNames(packageFile()), kUkrainianSheets);
    const std::vector<SheetCells> sheets = readWorkbook(packageFile());
    ASSERT_EQ(sheets.size(), 9u);
    // The bill, then the invoice: no tax, the total with tax is the total.
    EXPECT_EQ(sheets[7].text(QStringLiteral("E13")), QStringLiteral("12500"));
    // The tax cell holds a written 0 and does not stay empty.
    EXPECT_EQ(sheets[7].text(QStringLiteral("E14")), QStringLiteral("0"));
    EXPECT_EQ(sheets[7].text(QStringLiteral("E15")), QStringLiteral("12500"));
    // The words follow the total to be paid, which without tax is 12500 and not 15000.
    EXPECT_EQ(sheets[7].text(QStringLiteral("B16")), utl::Valuta::sumToText(12500));
    EXPECT_EQ(sheets[8].text(QStringLiteral("B12")), QStringLiteral("0"));
    EXPECT_EQ(sheets[8].text(QStringLiteral("B13")), QStringLiteral("12500"));
}

// Without a folder set the workbook goes to the user's temporary folder, never into the program's,
// which the user may not be allowed to write.
TEST_F(ParcelDocsTest, OnlyTheNumberLosesItsSlashesAndAnEmptyPathIsTheUsersTemporaryFolder) {
    const int parcel = packetCaseParcel(1);
    struct Case {
        const char* name;
        QByteArray ini;
        const char* file;  // below the program folder, or the temporary folder
        bool temporary;
    };
    // The configured path keeps its slash and so means two folder levels, while the slash in the
    // parcel's number becomes "~".
    const Case cases[] = {
        {"a folder of two levels", "[WordReports]\nPATH=out/docs\n", "out/docs/parcelDocs_10~2024.xlsx",
         false},
        {"no folder", "[WordReports]\nPATH=\n", "parcelDocs_10~2024.xlsx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        tolvtest::OwnSettingsFile settings(c.ini);
        // Placed once more because the template has to be in the program folder that is in force
        // once this case's settings are set up.
        placeTemplate();
        // Only the first level is made here. The file can exist afterwards only if the printing
        // creates "docs" itself.
        QDir().mkpath(QDir(os::programDir()).filePath(QStringLiteral("out")));
        const QString expected = QDir(c.temporary ? utl::SettingsFile::tempDir() : os::programDir())
                                     .filePath(QString::fromLatin1(c.file));
        Parcel::scPrintDocs(parcel, transaction.get());
        EXPECT_EQ(opened, QStringList{expected});
        EXPECT_TRUE(QFileInfo::exists(expected));
    }
}

TEST_F(ParcelDocsTest, AnEmptyParcelWarnsAndWritesNoFileButItsPacketsAreNumbered) {
    // Without acts the parcel counts as empty although its six items are there, so it is the acts
    // that decide.
    const int parcel = packetCaseParcel(0);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    Parcel::scPrintDocs(parcel, transaction.get());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Посылка пуста"));
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Warning);
    EXPECT_TRUE(opened.isEmpty());
    // The warning must come before anything is written: neither a file nor an opened workbook may
    // be left.
    EXPECT_FALSE(QFileInfo::exists(packageFile()));
    ufb::AutoQuery q(
        QStringLiteral("select list(PACK_NUM) from PARSEL_SUBJ_GOLD where ID_PARCEL = %1").arg(parcel),
        nullptr);
    q->open();
    // LIST in Firebird skips nulls and separates by commas, so six parts mean that each of the six
    // items has got its packet number, even though nothing was printed.
    EXPECT_EQ(q->field(0)->asString().split(u',').size(), 6);
    EXPECT_FALSE(q->field(0)->isNull());
}

TEST_F(ParcelDocsTest, ATemplateWithoutASheetStopsWithTheWritersErrorAndSavesNothing) {
    const int parcel = packetCaseParcel(2);
    QString error;
    // Removes the sheet from the template that the printing will read, so the failure comes from
    // real work on the bill and not from a simulated error.
    tolvtest::openpyxl(QStringLiteral("import sys, openpyxl\n"
                                      "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                      "del wb['BILL']\n"
                                      "wb.save(sys.argv[1])\n"
                                      "print(1)\n"),
                       {QDir(os::programDir()).filePath(QStringLiteral("reports/parcelDocs.xlsx"))}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString text = tolvtest::errorText([&] { Parcel::scPrintDocs(parcel, transaction.get()); });
    // Only the beginning is compared, because the error text may go on after it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Лист BILL не найден"))) << text.toStdString();
    EXPECT_TRUE(opened.isEmpty());
    // The bill is the eighth of nine sheets, so other sheets precede it in the package. That no
    // file exists shows that the workbook is saved only after its sheets are done.
    EXPECT_FALSE(QFileInfo::exists(packageFile()));
}

TEST_F(ParcelDocsTest, TheCleanWeightIsWrittenAsWholeGramsInWordsAndTwoDigits) {
    // The weight is split into whole grams in words and a two-digit rest. With 7.999 the rest
    // rounds up to a full gram, so it has to be carried over: 8 in words and "0,00", not 7 and
    // "1,00".
    struct Case {
        double grams;
        qint64 whole;
        const char* rest;
    };
    // 2.01 - 2 is just below 0.01: cut instead of rounded it would give "0,00".
    const Case cases[] = {{12.05, 12, "0,05 г."}, {2.01, 2, "0,01 г."}, {7.999, 8, "0,00 г."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grams);
        opened.clear();
        const PItem item{.quantity = 3, .weight = c.grams};
        // The single item is passed as a span of length 1. One act is enough, but with none the
        // parcel would count as empty and no workbook would be written.
        Parcel::scPrintDocs(storedParcel({&item, 1}, 1), transaction.get());
        ASSERT_EQ(opened, QStringList{packageFile()});
        // The row depends on the number of packets. With the five packets of the packet case the
        // weight stands in D17; a single packet takes four rows fewer, which makes it D13.
        EXPECT_EQ(readWorkbook(packageFile()).at(5).text(QStringLiteral("D13")),
                  utl::Valuta::numberToWords(c.whole, 1) + QString::fromUtf8(c.rest));
    }
}

}  // namespace
