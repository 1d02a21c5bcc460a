#pragma once
// The accrual statement of one contract: the debt calculation day by day for a chosen period, as a grid
// with one column per calculation step and as a printout. How a manager explains a contract's debt.

#include <QString>
#include <memory>

#include "PenaltyOpsReport.h"
#include "platform/preport/EventDataset.h"
#include "platform/ui/Form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace preport {
class Report;
}
namespace ui {
class DateEdit;
}

namespace TolvReports {

class TPenaltyOpsReportForm : public ui::Form {
    Q_OBJECT
public:
    explicit TPenaltyOpsReportForm(QWidget* owner);
    ~TPenaltyOpsReportForm() override;

    // Shows the contract and its period from its date to the end of its term and grace; the grid is
    // not recalculated.
    virtual void setContract(int contractId);

    int contractId() const { return statement_.contractId; }
    double contractRate() const { return statement_.contractRate; }
    const std::vector<TolvLogic::OpItem>& accrualItems() const { return statement_.accrualItems; }
    // The printout's template beside the program.
    static QString templatePath();
    // The printout as "Печать" shows it: recalculated over the period the window shows now.
    std::unique_ptr<preport::Report> makeReport();

    // Published handlers.
    void FormShow();
    void MonthComboChange();
    void NumEditButtonClick();
    void CalcPercentsActExecute();
    void PrintActExecute();
    void CloseActExecute();

    QLineEdit* NumEdit;
    QToolButton* NumEditButton;
    QLineEdit* ClientEdit;
    QComboBox* MonthCombo;
    ui::DateEdit* StartDateEdit;
    ui::DateEdit* EndDateEdit;
    QCheckBox* OpsOnlyCheck;
    QTableWidget* StringGrid1;
    QAction* CalcPercentsAct;
    QAction* PrintAct;
    QAction* CloseAct;
    QPushButton* CalcButton;
    QPushButton* PrintButton;
    QPushButton* CloseButton;

protected:
    void formShow() override;

private:
    void buildLayout();
    void addTexts();
    void writeCaptions();
    void setCell(int row, int column, const QString& text);
    AccrualStatement::Header header() const;

    AccrualStatement statement_;
    preport::EventDataset myDS;
};

}  // namespace TolvReports
