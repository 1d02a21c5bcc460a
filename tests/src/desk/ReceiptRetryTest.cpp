// A save whose receipt printed but which did not commit, retried over a serial line: the register
// prints one receipt in all, never cancels it, and the stored contract carries the receipt's number.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>
#include <algorithm>

#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/SaveFaults.h"
#include "tests/support/RegisterSimulator.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// Both kinds of case open their dialog on this day, so the document's date matches the register's.
const DateTime kRegisterDay = DateTime::encode(2026, 3, 15);  // the simulator's date

// Runs the real FRMariya driver against the simulator, so the checks read the commands that went
// over the line rather than calls recorded by a stub.
class ReceiptRetryTest : public EditorSuite {
protected:
    void SetUp() override {
        EditorSuite::SetUp();
        plantFaults();
        forms.payCash = 0;
        KassRegister::FiscalRegister::setDialogs(&forms);
        frtest::openOnSimulator(fr, sim);
    }
    void TearDown() override {
        // The dialogs pointer is static and outlives the test, so it is cleared before the forms
        // member it points to is destroyed.
        KassRegister::FiscalRegister::setDialogs(nullptr);
        EditorSuite::TearDown();
    }

    // Members are destroyed in reverse order, so the driver goes before the forms and the
    // simulator it was opened on.
    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    KassRegister::FRMariya fr;
};

// With Commit the receipt closes and the database then refuses the commit; with LostReply the
// close command gets no answer, so the driver cannot tell whether the receipt closed.
enum class Fault { Commit, LostReply };

TEST_F(ReceiptRetryTest, ARetryCommitsWithoutASecondReceipt) {
    const struct {
        const char* name;
        bool contract;  // a new contract's loan receipt; else a payment's
        Fault fault;
    } cases[] = {
        {"payment, the commit failing", false, Fault::Commit},
        {"payment, the close reply lost", false, Fault::LostReply},
        {"new contract, the commit failing", true, Fault::Commit},
        {"new contract, the close reply lost", true, Fault::LostReply},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ContractEditor> editor;
        std::unique_ptr<OperationPayment> payment;
        if (c.contract) {
            editor = filled(kRegisterDay, &fr);
        } else {
            // Starting 20 days back puts the register's day at the end of the default 20-day term:
            // the debt is 1180.00, and the 670.00 below pays part of it.
            const int contract = newPaymentContract(
                {.start = kRegisterDay.addDays(-20), .number = QStringLiteral("7.26.%1").arg(++n)});
            payment = this->payment();
            payment->open(contract, -1, kRegisterDay, &fr);
            payment->setSum(670.00);
        }
        fb::Transaction* transaction = c.contract ? editor->transaction() : payment->transaction();
        // The commit trigger reads its flag from the dialog's own transaction, so the flag is set
        // from inside the save, once that transaction is running.
        const std::function<void()> hook = [&] {
            if (c.fault == Fault::Commit) markCommitFault(transaction, true);
        };
        if (c.contract)
            editor->beforeReceipt = hook;
        else
            payment->beforeReceipt = hook;
        if (c.fault == Fault::LostReply) sim.script(QStringLiteral("COMP"), frsim::Script{.silent = true});
        // Cleared once per case and not between the two saves, so the counts below cover the
        // failed attempt and the retry together.
        sim.clearLog();

        const auto save = [&] {
            // Each attempt needs its own Yes, so the answer is set again for the retry.
            boxes.answers = {ui::ModalResult::Yes};
            return c.contract ? editor->save() == ContractEditor::SaveResult::Saved
                              : payment->save() == OperationPayment::SaveResult::Saved;
        };
        EXPECT_ANY_THROW(save());
        // A transaction still open after the failed commit keeps the flag, which would make the
        // retry fail too.
        if (transaction->inTransaction()) markCommitFault(transaction, false);
        if (c.contract) {
            // Left in place, the hook would plant the commit fault again during the retry.
            editor->beforeReceipt = [] {};
            EXPECT_TRUE(editor->receiptFixed());
        } else {
            payment->beforeReceipt = [] {};
            EXPECT_TRUE(payment->moneyFixed());
        }
        ASSERT_TRUE(save());

        const QStringList log = sim.log();
        const auto comp =
            std::find_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); });
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); }), 1)
            << log.join(u'|').toStdString();
        // The search starts at the first close command, so a cancel sent before it is allowed.
        // With no close at all the range is empty and this passes; the count above catches that
        // case.
        EXPECT_TRUE(std::none_of(comp, log.end(), [](const QString& l) { return l.startsWith("CANC"); }))
            << "a receipt that may have closed is never cancelled";
        // A new contract's number is read back from the database, which ties the stored row to the
        // printed text.
        const QString number = c.contract
                                   ? scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS "
                                                           "where CONTRACT_ID = %1")
                                                .arg(editor->savedContractId()))
                                         .toText()
                                   : payment->contractNumber().trimmed();
        EXPECT_TRUE(log.join(u'|').contains(QStringLiteral("FINFДог.N ") + number))
            << log.join(u'|').toStdString();
        if (c.contract) {
            EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = '%1'").arg(number)), 1);
        } else {
            EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                                .arg(payment->contract()
                                         ->getContractValue(TPenaltyContractInfo::cCONTRACT_ID)
                                         .toInt())),
                      1);
        }
    }
}

}  // namespace
