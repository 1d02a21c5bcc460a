// What a cash order of each kind carries, said once for the program (orderKind, orderShares and
// orderRegister, which the order writers of both methods and the order dialog write from, and the words of
// the credits) and once for the server (AGENT_ORDER_KIND, AGENT_ORDER_SHARE, AGENT_ORDER_REGISTER and
// AGENT_CREDIT_WORDS, which hold a cashier's own client to it): fed the same cases, the two give the same
// kind, shares, register and words; and every order the program's writers store for a day of a loan, a
// payment, closings that count a credit (within the principal, past it with money back, across two parts),
// a sale and a loan increase with its services, by either method, is what the server's list asks of its
// kind: its shares, its register of its own day, its payer the contract's client, and the words the server
// judges (AGENT_ORDER_TEXTS), which a changed letter makes the server refuse.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "CashCalc.h"
#include "PenaltyOperations.h"
#include "WarrantShares.h"
#include "kv_MainDb.h"
#include "kv_Valuta.h"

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

// The register each kind of order names, by its type: the same in the program and on the server.
TEST_F(WarrantSharesTest, TheServersRegisterOfEachKindIsTheProgramsForEitherType) {
    const struct Row {
        OrderKind kind;
        OrderRegister receipt;
        OrderRegister expense;
    } rows[] = {
        {OrderKind::None, OrderRegister::None, OrderRegister::None},
        {OrderKind::Manual, OrderRegister::None, OrderRegister::None},
        {OrderKind::DayCategory, OrderRegister::DayMarker, OrderRegister::DayMarker},
        {OrderKind::Repayment, OrderRegister::Receipts, OrderRegister::Expenses},
        {OrderKind::OfOperation, OrderRegister::Receipts, OrderRegister::Expenses},
        {OrderKind::Sale, OrderRegister::Receipts, OrderRegister::Expenses},
        {OrderKind::Loan, OrderRegister::Receipts, OrderRegister::Expenses},
        {OrderKind::ContractServices, OrderRegister::Receipts, OrderRegister::Expenses},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.kind));
        for (const CashOrderKind type : {CashOrderKind::Receipt, CashOrderKind::Expense}) {
            const OrderRegister expected = type == CashOrderKind::Receipt ? r.receipt : r.expense;
            EXPECT_EQ(orderRegister(r.kind, type), expected);
            const core::Variant server =
                scalar(QStringLiteral("select AGENT_ORDER_REGISTER(%1, %2) as V from RDB$DATABASE")
                           .arg(r.kind == OrderKind::None ? QStringLiteral("null")
                                                          : QString::number(static_cast<int>(r.kind)))
                           .arg(static_cast<int>(type)));
            EXPECT_EQ(server.isEmpty() ? -1 : server.toInt(), static_cast<int>(expected));
        }
    }
}

// The words of the credits a closing counts, which a summary order's note and a repayment's ground write:
// the server's are the program's, key by key, in both languages.
TEST_F(WarrantSharesTest, TheServersCreditWordsAreTheProgramsInBothLanguages) {
    for (const char* key : {"summary", "perc", "penalty", "storage", "partOf", "partBack"}) {
        for (const int language : {1, 2}) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(language));
            EXPECT_EQ(scalar(QStringLiteral("select AGENT_CREDIT_WORDS('%1', %2) as V from RDB$DATABASE")
                                 .arg(QLatin1String(key))
                                 .arg(language))
                          .toText(),
                      creditText(key, language));
        }
    }
}

// A day of every movement written by the program's own writers, under each method: each order stored is of
// a kind the server's list knows, holds the shares it asks of that kind, names the register of its own day,
// branch and kind (and of its contract's pledge type), names the contract's client where it is a contract's
// or an operation's, and holds the words the server judges it by, as a new order of a cashier's would be
// judged; a letter changed in any of its texts is refused. The closings count a credit within the principal,
// one past it (its excess owed back to the client) and one across two parts: a summary day's orders say of
// such a closing how much of its credit each carries.
TEST_F(WarrantSharesTest, EveryOrderTheWritersStoreIsWhatTheServersListAsks) {
    TPenaltyOperations operations{TolvMain::getZarvelDb(), nullptr};
    // The currency as a workstation reads it at its login: the grounds of a repayment name it.
    const QString currency = utl::Valuta::getValutaName();
    const auto kept = qScopeGuard([&] {
        utl::Valuta::setValuta(currency, utl::Valuta::getValutaKopName(), utl::Valuta::getValutaGender(),
                               utl::Valuta::getValutaLanguage());
    });
    utl::Valuta::setValuta(QStringLiteral("грн"), utl::Valuta::getValutaKopName(),
                           utl::Valuta::getValutaGender(), utl::Valuta::getValutaLanguage());
    const DateTime day = d24(15, 3);
    for (const int method : {1, 2}) {
        SCOPED_TRACE(method == 1 ? "summary" : "detailed");
        setMethod(method);
        const int branch = newBranch(80 + method, QStringLiteral("Частки"), false);
        setCounters(branch, 1, 1);
        const int client = newClient(QStringLiteral("Петренко П.П."));
        udb::execSql(
            QStringLiteral("update CLIENTS set CLIENT_PASSPORT_SN = 'КВ', CLIENT_PASSPORT_NUM = '123456', "
                           "CLIENT_PASSPORT_INFO = 'Шевченківським РВ', CLIENT_PASSPORT_DATE = '01.02.2003' "
                           "where CLIENT_ID = %1")
                .arg(client));
        const auto contract = [&](DateTime date, const char* number, int sum, int pledge = 1) {
            const int id = newContract(Contract{.clientId = client,
                                                .date = date,
                                                .number = QString::fromLatin1(number),
                                                .filialId = branch,
                                                .depositSum = sum});
            udb::execSql(
                QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = %1 where CONTRACT_ID = %2")
                    .arg(pledge)
                    .arg(id));
            return id;
        };
        const auto closeOn = [&](int id) {
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 where "
                               "CONTRACT_ID = %2")
                    .arg(lit(day))
                    .arg(id));
        };
        // A loan of the day, of another pledge type: its register is its own.
        const int loan = contract(day, "8.24.1", 50000, 2);
        regenerate(day, loan, QStringLiteral("EXPENSE_DEPOSIT"));
        // A payment of every part.
        TPenaltyOperationInfo payment =
            operationRecord(day, contract(d24(1, 3), "8.24.2", 100000), 20000, 300, 1550, 250);
        operations.insertOperation(payment, nullptr);
        // A closing counting a credit of interest paid ahead, within the principal.
        const int closed = contract(d24(1, 2), "8.24.3", 30000);
        closeOn(closed);
        TPenaltyOperationInfo closing = operationRecord(day, closed, 30000, 0, -2000);
        operations.insertOperation(closing, nullptr);
        // A closing whose credit of 540.00 passes its principal of 500.00: 40.00 owed back to the client.
        const int past = contract(d24(1, 2), "8.24.6", 50000);
        closeOn(past);
        TPenaltyOperationInfo pastClosing = operationRecord(day, past, 50000, 0, -54000);
        operations.insertOperation(pastClosing, nullptr);
        // A closing whose credit of 120.00 comes off its principal of 100.00 and 20.00 of its storage.
        const int across = contract(d24(1, 2), "8.24.7", 10000);
        closeOn(across);
        TPenaltyOperationInfo acrossClosing = operationRecord(day, across, 10000, 5000, -12000);
        operations.insertOperation(acrossClosing, nullptr);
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

        // What the server asks of each order, as of a new one: "" when it holds it.
        const QString texts = QStringLiteral(
            "coalesce(AGENT_ORDER_TEXTS(K.KIND, K.CODE, K.ID_DIR_WARRANTES, K.ID_FILIAL, K.W_DATE, "
            "K.ID_CONTRACT, "
            "K.ID_OPERATION, K.ID_SERVICE_EVENT, iif(K.ID_CONTRACT is null, 15, 14), %1, %2, %3, %4, null, "
            "null), "
            "'')");
        const QString own = texts.arg(QStringLiteral("K.OPERATION_SUBJECT"), QStringLiteral("K.FOUNDATION"),
                                      QStringLiteral("K.ADDITION"), QStringLiteral("K.IDENTIFICATION_DATA"));
        ufb::AutoQuery q(
            QStringLiteral(
                "select K.CODE, K.KIND, K.S0, K.S1, K.S2, K.S3, K.S4, "
                "AGENT_ORDER_SHARE(K.KIND, 0, K.O_SUM, K.O_STORAGE, K.O_PERC, K.O_PENALTY, K.SALE_SUM) as "
                "E0, "
                "AGENT_ORDER_SHARE(K.KIND, 1, K.O_SUM, K.O_STORAGE, K.O_PERC, K.O_PENALTY, K.SALE_SUM) as "
                "E1, "
                "AGENT_ORDER_SHARE(K.KIND, 2, K.O_SUM, K.O_STORAGE, K.O_PERC, K.O_PENALTY, K.SALE_SUM) as "
                "E2, "
                "AGENT_ORDER_SHARE(K.KIND, 3, K.O_SUM, K.O_STORAGE, K.O_PERC, K.O_PENALTY, K.SALE_SUM) as "
                "E3, "
                "AGENT_ORDER_SHARE(K.KIND, 4, K.O_SUM, K.O_STORAGE, K.O_PERC, K.O_PENALTY, K.SALE_SUM) as "
                "E4, "
                "iif(K.ID_CONTRACT is null or K.PAYER = K.CLIENT_NAME, 1, 0) as PAYER_OK, "
                "iif(exists(select * from REGISTERS R where R.ID = K.ID_REGISTER and R.R_DATE = K.W_DATE "
                "and R.ID_FILIAL = K.ID_FILIAL and R.R_TYPE = AGENT_ORDER_REGISTER(K.KIND, K.W_TYPE) "
                "and (R.R_TYPE = 0 or R.R_SUBJ_TYPE = K.PLEDGE)), 1, 0) as REGISTER_OK, ") +
                own + QStringLiteral(" as TEXTS, ") +
                texts.arg(QStringLiteral("coalesce(K.OPERATION_SUBJECT, '') || 'x'"),
                          QStringLiteral("K.FOUNDATION"), QStringLiteral("K.ADDITION"),
                          QStringLiteral("K.IDENTIFICATION_DATA")) +
                QStringLiteral(" as SUBJECT_CHANGED, ") +
                texts.arg(QStringLiteral("K.OPERATION_SUBJECT"),
                          QStringLiteral("replace(K.FOUNDATION, '0', '9')"), QStringLiteral("K.ADDITION"),
                          QStringLiteral("K.IDENTIFICATION_DATA")) +
                QStringLiteral(" as FOUNDATION_CHANGED, ") +
                texts.arg(QStringLiteral("K.OPERATION_SUBJECT"), QStringLiteral("K.FOUNDATION"),
                          QStringLiteral("coalesce(K.ADDITION, '') || 'x'"),
                          QStringLiteral("K.IDENTIFICATION_DATA")) +
                QStringLiteral(" as ADDITION_CHANGED, ") +
                texts.arg(QStringLiteral("K.OPERATION_SUBJECT"), QStringLiteral("K.FOUNDATION"),
                          QStringLiteral("K.ADDITION"),
                          QStringLiteral("coalesce(K.IDENTIFICATION_DATA, '') || 'x'")) +
                QStringLiteral(
                    " as IDENTIFICATION_CHANGED, cast(K.FOUNDATION as varchar(1000)) as GROUND "
                    "from (select W.*, D.CODE, "
                    "AGENT_ORDER_KIND(D.CODE, iif(W.ID_OPERATION is null, 0, 1), iif(W.ID_CONTRACT is null, "
                    "0, "
                    "1)) as KIND, coalesce(W.CREDIT_SUM, 0) as S0, coalesce(W.STORAGE_SUM, 0) as S1, "
                    "coalesce(W.PERC_SUM, 0) as S2, coalesce(W.PENALTY, 0) as S3, coalesce(W.REAL_SUM, 0) as "
                    "S4, "
                    "O.OP_SUM as O_SUM, O.OP_STORAGE_SUM as O_STORAGE, O.OP_PERC_SUM as O_PERC, "
                    "O.OP_PENALTY_SUM as O_PENALTY, "
                    "(select sum(S.SALE_SUM) from SALES S join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
                    "S.CONTRACT_ID where S.CONTRACT_ID = W.ID_CONTRACT and S.IS_CREATE_WARRANT = 1 and "
                    "C.CONTRACT_CLOSE = W.W_DATE) as SALE_SUM, cast(W.OPERATION_SUBJECT as varchar(255)) as "
                    "PAYER, L.CLIENT_NAME, (select coalesce(max(P.DEPOSIT_TYPE), 0) from PENALTY_DEPOSITS P "
                    "where P.CONTRACT_ID = W.ID_CONTRACT) as PLEDGE "
                    "from WARRANTES W join DIR_WARRANTES D on D.ID = W.ID_DIR_WARRANTES "
                    "left join PENALTY_OPERATIONS O on O.OP_ID = W.ID_OPERATION "
                    "left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = W.ID_CONTRACT "
                    "left join CLIENTS L on L.CLIENT_ID = PC.CLIENT_ID "
                    "where W.ID_FILIAL = %1 and W.W_DATE = :D) K order by K.CODE, K.KIND, K.W_SUM")
                    .arg(branch),
            nullptr);
        q->setParam(QStringLiteral("D"), day);
        q->open();
        QStringList kinds;
        QStringList grounds;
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
            EXPECT_EQ(q->fieldByName(QStringLiteral("REGISTER_OK")).asInteger(), 1);
            const QString ground = q->fieldByName(QStringLiteral("GROUND")).asString();
            EXPECT_EQ(q->fieldByName(QStringLiteral("TEXTS")).asString(), QString()) << ground.toStdString();
            // A day's order's subject is its contract numbers; an order of a contract's, its payer, judged
            // as such. A ground without a digit keeps its words when its digits are changed.
            if (kind.asInteger() == static_cast<int>(OrderKind::DayCategory))
                EXPECT_EQ(q->fieldByName(QStringLiteral("SUBJECT_CHANGED")).asString(),
                          QStringLiteral("OPERATION_SUBJECT"));
            if (ground.contains(u'0'))
                EXPECT_EQ(q->fieldByName(QStringLiteral("FOUNDATION_CHANGED")).asString(),
                          QStringLiteral("FOUNDATION"));
            EXPECT_EQ(q->fieldByName(QStringLiteral("ADDITION_CHANGED")).asString(),
                      QStringLiteral("ADDITION"));
            EXPECT_EQ(q->fieldByName(QStringLiteral("IDENTIFICATION_CHANGED")).asString(),
                      QStringLiteral("IDENTIFICATION_DATA"));
            grounds << ground;
        }
        // The day holds the order of every movement, as the method keeps it (a closing whose credit covers
        // what it owes takes nothing in, and has no receipt of its own).
        EXPECT_EQ(kinds.join(u' '),
                  method == 1 ? QStringLiteral("EXPENSE_DEPOSIT:2 EXPENSE_SERVICE:2 RECEIPT_DEPOSIT:2 "
                                               "RECEIPT_PENALTY:2 RECEIPT_PERCENT:2 RECEIPT_SALE:2 "
                                               "RECEIPT_SERVICE:2 RECEIPT_STORAGE:2")
                              : QStringLiteral("EXPENSE_DEPOSIT:4 EXPENSE_DEPOSIT:6 EXPENSE_SERVICE:4 "
                                               "RECEIPT_DEPOSIT:3 RECEIPT_DEPOSIT:3 RECEIPT_DEPOSIT:3 "
                                               "RECEIPT_SALE:5 RECEIPT_SERVICE:4"));
        // Each closing's credit in the words of the orders that carry it.
        if (method == 1) {
            EXPECT_TRUE(
                grounds.contains(QStringLiteral("Возврат займа; зачтена переплата: 8.24.3 — 20.00, 8.24.6 — "
                                                "500.00 из 540.00 (излишек 40.00 к "
                                                "возврату клиенту), 8.24.7 — 100.00 из 120.00")))
                << grounds.join(u'|').toStdString();
            EXPECT_TRUE(
                grounds.contains(QStringLiteral("Хранение; зачтена переплата: 8.24.7 — 20.00 из 120.00")))
                << grounds.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(
                grounds.contains(QStringLiteral("Хранение 30грн; зачтена переплата процентов 120грн. "
                                                "Договор № 8.24.7 от 01.02.2024 г.")))
                << grounds.join(u'|').toStdString();
        }
    }
}

}  // namespace
