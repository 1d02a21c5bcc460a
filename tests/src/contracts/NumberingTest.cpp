/*
 * Checks how contract numbers come from a template and a branch's counter, when that counter
 * starts again at 1, and what closing, reopening, selling or returning a contract changes. A
 * numbering test makes a branch with a known counter, puts the settings in place through a scoped
 * object, calls TPenaltyContracts and reads the counter back with plain SQL. The state tests also
 * compare the log of the recording hooks, which pins the regeneration calls as well as the stored
 * columns. The last tests cover the contract cache and the lists a version config creates.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "ContractRows.h"
#include "HooksRecording.h"
#include "PenaltyContracts.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProcessFormats.h"
#include "u_VersionConfig.h"
#include "u_filials.h"

using core::DateTime;
using core::Variant;
using namespace contracttest;
using namespace TolvLogic;

namespace {

const QString kDefaults = QStringLiteral("DEFAULTS");

// The numbering settings of a test, put back to their defaults however it ends.
struct Numbering {
    // The settings are shared by whatever reads them, so the object has to stay in scope for as
    // long as a test takes or builds numbers. A test that needs two rules in turn closes the first
    // object's block before it makes the second; otherwise the late destructor would write the
    // defaults over the newer values.
    Numbering(const QString& pattern, int reset) {
        udb::dbIniWrite(kDefaults, QStringLiteral("OrderNumberTemplate"), pattern);
        udb::dbIniWrite(kDefaults, QStringLiteral("ResetContractNumOn_"), reset);
    }
    ~Numbering() {
        udb::dbIniWrite(kDefaults, QStringLiteral("OrderNumberTemplate"), QString());
        udb::dbIniWrite(kDefaults, QStringLiteral("ResetContractNumOn_"), 0);
    }
};

// Reads the column itself rather than asking the numbering code, so a number that was shown but
// not taken can be told from one that was.
int counterOf(int branch) {
    return scalar(QStringLiteral("select ORDER_NUM_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branch))
        .toInt();
}

// The counter holds the number to be given next, not the last one given: a branch made with 17
// gives 17 and is then left at 18.
int branchWithCounter(int number, int counter) {
    const int branch = newBranch(number, QStringLiteral("Філія %1").arg(number), false);
    udb::execSql(QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = %1 where ID = %2")
                     .arg(counter)
                     .arg(branch));
    return branch;
}

class NumberingTest : public ContractSuite {
protected:
    OwnSettingsFile ini{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
};

TEST_F(NumberingTest, TemplatesFillEveryPlaceholder) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // The point number is the branch's own number, 3 here, and [YY] keeps its leading zero, so 5
    // March 2009 with the counter at 17 gives 3.09.17. An empty template gives an empty number,
    // not the bare counter.
    const Case cases[] = {
        {"[POINT_NO].[YY].[AUTOINC]", "3.09.17"},
        {"[POINT_NO]/[YYYY]-[MM]-[DD]/[AUTOINC]", "3/2009-03-05/17"},
        {"", ""},
    };
    const int branch = branchWithCounter(3, 17);
    TPenaltyContracts list(nullptr, false);
    for (const Case& c : cases) {
        Numbering numbering(QString::fromLatin1(c.pattern), 0);
        EXPECT_EQ(list.buildOrderNum(branch, day(5, 3)), QString::fromLatin1(c.expected)) << c.pattern;
    }
    EXPECT_EQ(counterOf(branch), 17);  // building a number takes none
}

TEST_F(NumberingTest, RestartRules) {
    struct Case {
        int rule;
        DateTime last;
        DateTime next;
        int shown;
    };
    // Rule 1 restarts on a new year, 2 on a new month, 3 on a new day and 0 not at all. The pairs
    // sit on both sides of each boundary: under rule 2 a last contract of 31 January and a next
    // one of 1 February give 1, while 1 and 28 February share a month and go on with 9.
    const Case cases[] = {
        {1, day(31, 12, 2008), day(2, 1, 2009), 1}, {1, day(1, 1, 2009), day(31, 12, 2009), 9},
        {2, day(31, 1, 2009), day(1, 2, 2009), 1},  {2, day(1, 2, 2009), day(28, 2, 2009), 9},
        {3, day(5, 3, 2009), day(5, 3, 2009), 9},   {3, day(5, 3, 2009), day(6, 3, 2009), 1},
        {0, day(31, 12, 2008), day(2, 1, 2009), 9},
    };
    TPenaltyContracts list(nullptr, false);
    int number = 40;
    for (const Case& c : cases) {
        // A fresh branch for each case keeps the contracts of earlier cases from counting as its
        // last contract.
        const int branch = branchWithCounter(++number, 9);
        newContract({.date = c.last, .filialId = branch});
        Numbering numbering(QStringLiteral("[AUTOINC]"), c.rule);
        // With false as the third argument the number is only shown. Even where the rule answers
        // 1, the restart is not written and the counter stays at 9.
        EXPECT_EQ(list.autoincOrderNum(branch, c.next, false, nullptr), c.shown) << c.rule;
        EXPECT_EQ(counterOf(branch), 9);
    }
}

TEST_F(NumberingTest, YearlyRestartGivesOneAndSavingStoresTwo) {
    const int branch = branchWithCounter(5, 17);
    newContract({.date = day(31, 12, 2008), .filialId = branch});
    Numbering numbering(QStringLiteral("[POINT_NO].[YY].[AUTOINC]"), 1);
    TPenaltyContracts list(nullptr, false);
    EXPECT_EQ(list.buildOrderNum(branch, day(2, 1, 2009)), QStringLiteral("5.09.1"));
    // Taking the number writes the restart and the step together: the old 17 is dropped, 1 is
    // returned and 2 is stored for the next caller.
    EXPECT_EQ(list.autoincOrderNum(branch, day(2, 1, 2009), true, nullptr), 1);
    EXPECT_EQ(counterOf(branch), 2);
}

// Two workstations take the first numbers of a new year before either stores its contract: the restart
// is decided where the number is taken, so only the first restarts and the other goes on from it.
TEST_F(NumberingTest, OnlyOneWorkstationRestartsTheCounterOfANewYear) {
    const int branch = branchWithCounter(8, 40);
    newContract({.date = day(31, 12, 2008), .number = QStringLiteral("8.08.39"), .filialId = branch});
    Numbering numbering(QStringLiteral("[POINT_NO].[YY].[AUTOINC]"), 1);
    // Stands for the second workstation. The database is declared before its transaction, and the
    // transaction before the list that uses it, so they are destroyed in the reverse order, users
    // first.
    fb::Database second(testDb().path());
    second.open();
    const std::unique_ptr<fb::Transaction> there = udb::createTransaction(&second);
    TPenaltyContracts here(nullptr, false);
    TPenaltyContracts other(there.get(), false);
    const DateTime newYear = day(2, 1, 2009);

    EXPECT_EQ(here.buildOrderNum(branch, newYear), QStringLiteral("8.09.1"));
    EXPECT_EQ(other.buildOrderNum(branch, newYear), QStringLiteral("8.09.1"));
    EXPECT_EQ(here.autoincOrderNum(branch, newYear, true, nullptr), 1);
    // The first contract of the year is not stored yet: the other workstation goes on from it all the same.
    EXPECT_EQ(other.buildOrderNum(branch, newYear), QStringLiteral("8.09.2"));
    EXPECT_EQ(other.autoincOrderNum(branch, newYear, true, nullptr), 2);
    // The newest stored contract is still the one of 31 December 2008. A restart judged by stored
    // contracts alone would give 1 again here; 3 shows that the numbers already taken this year
    // are remembered.
    EXPECT_EQ(here.autoincOrderNum(branch, day(3, 1, 2009), true, nullptr), 3);
    EXPECT_EQ(counterOf(branch), 4);

    // At once, from both connections, on the first day of the next year: one restart, no number twice.
    constexpr int kEach = 20;
    const DateTime nextYear = day(4, 1, 2010);
    std::vector<int> fromHere, fromOther;
    // Each thread fills its own vector and uses its own connection, and the vectors are read
    // together after the join, so the test needs no lock. The calls go to FilialInfo directly with
    // rule 1, the yearly one.
    std::thread worker([&] {
        for (int i = 0; i < kEach; ++i)
            fromOther.push_back(FilialInfo::scTakeContractNumber(branch, 1, nextYear, &second));
    });
    for (int i = 0; i < kEach; ++i)
        fromHere.push_back(FilialInfo::scTakeContractNumber(branch, 1, nextYear, TolvMain::getZarvelDb()));
    worker.join();
    std::set<int> all(fromHere.begin(), fromHere.end());
    all.insert(fromOther.begin(), fromOther.end());
    // Forty distinct numbers with 1 as the lowest and 40 as the highest leave room for neither a
    // duplicate nor a gap. A second restart would repeat low numbers and make the set smaller. The
    // counter then stands at 41, the next number to give.
    EXPECT_EQ(all.size(), 2u * kEach);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * kEach);
    EXPECT_EQ(counterOf(branch), 2 * kEach + 1);
}

TEST_F(NumberingTest, AdvanceTakesDistinctNumbersAndAnUnknownRuleRaises) {
    const int branch = branchWithCounter(6, 17);
    TPenaltyContracts list(nullptr, false);
    EXPECT_EQ(list.autoincOrderNum(branch, day(5, 3), true, nullptr), 17);
    EXPECT_EQ(list.autoincOrderNum(branch, day(5, 3), true, nullptr), 18);
    EXPECT_EQ(counterOf(branch), 19);
    // Rule 7 is none of the known ones. The error has to come before the counter is touched, which
    // is why it is still 19 afterwards.
    Numbering numbering(QStringLiteral("[AUTOINC]"), 7);
    EXPECT_EQ(tolvtest::errorText([&] { list.autoincOrderNum(branch, day(5, 3), true, nullptr); }),
              QStringLiteral("Неизвестный тип авто сброса номера договора"));
    EXPECT_EQ(counterOf(branch), 19);
}

TEST_F(NumberingTest, UniquenessByRule) {
    const int branch = branchWithCounter(7, 1);
    // The apostrophe in the number is deliberate: put unescaped into an SQL literal it would end
    // the text early and break the query.
    const int used =
        newContract({.date = day(5, 3, 2008), .number = QStringLiteral("7.08.1'"), .filialId = branch});
    TPenaltyContracts list(nullptr, false);
    {
        Numbering yearly(QString(), 1);
        // Under the yearly rule a number may come back in another year, so 2009 is free and 2008
        // is not. The first argument names a contract to leave out of the search: -1 leaves out
        // none, while the contract's own key lets it keep its number when it is saved again.
        EXPECT_TRUE(list.isOrderNumUnique(-1, QStringLiteral("7.08.1'"), 2009, branch));
        EXPECT_FALSE(list.isOrderNumUnique(-1, QStringLiteral("7.08.1'"), 2008, branch));
        EXPECT_TRUE(list.isOrderNumUnique(used, QStringLiteral("7.08.1'"), 2008, branch));
    }
    Numbering monthly(QString(), 2);
    // Under the monthly rule the year given does not free the number: the contract of 2008 blocks
    // it for 2009 too.
    EXPECT_FALSE(list.isOrderNumUnique(-1, QStringLiteral("7.08.1'"), 2009, branch));
}

// ---- state changes ----------------------------------------------------------------------------------

class StateTest : public ContractSuite {
protected:
    OwnSettingsFile ini{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
    RecordingHooks hooks;
    static int sales(int contract) {
        return scalar(QStringLiteral("select count(*) as V from SALES where CONTRACT_ID = %1").arg(contract))
            .toInt();
    }
    static Variant stored(int contract, const char* column) {
        return scalar(QStringLiteral("select %1 as V from PENALTY_CONTRACTS where CONTRACT_ID = %2")
                          .arg(QString::fromLatin1(column))
                          .arg(contract));
    }
    // Builds the whole sold state by hand: the state, a closing date of 20 April and a row in
    // SALES. The tests that undo a sale look at all three.
    static int soldContract() {
        const int contract = newContract({.state = csSALED});
        udb::execSql(QStringLiteral(
                         "update PENALTY_CONTRACTS set CONTRACT_CLOSE = '2009-04-20' where CONTRACT_ID = %1")
                         .arg(contract));
        udb::execSql(
            QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM) values (%1, 1, 99000)")
                .arg(contract));
        return contract;
    }
};

// The day's orders name the contracts closed that day: closing and reopening regenerate the close date.
TEST_F(StateTest, CloseWritesTheDateReopenClearsItAndBothRegenerateTheCloseDate) {
    tolvtest::ScopedDateFormat format(QStringLiteral("dd/mm/yyyy"), u'/');
    const int contract = newContract({});
    const int branch = FilialsDir::scGetCurentFilialId();
    // One expectation serves both steps. Reopening is called with 8 April but must regenerate 7
    // April, the date the contract was closed on, so that date has to be read before the column is
    // cleared.
    const std::vector<QString> closeDay{
        QStringLiteral("calc 07/04/2009 branch=%1").arg(branch),
        QStringLiteral("recalc 07/04/2009 CLOSE_CONTRACT no op no services rows=0")};
    TPenaltyContracts list(nullptr, false);
    list.closeContract(contract, day(7, 4), nullptr, nullptr);
    EXPECT_EQ(stored(contract, "CONTRACT_STATE").toInt(), csCLOSED);
    EXPECT_EQ(stored(contract, "CONTRACT_CLOSE").toDateTime(), day(7, 4));
    EXPECT_EQ(hooks.recorder.log, closeDay);
    hooks.recorder.log.clear();
    list.reopenContract(contract, day(8, 4), nullptr);
    EXPECT_EQ(stored(contract, "CONTRACT_STATE").toInt(), csOPENED);
    EXPECT_TRUE(stored(contract, "CONTRACT_CLOSE").isEmpty());
    EXPECT_EQ(hooks.recorder.log, closeDay);
}

TEST_F(StateTest, ReturningASoldContractToSaleDropsTheSaleAndItsOrders) {
    const int contract = soldContract();
    TPenaltyContracts list(nullptr, false);
    list.returnToSale(contract, nullptr);
    EXPECT_EQ(stored(contract, "CONTRACT_STATE").toInt(), csONSALE);
    EXPECT_TRUE(stored(contract, "CONTRACT_CLOSE").isEmpty());
    EXPECT_EQ(sales(contract), 0);
    const int branch = FilialsDir::scGetCurentFilialId();
    EXPECT_EQ(
        hooks.recorder.log,
        (std::vector<QString>{QStringLiteral("calc 20.04.2009 branch=%1").arg(branch),
                              QStringLiteral("recalc 20.04.2009 RECEIPT_SALE no op no services rows=0")}));
}

// The state, the closing date and the sale row have to change in one transaction with the
// regeneration. If any of them were committed earlier, the failing hook would leave a
// half-returned contract behind.
TEST_F(StateTest, AFailedRegenerationLeavesStateDateAndSaleAsTheyWere) {
    const int contract = soldContract();
    hooks.recorder.failRecalc = true;
    TPenaltyContracts list(nullptr, false);
    EXPECT_THROW(list.returnToSale(contract, nullptr), core::Exception);
    EXPECT_EQ(stored(contract, "CONTRACT_STATE").toInt(), csSALED);
    EXPECT_EQ(stored(contract, "CONTRACT_CLOSE").toDateTime(), day(20, 4));
    EXPECT_EQ(sales(contract), 1);
}

TEST_F(StateTest, SellingRegeneratesTheSaleDateInTheCallersTransaction) {
    const int contract = newContract({.state = csONSALE});
    TPenaltyContracts list(nullptr, false);
    list.setState(contract, day(9, 4), csSALED, change(), nullptr, QStringLiteral("продано"));
    // The hook must work in the transaction it was handed, or it would not see the uncommitted
    // sale. The rollback below then brings back the on-sale state, which proves that setState did
    // not commit.
    EXPECT_EQ(hooks.recorder.transaction, change());
    EXPECT_EQ(hooks.recorder.log.back(),
              QStringLiteral("recalc 09.04.2009 RECEIPT_SALE no op no services rows=0 продано"));
    change()->rollback();  // nothing was committed here
    EXPECT_EQ(stored(contract, "CONTRACT_STATE").toInt(), csONSALE);
}

// ---- holders ----------------------------------------------------------------------------------------

TEST_F(NumberingTest, TheCacheKeepsTheFirstLoadAndNothingForAMissingContract) {
    const int contract = newContract({.number = QStringLiteral("КЕШ-1")});
    TPenaltyContractInfoCache cache;
    TPenaltyContractInfo& first = cache.getContract(contract);
    // Changing the row behind the cache tells a cached answer from a fresh read: the same object
    // comes back with the old number. The key -77 fails to load, and the size of 1 shows that the
    // failure left no empty entry.
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_NUM = 'КЕШ-2' where CONTRACT_ID = %1")
                     .arg(contract));
    TPenaltyContractInfo& second = cache.getContract(contract);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.getContractValue(TPenaltyContractInfo::cCONTRACT_NUM).toText(), QStringLiteral("КЕШ-1"));
    EXPECT_ANY_THROW(cache.getContract(-77));
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(NumberingTest, TheVersionConfigMakesTheFiveLists) {
    TVersionConfig config(TolvMain::getZarvelDb(), true);
    EXPECT_TRUE(config.getContracts()->withDebt());
    EXPECT_NE(config.getOperations(), nullptr);
    EXPECT_NE(config.getSales(), nullptr);
    EXPECT_NE(config.getDebitors(), nullptr);
    EXPECT_NE(config.getInActs(), nullptr);
    EXPECT_TRUE(config.isManager());
    EXPECT_EQ(config.getDatabase(), TolvMain::getZarvelDb());
}

}  // namespace
