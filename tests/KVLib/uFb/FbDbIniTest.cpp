/*
 * Checks reads and writes of settings in the INI table, together with the in-process cache in
 * front of it. A read that finds no row caches the caller's default, a write shows up in the cache
 * at once, and a rollback of the caller's transaction drops what was cached under it. The tests
 * therefore empty the cache whenever they want to see what the database itself holds. Each test
 * keeps to its own section, T1 to T5, so rows written by one cannot disturb another.
 */
#include <gtest/gtest.h>

#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/core/Formats.h"
#include "tests/support/TestDatabase.h"

using core::Variant;

namespace {

class FbDbIniTest : public tolvtest::DbSuite {
protected:
    // The cache outlives a single test, so without this a read could be answered from what an
    // earlier test left there.
    void SetUp() override { udb::dbIniDropCache(); }
    // Counts straight from the table, past the cache, so a duplicate row cannot hide behind a
    // cached value.
    static int rows(const QString& section, const QString& name) {
        ufb::AutoQuery q(QStringLiteral("select count(*) as N from INI where SECTION = :S and NAME = :N"),
                         nullptr);
        q->setParam(QStringLiteral("S"), section);
        q->setParam(QStringLiteral("N"), name);
        q->open();
        return q.getFields(QStringLiteral("N")).toInt();
    }
};

TEST_F(FbDbIniTest, DefaultsAreCachedUntilDropped) {
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T1"), QStringLiteral("missing"), 1), 1);
    // The default 1 of the first read was cached, so the 0 passed here is ignored until the entry
    // is dropped.
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T1"), QStringLiteral("missing"), 0), 1);
    udb::dbIniDropCache(QStringLiteral("T1"), QStringLiteral("missing"));
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T1"), QStringLiteral("missing"), 0), 0);
    // Without a name the drop covers the section, so the cached 0 goes and the new default 5 is
    // returned.
    udb::dbIniDropCache(QStringLiteral("T1"));
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T1"), QStringLiteral("missing"), 5), 5);
}

TEST_F(FbDbIniTest, WritesStoreTextsThatReadTheSameInAFreshProcess) {
    struct Case {
        const char* name;
        Variant written;
        const char16_t* stored;
    };
    const Case cases[] = {
        {"flag", Variant(true), u"1"},
        {"percent", Variant(20.5), u"20.5"},
        {"date", Variant(core::DateTime::encode(2009, 5, 25)), u"25.05.2009"},
        {"м'ясо", Variant(QStringLiteral("Дем'яненко")), u"Дем'яненко"},
    };
    // With a comma as the process separator, 20.5 must still be stored with a point.
    core::ScopedDecimalSeparator comma(u',');
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        udb::dbIniWrite(QStringLiteral("T2"), name, c.written);
        const QString inThisProcess = udb::dbIniReadString(QStringLiteral("T2"), name, QString());
        udb::dbIniDropCache();  // as a fresh process would read it
        EXPECT_EQ(udb::dbIniReadString(QStringLiteral("T2"), name, QString()), QString::fromUtf16(c.stored));
        EXPECT_EQ(inThisProcess, QString::fromUtf16(c.stored));
    }
    EXPECT_TRUE(udb::dbIniReadBool(QStringLiteral("T2"), QStringLiteral("flag"), false));
    EXPECT_DOUBLE_EQ(udb::dbIniReadFloat(QStringLiteral("T2"), QStringLiteral("percent"), 0), 20.5);
    EXPECT_EQ(core::formats().decimalSeparator, u',');
}

TEST_F(FbDbIniTest, TypedReadsFallBackOnTheDefault) {
    udb::dbIniWrite(QStringLiteral("T3"), QStringLiteral("text"), QStringLiteral("abc"));
    udb::dbIniWrite(QStringLiteral("T3"), QStringLiteral("twelve"), QStringLiteral("12"));
    udb::dbIniDropCache();
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T3"), QStringLiteral("text"), 7), 7);
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T3"), QStringLiteral("twelve"), 7), 12);
    EXPECT_DOUBLE_EQ(udb::dbIniReadFloat(QStringLiteral("T3"), QStringLiteral("text"), 1.5), 1.5);
    // "abc" is no boolean. Trying both defaults shows that the result follows the caller and is
    // not a fixed value.
    EXPECT_TRUE(udb::dbIniReadBool(QStringLiteral("T3"), QStringLiteral("text"), true));
    EXPECT_FALSE(udb::dbIniReadBool(QStringLiteral("T3"), QStringLiteral("text"), false));
}

TEST_F(FbDbIniTest, InsertThenUpdateOneRow) {
    udb::dbIniWrite(QStringLiteral("T4"), QStringLiteral("n"), 1);
    udb::dbIniWrite(QStringLiteral("T4"), QStringLiteral("n"), 2);
    EXPECT_EQ(rows(QStringLiteral("T4"), QStringLiteral("n")), 1);
    udb::dbIniDropCache();
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T4"), QStringLiteral("n"), 0), 2);
}

TEST_F(FbDbIniTest, CallersRollbackDropsTheCachedValue) {
    udb::dbIniWrite(QStringLiteral("T5"), QStringLiteral("n"), 1);
    {
        ufb::AutoTransaction tr(TolvMain::getZarvelDb());
        udb::dbIniWrite(QStringLiteral("T5"), QStringLiteral("n"), 2, tr.get());
        udb::dbIniWrite(QStringLiteral("T5"), QStringLiteral("new"), 3, tr.get());
        udb::dbIniWrite(QStringLiteral("T5"), QStringLiteral("new"), 4, tr.get());  // its own row, updated
        // This read is given no transaction, yet it returns the uncommitted 2, because the write
        // already put it in the cache.
        EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T5"), QStringLiteral("n"), 0), 2);
        tr->rollback();
    }
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T5"), QStringLiteral("n"), 0), 1);
    // The row was inserted inside the rolled back transaction, so neither the 3 nor the 4 survives
    // and the default is returned.
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T5"), QStringLiteral("new"), 0), 0);
    {
        ufb::AutoTransaction tr(TolvMain::getZarvelDb());
        udb::dbIniWrite(QStringLiteral("T5"), QStringLiteral("n"), 5, tr.get());
        tr->commit();
        // The commit ended the transaction, so it is started again to give the rollback something
        // to end.
        tr->start();
        tr->rollback();  // a later rollback leaves the committed value alone
    }
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("T5"), QStringLiteral("n"), 0), 5);
}

}  // namespace
