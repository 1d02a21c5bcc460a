// The items of a precious-metal act in a real grid: two-row titles, the rows of the contracts just
// added in white against the act's others in grey, and an assay typed by hand in bold red.

#include <gtest/gtest.h>

#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ActRows.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "tests/support/GridKeys.h"
#include "u_Act.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// With TOLV_GRAB naming a folder, the window is saved there as a picture to be looked at.
void grab(QWidget& window, const char* file) {
    // Without the variable nothing is written, so ordinary runs leave no pictures behind.
    if (qEnvironmentVariableIsSet("TOLV_GRAB"))
        window.grab().save(qEnvironmentVariable("TOLV_GRAB") + u'/' + QString::fromLatin1(file));
}

// The act dialog's items grid in a window of its own, as the act window names them.
struct ItemsWindow {
    explicit ItemsWindow(int height) {
        window.setObjectName(QStringLiteral("TFActForm"));
        // The window is the grid's Qt parent and deletes it, so the raw pointer is never deleted
        // by hand.
        grid = new ui::DbGrid(grid::GridKind::Eh, &window);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        grid->setDataSource(&source);
        new QVBoxLayout(&window);
        window.layout()->addWidget(grid);
        window.resize(1400, height);
    }
    QWidget window;
    grid::DataSource source;
    ui::DbGrid* grid = nullptr;
};

// Adds nothing to ActSuite; it gives the grid tests a suite name of their own.
class ActItemsGridTest : public ActSuite {};

// One contract is saved into the act and read back, then a second is added to the open list, so
// the grid shows stored and newly added rows side by side.
TEST_F(ActItemsGridTest, AddedContractsStandOutAndATypedAssayIsRedAndBold) {
    // Weight and gem weight vary from ring to ring, while the assay is 585 for all, so any
    // difference in the assay cells comes from what is typed.
    const auto ring = [&](double weight, double gems) {
        return Item{.name = QStringLiteral("Каблучка"),
                    .depositSum = 90000,
                    .weight = weight,
                    .weightGem = gems,
                    .tariff = world().tariff585,
                    .probName = QStringLiteral("585"),
                    .pricePerGram = 15000};
    };
    // Two stored items fill rows 0 and 1, and the single added one becomes row 2; the checks below
    // rely on these positions.
    const PledgeIds stored =
        newPledge(world(), {.type = world().gold, .items = {ring(4.0, 0), ring(6.2, 1.1)}});
    const PledgeIds added = newPledge(world(), {.type = world().gold, .items = {ring(10.0, 2.0)}});
    const int act = newActRow(world(), world().gold, day(1, 4));
    AccrualsCacher cache;
    {
        // Created with -1 in place of an act's id; the rows get their act only when saveSubjs() is
        // given one. The block ends this list's life before the act is loaded into another.
        auto first = ActSubjs::scCreate(-1, world().gold, day(1, 4), &cache, transaction.get());
        first->open();
        first->addSubjFromContrs({stored.contract});
        first->saveSubjs(act);
        // Commits the saved items before the second list reads the act through the same
        // transaction object.
        commit();
    }

    ItemsWindow items(260);
    QWidget& window = items.window;
    ui::DbGrid* grid = items.grid;
    // This list is given the real act id, and loadFromDB() is called before open() to bring in the
    // two stored items. The added contract follows after binding, so the grid is already attached
    // when row 2 appears.
    auto list = ActSubjs::scCreate(act, world().gold, day(1, 4), &cache, transaction.get());
    list->loadFromDB();
    list->open();
    list->bindGridEh(grid);
    list->addSubjFromContrs({added.contract});
    window.show();
    // The keys and focus changes below need a window that is really on screen, hence the
    // assertion. The limit is in milliseconds, five minutes in all, and the wait ends as soon as
    // the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 300000));

    // Gives the position of the field among the grid's columns, or -1 when it has none. It serves
    // as a model column too.
    const auto columnOf = [&](const char* field) {
        for (int c = 0; c < static_cast<int>(grid->columns().size()); ++c)
            if (grid->columns()[c].fieldName == QLatin1String(field)) return c;
        return -1;
    };
    const int assay = columnOf("PROBE_NAME");
    ASSERT_GE(assay, 0);
    EXPECT_EQ(grid->model()->columnCount(), 24);
    EXPECT_TRUE(
        grid->model()->headerData(assay, Qt::Horizontal).toString().contains(QStringLiteral("Проба")));

    const auto background = [&](int row) {
        return grid->model()->index(row, columnOf("NAME")).data(Qt::BackgroundRole).value<QColor>();
    };
    // Rows 0 and 1 came from the stored act and are grey; row 2 was added in this session and is
    // white.
    EXPECT_EQ(background(0), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_EQ(background(1), QColor(0xE3, 0xE3, 0xE3));
    EXPECT_EQ(background(2), QColor(Qt::white));

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, assay));
    EXPECT_EQ(grid->selectedField(), QStringLiteral("PROBE_NAME"));
    // The key goes to the grid, not to an editor: typing on the current cell opens the editor with
    // that character as its first text.
    QTest::keyClick(grid, Qt::Key_9);
    // Once editing starts, the focus inside the grid is on the editor. The cast gives null for any
    // other widget, which the next line checks.
    auto* editor = qobject_cast<QLineEdit*>(grid->focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("9"));
    // Leaving the cell takes what was typed.
    grid->setCurrentIndex(grid->model()->index(2, columnOf("NAME")));
    // Ends the row's edit, so the values read next are the posted ones and not text still pending.
    list->getDataSet()->checkBrowseMode();
    EXPECT_EQ(list->getDataSet()->fieldByName(QStringLiteral("PROBE_NAME")).asString(), QStringLiteral("9"));
    // An assay typed by hand is text alone: the link to a listed assay is cleared.
    EXPECT_TRUE(list->getDataSet()->fieldByName(QStringLiteral("ID_PROBE")).isNull());
    const QModelIndex typed = grid->model()->index(2, assay);
    EXPECT_EQ(typed.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(typed.data(Qt::FontRole).value<QFont>().bold());
    // Row 0 still holds 585, so the bold type belongs to the typed cell and not to the whole
    // column.
    EXPECT_FALSE(grid->model()->index(0, assay).data(Qt::FontRole).value<QFont>().bold());
    // Moves the current cell off the typed row, and the short wait lets the grid repaint before
    // the picture is taken.
    grid->setCurrentIndex(grid->model()->index(0, columnOf("CONTRACT_NUM")));
    QTest::qWait(50);
    grab(window, "act-items.png");
}

// A slipped decimal point typed in the grid: the box tells it, the cell keeps the weight before, and the
// net weight and valuation stay the row's.
TEST_F(ActItemsGridTest, AWeightTypedTenThousandTimesTooLargeIsRefusedInTheCell) {
    const PledgeIds p = newPledge(world(), {.type = world().gold,
                                            .items = {Item{.name = QStringLiteral("Ланцюжок"),
                                                           .depositSum = 90000,
                                                           .weight = 20.0,
                                                           .weightGem = 0,
                                                           .tariff = world().tariff585,
                                                           .probName = QStringLiteral("585"),
                                                           .pricePerGram = 15000}}});
    AccrualsCacher cache;
    ItemsWindow items(200);
    QWidget& window = items.window;
    ui::DbGrid* grid = items.grid;
    auto list = ActSubjs::scCreate(-1, world().gold, day(1, 4), &cache, transaction.get());
    list->open();
    list->bindGridEh(grid);
    list->addSubjFromContrs({p.contract});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 300000));
    // Scripted boxes stand in for real ones, which would wait for a person to close them, and keep
    // the texts for the checks below.
    ui::ScriptedDialogs boxes;
    const ui::ScopedDialogs scope(&boxes);
    int weightAll = -1;
    for (int c = 0; c < static_cast<int>(grid->columns().size()); ++c)
        if (grid->columns()[c].fieldName == QLatin1String("WEIGHT_ALL")) weightAll = c;
    ASSERT_GE(weightAll, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, weightAll));
    QTest::keyClick(grid, Qt::Key_2);
    auto* editor = qobject_cast<QLineEdit*>(grid->focusWidget());
    ASSERT_NE(editor, nullptr);
    // The first digit went to the grid and opened the editor; the rest go to the editor itself,
    // making 200000 out of 2 and five zeros.
    QTest::keyClicks(editor, QStringLiteral("00000"));
    EXPECT_EQ(editor->text(), QStringLiteral("200000"));
    // Leaving the cell takes what was typed.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    list->getDataSet()->checkBrowseMode();
    // Exactly one box, asserted because the next check reads the first entry.
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The valuation is weight times price: 200000 x 15000 = 3000000000, beyond the largest 32-bit
    // integer, 2147483647. With two decimals that limit reads 21 474 836,47, the figure told in
    // the box.
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("21 474 836,47")))
        << boxes.shown[0].text.toStdString();
    data::Dataset& ds = *list->getDataSet();
    EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("WEIGHT_ALL")).asFloat(), 20.0);
    // The gems weigh 0, so the net weight equals the full weight and must stay at 20 along with
    // it.
    EXPECT_DOUBLE_EQ(ds.fieldByName(QStringLiteral("WEIGHT")).asFloat(), 20.0);
    // 20.0 x 15000 = 300000, the valuation from before the refused weight.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("TO_SALE_SUM")).asInteger(), 300000);
    EXPECT_EQ(grid->model()->index(0, weightAll).data().toString().remove(u' ').left(2),
              QStringLiteral("20"));
    grab(window, "act-items-refused-weight.png");
}

// What the act's cells take: a count of pieces from 1, a price and a weight of gems never below zero; a text
// refused is told naming the column and quoting what was typed, and the cell keeps what it held.
TEST_F(ActItemsGridTest, ACountAboveZeroAndPricesAndWeightsNotBelowIt) {
    const PledgeIds p = newPledge(world(), {.type = world().gold,
                                            .items = {Item{.name = QStringLiteral("Ланцюжок"),
                                                           .depositSum = 90000,
                                                           .weight = 20.0,
                                                           .weightGem = 2.0,
                                                           .tariff = world().tariff585,
                                                           .probName = QStringLiteral("585"),
                                                           .pricePerGram = 15000}}});
    AccrualsCacher cache;
    ItemsWindow items(200);
    ui::DbGrid* grid = items.grid;
    auto list = ActSubjs::scCreate(-1, world().gold, day(1, 4), &cache, transaction.get());
    list->open();
    list->bindGridEh(grid);
    list->addSubjFromContrs({p.contract});
    items.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&items.window, 300000));
    ui::ScriptedDialogs boxes;
    const ui::ScopedDialogs scope(&boxes);
    // Each case gives the text typed, the box expected and what the cell shows afterwards. Zero
    // and a negative count are refused with different texts: 0 falls outside the range from 1,
    // while -5 is told as negative.
    const struct {
        const char* field;
        const char* typed;
        const char16_t* told;  // null: taken
        const char* held;
    } cases[] = {
        {"QUANTITY", "0", u"Значение «0» в поле «Акт Кол-во» вне допустимого диапазона (1 .. 2147483647)",
         "1"},
        {"QUANTITY", "-5", u"Значение «-5» в поле «Акт Кол-во» не может быть отрицательным", "1"},
        {"QUANTITY", "3", nullptr, "3"},
        {"PRICE_PER_GRAM", "-5", u"Значение «-5» в поле «Акт Цена за 1 г» не может быть отрицательным",
         "150.00"},
        {"WEIGHT_GEM", "-1", u"Значение «-1» в поле «Акт вес б/ц» не может быть отрицательным", "2.00"},
    };
    // The cases share one row and run in order, so what one leaves the next one finds: the count
    // is 1 through both refusals and becomes 3 only in the third case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        int column = -1;
        // The position among the grid's columns is turned into the model's column by
        // modelColumn(), as the cell is addressed through the model.
        for (int g = 0; g < static_cast<int>(grid->columns().size()); ++g)
            if (grid->columns()[g].fieldName == QLatin1String(c.field))
                column = grid->datasetModel()->modelColumn(g);
        ASSERT_GE(column, 0);
        // Emptied for each case, so a box from the case before cannot be taken for this one's.
        boxes.shown.clear();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        tolvtest::typeIntoCell(*grid, QString::fromLatin1(c.typed));
        tolvtest::enterInCell(*grid);
        list->getDataSet()->checkBrowseMode();
        // The whole list of boxes is compared: a value that is taken must raise none, a refused
        // one exactly the one expected.
        EXPECT_EQ(boxes.texts(), c.told ? QStringList{QString::fromUtf16(c.told)} : QStringList());
        // Spaces are dropped before comparing. Prices are kept in hundredths, so the untouched
        // 15000 reads 150.00.
        EXPECT_EQ(grid->model()->index(0, column).data().toString().remove(u' '),
                  QString::fromLatin1(c.held));
    }
}

}  // namespace
