/*
 * Sets up process-wide state at start-up and when the interface language is applied: the settings
 * file, the window placement hook, the number formats, the currency naming and the translator's
 * texts. textTables gathers the key and text pairs of the units, and applyInterfaceLanguage pours
 * them into the single KVLibTranslator instance. The currency naming comes from the database
 * settings, so setCurrencyNaming needs a working database connection, unlike initStartupGlobals,
 * which starts from the local db.ini.
 */
#include "u_TolvGlobal.h"

#include <cmath>

#include "CashBook.h"
#include "TClients.h"
#include "U_VersionManager.h"
#include "U_Zayavlenie.h"
#include "kvF_ReportSysSettings.h"
#include "kvF_Zipper.h"
#include "kv_FbDbArchiver.h"
#include "kv_FbDbIni.h"
#include "kv_ReportSystem.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_frProgramming.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Translations.h"
#include "r_InventSpreadsheet.h"
#include "u_Act.h"
#include "u_AddServices.h"
#include "u_ContractEditor.h"
#include "u_DataDump.h"
#include "u_DeferralApplication.h"
#include "u_ExchangeFile.h"
#include "u_ExportImport.h"
#include "u_Exporter.h"
#include "u_Importer.h"
#include "u_OperationPayment.h"
#include "u_Parcel.h"
#include "u_Sale.h"
#include "u_SaveStep.h"
#include "u_TakingSaleDown.h"
#include "u_ToSale.h"
#include "u_TolvReportSystem.h"
#include "u_filials.h"
#include "u_zvit.h"
#include "u_zvit2dBase.h"

namespace TolvGlobal {

void initStartupGlobals() {
    initSettingsFile();
    setFormats();
}

void initSettingsFile() {
    utl::SettingsFile::init(QStringLiteral("db.ini"), utl::tfpUSER_DIR);
    // The hook is registered after init because it takes its answer from SettingsFile; a window
    // placed earlier would ask for a file name that is not set up yet.
    ui::Form::setPlacementFileHook(&userIniNameHook);
}

QString userIniNameHook() {
    return utl::SettingsFile::userIniFileName();
}

void setFormats() {
    setProcessFormats();
}

void setCurrencyNaming() {
    const QString section = QStringLiteral("DEFAULTS");
    const QString name = udb::dbIniReadString(section, QStringLiteral("ValutaName"), QString());
    const QString kopName = udb::dbIniReadString(section, QStringLiteral("ValutaKopName"), QString());
    const int gender = udb::dbIniReadInt(section, QStringLiteral("ValutaGender"), 0);
    const int language = udb::dbIniReadInt(section, QStringLiteral("ValutaLanguage"), 0);
    // Gender and language are cut to eight bits: a stored 1 stays 1, but a stored 256 would arrive
    // as 0.
    utl::Valuta::setValuta(name, kopName, static_cast<quint8>(gender), static_cast<quint8>(language));
}

void blockCurrEditMinus(QObject* sender) {
    // The cast gives null for a null sender as well as for another widget class, and the next line
    // then does nothing.
    auto* edit = qobject_cast<ui::CurrencyEdit*>(sender);
    // For example, -12.5 becomes 12.5. If setting the value fires the change handler again, the
    // second pass sees a value that is not negative and stops there.
    if (edit && edit->value() < 0) edit->setValue(std::fabs(edit->value()));
}

// Each call builds the tables afresh for the language passed in. The inner pairs hold the key
// first and the text second, the order in which applyInterfaceLanguage unpacks them.
std::vector<std::vector<std::pair<QString, QString>>> textTables(int language) {
    return {TolvLogic::cashTexts(language),
            TolvLogic::clientsTexts(language),
            TolvLogic::zayavlenieTexts(language),
            TolvLogic::ContractEditor::texts.in(language),
            TolvLogic::OperationPayment::texts.in(language),
            TolvZvit::zvitTexts(language),
            TolvLogic::filialsTexts(language),
            ReportSys::reportSettingsTexts(language),
            TolvLogic::ToSale::texts.in(language),
            TolvLogic::Sale::texts.in(language),
            TolvLogic::TakingSaleDown::texts.in(language),
            TolvLogic::DeferralApplication::texts.in(language),
            TolvLogic::actsTexts(language),
            KassRegister::frDialogTexts(language),
            TolvLogic::AddServicesInfo::texts.in(language),
            TolvLogic::saveStepTexts(language),
            ufb::DbArchiver::scTexts(language),
            zipperTexts(language),
            TolvLogic::parcelTexts(language),
            TolvDataDump::dataDumpTexts(language),
            ExportImport::exportImportTexts(language),
            ExportImport::exchangeFileTexts(language),
            ExportImport::exporterTexts(language),
            ExportImport::exchangeKindTexts(language),
            ExportImport::importerTexts(language),
            TolvReports::tolvReportSystemTexts(language),
            TolvZvit::Zvit2dBase::texts(language),
            TolvReports::inventTexts(language),
            ReportSys::reportSystemTexts(language),
            Common::VersionManager::texts.in(language)};
}

void applyInterfaceLanguage(int language) {
    ui::Translations::setLanguage(language);
    // Without the translation files Qt keeps its English texts; nothing else depends on them.
    if (!ui::Translations::installQtTranslations(language))
        qWarning("Qt's translations of the interface language are not installed");
    KVLibTranslator& translator = KVLibTranslator::instance();
    // The library's messages from its message file follow the language too (the backup's among them).
    translator.setLanguage(language);
    // Only keys present in the tables of the new language are written, so a key must exist in the
    // table of each language to follow a switch.
    for (const auto& texts : textTables(language))
        for (const auto& [key, text] : texts) translator.set(key, text);
}

void copyTextToTranslator(const ui::Translations& translations, const QString& key) {
    // A key the set lacks is left out, so that its caller shows its own default rather than nothing.
    if (!translations.hasMessage(key)) return;
    KVLibTranslator::instance().set(key, translations.message(key));
}

}  // namespace TolvGlobal
