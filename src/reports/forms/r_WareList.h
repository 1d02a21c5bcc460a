#pragma once
// The warehouse statement: every pledged item of every open contract with its client, contract, item
// type and storage place, for one branch or all, and its printout for the materially responsible
// person to sign. The window only reads.

#include <QString>
#include <memory>

#include "platform/data/MemTable.h"
#include "platform/grid/GridView.h"
#include "platform/preport/EventDataset.h"
#include "platform/ui/Form.h"

class QLabel;
class QPushButton;
class QWidget;

namespace TolvLogic {
class FilialsDir;
}
namespace preport {
class Report;
}
namespace ui {
class DbGrid;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

class TRWare : public ui::Form {
    Q_OBJECT
public:
    // Restores the grid's column layout once, for the whole run.
    explicit TRWare(QWidget* owner);
    ~TRWare() override;

    // The fields of the list, the calculated texts included; the list is opened empty.
    static void defineList(data::MemTable& list);
    // Fills the list with the items of the open contracts of the branch (0: all), type names in the
    // language (1 Russian, 2 Ukrainian).
    static void readList(data::MemTable& list, int filialId, int language);
    // The client and the place of the list's row: those stored with the import for a contract taken
    // over from another branch, else this database's.
    static QString clientText(const data::Dataset& list);
    static QString placeText(const data::Dataset& list);

    data::MemTable& list() { return storageQuery; }
    int filialId() const;
    // The printout over the rows the grid shows.
    std::unique_ptr<preport::Report> makeReport();

    // Published handlers.
    void FormShow();
    void FormClose();
    void FormResize();
    void Button1Click();
    void combo_FilialChange();

    ui::DbGrid* grid;
    ui::LookupCombo* combo_Filial;
    QPushButton* Button1;
    QPushButton* Button7;

protected:
    void formShow() override;
    void formClose() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void addTexts();
    void refill();

    data::MemTable storageQuery;
    grid::DataSource source_;
    preport::EventDataset prE;
    std::unique_ptr<TolvLogic::FilialsDir> filials_;
    QWidget* bottom_ = nullptr;
    bool showing_ = false;
};

// Makes the window on the first call (owned by the owner) and shows it modally at every call.
ui::ModalResult showWareReport(QWidget* owner);

}  // namespace TolvReports
