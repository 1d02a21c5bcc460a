#pragma once
// The balance sheet of a regulatory report: 35 lines at the start and at the end of the period, on an
// assets and a liabilities page, four of them subtotals the form adds up; OK writes every amount back
// to the report's balance row.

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

class TFZvitBalance : public ui::Form {
    Q_OBJECT
public:
    // One line of the sheet: its code, page (0 assets, 1 liabilities), captions and, for a subtotal,
    // the codes it adds up.
    struct Line {
        const char* code;
        int page;
        const char16_t* ru;
        const char16_t* uk;
        std::initializer_list<const char*> terms;
    };
    static const Line kLines[35];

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
    void recalcSum(const Line& total, const char* suffix);

    ZvitReportBase* report_ = nullptr;
    ufb::TDBRecord rec_;
    std::map<QString, ui::CurrencyEdit*> amounts_;
    bool loading_ = false;
};

}  // namespace TolvZvit
