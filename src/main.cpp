// The program: the application object, the windows' implementations of the seams the lower layers
// call, then the entry routine.

#include <QApplication>

#include "Book.h"
#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "SettingsUnit.h"
#include "Warrantcalculation.h"
#include "WinMain.h"
#include "f_CashBook.h"
#include "f_CompanyInfo.h"
#include "f_DataDump.h"
#include "f_Export.h"
#include "f_ExportHistory.h"
#include "f_Import.h"
#include "f_ImportHistory.h"
#include "f_Main.h"
#include "f_Period.h"
#include "f_RegisterStructure.h"
#include "f_Zvit2dBase.h"
#include "f_ZvitRepProperties.h"
#include "f_ZvitReports.h"
#include "f_commissioner.h"
#include "kvF_ReportSysSettings.h"
#include "kv_ReportSystem.h"
#include "kv_frForms.h"
#include "kv_progressBar.h"
#include "platform/fb/LockFolder.h"
#include "platform/ui/QtDialogs.h"
#include "u_ActWindows.h"
#include "u_AddServices.h"
#include "u_CashBookPrinting.h"
#include "u_ContractDialogs.h"
#include "u_DeskWindows.h"

int main(int argc, char** argv) {
    // Before the engine's first call; the database tool uses the same folder.
    fb::prepareLockFolder();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));

    ui::installQtDialogs();
    TFrmProgressBar::install();
    ufb::TBookForm::installPicker();
    KassRegister::installFiscalRegisterForms();
    // The lower layers' hooks: the automatic cash orders of every change of money, and services priced
    // by formula for every contract event.
    TolvLogic::installWarrantCalculation();
    TolvLogic::installServicesFactory();
    // The desk's windows behind the main window's contract and operation actions.
    TolvMain::installDeskWindows();
    // The act list window behind "Акты на реализацию".
    TolvMain::installActWindows();
    // The period dialog of the main window's reports.
    TolvMain::contractDialogs().choosePeriod =
        [](QString caption, core::DateTime initial) -> std::optional<TolvMain::ChosenPeriod> {
        Common::TFPeriod dialog(caption, initial);
        if (!dialog.execute()) return std::nullopt;
        return TolvMain::ChosenPeriod{dialog.getBeginDate(), dialog.getEndDate(), dialog.getFilialId()};
    };
    // The cash book window prints its cash orders through the document events, and opens a register's
    // composition in the register window.
    TolvReports::installCashBookPrinting();
    // "Настройка документов" of the main window opens the document settings dialog.
    ReportSys::ReportSystem::setSettingsDialogHook(&ReportSys::TFKVReportSysSettings::showDialog);
    // The regulatory report's results take the period's accruals from the accrual report.
    TolvZvit::ResultsCalulator::setAccrualTotals(&TolvReports::RepAccruals::calcTotals);
    // The regulatory reports' list and the office's company details of the main window.
    TolvMain::contractDialogs().scShowReports = &TolvZvit::showZvitReports;
    TolvMain::contractDialogs().showCompanyInfo = [](int companyId, QString title) {
        TolvMain::TFCompanyInfo::showCompanyInfo(companyId, title,
                                                 TolvMain::TFCompanyInfo::Speaks::Interface);
    };
    // A report's "Экспорт" writes its company details and balance sheet as dBase tables.
    TolvZvit::TFZvitRepProperties::setExportHook(&TolvZvit::TFZvit2dBase::scExportReport);
    // The cash book opens a register's composition in its own window.
    TFCashBook::setRegisterOpener(&TFRegisterStructure::scShowRegister);
    // The sale documents of an act ask for the commissioner in the commissioner dialog.
    TFCommissioner::installPrompt();
    // The main window's data unload opens the unload dialog with the working date.
    TolvMain::contractDialogs().showDataDump = [](core::DateTime date) { TolvDataDump::showDataDump(date); };
    // "Экспорт данных" of the main window: the branch export dialog.
    TolvMain::contractDialogs().scExport = [] { ExportImport::TFExport::scExecute(); };
    // "История экспорта" and "История импорта" of the main window: the exchange histories.
    TolvMain::contractDialogs().showExportHistory = [] { ExportImport::TFExportHistory::scExecute(); };
    TolvMain::contractDialogs().showImportHistory = [] { ExportImport::TFImportHistory::scExecute(); };
    // "Импорт данных" of the main window: the import of a branch's exchange file.
    TolvMain::contractDialogs().scImport = [] { ExportImport::TFImport::scExecute(); };

    // A login that cannot reach the database offers the settings' database page.
    TolvMain::TFMain::setDbPathSettingsHook([] { TolvMain::TSettingsForm::scShowDbPathSettings(); });

    return TolvMain::WinMain();
}
