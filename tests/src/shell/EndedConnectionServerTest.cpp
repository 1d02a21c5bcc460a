// The program as the cashier and as the manager on a private server whose connection goes under it (the
// owner's forced shutdown of the database, his end of the connections, the server's stop) while the backup
// runs, in a directory's save, deletion and search, in the branch directory's save, as a report is prepared,
// and idle: told once, in the interface language and in the words the program tells every connection gone
// in (what happened, what was not done, what to do), never in the engine's; the window it happened in closes
// without another box, nor does the main window reading the branches again after it tell one; and once the
// database is there again, the reconnect (F5) takes the program back to work without a word.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "Book.h"
#include "f_DirFilial.h"
#include "f_Main.h"
#include "kvF_Zipper.h"
#include "kv_Exception.h"
#include "kv_FbUtil.h"
#include "kv_settingsFile.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/HeldRelay.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"
#include "u_ContractDialogs.h"
#include "u_DeskWindows.h"
#include "u_TolvGlobal.h"
#include "u_filials.h"

namespace {

using tolvtest::PrivateServer;
using tolvtest::ServerEnd;
using Undone = TolvMain::TFMain::Undone;

// Where the program is when its connection goes; the branch directory is the manager's, and the main
// window reads the branches again once it closes.
enum class Place { Backup, DirectorySave, DirectoryDelete, DirectorySearch, BranchDirectory, Report, Idle };

// The logins the test makes on the server: the seed's manager and a cashier of the program's own.
const QString kCashier = QStringLiteral("KASSA1");
const QString kManager = QStringLiteral("MANAGER");

struct Case {
    Place place;
    ServerEnd way;
    // The cashier in Russian, the manager in Ukrainian, alternating over a place's ways.
    bool manager;
};

std::vector<Case> casesAt(Place place) {
    std::vector<Case> cases;
    bool manager = place == Place::DirectoryDelete || place == Place::Report || place == Place::Idle;
    for (const ServerEnd way :
         {ServerEnd::OwnerShuts, ServerEnd::OwnerEndsConnections, ServerEnd::ServerStops}) {
        cases.push_back({place, way, manager || place == Place::BranchDirectory});
        manager = !manager;
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(tolvtest::serverEndName(info.param.way)) +
           (info.param.manager ? "Manager" : "Cashier");
}

// Opens the paths the shell's own windows open (the finished report) nowhere.
struct NoDesktop {
    os::OpenHandler previous = os::setOpenHandler([](const QString&) { return true; });
    ~NoDesktop() { os::setOpenHandler(previous); }
};

class EndedConnectionServerTest : public tolvtest::MainWindowFixture,
                                  public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        password = PrivateServer::newPassword();
        // The cashier may run the period report of services.
        url = tolvtest::demoOnServer(server, folder.path(), {kCashier, kManager}, password,
                                     {QStringLiteral("update or insert into INI (SECTION, NAME, VAL) values "
                                                     "('PERMISSION', 'CanAgentMakeAddServicesRep', '1') "
                                                     "matching (SECTION, NAME)")});
        ASSERT_TRUE(backup.isValid());
        // The program reaches the server through a relay, which holds the backup's stream for its end.
        ASSERT_NE(relay.port(), 0);
        programUrl = relay.host() + url.mid(url.indexOf(u':'));
        folder.writeIni("[DB]\nPATH=" + programUrl.toUtf8() + "\n[FISCAL_MARIYA]\nFRisEnabled=0\n");
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("out"))));
        // The library's messages beside the program, as installed: the backup's come from them.
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kvlib.msg"),
                                folder.filePath(QStringLiteral("kvlib.msg"))));
        utl::KVException::forgetMsgFile();
        // The workbook of the period report beside the program.
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("reports"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLV_REPORT_TEMPLATES "/addServicesRep.xlsx"),
                                folder.filePath(QStringLiteral("reports/addServicesRep.xlsx"))));
        makeWindow();
        // The folders as the settings file keeps them: the program's folder may have any letters in its name.
        utl::SettingsFile::writeString(QStringLiteral("Backup"), QStringLiteral("BackupDir"), backupFolder());
        utl::SettingsFile::writeString(QStringLiteral("WordReports"), QStringLiteral("PATH"),
                                       folder.filePath(QStringLiteral("out")));
        TolvMain::installDeskWindows();
        // SYSDBA's password, typed at an earlier backup of the session.
        udb::sessionSysdbaPassword() = PrivateServer::sysdbaPassword();
        const Case& c = GetParam();
        TolvGlobal::applyInterfaceLanguage(c.manager ? ui::kLanguageUkrainian : ui::kLanguageRussian);
        ASSERT_TRUE(main->loginDialog.checkUser(c.manager ? kManager : kCashier, password));
        main->applyRights();
        main->createGlobalLists();
        main->createDocumentEvents(false);
        main->openContractList();
        // Idle: the current contract's debt, worked out a moment after the list shows it, is done.
        const auto* debt = main->findChild<QTimer*>(QStringLiteral("timeForCalcPercents"));
        ASSERT_TRUE(QTest::qWaitFor([debt] { return !debt || !debt->isActive(); }, 300000));
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
        // The folder goes with the test.
        utl::KVException::forgetMsgFile();
        udb::sessionSysdbaPassword().clear();
        ReportSys::ReportSystem::releaseInstance();
        TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian);
    }

    QString backupFolder() const { return backup.path(); }
    void end() { tolvtest::endConnections(GetParam().way, url, server); }
    // The database there again: online after its owner's shutdown, the server started again after its stop.
    void bringBack() {
        tolvtest::bringOnline(url, server);
        if (!server.started()) {
            EXPECT_TRUE(server.restart()) << server.error().toStdString();
        }
    }
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        ASSERT_TRUE(a->isVisible()) << name;
        a->setEnabled(true);
        a->trigger();
    }

    // The directory of pledged items' names, which the cashier edits as the manager does (its search reads
    // the list anew): the action runs with the form shown, the connection going where the action says; Cancel
    // closes it then, without a word.
    void inDirectory(const std::function<void(ufb::TBookForm&)>& action) {
        bool shown = false;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            shown = true;
            action(form);
            toldBeforeCancel = boxes.texts();
            boxes.shown.clear();
            if (form.isVisible()) form.bt_Cancel->click();
            closedByCancel = !form.isVisible();
        });
        trigger("A_SubectsBook");
        EXPECT_TRUE(shown);
    }

    // What the user did at the place, the connection going meanwhile; what was told by then.
    void actAt(Place place) {
        switch (place) {
            case Place::Backup: {
                // Once the copy has begun (a twentieth of its stream came), the connection goes, the rest of
                // the stream still to come.
                relay.holdAfter(64 * 1024, [this] { end(); });
                tolvtest::onModal<TFZipper>([](TFZipper& window) { window.bt_Start->click(); });
                trigger("a_RunBackup");
                // The end ran to its end before the backup met it.
                EXPECT_TRUE(relay.held());
                break;
            }
            case Place::DirectorySave:
                inDirectory([this](ufb::TBookForm& form) {
                    data::Dataset& ds = *form.DataSource1.dataSet();
                    ds.first();
                    ds.edit();
                    ds.fieldByName(QStringLiteral("S_NAME")).setValue(QStringLiteral("Годинник"));
                    end();
                    form.btn_OK->click();
                });
                break;
            case Place::DirectoryDelete:
                inDirectory([this](ufb::TBookForm& form) {
                    form.DBGrid1->setFocus();
                    end();
                    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
                });
                break;
            case Place::DirectorySearch:
                inDirectory([this](ufb::TBookForm& form) {
                    end();
                    QTest::keyClicks(form.FieldValueEdit, QStringLiteral("A"));
                });
                break;
            case Place::BranchDirectory: {
                bool shown = false;
                tolvtest::onModal<TolvMain::TFDirFilial>([&](TolvMain::TFDirFilial& form) {
                    shown = true;
                    data::Dataset& ds = *form.filials().getDataSet();
                    ds.first();
                    ds.edit();
                    ds.fieldByName(QStringLiteral("NAME")).setValue(QStringLiteral("Філія Тест"));
                    end();
                    form.b_Ok->click();
                    toldBeforeCancel = boxes.texts();
                    boxes.shown.clear();
                    if (form.isVisible()) form.Button2->click();
                    closedByCancel = !form.isVisible();
                });
                trigger("a_DirFilial");
                EXPECT_TRUE(shown);
                break;
            }
            case Place::Report: {
                const NoDesktop desktop;
                TolvMain::contractDialogs().choosePeriod = [this](QString, core::DateTime day) {
                    // The period is chosen: the report is prepared as the connection goes.
                    end();
                    return std::optional<TolvMain::ChosenPeriod>(TolvMain::ChosenPeriod{day, day, 0});
                };
                trigger("a_AddServiceRep");
                break;
            }
            case Place::Idle:
                end();
                // Whatever waits for the event loop runs, and tells nothing: nobody asked for anything.
                QCoreApplication::processEvents();
                EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
                // The user's next action meets it.
                main->bt_Search->click();
                break;
        }
    }

    PrivateServer server;
    tolvtest::HeldRelay relay{server.port()};
    // Plain ASCII, whatever the application's name: the engines turn a file name into the system's encoding,
    // which need not hold other letters.
    QTemporaryDir backup{QDir::tempPath() + QStringLiteral("/tolv-backup-XXXXXX")};
    // The database on the server, as its owner reaches it; as the program reaches it, through the relay.
    QString url;
    QString programUrl;
    QString password;
    QStringList toldBeforeCancel;
    bool closedByCancel = false;
};

TEST_P(EndedConnectionServerTest, ToldOnceInTheProgramsWordsThenBackToWorkAfterTheReconnect) {
    const Case& c = GetParam();
    boxes.shown.clear();
    actAt(c.place);
    const bool directory = c.place == Place::DirectorySave || c.place == Place::DirectoryDelete ||
                           c.place == Place::DirectorySearch || c.place == Place::BranchDirectory;
    const QStringList told = directory ? toldBeforeCancel : boxes.texts();
    const QString words =
        main->connectionEndedText(programUrl, c.place == Place::Backup ? Undone::Backup : Undone::Saved);
    EXPECT_TRUE(words.contains(c.manager ? QStringLiteral("перервано") : QStringLiteral("прервано")));
    if (c.place == Place::Backup) {
        // The progress window's own word that no archive was written, then the connection's.
        ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].startsWith(utl::KVException(QStringLiteral("Zipper"), 3).message()))
            << told[0].toStdString();
        EXPECT_EQ(told[1], words);
        EXPECT_TRUE(words.contains(c.manager ? QStringLiteral("Резервну копію не створено")
                                             : QStringLiteral("Резервная копия не создана")));
        // Nothing of the backup stays.
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    } else if (c.place == Place::DirectoryDelete) {
        // The grid's own question whether to delete the row, answered yes, then the connection's words.
        ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
        EXPECT_EQ(told[1], words);
    } else {
        EXPECT_EQ(told, QStringList{words});
    }
    if (directory) {
        EXPECT_TRUE(boxes.shown.empty()) << "Cancel: " << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(closedByCancel);
    }

    // Back to work once the database is there again: the reconnect says nothing, and the lists are made.
    bringBack();
    boxes.shown.clear();
    main->ReconnectActExecute();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(TolvMain::globalVersionConfig());
    main->bt_Search->click();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backup, EndedConnectionServerTest, ::testing::ValuesIn(casesAt(Place::Backup)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(DirectorySave, EndedConnectionServerTest,
                         ::testing::ValuesIn(casesAt(Place::DirectorySave)), caseName);
INSTANTIATE_TEST_SUITE_P(DirectoryDelete, EndedConnectionServerTest,
                         ::testing::ValuesIn(casesAt(Place::DirectoryDelete)), caseName);
INSTANTIATE_TEST_SUITE_P(DirectorySearch, EndedConnectionServerTest,
                         ::testing::ValuesIn(casesAt(Place::DirectorySearch)), caseName);
INSTANTIATE_TEST_SUITE_P(BranchDirectory, EndedConnectionServerTest,
                         ::testing::ValuesIn(casesAt(Place::BranchDirectory)), caseName);
INSTANTIATE_TEST_SUITE_P(Report, EndedConnectionServerTest, ::testing::ValuesIn(casesAt(Place::Report)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Idle, EndedConnectionServerTest, ::testing::ValuesIn(casesAt(Place::Idle)),
                         caseName);

}  // namespace
