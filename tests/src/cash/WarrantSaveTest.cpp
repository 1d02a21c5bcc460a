// The manual cash order's save without its window: one transaction, the counter taken with the order,
// a second workstation on the counter or on the order, and a failure at each step.

#include <gtest/gtest.h>

#include <memory>

#include "CashCalc.h"
#include "CashRows.h"
#include "PenaltyWarrants.h"
#include "WarrantSave.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"

using namespace contracttest;
using namespace cashtest;
using TolvLogic::BranchKey;
using TolvLogic::CashOrderKind;
using TolvLogic::WarrantChanged;
using TolvLogic::WarrantInfo;
using TolvLogic::WarrantInput;
using TolvLogic::WarrantNumberTaken;
using TolvLogic::WarrantSave;
using tolvtest::errorText;

namespace {

class WarrantSaveTest : public ContractSuite {
protected:
    void SetUp() override {
        settings_ = std::make_unique<OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        static int code = 700;
        branch = newBranch(++code, QStringLiteral("Каса"), false);
        setCounters(branch, 23, 9);
    }
    void TearDown() override {
        settings_.reset();
        ContractSuite::TearDown();
    }
    WarrantInput input(const QString& number, CashOrderKind kind = CashOrderKind::Receipt,
                       qint64 sum = 10000) const {
        return {.date = d24(14, 3),
                .number = number,
                .kind = kind,
                .sum = sum,
                .account = QStringLiteral("301"),
                .subject = QStringLiteral("Іванов"),
                .foundation = QStringLiteral("Внесок"),
                .addition = QString(),
                .identification = QStringLiteral("Паспорт")};
    }
    QStringList stored() const { return storedOrders(branch); }
    // Another workstation's transaction, started.
    static std::unique_ptr<fb::Transaction> workstation() {
        auto t = udb::createTransaction(&testDb().db());
        t->setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        t->start();
        return t;
    }
    std::unique_ptr<OwnSettingsFile> settings_;
    int branch = 0;
};

// The counter moves with the order only for its own number; the identity text is an expense's alone.
TEST_F(WarrantSaveTest, ANewOrderTakesTheCounterOnlyForItsOwnNumber) {
    struct Row {
        const char* name;
        CashOrderKind kind;
        bool proposed;      // the number typed is the one the counter proposed
        QString typed;      // otherwise
        QString storedRow;  // the order as stored
        QString countersAfter;
    };
    const Row rows[] = {
        {.name = "receipt, proposed",
         .kind = CashOrderKind::Receipt,
         .proposed = true,
         .storedRow = QStringLiteral("23|0|10000|"),
         .countersAfter = QStringLiteral("24 / 9")},
        {.name = "expense, proposed",
         .kind = CashOrderKind::Expense,
         .proposed = true,
         .storedRow = QStringLiteral("9|1|10000|Паспорт"),
         .countersAfter = QStringLiteral("23 / 10")},
        {.name = "receipt, typed",
         .kind = CashOrderKind::Receipt,
         .proposed = false,
         .typed = QStringLiteral("23/1"),
         .storedRow = QStringLiteral("23/1|0|10000|"),
         .countersAfter = QStringLiteral("23 / 9")},
        {.name = "receipt, zero in front",
         .kind = CashOrderKind::Receipt,
         .proposed = false,
         .typed = QStringLiteral("023"),
         .storedRow = QStringLiteral("023|0|10000|"),
         .countersAfter = QStringLiteral("23 / 9")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setCounters(branch, 23, 9);
        udb::execSql(QStringLiteral("delete from WARRANTES where ID_FILIAL = %1").arg(branch));
        WarrantSave save{BranchKey(branch)};
        const int proposal = save.proposedNumber(r.kind);
        save.save(input(r.proposed ? QString::number(proposal) : r.typed, r.kind));
        EXPECT_EQ(stored(), QStringList{r.storedRow});
        EXPECT_EQ(counters(branch), r.countersAfter);
    }
}

// Two workstations proposed the same number: the second save is refused whole and names the next one.
TEST_F(WarrantSaveTest, ANumberTakenOnAnotherWorkstationIsRefused) {
    WarrantSave first{BranchKey(branch)};
    WarrantSave second{BranchKey(branch)};
    ASSERT_EQ(first.proposedNumber(CashOrderKind::Receipt), 23);
    ASSERT_EQ(second.proposedNumber(CashOrderKind::Receipt), 23);
    first.save(input(QStringLiteral("23")));
    const QString refused = errorText([&] {
        try {
            second.save(input(QStringLiteral("23"), CashOrderKind::Receipt, 500));
        } catch (const WarrantNumberTaken&) {
            throw;
        } catch (...) {
            ADD_FAILURE() << "not the number's refusal";
            throw;
        }
    });
    EXPECT_TRUE(refused.contains(QStringLiteral("23")) && refused.contains(QStringLiteral("24")))
        << refused.toStdString();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("23|0|10000|")});
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 9"));
    EXPECT_EQ(second.order().GetField(WarrantInfo::wID).toInt(), -1) << "still new: it may be saved again";
    // Saved again with the number now proposed.
    second.save(
        input(QString::number(second.proposedNumber(CashOrderKind::Receipt)), CashOrderKind::Receipt, 500));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("23|0|10000|"), QStringLiteral("24|0|500|")}));
    EXPECT_EQ(counters(branch), QStringLiteral("25 / 9"));
}

// The counter's own number at its top gives no next one: the order is refused in words that say who mends
// the counter and where (never that another workstation took the number), nothing is stored and the
// counter stands; a number typed otherwise is the cashier's own and is saved.
TEST_F(WarrantSaveTest, AManualOrderAtTheCountersTopIsToldWhoMendsIt) {
    constexpr int kTop = 2147483646;
    setCounters(branch, kTop, 9);
    WarrantSave save{BranchKey(branch)};
    ASSERT_EQ(save.proposedNumber(CashOrderKind::Receipt), kTop);
    const QString refused = errorText([&] { save.save(input(QString::number(kTop))); });
    EXPECT_TRUE(refused.contains(QString::number(kTop))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("Исправить счётчик может менеджер в справочнике филиалов")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("другом рабочем месте"))) << refused.toStdString();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(counters(branch), QStringLiteral("%1 / 9").arg(kTop));
    EXPECT_EQ(save.order().GetField(WarrantInfo::wID).toInt(), -1) << "still new";
    save.save(input(QStringLiteral("Р-1")));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("Р-1|0|10000|")});
}

// A counter or an order another workstation's save holds: nothing is written, and the same input is
// saved once that save is over.
TEST_F(WarrantSaveTest, ARowHeldElsewhereWritesNothingAndTheRetryStores) {
    const int existing = newOrder(Order{.date = d24(14, 3), .filialId = branch, .sum = 700});
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "a correction, the order held" : "a new order, the counter held");
        const QStringList before = stored();
        WarrantSave save{BranchKey(branch)};
        if (editing) ASSERT_TRUE(save.load(existing));
        const QString number =
            editing ? QStringLiteral("1а") : QString::number(save.proposedNumber(CashOrderKind::Receipt));
        auto other = workstation();
        udb::execSql(editing
                         ? QStringLiteral("update WARRANTES set W_SUM = W_SUM where ID = %1").arg(existing)
                         : QStringLiteral("update DIR_FILIAL set NAME = NAME where ID = %1").arg(branch),
                     other.get());
        const QString busy = errorText([&] { save.save(input(number)); });
        EXPECT_TRUE(busy.contains(QStringLiteral("на другом рабочем месте"))) << busy.toStdString();
        EXPECT_EQ(stored(), before);
        other->rollback();
        save.save(input(number));
        EXPECT_EQ(stored().size(), editing ? before.size() : before.size() + 1);
        EXPECT_TRUE(stored().contains(number + QStringLiteral("|0|10000|")));
    }
}

// A correction stands on the order as the dialog read it: changed or deleted since, it is refused.
TEST_F(WarrantSaveTest, ACorrectionOfAnOrderChangedOrDeletedElsewhereIsRefused) {
    struct Row {
        const char* name;
        const char* elsewhere;
    };
    const Row rows[] = {
        {.name = "sum changed", .elsewhere = "update WARRANTES set W_SUM = 800 where ID = %1"},
        {.name = "ground changed", .elsewhere = "update WARRANTES set FOUNDATION = 'Видача' where ID = %1"},
        {.name = "deleted", .elsewhere = "delete from WARRANTES where ID = %1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int id = newOrder(Order{.date = d24(14, 3), .filialId = branch, .sum = 700});
        WarrantSave save{BranchKey(branch)};
        ASSERT_TRUE(save.load(id));
        udb::execSql(QString::fromUtf8(r.elsewhere).arg(id));
        const QStringList before = stored();
        bool refused = false;
        try {
            save.save(input(QStringLiteral("1б")));
        } catch (const WarrantChanged&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(stored(), before);
    }
    // Read again, the correction goes through.
    const int id = newOrder(Order{.date = d24(14, 3), .filialId = branch, .sum = 700});
    WarrantSave save{BranchKey(branch)};
    ASSERT_TRUE(save.load(id));
    save.save(input(QStringLiteral("1в"), CashOrderKind::Receipt, 900));
    EXPECT_TRUE(stored().contains(QStringLiteral("1в|0|900|")));
    EXPECT_EQ(counters(branch), QStringLiteral("23 / 9"));
}

// The insert failing after the counter moved: the counter goes back with it, the order stays new.
TEST_F(WarrantSaveTest, AFailedInsertLeavesTheCounterAndTheOrderAsTheyWere) {
    udb::execSql(QStringLiteral("create exception E_TEST_ORDER 'order refused'"));
    udb::execSql(QStringLiteral(
        "create trigger T_TEST_ORDER for WARRANTES before insert as begin exception E_TEST_ORDER; end"));
    WarrantSave save{BranchKey(branch)};
    const QString number = QString::number(save.proposedNumber(CashOrderKind::Receipt));
    EXPECT_TRUE(errorText([&] { save.save(input(number)); }).contains(QStringLiteral("order refused")));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(counters(branch), QStringLiteral("23 / 9"));
    EXPECT_EQ(save.order().GetField(WarrantInfo::wID).toInt(), -1);
    udb::execSql(QStringLiteral("drop trigger T_TEST_ORDER"));
    udb::execSql(QStringLiteral("drop exception E_TEST_ORDER"));
    save.save(input(number));
    EXPECT_EQ(stored(), QStringList{QStringLiteral("23|0|10000|")});
    EXPECT_EQ(counters(branch), QStringLiteral("24 / 9"));
}

}  // namespace
