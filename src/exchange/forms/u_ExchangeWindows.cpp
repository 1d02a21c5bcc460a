/*
 * Connects four entries of the dialog table to the static scExecute functions of the exchange
 * forms, so that code opening these windows needs only the table and not the forms' headers.
 */
#include "u_ExchangeWindows.h"

#include "f_Export.h"
#include "f_ExportHistory.h"
#include "f_Import.h"
#include "f_ImportHistory.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installExchangeWindows() {
    // The branch chooser, then the export dialog.
    contractDialogs().scExport = [] { ExportImport::TFExport::scExecute(); };
    contractDialogs().showExportHistory = [] { ExportImport::TFExportHistory::scExecute(); };
    contractDialogs().showImportHistory = [] { ExportImport::TFImportHistory::scExecute(); };
    contractDialogs().scImport = [] { ExportImport::TFImport::scExecute(); };
}

}  // namespace TolvMain
