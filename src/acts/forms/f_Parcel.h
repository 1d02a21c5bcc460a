#pragma once
// The modal dialog in which a parcel for the state treasury is made or edited: its number, date and
// dispatch register, the acts put into it and taken out, the valuation of its items from the price
// directory, the signing commission and the labels. Everything it writes stays in its own transaction
// until "ОК" commits it; "Отмена" and the close box roll it back.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>

#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QHBoxLayout;

namespace ui {
class CurrencyEdit;
class DateEdit;
class DbGrid;
class FormBuilder;
}  // namespace ui
namespace TolvLogic {
class AccrualsCacher;
class Parcel;
}  // namespace TolvLogic

class TFParcel : public ui::Form {
    Q_OBJECT
public:
    // The parcel's ID when the dialog closes: the stored id, the id a new parcel received when it was
    // first written (also after "Отмена", when it no longer exists), -1 for a new parcel never written
    // and for a parcel that has gone. parcelId -1 makes a new parcel.
    static int scExecute(int parcelId);

    explicit TFParcel(QWidget* owner = nullptr);
    ~TFParcel() override;

    // Loads the parcel with its items and binds them; false, with the message shown, when the parcel
    // asked for has gone.
    bool prepare(int parcelId);
    int parcelId() const;
    TolvLogic::Parcel* record() const { return parcel.get(); }
    fb::Transaction& transaction() { return trn; }

    ui::CurrencyEdit* ed_totalToSale;
    ui::CurrencyEdit* ed_totalDeb;
    ui::CurrencyEdit* ed_totalPenProc;
    QLineEdit* ed_numParcel;
    ui::DateEdit* ed_dateParcel;
    QLineEdit* ed_numReestr;
    QGroupBox* gb_sums;
    QGroupBox* gb_parcel;
    QGroupBox* gb_commission;
    ui::DbGrid* grid_Commission;
    QToolButton* bt_SetGrid;
    ui::DbGrid* grid_subjsParcel;
    QPushButton* btn_addActs;
    QPushButton* btn_delAct;
    QPushButton* btn_printLabels;
    QPushButton* Button1;
    QPushButton* btn_recalcSums;
    QPushButton* btn_saveParcel;
    QPushButton* btn_close;

    void btn_addActsClick();
    void btn_delActClick();
    void btn_printLabelsClick();
    void Button1Click();
    void btn_recalcSumsClick();
    void btn_saveParcelClick();
    void btn_closeClick();
    void bt_SetGridClick();
    void ds_subjsParcelDataChange();

protected:
    void formClose() override;

private:
    void buildLayout();
    QGroupBox* buildSums(const ui::FormBuilder& build);
    QGroupBox* buildParcel(const ui::FormBuilder& build);
    QGroupBox* buildCommission(const ui::FormBuilder& build);
    ui::DbGrid* buildItems(const ui::FormBuilder& build);
    QHBoxLayout* buildButtons(const ui::FormBuilder& build);
    void addMessages();
    void wire();
    // "ОК" is off while the action runs, whatever it raises.
    void withOkDisabled(const std::function<void()>& action);

    // Declared first: everything below works in it and goes before it.
    fb::Transaction trn;
    std::unique_ptr<TolvLogic::AccrualsCacher> accrualsCacher;
    std::unique_ptr<TolvLogic::Parcel> parcel;
    grid::DataSource ds_subjsParcel;
    grid::DataSource ds_cms;
};
