#pragma once
// The period reports window: the payments received (by day and payment by payment), the contracts
// concluded, closed and sold in a period, and the management report, one tab each. The user picks a
// month or two dates, a branch and a pledge type; "Печать" shows the tab's report in the viewer.

#include <QString>
#include <memory>

#include "PenaltyReportsData.h"
#include "platform/fb/Query.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabBar;

namespace TolvLogic {
class FilialsDir;
}
namespace ui {
class DateEdit;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

class TPenaltyReportsForm : public ui::Form {
    Q_OBJECT
public:
    explicit TPenaltyReportsForm(QWidget* owner = nullptr);
    ~TPenaltyReportsForm() override;

    // What the controls hold now.
    PeriodChoice choice() const;
    // The report data and queries behind the tabs.
    PenaltyReportsData& reports() { return data_; }

    // Published handlers.
    void FormShow();
    void FormClose();
    void TabControlChange();
    void combo_MonthChange();
    void bt_PrintClick();
    void periodPercActExecute();
    void periodPercDetActExecute();
    void openedActExecute();
    void closedActExecute();
    void saledActExecute();
    void managerReportActExecute();

    QTabBar* TabControl;
    QComboBox* combo_Month;
    ui::DateEdit* de_StartDate;
    ui::DateEdit* de_EndDate;
    ui::LookupCombo* combo_ZalogType;
    ui::LookupCombo* combo_Filial;
    QCheckBox* chBx_onlyOpened;
    QPushButton* bt_Print;
    QPushButton* bt_Close;

    fb::Query q_ZalogTypes;

protected:
    void formShow() override { FormShow(); }
    void formClose() override { FormClose(); }

private:
    void buildLayout();
    void addTexts();
    void wire();
    void runReport(PeriodReport report);

    PenaltyReportsData data_;
    std::unique_ptr<TolvLogic::FilialsDir> filials;
};

}  // namespace TolvReports
