// The pieces of a money save: the savepoint, the open-receipt guard and the commit after the receipt.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include "ContractRows.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_fiscalRegister.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/LimboChild.h"
#include "tests/support/WaitLines.h"
#include "u_SaveStep.h"

using namespace contracttest;
using namespace TolvLogic;

namespace {

class SaveStepTest : public ContractSuite {
protected:
    static int branches(fb::Transaction* t) {
        return scalar(QStringLiteral("select count(*) as V from DIR_FILIAL where NAME = 'Точка'"), t).toInt();
    }
};

// A register that only counts its cancels, failing them when told.
struct CancelRegister : KassRegister::FRMariya {
    int cancels = 0;
    bool fail = false;
    void cancelCheck() override {
        ++cancels;
        if (fail) throw core::Exception(QStringLiteral("cancel refused"));
    }
};

QStringList& warnings() {
    static QStringList all;
    return all;
}

void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warnings() << text;
}

TEST_F(SaveStepTest, ASavepointGoesBackUnlessKept) {
    auto t = udb::createTransaction(&testDb().db());
    t->start();
    newBranch(901, QStringLiteral("Точка"), false, t.get());  // the dialog's own row, before the save
    {
        Savepoint point(t.get());
        newBranch(902, QStringLiteral("Точка"), false, t.get());
        EXPECT_EQ(branches(t.get()), 2);
    }
    EXPECT_EQ(branches(t.get()), 1) << "left without keeping: back to the point";
    {
        Savepoint point(t.get());
        newBranch(903, QStringLiteral("Точка"), false, t.get());
        EXPECT_TRUE(point.rollback());
        EXPECT_EQ(branches(t.get()), 1);
    }
    {
        Savepoint point(t.get());
        newBranch(904, QStringLiteral("Точка"), false, t.get());
        point.keep();
    }
    EXPECT_EQ(branches(t.get()), 2);
    {
        Savepoint point(t.get());
        t->rollback();
        EXPECT_FALSE(point.rollback()) << "the transaction had ended: nothing of the dialog's is left";
    }
    EXPECT_EQ(branches(nullptr), 0);
}

TEST_F(SaveStepTest, AnOpenReceiptIsCancelledUnlessClosedAndAFailedCancelIsLogged) {
    CancelRegister fr;
    { OpenReceipt receipt(fr); }
    EXPECT_EQ(fr.cancels, 1);
    {
        OpenReceipt receipt(fr);
        receipt.close();
        EXPECT_TRUE(receipt.closed());
    }
    EXPECT_EQ(fr.cancels, 1);
    fr.fail = true;
    warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    try {
        OpenReceipt receipt(fr);
        throw core::Exception(QStringLiteral("the first error"));
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("the first error")) << "the cancel's failure hides nothing";
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(fr.cancels, 2);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("cancel refused"))) << warnings()[0].toStdString();
}

TEST_F(SaveStepTest, ACommitFailingAfterAClosedReceiptSaysSo) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        // A transaction that has ended fails its commit.
        auto t = udb::createTransaction(&testDb().db());
        t->start();
        t->commit();
        bool raised = false;
        try {
            commitAfterReceipt(*t, closed, QStringLiteral("чек: "));
        } catch (const ReceiptWithoutSave& e) {
            raised = true;
            EXPECT_TRUE(closed);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("чек: "))) << e.message().toStdString();
        } catch (const core::Exception& e) {
            raised = true;
            EXPECT_FALSE(closed);
            EXPECT_FALSE(e.message().startsWith(QStringLiteral("чек: ")));
        }
        EXPECT_TRUE(raised);
    }
}

// The end of a save: a throw and a save that wrote nothing go back to the point and leave the phase;
// a written save keeps its rows and is marked saved; a throw the dialog answers becomes its result.
TEST_F(SaveStepTest, TheEndOfASaveGoesBackOnAThrowOrNothingWrittenAndKeepsAWrite) {
    enum class Result { Saved, NotWritten };
    enum class Outcome { Throws, Answered, NothingWritten, Written };
    struct Case {
        const char* name;
        Outcome outcome;
        bool raised;
        Result result;
        bool backCalled;
        EditorPhase phase;
        int rows;
    };
    const Case cases[] = {
        {.name = "a throw passed on",
         .outcome = Outcome::Throws,
         .raised = true,
         .result = Result::NotWritten,
         .backCalled = true,
         .phase = EditorPhase::Editing,
         .rows = 1},
        {.name = "a throw answered by the dialog",
         .outcome = Outcome::Answered,
         .raised = false,
         .result = Result::NotWritten,
         .backCalled = true,
         .phase = EditorPhase::Editing,
         .rows = 1},
        {.name = "nothing written",
         .outcome = Outcome::NothingWritten,
         .raised = false,
         .result = Result::NotWritten,
         .backCalled = true,
         .phase = EditorPhase::Editing,
         .rows = 1},
        {.name = "written",
         .outcome = Outcome::Written,
         .raised = false,
         .result = Result::Saved,
         .backCalled = false,
         .phase = EditorPhase::Saved,
         .rows = 2},
    };
    int code = 910;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = udb::createTransaction(&testDb().db());
        t->start();
        newBranch(++code, QStringLiteral("Точка"), false, t.get());  // the dialog's own row
        EditorPhase phase = EditorPhase::Editing;
        bool backCalled = false;
        const auto write = [&] {
            // The save's row is written in every case: only the end decides whether it stays.
            newBranch(++code, QStringLiteral("Точка"), false, t.get());
            if (c.outcome == Outcome::Throws || c.outcome == Outcome::Answered)
                throw ContractChanged(QStringLiteral("изменён"));
            return c.outcome == Outcome::Written ? Result::Saved : Result::NotWritten;
        };
        const auto back = [&](Savepoint& point) {
            backCalled = true;
            EXPECT_TRUE(point.rollback());
        };
        bool raised = false;
        Result result = Result::NotWritten;
        try {
            if (c.outcome == Outcome::Answered) {
                result = writeAtSavepoint<Result>(t.get(), phase, write, back, [](std::exception_ptr e) {
                    try {
                        std::rethrow_exception(e);
                    } catch (const ContractChanged&) {
                        return Result::NotWritten;
                    }
                });
            } else {
                result = writeAtSavepoint<Result>(t.get(), phase, write, back);
            }
        } catch (const ContractChanged& e) {
            raised = true;
            EXPECT_EQ(e.message(), QStringLiteral("изменён"));
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(backCalled, c.backCalled);
        EXPECT_EQ(phase, c.phase);
        EXPECT_EQ(branches(t.get()), c.rows);
        // Only the end of the transaction is the dialog's: the point was kept or gone back to.
        EXPECT_TRUE(t->inTransaction());
        t->rollback();
    }
}

// A wait for a row another transaction holds ends in words within the limit set, however long each
// attempt takes (through a server every one is a round trip), and shows what it waits for from its first
// busy attempt on; an attempt that is not busy ends it at once, and the line goes with it. Told by the
// attempts and by the moments they ended, as this test saw them, never by a share of the clock that a busy
// computer may not give.
TEST_F(SaveStepTest, AWaitShowsAtOnceAndEndsWithinItsLimitWhateverTheAttemptsCost) {
    tolvtest::WaitLines waits;
    constexpr int kLimitMs = 300;
    setDayLockWait(kLimitMs);
    const auto restore = qScopeGuard([] { setDayLockWait(10000); });
    const fb::Error held(QStringLiteral("lock conflict"), QStringLiteral("lock conflict"),
                         {fb::gds::Deadlock, fb::gds::UpdateConflict, fb::gds::ConcurrentTransaction}, -913);
    std::vector<qint64> ended;  // when each attempt ended, on this test's clock, started before the wait's
    constexpr int kAttemptMs = 40;
    QElapsedTimer clock;
    clock.start();
    try {
        retryWhileBusy(
            [&]() -> bool {
                QThread::msleep(kAttemptMs);
                ended.push_back(clock.elapsed());
                throw held;
            },
            QStringLiteral("зайнято"), QStringLiteral("очікування"));
        ADD_FAILURE() << "the wait did not end";
    } catch (const ContractBusy& e) {
        EXPECT_EQ(e.message(), QStringLiteral("зайнято"));
    }
    // The last attempt ended past the limit, and no attempt came after it; each takes its 40 ms at least,
    // so the limit lets in no more than fit in it and one over it, where counting only the pauses between
    // them let in seventeen (nine times the limit).
    ASSERT_FALSE(ended.empty());
    EXPECT_GE(ended.back(), kLimitMs);
    EXPECT_LE(static_cast<int>(ended.size()), kLimitMs / kAttemptMs + 1);
    // The line shows from the first busy attempt that the limit let be followed by another.
    EXPECT_EQ(waits.lines, ended.size() > 1 ? QStringList{QStringLiteral("очікування")} : QStringList());
    EXPECT_EQ(waits.hidden, ended.size() > 1 ? 1 : 0);

    // Busy twice, then through: within a limit of minutes, the attempts are made until one goes through.
    setDayLockWait(300000);
    waits.lines.clear();
    waits.hidden = 0;
    int attempts = 0;
    retryWhileBusy(
        [&] {
            if (++attempts < 3) throw held;
            return true;
        },
        QStringLiteral("зайнято"), QStringLiteral("очікування"));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(waits.lines.size(), 1);
    EXPECT_EQ(waits.hidden, 1);
    // Another failure is no wait: it passes on at once.
    waits.lines.clear();
    EXPECT_THROW(retryWhileBusy(
                     []() -> bool {
                         throw fb::Error(QStringLiteral("x"), QStringLiteral("x"), {fb::gds::NotValid}, 0);
                     },
                     QStringLiteral("зайнято"), QStringLiteral("очікування")),
                 fb::Error);
    EXPECT_TRUE(waits.lines.isEmpty());
}

// A client of the cashier's own that took a day and prepared its transaction (the first phase of a
// two-phase commit), then went: the prepared transaction stays in limbo, holding the day, until the
// database's owner ends it. The child process does that and ends without its engine's shutdown.
TEST(SaveStepLimboChild, DISABLED_TakesTheDayPreparesAndGoes) {
    fb::Database db(qEnvironmentVariable("TOLV_TEST_LIMBO_DB"));
    db.open();
    fb::Transaction t(&db);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    fb::Statement take(&t);
    take.setSql(QStringLiteral("execute procedure AGENT_TAKE_CASH_DAY(null, current_date)"));
    take.execute();
    take.close();
    tolvtest::prepareAndGo(t);
}

// A save that meets a day held by a transaction in limbo says so at once, in the user's words, naming the
// transaction its owner ends (gfix -list shows it by that number): no wait frees such a day.
TEST(SaveStepLimboTest, ADayATransactionInLimboHoldsIsToldAtOnce) {
    tolvtest::TestDatabase fresh;
    fresh.db().close();
    const QString prepared = tolvtest::leaveInLimbo("SaveStepLimboChild.DISABLED_TakesTheDayPreparesAndGoes",
                                                    {{QStringLiteral("TOLV_TEST_LIMBO_DB"), fresh.path()}});
    ASSERT_FALSE(prepared.isEmpty());
    fresh.db().open();
    tolvtest::WaitLines waits;
    // A limit of minutes: a day held in limbo is told without waiting, however busy the computer.
    setDayLockWait(300000);
    const auto restore = qScopeGuard([] { setDayLockWait(10000); });
    QElapsedTimer clock;
    clock.start();
    fb::Transaction t(&fresh.db());
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    try {
        takeCashDays(t, BranchKey(), {core::DateTime::today()});
        ADD_FAILURE() << "a day held in limbo was taken";
    } catch (const ContractBusy& e) {
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("незавершённая транзакция %1 прежнего подключения").arg(prepared)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("завершив транзакцию %1 (gfix -list)").arg(prepared)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("владелец базы данных")))
            << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), dayLockWait());
    EXPECT_TRUE(waits.lines.isEmpty());
    t.rollback();
}

}  // namespace
