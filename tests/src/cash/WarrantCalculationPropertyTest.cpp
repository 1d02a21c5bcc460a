// Random changes of money through the contract layer on contracts of two branches, the method setting
// flipped at random. After each change every day it touched must equal its computation from scratch,
// a second regeneration must change nothing, and the day sums must be the money the stored rows moved.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <random>

#include "CashCalc.h"
#include "kv_MainDb.h"
#include "platform/core/Formats.h"

using namespace cashtest;
using contracttest::Contract;
using contracttest::newBranch;
using contracttest::newClient;
using Info = TolvLogic::TPenaltyContractInfo;
using Op = TolvLogic::TPenaltyOperationInfo;

namespace {

// Unset and empty both give the fallback. A value that isn't a number becomes 0, as
// QByteArray::toInt returns that on failure.
int envInt(const char* name, int fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toInt();
}

// The query must name its column V. The rows keep the query's order, so a list that random picks
// are made from needs an order by, or one seed would choose different rows on another run.
std::vector<int> ids(const QString& sql, fb::Transaction* transaction = nullptr) {
    ufb::AutoQuery q(sql, transaction);
    q->open();
    std::vector<int> result;
    for (; !q->eof(); q->next()) result.push_back(q->fieldByName(QStringLiteral("V")).asInteger());
    return result;
}

// The automatic orders of a day and branch as comparable rows; keys, numbers and the register's own key
// left out (its type and pledge type stay).
std::vector<QString> snapshot(DateTime day, int branch, bool withNumbers,
                              fb::Transaction* transaction = nullptr) {
    ufb::AutoQuery q(
        QStringLiteral(
            "select W.ID_DIR_WARRANTES, W.W_TYPE, W.ACCOUNT_NUMBER, W.W_SUM, cast(W.OPERATION_SUBJECT as "
            "blob sub_type text) as S, cast(W.FOUNDATION as blob sub_type text) as F, cast(W.ADDITION as "
            "blob sub_type text) as A, W.IDENTIFICATION_DATA, W.ID_OPERATION, W.ID_CONTRACT, "
            "W.CREDIT_SUM, W.PERC_SUM, W.PENALTY, W.REAL_SUM, W.STORAGE_SUM, W.ID_SERVICE_EVENT, "
            "R.R_TYPE, R.R_SUBJ_TYPE, W.NUMBER from WARRANTES W left join REGISTERS R on R.ID = "
            "W.ID_REGISTER where W.W_DATE = :D and W.ID_FILIAL = %1 and W.ID_DIR_WARRANTES is not null")
            .arg(branch),
        transaction);
    // The day is bound as a parameter, while the branch is already part of the text.
    q->setParam(QStringLiteral("D"), day);
    q->open();
    std::vector<QString> rows;
    for (; !q->eof(); q->next()) {
        QStringList row;
        // NUMBER is last in the select so that leaving it out means stopping one column early. A
        // column added after it would be dropped in its place.
        for (int i = 0; i < q->fieldCount() - (withNumbers ? 0 : 1); ++i) row << q->field(i)->asString();
        // The detailed orders keep the contract foundation written with them: a contract moved to another
        // day later rewrites only the orders of its loan.
        static const QRegularExpression contractDate(QStringLiteral(" от \\d\\d\\.\\d\\d\\.\\d{4} г\\."));
        // For instance " от 05.10.2024 г." becomes " от <дата> г.", so two foundations that differ
        // only in the contract's date compare as equal.
        rows.push_back(row.join(u'|').replace(contractDate, QStringLiteral(" от <дата> г.")));
    }
    // The query sets no order, so the rows are sorted here. Equal rows all stay, and an order
    // stored twice still makes a difference.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes in the counters of every branch, so a regeneration that used up a number in another branch
// would show as well.
QString allCounters(fb::Transaction* transaction = nullptr) {
    return scalar(QStringLiteral(
                      "select list(WNT_RECEIPT_NUM_AUTOINC || '/' || WNT_EXPENSE_NUM_AUTOINC) as V from "
                      "DIR_FILIAL"),
                  transaction)
        .toText();
}

// The service rows of the day that belong to the branch: by the row's own event, a contract's or an
// operation's.
QString branchServices(int branch) {
    // A tail to put after a select list, with :D left for the caller to bind. What ID_OBJ holds
    // depends on the event: a contract's key for 0 and 3, an operation's for 1, 2 and 4. Without
    // the event in the condition, a contract and an operation with the same key would be taken for
    // each other.
    return QStringLiteral(
               " from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE where A.DATA = :D "
               "and ((DAS.ID_EVENT in (0, 3) and exists (select 1 from PENALTY_CONTRACTS PC where "
               "PC.CONTRACT_ID = A.ID_OBJ and PC.FILIAL_ID = %1)) or (DAS.ID_EVENT in (1, 2, 4) and exists "
               "(select 1 from PENALTY_OPERATIONS PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = "
               "PO.DEPOSIT_ID where PO.OP_ID = A.ID_OBJ and PC.FILIAL_ID = %1)))")
        .arg(branch);
}

// A sum over no rows is null and counts as 0 here, so a day without movements adds nothing.
qint64 sumOf(const QString& sql, DateTime day) {
    ufb::AutoQuery q(sql, nullptr);
    q->setParam(QStringLiteral("D"), day);
    q->open();
    return q->eof() || q->field(0)->isNull() ? 0 : q->field(0)->value().toInt64();
}

// The money the stored rows moved on the day in the branch: receipts and expenses.
std::pair<qint64, qint64> moneyMoved(DateTime day, int branch) {
    // Works out the day's money from the operations, loans, sales and services themselves, without
    // looking at the automatic orders. That makes it an independent measure for the totals those
    // orders give.
    const QString ops = QStringLiteral(
                            " from PENALTY_OPERATIONS PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = "
                            "PO.DEPOSIT_ID where PO.OP_DATE = :D and PC.FILIAL_ID = %1")
                            .arg(branch);
    // Only a positive OP_SUM counts as received, but the three other parts are added with their
    // sign. An operation with OP_SUM 3000, OP_STORAGE_SUM -400 and OP_PERC_SUM 100 brings in 2700.
    // A sale counts on the contract's closing day, and only when it is marked to create an order.
    const qint64 receipts =
        sumOf(QStringLiteral(
                  "select sum(iif(PO.OP_SUM > 0, PO.OP_SUM, 0) + PO.OP_STORAGE_SUM + PO.OP_PERC_SUM + "
                  "PO.OP_PENALTY_SUM)") +
                  ops,
              day) +
        sumOf(QStringLiteral(
                  "select sum(S.SALE_SUM) from SALES S join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = "
                  "S.CONTRACT_ID where PC.CONTRACT_CLOSE = :D and S.IS_CREATE_WARRANT = 1 and PC.FILIAL_ID "
                  "= %1")
                  .arg(branch),
              day) +
        sumOf(QStringLiteral("select sum(A.PRICE)") + branchServices(branch) +
                  QStringLiteral(" and A.PRICE > 0"),
              day);
    // Money paid out is kept as a negative OP_SUM or a negative service price, so both are turned
    // round before adding. Loans are stored as positive sums and belong to the contract's date.
    const qint64 expenses =
        sumOf(QStringLiteral("select sum(-PO.OP_SUM)") + ops + QStringLiteral(" and PO.OP_SUM < 0"), day) +
        sumOf(QStringLiteral(
                  "select sum(PD.DEPOSIT_SUM) from PENALTY_DEPOSITS PD join PENALTY_CONTRACTS PC on "
                  "PC.CONTRACT_ID = PD.CONTRACT_ID where PC.CONTRACT_DATE = :D and PC.FILIAL_ID = %1")
                  .arg(branch),
              day) +
        sumOf(QStringLiteral("select sum(-A.PRICE)") + branchServices(branch) +
                  QStringLiteral(" and A.PRICE < 0"),
              day);
    // The cashier's own orders move money of their own.
    const QString manual =
        QStringLiteral(
            " from WARRANTES W where W.W_DATE = :D and W.ID_FILIAL = %1 and W.ID_DIR_WARRANTES is null "
            "and W.W_TYPE = ")
            .arg(branch);
    // The text ends at "W.W_TYPE = ", and the digit added here completes it: 0 for receipts, 1 for
    // expenses.
    return {receipts + sumOf(QStringLiteral("select sum(W.W_SUM)") + manual + u'0', day),
            expenses + sumOf(QStringLiteral("select sum(W.W_SUM)") + manual + u'1', day)};
}

// Every regeneration the day's movements ask for, as their callers make them.
void regenerateDay(DateTime day, int branch, int method, fb::Transaction* t) {
    // The summary method makes the whole day in one call, so a contract that carries nothing but
    // the branch is enough to start it.
    if (method == 1) {
        TPenaltyContractInfo anyContract(t);
        anyContract.setContractValue(Info::cFILIAL_ID, branch);
        WarrantCalculationSum(t).recalc(day, anyContract, QStringLiteral("RECEIPT_DEPOSIT"), nullptr, nullptr,
                                        QString());
        return;
    }
    // The detailed method works movement by movement, so each kind is visited in turn: loans,
    // operations, closings and services. A kind left out would lose its orders when the day is
    // rebuilt from nothing.
    WarrantCalculationDetail calc(t);
    const QString b = QString::number(branch);
    const QString d = lit(day);
    for (const int c :
         ids(QStringLiteral("select CONTRACT_ID as V from PENALTY_CONTRACTS where CONTRACT_DATE = %1 "
                            "and FILIAL_ID = %2")
                 .arg(d, b),
             t)) {
        // Everything is read through the transaction given, since checkDay calls this inside one
        // that it rolls back.
        TPenaltyContractInfo contract(c, t);
        StoredServices list(astCONTRACT, c, day, t);
        calc.recalc(day, contract, QStringLiteral("EXPENSE_DEPOSIT"), nullptr, &list, QString());
    }
    for (const int o :
         ids(QStringLiteral("select PO.OP_ID as V from PENALTY_OPERATIONS PO join PENALTY_CONTRACTS PC on "
                            "PC.CONTRACT_ID = PO.DEPOSIT_ID where PO.OP_DATE = %1 and PC.FILIAL_ID = %2")
                 .arg(d, b),
             t)) {
        Op op(o, false);
        op.Select(t);
        TPenaltyContractInfo contract(op.getValue(Op::oDEPOSIT_ID).toInt(), t);
        // The sign decides both the event its services are stored under and the template: a
        // negative sum is a credit increase and goes out, any other is a payment coming in.
        const bool increase = op.getValue(Op::oOP_SUM).toInt() < 0;
        StoredServices list(increase ? astOP_INC : astOP_PAY, o, day, t);
        calc.recalc(day, contract,
                    increase ? QStringLiteral("EXPENSE_DEPOSIT") : QStringLiteral("RECEIPT_DEPOSIT"), &op,
                    &list, QString());
    }
    // Asked for every contract that closed on the day, sold or not; the query doesn't look into
    // SALES.
    for (const int c :
         ids(QStringLiteral("select CONTRACT_ID as V from PENALTY_CONTRACTS where CONTRACT_CLOSE = %1 "
                            "and FILIAL_ID = %2")
                 .arg(d, b),
             t)) {
        TPenaltyContractInfo contract(c, t);
        calc.recalc(day, contract, QStringLiteral("RECEIPT_SALE"), nullptr, nullptr, QString());
    }
    // A list may have several rows for one object, and distinct leaves one regeneration for each
    // object and event. This also reaches services that come with no loan or operation of the day,
    // such as those of a contract taken off sale.
    ufb::AutoQuery q(QStringLiteral("select distinct A.ID_OBJ, DAS.ID_EVENT") + branchServices(branch), t);
    q->setParam(QStringLiteral("D"), day);
    q->open();
    for (; !q->eof(); q->next()) {
        const int object = q->fieldByName(QStringLiteral("ID_OBJ")).asInteger();
        const auto event = static_cast<ServiceEvent>(q->fieldByName(QStringLiteral("ID_EVENT")).asInteger());
        StoredServices list(event, object, day, t);
        // For these two events the object is the contract itself. For the others it is an
        // operation, and the contract has to be found through it.
        if (event == astCONTRACT || event == astSALEDOWN) {
            TPenaltyContractInfo contract(object, t);
            calc.recalc(day, contract, QStringLiteral("RECEIPT_SERVICE"), nullptr, &list, QString());
        } else {
            Op op(object, false);
            op.Select(t);
            TPenaltyContractInfo contract(op.getValue(Op::oDEPOSIT_ID).toInt(), t);
            calc.recalc(day, contract, QStringLiteral("RECEIPT_SERVICE"), &op, &list, QString());
        }
    }
}

// The contract of the client, loan and number given, not stored yet.
void setLoan(Info& info, int client, const QString& number, DateTime date, int branch, int loan,
             int depositType) {
    info.setContractValue(Info::cCLIENT_ID, client);
    info.setContractValue(Info::cAGENT_ID, 1);
    info.setContractValue(Info::cCONTRACT_DATE, date);
    // State 0 is what the tests select as an open contract, so the new loan can be paid, sold or
    // moved in later steps.
    info.setContractValue(Info::cCONTRACT_STATE, 0);
    info.setContractValue(Info::cCONTRACT_NUM, number);
    info.setContractValue(Info::cFILIAL_ID, branch);
    // Amounts are in hundredths. The tests lend from 10000 to 90000, which stays below the
    // subject's price of 200000 set further down.
    info.setDepositValue(Info::dDEPOSIT_SUM, loan);
    info.setDepositValue(Info::dPENALTY_DAYS, 30);
    info.setDepositValue(Info::dDEPOSIT_PERC, 1500);
    info.setDepositValue(Info::dPENALTY_PERC, 100);
    info.setDepositValue(Info::dSUBJECT_PRICE, 200000);
    info.getDepositRecord().SetField(QStringLiteral("DEPOSIT_TYPE"), depositType);
}

// The random steps of a test: the seed of TOLV_PROPERTY_SEED or the test's own, and the count of
// TOLV_PROPERTY_STEPS or 70.
struct RandomSteps {
    // Members are initialised in the order they are declared, so seed has to stay declared before
    // rng, which is built from it.
    explicit RandomSteps(unsigned fallback)
        : seed(static_cast<unsigned>(envInt("TOLV_PROPERTY_SEED", static_cast<int>(fallback)))),
          steps(envInt("TOLV_PROPERTY_STEPS", 70)),
          rng(seed) {}
    // Gives a number from 0 to n - 1; n must be above 0, because a remainder by zero is undefined.
    // The mt19937 sequence is fixed by the C++ standard, so one seed repeats the same picks on
    // every platform, which a standard distribution would not promise.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    unsigned seed;
    int steps;
    std::mt19937 rng;
};

// Holds the check shared by both tests. It looks at one day of one branch through the change()
// transaction and rolls back what it tried, so the stored data goes on to the next step unchanged.
class CashPropertyTest : public CalcSuite {
protected:
    // Checks in order: the totals against the money moved, the balance carried over to the next
    // day, a repeated regeneration, and a rebuild from nothing. The caller must have committed its
    // change, since the first readings are made outside change().
    void checkDay(DateTime day, int branch, const std::string& where) {
        SCOPED_TRACE(where + " day " + core::dateToStr(day).toStdString() + " branch " +
                     std::to_string(branch));
        // The method is asked of the day and not of the current setting, because the setting flips
        // between steps while a day may still hold orders made under the earlier one.
        const int method = WarrantCalculationManager::getDayCalculationMethod(day, branch);
        const std::vector<QString> stored = snapshot(day, branch, false);
        const auto [receipts, expenses] = moneyMoved(day, branch);
        qint64 r = 0, e = 0;
        WarrantCalculationManager::getDayTotals(day, BranchKey(branch), r, e);
        EXPECT_EQ(r, receipts);
        EXPECT_EQ(e, expenses);
        // The balance has to carry over: with 1000 before the day, 300 received and 100 paid out,
        // the next day must start from 1200.
        EXPECT_EQ(WarrantCalculationManager::getBalanceBefore(day.addDays(1), BranchKey(branch)),
                  WarrantCalculationManager::getBalanceBefore(day, BranchKey(branch)) + r - e);
        // Method 0 means the day has no automatic orders, so there is nothing to regenerate and
        // the comparisons below don't apply.
        if (method == 0) {
            EXPECT_TRUE(stored.empty());
            return;
        }
        // A second regeneration changes nothing, numbers and counters included.
        const std::vector<QString> numbered = snapshot(day, branch, true);
        // A regeneration that deleted and rewrote the same orders could give equal rows and still
        // use up numbers; the counters would show it.
        const QString counters = allCounters();
        regenerateDay(day, branch, method, change());
        // Read through change(), where the regenerated rows are still uncommitted.
        EXPECT_EQ(snapshot(day, branch, true, change()), numbered);
        EXPECT_EQ(allCounters(), counters);
        // Brings the day back to its stored state before the rebuild, so the second check doesn't
        // start from the results of the first.
        change()->rollback();
        // From scratch.
        udb::execSql(
            QStringLiteral("delete from WARRANTES where W_DATE = %1 and ID_FILIAL = %2 and ID_DIR_WARRANTES "
                           "is not null")
                .arg(lit(day))
                .arg(branch),
            change());
        // Detailed days have registers of types above 0, and these go too, so the rebuild has to
        // make them again. A summary day keeps its register and only its orders are made anew.
        if (method == 2) {
            udb::execSql(
                QStringLiteral("delete from REGISTERS where R_DATE = %1 and ID_FILIAL = %2 and R_TYPE > 0")
                    .arg(lit(day))
                    .arg(branch),
                change());
        }
        regenerateDay(day, branch, method, change());
        // Compared without numbers, since orders made again after a delete need not get the
        // numbers they had. Everything else in the row, the register's type included, must match.
        EXPECT_EQ(snapshot(day, branch, false, change()), stored);
        change()->rollback();
    }
};

// Each step makes one random change to a loan, payment, sale or service and notes every pair of
// day and branch it reached. Those days are then checked one by one, so an old day left with stale
// orders is caught as surely as a new one.
TEST_F(CashPropertyTest, EveryTouchedDayEqualsItsComputationFromScratch) {
    RandomSteps random(20240315);
    const int steps = random.steps;
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    const auto pick = [&](int n) { return random.pick(n); };

    const int branches[] = {newBranch(81, QStringLiteral("Перша"), false),
                            newBranch(82, QStringLiteral("Друга"), false)};
    for (const int b : branches) setCounters(b, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт Випадковий"));
    // Only four days, 1 to 4 October 2024, so the changes soon meet on the same ones.
    const auto dayOf = [](int i) { return DateTime::encode(2024, 10, 1 + i); };
    constexpr int kDays = 4;
    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    TPenaltyContracts contracts(nullptr, false);
    const QStringList names = {QStringLiteral("Оцінка"), QStringLiteral("Пакування"),
                               QStringLiteral("Знижка")};
    // Adds none, one or two services at a price of -250, 0, 250, 500 or 750. That covers money
    // paid back, a free service, and one name appearing twice.
    const auto fillServices = [&](StoredServices& list) {
        for (int n = pick(3); n > 0; --n) list.add(names[pick(3)], (pick(5) - 1) * 250);
    };
    // Sorted by key, so a pick by position finds the same contract whenever a seed is run again.
    const auto contractsWhere = [&](const QString& condition) {
        return ids(QStringLiteral(
                       "select CONTRACT_ID as V from PENALTY_CONTRACTS where FILIAL_ID in (%1, %2) and %3 "
                       "order by CONTRACT_ID")
                       .arg(branches[0])
                       .arg(branches[1])
                       .arg(condition));
    };
    // Collects the contract's own date, its closing, its operations and the services of both. The
    // union drops repeated days, so each is checked once.
    const auto contractDays = [&](int c) {
        std::vector<DateTime> days;
        ufb::AutoQuery q(
            QStringLiteral("select CONTRACT_DATE as D from PENALTY_CONTRACTS where CONTRACT_ID = %1 union "
                           "select CONTRACT_CLOSE from PENALTY_CONTRACTS where CONTRACT_ID = %1 and "
                           "CONTRACT_CLOSE is not null union select OP_DATE from PENALTY_OPERATIONS where "
                           "DEPOSIT_ID = %1 union select DATA from ADD_SERVICES where ID_OBJ = %1 or ID_OBJ "
                           "in (select OP_ID from PENALTY_OPERATIONS where DEPOSIT_ID = %1)")
                .arg(c),
            nullptr);
        q->open();
        for (; !q->eof(); q->next()) days.push_back(q->fieldByName(QStringLiteral("D")).asDateTime());
        return days;
    };
    const auto branchOf = [](int c) {
        return scalar(QStringLiteral("select FILIAL_ID as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                          .arg(c))
            .toInt();
    };
    int numbered = 0;

    for (int step = 0; step < steps; ++step) {
        // About one step in four draws the method anew, and the draw may give the one already set.
        // Days made under the other method keep their orders until something regenerates them.
        if (pick(4) == 0) setMethod(1 + pick(2));
        // Pairs of day and branch to check after the change. Where a change moves or deletes rows,
        // the old day has to be noted first, since it can't be found afterwards.
        std::vector<std::pair<DateTime, int>> touched;
        const std::vector<int> open = contractsWhere(QStringLiteral("CONTRACT_STATE = 0"));
        const std::vector<int> sold = contractsWhere(QStringLiteral("CONTRACT_STATE = 2"));
        const std::vector<int> all = contractsWhere(QStringLiteral("1 = 1"));
        const std::vector<int> ops =
            ids(QStringLiteral("select PO.OP_ID as V from PENALTY_OPERATIONS PO join "
                               "PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID where "
                               "PC.FILIAL_ID in (%1, %2) order by PO.OP_ID")
                    .arg(branches[0])
                    .arg(branches[1]));
        int action = pick(10);
        // Most actions pick from the open contracts, and pick(0) must not be called. With none
        // open, the step makes a new loan instead.
        if (open.empty() && action != 0) action = 0;
        std::string what;
        const DateTime day = dayOf(pick(kDays));
        switch (action) {
            case 0: {  // a loan paid out, with contract services
                what = "new contract";
                const int b = branches[pick(2)];
                const int loan = 10000 * (1 + pick(9));
                Info info(nullptr);
                setLoan(info, client, QStringLiteral("9.24.%1").arg(++numbered), day, b, loan, 1 + pick(2));
                StoredServices list(astCONTRACT, -1, day, nullptr);
                fillServices(list);
                saveWith(info, list);
                touched.push_back({day, b});
                break;
            }
            case 1:
            case 2: {  // a payment or a credit increase, with its services
                const bool increase = action == 2;
                what = increase ? "increase" : "payment";
                const int c = open[pick(static_cast<int>(open.size()))];
                // An increase is a negative sum from -1000 to -5000. A payment may leave the loan
                // itself untouched, but its fifth argument is at least 50, so it is not empty.
                Op op = increase ? operationRecord(day, c, -1000 * (1 + pick(5)))
                                 : operationRecord(day, c, 1000 * pick(4), 100 * pick(3), 50 * (1 + pick(4)),
                                                   25 * pick(2));
                StoredServices list(increase ? astOP_INC : astOP_PAY, -1, day, nullptr);
                fillServices(list);
                insertWith(operations, op, list);
                touched.push_back({day, branchOf(c)});
                break;
            }
            case 3: {  // an operation moved to another day
                // Nothing to move yet: the step ends here without a change and without checks.
                if (ops.empty()) continue;
                what = "moved operation";
                Op op(ops[pick(static_cast<int>(ops.size()))], true);
                const DateTime old = op.getValue(Op::oOP_DATE).toDateTime();
                // The old day is noted while the operation still has it; both days must come out
                // right after the move.
                touched.push_back({old, branchOf(op.getValue(Op::oDEPOSIT_ID).toInt())});
                // Its services move with it, as the operation dialog stores them.
                StoredServices list(op.getValue(Op::oOP_SUM).toInt() < 0 ? astOP_INC : astOP_PAY,
                                    op.getValue(Op::oOP_ID).toInt(), old, nullptr);
                list.moveTo(day);
                op.setValue(Op::oOP_DATE, day);
                // The operation takes part in the transaction that storeWith hands over and is
                // detached from it at the end of the call, so it doesn't keep a pointer to a
                // transaction that is not its own.
                storeWith(list, [&](fb::Transaction* t) {
                    op.setTransaction(t);
                    operations.updateOperation(op, &list);
                    op.setTransaction(nullptr);
                });
                // The branch stays the same, so it is taken from the pair noted for the old day
                // just above.
                touched.push_back({day, touched.back().second});
                break;
            }
            case 4: {  // an operation deleted
                if (ops.empty()) continue;
                what = "deleted operation";
                Op op(ops[pick(static_cast<int>(ops.size()))], true);
                // Day and branch are read before the deletion, because the branch is found through
                // the operation's contract and the row is about to go.
                touched.push_back(
                    {op.getValue(Op::oOP_DATE).toDateTime(), branchOf(op.getValue(Op::oDEPOSIT_ID).toInt())});
                operations.deleteOperation(op, nullptr);
                break;
            }
            case 5: {  // a sale
                what = "sale";
                const int c = open[pick(static_cast<int>(open.size()))];
                // The sale's row has to be there before the state changes, since setState is what
                // brings the day's orders up to date. About one sale in four is marked to create
                // no order, and moneyMoved leaves those out as well.
                udb::execSql(
                    QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (%1, "
                                   "%2, %3)")
                        .arg(c)
                        .arg(5000 * (1 + pick(6)))
                        .arg(pick(4) == 0 ? 0 : 1));
                contracts.setState(c, day, csSALED, nullptr, nullptr, QString());
                touched.push_back({day, branchOf(c)});
                break;
            }
            case 6: {  // a sale undone
                if (sold.empty()) continue;
                what = "sale undone";
                const int c = sold[pick(static_cast<int>(sold.size()))];
                // The order of the sale lies on the day the contract closed, not on the day drawn
                // for this step. That date is read before the contract is opened again.
                touched.push_back(
                    {TPenaltyContractInfo(c, nullptr).getContractValue(Info::cCONTRACT_CLOSE).toDateTime(),
                     branchOf(c)});
                contracts.setState(c, day, csOPENED, nullptr, nullptr, QString());
                break;
            }
            case 7: {  // a contract deleted
                what = "deleted contract";
                const int c = all[pick(static_cast<int>(all.size()))];
                const int b = branchOf(c);
                // Gathers every day the contract reached while its rows still exist, since
                // removing it has to set all of them right.
                for (const DateTime d : contractDays(c)) touched.push_back({d, b});
                Info info(c, nullptr);
                info.remove();
                break;
            }
            case 8: {  // a contract moved to another day
                what = "moved contract";
                const int c = open[pick(static_cast<int>(open.size()))];
                Info info(c, nullptr);
                const DateTime old = info.getContractValue(Info::cCONTRACT_DATE).toDateTime();
                touched.push_back({old, branchOf(c)});
                // The services are loaded for the old date and then moved, so they go along with
                // the contract when both are saved.
                StoredServices list(astCONTRACT, c, old, nullptr);
                list.moveTo(day);
                info.setContractValue(Info::cCONTRACT_DATE, day);
                saveWith(info, list);
                touched.push_back({day, touched.back().second});
                break;
            }
            // Reached only with action 9. The services are stored for the contract first and the
            // day is regenerated after, so the regeneration finds them.
            default: {  // taken off sale: services of the event on the day
                what = "taken off sale";
                const int c = open[pick(static_cast<int>(open.size()))];
                StoredServices list(astSALEDOWN, -1, day, nullptr);
                fillServices(list);
                list.save(c, false);
                regenerate(day, c, QStringLiteral("RECEIPT_SERVICE"), &list);
                touched.push_back({day, branchOf(c)});
                break;
            }
        }
        // A change within one day may note the same pair twice; the second check then only repeats
        // the first.
        for (const auto& [d, b] : touched) checkDay(d, b, "step " + std::to_string(step) + " " + what);
        // No two automatic orders of a branch and type may share a number, on whatever days they
        // lie. The query counts the numbers used more than once.
        EXPECT_EQ(scalar(QStringLiteral(
                             "select count(*) as V from (select ID_FILIAL, W_TYPE, NUMBER from WARRANTES "
                             "where ID_DIR_WARRANTES is not null group by 1, 2, 3 having count(*) > 1)"))
                      .toInt(),
                  0);
        // A branch has at most one summary register, the one of type 0, for a day.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from (select R_DATE, ID_FILIAL from REGISTERS where "
                                  "R_TYPE = 0 group by 1, 2 having count(*) > 1)"))
                .toInt(),
            0);
        // Later steps would build on wrong rows and bury the cause, so the run stops at the first
        // failure. The trace gives the seed and the step to repeat it.
        if (HasFailure()) break;
    }
}

// One busy summary day of a branch, a second branch's rows beside it: payments and credit increases (each
// rewriting only the orders it changes), closings, sales, manual orders, deleted operations and loans made
// that day, in random order. After each step the day equals its computation from scratch, row for row.
// The contract numbers sort in ways a plain comparison of letters would not (Cyrillic, case, length);
// one of the other branch holds the lists' own separator. Operations and loans carry services, received
// and paid out, whose names the database tells apart where letters alone would not (case, a trailing
// blank), now and then one new to the day.
TEST_F(CashPropertyTest, ABusySummaryDayRewrittenInPartsEqualsItsComputationFromScratch) {
    RandomSteps random(20241201);
    const int steps = random.steps;
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    const auto pick = [&](int n) { return random.pick(n); };

    // The method stays at 1 for the whole test, because only summary orders gather many movements
    // and can be rewritten in part.
    setMethod(1);
    const int branch = newBranch(85, QStringLiteral("Людна"), false);
    const int other = newBranch(86, QStringLiteral("Сусідня"), false);
    for (const int b : {branch, other}) setCounters(b, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт Частковий"));
    const DateTime day = DateTime::encode(2024, 11, 20);
    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    TPenaltyContracts contracts(nullptr, false);

    // Saves a loan without services and returns its key. The amount is drawn from 10000 to 90000.
    const auto newContract = [&](const QString& number, DateTime date, int b) {
        Info info(nullptr);
        setLoan(info, client, number, date, b, 10000 * (1 + pick(9)), 1);
        info.save(nullptr, true, nullptr);
        return info.getContractValue(Info::cCONTRACT_ID).toInt();
    };
    // Includes numbers that look alike and are not: "А-7" and "а-7" are Cyrillic, "A-7" is Latin.
    // Others change places between numeric and letter order, such as "100" and "99".
    const QStringList numbers = {QStringLiteral("9.24.1"), QStringLiteral("10.24.2"), QStringLiteral("100"),
                                 QStringLiteral("99"),     QStringLiteral("А-7"),     QStringLiteral("а-7"),
                                 QStringLiteral("A-7"),    QStringLiteral("Б 12"),    QStringLiteral("Ї-5"),
                                 QStringLiteral("і-5"),    QStringLiteral("Zz"),      QStringLiteral("z"),
                                 QStringLiteral("0.0"),    QStringLiteral("Ґ.3"),     QStringLiteral("є.3")};
    std::vector<int> open;
    // Dated 10 to 29 days before the busy day, so these loans are not among its expenses and only
    // later movements bring them into it.
    for (const QString& number : numbers)
        open.push_back(newContract(number, day.addDays(-10 - pick(20)), branch));
    // The neighbouring branch lists a number holding the lists' own separator: its lists are computed
    // whole.
    for (const QString& number : {QStringLiteral("1; 2"), QStringLiteral("1"), QStringLiteral("2")})
        open.push_back(newContract(number, day.addDays(-5), other));
    int made = 0;
    // Mostly the names every payment carries; now and then one the database tells apart from them where
    // letters alone would not, or one new to the day.
    const QStringList names = {QStringLiteral("Оцінка"), QStringLiteral("Пакування")};
    const QStringList odd = {QStringLiteral("оцінка"), QStringLiteral("Оцінка "), QStringLiteral("Знижка")};
    const auto fillServices = [&](StoredServices& list) {
        for (int n = pick(3); n > 0; --n) {
            // Of 20 draws, 0 to 13 take one of the two common names, 14 to 16 an odd one and 17 to
            // 19 one of three numbered names. A draw of 15 gives odd[1], "Оцінка " with its
            // trailing blank.
            const int which = pick(20);
            const QString name = which < 14   ? names[which % 2]
                                 : which < 17 ? odd[which - 14]
                                              : QStringLiteral("Послуга %1").arg(pick(3));
            list.add(name, (pick(5) - 1) * 250);
        }
    };
    // A list counts only if a row has a price other than 0; free services alone move no money. The
    // dataset is walked from its start and left wherever the answer was found.
    const auto hasServices = [](StoredServices& list) {
        data::Dataset& rows = list.rows();
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(QStringLiteral("PRICE")).asInteger() != 0) return true;
        return false;
    };
    const auto branchOf = [](int c) {
        return scalar(QStringLiteral("select FILIAL_ID as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                          .arg(c))
            .toInt();
    };
    int inserted = 0;
    int closings = 0;
    // Counts the payments and increases stored without a reading of the whole day; servicesPartial
    // does the same for the services. Both are set against their totals at the end of the test.
    int partial = 0;
    int withServices = 0;
    int servicesPartial = 0;

    for (int step = 0; step < steps; ++step) {
        if (open.empty()) break;
        const size_t which = static_cast<size_t>(pick(static_cast<int>(open.size())));
        const int c = open[which];
        std::string what;
        // Draws 0 to 4 all lead to a payment or an increase, so about half the steps use the
        // partial rewrite this test is about.
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: {  // a payment or a credit increase, with its services
                const bool increase = pick(4) == 0;
                what = increase ? "increase" : "payment";
                // Unlike in the test above, all parts of a payment may be drawn as 0, so an
                // operation that brings in nothing occurs too.
                Op op = increase ? operationRecord(day, c, -1000 * (1 + pick(5)))
                                 : operationRecord(day, c, 1000 * pick(4), 100 * pick(3), 50 * pick(4),
                                                   25 * pick(2));
                StoredServices list(increase ? astOP_INC : astOP_PAY, -1, day, nullptr);
                fillServices(list);
                // The counters are read right before and after the insert, so the difference
                // belongs to this operation alone and not to the checks, which recalculate whole
                // days.
                const qint64 before = cashcalc::wholeDayReads();
                const qint64 servicesBefore = cashcalc::wholeDayServicesReads();
                insertWith(operations, op, list);
                // Operations of the neighbouring branch are left out of the count: one of its
                // contract numbers holds the separator, so its lists are computed whole and would
                // pull the share down.
                if (branchOf(c) == branch) {
                    ++inserted;
                    if (cashcalc::wholeDayReads() == before) ++partial;
                    if (hasServices(list)) {
                        ++withServices;
                        if (cashcalc::wholeDayServicesReads() == servicesBefore) ++servicesPartial;
                    }
                }
                break;
            }
            case 5: {  // a closing payment: the operation and the closing in one transaction
                what = "closing";
                // The operation and the closing share one transaction, so the day's orders are
                // written with both in place or not at all.
                std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
                t->start();
                // Every other one counts storage paid ahead: its orders take what came in.
                Op op = operationRecord(day, c, 1000 * (1 + pick(3)),
                                        ++closings % 2 == 0 ? -400 * (1 + pick(4)) : 0, 100 * pick(3));
                op.setTransaction(t.get());
                // As the payment window closes: the operation's orders are left to the closing's.
                operations.insertOperation(op, nullptr, nullptr, true);
                contracts.closeContract(c, day, t.get(), nullptr);
                t->commit();
                // A closed contract leaves the list, so no later step pays, closes or sells it
                // again.
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(which));
                break;
            }
            case 6: {  // a sale
                what = "sale";
                udb::execSql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) "
                                            "values (%1, %2, %3)")
                                 .arg(c)
                                 .arg(5000 * (1 + pick(6)))
                                 .arg(pick(4) == 0 ? 0 : 1));
                contracts.setState(c, day, csSALED, nullptr, nullptr, QString());
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(which));
                break;
            }
            case 7: {  // a manual order of the day
                what = "manual order";
                // The order has no template, so the snapshot leaves it out and the regeneration
                // must not touch it, while moneyMoved adds its sum. The step in its number keeps
                // it unique.
                udb::execSql(
                    QStringLiteral("insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM, "
                                   "OPERATION_SUBJECT) values (gen_id(GEN_WARRANTES_ID, 1), %1, 'Р-%2', "
                                   "%3, %4, %5, 'Вручну')")
                        .arg(branch)
                        .arg(step)
                        .arg(lit(day))
                        .arg(pick(2))
                        .arg(100 * (1 + pick(50))));
                break;
            }
            case 8: {  // an operation of the day deleted
                // Takes the day's operation with the highest key, in either branch. When there is
                // none the value is empty and the step ends without a check.
                const core::Variant id = scalar(
                    QStringLiteral("select first 1 OP_ID as V from PENALTY_OPERATIONS where OP_DATE = %1 "
                                   "order by OP_ID desc")
                        .arg(lit(day)));
                if (id.isEmpty()) continue;
                what = "deleted operation";
                Op op(id.toInt(), true);
                operations.deleteOperation(op, nullptr);
                break;
            }
            default: {  // a loan made that day, with its services
                what = "loan";
                const int b = pick(4) == 0 ? other : branch;
                Info info(nullptr);
                setLoan(info, client, QStringLiteral("Н.%1").arg(++made), day, b, 10000 * (1 + pick(9)), 1);
                StoredServices list(astCONTRACT, -1, day, nullptr);
                fillServices(list);
                saveWith(info, list);
                // The new loan joins the open contracts, so a later step can pay, close or sell it
                // on the very day it was made.
                open.push_back(info.getContractValue(Info::cCONTRACT_ID).toInt());
                break;
            }
        }
        const std::string where = "step " + std::to_string(step) + " " + what;
        // Both branches are checked after every step, whichever one was changed, so orders written
        // to the wrong branch would show at once.
        checkDay(day, branch, where);
        checkDay(day, other, where);
        if (branchOf(c) != branch && branchOf(c) != other) ADD_FAILURE() << where;
        if (HasFailure()) break;
    }
    // Most operations rewrote their orders without computing the day again, their services orders
    // included.
    EXPECT_GT(partial, inserted / 2) << partial << " of " << inserted;
    // More than half of the operations with services must have gone the short way. The comparison
    // is strict, so 0 of 0 doesn't pass either: a run with very few steps can fail here without a
    // wrong order.
    EXPECT_GT(servicesPartial, withServices / 2) << servicesPartial << " of " << withServices;
}

}  // namespace
