// A payment's regeneration failing at each write in turn, and two workstations regenerating one day or
// paying on one day.
#include <gtest/gtest.h>

#include "CashCalc.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "tests/support/ErrorText.h"

using namespace cashtest;
using contracttest::Contract;
using contracttest::newBranch;
using contracttest::newClient;
using contracttest::newContract;
using Op = TolvLogic::TPenaltyOperationInfo;
using tolvtest::errorText;

namespace {

// Takes the day before the month: d24(1, 11) is 1 November 2024.
DateTime d24(int d, int m) {
    return DateTime::encode(2024, m, d);
}

// Every row of the branch's orders and registers, as text.
QString cashRows(int branch) {
    QString text;
    // Both queries give one text column named V. The columns wrapped in coalesce may be null, and
    // a null joined with || would turn the whole row into null and hide it from the comparison.
    // Keys are part of the text, so a row deleted and written again under a new key counts as a
    // change.
    for (const char* sql :
         {"select ID || '|' || coalesce(ID_DIR_WARRANTES, '') || '|' || coalesce(NUMBER, '') || '|' || "
          "W_DATE || '|' "
          "|| W_SUM || '|' || coalesce(OPERATION_SUBJECT, '') || '|' || coalesce(FOUNDATION, '') || '|' || "
          "coalesce(ID_OPERATION, '') || '|' || coalesce(ID_REGISTER, '') || '|' || "
          "coalesce(ID_SERVICE_EVENT, '') as V "
          "from WARRANTES where ID_FILIAL = %1 order by ID",
          "select ID || '|' || R_TYPE || '|' || R_NUMBER || '|' || R_DATE as V from REGISTERS where "
          "ID_FILIAL = %1 order "
          "by ID"}) {
        ufb::AutoQuery q(QString::fromLatin1(sql).arg(branch), nullptr);
        q->open();
        for (; !q->eof(); q->next()) text += q->fieldByName(QStringLiteral("V")).asString() + u'\n';
    }
    return text;
}

// Adds triggers to the suite's database that can make one chosen write fail. They do nothing until
// failAt names a write, so the tests that don't use it run as if the triggers were not there.
class WarrantCalculationFaultTest : public CalcSuite {
protected:
    static void SetUpTestSuite() {
        CalcSuite::SetUpTestSuite();
        // Each write to the orders and registers counts; the one whose turn is set fails.
        udb::execSql(QStringLiteral("create exception FAULT_INJECTED 'запис не вдався'"));
        for (const char* table : {"WARRANTES", "REGISTERS"}) {
            // A trigger fires for each row, so a statement changing two rows counts as two writes.
            // Both tables share one counter kept in the session's context, which other connections
            // don't see. With FAIL_AT 3, WRITES goes 1, 2, 3 and the third write raises the
            // exception, before its row is changed.
            udb::execSql(
                QStringLiteral(
                    "create trigger FAULT_%1 for %1 active before insert or update or delete position 20 as "
                    "declare n integer; begin if (rdb$get_context('USER_SESSION', 'FAIL_AT') is not null) "
                    "then "
                    "begin n = coalesce(cast(rdb$get_context('USER_SESSION', 'WRITES') as integer), 0) + 1; "
                    "rdb$set_context('USER_SESSION', 'WRITES', n); if (n = "
                    "cast(rdb$get_context('USER_SESSION', "
                    "'FAIL_AT') as integer)) then exception FAULT_INJECTED; end end")
                    .arg(QLatin1String(table)));
        }
    }
    // Sets the counter back to 0 and names the write to fail, counted from 1. Zero or less stores
    // null in FAIL_AT, which turns the triggers off. Adding the two function results lets one
    // select make both calls.
    static void failAt(int write) {
        scalar(QStringLiteral(
                   "select rdb$set_context('USER_SESSION', 'WRITES', 0) + rdb$set_context('USER_SESSION', "
                   "'FAIL_AT', %1) as V from rdb$database")
                   .arg(write > 0 ? QString::number(write) : QStringLiteral("NULL")));
    }
    // The fault is switched off before the base fixture runs, so nothing it does to the two tables
    // can hit a turn left over from a test.
    void TearDown() override {
        failAt(0);
        CalcSuite::TearDown();
    }

    TPenaltyOperations operations{TolvMain::getZarvelDb(), nullptr};
};

// Repeats one payment with the failure moved one write further each time, until the payment needs
// fewer writes than the turn named. Each failed try must leave the orders, the registers and the
// operations as they stood before it.
TEST_F(WarrantCalculationFaultTest, AFailingWriteLeavesOrdersAndRegistersAsTheyWere) {
    // The two methods write differently: 1 keeps summary orders for the day, 2 keeps orders for
    // each movement. Each gets a branch of its own, 91 and 92, so their rows don't mix.
    for (const int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        setMethod(method);
        const int branch = newBranch(90 + method, QStringLiteral("Збої"), false);
        setCounters(branch, 1, 1);
        const int client = newClient(QStringLiteral("Клієнт"));
        const int c = newContract(Contract{
            .clientId = client, .date = d24(1, 11), .number = QStringLiteral("7.24.1"), .filialId = branch});
        const DateTime day = d24(12, 11);
        // The day already has orders: another payment with its services.
        Op first = operationRecord(day, c, 10000, 0, 500);
        StoredServices firstServices(astOP_PAY, -1, day, nullptr);
        firstServices.add(QStringLiteral("Оцінка"), 700);
        // Gives the regenerations below rows to change as well as rows to add, so a rollback has
        // earlier contents to bring back.
        insertWith(operations, first, firstServices);

        int write = 1;
        for (;; ++write) {
            // The loop has no end condition of its own. Should the payment fail for a reason that
            // has nothing to do with the turn, it would run forever without this limit.
            ASSERT_LT(write, 100);
            const QString before = cashRows(branch);
            const int operationsBefore =
                scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                           .arg(c))
                    .toInt();
            // A new transaction for each try, because the failed one is rolled back and nothing of
            // it may reach the next.
            std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
            t->start();
            Op pay = operationRecord(day, c, 20000, 300, 1500, 100);
            pay.setTransaction(t.get());
            StoredServices services(astOP_PAY, -1, day, t.get());
            services.add(QStringLiteral("Пакування"), 450);
            // A negative price is money paid out, so the payment brings a service received and one
            // handed back in the same regeneration.
            services.add(QStringLiteral("Знижка"), -150);
            // Armed just before the payment and switched off right after it, so the counter sees
            // only the writes of insertOperation, and the rollback and the comparison run without
            // the fault.
            failAt(write);
            QString error;
            try {
                operations.insertOperation(pay, &services);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            failAt(0);
            // No error means the payment finished before its write number came up, so every
            // earlier turn has been tried. This last payment is committed and ends the loop.
            if (error.isEmpty()) {
                t->commit();
                break;
            }
            t->rollback();
            EXPECT_TRUE(error.contains(QStringLiteral("FAULT_INJECTED"))) << error.toStdString();
            // Compares with the text taken at the start of this try, keys and numbers included.
            EXPECT_EQ(cashRows(branch), before) << "write " << write;
            EXPECT_EQ(
                scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                           .arg(c))
                    .toInt(),
                operationsBefore);
        }
        // Every write was tried: the payment's orders and its services' are there in the end.
        EXPECT_GT(write, 3);
        EXPECT_NE(cashRows(branch).count(u'\n'), 0);
    }
}

// Two workstations: the program's connection and a second one to the same database.
TEST_F(WarrantCalculationFaultTest, TwoWorkstationsRegeneratingOneDay) {
    // A second connection to the same database file, with transactions and locks apart from the
    // program's own.
    fb::Database other(testDb().path());
    other.open();
    // The wait has to be limited: both workstations run in this one thread, so the second can't
    // wait for a commit that comes only after its own call returns.
    setDayLockWait(300);
    for (const int method : {1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        setMethod(method);
        const int branch = newBranch(95 + method, QStringLiteral("Два місця"), false);
        setCounters(branch, 1, 1);
        const int client = newClient(QStringLiteral("Клієнт"));
        // A contract each: a workstation's payment holds its own contract, and the two meet at the day.
        const int contracts[] = {newContract(Contract{.clientId = client,
                                                      .date = d24(1, 12),
                                                      .number = QStringLiteral("8.24.1"),
                                                      .filialId = branch}),
                                 newContract(Contract{.clientId = client,
                                                      .date = d24(1, 12),
                                                      .number = QStringLiteral("8.24.2"),
                                                      .filialId = branch})};
        const DateTime day = d24(5, 12);
        // Each workstation stores a payment and regenerates the day in its transaction.
        const auto work = [&](fb::Database* db, int sum) {
            // The connection decides the contract, so the two payments don't compete for one
            // contract row and can meet only at the day.
            const int c = contracts[db == TolvMain::getZarvelDb() ? 0 : 1];
            auto t = udb::createTransaction(db);
            t->start();
            try {
                // The payment isn't committed yet, so it has to be read back through the same
                // transaction; another one would not find it.
                Op op(newPayment(c, day, sum, 0, 0, 0, t.get()), false);
                op.Select(t.get());
                TPenaltyContractInfo contract(c, t.get());
                WarrantCalculationManager::scCreate(day, branch, t.get())
                    ->recalc(day, contract, QStringLiteral("RECEIPT_DEPOSIT"), &op, nullptr, QString());
            } catch (...) {
                // A failed try must give up its payment along with the orders and let go of what
                // it holds. The error goes on to the caller, which checks its text.
                t->rollback();
                throw;
            }
            // The transaction is handed back uncommitted, so the day stays held until the caller
            // commits it.
            return t;
        };
        auto first = work(TolvMain::getZarvelDb(), 10000);
        // The second waits for the first and gives up with the day's message; its work rolls back whole.
        std::unique_ptr<fb::Transaction> second;
        // The call throws before the assignment, so second stays null and there is nothing to
        // commit or roll back here.
        const QString error = errorText([&] { second = work(&other, 20000); });
        EXPECT_TRUE(error.contains(QStringLiteral("записывает другое рабочее место"))) << error.toStdString();
        first->commit();
        // Only the first workstation's payment is there; the second's row went with its
        // transaction.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID in (%1, %2)")
                       .arg(contracts[0])
                       .arg(contracts[1]))
                .toInt(),
            1);
        // Once the first is committed the second goes through and counts its money once.
        second = work(&other, 20000);
        second->commit();
        // 10000 + 20000 = 30000. If the failed try had left its money behind, the total would show
        // 20000 more.
        qint64 receipts = 0, expenses = 0;
        WarrantCalculationManager::getDayTotals(day, BranchKey(branch), receipts, expenses);
        EXPECT_EQ(receipts, 30000);
        // The method shows in the register's type: the summary one leaves a single register of
        // type 0 for the day, the detailed one a single receipts register of type 1. Two of either
        // would mean that each workstation opened its own.
        EXPECT_EQ(registerCount(day, branch, QStringLiteral("R_TYPE = 0")), method == 1 ? 1 : 0);
        EXPECT_EQ(registerCount(day, branch, QStringLiteral("R_TYPE = 1")), method == 2 ? 1 : 0);
        // Gives 0 when every order of the branch has a number and no two share one; one repeated
        // number gives -1.
        EXPECT_EQ(scalar(QStringLiteral("select count(distinct NUMBER) - count(*) as V from WARRANTES where "
                                        "ID_FILIAL = %1")
                             .arg(branch))
                      .toInt(),
                  0);
    }
}

// Two workstations paying with services on one summary day, each rewriting only the orders its payment
// changes: the second waits for the first's day and gives up whole; once the first is committed it adds
// its payment and services to the orders the first left, as the day's rows make them.
TEST_F(WarrantCalculationFaultTest, TwoWorkstationsPayingWithServicesOnOneSummaryDay) {
    fb::Database other(testDb().path());
    other.open();
    setDayLockWait(300);
    setMethod(1);
    const int branch = newBranch(99, QStringLiteral("Два платежі"), false);
    setCounters(branch, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт"));
    // One contract for each payment: the first is committed at once, the second stays open on the
    // program's connection, and the third belongs to the other workstation.
    std::vector<int> contracts;
    for (const char* number : {"8.24.1", "8.24.2", "8.24.3"}) {
        contracts.push_back(newContract(Contract{.clientId = client,
                                                 .date = d24(1, 12),
                                                 .number = QString::fromLatin1(number),
                                                 .filialId = branch}));
    }
    const DateTime day = d24(6, 12);
    // The steps depend on each other: the payment is stored first because its service row needs
    // the operation's key, and the list is read after the row is in. recalcInserted then gets the
    // new operation and its services, and the transaction comes back still open.
    const auto work = [&](fb::Database* db, int c, const QString& service, int price) {
        auto t = udb::createTransaction(db);
        t->start();
        try {
            Op op(newPayment(c, day, 10000, 0, 0, 0, t.get()), false);
            op.Select(t.get());
            addServiceRow(astOP_PAY, op.getValue(Op::oOP_ID).toInt(), day, service, price, t.get());
            StoredServices list(astOP_PAY, op.getValue(Op::oOP_ID).toInt(), day, t.get());
            TPenaltyContractInfo contract(c, t.get());
            WarrantCalculationManager::scCreate(day, branch, t.get())
                ->recalcInserted(day, contract, QStringLiteral("RECEIPT_DEPOSIT"), op, &list);
        } catch (...) {
            t->rollback();
            throw;
        }
        return t;
    };
    // Expects a single services order of event 1 in the branch and joins its sum, subject and
    // foundation, so one comparison covers all three.
    const auto servicesOrder = [&] {
        return scalar(
                   QStringLiteral("select W_SUM || '|' || OPERATION_SUBJECT || '|' || FOUNDATION as V from "
                                  "WARRANTES where ID_FILIAL = %1 and ID_SERVICE_EVENT = 1")
                       .arg(branch))
            .toText();
    };
    // Committed at once, so the services order already exists with 100 when the two workstations
    // meet.
    work(TolvMain::getZarvelDb(), contracts[0], QStringLiteral("Оцінка"), 100)->commit();
    auto first = work(TolvMain::getZarvelDb(), contracts[1], QStringLiteral("Оцінка"), 200);
    std::unique_ptr<fb::Transaction> second;
    const QString error =
        errorText([&] { second = work(&other, contracts[2], QStringLiteral("Пакування"), 450); });
    EXPECT_TRUE(error.contains(QStringLiteral("записывает другое рабочее место"))) << error.toStdString();
    first->commit();
    // The second's payment and services went with its transaction.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from ADD_SERVICES where DATA = '2024-12-06'")).toInt(),
        2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                         .arg(contracts[2]))
                  .toInt(),
              0);
    // These counters grow when a day, or its services, is read as a whole. Taken before the second
    // try and compared after it, they show that the third payment was added to the stored orders
    // without such a reading.
    const qint64 wholeDays = cashcalc::wholeDayReads();
    const qint64 wholeServices = cashcalc::wholeDayServicesReads();
    second = work(&other, contracts[2], QStringLiteral("Пакування"), 450);
    second->commit();
    EXPECT_EQ(cashcalc::wholeDayReads(), wholeDays);
    EXPECT_EQ(cashcalc::wholeDayServicesReads(), wholeServices);
    // The amounts are 100 + 200 + 450 = 750. The subject must name the three contracts in order,
    // and the foundation each service once, although "Оцінка" was charged on two payments.
    const QString stored = servicesOrder();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("750|"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral(" 8.24.1,8.24.2,8.24.3|"))) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith(QStringLiteral(": оцінка; пакування"))) << stored.toStdString();
    // The same as the day's computation from scratch.
    udb::execSql(
        QStringLiteral("delete from WARRANTES where ID_FILIAL = %1 and ID_SERVICE_EVENT = 1").arg(branch));
    // The services order was just deleted, so this full recalculation has to build it from the
    // day's rows. The contract serves only to name the branch, since no operation or list is
    // passed.
    TPenaltyContractInfo contract(contracts[0], nullptr);
    WarrantCalculationManager::scCreate(day, branch, nullptr)
        ->recalc(day, contract, QStringLiteral("RECEIPT_DEPOSIT"), nullptr, nullptr, QString());
    EXPECT_EQ(servicesOrder(), stored);
}

}  // namespace
