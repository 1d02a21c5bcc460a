#pragma once
// The walk of one window's numbers, as a user tries them: each number field the user may type into and each
// number cell of the first row of its grids (an empty list's on a new row it starts) takes -5, 1e999,
// 99999999999, a number with a decimal more than it keeps, and letters. What it then holds or tells is
// read: a negative number stands only where its column says a value below zero means something, a minus
// refused names all that was typed, and every text it cannot hold is told naming the field or column as it
// reads and quoting what was typed, and is refused by the window's save, never stored as another number. A
// number field that holds no column's rule at all (a spin box of its own) is a finding too. A field, grid
// or column added later is walked without being listed.
//
// The walk of a window's empty values: each cell of the first row of its grids that the user may type into
// (a number, a date, a text) is emptied as a user empties it, its text deleted and Enter. A cell whose column
// holds no empty value (the test says which, from the database's catalogue) is told so in words naming its
// column and keeps what it held; no cell is told in the server's words or another language's letters.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <functional>

#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Words.h"
#include "tests/support/GridKeys.h"

namespace tolvtest {

// The texts every number is tried with: a negative one, one past any column in an exponent, one past any
// column in its digits, one with a decimal more than the field keeps (a whole number's "1.5"), letters.
inline QStringList triedTexts(int decimals) {
    return {QStringLiteral("-5"), QStringLiteral("1e999"), QStringLiteral("99999999999"),
            decimals <= 0 ? QStringLiteral("1.5") : QStringLiteral("1.") + QString(decimals + 1, u'3'),
            QStringLiteral("abc")};
}

inline QString quoted(const QString& text) {
    return u'«' + text + u'»';
}

class NumberFieldWalk {
public:
    // boxes: the dialogs the test answers with, whose texts tell a cell's refusal.
    explicit NumberFieldWalk(ui::ScriptedDialogs& boxes) : boxes_(boxes) {}

    QStringList failures;
    // Each field and cell tried, as "window.field «caption»".
    QStringList tried;

    struct Counted {
        int fields = 0;
        int cells = 0;
    };
    // Walks the numbers of the window, named so in the findings.
    Counted numbers(QWidget& w, const QString& name) {
        Counted counted;
        for (QAbstractSpinBox* b : w.findChildren<QAbstractSpinBox*>()) {
            if (!qobject_cast<ui::NumberEdit*>(b) && b->isEnabled() && !b->isReadOnly() && !b->isHidden())
                fail(name + u'.' + b->objectName(), QStringLiteral("a number field no column's rule holds"));
        }
        for (ui::NumberEdit* e : w.findChildren<ui::NumberEdit*>()) {
            if (e->isReadOnly() || !e->isEnabled() || e->isHidden()) continue;
            field(w, name, *e);
            ++counted.fields;
        }
        for (ui::DigitsCombo* c : w.findChildren<ui::DigitsCombo*>()) {
            if (c->pickOnly() || !c->isEnabled() || c->isHidden()) continue;
            digits(w, name, *c);
            ++counted.fields;
        }
        for (ui::DbGrid* g : w.findChildren<ui::DbGrid*>()) counted.cells += grid(name, *g);
        return counted;
    }

    // Whether the cell's column holds no empty value: the field of the grid's dataset, as the test reads
    // the catalogue. Unset: no cell is required to refuse, and each refusal is still read for its words.
    std::function<bool(ui::DbGrid&, const data::Field&)> holdsNoEmpty;

    // Walks the empty values of the window's grids, named so in the findings; how many cells were walked.
    int empties(QWidget& w, const QString& name) {
        int walked = 0;
        for (ui::DbGrid* g : w.findChildren<ui::DbGrid*>()) walked += emptyCells(name, *g);
        return walked;
    }

protected:
    void fail(const QString& where, const QString& what) { failures << where + QStringLiteral(": ") + what; }

    // The cells of the grid's first row a user types into, each emptied in turn.
    int emptyCells(const QString& window, ui::DbGrid& g) {
        data::Dataset* ds = g.dataSet();
        if (!ds || !ds->active() || !g.isEnabled() || !g.isVisible() || g.model()->rowCount() == 0) return 0;
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        int walked = 0;
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            ds->setRecNo(1);
            const QModelIndex cell = g.model()->index(0, c);
            if (!g.model()->flags(cell).testFlag(Qt::ItemIsEditable)) continue;
            const grid::Column& column = g.columns()[g.datasetModel()->gridColumn(c)];
            data::Field* field = ds->findField(column.fieldName);
            if (!field || field->kind() != data::FieldKind::Data) continue;
            const QString before = cell.data(Qt::EditRole).toString();
            // A cell empty already is left as it is shown: nothing is emptied.
            if (before.trimmed().isEmpty()) continue;
            const QString title = QString(column.title).replace(u'|', u' ');
            const QString where = window + u'.' + g.objectName() + QStringLiteral(" «") + title + u'»';
            boxes_.shown.clear();
            g.setFocus();
            g.setCurrentIndex(cell);
            g.edit(cell);
            QWidget* editor = g.indexWidget(cell);
            auto* combo = qobject_cast<QComboBox*>(editor);
            QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
            if (!line && editor) line = editor->findChild<QLineEdit*>();
            if (!line || line->isReadOnly()) {
                // Picked from a list only: no text of its own to delete.
                if (editor) g.closePersistentEditor(cell);
                if (ds->state() != data::DatasetState::Browse) ds->cancel();
                continue;
            }
            ++walked;
            tried << where + QStringLiteral(" emptied");
            line->setFocus();
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            enterInCell(g);
            const QString after = g.model()->index(0, c).data(Qt::EditRole).toString();
            const bool required = holdsNoEmpty && holdsNoEmpty(g, *field);
            if (boxes_.shown.empty()) {
                if (required)
                    fail(where,
                         QStringLiteral("emptied without a word, and its column holds no empty value"));
            } else {
                QString words = boxes_.shown.front().text;
                if (!words.contains(quoted(title)))
                    fail(where, QStringLiteral("emptied, told without naming it: ") + words);
                if (words.remove(quoted(title)).contains(latin))
                    fail(where,
                         QStringLiteral("emptied, told in the server's words: ") + boxes_.shown.front().text);
                if (after != before)
                    fail(where, QStringLiteral("emptied and refused, yet the cell holds ") + quoted(after));
            }
            // The row as it was.
            if (ds->state() != data::DatasetState::Browse) ds->cancel();
            if (g.model()->index(0, c).data(Qt::EditRole).toString() != before) {
                g.model()->setData(g.model()->index(0, c), before, Qt::EditRole);
                if (ds->state() != data::DatasetState::Browse) ds->post();
            }
        }
        return walked;
    }

    // The window's save, asked now, refuses the text the field holds a refusal of.
    void requireSaveRefused(const QWidget& w, const QString& where, const QString& text) {
        try {
            ui::requireNumbersTaken(w);
        } catch (const core::Exception&) {
            return;
        }
        fail(where, QStringLiteral("the window's save takes ") + quoted(text));
    }

    void field(QWidget& w, const QString& window, ui::NumberEdit& e) {
        const QString caption = ui::captionOf(&e);
        const QString where = window + u'.' + e.objectName() + QStringLiteral(" «") + caption + u'»';
        tried << where;
        if (caption.isEmpty()) fail(where, QStringLiteral("no caption names it in its words"));
        QLineEdit* line = e.findChild<QLineEdit*>();
        const double before = e.value();
        for (const QString& text : triedTexts(e.decimals())) {
            QStringList told;
            const QMetaObject::Connection heard =
                QObject::connect(&e, &ui::NumberEdit::refused, [&told](const QString& m) { told << m; });
            e.setFocus();
            line->selectAll();
            QTest::keyClicks(line, text);
            QObject::disconnect(heard);
            const data::NumberRule rule = e.rule();
            if (text.startsWith(u'-')) {
                if (e.value() < 0 && !(rule.said() && rule.negativeAllowed()))
                    fail(where,
                         QStringLiteral("took -5, and its column says no value below zero means anything"));
                for (const QString& words : told) {
                    if (!words.contains(quoted(caption)))
                        fail(where, QStringLiteral("told a minus without naming the field: ") + words);
                }
                // A minus refused stands against the 5 typed after it, naming all that was typed; a field
                // that keeps a typed number's absolute value takes 5.
                if (e.refusalPending()) {
                    if (!e.lastRefusal().contains(quoted(text)))
                        fail(where, quoted(text) + QStringLiteral(" told as: ") + e.lastRefusal());
                    requireSaveRefused(w, where, text);
                } else if (e.value() >= 0 && e.value() != 5) {
                    fail(where, quoted(text) + QStringLiteral(" held as ") + line->text());
                }
            } else {
                const QString words = e.lastRefusal();
                if (!e.refusalPending())
                    fail(where, quoted(text) + QStringLiteral(" held as ") + line->text() +
                                    QStringLiteral(" without a word"));
                else if (!words.contains(quoted(text)) || !words.contains(quoted(caption)))
                    fail(where, quoted(text) + QStringLiteral(" told as: ") + words);
                requireSaveRefused(w, where, text);
            }
            e.setValue(before);
        }
    }

    void digits(QWidget& w, const QString& window, ui::DigitsCombo& c) {
        const QString caption = ui::captionOf(&c);
        const QString where = window + u'.' + c.objectName() + QStringLiteral(" «") + caption + u'»';
        tried << where;
        if (caption.isEmpty()) fail(where, QStringLiteral("no caption names it in its words"));
        const QString before = c.currentText();
        for (const QString& text : triedTexts(0)) {
            c.setFocus();
            c.lineEdit()->selectAll();
            QTest::keyClicks(c.lineEdit(), text);
            if (c.currentText().startsWith(u'-')) fail(where, QStringLiteral("took -5"));
            // Every text tried is one the combo cannot hold: told naming it and all that was typed.
            if (!c.refusalPending() || !c.lastRefusal().contains(quoted(caption)) ||
                !c.lastRefusal().contains(quoted(text)))
                fail(where, quoted(text) + QStringLiteral(" told as: ") + c.lastRefusal());
            requireSaveRefused(w, where, text);
            c.setCurrentText(before);
        }
    }

    // The number cells of the grid's first row the user may type into; how many were walked.
    int grid(const QString& window, ui::DbGrid& g) {
        data::Dataset* ds = g.dataSet();
        if (!ds || !ds->active() || !g.isEnabled()) return 0;
        // An empty list is tried on a new row, as a user starts one.
        const bool started = g.model()->rowCount() == 0;
        if (started) {
            g.setFocus();
            QTest::keyClick(&g, Qt::Key_Insert);
        }
        if (g.model()->rowCount() == 0) return 0;
        const auto cancelStarted = qScopeGuard([ds, started] {
            if (started && ds->state() != data::DatasetState::Browse) ds->cancel();
        });
        int walked = 0;
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const QModelIndex cell = g.model()->index(0, c);
            if (!g.model()->flags(cell).testFlag(Qt::ItemIsEditable)) continue;
            const grid::Column& column = g.columns()[g.datasetModel()->gridColumn(c)];
            data::Field* field = ds->findField(column.fieldName);
            if (!field || !field->isNumeric() || field->kind() != data::FieldKind::Data ||
                !column.pickList.isEmpty() || column.editButton)
                continue;
            ++walked;
            const QString title = QString(column.title).replace(u'|', u' ');
            const QString where = window + u'.' + g.objectName() + QStringLiteral(" «") + title + u'»';
            tried << where;
            const data::NumberRule rule = field->numberRule();
            if (rule.decimals() < 0) fail(where, QStringLiteral("its column says no decimals it keeps"));
            for (const QString& text : triedTexts(rule.decimals())) {
                if (!started) ds->setRecNo(1);
                const QString before = cell.data(Qt::EditRole).toString();
                boxes_.shown.clear();
                g.setFocus();
                g.setCurrentIndex(cell);
                typeIntoCell(g, text);
                enterInCell(g);
                const QString after = g.model()->index(0, c).data(Qt::EditRole).toString();
                if (boxes_.shown.empty()) {
                    double value = 0;
                    const bool negative = data::readTypedNumber(after, value) && value < 0;
                    if (!text.startsWith(u'-') || !negative)
                        fail(where, quoted(text) + QStringLiteral(" held as ") + after +
                                        QStringLiteral(" without a word"));
                    else if (!(rule.said() && rule.negativeAllowed()))
                        fail(where, QStringLiteral(
                                        "took -5, and its column says no value below zero means anything"));
                } else {
                    const QString words = boxes_.shown.front().text;
                    if (!words.contains(quoted(text)) || !words.contains(quoted(title)))
                        fail(where, quoted(text) + QStringLiteral(" told as: ") + words);
                    if (after != before)
                        fail(where, quoted(text) + QStringLiteral(" refused, yet the cell holds ") + after);
                }
                // The row as it was: an edit cancelled, a price the list stored as typed typed back.
                if (!started && ds->state() != data::DatasetState::Browse) ds->cancel();
                if (g.model()->index(0, c).data(Qt::EditRole).toString() != before)
                    g.model()->setData(g.model()->index(0, c), before, Qt::EditRole);
                if (!started && ds->state() != data::DatasetState::Browse) ds->post();
            }
        }
        return walked;
    }

    ui::ScriptedDialogs& boxes_;
};

}  // namespace tolvtest
