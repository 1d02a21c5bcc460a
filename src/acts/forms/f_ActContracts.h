#pragma once
// The modal picker in which the act dialog's user chooses the overdue contracts whose pledged items go
// into the act: it shows the act's debtor list, lets rows be selected, archived contracts shown and a
// deferral application registered, and gives back the chosen ids. It neither adds items nor writes the
// act; it only tells the debtor list to stop offering the chosen contracts.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

namespace ui {
class DbGrid;
}
namespace TolvLogic {
class ActContracts;
}

namespace TolvMain {

class TFActContracts : public ui::Form {
    Q_OBJECT
public:
    // The ids of the chosen contracts, ascending and once each; none when the user cancels. The list
    // is the act dialog's, set to its branch, pledge type, warehouse and date; it stays the caller's.
    static std::vector<int> scExecute(TolvLogic::ActContracts& list, core::DateTime date);

    TFActContracts(QWidget* owner, core::DateTime date);
    ~TFActContracts() override;

    // Shows the list in the grid.
    void setList(TolvLogic::ActContracts* list);
    TolvLogic::ActContracts* actContracts = nullptr;
    core::DateTime actDate;

    QWidget* pn_top;
    ui::DbGrid* gr_contracts;
    QCheckBox* chBx_isShowArh;
    QPushButton* btn_add;
    QPushButton* btn_cancel;
    QMenu* menu_contrList;
    QAction* N1;
    QAction* N2;
    QAction* N3;

    // The colours of an archived row: the 3D-light background and the window text.
    static constexpr quint32 kArchiveBackground = 0xE3E3E3;
    static constexpr quint32 kArchiveText = 0x000000;

    void N1Click();
    void N2Click();
    void N3Click();
    void menu_contrListPopup();
    void chBx_isShowArhClick();
    void gr_contractsEhGetCellParams(int row, const grid::Column& column, grid::CellStyle& style);

protected:
    void formClose() override;

private:
    void buildLayout();
    void wire();

    grid::DataSource source_;
};

}  // namespace TolvMain
