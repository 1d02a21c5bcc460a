#pragma once
// The export dialog of a branch: the contracts, cash documents and acts changed in the period, the
// start of the period, the acts for the central office to mark, and "Экспорт" that writes the file.

#include <QString>
#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class QGroupBox;

namespace fb {
class Transaction;
}
namespace ui {
class DbGrid;
class DateEdit;
class FormBuilder;
}  // namespace ui

namespace ExportImport {

class Exporter;

class TFExport : public ui::Form {
    Q_OBJECT
public:
    explicit TFExport(QWidget* owner = nullptr);
    ~TFExport() override;

    // Asks for one of the own branches and shows its export; nothing on Cancel.
    static void scExecute();
    // The dialog owns both from here on.
    void setTransaction(std::unique_ptr<fb::Transaction> transaction);
    void setExporter(std::unique_ptr<Exporter> exporter);
    Exporter* exporter() const { return exporter_.get(); }

    // Published handlers.
    void ed_Date1Change();
    void bt_OkClick();
    void bt_CancelClick();

    QTabWidget* pc_export;
    QWidget* ts_contrs;
    QWidget* ts_acts;
    QLabel* l_Contracts;
    ui::DbGrid* grid_Contracts;
    QLabel* l_CashBook;
    ui::DbGrid* grid_CashBook;
    QLabel* l_usualActs;
    ui::DbGrid* grid_usualActs;
    QLabel* l_givenActs;
    ui::DbGrid* grid_givenActs;
    QGroupBox* gb_Period;
    ui::DateEdit* ed_Date1;
    ui::DateEdit* ed_Date2;
    QPushButton* bt_Ok;
    QPushButton* bt_Cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    QWidget* buildPage(const ui::FormBuilder& build, const char* name, QLabel*& topLabel, ui::DbGrid*& top,
                       const char* topName, QLabel*& bottomLabel, ui::DbGrid*& bottom,
                       const char* bottomName);
    void wire();
    void bindGrids();

    grid::DataSource contractsSource_;
    grid::DataSource cashBookSource_;
    grid::DataSource usualActsSource_;
    grid::DataSource givenActsSource_;
    std::unique_ptr<fb::Transaction> transaction_;
    std::unique_ptr<Exporter> exporter_;
    bool shown_ = false;
};

}  // namespace ExportImport
