// The login check of the main window on the embedded engine: the data module's connection, the role
// chosen, the refusals, the connection errors and the hourglass.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "MainData.h"
#include "U_LoggedUser.h"
#include "f_Main.h"
#include "kv_MainDb.h"
#include "platform/fb/Error.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/ErrorText.h"
#include "u_TolvGlobal.h"

namespace {

using TolvMain::TFMain;
using TolvMain::TMainDataMod;

// Counts the hourglass and notes its depth whenever a box shows.
class CountingCursor : public ui::BusyCursor {
public:
    // Two counters are kept because depth comes back to 0 after a matched push and pop, while
    // pushes only grows: together they tell an hourglass shown and taken down from one never
    // shown.
    void push() override {
        ++depth;
        ++pushes;
    }
    void pop() override { --depth; }
    int depth = 0;
    int pushes = 0;
};

class DepthDialogs : public ui::ScriptedDialogs {
public:
    // The cursor is held by reference and read at each box, so it has to outlive this object; the
    // fixture declares it first for that reason.
    explicit DepthDialogs(const CountingCursor& cursor) : cursor_(cursor) {}
    ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                            const QString& caption) override {
        // The depth is noted before the scripted answer is given, so it is the one in force as the
        // box opens: 1 means one push not yet popped.
        depths.push_back(cursor_.depth);
        return ScriptedDialogs::message(text, type, buttons, caption);
    }
    std::vector<int> depths;

private:
    const CountingCursor& cursor_;
};

class LoginCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The busy cursor is global state. The one in force is remembered here, since TearDown has
        // to put it back before the fixture's own cursor is destroyed.
        savedCursor_ = &ui::busyCursor();
        ui::setBusyCursor(&cursor);
        // The demo database and the settings come before the data module and the window, so both
        // are built over this test's folder.
        folder.withDemoDatabase();
        TolvGlobal::initSettingsFile();
        data = std::make_unique<TMainDataMod>();
        main = std::make_unique<TFMain>();
    }
    void TearDown() override {
        // The window goes before the data module, the reverse of their creation, and both go while
        // the counting cursor is still installed.
        main.reset();
        data.reset();
        ui::setBusyCursor(savedCursor_);
    }
    fb::Database& db() { return data->ZarvelDb; }

    tolvtest::ScopedUserIni user;
    tolvtest::ProgramFolder folder;
    // The order of these three members matters: boxes refers to cursor, and scoped points to
    // boxes. Destruction runs backwards, so the scripted dialogs are released before the objects
    // they use.
    CountingCursor cursor;
    DepthDialogs boxes{cursor};
    ui::ScopedDialogs scoped{&boxes};
    std::unique_ptr<TMainDataMod> data;
    std::unique_ptr<TFMain> main;
    ui::BusyCursor* savedCursor_ = nullptr;
};

// After SetUp the connection already names its database file but has not been opened, and the
// global accessors lead to the data module's own objects.
TEST_F(LoginCheckTest, BeforeLoginTheConnectionHoldsNoCredentialAndIsClosed) {
    EXPECT_FALSE(db().connected());
    EXPECT_TRUE(db().userName().isEmpty());
    EXPECT_TRUE(db().password().isEmpty());
    EXPECT_TRUE(db().role().isEmpty());
    EXPECT_EQ(TolvMain::getZarvelDb(), &db());
    EXPECT_EQ(TolvMain::getChangeTransact(), &data->ChangeTransact);
    EXPECT_EQ(db().databaseName(), folder.filePath(QStringLiteral("tolvanix.fdb")));
    EXPECT_TRUE(TolvMain::VuxSecur::getLogin().isEmpty());
    EXPECT_FALSE(TolvMain::VuxSecur::isMaster());
}

TEST_F(LoginCheckTest, RolesOnTheEmbeddedEngine) {
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into AGENTS (AGENT_NAME, AGENT_LOGIN, GROUP_ID, KASSIR_ID) "
                        "values ('Касир', 'CASHIER', 0, '7')"),
         QStringLiteral("grant AGENTROLE to CASHIER"),
         QStringLiteral("insert into AGENTS (AGENT_NAME, AGENT_LOGIN, GROUP_ID, KASSIR_ID) "
                        "values ('Без ролі', 'NOROLE', 0, '8')")});
    db().close();

    // The embedded engine does not verify passwords, so "any" here and the empty ones below both
    // connect. The login is kept as typed, in lower case, and still gets the master role.
    EXPECT_TRUE(main->checkUser(QStringLiteral("manager"), QStringLiteral("any")));
    EXPECT_TRUE(db().connected());
    EXPECT_EQ(db().userName(), QStringLiteral("manager"));
    EXPECT_EQ(db().role(), QStringLiteral("MASTERROLE"));
    EXPECT_EQ(main->loginRole(), QStringLiteral("MASTERROLE"));

    // There is no close between the two logins: the check itself replaces the manager's session,
    // and the role is chosen afresh instead of staying MASTERROLE.
    EXPECT_TRUE(main->checkUser(QStringLiteral("CASHIER"), QString()));
    EXPECT_EQ(db().role(), QStringLiteral("AGENTROLE"));
    EXPECT_EQ(main->loginRole(), QStringLiteral("AGENTROLE"));

    // A user of no role connects with AGENTROLE too, and the server decides what it may read: here not
    // the users table, so the check fails with the server's error and the connection closes.
    const QString error = tolvtest::errorText([&] { main->checkUser(QStringLiteral("NOROLE"), QString()); });
    EXPECT_EQ(db().role(), QStringLiteral("AGENTROLE"));
    EXPECT_TRUE(error.contains(QStringLiteral("AGENTS"))) << error.toStdString();
    EXPECT_FALSE(db().connected());
    // The server's error reaches the caller as an exception, whose text errorText collected above,
    // so no box may show as well.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(LoginRoleWalk, ChoosesMasterRoleOnlyForItsExactName) {
    struct Case {
        QStringList rows;
        QString role;
    };
    // Trailing blanks, such as a fixed-width column returns, are ignored, but case and the rest of
    // the name count: "masterrole" and "MASTERROLE2" both fall back to AGENTROLE, as does an empty
    // list.
    const std::vector<Case> cases = {
        {{}, QStringLiteral("AGENTROLE")},
        {{QStringLiteral("AGENTROLE")}, QStringLiteral("AGENTROLE")},
        {{QStringLiteral("AGENTROLE"), QStringLiteral("MASTERROLE")}, QStringLiteral("MASTERROLE")},
        {{QStringLiteral("MASTERROLE                      ")}, QStringLiteral("MASTERROLE")},
        {{QStringLiteral("masterrole")}, QStringLiteral("AGENTROLE")},
        {{QStringLiteral("MASTERROLE2")}, QStringLiteral("AGENTROLE")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFMain::chooseRole(c.rows), c.role) << c.rows.join(u',').toStdString();
}

TEST_F(LoginCheckTest, SysdbaAndUnknownLoginsAreRefusedAndTheConnectionClosed) {
    // A server user of the agents' role whose AGENTS row is gone.
    tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")),
                                 {QStringLiteral("grant AGENTROLE to STRANGER")});
    db().close();
    // A refusal takes one of two forms: this login, refused in lower case too, gives a box and
    // false, while STRANGER below connects and then raises an error because no agent row matches.
    EXPECT_FALSE(main->checkUser(QStringLiteral("sysdba"), QStringLiteral("x")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Имя пользователя или пароль указаны неверно")});
    EXPECT_FALSE(db().connected());

    EXPECT_EQ(tolvtest::errorText([&] { main->checkUser(QStringLiteral("STRANGER"), QString()); }),
              QStringLiteral("Агент с таким именем не найден в базе данных"));
    EXPECT_FALSE(db().connected());
    // Nothing of a refused login may remain as the current role or user.
    EXPECT_TRUE(main->loginRole().isEmpty());
    EXPECT_TRUE(main->loginDialog.login.isEmpty());
}

TEST_F(LoginCheckTest, TheHourglassShowsOnEveryPath) {
    const std::vector<std::function<void()>> paths = {
        [&] { main->checkUser(QStringLiteral("MANAGER"), QString()); },
        [&] { main->checkUser(QStringLiteral("SYSDBA"), QString()); },
        [&] { main->checkUser(QStringLiteral("NOROLE"), QString()); },
        [&] {
            // The connection is closed before its file name changes, so the check has to open the
            // missing file.
            db().close();
            db().setDatabaseName(folder.filePath(QStringLiteral("missing.fdb")));
            main->checkUser(QStringLiteral("MANAGER"), QString());
        },
    };
    for (const auto& path : paths) {
        const int before = cursor.pushes;
        // errorText takes in whatever a path raises, so the NOROLE error does not end the loop and
        // the depth can be checked after an exception too.
        tolvtest::errorText(path);
        EXPECT_EQ(cursor.pushes, before + 1);
        EXPECT_EQ(cursor.depth, 0);
    }
    // Every box of the check showed under the hourglass.
    ASSERT_EQ(boxes.depths.size(), 2u);
    // The two boxes come from the SYSDBA refusal and the missing file; the successful login shows
    // none, and the NOROLE error is raised instead.
    for (int d : boxes.depths) EXPECT_EQ(d, 1);
}

// A port on the loopback interface that nothing listens on.
quint16 closedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Its number must be read before close(), because a
    // server that is not listening reports 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(LoginCheckTest, ConnectionErrorsShowThePathAdviceAndRereadThePath) {
    struct Case {
        QByteArray path;
        long code;
    };
    // A local file that does not exist gives the I/O error; the host/port:path form goes over the
    // network, where the closed port gives the network error.
    const std::vector<Case> cases = {
        {"missing.fdb", fb::gds::IoError},
        {"127.0.0.1/" + QByteArray::number(closedPort()) + ":/nowhere/x.fdb", fb::gds::NetworkError},
    };
    int hookRuns = 0;
    // The hook is static and captures this test's locals by reference, so it has to be cleared at
    // the end, before they go out of scope.
    TFMain::setDbPathSettingsHook([&] {
        ++hookRuns;
        // The user corrects the path in the settings dialog.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n");
    });
    for (const Case& c : cases) {
        boxes.shown.clear();
        folder.writeIni("[DB]\nPATH=" + c.path + "\n");
        main->setDatabasePath(QStringLiteral("PATH"));
        // The name is taken before the login attempt, because the hook corrects the path during it
        // and the message must name the path that failed.
        const QString name = db().databaseName();
        EXPECT_FALSE(main->checkUser(QStringLiteral("MANAGER"), QString()));
        ASSERT_EQ(boxes.shown.size(), 1u) << c.path.constData();
        const QString prefix = main->connectErrorText(c.code, name, QString());
        const QString text = boxes.shown[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Невозможно получить доступ к файлу базы данных ") + name +
                                    QStringLiteral("\nПроверьте правильность пути к базе\n\nОшибка: ")))
            << text.toStdString();
        // The prefix is composed with an empty server text, so a longer message shows that the
        // server's own words follow it.
        EXPECT_GT(text.size(), prefix.size());
        EXPECT_FALSE(text.contains(QStringLiteral("SERVER_COMP")));
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        // The corrected path is taken, and the next try logs in.
        EXPECT_EQ(db().databaseName(), folder.filePath(QStringLiteral("tolvanix.fdb")));
        EXPECT_TRUE(main->checkUser(QStringLiteral("MANAGER"), QString()));
    }
    // One run for each failed login; the successful retries do not call the hook.
    EXPECT_EQ(hookRuns, 2);
    TFMain::setDbPathSettingsHook({});
}

TEST_F(LoginCheckTest, MessageCompositionAddsTheAdviceForAnUnavailableDatabase) {
    const QString head = QStringLiteral(
        "Невозможно получить доступ к файлу базы данных srv:/db.fdb"
        "\nПроверьте правильность пути к базе\n\n");
    const QString advice = QStringLiteral(
        "Если это клиентский компьютер, то укажите путь к файлу базы данных на сервере\n"
        "в формате: ИМЯ_СЕРВЕРА:Путь_к_файлу_базы_данных_на_сервере\n"
        "Пример: SERVER_COMP:C:\\Program Files\\Tolvanix\\DB\\zarvel2.gdb\n\n"
        "Если это серверный компьютер, то проверьте, запущена ли служба Firebird \n"
        "(Панель управления -> Администрирование -> Службы -> Firebird Server)\n\n");
    const QString tail = QStringLiteral("Ошибка: server says");
    struct Case {
        long code;
        QString text;
    };
    // Only Unavailable puts the advice between the head and the error; the other two codes go
    // straight from one to the other.
    const std::vector<Case> cases = {
        {fb::gds::IoError, head + tail},
        {fb::gds::NetworkError, head + tail},
        {fb::gds::Unavailable, head + advice + tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            main->connectErrorText(c.code, QStringLiteral("srv:/db.fdb"), QStringLiteral("server says")),
            c.text);

    // The Ukrainian texts keep the blanks of the Russian ones, so the name and the error stand apart.
    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    EXPECT_EQ(
        main->connectErrorText(fb::gds::IoError, QStringLiteral("x.fdb"), QStringLiteral("y")),
        QStringLiteral(
            "Неможливо отримати доступ до файлу бази даних x.fdb\nПеревірте правильність шляху до бази\n\n"
            "Помилка: y"));
    // The language is global, so Russian is put back for later tests. The check above is an
    // EXPECT, which lets this line run even when it fails.
    ui::Translations::setLanguage(ui::kLanguageRussian);
}

}  // namespace
