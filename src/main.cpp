// The program: the application object, the windows' implementations of the seams the lower layers
// call, then the entry routine.

#include <QApplication>

#include "Book.h"
#include "SettingsUnit.h"
#include "Warrantcalculation.h"
#include "WinMain.h"
#include "f_Main.h"
#include "kvF_ReportSysSettings.h"
#include "kv_ReportSystem.h"
#include "kv_frForms.h"
#include "kv_progressBar.h"
#include "platform/fb/LockFolder.h"
#include "platform/ui/QtDialogs.h"
#include "u_ActWindows.h"
#include "u_AddServices.h"
#include "u_CashBookPrinting.h"
#include "u_CashWindows.h"
#include "u_DbfWindows.h"
#include "u_DeskWindows.h"
#include "u_ExchangeWindows.h"
#include "u_ReportWindows.h"
#include "u_ZvitWindows.h"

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
    // "Настройка документов" of the main window opens the document settings dialog.
    ReportSys::ReportSystem::setSettingsDialogHook(&ReportSys::TFKVReportSysSettings::showDialog);

    // Each subsystem's windows fill their entries of the dialog table.
    TolvMain::installDeskWindows();
    TolvMain::installCashWindows();
    // The cash book window prints its cash orders through the document events.
    TolvReports::installCashBookPrinting();
    TolvMain::installActWindows();
    TolvMain::installReportWindows();
    TolvMain::installZvitWindows();
    TolvMain::installDbfWindows();
    TolvMain::installExchangeWindows();

    // A login that cannot reach the database offers the settings' database page.
    TolvMain::TFMain::setDbPathSettingsHook([] { TolvMain::TSettingsForm::scShowDbPathSettings(); });

    return TolvMain::WinMain();
}
