#pragma once
// The branch chooser: a small modal box with one combo of branches, limited by the import filter,
// that answers the chosen branch's id.

#include <memory>

#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace ui {
class LookupCombo;
}
namespace TolvLogic {
class FilialsDir;
}

namespace TolvMain {

class TFFilialSelect : public ui::Form {
    Q_OBJECT
public:
    explicit TFFilialSelect(QWidget* owner = nullptr);
    ~TFFilialSelect() override;

    // Asks for a branch among all (0), own (1) or imported (2) branches; the id chosen with OK, 0 on
    // Cancel, on closing and for OK with nothing to choose.
    static int scSelectFilial(int importFilter);

    // Set before the box is shown.
    void setImportFilter(int filter) { importFilter_ = filter; }
    int importFilter() const { return importFilter_; }
    // The branch shown in the combo; 0 when none is.
    int selectedId() const;
    TolvLogic::FilialsDir* filials() const { return list_.get(); }

    QLabel* Label3;
    ui::LookupCombo* combo_Filial;
    QPushButton* btOK;
    QPushButton* btCancel;

    // The designed client area.
    static constexpr int kDesignWidth = 192;
    static constexpr int kDesignHeight = 86;
    // The combo's designed width; longer branch names widen it and the box.
    static constexpr int kComboWidth = 161;

protected:
    void formShow() override;

private:
    void buildLayout();
    void fitNames();

    int importFilter_ = 0;
    std::unique_ptr<TolvLogic::FilialsDir> list_;
};

}  // namespace TolvMain
