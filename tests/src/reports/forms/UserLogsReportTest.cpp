// The user-log statement over a log of its own: the kinds, users and tables it selects, the whole last
// day, changes by logins that are no program users, the window's memory between showings and the
// printout read back with pdftotext.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dialogs/Dialogs.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "r_UserLogs.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/ContractRows.h"

namespace {

using contracttest::day;
using contracttest::lit;
using core::DateTime;
using TolvReports::TRUserLogs;

// One row for LOG. The text pointers must outlive the row and hold UTF-8; string literals meet
// both, and insertLog converts them.
struct LogRow {
    DateTime at;
    const char* table;
    const char* login;
    const char* info;
    int type;
};

// Four rows fall in May 2024, two of them on its very edges: 1 May 00:00 and 31 May 23:59. The
// rows of 30 April 23:59 and 1 June 00:00 lie one minute outside, so a period bound that is off by
// a minute changes the selected texts. One login is in lower case, and SYSDBA is not among the
// agents the suite adds.
const std::vector<LogRow>& fixture() {
    static const std::vector<LogRow> rows = {
        {DateTime::encode(2024, 4, 30, 23, 59), "CLIENTS", "PETROV", "апрельская", 1},
        {DateTime::encode(2024, 5, 1, 0, 0), "PENALTY_CONTRACTS", "petrov", "первая майская", 1},
        {DateTime::encode(2024, 5, 15, 12, 0), "CLIENTS", "OBRIEN", "клиент изменен", 2},
        {DateTime::encode(2024, 5, 20, 9, 30), "PENALTY_OPERATIONS", "SYSDBA", "правка с сервера", 2},
        {DateTime::encode(2024, 5, 31, 23, 59), "PENALTY_CONTRACTS", "PETROV", "в последний вечер", 3},
        {DateTime::encode(2024, 6, 1, 0, 0), "CLIENTS", "PETROV", "июньская", 1},
    };
    return rows;
}

// The first arg call fills %1 to %4 in one pass, so the texts cannot disturb one another. The
// second fills the lowest marker left, which is %5 as long as no text holds a percent sign
// followed by a digit.
void insertLog(const LogRow& r) {
    udb::execSql(QStringLiteral("insert into LOG (LOG_DATE, LOG_TABLE, LOG_USER, LOG_INFO, LOG_TYPE) values "
                                "(%1, %2, %3, %4, %5)")
                     .arg(lit(r.at), lit(QString::fromUtf8(r.table)), lit(QString::fromUtf8(r.login)),
                          lit(QString::fromUtf8(r.info)))
                     .arg(r.type));
}

// The agents and the log are written once for the suite and shared by its tests. A test that adds
// rows has to use dates the others don't read, as the printout test does with March.
class UserLogsReport : public tolvtest::DbSuite {
protected:
    // This hides the base class's static function of the same name, so the base setup has to be
    // called by hand, and first, since the inserts need the database.
    static void SetUpTestSuite() {
        tolvtest::DbSuite::SetUpTestSuite();
        // Each agent serves a case: Петров has log rows in both letter cases of the login,
        // О'Брайен puts an apostrophe into the SQL, and Сидоров has no log rows.
        for (const auto& [name, login] : {std::pair{"Петров", "PETROV"}, std::pair{"О'Брайен", "OBRIEN"},
                                          std::pair{"Сидоров", "SIDOROV"}})
            udb::execSql(
                QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values "
                               "(%1, %2, %3, 1)")
                    .arg(udb::genId(QStringLiteral("GEN_AGENTS_ID")))
                    .arg(lit(QString::fromUtf8(name)), lit(QString::fromUtf8(login))));
        // Only the rows the tests write: the directory rows above were logged too.
        udb::execSql(QStringLiteral("delete from LOG"));
        for (const LogRow& r : fixture()) insertLog(r);
    }

    // Sorting makes the comparison independent of the row order, so the expected lists in the
    // cases must be written in sorted order too. The list is left standing at its end.
    static QStringList infos(data::Dataset& list) {
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << list.fieldByName(QStringLiteral("LOG_INFO")).asString();
        out.sort();
        return out;
    }

    // findText gives -1 for a missing text, which clears the choice and fails the check. ASSERT_EQ
    // returns from this helper only; the calling test goes on.
    static void choose(ui::LookupCombo* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
        ASSERT_EQ(combo->currentText(), text);
    }

    // The language is set through a static call and would otherwise carry over into the next test.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile settings{"[LANG_MASTER]\ninterfeyce_lang=1\n"};
    ui::ScriptedDialogs boxes;
    // Declared after boxes because it holds a pointer to it: members are destroyed in reverse
    // order, so the pointer goes first.
    ui::ScopedDialogs scoped{&boxes};
};

TEST(UserLogsTypeList, NoneOrAllKindsGiveAllThree) {
    // The index is the mask itself: bit 1 stands for kind 1, bit 2 for kind 2, bit 4 for kind 3.
    // Mask 5 is 1 + 4 and gives "1,3"; mask 0 gives the same list as mask 7.
    const char* const expected[8] = {"1,2,3", "1", "2", "1,2", "3", "1,3", "2,3", "1,2,3"};
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(TRUserLogs::typeList(mask), QString::fromLatin1(expected[mask]));
    }
}

TEST_F(UserLogsReport, SelectsByPeriodKindUserAndTable) {
    // The end is passed as a day, yet the row of 31 May 23:59 is expected and that of 1 June 00:00
    // is not.
    const DateTime may1 = day(1, 5, 2024), may31 = day(31, 5, 2024);
    const struct {
        const char* name;
        // Fields left out of a filter keep their defaults, and the first case expects those to
        // narrow nothing but the period.
        TRUserLogs::Filter filter;
        QStringList infos;
    } cases[] = {
        {"the month, every kind: its last evening and the server's change too",
         {.start = may1, .end = may31},
         {"в последний вечер", "клиент изменен", "первая майская", "правка с сервера"}},
        {"all three ticked",
         {.start = may1, .end = may31, .typeMask = 7},
         {"в последний вечер", "клиент изменен", "первая майская", "правка с сервера"}},
        {"added only", {.start = may1, .end = may31, .typeMask = 1}, {"первая майская"}},
        {"changed and deleted",
         {.start = may1, .end = may31, .typeMask = 6},
         {"в последний вечер", "клиент изменен", "правка с сервера"}},
        {"a user, whatever the login's case",
         {.start = may1, .end = may31, .user = "Петров"},
         {"в последний вечер", "первая майская"}},
        {"a user with an apostrophe", {.start = may1, .end = may31, .user = "О'Брайен"}, {"клиент изменен"}},
        {"a user without changes", {.start = may1, .end = may31, .user = "Сидоров"}, {}},
        {"a table",
         {.start = may1, .end = may31, .table = "PENALTY_CONTRACTS"},
         {"в последний вечер", "первая майская"}},
        {"a table and a kind",
         {.start = may1, .end = may31, .typeMask = 2, .table = "CLIENTS"},
         {"клиент изменен"}},
        {"one day", {.start = day(31, 5, 2024), .end = day(31, 5, 2024)}, {"в последний вечер"}},
        {"the day before the month", {.start = day(30, 4, 2024), .end = day(30, 4, 2024)}, {"апрельская"}},
    };
    data::MemTable list;
    TRUserLogs window(nullptr);
    // The same table is refilled for each case, so rows kept from the case before would show up as
    // extra texts.
    data::MemTable& log = window.log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRUserLogs::readLog(log, c.filter);
        EXPECT_EQ(infos(log), c.infos);
    }
    // The server's change keeps its login and has no user name.
    TRUserLogs::readLog(log, {.start = may1, .end = may31, .table = "PENALTY_OPERATIONS"});
    // The fields below are read from the current row, so the test stops here unless there is
    // exactly one.
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.fieldByName(QStringLiteral("LOG_USER")).asString(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(log.fieldByName(QStringLiteral("AGENT_NAME")).isNull());
}

// The dates come back to the current month at every showing; the boxes and lookups keep their choice,
// and the filter is read from them.
TEST_F(UserLogsReport, EveryShowingResetsTheDatesAndKeepsTheChoices) {
    QWidget owner;
    const DateTime today = DateTime::today();
    const DateTime monthStart = DateTime::encode(today.date().year(), today.date().month(), 1);
    // The first of the next month less one day, which suits months of any length: 1 February 2024
    // becomes 1 March, then 29 February.
    const DateTime monthEnd = DateTime::fromDate(monthStart.date().addMonths(1).addDays(-1));
    TRUserLogs::Filter seen;
    // The handler has to be registered before the window is shown further down, and it must close
    // the window itself.
    tolvtest::onModal<TRUserLogs>([&](TRUserLogs& w) {
        EXPECT_EQ(w.StartDateEdit6->date(), monthStart);
        EXPECT_EQ(w.EndDateEdit6->date(), monthEnd);
        EXPECT_EQ(w.MonthCombo6->currentIndex(), today.date().month() - 1);
        // One click unticks the second kind: the mask goes from 7 to 5, which also shows that the
        // three boxes start ticked.
        w.Type2Check->click();
        choose(w.LogLookup, QStringLiteral("О'Брайен"));
        // The lookup shows the table's Russian title, while the filter carries its database name,
        // CLIENTS.
        choose(w.LogTablesLookup, QStringLiteral("Клиенты"));
        // A month chosen keeps the begin date's year.
        w.StartDateEdit6->setDate(day(10, 2, 2024));
        // The index counts from 0, so 4 is May. With the begin date on 10 February 2024 the period
        // becomes 1 to 31 May 2024, whatever the current year is.
        w.MonthCombo6->setCurrentIndex(4);
        seen = w.filter();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    TolvReports::showUserLogsReport(&owner);
    EXPECT_EQ(seen.start, day(1, 5, 2024));
    EXPECT_EQ(seen.end, day(31, 5, 2024));
    EXPECT_EQ(seen.typeMask, 5);
    EXPECT_EQ(seen.user, QStringLiteral("О'Брайен"));
    EXPECT_EQ(seen.table, QStringLiteral("CLIENTS"));

    TRUserLogs::Filter again;
    // Nothing is touched in this showing: the filter is read as the window opens, so the dates
    // must be reset and the mask, user and table must come from the showing before.
    tolvtest::onModal<TRUserLogs>([&](TRUserLogs& w) {
        again = w.filter();
        QTest::mouseClick(w.Button14, Qt::LeftButton);
    });
    TolvReports::showUserLogsReport(&owner);
    EXPECT_EQ(again.start, monthStart);
    EXPECT_EQ(again.end, monthEnd);
    EXPECT_EQ(again.typeMask, 5);
    EXPECT_EQ(again.user, QStringLiteral("О'Брайен"));
    EXPECT_EQ(again.table, QStringLiteral("CLIENTS"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The added rows fall in March, away from the fixture's dates. The day is 1 + i % 28, so it stays
// within 1 to 28: the last row, i = 149, gets 10 March 10:29.
TEST_F(UserLogsReport, ThePrintoutNamesThePeriodAndRepeatsItsHeadsOnEveryPage) {
    // A long log of its own month.
    for (int i = 0; i < 150; ++i)
        insertLog(
            {DateTime::encode(2024, 3, 1 + i % 28, 10, i % 60), "CLIENTS", "PETROV", "мартовская запись", 1});
    TRUserLogs w(nullptr);
    const struct {
        DateTime start, end;
        const char* title;
        int pages;  // at least
    } cases[] = {
        {day(1, 5, 2024), day(31, 5, 2024), "Операции с базой данных с 01.05.2024 по 31.05.2024", 1},
        {day(1, 3, 2024), day(31, 3, 2024), "Операции с базой данных с 01.03.2024 по 31.03.2024", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        w.StartDateEdit6->setDate(c.start);
        w.EndDateEdit6->setDate(c.end);
        // The window is never shown here, so the test fills its log itself, after setting the
        // dates and before making the report.
        TRUserLogs::readLog(w.log(), w.filter());
        const auto report = w.makeReport();
        ASSERT_TRUE(report->prepare());
        ASSERT_GE(report->pageCount(), c.pages);
        // The directory is deleted with its PDF at the end of each pass, so the text has to be
        // read within the pass.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
        report->savePdf(pdf);
        EXPECT_TRUE(preporttest::pdfText(pdf).contains(QString::fromUtf8(c.title)));
        // Pages count from 1. The heads are looked for page by page, because a search of the whole
        // text would pass with heads on the first page alone.
        for (int page = 1; page <= report->pageCount(); ++page) {
            SCOPED_TRACE(page);
            const QString text = preporttest::pdfText(pdf, page);
            for (const char* head : {"Дата и время", "Агент", "Действие", "Логин"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(head))) << text.toStdString();
        }
        // This tests the case's own minimum, not the real page count, and so picks the May case,
        // whose rows are known one by one.
        if (c.pages == 1) {
            const QString text = preporttest::pdfText(pdf);
            // The last evening's change and the server login under "Логин".
            EXPECT_TRUE(text.contains(QStringLiteral("в последний вечер"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("31.05.2024 23:59")));
            EXPECT_TRUE(text.contains(QStringLiteral("SYSDBA")));
            // The row holds only the login OBRIEN, so the name must have been looked up among the
            // agents.
            EXPECT_TRUE(text.contains(QStringLiteral("О'Брайен")));
        }
    }
}

}  // namespace
