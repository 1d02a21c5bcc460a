// The main window's backup over the demo database: the folder asked for, the daily check at the first
// show, the action hidden for a database elsewhere, and a failure that leaves the connection closed
// until the reconnect action.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <optional>

#include "WinMain.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kvF_Zipper.h"
#include "kv_Exception.h"
#include "kv_FbDbArchiver.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_ReportSystem.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/os/Shell.h"
#include "tests/KVLib/uFb/DbArchiverCheck.h"
#include "tests/src/shell/ShellFixture.h"

namespace {

using TolvMain::TFMain;
using ufb::DbArchiver;

// What the user does in the progress window when it shows.
enum class Zip { Start, Cancel };

// Answers every progress window shown while the object lives and counts them. A window that no row
// expects is cancelled, so that an unexpected one fails the row instead of waiting for ever.
class ZipperAnswers {
public:
    explicit ZipperAnswers(std::optional<Zip> act)
        : ZipperAnswers(act ? std::deque<Zip>{*act} : std::deque<Zip>{}) {}
    // One act for each window in turn.
    explicit ZipperAnswers(std::deque<Zip> acts) : acts_(std::move(acts)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* w = qobject_cast<TFZipper*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || w->property("answered").toBool()) return;
            w->setProperty("answered", true);
            ++shown;
            std::optional<Zip> act;
            if (!acts_.empty()) {
                act = acts_.front();
                acts_.pop_front();
            }
            caption = w->windowTitle();
            if (TolvMain::FMain && TolvMain::FMain->isVisible())
                centreOffset = w->geometry().center() - TolvMain::FMain->geometry().center();
            if (act == Zip::Start) {
                w->bt_Start->click();
            } else {
                w->bt_Cancel->click();
            }
        });
        timer_.start();
    }
    int shown = 0;
    QString caption;
    // Where the window stood against the main window's centre, when that was on screen.
    std::optional<QPoint> centreOffset;

private:
    std::deque<Zip> acts_;
    QTimer timer_;
};

// The power-off requests, in place of the system's.
class RecordedPowerOff {
public:
    RecordedPowerOff() : saved_(os::setPowerOffHandler([this](bool, bool) { return ++calls, true; })) {}
    ~RecordedPowerOff() { os::setPowerOffHandler(saved_); }
    int calls = 0;

private:
    os::PowerOffHandler saved_;
};

// Runs the action once the main window is shown and no modal window is open, then closes it, ending
// the start. The daily check runs its backup with the window already visible: acting before its
// progress window is gone would close the window under it, and the start would wait for ever.
void whenStarted(std::function<void(TFMain&)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (!TolvMain::FMain || !TolvMain::FMain->isVisible() || QApplication::activeModalWidget()) return;
        timer->stop();
        timer->deleteLater();
        const auto closed = qScopeGuard([] { TolvMain::FMain->close(); });
        action(*TolvMain::FMain);
    });
    timer->start();
}

// A fixed moment for every archiver, restored afterwards.
class FixedClock {
public:
    explicit FixedClock(core::DateTime at) : saved_(DbArchiver::setClock([at] { return at; })) {}
    ~FixedClock() { DbArchiver::setClock(saved_); }

private:
    DbArchiver::Clock saved_;
};

QStringList zipsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files);
}

// A query over the connection: it answers only while the connection is open.
int agentCount() {
    ufb::AutoQuery q(QStringLiteral("select count(*) as V from AGENTS"), nullptr);
    q->open();
    return q->fieldByName(QStringLiteral("V")).asInteger();
}

const QString kZipWritten = utl::KVException(QStringLiteral("Zipper"), 2).message();

// The question after a backup that wrote nothing.
QString notWrittenText(const QString& folder) {
    return QStringLiteral("Резервная копия в папку «%1» не записана.\n\nВыбрать для неё другую папку?")
        .arg(folder);
}

// The message of a written archive: it names the database file and the archive.
QString writtenText(const QString& database, const QString& archive) {
    return kZipWritten + QStringLiteral("\nБаза данных: ") + database + QStringLiteral("\nАрхив: ") + archive;
}

class MainBackupTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        tolvtest::copyDemoDatabase(folder.filePath(QStringLiteral("tolvanix.fdb")));
        backup = folder.filePath(QStringLiteral("backup"));
        ASSERT_TRUE(QDir().mkdir(backup));
    }
    // "db.ini" with the path and the backup folder; read again by a window already made.
    void writeIni(const QString& path, const QString& backupDir, bool dailyCheck) {
        folder.writeIni("[DB]\nPATH=" + path.toUtf8() + "\n[Backup]\nBackupDir=" + backupDir.toUtf8() +
                        "\ncheckYesterdayBackup=" + (dailyCheck ? "1" : "0") + "\n");
        if (main) {
            utl::SettingsFile::reset();
            TolvGlobal::initSettingsFile();
        }
    }
    void login() {
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
    }
    QString backupDirSetting() const {
        return utl::SettingsFile::readString(QStringLiteral("Backup"), QStringLiteral("BackupDir"),
                                             QString());
    }
    fb::Database& db() { return *TolvMain::getZarvelDb(); }

    QString backup;
    RecordedPowerOff powerOff;
};

TEST_F(MainBackupTest, AMissingBackupFolderIsAskedForAndAFolderThatIsGoneIsRefused) {
    const QString gone = folder.filePath(QStringLiteral("gone"));
    writeIni(QStringLiteral("tolvanix.fdb"), QString(), false);
    makeWindow();
    login();
    const int agents = agentCount();
    struct Row {
        const char* name;
        QString setting;                // [Backup] BackupDir before the action
        std::optional<QString> chosen;  // the folder chooser's answer; none: not asked or cancelled
        bool asked;                     // whether the chooser shows
        std::optional<Zip> zip;         // what the user does in the progress window, when it shows
        QString box;                    // the only box shown; empty: none
        QString settingAfter;
    };
    const Row rows[] = {
        {.name = "empty, the chooser cancelled", .asked = true},
        {.name = "empty, a folder that is gone chosen",
         .chosen = gone,
         .asked = true,
         .box = QStringLiteral("Папка резервных копий недоступна\n") + gone},
        {.name = "gone, the same folder chosen again",
         .setting = gone,
         .chosen = gone,
         .asked = true,
         .box = QStringLiteral("Папка резервных копий недоступна\n") + gone,
         .settingAfter = gone},
        {.name = "empty, a folder chosen, then cancelled before Start, and no other folder wanted",
         .chosen = backup,
         .asked = true,
         .zip = Zip::Cancel,
         .box = notWrittenText(backup),
         .settingAfter = backup},
        {.name = "gone, a folder chosen and the backup started",
         .setting = gone,
         .chosen = backup,
         .asked = true,
         .zip = Zip::Start,
         .box = kZipWritten,
         .settingAfter = backup},
        {.name = "present, not asked",
         .setting = backup,
         .zip = Zip::Start,
         .box = kZipWritten,
         .settingAfter = backup},
    };
    int archives = 0;
    int minute = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's archive is named by a moment of its own: two backups of a small database fit in one
        // second, and the second would take the first one's name.
        const FixedClock clock(
            core::DateTime(core::DateTime::encode(2026, 3, 2).value() + ++minute / 1440.0));
        writeIni(QStringLiteral("tolvanix.fdb"), row.setting, false);
        boxes.shown.clear();
        boxes.choosers.clear();
        boxes.chosenFolders = {row.chosen};
        boxes.answers = {ui::ModalResult::No};
        ZipperAnswers zipper(row.zip);
        main->action(QStringLiteral("a_RunBackup"))->trigger();

        ASSERT_EQ(boxes.choosers.size(), row.asked ? 1u : 0u);
        if (row.asked) {
            EXPECT_EQ(boxes.choosers[0].kind, ui::ScriptedDialogs::Chooser::Kind::Folder);
            EXPECT_EQ(boxes.choosers[0].caption,
                      QStringLiteral("Задайте папку для резервных копий Базы Данных"));
            EXPECT_EQ(boxes.choosers[0].filterOrStart, row.setting);
            EXPECT_TRUE(boxes.choosers[0].flag);
        }
        EXPECT_EQ(zipper.shown, row.zip ? 1 : 0);
        if (row.box.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
            const QString archive =
                backup +
                QStringLiteral("/tolvanix_2026-03-02_00-%1-00.zip").arg(minute, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(boxes.shown[0].text,
                      row.box == kZipWritten
                          ? writtenText(folder.filePath(QStringLiteral("tolvanix.fdb")), archive)
                          : row.box);
        }
        if (row.zip == Zip::Start) ++archives;
        EXPECT_EQ(zipsIn(backup).size(), archives);
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_EQ(backupDirSetting(), row.settingAfter);
        // The connection is open again whatever the way out.
        EXPECT_TRUE(db().connected());
        EXPECT_EQ(agentCount(), agents);
    }
    EXPECT_EQ(powerOff.calls, 0);
}

// A backup that wrote nothing (refused for want of room, its folder gone, stopped by the user) offers another
// folder at once: the chooser starts at the folder in use, and the folder chosen takes the archive and
// becomes the backup folder; the menu item then goes there too.
TEST_F(MainBackupTest, ABackupThatWroteNothingOffersAnotherFolder) {
    const QString other = folder.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkdir(other));
    writeIni(QStringLiteral("tolvanix.fdb"), backup, false);
    makeWindow();
    login();
    const int agents = agentCount();
    const FixedClock clock(core::DateTime(core::DateTime::encode(2026, 3, 2).value() + 7 / 1440.0));
    boxes.answers = {ui::ModalResult::Yes};
    boxes.chosenFolders = {other};
    {
        ZipperAnswers zipper(std::deque<Zip>{Zip::Cancel, Zip::Start});
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        EXPECT_EQ(zipper.shown, 2);
    }
    ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.shown[0].text, notWrittenText(backup));
    EXPECT_EQ(boxes.shown[0].buttons, ui::Button::Yes | ui::Button::No);
    EXPECT_EQ(boxes.shown[1].text, writtenText(folder.filePath(QStringLiteral("tolvanix.fdb")),
                                               other + QStringLiteral("/tolvanix_2026-03-02_00-07-00.zip")));
    ASSERT_EQ(boxes.choosers.size(), 1u);
    EXPECT_EQ(boxes.choosers[0].caption, QStringLiteral("Задайте папку для резервных копий Базы Данных"));
    EXPECT_EQ(boxes.choosers[0].filterOrStart, backup);
    EXPECT_EQ(backupDirSetting(), other);
    EXPECT_TRUE(zipsIn(backup).isEmpty());
    EXPECT_EQ(zipsIn(other).size(), 1);
    EXPECT_TRUE(db().connected());
    EXPECT_EQ(agentCount(), agents);

    // No other folder wanted: the folder stays, nothing is written, the connection is open.
    boxes.shown.clear();
    boxes.choosers.clear();
    boxes.answers = {ui::ModalResult::No};
    {
        ZipperAnswers zipper(Zip::Cancel);
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        EXPECT_EQ(zipper.shown, 1);
    }
    EXPECT_EQ(boxes.texts(), QStringList{notWrittenText(other)});
    EXPECT_TRUE(boxes.choosers.empty());
    EXPECT_EQ(backupDirSetting(), other);
    EXPECT_EQ(zipsIn(other).size(), 1);
    EXPECT_TRUE(db().connected());
}

TEST_F(MainBackupTest, TheActionIsOfferedOnlyForADatabaseOnThisComputer) {
    writeIni(QStringLiteral("tolvanix.fdb"), backup, true);
    makeWindow();
    login();
    const QString file = folder.filePath(QStringLiteral("tolvanix.fdb"));
    struct Row {
        QString path;
        bool local;
    };
    const Row rows[] = {
        {QStringLiteral("tolvanix.fdb"), true},
        {file, true},
        {QStringLiteral("localhost:") + file, true},
        {QStringLiteral("otherpc:") + file, false},
        {QStringLiteral("inet://otherpc/") + file, false},
        {QStringLiteral("localhost:tolvanix"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        // The database of the session, as a login to the path opens it.
        writeIni(row.path, backup, true);
        main->setDatabasePath(QStringLiteral("PATH"));
        main->applyRights();
        EXPECT_EQ(main->action(QStringLiteral("a_RunBackup"))->isVisible(), row.local);
        EXPECT_EQ(main->action(QStringLiteral("a_CheckBackup"))->isEnabled(), row.local);
        // The daily check finds no archive: it asks only where a backup can be made. No declines.
        boxes.shown.clear();
        boxes.answers = {ui::ModalResult::No};
        main->a_CheckBackupExecute();
        EXPECT_EQ(boxes.shown.size(), row.local ? 1u : 0u) << boxes.texts().join(u'|').toStdString();
        boxes.answers.clear();
    }
    EXPECT_TRUE(zipsIn(backup).isEmpty());
}

TEST_F(MainBackupTest, AFailureLeavesTheConnectionClosedUntilTheReconnectAction) {
    writeIni(QStringLiteral("tolvanix.fdb"), backup, false);
    makeWindow();
    login();
    const int agents = agentCount();
    // A file where the work folder belongs.
    QFile tmp(backup + QStringLiteral("/tmp"));
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.close();
    {
        ZipperAnswers zipper(std::nullopt);
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        EXPECT_EQ(zipper.shown, 0);
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(utl::KVException(QStringLiteral("DbArchiver"), 3).message()))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(backup + QStringLiteral("/tmp")));
    EXPECT_FALSE(db().connected());
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral("/tmp")).isFile());
    EXPECT_EQ(QDir(backup).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("tmp")});

    boxes.shown.clear();
    // A refused reconnect would ask for a new login: the window is cancelled, the test fails.
    bool loginAsked = false;
    QTimer loginGuard;
    loginGuard.setInterval(10);
    QObject::connect(&loginGuard, &QTimer::timeout, [&] {
        auto* login = qobject_cast<utl::TFKVLogin*>(QApplication::activeModalWidget());
        if (!login || !login->isVisible()) return;
        loginAsked = true;
        login->bt_Cancel->click();
    });
    loginGuard.start();
    main->action(QStringLiteral("ReconnectAct"))->trigger();
    loginGuard.stop();
    EXPECT_FALSE(loginAsked) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(db().connected());
    EXPECT_TRUE(TolvMain::globalVersionConfig());
    EXPECT_EQ(agentCount(), agents);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The backup's window and messages speak the interface language, as every other window does: the
// archive written, and the refusal when the work folder cannot be made.
TEST_F(MainBackupTest, TheBackupSpeaksTheInterfaceLanguage) {
    writeIni(QStringLiteral("tolvanix.fdb"), backup, false);
    makeWindow();
    login();
    // A change of language renames the events of the document system, made then over this test's
    // program folder: it goes with the test.
    const auto released = qScopeGuard([] { ReportSys::ReportSystem::releaseInstance(); });
    const QString database = folder.filePath(QStringLiteral("tolvanix.fdb"));
    struct Row {
        const char* name;
        int language;
        QString caption;
        QString written;  // the message of a written archive, its database and its archive after it
        QString databaseHead;
        QString archiveHead;
        QString noWorkFolder;
    };
    const Row rows[] = {
        {.name = "Ukrainian",
         .language = 2,
         .caption = QStringLiteral("Архівація бази даних"),
         .written = QStringLiteral("Архів бази даних успішно створено."),
         .databaseHead = QStringLiteral("\nБаза даних: "),
         .archiveHead = QStringLiteral("\nАрхів: "),
         .noWorkFolder =
             QStringLiteral("Не вдалося створити робочу папку копії бази даних у папці резервних копій.\n")},
        {.name = "Russian",
         .language = 1,
         .caption = QStringLiteral("Архивация базы данных"),
         .written = QStringLiteral("Архив базы данных успешно создан."),
         .databaseHead = QStringLiteral("\nБаза данных: "),
         .archiveHead = QStringLiteral("\nАрхив: "),
         .noWorkFolder =
             QStringLiteral("Не удалось создать рабочую папку копии базы данных в папке резервных копий.\n")},
    };
    int minute = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.language == 2) {
            main->NLang_ukrClick();
        } else {
            main->NLang_rusClick();
        }
        ASSERT_TRUE(db().connected());
        // A file where the work folder belongs: refused before any window.
        QFile tmp(backup + QStringLiteral("/tmp"));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        tmp.close();
        boxes.shown.clear();
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.shown[0].text.startsWith(row.noWorkFolder)) << boxes.shown[0].text.toStdString();
        ASSERT_TRUE(tmp.remove());
        main->action(QStringLiteral("ReconnectAct"))->trigger();
        ASSERT_TRUE(db().connected());

        const FixedClock clock(
            core::DateTime(core::DateTime::encode(2026, 3, 2).value() + ++minute / 1440.0));
        boxes.shown.clear();
        ZipperAnswers zipper(Zip::Start);
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        EXPECT_EQ(zipper.shown, 1);
        EXPECT_EQ(zipper.caption, row.caption);
        const QString archive =
            backup + QStringLiteral("/tolvanix_2026-03-02_00-%1-00.zip").arg(minute, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(boxes.texts(),
                  QStringList{row.written + row.databaseHead + database + row.archiveHead + archive});
        EXPECT_TRUE(db().connected());
    }
}

// The daily check runs at the end of the first show, through the program's whole start.
// The backup closes the connection and every list on it: afterwards the contract list is there again,
// as the search panel filters it, on the contract that was current, and the debt frame shows it. The
// reconnect action brings the list back the same way.
TEST_F(MainBackupTest, TheContractListComesBackOnItsContractAfterABackupAndAReconnect) {
    writeIni(QStringLiteral("tolvanix.fdb"), backup, false);
    makeWindow();
    login();
    main->openContractList();
    data::Dataset* list = main->ContractsDS->dataSet();
    ASSERT_TRUE(list->active());
    const int rows = list->recordCount();
    ASSERT_GE(rows, 3);
    list->setRecNo(3);
    const int contract = list->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    ASSERT_GT(contract, 0);
    for (const char* way : {"backup", "reconnect"}) {
        SCOPED_TRACE(way);
        boxes.shown.clear();
        if (QLatin1String(way) == QLatin1String("backup")) {
            ZipperAnswers zipper(Zip::Start);
            main->action(QStringLiteral("a_RunBackup"))->trigger();
            EXPECT_EQ(zipper.shown, 1);
        } else {
            main->action(QStringLiteral("ReconnectAct"))->trigger();
        }
        EXPECT_TRUE(db().connected());
        list = main->ContractsDS->dataSet();
        ASSERT_TRUE(list->active());
        EXPECT_EQ(list->recordCount(), rows);
        EXPECT_EQ(list->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), contract);
    }
}

// Logged in to the second database ("PATH2"), the backup archives that database, whatever "PATH"
// names, and its message names that database's file and its archive.
TEST_F(MainBackupTest, TheDatabaseOfTheSessionIsTheOneArchived) {
    const QString second = folder.filePath(QStringLiteral("tolv2.fdb"));
    tolvtest::copyDemoDatabase(second);
    tolvtest::runAsAdministrator(second, {QStringLiteral("create table SECOND_BASE (ID integer)")});
    folder.writeIni("[DB]\nPATH=tolvanix.fdb\nPATH2=tolv2.fdb\n[Backup]\nBackupDir=" + backup.toUtf8() +
                    "\ncheckYesterdayBackup=0\n");
    makeWindow();
    login();
    tolvtest::onModal<utl::TFKVLogin>(
        [](utl::TFKVLogin& f) { tolvtest::typeLogin(f, QStringLiteral("MANAGER")); });
    main->Relogin2ActExecute();
    ASSERT_TRUE(db().connected());
    ASSERT_TRUE(main->windowTitle().contains(QStringLiteral("[tolv2.fdb]")))
        << main->windowTitle().toStdString();
    EXPECT_TRUE(main->action(QStringLiteral("a_RunBackup"))->isVisible());

    const FixedClock clock(core::DateTime::encode(2026, 3, 2, 10, 15, 30));
    boxes.shown.clear();
    {
        ZipperAnswers zipper(Zip::Start);
        main->action(QStringLiteral("a_RunBackup"))->trigger();
        EXPECT_EQ(zipper.shown, 1);
    }
    const QString archive = backup + QStringLiteral("/tolv2_2026-03-02_10-15-30.zip");
    EXPECT_EQ(zipsIn(backup), QStringList{QFileInfo(archive).fileName()});
    EXPECT_EQ(boxes.texts(), QStringList{writtenText(second, archive)});
    // The archive holds the second database: its own table is there.
    QTemporaryDir out;
    EXPECT_EQ(tolvtest::unzip(archive, out.path()), QStringList{QStringLiteral("tolv2.fdb")});
    {
        fb::Database copy(out.filePath(QStringLiteral("tolv2.fdb")));
        copy.open();
        fb::Transaction t(&copy);
        fb::Statement q(&t);
        q.setSql(
            QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'SECOND_BASE'"));
        q.execute();
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    // The session goes on over the second database.
    EXPECT_TRUE(db().connected());
    EXPECT_EQ(db().databaseName(), second);
}

class MainBackupStartTest : public tolvtest::ProgramFixture {
protected:
    void SetUp() override {
        tolvtest::copyDemoDatabase(folder.filePath(QStringLiteral("tolvanix.fdb")));
        backup = folder.filePath(QStringLiteral("backup"));
        ASSERT_TRUE(QDir().mkdir(backup));
    }

    RecordedPowerOff powerOff;
    QString backup;
};

TEST_F(MainBackupStartTest, TheFirstShowAsksWhenNoArchiveOfTodayOrYesterdayExistsAndYesBacksUp) {
    const QString question = QStringLiteral(
        "Резервная копия базы данных не выполнена. \nВыполнить резервное копирование базы данных?");
    const QString earlier = QStringLiteral("tolvanix_2024-01-05_09-07-03.zip");
    struct Row {
        const char* name;
        core::DateTime today;
        bool dailyCheck;
        std::optional<ui::ModalResult> answer;  // none: not asked
        QStringList archivesAfter;
    };
    const Row rows[] = {
        {.name = "an archive of yesterday",
         .today = core::DateTime::encode(2024, 1, 6, 8, 30),
         .dailyCheck = true,
         .archivesAfter = {earlier}},
        {.name = "none since the day before yesterday, declined",
         .today = core::DateTime::encode(2024, 1, 7, 8, 30),
         .dailyCheck = true,
         .answer = ui::ModalResult::No,
         .archivesAfter = {earlier}},
        {.name = "the check switched off",
         .today = core::DateTime::encode(2024, 1, 7, 8, 30),
         .dailyCheck = false,
         .archivesAfter = {earlier}},
        {.name = "none since the day before yesterday, accepted",
         .today = core::DateTime::encode(2024, 1, 7, 8, 30),
         .dailyCheck = true,
         .answer = ui::ModalResult::Yes,
         .archivesAfter = {earlier, QStringLiteral("tolvanix_2024-01-07_08-30-00.zip")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(backup).removeRecursively();
        QDir().mkdir(backup);
        // An archive copied in by hand counts like one the program wrote.
        tolvtest::zipByHand(backup + u'/' + earlier);
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[Backup]\nBackupDir=" + backup.toUtf8() +
                        "\ncheckYesterdayBackup=" + (row.dailyCheck ? "1" : "0") + "\n");
        const FixedClock clock(row.today);
        boxes.shown.clear();
        boxes.answers.clear();
        if (row.answer) boxes.answers = {*row.answer};
        const bool backs = row.answer == ui::ModalResult::Yes;
        ZipperAnswers zipper(Zip::Start);
        tolvtest::onModal<utl::TFKVLogin>(
            [](utl::TFKVLogin& f) { tolvtest::typeLogin(f, QStringLiteral("MANAGER")); });
        bool shown = false;
        whenStarted([&](TFMain&) {
            shown = true;
            // The check and the backup ran before the window took events; the connection is open again.
            // Nothing here may raise: the window must close to end the start.
            EXPECT_EQ(zipper.shown, backs ? 1 : 0);
            if (backs) {
                EXPECT_TRUE(zipper.centreOffset);
                if (zipper.centreOffset) EXPECT_LE(zipper.centreOffset->manhattanLength(), 8);
            }
            const bool connected = TolvMain::getZarvelDb()->connected();
            EXPECT_TRUE(connected) << boxes.texts().join(u'|').toStdString();
            if (connected) EXPECT_GT(agentCount(), 0);
        });
        EXPECT_EQ(start(), 0);
        EXPECT_TRUE(shown);
        QStringList expected;
        if (row.answer) expected << question;
        if (backs)
            expected << writtenText(folder.filePath(QStringLiteral("tolvanix.fdb")),
                                    backup + QStringLiteral("/tolvanix_2024-01-07_08-30-00.zip"));
        EXPECT_EQ(boxes.texts(), expected);
        if (row.answer) {
            EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
            EXPECT_EQ(boxes.shown[0].buttons, ui::Button::Yes | ui::Button::No);
        }
        EXPECT_EQ(zipsIn(backup), row.archivesAfter);
    }
    EXPECT_EQ(powerOff.calls, 0);
}

}  // namespace
