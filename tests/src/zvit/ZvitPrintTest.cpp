/*
 * Checks the printout of a stored report from the database to the viewer. The fixture stores
 * quarters with chosen values, TDMZvitPrint::scPrintReport fills the print module's tables and
 * variables and starts the viewer, and the tests then read back three things: the tables as rows
 * of text, the report's variables, and the text of the PDF named in the recorded start. The stored
 * values are picked so that each expected text can be worked out by hand from the scaling and
 * rounding that the first test pins down. The database is shared by the whole suite, so a test
 * that stores a report needs a period no other test has taken.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <vector>

#include "ZvitRows.h"
#include "dm_zvitPrint.h"
#include "f_ZvitRepProperties.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/preport/Report.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/support/ErrorText.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/ProcessFormats.h"
#include "tests/support/StartRecorder.h"
#include "tests/support/TestDatabase.h"

using core::DateTime;
using namespace TolvZvit;
using namespace zvittest;
using tolvtest::errorText;

namespace {

using tolvtest::StartRecorder;

using Row = std::vector<QString>;  // category, name, code, value1, value2

// Walks the table from its first record to the end, so the rows come in the table's own order and
// its cursor is left at the end. The order of the field names fixes the indexes the tests use: 2
// is the code, 3 and 4 are the two values.
std::vector<Row> rowsOf(data::MemTable& table) {
    std::vector<Row> rows;
    for (table.first(); !table.eof(); table.next()) {
        Row r;
        for (const char* f : {"category", "name", "code", "value1", "value2"})
            r.push_back(table.fieldByName(QLatin1String(f)).value().toText());
        rows.push_back(r);
    }
    return rows;
}

// The pointer leads into the caller's vector and holds only as long as that vector lives
// unchanged. An absent code gives nullptr, so a caller that dereferences at once relies on the
// code being in the table.
const Row* rowWithCode(const std::vector<Row>& rows, const QString& code) {
    for (const Row& r : rows)
        if (r[2] == code) return &r;
    return nullptr;
}

// Kind 1 is money, divided by 100000 and shown with one decimal; kind 2 is a count without
// decimals; kind 3 is a rate with one decimal, not scaled; kind 0 gives an empty text whatever the
// value.
TEST(ZvitPrintValues, TextsOfValues) {
    struct Case {
        const char* name;
        float value;
        int kind;
        QString text;
    };
    // Worked through: 4999 is 0.04999 and shows 0.0, 15000 is 0.15 and shows 0.2, 123456789 is
    // 1234.56789 and shows 1234.6. The rates 45.25 and 39.25 are exact in binary, so they are true
    // halves, and 45.3 and 39.3 prove rounding away from zero; rounding to even would give 45.2
    // and 39.2.
    const Case cases[] = {
        {.name = "zero money", .value = 0, .kind = 1, .text = QStringLiteral("0.0")},
        {.name = "below a half tenth", .value = 4999, .kind = 1, .text = QStringLiteral("0.0")},
        {.name = "a half rounds away from zero", .value = 15000, .kind = 1, .text = QStringLiteral("0.2")},
        {.name = "just below a half", .value = 49999, .kind = 1, .text = QStringLiteral("0.5")},
        {.name = "negative half", .value = -15000, .kind = 1, .text = QStringLiteral("-0.2")},
        {.name = "thousands, single precision",
         .value = 123456789.0f,
         .kind = 1,
         .text = QStringLiteral("1234.6")},
        {.name = "billions", .value = 3000000000.0f, .kind = 1, .text = QStringLiteral("30000.0")},
        {.name = "count 0", .value = 0, .kind = 2, .text = QStringLiteral("0")},
        {.name = "count 12", .value = 12, .kind = 2, .text = QStringLiteral("12")},
        {.name = "rate 45.25", .value = 45.25f, .kind = 3, .text = QStringLiteral("45.3")},
        {.name = "rate 39.25", .value = 39.25f, .kind = 3, .text = QStringLiteral("39.3")},
        {.name = "kind 0", .value = 0, .kind = 0, .text = QString()},
        {.name = "kind 0 with a value", .value = 777, .kind = 0, .text = QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDMZvitPrint::repVal2Str(c.value, c.kind), c.text);
    }
    // A kind outside 0 to 3 raises an error. The whole text is compared, including the position it
    // ends with, so this literal has to change whenever the position reported by the print module
    // does.
    EXPECT_EQ(errorText([] { TDMZvitPrint::repVal2Str(1, 4); }),
              QStringLiteral("Неизвестный тип значения для отчета\n\nFunc: TDMZvitPrint::repVal2Str()\nLine: "
                             "dm_zvitPrint:79\n\n"));
}

// The third quarter of 2010 after two stored quarters; a settings file and a program folder of its own,
// the real template beside it, and the viewer's start recorded.
class ZvitPrint : public tolvtest::DbSuite {
protected:
    // The base prepares the database first, as the statements below need it. Company row 1 must be
    // there before any report is stored, because the first save copies it into the report's own
    // company row, and that copy is what gets printed.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        udb::execSql(QStringLiteral(
            "insert into ZVIT_COMPANY (ID, EDR_CD, FULL_NM, REG_NM, POST_CD, REG_PART, CITY_NM, STR_NM, "
            "BULD_N, "
            "ICTEL_CD, PHN_N, FAX_N, SN_SVIS, N_SVIS, MN_SVIS, CHACC_SN, CHACC_NM, CHACC_MN) values "
            "(1, '12345678', 'ТОВ «Ломбард Їжак»', 'Київська', '01001', 'Печерський', 'Київ', 'Хрещатик', "
            "'1а, 5', "
            "'', '1234567', '', 'Петренко', 'Іван', 'Васильович', 'Коваль', 'Олена', 'Петрівна')"));
        // The two earlier quarters feed the column of values since 1 January: BP010 adds up to
        // 170000 + 100000 + 30000 = 300000, printed as 3.0, and BP100 to 2 + 1 + 1 = 4.
        storeWithLines(*quarter(2010, 1), {{"BP010", 170000}, {"BP100", 2}});
        storeWithLines(*quarter(2010, 2), {{"BP010", 100000}, {"BP100", 1}});
        auto q3 = quarter(2010, 3);
        q3Id = storeWithLines(*q3, {{"BP010", 30000}, {"BP100", 1}, {"BP081", 123456789}});
        // The rate is no integer line, so it is written by its own statement. The two values
        // differ on purpose: the test can tell the period's rate from the one since 1 January.
        udb::execSql(
            QStringLiteral("update ZVIT_RESULTS set BP120_03 = 39.25, BP120_04 = 45.25 where ID_REPORT = %1")
                .arg(q3Id));
        // Three values at the edges of rounding, placed in both balance columns: 15000 prints as
        // 0.2, 49999 as 0.5 and -15000 as -0.2.
        udb::execSql(
            QStringLiteral("update ZVIT_BALANCE set BP030_03 = 15000, BP030_04 = 49999, BP160_04 = -15000 "
                           "where ID_REPORT = %1")
                .arg(q3Id));
    }
    // Runs before each test, though one copy would do: mkpath accepts a folder that exists, and
    // QFile::copy does not overwrite, so a template already in place stays as it is.
    void SetUp() override {
        const QString reports = QDir(os::programDir()).filePath(QStringLiteral("reports"));
        QDir().mkpath(reports);
        QFile::copy(tolvtest::TestDatabase::sourceDir() + QStringLiteral("/resources/reports/zvit.prt"),
                    reports + QStringLiteral("/zvit.prt"));
    }
    // Takes the second of the two quoted parts of a recorded start, the file after the program:
    // "sh" "/tmp/a.pdf" gives /tmp/a.pdf. A line of another shape gives an empty text, which then
    // fails the check that the file exists.
    static QString pdfOf(const QString& line) {
        const auto m = QRegularExpression(QStringLiteral("^\"[^\"]+\" \"([^\"]+)\"$")).match(line);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // Static because the suite's set-up writes it before any fixture object exists, and googletest
    // makes a new object for each test.
    static inline int q3Id = 0;
    // Before the settings file, which it would reset; the properties dialog keeps its year in it.
    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile settings{"[Reports]\nVIEWER=sh\n"};
    // Declared before the scope that keeps its address, so that it is also destroyed after it.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    StartRecorder recorder;
};

TEST_F(ZvitPrint, TablesVariablesAndTheViewer) {
    // Loaded anew by its id, so the print starts from what the database holds and not from the
    // object that stored it.
    auto report = ZvitReportBase::scLoadZvitReport(q3Id);
    TDMZvitPrint::scPrintReport(*report);
    TDMZvitPrint* dm = TDMZvitPrint::instance();
    ASSERT_NE(dm, nullptr);

    // The size is asserted, not just expected: the loop below uses the same index for the expected
    // rows, and a longer table would read past their end.
    const std::vector<Row> info = rowsOf(dm->q_Info());
    ASSERT_EQ(info.size(), 11u);
    // Only the first two cells are listed; the loop checks the other three. An empty area code
    // keeps its brackets, "() 1234567", while a missing number empties the whole text, as for the
    // fax.
    const Row expectedInfo[] = {
        {"Поштовий індекс", "01001"},
        {"Область", "Київська"},
        {"Район", "Печерський"},
        {"Населений пункт", "Київ"},
        {"Вулиця", "Хрещатик"},
        {"Будинок, квартира", "1а, 5"},
        {"Телефон", "() 1234567"},
        {"Факс", ""},
        {"Ідентифікаційний код за ЄДРПОУ", "12345678"},
        {"П.І.Б. керівника ломбарду", "Петренко Іван Васильович"},
        {"П.І.Б. головного бухгалтера ломбарду", "Коваль Олена Петрівна"},
    };
    for (size_t i = 0; i < info.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info[i][0], expectedInfo[i][0]);
        EXPECT_EQ(info[i][1], expectedInfo[i][1]);
        // The three texts joined are empty only if each of them is, so one comparison covers code
        // and values.
        EXPECT_EQ(info[i][2] + info[i][3] + info[i][4], QString()) << "no code, no values";
    }

    // Half of the 70 stored balance columns, since each line has one for each of its two values.
    const std::vector<Row> balance = rowsOf(dm->q_Balance());
    ASSERT_EQ(balance.size(), 35u);
    QStringList codes;
    for (const Row& r : balance) codes << r[2];
    EXPECT_EQ(codes.join(u' '),
              QStringLiteral("010 020 030 040 050 060 061 062 063 064 065 070 080 090 091 092 093 "
                             "094 095 096 097 100 110 120 121 122 123 130 131 132 133 134 140 150 "
                             "160"));
    EXPECT_EQ(balance[0], (Row{"Активи",
                               " Основні засоби, інші необоротні матеріальні активи, нематеріальні \n активи "
                               "(залишкова вартість)",
                               "010", "0.0", "0.0"}));
    EXPECT_EQ(*rowWithCode(balance, QStringLiteral("030")),
              (Row{"Активи", " Грошові кошти", "030", "0.2", "0.5"}));
    EXPECT_EQ(*rowWithCode(balance, QStringLiteral("090")), (Row{"Пасиви", " Капітал", "090", "0.0", "0.0"}));
    // The printed names carry their own indent: one blank for a line of the top level, four for a
    // line under a subtotal.
    EXPECT_EQ(*rowWithCode(balance, QStringLiteral("132")),
              (Row{"Пасиви", "    з бюджетом та позабюжетними фондами", "132", "0.0", "0.0"}));
    EXPECT_EQ(*rowWithCode(balance, QStringLiteral("160")),
              (Row{"Пасиви", " Усього пасивів", "160", "0.0", "-0.2"}));

    // The 45 integer lines and the rate, which comes last.
    const std::vector<Row> results = rowsOf(dm->q_Results());
    ASSERT_EQ(results.size(), 46u);
    codes.clear();
    for (const Row& r : results) codes << r[2];
    EXPECT_EQ(
        codes.join(u' '),
        QStringLiteral("010 011 012 013 014 015 016 017 020 030 031 040 050 051 060 061 070 080 081 082 083 "
                       "084 085 086 087 088 090 091 092 093 094 095 096 097 098 099 100 101 102 103 104 105 "
                       "106 107 110 120"));
    EXPECT_EQ(results[0], (Row{" 1. Дані про кредитну діяльність",
                               " Сума наданих фінансових кредитів під заставу", "010", "0.3", "3.0"}));
    EXPECT_EQ(*rowWithCode(results, QStringLiteral("061")),
              (Row{" 1. Дані про кредитну діяльність", "    погашено за рахунок майна, наданого у заставу",
                   "061", "0.0", "0.0"}));
    // Only the third quarter has a value here, so the sum since 1 January equals the period's own
    // value.
    EXPECT_EQ(
        *rowWithCode(results, QStringLiteral("081")),
        (Row{" 1. Дані про кредитну діяльність",
             "    нараховані проценти за користування фінансовими кредитами", "081", "1234.6", "1234.6"}));
    EXPECT_EQ(*rowWithCode(results, QStringLiteral("090")),
              (Row{" 2. Дані про доходи та витрати", " Загальна сума витрат", "090", "0.0", "0.0"}));
    EXPECT_EQ(*rowWithCode(results, QStringLiteral("100")),
              (Row{" 3. Статистична інформація", " Кількість наданих фінансових кредитів під заставу", "100",
                   "1", "4"}));
    EXPECT_EQ(
        *rowWithCode(results, QStringLiteral("120")),
        (Row{" 3. Статистична інформація", " Середньозважена річна процентна ставка за фінансовими кредитами",
             "120", "39.3", "45.3"}))
        << "the rate since 1 January is the stored one, not a sum";

    // The variables shorten the names to surname and initials, while the information table above
    // holds them in full.
    preport::Report& rep = dm->prRep();
    EXPECT_EQ(rep.variable(QStringLiteral("repPeriod")).toText(), QStringLiteral("3 квартал 2010 р."));
    EXPECT_EQ(rep.variable(QStringLiteral("lodgDate")).toText(), QString()) << "no lodgement date";
    EXPECT_EQ(rep.variable(QStringLiteral("companyName")).toText(), QStringLiteral("ТОВ «Ломбард Їжак»"));
    EXPECT_EQ(rep.variable(QStringLiteral("directorName")).toText(), QStringLiteral("Петренко І.В."));
    EXPECT_EQ(rep.variable(QStringLiteral("bookkiperName")).toText(), QStringLiteral("Коваль О.П."));
    EXPECT_EQ(rep.title(), QStringLiteral("Фінансовий звіт"));

    // The viewer started once on the PDF, which reads back with every block.
    ASSERT_EQ(recorder.lines.size(), 1);
    const QString pdf = pdfOf(recorder.lines[0]);
    ASSERT_TRUE(QFile::exists(pdf)) << recorder.lines[0].toStdString();
    const QString text = preporttest::pdfText(pdf);
    for (const char* part :
         {"Фінансовий звіт ломбарду", "3 квартал 2010 р.", "ТОВ «Ломбард Їжак»", "() 1234567",
          "Грошові кошти", "Усього пасивів", "Пасиви", "1. Дані про кредитну діяльність",
          "3. Статистична інформація", "39.3", "45.3", "1234.6", "Петренко І.В.", "Коваль О.П."}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(text.contains(QString::fromUtf8(part)));
    }
    EXPECT_TRUE(boxes.shown.empty());

    // A second print gives the same tables, and the same module serves it, whatever formats the process
    // holds meanwhile.
    report->setLodgDate(day(15, 10, 2010));
    {
        // Both formats last only for this block. The amounts must keep their point and the date
        // its dots even so; the comparisons run after the process has its own formats back.
        const core::ScopedDecimalSeparator comma(u',');
        const tolvtest::ScopedDateFormat slashes(QStringLiteral("dd/mm/yy"), u'/');
        TDMZvitPrint::scPrintReport(*report);
    }
    EXPECT_EQ(TDMZvitPrint::instance(), dm);
    // Equal row for row, which also shows that a second print refills the tables and does not
    // append to them.
    EXPECT_EQ(rowsOf(dm->q_Info()), info);
    EXPECT_EQ(rowsOf(dm->q_Balance()), balance);
    EXPECT_EQ(rowsOf(dm->q_Results()), results);
    // The date was set on the object and not saved, so the print takes it from the report it is
    // given and the stored row keeps NULL for the other tests.
    EXPECT_EQ(rep.variable(QStringLiteral("lodgDate")).toText(), QStringLiteral("15.10.2010"));
    EXPECT_EQ(recorder.lines.size(), 2);
}

// "Печать" of a stored report's properties dialog opens the printout in the viewer, the dialog staying open.
TEST_F(ZvitPrint, PrintOfThePropertiesDialog) {
    // The handler has to be registered before the dialog opens, as scEditReport returns only after
    // the modal dialog has closed. The click on bt_Out at its end is what closes it.
    tolvtest::onModal<TFZvitRepProperties>([](TFZvitRepProperties& d) {
        ASSERT_TRUE(d.btn_Print->isEnabled());
        d.btn_Print->click();
        EXPECT_TRUE(d.isVisible());
        d.bt_Out->click();
    });
    TFZvitRepProperties::scEditReport(q3Id);
    // googletest builds the message only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();
    ASSERT_EQ(recorder.lines.size(), 1);
    const QString text = preporttest::pdfText(pdfOf(recorder.lines[0]));
    for (const char* part : {"Фінансовий звіт ломбарду", "3 квартал 2010 р.", "1234.6"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(text.contains(QString::fromUtf8(part)));
    }
}

// January has no earlier month in its year, so the values since 1 January are the period's own:
// 250000 prints as 2.5 in both columns, and the count 2 as 2.
TEST_F(ZvitPrint, EmptyPhoneAndFirstReportOfTheYear) {
    auto report = month(2011, 1);
    storeWithLines(*report, {{"BP010", 250000}, {"BP110", 2}});
    // Changes the report's own copy of the company, not row 1, which later first saves in this
    // suite copy from. The print must read the row as it stands now, after the save.
    udb::execSql(QStringLiteral(
                     "update ZVIT_COMPANY set ICTEL_CD = '044', PHN_N = '', FAX_N = '7654321' where ID = %1")
                     .arg(report->getCompanyRecId()));
    TDMZvitPrint::scPrintReport(*report);
    TDMZvitPrint* dm = TDMZvitPrint::instance();
    const std::vector<Row> info = rowsOf(dm->q_Info());
    EXPECT_EQ(info[6][1], QString()) << "no number: no telephone, whatever the code";
    EXPECT_EQ(info[7][1], QStringLiteral("(044) 7654321"));
    const std::vector<Row> results = rowsOf(dm->q_Results());
    EXPECT_EQ((*rowWithCode(results, QStringLiteral("010")))[4], QStringLiteral("2.5"))
        << "value2 equals value1";
    EXPECT_EQ((*rowWithCode(results, QStringLiteral("110")))[3], QStringLiteral("2"));
    EXPECT_EQ((*rowWithCode(results, QStringLiteral("110")))[4], QStringLiteral("2"));
    EXPECT_EQ(dm->prRep().variable(QStringLiteral("repPeriod")).toText(), QStringLiteral("січень 2011 р."));
}

TEST_F(ZvitPrint, MissingRowsStopBeforeTheViewer) {
    struct Case {
        const char* name;
        const char* table;
        QString message;
    };
    const Case cases[] = {
        {.name = "company",
         .table = "ZVIT_COMPANY",
         .message = QStringLiteral("Невозможно загрузить информацию о предприятии \n\nFunc: "
                                   "TDMZvitPrint::fillCopmanyInfo()\nLine: dm_zvitPrint:325\n\n")},
        {.name = "balance",
         .table = "ZVIT_BALANCE",
         .message = QStringLiteral("Невозможно загрузить информацию о балансе \n\nFunc: "
                                   "TDMZvitPrint::fillBalanceDS()\nLine: dm_zvitPrint:101\n\n")},
    };
    // A period can be stored once for a type, so each case takes a year of its own, 2021 and then
    // 2022.
    int year = 2020;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = quarter(++year, 1);
        storeWithLines(*report, {});
        // Removes one child row and leaves the report itself, so the error comes from the part of
        // the print that needs this row.
        udb::execSql(QStringLiteral("delete from %1 where ID_REPORT = %2")
                         .arg(QLatin1String(c.table))
                         .arg(report->getId()));
        EXPECT_EQ(errorText([&] { TDMZvitPrint::scPrintReport(*report); }), c.message);
        EXPECT_TRUE(recorder.lines.isEmpty()) << "no viewer";
    }
}

#ifdef TOLV_PROGRAM_DIR
// The program finds the template in "reports" beside itself, as the build placed it.
TEST(ZvitPrintTemplate, PlacedBesideTheProgram) {
    // Compared byte for byte with the template in the sources, so a stale copy in the build's
    // folder fails as well as a missing one.
    QFile placed(QStringLiteral(TOLV_PROGRAM_DIR "/reports/zvit.prt"));
    QFile source(tolvtest::TestDatabase::sourceDir() + QStringLiteral("/resources/reports/zvit.prt"));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly)) << placed.fileName().toStdString();
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), source.readAll());
}
#endif

}  // namespace
