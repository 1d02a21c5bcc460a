// The six dump sets over a fresh database: their columns and captions, the native ids of an imported
// branch, the services of contracts and of operations, the sort across branches, the debts after each
// operation, the sales, and the debts at the end of the period.

#include <gtest/gtest.h>

#include "DumpRows.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "tests/src/contracts/GeneratedContracts.h"
#include "u_PercCalc.h"
#include "u_accruals.h"

namespace {

using namespace dumptest;
using namespace TolvDataDump;

// Loads the dump sets straight from a seeded database, without the dialog, and compares their rows
// with figures worked out by hand or by the contract's debt calculation. The usual path is to seed
// a branch and its contracts, create a set with this key field, call reset, load one branch and
// period with loadInto, and read the rows as text joined with "|". A set gathers the rows of
// several loads, so reset comes once, before the first. Sums are seeded in hundredths and read
// back in whole units, and a day given without a year falls in 2009.
const QString kKey = QStringLiteral("FILIAL_N");
const DateTime kBegin = day(1, 3);
// Both ends belong to the period: contracts dated 1 March and 31 March are expected in the rows
// below.
const DateTime kEnd = day(31, 3);

using DataDumpTest = DumpSuite;

TEST_F(DataDumpTest, ContractsColumnsAndCaptionsInOrder) {
    DumpContracts contracts(kKey);
    QStringList captions;
    // Joining name and title lets one comparison check the columns, their captions and their order
    // together.
    for (const grid::Column& c : contracts.columnsEh()) captions << c.fieldName + u'=' + c.title;
    EXPECT_EQ(captions, QStringList({QStringLiteral("FILIAL_N=Номер филиала\n(FILIAL_N)"),
                                     QStringLiteral("ID_CONTR=Договор|ID\n(ID_CONTR)"),
                                     QStringLiteral("CONTR_N=Договор|Номер\n(CONTR_N)"),
                                     QStringLiteral("CONTR_DATE=Договор|Дата\n(CONTR_DATE)"),
                                     QStringLiteral("CONTR_SUM=Договор|Сумма\n(CONTR_SUM)")}));
    // The translator's table: the Russian text where it differs from the default, and Ukrainian.
    const auto ru = dataDumpTexts(1);
    const auto uk = dataDumpTexts(2);
    // A missing key gives an empty text, so the comparison fails instead of reading past the
    // table.
    const auto textOf = [](const auto& table, const char* key) {
        for (const auto& [k, t] : table)
            if (k == QLatin1String(key)) return t;
        return QString();
    };
    EXPECT_EQ(textOf(ru, "u_DataDump.fields.SumServ"), QStringLiteral("Дод.послуга|Сумма"));
    EXPECT_EQ(textOf(ru, "u_DataDump.fields.ClientName"), QStringLiteral("Клиент|Имя"));
    EXPECT_EQ(textOf(uk, "u_DataDump.fields.IdContr"), QStringLiteral("Договір|ID"));
    EXPECT_EQ(textOf(uk, "u_DataDump.fields.ClientPspDate"), QStringLiteral("Клієнт|Паспорт|Дата видачі"));
}

TEST_F(DataDumpTest, ImportedBranchCarriesNativeIdsAndServicesListOnce) {
    const int own = branch(false);
    // The flag marks a branch as imported. Its contracts, operations and services can carry native
    // ids, and the dump shows those in place of the local keys.
    const int imp = branch(true);
    const int c1 = deal({.branch = own, .date = day(1, 3), .loan = 250000});
    const int c2 = deal({.branch = imp, .date = day(31, 3), .native = 7001});
    // A contract without terms has no loan sum. It must still be listed, with "-" as its sum.
    const int bare = deal({.branch = own, .date = day(6, 3), .withTerms = false});
    const int op1 = operation(c1, {.date = day(10, 3), .perc = 500});
    const int op2 = operation(c2, {.date = day(31, 3), .perc = 500, .native = 8001});
    // A contract whose key equals the repaying operation's: the operation's service stays under it only.
    const int twin = deal({.branch = own, .date = day(2, 2), .id = op1});
    const int s1 = service(kContractService, c1, day(1, 3), 1500);
    const int s2 = service(kOperationService, op1, day(10, 3), 2500);
    service(kContractService, c2, day(31, 3), 700, 6001);
    service(kOperationService, op2, day(31, 3), 900, 6002);
    service(kContractService, c1, day(1, 4), 100);  // after the period

    DumpContracts contracts(kKey);
    contracts.reset();
    // One set takes both branches, one after the other; reset is not called between them, or the
    // first branch's rows would be lost.
    loadInto(contracts, own, kBegin, kEnd);
    loadInto(contracts, imp, kBegin, kEnd);
    const QString o = QString::number(branchNumber(own));
    const QString i = QString::number(branchNumber(imp));
    // The imported contract appears as 7001, while the own branch's contracts keep their database
    // keys.
    EXPECT_EQ(rows(contracts, {QStringLiteral("FILIAL_N"), QStringLiteral("ID_CONTR"),
                               QStringLiteral("CONTR_DATE"), QStringLiteral("CONTR_SUM")}),
              QStringList({o + QStringLiteral("|%1|01.03.2009|2500.00").arg(c1),
                           o + QStringLiteral("|%1|06.03.2009|-").arg(bare),
                           i + QStringLiteral("|7001|31.03.2009|1000.00")}));
    // The collected ids are local keys in ascending order, so the imported contract is listed as
    // c2 and not as 7001. They also include the contract without terms.
    EXPECT_EQ(contracts.getContractIds(), QStringLiteral("%1, %2, %3").arg(c1).arg(c2).arg(bare));

    DumpServices services(kKey);
    services.reset();
    // The imported branch is loaded first on purpose: the rows must still come out by contract,
    // which the order of loading would not give.
    loadInto(services, imp, kBegin, kEnd);
    loadInto(services, own, kBegin, kEnd);
    const QStringList fields = {QStringLiteral("FILIAL_N"), QStringLiteral("ID_SERV"),
                                QStringLiteral("ID_CONTR"), QStringLiteral("ID_OP"),
                                QStringLiteral("ID_EVENT"), QStringLiteral("SERV_SUM")};
    // Sorted on the contract across branches: the own branch's keys are below the native 7001.
    QStringList expected = {o + QStringLiteral("|%1|%2|0|0|15.00").arg(s1).arg(c1),
                            o + QStringLiteral("|%1|%2|%3|2|25.00").arg(s2).arg(c1).arg(op1),
                            i + QStringLiteral("|6001|7001|0|0|7.00"),
                            i + QStringLiteral("|6002|7001|8001|2|9.00")};
    QStringList got = rows(services, fields);
    // Rows of one contract keep no particular order between them.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        // Part 2 of a row is the contract's id. It is compared as a number because as text "900"
        // would come after "7001". Rows of one contract fall back to comparing the whole text.
        return a.section(u'|', 2, 2).toInt() != b.section(u'|', 2, 2).toInt()
                   ? a.section(u'|', 2, 2).toInt() < b.section(u'|', 2, 2).toInt()
                   : a < b;
    });
    // Works on a copy, because the set's own order in got is still needed for the check further
    // down.
    QStringList sortedGot = got;
    std::sort(sortedGot.begin(), sortedGot.end(), [](const QString& a, const QString& b) {
        return a.section(u'|', 2, 2).toInt() != b.section(u'|', 2, 2).toInt()
                   ? a.section(u'|', 2, 2).toInt() < b.section(u'|', 2, 2).toInt()
                   : a < b;
    });
    EXPECT_EQ(sortedGot, expected);
    QList<int> order;
    // Taken from the unsorted rows: this checks the order the set itself gives, apart from the
    // contents compared above.
    for (const QString& r : got) order << r.section(u'|', 2, 2).toInt();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << got.join(u' ').toStdString();
    // The collected ids stay local for the imported branch; the twin contract is not met.
    EXPECT_EQ(services.getContractIds(), QStringLiteral("%1, %2").arg(c1).arg(c2));
    EXPECT_FALSE(services.contractIds().count(twin));
}

TEST_F(DataDumpTest, LaterLoadedLowerBranchComesFirstAndIdsAscend) {
    const int low = branch();
    const int high = branch();
    // The keys are stored out of order, 40, 5, 12, so the ascending list expected below has to
    // come from sorting and not from the order of insertion.
    for (int id : {40, 5, 12}) deal({.branch = high, .date = day(3, 3), .id = id});
    deal({.branch = low, .date = day(4, 3)});
    DumpContracts contracts(kKey);
    contracts.reset();
    loadInto(contracts, high, kBegin, kEnd);
    EXPECT_EQ(contracts.getContractIds(), QStringLiteral("5, 12, 40"));
    // The second load adds a branch with a lower number, whose row has to move ahead of the three
    // already there.
    loadInto(contracts, low, kBegin, kEnd);
    const QStringList got = rows(contracts, {QStringLiteral("FILIAL_N")});
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got.first(), QString::number(branchNumber(low)));
    EXPECT_EQ(got.last(), QString::number(branchNumber(high)));
}

// The passport date is plain text in the database, so a value that is no date at all has to pass
// through unchanged.
TEST_F(DataDumpTest, ClientsCarryFreeTextPassportDateAndNothingForAnEmptyList) {
    const int own = branch();
    const int c = deal({.branch = own,
                        .date = day(3, 3),
                        .client = QStringLiteral("Петренко"),
                        .passportDate = QStringLiteral("весна 2001")});
    DumpClients clients(kKey);
    clients.reset();
    // The ids must be set before loading, since they decide which contracts are read. The same id
    // is given twice and still gives one row.
    clients.setContractIds(QStringLiteral("%1, %1").arg(c));
    loadInto(clients, own, kBegin, kEnd);
    EXPECT_EQ(
        rows(clients, {QStringLiteral("ID_CONTR"), QStringLiteral("CL_NAME"), QStringLiteral("CL_PSP_DAT")}),
        QStringList(QStringLiteral("%1|Петренко|весна 2001").arg(c)));

    // A branch without activity: no statement, no error, no rows.
    DumpClients none(kKey);
    none.reset();
    // With no ids there is nothing to ask for. The load has to finish quietly, because an empty
    // list inside a query's "in ()" would be a syntax error.
    none.setContractIds(QString());
    EXPECT_NO_THROW(loadInto(none, branch(), kBegin, kEnd));
    EXPECT_EQ(none.getDataSet()->recordCount(), 0);
}

TEST_F(DataDumpTest, OperationsCarryTheDebtLeftAfterEach) {
    const int b = branch();
    // The PAY columns are what the operation paid and the DBT columns what is still owed after it,
    // so a row reads as the debt before less the payment.
    const QStringList fields = {QStringLiteral("PAY_SUM"),  QStringLiteral("PAY_PRC"),
                                QStringLiteral("DBT_SUM"),  QStringLiteral("DBT_PRC"),
                                QStringLiteral("DBT_STRG"), QStringLiteral("DBT_PEN")};
    // One contract with its operations. Paying everything, for example: a loan of 1000.00 owes
    // 5.00 a day, 20 February to 1 March counts as 10 days, so 50.00 of interest and the loan
    // itself are paid and zeros remain.
    struct Case {
        const char* name;
        // In hundredths: 247000 owes 247000 / 200 = 1235 for one day, which is the 12.35 expected
        // of that case.
        int loan;
        // Interest starts on this very day: an operation on the same date already finds one day
        // owed, as 2.50 on the loan of 500.00.
        DateTime concluded;
        // Stored in this order, which matters for two on one date. From 28 February to 10 March 11
        // days owe 55.00; the first payment of 20.00 leaves 35.00 and the second, of 10.00, leaves
        // 25.00.
        std::vector<Op> ops;
        // One text per operation inside the period, without the contract's id; an empty list means
        // that none may appear.
        QStringList expected;
    };
    // 15% over 30 days: a loan of L hundredths owes L/200 a day, the contract's day counted.
    const std::vector<Case> cases = {
        {"loan increase of 100.00 on 500.00",
         50000,
         day(1, 3),
         {{.date = day(1, 3), .sum = -10000}},
         {QStringLiteral("-100.00|0.00|600.00|2.50|0.00|0.00")}},
        {"interest owed 12.35, nothing paid",
         247000,
         day(31, 3),
         {{.date = day(31, 3)}},
         {QStringLiteral("0.00|0.00|2470.00|12.35|0.00|0.00")}},
        {"paying everything",
         100000,
         day(20, 2),
         {{.date = day(1, 3), .sum = 100000, .perc = 5000}},
         {QStringLiteral("1000.00|50.00|0.00|0.00|0.00|0.00")}},
        {"two on one date: the higher counts the lower",
         100000,
         day(28, 2),
         {{.date = day(10, 3), .perc = 2000}, {.date = day(10, 3), .perc = 1000}},
         {QStringLiteral("0.00|20.00|1000.00|35.00|0.00|0.00"),
          QStringLiteral("0.00|10.00|1000.00|25.00|0.00|0.00")}},
        {"outside the period",
         100000,
         day(1, 2),
         {{.date = day(28, 2), .perc = 100}, {.date = day(1, 4)}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one branch, so each load also brings the contracts of the earlier cases.
        const int contract = deal({.branch = b, .date = c.concluded, .loan = c.loan});
        std::vector<int> ids;
        for (const Op& o : c.ops) ids.push_back(operation(contract, o));
        DumpOperations ops(kKey);
        ops.reset();
        loadInto(ops, b, kBegin, kEnd);
        QStringList got;
        // The id is put in front only to pick out this case's rows, and is then cut off so that
        // the rest can be compared with the expected texts.
        for (const QString& r : rows(ops, QStringList(QStringLiteral("ID_CONTR")) + fields))
            if (r.section(u'|', 0, 0).toInt() == contract) got << r.section(u'|', 1);
        EXPECT_EQ(got, c.expected);
        data::Dataset& t = *ops.getDataSet();
        // The same figures from the contract's own calculation bounded at each operation.
        for (t.first(); !t.eof(); t.next()) {
            if (t.fieldByName(QStringLiteral("ID_CONTR")).asInteger() != contract) continue;
            TolvLogic::TPenaltyContractInfo info(contract, nullptr);
            TolvLogic::TPenaltyOperationInfo op(t.fieldByName(QStringLiteral("ID_OP")).asInteger(), true);
            // The calculation bounded by an operation stops just before it: earlier operations
            // count, and on the same date those with a lower id, but not the operation itself.
            const auto debt =
                TolvLogic::PercCalc(&info, &op)
                    .getDebt(t.fieldByName(QStringLiteral("OP_DATE")).asDateTime(), false, false);
            const data::Field& paid = t.fieldByName(QStringLiteral("PAY_PRC"));
            // The bounded figure is the debt before the payment, so the payment is taken off to
            // get the column's value. A null payment counts as zero.
            EXPECT_NEAR(t.fieldByName(QStringLiteral("DBT_PRC")).asFloat(),
                        debt.perc / 100.0 - (paid.isNull() ? 0 : paid.asFloat()), 0.001);
        }
    }
}

// Generated contracts of every kind and end, their checkpoints stored first by runs of every sort (the
// debt on some day, the accruals over the whole term ignoring the state, a calculation bounded by an
// operation): each operation's row carries the debt a bounded calculation from scratch gives.
TEST_F(DataDumpTest, DebtsAfterOperationsAreTheBoundedFiguresFromScratch) {
    const int b = branch();
    contracttest::Generator gen(79);
    std::vector<int> contracts;
    for (int n = 0; n < 200; ++n) {
        int firstDay = 0;
        // Filled in by the generator; the runs below use it as the number of the contract's first
        // day.
        contracts.push_back(gen.contract(n, firstDay));
        // The contract is moved to the test's branch by this id, and the id also goes into its
        // number, which keeps the numbers distinct.
        const int id = contracts.back();
        // One branch for the unload; a dollar contract keeps its own branch's rates out of it alike on
        // both sides.
        sql(QStringLiteral(
                "update PENALTY_CONTRACTS set FILIAL_ID = %1, CONTRACT_NUM = 'G-%2' where CONTRACT_ID = %2")
                .arg(b)
                .arg(id));
        // The ids in the order in which the operations take effect: by date, then by id. Empty
        // parts are skipped, so a contract without operations gives an empty list and not one
        // blank id.
        const QStringList ops =
            contracttest::tableRows(
                QStringLiteral("select OP_ID from PENALTY_OPERATIONS where DEPOSIT_ID = %1 "
                               "order by OP_DATE, OP_ID")
                    .arg(id))
                .split(u';', Qt::SkipEmptyParts);
        // The three kinds of run take turns, so each meets about a third of the 200 contracts and
        // leaves different stored results for the dump to start from.
        switch (n % 3) {
            case 0:
                // The debts on the eve of each operation, in order: each run ends before the next
                // operation and stores the rests of the earlier ones.
                for (const QString& opId : ops) {
                    const TolvLogic::TPenaltyOperationInfo op(opId.toInt(), true);
                    const DateTime date = op.GetField(QStringLiteral("OP_DATE"), false).toDateTime();
                    // One day before the operation, so its own payment is not yet counted in this
                    // run.
                    TolvLogic::PercCalc(id, nullptr).getDebt(date.addDays(-1), false, false);
                }
                // One more run, on a day up to 150 days after the first, which may fall before,
                // between or after the operations.
                TolvLogic::PercCalc(id, nullptr).getDebt(DateTime(firstDay + gen.pick(0, 150)), false, false);
                break;
            case 1: {
                const TolvLogic::TPenaltyContractInfo contract(id, nullptr);
                TolvLogic::AccrualsCalcer::calcAccruals(contract, {DateTime(firstDay), DateTime(firstDay)},
                                                        true);
                break;
            }
            default:
                // Without operations there is no valid index to pick, so such a contract is left
                // without a stored run.
                if (!ops.isEmpty()) {
                    const TolvLogic::TPenaltyOperationInfo op(ops[gen.pick(0, int(ops.size()) - 1)].toInt(),
                                                              true);
                    // Bounded by one operation while the date is picked freely, so the date may
                    // lie well past the operation. What such a run stores must not leak into the
                    // debts of later operations.
                    TolvLogic::PercCalc(id, &op).getDebt(DateTime(firstDay + gen.pick(0, 150)), false, false);
                }
        }
    }
    DumpOperations ops(kKey);
    ops.reset();
    // A wide period, so that the generated operations come into one load.
    loadInto(ops, b, day(1, 1, 2010), day(1, 1, 2013));
    data::Dataset& t = *ops.getDataSet();
    int checked = 0;
    // Adds the payment back to the debt left, which gives the debt before the operation: 35.00
    // left and 20.00 paid give 5500. It reads the row the cursor stands on, and rounding makes
    // exact comparison possible.
    const auto hundredths = [&t](const char* debt, const char* paid) {
        const data::Field& p = t.fieldByName(QLatin1String(paid));
        return qRound64((t.fieldByName(QLatin1String(debt)).asFloat() + (p.isNull() ? 0.0 : p.asFloat())) *
                        100);
    };
    for (t.first(); !t.eof(); t.next()) {
        const int contract = t.fieldByName(QStringLiteral("ID_CONTR")).asInteger();
        const int opId = t.fieldByName(QStringLiteral("ID_OP")).asInteger();
        SCOPED_TRACE(testing::Message() << "contract " << contract << ", operation " << opId);
        // Drops the contract's stored debts so that the calculation below starts from scratch. The
        // set was loaded before this loop, so its rows still show what came from the stored ones.
        TolvLogic::PercCalcOperations::scClearOperationDebts(contract);
        const TolvLogic::TPenaltyContractInfo info(contract, nullptr);
        const TolvLogic::TPenaltyOperationInfo op(opId, true);
        const TolvLogic::DebtSums debt =
            TolvLogic::PercCalc(&info, &op)
                .getDebt(t.fieldByName(QStringLiteral("OP_DATE")).asDateTime(), false, false);
        // Compared exactly, in hundredths: a stored starting point may not shift a result by even
        // one unit.
        EXPECT_EQ(hundredths("DBT_SUM", "PAY_SUM"), debt.base);
        EXPECT_EQ(hundredths("DBT_PRC", "PAY_PRC"), debt.perc);
        EXPECT_EQ(hundredths("DBT_STRG", "PAY_STRG"), debt.storage);
        EXPECT_EQ(hundredths("DBT_PEN", "PAY_PEN"), debt.penalty);
        ++checked;
        // Stops at the first row that differs, whose contract and operation the trace names,
        // instead of repeating similar failures.
        if (HasFailure()) return;
    }
    // Without this the test would also pass on an empty set, where the loop compares nothing.
    EXPECT_GE(checked, 100);
}

TEST_F(DataDumpTest, SalesAndDebtsAtTheEndOfThePeriod) {
    const int b = branch();
    const int sold = deal({.branch = b, .date = day(1, 2)});
    const int resold = deal({.branch = b, .date = day(1, 2)});
    sql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
            .arg(lit(day(15, 3)))
            .arg(sold));
    // Sold in the period, then taken off the sale: its state is no longer 2.
    sql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 0, CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
            .arg(lit(day(16, 3)))
            .arg(resold));
    // Both contracts get the same sale record, and both close dates lie in the period, so the
    // state alone decides which one is listed.
    for (int id : {sold, resold})
        sql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, MONEY_BACK_SUM, SALE_BASE, SALE_PERC, "
                           "SALE_STORAGE, SALE_PENALTY, BASE_SUM, PERC_SUM, STORAGE_SUM, PENALTY_SUM) values "
                           "(%1, 150000, 2000, 100000, 20000, 3000, 4000, 100000, 15000, 1000, 500)")
                .arg(id));
    DumpSales sales(kKey);
    sales.reset();
    loadInto(sales, b, kBegin, kEnd);
    // The sale's date is the contract's closing date. The DBT columns come from the SALE_ parts,
    // 20000 as 200.00 of interest, and the last four from the sums beside them, 15000 as 150.00.
    EXPECT_EQ(
        rows(sales, {QStringLiteral("ID_CONTR"), QStringLiteral("SALE_DATE"), QStringLiteral("SALE_SUM"),
                     QStringLiteral("BACK_SUM"), QStringLiteral("DBT_SUM"), QStringLiteral("DBT_PRC"),
                     QStringLiteral("DBT_STRG"), QStringLiteral("DBT_PEN"), QStringLiteral("BASE_SUM"),
                     QStringLiteral("PERC_SUM"), QStringLiteral("STRG_SUM"), QStringLiteral("PEN_SUM")}),
        QStringList(QStringLiteral("%1|15.03.2009|1500.00|20.00|1000.00|200.00|30.00|40.00|1000.00|150.00|"
                                   "10.00|5.00")
                        .arg(sold)));

    // A second branch keeps the two contracts of the sales check out of the debts.
    const int b2 = branch();
    // Closed on the last day of the period itself, so it owes nothing at the end and must not
    // appear.
    const int closedOnEnd = deal({.branch = b2, .date = day(1, 3)});
    sql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
            .arg(lit(kEnd))
            .arg(closedOnEnd));
    // Concluded on the last day, which already counts: one day at 5.00 is owed.
    const int concludedOnEnd = deal({.branch = b2, .date = kEnd});
    // Closed on 5 April, after the period. At its end the contract was still open, so its debt is
    // listed although its state now says closed.
    const int closedAfter = deal({.branch = b2, .date = day(20, 3)});
    sql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
            .arg(lit(day(5, 4)))
            .arg(closedAfter));
    deal({.branch = b2, .date = day(1, 4)});  // concluded after the end
    DumpDebts debts(kKey);
    debts.reset();
    loadInto(debts, b2, kBegin, kEnd);
    // The dump date is the end of the period, the day for which the debts are worked out.
    QStringList got = rows(debts, {QStringLiteral("ID_CONTR"), QStringLiteral("DUMP_DATE"),
                                   QStringLiteral("DBT_SUM"), QStringLiteral("DBT_PRC")});
    // Both lists are sorted as text, so this test says nothing about the order of the rows.
    got.sort();
    // 1000.00 at 5.00 a day: one day on the end date, twelve days from the 20th.
    QStringList expected = {QStringLiteral("%1|31.03.2009|1000.00|5.00").arg(concludedOnEnd),
                            QStringLiteral("%1|31.03.2009|1000.00|60.00").arg(closedAfter)};
    expected.sort();
    EXPECT_EQ(got, expected);
}

}  // namespace
