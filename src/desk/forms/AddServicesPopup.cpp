/*
 * Gives a grid that the window owns a one-item delete menu and keeps the services list bound to
 * that grid. The constructor builds the menu, load hands a contract id to the list, and a context
 * menu request reaches popup, which opens the menu after the item's state is set afresh.
 */
#include "AddServicesPopup.h"

#include <QAction>
#include <QMenu>

#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "u_AddServices.h"

namespace TolvMain {

AddServicesPopup::AddServicesPopup(ui::DbGrid* grid)
    : grid_(grid), list_(std::make_unique<TolvLogic::AddServicesInfo>(nullptr, grid)) {
    createPopup();
}

AddServicesPopup::~AddServicesPopup() {
    // The grid is the window's: it gets its own menu back.
    if (grid_) grid_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool AddServicesPopup::load(int contractId) {
    return list_->load(contractId);
}

void AddServicesPopup::createPopup() {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("pm_AddServices"));
    mi_Del = menu_->addAction(
        TolvLogic::AddServicesInfo::texts("u_AddServices.AddServicesInfo.createPopup.Caption"));
    mi_Del->setObjectName(QStringLiteral("mi_Del"));
    connect(mi_Del, &QAction::triggered, this,
            [this] { ui::runGuarded([this] { list_->deleteSaleDownService(); }); });
    // Only a take-off-sale service may go.
    connect(menu_.get(), &QMenu::aboutToShow, this,
            [this] { mi_Del->setEnabled(list_->canDeleteCurrent()); });
    // Under this policy the grid emits customContextMenuRequested; without it popup would not run.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &AddServicesPopup::popup);
}

void AddServicesPopup::popup(const QPoint& position) {
    menu_->popup(grid_->viewport()->mapToGlobal(position));
}

}  // namespace TolvMain
