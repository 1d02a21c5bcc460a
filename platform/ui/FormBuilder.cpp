#include "platform/ui/FormBuilder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/Form.h"
#include "platform/ui/Translations.h"

namespace ui {

FormBuilder::FormBuilder(Form& form) : parent_(&form), texts_(&form.translations()) {}

FormBuilder::FormBuilder(QWidget* owner, Translations& texts) : parent_(owner), texts_(&texts) {}

void FormBuilder::setName(QObject* object, const char* name) {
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

int FormBuilder::rows(QGridLayout* grid, std::initializer_list<Row> rows, int firstRow, int column) const {
    int r = firstRow;
    for (const Row& row : rows) {
        grid->addWidget(label(row.ru, row.uk), r, column);
        grid->addWidget(row.field, r++, column + 1);
    }
    return r;
}

QHBoxLayout* FormBuilder::row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) layout->addWidget(w);
    return layout;
}

QHBoxLayout* FormBuilder::buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* layout = new QHBoxLayout;
    layout->addStretch();
    for (QWidget* b : buttons) layout->addWidget(b);
    return layout;
}

}  // namespace ui
