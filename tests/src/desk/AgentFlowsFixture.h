#pragma once
// The fixture of the cashier's flows through a private server: the program's connection logged in as a
// cashier with his password and AGENTROLE, the owner's for a manager's work, a contract made the way the
// program makes one, and the day's cash read back as it prints. Each suite that derives from it has a
// database of its own.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <functional>
#include <map>
#include <memory>

#include "CashBook.h"
#include "PenaltyOperations.h"
#include "RegisterStructure.h"
#include "WarrantSave.h"
#include "Warrantcalculation.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/support/PrivateServer.h"
#include "u_AddServices.h"
#include "u_DataDump.h"
#include "u_DeferralApplication.h"
#include "u_Sale.h"
#include "u_SaveStep.h"
#include "u_ServerRefusal.h"
#include "u_TakingSaleDown.h"
#include "u_ToSale.h"
#include "u_filials.h"

namespace agentflows {

using namespace desktest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

const QString kCashier = QStringLiteral("KASIR");

class AgentFlowsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>();
        if (!server->started()) return;
        url = server->databaseUrl(QStringLiteral("tolvanix.fdb"));
        tolvtest::TestDatabase::build(url, false, PrivateServer::sysdbaPassword());
        password = PrivateServer::newPassword();
        owner = std::make_unique<tolvtest::ProgramConnection>(url, QStringLiteral("SYSDBA"),
                                                              PrivateServer::sysdbaPassword());
        udb::execSql(QStringLiteral("create user %1 password '%2'").arg(kCashier, password));
        udb::execSql(QStringLiteral("grant AGENTROLE to %1").arg(kCashier));
        udb::execSql(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, "
                                    "GROUP_ID, KASSIR_ID) values (0, 'Касир Ганна', '%1', '*******', 0, '2')")
                         .arg(kCashier));
        // The program's connection, as its login opens it for a cashier.
        cashier = std::make_unique<tolvtest::ProgramConnection>(url, kCashier, password,
                                                                QStringLiteral("AGENTROLE"));
        db = &cashier->db();
        change = &cashier->changeTransact();
    }
    static void TearDownTestSuite() {
        cashier.reset();
        owner.reset();
        server.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        installServicesFactory();
        installWarrantCalculation();
        TolvMain::VuxSecur::setLoginHook([] {
            return TolvMain::VuxSecur::Login{kCashier, QStringLiteral("AGENTROLE")};
        });
        ASSERT_FALSE(TolvMain::VuxSecur::isMaster());
        ASSERT_EQ(scalar(QStringLiteral("select current_role as V from rdb$database")).toText().trimmed(),
                  QStringLiteral("AGENTROLE"));
        config = std::make_unique<TVersionConfig>(db, true);
        branch = FilialsDir::scGetCurentFilialId();
    }
    void TearDown() override {
        config.reset();
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        if (change->inTransaction()) change->rollback();
    }

    // The manager at the owner's connection until the scope ends, then the cashier again.
    struct AsManager {
        AsManager() {
            owner->install();
            logIn(QStringLiteral("MANAGER"), QStringLiteral("MASTERROLE"));
        }
        ~AsManager() {
            cashier->install();
            logIn(kCashier, QStringLiteral("AGENTROLE"));
        }
        AsManager(const AsManager&) = delete;
        AsManager& operator=(const AsManager&) = delete;

    private:
        static void logIn(const QString& user, const QString& role) {
            TolvMain::VuxSecur::setLoginHook([user, role] { return TolvMain::VuxSecur::Login{user, role}; });
            TolvMain::VuxSecur::reset();
        }
    };

    // A new contract saved by the program's editor on the connection in force: 500.00 lent on one item.
    int savedContract(fb::Database* on, TVersionConfig* lists, DateTime date) {
        auto e = std::make_unique<ContractEditor>(on, lists->getContracts());
        e->setNew(date, nullptr);
        e->setClient(newClient(QStringLiteral("Коваль Олег")), QStringLiteral("Коваль Олег"));
        e->setPlace(newPlace(QStringLiteral("Сейф №1")));
        e->setTermText(QStringLiteral("30"));
        addItem(*e, QStringLiteral("Ноутбук"), 60000, 50000);
        e->setDayPerc(0.5);
        e->setPenaltyPerc(1);
        e->setDollarPrice(1);
        EXPECT_EQ(e->save(), ContractEditor::SaveResult::Saved) << shown().toStdString();
        return e->contract()->getContractValue(TPenaltyContractInfo::cCONTRACT_ID).toInt();
    }
    // A contract a manager gave 20 days ago, with the orders of its day, as the cashier finds it.
    int olderContract() {
        const AsManager manager;
        TVersionConfig lists(&owner->db(), true);
        return savedContract(&owner->db(), &lists, today.addDays(-20));
    }
    // A contract 20 days old closed today by the cashier paying its whole debt, as the operation dialog
    // takes it.
    int closedContract() {
        const int closed = olderContract();
        auto closing =
            std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        closing->open(closed, -1, today, nullptr);
        closing->setSum(double(closing->debt().getTotal()) / 100);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        EXPECT_EQ(closing->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
        return closed;
    }
    // Today's orders of a type (0 receipt, 1 expense): their sum.
    static int todaysSum(int type) {
        return scalar(QStringLiteral("select coalesce(sum(W_SUM), 0) as V from WARRANTES where W_DATE = "
                                     "current_date and W_TYPE = %1")
                          .arg(type))
            .toInt();
    }
    static int rows(const QString& tableAndWhere) {
        return scalar(QStringLiteral("select count(*) as V from ") + tableAndWhere).toInt();
    }
    static int state(int contract) { return contractState(contract); }
    // The money a sale gives back paid out by the expense order the sale offers, saved as the cash order
    // dialog saves it; a manual order of today written and deleted again, as the cash book deletes one;
    // and the day's book, whose totals hold the day's money.
    void payMoneyBackAndKeepTheBook(const Sale& sale) {
        const TolvMain::ExpenseOrderDraft draft = sale.moneyBackOrder();
        ASSERT_GT(draft.sum, 0);
        qint64 received = 0;
        qint64 paidOut = 0;
        WarrantCalculationManager::getDayTotals(today, BranchKey(branch), received, paidOut);
        for (const bool keep : {true, false}) {
            WarrantSave order(BranchKey::ofCashBookKey(draft.branchId));
            const WarrantInput input{.date = draft.date,
                                     .number = QString::number(order.proposedNumber(CashOrderKind::Expense)),
                                     .kind = CashOrderKind::Expense,
                                     .sum = keep ? draft.sum : 1500,
                                     .subject = draft.recipient,
                                     .foundation = draft.foundation,
                                     .identification = draft.identification};
            order.save(input);
            if (keep) continue;
            const int id =
                scalar(QStringLiteral(
                           "select max(ID) as V from WARRANTES where W_SUM = 1500 and ID_DIR_WARRANTES "
                           "is null and W_DATE = current_date"))
                    .toInt();
            WarrantInfo stored;
            ASSERT_TRUE(stored.loadById(id, nullptr));
            stored.deleteById(nullptr);
        }
        qint64 receivedNow = 0;
        qint64 paidOutNow = 0;
        WarrantCalculationManager::getDayTotals(today, BranchKey(branch), receivedNow, paidOutNow);
        EXPECT_EQ(receivedNow, received);
        EXPECT_EQ(paidOutNow, paidOut + draft.sum);
        CashBook book(today, today, BranchKey(branch), false);
        EXPECT_GT(book.getDataSet()->recordCount(), 0);
    }
    // Today's second receipt of the day's interest that no money follows, as an owner's repair can leave
    // one: the day is found uneven.
    void makeDayUneven() {
        owner->install();
        const auto back = qScopeGuard([] { cashier->install(); });
        udb::execSql(
            QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                           "W_DATE, W_SUM) select D.ID, %1, R.ID, 0, current_date, 10000 from "
                           "DIR_WARRANTES D, REGISTERS R where D.CODE = 'RECEIPT_PERCENT' and "
                           "R.R_DATE = current_date and R.R_TYPE = 0 and R.ID_FILIAL = %1")
                .arg(branch));
    }
    // Today's cash as it prints: every automatic order of today in a register of its day, branch and kind
    // (the summary day's marker, a receipt or an expense register) and every register of today holding its
    // day's orders alone, the cashier's manual orders in none; the cash book's receipts and expenses, listed
    // or grouped by register, are the day's money, and each receipt or expense register prints the sum of its
    // orders.
    void expectTheDayPrintsItsMoney() {
        owner->install();
        const auto back = qScopeGuard([] { cashier->install(); });
        EXPECT_EQ(
            rows(QStringLiteral(
                "WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES where W.W_DATE = "
                "current_date and D.CODE is not null and not exists(select * from REGISTERS R where R.ID "
                "= W.ID_REGISTER and R.R_DATE = W.W_DATE and R.ID_FILIAL is not distinct from W.ID_FILIAL "
                "and R.R_TYPE = iif(R.R_TYPE = 0, 0, W.W_TYPE + 1))")),
            0);
        EXPECT_EQ(
            rows(QStringLiteral("WARRANTES W join REGISTERS R on R.ID = W.ID_REGISTER where R.R_DATE = "
                                "current_date and (W.W_DATE <> R.R_DATE or W.ID_FILIAL is distinct from "
                                "R.ID_FILIAL)")),
            0);
        EXPECT_EQ(
            rows(QStringLiteral("WARRANTES where W_DATE = current_date and ID_DIR_WARRANTES is null and "
                                "ID_REGISTER is not null")),
            0);
        qint64 received = 0;
        qint64 paidOut = 0;
        WarrantCalculationManager::getDayTotals(today, BranchKey(branch), received, paidOut);
        EXPECT_GT(received + paidOut, 0);
        for (const char* grouped : {"0", "1"}) {
            SCOPED_TRACE(grouped);
            udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("groupAutoOrdersInRegister"),
                            QString::fromLatin1(grouped));
            CashBook book(today, today, BranchKey(branch), false);
            data::Dataset& d = *book.getDataSet();
            double in = 0;
            double out = 0;
            for (d.first(); !d.eof(); d.next()) {
                in += d.fieldByName(QStringLiteral("REC_SUM")).asFloat();
                out += d.fieldByName(QStringLiteral("EXP_SUM")).asFloat();
            }
            EXPECT_NEAR(in, received / 100.0, 0.001);
            EXPECT_NEAR(out, paidOut / 100.0, 0.001);
        }
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("groupAutoOrdersInRegister"),
                        QStringLiteral("0"));
        ufb::AutoQuery registers(
            QStringLiteral(
                "select R.ID, (select coalesce(sum(W.W_SUM), 0) from WARRANTES W where W.ID_REGISTER = "
                "R.ID) as S from REGISTERS R where R.R_DATE = current_date and R.ID_FILIAL = %1 and "
                "R.R_TYPE in (1, 2)")
                .arg(branch),
            nullptr);
        for (registers->open(); !registers->eof(); registers->next()) {
            RegisterStructure reg(registers->fieldByName(QStringLiteral("ID")).asInteger());
            EXPECT_NEAR(reg.getSum(), registers->fieldByName(QStringLiteral("S")).asFloat() / 100.0, 0.001);
        }
    }
    QString shown() {
        QStringList texts;
        for (const auto& s : boxes.shown) texts << s.text;
        boxes.shown.clear();
        return texts.join(u'|');
    }

    static inline std::unique_ptr<PrivateServer> server;
    static inline QString url;
    static inline QString password;
    static inline std::unique_ptr<tolvtest::ProgramConnection> owner;
    static inline std::unique_ptr<tolvtest::ProgramConnection> cashier;
    static inline fb::Database* db = nullptr;
    static inline fb::Transaction* change = nullptr;
    const DateTime today = DateTime::today();
    std::unique_ptr<TVersionConfig> config;
    int branch = 0;
    int n = 0;
    tolvtest::ScopedUserIni userIni;
    OwnSettingsFile ini{"[FISCAL_MARIYA]\r\nFRisEnabled=0\r\n"};
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs boxScope{&boxes};
};

}  // namespace agentflows
