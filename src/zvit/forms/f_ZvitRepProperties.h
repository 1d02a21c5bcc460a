#pragma once
// The properties of one regulatory report. A new report takes its period and lodgement date and is
// stored by Apply, after which the dialog shows it as stored; a stored report changes its lodgement
// date and opens its company details, balance sheet, results statement, printout and export.

#include <QString>
#include <functional>
#include <memory>

#include "platform/ui/Form.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class DateEdit;
class NumberEdit;
}  // namespace ui

namespace TolvZvit {

class ZvitReportBase;

class TFZvitRepProperties : public ui::Form {
    Q_OBJECT
public:
    TFZvitRepProperties(QWidget* owner, std::unique_ptr<ZvitReportBase> report);
    ~TFZvitRepProperties() override;

    // A new report of the type: the id stored in the dialog, 0 when none was.
    static int scNewReport(int type);
    // The stored report's dialog.
    static void scEditReport(int id);

    // The export of a report, which the program installs; empty: the action raises.
    using ReportAction = std::function<void(ZvitReportBase&)>;
    static void setExportHook(ReportAction hook);

    ZvitReportBase& report() { return *report_; }
    int createdId() const { return createdId_; }

    void initForm();
    void prepareControlsRepType(int type);
    void fillPeriodCmbBx(int type, QComboBox* box);
    void setZvitRepPeriod();
    void A_ApplyExecute();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    ui::NumberEdit* me_Year;
    QComboBox* cb_Period;
    ui::DateEdit* de_Beg;
    ui::DateEdit* de_End;
    ui::DateEdit* de_lodgDate;
    QPushButton* bt_Info;
    QPushButton* bt_Balace;
    QPushButton* bt_Results;
    QPushButton* btn_Print;
    QPushButton* btn_Export;
    QPushButton* bt_Create;
    QPushButton* bt_Out;
    QAction* A_Apply;
    QAction* A_InfoProp;
    QAction* A_BalanceProp;
    QAction* A_ResultsProp;
    QAction* A_Print;
    QAction* A_Export;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void wire();
    QPushButton* boundButton(const char* name, QAction* action, const QString& ru, const QString& uk);
    [[noreturn]] void raise(const char* key, const char* function, int line, const QString& addition = {});
    void runHook(const ReportAction& hook);

    std::unique_ptr<ZvitReportBase> report_;
    int createdId_ = 0;
};

}  // namespace TolvZvit
