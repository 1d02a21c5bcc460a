// The accrual statement of one contract over contracts of its own: the period and texts a contract
// brings, the grid against the debt engine's own steps, operations only, a contract closed inside the
// period, the printout of a period changed without "Расчет", and the contract picker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Book.h"
#include "PenaltyOpsReportUnit.h"
#include "kv_QueryWrapper.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/ContractRows.h"
#include "tests/support/StartRecorder.h"
#include "u_PercCalc.h"

namespace {

using contracttest::day;
using contracttest::lit;
using core::DateTime;
using TolvReports::AccrualStatement;
using TolvReports::TPenaltyOpsReportForm;

// Compares three views of one contract's accruals: the statement object, the window's grid and the
// printed PDF. The suite makes two contracts once, one open and one closed inside the period.
// Before a calculation or a printout a window is given its contract and FormShow is called. The
// expected grid is mostly not written out but taken from the engine, run over the same period. The
// interface language is shared state, set before a window is made and put back after each test.
// Both contracts start on this date, 10 January 2024.
const DateTime kDate = day(10, 1, 2024);

class PenaltyOpsReport : public tolvtest::DbSuite {
protected:
    // Runs once for the suite. The base's part comes first, as everything after it writes to the
    // database.
    static void SetUpTestSuite() {
        tolvtest::DbSuite::SetUpTestSuite();
        const int client = contracttest::newClient(QStringLiteral("Клиентов Клим"));
        ids().open = contracttest::newContract({.clientId = client, .date = kDate, .number = "1/24"});
        ids().closed =
            contracttest::newContract({.clientId = client, .date = kDate, .state = 1, .number = "2/24"});
        // These days carry the period past the term: the term ends on 9 February and the period on
        // 18 February, ten days counting both.
        for (const int id : {ids().open, ids().closed})
            udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set EXCEED_DAYS = 10 where CONTRACT_ID = %1")
                             .arg(id));
        // The closing date is written in addition to the state of 1 given above. 25 January lies
        // between the start and 18 February, so the contract ends inside the period asked for.
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                         .arg(lit(day(25, 1, 2024)))
                         .arg(ids().closed));
        // A repayment of interest on the 20th, before the close.
        contracttest::newOperation(ids().closed, {.date = day(20, 1, 2024), .sum = 0, .perc = 7500});
    }
    struct Ids {
        int open = 0;
        int closed = 0;
    };
    // The static setup and the fixture object of each test reach the same ids through this one
    // local static.
    static Ids& ids() {
        static Ids made;
        return made;
    }

    // The grid's column of a step, rows 0 to 10.
    static QStringList column(const TPenaltyOpsReportForm& form, int c) {
        QStringList out;
        for (int row = 0; row < AccrualStatement::kRowCount; ++row) {
            // A cell without an item reads as empty text, so callers can index all the rows, and
            // an unset cell compares equal to a blank one.
            const QTableWidgetItem* item = form.StringGrid1->item(row, c);
            out << (item ? item->text() : QString());
        }
        return out;
    }

    // Runs after a failed assertion too, so a test that stops in Ukrainian does not pass that
    // language on to the next.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    tolvtest::ScopedUserIni userIni;
    // The viewer is a command that does nothing and exits at once, so a start opens no window.
    tolvtest::OwnSettingsFile settings{"[Reports]\nVIEWER=/bin/true\n"};
    ui::ScriptedDialogs boxes;
    // Declared after boxes because it points to it: members are destroyed in reverse order, so
    // boxes outlives it.
    ui::ScopedDialogs scoped{&boxes};
};

TEST(AccrualStatementText, AmountsInTheShortestDecimalForm) {
    // Amounts are in hundredths. Trailing zeros go, and the point with them when nothing follows
    // it: 1250 gives 12.5 and 125000 gives 1250. The nine-digit case would reveal rounding to six
    // significant digits or an exponent.
    const std::pair<qint64, const char*> cases[] = {{1250, "12.5"}, {0, "0"},      {125000, "1250"},
                                                    {1, "0.01"},    {-50, "-0.5"}, {123456789, "1234567.89"}};
    for (const auto& [hundredths, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AccrualStatement::amountText(hundredths), QString::fromLatin1(text));
    }
}

// The statement is checked without a window first, then the window in both languages, which tells
// a wrong period from a wrong display.
TEST_F(PenaltyOpsReport, AContractBringsItsTermAndGraceAsThePeriod) {
    AccrualStatement statement;
    statement.setContract(ids().open);
    EXPECT_EQ(statement.periodBegin, kDate);
    EXPECT_EQ(statement.periodEnd, day(18, 2, 2024));
    EXPECT_DOUBLE_EQ(statement.contractRate, 15.0);
    EXPECT_EQ(statement.number, QStringLiteral("1/24"));
    EXPECT_EQ(statement.clientName, QStringLiteral("Клиентов Клим"));

    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        ui::Form::setLanguage(language);
        TPenaltyOpsReportForm form(nullptr);
        // -1 stands for no contract; setContract has to come before FormShow for the fields below
        // to be filled.
        EXPECT_EQ(form.contractId(), -1);
        form.setContract(ids().open);
        form.FormShow();
        // The combo shows the month the period starts in, though it ends in February. In these
        // comparisons 1 is the Russian language.
        EXPECT_EQ(form.MonthCombo->currentText(),
                  language == 1 ? QStringLiteral("Январь") : QStringLiteral("Січень"));
        EXPECT_EQ(form.StartDateEdit->date(), kDate);
        EXPECT_EQ(form.EndDateEdit->date(), day(18, 2, 2024));
        // The period comes from the calendar: typing into either date changes nothing.
        for (ui::DateEdit* edit : {form.StartDateEdit, form.EndDateEdit}) {
            EXPECT_TRUE(edit->calendarOnly());
            const core::DateTime before = edit->date();
            // The keys go to the inner line edit, where a user's typing would land. They spell a
            // full date, so an edit that took them would visibly change.
            QTest::keyClicks(edit->lineEdit(), QStringLiteral("01012020"));
            EXPECT_EQ(edit->date(), before);
        }
        EXPECT_EQ(form.NumEdit->text(), QStringLiteral("1/24"));
        EXPECT_EQ(form.ClientEdit->text(), QStringLiteral("Клиентов Клим"));
        EXPECT_DOUBLE_EQ(form.contractRate(), 15.0);
        EXPECT_EQ(form.windowTitle(), language == 1 ? QStringLiteral("Отчет по операциям")
                                                    : QStringLiteral("Звіт за операціями"));
        EXPECT_EQ(form.CalcButton->text(),
                  language == 1 ? QStringLiteral("Расчет") : QStringLiteral("Розрахунок"));
        // Column 0 holds the row headings, which follow the language like the other texts.
        EXPECT_EQ(column(form, 0)[9],
                  language == 1 ? QStringLiteral("Оп-увел") : QStringLiteral("Оп-збільш"));
        // Not calculated until asked.
        EXPECT_TRUE(form.accrualItems().empty());
        // Two columns, the headings and one more, are there before any calculation, so this width
        // does not mean that a step was found.
        EXPECT_EQ(form.StringGrid1->columnCount(), 2);
        EXPECT_GE(form.minimumWidth(), 650);
        EXPECT_GE(form.minimumHeight(), 410);
    }
}

TEST_F(PenaltyOpsReport, CalculationFillsOneColumnPerEngineStep) {
    // Both contracts are run with and without the operations-only box, since closing and filtering
    // each shorten the list of steps in a different way.
    const struct {
        const char* name;
        int contract;
        bool opsOnly;
    } cases[] = {
        {"every day", ids().open, false},
        {"operations only", ids().open, true},
        {"closed inside the period", ids().closed, false},
        {"closed, operations only", ids().closed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPenaltyOpsReportForm form(nullptr);
        form.setContract(c.contract);
        form.FormShow();
        if (c.opsOnly) form.OpsOnlyCheck->click();
        form.show();
        // Ctrl+R works as a shortcut, and Qt gives shortcuts to the active window only, so the
        // form is shown and activated before the key is sent.
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        // The engine's own steps for the same period.
        TolvLogic::PercCalc calc(c.contract, nullptr);
        // The dates are written out and not read from the window, so a wrong period in the window
        // shows up as different steps. The closed contract is also asked for up to 18 February.
        const std::vector<TolvLogic::OpItem> steps = calc.calc({kDate, day(18, 2, 2024)}, c.opsOnly, false);
        ASSERT_FALSE(steps.empty());
        // The headings take one column, so 41 steps need 42. A mismatch stops the test before the
        // loop reads columns that do not match the steps.
        ASSERT_EQ(form.StringGrid1->columnCount(), static_cast<int>(steps.size()) + 1);
        ASSERT_EQ(form.StringGrid1->rowCount(), 11);
        for (std::size_t n = 0; n < steps.size(); ++n) {
            SCOPED_TRACE(n);
            // Step n stands in column n + 1. The rows compared are the day counter, the base, the
            // interest, the interest paid and, in row 10, the mark of the term's end. Amounts go
            // through amountText, whose format has its own test.
            const QStringList shown = column(form, static_cast<int>(n) + 1);
            EXPECT_EQ(shown[0], QString::number(steps[n].dayCounter));
            EXPECT_EQ(shown[1], AccrualStatement::amountText(steps[n].base));
            EXPECT_EQ(shown[2], AccrualStatement::amountText(steps[n].perc.sum));
            EXPECT_EQ(shown[6], AccrualStatement::amountText(steps[n].perc.paid));
            EXPECT_EQ(shown[10], steps[n].termExpired ? QStringLiteral("%") : QString());
        }
        // The first step is the contract's first day with the loan.
        EXPECT_EQ(column(form, 1)[0], QStringLiteral("1"));
        EXPECT_EQ(column(form, 1)[1], QStringLiteral("1500"));
        const int termEnds = static_cast<int>(
            std::count_if(steps.begin(), steps.end(), [](const auto& s) { return s.termExpired; }));
        if (c.contract == ids().open) {
            // The term runs out once, on 9 February, 30 days after the start.
            EXPECT_EQ(termEnds, 1);
            const auto end =
                std::find_if(steps.begin(), steps.end(), [](const auto& s) { return s.termExpired; });
            EXPECT_EQ(DateTime(end->date), day(9, 2, 2024));
        } else {
            // The repayment's step shows the interest paid.
            EXPECT_TRUE(
                std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.perc.paid == 7500; }));
        }
        if (c.opsOnly) {
            EXPECT_LE(steps.size(), 4u);
            // Starts from the second step, as the first needs no operation of its own. Each later
            // one has to carry an operation or end the term; -1 is the id of a step without an
            // operation.
            for (std::size_t n = 1; n < steps.size(); ++n)
                EXPECT_TRUE(steps[n].opId != -1 || steps[n].termExpired) << n;
        } else if (c.contract == ids().open) {
            // 10 January to 18 February is 22 + 18 = 40 days counting both ends, and the engine
            // gives one step more.
            EXPECT_EQ(steps.size(), 41u);
        }
        // Steps stop at the closing day at the latest, with the filter on or off, although the
        // period goes on to 18 February.
        if (c.contract == ids().closed) EXPECT_LE(DateTime(steps.back().date), day(25, 1, 2024));
    }
}

// "Печать" after choosing another month, without "Расчет": the viewer gets the new period's steps.
TEST_F(PenaltyOpsReport, PrintingCalculatesThePeriodTheWindowShows) {
    // QFile::copy does not create directories, so the one for the template is made first.
    QDir().mkpath(QFileInfo(TPenaltyOpsReportForm::templatePath()).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLV_SOURCE_DIR "/resources/reports/percCalc.prt"),
                            TPenaltyOpsReportForm::templatePath()));
    // Has to exist before the button is pressed, so that the viewer's command line is caught.
    tolvtest::StartRecorder starts;

    TPenaltyOpsReportForm form(nullptr);
    form.setContract(ids().open);
    form.FormShow();
    form.CalcButton->click();
    const std::size_t januaryOn = form.accrualItems().size();
    // Choosing a month moves both dates to its first and last day; 2024 is a leap year, hence the
    // 29th. The items calculated before still belong to the old period at this point.
    form.MonthCombo->setCurrentIndex(1);  // February
    ASSERT_EQ(form.StartDateEdit->date(), day(1, 2, 2024));
    ASSERT_EQ(form.EndDateEdit->date(), day(29, 2, 2024));
    form.PrintButton->click();

    ASSERT_EQ(starts.lines.size(), 1) << boxes.texts().join(u'|').toStdString();
    // The command line ends in the quoted path of the PDF, and the group captures it without the
    // quotes.
    const auto m = QRegularExpression(QStringLiteral("\"([^\"]+\\.pdf)\"$")).match(starts.lines[0]);
    ASSERT_TRUE(m.hasMatch()) << starts.lines[0].toStdString();
    const QString text = preporttest::pdfText(m.captured(1));
    // Items left from the first calculation would still number januaryOn, so a different count
    // shows that printing calculated again.
    EXPECT_NE(form.accrualItems().size(), januaryOn);
    // The printout writes the loan as 1 500.00, with a group space and two decimals, where the
    // grid has 1500.
    for (const char* shown : {"Начисления за пользование займом", "1/24", "Клиентов Клим", "15", "01.02.2024",
                              "29.02.2024", "09.02.2024", "1 500.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    // "Да" on the term-end line only.
    const QStringList marked = text.split(u'\n').filter(QRegularExpression(QStringLiteral("\\sДа\\s*$")));
    EXPECT_EQ(marked.size(), 1) << text.toStdString();
    // value(0) gives an empty string when no line has the date, so the next check fails with a
    // message and no index runs out of range.
    const QString endLine = text.split(u'\n').filter(QStringLiteral("09.02.2024")).value(0);
    EXPECT_TRUE(endLine.contains(QStringLiteral("Да"))) << endLine.toStdString();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The printout speaks the language the window was made in.
TEST_F(PenaltyOpsReport, ThePrintoutSpeaksTheInterfaceLanguage) {
    QDir().mkpath(QFileInfo(TPenaltyOpsReportForm::templatePath()).path());
    // QFile::copy returns false when the target exists, so a template left by another test is
    // removed first.
    QFile::remove(TPenaltyOpsReportForm::templatePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLV_SOURCE_DIR "/resources/reports/percCalc.prt"),
                            TPenaltyOpsReportForm::templatePath()));
    // A hidden word must not occur in the data either. The client is called Клиентов in both
    // languages, so the Ukrainian case looks for the label with its colon, which the name does not
    // contain.
    const struct {
        int language;
        QStringList shown, hidden;
    } cases[] = {
        {ui::kLanguageRussian,
         {"Начисления за пользование займом", "Договор № 1/24", "Клиент:", "Возврат", "Дата печати:"},
         {"Нарахування", "Договір", "Клієнт", "Повернення", "Дата друку"}},
        {ui::kLanguageUkrainian,
         {"Нарахування за використання займу", "Договір № 1/24", "Клієнт:", "Повернення", "Дата друку:"},
         {"Начисления", "Договор №", "Клиент:", "Возврат", "Дата печати"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        // A recorder for each pass, so exactly one start is expected in either language.
        tolvtest::StartRecorder starts;
        TPenaltyOpsReportForm form(nullptr);
        form.setContract(ids().open);
        form.FormShow();
        // Pressed with no calculation before it; printing does that itself.
        form.PrintButton->click();
        ASSERT_EQ(starts.lines.size(), 1) << boxes.texts().join(u'|').toStdString();
        const auto m = QRegularExpression(QStringLiteral("\"([^\"]+\\.pdf)\"$")).match(starts.lines[0]);
        ASSERT_TRUE(m.hasMatch()) << starts.lines[0].toStdString();
        const QString text = preporttest::pdfText(m.captured(1));
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << qPrintable(s + u'\n' + text);
        for (const QString& s : c.hidden) EXPECT_FALSE(text.contains(s)) << qPrintable(s + u'\n' + text);
    }
}

TEST_F(PenaltyOpsReport, ThePickerSwitchesTheContractOnlyWhenARowIsPicked) {
    // Each handler below is registered before the click that needs it, because the click opens the
    // picker modally and returns only once the picker is closed.
    TPenaltyOpsReportForm form(nullptr);
    form.setContract(ids().open);
    // Cancel keeps the contract, whatever row was current.
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
        // Moves the list to the other contract first, so that keeping 1/24 is the work of Cancel
        // and not of an unmoved row.
        EXPECT_TRUE(book.wrapper->getDataSet()->locate(QStringLiteral("CONTRACT_ID"), ids().closed));
        QTest::mouseClick(book.bt_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(form.NumEditButton, Qt::LeftButton);
    EXPECT_EQ(form.contractId(), ids().open);
    EXPECT_EQ(form.NumEdit->text(), QStringLiteral("1/24"));
    // OK on another row switches to it.
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
        // The same row as before; only the button differs, so the switch is due to OK.
        EXPECT_TRUE(book.wrapper->getDataSet()->locate(QStringLiteral("CONTRACT_ID"), ids().closed));
        QTest::mouseClick(book.btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(form.NumEditButton, Qt::LeftButton);
    EXPECT_EQ(form.contractId(), ids().closed);
    EXPECT_EQ(form.NumEdit->text(), QStringLiteral("2/24"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A database without contracts: the picker's empty list closed either way changes nothing and shows
// no error.
class PenaltyOpsReportEmpty : public tolvtest::DbSuite {};

TEST_F(PenaltyOpsReportEmpty, AnEmptyPickerLeavesTheWindowAsItIs) {
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile settings{""};
    TPenaltyOpsReportForm form(nullptr);
    // One window goes through both passes, so the second also shows that cancelling the first left
    // it working.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
            EXPECT_TRUE(book.wrapper->getDataSet()->isEmpty());
            // OK on an empty list picks nothing and may leave the list open: Cancel then.
            if (ok) QTest::mouseClick(book.btn_OK, Qt::LeftButton);
            // A list left open would keep the click on the picker button from returning, and the
            // test would hang. When OK has already closed the list, Cancel is not pressed.
            if (book.isVisible()) QTest::mouseClick(book.bt_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(form.NumEditButton, Qt::LeftButton);
        // Still the value of a window that was never given a contract, after either way of
        // closing.
        EXPECT_EQ(form.contractId(), -1);
        EXPECT_TRUE(form.NumEdit->text().isEmpty());
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

}  // namespace
