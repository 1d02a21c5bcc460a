#pragma once
// Contracts drawn at random for the tests that compare two ways of computing the same figures.

#include <algorithm>
#include <optional>
#include <random>

#include "ContractRows.h"
#include "PenaltyContracts.h"

namespace contracttest {

// Contracts of every kind the engine knows, with terms, operations and ends drawn at random.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }

    // A contract; its first day in firstDay.
    int contract(int n, int& firstDay) {
        const int contractDate = core::DateTime::encode(2011, 1, 1).dayNumber() + pick(0, 400);
        firstDay = contractDate;
        const bool usd = chance(4);
        int filial = 0;
        if (usd) {
            // Branch numbers are unique in the suite's database, which the tests share.
            static int branches = 800;
            ++branches;
            filial = newBranch(branches, QStringLiteral("Филиал %1").arg(branches), false);
            // Daily rates near the contract's dollar price, with gaps.
            rates(filial, contractDate - 5, contractDate + 200, {1, 4}, kDollar);
        }
        const int depositSum = pick(1, 200) * pick(100, 10000);
        const int id = newContract({.clientId = newClient(QStringLiteral("Клиент %1").arg(n)),
                                    .date = core::DateTime(contractDate),
                                    .filialId = filial,
                                    .depositSum = depositSum});
        terms(id, usd, kDollar);
        int lastOp = contractDate;
        const int count = pick(0, 8);
        for (int i = 0; i < count; ++i) {
            const int kind = pick(0, 5);
            const int date = contractDate + pick(0, 120);
            lastOp = std::max(lastOp, date);
            const int sum = principal(kind, depositSum);
            const int perc = pick(0, 8000), storage = pick(0, 1000), penalty = pick(0, 2000);
            operation(id, date, sum, perc, storage, penalty);
        }
        // The end: open, closed, put on sale, or sold (now and then before the term ran out).
        const int end = pick(0, 3);
        const int endDay = lastOp + (chance(4) ? pick(0, 3) : pick(0, 90));
        if (end == TolvLogic::csCLOSED) {
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 "
                               "where CONTRACT_ID = %2")
                    .arg(lit(core::DateTime(endDay)))
                    .arg(id));
        } else if (end == TolvLogic::csSALED || end == TolvLogic::csONSALE) {
            udb::execSql(QStringLiteral("insert into TOSALE (CONTRACT_ID, TOSALE_DATE, NON_CALC_DAYS) values "
                                        "(%1, %2, %3)")
                             .arg(id)
                             .arg(lit(core::DateTime(endDay)))
                             .arg(chance(3) ? pick(1, 4) : 0));
            const int saleDay = endDay + pick(0, 20);
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = %1, CONTRACT_CLOSE = %2 "
                               "where CONTRACT_ID = %3")
                    .arg(end)
                    .arg(end == TolvLogic::csSALED ? lit(core::DateTime(saleDay)) : QStringLiteral("NULL"))
                    .arg(id));
            if (end == TolvLogic::csSALED) {
                udb::execSql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM) values (%1, %2)")
                                 .arg(id)
                                 .arg(pick(0, 3000000)));
            }
        }
        return id;
    }

    // A dollar price range, in hundredths.
    struct Range {
        int lo, hi;
    };
    static constexpr Range kDollar{250000, 270000};

    // The branch's dollar rates over [from, to), a rate drawn from price every step days.
    void rates(int filial, int from, int to, Range step, Range price) {
        for (int d = from; d < to; d += pick(step.lo, step.hi)) {
            udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values "
                                        "(%1, %2, %3)")
                             .arg(filial)
                             .arg(pick(price.lo, price.hi))
                             .arg(lit(core::DateTime(d))));
        }
    }

    // The contract's terms drawn at random, a dollar contract's price from dollar; a caller that needs
    // the days of grace after the term draws them first and passes them.
    void terms(int id, bool usd, Range dollar, std::optional<int> exceedDays = std::nullopt) {
        udb::execSql(
            QStringLiteral(
                "update PENALTY_DEPOSITS set PENALTY_DAYS = %1, DEPOSIT_PERC = %2, PENALTY_PERC = %3, "
                "SUBJECT_PRICE = %4, IS_CALC_PERC_WITH_PENALTY = %5, EXCEED_DAYS = %6, "
                "IS_PRIV_IN_EXCEED = %7, IS_PENAL_FROM_RET_SUM = %8, MIN_ACCRUAL_DAYS = %9, "
                "STORAGE_TYPE = %10, STORAGE_VAL = %11, IS_STORAGE_START_W_PEN = %12, "
                "STORAGE_MIN_DAYS = %13, IS_USD_EXCHANGE = %14, IS_MAKE_EXCHANGE_BY_INCREASE = %15, "
                "DOLLAR_PRICE = %16 where CONTRACT_ID = %17")
                .arg(pick(7, 60))
                .arg(pick(0, 3000))
                .arg(pick(0, 300))
                .arg(pick(0, 3000000))
                .arg(int(chance(3)))
                .arg(exceedDays ? *exceedDays : pick(0, 5))
                .arg(int(chance(3)))
                .arg(chance(4) ? 1 : 0)
                .arg(chance(3) ? pick(1, 10) : 0)
                .arg(pick(0, 3))
                .arg(pick(0, 300))
                .arg(int(chance(2)))
                .arg(chance(3) ? pick(1, 5) : 0)
                .arg(int(usd))
                .arg(int(chance(2)))
                .arg(usd ? pick(dollar.lo, dollar.hi) : 0)
                .arg(id));
    }

    // An operation's principal of its kind: an extra loan, a repayment of the deposit, or none.
    int principal(int kind, int depositSum) {
        return kind == 0 ? -pick(1, 50000) : kind == 1 ? pick(1, depositSum) : 0;
    }

    // An operation paying the sums given; now and then some days are not counted.
    void operation(int contract, int date, int sum, int perc, int storage, int penalty) {
        udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                                    "OP_STORAGE_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) values "
                                    "(gen_id(GEN_OPERATIONS_ID, 1), %1, %2, %3, %4, %5, %6, %7)")
                         .arg(contract)
                         .arg(sum)
                         .arg(perc)
                         .arg(storage)
                         .arg(penalty)
                         .arg(lit(core::DateTime(date)))
                         .arg(chance(4) ? pick(1, 3) : 0));
    }

private:
    std::mt19937 rng_;
};

}  // namespace contracttest
