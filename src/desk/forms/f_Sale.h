#pragma once
// The sale of a pledge: for a contract on sale the sale date, sum, note and the two choices with the
// debts, the parts of the sum that cover them, the money back and the profit as the sum changes; for
// a sold contract its stored sale, read-only. The window binds the controls to the logic (u_Sale) and
// prints the documents of the sale after the store has committed.

#include <functional>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"
#include "u_Sale.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace KassRegister {
class FiscalRegister;
}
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

class TFSale : public ui::Form {
    Q_OBJECT
public:
    // The shared lists the debts come from; the program sets them after login.
    static void setVersionConfig(TolvLogic::TVersionConfig* config);
    // The main window's entry: the dialog shown modally; 1 when a sale was stored, else 2.
    static int scExecute(QWidget* owner, int contractId, core::DateTime workDate,
                         KassRegister::FiscalRegister* fiscalRegister);

    // Everything scExecute does before it shows the dialog; a contract that may not be sold raises.
    TFSale(QWidget* owner, int contractId, core::DateTime workDate,
           KassRegister::FiscalRegister* fiscalRegister);
    ~TFSale() override;

    TolvLogic::Sale& logic() { return *logic_; }

    void b_OKClick();
    void b_CancelClick();

    QLabel* l_ContractNum;
    QLabel* l_Client;
    QLabel* l_Items;
    QLabel* l_ToSaleDate;
    QLabel* l_ToSalePrice;
    QLabel* l_Agent;
    ui::DateEdit* de_Date;
    ui::CurrencyEdit* ce_Sum;
    QCheckBox* cb_Warrant;
    QCheckBox* cb_MoneyBack;
    QLabel* l_BaseDebt;
    QLabel* l_StorageDebt;
    QLabel* l_PercDebt;
    QLabel* l_PenaltyDebt;
    QLabel* l_TotalDebt;
    QLabel* l_MoneyBack;
    QLabel* l_Profit;
    QPlainTextEdit* NoteMemo;
    QGroupBox* gb_Print;
    ReportSys::TFrKVReportList* reportList;
    QPushButton* b_OK;
    QPushButton* b_Cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    // The window in steps: the controls and their places, the wiring, the contract.
    void buildLayout();
    void wire();
    void FormCreate(int contractId, core::DateTime workDate, KassRegister::FiscalRegister* fiscalRegister);
    // One user action, guarded, then the controls as the logic stands.
    void handle(const std::function<void()>& handler);
    void showState();
    // Runs a step of the logic; a field it refuses takes the focus.
    void atField(const std::function<void()>& action);
    void printDocuments();
    // After a sale with money back: the sum to pay out told, and the expense order offered for it.
    void offerMoneyBackOrder();

    std::unique_ptr<TolvLogic::Sale> logic_;
    bool updating_ = false;
};
