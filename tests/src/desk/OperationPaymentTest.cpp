/*
 * Exercises the payment dialog's logic against a real test database, following a user's steps:
 * open on a contract, choose a kind, type a sum, save. The sum drives the rest, since it is split
 * over the debts and can change the kind, the closing document and the services shown, and the
 * save then turns that state into rows, cash orders and a receipt. Questions are answered in
 * advance through boxes.answers, and results are read back from the tables, the log and the user's
 * settings file. These outlast a single payment object, so several tests compare a picture taken
 * before with one taken after.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "PenaltyOperations.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/os/IniFile.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/src/desk/SaveFaults.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;
using Op = TolvLogic::TPenaltyOperationInfo;

namespace {

using Kind = OperationKind;
using tolvtest::errorText;

class OperationPaymentTest : public PaymentSuite {};

// The sum typed and the kind chosen; the four parts it splits into and the kind that follows; the
// labels that are checked.
struct SplitCase {
    // The name goes into SCOPED_TRACE, so a failed check inside the loop says which row it belongs
    // to.
    const char* name;
    // Typed in whole units, while the parts below are integers in hundredths: 15.00 here becomes
    // 1500 there.
    double sum;
    Kind kind = okREPAY;
    // For an increase the base part is negative, because the debt grows: 250.00 gives -25000.
    DebtSums parts;  // base, perc, penalty, storage
    Kind kindAfter = okREPAY;
    // A label left unset is not compared for that case, which differs from expecting an empty
    // label.
    std::optional<QString> base, penalty, perc, total;
    // Empty also means that the overpaid flag must be off, so a case without words still checks
    // that no excess is reported.
    QString overpayment;  // the words of a sum past the debt
};

// The debt of the contract is 1000.00 principal, 150.00 interest, 20.00 penalty and 10.00 storage.
TEST_F(OperationPaymentTest, TheSumSplitsOverTheDebtsInOrder) {
    const int contract = newPaymentContract();
    // The order shows in the numbers. 15.00 stays within the penalty; 100.00 fills the penalty
    // with 20.00 and leaves 80.00 for the interest; storage gets nothing while interest is still
    // owed. Exactly 180.00 (20 + 150 + 10) covers the charges and turns the repayment into a
    // re-pledge, and one hundredth more reaches the principal and turns it back. At 1300.00 the
    // base part takes all that is left, 1300 - 180 = 1120.00, though only 1000.00 is owed.
    const std::vector<SplitCase> cases = {
        {.name = "below the penalty",
         .sum = 15.00,
         .parts = {0, 0, 1500, 0},
         .base = "1000 (-0)",
         .penalty = "5 (-15)",
         .total = "1165 (-15)"},
        {.name = "into the interest",
         .sum = 100.00,
         .parts = {0, 8000, 2000, 0},
         .perc = "70 (-80)",
         .total = "1080 (-100)"},
        {.name = "the charges: a re-pledge",
         .sum = 180.00,
         .parts = {0, 15000, 2000, 1000},
         .kindAfter = okREPLEDGE,
         .base = "1000 (-0)",
         .total = "1000 (-180)"},
        {.name = "a hundredth more: a repayment",
         .sum = 180.01,
         .kind = okREPLEDGE,
         .parts = {1, 15000, 2000, 1000},
         .base = "999.99 (-0.01)"},
        {.name = "the whole debt",
         .sum = 1180.00,
         .parts = {100000, 15000, 2000, 1000},
         .base = "0 (-1000)",
         .penalty = "0 (-20)",
         .perc = "0 (-150)",
         .total = "0 (-1180)"},
        {.name = "above the debt: the debts stand, the total shows the excess and the words say why",
         .sum = 1300.00,
         .parts = {112000, 15000, 2000, 1000},
         .base = "1000",
         .penalty = "20",
         .perc = "150",
         .total = "-120 (-1300)",
         .overpayment =
             "Сумма больше всего долга по договору на дату операции: 1180.00. Введите не больше долга."},
        {.name = "a negative sum is taken positive",
         .sum = -100.00,
         .parts = {0, 8000, 2000, 0},
         .perc = "70 (-80)"},
        {.name = "an increase",
         .sum = 250.00,
         .kind = okINCREASE,
         .parts = {-25000, 0, 0, 0},
         .kindAfter = okINCREASE,
         .base = "1250 (+250)",
         .penalty = "20 (+0)",
         .total = "1430 (+250)"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = payment();
        // The -1 stands for an operation not stored yet; a stored one is opened by its ID. The
        // last argument is the fiscal register, and with nullptr the payment has none.
        p->open(contract, -1, kDebtDay, nullptr);
        // The day count is copied from the debt under test, so this compares the four amounts and
        // leaves the days unchecked.
        EXPECT_EQ(p->debt(), (DebtSums{100000, 15000, 2000, 1000, p->debt().debtDays}));
        // The kind is set before the sum because the sum has the last word on it: a re-pledge with
        // 180.01 ends as a repayment. In the opposite order the case would check the chosen kind,
        // not the one that follows from the sum.
        p->setKind(c.kind);
        p->setSum(c.sum);
        EXPECT_EQ(p->opSums().base, c.parts.base);
        EXPECT_EQ(p->opSums().perc, c.parts.perc);
        EXPECT_EQ(p->opSums().penalty, c.parts.penalty);
        EXPECT_EQ(p->opSums().storage, c.parts.storage);
        EXPECT_EQ(p->kind(), c.kindAfter);
        const DebtLabels l = p->labels();
        if (c.base) EXPECT_EQ(l.base, *c.base);
        if (c.penalty) EXPECT_EQ(l.penalty, *c.penalty);
        if (c.perc) EXPECT_EQ(l.perc, *c.perc);
        if (c.total) EXPECT_EQ(l.total, *c.total);
        // The flag and the words are checked in all cases, so a sum within the debt must leave
        // both off.
        EXPECT_EQ(l.overpaid, !c.overpayment.isEmpty());
        EXPECT_EQ(l.overpayment, c.overpayment);
    }
}

TEST_F(OperationPaymentTest, TheWholeDebtBringsTheClosingDocumentsAndServices) {
    // The price is a formula in whole units and the list shows hundredths, so "3" appears as 300.
    // The fourth argument decides whether the service comes into the list by itself when its event
    // is current.
    newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("3"), true, 93);
    const int contract = newPaymentContract();
    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    // Taken before a sum is typed, so that the change to the closing event below is seen to come
    // from the sum.
    EXPECT_EQ(p->services()->getEvent(), astOP_PAY);
    p->setSum(1180.00);
    // Two kinds are kept apart here: the operation stays a repayment, while the documents and
    // services follow the closing. Code that needs to know whether the contract closes can't rely
    // on kind() alone.
    EXPECT_EQ(p->kind(), okREPAY);
    EXPECT_EQ(p->documentKind(), okCLOSE);
    EXPECT_EQ(p->services()->getEvent(), astCLOSE);
    EXPECT_EQ(shownServices(*p->services()), QStringLiteral("Закриття:300"));
    // One hundredth short of the debt must undo the switch, so the document kind and the service
    // event are worked out again with each of these sums and don't stick once closing was reached.
    p->setSum(1179.99);
    EXPECT_EQ(p->documentKind(), okREPAY);
    EXPECT_EQ(p->services()->getEvent(), astOP_PAY);
}

TEST_F(OperationPaymentTest, AnIncreaseIsPaidOut) {
    const int contract = newPaymentContract();
    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setKind(okINCREASE);
    p->setSum(250.00);
    // The caption tells the direction of the money. The value is shown as a positive 250.00,
    // although the same increase is held as a negative base part.
    EXPECT_EQ(p->operationTotalCaption(), QStringLiteral("Итого к выдаче "));
    EXPECT_EQ(p->operationTotalValue(), QStringLiteral("250.00"));
    EXPECT_EQ(p->note(), QStringLiteral("Увеличение основной суммы"));
}

// The kind a save remembers is the file's, whoever wrote it last: a save, or another program rewriting
// the file at once with a value of the same length, or taking it away.
TEST_F(OperationPaymentTest, TheRememberedKindIsTheFilesWhoeverWroteIt) {
    const QString path = utl::SettingsFile::userIniFileName();
    // Writes the file directly and not through utl::SettingsFile, which plays the part of another
    // program: the settings code gets no notice of the change.
    const auto write = [&](int kind) {
        os::IniFile(path).writeInt(QStringLiteral("PenaltyOpEditForm"), QStringLiteral("opVid"), kind);
    };
    // The file would otherwise carry the last kind into later tests, where opening a payment takes
    // its first kind from it.
    const auto restore = qScopeGuard([&] { QFile::remove(path); });
    // Two writes follow each other at once, with a read after each. A reader that judged the file
    // by its size or by a coarse time stamp could return the first kind again.
    write(okREPLEDGE);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okREPLEDGE);
    write(okCLOSE);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okCLOSE);

    const int contract = newPaymentContract();
    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    EXPECT_EQ(p->kind(), okCLOSE);
    // The payment opened as a closing, whose sum is fixed to the whole debt, so the kind has to
    // change before 100.00 can be typed.
    p->setKind(okREPAY);
    p->setSum(100.00);
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    // Read straight from the file, so this proves that the save wrote the kind out and did not
    // just keep it in memory.
    EXPECT_EQ(os::IniFile(path).readInt(QStringLiteral("PenaltyOpEditForm"), QStringLiteral("opVid"), -1),
              okREPAY);
    write(okREPLEDGE);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okREPLEDGE);
    // The file already holds okREPAY when the second save stores okREPAY. A save that has nothing
    // to change in the file must still not hide the okCLOSE written right after it.
    write(okREPAY);
    auto q = payment();
    q->open(contract, -1, kDebtDay, nullptr);
    q->setSum(100.00);
    ASSERT_EQ(q->save(), OperationPayment::SaveResult::Saved);
    write(okCLOSE);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okCLOSE)
        << "written after a save that stored the same kind";
    // With no file there is no remembered kind, and a repayment is the fallback. A value held in
    // memory would still give okCLOSE here.
    QFile::remove(path);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okREPAY);
}

TEST_F(OperationPaymentTest, WithoutChargesTheBaseLabelShowsThePart) {
    // With both rates at zero no charge takes a share first, so the whole 200.00 reaches the
    // principal: 1000 - 200 = 800. The increase goes the other way, 1000 + 500 = 1500, and starts
    // from the debt, not from the 800 shown before it.
    const int contract = newPaymentContract({.set = QStringLiteral("DEPOSIT_PERC = 0, PENALTY_PERC = 0")});
    auto p = payment();
    p->open(contract, -1, kStart.addDays(5), nullptr);
    p->setSum(200.00);
    EXPECT_EQ(p->labels().base, QStringLiteral("800 (-200)"));
    p->setKind(okINCREASE);
    p->setSum(500.00);
    EXPECT_EQ(p->labels().base, QStringLiteral("1500 (+500)"));
}

TEST_F(OperationPaymentTest, Kinds) {
    const int contract = newPaymentContract();
    {
        auto p = payment();
        p->open(contract, -1, kDebtDay, nullptr);
        p->setKind(okCLOSE);
        // Closing takes its sum from the debt: 1000 + 150 + 20 + 10 = 1180.00, held as 118000. The
        // input is disabled, and a sum set from code is ignored without an error.
        EXPECT_FALSE(p->sumEnabled());
        EXPECT_EQ(p->sum(), 118000);
        p->setSum(5.00);
        EXPECT_EQ(p->sum(), 118000) << "the closing sum is the whole debt";
        // A kind the dialog does not know is refused with an exception and is not replaced by a
        // default.
        EXPECT_EQ(errorText([&] { p->setKind(operationKindAt(4)); }),
                  QStringLiteral("Неизвестный тип операции"));
    }
    // Written after the first payment is gone and before the next is opened, because the
    // remembered kind is taken up at opening.
    os::IniFile(utl::SettingsFile::userIniFileName())
        .writeInt(QStringLiteral("PenaltyOpEditForm"), QStringLiteral("opVid"), okINCREASE);
    {
        auto p = payment();
        p->open(contract, -1, kDebtDay, nullptr);
        EXPECT_EQ(p->kind(), okREPAY) << "a remembered increase opens as a repayment";
        // Only the opening choice is affected: an increase can still be picked by hand on this
        // contract.
        EXPECT_TRUE(p->canIncrease());
    }
    const int indexed =
        newPaymentContract({.set = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 10000")});
    auto p = payment();
    p->open(indexed, -1, kDebtDay, nullptr);
    EXPECT_FALSE(p->canIncrease()) << "an indexed contract has no increase, even for a manager";
}

// A service priced by the days of use; the contract of 01.03.2024 paid on 15.04.2024.
TEST_F(OperationPaymentTest, DaysOfUseFollowTheCurrentDaySwitchInEveryEvent) {
    // The two services have the same formula but different events, so the list shows which event
    // is current as well as the day count.
    newService(QStringLiteral("Днi"), astOP_PAY, QStringLiteral("PENALTY_DAYS_CUR"), true, 91);
    newService(QStringLiteral("Днi закриття"), astCLOSE, QStringLiteral("PENALTY_DAYS_CUR"), true, 92);
    const int contract = newPaymentContract({.start = DateTime::encode(2024, 3, 1)});
    auto p = payment();
    p->open(contract, -1, DateTime::encode(2024, 4, 15), nullptr);
    // From 01.03 to 15.04 there are 30 + 15 = 45 days. With the current day included the count is
    // 46, a price of 46.00 shown as 4600; without it, 45.00 shown as 4500.
    p->setIncludeCurDay(true);
    EXPECT_EQ(shownServices(*p->services()), QStringLiteral("Днi:4600"));
    p->setIncludeCurDay(false);
    EXPECT_EQ(shownServices(*p->services()), QStringLiteral("Днi:4500"));
    // The switch was turned off under the payment event and must still hold once the kind brings
    // in the closing services. A list rebuilt with a default switch could show 4600 again.
    p->setKind(okCLOSE);
    EXPECT_EQ(shownServices(*p->services()), QStringLiteral("Днi закриття:4500"));
}

TEST_F(OperationPaymentTest, ChecksBeforeSaving) {
    const int contract = newPaymentContract();
    // Puts the contract's last operation on day 10, the boundary that the two date cases below
    // stand on.
    const int last = newOperation(contract, {.date = kStart.addDays(10), .perc = 100});
    const int noClient = newPaymentContract({.clientId = -1});
    // A number made of blanks counts as no number, so the check can't be a plain test for an empty
    // string.
    const int noNumber = newPaymentContract({.number = QStringLiteral("  ")});
    using F = OperationFieldError;
    // The defaults form a valid payment, so each failing case breaks a single condition and the
    // reported field can be tied to it.
    struct Case {
        const char* name;
        int contract;
        DateTime date = kDebtDay;
        double sum = 10;
        std::optional<QString> error;  // none: passes
        F::Field field = F::fNumber;
    };
    // The date rule is inclusive. With the last operation on day 10, a payment on day 9 is refused
    // and one on day 10 passes, so several operations may share a day.
    const std::vector<Case> cases = {
        {.name = "no number", .contract = noNumber, .error = "Не выбран договор", .field = F::fNumber},
        {.name = "no client", .contract = noClient, .error = "Не выбран клиент", .field = F::fClient},
        {.name = "no sum",
         .contract = contract,
         .sum = 0,
         .error = "Не указана сумма операции",
         .field = F::fSum},
        {.name = "before the last operation",
         .contract = contract,
         .date = kStart.addDays(9),
         .error = "Операцию можно сохранить только в том случае, если она \nбудет последней по дате (нельзя "
                  "добавить операцию \nв середину списка операций)",
         .field = F::fDate},
        {.name = "on the last operation's day", .contract = contract, .date = kStart.addDays(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = payment();
        p->open(c.contract, -1, c.date, nullptr);
        p->setSum(c.sum);
        if (!c.error) {
            EXPECT_NO_THROW(p->validate());
            continue;
        }
        try {
            p->validate();
            ADD_FAILURE() << "passed";
        } catch (const OperationFieldError& e) {
            EXPECT_EQ(e.message(), *c.error);
            EXPECT_EQ(e.field(), c.field);
        }
    }
    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    // The payment is opened with a valid date which is then cleared, because this checks the date
    // removed by the user and not an opening without one.
    p->setDate(DateTime());
    p->setSum(10);
    EXPECT_EQ(errorText([&] { p->validate(); }), QStringLiteral("Не указана дата операции"));
    (void)last;
}

TEST_F(OperationPaymentTest, RightsToChangeAStoredOperation) {
    const int contract = newPaymentContract();
    const int first = newOperation(contract, {.date = kStart.addDays(5), .perc = 100});
    const int last = newOperation(contract, {.date = kStart.addDays(10), .perc = 100});
    {
        auto p = payment();
        // The last operation of the contract can be edited directly, so there is nothing to force.
        // The earlier one below is locked at first, since later operations follow it.
        p->open(contract, last, DateTime(), nullptr);
        EXPECT_TRUE(p->canEdit());
        EXPECT_FALSE(p->offersForcedEdit());
    }
    auto p = payment();
    p->open(contract, first, DateTime(), nullptr);
    EXPECT_FALSE(p->canEdit());
    EXPECT_TRUE(p->offersForcedEdit());
    // The answers are used up in order: the first confirmation gets No and leaves the operation
    // locked, the second gets Yes and unlocks it. A refusal therefore does not rule out asking
    // again.
    boxes.answers = {ui::ModalResult::No, ui::ModalResult::Yes};
    EXPECT_FALSE(p->confirmForcedEdit());
    EXPECT_FALSE(p->canEdit());
    EXPECT_TRUE(p->confirmForcedEdit());
    EXPECT_TRUE(p->canEdit());
    EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("Вы собираетесь изменить данные")));

    // The agent opens the same last operation that was editable above, so the difference comes
    // from the rights of the user and not from the operation's place in the list. The forced edit
    // isn't offered to the agent either.
    login(false);
    auto agent = payment();
    agent->open(contract, last, DateTime(), nullptr);
    EXPECT_FALSE(agent->canEdit());
    EXPECT_FALSE(agent->offersForcedEdit());
}

// ---- save -----------------------------------------------------------------------------------------

TEST_F(OperationPaymentTest, TheWholeDebtClosesTheContractInTheSameCommitOnlyOnYes) {
    newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("3"), true, 93);
    // A day of its own: the orders of a day another test paid on would only change their sums.
    const DateTime start = DateTime::encode(2023, 6, 1);
    const DateTime debtDay = start.addDays(20);
    const int contract = newPaymentContract({.start = start});
    auto p = payment();
    p->open(contract, -1, debtDay, nullptr);
    p->setSum(1180.00);
    // Taken after the sum is typed and before the first save, so whatever a declined save leaves
    // in the tables shows up as a difference.
    const QString before = tablesPicture();
    const QString orders =
        QStringLiteral("WARRANTES where W_DATE = '%1'").arg(core::formatDateTime("yyyy-mm-dd", debtDay));
    const int ordersBefore = count(orders);
    ASSERT_EQ(ordersBefore, 0) << "the day is the test's own";

    // No to the closing question cancels the whole save, not just the closing: no operation is
    // stored and the tables are as before, but the payment stays usable and the same object is
    // saved again below.
    boxes.answers = {ui::ModalResult::No};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Закрыть договор?"));
    EXPECT_EQ(tablesPicture(), before);
    EXPECT_EQ(p->sum(), 118000) << "the input stays";
    // The remembered kind belongs to a successful save; a declined one must not even create the
    // section.
    EXPECT_FALSE(
        os::IniFile(utl::SettingsFile::userIniFileName()).sectionExists(QStringLiteral("PenaltyOpEditForm")));

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    // Saving an object already saved reports success again without a second row, as the count of 1
    // below confirms. Without this a double click on OK could charge the contract twice.
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved) << "a second OK saves nothing more";
    const int opId = p->savedOpId();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                   .arg(contract))
            .toInt(),
        csCLOSED);
    EXPECT_EQ(storedServices(opId), QStringLiteral("Закриття:300"));
    EXPECT_GT(count(orders), ordersBefore);
    // The contract was closed, yet the kind remembered is the repayment the user had chosen, so
    // the next payment does not open as a closing.
    EXPECT_EQ(OperationPayment::scRememberedKind(), okREPAY);
}

// A repayment past the whole debt is refused at the sum before anything is asked or written; the
// whole debt, typed or taken by the closing kind, closes the contract at exactly nothing owed.
TEST_F(OperationPaymentTest, AnExcessOverTheWholeDebtIsRefusedAtTheSum) {
    const int contract = newPaymentContract();
    const QString before = tablesPicture();
    // One hundredth past the debt is the smallest excess, and it must be refused just like the
    // large one: the limit is 1180.00 exactly, with no tolerance.
    for (const double sum : {1180.01, 1300.00}) {
        SCOPED_TRACE(sum);
        auto p = payment();
        p->open(contract, -1, kDebtDay, nullptr);
        p->setSum(sum);
        // The boxes shown before the save are counted so that a closing question asked ahead of
        // the refusal would be noticed.
        const std::size_t shown = boxes.shown.size();
        try {
            p->save();
            // Reached only if save() returns without throwing, which would otherwise let the test
            // pass unnoticed.
            ADD_FAILURE() << "saved";
        } catch (const OperationFieldError& e) {
            EXPECT_EQ(e.field(), OperationFieldError::fSum);
            EXPECT_EQ(e.message(), QStringLiteral("Сумма больше всего долга по договору на дату операции: "
                                                  "1180.00. Введите не больше долга."));
        }
        EXPECT_EQ(boxes.shown.size(), shown) << "no question before the refusal";
        EXPECT_EQ(tablesPicture(), before);
    }
    for (const bool byKind : {false, true}) {
        SCOPED_TRACE(byKind);
        // Each way of closing needs a contract of its own, since the save closes the one it is
        // given.
        const int other = newPaymentContract();
        auto p = payment();
        p->open(other, -1, kDebtDay, nullptr);
        if (byKind) {
            p->setKind(okCLOSE);
        } else {
            p->setSum(1180.00);
        }
        EXPECT_EQ(p->sum(), 118000);
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        // OP_SUM holds the principal part alone and not the amount paid: 118000 - 15000 - 2000 -
        // 1000 = 100000.
        EXPECT_EQ(scalar(QStringLiteral("select OP_SUM as V from PENALTY_OPERATIONS where OP_ID = %1")
                             .arg(p->savedOpId()))
                      .toInt(),
                  100000)
            << "the principal part is the principal owed";
    }
}

TEST_F(OperationPaymentTest, AnIncreaseStoresANegativeSumAndAsksNothing) {
    const int contract = newPaymentContract();
    RecordingRegister fr;
    // The register has the operation's date, so no question about differing dates comes up and the
    // empty list of boxes below holds.
    fr.date = kDebtDay;
    auto p = payment();
    p->open(contract, -1, kDebtDay, &fr);
    p->setKind(okINCREASE);
    p->setSum(250.00);
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    EXPECT_TRUE(boxes.shown.empty());
    // The sign differs by destination: the register receives 25000 as a positive amount, while the
    // row stores -25000 because the debt grows.
    EXPECT_EQ(fr.calls, QStringList{QStringLiteral("inc 25000")});
    EXPECT_EQ(
        scalar(
            QStringLiteral("select OP_SUM as V from PENALTY_OPERATIONS where OP_ID = %1").arg(p->savedOpId()))
            .toInt(),
        -25000);
    EXPECT_EQ(OperationPayment::scRememberedKind(), okINCREASE);
}

TEST_F(OperationPaymentTest, NoReceiptWithoutTheRegisterForAnEditOrWithItsDateDeclined) {
    const int contract = newPaymentContract();
    RecordingRegister fr;
    // One day ahead of the operations below, which is what brings up the date question in the
    // second block.
    fr.date = kDebtDay.addDays(1);
    {
        utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false);
        // Switches the register back on at the end of this block. If it stayed off, the two cases
        // after it would print nothing for that reason alone and prove nothing.
        const auto back = qScopeGuard([] {
            utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"),
                                         true);
        });
        auto p = payment();
        p->open(contract, -1, kDebtDay, &fr);
        p->setSum(10);
        EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    }
    {
        // Declining the date question drops the receipt but not the payment: the save still
        // reports Saved.
        boxes.answers = {ui::ModalResult::No};
        auto p = payment();
        p->open(contract, -1, kDebtDay, &fr);
        p->setSum(10);
        EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("Введенная дата не совпадает")));
    }
    // The edit takes the latest of the two payments just stored, which can be changed without
    // forcing.
    const int last = PercCalcOperations(contract, -1).getLastOpId();
    auto p = payment();
    p->open(contract, last, DateTime(), &fr);
    p->setSum(12);
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    // Checked once for all three saves, since they share the same recording register.
    EXPECT_TRUE(fr.calls.isEmpty());
    // Two new payments and one edit give two rows, so the edit changed its row and did not add
    // another.
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 2);
}

TEST_F(OperationPaymentTest, AForcedEditEmptiesEveryCheckpointInTheSameCommit) {
    const int contract = newPaymentContract();
    // Both operations start with a stored base rest, the checkpoint that an edit of the earlier
    // one must invalidate: the rests after a changed operation no longer follow from it.
    const int first = newOperation(contract, {.date = kStart.addDays(5), .rest = 100000, .perc = 100});
    newOperation(contract, {.date = kStart.addDays(10), .rest = 100000, .perc = 100});
    auto p = payment();
    p->open(contract, first, DateTime(), nullptr);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_TRUE(p->confirmForcedEdit());
    p->setSum(2.00);
    plantFaults();
    // The hook is run by the save itself, so the fault is marked in the payment's transaction
    // while the work is under way. The save then gets as far as the commit and fails there, which
    // tests that clearing the checkpoints is undone together with the rest.
    p->beforeReceipt = [&] { markCommitFault(p->transaction(), true); };
    EXPECT_THROW(p->save(), core::Exception);
    // The mark is taken off so that the retry on the same payment object can commit.
    markCommitFault(p->transaction(), false);
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is null")
                        .arg(contract)),
              0)
        << "a failed commit keeps every checkpoint";
    p->beforeReceipt = [] {};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    // After the successful retry no operation of the contract keeps a base rest, including the
    // edited one.
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is not null")
                        .arg(contract)),
              0);
}

// The rests after an earlier operation that no calculation has stored yet are stored by the payment,
// in its own commit: opening the dialog commits nothing, a cancelled dialog leaves nothing, and what
// the save stores is what a calculation of its own stores. The new row is written once.
TEST_F(OperationPaymentTest, MissingCheckpointsCommitWithThePaymentAndNowhereElse) {
    const int contract = newPaymentContract();
    // Created without a rest, so its checkpoint is missing and has to be worked out when the
    // payment is opened.
    const int earlier = newOperation(contract, {.date = kStart.addDays(5), .perc = 100});
    const QString stored =
        QStringLiteral("PENALTY_OPERATIONS where OP_ID = %1 and OP_REST_BASE is not null").arg(earlier);
    const QString restsSql = QStringLiteral(
                                 "select OP_REST_BASE, OP_REST_PERC, OP_REST_STORAGE, OP_REST_PENALTY from "
                                 "PENALTY_OPERATIONS where OP_ID = %1")
                                 .arg(earlier);
    {
        // Left without a save, the payment is destroyed at the end of the block. The count is
        // taken both while it is alive and after it has gone, because either opening or letting go
        // could have committed the rests.
        auto cancelled = payment();
        cancelled->open(contract, -1, kDebtDay, nullptr);
        cancelled->setSum(12);
        EXPECT_EQ(count(stored), 0) << "the opening commits nothing";
    }
    EXPECT_EQ(count(stored), 0) << "a cancelled dialog leaves nothing";

    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(12);
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    EXPECT_EQ(count(stored), 1);
    // Kept for the comparison at the end, where a separate calculation has to arrive at the same
    // four rests.
    const QString byThePayment = tableRows(restsSql);
    // The operation's own rows, never those of another operation of a contract of the same number.
    EXPECT_EQ(count(QStringLiteral("LOG where LOG_TABLE = 'PENALTY_OPERATIONS' and LOG_TYPE = 2 and "
                                   "LOG_INFO starting with 'Операция ID %1 '")
                        .arg(p->savedOpId())),
              0)
        << "the new row holds no rests to clear";

    // Both the stored rests and the calculator's cache are emptied, so the rests compared below
    // have to come from the new calculation and not from what the payment left.
    udb::execSql(QStringLiteral("update PENALTY_OPERATIONS set OP_REST_BASE = NULL, OP_REST_PERC = NULL, "
                                "OP_REST_STORAGE = NULL, OP_REST_PENALTY = NULL where DEPOSIT_ID = %1")
                     .arg(contract));
    PercCalc::scClearCache(contract);
    PercCalc(contract, nullptr).getDebt(kDebtDay.addDays(10), false, false);
    EXPECT_EQ(count(stored), 1);
    EXPECT_EQ(tableRows(restsSql), byThePayment);
}

// A new payment's services rows reach the database once each, written by the save with the price, date
// and operation they are kept with: while the user types nothing is written (no row under -1, no log
// row, no key drawn), a row priced 0.00 is never written, and a save undone back to its point leaves the
// rows and a typed price for the next OK. The rows take the date the operation has when it is saved, and
// keys in the order the list shows them.
TEST_F(OperationPaymentTest, EachServicesRowIsWrittenOnceByTheSave) {
    // Three kinds of price: one that follows the sum, a fixed one that gets overtyped, and a zero
    // one that is shown but must not be stored.
    newService(QStringLiteral("Оцінка"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true, 91);
    newService(QStringLiteral("Довідка"), astOP_PAY, QStringLiteral("5"), true, 92);
    newService(QStringLiteral("Безкоштовно"), astOP_PAY, QStringLiteral("0"), true, 94);
    const int contract = newPaymentContract();
    // The suite's database keeps the log rows of earlier tests: those of this one are the rows added.
    const auto logged = [] {
        // Sorted by the text and not by the time of writing, so the expected log lines stand in
        // alphabetical order, unlike the rows' keys.
        return tableRows(QStringLiteral("select LOG_TYPE, LOG_INFO from LOG where LOG_TABLE = 'ADD_SERVICES' "
                                        "order by LOG_INFO"))
            .split(u';', Qt::SkipEmptyParts);
    };
    const QStringList loggedBefore = logged();
    const auto lastKey = [] {
        // A step of 0 reads the generator without moving it, so the check itself does not use up a
        // key.
        return scalar(QStringLiteral("select gen_id(GEN_ADD_SERVICES_ID, 0) as V from rdb$database")).toInt();
    };
    const int keyBefore = lastKey();

    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(100.00);
    // The second sum must reprice the first service: 117.00 * 0.01 = 1.17, shown as 117. The total
    // is then 117 + 750 + 0 = 867.
    p->setSum(117.00);
    // The rows follow the operation's date to the save.
    const DateTime day = kDebtDay.addDays(1);
    p->setDate(day);
    data::Dataset& rows = p->services()->rows();
    ASSERT_TRUE(rows.locate(QStringLiteral("NAME"), QStringLiteral("Довідка")));
    rows.edit();
    // A price typed over the formula's 5.00. From here on it is the user's value, and it must
    // outlive the failed save.
    rows.fieldByName(QStringLiteral("PRICE")).setValue(750);
    rows.post();
    const QString shown = QStringLiteral("Оцінка:117 Довідка:750 Безкоштовно:0");
    EXPECT_EQ(shownServices(*p->services()), shown);
    EXPECT_EQ(p->services()->getTotal(false), 867) << "the footer's total";
    EXPECT_EQ(p->operationTotal(), 11700 + 867);
    // Read through the payment's own transaction, because rows written there but not committed
    // would be invisible to any other.
    const core::Variant underNew =
        scalar(QStringLiteral("select count(*) as V from ADD_SERVICES where ID_OBJ = -1"), p->transaction());
    EXPECT_EQ(underNew.toInt(), 0) << "nothing is written while the user types";
    EXPECT_EQ(logged(), loggedBefore);
    EXPECT_EQ(lastKey(), keyBefore) << "no key is drawn for a row while it is only shown";

    // Throws from inside the save to force a return to its starting point. The same object is then
    // saved again with an empty hook, as a user would press OK once more.
    p->beforeReceipt = [] { throw core::Exception(QStringLiteral("injected")); };
    EXPECT_EQ(errorText([&] { p->save(); }), QStringLiteral("injected"));
    EXPECT_FALSE(p->isSaved());
    EXPECT_EQ(shownServices(*p->services()), shown) << "the rows and the typed price stay";
    EXPECT_EQ(logged(), loggedBefore);

    p->beforeReceipt = [] {};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    const int op = p->savedOpId();
    EXPECT_EQ(storedServices(op), QStringLiteral("Оцінка:117 Довідка:750"));
    // Filled in two steps: the operation goes in here, and the %2 left over takes the date in the
    // next line.
    const QString onTheDay = QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and DATA = %2").arg(op);
    EXPECT_EQ(count(onTheDay.arg(lit(day))), 2);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = -1")), 0);
    EXPECT_EQ(
        tableRows(QStringLiteral("select NAME from ADD_SERVICES where ID_OBJ = %1 order by ID").arg(op)),
        QStringLiteral("Оцінка;Довідка"));
    // One log row per stored row, as the database logs a row added with its values.
    QStringList added = logged();
    // Takes out one entry per earlier row and not all equal ones, so a repeated log line still
    // counts as new.
    for (const QString& row : loggedBefore) added.removeOne(row);
    EXPECT_EQ(added.join(u';'), QStringLiteral("1,Услуга \"Довідка\", объект ID %1, цена 7.50;"
                                               "1,Услуга \"Оцінка\", объект ID %1, цена 1.17")
                                    .arg(op));
    EXPECT_FALSE(rows.active()) << "the list lets its rows go with the commit, as a stored list does";
}

// What the user adds by the picker and removes by the list's button before the save is what the save
// stores, each row with its own key: rows without a key in memory must not be taken for one another.
TEST_F(OperationPaymentTest, ServicesAddedAndRemovedBeforeTheSaveAreStoredAsShown) {
    newService(QStringLiteral("Оцінка"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true, 91);
    newService(QStringLiteral("Довідка"), astOP_PAY, QStringLiteral("5"), true, 92);
    // The false keeps this service out of the list until it is picked, unlike the two before it.
    const int picked = newService(QStringLiteral("Пакування"), astOP_PAY, QStringLiteral("3"), false, 93);
    const int contract = newPaymentContract();

    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(117.00);
    AddServices& services = *p->services();
    // Added twice on purpose: two rows alike in everything but a key that neither has yet are the
    // hardest to keep apart.
    services.addService(picked, QStringLiteral("Пакування"));
    services.addService(picked, QStringLiteral("Пакування"));
    data::Dataset& rows = services.rows();
    // The deletion works on the current row, so the cursor has to be moved to the row first.
    ASSERT_TRUE(rows.locate(QStringLiteral("NAME"), QStringLiteral("Оцінка")));
    services.deleteService();
    EXPECT_EQ(shownServices(services), QStringLiteral("Довідка:500 Пакування:300 Пакування:300"));
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = -1")), 0);

    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    const int op = p->savedOpId();
    EXPECT_EQ(storedServices(op), QStringLiteral("Довідка:500 Пакування:300 Пакування:300"));
    // Three different keys for three rows prove that the two equal services were stored as
    // separate rows.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(distinct ID) as V from ADD_SERVICES where ID_OBJ = %1").arg(op))
            .toInt(),
        3);
}

TEST_F(OperationPaymentTest, AStoredOperationIsNotChangedByAnAgent) {
    const int contract = newPaymentContract();
    const int last = newOperation(contract, {.date = kStart.addDays(10), .perc = 100});
    login(false);
    auto p = payment();
    p->open(contract, last, DateTime(), nullptr);
    p->setSum(3);
    // Taken after the agent's input, so the picture covers the save alone. The refusal comes as a
    // result and not as an exception.
    const QString before = tablesPicture();
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_EQ(tablesPicture(), before);
}

// Another workstation holds the day's cash order: the save fails at once, stores nothing, and goes
// through once that workstation is done.
TEST_F(OperationPaymentTest, ADayOrderHeldElsewhereStopsTheSaveWhole) {
    const int first = newPaymentContract();
    auto p = payment();
    p->open(first, -1, kDebtDay, nullptr);
    p->setSum(50.00);
    // This payment creates the day's order. Without it there would be no WARRANTES row for the
    // other transaction to hold.
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);

    const int contract = newPaymentContract();
    auto q = payment();
    q->open(contract, -1, kDebtDay, nullptr);
    q->setSum(60.00);
    auto other = udb::createTransaction(&testDb().db());
    other->start();
    // Sets the sum to itself: the value stays, but the row is held by the open transaction until
    // that one ends.
    udb::execSql(QStringLiteral("update WARRANTES set W_SUM = W_SUM where W_DATE = '%1'")
                     .arg(core::formatDateTime(QStringLiteral("yyyy-mm-dd"), kDebtDay)),
                 other.get());
    const QString before = tablesPicture();
    EXPECT_THROW(q->save(), core::Exception);
    EXPECT_EQ(tablesPicture(), before);
    EXPECT_EQ(q->sum(), 6000);
    // Ending the other transaction releases the order, and the same payment with its sum still in
    // place can be saved. The single operation counted at the end shows that the failed attempt
    // left no row.
    other->rollback();
    EXPECT_EQ(q->save(), OperationPayment::SaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
}

// Eleven services: the keys order as texts, so "10_" comes before "1_".
TEST_F(OperationPaymentTest, ServicesReachTheReceiptInTheOrderOfTheirKeys) {
    // Eleven is the smallest count that gives a two-digit index, 10, and so makes text order
    // differ from numeric order.
    for (int i = 0; i < 11; ++i) {
        newService(QStringLiteral("Послуга %1").arg(i), astOP_PAY, QString::number(i + 1), true, 100 + i);
    }
    const int contract = newPaymentContract();
    RecordingRegister fr;
    fr.date = kDebtDay;
    auto p = payment();
    p->open(contract, -1, kDebtDay, &fr);
    p->setSum(100.00);
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    QStringList keys;
    // Keeps the part of the key before the underscore, the index, and pairs it with the name.
    // "10_" sorts before "1_" because the digit 0 comes before the underscore.
    for (const auto& [key, line] : fr.services) keys << key.section(u'_', 0, 0) + u':' + line.name;
    EXPECT_EQ(keys.mid(0, 3), (QStringList{QStringLiteral("0:Послуга 0"), QStringLiteral("10:Послуга 10"),
                                           QStringLiteral("1:Послуга 1")}));
    // The services do not enter this call: the 100.00 is split into 80.00 interest and 20.00
    // penalty, with nothing for the other two parts.
    EXPECT_EQ(fr.calls, QStringList{QStringLiteral("pay 0 0 8000 2000")});
}

// The receipt over a serial line: 670.00 paid as principal, interest and penalty, 700.00 in cash.
TEST_F(OperationPaymentTest, APaymentPrintsItsReceiptOnTheRegister) {
    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    forms.payCash = 70000;
    KassRegister::FiscalRegister::setDialogs(&forms);
    // The dialogs are set for the class and not for one register, and they point at a local
    // object. This guard is declared after the forms, so it runs first and no pointer to a
    // destroyed object remains.
    const auto back = qScopeGuard([] { KassRegister::FiscalRegister::setDialogs(nullptr); });
    KassRegister::FRMariya fr;
    frtest::openOnSimulator(fr, sim);

    const DateTime day = DateTime::encode(2026, 3, 15);  // the register's date
    // The payment falls on the register's own date, so the date question does not arise, and the
    // contract starts twenty days earlier to build up 150.00 interest and 20.00 penalty.
    const int contract = newPaymentContract(
        {.set = QStringLiteral("PENALTY_DAYS = 20, DEPOSIT_PERC = 1500, PENALTY_PERC = 200"),
         .start = day.addDays(-20),
         .number = QStringLiteral("7.26.3")});
    auto p = payment();
    p->open(contract, -1, day, &fr);
    p->setSum(670.00);
    // Drops the exchange made while opening the register, leaving the log with what the save
    // sends.
    sim.clearLog();
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    const QStringList log = sim.log();
    const QString all = log.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("FINFДог.N 7.26.3"))) << all.toStdString();
    // Stops the test if the count is wrong, since the lines are then read by index. 670.00 splits
    // into 500.00 + 150.00 + 20.00, and no storage line is printed.
    ASSERT_EQ(forms.paymentLines.size(), 3u);
    EXPECT_EQ(forms.paymentLines[0].name, QStringLiteral("ОСН.СУМА"));
    EXPECT_EQ(forms.paymentLines[0].sum, 50000);
    EXPECT_EQ(forms.paymentLines[1].sum, 15000);
    EXPECT_EQ(forms.paymentLines[2].sum, 2000);
    // The cash given and the change the register works out from it.
    const auto comp =
        std::find_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); });
    // Must hold before the iterator is used in the next check.
    ASSERT_NE(comp, log.end());
    // The closing command ends with the cash given, 700.00 in hundredths padded to ten digits, and
    // not with the 670.00 due.
    EXPECT_TRUE(comp->endsWith(QStringLiteral("0000070000"))) << comp->toStdString();
    EXPECT_EQ(70000 - (forms.paymentLines[0].sum + forms.paymentLines[1].sum + forms.paymentLines[2].sum),
              3000);
}

}  // namespace
