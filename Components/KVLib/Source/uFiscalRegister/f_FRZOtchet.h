#pragma once
// The periodic fiscal report dialog: by dates, by report numbers or for the device's whole life,
// printed on the register.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "kv_frProgramming.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Form.h"

namespace KassRegister {

class TFRZOtchet : public ui::Form {
    Q_OBJECT
public:
    // Shown modally without an owner; nothing is returned.
    static void scShow(FiscalRegister& fr);

    explicit TFRZOtchet(FiscalRegister& fr);

    ZReportKind kind() const;
    void setKind(ZReportKind kind);

    QGroupBox* rg_FROtchet;
    QRadioButton* rb_Dates;
    QRadioButton* rb_Numbers;
    QRadioButton* rb_Full;
    QLabel* lb_From;
    QLabel* lb_To;
    ui::DateEdit* de_From;
    ui::DateEdit* de_To;
    QLineEdit* ed_From;
    QLineEdit* ed_To;
    QPushButton* btn_Print;
    QPushButton* btn_Cancel;

protected:
    void formShow() override { showFields(); }

private:
    void buildLayout();
    void setTexts();
    void showFields();
    void printClicked();

    FiscalRegister& fr_;
};

}  // namespace KassRegister
