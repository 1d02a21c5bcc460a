/*
 * Fills the shared dialog table with functions that open the real windows, so that callers need
 * only the table and not each window's header. Most entries just forward their arguments, some
 * casting the result to int. Two build objects instead: the services popup, which also installs
 * the loader for its list, and the info frame, which first hands the connection's lists to five
 * dialog classes. Installing opens no window; each entry does its work when it is called.
 */
#include "u_DeskWindows.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "AddServicesPopup.h"
#include "PenaltyInfoFrameUnit.h"
#include "PenaltyOperationEdit.h"
#include "ToSaleUnit.h"
#include "f_FRNalogs.h"
#include "f_PenaltyOrderEdit.h"
#include "f_Sale.h"
#include "f_TakingSaleDown.h"
#include "f_Zayavleniya.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installDeskWindows() {
    ContractDialogs& d = contractDialogs();
    d.showRegisterPoSettings = [] { KassRegister::TFRNalogs::scShowNalogs(); };
    d.scNewContract = [](core::DateTime date, KassRegister::FiscalRegister* fr) {
        return TPenaltyOrderEditForm::scNewContract(date, fr);
    };
    d.scEditContract = [](int contractId, core::DateTime date) {
        return static_cast<int>(TPenaltyOrderEditForm::scEditContract(contractId, date));
    };
    d.scNewOperation = [](int contractId, core::DateTime date, KassRegister::FiscalRegister* fr) {
        return static_cast<int>(TAddPenaltyOpForm::scAddOperation(contractId, date, fr));
    };
    d.scEditOperation = [](int contractId, int opId) {
        return static_cast<int>(TAddPenaltyOpForm::scEditOperation(contractId, opId));
    };
    d.TToSaleForm = [](QWidget* owner, core::DateTime date, int contractId) {
        return TToSaleForm::scExecute(owner, date, contractId);
    };
    d.scTakeOffSale = [](int contractId, core::DateTime date, KassRegister::FiscalRegister* fr) {
        return TFTakingSaleDown::scExecute(contractId, date, fr);
    };
    d.scShowSale = [](QWidget* owner, int contractId, core::DateTime date, KassRegister::FiscalRegister* fr) {
        return TFSale::scExecute(owner, contractId, date, fr);
    };
    d.scShowZayavlenie = [](int contractId, core::DateTime date) {
        // The dialog answers with a bool, while this entry reports a modal result.
        return TFZayavleniya::scShowZayavlenie(contractId, date) ? mrOk : mrCancel;
    };
    d.createAddServices = [](ui::DbGrid* grid) -> std::unique_ptr<QObject> {
        // The caller owns the popup through the returned pointer; the loader below only watches it
        // and does not prolong its life. Creating another popup replaces the loader, so loads then
        // go to the newest one.
        auto services = std::make_unique<AddServicesPopup>(grid);
        // The list goes with its window; a load after that finds nothing to load.
        contractDialogs().loadAddServices = [list = QPointer<AddServicesPopup>(services.get())](
                                                int contractId) { return list && list->load(contractId); };
        return services;
    };
    d.createContractInfoFrame = [](QWidget* place, grid::DataSource* contracts,
                                   TolvLogic::TVersionConfig* lists) {
        // Made with the main window's lists, so the dialogs save through the lists of this connection.
        TAddPenaltyOpForm::setVersionConfig(lists);
        TPenaltyOrderEditForm::setVersionConfig(lists);
        TToSaleForm::setVersionConfig(lists);
        TFTakingSaleDown::setVersionConfig(lists);
        TFSale::setVersionConfig(lists);
        // The main window's handler (installed as the application's) knows a register that does not answer.
        TAddPenaltyOpForm::setExceptionHandler([](const std::exception_ptr& error) {
            // An exception_ptr can't be inspected directly, so the error is thrown again to be
            // caught by type. Only errors derived from std::exception are handled here; others
            // pass on to the caller.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                ui::handleException(e);
            }
        });
        auto* frame = new TPenaltyContractInfoFrame(place, contracts);
        // The side panel is narrow: a long client name is cut rather than squeezing the sums.
        frame->dbl_Client->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Measured in the edit's own font, so the width follows the font size. The sample has
        // eleven characters, one more than a date such as 01.02.2024, and 12 pixels are added.
        frame->DebtDateEdit->setMinimumWidth(
            frame->DebtDateEdit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
        // A place that already has a layout keeps it, and the frame is added after its present
        // contents.
        if (!place->layout()) {
            auto* layout = new QVBoxLayout(place);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        place->layout()->addWidget(frame);
        frame->show();
        // These functions hold the bare frame pointer, unlike the watched popup above, so they may
        // be called only while the frame exists. Adding it to the layout makes it a child of the
        // place, which deletes it along with itself.
        return ContractInfoFrame{frame, [frame] { frame->refreshDebt(); }, [frame] { frame->clearDebt(); },
                                 [frame] { return frame->debtDate(); }};
    };
}

}  // namespace TolvMain
