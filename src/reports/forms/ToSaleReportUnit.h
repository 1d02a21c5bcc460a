#pragma once
// The list of pledges that stand on sale at a date, in one branch or all, with each contract's pledged
// items and sale price, and its printout for the storekeeper and the accountant to sign.

#include <QString>
#include <memory>

#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QLabel;
class QPushButton;

namespace TolvLogic {
class FilialsDir;
}
namespace preport {
class Report;
}
namespace ui {
class DateEdit;
class DbGrid;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

class TToSaleReportForm : public ui::Form {
    Q_OBJECT
public:
    // The longest pledged-items text the list keeps.
    static constexpr int kSubjectsLength = 1000;

    // Fills the list for the date and all branches; the branch list and the list's query are read from
    // the program database (their errors reach the caller).
    TToSaleReportForm(QWidget* owner, core::DateTime date);
    ~TToSaleReportForm() override;

    // How the pledged items of the listed contracts are read: in one statement for all, or contract by
    // contract through each contract's own item list (the slow road, kept to compare with).
    enum class SubjectsRoad { OneStatement, ContractByContract };

    // Reads the rows again for the date and the branch chosen.
    void fillList();
    // Defines the list's fields and opens it empty.
    static void defineList(data::MemTable& list);
    // Fills the list with the pledges on sale at the date in the branch (0: all), on a transaction of
    // its own.
    static void readList(data::MemTable& list, core::DateTime date, int filialId,
                         SubjectsRoad road = SubjectsRoad::OneStatement);
    // The chosen branch; 0 for all branches, also when nothing is chosen.
    int filialId() const;
    core::DateTime listDate() const;
    data::MemTable& list() { return DebitorsQuery; }
    // The printout's template beside the program.
    static QString templatePath();
    // The printout prepared over the list, as "Печать" shows it.
    std::unique_ptr<preport::Report> makeReport();

    // Published handlers.
    void de_DateChange();
    void combo_FilialChange();
    void ToSaleReportBtnClick();
    void FormDestroy();

    ui::DateEdit* de_Date;
    ui::LookupCombo* combo_Filial;
    QLabel* lbl_Title;
    ui::DbGrid* grid;
    QPushButton* ToSaleReportBtn;
    QPushButton* btn_Close;

private:
    void buildLayout();
    void addTexts();
    void attachHandlers(bool on);

    data::MemTable DebitorsQuery;
    grid::DataSource source_;
    std::unique_ptr<TolvLogic::FilialsDir> filials_;
    std::vector<QMetaObject::Connection> handlers_;
};

}  // namespace TolvReports
