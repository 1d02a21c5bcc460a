// The directory of services as its editor drives it: article numbers, defaults, protected rows, the
// formula hint, the event column.

#include <gtest/gtest.h>

#include "ServicesRows.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// Each test drives one or more DirAddServices lists through the dataset an editor would use, then
// reads the table back with SQL. Rows are edited in the dataset first and reach the database just
// when apply() runs, so a test can check a number both before and after storage.
class DirAddServicesTest : public ContractSuite {
protected:
    // Starting from an empty directory makes the expected article numbers depend on nothing but
    // the rows the test itself adds.
    void SetUp() override { clearServices(); }
    // A new row of the list posted as the editor posts it: the values, then the one post that stores them
    // with the row's defaults and number.
    static void addRow(DirAddServices& dir, const QString& name, int event,
                       const QString& formula = QString()) {
        // The new row stays the current one after the post, so callers read its number, or remove
        // it, straight from the dataset.
        data::Dataset& ds = *dir.getDataSet();
        ds.append();
        ds.fieldByName(QStringLiteral("NAME")).setValue(name);
        ds.fieldByName(QStringLiteral("ID_EVENT")).setValue(event);
        if (!formula.isEmpty()) ds.fieldByName(QStringLiteral("FORMULA")).setValue(formula);
        ds.post();
        // A post that stops at a message box or is refused would leave the row in editing;
        // checking for Browse catches that here rather than in a later, less clear failure.
        EXPECT_EQ(ds.state(), data::DatasetState::Browse);
    }
    static void apply(DirAddServices& dir) {
        // applyUpdates belongs to fb::Query, not to the dataset base type. The static cast is
        // unchecked, so it holds only while the directory's dataset is such a query.
        auto* q = static_cast<fb::Query*>(dir.getDataSet());
        q->applyUpdates();
        // Committing with the context retained makes the rows permanent while the list stays open,
        // so a test can go on editing it after apply().
        dir.getTransaction()->commitRetaining();
    }

    // The boxes must be declared before the scope that points at them: members are destroyed in
    // reverse order, so the scope goes first and never outlives its dialogs.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scope{&boxes};
};

TEST_F(DirAddServicesTest, NewRowsTakeTheSmallestFreeArticleFrom91) {
    struct Case {
        std::vector<int> used;
        int expected;
    };
    // The first gap from 91 up wins, not the number after the highest: 91, 92, 94 gives 93. With
    // no gap the next one follows, so 91 to 95 gives 96. Numbers below 91 play no part: 5, 17, 91
    // gives 92.
    const std::vector<Case> cases = {{.used = {91, 92, 94}, .expected = 93},
                                     {.used = {}, .expected = 91},
                                     {.used = {91, 92, 93, 94, 95}, .expected = 96},
                                     {.used = {5, 17, 91}, .expected = 92}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // SetUp runs once for the whole test, so each case has to empty the table itself or it
        // would inherit the numbers of the case before.
        clearServices();
        for (int a : c.used) newService(QStringLiteral("S%1").arg(a), astCONTRACT, QString(), false, a);
        DirAddServices dir(astALL, nullptr);
        dir.open();
        addRow(dir, QStringLiteral("Новая"), astOP_PAY);
        // Nothing has been applied yet, so the number read here was given by the post and not by
        // the database.
        EXPECT_EQ(dir.getDataSet()->fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), c.expected);
        dir.close();
    }
}

TEST_F(DirAddServicesTest, ANewRowIsStoredAutomaticWithItsNumberAndFreedNumbersAreReused) {
    newService(QStringLiteral("Оценка"), astCONTRACT, QString(), false, 91, QStringLiteral("VALUATION"));
    DirAddServices dir(astALL, nullptr);
    dir.open();
    addRow(dir, QStringLiteral("Справка"), astOP_PAY, QStringLiteral("OP_SUM*0.01"));
    addRow(dir, QStringLiteral("Выписка"), astOP_PAY);
    data::Dataset& ds = *dir.getDataSet();
    // The stored row holds 91 and the first added row took 92 though it is not in the database
    // yet, so numbers of unsaved rows count as used.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 93);
    // Deleting a row without a code frees its number, also for a row never stored.
    ds.remove();
    addRow(dir, QStringLiteral("Копия"), astOP_PAY);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 93);
    apply(dir);
    // The helper never sets IS_ACTIVE, so the 1 comes from the row's defaults. Joining with ||
    // yields null if any part is null, so a missing number or flag would fail the comparison too.
    EXPECT_EQ(scalar(QStringLiteral("select IS_ACTIVE || ':' || ARTICLE_NUM || ':' || FORMULA as V from "
                                    "DIR_ADD_SERVICES where NAME = 'Справка'"))
                  .toText(),
              QStringLiteral("1:92:OP_SUM*0.01"));
    EXPECT_EQ(scalar(QStringLiteral(
                         "select IS_ACTIVE || ':' || ARTICLE_NUM as V from DIR_ADD_SERVICES where NAME = "
                         "'Копия'"))
                  .toText(),
              QStringLiteral("1:93"));
    // This row was added and removed before any apply, so the two changes cancel out and no trace
    // of it may reach the table.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from DIR_ADD_SERVICES where NAME = 'Выписка'")).toInt(),
        0);
    // A stored row deleted gives its number back while the list is open.
    ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("Справка")));
    ds.remove();
    addRow(dir, QStringLiteral("Ещё"), astOP_PAY);
    // 91 and 93 are still held by the valuation row and the copy, which leaves 92, the number of
    // the row just removed, as the smallest free one.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 92);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
}

// A type whose deletion the server refuses (a charge being written at another workstation holds it) comes
// back to the list with its number: a new row takes another, though the deletion had given the number up.
TEST_F(DirAddServicesTest, ARowWhoseDeletionWasRefusedKeepsItsNumber) {
    const int held = newService(QStringLiteral("Оценка"), astCONTRACT, QString(), false, 91);
    // The charge needs a connection of its own, so that it stays uncommitted and separate from the
    // transaction of the list.
    fb::Database other(testDb().path());
    other.open();
    auto charging = udb::createTransaction(&other);
    // If an assertion ends the test early, the open charge is rolled back with its transaction
    // instead of being left in the database for later tests.
    charging->setDefaultAction(fb::TransactionAction::Rollback);
    charging->start();
    udb::execSql(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                                "(gen_id(GEN_ADD_SERVICES_ID, 1), %1, 'Оценка', 7, '2024-01-01', 100)")
                     .arg(held),
                 charging.get());
    DirAddServices dir(astALL, nullptr);
    dir.open();
    data::Dataset& ds = *dir.getDataSet();
    ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("Оценка")));
    // The removal itself passes, since it is only recorded in the dataset; the server's refusal
    // comes when the updates are applied.
    ds.remove();
    auto* q = static_cast<fb::Query*>(dir.getDataSet());
    EXPECT_THROW(q->applyUpdates(), fb::Error);
    // Dropping the pending deletion brings the row back into the list, and the number 91 must
    // count as used again with it.
    q->cancelPendingUpdates();
    ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("Оценка")));
    addRow(dir, QStringLiteral("Справка"), astOP_PAY);
    // Had the deletion's release of the number stood, the new row would have taken 91 and two
    // types would share it.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 92);
    // Neither the new row nor the charge is meant to stay, so both transactions end in a rollback.
    dir.getTransaction()->rollback();
    charging->rollback();
}

// A type others charged stays, with words that say so, whatever its code; a type the report counts and
// nobody charged is kept as required; any other goes.
TEST_F(DirAddServicesTest, AChargedTypeIsKeptSayingChargesNameIt) {
    const QString charged =
        QStringLiteral("Эту услугу уже начисляли: пока есть её начисления, она остаётся в справочнике.");
    const QString required =
        QStringLiteral("Удаление этой записи невозможно, \nт.к. её наличие является обязательным.");
    // The first case settles which refusal wins: a type with both a code and a charge answers with
    // the words about charges. The words about required rows appear just for a code without
    // charges.
    const struct {
        const char* name;
        const char* code;
        bool chargedBefore;
        QString refusal;  // "<no error>": deleted
    } cases[] = {
        {"counted and charged", "VALUATION", true, charged},
        {"charged", "", true, charged},
        {"counted", "INSURE", false, required},
        {"neither", "", false, QStringLiteral("<no error>")},
    };
    // One contract serves all the cases as the object charged; only the types and their charges
    // are made anew in the loop.
    const int contract =
        newContract(Contract{.clientId = newClient(QStringLiteral("Нарахований")), .number = QString()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearServices();
        const int type =
            newService(QStringLiteral("Вид"), astCONTRACT, QString(), false, 91, QString::fromLatin1(c.code));
        if (c.chargedBefore)
            udb::execSql(
                QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
                               "values (gen_id(GEN_ADD_SERVICES_ID, 1), %1, 'Вид', %2, '2024-01-01', 100)")
                    .arg(type)
                    .arg(contract));
        DirAddServices dir(astALL, nullptr);
        dir.open();
        data::Dataset& ds = *dir.getDataSet();
        EXPECT_EQ(tolvtest::errorText([&] { ds.remove(); }), c.refusal);
        // Applying after a refusal as well shows that the refused removal left no pending deletion
        // behind: the count below stays 1.
        apply(dir);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from DIR_ADD_SERVICES")).toInt(),
                  c.refusal == QLatin1String("<no error>") ? 0 : 1);
        dir.close();
        // The charges go before the next case, so that a type meant to be uncharged is not judged
        // by the rows of an earlier one.
        udb::execSql(QStringLiteral("delete from ADD_SERVICES"));
    }
}

// A type an earlier build or another client left without its article number stops nothing: the list opens
// over it, reading it as having none, and a change of it gives it the smallest free number, stored with
// the change; a new row takes the next.
TEST_F(DirAddServicesTest, ATypeWithoutAnArticleOpensAndTakesOneWhenChanged) {
    newService(QStringLiteral("Оценка"), astCONTRACT, QString(), false, 91, QStringLiteral("VALUATION"));
    // No article is passed here, so the row is stored with a null number, which the null check
    // below confirms.
    const int bare = newService(QStringLiteral("Сбор"), astOP_PAY, QStringLiteral("5"), true);
    DirAddServices dir(astALL, nullptr);
    dir.open();
    // The row without a number adds no entry, not even a zero, to the used ones.
    EXPECT_EQ(dir.usedArticles(), std::vector<int>{91});
    data::Dataset& ds = *dir.getDataSet();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), bare));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).isNull());
    // Opening the list leaves the number null; it is the post of a change, here to the name alone,
    // that fills it in.
    ds.edit();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Сбор за оплату"));
    ds.post();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 92);
    addRow(dir, QStringLiteral("Справка"), astOP_PAY);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ARTICLE_NUM")).asInteger(), 93);
    apply(dir);
    // The list aggregate skips nulls, so a type still without a number would vanish from the text
    // and fail the comparison.
    EXPECT_EQ(scalar(QStringLiteral("select list(NAME || ':' || ARTICLE_NUM, ' ') as V from (select NAME, "
                                    "ARTICLE_NUM from DIR_ADD_SERVICES order by ARTICLE_NUM)"))
                  .toText(),
              QStringLiteral("Оценка:91 Сбор за оплату:92 Справка:93"));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(DirAddServicesTest, AServiceTheReportCountsCannotBeDeleted) {
    newService(QStringLiteral("Оценка"), astCONTRACT, QString(), false, 91, QStringLiteral("VALUATION"));
    newService(QStringLiteral("Справка"), astCONTRACT, QString(), false, 92);
    DirAddServices dir(astCONTRACT, nullptr);
    dir.open();
    data::Dataset& ds = *dir.getDataSet();
    ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("Оценка")));
    // Rows may be fetched as they are needed, so all are read first for recordCount to give the
    // size of the whole list.
    ds.fetchAll();
    EXPECT_EQ(tolvtest::errorText([&] { ds.remove(); }),
              QStringLiteral("Удаление этой записи невозможно, \nт.к. её наличие является обязательным."));
    EXPECT_EQ(ds.recordCount(), 2);
    ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("Справка")));
    ds.remove();
    apply(dir);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from DIR_ADD_SERVICES")).toInt(), 1);
}

TEST_F(DirAddServicesTest, ABadFormulaIsStoredAfterTheBox) {
    DirAddServices dir(astCONTRACT, nullptr);
    dir.open();
    data::Dataset& ds = *dir.getDataSet();
    // The row is filled by hand because addRow expects a single post to finish, while a bad
    // formula stops the first one at a box.
    ds.append();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Ошибка"));
    ds.fieldByName(QStringLiteral("ID_EVENT")).setValue(0);
    ds.fieldByName(QStringLiteral("FORMULA")).setValue(QStringLiteral("CONTR_SUM*"));
    ds.post();
    // This has to be an ASSERT, as the next line reads the first box and would run past the end if
    // none was shown.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("\n1*\n")));  // every parameter is 1
    // Posting the unchanged row again accepts it, so the warning informs the user but does not
    // forbid the formula, which is stored as typed.
    ds.post();
    apply(dir);
    EXPECT_EQ(scalar(QStringLiteral("select FORMULA as V from DIR_ADD_SERVICES")).toText(),
              QStringLiteral("CONTR_SUM*"));
    // A row without an event is refused by the dataset.
    ds.append();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Без события"));
    EXPECT_FALSE(tolvtest::errorText([&] { ds.post(); }).isEmpty());
    ds.cancel();
}

TEST_F(DirAddServicesTest, TheGridShowsEventsByNameShadesCountedRowsAndHintsTheParameters) {
    newService(QStringLiteral("Увеличение"), astOP_INC, QString(), false, 91, QStringLiteral("INSURE"));
    newService(QStringLiteral("Справка"), astOP_INC, QString(), false, 92);
    newService(QStringLiteral("Договор"), astCONTRACT, QString(), false, 93);
    DirAddServices dir(astOP_INC, nullptr);
    ListGrid grid;
    dir.bindGridEh(&grid);
    dir.open();
    dir.getDataSet()->fetchAll();
    // Three types are stored, but a list opened for one event shows just that event's two; the
    // contract type is left out.
    EXPECT_EQ(dir.getDataSet()->recordCount(), 2);
    const std::vector<grid::Column>& columns = grid.columns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].title, QStringLiteral("Авто добавл."));
    EXPECT_TRUE(columns[0].checkBox);
    EXPECT_EQ(columns[2].fieldName, QStringLiteral("ID_EVENT"));
    EXPECT_EQ(columns[2].pickList, QStringList{QStringLiteral("Операция увеличения кредита")});
    // The row stores the event as a number, and the column turns it into the name for display: 2
    // is shown as the credit increase.
    EXPECT_EQ(grid::shownValue(columns[2], QStringLiteral("2")),
              QStringLiteral("Операция увеличения кредита"));
    EXPECT_EQ(grid::shownValue(columns[4], QString()), QStringLiteral("не учитывать"));
    EXPECT_EQ(grid::shownValue(columns[4], QStringLiteral("INSURE")), QStringLiteral("как страховку"));

    data::Dataset& rows = *dir.getDataSet();
    // The test does not rely on the order of two rows with the same event. It finds the coded one
    // by name, and with two rows the other is 1 minus its index.
    const int countedRow = rows.valueAt(0, rows.fieldByName(QStringLiteral("NAME")).index()).toText() ==
                                   QStringLiteral("Увеличение")
                               ? 0
                               : 1;
    grid::CellStyle counted, plain;
    grid.onCellStyle(countedRow, columns[1], counted);
    grid.onCellStyle(1 - countedRow, columns[1], plain);
    EXPECT_TRUE(counted.background.has_value());
    EXPECT_FALSE(plain.background.has_value());

    // The hint belongs to one column: index 3 gives the parameter help, while another column and
    // -1, which is no column, give an empty text.
    EXPECT_EQ(grid.mouseMovedOver(3), AddServices::scGetParametersHelp());
    EXPECT_EQ(grid.mouseMovedOver(1), QString());
    EXPECT_EQ(grid.mouseMovedOver(-1), QString());

    DirAddServices all(astALL, nullptr);
    ListGrid allGrid;
    all.bindGridEh(&allGrid);
    all.open();
    EXPECT_EQ(allGrid.columns()[2].pickList.size(), 5);
    data::Dataset& ds = *all.getDataSet();
    QList<int> events;
    for (ds.first(); !ds.eof(); ds.next()) events << ds.fieldByName(QStringLiteral("ID_EVENT")).asInteger();
    // The contract type was inserted last yet comes first, so the full list is ordered by event
    // and not by insertion.
    EXPECT_EQ(events, (QList<int>{0, 2, 2}));
}

}  // namespace
