// A grid's column over a lookup field, worked by keys and clicks as a user works it: the cell opens a
// drop-down of the lookup's list (a typed letter, Space, F2, Enter, a double click, Alt+Down), a pick sets
// the key field behind it, and a row left without that key is refused naming the column the user sees.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QScopeGuard>
#include <QTest>

#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/support/GridKeys.h"

namespace {

// Pledges with a number and a kind, the kind's key hidden behind the kind's name.
struct KindsForm {
    QWidget form;
    ui::DbGrid* grid;
    data::MemTable kinds;
    data::MemTable table;
    grid::DataSource source{&table};

    KindsForm() {
        kinds.addField(QStringLiteral("ID"), data::DataType::Integer);
        kinds.addField(QStringLiteral("NAME"), data::DataType::String, 80);
        kinds.open();
        for (auto [id, name] : {std::pair{1, u"Золото"}, std::pair{2, u"Срібло"}, std::pair{3, u"Платина"},
                                std::pair{4, u"Срібло"}}) {
            kinds.append();
            kinds[QStringLiteral("ID")].setValue(id);
            kinds[QStringLiteral("NAME")].setValue(QString::fromUtf16(name));
            kinds.post();
        }
        table.addField(QStringLiteral("NUM"), data::DataType::String, 20)->setRequired(true);
        table.addField(QStringLiteral("KIND_ID"), data::DataType::Integer)->setRequired(true);
        table.addField(QStringLiteral("KIND"), data::DataType::String, 80, data::FieldKind::Lookup)
            ->setLookup(&kinds, QStringLiteral("KIND_ID"), QStringLiteral("ID"), QStringLiteral("NAME"));
        table.open();
        for (auto [num, kind] : {std::pair{u"А-1", 1}, std::pair{u"А-2", 3}}) {
            table.append();
            table[QStringLiteral("NUM")].setValue(QString::fromUtf16(num));
            table[QStringLiteral("KIND_ID")].setValue(kind);
            table.post();
        }
        table.first();
        grid = new ui::DbGrid(grid::GridKind::Eh, &form);
        grid->setColumns(
            {{.fieldName = QStringLiteral("NUM"), .width = 80, .title = QStringLiteral("Номер")},
             {.fieldName = QStringLiteral("KIND"), .width = 120, .title = QStringLiteral("Вид")}});
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setDataSource(&source);
        grid->resize(300, 200);
        form.resize(320, 220);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 300000));
        grid->setFocus();
    }
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    void clickCell(int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    }
    QComboBox* editor() const { return qobject_cast<QComboBox*>(grid->indexWidget(grid->currentIndex())); }
    void type(const QString& text) { tolvtest::typeIntoCell(*grid, text); }
    void enter() { tolvtest::enterInCell(*grid); }
    QString rows() {
        QStringList out;
        const data::Bookmark at = table.bookmark();
        for (table.first(); !table.eof(); table.next())
            out << table[QStringLiteral("NUM")].asString() + u':' +
                       table[QStringLiteral("KIND_ID")].asString();
        table.gotoBookmark(at);
        return out.join(u' ');
    }
};

// A new row takes its kind by typed letters, an existing one changes it by F2 and the arrow keys, by
// Alt+Down and the list, and by a double click; each pick stores the key of the entry chosen, the second
// of two that read alike too.
TEST(DbGridLookupTest, ALookupCellIsPickedFromItsListAndStoresTheKeyBehindIt) {
    KindsForm f;
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    EXPECT_TRUE(f.grid->model()->flags(f.cell(0, 1)).testFlag(Qt::ItemIsEditable));

    f.table.last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    ASSERT_EQ(f.table.state(), data::DatasetState::Insert);
    f.type(QStringLiteral("Б-7"));
    f.enter();
    QTest::keyClick(f.grid, Qt::Key_Right);
    ASSERT_EQ(f.grid->currentIndex().column(), 1);
    f.type(QStringLiteral("П"));
    ASSERT_NE(f.editor(), nullptr) << "a typed letter opens the list";
    EXPECT_EQ(f.editor()->currentText(), QStringLiteral("Платина"));
    f.enter();
    f.clickCell(0, 0);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
    EXPECT_EQ(f.rows(), QStringLiteral("А-1:1 А-2:3 Б-7:3"));

    // F2, Alt+Down and the arrow keys in the list.
    f.clickCell(0, 1);
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_EQ(f.editor()->currentText(), QStringLiteral("Золото"));
    QTest::keyClick(f.editor(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f.editor()->view()->isVisible());
    QTest::keyClick(f.editor()->view(), Qt::Key_Down);
    QTest::keyClick(f.editor()->view(), Qt::Key_Return);
    f.enter();
    EXPECT_EQ(f.table[QStringLiteral("KIND")].asString(), QStringLiteral("Срібло"));

    // Alt+Down shows the list; its last entry reads as the second and is a kind of its own.
    f.clickCell(1, 1);
    QTest::keyClick(f.grid, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(f.editor(), nullptr);
    QAbstractItemView* list = f.editor()->view();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(f.editor()->count(), 4);
    list->setCurrentIndex(list->model()->index(3, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    f.enter();

    // A double click opens the list too; Enter keeps the entry shown.
    const QPoint third = f.grid->visualRect(f.cell(2, 1)).center();
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, third);
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_EQ(f.editor()->currentText(), QStringLiteral("Платина"));
    f.enter();
    f.clickCell(0, 0);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(f.rows(), QStringLiteral("А-1:2 А-2:4 Б-7:3"));

    // A key no field can take makes the cell read-only.
    f.table[QStringLiteral("KIND_ID")].setReadOnly(true);
    EXPECT_FALSE(f.grid->model()->flags(f.cell(0, 1)).testFlag(Qt::ItemIsEditable));
}

// A row left without its hidden key is refused naming the column of the lookup the user picks it in, in
// the interface language; the row stays, and a pick lets it go.
TEST(DbGridLookupTest, AMissingHiddenKeyIsToldByItsLookupsTitle) {
    const auto russianAgain = qScopeGuard([] { ui::Translations::setLanguage(ui::kLanguageRussian); });
    const struct {
        int language;
        const char16_t* missing;
    } cases[] = {
        {ui::kLanguageRussian, u"Значение в поле «Вид» не задано"},
        {ui::kLanguageUkrainian, u"Значення у полі «Вид» не задано"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        KindsForm f;
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(&dialogs);
        EXPECT_EQ(f.grid->titleOf(QStringLiteral("KIND_ID")), QStringLiteral("Вид"));
        f.table.last();
        QTest::keyClick(f.grid, Qt::Key_Down);
        f.type(QStringLiteral("Б-8"));
        f.enter();
        f.clickCell(0, 0);
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf16(c.missing)});
        EXPECT_EQ(f.table.state(), data::DatasetState::Insert);
        QTest::keyClick(f.grid, Qt::Key_Right);
        QTest::keyClick(f.grid, Qt::Key_Space);
        ASSERT_NE(f.editor(), nullptr) << "Space opens the list";
        ASSERT_TRUE(f.editor()->view()->isVisible());
        QTest::keyClick(f.editor()->view(), Qt::Key_Home);
        QTest::keyClick(f.editor()->view(), Qt::Key_Return);
        f.enter();
        f.clickCell(0, 0);
        EXPECT_EQ(f.rows(), QStringLiteral("А-1:1 А-2:3 Б-8:1"));
    }
}

// An entry picked in the list (a typed letter, Alt+Down, Enter) leaves its row on each key that moves between
// rows, as every other cell does, and the row keeps the entry picked: inside the closed list those keys
// would have picked its neighbour instead.
TEST(DbGridLookupTest, APickedEntryLeavesItsRowOnTheKeysThatMoveBetweenRows) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int arrives;
    } cases[] = {
        {.name = "Up", .key = Qt::Key_Up, .modifiers = {}, .from = 1, .arrives = 0},
        {.name = "PgUp", .key = Qt::Key_PageUp, .modifiers = {}, .from = 1, .arrives = 0},
        {.name = "Ctrl+Home", .key = Qt::Key_Home, .modifiers = Qt::ControlModifier, .from = 1, .arrives = 0},
        {.name = "Down", .key = Qt::Key_Down, .modifiers = {}, .from = 0, .arrives = 1},
        {.name = "PgDn", .key = Qt::Key_PageDown, .modifiers = {}, .from = 0, .arrives = 1},
        {.name = "Ctrl+End", .key = Qt::Key_End, .modifiers = Qt::ControlModifier, .from = 0, .arrives = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KindsForm f;
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(&dialogs);
        f.clickCell(c.from, 1);
        // The entry reading «Срібло» after the row's own: from «Золото» the first of the two, which Down
        // would leave for «Платина»; from «Платина» the last, which Up would leave for «Платина».
        f.type(QStringLiteral("С"));
        ASSERT_NE(f.editor(), nullptr);
        QTest::keyClick(f.editor(), Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = f.editor()->view();
        ASSERT_TRUE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_FALSE(list->isVisible());
        ASSERT_EQ(f.editor()->currentText(), QStringLiteral("Срібло"));
        QTest::keyClick(f.editor(), c.key, c.modifiers);
        EXPECT_EQ(f.editor(), nullptr) << "the cell is left";
        EXPECT_EQ(f.grid->currentIndex().row(), c.arrives);
        EXPECT_EQ(f.table.state(), data::DatasetState::Browse);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(f.rows(), c.from == 0 ? QStringLiteral("А-1:2 А-2:3") : QStringLiteral("А-1:1 А-2:4"));
    }
}

// A lookup's list, and a pick list, is as wide as its longest entry, however narrow its column.
TEST(DbGridLookupTest, AListIsAsWideAsItsLongestEntry) {
    KindsForm f;
    const QString longest = QStringLiteral("Ювелірні вироби з дорогоцінних металів та каміння");
    f.kinds.append();
    f.kinds[QStringLiteral("ID")].setValue(5);
    f.kinds[QStringLiteral("NAME")].setValue(longest);
    f.kinds.post();
    f.grid->setColumns({{.fieldName = QStringLiteral("NUM"), .width = 80, .title = QStringLiteral("Номер")},
                        {.fieldName = QStringLiteral("KIND"), .width = 60, .title = QStringLiteral("Вид")},
                        {.fieldName = QStringLiteral("NUM"),
                         .width = 60,
                         .title = QStringLiteral("Номер зі списку"),
                         .pickList = {QStringLiteral("А-1"), longest}}});
    for (const int column : {1, 2}) {
        SCOPED_TRACE(column);
        f.clickCell(0, column);
        QTest::keyClick(f.grid, Qt::Key_Down, Qt::AltModifier);
        ASSERT_NE(f.editor(), nullptr);
        QAbstractItemView* list = f.editor()->view();
        ASSERT_TRUE(list->isVisible());
        EXPECT_GT(list->width(), list->fontMetrics().horizontalAdvance(longest));
        f.editor()->hidePopup();
        QTest::keyClick(f.editor(), Qt::Key_Escape);
    }
}

}  // namespace
