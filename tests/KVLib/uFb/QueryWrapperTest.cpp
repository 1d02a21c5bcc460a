/*
 * Checks, against a Firebird test database, how a query wrapper joins a base select, a condition,
 * filters and an order into one statement, how its updatable form writes row edits back through
 * given statements, and how an in-memory list remembers the keys of removed rows until they are
 * deleted from a table. Some tests compare the composed SQL, others open the query and compare the
 * rows it brings. The suite shares one table of four cities and one change transaction, so a test
 * that changes rows rolls back at its end, or the tests after it would find other rows.
 */
#include <gtest/gtest.h>

#include "kv_MainDb.h"
#include "kv_QueryWrapper.h"
#include "kv_RxMemWrapper.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "platform/fb/Script.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"

using core::Variant;

namespace {

class QueryWrapperTest : public tolvtest::DbSuite {
protected:
    // This static function hides the base one and gtest calls just this one, so the base set-up
    // has to be called by hand.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        // The generator stands at 100, clear of the four fixed keys, so the first appended row
        // gets 101. The doubled quote in the third name stores one apostrophe, which the quoting
        // test looks for later.
        fb::runScript(*TolvMain::getZarvelDb(),
                      QStringLiteral("create generator GEN_T_CITY_ID;\n"
                                     "create table T_CITY (ID integer not null primary key, NAME "
                                     "varchar(40), REGION varchar(40));\n"
                                     "insert into T_CITY values (1, 'Київ', 'Київська');\n"
                                     "insert into T_CITY values (2, 'Біла Церква', 'Київська');\n"
                                     "insert into T_CITY values (3, 'Кам''янець', 'Хмельницька');\n"
                                     "insert into T_CITY values (4, 'Львів', 'Львівська');\n"
                                     "set generator GEN_T_CITY_ID to 100;\n"));
    }
    // Collects NAME in the dataset's current row order. It leaves the cursor past the last row, so
    // a caller that reads fields afterwards has to move it first.
    static QStringList names(data::Dataset& ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(QStringLiteral("NAME")).asString();
        return out;
    }
};

// Every condition gets its own brackets and is joined by "and". The part opens with " where", or
// with " and" when the base select already has a where of its own, in either letter case; a where
// inside a subquery of the select list does not count.
TEST_F(QueryWrapperTest, ComposesTheConditionPart) {
    struct Case {
        const char* base;
        const char* where;
        std::vector<const char*> filters;
        const char* expected;
    };
    const Case cases[] = {
        {"select * from T", "", {}, ""},
        {"select * from T", "A = 1", {}, " where (A = 1)"},
        {"select * from T", "A = 1 and B = 2", {}, " where (A = 1 and B = 2)"},
        {"select * from T", "", {"C = 3"}, " where (C = 3)"},
        {"select * from T where A = 1", "", {"C = 3"}, " and (C = 3)"},
        {"select * from T", "A = 1", {"C = 3", "D = 4"}, " where (A = 1) and (C = 3) and (D = 4)"},
        {"select * from T",
         "A = 1 or B = 2",
         {"C = 3 or D = 4"},
         " where (A = 1 or B = 2) and (C = 3 or D = 4)"},
        {"select * from T WHERE A = 1", "", {"C = 3"}, " and (C = 3)"},
        {"select (select X from U where U.ID = T.ID) from T", "", {"C = 3"}, " where (C = 3)"},
    };
    // A new wrapper for each case keeps the filters of one from reaching the next.
    for (const Case& c : cases) {
        ufb::QueryWrapper w(TolvMain::getChangeTransact());
        w.setSql(QString::fromLatin1(c.base));
        w.setWhere(QString::fromLatin1(c.where));
        for (const char* f : c.filters) w.addFilter(QString::fromLatin1(f));
        EXPECT_EQ(w.buildWhere(), QString::fromLatin1(c.expected)) << c.where;
    }
    // The base select's own "or" has to be bracketed once a filter joins it. Since "and" binds
    // tighter, the bare text would mean A = 1 or (B = 2 and C = 3), and a row with A = 1 would
    // pass whatever its C. With no filter the select stays as it was written.
    ufb::QueryWrapper base(TolvMain::getChangeTransact());
    base.setSql(QStringLiteral("select * from T where A = 1 or B = 2"));
    base.prepareSql();
    EXPECT_EQ(base.getQuery()->sql(), QStringLiteral("select * from T where A = 1 or B = 2"));
    base.addFilter(QStringLiteral("C = 3"));
    base.prepareSql();
    EXPECT_EQ(base.getQuery()->sql(), QStringLiteral("select * from T where (A = 1 or B = 2) and (C = 3)"));
    // The filter is handed back as it was given, without the brackets it gets in the statement.
    EXPECT_EQ(base.extraFilter(), QStringLiteral("C = 3"));
}

// The rows a list shows are exactly those of its own condition and of every filter joined to it,
// whatever "or", letter case, subquery or literal any of them holds.
TEST_F(QueryWrapperTest, ConditionsAndFiltersNeverEscapeEachOther) {
    struct Case {
        const char* base;
        const char* where;
        std::vector<const char*> filters;
        std::vector<int> ids;
    };
    const char* const plain = "select ID, NAME, REGION from T_CITY C";
    // An any-column search, as the directory window's quick search builds it.
    const char* const search = "UPCASE(C.NAME) like '%Л%' or UPCASE(C.REGION) like '%Л%'";
    // On its own the search matches rows 2, 3 and 4. In the first case the condition leaves rows 1
    // and 2, so just 2 remains; without brackets the search's second half would stand alone after
    // "or" and let 3 and 4 in as well. The later cases put the word "where" into a subquery, a
    // string literal and a table alias, none of which may be taken for the clause.
    const Case cases[] = {
        {plain, "C.REGION = 'Київська' and C.ID > 0", {search}, {2}},
        {plain, "", {"C.ID = 2 or C.ID = 4", "C.REGION = 'Львівська' or C.NAME = 'x'"}, {4}},
        {plain, "C.ID = 1 or C.ID = 4", {"C.REGION = 'Львівська' or C.NAME = 'x'", search}, {4}},
        {"select ID, NAME, REGION from T_CITY C WHERE C.ID < 4", "", {search}, {2, 3}},
        {"select ID, NAME, REGION from T_CITY C where C.REGION = 'Київська' or C.REGION = 'Львівська'",
         "",
         {"C.NAME like 'Л%' or C.ID = 2"},
         {2, 4}},
        {"select ID, NAME, REGION, (select count(*) from T_CITY X where X.REGION = C.REGION) as N from "
         "T_CITY C",
         "C.REGION = 'Київська'",
         {search},
         {2}},
        {"select ID, NAME, REGION, 'nowhere' as TAG from T_CITY C",
         "",
         {"C.NAME like 'Л%' or C.ID = 1"},
         {1, 4}},
        {"select ID, NAME, REGION from T_CITY NOWHERE_ALIAS", "", {"ID = 3 or ID = 4"}, {3, 4}},
    };
    for (const Case& c : cases) {
        ufb::QueryWrapper w(TolvMain::getChangeTransact());
        w.setSql(QString::fromUtf8(c.base));
        w.setWhere(QString::fromUtf8(c.where));
        // The ids are compared as a sequence, so the row order has to be fixed.
        w.setOrderBy(QStringLiteral("ID"));
        for (const char* f : c.filters) w.addFilter(QString::fromUtf8(f));
        std::vector<int> ids;
        // A statement the server refuses becomes a failure that names its case, and the remaining
        // cases still run.
        try {
            w.open();
            data::Dataset& ds = *w.getDataSet();
            for (ds.first(); !ds.eof(); ds.next())
                ids.push_back(ds.fieldByName(QStringLiteral("ID")).asInteger());
        } catch (const core::Exception& e) {
            ADD_FAILURE() << c.base << " / " << c.where << ": " << e.message().toStdString();
        }
        EXPECT_EQ(ids, c.ids) << c.base << " / " << c.where << "\n" << w.getQuery()->sql().toStdString();
    }
}

// One wrapper goes through all the steps, so each one starts from the filter, order and sort left
// by those before it.
TEST_F(QueryWrapperTest, OrdersFiltersAndTitleSorts) {
    ufb::QueryWrapper w(TolvMain::getChangeTransact());
    w.setSql(QStringLiteral("select ID, NAME, REGION from T_CITY"));
    w.prepareSql();
    EXPECT_EQ(w.getQuery()->sql(), QStringLiteral("select ID, NAME, REGION from T_CITY"));
    w.setOrderBy(QStringLiteral("ID desc"));
    w.prepareSql();
    EXPECT_EQ(w.getQuery()->sql(), QStringLiteral("select ID, NAME, REGION from T_CITY order by ID desc"));

    // The third argument chooses like with a trailing % instead of =, the fourth upper-cases both
    // sides. The wrapper is not opened with this filter, nor with the next one, because T_CITY has
    // neither column.
    w.addFieldFilter(QStringLiteral("C.CONTRACT_NUM"), QStringLiteral("12"), true, false);
    EXPECT_EQ(w.extraFilter(), QStringLiteral("C.CONTRACT_NUM like '12%'"));
    w.clearFilter();
    w.addFieldFilter(QStringLiteral("field"), QStringLiteral("ив"), true, true);
    EXPECT_EQ(w.extraFilter(), QStringLiteral("UPCASE(field) like 'ИВ%'"));
    w.clearFilter();
    // The value is upper-cased and its apostrophe doubled, so it stays one literal and still finds
    // the name stored in mixed case.
    w.addFieldFilter(QStringLiteral("NAME"), QStringLiteral("кам'янець"), false, true);
    EXPECT_EQ(w.extraFilter(), QStringLiteral("UPCASE(NAME) = 'КАМ''ЯНЕЦЬ'"));
    w.open();
    EXPECT_EQ(names(*w.getDataSet()), QStringList({QStringLiteral("Кам'янець")}));
    w.clearFilter();
    w.addFieldFilter(QStringLiteral("NAME"), QStringLiteral("київ"), true, true);
    w.open();
    EXPECT_EQ(names(*w.getDataSet()), QStringList({QStringLiteral("Київ")}));

    w.clearFilter();
    // The last open brought Київ alone. Finding Біла Церква first without another open shows that
    // the rows were read again after the filter was cleared. The title sort also drops the fixed
    // order "ID desc" set above.
    w.sortBy(QStringLiteral("NAME"), QString());
    EXPECT_TRUE(w.orderBy().isEmpty());
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));
    EXPECT_EQ(names(*w.getDataSet()).first(), QStringLiteral("Біла Церква"));
    // The same title again turns the direction round: ASC, DESC, then ASC.
    w.sortBy(QStringLiteral("NAME"), QString());
    EXPECT_EQ(w.sortDirection(), QStringLiteral("DESC"));
    EXPECT_EQ(names(*w.getDataSet()).first(), QStringLiteral("Львів"));
    w.sortBy(QStringLiteral("NAME"), QString());
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));
    // A second argument that is not empty is the field really sorted by, here REGION instead of
    // ID. The direction starts at ASC for a new field.
    w.sortBy(QStringLiteral("ID"), QStringLiteral("REGION"));
    EXPECT_EQ(w.sortField(), QStringLiteral("REGION"));
    EXPECT_EQ(w.sortDirection(), QStringLiteral("ASC"));
    // The marker stands for a column that cannot be sorted by: the call leaves the present sort
    // alone.
    w.sortBy(QStringLiteral("ID"), w.noSortMarker);
    EXPECT_EQ(w.sortField(), QStringLiteral("REGION"));
    w.setOrderBy(QStringLiteral("ID"));
    EXPECT_EQ(w.sortField(), QStringLiteral("REGION"));  // the first fixed order keeps the title sort
    // Replacing one fixed order by another does drop the title sort, so the order by part holds
    // NAME alone.
    w.setOrderBy(QStringLiteral("NAME"));
    EXPECT_TRUE(w.sortField().isEmpty());
    EXPECT_EQ(w.getWhereAndOrder(), QStringLiteral(" order by NAME"));
}

TEST_F(QueryWrapperTest, UpdatableListWritesThroughItsStatements) {
    fb::Transaction& tr = *TolvMain::getChangeTransact();
    ufb::UpdQueryWrapper w(&tr);
    w.setSql(QStringLiteral("select ID, NAME, REGION from T_CITY"));
    w.setOrderBy(QStringLiteral("ID"));
    w.setGenerator(QStringLiteral("GEN_T_CITY_ID"), QStringLiteral("ID"));
    // The statements go in the order delete, insert, update, and the select of a single row by its
    // key.
    w.setUpdateSql(QStringLiteral("delete from T_CITY where ID = :OLD_ID"),
                   QStringLiteral("insert into T_CITY (ID, NAME, REGION) values (:ID, :NAME, :REGION)"),
                   QStringLiteral("update T_CITY set NAME = :NAME, REGION = :REGION where ID = :OLD_ID"),
                   QStringLiteral("select ID, NAME, REGION from T_CITY where ID = :ID"));
    w.open();
    data::Dataset* ds = w.getDataSet();
    ds->append();
    // The key is there right after append, before post: the generator's next value after 100.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 101);
    ds->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Ужгород"));
    ds->post();
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("REGION")).setValue(QStringLiteral("столиця"));
    ds->post();
    // By ID the second row is Біла Церква, which is missing from the names below.
    ds->setRecNo(2);
    ds->remove();
    // The rows are read again from the database, so the list proves that the statements ran and
    // not just that the dataset changed.
    w.reopen();
    EXPECT_EQ(names(*ds), QStringList({QStringLiteral("Київ"), QStringLiteral("Кам'янець"),
                                       QStringLiteral("Львів"), QStringLiteral("Ужгород")}));
    ds->first();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("REGION")).asString(), QStringLiteral("столиця"));

    // With cached updates the removal waits in memory, and cancelling brings the row back: four
    // rows again.
    w.getQuery()->setCachedUpdates(true);
    ds->last();
    ds->remove();
    EXPECT_TRUE(w.getQuery()->updatesPending());
    w.getQuery()->cancelUpdates();
    EXPECT_EQ(ds->recordCount(), 4);
    // Gives T_CITY its four rows back for the other tests. Firebird generators stand outside
    // transactions, so 101 stays used and a later append in this suite would get a higher key.
    tr.rollback();
}

// The constructor argument names the key field, whose values the key lists are made of.
struct Items : ufb::RxMemWrapper {
    Items() : RxMemWrapper(QStringLiteral("ID")) {
        addIntegerField(QStringLiteral("ID"));
        addStringField(QStringLiteral("NAME"), 40);
    }
};

TEST_F(QueryWrapperTest, InMemoryListRemembersDeletedKeys) {
    fb::Transaction& tr = *TolvMain::getChangeTransact();
    // The block holds semicolons of its own, so the script's terminator is changed to ^ around it.
    // It fills keys 1 to 1600.
    fb::runScript(*TolvMain::getZarvelDb(),
                  QStringLiteral("create table T_ITEM (ID integer not null primary key, NAME varchar(40));\n"
                                 "set term ^ ;\n"
                                 "execute block as declare i integer = 1; begin while (i <= 1600) do begin "
                                 "insert into T_ITEM values (:i, 'річ ' || :i); i = i + 1; end end^\n"
                                 "set term ; ^\n"));
    Items items;
    fb::Query source(&tr);
    // EXTRA has no matching field in Items, and the load has to get by without one.
    source.setSql(QStringLiteral("select ID, NAME, 'x' as EXTRA from T_ITEM where ID <= 5 order by ID"));
    source.open();
    items.loadFromDataSet(source, true, QStringLiteral("Загрузка"));
    data::Dataset* t = items.getDataSet();
    EXPECT_EQ(t->recordCount(), 5);
    EXPECT_EQ(t->recNo(), 1);

    t->append();
    t->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("нова"));
    t->post();
    t->remove();  // never stored: no key to remember
    EXPECT_TRUE(items.getDeletedKeys().empty());
    t->setRecNo(2);
    t->remove();
    t->last();
    t->remove();  // right after a jump to the last row
    // Keys are remembered in the order of removal, after the row without a key has left no trace.
    EXPECT_EQ(items.getDeletedKeys(), (std::vector<int>{2, 5}));
    // getKeys has to visit every row, yet the cursor is still on row 2 afterwards.
    t->setRecNo(2);
    EXPECT_EQ(items.getKeys(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(t->recNo(), 2);
    // The keys still in the list come first, the removed ones after them.
    EXPECT_EQ(items.getAllKeys(), (std::vector<int>{1, 3, 4, 2, 5}));

    items.deleteMarkedRows(QStringLiteral("T_ITEM"), &tr);
    EXPECT_TRUE(items.getDeletedKeys().empty());
    items.deleteMarkedRows(QStringLiteral("T_ITEM"), &tr);  // nothing to do

    // Two keys are expected to delete two rows, but the repeated key finds just one. The call
    // fails and keeps its keys, while row 3 is already gone within the transaction.
    items.setDeletedKeys({3, 3});
    EXPECT_EQ(tolvtest::errorText([&] { items.deleteMarkedRows(QStringLiteral("T_ITEM"), &tr); }),
              QStringLiteral("Incorrected rows affected count."));
    EXPECT_EQ(items.getDeletedKeys().size(), 2u);

    std::vector<int> many;
    // That makes 1595 keys. Of the 1600 rows, 2 and 5 went first, 3 went in the failed call and 6
    // to 1600 go here.
    for (int i = 6; i <= 1600; ++i) many.push_back(i);
    items.setDeletedKeys(many);
    items.deleteMarkedRows(QStringLiteral("T_ITEM"), &tr);  // in chunks, one transaction
    fb::Query left(&tr);
    left.setSql(QStringLiteral("select count(*) from T_ITEM"));
    left.open();
    EXPECT_EQ(left.field(0)->asInteger(), 2);  // 1 and 4 stay
    // Brings the table's rows back, but the in-memory list is no part of the transaction and still
    // holds 1, 3 and 4.
    tr.rollback();

    // The names end in their keys, so sorting by name gives the key order, and each further call
    // on the same field reverses it.
    items.sortBy(QStringLiteral("NAME"));
    std::vector<int> asc = items.getKeys();
    items.sortBy(QStringLiteral("NAME"));
    std::vector<int> desc = items.getKeys();
    items.sortBy(QStringLiteral("NAME"));
    EXPECT_EQ(asc, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(desc, (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(items.getKeys(), asc);
    items.clear();
    EXPECT_FALSE(t->active());
}

}  // namespace
