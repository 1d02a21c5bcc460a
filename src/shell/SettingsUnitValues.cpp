// The settings dialog's values and reactions: showing it in its two modes, loading and storing its keys
// in their order, and the handlers of its controls.

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <memory>

#include "Book.h"
#include "PenaltyDirectories.h"
#include "SettingsUnit.h"
#include "U_LoggedUser.h"
#include "Warrantcalculation.h"
#include "f_ConstParams.h"
#include "f_Main.h"
#include "kv_FbDbIni.h"
#include "kv_Valuta.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/DateTime.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/NumberEdit.h"
#include "u_ContractPrmsFiller.h"
#include "u_FiscalRegisterStart.h"
#include "u_TolvGlobal.h"

namespace TolvMain {

namespace {

// DEFAULTS and PERMISSION are sections of the settings kept in the database and go with the
// udb::dbIni calls; the three sections after them belong to the settings file and go with
// utl::SettingsFile.
const QString kDefaults = QStringLiteral("DEFAULTS");
const QString kPermission = QStringLiteral("PERMISSION");
const QString kFiscal = QStringLiteral("FISCAL_MARIYA");
const QString kBackup = QStringLiteral("Backup");
const QString kDb = QStringLiteral("DB");

// Lets the key names stay plain literals, which also allows them to sit in the constant array
// below.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Paired with permissionBoxes by index: the load and store loops run over the boxes and take the
// key at the same position. A new box therefore needs its key here at the same index, and
// reordering one list alone would give a permission to the wrong key.
const char* const kPermissionKeys[] = {
    "CanAgentOpIncBaseSum",       "CanAgentEditGoldTarif",        "CanAgentMakeActs",
    "CanAgentMakeExpReport",      "CanAgentMakePercReport",       "CanAgentMakeGeneralReport",
    "CanAgentMakeOtherReps",      "CanAgentWorkWithInventReport", "CanAgentMakeAddServicesRep",
    "CanAgentMakeSpreadsheetRep", "CanAgentDoDataDump",           "CanAgentExpExcelContracts",
    "CanAgentExpExcelSubject",    "CanAgentExportData",           "CanAgentImportData",
    "CanAgentSeeExpHistory",      "CanAgentSeeImpHistory",        "CanAgentSeeCashDate",
};

// The cash-order methods by the item index of rg_WarrCalcMethod.
enum MethodIndex { SummaryIndex = 0, DetailIndex = 1 };

// Answers null without a main window, without a register, or when the register is of another
// class, so callers test the result. The main window keeps ownership. Handlers ask again after a
// start instead of holding a pointer taken before it.
KassRegister::FRMariya* mainRegister() {
    if (!FMain) return nullptr;
    return dynamic_cast<KassRegister::FRMariya*>(FMain->fiscalRegister.get());
}

// False covers a missing window and a missing register as well as a closed one, so callers need no
// separate null test.
bool registerConnected() {
    KassRegister::FRMariya* fr = mainRegister();
    return fr && fr->isConnected();
}

// The main window's register start, true when the register took the cashier; without a main window
// there is nothing to start.
bool startMainRegister() {
    return FMain && FMain->startFiscalRegister();
}

void setRegisterMenuVisible(bool visible) {
    // A QMenu's own visibility concerns its popup; the entry in the menu bar is shown or hidden
    // through its menuAction.
    if (FMain && FMain->mFR) FMain->mFR->menuAction()->setVisible(visible);
}

// The serial devices present on the machine.
QStringList enumeratedDevices() {
    QStringList devices;
    // systemLocation gives the full device path, such as /dev/ttyS0, which is the form portEntries
    // matches and compares with the mapped paths.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) devices << info.systemLocation();
    return devices;
}

}  // namespace

// ---- showing ----------------------------------------------------------------------------------------

int TSettingsForm::scShowSettings(bool dbPathOnly) {
    // The form lives until this method returns, so after showModal the controls still hold the
    // user's entries, and the save calls below read them from there.
    TSettingsForm form(FMain);
    // The window keeps its placement in the per-user interface file.
    form.setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TSettingsForm"));
    form.initMode(dbPathOnly);
    const ui::ModalResult result = form.showModal();
    if (result == ui::ModalResult::Ok) {
        // This branch returns before any database key is touched, since initMode loaded none in
        // this mode and saving the other pages would store controls that were never filled.
        if (dbPathOnly) {
            utl::SettingsFile::writeString(kDb, key("PATH"), form.dbnameEdit->text());
            utl::SettingsFile::writeString(kBackup, key("BackupDir"), form.ed_BackupDir->text());
            utl::SettingsFile::writeBool(kBackup, key("checkYesterdayBackup"),
                                         form.chBx_checkYesterdayBackup->isChecked());
            return 1;
        }
        // Must be worked out before saveFileSettings overwrites PATH. The comparison falls back to
        // an empty string, so when no path was stored yet, even the proposed default left
        // untouched counts as a change.
        const bool pathChanged =
            form.dbnameEdit->text() != utl::SettingsFile::readString(kDb, key("PATH"), QString());
        // The database keys are written first, over the connection still in use, so they go to the
        // database used so far even if another path was typed. The relogin comes last, after the
        // new path is in the file.
        form.saveDbSettings();
        form.saveFileSettings();
        if (pathChanged && FMain) FMain->ReloginActExecute();
        return 1;
    }
    // A register started from the dialog's buttons is closed again when the file says it is not used.
    const bool enabled = utl::SettingsFile::readBool(kFiscal, key("FRisEnabled"), false);
    // Cancel writes no key, so the menu is set by the stored value and not by the state of the
    // check box.
    setRegisterMenuVisible(enabled);
    if (!enabled) {
        if (KassRegister::FRMariya* fr = mainRegister()) {
            fr->close();
            if (FMain) FMain->updateCaption();
        }
    }
    return 2;
}

int TSettingsForm::scShowAllSettings() {
    return scShowSettings(false);
}

int TSettingsForm::scShowDbPathSettings() {
    return scShowSettings(true);
}

void TSettingsForm::initMode(bool dbPathOnly) {
    dbPathOnly_ = dbPathOnly;
    // All pages are switched alike first and tsDB is opened again afterwards, so in path mode it
    // is the one page left enabled.
    for (int i = 0; i < PageControl->count(); ++i) PageControl->setTabEnabled(i, !dbPathOnly);
    grBx_Backup->setVisible(!dbPathOnly);
    PageControl->setTabEnabled(PageControl->indexOf(tsDB), true);
    PageControl->setCurrentIndex(0);
    loadFileSettings();
    // In path mode the controls of the other pages keep the state they were built with; the caller
    // must not save them.
    if (dbPathOnly) return;
    loadDbSettings();
    // Has to follow the loop above, which enabled every page. The values are loaded even when this
    // page stays closed, so OK writes back what was loaded and not blank controls.
    PageControl->setTabEnabled(PageControl->indexOf(tsDefaults), VuxSecur::isMaster());
}

void TSettingsForm::loadFileSettings() {
    // The default only fills the field; it reaches the file when the user presses OK.
    dbnameEdit->setText(utl::SettingsFile::readString(kDb, key("PATH"),
                                                      QStringLiteral("127.0.0.1:C:\\ZarvelDb\\ZARVEL2.GDB")));
    ed_BackupDir->setText(utl::SettingsFile::readString(kBackup, key("BackupDir"), QString()));
    chBx_checkYesterdayBackup->setChecked(
        utl::SettingsFile::readBool(kBackup, key("checkYesterdayBackup"), true));
}

void TSettingsForm::loadDbSettings() {
    // The defaults passed here count only while a key is absent. The first OK stores all of these
    // keys, and from then on changing a default here no longer affects that database.
    auto readBool = [](const char* name, bool dflt) {
        return udb::dbIniReadBool(kDefaults, key(name), dflt);
    };
    chBx_IncldCurDay->setChecked(readBool("IncludeCurDayInPercCalc", true));
    rgr_ResetContractNum->setItemIndex(udb::dbIniReadInt(kDefaults, key("ResetContractNumOn_"), 0));
    chBx_StPrmDeposType->setChecked(readBool("StPrmDeposType", true));
    chBx_StPrmPlace->setChecked(readBool("StPrmPlace", true));
    chBx_StPrmPenaltyDays->setChecked(readBool("StPrmPenaltyDays", true));
    chBx_StPrmDollarPrice->setChecked(readBool("StPrmDollarPrice", true));
    chBx_OpStPrmOpVid->setChecked(readBool("OpStPrmOpVid", true));
    chBx_IncldDayInOnSale->setChecked(readBool("isCalcPercForToSaleDate", true));
    chBx_calcSaleSumWithPerc->setChecked(readBool("isCalcSaleSumWithPerc", true));
    chBx_calcSaleSumWithPenalty->setChecked(readBool("isCalcSaleSumWithPenalty", true));
    // The radio buttons exclude each other: with both keys set the later one is shown.
    if (readBool("UseAutoPercCalcDays", false)) rb_DaysPercCalc->setChecked(true);
    // Example with both keys true: checking this button unchecks rb_DaysPercCalc, and the next OK
    // stores UseAutoPercCalcDays as false and UseAutoPercCalcSum as true.
    if (readBool("UseAutoPercCalcSum", false)) rb_SumPercCalc->setChecked(true);
    // toggled fires only when a button's state changes, so if rb_NotUsingPercCalc were already
    // checked its handler would not run. The direct call makes sure the dependent controls are
    // set; running it twice changes nothing further.
    if (!rb_DaysPercCalc->isChecked() && !rb_SumPercCalc->isChecked()) {
        rb_NotUsingPercCalc->setChecked(true);
        rb_NotUsingPercCalcClick();
    }
    chBx_InclClientOpenedContracts->setChecked(readBool("AutoPerc_InclClientOpenedContracts", false));
    // Loaded after the radio buttons because their handlers may clear this box; in the other order
    // the stored value would be lost from view.
    chBx_RoundSubjCredit->setChecked(readBool("AutoPerc_RoundSubjCredit", false));
    rb_AutoCreditGold->setItemIndex(TolvLogic::ContractPrmsFiller::scGetGoldCreditMethod());

    ce_ExceedDays->setValue(udb::dbIniReadInt(kDefaults, key("repExceedDays"), 0));
    chBx_IsPrivInExceed->setChecked(readBool("isPrivInExceed", true));
    chbx_CalcExchange->setChecked(readBool("CalcExchange", false));
    // The handler of chbx_CalcExchange is connected to clicked, which setChecked does not emit, so
    // loading has to enable the dependent box itself.
    chbx_CalcExchangeIfIncrease->setEnabled(chbx_CalcExchange->isChecked());
    chbx_CalcExchangeIfIncrease->setChecked(readBool("CalcExchangeIfIncrease", false));
    chBx_CreateAutoWarrantAfterRealisation->setChecked(readBool("CreateAutoWarrantAfterRealisation", false));

    // While its key is absent only the first permission, CanAgentOpIncBaseSum, is shown as
    // granted; the others start unchecked.
    for (int i = 0; i < permissionBoxes.size(); ++i)
        permissionBoxes[i]->setChecked(udb::dbIniReadBool(kPermission, key(kPermissionKeys[i]), i == 0));

    ed_OrderNumberTemplate->setText(udb::dbIniReadString(kDefaults, key("OrderNumberTemplate"), QString()));
    ed_actNumTemplate->setText(udb::dbIniReadString(kDefaults, key("actNumTemplate"), QString()));
    ed_parcelNumTemplate->setText(udb::dbIniReadString(kDefaults, key("parcelNumTemplate"), QString()));
    ce_ParcelAutoinc->setValue(udb::dbIniReadInt(kDefaults, key("autoincParcel"), 0));
    ce_parcelPacketPieceCount->setValue(udb::dbIniReadInt(kDefaults, key("parcelPacketPieceCount"), 50));

    // The method in force today; the group reports only clicks, so loading shows no message.
    rg_WarrCalcMethod->setItemIndex(
        TolvLogic::WarrantCalculationManager::getCalculationMethod(core::DateTime::today(), -1) - 1);
    cb_NumSheets->setChecked(TolvLogic::CashSettings::numCashBookSheets());
    // Methods count from 1 and items from 0, so method 2 appears as item 1, DetailIndex. The
    // fiscal register goes with the summary method and the grouping box with the detail method;
    // showRegisterMethod keeps the same pairing when the user switches.
    if (rg_WarrCalcMethod->itemIndex() == DetailIndex) {
        cb_enableFR->setChecked(false);
        cb_enableFR->setEnabled(false);
        cb_groupAutoOrdersInRegister->setChecked(TolvLogic::CashSettings::groupAutoOrdersInRegister());
        cb_groupAutoOrdersInRegister->setEnabled(true);
    } else {
        cb_enableFR->setEnabled(true);
        cb_enableFR->setChecked(utl::SettingsFile::readBool(kFiscal, key("FRisEnabled"), false));
        cb_groupAutoOrdersInRegister->setEnabled(false);
        // The box is cleared for display only. Nothing sets groupingChanged_ here, so an OK
        // without further changes leaves an existing groupAutoOrdersInRegister key as it is.
        cb_groupAutoOrdersInRegister->setChecked(false);
    }
    // Called directly because toggled is not emitted when the box keeps its state: a box that was
    // unchecked and stays so would otherwise leave the register's fields visible.
    cb_enableFRClick();
    cb_FRType->setCurrentIndex(utl::SettingsFile::readInt(kFiscal, key("FRTypeRegister"), 0));

    QString port = utl::SettingsFile::readString(kFiscal, key("FRComPort"), QStringLiteral("COM1"));
    bool isNumber = false;
    // The stored port may be a bare number counted from 0, or a name. "0" becomes COM1 and "3"
    // becomes COM4, while "COM2" or a device path fails toInt and is used as it stands. OK then
    // stores the name, so a number does not come back.
    const int number = port.toInt(&isNumber);
    if (isNumber) port = QStringLiteral("COM") + QString::number(number + 1);
    comcb_FR->clear();
    comcb_FR->addItems(portEntries(port, enumeratedDevices()));
    // portEntries includes the stored port, so the search succeeds for any name; an empty stored
    // name is not listed, gives -1 and leaves no entry current.
    comcb_FR->setCurrentIndex(comcb_FR->findText(port));
    se_FRTimeOut->setValue(utl::SettingsFile::readInt(kFiscal, key("FRTimeOut"), 2000));

    // These four are read through utl::Valuta, while saveDbSettings writes their keys directly and
    // then calls setCurrencyNaming.
    le_valutaName->setText(utl::Valuta::getValutaName());
    le_KopName->setText(utl::Valuta::getValutaKopName());
    cbx_ValutaGender->setCurrentIndex(utl::Valuta::getValutaGender());
    cbx_ValutaLanguage->setCurrentIndex(utl::Valuta::getValutaLanguage());
}

// Example: with nothing mapped, devices /dev/ttyS0 and /dev/ttyUSB0, portPath giving /dev/ttyS0
// for COM1, and COM3 stored, the list is COM1, /dev/ttyUSB0, COM3.
QStringList TSettingsForm::portEntries(const QString& stored, const QStringList& devices) {
    QStringList entries;
    // Skips empty names and repeats, so the first step that offers an entry fixes its place in the
    // list and the later steps need no checks of their own.
    auto add = [&entries](const QString& entry) {
        if (!entry.isEmpty() && !entries.contains(entry)) entries << entry;
    };
    // Ports named in SERIAL_PORTS whose device exists.
    QStringList mapped;
    for (int n = 1; n <= 99; ++n) {
        const QString name = QStringLiteral("COM") + QString::number(n);
        const QString path = utl::SettingsFile::readString(QStringLiteral("SERIAL_PORTS"), name, QString());
        // Only a mapping whose device exists right now is offered. Its path is remembered so that
        // the device loop below does not list the same device a second time under its own path.
        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
        add(name);
        mapped << path;
    }
    // A device at COMn's default path is that port.
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d+)$"));
    QStringList others;
    for (const QString& device : devices) {
        if (mapped.contains(device)) continue;
        const QRegularExpressionMatch m = ttyS.match(device);
        if (m.hasMatch()) {
            // ttyS devices count from 0 and COM names from 1, so /dev/ttyS0 is tried as COM1.
            const QString name = QStringLiteral("COM") + QString::number(m.captured(1).toInt() + 1);
            // The name is offered only if portPath leads back to this very device. If COM1
            // resolves to some other path, offering it for /dev/ttyS0 would select the wrong
            // device, so the device is listed by its path instead.
            if (KassRegister::FRMariya::portPath(name) == device) {
                add(name);
                continue;
            }
        }
        others << device;
    }
    // Added after the loop so that plain device paths follow all the COM names.
    for (const QString& device : others) add(device);
    // The stored port stays offered even when absent, so OK writes it back unchanged.
    add(stored);
    return entries;
}

// ---- storing ----------------------------------------------------------------------------------------

void TSettingsForm::saveDbSettings() {
    // The key names must match those in loadDbSettings to the letter, including the trailing
    // underscore of ResetContractNumOn_; a mismatch would make the dialog show the default again
    // after each OK. Taking a Variant lets booleans, numbers and text share one call.
    auto write = [](const char* name, const core::Variant& value) {
        udb::dbIniWrite(kDefaults, key(name), value);
    };
    write("IncludeCurDayInPercCalc", chBx_IncldCurDay->isChecked());
    write("ResetContractNumOn_", rgr_ResetContractNum->itemIndex());
    write("StPrmDeposType", chBx_StPrmDeposType->isChecked());
    write("StPrmPlace", chBx_StPrmPlace->isChecked());
    write("StPrmPenaltyDays", chBx_StPrmPenaltyDays->isChecked());
    write("StPrmDollarPrice", chBx_StPrmDollarPrice->isChecked());
    write("OpStPrmOpVid", chBx_OpStPrmOpVid->isChecked());
    write("ValutaName", le_valutaName->text());
    write("ValutaKopName", le_KopName->text());
    write("ValutaGender", cbx_ValutaGender->currentIndex());
    write("ValutaLanguage", cbx_ValutaLanguage->currentIndex());
    // Takes no arguments, so the new names cannot reach it from here; keep it after the four
    // currency keys are written.
    TolvGlobal::setCurrencyNaming();
    write("isCalcSaleSumWithPerc", chBx_calcSaleSumWithPerc->isChecked());
    write("isCalcSaleSumWithPenalty", chBx_calcSaleSumWithPenalty->isChecked());
    // The third radio button has no key of its own: not using either scale is stored as both keys
    // false, which loadDbSettings turns back into rb_NotUsingPercCalc.
    write("UseAutoPercCalcDays", rb_DaysPercCalc->isChecked());
    write("UseAutoPercCalcSum", rb_SumPercCalc->isChecked());
    write("AutoPerc_InclClientOpenedContracts", chBx_InclClientOpenedContracts->isChecked());
    write("AutoPerc_RoundSubjCredit", chBx_RoundSubjCredit->isChecked());
    TolvLogic::ContractPrmsFiller::scSetGoldCreditMethod(rb_AutoCreditGold->itemIndex());
    // Comes before value() is read, so that digits typed but not yet taken over by the field are
    // counted.
    ce_ExceedDays->interpretText();
    // The field yields a fractional number while the key is read back as an integer, so 2.6 is
    // stored as 3.
    write("repExceedDays", qRound(ce_ExceedDays->value()));
    write("isPrivInExceed", chBx_IsPrivInExceed->isChecked());
    write("CalcExchange", chbx_CalcExchange->isChecked());
    write("CalcExchangeIfIncrease", chbx_CalcExchangeIfIncrease->isChecked());
    write("isCalcPercForToSaleDate", chBx_IncldDayInOnSale->isChecked());
    write("CreateAutoWarrantAfterRealisation", chBx_CreateAutoWarrantAfterRealisation->isChecked());
    for (int i = 0; i < permissionBoxes.size(); ++i)
        udb::dbIniWrite(kPermission, key(kPermissionKeys[i]), permissionBoxes[i]->isChecked());
    write("OrderNumberTemplate", ed_OrderNumberTemplate->text());
    write("actNumTemplate", ed_actNumTemplate->text());
    write("parcelNumTemplate", ed_parcelNumTemplate->text());
    ce_ParcelAutoinc->interpretText();
    ce_parcelPacketPieceCount->interpretText();
    write("autoincParcel", qRound(ce_ParcelAutoinc->value()));
    write("parcelPacketPieceCount", qRound(ce_parcelPacketPieceCount->value()));
    // The dialog shows today's method, which may differ from the one stored for the days to come.
    if (methodChosen_ || !udb::dbIniExists(kDefaults, key("WarrantCalculationMethod")))
        TolvLogic::WarrantCalculationManager::setCalculationMethod(rg_WarrCalcMethod->itemIndex() + 1);
    // Written on every OK, unlike the method above, because the box always shows the stored
    // setting itself.
    write("INI_DFLT_NumCashBookSheets", cb_NumSheets->isChecked());
    // Under the summary method the box is shown cleared whatever is stored, so writing it
    // unconditionally would wipe a stored true on an OK that had nothing to do with grouping.
    if (groupingChanged_ || !udb::dbIniExists(kDefaults, key("groupAutoOrdersInRegister")))
        write("groupAutoOrdersInRegister", cb_groupAutoOrdersInRegister->isChecked());
}

void TSettingsForm::saveFileSettings() {
    utl::SettingsFile::writeString(kDb, key("PATH"), dbnameEdit->text());
    utl::SettingsFile::writeString(kBackup, key("BackupDir"), ed_BackupDir->text());
    utl::SettingsFile::writeBool(kBackup, key("checkYesterdayBackup"),
                                 chBx_checkYesterdayBackup->isChecked());
    // Type, port and timeout are stored before the start further down, which receives none of them
    // as arguments.
    utl::SettingsFile::writeInt(kFiscal, key("FRTypeRegister"), cb_FRType->currentIndex());
    utl::SettingsFile::writeString(kFiscal, key("FRComPort"), comcb_FR->currentText());
    utl::SettingsFile::writeInt(kFiscal, key("FRTimeOut"), static_cast<int>(se_FRTimeOut->value()));

    // Only a difference between the stored and the wanted state causes action. If both are on, the
    // key stays true without connecting anything here; if both are off, it stays false.
    const bool stored = utl::SettingsFile::readBool(kFiscal, key("FRisEnabled"), false);
    const bool wanted = cb_enableFR->isChecked();
    bool enabled = stored;
    if (wanted && !stored) {
        // A register already connected through the dialog's buttons is not started a second time.
        // If the start fails, false is stored although the box was checked, so the key does not
        // claim a register that was never reached.
        enabled = registerConnected() || startMainRegister();
    } else if (!wanted && stored) {
        // The message appears only when an open connection was really closed; the menu is hidden
        // and the key cleared in either case.
        if (KassRegister::FRMariya* fr = mainRegister(); fr && fr->isConnected()) {
            fr->close();
            if (FMain) FMain->updateCaption();
            ui::showInfo(message(QStringLiteral("IDS_0")));
        }
        setRegisterMenuVisible(false);
        enabled = false;
    }
    utl::SettingsFile::writeBool(kFiscal, key("FRisEnabled"), enabled);
}

// ---- handlers ---------------------------------------------------------------------------------------

void TSettingsForm::wire() {
    // Qt does not support exceptions leaving a slot, so handlers that open dialogs or reach the
    // database or the register go through ui::runGuarded. The handler is captured by value because
    // the connection outlives this call. Handlers that only adjust controls are connected
    // directly.
    auto guarded = [](std::function<void()> handler) { return [handler] { ui::runGuarded(handler); }; };
    onSave(btnApply, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(btn_TariffScale, &QPushButton::clicked, this, guarded([this] { btn_TariffScaleClick(); }));
    // Checking a radio button, by the user or by loading, runs its handler.
    connect(rb_NotUsingPercCalc, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rb_NotUsingPercCalcClick();
    });
    connect(rb_DaysPercCalc, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rb_DaysPercCalcClick();
    });
    connect(rb_SumPercCalc, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rb_SumPercCalcClick();
    });
    // clicked, not toggled: the handler answers the user alone, and loading sets the dependent box
    // by itself.
    connect(chbx_CalcExchange, &QCheckBox::clicked, this, [this] { chbx_CalcExchangeClick(); });
    connect(rg_WarrCalcMethod, &RadioGroup::clicked, this, guarded([this] { rg_WarrCalcMethodClick(); }));
    // clicked is not emitted by setChecked, so loading the box does not count as the user touching
    // it. With toggled, every load of a checked box would mark it for writing.
    connect(cb_groupAutoOrdersInRegister, &QCheckBox::clicked, this, [this] { groupingChanged_ = true; });
    // toggled, so the fields are also hidden when the program unchecks the box, as
    // showRegisterMethod and the register buttons do after a change of method or a failed start.
    connect(cb_enableFR, &QCheckBox::toggled, this, [this] { cb_enableFRClick(); });
    connect(btn_FRSettings, &QPushButton::clicked, this, guarded([this] { btn_FRSettingsClick(); }));
    connect(btn_FRNalogs, &QPushButton::clicked, this, guarded([this] { btn_FRNalogsClick(); }));
    connect(btn_FRDefSettings, &QPushButton::clicked, this, guarded([this] { btn_FRDefSettingsClick(); }));
    for (QPushButton* b : {bt_Point, bt_Autoinc, bt_yy, bt_yyyy, bt_mm, bt_dd})
        connect(b, &QPushButton::clicked, this, [this, b] { bt_PointClick(b); });
    for (QPushButton* b : {btn_pointAct, btn_autoAct})
        connect(b, &QPushButton::clicked, this, [this, b] { btn_actPointClick(b); });
    connect(btn_autoParcel, &QPushButton::clicked, this, [this] { btn_autoParcelClick(btn_autoParcel); });
    // None of these is ever negative: a typed minus is dropped, as the contract's exceed days drop it.
    for (ui::CurrencyEdit* e : {ce_ExceedDays, ce_ParcelAutoinc, ce_parcelPacketPieceCount}) {
        e->setTypedMinusDropped(true);
        connect(e, &ui::CurrencyEdit::valueChanged, this, [this, e] { ce_ExceedDaysChange(e); });
    }
    connect(sb_BackupDir, &QPushButton::clicked, this, guarded([this] { sb_BackupDirClick(); }));
}

void TSettingsForm::btn_TariffScaleClick() {
    // Goes by the button checked at the moment, not by the stored keys, so the user can edit the
    // scale of a mode not yet saved. With neither scale chosen the button opens the constant
    // parameters instead.
    if (rb_DaysPercCalc->isChecked() || rb_SumPercCalc->isChecked()) {
        const bool days = rb_DaysPercCalc->isChecked();
        const QString table = days ? QStringLiteral("AUTO_PERC_DAYS") : QStringLiteral("AUTO_PERC_SUM");
        // Declared before the book that is given its address, so it is destroyed after it.
        TolvLogic::AutoPercDir dir(table);
        ufb::TBookForm book(nullptr, QStringLiteral("TariffScaleClick_") + table);
        book.showBook(0, &dir, message(days ? QStringLiteral("IDS_2") : QStringLiteral("IDS_4")), false,
                      core::Variant(), QStringLiteral("ID"));
        return;
    }
    TFConstParams::scExecute();
}

// The three radio handlers each set the same four controls, so the result does not depend on which
// button was checked before. A new dependent control has to be set in all three.
void TSettingsForm::rb_NotUsingPercCalcClick() {
    btn_TariffScale->setText(message(QStringLiteral("IDS_5")));
    chBx_InclClientOpenedContracts->setEnabled(false);
    chBx_RoundSubjCredit->setEnabled(false);
    // Cleared as well as disabled, so OK stores AutoPerc_RoundSubjCredit as false outside the days
    // mode. The box for the client's open contracts is only disabled and keeps its mark.
    chBx_RoundSubjCredit->setChecked(false);
    rb_AutoCreditGold->setEnabled(false);
}

// The one mode in which rounding and the gold credit choice are open. A rounding mark lost by
// passing through another mode is not restored here.
void TSettingsForm::rb_DaysPercCalcClick() {
    btn_TariffScale->setText(message(QStringLiteral("IDS_6")));
    chBx_InclClientOpenedContracts->setEnabled(false);
    chBx_RoundSubjCredit->setEnabled(true);
    rb_AutoCreditGold->setEnabled(true);
}

void TSettingsForm::rb_SumPercCalcClick() {
    btn_TariffScale->setText(message(QStringLiteral("IDS_6")));
    chBx_InclClientOpenedContracts->setEnabled(true);
    chBx_RoundSubjCredit->setEnabled(false);
    chBx_RoundSubjCredit->setChecked(false);
    rb_AutoCreditGold->setEnabled(false);
}

void TSettingsForm::chbx_CalcExchangeClick() {
    chbx_CalcExchangeIfIncrease->setEnabled(chbx_CalcExchange->isChecked());
    // Without this the disabled box could keep its mark, and OK would store CalcExchangeIfIncrease
    // as true with CalcExchange false.
    if (!chbx_CalcExchange->isChecked()) chbx_CalcExchangeIfIncrease->setChecked(false);
}

void TSettingsForm::rg_WarrCalcMethodClick() {
    // Set before the check below, whose failure only shows a message: the choice stands and OK
    // stores it.
    methodChosen_ = true;
    const int index = rg_WarrCalcMethod->itemIndex();
    if (!TolvLogic::WarrantCalculationManager::checkCalculationMethod(index + 1)) {
        ui::dialogs().message(message(QStringLiteral("IDS_8")) + message(QStringLiteral("IDS_9")) +
                                  message(QStringLiteral("IDS_10")),
                              ui::MsgType::Information, ui::Button::Ok, QString());
    }
    showRegisterMethod(index);
}

void TSettingsForm::showRegisterMethod(int index) {
    // Remembered before the branches, because switching to the summary method may clear the box.
    // Example: a checked box is cleared by that switch, the comparison at the end sees the
    // difference, and OK stores false. Had it been clear already, nothing would be marked.
    const bool grouping = cb_groupAutoOrdersInRegister->isChecked();
    if (index == SummaryIndex) {
        cb_enableFR->setEnabled(true);
        cb_groupAutoOrdersInRegister->setEnabled(false);
        cb_groupAutoOrdersInRegister->setChecked(false);
    } else {
        // Unchecking fires toggled and so hides the register's fields. Switching back to the
        // summary method only enables the box again; the user has to check it anew.
        cb_enableFR->setChecked(false);
        cb_enableFR->setEnabled(false);
        cb_groupAutoOrdersInRegister->setEnabled(true);
    }
    if (cb_groupAutoOrdersInRegister->isChecked() != grouping) groupingChanged_ = true;
}

void TSettingsForm::cb_enableFRClick() {
    const bool on = cb_enableFR->isChecked();
    // The list type is spelled out because the pointers are of different widget classes, from
    // which the loop could not deduce a common one.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lb_FRType, cb_FRType, btn_FRSettings, lb_FRCom, comcb_FR,
                                         btn_FRNalogs, btn_FRDefSettings, lb_FRTimeOut, se_FRTimeOut})
        w->setVisible(on);
}

void TSettingsForm::btn_FRSettingsClick() {
    // The start takes effect at once, before OK. The register is then looked up again, since
    // success is judged by its connection and not by the start's result.
    if (!registerConnected()) startMainRegister();
    if (KassRegister::FRMariya* fr = mainRegister(); fr && fr->isConnected()) {
        fr->showSettings();
        return;
    }
    // Without a connection the box is unchecked, which also hides this button and the fields
    // around it.
    cb_enableFR->setChecked(false);
}

void TSettingsForm::btn_FRNalogsClick() {
    showRegisterPoSettings();
}

void TSettingsForm::btn_FRDefSettingsClick() {
    // Asked before anything is started, so a refusal leaves the register untouched.
    if (!ui::askYesNo(message(QStringLiteral("IDS_11")))) return;
    if (!registerConnected()) startMainRegister();
    KassRegister::FRMariya* fr = mainRegister();
    if (!fr || !fr->isConnected()) {
        cb_enableFR->setChecked(false);
        return;
    }
    const ui::ModalResult vat =
        ui::dialogs().message(message(QStringLiteral("IDS_12")), ui::MsgType::Confirmation,
                              ui::Button::Yes | ui::Button::No | ui::Button::Cancel, QString());
    // Yes and No are both answers that go on to set the taxes, as true and false; Cancel leaves
    // them as they are, though a register started above stays connected.
    if (vat != ui::ModalResult::Yes && vat != ui::ModalResult::No) return;
    fr->setDefaultTaxes(vat == ui::ModalResult::Yes);
    ui::showInfo(message(QStringLiteral("IDS_13")));
}

void TSettingsForm::insertVariable(QLineEdit* edit, QPushButton* button) {
    const QString text = button->text();
    // insert replaces a selection, so the new text begins at the selection's start and not at the
    // cursor. Example: in "AB-12" with "12" selected, the start is 3; inserting "yy" gives "AB-yy"
    // and the cursor goes to 5.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    edit->insert(text);
    edit->setFocus();
    // Follows setFocus, so that no selection is left for the next keystroke to overwrite.
    edit->deselect();
    edit->setCursorPosition(caret + static_cast<int>(text.size()));
}

void TSettingsForm::bt_PointClick(QPushButton* button) {
    insertVariable(ed_OrderNumberTemplate, button);
}

void TSettingsForm::btn_actPointClick(QPushButton* button) {
    insertVariable(ed_actNumTemplate, button);
}

void TSettingsForm::btn_autoParcelClick(QPushButton* button) {
    insertVariable(ed_parcelNumTemplate, button);
}

void TSettingsForm::ce_ExceedDaysChange(QObject* sender) {
    TolvGlobal::blockCurrEditMinus(sender);
}

void TSettingsForm::sb_BackupDirClick() {
    const std::optional<QString> folder = ui::chooseFolder(QString(), ed_BackupDir->text(), true);
    // No value means no folder was chosen, and the field keeps its text. A chosen folder only
    // fills the field; it is stored on OK.
    if (folder) ed_BackupDir->setText(*folder);
}

}  // namespace TolvMain
