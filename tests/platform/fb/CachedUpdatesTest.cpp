// Editable and cached-update queries: no change is lost, replayed or reported stored when it was not.

#include "ScratchDb.h"
#include "platform/core/Exception.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

using fb::Query;
using fbtest::ScratchSuite;

namespace {

// With nowait a row locked by another transaction fails at once instead of blocking the test. With
// read_committed, what others commit meanwhile is seen by the next statement.
const QStringList kStandard = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait")};

class CachedUpdatesTest : public ScratchSuite {
protected:
    // Ids from 9000 up belong to these tests. The generator is set to 9500, so the first key it
    // gives is 9501. Tests that loop over variants call this again to begin each round with the
    // same rows.
    void SetUp() override {
        exec(QStringLiteral("delete from T_REC where ID >= 9000"));
        exec(QStringLiteral("set generator GEN_T_REC_ID to 9500"));
    }
    // Rows 9001..9000+n named "r<i>".
    static void fill(int n) {
        // The rows go in through a transaction of their own, committed here, so the transactions a
        // test opens later find them stored.
        fb::Transaction t(&db());
        fb::Statement q(&t);
        q.setSql(QStringLiteral("insert into T_REC (ID, NAME, AMOUNT) values (:ID, :NAME, :AMOUNT)"));
        for (int i = 1; i <= n; ++i) {
            q.setParam(QStringLiteral("ID"), 9000 + i);
            q.setParam(QStringLiteral("NAME"), QStringLiteral("r%1").arg(i));
            q.setParam(QStringLiteral("AMOUNT"), i);
            q.execute();
        }
        t.commit();
    }
    static void configure(Query& q, bool cached) {
        q.setSql(QStringLiteral("select ID, NAME, AMOUNT from T_REC where ID >= 9000 order by ID"));
        // A null ID makes coalesce draw the next key from the generator, while a given ID is
        // stored as it is. The returning clause brings the key back, so that the row in the
        // dataset learns it.
        q.setUpdateSql(
            Query::UpdateKind::Insert,
            QStringLiteral("insert into T_REC (ID, NAME, AMOUNT) values "
                           "(coalesce(:ID, gen_id(GEN_T_REC_ID, 1)), :NAME, :AMOUNT) returning ID"));
        // The row is found by the key it had before the edit, so the statement works even when the
        // edit changes the ID.
        q.setUpdateSql(
            Query::UpdateKind::Modify,
            QStringLiteral("update T_REC set ID = :ID, NAME = :NAME, AMOUNT = :AMOUNT where ID = :OLD_ID"));
        q.setUpdateSql(Query::UpdateKind::Delete, QStringLiteral("delete from T_REC where ID = :ID"));
        q.setCachedUpdates(cached);
    }
    // The stored rows, as "id:name:amount" joined by blanks.
    static QString stored() {
        // A separate transaction sees only what has been committed, so changes applied but not yet
        // committed do not appear here. A null AMOUNT leaves nothing after the last colon.
        fb::Transaction t(&db());
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select ID, NAME, AMOUNT from T_REC where ID >= 9000 order by ID"));
        q.execute();
        QStringList rows;
        while (q.fetch())
            rows << QStringLiteral("%1:%2:%3")
                        .arg(q.value(0).toText(), q.value(1).toText(), q.value(2).toText());
        return rows.join(u' ');
    }
    // The dataset's rows, the same way.
    static QString shown(Query& q) {
        QStringList rows;
        // The walk fetches the remaining rows and leaves the cursor at the end, so a caller that
        // needs a certain row must locate it again.
        for (q.first(); !q.eof(); q.next()) {
            rows << QStringLiteral("%1:%2:%3")
                        .arg(q[QStringLiteral("ID")].asString(), q[QStringLiteral("NAME")].asString(),
                             q[QStringLiteral("AMOUNT")].asString());
        }
        return rows.join(u' ');
    }
    static void append(Query& q, const core::Variant& id, const QString& name, int amount) {
        q.append();
        q[QStringLiteral("ID")].setValue(id);
        q[QStringLiteral("NAME")].setValue(name);
        q[QStringLiteral("AMOUNT")].setValue(amount);
        // With cached updates the post only queues the insert, and without them it runs the
        // statement at once.
        q.post();
    }
    static void setAmount(Query& q, int id, int amount) {
        // A failed assertion returns from this helper only. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(q.locate(QStringLiteral("ID"), id));
        q.edit();
        q[QStringLiteral("AMOUNT")].setValue(amount);
        q.post();
    }
};

TEST_F(CachedUpdatesTest, AFailedApplyKeepsEveryChangeAndARetryAppliesEachOnce) {
    for (const bool rollBack : {true, false}) {
        SCOPED_TRACE(rollBack ? "rolled back, then retried" : "retried in the same transaction");
        SetUp();
        fill(2);
        // This row holds the key that the third change wants, so the apply fails after the update
        // of 9001 and the insert of 9003 have run.
        exec(QStringLiteral("insert into T_REC (ID, NAME) values (9004, 'in the way')"));
        fb::Transaction t(&db());
        t.setParams(kStandard);
        Query q(&t);
        configure(q, true);
        q.open();
        setAmount(q, 9001, 100);
        append(q, 9003, QStringLiteral("new"), 3);
        append(q, 9004, QStringLiteral("clashes"), 4);
        EXPECT_THROW(q.applyUpdates(), fb::Error);
        EXPECT_TRUE(q.updatesPending());
        // A rollback undoes the two statements that ran, so the retry must run all three changes.
        // Without it their effects are still in the transaction, and only the third change may
        // run.
        if (rollBack) {
            t.rollback();
            EXPECT_TRUE(q.active());  // the cached rows wait for the retry
            EXPECT_TRUE(q.updatesPending());
        }
        exec(QStringLiteral("delete from T_REC where ID = 9004"));
        q.applyUpdates();  // the insert of 9003 would clash with itself if it ran twice
        t.commit();
        EXPECT_FALSE(q.updatesPending());
        EXPECT_FALSE(q.active());
        EXPECT_EQ(stored(), QStringLiteral("9001:r1:100 9002:r2:2 9003:new:3 9004:clashes:4"));
    }
}

// After a failed apply, the change it stopped at is told with its row, and putting back the changes not
// run restores their rows while the changes run before stay in the transaction, for its commit.
TEST_F(CachedUpdatesTest, TheChangeAFailedApplyStoppedAtAndThoseAfterItArePutBack) {
    fill(3);
    exec(QStringLiteral("insert into T_REC (ID, NAME) values (9004, 'in the way')"));
    fb::Transaction t(&db());
    t.setParams(kStandard);
    Query q(&t);
    configure(q, true);
    q.open();
    EXPECT_FALSE(q.firstPending());
    // The changes are queued in this order: update 9001, insert 9004, delete 9002. The apply runs
    // the first, stops at the second and never reaches the third.
    setAmount(q, 9001, 100);
    append(q, 9004, QStringLiteral("clashes"), 4);
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9002));
    q.remove();
    EXPECT_THROW(q.applyUpdates(), fb::Error);
    const std::optional<Query::PendingChange> failed = q.firstPending();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, Query::UpdateKind::Insert);
    // The values are stored by field position, so the name is found through the field's index.
    EXPECT_EQ(failed->values.at(q[QStringLiteral("NAME")].index()).toText(), QStringLiteral("clashes"));
    EXPECT_TRUE(q.bookmarkValid(failed->row));
    q.cancelPendingUpdates();
    // The update of 9001 stays because it ran, and row 9002 is back because its delete did not.
    // The 9004 shown is the stored row with its null AMOUNT, not the cancelled insert.
    EXPECT_EQ(shown(q), QStringLiteral("9001:r1:100 9002:r2:2 9003:r3:3 9004:in the way:"));
    EXPECT_FALSE(q.firstPending());
    EXPECT_TRUE(q.updatesPending()) << "the change run waits for the commit";
    t.commit();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(stored(), QStringLiteral("9001:r1:100 9002:r2:2 9003:r3:3 9004:in the way:"));
}

TEST_F(CachedUpdatesTest, ACommittedChangeIsNeverReplayed) {
    fill(2);
    fb::Transaction t(&db());
    Query q(&t);
    configure(q, true);
    q.open();
    append(q, 9003, QStringLiteral("once"), 3);
    q.applyUpdates();
    // The retaining commit stores the insert and keeps both the transaction and the dataset open.
    // From here on that insert must not run again, even if a later change is rolled back.
    t.commitRetaining();
    EXPECT_TRUE(q.active());
    EXPECT_FALSE(q.updatesPending());
    setAmount(q, 9002, 20);
    q.applyUpdates();
    t.rollbackRetaining();  // drops the second change only: it is pending again
    EXPECT_TRUE(q.updatesPending());
    // Only the update of 9002 runs here: a second insert of 9003 would clash with the stored one.
    q.applyUpdates();
    t.commit();
    EXPECT_EQ(stored(), QStringLiteral("9001:r1:1 9002:r2:20 9003:once:3"));
}

TEST_F(CachedUpdatesTest, CancelPutsBackExactlyTheRowsThatWere) {
    fill(50);
    fb::Transaction t(&db());
    Query q(&t);
    configure(q, true);
    q.open();
    ASSERT_LT(q.recordCount(), 50);  // read lazily: the rest is fetched after the first change
    // Read through a second query in the same transaction, so that q itself is not walked to its
    // end and still has rows to fetch.
    const QString before = [&] {
        Query all(&t);
        configure(all, false);
        all.open();
        return shown(all);
    }();
    setAmount(q, 9001, 1000);
    q.first();
    // This row gets neither an ID nor an AMOUNT. It is cancelled before any apply, so no key is
    // ever drawn for it.
    q.insert();  // before the first row
    q[QStringLiteral("NAME")].setValue(QStringLiteral("вставлений"));
    q.post();
    // The removals and edits are spread over the start, the middle and the end, partly in rows not
    // fetched when the first change was made, so cancelling has to restore positions as well as
    // values.
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9025));
    q.remove();
    setAmount(q, 9026, 2600);
    append(q, 9051, QStringLiteral("appended"), 51);
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9050));
    q.remove();
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 50);
    EXPECT_EQ(shown(q), before);
    // Nothing was applied, so this commit must leave the table as it was.
    t.commit();
    EXPECT_EQ(stored(), before);
}

TEST_F(CachedUpdatesTest, ValuesTheDatabaseGaveReachTheRowAndItsLaterChanges) {
    fb::Transaction t(&db());
    Query q(&t);
    configure(q, true);
    q.open();
    append(q, core::Variant::null(), QStringLiteral("applied, then edited"), 1);
    q.applyUpdates();
    // The apply leaves the cursor on the appended row, and the key from the returning clause is
    // already in it. The edit that follows needs that key to find its row.
    EXPECT_EQ(q[QStringLiteral("ID")].asInteger(), 9501);
    q.edit();
    q[QStringLiteral("AMOUNT")].setValue(11);
    q.post();
    // Inserted, edited and deleted before any apply: the edit and the delete find the new key.
    append(q, core::Variant::null(), QStringLiteral("edited before the apply"), 2);
    q.edit();
    q[QStringLiteral("AMOUNT")].setValue(22);
    q.post();
    append(q, core::Variant::null(), QStringLiteral("deleted before the apply"), 3);
    q.remove();
    q.applyUpdates();
    // The second insert drew 9502 and carries the later AMOUNT of 22. The row deleted before the
    // apply leaves no trace in the list.
    EXPECT_EQ(shown(q), QStringLiteral("9501:applied, then edited:11 9502:edited before the apply:22"));
    t.commit();
    EXPECT_EQ(stored(), QStringLiteral("9501:applied, then edited:11 9502:edited before the apply:22"));
}

TEST_F(CachedUpdatesTest, ACachedInsertEditedAgainIsAppliedAsOneInsert) {
    fb::Transaction t(&db());
    Query q(&t);
    configure(q, true);
    // The modify statement leaves AMOUNT alone (a column fixed once the row exists): only an insert
    // can store the value the second post gave.
    q.setUpdateSql(Query::UpdateKind::Modify,
                   QStringLiteral("update T_REC set NAME = :NAME where ID = :OLD_ID"));
    q.open();
    append(q, 9001, QStringLiteral("new"), 1);
    // The edit is folded into the insert still waiting, so the one statement that runs stores 91.
    // An insert with 1 followed by the modify statement would leave 1.
    q.edit();
    q[QStringLiteral("AMOUNT")].setValue(91);
    q.post();
    append(q, 9002, QStringLiteral("gone"), 2);
    // Removing a row whose insert is still waiting must end with nothing stored, so 9002 is
    // missing from the result.
    q.remove();
    q.applyUpdates();
    t.commit();
    EXPECT_EQ(stored(), QStringLiteral("9001:new:91"));
}

TEST_F(CachedUpdatesTest, AChangeThatFindsNoRowIsAnError) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "at once");
        SetUp();
        fill(3);
        fb::Transaction t(&db());
        t.setParams(kStandard);
        Query q(&t);
        configure(q, cached);
        q.open();
        // Every row must be in the list before the other transaction deletes two of them, or they
        // would simply never be fetched.
        q.fetchAll();
        // Another workstation removes two rows the list still shows.
        exec(QStringLiteral("delete from T_REC where ID in (9001, 9002)"));
        // Without cached updates the post or the remove itself throws, and with them the refusal
        // comes from the apply. Both must end in the same error.
        auto refused = [&](const std::function<void()>& change) {
            try {
                change();
                if (cached) q.applyUpdates();
                ADD_FAILURE() << "a change of a vanished row reported success";
            } catch (const core::Exception& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("changed or deleted by another user")))
                    << e.message().toStdString();
                // Told apart by its code, as a conflict with another transaction is.
                const auto* error = dynamic_cast<const fb::Error*>(&e);
                EXPECT_TRUE(error && error->hasGdsCode(fb::gds::UpdateConflict));
            }
            q.cancel();  // a refused post leaves the edit open for the user
            // The refused change is still queued, so without this the next apply would stop at it
            // again.
            if (cached) q.cancelUpdates();
        };
        refused([&] { setAmount(q, 9001, 5); });
        refused([&] {
            ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9002));
            q.remove();
        });
        // A delete binds the row as stored under its plain names.
        ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9003));
        q.remove();
        if (cached) q.applyUpdates();
        t.commit();
        // Two rows went by the outside delete and 9003 by the delete that succeeded, so nothing is
        // left.
        EXPECT_EQ(stored(), QString());
    }
}

TEST_F(CachedUpdatesTest, AnEditOfARowLockedElsewhereSaysSo) {
    fill(1);
    // This transaction stays open over the update, so it holds the lock on row 9001 until the
    // rollback at the end.
    fb::Transaction other(&db());
    fb::Statement lock(&other);
    lock.setSql(QStringLiteral("update T_REC set AMOUNT = 2 where ID = 9001"));
    lock.execute();
    fb::Transaction t(&db());
    // The lock is held by this same thread, so a transaction that waited for it would never
    // return. With nowait the post fails at once.
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    Query q(&t);
    configure(q, false);
    q.open();
    // Opening the edit touches only the dataset. The update statement, and with it the conflict,
    // comes with the post.
    q.edit();
    q[QStringLiteral("AMOUNT")].setValue(5);
    try {
        q.post();
        FAIL() << "the edit of a locked row went through";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("The record was changed or deleted by another user")))
            << e.message().toStdString();
        EXPECT_TRUE(e.hasGdsCode(fb::gds::UpdateConflict));
    }
    other.rollback();
}

TEST_F(CachedUpdatesTest, ADatasetClosesWithItsTransactionUnlessItHoldsChanges) {
    fill(3);
    for (const bool commit : {true, false}) {
        fb::Transaction t(&db());
        Query plain(&t);
        configure(plain, false);
        plain.open();
        Query holding(&t);
        configure(holding, true);
        holding.open();
        // Ending the transaction ends its cursor too, so the rows have to be in memory beforehand
        // for the list to be shown afterwards.
        holding.fetchAll();
        setAmount(holding, 9002, 200);
        commit ? t.commit() : t.rollback();
        EXPECT_FALSE(plain.active());
        EXPECT_TRUE(holding.active());
        EXPECT_TRUE(holding.updatesPending());
        EXPECT_EQ(shown(holding), QStringLiteral("9001:r1:1 9002:r2:200 9003:r3:3"));
        // The update was never applied, so the table is unchanged and the second round can start
        // from the same three rows without filling them again.
        holding.cancelUpdates();
    }
}

}  // namespace
