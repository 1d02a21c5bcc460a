// The branch directory and the branch chooser, driven with keys and clicks offscreen, each on a fresh
// database: what OK commits and Cancel drops is read back in a transaction of the test's own.

#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "f_DirFilial.h"
#include "f_FilialSelect.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupCombo.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/contracts/ContractRows.h"
#include "tests/support/TestDatabase.h"
#include "u_filials.h"

using namespace contracttest;
using TolvLogic::FilialInfo;
using TolvLogic::FilialsDir;
using TolvMain::TFDirFilial;
using TolvMain::TFFilialSelect;

namespace {

// The first of two questions on a deletion. Yes leads on to kHistoryQuestion, unless the branch
// has contracts, which ends in a refusal.
const QString kFirstQuestion = QStringLiteral("Удалить выбранный филиал?");
// The second question comes even for a branch without history rows. If the branch has cash orders,
// a sentence with their count is put in front of it.
const QString kHistoryQuestion = QStringLiteral(
    "В случае удаления филиала будет удалена \nвся история экспорта/импорта по этому филиалу. \n\nУдалить "
    "филиал?");

// With TOLV_GRAB naming a folder, the windows are saved there as pictures to be looked at.
void grab(QWidget& window, const QString& file) {
    // Without the variable this does nothing, so tests can call it freely. The picture format
    // follows from the file name's extension.
    if (qEnvironmentVariableIsSet("TOLV_GRAB"))
        window.grab().save(qEnvironmentVariable("TOLV_GRAB") + u'/' + file);
}

// Holds the database, the scripted message boxes and the steps a user would take in the grid. The
// helpers find rows by branch ID and columns by field name, so tests do not depend on the order of
// either. Helpers that use ASSERT return void, as that macro requires, and a failure there ends
// the helper but not the test that called it.
class DirFilialTest : public ::testing::Test {
protected:
    // The language is shared by all forms and stays set between tests, so it is put back both
    // before and after each one.
    void SetUp() override { ui::Form::setLanguage(ui::kLanguageRussian); }
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    static int committed(const QString& sql) { return scalar(sql).toInt(); }
    // The names go into the SQL as plain text, so they have to be literals from the tests. The
    // first arg() call fills both names in one pass, the second fills the ID.
    static int rowsOf(const char* table, const char* column, int filial) {
        return committed(QStringLiteral("select count(*) as V from %1 where %2 = %3")
                             .arg(QString::fromLatin1(table), QString::fromLatin1(column))
                             .arg(filial));
    }
    static int branchRows(int id) { return rowsOf("DIR_FILIAL", "ID", id); }
    // Gives the branch one cash order that names no contract. The branch can then still be
    // deleted, and the question about it counts "(1)" orders.
    static void manualOrder(int filial) {
        udb::execSql(
            QStringLiteral("insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM) values "
                           "(gen_id(GEN_WARRANTES_ID, 1), %1, '7', '2009-03-05', 0, 1500)")
                .arg(filial));
    }
    // One exchange history row of the branch with two items; its id.
    static int history(const QString& kind, int filial) {
        // All names derive from the kind: "EXPORT" gives the table EXPORT_HISTORY, the generator
        // GEN_EXPORT_HISTORY_ID, the table EXPORT_HISTORY_ITEMS and its column EXPORT_ID.
        const QString table = kind + QStringLiteral("_HISTORY");
        const int id = udb::genId(QStringLiteral("GEN_%1_ID").arg(table));
        udb::execSql(
            QStringLiteral("insert into %1 (ID, ID_FILIAL) values (%2, %3)").arg(table).arg(id).arg(filial));
        for (int item = 1; item <= 2; ++item) {
            // %4 stands twice in the text and the last arg() fills both places, so the second item
            // gets ITEM '1.2' and ID_ITEM 2.
            udb::execSql(
                QStringLiteral("insert into %1_ITEMS (%2_ID, ITEM, ITEM_TYPE, ID_ITEM) values (%3, '1.%4', "
                               "0, %4)")
                    .arg(table, kind)
                    .arg(id)
                    .arg(item));
        }
        return id;
    }
    // Finds a column's position by its field name. An unknown name is recorded as a failure and
    // answered with 0, so that the caller goes on with an index into the grid instead of a
    // negative one.
    static int column(const ui::DbGrid* grid, const char* field) {
        for (size_t i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].fieldName == QLatin1String(field)) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << field;
        return 0;
    }
    // The cell of the current record, whichever row that is. recNo() counts from one and model
    // rows from zero: the second record has recNo 2 and lies in row 1.
    static QModelIndex cell(ui::DbGrid* grid, const char* field) {
        return grid->model()->index(grid->dataSet()->recNo() - 1, column(grid, field));
    }
    static void clickCell(ui::DbGrid* grid, int row, const char* field) {
        // The row counts from zero here. Scrolling comes first because the rectangle of a cell out
        // of view can lie outside the viewport, and the click would miss it. The click goes to the
        // viewport, the widget that receives an item view's mouse events.
        const QModelIndex index = grid->model()->index(row, column(grid, field));
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // Moves to the branch's row and cell by clicks.
    static void clickBranch(ui::DbGrid* grid, int id, const char* field) {
        data::Dataset* ds = grid->dataSet();
        int row = -1;
        // Looks through the values without moving the current record; the click afterwards does
        // the moving. The row stays -1 if the branch is not listed.
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->valueAt(r, ds->fieldByName(QStringLiteral("ID")).index()).toInt() == id) row = r;
        ASSERT_GE(row, 0) << "branch " << id << " is not listed";
        clickCell(grid, row, field);
        // The steps that follow act on the dataset's current record, so this makes sure that the
        // click moved the record and not just the highlighted cell.
        ASSERT_EQ(ds->fieldByName(QStringLiteral("ID")).asInteger(), id);
    }
    // Enter opens the cell's editor; the text replaces the cell's; Enter stores it.
    static void typeIn(ui::DbGrid* grid, const char* field, const QString& text) {
        grid->setCurrentIndex(cell(grid, field));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        // The cell's editor: a line edit of its own or inside a spin box.
        QLineEdit* editor = nullptr;
        // Editors closed earlier may still be among the children until Qt deletes them, so the
        // visible one is taken.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // With the old text selected, the first typed letter replaces it; otherwise "5" typed into
        // a cell holding "-1" would be added to it.
        editor->selectAll();
        // Letter by letter; Cyrillic ones have no key code of their own, only their text.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view stores the text and closes the editor in a queued step.
        QCoreApplication::processEvents();
        // Compares with the text as typed, so this helper suits values the field gives back in the
        // same form, such as "120" or a name.
        ASSERT_EQ(grid->dataSet()->fieldByName(QLatin1String(field)).asString(), text);
    }
    // Ins adds a row, then its number and name are typed.
    static void addBranch(ui::DbGrid* grid, int number, const QString& name) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        // The row just inserted is the current record, which is where typeIn looks for its cell.
        typeIn(grid, "NUMBER", QString::number(number));
        typeIn(grid, "NAME", name);
    }
    // Space toggles the box and does not set it, so a second call on the same cell asks to untick
    // it.
    static void tick(ui::DbGrid* grid, int id, const char* field) {
        clickBranch(grid, id, field);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Space);
    }
    // The questions come up while the key press is being handled, so their answers have to be in
    // boxes.answers before this is called.
    static void deleteBranch(ui::DbGrid* grid, int id) {
        clickBranch(grid, id, "NAME");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    }
    // Shows the directory, runs the steps in it, and answers whether it was still open after them.
    bool inDirectory(const std::function<void(TFDirFilial&)>& steps) {
        bool open = false;
        // The handler is registered before showModal(), which does not return until the dialog
        // closes. The state is read before Cancel is clicked: true means the steps left the dialog
        // open and Cancel closed it here, false means they closed it themselves, as an accepted OK
        // does.
        tolvtest::onModal<TFDirFilial>([&](TFDirFilial& w) {
            steps(w);
            open = w.isVisible();
            if (open) QTest::mouseClick(w.Button2, Qt::LeftButton);
        });
        TFDirFilial dialog(nullptr);
        dialog.showModal();
        return open;
    }

    // Members are built in this order and destroyed in reverse. The database comes first because
    // office is read from it, and boxes comes before scoped, which holds a pointer to it.
    // GoogleTest makes a new fixture object for each test, so none of this is carried over.
    tolvtest::TestDatabase base;
    tolvtest::ScopedUserIni user;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    // The branch that is current in a fresh database, noted before a test can change that.
    const int office = FilialsDir::scGetCurentFilialId();
};

TEST_F(DirFilialTest, LaidOutWithItsTitlesInBothLanguages) {
    struct Case {
        int language;
        QString caption;
        QString ok;
        QString cancel;
        // A '|' parts the group's heading from the column's own title. Messages that name such a
        // column show a space in its place, as in «Автоматические поля номер договора».
        QStringList titles;
    };
    const Case cases[] = {
        {ui::kLanguageRussian,
         "Справочник филиалов",
         "ОК",
         "Отмена",
         {"№", "Название филиала", "Импорт", "Текущий филиал", "Автоматические поля|номер договора",
          "Автоматические поля|номер расх. ордера", "Автоматические поля|номер пр. ордера",
          "Автоматические поля|номер расх. ведомости", "Автоматические поля|номер пр. ведомости",
          "Автоматические поля|номер акта"}},
        {ui::kLanguageUkrainian,
         "Довідник філій",
         "OK",
         "Скасувати",
         {"№", "Назва філії", "Імпорт", "Поточна філія", "Автоматичні поля|номер договору",
          "Автоматичні поля|номер вид. ордеру", "Автоматичні поля|номер пр. оредру",
          "Автоматичні поля|номер вид. відомості", "Автоматичні поля|номер пр. відомості",
          "Автоматичні поля|номер акту"}},
    };
    // With the branch the database starts with, this makes three rows by number: row 0 the current
    // branch, row 1 the imported one, row 2 the last. The checks of the boxes below rely on these
    // positions.
    newBranch(2, QStringLiteral("Подільська"), true);
    newBranch(3, QStringLiteral("Оболонська"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        // Built anew in each pass, after the language is set, so that its texts are those of the
        // case.
        TFDirFilial w(nullptr);
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.b_Ok->text(), c.ok);
        EXPECT_EQ(w.Button2->text(), c.cancel);
        EXPECT_EQ(w.size(), QSize(730, 280));
        EXPECT_EQ(w.minimumSize(), QSize(380, 280));
        EXPECT_EQ(w.Panel1->height(), 41);
        QStringList titles;
        for (const grid::Column& col : w.DBGridEh1->columns()) titles << col.title;
        EXPECT_EQ(titles, c.titles);
        EXPECT_TRUE(w.DBGridEh1->columns()[column(w.DBGridEh1, "IS_IMPORT")].checkBox);
        EXPECT_TRUE(w.DBGridEh1->columns()[column(w.DBGridEh1, "IS_CURENT")].checkBox);
        // Column 0 is the number, so the list opens sorted by it.
        EXPECT_EQ(w.DBGridEh1->sortMarkedColumns(), std::vector<int>{0});
        EXPECT_FALSE(w.DBGridEh1->confirmDelete());
        // All branches by number; the imported one ticked.
        EXPECT_EQ(w.DBGridEh1->model()->rowCount(), 3);
        EXPECT_EQ(w.DBGridEh1->model()->index(1, column(w.DBGridEh1, "IS_IMPORT")).data(Qt::CheckStateRole),
                  Qt::Checked);
        EXPECT_EQ(w.DBGridEh1->model()->index(0, column(w.DBGridEh1, "IS_CURENT")).data(Qt::CheckStateRole),
                  Qt::Checked);
        w.show();
        // The wait ends as soon as the window is exposed; 300000 ms is just the upper limit. The
        // widths are measured after it because fitting depends on the viewport's real width.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 300000));
        // The columns fit the width: no column is out of sight; the number and the two boxes keep
        // their widths, the others share the rest.
        ui::DbGrid* g = w.DBGridEh1;
        EXPECT_TRUE(g->fitColumnsToWidth());
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
        int shown = 0;
        for (int i = 0; i < g->model()->columnCount(); ++i) shown += g->columnWidth(i);
        // Equal sums mean that the columns neither leave a gap at the right nor run past the edge.
        EXPECT_EQ(shown, g->viewport()->width());
        // These columns are left out of the fitting and follow the scale alone, rounded to whole
        // pixels: at a scale of 1.25, 32 becomes 40 and 55 becomes 69 (from 68.75).
        for (const auto& [field, width] : {std::pair{"NUMBER", 32}, {"IS_IMPORT", 55}, {"IS_CURENT", 55}}) {
            SCOPED_TRACE(field);
            EXPECT_FALSE(g->columns()[column(g, field)].fitted);
            EXPECT_EQ(g->columnWidth(column(g, field)), std::lround(width * g->designWidthScale()));
        }
        grab(w, QStringLiteral("dirFilial-%1.png").arg(c.language));
    }
}

// A title click sorts the list by the marked columns and keeps the row the user stood on.
TEST_F(DirFilialTest, TitleClicksSortByTheMarkersAndKeepTheRow) {
    const int zhytomyr = newBranch(2, QStringLiteral("Житомир"), false);
    newBranch(3, QStringLiteral("Біла Церква"), false);
    // Reads the names through the model, so they come in the order the grid displays.
    auto names = [](ui::DbGrid* grid) {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column(grid, "NAME")).data().toString();
        return out;
    };
    // True is expected because the steps do not press OK, so the dialog is still open after them.
    EXPECT_TRUE(inDirectory([&](TFDirFilial& w) {
        ui::DbGrid* grid = w.DBGridEh1;
        EXPECT_EQ(names(grid), QStringList({"Центральное отделение", "Житомир", "Біла Церква"}));
        clickBranch(grid, zhytomyr, "NAME");
        QHeaderView* header = grid->horizontalHeader();
        // The point lies 5 pixels inside the column's left edge, since a header takes a press on
        // the edge itself as the start of a resize. sectionViewportPosition() already allows for
        // horizontal scrolling.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column(grid, "NAME")) + 5, header->height() / 2));
        EXPECT_EQ(grid->sortMarkedColumns(), std::vector<int>{column(grid, "NAME")});
        EXPECT_EQ(names(grid), QStringList({"Біла Церква", "Житомир", "Центральное отделение"}));
        // Житомир is second by number and second by name, so row 1 is right after the sort too.
        // The dataset's record and the grid's current cell are checked separately because the two
        // have to stay together.
        EXPECT_EQ(grid->dataSet()->fieldByName(QStringLiteral("ID")).asInteger(), zhytomyr);
        EXPECT_EQ(grid->currentIndex().row(), 1);
    }));
}

TEST_F(DirFilialTest, ADuplicateNumberKeepsTheDialogOpenAndCommitsNothingUntilRenumbered) {
    const int three = newBranch(3, QStringLiteral("Третя"), false);
    bool openAfterDuplicate = false;
    bool openAfterFix = true;
    int listedAfterDuplicate = 0;
    // Written out without inDirectory because the dialog's state is needed after each of the two
    // OKs, as is the result of showModal().
    tolvtest::onModal<TFDirFilial>([&](TFDirFilial& w) {
        addBranch(w.DBGridEh1, 3, QStringLiteral("Нова"));
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        openAfterDuplicate = w.isVisible();
        listedAfterDuplicate = w.DBGridEh1->dataSet()->recordCount();
        // Counted while the dialog is still open: the branch from the fresh database and number 3,
        // with nothing of the refused row.
        EXPECT_EQ(committed(QStringLiteral("select count(*) as V from DIR_FILIAL")), 2);
        // The refused row has left the list, so it is entered again from the start, this time with
        // a free number.
        addBranch(w.DBGridEh1, 4, QStringLiteral("Нова"));
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        openAfterFix = w.isVisible();
        // Closes the dialog if the second OK was refused as well, so that showModal() returns and
        // the failure can be reported below.
        if (openAfterFix) w.reject();
    });
    TFDirFilial dialog(nullptr);
    // The result is Cancel although OK closed the dialog and committed, so the result alone does
    // not tell a caller whether anything was stored.
    EXPECT_EQ(dialog.showModal(), ui::ModalResult::Cancel);
    EXPECT_TRUE(openAfterDuplicate);
    EXPECT_EQ(listedAfterDuplicate, 2);  // the row that failed is gone
    EXPECT_FALSE(openAfterFix);
    // One box for two OKs: the accepted one says nothing.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, ui::Buttons(ui::Button::Ok));
    const QString text = boxes.shown[0].text;
    // Just the beginning is compared, because the server's own text can go on after the table
    // name.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Номера филиалов должны быть уникальными\nОшибка: violation of PRIMARY "
                       "or UNIQUE KEY constraint \"UNQ_DIRFILIAL_NUM\" on table "
                       "\"DIR_FILIAL\"")))
        << text.toStdString();
    EXPECT_EQ(FilialInfo(three).getNumberName(), QStringLiteral("3 - Третя"));
    EXPECT_EQ(
        committed(QStringLiteral("select count(*) as V from DIR_FILIAL where NUMBER = 4 and NAME = 'Нова'")),
        1);
    EXPECT_EQ(committed(QStringLiteral("select count(*) as V from DIR_FILIAL")), 3);
}

TEST_F(DirFilialTest, CancelDropsANewCurrentBranchAndADeletion) {
    const int other = newBranch(2, QStringLiteral("Друга"), false);
    manualOrder(other);
    history(QStringLiteral("EXPORT"), other);
    EXPECT_TRUE(inDirectory([&](TFDirFilial& w) {
        // Ticking a branch as current also unticks the former one, so the two checks below look at
        // both rows.
        tick(w.DBGridEh1, other, "IS_CURENT");
        EXPECT_EQ(w.DBGridEh1->model()->index(1, column(w.DBGridEh1, "IS_CURENT")).data(Qt::CheckStateRole),
                  Qt::Checked);
        EXPECT_EQ(w.DBGridEh1->model()->index(0, column(w.DBGridEh1, "IS_CURENT")).data(Qt::CheckStateRole),
                  Qt::Unchecked);
        // Nobody else sees it before OK.
        EXPECT_EQ(FilialsDir::scGetCurentFilialId(), office);
        // One Yes for each of the two questions, queued before the deletion asks them.
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        deleteBranch(w.DBGridEh1, other);
        // The row is gone from the dialog's list, while the checks after the dialog find it still
        // in the table, because Cancel dropped the deletion.
        EXPECT_EQ(w.DBGridEh1->dataSet()->recordCount(), 1);
    }));
    // The (1) is the order from manualOrder() and the (0) means no cash sheets. The branch's
    // export history row is not counted in the text.
    EXPECT_EQ(boxes.texts(),
              QStringList({kFirstQuestion,
                           "Вместе с филиалом будут удалены его кассовые ордера (1) и ведомости (0).\n\n" +
                               kHistoryQuestion}));
    EXPECT_EQ(FilialsDir::scGetCurentFilialId(), office);
    EXPECT_EQ(branchRows(other), 1);
    EXPECT_EQ(rowsOf("WARRANTES", "ID_FILIAL", other), 1);
    // The order and the history row are checked as well as the branch, since the deletion reaches
    // all three tables and Cancel has to undo it in each.
    EXPECT_EQ(rowsOf("EXPORT_HISTORY", "ID_FILIAL", other), 1);
}

TEST_F(DirFilialTest, OkCommitsTheCurrentBranchAndACounterTakesEffectForTheNextNumber) {
    const int other = newBranch(2, QStringLiteral("Друга"), false);
    EXPECT_FALSE(inDirectory([&](TFDirFilial& w) {
        tick(w.DBGridEh1, other, "IS_CURENT");
        clickBranch(w.DBGridEh1, other, "ORDER_NUM_AUTOINC");
        typeIn(w.DBGridEh1, "ORDER_NUM_AUTOINC", QStringLiteral("120"));
        // Unticking the current branch is ignored.
        tick(w.DBGridEh1, other, "IS_CURENT");
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
    }));
    // An untick that is ignored shows no box, and neither does an OK that is accepted.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(FilialsDir::scGetCurentFilialId(), other);
    // The counter holds the next number to give out: after 120 is typed, the first call returns
    // 120 itself and the second 121. The other branch counts on its own and still starts at 1.
    EXPECT_EQ(FilialInfo::scTakeNumber(other, FilialInfo::fORDER_NUM_AUTOINC), 120);
    EXPECT_EQ(FilialInfo::scTakeNumber(other, FilialInfo::fORDER_NUM_AUTOINC), 121);
    EXPECT_EQ(FilialInfo::scTakeNumber(office, FilialInfo::fORDER_NUM_AUTOINC), 1);
}

TEST_F(DirFilialTest, TheImportFlagOfABranchWithAContractStaysAsItWas) {
    const int bound = newBranch(2, QStringLiteral("З договором"), false);
    // A single contract is enough to lock the branch's import flag.
    newContract({.clientId = newClient(QStringLiteral("Клієнт")), .filialId = bound});
    const int free = newBranch(3, QStringLiteral("Без договорів"), false);
    EXPECT_FALSE(inDirectory([&](TFDirFilial& w) {
        tick(w.DBGridEh1, bound, "IS_IMPORT");
        // tick() left the record on this branch, so cell() reads the box that was just pressed. It
        // is unticked again at once, before OK.
        EXPECT_EQ(cell(w.DBGridEh1, "IS_IMPORT").data(Qt::CheckStateRole), Qt::Unchecked);
        tick(w.DBGridEh1, free, "IS_IMPORT");
        EXPECT_EQ(cell(w.DBGridEh1, "IS_IMPORT").data(Qt::CheckStateRole), Qt::Checked);
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
    }));
    // A single box for two ticks: the branch without contracts changes its flag without a word.
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Нелья именить признак \"импорт разрешён\"\nтак как уже "
                                         "существуют договора этого филиала")});
    EXPECT_FALSE(FilialsDir::scIsFilialImported(bound));
    EXPECT_TRUE(FilialsDir::scIsFilialImported(free));
}

TEST_F(DirFilialTest, DeletingABranchWithOneManualOrderNamesItAndYesTakesItsCashAndHistory) {
    struct Case {
        const char* name;
        std::deque<ui::ModalResult> answers;
        bool deleted;
        QStringList after;  // the boxes after the two questions
    };
    // The order of the cases matters: both use the same branch, and the second one deletes it. The
    // No case comes first and has to leave everything in place.
    const Case cases[] = {
        {"No keeps everything", {ui::ModalResult::Yes, ui::ModalResult::No}, false, {"Филиал не удален."}},
        {"Yes deletes the branch, its order and its history",
         {ui::ModalResult::Yes, ui::ModalResult::Yes},
         true,
         {}},
    };
    const int id = newBranch(5, QStringLiteral("Каса без договорів"), false);
    manualOrder(id);
    const int exported = history(QStringLiteral("EXPORT"), id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        // False in both cases: after a deletion that was called off, OK still closes the dialog.
        EXPECT_FALSE(inDirectory([&](TFDirFilial& w) {
            boxes.answers = c.answers;
            deleteBranch(w.DBGridEh1, id);
            QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        }));
        EXPECT_EQ(boxes.texts(),
                  QStringList({kFirstQuestion,
                               "Вместе с филиалом будут удалены его кассовые ордера (1) и ведомости "
                               "(0).\n\n" +
                                   kHistoryQuestion}) +
                      c.after);
        EXPECT_EQ(branchRows(id), c.deleted ? 0 : 1);
        EXPECT_EQ(rowsOf("WARRANTES", "ID_FILIAL", id), c.deleted ? 0 : 1);
        EXPECT_EQ(rowsOf("EXPORT_HISTORY", "ID_FILIAL", id), c.deleted ? 0 : 1);
        // history() gave the export two items, so either both are left or none.
        EXPECT_EQ(rowsOf("EXPORT_HISTORY_ITEMS", "EXPORT_ID", exported), c.deleted ? 0 : 2);
    }
}

TEST_F(DirFilialTest, DeletingABranchTakesItsExchangeHistoryWithTheItems) {
    const int id = newBranch(6, QStringLiteral("Обмін"), true);
    const int kept = newBranch(7, QStringLiteral("Інша"), true);
    // Two exports, so that deleting just one history row would be noticed. The IDs are kept
    // because the items can be looked up by nothing else once their history rows are gone.
    const int exports[] = {history(QStringLiteral("EXPORT"), id), history(QStringLiteral("EXPORT"), id)};
    const int imported = history(QStringLiteral("IMPORT"), id);
    const int otherImport = history(QStringLiteral("IMPORT"), kept);
    boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    EXPECT_FALSE(inDirectory([&](TFDirFilial& w) {
        deleteBranch(w.DBGridEh1, id);
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
    }));
    // This branch has no cash orders, so the second question comes without the sentence that
    // counts them.
    EXPECT_EQ(boxes.texts(), QStringList({kFirstQuestion, kHistoryQuestion}));
    EXPECT_EQ(branchRows(id), 0);
    EXPECT_EQ(rowsOf("EXPORT_HISTORY", "ID_FILIAL", id), 0);
    EXPECT_EQ(rowsOf("IMPORT_HISTORY", "ID_FILIAL", id), 0);
    for (int e : exports) EXPECT_EQ(rowsOf("EXPORT_HISTORY_ITEMS", "EXPORT_ID", e), 0);
    EXPECT_EQ(rowsOf("IMPORT_HISTORY_ITEMS", "IMPORT_ID", imported), 0);
    // The other branch's import and its two items must survive, which shows that the deletion is
    // limited to the chosen branch.
    EXPECT_EQ(rowsOf("IMPORT_HISTORY", "ID_FILIAL", kept), 1);
    EXPECT_EQ(rowsOf("IMPORT_HISTORY_ITEMS", "IMPORT_ID", otherImport), 2);
}

TEST_F(DirFilialTest, RefusalsWhileEditingComeWithTheListsTexts) {
    const int bound = newBranch(2, QStringLiteral("З договором"), false);
    newContract({.clientId = newClient(QStringLiteral("Клієнт")), .filialId = bound});
    const int plain = newBranch(3, QStringLiteral("Порожня"), false);
    struct Case {
        const char* name;
        int id;
        std::deque<ui::ModalResult> answers;
        QStringList texts;
    };
    // Each case ends in a refusal, so the same branches serve all of them. Contracts are looked
    // for after the first Yes, which is why that case has one answer and no second question.
    const Case cases[] = {
        {"No at the first question", plain, {ui::ModalResult::No}, {kFirstQuestion, "Филиал не удален."}},
        {"a branch with contracts",
         bound,
         {ui::ModalResult::Yes},
         {kFirstQuestion, "Невозможно удалить филиал, у него есть договоры."}},
        {"No at the second question",
         plain,
         {ui::ModalResult::Yes, ui::ModalResult::No},
         {kFirstQuestion, kHistoryQuestion, "Филиал не удален."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        EXPECT_FALSE(inDirectory([&](TFDirFilial& w) {
            boxes.answers = c.answers;
            boxes.answers.push_back(ui::ModalResult::Ok);  // the refusal's box
            deleteBranch(w.DBGridEh1, c.id);
            // The starting branch and the two made here: a refused deletion leaves the row in the
            // list as well as in the table.
            EXPECT_EQ(w.DBGridEh1->dataSet()->recordCount(), 3);
            QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        }));
        EXPECT_EQ(boxes.texts(), c.texts);
        EXPECT_EQ(branchRows(c.id), 1);
    }
}

// A branch an earlier build stored with counters below zero is listed as stored. Its row changed, OK
// refuses the counter in words naming its column and keeps the dialog open with the row as typed; the
// counter mended, OK commits the row.
TEST_F(DirFilialTest, ACounterBelowZeroShowsAndOkRefusesItUntilMended) {
    const int other = newBranch(2, QStringLiteral("Друга"), false);
    // Written by plain SQL, because the dialog itself refuses values below zero.
    udb::execSql(
        QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = -1, ACT_AUTOINC = -1 where ID = %1")
            .arg(other));
    bool openAfterRefusal = false;
    bool openAfterMend = true;
    tolvtest::onModal<TFDirFilial>([&](TFDirFilial& w) {
        ui::DbGrid* grid = w.DBGridEh1;
        clickBranch(grid, other, "ACT_AUTOINC");
        EXPECT_EQ(cell(grid, "ORDER_NUM_AUTOINC").data().toString(), QStringLiteral("-1"));
        EXPECT_EQ(cell(grid, "ACT_AUTOINC").data().toString(), QStringLiteral("-1"));
        // Changing the name marks the row as changed; with that, OK checks its counters even
        // though they were not touched.
        typeIn(grid, "NAME", QStringLiteral("Друга філія"));
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        openAfterRefusal = w.isVisible();
        EXPECT_EQ(grid->dataSet()->fieldByName(QStringLiteral("NAME")).asString(),
                  QStringLiteral("Друга філія"));
        // Mends the first counter alone. The OK after it is refused for the second one, which
        // accounts for the two boxes expected: each OK names one column, in the order of the grid.
        typeIn(grid, "ORDER_NUM_AUTOINC", QStringLiteral("5"));
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        typeIn(grid, "ACT_AUTOINC", QStringLiteral("1"));
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
        openAfterMend = w.isVisible();
        // Ends the modal run if the last OK was refused too, so that the expectations below can
        // report it.
        if (openAfterMend) w.reject();
    });
    TFDirFilial dialog(nullptr);
    dialog.showModal();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_FALSE(openAfterMend);
    EXPECT_EQ(
        boxes.texts(),
        QStringList({"Значение «-1» в поле «Автоматические поля номер договора» не может быть "
                     "отрицательным",
                     "Значение «-1» в поле «Автоматические поля номер акта» не может быть отрицательным"}));
    // Name and both counters in one comparison: the row as typed during the refusals is what was
    // finally stored.
    EXPECT_EQ(
        tableRows(QStringLiteral("select NAME, ORDER_NUM_AUTOINC, ACT_AUTOINC from DIR_FILIAL where ID = %1")
                      .arg(other)),
        QStringLiteral("Друга філія,5,1"));
}

// A number cell emptied as a user empties it (its text deleted, Enter), and OK: the column holds no empty
// value, which is told naming the cell in the interface language, never in the server's words; the cell
// keeps its number and OK stores the rest of the row, the emptied counter as it was.
TEST_F(DirFilialTest, AnEmptiedNumberIsToldNamingItsCellInEachLanguageAndNothingOfItIsStored) {
    const int other = newBranch(2, QStringLiteral("Друга"), false);
    // A counter other than zero, so that a value wrongly reset on emptying the cell would show in
    // the comparison.
    udb::execSql(
        QStringLiteral("update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 7 where ID = %1").arg(other));
    // Each case gives the row a new name, which must be stored, and empties one number, which must
    // not be. The quoted column titles follow the language too.
    const struct {
        int language;
        const char* field;
        const char16_t* name;
        const char16_t* words;
    } cases[] = {
        {ui::kLanguageRussian, "WNT_RECEIPT_NUM_AUTOINC", u"Друга філія",
         u"Значение в поле «Автоматические поля номер пр. ордера» не задано"},
        {ui::kLanguageUkrainian, "WNT_RECEIPT_NUM_AUTOINC", u"Третя назва",
         u"Значення у полі «Автоматичні поля номер пр. оредру» не задано"},
        {ui::kLanguageRussian, "NUMBER", u"Четверта", u"Значение в поле «№» не задано"},
        {ui::kLanguageUkrainian, "ACT_AUTOINC", u"П'ята",
         u"Значення у полі «Автоматичні поля номер акту» не задано"},
    };
    const QString stored = QStringLiteral(
                               "select NUMBER, WNT_RECEIPT_NUM_AUTOINC, ACT_AUTOINC from DIR_FILIAL "
                               "where ID = %1")
                               .arg(other);
    // Taken once before the loop: each case has to leave the numbers as they are, so the same text
    // serves for all of them.
    const QString numbers = tableRows(stored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ui::Form::setLanguage(c.language);
        boxes.shown.clear();
        QString held;
        bool closed = false;
        tolvtest::onModal<TFDirFilial>([&](TFDirFilial& w) {
            ui::DbGrid* grid = w.DBGridEh1;
            clickBranch(grid, other, "NAME");
            // Gives OK something to store in the same row, to show that the emptied cell does not
            // hold back the rest.
            typeIn(grid, "NAME", QString::fromUtf16(c.name));
            clickBranch(grid, other, c.field);
            // typeIn() does not fit here: it expects the field to take the typed text, while this
            // cell has to keep its old number.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Read before OK, so it shows that the number is back in the cell as soon as the
            // editor has closed.
            held = cell(grid, c.field).data().toString();
            QTest::mouseClick(w.b_Ok, Qt::LeftButton);
            closed = !w.isVisible();
            if (!closed) w.reject();
        });
        TFDirFilial dialog(nullptr);
        dialog.showModal();
        // One box in all, although both Enter and OK were pressed. The emptied cell does not stop
        // OK from closing the dialog.
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf16(c.words)});
        EXPECT_FALSE(held.isEmpty()) << "the cell keeps its number";
        EXPECT_TRUE(closed);
        EXPECT_EQ(tableRows(stored), numbers);
        // The number in front is still 2, also after the case that emptied NUMBER itself, and the
        // new name has been stored.
        EXPECT_EQ(FilialInfo(other).getNumberName(), QStringLiteral("2 - ") + QString::fromUtf16(c.name));
    }
}

// ---- the chooser ------------------------------------------------------------------------------------

class FilialSelectTest : public DirFilialTest {
protected:
    // The chooser with the filter: what it lists, what it shows first, and what the button returns.
    struct Seen {
        QStringList listed;
        QString shown;
        // Starts at -1 because 0 is a real answer of the chooser, given for Cancel and for an
        // empty list.
        int returned = -1;
    };
    // Filter 1 lists the own branches, 2 the imported ones and 0 all of them. The handler fills
    // seen through a reference while scSelectFilial() is still running, so it is complete when
    // that call returns.
    Seen choose(int filter, bool ok) {
        Seen seen;
        tolvtest::onModal<TFFilialSelect>([&](TFFilialSelect& w) {
            for (int i = 0; i < w.combo_Filial->count(); ++i) seen.listed << w.combo_Filial->itemText(i);
            seen.shown = w.combo_Filial->currentText();
            grab(w, QStringLiteral("filialSelect-%1-%2.png").arg(filter).arg(ui::Form::language()));
            QTest::mouseClick(ok ? w.btOK : w.btCancel, Qt::LeftButton);
        });
        seen.returned = TFFilialSelect::scSelectFilial(filter);
        return seen;
    }
};

TEST_F(FilialSelectTest, ListsByTheFilterAndOpensOnTheCurrentBranch) {
    const int imported = newBranch(2, QStringLiteral("Імпортована"), true);
    const int own = newBranch(3, QStringLiteral("Своя"), false);
    const QString officeText = FilialInfo(office).getNumberName();
    struct Case {
        const char* name;
        int filter;
        bool ok;
        int current;  // made current first; 0 none
        QStringList listed;
        QString shown;
        int returned;
    };
    // The current branch is shown first under filter 1. With all branches listed, the chooser
    // opens on the first row even though another one is current, and the imported list does not
    // contain the current one.
    const std::vector<Case> cases = {
        {"own branches on the current one", 1, true, own, {officeText, "3 - Своя"}, "3 - Своя", own},
        {"own branches without a current one", 1, true, 0, {officeText, "3 - Своя"}, officeText, office},
        {"imported branches", 2, true, own, {"2 - Імпортована"}, "2 - Імпортована", imported},
        {"all branches", 0, true, own, {officeText, "2 - Імпортована", "3 - Своя"}, officeText, office},
        {"Cancel", 1, false, own, {officeText, "3 - Своя"}, "3 - Своя", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the flag on every row, so no case inherits it from the one before. With 0 it is
        // cleared everywhere, as no branch has that ID.
        udb::execSql(QStringLiteral("update DIR_FILIAL set IS_CURENT = iif(ID = %1, 1, 0)").arg(c.current));
        const Seen seen = choose(c.filter, c.ok);
        EXPECT_EQ(seen.listed, c.listed);
        EXPECT_EQ(seen.shown, c.shown);
        EXPECT_EQ(seen.returned, c.returned);
    }
}

TEST_F(FilialSelectTest, ShowsWholeBranchNames) {
    const QString longName = QStringLiteral("Центральное отделение на Соборной площади");
    newBranch(7, longName, false);
    tolvtest::onModal<TFFilialSelect>([&](TFFilialSelect& w) {
        // findText() returns -1 when there is no match. The chooser shows a branch as its number,
        // " - " and its name.
        const int row = w.combo_Filial->findText(QStringLiteral("7 - ") + longName);
        ASSERT_GE(row, 0);
        w.combo_Filial->setCurrentIndex(row);
        // The text's width in pixels in the combo's own font, so the comparisons below hold for
        // any font or scale.
        const int text = w.combo_Filial->fontMetrics().horizontalAdvance(w.combo_Filial->currentText());
        // The closed combo, its drop-down list and the box hold the whole name.
        EXPECT_GT(w.combo_Filial->width(), text);
        EXPECT_GT(w.combo_Filial->view()->minimumWidth(), text);
        // The combo widens with the text, so the box has to widen with it; its height stays as
        // designed.
        EXPECT_LE(w.combo_Filial->geometry().right(), w.width());
        EXPECT_EQ(w.height(), TFFilialSelect::kDesignHeight);
        grab(w, QStringLiteral("filialSelect-long.png"));
        QTest::mouseClick(w.btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(TFFilialSelect::scSelectFilial(1), 0);
}

TEST_F(FilialSelectTest, LaidOutInBothLanguagesAndOkOnNothingReturnsZero) {
    struct Case {
        int language;
        QString caption;
        QString label;
        QString cancel;
        QString hint;
    };
    const Case cases[] = {
        {ui::kLanguageRussian, "Выбор филиала", "Филиал", "Отмена", "Филиал, в котором создан договор"},
        {ui::kLanguageUkrainian, "Вибір філії", "Філія", "Скасувати", "Філія, в якій створено договір"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Form::setLanguage(c.language);
        // Built directly, without scSelectFilial(), and with no long branch name in the database,
        // so the combo and the window keep their plain sizes.
        TFFilialSelect w;
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.Label3->text(), c.label);
        EXPECT_EQ(w.btOK->text(), QStringLiteral("OK"));
        EXPECT_EQ(w.btCancel->text(), c.cancel);
        EXPECT_EQ(w.combo_Filial->toolTip(), c.hint);
        EXPECT_EQ(w.combo_Filial->width(), 161);
        EXPECT_EQ(w.size(), QSize(192, 86));
        // The title bar has no close or minimise button, which leaves the chooser's own buttons as
        // the visible way out.
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    }
    // No imported branch at all: OK returns 0, as Cancel does; the box in the interface language.
    const Seen seen = choose(2, true);
    EXPECT_TRUE(seen.listed.isEmpty());
    // Since returned starts at -1, a 0 here can come from nothing but the chooser.
    EXPECT_EQ(seen.returned, 0);
}

}  // namespace
