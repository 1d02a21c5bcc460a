#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/ui/Form.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"

namespace {

// The active language is process-wide: each test puts Russian back, also when a check fails.
class FormBuilderTest : public ::testing::Test {
protected:
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }
};

// Every kind of control the builder makes carries its name, its parent and both of its texts, and
// follows a change of language as the form's own captions do.
TEST_F(FormBuilderTest, ControlsAreNamedParentedAndTranslated) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    QGroupBox* group = build.groupBox("gb_Items", QStringLiteral("Залоги"), QStringLiteral("Застави"));
    const ui::FormBuilder inGroup = build.in(group);
    struct Case {
        const char* name;
        QWidget* widget;
        QWidget* parent;
        const char* property;
        QString ru;
        QString uk;
    };
    const Case cases[] = {
        {.name = "gb_Items",
         .widget = group,
         .parent = &form,
         .property = "title",
         .ru = "Залоги",
         .uk = "Застави"},
        {.name = "l_Sum",
         .widget = inGroup.label(QStringLiteral("Сумма"), QStringLiteral("Сума"), "l_Sum"),
         .parent = group,
         .property = "text",
         .ru = "Сумма",
         .uk = "Сума"},
        {.name = "btn_Save",
         .widget = build.button("btn_Save", QStringLiteral("Добавить"), QStringLiteral("Додати")),
         .parent = &form,
         .property = "text",
         .ru = "Добавить",
         .uk = "Додати"},
        {.name = "chBx_Flag",
         .widget = inGroup.checkBox("chBx_Flag", QStringLiteral("Пеня"), QStringLiteral("Пеня")),
         .parent = group,
         .property = "text",
         .ru = "Пеня",
         .uk = "Пеня"},
    };
    for (int language : {ui::kLanguageUkrainian, ui::kLanguageRussian}) {
        ui::Form::setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " language " + std::to_string(language));
            EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
            EXPECT_EQ(c.widget->parentWidget(), c.parent);
            EXPECT_EQ(form.findChild<QWidget*>(QString::fromLatin1(c.name)), c.widget);
            EXPECT_EQ(c.widget->property(c.property).toString(),
                      language == ui::kLanguageUkrainian ? c.uk : c.ru);
        }
    }
}

// make() passes the arguments before the parent; a hint is a translated tool tip.
TEST_F(FormBuilderTest, MadeWidgetsTakeTheirArgumentsAndHints) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    auto* rate = build.make<ui::NumberEdit>("rxed_Rate", 4);
    build.hint(rate, QStringLiteral("Курс"), QStringLiteral("Курс долара"));
    form.applyLanguage();
    EXPECT_EQ(rate->objectName(), QStringLiteral("rxed_Rate"));
    EXPECT_EQ(rate->parentWidget(), &form);
    EXPECT_EQ(rate->decimals(), 4);
    EXPECT_EQ(rate->toolTip(), QStringLiteral("Курс"));
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    EXPECT_EQ(rate->toolTip(), QStringLiteral("Курс долара"));
    // An unnamed label stays unnamed.
    EXPECT_TRUE(build.label(QStringLiteral("А"), QStringLiteral("Б"))->objectName().isEmpty());
}

// Labelled rows go one under the other, label then field, and the next free row is returned; rows may
// start lower and further right.
TEST_F(FormBuilderTest, RowsPlaceLabelsBesideTheirFields) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    auto* grid = new QGridLayout(&form);
    auto* number = build.make<QLineEdit>("NumEdit");
    auto* place = build.make<QLineEdit>("PlaceEdit");
    auto* note = build.make<QLineEdit>("NoteEdit");
    EXPECT_EQ(build.rows(grid, {{number, QStringLiteral("Номер"), QStringLiteral("Номер")},
                                {place, QStringLiteral("Место"), QStringLiteral("Місце")}}),
              2);
    EXPECT_EQ(build.rows(grid, {{note, QStringLiteral("Примечание"), QStringLiteral("Примітка")}}, 3, 2), 4);
    form.applyLanguage();
    struct Case {
        QWidget* field;
        int row;
        int column;
        QString label;
    };
    const Case cases[] = {{.field = number, .row = 0, .column = 1, .label = QStringLiteral("Номер")},
                          {.field = place, .row = 1, .column = 1, .label = QStringLiteral("Место")},
                          {.field = note, .row = 3, .column = 3, .label = QStringLiteral("Примечание")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        ASSERT_NE(grid->itemAtPosition(c.row, c.column), nullptr);
        EXPECT_EQ(grid->itemAtPosition(c.row, c.column)->widget(), c.field);
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(c.row, c.column - 1)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.label);
    }
}

// A button row keeps its buttons in order at the right end; a plain row has no stretch.
TEST_F(FormBuilderTest, ButtonRowsStretchBeforeTheButtons) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    QPushButton* ok = build.button("btn_Ok", QStringLiteral("ОК"), QStringLiteral("OK"));
    QPushButton* cancel = build.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    QHBoxLayout* buttons = ui::FormBuilder::buttonRow({ok, cancel});
    ASSERT_EQ(buttons->count(), 3);
    EXPECT_NE(buttons->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(buttons->itemAt(1)->widget(), ok);
    EXPECT_EQ(buttons->itemAt(2)->widget(), cancel);
    QHBoxLayout* plain = ui::FormBuilder::row({cancel, ok});
    ASSERT_EQ(plain->count(), 2);
    EXPECT_EQ(plain->itemAt(0)->widget(), cancel);
    EXPECT_EQ(plain->itemAt(1)->widget(), ok);
    delete buttons;
    delete plain;
}

// A table of messages of either text type reads as messages added one by one.
TEST_F(FormBuilderTest, MessageTablesAddEveryKey) {
    struct Wide {
        const char* key;
        const char16_t* ru;
        const char16_t* uk;
    };
    const Wide table[] = {{"IDS_0", u"Принято от", u"Прийнято від"},
                          {"IDS_1", u"Выдать\\nсейчас", u"Видати"}};
    ui::Form form(QStringLiteral("BuilderForm"));
    form.addMessages(table);
    EXPECT_EQ(form.message(QStringLiteral("IDS_0")), QStringLiteral("Принято от"));
    EXPECT_EQ(form.message(QStringLiteral("IDS_1")), QStringLiteral("Выдать\nсейчас"));
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    EXPECT_EQ(form.message(QStringLiteral("IDS_0")), QStringLiteral("Прийнято від"));
    EXPECT_EQ(form.message(QStringLiteral("IDS_1")), QStringLiteral("Видати"));
}

}  // namespace
