// The act record: its number from the branch's counter, saving with its commission and items, the
// lookups other parts ask, deleting (its contracts back to open) and the archive switch.

#include <gtest/gtest.h>

#include "ActRows.h"
#include "kv_FbDbIni.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "u_Act.h"
#include "u_Commission.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using core::DateTime;

namespace {

// Day first, then month: the sale date lookup below expects 2009-04-01 for an act of this date.
const DateTime kActDate = day(1, 4);

// Fixture of the act record tests. The base suite gives the world and the transaction the acts
// work in. A committing save ends that transaction, so a test has to start it again before it
// reads or writes through it.
class ActRecordTest : public ActSuite {
protected:
    // The template is a stored setting and not a member of the fixture, so without this reset the
    // next test would build its numbers from it. It goes before the base class teardown.
    void TearDown() override {
        setTemplate(QString());
        ActSuite::TearDown();
    }
    static void setTemplate(const QString& text) {
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("actNumTemplate"), text);
    }
    // The world's branch number 3, or a new branch of the number.
    static int branchWithCounter(int number, int counter) {
        const int branch =
            number == 3 ? world().otherBranch
                        : contracttest::newBranch(number, QStringLiteral("Філія %1").arg(number), false);
        // Set for the old and the new branch alike, so a test knows its first number whatever was
        // taken from the branch earlier.
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set ACT_AUTOINC = %1 where ID = %2").arg(counter).arg(branch));
        return branch;
    }
    // Reads outside the act's transaction, so it shows only a counter value that is already
    // committed.
    static int counterOf(int branch) {
        return scalar(QStringLiteral("select ACT_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branch))
            .toInt();
    }
    // A new act of the branch as the act dialog makes it: stored, not committed.
    std::unique_ptr<Act> newRecord(int branch, int type, fb::Transaction* t = nullptr) {
        auto act = std::make_unique<Act>(&cache, t ? t : transaction.get());
        // No act has the id -1: load returns false and leaves a new record to be filled in.
        EXPECT_FALSE(act->load(-1));
        act->setValue(Act::aID_FILIAL, branch);
        act->setValue(Act::aID_SUBJTYPE, type);
        act->setValue(Act::aID_WARE_FROM, world().wareMain);
        act->setValue(Act::aACT_DATE, kActDate);
        // Makes the commission and the items behind getCommission and getSubjs. The branch, type,
        // warehouse and date are already set by then.
        act->createParts();
        return act;
    }
    // One contract with one item for each sum: {30000, 20000} gives two items. Type 0 stands for
    // the world's tech type.
    PledgeIds pledge(std::vector<int> credits, int type = 0) {
        Pledge p{.type = type ? type : world().tech};
        for (int c : credits) p.items.push_back({.depositSum = c});
        return newPledge(world(), p);
    }
    // Reads a counter kept in the connection's session context. An unset variable is null and
    // counts as 0. The value lasts as long as the connection, so a test that counts sets it to 0
    // first.
    static int reverts() {
        return scalar(QStringLiteral(
                          "select coalesce(cast(rdb$get_context('USER_SESSION', 'REVERTS') as integer), 0) "
                          "as V from rdb$database"))
            .toInt();
    }

    // Acts get a pointer to it. As a fixture member it outlives the acts, which are locals of the
    // test bodies.
    AccrualsCacher cache;
};

// Each call of makeNumber moves the branch counter by one, whether or not the template shows it.
// In the last case two calls return the same text, yet the counter goes from 1 to 3.
TEST_F(ActRecordTest, TheNumberFollowsTheTemplateAndTakesTheBranchCounter) {
    struct Case {
        const char* name;
        QString tpl;
        int branchNumber;
        int counter;
        QStringList numbers;
        int counterAfter;
    };
    // Placeholders match by exact case: with counter 9, [autoinc] stays as text while [AUTOINC]
    // beside it becomes 9. Each case has its own branch number, so no case moves the counter of
    // another.
    const Case cases[] = {
        {.name = "empty template: the bare counter",
         .tpl = QString(),
         .branchNumber = 21,
         .counter = 17,
         .numbers = {QStringLiteral("17")},
         .counterAfter = 18},
        {.name = "branch and counter",
         .tpl = QStringLiteral("[POINT_NO]/[AUTOINC]"),
         .branchNumber = 3,
         .counter = 17,
         .numbers = {QStringLiteral("3/17")},
         .counterAfter = 18},
        {.name = "asked twice",
         .tpl = QStringLiteral("[POINT_NO]-[AUTOINC]/A"),
         .branchNumber = 12,
         .counter = 5,
         .numbers = {QStringLiteral("12-5/A"), QStringLiteral("12-6/A")},
         .counterAfter = 7},
        {.name = "another case stays as typed",
         .tpl = QStringLiteral("[point_no]-[autoinc]-[AUTOINC]"),
         .branchNumber = 22,
         .counter = 9,
         .numbers = {QStringLiteral("[point_no]-[autoinc]-9")},
         .counterAfter = 10},
        {.name = "no counter in the template",
         .tpl = QStringLiteral("АКТ-[POINT_NO]"),
         .branchNumber = 23,
         .counter = 1,
         .numbers = {QStringLiteral("АКТ-23"), QStringLiteral("АКТ-23")},
         .counterAfter = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTemplate(c.tpl);
        const int branch = branchWithCounter(c.branchNumber, c.counter);
        auto act = newRecord(branch, world().tech);
        QStringList numbers;
        // The length of the expected list is the number of calls. "Asked twice" takes 5 and 6 and
        // leaves the counter at 7.
        for (int i = 0; i < c.numbers.size(); ++i) numbers << act->makeNumber();
        EXPECT_EQ(numbers, c.numbers);
        // Taken at once: committed while the act's transaction is open, and kept after its rollback.
        EXPECT_EQ(counterOf(branch), c.counterAfter);
        transaction->rollback();
        // The next case builds its act on this same transaction object, so it must be open again.
        transaction->start();
        EXPECT_EQ(counterOf(branch), c.counterAfter);
    }
}

// The template has no counter, so both acts of the branch get the same text. That is the way to a
// duplicate number here, as the counter itself never repeats one.
TEST_F(ActRecordTest, ANumberIsUniqueOnlyForItsOwnAct) {
    setTemplate(QStringLiteral("АКТ-[POINT_NO]"));
    const int branch = branchWithCounter(24, 1);
    auto first = newRecord(branch, world().tech);
    first->setValue(Act::aNUM, first->makeNumber());
    ASSERT_TRUE(first->save(true));
    // The committing save closed the transaction that the second act is about to use.
    transaction->start();
    auto second = newRecord(branch, world().tech);
    const QString number = second->makeNumber();
    EXPECT_EQ(number, QStringLiteral("АКТ-24"));
    EXPECT_FALSE(second->isNumberUnique(number));
    EXPECT_TRUE(second->isNumberUnique(QStringLiteral("АКТ-24/2")));
    // The first act is stored under this very number. Its own row does not count against it, so an
    // act can be saved again without a new number.
    EXPECT_TRUE(first->isNumberUnique(number));
}

TEST_F(ActRecordTest, AMissingBranchGivesNoNumber) {
    // The sum covers all branches, so a counter moved by mistake on some other row would show too.
    const int before = scalar(QStringLiteral("select sum(ACT_AUTOINC) as V from DIR_FILIAL")).toInt();
    auto act = newRecord(987654, world().tech);
    try {
        act->makeNumber();
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        // The message has to name the id that was not found.
        EXPECT_TRUE(e.message().contains(QStringLiteral("id = 987654"))) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select sum(ACT_AUTOINC) as V from DIR_FILIAL")).toInt(), before);
}

// Taking a number must not hold the branch's row until the act is saved. If the counter were
// updated inside the act's open transaction, another connection could not update the same row
// before that transaction ended.
TEST_F(ActRecordTest, AnOpenActLeavesTheBranchsOtherCountersFree) {
    setTemplate(QStringLiteral("[AUTOINC]"));
    const int branch = branchWithCounter(25, 1);
    auto here = newRecord(branch, world().tech);
    // Saved without commit: the act's row is written and its transaction stays open through all
    // that follows.
    ASSERT_TRUE(here->save(false));
    EXPECT_EQ(here->makeNumber(), QStringLiteral("1"));

    // Another workstation, while the act's transaction stays open.
    fb::Database second(testDb().path());
    second.open();
    // The order and contract counters are separate from the act counter, so both still start at 1
    // although the act has already taken its own 1.
    const int order = FilialInfo::scTakeNumber(branch, FilialInfo::fWNT_RECEIPT_NUM_AUTOINC, false, &second);
    const int contract = FilialInfo::scTakeContractNumber(branch, 0, kActDate, &second);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(contract, 1);
    {
        const std::unique_ptr<fb::Transaction> there = udb::createTransaction(&second);
        there->start();
        // The branch is the one value makeNumber needs here, so this act gets no cache, no type
        // and no parts.
        Act other(nullptr, there.get());
        other.setValue(Act::aID_FILIAL, branch);
        EXPECT_EQ(other.makeNumber(), QStringLiteral("2"));
        // The rollback does not give number 2 back. The next call therefore returns 3 and the
        // counter ends at 4, leaving a gap in the numbers of stored acts.
        there->rollback();
    }
    EXPECT_EQ(here->makeNumber(), QStringLiteral("3"));
    EXPECT_EQ(counterOf(branch), 4);
}

// Saves the same act twice: first without commit, as the dialog does for a new act, then with its
// items, number and target warehouse and with commit. The first save already gives the id that the
// second one keeps.
TEST_F(ActRecordTest, ANewActStoresItsColumnsItsCommissionAndItsItems) {
    const PledgeIds p = pledge({30000, 20000});
    auto act = newRecord(world().branch, world().tech);
    ASSERT_TRUE(act->save(false));
    const int id = act->getValue(Act::aID).toInt();
    ASSERT_GT(id, 0);
    // This query is given no transaction and so sees committed rows only; the empty text means no
    // row.
    EXPECT_EQ(tableRows(QStringLiteral(
                            "select NUM, ID_WARE_TO, IS_BLOCKED, IS_ARHIVE, iif(MODIFY_DATE is null, 0, 1), "
                            "ID_FILIAL, ID_SUBJTYPE, ID_WARE_FROM from ACT where ID = %1")
                            .arg(id)),
              QString());  // nothing committed yet
    // The same moment seen from inside the act's transaction: the first save has already stored
    // one commission header.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "select count(*) as V from COMMISSION_HEADER where TABLE_DOC = 'ACT' and ID_DOC = %1")
                   .arg(id),
               transaction.get())
            .toInt(),
        1);
    // Adding a contract brings in all its items, so the reloaded act below has two records for
    // this one contract.
    act->getSubjs()->addSubjFromContrs({p.contract});
    act->setValue(Act::aNUM, QStringLiteral("7/1"));
    act->setValue(Act::aID_WARE_TO, world().wareOther);
    ASSERT_TRUE(act->save(true));
    EXPECT_FALSE(transaction->inTransaction());
    transaction->start();
    // MODIFY_DATE is turned into 0 or 1, because the test cannot know the moment of the save and
    // checks only that it was set.
    EXPECT_EQ(tableRows(QStringLiteral(
                            "select NUM, ID_WARE_TO, IS_BLOCKED, IS_ARHIVE, iif(MODIFY_DATE is null, 0, 1), "
                            "ID_FILIAL, ID_SUBJTYPE, ID_WARE_FROM from ACT where ID = %1")
                            .arg(id)),
              QStringLiteral("7/1,%1,0,0,1,%2,%3,%4")
                  .arg(world().wareOther)
                  .arg(world().branch)
                  .arg(world().tech)
                  .arg(world().wareMain));

    struct Lookup {
        const char* name;
        QString value;
        QString expected;
    };
    // The lookups run while this table is being built, so the transaction must be open again by
    // now.
    const Lookup lookups[] = {
        {"number", Act::scGetNum(id, transaction.get()), QStringLiteral("7/1")},
        {"type code", Act::scGetSubjTypeCode(id, transaction.get()), QStringLiteral("TECH")},
        {"sale sum", QString::number(Act::scGetContractToSaleSum(p.contract, transaction.get())),
         scalar(QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(p.contract))
             .toText()},
        {"sale date",
         Act::scGetContractToSaleDate(p.contract, transaction.get()).date().toString(Qt::ISODate),
         QStringLiteral("2009-04-01")},
        {"to a warehouse", Act::scGetWareTo(id) ? QStringLiteral("yes") : QStringLiteral("no"),
         QStringLiteral("no")},
        {"of this office", Act::scGetWareFrom(id) ? QStringLiteral("yes") : QStringLiteral("no"),
         QStringLiteral("no")},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.value, l.expected);
    }

    // A second object takes everything from the database. The same header id shows that load found
    // the stored commission and did not make another.
    Act reloaded(&cache, transaction.get());
    ASSERT_TRUE(reloaded.load(id));
    EXPECT_EQ(reloaded.getSubjs()->getDataSet()->recordCount(), 2);
    EXPECT_EQ(reloaded.getCommission()->headerId(), act->getCommission()->headerId());
    EXPECT_FALSE(reloaded.isImported());
    EXPECT_TRUE(reloaded.getImportWareFrom().isEmpty());
}

// Both saves meet the same incomplete commission and show the same message. With commit the save
// returns false before any item is written; without commit it returns true and the items are
// written.
TEST_F(ActRecordTest, AnIncompleteCommissionStopsACommittingSaveOnly) {
    struct Case {
        const char* name;
        bool commit;
        bool saved;
        int items;
    };
    const Case cases[] = {
        {.name = "with commit: nothing", .commit = true, .saved = false, .items = 0},
        {.name = "without commit: the act goes on", .commit = false, .saved = true, .items = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PledgeIds p = pledge({30000});
        auto act = newRecord(world().branch, world().tech);
        act->getSubjs()->addSubjFromContrs({p.contract});
        data::Dataset& members = *act->getCommission()->getDataSet();
        // A new act's commission already has members, so there is a first one to spoil. An empty
        // NAME is enough to make the commission incomplete.
        members.first();
        members.edit();
        members.fieldByName(QStringLiteral("NAME")).setValue(QString());
        members.post();
        // Records the message in place of a real window and must be in force before the save that
        // shows it.
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(&dialogs);
        EXPECT_EQ(act->save(c.commit), c.saved);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Не задано значение поля")));
        // Neither save ends the transaction: after a refusal the caller can correct the data and
        // save again.
        EXPECT_TRUE(transaction->inTransaction());
        // Read through the act's own transaction, since the item of the second case is not
        // committed.
        EXPECT_EQ(
            scalar(
                QStringLiteral("select count(*) as V from ACT_SUBJ where ID_CONTRACT = %1").arg(p.contract),
                transaction.get())
                .toInt(),
            c.items);
        transaction->rollback();
        transaction->start();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1")
                             .arg(act->getValue(Act::aID).toInt()))
                      .toInt(),
                  0);
    }
}

// Taking a stored contract off the act only marks the list; the contract is put back during save.
// When that step fails, the error has to leave save as an exception and the contract must look as
// it did before.
TEST_F(ActRecordTest, AFailedRevertPassesAndCommitsNothing) {
    const PledgeIds p = pledge({30000});
    auto act = newRecord(world().branch, world().tech);
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    transaction->start();
    // Putting the contract back deletes its sale, so this row gives the planted fault something to
    // stop.
    udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    const QString before = contractPicture(p.contract);
    Act stored(&cache, transaction.get());
    ASSERT_TRUE(stored.load(act->getValue(Act::aID).toInt()));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    // The answer to the question delCurSubjFromList asks. On Yes it returns the id of the contract
    // it took off.
    dialogs.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(stored.getSubjs()->delCurSubjFromList(), p.contract);
    setFault(QStringLiteral("FAULT"), QStringLiteral("sales"));
    EXPECT_THROW(stored.save(true), ActSubjs::RevertFailed);
    setFault(QStringLiteral("FAULT"), QString());
    EXPECT_EQ(contractPicture(p.contract), before);
}

// The rows a failed save wrote vanish with its transaction, but the object in memory lives on. It
// must not take those rows for stored: the next save has to write the header, members and items
// once more.
TEST_F(ActRecordTest, ASaveAfterAFailedRevertStoresWhatTheFailedOneWrote) {
    const Item ring{.depositSum = 30000,
                    .weight = 3.0,
                    .tariff = world().tariff585,
                    .probName = QStringLiteral("585"),
                    .pricePerGram = 15000};
    struct Case {
        const char* name;
        bool withoutCommission;  // stored without one: the failed save inserted the header and members
        bool memberReplaced;     // the failed save deleted a stored member and inserted another
    };
    for (const Case c :
         {Case{"stored without a commission", true, false}, Case{"a member replaced", false, true}}) {
        SCOPED_TRACE(c.name);
        // One item in the contract that leaves and two in the one that comes, so the counts at the
        // end tell them apart.
        const PledgeIds taken = newPledge(world(), {.type = world().gold, .items = {ring}});
        const PledgeIds added = newPledge(world(), {.type = world().gold, .items = {ring, ring}});
        auto act = newRecord(world().branch, world().gold);
        act->getSubjs()->addSubjFromContrs({taken.contract});
        ASSERT_TRUE(act->save(true));
        transaction->start();
        const int id = act->getValue(Act::aID).toInt();
        act.reset();
        // Without the header row, load finds no commission and headerId is -1, which is checked
        // before the test goes on.
        if (c.withoutCommission) {
            udb::execSql(
                QStringLiteral("delete from COMMISSION_HEADER where TABLE_DOC = 'ACT' and ID_DOC = %1")
                    .arg(id));
        }
        // A sale since then, whose delete the planted fault stops.
        udb::execSql(
            QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                .arg(world().managerAgent)
                .arg(taken.contract));

        Act stored(&cache, transaction.get());
        ASSERT_TRUE(stored.load(id));
        ASSERT_EQ(stored.getCommission()->headerId() == -1, c.withoutCommission);
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(&dialogs);
        dialogs.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(stored.getSubjs()->delCurSubjFromList(), taken.contract);
        stored.getSubjs()->addSubjFromContrs({added.contract});
        data::Dataset& members = *stored.getCommission()->getDataSet();
        // One delete and one insert in the same dataset: after the failure both changes have to be
        // still pending for the second save.
        if (c.memberReplaced) {
            members.first();
            members.remove();
            members.append();
            members.fieldByName(QStringLiteral("POST")).setValue(QStringLiteral("касир"));
            members.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Іваненко О."));
            members.post();
        }
        setFault(QStringLiteral("FAULT"), QStringLiteral("sales"));
        EXPECT_THROW(stored.save(true), ActSubjs::RevertFailed);
        setFault(QStringLiteral("FAULT"), QString());

        // The failed save ended its transaction, so the retry needs a new one. The object itself
        // is neither reloaded nor changed.
        transaction->start();
        ASSERT_TRUE(stored.save(true));
        transaction->start();
        // One row with count 2: the removed contract is gone, and both items of the added one have
        // their gold rows.
        EXPECT_EQ(tableRows(QStringLiteral("select a.ID_CONTRACT, count(g.ID) from ACT_SUBJ a left join "
                                           "ACT_SUBJ_GOLD g on g.ID = a.ID where a.ID_ACT = %1 group by 1")
                                .arg(id)),
                  QStringLiteral("%1,2").arg(added.contract));
        // The contract taken off is open again (0) and the added one is in the act (3). The order
        // by id holds because the removed contract was created first.
        EXPECT_EQ(
            tableRows(QStringLiteral("select CONTRACT_STATE from PENALTY_CONTRACTS where CONTRACT_ID in "
                                     "(%1, %2) order by CONTRACT_ID")
                          .arg(taken.contract)
                          .arg(added.contract)),
            QStringLiteral("0;3"));
        // The stored commission is the one in the dialog, member for member.
        QStringList shown;
        // Joined the way tableRows writes its result, with a comma between columns and a semicolon
        // between rows, so the two texts can be compared directly.
        for (members.first(); !members.eof(); members.next())
            shown << members.fieldByName(QStringLiteral("POST")).asString() + u',' +
                         members.fieldByName(QStringLiteral("NAME")).asString();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(
            tableRows(QStringLiteral("select m.POST, m.NAME from COMMISSION m join COMMISSION_HEADER h "
                                     "on h.ID = m.ID_HEADER where h.TABLE_DOC = 'ACT' and h.ID_DOC = %1 "
                                     "order by m.SORT_ORDER")
                          .arg(id)),
            shown.join(u';'));
    }
}

TEST_F(ActRecordTest, AFailingArchiveSwitchRollsBackItsOwnTransaction) {
    const PledgeIds p = pledge({30000});
    auto act = newRecord(world().branch, world().tech);
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    transaction->start();
    const int id = act->getValue(Act::aID).toInt();
    // The act's flag comes first and the contract's second. The column is spelt IS_ARHIVE in ACT
    // and IS_ARCHIVE in PENALTY_CONTRACTS.
    const auto picture = [&] {
        return tableRows(
            QStringLiteral("select a.IS_ARHIVE, c.IS_ARCHIVE from ACT a, PENALTY_CONTRACTS c where a.ID = %1 "
                           "and c.CONTRACT_ID = %2")
                .arg(id)
                .arg(p.contract));
    };
    ASSERT_EQ(picture(), QStringLiteral("0,0"));
    // The act's row is written before the contracts fail: it must not outlive the failure.
    setFault(QStringLiteral("FAULT"), QStringLiteral("contracts"));
    // The second argument takes the contracts along, the third is the new state, and a null
    // transaction makes the call run and commit its own.
    EXPECT_THROW(Act::scSetArchive(id, true, true, nullptr), core::Exception);
    setFault(QStringLiteral("FAULT"), QString());
    EXPECT_EQ(picture(), QStringLiteral("0,0"));
    // The same call now goes through, so the failed one left nothing behind that blocks the rows.
    Act::scSetArchive(id, true, true, nullptr);
    EXPECT_EQ(picture(), QStringLiteral("1,1"));
}

TEST_F(ActRecordTest, DeletingAnActOfThisOfficeGivesItsContractsBackOnce) {
    const PledgeIds p = newPledge(
        world(), {.type = world().gold,
                  .items = {{.depositSum = 30000, .weight = 3.0, .probName = QStringLiteral("585")},
                            {.depositSum = 20000, .weight = 2.0, .probName = QStringLiteral("585")}}});
    auto act = newRecord(world().branch, world().gold);
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    transaction->start();
    const int id = act->getValue(Act::aID).toInt();
    const int header = act->getCommission()->headerId();
    // A sale and a close date that came after the act, to see what the delete leaves of them.
    udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = '2009-04-11' where CONTRACT_ID = %1")
            .arg(p.contract));
    // scDelete is given only the id and works apart from this test's transaction, so the act
    // object and the open transaction go first.
    act.reset();
    transaction->rollback();
    // The item ids are collected beforehand: gold rows carry only the item id, so once ACT_SUBJ is
    // empty nothing would lead to them. Semicolons become commas to fit the "in" list.
    const QString items =
        tableRows(QStringLiteral("select ID from ACT_SUBJ where ID_ACT = %1").arg(id)).replace(u';', u',');
    ASSERT_EQ(
        scalar(QStringLiteral("select count(*) as V from ACT_SUBJ_GOLD where ID in (%1)").arg(items)).toInt(),
        2);

    // A fault in the last step: nothing of the delete stays.
    const QString before = contractPicture(p.contract);
    setFault(QStringLiteral("FAULT"), QStringLiteral("header"));
    EXPECT_THROW(Act::scDelete(id), core::Exception);
    setFault(QStringLiteral("FAULT"), QString());
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(id)).toInt(), 1);

    // The failed delete may have been counted already, so counting starts again from 0.
    setFault(QStringLiteral("REVERTS"), QStringLiteral("0"));
    Act::scDelete(id);
    // One revert for a contract with two items: the delete goes by contract, not by item.
    EXPECT_EQ(reverts(), 1);
    // State 0 is open again, while the close date of 11 April and the sum 100 entered above are
    // still there.
    EXPECT_EQ(contractPicture(p.contract), QStringLiteral("0,11.04.2009||100|"));
    struct Gone {
        const char* table;
        QString condition;
    };
    const Gone gone[] = {
        {"ACT", QStringLiteral("ID = %1").arg(id)},
        {"ACT_SUBJ", QStringLiteral("ID_ACT = %1").arg(id)},
        {"ACT_SUBJ_GOLD", QStringLiteral("ID in (%1)").arg(items)},
        {"COMMISSION_HEADER", QStringLiteral("ID = %1").arg(header)},
        {"COMMISSION", QStringLiteral("ID_HEADER = %1").arg(header)},
    };
    for (const Gone& g : gone) {
        SCOPED_TRACE(g.table);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from %1 where %2")
                             .arg(QLatin1String(g.table), g.condition))
                      .toInt(),
                  0);
    }
}

// An imported act only mentions its contracts. Its delete removes the act and its import row but
// must leave the contract's state and its to-sale row alone, unlike the delete of an act of this
// office.
TEST_F(ActRecordTest, DeletingAnImportedActChangesNoContract) {
    const PledgeIds p = pledge({30000});
    // State and to-sale row are written by hand, so there is something a mistaken revert would
    // visibly undo.
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = %1")
                     .arg(p.contract));
    udb::execSql(QStringLiteral(
                     "insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_DATE) values (%1, %2, '2009-03-15')")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    const int id = newAct({.type = world().tech,
                           .wareTo = world().wareOther,
                           .branch = world().otherBranch,
                           .imported = std::pair{QStringLiteral("Склад А"), QStringLiteral("Склад Б")}});
    // Ties the contract to the imported act; with no item the delete would have no contract to
    // leave alone.
    udb::execSql(QStringLiteral(
                     "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (%1, %2, %3, %4)")
                     .arg(udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID")))
                     .arg(id)
                     .arg(p.contract)
                     .arg(p.items[0]));
    {
        Act imported(nullptr, transaction.get());
        ASSERT_TRUE(imported.load(id));
        EXPECT_TRUE(imported.isImported());
        EXPECT_EQ(imported.getImportWareFrom().toText(), QStringLiteral("Склад А"));
    }
    transaction->rollback();
    const QString before =
        tableRows(QStringLiteral("select CONTRACT_STATE from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                      .arg(p.contract));
    Act::scDelete(id);
    EXPECT_EQ(tableRows(QStringLiteral("select CONTRACT_STATE from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                            .arg(p.contract)),
              before);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from TOSALE where CONTRACT_ID = %1").arg(p.contract))
            .toInt(),
        1);
    // The import row shares the act's id and has to go together with the act.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT_IMPORT where ID = %1").arg(id)).toInt(),
              0);
}

TEST_F(ActRecordTest, TheArchiveSwitchTakesTheContractsAlongWhenAsked) {
    const PledgeIds p = pledge({30000});
    auto act = newRecord(world().branch, world().tech);
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    transaction->start();
    const int id = act->getValue(Act::aID).toInt();
    const auto picture = [&] {
        return tableRows(
            QStringLiteral("select a.IS_ARHIVE, c.IS_ARCHIVE from ACT a, PENALTY_CONTRACTS c where a.ID = %1 "
                           "and c.CONTRACT_ID = %2")
                .arg(id)
                .arg(p.contract));
    };
    const QString start = picture();
    // The id -1 of an act not yet stored is accepted and does nothing.
    EXPECT_NO_THROW(Act::scSetArchive(-1, true, true, nullptr));
    Act::scSetArchive(id, false, true, nullptr);
    // Only the act's flag changed. Section 1 of the earlier picture is the contract's flag, which
    // must be as it was.
    EXPECT_EQ(picture(), QStringLiteral("1,") + start.section(u',', 1));
    // Archived again: no row of the act changes (a planted fault would stop any update).
    setFault(QStringLiteral("FAULT"), QStringLiteral("act"));
    EXPECT_NO_THROW(Act::scSetArchive(id, false, true, nullptr));
    setFault(QStringLiteral("FAULT"), QString());
    // With a transaction passed in, the commit is left to the caller, so the outside view keeps
    // the old contract flag until the commit below.
    Act::scSetArchive(id, true, true, transaction.get());
    EXPECT_EQ(picture(), QStringLiteral("1,") + start.section(u',', 1));  // not committed yet
    transaction->commit();
    transaction->start();
    EXPECT_EQ(picture(), QStringLiteral("1,1"));
    // The switch works both ways: false as the third argument clears the flag of the act and, as
    // asked, of its contracts.
    Act::scSetArchive(id, true, false, nullptr);
    EXPECT_EQ(picture(), QStringLiteral("0,0"));
}

}  // namespace

// A gold item whose count an earlier build stored below zero comes into the act as stored, and the act's
// save judges it as it judges any count of the act: refused in words naming the act's column, nothing
// stored; mended, the act is saved.
TEST_F(ActRecordTest, AnItemsCountBelowZeroIsRefusedAtTheActsSave) {
    // Only the count is wrong; the other values are ordinary, so a refusal can come from nothing
    // else.
    Item ring{.depositSum = 30000,
              .count = -1,
              .weight = 3.0,
              .tariff = world().tariff585,
              .probName = QStringLiteral("585"),
              .pricePerGram = 15000};
    const PledgeIds p = newPledge(world(), {.type = world().gold, .items = {ring}});
    const QString before = contractPicture(p.contract);
    auto act = newRecord(world().branch, world().gold);
    act->getSubjs()->addSubjFromContrs({p.contract});
    data::Dataset& items = *act->getSubjs()->getDataSet();
    // The count is taken over unchanged. Adding a contract does not judge it, so the check falls
    // to the save.
    ASSERT_EQ(items.fieldByName(QStringLiteral("QUANTITY")).asInteger(), -1);
    try {
        // This refusal is an exception, whereas an incomplete commission makes save return false.
        // The error carries the field, its label, the kind of refusal and the offending text.
        act->save(true);
        ADD_FAILURE() << "saved with a count below zero";
    } catch (const data::ConversionError& e) {
        EXPECT_EQ(e.fieldName(), QStringLiteral("QUANTITY"));
        EXPECT_EQ(e.label(), QStringLiteral("Акт Кол-во"));
        EXPECT_EQ(e.refusal(), data::ConversionError::Refusal::Negative);
        EXPECT_EQ(e.text(), QStringLiteral("-1"));
    }
    // The checks here do not depend on whether the refused save left the transaction open, but the
    // next save needs an open one.
    if (!transaction->inTransaction()) transaction->start();
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from ACT_SUBJ where ID_CONTRACT = %1").arg(p.contract))
            .toInt(),
        0);
    // Corrected in the same act object, which shows that a refused save leaves the act usable and
    // its items still to be written.
    items.edit();
    items.fieldByName(QStringLiteral("QUANTITY")).setValue(1);
    items.post();
    ASSERT_TRUE(act->save(true));
    transaction->start();
    EXPECT_EQ(
        scalar(QStringLiteral("select g.QUANTITY as V from ACT_SUBJ a join ACT_SUBJ_GOLD g on g.ID = a.ID "
                              "where a.ID_CONTRACT = %1")
                   .arg(p.contract))
            .toInt(),
        1);
}
