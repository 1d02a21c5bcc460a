// The head office's import run by a cashier through a private server, logged in with a password and
// AGENTROLE: with the PERMISSION key "CanAgentImportData" ticked the server lets him replace the rows of
// the branch marked as imported, twice over; unticked, it refuses the replacement and nothing changes.

#include <gtest/gtest.h>

#include <memory>

#include "kv_FbUtil.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/src/exchange/BranchFile.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "u_Importer.h"
#include "u_ServerRefusal.h"

namespace {

using namespace ExportImport;
using namespace importtest;
using tolvtest::PrivateServer;

const QString kCashier = QStringLiteral("KASIR");

class ImporterServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The branch's file first: it is written on a database of its own.
        branchFile();
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        const QString url = server->databaseUrl(QStringLiteral("office.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        const QString password = PrivateServer::newPassword();
        owner = std::make_unique<tolvtest::ProgramConnection>(url, QStringLiteral("SYSDBA"),
                                                              PrivateServer::sysdbaPassword());
        fillOffice(owner->db());
        udb::execSql(QStringLiteral("create user %1 password '%2'").arg(kCashier, password));
        udb::execSql(QStringLiteral("grant AGENTROLE to %1").arg(kCashier));
        cashier = std::make_unique<tolvtest::ProgramConnection>(url, kCashier, password,
                                                                QStringLiteral("AGENTROLE"));
    }
    static void TearDownTestSuite() {
        cashier.reset();
        owner.reset();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        ui::setDialogs(&dialogs);
    }
    void TearDown() override { ui::setDialogs(nullptr); }

    static void setImportKey(const char* value) {
        owner->install();
        udb::execSql(QStringLiteral("update or insert into INI (SECTION, NAME, VAL) values ('PERMISSION', "
                                    "'CanAgentImportData', '%1') matching (SECTION, NAME)")
                         .arg(QLatin1String(value)));
        cashier->install();
    }
    // The branch's file imported on the cashier's connection and committed.
    static void import() {
        std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&cashier->db());
        transaction->start();
        Importer importer(transaction.get());
        importer.readArchive(branchFile());
        importer.checkBeforeImport();
        importer.importFromFile(
            false, [](Correspondentor& c, const QString& table) { return matchByName(c, table); });
        transaction->commit();
    }
    // Every table as the owner reads it (the cashier reads neither the log nor the server's notes).
    static QString ownersDump() {
        owner->install();
        const QString dump = wholeDatabase();
        cashier->install();
        return dump;
    }
    static int branchContracts() {
        return count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5"));
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline std::unique_ptr<tolvtest::ProgramConnection> owner;
    static inline std::unique_ptr<tolvtest::ProgramConnection> cashier;
    tolvtest::OwnSettingsFile settings{QByteArray()};
    ui::ScriptedDialogs dialogs;
};

TEST_F(ImporterServerTest, TheImportKeyLetsACashierReplaceTheImportedBranchsRows) {
    setImportKey("1");
    ASSERT_NO_THROW(import());
    const int imported = branchContracts();
    EXPECT_GT(imported, 0);
    // Again: the branch's rows are deleted and written anew, the same.
    dialogs.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    ASSERT_NO_THROW(import());
    EXPECT_EQ(branchContracts(), imported);

    // Without the key the server refuses the replacement, and nothing changes.
    setImportKey("0");
    const QString before = ownersDump();
    dialogs.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    try {
        import();
        ADD_FAILURE() << "a cashier replaced an imported branch's rows without the key";
    } catch (const std::exception& e) {
        EXPECT_NE(TolvMain::serverRefusalOf(e), TolvMain::ServerRefusal::None) << e.what();
    }
    EXPECT_EQ(changes(before, ownersDump()), QString());
    setImportKey("1");
}

}  // namespace
