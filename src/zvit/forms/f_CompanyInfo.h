#pragma once
// The company details: one ZVIT_COMPANY row (the office's own, row 1, or a report's copy) on the first
// page and the company settings every document prints on the second; OK stores both.

#include <QString>
#include <memory>

#include "platform/ui/Form.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class DateEdit;
class NumberEdit;
}  // namespace ui
namespace TolvLogic {
class CompanyInfo;
}

namespace TolvMain {

class TFCompanyInfo : public ui::Form {
    Q_OBJECT
public:
    // Whose language the form speaks: the interface's (the main window's «Информация о предприятии»)
    // or the regulatory report's, the country of the first-run wizard (a report's properties).
    enum class Speaks { Interface, Report };
    explicit TFCompanyInfo(Speaks speaks = Speaks::Report);
    ~TFCompanyInfo() override;

    // A form of its own for the row under the title suffix (empty: the form's title alone): filled,
    // shown modally, stored on OK and freed; the modal result. A missing row raises before any showing.
    static int showCompanyInfo(int companyRowId, const QString& titleSuffix, Speaks speaks = Speaks::Report);

    void initForm(int companyRowId, const QString& titleSuffix);
    void saveInfo();

    // The edits of the row's columns 1 to 17, in the index order of the company details.
    QLineEdit* rowEdits[17] = {};
    ui::NumberEdit* ce_SubDepCount;
    QCheckBox* cb_isVATPayer;
    ui::NumberEdit* ed_VAT;
    QLineEdit* ed_INN;
    QLineEdit* ed_sertifRegistrNum;
    QLineEdit* ed_specComDepartment;
    QLineEdit* ed_contrWithSpecCom;
    QLineEdit* ed_accountCompany;
    QLineEdit* le_Bank;
    QLineEdit* le_BankMFO;
    QLineEdit* le_BankOKPO;
    QLineEdit* ed_contractWithNbuNum;
    ui::DateEdit* ed_contractWithNbuDate;
    QTabWidget* pc_Info;
    QWidget* ts_mainInfo;
    QWidget* ts_reportInfo;
    QPushButton* bt_OK;
    QPushButton* bt_Cancel;

protected:
    void formShow() override;

private:
    void buildLayout();
    void retitlePages();

    std::unique_ptr<TolvLogic::CompanyInfo> info_;
};

}  // namespace TolvMain
