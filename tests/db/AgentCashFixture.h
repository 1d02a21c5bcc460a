#pragma once
// The fixture of the tests of a cashier's cash and charges at the server, on a database of its own per
// test: two branches' days of today (one kept by the summary method, one per movement), a payment with its
// service and orders, a manual order; and what a statement or a commit met.

#include <gtest/gtest.h>

#include <memory>

#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/db/OrderWords.h"
#include "tests/db/SchemaDb.h"
#include "u_ServerRefusal.h"

namespace tolvtest {

using TolvMain::ServerRefusal;

constexpr long kUserException = 335544517;

class AgentCashTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = tolvtest::freshKeys(50);
        Sql sql(fresh.db());
        keys["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        for (const char* code : {"RECEIPT_DEPOSIT", "RECEIPT_PERCENT", "RECEIPT_SERVICE", "EXPENSE_DEPOSIT",
                                 "RECEIPT_PENALTY"}) {
            keys[QStringLiteral("T_") + QLatin1String(code)] =
                sql.value(QStringLiteral("select ID from DIR_WARRANTES where CODE = :C"),
                          {{QStringLiteral("C"), QString::fromLatin1(code)}});
        }
        const QString principal =
            dayOrderWords(QStringLiteral("RECEIPT_DEPOSIT"), QStringLiteral("1.26.801"));
        const QString interest = dayOrderWords(QStringLiteral("RECEIPT_PERCENT"), QStringLiteral("1.26.801"));
        const QString service = dayOrderWords(QStringLiteral("RECEIPT_SERVICE"), QStringLiteral("1.26.801"),
                                              QStringLiteral("Оцінка"));
        const QStringList rows = {
            "grant AGENTROLE to TESTAGENT",
            "insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (:K0, 'Касир', "
            "'TESTAGENT', 0)",
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:K1, 'Олійник Павло')",
            // An open contract of yesterday paid today: its principal and interest in the day's orders
            // of the summary method, under the day's marker.
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K2, :K1, current_date - 1, '1.26.801', :F)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS) values (:K2, 500000, 30)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K3, :K2, current_date, 10000, 30000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K4, :F, 0, -1, "
            "current_date)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K5, :T_RECEIPT_DEPOSIT, :F, :K4, 0, "
            "current_date, "
            "10000, " +
                principal + ")",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K6, :T_RECEIPT_PERCENT, :F, :K4, 0, "
            "current_date, "
            "30000, " +
                interest + ")",
            // A manual order of today.
            "insert into WARRANTES (ID, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM) values "
            "(:K7, :F, :K4, 1, current_date, 2000)",
            // A second branch of the office's own, whose day is kept per movement: two repayments of
            // one contract, each with its order in the day's receipt register.
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K8, 808, 'Філія 808', 0)",
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
            "values (:K9, :K1, current_date - 3, '808.26.1', :K8)",
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
            "(:K9, "
            "300000, 30, 1)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM, OP_PERC_SUM) values "
            "(:K10, :K9, current_date, 5000, 1500)",
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values "
            "(:K11, :K9, current_date, 7000)",
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) values (:K12, :K8, "
            "1, 1, current_date, 1)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, W_DATE, W_SUM) values (:K13, :T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K10, 0, current_date, "
            "6500)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, ID_CONTRACT, ID_OPERATION, "
            "W_TYPE, W_DATE, W_SUM) values (:K14, :T_RECEIPT_DEPOSIT, :K8, :K12, :K9, :K11, 0, current_date, "
            "7000)",
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, IS_ACTIVE) values (:K15, 'Оцінка', 1, 1)",
            // The payment's service, received by the day's services order of its event.
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values (:K20, :K15, "
            "'Оцінка', :K3, current_date, 2000)",
            "insert into WARRANTES (ID, ID_DIR_WARRANTES, ID_FILIAL, ID_REGISTER, W_TYPE, W_DATE, W_SUM, "
            "ID_SERVICE_EVENT, OPERATION_SUBJECT, FOUNDATION, ADDITION) values (:K21, :T_RECEIPT_SERVICE, "
            ":F, :K4, "
            "0, current_date, 2000, 1, " +
                service + ")",
        };
        for (const QString& row : rows) sql.exec(row, keys);
        sql.commit();
    }

    // The statements in one transaction of the cashier, committed: what the server refused, if anything.
    ServerRefusal asCashier(const QStringList& statements, QString* text = nullptr) {
        auto db = tolvtest::connectAs(fresh.path(), QStringLiteral("TESTAGENT"), QStringLiteral("AGENTROLE"));
        try {
            Sql agent(*db);
            for (const QString& s : statements) agent.exec(s, keys);
            agent.commit();
        } catch (const fb::Error& e) {
            if (text) *text = e.fullText();
            return TolvMain::serverRefusalOf(e);
        }
        return ServerRefusal::None;
    }
    // As the database's owner, committed: a repair the cashier then finds.
    void asOwner(const QString& statement) {
        Sql owner(fresh.db());
        owner.exec(statement, keys);
        owner.commit();
    }
    int value(const QString& sql) { return Sql(fresh.db()).count(sql, keys); }

    tolvtest::TestDatabase fresh;
    Params keys;
};

// What a statement met: a row of another transaction not committed yet (a lock conflict, told at once to
// a transaction that does not wait).
inline bool busy(Sql& sql, const QString& statement, const Params& keys) {
    try {
        sql.exec(statement, keys);
    } catch (const fb::Error& e) {
        if (!e.heldByAnother()) ADD_FAILURE() << e.fullText().toStdString();
        return true;
    }
    return false;
}

// What a change of a service type met: a charge of it that another transaction has not committed yet,
// told by the engine as the hold's key at once to a transaction that does not wait.
inline bool heldByCharge(Sql& sql, const QString& statement, const Params& keys) {
    QString text;
    if (sql.refusal(statement, keys, &text) != fb::gds::ForeignKey) {
        ADD_FAILURE() << text.toStdString();
        return false;
    }
    return text.contains(QStringLiteral("SERVICE_TYPE_HOLDS_TYPE"));
}

// The server's refusal of a statement, None when it runs.
inline ServerRefusal refused(Sql& sql, const QString& statement, const Params& keys) {
    try {
        sql.exec(statement, keys);
    } catch (const fb::Error& e) {
        return TolvMain::serverRefusalOf(e);
    }
    return ServerRefusal::None;
}

// The refusal of a commit, None when it commits.
inline ServerRefusal committed(Sql& sql) {
    try {
        sql.commit();
    } catch (const fb::Error& e) {
        return TolvMain::serverRefusalOf(e);
    }
    return ServerRefusal::None;
}

}  // namespace tolvtest
