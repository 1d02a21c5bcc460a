// The database version check: the comparison of build numbers, its boxes, the version the database
// records, and the refusal of a database whose upgrade did not finish on every way the main window comes
// to a database.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "DbUpgrade.h"
#include "PenaltyDirectories.h"
#include "SettingsUnit.h"
#include "U_VersionManager.h"
#include "WinMain.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kvF_Zipper.h"
#include "kv_Exception.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"
#include "u_TolvGlobal.h"

namespace {

using Common::VersionManager;

const QString kOlder = QStringLiteral(
    "Версия программы меньше, чем версия базы данных:\n%1\n%2.\nОбновите программу, пожалуйста.");
const QString kIncomparable =
    QStringLiteral("Не получилось сравнить версии.\nВозможно, изменился формат версии:\n%1\n%2.");
// Compared by texts alone, the database has no name.
const QString kEarlier = QStringLiteral(
    "База данных  — более ранней сборки (516), чем программа (517).\nОбновите её, запустив:\n"
    "tolvanix-createdb --upgrade ");

// Compared by texts alone, the database has no name.
const QString kOtherRules = QStringLiteral(
    "Правила кассира в базе данных  — не те, с которыми собрана программа (сборка 517).\nПримените правила "
    "программы, запустив:\ntolvanix-createdb --upgrade ");

TEST(VersionManagerTest, ComparesBuildNumbersAndShowsTheReason) {
    struct Case {
        QString program;
        QString db;
        int result;
        QString box;  // empty: none
        QString dbRules = QStringLiteral("rules of 517");
    };
    const std::vector<Case> cases = {
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.518"), -1, kOlder},
        {QStringLiteral("6.3.1.517"), QStringLiteral("7.0.0.517"), 0, {}},
        // A database of an earlier build lacks what the program reads: refused, naming the upgrade.
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.516"), 1, kEarlier},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.5a"), 254, kIncomparable},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.517."), 254, kIncomparable},
        {QStringLiteral("6.3.1.517"), QStringLiteral("517"), 0, {}},
        {QStringLiteral("6.3.1.517"), QStringLiteral("600"), -1, kOlder},
        {QStringLiteral("7.0.0.1"), QStringLiteral("6.3.1.517"), -1, kOlder},
        // A program without a version cannot be compared.
        {QString(), QStringLiteral("6.3.1.517"), 254, kIncomparable},
        // Its own build with other rules, or none recorded: refused, naming the run that applies the
        // program's. Of another build, the build is told first.
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.517"), 0, kOtherRules,
         QStringLiteral("rules of 516")},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.517"), 0, kOtherRules, QString()},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.518"), -1, kOlder,
         QStringLiteral("rules of 518")},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.516"), 1, kEarlier,
         QStringLiteral("rules of 516")},
    };
    for (const Case& c : cases) {
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs scoped(&boxes);
        const VersionManager vm(c.program, c.db, false, QStringLiteral("rules of 517"), c.dbRules);
        EXPECT_EQ(vm.compareVersions(), c.result) << c.program.toStdString() << " / " << c.db.toStdString();
        EXPECT_EQ(vm.checkVersions(), c.box.isEmpty());
        const bool named = c.box == kEarlier || c.box == kOtherRules;
        EXPECT_EQ(boxes.texts(),
                  c.box.isEmpty() ? QStringList() : QStringList{named ? c.box : c.box.arg(c.program, c.db)});
    }
    EXPECT_EQ(VersionManager::splitVersion(QStringLiteral("6.3.")),
              (QStringList{QStringLiteral("6"), QStringLiteral("3.")}));
    EXPECT_EQ(VersionManager::splitVersion(QStringLiteral("6.3.1.517")).size(), 4);
}

// The rules the program was built with are those the database tool records for a run of this tree's db/, and
// a database whose last run recorded others is refused until a run applies the program's.
TEST(VersionManagerTest, ADatabaseOfOtherRulesIsRefusedUntilARunAppliesTheProgramsRules) {
    EXPECT_EQ(VersionManager::buildRules(),
              dbupgrade::rulesDigest(tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/rules")));
    tolvtest::TestDatabase db;
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto guard = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    EXPECT_EQ(VersionManager().refusal().toStdString(), std::string());
    fb::Transaction t(&db.db());
    t.start();
    udb::execSql(
        QStringLiteral("update DB_UPGRADE set RULES = 'of an earlier form' where ID = (select max(ID) "
                       "from DB_UPGRADE)"),
        &t);
    t.commit();
    EXPECT_EQ(VersionManager().refusal().toStdString(),
              QStringLiteral("Правила кассира в базе данных %1 — не те, с которыми собрана программа (сборка "
                             "%2).\nПримените правила программы, запустив:\ntolvanix-createdb --upgrade %1")
                  .arg(db.path(), QStringLiteral(TOLV_VERSION).section(u'.', -1))
                  .toStdString());
    EXPECT_FALSE(
        dbupgrade::upgrade(db.db(), tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db")).isEmpty());
    EXPECT_EQ(VersionManager().refusal().toStdString(), std::string());
}

TEST(VersionManagerTest, TheDatabaseVersionIsTheRowOfTheGreatestId) {
    tolvtest::TestDatabase db;
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    {
        // A fresh database belongs to the program built with it.
        const VersionManager fresh;
        EXPECT_EQ(fresh.getProgramVersion(), QStringLiteral(TOLV_VERSION));
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs scoped(&boxes);
        EXPECT_TRUE(fresh.checkVersions());
        EXPECT_GE(fresh.compareVersions(), 0);
        EXPECT_NE(fresh.compareVersions(), 254);
    }
    fb::Transaction t(&db.db());
    t.start();
    // Past the rows of every build there is: the greater key is the row read, whatever its version.
    udb::execSql(QStringLiteral("insert into DB_VERSION (ID, VER_NUM) select max(ID) + 100, '6.3.1.900' from "
                                "DB_VERSION"),
                 &t);
    udb::execSql(QStringLiteral("insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '6.3.1.100' from "
                                "DB_VERSION"),
                 &t);
    t.commit();
    EXPECT_EQ(VersionManager().getDbVersion(), QStringLiteral("6.3.1.100"));

    t.start();
    udb::execSql(
        QStringLiteral("update DB_VERSION set VER_NUM = '' where ID = (select max(ID) from DB_VERSION)"), &t);
    t.commit();
    EXPECT_EQ(tolvtest::errorText([] { VersionManager(); }),
              QStringLiteral("Не получилось определить версию базы данных."));
    t.start();
    udb::execSql(QStringLiteral("delete from DB_VERSION"), &t);
    t.commit();
    EXPECT_EQ(tolvtest::errorText([] { VersionManager(); }),
              QStringLiteral("Не получилось определить версию базы данных."));
    QCoreApplication::setApplicationVersion(QString());
}

}  // namespace

namespace {

// A database whose last upgrade run started and did not finish is refused, whatever its version, with
// the command that finishes it; once a run is whole it is accepted again.
TEST(VersionManagerTest, ADatabaseWhoseUpgradeDidNotFinishIsRefused) {
    tolvtest::TestDatabase db;
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto guard = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    fb::Transaction t(&db.db());
    t.start();
    udb::execSql(QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) select max(ID) + 1, "
                                "current_timestamp, 3 from DB_UPGRADE"),
                 &t);
    t.commit();
    {
        ui::ScriptedDialogs boxes;
        ui::ScopedDialogs scoped(&boxes);
        EXPECT_FALSE(VersionManager().checkVersions());
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Обновление базы данных не завершено.\nЗавершите его, "
                                             "запустив еще раз:\ntolvanix-createdb --upgrade ") +
                              db.path()});
    }
    t.start();
    // Whole, as a run stamps itself: with the rules it applied.
    udb::execSql(
        QStringLiteral("update DB_UPGRADE set FINISHED = current_timestamp, RULES = '%1' where FINISHED "
                       "is null")
            .arg(VersionManager::buildRules()),
        &t);
    t.commit();
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped(&boxes);
    EXPECT_TRUE(VersionManager().checkVersions());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

}  // namespace

namespace {

using TolvMain::TFMain;
using tolvtest::onModal;
using tolvtest::typeLogin;

// A run of the upgrade left open on the database file, as a stopped tolvanix-createdb leaves it.
void openUpgradeRun(const QString& path) {
    tolvtest::runAsAdministrator(
        path, {QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) "
                              "select max(ID) + 1, current_timestamp, 3 from DB_UPGRADE")});
}

// The same run left by an earlier tool that stopped after a rules file had changed a routine that a
// commit trigger of its build still called: every commit of anybody on the database fails on that trigger.
void openUpgradeRunWithTriggerThatNoLongerLoads(const QString& path) {
    fb::Database db(path);
    db.setDatabaseTriggers(false);
    db.open();
    fb::runScript(db, QStringLiteral("set term ^ ;\n"
                                     "create or alter function AGENT_DAY_METHOD (REGISTERS smallint) returns "
                                     "smallint as begin return 1; end^\n"
                                     "insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) select max(ID) + 1, "
                                     "current_timestamp, 3 from DB_UPGRADE^\n"));
    db.close();
}

// The database made one build earlier than the program, as a database its earlier build's tool left.
void makeEarlierBuild(const QString& path) {
    tolvtest::runAsAdministrator(
        path,
        {QStringLiteral("insert into DB_VERSION (ID, VER_NUM) select max(ID) + 1, '1.0.0.%1' from DB_VERSION")
             .arg(QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt() - 1)});
}

QString earlierText(int language, const QString& path) {
    const int build = QStringLiteral(TOLV_VERSION).section(u'.', -1).toInt();
    return (language == ui::kLanguageUkrainian
                ? QStringLiteral(
                      "База даних %1 — ранішої збірки (%2), ніж програма (%3).\nОновіть її, запустивши:\n")
                : QStringLiteral("База данных %1 — более ранней сборки (%2), чем программа (%3).\nОбновите "
                                 "её, запустив:\n"))
               .arg(path)
               .arg(build - 1)
               .arg(build) +
           QStringLiteral("tolvanix-createdb --upgrade ") + path;
}

// The database of this build as a tool of other rules left it: its last run recorded them.
void makeOtherRules(const QString& path) {
    tolvtest::runAsAdministrator(path, {QStringLiteral("update DB_UPGRADE set RULES = 'of an earlier form' "
                                                       "where ID = (select max(ID) from DB_UPGRADE)")});
}

QString otherRulesText(int language, const QString& path) {
    return (language == ui::kLanguageUkrainian
                ? QStringLiteral("Правила касира в базі даних %1 — не ті, з якими зібрано програму (збірка "
                                 "%2).\nЗастосуйте правила програми, запустивши:\n")
                : QStringLiteral("Правила кассира в базе данных %1 — не те, с которыми собрана программа "
                                 "(сборка %2).\nПримените правила программы, запустив:\n"))
               .arg(path, QStringLiteral(TOLV_VERSION).section(u'.', -1)) +
           QStringLiteral("tolvanix-createdb --upgrade ") + path;
}

QString unfinishedText(int language, const QString& path) {
    return (language == ui::kLanguageUkrainian
                ? QStringLiteral("Оновлення бази даних не завершено.\nЗавершіть його, запустивши ще раз:\n")
                : QStringLiteral(
                      "Обновление базы данных не завершено.\nЗавершите его, запустив еще раз:\n")) +
           QStringLiteral("tolvanix-createdb --upgrade ") + path;
}

bool anyListExists() {
    return TolvMain::globalVersionConfig() || TolvMain::globalClients() || TolvMain::globalAgents() ||
           TolvMain::globalPlaces() || TolvMain::globalDepositTypes() || TolvMain::globalPasportData() ||
           TolvMain::globalDirWarrantes() || TolvLogic::getGlobalGoldTarifs();
}

// The key pressed in the contract list of the window made active, as a user presses it.
void press(TFMain& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 300000));
    w.gr_Contracts->setFocus();
    QTest::keyClick(w.gr_Contracts, key, modifiers);
}

void answerLogin() {
    onModal<utl::TFKVLogin>([](utl::TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
}

// Scripted boxes that note the main window's title as each box comes up.
class TitleNotingDialogs : public ui::ScriptedDialogs {
public:
    ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                            const QString& caption) override {
        titles << (TolvMain::FMain ? TolvMain::FMain->windowTitle() : QString());
        return ScriptedDialogs::message(text, type, buttons, caption);
    }
    QStringList titles;
};

class RefusedDatabaseTest : public tolvtest::ProgramFixture {
protected:
    void SetUp() override {
        TFMain::setStepRecorder([this](const QString& s) { steps << s; });
        // The library's messages beside the program, as installed: the backup's messages come from them.
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kvlib.msg"),
                                folder.filePath(QStringLiteral("kvlib.msg"))));
        utl::KVException::forgetMsgFile();
    }
    void TearDown() override {
        // The folder goes with the test.
        utl::KVException::forgetMsgFile();
        TFMain::setStepRecorder({});
        // The translator and the windows back in Russian for the tests after.
        TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian);
    }

    QStringList steps;
    TitleNotingDialogs titled;
    ui::ScopedDialogs scopedTitled{&titled};
};

// Every way the program comes to a database refuses one whose upgrade did not finish, one of an earlier
// build, or one of its build with other rules, with the message naming that database in the interface
// language: the start and the later ways alike. Nothing goes on with it: no list is made, the contract list
// is not read, the connection is closed and the program ends, as it does at the start. While the refusal
// stands, the window's title names no database: the one refused is closed already, and so is the one the
// window worked on before.
TEST_F(RefusedDatabaseTest, EveryWayToADatabaseRefusesOneWhoseUpgradeDidNotFinish) {
    const struct {
        const char* name;
        QByteArray ini;                     // besides PATH=tolvanix.fdb
        const char* file;                   // the database refused
        int language;                       // of the refusal
        int boxesBefore;                    // shown by the way itself before the refusal
        std::function<void(TFMain&)> take;  // none: the start itself
        void (*leave)(const QString& path) = openUpgradeRun;
        QString (*refusal)(int language, const QString& path) = unfinishedText;
    } ways[] = {
        {"the start in Russian", "", "tolvanix.fdb", ui::kLanguageRussian, 0, nullptr},
        {"the start on a run stopped with a commit trigger that no longer loads", "", "tolvanix.fdb",
         ui::kLanguageRussian, 0, nullptr, openUpgradeRunWithTriggerThatNoLongerLoads},
        {"the start in Ukrainian", "[LANG_MASTER]\ninterfeyce_lang=2\nis_showed_once=1\n", "tolvanix.fdb",
         ui::kLanguageUkrainian, 0, nullptr},
        {"the start on an earlier build's database, in Ukrainian",
         "[LANG_MASTER]\ninterfeyce_lang=2\nis_showed_once=1\n", "tolvanix.fdb", ui::kLanguageUkrainian, 0,
         nullptr, makeEarlierBuild, earlierText},
        {"the reconnect, F5, to an earlier build's database", "", "tolvanix.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) { press(w, Qt::Key_F5); }, makeEarlierBuild, earlierText},
        {"the start on a database of this build with other rules, in Ukrainian",
         "[LANG_MASTER]\ninterfeyce_lang=2\nis_showed_once=1\n", "tolvanix.fdb", ui::kLanguageUkrainian, 0,
         nullptr, makeOtherRules, otherRulesText},
        {"the second database, Shift+Ctrl+Z, of this build with other rules", "PATH2=tolv2.fdb\n",
         "tolv2.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) {
             answerLogin();
             press(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         },
         makeOtherRules, otherRulesText},
        {"the change of user, Shift+Ctrl+A", "", "tolvanix.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) {
             answerLogin();
             press(w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"the second database, Shift+Ctrl+Z", "PATH2=tolv2.fdb\n", "tolv2.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) {
             answerLogin();
             press(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"the reconnect, F5", "", "tolvanix.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) { press(w, Qt::Key_F5); }},
        {"the switch to Ukrainian", "", "tolvanix.fdb", ui::kLanguageUkrainian, 0,
         [](TFMain& w) { w.NLang_ukr->trigger(); }},
        {"the reconnect after a backup", "[Backup]\nBackupDir=<backup>\ncheckYesterdayBackup=0\n",
         "tolvanix.fdb", ui::kLanguageRussian, 1,
         [](TFMain& w) {
             onModal<TFZipper>([](TFZipper& z) {
                 z.chbx_TurnComp->setChecked(false);
                 z.bt_Start->click();
             });
             w.action(QStringLiteral("a_RunBackup"))->trigger();
         }},
        {"a new path in the settings", "", "tolvanix.fdb", ui::kLanguageRussian, 0,
         [](TFMain& w) {
             // The same file named another way is a new path to the dialog.
             onModal<TolvMain::TSettingsForm>([](TolvMain::TSettingsForm& f) {
                 f.dbnameEdit->setText(QStringLiteral("./tolvanix.fdb"));
                 f.btnApply->click();
             });
             answerLogin();
             w.action(QStringLiteral("ShowSettingsAct"))->trigger();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        steps.clear();
        titled.shown.clear();
        titled.titles.clear();
        folder.withDemoDatabase();
        tolvtest::copyDemoDatabase(folder.filePath(QStringLiteral("tolv2.fdb")));
        const QString backup = folder.filePath(QStringLiteral("backup"));
        ASSERT_TRUE(QDir().mkpath(backup));
        folder.writeIni(
            QByteArray("[DB]\nPATH=tolvanix.fdb\n" + way.ini).replace("<backup>", backup.toUtf8()));
        const QString refused = folder.filePath(QString::fromLatin1(way.file));
        const QString text = way.refusal(way.language, refused);

        bool shown = false;
        bool ended = false;
        if (!way.take) {
            way.leave(refused);
            answerLogin();
        } else {
            answerLogin();
            tolvtest::onMainWindow([&](TFMain& w) {
                shown = true;
                // The window names the database it works on, so the title below shows what it lost.
                EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("[tolvanix.fdb]")))
                    << w.windowTitle().toStdString();
                way.leave(refused);
                steps.clear();
                titled.shown.clear();
                titled.titles.clear();
                way.take(w);
                ended = !w.isVisible();
                EXPECT_FALSE(TolvMain::getZarvelDb()->connected());
                EXPECT_FALSE(anyListExists());
            });
        }
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(shown, bool(way.take));
        EXPECT_EQ(ended, bool(way.take)) << "the program went on";
        const QStringList texts = titled.texts();
        ASSERT_EQ(texts.size(), way.boxesBefore + 1) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.back(), text);
        EXPECT_EQ(titled.shown.back().type, ui::MsgType::Error);
        ASSERT_EQ(titled.titles.size(), texts.size());
        const QString title = titled.titles.back();
        for (const char* file : {"tolvanix.fdb", "tolv2.fdb"})
            EXPECT_FALSE(title.contains(QString::fromLatin1(file))) << title.toStdString();
        EXPECT_FALSE(title.contains(folder.path())) << title.toStdString();
        // The start ran nothing after the login; a later way did not make the lists or read the contracts.
        if (!way.take) {
            EXPECT_TRUE(steps.isEmpty()) << steps.join(u',').toStdString();
        }
        for (const char* work : {"createGlobalLists", "openContractList"})
            EXPECT_FALSE(steps.contains(QString::fromLatin1(work))) << work;
        EXPECT_EQ(TolvMain::FMain, nullptr);
        EXPECT_FALSE(anyListExists());
    }
}

}  // namespace
