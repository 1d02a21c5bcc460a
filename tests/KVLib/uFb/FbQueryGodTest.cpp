/*
 * Checks who ends a transaction when queries and transactions are held by the scoped owners
 * AutoQuery and AutoTransaction. An owner that goes out of scope normally commits, and one that is
 * unwound by an exception rolls back. A query placed on a caller's transaction does neither and
 * leaves the outcome to that transaction. Rows inserted into INI, each case under its own section,
 * show the outcome through a count of committed rows. The last test covers reading fields from the
 * current row and from an empty result.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "IniRows.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "tests/support/TestDatabase.h"

namespace {

class FbQueryGodTest : public tolvtest::DbSuite {
protected:
    static int committedRows(const QString& section) { return tolvtest::committedIniRows(section); }
    // Executes without committing, so whether the row stays depends on whoever owns the query's
    // transaction.
    static void insertRow(fb::Query* q, const QString& section, const QString& name) {
        q->setSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values (:S, :N, 'x')"));
        q->setParam(QStringLiteral("S"), section);
        q->setParam(QStringLiteral("N"), name);
        q->execSql();
    }
};

TEST_F(FbQueryGodTest, OwnTransactionHasTheStandardParameters) {
    // The cast gives the null pointer a type to select the overload by. With no transaction
    // passed, the query creates and owns one.
    std::unique_ptr<fb::Query> q = udb::createQuery(static_cast<fb::Transaction*>(nullptr));
    ASSERT_TRUE(q->ownsTransaction());
    EXPECT_EQ(q->database(), TolvMain::getZarvelDb());
    EXPECT_EQ(q->transaction()->params(), udb::transactionParams(udb::TransactionKind::ReadCommittedNowait));
    EXPECT_NE(q->transaction(), TolvMain::getChangeTransact());
    EXPECT_FALSE(q->active());
    EXPECT_TRUE(q->sql().isEmpty());
}

TEST_F(FbQueryGodTest, QueryOwnerCommitsOnReleaseAndRollsBackOnError) {
    {
        ufb::AutoQuery q;
        insertRow(q.get(), QStringLiteral("AQ1"), QStringLiteral("a"));
        EXPECT_EQ(committedRows(QStringLiteral("AQ1")), 0);  // not visible before the release
    }
    EXPECT_EQ(committedRows(QStringLiteral("AQ1")), 1);

    try {
        ufb::AutoQuery q;
        insertRow(q.get(), QStringLiteral("AQ2"), QStringLiteral("a"));
        // Unwinding destroys q before the handler runs, so the rollback is already done when the
        // rows are counted.
        throw std::runtime_error("the payment failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(committedRows(QStringLiteral("AQ2")), 0);
}

TEST_F(FbQueryGodTest, QueryOnACallersTransactionLeavesItAlone) {
    ufb::AutoTransaction tr(TolvMain::getZarvelDb());
    {
        ufb::AutoQuery q(tr.get());
        EXPECT_FALSE(q->ownsTransaction());
        insertRow(q.get(), QStringLiteral("AQ3"), QStringLiteral("a"));
    }
    // Releasing the query must not end the caller's transaction: it is still active and its row is
    // still uncommitted.
    EXPECT_TRUE(tr->inTransaction());
    EXPECT_EQ(committedRows(QStringLiteral("AQ3")), 0);
    tr->rollback();
    EXPECT_EQ(committedRows(QStringLiteral("AQ3")), 0);
}

TEST_F(FbQueryGodTest, TransactionOwnerCommitsOnReleaseAndRollsBackOnError) {
    {
        ufb::AutoTransaction tr(TolvMain::getZarvelDb());
        // Declared after tr and so destroyed before it: the query is gone by the time the
        // transaction commits.
        ufb::AutoQuery q(tr.get());
        insertRow(q.get(), QStringLiteral("AT1"), QStringLiteral("a"));
    }
    EXPECT_EQ(committedRows(QStringLiteral("AT1")), 1);
    try {
        ufb::AutoTransaction tr(TolvMain::getZarvelDb());
        ufb::AutoQuery q(tr.get());
        insertRow(q.get(), QStringLiteral("AT2"), QStringLiteral("a"));
        throw std::runtime_error("fail");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(committedRows(QStringLiteral("AT2")), 0);
}

TEST_F(FbQueryGodTest, GetFieldsReadsTheCurrentRowAndRefusesAnEmptyResult) {
    // Each pass has its own query, which commits on release, so the select below can see the three
    // rows.
    for (const char* name : {"a", "b", "c"}) {
        ufb::AutoQuery q;
        insertRow(q.get(), QStringLiteral("GF"), QString::fromLatin1(name));
    }
    ufb::AutoQuery q(QStringLiteral("select NAME from INI where SECTION = 'GF' order by NAME"), nullptr);
    q->open();
    // open() already stands on the first row, "a", so one step leads to "b".
    q->next();
    EXPECT_EQ(q.getFields(QStringLiteral("NAME")).toText(), QStringLiteral("b"));

    ufb::AutoQuery empty(QStringLiteral("select NAME from INI where SECTION = 'NONE'"), nullptr);
    empty->open();
    try {
        empty.getFields(QStringLiteral("NAME"));
        FAIL();
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("AutoQuery::getFields() - query empty"));
    }
}

}  // namespace
