// The back office against a second workstation in a process of its own, through a Firebird server: an
// act's save on a contract the other process holds is refused as busy and, once that process committed a
// payment, as changed; an act that the other process puts into a parcel is not deleted meanwhile or after.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "ActRows.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "u_SaveStep.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

namespace {

const core::DateTime kActDate = day(1, 4);

class ActServerLocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("acts.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        db = std::make_unique<fb::Database>(url);
        db->setUserName(QStringLiteral("SYSDBA"));
        db->setPassword(PrivateServer::sysdbaPassword());
        db->open();
        change = std::make_unique<fb::Transaction>(db.get());
        change->setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        change->setDefaultAction(fb::TransactionAction::Rollback);
        db->setDefaultTransaction(change.get());
        TolvMain::setZarvelDb(db.get());
        TolvMain::setChangeTransact(change.get());
        world = makeWorld();
    }
    static void TearDownTestSuite() {
        TolvMain::setChangeTransact(nullptr);
        TolvMain::setZarvelDb(nullptr);
        change.reset();
        if (db) db->close();
        db.reset();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        loginAs(QStringLiteral("kassir"));
    }
    void TearDown() override {
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        if (change->inTransaction()) change->rollback();
    }
    static void startHolder(QProcess& holder, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLV_SYSDBA_PASSWORD"), PrivateServer::sysdbaPassword());
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral(TOLV_ROW_HOLDER), QStringList{url} + args);
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    }
    static void finishHolder(QProcess& holder) {
        holder.write("go\n");
        ASSERT_TRUE(holder.waitForFinished(30000));
        ASSERT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    }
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

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline std::unique_ptr<fb::Database> db;
    static inline std::unique_ptr<fb::Transaction> change;
    static inline World world;
    AccrualsCacher cache;
};

TEST_F(ActServerLocksTest, AnActOnAContractTheDeskHoldsIsRefusedAsBusyThenAsChanged) {
    const PledgeIds p = newPledge(world, {.type = world.tech, .items = {{.depositSum = 50000}}});
    auto t = udb::createTransaction(db.get());
    t->start();
    auto act = newAct(t.get());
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
    auto t = udb::createTransaction(db.get());
    t->start();
    auto act = newAct(t.get());
    act->getSubjs()->addSubjFromContrs({p.contract});
    ASSERT_TRUE(act->save(true));
    const int id = act->getValue(Act::aID).toInt();
    const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
    udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-7')").arg(parcel));
    const QString before = contractPicture(p.contract);

    QProcess other;
    startHolder(other, {QStringLiteral("select ID from ACT where ID = %1 with lock").arg(id),
                        QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(parcel).arg(id)});
    EXPECT_THROW(Act::scDelete(id), core::Exception);
    finishHolder(other);
    EXPECT_THROW(Act::scDelete(id), core::Exception);
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(scalar(QStringLiteral("select ID_PARCEL as V from ACT where ID = %1").arg(id)).toInt(), parcel);
}

}  // namespace
