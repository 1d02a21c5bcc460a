#pragma once

// The frame the act and parcel list windows share: their tool bar buttons, their transaction, the
// steps that finish building them and their close action.

#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace data {
class Dataset;
}
namespace grid {
class DataSource;
}
namespace fb {
class Transaction;
}
namespace ui {
class DbGrid;
class Form;
class FormBuilder;
}  // namespace ui

// A text button on a list window's tool bar and the action it triggers. The button's caption follows the
// language; the action keeps its Russian caption and hint, and the button follows the action's enabling.
QAction* addListToolBarAction(QWidget* owner, const ui::FormBuilder& build, QToolBar* bar, const char* name,
                              const char* button, const QString& ru, const QString& uk,
                              const QString& caption, const QString& hint, QToolButton** into);

// A list window's transaction on the program's database: read committed, nowait. The window commits it
// in its close action, where a failed commit is shown; released otherwise, it rolls back and ends
// nothing.
void initListTransaction(fb::Transaction& transaction);

// The last steps of a list window's set-up: the buttons (`changed`) follow every move of the list's
// cursor and every reopening, the grids' layouts come back, the window is wired, and its placement is
// kept under the key; minimised, it takes the program with it.
void finishListWindow(ui::Form& window, data::Dataset& list, const std::function<void()>& wire,
                      const std::function<void()>& changed, const QString& placementKey);

// The close action: what the window wrote is kept (a failed commit raises, so the window stays open
// with its message) and the grids' layouts are saved.
void closeListWindow(ui::Form& window, fb::Transaction& transaction);

// The body of a list window under its tool bar: the read-only grid over the source, filling the
// window, and below it the archive check box and the exit button, which cancels the window.
struct ListBody {
    ui::DbGrid* grid;
    QCheckBox* archive;
    QPushButton* exit;
};
ListBody buildListBody(ui::Form& window, const ui::FormBuilder& build, QToolBar* bar, const char* gridName,
                       grid::DataSource* source);
