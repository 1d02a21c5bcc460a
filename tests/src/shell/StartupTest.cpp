// The entry routine driven whole, offscreen, with the real login window: the good start, the missing
// settings file, connection errors corrected through the settings hook, refused logins, cancel, the
// version check and the splash time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MainData.h"
#include "U_LoggedUser.h"
#include "WinMain.h"
#include "f_Main.h"
#include "f_Splash.h"
#include "kvF_Login.h"
#include "kv_MainDb.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/ErrorText.h"

namespace {

using TolvMain::TFMain;
using tolvtest::onModal;
using utl::TFKVLogin;

// A case first fills the program folder, then registers what to do when the login or the main
// window appears, and only then runs the entry routine, which comes back when the program has
// ended. Handlers and probe timers therefore act while that call is running, and report through
// locals they capture by reference. The scripted boxes keep the text of each message, so the order
// and number of refusals can be checked afterwards.
const QString kVersion = QStringLiteral(TOLV_VERSION);

using tolvtest::onMainWindow;
using tolvtest::typeLogin;

class StartupTest : public tolvtest::ProgramFixture {};

TEST_F(StartupTest, ManagerOpensTheBareWindowWithTheManagerRole) {
    folder.withDemoDatabase();
    // The relative path is the program folder's, whatever the working folder.
    QTemporaryDir elsewhere;
    const QString savedCwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());

    // A start that is cancelled at the login returns 0 as well, so the exit code alone would not
    // tell that the checks in the main window's callback ever ran.
    bool shown = false;
    onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
    onMainWindow([&](TFMain& w) {
        shown = true;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ломбард - MANAGER [tolvanix.fdb] "));
        EXPECT_EQ(TolvMain::VuxSecur::getLogin(), QStringLiteral("MANAGER"));
        EXPECT_EQ(TolvMain::VuxSecur::getAgentName(), QStringLiteral("Администратор"));
        EXPECT_EQ(TolvMain::VuxSecur::getKassirId(), QStringLiteral("1"));
        EXPECT_TRUE(TolvMain::VuxSecur::isMaster());
        EXPECT_EQ(TolvMain::getZarvelDb()->role(), QStringLiteral("MASTERROLE"));
        EXPECT_TRUE(TolvMain::getZarvelDb()->connected());
    });
    EXPECT_EQ(start(), 0);
    // The working folder belongs to the whole process and "elsewhere" is deleted with this test,
    // so the old one is put back for the tests that follow.
    QDir::setCurrent(savedCwd);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // Everything the routine made is gone with it.
    EXPECT_EQ(TolvMain::FMain, nullptr);
    EXPECT_EQ(TolvMain::MainDataMod, nullptr);
}

TEST_F(StartupTest, WithoutTheSettingsFileOnlyTheBoxShowsAndNothingIsOpened) {
    bool splashSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TolvMain::TFSplash*>(w) && w->isVisible()) splashSeen = true;
    });
    probe.start(0);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Settings file not exists\n") +
                                         folder.filePath(QStringLiteral("db.ini"))});
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(TolvMain::MainDataMod, nullptr);
    // Any error will do: the words are left open, and only an answer without an error fails the
    // check.
    EXPECT_NE(tolvtest::errorText([] { TolvMain::getZarvelDb(); }), QStringLiteral("<no error>"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

TEST_F(StartupTest, AMissingFileIsCorrectedThroughTheSettingsHookAndTheNextOkLogsIn) {
    folder.withDemoDatabase();
    // Replaces the settings just written while the copied database stays in place, so a corrected
    // PATH is all that the second attempt needs.
    folder.writeIni("[DB]\nPATH=gone.fdb\n");
    int hookRuns = 0;
    // Plays the user correcting the path. The second login can succeed only if the program takes
    // PATH from the file anew after the hook has run.
    TFMain::setDbPathSettingsHook([&] {
        ++hookRuns;
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n");
    });
    onModal<TFKVLogin>([&](TFKVLogin& f) {
        typeLogin(f, QStringLiteral("MANAGER"));
        EXPECT_TRUE(f.isVisible());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("Невозможно получить доступ к файлу базы данных ") +
            folder.filePath(QStringLiteral("gone.fdb")) +
            QStringLiteral("\nПроверьте правильность пути к базе\n\nОшибка: ")));
        typeLogin(f, QStringLiteral("MANAGER"));
    });
    bool shown = false;
    onMainWindow([&](TFMain&) { shown = true; });
    EXPECT_EQ(start(), 0);
    // The hook is set on the class, not on a window, and holds references to this test's locals,
    // so it has to be cleared before they go.
    TFMain::setDbPathSettingsHook({});
    EXPECT_EQ(hookRuns, 1);
    EXPECT_TRUE(shown);
}

TEST_F(StartupTest, RefusedLoginsKeepTheWindowOpenAndCancelEndsBeforeTheMainWindow) {
    folder.withDemoDatabase();
    // With the role granted, NOBODY is refused only for having no agent record, which gives a
    // different box from the name-or-password one that SYSDBA gets.
    tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")),
                                 {QStringLiteral("grant AGENTROLE to NOBODY")});
    bool mainShown = false;
    onModal<TFKVLogin>([&](TFKVLogin& f) {
        typeLogin(f, QStringLiteral("SYSDBA"));
        EXPECT_TRUE(f.isVisible());
        typeLogin(f, QStringLiteral("NOBODY"));
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.bt_Cancel, Qt::LeftButton);
    });
    // A zero-interval timer fires whenever the event loop is idle, so even a briefly shown window
    // is noticed. onMainWindow would not fit here: its timer goes away only once a main window is
    // visible, so it would live on into later tests and close their window.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (TolvMain::FMain && TolvMain::FMain->isVisible()) mainShown = true;
    });
    probe.start(0);
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(mainShown);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Имя пользователя или пароль указаны неверно"),
                                          QStringLiteral("Агент с таким именем не найден в базе данных")}));
}

TEST_F(StartupTest, AFailedVersionCheckEndsTheProgramBeforeTheWindowShows) {
    struct Case {
        QString program;
        QString dbVersion;
        QString box;
    };
    // The second pair differs only in the last part, 517 against 518, so a comparison that stopped
    // at the first three parts would let the program through.
    const std::vector<Case> cases = {
        {kVersion, QString(), QStringLiteral("Не получилось определить версию базы данных.")},
        {QStringLiteral("6.3.1.517"), QStringLiteral("6.3.1.518"),
         QStringLiteral("Версия программы меньше, чем версия базы данных:\n6.3.1.517\n6.3.1.518.\n"
                        "Обновите программу, пожалуйста.")},
    };
    for (const Case& c : cases) {
        // Both cases share one fixture, so the first one's box must not be counted in the second,
        // and each sets its version on a database prepared again.
        boxes.shown.clear();
        folder.withDemoDatabase();
        tolvtest::runAsAdministrator(
            folder.filePath(QStringLiteral("tolvanix.fdb")),
            {QStringLiteral("update DB_VERSION set VER_NUM = '%1'").arg(c.dbVersion)});
        // Takes the place of the build's version set by the folder's constructor; the folder's
        // destructor clears it, so nothing is restored here.
        QCoreApplication::setApplicationVersion(c.program);
        bool mainShown = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (TolvMain::FMain && TolvMain::FMain->isVisible()) mainShown = true;
        });
        probe.start(0);
        onModal<TFKVLogin>([](TFKVLogin& f) { typeLogin(f, QStringLiteral("MANAGER")); });
        EXPECT_EQ(start(), 0);
        EXPECT_FALSE(mainShown);
        EXPECT_EQ(boxes.texts(), QStringList{c.box});
    }
}

TEST_F(StartupTest, TheSplashStaysUpForTheMinimumFromTheStart) {
    struct Case {
        qint64 creation;
        std::vector<qint64> sleeps;
    };
    // The minimum is left at its default, 2500 ms. Windows made after 300 ms leave 2500 - 300 =
    // 2200 to sleep; after 2700 the time is already over, and at exactly 2500 nothing remains.
    const std::vector<Case> cases = {{300, {2200}}, {2700, {}}, {2500, {}}};
    // A path that cannot be opened: nothing before the login may try it, so no box shows.
    folder.writeIni("[DB]\nPATH=gone.fdb\n");
    for (const Case& c : cases) {
        std::vector<qint64> slept;
        // Only differences count, so the clock starts at an arbitrary 1000: for a creation time of
        // 300 it reads 1000 first and 1300 from then on.
        qint64 now = 1000;
        int reads = 0;
        TolvMain::StartOptions options;
        // The start moment, then the moment the windows are made.
        options.clock = [&] { return reads++ == 0 ? now : now + c.creation; };
        // Recording the request keeps the test from really waiting, and shows that a remainder of
        // zero makes no call at all, not a sleep of 0.
        options.sleep = [&](qint64 ms) { slept.push_back(ms); };
        onModal<TFKVLogin>([](TFKVLogin& f) { QTest::mouseClick(f.bt_Cancel, Qt::LeftButton); });
        // Called directly because start() sets the splash minimum to 0, which would leave nothing
        // to measure.
        EXPECT_EQ(TolvMain::WinMain(options), 0);
        EXPECT_EQ(slept, c.sleeps) << c.creation;
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // The elapsed time comes first, the minimum second; a start slower than the minimum gives 0,
    // not -500.
    EXPECT_EQ(TolvMain::splashRemainder(0, 2500), 2500);
    EXPECT_EQ(TolvMain::splashRemainder(3000, 2500), 0);
}

}  // namespace
