/*
 * Exercises the text-level SQL helpers without opening a connection: a string goes into
 * fb::parseParams, fb::splitScript or fb::writtenColumns, and the returned structure is compared
 * with the expected one. The parameter and save tests walk tables of independent cases and attach
 * the SQL to a failure, so a row can be added without touching the others. The script test follows
 * one script through two changes of terminator.
 */
#include <gtest/gtest.h>

#include "platform/fb/Script.h"
#include "platform/fb/SqlText.h"

// Names come back upper-cased, in order of appearance and once per placeholder, so names[i]
// belongs to the i-th question mark: "A = :x where B = :X" yields X twice. Quoted text and
// comments are copied unchanged, which keeps the colon of '12:30' from becoming a parameter.
TEST(SqlTextTest, ParamsAreFoundOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* text;
        QStringList names;
    };
    const Case cases[] = {
        {"select * from T where ID = :id and NAME = :Name",
         "select * from T where ID = ? and NAME = ?",
         {"ID", "NAME"}},
        {"update T set A = :x where B = :X", "update T set A = ? where B = ?", {"X", "X"}},
        {"select ':no', \":nor\" from T where A = :yes",
         "select ':no', \":nor\" from T where A = ?",
         {"YES"}},
        {"select 'it''s :no' from T -- :not\nwhere A = :a /* :neither */",
         "select 'it''s :no' from T -- :not\nwhere A = ? /* :neither */",
         {"A"}},
        {"select cast('12:30' as time) from T", "select cast('12:30' as time) from T", {}},
    };
    for (const Case& c : cases) {
        const fb::ParsedSql p = fb::parseParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(SqlTextTest, ScriptSplitsOnTheCurrentTerminator) {
    const QString script = QStringLiteral(
        "create table A (X integer); -- first; still a comment\n"
        "insert into A values (1);\n"
        "/* a; comment */ insert into A values (';');\n"
        "-- the body uses its own terminator\nset term ^ ;\n"
        "create procedure P as begin insert into A values (2); end^\n"
        "set term ; ^\n"
        "-- a comment before a commit\ncommit;\n");
    const std::vector<fb::ScriptStatement> s = fb::splitScript(script);
    // Nine script lines give five statements, because the two "set term" lines steer the splitter
    // and are not returned. The assertion stops the test before the indexing below could run past
    // the end.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].sql, QStringLiteral("create table A (X integer)"));
    // The comment after the first semicolon comes before this statement, yet the line reported is
    // that of the insert itself, counted from 1.
    EXPECT_EQ(s[1].line, 2);
    EXPECT_EQ(s[2].sql, QStringLiteral("insert into A values (';')"));  // leading comments dropped
    EXPECT_EQ(s[3].sql, QStringLiteral("create procedure P as begin insert into A values (2); end"));
    EXPECT_EQ(s[3].line, 6);
    EXPECT_EQ(s[4].sql, QStringLiteral("commit"));
}

// A column is listed when its value is one parameter alone. Unquoted names are upper-cased and
// quoted ones keep their case, so "Col" with :col gives Col and COL. "D = :OLD_D" is left out
// although it is a lone parameter: an OLD_ name does not count as a stored value. An insert whose
// columns cannot be read still reports its table.
TEST(SqlTextTest, ASaveNamesTheColumnsItsParametersStoreInto) {
    struct Case {
        const char* sql;
        const char* table;
        std::vector<std::pair<const char*, const char*>> columns;  // column, parameter
    };
    const Case cases[] = {
        {"insert into dir_filial (ID, Number, NAME) values (:id, :NUMBER, :Name)",
         "DIR_FILIAL",
         {{"ID", "ID"}, {"NUMBER", "NUMBER"}, {"NAME", "NAME"}}},
        // A value that is more than one parameter alone stores what no field holds as such.
        {"insert into T (A, B, C, D) values (:A, coalesce(:B, 0), 'x,y', :D) returning A",
         "T",
         {{"A", "A"}, {"D", "D"}}},
        {"update T set A = :A, B = :OTHER, C = C + 1, D = :OLD_D where ID = :OLD_ID",
         "T",
         {{"A", "A"}, {"B", "OTHER"}}},
        {"update T X set X.A = :A where X.ID = :OLD_ID", "T", {{"A", "A"}}},
        {"UPDATE OR INSERT INTO T (A) VALUES (:A) MATCHING (A)", "T", {{"A", "A"}}},
        {"-- a comment with insert into U (Z) values (:Z)\ninsert into \"Mixed\" (\"Col\", B) values (:col, "
         ":b /* , :c */)",
         "Mixed",
         {{"Col", "COL"}, {"B", "B"}}},
        // No columns read: positional, selected, or no save at all.
        {"insert into T values (:A, :B)", "T", {}},
        {"insert into T (A) select X from U", "T", {}},
        {"delete from T where ID = :OLD_ID", "", {}},
        {"select A from T where A = :A", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const fb::WrittenColumns w = fb::writtenColumns(QString::fromUtf8(c.sql));
        EXPECT_EQ(w.table, QString::fromUtf8(c.table));
        std::vector<std::pair<QString, QString>> got;
        for (const fb::WrittenColumn& column : w.columns) got.emplace_back(column.column, column.param);
        std::vector<std::pair<QString, QString>> expected;
        for (const auto& [column, param] : c.columns)
            expected.emplace_back(QString::fromUtf8(column), QString::fromUtf8(param));
        // Both sides are vectors of pairs, so the order of the columns counts too.
        EXPECT_EQ(got, expected);
    }
}
