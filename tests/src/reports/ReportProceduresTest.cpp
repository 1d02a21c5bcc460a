// The procedures of the closed-contract and management reports, read on a real database.

#include <map>

#include "kv_FbQueryGod.h"
#include "platform/fb/Query.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;

// The rows of a procedure by contract: each column asked for, as a number or a text.
std::map<int, std::map<QString, core::Variant>> rowsOf(const QString& statement, const QStringList& columns) {
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(statement);
    q->open();
    // Keyed by CONTRACT_ID, which the statement must therefore return. A second row for the same
    // contract would overwrite the first, so the map's size counts contracts, not rows.
    std::map<int, std::map<QString, core::Variant>> out;
    for (; !q->eof(); q->next())
        for (const QString& c : columns)
            out[q->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()][c] = q->fieldByName(c).value();
    return out;
}

class ReportProcedures : public ReportSuite {};

// Five contracts in one branch, of which two must come back for March 2032. The other three each
// break one condition: the deposit's flag, the closing date or the state.
TEST_F(ReportProcedures, ClosedContractsCarryTheirClosingOperation) {
    const int branch = contracttest::newBranch(95, QStringLiteral("Закрытый"), false);
    const int partly = deal(
        {.branch = branch, .date = day(1, 2, 2032), .loan = 100000, .state = 1, .close = day(25, 3, 2032)});
    // This earlier payment has to stay out of the result: with it the principal would read 1000
    // instead of 700 and the interest 54 instead of 50.
    pay(partly, day(20, 3, 2032), 30000, 400);
    // The amounts are principal, interest, penalty and storage, in hundredths; the expected values
    // further down list storage before penalty. The id is kept because the service below is
    // attached to this operation, not to the contract.
    const int closing = pay(partly, day(25, 3, 2032), 70000, 5000, 200, 500);
    sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (951, 'Закрытие', 4)"));
    sql(QStringLiteral(
            "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, DATA, PRICE) values (951, %1, '2032-03-25', "
            "1500)")
            .arg(closing));
    const int whole = deal(
        {.branch = branch, .date = day(2, 2, 2032), .loan = 60000, .state = 1, .close = day(10, 3, 2032)});
    pay(whole, day(10, 3, 2032), 60000, 900);
    // The imported name has to appear as the client's name, where the other contract shows Клиент.
    imported(whole, QStringLiteral("Імпортований Клієнт"));
    // Closed inside the period with state 1, so the flag set below is what has to keep it out.
    const int off = deal({.branch = branch, .date = day(3, 2, 2032), .state = 1, .close = day(11, 3, 2032)});
    sql(QStringLiteral("update PENALTY_DEPOSITS set OFF_FLAG = 1 where CONTRACT_ID = %1").arg(off));
    const int earlier =
        deal({.branch = branch, .date = day(4, 1, 2032), .state = 1, .close = day(28, 2, 2032)});
    // Closed in March too, but sold (state 2) instead of redeemed (state 1).
    const int sold = deal({.branch = branch, .date = day(5, 1, 2032), .state = 2, .close = day(15, 3, 2032)});

    const QStringList columns = {"CLIENT_NAME", "DEPOSIT_SUM",    "OP_SUM",
                                 "OP_PERC_SUM", "OP_STORAGE_SUM", "OP_PENALTY_SUM",
                                 "SERVICE_SUM", "FILIAL_NUMBER",  "OFF_FLAG"};
    // %1 is the upper bound for the flag and %2 the branch. They stay open so that the call can be
    // repeated with other values; arg() fills the lowest number first, so the bound must be given
    // before the branch.
    const QString call =
        QStringLiteral("select * from R_CLOSED_CONTRACT('2032-03-01', '2032-03-31', %1, %2, 1)");
    const auto rows = rowsOf(call.arg(0).arg(branch), columns);
    EXPECT_EQ(rows.size(), 2u);
    for (int absent : {off, earlier, sold}) EXPECT_EQ(rows.count(absent), 0u) << absent;
    // Members left out of an entry are zero, so the second case also requires 0 for storage,
    // penalty and services.
    const struct {
        const char* name;
        int id;
        QString client;
        double deposit, principal, perc, storage, penalty, services;
    } cases[] = {
        {.name = "closing operation after a partial repayment",
         .id = partly,
         .client = QStringLiteral("Клиент"),
         .deposit = 1000,
         .principal = 700,
         .perc = 50,
         .storage = 5,
         .penalty = 2,
         .services = 15},
        {.name = "only the closing operation",
         .id = whole,
         .client = QStringLiteral("Імпортований Клієнт"),
         .deposit = 600,
         .principal = 600,
         .perc = 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // at() throws for a missing key, so the row must be known to exist before its columns are
        // read.
        ASSERT_EQ(rows.count(c.id), 1u);
        const auto& r = rows.at(c.id);
        EXPECT_EQ(r.at(QStringLiteral("CLIENT_NAME")).toText(), c.client);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("DEPOSIT_SUM")).toDouble(), c.deposit);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("OP_SUM")).toDouble(), c.principal);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("OP_PERC_SUM")).toDouble(), c.perc);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("OP_STORAGE_SUM")).toDouble(), c.storage);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("OP_PENALTY_SUM")).toDouble(), c.penalty);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("SERVICE_SUM")).toDouble(), c.services);
        EXPECT_EQ(r.at(QStringLiteral("FILIAL_NUMBER")).toInt(), 95);
    }
    // The flag's upper bound lets the switched-off deposits in.
    EXPECT_EQ(rowsOf(call.arg(1).arg(branch), columns).count(off), 1u);
    EXPECT_TRUE(rowsOf(call.arg(0).arg(branch + 1000), columns).empty());
}

// A contract belongs here when its life overlaps March 2033: open and off do, gone was closed
// before the period and later begins the day after it.
TEST_F(ReportProcedures, ManagementRowsSumWhatCameInForEveryLiveContract) {
    const int branch = contracttest::newBranch(96, QStringLiteral("Управленческий"), false);
    const int open = deal({.branch = branch, .date = day(1, 2, 2033), .loan = 100000});
    // No principal, then interest 12.00, penalty 3.00 and storage 4.00. The April payment would
    // raise the interest to 111.00 if the period's end were ignored.
    pay(open, day(5, 3, 2033), 0, 1200, 300, 400);
    pay(open, day(5, 4, 2033), 0, 9900);  // after the period
    const int off = deal({.branch = branch, .date = day(2, 2, 2033), .state = 1, .close = day(20, 3, 2033)});
    // The closed contracts' procedure drops such a deposit when its bound is 0. This one takes no
    // bound and must return the contract, leaving the flag to be read from the row.
    sql(QStringLiteral("update PENALTY_DEPOSITS set OFF_FLAG = 1 where CONTRACT_ID = %1").arg(off));
    const int gone = deal({.branch = branch, .date = day(3, 1, 2033), .state = 1, .close = day(27, 2, 2033)});
    const int later = deal({.branch = branch, .date = day(1, 4, 2033)});

    const auto rows = rowsOf(
        QStringLiteral("select * from R_GENERAL_PERC_QUERY('2033-03-01', '2033-03-31', %1)").arg(branch),
        {"CONTRACT_STATE", "OFF_FLAG", "FILIAL_NAME", "TOTAL_PERC_SUM", "TOTAL_STORAGE_SUM",
         "TOTAL_PENALTY_SUM", "TOTAL_SERVICE_SUM"});
    EXPECT_EQ(rows.count(gone), 0u);
    EXPECT_EQ(rows.count(later), 0u);
    ASSERT_EQ(rows.count(open), 1u);
    ASSERT_EQ(rows.count(off), 1u);
    const auto& r = rows.at(open);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TOTAL_PERC_SUM")).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TOTAL_PENALTY_SUM")).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TOTAL_STORAGE_SUM")).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TOTAL_SERVICE_SUM")).toDouble(), 0.0);
    EXPECT_EQ(r.at(QStringLiteral("FILIAL_NAME")).toText(), QStringLiteral("Управленческий"));
    EXPECT_EQ(rows.at(off).at(QStringLiteral("OFF_FLAG")).toInt(), 1);
    EXPECT_EQ(rows.at(off).at(QStringLiteral("CONTRACT_STATE")).toInt(), 1);
}

}  // namespace
