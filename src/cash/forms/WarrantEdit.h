#pragma once
// The dialog in which the cashier writes a manual receipt or expense order, or corrects a stored one;
// new numbers come from the branch's order counters.

#include <QString>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/ui/Form.h"
#include "u_filials.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {
class ButtonEdit;
class CurrencyEdit;
class DateEdit;
}  // namespace ui

namespace TolvMain {
struct ExpenseOrderDraft;
}
namespace TolvLogic {
class WarrantInfo;
class WarrantSave;
enum class CashOrderKind;
}  // namespace TolvLogic

class TFWarrantEdit : public ui::Form {
    Q_OBJECT
public:
    explicit TFWarrantEdit(QWidget* owner = nullptr);
    ~TFWarrantEdit() override;

    // Both give 1 when the order was saved, else 0. Editing a missing order raises IDS_4. The branch as
    // the cash book holds it: 0 is no branch.
    static int scNewWarrant(core::DateTime date, int branchId);
    static int scEditWarrant(int id);
    // A new expense order filled in from the draft (money paid back to a client); nothing is stored
    // until the user saves it.
    static int scNewExpenseWarrant(const TolvMain::ExpenseOrderDraft& draft);

    void setBranch(int branchId) { branch_ = TolvLogic::BranchKey::ofCashBookKey(branchId); }
    void setNew();
    // A new expense order of the dialog's branch filled in from the draft; the dialog stays new.
    void setNewExpense(const TolvMain::ExpenseOrderDraft& draft);
    void setEdit(int id);
    int result() const { return result_; }
    const TolvLogic::WarrantInfo& order() const;

    // Published handlers.
    void cb_TypeChange();
    void ed_FoundationButtonClick();
    void bt_AddChangeClick();
    void bt_CancelClick();

    // Raises the first failed check's text with its control focused.
    void validate();
    // Hands what the user typed to the order's save (one transaction, the counter taken for its own
    // number).
    void save();

    QLineEdit* ed_Number;
    ui::DateEdit* de_Date;
    QComboBox* cb_Type;
    ui::CurrencyEdit* ce_Sum;
    ui::ButtonEdit* ed_Foundation;
    QLineEdit* ed_AccountNumber;
    QLabel* lab_OperationSubject;
    QLineEdit* ed_OperationSubject;
    QLineEdit* ed_Addition;
    QLabel* lab_IdentificationData;
    QLineEdit* ed_IdentificationData;
    QWidget* pnl_algn_1;
    QPushButton* bt_AddChange;
    QPushButton* bt_Cancel;

private:
    // The window in steps: the controls and their places, the texts, the wiring.
    void buildLayout();
    void applyTexts();
    void wire();
    void fail(QWidget* control, const char* ids);
    // The kind chosen in the type box, whose items stand in the kinds' order.
    TolvLogic::CashOrderKind kind() const;

    std::unique_ptr<TolvLogic::WarrantSave> order_;
    TolvLogic::BranchKey branch_;
    bool editMode_ = false;
    int result_ = 0;
};
