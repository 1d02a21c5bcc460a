// The list of pledges on sale over a database of contracts put on sale, taken off, closed and open in
// two branches, and its printout read back with pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ToSaleReportUnit.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/ContractRows.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/StartRecorder.h"
#include "u_contractSubjects.h"

namespace {

using contracttest::day;
using contracttest::lit;
using core::DateTime;
using TolvReports::TToSaleReportForm;

// The date the list is asked for.
const DateTime kListDate = day(1, 3, 2010);

// The text of the one printout the viewer was started on; empty, with a failure, when there was none.
QString printedText(const tolvtest::StartRecorder& starts) {
    // An ASSERT cannot be used in a function that returns a value, so the count is checked again
    // below before the first line is read.
    EXPECT_EQ(starts.lines.size(), 1);
    if (starts.lines.size() != 1) return QString();
    // The recorded line is the quoted viewer followed by the quoted path of the PDF; the path is
    // captured and its text extracted.
    const auto m =
        QRegularExpression(QStringLiteral("^\"/bin/true\" \"([^\"]+\\.pdf)\"$")).match(starts.lines[0]);
    EXPECT_TRUE(m.hasMatch()) << starts.lines[0].toStdString();
    return m.hasMatch() ? preporttest::pdfText(m.captured(1)) : QString();
}

// One contract of the test data. Without a sale date no TOSALE row is written, so sum and info are
// then unused; a closing date may stand beside a sale date.
struct OnSale {
    const char* number;
    int branch;                      // 2 or 3
    std::optional<DateTime> toSale;  // none: taken off sale
    std::optional<DateTime> closed;
    int sum;  // hundredths
    const char* info;
    QStringList items;
    bool gold = false;
};

// Five such names with "; " between them make 5 * 240 + 4 * 2 = 1208 characters, enough to exceed
// the 1000 kept in the list.
QString longName(QChar letter) {
    return QString(240, letter);
}

const std::vector<OnSale>& fixture() {
    // The rows stand on both sides of each date rule for 01.03.2010: put on sale before, on and
    // after that day, closed on that day and later, and taken off sale. A pledge counts from its
    // sale day on and no longer counts on its closing day, so 2-002 and 3-002 are listed while
    // 2-003 and 3-001 are not.
    static const std::vector<OnSale> rows = {
        {"2-001", 2, day(15, 2, 2010), {}, 150050, "витрина", {"Кольцо", "Цепочка"}},
        {"2-002", 2, kListDate, {}, 2000, "в день списка", {"Телефон"}},
        {"2-003", 2, day(2, 3, 2010), {}, 3000, "после даты", {"Часы"}},
        {"2-004", 2, day(20, 2, 2010), {}, 8000, "золото", {"Кольцо", "Цепь", "Брошь"}, true},
        {"3-001", 3, day(10, 2, 2010), kListDate, 4000, "продан в день", {"Серьги"}},
        {"3-002", 3, day(10, 2, 2010), day(5, 3, 2010), 5000, "продан позже", {"Ноутбук"}},
        {"3-003", 3, {}, {}, 6000, "снят", {"Планшет"}},
        {"3-004",
         3,
         day(1, 1, 2010),
         {},
         7000,
         "длинный",
         {longName(u'а'), longName(u'б'), longName(u'в'), longName(u'г'), longName(u'д')}},
    };
    return rows;
}

// The contracts are written once for the suite, and the tests work on forms and lists held in
// memory, so their order does not matter.
class ToSaleReport : public tolvtest::DbSuite {
protected:
    static void SetUpTestSuite() {
        // Comes first, as the rows below need the suite's database. Two leading zeros in the array
        // let the branch numbers 2 and 3 serve directly as indexes.
        tolvtest::DbSuite::SetUpTestSuite();
        const int branches[] = {0, 0, contracttest::newBranch(2, QStringLiteral("Второй"), false),
                                contracttest::newBranch(3, QStringLiteral("Третий"), false)};
        const int client = contracttest::newClient(QStringLiteral("Покупатель"));
        const int goldType =
            contracttest::scalar(QStringLiteral("select ID as V from DEPOSIT_TYPES where CODE = 'GOLD'"))
                .toInt();
        for (const OnSale& r : fixture()) {
            // A closing date outweighs a sale date: 3-001 has both and gets state 2. One that is
            // just on sale gets 3, and 3-003, with neither, gets 0.
            const int id = contracttest::newContract(
                {.clientId = client,
                 .date = day(5, 1, 2010),
                 .state = r.closed   ? 2
                          : r.toSale ? 3
                                     : 0,
                 .number = QString::fromUtf8(r.number),
                 .filialId = branches[r.branch],
                 .depositType = r.gold ? std::optional<int>(goldType) : std::nullopt});
            if (r.closed)
                udb::execSql(
                    QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                        .arg(lit(*r.closed))
                        .arg(id));
            // The sum is stored in hundredths and the list shows units: 150050 is read back as
            // 1500.50.
            if (r.toSale)
                udb::execSql(
                    QStringLiteral("insert into TOSALE (CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE) "
                                   "values (%1, %2, %3, %4)")
                        .arg(id)
                        .arg(r.sum)
                        .arg(lit(QString::fromUtf8(r.info)), lit(*r.toSale)));
            // Keys falling as the items are written: a contract reads its items in the order they were
            // written.
            const int firstKey =
                udb::genId(QStringLiteral("GEN_SUBJECTS_ID")) + 1000 + 10 * int(r.items.size());
            // With g from the generator, three items get the keys g + 1030, g + 1020 and g + 1010.
            // Reading by rising key would turn the items round and break the expected
            // descriptions.
            for (int i = 0; i < r.items.size(); ++i) {
                const int key = firstKey - 10 * i;
                udb::execSql(
                    QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE) values "
                                   "(%1, %2, %3, 1, 100)")
                        .arg(key)
                        .arg(id)
                        .arg(lit(r.items[i])));
                // The last gold item has no metal row: it reads with an empty assay and no weight.
                if (r.gold && i + 1 < r.items.size())
                    udb::execSql(
                        QStringLiteral("insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT, WEIGHT_GEM) values "
                                       "(%1, '585', %2, %3)")
                            .arg(key)
                            .arg(lit(5.255 + i))
                            .arg(lit(0.5)));
            }
            // Kept by number, because the tests name contracts by number while the id is known
            // only after the insert.
            ids()[QString::fromUtf8(r.number)] = id;
        }
    }

    // A function-local static, filled while the suite is set up and read by the tests. Looking up
    // an unknown number with [] adds it with id 0 instead of failing.
    static std::map<QString, int>& ids() {
        static std::map<QString, int> map;
        return map;
    }

    // Two tests leave the language on Ukrainian after their last case; the others expect Russian
    // texts.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    // Moves the list itself and leaves it past its last row, so a caller that wants to read a row
    // has to position it again.
    static QStringList numbers(data::Dataset& list) {
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << list.fieldByName(QStringLiteral("CONTRACT_NUM")).asString();
        return out;
    }

    // Declared before scoped, which points at it, so that it is destroyed after it.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

TEST_F(ToSaleReport, ListsThePledgesOnSaleAtTheDateInBranchAndNumberOrder) {
    TToSaleReportForm form(nullptr, kListDate);
    data::MemTable& list = form.list();
    // Numbers run in order inside each branch. Left out are 2-003, on sale from the next day,
    // 3-001, closed that very day, and 3-003, which has no sale.
    EXPECT_EQ(numbers(list), (QStringList{"2-001", "2-002", "2-004", "3-002", "3-004"}));
    EXPECT_EQ(form.filialId(), 0);
    EXPECT_EQ(form.combo_Filial->currentText(), QStringLiteral("<все филиалы>"));

    // numbers() has run to the end of the list, so the first row has to be made current before its
    // fields are read.
    list.first();
    EXPECT_EQ(list.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), ids()[QStringLiteral("2-001")]);
    EXPECT_EQ(list.fieldByName(QStringLiteral("FILIAL_NUM")).asInteger(), 2);
    EXPECT_EQ(list.fieldByName(QStringLiteral("FILIAL_NAME")).asString(), QStringLiteral("Второй"));
    EXPECT_DOUBLE_EQ(list.fieldByName(QStringLiteral("TOSALE_SUM")).asFloat(), 1500.5);
    EXPECT_EQ(list.fieldByName(QStringLiteral("TOSALE_INFO")).asString(), QStringLiteral("витрина"));
    EXPECT_EQ(list.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).asString(), QStringLiteral("Кольцо; Цепочка"));
    ASSERT_TRUE(list.locate(QStringLiteral("CONTRACT_NUM"), QStringLiteral("2-004")));
    // Each gold item shows its assay and its weight without the gems: 5.255 - 0.5 = 4.755 is
    // printed as 4.76 and 6.255 - 0.5 = 5.755 as 5.76. The brooch has no metal row and gives an
    // empty assay and 0.00.
    EXPECT_EQ(list.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).asString(),
              QStringLiteral("Кольцо(585;4.76г); Цепь(585;5.76г); Брошь(;0.00г)"));

    // Every row's items are the contract's own description; the long one cut to 1000 characters.
    for (list.first(); !list.eof(); list.next()) {
        const QString number = list.fieldByName(QStringLiteral("CONTRACT_NUM")).asString();
        SCOPED_TRACE(number.toStdString());
        const QString whole = TolvLogic::ContractSubjects::scCreate(ids()[number], nullptr)->getDescription();
        const QString shown = list.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).asString();
        EXPECT_EQ(shown, whole.left(1000));
        if (number == QStringLiteral("3-004")) {
            // Makes sure the full description really is longer than the limit; otherwise the
            // length of 1000 below would prove nothing about the cut.
            EXPECT_GT(whole.size(), 1200);
            EXPECT_EQ(shown.size(), 1000);
        }
    }
}

// The items read for all contracts in one statement are the texts each contract's own list gives.
TEST_F(ToSaleReport, ItemsReadAtOnceEqualThoseReadContractByContract) {
    // The two days give different sets of contracts: by 05.03 the pledge 2-003 has come on sale
    // and 3-002 has been closed.
    for (const DateTime date : {kListDate, day(5, 3, 2010)}) {
        SCOPED_TRACE(date.date().toString().toStdString());
        data::MemTable atOnce, oneByOne;
        // The fields are defined first, because readList puts its rows into columns that must
        // already exist. No window is needed for either call.
        TToSaleReportForm::defineList(atOnce);
        TToSaleReportForm::defineList(oneByOne);
        TToSaleReportForm::readList(atOnce, date, 0);
        TToSaleReportForm::readList(oneByOne, date, 0, TToSaleReportForm::SubjectsRoad::ContractByContract);
        // Equal counts let one row index serve both tables, and a count above zero keeps the
        // comparison from passing on two empty lists.
        ASSERT_EQ(atOnce.recordCount(), oneByOne.recordCount());
        ASSERT_GT(atOnce.recordCount(), 0);
        for (int row = 0; row < atOnce.recordCount(); ++row)
            for (int f = 0; f < atOnce.fieldCount(); ++f) {
                SCOPED_TRACE(atOnce.field(f)->fieldName().toStdString());
                EXPECT_EQ(atOnce.valueAt(row, f), oneByOne.valueAt(row, f));
            }
    }
}

TEST_F(ToSaleReport, AChangeOfDateOrBranchFillsTheListAgain) {
    TToSaleReportForm form(nullptr, kListDate);
    // The cases run one after another on the same window, so each starts from the date and branch
    // the last one left. The final case returns to the opening choice and must give the opening
    // list, also after the empty one of 31.12.2009, a day before the earliest sale.
    const struct {
        const char* name;
        DateTime date;
        int branchNumber;  // 0: all
        QStringList listed;
    } cases[] = {
        {"branch 3", kListDate, 3, {"3-002", "3-004"}},
        {"branch 2", kListDate, 2, {"2-001", "2-002", "2-004"}},
        {"the day after, branch 2", day(2, 3, 2010), 2, {"2-001", "2-002", "2-003", "2-004"}},
        {"the day the sold one closed", day(5, 3, 2010), 0, {"2-001", "2-002", "2-003", "2-004", "3-004"}},
        {"before any", day(31, 12, 2009), 0, {}},
        {"back to the list's day", kListDate, 0, {"2-001", "2-002", "2-004", "3-002", "3-004"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Typed as a user does: the whole date over the mask.
        QLineEdit* line = form.de_Date->lineEdit();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClick(line, Qt::Key_Home);
        QTest::keyClicks(line, c.date.date().toString(QStringLiteral("ddMMyyyy")));
        // Stops if the typed date was not taken, since the listed numbers would then belong to
        // another day.
        ASSERT_EQ(form.listDate(), c.date);
        // Stays 0, the entry for all branches, when no text matches. The space after the number is
        // part of the match, so that 3 would not also find a branch 30.
        int index = 0;
        for (int i = 0; i < form.combo_Filial->count(); ++i)
            if (form.combo_Filial->itemText(i).startsWith(QString::number(c.branchNumber) + u' ')) index = i;
        form.combo_Filial->setCurrentIndex(index);
        EXPECT_EQ(numbers(form.list()), c.listed);
    }
    // Also covers the half-typed dates on the way: deleting and retyping must not raise a message.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ToSaleReport, ThePrintoutIsTitledWithTheListsDateAndGroupedByBranch) {
    TToSaleReportForm form(nullptr, kListDate);
    // Enough rows for three pages, in the list's own order.
    data::MemTable& list = form.list();
    // The rows go straight into the table the report reads. They belong to branch 3, the last
    // group, and their numbers run from 3-9000 to 3-9119, after 3-004, so the groups stay
    // unbroken.
    for (int i = 0; i < 120; ++i) {
        list.append();
        list.fieldByName(QStringLiteral("FILIAL_NUM")).setValue(3);
        list.fieldByName(QStringLiteral("FILIAL_NAME")).setValue(QStringLiteral("Третий"));
        list.fieldByName(QStringLiteral("CONTRACT_NUM"))
            .setValue(QStringLiteral("3-9%1").arg(i, 3, 10, QChar(u'0')));
        list.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).setValue(QStringLiteral("Вещь %1").arg(i));
        list.fieldByName(QStringLiteral("TOSALE_SUM")).setValue(10.0);
        list.post();
    }
    const auto report = form.makeReport();
    // Prepared before it is saved; the page count is then asserted, because the checks below ask
    // for pages 1 to 3.
    ASSERT_TRUE(report->prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    report->savePdf(pdf);
    ASSERT_EQ(report->pageCount(), 3);

    const QString all = preporttest::pdfText(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("Залоги к реализации на 01.03.2010"))) << all.toStdString();
    // Printed today, titled with the day the list was made for.
    EXPECT_FALSE(all.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(all.contains(QStringLiteral("Филиал № 2 - Второй")));
    // Once, although the added rows carry this group over several pages: the branch heading is not
    // repeated on a new page, unlike the column headings checked below.
    EXPECT_EQ(all.count(QStringLiteral("Филиал № 3 - Третий")), 1);
    EXPECT_TRUE(all.contains(QStringLiteral("Кольцо; Цепочка")));
    EXPECT_TRUE(all.contains(QStringLiteral("1 500.50")));
    EXPECT_TRUE(all.contains(QStringLiteral("витрина")));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString text = preporttest::pdfText(pdf, page);
        for (const char* header : {"Наименование", "Цена", "Примечание"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(header))) << text.toStdString();
    }
    // The signature lines are looked for on the last page, where the list ends.
    const QString last = preporttest::pdfText(pdf, 3);
    EXPECT_TRUE(last.contains(QStringLiteral("МОЛ ________________")));
    EXPECT_TRUE(last.contains(QStringLiteral("Бухгалтер ____________")));
}

// "Печать" after the user chose another day: the viewer gets a list titled with that day, not with the
// day the window opened on nor the day it is printed on.
TEST_F(ToSaleReport, ThePrintButtonTitlesThePrintoutWithTheDateChosenInTheWindow) {
    const DateTime chosen = day(20, 2, 2010);
    // If the chosen day were today, the title would hold today's date and the later check that it
    // is absent would contradict the one on the title.
    ASSERT_NE(chosen, DateTime::today());
    // A viewer that starts, and the printout's template in the folder the settings file stands in.
    const QString shipped = TToSaleReportForm::templatePath();
    // The template path depends on the settings file in use. It was therefore taken before this
    // line, and the same call now names a place beside the new file, to which the template is
    // copied.
    tolvtest::OwnSettingsFile settings("[Reports]\nVIEWER=/bin/true\n");
    // QFile::copy does not create folders, so the target folder has to be there first.
    QDir().mkpath(QFileInfo(TToSaleReportForm::templatePath()).path());
    ASSERT_TRUE(QFile::copy(shipped, TToSaleReportForm::templatePath()));
    // In place before the click, so that the start of the viewer is recorded.
    tolvtest::StartRecorder starts;

    // Opened on 01.03.2010 and then moved to 20.02.2010, so the opening day, the chosen day and
    // today are three different dates and the title shows which one was used.
    TToSaleReportForm form(nullptr, kListDate);
    QLineEdit* line = form.de_Date->lineEdit();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(line, Qt::Key_Home);
    QTest::keyClicks(line, QStringLiteral("20022010"));
    ASSERT_EQ(form.listDate(), chosen);
    QTest::mouseClick(form.ToSaleReportBtn, Qt::LeftButton);

    const QString text = printedText(starts);
    EXPECT_TRUE(text.contains(QStringLiteral("Залоги к реализации на 20.02.2010"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("01.03.2010")));
    EXPECT_FALSE(text.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // The rows are the chosen day's: one put on sale on 01.03 is not yet there.
    EXPECT_TRUE(text.contains(QStringLiteral("витрина")));
    // This text belongs to 2-002, on sale from 01.03.2010; finding it would mean that the rows
    // were still those of the opening day.
    EXPECT_FALSE(text.contains(QStringLiteral("в день списка")));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The printout speaks the language the window was made in: its title, heads and branch rows.
TEST_F(ToSaleReport, ThePrintoutSpeaksTheInterfaceLanguage) {
    const QString shipped = TToSaleReportForm::templatePath();
    tolvtest::OwnSettingsFile settings("[Reports]\nVIEWER=/bin/true\n");
    QDir().mkpath(QFileInfo(TToSaleReportForm::templatePath()).path());
    ASSERT_TRUE(QFile::copy(shipped, TToSaleReportForm::templatePath()));
    // Each language also names words of the other one that must be absent, so a printout with the
    // two mixed fails.
    const struct {
        int language;
        QStringList shown, hidden;
    } cases[] = {
        {ui::kLanguageRussian,
         {"Залоги к реализации на 01.03.2010", "Наименование", "Примечание", "Филиал №", "МОЛ"},
         {"Застави", "Найменування", "Примітка", "Філія №", "МВО"}},
        {ui::kLanguageUkrainian,
         {"Застави до реалізації на 01.03.2010", "Найменування", "Примітка", "Філія №", "МВО"},
         {"Залоги", "Наименование", "Примечание", "Филиал №", "МОЛ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the window is made, since the window and its printout take
        // their texts from the language in force then.
        ui::Form::setLanguage(c.language);
        // A new recorder for each case, because printedText() accepts exactly one start.
        tolvtest::StartRecorder starts;
        TToSaleReportForm form(nullptr, kListDate);
        QTest::mouseClick(form.ToSaleReportBtn, Qt::LeftButton);
        const QString text = printedText(starts);
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << qPrintable(s + u'\n' + text);
        for (const QString& s : c.hidden) EXPECT_FALSE(text.contains(s)) << qPrintable(s + u'\n' + text);
    }
}

TEST_F(ToSaleReport, TheWindowSpeaksTheInterfaceLanguage) {
    const struct {
        int language;
        QString title, all, print;
    } cases[] = {
        {ui::kLanguageRussian, "Залоги к реализации", "<все филиалы>", "Печать"},
        {ui::kLanguageUkrainian, "Застави до реалізації", "<всі філії>", "Друк"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        TToSaleReportForm form(nullptr, kListDate);
        EXPECT_EQ(form.windowTitle(), c.title);
        // Entry 0 stands for all branches and is the window's own text, so it is translated,
        // unlike the branch names that come from the database.
        EXPECT_EQ(form.combo_Filial->itemText(0), c.all);
        EXPECT_EQ(form.ToSaleReportBtn->text(), c.print);
        // Lower bounds only: the window may ask for more room, but it must not shrink below 350 by
        // 220.
        EXPECT_GE(form.minimumWidth(), 350);
        EXPECT_GE(form.minimumHeight(), 220);
    }
}

}  // namespace
