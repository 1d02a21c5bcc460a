// The columns a save may not leave empty, read from the catalogue, and the rows of a list that saves into
// them: an empty value is refused naming its field before anything reaches the server, and a key or a
// stamp the database gives is left to it.

#include <functional>
#include <memory>

#include "ScratchDb.h"
#include "platform/data/Field.h"
#include "platform/fb/Catalogue.h"
#include "platform/fb/Query.h"

using fbtest::ScratchSuite;

namespace {

class NoEmptyColumnsTest : public ScratchSuite {
protected:
    static void SetUpTestSuite() {
        ScratchSuite::SetUpTestSuite();
        fb::runScript(db(), QStringLiteral(R"sql(
create domain D_NEEDED as varchar(40) not null;
create generator GEN_T_NEEDS_ID;
create table T_NEEDS (ID integer not null primary key, NAME varchar(40) not null, KIND D_NEEDED,
                      AMOUNT integer not null, DUE date not null, NOTE varchar(40),
                      STAMP timestamp not null, TWICE computed by (AMOUNT * 2));
set term ^ ;
create trigger T_NEEDS_BI for T_NEEDS active before insert position 0 as
begin
  if (new.ID is null or new.ID = 0) then new.ID = gen_id(GEN_T_NEEDS_ID, 1);
end^
create trigger T_NEEDS_BIU for T_NEEDS active before insert or update position 1 as
begin
  new.STAMP = current_timestamp;
  if (new.AMOUNT = 0) then new.NOTE = 'nothing';
end^
create trigger T_NEEDS_AI for T_NEEDS active after insert position 0 as
begin
  if (new.DUE is null) then exit;
end^
set term ; ^
)sql"),
                      QStringLiteral("needs"));
    }

    static void setUpdates(fb::Query& q) {
        q.setUpdateSql(fb::Query::UpdateKind::Insert,
                       QStringLiteral("insert into T_NEEDS (ID, NAME, KIND, AMOUNT, DUE, NOTE) values (:ID, "
                                      ":NAME, :KIND_TEXT, :AMOUNT, :DUE, :NOTE)"));
        q.setUpdateSql(fb::Query::UpdateKind::Modify,
                       QStringLiteral("update T_NEEDS set NAME = :NAME, KIND = :KIND_TEXT, AMOUNT = :AMOUNT, "
                                      "DUE = :DUE, NOTE = :NOTE where ID = :OLD_ID"));
        q.setUpdateSql(fb::Query::UpdateKind::Delete,
                       QStringLiteral("delete from T_NEEDS where ID = :OLD_ID"));
    }
    static QStringList refusingEmpty(const data::Dataset& ds) {
        QStringList out;
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (ds.field(i)->refusesEmpty()) out << ds.field(i)->fieldName();
        return out;
    }
    static int stored() { return scalar(QStringLiteral("select count(*) from T_NEEDS")).toInt(); }
    // The refusal of the action: Missing naming the field, else "taken".
    static QString missing(const std::function<void()>& act) {
        try {
            act();
        } catch (const data::ConversionError& e) {
            return e.refusal() == data::ConversionError::Refusal::Missing ? e.fieldName() : e.message();
        }
        return QStringLiteral("taken");
    }
};

TEST_F(NoEmptyColumnsTest, TheCatalogueNamesTheColumnsNoTriggerFills) {
    fb::Transaction t(&db());
    const QSet<QString> columns = fb::columnsHoldingNoEmpty(&t, QStringLiteral("T_NEEDS"));
    // The key and the stamp are the triggers'; a comparison in a trigger assigns nothing; the computed
    // column is never written; NOTE holds an empty value; KIND holds none by its domain.
    EXPECT_EQ(columns, (QSet<QString>{QStringLiteral("NAME"), QStringLiteral("KIND"),
                                      QStringLiteral("AMOUNT"), QStringLiteral("DUE")}));
    EXPECT_TRUE(fb::columnsHoldingNoEmpty(&t, QStringLiteral("NO_SUCH_TABLE")).isEmpty());
}

TEST_F(NoEmptyColumnsTest, AListRefusesAnEmptyValueOfSuchAColumnAndLeavesTheKeyToTheDatabase) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        exec(QStringLiteral("delete from T_NEEDS"));
        fb::Transaction t(&db());
        fb::Query q(&t);
        q.setSql(QStringLiteral("select ID, NAME, KIND as KIND_TEXT, AMOUNT, DUE, NOTE, STAMP from T_NEEDS"));
        setUpdates(q);
        q.setCachedUpdates(cached);
        q.open();
        // Each field by the column its parameter stores into, the one a trigger stamps not among them.
        EXPECT_EQ(refusingEmpty(q), (QStringList{QStringLiteral("NAME"), QStringLiteral("KIND_TEXT"),
                                                 QStringLiteral("AMOUNT"), QStringLiteral("DUE")}));

        // A new row left without a name: refused before the server sees it, and it stays to be mended.
        q.append();
        q[QStringLiteral("KIND_TEXT")].setValue(QStringLiteral("Золото"));
        q[QStringLiteral("AMOUNT")].setValue(5);
        q[QStringLiteral("DUE")].setValue(core::Variant(core::DateTime::encode(2026, 12, 17)));
        EXPECT_EQ(missing([&] { q.post(); }), QStringLiteral("NAME"));
        EXPECT_EQ(q.state(), data::DatasetState::Insert);
        q[QStringLiteral("NAME")].setValue(QStringLiteral("Дем'яненко"));
        q.post();
        if (cached) q.applyUpdates();
        t.commit();
        EXPECT_EQ(stored(), 1);
        EXPECT_GT(scalar(QStringLiteral("select ID from T_NEEDS")).toInt(), 0) << "the trigger's key";

        // A stored row: each value emptied as typed is refused, and the row stores as it was.
        q.open();
        q.edit();
        for (const char* name : {"NAME", "KIND_TEXT", "AMOUNT", "DUE"})
            EXPECT_EQ(missing([&] { q[QString::fromLatin1(name)].setTypedText(QStringLiteral(" ")); }),
                      QString::fromLatin1(name));
        q[QStringLiteral("NOTE")].setTypedText(QString());
        q.post();
        if (cached) q.applyUpdates();
        t.commit();
        EXPECT_EQ(scalar(QStringLiteral("select NAME || KIND || AMOUNT from T_NEEDS")).toText(),
                  QStringLiteral("Дем'яненкоЗолото5"));
    }
}

// The catalogue's answer is read once per connection and table; a metadata change on the connection, or a
// reconnection after another's, reads it again for the lists opened after it.
TEST_F(NoEmptyColumnsTest, AListOpenedAfterTheConnectionChangedTheTableSeesTheChange) {
    fb::runScript(db(),
                  QStringLiteral("create table T_LATER (ID integer not null primary key, NAME varchar(20));"),
                  QStringLiteral("later"));
    const auto opened = [](const QString& columns) {
        fb::Transaction t(&db());
        fb::Query q(&t);
        q.setSql(QStringLiteral("select %1 from T_LATER").arg(columns));
        QStringList places;
        for (const QString& c : columns.split(QStringLiteral(", "))) places << u':' + c;
        q.setUpdateSql(fb::Query::UpdateKind::Insert, QStringLiteral("insert into T_LATER (%1) values (%2)")
                                                          .arg(columns, places.join(QStringLiteral(", "))));
        q.open();
        // Judged for the row being written: a new one here.
        q.append();
        return refusingEmpty(q);
    };
    EXPECT_EQ(opened(QStringLiteral("ID, NAME")), QStringList{QStringLiteral("ID")});
    fb::runScript(db(), QStringLiteral("alter table T_LATER add KIND varchar(20) not null;"),
                  QStringLiteral("later kind"));
    EXPECT_EQ(opened(QStringLiteral("ID, NAME, KIND")),
              (QStringList{QStringLiteral("ID"), QStringLiteral("KIND")}));
    // Another connection's change (an upgrade while the program was away) is seen after a reconnection.
    {
        fb::Database other(path());
        other.open();
        fb::runScript(other, QStringLiteral("alter table T_LATER add GRADE integer not null;"),
                      QStringLiteral("later grade"));
    }
    db().close();
    db().open();
    EXPECT_EQ(opened(QStringLiteral("ID, NAME, KIND, GRADE")),
              (QStringList{QStringLiteral("ID"), QStringLiteral("KIND"), QStringLiteral("GRADE")}));
}

// The table's own dataset (fb::Table) says the same of a directory of the program's schema: tests/KVLib/uFb.
TEST_F(NoEmptyColumnsTest, AListThatSavesNothingJudgesNothing) {
    fb::Transaction t(&db());
    fb::Query list(&t);
    list.setSql(QStringLiteral("select * from T_NEEDS"));
    list.open();
    EXPECT_TRUE(refusingEmpty(list).isEmpty());
}

// An insert that gives an empty key its value itself stores a new row without one; the modify writes the
// key back, so a stored row's key is never emptied.
TEST_F(NoEmptyColumnsTest, AKeyTheInsertGivesIsRefusedEmptyOnlyInAStoredRow) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        exec(QStringLiteral("delete from T_REC where ID >= 9000"));
        exec(QStringLiteral("set generator GEN_T_REC_ID to 9500"));
        fb::Transaction t(&db());
        fb::Query q(&t);
        q.setSql(QStringLiteral("select ID, NAME from T_REC where ID >= 9000"));
        q.setUpdateSql(
            fb::Query::UpdateKind::Insert,
            QStringLiteral("insert into T_REC (ID, NAME) values (coalesce(:ID, gen_id(GEN_T_REC_ID, "
                           "1)), :NAME) returning ID"));
        q.setUpdateSql(fb::Query::UpdateKind::Modify,
                       QStringLiteral("update T_REC set ID = :ID, NAME = :NAME where ID = :OLD_ID"));
        q.setCachedUpdates(cached);
        q.open();
        q.append();
        EXPECT_FALSE(q[QStringLiteral("ID")].refusesEmpty());
        q[QStringLiteral("NAME")].setTypedText(QStringLiteral("новий"));
        q.post();
        if (cached) {
            // Changed again before it is applied: still the insert's row, its key still to come.
            q.edit();
            EXPECT_FALSE(q[QStringLiteral("ID")].refusesEmpty());
            q[QStringLiteral("NAME")].setTypedText(QStringLiteral("новий 2"));
            q.post();
            q.applyUpdates();
        }
        EXPECT_EQ(q[QStringLiteral("ID")].asInteger(), 9501);
        q.edit();
        EXPECT_TRUE(q[QStringLiteral("ID")].refusesEmpty());
        EXPECT_EQ(missing([&] { q[QStringLiteral("ID")].setTypedText(QString()); }), QStringLiteral("ID"));
        q[QStringLiteral("NAME")].setTypedText(QString());
        q.post();
        if (cached) q.applyUpdates();
        t.commit();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_REC where ID >= 9000")).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_REC where ID = 9501 and NAME = ''")).toInt(),
                  1);
    }
}

}  // namespace
