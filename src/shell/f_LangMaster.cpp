/*
 * Asks for the interface language and the country in a modal dialog and stores both. The
 * constructor builds the widgets and gives them their Russian and Ukrainian texts; formShow()
 * fills the two lists and picks the stored entries; b_OKClick() writes the choice to the database
 * and the settings file, switches the language and closes. Both lists follow the dispatcher's
 * order, so an entry's index plus one is the number stored, and for the language also the number
 * the translations take.
 */
#include "f_LangMaster.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

#include "dm_TsiLang.h"
#include "f_Main.h"
#include "kv_FbDbIni.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "u_TolvGlobal.h"

namespace TolvMain {

namespace {

const QString kSection = QStringLiteral("LANG_MASTER");
const QString kDefaults = QStringLiteral("DEFAULTS");

// Only the country names are messages: fillLists() writes each language's name in that language
// itself, so it needs no translation.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Россия", u"Росія"},
    {"IDS_2", u"Украина", u"Україна"},
};

}  // namespace

TFLangMaster::TFLangMaster(QWidget* owner)
    : ui::Form(
          QStringLiteral("FLangMaster"), owner,
          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    // The widgets must exist before addTexts(), which ties the captions to them by pointer, and
    // before the connections below.
    buildLayout();
    addTexts();
    // The signal comes from the user's own choice and not from setCurrentIndex(), so the
    // reselecting in cb_LangChange() does not call it again.
    connect(cb_Lang, &QComboBox::activated, this, [this] { cb_LangChange(); });
    connect(b_OK, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { b_OKClick(); }); });
    connect(b_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setCancelButton(b_Cancel);
    setDefaultButton(b_OK);
}

TFLangMaster::~TFLangMaster() = default;

void TFLangMaster::buildLayout() {
    auto* root = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    l_Lang = new QLabel(GroupBox1);
    l_Lang->setObjectName(QStringLiteral("l_Lang"));
    cb_Lang = new QComboBox(GroupBox1);
    cb_Lang->setObjectName(QStringLiteral("cb_Lang"));
    l_Country = new QLabel(GroupBox1);
    l_Country->setObjectName(QStringLiteral("l_Country"));
    cb_Country = new QComboBox(GroupBox1);
    cb_Country->setObjectName(QStringLiteral("cb_Country"));
    cb_Lang->setMinimumWidth(160);
    cb_Country->setMinimumWidth(160);
    grid->addWidget(l_Lang, 0, 0);
    grid->addWidget(cb_Lang, 0, 1);
    grid->addWidget(l_Country, 1, 0);
    grid->addWidget(cb_Country, 1, 1);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // The note's three lines in either language, whole, without a scroll bar.
    Memo1->setFixedHeight(64);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setMinimumWidth(320);
    grid->addWidget(Memo1, 2, 0, 1, 2);
    root->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    b_OK = new QPushButton(this);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    b_Cancel = new QPushButton(this);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    buttons->addWidget(b_OK);
    buttons->addWidget(b_Cancel);
    root->addLayout(buttons);
    resize(380, 230);
}

void TFLangMaster::addTexts() {
    addMessages(kTexts);
    addCaption(this, "windowTitle", QStringLiteral("Мастер настройки версии"),
               QStringLiteral("Майстер налаштування версії"));
    addCaption(GroupBox1, "title", QStringLiteral("Выберите язык интерфейса"),
               QStringLiteral("Оберіть мову інтерфейсу"));
    addCaption(GroupBox1, "toolTip", QStringLiteral("Выбор страны используется для выбора отчетов"),
               QStringLiteral("Вибір країни використовується для вибору звітів"));
    addCaption(l_Lang, "text", QStringLiteral("Язык"), QStringLiteral("Мова"));
    addCaption(l_Country, "text", QStringLiteral("Страна*"), QStringLiteral("Країна*"));
    addCaption(cb_Country, "toolTip", QStringLiteral("Выбор страны используется для выбора отчетов"),
               QStringLiteral("Вибір країни використовується для вибору звітів"));
    addCaption(Memo1, "plainText",
               QStringLiteral("* При выборе страны:\n   - изменяются настройки валюты;\n"
                              "   - подключаются отчеты выбранной страны."),
               QStringLiteral("* При виборі країни:\n   - змінюються налаштування валюти;\n"
                              "   - підключаються звіти обраної країни."));
    addCaption(b_OK, "text", QStringLiteral("OK"), QStringLiteral("OK"));
    addCaption(b_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    applyLanguage();
}

int TFLangMaster::scShowLangMaster() {
    TFLangMaster form(FMain);
    // Any result but Ok counts as 2, so closing the dialog another way is the same as Cancel.
    return form.showModal() == ui::ModalResult::Ok ? 1 : 2;
}

void TFLangMaster::formShow() {
    fillLists();
    // Stored numbers count from 1, list entries from 0: with nothing stored the country is 2,
    // entry 1 (Ukraine), and the language 1, entry 0 (Russian). The lists must be filled before
    // this, as selectEntry() checks the index against their length.
    selectEntry(cb_Country, utl::SettingsFile::readInt(kSection, QStringLiteral("country_index"), 2) - 1);
    selectEntry(cb_Lang, utl::SettingsFile::readInt(kSection, QStringLiteral("interfeyce_lang"), 1) - 1);
}

void TFLangMaster::selectEntry(QComboBox* list, int index) {
    // A stored index outside the list takes the first entry, so OK always has a choice.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
}

// Refills both lists in the dispatcher's order, adding to them in pairs, so one index means the
// same dispatcher entry in either. Clearing loses the current choice: the caller has to select
// again afterwards.
void TFLangMaster::fillLists() {
    const QSignalBlocker langBlock(cb_Lang);
    cb_Lang->clear();
    cb_Country->clear();
    for (const TsiLangDispatcher::Language& language : TsiLangDispatcher::kLanguages) {
        QString country;
        QString name;
        if (language.name == QStringLiteral("Russian")) {
            country = message(QStringLiteral("IDS_0"));
            name = QStringLiteral("Русский");
        } else if (language.name == QStringLiteral("Ukrainian")) {
            country = message(QStringLiteral("IDS_2"));
            name = QStringLiteral("Українська");
        }
        // A dispatcher language not named above is skipped in both lists, which keeps them the
        // same length.
        if (country.isEmpty()) continue;
        cb_Country->addItem(country);
        cb_Lang->addItem(name);
    }
}

void TFLangMaster::cb_LangChange() {
    // Both indexes are set aside first because fillLists() clears the lists; the order of entries
    // does not change, so they still fit after it.
    const int lang = cb_Lang->currentIndex();
    const int country = cb_Country->currentIndex();
    fillLists();
    selectEntry(cb_Lang, lang);
    selectEntry(cb_Country, country);
}

void TFLangMaster::b_OKClick() {
    const int country = cb_Country->currentIndex();
    const int language = cb_Lang->currentIndex();
    // Each write commits on its own; a failing one leaves the dialog open with nothing else changed.
    udb::dbIniWrite(kDefaults, QStringLiteral("ValutaLanguage"), country);
    // Entry 0 stores "руб" with gender 1; entry 1 stores "грн" with gender 1 - 1 = 0.
    // ValutaLanguage above keeps the bare index, unlike country_index below, which is one higher.
    if (country == 0) {
        udb::dbIniWrite(kDefaults, QStringLiteral("ValutaName"), QStringLiteral("руб"));
        udb::dbIniWrite(kDefaults, QStringLiteral("ValutaGender"), 1);
    } else {
        udb::dbIniWrite(kDefaults, QStringLiteral("ValutaName"), QStringLiteral("грн"));
        udb::dbIniWrite(kDefaults, QStringLiteral("ValutaGender"), country - 1);
    }
    TolvGlobal::setCurrencyNaming();
    // The settings file comes after the database, so a failed database write leaves the wizard not
    // marked as shown and the old language in force.
    utl::SettingsFile::writeInt(kSection, QStringLiteral("is_showed_once"), 1);
    utl::SettingsFile::writeInt(kSection, QStringLiteral("interfeyce_lang"), language + 1);
    utl::SettingsFile::writeInt(kSection, QStringLiteral("country_index"), country + 1);
    // Both ways end in the same ui::Translations call; the direct one serves when no localisation
    // module lives.
    if (DMTsiLang) {
        DMTsiLang->siLangDisp.setActiveLanguage(language + 1);
    } else {
        ui::Translations::setLanguage(language + 1);
    }
    setModalResult(ui::ModalResult::Ok);
}

}  // namespace TolvMain
