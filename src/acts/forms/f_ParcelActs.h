#pragma once
// The modal picker in which the parcel dialog's user chooses the acts to put into the parcel, or to take
// out of it. It reads in the parcel dialog's transaction, so acts added or removed in that dialog and
// not yet saved are offered as the dialog sees them; it writes nothing.

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <memory>
#include <set>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

namespace fb {
class Transaction;
}
namespace ui {
class DbGrid;
}
namespace TolvLogic {
class Acts;
}

class TFParcelActs : public ui::Form {
    Q_OBJECT
public:
    // The ids of the chosen acts (the selected rows, else the current one); none when the picker was
    // closed otherwise than with btn_add.
    static std::set<int> scExecute(int parcelId, bool adding, fb::Transaction* transaction);

    TFParcelActs(int parcelId, bool adding, fb::Transaction* transaction);
    ~TFParcelActs() override;

    TolvLogic::Acts* list() const { return acts.get(); }

    ui::DbGrid* gr_acts;
    QPushButton* btn_add;
    QPushButton* btn_cancel;
    QMenu* PopupMenu1;
    QAction* N1;
    QAction* N2;

    void N1Click();
    void N2Click();

protected:
    void formClose() override;

private:
    void buildLayout();
    void wire();

    std::unique_ptr<TolvLogic::Acts> acts;
    grid::DataSource ds_acts;
};
