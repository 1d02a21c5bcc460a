// What a new cash order of each kind carries, said once for the program (orderKind and orderShares, which
// the order writers of both methods and the order dialog write from) and once for the server
// (AGENT_ORDER_KIND and AGENT_ORDER_SHARE, which hold a cashier's own client to it): fed the same cases,
// the two give the same kind and the same shares; and every order the program's writers store for a day of
// a loan, a payment, a closing that counts a credit, a sale and a loan increase with its services, by either
// method, is what the server's list asks of its kind, its payer the contract's client.
#include <gtest/gtest.h>

#include "CashCalc.h"
#include "PenaltyOperations.h"
#include "WarrantShares.h"
#include "kv_MainDb.h"

using namespace cashtest;
using contracttest::Contract;
using contracttest::newBranch;
using contracttest::newClient;
using contracttest::newContract;

namespace {

class WarrantSharesTest : public CalcSuite {};

TEST_F(WarrantSharesTest, TheServersListIsTheProgramsForEveryKindOfOrder) {
    const struct Row {
        const char* what;
        const char* code;  // "" a manual order
        bool ofOperation;
        bool ofContract;
        DebtSums parts;
        qint64 saleSum;
        OrderKind kind;
        OrderShares shares;
    } rows[] = {
        {"a manual order", "", false, false, {.base = 5000}, 5000, OrderKind::Manual, {}},
        {"a manual order naming a contract", "", false, true, {}, 0, OrderKind::None, {}},
        {"a manual order naming an operation", "", true, true, {.base = 5000}, 0, OrderKind::None, {}},
        {"a summary day's interest",
         "RECEIPT_PERCENT",
         false,
         false,
         {.perc = 700},
         0,
         OrderKind::DayCategory,
         {}},
        {"a summary day's sales", "RECEIPT_SALE", false, false, {}, 90000, OrderKind::DayCategory, {}},
        {"a summary day's loans", "EXPENSE_DEPOSIT", false, false, {}, 0, OrderKind::DayCategory, {}},
        {"a repayment's receipt",
         "RECEIPT_DEPOSIT",
         true,
         true,
         {.base = 20000, .perc = 1550, .penalty = 250, .storage = 300},
         0,
         OrderKind::Repayment,
         {.principal = 20000, .storage = 300, .perc = 1550, .penalty = 250}},
        {"a closing's receipt counting a credit of interest",
         "RECEIPT_DEPOSIT",
         true,
         true,
         {.base = 100000, .perc = -3000, .storage = 500},
         0,
         OrderKind::Repayment,
         {.principal = 97000, .storage = 500}},
        {"a closing's receipt whose credit passes the principal",
         "RECEIPT_DEPOSIT",
         true,
         true,
         {.base = 1000, .perc = -1500, .storage = 700},
         0,
         OrderKind::Repayment,
         {.storage = 200}},
        {"a repayment's receipt with a sale's sum beside it",
         "RECEIPT_DEPOSIT",
         true,
         true,
         {.perc = 5000},
         90000,
         OrderKind::Repayment,
         {.perc = 5000}},
        {"a loan increase's payout",
         "EXPENSE_DEPOSIT",
         true,
         true,
         {.base = -25000},
         0,
         OrderKind::OfOperation,
         {}},
        {"an operation's services",
         "RECEIPT_SERVICE",
         true,
         true,
         {.perc = 500},
         0,
         OrderKind::OfOperation,
         {}},
        {"an operation's services paid out",
         "EXPENSE_SERVICE",
         true,
         true,
         {},
         0,
         OrderKind::OfOperation,
         {}},
        {"an operation's interest under its day's template",
         "RECEIPT_PERCENT",
         true,
         true,
         {.perc = 500},
         0,
         OrderKind::None,
         {}},
        {"an operation naming no contract",
         "RECEIPT_DEPOSIT",
         true,
         false,
         {.base = 500},
         0,
         OrderKind::None,
         {}},
        {"a sale's receipt",
         "RECEIPT_SALE",
         false,
         true,
         {.base = 100000},
         90000,
         OrderKind::Sale,
         {.sale = 90000}},
        {"a sale's receipt of an operation",
         "RECEIPT_SALE",
         true,
         true,
         {.base = 500},
         90000,
         OrderKind::None,
         {}},
        {"a new contract's loan", "EXPENSE_DEPOSIT", false, true, {}, 0, OrderKind::Loan, {}},
        {"a contract's services", "RECEIPT_SERVICE", false, true, {}, 0, OrderKind::ContractServices, {}},
        {"a contract's services paid out",
         "EXPENSE_SERVICE",
         false,
         true,
         {},
         0,
         OrderKind::ContractServices,
         {}},
        {"a contract's interest under its day's template",
         "RECEIPT_PERCENT",
         false,
         true,
         {},
         0,
         OrderKind::None,
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString code = QString::fromLatin1(r.code);
        EXPECT_EQ(orderKind(code, r.ofOperation, r.ofContract), r.kind);
        EXPECT_EQ(orderShares(r.kind, r.parts, r.saleSum), r.shares);
        const core::Variant serverKind =
            scalar(QStringLiteral("select AGENT_ORDER_KIND(%1, %2, %3) as V from RDB$DATABASE")
                       .arg(code.isEmpty() ? QStringLiteral("null") : lit(code))
                       .arg(r.ofOperation ? 1 : 0)
                       .arg(r.ofContract ? 1 : 0));
        EXPECT_EQ(serverKind.isEmpty() ? 0 : serverKind.toInt(), static_cast<int>(r.kind));
        const auto serverShare = [&](int share) {
            return scalar(QStringLiteral("select AGENT_ORDER_SHARE(%1, %2, %3, %4, %5, %6, %7) as V from "
                                         "RDB$DATABASE")
                              .arg(serverKind.isEmpty() ? QStringLiteral("null") : serverKind.toText())
                              .arg(share)
                              .arg(r.parts.base)
                              .arg(r.parts.storage)
                              .arg(r.parts.perc)
                              .arg(r.parts.penalty)
                              .arg(r.saleSum))
                .toInt64();
        };
        EXPECT_EQ(serverShare(0), r.shares.principal);
        EXPECT_EQ(serverShare(1), r.shares.storage);
        EXPECT_EQ(serverShare(2), r.shares.perc);
        EXPECT_EQ(serverShare(3), r.shares.penalty);
        EXPECT_EQ(serverShare(4), r.shares.sale);
    }
}

// A day of every movement written by the program's own writers, under each method: each order stored is of
// a kind the server's list knows, holds the shares it asks of that kind, and names the contract's client
// where it is a contract's or an operation's.
TEST_F(WarrantSharesTest, EveryOrderTheWritersStoreIsWhatTheServersListAsks) {
    TPenaltyOperations operations{TolvMain::getZarvelDb(), nullptr};
    const DateTime day = d24(15, 3);
    for (const int method : {1, 2}) {
        SCOPED_TRACE(method == 1 ? "summary" : "detailed");
        setMethod(method);
        const int branch = newBranch(80 + method, QStringLiteral("Частки"), false);
        setCounters(branch, 1, 1);
        const int client = newClient(QStringLiteral("Петренко П.П."));
        const auto contract = [&](DateTime date, const char* number, int sum) {
            return newContract(Contract{.clientId = client,
                                        .date = date,
                                        .number = QString::fromLatin1(number),
                                        .filialId = branch,
                                        .depositSum = sum});
        };
        // A loan of the day.
        const int loan = contract(day, "8.24.1", 50000);
        regenerate(day, loan, QStringLiteral("EXPENSE_DEPOSIT"));
        // A payment of every part.
        TPenaltyOperationInfo payment =
            operationRecord(day, contract(d24(1, 3), "8.24.2", 100000), 20000, 300, 1550, 250);
        operations.insertOperation(payment, nullptr);
        // A closing counting a credit of interest paid ahead.
        const int closed = contract(d24(1, 2), "8.24.3", 30000);
        udb::execSql(
            QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 where "
                           "CONTRACT_ID = %2")
                .arg(lit(day))
                .arg(closed));
        TPenaltyOperationInfo closing = operationRecord(day, closed, 30000, 0, -2000);
        operations.insertOperation(closing, nullptr);
        // A sale.
        const int sold = contract(d24(1, 1), "8.24.4", 40000);
        udb::execSql(
            QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = %1 where "
                           "CONTRACT_ID = %2")
                .arg(lit(day))
                .arg(sold));
        udb::execSql(QStringLiteral(
                         "insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (%1, 90000, 1)")
                         .arg(sold));
        regenerate(day, sold, QStringLiteral("RECEIPT_SALE"));
        // A loan increase with services taken and paid out.
        TPenaltyOperationInfo increase = operationRecord(day, contract(d24(1, 1), "8.24.5", 40000), -5000);
        StoredServices services(astOP_INC, -1, day, nullptr);
        services.add(QStringLiteral("Оценка"), 1000);
        services.add(QStringLiteral("Возврат"), -200);
        insertWith(operations, increase, services);

        ufb::AutoQuery q(
            QStringLiteral(
                "select DW.CODE, K.KIND, K.S0, K.S1, K.S2, K.S3, K.S4, "
                "AGENT_ORDER_SHARE(K.KIND, 0, K.OP_SUM, K.STORAGE, K.PERC, K.PENALTY, K.SALE_SUM) as E0, "
                "AGENT_ORDER_SHARE(K.KIND, 1, K.OP_SUM, K.STORAGE, K.PERC, K.PENALTY, K.SALE_SUM) as E1, "
                "AGENT_ORDER_SHARE(K.KIND, 2, K.OP_SUM, K.STORAGE, K.PERC, K.PENALTY, K.SALE_SUM) as E2, "
                "AGENT_ORDER_SHARE(K.KIND, 3, K.OP_SUM, K.STORAGE, K.PERC, K.PENALTY, K.SALE_SUM) as E3, "
                "AGENT_ORDER_SHARE(K.KIND, 4, K.OP_SUM, K.STORAGE, K.PERC, K.PENALTY, K.SALE_SUM) as E4, "
                "iif(K.ID_CONTRACT is null or K.PAYER = K.CLIENT_NAME, 1, 0) as PAYER_OK "
                "from (select W.ID_DIR_WARRANTES, W.ID_CONTRACT, "
                "AGENT_ORDER_KIND(D.CODE, iif(W.ID_OPERATION is null, 0, 1), iif(W.ID_CONTRACT is null, 0, "
                "1)) "
                "as KIND, coalesce(W.CREDIT_SUM, 0) as S0, coalesce(W.STORAGE_SUM, 0) as S1, "
                "coalesce(W.PERC_SUM, 0) as S2, coalesce(W.PENALTY, 0) as S3, coalesce(W.REAL_SUM, 0) as S4, "
                "O.OP_SUM, O.OP_STORAGE_SUM as STORAGE, O.OP_PERC_SUM as PERC, O.OP_PENALTY_SUM as PENALTY, "
                "(select sum(S.SALE_SUM) from SALES S join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
                "S.CONTRACT_ID "
                "where S.CONTRACT_ID = W.ID_CONTRACT and S.IS_CREATE_WARRANT = 1 and C.CONTRACT_CLOSE = "
                "W.W_DATE) as SALE_SUM, cast(W.OPERATION_SUBJECT as varchar(255)) as PAYER, L.CLIENT_NAME "
                "from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES "
                "left join PENALTY_OPERATIONS O on O.OP_ID = W.ID_OPERATION "
                "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = W.ID_CONTRACT "
                "left join CLIENTS L on L.CLIENT_ID = PC.CLIENT_ID "
                "where W.ID_FILIAL = %1 and W.W_DATE = :D) K join DIR_WARRANTES DW on DW.ID = "
                "K.ID_DIR_WARRANTES "
                "order by DW.CODE, K.KIND")
                .arg(branch),
            nullptr);
        q->setParam(QStringLiteral("D"), day);
        q->open();
        QStringList kinds;
        for (; !q->eof(); q->next()) {
            const QString code = q->fieldByName(QStringLiteral("CODE")).asString();
            SCOPED_TRACE(code.toStdString());
            const data::Field& kind = q->fieldByName(QStringLiteral("KIND"));
            ASSERT_FALSE(kind.isNull()) << "an order of no kind";
            kinds << code + u':' + kind.asString();
            for (int share = 0; share <= 4; ++share) {
                EXPECT_EQ(q->fieldByName(QStringLiteral("S%1").arg(share)).value().toInt64(),
                          q->fieldByName(QStringLiteral("E%1").arg(share)).value().toInt64())
                    << "share " << share;
            }
            EXPECT_EQ(q->fieldByName(QStringLiteral("PAYER_OK")).asInteger(), 1);
        }
        // The day holds the order of every movement, as the method keeps it.
        EXPECT_EQ(kinds.join(u' '),
                  method == 1 ? QStringLiteral("EXPENSE_DEPOSIT:2 EXPENSE_SERVICE:2 RECEIPT_DEPOSIT:2 "
                                               "RECEIPT_PENALTY:2 RECEIPT_PERCENT:2 RECEIPT_SALE:2 "
                                               "RECEIPT_SERVICE:2 RECEIPT_STORAGE:2")
                              : QStringLiteral("EXPENSE_DEPOSIT:4 EXPENSE_DEPOSIT:6 EXPENSE_SERVICE:4 "
                                               "RECEIPT_DEPOSIT:3 RECEIPT_DEPOSIT:3 RECEIPT_SALE:5 "
                                               "RECEIPT_SERVICE:4"));
    }
}

}  // namespace
