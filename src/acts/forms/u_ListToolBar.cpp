#include "u_ListToolBar.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "platform/ui/FormBuilder.h"

QAction* addListToolBarAction(QWidget* owner, const ui::FormBuilder& build, QToolBar* bar, const char* name,
                              const char* button, const QString& ru, const QString& uk,
                              const QString& caption, const QString& hint, QToolButton** into) {
    auto* a = new QAction(owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setText(caption);
    a->setToolTip(hint);
    auto* b = build.make<QToolButton>(button);
    // Not the button's default action: the action's every change would put its Russian caption back on the
    // button.
    b->setToolTip(hint);
    QObject::connect(b, &QToolButton::clicked, a, &QAction::trigger);
    QObject::connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
    b->setAutoRaise(true);
    b->setFixedSize(94, 40);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    build.caption(b, "text", ru, uk);
    bar->addWidget(b);
    *into = b;
    return a;
}
