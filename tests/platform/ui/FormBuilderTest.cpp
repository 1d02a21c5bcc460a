/*
 * Checks that what a ui::FormBuilder makes lands where it should on the ui::Form it was given.
 * Each test sets up a form, has the builder create controls, rows, actions or a foot on it, or
 * gives the form a table of messages, and then reads the outcome back through Qt's object tree,
 * layouts and properties or through the form's messages. The active language is static state
 * shared by every form, so switching it with setLanguage is expected to change the texts of
 * controls that already exist. Tests that read captions before any switch call applyLanguage
 * first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/Form.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"

namespace {

// The active language is process-wide: each test puts Russian back, also when a check fails.
class FormBuilderTest : public ::testing::Test {
protected:
    // GoogleTest runs this even after an ASSERT has left the test body early. The rows test
    // depends on it: it never picks a language itself, yet expects Russian labels.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }
};

// Every kind of control the builder makes carries its name, its parent and both of its texts, and
// follows a change of language as the form's own captions do.
TEST_F(FormBuilderTest, ControlsAreNamedParentedAndTranslated) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    QGroupBox* group = build.groupBox("gb_Items", QStringLiteral("Залоги"), QStringLiteral("Застави"));
    // The second builder still serves the same form but parents its widgets to the group. The
    // label and the check box below must therefore have the group as parent and yet be found and
    // translated through the form.
    const ui::FormBuilder inGroup = build.in(group);
    // The property field names the Qt property that holds the caption, "title" for a group box and
    // "text" for the others, so one loop can read every kind of control.
    struct Case {
        const char* name;
        QWidget* widget;
        QWidget* parent;
        const char* property;
        QString ru;
        QString uk;
    };
    // The remaining controls are created while this table is being filled, so all of them exist
    // before the first change of language.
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
    // TearDown leaves Russian behind, so starting with Ukrainian makes both turns real changes.
    // applyLanguage is not called here: setLanguage alone has to reach the controls of a living
    // form.
    for (int language : {ui::kLanguageUkrainian, ui::kLanguageRussian}) {
        ui::Form::setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " language " + std::to_string(language));
            EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
            EXPECT_EQ(c.widget->parentWidget(), c.parent);
            // findChild searches the whole tree under the form, so it also finds the controls that
            // sit inside the group.
            EXPECT_EQ(form.findChild<QWidget*>(QString::fromLatin1(c.name)), c.widget);
            // An unknown property name would give an invalid QVariant and so an empty string,
            // which fails here instead of passing unnoticed.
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
    // No language has been switched in this test yet, so the form is told to write the current
    // texts before the Russian tip is read.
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
    // The two fields take rows 0 and 1, so the next free row is 2.
    EXPECT_EQ(build.rows(grid, {{number, QStringLiteral("Номер"), QStringLiteral("Номер")},
                                {place, QStringLiteral("Место"), QStringLiteral("Місце")}}),
              2);
    // Starting at row 3 and column 2 puts the label in column 2 and the field in column 3, and
    // returns 3 + 1 = 4. Row 2 stays empty.
    EXPECT_EQ(build.rows(grid, {{note, QStringLiteral("Примечание"), QStringLiteral("Примітка")}}, 3, 2), 4);
    form.applyLanguage();
    // The column is the field's own; the label is looked for one column to its left, so the note's
    // field in column 3 has its label in column 2.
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
        // itemAtPosition returns null for an empty cell, so the test must stop here before the
        // item is used.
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
    // One stretch and two buttons make three items. The count is asserted because itemAt returns
    // null past the end.
    ASSERT_EQ(buttons->count(), 3);
    EXPECT_NE(buttons->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(buttons->itemAt(1)->widget(), ok);
    EXPECT_EQ(buttons->itemAt(2)->widget(), cancel);
    // The buttons are passed in the reverse of the order they were created in, which shows that
    // the row follows the list it is given.
    QHBoxLayout* plain = ui::FormBuilder::row({cancel, ok});
    ASSERT_EQ(plain->count(), 2);
    EXPECT_EQ(plain->itemAt(0)->widget(), cancel);
    EXPECT_EQ(plain->itemAt(1)->widget(), ok);
    // Neither layout was given to a widget or to another layout, so nothing else would delete
    // them. Deleting a layout leaves its widgets alone; the buttons still belong to the form.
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
    // The second Russian text holds a backslash followed by the letter n, two characters, and
    // message() must return it with a real line break in their place.
    const Wide table[] = {{"IDS_0", u"Принято от", u"Прийнято від"},
                          {"IDS_1", u"Выдать\\nсейчас", u"Видати"}};
    ui::Form form(QStringLiteral("BuilderForm"));
    form.addMessages(table);
    EXPECT_EQ(form.message(QStringLiteral("IDS_0")), QStringLiteral("Принято от"));
    EXPECT_EQ(form.message(QStringLiteral("IDS_1")), QStringLiteral("Выдать\nсейчас"));
    // The same keys are read again after the switch: message() answers in the language active at
    // the time of the call.
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    EXPECT_EQ(form.message(QStringLiteral("IDS_0")), QStringLiteral("Прийнято від"));
    EXPECT_EQ(form.message(QStringLiteral("IDS_1")), QStringLiteral("Видати"));
}

// An action is named and follows the language; without a menu it is the window's own (its shortcut
// works there), with one it is the menu's next item.
TEST_F(FormBuilderTest, ActionsAreNamedTranslatedAndPlaced) {
    ui::Form form(QStringLiteral("BuilderForm"));
    const ui::FormBuilder build(form);
    // The menu is itself a child of the form, which is why findChild on the form reaches the
    // actions parented to the menu.
    auto* menu = build.make<QMenu>("PopupMenu1");
    QAction* print = build.action("PrintAct", QStringLiteral("Печать"), QStringLiteral("Друк"));
    QAction* first = build.action("N1", QStringLiteral("выбрать все"), QStringLiteral("обрати все"), menu);
    QAction* second =
        build.action("N2", QStringLiteral("убрать выбор всего"), QStringLiteral("убрати вибір всього"), menu);
    struct Case {
        QAction* action;
        const char* name;
        QObject* parent;
        QString ru;
        QString uk;
    };
    const Case cases[] = {
        {.action = print, .name = "PrintAct", .parent = &form, .ru = "Печать", .uk = "Друк"},
        {.action = first, .name = "N1", .parent = menu, .ru = "выбрать все", .uk = "обрати все"},
        {.action = second,
         .name = "N2",
         .parent = menu,
         .ru = "убрать выбор всего",
         .uk = "убрати вибір всього"},
    };
    for (int language : {ui::kLanguageUkrainian, ui::kLanguageRussian}) {
        ui::Form::setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " language " + std::to_string(language));
            EXPECT_EQ(c.action->objectName(), QString::fromLatin1(c.name));
            EXPECT_EQ(c.action->parent(), c.parent);
            EXPECT_EQ(form.findChild<QAction*>(QString::fromLatin1(c.name)), c.action);
            EXPECT_EQ(c.action->text(), language == ui::kLanguageUkrainian ? c.uk : c.ru);
        }
    }
    // Only the action made without a menu is listed by the window; the menu's two stay out of it
    // and keep the order in which they were made.
    EXPECT_EQ(form.actions(), QList<QAction*>({print}));
    EXPECT_EQ(menu->actions(), QList<QAction*>({first, second}));
}

// The foot puts the note under its label, the print list in its group and OK and Cancel at the right,
// one under the other; Enter clicks OK and Esc clicks Cancel. Without a note name there is no note.
TEST_F(FormBuilderTest, TheFootHoldsNotePrintListAndTheTwoButtons) {
    // A null note means a foot without a note, and its two texts then stay empty.
    struct Case {
        const char* name;
        const char* note;
        QString noteRu;
        QString noteUk;
    };
    const Case cases[] = {
        {.name = "with the usual note", .note = "NoteMemo", .noteRu = "Примечание", .noteUk = "Примітка"},
        {.name = "with a note of its own",
         .note = "m_Note",
         .noteRu = "Особые отметки",
         .noteUk = "Особливі відмітки"},
        {.name = "without a note", .note = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous turn ended in Ukrainian and TearDown runs only after the whole loop, so
        // each turn sets Russian itself.
        ui::Form::setLanguage(ui::kLanguageRussian);
        ui::Form form(QStringLiteral("BuilderForm"));
        const ui::FormBuilder build(form);
        auto* layout = new QVBoxLayout(&form);
        // The list starts as a child of the form; foot() is expected to move it into the print
        // group.
        auto* list = new QListWidget(&form);
        // The spec carries no title for the print group and no text for Cancel. The checks below
        // expect foot() to supply both, in either language.
        ui::FormBuilder::FootSpec spec{.note = c.note,
                                       .print = "gb_Print",
                                       .printList = list,
                                       .ok = "b_OK",
                                       .okRu = QStringLiteral("Реализовать"),
                                       .okUk = QStringLiteral("Реалізувати"),
                                       .cancel = "b_Cancel"};
        // Without a note the spec keeps its own defaults for the note's texts.
        if (c.note) {
            spec.noteRu = c.noteRu;
            spec.noteUk = c.noteUk;
        }
        const ui::FormBuilder::Foot foot = build.foot(layout, spec);
        form.applyLanguage();

        ASSERT_NE(foot.print, nullptr);
        EXPECT_EQ(foot.print->objectName(), QStringLiteral("gb_Print"));
        EXPECT_EQ(foot.print->title(), QStringLiteral("Печать"));
        EXPECT_EQ(list->parentWidget(), foot.print);
        // The test sets no height on the list, so the limit of 90 has to come from foot().
        EXPECT_EQ(list->maximumHeight(), 90);
        EXPECT_EQ(foot.ok->objectName(), QStringLiteral("b_OK"));
        EXPECT_EQ(foot.ok->text(), QStringLiteral("Реализовать"));
        EXPECT_EQ(foot.cancel->objectName(), QStringLiteral("b_Cancel"));
        EXPECT_EQ(foot.cancel->text(), QStringLiteral("Отмена"));
        // With a note the layout holds label, note, print group and button row, four items;
        // without one only the last two remain.
        const int rows = c.note ? 4 : 2;
        ASSERT_EQ(layout->count(), rows);
        // This index walks down the layout: the print group is expected at 2 and the buttons at 3
        // with a note, at 0 and 1 without.
        int at = 0;
        if (c.note) {
            ASSERT_NE(foot.note, nullptr);
            EXPECT_EQ(foot.note->objectName(), QString::fromLatin1(c.note));
            // Tab must move on to the next control instead of putting a tab character into the
            // note.
            EXPECT_TRUE(foot.note->tabChangesFocus());
            auto* label = qobject_cast<QLabel*>(layout->itemAt(at++)->widget());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), c.noteRu);
            EXPECT_EQ(layout->itemAt(at++)->widget(), foot.note);
            // Both branches switch to Ukrainian, because the checks after them read the Ukrainian
            // captions. Here it happens while the label is still in scope, so its text can be
            // checked as well.
            ui::Form::setLanguage(ui::kLanguageUkrainian);
            EXPECT_EQ(label->text(), c.noteUk);
        } else {
            EXPECT_EQ(foot.note, nullptr);
            EXPECT_EQ(form.findChild<QPlainTextEdit*>(), nullptr);
            ui::Form::setLanguage(ui::kLanguageUkrainian);
        }
        EXPECT_EQ(layout->itemAt(at++)->widget(), foot.print);
        // layout() is null when the item is a widget, so the cast also proves that a nested row
        // stands here.
        auto* buttons = qobject_cast<QHBoxLayout*>(layout->itemAt(at)->layout());
        ASSERT_NE(buttons, nullptr);
        ASSERT_EQ(buttons->count(), 3);
        EXPECT_NE(buttons->itemAt(0)->spacerItem(), nullptr);
        EXPECT_EQ(buttons->itemAt(1)->widget(), foot.ok);
        EXPECT_EQ(buttons->itemAt(2)->widget(), foot.cancel);
        EXPECT_EQ(foot.print->title(), QStringLiteral("Друк"));
        EXPECT_EQ(foot.ok->text(), QStringLiteral("Реалізувати"));
        EXPECT_EQ(foot.cancel->text(), QStringLiteral("Скасувати"));

        form.show();
        QSignalSpy ok(foot.ok, &QPushButton::clicked);
        QSignalSpy cancel(foot.cancel, &QPushButton::clicked);
        // The field is made only now, after the layout has been counted. A child added to a window
        // already on screen stays hidden until shown, hence its own show() before it takes the
        // focus.
        auto* field = build.make<QLineEdit>("NumEdit");
        field->show();
        field->setFocus();
        // The keys are sent to the line edit and not to a button, so a click counted here shows
        // that Enter and Esc work from inside a field.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(ok.count(), 1);
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(cancel.count(), 1);
    }
}

}  // namespace
