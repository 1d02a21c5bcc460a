/*
 * Builds, finishes and closes the frame that list windows share, as free functions that keep no
 * state and work on objects the window owns. A window sets up its transaction before it opens the
 * list, adds its actions to the bar, then has the body built under that bar. finishListWindow()
 * needs the grid in place and the list ready, so it comes last. closeListWindow() is its
 * counterpart: it commits and stores the grid layouts that finishListWindow() restores.
 */
#include "u_ListToolBar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "kv_DbGridUtl.h"
#include "kv_ModalMinimize.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Form.h"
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
    // A click goes through the action, so the window connects its handler to the action alone. The
    // enabled state travels the other way, from action to button, and only when it changes.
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

void initListTransaction(fb::Transaction& transaction) {
    udb::initTransaction(transaction, nullptr, udb::TransactionKind::ReadCommittedNowait);
    transaction.setDefaultAction(fb::TransactionAction::Rollback);
}

void finishListWindow(ui::Form& window, data::Dataset& list, const std::function<void()>& wire,
                      const std::function<void()>& changed, const QString& placementKey) {
    // The callback is copied into the lambda, because the connections outlive the reference passed
    // to this call.
    const auto follow = [changed] { ui::runGuarded(changed); };
    QObject::connect(&list, &data::Dataset::currentChanged, &window, follow);
    QObject::connect(&list, &data::Dataset::layoutReset, &window, follow);
    utl::DbGridUtl::restoreFormGridsLayout(&window, QString(), utl::SettingsFile::userIniFileName());
    wire();
    // The list may have been opened before the connections above existed, so the first update is
    // made by hand. It runs unguarded: an exception here reaches the code that is building the
    // window.
    changed();
    window.setPlacementStorage(utl::SettingsFile::userIniFileName(), placementKey);
    utl::hookModalFormMinimize(&window);
}

void closeListWindow(ui::Form& window, fb::Transaction& transaction) {
    // The commit comes before the layouts are saved, so when it fails nothing after it runs. With
    // no transaction active there is nothing to commit.
    if (transaction.inTransaction()) transaction.commit();
    utl::DbGridUtl::saveFormGridsLayout(&window, QString(), utl::SettingsFile::userIniFileName());
}

ListBody buildListBody(ui::Form& window, const ui::FormBuilder& build, QToolBar* bar, const char* gridName,
                       grid::DataSource* source) {
    ListBody body{};
    body.grid = build.make<ui::DbGrid>(gridName, grid::GridKind::Eh);
    body.grid->verticalHeader()->hide();
    body.grid->setReadOnly(true);
    body.grid->setDataSource(source);
    body.archive = build.checkBox("cb_arhiv", QStringLiteral("отображать архивные"),
                                  QStringLiteral("відображати архівні"));
    body.exit = build.button("btn_cancel", QStringLiteral("Выход"), QStringLiteral("Вихід"));
    window.setCancelButton(body.exit);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(body.archive);
    bottom->addStretch();
    bottom->addWidget(body.exit);
    auto* all = new QVBoxLayout(&window);
    all->addWidget(bar);
    // The stretch of 1 gives the grid all the spare height.
    all->addWidget(body.grid, 1);
    all->addLayout(bottom);
    return body;
}
