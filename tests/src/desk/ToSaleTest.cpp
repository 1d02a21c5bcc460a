// Putting a pledge up for sale without its window: the split of the price, the income by the sale
// settings, the checks, and the store as one transaction, tried as a hostile user would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "TClients.h"
#include "kv_FbDbIni.h"
#include "platform/core/Formats.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/src/desk/SaveFaults.h"
#include "u_ToSale.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// Runs ToSale against the test database and compares its labels, sums and messages, and the rows
// it stores, with expected values. A test first puts a contract in place, opens it through sale(),
// then sets the price, note or day box and calls save(). Prices go in as whole units with a
// fraction and are held and stored in hundredths, so 1200 becomes 120000. The tests share the
// DEFAULTS settings in the database, which TearDown() puts back to 1. Refused stores are judged by
// taking everything() just before save() and again after it, so nothing else may write between the
// two.
class ToSaleTest : public PaymentSuite {
protected:
    void TearDown() override {
        for (const char* key :
             {"isCalcSaleSumWithPerc", "isCalcSaleSumWithPenalty", "isCalcPercForToSaleDate"})
            udb::dbIniWrite(QStringLiteral("DEFAULTS"), QString::fromLatin1(key), 1);
        PaymentSuite::TearDown();
    }
    // The object comes back already opened, so it holds the contract as it was at this call. Tests
    // of stale data rely on this: they change the rows afterwards and then save. The caller owns
    // the result.
    std::unique_ptr<ToSale> sale(int contract, DateTime date = kDebtDay) {
        auto s = std::make_unique<ToSale>(&testDb().db(), config->getContracts());
        s->open(contract, date);
        return s;
    }
    // The order here is the order of the expected lists in the tests: principal, storage fee,
    // interest, penalty, total, income. Moving an entry breaks those literals.
    static QStringList shown(const ToSale& s) {
        const ToSaleLabels l = s.labels();
        return {l.base, l.storage, l.perc, l.penalty, l.total, l.income};
    }
    // The contract's TOSALE row as text: agent, price, note, date, days left out.
    static QString saleRow(int contract) {
        // Columns come back joined by commas, so an expected row reads "agent,120000,note,date,0".
        // The last figure is 0 when the sale day is counted and 1 when it is left out.
        return tableRows(
            QStringLiteral("select AGENT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, NON_CALC_DAYS "
                           "from TOSALE where CONTRACT_ID = %1")
                .arg(contract));
    }
    // Sorting by contract keeps two pictures of unchanged rows equal as text, since SQL promises
    // no row order without it.
    static QString everything() {
        return tablesPicture() + u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, "
                                        "NON_CALC_DAYS from TOSALE order by CONTRACT_ID"));
    }
    // A contract already on sale since the day, at the price, with its row written by hand.
    static int onSale(DateTime since, int price, const QString& note, int nonCalcDays) {
        const int contract = newPaymentContract();
        // State 3 is csONSALE. It has to go with the TOSALE row below for the contract to count as
        // already on sale and open for editing.
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                         .arg(contract));
        // The row starts with agent 0, and a test that stores over it expects the id of MANAGER
        // there, which shows that the update rewrites the agent too.
        udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, AGENT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE, NON_CALC_DAYS) values (%1, 0, %2, %3, %4, %5)")
                         .arg(contract)
                         .arg(price)
                         .arg(lit(note), lit(since))
                         .arg(nonCalcDays));
        return contract;
    }
};

// Debts 1000.00, 10.00, 150.00 and 20.00: the labels show each debt and the part of the price that
// covers it; the income follows the two settings while the labels do not.
TEST_F(ToSaleTest, ThePriceCoversTheDebtsInTurnAndTheIncomeFollowsTheSettings) {
    const int contract = newPaymentContract();
    const QStringList covered = {"1000 (-1000)", "10 (-10)", "150 (-150)", "20 (-20)", "1180 (-1180)"};
    struct Case {
        const char* name;
        double price;
        bool withPerc = true;
        bool withPenalty = true;
        QStringList labels;
        QString income;
    };
    // With 1200.00 against debts of 1180.00 the income is 20.00. Leaving out the interest of
    // 150.00 makes it 170.00, and leaving out the penalty of 20.00 as well makes it 190.00. At
    // 1004.99 the principal takes 1000.00, the storage fee gets the remaining 4.99 of its 10.00,
    // and the income is 1004.99 - 1180.00 = -175.01.
    const Case cases[] = {
        {.name = "over the whole debt", .price = 1200, .labels = covered, .income = "20"},
        {.name = "interest left out", .price = 1200, .withPerc = false, .labels = covered, .income = "170"},
        {.name = "both left out",
         .price = 1200,
         .withPerc = false,
         .withPenalty = false,
         .labels = covered,
         .income = "190"},
        {.name = "under the principal",
         .price = 500,
         .labels = {"1000 (-500)", "10 (-0)", "150 (-0)", "20 (-0)", "1180 (-500)"},
         .income = "-680"},
        {.name = "into the storage fee",
         .price = 1004.99,
         .labels = {"1000 (-1000)", "10 (-4.99)", "150 (-0)", "20 (-0)", "1180 (-1004.99)"},
         .income = "-175.01"},
        {.name = "a typed minus", .price = -1200, .labels = covered, .income = "20"},
    };
    // One object serves every case, and the settings are written after it was opened. The income
    // therefore comes out right only if the settings are read at setPrice() or later, not once at
    // the opening.
    auto s = sale(contract);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"),
                        c.withPerc ? 1 : 0);
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"),
                        c.withPenalty ? 1 : 0);
        s->setPrice(c.price);
        EXPECT_EQ(shown(*s), QStringList(c.labels) << c.income);
        // The same figures another way: the parts never exceed the price or their debts.
        const DebtSums& d = s->debt();
        const DebtSums& p = s->parts();
        // The sign is dropped, so -1200 gives 120000. Rounding is needed because 1004.99 has no
        // exact double, and cutting off the fraction after multiplying by 100 could lose a
        // hundredth.
        EXPECT_EQ(s->price(), qRound64(std::fabs(c.price) * 100));
        EXPECT_EQ(qint64(p.getTotal()), std::min<qint64>(s->price(), d.getTotal()));
        // The income subtracts the full debts, not the covered parts, which is why it goes below
        // zero when the price is too small: 500.00 - 1180.00 = -680.00.
        EXPECT_EQ(s->income(), s->price() - d.base - d.storage - (c.withPerc ? d.perc : 0) -
                                   (c.withPenalty ? d.penalty : 0));
    }
}

// Interest paid ahead: the label names it and what a sale counts of it, and the price covers the
// principal with the credit, as the sale will store it.
TEST_F(ToSaleTest, ADebtPaidAheadIsNamedAndCounted) {
    const int contract = newPaymentContract();
    // A payment of 300.00 towards interest on the day before is more than the interest owed, so
    // the interest debt turns negative: -14250 means 142.50 paid ahead.
    newOperation(contract, {.date = kDebtDay.addDays(-1), .perc = 30000});
    auto s = sale(contract);
    // The literals below are worked out from this figure, so the test stops here if the contract's
    // interest comes out differently.
    ASSERT_EQ(s->debt().perc, -14250);
    s->setPrice(900);
    // The credit lowers the total: 1000 + 10.50 - 142.50 + 0 = 868. A price of 900 covers that and
    // leaves an income of 32.
    EXPECT_EQ(shown(*s), (QStringList{"1000 (-1000)", "10.5 (-10.5)", "переплата 142.5 (зачтено 142.5)",
                                      "0 (-0)", "868 (-868)", "32"}));
    s->setPrice(500);
    // The principal is covered by the price and the credit together, 500 + 142.50 = 642.50, while
    // the total below still shows just the 500 that the price brings.
    EXPECT_EQ(s->labels().base, QStringLiteral("1000 (-642.5)"));
    EXPECT_EQ(s->labels().total, QStringLiteral("868 (-500)"));
}

// Unticked, the debts are those of the day before, and the row keeps the day left out.
TEST_F(ToSaleTest, WithoutTheCurrentDayTheDebtsAreTheDayBefores) {
    const int contract = newPaymentContract();
    // Has to be written before sale(), because the opening takes the initial state of the day box
    // from this setting.
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"), 0);
    auto s = sale(contract);
    EXPECT_FALSE(s->includeCurDay()) << "the setting opens it unticked";
    const DebtSums before = config->getContracts()->getDebt(contract, kDebtDay.addDays(-1), false);
    const DebtSums onTheDay = config->getContracts()->getDebt(contract, kDebtDay, false);
    // If both days owed the same, the comparisons below would pass whichever day the sale used.
    ASSERT_NE(before, onTheDay);
    EXPECT_EQ(s->debt(), before);
    s->setIncludeCurDay(true);
    EXPECT_EQ(s->debt(), onTheDay);
    // Unticked again before the store, after the switch has been tried in both directions, so that
    // the saved row must hold 1 day left out.
    s->setIncludeCurDay(false);
    s->setPrice(1200);
    s->save();
    EXPECT_EQ(
        scalar(QStringLiteral("select NON_CALC_DAYS as V from TOSALE where CONTRACT_ID = %1").arg(contract))
            .toInt(),
        1);
}

// Every case works on a contract of its own. The blank number case also has a zero price and still
// expects the number to be refused, which fixes the number check ahead of the price check.
TEST_F(ToSaleTest, TheChecksRefuseInTheirOrderAndStoreNothing) {
    struct Case {
        const char* name;
        bool blankNumber = false;
        double price = 1200;
        // Counted backwards from the sale date, so -2 puts the operation two days after it. Since
        // -1 means no operation, one exactly a day after the date can't be expressed here.
        int lastOpDaysBack = -1;  // an operation that many days before the sale date; -1: none
        int refused = -1;         // the field refused; -1: passes
        const char* text = "";
    };
    const Case cases[] = {
        {.name = "no price",
         .price = 0,
         .refused = ToSaleFieldError::fPrice,
         .text = "Не указана цена реализации"},
        {.name = "blank number",
         .blankNumber = true,
         .price = 0,
         .refused = ToSaleFieldError::fNumber,
         .text = "Не указан номер договора"},
        {.name = "an operation after the date",
         .lastOpDaysBack = -2,
         .refused = ToSaleFieldError::fDate,
         .text = "По договору существуют операции, имеющие более позднюю дату регистрации.\nДля выставления "
                 "залога на реализацию выберите более позднюю дату либо удалите операции"},
        {.name = "the last operation's own date", .lastOpDaysBack = 0},
        {.name = "an operation before the date", .lastOpDaysBack = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        if (c.blankNumber) {
            // Three spaces rather than an empty string, so the case passes only if a number made
            // of blanks counts as missing.
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_NUM = '   ' where CONTRACT_ID = %1")
                    .arg(contract));
        }
        if (c.lastOpDaysBack != -1) {
            newOperation(contract, {.date = kDebtDay.addDays(-c.lastOpDaysBack), .perc = 100});
        }
        auto s = sale(contract);
        s->setPrice(c.price);
        // Taken once the contract, its operation and the sale are ready, so a difference found
        // afterwards can come only from save().
        const QString before = everything();
        if (c.refused == -1) {
            EXPECT_NO_THROW(s->save());
            EXPECT_EQ(contractState(contract), csONSALE);
            continue;
        }
        try {
            s->save();
            ADD_FAILURE() << "no refusal";
        } catch (const ToSaleFieldError& e) {
            EXPECT_EQ(e.field(), c.refused);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(s->isSaved());
    }
}

// The store: the contract on sale with its row in one commit, the debt stopping at the date, and the
// debts cached before the store no longer served.
TEST_F(ToSaleTest, TheStoreMarksTheContractAndWritesItsRowAndTheDebtStops) {
    const int contract = newPaymentContract();
    // Asked before the store so that the same call afterwards would show a figure kept from before
    // it.
    const DebtSums later = config->getContracts()->getDebt(contract, kDebtDay.addDays(10), true);
    auto s = sale(contract);
    EXPECT_FALSE(s->isEdit());
    EXPECT_EQ(s->contractNumber(),
              scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                         .arg(contract))
                  .toText()
                  .trimmed());
    EXPECT_EQ(s->agentLogin(), QStringLiteral("MANAGER"));
    EXPECT_EQ(s->valuation(), 123456);
    EXPECT_TRUE(s->canChangeDate());
    s->setPrice(1200);
    s->setNote(QStringLiteral("Вітрина 2"));
    s->save();
    EXPECT_TRUE(s->isSaved());
    EXPECT_EQ(contractState(contract), csONSALE);
    EXPECT_EQ(saleRow(contract), QStringLiteral("%1,120000,Вітрина 2,%2,0")
                                     .arg(TAgents::agentIdByLogin(QStringLiteral("MANAGER")))
                                     .arg(core::dateToStr(kDebtDay)));
    // The cached figure ten days on has gone: the debt now stands at the sale date.
    const DebtSums stopped = config->getContracts()->getDebt(contract, kDebtDay.addDays(10), true);
    // The two checks work together: the first shows that the earlier figure is not returned, the
    // second that the new one equals the debt on the sale date.
    EXPECT_NE(stopped, later);
    EXPECT_EQ(stopped, config->getContracts()->getDebt(contract, kDebtDay, false));

    // Saving an object that is already saved must not add a second row.
    s->save();
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 1) << "stored once";
    // The login changes before a new sale is opened, as the right to move the date is checked on
    // that new object.
    login(false);
    EXPECT_FALSE(sale(contract)->canChangeDate()) << "an agent keeps the date";
}

TEST_F(ToSaleTest, AContractOnSaleOpensWithItsRowAndTheStoreUpdatesIt) {
    const int contract = onSale(kDebtDay.addDays(-2), 90000, QStringLiteral("Стара ціна"), 1);
    // The date passed in is a week later than the stored one, so the check of date() below shows
    // that the row's own date wins.
    auto s = sale(contract, kDebtDay.addDays(5));
    EXPECT_TRUE(s->isEdit());
    EXPECT_EQ(s->price(), 90000);
    EXPECT_EQ(s->note(), QStringLiteral("Стара ціна"));
    EXPECT_EQ(s->date(), kDebtDay.addDays(-2));
    // The row was written with NON_CALC_DAYS 1, which opens the box unticked. Ticking it below
    // makes the store write 0.
    EXPECT_FALSE(s->includeCurDay());
    s->setPrice(950);
    s->setIncludeCurDay(true);
    s->setNote(QStringLiteral("Нова ціна"));
    s->save();
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(saleRow(contract), QStringLiteral("%1,95000,Нова ціна,%2,0")
                                     .arg(TAgents::agentIdByLogin(QStringLiteral("MANAGER")))
                                     .arg(core::dateToStr(kDebtDay.addDays(-2))));
    EXPECT_EQ(contractState(contract), csONSALE);
}

// Each statement of the store fails in turn: every table stays as it was, the input stays, and the next
// store after the fault writes everything once.
TEST_F(ToSaleTest, AFailureAtAnyStepLeavesEveryTableAsItWas) {
    // Has to come before the trigger below, which names the exception TEST_FAULT: Firebird accepts
    // a trigger only if the exception it raises already exists.
    plantFaults();
    // The context variable belongs to the connection, so the fault is switched on and off without
    // altering the trigger. While it is unset the comparison yields null, which the if treats as
    // not true, and writes go through.
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_TOSALE for TOSALE before insert or update position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'tosale') then exception TEST_FAULT; end"));
    // How many cash-order writes a store makes.
    int orderWrites = 0;
    {
        // A trial store on a contract of its own, run just to learn how many cash-order writes
        // there are. The loop below then plans one fault for each of them.
        const int probe = newPaymentContract();
        setFault(QStringLiteral("count"));
        auto s = sale(probe);
        s->setPrice(1200);
        s->save();
        orderWrites = warrantWrites();
        setFault(QString());
    }
    // With a count of zero the loop would add no cash-order faults, and the test would pass
    // without having tried them.
    ASSERT_GT(orderWrites, 0);
    struct Fault {
        std::string name;
        QString session;
        int at = 0;
        bool commit = false;
        bool editing = false;
    };
    std::vector<Fault> faults = {
        {.name = "contract state", .session = QStringLiteral("closing")},
        {.name = "sale row insert", .session = QStringLiteral("tosale")},
        {.name = "sale row update", .session = QStringLiteral("tosale"), .editing = true},
        {.name = "commit", .commit = true},
    };
    for (int i = 1; i <= orderWrites; ++i)
        faults.push_back(
            {.name = "cash order " + std::to_string(i), .session = QStringLiteral("warrant"), .at = i});
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const int contract =
            f.editing ? onSale(kDebtDay, 90000, QStringLiteral("Стара ціна"), 0) : newPaymentContract();
        auto s = sale(contract);
        s->setPrice(1200);
        s->setNote(QStringLiteral("Вітрина"));
        const QString before = everything();
        if (f.commit) {
            // Runs inside save() while its transaction is still open, so the fault lands on the
            // commit itself, after the rows were written. Capturing s by reference is sound
            // because s outlives the call.
            s->beforeCommit = [&s] { markCommitFault(s->transaction(), true); };
        }
        // Switched on only after the rows are prepared. Earlier, the insert in onSale() would
        // itself set off the sale row fault.
        setFault(f.session, f.at);
        EXPECT_THROW(s->save(), core::Exception);
        setFault(QString());
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(contractState(contract), f.editing ? csONSALE : csOPENED);
        EXPECT_FALSE(s->isSaved());
        // In the editing case the table still holds 90000, so this shows that the object kept the
        // typed price and did not go back to the row.
        EXPECT_EQ(s->price(), 120000);
        EXPECT_EQ(s->note(), QStringLiteral("Вітрина"));

        // Without this the commit case would mark the fault again, and the retry on the same
        // object would fail too.
        s->beforeCommit = [] {};
        s->save();
        EXPECT_EQ(contractState(contract), csONSALE);
        EXPECT_EQ(saleRow(contract), QStringLiteral("%1,120000,Вітрина,%2,0")
                                         .arg(TAgents::agentIdByLogin(QStringLiteral("MANAGER")))
                                         .arg(core::dateToStr(kDebtDay)));
    }
}

// Two workstations on one contract: the second store after the first commit, and the second store while
// the first is still open, each fail whole and leave the first one's sale.
TEST_F(ToSaleTest, ASecondWorkstationOnTheSameContractStoresNothing) {
    struct Case {
        const char* name;
        bool whileOpen;
    };
    for (const Case& c : {Case{"after the first commit", false}, Case{"while the first is open", true}}) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        // Both are opened before either saves, so the second still takes the contract for one that
        // is not on sale.
        auto first = sale(contract);
        auto second = sale(contract);
        first->setPrice(1200);
        second->setPrice(700);
        QString atTheSecond;
        bool secondFailed = false;
        // In the open case this runs from inside first->save(). The refusal is caught here
        // because, let through, it would break off the first store as well.
        const auto trySecond = [&] {
            atTheSecond = everything();
            try {
                second->save();
            } catch (const core::Exception&) {
                secondFailed = true;
            }
            EXPECT_EQ(everything(), atTheSecond);
        };
        if (c.whileOpen) first->beforeCommit = trySecond;
        first->save();
        if (!c.whileOpen) trySecond();
        EXPECT_TRUE(secondFailed);
        EXPECT_FALSE(second->isSaved());
        // The first price, 1200.00, must stand. A value of 70000 would mean that the second store
        // had overwritten it.
        EXPECT_EQ(
            scalar(QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(contract))
                .toInt(),
            120000);
        EXPECT_EQ(contractState(contract), csONSALE);
    }
    // The same when the other workstation took the pledge off sale meanwhile.
    const int contract = onSale(kDebtDay, 90000, QStringLiteral("Стара ціна"), 0);
    // Opened while the row still exists, so save() goes the way of an update, although the row is
    // deleted and the contract is back in state 0 by then.
    auto editing = sale(contract);
    udb::execSql(QStringLiteral("delete from TOSALE where CONTRACT_ID = %1").arg(contract));
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 0 where CONTRACT_ID = %1")
                     .arg(contract));
    editing->setPrice(1000);
    try {
        editing->save();
        ADD_FAILURE() << "stored over a sale taken off elsewhere";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), ToSale::texts("changedElsewhere"));
    }
    EXPECT_EQ(contractState(contract), csOPENED);
    // The refused edit must not fall back to inserting a new row.
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);

    // And when the other workstation closed the contract meanwhile: the state's own refusal.
    const int closed = newPaymentContract();
    // Opened while the contract is still open and closed by hand afterwards (state 1 is csCLOSED),
    // so the refusal has to come from the state found at the store, not from the one loaded.
    auto late = sale(closed);
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1 where CONTRACT_ID = %1").arg(closed));
    late->setPrice(1200);
    EXPECT_THROW(late->save(), core::Exception);
    EXPECT_EQ(contractState(closed), csCLOSED);
    EXPECT_EQ(count(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(closed)), 0);
}

}  // namespace
