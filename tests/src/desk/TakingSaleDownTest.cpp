// Taking a pledge off sale without its window, on a register simulator over a pseudo-terminal: the store
// in one commit, the receipt as its last step, and every step made to fail in turn.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>
#include <string>

#include "kv_Valuta.h"
#include "platform/core/Formats.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/PaymentForms.h"
#include "tests/src/desk/SaveFaults.h"
#include "tests/support/RegisterSimulator.h"
#include "u_TakingSaleDown.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// Fixture that plays one workstation with a simulated register. onSale() puts rows in the
// database, dialog() opens the tested object over them on the fixture's day, and everything() is
// compared as text before and after save(). The simulator's log shows what reached the register; a
// test clears it just before the save it wants to judge.
class TakingSaleDownTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        forms.payCash = 0;
        // The register class keeps this pointer statically, and forms is a member of the fixture,
        // so TearDown sets it back to nullptr before the fixture dies.
        KassRegister::FiscalRegister::setDialogs(&forms);
        frtest::openOnSimulator(fr, sim);
        // Opening the register may leave commands of its own in the log, so the log is emptied and
        // a test starts from nothing sent.
        sim.clearLog();
    }
    void TearDown() override {
        KassRegister::FiscalRegister::setDialogs(nullptr);
        PaymentSuite::TearDown();
    }
    // A contract on sale since the day at 6000.00, and the service of taking off sale at 5 % of it.
    int onSale(const QString& formula = QStringLiteral("FORSALE_PRICE*0.05")) {
        // The number comes from a counter, so contracts made in one test get 5.24.1, 5.24.2 and so
        // on, and never share one.
        const int contract = newPaymentContract({.number = QStringLiteral("5.24.%1").arg(++n)});
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        // Sums are kept in hundredths: 600000 is the 6 000.00 the dialog shows, and the default
        // formula gives 600000 * 0.05 = 30000, the 300.00 the tests expect as the service's price.
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE, NON_CALC_DAYS) values (%1, 0, 600000, 'Вітрина', %2, 0)")
                         .arg(contract)
                         .arg(lit(kDebtDay.addDays(-5))));
        // Contracts with the same formula share one service. Only a changed formula clears the
        // services and makes a new one, so a single service is charged and the total stays 30000
        // rather than growing with each contract.
        if (service == 0 || formula != serviceFormula) {
            clearServices();
            service = newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, formula, true, 93);
            serviceFormula = formula;
        }
        return contract;
    }
    // The dialog takes the day at the moment it opens, so a test that needs another day must
    // change the field before calling this. Without a register of its own it uses the fixture's.
    std::unique_ptr<TakingSaleDown> dialog(int contract, KassRegister::FiscalRegister* r = nullptr) {
        auto d = std::make_unique<TakingSaleDown>(&testDb().db());
        d->open(contract, day, r ? r : &fr);
        return d;
    }
    // Every row the store may write.
    static QString everything() {
        // Rows are ordered by their keys, so two pictures differ only when the data does. A table
        // the store begins to write must be added here, or the checks that nothing changed will
        // not notice it.
        return tablesPicture() + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, TOSALE_SUM from TOSALE order by CONTRACT_ID")) +
               u'|' +
               tableRows(
                   QStringLiteral("select ID, ID_CONTRACT, ID_SERVICE_EVENT, W_SUM from WARRANTES order "
                                  "by ID"));
    }
    // The contract's services receipt order of the day: "<id>:<sum>", empty when none.
    QString serviceOrder(int contract) const {
        // tableRows parts the columns with a comma; turning it into a colon gives text such as
        // "17:30000" for order 17, which the detail method's test builds from the dialog's own
        // order id.
        return tableRows(QStringLiteral("select W.ID, W.W_SUM from WARRANTES W join DIR_WARRANTES D on "
                                        "D.ID = W.ID_DIR_WARRANTES where D.CODE = 'RECEIPT_SERVICE' and "
                                        "W.ID_SERVICE_EVENT = 3 and W.W_DATE = %1 and W.ID_CONTRACT = %2")
                             .arg(lit(day))
                             .arg(contract))
            .replace(u',', u':');
    }
    static QString numberOf(int contract) {
        return scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                          .arg(contract))
            .toText()
            .trimmed();
    }
    void takeOffUnder(CalculationMethod method);
    int comps() const {
        // COMP is the command that closes a receipt, so this counts receipts completed since the
        // log was last cleared. A cancelled receipt leaves CANC and is not counted. The log is
        // taken once, so both iterators belong to the same list.
        const QStringList log = sim.log();
        return int(
            std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("COMP"); }));
    }

    // Members are destroyed in reverse order: the register goes first, then the forms, then the
    // simulator, so the register never outlives the other end of its line. Keep the simulator
    // declared before it.
    frsim::RegisterSimulator sim;
    PaymentForms forms;
    KassRegister::FRMariya fr;
    int n = 0;
    int service = 0;
    // The day taken off sale; a day keeps the cash method its first orders were made by.
    DateTime day = kDebtDay;
    QString serviceFormula;
};

// Being on sale is judged by the row in TOSALE: the second contract is an ordinary new one that
// never got such a row.
TEST_F(TakingSaleDownTest, AContractWithoutItsRowIsNotOnSale) {
    const int contract = onSale();
    EXPECT_TRUE(TakingSaleDown::scIsOnSale(contract));
    EXPECT_FALSE(TakingSaleDown::scIsOnSale(newPaymentContract()));
}

// OK under either cash method: the row gone and the contract open, the service under the contract and in
// the day's services order, all in one commit with one receipt.
// The method of a day is the first one its orders were made by: one method per test.
void TakingSaleDownTest::takeOffUnder(CalculationMethod method) {
    {
        // The method is set before the dialog opens and is put back when the block ends, after the
        // dialog, declared later, has been destroyed.
        const cashtest::ScopedCalculationMethod scoped(method);
        const int contract = onSale();
        auto d = dialog(contract);
        // 5 % of the sale price, 600000 * 0.05. The valuation checked below is the contract's own
        // 1 234.56 and plays no part in the price.
        EXPECT_EQ(d->services()->getTotal(true), 30000);
        EXPECT_EQ(d->contractNumber(), numberOf(contract));
        EXPECT_EQ(d->saleDateText(), core::dateToStr(kDebtDay.addDays(-5)));
        EXPECT_EQ(d->salePriceText(), QStringLiteral("  6 000.00 ") + utl::Valuta::getValutaName());
        EXPECT_EQ(d->valuationText(), QStringLiteral("  1 234.56 ") + utl::Valuta::getValutaName());
        const QString before = everything();
        // The hook runs inside save(), after the store's writes and before the receipt. The
        // picture is read outside the dialog's transaction, so it must still equal the one taken
        // before; a commit made too early would show here.
        d->beforeReceipt = [&] { EXPECT_EQ(everything(), before) << "nothing visible before the commit"; };
        sim.clearLog();
        ASSERT_EQ(d->save(), TakingSaleDown::SaveResult::Saved);
        EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);
        EXPECT_EQ(contractState(contract), csOPENED);
        // Counted twice on purpose: first that the contract has exactly one service row, then that
        // this row carries the right price and day. The second count alone would miss an extra row
        // with another price.
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 1);
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 30000 and DATA = %2")
                            .arg(contract)
                            .arg(lit(day))),
                  1);
        const QString order = serviceOrder(contract);
        EXPECT_EQ(d->detailCashMethod(), method == CalculationMethod::Detail);
        // Only under the detail method is the contract's own receipt order compared with the id
        // the dialog reports. The service brings money in only, and the expense id is expected to
        // be -1.
        if (method == CalculationMethod::Detail) {
            EXPECT_EQ(QString::number(d->serviceOrders().receipt) + QStringLiteral(":30000"), order);
            EXPECT_EQ(d->serviceOrders().expense, -1);
        }
        // This sum takes in the orders of every contract on that day, and other tests may have
        // charged services on it, so 30000 is a lower bound and not an exact figure.
        EXPECT_GE(scalar(QStringLiteral("select sum(W.W_SUM) as V from WARRANTES W join DIR_WARRANTES D on "
                                        "D.ID = W.ID_DIR_WARRANTES where D.CODE = 'RECEIPT_SERVICE' and "
                                        "W.ID_SERVICE_EVENT = 3 and W.W_DATE = %1")
                             .arg(lit(day)))
                      .toInt(),
                  30000);
        EXPECT_EQ(comps(), 1);
        // A save repeated after success still answers Saved, so the caller need not tell the two
        // apart; the unchanged count of closed receipts shows that it did no work.
        EXPECT_EQ(d->save(), TakingSaleDown::SaveResult::Saved);
        EXPECT_EQ(comps(), 1) << "a second OK stores and prints nothing more";
    }
}

TEST_F(TakingSaleDownTest, OkTakesThePledgeOffSaleInOneCommitUnderTheSummaryMethod) {
    takeOffUnder(CalculationMethod::Summary);
}

TEST_F(TakingSaleDownTest, OkTakesThePledgeOffSaleInOneCommitUnderTheDetailMethod) {
    // The summary test works on kDebtDay itself, so this one moves to the next day, where no order
    // has yet fixed the other method.
    day = kDebtDay.addDays(1);
    takeOffUnder(CalculationMethod::Detail);
}

// The receipt as the register receives it; nothing sent for a receipt of nothing or a register not used.
TEST_F(TakingSaleDownTest, TheReceiptOnTheRegister) {
    // The defaults describe the ordinary case, a register in use and a receipt sent, so each row
    // of the table names only what differs.
    struct Case {
        const char* name;
        QString formula;
        bool enabled = true;
        bool sent = true;
    };
    const Case cases[] = {
        {.name = "a service charged", .formula = "FORSALE_PRICE*0.05"},
        {.name = "every price 0", .formula = "FORSALE_PRICE*0", .sent = false},
        {.name = "register not in use", .formula = "FORSALE_PRICE*0.05", .enabled = false, .sent = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the dialog is opened, so both the opening and the save run under the
        // setting of the case.
        utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"),
                                     c.enabled);
        const int contract = onSale(c.formula);
        auto d = dialog(contract);
        sim.clearLog();
        forms.payments = 0;
        ASSERT_EQ(d->save(), TakingSaleDown::SaveResult::Saved);
        const QStringList log = sim.log();
        // No receipt does not mean no store: the pledge still comes off sale and the contract
        // becomes open.
        if (!c.sent) {
            EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
            EXPECT_EQ(contractState(contract), csOPENED);
            // With the register in use, an unsent receipt means the price was 0, and a service
            // priced 0 leaves no row. The case with the register off has a real price of 30000, so
            // this count does not apply to it.
            if (c.enabled)
                EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 0);
            continue;
        }
        // One receipt is exactly six commands in a fixed order, with COMP next to last. The size
        // is asserted first, because the lines below index the list and would run past its end if
        // it were shorter.
        ASSERT_EQ(log.size(), 6) << log.join(u'|').toStdString();
        EXPECT_EQ(log[0], QStringLiteral("CANC"));
        EXPECT_EQ(log[1], QStringLiteral("PREP01"));
        EXPECT_EQ(log[2], QStringLiteral("FINF") + numberOf(contract) + QStringLiteral(" Зняття з продажу"));
        // The price 30000 appears as 000030000, twice in a row: one service, whose price and sum
        // are the same.
        EXPECT_TRUE(log[3].startsWith(QStringLiteral("FISCДОД.ПОСЛУГИ 000030000000030000")))
            << log[3].toStdString();
        // onSale() gives the service article 93, padded here to four digits.
        EXPECT_TRUE(log[3].endsWith(QStringLiteral("0093"))) << "the service's article";
        EXPECT_TRUE(log[4].startsWith(QStringLiteral("COMP")));
        EXPECT_EQ(log[5], QStringLiteral("KASS"));
        EXPECT_EQ(forms.payments, 1);
        ASSERT_EQ(forms.paymentLines.size(), 1u);
        EXPECT_EQ(forms.paymentLines[0].sum, 30000);
    }
    // The setting lives in the settings file and outlasts the fixture, so the last case's
    // switched-off register must be undone for the tests that follow.
    utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), true);
}

// A refused receipt is cancelled and stores nothing; the next OK stores once with one receipt.
TEST_F(TakingSaleDownTest, ARefusedReceiptIsCancelledAndTheNextOkStoresOnce) {
    const int contract = onSale();
    auto d = dialog(contract);
    const QString before = everything();
    // The payment form now declines. That is an answer and not an error, so save() returns
    // NotWritten instead of throwing.
    forms.refuse = true;
    sim.clearLog();
    EXPECT_EQ(d->save(), TakingSaleDown::SaveResult::NotWritten);
    EXPECT_EQ(sim.log().last(), QStringLiteral("CANC"));
    EXPECT_EQ(comps(), 0);
    EXPECT_EQ(everything(), before);
    // The refusal must undo the store's writes but keep the dialog's work: its transaction is
    // still open and the service still totals 30000, so the same object can be saved again below.
    EXPECT_TRUE(d->transaction()->inTransaction()) << "the dialog stays open over its services";
    EXPECT_EQ(d->services()->getTotal(true), 30000);

    forms.refuse = false;
    sim.clearLog();
    ASSERT_EQ(d->save(), TakingSaleDown::SaveResult::Saved);
    EXPECT_EQ(comps(), 1);
    EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 1);
    EXPECT_EQ(contractState(contract), csOPENED);

    // Refused, then left: the pledge stays on sale.
    const int other = onSale();
    // The second way out of a refusal: rollback() ends the transaction and the dialog is destroyed
    // before the tables are compared, so the picture shows what remains once it is gone.
    auto left = dialog(other);
    const QString atOther = everything();
    forms.refuse = true;
    EXPECT_EQ(left->save(), TakingSaleDown::SaveResult::NotWritten);
    forms.refuse = false;
    left->rollback();
    EXPECT_FALSE(left->transaction()->inTransaction());
    left.reset();
    EXPECT_EQ(everything(), atOther);
    EXPECT_EQ(contractState(other), csONSALE);
}

// The order calculation used to come after the receipt: its failure undid what the register had printed.
TEST_F(TakingSaleDownTest, AFailingOrderCalculationSendsNothingToTheRegister) {
    plantFaults();
    const int contract = onSale();
    auto d = dialog(contract);
    const QString before = everything();
    sim.clearLog();
    // The fault is raised at the first write of a cash order. An empty log afterwards proves the
    // orders are calculated before the first command goes out, since even a cancelled receipt
    // would leave CANC.
    setFault(QStringLiteral("warrant"), 1);
    EXPECT_THROW(d->save(), core::Exception);
    setFault(QString());
    EXPECT_TRUE(sim.log().isEmpty()) << sim.log().join(u'|').toStdString();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(contractState(contract), csONSALE);
}

// Each statement of the store, the register and the commit fail in turn: every table stays as it was,
// and a receipt closes only when the commit is what failed; a commit after it stores with no second one.
TEST_F(TakingSaleDownTest, AFailureAtAnyStepLeavesEveryTableAsItWas) {
    plantFaults();
    // Two more fault points beside those of plantFaults(). Each trigger fires only while the
    // session's FAULT variable holds its name, so setFault() switches them on and off without
    // changing the schema. USER_SESSION variables belong to one connection, so the fault must be
    // set on the one the dialog writes through.
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_OFFSALE for TOSALE before delete position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'tosale') then exception TEST_FAULT; end"));
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_SERVINS for ADD_SERVICES before insert or update position 91 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'services') then exception TEST_FAULT; end"));
    int orderWrites = 0;
    {
        // A trial save that succeeds and only counts its writes of cash orders. The number is
        // measured rather than fixed, so the cases below follow the store if it comes to write
        // more or fewer orders.
        auto probe = dialog(onSale());
        setFault(QStringLiteral("count"));
        ASSERT_EQ(probe->save(), TakingSaleDown::SaveResult::Saved);
        orderWrites = warrantWrites();
        setFault(QString());
    }
    // With a count of 0 the loop below would add no cash order cases and the test would pass
    // without trying them.
    ASSERT_GT(orderWrites, 0);
    // Each case uses one way to fail: a database fault by session name, at its n-th write where
    // that matters, a register command with a scripted answer, or the commit flag. The fields left
    // empty switch the other ways off.
    struct Fault {
        std::string name;
        QString session;
        int at = 0;
        QString command;  // the register command that fails
        frsim::Script script;
        bool commit = false;
    };
    std::vector<Fault> faults = {
        {.name = "sale row", .session = "tosale"},
        {.name = "contract state", .session = "closing"},
        {.name = "services", .session = "services"},
        {.name = "register device error", .command = "FISC", .script = {.packets = {"SOFTSLWORK"}}},
        {.name = "register without signal", .command = "FISC", .script = {.silent = true}},
        {.name = "commit", .commit = true},
    };
    // One case for each order write: with 2 writes, "cash order 1" and "cash order 2" join the six
    // above, making eight. Writes count from 1.
    for (int i = 1; i <= orderWrites; ++i)
        faults.push_back({.name = "cash order " + std::to_string(i), .session = "warrant", .at = i});
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const int contract = onSale();
        auto d = dialog(contract);
        const QString before = everything();
        // The commit is marked to fail only from the hook, just before the receipt. The receipt
        // then closes normally and the commit after it fails, the one case where paper exists and
        // the tables have not changed.
        if (f.commit) d->beforeReceipt = [&d] { markCommitFault(d->transaction(), true); };
        if (!f.command.isEmpty()) sim.script(f.command, f.script);
        sim.clearLog();
        setFault(f.session, f.at);
        // The cases fail with different exception types, from the database and from the register,
        // so any throw is accepted; what matters is the state checked below.
        EXPECT_ANY_THROW(d->save());
        setFault(QString());
        // The hook must be replaced before the retry, or it would mark the next commit to fail as
        // well. The mark already set is removed only while the transaction is still open.
        d->beforeReceipt = [] {};
        if (d->transaction()->inTransaction()) markCommitFault(d->transaction(), false);
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(contractState(contract), csONSALE);
        EXPECT_EQ(comps(), f.commit ? 1 : 0);
        // receiptStands() is how the dialog remembers a closed receipt whose store was not
        // committed. It must be true for the commit case alone, since a later save relies on it to
        // skip printing.
        EXPECT_EQ(d->receiptStands(), f.commit);
        if (!f.command.isEmpty()) {
            // The register answers again: a connection is reopened as the program's handler does.
            fr.close();
            frtest::openOnSimulator(fr, sim);
        }
        if (!f.commit) continue;
        sim.clearLog();
        // The same dialog is saved again: it commits the store with its one service, and the empty
        // log shows that the receipt already closed stands for it.
        ASSERT_EQ(d->save(), TakingSaleDown::SaveResult::Saved);
        EXPECT_TRUE(sim.log().isEmpty()) << "the printed receipt is not printed again";
        EXPECT_EQ(contractState(contract), csOPENED);
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), 1);
    }
}

// Two workstations on one pledge, each dialog in its own transaction: only the first store stands, with
// one service, one receipt and one services order; the second refuses before anything is written.
TEST_F(TakingSaleDownTest, ASecondWorkstationStoresNothingOnAPledgeNoLongerOnSale) {
    // A day of its own: its orders hold this test's services only.
    day = kDebtDay.addDays(3);
    // The day's money is read from two sides: prices of the stored services here, sums of the
    // receipt orders in the next helper. coalesce turns the null sum of a day without rows into 0.
    const auto servicesOfTheDay = [this] {
        return scalar(QStringLiteral("select coalesce(sum(PRICE), 0) as V from ADD_SERVICES where ID_OBJ > 0 "
                                     "and DATA = %1")
                          .arg(lit(day)))
            .toInt();
    };
    const auto dayReceipts = [this] {
        return scalar(QStringLiteral("select coalesce(sum(W.W_SUM), 0) as V from WARRANTES W join "
                                     "DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES where D.CODE = "
                                     "'RECEIPT_SERVICE' and W.ID_SERVICE_EVENT = 3 and W.W_DATE = %1")
                          .arg(lit(day)))
            .toInt();
    };
    struct Case {
        const char* name;
        // What the other workstation does between the opening and the store of the second dialog; with
        // a first dialog, it is taken off sale there first (after its commit, or with its store open).
        std::function<void(int contract)> meanwhile;
        // The two flags choose the moment: first alone lets the first dialog commit before the
        // second tries, and whileOpen makes the second try from inside the first one's save.
        bool first = false;
        bool whileOpen = false;
        int state = csOPENED;  // the contract's state the other workstation leaves
        QString refusal;       // "busy", "changed", or the start of the message
    };
    // Plays a finished sale: the sale row goes, a row in SALES appears and the state becomes 2, so
    // the waiting dialog finds its pledge changed.
    const auto sell = [](int contract) {
        udb::execSql(QStringLiteral("delete from TOSALE where CONTRACT_ID = %1").arg(contract));
        udb::execSql(
            QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM) values (%1, 0, 600000)")
                .arg(contract));
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 2 where CONTRACT_ID = %1")
                         .arg(contract));
    };
    // Listing in an act leaves both the TOSALE row and the contract's state alone, so only a
    // separate check for acts can refuse here. The act's number contains a generated id, which is
    // why the expected text stops after "A-".
    const auto inAct = [](int contract) {
        const int act = scalar(QStringLiteral("select gen_id(GEN_ACT_ID, 1) as V from RDB$DATABASE")).toInt();
        udb::execSql(
            QStringLiteral("insert into ACT (ID, NUM, ACT_DATE) values (%1, 'A-%1', current_date)").arg(act));
        udb::execSql(
            QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (gen_id(GEN_ACT_SUBJ_ID, "
                           "1), %1, %2)")
                .arg(act)
                .arg(contract));
    };
    const Case cases[] = {
        {.name = "taken off after the first commit", .first = true, .refusal = "changed"},
        {.name = "taken off while the first store is open",
         .first = true,
         .whileOpen = true,
         .refusal = "busy"},
        {.name = "sold meanwhile", .meanwhile = sell, .state = csSALED, .refusal = "changed"},
        {.name = "listed in an act meanwhile",
         .meanwhile = inAct,
         .state = csONSALE,
         .refusal = QStringLiteral("Этот договор добавлен в акт №A-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = onSale();
        auto first = dialog(contract);
        // Both dialogs open before anything changes, so both have seen the pledge on sale. The
        // second must find out at save time and not from what it read on opening.
        auto second = dialog(contract);
        const int receiptsBefore = dayReceipts();
        QString atTheSecond;
        QString refusal;
        // The picture and the receipt count are taken inside the lambda, at the moment of the
        // attempt, because by then the other workstation may have committed its own changes.
        // Handlers are tried in order, so the general exception comes last and keeps its message
        // for comparison.
        const auto trySecond = [&] {
            atTheSecond = everything();
            const int compsBefore = comps();
            try {
                second->save();
                ADD_FAILURE() << "the second workstation stored";
            } catch (const ContractBusy&) {
                refusal = QStringLiteral("busy");
            } catch (const ContractChanged& e) {
                EXPECT_EQ(e.message(), TakingSaleDown::texts("changedElsewhere"));
                refusal = QStringLiteral("changed");
            } catch (const core::Exception& e) {
                refusal = e.message();
            }
            EXPECT_EQ(everything(), atTheSecond) << "nothing written";
            EXPECT_EQ(comps(), compsBefore) << "no receipt";
            EXPECT_FALSE(second->isSaved());
        };
        sim.clearLog();
        if (c.first) {
            // Run as the hook, the attempt falls after the first store's writes and before its
            // receipt and commit. The second dialog is then told the contract is busy, and the
            // first still finishes with Saved.
            if (c.whileOpen) first->beforeReceipt = trySecond;
            ASSERT_EQ(first->save(), TakingSaleDown::SaveResult::Saved);
            if (!c.whileOpen) trySecond();
        } else {
            c.meanwhile(contract);
            trySecond();
            // The first dialog never stored in these cases, so its open transaction is ended here
            // before the final counts.
            first->rollback();
        }
        EXPECT_TRUE(refusal.startsWith(c.refusal)) << refusal.toStdString();
        const int charged = c.first ? 1 : 0;
        EXPECT_EQ(comps(), charged);
        EXPECT_EQ(count(QStringLiteral("ADD_SERVICES where ID_OBJ = %1").arg(contract)), charged);
        // Cases share the day, so only the growth is compared: the first two add 30000 each and
        // bring the day to 60000, the last two add 0. The next check compares the whole day with
        // its stored services.
        EXPECT_EQ(dayReceipts() - receiptsBefore, 30000 * charged);
        EXPECT_EQ(dayReceipts(), servicesOfTheDay()) << "the day's orders hold what the stored rows moved";
        EXPECT_EQ(contractState(contract), c.first ? csOPENED : c.state);
        // The row survives only in the act case, where nobody took the pledge off sale; in the
        // others it was removed by the first dialog or by the sale.
        EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)),
                  c.state == csONSALE && !c.first ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SALES where CONTRACT_ID = %1").arg(contract)),
                  c.state == csSALED ? 1 : 0);
    }
}

}  // namespace
