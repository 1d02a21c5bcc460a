/*
 * Runs fb::Query against a scratch database, first as a reader and then as an editor. The reading
 * tests share 500 rows inserted once for their suite and check that rows are fetched on demand and
 * that the query follows its transaction. The editing tests give the query a statement for each
 * kind of change and work on IDs from 9000 up, which they delete at the end. Posted changes go to
 * the server at once, or wait for applyUpdates() when updates are cached, and other transactions
 * see them only after the commit.
 */
#include <memory>

#include "ScratchDb.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"

using fbtest::ScratchSuite;

namespace {

class QueryTest : public ScratchSuite {
protected:
    // The base call comes first because the script needs the database it sets up. The block stores
    // IDs 5000 to 5499 with AMOUNT 0 to 499, numbers the tests below count on. The terminator is
    // changed so that the semicolons inside the block do not end it.
    static void SetUpTestSuite() {
        ScratchSuite::SetUpTestSuite();
        fb::runScript(
            db(), QStringLiteral(
                      "set term ^ ;\nexecute block as declare i integer = 0; begin while (i < 500) do begin "
                      "insert into T_REC (ID, NAME, AMOUNT) values (5000 + :i, 'Дем''яненко ' || :i, :i); i "
                      "= i + 1; "
                      "end end^\nset term ; ^\n"));
    }
};

TEST_F(QueryTest, OpensWithoutReadingEveryRow) {
    fb::Transaction t(&db());
    fb::Query q(&t);
    q.setSql(
        QStringLiteral("select ID, NAME, AMOUNT as amount_alias from T_REC where ID >= :FROM order by ID"));
    // Given in lower case for :FROM; parameter names match in either case, as the field names
    // below do.
    q.setParam(QStringLiteral("from"), 5000);
    q.open();
    // recordCount() is the number of rows read so far, not of the whole result: one after open(),
    // three after two steps. Finding 5250 reads 5000 to 5250, which makes 251, and last() reads
    // all 500.
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Amount_Alias")).dataType(), data::DataType::Integer);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).size(), 100);
    q.next();
    q.next();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q[QStringLiteral("NAME")].asString(), QStringLiteral("Дем'яненко 2"));
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), 5250));
    EXPECT_EQ(q.recordCount(), 251);
    q.last();
    EXPECT_EQ(q.recordCount(), 500);
    EXPECT_EQ(q[QStringLiteral("AMOUNT_ALIAS")].asInteger(), 499);
}

TEST_F(QueryTest, ClosesWhenItsTransactionEnds) {
    fb::Transaction t(&db());
    fb::Query q(&t);
    q.setSql(QStringLiteral("select ID from T_REC where ID >= 5000"));
    q.open();
    // A retaining commit keeps the cursor, so the next row can still be read; the plain commit
    // below closes the query.
    t.commitRetaining();
    EXPECT_TRUE(q.active());
    q.next();
    EXPECT_EQ(q.recNo(), 2);
    t.commit();
    EXPECT_FALSE(q.active());
    q.open();  // starts the transaction again
    EXPECT_TRUE(t.inTransaction());
    EXPECT_EQ(q.recNo(), 1);
}

// Whoever holds a query is torn down with it: its closing on release reaches none of its listeners,
// only its destroyed(), on which the views drop it.
TEST_F(QueryTest, AQueryReleasedOpenSignalsOnlyItsDestruction) {
    fb::Transaction t(&db());
    auto q = std::make_unique<fb::Query>(&t);
    q->setSql(QStringLiteral("select ID from T_REC where ID >= 5000 order by ID"));
    q->open();
    // Connected after open(), so the signals of opening are not counted.
    int resets = 0, moves = 0, destroyed = 0;
    QObject::connect(q.get(), &data::Dataset::layoutReset, [&] { ++resets; });
    QObject::connect(q.get(), &data::Dataset::currentChanged, [&] { ++moves; });
    QObject::connect(q.get(), &QObject::destroyed, [&] { ++destroyed; });
    q.reset();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(QueryTest, ExecSqlReportsAffectedRows) {
    fb::Transaction t(&db());
    fb::Query q(&t);
    // The range includes both ends, hence five rows. The rollback leaves the shared rows as they
    // were.
    q.setSql(QStringLiteral("update T_REC set FLAG = :F where ID between 5000 and 5004"));
    q.setParam(QStringLiteral("F"), 1);
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 5);
    t.rollback();
}

class EditableQueryTest : public ScratchSuite {
protected:
    // :ID is the value being saved and :OLD_ID the one the row was read with, so a row can be
    // renumbered: from 9300 to 9301 the update looks for 9300 and writes 9301.
    static void configure(fb::Query& q) {
        q.setSql(QStringLiteral("select ID, NAME, AMOUNT from T_REC where ID >= 9000 order by ID"));
        q.setUpdateSql(fb::Query::UpdateKind::Insert,
                       QStringLiteral("insert into T_REC (ID, NAME, AMOUNT) values (:ID, :NAME, :AMOUNT)"));
        q.setUpdateSql(
            fb::Query::UpdateKind::Modify,
            QStringLiteral("update T_REC set ID = :ID, NAME = :NAME, AMOUNT = :AMOUNT where ID = :OLD_ID"));
        q.setUpdateSql(fb::Query::UpdateKind::Delete, QStringLiteral("delete from T_REC where ID = :OLD_ID"));
        q.setUpdateSql(fb::Query::UpdateKind::Refresh,
                       QStringLiteral("select ID, NAME, AMOUNT from T_REC where ID = :ID"));
    }
    // Reads in a transaction of its own, so it shows committed rows only; to see a query's
    // changes, commit its transaction first.
    static QString names() {
        fb::Transaction t(&db());
        fb::Query q(&t);
        q.setSql(QStringLiteral("select NAME from T_REC where ID >= 9000 order by ID"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next()) out << q[QStringLiteral("NAME")].asString();
        return out.join(u',');
    }
};

TEST_F(EditableQueryTest, PostsThroughTheUpdateStatementsAndFillsTheGenerator) {
    // The generator gives its next value, so the first append gets 9001 and the second 9002. The
    // last row, 9002, is the one removed below, leaving 9001 with AMOUNT 5.
    exec(QStringLiteral("set generator GEN_T_REC_ID to 9000"));
    fb::Transaction t(&db());
    fb::Query q(&t);
    configure(q);
    q.setGeneratorField(QStringLiteral("ID"), QStringLiteral("GEN_T_REC_ID"));
    q.open();
    q.append();
    EXPECT_EQ(q[QStringLiteral("ID")].asInteger(), 9001);
    q[QStringLiteral("NAME")].setValue(QStringLiteral("Ґонта"));
    q.post();
    q.append();
    q[QStringLiteral("NAME")].setValue(QStringLiteral("Дем'яненко"));
    q.post();
    q.first();
    q.edit();
    q[QStringLiteral("AMOUNT")].setValue(5);
    q.post();
    q.last();
    q.remove();
    t.commit();
    EXPECT_EQ(names(), QStringLiteral("Ґонта"));
    EXPECT_EQ(scalar(QStringLiteral("select AMOUNT from T_REC where ID = 9001")).toInt(), 5);

    // With no update statements the query still lets a row be edited in memory; it is post() that
    // raises.
    fb::Query readOnly(&t);
    readOnly.setSql(QStringLiteral("select ID from T_REC where ID = 9001"));
    readOnly.open();
    readOnly.edit();
    readOnly[QStringLiteral("ID")].setValue(1);
    EXPECT_THROW(readOnly.post(), core::Exception);
    exec(QStringLiteral("delete from T_REC where ID >= 9000"));
}

// A stored row holding what its fields would refuse as given (a number below its column's rule, a text
// longer than the field) loads as stored. Its post is its save: it refuses the number, storing nothing,
// until it is mended; the text stored is kept as it was read.
TEST_F(EditableQueryTest, AStoredRowLoadsAsStoredAndItsPostRefusesItsNumberUntilMended) {
    exec(QStringLiteral(
        "insert into T_REC (ID, NAME, AMOUNT) values (9300, 'Довга назва, що не влазить', -1)"));
    fb::Transaction t(&db());
    fb::Query q(&t);
    configure(q);
    // Fields added before open() replace those the query would make itself, here with tighter
    // limits than the column: the stored name has 26 characters against a size of 10.
    q.addField(QStringLiteral("ID"), data::DataType::Integer);
    q.addField(QStringLiteral("NAME"), data::DataType::String, 10);
    q.addField(QStringLiteral("AMOUNT"), data::DataType::Integer)
        ->setNumberRule(data::NumberRule::notNegative(0, 2147483647));
    q.open();
    ASSERT_TRUE(q.locate(QStringLiteral("ID"), 9300));
    EXPECT_EQ(q[QStringLiteral("NAME")].asString(), QStringLiteral("Довга назва, що не влазить"));
    EXPECT_EQ(q[QStringLiteral("AMOUNT")].asInteger(), -1);

    q.edit();
    // Only the key is changed, yet post() also checks AMOUNT, which still holds the -1 it was
    // loaded with.
    q[QStringLiteral("ID")].setValue(9301);
    try {
        q.post();
        ADD_FAILURE() << "stored";
    } catch (const data::ConversionError& e) {
        EXPECT_EQ(e.fieldName(), QStringLiteral("AMOUNT"));
        EXPECT_EQ(e.refusal(), data::ConversionError::Refusal::Negative);
    }
    EXPECT_EQ(q.state(), data::DatasetState::Edit);
    {
        // Asked in the query's own transaction, which would see an update even before a commit;
        // zero therefore means that none was sent.
        fb::Statement inTheList(&t);
        inTheList.setSql(QStringLiteral("select count(*) from T_REC where ID = 9301"));
        inTheList.execute();
        ASSERT_TRUE(inTheList.fetch());
        EXPECT_EQ(inTheList.value(0).toInt(), 0) << "nothing stored";
    }
    q[QStringLiteral("AMOUNT")].setValue(4);
    q.post();
    t.commit();
    EXPECT_EQ(scalar(QStringLiteral("select NAME || ':' || AMOUNT from T_REC where ID = 9301")).toText(),
              QStringLiteral("Довга назва, що не влазить:4"));
    exec(QStringLiteral("delete from T_REC where ID >= 9000"));
}

TEST_F(EditableQueryTest, CachedUpdatesApplyInOrderAndCancelRestores) {
    exec(QStringLiteral("insert into T_REC (ID, NAME) values (9100, 'перший')"));
    fb::Transaction t(&db());
    fb::Query q(&t);
    configure(q);
    // From here post() only records the change in the query; nothing is sent until applyUpdates().
    q.setCachedUpdates(true);
    q.open();
    // Renumber the row, then insert a new row under its old number: only the given order works.
    q.edit();
    q[QStringLiteral("ID")].setValue(9101);
    q.post();
    q.append();
    q[QStringLiteral("ID")].setValue(9100);
    q[QStringLiteral("NAME")].setValue(QStringLiteral("другий"));
    q.post();
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(names(), QStringLiteral("перший"));  // nothing stored yet

    // Drops both recorded changes: the appended row goes, and the renumbered one has its 9100
    // back.
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 1);
    q.first();
    EXPECT_EQ(q[QStringLiteral("ID")].asInteger(), 9100);

    q.edit();
    q[QStringLiteral("ID")].setValue(9101);
    q.post();
    q.append();
    q[QStringLiteral("ID")].setValue(9100);
    q[QStringLiteral("NAME")].setValue(QStringLiteral("другий"));
    q.post();
    // Sends the update first, which frees 9100, and then the insert that takes it. By ID the new
    // row now comes before the renumbered one.
    q.applyUpdates();
    t.commit();
    EXPECT_EQ(names(), QStringLiteral("другий,перший"));
    // The tests of this class select everything from 9000 up, so rows left here would show in
    // their results.
    exec(QStringLiteral("delete from T_REC where ID >= 9000"));
}

}  // namespace
