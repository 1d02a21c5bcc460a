// The users directory on a real Firebird server: storing, changing and deleting a user keeps the
// server's users and role grants in step with the AGENTS rows.

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <set>

#include "ContractRows.h"
#include "TClients.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Table.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"
#include "tests/support/PrivateServer.h"

using core::Variant;
using TolvLogic::TAgents;
using tolvtest::errorText;
using tolvtest::PrivateServer;

namespace {

// Cyrillic letters and a space, so the suite's own connection already depends on such a password
// passing through both the service and the login unchanged.
const QString kManagerPassword = QStringLiteral("Менеджер 1");
const QString kEmptyField = QStringLiteral("Необходимо заполнить все поля информации об агенте");
const QString kNoSecurity = QStringLiteral("Не удалось подключиться к системе безопасности");

// The suite's shared state: one server, the manager's connection to it and a transaction on that
// connection. Each depends on the one before, so they are released in the opposite order.
std::unique_ptr<PrivateServer> server;
QString url;
std::unique_ptr<fb::Database> managerDb;
std::unique_ptr<fb::Transaction> changeTransact;

// Opens a new connection at each call. A refused login leaves here as fb::Error, which loginRole()
// turns into a code.
std::unique_ptr<fb::Database> connect(const QString& user, const QString& password,
                                      const QString& role = {}) {
    auto db = std::make_unique<fb::Database>(url);
    db->setUserName(user);
    db->setPassword(password);
    db->setRole(role);
    db->open();
    return db;
}

// Runs the statement on a connection of the administrator, committed; the first value of the first row.
Variant adminValue(const QString& sql) {
    // The separate connection sees only what the tested list has committed, so the checks built on
    // this prove stored data and not pending changes. A statement that returns no row gives an
    // empty Variant.
    auto db = connect(QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
    fb::Transaction t(db.get());
    fb::Statement q(&t);
    q.setSql(sql);
    q.execute();
    const Variant value = q.fetch() ? q.value(0) : Variant();
    t.commit();
    return value;
}

// The value is dropped; what matters is that adminValue() commits, so users and grants made here
// are in force for the next connection.
void adminExec(const QString& sql) {
    adminValue(sql);
}

// The roles granted to the user, "+" marking the admin option, whoever granted them.
std::multiset<QString> grants(const QString& user) {
    // The name is compared as it stands, so callers pass the upper case form the server keeps:
    // KASIR1 for a login typed as kasir1. A multiset is returned because the same role granted by
    // two users gives two rows, and a leftover second grant has to show up.
    auto db = connect(QStringLiteral("SYSDBA"), PrivateServer::sysdbaPassword());
    fb::Transaction t(db.get());
    fb::Statement q(&t);
    q.setSql(QStringLiteral(
                 "select trim(trim(RDB$RELATION_NAME) || iif(coalesce(RDB$GRANT_OPTION, 0) > 0, '+', '')) "
                 "from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER = '") +
             user + u'\'');
    q.execute();
    std::multiset<QString> roles;
    while (q.fetch()) roles.insert(q.value(0).toText());
    return roles;
}

// The user's connection: its current role, or the code it is refused with.
QString loginRole(const QString& user, const QString& password, const QString& role) {
    // A successful login gives a role name and a refused one a number as text, so one comparison
    // covers both. The role is trimmed in case it comes padded with blanks.
    try {
        auto db = connect(user, password, role);
        fb::Transaction t(db.get());
        fb::Statement q(&t);
        q.setSql(QStringLiteral("select CURRENT_ROLE from RDB$DATABASE"));
        q.execute();
        q.fetch();
        return q.value(0).toText().trimmed();
    } catch (const fb::Error& e) {
        return QString::number(e.gdsCode());
    }
}
const QString kRefused = QString::number(fb::gds::LoginFailed);

// The login goes into the SQL text as it is: the caller doubles any quote in it, and its case has
// to match the stored row.
int rowsOf(const QString& login) {
    return adminValue(QStringLiteral("select count(*) from AGENTS where AGENT_LOGIN = '") + login + u'\'')
        .toInt();
}

// The server and its database live for the whole suite, so rows and server users left by one test
// are still there in the next. That is why each test uses logins of its own.
class AgentsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        // Nothing after this can work without the server, and the pointers stay null. SetUp() then
        // fails each test with the server's own error before its body runs.
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("tolvanix.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        fb::Service service;
        service.setServerName(server->host());
        service.setPassword(PrivateServer::sysdbaPassword());
        service.attach();
        // The server user has to exist before the connection below can log in as it. That
        // connection gives the name in lower case, which the deletion test later relies on when it
        // removes MANAGER as the current user.
        service.addUser(QStringLiteral("MANAGER"), kManagerPassword);
        managerDb = connect(QStringLiteral("manager"), kManagerPassword, QStringLiteral("MASTERROLE"));
        changeTransact = std::make_unique<fb::Transaction>(managerDb.get());
        // Work still open when the transaction is released is undone and does not reach the
        // database.
        changeTransact->setDefaultAction(fb::TransactionAction::Rollback);
        TolvMain::setZarvelDb(managerDb.get());
        TolvMain::setChangeTransact(changeTransact.get());
    }
    static void TearDownTestSuite() {
        // The program holds plain pointers to these objects, so they are withdrawn before the
        // objects go. The transaction goes before its connection, and the connection before the
        // server.
        TolvMain::setChangeTransact(nullptr);
        TolvMain::setZarvelDb(nullptr);
        changeTransact.reset();
        managerDb.reset();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        settings_ = std::make_unique<contracttest::OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        // With no remembered administrator password and a single scripted answer, a test can count
        // questions: the first need for the server's user list asks once, and later ones must
        // manage without asking.
        udb::sessionSysdbaPassword().clear();
        dialogs_.passwords = {PrivateServer::sysdbaPassword()};
    }
    void TearDown() override {
        // The remembered password is global to the program and would otherwise be carried into
        // tests of other suites.
        udb::sessionSysdbaPassword().clear();
        settings_.reset();
    }

    // Adds a user through the list as a user of the directory would.
    static void add(TAgents& list, const QString& login, const QString& password, int group,
                    const QString& name = QStringLiteral("Шевченко Тарас")) {
        // Opened only when needed, so a test can close the list to have its rows read afresh by
        // the next helper call.
        if (!list.getDataSet()->active()) list.open();
        data::Dataset& ds = *list.getDataSet();
        ds.append();
        ds.fieldByName(QStringLiteral("AGENT_NAME")).setValue(name);
        ds.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(login);
        ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(password);
        ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(group);
        // If the post is refused, the exception skips the commit below and leaves this helper. The
        // test that expected the refusal cleans up the dataset or the transaction itself where
        // that is needed.
        ds.post();
        // The directory form commits what the handlers left open.
        if (list.getTransaction()->inTransaction()) list.getTransaction()->commit();
    }
    // Changes a stored user; a null group keeps the group.
    static void change(TAgents& list, const QString& login, const QString& password, Variant group = {},
                       const QString& name = {}) {
        if (!list.getDataSet()->active()) list.open();
        data::Dataset& ds = *list.getDataSet();
        // A failed assertion here returns from this helper only; the test goes on and its later
        // checks run against the unchanged user.
        ASSERT_TRUE(ds.locate(QStringLiteral("AGENT_LOGIN"), login));
        ds.edit();
        ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(password);
        // Group 0 is a real value and differs from an empty Variant: passing 0 demotes a manager,
        // while passing nothing leaves the group alone.
        if (!group.isEmpty()) ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(group);
        if (!name.isEmpty()) ds.fieldByName(QStringLiteral("AGENT_NAME")).setValue(name);
        ds.post();
        if (list.getTransaction()->inTransaction()) list.getTransaction()->commit();
    }
    static void remove(TAgents& list, const QString& login) {
        if (!list.getDataSet()->active()) list.open();
        data::Dataset& ds = *list.getDataSet();
        ASSERT_TRUE(ds.locate(QStringLiteral("AGENT_LOGIN"), login));
        // Unlike the two helpers above, nothing is committed here. The tests count the rows from
        // another connection straight afterwards, so they pass only if the list commits the
        // deletion itself.
        ds.remove();
    }

    std::unique_ptr<contracttest::OwnSettingsFile> settings_;
    ui::ScriptedDialogs dialogs_;
    // Declared after dialogs_ because it takes its address; being destroyed first, it stops using
    // the scripted dialogs while they still exist.
    ui::ScopedDialogs scope_{&dialogs_};
};

TEST_F(AgentsServerTest, NewAgentAndManagerBecomeServerUsersWithTheirRoles) {
    TAgents list;
    const QString password = QStringLiteral("Пароль з пробілами 7");
    add(list, QStringLiteral("kasir1"), password, 0);
    EXPECT_EQ(dialogs_.prompts, 1);  // no administrator password known yet
    EXPECT_EQ(loginRole(QStringLiteral("kasir1"), password, QStringLiteral("AGENTROLE")),
              QStringLiteral("AGENTROLE"));
    // The first word of the real password. A password cut at its first space somewhere on the way
    // would let this login in.
    EXPECT_EQ(loginRole(QStringLiteral("KASIR1"), QStringLiteral("Пароль"), QStringLiteral("AGENTROLE")),
              kRefused);
    EXPECT_EQ(grants(QStringLiteral("KASIR1")), std::multiset<QString>{QStringLiteral("AGENTROLE")});
    // The row holds the mask in place of the password; the same mask, given back in a change,
    // means that the password stays.
    EXPECT_EQ(
        adminValue(QStringLiteral("select AGENT_PASSWORD from AGENTS where AGENT_LOGIN = 'kasir1'")).toText(),
        TAgents::passwordMask);

    // A manager, added in the same session without a second question, can itself add a user.
    add(list, QStringLiteral("Boss_2"), QStringLiteral("b2"), 1);
    // Still one question in all: the answer given for kasir1 was kept for the session. The script
    // has no second answer to offer.
    EXPECT_EQ(dialogs_.prompts, 1);
    // A manager holds both roles, each with the admin option. Without it the manager could not
    // grant AGENTROLE to kasir2 below.
    EXPECT_EQ(grants(QStringLiteral("BOSS_2")),
              (std::multiset<QString>{QStringLiteral("AGENTROLE+"), QStringLiteral("MASTERROLE+")}));
    auto boss = connect(QStringLiteral("BOSS_2"), QStringLiteral("b2"), QStringLiteral("MASTERROLE"));
    {
        TAgents bossList(boss.get());
        add(bossList, QStringLiteral("kasir2"), QStringLiteral("k2"), 0);
    }
    EXPECT_EQ(loginRole(QStringLiteral("KASIR2"), QStringLiteral("k2"), QStringLiteral("AGENTROLE")),
              QStringLiteral("AGENTROLE"));

    // The typed passwords are nowhere in the database or the settings file.
    for (const QString& typed :
         {password, QStringLiteral("b2"), QStringLiteral("k2"), PrivateServer::sysdbaPassword()}) {
        // The passwords are placed inside SQL literals, so a quote in any of them is doubled
        // first.
        const QString quoted = QString(typed).replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(adminValue(QStringLiteral("select count(*) from AGENTS where AGENT_PASSWORD = '") + quoted +
                             QStringLiteral("' or AGENT_NAME containing '") + quoted + u'\'')
                      .toInt(),
                  0);
        EXPECT_EQ(adminValue(QStringLiteral("select count(*) from LOG where LOG_INFO containing '") + quoted +
                             u'\'')
                      .toInt(),
                  0);
    }
    // The settings are read from disk after all the users have been added, so anything saved along
    // the way would be found.
    QFile ini(utl::SettingsFile::fileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString settings = QString::fromUtf8(ini.readAll());
    EXPECT_FALSE(settings.contains(password));
    EXPECT_FALSE(settings.contains(PrivateServer::sysdbaPassword()));
}

TEST_F(AgentsServerTest, NewPasswordReplacesTheOldAndTheMaskTouchesNothing) {
    TAgents list;
    add(list, QStringLiteral("kasir3"), QStringLiteral("old"), 0);
    change(list, QStringLiteral("kasir3"), QStringLiteral("new one"));
    EXPECT_EQ(loginRole(QStringLiteral("KASIR3"), QStringLiteral("old"), QStringLiteral("AGENTROLE")),
              kRefused);
    EXPECT_EQ(loginRole(QStringLiteral("KASIR3"), QStringLiteral("new one"), QStringLiteral("AGENTROLE")),
              QStringLiteral("AGENTROLE"));

    // With the mask and the same group nothing asks for the server: a wrong password would bring the prompt.
    udb::sessionSysdbaPassword() = QStringLiteral("wrong");
    // Adding kasir3 has already asked once, so the count starts again for the change alone.
    dialogs_.prompts = 0;
    change(list, QStringLiteral("kasir3"), TAgents::passwordMask, Variant(), QStringLiteral("Касир Третій"));
    EXPECT_EQ(dialogs_.prompts, 0);
    EXPECT_EQ(
        adminValue(QStringLiteral("select AGENT_NAME from AGENTS where AGENT_LOGIN = 'kasir3'")).toText(),
        QStringLiteral("Касир Третій"));
    EXPECT_EQ(grants(QStringLiteral("KASIR3")), std::multiset<QString>{QStringLiteral("AGENTROLE")});
}

// Demoting a manager leaves it AGENTROLE alone, whichever manager made it and whether or not a password
// is typed with the change.
TEST_F(AgentsServerTest, DemotedManagerKeepsOnlyTheAgentRole) {
    // The four cases are every pairing of who made the manager and whether a new password comes
    // with the demotion.
    struct Case {
        const char* login;
        bool madeByOtherManager;
        bool newPassword;
    };
    const Case cases[] = {{"DEMOTE1", false, true},
                          {"DEMOTE2", false, false},
                          {"DEMOTE3", true, true},
                          {"DEMOTE4", true, false}};
    TAgents list;
    // BOSS3 makes DEMOTE3 and DEMOTE4 over its own connection, so their roles are granted by a
    // different user than the one whose list demotes them.
    add(list, QStringLiteral("BOSS3"), QStringLiteral("b3"), 1);
    auto boss = connect(QStringLiteral("BOSS3"), QStringLiteral("b3"), QStringLiteral("MASTERROLE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        const QString login = QString::fromLatin1(c.login);
        if (c.madeByOtherManager) {
            TAgents bossList(boss.get());
            add(bossList, login, QStringLiteral("m1"), 1);
        } else {
            add(list, login, QStringLiteral("m1"), 1);
        }
        // The list was opened before BOSS3 added its users on another connection. Closing it makes
        // change() open it again and find them.
        list.close();
        change(list, login, c.newPassword ? QStringLiteral("a1") : TAgents::passwordMask, 0);
        EXPECT_EQ(grants(login), std::multiset<QString>{QStringLiteral("AGENTROLE")});
        // With the mask the password from the creation, m1, has to go on working after the
        // demotion.
        const QString password = c.newPassword ? QStringLiteral("a1") : QStringLiteral("m1");
        // The server does not refuse a login that names a role the user lacks; it connects it with
        // the role NONE. A refusal code here would mean that the user or its password was lost.
        EXPECT_EQ(loginRole(login, password, QStringLiteral("MASTERROLE")), QStringLiteral("NONE"));
        EXPECT_EQ(loginRole(login, password, QStringLiteral("AGENTROLE")), QStringLiteral("AGENTROLE"));
    }
    // Five users added and four changed, all on the one answer given for BOSS3.
    EXPECT_EQ(dialogs_.prompts, 1);
}

TEST_F(AgentsServerTest, RefusedRowsReachNeitherTheTableNorTheServer) {
    TAgents list;
    // This user is the row that the duplicate login and the changed login are tried against below.
    add(list, QStringLiteral("kasir4"), QStringLiteral("k4"), 0);
    dialogs_.prompts = 0;
    udb::sessionSysdbaPassword().clear();
    dialogs_.passwords.clear();  // any question would be cancelled

    const QString badLogin = QStringLiteral(
        "Логин пользователя должен начинаться с латинской буквы и содержать только латинские буквы, "
        "цифры, \"_\" и \"$\", не более 31 символа: ");
    // One login for each broken rule: a blank, a single quote, a double quote and a leading digit.
    for (const QString& login : {QStringLiteral("ivan ov"), QStringLiteral("o'neil"),
                                 QStringLiteral("x\" or 1"), QStringLiteral("1ivanov")}) {
        EXPECT_EQ(errorText([&] { add(list, login, QStringLiteral("p"), 0); }), badLogin + login);
        // The refused post leaves the typed row in the dataset. It has to be dropped, and the
        // transaction ended, before the next login can be tried.
        list.getDataSet()->cancel();
        list.getTransaction()->rollback();
        EXPECT_EQ(rowsOf(QString(login).replace(u'\'', QStringLiteral("''"))), 0);
    }
    // It differs from kasir4 only in case. The server would keep both as KASIR4, so they count as
    // the same login.
    EXPECT_EQ(errorText([&] { add(list, QStringLiteral("Kasir4"), QStringLiteral("p"), 0); }),
              QStringLiteral("Пользователь с таким логином уже существует: Kasir4"));
    list.getDataSet()->cancel();
    EXPECT_EQ(dialogs_.prompts, 0);

    // A changed login; a row with an empty field stays as typed, to be mended.
    list.close();
    list.open();
    data::Dataset& ds = *list.getDataSet();
    ASSERT_TRUE(ds.locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("kasir4")));
    ds.edit();
    ds.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(QStringLiteral("kasir5"));
    EXPECT_EQ(errorText([&] { ds.post(); }), QStringLiteral("Нельзя изменять логин пользователя"));
    ds.cancel();
    ds.append();
    ds.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(QStringLiteral("kasir6"));
    ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(QStringLiteral("k6"));
    ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(0);
    // AGENT_NAME is the field left unset.
    EXPECT_EQ(errorText([&] { ds.post(); }), kEmptyField);
    EXPECT_EQ(ds.state(), data::DatasetState::Insert);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("AGENT_LOGIN")).asString(), QStringLiteral("kasir6"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).asString(), QStringLiteral("k6"));
    ds.cancel();
    EXPECT_EQ(rowsOf(QStringLiteral("kasir6")), 0);
    // No refusal in this test led to a question, so the checks on a row come before the
    // administrator's password is needed.
    EXPECT_EQ(dialogs_.prompts, 0);

    // A plain identifier is taken in any case and logs in.
    dialogs_.passwords = {PrivateServer::sysdbaPassword()};
    add(list, QStringLiteral("ivanov"), QStringLiteral("i1"), 0);
    EXPECT_EQ(loginRole(QStringLiteral("ivanov"), QStringLiteral("i1"), QStringLiteral("AGENTROLE")),
              QStringLiteral("AGENTROLE"));
}

TEST_F(AgentsServerTest, WrongAdministratorPasswordStoresNothing) {
    TAgents list;
    // The remembered password is wrong as well, so it has to fail first and lead to the questions.
    udb::sessionSysdbaPassword() = QStringLiteral("wrong");
    dialogs_.passwords = {QStringLiteral("bad 1"), QStringLiteral("bad 2")};
    const QString typed = QStringLiteral("secret 9");
    const QString error = errorText([&] { add(list, QStringLiteral("kasir7"), typed, 0); });
    EXPECT_EQ(error, kNoSecurity);
    // Two wrong answers end the attempt; the texts below confirm that both questions were for the
    // same password.
    EXPECT_EQ(dialogs_.prompts, 2);
    EXPECT_EQ(dialogs_.texts(), (QStringList{QStringLiteral("Введите пароль SYSDBA"),
                                             QStringLiteral("Введите пароль SYSDBA")}));
    EXPECT_EQ(rowsOf(QStringLiteral("kasir7")), 0);
    EXPECT_TRUE(list.getDataSet()->active());
    // Here the row is given up and the dataset returns to browsing, unlike the row with an empty
    // field, which stays open for editing.
    EXPECT_EQ(list.getDataSet()->state(), data::DatasetState::Browse);
    EXPECT_EQ(loginRole(QStringLiteral("kasir7"), typed, QString()), kRefused);
    // Neither wrong answer was remembered: the session still holds the value set at the start of
    // the test.
    EXPECT_EQ(udb::sessionSysdbaPassword(), QStringLiteral("wrong"));
}

// A list on a manager's connection whose roles came without the admin option: the server user is
// written, the grant is refused, and the row goes with the rolled back transaction.
TEST_F(AgentsServerTest, RefusedRoleStatementLeavesNoRow) {
    adminExec(QStringLiteral("create user LIMITED password 'l1'"));
    // Granted without the admin option, so LIMITED can work under MASTERROLE but cannot pass roles
    // on.
    adminExec(QStringLiteral("grant MASTERROLE to LIMITED"));
    auto limited = connect(QStringLiteral("LIMITED"), QStringLiteral("l1"), QStringLiteral("MASTERROLE"));
    TAgents list(limited.get());
    const QString error =
        errorText([&] { add(list, QStringLiteral("kasir8"), QStringLiteral("secret k8"), 0); });
    EXPECT_NE(error, QStringLiteral("<no error>"));
    // The typed password is "secret k8"; the error shown to the user must not quote any of it.
    EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << error.toStdString();
    EXPECT_TRUE(list.getDataSet()->active());
    // Committing would make a row that was merely pending visible to rowsOf(), so a count of 0
    // after it shows that the insert was really undone.
    list.getTransaction()->commit();
    EXPECT_EQ(rowsOf(QStringLiteral("kasir8")), 0);
    EXPECT_TRUE(grants(QStringLiteral("KASIR8")).empty());
}

TEST_F(AgentsServerTest, DeletingRemovesTheServerUserAndEveryGrant) {
    TAgents list;
    add(list, QStringLiteral("BOSS4"), QStringLiteral("b4"), 1);
    auto boss = connect(QStringLiteral("BOSS4"), QStringLiteral("b4"), QStringLiteral("MASTERROLE"));
    {
        TAgents bossList(boss.get());
        // Both users get their roles from BOSS4, while the list that deletes them works on another
        // connection. The grants to be removed are therefore not the deleting user's own.
        add(bossList, QStringLiteral("gone1"), QStringLiteral("g1"), 1);
        add(bossList, QStringLiteral("busy1"), QStringLiteral("u1"), 0);
    }
    list.close();

    // A user with contracts stays, on the server too.
    const int busy =
        adminValue(QStringLiteral("select AGENT_ID from AGENTS where AGENT_LOGIN = 'busy1'")).toInt();
    // One contract naming busy1 as its agent is enough to block the deletion.
    adminExec(
        QStringLiteral(
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_NUM, CONTRACT_DATE) "
            "values (900001, null, %1, 'Д-1', current_date)")
            .arg(busy));
    EXPECT_EQ(
        errorText([&] { remove(list, QStringLiteral("busy1")); }),
        QStringLiteral("Невозможно удалить пользователя, т.к. существуют созданные им договора.\nЕсли вы "
                       "хотите удалить этого пользователя, удалите все договора созданные им."));
    // The login still works with its role, so the refusal came before anything was taken away on
    // the server.
    EXPECT_EQ(loginRole(QStringLiteral("BUSY1"), QStringLiteral("u1"), QStringLiteral("AGENTROLE")),
              QStringLiteral("AGENTROLE"));

    // The connected user, connected under its name in another case.
    const QString current = errorText([&] { remove(list, QStringLiteral("MANAGER")); });
    // Only the beginning is compared; the details after "Info:" are left open.
    EXPECT_TRUE(current.startsWith(QStringLiteral("Нельзя удалить текущего пользователя \n\nInfo: ")))
        << current.toStdString();

    // A manager made by another manager: its server user and both grants go.
    remove(list, QStringLiteral("gone1"));
    EXPECT_EQ(rowsOf(QStringLiteral("gone1")), 0);
    EXPECT_EQ(loginRole(QStringLiteral("GONE1"), QStringLiteral("g1"), QString()), kRefused);
    EXPECT_TRUE(grants(QStringLiteral("GONE1")).empty());

    // A row whose server user is gone already can still be deleted.
    add(list, QStringLiteral("gone2"), QStringLiteral("g2"), 0);
    fb::Service service;
    service.setServerName(server->host());
    service.setPassword(PrivateServer::sysdbaPassword());
    service.attach();
    // The user is removed past the list, which leaves its row in AGENTS and the role granted to
    // it. The deletion below has to clear both without stopping at the missing server user.
    service.deleteUser(QStringLiteral("GONE2"));
    remove(list, QStringLiteral("gone2"));
    EXPECT_EQ(rowsOf(QStringLiteral("gone2")), 0);
    EXPECT_TRUE(grants(QStringLiteral("GONE2")).empty());
}

// With the embedded engine and no server on this computer a new password cannot be written: the server
// that cannot be reached is no wrong password, and once the password is typed it is not asked again.
class AgentsEmbeddedTest : public contracttest::ContractSuite {};

TEST_F(AgentsEmbeddedTest, NewPasswordWithoutAServerIsRefused) {
    contracttest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    udb::sessionSysdbaPassword().clear();
    // Three answers are ready so that a repeated question would get one and raise the count; only
    // the first may be used.
    dialogs.passwords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    TAgents list;
    list.open();
    data::Dataset& ds = *list.getDataSet();
    ds.append();
    ds.fieldByName(QStringLiteral("AGENT_NAME")).setValue(QStringLiteral("Без сервера"));
    ds.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(QStringLiteral("LOCAL1"));
    ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(QStringLiteral("p1"));
    ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(0);
    // The exception is caught by hand because the test needs the error object itself, to ask
    // whether it stands for a server out of reach, and not just its text.
    try {
        ds.post();
        ADD_FAILURE() << "a password was written without a server";
    } catch (const fb::Error& e) {
        // The engine's own failure, which the program tells in its words for a server out of reach.
        EXPECT_TRUE(e.unreachable()) << e.fullText().toStdString();
    }
    EXPECT_EQ(dialogs.prompts, 1);
    // A password that no server has confirmed must not be remembered for the session.
    EXPECT_TRUE(udb::sessionSysdbaPassword().isEmpty());
    EXPECT_EQ(
        contracttest::scalar(QStringLiteral("select count(*) as V from AGENTS where AGENT_LOGIN = 'LOCAL1'"))
            .toInt(),
        0);
}

}  // namespace
