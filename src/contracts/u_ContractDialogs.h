#pragma once
// The windows of the contract desk that the main window's actions open: the contract editor, the
// operation dialog, putting a pledge on sale and taking it off, the deferral application and the sale
// of a pledge; and the windows of other subsystems that the main window's menus reach: the regulatory
// reports, the company details, the accountant's unload and the period dialog. The table sits below
// every window and links Qt Core only: each subsystem's forms target fills its own entries in one
// install...Windows() function that the program calls at start-up, and any window may open another
// through it without linking the shell. An entry not installed makes its action fail with a clear
// error instead of doing nothing.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/DateTime.h"

class QObject;
class QWidget;
namespace KassRegister {
class FiscalRegister;
}
namespace grid {
class DataSource;
}
namespace TolvLogic {
class TVersionConfig;
}
namespace ui {
class DbGrid;
}

namespace TolvMain {

// Modal results as the windows return them.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The contract info (debt) frame as the main window holds it: the widget (owned by its place) and its
// two calls.
struct ContractInfoFrame {
    QWidget* widget = nullptr;
    // The debts of the current contract row at the frame's date.
    std::function<void()> recalcDebt;
    // ". . ." in the sums.
    std::function<void()> clearSums;
    // The date the debt is shown for (the zero date when the field is empty).
    std::function<core::DateTime()> debtDate;
};

// The period the period dialog answered: its dates and the branch (0 for all branches).
struct ChosenPeriod {
    core::DateTime begin;
    core::DateTime end;
    int filialId = 0;
};

// A manual expense order as it is offered: everything filled in, and all of it the user may still change
// before saving.
struct ExpenseOrderDraft {
    core::DateTime date;
    int branchId = 0;  // as the cash book holds it: 0 is no branch
    qint64 sum = 0;    // hundredths
    QString recipient;
    // The recipient's document ("IDENTIFICATION_DATA"); empty when none is known.
    QString identification;
    QString foundation;
};

struct ContractDialogs {
    // The contract editor for a new contract: its saved CONTRACT_ID, or -1.
    std::function<int(core::DateTime workDate, KassRegister::FiscalRegister* fiscalRegister)> scNewContract;
    // The contract editor for a stored contract: the modal result.
    std::function<int(int contractId, core::DateTime workDate)> scEditContract;
    // The operation dialog for a new payment: the modal result.
    std::function<int(int contractId, core::DateTime workDate, KassRegister::FiscalRegister* fiscalRegister)>
        scNewOperation;
    // The operation dialog for a stored operation: the modal result.
    std::function<int(int contractId, int opId)> scEditOperation;
    // Putting the pledge on sale: 1 when saved.
    std::function<int(QWidget* owner, core::DateTime date, int contractId)> TToSaleForm;
    // Taking the pledge off sale: 1 when done.
    std::function<int(int contractId, core::DateTime date, KassRegister::FiscalRegister* fiscalRegister)>
        scTakeOffSale;
    // The deferral application (edited when the contract has one): the modal result.
    std::function<int(int contractId, core::DateTime date)> scShowZayavlenie;
    // Recording or showing the sale of the pledge (the receipt on the register): 1 when a sale was saved.
    std::function<int(QWidget* owner, int contractId, core::DateTime date,
                      KassRegister::FiscalRegister* fiscalRegister)>
        scShowSale;
    // A new manual expense order filled in from the draft, for the user to check and save: 1 when saved.
    std::function<int(const ExpenseOrderDraft& draft)> scNewExpenseWarrant;

    // Makes the debt frame in the place over the contract list's source; the desk's dialogs then save
    // through the lists (the main window's, of its connection).
    std::function<ContractInfoFrame(QWidget* place, grid::DataSource* contracts,
                                    TolvLogic::TVersionConfig* lists)>
        createContractInfoFrame;
    // Makes the list of the selected contract's services on the grid, with the grid's popup menu, and
    // installs loadAddServices as its load. The window owns what it returns and frees it when it goes.
    std::function<std::unique_ptr<QObject>(ui::DbGrid* grid)> createAddServices;
    // Reloads the services grid with the contract's services; whether it has any.
    std::function<bool(int contractId)> loadAddServices;

    // The receipt texts and tax letters dialog of the register ("Настройки ПО").
    std::function<void()> showRegisterPoSettings;

    // The list of the regulatory reports.
    std::function<void()> scShowReports;
    // The company details of the company row, under the title (empty: the dialog's own).
    std::function<void(int companyId, QString title)> showCompanyInfo;
    // The accountant's unload, starting from the date.
    std::function<void(core::DateTime date)> showDataDump;
    // The period dialog with the caption (empty: its own) on the month of the initial date; nothing
    // when the user cancelled.
    std::function<std::optional<ChosenPeriod>(QString caption, core::DateTime initial)> choosePeriod;
    // The branch export: the branch chooser, then the export dialog.
    std::function<void()> scExport;
    // The act list window with the working date.
    std::function<void(core::DateTime workDate)> scShowActs;
    // The branch exchange's histories: the exports made here and the imports made here.
    std::function<void()> showExportHistory;
    std::function<void()> showImportHistory;
    // The parcel list window.
    std::function<void()> showParcelList;
    // The import of a branch's exchange file at the head office.
    std::function<void()> scImport;
};

// The program's entries; empty until installed.
ContractDialogs& contractDialogs();

// Raises the error of an entry that nobody installed, naming the window in the interface language
// (1 Russian, 2 Ukrainian).
[[noreturn]] void failDialogMissing(const QString& entry, int language);

// Calls the entry, or raises when it is not installed.
template <class Entry, class... Args>
auto callDialog(const Entry& entry, const QString& name, int language, Args&&... args) {
    if (!entry) failDialogMissing(name, language);
    return entry(std::forward<Args>(args)...);
}

}  // namespace TolvMain
