#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/data/MemTable.h"
#include "platform/data/NumberRule.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Form.h"
#include "tests/support/GridKeys.h"

namespace {

// A window whose total follows its rows' prices as each row is posted, and whose save records the prices
// it stored and the total the window showed then.
struct PricesWindow {
    ui::Form form{QStringLiteral("FPrices")};
    data::MemTable table;
    grid::DataSource source{&table};
    ui::DbGrid* grid;
    QLabel* total;
    QPushButton* save;
    std::vector<double> stored;
    QString shownAtSave;

    // postedAsTaken: a price posts its row as the cell gives it (a service's), else the row is posted as it
    // is left (an item's).
    explicit PricesWindow(bool postedAsTaken) {
        table.addField(QStringLiteral("NAME"), data::DataType::String, 40);
        table.addField(QStringLiteral("PRICE"), data::DataType::Float)
            ->setNumberRule(data::NumberRule::notNegative(2, 1e6));
        table.open();
        for (const auto& [name, price] : {std::pair{"Сбор", 15.0}, std::pair{"Оценка", 7.0}}) {
            table.append();
            table[QStringLiteral("NAME")].setValue(QString::fromUtf8(name));
            table[QStringLiteral("PRICE")].setValue(price);
            table.post();
        }
        table.first();
        table.afterPost = [this](data::Dataset&) { showTotal(); };
        if (postedAsTaken)
            table[QStringLiteral("PRICE")].setOnChange([this](data::Field&) {
                if (table.state() == data::DatasetState::Edit) table.post();
            });
        grid = new ui::DbGrid(grid::GridKind::Eh, &form);
        grid->setObjectName(QStringLiteral("gr_Prices"));
        grid->setColumns(
            {{.fieldName = QStringLiteral("NAME"), .width = 120, .title = QStringLiteral("Услуга")},
             {.fieldName = QStringLiteral("PRICE"), .width = 80, .title = QStringLiteral("Цена")}});
        grid->setDataSource(&source);
        total = new QLabel(&form);
        save = new QPushButton(QStringLiteral("Добавить"), &form);
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(grid);
        layout->addWidget(total);
        layout->addWidget(save);
        form.onSave(save, [this] {
            stored.clear();
            const int at = table.recNo();
            for (table.first(); !table.eof(); table.next())
                stored.push_back(table[QStringLiteral("PRICE")].asFloat());
            table.setRecNo(at);
            shownAtSave = total->text();
        });
        showTotal();
        form.resize(320, 240);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form, 300000));
    }
    void showTotal() {
        double sum = 0;
        for (int row = 0; row < table.recordCount(); ++row)
            sum += table.valueAt(row, table[QStringLiteral("PRICE")].index()).toDouble();
        total->setText(QString::number(sum, 'f', 2));
    }
    // The price of the first row typed, its cell left open.
    void typePrice(const QString& text) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        tolvtest::typeIntoCell(*grid, text);
        ASSERT_TRUE(grid->indexWidget(grid->currentIndex())) << "the cell's editor is open";
    }
    // As a hand does it: the press moves the focus to the button, the release clicks it.
    void pressSave() {
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, save->mapTo(&form, save->rect().center()));
    }
};

// A save clicked while a price is typed in its cell takes the cell as Enter takes it. Where that changes the
// window's total, nothing is stored until the user has seen it: the save stops saying so, and the next click
// stores what the window shows. A text the cell refuses is told and stops the save; a cell that changes no
// figure is stored at once. A service's price posts its row as the cell gives it, so that the press on the
// button has changed the total before the click; an item's row is posted by the save itself.
TEST(FormSaveTest, ASaveTakesTheCellBeingTypedAndStoresOnlyWhatTheWindowShowed) {
    const char* const kTold =
        "Введённое в ячейку значение принято, и итоги окна изменились. Проверьте их и нажмите «Добавить» "
        "ещё раз.";
    enum class Press { Click, Mouse };
    const struct {
        const char* name;
        bool postedAsTaken;
        const char* typed;
        Press press;
        const char* told;  // by the first click; null: it stores
        double stored;
        const char* total;
    } cases[] = {
        {"an item's price, the button clicked by no press", false, "147", Press::Click, kTold, 147, "154.00"},
        {"an item's price left by the press on the button", false, "147", Press::Mouse, kTold, 147, "154.00"},
        {"a service's price, the button clicked by no press", true, "147", Press::Click, kTold, 147,
         "154.00"},
        {"a service's price left by the press on the button", true, "147", Press::Mouse, kTold, 147,
         "154.00"},
        {"the price as it stood", true, "15", Press::Mouse, nullptr, 15, "22.00"},
        {"letters", false, "abc", Press::Click, "Значение «abc» в поле «Цена» не является числом", 15,
         "22.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScriptedDialogs boxes;
        const ui::ScopedDialogs scoped(&boxes);
        PricesWindow w(c.postedAsTaken);
        w.typePrice(QString::fromLatin1(c.typed));
        c.press == Press::Click ? w.save->click() : w.pressSave();
        EXPECT_FALSE(w.grid->indexWidget(w.grid->currentIndex())) << "the cell is taken or refused";
        if (c.told) {
            EXPECT_TRUE(w.stored.empty()) << "nothing stored the window did not show";
            EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.told)});
            boxes.shown.clear();
            w.pressSave();
        }
        EXPECT_EQ(w.stored, (std::vector<double>{c.stored, 7}));
        EXPECT_EQ(w.shownAtSave, QString::fromLatin1(c.total)) << "stored as shown";
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    }
}

}  // namespace
