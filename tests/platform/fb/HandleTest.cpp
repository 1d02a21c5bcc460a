// Blob and cursor handles end on every path: an execute that fails after its blobs were written, a
// cursor left halfway by the end of its transaction or of its statement. Counted two ways: by the
// layer's own count of open handles, and by the server's monitoring tables (statements of this
// connection with an open cursor). Run under the sanitizer build to see the memory side.

#include <optional>
#include <utility>
#include <vector>

#include "ScratchDb.h"
#include "platform/fb/Error.h"

using core::Variant;
using fb::Statement;
using fb::Transaction;
using fbtest::ScratchSuite;

namespace {

constexpr long kNumericOverflow = 335544321;  // arithmetic exception, numeric overflow

class HandleTest : public ScratchSuite {
protected:
    void SetUp() override {
        exec(QStringLiteral("delete from T_TYPES"));
        exec(QStringLiteral("insert into T_TYPES (ID, BL) values (1, 'taken')"));
    }

    // Statements of this connection with an open cursor, as the server sees them, not counting the
    // one that asks.
    static int openCursorsOnServer(Transaction& t) {
        Statement q(&t);
        q.setSql(
            QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = current_connection "
                           "and MON$STATE <> 0 and MON$SQL_TEXT not containing 'MON$STATEMENTS'"));
        q.execute();
        q.fetch();
        return q.value(0).toInt();
    }
    static int openCursorsOnServer() {
        Transaction t(&db());
        return openCursorsOnServer(t);
    }
};

// Two blob segments and more: the write runs through its whole loop before the execute fails.
const QString kLongText = QString(40000, u'ї');

TEST_F(HandleTest, AnExecuteFailingAfterItsBlobsWereWrittenLeavesNoHandleOpen) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, Variant>> params;
        long gdsCode;
    };
    const std::vector<Case> cases = {
        {.name = "a key already taken",
         .params = {{"ID", 1}, {"BL", kLongText}, {"SI", 1}},
         .gdsCode = fb::gds::UniqueKey},
        {.name = "a number its column cannot hold",
         .params = {{"ID", 2}, {"BL", kLongText}, {"SI", 100000}},
         .gdsCode = kNumericOverflow},
        {.name = "a blob text the database's character set cannot hold",
         .params = {{"ID", 3}, {"BL", kLongText + QStringLiteral(" λ")}, {"SI", 1}},
         .gdsCode = fb::gds::Transliteration},
    };
    const int cursorsBefore = openCursorsOnServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fb::openClientHandles(), 0);
        Transaction t(&db());
        {
            Statement q(&t);
            q.setSql(QStringLiteral("insert into T_TYPES (ID, BL, SI) values (:ID, :BL, :SI)"));
            for (const auto& [name, value] : c.params) q.setParam(name, value);
            std::optional<fb::Error> failure;
            try {
                q.execute();
            } catch (const fb::Error& e) {
                failure = e;
            }
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->hasGdsCode(c.gdsCode)) << failure->message().toStdString();
            EXPECT_EQ(fb::openClientHandles(), 0);
            EXPECT_FALSE(q.cursorOpen());

            // The statement and its transaction go on working, blobs and all.
            q.setParam(QStringLiteral("ID"), 10);
            q.setParam(QStringLiteral("BL"), kLongText);
            q.setParam(QStringLiteral("SI"), 7);
            ASSERT_NO_THROW(q.execute());
            EXPECT_EQ(q.rowsAffected(), 1);
        }
        Statement back(&t);
        back.setSql(QStringLiteral("select BL, SI from T_TYPES where ID = 10"));
        back.execute();
        ASSERT_TRUE(back.fetch());
        EXPECT_EQ(back.value(0).toText(), kLongText);
        EXPECT_EQ(back.value(1).toInt(), 7);
        back.close();
        EXPECT_EQ(openCursorsOnServer(t), cursorsBefore);
        t.rollback();
        EXPECT_EQ(fb::openClientHandles(), 0);
    }
}

TEST_F(HandleTest, ACursorOverBlobsLeftHalfwayEndsWithWhatEndsIt) {
    exec(QStringLiteral("insert into T_TYPES (ID, BL) values (2, 'second')"));
    exec(QStringLiteral("insert into T_TYPES (ID, BL) values (3, 'third')"));
    struct Case {
        const char* name;
        // Ends the reading the test began, one way or another.
        void (*end)(std::optional<Statement>& q, std::optional<Transaction>& t);
    };
    const std::vector<Case> cases = {
        {.name = "the transaction commits", .end = [](auto&, auto& t) { t->commit(); }},
        {.name = "the transaction rolls back", .end = [](auto&, auto& t) { t->rollback(); }},
        {.name = "the statement is closed", .end = [](auto& q, auto&) { q->close(); }},
        {.name = "the statement is destroyed", .end = [](auto& q, auto&) { q.reset(); }},
        {.name = "the transaction is destroyed", .end = [](auto&, auto& t) { t.reset(); }},
        {.name = "the statement gets another text",
         .end = [](auto& q, auto&) { q->setSql(QStringLiteral("select 1 from RDB$DATABASE")); }},
    };
    const int cursorsBefore = openCursorsOnServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fb::openClientHandles(), 0);
        std::optional<Transaction> t(std::in_place, &db());
        std::optional<Statement> q(std::in_place, &*t);
        q->setSql(QStringLiteral("select ID, BL from T_TYPES order by ID"));
        q->execute();
        ASSERT_TRUE(q->fetch());
        EXPECT_EQ(q->value(1).toText(), QStringLiteral("taken"));
        // The blob read is done; the cursor alone stays open.
        EXPECT_EQ(fb::openClientHandles(), 1);
        EXPECT_EQ(openCursorsOnServer(), cursorsBefore + 1);
        c.end(q, t);
        EXPECT_EQ(fb::openClientHandles(), 0);
        if (q) EXPECT_FALSE(q->cursorOpen());
        q.reset();
        t.reset();
        EXPECT_EQ(openCursorsOnServer(), cursorsBefore);
    }
}

}  // namespace
