#pragma once
// The branch directory: the manager adds, edits and deletes branches, marks the imported ones, picks
// the current branch and adjusts the number counters, all in the dialog's own transaction, which OK
// commits and Cancel (or any other close) rolls back.

#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QFrame;
class QPushButton;

namespace fb {
class Error;
class Transaction;
}  // namespace fb
namespace ui {
class DbGrid;
}
namespace TolvLogic {
class FilialsDir;
}

namespace TolvMain {

class TFDirFilial : public ui::Form {
    Q_OBJECT
public:
    explicit TFDirFilial(QWidget* owner);
    ~TFDirFilial() override;

    TolvLogic::FilialsDir& filials() { return *list_; }
    fb::Transaction& transaction() { return *trn; }

    ui::DbGrid* DBGridEh1;
    QFrame* Panel1;
    QPushButton* b_Ok;
    QPushButton* Button2;

    // The designed size of the window.
    static constexpr int kDesignWidth = 730;
    static constexpr int kDesignHeight = 280;

protected:
    void formShow() override;

private:
    void buildLayout();
    void applyTexts();
    void load();
    void wire();
    void DBGridEh1SortMarkingChanged();
    void b_OkClick();
    void Button2Click();
    // A branch number that another branch already has.
    static bool isDuplicateNumber(const fb::Error& e);

    // Declared before the list: the list's query must go before its transaction.
    std::unique_ptr<fb::Transaction> trn;
    grid::DataSource ds_Filial;
    std::unique_ptr<TolvLogic::FilialsDir> list_;
};

}  // namespace TolvMain
