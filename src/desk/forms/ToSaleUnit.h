#pragma once
// The put-on-sale dialog: the contract's debts on the chosen date, the sale price and how far it covers
// each debt, the income, and the documents to print. The window binds the controls to the logic
// (u_ToSale) and prints the documents after the store has committed.

#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"
#include "u_ToSale.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ReportSys {
class TFrKVReportList;
}
namespace TolvLogic {
class TVersionConfig;
}
namespace ui {
class CurrencyEdit;
class DateEdit;
}  // namespace ui

class TToSaleForm : public ui::Form {
    Q_OBJECT
public:
    // The shared lists the debts come from; the program sets them after login.
    static void setVersionConfig(TolvLogic::TVersionConfig* config);
    // The main window's entry: shows the dialog modally; 1 when the pledge was put on sale.
    static int scExecute(QWidget* owner, core::DateTime date, int contractId);

    // Everything the dialog does before it is shown: the controls, the user's rights, the contract.
    TToSaleForm(QWidget* owner, core::DateTime date, int contractId);
    ~TToSaleForm() override;

    TolvLogic::ToSale& logic() { return *logic_; }

    void AddBtnClick();
    void CancelBtnClick();

    QLineEdit* NumEdit;
    QLineEdit* AgentEdit;
    QLabel* l_BaseDebt;
    QLabel* l_StorageDebt;
    QLabel* l_PercDebt;
    QLabel* l_PenaltyDebt;
    QLabel* l_TotalDebt;
    QLabel* l_Income;
    ui::CurrencyEdit* SumEdit;
    ui::CurrencyEdit* PriceEdit;
    ui::DateEdit* de_Date;
    QCheckBox* cb_inclDate;
    QPlainTextEdit* NoteMemo;
    QGroupBox* gbox_Reports;
    ReportSys::TFrKVReportList* reportList;
    QPushButton* AddBtn;
    QPushButton* CancelBtn;

protected:
    void formShow() override;

private:
    // The window in steps: the controls and their places, the wiring, the contract.
    void buildLayout();
    void wire();
    void FormCreate(core::DateTime date, int contractId);
    void SumEditChange();
    void DateEditChange();
    void cb_inclDateClick();
    void printDocuments();
    // The controls as the logic stands.
    void showState();
    void runHandler(const std::function<void()>& handler);

    std::unique_ptr<TolvLogic::ToSale> logic_;
    bool updating_ = false;
};
