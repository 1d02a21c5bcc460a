// A cashier's day of either order method through a private server, each in a database of its own: the
// program's own saves keep every order in the register of its day, branch and kind, the server judging them,
// and the day prints its money (the registers and the cash book); a payment beside another branch's busy day
// reads none of that day.

#include <gtest/gtest.h>

#include "tests/src/desk/AgentFlowsFixture.h"

using namespace desktest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

namespace {

using agentflows::AgentFlowsServerTest;
using agentflows::kCashier;

// A day kept by the summary method, one order per money category under the day's marker: a new contract, a
// payment, a closing, the sale of a pledge, a manual order and a deferral, each stored with the day's orders
// the program writes (the server judging their registers and words), and the day printed as its money. A
// database of its own: the day is the test's alone.
class AgentSummaryDayServerTest : public AgentFlowsServerTest {};

TEST_F(AgentSummaryDayServerTest, ASummaryDayIsStoredAndPrintsItsMoney) {
    const int fresh = savedContract(db, config.get(), today);
    const int paid = olderContract();
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(paid, -1, today, nullptr);
    p->setSum(150.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    const int closed = closedContract();
    ASSERT_FALSE(HasFailure());
    const int sold = olderContract();
    auto s = std::make_unique<ToSale>(db, config->getContracts());
    s->open(sold, today);
    s->setPrice(1200);
    s->save();
    auto sale = std::make_unique<Sale>(db, config->getContracts());
    sale->open(sold, today, nullptr);
    sale->setSum(1100);
    sale->setCreateWarrant(true);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(sale->save(), Sale::SaveResult::Saved) << shown().toStdString();
    WarrantSave manual{BranchKey(branch)};
    manual.save({.date = today,
                 .number = QString::number(manual.proposedNumber(CashOrderKind::Receipt)),
                 .kind = CashOrderKind::Receipt,
                 .sum = 4000,
                 .subject = QStringLiteral("Каса"),
                 .foundation = QStringLiteral("Підкріплення каси")});
    DeferralApplication deferral;
    deferral.open(fresh, today);
    deferral.setDeferralDate(today.addDays(7));
    deferral.save();
    EXPECT_EQ(state(closed), csCLOSED);
    EXPECT_EQ(state(sold), csSALED);
    EXPECT_EQ(WarrantCalculationManager::getDayCalculationMethod(today, branch), 1);
    expectTheDayPrintsItsMoney();
}

// A day kept by the detailed method, one order per movement: a new contract, a payment with its
// service, a second cashier's payment on his own connection, a loan increase, putting on sale and taking
// off sale with its service (deleted again from the contract's services list, its day's order with it),
// a closing, and the sale of a pledge with money back, each stored with its orders in the day's registers;
// the server finds every order following its money, and the registers print every order's money in one
// column. The money back and a manual order are the cashier's own orders.
// A database of its own: a day keeps the method of its first registers, and the other tests keep today by
// the summary method.
class AgentDetailedDayServerTest : public AgentFlowsServerTest {};

TEST_F(AgentDetailedDayServerTest, ADayOfTheDetailedMethodIsKeptPerMovement) {
    clearServices();
    newService(QStringLiteral("Довідка"), astOP_PAY, QStringLiteral("5"), true, 91);
    newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, QStringLiteral("FORSALE_PRICE*0.05"), true,
               93);
    {
        owner->install();
        const auto back = qScopeGuard([] { cashier->install(); });
        WarrantCalculationManager::setCalculationMethod(2);
    }
    udb::dbIniDropCache();
    const int fresh = savedContract(db, config.get(), today);
    const int older = olderContract();
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(older, -1, today, nullptr);
    p->setSum(200.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    {
        // A colleague at the next desk takes a payment of his own on the same day.
        const QString colleague = QStringLiteral("KOLEGA");
        const QString colleaguePassword = PrivateServer::newPassword();
        owner->install();
        udb::execSql(QStringLiteral("create user %1 password '%2'").arg(colleague, colleaguePassword));
        udb::execSql(QStringLiteral("grant AGENTROLE to %1").arg(colleague));
        udb::execSql(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values "
                                    "(0, 'Касир Петро', '%1', 0)")
                         .arg(colleague));
        tolvtest::ProgramConnection second(url, colleague, colleaguePassword, QStringLiteral("AGENTROLE"));
        second.install();
        TolvMain::VuxSecur::setLoginHook([colleague] {
            return TolvMain::VuxSecur::Login{colleague, QStringLiteral("AGENTROLE")};
        });
        TolvMain::VuxSecur::reset();
        const auto back = qScopeGuard([] {
            cashier->install();
            TolvMain::VuxSecur::setLoginHook([] {
                return TolvMain::VuxSecur::Login{kCashier, QStringLiteral("AGENTROLE")};
            });
            TolvMain::VuxSecur::reset();
        });
        TVersionConfig lists(&second.db(), true);
        auto other =
            std::make_unique<OperationPayment>(&second.db(), lists.getOperations(), lists.getContracts());
        other->open(fresh, -1, today, nullptr);
        other->setSum(50.00);
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(other->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    }
    auto inc = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    inc->open(fresh, -1, today, nullptr);
    inc->setKind(okINCREASE);
    inc->setSum(100.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(inc->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    // A third contract closed by the whole debt paid.
    const int closed = closedContract();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(state(closed), csCLOSED);
    for (const bool sell : {false, true}) {
        auto s = std::make_unique<ToSale>(db, config->getContracts());
        s->open(older, today);
        s->setPrice(1200);
        s->save();
        if (!sell) {
            TakingSaleDown d(db);
            d.open(older, today, nullptr);
            ASSERT_EQ(d.save(), TakingSaleDown::SaveResult::Saved) << shown().toStdString();
            // The service of the taking off sale deleted from the contract's list: the contract's order of
            // that service goes with it.
            AddServicesInfo list(nullptr, nullptr);
            ASSERT_TRUE(list.load(older));
            const QString fees =
                QStringLiteral(
                    "ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE where A.ID_OBJ = %1 "
                    "and D.ID_EVENT = 3")
                    .arg(older);
            ASSERT_TRUE(list.getDataSet()->locate(
                QStringLiteral("ID"), scalar(QStringLiteral("select max(A.ID) as V from ") + fees).toInt()));
            ASSERT_TRUE(list.canDeleteCurrent());
            boxes.answers = {ui::ModalResult::Ok};
            list.deleteSaleDownService();
            EXPECT_EQ(rows(fees), 0) << shown().toStdString();
        }
    }
    auto sale = std::make_unique<Sale>(db, config->getContracts());
    sale->open(older, today, nullptr);
    sale->setSum(1300);
    sale->setCreateWarrant(true);
    sale->setMoneyBack(true);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(sale->save(), Sale::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(state(older), csSALED);
    payMoneyBackAndKeepTheBook(*sale);

    EXPECT_EQ(WarrantCalculationManager::getDayCalculationMethod(today, branch), 2);
    // One order per movement: the loan, the colleague's payment and its service, the increase, the
    // payment, its service and the sale; the service of taking off sale went with its order.
    EXPECT_EQ(
        rows(QStringLiteral("WARRANTES where W_DATE = current_date and ID_DIR_WARRANTES is not null and "
                            "ID_CONTRACT in (%1, %2)")
                 .arg(fresh)
                 .arg(older)),
        7);
    // The day's receipt registers as they print: every order's money stands in one column of its register,
    // the sale's proceeds in the sale column alone, and no column below zero.
    double sales = 0;
    ufb::AutoQuery registers(
        QStringLiteral(
            "select ID from REGISTERS where R_DATE = current_date and ID_FILIAL = %1 and R_TYPE = 1")
            .arg(branch),
        nullptr);
    int printed = 0;
    for (registers->open(); !registers->eof(); registers->next(), ++printed) {
        RegisterStructure reg(registers->fieldByName(QStringLiteral("ID")).asInteger());
        SCOPED_TRACE(reg.getNumber().toStdString());
        const double columns = reg.getCreditSum() + reg.getStorageSum() + reg.getPercSum() +
                               reg.getPenaltySum() + reg.getServicesSum() + reg.getRealSum();
        EXPECT_NEAR(columns, reg.getSum(), 0.001);
        for (const double column : {reg.getCreditSum(), reg.getStorageSum(), reg.getPercSum(),
                                    reg.getPenaltySum(), reg.getServicesSum(), reg.getRealSum()})
            EXPECT_GE(column, 0);
        sales += reg.getRealSum();
    }
    EXPECT_GE(printed, 1);
    EXPECT_NEAR(sales, 1300.00, 0.001);
    expectTheDayPrintsItsMoney();
    owner->install();
    const auto back = qScopeGuard([] { cashier->install(); });
    EXPECT_EQ(rows(QStringLiteral("AGENT_CASH_KEYS(%1, current_date, 2)").arg(branch)), 0);
}

// A database of its own: another branch's busy day and the services every payment here carries.
class AgentBranchDayServerTest : public AgentFlowsServerTest {
protected:
    // The rows of each table the cashier's connection has read so far, by an index or in storage order.
    static std::map<QString, qint64> rowsRead() {
        ufb::AutoQuery q(
            QStringLiteral(
                "select trim(T.MON$TABLE_NAME) as NAME, R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS as N "
                "from MON$ATTACHMENTS A join MON$TABLE_STATS T on T.MON$STAT_ID = A.MON$STAT_ID join "
                "MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID where A.MON$ATTACHMENT_ID = "
                "current_connection"),
            nullptr);
        q->open();
        std::map<QString, qint64> read;
        for (; !q->eof(); q->next())
            read[q->fieldByName(QStringLiteral("NAME")).asString()] =
                q->fieldByName(QStringLiteral("N")).asLargeInt();
        return read;
    }
};

// Another branch's busy day shares nothing with a cashier's payment but the date: the payment's save
// reads none of that day's rows, in the program's orders and in the server's check of the day alike.
// The other branch's day holds, of each table a day reads, more rows than the cashier's whole save reads
// of it: its operations with their services, its new contracts and its sales. A payment changes the
// orders its own rows change; a closing payment computes the day's orders whole; on a day found uneven
// the commit compares the day's money with its orders whole.
TEST_F(AgentBranchDayServerTest, APaymentReadsNoOtherBranchsDay) {
    constexpr int kOtherDay = 150;
    {
        owner->install();
        const auto back = qScopeGuard([] { cashier->install(); });
        newService(QStringLiteral("Довідка"), astOP_PAY, QStringLiteral("5"), true, 91);
        newService(QStringLiteral("Оцінка"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true, 92);
        const int other = contracttest::newBranch(907, QStringLiteral("Сусідня"), false);
        const int client = contracttest::newClient(QStringLiteral("Сусідній клієнт"));
        fb::runScript(owner->db(), QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0; declare c integer; declare op integer;
begin
  while (i < %1) do begin
    c = gen_id(GEN_CONTRACTS_ID, 1);
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM,
      FILIAL_ID) values (:c, %2, 0, current_date - 20, 0, 'С.' || :i, %3);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC) values (:c, 50000, 30, 50);
    op = gen_id(GEN_OPERATIONS_ID, 1);
    insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE) values (:op, :c, 10000, 500,
      current_date);
    insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE)
      select gen_id(GEN_ADD_SERVICES_ID, 1), ID, NAME, :op, current_date, 500 from DIR_ADD_SERVICES
       where ID_EVENT = 1 and IS_ACTIVE = 1;
    c = gen_id(GEN_CONTRACTS_ID, 1);
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM,
      FILIAL_ID) values (:c, %2, 0, current_date, 0, 'Н.' || :i, %3);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC) values (:c, 50000, 30, 50);
    c = gen_id(GEN_CONTRACTS_ID, 1);
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_CLOSE,
      CONTRACT_NUM, FILIAL_ID) values (:c, %2, 0, current_date - 60, 2, current_date, 'П.' || :i, %3);
    insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (:c, 70000, 1);
    i = i + 1;
  end
end^
set term ; ^
)")
                                       .arg(kOtherDay)
                                       .arg(client)
                                       .arg(other));
    }
    const struct {
        const char* name;
        bool whole;
        bool uneven;
    } cases[] = {{"a payment", false, false},
                 {"a closing payment", true, false},
                 {"a closing payment on a day found uneven", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = olderContract();
        if (c.uneven) makeDayUneven();
        auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        p->open(contract, -1, today, nullptr);
        p->setSum(c.whole ? double(p->debt().getTotal()) / 100 : 100.00);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        const std::map<QString, qint64> before = rowsRead();
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
        const std::map<QString, qint64> after = rowsRead();
        EXPECT_EQ(state(contract), c.whole ? csCLOSED : csOPENED);
        for (const char* table : {"PENALTY_OPERATIONS", "ADD_SERVICES", "PENALTY_CONTRACTS", "SALES"}) {
            const QString name = QString::fromLatin1(table);
            const auto count = [&name](const std::map<QString, qint64>& read) {
                return read.count(name) ? read.at(name) : 0;
            };
            EXPECT_LT(count(after) - count(before), kOtherDay) << table;
        }
    }
    // The first payment's two charges, written by the cashier, keep his branch.
    EXPECT_EQ(rows(QStringLiteral("ADD_SERVICES where DATA = current_date and FILIAL_ID = %1").arg(branch)),
              2);
}

}  // namespace
