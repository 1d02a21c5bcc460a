// Values the database fills in by itself: keys of rows that arrive without one, the fixed marker
// of registers and the moment of the last change.

#include <gtest/gtest.h>

#include <QDate>
#include <cstdlib>

#include "tests/db/SchemaDb.h"

namespace {

using core::Variant;
using tolvtest::Sql;

// Inserts and updates rows through plain SQL and reads back what the database itself put in. Keys
// are checked by adding rows table by table with 0 or null as the key and comparing the returned
// key with the table's generator. The other tests read a column after an insert and again after an
// update, since a value may hold after the one and not after the other. Rows that need a known key
// take one from freshKey, so that they can be found again.
class KeyTriggerTest : public tolvtest::DbSuite {};

TEST_F(KeyTriggerTest, RowsWithoutAKeyTakeTheGeneratorsNext) {
    struct Case {
        const char* table;
        const char* key;
        Variant sent;         // what the program puts in the key column
        const char* columns;  // the required ones besides the key
        // SQL text set into the insert as it stands; it may name :U, :METAL or :SERVICE, which the
        // loop binds.
        const char* values;
    };
    const Variant null = Variant::null();
    // Both forms of a missing key are covered: clients and agents send 0, the other tables null.
    const Case cases[] = {
        {"CLIENTS", "CLIENT_ID", 0, "CLIENT_NAME", "'Ковальчук Ївга'"},
        {"AGENTS", "AGENT_ID", 0, "AGENT_NAME, AGENT_LOGIN, GROUP_ID", "'Касир', 'KASA_T', 0"},
        {"PLACES", "PLACE_ID", null, "PLACE_NAME", "'Сейф'"},
        {"ADD_SERVICES", "ID", null, "NAME, ID_SERVICE", "'Оцінка', :SERVICE"},
        {"DIR_ADD_SERVICES", "ID", null, "NAME, ID_EVENT", "'Оцінка', 0"},
        {"DEPOSIT_TYPES", "ID", null, "CODE", ":U"},
        {"DEPOSIT_SUBJECTS", "ID", null, "NAME, DEPOSIT_TYPE_ID", "'Кільце', 1"},
        {"PASPORT_DATA", "ID", null, "DATA", "'Шевченківським РУ'"},
        {"AUTO_PERC_SUM", "ID", null, "SUM_FROM, PERC, PENALTY_PERC", "1000, 0.5, 1"},
        {"AUTO_PERC_DAYS", "ID", null, "DAYS, CREDIT_PERC, PERC, PENALTY_PERC", "30, 70, 0.5, 1"},
        {"DIR_DRAGME_TYPE", "ID", null, "NAME", "'Платина'"},
        {"GOLD_TARIF", "ID", null, "PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE",
         "'585', 180000, 150000, :METAL"},
        {"DIR_EXCHANGE", "ID", null, "DATA", "current_date"},
        {"WARRANTES", "ID", null, "W_TYPE", "0"},
        {"DIR_WARRANTES", "ID", null, "W_TYPE", "0"},
        {"DIR_CORRESP", "ID", null, "TABLE_NAME, ID_IN_FILIAL", "'GOLD_TARIF', :U"},
        {"ZVIT_BALANCE", "ID", null, "BP010_03", "0"},
        {"ZVIT_RESULTS", "ID", null, "BP010_03", "0"},
    };
    Sql sql(testDb().db());
    // The metal and the service are added before the loop, because the GOLD_TARIF and ADD_SERVICES
    // cases refer to them by key.
    const int metal = tolvtest::freshKey();
    sql.exec(QStringLiteral("insert into DIR_DRAGME_TYPE (ID, NAME) values (:METAL, 'Золото')"),
             {{"METAL", metal}});
    // A charged service names a type of the directory.
    const int service = tolvtest::freshKey();
    sql.exec(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (:SERVICE, 'Оцінка', 1)"),
        {{"SERVICE", service}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // For PLACES this gives "insert into PLACES (PLACE_ID, PLACE_NAME) values (:KEY, 'Сейф')
        // returning PLACE_ID", so the key the row ended up with comes back from the insert itself.
        // The values are read as UTF-8 for their Cyrillic text.
        const QString insert = QStringLiteral("insert into %1 (%2, %3) values (:KEY, %4) returning %2")
                                   .arg(QLatin1String(c.table), QLatin1String(c.key),
                                        QLatin1String(c.columns), QString::fromUtf8(c.values));
        // :U fills columns that must differ from row to row.
        tolvtest::Params params{
            {"KEY", c.sent}, {"METAL", metal}, {"SERVICE", service}, {"U", tolvtest::freshKey()}};
        // Declared outside the macro, which runs its statement in a block of its own; the value is
        // needed after it.
        qint64 first = 0;
        ASSERT_NO_THROW(first = sql.value(insert, params).toInt64());
        // The same insert runs again with a new :U, so columns such as the CODE of DEPOSIT_TYPES
        // do not repeat the first row's value.
        params["U"] = tolvtest::freshKey();
        const qint64 second = sql.value(insert, params).toInt64();
        EXPECT_GT(first, 0);
        // A list that re-reads "the row with the largest key" finds the row just added.
        EXPECT_GT(second, first);
        // The generator's name follows from the table's, as GEN_CLIENTS_ID for CLIENTS. A step of
        // 0 reads its current value without moving it, so equality shows that the second row's key
        // was the last one drawn.
        const QString generator = QStringLiteral("GEN_%1_ID").arg(QLatin1String(c.table));
        EXPECT_EQ(
            second,
            sql.value(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator)).toInt64());

        // A key that is sent is kept.
        const int own = tolvtest::freshKey();
        params["KEY"] = own;
        params["U"] = tolvtest::freshKey();
        EXPECT_EQ(sql.value(insert, params).toInt(), own);
    }
    // The largest client key is looked for below 1000000000, higher keys being left out. All the
    // client rows the loop adds carry this one name.
    EXPECT_EQ(sql.value(QStringLiteral("select CLIENT_NAME from CLIENTS where CLIENT_ID = "
                                       "(select max(CLIENT_ID) from CLIENTS where CLIENT_ID < 1000000000)"))
                  .toText(),
              QStringLiteral("Ковальчук Ївга"));
    // A small key written as a literal is kept as well, and the row is found under it.
    EXPECT_EQ(sql.exec(QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (500, 'x')")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from PLACES where PLACE_ID = 500")), 1);
}

// The insert sends 5 and the update 7, and -1 is read after each. Checking the insert alone would
// miss a later update that leaves its own value in the column.
TEST_F(KeyTriggerTest, RegistersAlwaysReadMinusOneAsTheirTemplate) {
    Sql sql(testDb().db());
    const tolvtest::Params key{{"ID", tolvtest::freshKey()}};
    sql.exec(QStringLiteral("insert into REGISTERS (ID, ID_DIR_WARRANTES, R_TYPE, R_NUMBER, R_DATE) "
                            "values (:ID, 5, 0, -1, current_date)"),
             key);
    EXPECT_EQ(sql.value(QStringLiteral("select ID_DIR_WARRANTES from REGISTERS where ID = :ID"), key).toInt(),
              -1);
    sql.exec(QStringLiteral("update REGISTERS set ID_DIR_WARRANTES = 7 where ID = :ID"), key);
    EXPECT_EQ(sql.value(QStringLiteral("select ID_DIR_WARRANTES from REGISTERS where ID = :ID"), key).toInt(),
              -1);
}

// Each table goes through three steps whose order matters: an insert stamps the present moment, an
// explicit date replaces it and stays, then a change of another column brings the present back.
TEST_F(KeyTriggerTest, ModifyDateFollowsEveryChangeUnlessSetItself) {
    struct Case {
        const char* table;
        const char* key;
        const char* insert;  // makes the row with key :ID
        const char* change;  // updates another column
    };
    const Case cases[] = {
        {"PENALTY_CONTRACTS", "CONTRACT_ID",
         "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_NUM) values (:ID, "
         "current_date, '1.25.1')",
         "update PENALTY_CONTRACTS set NOTE = 'Примітка' where CONTRACT_ID = :ID"},
        {"WARRANTES", "ID", "insert into WARRANTES (ID, W_TYPE, W_SUM) values (:ID, 0, 100)",
         "update WARRANTES set W_SUM = 200 where ID = :ID"},
        {"ACT", "ID", "insert into ACT (ID, NUM, ACT_DATE) values (:ID, '1', current_date)",
         "update ACT set IS_BLOCKED = 1 where ID = :ID"},
    };
    Sql sql(testDb().db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const tolvtest::Params key{{"ID", tolvtest::freshKey()}};
        // Seconds from the row's MODIFY_DATE to now, and the date alone.
        const QString age = QStringLiteral(
                                "select datediff(second from MODIFY_DATE to current_timestamp) from %1 "
                                "where %2 = :ID")
                                .arg(QLatin1String(c.table), QLatin1String(c.key));
        // The explicit date is compared as a date, since its age in seconds would grow with every
        // day the test is run.
        const QString day = QStringLiteral("select cast(MODIFY_DATE as date) from %1 where %2 = :ID")
                                .arg(QLatin1String(c.table), QLatin1String(c.key));
        sql.exec(QString::fromUtf8(c.insert), key);
        const Variant afterInsert = sql.value(age, key);
        // A row left without a stamp gives a null age, which must stop the test here before it is
        // read as a number.
        ASSERT_FALSE(afterInsert.isEmpty());
        // Up to a minute either way is accepted, because time passes between the stamp and the
        // query; the absolute value also bounds a stamp that lies ahead of the clock.
        EXPECT_LE(std::abs(afterInsert.toInt64()), 60);

        // The export stamps its own moment, which stays.
        sql.exec(QStringLiteral("update %1 set MODIFY_DATE = '2001-01-01' where %2 = :ID")
                     .arg(QLatin1String(c.table), QLatin1String(c.key)),
                 key);
        EXPECT_EQ(sql.value(day, key).toDateTime().date(), QDate(2001, 1, 1));

        // The row still holds 2001-01-01 here, so an age within a minute can come only from a new
        // stamp made by this update, not from the one the insert left.
        sql.exec(QString::fromUtf8(c.change), key);
        EXPECT_LE(std::abs(sql.value(age, key).toInt64()), 60);
    }
}

// The office's own company row has key 1, which the program inserts itself; copies start at 2. A
// suite of its own, so that no other test has drawn a company key before.
class CompanyKeyTest : public tolvtest::DbSuite {};

// The copy is inserted first and without a key, so the 2 it returns is the first key the database
// gives out in this table. Key 1 is then sent explicitly and must still be free.
TEST_F(CompanyKeyTest, CopiesStartAtTwoAndKeyOneStaysFree) {
    Sql sql(testDb().db());
    EXPECT_EQ(
        sql.value(QStringLiteral("insert into ZVIT_COMPANY (FULL_NM) values ('ТОВ «Ломбард»') returning ID"))
            .toInt(),
        2);
    EXPECT_EQ(sql.exec(QStringLiteral("insert into ZVIT_COMPANY (ID) values (1)")), 1);
    // The copy is read again by its key to show that adding row 1 left it as it was.
    EXPECT_EQ(sql.value(QStringLiteral("select FULL_NM from ZVIT_COMPANY where ID = 2")).toText(),
              QStringLiteral("ТОВ «Ломбард»"));
}

}  // namespace
