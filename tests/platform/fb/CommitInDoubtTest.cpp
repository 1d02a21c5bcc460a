// The client layer through a relay that reads the connection's stream (a private server whose connections
// travel plain): a commit whose answer the connection's end took away is told apart from an end met before
// the commit went out. The first may be stored: its failure says so (commitInDoubt), and the connection
// keeps the save's probe, whose look on the connection opened again finds what the server did. The second
// stored nothing and says so; so does a commit of a transaction that wrote nothing. A row's blob read that
// meets the end marks the connection gone, as every other call does.

#include <gtest/gtest.h>

#include <optional>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/HeldRelay.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"

namespace {

using tolvtest::HeldRelay;
using End = HeldRelay::End;

class CommitInDoubtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        ASSERT_NE(relay.port(), 0);
        const QString path = server.databaseUrl(QStringLiteral("doubt.fdb"));
        url = path;
        fb::Database admin(url);
        admin.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        admin.create();
        fb::runScript(admin, QStringLiteral("create table T (ID integer, NOTE blob sub_type text);\n"
                                            "insert into T values (1, 'первая');\n"
                                            "insert into T values (2, 'друга');\n"));
        admin.close();
        db.setDatabaseName(relay.host() + url.mid(url.indexOf(u':')));
        db.setPassword(tolvtest::PrivateServer::sysdbaPassword());
        db.open();
    }

    int rows() const { return tolvtest::asOwner(url, QStringLiteral("select count(*) from T")).toInt(); }

    // Inserts a row under the key in a transaction of its own and commits it, the relay's end asked before;
    // the commit's failure.
    std::optional<fb::Error> insertAndCommit(int key, std::optional<End> end) {
        if (end) relay.endAt(*end, QByteArrayLiteral("insert into T (ID)"));
        fb::Transaction t(&db);
        try {
            fb::Statement insert(&t);
            insert.setSql(QStringLiteral("insert into T (ID) values (:ID)"));
            insert.setParam(QStringLiteral("ID"), key);
            insert.execute();
            t.setCommitProbe({QStringLiteral("row %1").arg(key), [key](fb::Transaction& look) {
                                  fb::Statement st(&look);
                                  st.setSql(QStringLiteral("select count(*) from T where ID = :ID"));
                                  st.setParam(QStringLiteral("ID"), key);
                                  st.execute();
                                  return st.fetch() && st.value(0).toInt() == 1;
                              }});
            t.commit();
        } catch (const fb::Error& e) {
            return e;
        }
        return std::nullopt;
    }

    tolvtest::PrivateServer server{QString(), tolvtest::PrivateServer::Wire::Plain};
    HeldRelay relay{server.port()};
    QString url;
    fb::Database db;
};

TEST_F(CommitInDoubtTest, ACommitWhoseAnswerIsLostMayBeStoredAndTheLookFindsWhich) {
    struct Row {
        End end;
        bool inDoubt;
        bool stored;
    };
    const Row table[] = {
        // The commit reached the server, which stored the row; its answer never came.
        {.end = End::CommitAnswerLost, .inDoubt = true, .stored = true},
        // The commit went out and never reached the server: the client cannot tell that from the above.
        {.end = End::CommitNeverSent, .inDoubt = true, .stored = false},
        // The end met the insert: the commit never went out, and nothing is in doubt.
        {.end = End::AtStatement, .inDoubt = false, .stored = false},
    };
    int key = 10;
    for (const Row& r : table) {
        SCOPED_TRACE(static_cast<int>(r.end));
        ++key;
        const int before = rows();
        const std::optional<fb::Error> failed = insertAndCommit(key, r.end);
        ASSERT_TRUE(failed.has_value());
        EXPECT_TRUE(relay.ended());
        EXPECT_TRUE(failed->connectionEnded()) << failed->fullText().toStdString();
        EXPECT_EQ(failed->commitInDoubt(), r.inDoubt);
        EXPECT_TRUE(db.gone());
        EXPECT_EQ(rows(), before + (r.stored ? 1 : 0));
        // The connection keeps the doubt, across its close and open, until taken.
        ASSERT_EQ(db.commitsInDoubt().size(), r.inDoubt ? 1u : 0u);
        db.close();
        db.open();
        std::vector<fb::CommitInDoubt> doubts = db.takeCommitsInDoubt();
        EXPECT_TRUE(db.commitsInDoubt().empty());
        if (!r.inDoubt) {
            EXPECT_TRUE(doubts.empty());
            continue;
        }
        ASSERT_EQ(doubts.size(), 1u);
        EXPECT_EQ(doubts[0].what, QStringLiteral("row %1").arg(key));
        EXPECT_EQ(doubts[0].databaseName, db.databaseName());
        fb::Transaction look(&db);
        look.setParams({QStringLiteral("read"), QStringLiteral("read_committed")});
        EXPECT_EQ(doubts[0].stored(look), r.stored);
        look.commit();
    }
}

TEST_F(CommitInDoubtTest, ACommitAfterTheEndOrOfNoWritesStoredNothing) {
    // A transaction that only read: its commit meeting the end has nothing to be in doubt about.
    relay.endAt(End::CommitNeverSent, QByteArrayLiteral("select count(*) from T"));
    fb::Transaction reading(&db);
    {
        fb::Statement count(&reading);
        count.setSql(QStringLiteral("select count(*) from T"));
        count.execute();
        ASSERT_TRUE(count.fetch());
        count.close();
    }
    try {
        reading.commit();
        ADD_FAILURE() << "the commit did not meet the end";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded());
        EXPECT_FALSE(e.commitInDoubt());
    }
    EXPECT_TRUE(db.commitsInDoubt().empty());
    db.close();
    db.open();

    // A transaction that wrote, whose commit comes after another call met the end: nothing went out.
    fb::Transaction writing(&db);
    fb::Statement insert(&writing);
    insert.setSql(QStringLiteral("insert into T (ID) values (77)"));
    insert.execute();
    tolvtest::endConnections(tolvtest::ServerEnd::OwnerEndsConnections, url, server);
    EXPECT_TRUE(db.connectionEnded());
    try {
        writing.commit();
        ADD_FAILURE() << "a commit went out after the end";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded());
        EXPECT_FALSE(e.commitInDoubt());
    }
    EXPECT_TRUE(db.commitsInDoubt().empty());
    EXPECT_EQ(tolvtest::asOwner(url, QStringLiteral("select count(*) from T where ID = 77")),
              QStringLiteral("0"));
}

TEST_F(CommitInDoubtTest, ABlobReadThatMeetsTheEndMarksTheConnectionGone) {
    fb::Transaction t(&db);
    fb::Statement st(&t);
    st.setSql(QStringLiteral("select ID, NOTE from T where ID in (1, 2) order by ID"));
    st.execute();
    // The second row has come with the first one's batch; its text is read from the server as the row is.
    ASSERT_TRUE(st.fetch());
    tolvtest::endConnections(tolvtest::ServerEnd::OwnerEndsConnections, url, server);
    EXPECT_FALSE(db.gone());
    try {
        st.fetch();
        ADD_FAILURE() << "the row's text was read from an ended connection";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.connectionEnded()) << e.fullText().toStdString();
    }
    EXPECT_TRUE(db.gone());
    EXPECT_TRUE(db.endedBy(fb::Error(QStringLiteral("Cursor is not open"), {}, {}, 0)));
}

}  // namespace
