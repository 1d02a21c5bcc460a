#pragma once
// The commissioner dialog: before the sale documents of an act are printed, it asks for the
// commissioner who sells the items, the number and date of the contract with them and the fee in
// percent. Earlier names, contracts and the last fee come back from the per-user interface file.

#include "platform/ui/Form.h"
#include "u_Commission.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ui {
class CurrencyEdit;
}

class TFCommissioner : public ui::Form {
    Q_OBJECT
public:
    explicit TFCommissioner(QWidget* owner = nullptr);
    ~TFCommissioner() override;

    // Shows the dialog; the texts and the fee when it was accepted, else empty texts and fee 0.
    static TolvLogic::Commissioner scExecute();
    // Makes the act printouts ask through this dialog.
    static void installPrompt();

    // Published handlers.
    void btn_saveClick();
    void btn_cancelClick();
    // A typed text (not one picked from the list) goes to the top of the combo's list.
    void rememberComboText(QComboBox* combo);

    bool isAccepted = false;

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QComboBox* cb_name;
    QComboBox* cb_contr;
    ui::CurrencyEdit* ce_pay;
    QPushButton* btn_save;
    QPushButton* btn_cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void wire();
    void restoreStorage();
    void saveStorage();
};
