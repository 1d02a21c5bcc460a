#pragma once
// The results statement of a regulatory report: the catalogue's 46 lines with the period's value and, for
// quarterly and monthly reports, the value since 1 January; the sum lines and the values since 1 January
// follow every change, "Пересчитать" takes the period's figures from the results calculator, OK stores the
// period's values and the mean rate since 1 January.

#include <QString>
#include <map>

#include "platform/ui/Form.h"
#include "u_zvit.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ui {
class CurrencyEdit;
}

namespace TolvZvit {

class TFZvitResults : public ui::Form {
    Q_OBJECT
public:
    explicit TFZvitResults(QWidget* owner);

    // Fills the form made once for the program, shows it modally and stores on OK; the modal result.
    static int showResults(ZvitReportBase& report);
    static TFZvitResults* instance();

    void initForm(ZvitReportBase& report);
    // Raises IDS_1 when the report's results row is gone.
    void saveInfo();
    void setValues(const ZvitResultsValues& values);
    void recalcSums();
    ZvitResultsValues calcResults();
    void btn_RecalcClick();

    ui::CurrencyEdit* edit(const QString& name) const;

    QTabWidget* pc_Results;
    QWidget* ts_Page1;
    QWidget* ts_Page2;
    QLineEdit* ed_Year_1;
    QLineEdit* ed_Year_2;
    QPushButton* btn_Recalc;
    QPushButton* bt_OK;
    QPushButton* bt_Cancel;

protected:
    void formShow() override;

private:
    void buildLayout();
    void buildPage(QWidget* page, int pageNumber);
    void retitlePages();
    void showYearColumn();
    void fillEdits(const ZvitResultsValues& values);

    ZvitReportBase* report_ = nullptr;
    ZvitResultsValues prev_;
    bool ready_ = false;
    std::map<QString, ui::CurrencyEdit*> edits_;
};

}  // namespace TolvZvit
