// A cashier's program connected to a private server whose connection goes under it (the owner's shutdown of
// the database, his end of the connection, the server's stop): the save it ends is told in the interface
// language, saying that nothing of it was saved, once, never in the engine's words, and nothing of it is
// stored; the reconnect that follows tells what it finds in words too. Told to end once its connection is
// gone, the program ends without a box.

#include <gtest/gtest.h>

#include <signal.h>

#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "PenaltyOperationEdit.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kv_FbQueryGod.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"
#include "u_DeskWindows.h"
#include "u_TolvGlobal.h"

namespace {

using tolvtest::PrivateServer;

using tolvtest::gfix;
using tolvtest::ServerEnd;

// The owner's look at the database: the first column of the statement's first row.
QString ownersLook(const QString& url, const QString& sql) {
    return tolvtest::asOwner(url, sql);
}

// How the connection goes, the interface language of the case, and what the reconnect after it says (empty:
// it connects again).
struct Way {
    const char* name;
    int language;
    ServerEnd way;
    const char* reconnect;
    void end(const QString& url, PrivateServer& server) const { tolvtest::endConnections(way, url, server); }
};

const Way kWays[] = {
    {tolvtest::serverEndName(ServerEnd::OwnerShuts), ui::kLanguageRussian, ServerEnd::OwnerShuts,
     "закрыта её владельцем для обслуживания"},
    {tolvtest::serverEndName(ServerEnd::OwnerEndsConnections), ui::kLanguageUkrainian,
     ServerEnd::OwnerEndsConnections, ""},
    {tolvtest::serverEndName(ServerEnd::ServerStops), ui::kLanguageRussian, ServerEnd::ServerStops,
     "Невозможно получить доступ к файлу базы данных"},
};

class ConnectionLostServerTest : public tolvtest::MainWindowFixture,
                                 public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        const QString password = PrivateServer::newPassword();
        url = tolvtest::demoOnServer(server, folder.path(), {QStringLiteral("KASSA1")}, password);
        folder.writeIni("[DB]\nPATH=" + url.toUtf8() + "\n[FISCAL_MARIYA]\nFRisEnabled=0\n");
        makeWindow();
        previousTerminate = ui::setTerminateHook([this] { ++terminations; });
        TolvMain::installDeskWindows();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("KASSA1"), password));
        main->applyRights();
        main->createGlobalLists();
        main->createDocumentEvents(false);
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
        ReportSys::ReportSystem::releaseInstance();
        ui::setTerminateHook(std::move(previousTerminate));
        TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian);
    }
    // A payment of 100.00 typed into the operation dialog of the contract; the connection goes just before
    // its OK. The dialog is left with Cancel once the save was told.
    void payAfter(int contract, const std::function<void()>& end) {
        main->reloadAtContract(contract);
        bool shown = false;
        tolvtest::onModal<TAddPenaltyOpForm>([&](TAddPenaltyOpForm& form) {
            shown = true;
            form.SumEdit->setValue(100);
            end();
            form.AddBtn->click();
            if (form.isVisible()) form.CancelBtn->click();
        });
        QAction* add = main->action(QStringLiteral("AddOpAct"));
        add->setEnabled(true);
        add->trigger();
        EXPECT_TRUE(shown);
    }

    PrivateServer server;
    QString url;
    ui::TerminateHook previousTerminate;
    int terminations = 0;
};

TEST_P(ConnectionLostServerTest, TheSaveItEndsIsToldInWordsWithNothingSaved) {
    const Way& way = GetParam();
    TolvGlobal::applyInterfaceLanguage(way.language);
    const QString contract = ownersLook(
        url, QStringLiteral("select min(CONTRACT_ID) from PENALTY_CONTRACTS where CONTRACT_STATE = 0"));
    const QString operations =
        QStringLiteral("select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = ") + contract;
    const QString before = ownersLook(url, operations);
    boxes.shown.clear();
    payAfter(contract.toInt(), [&] { way.end(url, server); });
    // Told once, in the interface language, naming the database; the transactions of the dialog and the
    // lists let go after it add nothing.
    const QString told = main->connectionEndedText(url);
    EXPECT_EQ(boxes.texts(), QStringList{told});
    EXPECT_TRUE(told.contains(way.language == ui::kLanguageRussian ? QStringLiteral("ничего не сохранило")
                                                                   : QStringLiteral("нічого не зберегла")))
        << told.toStdString();

    // The reconnect after it: a database shut or a server gone is told in words and a new login offered
    // (cancelled: the program ends); after an ended connection alone the program connects again.
    boxes.shown.clear();
    bool loginOffered = false;
    if (*way.reconnect) {
        tolvtest::onModal<utl::TFKVLogin>([&](utl::TFKVLogin& f) {
            loginOffered = true;
            f.bt_Cancel->click();
        });
    }
    main->ReconnectActExecute();
    EXPECT_EQ(loginOffered, *way.reconnect != 0);
    if (*way.reconnect) {
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromUtf8(way.reconnect)))
            << boxes.shown[0].text.toStdString();
        EXPECT_EQ(terminations, 1);
    } else {
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(TolvMain::globalVersionConfig());
    }
    // Nothing of the save was stored: the owner reads the file itself where the server is gone.
    if (server.started()) gfix(url, {QStringLiteral("-online")});
    EXPECT_EQ(ownersLook(server.started() ? url : url.section(u':', 1), operations), before);
}

// After the told save the dialog stays open as the user reads its words, its window drawn and its grids
// asked for their rows again; then its Cancel, the lists' refresh («Искать»): each action that meets the
// gone connection is told in the interface language, never in the engine's words.
TEST_P(ConnectionLostServerTest, EachWindowAfterItTellsItInWords) {
    const Way& way = GetParam();
    TolvGlobal::applyInterfaceLanguage(way.language);
    const int contract = ownersLook(url, QStringLiteral("select min(CONTRACT_ID) from PENALTY_CONTRACTS "
                                                        "where CONTRACT_STATE = 0"))
                             .toInt();
    const QString told = main->connectionEndedText(url);
    const auto ownWords = [&] {
        for (const auto& box : boxes.shown) {
            if (box.text != told) return false;
        }
        return true;
    };
    main->reloadAtContract(contract);
    boxes.shown.clear();
    bool shown = false;
    QStringList afterTheSave;
    tolvtest::onModal<TAddPenaltyOpForm>([&](TAddPenaltyOpForm& form) {
        shown = true;
        form.SumEdit->setValue(100);
        way.end(url, server);
        form.AddBtn->click();
        afterTheSave = boxes.texts();
        ASSERT_TRUE(form.isVisible());
        form.repaint();
        QCoreApplication::processEvents();
        boxes.shown.clear();
        form.CancelBtn->click();
    });
    QAction* add = main->action(QStringLiteral("AddOpAct"));
    add->setEnabled(true);
    add->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(afterTheSave, QStringList{told});
    EXPECT_TRUE(ownWords()) << "Cancel: " << boxes.texts().join(u'|').toStdString();
    // Cancel asks nothing more of the gone connection: nothing to tell.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();

    boxes.shown.clear();
    main->bt_Search->click();
    EXPECT_EQ(boxes.texts(), QStringList{told}) << "the lists' refresh";
    if (server.started()) gfix(url, {QStringLiteral("-online")});
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ConnectionLostServerTest, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param.name);
                         });

// The whole program, from its entry routine, logged in as the cashier or the manager on the private server;
// the connection goes under it while its main window is up, then the program is told to end: by the
// window's close or by SIGTERM from outside. It ends as told, without a box: nobody may be there to answer
// one, and nothing is lost that the gone connection had not lost already.
struct Ending {
    const char* name;
    const Way* way;
    int signal;  // 0: the main window is closed
    int status;  // what the entry routine returns
    const char* login = "KASSA1";
};

const Ending kEndings[] = {
    {"TheOwnerShutsItThenTheWindowCloses", &kWays[0], 0, 0},
    {"TheOwnerShutsItThenSigterm", &kWays[0], SIGTERM, 128 + SIGTERM},
    {"TheOwnerEndsItThenSigterm", &kWays[1], SIGTERM, 128 + SIGTERM},
    {"TheServerStopsThenTheWindowCloses", &kWays[2], 0, 0},
    {"TheServerStopsThenSigterm", &kWays[2], SIGTERM, 128 + SIGTERM},
    {"TheManagersOwnerShutsItThenSigterm", &kWays[0], SIGTERM, 128 + SIGTERM, "MANAGER"},
    {"TheManagersOwnerEndsItThenTheWindowCloses", &kWays[1], 0, 0, "MANAGER"},
    {"TheManagersServerStopsThenSigterm", &kWays[2], SIGTERM, 128 + SIGTERM, "MANAGER"},
};

class ProgramEndServerTest : public tolvtest::ProgramFixture, public ::testing::WithParamInterface<Ending> {};

TEST_P(ProgramEndServerTest, TheProgramEndsWithoutABox) {
    const Ending& ending = GetParam();
    PrivateServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString password = PrivateServer::newPassword();
    // The seed's manager is the program's, as the cashier is.
    const QString url =
        tolvtest::demoOnServer(server, folder.path(), {QString::fromLatin1(ending.login)}, password);
    folder.writeIni("[DB]\nPATH=" + url.toUtf8() + "\n[FISCAL_MARIYA]\nFRisEnabled=0\n");
    tolvtest::onModal<utl::TFKVLogin>([&](utl::TFKVLogin& f) {
        f.e_Pass->setText(password);
        tolvtest::typeLogin(f, QString::fromLatin1(ending.login));
    });
    bool listed = false;
    QStringList beforeTheEnd;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        if (!TolvMain::FMain || !TolvMain::FMain->isVisible()) return;
        // Idle: the current contract's debt, worked out a moment after the list shows it, is done.
        const auto* debt = TolvMain::FMain->findChild<QTimer*>(QStringLiteral("timeForCalcPercents"));
        if (debt && debt->isActive()) return;
        timer->stop();
        timer->deleteLater();
        listed = TolvMain::globalVersionConfig() != nullptr;
        beforeTheEnd = boxes.texts();
        ending.way->end(url, server);
        if (ending.signal != 0)
            ::raise(ending.signal);
        else
            TolvMain::FMain->close();
    });
    timer->start();
    EXPECT_EQ(start(), ending.status);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(beforeTheEnd.isEmpty()) << beforeTheEnd.join(u'|').toStdString();
    // Not one box from the end of the connection on: the scripted boxes answer nothing here.
    EXPECT_EQ(boxes.texts(), beforeTheEnd) << boxes.texts().join(u'|').toStdString();
    if (server.started()) gfix(url, {QStringLiteral("-online")});
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, ProgramEndServerTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
