/*
 * These tests pin down the interest, penalty, storage fee and overdue days owed on a contract,
 * computed by single requests, by a batch and as a list of day items. Each case writes its
 * contract and payments straight into the database, runs the calculators and compares them with
 * figures worked out by hand. Two kinds of stored state outlive a calculation: the OP_REST_
 * columns of an operation, used as checkpoints, and a cache of answers per contract and day. A
 * comparison meant to run cold therefore has to come before any run that stores checkpoints, or
 * after they are cleared.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ContractRows.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_accruals.h"

using core::DateTime;
using namespace contracttest;
using namespace TolvLogic;
using Op = TolvLogic::TPenaltyOperationInfo;

namespace TolvLogic {
// googletest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of DebtSums. Without it a failed comparison would show raw bytes instead of the five figures.
void PrintTo(const DebtSums& d, std::ostream* out) {
    *out << "{base " << d.base << ", perc " << d.perc << ", penalty " << d.penalty << ", storage "
         << d.storage << ", days " << d.debtDays << "}";
}
}  // namespace TolvLogic

namespace {

// Day 0 of every case: the contract date.
const DateTime kStart = day(1, 2, 2010);

// One row of PENALTY_OPERATIONS, dated by its offset from the contract date. A negative sum raises
// the principal instead of repaying it. Storage stands before penalty here but after it in
// DebtSums, so name the fields when initialising.
struct Payment {
    int day = 0;
    int sum = 0;
    int perc = 0;
    int storage = 0;
    int penalty = 0;
    int nonCalcDays = 0;
    std::optional<int> rest;  // a stored checkpoint: every OP_REST_ column
};

// What a case changes on the example contract; an empty spec leaves it as it is. Every day is an
// offset from start, negative ones included: a rate at -10 was recorded ten days before the
// contract. With the defaults, 100000 earns 500 of interest a day for 30 days, and 1000 of penalty
// a day after that.
struct ContractSpec {
    QString terms;  // "COLUMN = value, ..." of PENALTY_DEPOSITS over the example contract
    int depositSum = 100000;
    DateTime start = kStart;
    int state = 0;
    std::optional<int> closeDay;
    std::optional<std::pair<int, int>> toSale;  // day and NON_CALC_DAYS
    std::vector<std::pair<int, int>> rates;     // day and rate in ten-thousandths, in a branch of its own
};

// Inserts the row directly, past the calculators, so neither cached answers nor stored checkpoints
// are dropped by it; the cache test depends on that. The marker %9 occurs four times and a single
// arg() fills all of them, which is why one value of rest, or NULL, reaches every OP_REST_ column.
int newPayment(int contractId, DateTime start, const Payment& p) {
    const int id = udb::genId(QStringLiteral("GEN_OPERATIONS_ID"));
    const QString rest = p.rest ? QString::number(*p.rest) : QStringLiteral("NULL");
    udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                                "OP_STORAGE_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS, OP_REST_PERC, "
                                "OP_REST_STORAGE, OP_REST_PENALTY, OP_REST_BASE) values (%1, %2, %3, %4, %5, "
                                "%6, %7, %8, %9, %9, %9, %9)")
                     .arg(id)
                     .arg(contractId)
                     .arg(p.sum)
                     .arg(p.perc)
                     .arg(p.storage)
                     .arg(p.penalty)
                     .arg(lit(start.addDays(p.day)))
                     .arg(p.nonCalcDays)
                     .arg(rest));
    // The id is drawn from the generator before the insert, so it can be returned without reading
    // the row back.
    return id;
}

// The ids stand in the order of the payments given, so an index into the case's payment list also
// picks the stored operation.
struct Made {
    int contractId;
    std::vector<int> opIds;
};

// Builds the contract first and the payments last, since each update and insert needs the contract
// id. Optional parts that are not set write nothing and leave the row as newContract made it.
Made make(const ContractSpec& c, const std::vector<Payment>& payments) {
    // Kept across calls so that each case with rates gets a branch number not used before in this
    // run; it is raised before use, so the first is 501.
    static int branchNumber = 500;
    int filial = 0;
    // Rates are stored per branch, so a branch of its own keeps one case's rates from changing the
    // figures of another. Cases without rates pass 0 as the branch.
    if (!c.rates.empty()) {
        ++branchNumber;
        filial = newBranch(branchNumber, QStringLiteral("Курсы %1").arg(branchNumber), false);
        for (const auto& [d, rate] : c.rates) {
            udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values "
                                        "(gen_id(GEN_DIR_EXCHANGE_ID, 1), %1, %2, %3)")
                             .arg(filial)
                             .arg(rate)
                             .arg(lit(c.start.addDays(d))));
        }
    }
    Made made;
    made.contractId =
        newContract({.date = c.start, .state = c.state, .filialId = filial, .depositSum = c.depositSum});
    // The terms are pasted into the statement as the body of its set clause, so they must be valid
    // SQL assignments separated by commas.
    if (!c.terms.isEmpty()) {
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set ") + c.terms +
                     QStringLiteral(" where CONTRACT_ID = ") + QString::number(made.contractId));
    }
    if (c.closeDay) {
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                         .arg(lit(c.start.addDays(*c.closeDay)))
                         .arg(made.contractId));
    }
    if (c.toSale) {
        udb::execSql(QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_DATE, "
                                    "NON_CALC_DAYS) values (1, %1, 0, %2, %3)")
                         .arg(made.contractId)
                         .arg(lit(c.start.addDays(c.toSale->first)))
                         .arg(c.toSale->second));
    }
    // Inserted in list order, which gives rising ids; cases with two operations on one day rely on
    // the list order being the order they are applied in.
    for (const Payment& p : payments) made.opIds.push_back(newPayment(made.contractId, c.start, p));
    return made;
}

// A case's contract made, the operation it edits loaded (when it names one) and the day it asks.
struct Arranged {
    // The contract and its payments are stored by the initialiser of made, before the body loads
    // the edited operation by its id. The index in edited must lie within payments.
    Arranged(const ContractSpec& contract, const std::vector<Payment>& payments, int askedDay,
             std::optional<int> edited)
        : made(make(contract, payments)), asked(contract.start.addDays(askedDay)) {
        if (edited) bounding.emplace(made.opIds[*edited], true);
    }
    // Null means that no operation is being edited, which is how the calculators are told to count
    // every payment. Otherwise the pointer leads into this object and is good only as long as it
    // lives.
    const Op* op() const { return bounding ? &*bounding : nullptr; }

    Made made;
    std::optional<Op> bounding;
    DateTime asked;
};

// Reduces a day item to the four sums it can be compared by. Penalty comes before storage, as in
// DebtSums, and the day count is fixed at -1 because it is not taken from the item.
DebtSums sumsOf(const OpItem& item) {
    return DebtSums{item.base, int(item.perc.sum), int(item.penalty.sum), int(item.storage.sum), -1};
}

// Sets the same -1 as sumsOf on a copy, so that the two compare equal whenever the four sums
// agree. The caller's expected value keeps its real day count.
DebtSums withoutDays(DebtSums d) {
    d.debtDays = -1;
    return d;
}

// The expected figures are given in the order base, interest, penalty, storage, days overdue. When
// bounding is set, they are the debt just before that payment: neither it nor a later one on the
// same day is taken off.
struct DebtCase {
    const char* name;
    ContractSpec contract;
    std::vector<Payment> payments;
    int askedDay;
    DebtSums expected;
    std::optional<int> bounding;  // index of the payment being edited
};

using PercCalcTest = ContractSuite;

// Every figure is asked three ways: a cold getDebt (no checkpoint yet), a second getDebt that starts at
// the checkpoints the first one wrote, and a day-by-day history without either shortcut.
TEST_F(PercCalcTest, DebtOnADate) {
    // Indexation scales principal and interest together and then takes the principal's share back.
    // At 55000 against 50000 a day costs (100/30 + 0.5) * 1.1 - 100/30 = 0.8833 percent, or 883 of
    // 100000; at 45000 it costs 0.1167 percent, or 117. With a payment due on day 5, day 1 already
    // uses the rate recorded on day 3: two days at 883.33 round to 1767, so rounding is applied to
    // the sum and not to each day.
    const QString indexed = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 50000");
    // The contract day itself counts, so day 9 means ten days and 5000. Days not counted come off
    // the end: one such day on a payment of day 9 leaves 4500 - 5000 = -500, and day 10 then adds
    // both days for 500. A sale date of day 25 with 2 days off stops at day 23, 24 days or 12000.
    // Three grace days hide the penalty on days 30 to 32, and day 33 charges all four days at
    // once.
    const std::vector<DebtCase> cases = {
        {"day 0 charges one day", {}, {}, 0, {100000, 500, 0, 0, 0}},
        {"day 9", {}, {}, 9, {100000, 5000, 0, 0, 0}},
        {"day 29: the term's interest", {}, {}, 29, {100000, 15000, 0, 0, 0}},
        {"day 30: the term ran out", {}, {}, 30, {100000, 15000, 1000, 0, 1}},
        {"day 34", {}, {}, 34, {100000, 15000, 5000, 0, 5}},
        {"payment on the contract date, asked that day",
         {},
         {{.day = 0, .perc = 500}},
         0,
         {100000, 0, 0, 0, 0}},
        {"payment on the contract date, next day", {}, {{.day = 0, .perc = 500}}, 1, {100000, 500, 0, 0, 0}},
        {"5500 on day 10, asked day 10", {}, {{.day = 10, .perc = 5500}}, 10, {100000, 0, 0, 0, 0}},
        {"5500 on day 10, asked day 11", {}, {{.day = 10, .perc = 5500}}, 11, {100000, 500, 0, 0, 0}},
        {"5500 on day 10 moves the term to day 41",
         {},
         {{.day = 10, .perc = 5500}},
         40,
         {100000, 15000, 0, 0, 0}},
        {"5500 on day 10, day 41", {}, {{.day = 10, .perc = 5500}}, 41, {100000, 15000, 1000, 0, 1}},
        {"closed: the debt of the closing day",
         {.state = 1, .closeDay = 20},
         {},
         34,
         {100000, 10500, 0, 0, 0}},
        {"sold: the debt of the closing day", {.state = 2, .closeDay = 20}, {}, 34, {100000, 10500, 0, 0, 0}},
        {"on sale: the sale date less its days",
         {.state = 3, .toSale = std::pair(25, 2)},
         {},
         34,
         {100000, 12000, 0, 0, 0}},
        {"on sale, asked before the sale date",
         {.state = 3, .toSale = std::pair(25, 2)},
         {},
         20,
         {100000, 10500, 0, 0, 0}},
        {"non-calculated 0: counted before the payment",
         {},
         {{.day = 9, .perc = 5000}},
         9,
         {100000, 0, 0, 0, 0}},
        {"non-calculated 1, asked on its day",
         {},
         {{.day = 9, .perc = 5000, .nonCalcDays = 1}},
         9,
         {100000, -500, 0, 0, 0}},
        {"non-calculated 1, next day",
         {},
         {{.day = 9, .perc = 5000, .nonCalcDays = 1}},
         10,
         {100000, 500, 0, 0, 0}},
        {"bounding operation with 2 days",
         {},
         {{.day = 5, .perc = 3000}, {.day = 20, .perc = 5000, .nonCalcDays = 2}, {.day = 20, .sum = 100000}},
         20,
         {100000, 6500, 0, 0, 0},
         1},
        {"two operations on one day",
         {},
         {{.day = 10, .perc = 2000}, {.day = 10, .perc = 1000}},
         10,
         {100000, 2500, 0, 0, 0}},
        {"principal below zero stops accrual", {}, {{.day = 5, .sum = 150000}}, 40, {-50000, 3000, 0, 0, 0}},
        {"minimum days on day 0", {.terms = "MIN_ACCRUAL_DAYS = 5"}, {}, 0, {100000, 2500, 0, 0, 0}},
        {"minimum days on day 4", {.terms = "MIN_ACCRUAL_DAYS = 5"}, {}, 4, {100000, 2500, 0, 0, 0}},
        {"minimum days on day 5", {.terms = "MIN_ACCRUAL_DAYS = 5"}, {}, 5, {100000, 3000, 0, 0, 0}},
        {"fixed storage fee on day 0",
         {.terms = "STORAGE_TYPE = 1, STORAGE_VAL = 150"},
         {},
         0,
         {100000, 500, 0, 150, 0}},
        {"fixed storage fee on day 9",
         {.terms = "STORAGE_TYPE = 1, STORAGE_VAL = 150"},
         {},
         9,
         {100000, 5000, 0, 1500, 0}},
        {"storage minimum days",
         {.terms = "STORAGE_TYPE = 1, STORAGE_VAL = 150, STORAGE_MIN_DAYS = 3"},
         {},
         1,
         {100000, 1000, 0, 450, 0}},
        {"storage of the goods' value",
         {.terms = "STORAGE_TYPE = 2, STORAGE_VAL = 10, SUBJECT_PRICE = 200000"},
         {},
         9,
         {100000, 5000, 0, 2000, 0}},
        {"storage of the principal",
         {.terms = "STORAGE_TYPE = 3, STORAGE_VAL = 10"},
         {},
         9,
         {100000, 5000, 0, 1000, 0}},
        {"storage of the principal follows a repayment",
         {.terms = "STORAGE_TYPE = 3, STORAGE_VAL = 10"},
         {{.day = 9, .sum = 50000}},
         10,
         {50000, 5250, 0, 1050, 0}},
        {"storage stops in the penalty period",
         {.terms = "STORAGE_TYPE = 1, STORAGE_VAL = 150"},
         {},
         32,
         {100000, 15000, 3000, 4500, 3}},
        {"storage goes on with the penalty",
         {.terms = "STORAGE_TYPE = 1, STORAGE_VAL = 150, IS_STORAGE_START_W_PEN = 1"},
         {},
         32,
         {100000, 15000, 3000, 4950, 3}},
        {"penalty on the return sum",
         {.terms = "IS_PENAL_FROM_RET_SUM = 1"},
         {},
         30,
         {100000, 15000, 1150, 0, 1}},
        {"interest with the penalty, day 30",
         {.terms = "IS_CALC_PERC_WITH_PENALTY = 1"},
         {},
         30,
         {100000, 15500, 1000, 0, 1}},
        {"interest with the penalty, day 34",
         {.terms = "IS_CALC_PERC_WITH_PENALTY = 1"},
         {},
         34,
         {100000, 17500, 5000, 0, 5}},
        {"grace: nothing accrues on day 32",
         {.terms = "IS_PRIV_IN_EXCEED = 1, EXCEED_DAYS = 3"},
         {},
         32,
         {100000, 15000, 0, 0, 0}},
        {"grace over: the penalty at once",
         {.terms = "IS_PRIV_IN_EXCEED = 1, EXCEED_DAYS = 3"},
         {},
         33,
         {100000, 15000, 4000, 0, 4}},
        {"no grace days: the expiry day accrues",
         {.terms = "IS_PRIV_IN_EXCEED = 1, EXCEED_DAYS = 0"},
         {},
         30,
         {100000, 15000, 1000, 0, 1}},
        {"dollar up", {.terms = indexed, .rates = {{-10, 55000}}}, {}, 0, {100000, 883, 0, 0, 0}},
        {"dollar down", {.terms = indexed, .rates = {{-10, 45000}}}, {}, 0, {100000, 117, 0, 0, 0}},
        {"dollar down, indexed only upwards",
         {.terms = indexed + ", IS_MAKE_EXCHANGE_BY_INCREASE = 1", .rates = {{-10, 45000}}},
         {},
         0,
         {100000, 500, 0, 0, 0}},
        {"dollar: the rate of the next payment's day",
         {.terms = indexed, .rates = {{-10, 50000}, {3, 55000}}},
         {{.day = 5}},
         1,
         {100000, 1767, 0, 0, 0}},
        {"dollar: no rate recorded counts 1.0",
         {.terms = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 10000")},
         {},
         0,
         {100000, 500, 0, 0, 0}},
        {"leap-year February", {.start = day(20, 2, 2012)}, {}, 10, {100000, 5500, 0, 0, 0}},
        {"leap-year term runs out on 21 March",
         {.start = day(20, 2, 2012)},
         {},
         30,
         {100000, 15000, 1000, 0, 1}},
        // Products of a principal and a day count beyond 32 bits.
        {"15,000.00 at 15 %: not yet overdue", {.depositSum = 1500000}, {}, 9, {1500000, 75000, 0, 0, 0}},
        {"15,000.00 at 15 %: overdue", {.depositSum = 1500000}, {}, 34, {1500000, 225000, 75000, 0, 5}},
        {"1,000,000.00 over the term", {.depositSum = 100000000}, {}, 29, {100000000, 15000000, 0, 0, 0}},
        // The term ran out before the last payment, which leaves the interest under the term's: the
        // days overdue count from that payment on, as a run from its checkpoint sees them.
        {"term out before a payment of the interest",
         {},
         {{.day = 35, .perc = 10000, .penalty = 2000}},
         40,
         {100000, 5000, 9000, 0, 9}},
        {"term out on a payment's day, asked that day",
         {},
         {{.day = 30, .perc = 10000}},
         30,
         {100000, 5000, 1000, 0, 1}},
        {"term out on a payment's day, asked later",
         {},
         {{.day = 30, .perc = 10000}},
         33,
         {100000, 5000, 4000, 0, 4}},
        {"a payment under the term's interest, the penalty left",
         {},
         {{.day = 35, .perc = 1000}},
         38,
         {100000, 14000, 9000, 0, 9}},
        // No term and no dollar price: nothing to divide by.
        {"zero term", {.terms = "PENALTY_DAYS = 0"}, {}, 9, {100000, 0, 0, 0, -1}},
        {"zero dollar price",
         {.terms = QStringLiteral("IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 0"), .rates = {{0, 55000}}},
         {},
         9,
         {100000, 5000, 0, 0, 0}},
    };
    // Each case makes a new contract, so checkpoints and cached answers of earlier cases cannot
    // reach it.
    for (const DebtCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Arranged arranged(c.contract, c.payments, c.askedDay, c.bounding);
        const Made& made = arranged.made;
        const Op* op = arranged.op();
        const DateTime asked = arranged.asked;

        // This has to be the first calculation on the contract, because it is the one that finds
        // no checkpoints. The last argument is false in both requests, so the second one
        // calculates again instead of repeating a cached answer.
        EXPECT_EQ(PercCalc(made.contractId, op).getDebt(asked, false, false), c.expected);
        EXPECT_EQ(PercCalc(made.contractId, op).getDebt(asked, false, false), c.expected)
            << "from the checkpoints";
        PercCalc replay(made.contractId, op);
        // The range starts at date zero, far before the contract, and the item of the asked day
        // comes last, so back() holds the debt to compare.
        const auto& items = replay.calc({DateTime(0.0), asked}, false, false);
        EXPECT_EQ(sumsOf(items.back()), withoutDays(c.expected)) << "day by day";
    }
}

// 1,500,000.01 left unpaid for years: the day-by-day sums pass 32 bits. A figure that still fits comes
// out exact; one that does not is an error naming the contract in every path, never a wrapped number.
TEST_F(PercCalcTest, AFigurePast32BitsIsAnErrorNamingTheContract) {
    // 1 % of 150000001 is 1500000.01 a day in penalty, which is large enough to reach the 32-bit
    // limit of 2147483647 within a few years.
    const Made made = make({.depositSum = 150000001, .start = day(10, 1, 2024)}, {{.day = 10, .perc = 100}});
    // The payment of day 10 leaves 100 of the term's interest unpaid and gives a checkpoint to start at.
    const DateTime fits = day(10, 1, 2024).addDays(30 + 1315);
    // Days 30 to 1345 are 1316 days overdue, and 1316 * 1500000.01 = 1974000013.16. The interest
    // is the term's 22500000 less the 100 paid. Principal, interest and penalty together make
    // 2146499914, just under the limit, so this date must still succeed.
    const DebtSums expected{150000001, 22499900, 1974000013, 0, 1316};
    // Every figure fits, their total (2,272,499,915) does not: it is shown as well.
    const DateTime totalPast = day(10, 1, 2024).addDays(30 + 1399);
    // By this date 2154 days are overdue and the penalty alone is about 3231000021, so here a
    // single figure is past the limit and not only the total.
    const DateTime past = day(1, 1, 2030);
    // Named as the contract list shows it.
    const QString error =
        QStringLiteral("договору № %1 ")
            .arg(scalar(
                     QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                         .arg(made.contractId))
                     .toText());
    // The cold pass has to come first. In the second pass nothing is cleared, and the request for
    // the date that fits has stored its checkpoint before the failing dates are asked.
    for (const bool checkpoint : {false, true}) {
        SCOPED_TRACE(checkpoint ? "from the checkpoint" : "cold");
        // Does nothing in the checkpoint pass, so the same statements serve both passes.
        const auto cold = [&] {
            if (!checkpoint) PercCalcOperations::scClearOperationDebts(made.contractId);
        };
        cold();
        // The batch covers just this contract through its query, and it must give the same figures
        // and name the same contract in its errors as the single calculation.
        const PercCalcBatch batch(
            QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                .arg(made.contractId));
        EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(fits, false, false), expected);
        EXPECT_EQ(batch.debt(made.contractId, fits, false), expected);
        for (const DateTime& date : {totalPast, past}) {
            SCOPED_TRACE(date.dayNumber());
            // The request for the date that fits has stored checkpoints by now, so the cold pass
            // clears them again before each failing date.
            cold();
            const QString single =
                tolvtest::errorText([&] { PercCalc(made.contractId, nullptr).getDebt(date, false, false); });
            // Only the part naming the contract is compared, and it is built from CONTRACT_NUM and
            // not from the id, which may differ.
            EXPECT_TRUE(single.contains(error)) << single.toStdString();
            const QString batched = tolvtest::errorText([&] { batch.debt(made.contractId, date, false); });
            EXPECT_TRUE(batched.contains(error)) << batched.toStdString();
        }
    }
    // The message must carry the true total, 150000001 + 22499900 + 2100000014. Held in 32 bits it
    // would have wrapped to -2022467381.
    EXPECT_TRUE(tolvtest::errorText([&] {
                    PercCalc(made.contractId, nullptr).getDebt(totalPast, false, false);
                }).contains(QStringLiteral(" 2272499915 ")));
}

// The date asked is the day before the contract, so the first answer is all zeros. After the
// contract is moved back five days the same date is its day 4, and five days at 500 give 2500; the
// second request allows the cache, so it would return the zeros had they been kept.
TEST_F(PercCalcTest, ADateBeforeTheContractIsZeroAndNotCached) {
    const Made made = make({}, {});
    const DateTime before = kStart.addDays(-1);
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(before, false, true), DebtSums());
    // Moved back by hand, without clearing the cache: a cached zero would still answer.
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_DATE = %1 where CONTRACT_ID = %2")
                     .arg(lit(kStart.addDays(-5)))
                     .arg(made.contractId));
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(before, false, true),
              (DebtSums{100000, 2500, 0, 0, 0}));
}

// Payments are slipped in behind the cache to tell the two sources apart: 5000 on day 9 means a
// cached answer, 0 means a fresh calculation.
TEST_F(PercCalcTest, TheCacheKeepsTheDayWhateverTheTime) {
    const Made made = make({}, {});
    const Made other = make({}, {});
    const DebtSums day9{100000, 5000, 0, 0, 0};
    // A date's fraction is its time of day. The entry is stored at 18:00 and asked for at 06:00
    // below, so it is found only if the cache goes by the whole day.
    EXPECT_EQ(
        PercCalc(made.contractId, nullptr).getDebt(DateTime(kStart.addDays(9).value() + 0.75), false, false),
        day9);
    EXPECT_EQ(PercCalc(other.contractId, nullptr).getDebt(kStart.addDays(9), false, false), day9);
    // A payment stored behind the cache's back: only a fresh calculation sees it.
    newPayment(made.contractId, kStart, {.day = 9, .perc = 5000});
    newPayment(other.contractId, kStart, {.day = 9, .perc = 5000});
    EXPECT_EQ(
        PercCalc(made.contractId, nullptr).getDebt(DateTime(kStart.addDays(9).value() + 0.25), false, true),
        day9);
    EXPECT_EQ(PercCalc(other.contractId, nullptr).getDebt(kStart.addDays(9), false, true), day9);
    // Dropping the entry makes the next cached request calculate, and it then sees the payment:
    // 5000 accrued less 5000 paid.
    PercCalc::scClearCache(other.contractId);
    EXPECT_EQ(PercCalc(other.contractId, nullptr).getDebt(kStart.addDays(9), false, true).perc, 0);
    // Clearing one contract leaves the others' entries.
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(9), false, true), day9);
    // An uncached request stores its answer for the next cached one.
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(9), false, false).perc, 0);
    // Still 5000 if the uncached request had only bypassed the cache; the 0 shows that it replaced
    // the old entry.
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(9), false, true).perc, 0);
}

// The same contract and day have two right answers: 0 after the payment of day 9, and 5000 when
// that payment is the one being edited. Asking in turn, with the cache allowed, shows that neither
// answer is returned for the other.
TEST_F(PercCalcTest, ABoundingOperationHasEntriesOfItsOwn) {
    const Made made = make({}, {{.day = 9, .perc = 5000}});
    const Op edited(made.opIds[0], true);
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(9), false, true).perc, 0);
    EXPECT_EQ(PercCalc(made.contractId, &edited).getDebt(kStart.addDays(9), false, true).perc, 5000);
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(9), false, true).perc, 0);
}

// A payment with a day not counted splits its day in two. The operation's item stands at 4500 -
// 5000 = -500, then an item without an operation, marked by id -1, charges the day itself and
// brings the sum to 0. Day 10 adds the next 500. Code that walks the items must expect two with
// the same date.
TEST_F(PercCalcTest, NonCalculatedDayItemsComeOperationFirst) {
    const Made made = make({}, {{.day = 9, .perc = 5000, .nonCalcDays = 1}});
    PercCalc calc(made.contractId, nullptr);
    const auto& items = calc.calc({kStart.addDays(9), kStart.addDays(10)}, false, false);
    ASSERT_EQ(items.size(), 4u);  // the opening item, then day 9's two, then day 10
    EXPECT_EQ(items[1].opId, made.opIds[0]);
    EXPECT_EQ(items[1].perc.sum, -500);
    EXPECT_EQ(items[1].perc.paid, 5000);
    EXPECT_EQ(items[2].opId, -1);
    EXPECT_EQ(items[2].date, kStart.addDays(9).dayNumber());
    EXPECT_EQ(items[2].perc.sum, 0);
    EXPECT_EQ(items[2].perc.paid, 0);
    EXPECT_EQ(items[3].perc.sum, 500);
}

// Each operation gets an item of its own, in the order stored, after the opening item. The second
// one has a negative sum, which appears as an increase of 30000 with nothing returned, so the
// principal grows to 130000; its day counter is 0 because it falls on the same day as the first.
TEST_F(PercCalcTest, TwoOperationsOfADayInOrder) {
    const Made made = make({}, {{.day = 10, .perc = 2000}, {.day = 10, .sum = -30000}});
    PercCalc calc(made.contractId, nullptr);
    const auto& items = calc.calc({kStart.addDays(10), kStart.addDays(10)}, true, false);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].opId, made.opIds[0]);
    EXPECT_EQ(items[1].perc.paid, 2000);
    EXPECT_EQ(items[2].opId, made.opIds[1]);
    EXPECT_EQ(items[2].increase, 30000);
    EXPECT_EQ(items[2].returned, 0);
    EXPECT_EQ(items[2].base, 130000);
    EXPECT_EQ(items[2].dayCounter, 0);
}

// The column name is put into the query as text, so only literals from this file should be passed.
int restOf(int opId, const char* column) {
    return scalar(QStringLiteral("select %1 as V from PENALTY_OPERATIONS where OP_ID = %2")
                      .arg(column)
                      .arg(opId))
        .toInt();
}

// Judges by OP_REST_BASE alone: an empty value there stands for no checkpoint, whatever the other
// three columns hold.
bool hasCheckpoint(int opId) {
    return !scalar(
                QStringLiteral("select OP_REST_BASE as V from PENALTY_OPERATIONS where OP_ID = %1").arg(opId))
                .isEmpty();
}

// Day 5 leaves 6 * 500 - 1000 = 2000 on a principal of 80000, which now earns 400 a day. Day 12
// leaves 2000 + 7 * 400 - 2000 = 2800, and day 20 reaches 2800 + 8 * 400 = 6000. The stored rests
// are the figures after each payment, not before it.
TEST_F(PercCalcTest, CheckpointsAreWrittenUsedAndCleared) {
    const Made made = make({}, {{.day = 5, .sum = 20000, .perc = 1000}, {.day = 12, .perc = 2000}});
    EXPECT_FALSE(hasCheckpoint(made.opIds[0]));
    const DebtSums day20 = PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(20), false, false);
    EXPECT_EQ(day20, (DebtSums{80000, 6000, 0, 0, 0}));
    EXPECT_EQ(restOf(made.opIds[0], "OP_REST_BASE"), 80000);
    EXPECT_EQ(restOf(made.opIds[0], "OP_REST_PERC"), 2000);
    EXPECT_EQ(restOf(made.opIds[1], "OP_REST_PERC"), 2800);
    EXPECT_EQ(restOf(made.opIds[1], "OP_REST_PENALTY"), 0);

    PercCalcOperations::scClearOperationDebts(made.contractId);
    EXPECT_FALSE(hasCheckpoint(made.opIds[0]));
    EXPECT_FALSE(hasCheckpoint(made.opIds[1]));
    // This request allows the cache, yet a checkpoint is there again afterwards. So clearing the
    // operations' debts has to drop the contract's cached answers too, or no calculation would
    // have run to store it.
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(20), false, true), day20);
    EXPECT_TRUE(hasCheckpoint(made.opIds[1]));
}

// The rests after an operation are stored as its checkpoint only where every run counts the days up to
// it alike. A run whose end (the put-on-sale day and its days not counted, a closing day marked as not
// counted), whose operation being edited, or whose missing later operation counts them otherwise
// computes them and leaves the checkpoint alone: each figure, the days overdue included, is the same
// cold, from checkpoints stored by any other run, and batched.
TEST_F(PercCalcTest, ACheckpointIsTheSameWhicheverRunStoredIt) {
    struct Case {
        const char* name;
        ContractSpec contract;
        std::vector<Payment> payments;
        int askedDay;
        std::optional<int> writerDay;  // the run that stores the checkpoints first: the debt on that day,
                                       // else the accruals over the whole term ignoring the state
        std::optional<int> bounding;   // index of the payment being edited
    };
    // A contract the batch suite generated (seed 79, contract 28), its dollar indexation left out: on sale
    // since its last payment's day, the last four days not counted.
    const ContractSpec seed79{
        .terms = QStringLiteral(
            "PENALTY_DAYS = 43, DEPOSIT_PERC = 351, PENALTY_PERC = 289, SUBJECT_PRICE = 1787330, "
            "EXCEED_DAYS = 5, IS_PRIV_IN_EXCEED = 1, IS_PENAL_FROM_RET_SUM = 1, MIN_ACCRUAL_DAYS = 2, "
            "STORAGE_TYPE = 0, STORAGE_VAL = 91, IS_STORAGE_START_W_PEN = 1"),
        .depositSum = 1006621,
        .start = day(28, 2, 2011),
        .state = csONSALE,
        .toSale = std::pair(111, 4)};
    const std::vector<Payment> seed79Payments = {
        {.day = 7, .perc = 4591, .storage = 375, .penalty = 19},
        {.day = 11, .perc = 1533, .storage = 925, .penalty = 1274},
        {.day = 13, .sum = -30311, .perc = 6895, .storage = 847, .penalty = 1390},
        {.day = 36, .sum = -46807, .perc = 2733, .storage = 902, .penalty = 988},
        {.day = 88, .perc = 4178, .storage = 851, .penalty = 1149},
        {.day = 98, .perc = 581, .storage = 960, .penalty = 1374},
        {.day = 111, .perc = 7851, .storage = 762, .penalty = 105}};
    // The days left out reach past a payment in these cases. Seed 79 stops counting at day 111 - 4
    // = 107, before its payment of day 111; the sold contract stops at 40 - 3 = 37, before its
    // payment of day 38. Three days not counted on day 41 cover days 39 to 41, and with them the
    // payment of day 40, but only in a run that gets as far as day 41.
    const std::vector<Case> cases = {
        {"seed 79, contract 28: a payment on the put-on-sale day", seed79, seed79Payments, 172},
        {"sold: a payment among the put-on-sale day's days not counted",
         {.state = csSALED, .closeDay = 45, .toSale = std::pair(40, 3)},
         {{.day = 20, .perc = 5000}, {.day = 38, .perc = 10000, .penalty = 500}},
         60},
        // Right after a payment, the first accrual step charges the penalty left unpaid a day: on the last
        // day of a run it comes before the day's payment, in a longer run after it.
        {"on sale: a payment on the put-on-sale day marked as not counted",
         {.state = csONSALE, .toSale = std::pair(40, 0)},
         {{.day = 39, .perc = 1000}, {.day = 40, .perc = 15000, .nonCalcDays = 1}},
         50},
        {"closed on a payment's day marked as not counted",
         {.state = csCLOSED, .closeDay = 35},
         {{.day = 34, .perc = 1000},
          {.day = 35, .sum = 100000, .perc = 15000, .penalty = 5000, .nonCalcDays = 1}},
         50},
        {"a later payment's days not counted reach back, asked between them",
         {},
         {{.day = 40, .perc = 15000}, {.day = 41, .perc = 500, .nonCalcDays = 3}},
         40,
         60},
        {"the same, stored by the run between them and asked later",
         {},
         {{.day = 40, .perc = 15000}, {.day = 41, .perc = 500, .nonCalcDays = 3}},
         60,
         40},
        {"edited: its days not counted reach back over a payment",
         {},
         {{.day = 40, .perc = 15000}, {.day = 41, .perc = 500, .nonCalcDays = 3}},
         45,
         60,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Arranged arranged(c.contract, c.payments, c.askedDay, c.bounding);
        const Made& made = arranged.made;
        const Op* op = arranged.op();
        const DateTime asked = arranged.asked;
        const QString set = QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                                .arg(made.contractId);
        // Builds a new batch on each call, so that nothing read before the checkpoints were
        // cleared or stored is carried over. For an edited operation debtAfter takes its id, where
        // the single calculation takes the loaded operation.
        auto batched = [&] {
            const PercCalcBatch batch(set);
            return op ? *batch.debtAfter(made.contractId, made.opIds[*c.bounding], asked, false)
                      : batch.debt(made.contractId, asked, false);
        };

        PercCalcOperations::scClearOperationDebts(made.contractId);
        // Taken right after the clearing, this batched figure is the reference for the three
        // comparisons below.
        const DebtSums cold = batched();
        EXPECT_EQ(PercCalc(made.contractId, op).getDebt(asked, false, false), cold) << "cold";
        PercCalcOperations::scClearOperationDebts(made.contractId);
        // The storing run never gets the edited operation, even when the case has one. The
        // checkpoints thus come from a run that counted all payments, and the bounded request has
        // to cope with them.
        if (c.writerDay) {
            PercCalc(made.contractId, nullptr).getDebt(c.contract.start.addDays(*c.writerDay), false, false);
        } else {
            const TPenaltyContractInfo contract(made.contractId, nullptr);
            AccrualsCalcer::calcAccruals(contract, {c.contract.start, c.contract.start}, true);
            // A run over the whole term stores every operation's.
            for (const int opId : made.opIds) EXPECT_TRUE(hasCheckpoint(opId));
        }
        EXPECT_EQ(PercCalc(made.contractId, op).getDebt(asked, false, false), cold) << "from the checkpoints";
        EXPECT_EQ(batched(), cold) << "batched from the checkpoints";
    }
}

// The row is given an interest rest of 1000 where a replay would leave 6 * 500 - 1000 = 2000, so
// the answer shows which was used. From the checkpoint day 7 gives 1000 + 2 * 500 = 2000; a replay
// would give 3000.
TEST_F(PercCalcTest, AStoredCheckpointWins) {
    const Made made = make({}, {{.day = 5, .perc = 1000}});
    udb::execSql(QStringLiteral("update PENALTY_OPERATIONS set OP_REST_BASE = 100000, OP_REST_PERC = 1000, "
                                "OP_REST_STORAGE = 0, OP_REST_PENALTY = 0 where OP_ID = %1")
                     .arg(made.opIds[0]));  // a replay leaves 2000 after it
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(7), false, false).perc,
              2000);  // not 3000
    PercCalc replay(made.contractId, nullptr);
    // The itemised run begins before the operation and passes through day 5, but it too must go on
    // from the stored rest.
    EXPECT_EQ(replay.calc({kStart, kStart.addDays(7)}, false, false).back().perc.sum, 2000);
}

// An edited operation followed by a checkpointed one on the same day: the checkpoint holds the edited
// operation's effect, so the calculation bounded by it must replay.
TEST_F(PercCalcTest, NoCheckpointStartAtOrAfterTheBoundingOperation) {
    const Made made = make({}, {{.day = 10, .perc = 5500}, {.day = 10, .sum = 100000, .rest = 0}});
    const Op edited(made.opIds[0], true);
    EXPECT_EQ(PercCalc(made.contractId, &edited).getDebt(kStart.addDays(10), false, false),
              (DebtSums{100000, 5500, 0, 0, 0}));
}

// Storing a checkpoint is only an aid to later runs, so a row locked by another user must not cost
// the caller the figures: 8 * 500 - 1000 = 3000 comes back although the row cannot be written.
TEST_F(PercCalcTest, ARowHeldElsewhereKeepsNoCheckpointButTheFigures) {
    const Made made = make({}, {{.day = 5, .perc = 1000}});
    fb::Transaction other(TolvMain::getZarvelDb());
    other.setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    other.start();
    // The update is left uncommitted, which keeps the row locked while the debt is calculated. The
    // text it writes does not matter.
    udb::execSql(
        QStringLiteral("update PENALTY_OPERATIONS set OP_INFO = 'held' where OP_ID = %1").arg(made.opIds[0]),
        &other);
    EXPECT_EQ(PercCalc(made.contractId, nullptr).getDebt(kStart.addDays(7), false, false),
              (DebtSums{100000, 3000, 0, 0, 0}));
    // Ends the lock before the row is checked, and takes back the change to OP_INFO with it.
    other.rollback();
    EXPECT_FALSE(hasCheckpoint(made.opIds[0]));
}

// Unlike a locked row, a deleted one is an error. The operations are read first and the row is
// deleted after, so index 0 still names an operation in memory that the update no longer finds.
TEST_F(PercCalcTest, ACheckpointOfARowThatIsGoneRaises) {
    const Made made = make({}, {{.day = 5, .perc = 1000}});
    PercCalcOperations operations(made.contractId, kStart, kStart.addDays(10));
    ASSERT_EQ(operations.rows().size(), 1u);
    udb::execSql(QStringLiteral("delete from PENALTY_OPERATIONS where OP_ID = %1").arg(made.opIds[0]));
    const OpItem item;
    const QString text = tolvtest::errorText([&] { operations.updateOperationDebt(0, item); });
    // The ending is compared to the last character, source position included, so it has to be kept
    // in step with the text that updateOperationDebt raises.
    EXPECT_TRUE(text.endsWith(
        QStringLiteral(" \n\nInfo:  fn: PercCalcOperations::updateOperationDebt(const OpItem& currDebt), "
                       "src/contracts/u_PercCalc.cpp:466")))
        << text.toStdString();
}

// The constructor stands outside errorText on purpose: it must accept an unknown id, and the error
// has to come from getDebt.
TEST_F(PercCalcTest, AMissingContractFailsAtFirstUse) {
    PercCalc calc(-12345, nullptr);
    EXPECT_EQ(tolvtest::errorText([&] { calc.getDebt(kStart, false, false); }),
              QStringLiteral("Невозможно загрузить информацию о договоре. ID=-12345"));
}

// The second argument is the id of an operation to pass over, and -1 passes over none. Leaving out
// the last operation makes the one before it the last. With no operations at all the id is -1 and
// the date a default one, so callers can test either.
TEST_F(PercCalcTest, LastOperationOtherThanOne) {
    const Made made = make({}, {{.day = 5, .perc = 1000}, {.day = 8, .perc = 500}});
    const PercCalcOperations all(made.contractId, -1);
    EXPECT_EQ(all.getLastOpId(), made.opIds[1]);
    EXPECT_EQ(all.getLastOpDate(), kStart.addDays(8));
    const PercCalcOperations butLast(made.contractId, made.opIds[1]);
    EXPECT_EQ(butLast.getLastOpId(), made.opIds[0]);
    const PercCalcOperations none(make({}, {}).contractId, -1);
    EXPECT_TRUE(none.isEof());
    EXPECT_EQ(none.getLastOpId(), -1);
    EXPECT_EQ(none.getLastOpDate(), DateTime());
}

// The rate is in percent of the principal per day, indexation included. It is the same 0.8833 that
// makes 883 a day on 100000 in the debt cases, but here it is checked unrounded.
TEST_F(PercCalcTest, DayRateForDocuments) {
    const Made made =
        make({.terms = "IS_USD_EXCHANGE = 1, DOLLAR_PRICE = 50000", .rates = {{-10, 55000}}}, {});
    const TPenaltyContractInfo contract(made.contractId, nullptr);
    EXPECT_NEAR(static_cast<double>(PercCalc::scGetDayRate(contract, kStart)),
                (100.0 / 30 + 0.5) * 1.1 - 100.0 / 30, 1e-12);
}

// The sale sum starts as the full total, 80000 + 10000 + 10000 + 5000 = 105000. Switching off the
// penalty takes 10000 away, and switching off the interest another 10000. The settings are read on
// each call, since the same object answers differently after a write.
TEST_F(PercCalcTest, SaleSumFollowsTheSettings) {
    const DebtSums debt{80000, 10000, 10000, 5000, 3};
    EXPECT_EQ(debt.getTotal(), 105000);
    EXPECT_EQ(debt.getSaleSum(), 105000);
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"), false);
    EXPECT_EQ(debt.getSaleSum(), 95000);
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"), false);
    EXPECT_EQ(debt.getSaleSum(), 85000);
    // The settings live in the database and not in this test, so both are put back to true for
    // whatever reads them next.
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"), true);
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"), true);
}

// ---- the contract's questions ---------------------------------------------------------------------

TEST_F(PercCalcTest, OverdueDays) {
    const Made made = make({}, {});
    const TPenaltyContractInfo contract(made.contractId, nullptr);
    EXPECT_EQ(contract.getOverdueDays(kStart.addDays(20)), -1);
    EXPECT_EQ(contract.getOverdueDays(kStart.addDays(30)), 1);
    EXPECT_EQ(contract.getOverdueDays(kStart.addDays(34)), 5);
}

// Counts the days left from the operation's own date. After 5500 on day 10 the interest is settled
// and a whole term of 30 days lies ahead, with or without a later small payment; once the term has
// run out the answer is 0 and does not go negative.
TEST_F(PercCalcTest, DaysToPlannedClose) {
    struct Case {
        const char* name;
        std::vector<Payment> payments;
        int asked;  // index of the operation asked about; -1: one that is not stored
        int expected;
    };
    const std::vector<Case> cases = {
        {"the term after a payment of the interest", {{.day = 10, .perc = 5500}}, 0, 30},
        {"the term already ran out", {{.day = 35, .perc = 100}}, 0, 0},
        {"a later operation inside the window", {{.day = 10, .perc = 5500}, {.day = 15, .perc = 100}}, 0, 30},
        {"an operation not among the items", {{.day = 10, .perc = 5500}}, -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = make({}, c.payments);
        const TPenaltyContractInfo contract(made.contractId, nullptr);
        // An index of -1 makes an operation that is not loaded from the database. It has no date
        // until one is set, so day 10 is given below, the same day as the stored payment.
        Op operation(c.asked >= 0 ? made.opIds[c.asked] : 0, c.asked >= 0);
        if (c.asked < 0) operation.setValue(Op::oOP_DATE, kStart.addDays(10));
        EXPECT_EQ(contract.getDaysToPlanClose(operation), c.expected);
    }
}

// Closing on day 20 means 21 days, so 10500 of interest and the whole principal must be paid for
// nothing to remain. A sold contract answers false even with a debt, and an open one does too,
// although this test gives it a closing day as well.
TEST_F(PercCalcTest, ClosedWithDebt) {
    struct Case {
        const char* name;
        int state;
        std::vector<Payment> payments;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"open", 0, {}, false},
        {"closed owing", 1, {}, true},
        {"closed paid up", 1, {{.day = 20, .sum = 100000, .perc = 10500}}, false},
        {"sold owing", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = make({.state = c.state, .closeDay = 20}, c.payments);
        EXPECT_EQ(TPenaltyContractInfo(made.contractId, nullptr).isClosedWithDebt(), c.expected);
    }
}

}  // namespace
