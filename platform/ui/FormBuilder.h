#pragma once
// Builds a window's controls in its layout step: children created under their component names, labels,
// buttons, check boxes and group boxes whose texts (in both interface languages) go to the window's
// table of texts, rows of labelled fields in a grid, rows of controls and rows of buttons, named actions
// and menu items, and the foot of an editing window (note, documents to print, OK and Cancel). It only
// creates and places; texts that follow data, wiring and loading are the window's other steps.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QString>
#include <initializer_list>
#include <utility>

class QAction;
class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLayout;
class QMenu;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

class Form;
class Translations;

class FormBuilder {
public:
    // Children of the form, their texts in the form's table.
    explicit FormBuilder(Form& form);
    // Children of the owner, their texts in the table (a window that is not a ui::Form).
    FormBuilder(QWidget* owner, Translations& texts);

    // The same texts, the children made inside another parent (a panel, a group box).
    FormBuilder in(QWidget* parent) const { return FormBuilder(parent, *texts_, form_); }
    QWidget* parent() const { return parent_; }

    // A child of the parent under the component name; the arguments come before the parent, as Qt's
    // constructors take them.
    template <class W, class... Args>
    W* make(const char* name, Args&&... args) const {
        return named(new W(std::forward<Args>(args)..., parent_), name);
    }
    template <class W>
    static W* named(W* widget, const char* name) {
        setName(widget, name);
        return widget;
    }

    // A translated text property of a control ("text", "title", "toolTip", "windowTitle" ...).
    void caption(QObject* control, const char* property, const QString& ru, const QString& uk) const;
    // The control's translated hint (tool tip).
    void hint(QObject* control, const QString& ru, const QString& uk) const;

    // A label with a translated text; named when a name is given.
    QLabel* label(const QString& ru, const QString& uk, const char* name = nullptr) const;
    // A push button, a check box and a group box under their names, with translated texts.
    QPushButton* button(const char* name, const QString& ru, const QString& uk) const;
    QCheckBox* checkBox(const char* name, const QString& ru, const QString& uk) const;
    QGroupBox* groupBox(const char* name, const QString& ru, const QString& uk) const;

    // A named action with a translated text: an item at the end of the menu, or, without a menu, an
    // action of the parent, whose shortcut then works while the window is active.
    QAction* action(const char* name, const QString& ru, const QString& uk, QMenu* menu = nullptr) const;

    // The foot of an editing window, one under the other: the note under its label, the list of
    // documents to print in its "Печать" group, and the OK and Cancel buttons at the right end, which
    // Enter and Esc click on a ui::Form.
    struct FootSpec {
        const char* note = nullptr;  // the note's name; no note without one
        QString noteRu = QStringLiteral("Примечание");
        QString noteUk = QStringLiteral("Примітка");
        const char* print = nullptr;   // the print group's name
        QWidget* printList = nullptr;  // the documents to print, put in the group
        const char* ok = nullptr;
        QString okRu;
        QString okUk;
        const char* cancel = nullptr;
    };
    struct Foot {
        QPlainTextEdit* note = nullptr;
        QGroupBox* print = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
    };
    Foot foot(QBoxLayout* layout, const FootSpec& spec) const;

    // One labelled field: the label's texts and the field beside it.
    struct Row {
        QWidget* field;
        QString ru;
        QString uk;
    };
    // The rows one under the other from the grid's row, labels in the column and fields in the next,
    // each label the buddy of its field; the row after the last is returned.
    int rows(QGridLayout* grid, std::initializer_list<Row> rows, int firstRow = 0, int column = 0) const;

    // Controls side by side.
    static QHBoxLayout* row(std::initializer_list<QWidget*> widgets);
    // Buttons at the right end of a row.
    static QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

private:
    FormBuilder(QWidget* owner, Translations& texts, Form* form)
        : parent_(owner), texts_(&texts), form_(form) {}
    static void setName(QObject* object, const char* name);

    QWidget* parent_;
    Translations* texts_;
    Form* form_ = nullptr;  // the window whose Enter and Esc buttons the foot sets, when it is a ui::Form
};

}  // namespace ui
