/*
 * Checks the code between datasets and grids: fields that turn typed text into amounts, a table
 * wrapper that fills a grid's columns, sorting by title markers, stored column layouts, pick lists
 * and the busy cursor. The field tests work in one appended row of an in-memory table and cancel
 * it at the end. The wrapper, sorting and pick list tests use the database that DbSuite installs
 * and reach it through TolvMain. The T_DIR rows are made once for a suite, so the wrapper tests
 * roll back what they change. Layout tests keep their ini file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "kv_DataSetWrapper.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FormHelpers.h"
#include "kv_GridPickupList.h"
#include "kv_MainDb.h"
#include "kv_Money100Field.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Script.h"
#include "platform/fb/Table.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/QtDialogs.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TypedNumber.h"

using core::Variant;

namespace {

using tolvtest::errorText;

TEST(MoneyFieldTest, ShowsAndTakesAmounts) {
    setProcessFormats();
    data::MemTable t;
    // The table takes the field over and hands back a plain pointer, good only while the table
    // lives. Fields are attached before open().
    data::Field* money =
        ufb::attachField(t, std::make_unique<ufb::TMoney100Field>(), QStringLiteral("SUMMA"));
    data::Field* rate = ufb::attachField(t, std::make_unique<ufb::TFloatFieldExt>(3), QStringLiteral("RATE"));
    t.open();
    t.append();
    struct Shown {
        Variant stored;
        const char* text;
    };
    // The stored integer counts hundredths: 123456 shows as 1234.56, and -5 keeps its sign and
    // leading zero as -0.05. Null shows as an empty text, which tells it apart from a stored 0.
    for (const Shown& s :
         {Shown{123456, "1234.56"}, Shown{-5, "-0.05"}, Shown{0, "0.00"}, Shown{Variant::null(), ""}}) {
        money->setValue(s.stored);
        EXPECT_EQ(money->displayText(), QString::fromLatin1(s.text));
        EXPECT_EQ(money->text(), QString::fromLatin1(s.text));
    }
    struct Typed {
        const char* text;
        int stored;
    };
    // Comma and point both separate decimals. A tie goes to the even hundredth: 0.125 is 12.5
    // hundredths and gives 12, 0.375 is 37.5 and gives 38. The last entry leaves 1250 in the
    // field, and the refusals below count on it.
    for (const Typed& c : {Typed{"12,5", 1250}, Typed{"12.5", 1250}, Typed{"-1,25", -125}, Typed{"0.125", 12},
                           Typed{"0.375", 38}, Typed{"7", 700}, Typed{"12,50", 1250}}) {
        money->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(money->asInteger(), c.stored) << c.text;
    }
    // A refused text must leave the field untouched. 21474836.48 would be 2147483648 hundredths,
    // one more than a 32-bit integer holds.
    for (const char* bad : {"1,234.50", "", "12 5", "abc", "21474836.48"}) {
        const QString text = errorText([&] { money->setText(QString::fromLatin1(bad)); });
        EXPECT_TRUE(text.contains(QString::fromLatin1(bad))) << bad << " -> " << text.toStdString();
        EXPECT_EQ(money->asInteger(), 1250);  // the previous value stays
    }
    // An amount has no exponent and no thousands separator, so 'e' and the space are stopped as
    // characters already. A leading minus is allowed, a plus is not.
    for (QChar c : {u'+', u'e', u' ', u'x'}) EXPECT_FALSE(money->isValidChar(c));
    for (QChar c : {u'-', u'5', u',', u'.'}) EXPECT_TRUE(money->isValidChar(c));
    rate->setValue(2.5);
    EXPECT_EQ(rate->displayText(), QStringLiteral("2.500"));
    rate->setText(QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(rate->asFloat(), 2.5);
    // Unlike the money field, the float field lets the exponent letter through.
    EXPECT_TRUE(rate->isValidChar(u',') && rate->isValidChar(u'.') && rate->isValidChar(u'e'));
    // All checks ran in the one appended row, which is dropped instead of posted.
    t.cancel();
}

// Money, fixed-decimal and plain integer fields refuse a text that is no number alike: the platform's
// conversion error with the text and the field, which the grid words; the row keeps its value.
TEST(MoneyFieldTest, MoneyFloatAndIntegerFieldsRefuseATextThatIsNoNumberAlike) {
    using Refusal = data::ConversionError::Refusal;
    setProcessFormats();
    data::MemTable t;
    ufb::attachField(t, std::make_unique<ufb::TMoney100Field>(), QStringLiteral("SUMMA"));
    ufb::attachField(t, std::make_unique<ufb::TFloatFieldExt>(3), QStringLiteral("RATE"));
    t.addField(QStringLiteral("NUM"), data::DataType::Integer);
    t.open();
    t.append();
    struct Case {
        const char* field;
        const char* typed;
        Refusal refusal;
        // Expected empty unless the refusal is OutOfRange, which carries the range in words.
        QString limits;
    };
    // "-5abc" starts with a good number, so it shows that a readable beginning is not taken on its
    // own. The money limits are the 32-bit integer range divided by 100.
    const Case cases[] = {
        {"SUMMA", "-5abc", Refusal::NotANumber, {}},
        {"SUMMA", "21474836.48", Refusal::OutOfRange, QStringLiteral("-21474836.48 .. 21474836.47")},
        {"RATE", "-5abc", Refusal::NotANumber, {}},
        {"NUM", "-5abc", Refusal::NotANumber, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        data::Field& field = t[QString::fromLatin1(c.field)];
        // The label differs from the field name, so the check on e.label() can't pass by getting
        // the bare name.
        field.setDisplayLabel(QStringLiteral("Поле ") + field.fieldName());
        // A known value to find again after the refusal. For SUMMA it means 7 hundredths, because
        // asInteger() gives the stored number.
        field.setValue(7);
        // ADD_FAILURE doesn't leave the test, so the value is still checked when a text was
        // wrongly taken. An exception of another type is not caught here and ends the whole test.
        try {
            field.setText(QString::fromLatin1(c.typed));
            ADD_FAILURE() << "taken";
        } catch (const data::ConversionError& e) {
            EXPECT_EQ(e.text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(e.label(), QStringLiteral("Поле ") + field.fieldName());
            EXPECT_EQ(e.refusal(), c.refusal);
            EXPECT_EQ(e.limits(), c.limits);
        }
        EXPECT_EQ(field.asInteger(), 7);
    }
    t.cancel();
}

// Typed by a user, an amount is read through what its column may hold: no more decimals than the money
// field's two ("12.345" is not stored as 12.34) and the 32-bit range of hundredths; a column of prices takes
// nothing below zero, and its range words start at 0.00; a fixed-decimal field keeps its decimals.
TEST(MoneyFieldTest, ATypedAmountKeepsWhatItsColumnMeans) {
    using Refusal = data::ConversionError::Refusal;
    setProcessFormats();
    data::MemTable t;
    ufb::attachField(t, std::make_unique<ufb::TMoney100Field>(), QStringLiteral("SUMMA"));
    // Two decimals and a top of 21474836.47, the largest 32-bit count of hundredths. The rule
    // narrows only this column: -5 is refused in PRICE and stored as -500 in SUMMA.
    ufb::attachField(t, std::make_unique<ufb::TMoney100Field>(), QStringLiteral("PRICE"))
        ->setNumberRule(data::NumberRule::notNegative(2, 21474836.47));
    ufb::attachField(t, std::make_unique<ufb::TFloatFieldExt>(3), QStringLiteral("RATE"));
    t.open();
    t.append();
    // A refused row names the refusal and its detail: the allowed decimals, or the range. A taken
    // row names the stored value, in hundredths for money (12.34 gives 1234) and as it is for
    // RATE. Typed input may group thousands with a space, so "1 234,5" gives 123450. "1e999" is
    // too big even for a double and counts as no number, not as out of range.
    tolvtest::expectTypedNumbers(
        t,
        {
            {"SUMMA", "12.345", Refusal::Decimals, QStringLiteral("2")},
            {"SUMMA", "-5", std::nullopt, {}, -500},
            {"SUMMA", "1 234,5", std::nullopt, {}, 123450},
            {"SUMMA", "21474836.48", Refusal::OutOfRange, QStringLiteral("-21474836.48 .. 21474836.47")},
            {"PRICE", "-5", Refusal::Negative, QStringLiteral("0.00 .. 21474836.47")},
            {"PRICE", "12.345", Refusal::Decimals, QStringLiteral("2")},
            {"PRICE", "99999999", Refusal::OutOfRange, QStringLiteral("0.00 .. 21474836.47")},
            {"PRICE", "1e999", Refusal::NotANumber, {}},
            {"PRICE", "12.34", std::nullopt, {}, 1234},
            {"RATE", "2.5005", Refusal::Decimals, QStringLiteral("3")},
            {"RATE", "2,505", std::nullopt, {}, 2.505},
        },
        7);
    t.cancel();
}

// A directory table whose keys the database gives.
class WrapperTest : public tolvtest::DbSuite {
protected:
    // The base goes first because the script needs the installed database. The trigger body has
    // semicolons of its own, so the terminator is switched to ^ around it. The trigger fills a
    // null or zero ID from the generator, which gives the three rows the keys 1, 2 and 3 that the
    // tests rely on. The doubled quote stores one apostrophe.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        fb::runScript(
            *TolvMain::getZarvelDb(),
            QStringLiteral("create generator GEN_T_DIR_ID;\n"
                           "create table T_DIR (ID integer not null primary key, NAME varchar(80), CODE "
                           "integer, BIG bigint,"
                           " RATE double precision);\n"
                           "set term ^ ;\n"
                           "create trigger T_DIR_BI for T_DIR before insert as begin "
                           "if (new.ID is null or new.ID = 0) then new.ID = gen_id(GEN_T_DIR_ID, 1); end^\n"
                           "set term ; ^\n"
                           "insert into T_DIR (NAME, CODE) values ('Літвін', 1);\n"
                           "insert into T_DIR (NAME, CODE) values ('Дем''яненко', 2);\n"
                           "insert into T_DIR (NAME, CODE) values ('Літвін', 3);\n"));
    }
};

// Keeps two separate column lists over T_DIR: addColumnEh fills the one for Eh grids, addColumn
// the one for plain grids. NAME stands in both with its own title and width, which the width test
// below depends on.
class DirWrapper : public ufb::TableWrapper {
public:
    DirWrapper() : TableWrapper(QStringLiteral("T_DIR"), QStringLiteral("ID"), TolvMain::getZarvelDb()) {
        addColumnEh(QStringLiteral("ID"), 40, QStringLiteral("Код"));
        addColumnEh(QStringLiteral("NAME"), 150, QStringLiteral("Имя|клиента"), noSortMarker);
        addColumn(QStringLiteral("NAME"), 120, QStringLiteral("Имя"));
    }
};

TEST_F(WrapperTest, BindsGridsAndKeepsTheNewRowCurrent) {
    DirWrapper w;
    ui::DbGrid noSource(grid::GridKind::Eh);
    // Binding hands the wrapper's dataset to the grid's data source, so a grid without a source is
    // refused at once.
    EXPECT_EQ(errorText([&] { w.bindGridEh(&noSource); }), QStringLiteral("grid->DataSource not assigned!"));

    ui::DbGrid grid(grid::GridKind::Eh);
    grid::DataSource source;
    grid.setDataSource(&source);
    w.bindGridEh(&grid);
    ASSERT_EQ(grid.columns().size(), 2u);
    EXPECT_EQ(grid.columns()[1].title, QStringLiteral("Имя|клиента"));
    EXPECT_FALSE(grid.columns()[0].titleButton);  // a table wrapper never sorts on titles
    EXPECT_TRUE(grid.autoSortMarking());
    EXPECT_EQ(source.dataSet(), w.getDataSet());
    EXPECT_TRUE(w.open());
    EXPECT_EQ(grid.model()->rowCount(), 3);  // the grid reads its first page at once

    data::Dataset* ds = w.getDataSet();
    ds->append();
    ds->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Ґонта"));
    ds->post();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Ґонта"));
    // The test never set ID, so the value was read back from the trigger. The generator only goes
    // up, which makes the new key the largest one, and the cursor must still stand on that row.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).value(), w.selectMaxKey());

    // Two of the three first rows carry this name. Clearing the filter brings back those three and
    // the appended one.
    w.setFilter(QStringLiteral("NAME = 'Літвін'"));
    EXPECT_EQ(ds->recordCount(), 2);
    w.setFilter(QString());
    EXPECT_EQ(ds->recordCount(), 4);
    // Takes the appended row back, because the other tests of the suite share T_DIR.
    w.getTransaction()->rollback();
}

TEST_F(WrapperTest, ReopenChecksAndQuietValues) {
    DirWrapper w;
    data::Dataset* ds = w.getDataSet();
    w.open();
    ds->setRecNo(2);
    const Variant id = ds->fieldByName(QStringLiteral("ID")).value();
    // With the key field alone, reopen() returns to the row that was current. With a value as
    // well, as in the next call, it goes to the row with that key.
    EXPECT_TRUE(w.reopen(QStringLiteral("ID")));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).value(), id);
    w.reopen(QStringLiteral("ID"), 1);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), 1);

    int changes = 0;
    // The handler must stay silent while setFieldValue writes and be back in place afterwards, so
    // both the count and the handler itself are checked.
    ds->fieldByName(QStringLiteral("CODE")).setOnChange([&](data::Field&) { ++changes; });
    w.setFieldValue(QStringLiteral("CODE"), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);  // it posted what it started
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("CODE")).onChange() != nullptr);

    // While the scope lives, messages go to this object, which records their texts instead of
    // waiting for an answer.
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    ui::DbGrid grid(grid::GridKind::Eh);
    grid::DataSource source;
    grid.setDataSource(&source);
    // Gives CODE the title that the message about the empty field quotes.
    w.addColumnEh(QStringLiteral("CODE"), 40, QStringLiteral("Шифр"));
    w.bindGridEh(&grid);
    EXPECT_FALSE(w.emptyFieldError(ds->fieldByName(QStringLiteral("CODE"))));  // an integer 0 is empty
    EXPECT_EQ(dialogs.texts(), QStringList({QStringLiteral("Не задано значение поля 'Шифр'")}));
    // Zero counts as empty only in the integer column above. In a bigint or a double column it is
    // a value, so emptyFieldError returns true and shows nothing.
    w.setFieldValue(QStringLiteral("BIG"), 0);
    w.setFieldValue(QStringLiteral("RATE"), 0.0);
    EXPECT_TRUE(w.emptyFieldError(ds->fieldByName(QStringLiteral("BIG"))));
    EXPECT_TRUE(w.emptyFieldError(ds->fieldByName(QStringLiteral("RATE"))));
    w.setFieldValue(QStringLiteral("NAME"), Variant::null());
    EXPECT_FALSE(w.emptyFieldError(ds->fieldByName(QStringLiteral("NAME"))));
    // The column title is "Имя|клиента"; the bar that splits it in the grid header becomes a space
    // in the message.
    EXPECT_TRUE(dialogs.texts().last().endsWith(QStringLiteral("'Имя клиента'")));

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("widths.ini"));
    // The width changes on the bound grid and not in the wrapper's list, so finding 77 later
    // proves that saving reads the grid.
    grid.column(0).width = 77;
    w.saveColumnWidths(ini, QStringLiteral("Widths"));
    // A second wrapper starts with its own width of 40 for ID, so 77 can only come from the ini
    // file.
    DirWrapper other;
    other.loadColumnWidths(ini, QStringLiteral("Widths"));
    EXPECT_EQ(other.columnsEh()[0].width, 77);
    // NAME shares one key across the grids: the width the grid showed (the list's 150 grown to its font).
    EXPECT_EQ(other.columns()[0].width, static_cast<int>(std::lround(150 * grid.designWidthScale())));
    w.getTransaction()->rollback();
}

// A directory of the program's schema over its table: the name the places hold no empty value of, by the
// catalogue, and the key its trigger gives.
TEST_F(WrapperTest, ATablesNameThatHoldsNoEmptyValueIsRefusedEmptyAndItsKeyIsTheTriggers) {
    ufb::TableWrapper places(QStringLiteral("PLACES"), QStringLiteral("PLACE_ID"), TolvMain::getZarvelDb());
    data::Dataset* ds = places.getDataSet();
    places.open();
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("PLACE_NAME")).refusesEmpty());
    // The key may stay empty on the client because the trigger fills it. If it refused too, the
    // post below without a PLACE_ID could not succeed.
    EXPECT_FALSE(ds->fieldByName(QStringLiteral("PLACE_ID")).refusesEmpty());
    ds->append();
    try {
        ds->post();
        ADD_FAILURE() << "a place without its name taken";
    } catch (const data::ConversionError& e) {
        EXPECT_EQ(e.refusal(), data::ConversionError::Refusal::Missing);
        EXPECT_EQ(e.fieldName(), QStringLiteral("PLACE_NAME"));
    }
    // The refused post left the new row open for editing, so the name goes into that same row and
    // no second append is needed.
    ds->fieldByName(QStringLiteral("PLACE_NAME")).setTypedText(QStringLiteral("Сейф 2"));
    ds->post();
    EXPECT_GT(ds->fieldByName(QStringLiteral("PLACE_ID")).asInteger(), 0);
    ds->edit();
    // A single space counts as empty. It is refused when typed, before any post, and the old name
    // stays.
    EXPECT_EQ(
        errorText([&] { ds->fieldByName(QStringLiteral("PLACE_NAME")).setTypedText(QStringLiteral(" ")); }),
        QStringLiteral("Field 'PLACE_NAME' must have a value"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("PLACE_NAME")).asString(), QStringLiteral("Сейф 2"));
    ds->cancel();
    places.getTransaction()->rollback();
}

class GridUtlTest : public tolvtest::DbSuite {};

TEST_F(GridUtlTest, SortsTheQueryByMarkers) {
    fb::runScript(
        *TolvMain::getZarvelDb(),
        QStringLiteral("create table T_SORT (ID integer not null primary key, NAME varchar(20), N integer);\n"
                       "insert into T_SORT values (1, 'б', 2);\ninsert into T_SORT values (2, 'а', 2);\n"
                       "insert into T_SORT values (3, 'в', 1);\n"));
    ui::DbGrid grid(grid::GridKind::Eh);
    fb::Query q(TolvMain::getChangeTransact());
    grid::DataSource source(&q);
    grid.setDataSource(&source);
    grid.setColumns({grid::Column{.fieldName = QStringLiteral("ID"), .titleButton = true},
                     grid::Column{.fieldName = QStringLiteral("NAME"),
                                  .sortExpression = QStringLiteral("upper(NAME)"),
                                  .titleButton = true},
                     grid::Column{.fieldName = QStringLiteral("N"), .titleButton = true}});
    // The upper-case ORDER BY must be found and replaced, while the where clause and its parameter
    // have to survive the rewriting.
    q.setSql(QStringLiteral("select * from T_SORT where ID > :MINID ORDER BY ID"));
    q.setParam(QStringLiteral("MINID"), 0);
    q.open();
    q.setRecNo(2);
    // Sort order follows the order in which the markers were set, not the column order, so N comes
    // before NAME. Down gives an ascending sort and Up a descending one. A column with a
    // sortExpression is sorted by that expression.
    grid.setSortMarker(2, grid::SortMarker::Down);
    grid.setSortMarker(1, grid::SortMarker::Up);
    utl::DbGridUtl::sortQueryByMarkers(grid, QStringLiteral("ID"));
    EXPECT_TRUE(q.sql().endsWith(QStringLiteral("where ID > :MINID \norder by N,upper(NAME) desc")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);  // the same row
    q.first();
    // Row 3 has N = 1 and comes first; the rows with N = 2 follow by name descending, which puts
    // ID 2 last. The cursor therefore had to follow the key, not the record number.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    grid.clearSortMarkers();
    utl::DbGridUtl::sortQueryByMarkers(grid, QStringLiteral("ID"));
    // With no markers left the clause is removed altogether, not put back to the first ORDER BY
    // ID.
    EXPECT_FALSE(q.sql().toLower().contains(QStringLiteral("order by")));
    EXPECT_THROW(utl::DbGridUtl::sortQueryByMarkers(grid, QStringLiteral("NOPE")), core::Exception);
    EXPECT_TRUE(q.active());  // left as it was

    std::set<int> ids;
    grid.setMultiSelect(true);
    q.setRecNo(2);
    // Selected out of order on purpose: the text keeps the order of selection, (3,1,2), while the
    // set sorts the ids.
    for (int id : {3, 1, 2}) {
        q.locate(QStringLiteral("ID"), id);
        grid.selectBookmark(q.bookmark());
    }
    // Collecting the ids moves over the selected rows, so the position is set here and checked
    // again afterwards.
    q.setRecNo(2);
    EXPECT_EQ(utl::DbGridUtl::getSelectedIdsText(grid, ids, QStringLiteral("ID")), QStringLiteral("(3,1,2)"));
    EXPECT_EQ(ids, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(q.recNo(), 2);
    grid.clearSelectedBookmarks();
    // With nothing selected the current row stands in for the selection, hence one id.
    EXPECT_EQ(utl::DbGridUtl::getSelectedIds(grid, QStringLiteral("ID")).size(), 1u);
    q.setSql(QStringLiteral("select * from T_SORT where ID < 0"));
    q.open();
    // On an empty result there is no current row to fall back on. The text is still a pair of
    // brackets, and the ids left in the set from the earlier call are cleared.
    EXPECT_EQ(utl::DbGridUtl::getSelectedIdsText(grid, ids, QStringLiteral("ID")), QStringLiteral("()"));
    EXPECT_TRUE(ids.empty());
}

TEST(GridLayoutTest, FormsFramesAndFailedRestores) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sTolvanix.ini"));
    QWidget form;
    form.setObjectName(QStringLiteral("FMain"));
    // Declared after the form, so it is destroyed first and takes itself off the form's list of
    // children. The grids made with new belong to their parents.
    QWidget frame(&form);
    frame.setObjectName(QStringLiteral("FrDebt"));
    auto* grid = new ui::DbGrid(grid::GridKind::Eh, &frame);
    grid->setObjectName(QStringLiteral("gr_Contracts"));
    auto* plain = new ui::DbGrid(grid::GridKind::Plain, &form);
    plain->setObjectName(QStringLiteral("gr_Plain"));
    grid->setColumns({grid::Column{.fieldName = QStringLiteral("ID"), .width = 50}});
    plain->setColumns({grid::Column{.fieldName = QStringLiteral("ID"), .width = 50}});
    // The path joins the outermost form's name and the grid's name; the frame between them is left
    // out. A grid without a form gets an empty first part, so its path starts with the underscore.
    EXPECT_EQ(utl::getGridPath(*grid), QStringLiteral("FMain_gr_Contracts"));
    ui::DbGrid alone;
    alone.setObjectName(QStringLiteral("gr_Alone"));
    EXPECT_EQ(utl::getGridPath(alone), QStringLiteral("_gr_Alone"));

    utl::DbGridUtl::saveFormGridsLayout(&form, QString(), ini);
    const os::IniFile file(ini);
    EXPECT_EQ(file.sections(),
              QStringList({QStringLiteral("FMain_gr_Contracts")}));  // plain grids are skipped
    // Spoils the width after saving, so that 50 can only have come from the file.
    grid->column(0).width = 10;
    utl::DbGridUtl::restoreFormGridsLayout(&form, QString(), ini);
    EXPECT_EQ(grid->columns()[0].width, 50);

    file.writeString(QStringLiteral("FMain_gr_Contracts"), QStringLiteral("gr_Contracts.ID"),
                     QStringLiteral("bad"));
    utl::DbGridUtl::restoreGridLayout(*grid, QString(), ini);  // swallowed
    // The failed restore marked the grid. Saving a marked grid writes no layout and removes the
    // unreadable section.
    utl::DbGridUtl::saveGridLayout(*grid, QString(), ini);
    EXPECT_FALSE(file.sectionExists(QStringLiteral("FMain_gr_Contracts")));
    utl::DbGridUtl::saveGridLayout(*grid, QString(), ini);  // still not stored in this run
    EXPECT_FALSE(file.sectionExists(QStringLiteral("FMain_gr_Contracts")));
    // A layout restored whole (another list's, say) is the grid's again, and kept.
    file.writeString(QStringLiteral("FMain_gr_Contracts_debitors"), QStringLiteral("gr_Contracts.ID"),
                     QStringLiteral("0,40,0,1"));
    // The second argument is added to the grid path to form the section name, here
    // FMain_gr_Contracts_debitors.
    utl::DbGridUtl::restoreGridLayout(*grid, QStringLiteral("_debitors"), ini);
    // The width is the second item of the stored "0,40,0,1".
    EXPECT_EQ(grid->columns()[0].width, 40);
    utl::DbGridUtl::saveGridLayout(*grid, QString(), ini);
    EXPECT_TRUE(file.sectionExists(QStringLiteral("FMain_gr_Contracts")));
    // No stored layout to read leaves the mark where it is.
    utl::DbGridUtl::markLayoutFailed(*grid);
    utl::DbGridUtl::restoreGridLayout(*grid, QStringLiteral("_none"), ini);
    // The section was there after the save above, so its absence now shows that this save met the
    // mark and dropped it.
    utl::DbGridUtl::saveGridLayout(*grid, QString(), ini);
    EXPECT_FALSE(file.sectionExists(QStringLiteral("FMain_gr_Contracts")));
}

// The mark dies with its grid: a grid made later where a spoilt one lay keeps its layout.
TEST(GridLayoutTest, AGridInThePlaceOfASpoiltOneKeepsItsLayout) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sTolvanix.ini"));
    const os::IniFile file(ini);
    // The optional keeps its object in its own storage, so a grid made again in it lies at the
    // same address as the one before.
    std::optional<ui::DbGrid> place;
    const auto make = [&] {
        place.emplace(grid::GridKind::Eh);
        place->setObjectName(QStringLiteral("gr_Alone"));
        place->setColumns({grid::Column{.fieldName = QStringLiteral("ID"), .width = 50}});
        return &*place;
    };
    // Kept only to compare addresses; it must not be read through once the grid is gone.
    const ui::DbGrid* spoilt = make();
    file.writeString(QStringLiteral("_gr_Alone"), QStringLiteral("gr_Alone.ID"), QStringLiteral("bad"));
    utl::DbGridUtl::restoreGridLayout(*place, QString(), ini);
    place.reset();
    // Removes the bad text, so that only a leftover mark could still keep the new grid from being
    // saved.
    file.eraseSection(QStringLiteral("_gr_Alone"));
    // Without the same address the rest would prove nothing, so the test stops here if it differs.
    ASSERT_EQ(make(), spoilt);
    utl::DbGridUtl::saveGridLayout(*place, QString(), ini);
    EXPECT_EQ(file.readString(QStringLiteral("_gr_Alone"), QStringLiteral("gr_Alone.ID"), QString())
                  .section(u',', 1, 1),
              QStringLiteral("50"));
}

// A suite of its own, so GoogleTest runs the inherited setup for it and T_DIR is there with its
// three rows.
class PickListTest : public WrapperTest {};

TEST_F(PickListTest, FillsColumnsFromTables) {
    ui::DbGrid grid(grid::GridKind::Eh);
    grid.setColumns({grid::Column{.fieldName = QStringLiteral("NAME")},
                     grid::Column{.fieldName = QStringLiteral("CODE")}});
    ufb::PickupList list;
    list.add(ufb::PickupData(QStringLiteral("T_DIR"), QStringLiteral("NAME"), QStringLiteral("NAME")));
    list.add(ufb::PickupData(QStringLiteral("T_DIR"), QStringLiteral("CODE"), QStringLiteral("CODE"),
                             QStringLiteral("CODE > 1")));
    // The last argument names a grid column that doesn't exist; fill() passes over it and still
    // fills the others.
    list.add(ufb::PickupData(QStringLiteral("T_DIR"), QStringLiteral("NAME"), QStringLiteral("MISSING")));
    list.fill();  // no output yet: nothing happens
    // The list owns the output, but the output only points to the grid, which is declared earlier
    // and so outlives both.
    list.setOutput(std::make_unique<ufb::PickupOutGridEh>(&grid));
    list.fill();
    list.fill();  // refilling does not accumulate
    // Values come sorted and duplicates stay, so the name held by two rows appears twice.
    EXPECT_EQ(grid.columns()[0].pickList, QStringList({QStringLiteral("Дем'яненко"), QStringLiteral("Літвін"),
                                                       QStringLiteral("Літвін")}));
    EXPECT_EQ(grid.columns()[1].pickList, QStringList({QStringLiteral("2"), QStringLiteral("3")}));
    // Puts an empty entry before the values. The condition CODE > 1 still keeps 1 out.
    list.setExtraFirst();
    list.fill();
    EXPECT_EQ(grid.columns()[1].pickList, QStringList({QString(), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST(AutoScreenCursorTest, NestedGuardsRestoreInReverseOrder) {
    // The program's boxes and hourglass for this test only: a later test would meet a real box nobody
    // answers.
    ui::Dialogs* const dialogsBefore = &ui::dialogs();
    ui::BusyCursor* const cursorBefore = &ui::busyCursor();
    ui::installQtDialogs();
    // Runs on each way out, also when an ASSERT returns early, so the replaced dialogs and cursor
    // do not stay installed.
    const auto restore = qScopeGuard([&] {
        ui::setDialogs(dialogsBefore);
        ui::setBusyCursor(cursorBefore);
    });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        utl::AutoScreenCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Replaces the top of Qt's cursor stack without adding to it, so the number of restores
        // still matches.
        QGuiApplication::changeOverrideCursor(Qt::IBeamCursor);  // what a dialog in between might do
        {
            utl::AutoScreenCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner guard brings back the shape it found, not the hourglass the outer one had set.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
