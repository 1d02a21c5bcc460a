#pragma once
// The modal window that lists the parcels for the state treasury and leads to everything done with
// them: new and edited parcels through the parcel dialog, deleting, the archive switch of a parcel with
// its acts and contracts, the labels of all its items and its document package. It writes nothing
// itself; every action runs in a transaction of its own, and the list is read again afterwards.

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

namespace ui {
class DbGrid;
}
namespace TolvLogic {
class Parcels;
}

class TFParcelList : public ui::Form {
    Q_OBJECT
public:
    static void scShowParcels();

    explicit TFParcelList(QWidget* owner = nullptr);
    ~TFParcelList() override;

    TolvLogic::Parcels* list() const { return parcels.get(); }
    fb::Transaction& transaction() { return trn_; }

    QAction* AddParcel;
    QAction* EditParcel;
    QAction* DelParcel;
    QAction* ArhivParcel;
    QAction* PrintLabels;
    QAction* a_PrintDocs;
    QToolButton* si_addParcel;
    QToolButton* si_editParcel;
    QToolButton* si_delParcel;
    QToolButton* si_addArhivParcel;
    QToolButton* si_printLabel;
    QToolButton* si_PrintDocs;
    ui::DbGrid* grid_parcels;
    QCheckBox* cb_arhiv;
    QPushButton* btn_cancel;

    void AddParcelExecute();
    void EditParcelExecute();
    void DelParcelExecute();
    void ArhivParcelExecute();
    void PrintLabelsExecute();
    void a_PrintDocsExecute();
    void cb_arhivClick();
    void ds_parcelsDataChange();

protected:
    void formClose() override;

private:
    void buildLayout();
    void wire();
    // Reopens the list on the parcel; where the reopening left it when the parcel is not listed.
    void reopenAt(int parcelId);

    fb::Transaction trn_;
    std::unique_ptr<TolvLogic::Parcels> parcels;
    grid::DataSource ds_parcels;
};
