// The sale of a pledge without its window: the sum spread over the debts as stored, the day's sale
// order, two workstations on one pledge, every step of the store made to fail, the receipt on the
// register simulator, the refusals, the sold contract shown, and the way back on sale by hand.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <string>

#include "PenaltySales.h"
#include "platform/core/Formats.h"
#include "platform/fb/Transaction.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/desk/PaymentForms.h"
#include "tests/src/desk/SaveFaults.h"
#include "tests/support/ErrorText.h"
#include "tests/support/RegisterSimulator.h"
#include "u_Sale.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// The put-on-sale day; the debts stop there.
const DateTime kToSaleDay = kDebtDay;
// The work date the sales are made on.
const DateTime kSaleDay = kDebtDay.addDays(3);

class SaleTest : public PaymentSuite {
protected:
    // A contract on sale since kToSaleDay at the price, with the terms given.
    int onSale(qint64 price = 100000, const Terms& terms = {}) {
        Terms t = terms;
        t.number = QStringLiteral("7.24.%1").arg(++n);
        const int contract = newPaymentContract(t);
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE, NON_CALC_DAYS) values (%1, 0, %2, 'Вітрина', %3, 0)")
                         .arg(contract)
                         .arg(price)
                         .arg(lit(kToSaleDay)));
        return contract;
    }
    std::unique_ptr<Sale> dialog(int contract, KassRegister::FiscalRegister* fr = nullptr,
                                 DateTime workDate = kSaleDay) {
        auto d = std::make_unique<Sale>(&testDb().db(), config->getContracts());
        d->open(contract, workDate, fr);
        return d;
    }
    static QString saleRow(int contract) {
        return tableRows(QStringLiteral("select SALE_SUM, SALE_BASE, SALE_STORAGE, SALE_PERC, SALE_PENALTY, "
                                        "BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, MONEY_BACK_SUM, "
                                        "IS_CREATE_WARRANT, SALE_INFO from SALES where CONTRACT_ID = %1")
                             .arg(contract));
    }
    static QString closeDate(int contract) {
        return tableRows(QStringLiteral("select CONTRACT_CLOSE from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                             .arg(contract));
    }
    // The day's RECEIPT_SALE orders: their sums, "" when there is none.
    static QString saleOrders(DateTime day) {
        return tableRows(QStringLiteral("select W.W_SUM from WARRANTES W join DIR_WARRANTES D on D.ID = "
                                        "W.ID_DIR_WARRANTES where D.CODE = 'RECEIPT_SALE' and W.W_DATE = %1 "
                                        "and W.W_SUM <> 0 order by W.W_SUM")
                             .arg(lit(day)));
    }
    // Every row the store may write.
    static QString everything() {
        return tablesPicture() + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, SALE_SUM, AGENT_ID from SALES order by 1")) +
               u'|' + tableRows(QStringLiteral("select CONTRACT_ID, TOSALE_SUM from TOSALE order by 1"));
    }

    int n = 0;
};

// An act listing the contract: one that moved it elsewhere, or one between two of the branch's
// warehouses that a parcel took.
void putInAct(int contract, bool inParcel) {
    const int act = udb::genId(QStringLiteral("GEN_ACT_ID"));
    if (inParcel) udb::execSql(QStringLiteral("insert into PARCEL (ID) values (%1)").arg(act));
    udb::execSql(
        QStringLiteral("insert into ACT (ID, NUM, ACT_DATE, ID_WARE_FROM, ID_WARE_TO, ID_PARCEL) values "
                       "(%1, 'A-%1', current_date, %2, %2, %3)")
            .arg(act)
            .arg(inParcel ? QStringLiteral("1") : QStringLiteral("null"))
            .arg(inParcel ? QString::number(act) : QStringLiteral("null")));
    udb::execSql(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (%1, %2, %3)")
                     .arg(udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID")))
                     .arg(act)
                     .arg(contract));
}

// The four debts or parts, "principal,storage,interest,penalty".
QString money(const DebtSums& d) {
    return QStringLiteral("%1,%2,%3,%4").arg(d.base).arg(d.storage).arg(d.perc).arg(d.penalty);
}
const QString kWorkedDebt = QStringLiteral("80000,5000,10000,10000");

// The debts at the put-on-sale day of a contract of principal 800.00 whose storage fee, interest and
// penalty come to 50.00, 100.00 and 100.00 there.
const Terms kWorkedTerms{
    .set = QStringLiteral("PENALTY_DAYS = 20, DEPOSIT_PERC = 1250, PENALTY_PERC = 1250, STORAGE_TYPE = 1, "
                          "STORAGE_VAL = 250, STORAGE_SUM = 250"),
    .depositSum = 80000};

// The worked cases of the spread through the store: the stored row, the state and the close date.
TEST_F(SaleTest, TheSumIsSpreadOverTheDebtsAndStoredWithTheSoldState) {
    struct Case {
        const char* name;
        qint64 sum;
        bool moneyBack;
        QString parts;  // BASE_SUM .. PENALTY_SUM, MONEY_BACK_SUM
        qint64 profit;  // the sum less the debt's sale sum and the money given back
    };
    const Case cases[] = {
        {"1000.00", 100000, false, "80000,5000,10000,5000,0", -5000},
        {"1050.01 with money back", 105001, true, "80000,5000,10000,10000,1", 0},
        {"1200.00 with money back", 120000, true, "80000,5000,10000,10000,15000", 0},
        {"1200.00", 120000, false, "80000,5000,10000,10000,0", 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = onSale(90000, kWorkedTerms);
        auto d = dialog(contract);
        ASSERT_EQ(d->mode(), Sale::Mode::Record);
        ASSERT_EQ(money(d->figures().debt), kWorkedDebt) << "the debts stop at the put-on-sale day";
        EXPECT_EQ(d->sum(), 90000) << "the put-on-sale price by default";
        d->setSum(static_cast<double>(c.sum) / 100.0);
        d->setMoneyBack(c.moneyBack);
        d->setNote(QStringLiteral("Продано в магазині"));
        const SaleFigures shown = d->figures();
        EXPECT_EQ(shown.profit, c.profit) << "as the sales list will count it";
        ASSERT_EQ(d->save(), Sale::SaveResult::Saved);
        EXPECT_EQ(saleRow(contract), QStringLiteral("%1,80000,5000,10000,10000,").arg(c.sum) + c.parts +
                                         QStringLiteral(",1,Продано в магазині"));
        EXPECT_EQ(QStringLiteral("%1,%2,%3,%4,%5")
                      .arg(shown.parts.base)
                      .arg(shown.parts.storage)
                      .arg(shown.parts.perc)
                      .arg(shown.parts.penalty)
                      .arg(shown.moneyBack),
                  c.parts)
            << "the dialog showed what it stored";
        EXPECT_EQ(contractState(contract), csSALED);
        EXPECT_EQ(closeDate(contract), core::dateToStr(kSaleDay));
        EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 1) << "the row stays";
        EXPECT_EQ(
            scalar(QStringLiteral("select A.AGENT_LOGIN as V from SALES S join AGENTS A on A.AGENT_ID = "
                                  "S.AGENT_ID where S.CONTRACT_ID = %1")
                       .arg(contract))
                .toText()
                .trimmed(),
            QStringLiteral("MANAGER"));
        EXPECT_EQ(TSales::GetProfit(contract), shown.profit);
        EXPECT_EQ(d->save(), Sale::SaveResult::Saved) << "a second OK stores nothing more";
        EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)), 1);
    }
}

// The day's sale order is the sum of the day's sales made with the flag, and absent without one.
TEST_F(SaleTest, TheDaysSaleOrderFollowsTheSalesWithTheFlag) {
    // Days of their own: the suite's database keeps the other tests' sales.
    const DateTime flagged = kSaleDay.addDays(10);
    const DateTime unflagged = kSaleDay.addDays(11);
    const struct {
        qint64 sum;
        bool warrant;
        DateTime day;
    } sales[] = {
        {70000, true, flagged}, {45000, true, flagged}, {30000, false, flagged}, {20000, false, unflagged}};
    for (const auto& s : sales) {
        auto d = dialog(onSale(), nullptr, s.day);
        d->setSum(static_cast<double>(s.sum) / 100.0);
        d->setCreateWarrant(s.warrant);
        ASSERT_EQ(d->save(), Sale::SaveResult::Saved);
    }
    EXPECT_EQ(saleOrders(flagged), QStringLiteral("115000"));
    EXPECT_EQ(saleOrders(unflagged), QString());
}

// Two workstations sell one pledge: one sale, one receipt, one order. One still storing holds the other
// off; one that stored first leaves the other a refusal, nothing written.
TEST_F(SaleTest, TwoWorkstationsSellOnePledgeOnce) {
    const DateTime day = kSaleDay.addDays(12);
    const int contract = onSale();
    RecordingRegister first;
    RecordingRegister second;
    first.date = second.date = day;
    auto a = dialog(contract, &first, day);
    auto b = dialog(contract, &second, day);
    b->setSum(800.0);
    bool busy = false;
    a->beforeReceipt = [&] {
        try {
            b->save();
        } catch (const ContractBusy&) {
            busy = true;
        }
    };
    ASSERT_EQ(a->save(), Sale::SaveResult::Saved);
    EXPECT_TRUE(busy) << "the second store waits for the first";
    EXPECT_EQ(b->transaction()->inTransaction(), false);
    try {
        b->save();
        ADD_FAILURE() << "a pledge sold elsewhere was sold again";
    } catch (const ContractChanged& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Договор изменён на другом рабочем месте")));
    }
    EXPECT_EQ(first.receipts + second.receipts, 1);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(saleRow(contract).section(u',', 0, 0), QStringLiteral("100000"));
    EXPECT_EQ(saleOrders(day), QStringLiteral("100000"));

    // Taken off sale elsewhere while the dialog stood open: refused too.
    const int other = onSale();
    auto c = dialog(other);
    udb::execSql(QStringLiteral("delete from TOSALE where CONTRACT_ID = %1").arg(other));
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = %1").arg(other));
    EXPECT_THROW(c->save(), ContractChanged);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(other)), 0);
}

// The refusals: nothing written, the text clear.
TEST_F(SaleTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(int contract)> before;  // the database before the dialog opens
        std::function<void(Sale&)> input;
        QString text;
        bool atOpen = false;
        bool agent = false;
    };
    const auto sql = [](const char* statement) {
        return [statement](int contract) { udb::execSql(QString::fromUtf8(statement).arg(contract)); };
    };
    // Money back ticked at the sum, then the sum lowered when one is given; its refusal against the debt
    // of 1180.00.
    const auto moneyBack = [](double sum, std::optional<double> lowered = {}) {
        return [sum, lowered](Sale& s) {
            s.setSum(sum);
            s.setMoneyBack(true);
            if (lowered) s.setSum(*lowered);
        };
    };
    const auto noExcess = [](const char* sum) {
        return QStringLiteral(
                   "Возврат излишка клиенту возможен, только когда сумма реализации (%1) больше "
                   "долга (1180.00)")
            .arg(QLatin1String(sum));
    };
    const Case cases[] = {
        {.name = "sum 0", .input = [](Sale& s) { s.setSum(0); }, .text = "Не указана сумма реализации"},
        {.name = "a negative sum",
         .input = [](Sale& s) { s.setSum(-1.00); },
         .text = "Сумма реализации должна быть больше нуля"},
        {.name = "a negative sum leaves none to store",
         .input =
             [](Sale& s) {
                 try {
                     s.setSum(-1.00);
                 } catch (const SaleFieldError&) {
                 }
             },
         .text = "Не указана сумма реализации"},
        {.name = "money back from a sum below the debt",
         .input = moneyBack(500.00),
         .text = noExcess("500.00")},
        {.name = "money back from a sum equal to the debt",
         .input = moneyBack(1180.00),
         .text = noExcess("1180.00")},
        {.name = "money back, then the sum lowered below the debt",
         .input = moneyBack(1200.00, 1000.00),
         .text = noExcess("1000.00")},
        {.name = "date before the put-on-sale day",
         .input = [](Sale& s) { s.setDate(kToSaleDay.addDays(-1)); },
         .text = "Дата реализации не может быть раньше даты выставления на реализацию (" +
                 core::dateToStr(kToSaleDay) + ")"},
        {.name = "date after today",
         .input = [](Sale& s) { s.setDate(DateTime::today().addDays(1)); },
         .text = "Дата реализации не может быть позже сегодняшней"},
        {.name = "an agent moving the date",
         .input = [](Sale& s) { s.setDate(kSaleDay.addDays(-1)); },
         .text = "Изменить дату реализации может только менеджер",
         .agent = true},
        {.name = "open contract",
         .before = sql("update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = %1"),
         .text = "Перед реализацией залога договор необходимо выставить на реализацию",
         .atOpen = true},
        {.name = "imported",
         .before =
             sql("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) values (%1, 'Імпорт', "
                 "'Агент')"),
         .text = "Импортированный договор нельзя реализовать",
         .atOpen = true},
        {.name = "held by an act that moved it",
         .before = [](int contract) { putInAct(contract, false); },
         .text = "Залог передан по акту на другой склад или включён в посылку: реализовать его здесь нельзя",
         .atOpen = true},
    };
    udb::execSql(
        QStringLiteral("insert into AGENTS (AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID, KASSIR_ID) "
                       "values ('Касир', 'kassir', '*', 1, '2')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(!c.agent);
        const int contract = onSale();
        if (c.before) c.before(contract);
        const QString before = everything();
        try {
            auto d = dialog(contract);
            ASSERT_FALSE(c.atOpen) << "opened";
            c.input(*d);
            d->save();
            ADD_FAILURE() << "stored";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        EXPECT_EQ(everything(), before);
    }
    login(true);
}

// A pledge on sale while interest stands paid ahead: the sale counts the credit as a closing does, so the
// stored row covers the principal whole and its interest part is the credit (below zero, as the
// closing's own charge part), the parts adding up to the sum; it is the manager's act, and a cashier is
// told so in words before anything is stored.
TEST_F(SaleTest, ASaleCountingInterestPaidAheadCoversThePrincipalAndIsTheManagers) {
    const Terms noStorage{.set = QStringLiteral("PENALTY_DAYS = 20, DEPOSIT_PERC = 1500, PENALTY_PERC = 200, "
                                                "STORAGE_TYPE = 0, STORAGE_VAL = 0, STORAGE_SUM = 0")};
    const auto paidAhead = [&] {
        const int contract = onSale(100000, noStorage);
        // 300.00 of interest paid on the second day, more than the term's 150.00.
        newOperation(contract, {.date = kStart.addDays(1), .perc = 30000});
        PercCalc::scClearCache(contract);
        return contract;
    };
    const struct {
        const char* name;
        qint64 less;  // the sum below the whole debt
    } cases[] = {{"at the whole debt", 0}, {"100.00 below the whole debt", 10000}};
    // The cashier's own row, for this test only (another test of the suite makes it for itself).
    const bool ownCashier =
        scalar(QStringLiteral("select count(*) as V from AGENTS where AGENT_LOGIN = 'kassir'")).toInt() == 0;
    if (ownCashier)
        udb::execSql(QStringLiteral(
            "insert into AGENTS (AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID, KASSIR_ID) "
            "values ('Касир', 'kassir', '*', 1, '2')"));
    const auto dropCashier = qScopeGuard([ownCashier] {
        if (ownCashier) udb::execSql(QStringLiteral("delete from AGENTS where AGENT_LOGIN = 'kassir'"));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = paidAhead();
        login(false);
        {
            auto d = dialog(contract);
            const DebtSums debt = d->figures().debt;
            ASSERT_LT(debt.perc, 0);
            ASSERT_EQ(debt.storage, 0);
            ASSERT_EQ(debt.penalty, 0);
            d->setSum(static_cast<double>(debt.getTotal() - c.less) / 100.0);
            const QString before = everything();
            EXPECT_EQ(
                tolvtest::errorText([&] { d->save(); }),
                QStringLiteral("Долг по договору учитывает переплату %1: реализацию с зачётом переплаты "
                               "проводит менеджер. Обратитесь к менеджеру.")
                    .arg(core::formatFixed(-debt.perc / 100.0, 2)));
            EXPECT_EQ(everything(), before);
        }
        login(true);
        auto d = dialog(contract);
        const DebtSums debt = d->figures().debt;
        const qint64 sum = debt.getTotal() - c.less;
        d->setSum(static_cast<double>(sum) / 100.0);
        ASSERT_EQ(d->save(), Sale::SaveResult::Saved);
        EXPECT_EQ(saleRow(contract), QStringLiteral("%1,%2,0,%3,0,%4,0,%3,0,0,1,")
                                         .arg(sum)
                                         .arg(debt.base)
                                         .arg(debt.perc)
                                         .arg(debt.base - c.less));
        // The parts add up to the money taken.
        const qint64 parts =
            scalar(QStringLiteral("select BASE_SUM + STORAGE_SUM + PERC_SUM + PENALTY_SUM as V from SALES "
                                  "where CONTRACT_ID = %1")
                       .arg(contract))
                .toInt64();
        EXPECT_EQ(parts, sum);
    }
}

// An act that comes to hold the pledge while the dialog is open stops the store.
TEST_F(SaleTest, AnActMadeMeanwhileStopsTheStore) {
    const int contract = onSale();
    auto d = dialog(contract);
    putInAct(contract, true);
    const QString before = everything();
    EXPECT_THROW(d->save(), core::Exception);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(contractState(contract), csONSALE);
}

// The sale driven through the fault matrix of every money save.
class SaleDialog : public SaveDialog {
public:
    explicit SaleDialog(SaleTest& suite, std::function<std::unique_ptr<Sale>(int, RecordingRegister&)> make,
                        std::function<int()> onSale, ui::ScriptedDialogs& boxes)
        : make_(std::move(make)), onSale_(std::move(onSale)), boxes_(boxes) {}
    void open(RecordingRegister& fr) override {
        fr.date = kSaleDay;
        contract_ = onSale_();
        sale_ = make_(contract_, fr);
        sale_->setSum(1234.56);
    }
    bool save() override { return sale_->save() == Sale::SaveResult::Saved; }
    fb::Transaction* transaction() override { return sale_->transaction(); }
    void setBeforeReceipt(std::function<void()> hook) override { sale_->beforeReceipt = std::move(hook); }
    QString tables() override {
        return tablesPicture() + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, SALE_SUM from SALES order by 1")) + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID from TOSALE order by 1"));
    }
    QString lostReceipt() override {
        return QStringLiteral("Фискальный чек напечатан, но реализация не сохранена");
    }
    void leave() override { sale_->leave(); }
    QString receiptNumber() override { return sale_->contractNumber(); }
    QString receiptSum() override { return QStringLiteral("1234.56"); }
    ui::ScriptedDialogs& boxes() override { return boxes_; }
    QString storedNumber() override {
        return scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                          .arg(contract_))
            .toText()
            .trimmed();
    }
    void expectAsBefore(const SaveFault&) override {
        EXPECT_EQ(contractState(contract_), csONSALE);
        EXPECT_EQ(sale_->sum(), 123456);
        EXPECT_FALSE(sale_->isSaved());
    }
    void expectStoredOnce() override {
        EXPECT_EQ(contractState(contract_), csSALED);
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from SALES where CONTRACT_ID = %1 and SALE_SUM = "
                                  "123456")
                       .arg(contract_))
                .toInt(),
            1);
    }

private:
    std::function<std::unique_ptr<Sale>(int, RecordingRegister&)> make_;
    std::function<int()> onSale_;
    ui::ScriptedDialogs& boxes_;
    int contract_ = -1;
    std::unique_ptr<Sale> sale_;
};

TEST_F(SaleTest, AFailureAtAnyStepLeavesEveryTableAsItWas) {
    plantFaults();
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_SALES for SALES before insert position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'sale') then exception TEST_FAULT; end"));
    int orderWrites = 0;
    {
        RecordingRegister fr;
        fr.date = kSaleDay;
        auto probe = dialog(onSale(), &fr);
        setFault(QStringLiteral("count"));
        ASSERT_EQ(probe->save(), Sale::SaveResult::Saved);
        orderWrites = warrantWrites();
        setFault(QString());
    }
    ASSERT_GT(orderWrites, 0);
    std::vector<SaveFault> faults = {{.name = "sale row", .session = "sale"},
                                     {.name = "contract state", .session = "closing"}};
    for (int i = 1; i <= orderWrites; ++i)
        faults.push_back({.name = "cash order " + std::to_string(i), .session = "warrant", .at = i});
    for (const SaveFault& f : receiptFaults()) faults.push_back(f);
    SaleDialog sale(
        *this, [this](int contract, RecordingRegister& fr) { return dialog(contract, &fr); },
        [this] { return onSale(); }, boxes);
    runFaultMatrix(sale, faults);
}

// On the register simulator: the receipt of the sale sum under the contract's number, and a commit that
// fails after it printed is retried without a second receipt.
TEST_F(SaleTest, OneReceiptOnARetryAfterTheReceiptPrinted) {
    plantFaults();
    frsim::RegisterSimulator sim;
    PaymentForms forms;
    forms.payCash = 0;
    KassRegister::FiscalRegister::setDialogs(&forms);
    KassRegister::FRMariya fr;
    frtest::openOnSimulator(fr, sim);
    const auto comps = [&sim] {
        const QStringList log = sim.log();
        return int(
            std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); }));
    };
    const DateTime today = DateTime::today();
    const int contract = onSale();
    auto d = dialog(contract, &fr, today);
    d->setSum(1500.0);
    d->beforeReceipt = [&d] { markCommitFault(d->transaction(), true); };
    sim.clearLog();
    EXPECT_THROW(d->save(), ReceiptWithoutSave);
    EXPECT_EQ(comps(), 1);
    EXPECT_TRUE(sim.log().join(u'|').contains(d->contractNumber())) << sim.log().join(u'|').toStdString();
    EXPECT_TRUE(d->moneyFixed());
    EXPECT_EQ(contractState(contract), csONSALE);
    d->setSum(10.0);
    EXPECT_EQ(d->sum(), 150000) << "the printed sum stays";
    d->beforeReceipt = [] {};
    sim.clearLog();
    ASSERT_EQ(d->save(), Sale::SaveResult::Saved);
    EXPECT_TRUE(sim.log().isEmpty()) << "the printed receipt is not printed again";
    EXPECT_EQ(contractState(contract), csSALED);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1 and SALE_SUM = 150000").arg(contract)), 1);
    fr.close();
    KassRegister::FiscalRegister::setDialogs(nullptr);
}

// Money back is owed only from a sum above the debt of 1180.00: ticked for any other sum it is refused
// at the sum and stays off; a sum lowered after the tick shows no money back, never a negative one. The
// refusals of a sum of its own come from the logic, whatever the field lets through.
TEST_F(SaleTest, MoneyBackIsOwedOnlyFromASumAboveTheDebt) {
    struct Case {
        const char* name;
        double sum;
        bool refused;
        qint64 moneyBack;  // shown after the tick and the sum
    };
    const Case cases[] = {
        {.name = "a hundredth above", .sum = 1180.01, .refused = false, .moneyBack = 1},
        {.name = "the debt itself", .sum = 1180.00, .refused = true, .moneyBack = 0},
        {.name = "below the debt", .sum = 500.00, .refused = true, .moneyBack = 0},
    };
    const int contract = onSale();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = dialog(contract);
        d->setSum(c.sum);
        bool refused = false;
        try {
            d->setMoneyBack(true);
        } catch (const SaleFieldError& e) {
            refused = true;
            EXPECT_EQ(e.field(), SaleFieldError::fSum);
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(d->moneyBack(), !c.refused);
        EXPECT_EQ(d->figures().moneyBack, c.moneyBack);
    }
    auto d = dialog(contract);
    d->setSum(1200.00);
    d->setMoneyBack(true);
    EXPECT_EQ(d->figures().moneyBack, 2000);
    d->setSum(1000.00);
    EXPECT_TRUE(d->moneyBack());
    EXPECT_EQ(d->figures().moneyBack, 0);
    // A negative sum from any caller is refused, not taken as its absolute value.
    EXPECT_THROW(d->setSum(-1.00), SaleFieldError);
    EXPECT_EQ(d->sum(), 0);
}

// A sold contract shows its stored sale and stores nothing; reopened by hand it is on sale again whole.
TEST_F(SaleTest, ASoldContractIsShownAndReturnsToSaleWhole) {
    const DateTime day = kSaleDay.addDays(13);
    const int contract = onSale(90000, kWorkedTerms);
    {
        auto d = dialog(contract, nullptr, day);
        d->setSum(1200.0);
        d->setMoneyBack(true);
        d->setNote(QStringLiteral("Вітрина 2"));
        ASSERT_EQ(d->save(), Sale::SaveResult::Saved);
    }
    EXPECT_EQ(saleOrders(day), QStringLiteral("120000"));
    auto view = dialog(contract, nullptr, DateTime::today());
    EXPECT_EQ(view->mode(), Sale::Mode::View);
    EXPECT_EQ(view->date(), day);
    EXPECT_EQ(view->sum(), 120000);
    EXPECT_EQ(view->note(), QStringLiteral("Вітрина 2"));
    EXPECT_TRUE(view->moneyBack());
    EXPECT_TRUE(view->createWarrant());
    EXPECT_EQ(view->toSaleDate(), kToSaleDay);
    EXPECT_EQ(view->toSalePrice(), 90000);
    EXPECT_EQ(money(view->figures().debt), kWorkedDebt);
    EXPECT_EQ(money(view->figures().parts), kWorkedDebt);
    EXPECT_EQ(view->figures().moneyBack, 15000);
    EXPECT_EQ(view->figures().profit, TSales::GetProfit(contract));
    // The whole excess went back to the client: none of it is income.
    EXPECT_EQ(view->figures().profit, 120000 - 105000 - 15000);
    EXPECT_EQ(view->agentName(), QStringLiteral("Администратор"));
    EXPECT_FALSE(view->canEdit());
    const QString before = everything();
    EXPECT_EQ(view->save(), Sale::SaveResult::NotWritten);
    EXPECT_EQ(everything(), before);

    config->getContracts()->returnToSale(contract, nullptr);
    EXPECT_EQ(contractState(contract), csONSALE);
    EXPECT_EQ(closeDate(contract), QString());
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)), 0);
    EXPECT_EQ(saleOrders(day), QString());
    // And it sells again.
    auto again = dialog(contract, nullptr, day);
    EXPECT_EQ(again->mode(), Sale::Mode::Record);
    ASSERT_EQ(again->save(), Sale::SaveResult::Saved);
    EXPECT_EQ(saleOrders(day), QStringLiteral("90000"));
}

}  // namespace
