#pragma once

#include <QString>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

namespace ui {
class FormBuilder;
}

// A text button on a list window's tool bar and the action it triggers. The button's caption follows the
// language; the action keeps its Russian caption and hint, and the button follows the action's enabling.
QAction* addListToolBarAction(QWidget* owner, const ui::FormBuilder& build, QToolBar* bar, const char* name,
                              const char* button, const QString& ru, const QString& uk,
                              const QString& caption, const QString& hint, QToolButton** into);
