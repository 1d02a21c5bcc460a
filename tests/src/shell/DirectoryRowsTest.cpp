// The main window's directories whose handlers write the row they store (its article number, its key, its
// defaults, the texts of a template) worked as a user works them over the demo database: a new row typed,
// a click on another row, OK; a service type charges name and one without its article number.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Book.h"
#include "SettingsUnit.h"
#include "f_DirFilial.h"
#include "f_Main.h"
#include "kv_FbQueryGod.h"
#include "platform/data/Dataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/GridKeys.h"

namespace {

QString rowsText(const QString& sql) {
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    QStringList rows;
    for (; !q->eof(); q->next()) {
        QStringList values;
        for (int i = 0; i < q->fieldCount(); ++i)
            values << q->field(i)->fieldName() + u'=' + q->field(i)->asString();
        rows << values.join(u';');
    }
    return rows.join(u'\n');
}

int count(const QString& sql) {
    return rowsText(QStringLiteral("select count(*) as N from ") + sql).section(u'=', 1).toInt();
}

// Types the text into the cell of the field in the current row as a user does: the cell's editor opened,
// the text typed (a pick list's name chosen) and Enter.
void typeInto(ui::DbGrid& grid, const QString& fieldName, const QString& typed) {
    int column = -1;
    for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g) {
        if (grid.columns()[g].fieldName == fieldName) column = grid.datasetModel()->modelColumn(g);
    }
    ASSERT_GE(column, 0) << fieldName.toStdString();
    const QModelIndex cell = grid.model()->index(grid.dataSet()->recNo() - 1, column);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QWidget* editor = grid.indexWidget(cell);
    ASSERT_NE(editor, nullptr) << fieldName.toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentText(typed);
    } else {
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        line->insert(typed);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text stands for a box's tick: Space in its cell.
const QString kTick = QStringLiteral("␣");

// The model column of the field's first column; -1 when none shows it.
int columnOf(const ui::DbGrid& grid, const QString& fieldName) {
    for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g) {
        if (grid.columns()[g].fieldName == fieldName) return grid.datasetModel()->modelColumn(g);
    }
    return -1;
}

// A click on the cell of the field in the row, scrolled into sight first.
void clickCell(ui::DbGrid& grid, int row, const QString& fieldName) {
    const int column = columnOf(grid, fieldName);
    ASSERT_GE(column, 0) << fieldName.toStdString();
    const QModelIndex cell = grid.model()->index(row, column);
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

// The keys a user presses in the cell of the field in the current row: a click on the cell, the text
// typed (which opens its editor, a drop-down's list too, where the letters pick the entry starting so),
// Enter; or Space in a box's cell.
void keysInto(ui::DbGrid& grid, const QString& fieldName, const QString& keys) {
    clickCell(grid, grid.currentIndex().row(), fieldName);
    if (keys == kTick) {
        QTest::keyClick(&grid, Qt::Key_Space);
        return;
    }
    tolvtest::typeIntoCell(grid, keys);
    tolvtest::enterInCell(grid);
}

// The rows that look chosen: those of the grid's selection.
QSet<int> chosenRows(const ui::DbGrid& grid) {
    QSet<int> rows;
    for (const QModelIndex& index : grid.selectionModel()->selectedIndexes()) rows.insert(index.row());
    return rows;
}

void clickRow(ui::DbGrid& grid, int row) {
    const QModelIndex cell = grid.model()->index(row, std::max(0, grid.currentIndex().column()));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

class DirectoryRowsTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        makeWindow();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
    }
    void TearDown() override {
        main->NLang_rus->trigger();
        MainWindowFixture::TearDown();
    }
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        a->setEnabled(true);
        a->trigger();
    }
    // Opens the directory of the main window's action, as its menu item does.
    std::function<void()> action(const char* name) {
        return [this, name] { trigger(name); };
    }
    // Opens the tariff scale by sum or by days from the settings, as its button does.
    static std::function<void()> scale(bool days) {
        return [days] {
            TolvMain::TSettingsForm settings;
            (days ? settings.rb_DaysPercCalc : settings.rb_SumPercCalc)->click();
            settings.btn_TariffScale->click();
        };
    }
    // Rows of the tariff scales, by sum (SUM_FROM, PERC, MIN_ACCRUAL_DAYS, PENALTY_PERC, STORAGE_TYPE,
    // STORAGE_VAL, MIN_STORAGE_DAYS) and by days (DAYS, CREDIT_PERC and the same), seen by the window.
    void addScaleRows(std::initializer_list<QString> bySum, std::initializer_list<QString> byDays) {
        QStringList statements;
        for (const QString& values : bySum)
            statements << QStringLiteral(
                              "insert into AUTO_PERC_SUM (SUM_FROM, PERC, MIN_ACCRUAL_DAYS, PENALTY_PERC, "
                              "STORAGE_TYPE, STORAGE_VAL, MIN_STORAGE_DAYS) values (%1)")
                              .arg(values);
        for (const QString& values : byDays)
            statements << QStringLiteral(
                              "insert into AUTO_PERC_DAYS (DAYS, CREDIT_PERC, PERC, MIN_ACCRUAL_DAYS, "
                              "PENALTY_PERC, STORAGE_TYPE, STORAGE_VAL, MIN_STORAGE_DAYS) values (%1)")
                              .arg(values);
        tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")), statements);
        main->reconnectAt(0);
    }
};

// One cell as the user gives it: its field and the keys typed in it.
struct Cell {
    const char* field;
    const char* keys;
};

// One directory or editing grid as the test works it: how it opens, its table and key, the cells of a new
// row in the order typed, the condition the new row's stored columns meet, and a cell of the first row
// typed again, left by the Down key, with the condition that row then meets.
struct Directory {
    const char* name;
    std::function<void()> open;
    const char* table;
    const char* key;
    std::vector<Cell> cells;
    const char* storedWhole;
    Cell changed;
    const char* changedWhole;
    const char* firstTyped = nullptr;  // the field a new row starts in, when it matters
};

// The rows of the table but the one with the key, as stored.
QString otherRows(const QString& table, const char* key, const QString& except, const QString& upTo) {
    return rowsText(QStringLiteral("select * from %1 where %2 <> %3 and %2 <= %4 order by %2")
                        .arg(table, QString::fromLatin1(key), except, upTo));
}

// Every directory of «Справочники» with a grid, and every editing grid of the program that takes new rows,
// worked by keys and clicks: a new row typed (the columns of lookups picked from their lists by letters),
// a click on the first row, OK; then the first row's cell typed again and left by the Down key, OK. The
// new row is stored whole, the row typed again holds what was typed, and every other row stays as it was.
TEST_F(DirectoryRowsTest, ANewRowAndAClickOnAnotherRowKeepEveryRowAsTyped) {
    addScaleRows({QStringLiteral("0, 0.5, 7, 1, 1, 0, 0")}, {QStringLiteral("30, 80, 0.5, 7, 1, 1, 0, 0")});
    const Directory directories[] = {
        {"services «Дополнительные услуги»",
         action("a_AddServices"),
         "DIR_ADD_SERVICES",
         "ID",
         {{"NAME", "Сбор за оплату"}, {"ID_EVENT", "Операция погашения кредита"}, {"FORMULA", "OP_SUM*0.01"}},
         "NAME = 'Сбор за оплату' and ID_EVENT = 1 and FORMULA = 'OP_SUM*0.01' and IS_ACTIVE = 1 and "
         "ARTICLE_NUM = 93 and CODE is null",
         {"FORMULA", "25"},
         "FORMULA = '25'",
         "NAME"},
        {"order templates «Шаблоны ордеров»",
         action("A_WarrantesTypes"),
         "DIR_WARRANTES",
         "ID",
         {{"FOUNDATION", "Взнос на хранение"},
          {"OPERATION_SUBJECT", "Клиент"},
          {"ACCOUNT_NUMBER", "301"},
          {"W_TYPE_STR", "Р"}},
         "ACCOUNT_NUMBER = '301' and W_TYPE = 1 and CODE is null and ID in (select ID_REC from "
         "DIR_WARRANTES_LANGS where ID_LANG = 1 and FOUNDATION = 'Взнос на хранение' and OPERATION_SUBJECT = "
         "'Клиент')",
         {"ACCOUNT_NUMBER", "378"},
         "ACCOUNT_NUMBER = '378'"},
        {"users «Агенты»",
         action("AgentsBookAct"),
         "AGENTS",
         "AGENT_ID",
         {{"AGENT_NAME", "Ґудзь Олесь"},
          {"AG_GROUP", "А"},
          {"AGENT_LOGIN", "GUDZ"},
          {"AGENT_PASSWORD", "*******"},
          {"KASSIR_ID", "7"}},
         "AGENT_NAME = 'Ґудзь Олесь' and AGENT_LOGIN = 'GUDZ' and KASSIR_ID = '7' and GROUP_ID = 0 and "
         "AGENT_PASSWORD = '*******' and AGENT_ID > 0",
         {"KASSIR_ID", "5"},
         "KASSIR_ID = '5'"},
        {"storage places «Местонахождение залогов»",
         action("PlaceBookAct"),
         "PLACES",
         "PLACE_ID",
         {{"PLACE_NAME", "Сейф №2"}},
         "PLACE_NAME = 'Сейф №2'",
         {"PLACE_NAME", "Сейф №3"},
         "PLACE_NAME = 'Сейф №3'"},
        {"pledged-item names «Предметы залога»",
         action("A_SubectsBook"),
         "DEPOSIT_SUBJECTS",
         "ID",
         {{"S_NAME", "Планшет"}, {"ITEMS_COUNT", "1"}, {"DEPOSIT_TYPE_NAME", "Б"}},
         "NAME = 'Планшет' and ITEMS_COUNT = 1 and DEPOSIT_TYPE_ID = "
         "(select ID from DEPOSIT_TYPES where CODE = 'TECH')",
         {"DEPOSIT_TYPE_NAME", "Др"},
         "DEPOSIT_TYPE_ID = (select ID from DEPOSIT_TYPES where CODE = 'ELSE')"},
        {"passport issuers «Кем выдан паспорт»",
         action("A_PassportData"),
         "PASPORT_DATA",
         "ID",
         {{"DATA", "Оболонським РУ ГУ МВС України в м. Києві"}},
         "DATA = 'Оболонським РУ ГУ МВС України в м. Києві'",
         {"DATA", "Подільським РУ ГУ МВС України в м. Києві"},
         "DATA = 'Подільським РУ ГУ МВС України в м. Києві'"},
        {"metal kinds «Типы драг.металлов»",
         action("a_DragMeType"),
         "DIR_DRAGME_TYPE",
         "ID",
         {{"NAME", "Платина"}},
         "NAME = 'Платина'",
         {"NAME", "Паладій"},
         "NAME = 'Паладій'"},
        {"gold tariffs «Цены на драг.металлы»",
         action("A_GoldTariff"),
         "GOLD_TARIF",
         "ID",
         {{"ME_TYPE", "С"}, {"PROB_NAME", "875"}, {"PRICE_PER_GRAM", "25"}, {"DEPOSIT_PER_GRAM", "20"}},
         "PROB_NAME = '875' and PRICE_PER_GRAM = 2500 and DEPOSIT_PER_GRAM = 2000 and ID_ME_TYPE = "
         "(select ID from DIR_DRAGME_TYPE where NAME = 'Серебро')",
         {"ME_TYPE", "С"},
         "ID_ME_TYPE = (select ID from DIR_DRAGME_TYPE where NAME = 'Серебро')",
         "ME_TYPE"},
        {"clients (the picker's editor)",
         [this] { main->bt_Client->click(); },
         "CLIENTS",
         "CLIENT_ID",
         {{"CLIENT_NAME", "Гнатюк Олег"}, {"CLIENT_ADDRESS", "м. Київ, вул. Січових Стрільців, 5"}},
         "CLIENT_NAME = 'Гнатюк Олег' and CLIENT_ADDRESS = 'м. Київ, вул. Січових Стрільців, 5' and "
         "CLIENT_ID > 0",
         {"CLIENT_PHONE", "0441234567"},
         "CLIENT_PHONE = '0441234567'"},
        {"branches «Филиалы»",
         action("a_DirFilial"),
         "DIR_FILIAL",
         "ID",
         {{"NUMBER", "7"}, {"NAME", "Філія на Подолі"}},
         "NUMBER = 7 and NAME = 'Філія на Подолі' and IS_IMPORT = 0 and IS_CURENT = 0 and "
         "ORDER_NUM_AUTOINC = 1 and WNT_RECEIPT_NUM_AUTOINC = 1 and ACT_AUTOINC = 1",
         {"NAME", "Головний офіс"},
         "NAME = 'Головний офіс'"},
        {"tariff scale by sum (settings «Тарифная сетка»)",
         scale(false),
         "AUTO_PERC_SUM",
         "ID",
         {{"SUM_FROM", "5000"},
          {"PERC", "0.4"},
          {"MIN_ACCRUAL_DAYS", "5"},
          {"PENALTY_PERC", "1.5"},
          {"IS_PENAL_FROM_RET_SUM", "␣"},
          {"STORAGE_NAME", "От"},
          {"STORAGE_VAL", "0.1"},
          {"MIN_STORAGE_DAYS", "3"}},
         "SUM_FROM = 5000 and PERC = 0.4 and MIN_ACCRUAL_DAYS = 5 and IS_PERC_W_PEN_START = 0 and "
         "PENALTY_PERC = 1.5 and IS_PENAL_FROM_RET_SUM = 1 and STORAGE_TYPE = 2 and STORAGE_VAL = 0.1 and "
         "IS_STORAGE_START_W_PEN = 0 and MIN_STORAGE_DAYS = 3",
         {"STORAGE_NAME", "От"},
         "STORAGE_TYPE = 2"},
        {"tariff scale by days (settings «Тарифная сетка»)",
         scale(true),
         "AUTO_PERC_DAYS",
         "ID",
         {{"DAYS", "60"},
          {"CREDIT_PERC", "70"},
          {"PERC", "0.3"},
          {"MIN_ACCRUAL_DAYS", "5"},
          {"PENALTY_PERC", "1"},
          {"STORAGE_NAME", "Ф"},
          {"STORAGE_VAL", "2"},
          {"MIN_STORAGE_DAYS", "1"},
          {"IS_STORAGE_START_W_PEN", "␣"}},
         "DAYS = 60 and CREDIT_PERC = 70 and PERC = 0.3 and MIN_ACCRUAL_DAYS = 5 and PENALTY_PERC = 1 and "
         "IS_PERC_W_PEN_START = 0 and IS_PENAL_FROM_RET_SUM = 0 and STORAGE_TYPE = 1 and STORAGE_VAL = 2 and "
         "MIN_STORAGE_DAYS = 1 and IS_STORAGE_START_W_PEN = 1",
         {"MIN_ACCRUAL_DAYS", "9"},
         "MIN_ACCRUAL_DAYS = 9"},
    };
    QStringList walked;
    for (const Directory& d : directories) {
        SCOPED_TRACE(d.name);
        const QString table = QString::fromLatin1(d.table);
        const QString key = QString::fromLatin1(d.key);
        const QString maxKey =
            rowsText(QStringLiteral("select max(%1) as M from %2").arg(key, table)).section(u'=', 1);
        QString clicked;
        QString clickedBefore;
        std::map<QString, bool> shownBoxes;
        QString othersBefore;
        int columnsWalked = 0;
        const auto newRow = [&](ui::DbGrid& grid, data::Dataset& ds, QPushButton& ok) {
            ASSERT_TRUE(ds.active());
            ds.first();
            clicked = ds.fieldByName(key).asString();
            clickedBefore =
                rowsText(QStringLiteral("select * from %1 where %2 = %3").arg(table, key, clicked));
            othersBefore = otherRows(table, d.key, clicked, maxKey);
            ASSERT_FALSE(clickedBefore.isEmpty());
            grid.setFocus();
            clickRow(grid, grid.model()->rowCount() - 1);
            QTest::keyClick(&grid, Qt::Key_Down);
            ASSERT_EQ(ds.state(), data::DatasetState::Insert);
            if (d.firstTyped) {
                const int g = grid.datasetModel()->gridColumn(grid.currentIndex().column());
                ASSERT_GE(g, 0);
                EXPECT_EQ(grid.columns()[g].fieldName, QString::fromLatin1(d.firstTyped));
            }
            // What each box of the new row shows before the user touches it: the state it is stored with.
            for (int c = 0; c < grid.model()->columnCount(); ++c) {
                const grid::Column& column = grid.columns()[grid.datasetModel()->gridColumn(c)];
                if (!column.checkBox) continue;
                const bool typed = std::any_of(d.cells.begin(), d.cells.end(), [&](const Cell& cell) {
                    return column.fieldName == QLatin1String(cell.field);
                });
                if (typed) continue;
                shownBoxes[column.fieldName] =
                    grid.model()->index(grid.currentIndex().row(), c).data(Qt::CheckStateRole) == Qt::Checked;
            }
            for (const Cell& c : d.cells) {
                keysInto(grid, QString::fromLatin1(c.field), QString::fromUtf8(c.keys));
                ASSERT_EQ(ds.state(), data::DatasetState::Insert) << c.field;
                ++columnsWalked;
            }
            clickRow(grid, 0);
            EXPECT_EQ(ds.state(), data::DatasetState::Browse);
            EXPECT_EQ(ds.fieldByName(key).asString(), clicked);
            EXPECT_EQ(grid.currentIndex().row(), ds.recNo() - 1);
            ok.click();
        };
        QString changedKey;
        QString othersBeforeChange;
        const auto change = [&](ui::DbGrid& grid, data::Dataset& ds, QPushButton& ok) {
            grid.setFocus();
            clickCell(grid, 0, QString::fromLatin1(d.changed.field));
            changedKey = ds.fieldByName(key).asString();
            othersBeforeChange = otherRows(table, d.key, changedKey, QStringLiteral("2147483647"));
            tolvtest::typeIntoCell(grid, QString::fromUtf8(d.changed.keys));
            tolvtest::enterInCell(grid);
            QTest::keyClick(&grid, Qt::Key_Down);
            EXPECT_EQ(ds.state(), data::DatasetState::Browse);
            ok.click();
        };
        const auto work = [&](const std::function<void(ui::DbGrid&, data::Dataset&, QPushButton&)>& act) {
            if (table == QLatin1String("DIR_FILIAL")) {
                tolvtest::onModal<TolvMain::TFDirFilial>([&](TolvMain::TFDirFilial& form) {
                    act(*form.DBGridEh1, *form.DBGridEh1->dataSet(), *form.b_Ok);
                    // A walk that stopped half way leaves no window waiting.
                    if (form.isVisible()) form.Button2->click();
                });
            } else {
                tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                    // A list opened for picking is edited in the editor, as its mode switch allows.
                    if (form.showMode()) form.rg_ModeItem0->click();
                    act(*form.DBGrid1, *form.DataSource1.dataSet(), *form.btn_OK);
                    if (form.isVisible()) form.bt_Cancel->click();
                });
            }
            d.open();
        };
        work(newRow);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(rowsText(QStringLiteral("select * from %1 where %2 = %3").arg(table, key, clicked)),
                  clickedBefore);
        EXPECT_EQ(otherRows(table, d.key, clicked, maxKey), othersBefore);
        EXPECT_EQ(count(table + QStringLiteral(" where ") + QString::fromUtf8(d.storedWhole)), 1);
        for (const auto& [field, ticked] : shownBoxes) {
            EXPECT_EQ(rowsText(QStringLiteral("select %1 as V from %2 where ").arg(field, table) +
                               QString::fromUtf8(d.storedWhole)),
                      ticked ? QStringLiteral("V=1") : QStringLiteral("V=0"))
                << field.toStdString() << " as its box showed it";
        }

        boxes.shown.clear();
        work(change);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(table + QStringLiteral(" where %1 = %2 and ").arg(key, changedKey) +
                        QString::fromUtf8(d.changedWhole)),
                  1);
        EXPECT_EQ(otherRows(table, d.key, changedKey, QStringLiteral("2147483647")), othersBeforeChange);
        walked << QStringLiteral(
                      "| %1 | Down on the last row, %2 cells by keys (%3), a click on the first row, OK | "
                      "the first row's %4 typed again, Down, OK |")
                      .arg(QString::fromUtf8(d.name))
                      .arg(columnsWalked)
                      .arg([&] {
                          QStringList fields;
                          for (const Cell& c : d.cells) fields << QString::fromLatin1(c.field);
                          return fields.join(QStringLiteral(", "));
                      }())
                      .arg(QString::fromLatin1(d.changed.field));
        boxes.shown.clear();
    }
    // The table of what was walked, for the record.
    std::printf("%s\n", qPrintable(walked.join(u'\n')));
}

// An entry picked in the lookup cell of the field in the current row as a user picks it: a click on the cell,
// the letters typed (which open its drop-down on the entry starting so), Alt+Down and Enter in the list; the
// drop-down, still open on the entry picked.
QComboBox* pickIn(ui::DbGrid& grid, const QString& fieldName, const QString& letters) {
    clickCell(grid, grid.currentIndex().row(), fieldName);
    tolvtest::typeIntoCell(grid, letters);
    auto* combo = qobject_cast<QComboBox*>(grid.indexWidget(grid.currentIndex()));
    if (!combo) return nullptr;
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    return combo;
}

// The entry a lookup cell is given: the letters that pick it and the condition its stored key meets.
struct Pick {
    const char* letters;
    const char* stored;
};

// Every directory with a lookup column, worked as a user works it: a new row's cells typed, its lookup picked
// from the list (a letter, Alt+Down, Enter), then a key that moves between rows, once for each such key:
// Up, PgUp and Ctrl+Home from a row added at the end, Down, PgDn and Ctrl+End from one inserted before the
// first. Each row leaves for another and is stored with the entry picked, which inside the closed list the
// key would have changed (an entry the key would leave: not the list's first for the keys up, not its last
// for the keys down).
TEST_F(DirectoryRowsTest, APickedEntryIsStoredWhicheverKeyLeavesItsRow) {
    addScaleRows({QStringLiteral("0, 0.5, 7, 1, 1, 0, 0")}, {QStringLiteral("30, 80, 0.5, 7, 1, 1, 0, 0")});
    const struct {
        const char* name;
        std::function<void()> open;
        const char* table;
        std::vector<Cell> cells;  // "%1" stands for the row's number
        const char* row;          // the condition that finds the row by its number
        const char* lookup;
        Pick up;
        Pick down;
    } directories[] = {
        {.name = "order templates «Шаблоны ордеров»",
         .open = action("A_WarrantesTypes"),
         .table = "DIR_WARRANTES",
         .cells = {{"FOUNDATION", "Взнос на хранение"},
                   {"OPERATION_SUBJECT", "Клиент"},
                   {"ACCOUNT_NUMBER", "30%1"}},
         .row = "ACCOUNT_NUMBER = '30%1'",
         .lookup = "W_TYPE_STR",
         .up = {"Р", "W_TYPE = 1"},
         .down = {"П", "W_TYPE = 0"}},
        {.name = "users «Агенты»",
         .open = action("AgentsBookAct"),
         .table = "AGENTS",
         .cells = {{"AGENT_NAME", "Ґудзь Олесь %1"},
                   {"AGENT_LOGIN", "GUDZ%1"},
                   {"AGENT_PASSWORD", "*******"}},
         .row = "AGENT_LOGIN = 'GUDZ%1'",
         .lookup = "AG_GROUP",
         .up = {"М", "GROUP_ID = 1"},
         .down = {"А", "GROUP_ID = 0"}},
        {.name = "pledged-item names «Предметы залога»",
         .open = action("A_SubectsBook"),
         .table = "DEPOSIT_SUBJECTS",
         .cells = {{"S_NAME", "Планшет %1"}, {"ITEMS_COUNT", "1"}},
         .row = "NAME = 'Планшет %1'",
         .lookup = "DEPOSIT_TYPE_NAME",
         .up = {"Др", "DEPOSIT_TYPE_ID = (select ID from DEPOSIT_TYPES where CODE = 'ELSE')"},
         .down = {"Б", "DEPOSIT_TYPE_ID = (select ID from DEPOSIT_TYPES where CODE = 'TECH')"}},
        {.name = "gold tariffs «Цены на драг.металлы»",
         .open = action("A_GoldTariff"),
         .table = "GOLD_TARIF",
         .cells = {{"PROB_NAME", "87%1"}, {"PRICE_PER_GRAM", "25"}, {"DEPOSIT_PER_GRAM", "20"}},
         .row = "PROB_NAME = '87%1'",
         .lookup = "ME_TYPE",
         .up = {"С", "ID_ME_TYPE = (select ID from DIR_DRAGME_TYPE where NAME = 'Серебро')"},
         .down = {"З", "ID_ME_TYPE = (select ID from DIR_DRAGME_TYPE where NAME = 'Золото')"}},
        {.name = "tariff scale by sum (settings «Тарифная сетка»)",
         .open = scale(false),
         .table = "AUTO_PERC_SUM",
         .cells = {{"SUM_FROM", "500%1"},
                   {"PERC", "0.4"},
                   {"MIN_ACCRUAL_DAYS", "5"},
                   {"PENALTY_PERC", "1.5"},
                   {"STORAGE_VAL", "0.1"},
                   {"MIN_STORAGE_DAYS", "3"}},
         .row = "SUM_FROM = 500%1",
         .lookup = "STORAGE_NAME",
         .up = {"От", "STORAGE_TYPE = 2"},
         .down = {"От", "STORAGE_TYPE = 2"}},
        {.name = "tariff scale by days (settings «Тарифная сетка»)",
         .open = scale(true),
         .table = "AUTO_PERC_DAYS",
         .cells = {{"DAYS", "6%1"},
                   {"CREDIT_PERC", "70"},
                   {"PERC", "0.3"},
                   {"MIN_ACCRUAL_DAYS", "5"},
                   {"PENALTY_PERC", "1"},
                   {"STORAGE_VAL", "2"},
                   {"MIN_STORAGE_DAYS", "1"}},
         .row = "DAYS = 6%1",
         .lookup = "STORAGE_NAME",
         .up = {"От", "STORAGE_TYPE = 2"},
         .down = {"От", "STORAGE_TYPE = 2"}},
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool up;
    } keys[] = {
        {"Up", Qt::Key_Up, {}, true},
        {"PgUp", Qt::Key_PageUp, {}, true},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, true},
        {"Down", Qt::Key_Down, {}, false},
        {"PgDn", Qt::Key_PageDown, {}, false},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, false},
    };
    for (const auto& d : directories) {
        SCOPED_TRACE(d.name);
        const QString table = QString::fromLatin1(d.table);
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            if (form.showMode()) form.rg_ModeItem0->click();
            ui::DbGrid& grid = *form.DBGrid1;
            data::Dataset& ds = *form.DataSource1.dataSet();
            grid.setFocus();
            for (size_t k = 0; k < std::size(keys); ++k) {
                SCOPED_TRACE(keys[k].name);
                const QString n = QString::number(k + 1);
                if (keys[k].up) {
                    clickRow(grid, grid.model()->rowCount() - 1);
                    QTest::keyClick(&grid, Qt::Key_Down);
                } else {
                    clickRow(grid, 0);
                    QTest::keyClick(&grid, Qt::Key_Insert);
                }
                ASSERT_EQ(ds.state(), data::DatasetState::Insert);
                for (const Cell& c : d.cells)
                    keysInto(grid, QString::fromLatin1(c.field), QString::fromUtf8(c.keys).arg(n));
                const Pick& pick = keys[k].up ? d.up : d.down;
                QComboBox* list =
                    pickIn(grid, QString::fromLatin1(d.lookup), QString::fromUtf8(pick.letters));
                ASSERT_NE(list, nullptr);
                ASSERT_FALSE(list->view()->isVisible());
                QTest::keyClick(list, keys[k].key, keys[k].modifiers);
                EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr) << "the cell is left";
                EXPECT_EQ(ds.state(), data::DatasetState::Browse) << "the row is left";
            }
            form.btn_OK->click();
            if (form.isVisible()) form.bt_Cancel->click();
        });
        d.open();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        boxes.shown.clear();
        for (size_t k = 0; k < std::size(keys); ++k) {
            SCOPED_TRACE(keys[k].name);
            const Pick& pick = keys[k].up ? d.up : d.down;
            EXPECT_EQ(count(table + QStringLiteral(" where ") + QString::fromUtf8(d.row).arg(k + 1) +
                            QStringLiteral(" and ") + QString::fromUtf8(pick.stored)),
                      1);
        }
    }
}

// A new row stored by a click on another row of a list that reads itself anew in its order, the new row
// coming before the row clicked: the row clicked is the current one, in the list and in the grid.
TEST_F(DirectoryRowsTest, ANewRowStoredByAClickLeavesTheRowClickedCurrent) {
    addScaleRows(
        {QStringLiteral("0, 0.5, 7, 1, 1, 0, 0"), QStringLiteral("100000, 0.3, 7, 1, 1, 0, 0")},
        {QStringLiteral("30, 80, 0.5, 7, 1, 1, 0, 0"), QStringLiteral("90, 60, 0.4, 7, 1, 1, 0, 0")});
    const struct {
        const char* name;
        bool days;
        std::vector<Cell> cells;
        const char* order;  // the column the scale is read in the order of
        const char* clicked;
    } scales[] = {
        {"by sum",
         false,
         {{"SUM_FROM", "5000"},
          {"PERC", "0.4"},
          {"MIN_ACCRUAL_DAYS", "5"},
          {"PENALTY_PERC", "1.5"},
          {"STORAGE_NAME", "Ф"},
          {"STORAGE_VAL", "10"},
          {"MIN_STORAGE_DAYS", "3"}},
         "SUM_FROM",
         "100000"},
        {"by days",
         true,
         {{"DAYS", "60"},
          {"CREDIT_PERC", "70"},
          {"PERC", "0.3"},
          {"MIN_ACCRUAL_DAYS", "5"},
          {"PENALTY_PERC", "1"},
          {"STORAGE_NAME", "Ф"},
          {"STORAGE_VAL", "2"},
          {"MIN_STORAGE_DAYS", "1"}},
         "DAYS",
         "90"},
    };
    for (const auto& s : scales) {
        SCOPED_TRACE(s.name);
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            ui::DbGrid& grid = *form.DBGrid1;
            data::Dataset& ds = *form.DataSource1.dataSet();
            const QString order = QString::fromLatin1(s.order);
            grid.setFocus();
            clickRow(grid, grid.model()->rowCount() - 1);
            ASSERT_EQ(ds.fieldByName(order).asString(), QString::fromLatin1(s.clicked));
            QTest::keyClick(&grid, Qt::Key_Down);
            ASSERT_EQ(ds.state(), data::DatasetState::Insert);
            for (const Cell& c : s.cells)
                keysInto(grid, QString::fromLatin1(c.field), QString::fromUtf8(c.keys));
            clickRow(grid, grid.model()->rowCount() - 2);
            EXPECT_EQ(ds.state(), data::DatasetState::Browse);
            EXPECT_EQ(ds.fieldByName(order).asString(), QString::fromLatin1(s.clicked));
            EXPECT_EQ(grid.currentIndex().row(), ds.recNo() - 1);
            // Only the row clicked looks chosen, not the row that moved under the mouse.
            EXPECT_EQ(chosenRows(grid), QSet<int>{grid.currentIndex().row()});
            form.btn_OK->click();
            if (form.isVisible()) form.bt_Cancel->click();
        });
        scale(s.days)();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        boxes.shown.clear();
    }
}

// A new order template refused for a field left empty and dropped with Esc leaves nothing behind: the type
// of a stored template changed by keys afterwards is stored, and nothing tells it as not saved, in either
// language.
TEST_F(DirectoryRowsTest, ATemplatesTypeChangedAfterARefusedAndCancelledNewTemplateIsStoredUntold) {
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral(
             "insert into DIR_WARRANTES (ID, ACCOUNT_NUMBER, W_TYPE) values (gen_id(GEN_DIR_WARRANTES_ID, "
             "1), '3779', 0)"),
         QStringLiteral(
             "insert into DIR_WARRANTES_LANGS (ID_REC, ID_LANG, FOUNDATION, OPERATION_SUBJECT) select "
             "max(ID), 1, 'Возврат залога', 'Клиент' from DIR_WARRANTES"),
         QStringLiteral(
             "insert into DIR_WARRANTES_LANGS (ID_REC, ID_LANG, FOUNDATION, OPERATION_SUBJECT) select "
             "max(ID), 2, 'Повернення застави', 'Клієнт' from DIR_WARRANTES")});
    main->reconnectAt(0);
    const QString texts =
        rowsText(QStringLiteral("select * from DIR_WARRANTES_LANGS order by ID_REC, ID_LANG"));
    const struct {
        QAction* language;
        std::vector<Cell> cells;  // of the new row; one it needs is left empty
        const char16_t* refused;  // the words of the refusal
        const char* typeKeys;     // the stored template's new type
        int type;
    } cases[] = {
        {main->NLang_rus,
         {{"OPERATION_SUBJECT", "Клиент"}, {"ACCOUNT_NUMBER", "3019"}, {"W_TYPE_STR", "Р"}},
         u"Значение в поле «Основание» не задано.",
         "Р",
         1},
        {main->NLang_ukr,
         {{"FOUNDATION", "Внесок"}, {"OPERATION_SUBJECT", "Клієнт"}, {"ACCOUNT_NUMBER", "3019"}},
         u"Значення у полі «Тип ордеру» не задано.",
         "П",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language->objectName().toStdString());
        c.language->trigger();
        boxes.shown.clear();
        QStringList toldBeforeEsc;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            // A check that fails leaves no window waiting.
            [&] {
                ui::DbGrid& grid = *form.DBGrid1;
                data::Dataset& ds = *form.DataSource1.dataSet();
                grid.setFocus();
                clickRow(grid, grid.model()->rowCount() - 1);
                QTest::keyClick(&grid, Qt::Key_Down);
                ASSERT_EQ(ds.state(), data::DatasetState::Insert);
                for (const Cell& cell : c.cells)
                    keysInto(grid, QString::fromLatin1(cell.field), QString::fromUtf8(cell.keys));
                // Leaving the row refuses it; the row stays to be mended, and Esc drops it.
                clickRow(grid, 0);
                ASSERT_EQ(ds.state(), data::DatasetState::Insert);
                EXPECT_EQ(chosenRows(grid), QSet<int>{ds.recNo() - 1})
                    << "the refused row alone looks chosen";
                toldBeforeEsc = boxes.texts();
                QTest::keyClick(&grid, Qt::Key_Escape);
                ASSERT_EQ(ds.state(), data::DatasetState::Browse);
                ASSERT_TRUE(ds.locate(QStringLiteral("ACCOUNT_NUMBER"), QStringLiteral("3779")));
                keysInto(grid, QStringLiteral("W_TYPE_STR"), QString::fromUtf8(c.typeKeys));
                QTest::keyClick(&grid, Qt::Key_Up);
                EXPECT_EQ(ds.state(), data::DatasetState::Browse);
                form.btn_OK->click();
            }();
            if (form.isVisible()) form.bt_Cancel->click();
        });
        trigger("A_WarrantesTypes");
        ASSERT_EQ(toldBeforeEsc.size(), 1) << toldBeforeEsc.join(u'|').toStdString();
        EXPECT_TRUE(toldBeforeEsc[0].endsWith(QString::fromUtf16(c.refused)))
            << toldBeforeEsc[0].toStdString();
        EXPECT_EQ(boxes.texts().join(u'|').toStdString(), toldBeforeEsc.join(u'|').toStdString())
            << "the change is told as nothing but stored";
        EXPECT_EQ(
            count(QStringLiteral("DIR_WARRANTES where ACCOUNT_NUMBER = '3779' and W_TYPE = %1").arg(c.type)),
            1);
        EXPECT_EQ(count(QStringLiteral("DIR_WARRANTES where ACCOUNT_NUMBER = '3019'")), 0);
        EXPECT_EQ(rowsText(QStringLiteral("select * from DIR_WARRANTES_LANGS order by ID_REC, ID_LANG")),
                  texts);
    }
}

// A new row refused for a value it needs stays as typed, the current row, to be mended, whichever way the
// user left it: a click on another row, or Tab from its last cell or Shift+Tab from its first, which open no
// cell of another row for editing. Mended, it is stored.
TEST_F(DirectoryRowsTest, ARefusedNewRowStaysAsTypedToBeMendedAndNoOtherRowIsOpened) {
    enum class Leave { Click, TabFromLast, BacktabFromFirst };
    const struct {
        const char* name;
        std::function<void()> open;
        bool insert;              // Ins before the second row; else Down on the last
        std::vector<Cell> cells;  // one the row needs is left out; the last stays open when Tab leaves it
        Leave leave;
        Cell kept;  // a cell typed, read back as typed
        const char16_t* refused;
        Cell mended;
        const char* stored;
    } cases[] = {
        {"gold prices, Tab from the last cell",
         action("A_GoldTariff"),
         true,
         {{"ME_TYPE", "З"}, {"PROB_NAME", "999"}, {"DEPOSIT_PER_GRAM", "20"}},
         Leave::TabFromLast,
         {"PROB_NAME", "999"},
         u"Значение в поле «Оцен.стоим за 1г» не задано.",
         {"PRICE_PER_GRAM", "25"},
         "GOLD_TARIF where PROB_NAME = '999' and PRICE_PER_GRAM = 2500 and DEPOSIT_PER_GRAM = 2000"},
        {"gold prices, Shift+Tab from the first cell",
         action("A_GoldTariff"),
         false,
         {{"PROB_NAME", "583"}, {"PRICE_PER_GRAM", "15"}, {"ME_TYPE", "С"}},
         Leave::BacktabFromFirst,
         {"PROB_NAME", "583"},
         u"Значение в поле «Кредит за 1г» не задано.",
         {"DEPOSIT_PER_GRAM", "12"},
         "GOLD_TARIF where PROB_NAME = '583' and PRICE_PER_GRAM = 1500 and DEPOSIT_PER_GRAM = 1200"},
        {"users, a click on another row",
         action("AgentsBookAct"),
         false,
         {{"AG_GROUP", "А"}, {"AGENT_LOGIN", "GUDZ2"}, {"AGENT_PASSWORD", "*******"}, {"KASSIR_ID", "8"}},
         Leave::Click,
         {"AGENT_LOGIN", "GUDZ2"},
         u"Необходимо заполнить все поля информации об агенте",
         {"AGENT_NAME", "Ґудзь Олесь"},
         "AGENTS where AGENT_LOGIN = 'GUDZ2' and AGENT_NAME = 'Ґудзь Олесь' and KASSIR_ID = '8'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        QStringList told;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            // A check that fails leaves no window waiting.
            [&] {
                ui::DbGrid& grid = *form.DBGrid1;
                data::Dataset& ds = *form.DataSource1.dataSet();
                grid.setFocus();
                clickRow(grid, c.insert ? 1 : grid.model()->rowCount() - 1);
                QTest::keyClick(&grid, c.insert ? Qt::Key_Insert : Qt::Key_Down);
                ASSERT_EQ(ds.state(), data::DatasetState::Insert);
                const Cell& last = c.cells.back();
                for (const Cell& cell : c.cells) {
                    if (&cell == &last && c.leave != Leave::Click) break;
                    keysInto(grid, QString::fromLatin1(cell.field), QString::fromUtf8(cell.keys));
                }
                if (c.leave == Leave::Click) {
                    clickRow(grid, 0);
                } else {
                    // The last cell typed and left open, then the key in its editor.
                    clickCell(grid, grid.currentIndex().row(), QString::fromLatin1(last.field));
                    tolvtest::typeIntoCell(grid, QString::fromUtf8(last.keys));
                    QWidget* editor = grid.indexWidget(grid.currentIndex());
                    ASSERT_NE(editor, nullptr);
                    if (c.leave == Leave::TabFromLast)
                        QTest::keyClick(editor, Qt::Key_Tab);
                    else
                        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
                    QCoreApplication::processEvents();
                }
                told = boxes.texts();
                ASSERT_EQ(ds.state(), data::DatasetState::Insert);
                EXPECT_EQ(ds.fieldByName(QString::fromLatin1(c.kept.field)).asString(),
                          QString::fromUtf8(c.kept.keys));
                EXPECT_EQ(grid.currentIndex().row(), ds.recNo() - 1);
                for (int row = 0; row < grid.model()->rowCount(); ++row)
                    for (int column = 0; column < grid.model()->columnCount(); ++column)
                        EXPECT_EQ(grid.indexWidget(grid.model()->index(row, column)), nullptr)
                            << "a cell open at " << row << "," << column;
                keysInto(grid, QString::fromLatin1(c.mended.field), QString::fromUtf8(c.mended.keys));
                clickRow(grid, 0);
                EXPECT_EQ(ds.state(), data::DatasetState::Browse);
                form.btn_OK->click();
            }();
            if (form.isVisible()) form.bt_Cancel->click();
        });
        c.open();
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].endsWith(QString::fromUtf16(c.refused))) << told[0].toStdString();
        EXPECT_EQ(boxes.texts(), told) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QString::fromUtf8(c.stored)), 1);
    }
}

// A service type that charges name is kept when the user deletes it in the directory, with words saying
// that charges name it and which row it is, in the interface language; the row stays in the list.
TEST_F(DirectoryRowsTest, AChargedTypeIsKeptSayingChargesNameItAndWhichRow) {
    const QString type = QStringLiteral("Оценка имущества");
    ASSERT_GT(count(QStringLiteral("ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE where "
                                   "D.NAME = 'Оценка имущества'")),
              0);
    const struct {
        QAction* language;
        const char16_t* words;
    } languages[] = {
        {main->NLang_rus,
         u"Запись «Оценка имущества» не удалена.\n\nЭту услугу уже начисляли: пока есть её начисления, она "
         u"остаётся в справочнике."},
        {main->NLang_ukr,
         u"Запис «Оценка имущества» не вилучено.\n\nЦю послугу вже нараховували: поки є її нарахування, вона "
         u"залишається в довіднику."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language->text().toStdString());
        l.language->trigger();
        boxes.shown.clear();
        boxes.answers = {ui::ModalResult::Yes};
        bool stays = false;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            data::Dataset* ds = form.DataSource1.dataSet();
            ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), type));
            form.DBGrid1->setFocus();
            QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
            stays = ds->fieldByName(QStringLiteral("NAME")).asString() == type;
            form.btn_OK->click();
        });
        trigger("a_AddServices");
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[1].text, QString::fromUtf16(l.words));
        EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Error);
        EXPECT_TRUE(stays);
        EXPECT_EQ(count(QStringLiteral("DIR_ADD_SERVICES where NAME = 'Оценка имущества'")), 1);
    }
}

// A service type without its article number (an earlier build's, another client's) stops neither the
// directory nor its own mending: the directory opens over it, and the row changed there takes a number.
TEST_F(DirectoryRowsTest, ATypeWithoutItsArticleOpensTheDirectoryAndTakesANumberThere) {
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into DIR_ADD_SERVICES (NAME, ID_EVENT, FORMULA, IS_ACTIVE) values ('Сбор за "
                        "оплату', 1, '5', 1)")});
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
        data::Dataset* ds = form.DataSource1.dataSet();
        ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), QStringLiteral("Сбор за оплату")));
        typeInto(*form.DBGrid1, QStringLiteral("FORMULA"), QStringLiteral("OP_SUM*0.01"));
        form.btn_OK->click();
    });
    trigger("a_AddServices");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("DIR_ADD_SERVICES where NAME = 'Сбор за оплату' and FORMULA = "
                                   "'OP_SUM*0.01' and ARTICLE_NUM = 93")),
              1);
}

}  // namespace
