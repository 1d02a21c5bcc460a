#pragma once
// The contract's services under the main window's contract list, with the grid's popup menu: the list
// (u_AddServices) bound to the grid, and the menu whose one item deletes a service charged when the
// pledge was taken off sale.

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace ui {
class DbGrid;
}
namespace TolvLogic {
class AddServicesInfo;
}

namespace TolvMain {

class AddServicesPopup : public QObject {
    Q_OBJECT
public:
    // The list on a transaction of its own, bound to the grid at every load; the menu becomes the
    // grid's popup menu.
    explicit AddServicesPopup(ui::DbGrid* grid);
    // The grid stops showing the list's rows.
    ~AddServicesPopup() override;

    bool load(int contractId);
    TolvLogic::AddServicesInfo& list() { return *list_; }
    QMenu* menu() const { return menu_.get(); }

    QAction* mi_Del;

private:
    void createPopup();
    void popup(const QPoint& position);

    QPointer<ui::DbGrid> grid_;
    std::unique_ptr<TolvLogic::AddServicesInfo> list_;
    // No owner widget, as the grid's popup menus have: freed with the list.
    std::unique_ptr<QMenu> menu_;
};

}  // namespace TolvMain
