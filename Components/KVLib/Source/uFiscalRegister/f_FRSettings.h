#pragma once
// The register programming dialog: the device's clock, currency, receipt header and bottom line,
// receipt flags, and its eight tax schemes with their names. It keeps nothing of its own.

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "kv_frProgramming.h"
#include "platform/ui/Form.h"
#include "platform/ui/NumberEdit.h"

namespace KassRegister {

class TFRSettingsForm : public ui::Form {
    Q_OBJECT
public:
    // Owned by the active main window, shown modally.
    static void scShow(FRMariya& fr);

    explicit TFRSettingsForm(FRMariya& fr, FRProgramming::Clock clock = &QTime::currentTime,
                             QWidget* owner = nullptr);

    // The device read and shown, as showing the dialog does.
    void load();
    const FRProgramming& logic() const { return logic_; }

    QLabel* l_Message;
    QTabWidget* pc_Settings;
    QWidget* ts_Chek;
    QWidget* ts_Nalogs;
    QGroupBox* gb_Valyta;
    QLabel* l_Name;
    QLineEdit* ed_ValName;
    QLabel* l_CommaNum;
    ui::NumberEdit* se_CommaNum;
    QGroupBox* gb_Zagol;
    QLabel* l_TopText;
    QLineEdit* ed_TopText;
    QLabel* l_BotText;
    QLineEdit* ed_BotText;
    QCheckBox* cb_AutoUchet;
    QCheckBox* cb_RaschetNal;
    QCheckBox* cb_PrintNalogs;
    QLabel* l_TimeCorrect;
    QLineEdit* med_FRTime;
    QPushButton* btn_CurTime;
    QPushButton* btn_SlyshZarv;
    QTabBar* tc_FRNalogs;
    QGroupBox* bx_HalogScheme;
    QLabel* l_TaxVal;
    ui::NumberEdit* ed_TaxVal;
    QGroupBox* rg_FRNalogType;
    QButtonGroup* nalogTypes;
    QGroupBox* bx_NalogName;
    QLineEdit* ed_NalogName;
    QPushButton* bt_SetNalogName;
    QPushButton* btn_Save;
    QPushButton* btn_Close;

protected:
    void formShow() override { load(); }

private:
    void buildReceiptPage();
    void buildTaxPage();
    void buildLayout();
    void setTexts();
    void wire();
    void showDevice();
    void showScheme();
    int nalogType() const;
    ReceiptPage receiptPage() const;
    void saveClicked();
    void tabChanged(int tab);
    void pageChanged(int page);
    void focusTime();

    FRProgramming logic_;
    bool loading_ = false;
    int currentTab_ = 0;
    int currentPage_ = 0;
};

}  // namespace KassRegister
