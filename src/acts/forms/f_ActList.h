#pragma once
// The modal window that lists the acts of hand-over and leads to everything done with them: new and
// edited acts through the act dialog, deleting, the archive switch of an act and its contracts,
// unblocking an act handed to the central office, and the printouts of the current act.

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

namespace ui {
class DbGrid;
}
namespace TolvLogic {
class Acts;
}

class TFActsList : public ui::Form {
    Q_OBJECT
public:
    static void scShowActs(core::DateTime workDate);

    explicit TFActsList(QWidget* owner = nullptr);
    ~TFActsList() override;

    TolvLogic::Acts* list() const { return acts.get(); }
    core::DateTime workDate;

    QAction* AddAct;
    QAction* EditAct;
    QAction* DelAct;
    QAction* ArhivAct;
    QAction* UnblockAct;
    QAction* PrintExelAct;
    QAction* PrintDocs;
    QToolButton* si_addAct;
    QToolButton* si_editAct;
    QToolButton* si_delAct;
    QToolButton* si_addArhiv;
    QToolButton* si_unblockAct;
    QToolButton* si_printExel;
    QToolButton* si_PrintDocs;
    ui::DbGrid* grid_acts;
    QCheckBox* cb_arhiv;
    QPushButton* btn_cancel;

    void AddActExecute();
    void EditActExecute();
    void grid_actsDblClick();
    void DelActExecute();
    void ArhivActExecute();
    void UnblockActExecute();
    void PrintExelActExecute();
    void PrintDocsExecute();
    void cb_arhivClick();
    void ds_actsDataChange();

protected:
    void formClose() override;

private:
    void buildLayout();
    void wire();
    // Reopens the list on the act; where it stood when the act is not listed.
    void reopenAt(int actId);
    // A column of the current row; unassigned on an empty list.
    core::Variant current(const QString& field) const;

    fb::Transaction trn;
    std::unique_ptr<TolvLogic::Acts> acts;
    grid::DataSource ds_acts;
};
