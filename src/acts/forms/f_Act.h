#pragma once
// The modal dialog in which a manager creates an act of hand-over for a branch, a pledge type and a
// warehouse, fills it with the items of overdue contracts, numbers, saves and prints it. Everything it
// writes stays in its own transaction until "ОК" or "Печать акта" commits it; every other way out rolls
// it back.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QGridLayout;
class QHBoxLayout;

namespace ui {
class CurrencyEdit;
class DateEdit;
class DbGrid;
class FormBuilder;
class LookupCombo;
}  // namespace ui
namespace TolvLogic {
class AccrualsCacher;
class Act;
class ActContracts;
class FilialsDir;
class TDepositTypes;
class TPlaces;
}  // namespace TolvLogic

class TFActForm : public ui::Form {
    Q_OBJECT
public:
    // The act's ID when the dialog closes, whatever closed it: -1 when no act was stored; -1 as well
    // when the act asked for has gone. actId -1 makes a new act on the date.
    static int scShowAct(int actId, core::DateTime date);

    explicit TFActForm(QWidget* owner = nullptr);
    ~TFActForm() override;

    // Loads the act and the grid layouts of its pledge type; false when the act asked for is gone.
    bool prepare(int actId, core::DateTime date);
    int actId() const;
    TolvLogic::Act* record() const { return act.get(); }
    fb::Transaction& transaction() { return trn; }

    ui::LookupCombo* combo_Filial;
    ui::LookupCombo* combo_type;
    ui::LookupCombo* combo_place;
    QPushButton* btn_saveParams;
    QPushButton* btn_exportExel;
    QPushButton* btn_printDocs;
    QLineEdit* ed_numAct;
    ui::DateEdit* ed_dateAct;
    QCheckBox* chBx_toCentralOffice;
    ui::LookupCombo* combo_placeTo;
    ui::CurrencyEdit* ed_totalToSale;
    ui::CurrencyEdit* ed_totalDeb;
    ui::CurrencyEdit* ed_totalPenProc;
    QGroupBox* gb_sums;
    QGroupBox* gb_commission;
    ui::DbGrid* grid_Commission;
    ui::DbGrid* grid_subjActEh;
    QToolButton* bt_SetGrid;
    QPushButton* btn_contrList;
    QPushButton* btn_delSujbs;
    QPushButton* btn_saveAct;
    QPushButton* btn_close;

    void btn_saveParamsClick();
    void btn_contrListClick();
    void btn_delSujbsClick();
    void btn_saveActClick();
    void btn_closeClick();
    void btn_exportExelClick();
    // After a commit: the branch list read again, so the combo still names the act's branch.
    void showBranchAfterCommit();
    void btn_printDocsClick();
    void bt_SetGridClick();
    void chBx_toCentralOfficeClick();
    void combo_FilialChange();

    void fillPlacesTo();
    void loadAct(int actId, core::DateTime date);
    void updateControls();
    // Null for the central office, otherwise the destination's key (-1: none chosen).
    core::Variant getWareTo() const;
    bool checkActParams();
    bool saveAct(bool commit);

    bool isNew() const;
    bool isEmpty() const;
    // Blocked or in a parcel.
    bool isLocked() const;
    bool isImported() const;

protected:
    void formClose() override;

private:
    void buildLayout();
    // The first size from the layout with its texts in place.
    void fitTexts();
    // The least size from the layout with its texts, lists and grid titles in place.
    void fitMinimum();
    QGridLayout* buildCriteria(const ui::FormBuilder& build);
    QGridLayout* buildData(const ui::FormBuilder& build);
    QGroupBox* buildSums(const ui::FormBuilder& build);
    QGroupBox* buildCommission(const ui::FormBuilder& build);
    ui::DbGrid* buildItems(const ui::FormBuilder& build);
    QHBoxLayout* buildButtons(const ui::FormBuilder& build);
    void addMessages();
    void wire();
    void bindParts();
    void rollbackIfActive();
    // Runs a handler that saves: an item list that could not give its contracts back has rolled the
    // transaction back and said so; the dialog then closes as after "Отмена".
    void guardedSave(const std::function<void()>& action);
    QString subjTypeSuffix() const;

    // Declared first: everything below works in it and goes before it.
    fb::Transaction trn;
    std::unique_ptr<TolvLogic::AccrualsCacher> accrualsCacher;
    std::unique_ptr<TolvLogic::Act> act;
    std::unique_ptr<TolvLogic::ActContracts> actContracts;
    std::unique_ptr<TolvLogic::FilialsDir> filials;
    std::unique_ptr<TolvLogic::TDepositTypes> depositTypes;
    std::unique_ptr<TolvLogic::TPlaces> places;
    data::MemTable rxm_PlaceTo;
    grid::DataSource subjSource_;
    grid::DataSource commissionSource_;
    bool gone_ = false;
};
