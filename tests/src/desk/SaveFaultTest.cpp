// The fault matrix of the saves that store money and print a receipt, run over each such dialog.

#include <gtest/gtest.h>

#include <memory>

#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/SaveFaults.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// The parameter is a name that picks the dialog in the test body. Both dialog classes are nested,
// so they have a member's access to the fixture they take by reference, and runFaultMatrix() can
// drive either one through the SaveDialog overrides.
class SaveFaultTest : public EditorSuite, public ::testing::WithParamInterface<const char*> {
protected:
    class ContractDialog;
    class PaymentDialog;
};

// A new contract of two items and a service, issued on the register under the detailed cash method.
class SaveFaultTest::ContractDialog : public SaveDialog {
public:
    explicit ContractDialog(SaveFaultTest& suite) : suite_(suite) {
        // The service's price is given as text in whole units, while the checks below read
        // hundredths: "25" comes back as "Оцінка:2500".
        plantContractFaults();
        newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"), true, 91);
    }
    std::vector<SaveFault> faults() const {
        // Only "advance" sets beforeCounter. expectAsBefore() reads that flag to decide whether
        // the number counter may have moved, so a new fault that strikes ahead of the counter
        // needs it too.
        std::vector<SaveFault> all = {
            {.name = "advance", .session = QStringLiteral("advance"), .beforeCounter = true},
            {.name = "contract", .session = QStringLiteral("contract")},
            {.name = "items", .session = QStringLiteral("items")},
            {.name = "services", .session = QStringLiteral("services")},
            {.name = "cash orders", .session = QStringLiteral("warrant")},
        };
        for (SaveFault& f : receiptFaults()) all.push_back(std::move(f));
        return all;
    }
    // The baselines are read after the editor is filled, so whatever filling does to the tables is
    // already in them. If open() runs again, the new editor is built before the assignment
    // destroys the old one.
    void open(RecordingRegister& fr) override {
        fr.date = kStart;
        editor_ = suite_.filled(kStart, &fr);
        number_ = editor_->number();
        counter_ = counter();
        contracts_ = contracts();
    }
    bool save() override { return editor_->save() == ContractEditor::SaveResult::Saved; }
    fb::Transaction* transaction() override { return editor_->transaction(); }
    void setBeforeReceipt(std::function<void()> hook) override { editor_->beforeReceipt = std::move(hook); }
    QString tables() override { return contractTables(); }
    QString lostReceipt() override {
        return QStringLiteral("Фискальный чек напечатан, но договор не сохранён");
    }
    void leave() override { editor_->leave(); }
    QString receiptNumber() override { return number_; }
    // 800.00 lent less the service's 25.00.
    QString receiptSum() override { return QStringLiteral("775.00"); }
    ui::ScriptedDialogs& boxes() override { return suite_.boxes; }
    // Reads the number back by the saved contract's id, so it shows what the table holds and not
    // what the editor displays. It needs a save that succeeded.
    QString storedNumber() override {
        return scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                          .arg(editor_->savedContractId()))
            .toText();
    }
    // The counter is the one thing a failed save may leave changed. With 7 at open(), a failure in
    // "advance" must leave 7 and a failure in "items" must leave 8, while the editor still shows
    // the number it had.
    void expectAsBefore(const SaveFault& f) override {
        EXPECT_EQ(counter(), counter_ + (f.beforeCounter ? 0 : 1));
        EXPECT_TRUE(editor_->contract()->isNew());
        EXPECT_EQ(editor_->number(), number_);
        // In hundredths: 800.00 lent.
        EXPECT_EQ(editor_->depositSum(), 80000);
        EXPECT_EQ(shownServices(*editor_->services()), QStringLiteral("Оцінка:2500"));
        EXPECT_TRUE(editor_->services()->isRecalcEnabled());
    }
    void expectStoredOnce() override {
        // Counts the whole table against the baseline, so a row left by the failed attempt would
        // make it two more, not one.
        EXPECT_EQ(contracts(), contracts_ + 1);
        EXPECT_EQ(count(QStringLiteral("SUBJECTS where ID_CONTRACT = %1").arg(editor_->savedContractId())),
                  2);
        EXPECT_EQ(storedServices(editor_->savedContractId(), astCONTRACT), QStringLiteral("Оцінка:2500"));
    }

private:
    int counter() const {
        return scalar(QStringLiteral("select ORDER_NUM_AUTOINC as V from DIR_FILIAL where ID = %1")
                          .arg(suite_.branch))
            .toInt();
    }
    static int contracts() { return count(QStringLiteral("PENALTY_CONTRACTS")); }

    // Not owned. The dialog is a local of the test body, so the fixture outlives it.
    SaveFaultTest& suite_;
    std::unique_ptr<ContractEditor> editor_;
    QString number_;
    int counter_ = 0;
    int contracts_ = 0;
};

// A closing payment of the whole debt with three services.
class SaveFaultTest::PaymentDialog : public SaveDialog {
public:
    // The two astOP_PAY services must stay out of a closing payment. They would come to 11.80
    // (1180.00*0.01) and 5.00, yet the expected receipt is 1180.00 + 3.00 and only the astCLOSE
    // service is expected in the table.
    explicit PaymentDialog(SaveFaultTest& suite) : suite_(suite) {
        plantFaults();
        newService(QStringLiteral("Оцiнка"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true, 91);
        newService(QStringLiteral("Довiдка"), astOP_PAY, QStringLiteral("5"), true, 92);
        newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("3"), true, 93);
    }
    std::vector<SaveFault> faults() {
        std::vector<SaveFault> all = {
            {.name = "insert", .session = QStringLiteral("insert")},
            {.name = "services", .session = QStringLiteral("services")},
            {.name = "closing", .session = QStringLiteral("closing")},
        };
        for (SaveFault& f : receiptFaults()) all.push_back(std::move(f));
        const int steps = warrantSteps();
        // With no steps the loop below would add nothing and the cash orders would go untested
        // without a word.
        EXPECT_GT(steps, 0);
        // One fault for each write, counted from 1: three writes give "cash order 1" to "cash
        // order 3", with at set to 1, 2 and 3.
        for (int i = 1; i <= steps; ++i) {
            all.push_back(
                {.name = "cash order " + std::to_string(i), .session = QStringLiteral("warrant"), .at = i});
        }
        return all;
    }
    void open(RecordingRegister& fr) override {
        fr.date = kDebtDay;
        // A fresh contract for each open(), so the full debt is there to be paid whatever earlier
        // cases stored.
        contract_ = newPaymentContract();
        payment_ = suite_.payment();
        payment_->open(contract_, -1, kDebtDay, &fr);
        payment_->setSum(1180.00);
        // Taken after the sum is entered, so it pictures the dialog as it stands just before OK.
        shown_ = shownServices(*payment_->services());
    }
    bool save() override {
        // Assigned, not appended: each attempt starts with exactly one Yes, and an answer left
        // unused by a failed attempt is dropped.
        suite_.boxes.answers = {ui::ModalResult::Yes};
        return payment_->save() == OperationPayment::SaveResult::Saved;
    }
    fb::Transaction* transaction() override { return payment_->transaction(); }
    void setBeforeReceipt(std::function<void()> hook) override { payment_->beforeReceipt = std::move(hook); }
    QString tables() override { return tablesPicture(); }
    QString lostReceipt() override {
        return QStringLiteral("Фискальный чек напечатан, но операция не сохранена:\n\n");
    }
    void leave() override { payment_->leave(); }
    QString receiptNumber() override { return payment_->contractNumber().trimmed(); }
    // The whole debt and the closing's service of 3.00.
    QString receiptSum() override { return QStringLiteral("1183.00"); }
    ui::ScriptedDialogs& boxes() override { return suite_.boxes; }
    QString storedNumber() override { return payment_->contractNumber().trimmed(); }
    void expectAsBefore(const SaveFault&) override {
        EXPECT_EQ(payment_->sum(), 118000);
        EXPECT_EQ(shownServices(*payment_->services()), shown_) << "the dialog's services stay";
        EXPECT_FALSE(payment_->isSaved());
    }
    void expectStoredOnce() override {
        // Filtered by this case's own contract, so the trial payment in warrantSteps() and earlier
        // cases don't count.
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract_)), 1);
        EXPECT_EQ(storedServices(payment_->savedOpId()), QStringLiteral("Закриття:300"));
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = -1")), 0);
    }

private:
    // How many cash-order writes a closing payment makes.
    int warrantSteps() {
        const int contract = newPaymentContract();
        auto p = suite_.payment();
        p->open(contract, -1, kDebtDay, nullptr);
        p->setSum(1180.00);
        suite_.boxes.answers = {ui::ModalResult::Yes};
        setFault(QStringLiteral("count"));
        EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        const int steps = warrantWrites();
        // Replaces the "count" session before the cases begin.
        setFault(QString());
        return steps;
    }

    SaveFaultTest& suite_;
    int contract_ = 0;
    std::unique_ptr<OperationPayment> payment_;
    QString shown_;
};

// Each step of the save made to fail: nothing is stored, at most the receipt of the commit case is
// closed, the dialog's input stays, and the next OK stores everything once with one receipt.
TEST_P(SaveFaultTest, AFailureAtAnyStepLeavesTheDatabaseAndTheDialogAsTheyWere) {
    // GetParam() is a const char*, so it is wrapped in std::string to compare text and not
    // addresses. Any other name falls through to the payment.
    if (std::string(GetParam()) == "contract") {
        // Declared before the dialog, so it is in place when the dialog is built and is destroyed
        // after it.
        const cashtest::ScopedCalculationMethod method(CalculationMethod::Detail);
        ContractDialog dialog(*this);
        runFaultMatrix(dialog, dialog.faults());
    } else {
        PaymentDialog dialog(*this);
        runFaultMatrix(dialog, dialog.faults());
    }
}

// A name added here needs its own branch in the test body, or it would run the payment again.
INSTANTIATE_TEST_SUITE_P(Dialogs, SaveFaultTest, ::testing::Values("contract", "payment"));

}  // namespace
