// The register window driven as a cashier would: its header by the register's type, the number
// change, the orders opened in the order dialog and printed through what the document layer installs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PenaltyDirectories.h"
#include "PenaltyWarrants.h"
#include "RegisterStructure.h"
#include "WarrantEdit.h"
#include "f_CashBook.h"
#include "f_RegisterStructure.h"
#include "kv_ModalMinimize.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/cash/CashCalc.h"
#include "tests/support/WaitLines.h"
#include "u_SaveStep.h"

using namespace cashtest;
using contracttest::newBranch;
using core::Variant;
using TolvLogic::CashPrintEvent;

namespace {

// Records what the window asks to print; a chosen code is filled as the menu click would.
class RecordingPrinting : public CashPrinting {
public:
    // Keeps one entry per call in all three lists, so the back() of each describes the same click.
    // The fill callback runs inside the call, before it returns, so a test can read the outcome
    // right after the mouse click.
    void showMenu(const QStringList& codes, const FillRequest& fill, QMenu* popup,
                  QWidget* control) override {
        menus.push_back(codes);
        popups.push_back(popup);
        controls.push_back(control);
        // With choose empty the menu is only recorded, as if it had been left without a choice.
        // The template name passed here is the one the window has to quote when it refuses a code.
        if (!choose.isEmpty()) fill(choose, QStringLiteral("Мой шаблон"));
    }
    // Flattens an event into one string so that a test can compare code and parameters at once:
    // the code CB_WRECEIPT with the parameters 15, -1, -1 and 0 becomes "CB_WRECEIPT|15|-1|-1|0".
    void fillParams(const CashPrintEvent& event) override {
        QStringList parts{event.code};
        for (const Variant& v : event.params) parts << v.toText();
        filled << parts.join(u'|');
    }
    std::vector<QStringList> menus;
    std::vector<QMenu*> popups;
    std::vector<QWidget*> controls;
    QStringList filled;
    QString choose;
};

// Gives a test its own branch with one contract and two registers: number 17 for receipts, holding
// orders "21" and "22", and number 4 for expenses, holding order "8". The tests open windows on
// these and compare the controls, the message boxes and the database rows.
class RegisterWindowTest : public CalcSuite {
protected:
    void SetUp() override {
        CalcSuite::SetUp();
        ui::Form::setLanguage(ui::kLanguageRussian);
        // The printing hook is global while the recorder is a member of this fixture, so the
        // former hook is kept and put back in TearDown. Otherwise the program would hold a pointer
        // to a destroyed recorder.
        previous_ = TFCashBook::setCashPrinting(&printing);
        // Static, so it goes on counting across the tests of one run: the first branch gets 931
        // and its contract "W.931", the next test gets 932, and their rows do not mix.
        static int number = 930;
        branch = newBranch(++number, QStringLiteral("Відомості"), false);
        const int client = contracttest::newClient(QStringLiteral("Левченко"));
        contract = contracttest::newContract({.clientId = client,
                                              .date = day,
                                              .number = QStringLiteral("W.%1").arg(number),
                                              .filialId = branch,
                                              .depositSum = 5000});
        receiptReg = newRegister(branch, 1, 17);
        // The register has to exist first, as the orders carry its id. Sums are in hundredths:
        // 11250 and 300 make 11550, which the header shows as 115.5.
        receiptOrders = {order(receiptReg, 0, 11250, "21"), order(receiptReg, 0, 300, "22")};
        expenseReg = newRegister(branch, 2, 4);
        expenseOrder = order(expenseReg, 1, 5000, "8");
    }
    // The calculation method is a stored setting that is also cached, so the row is deleted first
    // and the cache dropped after it. Dropping the cache alone would let the next test read the
    // row again.
    void TearDown() override {
        TFCashBook::setCashPrinting(previous_);
        udb::execSql(QStringLiteral("delete from INI where NAME = 'WarrantCalculationMethod'"));
        udb::dbIniDropCache();
        CalcSuite::TearDown();
    }
    // The id is drawn from the generator before the insert because the caller needs it back. A
    // type of 1 makes a register of receipts and 2 one of expenses; the subject type TECH is what
    // the description shows as household appliances.
    int newRegister(int branchId, int type, int number) const {
        const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"));
        udb::execSql(
            QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) "
                           "values (%1, %2, %3, %4, %5, %6)")
                .arg(id)
                .arg(branchId)
                .arg(type)
                .arg(number)
                .arg(lit(day))
                .arg(TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH"))));
        return id;
    }
    // The type here is that of an order, 0 for a receipt and 1 for an expense, not the 1 and 2 of
    // a register. It also picks the deposit template by its code.
    int order(int reg, int type, int sum, const char* number) const {
        const int id = newOrder({.date = day,
                                 .templateId = templateId(type == 0 ? "RECEIPT_DEPOSIT" : "EXPENSE_DEPOSIT"),
                                 .filialId = branch,
                                 .sum = sum,
                                 .contractId = contract,
                                 .registerId = reg,
                                 .number = QLatin1String(number)});
        // The type and the two texts are not among the values given to newOrder, so they are
        // written into the row afterwards.
        udb::execSql(
            QStringLiteral("update WARRANTES set W_TYPE = %1, OPERATION_SUBJECT = 'Левченко', FOUNDATION = "
                           "'Погашення' where ID = %2")
                .arg(type)
                .arg(id));
        return id;
    }
    static int templateId(const char* code) {
        return contracttest::scalar(QStringLiteral("select ID as V from DIR_WARRANTES where CODE = '%1'")
                                        .arg(QLatin1String(code)))
            .toInt();
    }
    // The window on the register, shown as its opener shows it (the show loads it).
    static std::unique_ptr<TFRegisterStructure> window(int registerId) {
        auto w = std::make_unique<TFRegisterStructure>();
        w->setRegisterId(registerId);
        w->show();
        return w;
    }
    // A click on the row's first cell, as the cashier picks an order.
    static void clickRow(TFRegisterStructure& w, int row) {
        // visualRect answers in the coordinates of the viewport, so the click is sent to the
        // viewport and not to the grid around it. The window has to be shown by then for the row
        // to have a place on screen.
        QAbstractItemView* grid = w.gridEh_Warrantes;
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Reads the record the dataset stands on, so a test that clicks a row checks that the click
    // moved the dataset too, not just the highlight.
    static int currentOrder(const TFRegisterStructure& w) {
        return w.structure()->getDataSet()->fieldByName(QStringLiteral("W_ID")).asInteger();
    }
    // Asks the table and not the window, which tells a number that was really stored from one that
    // is only displayed.
    static int storedNumber(int reg) {
        return contracttest::scalar(
                   QStringLiteral("select R_NUMBER as V from REGISTERS where ID = %1").arg(reg))
            .toInt();
    }

    const DateTime day = d24(21, 3);
    int branch = 0;
    int contract = 0;
    int receiptReg = 0;
    int expenseReg = 0;
    std::vector<int> receiptOrders;
    int expenseOrder = 0;
    RecordingPrinting printing;
    ui::ScriptedDialogs boxes;
    // Declared after boxes because it points to it: members are destroyed in reverse order, so the
    // redirection ends before the object it leads to is gone.
    ui::ScopedDialogs scoped{&boxes};

private:
    CashPrinting* previous_ = nullptr;
};

// The sum stands on the side of the register's own type and the other side shows 0. In the
// Ukrainian case the type and the title are translated while the description stays in Russian.
TEST_F(RegisterWindowTest, TheHeaderFollowsTheRegistersTypeAndLanguage) {
    const struct {
        const char* name;
        int language;
        int reg;
        QStringList header;  // number, type, receipt, expense, description
        QString title;
    } cases[] = {
        {"receipt",
         ui::kLanguageRussian,
         receiptReg,
         {"17", "Приходный", "115.5", "0", "Приходные операции: Бытовая техника"},
         "Состав ведомости"},
        {"expense",
         ui::kLanguageRussian,
         expenseReg,
         {"4", "Расходный", "0", "50", "Расходные операции: Бытовая техника"},
         "Состав ведомости"},
        {"receipt in Ukrainian",
         ui::kLanguageUkrainian,
         receiptReg,
         {"17", "Прибутковий", "115.5", "0", "Приходные операции: Бытовая техника"},
         "Склад відомості"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window is made, so that the window is built and loaded in the language of
        // the case.
        ui::Form::setLanguage(c.language);
        auto w = window(c.reg);
        EXPECT_EQ((QStringList{w->e_RegisterNum->text(), w->le_RegisterType->text(), w->le_RegisterIn->text(),
                               w->le_RegisterOut->text(), w->m_RegisterSubjType->toPlainText()}),
                  c.header);
        // One block means that the description is a single paragraph, with no line break before or
        // after the subject.
        EXPECT_EQ(w->m_RegisterSubjType->document()->blockCount(), 1);
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_TRUE(w->e_RegisterNum->isEnabled());
        EXPECT_TRUE(w->bt_ChangeRegisterNum->isEnabled());
        EXPECT_TRUE(w->le_RegisterType->isReadOnly());
        EXPECT_EQ(w->minimumSize(), QSize(650, 350));
    }
    // The last case left Ukrainian on; the windows below are opened in Russian again.
    ui::Form::setLanguage(ui::kLanguageRussian);

    // An imported branch's register keeps its number; one of no branch is renumbered as a branch's.
    const int imported = newBranch(990, QStringLiteral("Імпорт"), true);
    auto w = window(newRegister(imported, 1, 2));
    EXPECT_FALSE(w->e_RegisterNum->isEnabled());
    EXPECT_FALSE(w->bt_ChangeRegisterNum->isEnabled());
    // newRegister takes a branch id, so the register is first made under the imported branch,
    // where its number would be locked, and then loses the branch. Enabled controls therefore
    // follow from the missing branch alone.
    const int ofNoBranch = newRegister(imported, 2, 3);
    udb::execSql(QStringLiteral("update REGISTERS set ID_FILIAL = null where ID = %1").arg(ofNoBranch));
    auto none = window(ofNoBranch);
    EXPECT_TRUE(none->e_RegisterNum->isEnabled());
    EXPECT_TRUE(none->bt_ChangeRegisterNum->isEnabled());
}

TEST_F(RegisterWindowTest, TheNumberChangesOnlyForAWholeNumberAndAFailureIsShown) {
    // One window goes through all the cases, so each starts from what the previous one left. After
    // the empty text the field is blank, yet "7a" brings back 17, the number the window loaded and
    // the table still holds.
    auto w = window(receiptReg);
    const struct {
        const char* typed;
        QString shown;
        int stored;
        bool modified;
    } cases[] = {
        {"", "", 17, false},      // nothing to store
        {"7a", "17", 17, false},  // the loaded number comes back without a word
        {"7", "7", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->e_RegisterNum->setText(QLatin1String(c.typed));
        QTest::mouseClick(w->bt_ChangeRegisterNum, Qt::LeftButton);
        EXPECT_EQ(w->e_RegisterNum->text(), c.shown);
        EXPECT_EQ(storedNumber(receiptReg), c.stored);
        EXPECT_EQ(w->modified(), c.modified);
    }
    // Covers all three cases together: neither the empty text nor "7a" brought up a box.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    // A number below zero is refused in words, the stored one coming back.
    w->e_RegisterNum->setText(QStringLiteral("-5"));
    QTest::mouseClick(w->bt_ChangeRegisterNum, Qt::LeftButton);
    // The number that comes back is 7 and not 17: a successful change also replaces the number the
    // window falls back to.
    EXPECT_EQ(w->e_RegisterNum->text(), QStringLiteral("7"));
    EXPECT_EQ(storedNumber(receiptReg), 7);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Номер ведомости не может быть меньше нуля: номер не изменён.")});
    boxes.shown.clear();

    // The server refuses the number, at the update or only at the commit: its text is shown, the
    // number stays, nothing counts as changed.
    udb::execSql(QStringLiteral("create exception E_TEST_REGISTER 'Номер відомості заблоковано'"));
    // The first trigger raises inside the UPDATE itself. The second lets the UPDATE pass and
    // raises when the transaction commits, so a window that took the change as done right after
    // the statement would be caught by it.
    const struct {
        const char* name;
        const char* trigger;
    } faults[] = {
        {"update",
         "create trigger T_TEST_REGISTER for REGISTERS before update as begin if (new.R_NUMBER = 99) then "
         "exception E_TEST_REGISTER; end"},
        {"commit",
         "create trigger T_TEST_REGISTER on transaction commit as begin if (exists(select 1 from "
         "REGISTERS where R_NUMBER = 99)) then exception E_TEST_REGISTER; end"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        boxes.shown.clear();
        udb::execSql(QString::fromUtf8(f.trigger));
        // Both passes use the expense register, and the second relies on the first having left its
        // number at 4.
        auto other = window(expenseReg);
        other->e_RegisterNum->setText(QStringLiteral("99"));
        QTest::mouseClick(other->bt_ChangeRegisterNum, Qt::LeftButton);
        // Dropped before the checks, because ASSERT_EQ leaves the test at once and would leave the
        // trigger in the database, refusing the number there from then on.
        udb::execSql(QStringLiteral("drop trigger T_TEST_REGISTER"));
        ASSERT_EQ(boxes.shown.size(), 1u);
        // Only the presence of the exception's own text is checked, as the server's message may
        // carry more around it.
        EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("Номер відомості заблоковано")))
            << boxes.texts()[0].toStdString();
        EXPECT_EQ(other->e_RegisterNum->text(), QStringLiteral("4"));
        EXPECT_EQ(storedNumber(expenseReg), 4);
        EXPECT_FALSE(other->modified());
    }
    // Comes after the loop, when no trigger refers to the exception any more; Firebird does not
    // drop an exception that is still in use.
    udb::execSql(QStringLiteral("drop exception E_TEST_REGISTER"));
}

// A register is a row of its day's cash: its number, changed while another workstation writes the day,
// waits for it, says at once that it waits and for what, then tells the day busy in words with the
// loaded number back; once the day is free the number is stored.
TEST_F(RegisterWindowTest, ANumberChangedWhileAnotherWorkstationWritesTheDayWaitsAndIsToldInWords) {
    tolvtest::WaitLines waits;
    // Shortens the wait so that the refused change is over quickly. The guard below puts 10000
    // back on every way out, including an ASSERT that ends the test early.
    TolvLogic::setDayLockWait(300);
    const auto restore = qScopeGuard([] { TolvLogic::setDayLockWait(10000); });
    // A second connection to the same database plays the other workstation. It is declared before
    // the transaction that runs on it, so it also outlives that transaction.
    fb::Database other(testDb().path());
    other.open();
    auto holding = udb::createTransaction(&other);
    holding->start();
    // Takes the very branch and day of the register. The transaction is left open on purpose: the
    // day stays taken until the rollback below.
    udb::execSql(QStringLiteral("execute procedure AGENT_TAKE_CASH_DAY(%1, %2)").arg(branch).arg(lit(day)),
                 holding.get());
    auto w = window(receiptReg);
    w->e_RegisterNum->setText(QStringLiteral("23"));
    QTest::mouseClick(w->bt_ChangeRegisterNum, Qt::LeftButton);
    // An ASSERT and not an EXPECT, since the next check reads the first line and must not run on
    // an empty list.
    ASSERT_EQ(waits.lines.size(), 1);
    EXPECT_TRUE(
        waits.lines[0].contains(QStringLiteral("Кассу за 21.03.2024 сейчас записывает другое рабочее "
                                               "место: ожидание")))
        << waits.lines[0].toStdString();
    // The line announcing the wait was taken down once, so it does not stay on screen after the
    // wait has failed.
    EXPECT_EQ(waits.hidden, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("Кассу за 21.03.2024 сейчас записывает")))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(w->e_RegisterNum->text(), QStringLiteral("17"));
    EXPECT_EQ(storedNumber(receiptReg), 17);
    EXPECT_FALSE(w->modified());

    // Frees the day. The same window then tries the same number again, which shows that the
    // refusal left it usable.
    holding->rollback();
    boxes.shown.clear();
    w->e_RegisterNum->setText(QStringLiteral("23"));
    QTest::mouseClick(w->bt_ChangeRegisterNum, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(storedNumber(receiptReg), 23);
    EXPECT_TRUE(w->modified());
    // Still the one line of the first attempt: with the day free the second change announced no
    // wait.
    EXPECT_EQ(waits.lines.size(), 1);
}

TEST_F(RegisterWindowTest, AnOrderSavedFromTheWindowReloadsTheListKeepsTheRowAndCounts) {
    const int first = receiptOrders[0];   // "21"
    const int second = receiptOrders[1];  // "22"
    // The orders in the list's order, which only a reading of the list changes (the shown columns
    // are calculated from each order anew).
    const auto listed = [](TFRegisterStructure& w) {
        // Walking the rows moves the current record, which is the very thing under test. The id is
        // therefore taken before the walk and located again after it, so that calling this leaves
        // the window as it was.
        std::vector<int> out;
        data::Dataset& rows = *w.structure()->getDataSet();
        const int id = currentOrder(w);
        for (rows.first(); !rows.eof(); rows.next()) out.push_back(currentOrder(w));
        rows.locate(QStringLiteral("W_ID"), id);
        return out;
    };

    // Only viewing, and the order dialog left by Cancel: the list is not read again (a number changed
    // behind the window's back would move the row), and the window closes unchanged.
    bool viewed = false;
    // Installed before scShowRegister is called below, because that call returns only after the
    // window is closed. The flag proves that the handler ran; without it the checks inside could
    // be skipped unnoticed.
    tolvtest::onModal<TFRegisterStructure>([&](TFRegisterStructure& w) {
        viewed = true;
        // A trap for an unwanted reload: the first order turns from "21" into "99" in the table,
        // so a new reading would put it after "22" and the list would become second, first.
        udb::execSql(QStringLiteral("update WARRANTES set NUMBER = '99' where ID = %1").arg(first));
        clickRow(w, 1);
        EXPECT_EQ(currentOrder(w), second);
        int opened = 0;
        // Has to be in place before the click on the edit button, as the click does not return
        // until the order dialog is left.
        tolvtest::onModal<TFWarrantEdit>([&](TFWarrantEdit& d) {
            opened = d.order().GetField(TolvLogic::WarrantInfo::wID).toInt();
            QTest::mouseClick(d.bt_Cancel, Qt::LeftButton);
        });
        QTest::mouseClick(w.bt_Edit, Qt::LeftButton);
        EXPECT_EQ(opened, second);
        EXPECT_EQ(listed(w), (std::vector<int>{first, second}));
        EXPECT_EQ(currentOrder(w), second);
        EXPECT_FALSE(w.modified());
        // Ends the modal window from inside its handler; without this scShowRegister would not
        // return.
        QTest::mouseClick(w.bt_Close, Qt::LeftButton);
    });
    // The result tells the opener whether anything changed: false after viewing and Cancel, true
    // after the saved order further down.
    EXPECT_FALSE(TFRegisterStructure::scShowRegister(receiptReg));
    EXPECT_TRUE(viewed);

    // A saved order: the list is read again, the renumbered order moves up and stays current.
    bool saved = false;
    tolvtest::onModal<TFRegisterStructure>([&](TFRegisterStructure& w) {
        saved = true;
        // This window was opened afresh, so it sees the "99" written earlier: "22" now comes first
        // and the first order stands in row 1.
        EXPECT_EQ(listed(w), (std::vector<int>{second, first}));
        clickRow(w, 1);
        EXPECT_EQ(currentOrder(w), first);
        tolvtest::onModal<TFWarrantEdit>([](TFWarrantEdit& d) {
            // With the old text selected the typed 5 replaces "99" and does not add to it.
            d.ed_Number->selectAll();
            QTest::keyClicks(d.ed_Number, QStringLiteral("5"));
            QTest::mouseClick(d.bt_AddChange, Qt::LeftButton);
        });
        QTest::mouseClick(w.bt_Edit, Qt::LeftButton);
        // The list goes by the value of the number: 5 stands before 22, although as text "22"
        // would come before "5".
        EXPECT_EQ(listed(w), (std::vector<int>{first, second}));
        EXPECT_EQ(currentOrder(w), first);
        // The grid is checked apart from the dataset, since the reload has to bring both to the
        // order's new row, from 1 to 0.
        EXPECT_EQ(w.gridEh_Warrantes->currentIndex().row(), 0);
        EXPECT_EQ(w.structure()->getDataSet()->fieldByName(QStringLiteral("DOC_NUM")).asString(),
                  QStringLiteral("Орд.пр.5"));
        EXPECT_TRUE(w.modified());
        QTest::mouseClick(w.bt_Close, Qt::LeftButton);
    });
    EXPECT_TRUE(TFRegisterStructure::scShowRegister(receiptReg));
    EXPECT_TRUE(saved);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(RegisterWindowTest, TheCurrentOrderPrintsOnlyUnderTheDetailedMethod) {
    const struct {
        const char* name;
        int reg;
        int order;
        const char* code;
    } cases[] = {
        {"receipt", receiptReg, receiptOrders[1], "CB_WRECEIPT"},
        {"expense", expenseReg, expenseOrder, "CB_WEXPENSE"},
    };
    // The summary method: nothing is offered.
    setMethod(1);
    // The method is read through a cache, so it is dropped after each change of the setting;
    // otherwise the window could still work by the method read earlier.
    udb::dbIniDropCache();
    auto summary = window(receiptReg);
    QTest::mouseClick(summary->btn_Warrs, Qt::LeftButton);
    EXPECT_TRUE(printing.menus.empty());

    setMethod(2);
    udb::dbIniDropCache();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The menus and filled events are cleared for each case, while the popups and controls go
        // on growing. That is why those two are read with back().
        printing.menus.clear();
        printing.filled.clear();
        printing.choose = QLatin1String(c.code);
        auto w = window(c.reg);
        // The receipt case moves to the second order, so printing the register's first row by
        // mistake would give a different id below.
        ASSERT_TRUE(w->structure()->getDataSet()->locate(QStringLiteral("W_ID"), c.order));
        QTest::mouseClick(w->btn_Warrs, Qt::LeftButton);
        ASSERT_EQ(printing.menus.size(), 1u);
        EXPECT_EQ(printing.menus[0], QStringList{QLatin1String(c.code)});
        EXPECT_EQ(printing.popups.back(), w->pMenu_Docs);
        EXPECT_EQ(printing.controls.back(), w->btn_Warrs);
        EXPECT_EQ(printing.filled,
                  QStringList{QStringLiteral("%1|%2|-1|-1|0").arg(QLatin1String(c.code)).arg(c.order)});
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();

    // A template of another event is refused with its name.
    auto w = window(receiptReg);
    // This code is not the one the window offers for a receipt order; the recorder passes it to
    // the fill callback all the same, which is how the refusal is reached. The method is still the
    // detailed one set above.
    printing.choose = QStringLiteral("CB_RRECEIPT");
    QTest::mouseClick(w->btn_Warrs, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(),
              QStringList{"Невозможно инициализировать параметры события-отчета\nНеизвестный вид "
                          "события-отчета для переданного шаблона отчета: Мой шаблон"});
}

}  // namespace
