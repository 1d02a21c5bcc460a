// The interface language of the main window: the two items of "Язык", the switch while the program
// runs, and the registration of the text keys that the logic units ask the translator for.

#include <map>
#include <utility>
#include <vector>

#include "dm_TsiLang.h"
#include "f_LangMaster.h"
#include "f_Main.h"
#include "f_MainTextKeys.h"
#include "kvF_Login.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/ui/Translations.h"
#include "u_ContractEditor.h"
#include "u_OperationPayment.h"
#include "u_TolvGlobal.h"
#include "u_TolvReportSystem.h"

namespace TolvMain {

std::vector<TextPairs> keyTextTables(int language) {
    // The units' own tables, each the one place of its keys, then the window's set for the others.
    std::vector<TextPairs> tables = TolvGlobal::textTables(language);
    tables.push_back(kvtr::textsIn(mainKeyTexts(), language));
    return tables;
}

void TFMain::addKeyTexts() {
    const std::vector<TextPairs> russian = keyTextTables(ui::kLanguageRussian);
    const std::vector<TextPairs> ukrainian = keyTextTables(ui::kLanguageUkrainian);
    for (std::size_t t = 0; t < russian.size(); ++t)
        for (std::size_t i = 0; i < russian[t].size(); ++i)
            texts_.addMessage(russian[t][i].first, russian[t][i].second, ukrainian[t][i].second);
}

void TFMain::connectLanguageActions() {
    connect(NLang_rus, &QAction::triggered, this, [this] { guarded([this] { NLang_rusClick(); }); });
    connect(NLang_ukr, &QAction::triggered, this, [this] { guarded([this] { NLang_ukrClick(); }); });
    connect(action(QStringLiteral("a_LangMaster")), &QAction::triggered, this,
            [this] { guarded([this] { a_LangMasterExecute(); }); });
}

void TFMain::NLang_rusClick() {
    setInterfaceLanguage(ui::kLanguageRussian);
    NLang_rus->setChecked(true);
    NLang_ukr->setChecked(false);
}

void TFMain::NLang_ukrClick() {
    setInterfaceLanguage(ui::kLanguageUkrainian);
    NLang_ukr->setChecked(true);
    NLang_rus->setChecked(false);
}

void TFMain::setInterfaceLanguage(int language) {
    step(QStringLiteral("setInterfaceLanguage"));
    if (DMTsiLang) {
        DMTsiLang->siLangDisp.setActiveLanguage(language);
    } else {
        ui::Translations::setLanguage(language);
    }
    TolvGlobal::applyInterfaceLanguage(ui::Translations::language());
    applyActionTexts(ui::Translations::language());
    utl::SettingsFile::writeInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"),
                                ui::Translations::language());
    setDocumentLanguages();
    registerTextKeys();
    // The document events keep their templates; only their names follow the language.
    TolvReports::renameDocumentEvents();
    ReconnectActExecute();
    // A database the reconnect refused is closed and the program is ending: nothing more is read.
    if (!hasDatabase()) return;
    loadAddServices(currentContractId());
}

void TFMain::registerTextKeys() {
    step(QStringLiteral("registerTextKeys"));
    for (const auto& list : registeredTextKeys())
        for (const char* key : list) TolvGlobal::copyTextToTranslator(texts_, QString::fromLatin1(key));
    // The contract editor and the operation dialog keep their captions in tables of their own.
    KVLibTranslator& translator = KVLibTranslator::instance();
    const int language = ui::Translations::language();
    for (const auto& texts :
         {TolvLogic::ContractEditor::texts.in(language), TolvLogic::OperationPayment::texts.in(language)})
        for (const auto& [key, text] : texts) translator.set(key, text);
    registerLoginTexts();
}

void TFMain::registerLoginTexts() {
    // The login window shows before the other keys are registered: it speaks the stored language too.
    for (const auto& [key, text] : utl::TFKVLogin::texts.in(ui::Translations::language()))
        KVLibTranslator::instance().set(key, text);
}

void TFMain::runLangWizard() {
    step(QStringLiteral("runLangWizard"));
    TFLangMaster::scShowLangMaster();
}

void TFMain::a_LangMasterExecute() {
    if (TFLangMaster::scShowLangMaster() != 1) return;
    if (ui::Translations::language() == ui::kLanguageUkrainian) {
        NLang_ukrClick();
    } else {
        NLang_rusClick();
    }
    // The switch's reconnect may have refused the database: its templates are not read then.
    if (!hasDatabase()) return;
    createDocumentEvents(true);
}

}  // namespace TolvMain
