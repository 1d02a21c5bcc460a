#pragma once
// The program's own folder for a test: a program file name and its version, "db.ini" and database files
// beside it, a per-user folder of its own, and scripted boxes. The demo database is built once per test
// program and copied for every test that needs one.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MainData.h"
#include "WinMain.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kv_ReportSystem.h"

#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/os/Program.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "u_TolvGlobal.h"

namespace tolvtest {

// A copy of the demo database (built once for every test program) at the path.
inline void copyDemoDatabase(const QString& path) {
    ASSERT_NO_THROW(TestDatabase::copyPrepared(path, true));
}

// Every reason code the cashier's rules refuse with (AGENT_REFUSED 'CODE: ...'), read from the rules'
// files: a raise in a trigger, a freeze's refusal in the list and the list's generated refusals. The
// rules' own slips, which stop their upgrade and no cashier meets, are left out.
inline QSet<QString> rulesRefusalCodes() {
    QSet<QString> codes;
    static const QRegularExpression raised(QStringLiteral("'([A-Z_]+): "));
    const QDir rules(TestDatabase::sourceDir() + QStringLiteral("/db/rules"));
    for (const QString& name : rules.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        QFile f(rules.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const auto& m : raised.globalMatch(QString::fromUtf8(f.readAll()))) codes << m.captured(1);
    }
    codes.remove(QStringLiteral("RULES"));
    return codes;
}

// A copy of the demo database in the private server's folder, made through the folder given, with a server
// user of each login (all with the password) and the statements given run by its owner; its name for the
// server.
inline QString demoOnServer(const PrivateServer& server, const QString& folder, const QStringList& logins,
                            const QString& password, const QStringList& statements = {}) {
    const QString prepared = folder + QStringLiteral("/prepared.fdb");
    copyDemoDatabase(prepared);
    const QString url = server.placeDatabase(prepared, QStringLiteral("tolvanix.fdb"));
    QStringList script;
    for (const QString& login : logins)
        script << QStringLiteral("create user %1 password '%2'").arg(login, password);
    script << statements;
    fb::Database db(url);
    db.setPassword(PrivateServer::sysdbaPassword());
    db.open();
    fb::runScript(db, script.join(QStringLiteral(";\n")) + u';');
    db.close();
    return url;
}

// Runs statements on the database file as the administrator, committed, before the program opens it.
inline void runAsAdministrator(const QString& path, const QStringList& statements) {
    fb::Database db(path);
    db.open();
    fb::runScript(db, statements.join(QStringLiteral(";\n")) + u';');
    db.close();
}

// Runs the action once the main window is visible, then closes it (ending the message loop).
inline void onMainWindow(std::function<void(TolvMain::TFMain&)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (!TolvMain::FMain || !TolvMain::FMain->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(*TolvMain::FMain);
        TolvMain::FMain->close();
    });
    timer->start();
}

// Starts the program as its entry routine does, without the splash's least showing time; returns its exit
// code.
inline int startProgram() {
    TolvMain::StartOptions options;
    options.splashMinimumMs = 0;
    return TolvMain::WinMain(options);
}

inline void typeLogin(utl::TFKVLogin& f, const QString& login) {
    f.e_Name->setText(login);
    f.e_Pass->setFocus();
    QTest::keyClick(f.e_Pass, Qt::Key_Return);
}

// The program file is of this build: every way the window comes to a database checks the database's
// version against it.
class ProgramFolder {
public:
    ProgramFolder() {
        os::setProgramFile(dir_.filePath(QStringLiteral("tolvanix")));
        QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    }
    ~ProgramFolder() {
        // What was read from this folder goes with it, as at the program's end: the document system
        // would otherwise write its settings into a folder no longer there.
        ReportSys::ReportSystem::releaseInstance();
        utl::SettingsFile::reset();
        os::setProgramFile(QString());
        QCoreApplication::setApplicationVersion(QString());
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // The daily backup check stays off unless the content has a [Backup] section of its own: its
    // question would otherwise come at every start. So does the first-run language wizard without a
    // [LANG_MASTER] section.
    void writeIni(const QByteArray& content) const {
        QFile ini(filePath(QStringLiteral("db.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(content);
        if (!content.contains("[Backup]")) ini.write("\n[Backup]\ncheckYesterdayBackup=0\n");
        if (!content.contains("[LANG_MASTER]")) ini.write("\n[LANG_MASTER]\nis_showed_once=1\n");
    }
    // The demo database as "tolvanix.fdb" and a "db.ini" whose PATH names it relative to the folder.
    void withDemoDatabase() const {
        copyDemoDatabase(filePath(QStringLiteral("tolvanix.fdb")));
        writeIni("[DB]\nPATH=tolvanix.fdb\n");
    }

private:
    QTemporaryDir dir_;
};

// The program's folder and the user's, with scripted boxes: for a test of the program's start or of its
// main window.
class ProgramFixture : public ::testing::Test {
protected:
    static int start() { return startProgram(); }

    ScopedUserIni user;
    ProgramFolder folder;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

// A main window over the program folder without its start: the tests log in and make the lists
// themselves. makeWindow once the folder holds its "db.ini".
class MainWindowFixture : public ProgramFixture {
protected:
    void makeWindow() {
        TolvGlobal::initSettingsFile();
        data = std::make_unique<TolvMain::TMainDataMod>();
        main = std::make_unique<TolvMain::TFMain>();
    }
    void TearDown() override {
        if (main) main->freeGlobalLists();
        main.reset();
        data.reset();
    }

    std::unique_ptr<TolvMain::TMainDataMod> data;
    std::unique_ptr<TolvMain::TFMain> main;
};

}  // namespace tolvtest
