/*
 * Checks how TDBRecord turns a table row into a one-line insert statement and back, and how it
 * reads and writes rows in a Firebird database. The ExchangeLineTest cases work on text alone,
 * while the DBRecordTest cases share tables created once for the suite, so they keep apart by
 * using different IDs. A typical database test fills a record, lets it insert, select, update or
 * delete, and then counts rows through a separate query that sees only committed data. Passing a
 * null transaction makes the record run and finish its own; a transaction passed in is left open
 * for the caller to commit or roll back.
 */
#include <gtest/gtest.h>

#include "kv_DBRecord.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProcessFormats.h"
#include "tests/support/TestDatabase.h"

using core::Variant;
using ufb::TDBRecord;

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using tolvtest::errorText;

TEST(ExchangeLineTest, WritesAndReadsLines) {
    TDBRecord r(QStringLiteral("CLIENTS"), nullptr);
    // Names are given in mixed case and out of order on purpose: the record stores them in upper
    // case and lists them sorted, so "name" then "ID" comes out as ID,NAME. The quote in O'Brien
    // is doubled inside the literal.
    r.SetField(QStringLiteral("name"), QStringLiteral("O'Brien"));
    r.SetField(QStringLiteral("ID"), 5);
    EXPECT_EQ(r.buildInsertSql(),
              QStringLiteral("insert into CLIENTS ( ID,NAME ) values ( '5','O''Brien' )"));

    // The table name starts empty because loading takes it from the line. Column types are not in
    // the line, so the number 5 comes back as the text "5".
    TDBRecord back(QStringLiteral(""), nullptr);
    back.LoadFromInsertSql(r.buildInsertSql());
    EXPECT_EQ(back.getTableName(), QStringLiteral("CLIENTS"));
    EXPECT_EQ(back.GetField(QStringLiteral("ID")), Variant(QStringLiteral("5")));
    EXPECT_EQ(back.GetField(QStringLiteral("NAME")), Variant(QStringLiteral("O'Brien")));

    TDBRecord order(QStringLiteral("PENALTY_OPERATIONS"), nullptr);
    // A null is written as a bare NULL and the text as 'NULL' in quotes; the quotes alone tell
    // them apart when the line is read. The sort goes by character code, which puts OPERATION
    // before OP_ID, since E comes before the underscore.
    order.SetField(QStringLiteral("OP_ID"), 1);
    order.SetField(QStringLiteral("OPERATION"), Variant::null());
    order.SetField(QStringLiteral("OP_INFO"), QStringLiteral("NULL"));
    EXPECT_EQ(order.buildInsertSql(),
              QStringLiteral(
                  "insert into PENALTY_OPERATIONS ( OPERATION,OP_ID,OP_INFO ) values ( NULL,'1','NULL' )"));
    TDBRecord nulls;
    nulls.LoadFromInsertSql(order.buildInsertSql());
    EXPECT_TRUE(nulls.GetField(QStringLiteral("OPERATION")).isNull());
    EXPECT_EQ(nulls.GetField(QStringLiteral("OP_INFO")), Variant(QStringLiteral("NULL")));
}

// Every text comes back as it went, the line stays one line, and a NULL stays apart from the text NULL.
TEST(ExchangeLineTest, TextsWithQuotesCommasAndLineBreaksRoundTrip) {
    struct Case {
        const char* name;
        Variant value;
    };
    // The values hold the very marks the reader looks for: a closing quote and comma, the text
    // between the two lists, and a backslash followed by n, which must not come back as a line
    // break. Each would cut or change the value if the writer left it unescaped.
    const Case cases[] = {
        {"quotes", Variant(QStringLiteral("вул. Дем'яненка', буд. 5 ''"))},
        {"quote comma", Variant(QStringLiteral("a',"))},
        {"quote comma blank quote", Variant(QStringLiteral("x', 'y"))},
        {"the lists' separator", Variant(QStringLiteral(" ) values ( "))},
        {"CR LF and lone breaks", Variant(QStringLiteral("рядок 1\r\nрядок 2\nрядок 3\r"))},
        {"backslashes", Variant(QStringLiteral("C:\\temp\\n\\\\r \\"))},
        {"the text NULL", Variant(QStringLiteral("NULL"))},
        {"a NULL", Variant::null()},
        {"empty text", Variant(QString())},
        {"Cyrillic", Variant(QStringLiteral("Їжак ґедзь ЁЖ"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDBRecord r(QStringLiteral("CLIENTS"), nullptr);
        r.SetField(QStringLiteral("ADDRESS"), c.value);
        r.SetField(QStringLiteral("ID"), 7);
        // ZIP sorts after ADDRESS and ID, so it comes back right only if the reader found the true
        // end of the difficult value. It is text, so its leading zero must survive.
        r.SetField(QStringLiteral("ZIP"), QStringLiteral("01001"));
        const QString line = r.buildInsertSql();
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
        TDBRecord back;
        back.LoadFromInsertSql(line);
        const Variant read = back.GetField(QStringLiteral("ADDRESS"));
        // Null is compared apart from the text, so a NULL that came back as an empty text fails
        // here even if both give the same text.
        EXPECT_EQ(read.isNull(), c.value.isNull());
        EXPECT_EQ(read.toText(), c.value.toText());
        EXPECT_EQ(back.GetField(QStringLiteral("ZIP")).toText(), QStringLiteral("01001"));
        // Exactly ADDRESS, ID and ZIP may come back; a separator inside the address taken for a
        // real one would change the count.
        EXPECT_EQ(back.values().size(), 3u);
    }
}

// A line holds whatever a column holds: a full 32 K text, a megabyte of text blob with quotes,
// commas, line breaks and the line's own separators inside.
TEST(ExchangeLineTest, LongValuesRoundTrip) {
    QString blob;
    while (blob.size() < (1 << 20)) blob += QStringLiteral("Рядок 'з лапками', кома',\n) values ( '''\r\n");
    // The middle text is 32,000 quotes and a comma. Doubled, the quotes become 64,000 in a row
    // followed by a comma, so the reader has to pair them to see that the value has not ended. The
    // blob passes 1,048,576 characters by less than one repeated piece.
    const QString texts[] = {QString(32765, u'ї'), QString(32000, u'\'') + QStringLiteral(","), blob};
    for (const QString& text : texts) {
        TDBRecord r(QStringLiteral("CLIENTS"), nullptr);
        r.SetField(QStringLiteral("ID"), 7);
        r.SetField(QStringLiteral("NOTE"), text);
        r.SetField(QStringLiteral("ZIP"), QStringLiteral("01001"));
        TDBRecord back;
        EXPECT_NO_THROW(back.LoadFromInsertSql(r.buildInsertSql())) << text.size();
        // Comparing inside EXPECT_TRUE keeps a megabyte of text out of a failure message; the size
        // printed after it tells which of the texts failed.
        EXPECT_TRUE(back.GetFieldStr(QStringLiteral("NOTE")) == text) << text.size();
        EXPECT_EQ(back.GetFieldStr(QStringLiteral("ZIP")).toStdString(), "01001") << text.size();
    }
}

// Three messages are told apart: the line does not have the overall shape of an insert, a list of
// names or values cannot be read, or both lists are readable but differ in length, as three names
// against two values do.
TEST(ExchangeLineTest, MalformedLines) {
    const QString shape = QStringLiteral("Неверная структура записи в файле экспорта");
    const QString lists =
        QStringLiteral("Неверная структура информации о полях или значениях записи в файле экспорта.");
    const QString count =
        QStringLiteral("Не совпадает число полей и число значений полей в записи в файле экспорта");
    struct Case {
        const char16_t* line;
        // A reference to one of the strings above, so they have to be declared before the table
        // and outlive it.
        const QString& error;
    };
    // A list that cannot be read is reported as such even where the counts would match: "-" is no
    // field name, a bare 5 is neither quoted nor NULL, and \q is no known escape. Text after the
    // closing bracket is refused too.
    const Case cases[] = {
        {u"update CLIENTS set ID = '1'", shape},
        {u"-- insert into CLIENTS ( A ) values ( '1' )", shape},
        {u"insert into CLIENTS ( A,B,C ) values ( '1','2' )", count},
        {u"insert into CLIENTS ( A,B ) values ( '1','2','3' )", count},
        {u"insert into CLIENTS ( - ) values ( '1' )", lists},
        {u"insert into CLIENTS ( A,B ) values ( '1','2 )", lists},
        {u"insert into CLIENTS ( A ) values ( 5 )", lists},
        // The fragments a line break inside a value used to leave.
        {u"insert into CLIENTS ( A,B ) values ( 'рядок 1", lists},
        {u"рядок 2','2' )", shape},
        {u"insert into CLIENTS ( A ) values ( '1' ) trailing", lists},
        {u"insert into CLIENTS ( A ) values ( 'a\\qb' )", lists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        TDBRecord r;
        EXPECT_EQ(errorText([&] { r.LoadFromInsertSql(QString::fromUtf16(c.line)); }), c.error);
        // A refused line leaves no half-read fields behind in the record.
        EXPECT_TRUE(r.values().empty());
    }
}

// Database fixture: adds the tables T_CLIENT and T_TEXT to what DbSuite prepares, and a row
// counter that looks from outside the records' transactions.
class DBRecordTest : public tolvtest::DbSuite {
protected:
    static void SetUpTestSuite() {
        // This static method hides the base one, and the test framework calls just this one, so
        // the base setup has to be called by hand, before the script uses the database.
        DbSuite::SetUpTestSuite();
        fb::runScript(
            *TolvMain::getZarvelDb(),
            QStringLiteral("create generator GEN_T_CLIENT_ID;\n"
                           "create table T_CLIENT (ID integer not null primary key, NAME varchar(80), "
                           "D date, AMOUNT integer);\n"
                           "create table T_TEXT (ID integer not null primary key, V varchar(10000), "
                           "B blob sub_type text);\n"));
    }
    // Counts the committed rows that match a condition, which is pasted into the SQL as it stands.
    // The query does not join a transaction the test holds open, so a row inserted there and not
    // yet committed counts as 0.
    static int rows(const QString& where) {
        ufb::AutoQuery q(QStringLiteral("select count(*) as N from T_CLIENT where ") + where, nullptr);
        q->open();
        return q.getFields(QStringLiteral("N")).toInt();
    }
};

TEST_F(DBRecordTest, InsertSelectUpdateDelete) {
    TDBRecord r(QStringLiteral("T_CLIENT"), nullptr);
    const int id = r.genId();
    r.SetId(id);
    r.SetField(QStringLiteral("NAME"), QStringLiteral("Дем'яненко"));
    r.SetField(QStringLiteral("D"), core::DateTime::encode(2009, 5, 25));
    r.SetField(QStringLiteral("AMOUNT"), 150000);
    r.Insert();
    EXPECT_EQ(rows(QStringLiteral("ID = %1").arg(id)), 1);

    // The key name is given in lower case; the select statement checked below shows it as ID.
    TDBRecord loaded(QStringLiteral("T_CLIENT"), QStringLiteral("id"), id, nullptr);
    EXPECT_EQ(loaded.Select(), 1);
    EXPECT_EQ(loaded.GetFieldStr(QStringLiteral("name")), QStringLiteral("Дем'яненко"));
    EXPECT_EQ(loaded.GetField(QStringLiteral("D")).toDateTime(), core::DateTime::encode(2009, 5, 25));
    EXPECT_EQ(loaded.selectSql(), QStringLiteral("select * from T_CLIENT where ID='%1'").arg(id));

    loaded.SetField(QStringLiteral("AMOUNT"), 1);
    // With a null transaction the update commits by itself, which is why the count below sees it.
    // With true, it also fails unless exactly one row was touched.
    loaded.Update(nullptr, true);
    EXPECT_EQ(rows(QStringLiteral("ID = %1 and AMOUNT = 1").arg(id)), 1);

    // No row with ID -5 is ever stored here, so the record has a valid key that matches nothing.
    TDBRecord missing(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), -5, nullptr);
    missing.SetField(QStringLiteral("NAME"), QStringLiteral("stays"));
    // Select returns the number of rows found. When it is 0, the values set beforehand stay as
    // they were instead of being cleared.
    EXPECT_EQ(missing.Select(), 0);
    EXPECT_EQ(missing.GetFieldStr(QStringLiteral("NAME")), QStringLiteral("stays"));
    // An update that touches no row fails, and its own transaction leaves nothing behind.
    missing.SetField(QStringLiteral("AMOUNT"), 2);
    missing.SetField(QStringLiteral("D"), Variant::null());
    EXPECT_THROW(missing.Update(nullptr, true), core::Exception);

    loaded.Delete();
    EXPECT_EQ(rows(QStringLiteral("ID = %1").arg(id)), 0);
}

// A user's date format is the process's; the record's statements must not depend on it.
TEST_F(DBRecordTest, StatementsKeepDatesWhateverTheProcessDateFormat) {
    const std::pair<const char*, QChar> formats[] = {
        {"dd/mm/yyyy", u'/'}, {"yyyy/mm/dd", u'/'}, {"mm-dd-yyyy", u'-'}};
    int id = 700;
    for (const auto& [pattern, separator] : formats) {
        SCOPED_TRACE(pattern);
        tolvtest::ScopedDateFormat format(QString::fromLatin1(pattern), separator);
        // The fifth of March reads as a valid date with day and month swapped, too. A statement
        // built in the process's format could therefore store 3 May without any error, and only
        // the comparison with '2009-03-05' would show it.
        const core::DateTime day = core::DateTime::encode(2009, 3, 5);
        TDBRecord r(QStringLiteral("T_CLIENT"), nullptr);
        // The number is raised before use, so the passes take 701, 702 and 703, and each removes
        // its row at the end.
        r.SetId(++id);
        r.SetField(QStringLiteral("D"), day);
        r.SetField(QStringLiteral("AMOUNT"), 1);
        r.Insert();
        EXPECT_EQ(rows(QStringLiteral("ID = %1 and D = '2009-03-05'").arg(id)), 1);

        // The date as the key: found, changed and removed by it.
        TDBRecord byDay(QStringLiteral("T_CLIENT"), QStringLiteral("D"), day, nullptr);
        // The key now has two fields, and both go into the condition of the select, update and
        // delete. A date written wrongly there would find no row.
        byDay.SetKey(QStringLiteral("ID"), id);
        EXPECT_EQ(byDay.Select(), 1);
        EXPECT_EQ(byDay.GetField(QStringLiteral("D")).toDateTime(), day);
        byDay.SetField(QStringLiteral("AMOUNT"), 2);
        byDay.Update(nullptr, true);
        EXPECT_EQ(rows(QStringLiteral("ID = %1 and AMOUNT = 2").arg(id)), 1);
        byDay.Delete();
        EXPECT_EQ(rows(QStringLiteral("ID = %1").arg(id)), 0);
    }
}

// Two workstations open one row and save different fields: neither reverts the other's change.
TEST_F(DBRecordTest, AnUpdateWritesOnlyWhatChangedSinceTheRowWasRead) {
    const QString clientRow = QStringLiteral("ID = 800 and NAME = '%1' and AMOUNT %2");
    TDBRecord row(QStringLiteral("T_CLIENT"), nullptr);
    row.SetId(800);
    row.SetField(QStringLiteral("NAME"), QStringLiteral("Іваненко"));
    row.SetField(QStringLiteral("D"), core::DateTime::encode(2009, 5, 25));
    row.SetField(QStringLiteral("AMOUNT"), 10);
    row.Insert();

    // A second connection to the same database file plays the other workstation.
    fb::Database second(testDb().path());
    second.open();
    TDBRecord a(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 800, nullptr);
    TDBRecord b(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 800, nullptr);
    // The record keeps its own transactions but runs them on the second connection, so that
    // connection has to outlive it.
    b.setDatabase(&second);
    ASSERT_EQ(a.Select(), 1);
    // Both records must read the row before either saves. From here b still holds the old name
    // Іваненко; if its update wrote every field, it would undo the name a saves in between.
    ASSERT_EQ(b.Select(), 1);
    a.SetField(QStringLiteral("NAME"), QStringLiteral("Петренко"));
    a.Update(nullptr, true);
    b.SetField(QStringLiteral("AMOUNT"), 20);
    b.Update(nullptr, true);
    EXPECT_EQ(rows(clientRow.arg(QStringLiteral("Петренко"), QStringLiteral("= 20"))), 1);

    // A record never read writes every value it holds, and only those.
    TDBRecord filled(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 800, nullptr);
    filled.SetField(QStringLiteral("NAME"), QStringLiteral("Сидоренко"));
    filled.SetField(QStringLiteral("AMOUNT"), Variant::null());
    // There was no select, so there is nothing to compare with: NAME and AMOUNT are both written,
    // the null included. D was never set in this record and keeps 2009-05-25 in the row.
    filled.Update(nullptr, true);
    EXPECT_EQ(rows(clientRow.arg(QStringLiteral("Сидоренко"), QStringLiteral("is null")) +
                   QStringLiteral(" and D = '2009-05-25'")),
              1);

    // Nothing changed: the check of one row still holds, and fails once the row is gone.
    TDBRecord unchanged(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 800, nullptr);
    ASSERT_EQ(unchanged.Select(), 1);
    EXPECT_NO_THROW(unchanged.Update(nullptr, true));
    ufb::AutoQuery gone(QStringLiteral("delete from T_CLIENT where ID = 800"), nullptr);
    gone->execSql();
    // Until this commit the row is still there for other transactions, and the update below could
    // not report 0 rows.
    gone->transaction()->commit();
    EXPECT_EQ(errorText([&] { unchanged.Update(nullptr, true); }),
              QStringLiteral("Неверное количество обработанных запросом строк. Ожидалось 1 получили 0"));
    second.close();
}

// Input the database cannot keep is refused by the record with a message naming the field, before
// anything is written; a row another workstation holds gets a message the user understands.
TEST_F(DBRecordTest, BadValuesAndConflictsGetClearMessages) {
    // The tail shared by both refusals, naming the field and the table.
    const QString field = QStringLiteral("\nПоле: NAME (таблица T_CLIENT)");
    struct Case {
        QString name;
        QString error;  // empty: stored
    };
    // The first message lists just the characters that cannot be stored, without the blank between
    // them. Length is counted in characters, not bytes: 80 letters ї fit into varchar(80) and 81
    // do not.
    const Case cases[] = {
        {QStringLiteral("Дем'яненко ★ 漢"),
         QStringLiteral("Значение содержит символы, которых нет в кодировке базы данных: ★漢") + field},
        {QString(81, u'ї'),
         QStringLiteral("Слишком длинное значение: 81 симв., допустимо не более 80") + field},
        {QString(80, u'ї'), QString()},
        {QStringLiteral("Ґудзь-Їжакевич №5 «Ювелір» — €"), QString()},
    };
    int id = 900;
    for (const Case& c : cases) {
        TDBRecord r(QStringLiteral("T_CLIENT"), nullptr);
        r.SetId(++id);
        r.SetField(QStringLiteral("NAME"), c.name);
        const QString inserted = errorText([&] { r.Insert(); });
        // errorText gives "<no error>" when nothing was thrown, so an empty expected error is
        // turned into that text.
        EXPECT_EQ(inserted, c.error.isEmpty() ? QStringLiteral("<no error>") : c.error) << id;
        EXPECT_EQ(rows(QStringLiteral("ID = %1").arg(id)), c.error.isEmpty() ? 1 : 0);

        // The same value as a change of a stored row.
        TDBRecord stored(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 800 + id, nullptr);
        stored.Insert();
        ASSERT_EQ(stored.Select(), 1);
        stored.SetField(QStringLiteral("NAME"), c.name);
        const QString updated = errorText([&] { stored.Update(nullptr, true); });
        // Update has to refuse or accept the value with the same words as Insert.
        EXPECT_EQ(updated, inserted) << id;
    }

    // Another workstation changes the row and has not committed yet.
    TDBRecord mine(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 990, nullptr);
    mine.Insert();
    // The row is read before the other side touches it, so this record has a stale copy when it
    // saves.
    ASSERT_EQ(mine.Select(), 1);
    fb::Database second(testDb().path());
    second.open();
    {
        fb::Transaction theirs(&second);
        // With nowait a conflict fails at once instead of waiting for the other transaction to
        // end; rec_version lets reads take the last committed version of a row that is being
        // changed.
        theirs.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        TDBRecord other(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 990, &theirs);
        ASSERT_EQ(other.Select(), 1);
        other.SetField(QStringLiteral("AMOUNT"), 5);
        // The transaction belongs to the caller, so the update does not commit it and the row
        // stays held until the rollback below.
        other.Update(nullptr, true);
        mine.SetField(QStringLiteral("NAME"), QStringLiteral("Моя зміна"));
        try {
            mine.Update(nullptr, true);
            ADD_FAILURE() << "the held row was written";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Запись изменена другим пользователем или изменяется им сейчас. "
                                     "Откройте её заново и повторите изменения.\nТаблица: T_CLIENT"));
            // Callers that retry later still tell a conflict by its codes.
            EXPECT_TRUE(e.hasGdsCode(fb::gds::UpdateConflict) || e.hasGdsCode(fb::gds::LockConflict));
        }
        // The rollback frees the row and drops the other side's AMOUNT.
        theirs.rollback();
    }
    // The same record is saved again without setting NAME anew: a failed update must still count
    // the field as changed, or this one would write nothing.
    mine.Update(nullptr, true);
    EXPECT_EQ(rows(QStringLiteral("ID = 990 and NAME = 'Моя зміна'")), 1);
    second.close();
}

// The exchange line of a row with long texts goes into the database whole: a varchar column filled
// to its 10,000 characters and a megabyte of text blob, inserted and then changed.
TEST_F(DBRecordTest, LongTextsFromAnExchangeLineAreStoredWhole) {
    // Read back as blobs: a connection in UTF8 cannot fetch more than 8191 characters of a varchar.
    const auto stored = [](const char* column) {
        ufb::AutoQuery q(QStringLiteral("select cast(%1 as blob sub_type text character set UTF8) as T "
                                        "from T_TEXT where ID = 1")
                             .arg(QLatin1String(column)),
                         nullptr);
        q->open();
        return q.getFields(QStringLiteral("T")).toText();
    };
    QString blob;
    while (blob.size() < (1 << 20)) blob += QStringLiteral("Рядок 'з лапками', кома',\n) values ( '''\r\n");
    const QString full(10000, u'ї');
    TDBRecord source(QStringLiteral("T_TEXT"), nullptr);
    source.SetId(1);
    source.SetField(QStringLiteral("V"), full);
    source.SetField(QStringLiteral("B"), blob);
    // The source record is never inserted. Table name, fields and values reach the database only
    // through the line, with the ID travelling as the text "1" for an integer column.
    TDBRecord line;
    line.LoadFromInsertSql(source.buildInsertSql());
    line.Insert();
    EXPECT_TRUE(stored("V") == full);
    EXPECT_TRUE(stored("B") == blob);

    TDBRecord changed(QStringLiteral("T_TEXT"), QStringLiteral("ID"), 1, nullptr);
    // This record was not read first, so both texts are written. The new V differs from the old in
    // letter and length, so a leftover of the former value would show.
    changed.SetField(QStringLiteral("V"), QString(9000, u'ґ'));
    changed.SetField(QStringLiteral("B"), blob + blob);
    changed.Update(nullptr, true);
    EXPECT_TRUE(stored("V") == QString(9000, u'ґ'));
    // Twice the old length shows the larger blob was not cut; the content itself is not compared
    // here.
    EXPECT_EQ(stored("B").size(), 2 * blob.size());
}

TEST_F(DBRecordTest, KeysAndRefusals) {
    TDBRecord r(QStringLiteral("T_CLIENT"), QStringLiteral("ID"), 1, nullptr);
    r.SetField(QStringLiteral("id"), 7);  // a key field keeps following its value
    EXPECT_EQ(r.key().whereClause(), QStringLiteral(" where ID='7'"));
    EXPECT_EQ(r.GetField(QStringLiteral("ID")).toInt(), 7);

    TDBRecord noKey(QStringLiteral("T_CLIENT"), nullptr);
    // A null key field adds no condition, and as it is the only one here, the statement would have
    // no condition at all and hit the whole table. Delete and Select then do nothing, with no
    // delete statement built and 0 rows found, while Update throws.
    noKey.SetKey(QStringLiteral("ID"), Variant::null());
    noKey.SetField(QStringLiteral("NAME"), QStringLiteral("всім"));
    noKey.Delete();
    EXPECT_TRUE(noKey.deleteSql().isEmpty());
    EXPECT_EQ(noKey.Select(), 0);
    EXPECT_THROW(noKey.Update(), core::Exception);  // would rewrite every row
    EXPECT_TRUE(noKey.updateSql().isEmpty());

    // The function name and the number 496 are part of the expected text, so changing the record's
    // message means changing it here as well.
    EXPECT_EQ(
        errorText([&] { r.GetField(QStringLiteral("Nope")); }),
        QStringLiteral("field 'Nope' not exist\n\nFunc: TDBRecord::GetField()\nLine: kv_DBRecord:496\n\n"));
    // With false as the second argument, a missing field gives an unassigned value instead of an
    // exception.
    EXPECT_TRUE(r.GetField(QStringLiteral("Nope"), false).isUnassigned());
    // Naming a field this way creates it without a value. That is not the same as null: the insert
    // refuses it while converting values, before the database could complain that T_CLIENT has no
    // such column.
    r.Field(QStringLiteral("UNSET"));
    EXPECT_EQ(errorText([&] { r.Insert(); }), QStringLiteral("udb::var2DbVar() - The variant is Unassigned"));
}

// A key field holding the NULL marker asks for "is null"; a plain null key field still asks nothing.
TEST_F(DBRecordTest, NullMarkerSelectsNullColumnsAndStaysOutOfInserts) {
    // Two rows share the name маркер, one with amount 5 and one with none, so only the condition
    // on AMOUNT can tell them apart.
    for (const auto& [id, amount] : {std::pair{950, Variant(5)}, std::pair{951, Variant::null()}}) {
        TDBRecord row(QStringLiteral("T_CLIENT"), nullptr);
        row.SetId(id);
        row.SetField(QStringLiteral("NAME"), QStringLiteral("маркер"));
        row.SetField(QStringLiteral("AMOUNT"), amount);
        row.Insert();
    }
    struct Case {
        bool marker;
        int found;
        int id;
    };
    // With a plain null the first of both rows answers; with the marker only the row without amount.
    for (const Case& c : {Case{false, 2, 950}, Case{true, 1, 951}}) {
        TDBRecord r(QStringLiteral("T_CLIENT"), nullptr);
        r.SetKey(QStringLiteral("NAME"), QStringLiteral("маркер"));
        if (c.marker) {
            r.SetKey(QStringLiteral("AMOUNT"), ufb::nullMarker);
        } else {
            r.SetKey(QStringLiteral("AMOUNT"), Variant::null());
        }
        // The plain null leaves the name as the only condition and finds both rows; the marker
        // adds "AMOUNT is null" and leaves 951 alone.
        ASSERT_EQ(r.Select(), c.found) << c.marker;
        EXPECT_EQ(r.GetField(QStringLiteral("ID")).toInt(), c.id);
    }

    TDBRecord marked(QStringLiteral("T_CLIENT"), nullptr);
    marked.SetId(952);
    marked.SetKey(QStringLiteral("AMOUNT"), ufb::nullMarker);
    // Readers of the field see an ordinary null; the marker matters just for building statements.
    // The condition spells it as "is null", while the insert leaves the column out and the
    // database fills in NULL.
    EXPECT_TRUE(marked.GetField(QStringLiteral("AMOUNT")).isNull());
    EXPECT_EQ(marked.key().whereClause(), QStringLiteral(" where AMOUNT is null and ID='952'"));
    EXPECT_EQ(marked.buildInsertSql(), QStringLiteral("insert into T_CLIENT ( ID ) values ( '952' )"));
    marked.Insert();
    EXPECT_EQ(rows(QStringLiteral("ID = 952 and AMOUNT is null")), 1);
    // A value set later replaces the marker, in the key too.
    marked.SetField(QStringLiteral("AMOUNT"), 3);
    // Were the marker to stay behind, the key would go on asking for "is null" although the field
    // now holds 3.
    EXPECT_FALSE(marked.holdsNullMarker(QStringLiteral("AMOUNT")));
    EXPECT_EQ(marked.key().whereClause(), QStringLiteral(" where AMOUNT='3' and ID='952'"));
}

TEST_F(DBRecordTest, OwnTransactionRollsBackAndCallersIsLeftAlone) {
    TDBRecord a(QStringLiteral("T_CLIENT"), nullptr);
    a.SetId(900);
    a.Insert();
    TDBRecord dup(QStringLiteral("T_CLIENT"), nullptr);
    dup.SetId(900);
    try {
        // The row with ID 900 is already committed, so the second insert breaks the primary key,
        // and the database's own error code must reach the caller.
        dup.Insert();
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_EQ(e.gdsCode(), fb::gds::UniqueKey);
    }
    ufb::AutoTransaction tr(TolvMain::getZarvelDb());
    TDBRecord b(QStringLiteral("T_CLIENT"), tr.get());
    // 901 is free here: BadValuesAndConflictsGetClearMessages also tries that ID, but its insert
    // is refused, so the zero counts below hold in either order of the tests.
    b.SetId(901);
    b.Insert();
    // Insert must neither commit nor end a transaction it was given. The count of 0 from outside
    // confirms that nothing was committed, and the rollback then removes the row for good.
    EXPECT_TRUE(tr->inTransaction());
    EXPECT_EQ(rows(QStringLiteral("ID = 901")), 0);
    tr->rollback();
    EXPECT_EQ(rows(QStringLiteral("ID = 901")), 0);
}

}  // namespace
