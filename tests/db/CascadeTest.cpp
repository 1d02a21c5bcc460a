// What a delete takes with it, what it leaves, and what it is refused for.

#include <gtest/gtest.h>

#include <vector>

#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Sql;

// Shares the parameters the tests bind by name: a set of keys for the rows a test makes, and the
// branch those rows belong to.
class CascadeTest : public tolvtest::DbSuite {
protected:
    // Keys :K0 ... of the case and the current branch :F.
    static tolvtest::Params caseParams(Sql& sql) {
        // The keys are taken anew at each call, so the rows of one case do not meet those of
        // another. Twelve of them cover :K0 to :K11.
        tolvtest::Params params = tolvtest::freshKeys(12);
        // Read from the database, because some rules depend on the branch being the current one:
        // an order under :F goes with its contract, while one under :K10 stays.
        params["F"] = sql.value(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
        return params;
    }
};

// One delete with its surroundings. The rows are stored, the counts of gone and kept are taken,
// the delete is run, and the counts are taken again. All the statements of a case bind the same
// parameters, so :K0 in a count is the :K0 of the rows.
struct DeleteCase {
    const char* what;
    // Stored in the order listed, so a row that a foreign key points at has to come before the row
    // that refers to it.
    std::vector<const char*> rows;  // the row to delete and its neighbours
    const char* remove;
    // Each of these counts has to be above 0 before the delete, or the case fails. A query with
    // the wrong key would otherwise find 0 rows afterwards and pass without testing anything.
    std::vector<const char*> gone;    // counts that the delete brings to 0
    // The exact number is compared, not just its presence, so a delete that took one of three
    // neighbours would be noticed. These counts have to start above 0 too.
    std::vector<const char*> kept;    // counts that the delete leaves as they were
    // Left out, it is null and the delete has to succeed. When it is set, gone has to stay empty,
    // because those counts are expected to be 0 even after a refused delete.
    const char* refusedBy = nullptr;  // the key that refuses the delete: then nothing goes
};

// Services of every event, :K5 for event 0 up to :K9 for event 4.
const std::vector<const char*> kServices = {
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K5, 'Оцінка майна', 0)",
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K6, 'Довідка при погашенні', 1)",
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K7, 'Переоцінка при збільшенні', 2)",
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K8, 'Зняття з реалізації', 3)",
    "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:K9, 'Закриття договору', 4)",
};

// Joins two row lists so a case can put the shared services ahead of its own rows. The left list
// is taken by value, so appending to it leaves kServices unchanged.
std::vector<const char*> operator+(std::vector<const char*> a, const std::vector<const char*>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The contract that several cases share as the owner of their rows. It takes :K0 for itself, so
// those cases number their operations and items from :K1 on.
const char* const kContract =
    "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
    "values (:K0, -1, current_date, '1.25.7', :F)";

// A service row points at its object by number alone, and the event of its type tells whether that
// number is a contract or an operation. In the contract case the rows (:K5, :K0) and (:K8, :K0),
// events 0 and 3, go with the contract, and the three rows on :K1, events 1, 2 and 4, go with its
// operation. The row (:K9, :K0) has event 4 and stays, although its number is the contract's. The
// table copies kServices while it is initialised, so it has to stay below that list.
const DeleteCase kDeleteCases[] = {
    {"contract",
     kServices +
         std::vector<const char*>{
             kContract,
             "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_TYPE) values "
             "(:K0, 100000, 30, 1)",
             "insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME) values (:K0, 'Мар''яненко Василь')",
             "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K2, :K0, 'Кільце')",
             "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:K2, '585', 3.5)",
             "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K1, :K0, "
             "current_date, 5000)",
             "insert into SALES (CONTRACT_ID, SALE_SUM) values (:K0, 120000)",
             "insert into TOSALE (CONTRACT_ID, TOSALE_DATE) values (:K0, current_date)",
             "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_TO) values (:K0, current_date + 10)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K5, :K0, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K8, :K0, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K6, :K1, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K7, :K1, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K9, :K1, 2000)",
             // Event 4 belongs to an operation: this row is not the contract's although the number is.
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K9, :K0, 2000)",
             "insert into WARRANTES (ID_CONTRACT, ID_OPERATION, ID_FILIAL, W_TYPE) values (:K0, null, :F, 1)",
             "insert into WARRANTES (ID_CONTRACT, ID_OPERATION, ID_FILIAL, W_TYPE) values (:K0, :K1, :F, 0)",
             // An imported order that still carries the branch's contract id.
             "insert into WARRANTES (ID_CONTRACT, ID_FILIAL, W_TYPE) values (:K0, :K10, 0)",
             // Another contract with an operation, services and an order; and a service not yet stored.
             "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K3, "
             "current_date, :F)",
             "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE) values (:K4, :K3, current_date)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K5, :K3, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K6, :K4, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K5, -1, 2000)",
             "insert into WARRANTES (ID_CONTRACT, ID_FILIAL, W_TYPE) values (:K3, :F, 1)",
         },
     "delete from PENALTY_CONTRACTS where CONTRACT_ID = :K0",
     {
         "select count(*) from PENALTY_DEPOSITS where CONTRACT_ID = :K0",
         "select count(*) from CONTRACT_IMPORT where CONTRACT_ID = :K0",
         "select count(*) from SUBJECTS where ID_CONTRACT = :K0",
         "select count(*) from SUBJECTS_GOLD where ID = :K2",
         "select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = :K0",
         "select count(*) from SALES where CONTRACT_ID = :K0",
         "select count(*) from TOSALE where CONTRACT_ID = :K0",
         "select count(*) from ZAYAVLENIYA where CONTRACT_ID = :K0",
         "select count(*) from ADD_SERVICES where ID_OBJ = :K0 and ID_SERVICE in (:K5, :K8)",
         "select count(*) from ADD_SERVICES where ID_OBJ = :K1",
         "select count(*) from WARRANTES where ID_CONTRACT = :K0 and ID_FILIAL = :F",
     },
     {
         "select count(*) from ADD_SERVICES where ID_OBJ = :K0 and ID_SERVICE = :K9",
         "select count(*) from WARRANTES where ID_CONTRACT = :K0 and ID_FILIAL = :K10",
         "select count(*) from PENALTY_CONTRACTS where CONTRACT_ID = :K3",
         "select count(*) from PENALTY_OPERATIONS where OP_ID = :K4",
         "select count(*) from ADD_SERVICES where ID_OBJ in (:K3, :K4, -1)",
         "select count(*) from WARRANTES where ID_CONTRACT = :K3",
     }},
    {"operation",
     kServices +
         std::vector<const char*>{
             kContract,
             "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (:K1, :K0, "
             "current_date, -5000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K6, :K1, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K7, :K1, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K9, :K1, 2000)",
             // Event 0 belongs to a contract: this row is not the operation's although the number is.
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K5, :K1, 2000)",
             "insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, PRICE) values (:K5, :K0, 2000)",
             "insert into WARRANTES (ID_CONTRACT, ID_OPERATION, ID_FILIAL, W_TYPE) values (:K0, :K1, :F, 1)",
         },
     "delete from PENALTY_OPERATIONS where OP_ID = :K1",
     {"select count(*) from ADD_SERVICES where ID_OBJ = :K1 and ID_SERVICE in (:K6, :K7, :K9)"},
     {
         "select count(*) from ADD_SERVICES where ID_OBJ = :K1 and ID_SERVICE = :K5",
         "select count(*) from ADD_SERVICES where ID_OBJ = :K0",
         // The regeneration of the day deletes the operation's orders itself.
         "select count(*) from WARRANTES where ID_OPERATION = :K1",
         "select count(*) from PENALTY_CONTRACTS where CONTRACT_ID = :K0",
     }},
    {"item",
     {kContract, "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K1, :K0, 'Сережки')",
      "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT, WEIGHT_GEM) values (:K1, '750', 4.1, 0.3)",
      "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K2, :K0, 'Ланцюжок')",
      "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT) values (:K2, '585', 5.2)"},
     "delete from SUBJECTS where ID = :K1",
     {"select count(*) from SUBJECTS_GOLD where ID = :K1"},
     {"select count(*) from SUBJECTS_GOLD where ID = :K2",
      "select count(*) from PENALTY_CONTRACTS where CONTRACT_ID = :K0"}},
    {"gold tariff",
     {"insert into DIR_DRAGME_TYPE (ID, NAME) values (:K3, 'Золото')",
      "insert into GOLD_TARIF (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) "
      "values (:K4, '585', 180000, 150000, :K3)",
      kContract, "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (:K1, :K0, 'Кільце')",
      "insert into SUBJECTS_GOLD (ID, ID_PROB, PROB_NAME, WEIGHT) values (:K1, :K4, '585', 3.5)"},
     "delete from GOLD_TARIF where ID = :K4",
     {"select count(*) from SUBJECTS_GOLD where ID_PROB = :K4"},
     {"select count(*) from SUBJECTS_GOLD where ID = :K1 and PROB_NAME = '585'"}},
    {"act",
     {"insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) values (:K0, '7', current_date, :F)",
      "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (:K1, :K0, :K4, :K5)",
      "insert into ACT_SUBJ_GOLD (ID, PROBE_NAME, WEIGHT, QUANTITY) values (:K1, '585', 3.5, 1)",
      "insert into ACT_IMPORT (ID, WARE_FROM, WARE_TO) values (:K0, 'Сейф філії', 'Центральний склад')",
      "insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) values (:K2, '8', current_date, :F)",
      "insert into ACT_SUBJ (ID, ID_ACT) values (:K3, :K2)"},
     "delete from ACT where ID = :K0",
     {"select count(*) from ACT_SUBJ where ID_ACT = :K0", "select count(*) from ACT_SUBJ_GOLD where ID = :K1",
      "select count(*) from ACT_IMPORT where ID = :K0"},
     {"select count(*) from ACT_SUBJ where ID_ACT = :K2"}},
    {"commission",
     {"insert into COMMISSION_HEADER (ID, TABLE_DOC, ID_DOC, CODE, ID_FILIAL) values (:K0, 'ACT', :K3, "
      "'GOLD', :F)",
      "insert into COMMISSION (ID, ID_HEADER, NAME, POST, SORT_ORDER) values (:K1, :K0, 'Іваненко І. І.', "
      "'Голова', 1)",
      "insert into COMMISSION (ID, ID_HEADER, NAME, POST, SORT_ORDER) values (:K2, :K0, 'Петренко О. І.', "
      "'Касир', 2)"},
     "delete from COMMISSION_HEADER where ID = :K0",
     {"select count(*) from COMMISSION where ID_HEADER = :K0"},
     {}},
    {"regulatory report",
     {"insert into ZVIT_REPORTS (ID, REP_TYPE, B_DATE, E_DATE) values (:K0, 2, '2024-01-01', '2024-03-31')",
      "insert into ZVIT_COMPANY (ID_REPORT, FULL_NM) values (:K0, 'ТОВ «Ломбард»')",
      "insert into ZVIT_BALANCE (ID_REPORT) values (:K0)",
      "insert into ZVIT_RESULTS (ID_REPORT) values (:K0)",
      "update or insert into ZVIT_COMPANY (ID) values (1) matching (ID)"},
     "delete from ZVIT_REPORTS where ID = :K0",
     {"select count(*) from ZVIT_COMPANY where ID_REPORT = :K0",
      "select count(*) from ZVIT_BALANCE where ID_REPORT = :K0",
      "select count(*) from ZVIT_RESULTS where ID_REPORT = :K0"},
     {"select count(*) from ZVIT_COMPANY where ID = 1"}},
    {"export history",
     {"insert into EXPORT_HISTORY (ID, DATE_EXPORT, ID_FILIAL) values (:K0, current_timestamp, :F)",
      "insert into EXPORT_HISTORY_ITEMS (EXPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) values (:K0, '1.25.7', 0, :K1)",
      "insert into EXPORT_HISTORY_ITEMS (EXPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) values (:K0, '12', 3, :K2)"},
     "delete from EXPORT_HISTORY where ID = :K0",
     {"select count(*) from EXPORT_HISTORY_ITEMS where EXPORT_ID = :K0"},
     {}},
    {"import history",
     {"insert into IMPORT_HISTORY (ID, DATE_IMPORT, ID_FILIAL) values (:K0, current_timestamp, :F)",
      "insert into IMPORT_HISTORY_ITEMS (IMPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) values (:K0, '2.25.1', 0, "
      ":K1)"},
     "delete from IMPORT_HISTORY where ID = :K0",
     {"select count(*) from IMPORT_HISTORY_ITEMS where IMPORT_ID = :K0"},
     {}},
    // The branch delete cleans what it must itself; the rest stays behind, and no key stops it.
    {"branch without contracts",
     {"insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K0, :K0, 'Філія на Подолі', 1)",
      "insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (:K0, 412500, current_date)",
      "insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) values (:K0, "
      "'GOLD_TARIF', 3, 1)",
      "insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL) values (:K1, '1', current_date, :K0)",
      "insert into COMMISSION_HEADER (ID, TABLE_DOC, ID_DOC, ID_FILIAL) values (:K2, 'ACT', :K1, :K0)",
      "insert into WARRANTES (ID_FILIAL, W_TYPE, W_SUM) values (:K0, 0, 100)",
      "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (:K3, :K0, 0, -1, "
      "current_date)"},
     "delete from DIR_FILIAL where ID = :K0",
     {"select count(*) from DIR_FILIAL where ID = :K0"},
     {"select count(*) from DIR_EXCHANGE where ID_FILIAL = :K0",
      "select count(*) from DIR_CORRESP where ID_FILIAL = :K0",
      "select count(*) from ACT where ID_FILIAL = :K0",
      "select count(*) from COMMISSION_HEADER where ID_FILIAL = :K0",
      "select count(*) from WARRANTES where ID_FILIAL = :K0",
      "select count(*) from REGISTERS where ID_FILIAL = :K0"}},
    {"branch with a contract",
     {"insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (:K0, :K0, 'Філія на Троєщині', 1)",
      "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID) values (:K1, current_date, "
      ":K0)"},
     "delete from DIR_FILIAL where ID = :K0",
     {},
     {"select count(*) from DIR_FILIAL where ID = :K0",
      "select count(*) from PENALTY_CONTRACTS where FILIAL_ID = :K0"},
     "FK_PENALTY_CONTRACTS_FILIAL"},
};

// Runs the cases one after another. A failed expectation lets the remaining cases run, while a row
// that cannot be stored ends the test, since its delete would then prove nothing.
TEST_F(CascadeTest, DeletesTakeTheirDependentRowsAndLeaveTheRest) {
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.what);
        // Each case has a Sql of its own and commits nothing. The rows, the delete and the counts
        // all go through it, so the counts see rows that are not committed.
        Sql sql(testDb().db());
        const tolvtest::Params params = caseParams(sql);
        for (const char* row : c.rows) ASSERT_NO_THROW(sql.exec(QString::fromUtf8(row), params)) << row;

        // Holds the counts in the order of c.kept; the last loop pairs the two by index.
        std::vector<int> keptBefore;
        for (const char* count : c.gone) {
            EXPECT_GT(sql.count(QString::fromUtf8(count), params), 0) << "nothing to delete: " << count;
        }
        for (const char* count : c.kept) {
            keptBefore.push_back(sql.count(QString::fromUtf8(count), params));
            EXPECT_GT(keptBefore.back(), 0) << "nothing to keep: " << count;
        }

        QString text;
        // Gives the server's error code, or 0 when the delete went through. Firebird undoes only
        // the statement that failed, so after a refusal the transaction goes on and the counts
        // below can still be read.
        const long refusal = sql.refusal(QString::fromUtf8(c.remove), params, &text);
        if (c.refusedBy) {
            // Any foreign key gives this code, so the text has to name the expected one as well.
            // Otherwise a refusal by some other key would pass for the right one.
            EXPECT_EQ(refusal, fb::gds::ForeignKey);
            EXPECT_TRUE(text.contains(QLatin1String(c.refusedBy))) << text.toStdString();
        } else {
            EXPECT_EQ(refusal, 0) << text.toStdString();
        }

        // For a refused delete this list is empty, and the kept counts show that nothing was
        // removed. For the branch with a contract these are the branch itself and its contract.
        for (const char* count : c.gone) EXPECT_EQ(sql.count(QString::fromUtf8(count), params), 0) << count;
        for (size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(sql.count(QString::fromUtf8(c.kept[i]), params), keptBefore[i]) << c.kept[i];
        }
    }
}

// The parcel delete frees its acts first and removes its items after the parcel row.
TEST_F(CascadeTest, AParcelIsDeletedOnceItsActsAreFreed) {
    // All the steps share one transaction, so each statement finds what the one before it left.
    Sql sql(testDb().db());
    const tolvtest::Params params = caseParams(sql);
    sql.exec(
        QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL) values (:K0, '3/25', current_date)"),
        params);
    // The act refers to the parcel through ID_PARCEL, and this reference is what blocks the delete
    // below.
    sql.exec(QStringLiteral("insert into ACT (ID, NUM, ACT_DATE, ID_FILIAL, ID_PARCEL) values (:K1, '9', "
                            "current_date, :F, :K0)"),
             params);
    // The item carries the parcel's ID as well, yet it does not block the delete: the parcel goes
    // while this row is still there.
    sql.exec(QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_PARCEL, ID_ACT, WEIGHT, PACK_NUM) values "
                            "(:K2, :K0, :K1, 3.5, 1)"),
             params);

    const QString remove = QStringLiteral("delete from PARCEL where ID = :K0");
    // The first try has to fail. Without it, the test could not tell whether freeing the acts is
    // needed at all.
    EXPECT_EQ(sql.refusal(remove, params), fb::gds::ForeignKey);
    // exec gives the number of rows it touched, so 1 means that exactly the one act was freed.
    EXPECT_EQ(sql.exec(QStringLiteral("update ACT set ID_PARCEL=NULL where ID_PARCEL=:K0"), params), 1);
    EXPECT_EQ(sql.exec(remove, params), 1);
    // One row deleted here shows that the item outlived its parcel: the database does not remove
    // it, so whoever deletes a parcel has to.
    EXPECT_EQ(sql.exec(QStringLiteral("delete from PARSEL_SUBJ_GOLD where ID_PARCEL = :K0"), params), 1);
    // The act is only detached, not deleted with the parcel.
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from ACT where ID = :K1"), params), 1);
}

// Looks at the columns as the server describes them and not at a list of names, so an amount added
// to either table later is checked without a change here.
TEST_F(CascadeTest, NewReportRowsHoldZeroInEveryAmount) {
    Sql sql(testDb().db());
    for (const char* table : {"ZVIT_BALANCE", "ZVIT_RESULTS"}) {
        SCOPED_TRACE(table);
        // Only ID_REPORT is given, and as null, so whatever the other columns hold was filled in
        // by the database. The returned ID then finds this very row among any others.
        const tolvtest::Params key{
            {"ID", sql.value(QStringLiteral("insert into %1 (ID_REPORT) values (null) returning ID")
                                 .arg(QLatin1String(table)))}};
        // Runs on the transaction of sql, because the row is not committed and another transaction
        // would not see it.
        fb::Statement row(&sql.transaction());
        row.setSql(QStringLiteral("select * from %1 where ID = :ID").arg(QLatin1String(table)));
        row.setParam(QStringLiteral("ID"), key.at(QStringLiteral("ID")));
        row.execute();
        // The columns can be read only once a row has been fetched, so a missing row ends the test
        // here.
        ASSERT_TRUE(row.fetch());
        int amounts = 0;
        for (int i = 0; i < row.fieldCount(); ++i) {
            const QString name = row.fieldInfo(i).name;
            // These two are the row's key and the null given above, not amounts.
            if (name == QLatin1String("ID") || name == QLatin1String("ID_REPORT")) continue;
            ++amounts;
            // Null is checked on its own, before the conversion to a number, so that an amount
            // left empty cannot pass for a zero.
            ASSERT_FALSE(row.value(i).isNull()) << name.toStdString();
            EXPECT_EQ(row.value(i).toDouble(), 0.0) << name.toStdString();
        }
        // Guards the loop itself: had it skipped or found no columns, none of the checks above
        // would have run. At least 41 amounts are needed in each table.
        EXPECT_GT(amounts, 40);
    }
}

// Two opposite rules in one test: the same rate may be stored twice, while a branch number may be
// given only once.
TEST_F(CascadeTest, RatesRepeatAndBranchNumbersDoNot) {
    Sql sql(testDb().db());
    const tolvtest::Params params = caseParams(sql);
    // The branch import adds every line of a file, also a day it already has.
    const QString rate = QStringLiteral(
        "insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (null, 413800, '2024-02-29')");
    // The same statement is run twice, and each run has to store a row of its own. A unique key
    // over branch and day would make the second one throw.
    EXPECT_EQ(sql.exec(rate), 1);
    EXPECT_EQ(sql.exec(rate), 1);
    EXPECT_EQ(sql.count(QStringLiteral(
                  "select count(*) from DIR_EXCHANGE where ID_FILIAL is null and DATA = '2024-02-29'")),
              2);

    // Both branches take their number from :K2 but have different IDs, :K0 and :K1, so the number
    // is the only value that can collide.
    sql.exec(QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME) values (:K0, :K2, 'Філія 1')"),
             params);
    QString text;
    EXPECT_EQ(
        sql.refusal(QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME) values (:K1, :K2, 'Філія 2')"),
                    params, &text),
        fb::gds::UniqueKey);
    // The code alone would also fit another unique key of the table, so the name of the constraint
    // is checked too.
    EXPECT_TRUE(text.contains(QLatin1String("UNQ_DIRFILIAL_NUM"))) << text.toStdString();
}

}  // namespace

namespace {

// "attempt to store duplicate value ... in unique index".
constexpr long kDuplicateInIndex = 335544349;

// A contract to insert beside those already stored, and whether its number is refused. key and
// branch are parameter names without the colon, such as "K4" and "F"; date and number are the
// values themselves.
struct NumberCase {
    const char* what;
    const char* key;
    const char* branch;
    const char* date;
    // An empty string and nullptr are different cases: the first is stored as '' and the second as
    // null, and neither counts as a number already taken.
    const char* number;  // nullptr: none
    // True expects the duplicate error with the name of the index, false expects the insert to
    // succeed.
    bool refused;
};

// The last guard of contract numbering: one number once per branch and year; another year may give it
// again (the yearly restart), another branch has numbers of its own, and an empty number is none.
TEST_F(CascadeTest, ContractNumbersAreUniquePerBranchAndYear) {
    Sql sql(testDb().db());
    const tolvtest::Params params = caseParams(sql);
    // The second branch, :K0, has to exist before the case that stores a contract in it.
    sql.exec(
        QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME) values (:K0, :K0, 'Філія на Оболоні')"),
        params);
    // Builds one insert from names and literals. "K4" becomes the bound parameter :K4, while the
    // date and the number are written into the text. The result is the server's error code, or 0
    // when the contract is stored.
    const auto insert = [&](const char* key, const char* branch, const char* date, const char* number,
                            QString* text) {
        // The quotes are added only around a real string: "1.25.1" gives '1.25.1', "" gives '',
        // and nullptr gives the bare word null, which in quotes would be a text of four letters.
        // An apostrophe in a number would end the literal early, so the cases use none.
        const QString num =
            number ? QStringLiteral("'%1'").arg(QString::fromUtf8(number)) : QStringLiteral("null");
        return sql.refusal(
            QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, "
                           "CONTRACT_NUM, FILIAL_ID) values (:%1, -1, '%2', %3, :%4)")
                .arg(QString::fromLatin1(key), QString::fromLatin1(date), num, QString::fromLatin1(branch)),
            params, text);
    };
    // These three contracts of 2025 in :F are what the cases run into: one with a number, one with
    // an empty number and one with none. Each has to be stored, or a later repeat would not be a
    // repeat.
    ASSERT_EQ(insert("K1", "F", "2025-01-03", "1.25.1", nullptr), 0);
    ASSERT_EQ(insert("K2", "F", "2025-01-04", "", nullptr), 0);
    ASSERT_EQ(insert("K3", "F", "2025-01-04", nullptr, nullptr), 0);
    // The cases share one transaction and their rows add up, so a contract stored by one case is
    // there for the next. The first case differs from :K1 in its date but not in its year,
    // 2025-12-31 against 2025-01-03, and is refused. A year later, on 2026-01-02, the same number
    // is accepted. The last case also supplies :K9, which the update after the loop needs.
    const std::vector<NumberCase> cases = {
        {"the number again in its year", "K4", "F", "2025-12-31", "1.25.1", true},
        {"the number a year later", "K5", "F", "2026-01-02", "1.25.1", false},
        {"the number in another branch", "K6", "K0", "2025-01-03", "1.25.1", false},
        {"an empty number again", "K7", "F", "2025-05-05", "", false},
        {"no number again", "K8", "F", "2025-05-05", nullptr, false},
        {"another number", "K9", "F", "2025-01-03", "1.25.2", false},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        const long refusal = insert(c.key, c.branch, c.date, c.number, &text);
        // The guard is a unique index and not a constraint, so the code differs from the one
        // expected for branch numbers.
        EXPECT_EQ(refusal, c.refused ? kDuplicateInIndex : 0) << text.toStdString();
        if (c.refused)
            EXPECT_TRUE(text.contains(QLatin1String("UNQ_PENALTY_CONTRACTS_NUM"))) << text.toStdString();
    }
    // A number changed onto one its year holds is refused as well.
    QString text;
    // :K9 was stored as 1.25.2 on 2025-01-03 in :F, the branch and year in which :K1 holds 1.25.1.
    // This shows that the index guards updates and not only new contracts.
    EXPECT_EQ(sql.refusal(QStringLiteral(
                              "update PENALTY_CONTRACTS set CONTRACT_NUM = '1.25.1' where CONTRACT_ID = :K9"),
                          params, &text),
              kDuplicateInIndex)
        << text.toStdString();
}

}  // namespace
