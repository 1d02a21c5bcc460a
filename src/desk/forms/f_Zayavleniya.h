#pragma once
// The deferral application dialog: the contract's facts, the application's dates and remarks, the debt
// at the application date, and the documents to print. The window binds the controls to the logic
// (u_DeferralApplication) and prints after the row is stored.

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"
#include "u_DeferralApplication.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;
class TFrContractSums;

namespace ReportSys {
class TFrKVReportList;
}
namespace ui {
class DateEdit;
}

namespace TolvMain {

class TFZayavleniya : public ui::Form {
    Q_OBJECT
public:
    // The main window's and the acts' entry: true when the application was stored and printed.
    static bool scShowZayavlenie(int contractId, core::DateTime date);

    // Everything the dialog does before it is shown: its application, new on the date or stored.
    TFZayavleniya(QWidget* owner, int contractId, core::DateTime date);
    ~TFZayavleniya() override;

    TolvLogic::DeferralApplication& logic() { return logic_; }

    void bt_OkClick();

    QLineEdit* ed_Number;
    QLineEdit* ed_Client;
    QLineEdit* ed_ContractDate;
    QLineEdit* ed_PlanClose;
    ui::DateEdit* de_DateCur;
    ui::DateEdit* de_DateTo;
    QPlainTextEdit* m_Note;
    TFrContractSums* frSums;
    QGroupBox* gb_Print;
    ReportSys::TFrKVReportList* reportList;
    QPushButton* bt_Ok;
    QPushButton* bt_Cancel;

private:
    void buildLayout();
    void wire();
    void load(int contractId, core::DateTime date);
    void de_DateCurChange();
    void printDocuments();

    TolvLogic::DeferralApplication logic_;
    bool updating_ = false;
};

}  // namespace TolvMain
