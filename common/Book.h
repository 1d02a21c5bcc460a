#pragma once
// The generic directory form: the one window through which the program shows any directory list
// (clients, users, storage places, kinds of pledged goods, tariffs, cash-order types, acts ...). It
// takes any dataset wrapper, binds the wrapper's columns to its grid and shows it modally in one of two
// modes:
// - mode 0, editing: the grid edits in place; OK saves the edits (posts the row, applies cached
//   updates, commits the list's transaction retaining its context) and closes; Cancel rolls the list's
//   transaction back (retaining) and closes;
// - mode 1, viewing and picking: whole rows, read-only; OK, a double click or Enter picks the current
//   row and closes; Cancel just closes (nothing can have been edited, so nothing is rolled back).
// It offers a quick search over the list (an UPCASE ... LIKE condition added to a query wrapper's
// statement, or the dataset's own filter for other wrappers), the grid columns dialog, and keeps its
// size, position and the grid's column layout per use in the per-user interface file (section
// "TFDSWrapperBook" followed by the storage key; nothing is stored for an empty key). When it closes it
// copies every field of the current row into pickedValues.
//
// Transactions: the form commits and rolls back the transaction of the list's dataset. A list shown
// for editing must therefore run on a transaction of its own, never on a transaction that holds other
// pending work of the caller (the program's shared change transaction included): OK would commit that
// work and Cancel would undo it.
//
// Callers create the form on the stack of an action handler, either call showBook and read
// pickedValues["ID"] when it returns true, or call setMode(1), setWrapper (and enableModeChange), show
// the form with showModal and read pickedValues afterwards.

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "U_AutomateHelper.h"
#include "platform/core/Variant.h"
#include "platform/data/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Form.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace ufb {

class DataSetWrapper;

class TBookForm : public ui::Form {
    Q_OBJECT
public:
    // The storage key names this use of the form (for example "TFMain::ClientsBookActExecute"); it is
    // the suffix of every stored setting, and an empty key stores nothing.
    TBookForm(QWidget* owner, const QString& storageKey);
    ~TBookForm() override;

    // setMode, enableModeChange, setWrapper, the caption (IDS_0 unless one is given), shown modally;
    // whether a row was picked. The key value (unassigned for none) positions the list on its row.
    bool showBook(int mode, DataSetWrapper* wrapper, const QString& caption, bool canChangeMode,
                  const core::Variant& keyValue = core::Variant(), const QString& keyField = QString());
    // Installs this form as the program's picker of directory rows (ufb::pickFromBook).
    static void installPicker();
    // The program's own words for what the database server refused (empty: not a refusal they name);
    // the main window installs them. A refused row is shown in those words and goes back to what is
    // stored; other failures show the server's text as before.
    using RefusalWords = std::function<QString(const std::exception&)>;
    static void setRefusalWords(RefusalWords words);

    // 0 editing, 1 viewing and picking; any other mode raises utl::KVException (section
    // "TFDSWrapperBook", code 1) and changes nothing.
    void setMode(int mode);
    // False when editing is selected, true when viewing; raises utl::KVException for no selection.
    bool showMode() const;
    void enableModeChange(bool enable);
    // Binds the list to the grid without showing the form; opens it when it is closed (and then closes
    // it when the form closes); positions it on the key when one is given.
    void setWrapper(DataSetWrapper* wrapper, const QString& keyField, const core::Variant& keyValue);
    // Saves the edits: false when the server refused them (the error was shown, the list reopened).
    bool applyEdits();
    // The quick search as the search fields stand now.
    void quickSearch();

    // Components.
    ui::DbGrid* DBGrid1;
    grid::DataSource DataSource1;
    QFrame* pnl_BtnSetGrid;
    QToolButton* bt_SetGrid;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QGroupBox* gr_BoxSerach;
    QLabel* Label5;
    QComboBox* FieldsCombo;
    QLabel* Label6;
    QLineEdit* FieldValueEdit;
    QGroupBox* rg_Mode;
    QRadioButton* rg_ModeItem0;
    QRadioButton* rg_ModeItem1;
    QButtonGroup* rg_ModeItems;
    QAction* EditorAct;
    QAction* ViewAct;
    QPushButton* btn_OK;
    QPushButton* bt_Cancel;

    bool closeDatasetOnExit = false;
    bool picked = false;
    QString storageKey;
    QStringList searchFields;
    std::unique_ptr<GridMessageHandler> gridHandler;
    DataSetWrapper* wrapper = nullptr;
    // Every field of the current row when the form closed, by field name; a name the list lacks reads
    // as an unassigned value.
    std::map<QString, core::Variant> pickedValues;

protected:
    void formShow() override;
    void formClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window in steps: the controls and their places, the texts, the wiring.
    void buildLayout();
    void applyTexts();
    void wire();
    void rg_ModeClick();
    void btn_OKClick();
    void bt_CancelClick();
    void bt_SetGridClick();
    void pickAndClose();
    void selectMode(int item);
    int modeItem() const;

    // The key of the row to stand on after saving: the row the grid highlights, the one OK picks.
    core::Variant keyToKeep(data::Dataset& ds) const;
    // Before the list's statement runs again (a search, a sort): the row being typed is stored and the
    // list's changes go to the server in its transaction, which OK commits and Cancel rolls back, as a
    // list read anew drops the changes it keeps; false when one of them was refused (told).
    bool keepChanges();
    // The grid's sorting, run once the list's changes are kept.
    void keepChangesOnSort();
    // A refusal of the server or the platform, told as the row the user acted on and why: a refusal of
    // the server puts the edited row back to what is stored, a value the platform refused stays for the
    // user to mend; false for a failure of the program's own, which is left to its caller.
    bool tellRefused(const std::exception& e, data::Dataset& ds, ui::DbGrid::RowAction action);
    // The words of such a refusal in the interface language; empty for a failure of the program's own.
    QString refusalMessage(const std::exception& e, ui::DbGrid::RowAction action, const QString& row) const;
    // Why the row was not saved or deleted, in a box: a refusal in the words above, a connection gone in
    // the application's words for every connection gone (ui::tellWhole), never the engine's. True for
    // a connection gone: the list can be read no more, and nothing else is asked of the server.
    bool tellRowFailure(const std::exception& e, ui::DbGrid::RowAction action, const QString& row);
    // The row as the user reads it: the first text a visible column shows, of the current row or of the
    // given values; empty when no column shows a text.
    QString rowName(const std::vector<core::Variant>* values) const;
    // Ctrl+Del in the grid: the row goes, and the server judges its deletion at once; a refused one puts
    // the row back and is told.
    void removeRow();

    bool rowSelect_ = false;
    data::FilterOptions filterOptions_;
    QString keyField_;
    // Shown for picking: OK in the editor mode saves and then picks the row highlighted (a new client
    // typed in the picker, or the row clicked after it).
    bool openedToPick_ = false;
};

}  // namespace ufb
