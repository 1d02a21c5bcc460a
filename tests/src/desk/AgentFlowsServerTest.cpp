// A cashier's day through a private server, logged in with a password and AGENTROLE, where the server
// holds the cashier to the program's rights: a new contract with its number and orders, payments and
// loan increases, putting on sale and taking off sale with its service, a deferral application and the
// branch counters, the sale of a pledge, the unload and the reports all run through the program's own
// code and store their rows; what the program keeps from cashiers (an operation changed behind its
// back) is refused by the server with nothing written.

#include <gtest/gtest.h>

#include "tests/src/desk/AgentFlowsFixture.h"

using namespace desktest;
using namespace TolvLogic;
using tolvtest::PrivateServer;

namespace {

using agentflows::AgentFlowsServerTest;
using agentflows::kCashier;

TEST_F(AgentFlowsServerTest, ANewContractTakesItsNumberAndTodaysOrders) {
    const int counter =
        scalar(QStringLiteral("select ORDER_NUM_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branch))
            .toInt();
    const int paidOut = todaysSum(1);
    const int contract = savedContract(db, config.get(), today);
    EXPECT_EQ(state(contract), csOPENED);
    EXPECT_EQ(rows(QStringLiteral("SUBJECTS where ID_CONTRACT = %1").arg(contract)), 1);
    EXPECT_EQ(todaysSum(1), paidOut + 50000);
    EXPECT_EQ(
        scalar(QStringLiteral("select ORDER_NUM_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branch))
            .toInt(),
        counter + 1);
    // The branch's other counters, as the cash book and the acts take their numbers.
    for (const int index : {FilialInfo::fWNT_RECEIPT_NUM_AUTOINC, FilialInfo::fACT_AUTOINC}) {
        const int first = FilialInfo::scTakeNumber(branch, index, false, db);
        EXPECT_EQ(FilialInfo::scTakeNumber(branch, index, false, db), first + 1);
    }
}

TEST_F(AgentFlowsServerTest, APaymentAndALoanIncreaseAreStoredWithTodaysOrders) {
    const int contract = olderContract();
    const int received = todaysSum(0);
    const int paidOut = todaysSum(1);
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, today, nullptr);
    p->setSum(200.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(todaysSum(0), received + 20000);

    auto inc = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    inc->open(contract, -1, today, nullptr);
    ASSERT_TRUE(inc->canIncrease());
    inc->setKind(okINCREASE);
    inc->setSum(250.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(inc->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_SUM = -25000").arg(contract)),
        1);
    EXPECT_EQ(todaysSum(1), paidOut + 25000);

    // The debt calculation on a cashier's connection stores no checkpoint (the server lets him only
    // clear them), and clears them.
    EXPECT_NO_THROW(config->getContracts()->getDebt(contract, today.addDays(3), false));
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is not null")
                       .arg(contract)),
              0);
    EXPECT_NO_THROW(PercCalcOperations::scClearOperationDebts(contract, nullptr));

    // What the program never lets a cashier do, tried behind its back, is refused: nothing changes.
    const QString before = tablesPicture();
    try {
        udb::execSql(
            QStringLiteral("update PENALTY_OPERATIONS set OP_SUM = 1 where DEPOSIT_ID = %1").arg(contract));
        ADD_FAILURE() << "a cashier changed a stored payment";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.fullText().contains(QStringLiteral("OPERATION_CHANGE"))) << e.fullText().toStdString();
    }
    EXPECT_EQ(tablesPicture(), before);
}

// The payment of the whole debt closes the contract today, its checkpoints left unstored.
TEST_F(AgentFlowsServerTest, AClosingPaymentClosesTheContract) {
    const int contract = olderContract();
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, today, nullptr);
    const qint64 owed = p->debt().getTotal();
    ASSERT_GT(owed, 50000);
    p->setSum(double(owed) / 100);
    boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(state(contract), csCLOSED);
    EXPECT_EQ(
        rows(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1 and CONTRACT_CLOSE = current_date")
                 .arg(contract)),
        1);
    EXPECT_EQ(
        rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_SUM = 50000").arg(contract)), 1);
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is not null")
                       .arg(contract)),
              0);
}

// A charge paid ahead, as a manager's forced change of an earlier payment leaves one (yesterday's 20.00 and
// 30.00 of interest, the first raised to the 50.00 owed): the cashier's payment takes nothing for it and
// is stored as the program splits it; his closing, which would count the credit, is told him as the
// manager's before the save and stores nothing; the manager's closing through the server counts it, stores
// the interest below zero and closes the contract; today's receipts grow by what the client paid each time.
TEST_F(AgentFlowsServerTest, APaymentOnAChargePaidAheadIsStoredAndItsClosingIsTheManagers) {
    const int contract = olderContract();
    {
        const AsManager manager;
        TVersionConfig lists(&owner->db(), true);
        const auto open = [&](int opId, DateTime date) {
            auto p =
                std::make_unique<OperationPayment>(&owner->db(), lists.getOperations(), lists.getContracts());
            p->open(contract, opId, date, nullptr);
            return p;
        };
        for (const double sum : {20.00, 30.00}) {
            auto p = open(-1, today.addDays(-1));
            p->setKind(okREPAY);
            p->setSum(sum);
            ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
        }
        const int first =
            scalar(QStringLiteral("select min(OP_ID) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                       .arg(contract))
                .toInt();
        auto edit = open(first, DateTime());
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_TRUE(edit->confirmForcedEdit());
        edit->setSum(50.00);
        ASSERT_EQ(edit->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    }
    PercCalc::scClearCache(-1);
    const int received = todaysSum(0);
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, today, nullptr);
    p->setKind(okREPAY);
    ASSERT_EQ(p->debt().perc, -2750);
    p->setSum(100.00);
    ASSERT_EQ(p->opSums(), (DebtSums{10000, 0, 0, 0, p->opSums().debtDays}));
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(todaysSum(0), received + 10000);

    {
        auto told = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        told->open(contract, -1, today, nullptr);
        told->setKind(okCLOSE);
        ASSERT_EQ(told->sum(), 40000 - 2750);
        EXPECT_TRUE(told->labels().creditNotice.contains(QStringLiteral("27.50")))
            << told->labels().creditNotice.toStdString();
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_THROW(told->save(), OperationFieldError);
        EXPECT_EQ(state(contract), csOPENED);
        EXPECT_EQ(todaysSum(0), received + 10000);
    }
    {
        const AsManager manager;
        TVersionConfig lists(&owner->db(), true);
        auto close =
            std::make_unique<OperationPayment>(&owner->db(), lists.getOperations(), lists.getContracts());
        close->open(contract, -1, today, nullptr);
        close->setKind(okCLOSE);
        ASSERT_EQ(close->sum(), 40000 - 2750);
        EXPECT_TRUE(close->labels().creditNotice.isEmpty());
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(close->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    }
    PercCalc::scClearCache(-1);
    EXPECT_EQ(state(contract), csCLOSED);
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_DATE = current_date and "
                                  "OP_SUM = 40000 and OP_PERC_SUM = -2750")
                       .arg(contract)),
              1);
    EXPECT_EQ(todaysSum(0), received + 10000 + 40000 - 2750);
}

// A credit a manager's change of the rate leaves (interest paid yesterday at the rate the contract had, the
// rate then lowered to a fifth): the cashier's closing is told him as the manager's and stores nothing; the
// manager's closing through the server counts the credit and closes the contract.
TEST_F(AgentFlowsServerTest, AClosingCountingTheCreditOfALoweredRateIsTheManagers) {
    const int contract = olderContract();
    {
        const AsManager manager;
        TVersionConfig lists(&owner->db(), true);
        auto p =
            std::make_unique<OperationPayment>(&owner->db(), lists.getOperations(), lists.getContracts());
        p->open(contract, -1, today.addDays(-1), nullptr);
        p->setKind(okREPAY);
        p->setSum(40.00);
        ASSERT_EQ(p->opSums().perc, 4000);
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PERC = DEPOSIT_PERC / 5 where "
                                    "CONTRACT_ID = %1")
                         .arg(contract));
    }
    PercCalc::scClearCache(-1);
    const int received = todaysSum(0);
    {
        auto told = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        told->open(contract, -1, today, nullptr);
        told->setKind(okCLOSE);
        ASSERT_LT(told->debt().perc, 0);
        EXPECT_TRUE(told->closingForManager());
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_THROW(told->save(), OperationFieldError);
        EXPECT_EQ(state(contract), csOPENED);
        EXPECT_EQ(todaysSum(0), received);
    }
    qint64 paid = 0;
    {
        const AsManager manager;
        TVersionConfig lists(&owner->db(), true);
        auto close =
            std::make_unique<OperationPayment>(&owner->db(), lists.getOperations(), lists.getContracts());
        close->open(contract, -1, today, nullptr);
        close->setKind(okCLOSE);
        ASSERT_LT(close->opSums().perc, 0);
        paid = close->sum();
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_EQ(close->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    }
    PercCalc::scClearCache(-1);
    EXPECT_EQ(state(contract), csCLOSED);
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_DATE = current_date and "
                                  "OP_SUM = 50000 and OP_PERC_SUM < 0")
                       .arg(contract)),
              1);
    EXPECT_EQ(todaysSum(0), received + paid);
}

// A day found uneven, as an owner's repair can leave one: a second receipt of the day's interest that no
// money follows. The cashier's payments through the program's own save are accepted: one that grows the
// day's receipt keeps what was found apart, and one that writes the day's interest whole (a closing
// payment) leaves a single receipt of the day's interest.
TEST_F(AgentFlowsServerTest, PaymentsOnADayFoundUnevenAreAccepted) {
    const int contracts[] = {olderContract(), olderContract(), olderContract()};
    // Today's interest receipts less today's interest paid.
    const auto interestApart = [this] {
        return scalar(
                   QStringLiteral(
                       "select (select coalesce(sum(W.W_SUM), 0) from WARRANTES W join DIR_WARRANTES D on "
                       "D.ID = W.ID_DIR_WARRANTES where D.CODE = 'RECEIPT_PERCENT' and W.W_DATE = "
                       "current_date and W.ID_FILIAL = %1) - (select coalesce(sum(O.OP_PERC_SUM), 0) from "
                       "PENALTY_OPERATIONS O join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID where "
                       "O.OP_DATE = current_date and O.OP_PERC_SUM > 0 and C.FILIAL_ID = %1) as V from "
                       "rdb$database")
                       .arg(branch))
            .toInt();
    };
    const auto pay = [this](int contract, bool whole) {
        auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        p->open(contract, -1, today, nullptr);
        p->setSum(whole ? double(p->debt().getTotal()) / 100 : 100.00);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        return p->save();
    };
    ASSERT_EQ(pay(contracts[0], false), OperationPayment::SaveResult::Saved) << shown().toStdString();
    ASSERT_EQ(interestApart(), 0);
    makeDayUneven();
    ASSERT_EQ(interestApart(), 10000);
    ASSERT_EQ(pay(contracts[1], false), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(interestApart(), 10000);
    ASSERT_EQ(pay(contracts[2], true), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(state(contracts[2]), csCLOSED);
    EXPECT_EQ(interestApart(), 0);
    EXPECT_EQ(
        rows(QStringLiteral("WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES where D.CODE = "
                            "'RECEIPT_PERCENT' and W.W_DATE = current_date and W.ID_FILIAL = %1")
                 .arg(branch)),
        1);
}

// A contract of no branch (an early release's, or an import's before it stamps its branch): the
// cashier's payment on it, under either method of the day, keeps its orders and those of its service
// under no branch (ID_FILIAL NULL), each summing what the day's money of no branch gives its category
// (summary) or its movement (detailed), as the server's own sums of the day find too; no branch's day
// gains an order. The day of no branch and the setting are left as they were found.
TEST_F(AgentFlowsServerTest, APaymentOnAContractOfNoBranchKeepsItsOrdersUnderNoBranch) {
    const auto asOwner = [](const std::function<void()>& work) {
        owner->install();
        const auto back = qScopeGuard([] { cashier->install(); });
        work();
    };
    int service = 0;
    asOwner([&service] {
        service = newService(QStringLiteral("Довідка"), astOP_PAY, QStringLiteral("15"), true);
    });
    // Today's rows of no branch go, with the contract that brought them; the setting is the suite's.
    const auto clearDay = [&asOwner](int contract) {
        asOwner([contract] {
            udb::execSql(
                QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(contract));
            udb::execSql(
                QStringLiteral("delete from WARRANTES where ID_FILIAL is null and W_DATE = current_date"));
            udb::execSql(
                QStringLiteral("delete from REGISTERS where ID_FILIAL is null and R_DATE = current_date"));
        });
    };
    const auto restore = qScopeGuard([&asOwner, service] {
        asOwner([service] {
            udb::execSql(
                QStringLiteral("update DIR_ADD_SERVICES set IS_ACTIVE = 0 where ID = %1").arg(service));
            udb::execSql(
                QStringLiteral("update INI set VAL = '1' where SECTION = 'DEFAULTS' and NAME = "
                               "'WarrantCalculationMethod'"));
        });
        udb::dbIniDropCache();
    });
    // "KEY=sum" rows, sorted: of the statement's K and V.
    const auto picture = [](const QString& sql) {
        ufb::AutoQuery q(QStringLiteral("select K, sum(V) as S from (") + sql +
                             QStringLiteral(") group by K having sum(V) <> 0"),
                         nullptr);
        QStringList rows;
        for (q->open(); !q->eof(); q->next()) {
            rows << q->fieldByName(QStringLiteral("K")).asString().trimmed() + u'=' +
                        q->fieldByName(QStringLiteral("S")).asString();
        }
        rows.sort();
        return rows;
    };
    const struct {
        const char* method;
        const char* orderKey;  // over the order W
        const char* shareKey;  // over an operation's share: the share's code C and the operation O
        int registerType;      // of the day's one register
    } cases[] = {
        {"1", "D.CODE", "C", 0},
        {"2", "D.CODE || '/' || W.ID_OPERATION",
         "iif(C = 'RECEIPT_SERVICE', C, 'RECEIPT_DEPOSIT') || '/' || O", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const int contract = olderContract();
        asOwner([&] {
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1")
                    .arg(contract));
            udb::execSql(QStringLiteral("update INI set VAL = '%1' where SECTION = 'DEFAULTS' and NAME = "
                                        "'WarrantCalculationMethod'")
                             .arg(QLatin1String(c.method)));
        });
        udb::dbIniDropCache();
        const int ofBranches = rows(QStringLiteral("WARRANTES where ID_FILIAL is not null"));
        const int branchesSum =
            scalar(QStringLiteral(
                       "select coalesce(sum(W_SUM), 0) as V from WARRANTES where ID_FILIAL is not null"))
                .toInt();
        auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
        p->open(contract, -1, today, nullptr);
        p->setSum(100.00);
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
        const int op =
            scalar(QStringLiteral("select OP_ID as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1 and "
                                  "OP_DATE = current_date")
                       .arg(contract))
                .toInt();
        ASSERT_GT(op, 0);
        ASSERT_EQ(rows(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 1500").arg(op)), 1);

        // The day's money of no branch: each positive share of its operations, and their services.
        const QString money =
            QStringLiteral(
                "select %1 as K, S as V from (select N.C, O.OP_ID as O, decode(N.C, 'RECEIPT_DEPOSIT', "
                "O.OP_SUM, 'RECEIPT_PERCENT', O.OP_PERC_SUM, 'RECEIPT_STORAGE', O.OP_STORAGE_SUM, "
                "O.OP_PENALTY_SUM) as S from PENALTY_OPERATIONS O join PENALTY_CONTRACTS PC on "
                "PC.CONTRACT_ID = "
                "O.DEPOSIT_ID cross join (select 'RECEIPT_DEPOSIT' as C from rdb$database union all select "
                "'RECEIPT_PERCENT' from rdb$database union all select 'RECEIPT_STORAGE' from rdb$database "
                "union "
                "all select 'RECEIPT_PENALTY' from rdb$database) N where O.OP_DATE = current_date and "
                "PC.FILIAL_ID is null union all select 'RECEIPT_SERVICE', A.ID_OBJ, A.PRICE from "
                "ADD_SERVICES A "
                "join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE join PENALTY_OPERATIONS O on O.OP_ID = "
                "A.ID_OBJ join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = O.DEPOSIT_ID where DAS.ID_EVENT in "
                "(1, "
                "2, 4) and A.DATA = current_date and PC.FILIAL_ID is null) X where S > 0")
                .arg(QLatin1String(c.shareKey));
        const QString orders =
            QStringLiteral(
                "select %1 as K, W.W_SUM as V from WARRANTES W join DIR_WARRANTES D on D.ID = "
                "W.ID_DIR_WARRANTES where W.W_DATE = current_date and W.ID_FILIAL is null")
                .arg(QLatin1String(c.orderKey));
        const QStringList kept = picture(orders);
        EXPECT_EQ(kept, picture(money));
        EXPECT_TRUE(kept.join(u' ').contains(QStringLiteral("RECEIPT_SERVICE")))
            << kept.join(u' ').toStdString();
        EXPECT_EQ(rows(QStringLiteral("REGISTERS where ID_FILIAL is null and R_DATE = current_date")), 1);
        EXPECT_EQ(
            rows(QStringLiteral("REGISTERS where ID_FILIAL is null and R_DATE = current_date and R_TYPE = %1")
                     .arg(c.registerType)),
            1);
        EXPECT_EQ(rows(QStringLiteral("WARRANTES where ID_FILIAL is not null")), ofBranches);
        EXPECT_EQ(
            scalar(QStringLiteral(
                       "select coalesce(sum(W_SUM), 0) as V from WARRANTES where ID_FILIAL is not null"))
                .toInt(),
            branchesSum);
        asOwner([&c] {
            EXPECT_EQ(
                rows(QStringLiteral("AGENT_CASH_KEYS(null, current_date, %1)").arg(QLatin1String(c.method))),
                0);
        });
        clearDay(contract);
    }
}

// Today's cash held open in another client (the cashier's own isql, say, with a manual order written
// and not committed): the program's payment waits for the day, then says the day is busy, keeping its
// input and storing nothing; once the other client ends, the same input is stored, with its orders.
TEST_F(AgentFlowsServerTest, APaymentWaitsForADayHeldOpenElsewhereAndTellsItBusy) {
    const int contract = olderContract();
    const int received = todaysSum(0);
    setDayLockWait(300);
    const auto waitBack = qScopeGuard([] { setDayLockWait(10000); });
    fb::Database other(url);
    other.setUserName(kCashier);
    other.setPassword(password);
    other.setRole(QStringLiteral("AGENTROLE"));
    other.open();
    auto held = udb::createTransaction(&other);
    held->start();
    udb::execSql(QStringLiteral("insert into WARRANTES (ID_FILIAL, W_TYPE, W_DATE, W_SUM) values (%1, 0, "
                                "current_date, 700)")
                     .arg(branch),
                 held.get());
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, today, nullptr);
    p->setSum(150.00);
    boxes.answers = {ui::ModalResult::Yes};
    EXPECT_EQ(p->save(), OperationPayment::SaveResult::NotWritten);
    EXPECT_TRUE(shown().contains(QStringLiteral("сейчас записывает другое рабочее место")));
    EXPECT_EQ(p->sum(), 15000) << "the input stays";
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 0);
    EXPECT_EQ(todaysSum(0), received);

    held->commit();
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(rows(QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(todaysSum(0), received + 700 + 15000);
    other.close();
}

// A key generator set back (the cashier may draw keys as the program does) makes the next payment's key
// one that is taken: the save fails whole, told as a key taken, and stores nothing.
TEST_F(AgentFlowsServerTest, APaymentWhoseKeyIsTakenStoresNothing) {
    const int contract = olderContract();
    auto first = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    first->open(contract, -1, today, nullptr);
    first->setSum(100.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(first->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();
    udb::execSql(QStringLiteral(
        "execute block as declare variable KEY bigint; begin KEY = gen_id(GEN_OPERATIONS_ID, -1); end"));
    const QString before = tablesPicture();
    auto again = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    again->open(contract, -1, today, nullptr);
    again->setSum(100.00);
    boxes.answers = {ui::ModalResult::Yes};
    try {
        again->save();
        ADD_FAILURE() << "a payment was stored under a key that is taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(TolvMain::serverRefusalOf(e), TolvMain::ServerRefusal::KeyTaken) << e.what();
    }
    EXPECT_EQ(tablesPicture(), before);
}

TEST_F(AgentFlowsServerTest, APledgeIsPutOnSaleAndTakenOffSaleWithItsService) {
    clearServices();
    newService(QStringLiteral("Зняття з продажу"), astSALEDOWN, QStringLiteral("FORSALE_PRICE*0.05"), true,
               93);
    const int contract = olderContract();
    auto s = std::make_unique<ToSale>(db, config->getContracts());
    s->open(contract, today);
    s->setPrice(1200);
    s->save();
    EXPECT_EQ(state(contract), csONSALE);
    EXPECT_EQ(rows(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 1);

    const auto servicesReceived = [] {
        return scalar(QStringLiteral(
                          "select coalesce(sum(W.W_SUM), 0) as V from WARRANTES W join DIR_WARRANTES D "
                          "on D.ID = W.ID_DIR_WARRANTES where D.CODE = 'RECEIPT_SERVICE' and "
                          "W.ID_SERVICE_EVENT = 3 and W.W_DATE = current_date"))
            .toInt();
    };
    const int servicesBefore = servicesReceived();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TakingSaleDown d(db);
        d.open(contract, today, nullptr);
        ASSERT_EQ(d.save(), TakingSaleDown::SaveResult::Saved) << shown().toStdString();
        EXPECT_EQ(state(contract), csOPENED);
        EXPECT_EQ(rows(QStringLiteral("TOSALE where CONTRACT_ID = %1").arg(contract)), 0);
        EXPECT_EQ(rows(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 6000").arg(contract)),
                  round + 1);
        EXPECT_EQ(servicesReceived(), servicesBefore + 6000 * (round + 1)) << "the day's service orders";
        if (round == 0) {
            // On sale again the same day (a contract of 20 days ago: its own day's orders are rebuilt as
            // they were), and taken off again with a second service.
            auto again = std::make_unique<ToSale>(db, config->getContracts());
            again->open(contract, today);
            again->setPrice(1200);
            again->save();
            ASSERT_EQ(state(contract), csONSALE);
        }
    }
    // The contract's services list deletes one of them, the day's service orders computed with it; the
    // other stays as stored.
    AddServicesInfo list(nullptr, nullptr);
    ASSERT_TRUE(list.load(contract));
    const int second =
        scalar(QStringLiteral("select max(ID) as V from ADD_SERVICES where ID_OBJ = %1").arg(contract))
            .toInt();
    ASSERT_TRUE(list.getDataSet()->locate(QStringLiteral("ID"), second));
    ASSERT_TRUE(list.canDeleteCurrent());
    boxes.answers = {ui::ModalResult::Ok};
    list.deleteSaleDownService();
    EXPECT_TRUE(shown().contains(QStringLiteral("Зняття з продажу")));
    EXPECT_EQ(rows(QStringLiteral("ADD_SERVICES where ID_OBJ = %1 and PRICE = 6000").arg(contract)), 1);
    EXPECT_EQ(servicesReceived(), servicesBefore + 6000) << "the day's service orders";
}

// The sale of a pledge put on sale: its row, the sold state closed today and the day's sale order; the
// contract's own day (20 days ago) is rebuilt as it was.
TEST_F(AgentFlowsServerTest, APledgeOnSaleIsSold) {
    const int contract = olderContract();
    auto s = std::make_unique<ToSale>(db, config->getContracts());
    s->open(contract, today);
    s->setPrice(1200);
    s->save();
    ASSERT_EQ(state(contract), csONSALE);
    const int received = todaysSum(0);
    auto sale = std::make_unique<Sale>(db, config->getContracts());
    sale->open(contract, today, nullptr);
    sale->setSum(1300);
    sale->setCreateWarrant(true);
    sale->setMoneyBack(true);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(sale->save(), Sale::SaveResult::Saved) << shown().toStdString();
    EXPECT_EQ(state(contract), csSALED);
    EXPECT_EQ(rows(QStringLiteral("SALES where CONTRACT_ID = %1 and SALE_SUM = 130000").arg(contract)), 1);
    EXPECT_EQ(
        rows(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1 and CONTRACT_CLOSE = current_date")
                 .arg(contract)),
        1);
    EXPECT_EQ(todaysSum(0), received + 130000);
    payMoneyBackAndKeepTheBook(*sale);
}

TEST_F(AgentFlowsServerTest, ADeferralApplicationIsStoredAndChanged) {
    const int contract = olderContract();
    DeferralApplication a;
    a.open(contract, today);
    a.setDeferralDate(today.addDays(10));
    a.setNote(QStringLiteral("Обіцяла сплатити"));
    a.save();
    a.setNote(QStringLiteral("Обіцяла сплатити до обіду"));
    a.save();
    EXPECT_EQ(scalar(QStringLiteral("select NOTE as V from ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract))
                  .toText(),
              QStringLiteral("Обіцяла сплатити до обіду"));
    // A deferral ending before the day of its application is refused by the server, in its words, and the
    // application stays as stored.
    a.setDeferralDate(today.addDays(-1));
    try {
        a.save();
        ADD_FAILURE() << "stored";
    } catch (const std::exception& e) {
        EXPECT_EQ(TolvMain::serverRefusalOf(e), TolvMain::ServerRefusal::DeferralDays) << e.what();
    }
    EXPECT_EQ(
        scalar(QStringLiteral("select DATE_TO - current_date as V from ZAYAVLENIYA where CONTRACT_ID = %1")
                   .arg(contract))
            .toInt(),
        10);
    // A colleague's closing of another contract, not committed yet, holds its row: the deferral of that
    // contract is told so in words, nothing stored; once the closing is, the deferral is one of a contract
    // no longer open. Never both stored.
    const int closed = olderContract();
    DeferralApplication b;
    b.open(closed, today);
    b.setDeferralDate(today.addDays(5));
    {
        fb::Transaction closing(&owner->db());
        closing.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        closing.setDefaultAction(fb::TransactionAction::Rollback);
        closing.start();
        fb::Statement st(&closing);
        st.setSql(
            QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = current_date "
                           "where CONTRACT_ID = %1")
                .arg(closed));
        st.execute();
        try {
            b.save();
            ADD_FAILURE() << "stored beside the closing";
        } catch (const ContractBusy& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("другом рабочем месте"))) << e.what();
        }
        closing.commit();
    }
    try {
        b.save();
        ADD_FAILURE() << "stored after the closing";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), DeferralApplication::texts("notOpen").arg(b.contractNumber()));
    }
    EXPECT_EQ(rows(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(closed)), 0);
    EXPECT_EQ(state(closed), csCLOSED);
}

// The unload to dBase files and the reports the PERMISSION keys open to a cashier read what they need
// on the cashier's connection; the debts they compute leave their checkpoints in the operations.
TEST_F(AgentFlowsServerTest, TheUnloadAndTheReportsReadOnTheCashiersConnection) {
    const int contract = olderContract();
    auto p = std::make_unique<OperationPayment>(db, config->getOperations(), config->getContracts());
    p->open(contract, -1, today, nullptr);
    p->setSum(100.00);
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved) << shown().toStdString();

    TolvDataDump::DumpContracts contracts(QStringLiteral("FILIAL_N"));
    TolvDataDump::DumpOperations operations(QStringLiteral("FILIAL_N"));
    TolvDataDump::DumpServices services(QStringLiteral("FILIAL_N"));
    TolvDataDump::DumpSales sales(QStringLiteral("FILIAL_N"));
    TolvDataDump::DumpDebts debts(QStringLiteral("FILIAL_N"));
    TolvDataDump::DumpClients clients(QStringLiteral("FILIAL_N"));
    for (TolvDataDump::DumpData* set : std::initializer_list<TolvDataDump::DumpData*>{
             &contracts, &operations, &services, &sales, &debts, &clients}) {
        set->reset();
        set->setPeriod({today.addDays(-30), today});
        EXPECT_NO_THROW(set->load(branch, nullptr, 1000));
    }
    EXPECT_GE(contracts.getDataSet()->recordCount(), 1);
    EXPECT_GE(operations.getDataSet()->recordCount(), 1);
    EXPECT_GE(debts.getDataSet()->recordCount(), 1);

    for (const QString& report :
         {QStringLiteral("R_GENERAL_REPORT(:B, :E, :F)"), QStringLiteral("R_PERIOD_PERC_DET(:B, :E, :F, 1)"),
          QStringLiteral("R_CLOSED_CONTRACT(:B, :E, 1, :F, 1)"),
          QStringLiteral("R_GENERAL_PERC_QUERY(:B, :E, :F)"),
          QStringLiteral("R_ADDSERVICES_REP(:B, :E, :F)")}) {
        SCOPED_TRACE(report.toStdString());
        ufb::AutoQuery q(QStringLiteral("select count(*) as N from ") + report, nullptr);
        q->setParam(QStringLiteral("B"), today.addDays(-30));
        q->setParam(QStringLiteral("E"), today);
        q->setParam(QStringLiteral("F"), branch);
        EXPECT_NO_THROW(q->open());
    }
}

}  // namespace
