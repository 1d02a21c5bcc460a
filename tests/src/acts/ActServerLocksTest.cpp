// The back office against a second workstation in a process of its own, through a Firebird server: an
// act's save on a contract the other process holds is refused as busy and, once that process committed a
// payment, as changed; an act that the other process puts into a parcel is not deleted meanwhile or after.

#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "ActRows.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "tests/support/ServerSuite.h"
#include "u_SaveStep.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The tests pit an act in this process against row locks taken by a second process. Each one
// commits a pledge, builds an act on its own transaction and starts a holder whose first statement
// locks a row and whose second changes the data. What is checked before finishHolder meets the
// lock; what is checked after it meets the committed change. A contractPicture taken beforehand
// shows that a refused save or delete left the contract's rows as they were.
const core::DateTime kActDate = day(1, 4);

class ActServerLocksTest : public tolvtest::ServerSuite {
protected:
    static void SetUpTestSuite() {
        openServerDatabase(QStringLiteral("acts.fdb"));
        // Without an open database there is nothing to fill, so world keeps its zero ids; the
        // assertion in SetUp then stops each test before it uses them.
        if (db) world = makeWorld();
    }
    static void TearDownTestSuite() { closeServerDatabase(); }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        loginAs(QStringLiteral("kassir"));
    }
    void TearDown() override {
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        if (change->inTransaction()) change->rollback();
    }
    // A new act in the making: load(-1) finds no row and returns false. The type and date are set
    // before createParts, and the tests ask for getSubjs only after it. The act works on the
    // caller's transaction through a raw pointer, so t must outlive it.
    std::unique_ptr<Act> newAct(fb::Transaction* t) {
        auto act = std::make_unique<Act>(&cache, t);
        EXPECT_FALSE(act->load(-1));
        act->setValue(Act::aID_FILIAL, world.branch);
        act->setValue(Act::aID_SUBJTYPE, world.tech);
        act->setValue(Act::aID_WARE_FROM, world.wareMain);
        act->setValue(Act::aACT_DATE, kActDate);
        act->setValue(Act::aNUM, QStringLiteral("С-1"));
        act->createParts();
        return act;
    }

    static inline World world;
    AccrualsCacher cache;
};

TEST_F(ActServerLocksTest, AnActOnAContractTheDeskHoldsIsRefusedAsBusyThenAsChanged) {
    const PledgeIds p = newPledge(world, {.type = world.tech, .items = {{.depositSum = 50000}}});
    auto t = udb::createTransaction(db);
    t->start();
    auto act = newAct(t.get());
    // The debt is shared out here, while the whole loan of 50000 is still unpaid.
    act->getSubjs()->addSubjFromContrs({p.contract});
    const QString before = contractPicture(p.contract);

    QProcess desk;
    startHolder(desk,
                {QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1 with lock")
                     .arg(p.contract),
                 QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                                "OP_DATE, NON_CALC_DAYS) values (gen_id(GEN_OPERATIONS_ID, 1), %1, 10000, "
                                "0, '2009-03-20', 0)")
                     .arg(p.contract)});
    EXPECT_THROW(act->save(true), ContractBusy);
    EXPECT_EQ(contractPicture(p.contract), before);
    finishHolder(desk);
    // The lock is gone by now, but the same act object still carries shares made before the
    // payment of 10000.
    EXPECT_THROW(act->save(true), ContractChanged) << "the shares were made on the debt before the payment";
    t->rollback();
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from ACT_SUBJ where ID_CONTRACT = %1").arg(p.contract))
            .toInt(),
        0);
}

TEST_F(ActServerLocksTest, AnActAnotherProcessPutsIntoAParcelIsNotDeleted) {
    const PledgeIds p = newPledge(world, {.type = world.tech, .items = {{.depositSum = 50000}}});
    auto t = udb::createTransaction(db);
    t->start();
    auto act = newAct(t.get());
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    const int id = act->getValue(Act::aID).toInt();
    const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
    udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-7')").arg(parcel));
    // Taken after the save, so it includes what the act wrote; both refused deletes must leave
    // that in place.
    const QString before = contractPicture(p.contract);

    QProcess other;
    startHolder(other, {QStringLiteral("select ID from ACT where ID = %1 with lock").arg(id),
                        QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(parcel).arg(id)});
    EXPECT_THROW(Act::scDelete(id), core::Exception);
    finishHolder(other);
    // No lock stands in the way any more: this refusal comes from the parcel number now stored in
    // the act.
    EXPECT_THROW(Act::scDelete(id), core::Exception);
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(scalar(QStringLiteral("select ID_PARCEL as V from ACT where ID = %1").arg(id)).toInt(), parcel);
}

}  // namespace
