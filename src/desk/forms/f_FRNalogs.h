#pragma once
// The dialog "Настройки ПО": the texts the register's receipts print for each kind of operation and
// line, the two tax letters of each kind of operation and of each additional service. It edits the
// settings file only and never talks to the device.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"
#include "u_FRNalogs.h"

namespace ui {
class DbGrid;
}

namespace TolvLogic {
class DirAddServicesTax;
}

namespace KassRegister {

class TFRNalogs : public ui::Form {
    Q_OBJECT
public:
    // Shown modally without an owner, with the letters of every directory service in its grid.
    static void scShowNalogs();

    explicit TFRNalogs(QWidget* owner = nullptr);
    ~TFRNalogs() override;

    // The per-service letters, bound to the grid already; the dialog frees them.
    void setServices(std::unique_ptr<TolvLogic::DirAddServicesTax> services);
    TolvLogic::DirAddServicesTax* services() const { return services_.get(); }

    // What the fields show, and showing values in them.
    FRNalogs::Values values() const;
    void showValues(const FRNalogs::Values& values);

    QGroupBox* gb_Messages;
    // In the order of FRNalogs::Text: ed_Kredit .. ed_AddServ.
    std::array<QLineEdit*, FRNalogs::kTexts> ed_Texts;
    QGroupBox* gb_Nalogs;
    // In the order of FRNalogs::Tax, then "Ставка 1" and "Ставка 2": cb_CreditTax1 .. cb_StorageTax2.
    std::array<std::array<QComboBox*, 2>, FRNalogs::kTaxes> cb_Taxes;
    QGroupBox* gb_AddServices;
    ui::DbGrid* gridEh_AddServices;
    QPushButton* btn_Save;
    QPushButton* btn_Cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void buildMessages();
    void buildNalogs();
    void wire();
    std::array<QString, FRNalogs::kTexts> defaultTexts() const;
    void saveClicked();

    grid::DataSource source_;
    std::unique_ptr<TolvLogic::DirAddServicesTax> services_;
};

}  // namespace KassRegister
