// Two workstations on the back office's rows, each act or parcel in a transaction of its own: a
// contract's items go into one act at most, an act does not hand over a contract the desk changed since
// its shares were made, and an act that a parcel took (or an export blocked) is not deleted from a stale
// list row; a parcel takes or gives back only the acts it found.

#include <gtest/gtest.h>

#include "ActRows.h"
#include "platform/fb/Database.h"
#include "u_Act.h"
#include "u_Parcel.h"
#include "u_SaveStep.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using core::DateTime;

namespace {

const DateTime kActDate = day(1, 4);

class ActLocksTest : public ActSuite {
protected:
    // A second workstation: a transaction of its own on the same database.
    static std::unique_ptr<fb::Transaction> workstation() {
        auto t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        return t;
    }
    std::unique_ptr<Act> newAct(fb::Transaction* t, AccrualsCacher* cache) {
        auto act = std::make_unique<Act>(cache, t);
        EXPECT_FALSE(act->load(-1));
        act->setValue(Act::aID_FILIAL, world().branch);
        act->setValue(Act::aID_SUBJTYPE, world().tech);
        act->setValue(Act::aID_WARE_FROM, world().wareMain);
        act->setValue(Act::aACT_DATE, kActDate);
        act->setValue(Act::aNUM, QStringLiteral("Акт-%1").arg(++acts_));
        act->createParts();
        return act;
    }
    PledgeIds pledge() {
        return newPledge(world(),
                         {.type = world().tech, .items = {{.depositSum = 30000}, {.depositSum = 20000}}});
    }
    static int itemRows(int contract) {
        return scalar(
                   QStringLiteral("select count(*) as V from ACT_SUBJ where ID_CONTRACT = %1").arg(contract))
            .toInt();
    }
    static qint64 debtInActs(int contract) {
        return scalar(QStringLiteral(
                          "select coalesce(sum(DEB_SUM), 0) as V from ACT_SUBJ where ID_CONTRACT = %1")
                          .arg(contract))
            .toInt64();
    }

    AccrualsCacher cacheA;
    AccrualsCacher cacheB;
    int acts_ = 0;
};

// The second act to take a contract's items is refused, naming the act that holds them, whether the
// first committed before or still holds its save open; the debt stands in one act.
TEST_F(ActLocksTest, TwoActsNeverTakeOneContract) {
    struct Case {
        const char* name;
        bool firstOpen;
    };
    for (const Case& c :
         {Case{"after the first commit", false}, Case{"while the first save is open", true}}) {
        SCOPED_TRACE(c.name);
        const PledgeIds p = pledge();
        auto ta = workstation();
        auto tb = workstation();
        auto first = newAct(ta.get(), &cacheA);
        auto second = newAct(tb.get(), &cacheB);
        first->getSubjs()->addSubjFromContrs({p.contract});
        second->getSubjs()->addSubjFromContrs({p.contract});
        ASSERT_TRUE(first->save(!c.firstOpen));
        const QString before = contractPicture(p.contract);
        try {
            second->save(true);
            ADD_FAILURE() << "the second act took the contract";
        } catch (const ContractBusy&) {
            EXPECT_TRUE(c.firstOpen);
        } catch (const core::Exception& e) {
            EXPECT_FALSE(c.firstOpen);
            EXPECT_TRUE(e.message().contains(first->getValue(Act::aNUM).toText()))
                << e.message().toStdString();
        }
        EXPECT_EQ(second->getValue(Act::aID).toInt(), -1) << "the refused act is new again";
        EXPECT_EQ(contractPicture(p.contract), before);
        if (c.firstOpen) ta->commit();
        tb->rollback();
        EXPECT_EQ(itemRows(p.contract), 2);
        EXPECT_EQ(debtInActs(p.contract), 50000) << "the debt counted once";
        EXPECT_EQ(
            scalar(QStringLiteral("select CONTRACT_STATE as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(p.contract))
                .toInt(),
            csONSALE);
    }
    // The database's own guard: a second act row for one item is refused.
    const PledgeIds p = pledge();
    const int a1 = newActRow(world(), world().tech, kActDate);
    const int a2 = newActRow(world(), world().tech, kActDate);
    const QString insert = QStringLiteral(
        "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (gen_id(GEN_ACT_SUBJ_ID, 1), "
        "%1, "
        "%2, %3)");
    udb::execSql(insert.arg(a1).arg(p.contract).arg(p.items[0]));
    EXPECT_THROW(udb::execSql(insert.arg(a2).arg(p.contract).arg(p.items[0])), core::Exception);
}

// A contract repaid and closed, or paid in part, at the desk after the act made its shares: the act's
// save refuses it, nothing of that save stays, and the act's earlier work in its transaction does.
TEST_F(ActLocksTest, AnActDoesNotHandOverAContractTheDeskChangedSinceItsSharesWereMade) {
    struct Case {
        const char* name;
        std::function<void(int contract)> desk;
    };
    const Case cases[] = {
        {"repaid and closed",
         [](int contract) {
             contracttest::newOperation(contract, {.date = day(20, 3), .sum = 50000, .perc = 3000});
             udb::execSql(
                 QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 "
                                "where CONTRACT_ID = %2")
                     .arg(lit(day(20, 3)))
                     .arg(contract));
         }},
        {"paid in part",
         [](int contract) {
             contracttest::newOperation(contract, {.date = day(20, 3), .sum = 10000, .perc = 1000});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PledgeIds kept = pledge();
        const PledgeIds p = pledge();
        auto ta = workstation();
        auto act = newAct(ta.get(), &cacheA);
        act->getSubjs()->addSubjFromContrs({kept.contract});
        ASSERT_TRUE(act->save(false));
        act->getSubjs()->addSubjFromContrs({p.contract});
        c.desk(p.contract);  // committed at the desk meanwhile
        const QString before = contractPicture(p.contract);
        try {
            act->save(true);
            ADD_FAILURE() << "the act stored the changed contract";
        } catch (const ContractChanged& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("А-1"))) << e.message().toStdString();
        }
        EXPECT_EQ(contractPicture(p.contract), before);
        ASSERT_TRUE(ta->inTransaction()) << "the act's dialog goes on";
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT_SUBJ where ID_CONTRACT = %1")
                             .arg(kept.contract),
                         ta.get())
                      .toInt(),
                  2)
            << "the earlier save stays";
        ta->rollback();
        EXPECT_EQ(itemRows(p.contract), 0);
    }
}

// An act that a parcel took, or an export blocked, at another workstation after the list showed it free
// is not deleted; one whose row another transaction holds is not either; nothing changes.
TEST_F(ActLocksTest, DeletingAnActFromAStaleListRowChangesNothing) {
    struct Case {
        const char* name;
        const char* meanwhile;  // committed elsewhere; %1 the act, %2 a parcel
        bool holdOpen;
    };
    const Case cases[] = {
        {"taken by a parcel", "update ACT set ID_PARCEL = %2 where ID = %1", false},
        {"blocked by an export", "update ACT set IS_BLOCKED = 1 where ID = %1", false},
        {"held by a parcel not yet saved", "update ACT set ID_PARCEL = %2 where ID = %1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PledgeIds p = pledge();
        auto act = newAct(transaction.get(), &cacheA);
        act->getSubjs()->addSubjFromContrs({p.contract});
        ASSERT_TRUE(act->save(true));
        transaction->start();
        const int id = act->getValue(Act::aID).toInt();
        const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-1')").arg(parcel));
        auto other = workstation();
        udb::execSql(QString::fromLatin1(c.meanwhile).arg(id).arg(parcel), other.get());
        if (!c.holdOpen) other->commit();
        const QString before = contractPicture(p.contract);
        EXPECT_THROW(Act::scDelete(id), core::Exception);
        if (c.holdOpen) other->rollback();
        EXPECT_EQ(contractPicture(p.contract), before);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(id)).toInt(), 1);
        EXPECT_EQ(itemRows(p.contract), 2);
    }
}

// A parcel's picker row gone stale: an act deleted, or taken by another parcel, after the picker showed
// it is not put in; an act no longer in the parcel is not taken out.
TEST_F(ActLocksTest, AParcelTakesAndGivesBackOnlyTheActsAsItFoundThem) {
    const int freeAct = newActRow(world(), world().gold, kActDate);
    const int otherParcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
    udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-2')").arg(otherParcel));
    commit();
    auto tp = workstation();
    Parcel parcel(&cacheA, tp.get());
    parcel.load(-1, true);
    parcel.saveRecord();
    // Another workstation's parcel takes the act first.
    udb::execSql(QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(otherParcel).arg(freeAct));
    EXPECT_THROW(parcel.addOneAct(freeAct, nullptr), core::Exception);
    EXPECT_EQ(scalar(QStringLiteral("select ID_PARCEL as V from ACT where ID = %1").arg(freeAct)).toInt(),
              otherParcel);
    // An act gone is neither put in nor taken out.
    const int gone = newActRow(world(), world().gold, kActDate);
    udb::execSql(QStringLiteral("delete from ACT where ID = %1").arg(gone));
    EXPECT_THROW(parcel.addOneAct(gone, nullptr), core::Exception);
    EXPECT_THROW(parcel.delOneAct(freeAct), core::Exception) << "the act is another parcel's";
    EXPECT_EQ(scalar(QStringLiteral("select ID_PARCEL as V from ACT where ID = %1").arg(freeAct)).toInt(),
              otherParcel);
    tp->rollback();
}

}  // namespace
