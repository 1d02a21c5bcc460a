/*
 * Creates child widgets under one parent and hands their Russian and Ukrainian texts to a
 * translation table instead of setting them on the widgets here. The single-control methods create
 * the object first, then register its caption; rows and foot assemble their parts from them. The
 * builder holds bare pointers to the parent, the table and, when there is one, the form, so these
 * must outlive its calls.
 */
#include "platform/ui/FormBuilder.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/ui/Form.h"
#include "platform/ui/Translations.h"

namespace ui {

FormBuilder::FormBuilder(Form& form) : parent_(&form), texts_(&form.translations()), form_(&form) {}

// The form pointer stays null here, so foot sets no Enter or Esc button.
FormBuilder::FormBuilder(QWidget* owner, Translations& texts) : parent_(owner), texts_(&texts) {}

void FormBuilder::setName(QObject* object, const char* name) {
    // A null name leaves the object unnamed, as label does by default.
    if (name) object->setObjectName(QString::fromLatin1(name));
}

void FormBuilder::caption(QObject* control, const char* property, const QString& ru,
                          const QString& uk) const {
    texts_->addCaption(control, property, ru, uk);
}

void FormBuilder::hint(QObject* control, const QString& ru, const QString& uk) const {
    caption(control, "toolTip", ru, uk);
}

QLabel* FormBuilder::label(const QString& ru, const QString& uk, const char* name) const {
    auto* l = make<QLabel>(name);
    caption(l, "text", ru, uk);
    return l;
}

QPushButton* FormBuilder::button(const char* name, const QString& ru, const QString& uk) const {
    auto* b = make<QPushButton>(name);
    caption(b, "text", ru, uk);
    return b;
}

QCheckBox* FormBuilder::checkBox(const char* name, const QString& ru, const QString& uk) const {
    auto* c = make<QCheckBox>(name);
    caption(c, "text", ru, uk);
    return c;
}

QGroupBox* FormBuilder::groupBox(const char* name, const QString& ru, const QString& uk) const {
    auto* g = make<QGroupBox>(name);
    caption(g, "title", ru, uk);
    return g;
}

QAction* FormBuilder::action(const char* name, const QString& ru, const QString& uk, QMenu* menu) const {
    // A menu owns its item, which is destroyed with it; otherwise the action lives as long as the
    // parent.
    auto* a = new QAction(menu ? static_cast<QObject*>(menu) : parent_);
    setName(a, name);
    caption(a, "text", ru, uk);
    if (menu) {
        menu->addAction(a);
    } else {
        // Being a child is not enough for a shortcut: Qt needs the action added to a widget.
        parent_->addAction(a);
    }
    return a;
}

FormBuilder::Foot FormBuilder::foot(QBoxLayout* layout, const FootSpec& spec) const {
    Foot foot;
    if (spec.note) {
        foot.note = make<QPlainTextEdit>(spec.note);
        // Tab leaves the note, as in the other fields; three lines show.
        foot.note->setTabChangesFocus(true);
        // Worked out once from the current font: a line spacing of 16 gives 16 * 3 + 12 = 60
        // pixels.
        foot.note->setFixedHeight(foot.note->fontMetrics().lineSpacing() * 3 + 12);
        layout->addWidget(label(spec.noteRu, spec.noteUk));
        layout->addWidget(foot.note);
    }
    if (spec.print) {
        foot.print = groupBox(spec.print, QStringLiteral("Печать"), QStringLiteral("Друк"));
        if (spec.printList) {
            // The layout installed on the group makes the list the group's child, whoever its
            // parent was before. A group without a list gets no layout.
            spec.printList->setMaximumHeight(90);
            (new QVBoxLayout(foot.print))->addWidget(spec.printList);
        }
        layout->addWidget(foot.print);
    }
    foot.ok = button(spec.ok, spec.okRu, spec.okUk);
    foot.cancel = button(spec.cancel, QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    layout->addLayout(buttonRow({foot.ok, foot.cancel}));
    if (form_) {
        form_->setDefaultButton(foot.ok);
        form_->setCancelButton(foot.cancel);
    }
    return foot;
}

// Starting at row 2, three fields take rows 2, 3 and 4 and the result is 5, ready to be the first
// row of a further call. The row number advances only after the field is placed, so label and
// field share a row.
int FormBuilder::rows(QGridLayout* grid, std::initializer_list<Row> rows, int firstRow, int column) const {
    int r = firstRow;
    for (const Row& row : rows) {
        // The label names its field, in messages about the field too (a date that is no date).
        QLabel* caption = label(row.ru, row.uk);
        caption->setBuddy(row.field);
        grid->addWidget(caption, r, column);
        grid->addWidget(row.field, r++, column + 1);
    }
    return r;
}

// The layout has no parent yet: the caller must add it to another layout or install it on a
// widget, which then takes ownership.
QHBoxLayout* FormBuilder::row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) layout->addWidget(w);
    return layout;
}

QHBoxLayout* FormBuilder::buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* layout = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the buttons to the right.
    layout->addStretch();
    for (QWidget* b : buttons) layout->addWidget(b);
    return layout;
}

}  // namespace ui
