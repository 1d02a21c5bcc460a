/*
 * Drives TBookForm, a modal list for picking and editing rows, with mouse and keys against a real
 * test database. A test registers its steps with onModal(), then calls showBook(), which runs the
 * form and returns whether a row was picked. Mode 1 views and picks into pickedValues, mode 0
 * edits, and OK then saves. Four wrappers feed the form: a table, a query, a query with cached
 * changes and a list in memory. The tests share the rows of T_BOOK, so whatever one of them
 * commits it also puts back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include "Book.h"
#include "kvF_SetGridColumns.h"
#include "kv_Exception.h"
#include "kv_MainDb.h"
#include "kv_QueryWrapper.h"
#include "kv_RxMemWrapper.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Script.h"
#include "platform/fb/Transaction.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"

using core::Variant;

namespace {

// The lists' widths as a grid shows them: grown by its font against the lists' own.
int designWidths(const ui::DbGrid& grid, std::initializer_list<int> widths) {
    int sum = 0;
    // Each width is scaled and rounded by itself before it is added, because rounding the sum can
    // differ: at a scale of 1.25 two widths of 50 give 63 + 63 = 126, while their sum gives 125.
    for (const int w : widths) sum += static_cast<int>(std::lround(w * grid.designWidthScale()));
    return sum;
}

using tolvtest::onModal;
using ufb::TBookForm;

const QString kIds2 = QStringLiteral(
    "Нельзя удалить текущую запись, так как информация по ней \nиспользуется в других записях.");

// The three rows made for the suite, with IDs 1 to 3, are the state the tests count on: they
// compare whole lists of IDs and address rows by record number.
class BookTest : public tolvtest::DbSuite {
protected:
    // The rows differ in what guards them. Row 1 is named by T_BOOK_REF and held by the foreign
    // key, row 3 is held by the delete trigger, and row 2 is free, so a deletion can be refused in
    // two ways or succeed. The city "Атлантида" is refused on insert and update. ROW_IN_USE is not
    // created here and has to exist in the test database already. The terminator is switched to ^
    // because the trigger bodies contain semicolons.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        fb::runScript(*TolvMain::getZarvelDb(),
                      QStringLiteral(
                          "create table T_BOOK (ID integer not null primary key, NAME varchar(60), CITY "
                          "varchar(40), BORN date);\n"
                          "create table T_BOOK_REF (ID integer not null primary key, BOOK_ID integer "
                          "references T_BOOK (ID));\n"
                          "insert into T_BOOK values (1, 'Литвин Іван', 'Київ', '2001-02-03');\n"
                          "insert into T_BOOK values (2, 'Дем''яненко Олена', 'Біла Церква', '1990-05-06');\n"
                          "insert into T_BOOK values (3, 'Петров Пётр', 'Львів', null);\n"
                          "insert into T_BOOK_REF values (1, 1);\n"
                          "create exception T_BOOK_REFUSED 'T_BOOK_REFUSED: no city of that name';\n"
                          "set term ^ ;\n"
                          "create trigger T_BOOK_CITY for T_BOOK active before insert or update as begin "
                          "if (new.CITY = 'Атлантида') then exception T_BOOK_REFUSED; end^\n"
                          // A row check standing in for a key, as the database's own do.
                          "create trigger T_BOOK_NAMED for T_BOOK active before delete as begin "
                          "if (old.ID = 3) then exception ROW_IN_USE; end^\n"
                          "set term ; ^\n"));
    }
    // The language is set for all forms at once, so without this a Ukrainian case would change the
    // texts that the next test expects.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    static fb::Database* db() { return TolvMain::getZarvelDb(); }

    // A value as another, new transaction sees it: what has been committed.
    static QString committed(int id, const QString& column) {
        fb::Transaction t(db());
        fb::Query q(&t);
        // A column name cannot be a bound parameter, so it is put into the statement's text.
        q.setSql(QStringLiteral("select %1 from T_BOOK where ID = %2").arg(column).arg(id));
        q.open();
        const QString value = q.fieldByName(column).asString();
        q.close();
        t.commit();
        return value;
    }
    // Puts a row back after a form has committed a change to it. It commits in a transaction of
    // its own, so the result does not depend on how the list's transaction ends.
    static void setCommitted(int id, const QString& column, const QString& value) {
        fb::Transaction t(db());
        fb::Query q(&t);
        q.setSql(QStringLiteral("update T_BOOK set %1 = '%2' where ID = %3").arg(column, value).arg(id));
        q.execSql();
        t.commit();
    }
    // For the wrappers that are given a transaction. They get a bare pointer, so the tests declare
    // the transaction before the wrapper and it is destroyed after it.
    static std::unique_ptr<fb::Transaction> ownTransaction() {
        auto t = std::make_unique<fb::Transaction>(db());
        // With read_committed and rec_version a read takes the latest committed version of a row.
        // With nowait a lock conflict fails at once instead of leaving the test hanging.
        t->setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        return t;
    }
    // Collects the IDs in the order the list shows them, after any sort, search or deletion.
    static QList<int> ids(data::Dataset& ds) {
        QList<int> out;
        const int recNo = ds.recNo();
        for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(QStringLiteral("ID")).asInteger();
        // The walk leaves the dataset at its end, so the former record is made current again and a
        // test can go on checking it. A number of 0 or less means there was no record to return
        // to.
        if (recNo > 0) ds.setRecNo(recNo);
        return out;
    }
    static void doubleClickRow(TBookForm& f, int row) {
        // Row and column count from 0. visualRect() gives coordinates inside the viewport, which
        // is why the clicks are sent there and not to the grid itself.
        const QModelIndex index = f.DBGrid1->model()->index(row, 1);
        // As a hand does it: the first press makes the row current, the second is the double click.
        QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, f.DBGrid1->visualRect(index).center());
        QTest::mouseDClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, f.DBGrid1->visualRect(index).center());
    }

    // Typed key by key (QTest's key clicks know Latin letters only).
    static void type(QWidget* w, const QString& text) {
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what a
            // line edit inserts. sendEvent() delivers at once, so the search has seen each letter
            // by the time type() returns.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    tolvtest::ScopedUserIni user;
    ui::ScriptedDialogs boxes;
    // Declared after boxes because it points to them: members are destroyed in reverse order, so
    // the dialogs are released before their recorder goes.
    ui::ScopedDialogs scoped{&boxes};
};

// T_BOOK by its table name, with no transaction given: the wrapper supplies one through
// getTransaction(). A posted row goes straight to the database in that transaction, and a quick
// search filters the rows in place.
class BookTable : public ufb::TableWrapper {
public:
    BookTable() : TableWrapper(QStringLiteral("T_BOOK"), QStringLiteral("ID"), TolvMain::getZarvelDb()) {
        addColumnEh(QStringLiteral("ID"), 60, QStringLiteral("Код"));
        addColumnEh(QStringLiteral("NAME"), 250, QStringLiteral("Имя"));
        addColumnEh(QStringLiteral("CITY"), 150, QStringLiteral("Город"));
    }
};

// T_BOOK through a select, so a quick search can put its condition into the statement and let the
// server do the comparing.
class BookQuery : public ufb::QueryWrapper {
public:
    explicit BookQuery(fb::Transaction* t) : QueryWrapper(t) {
        setSql(QStringLiteral("select ID, NAME, CITY, BORN from T_BOOK"));
        setOrderBy(QStringLiteral("ID"));
        addColumnEh(QStringLiteral("ID"), 60, QStringLiteral("Код"));
        addColumnEh(QStringLiteral("NAME"), 250, QStringLiteral("Имя"));
        // The last argument is the expression for sorting. A search uses it too, so conditions on
        // this column name T_BOOK.CITY and not CITY.
        addColumnEh(QStringLiteral("CITY"), 150, QStringLiteral("Город"), QStringLiteral("T_BOOK.CITY"));
        addColumnEh(QStringLiteral("BORN"), 80, QStringLiteral("Родился"));
    }
};

// T_BOOK as a list that keeps its changes until OK, on the transaction given: the key and one more column.
class KeptChangesBook : public ufb::UpdQueryWrapper {
public:
    // The field becomes the second column and so the first text the list shows, and a refusal
    // names the row by that text.
    KeptChangesBook(fb::Transaction* t, const QString& field, const QString& title) : UpdQueryWrapper(t) {
        setSql(QStringLiteral("select ID, NAME, CITY from T_BOOK"));
        setOrderBy(QStringLiteral("ID"));
        // The statements come in the order delete, insert, update. OLD_ID is the key as it was
        // read, so a changed row is found in the database by its stored key and not by what the
        // edited row now holds.
        setUpdateSql(QStringLiteral("delete from T_BOOK where ID = :OLD_ID"),
                     QStringLiteral("insert into T_BOOK (ID, NAME, CITY) values (:ID, :NAME, :CITY)"),
                     QStringLiteral("update T_BOOK set NAME = :NAME, CITY = :CITY where ID = :OLD_ID"),
                     QString());
        getQuery()->setCachedUpdates(true);
        addColumnEh(QStringLiteral("ID"), 60, QStringLiteral("Код"));
        addColumnEh(field, 150, title);
    }
};

// ---- Viewing and picking ----------------------------------------------------------------------------

TEST_F(BookTest, ADoubleClickPicksTheRow) {
    BookTable w;
    TBookForm form(nullptr, QString());
    // There is no grid handler until showBook() has been given a list, so code that uses it must
    // check it first.
    EXPECT_FALSE(form.gridHandler);
    // The steps are registered before showBook() is called, because that call does not return
    // until the form is closed.
    onModal<TBookForm>([&](TBookForm& f) {
        EXPECT_EQ(f.objectName(), QStringLiteral("BookForm"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Справочник"));
        EXPECT_EQ(f.btn_OK->text(), QStringLiteral("Выбрать"));
        EXPECT_TRUE(f.showMode());
        EXPECT_EQ(f.DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_TRUE(f.DBGrid1->datasetModel()->readOnly());
        EXPECT_TRUE(f.pnl_BtnSetGrid->isVisible());
        // The form takes its width from the scaled columns plus a fixed 130.
        EXPECT_EQ(f.width(), 130 + designWidths(*f.DBGrid1, {60, 250, 150}));
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Удалить: Ctrl+Del"));
        ASSERT_TRUE(f.gridHandler);
        EXPECT_TRUE(f.gridHandler->hooked());
        EXPECT_EQ(f.gridHandler->grid(), f.DBGrid1);
        // Row 1 counted from 0 is the second row, which has ID 2.
        doubleClickRow(f, 1);
    });
    EXPECT_TRUE(form.showBook(1, &w, QString(), true));
    EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), 2);
    EXPECT_EQ(form.pickedValues[QStringLiteral("NAME")].toText(), QStringLiteral("Дем'яненко Олена"));
    // Reading a name that is not a column gives an unassigned value instead of an exception, so a
    // mistyped name shows up as missing data.
    EXPECT_TRUE(form.pickedValues[QStringLiteral("NO_SUCH")].isUnassigned());
    EXPECT_FALSE(w.getDataSet()->active());  // the form opened it and closed it
}

TEST_F(BookTest, EnterPicksTheKeyRowUnderTheGivenCaption) {
    BookTable w;
    w.open();  // the caller's own: it stays open
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Клиенты"));
        // The key value 3 and the key field passed to showBook() make that row current before the
        // user does anything, so Enter alone picks it.
        EXPECT_EQ(f.DataSource1.dataSet()->fieldByName(QStringLiteral("ID")).asInteger(), 3);
        // The fourth argument of showBook() is false here, which locks the form in its mode: both
        // the radio group and the action for viewing are disabled.
        EXPECT_FALSE(f.rg_Mode->isEnabled());
        EXPECT_FALSE(f.ViewAct->isEnabled());
        f.DBGrid1->setFocus();
        QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    });
    EXPECT_TRUE(form.showBook(1, &w, QStringLiteral("Клиенты"), false, 3, QStringLiteral("ID")));
    EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), 3);
    EXPECT_TRUE(w.getDataSet()->active());
}

TEST_F(BookTest, AnEmptyListPicksNothing) {
    auto t = ownTransaction();
    BookQuery w(t.get());
    w.setWhere(QStringLiteral("ID < 0"));
    w.open();  // opened by the caller, closed all the same
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        // The three ways of picking, OK, Enter and a double click, are tried in turn on a list
        // without rows.
        f.btn_OK->click();
        EXPECT_TRUE(f.isVisible());  // OK does nothing
        QTest::keyClick(f.FieldValueEdit, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        QTest::mouseDClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, f.DBGrid1->viewport()->rect().center());
    });
    EXPECT_FALSE(form.showBook(1, &w, QString(), true));
    EXPECT_FALSE(form.picked);
    EXPECT_FALSE(w.getDataSet()->active());
    // The column names are there even though nothing was picked, so a caller can look them up
    // without testing the result first.
    EXPECT_TRUE(form.pickedValues.count(QStringLiteral("ID")));
}

TEST_F(BookTest, CancelWhilePickingLeavesTheTransactionAlone) {
    auto t = ownTransaction();
    {
        // The change is left uncommitted in the caller's transaction, the same one that the list
        // is about to use.
        fb::Query q(t.get());
        q.setSql(QStringLiteral("update T_BOOK set CITY = 'Тест' where ID = 3"));
        q.execSql();
    }
    {
        // The block ends the form and the wrapper before the transaction is looked at, so the
        // check covers what their destructors do as well.
        BookQuery w(t.get());
        TBookForm form(nullptr, QString());
        onModal<TBookForm>([](TBookForm& f) { QTest::keyClick(&f, Qt::Key_Escape); });
        EXPECT_FALSE(form.showBook(1, &w, QString(), true));
    }
    // A commit or a rollback would have ended the transaction. Reading the city through it shows
    // that the caller's change is still in place.
    ASSERT_TRUE(t->inTransaction());
    fb::Query q(t.get());
    q.setSql(QStringLiteral("select CITY from T_BOOK where ID = 3"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("CITY")).asString(), QStringLiteral("Тест"));
    q.close();
    // Takes the test city back, so row 3 has its own again for the other tests.
    t->rollback();
}

// ---- Editing ------------------------------------------------------------------------------------------

TEST_F(BookTest, OkInEditingPostsAndCommitsRetaining) {
    BookTable w;
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        EXPECT_EQ(f.btn_OK->text(), QStringLiteral("ОК"));
        EXPECT_FALSE(f.showMode());
        EXPECT_FALSE(f.DBGrid1->datasetModel()->readOnly());
        EXPECT_EQ(f.DBGrid1->selectionBehavior(), QAbstractItemView::SelectItems);
        data::Dataset* ds = f.DataSource1.dataSet();
        // Record numbers count from 1, unlike the rows of the grid, so this is the row with ID 3.
        ds->setRecNo(3);
        ds->edit();
        ds->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Петров Пётр Петрович"));
        f.btn_OK->click();  // posts the row, commits retaining, closes
    });
    EXPECT_FALSE(form.showBook(0, &w, QString(), true));  // nothing picked in editing
    EXPECT_EQ(committed(3, QStringLiteral("NAME")), QStringLiteral("Петров Пётр Петрович"));
    EXPECT_TRUE(w.getTransaction()->inTransaction());  // its context retained
    EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), 3);
    // Another transaction can write this row although the list's own is open again, because the
    // form's change to it has been committed.
    setCommitted(3, QStringLiteral("NAME"), QStringLiteral("Петров Пётр"));
}

// A picker switched to the editor (a service typed in the services' picker): OK saves the list's changes and
// picks the row the grid highlights, the new row when it is still current, the row clicked after it, the
// row standing after a sort or a search, which keep the new row too.
TEST_F(BookTest, OkInTheEditorOfAPickerPicksTheRowHighlighted) {
    enum class Then { Nothing, Click, Sort, Search };
    struct Case {
        const char* name;
        Then then;
    };
    const Case cases[] = {{"a new row, still current", Then::Nothing},
                          {"a new row, then another row clicked", Then::Click},
                          {"a new row, then a sort by the name, then a row clicked", Then::Sort},
                          {"a new row, then a search", Then::Search}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = ownTransaction();
        KeptChangesBook w(t.get(), QStringLiteral("NAME"), QStringLiteral("Имя"));
        TBookForm form(nullptr, QString());
        // No row has the ID -1, so a callback that breaks off early cannot pass for a match below.
        int highlighted = -1;
        onModal<TBookForm>([&](TBookForm& f) {
            // Shortcuts reach the active window alone, so Ctrl+E has to wait until the form has
            // become active. The long limit matters on a slow machine; the wait ends as soon as
            // the window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
            ASSERT_FALSE(f.showMode());
            data::Dataset* ds = f.DataSource1.dataSet();
            ds->append();
            // 9 is clear of the IDs 1 to 3. The row is not posted here, so whatever follows, a
            // click, a sort, a search or OK, meets a row that is still being entered.
            ds->fieldByName(QStringLiteral("ID")).setValue(9);
            ds->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Абрамчук Ганна"));
            ui::DbGrid& grid = *f.DBGrid1;
            const auto clickRow = [&grid](int row) {
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                  grid.visualRect(grid.model()->index(row, 1)).center());
            };
            switch (c.then) {
                case Then::Nothing:
                    break;
                case Then::Click:
                    clickRow(1);
                    break;
                case Then::Sort: {
                    QHeaderView* header = grid.horizontalHeader();
                    // Section 1 is the column of names. The click lands a few pixels inside its
                    // left edge, and the position is taken from the viewport because the event
                    // goes there.
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
                    // By name the order is Абрамчук, Дем'яненко, Литвин, Петров, that is 9, 2, 1,
                    // 3. Row 9 has not been saved at this point, so a sort that reloaded the list
                    // from the server would lose it.
                    ASSERT_EQ(ids(*ds), (QList<int>{9, 2, 1, 3})) << "sorted by the name, the new row kept";
                    clickRow(2);
                    break;
                }
                case Then::Search:
                    f.FieldValueEdit->setFocus();
                    type(f.FieldValueEdit, QStringLiteral("Ган"));
                    ASSERT_EQ(ids(*ds), QList<int>{9}) << "the new row is found, as kept";
                    break;
            }
            const QModelIndex current = grid.currentIndex();
            ASSERT_TRUE(current.isValid());
            // Column 0 shows the ID, so this reads the row that the user sees marked and not the
            // dataset's current record. The test is about the two staying the same.
            highlighted = grid.model()->index(current.row(), 0).data().toInt();
            EXPECT_TRUE(grid.selectionModel()->isRowSelected(current.row(), {}) ||
                        grid.selectionModel()->isSelected(current))
                << "the row OK picks is the one the grid shows chosen";
            f.btn_OK->click();
        });
        EXPECT_TRUE(form.showBook(1, &w, QString(), true, Variant(), QStringLiteral("ID")));
        EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), highlighted);
        // The click took grid row 1, which is ID 2 in the order by ID. After the sort, grid row 2
        // is ID 1. In the other two cases the new row stayed current.
        EXPECT_EQ(highlighted, c.then == Then::Click ? 2 : c.then == Then::Sort ? 1 : 9);
        EXPECT_EQ(committed(9, QStringLiteral("NAME")), QStringLiteral("Абрамчук Ганна")) << "saved";
        // The list's transaction is ended first, so it holds nothing on row 9 when the cleanup
        // below deletes it from another transaction.
        t->commit();
        fb::Transaction cleanup(db());
        fb::Query q(&cleanup);
        q.setSql(QStringLiteral("delete from T_BOOK where ID = 9"));
        q.execSql();
        cleanup.commit();
    }
}

// A picker searched in its viewing mode, a row then clicked: OK picks the row the grid shows chosen.
TEST_F(BookTest, OkAfterASearchPicksTheRowHighlighted) {
    auto t = ownTransaction();
    KeptChangesBook w(t.get(), QStringLiteral("NAME"), QStringLiteral("Имя"));
    TBookForm form(nullptr, QString());
    int highlighted = -1;
    onModal<TBookForm>([&](TBookForm& f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
        ASSERT_TRUE(f.showMode());
        f.FieldValueEdit->setFocus();
        type(f.FieldValueEdit, QStringLiteral("О"));
        ui::DbGrid& grid = *f.DBGrid1;
        // The letter is found regardless of case and place: it begins "Олена" and stands inside
        // "Петров", while "Литвин Іван" has none. Grid row 1 is therefore ID 3, although it would
        // be ID 2 in the full list.
        ASSERT_EQ(grid.model()->rowCount(), 2) << "Дем'яненко Олена, Петров Пётр";
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(1, 1)).center());
        highlighted = grid.model()->index(grid.currentIndex().row(), 0).data().toInt();
        f.btn_OK->click();
    });
    EXPECT_TRUE(form.showBook(1, &w, QString(), false, Variant(), QStringLiteral("ID")));
    EXPECT_EQ(highlighted, 3);
    EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), highlighted);
    t->rollback();
}

TEST_F(BookTest, CancelInEditingRollsBack) {
    BookTable w;
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        data::Dataset* ds = f.DataSource1.dataSet();
        ds->setRecNo(2);
        ds->edit();
        ds->fieldByName(QStringLiteral("CITY")).setValue(QStringLiteral("Одеса"));
        ds->post();  // in the database, in the list's transaction
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(form.showBook(0, &w, QString(), true));
    EXPECT_EQ(committed(2, QStringLiteral("CITY")), QStringLiteral("Біла Церква"));
    // Read through the list's own transaction, where an uncommitted change would still show. The
    // old city here proves a rollback, which committed() alone cannot tell from a change left
    // pending.
    fb::Query q(w.getTransaction());
    q.setSql(QStringLiteral("select CITY from T_BOOK where ID = 2"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("CITY")).asString(), QStringLiteral("Біла Церква"));
}

// A row others name, refused by a foreign key or by a row check standing in for one (ROW_IN_USE), is
// refused as Ctrl+Del deletes it, whether the list keeps its changes for OK or stores them at once: the
// refusal names the row in the interface language, and the row is still in the list, current, when it is
// shown. A row nobody names goes at once, and Cancel brings it back.
TEST_F(BookTest, ARowOthersNameIsRefusedAsItIsDeletedAndStays) {
    const QString inUse = QStringLiteral(
        "\n\nНельзя удалить текущую запись, так как информация по ней \nиспользуется в других записях.");
    const QString inUseUk =
        QStringLiteral("\n\nНеможливо вилучити записи, бо вони використовуються в інших записах.");
    // The row serves both as record number and as expected ID, which agree because the list is
    // ordered by ID and has no gaps at this point.
    const struct {
        const char* name;
        bool cached;
        int row;
        int language;
        QString text;
    } cases[] = {
        {"a key, kept changes", true, 1, ui::kLanguageRussian,
         QStringLiteral("Запись «Литвин Іван» не удалена.") + inUse},
        {"a row check, kept changes", true, 3, ui::kLanguageRussian,
         QStringLiteral("Запись «Петров Пётр» не удалена.") + inUse},
        {"a key, stored at once", false, 1, ui::kLanguageRussian,
         QStringLiteral("Запись «Литвин Іван» не удалена.") + inUse},
        {"a row check, kept changes, Ukrainian", true, 3, ui::kLanguageUkrainian,
         QStringLiteral("Запис «Петров Пётр» не вилучено.") + inUseUk},
        {"a row check, stored at once, Ukrainian", false, 3, ui::kLanguageUkrainian,
         QStringLiteral("Запис «Петров Пётр» не вилучено.") + inUseUk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Form::setLanguage(c.language);
        // The recorder belongs to the fixture and lives through the whole loop, so it is emptied
        // for the counts below to start from zero in each case.
        boxes.shown.clear();
        auto t = ownTransaction();
        // Both kinds of list are made in each pass, and showBook() below gets the one that the
        // case asks for.
        KeptChangesBook cached(t.get(), QStringLiteral("NAME"), QStringLiteral("Имя"));
        BookTable direct;
        TBookForm form(nullptr, QString());
        onModal<TBookForm>([&](TBookForm& f) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
            data::Dataset* ds = f.DataSource1.dataSet();
            ds->setRecNo(c.row);
            f.DBGrid1->setFocus();
            QTest::keyClick(f.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
            // The first box is the question and the second the refusal, so the refusal comes at
            // the deletion and not later at OK, even for a list that keeps its changes.
            ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(boxes.shown[0].text, c.language == ui::kLanguageRussian
                                               ? QStringLiteral("Удалить запись?")
                                               : QStringLiteral("Вилучити запис?"));
            EXPECT_EQ(boxes.shown[1].text, c.text);
            EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Error);
            EXPECT_EQ(boxes.shown[1].buttons, ui::Buttons(ui::Button::Ok));
            EXPECT_EQ(ids(*ds), QList<int>({1, 2, 3}));
            EXPECT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), c.row);

            // A row nobody names goes as it is deleted; Cancel puts it back.
            ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
            QTest::keyClick(f.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
            // One more box, the question alone: this deletion was not refused.
            EXPECT_EQ(boxes.shown.size(), 3u) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(ids(*ds), QList<int>({1, 3}));
            f.bt_Cancel->click();
        });
        // The two lists have different types, so one pointer is cast to the base class to give the
        // conditional expression a common type.
        form.showBook(0, c.cached ? static_cast<ufb::DataSetWrapper*>(&cached) : &direct, QString(), true);
        // Read from outside once the form is closed. For the list that stores at once, row 2 had
        // already been deleted in its transaction, so finding it here shows that Cancel rolled
        // back.
        EXPECT_EQ(committed(1, QStringLiteral("NAME")), QStringLiteral("Литвин Іван"));
        EXPECT_EQ(committed(2, QStringLiteral("NAME")), QStringLiteral("Дем'яненко Олена"));
        EXPECT_EQ(committed(3, QStringLiteral("NAME")), QStringLiteral("Петров Пётр"));
    }
}

// A refusal of the server the program names is shown in the program's words after the row it refused,
// however the row was being saved, and the row goes back to what is stored; the form stays open for the
// next edit.
TEST_F(BookTest, ARefusalNamedByTheProgramShowsItsWordsAndPutsTheRowBack) {
    const QString words = QStringLiteral("Сервер бази даних не дозволив касиру цю дію.");
    // The function turns an exception into the program's own words. An empty string means that it
    // has none for this error, as happens for exceptions of another type, where the cast gives
    // null.
    TBookForm::setRefusalWords([&](const std::exception& e) {
        const auto* error = dynamic_cast<const fb::Error*>(&e);
        return error && error->fullText().contains(QStringLiteral("T_BOOK_REFUSED")) ? words : QString();
    });
    // The function refers to the local text above and is kept for all forms, so it has to be
    // removed before that text goes. Being declared later, the guard runs first, also when an
    // ASSERT leaves the test.
    const auto forget = qScopeGuard([] { TBookForm::setRefusalWords({}); });
    // The three ways by which a row reaches the server: posted by OK, posted by moving to another
    // row, and sent from the kept changes by OK.
    enum class Save { OkButton, LeavingTheRow, CachedOk };
    for (const Save save : {Save::OkButton, Save::LeavingTheRow, Save::CachedOk}) {
        SCOPED_TRACE(static_cast<int>(save));
        boxes.shown.clear();
        auto t = ownTransaction();
        // CITY is the one text column of this list, so its refusal names the row by the city just
        // typed, while BookTable names it by NAME.
        KeptChangesBook cached(t.get(), QStringLiteral("CITY"), QStringLiteral("Город"));
        BookTable direct;
        TBookForm form(nullptr, QString());
        onModal<TBookForm>([&](TBookForm& f) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
            data::Dataset* ds = f.DataSource1.dataSet();
            ds->setRecNo(2);
            ds->edit();
            ds->fieldByName(QStringLiteral("CITY")).setValue(QStringLiteral("Атлантида"));
            if (save == Save::LeavingTheRow) {
                // Making another row current posts the edited one. The server's trigger refuses it
                // at that moment, without any button being pressed.
                f.DBGrid1->setCurrentIndex(f.DBGrid1->model()->index(0, 1));
            } else {
                f.btn_OK->click();
            }
            EXPECT_TRUE(f.isVisible());
            ASSERT_EQ(boxes.shown.size(), 1u);
            // Named by the first text its columns show, as it was typed.
            const QString row =
                save == Save::CachedOk ? QStringLiteral("Атлантида") : QStringLiteral("Дем'яненко Олена");
            EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Запись «%1» не сохранена.\n\n").arg(row) + words);
            EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
            // The row reads what is stored, and no longer in editing.
            EXPECT_EQ(ds->state(), data::DatasetState::Browse);
            // The row is looked up again because moving away, or reloading after the refusal, may
            // have left another row current.
            ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
            EXPECT_EQ(ds->fieldByName(QStringLiteral("CITY")).asString(), QStringLiteral("Біла Церква"));
            f.bt_Cancel->click();
        });
        form.showBook(0, save == Save::CachedOk ? static_cast<ufb::DataSetWrapper*>(&cached) : &direct,
                      QString(), true);
        EXPECT_EQ(committed(2, QStringLiteral("CITY")), QStringLiteral("Біла Церква"));
    }
}

TEST_F(BookTest, SwitchingToViewingSavesTheEdits) {
    BookTable w;
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
        data::Dataset* ds = f.DataSource1.dataSet();
        ds->setRecNo(1);
        ds->edit();
        ds->fieldByName(QStringLiteral("CITY")).setValue(QStringLiteral("Київ-2"));
        // The edit has not been posted yet, so the switch to viewing has to post and commit it by
        // itself. The read through committed() below would otherwise find the old city.
        QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(f.showMode());
        EXPECT_TRUE(f.rg_ModeItem1->isChecked());
        EXPECT_EQ(f.btn_OK->text(), QStringLiteral("Выбрать"));
        EXPECT_EQ(committed(1, QStringLiteral("CITY")), QStringLiteral("Київ-2"));
        QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        EXPECT_FALSE(f.showMode());
        EXPECT_EQ(f.btn_OK->text(), QStringLiteral("ОК"));
        f.rg_ModeItem1->click();  // the mouse on the radio group
        EXPECT_TRUE(f.showMode());
        // Cancel closes the form after the save, so it has nothing left to undo. That is why the
        // city has to be put back by hand below.
        f.bt_Cancel->click();
    });
    EXPECT_FALSE(form.showBook(0, &w, QString(), true));
    setCommitted(1, QStringLiteral("CITY"), QStringLiteral("Київ"));
}

TEST_F(BookTest, SetModeTwoRaisesAndChangesNothing) {
    TBookForm form(nullptr, QString());
    // A valid mode is set first, so the checks at the end can tell that the refused call left it
    // in force.
    form.setMode(1);
    try {
        form.setMode(2);
        ADD_FAILURE() << "no exception";
    } catch (const utl::KVException& e) {
        EXPECT_EQ(e.section(), QStringLiteral("TFDSWrapperBook"));
        EXPECT_EQ(e.code(), QStringLiteral("1"));
        EXPECT_TRUE(
            e.message().endsWith(QStringLiteral("\n\nFunc: TBookForm::setMode()\nLine: Book:354\n\n")));
        EXPECT_FALSE(e.message().startsWith(QStringLiteral("Cant't read")));
    }
    EXPECT_TRUE(form.showMode());
    EXPECT_EQ(form.btn_OK->text(), QStringLiteral("Выбрать"));
}

// ---- Quick search ---------------------------------------------------------------------------------------

TEST_F(BookTest, QuickSearchPutsItsConditionIntoTheStatement) {
    auto t = ownTransaction();
    BookQuery w(t.get());
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        data::Dataset* ds = f.DataSource1.dataSet();
        QStringList items;
        for (int i = 0; i < f.FieldsCombo->count(); ++i) items << f.FieldsCombo->itemText(i);
        EXPECT_EQ(items,
                  QStringList({QStringLiteral("Любое(текст)"), QStringLiteral("Код"), QStringLiteral("Имя"),
                               QStringLiteral("Город"), QStringLiteral("Родился")}));
        // The fields that "any text" looks in: ID and BORN are not texts and stay out, and CITY is
        // listed by its sort expression.
        EXPECT_EQ(f.searchFields, QStringList({QStringLiteral("NAME"), QStringLiteral("T_BOOK.CITY")}));

        type(f.FieldValueEdit, QStringLiteral("київ"));
        // The typed text is put in capitals and compared with UPCASE of the column, which makes
        // the search ignore case. The percent signs on both sides let it match anywhere in the
        // value.
        EXPECT_TRUE(w.getQuery()->sql().contains(
            QStringLiteral("UPCASE(NAME) LIKE '%КИЇВ%' or UPCASE(T_BOOK.CITY) LIKE '%КИЇВ%'")))
            << w.getQuery()->sql().toStdString();
        EXPECT_EQ(ids(*ds), QList<int>({1}));

        f.FieldValueEdit->clear();
        EXPECT_EQ(ids(*ds), QList<int>({1, 2, 3}));  // two percent signs: any text
        type(f.FieldValueEdit, QStringLiteral("дем'ян"));
        // The apostrophe is doubled in the condition, so it stays part of the text instead of
        // ending the SQL literal.
        EXPECT_TRUE(w.getQuery()->sql().contains(QStringLiteral("UPCASE(NAME) LIKE '%ДЕМ''ЯН%'")))
            << w.getQuery()->sql().toStdString();
        EXPECT_EQ(ids(*ds), QList<int>({2}));

        f.FieldValueEdit->setText(QStringLiteral("ів"));
        // Row 1 matches by the name "Іван" and row 3 by the city "Львів"; "Київ" does not match,
        // as it is spelt with another letter. So the same text gives row 3 when the search is
        // limited to the city and row 1 when it is limited to the name.
        EXPECT_EQ(ids(*ds), QList<int>({1, 3}));
        f.FieldsCombo->setCurrentIndex(3);  // "Город": by its sort expression, two blanks before LIKE
        EXPECT_EQ(w.extraFilter(), QStringLiteral("UPCASE(T_BOOK.CITY)  LIKE '%ІВ%'"));
        EXPECT_EQ(ids(*ds), QList<int>({3}));
        f.FieldsCombo->setCurrentIndex(2);
        EXPECT_EQ(w.extraFilter(), QStringLiteral("UPCASE(NAME)  LIKE '%ІВ%'"));
        EXPECT_EQ(ids(*ds), QList<int>({1}));
        // A text typed into the combo box is none of the listed fields, so the condition is
        // dropped and the whole list comes back, although the search text is still there.
        f.FieldsCombo->setEditText(QStringLiteral("что-то своё"));
        EXPECT_EQ(w.extraFilter(), QString());
        EXPECT_EQ(ids(*ds), QList<int>({1, 2, 3}));
        f.FieldsCombo->setCurrentIndex(4);  // a date: equality
        f.FieldValueEdit->setText(QStringLiteral("2001-02-03"));
        EXPECT_EQ(w.extraFilter(), QStringLiteral("UPCASE(BORN) = '2001-02-03'"));
        EXPECT_EQ(ids(*ds), QList<int>({1}));
        // None of the statements built above was refused by the server, since a refusal would have
        // shown a box.
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        f.bt_Cancel->click();
    });
    form.showBook(1, &w, QString(), true);
    EXPECT_EQ(w.extraFilter(), QString());  // cleared as the form closed
}

TEST_F(BookTest, AConditionTheServerRefusesLeavesTheListUnfiltered) {
    auto t = ownTransaction();
    BookQuery w(t.get());
    // A further column on a real field, but with a sort expression the server does not know. It
    // becomes item 5 of the combo box, after "any text" and the four columns of BookQuery.
    w.addColumnEh(QStringLiteral("NAME"), 100, QStringLiteral("Сломано"), QStringLiteral("NO_SUCH_COLUMN"));
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        data::Dataset* ds = f.DataSource1.dataSet();
        f.FieldValueEdit->setText(QStringLiteral("x"));
        // Drops whatever the search over all text fields has shown so far, so the count of 1 below
        // belongs to the choice of item 5.
        boxes.shown.clear();
        f.FieldsCombo->setCurrentIndex(5);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("NO_SUCH_COLUMN")))
            << boxes.shown[0].text.toStdString();
        EXPECT_EQ(w.extraFilter(), QString());
        // After the refusal the list is open again and complete, so the user can go on working
        // with it.
        EXPECT_TRUE(ds->active());
        EXPECT_EQ(ids(*ds), QList<int>({1, 2, 3}));
        f.bt_Cancel->click();
    });
    form.showBook(1, &w, QString(), true);
}

TEST_F(BookTest, QuickSearchFiltersOtherListsInPlace) {
    BookTable w;
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([&](TBookForm& f) {
        data::Dataset* ds = f.DataSource1.dataSet();
        type(f.FieldValueEdit, QStringLiteral("київ"));
        // A table has no statement to take the condition, so it becomes the dataset's filter. It
        // has the same form as for a query, but the city stands under its plain field name because
        // BookTable gives no sort expression.
        EXPECT_TRUE(ds->filtered());
        EXPECT_EQ(ds->filter(), QStringLiteral("UPCASE(NAME) LIKE '%КИЇВ%' or UPCASE(CITY) LIKE '%КИЇВ%'"));
        EXPECT_EQ(ids(*ds), QList<int>({1}));
        f.FieldValueEdit->setText(QStringLiteral("дем'ян"));
        EXPECT_EQ(ids(*ds), QList<int>({2}));
        QTest::keyClick(f.FieldValueEdit, Qt::Key_Return);  // picks in viewing mode
    });
    EXPECT_TRUE(form.showBook(1, &w, QString(), true));
    EXPECT_EQ(form.pickedValues[QStringLiteral("ID")].toInt(), 2);
}

// ---- Placement, language, the columns button ----------------------------------------------------------

TEST_F(BookTest, PlacementUnderTheStorageKey) {
    const QString key = QStringLiteral("TFMain::ClientsBookActExecute");
    // The form's placement is kept in a section named by a fixed word with the storage key after
    // it, so lists opened under different keys do not share a size.
    const QString section = QStringLiteral("TFDSWrapperBook") + key;
    const os::IniFile ini(user.path());
    {
        BookTable w;
        TBookForm form(nullptr, key);
        onModal<TBookForm>([](TBookForm& f) {
            f.resize(700, 400);
            f.move(30, 40);
            f.bt_Cancel->click();
        });
        form.showBook(1, &w, QString(), true);
    }
    // -1 is the answer for a missing entry and cannot be confused with a stored size.
    EXPECT_EQ(ini.readInt(section, QStringLiteral("FormWidth"), -1), 700);
    EXPECT_EQ(ini.readInt(section, QStringLiteral("FormHeight"), -1), 400);
    EXPECT_EQ(ini.readInt(section, QStringLiteral("FormLeft"), -1), 30);
    EXPECT_EQ(ini.readInt(section, QStringLiteral("FormTop"), -1), 40);
    // The grid's columns are kept apart from the placement, in a section named after the form, the
    // grid and the key.
    EXPECT_TRUE(ini.valueExists(QStringLiteral("BookForm_DBGrid1") + key, QStringLiteral("DBGrid1.NAME")));
    {
        BookTable w;
        TBookForm form(nullptr, key);
        onModal<TBookForm>([](TBookForm& f) {
            EXPECT_EQ(f.size(), QSize(700, 400));
            EXPECT_EQ(f.pos(), QPoint(30, 40));
            f.bt_Cancel->click();
        });
        form.showBook(1, &w, QString(), true);
    }
    ini.writeInt(section, QStringLiteral("FormWidth"), 0);  // a stored 0 keeps the computed width
    {
        BookTable w;
        TBookForm form(nullptr, key);
        onModal<TBookForm>([](TBookForm& f) {
            EXPECT_EQ(f.width(), 130 + designWidths(*f.DBGrid1, {60, 250, 150}));
            // The 0 affects the width alone: the height stored earlier still applies.
            EXPECT_EQ(f.height(), 400);
            f.bt_Cancel->click();
        });
        form.showBook(1, &w, QString(), true);
    }
    // An empty key stores nothing.
    const QStringList before = ini.sections();
    {
        BookTable w;
        TBookForm form(nullptr, QString());
        onModal<TBookForm>([](TBookForm& f) { f.bt_Cancel->click(); });
        form.showBook(1, &w, QString(), true);
    }
    EXPECT_EQ(ini.sections(), before);
}

TEST_F(BookTest, UkrainianTexts) {
    // Set before the form is made, because the constructor already fills in the texts checked
    // right below.
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    BookTable w;
    TBookForm form(nullptr, QString());
    EXPECT_EQ(form.gr_BoxSerach->title(), QStringLiteral("Пошук"));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Скасувати: Esc"));
    EXPECT_EQ(form.rg_ModeItem1->text(), QStringLiteral("Перегляд [Ctrl+W]"));
    EXPECT_EQ(form.bt_SetGrid->toolTip(), QStringLiteral("Настроювання колонок таблиці"));
    EXPECT_EQ(form.message(QStringLiteral("IDS_2")),
              QStringLiteral("Неможливо вилучити записи, бо вони використовуються в інших записах."));
    onModal<TBookForm>([](TBookForm& f) {
        // With an empty caption the form uses its own title, in the language that is set.
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Довідник"));
        EXPECT_EQ(f.btn_OK->text(), QStringLiteral("Вибрати"));
        EXPECT_EQ(f.FieldsCombo->itemText(0), QStringLiteral("Будьяке (текст)"));
        f.bt_Cancel->click();
    });
    form.showBook(1, &w, QString(), true);
}

// A list held in memory with three rows. ID and NAME are required, and the argument decides about
// NOTE, so the form sees either one column that may be hidden or none.
class NotesList : public ufb::RxMemWrapper {
public:
    explicit NotesList(bool allRequired) : RxMemWrapper(QStringLiteral("ID")) {
        addIntegerField(QStringLiteral("ID"))->setRequired(true);
        addStringField(QStringLiteral("NAME"), 40)->setRequired(true);
        addStringField(QStringLiteral("NOTE"), 40)->setRequired(allRequired);
        addColumnEh(QStringLiteral("ID"), 50, QStringLiteral("Код"));
        addColumnEh(QStringLiteral("NAME"), 150, QStringLiteral("Имя"));
        addColumnEh(QStringLiteral("NOTE"), 150, QStringLiteral("Примечание"));
        // The fields and columns are declared first, as they define the rows that can be appended
        // once the list is open.
        open();
        for (int i = 1; i <= 3; ++i) {
            getDataSet()->append();
            getDataSet()->fieldByName(QStringLiteral("ID")).setValue(i);
            getDataSet()->fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Запись %1").arg(i));
            // NOTE gets a dash because it may be a required field, and a required field must have
            // a value when the row is posted.
            getDataSet()->fieldByName(QStringLiteral("NOTE")).setValue(QStringLiteral("—"));
            getDataSet()->post();
        }
    }
};

TEST_F(BookTest, TheColumnsButtonLocksEveryRequiredField) {
    NotesList w(false);
    TBookForm form(nullptr, QString());
    onModal<TBookForm>([](TBookForm& f) {
        EXPECT_TRUE(f.pnl_BtnSetGrid->isVisible());
        // Registered from inside the first dialog and before the click on the button, because that
        // click does not return until the second dialog is closed.
        onModal<ufb::TFSetGridColumns>([](ufb::TFSetGridColumns& d) {
            ASSERT_EQ(d.chLstBx_Columns->count(), 3);
            // ID and NAME are required, so their items carry no check box that could be cleared.
            // NOTE, the third, can be hidden.
            EXPECT_FALSE(d.chLstBx_Columns->item(0)->flags() & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(d.chLstBx_Columns->item(1)->flags() & Qt::ItemIsUserCheckable);
            EXPECT_TRUE(d.chLstBx_Columns->item(2)->flags() & Qt::ItemIsUserCheckable);
            d.chLstBx_Columns->item(2)->setCheckState(Qt::Unchecked);
            d.chLstBx_Columns->setCurrentRow(2);
            // Moves the unchecked NOTE from position 2 to position 1, ahead of NAME, so a single
            // pass through the dialog changes both the order and the visibility.
            d.bt_Up->click();
            d.bt_OK->click();
        });
        f.bt_SetGrid->click();
        // A hidden column stays in the grid's list with its visible flag off, so the count is
        // still three and the column can be shown again.
        ASSERT_EQ(f.DBGrid1->columns().size(), 3u);
        EXPECT_EQ(f.DBGrid1->columns()[1].fieldName, QStringLiteral("NOTE"));
        EXPECT_FALSE(f.DBGrid1->columns()[1].visible);
        f.bt_Cancel->click();
    });
    form.showBook(0, &w, QString(), true);

    NotesList all(true);
    TBookForm second(nullptr, QString());
    onModal<TBookForm>([](TBookForm& f) {
        EXPECT_FALSE(f.pnl_BtnSetGrid->isVisible());  // nothing could be hidden
        f.bt_Cancel->click();
    });
    second.showBook(1, &all, QString(), true);
}

}  // namespace
