// The import's windows driven as a user would: the start dialog, the matching of the directories and
// the review, against a branch's real file and a fresh office database per test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "Book.h"
#include "f_Import.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/exchange/BranchFile.h"

namespace {

using namespace ExportImport;
using namespace importtest;

// The text the grid shows in the cell of the row and the column's field.
QString cell(ui::DbGrid* grid, int row, const QString& field) {
    // View columns can be hidden or moved, so the view's position c goes through gridColumn to
    // reach its entry in columns(). The field name is compared without regard to case, and the
    // first match gives the display text, which for a looked-up field is the name and not the
    // stored id.
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->columns()[grid->datasetModel()->gridColumn(c)].fieldName.compare(field,
                                                                                   Qt::CaseInsensitive) == 0)
            return grid->model()->index(row, c).data().toString();
    }
    // A field without a column yields this marker instead of an empty string, so a comparison
    // fails with the field's name in its message.
    return QStringLiteral("<no column %1>").arg(field);
}

// Chooses the entry of the cell's pick list as a user does: the cell's editor opened, the entry
// taken (none for -1), the cell left.
void choose(ui::DbGrid* grid, int row, int column, int entry) {
    // Qt views drop a closed editor through deleteLater. Without this flush the findChild below
    // could return the combo of an earlier call instead of the one just opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editors closed before
    const QModelIndex at = grid->model()->index(row, column);
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* combo = grid->findChild<QComboBox*>();
    // A failed ASSERT returns from this helper alone; the calling test goes on with the cell
    // unchanged.
    ASSERT_NE(combo, nullptr);
    if (entry >= 0) {
        combo->setCurrentIndex(entry);
        // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal
        // is sent by hand for whatever listens to it.
        emit combo->activated(entry);
    }
    // The target is another column of the same row: column 1 when column 0 was edited, column 0
    // otherwise.
    grid->setCurrentIndex(grid->model()->index(row, column == 0 ? 1 : 0));  // leaving the cell commits it
    QApplication::processEvents();
}

// The column is the view's position, mapped as in cell(). Entry 0 of a matching list is the empty
// one that clears the match, which is why callers treat only positions above 0 as real names.
QStringList pickList(ui::DbGrid* grid, int column) {
    return grid->columns()[grid->datasetModel()->gridColumn(column)].pickList;
}

// GoogleTest builds a new fixture object for each test, so the database, the directory and the
// recorded dialogs below start afresh and no test depends on another's order.
class ImportFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { branchFile(); }
    void SetUp() override {
        // The ids are chosen here because the tests check them later: branch 5 has number 3, the
        // warehouse is 40 and the service 'Оценка имущества' is 71. The script commits at its end
        // so that the import's own transactions can read the rows.
        fb::runScript(
            db_.db(),
            QStringLiteral(
                "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (5, 3, 'Філія 3', 1);\n"
                "insert into PLACES (PLACE_ID, PLACE_NAME) values (40, 'Склад ЦО');\n"
                "insert into DIR_DRAGME_TYPE (ID, NAME) values (32, 'Золото');\n"
                "insert into DIR_DRAGME_TYPE (ID, NAME) values (31, 'Серебро');\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (52, '585', 32, 1, 1);\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (51, '750', 32, 1, 1);\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (50, '925', 31, 1, 1);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (70, 'Страхование "
                "залога', 0);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (71, 'Оценка "
                "имущества', 0);\n"
                "commit;\n"));
        QFile file(dir_.filePath(QStringLiteral("3.tve")));
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs with a
        // missing import file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(branchFile());
        file.close();
        path_ = file.fileName();
        // From here on the messages and file choosers of the program go to dialogs_, where the
        // tests read them back from shown and choosers.
        ui::setDialogs(&dialogs_);
    }
    // The pointer set in SetUp is global, while dialogs_ dies with the fixture; it is taken back
    // before the members are destroyed.
    void TearDown() override { ui::setDialogs(nullptr); }

    // The start dialog answered with the file.
    void startWith(bool alwaysMatch = false) {
        // The handler is armed before the dialog exists, since the call that opens a modal window
        // does not return until it is closed. The flag is captured by value because startWith has
        // returned by the time the handler runs.
        tolvtest::onModal<TFImportBefore>([this, alwaysMatch](TFImportBefore& form) {
            form.setFileName(path_);
            form.chbox_doCorresp->setChecked(alwaysMatch);
            form.but_OK->click();
        });
    }
    // Each directory matched by choosing, for every row, the office entry of the branch's name.
    void matchEveryDirectory(int tables) {
        // Ends the recursion: each handler arms the one for the next directory, so a call with 3
        // answers three matching windows in turn.
        if (tables == 0) return;
        tolvtest::onModal<TFCorresp>([this, tables](TFCorresp& form) {
            for (int r = 0; r < form.grid_Corresp->model()->rowCount(); ++r) {
                // The list is read again for each row, because an office row matched to one branch
                // row drops out of the choice for the others and the positions shift.
                const int at = pickList(form.grid_Corresp, 1)
                                   .indexOf(form.grid_Corresp->model()->index(r, 0).data().toString());
                // Both -1 (no office entry of that name) and 0 (the empty entry) leave the row
                // unmatched; OK then warns but still goes on.
                if (at > 0) choose(form.grid_Corresp, r, 1, at);
            }
            // The next handler must be armed before OK is clicked: the click lets the import move
            // on to the next directory's window, which would otherwise find nobody to answer it.
            matchEveryDirectory(tables - 1);
            form.but_OK->click();
        });
    }

    // Members are built in this order and destroyed in reverse, so the per-user file is in place
    // before the database and the dialogs and outlasts them.
    tolvtest::ScopedUserIni userIni_;
    QTemporaryDir dir_;
    QString path_;
    tolvtest::TestDatabase db_;
    tolvtest::OwnSettingsFile settings_{QByteArray()};
    ui::ScriptedDialogs dialogs_;
};

// Checks that a match is held by the office row's id and not by its text. Office rows 80 and 81
// share one name, as do branch rows 1 and 2, so any lookup by name would confuse them.
TEST_F(ImportFormTest, TwoOfficeServicesNamedAlikeStayApart) {
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (80, 'Оценка', 0)"),
                 nullptr);
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (81, 'Оценка', 0)"),
                 nullptr);
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db_.db());
    t->start();
    Correspondentor corresp(t.get());
    corresp.setFilial(5, QStringLiteral("3"), QStringLiteral("Філія 3"));
    std::vector<int> none;
    // The branch's rows arrive as the insert statements an export carries. The ids '1' and '2' are
    // the branch's own and are the keys getOfficeId is asked with below.
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '1','Оценка' )"), none);
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '2','Оценка' )"), none);
    TFCorresp form(corresp, QStringLiteral("DIR_ADD_SERVICES"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Установление соответствия: Справочник: доп.услуг"));
    form.show();
    ASSERT_EQ(form.grid_Corresp->model()->rowCount(), 2);
    EXPECT_EQ(form.grid_Corresp->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Текущая база данных"));
    // The second "Оценка" of the list.
    const int second = pickList(form.grid_Corresp, 1).indexOf(QStringLiteral("Оценка")) + 1;
    // The +1 above relies on the two equal names standing next to each other; this stops the test
    // if they do not. value() gives an empty string past the end of the list instead of failing on
    // the index.
    ASSERT_EQ(pickList(form.grid_Corresp, 1).value(second), QStringLiteral("Оценка"));
    choose(form.grid_Corresp, 0, 1, second);
    // The second of the equal entries must lead to 81 and not to 80, so the chosen position
    // decides and not the text.
    EXPECT_EQ(corresp.getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), 1}), 81);
    EXPECT_EQ(form.grid_Corresp->model()->index(0, 1).data().toString(), QStringLiteral("Оценка"));
    // The cell opened and left without a choice keeps its row, though a free one reads alike.
    choose(form.grid_Corresp, 0, 1, -1);
    // Resolving the cell's text again on leaving would give 80 here, the free row with the same
    // name.
    EXPECT_EQ(corresp.getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), 1}), 81);
    // The office row matched is offered to the other row no more; the one left still is.
    EXPECT_EQ(pickList(form.grid_Corresp, 1).count(QStringLiteral("Оценка")), 1);
    // This is a reference into corresp, so it is read before the next choice changes the matching.
    const std::vector<int>& free = corresp.getFreeOfficeIds();
    EXPECT_EQ(std::count(free.begin(), free.end(), 81), 0);
    EXPECT_EQ(std::count(free.begin(), free.end(), 80), 1);
    // The empty entry clears the match.
    choose(form.grid_Corresp, 0, 1, 0);
    // An id of 0 means the branch row has no office row.
    EXPECT_EQ(corresp.getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), 1}), 0);
    // With 81 released, both 80 and 81 are on offer again.
    EXPECT_EQ(pickList(form.grid_Corresp, 1).count(QStringLiteral("Оценка")), 2);
    // The rows come from the import alone, and a title click does not sort them.
    EXPECT_EQ(form.grid_Corresp->editActions(), unsigned(grid::GridView::Update));
    form.grid_Corresp->titleClicked(0, false);
    // Column 2 holds the branch's id, so row 0 is still the branch row 1 after the click on the
    // title.
    EXPECT_EQ(form.grid_Corresp->model()->index(0, 2).data().toString(), QStringLiteral("1"));
    // OK with rows unmatched warns and goes on.
    form.but_OK->click();
    // Both rows are unmatched by now: the first was cleared above and the second was never given a
    // match.
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_TRUE(dialogs_.shown.back().text.startsWith(QStringLiteral("Внимание!\nНе всем записям")));
    t->rollback();
}

// Follows one import from the start dialog to the commit. The database is counted during the
// review and again after it, so the test shows both that nothing is visible early and that
// everything arrives once the warehouse is given.
TEST_F(ImportFormTest, TheImportIsReviewedAndCommittedOnlyWithEveryWarehouse) {
    startWith();
    // The review's handler is armed below before those of the second and third directory, which
    // are armed from inside the windows. The order of arming is therefore not the order of
    // running.
    matchEveryDirectory(3);
    // The expectations of the review sit in a handler; without this flag the test would pass over
    // them silently if the window never opened.
    bool reviewed = false;
    tolvtest::onModal<TFImport>([&](TFImport& form) {
        reviewed = true;
        EXPECT_EQ(form.L_PointNum->text(), QStringLiteral("3"));
        // Nobody else sees the import before "Импорт".
        EXPECT_EQ(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 0);
        EXPECT_GT(form.grid_contracts->model()->rowCount(), 0);
        for (int r = 0; r < form.grid_contracts->model()->rowCount(); ++r)
            EXPECT_EQ(cell(form.grid_contracts, r, QStringLiteral("_status")), QStringLiteral("Добавлен"));
        // ASSERT leaves just the handler here. It guards the cell reads below, which need a row 0.
        ASSERT_EQ(form.grid_givenActs->model()->rowCount(), 1);
        EXPECT_EQ(cell(form.grid_givenActs, 0, QStringLiteral("NUM")), QStringLiteral("А-2"));
        ASSERT_EQ(form.grid_usualActs->model()->rowCount(), 1);
        // Without a warehouse "Импорт" refuses and the dialog stays.
        form.bt_Import->click();
        ASSERT_FALSE(dialogs_.shown.empty());
        EXPECT_EQ(dialogs_.shown.back().text,
                  QStringLiteral("Не задан склад назначения для предметов залога акта №А-2"));
        EXPECT_TRUE(form.isVisible());
        // Only the warehouse edits.
        QAbstractItemModel* m = form.grid_givenActs->model();
        // Column 0 is the act's number and column 2 the destination warehouse.
        EXPECT_FALSE(m->flags(m->index(0, 0)).testFlag(Qt::ItemIsEditable));
        EXPECT_TRUE(m->flags(m->index(0, 2)).testFlag(Qt::ItemIsEditable));
        choose(form.grid_givenActs, 0, 2,
               pickList(form.grid_givenActs, 2).indexOf(QStringLiteral("Склад ЦО")));
        // The field stores the place's id, but the cell shows its name; the id itself, 40, is
        // checked in the ACT table after the import.
        EXPECT_EQ(cell(form.grid_givenActs, 0, QStringLiteral("ID_WARE_TO")), QStringLiteral("Склад ЦО"));
        // The second click finds the warehouse set, so the import is committed and scExecute can
        // return.
        form.bt_Import->click();
    });
    // Blocks until the last window is closed, running the armed handlers on the way; what follows
    // sees the finished import.
    TFImport::scExecute();
    EXPECT_TRUE(reviewed);
    EXPECT_GT(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 0);
    // 40 is the PLACE_ID that SetUp gave to 'Склад ЦО'.
    EXPECT_EQ(rows(QStringLiteral("select ID_WARE_TO from ACT where NUM = 'А-2'")), QStringLiteral("40"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from IMPORT_HISTORY")), 1);
    // The contracts carry the office's services.
    EXPECT_EQ(rows(QStringLiteral("select distinct ID_SERVICE from ADD_SERVICES")), QStringLiteral("71"));
}

TEST_F(ImportFormTest, CancelRollsTheImportBackAndSaysSo) {
    // Taken after SetUp has seeded the office's rows, so these do not count as changes of the
    // import.
    const QString before = wholeDatabase();
    startWith(true);
    // The matching is completed before the cancel, so the rollback has to undo the work of the
    // whole import up to the review.
    matchEveryDirectory(3);
    tolvtest::onModal<TFImport>([](TFImport& form) { form.bt_Cancel->click(); });
    TFImport::scExecute();
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Импорт отменён."));
    // An empty difference means that no row changed. It is compared as std::string so that
    // GoogleTest prints a readable difference on failure.
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

// Stops one step earlier than the test above: the first directory's window is cancelled, and no
// handler is armed for a second one or for the review.
TEST_F(ImportFormTest, CancelInTheMatchingCancelsTheImport) {
    const QString before = wholeDatabase();
    startWith();
    tolvtest::onModal<TFCorresp>([](TFCorresp& form) { form.but_Cancel->click(); });
    TFImport::scExecute();
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Импорт отменён."));
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

// The start dialog keeps the names of earlier files, the newest first, and takes a file dropped on it.
TEST_F(ImportFormTest, TheStartDialogKeepsEarlierNamesAndTakesADroppedFile) {
    {
        // Both forms are destroyed at the end of this block before the third is built, so the
        // names it lists must have been kept outside the forms.
        TFImportBefore form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Импорт"));
        form.setFileName(QStringLiteral("/tmp/a.tve"));
        form.but_OK->click();
        TFImportBefore again;
        again.setFileName(QStringLiteral("/tmp/b.tve"));
        again.but_OK->click();
    }
    TFImportBefore form;
    EXPECT_EQ(form.history(), (QStringList{QStringLiteral("/tmp/b.tve"), QStringLiteral("/tmp/a.tve")}));
    QMimeData data;
    // The file SetUp wrote is used, so the dropped URL names a file that exists.
    data.setUrls({QUrl::fromLocalFile(path_)});
    form.show();
    // Qt sends a drop only to a widget that accepted the drag's entry, so both events are
    // delivered in that order, straight to the edit field.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.fedit_Import, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.fedit_Import, &drop);
    EXPECT_EQ(form.fileName(), path_);
    // The browse button asks the dialogs seam for an existing file.
    dialogs_.chosenFiles.push_back(QStringLiteral("/tmp/c.tve"));
    // The scripted answer is queued before the click, because the chooser is answered while the
    // click is still being handled.
    form.but_Browse->click();
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].caption, QStringLiteral("Открытие файла импорта"));
    EXPECT_TRUE(dialogs_.choosers[0].flag);
    EXPECT_EQ(form.fileName(), QStringLiteral("/tmp/c.tve"));
}

// "Справочник" opens the office's directory; a row added there is offered at once.
TEST_F(ImportFormTest, TheDirectoryButtonOpensTheOfficeDirectoryAndRefillsTheList) {
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db_.db());
    t->start();
    Correspondentor corresp(t.get());
    corresp.setFilial(5, QStringLiteral("3"), QStringLiteral("Філія 3"));
    std::vector<int> none;
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_DRAGME_TYPE ( ID,NAME ) values ( '1','Платина' )"), none);
    // SetUp seeds only 'Золото' and 'Серебро', so the branch's 'Платина' has no office entry of
    // its name at first.
    TFCorresp form(corresp, QStringLiteral("DIR_DRAGME_TYPE"));
    EXPECT_FALSE(pickList(form.grid_Corresp, 1).contains(QStringLiteral("Платина")));
    bool opened = false;
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
        opened = true;
        EXPECT_EQ(book.windowTitle(), QStringLiteral("Справочник типов драг.металлов"));
        // The row is added outside t while the directory window is open, so the refilled list can
        // hold it only if the reading through t sees rows added after t started.
        udb::execSql(QStringLiteral("insert into DIR_DRAGME_TYPE (ID, NAME) values (33, 'Платина')"),
                     nullptr);
        // Closing the book ends its modal loop, which lets the button's click return.
        book.close();
    });
    form.but_Dir->click();
    EXPECT_TRUE(opened);
    const qsizetype at = pickList(form.grid_Corresp, 1).indexOf(QStringLiteral("Платина"));
    // Positions -1 and 0 would mean a missing name and the empty entry.
    ASSERT_GT(at, 0);
    // The pick list and the free ids run in parallel, the empty entry included: the position of a
    // name in one is the position of its id in the other.
    EXPECT_EQ(corresp.getFreeOfficeIds().at(at), 33);
    t->rollback();
}

// Overwrites the file of SetUp with bytes that start like a zip archive but hold none. The start
// dialog is the sole window answered, as the import must end before any matching.
TEST_F(ImportFormTest, ADamagedFileEndsWithItsMessageAndNoChange) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("PK not an archive");
    file.close();
    const QString before = wholeDatabase();
    startWith();
    TFImport::scExecute();
    // Exactly one message: the failure is reported once and no further dialog follows it.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text,
              QStringLiteral("Файл экспорта в неверном формате.\nОшибка при обработке файла."));
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

// The grids' titles follow the interface language, and the columns the user arranged come back from
// the per-user file.
TEST_F(ImportFormTest, GridTitlesFollowTheLanguageAndLayoutsStayInThePerUserFile) {
    struct Case {
        int language;
        QString matching;
        QString givenActs;
        QString contracts;
    };
    const Case cases[] = {
        {ui::kLanguageRussian, "Филиал;Текущая база данных;ID",
         "Номер;Дата;Склад назначения пр. залога;Тип пр. залога;Состояние", "Договор;Состояние"},
        {ui::kLanguageUkrainian, "Філія;Поточна база даних;ID",
         "Номер;Дата;Склад призначення пр. застави;Тип пр. застави;Стан", "Договір;Стан"},
    };
    // Joins the titles in the grid's column order, so one comparison covers both the texts and
    // their order.
    const auto titles = [](ui::DbGrid* grid) {
        QStringList list;
        for (const grid::Column& column : grid->columns()) list << column.title;
        return list.join(u';');
    };
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db_.db());
    t->start();
    Correspondentor corresp(t.get());
    corresp.setFilial(5, QStringLiteral("3"), QStringLiteral("Філія 3"));
    std::vector<int> none;
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '1','Оценка' )"), none);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language and the translator's texts are set before the forms are built, so that the
        // grids take their titles from them.
        ui::Form::setLanguage(c.language);
        // The shell copies the logic's texts of the language into the translator.
        for (const auto& [key, text] : exportImportTexts(c.language))
            KVLibTranslator::instance().set(key, text);
        TFCorresp matching(corresp, QStringLiteral("DIR_ADD_SERVICES"));
        EXPECT_EQ(titles(matching.grid_Corresp), c.matching);
        TFImport review;
        EXPECT_EQ(titles(review.grid_givenActs), c.givenActs);
        EXPECT_EQ(titles(review.grid_contracts), c.contracts);
    }
    // The language and the translator are shared by the whole process, so Russian is put back for
    // the layout checks below and for later tests.
    ui::Form::setLanguage(ui::kLanguageRussian);
    for (const auto& [key, text] : exportImportTexts(ui::kLanguageRussian))
        KVLibTranslator::instance().set(key, text);

    const auto rotated = [](ui::DbGrid* grid) {
        std::vector<grid::Column> columns = grid->columns();
        // Moves the last column to the front and shifts the others right: Филиал, Текущая база
        // данных, ID becomes ID, Филиал, Текущая база данных.
        std::rotate(columns.begin(), columns.end() - 1, columns.end());
        grid->setColumns(std::move(columns));
    };
    {
        TFCorresp matching(corresp, QStringLiteral("DIR_ADD_SERVICES"));
        matching.show();
        rotated(matching.grid_Corresp);
        // The per-user file is read after this block, so the layout has to be written by the time
        // the forms are closed and gone.
        matching.close();
        TFImport review;
        review.show();
        rotated(review.grid_givenActs);
        review.close();
    }
    QFile file(userIni_.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(file.readAll());
    // The key joins the grid's and the field's names, and the first number is the column's
    // position. The ID column stood last at position 2 and must now be saved as 0.
    EXPECT_TRUE(ini.contains(QStringLiteral("grid_Corresp.ID_IN_FILIAL=0,"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("grid_givenActs.q_actGivenStatus=0,"))) << ini.toStdString();
    TFCorresp matching(corresp, QStringLiteral("DIR_ADD_SERVICES"));
    // New forms start with the default column order; they are shown before the check so that the
    // saved layout has been applied.
    matching.show();
    EXPECT_EQ(matching.grid_Corresp->columns()[0].fieldName, QStringLiteral("ID_IN_FILIAL"));
    TFImport review;
    review.show();
    EXPECT_EQ(review.grid_givenActs->columns()[0].fieldName, QStringLiteral("q_actGivenStatus"));
    matching.close();
    review.close();
    t->rollback();
}

}  // namespace
