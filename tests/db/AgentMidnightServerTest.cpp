// One "today" for the whole of a cashier's transaction, across the server's midnight: on a private server
// whose clock stands a little before its midnight.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "Warrantcalculation.h"
#include "kv_UnitOfWork.h"
#include "tests/db/AgentServer.h"
#include "tests/db/SchemaDb.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/PrivateServer.h"

namespace {

using TolvMain::ServerRefusal;
using tolvtest::createUser;
using tolvtest::Login;
using tolvtest::Outcome;
using tolvtest::ownerOf;
using tolvtest::Params;
using tolvtest::PrivateServer;
using tolvtest::run;
using tolvtest::Sql;

// One "today" for the whole of a cashier's transaction: a payment whose statements fall on both sides of
// the server's midnight (its day taken before, its operation and order after) is stored on the day it began,
// and neither the next transaction, of the new day, nor one held open across midnight past its grace may
// change that day any longer. On a server of its own whose clock stands a little before its midnight.
TEST(AgentMidnightServerTest, APaymentAcrossTheServersMidnightIsStoredOnTheDayItBegan) {
    const QString prepared = tolvtest::TestDatabase::prepared(false);
    // The server's clock kLead seconds before its midnight, on the workstation's date: a zone east of
    // Greenwich by the offset (POSIX writes it with a minus).
    constexpr int kLead = 30;
    const QDateTime now = QDateTime::currentDateTime();
    const int east = now.offsetFromUtc() + (86400 - kLead) - now.time().msecsSinceStartOfDay() / 1000;
    const int off = std::abs(east);
    const QString zone = QStringLiteral("TLV%1%2:%3:%4")
                             .arg(east >= 0 ? QStringLiteral("-") : QStringLiteral("+"))
                             .arg(off / 3600, 2, 10, QLatin1Char('0'))
                             .arg(off / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(off % 60, 2, 10, QLatin1Char('0'));
    PrivateServer server(zone);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString url = server.placeDatabase(prepared, QStringLiteral("midnight.fdb"));
    ASSERT_FALSE(url.isEmpty());
    const Login cashier{QStringLiteral("KASIR")};
    createUser(url, cashier, {QStringLiteral("AGENTROLE")});
    fb::Database owner(url);
    owner.setPassword(PrivateServer::sysdbaPassword());
    owner.open();
    Params keys = tolvtest::freshKeys(4);
    const auto serverDay = [&] {
        return Sql(owner).value(QStringLiteral("select current_date from rdb$database")).toDateTime().date();
    };
    const QDate day = serverDay();
    {
        Sql sql(owner);
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        keys["T"] = sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = 'RECEIPT_PERCENT'"));
        for (
            const char* row :
            {"insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K0, 'Гнатюк Мар''яна')",
             "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
             "values (:K1, :K0, current_date - 10, '1.26.990', :F)",
             "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K1, 500000, 30)",
             // Today's marker, as the day's first regeneration leaves it.
             "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K2, :F, 0, -1, "
             "current_date)"})
            sql.exec(QString::fromUtf8(row), keys);
        sql.commit();
    }
    keys["D"] = core::DateTime::fromDate(day);
    keys["M"] = tolvtest::freshKey();
    // A second database on the same server, its grace past midnight made nought: a transaction of his held
    // open there across midnight may not write the day it noted once the new day has begun.
    const QString heldUrl = server.placeDatabase(prepared, QStringLiteral("held.fdb"));
    ASSERT_FALSE(heldUrl.isEmpty());
    createUser(heldUrl, cashier, {QStringLiteral("AGENTROLE")});
    {
        const auto heldOwner = ownerOf(heldUrl);
        Sql sql(*heldOwner);
        sql.exec(
            QStringLiteral("create or alter function AGENT_TODAY_GRACE returns integer deterministic as "
                           "begin return 0; end"));
        sql.commit();
        // Today's marker and a manual receipt's template.
        Sql rows(*heldOwner);
        rows.exec(
            QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K2, :F, "
                           "0, -1, current_date)"),
            keys);
        rows.exec(QStringLiteral("insert into DIR_WARRANTES (ID, W_TYPE) values (:M, 0)"), keys);
        rows.commit();
    }
    // A third database, where the program's own regeneration of the day's first payment runs: the day
    // has no marker yet, and the regeneration makes it after midnight in the payment's transaction.
    const QString programUrl = server.placeDatabase(prepared, QStringLiteral("program.fdb"));
    ASSERT_FALSE(programUrl.isEmpty());
    createUser(programUrl, cashier, {QStringLiteral("AGENTROLE")});
    {
        const auto programOwner = ownerOf(programUrl);
        Sql sql(*programOwner);
        for (const char* row :
             {"insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K0, 'Гнатюк Мар''яна')",
              "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, "
              "FILIAL_ID) "
              "values (:K1, :K0, current_date - 10, '1.26.990', :F)",
              "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K1, 500000, "
              "30)"})
            sql.exec(QString::fromUtf8(row), keys);
        sql.commit();
    }
    const tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    tolvtest::ProgramConnection program(programUrl, cashier.user, cashier.password,
                                        QStringLiteral("AGENTROLE"));
    const auto paying = udb::createTransaction(&program.db());
    paying->start();
    {
        fb::Statement operation(paying.get());
        operation.setSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, "
                                        "OP_PERC_SUM, NON_CALC_DAYS) values (%1, %2, :D, 0, 30000, 0)")
                             .arg(keys["K3"].toInt())
                             .arg(keys["K1"].toInt()));
        operation.setParam(QStringLiteral("D"), keys["D"]);
        operation.execute();
    }
    auto heldDb = tolvtest::loginAs(heldUrl, cashier, QStringLiteral("AGENTROLE"));
    Sql held(*heldDb);
    // The day noted before midnight by today's dollar rate.
    ASSERT_EQ(run(held,
                  QStringLiteral("insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values "
                                 "(gen_id(GEN_DIR_EXCHANGE_ID, 1), :F, 4150, :D)"),
                  keys)
                  .code,
              0);
    auto agentDb = tolvtest::loginAs(url, cashier, QStringLiteral("AGENTROLE"));
    {
        // The save takes its day before midnight, as the program's saves do first; its operation and its
        // order come after.
        Sql agent(*agentDb);
        const Outcome first =
            run(agent, QStringLiteral("execute procedure AGENT_TAKE_CASH_DAY(:F, :D)"), keys);
        ASSERT_EQ(first.code, 0) << first.text.toStdString();
        ASSERT_EQ(serverDay(), day) << "the setting up ran past the server's midnight";
        for (int waited = 0; serverDay() == day; waited += 200) {
            ASSERT_LT(waited, 60000) << "the server's midnight did not come";
            QThread::msleep(200);
        }
        const Outcome operation =
            run(agent,
                QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, "
                               "OP_PERC_SUM, NON_CALC_DAYS) values (:K3, :K1, :D, 0, 30000, 0)"),
                keys);
        EXPECT_EQ(operation.code, 0) << operation.text.toStdString();
        const Outcome order = run(
            agent,
            QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                           "W_DATE, W_SUM, OPERATION_SUBJECT, FOUNDATION) values (:T, :F, :K2, 0, :D, 30000, "
                           "'Заемщики по договорам № 1.26.990', 'Оплата процентов за пользование займом')"),
            keys, true);
        EXPECT_EQ(order.code, 0) << order.text.toStdString();
    }
    {
        // The program's regeneration of the payment's day, past midnight, in the payment's transaction.
        TolvLogic::TPenaltyContractInfo contract(keys["K1"].toInt(), paying.get());
        TolvLogic::TPenaltyOperationInfo paid(keys["K3"].toInt(), false);
        paid.Select(paying.get());
        EXPECT_NO_THROW({
            const core::DateTime date = core::DateTime::fromDate(day);
            TolvLogic::WarrantCalculationManager::scCreate(date, keys["F"].toInt(), paying.get())
                ->recalc(date, contract, QStringLiteral("RECEIPT_DEPOSIT"), &paid, nullptr, QString());
            paying->commit();
        });
        if (paying->inTransaction()) paying->rollback();
        const auto programOwner = ownerOf(programUrl);
        Sql read(*programOwner);
        EXPECT_EQ(
            read.count(QStringLiteral("select count(*) from REGISTERS where R_DATE = :D and R_TYPE = 0"),
                       keys),
            1);
        EXPECT_EQ(
            read.count(QStringLiteral("select sum(W.W_SUM) from WARRANTES W join DIR_WARRANTES T on T.ID "
                                      "= W.ID_DIR_WARRANTES where W.W_DATE = :D and T.CODE = "
                                      "'RECEIPT_PERCENT'"),
                       keys),
            30000);
    }
    Sql check(owner);
    EXPECT_EQ(
        check.count(QStringLiteral("select count(*) from PENALTY_OPERATIONS where OP_ID = :K3 and OP_DATE "
                                   "= :D"),
                    keys),
        1);
    EXPECT_EQ(check.count(QStringLiteral("select sum(W_SUM) from WARRANTES where W_DATE = :D and "
                                         "ID_DIR_WARRANTES = :T"),
                          keys),
              30000);
    // The held transaction, past its grace after midnight: its day's cash is closed to it.
    EXPECT_EQ(run(held,
                  QStringLiteral("insert into WARRANTES (ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, "
                                 "W_DATE, W_SUM) values (:M, :F, :K2, 0, :D, 100)"),
                  keys)
                  .refusal,
              ServerRefusal::PastCashDay);
    held.transaction().rollback();
    heldDb->close();
    // A transaction of the new day: the payment's day is a day before today.
    Sql late(*agentDb);
    EXPECT_EQ(
        run(late, QStringLiteral("update WARRANTES set W_SUM = 1 where W_DATE = :D"), keys, true).refusal,
        ServerRefusal::PastCashDay);
    Sql later(*agentDb);
    EXPECT_EQ(
        run(later,
            QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM, "
                           "NON_CALC_DAYS) values (gen_id(GEN_OPERATIONS_ID, 1), :K1, :D, 0, 100, 0)"),
            keys, true)
            .refusal,
        ServerRefusal::OperationNew);
    owner.close();
}

}  // namespace
