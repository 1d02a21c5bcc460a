/*
 * Works the cash order dialog through its controls and compares the message boxes, the dialog's
 * result and the orders and counters left in the database. The fixture gives a test a branch of
 * its own whose receipt counter stands at 23 and expense counter at 9, and catches the boxes so
 * that nothing waits for a user. A result of 1 goes with a stored order, 0 with a dialog that
 * refused and stays open for another try. Stored orders are compared as number, type, sum in
 * hundredths and identity text joined by bars, counters as "receipt / expense".
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>

#include "PenaltyWarrants.h"
#include "WarrantEdit.h"
#include "kv_BookPick.h"
#include "kv_DataSetWrapper.h"
#include "kv_FbDbIni.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "tests/src/cash/CashCalc.h"
#include "tests/support/ErrorText.h"

using namespace cashtest;
using contracttest::newBranch;
using contracttest::scalar;
using TolvLogic::WarrantInfo;

namespace {

// The control, or the edit inside it, holds the dialog's focus.
bool focused(QWidget& dialog, QWidget* control) {
    // QWidget::focusWidget names the child that would have the focus within this dialog even when
    // its window is not the active one, so the check does not depend on the desktop. It is null
    // before any child was given the focus, which counts as not focused.
    QWidget* f = dialog.focusWidget();
    return f && (f == control || control->isAncestorOf(f));
}

// Holds what the tests share: the branch, the day and the caught message boxes. Settings a test
// may change globally, such as the date right and the book picker, are undone in TearDown.
class WarrantEditTest : public contracttest::ContractSuite {
protected:
    void SetUp() override {
        ui::Form::setLanguage(ui::kLanguageRussian);
        settings_ = std::make_unique<contracttest::OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        // Static, so the branches of one run get 901, 902 and so on. With a new branch the list of
        // stored orders starts empty and the counters start from known values.
        static int number = 900;
        branch = newBranch(++number, QStringLiteral("Каса"), false);
        setCounters(branch, 23, 9);
    }
    void TearDown() override {
        // Takes back the right that allowDate grants, and does nothing in tests that did not grant
        // it. The cache goes after the row, so the old value cannot be read from it later.
        udb::execSql(QStringLiteral("delete from INI where NAME = 'CanAgentSeeCashDate'"));
        udb::dbIniDropCache();
        // The picker installed by the template test refers to that test's local variables, so it
        // must not stay in place after the test has ended.
        ufb::setBookPicker(nullptr);
        settings_.reset();
        ContractSuite::TearDown();
    }
    // A new order's dialog of the branch on the day, filled as the user would.
    std::unique_ptr<TFWarrantEdit> newDialog() {
        // The branch is set before setNew, as the number proposed for a new order comes from that
        // branch's counter. The date is set from code, which works even while the field is locked
        // for the user.
        auto d = std::make_unique<TFWarrantEdit>();
        d->setBranch(branch);
        d->setNew();
        d->de_Date->setDate(day);
        return d;
    }
    // Leaves the identity text out, which is enough for a receipt; a test of an expense order has
    // to fill it separately. The sum is in hundredths, so 10000 is 100.00.
    static void fill(TFWarrantEdit& d, qint64 sum, const QString& subject = QStringLiteral("Іванов"),
                     const QString& foundation = QStringLiteral("Внесок")) {
        d.ce_Sum->setHundredths(sum);
        d.ed_OperationSubject->setText(subject);
        d.ed_Foundation->setText(foundation);
    }
    QStringList stored() const { return storedOrders(branch); }
    // To be called before the dialog is made. The cache is dropped so that the written right is
    // the one read next.
    static void allowDate() {
        udb::dbIniWrite(QStringLiteral("PERMISSION"), QStringLiteral("CanAgentSeeCashDate"), 1);
        udb::dbIniDropCache();
    }
    std::unique_ptr<contracttest::OwnSettingsFile> settings_;
    int branch = 0;
    const DateTime day = d24(14, 3);
    ui::ScriptedDialogs boxes;
    // Declared after boxes, to which it points, so it is destroyed first and the redirection never
    // outlives its target.
    ui::ScopedDialogs scoped{&boxes};
};

// Three orders go through one branch in turn, so each part builds on the counters the one before
// it left: 23 / 9, then 24 / 9 twice, then 24 / 10.
TEST_F(WarrantEditTest, NumbersComeFromTheCountersUnlessEdited) {
    auto d = newDialog();
    EXPECT_EQ(d->ed_Number->text(), QStringLiteral("23"));
    // The dialog is not shown yet, so isVisible would be false for every control. isVisibleTo
    // tells whether the field would appear once the dialog does.
    EXPECT_FALSE(d->ed_IdentificationData->isVisibleTo(d.get()));
    EXPECT_EQ(d->lab_OperationSubject->text(), QStringLiteral("Принято от"));
    fill(*d, 10000);
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(stored(), QStringList{QStringLiteral("23|0|10000|")});
    // Saving under the proposed 23 moved the receipt counter to 24; the expense counter stayed at
    // 9.
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 9"));

    // An edited number is stored as typed and moves no counter.
    d = newDialog();
    EXPECT_EQ(d->ed_Number->text(), QStringLiteral("24"));
    d->ed_Number->setText(QStringLiteral("24/1"));
    fill(*d, 500);
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    EXPECT_EQ(stored().last(), QStringLiteral("24/1|0|500|"));
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 9"));

    // Expense: its own counter, the identity field shown and required.
    d = newDialog();
    // Changing the type replaces the proposed number, 24 from the receipt counter, with 9 from the
    // expense one.
    d->cb_Type->setCurrentIndex(1);
    EXPECT_EQ(d->ed_Number->text(), QStringLiteral("9"));
    EXPECT_TRUE(d->ed_IdentificationData->isVisibleTo(d.get()));
    EXPECT_EQ(d->lab_OperationSubject->text(), QStringLiteral("Выдать"));
    fill(*d, 3000);
    // Shown in this part because the focus is checked after the refusal.
    d->show();
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    ASSERT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Не указана информация, которая удостоверяет личность получателя")});
    EXPECT_TRUE(focused(*d, d->ed_IdentificationData));
    EXPECT_EQ(d->result(), 0);
    d->ed_IdentificationData->setText(QStringLiteral("Паспорт ВК 123456"));
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    EXPECT_EQ(stored().last(), QStringLiteral("9|1|3000|Паспорт ВК 123456"));
    // Moved from 9 to 10 by one although the button was pressed twice: the refused attempt used up
    // no number.
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 10"));
}

// A sum typed past what the order's column holds is refused at the field, in the program's words, naming
// the field, the number as typed and what the field still holds, before anything reaches the database;
// the digits it refused are never saved as a shorter sum: OK says it again until the user types a sum the
// field takes, up to the largest its words name.
TEST_F(WarrantEditTest, ASumPastTheColumnIsRefusedAtTheField) {
    // The second case leaves the interface in Ukrainian; the guard returns it to Russian even if a
    // check ends the test early.
    const auto russian = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    const struct {
        int language;
        const char16_t* words;
    } cases[] = {
        {ui::kLanguageRussian,
         u"Значение «99999999999999» в поле «Сумма» вне допустимого диапазона (от %1 до %2), в поле осталось "
         u"%3"},
        {ui::kLanguageUkrainian,
         u"Значення «99999999999999» у полі «Сума» поза допустимим діапазоном (від %1 до %2), у полі "
         u"залишилось %3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        boxes.shown.clear();
        const QStringList before = stored();
        auto d = newDialog();
        d->show();
        fill(*d, 0);
        // The field is a composite control, so the keys are sent to the line edit inside it, as
        // real typing would be.
        QLineEdit* sum = d->ce_Sum->findChild<QLineEdit*>();
        sum->selectAll();
        // Seven nines make 9999999, which still fits; an eighth would make 99999999, past the
        // limit of 21474836.47. From there on the digits are refused, so the field is left with
        // 9999999 while the message quotes all fourteen.
        QTest::keyClicks(sum, QStringLiteral("99999999999999"));
        // The limits are formatted by the field itself, so the expected words follow its own
        // separators. The upper one, 21474836.47, is 2147483647 hundredths, the largest signed
        // 32-bit integer.
        const QString refusal = QString::fromUtf16(c.words).arg(d->ce_Sum->textFromValue(0),
                                                                d->ce_Sum->textFromValue(21474836.47),
                                                                d->ce_Sum->textFromValue(9999999));
        EXPECT_EQ(d->ce_Sum->lastRefusal(), refusal);
        d->ed_Number->setText(QStringLiteral("abc"));
        // Moves the focus away from the sum, so that finding it there after the click shows the
        // refusal brought it back.
        d->ed_Number->setFocus();
        QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
        // The 9999999 left in the field would be a valid sum, yet it is not saved: the refusal
        // still pending is repeated as the answer to the button.
        EXPECT_EQ(boxes.texts(), QStringList{refusal});
        EXPECT_TRUE(focused(*d, d->ce_Sum));
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(stored(), before);

        // The field holds what its words say: the largest sum of the range, typed whole, is stored.
        sum->selectAll();
        QTest::keyClicks(sum, QStringLiteral("21474836.47"));
        // Typing a sum that fits settles the earlier refusal, so the next press saves.
        EXPECT_FALSE(d->ce_Sum->refusalPending());
        QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList{refusal}) << "nothing more is asked";
        EXPECT_EQ(d->result(), 1);
        // The largest sum arrives exactly, without losing a hundredth or overflowing. The typed
        // number "abc" is kept as it is.
        EXPECT_EQ(stored().last(), QStringLiteral("abc|0|2147483647|"));
    }
}

// A typed order's sum above zero is the only cash document: a minus is refused as it is typed, naming all
// that was typed, so the field never shows a negative sum and Добавить refuses the number the digits after it
// made; a zero sum, or a negative one the program set, is refused by Добавить; nothing is stored.
TEST_F(WarrantEditTest, ASumOfZeroOrBelowIsRefusedAtTheField) {
    struct Case {
        const char* name;
        int type;
        // Puts in the sum under test, by keys or from code; the two ways differ, as only typing is
        // refused by the field itself.
        std::function<void(TFWarrantEdit&)> enter;
        QString refusal;  // of the field, as typed
        QString error;    // of Добавить; none: the sum the field shows is stored
        QString stored;
    };
    const auto minus = [](const char* typed) {
        return QStringLiteral("Значение «%1» в поле «Сумма» не может быть отрицательным")
            .arg(QLatin1String(typed));
    };
    // The returned function keeps its own copy of the text, because it is run after this call has
    // ended and its parameter is gone.
    const auto typed = [](const QString& text) {
        return [text](TFWarrantEdit& d) {
            QLineEdit* sum = d.ce_Sum->findChild<QLineEdit*>();
            sum->selectAll();
            QTest::keyClicks(sum, text);
        };
    };
    // With "-300" the minus is refused and the digits after it leave 300 in the field, so the
    // refusal must be remembered for the button to repeat it. A zero, or a negative sum set from
    // code, gives no refusal at the field and is caught only by the button, each with its own
    // words.
    const Case cases[] = {
        {"receipt -300 typed", 0, typed("-300"), minus("-300"), minus("-300"), {}},
        {"expense -0.01 typed", 1, typed("-0.01"), minus("-0.01"), minus("-0.01"), {}},
        {"receipt 0", 0, typed("0"), {}, "Не указана сумма ордера", {}},
        {"a negative sum the program set",
         0,
         [](TFWarrantEdit& d) { d.ce_Sum->setHundredths(-500); },
         {},
         "Сумма ордера должна быть больше нуля",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        const QStringList before = stored();
        auto d = newDialog();
        d->show();
        d->cb_Type->setCurrentIndex(c.type);
        fill(*d, 0);
        // Filled for all cases, so that the sum is the only thing wrong with the expense order as
        // well.
        d->ed_IdentificationData->setText(QStringLiteral("Паспорт ВК 123456"));
        // Runs after fill, which sets the sum to 0 and would wipe out what was entered.
        c.enter(*d);
        EXPECT_EQ(d->ce_Sum->lastRefusal(), c.refusal);
        if (!c.refusal.isEmpty()) EXPECT_GE(d->ce_Sum->value(), 0.0) << "no minus shown";
        // The focus leaves the sum here, so the check after the click shows that it was sent back.
        d->ed_Number->setFocus();
        QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(d->result(), 1);
            EXPECT_EQ(stored().last(), c.stored);
            continue;
        }
        EXPECT_EQ(boxes.texts(), QStringList{c.error});
        EXPECT_TRUE(focused(*d, d->ce_Sum));
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(stored(), before);
    }
}

// An impossible date is named as such, not as a missing one, and stays as typed.
TEST_F(WarrantEditTest, AnImpossibleDateIsRefusedAsSuch) {
    // Without this right the date field is disabled and a user could not have typed into it, so it
    // is granted before the dialog is made.
    allowDate();
    auto d = newDialog();
    d->show();
    fill(*d, 10000);
    // Given as text and not as a date, since 31 February could not be passed as a date value. The
    // text has to survive the refusal for the user to correct it.
    d->de_Date->setText(QStringLiteral("31.02.2024"));
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    // Lets events the click may have posted run before the boxes and the field are read.
    QApplication::processEvents();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text,
              QStringLiteral("Дата составления: «31.02.2024» не является датой. Исправьте дату."));
    EXPECT_EQ(d->de_Date->text(), QStringLiteral("31.02.2024"));
    EXPECT_EQ(d->result(), 0);
    EXPECT_TRUE(stored().isEmpty());
}

// One dialog is led through the whole chain of checks: number, date, sum, subject, foundation,
// identity. A step repairs only what the previous one was refused for, so a check that moved to
// another place in the chain would answer with the wrong words.
TEST_F(WarrantEditTest, ChecksInOrderEachFocusingItsControl) {
    allowDate();
    auto d = newDialog();
    d->show();
    // An expense, because the last check, that of the identity text, does not apply to a receipt.
    d->cb_Type->setCurrentIndex(1);
    struct Step {
        std::function<void()> before;  // breaks nothing more; fixes the previous failure
        QWidget* control;
        const char16_t* text;
    };
    const Step steps[] = {
        {[&] {
             // Two spaces count as no number. The date is cleared in the same step, and the number
             // still has to be reported first.
             d->ed_Number->setText(QStringLiteral("  "));
             d->de_Date->clear();
         },
         d->ed_Number, u"Не указан номер ордера"},
        {[&] { d->ed_Number->setText(QStringLiteral("9")); }, d->de_Date, u"Не указана дата ордера"},
        {[&] { d->de_Date->setDate(day); }, d->ce_Sum, u"Не указана сумма ордера"},
        {[&] { d->ce_Sum->setHundredths(100); }, d->ed_OperationSubject,
         u"Не указано от кого принято или кому выдано"},
        {[&] { d->ed_OperationSubject->setText(QStringLiteral("Іванов")); }, d->ed_Foundation,
         u"Не указано основание"},
        {[&] { d->ed_Foundation->setText(QStringLiteral("Видача")); }, d->ed_IdentificationData,
         u"Не указана информация, которая удостоверяет личность получателя"},
    };
    // The step's change comes before the click, and the boxes are emptied so that the comparison
    // sees the answer to this click alone.
    for (const Step& s : steps) {
        s.before();
        boxes.shown.clear();
        QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
        ASSERT_EQ(boxes.texts(), QStringList{QString::fromUtf16(s.text)});
        EXPECT_TRUE(focused(*d, s.control)) << boxes.texts().join(u' ').toStdString();
    }
    // The last step still ends in a refusal, so the dialog has been through six presses without
    // storing an order.
    EXPECT_TRUE(stored().isEmpty());
}

// A save that fails after the insert leaves the order new: the next OK stores it once.
TEST_F(WarrantEditTest, SaveRetryAfterAFailureStoresTheOrderOnce) {
    // The counter advance, the step after the insert, fails while this trigger exists.
    udb::execSql(QStringLiteral("create exception E_TEST_COUNTER 'counter refused'"));
    // Raises only when the receipt counter changes, so other updates of the branch row pass. The
    // insert of the order has already been made by then, which puts the failure in the middle of
    // the save.
    udb::execSql(
        QStringLiteral("create trigger T_TEST_COUNTER for DIR_FILIAL before update as begin if "
                       "(new.WNT_RECEIPT_NUM_AUTOINC <> old.WNT_RECEIPT_NUM_AUTOINC) then exception "
                       "E_TEST_COUNTER; end"));
    auto d = newDialog();
    fill(*d, 10000);
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("counter refused")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(d->result(), 0);
    // The insert was undone along with the failed counter step, so no order is left without its
    // number being counted.
    EXPECT_TRUE(stored().isEmpty());
    // The id is back at -1, the mark of an order not stored yet. Had it kept the id of the undone
    // insert, the next save would take the order for an existing one.
    EXPECT_EQ(d->order().GetField(WarrantInfo::wID).toInt(), -1);

    // The trigger goes first: Firebird does not drop an exception while a trigger still uses it.
    udb::execSql(QStringLiteral("drop trigger T_TEST_COUNTER"));
    udb::execSql(QStringLiteral("drop exception E_TEST_COUNTER"));
    boxes.shown.clear();
    QTest::mouseClick(d->bt_AddChange, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(d->result(), 1);
    // The same dialog, not filled again, stores one row under 23, the number the failed attempt
    // had proposed, and the counter moves once.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("23|0|10000|")});
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 9"));
}

// Two cashiers got the same proposed number: the second OK is refused with both numbers named, the
// field shows the counter's number now, and the next OK stores the order under it.
TEST_F(WarrantEditTest, ANumberTakenAtAnotherDeskIsRefusedAndTheFieldShowsTheNextOne) {
    // Both dialogs are made before either is saved, which is how both come to propose 23.
    auto first = newDialog();
    auto second = newDialog();
    ASSERT_EQ(second->ed_Number->text(), QStringLiteral("23"));
    fill(*first, 10000);
    QTest::mouseClick(first->bt_AddChange, Qt::LeftButton);
    fill(*second, 500);
    // The first save has moved the counter to 24, so the proposed 23 is no longer free. The
    // message has to name both, the number taken and the one offered in its place.
    QTest::mouseClick(second->bt_AddChange, Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("23")) &&
                boxes.shown[0].text.contains(QStringLiteral("24")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(second->result(), 0);
    EXPECT_EQ(second->ed_Number->text(), QStringLiteral("24"));
    // Pressed again without filling anything: the sum of 500 and the texts survived the refusal,
    // and only the number has changed.
    QTest::mouseClick(second->bt_AddChange, Qt::LeftButton);
    EXPECT_EQ(second->result(), 1);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("23|0|10000|"), QStringLiteral("24|0|500|")}));
    EXPECT_EQ(counters(branch), QStringLiteral("25 / 9"));
}

TEST_F(WarrantEditTest, EditingLocksWhatTheOrderForbids) {
    // An order made from this template counts as an automatic one, whose date, sum and texts are
    // locked for editing.
    const int automaticTemplate = scalar(QStringLiteral("select ID as V from DIR_WARRANTES where CODE = "
                                                        "'EXPENSE_DEPOSIT'"))
                                      .toInt();
    const int automatic = newOrder(Order{.date = day,
                                         .templateId = automaticTemplate,
                                         .filialId = branch,
                                         .sum = 70000,
                                         .number = QStringLiteral("5")});
    // Makes it an expense with a subject and a foundation. The identity text stays empty on
    // purpose, for the save below.
    udb::execSql(
        QStringLiteral("update WARRANTES set W_TYPE = 1, OPERATION_SUBJECT = 'Договори', FOUNDATION = "
                       "'Видача' where ID = %1")
            .arg(automatic));
    TFWarrantEdit d;
    d.setEdit(automatic);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактировать ордер"));
    EXPECT_EQ(d.bt_AddChange->text(), QStringLiteral("Сохранить"));
    EXPECT_FALSE(d.cb_Type->isEnabled());
    // The casts give the list a single element type; from pointers to different control classes
    // the compiler could not deduce one.
    for (QWidget* w : {static_cast<QWidget*>(d.de_Date), static_cast<QWidget*>(d.ce_Sum),
                       static_cast<QWidget*>(d.ed_OperationSubject), static_cast<QWidget*>(d.ed_Foundation),
                       static_cast<QWidget*>(d.ed_Addition), static_cast<QWidget*>(d.ed_IdentificationData)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.ed_Number->isEnabled());
    EXPECT_TRUE(d.ed_AccountNumber->isEnabled());
    // An automatic expense order needs no identity text.
    d.ed_Number->setText(QStringLiteral("5а"));
    QTest::mouseClick(d.bt_AddChange, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    // An edited order keeps its row: there is still one, with the new number, its old sum and the
    // empty identity text that a manual expense order would be refused for.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("5а|1|70000|")});
    // Saving an existing order draws no number, so both counters stay where the fixture set them.
    EXPECT_EQ(counters(branch), QStringLiteral("23 / 9"));

    // An imported branch's order: everything locked.
    const int imported = newBranch(990, QStringLiteral("Імпорт"), true);
    const int foreign = newOrder(Order{.date = day, .filialId = imported, .sum = 100});
    TFWarrantEdit locked;
    locked.setEdit(foreign);
    // Looks at the line edits placed directly on the dialog. The inner editors of composite
    // controls have another parent and are passed over.
    for (QWidget* w : locked.findChildren<QWidget*>()) {
        if (w->inherits("QLineEdit") && w->parentWidget() == &locked)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(locked.ed_Number->isEnabled());
    EXPECT_FALSE(locked.ed_AccountNumber->isEnabled());

    // A missing order.
    EXPECT_EQ(tolvtest::errorText([] {
                  // The error has to come out of setEdit itself, so the dialog is made inside the
                  // function whose error text is caught. No order has the id -77.
                  TFWarrantEdit missing;
                  missing.setEdit(-77);
              }),
              QStringLiteral("Ошибка открытия ордера!"));
}

// The picker's window is replaced by a function that gets the same request, reads its rows and
// answers with the chosen one, so the test sees both what was offered and what the dialog does
// with the answer.
TEST_F(WarrantEditTest, TemplatePickerAndDateRight) {
    const int own = newTemplate(1, QStringLiteral("377"), QStringLiteral("Видача готівки"), std::nullopt);
    // A template for receipts. It is there to be left out, as the dialog is set to expense when it
    // asks for the list.
    newTemplate(0, QStringLiteral("301"), QStringLiteral("Внесок"), std::nullopt);
    std::vector<int> listed;
    ufb::setBookPicker([&](const ufb::BookPick& pick) -> ufb::PickedRow {
        EXPECT_EQ(pick.storageKey, QStringLiteral("TFWarrantEdit::ed_FoundationButtonClick"));
        EXPECT_EQ(pick.caption, QStringLiteral("Шаблоны ордеров"));
        // The request brings a query that the picker opens itself before it can read any rows.
        pick.wrapper->open();
        data::Dataset* ds = pick.wrapper->getDataSet();
        std::map<QString, core::Variant> row;
        // Goes on to the last row even after the wanted one is found, so that listed holds all the
        // dialog offered.
        for (ds->first(); !ds->eof(); ds->next()) {
            listed.push_back(ds->fieldByName(QStringLiteral("ID")).asInteger());
            if (listed.back() == own) {
                for (const char* f : {"ACCOUNT_NUMBER", "OPERATION_SUBJECT", "FOUNDATION"})
                    row[QString::fromLatin1(f)] = ds->fieldByName(QString::fromLatin1(f)).value();
            }
        }
        // Field names with their values, which the dialog copies into its controls. If the wanted
        // template was not offered the row stays empty, and the comparison of listed below fails
        // too.
        return row;
    });
    auto d = newDialog();
    d->cb_Type->setCurrentIndex(1);
    d->ed_Foundation->clickButton();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
    // Exactly one row: the receipt template is filtered out by the order's type.
    EXPECT_EQ(listed, std::vector<int>{own});
    EXPECT_EQ(d->ed_AccountNumber->text(), QStringLiteral("377"));
    EXPECT_EQ(d->ed_OperationSubject->text(), QStringLiteral("Видача готівки"));
    // The foundation ends differently from the subject, so the two fields being swapped would be
    // noticed.
    EXPECT_EQ(d->ed_Foundation->text(), QStringLiteral("Видача готівки (підстава)"));

    // The date: only for a manager or with the agents' right.
    EXPECT_FALSE(d->de_Date->isEnabled());
    // The right is checked on a dialog made after it was granted; the one above was made without
    // it.
    allowDate();
    EXPECT_TRUE(newDialog()->de_Date->isEnabled());
}

}  // namespace
