// A receipt that printed for a save whose commit then failed: the dialog keeps the receipt's sums and
// number, a retry stores exactly what it printed or nothing, and leaving tells the receipt's own sum.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <functional>
#include <memory>

#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/SaveFaults.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class PrintedReceiptTest : public EditorSuite {
protected:
    void SetUp() override {
        EditorSuite::SetUp();
        plantFaults();
    }
    // A save whose commit fails after the register closed its receipt: the receipt stands.
    template <class Dialog>
    void printWithoutCommit(Dialog& dialog) {
        dialog.beforeReceipt = [&] { markCommitFault(dialog.transaction(), true); };
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_THROW(dialog.save(), ReceiptWithoutSave);
        if (dialog.transaction()->inTransaction()) markCommitFault(dialog.transaction(), false);
        dialog.beforeReceipt = [] {};
        boxes.shown.clear();
    }
    // A service of the event priced at the formula while the test lives.
    static auto activeService(const QString& name, int event, const QString& formula) {
        const int id = newService(name, event, formula, true, 91);
        return qScopeGuard([id] {
            udb::execSql(QStringLiteral("update DIR_ADD_SERVICES set IS_ACTIVE = 0 where ID = %1").arg(id));
        });
    }
    static QString operationsOf(int contract) {
        return tableRows(QStringLiteral("select OP_SUM, OP_STORAGE_SUM, OP_PERC_SUM, OP_PENALTY_SUM from "
                                        "PENALTY_OPERATIONS where DEPOSIT_ID = %1 order by OP_ID")
                             .arg(contract));
    }
};

struct LeaveCase {
    const char* name;
    enum Kind { Repayment, Increase, Loan } kind;
    QString told;  // the sum told, as the register's payment window totals the receipt
};

// Left after the receipt printed, the dialog tells in a box the sum the receipt came to (never below 0,
// an increase's or a loan's services counted in) and the contract number it names.
TEST_F(PrintedReceiptTest, LeavingTellsTheSumAndNumberTheReceiptPrinted) {
    const auto increaseFee = activeService(QStringLiteral("Оформлення"), astOP_INC, QStringLiteral("5"));
    const auto loanFee = activeService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"));
    const LeaveCase cases[] = {
        {.name = "a repayment", .kind = LeaveCase::Repayment, .told = QStringLiteral("670.00")},
        {.name = "an increase of 250.00 less its fee of 5.00",
         .kind = LeaveCase::Increase,
         .told = QStringLiteral("245.00")},
        {.name = "a loan of 800.00 less its fee of 25.00",
         .kind = LeaveCase::Loan,
         .told = QStringLiteral("775.00")},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRegister fr;
        fr.date = kDebtDay;
        QString number;
        std::function<void()> leave;
        std::unique_ptr<OperationPayment> p;
        std::unique_ptr<ContractEditor> e;
        if (c.kind == LeaveCase::Loan) {
            e = filled(kDebtDay, &fr);
            number = e->number();
            printWithoutCommit(*e);
            leave = [&] { e->leave(); };
        } else {
            const int contract = newPaymentContract();
            p = payment();
            p->open(contract, -1, kDebtDay, &fr);
            if (c.kind == LeaveCase::Increase) p->setKind(okINCREASE);
            p->setSum(c.kind == LeaveCase::Increase ? 250.00 : 670.00);
            number = p->contractNumber().trimmed();
            printWithoutCommit(*p);
            leave = [&] { p->leave(); };
        }
        ASSERT_EQ(fr.receipts, 1);
        leave();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
        const QString unsaved = c.kind == LeaveCase::Loan ? QStringLiteral("договор не сохранён.")
                                                          : QStringLiteral("операция не сохранена.");
        EXPECT_EQ(
            boxes.shown[0].text,
            QStringLiteral("Фискальный чек на сумму %1 по договору %2 напечатан, но ").arg(c.told, number) +
                unsaved);
    }
}

// Once the receipt printed, nothing the cashier does changes the money or the number it names, and the
// retry stores them as printed, with no second receipt.
TEST_F(PrintedReceiptTest, TheMoneyAndTheNumberStayAsTheReceiptPrintedThem) {
    RecordingRegister fr;
    fr.date = kDebtDay;
    {
        SCOPED_TRACE("a repayment");
        const int contract = newPaymentContract();
        auto p = payment();
        p->open(contract, -1, kDebtDay, &fr);
        p->setSum(670.00);
        printWithoutCommit(*p);
        ASSERT_TRUE(p->moneyFixed());
        const DebtSums printed = p->opSums();
        p->setSum(100.00);
        p->setKind(okCLOSE);
        p->setDate(kDebtDay.addDays(3));
        p->setIncludeCurDay(false);
        EXPECT_EQ(p->sum(), 67000);
        EXPECT_EQ(p->kind(), okREPAY);
        EXPECT_EQ(p->opDate(), kDebtDay);
        EXPECT_TRUE(p->includeCurDay());
        EXPECT_EQ(QStringLiteral("pay %1 %2 %3 %4")
                      .arg(p->opSums().base)
                      .arg(p->opSums().storage)
                      .arg(p->opSums().perc)
                      .arg(p->opSums().penalty),
                  fr.calls.back());
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        EXPECT_EQ(operationsOf(contract), QStringLiteral("%1,%2,%3,%4")
                                              .arg(printed.base)
                                              .arg(printed.storage)
                                              .arg(printed.perc)
                                              .arg(printed.penalty));
    }
    {
        SCOPED_TRACE("a loan");
        auto e = filled(kDebtDay, &fr);
        printWithoutCommit(*e);
        ASSERT_TRUE(e->receiptFixed());
        const QString number = e->number();
        e->setNumber(QStringLiteral("99.24.99"));
        e->setDepositSum(10000);
        EXPECT_EQ(e->number(), number);
        EXPECT_EQ(e->depositSum(), 80000);
        ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
        EXPECT_EQ(
            tableRows(QStringLiteral("select C.CONTRACT_NUM, D.DEPOSIT_SUM from PENALTY_CONTRACTS C join "
                                     "PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID where "
                                     "C.CONTRACT_ID = %1")
                          .arg(e->savedContractId())),
            number + QStringLiteral(",80000"));
    }
    EXPECT_EQ(fr.receipts, 2) << "one receipt each";
}

// The retry finds the contract changed at another workstation since the receipt: the receipt's split
// would no longer be the debt's, so nothing is stored, again and again, and leaving tells the receipt.
TEST_F(PrintedReceiptTest, ARetryMeetingAChangedContractStoresNoOtherSplit) {
    const int contract = newPaymentContract();
    RecordingRegister fr;
    fr.date = kDebtDay;
    auto p = payment();
    p->open(contract, -1, kDebtDay, &fr);
    p->setSum(670.00);
    printWithoutCommit(*p);
    const QString printed = fr.calls.back();
    const DebtSums split = p->opSums();

    Workstation other(testDb().path());
    auto q = other.payment();
    q->open(contract, -1, kDebtDay, nullptr);
    q->setSum(100.00);
    ASSERT_EQ(q->save(), OperationPayment::SaveResult::Saved);
    const QString stored = operationsOf(contract);

    for (int retry = 1; retry <= 2; ++retry) {
        SCOPED_TRACE(retry);
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text,
                  QStringLiteral("Договор изменён на другом рабочем месте после печати фискального чека. "
                                 "Операцию по этому чеку сохранить нельзя: суммы чека уже не соответствуют "
                                 "долгу."));
        boxes.shown.clear();
        EXPECT_EQ(operationsOf(contract), stored) << "nothing of the retry is written";
        EXPECT_TRUE(p->moneyFixed());
        EXPECT_EQ(p->sum(), 67000);
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                      .arg(p->opSums().base)
                      .arg(p->opSums().storage)
                      .arg(p->opSums().perc)
                      .arg(p->opSums().penalty),
                  QStringLiteral("%1 %2 %3 %4")
                      .arg(split.base)
                      .arg(split.storage)
                      .arg(split.perc)
                      .arg(split.penalty))
            << "the split stays the printed one";
    }
    EXPECT_EQ(fr.receipts, 1);
    EXPECT_EQ(fr.calls.back(), printed);
    p->leave();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Фискальный чек на сумму 670.00 по договору ")))
        << boxes.shown[0].text.toStdString();
}

}  // namespace
