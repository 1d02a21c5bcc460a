/*
 * Checks a combo box that lists rows of a dataset by one field and answers with the key held in
 * another. The tests fill an in-memory table, attach it as the list source and then follow the
 * choice through keyValue and the keyValueChanged signal. They cover choosing by key, the table
 * changing or closing while a row is chosen, and the table being destroyed before the combo. An
 * optional special row stands ahead of the dataset's rows with a key of its own.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/data/MemTable.h"
#include "platform/ui/LookupCombo.h"

namespace {

void addRow(data::MemTable& table, int id, const QString& name) {
    table.append();
    table[QStringLiteral("ID")].setValue(id);
    table[QStringLiteral("NAME")].setValue(name);
    table.post();
}

// The keys 3 and 7 match no position in the list, so a combo that mixed up index and key would
// fail the checks.
struct Branches {
    data::MemTable table;
    Branches() {
        table.addField(QStringLiteral("ID"), data::DataType::Integer);
        table.addField(QStringLiteral("NAME"), data::DataType::String, 30);
        table.open();
        addRow(table, 3, QStringLiteral("Центр"));
        addRow(table, 7, QStringLiteral("Лівий берег"));
    }
};

QStringList items(const QComboBox& combo) {
    QStringList list;
    for (int i = 0; i < combo.count(); ++i) list << combo.itemText(i);
    return list;
}

TEST(LookupComboTest, ListsTheListFieldAndAnswersTheKey) {
    struct Case {
        bool special;
        QStringList texts;
    };
    const Case cases[] = {
        {false, {"Центр", "Лівий берег"}},
        {true, {"Все", "Центр", "Лівий берег"}},
    };
    for (const Case& c : cases) {
        Branches branches;
        // Puts the cursor on row 1, the place the last check of the loop expects after the combo
        // has read the table and searched it for keys.
        branches.table.first();
        ui::LookupCombo combo;
        combo.setKeyField(QStringLiteral("ID"));
        combo.setListField(QStringLiteral("NAME"));
        if (c.special) combo.setSpecialRow(QStringLiteral("Все"), 0);
        combo.setListSource(&branches.table);
        EXPECT_EQ(items(combo), c.texts);
        // A plain QComboBox makes its first item current when it is filled; here nothing is chosen
        // until a key is set, even with the special row present.
        EXPECT_TRUE(combo.keyValue().isNull());

        combo.setKeyValue(7);
        EXPECT_EQ(combo.currentText(), "Лівий берег");
        EXPECT_EQ(combo.keyValue().toInt(), 7);
        if (c.special) {
            combo.setKeyValue(0);
            // The text is what tells the special row from no choice, since a null key would also
            // give 0 from toInt.
            EXPECT_EQ(combo.currentText(), "Все");
            EXPECT_EQ(combo.keyValue().toInt(), 0);
        }
        // A listed key is still chosen at this point, so an unknown one has to clear the choice
        // and not leave the old one standing.
        combo.setKeyValue(99);  // not listed
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_TRUE(combo.keyValue().isNull());
        EXPECT_EQ(branches.table.recNo(), 1);  // the dataset's current row untouched
    }
}

TEST(LookupComboTest, FollowsTheDatasetAndKeepsTheChosenKey) {
    Branches branches;
    ui::LookupCombo combo;
    combo.setSpecialRow(QStringLiteral("Все"), 0);
    combo.setKeyField(QStringLiteral("ID"));
    combo.setListField(QStringLiteral("NAME"));
    combo.setListSource(&branches.table);
    combo.setKeyValue(7);
    // Attached after the first choice, so the counts below start from zero with key 7 already
    // chosen.
    QSignalSpy spy(&combo, &ui::LookupCombo::keyValueChanged);

    // No reload is called: posting the row is enough to refill the list, and since key 7 survives
    // the refill there is no signal.
    addRow(branches.table, 9, QStringLiteral("Подол"));
    EXPECT_EQ(items(combo), QStringList({"Все", "Центр", "Лівий берег", "Подол"}));
    EXPECT_EQ(combo.keyValue().toInt(), 7);
    EXPECT_EQ(spy.count(), 0);

    branches.table.close();  // the chosen row is gone: nothing chosen, and that is a change
    // The special row does not come from the dataset, so it outlives the closing, yet it is not
    // chosen in place of the lost row.
    EXPECT_EQ(items(combo), QStringList({"Все"}));
    EXPECT_TRUE(combo.keyValue().isNull());
    EXPECT_EQ(spy.count(), 1);

    combo.setKeyValue(0);  // the user's choice signals too
    EXPECT_EQ(spy.count(), 2);
}

TEST(LookupComboTest, ADatasetDestroyedUnderTheComboIsDroppedWithoutASignal) {
    // Held by pointer so that the table can die first; as plain locals the combo, declared later,
    // would be destroyed before it.
    auto branches = std::make_unique<Branches>();
    ui::LookupCombo combo;
    combo.setKeyField(QStringLiteral("ID"));
    combo.setListField(QStringLiteral("NAME"));
    combo.setListSource(&branches->table);
    combo.setKeyValue(7);
    QSignalSpy spy(&combo, &ui::LookupCombo::keyValueChanged);
    branches.reset();
    EXPECT_EQ(combo.listSource(), nullptr);
    // The choice shown stays until the combo is given rows again; asking for them is safe.
    EXPECT_EQ(combo.keyValue().toInt(), 7);
    EXPECT_EQ(spy.count(), 0);
    // Without a source there are no rows to list, and no special row was set here, so the combo
    // ends up empty.
    combo.reload();
    EXPECT_EQ(combo.count(), 0);
}

}  // namespace
