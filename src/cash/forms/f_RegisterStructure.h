#pragma once
// The composition of one register: its number (changeable unless its branch is imported), type, total
// and description, and its cash orders, each opened in the order dialog or printed through the
// document layer that the cash book window's printing stands for.

#include <QString>
#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class DbGrid;
class FormBuilder;
}  // namespace ui

namespace TolvLogic {
class RegisterStructure;
}

class TFRegisterStructure : public ui::Form {
    Q_OBJECT
public:
    explicit TFRegisterStructure(QWidget* owner = nullptr);
    ~TFRegisterStructure() override;

    // Shows the register modally; whether its number changed or one of its orders was saved.
    static bool scShowRegister(int registerId);

    void setRegisterId(int registerId) { registerId_ = registerId; }
    bool modified() const { return modified_; }
    TolvLogic::RegisterStructure* structure() const { return structure_.get(); }

    // Published handlers.
    void bt_EditClick();
    void bt_ChangeRegisterNumClick();
    void bt_CloseClick();
    void btn_WarrsClick();
    // Fills the chosen template's event with the current order: a template of another event raises
    // IDS_6 + IDS_7 + its name.
    void fillEventParams(const QString& eventCode, const QString& templateName);

    QGroupBox* grBx_Top;
    QLabel* l_RegisterNum;
    QLineEdit* e_RegisterNum;
    QPushButton* bt_ChangeRegisterNum;
    QLabel* l_RegisterType;
    QLineEdit* le_RegisterType;
    QLabel* l_RegisterIn;
    QLineEdit* le_RegisterIn;
    QLabel* l_RegisterOut;
    QLineEdit* le_RegisterOut;
    QLabel* l_RegisterSubjType;
    QPlainTextEdit* m_RegisterSubjType;
    QPushButton* bt_Edit;
    QPushButton* btn_Warrs;
    QPushButton* bt_Close;
    ui::DbGrid* gridEh_Warrantes;
    QMenu* pMenu_Docs;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    QGroupBox* buildHeader(const ui::FormBuilder& build);
    void applyTexts();
    void wire();

    // A new structure of the register, bound to the grid, and the header shown from it.
    void reloadRegister();
    void showHeader();
    bool atEnd() const;
    int currentOrderId() const;

    int registerId_ = 0;
    bool modified_ = false;
    grid::DataSource source_;
    std::unique_ptr<TolvLogic::RegisterStructure> structure_;
};
