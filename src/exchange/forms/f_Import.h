#pragma once
// The head office's import of a branch's exchange file: the start dialog that picks the file, the
// matching of the branch's directories, and the review of the imported documents in the import's own
// transaction, which only "Импорт" commits.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace fb {
class Transaction;
}
namespace ufb {
class RxMemWrapper;
}
namespace ui {
class DbGrid;
}

namespace ExportImport {

class Correspondentor;
class Importer;

// "Импорт": the file and whether every directory is shown for matching.
class TFImportBefore : public ui::Form {
    Q_OBJECT
public:
    explicit TFImportBefore(QWidget* owner = nullptr);

    QString fileName() const;
    void setFileName(const QString& path);
    // The earlier names, the newest first.
    QStringList history() const;

    void but_BrowseClick();
    void but_OKClick();
    void but_CancelClick();

    QLabel* l_File;
    QComboBox* fedit_Import;
    QToolButton* but_Browse;
    QCheckBox* chbox_doCorresp;
    QPushButton* but_OK;
    QPushButton* but_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The matching of one directory table of the branch with the office's rows.
class TFCorresp : public ui::Form {
    Q_OBJECT
public:
    TFCorresp(Correspondentor& corresp, const QString& table, QWidget* owner = nullptr);
    ~TFCorresp() override;

    void but_DirClick();
    void but_OKClick();

    ui::DbGrid* grid_Corresp;
    QPushButton* but_Dir;
    QPushButton* but_OK;
    QPushButton* but_Cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    Correspondentor& corresp_;
    QString table_;
    grid::DataSource ds_Corresp;
    bool shown_ = false;
};

// The review of an import: the file's header, the documents with what became of them, and the
// destination warehouse of the acts handed to the central office.
class TFImport : public ui::Form {
    Q_OBJECT
public:
    explicit TFImport(QWidget* owner = nullptr);
    ~TFImport() override;

    // The whole import from the main window: the start dialog, the file read and checked, the
    // sections imported with the matching in between, then the review.
    static void scExecute();
    // Reads, checks and imports the file on a new transaction of the program's database; false when
    // the import was cancelled or failed (the transaction rolled back, the message shown).
    bool runImport(const QString& path, bool alwaysMatch);
    // The review's grids from this import's history items.
    void fillDataSet();
    Importer* importer() const { return importer_.get(); }

    void bt_ImportClick();
    void bt_CancelClick();

    QGroupBox* gb_File;
    QLabel* L_PointNum;
    QLabel* L_PointDescr;
    QLabel* L_Period;
    QLabel* L_verNum;
    QTabWidget* pc_Import;
    QWidget* ts_Contracts;
    QWidget* ts_Acts;
    ui::DbGrid* grid_contracts;
    ui::DbGrid* grid_registers;
    ui::DbGrid* grid_orders;
    ui::DbGrid* grid_givenActs;
    ui::DbGrid* grid_usualActs;
    QPushButton* bt_Import;
    QPushButton* bt_Cancel;

protected:
    void formShow() override;
    void formClose() override;

private:
    // One review grid: its in-memory list and the grid's link to it.
    struct Review {
        std::unique_ptr<ufb::RxMemWrapper> list;
        grid::DataSource source;
    };

    void buildLayout();
    void defineLists();
    void rollback();

    Review contracts_;
    Review registers_;
    Review orders_;
    Review givenActs_;
    Review usualActs_;
    bool layoutRestored_ = false;

    std::unique_ptr<fb::Transaction> trn;
    std::unique_ptr<Importer> importer_;
    bool finished_ = false;
};

// The forms' texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the translator.
std::vector<std::pair<QString, QString>> importFormTexts(int language);

}  // namespace ExportImport
