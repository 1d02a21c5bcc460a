// The interface language: the registration of the text keys into the translator, its switch while the
// program runs, the year letter of the automatic orders' foundation, and the first-run language wizard.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <map>
#include <set>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "WinMain.h"
#include "f_LangMaster.h"
#include "f_Main.h"
#include "f_MainTextKeys.h"
#include "kvF_Login.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_ReportSystem.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "u_ContractDialogs.h"
#include "u_TolvGlobal.h"

namespace {

using TolvMain::TFLangMaster;

// A default that is no real text: when translate() returns it, the translator does not hold the
// key.
const QString kNone = QStringLiteral("<default>");

QString translated(const QString& key) {
    return KVLibTranslator::instance().translate(key, kNone);
}

// The first column of the first row of a select on the program database.
QString nameIn(const QString& sql) {
    // A missing row gives an empty string, and two missing names would compare equal. The switch
    // test therefore also checks that the Russian and Ukrainian names of the deposit type and of
    // the contract state differ.
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    return q->eof() ? QString() : q->field(0)->asString();
}

// Fixture for tests that need the main window but not a whole program start. login() is left to
// each test, because some must first write db.ini or change the database, and others need no
// window. Results are read back past the program's own memory: fileInt() opens db.ini itself, and
// dbDefault() drops the settings cache.
class LanguageTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override { folder.withDemoDatabase(); }
    void TearDown() override {
        // The active language is static, so a test that ends in Ukrainian must not pass it on.
        ui::Translations::setLanguage(ui::kLanguageRussian);
        MainWindowFixture::TearDown();
    }
    void login() {
        makeWindow();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on without rights applied.
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
    }
    int langMaster(std::function<void(TFLangMaster&)> inside) {
        // The handler is registered first, because scShowLangMaster returns only after the wizard
        // closes. The result is 1 after OK and 2 after Cancel.
        tolvtest::onModal<TFLangMaster>(std::move(inside));
        return TFLangMaster::scShowLangMaster();
    }
    int fileInt(const char* key) const {
        // -1 stands for a key the file does not have, which lets the tests tell "not written" from
        // a stored number.
        return os::IniFile(folder.filePath(QStringLiteral("db.ini")))
            .readInt(QStringLiteral("LANG_MASTER"), QString::fromLatin1(key), -1);
    }
    static QString dbDefault(const char* key) {
        // The wizard may have changed the rows since they were last read. A missing row comes back
        // as "-".
        udb::dbIniDropCache();
        return udb::dbIniReadString(QStringLiteral("DEFAULTS"), QString::fromLatin1(key),
                                    QStringLiteral("-"));
    }
};

// Pins the size of each list and the total: 24 + 455 + 131 + 78 = 688. A new key changes the size
// of its list and the total here, and the 688 in the registration test below.
TEST_F(LanguageTest, TheListsHoldTheirKeysOnceEach) {
    const auto lists = TolvMain::registeredTextKeys();
    const std::size_t sizes[] = {24, 455, 131, 78};
    // Strings and not char pointers, so that equal keys written in two places count as duplicates.
    std::set<std::string> all;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i].size(), sizes[i]) << i;
        for (const char* key : lists[i]) EXPECT_TRUE(all.insert(key).second) << key;
    }
    EXPECT_EQ(all.size(), 688u);
    // The very first and the very last key, index 77 of 78, pin the order of the lists and the two
    // ends.
    EXPECT_STREQ(lists[0][0], "TFKVReportSysSettings.Caption");
    EXPECT_STREQ(lists[3][77], "f_FRZOtchet.ShowMessage");
}

// Makes two checks for each language: a listed key must have a text that is not blank, and no key,
// listed or not, may occur twice in the tables.
TEST(KeyTextsTest, EveryListedKeyHasARussianAndAUkrainianTextInExactlyOneTable) {
    std::set<QString> listed;
    for (const auto& list : TolvMain::registeredTextKeys())
        for (const char* key : list) listed.insert(QString::fromLatin1(key));
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        const std::vector<TolvMain::TextPairs> tables = TolvMain::keyTextTables(language);
        // Only listed keys are collected; the tables may hold others, which the second check below
        // covers.
        std::map<QString, QStringList> found;
        for (const auto& table : tables)
            for (const auto& [key, text] : table)
                if (listed.count(key)) found[key] << text;
        for (const QString& key : listed) {
            // The lookup adds an empty list for a key without a text, so front() may be used only
            // after the isEmpty() test below.
            const QStringList& texts = found[key];
            EXPECT_FALSE(texts.isEmpty()) << "no text: " << key.toStdString();
            if (texts.isEmpty()) continue;
            EXPECT_FALSE(texts.front().trimmed().isEmpty()) << key.toStdString();
        }
        // Each key has one table: the units' own, or the window's set for the keys no unit keeps.
        std::map<QString, std::size_t> owner;
        for (std::size_t t = 0; t < tables.size(); ++t)
            for (const auto& pair : tables[t]) {
                // emplace keeps the first owner, so on a repeat at->second still names the table
                // that had the key first. A key repeated inside one table fails as well, with the
                // same number shown twice.
                const auto [at, fresh] = owner.emplace(pair.first, t);
                EXPECT_TRUE(fresh) << pair.first.toStdString() << " in tables " << at->second << " and " << t;
            }
    }
}

// The translator and the window's set read one list: once the language is applied, every text of the
// set's tables but the window's own (copied key by key at registration) is the translator's.
TEST(KeyTextsTest, TheTranslatorHoldsEveryTableOfTheWindowsSetInTheInterfaceLanguage) {
    // Russian comes last, so the test leaves the process in the language the other tests start
    // from.
    for (const int language : {ui::kLanguageUkrainian, ui::kLanguageRussian}) {
        SCOPED_TRACE(language);
        TolvGlobal::applyInterfaceLanguage(language);
        std::vector<TolvMain::TextPairs> tables = TolvMain::keyTextTables(language);
        // The window's own table is the last one; its keys reach the translator only through
        // registerTextKeys(), which is not called here.
        tables.pop_back();
        for (const auto& table : tables)
            for (const auto& [key, text] : table)
                EXPECT_EQ(translated(key).toStdString(), text.toStdString()) << key.toStdString();
    }
}

TEST_F(LanguageTest, RegistrationAnswersTheListedKeysInTheActiveLanguageAndNoOthers) {
    login();
    struct Row {
        const char* name;
        int language;
        const char16_t* contract;
        const char16_t* yearLetter;
    };
    // The return to Russian in the third row shows that a registration replaces the Ukrainian
    // texts and does not just fill gaps.
    const Row rows[] = {
        {.name = "Russian", .language = 1, .contract = u"Договор", .yearLetter = u"г."},
        {.name = "Ukrainian", .language = 2, .contract = u"Договір", .yearLetter = u"р."},
        {.name = "Russian again", .language = 1, .contract = u"Договор", .yearLetter = u"г."}};
    std::size_t keys = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The order matters: registration copies the texts of the language active at that moment,
        // so setting the language afterwards would leave the old texts in the translator.
        ui::Translations::setLanguage(r.language);
        main->registerTextKeys();
        // A second registration replaces the texts and adds no key.
        if (keys != 0) EXPECT_EQ(KVLibTranslator::instance().count(), keys);
        // Zero before the first row, so the comparison above starts with the second registration.
        keys = KVLibTranslator::instance().count();
        int answered = 0;
        for (const auto& list : TolvMain::registeredTextKeys()) {
            for (const char* k : list) {
                const QString key = QString::fromLatin1(k);
                // Without the key in the window's set there would be no text to compare with, so
                // the test stops here.
                ASSERT_TRUE(main->translations().hasMessage(key)) << k;
                ++answered;
                EXPECT_EQ(translated(key), main->translations().message(key)) << k;
                EXPECT_FALSE(translated(key).isEmpty()) << k;
            }
        }
        // Guards against lists that come back short or empty, for which the loop above would pass
        // without checking enough.
        EXPECT_EQ(answered, 688);
        EXPECT_EQ(translated(QStringLiteral("field.CONTRACT")), QString::fromUtf16(r.contract));
        EXPECT_EQ(translated(QStringLiteral("common.yearLetter")), QString::fromUtf16(r.yearLetter));
        // Escapes are line breaks.
        const QString message =
            translated(QStringLiteral("PenaltyContracts.TPenaltyContractInfo.setIdDepositeType.Message"));
        // The table keeps line breaks as a backslash and an n; the translator must hold the real
        // character and no trace of the escape.
        EXPECT_TRUE(message.contains(u'\n'));
        EXPECT_FALSE(message.contains(QStringLiteral("\\n")));
        // A key outside the lists keeps its caller's default.
        EXPECT_EQ(translated(QStringLiteral("PenaltyContracts.NotListed.Message")), kNone);
    }
}

// Copying a key the set lacks must leave the translator without it. Had the copy stored an empty
// text, the caller would get that in place of its default.
TEST_F(LanguageTest, AKeyTheSetLacksKeepsItsCallersDefault) {
    ui::Translations set;
    set.addMessage(QStringLiteral("test.Lang.present"), QStringLiteral("есть"), QStringLiteral("є"));
    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    for (const char* key : {"test.Lang.present", "test.Lang.absent"})
        TolvGlobal::copyTextToTranslator(set, QString::fromLatin1(key));
    EXPECT_EQ(translated(QStringLiteral("test.Lang.present")), QStringLiteral("є"));
    EXPECT_EQ(translated(QStringLiteral("test.Lang.absent")), kNone);
}

TEST_F(LanguageTest, TheOrdersFoundationReadsInTheInterfaceLanguage) {
    login();
    // The lowest id makes the choice of contract the same on each run.
    ufb::AutoQuery q(QStringLiteral("select first 1 CONTRACT_ID from PENALTY_CONTRACTS order by CONTRACT_ID"),
                     nullptr);
    q->open();
    ASSERT_FALSE(q->eof());
    // One object serves both languages, so the test also shows that the foundation is composed at
    // each call and not kept from the first.
    const TolvLogic::TPenaltyContractInfo c(q->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(),
                                            nullptr);
    using C = TolvLogic::TPenaltyContractInfo;
    const QString num = c.getContractValue(C::cCONTRACT_NUM).toText();
    const QString date = core::dateToStr(c.getContractValue(C::cCONTRACT_DATE).toDateTime());
    const std::pair<int, QString> rows[] = {
        {1, QStringLiteral("Договор № %1 от %2 г.").arg(num, date)},
        {2, QStringLiteral("Договір № %1 від %2 р.").arg(num, date)},
    };
    for (const auto& [language, expected] : rows) {
        ui::Translations::setLanguage(language);
        main->registerTextKeys();
        EXPECT_EQ(c.genWarrantFoundation(), expected) << language;
    }
}

// Confirms the wizard twice, first with its proposals untouched and then with Russia and the
// Ukrainian interface. This shows that the currency follows the country and not the interface
// language.
TEST_F(LanguageTest, TheWizardProposesUkraineAndRussianAndOkStoresTheChoice) {
    login();
    EXPECT_EQ(langMaster([](TFLangMaster& f) {
                  EXPECT_EQ(f.cb_Country->currentText(), QStringLiteral("Украина"));
                  EXPECT_EQ(f.cb_Lang->currentText(), QStringLiteral("Русский"));
                  f.b_OK->click();
              }),
              1);
    // The file counts from one while the lists count from zero: below, country index 0 is stored
    // as 1 and language index 1 as 2.
    EXPECT_EQ(fileInt("country_index"), 2);
    EXPECT_EQ(fileInt("interfeyce_lang"), 1);
    EXPECT_EQ(fileInt("is_showed_once"), 1);
    // The currency settings go to the database, while the choices themselves go to db.ini, so both
    // places are checked.
    EXPECT_EQ(dbDefault("ValutaLanguage"), QStringLiteral("1"));
    EXPECT_EQ(dbDefault("ValutaName"), QStringLiteral("грн"));
    EXPECT_EQ(dbDefault("ValutaGender"), QStringLiteral("0"));
    // The running program must take the new naming at once, not only at the next start.
    EXPECT_EQ(utl::Valuta::getValutaName(), QStringLiteral("грн"));

    // Russia, with the Ukrainian interface: both selections survive the language list's change.
    EXPECT_EQ(langMaster([](TFLangMaster& f) {
                  f.cb_Country->setCurrentIndex(0);
                  f.cb_Lang->setCurrentIndex(1);
                  // The changed language rebuilds the wizard's lists, and a rebuild that lost the
                  // selections would make OK store the wrong country.
                  f.cb_LangChange();
                  EXPECT_EQ(f.cb_Country->currentIndex(), 0);
                  EXPECT_EQ(f.cb_Lang->currentIndex(), 1);
                  f.b_OK->click();
              }),
              1);
    EXPECT_EQ(fileInt("country_index"), 1);
    EXPECT_EQ(fileInt("interfeyce_lang"), 2);
    EXPECT_EQ(ui::Translations::language(), 2);
    // Russia gives language 0, руб and gender 1, although the interface has just become Ukrainian.
    EXPECT_EQ(dbDefault("ValutaLanguage"), QStringLiteral("0"));
    EXPECT_EQ(dbDefault("ValutaName"), QStringLiteral("руб"));
    EXPECT_EQ(dbDefault("ValutaGender"), QStringLiteral("1"));
    EXPECT_EQ(utl::Valuta::getValutaName(), QStringLiteral("руб"));
}

TEST_F(LanguageTest, CancelWritesNothing) {
    // The section is left empty and written before the login, so any key found in it afterwards
    // came from the wizard.
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\n");
    login();
    EXPECT_EQ(langMaster([](TFLangMaster& f) {
                  // A changed country makes the test stricter: Cancel must drop a real choice, not
                  // only the proposals.
                  f.cb_Country->setCurrentIndex(0);
                  f.b_Cancel->click();
              }),
              2);
    EXPECT_EQ(fileInt("is_showed_once"), -1);
    EXPECT_EQ(fileInt("country_index"), -1);
    EXPECT_EQ(ui::Translations::language(), 1);
}

TEST_F(LanguageTest, TheCountryAloneChoosesTheTemplateLanguage) {
    login();
    struct Row {
        int language;
        int country;
        const char* current;
    };
    // All four pairs of language and country. The expected code changes only with the country: 1
    // gives ru and 2 gives ua.
    const Row rows[] = {{1, 1, "ru"}, {1, 2, "ua"}, {2, 1, "ru"}, {2, 2, "ua"}};
    const ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.language << "/" << r.country);
        ui::Translations::setLanguage(r.language);
        // Written before the call, because setDocumentLanguages() takes the country from the
        // settings and has no argument for it.
        utl::SettingsFile::writeInt(QStringLiteral("LANG_MASTER"), QStringLiteral("country_index"),
                                    r.country);
        main->setDocumentLanguages();
        EXPECT_EQ(documents.getCurrentLanguage(), QString::fromLatin1(r.current));
    }
}

// Shows that a refused OK is no half success: the window stays, the server's message is shown, and
// neither db.ini nor the active language changes.
TEST_F(LanguageTest, AFailingDatabaseWriteKeepsTheWizardOpenAndTheSettingsAsTheyWere) {
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\n");
    // The server refuses the third write, the currency's gender.
    fb::Database db(folder.filePath(QStringLiteral("tolvanix.fdb")));
    db.open();
    // Only the row ValutaGender is refused, and the rows before it are accepted. The terminator
    // becomes ^ because the trigger's body contains semicolons. The grant lets any user's write
    // raise the exception, so the box shows its text and not an error about rights.
    fb::runScript(db, QStringLiteral("create exception E_TEST_INI 'запис не вдався';\nset term ^;\n"
                                     "create trigger T_TEST_INI for INI before insert or update as begin "
                                     "if (new.NAME = 'ValutaGender') then exception E_TEST_INI; end^\n"
                                     "grant usage on exception E_TEST_INI to public^\n"
                                     "set term ;^\n"));
    db.close();
    login();
    // Read before the wizard opens, to compare with the value after the failed write.
    const QString gender = dbDefault("ValutaGender");
    bool stayedOpen = false;
    EXPECT_EQ(langMaster([&](TFLangMaster& f) {
                  f.cb_Lang->setCurrentIndex(1);
                  f.b_OK->click();
                  // Taken between the two clicks: a window closed by OK would already be hidden
                  // here. Cancel then ends the modal loop, which gives the 2 expected below.
                  stayedOpen = f.isVisible();
                  f.b_Cancel->click();
              }),
              2);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("запис не вдався")))
        << boxes.texts().join(u'|').toStdString();
    // None of the three keys may appear, so nothing may be written to the file before the database
    // has accepted its part.
    EXPECT_EQ(fileInt("is_showed_once"), -1);
    EXPECT_EQ(fileInt("interfeyce_lang"), -1);
    EXPECT_EQ(fileInt("country_index"), -1);
    EXPECT_EQ(ui::Translations::language(), ui::kLanguageRussian);
    EXPECT_EQ(dbDefault("ValutaGender"), gender);
}

// Fixture for whole program starts. A test first registers handlers for the windows it expects and
// then calls start(), which returns when the program ends. The recorder collects the names of the
// main window's steps, so a test can check which ones ran and in what order.
class LanguageSwitchTest : public tolvtest::ProgramFixture {
protected:
    void SetUp() override {
        // The recorder is static and captures this fixture, so TearDown has to remove it before
        // the fixture is gone.
        TolvMain::TFMain::setStepRecorder([this](const QString& s) { steps << s; });
    }
    void TearDown() override {
        TolvMain::TFMain::setStepRecorder({});
        // Also drops the services loader one of the tests installs, which captures the fixture
        // too.
        TolvMain::contractDialogs() = {};
        ui::Translations::setLanguage(ui::kLanguageRussian);
    }
    QStringList steps;
};

// Follows a first start from end to end: the login window appears before any language is chosen,
// and the wizard then sets the language in which the main window opens.
TEST_F(LanguageSwitchTest, AFirstStartInUkrainianLogsInInRussianAndThenSpeaksUkrainian) {
    folder.withDemoDatabase();
    // The section has no is_showed_once key, which is what makes the start run the wizard.
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\n");
    // The wizard's start stores the document settings beside the program.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("reportSystem")));
    QString loginCaption;
    tolvtest::onModal<utl::TFKVLogin>([&](utl::TFKVLogin& f) {
        loginCaption = f.windowTitle();
        tolvtest::typeLogin(f, QStringLiteral("MANAGER"));
        // Registered from inside the login handler, because the wizard opens only after the login
        // window.
        tolvtest::onModal<TFLangMaster>([](TFLangMaster& m) {
            m.cb_Lang->setCurrentIndex(1);
            m.cb_LangChange();
            m.b_OK->click();
        });
    });
    // Set only by the handler. Without the check after start(), a window that never opened would
    // skip all the expectations inside and the test would pass.
    bool shown = false;
    tolvtest::onMainWindow([&](TolvMain::TFMain& w) {
        shown = true;
        EXPECT_TRUE(steps.contains(QStringLiteral("runLangWizard")));
        EXPECT_TRUE(w.NLang_ukr->isChecked());
        EXPECT_EQ(w.N_Lang->title(), QStringLiteral("Мова"));
        EXPECT_EQ(translated(QStringLiteral("field.CONTRACT")), QStringLiteral("Договір"));
        ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
        // The names of document events must have been read after the wizard, not in the Russian of
        // the login.
        EXPECT_EQ(documents.getEventByCode(QStringLiteral("CNTR_OPEN"))->getName(),
                  QStringLiteral("Договір - Укладання договору"));
        // The wizard's country was left at its proposal, Ukraine, and the country decides the
        // document language.
        EXPECT_EQ(documents.getCurrentLanguage(), QStringLiteral("ua"));
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown) << boxes.texts().join(u'|').toStdString();
    // No language was stored yet when the login window opened, so it spoke Russian.
    EXPECT_EQ(loginCaption, QStringLiteral("Регистрация"));
    EXPECT_EQ(os::IniFile(folder.filePath(QStringLiteral("db.ini")))
                  .readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("is_showed_once"), 0),
              1);
}

TEST_F(LanguageSwitchTest, TheLoginWindowSpeaksTheStoredInterfaceLanguage) {
    folder.withDemoDatabase();
    struct Row {
        int language;
        QStringList texts;  // caption, group, user name, password, cancel, the wrong-data notice
    };
    // Ukrainian comes first, so the second start, in the same process, also shows that nothing of
    // the earlier language is left over.
    const Row rows[] = {
        {2,
         {QStringLiteral("Реєстрація"), QStringLiteral("Введіть Ваші дані"),
          QStringLiteral("Ім'я користувача"), QStringLiteral("Пароль"), QStringLiteral("Скасувати"),
          QStringLiteral("Невірні дані. Спробуйте ще раз.")}},
        {1,
         {QStringLiteral("Регистрация"), QStringLiteral("Введите Ваши данные"),
          QStringLiteral("Имя пользователя"), QStringLiteral("Пароль"), QStringLiteral("Отмена"),
          QStringLiteral("Неверные данные. Попробуйте еще раз.")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        // Written anew for each start. With is_showed_once=1 no wizard opens, so only the stored
        // language is at work.
        folder.writeIni(QStringLiteral("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\nis_showed_once=1\n"
                                       "interfeyce_lang=%1\n")
                            .arg(row.language)
                            .toUtf8());
        QStringList shown;
        tolvtest::onModal<utl::TFKVLogin>([&](utl::TFKVLogin& f) {
            // The texts are taken before the login is typed. The wrong-data notice is read too,
            // although no wrong data is entered, because its text is already in the label.
            shown = QStringList{f.windowTitle(),  f.grBx->title(),     f.l_Login->text(),
                                f.l_Pswd->text(), f.bt_Cancel->text(), f.l_Message->text()};
            tolvtest::typeLogin(f, QStringLiteral("MANAGER"));
        });
        bool started = false;
        tolvtest::onMainWindow([&](TolvMain::TFMain& w) {
            started = true;
            EXPECT_EQ(w.NLang_ukr->isChecked(), row.language == 2);
        });
        EXPECT_EQ(start(), 0);
        EXPECT_TRUE(started) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(shown, row.texts);
    }
}

// Switches the language in a running program and checks each place that could keep Russian: cached
// names, the lists, the document events, the translator and the menu. The second start then shows
// that the choice was stored.
TEST_F(LanguageSwitchTest, SwitchingToUkrainianRetranslatesReconnectsAndIsKeptForTheNextStart) {
    folder.withDemoDatabase();
    // Puts the call and its contract into steps, so its place after the other steps of the switch
    // can be checked.
    TolvMain::contractDialogs().loadAddServices = [this](int contractId) {
        steps << QStringLiteral("loadAddServices(%1)").arg(contractId);
        return true;
    };
    tolvtest::onModal<utl::TFKVLogin>(
        [](utl::TFKVLogin& f) { tolvtest::typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    tolvtest::onMainWindow([&](TolvMain::TFMain& w) {
        shown = true;
        // Names read by id are cached: the ones read in Russian must not outlive the switch.
        const int listedType =
            w.ContractsDS->dataSet()->findField(QStringLiteral("DEPOSIT_TYPE"))->asInteger();
        const QString typeSql =
            QStringLiteral("select NAME from DEPOSIT_TYPES_LANGS where ID_REC = %1 and ID_LANG = %2");
        const QString storageSql =
            QStringLiteral("select NAME from STORAGE_TYPES_LANGS where ID_REC = 1 and ID_LANG = %1");
        // These two reads are needed for more than their checks: they load the names in Russian,
        // which the switch then has to forget.
        EXPECT_EQ(TolvLogic::TDepositTypes::scGetName(listedType), nameIn(typeSql.arg(listedType).arg(1)));
        EXPECT_EQ(TolvLogic::StorageTypes::scGetName(1), nameIn(storageSql.arg(1)));
        // If the two names were equal, a stale Russian name would pass unnoticed after the switch.
        ASSERT_NE(nameIn(typeSql.arg(listedType).arg(1)), nameIn(typeSql.arg(listedType).arg(2)));
        // The start has already recorded steps of its own; cleared, the list holds only those of
        // the switch.
        steps.clear();
        // The whole switch, reconnect included, is finished when trigger() returns, so the lines
        // below may look at the result at once.
        w.NLang_ukr->trigger();
        EXPECT_EQ(TolvLogic::TDepositTypes::scGetName(listedType), nameIn(typeSql.arg(listedType).arg(2)));
        EXPECT_EQ(TolvLogic::StorageTypes::scGetName(1), nameIn(storageSql.arg(2)));
        // Last, the services of the contract the list stands on.
        const int contract = w.ContractsDS->dataSet()->findField(QStringLiteral("CONTRACT_ID"))->asInteger();
        // An id of zero would mean that the list stands on no contract, and the comparison below
        // would prove little.
        EXPECT_GT(contract, 0);
        EXPECT_EQ(steps.last(), QStringLiteral("loadAddServices(%1)").arg(contract));
        // The lists made anew at the reconnect read their names in language 2.
        const data::Dataset* rows = w.ContractsDS->dataSet();
        const QString state = rows->findField(QStringLiteral("CONTRACT_STATE"))->asString();
        const QString ukrainian = nameIn(QStringLiteral("select STATE_NAME from CONTRACT_STATES_LANGS where "
                                                        "ID_REC = %1 and ID_LANG = 2")
                                             .arg(state));
        // The state must have two different names, or the check of STATE_NAME could not tell the
        // languages apart.
        EXPECT_NE(ukrainian,
                  nameIn(QStringLiteral("select STATE_NAME from CONTRACT_STATES_LANGS where ID_REC = %1 and "
                                        "ID_LANG = 1")
                             .arg(state)));
        EXPECT_EQ(rows->findField(QStringLiteral("STATE_NAME"))->asString(), ukrainian);
        const int type = rows->findField(QStringLiteral("DEPOSIT_TYPE"))->asInteger();
        EXPECT_EQ(
            rows->findField(QStringLiteral("DEPOSIT_TYPE_NAME"))->asString(),
            nameIn(QStringLiteral("select NAME from DEPOSIT_TYPES_LANGS where ID_REC = %1 and ID_LANG = 2")
                       .arg(type)));
        // The document languages, the keys, then the reconnect that rebuilds the lists and the contract list.
        int at = -1;
        // Each step must stand later in the list than the one before. A missing step has index -1,
        // which is never greater than at, so it fails as well.
        for (const char* s : {"setInterfaceLanguage", "setDocumentLanguages", "registerTextKeys",
                              "createGlobalLists", "openContractList"}) {
            const int next = steps.indexOf(QString::fromLatin1(s));
            EXPECT_GT(next, at) << s;
            at = next;
        }
        EXPECT_TRUE(w.NLang_ukr->isChecked());
        EXPECT_FALSE(w.NLang_rus->isChecked());
        EXPECT_EQ(w.N_Lang->title(), QStringLiteral("Мова"));
        // Read from the file itself, since this value is what the next start will go by.
        EXPECT_EQ(os::IniFile(folder.filePath(QStringLiteral("db.ini")))
                      .readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 0),
                  2);
        const ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
        // The code "no" has a single space for a name, not an empty string.
        EXPECT_EQ(documents.getLanguageName(QStringLiteral("no")), QStringLiteral(" "));
        EXPECT_EQ(documents.getLanguageName(QStringLiteral("ru")), QStringLiteral("Російська"));
        EXPECT_EQ(documents.getLanguageName(QStringLiteral("ua")), QStringLiteral("Українська"));
        EXPECT_EQ(documents.getCurrentLanguage(), QStringLiteral("ru"));  // country_index 1
        // The document entries of «Отчеты» read the events' names: Ukrainian now.
        const ReportSys::ReportEvnt* opening = documents.getEventByCode(QStringLiteral("CNTR_OPEN"));
        EXPECT_EQ(opening->getName(), QStringLiteral("Договір - Укладання договору"));
        EXPECT_EQ(documents.getEventByCode(QStringLiteral("CB_CASHBOOK"))->getName(),
                  QStringLiteral("Каса - Касова книга"));
        EXPECT_EQ(translated(QStringLiteral("field.CONTRACT")), QStringLiteral("Договір"));
        // After the reconnect the title must still show the user and the database; the space at
        // its end is part of the text.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        // The active language again: the whole switch once more.
        steps.clear();
        // Choosing the active language is not skipped: the list is opened again, and the entry
        // stays checked although it was clicked a second time.
        w.NLang_ukr->trigger();
        EXPECT_TRUE(steps.contains(QStringLiteral("openContractList")));
        EXPECT_TRUE(w.NLang_ukr->isChecked());
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);

    // The next start speaks Ukrainian.
    tolvtest::onModal<utl::TFKVLogin>(
        [](utl::TFKVLogin& f) { tolvtest::typeLogin(f, QStringLiteral("MANAGER")); });
    // db.ini is not rewritten between the two starts, so the Ukrainian seen here comes from what
    // the switch stored.
    tolvtest::onMainWindow([&](TolvMain::TFMain& w) {
        EXPECT_TRUE(w.NLang_ukr->isChecked());
        EXPECT_EQ(translated(QStringLiteral("field.CONTRACT")), QStringLiteral("Договір"));
        // The way back is checked in the same session, and the two menu entries must exclude each
        // other in this direction too.
        w.NLang_rus->trigger();
        EXPECT_TRUE(w.NLang_rus->isChecked());
        EXPECT_FALSE(w.NLang_ukr->isChecked());
        EXPECT_EQ(translated(QStringLiteral("field.CONTRACT")), QStringLiteral("Договор"));
    });
    EXPECT_EQ(start(), 0);
}

}  // namespace
