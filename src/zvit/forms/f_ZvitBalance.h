#pragma once
// The balance sheet of a regulatory report: the catalogue's 35 lines at the start and at the end of the
// period, on an assets and a liabilities page, four of them subtotals the form adds up; OK writes every
// amount back to the report's balance row.

#include <QString>
#include <map>

#include "kv_DBRecord.h"
#include "platform/ui/Form.h"

class QTabWidget;
class QPushButton;

namespace ui {
class CurrencyEdit;
}

namespace TolvZvit {

class ZvitReportBase;
struct ZvitLine;

class TFZvitBalance : public ui::Form {
    Q_OBJECT
public:
    explicit TFZvitBalance(QWidget* owner);

    // Loads the report's balance into the form made once for the program, shows it modally and stores
    // the amounts on OK; the modal result.
    static int scEditBalance(ZvitReportBase& report);
    // The form scEditBalance keeps; none before its first use.
    static TFZvitBalance* instance();

    // Raises IDS_1 when the report has no balance row.
    void initForm(ZvitReportBase& report);
    void saveInfo();
    // Every subtotal from its lines.
    void recalcSums();

    ui::CurrencyEdit* amount(const QString& column) const;

    QTabWidget* pc_Balance;
    QWidget* tSh_BalanceActive;
    QWidget* tSh_BalancePassive;
    QPushButton* bt_OK;
    QPushButton* bt_Cancel;

protected:
    void formShow() override;

private:
    void buildLayout();
    void buildPage(QWidget* page, int pageIndex);
    void retitlePages();
    // One subtotal of one column (_03 or _04) from its lines.
    void recalcSum(const ZvitLine& total, const char* suffix);

    ZvitReportBase* report_ = nullptr;
    ufb::TDBRecord rec_;
    std::map<QString, ui::CurrencyEdit*> amounts_;
    bool loading_ = false;
};

}  // namespace TolvZvit
