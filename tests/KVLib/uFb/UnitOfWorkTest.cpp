/*
 * Checks how a scope object bounds a database transaction: its writes last only after an explicit
 * commit, a transaction joined from a caller is left for that caller to end, and a kept one is
 * emptied of leftovers before new work. Two helpers run a function inside such a scope and pass on
 * its value or its exception. The tests insert rows into INI and then count what was committed,
 * each under section names of its own, so that the counts do not mix.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "IniRows.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "tests/support/TestDatabase.h"

namespace {

class UnitOfWorkTest : public tolvtest::DbSuite {
protected:
    static int committedRows(const QString& section) { return tolvtest::committedIniRows(section); }
    // Writes inside the given transaction and neither starts nor ends it, so whether the row lasts
    // depends on the caller alone.
    static void insertRow(fb::Transaction* t, const QString& section) {
        ufb::AutoQuery q(QStringLiteral("insert into INI (SECTION, NAME, VAL) values (:S, 'n', 'x')"), t);
        q->setParam(QStringLiteral("S"), section);
        q->execSql();
    }
};

TEST_F(UnitOfWorkTest, KindsCarryTheirParameters) {
    const QStringList readCommitted = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                       QStringLiteral("nowait")};
    EXPECT_EQ(udb::transactionParams(udb::TransactionKind::ReadCommittedNowait), readCommitted);
    EXPECT_EQ(udb::transactionParams(udb::TransactionKind::ReadOnly),
              readCommitted + QStringList{QStringLiteral("read")});
    // With no database given, the unit takes the one from getZarvelDb, and its transaction is
    // already running once the constructor returns.
    ufb::UnitOfWork unit(nullptr, udb::TransactionKind::ReadOnly);
    EXPECT_EQ(unit->defaultDatabase(), TolvMain::getZarvelDb());
    EXPECT_TRUE(unit->inTransaction());
    EXPECT_THROW(insertRow(unit.get(), QStringLiteral("UW0")), std::exception);
}

// A snapshot reads the database as it was when it started, whatever is committed meanwhile, and writes
// nothing; the read committed kind sees each statement's latest.
TEST_F(UnitOfWorkTest, ASnapshotReadsOneMoment) {
    struct Case {
        const char* name;
        udb::TransactionKind kind;
        bool seesLaterCommit;
    };
    const Case cases[] = {
        {.name = "read only", .kind = udb::TransactionKind::ReadOnly, .seesLaterCommit = true},
        {.name = "snapshot", .kind = udb::TransactionKind::ReadOnlySnapshot, .seesLaterCommit = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section differs per case ("UWS_read onl" and "UWS_snapshot"), because the row
        // committed in the first pass would spoil the zero expected at the start of the second.
        const QString section = QStringLiteral("UWS_") + QString::fromLatin1(c.name).left(8);
        ufb::UnitOfWork reading(TolvMain::getZarvelDb(), c.kind);
        // Each call runs a new query in the same reading transaction, so a changed count can come
        // from the isolation alone and not from a kept result.
        const auto rows = [&] {
            ufb::AutoQuery q(QStringLiteral("select count(*) as N from INI where SECTION = :S"),
                             reading.get());
            q->setParam(QStringLiteral("S"), section);
            q->open();
            return q.getFields(QStringLiteral("N")).toInt();
        };
        EXPECT_EQ(rows(), 0);
        // The row is committed by a separate transaction while the reading one stays open.
        ufb::inOwnTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait,
                              [&](fb::Transaction* t) { insertRow(t, section); });
        EXPECT_EQ(committedRows(section), 1);
        EXPECT_EQ(rows(), c.seesLaterCommit ? 1 : 0);
        // Neither kind lets a write through, whichever rows it sees.
        EXPECT_THROW(insertRow(reading.get(), section), std::exception);
    }
}

// Each way a scope can end, and what a fresh reader sees after it.
TEST_F(UnitOfWorkTest, OnlyAnExplicitCommitKeepsTheWrites) {
    struct Case {
        const char* name;
        bool commit;
        bool fail;
        int rows;
    };
    const Case cases[] = {
        {.name = "committed", .commit = true, .fail = false, .rows = 1},
        {.name = "left uncommitted", .commit = false, .fail = false, .rows = 0},
        {.name = "failed before the commit", .commit = true, .fail = true, .rows = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cutting to eight characters keeps the sections apart: "committe", "left unc" and "failed
        // b".
        const QString section = QStringLiteral("UW_") + QString::fromLatin1(c.name).left(8);
        try {
            // The unit lives inside the try block, so its destructor has ended the transaction
            // before the rows are counted below.
            ufb::UnitOfWork unit(TolvMain::getZarvelDb());
            insertRow(unit.get(), section);
            if (c.fail) throw std::runtime_error("the step failed");
            if (c.commit) unit.commit();
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(committedRows(section), c.rows);
    }
}

TEST_F(UnitOfWorkTest, AJoinedTransactionIsLeftToTheCaller) {
    ufb::AutoTransaction caller(TolvMain::getZarvelDb());
    caller->start();
    {
        // The caller's transaction is already running, so the unit joins it and ends() is false.
        // Its commit then leaves the transaction open and the row unseen by others until the
        // caller commits.
        ufb::UnitOfWork unit(caller.get(), TolvMain::getZarvelDb());
        EXPECT_FALSE(unit.ends());
        insertRow(unit.get(), QStringLiteral("UWJ"));
        unit.commit();
    }
    EXPECT_TRUE(caller->inTransaction());
    EXPECT_EQ(committedRows(QStringLiteral("UWJ")), 0);
    caller->commit();
    EXPECT_EQ(committedRows(QStringLiteral("UWJ")), 1);
}

TEST_F(UnitOfWorkTest, AKeptTransactionStartsCleanOnEachAttempt) {
    fb::Transaction kept;
    udb::initTransaction(kept, nullptr, udb::TransactionKind::ReadCommittedNowait);
    kept.start();
    // This row is still uncommitted when the unit takes the transaction over. The unit has to
    // throw it away first, or its own commit would store UWK1 along with UWK2.
    insertRow(&kept, QStringLiteral("UWK1"));  // a failed earlier attempt's leftovers
    {
        ufb::UnitOfWork unit(kept);
        insertRow(&kept, QStringLiteral("UWK2"));
        unit.commit();
    }
    EXPECT_EQ(committedRows(QStringLiteral("UWK1")), 0);
    EXPECT_EQ(committedRows(QStringLiteral("UWK2")), 1);
    // The object outlives the unit, but its transaction has ended with the commit and has to be
    // started again before further use.
    EXPECT_FALSE(kept.inTransaction());
}

TEST_F(UnitOfWorkTest, TheHelpersCommitOwnWorkAndHandBackItsValue) {
    // The function's return value comes back after the commit, so a caller can use the 7 knowing
    // that the row is stored.
    const int id = ufb::inOwnTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait,
                                         [](fb::Transaction* t) {
                                             insertRow(t, QStringLiteral("UWH"));
                                             return 7;
                                         });
    EXPECT_EQ(id, 7);
    EXPECT_EQ(committedRows(QStringLiteral("UWH")), 1);
    // With no transaction to join, the helper opens its own on the given database. The exception
    // reaches the caller with its type unchanged, and the row is not kept.
    EXPECT_THROW(ufb::inTransaction(nullptr, TolvMain::getZarvelDb(),
                                    [](fb::Transaction* t) {
                                        insertRow(t, QStringLiteral("UWF"));
                                        throw std::runtime_error("the step failed");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(committedRows(QStringLiteral("UWF")), 0);
}

}  // namespace
