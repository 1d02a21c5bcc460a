// A charge paid ahead: a manager's forced change of an earlier payment leaves the interest owed below
// zero. A payment takes nothing for it and its orders hold what the client paid; the closing counts the
// credit against what the client pays, and its orders, its receipt and the cash book of its day hold the
// money that came in, under either calculation method.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"
#include "platform/core/Formats.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/src/desk/ServicesRows.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class ChargePaidAheadTest : public PaymentSuite {
protected:
    // A contract of 10,000.00 at 36 % for a 30-day term (120.00 a day), without storage, from the day.
    static int contractFrom(DateTime start, const QString& number) {
        return newPaymentContract(
            {.set =
                 QStringLiteral("PENALTY_DAYS = 30, DEPOSIT_PERC = 3600, PENALTY_PERC = 100, STORAGE_TYPE = "
                                "0, STORAGE_VAL = 0, STORAGE_SUM = 0"),
             .start = start,
             .depositSum = 1000000,
             .number = number});
    }
    // Interest of 1,200.00 owed on the tenth day is paid by 500.00 and 700.00 that day; the first payment
    // is then raised to 1,200.00 by a forced change: the second one leaves 700.00 paid ahead.
    int paidAhead(int contract, DateTime day) {
        for (const double sum : {500.00, 700.00}) {
            auto p = opened(contract, -1, day);
            p->setSum(sum);
            EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        }
        const int first = lastOperation(contract) - 1;
        auto edit = opened(contract, first, DateTime());
        EXPECT_TRUE(edit->offersForcedEdit());
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_TRUE(edit->confirmForcedEdit());
        edit->setSum(1200.00);
        EXPECT_EQ(edit->opSums(), (DebtSums{0, 120000, 0, 0, edit->opSums().debtDays}));
        EXPECT_EQ(edit->save(), OperationPayment::SaveResult::Saved);
        return first;
    }
    // The day's orders as "CODE=sum" with their foundations, in key order.
    static QString orders(DateTime day) {
        return tableRows(
            QStringLiteral("select D.CODE, W.W_SUM, W.CREDIT_SUM, W.PERC_SUM from WARRANTES W "
                           "join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES where W.W_DATE = %1 "
                           "order by W.ID")
                .arg(lit(day)));
    }
    static QString foundations(DateTime day) {
        return tableRows(
            QStringLiteral("select FOUNDATION from WARRANTES where W_DATE = %1 order by ID").arg(lit(day)));
    }
    // The cash book's totals of the day: received and paid out.
    static std::pair<qint64, qint64> book(DateTime day) {
        qint64 in = 0;
        qint64 out = 0;
        WarrantCalculationManager::getDayTotals(day, BranchKey(FilialsDir::scGetCurentFilialId()), in, out);
        return {in, out};
    }
};

TEST_F(ChargePaidAheadTest, APaymentTakesNothingForItAndTheClosingCountsIt) {
    const struct {
        CalculationMethod method;
        DateTime start;
        const char* number;
        // The payment's day and the closing's: each order's code, sum, principal and interest columns.
        QString paymentOrders, closingOrders;
        QString credit;  // the closing's foundation tells the credit
    } cases[] = {
        {CalculationMethod::Summary, DateTime::encode(2022, 2, 1), "7.22.1", "RECEIPT_DEPOSIT,10000,,",
         "RECEIPT_DEPOSIT,931880,,", "зачтена переплата: 7.22.1 — 581.20"},
        {CalculationMethod::Detail, DateTime::encode(2022, 5, 1), "7.22.2", "RECEIPT_DEPOSIT,10000,10000,",
         "RECEIPT_DEPOSIT,931880,931880,", "зачтена переплата процентов 581.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        cashtest::ScopedCalculationMethod method(c.method);
        const int contract = contractFrom(c.start, QString::fromLatin1(c.number));
        const DateTime tenth = c.start.addDays(9);
        paidAhead(contract, tenth);

        // The next day, not counted yet: 700.00 paid ahead; the payment of 100.00 is principal.
        const DateTime next = tenth.addDays(1);
        {
            // A loan increase meanwhile names the credit too.
            auto increase = opened(contract, -1, next);
            increase->setIncludeCurDay(false);
            increase->setKind(okINCREASE);
            increase->setSum(100.00);
            EXPECT_EQ(increase->labels().perc, QStringLiteral("переплата 700 (+0)"));
        }
        RecordingRegister fr;
        fr.date = next;
        auto p = opened(contract, -1, next, &fr);
        p->setIncludeCurDay(false);
        ASSERT_EQ(p->debt(), (DebtSums{1000000, -70000, 0, 0, p->debt().debtDays}));
        p->setSum(100.00);
        EXPECT_EQ(p->opSums(), (DebtSums{10000, 0, 0, 0, p->opSums().debtDays}));
        EXPECT_EQ(p->labels().perc, QStringLiteral("переплата 700 (-0)"));
        EXPECT_EQ(p->labels().base, QStringLiteral("9900 (-100)"));
        EXPECT_EQ(p->documentKind(), okREPAY);
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
        EXPECT_EQ(fr.calls, QStringList{QStringLiteral("pay 10000 0 0 0")});
        EXPECT_EQ(orders(next), c.paymentOrders);
        EXPECT_EQ(book(next), std::make_pair(qint64(10000), qint64(0)));

        // The day after, counted: the payment's day filled 118.80 of the credit (1.2 % of the 9,900.00
        // left). The closing asks the principal less the 581.20 left, stores every part as owed and books
        // what came in.
        const DateTime closing = next.addDays(1);
        fr.date = closing;
        fr.calls.clear();
        auto q = opened(contract, -1, closing, &fr);
        q->setIncludeCurDay(false);
        ASSERT_EQ(q->debt(), (DebtSums{990000, -58120, 0, 0, q->debt().debtDays}));
        q->setKind(okCLOSE);
        EXPECT_EQ(q->sum(), 931880);
        EXPECT_EQ(q->opSums(), (DebtSums{990000, -58120, 0, 0, q->opSums().debtDays}));
        EXPECT_EQ(q->labels().perc, QStringLiteral("0 (зачтено 581.2)"));
        EXPECT_EQ(q->labels().base, QStringLiteral("0 (-9900)"));
        EXPECT_EQ(q->labels().total, QStringLiteral("0 (-9318.8)"));
        EXPECT_EQ(q->operationTotalValue(), QStringLiteral("9318.80"));
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(q->save(), OperationPayment::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(contractState(contract), csCLOSED);
        EXPECT_EQ(
            tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM from PENALTY_OPERATIONS where OP_ID = %1")
                          .arg(lastOperation(contract))),
            QStringLiteral("990000,-58120"));
        EXPECT_EQ(fr.calls, QStringList{QStringLiteral("pay 931880 0 0 0")});
        EXPECT_EQ(orders(closing), c.closingOrders);
        EXPECT_TRUE(foundations(closing).contains(c.credit)) << foundations(closing).toStdString();
        EXPECT_EQ(book(closing), std::make_pair(qint64(931880), qint64(0)));
        PercCalc::scClearCache(contract);
        const DebtSums after = config->getContracts()->getDebt(contract, closing.addDays(30), false);
        EXPECT_EQ(after, (DebtSums{0, 0, 0, 0, after.debtDays}));
    }
}

// A cashier's closing that counts a credit is the manager's: the split says so in words before the save
// (the labels the window shows), the save refuses it in the same words and stores nothing, and his payment
// on the same contract, which counts none, is his to store. The manager's closing of the contract follows.
TEST_F(ChargePaidAheadTest, ACashiersClosingCountingACreditIsToldAsTheManagers) {
    const DateTime start = DateTime::encode(2022, 9, 1);
    const int contract = contractFrom(start, QStringLiteral("7.22.4"));
    const DateTime tenth = start.addDays(9);
    paidAhead(contract, tenth);
    const DateTime next = tenth.addDays(1);
    const QString words = QStringLiteral(
        "Закрытие договора с зачётом переплаты 700.00 проводит менеджер: кассир его не сохраняет. Обратитесь "
        "к "
        "менеджеру.");
    login(false);
    VuxSecur::reset();
    ASSERT_FALSE(VuxSecur::isMaster());
    const int before = count(QStringLiteral("PENALTY_OPERATIONS"));
    {
        auto q = opened(contract, -1, next);
        q->setIncludeCurDay(false);
        ASSERT_EQ(q->debt().perc, -70000);
        EXPECT_TRUE(q->labels().creditNotice.isEmpty());
        q->setKind(okCLOSE);
        EXPECT_TRUE(q->closingForManager());
        EXPECT_EQ(q->labels().creditNotice, words);
        EXPECT_EQ(tolvtest::errorText([&] { q->validate(); }), words);
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_THROW(q->save(), OperationFieldError);
        EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS")), before);
        EXPECT_EQ(contractState(contract), csOPENED);
        // The same sum typed as a repayment splits the same way: the whole debt closes it.
        q->setKind(okREPAY);
        q->setSum(double(q->debt().getTotal()) / 100);
        EXPECT_EQ(q->labels().creditNotice, words);
        EXPECT_THROW(q->validate(), OperationFieldError);
    }
    auto p = opened(contract, -1, next);
    p->setIncludeCurDay(false);
    p->setSum(100.00);
    EXPECT_FALSE(p->closingForManager());
    EXPECT_TRUE(p->labels().creditNotice.isEmpty());
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);

    login(true);
    VuxSecur::reset();
    auto m = opened(contract, -1, next);
    m->setIncludeCurDay(false);
    m->setKind(okCLOSE);
    EXPECT_FALSE(m->closingForManager());
    EXPECT_TRUE(m->labels().creditNotice.isEmpty());
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(m->save(), OperationPayment::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(contractState(contract), csCLOSED);
    EXPECT_EQ(tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM from PENALTY_OPERATIONS where OP_ID = %1")
                            .arg(lastOperation(contract))),
              QStringLiteral("990000,-70000"));
}

// A credit as large as the whole debt or larger: no payment closes the contract. The cashier is sent to
// the manager; the manager's repayment is told to close instead. His closing stores every part as owed
// and takes nothing in (no receipt, no receipt order under either method), and the excess goes back on
// an expense order, offered filled in after the save.
TEST_F(ChargePaidAheadTest, ACreditCoveringTheWholeDebtIsPaidBackByTheManagersClosing) {
    const QString cashierWords = QStringLiteral(
        "Переплата по договору покрывает весь долг на дату операции: закрыть договор платежом нельзя. "
        "Обратитесь к менеджеру.");
    const QString managerWords = QStringLiteral(
        "Переплата по договору (%1) покрывает весь долг на дату операции (%2): платежом договор не "
        "погашается. Выберите «Закрытие договора».");
    const QString excessWords = QStringLiteral(" Излишек %1 выдаётся клиенту расходным кассовым ордером.");
    const struct {
        CalculationMethod method;
        DateTime start;
        const char* number;
        bool exact;  // the credit is the whole debt: nothing goes back
    } cases[] = {{CalculationMethod::Summary, DateTime::encode(2022, 8, 1), "7.22.3", false},
                 {CalculationMethod::Detail, DateTime::encode(2022, 11, 1), "7.22.5", false},
                 {CalculationMethod::Summary, DateTime::encode(2023, 2, 1), "7.23.6", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        cashtest::ScopedCalculationMethod method(c.method);
        const int contract = newPaymentContract({.set = QStringLiteral("STORAGE_TYPE = 0, STORAGE_VAL = 0"),
                                                 .start = c.start,
                                                 .depositSum = 10000,
                                                 .number = QString::fromLatin1(c.number)});
        const DateTime day = c.start.addDays(2);
        // The interest paid ahead: 500.00, or the whole debt of the day.
        const int credit = c.exact ? opened(contract, -1, day)->debt().getTotal() : 50000;
        newOperation(contract, {.date = c.start.addDays(1), .perc = credit});
        const int before = count(QStringLiteral("PENALTY_OPERATIONS"));
        {
            login(false);
            auto p = opened(contract, -1, day);
            p->setKind(okCLOSE);
            EXPECT_EQ(p->labels().creditNotice, cashierWords);
            EXPECT_EQ(tolvtest::errorText([&] { p->validate(); }), cashierWords);
            EXPECT_THROW(p->save(), OperationFieldError);
            EXPECT_EQ(count(QStringLiteral("PENALTY_OPERATIONS")), before);
        }
        login(true);
        RecordingRegister fr;
        fr.date = day;
        auto p = opened(contract, -1, day, &fr);
        const DebtSums debt = p->debt();
        ASSERT_EQ(debt.getTotal() < 0, !c.exact);
        ASSERT_LE(debt.getTotal(), 0);
        ASSERT_EQ(debt.storage, 0);
        ASSERT_EQ(debt.penalty, 0);
        const qint64 back = -qint64(debt.getTotal());
        p->setSum(10.00);
        // A repayment names the credit and says what ends the contract; the save refuses in those words.
        const QString words = managerWords.arg(core::formatFixed(-debt.perc / 100.0, 2),
                                               core::formatFixed(debt.base / 100.0, 2)) +
                              (c.exact ? QString() : excessWords.arg(core::formatFixed(back / 100.0, 2)));
        EXPECT_EQ(p->labels().perc, QStringLiteral("переплата %1").arg(hundredthsText(-debt.perc)));
        EXPECT_EQ(p->labels().total,
                  c.exact ? QStringLiteral("0") : QStringLiteral("переплата %1").arg(hundredthsText(back)));
        EXPECT_EQ(p->labels().creditNotice, words);
        EXPECT_EQ(tolvtest::errorText([&] { p->validate(); }), words);
        p->setKind(okCLOSE);
        EXPECT_TRUE(p->labels().creditNotice.isEmpty());
        EXPECT_EQ(p->sum(), debt.getTotal());
        DebtSums parts = p->opSums();
        parts.debtDays = debt.debtDays;
        EXPECT_EQ(parts, debt);
        EXPECT_EQ(p->moneyBack(), back);
        EXPECT_EQ(p->labels().total, c.exact ? QStringLiteral("0 (-0)")
                                             : QStringLiteral("0 (к возврату %1)").arg(hundredthsText(back)));
        EXPECT_EQ(p->operationTotalCaption(),
                  c.exact ? QStringLiteral("Итого к оплате ") : QStringLiteral("Итого к выдаче "));
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(fr.calls.isEmpty()) << "nothing came in: " << fr.calls.join(u'|').toStdString();
        EXPECT_EQ(contractState(contract), csCLOSED);
        EXPECT_EQ(
            tableRows(QStringLiteral("select OP_SUM, OP_PERC_SUM from PENALTY_OPERATIONS where OP_ID = %1")
                          .arg(lastOperation(contract))),
            QStringLiteral("%1,%2").arg(debt.base).arg(debt.perc));
        EXPECT_EQ(orders(day), QString());
        EXPECT_EQ(book(day), std::make_pair(qint64(0), qint64(0)));
        const TolvMain::ExpenseOrderDraft draft = p->moneyBackOrder();
        EXPECT_EQ(draft.sum, back);
        EXPECT_EQ(draft.date, day);
        EXPECT_EQ(draft.recipient, p->clientName());
        EXPECT_EQ(draft.foundation,
                  QStringLiteral("Возврат переплаты по договору № %1").arg(QString::fromLatin1(c.number)));
        PercCalc::scClearCache(contract);
        const DebtSums after = config->getContracts()->getDebt(contract, day.addDays(30), false);
        EXPECT_EQ(after, (DebtSums{0, 0, 0, 0, after.debtDays}));
        // Opened again by the cashier, the stored closing is only shown: no refusal to read in it.
        login(false);
        EXPECT_TRUE(opened(contract, lastOperation(contract), DateTime())->labels().creditNotice.isEmpty());
        login(true);
    }
}

// A closing service charged (30.00) is money in, whatever the rest of the closing takes: the receipt
// prints its line under either method, the manager's closing that takes nothing else in and pays the
// excess back as much as an ordinary closing; without a register the save books the service alike.
TEST_F(ChargePaidAheadTest, AChargedClosingServicePrintsItsLineUnderEitherMethod) {
    const int fee = newService(QStringLiteral("Закриття"), astCLOSE, QStringLiteral("30"), true, 91);
    const auto inactive = qScopeGuard([fee] {
        udb::execSql(QStringLiteral("update DIR_ADD_SERVICES set IS_ACTIVE = 0 where ID = %1").arg(fee));
    });
    const struct {
        CalculationMethod method;
        bool credit;     // 500.00 of interest paid ahead: the closing pays back 500.00 less the debt
        bool register_;  // a register in use
        const char* number;
    } cases[] = {
        {CalculationMethod::Summary, true, true, "7.24.1"},
        {CalculationMethod::Detail, true, true, "7.24.2"},
        {CalculationMethod::Summary, false, true, "7.24.3"},
        {CalculationMethod::Detail, false, true, "7.24.4"},
        {CalculationMethod::Summary, true, false, "7.24.5"},
    };
    DateTime start = DateTime::encode(2024, 3, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        start = start.addDays(7);
        cashtest::ScopedCalculationMethod method(c.method);
        const int contract = newPaymentContract({.set = QStringLiteral("STORAGE_TYPE = 0, STORAGE_VAL = 0"),
                                                 .start = start,
                                                 .depositSum = 10000,
                                                 .number = QString::fromLatin1(c.number)});
        const DateTime day = start.addDays(2);
        if (c.credit) newOperation(contract, {.date = start.addDays(1), .perc = 50000});
        RecordingRegister fr;
        fr.date = day;
        auto p = opened(contract, -1, day, c.register_ ? &fr : nullptr);
        const DebtSums debt = p->debt();
        p->setKind(okCLOSE);
        // Hand computed: 100.00 at 15 % for the 20-day term, two days used of it (1.50 of interest).
        ASSERT_EQ(debt.base, 10000);
        ASSERT_EQ(debt.perc, c.credit ? 150 - 50000 : 150);
        EXPECT_EQ(p->moneyBack(), c.credit ? 50000 - 150 - 10000 : 0);
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(storedServices(lastOperation(contract)), QStringLiteral("Закриття:3000"));
        if (c.register_) {
            // The parts as the money that came in: nothing of a closing paid back by its credit.
            EXPECT_EQ(fr.calls, QStringList{c.credit ? QStringLiteral("pay 0 0 0 0")
                                                     : QStringLiteral("pay 10000 0 150 0")});
            ASSERT_EQ(fr.services.size(), 1u);
            EXPECT_EQ(fr.services.begin()->second.sum, 3000);
            EXPECT_EQ(fr.services.begin()->second.name, QStringLiteral("Закриття"));
        }
        // The day takes in the service and what the closing took, never the money paid back (that leaves
        // on the expense order the manager is offered).
        EXPECT_EQ(book(day), std::make_pair(qint64(c.credit ? 3000 : 10150 + 3000), qint64(0)));
    }
}

}  // namespace
