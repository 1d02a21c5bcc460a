#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"

using core::Variant;
using grid::SortMarker;

namespace {

// A form with a grid over a small in-memory table of contracts.
struct GridForm {
    QWidget form;
    ui::DbGrid* grid;
    data::MemTable table;
    grid::DataSource source{&table};

    explicit GridForm(int rows = 4) {
        form.setObjectName(QStringLiteral("FTest"));
        grid = new ui::DbGrid(grid::GridKind::Eh, &form);
        grid->setObjectName(QStringLiteral("gr_Contracts"));
        grid->resize(500, 300);
        table.addField(QStringLiteral("ID"), data::DataType::Integer)->setRequired(true);
        table.addField(QStringLiteral("NUM"), data::DataType::String, 20);
        table.addField(QStringLiteral("SUMMA"), data::DataType::Float);
        table.open();
        for (int i = 1; i <= rows; ++i) {
            table.append();
            table[QStringLiteral("ID")].setValue(i);
            table[QStringLiteral("NUM")].setValue(QStringLiteral("Д-%1").arg(i));
            table[QStringLiteral("SUMMA")].setValue(i * 100.5);
            table.post();
        }
        table.first();
        std::vector<grid::Column> columns(3);
        columns[0] = {.fieldName = QStringLiteral("ID"),
                      .width = 40,
                      .title = QStringLiteral("Код"),
                      .titleButton = true};
        columns[1] = {.fieldName = QStringLiteral("NUM"),
                      .width = 120,
                      .title = QStringLiteral("Договор|номер"),
                      .titleButton = true};
        columns[2] = {.fieldName = QStringLiteral("SUMMA"),
                      .width = 90,
                      .title = QStringLiteral("Сумма"),
                      .titleButton = false};
        grid->setColumns(columns);
        grid->setAutoSortMarking(true);
        grid->setDataSource(&source);
        form.resize(520, 320);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 300000));
    }
    void clickTitle(int column, Qt::KeyboardModifiers mods = {}) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods,
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods,
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }
};

TEST(DbGridTest, ShowsTheColumnsAndFollowsTheDataset) {
    GridForm f;
    QAbstractItemModel* m = f.grid->model();
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Договор\nномер"));
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), QStringLiteral("Д-3"));
    EXPECT_EQ(f.grid->columnWidth(1), 120);
    EXPECT_EQ(f.grid->formName(), QStringLiteral("FTest"));
    f.table.setRecNo(3);
    EXPECT_EQ(f.grid->currentIndex().row(), 2);
    f.clickRow(1);
    EXPECT_EQ(f.table.recNo(), 2);
}

// The grid follows the lifetimes of what it shows, in each order a window may tear them down.
TEST(DbGridTest, ADatasetOrSourceDestroyedUnderALiveGridIsDropped) {
    GridForm f;
    ASSERT_EQ(f.grid->model()->rowCount(), 4);

    // Another dataset through the same source: the grid follows without being bound again.
    auto other = std::make_unique<data::MemTable>();
    other->addField(QStringLiteral("ID"), data::DataType::Integer);
    other->open();
    other->append();
    (*other)[QStringLiteral("ID")].setValue(9);
    other->post();
    f.source.setDataSet(other.get());
    EXPECT_EQ(f.grid->model()->rowCount(), 1);
    f.clickRow(0);

    // The dataset goes while the grid lives: the grid is left empty and keeps working.
    other.reset();
    EXPECT_EQ(f.source.dataSet(), nullptr);
    EXPECT_EQ(f.grid->dataSet(), nullptr);
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
    f.grid->grab();
    QTest::keyClick(f.grid, Qt::Key_Down);

    // The source goes while the grid lives.
    auto source = std::make_unique<grid::DataSource>(&f.table);
    f.grid->setDataSource(source.get());
    EXPECT_EQ(f.grid->model()->rowCount(), 4);
    source.reset();
    EXPECT_EQ(f.grid->dataSource(), nullptr);
    EXPECT_EQ(f.grid->model()->rowCount(), 0);
    f.grid->grab();

    // The grid goes first: the source and the dataset carry on without it.
    f.grid->setDataSource(&f.source);
    delete f.grid;
    f.source.setDataSet(&f.table);
    f.table.close();
    EXPECT_EQ(f.source.dataSet(), &f.table);
}

// A model used on its own drops its dataset as well.
TEST(DbGridTest, AModelDropsADestroyedDataset) {
    GridForm f;
    auto table = std::make_unique<data::MemTable>();
    table->addField(QStringLiteral("ID"), data::DataType::Integer);
    table->open();
    table->append();
    table->post();
    ui::DatasetModel* model = f.grid->datasetModel();
    model->setDataSet(table.get());
    EXPECT_EQ(model->rowCount(), 1);
    table.reset();
    EXPECT_EQ(model->dataSet(), nullptr);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST(DbGridTest, TitleClicksCycleMarkersAndCtrlAddsThemInOrder) {
    GridForm f;
    int changes = 0;
    std::vector<int> titles;
    f.grid->onSortMarkingChanged = [&] { ++changes; };
    f.grid->onTitleClick = [&](int column) { titles.push_back(column); };
    f.clickTitle(1);
    EXPECT_EQ(f.grid->columns()[1].marker, SortMarker::Down);
    f.clickTitle(1);
    EXPECT_EQ(f.grid->columns()[1].marker, SortMarker::Up);
    f.clickTitle(0, Qt::ControlModifier);
    EXPECT_EQ(f.grid->sortMarkedColumns(), (std::vector<int>{1, 0}));
    f.clickTitle(2, Qt::ControlModifier);  // no title button: no marker, but the click is reported
    EXPECT_EQ(f.grid->sortMarkedColumns(), (std::vector<int>{1, 0}));
    f.clickTitle(0);  // without Ctrl the others go
    EXPECT_EQ(f.grid->sortMarkedColumns(), (std::vector<int>{0}));
    EXPECT_EQ(f.grid->columns()[1].marker, SortMarker::None);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(titles, (std::vector<int>{1, 1, 0, 2, 0}));
    EXPECT_TRUE(f.grid->model()->headerData(0, Qt::Horizontal).toString().endsWith(QStringLiteral("▼")));
}

TEST(DbGridTest, SelectionKeepsTheOrderOfClicks) {
    GridForm f;
    f.grid->setMultiSelect(true);
    f.clickRow(2);
    f.clickRow(0, Qt::ControlModifier);
    f.clickRow(1, Qt::ControlModifier);
    std::vector<int> ids;
    for (data::Bookmark b : f.grid->selectedBookmarks()) {
        f.table.gotoBookmark(b);
        ids.push_back(f.table[QStringLiteral("ID")].asInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2}));
    f.clickRow(0, Qt::ControlModifier);  // deselects
    EXPECT_EQ(f.grid->selectedBookmarks().size(), 2u);
}

TEST(DbGridTest, ADoubleClickReachesTheListOnTheRowClicked) {
    GridForm f;
    int clicks = 0;
    int row = 0;
    f.grid->onDblClick = [&] {
        ++clicks;
        row = f.table.recNo();
    };
    const QPoint cell = f.grid->visualRect(f.grid->model()->index(2, 0)).center();
    // As a user does it: the first click of the two, then the double click.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(row, 3);
    f.clickRow(1);
    EXPECT_EQ(clicks, 1);
}

TEST(DbGridTest, EditingKeys) {
    GridForm f(2);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    f.grid->setFocus();
    f.table.last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.table.state(), data::DatasetState::Insert);
    EXPECT_EQ(f.grid->model()->rowCount(), 3);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
    EXPECT_EQ(f.table.recordCount(), 2);

    // Typing into a cell edits the row; leaving the row posts it.
    f.table.first();
    const QModelIndex sum = f.grid->model()->index(0, 2);
    f.grid->setCurrentIndex(sum);
    EXPECT_TRUE(f.grid->model()->setData(sum, QStringLiteral("77.5"), Qt::EditRole));
    EXPECT_EQ(f.table.state(), data::DatasetState::Edit);
    f.clickRow(1);
    EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
    f.table.first();
    EXPECT_DOUBLE_EQ(f.table[QStringLiteral("SUMMA")].asFloat(), 77.5);
    EXPECT_FALSE(f.grid->model()->setData(sum, QStringLiteral("abc"), Qt::EditRole));
    EXPECT_EQ(dialogs.shown.back().type, ui::MsgType::Error);
    f.table.cancel();

    dialogs.answers = {ui::ModalResult::No, ui::ModalResult::Yes};
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.table.recordCount(), 2);
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.table.recordCount(), 1);
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Удалить запись?"));
    EXPECT_EQ(f.grid->model()->rowCount(), 1);
}

// Text typed into a number cell that the field cannot read, or a number its column cannot hold (a sign, more
// decimals, past its range), is told in the interface language, naming the column as its title reads and
// the text as typed; the row keeps its value. A number the column holds is stored as typed, blanks between
// its thousands and "," for its decimals.
TEST(DbGridTest, ACellThatCannotReadItsTextIsToldInTheInterfaceLanguageWithItsTitle) {
    GridForm f(2);
    f.table[QStringLiteral("SUMMA")].setNumberRule(data::NumberRule::notNegative(2, 21474836.47));
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    const auto russianAgain = qScopeGuard([] { ui::Translations::setLanguage(ui::kLanguageRussian); });
    struct Case {
        int language;
        int column;
        const char* typed;
        const char16_t* words;
    };
    const Case cases[] = {
        {ui::kLanguageRussian, 2, "-5abc", u"Значение «-5abc» в поле «Сумма» не является числом"},
        {ui::kLanguageUkrainian, 2, "-5abc", u"Значення «-5abc» у полі «Сумма» не є числом"},
        {ui::kLanguageRussian, 0, "99999999999",
         u"Значение «99999999999» в поле «Код» вне допустимого диапазона (-2147483648 .. 2147483647)"},
        {ui::kLanguageUkrainian, 0, "99999999999",
         u"Значення «99999999999» у полі «Код» поза допустимим діапазоном (-2147483648 .. 2147483647)"},
        {ui::kLanguageRussian, 0, "1.5", u"Значение «1.5» в поле «Код» не является целым числом"},
        {ui::kLanguageUkrainian, 0, "1.5", u"Значення «1.5» у полі «Код» не є цілим числом"},
        {ui::kLanguageRussian, 2, "-5", u"Значение «-5» в поле «Сумма» не может быть отрицательным"},
        {ui::kLanguageUkrainian, 2, "-5", u"Значення «-5» у полі «Сумма» не може бути від'ємним"},
        {ui::kLanguageRussian, 2, "12.345",
         u"Значение «12.345» в поле «Сумма»: знаков после запятой больше 2"},
        {ui::kLanguageUkrainian, 2, "12,345",
         u"Значення «12,345» у полі «Сумма»: знаків після коми більше 2"},
        {ui::kLanguageRussian, 2, "1e999", u"Значение «1e999» в поле «Сумма» не является числом"},
        {ui::kLanguageRussian, 2, "99999999",
         u"Значение «99999999» в поле «Сумма» вне допустимого диапазона (0.00 .. 21474836.47)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + c.typed);
        ui::Translations::setLanguage(c.language);
        dialogs.shown.clear();
        f.table.first();
        const QModelIndex cell = f.grid->model()->index(0, c.column);
        const QString before = cell.data(Qt::EditRole).toString();
        f.grid->setCurrentIndex(cell);
        f.grid->edit(cell);
        auto* editor = f.grid->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits a cell's editor after the key, as its next event.
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf16(c.words));
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), before);
        f.table.cancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    dialogs.shown.clear();
    f.table.first();
    ASSERT_TRUE(
        f.grid->model()->setData(f.grid->model()->index(0, 2), QStringLiteral("1 234,5"), Qt::EditRole));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(f.table[QStringLiteral("SUMMA")].asFloat(), 1234.5);
    f.table.cancel();
}

// The platform's other refusals a grid meets speak the interface language too, naming the column by its
// title: a row left without a value it needs, a text longer than its column; and so does the question
// before a row is deleted.
TEST(DbGridTest, ARowOrCellThePlatformRefusesIsToldWithTheTitleInTheInterfaceLanguage) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    const auto russianAgain = qScopeGuard([] { ui::Translations::setLanguage(ui::kLanguageRussian); });
    const struct {
        int language;
        const char16_t* missing;
        const char16_t* tooLong;
        const char16_t* question;
    } cases[] = {
        {ui::kLanguageRussian, u"Значение в поле «Код» не задано",
         u"Текст в поле «Договор номер» длиннее допустимого: 25 знаков, а поле вмещает не больше 20",
         u"Удалить запись?"},
        {ui::kLanguageUkrainian, u"Значення у полі «Код» не задано",
         u"Текст у полі «Договор номер» довший за допустимий: 25 знаків, а поле вміщує не більше 20",
         u"Вилучити запис?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        GridForm f(2);
        dialogs.shown.clear();
        f.grid->setFocus();
        // Down on the last row starts a new row; leaving it typed but without its key is refused, the row
        // kept.
        f.table.last();
        QTest::keyClick(f.grid, Qt::Key_Down);
        ASSERT_EQ(f.table.state(), data::DatasetState::Insert);
        ASSERT_TRUE(
            f.grid->model()->setData(f.grid->model()->index(2, 1), QStringLiteral("Б-7"), Qt::EditRole));
        f.clickRow(0);
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf16(c.missing)});
        EXPECT_EQ(f.table.state(), data::DatasetState::Insert);
        QTest::keyClick(f.grid, Qt::Key_Escape);

        dialogs.shown.clear();
        f.table.first();
        EXPECT_FALSE(f.grid->model()->setData(f.grid->model()->index(0, 1), QString(25, u'ж'), Qt::EditRole));
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf16(c.tooLong)});
        f.table.cancel();

        dialogs.shown.clear();
        dialogs.answers = {ui::ModalResult::No};
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf16(c.question)});
        EXPECT_EQ(f.table.recordCount(), 2);
    }
}

// A new row starts in its first cell that takes typed text, past a check box and a read-only column; a
// click on another row posts it with what its handlers give it (a key as it starts, a sum after its
// post), and the row clicked stays as stored, current and browsing.
TEST(DbGridTest, ANewRowStartsInItsFirstTypedCellAndAClickAwayStoresItWhole) {
    GridForm f(0);
    f.table.close();
    f.table.addField(QStringLiteral("FLAG"), data::DataType::Integer);
    f.table.open();
    for (int i = 1; i <= 3; ++i) {
        f.table.append();
        f.table[QStringLiteral("ID")].setValue(i);
        f.table[QStringLiteral("NUM")].setValue(QStringLiteral("Д-%1").arg(i));
        f.table[QStringLiteral("SUMMA")].setValue(i * 100.5);
        f.table.post();
    }
    f.table.first();
    std::vector<grid::Column> columns = f.grid->columns();
    columns[0].readOnly = true;
    columns.insert(columns.begin(), grid::Column{.fieldName = QStringLiteral("FLAG"),
                                                 .width = 40,
                                                 .title = QStringLiteral("Флаг"),
                                                 .checkBox = true});
    f.grid->setColumns(columns);
    f.grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    f.table.onNewRecord = [](data::Dataset& ds) { ds[QStringLiteral("ID")].setValue(9); };
    f.table.afterPost = [](data::Dataset& ds) {
        if (!ds[QStringLiteral("SUMMA")].isNull()) return;
        ds.edit();
        ds[QStringLiteral("SUMMA")].setValue(1);
    };
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    f.grid->setFocus();
    f.table.last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    ASSERT_EQ(f.table.state(), data::DatasetState::Insert);
    EXPECT_EQ(f.grid->currentIndex().row(), 3);
    EXPECT_EQ(f.grid->currentIndex().column(), 2) << "the number, past the box and the read-only key";
    QTest::keyClicks(f.grid, QStringLiteral("7"));
    auto* editor = f.grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->insert(QStringLiteral("-9"));
    QTest::keyClick(editor, Qt::Key_Return);
    f.clickRow(1);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
    EXPECT_EQ(f.table.recNo(), 2);
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
    QStringList rows;
    for (f.table.first(); !f.table.eof(); f.table.next()) {
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(f.table[QStringLiteral("ID")].asString(), f.table[QStringLiteral("NUM")].asString(),
                         f.table[QStringLiteral("SUMMA")].asString(),
                         f.table[QStringLiteral("FLAG")].asString());
    }
    EXPECT_EQ(rows, QStringList({"1 Д-1 100.5 ", "2 Д-2 201 ", "3 Д-3 301.5 ", "9 7-9 1 "}));
}

// A list that asks its own questions turns the grid's off; a tick in a check box column is typed text,
// so the field's set-text handler may refuse it.
TEST(DbGridTest, DeleteWithoutTheGridsQuestionAndTicksThroughTheSetTextHandler) {
    GridForm f(0);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    f.table.close();
    f.table.addField(QStringLiteral("FLAG"), data::DataType::Integer);
    f.table.open();
    std::vector<grid::Column> columns = f.grid->columns();
    columns.push_back({.fieldName = QStringLiteral("FLAG"),
                       .width = 40,
                       .title = QStringLiteral("Флаг"),
                       .checkBox = true});
    f.grid->setColumns(columns);
    for (int i = 1; i <= 2; ++i) {
        f.table.append();
        f.table[QStringLiteral("ID")].setValue(i);
        f.table[QStringLiteral("FLAG")].setValue(0);
        f.table.post();
    }
    QStringList typed;
    f.table[QStringLiteral("FLAG")].setOnSetText([&typed](data::Field& field, const QString& text) {
        typed << text;
        if (text == QStringLiteral("1") &&
            field.dataset()->fieldByName(QStringLiteral("ID")).asInteger() == 2)
            throw core::Exception(QStringLiteral("Нельзя"));
        field.setValue(text);
    });
    const QModelIndex first = f.grid->model()->index(0, 3);
    EXPECT_TRUE(f.grid->model()->setData(first, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(f.table[QStringLiteral("FLAG")].asInteger(), 1);
    EXPECT_FALSE(f.grid->model()->setData(f.grid->model()->index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(f.grid->model()->data(f.grid->model()->index(1, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(typed, QStringList({"1", "1"}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Нельзя"});
    f.table.cancel();

    dialogs.shown.clear();
    f.grid->setConfirmDelete(false);
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.table.recordCount(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
    f.grid->setConfirmDelete(true);
    dialogs.answers = {ui::ModalResult::No};
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.table.recordCount(), 1);
    EXPECT_EQ(dialogs.texts(), QStringList{"Удалить запись?"});
}

TEST(DbGridTest, LayoutRoundTripAndBadValues) {
    QTemporaryDir dir;
    os::IniFile ini(dir.filePath(QStringLiteral("sTolvanix.ini")));
    {
        GridForm f;
        f.grid->column(0).width = 55;
        f.grid->column(2).visible = false;
        f.grid->setSortMarker(1, SortMarker::Up);
        f.grid->saveLayout(ini, QStringLiteral("FTest_gr_Contracts"));
    }
    EXPECT_EQ(
        ini.readString(QStringLiteral("FTest_gr_Contracts"), QStringLiteral("gr_Contracts.NUM"), QString()),
        QStringLiteral("1,120,2,1,1,7,0"));
    GridForm g;
    g.grid->restoreLayout(ini, QStringLiteral("FTest_gr_Contracts"));
    EXPECT_EQ(g.grid->columns()[0].width, 55);
    EXPECT_FALSE(g.grid->columns()[2].visible);
    EXPECT_EQ(g.grid->model()->columnCount(), 2);
    EXPECT_EQ(g.grid->columns()[1].marker, SortMarker::None);  // markers are not restored

    ini.writeString(QStringLiteral("FTest_gr_Contracts"), QStringLiteral("gr_Contracts.ID"),
                    QStringLiteral("x,1"));
    EXPECT_THROW(g.grid->restoreLayout(ini, QStringLiteral("FTest_gr_Contracts")), core::Exception);
}

TEST(DbGridTest, AWidthTheUserDragsIsTheColumnsWidth) {
    GridForm f;
    f.grid->horizontalHeader()->resizeSection(1, 233);
    EXPECT_EQ(f.grid->columns()[1].width, 233);
    // Hiding a column and binding the data again keep the widths as they are.
    f.grid->column(0).visible = false;
    f.grid->columnsChanged();
    f.grid->setDataSource(nullptr);
    f.grid->setDataSource(&f.source);
    EXPECT_EQ(f.grid->columns()[0].width, 40);
    EXPECT_EQ(f.grid->columns()[1].width, 233);
    EXPECT_EQ(f.grid->columnWidth(0), 233);  // NUM is the first shown column now
}

// Columns that fit the width share what the kept ones leave, by their widths, whatever the grid's width
// and whether the rows need a vertical scroll bar; a column the user drags keeps its new share.
TEST(DbGridTest, FittedColumnsShareTheWidthTheKeptOnesLeave) {
    GridForm f(40);
    ui::DbGrid& g = *f.grid;
    std::vector<grid::Column> columns = g.columns();
    columns[0].width = 40;
    columns[0].fitted = false;
    columns[1].width = 120;
    columns[2].width = 60;
    g.setColumns(columns);
    g.setFitColumnsToWidth(true);
    ASSERT_TRUE(g.verticalScrollBar()->isVisible());

    const auto expectFits = [&](double ratio) {
        EXPECT_EQ(g.columnWidth(0), 40);
        EXPECT_EQ(g.columnWidth(0) + g.columnWidth(1) + g.columnWidth(2), g.viewport()->width());
        EXPECT_NEAR(double(g.columnWidth(1)) / g.columnWidth(2), ratio, 0.05);
        EXPECT_EQ(g.horizontalScrollBar()->maximum(), 0);
    };
    for (const int width : {500, 300, 900}) {
        SCOPED_TRACE(width);
        g.resize(width, 300);
        QCoreApplication::processEvents();
        expectFits(2.0);
    }
    // The widths stay the shares; without fitting they are shown as they are.
    EXPECT_EQ(g.columns()[1].width, 120);
    g.setFitColumnsToWidth(false);
    EXPECT_EQ(g.columnWidth(2), 60);
    g.setFitColumnsToWidth(true);

    // Without rows to scroll the viewport is wider, and the columns follow it.
    const int scrolled = g.viewport()->width();
    while (!f.table.isEmpty()) f.table.remove();
    QCoreApplication::processEvents();
    ASSERT_GT(g.viewport()->width(), scrolled);
    expectFits(2.0);

    // The user drags NUM wider: the drag stands while the button is down, then the columns fit again.
    const int num = g.columnWidth(1), summa = g.columnWidth(2);
    g.horizontalHeader()->resizeSection(1, num + 100);
    EXPECT_EQ(g.columnWidth(1), num + 100);
    QTest::mouseRelease(g.horizontalHeader()->viewport(), Qt::LeftButton);
    expectFits(double(num + 100) / summa);
}

// A list's widths were drawn for a smaller font: they grow by the ratio of this grid's font to it, so a
// date or a number drawn to fit still fits; a width the user saved is taken as it is; a long title
// wraps inside its column instead of being cut.
TEST(DbGridTest, AListsWidthsGrowWithTheFontAndTitlesWrap) {
    GridForm f;
    const double scale = f.grid->designWidthScale();
    const QFontMetrics metrics(f.grid->font());
    const double average =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
        52.0;
    EXPECT_NEAR(scale, average / ui::DbGrid::kDesignCharWidth, 0.01);
    ASSERT_GT(scale, 1.0) << "the grid's font is no wider than the lists' own";

    const QString title = QStringLiteral("Дата договора займа");
    struct Case {
        const char* name;
        bool userWidth;
        int shown;
    };
    for (const Case& c : {Case{.name = "a list's width",
                         .userWidth = false,
                         .shown = static_cast<int>(std::lround(70 * scale))},
                          Case{.name = "a saved width", .userWidth = true, .shown = 70}}) {
        SCOPED_TRACE(c.name);
        std::vector<grid::Column> columns{
            {.fieldName = QStringLiteral("NUM"), .width = 70, .title = title, .userWidth = c.userWidth},
            {.fieldName = QStringLiteral("ID"), .width = 40, .title = QStringLiteral("Код")}};
        f.grid->setDesignColumns(columns);
        EXPECT_EQ(f.grid->columnWidth(0), c.shown);
        EXPECT_EQ(f.grid->columns()[0].width, c.shown);
    }
    f.grid->setDesignColumns({{.fieldName = QStringLiteral("NUM"), .width = 70, .title = title}});
    EXPECT_GE(f.grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("09.12.2025")));
    QHeaderView* header = f.grid->horizontalHeader();
    EXPECT_TRUE(header->defaultAlignment() & Qt::TextWordWrap);
    // The title is wider than its column, so the header grows to two lines or more.
    ASSERT_GT(metrics.horizontalAdvance(title), f.grid->columnWidth(0));
    EXPECT_GE(header->minimumHeight(), 2 * metrics.lineSpacing());
    f.grid->setDesignColumns({{.fieldName = QStringLiteral("NUM"), .width = 300, .title = title}});
    EXPECT_LT(header->minimumHeight(), 2 * metrics.lineSpacing());
}

// Rows made on demand, counting how many were asked for.
class LargeDataset : public data::Dataset {
public:
    int produced = 0;

protected:
    void doOpen() override {
        addField(QStringLiteral("ID"), data::DataType::Integer);
        produced = 0;
    }
    bool doFetch(int count) override {
        for (int i = 0; i < count && produced < 100000; ++i) appendRow({Variant(++produced)});
        return produced < 100000;
    }
};

TEST(DbGridTest, FetchesAPageAtATime) {
    QWidget form;
    ui::DbGrid grid(grid::GridKind::Eh, &form);
    LargeDataset ds;
    grid::DataSource source(&ds);
    grid.setColumns({grid::Column{.fieldName = QStringLiteral("ID")}});
    grid.setDataSource(&source);
    ds.open();
    form.resize(300, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 300000));
    EXPECT_GE(grid.model()->rowCount(), 10);  // the first screen is there at once
    EXPECT_LE(ds.produced, 2 * ui::DatasetModel::kPage);
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_LT(ds.produced, 100000);
}

}  // namespace

namespace {

TEST(DbGridTest, FooterKeyListsEditActionsEnabledStateAndAHintByColumn) {
    GridForm f(2);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    // A footer row under the cells, in the grid's own frame.
    const int before = f.grid->viewport()->height();
    f.grid->setFooterRowCount(1);
    f.grid->setFooterText(QStringLiteral("SUMMA"), QStringLiteral("301.50"));
    QWidget* footer = f.grid->findChild<QWidget*>(QStringLiteral("footer"));
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_LT(f.grid->viewport()->height(), before);
    EXPECT_EQ(footer->geometry().top(), f.grid->viewport()->geometry().bottom() + 1);
    EXPECT_EQ(f.grid->columns()[2].footer, QStringLiteral("301.50"));
    EXPECT_THROW(f.grid->setFooterText(QStringLiteral("NOPE"), QString()), core::Exception);
    f.grid->setFooterRowCount(0);
    EXPECT_FALSE(footer->isVisible());
    EXPECT_EQ(f.grid->viewport()->height(), before);

    // Names shown for stored keys; an unknown key shows nothing; editing stores the key.
    grid::Column& num = f.grid->column(1);
    num.pickList = {QStringLiteral("перший"), QStringLiteral("другий")};
    num.keyList = {QStringLiteral("Д-1"), QStringLiteral("Д-2")};
    f.grid->columnsChanged();
    QAbstractItemModel* m = f.grid->model();
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("перший"));
    EXPECT_EQ(m->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("другий"));
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    f.table.first();
    f.table.edit();
    f.table[QStringLiteral("NUM")].setValue(QStringLiteral("X"));
    f.table.post();
    EXPECT_EQ(m->index(0, 1).data().toString(), QString());
    f.grid->setCurrentIndex(m->index(0, 1));
    f.grid->edit(m->index(0, 1));
    auto* combo = f.grid->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    combo->setCurrentIndex(1);
    f.grid->setCurrentIndex(m->index(1, 1));  // leaving the cell commits the editor
    f.table.first();
    EXPECT_EQ(f.table[QStringLiteral("NUM")].asString(), QStringLiteral("Д-2"));

    // A plain pick list tells which of two entries reading alike the user chose.
    num.keyList.clear();
    num.pickList = {QStringLiteral("Д-1"), QStringLiteral("Д-1")};
    f.grid->columnsChanged();
    std::vector<std::pair<int, int>> choices;
    f.grid->onPickListChoice = [&](int column, int entry) { choices.emplace_back(column, entry); };
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.grid->setCurrentIndex(m->index(0, 1));
    f.grid->edit(m->index(0, 1));
    combo = f.grid->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    f.grid->setCurrentIndex(m->index(1, 1));
    EXPECT_EQ(choices, (std::vector<std::pair<int, int>>{{1, 1}}));
    f.table.first();
    EXPECT_EQ(f.table[QStringLiteral("NUM")].asString(), QStringLiteral("Д-1"));
    f.grid->onPickListChoice = {};

    // Update only: cells edit, the grid's keys neither append, insert nor delete.
    f.grid->setEditActions(grid::GridView::Update);
    EXPECT_TRUE(m->flags(m->index(0, 2)).testFlag(Qt::ItemIsEditable));
    f.grid->setFocus();
    f.table.last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    QTest::keyClick(f.grid, Qt::Key_Insert);
    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
    EXPECT_EQ(f.table.recordCount(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
    f.grid->setEditActions(grid::GridView::Insert);
    EXPECT_FALSE(m->flags(m->index(0, 2)).testFlag(Qt::ItemIsEditable));

    f.grid->setGridEnabled(false);
    EXPECT_FALSE(f.grid->isEnabled());
    f.grid->setGridEnabled(true);
    EXPECT_TRUE(f.grid->isEnabled());

    // The hint of the column under the mouse.
    std::vector<int> seen;
    f.grid->onMouseMove = [&](int column) {
        seen.push_back(column);
        f.grid->setHint(column == 2 ? QStringLiteral("сума") : QString());
    };
    const QPoint overSum(f.grid->columnViewportPosition(2) + 5, 5);
    QTest::mouseMove(f.grid->viewport(), overSum);
    QTest::mouseMove(f.grid->viewport(), QPoint(f.grid->columnViewportPosition(0) + 5, 5));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], 2);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(f.grid->mouseMovedOver(2), QStringLiteral("сума"));
    EXPECT_EQ(f.grid->hint(), QStringLiteral("сума"));
}

}  // namespace
