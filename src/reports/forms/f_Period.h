#pragma once
// The period dialog of the reports: a month that fills both dates, a begin and an end date, and a
// branch or all branches (key 0). The caller constructs it, runs execute and, when it answered true,
// reads the dates and the branch.

#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"

class QComboBox;
class QPushButton;

namespace TolvLogic {
class FilialsDir;
}
namespace ui {
class DateEdit;
class LookupCombo;
}  // namespace ui

namespace Common {

class TFPeriod : public ui::Form {
    Q_OBJECT
public:
    // An empty caption keeps the dialog's own; initial date 0 means today. Opens the branch list of the
    // program database (its errors reach the caller).
    explicit TFPeriod(const QString& caption = QString(), core::DateTime initialDate = core::DateTime(),
                      QWidget* owner = nullptr);
    ~TFPeriod() override;

    // Shows the dialog on the month of the initial date; true when the user confirmed with OK.
    bool execute();
    // The confirmed dates (0 until confirmed) and the chosen branch (0: all branches).
    core::DateTime getBeginDate() const { return beginDate_; }
    core::DateTime getEndDate() const { return endDate_; }
    int getFilialId() const;

    // Published handlers.
    void btn_OKClick();
    void cBx_MonthChange();
    void FormDestroy();

    QComboBox* cBx_Month;
    ui::DateEdit* deBeg;
    ui::DateEdit* deEnd;
    ui::LookupCombo* combo_Filial;
    QPushButton* btn_OK;
    QPushButton* btn_Cancel;

private:
    void buildLayout();
    void addTexts();
    void wire();
    void loadBranches();

    bool confirmed_ = false;
    core::DateTime beginDate_;
    core::DateTime endDate_;
    core::DateTime initialDate_;
    std::unique_ptr<TolvLogic::FilialsDir> filials_;
};

}  // namespace Common
