// The main window after the login: the start sequence in its order, the global lists, what the close
// keeps, the caption, the rights of managers and agents, and the reconnect when the database is gone.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "MainData.h"
#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "SettingsUnit.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "WinMain.h"
#include "f_DirFilial.h"
#include "f_FRSettings.h"
#include "f_LangMaster.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_ReportSystem.h"
#include "kv_fiscalRegister.h"
#include "kv_frForms.h"
#include "kv_settingsFile.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/RegisterSimulator.h"
#include "u_PercCalc.h"
#include "u_ServerRefusal.h"
#include "u_TolvGlobal.h"
#include "u_VersionConfig.h"
#include "u_filials.h"

namespace {

using TolvMain::TFMain;
using tolvtest::onModal;
using utl::TFKVLogin;

using tolvtest::onMainWindow;
using tolvtest::typeLogin;

// All eight accessors must return something, so one list still unmade makes this false. It is not
// the opposite of noListExists: with seven lists made and one absent both return false, and a
// half-finished build or release passes neither check.
bool listsExist() {
    return TolvMain::globalVersionConfig() && TolvMain::globalClients() && TolvMain::globalAgents() &&
           TolvMain::globalPlaces() && TolvMain::globalDepositTypes() && TolvMain::globalPasportData() &&
           TolvMain::globalDirWarrantes() && TolvLogic::getGlobalGoldTarifs();
}

// Every accessor has to return null. Writing this as !listsExist() would already be true after a
// single list was freed, so the eight tests are spelled out again.
bool noListExists() {
    return !TolvMain::globalVersionConfig() && !TolvMain::globalClients() && !TolvMain::globalAgents() &&
           !TolvMain::globalPlaces() && !TolvMain::globalDepositTypes() && !TolvMain::globalPasportData() &&
           !TolvMain::globalDirWarrantes() && !TolvLogic::getGlobalGoldTarifs();
}

// Base for the tests that go through start(). Callbacks for the login and for the main window are
// registered first, then start() runs the program, and whatever the close leaves behind is checked
// after it returns. An expectation inside a callback counts only if the callback ran, which is why
// the tests keep a "shown" flag.
class MainWindowStartTest : public tolvtest::ProgramFixture {
protected:
    void SetUp() override {
        // The recorder is set on the class TFMain, not on a window, so it is in place before the
        // main window exists and catches the steps from the first one on.
        TFMain::setStepRecorder([this](const QString& s) { steps << s; });
    }
    // The recorder holds a pointer to this fixture. An empty function takes its place before the
    // fixture is destroyed, otherwise a step in a later test would write into freed memory.
    void TearDown() override { TFMain::setStepRecorder({}); }
    // Step names in the order they were reported. A test clears the list to look at one phase
    // alone, for example the close after the start.
    QStringList steps;
};

// The checks run in three phases: the state when the window is first shown, the state after a
// reconnect made inside the same callback, and what is left once start() has returned. The later
// phases depend on the earlier ones, because the filter value stored by the close is the one the
// reconnect put back.
TEST_F(MainWindowStartTest, TheStartRunsInOrderAndTheCloseKeepsTheFilterAndLayouts) {
    folder.withDemoDatabase();
    // Branch 7 has to be a real row, since the filter key 7 stored below is expected to be
    // selected in the combo box while the lists are being made.
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) "
                        "values (7, 7, 'Подол', 0, 0)")});
    // The filter's value at one moment of the start. When the window is shown the filter is
    // already back at 0, so reading it then could not tell whether the stored branch had been
    // applied at all.
    core::Variant branchWithLists;
    // This takes the place of the fixture's recorder, so it has to append to steps itself. The
    // filter is read at recalcDebt because that step comes directly after createGlobalLists in the
    // expected order.
    TFMain::setStepRecorder([&](const QString& s) {
        steps << s;
        if (s == QLatin1String("recalcDebt"))
            branchWithLists = TolvMain::FMain->combo_FilialFilter->keyValue();
    });
    // A branch stored at the last close is applied with the lists and replaced by all branches.
    os::IniFile(user.path()).writeInt(QStringLiteral("FMain"), QStringLiteral("combo_FilialFilter"), 7);
    // The first start: the wizard is asked and cancelled.
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\n");
    // The watch for the wizard is set inside the login's callback, after the login has been typed,
    // because the wizard comes up only once the user is in. Both watches must exist before
    // start(), or the modal windows would wait for input that no one gives.
    onModal<TFKVLogin>([](TFKVLogin& f) {
        typeLogin(f, QStringLiteral("MANAGER"));
        onModal<TolvMain::TFLangMaster>([](TolvMain::TFLangMaster& m) { m.b_Cancel->click(); });
    });
    // Without this flag a main window that did not appear would let the test pass, since none of
    // the expectations in the callback would have run.
    bool shown = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        // The whole list is compared, so a missing step, an extra one or two swapped ones all show
        // up. The entry "createDocumentEvents(first)" belongs to a start with an empty LANG_MASTER
        // section; the Ukrainian test, with is_showed_once=1, expects the plain name.
        EXPECT_EQ(steps, QStringList({"runLangWizard", "registerTextKeys", "setDocumentLanguages",
                                      "createDocumentEvents(first)", "createAddServices", "scCreateFR",
                                      "createGlobalLists", "recalcDebt", "openContractList",
                                      "updateContractActions", "updateOperationActions"}));
        EXPECT_TRUE(listsExist());
        // The space after the bracket is part of the expected caption. With a register connected
        // its own piece, which begins with a space, follows, and that gives the two spaces in the
        // register tests.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        EXPECT_FALSE(w.mFR->menuAction()->isVisible());  // FRisEnabled 0
        EXPECT_EQ(w.workDate(), core::DateTime::today());
        EXPECT_EQ(w.pc_ContrInfo->currentIndex(), 0);
        EXPECT_EQ(w.cb_contrFilter->currentIndex(), 0);
        // The pair of checks shows the change over time: 7 while the debts were recalculated, then
        // 0, the key of all branches, in the window the user gets.
        EXPECT_EQ(branchWithLists.toInt(), 7);
        EXPECT_EQ(w.combo_FilialFilter->keyValue().toInt(), 0);
        EXPECT_EQ(w.contractGridSuffix(), QStringLiteral("_contracts"));
        EXPECT_TRUE(w.NLang_rus->isChecked());
        EXPECT_FALSE(w.NLang_ukr->isChecked());
        // A manager sees every manager's action; those of the selected contract and operation are
        // enabled by their state, the others at once.
        const QStringList bySelection = {"Договоры", "Операции", "Реализация"};
        // Actions whose Tag is not 1 are skipped. The rest must be visible, but only those outside
        // the three categories must also be enabled, because right after the start the state of
        // the selected contract or operation may rightly grey the others out. The category is
        // compared by its Russian text.
        for (QAction* a : w.actionList) {
            if (a->property("Tag").toInt() != 1) continue;
            EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
            if (!bySelection.contains(a->property("category").toString())) {
                EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
            }
        }
        // The document events, registered in the program's order with their Russian names.
        ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
        // An ASSERT and not an EXPECT, because the lines below take events by position up to 14,
        // the last of 15.
        ASSERT_EQ(documents.getEventsCount(), 15);
        EXPECT_EQ(documents.getEvent(0)->getCode(), QStringLiteral("CNTR_OPEN"));
        EXPECT_EQ(documents.getEvent(0)->getName(), QStringLiteral("Договор - Заключение договора"));
        EXPECT_EQ(documents.getEvent(9)->getCode(), QStringLiteral("CB_CASHBOOK"));
        EXPECT_EQ(documents.getEvent(12)->getCode(), QStringLiteral("CB_WEXPENSE"));
        EXPECT_EQ(documents.getEvent(14)->getCode(), QStringLiteral("CB_REXPENSE"));
        // Its template languages, the country's current.
        EXPECT_EQ(documents.getLanguageCodes(), QStringList({"no", "ru", "ua"}));
        EXPECT_EQ(documents.getLanguageName(QStringLiteral("ru")), QStringLiteral("Русский"));
        EXPECT_EQ(documents.getCurrentLanguage(), QStringLiteral("ru"));
        // A reconnect makes the lists anew and applies the stored branch again. (The lists' addresses
        // prove nothing: a list made anew may take the place the freed one had.)
        steps.clear();
        // The slot is called directly, so when it returns the lists have been freed and made again
        // and the steps can be read at once.
        w.ReconnectActExecute();
        EXPECT_TRUE(listsExist());
        // indexOf gives -1 for a step that was not recorded, hence the check against 0. The second
        // search begins at the place of the freeing, so a creation recorded before it would not
        // count.
        const qsizetype freed = steps.indexOf(QStringLiteral("freeGlobalLists"));
        EXPECT_GE(freed, 0) << steps.join(u',').toStdString();
        EXPECT_GT(steps.indexOf(QStringLiteral("createGlobalLists"), freed), freed)
            << steps.join(u',').toStdString();
        // The key 7 still stands in the user's file, because the window was not closed in between.
        // The filter now holds 7 again, and that is the value the close writes and the end of the
        // test reads.
        EXPECT_EQ(w.combo_FilialFilter->keyValue().toInt(), 7);
        // Clearing here leaves the list to the close alone, so the check after start() can expect
        // exactly one entry.
        steps.clear();
    });
    // Returns only after the main window is closed, so everything below looks at a program that
    // has ended.
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(steps, QStringList({"freeGlobalLists"}));
    EXPECT_TRUE(noListExists());
    // The file is opened only now, to read what the close wrote. The default of -1 tells a missing
    // key from a stored 0, the key of all branches.
    const os::IniFile ini(user.path());
    EXPECT_EQ(ini.readInt(QStringLiteral("FMain"), QStringLiteral("combo_FilialFilter"), -1), 7);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// Two ways to stop between the login window and the main window. No main window callback is set,
// since none is expected to open.
TEST_F(MainWindowStartTest, ACancelledLoginOrAFailedVersionCheckRunsNothingAndKeepsNothing) {
    const struct {
        const char* name;
        QString dbVersion;  // empty: the login is cancelled
    } cases[] = {{"cancelled login", QString()}, {"newer database", QStringLiteral("99.0.0.999999")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        // Laid out again for each case, because the second one changes the version row in the
        // database.
        folder.withDemoDatabase();
        if (c.dbVersion.isEmpty()) {
            // reject() is what Cancel or Escape does to a Qt dialog, so the login ends without any
            // user.
            onModal<TFKVLogin>([](TFKVLogin& f) { f.reject(); });
        } else {
            // The version is written before the start, so the login itself succeeds and it is the
            // check after it that ends the program.
            tolvtest::runAsAdministrator(
                folder.filePath(QStringLiteral("tolvanix.fdb")),
                {QStringLiteral("update DB_VERSION set VER_NUM = '%1'").arg(c.dbVersion)});
            onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
        }
        // The result is not compared. The cases are judged by what is left behind: no step, no
        // list and no section of the window in the user's file.
        start();
        EXPECT_TRUE(steps.isEmpty()) << steps.join(u',').toStdString();
        EXPECT_TRUE(noListExists());
        const os::IniFile ini(user.path());
        // The layouts live in sections of their own, such as FMain_gr_Contracts_contracts, so the
        // exact name FMain is not enough and the prefix "FMain_" is searched as well.
        EXPECT_FALSE(ini.sectionExists(QStringLiteral("FMain")));
        for (const QString& section : ini.sections())
            EXPECT_FALSE(section.startsWith(QStringLiteral("FMain_"))) << section.toStdString();
    }
}

// Each pass of the loop is a complete run of the program, with its own login, window and close.
// The layout is saved under a name that depends on the filter, so the section found afterwards
// tells which list the close believed was shown.
TEST_F(MainWindowStartTest, TheCloseKeepsTheContractLayoutUnderTheSuffixOfTheListShown) {
    folder.withDemoDatabase();
    const QString all[] = {QStringLiteral("_contracts"), QStringLiteral("_debitors"),
                           QStringLiteral("_contractsInAct")};
    // The filter's index and the suffix expected for it. Index 1 keeps the common _contracts, 5 is
    // the debtors' list and 7 the contracts in acts.
    const struct {
        int filter;
        QString suffix;
    } cases[] = {{1, all[0]}, {5, all[1]}, {7, all[2]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // The file of the previous pass has to go. With it, the section written for filter 1 would
        // still be there at filter 5, and the check below that the other suffixes are absent would
        // fail.
        QFile::remove(user.path());
        onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
        onMainWindow([&](TFMain& w) {
            w.cb_contrFilter->setCurrentIndex(c.filter);
            // The reconnect frees the global lists and makes them again, so the suffix read after
            // it shows that the chosen filter outlives the change.
            w.ReconnectActExecute();
            EXPECT_EQ(w.contractGridSuffix(), c.suffix);
            // The grid has columns to keep once its list is open.
            TolvLogic::TVersionConfig& lists = *TolvMain::globalVersionConfig();
            TolvLogic::TPenaltyContracts* shown = lists.getContracts();
            if (c.filter == 5) {
                // The debtors are asked for as of a date, so it is set before the list is opened.
                lists.getDebitors()->setDebtDate(core::DateTime::today());
                shown = lists.getDebitors();
            } else if (c.filter == 7) {
                shown = lists.getInActs();
            }
            // Bound before it is opened, so that the grid follows this list and has its columns
            // when the window closes.
            shown->bindGridEh(w.gr_Contracts);
            // errorText turns an exception into a string, with "<no error>" for success. A failed
            // open is then reported with its own message and does not break out of the callback.
            EXPECT_EQ(tolvtest::errorText([&] { shown->open(); }), QStringLiteral("<no error>"));
        });
        EXPECT_EQ(start(), 0);
        const os::IniFile ini(user.path());
        // Both sides are booleans, so each suffix is checked for presence or absence in one line.
        // At filter 5 the section FMain_gr_Contracts_debitors must exist and the ones for
        // _contracts and _contractsInAct must not.
        for (const QString& suffix : all)
            EXPECT_EQ(ini.sectionExists(QStringLiteral("FMain_gr_Contracts") + suffix), suffix == c.suffix)
                << suffix.toStdString();
    }
}

// The counterpart of the first start in the other language. Menus, actions, tabs, filters and
// document events are each checked, because each could stay Russian on its own.
TEST_F(MainWindowStartTest, InUkrainianTheWindowAndTheDocumentEventsSpeakUkrainian) {
    folder.withDemoDatabase();
    // With is_showed_once=1 the wizard is not expected, so the login's callback sets no watch for
    // it. The check that steps lack runLangWizard confirms this.
    folder.writeIni(
        "[DB]\nPATH=tolvanix.fdb\n[LANG_MASTER]\ninterfeyce_lang=2\nis_showed_once=1\ncountry_index=2\n");
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        // The same caption as in the Russian start, since its only translatable word reads alike
        // in both languages.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        EXPECT_FALSE(steps.contains(QStringLiteral("runLangWizard")));
        EXPECT_TRUE(steps.contains(QStringLiteral("createDocumentEvents")));
        EXPECT_TRUE(w.NLang_ukr->isChecked());
        EXPECT_FALSE(w.NLang_rus->isChecked());
        const std::pair<const char*, const char*> menus[] = {
            {"mApp", "Програма"},   {"mContracts", "Договори"}, {"mBooks", "Довідники"},
            {"N_Reports", "Звіти"}, {"mService", "Сервіс"},     {"mFR", "Реєстратор"},
            {"mHelp", "Допомога"},  {"N_Lang", "Мова"},         {"N_CurFilial", "Поточна філія"}};
        // The menus are found by object name, which is plain Latin, while the titles hold Cyrillic
        // text in UTF-8. That is why the two strings are converted by different functions.
        for (const auto& [name, title] : menus) {
            auto* menu = w.findChild<QMenu*>(QString::fromLatin1(name));
            // An ASSERT inside a lambda leaves only the lambda. The test goes on to the checks
            // after start(), with this failure already recorded.
            ASSERT_TRUE(menu) << name;
            EXPECT_EQ(menu->title(), QString::fromUtf8(title)) << name;
        }
        // Every action with a caption shows its Ukrainian one.
        for (QAction* a : w.actionList) {
            // Actions without a Russian caption have nothing to translate. For the others the text
            // must first be non-empty, because an empty caption_uk would otherwise equal an empty
            // text and pass.
            if (a->property("caption_ru").toString().isEmpty()) continue;
            EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
            EXPECT_EQ(a->text(), a->property("caption_uk").toString()) << a->objectName().toStdString();
        }
        // The loop above compares an action with its own property, so a wrong property would go
        // unnoticed. These two compare with written-out texts.
        EXPECT_EQ(w.action(QStringLiteral("CreateContractAct"))->text(), QStringLiteral("Новий договір"));
        EXPECT_EQ(w.action(QStringLiteral("ReconnectAct"))->toolTip(),
                  QStringLiteral("Оновити дані, змінені іншими користувачами"));
        EXPECT_EQ(w.pc_ContrInfo->tabText(0), QStringLiteral("Операції"));
        EXPECT_EQ(w.pc_ContrInfo->tabText(1), QStringLiteral("Дод. послуги"));
        EXPECT_EQ(w.pc_ContrInfo->tabText(2), QStringLiteral("Реалізація"));
        EXPECT_EQ(w.cb_contrFilter->itemText(0), QStringLiteral("Усі"));
        EXPECT_EQ(w.cb_contrFilter->itemText(5), QStringLiteral("Боржники"));
        EXPECT_EQ(w.combo_FilialFilter->currentText(), QStringLiteral("<усі філії>"));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lb_NumFilterEdit"))->text(),
                  QStringLiteral("Номер договору"));
        EXPECT_EQ(w.bt_Search->text(), QStringLiteral("Шукати"));
        EXPECT_EQ(w.chBx_showArchive->text(), QStringLiteral("Відображати архівні"));
        ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
        EXPECT_EQ(documents.getEventByCode(QStringLiteral("CNTR_OPEN"))->getName(),
                  QStringLiteral("Договір - Укладання договору"));
        EXPECT_EQ(documents.getLanguageName(QStringLiteral("ua")), QStringLiteral("Українська"));
        EXPECT_EQ(documents.getCurrentLanguage(), QStringLiteral("ua"));
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
    // The language belongs to the whole process, not to the window, and other tests compare
    // Russian texts. It is set back after the window is gone.
    ui::Translations::setLanguage(ui::kLanguageRussian);
}

// The start with the register switched on in db.ini, over the register simulator.
// The hidden switch to the second database (Shift+Ctrl+Z, "PATH2") works wherever the main window has
// the focus: from the search panel's fields, whose own redo would take the keys, as from the contract
// list. Each press shows the login window and ends on the second database.
TEST_F(MainWindowStartTest, TheSecondDatabaseShortcutWorksFromAnyFieldOfTheWindow) {
    folder.withDemoDatabase();
    const QString second = folder.filePath(QStringLiteral("tolv2.fdb"));
    // A copy of the same demo database, so the same user can log in to both. Only the file name
    // tells them apart, and that is what the checks compare.
    tolvtest::copyDemoDatabase(second);
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\nPATH2=tolv2.fdb\n");
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        // For the date the inner line edit is taken, since that is the widget that receives the
        // typing and the focus in the date field.
        const std::pair<const char*, QWidget*> fields[] = {
            {"number", w.NumFilterEdit},
            {"client", w.FIOFilterEdit},
            {"date", w.DateFilterEdit->lineEdit()},
            {"contract list", w.gr_Contracts},
        };
        for (const auto& [name, field] : fields) {
            SCOPED_TRACE(name);
            // Goes back to the first path before every field. Without it the second field would
            // begin on the database the previous press had switched to, and the final comparison
            // would prove nothing.
            w.setDatabasePath(QStringLiteral("PATH"));
            ASSERT_NE(TolvMain::getZarvelDb()->databaseName(), second);
            // The offscreen platform gives the activation back to no window when the login closes.
            QApplication::setActiveWindow(&w);
            // The limit is in milliseconds, so five minutes for a slow machine; the call returns
            // as soon as the window is active. A widget counts as the application's focus widget
            // only in an active window, so this must come before the focus is checked.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 300000));
            field->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), field);
            bool loginShown = false;
            // Set before the key is pressed, because the login window runs inside the key press.
            // keyClick returns only after the login is closed, and so the checks can follow
            // directly.
            onModal<TFKVLogin>([&loginShown](TFKVLogin& f) {
                loginShown = true;
                typeLogin(f, QStringLiteral("MANAGER"));
            });
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_TRUE(loginShown);
            EXPECT_TRUE(TolvMain::getZarvelDb()->connected());
            // Converted to std::string so that a failure prints both paths in readable form.
            EXPECT_EQ(TolvMain::getZarvelDb()->databaseName().toStdString(), second.toStdString());
            // A watch still waiting goes before the next field's.
            tolvtest::dropModalWatches();
        }
    });
    start();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// Starts the program with a register that answers. Each test silences a single command at the
// moment it wants the signal lost, so the same loss is seen during a menu action, inside a
// settings window and at the start itself.
class MainWindowRegisterTest : public MainWindowStartTest {
protected:
    void SetUp() override {
        // Called first so that the step recorder is in place. An override in C++ does not run the
        // base version by itself.
        MainWindowStartTest::SetUp();
        folder.withDemoDatabase();
        // The port is the path the simulator offers, which is why the simulator has to exist
        // before this line; as a member it is built with the fixture, ahead of SetUp.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[FISCAL_MARIYA]\nFRisEnabled=1\nFRComPort=" +
                        sim.path().toUtf8() + "\nFRTimeOut=100\n");
    }
    // Opens db.ini afresh on every call, so it sees what the program has written meanwhile. A
    // missing key reads as false, the same as a register switched off.
    bool registerEnabled() const {
        return os::IniFile(folder.filePath(QStringLiteral("db.ini")))
            .readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false);
    }
    // The plain caption ends in "] " and the register's part begins with " - ", so there are two
    // spaces before the dash.
    const QString connected = QStringLiteral("Ломбард - MANAGER [tolvanix.fdb]  - ФР подключен ");
    // Compared with startsWith, as the box may say more after these words.
    const QString noSignal =
        QStringLiteral("Подключите фискальный регистратор!!!\n\nНет сигнала от Фиск. регистратора");
    frsim::RegisterSimulator sim;
};

// Goes from a working register to a lost one within one window. For a manager the loss must show
// in four places: the menu disappears, the connection is closed, the caption loses its register
// part and db.ini has the register off.
TEST_F(MainWindowRegisterTest, AConnectedRegisterShowsInTheCaptionAndANoSignalSwitchesItOffForAManager) {
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), connected);
        EXPECT_TRUE(w.mFR->menuAction()->isVisible());
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Программа работает с фискальным регистратором.")});
        // Drops the greeting that came with the start, so the counts below cover only what the
        // menu action causes.
        boxes.shown.clear();
        // The register stops answering during an action of its menu.
        sim.clearLog();
        // First an action that is answered. It shows that the simulator is really being addressed,
        // so the silence that follows is due to the script and not to a dead line.
        w.action(QStringLiteral("a_printXOtchet"))->trigger();
        EXPECT_EQ(sim.log(), QStringList{QStringLiteral("ZREP")});
        // Only the command NULL goes unanswered; the others keep their replies.
        sim.script(QStringLiteral("NULL"), frsim::Script{.silent = true});
        w.action(QStringLiteral("a_printNullCheck"))->trigger();
        // Guards the two accesses by index below. The order matters as well: first the error about
        // the lost signal, then the warning that the register will be switched off.
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(noSignal)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Warning);
        EXPECT_TRUE(boxes.shown[1].text.startsWith(QStringLiteral("Фискальный регистратор будет отключен.")));
        EXPECT_FALSE(w.mFR->menuAction()->isVisible());
        EXPECT_FALSE(w.fiscalRegister->isConnected());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        EXPECT_FALSE(registerEnabled());
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
}

// Here the signal is lost while a modal settings window is open, so the main window has to react
// beneath it, inside the click on the save button.
TEST_F(MainWindowRegisterTest, ARegisterSilentDuringAProgrammingSaveIsSwitchedOffByTheMainWindow) {
    // The register's own windows, as the program installs them.
    KassRegister::FRDialogs* const previousForms = KassRegister::FiscalRegister::dialogs();
    // The windows are installed for the whole process, so the ones found before are kept and put
    // back at the end of the test.
    KassRegister::installFiscalRegisterForms();
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    bool saved = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        boxes.shown.clear();
        // The action below does not return until the settings window is closed, so the watch that
        // works in that window has to be set first.
        onModal<KassRegister::TFRSettingsForm>([&](KassRegister::TFRSettingsForm& d) {
            // Says only that the settings window came up and this callback ran. Whether the
            // register accepted the text is not what it records.
            saved = true;
            d.ed_TopText->setText(QStringLiteral("ІНШИЙ"));
            // Silenced only after the window is open, so the opening goes through normally and it
            // is the save that gets no answer.
            sim.script(QStringLiteral("HEAD"), frsim::Script{.silent = true});
            QTest::mouseClick(d.btn_Save, Qt::LeftButton);
            // The main window's handling ran inside the button's action: the register is closed.
            EXPECT_FALSE(w.fiscalRegister->isConnected());
            // The window must still be closed by hand, although its register is gone by now;
            // otherwise the action that opened it would not return.
            QTest::mouseClick(d.btn_Close, Qt::LeftButton);
        });
        w.action(QStringLiteral("a_registerSettings"))->trigger();
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.shown[0].text.startsWith(noSignal)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[1].text.startsWith(QStringLiteral("Фискальный регистратор будет отключен.")));
        EXPECT_FALSE(w.mFR->menuAction()->isVisible());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
    // Reached even when an ASSERT above fails, because those stand inside callbacks and leave only
    // the callback.
    KassRegister::FiscalRegister::setDialogs(previousForms);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(registerEnabled());
}

TEST_F(MainWindowRegisterTest, ARegisterSilentAtTheStartIsSwitchedOffAndTheStartGoesOn) {
    // Set before the start, so the very first contact with the register gets no answer.
    sim.script(QStringLiteral("SYNC"), frsim::Script{.silent = true});
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    bool shown = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        EXPECT_FALSE(w.mFR->menuAction()->isVisible());
        EXPECT_TRUE(listsExist());
        // updateOperationActions is the last step of a normal start, so finding it shows that the
        // sequence went on to its end after the register was given up.
        EXPECT_TRUE(steps.contains(QStringLiteral("updateOperationActions")));
        // The boxes were not cleared in this test, so these two are all that the start has shown:
        // the greeting of a connected register is not among them.
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.shown[0].text.startsWith(noSignal));
        EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Warning);
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(registerEnabled());
}

// The same loss of signal as in the manager's test, with a different outcome: the window closes
// and the setting in db.ini is left as it was.
TEST_F(MainWindowRegisterTest, ANoSignalEndsTheProgramOfACashier) {
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("KASSA1")); });
    bool shown = false;
    bool closedByRegister = false;
    onMainWindow([&](TFMain& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - KASSA1 [tolvanix.fdb]  - ФР подключен "));
        boxes.shown.clear();
        sim.script(QStringLiteral("NULL"), frsim::Script{.silent = true});
        w.action(QStringLiteral("a_printNullCheck"))->trigger();
        // Read inside the callback, directly after the action. After start() the window would be
        // closed in any case, and the value could not tell who had closed it.
        closedByRegister = !w.isVisible();
        // One box against the manager's two: the warning about switching off is missing, since
        // nothing is switched off.
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.shown[0].text.startsWith(noSignal));
    });
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closedByRegister);
    EXPECT_TRUE(noListExists());
    // The setting stays: only a manager switches the register off.
    EXPECT_TRUE(registerEnabled());
}

// These tests do not call start(). The window is made in SetUp, login() does the work of the login
// window, and a test that needs the global lists calls createGlobalLists itself. That allows
// calling single methods of the window without the whole start sequence around them.
class MainWindowTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        makeWindow();
    }
    // Names the user first and applies the rights after, since the rights follow from the user. An
    // ASSERT that fails here leaves only this helper, so the test would go on without a user.
    void login(const QString& name) {
        ASSERT_TRUE(main->loginDialog.checkUser(name, QStringLiteral("any")));
        main->applyRights();
    }
    // A PERMISSION key as a manager's settings dialog stores it: the cashier's own connection may not.
    void setPermission(const QString& key, bool on) {
        // A second connection of its own, opened and closed within the call, so the window's
        // connection and its cashier role stay as they are.
        fb::Database owner(folder.filePath(QStringLiteral("tolvanix.fdb")));
        owner.open();
        fb::Transaction t(&owner);
        fb::Statement st(&t);
        // One statement serves both for a key not yet stored and for one that is. The test calls
        // this again and again for the same keys, and a plain insert would add a second row or
        // fail.
        st.setSql(QStringLiteral(
            "update or insert into INI (SECTION, NAME, VAL) values ('PERMISSION', :NAME, :VAL) "
            "matching (SECTION, NAME)"));
        st.setParam(QStringLiteral("NAME"), key);
        st.setParam(QStringLiteral("VAL"), on ? QStringLiteral("1") : QStringLiteral("0"));
        st.execute();
        t.commit();
        owner.close();
        // The row was changed past the program's own functions, so a value read earlier may still
        // be cached. Without dropping it applyRights could go on using the old right.
        udb::dbIniDropCache(QStringLiteral("PERMISSION"), key);
    }
};

// Each pass turns one key on and all others off, then looks at every gated action. This catches
// both a key that opens nothing and a key that opens more than its own action.
TEST_F(MainWindowTest, EachPermissionKeyOpensExactlyItsOwnActionToAnAgent) {
    // The empty first pair matches no key and no action. Its pass therefore writes 0 everywhere
    // and expects every gated action to be hidden.
    const std::pair<const char*, const char*> keys[] = {
        {"", ""},  // every key 0
        {"CanAgentEditGoldTarif", "A_GoldTariff"},
        {"CanAgentMakeActs", "a_Acts"},
        {"CanAgentMakeGeneralReport", "A_genRep"},
        {"CanAgentMakeOtherReps", "OtherReportsAct"},
        {"CanAgentMakeExpReport", "A_repAccruals"},
        {"CanAgentMakePercReport", "A_repAccrualsPerc"},
        {"CanAgentWorkWithInventReport", "ShowInventReport"},
        {"CanAgentMakeAddServicesRep", "a_AddServiceRep"},
        {"CanAgentMakeSpreadsheetRep", "a_FilialSpreadSheet"},
        {"CanAgentExpExcelContracts", "a_Export2ExcelContracts"},
        {"CanAgentExpExcelSubject", "a_Export2ExcelSubjs"},
        {"CanAgentExportData", "a_ExportPenalty"},
        {"CanAgentImportData", "a_ImportPenalty"},
        {"CanAgentSeeExpHistory", "a_ExportHistory"},
        {"CanAgentSeeImpHistory", "a_ImportHistory"},
        {"CanAgentDoDataDump", "a_DataDump"},
    };
    login(QStringLiteral("KASSA1"));
    EXPECT_EQ(TolvMain::getZarvelDb()->role(), QStringLiteral("AGENTROLE"));
    EXPECT_FALSE(TolvMain::VuxSecur::isMaster());
    // These three are looked at by name, whatever their Tag says, because they too depend on a
    // permission key.
    const QStringList gated = {"a_AddServiceRep", "a_FilialSpreadSheet", "a_DataDump"};
    for (const auto& [key, opened] : keys) {
        for (const auto& [k, a] : keys)
            if (*k) setPermission(QString::fromLatin1(k), QString::fromLatin1(k) == QLatin1String(key));
        // The rights are worked out again after the keys are written; changing the rows alone does
        // not touch the actions.
        main->applyRights();
        for (QAction* a : main->actionList) {
            const bool managerOnly = a->property("Tag").toInt() == 1 || gated.contains(a->objectName());
            if (!managerOnly) continue;
            // True for a single action per pass. With CanAgentMakeActs on, a_Acts must be visible
            // and enabled and all other gated actions neither. An action with Tag 1 and no key in
            // the table is expected to stay hidden in every pass.
            const bool expected = a->objectName() == QLatin1String(opened);
            EXPECT_EQ(a->isVisible(), expected) << key << " " << a->objectName().toStdString();
            EXPECT_EQ(a->isEnabled(), expected) << key << " " << a->objectName().toStdString();
        }
    }
    EXPECT_EQ(main->workDate(), core::DateTime::today());
}

// What the database server refuses a cashier reaches him in the program's own words, in the language
// of the interface; a manager's failures keep the server's text.
TEST_F(MainWindowTest, TheServersRefusalOfACashierIsShownInTheProgramsWords) {
    login(QStringLiteral("KASSA1"));
    // A contract that exists, because the refusal comes from deleting a row; a delete that finds
    // none would raise nothing and show no box.
    const QString contract =
        udb::getField(nullptr, QStringLiteral("select min(CONTRACT_ID) as V from PENALTY_CONTRACTS"),
                      QStringLiteral("V"), core::Variant(0), QString())
            .toText();
    // The current branch, put into the inserts as a subselect. The branch is then right, and the
    // refusal comes from what the case is about, such as the date.
    const QString branch = QStringLiteral("(select first 1 ID from DIR_FILIAL where IS_CURENT = 1)");
    const QString refused = QStringLiteral("Сервер базы данных не разрешил кассиру это действие: ");
    const QString refusedUa = QStringLiteral("Сервер бази даних не дозволив касиру цю дію: ");
    // An empty textUa means the case is skipped in the Ukrainian pass, not that an empty box is
    // expected.
    const struct {
        QString sql;
        QString text;
        QString textUa;
    } cases[] = {
        {QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = ") + contract,
         refused + QStringLiteral("договор, его условия и предметы залога удаляет только менеджер."),
         refusedUa + QStringLiteral("договір, його умови та предмети застави видаляє лише менеджер.")},
        // A stored row's change: the words name the field the change touched.
        {QStringLiteral("update PENALTY_OPERATIONS set OP_SUM = OP_SUM + 1"),
         refused + QStringLiteral("сохранённую операцию изменяет или удаляет только менеджер. Поле: "
                                  "PENALTY_OPERATIONS.OP_SUM."),
         QString()},
        {QStringLiteral("update INI set VAL = '1' where SECTION = 'PERMISSION'"),
         refused + QStringLiteral("права агентов и сведения о предприятии изменяет только менеджер."),
         QString()},
        {QStringLiteral("select count(*) from LOG"), refused + QStringLiteral("у кассира нет на него права."),
         QString()},
        {QStringLiteral("update ADD_SERVICES set PRICE = PRICE + 100"),
         refused +
             QStringLiteral("сохранённые начисления услуг изменяет или удаляет только менеджер (кассир "
                            "удаляет лишь услугу снятия с продажи сегодняшнего дня вместе с ордерами "
                            "этого дня); кассир начисляет услугу только сегодняшним днём, с новым "
                            "договором или операцией либо со снятием с продажи. Поле: ADD_SERVICES.PRICE."),
         refusedUa +
             QStringLiteral("збережені нарахування послуг змінює або видаляє лише менеджер (касир видаляє "
                            "лише послугу зняття з продажу сьогоднішнього дня разом з ордерами цього дня); "
                            "касир нараховує послугу лише сьогоднішнім днем, з новим договором чи операцією "
                            "або зі зняттям з продажу. Поле: ADD_SERVICES.PRICE.")},
        {QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (") + branch +
             QStringLiteral(", 280000, current_date - 3)"),
         refused + QStringLiteral("кассир устанавливает курс доллара только на сегодняшний день."),
         refusedUa + QStringLiteral("касир встановлює курс долара лише на сьогоднішній день.")},
        {QStringLiteral(
             "insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL, DATE_START, DATE_END) values "
             "(gen_id(GEN_EXPORT_HISTORY_ID, 1), current_timestamp, ") +
             branch + QStringLiteral(", current_date, current_date + 300)"),
         refused +
             QStringLiteral("выгрузка записывается в историю такой, какой она прошла: текущего филиала, "
                            "сегодняшним днём, с периодом не позже сегодняшнего дня, продолжающим "
                            "предыдущую."),
         refusedUa + QStringLiteral("вивантаження записується в історію таким, яким воно відбулося: поточної "
                                    "філії, сьогоднішнім днем, з періодом не пізніше сьогоднішнього дня, що "
                                    "продовжує попередній.")},
        // A day's loan order in no register of its day: the words name the order and the column.
        {QStringLiteral(
             "insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, W_TYPE, W_DATE, W_SUM) select ID, ") +
             branch +
             QStringLiteral(", 1, current_date, 500000 from DIR_WARRANTES where CODE = 'EXPENSE_DEPOSIT'"),
         refused +
             QStringLiteral("кассовый ордер кассира несёт то, что записывает программа для документа, "
                            "который он проводит: договор и операцию, ведомость своего дня, доли суммы, "
                            "плательщика и тексты. Ордер: ордер дня по сводному методу; ведомость своего "
                            "дня, филиала и вида (у ручного ордера её нет) (WARRANTES.ID_REGISTER)."),
         refusedUa +
             QStringLiteral("касовий ордер касира містить те, що записує програма для документа, який він "
                            "проводить: договір і операцію, відомість свого дня, частки суми, платника й "
                            "тексти. Ордер: ордер дня за зведеним методом; відомість свого дня, філії та "
                            "виду (у ручного ордера її немає) (WARRANTES.ID_REGISTER).")},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        // runGuarded shows the exception of the refused statement as a box, the way the user would
        // meet it. Called bare, execSql would throw out of the test.
        ui::runGuarded([&] { udb::execSql(c.sql); });
        ASSERT_EQ(boxes.shown.size(), 1u) << c.sql.toStdString();
        // A refused grant adds the server's own words, which name the table.
        const QString shown = boxes.shown[0].text.section(QStringLiteral("\n\n"), 0, 0);
        EXPECT_EQ(shown, c.text);
        // Both sides are booleans: the table's name must appear in the box of the statement on LOG
        // and in none of the others.
        EXPECT_EQ(boxes.shown[0].text.contains(QStringLiteral("LOG")), c.sql.contains(QStringLiteral("LOG")));
    }
    // From here the same statements run a second time. That is possible because each was refused
    // and so changed nothing.
    main->setInterfaceLanguage(2);
    // The tests after this one speak Russian again.
    const auto russian = qScopeGuard([] { TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian); });
    for (const auto& c : cases) {
        if (c.textUa.isEmpty()) continue;
        boxes.shown.clear();
        ui::runGuarded([&] { udb::execSql(c.sql); });
        ASSERT_EQ(boxes.shown.size(), 1u) << c.sql.toStdString();
        // Compared whole, without cutting at the empty line: the case on LOG, to which the
        // server's words are added, has no Ukrainian text and was skipped above.
        EXPECT_EQ(boxes.shown[0].text, c.textUa);
    }
}

// Every reason the cashier's rules can refuse with has the program's own words in both languages: a
// code the rules raise and the words do not know would fall back to the bare "no right".
TEST_F(MainWindowTest, EveryRefusalTheRulesRaiseHasWordsInBothLanguages) {
    // The codes are taken from the rules themselves and not from a list kept here, so a new code
    // without words makes this test fail. The second half builds refusals that carry details and
    // checks how these end up in the text.
    login(QStringLiteral("KASSA1"));
    const QSet<QString> codes = tolvtest::rulesRefusalCodes();
    // An empty set would let the loop below pass without checking anything.
    ASSERT_GE(codes.size(), 15) << "the rules were really read";
    // Builds an error shaped like the server's: the exception's name on the second line and the
    // code with a colon on the third. For ORDER_CHANGE that line reads "-ORDER_CHANGE: refused".
    const auto refusal = [](const QString& code) {
        return fb::Error(
            QStringLiteral("exception 2\n-AGENT_REFUSED\n-%1: refused\n-At trigger 'X'").arg(code),
            QStringLiteral("exception 2"), {335544517L, 335544382L}, -836);
    };
    // The text for a code nobody knows serves as the yardstick. It is taken before the language is
    // switched, and so it is compared with the Russian texts only.
    const QString generic = main->refusalText(refusal(QStringLiteral("NO_SUCH_REASON")));
    const auto russian = qScopeGuard([] { TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian); });
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        // Other is the answer for a refusal that was not recognised, so a known code must give
        // something else. The texts are checked separately below, because a recognised code could
        // still lack words.
        EXPECT_NE(TolvMain::serverRefusalOf(refusal(code)), TolvMain::ServerRefusal::Other);
        main->setInterfaceLanguage(1);
        const QString ru = main->refusalText(refusal(code));
        main->setInterfaceLanguage(2);
        const QString uk = main->refusalText(refusal(code));
        EXPECT_FALSE(ru.isEmpty());
        EXPECT_FALSE(uk.isEmpty());
        EXPECT_NE(ru, uk) << "a Ukrainian text";
        // Only a write the list does not name is the plain "no right".
        if (code != QLatin1String("WRITE_CLOSED")) {
            EXPECT_NE(ru.section(QStringLiteral("\n\n"), 0, 0), generic) << ru.toStdString();
        }
    }
    // A number its column cannot mean: the words name the column the server named, with what the
    // program's catalogue says the column holds; a column it does not know, by its name alone.
    const auto number = [](const char* column) {
        // The column follows the code and its colon, as in "NUMBER_RANGE: SUBJECTS.PRICE holds
        // VALUE >= 0". The words are expected to name exactly this column.
        return fb::Error(
            QStringLiteral("exception 2\n-AGENT_REFUSED\n-NUMBER_RANGE: %1 holds VALUE >= 0\n-At "
                           "trigger 'X'")
                .arg(QLatin1String(column)),
            QStringLiteral("exception 2"), {335544517L, 335544382L}, -836);
    };
    main->setInterfaceLanguage(1);
    for (const auto& [column, words] :
         {std::pair{"SUBJECTS_GOLD.WEIGHT", "Поле: SUBJECTS_GOLD.WEIGHT, допустимо 0.00 .. 10000000.00."},
          std::pair{"SUBJECTS.PRICE", "Поле: SUBJECTS.PRICE, допустимо 0.00 .. 21474836.47."},
          std::pair{"OTHER.COLUMN", "Поле: OTHER.COLUMN."}}) {
        // Only the ending is compared, since the detail about the column stands after the general
        // sentence.
        EXPECT_TRUE(main->refusalText(number(column)).endsWith(QString::fromUtf8(words)))
            << main->refusalText(number(column)).toStdString();
    }
    // A new cash order other than the program writes for its document: the words name the order's kind and
    // the share, payer or link the server named, in the interface language.
    const auto order = [](const char* detail) {
        // The detail begins with a number for the kind of order, then the column, then what was
        // expected of it. All three reach the words: "5 WARRANTES.CREDIT_SUM holds 0" becomes the
        // order of a pledge's sale and the share that repays the loan.
        return fb::Error(QStringLiteral("exception 2\n-AGENT_REFUSED\n-ORDER_SHARES: %1\n-At trigger 'X'")
                             .arg(QLatin1String(detail)),
                         QStringLiteral("exception 2"), {335544517L, 335544382L}, -836);
    };
    // WARRANTES.OPERATION_SUBJECT appears twice with different words: the contract's client for an
    // order of kind 3, the words of a template for one of kind 2. The column alone therefore does
    // not settle the text.
    const struct {
        int language;
        const char* detail;
        const char* words;
    } orders[] = {
        {1, "5 WARRANTES.CREDIT_SUM holds 0",
         "Ордер: приходный ордер продажи залога; доля погашения займа (WARRANTES.CREDIT_SUM)."},
        {1, "3 WARRANTES.OPERATION_SUBJECT names the contract's client",
         "Ордер: приходный ордер платежа по операции; плательщик (клиент договора) "
         "(WARRANTES.OPERATION_SUBJECT)."},
        {2, "1 WARRANTES.REAL_SUM holds 0", "Ордер: ручний ордер; частка продажу (WARRANTES.REAL_SUM)."},
        {2, "0 WARRANTES.ID_CONTRACT names no contract",
         "Ордер: ордер, якого не пише жодна дія програми; договір (WARRANTES.ID_CONTRACT)."},
        {1, "3 WARRANTES.ID_REGISTER names the receipt register of its day, branch and pledge type",
         "Ордер: приходный ордер платежа по операции; ведомость своего дня, филиала и вида (у ручного ордера "
         "её "
         "нет) (WARRANTES.ID_REGISTER)."},
        {1, "3 WARRANTES.FOUNDATION holds the words the program writes for the order",
         "Ордер: приходный ордер платежа по операции; основание: слова шаблона с договором и внесёнными "
         "суммами "
         "(WARRANTES.FOUNDATION)."},
        {2, "2 WARRANTES.OPERATION_SUBJECT holds the words the program writes for the order",
         "Ордер: ордер дня за зведеним методом; від кого прийнято або кому видано: слова шаблону з номерами "
         "договорів дня (WARRANTES.OPERATION_SUBJECT)."},
        {2, "6 WARRANTES.IDENTIFICATION_DATA holds the words the program writes for the order",
         "Ордер: видатковий ордер видачі позики за новим договором; документ одержувача, як його пише "
         "програма "
         "(WARRANTES.IDENTIFICATION_DATA)."},
        {1, "5 WARRANTES.ADDITION holds the words the program writes for the order",
         "Ордер: приходный ордер продажи залога; приложение, как его пишет программа (WARRANTES.ADDITION)."},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.detail);
        // Set for every row, because the rows switch between the two languages in no fixed
        // pattern.
        main->setInterfaceLanguage(o.language);
        const QString text = main->refusalText(order(o.detail));
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(o.words))) << text.toStdString();
    }
    // A stored row's change the list's freezes refuse: the words name the column the server named.
    const auto frozen = [](const char* code, const char* column) {
        // Here the column stands in square brackets after the word "refused", unlike the two forms
        // above, where it follows the colon.
        return fb::Error(QStringLiteral("exception 2\n-AGENT_REFUSED\n-%1: refused [%2]\n-At trigger 'X'")
                             .arg(QLatin1String(code), QLatin1String(column)),
                         QStringLiteral("exception 2"), {335544517L, 335544382L}, -836);
    };
    main->setInterfaceLanguage(1);
    const QString noFlow = main->refusalText(frozen("ORDER_OF_NO_FLOW", "WARRANTES.W_SUM"));
    EXPECT_TRUE(noFlow.contains(QStringLiteral("какого не пишет ни одно действие кассира")))
        << noFlow.toStdString();
    // The leading space is part of the check: it separates the field's note from the sentence
    // before it.
    EXPECT_TRUE(noFlow.endsWith(QStringLiteral(" Поле: WARRANTES.W_SUM."))) << noFlow.toStdString();
    main->setInterfaceLanguage(2);
    const QString movement = main->refusalText(frozen("ORDER_CHANGE", "WARRANTES.PERC_SUM"));
    EXPECT_TRUE(
        movement.startsWith(QStringLiteral("Сервер бази даних не дозволив касиру цю дію: збережений")))
        << movement.toStdString();
    EXPECT_TRUE(movement.endsWith(QStringLiteral(" Поле: WARRANTES.PERC_SUM."))) << movement.toStdString();
}

// The words the server judges a cashier's automatic order by are the program's in either interface
// language: a contract's words in a ground, a client's document and the words of a credit counted
// (AGENT_CONTRACT_WORDS, AGENT_PASSPORT_WORDS, AGENT_CREDIT_WORDS, db/rules/045_orders.sql).
TEST_F(MainWindowTest, TheServersWordsOfAnOrderAreTheProgramsInEitherLanguage) {
    // The program and the server each put these texts together on their own, and a cashier's order
    // is judged by whether they agree. The test therefore asks both for the same contract and
    // compares the results as they are.
    login(QStringLiteral("MANAGER"));
    const auto russian = qScopeGuard([] { TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian); });
    fb::Database owner(folder.filePath(QStringLiteral("tolvanix.fdb")));
    owner.open();
    fb::Transaction t(&owner);
    // Runs a query that yields one value. The missing row is an EXPECT because an ASSERT returns
    // without a value and so cannot stand in a function that gives one back.
    const auto value = [&](const QString& sql) {
        fb::Statement st(&t);
        st.setSql(sql);
        st.execute();
        EXPECT_TRUE(st.fetch()) << sql.toStdString();
        return st.value(0);
    };
    // Only a contract whose client has a passport number will do, so that the comparison of the
    // document's words has something to compare. The ordering makes every run pick the same
    // contract.
    const int contract =
        value(QStringLiteral("select first 1 C.CONTRACT_ID from PENALTY_CONTRACTS C join CLIENTS L "
                             "on L.CLIENT_ID = C.CLIENT_ID where L.CLIENT_PASSPORT_SN is not null "
                             "order by C.CONTRACT_ID"))
            .toInt();
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        main->setInterfaceLanguage(language);
        // Made anew in each pass, after the language is set, so that nothing from the Russian pass
        // can reach the Ukrainian one.
        const TolvLogic::TPenaltyContractInfo info(contract, nullptr);
        // The same language number goes to the server's function as to the interface. RDB$DATABASE
        // is Firebird's system table with a single row, handy for calling a function once.
        EXPECT_EQ(info.genWarrantFoundation(),
                  value(QStringLiteral("select AGENT_CONTRACT_WORDS(%1, %2) from RDB$DATABASE")
                            .arg(contract)
                            .arg(language))
                      .toText());
        EXPECT_EQ(TolvLogic::TClients::PassportInfoById(
                      info.getContractValue(TolvLogic::TPenaltyContractInfo::cCLIENT_ID).toInt(), nullptr),
                  value(QStringLiteral("select AGENT_PASSPORT_WORDS(%1, %2) from RDB$DATABASE")
                            .arg(contract)
                            .arg(language))
                      .toText());
        for (const char* key : {"summary", "perc", "penalty", "storage", "partOf", "partBack"}) {
            EXPECT_EQ(TolvLogic::creditText(key),
                      value(QStringLiteral("select AGENT_CREDIT_WORDS('%1', %2) from RDB$DATABASE")
                                .arg(QLatin1String(key))
                                .arg(language))
                          .toText())
                << key;
        }
    }
    // Only reads were made, so there is nothing to commit. The transaction is ended before the
    // connection it runs on is closed.
    t.rollback();
    owner.close();
}

// The words that tell a manager the register is switched off name the way back as the interface shows it in
// either language: the menu, its settings entry and the settings' page.
TEST_F(MainWindowTest, TheRegisterOffWordsNameTheMenusAsTheInterfaceShowsThem) {
    login(QStringLiteral("MANAGER"));
    const auto russian = qScopeGuard([] { TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian); });
    // Made once, before the languages change. Its tab caption is read again in each pass and must
    // match the words of that language.
    TolvMain::TSettingsForm settings;
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        main->setInterfaceLanguage(language);
        const QString words = main->message(QStringLiteral("IDS_6"));
        // Takes the caption by value because remove() changes the string. The & that marks a
        // keyboard shortcut is dropped, and the caption is looked for together with its quotation
        // marks, so a longer name that merely contains it does not count.
        const auto named = [&words](QString shown) {
            EXPECT_TRUE(words.contains(u'"' + shown.remove(u'&') + u'"'))
                << shown.toStdString() << " in " << words.toStdString();
        };
        auto* menu = main->findChild<QMenu*>(QStringLiteral("mApp"));
        ASSERT_NE(menu, nullptr);
        named(menu->title());
        named(main->action(QStringLiteral("ShowSettingsAct"))->text());
        // The tab is found through its page and not by a fixed number, so the test does not depend
        // on the order of the pages.
        named(settings.PageControl->tabText(settings.PageControl->indexOf(settings.tsWntCalc)));
    }
}

TEST_F(MainWindowTest, AManagerSeesEveryManagerActionWhateverThePermissionKeys) {
    login(QStringLiteral("MANAGER"));
    // Written through the program's own function on the manager's connection, where the agent
    // tests need the separate connection of setPermission.
    for (const char* key : {"CanAgentMakeAddServicesRep", "CanAgentMakeSpreadsheetRep", "CanAgentDoDataDump",
                            "CanAgentEditGoldTarif"})
        udb::dbIniWrite(QStringLiteral("PERMISSION"), QString::fromLatin1(key), false);
    main->applyRights();
    EXPECT_TRUE(TolvMain::VuxSecur::isMaster());
    for (QAction* a : main->actionList) {
        if (a->property("Tag").toInt() == 1) {
            EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
        }
    }
    // The keys would hide these three from an agent; a manager's rights never read them.
    for (const char* name : {"a_AddServiceRep", "a_FilialSpreadSheet", "a_DataDump"})
        EXPECT_TRUE(main->action(QString::fromLatin1(name))->isVisible()) << name;
}

TEST_F(MainWindowTest, DocumentSettingsShowTheDialogThenRebuildTheDocumentEntries) {
    login(QStringLiteral("MANAGER"));
    QStringList steps;
    // Holds a reference to a local list, so it has to be removed before the test returns.
    TFMain::setStepRecorder([&](const QString& s) { steps << s; });
    // The hook stands in for the real dialog and writes into the same list as the window's steps.
    // One comparison then shows both that the dialog was called and that it came before the
    // rebuild. The former hook is returned and kept for the end.
    auto previous =
        ReportSys::ReportSystem::setSettingsDialogHook([&] { steps << QStringLiteral("dialog"); });
    main->action(QStringLiteral("A_ReportSettings"))->trigger();
    EXPECT_EQ(steps, (QStringList{"dialog", "rebuildDocumentMenu"}));

    // Without the dialog installed the action ends in an error box and rebuilds nothing.
    steps.clear();
    ReportSys::ReportSystem::setSettingsDialogHook({});
    // The count before the action, so that the check asks for exactly one new box whatever was
    // shown earlier.
    const size_t shown = boxes.shown.size();
    main->action(QStringLiteral("A_ReportSettings"))->trigger();
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_EQ(boxes.shown.size(), shown + 1);
    EXPECT_EQ(boxes.shown.back().text,
              QStringLiteral("Окно настройки документов не подключено к программе."));
    ReportSys::ReportSystem::setSettingsDialogHook(std::move(previous));
    TFMain::setStepRecorder({});
}

// Changes the database behind the program's back and watches when the change is noticed: not
// before the reconnect, and then at once after it.
TEST_F(MainWindowTest, AReconnectMakesNewListsAndClearsTheWholeDebtCache) {
    login(QStringLiteral("MANAGER"));
    main->createGlobalLists();
    int contractId = 0;
    {
        // An open contract without operations: its debt is computed from the contract alone.
        ufb::AutoQuery q(QStringLiteral("select first 1 C.CONTRACT_ID from PENALTY_CONTRACTS C "
                                        "where C.CONTRACT_STATE = 0 and not exists (select 1 from "
                                        "PENALTY_OPERATIONS O where O.DEPOSIT_ID = C.CONTRACT_ID) "
                                        "order by C.CONTRACT_ID"),
                         nullptr);
        q->open();
        contractId = q->field(0)->asInteger();
    }
    ASSERT_GT(contractId, 0);
    // Builds a new calculator on every call, so an old answer can come only from a cache that
    // outlives the object.
    const auto debt = [&] {
        TolvLogic::PercCalc calc(contractId, nullptr);
        return calc.getDebt(core::DateTime::today(), false, true);
    };
    const TolvLogic::DebtSums before = debt();
    {
        // Doubles the sum with plain SQL, so no class of the program learns of it and nothing
        // clears the cached debt. The commit makes the new sum visible to later reads.
        ufb::AutoQuery q(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_SUM = DEPOSIT_SUM * 2 "
                                        "where CONTRACT_ID = ") +
                             QString::number(contractId),
                         nullptr);
        q->execSql();
        q->transaction()->commit();
    }
    EXPECT_EQ(debt(), before);  // from the cache
    main->ReconnectActExecute();
    EXPECT_TRUE(listsExist());
    // Equality above and inequality here belong together: the first shows that the cache was in
    // use, the second that the reconnect emptied it. Only the base is compared, as that is the
    // part the doubled deposit changes.
    EXPECT_NE(debt().base, before.base);
}

TEST_F(MainWindowTest, AReconnectWithTheDatabaseGoneShowsTheErrorAndTheLogin) {
    login(QStringLiteral("MANAGER"));
    main->createGlobalLists();
    // A plain reconnect makes the lists again and reopens the contract list.
    QStringList steps;
    TFMain::setStepRecorder([&](const QString& s) { steps << s; });
    main->ReconnectActExecute();
    // Removed before the second reconnect, so steps keeps only those of the plain one.
    TFMain::setStepRecorder({});
    // Shorter than the start: the debts are not recalculated as a step and the contract list is
    // opened again directly after the lists are made.
    EXPECT_EQ(steps, QStringList({"freeGlobalLists", "createGlobalLists", "openContractList"}));
    EXPECT_TRUE(listsExist());
    EXPECT_EQ(TolvMain::getZarvelDb()->role(), QStringLiteral("MASTERROLE"));

    const QString file = folder.filePath(QStringLiteral("tolvanix.fdb"));
    const QString away = folder.filePath(QStringLiteral("away.fdb"));
    // Moving the file away makes the coming reconnect fail to open it. The callback below puts it
    // back, which is how the login can succeed afterwards.
    ASSERT_TRUE(QFile::rename(file, away));
    bool loginShown = false;
    onModal<TFKVLogin>([&](TFKVLogin& f) {
        loginShown = true;
        // By the time the login is shown the old lists are already gone, so nothing can still work
        // on the lost connection.
        EXPECT_TRUE(noListExists());
        // Must come before the login is typed, since that login opens the database at its usual
        // path.
        ASSERT_TRUE(QFile::rename(away, file));
        typeLogin(f, QStringLiteral("MANAGER"));
    });
    main->ReconnectActExecute();
    EXPECT_TRUE(loginShown);
    // Exactly one box, the error about the lost database; the login that follows succeeds without
    // another.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(listsExist());
    EXPECT_TRUE(TolvMain::getZarvelDb()->connected());
}

TEST_F(MainWindowTest, TheBranchMenuListsByNumberAndMakesTheChosenOneCurrent) {
    // Number 0 places this branch ahead of the own one, which has number 1, and the test then
    // picks it as the first entry of the menu.
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) "
                        "values (7, 0, 'Подол', 0, 0)")});
    login(QStringLiteral("MANAGER"));
    main->createGlobalLists();
    // Writes each entry as text with " *" behind a checked one, so a single comparison covers the
    // order, the captions and which branch is current.
    auto items = [&] {
        QStringList out;
        for (QAction* a : main->N_CurFilial->actions())
            out << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return out;
    };
    const QString own = TolvLogic::FilialsDir::scGetFilialName(TolvLogic::FilialsDir::scGetCurentFilialId());
    EXPECT_EQ(items(), QStringList({"0 - Подол", "1 - " + own + " *"}));
    main->N_CurFilial->actions()[0]->trigger();
    // Lets queued events run before the menu is read again, so work that the click has put off is
    // done by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(TolvLogic::FilialsDir::scGetCurentFilialId(), 7);
    EXPECT_EQ(items(), QStringList({"0 - Подол *", "1 - " + own}));

    // Own branches only: both; imported ones only: none, and the menu is empty.
    TolvLogic::FilialsDir dir;
    dir.setImportFilter(1);
    EXPECT_EQ(dir.fillMenu().size(), 2u);
    // The added row has IS_IMPORT 0, so it is counted under filter 1 and drops out under filter 2.
    dir.setImportFilter(2);
    EXPECT_TRUE(dir.fillMenu().empty());
}

// A branch whose counters an earlier build left below zero stops none of the main window's lists: they are
// made, the branch menu lists it and the contract list opens, without a word.
TEST_F(MainWindowTest, ABranchWithCountersBelowZeroStopsNoListOfTheWindow) {
    // All the counters named in the insert are set to -1, so no single one of them can hide the
    // effect of another.
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral(
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT, ORDER_NUM_AUTOINC, "
            "WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC, REG_RECEIPT_NUM_AUTOINC, "
            "REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC) values (8, 8, 'Мінус', 0, 0, -1, -1, -1, -1, -1, -1)")});
    login(QStringLiteral("MANAGER"));
    main->createGlobalLists();
    EXPECT_TRUE(listsExist());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    QStringList branches;
    for (QAction* a : main->N_CurFilial->actions()) branches << a->text();
    EXPECT_TRUE(branches.contains(QStringLiteral("8 - Мінус"))) << branches.join(u'|').toStdString();
    main->openContractList();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // Silence alone would also fit a list that opened empty, so the grid must really have rows.
    EXPECT_GT(main->gr_Contracts->dataSet()->recordCount(), 0);
}

// "Филиалы" opens the branch directory; what its OK commits reaches the branch menu and the filter keeps
// its choice.
TEST_F(MainWindowTest, TheBranchDirectoryActionCommitsAndTheBranchMenuFollows) {
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) "
                        "values (7, 7, 'Подол', 0, 0)")});
    login(QStringLiteral("MANAGER"));
    main->createGlobalLists();
    const int office = TolvLogic::FilialsDir::scGetCurentFilialId();
    // Gives the filter a choice that could be lost. The current branch becomes 7 later while the
    // filter has to stay at this one, so the two cannot be confused.
    main->combo_FilialFilter->setKeyValue(office);
    auto checked = [&] {
        QStringList out;
        for (QAction* a : main->N_CurFilial->actions())
            if (a->isChecked()) out << a->text();
        return out;
    };
    // The state before the dialog: one branch is checked and it is not number 7. The later check
    // on 7 therefore proves a change.
    EXPECT_EQ(checked().size(), 1);
    EXPECT_FALSE(checked().value(0).startsWith(QStringLiteral("7 - ")));
    bool shown = false;
    onModal<TolvMain::TFDirFilial>([&](TolvMain::TFDirFilial& w) {
        shown = true;
        EXPECT_EQ(w.parentWidget(), main.get());
        ui::DbGrid* grid = w.DBGridEh1;
        ASSERT_TRUE(grid->dataSet()->locate(QStringLiteral("ID"), 7));
        int flag = 0;
        // Looks the column up by its field name, because its position in the grid may change.
        for (size_t i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].fieldName == QLatin1String("IS_CURENT")) flag = static_cast<int>(i);
        // recNo counts from one and the model's rows from zero, so record 2 is row 1. The cell is
        // chosen in the flag's column so that the key below acts on the flag.
        grid->setCurrentIndex(grid->model()->index(grid->dataSet()->recNo() - 1, flag));
        grid->setFocus();
        // Space switches the flag in the grid, and only the click on OK after it commits the
        // choice.
        QTest::keyClick(grid, Qt::Key_Space);
        QTest::mouseClick(w.b_Ok, Qt::LeftButton);
    });
    main->action(QStringLiteral("a_DirFilial"))->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(TolvLogic::FilialsDir::scGetCurentFilialId(), 7);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("7 - Подол")});
    EXPECT_EQ(main->combo_FilialFilter->keyValue(), core::Variant(office));
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
