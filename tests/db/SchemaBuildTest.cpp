// The database built from the schema and seed files: the columns the program addresses, the objects
// it calls, its generators and the rows every new database starts with.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "platform/core/Exception.h"
#include "tests/db/SchemaColumns.h"
#include "tests/db/SchemaDb.h"

namespace {

using tolvtest::Sql;

// Apart from the first test, which builds a file of its own, the tests look at the suite's
// database through testDb(). Each of them opens its own Sql, so the rows a test inserts vanish
// with that object's rollback and cannot disturb the next test.
class SchemaBuildTest : public tolvtest::DbSuite {};

// Runs a query whose first column is a name and collects the names as a set, so a comparison
// depends neither on the order of the rows nor on duplicates.
std::set<QString> names(Sql& sql, const QString& select) {
    std::set<QString> result;
    // Firebird's system tables may return names padded with blanks to the column's full width;
    // without the trim they would not equal the plain literals they are compared with.
    for (const tolvtest::Row& row : sql.rows(select)) result.insert(row[0].toText().trimmed());
    return result;
}

// The build goes into a temporary folder that is deleted with dir, so it starts without an earlier
// file and leaves nothing behind. The exception is caught here just to put its own message into
// the test's failure.
TEST_F(SchemaBuildTest, SchemaAndSeedBuildANewDatabase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        tolvtest::TestDatabase::build(dir.filePath(QStringLiteral("new.fdb")));
    } catch (const core::Exception& e) {
        FAIL() << e.message().toStdString();
    }
}

// Reads the table and column pairs once into a set and looks each listed column up there, which
// saves a query per column. The lookups use EXPECT, so one run reports all the missing columns
// instead of stopping at the first.
TEST_F(SchemaBuildTest, EveryListedColumnExistsInItsTable) {
    Sql sql(testDb().db());
    std::set<std::pair<QString, QString>> present;
    // The names are trimmed in the SQL because these rows do not pass through names(). Firebird
    // stores unquoted identifiers in upper case and the set compares exactly, so a list entry in
    // lower case counts as missing.
    for (const tolvtest::Row& row : sql.rows(QStringLiteral(
             "select trim(RDB$RELATION_NAME), trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS"))) {
        present.emplace(row[0].toText(), row[1].toText());
    }
    int checked = 0;
    // The parameter is generic because the lists come in two shapes: programPositionLists()
    // returns a vector, while kNamedColumns and kImportColumns are plain arrays. Taken by
    // reference, an array keeps its length and can be walked by the range loop.
    const auto check = [&](const auto& lists) {
        for (const tolvtest::TableColumns& list : lists) {
            for (const char* column : list.columns) {
                ++checked;
                EXPECT_TRUE(present.count({QString::fromLatin1(list.table), QString::fromLatin1(column)}))
                    << list.list << ": " << list.table << "." << column << " is missing";
            }
        }
    };
    check(tolvtest::programPositionLists());
    check(tolvtest::kNamedColumns);
    check(tolvtest::kImportColumns);
    // The exchange lines hold their table and column names as QString rather than as the char
    // pointers of TableColumns, so they need a loop of their own. It adds to the same counter.
    for (const ExportImport::LineColumns& line :
         ExportImport::exchangeLineColumns(&testDb().changeTransact())) {
        for (const QString& column : line.columns) {
            ++checked;
            EXPECT_TRUE(present.count({line.table, column}))
                << line.part.toStdString() << ": " << line.table.toStdString() << "." << column.toStdString()
                << " is missing";
        }
    }
    // Empty lists would pass the loops above without a single check. The counter goes up once per
    // lookup, so a column named in two lists counts twice; the limit is a floor, not the exact
    // number of columns.
    EXPECT_GT(checked, 300);  // the lists were really walked
}

// Both comparisons are for equality of sets, so a routine too many fails as surely as a missing
// one. Whoever adds, renames or drops a stored procedure or function in the schema must change the
// list here too. The coalesce treats an empty system flag as 0, that is, as a routine of the
// user's.
TEST_F(SchemaBuildTest, OnlyTheProgramsRoutinesRemain) {
    Sql sql(testDb().db());
    // The trigger makers are building tools; left behind they would be callable by every user.
    EXPECT_EQ(names(sql, QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES "
                                        "where coalesce(RDB$SYSTEM_FLAG, 0) = 0")),
              (std::set<QString>{QStringLiteral("WRITE_LOG"),
                                 QStringLiteral("R_GENERAL_REPORT"),
                                 QStringLiteral("R_PERIOD_PERC_DET"),
                                 QStringLiteral("R_CLOSED_CONTRACT"),
                                 QStringLiteral("R_GENERAL_PERC_QUERY"),
                                 QStringLiteral("R_ADDSERVICES_REP"),
                                 QStringLiteral("AGENT_TOUCH_DAY"),
                                 QStringLiteral("AGENT_TOUCH_CONTRACT"),
                                 QStringLiteral("AGENT_SPLIT"),
                                 QStringLiteral("AGENT_CASH_MOVE"),
                                 QStringLiteral("AGENT_CASH_OPERATION"),
                                 QStringLiteral("AGENT_CASH_SERVICE"),
                                 QStringLiteral("AGENT_CASH_SALE"),
                                 QStringLiteral("AGENT_CASH_LOAN"),
                                 QStringLiteral("AGENT_CASH_ORDER"),
                                 QStringLiteral("AGENT_CASH_KEYS"),
                                 QStringLiteral("AGENT_TAKE_CASH_DAY"),
                                 QStringLiteral("AGENT_NOTE_SERVICE"),
                                 QStringLiteral("AGENT_NOTE_OBJECT"),
                                 QStringLiteral("HOLD_SERVICE_TYPE"),
                                 QStringLiteral("SERVICE_CHARGE_COUNTS"),
                                 QStringLiteral("SERVICE_CHARGE_NOTE"),
                                 QStringLiteral("SERVICE_OBJECT_BROUGHT"),
                                 QStringLiteral("SERVICE_OBJECT_GONE")}));
    // Functions inside packages carry a package name and are left out; the list holds the
    // standalone ones.
    EXPECT_EQ(
        names(sql, QStringLiteral("select RDB$FUNCTION_NAME from RDB$FUNCTIONS "
                                  "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null")),
        (std::set<QString>{QStringLiteral("ROUNDTO"),
                           QStringLiteral("UPCASE"),
                           QStringLiteral("AGENT_KEY"),
                           QStringLiteral("AGENT_IMPORTS"),
                           QStringLiteral("AGENT_KEEPS_CONTRACT"),
                           QStringLiteral("AGENT_LOCKS_CONTRACT"),
                           QStringLiteral("AGENT_DAY_CHANGED"),
                           QStringLiteral("AGENT_KEEPS_CHARGE"),
                           QStringLiteral("AGENT_CHARGES_OBJECT"),
                           QStringLiteral("AGENT_MADE_OBJECT"),
                           QStringLiteral("AGENT_KEEPS_ORDER"),
                           QStringLiteral("AGENT_OPENS_DAY"),
                           QStringLiteral("AGENT_NUMBER_PERIOD"),
                           QStringLiteral("AGENT_COUNTER_MOVED"),
                           QStringLiteral("AGENT_SALE_DOWN_CHARGE"),
                           QStringLiteral("AGENT_ANY_KEY"),
                           QStringLiteral("AGENT_IS_CURRENT"),
                           QStringLiteral("AGENT_TODAY"),
                           QStringLiteral("AGENT_TODAY_GRACE"),
                           QStringLiteral("AGENT_DAY_REGISTERS"),
                           QStringLiteral("AGENT_DAY_METHOD"),
                           QStringLiteral("AGENT_DAY_HOLDS"),
                           QStringLiteral("AGENT_CASH_KIND"),
                           QStringLiteral("AGENT_SETTING_METHOD"),
                           QStringLiteral("AGENT_TAKEN_METHOD"),
                           QStringLiteral("AGENT_PAID_IN"),
                           QStringLiteral("AGENT_ORDER_KIND"),
                           QStringLiteral("AGENT_ORDER_SHARE"),
                           QStringLiteral("AGENT_ORDER_REGISTER"),
                           QStringLiteral("AGENT_KEEPS_ORDER_OF_NO_KIND"),
                           QStringLiteral("AGENT_STARTS"),
                           QStringLiteral("AGENT_ENDS"),
                           QStringLiteral("AGENT_UNITS"),
                           QStringLiteral("AGENT_FIXED"),
                           QStringLiteral("AGENT_CREDIT_WORDS"),
                           QStringLiteral("AGENT_CONTRACT_WORDS"),
                           QStringLiteral("AGENT_PASSPORT_WORDS"),
                           QStringLiteral("AGENT_TEMPLATE_WORDS"),
                           QStringLiteral("AGENT_DAY_LISTS"),
                           QStringLiteral("AGENT_DAY_LIST_HOLDS"),
                           QStringLiteral("AGENT_DAY_CREDIT_NOTE"),
                           QStringLiteral("AGENT_REPAYMENT_HOLDS"),
                           QStringLiteral("AGENT_ORDER_TEXTS"),
                           QStringLiteral("SERVICE_BRANCH")}));
}

// Draws two values in a row from each generator and expects neighbours: if the first is 7, the
// second must be 8. Firebird generators stand outside transactions, so the rollback of sql does
// not take these draws back, and each generator stays two higher after the test. A draw by another
// connection between the two reads would break the expectation.
TEST_F(SchemaBuildTest, GeneratorsAdvanceByOneAsTheProgramReadsThem) {
    Sql sql(testDb().db());
    for (const char* gen : tolvtest::kGenerators) {
        // The statement differs between rounds just in the generator's name, so the trace tells
        // which one failed.
        SCOPED_TRACE(gen);
        // The statement of the program's key reader, to the letter.
        const QString next = QStringLiteral("select GEN_ID(%1,1)from rdb$database").arg(QLatin1String(gen));
        // Declared outside the macro because the value is needed after it. For a generator that
        // does not exist the engine refuses the statement, and the ASSERT ends the test there,
        // with the later generators unchecked.
        qint64 first = 0;
        ASSERT_NO_THROW(first = sql.value(next).toInt64());
        EXPECT_EQ(sql.value(next).toInt64(), first + 1);
    }
}

// Fixed directories: their keys, and a name for every key in both languages.
TEST_F(SchemaBuildTest, FixedDirectoriesHaveNamesInBothLanguages) {
    // One directory and its language table, which is named after it with _LANGS added. The key
    // column belongs to the directory, the name column to the language table. The keys must be
    // listed in ascending order, because they are compared with rows sorted by key.
    struct Case {
        const char* table;
        const char* key;
        const char* name;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"CONTRACT_STATES", "STATE_ID", "STATE_NAME", {0, 1, 2, 3}},
        {"DEPOSIT_TYPES", "ID", "NAME", {1, 2, 3, 4, 5, 6, 7}},
        {"STORAGE_TYPES", "ID", "NAME", {1, 2, 3}},
        {"WARRANT_TYPES", "ID", "W_TYPE", {0, 1}},
        {"AGENTS_GROUP", "GROUP_ID", "GROUP_NAME", {0, 1}},
    };
    Sql sql(testDb().db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // For WARRANT_TYPES this reads T.ID, L1.W_TYPE and L2.W_TYPE, with WARRANT_TYPES_LANGS
        // joined once per language. The left joins keep a key that has no name, so the failure
        // points at the missing name; an inner join would drop the row and make the key itself
        // look absent.
        const auto rows =
            sql.rows(QStringLiteral("select T.%2, L1.%3, L2.%3 from %1 T "
                                    "left join %1_LANGS L1 on L1.ID_REC = T.%2 and L1.ID_LANG = 1 "
                                    "left join %1_LANGS L2 on L2.ID_REC = T.%2 and L2.ID_LANG = 2 "
                                    "order by 1")
                         .arg(QLatin1String(c.table), QLatin1String(c.key), QLatin1String(c.name)));
        std::vector<int> keys;
        for (const tolvtest::Row& row : rows) {
            keys.push_back(row[0].toInt());
            EXPECT_FALSE(row[1].toText().isEmpty()) << "key " << row[0].toInt() << ", language 1";
            EXPECT_FALSE(row[2].toText().isEmpty()) << "key " << row[0].toInt() << ", language 2";
        }
        // Comparing the vectors checks the number of rows as well as the keys. A second name for
        // one key in the same language doubles its row: AGENTS_GROUP would give 0, 0, 1 instead of
        // 0, 1 and fail.
        EXPECT_EQ(keys, c.keys);
        // No name of a language the program does not know.
        EXPECT_EQ(sql.count(QStringLiteral("select count(*) from %1_LANGS where ID_LANG not in (1, 2)")
                                .arg(QLatin1String(c.table))),
                  0);
    }
    // One name is compared letter by letter, because the checks above would also accept a Cyrillic
    // text that was garbled on its way from the seed file.
    EXPECT_EQ(sql.value(QStringLiteral(
                            "select STATE_NAME from CONTRACT_STATES_LANGS where ID_REC = 3 and ID_LANG = 2"))
                  .toText(),
              QStringLiteral("На реалізації"));
}

// The codes are read in order of ID, so their place in the list ties them to the keys: with the
// keys 1 to 7 that the directory test above expects, GOLD belongs to 1 and ELSE to 7. Reordering
// the list changes what is being checked.
TEST_F(SchemaBuildTest, PledgeTypesAndOrderTemplatesCarryTheirCodes) {
    Sql sql(testDb().db());
    std::vector<QString> codes;
    for (const tolvtest::Row& row : sql.rows(QStringLiteral("select CODE from DEPOSIT_TYPES order by ID"))) {
        codes.push_back(row[0].toText());
    }
    EXPECT_EQ(codes, (std::vector<QString>{"GOLD", "TECH", "AUTO", "HOUS", "PAPE", "RIGH", "ELSE"}));

    std::map<QString, int> templates;
    // The inner count takes a language row only when both its texts are filled; in SQL a null
    // compared with <> is not true, so a null text is left out like an empty one. A template
    // complete in both languages gives 2, and one that lacks its subject in one language gives 1.
    const auto rows = sql.rows(QStringLiteral(
        "select W.CODE, W.W_TYPE, (select count(*) from DIR_WARRANTES_LANGS L "
        "where L.ID_REC = W.ID and L.ID_LANG in (1, 2) and L.FOUNDATION <> '' and L.OPERATION_SUBJECT <> '') "
        "from DIR_WARRANTES W"));
    // The texts are checked for each template as it is read, while the codes and their types are
    // gathered for one comparison at the end, which also catches a template too many.
    for (const tolvtest::Row& row : rows) {
        const QString code = row[0].toText();
        templates[code] = row[1].toInt();
        EXPECT_EQ(row[2].toInt(), 2) << code.toStdString() << " lacks texts";
    }
    // Every automatic order is made from its template; expense only for the two EXPENSE_ codes.
    EXPECT_EQ(templates, (std::map<QString, int>{{"RECEIPT_DEPOSIT", 0},
                                                 {"RECEIPT_PERCENT", 0},
                                                 {"RECEIPT_PENALTY", 0},
                                                 {"RECEIPT_SALE", 0},
                                                 {"RECEIPT_SERVICE", 0},
                                                 {"EXPENSE_SERVICE", 1},
                                                 {"RECEIPT_STORAGE", 0},
                                                 {"EXPENSE_DEPOSIT", 1}}));
}

// Checks the rows that a new office's work starts from: one current branch with its counters at 1
// and a GUID, the version, the manager with both roles, and an empty log.
TEST_F(SchemaBuildTest, TheOfficeStartsWithItsBranchVersionAndManager) {
    Sql sql(testDb().db());
    const auto branches = sql.rows(
        QStringLiteral("select ORDER_NUM_AUTOINC, WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC, "
                       "REG_RECEIPT_NUM_AUTOINC, "
                       "REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC, GUID from DIR_FILIAL where IS_CURENT = 1"));
    // An ASSERT, because the lines below index the first row. Two branches marked as current fail
    // here as well as none.
    ASSERT_EQ(branches.size(), 1u);
    // The index follows the order of the select list: fields 0 to 5 are the counters and field 6
    // is the GUID, so a column added to the query must go after them or these numbers must move.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(branches[0][i].toInt(), 1) << "counter " << i;
    EXPECT_EQ(branches[0][6].toText().size(), 38);  // "{" + 36 + "}"

    // DB_VERSION may hold several rows; the one with the highest id is taken as the version of the
    // database. It has to match the version the test was compiled with, so a raised program
    // version without an upgrade script that records it fails here.
    EXPECT_EQ(
        sql.value(QStringLiteral("select VER_NUM from DB_VERSION where id=(select max(id) from DB_VERSION)"))
            .toText(),
        QStringLiteral(TOLV_VERSION))
        << "the seed's version brought to the program's own by the upgrade scripts";

    EXPECT_EQ(sql.value(QStringLiteral("select GROUP_ID from AGENTS where AGENT_LOGIN = 'MANAGER'")).toInt(),
              1);
    // The role lookup of the program: both roles, each with the right to pass it on.
    EXPECT_EQ(names(sql, QStringLiteral(
                             "select RDB$RELATION_NAME from RDB$USER_PRIVILEGES "
                             "where RDB$PRIVILEGE = 'M' and RDB$USER = 'MANAGER' and RDB$GRANT_OPTION > 0")),
              (std::set<QString>{QStringLiteral("AGENTROLE"), QStringLiteral("MASTERROLE")}));

    // Counts committed rows of other transactions too, so a test that commits an entry to LOG in
    // the same database would make this one fail.
    EXPECT_EQ(sql.count(QStringLiteral("select count(*) from LOG")), 0);
}

// Order texts are never cut by the program, and the passport date is typed freely.
TEST_F(SchemaBuildTest, LongCyrillicTextsRoundTrip) {
    // The inserts and the reads share this one transaction, which is why the rows can be read back
    // without a commit.
    Sql sql(testDb().db());
    // One set of values serves all the statements, since each takes just the parameters it names.
    // TEXT is 4000 + 10 = 4010 characters, or 8019 bytes in UTF-8, because each Cyrillic letter
    // takes two bytes and the apostrophe one; a column sized in bytes for 4010 would not hold it.
    const tolvtest::Params row{{"ID", tolvtest::freshKey()},
                               {"TEXT", QString(4000, u'ї') + QStringLiteral("Дем'яненко")},
                               {"DATE", QStringLiteral("п'яте травня 1999 р.")}};
    sql.exec(QStringLiteral("insert into WARRANTES (ID, FOUNDATION, OPERATION_SUBJECT, ADDITION) "
                            "values (:ID, :TEXT, :TEXT, :TEXT)"),
             row);
    // The apostrophe in the literal has to be doubled for SQL, while those in TEXT and DATE travel
    // as parameters and need no escaping. DATE is words rather than a date, so the column must be
    // a text one to take it.
    sql.exec(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_PASSPORT_DATE) "
                            "values (:ID, 'Мар''яненко', :DATE)"),
             row);
    const auto texts = sql.rows(
        QStringLiteral("select FOUNDATION, OPERATION_SUBJECT, ADDITION from WARRANTES where ID = :ID"), row);
    // Stops the test before texts[0] is read if the row did not come back.
    ASSERT_EQ(texts.size(), 1u);
    for (const core::Variant& text : texts[0])
        EXPECT_EQ(text.toText(), row.at(QStringLiteral("TEXT")).toText());
    EXPECT_EQ(sql.value(QStringLiteral("select CLIENT_PASSPORT_DATE from CLIENTS where CLIENT_ID = :ID"), row)
                  .toText(),
              row.at(QStringLiteral("DATE")).toText());
}

// The settings are kept as text, numbers and switches included, so the comparison is of strings:
// "1" and "01" would differ. The order number template is compared with its bracketed marks
// unexpanded.
TEST_F(SchemaBuildTest, DefaultSettingsAreStored) {
    // The value is a UTF-16 literal because one of the settings is Cyrillic; it becomes a QString
    // without depending on the compiler's narrow character set.
    struct Case {
        const char* section;
        const char* name;
        const char16_t* value;
    };
    const Case cases[] = {
        {"DEFAULTS", "WarrantCalculationMethod", u"1"},
        {"DEFAULTS", "OrderNumberTemplate", u"[POINT_NO].[YY].[AUTOINC]"},
        {"DEFAULTS", "ValutaName", u"грн"},
        {"PERMISSION", "CanAgentOpIncBaseSum", u"1"},
        {"PERMISSION", "CanAgentMakeActs", u"0"},
        {"CompanyInfo", "VATValue", u"20"},
        {"CompanyInfo", "isCompanyVATPayer", u"1"},
    };
    Sql sql(testDb().db());
    for (const Case& c : cases) {
        // Section and name are both needed to find a setting, and they go in as parameters. The
        // loop goes on after a mismatch, and the failure names the section and the setting.
        EXPECT_EQ(sql.value(QStringLiteral("select VAL from INI where SECTION = :S and NAME = :N"),
                            {{"S", c.section}, {"N", c.name}})
                      .toText(),
                  QString::fromUtf16(c.value))
            << c.section << "/" << c.name;
    }
}

}  // namespace
