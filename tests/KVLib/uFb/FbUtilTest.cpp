/*
 * Checks the SQL helpers: turning variants into literals, one-shot statements, the affected row
 * check and the field cache for small tables. The literal tests change the process formats and
 * locale to show that the output keeps one form. The database tests share two tables filled once
 * for the suite, one with 1000 rows and one with 1001, to sit on both sides of the cache's size
 * limit. The field cache lives as long as the process, so it has to be emptied before a test that
 * depends on its first filter.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/fb/Script.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"

using core::DateTime;
using core::Variant;

namespace {

using tolvtest::errorText;

TEST(Var2DbVarTest, Literals) {
    setProcessFormats();
    struct Case {
        Variant value;
        const char16_t* literal;
    };
    // Currency counts ten-thousandths, so 125000 gives 12.5, the same literal as the double. A
    // date without a time part prints the date alone, and a quote inside text is doubled.
    const Case cases[] = {
        {Variant(QStringLiteral("O'Brien")), u"'O''Brien'"},
        {Variant(12.5), u"'12.5'"},
        {Variant(core::Currency{125000}), u"'12.5'"},
        {Variant(true), u"'1'"},
        {Variant(false), u"'0'"},
        {Variant::null(), u"NULL"},
        {Variant(5), u"'5'"},
        {Variant(DateTime::encode(2009, 5, 25)), u"'25.05.2009'"},
        {Variant(DateTime::encode(2009, 5, 25, 14, 3, 7)), u"'25.05.2009 14:03:07'"},
        {Variant(QStringLiteral("м'ясо")), u"'м''ясо'"},
    };
    core::ScopedDecimalSeparator comma(u',');
    for (const Case& c : cases) EXPECT_EQ(udb::var2DbVar(c.value), QString::fromUtf16(c.literal));
    EXPECT_EQ(core::formats().decimalSeparator, u',');  // restored after each literal
    // An unassigned variant is an error, unlike an explicit null, which becomes NULL.
    EXPECT_EQ(errorText([] { udb::var2DbVar(Variant()); }),
              QStringLiteral("udb::var2DbVar() - The variant is Unassigned"));
    // The input already holds a doubled quote. Quoting doubles each one, giving 'a''''b''c', and
    // unquoting must halve them exactly once to get the same text back.
    EXPECT_EQ(udb::unquoteSql(udb::quoteSql(QStringLiteral("a''b'c"))), QStringLiteral("a''b'c"));
}

// Exchange lines and statements carry these literals to another database: they keep one form whatever
// the process formats and the locale say.
TEST(Var2DbVarTest, LiteralsIgnoreTheProcessFormatsAndTheLocale) {
    setProcessFormats();
    // A copy is needed, because fs below refers to the live settings and changes them in place.
    const core::FormatSettings saved = core::formats();
    // A default-constructed QLocale takes the current default, so it must be created before
    // setDefault() replaces that.
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    core::FormatSettings& fs = core::formats();
    fs.decimalSeparator = u',';
    fs.dateSeparator = u'/';
    fs.timeSeparator = u'-';
    fs.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    fs.longTimeFormat = QStringLiteral("h:nn");
    // One second past midnight still counts as having a time, so the zero hours and minutes are
    // printed. The currency value -12345678 stands for -1234.5678 and keeps its four decimals
    // without a thousands separator.
    const std::pair<Variant, QString> cases[] = {
        {Variant(DateTime::encode(2009, 5, 25)), QStringLiteral("'25.05.2009'")},
        {Variant(DateTime::encode(2009, 5, 25, 14, 3, 7)), QStringLiteral("'25.05.2009 14:03:07'")},
        {Variant(DateTime::encode(2010, 12, 1, 0, 0, 1)), QStringLiteral("'01.12.2010 00:00:01'")},
        {Variant(1234567.25), QStringLiteral("'1234567.25'")},
        {Variant(core::Currency{-12345678}), QStringLiteral("'-1234.5678'")},
    };
    for (const auto& [value, literal] : cases) EXPECT_EQ(udb::var2DbVar(value), literal);
    // The formats and the locale are process-wide and would leak into later tests. EXPECT_EQ does
    // not leave the function, so a mismatch above still reaches these lines.
    core::formats() = saved;
    QLocale::setDefault(savedLocale);
}

class FbUtilTest : public tolvtest::DbSuite {
protected:
    // Hides the base class function of the same name, so that one has to be called explicitly, and
    // first, before the script can use the database.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        // LANG is mod(ID, 2) + 1: odd IDs get 2 and even IDs get 1, which the cache filters rely
        // on. The loop fills both tables with 1000 rows, and the extra insert takes T_BIG to 1001.
        // The terminator is switched to ^ so that the semicolons inside the block do not end the
        // statement.
        fb::runScript(
            *TolvMain::getZarvelDb(),
            QStringLiteral(
                "create generator GEN_T_UTIL_ID;\n"
                "create table T_SMALL (ID integer not null primary key, NAME varchar(40), LANG integer);\n"
                "create table T_BIG (ID integer not null primary key, NAME varchar(40));\n"
                "set term ^ ;\n"
                "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
                "insert into T_SMALL values (:i, 'назва ' || :i, mod(:i, 2) + 1); "
                "insert into T_BIG values (:i, 'x'); i = i + 1; end "
                "insert into T_BIG values (1001, 'x'); end^\n"
                "set term ; ^\n"));
        udb::getFieldCache(QStringLiteral("!"), {}, {}, {});
    }
};

TEST_F(FbUtilTest, OneShotStatements) {
    const int first = udb::genId(QStringLiteral("GEN_T_UTIL_ID"));
    EXPECT_EQ(udb::genId(QStringLiteral("GEN_T_UTIL_ID")), first + 1);
    EXPECT_EQ(udb::serverDate().date(), QDate::currentDate());
    EXPECT_FALSE(udb::serverDate().hasTime());

    // The doubled quote in the statement stores a'b. The lookup then passes the plain a'b, so
    // callers of getField() do not escape the key themselves.
    udb::execSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values ('UTIL', 'a''b', 'x')"));
    EXPECT_EQ(udb::getField(QStringLiteral("INI"), QStringLiteral("VAL"), QStringLiteral("a'b"),
                            QStringLiteral("NAME"))
                  .toText(),
              QStringLiteral("x"));
    // A key without a row gives null here, while getFieldCache() raises an error for one.
    EXPECT_TRUE(udb::getField(QStringLiteral("INI"), QStringLiteral("VAL"), QStringLiteral("none"),
                              QStringLiteral("NAME"))
                    .isNull());
    // A whole select can stand in place of the table name, with the key and key field left empty.
    EXPECT_EQ(udb::getField(QStringLiteral("select count(*) as N from INI where SECTION = 'UTIL'"),
                            QStringLiteral("N"), Variant(), QString())
                  .toInt(),
              1);

    ufb::AutoTransaction tr(TolvMain::getZarvelDb());
    // Setting LANG to itself changes no data but still counts two rows as affected, which the
    // check below needs.
    udb::execSql(QStringLiteral("update T_SMALL set LANG = LANG where ID in (1, 2)"), tr.get());
    ufb::AutoQuery q(QStringLiteral("update T_SMALL set LANG = LANG where ID in (1, 2)"), tr.get());
    q->execSql();
    EXPECT_EQ(errorText([&] { udb::checkRowsAffected(*q.get(), 1); }),
              QStringLiteral("Неверное количество обработанных запросом строк. Ожидалось 1 получили 2"));
    EXPECT_NO_THROW(udb::checkRowsAffected(*q.get(), 2));
    tr->rollback();
}

TEST_F(FbUtilTest, FieldCacheOfSmallTables) {
    // The cache is emptied first, because a T_SMALL cache filled earlier would make the filter in
    // the next call irrelevant.
    udb::getFieldCache(QStringLiteral("!"), {}, {}, {});
    // The first call's filter decides what is cached for the process.
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("NAME"), QStringLiteral("3"),
                                 QStringLiteral("ID"), QStringLiteral(" LANG=2"))
                  .toText(),
              QStringLiteral("назва 3"));
    // Row 5 has LANG 2, so the filter LANG=1 would exclude it. It is found because the rows cached
    // under the first filter are used.
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("NAME"), QStringLiteral("5"),
                                 QStringLiteral("ID"), QStringLiteral(" LANG=1"))
                  .toText(),
              QStringLiteral("назва 5"));
    // Row 4 exists in the table but has LANG 1, so the first filter kept it out of the cache. The
    // miss raises an error and does not go back to the database.
    EXPECT_EQ(errorText([] {
                  udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("NAME"), QStringLiteral("4"),
                                     QStringLiteral("ID"));
              }),
              QStringLiteral(
                  "Не найдено значение в кэшированной таблице\n Table: T_SMALL, field name: NAME, Id: 4"));
    EXPECT_EQ(errorText([] {
                  udb::getFieldCache(QStringLiteral("T_BIG"), QStringLiteral("NAME"), QStringLiteral("1"),
                                     QStringLiteral("ID"));
              }),
              QStringLiteral("Попытка кэшировать большую таблицу (больше 1000 записей)"));
    // Exactly 1000 rows are accepted.
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("LANG"), QStringLiteral("1000"),
                                 QStringLiteral("ID"))
                  .toInt(),
              1);
    // Row 1 has LANG 2 and a text name, so the 0 is no field value: "!" is not looked up as a
    // column.
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("!"), QStringLiteral("1"),
                                 QStringLiteral("ID"))
                  .toInt(),
              0);
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("!"), {}, {}, {}).toInt(), 0);
    // The same lookup failed above. With the cache emptied, it is filled again without a filter
    // and now holds row 4.
    EXPECT_EQ(udb::getFieldCache(QStringLiteral("T_SMALL"), QStringLiteral("NAME"), QStringLiteral("4"),
                                 QStringLiteral("ID"))
                  .toText(),
              QStringLiteral("назва 4"));
}

}  // namespace
