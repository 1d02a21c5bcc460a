// The branch an operation and a charged service keep, by which a branch's day is read: the database
// writes their contract's for every writer, whatever the writer sends, as the rows come and as their
// contract, operation or service type changes.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Sql;

class BranchKeptTest : public tolvtest::DbSuite {};

// One scenario: the rows are inserted, then the changes are made, and only then is each kept
// branch read. All three lists bind the same parameters, so a key such as :K1 means the same row
// throughout a case.
struct BranchCase {
    const char* what;
    std::vector<const char*> rows;
    std::vector<const char*> changes;
    // A row's kept branch and the parameter it must hold (:F the current branch, :G another one), or
    // nullptr for none.
    std::vector<std::pair<const char*, const char*>> kept;
};

// :K0 a contract of :F, :K1 its operation, :K2 a contract of :G; service types :K5 of event 0 (a
// contract's) and :K6 of event 1 (an operation's); charges :K10 up.
const std::vector<const char*> kBranchOwners = {
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K5, 'Оцінка майна', 0)",
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K6, 'Довідка', 1)",
    "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K0, current_date, :F)",
    "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K2, current_date, :G)",
    "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K1, :K0, current_date, "
    "100)",
};

// The owners, then the rows given.
std::vector<const char*> ownersAnd(const std::vector<const char*>& rows) {
    // Works on a copy, so the shared owners stay as they are for the next case. The owners go
    // first, so the charges appended after them meet a stored contract and operation; the case
    // that needs the opposite order spells out its rows itself.
    std::vector<const char*> all = kBranchOwners;
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

// The operation's charge is always :K10 with service type :K6, the contract's is :K11 with :K5, so
// one query per kind serves all the cases.
const char* const kOperation = "select FILIAL_ID from PENALTY_OPERATIONS where OP_ID = :K1";
const char* const kOperationCharge = "select FILIAL_ID from ADD_SERVICES where ID = :K10";
const char* const kContractCharge = "select FILIAL_ID from ADD_SERVICES where ID = :K11";

// The owners put contract :K0 in :F and :K2 in :G, so a result of :G shows that a change was
// followed. In the last case :K10 points at number :K1, which is both an operation of :K0 and a
// contract of :G. Under event 1 the charge reads :F through the operation; once the type has event
// 0 the same number means the contract, and :G is expected. The table copies kBranchOwners while
// it is initialised, so it has to stay below that list.
const BranchCase kBranchCases[] = {
    {"an operation and the charges of both owners",
     ownersAnd({"insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K10, :K6, :K1, current_date, 500)",
                "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K11, :K5, :K0, current_date, 500)"}),
     {},
     {{kOperation, ":F"}, {kOperationCharge, ":F"}, {kContractCharge, ":F"}}},
    {"a branch a writer sends",
     ownersAnd({"insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE, "
                "FILIAL_ID) values (:K10, :K6, :K1, current_date, 500, :G)"}),
     {"update PENALTY_OPERATIONS set FILIAL_ID = :G where OP_ID = :K1",
      "update ADD_SERVICES set FILIAL_ID = :G where ID = :K10"},
     {{kOperation, ":F"}, {kOperationCharge, ":F"}}},
    {"a charge of a dialog, before its object is stored, and when it is",
     ownersAnd({"insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K10, :K6, -1, current_date, 500)",
                "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K11, :K5, -1, current_date, 500)"}),
     {"update ADD_SERVICES set ID_OBJ = :K1 where ID = :K10"},
     {{kOperationCharge, ":F"}, {kContractCharge, nullptr}}},
    {"charges written before their owners",
     {"insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K5, 'Оцінка майна', 0)",
      "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K6, 'Довідка', 1)",
      "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (:K10, :K6, :K1, current_date, "
      "500)",
      "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (:K11, :K5, :K0, current_date, "
      "500)"},
     {"insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K0, current_date, :F)",
      "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K1, :K0, current_date, "
      "100)"},
     {{kOperation, ":F"}, {kOperationCharge, ":F"}, {kContractCharge, ":F"}}},
    {"a contract given another branch",
     ownersAnd({"insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K10, :K6, :K1, current_date, 500)",
                "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K11, :K5, :K0, current_date, 500)"}),
     {"update PENALTY_CONTRACTS set FILIAL_ID = :G where CONTRACT_ID = :K0"},
     {{kOperation, ":G"}, {kOperationCharge, ":G"}, {kContractCharge, ":G"}}},
    {"an operation moved to another contract",
     ownersAnd({"insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) "
                "values (:K10, :K6, :K1, current_date, 500)"}),
     {"update PENALTY_OPERATIONS set DEPOSIT_ID = :K2 where OP_ID = :K1"},
     {{kOperation, ":G"}, {kOperationCharge, ":G"}}},
    // The same number names an operation under event 1 and a contract under event 0.
    {"a service type given another event",
     ownersAnd({"insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K1, "
                "current_date, :G)",
                "insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, DATA, PRICE) values (:K10, :K6, :K1, "
                "current_date, 500)"}),
     {"update DIR_ADD_SERVICES set ID_EVENT = 0 where ID = :K6"},
     {{kOperationCharge, ":G"}}},
};

TEST_F(BranchKeptTest, OperationsAndChargesKeepTheirContractsBranch) {
    for (const BranchCase& c : kBranchCases) {
        SCOPED_TRACE(c.what);
        Sql sql(testDb().db());
        // Twelve keys reach up to :K11, the highest the cases name.
        tolvtest::Params params = tolvtest::freshKeys(12);
        // The current branch is looked up, since its ID belongs to the database and not to the
        // test.
        params["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        // :G takes over the key :K7, so a new case must not use :K7 for a row of its own.
        params["G"] = params["K7"];
        // The second branch has to be stored before the rows, because the owners already place
        // contract :K2 in it.
        sql.exec(QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:G, :G, 'Філія "
                                "на Оболоні', 0)"),
                 params);
        // A row that fails stops the whole test, since the branches read afterwards would say
        // nothing about the rule.
        for (const char* row : c.rows) ASSERT_NO_THROW(sql.exec(QString::fromUtf8(row), params)) << row;
        for (const char* change : c.changes)
            ASSERT_NO_THROW(sql.exec(QString::fromUtf8(change), params)) << change;
        for (const auto& [row, branch] : c.kept) {
            const core::Variant found = sql.value(QString::fromUtf8(row), params);
            // No branch is expected where a charge still has -1 as its object: it has no owner to
            // take one from.
            if (branch) {
                // Skipping one character drops the colon, so ":G" looks up the parameter "G".
                EXPECT_EQ(found.toInt(), params.at(QString::fromLatin1(branch + 1)).toInt()) << row;
            } else {
                EXPECT_TRUE(found.isNull()) << row;
            }
        }
    }
}

}  // namespace
