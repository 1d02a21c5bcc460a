// Two workstations (two connections to one database) working one contract: every payment counted
// once, no contract closed while it owes, no change lost without a word.

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "kv_FbQueryGod.h"
#include "platform/fb/Transaction.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

const QString kChanged = QStringLiteral("Договор изменён на другом рабочем месте");
const QString kBusy = QStringLiteral(
    "Договор сейчас сохраняется на другом рабочем месте. Ничего не записано: повторите через несколько "
    "секунд.");

class TwoWorkstationsTest : public EditorSuite {
public:
    // For the cases' steps.
    using EditorSuite::editor;
    using PaymentSuite::boxes;
    using PaymentSuite::payment;

protected:
    // The day's money as the database holds it: the operations of the contract and the cash orders
    // of the day.
    static QString money(int contract) {
        return tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM, OP_PENALTY_SUM, OP_STORAGE_SUM from "
                                        "PENALTY_OPERATIONS where DEPOSIT_ID = %1 order by OP_ID")
                             .arg(contract)) +
               u'|' +
               tableRows(QStringLiteral("select W_SUM from WARRANTES where W_DATE = '%1' order by W_SUM")
                             .arg(kDebtDay.date().toString(Qt::ISODate)));
    }
    // A day's cash orders, received and paid out, as "receipts,expenses" in hundredths.
    static QString orders(DateTime day) {
        return tableRows(
            QStringLiteral("select coalesce(sum(iif(W_TYPE = 0, W_SUM, 0)), 0) as R, "
                           "coalesce(sum(iif(W_TYPE = 1, W_SUM, 0)), 0) as E from WARRANTES where "
                           "W_DATE = %1")
                .arg(lit(day)));
    }
    // The money the day's stored rows moved, counted from the rows themselves: what the operations and
    // services took in, and what the operations, the services and the day's new loans paid out.
    static QString moved(DateTime day) {
        const QString d = lit(day);
        const auto sum = [](const QString& sql) { return scalar(sql).toInt64(); };
        const qint64 in =
            sum(QStringLiteral("select coalesce(sum(iif(OP_SUM > 0, OP_SUM, 0) + OP_PERC_SUM + "
                               "OP_STORAGE_SUM + OP_PENALTY_SUM), 0) as V from PENALTY_OPERATIONS where "
                               "OP_DATE = %1")
                    .arg(d)) +
            sum(QStringLiteral("select coalesce(sum(PRICE), 0) as V from ADD_SERVICES where DATA = %1 and "
                               "PRICE > 0")
                    .arg(d));
        const qint64 out =
            sum(QStringLiteral("select coalesce(sum(-OP_SUM), 0) as V from PENALTY_OPERATIONS where "
                               "OP_DATE = %1 and OP_SUM < 0")
                    .arg(d)) +
            sum(QStringLiteral("select coalesce(sum(D.DEPOSIT_SUM), 0) as V from PENALTY_CONTRACTS C join "
                               "PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID where C.CONTRACT_DATE = "
                               "%1")
                    .arg(d)) -
            sum(QStringLiteral("select coalesce(sum(PRICE), 0) as V from ADD_SERVICES where DATA = %1 and "
                               "PRICE < 0")
                    .arg(d));
        return QStringLiteral("%1,%2").arg(in).arg(out);
    }
    static int payments(int contract) {
        return count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract));
    }
    // The warnings shown since the last call.
    QString warnings() {
        QStringList texts;
        for (const auto& s : boxes.shown) texts << s.text;
        boxes.shown.clear();
        return texts.join(u'|');
    }
    // A contract saved by the editor on the first day, with its items.
    int savedContract() {
        auto e = filled(kStart);
        EXPECT_EQ(e->save(), ContractEditor::SaveResult::Saved);
        return e->savedContractId();
    }
    int state(int contract) {
        return scalar(
                   QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(contract))
            .toInt();
    }
};

// What the first workstation saves while a payment dialog on the second stands open on the debt of
// before.
struct FirstSave {
    const char* name;
    std::function<void(TwoWorkstationsTest&, int contract)> save;
    qint64 secondSum;        // what the second dialog was about to pay; -1: the whole debt
    int debtAfter;           // the contract's debt once the first is stored, as the second then shows it
    bool withItems = false;  // a contract saved by the editor, with its items
};

TEST_F(TwoWorkstationsTest, ASecondPaymentOnTheDebtOfBeforeIsRefusedAndShowsTheFreshDebt) {
    const auto pay = [](double sum) {
        return [sum](TwoWorkstationsTest& t, int contract) {
            auto p = t.payment();
            p->open(contract, -1, kDebtDay, nullptr);
            p->setSum(sum);
            t.boxes.answers = {ui::ModalResult::Yes};
            ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        };
    };
    const FirstSave cases[] = {
        {.name = "the whole debt twice", .save = pay(1180.00), .secondSum = 118000, .debtAfter = 0},
        {.name = "the charges twice", .save = pay(180.00), .secondSum = 18000, .debtAfter = 100000},
        {.name = "an increase, then the whole debt of before",
         .save =
             [](TwoWorkstationsTest& t, int contract) {
                 auto p = t.payment();
                 p->open(contract, -1, kDebtDay, nullptr);
                 p->setKind(okINCREASE);
                 p->setSum(250.00);
                 ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
             },
         .secondSum = 118000,
         .debtAfter = 143000},
        {.name = "a raise of the loan in the editor, then the whole debt of before",
         .save =
             [](TwoWorkstationsTest& t, int contract) {
                 auto e = t.editor();
                 e->loadContract(contract, kDebtDay);
                 e->setDepositSum(125000);
                 ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
             },
         .secondSum = -1,
         .debtAfter = -1,
         .withItems = true},
    };
    Workstation other(testDb().path());
    int n = 0;
    for (const FirstSave& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = c.withItems ? savedContract()
                                         : newPaymentContract({.number = QStringLiteral("5.24.%1").arg(++n)});
        auto second = other.payment();
        second->open(contract, -1, kDebtDay, nullptr);
        const qint64 secondSum = c.secondSum >= 0 ? c.secondSum : second->debt().getTotal();
        const int debtBefore = second->debt().getTotal();
        second->setSum(static_cast<double>(secondSum) / 100.0);
        if (!c.withItems) ASSERT_EQ(debtBefore, 118000);

        c.save(*this, contract);
        const QString stored = money(contract);
        const int storedState = state(contract);
        warnings();
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_EQ(second->save(), OperationPayment::SaveResult::NotWritten);
        EXPECT_TRUE(warnings().contains(kChanged));
        EXPECT_EQ(money(contract), stored) << "nothing of the second is written";
        EXPECT_EQ(state(contract), storedState);
        EXPECT_FALSE(second->isSaved());
        if (c.debtAfter >= 0) EXPECT_EQ(second->debt().getTotal(), c.debtAfter) << "the fresh debt is shown";
        EXPECT_NE(second->debt().getTotal(), debtBefore);

        const int firstPayments = c.withItems ? 0 : 1;
        EXPECT_EQ(payments(contract), firstPayments) << "the first counted once, the second not at all";
        EXPECT_EQ(orders(kDebtDay), moved(kDebtDay)) << "the day's cash orders are the money moved";
        EXPECT_NE(orders(kDebtDay), QStringLiteral("0,0"));

        // Saved again on the fresh debt, a payment that no longer covers it leaves the contract open.
        if (second->sum() > 0 && second->debt().getTotal() > second->sum()) {
            boxes.answers = {ui::ModalResult::Yes};
            ASSERT_EQ(second->save(), OperationPayment::SaveResult::Saved);
            EXPECT_EQ(state(contract), storedState) << "not closed while it owes";
            EXPECT_EQ(payments(contract), firstPayments + 1) << "the re-save is counted once";
        }
        EXPECT_EQ(orders(kDebtDay), moved(kDebtDay));
        // The editor's raise moved the loan's own day.
        if (c.withItems) EXPECT_EQ(orders(kStart), moved(kStart));
    }
}

// The second save comes while the first holds the contract: it fails at once, says the contract is busy
// and keeps its input, writes nothing, and once the first has committed it refuses the debt of before.
TEST_F(TwoWorkstationsTest, ASaveWhileTheOtherHoldsTheContractFailsAndWritesNothing) {
    const int contract = newPaymentContract();
    Workstation other(testDb().path());
    auto first = payment();
    first->open(contract, -1, kDebtDay, nullptr);
    first->setSum(1180.00);
    auto second = other.payment();
    second->open(contract, -1, kDebtDay, nullptr);
    second->setSum(1180.00);

    QString during;
    bool secondSaved = true;
    first->beforeReceipt = [&] {
        const QString before = money(contract);
        warnings();
        boxes.answers = {ui::ModalResult::Yes};
        secondSaved = second->save() == OperationPayment::SaveResult::Saved;
        during = warnings();
        EXPECT_EQ(money(contract), before);
        EXPECT_EQ(second->sum(), 118000) << "the input stays";
        EXPECT_EQ(second->debt().getTotal(), 118000);
    };
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(first->save(), OperationPayment::SaveResult::Saved);
    EXPECT_FALSE(secondSaved);
    EXPECT_TRUE(during.contains(kBusy)) << during.toStdString();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);

    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(second->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_EQ(payments(contract), 1);
    EXPECT_EQ(second->debt().getTotal(), 0);
    EXPECT_EQ(orders(kDebtDay), moved(kDebtDay));

    // A refused save holds nothing: the first workstation changes the contract again at once.
    auto third = payment();
    third->open(contract, -1, kDebtDay, nullptr);
    EXPECT_NO_THROW(udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set NOTE = 'x' where CONTRACT_ID = %1").arg(contract)));
}

// The payment stores the rests after an earlier operation in its own commit. Another workstation
// holding that operation's row costs only those rests: the payment is saved whole and the next
// calculation finds them again.
TEST_F(TwoWorkstationsTest, AnEarlierOperationHeldElsewhereCostsThePaymentOnlyItsCheckpoint) {
    const int contract = newPaymentContract();
    const int earlier = newOperation(contract, {.date = kStart.addDays(5), .perc = 100});
    Workstation other(testDb().path());
    std::unique_ptr<fb::Transaction> holder = udb::createTransaction(&other.db);
    holder->start();
    udb::execSql(
        QStringLiteral("update PENALTY_OPERATIONS set OP_INFO = OP_INFO where OP_ID = %1").arg(earlier),
        holder.get());

    auto p = payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(12);
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    holder->rollback();
    EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 2);
    EXPECT_EQ(orders(kDebtDay), moved(kDebtDay));
    const QString rests =
        QStringLiteral("PENALTY_OPERATIONS where OP_ID = %1 and OP_REST_BASE is not null").arg(earlier);
    EXPECT_EQ(count(rests), 0);

    auto next = payment();
    next->open(contract, -1, kDebtDay, nullptr);
    next->setSum(1);
    EXPECT_EQ(next->save(), OperationPayment::SaveResult::Saved);
    EXPECT_EQ(count(rests), 1);
}

// What another workstation changes by hand in a contract's rows while a payment stands open on it.
struct RowChange {
    const char* name;
    const char* sql;       // %1 the contract; null: the contract's debt computed and its checkpoints stored
    bool refused;          // the debt or the state the split was made on is gone
    bool earlier = false;  // the contract holds an earlier payment
};

// The save reads the contract's rows under its lock: unchanged they serve as loaded at the opening,
// changed they are read again, and the payment stands on what they hold now.
TEST_F(TwoWorkstationsTest, AContractChangedSinceTheOpeningIsReadAgainUnderTheLock) {
    const RowChange cases[] = {
        {.name = "the interest rate doubled",
         .sql = "update PENALTY_DEPOSITS set DEPOSIT_PERC = 3000 where CONTRACT_ID = %1",
         .refused = true},
        {.name = "the storage fee raised",
         .sql = "update PENALTY_DEPOSITS set STORAGE_VAL = 150 where CONTRACT_ID = %1",
         .refused = true},
        {.name = "the contract put on sale",
         .sql = "update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1",
         .refused = true},
        {.name = "an earlier payment's interest part changed",
         .sql = "update PENALTY_OPERATIONS set OP_PERC_SUM = OP_PERC_SUM + 1000 where DEPOSIT_ID = %1",
         .refused = true,
         .earlier = true},
        {.name = "a note written to an earlier payment",
         .sql = "update PENALTY_OPERATIONS set OP_INFO = 'сверено' where DEPOSIT_ID = %1",
         .refused = false,
         .earlier = true},
        {.name = "an earlier payment's checkpoint stored by a debt computed elsewhere",
         .sql = nullptr,
         .refused = false,
         .earlier = true},
        {.name = "a note written",
         .sql = "update PENALTY_CONTRACTS set NOTE = 'залог осмотрен' where CONTRACT_ID = %1",
         .refused = false},
    };
    Workstation other(testDb().path());
    int n = 0;
    for (const RowChange& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract({.number = QStringLiteral("5.24.%1").arg(++n)});
        if (c.earlier) newOperation(contract, {.date = kStart.addDays(5), .perc = 100});
        auto p = payment();
        p->open(contract, -1, kDebtDay, nullptr);
        const int debtBefore = p->debt().getTotal();
        p->setSum(500.00);

        if (c.sql) {
            std::unique_ptr<fb::Transaction> change = udb::createTransaction(&other.db);
            change->start();
            udb::execSql(QString::fromUtf8(c.sql).arg(contract), change.get());
            change->commit();
        } else {
            PercCalc(contract, nullptr).getDebt(kDebtDay, false, false);
            ASSERT_EQ(
                count(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is not null")
                          .arg(contract)),
                1);
        }
        const QString stored = money(contract);
        const QString note =
            scalar(QStringLiteral("select NOTE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(contract))
                .toText();
        warnings();

        if (c.refused) {
            EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
            EXPECT_TRUE(warnings().contains(kChanged));
            EXPECT_EQ(money(contract), stored) << "nothing written";
            EXPECT_EQ(payments(contract), c.earlier ? 1 : 0);
            // The dialog shows what a dialog opened now shows.
            auto fresh = payment();
            fresh->open(contract, -1, kDebtDay, nullptr);
            EXPECT_EQ(p->debt(), fresh->debt());
        } else {
            EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
            EXPECT_EQ(warnings(), QString());
            EXPECT_EQ(payments(contract), c.earlier ? 2 : 1);
            EXPECT_EQ(p->debt().getTotal(), debtBefore);
        }
        EXPECT_EQ(scalar(QStringLiteral("select NOTE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                             .arg(contract))
                      .toText(),
                  note)
            << "the other's change stays";
        EXPECT_EQ(orders(kDebtDay), moved(kDebtDay));
    }
}

// Two managers edit one stored contract: the later save refuses, keeps its input and writes nothing;
// a payment that closed the contract meanwhile refuses an edit just the same.
TEST_F(TwoWorkstationsTest, TheLaterOfTwoEditsIsRefusedWithItsInputKept) {
    const int contract = savedContract();
    Workstation other(testDb().path());
    auto a = editor();
    a->loadContract(contract, kDebtDay);
    auto b = other.editor();
    b->loadContract(contract, kDebtDay);

    a->setNote(QStringLiteral("первый"));
    ASSERT_EQ(a->save(), ContractEditor::SaveResult::Saved);
    b->setNote(QStringLiteral("второй"));
    b->setDepositSum(90000);
    const QString before = contractTables();
    const QString refused = tolvtest::errorText([&] { b->save(); });
    EXPECT_TRUE(refused.startsWith(kChanged)) << refused.toStdString();
    EXPECT_EQ(contractTables(), before);
    EXPECT_EQ(b->note(), QStringLiteral("второй")) << "the input stays";
    EXPECT_EQ(
        scalar(QStringLiteral("select NOTE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(contract))
            .toText(),
        QStringLiteral("первый"));

    // Held by the other's open save, the row is busy: refused at once, the input kept.
    auto c = other.editor();
    c->loadContract(contract, kDebtDay);
    c->setNote(QStringLiteral("третий"));
    QString whileHeld;
    auto d = editor();
    d->loadContract(contract, kDebtDay);
    d->setNote(QStringLiteral("четвёртый"));
    c->beforeCommit = [&] { whileHeld = tolvtest::errorText([&] { d->save(); }); };
    ASSERT_EQ(c->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(whileHeld, kBusy);
    EXPECT_EQ(d->note(), QStringLiteral("четвёртый"));

    // Closed by a payment meanwhile.
    auto e = editor();
    e->loadContract(contract, kDebtDay);
    auto p = other.payment();
    p->open(contract, -1, kDebtDay, nullptr);
    p->setSum(static_cast<double>(p->debt().getTotal()) / 100.0);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
    e->setNote(QStringLiteral("после закрытия"));
    EXPECT_TRUE(tolvtest::errorText([&] { e->save(); }).startsWith(kChanged));
    EXPECT_EQ(payments(contract), 1);
    EXPECT_EQ(orders(kStart), moved(kStart)) << "the loan's day after the edits";
    EXPECT_EQ(orders(kDebtDay), moved(kDebtDay));
}

}  // namespace
