// The cash book window, and the register window it opens, printing their orders through the document
// events they get at start: the shipped sample of the order's recorded type, filled with the order and
// read back by a word processor.

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "CashBook.h"
#include "Warrantcalculation.h"
#include "f_CashBook.h"
#include "f_RegisterStructure.h"
#include "platform/core/Formats.h"
#include "platform/fb/Script.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/documents/ShippedEvents.h"
#include "tests/support/WriterText.h"
#include "u_CashBookPrinting.h"

using namespace doctest;

namespace {

// Prints cash orders, day books and register statements by clicking through the real windows, then
// checks the text of the documents that result. The fixture adds the cash book's printing hook to
// the shipped templates and clears the window's static hooks afterwards. Each test registers the
// document events, selects a branch and a day, puts the sheet on a row and clicks a print button.
// The opened paths gather in opened_, and a word processor turns them into text to search. The
// tests on demo data take their expected numbers and balances from the database.
class CashBookPrinting : public ShippedEvents {
protected:
    void SetUp() override {
        ShippedEvents::SetUp();
        TolvReports::installCashBookPrinting();
    }
    void TearDown() override {
        // Both hooks are static and would outlast the test, so they are cleared before the base
        // class releases the report system.
        TFCashBook::setCashPrinting(nullptr);
        TFCashBook::setRegisterOpener({});
        ShippedEvents::TearDown();
    }
};

TEST_F(CashBookPrinting, AnOrderPrintsTheSampleOfItsRecordedType) {
    TolvReports::createDocumentEvents(false);
    const int branch = newBranch(871, QStringLiteral("Друк ордерів"), false);
    const core::DateTime day = core::DateTime::encode(2024, 3, 14);
    const struct {
        int type;
        int sum;
        const char* number;
        QStringList lines;
    } cases[] = {
        // A receipt of a negative amount is still a receipt.
        {0,
         -500,
         "77",
         {"Приходный кассовый ордер № 77 от 14.03.2024", "Сумма: -5.00", "Кому/от кого: Іванов"}},
        {1,
         30000,
         "78",
         {"Расходный кассовый ордер № 78 от 14.03.2024", "Сумма: 300.00", "Документ: Паспорт ВК 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const int order = cashtest::newOrder(
            {.date = day, .filialId = branch, .sum = c.sum, .number = QString::fromLatin1(c.number)});
        // The type is written straight to the row after the order is created, so it is independent
        // of the sign of c.sum.
        udb::execSql(
            QStringLiteral("update WARRANTES set W_TYPE = %1, OPERATION_SUBJECT = 'Іванов', "
                           "FOUNDATION = 'Внесок', IDENTIFICATION_DATA = 'Паспорт ВК 1' where ID = %2")
                .arg(c.type)
                .arg(order));
        // Emptied for each case, so that opened_[0] below is the document of this order and not of
        // the one before.
        opened_.clear();
        TFCashBook w;
        w.combo_FilialFilter->setKeyValue(branch);
        w.de_Date->setDate(day);
        // The print button works on the sheet's current row, so the order must be found before the
        // click.
        ASSERT_TRUE(w.sheet()->getDataSet()->locate(QStringLiteral("ID"), order));
        QTest::mouseClick(w.btn_Warrs, Qt::LeftButton);
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'\n').toStdString();
        ASSERT_EQ(opened_.size(), 1);
        const QString text = testsupport::writerText(opened_[0], dir_.path());
        for (const QString& line : c.lines) EXPECT_TRUE(text.contains(line)) << text.toStdString();
    }

    // The book's events are not filled by this layer: the choice says so rather than print stale values.
    TolvReports::CashBookPrinting printing;
    // fillParams is expected to throw for an event code that is not one of the cash book's, and
    // the message must name that code.
    EXPECT_EQ(tolvtest::errorText([&] {
                  printing.fillParams({QStringLiteral("CNTR_OPEN"), {}});
              }),
              QStringLiteral("Печать этого кассового документа не подключена: CNTR_OPEN"));
}

// The demo office's day kept by the detailed method, printed from its cash book window.
class DemoCashBook : public CashBookPrinting {
protected:
    // The demo scripts run once, before the first test of the suite, and both tests below work on
    // that data.
    static void SetUpTestSuite() {
        CashBookPrinting::SetUpTestSuite();
        fb::runScriptFolder(testDb().db(), tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/demo"));
        // The demo's settings, not those an earlier suite read.
        udb::dbIniDropCache();
    }
    // The action of the template in the window's popup, in any of its submenus.
    static QAction* menuAction(QMenu* menu, const QString& text) {
        // Searches depth first. An entry that opens a submenu is only descended into and never
        // returned itself, even if its text matches; null means that no action has the text.
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                if (QAction* found = menuAction(a->menu(), text)) return found;
            } else if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }
};

TEST_F(DemoCashBook, TheDetailedDayPrintsItsBookJournalAndBothStatements) {
    TolvReports::createDocumentEvents(false);
    // The day is read from the data, as the latest one with a receipt register (R_TYPE 1), and the
    // expected texts are built from it.
    const core::DateTime day =
        scalar(QStringLiteral("select max(R_DATE) as V from REGISTERS where R_TYPE = 1")).toDateTime();
    const int receipt =
        scalar(QStringLiteral("select ID as V from REGISTERS where R_TYPE = 1 and R_DATE = %1").arg(lit(day)))
            .toInt();
    // The expense register (R_TYPE 2) of the same day.
    const int expense =
        scalar(QStringLiteral("select ID as V from REGISTERS where R_TYPE = 2 and R_DATE = %1").arg(lit(day)))
            .toInt();
    const QString receiptNo =
        scalar(QStringLiteral("select R_NUMBER as V from REGISTERS where ID = %1").arg(receipt)).toText();
    const QString expenseNo =
        scalar(QStringLiteral("select R_NUMBER as V from REGISTERS where ID = %1").arg(expense)).toText();
    const int branch = TolvLogic::FilialsDir::scGetCurentFilialId();
    // Balances are in hundredths too, hence the division by 100.0, which also keeps the fraction.
    const QString begin = QString::number(
        TolvLogic::WarrantCalculationManager::getBalanceBefore(day, TolvLogic::BranchKey(branch)) / 100.0,
        'f', 2);
    // The closing balance is the balance before the next day. It must differ from the opening one
    // by 20.00 - 1500.00 = -1480.00, the change the book prints.
    const QString end = QString::number(
        TolvLogic::WarrantCalculationManager::getBalanceBefore(day.addDays(1), TolvLogic::BranchKey(branch)) /
            100.0,
        'f', 2);
    const QString date = core::dateToStr(day);

    TFCashBook w;
    w.combo_FilialFilter->setKeyValue(branch);
    w.de_Date->setDate(day);
    // Everything below relies on the day being kept by method 2, so the test stops here if it is
    // not.
    ASSERT_EQ(w.dayMethod(), 2);
    opened_.clear();
    // The book of the day: the popup offers the sheet and the journal.
    QTest::mouseClick(w.btn_Cash, Qt::LeftButton);
    for (const char* name : {"Кассовая книга", "Журнал регистрации"}) {
        // The action is looked up by its visible text and triggered directly, so the place of the
        // template within the submenus does not matter.
        QAction* action = menuAction(w.pMenu_Docs, QString::fromUtf8(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // Each statement from its register's row.
    for (const int reg : {receipt, expense}) {
        // With a register as the current row, the same button prints that register's statement.
        ASSERT_TRUE(w.sheet()->getDataSet()->locate(QStringLiteral("ID"), reg));
        QTest::mouseClick(w.btn_Warrs, Qt::LeftButton);
    }
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'\n').toStdString();
    // Two documents from the popup and two from the registers. Their order is fixed by the clicks
    // above: book, journal, receipt statement, expense statement.
    ASSERT_EQ(opened_.size(), 4);

    const QString pledge = QStringLiteral("Бытовая техника");
    const QString client = QStringLiteral("Мар'яненко Василь Степанович");
    // One list for each opened document, in the order of opening. An amount that a row does not
    // have is left empty, as in "кредит ;", while a total without amounts prints 0.00. Numbers and
    // dates that depend on the data are put in through arg.
    const QStringList lines[] = {
        {QStringLiteral("Касса за %1. Лист 1").arg(date), QStringLiteral("Остаток на начало дня: ") + begin,
         QStringLiteral("Документ Вед.пр.%1; Приходные операции: %2; приход 20.00; расход ")
             .arg(receiptNo, pledge),
         QStringLiteral("Документ Вед.р.%1; Расходные операции: %2; приход ; расход 1500.00")
             .arg(expenseNo, pledge),
         QStringLiteral("Итого за день: приход 20.00, расход 1500.00"),
         QStringLiteral("Остаток на конец дня: ") + end,
         QStringLiteral("Изменение остатка за день: -1480.00"),
         QStringLiteral("Приходных документов: один , расходных документов: один ")},
        {QStringLiteral("Журнал регистрации приходных и расходных кассовых документов"),
         QStringLiteral("Приход: %1 № ").arg(date),
         QStringLiteral(" сумма 20 Оплата дополнительных услуг: оценка имущества. договор № "),
         QStringLiteral("| Расход: %1 № ").arg(date), QStringLiteral(" сумма 1500 Выдача займа. Договор № ")},
        {QStringLiteral("Ведомость приходная № %1 от %2").arg(receiptNo, date),
         QStringLiteral("Приходные операции: ") + pledge,
         QStringLiteral(
             "; %1; оценка 2500.00; кредит ; проценты ; хранение ; пеня ; услуги 20.00; реализация ; "
             "сумма 20.00")
             .arg(client),
         QStringLiteral("Итого: 20.00 (двадцать грн 00 коп)"),
         QStringLiteral("Услуги: 20.00; реализация: 0.00"), QStringLiteral("Оценка залога: 2500.00"),
         QStringLiteral("Оценка залога закрытых договоров: 0.00")},
        {QStringLiteral("Ведомость расходная № %1 от %2").arg(expenseNo, date),
         QStringLiteral("Расходные операции: ") + pledge,
         QStringLiteral("; %1; оценка 2500.00; кредит ; проценты ; хранение ; пеня ; услуги ; реализация ; "
                        "сумма 1500.00")
             .arg(client),
         QStringLiteral("Итого: 1500.00 (одна тысяча пятьсот грн 00 коп)"),
         QStringLiteral("Услуги: 0.00; реализация: 0.00")},
    };
    // All documents are converted in one call, and texts[i] belongs to opened_[i].
    const QStringList texts = testsupport::writerTexts(opened_, dir_.path());
    ASSERT_EQ(texts.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(opened_[i].toStdString());
        for (const QString& line : lines[i])
            EXPECT_TRUE(texts[i].contains(line)) << line.toStdString() << "\n" << texts[i].toStdString();
    }
    // texts[3] is the expense statement. The line on closed contracts belongs to the receipt
    // statement only, where it is printed even at 0.00.
    EXPECT_FALSE(texts[3].contains(QStringLiteral("закрытых")));
}

TEST_F(DemoCashBook, TheRegisterWindowPrintsItsCurrentOrder) {
    TolvReports::createDocumentEvents(false);
    // The cash book opens registers through this hook, so it must be set before btn_Edit is
    // clicked; TearDown clears it.
    TFCashBook::setRegisterOpener(&TFRegisterStructure::scShowRegister);
    const core::DateTime day =
        scalar(QStringLiteral("select max(R_DATE) as V from REGISTERS where R_TYPE = 1")).toDateTime();
    const int branch = TolvLogic::FilialsDir::scGetCurentFilialId();
    TFCashBook w;
    w.combo_FilialFilter->setKeyValue(branch);
    w.de_Date->setDate(day);
    ASSERT_EQ(w.dayMethod(), 2);

    // Each register opened by "Состав" from its row, its order printed from the register window.
    QStringList expected;
    opened_.clear();
    // Receipt first, then expense: the order in which expected and opened_ are filled, and on
    // which the comparison at the end depends.
    for (const int type : {1, 2}) {
        const int reg =
            scalar(QStringLiteral("select ID as V from REGISTERS where R_TYPE = %1 and R_DATE = %2")
                       .arg(type)
                       .arg(lit(day)))
                .toInt();
        // The common tail of the three queries below, which differ only in the column they select.
        const QString orderOf = QStringLiteral("from WARRANTES where ID_REGISTER = %1").arg(reg);
        // With exactly one order in the register, the queries below have a single answer and the
        // register window has only that order to print.
        ASSERT_EQ(scalar(QStringLiteral("select count(*) as V ") + orderOf).toInt(), 1);
        const QString number = scalar(QStringLiteral("select NUMBER as V ") + orderOf).toText();
        const qint64 sum = scalar(QStringLiteral("select W_SUM as V ") + orderOf).toInt64();
        ASSERT_FALSE(number.isEmpty());
        ASSERT_GT(sum, 0);
        // Adds two lines for each register, the title and the sum. W_SUM is in hundredths, so
        // 150000 would be expected as 1500.00.
        expected << QStringLiteral("%1 кассовый ордер № %2 от %3")
                        .arg(type == 1 ? QStringLiteral("Приходный") : QStringLiteral("Расходный"), number,
                             core::dateToStr(day))
                 << QStringLiteral("Сумма: %1").arg(QString::number(sum / 100.0, 'f', 2));
        ASSERT_TRUE(w.sheet()->getDataSet()->locate(QStringLiteral("ID"), reg));
        bool shown = false;
        // Installed before the click on btn_Edit, which does not return while the register window
        // is open. The handler therefore prints first and then closes the window itself.
        tolvtest::onModal<TFRegisterStructure>([&](TFRegisterStructure& r) {
            shown = true;
            QTest::mouseClick(r.btn_Warrs, Qt::LeftButton);
            QTest::mouseClick(r.bt_Close, Qt::LeftButton);
        });
        QTest::mouseClick(w.btn_Edit, Qt::LeftButton);
        // Without this check a register window that never opened would show up only later, as a
        // missing document.
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'\n').toStdString();
    ASSERT_EQ(opened_.size(), 2);
    const QStringList texts = testsupport::writerTexts(opened_, dir_.path());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(opened_[i].toStdString());
        // Picks the two lines of document i: items 0 and 1 for the receipt, 2 and 3 for the
        // expense.
        for (const QString& line : expected.mid(i * 2, 2))
            EXPECT_TRUE(texts[i].contains(line)) << line.toStdString() << "\n" << texts[i].toStdString();
    }
}

}  // namespace
