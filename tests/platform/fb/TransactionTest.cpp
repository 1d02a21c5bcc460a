#include <firebird/Interface.h>

#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

#include "ScratchDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "tests/support/LimboChild.h"

using fb::Statement;
using fb::Transaction;
using fbtest::ScratchSuite;

namespace {

const QStringList kStandard = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait")};

class TransactionTest : public ScratchSuite {
protected:
    static void insert(Transaction& t, int id, const QString& name) {
        Statement q(&t);
        q.setSql(QStringLiteral("insert into T_REC (ID, NAME) values (:ID, :NAME)"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("NAME"), name);
        q.execute();
    }
    static int count(int id) {
        return scalar(QStringLiteral("select count(*) from T_REC where ID = %1").arg(id)).toInt();
    }
};

TEST_F(TransactionTest, ReleaseTakesTheDefaultAction) {
    struct Case {
        fb::TransactionAction action;
        int id;
        int expected;
    };
    for (const Case& c :
         {Case{fb::TransactionAction::Commit, 101, 1}, Case{fb::TransactionAction::Rollback, 102, 0}}) {
        {
            Transaction t(&db());
            t.setParams(kStandard);
            t.setDefaultAction(c.action);
            insert(t, c.id, QStringLiteral("release %1").arg(c.id));  // starts the inactive transaction
            EXPECT_TRUE(t.inTransaction());
        }
        EXPECT_EQ(count(c.id), c.expected);
    }
}

TEST_F(TransactionTest, ReleaseDuringAnExceptionRollsBack) {
    try {
        Transaction t(&db());
        t.setParams(kStandard);
        insert(t, 111, QStringLiteral("half done"));
        throw std::runtime_error("payment failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(111), 0);
}

TEST_F(TransactionTest, TransactionMadeDuringUnwindingStillCommits) {
    // Only a transaction the unwinding releases rolls back; work done inside a destructor is its own.
    struct Cleanup {
        ~Cleanup() {
            Transaction t(&db());
            insert(t, 112, QStringLiteral("cleanup"));
        }
    };
    try {
        Cleanup c;
        throw std::runtime_error("fail");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(112), 1);
}

TEST_F(TransactionTest, RetainingKeepsTheTransactionAndRollbackHooksRun) {
    Transaction t(&db());
    t.setParams(kStandard);
    int hooks = 0;
    const int id = t.addRollbackHook([&] { ++hooks; });
    insert(t, 121, QStringLiteral("retained"));
    t.commitRetaining();
    EXPECT_TRUE(t.inTransaction());
    EXPECT_EQ(count(121), 1);
    insert(t, 122, QStringLiteral("dropped"));
    t.rollbackRetaining();
    EXPECT_TRUE(t.inTransaction());
    EXPECT_EQ(hooks, 1);
    t.rollback();
    EXPECT_FALSE(t.inTransaction());
    EXPECT_EQ(hooks, 2);
    t.removeRollbackHook(id);
    insert(t, 123, QStringLiteral("dropped too"));
    t.rollback();
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(count(122) + count(123), 0);
}

TEST_F(TransactionTest, ReadCommittedSeesOnlyCommittedRows) {
    Transaction reader(&db());
    reader.setParams(kStandard);
    Transaction writer(&db());
    writer.setParams(kStandard);
    Statement q(&reader);
    q.setSql(QStringLiteral("select count(*) from T_REC where ID = 131"));
    auto seen = [&] {
        q.execute();
        q.fetch();
        return q.value(0).toInt();
    };
    insert(writer, 131, QStringLiteral("not yet"));
    EXPECT_EQ(seen(), 0);
    writer.commit();
    EXPECT_EQ(seen(), 1);
}

TEST_F(TransactionTest, NoWaitUpdateOfALockedRowFailsAtOnce) {
    // Firebird 3 reports a no-wait update conflict as "deadlock" / "update conflicts with concurrent
    // update"; a waiting transaction would block here instead.
    exec(QStringLiteral("insert into T_REC (ID, NAME) values (141, 'locked')"));
    Transaction first(&db());
    first.setParams(kStandard);
    Transaction second(&db());
    second.setParams(kStandard);
    Statement a(&first);
    a.setSql(QStringLiteral("update T_REC set AMOUNT = 1 where ID = 141"));
    a.execute();
    Statement b(&second);
    b.setSql(QStringLiteral("update T_REC set AMOUNT = 2 where ID = 141"));
    try {
        b.execute();
        FAIL() << "the second update went through";
    } catch (const fb::Error& e) {
        EXPECT_EQ(e.gdsCode(), fb::gds::Deadlock) << e.fullText().toStdString();
        EXPECT_TRUE(e.hasGdsCode(fb::gds::UpdateConflict));
    }
}

TEST_F(TransactionTest, ClosingTheDatabaseRollsBackEveryActiveTransaction) {
    // A unit of work commits by its own commit only, never because its connection went away.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto other = std::make_unique<fb::Database>(path());
        other->open();
        Transaction keep(other.get());
        Transaction drop(other.get());
        drop.setDefaultAction(fb::TransactionAction::Rollback);
        insert(keep, 151, QStringLiteral("not kept at close"));
        insert(drop, 152, QStringLiteral("dropped at close"));
        destroy ? other.reset() : other->close();
        EXPECT_FALSE(keep.inTransaction());
        EXPECT_EQ(count(151), 0);
        EXPECT_EQ(count(152), 0);
    }
}

// A child of the test below: prepares a transaction on the database (the first phase of a two-phase commit)
// and ends without ending it, as a client that went between the two phases.
TEST(LimboChild, DISABLED_PreparesAndGoes) {
    fb::Database db(qEnvironmentVariable("TOLV_TEST_LIMBO_DB"));
    db.open();
    Transaction t(&db);
    Statement q(&t);
    q.setSql(QStringLiteral("insert into T_LIMBO (ID) values (1)"));
    q.execute();
    q.close();
    tolvtest::prepareAndGo(t);
}

// Such a transaction is in limbo, as gfix -list shows it, until the database's owner ends it: the database
// lists it by its number, and no more once it is rolled back, as gfix -rollback does it.
TEST(LimboTest, ATransactionLeftPreparedIsListedUntilItsOwnerEndsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limbo.fdb"));
    {
        fb::Database db(path);
        db.setForcedWrites(false);
        db.create();
        fb::runScript(db, QStringLiteral("create table T_LIMBO (ID integer);"));
        EXPECT_EQ(db.limboTransactions(), std::vector<qint64>());
        db.close();
    }
    const qint64 number = tolvtest::leaveInLimbo("LimboChild.DISABLED_PreparesAndGoes",
                                                 {{QStringLiteral("TOLV_TEST_LIMBO_DB"), path}})
                              .toLongLong();
    ASSERT_GT(number, 0);

    fb::Database db(path);
    db.open();
    EXPECT_EQ(db.limboTransactions(), std::vector<qint64>{number});
    Firebird::ThrowStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
    const auto id = static_cast<quint32>(number);
    unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                              static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    Firebird::ITransaction* reconnected = db.attachment()->reconnectTransaction(&status, sizeof bytes, bytes);
    reconnected->rollback(&status);
    status.dispose();
    EXPECT_EQ(db.limboTransactions(), std::vector<qint64>());
    db.close();
}

class CommitFailureTest : public TransactionTest {
protected:
    static void SetUpTestSuite() {
        TransactionTest::SetUpTestSuite();
        // Refuses to commit a transaction that asked for it, as a failing server would.
        exec(QStringLiteral("create exception E_NO_COMMIT 'commit refused'"));
        exec(
            QStringLiteral("create trigger TR_NO_COMMIT on transaction commit as begin "
                           "if (rdb$get_context('USER_TRANSACTION', 'NO_COMMIT') = '1') then "
                           "exception E_NO_COMMIT; end"));
    }
    static void refuseCommit(Transaction& t) {
        Statement q(&t);
        q.setSql(
            QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'NO_COMMIT', '1') from RDB$DATABASE"));
        q.execute();
        q.fetch();
    }
};

TEST_F(CommitFailureTest, AnExplicitCommitRaisesAndKeepsTheWorkUndecided) {
    Transaction t(&db());
    insert(t, 161, QStringLiteral("refused"));
    refuseCommit(t);
    try {
        t.commit();
        FAIL() << "the refused commit reported success";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.fullText().contains(QStringLiteral("commit refused"))) << e.fullText().toStdString();
    }
    EXPECT_TRUE(t.inTransaction());
    t.rollback();
    EXPECT_EQ(count(161), 0);
}

TEST_F(CommitFailureTest, ACommitOnReleaseThatFailsIsReportedAndRolledBack) {
    {
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs installed(&boxes);
        {
            Transaction t(&db());
            insert(t, 162, QStringLiteral("refused on release"));
            refuseCommit(t);
        }
        EXPECT_EQ(count(162), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("not saved")))
            << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("commit refused")));
    }
    // Through the application's handler where one is installed, with the engine's codes, so that the program
    // may word it; no box of the client layer's own then.
    {
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs installed(&boxes);
        std::vector<long> codes;
        QString told;
        auto previous = ui::setExceptionHandler([&](const std::exception& e) {
            const auto* failure = dynamic_cast<const fb::ReleaseFailure*>(&e);
            ASSERT_NE(failure, nullptr) << e.what();
            codes = failure->gdsCodes();
            told = failure->message();
        });
        {
            Transaction t(&db());
            insert(t, 164, QStringLiteral("refused on release, handled"));
            refuseCommit(t);
        }
        ui::setExceptionHandler(std::move(previous));
        EXPECT_EQ(count(164), 0);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(std::find(codes.begin(), codes.end(), fb::gds::UserException) != codes.end());
        EXPECT_TRUE(told.contains(QStringLiteral("not saved")) &&
                    told.contains(QStringLiteral("commit refused")))
            << told.toStdString();
    }
    // Without dialogs installed (every box raises) the failure still never escapes the destructor.
    {
        Transaction t(&db());
        insert(t, 163, QStringLiteral("refused, nobody told"));
        refuseCommit(t);
    }
    EXPECT_EQ(count(163), 0);
}

// A connection the engine ended under its user (the owner ended it, as his forced shutdown does): what meets
// it next says so, whatever it was doing, and its transaction's work is lost.
TEST_F(TransactionTest, AConnectionEndedUnderItsUserIsToldAsSuch) {
    fb::Database victim(path());
    victim.open();
    Transaction t(&victim);
    insert(t, 171, QStringLiteral("lost with its connection"));
    exec(
        QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection and "
                       "MON$SYSTEM_FLAG = 0"));
    try {
        insert(t, 172, QStringLiteral("after the end"));
        ADD_FAILURE() << "a statement ran on an ended connection";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded()) << e.fullText().toStdString();
        EXPECT_FALSE(e.shutDown());
    }
    EXPECT_THROW(t.commit(), fb::Error);
    // Its rollback is done by the server: nothing left to undo, no failure.
    EXPECT_NO_THROW(t.rollback());
    EXPECT_FALSE(t.inTransaction());
    try {
        victim.close();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded()) << e.fullText().toStdString();
    }
    EXPECT_EQ(count(171), 0);
    // A refusal of a statement is no connection's end.
    try {
        exec(QStringLiteral("insert into T_REC (ID) values (null)"));
        ADD_FAILURE() << "a null key was stored";
    } catch (const fb::Error& e) {
        EXPECT_FALSE(e.connectionEnded()) << e.fullText().toStdString();
    }
}

TEST_F(TransactionTest, UnknownParameterWordIsRefused) {
    Transaction t(&db());
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("fast")});
    EXPECT_THROW(t.start(), fb::Error);
    EXPECT_FALSE(t.inTransaction());
}

}  // namespace

namespace {

TEST(ConnectionTest, ConnectionFailuresCarryTheirCodes) {
    struct Case {
        QString name;
        long code;
    };
    const Case cases[] = {
        {QStringLiteral("/nonexistent-folder/missing.fdb"), fb::gds::IoError},
        {QStringLiteral("127.0.0.1/1:/tmp/none.fdb"), fb::gds::NetworkError},
    };
    for (const Case& c : cases) {
        fb::Database db(c.name);
        try {
            db.open();
            ADD_FAILURE() << "opened " << c.name.toStdString();
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.hasGdsCode(c.code)) << e.fullText().toStdString();
        }
        EXPECT_FALSE(db.connected());
    }
}

// The lookups' shared transaction: each statement sees the latest commits, the server's oldest active
// and oldest snapshot move past it (it holds back no garbage collection), a metadata change of the
// connection meets no table in use, and it starts again after a close.
TEST_F(TransactionTest, TheLookupTransactionSeesEachCommitAndHoldsNothingBack) {
    auto lookup = [](const QString& sql) {
        Statement q(db().lookupTransaction());
        q.setSql(sql);
        q.execute();
        return q.fetch() ? q.value(0) : core::Variant();
    };
    const QString countLk = QStringLiteral("select count(*) from T_REC where NAME = 'lookup'");
    EXPECT_EQ(lookup(countLk).toInt(), 0);
    const qint64 own = lookup(QStringLiteral("select current_transaction from RDB$DATABASE")).toInt64();
    exec(QStringLiteral("insert into T_REC (ID, NAME) values (701, 'lookup')"));
    EXPECT_EQ(lookup(countLk).toInt(), 1);
    EXPECT_EQ(lookup(QStringLiteral("select current_transaction from RDB$DATABASE")).toInt64(), own);

    exec(QStringLiteral("update T_REC set AMOUNT = 1 where ID = 701"));
    Transaction probe(&db());
    probe.setParams(kStandard);
    Statement mon(&probe);
    mon.setSql(QStringLiteral("select MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT from MON$DATABASE"));
    mon.execute();
    ASSERT_TRUE(mon.fetch());
    EXPECT_GT(mon.value(0).toInt64(), own);
    EXPECT_GT(mon.value(1).toInt64(), own);
    probe.commit();

    exec(QStringLiteral("create table T_LOOKUP (ID integer)"));
    EXPECT_EQ(lookup(QStringLiteral("select count(*) from T_LOOKUP")).toInt(), 0);
    EXPECT_NO_THROW(exec(QStringLiteral("drop table T_LOOKUP")));
    EXPECT_EQ(lookup(countLk).toInt(), 1);
    // Nor does another connection's, once this one has dropped what it keeps.
    exec(QStringLiteral("create table T_LOOKUP2 (ID integer)"));
    EXPECT_EQ(lookup(QStringLiteral("select count(*) from T_LOOKUP2")).toInt(), 0);
    db().dropStatementCache();
    {
        fb::Database second(path());
        second.open();
        EXPECT_NO_THROW(exec(second, QStringLiteral("drop table T_LOOKUP2")));
    }

    db().close();
    EXPECT_FALSE(db().lookupTransaction()->inTransaction());
    db().open();
    EXPECT_EQ(lookup(countLk).toInt(), 1);
    exec(QStringLiteral("delete from T_REC where ID = 701"));
    EXPECT_EQ(lookup(countLk).toInt(), 0);
}

}  // namespace
