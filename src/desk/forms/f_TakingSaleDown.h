#pragma once
// The take-off-sale dialog: the contract with its put-on-sale date and sale price, the services of
// taking off sale and the documents to print. The window binds the controls to the logic
// (u_TakingSaleDown) and prints the documents after the store has committed.

#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"
#include "u_TakingSaleDown.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TFr_AddServicesList;

namespace KassRegister {
class FiscalRegister;
}
namespace ReportSys {
class TFrKVReportList;
}
namespace TolvLogic {
class TVersionConfig;
}

class TFTakingSaleDown : public ui::Form {
    Q_OBJECT
public:
    // The shared lists the dialog works on; the program sets them after login.
    static void setVersionConfig(TolvLogic::TVersionConfig* config);
    // The main window's entry: cancel (2) at once for a contract without its TOSALE row, else the
    // dialog shown modally and its result (1 when taken off sale).
    static int scExecute(int contractId, core::DateTime date, KassRegister::FiscalRegister* fiscalRegister);

    // Everything scExecute does before it shows the dialog.
    TFTakingSaleDown(int contractId, core::DateTime date, KassRegister::FiscalRegister* fiscalRegister);
    ~TFTakingSaleDown() override;

    TolvLogic::TakingSaleDown& logic() { return *logic_; }

    void b_OKClick();
    void b_CancelClick();

    QGroupBox* gb_Contract;
    QLabel* l_ContractNum;
    QLabel* l_ContractDate;
    QLabel* l_ToSaleDate;
    QLabel* l_SubjectPrice;
    QLabel* l_ToSaleSum;
    QGroupBox* gb_AddServices;
    QGroupBox* gb_Print;
    TFr_AddServicesList* servicesFrame = nullptr;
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
    void FormCreate(int contractId, core::DateTime date, KassRegister::FiscalRegister* fiscalRegister);
    // Keeps the cash-order documents of the choice in step with the services.
    void servicesChanged();
    // The parameters of the services orders ticked, then the ticked documents.
    void printDocuments();

    std::unique_ptr<TolvLogic::TakingSaleDown> logic_;
};
