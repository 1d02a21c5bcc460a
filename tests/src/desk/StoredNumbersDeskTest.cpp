// The contract editor on rows an earlier build stored with numbers their columns now refuse: a stored
// contract whose item count is below zero, and new contracts on a branch whose counters hold -1.

#include <gtest/gtest.h>

#include "tests/src/desk/EditorRows.h"
#include "tests/support/ErrorText.h"
#include "u_filials.h"

using namespace desktest;
using namespace TolvLogic;
using Refusal = data::ConversionError::Refusal;

namespace {

class StoredNumbersDeskTest : public EditorSuite {
protected:
    void TearDown() override {
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = 1, WNT_RECEIPT_NUM_AUTOINC = 1, "
                           "WNT_EXPENSE_NUM_AUTOINC = 1, REG_RECEIPT_NUM_AUTOINC = 1, "
                           "REG_EXPENSE_NUM_AUTOINC = 1, ACT_AUTOINC = 1 where ID = %1")
                .arg(branch));
        EditorSuite::TearDown();
    }
    void setCounter(const char* counter, int value) const {
        udb::execSql(QStringLiteral("update DIR_FILIAL set %1 = %2 where ID = %3")
                         .arg(QString::fromLatin1(counter))
                         .arg(value)
                         .arg(branch));
    }
};

// The editor opens the contract with the item as stored; the manager's save refuses it naming the items'
// column, writing nothing, and stores the contract once the count is mended.
TEST_F(StoredNumbersDeskTest, AStoredContractWhoseItemCountIsBelowZeroOpensAndSavesOnceMended) {
    const int contract = storedLaptopContract(QStringLiteral("5.24.8"), -1);
    auto e = editor();
    e->loadContract(contract, kStart);
    data::Dataset& items = *e->contract()->getSubjects()->getDataSet();
    ASSERT_EQ(items.recordCount(), 1);
    EXPECT_EQ(items.fieldByName(QStringLiteral("ITEMS_COUNT")).displayText(), QStringLiteral("-1"));
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_TRUE(e->confirmForcedEdit());
    e->setNote(QStringLiteral("змінено"));

    const QString before = contractTables();
    try {
        e->save();
        ADD_FAILURE() << "saved";
    } catch (const data::ConversionError& refused) {
        EXPECT_EQ(refused.label(), QStringLiteral("Предметов"));
        EXPECT_EQ(refused.refusal(), Refusal::Negative);
        EXPECT_EQ(refused.text(), QStringLiteral("-1"));
    }
    EXPECT_EQ(contractTables(), before);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'змінено'")), 0);

    items.edit();
    items.fieldByName(QStringLiteral("ITEMS_COUNT")).setTypedText(QStringLiteral("1"));
    items.post();
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'змінено'")), 1);
    EXPECT_EQ(count(QStringLiteral("SUBJECTS where ID_CONTRACT = %1 and ITEMS_COUNT = 1").arg(contract)), 1);
}

// A new contract takes its number from the branch's contract counter and its loan's cash order, the first
// of its day, from the expense order counter; a counter it does not use is neither read nor written, whatever
// it holds. A counter it uses that holds less than zero gives no number: the save is refused in words naming
// the counter and the branch, nothing is stored and the counter stays as it was, until the branch directory
// mends it.
TEST_F(StoredNumbersDeskTest, ANewContractOnABranchWhoseCounterHoldsMinusOne) {
    const QString branchName =
        tableRows(QStringLiteral("select NUMBER || ' - ' || NAME from DIR_FILIAL where ID = %1").arg(branch));
    struct Case {
        const char* counter;
        QString refusal;  // empty: saved
    };
    const Case cases[] = {
        {"WNT_RECEIPT_NUM_AUTOINC", {}},
        {"REG_RECEIPT_NUM_AUTOINC", {}},
        {"REG_EXPENSE_NUM_AUTOINC", {}},
        {"ACT_AUTOINC", {}},
        {"ORDER_NUM_AUTOINC", QStringLiteral("номер договора")},
        {"WNT_EXPENSE_NUM_AUTOINC", QStringLiteral("номер расх. ордера")},
    };
    const auto held = [&](const char* counter) {
        return scalar(QStringLiteral("select %1 as V from DIR_FILIAL where ID = %2")
                          .arg(QString::fromLatin1(counter))
                          .arg(branch))
            .toInt();
    };
    int next = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        setCounter("ORDER_NUM_AUTOINC", next);
        setCounter("WNT_EXPENSE_NUM_AUTOINC", 40);
        setCounter(c.counter, -1);
        const QString before = contractTables();
        // A day of its own: its loan's cash order is a new one, numbered by the expense counter.
        auto e = filled(DateTime::encode(2024, 2, next / 10));
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
            EXPECT_EQ(e->number(),
                      QStringLiteral("%1.24.%2").arg(FilialsDir::scGetFilialNumber(branch)).arg(next));
            EXPECT_EQ(held(c.counter), -1);
            next += 10;
            continue;
        }
        EXPECT_EQ(
            tolvtest::errorText([&] { e->save(); }),
            QStringLiteral("Счётчик «%1» филиала «%2» содержит -1: номер меньше нуля не выдаётся. Исправить "
                           "счётчик может менеджер в справочнике филиалов.")
                .arg(c.refusal, branchName));
        EXPECT_EQ(contractTables(), before);
        EXPECT_EQ(held(c.counter), -1) << "the counter stays for the branch directory to mend";
        setCounter(c.counter, next);
        ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
        next += 10;
    }
}

// A counter at its top (the column's largest value less the room for the next number) gives no number: a
// new contract is refused in words naming the counter and the branch, never the engine's words of an
// overflow, and nothing is stored; one below its top gives its number and moves to the top. A counter the
// branch window could not take (the integer column's very top, an earlier hand's) is told the same way.
// Another branch's counter, taken meanwhile, moves on as ever.
TEST_F(StoredNumbersDeskTest, ACounterAtItsTopIsToldAndNoOtherBranchMeetsIt) {
    const QString branchName =
        tableRows(QStringLiteral("select NUMBER || ' - ' || NAME from DIR_FILIAL where ID = %1").arg(branch));
    const int other = udb::genId(QStringLiteral("GEN_DIR_FILIAL_ID"));
    udb::execSql(
        QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, WNT_EXPENSE_NUM_AUTOINC) "
                       "values (%1, 909, 'Філія 909', 0, 7)")
            .arg(other));
    const auto held = [&](const char* counter) {
        return scalar(QStringLiteral("select %1 as V from DIR_FILIAL where ID = %2")
                          .arg(QString::fromLatin1(counter))
                          .arg(branch))
            .toInt();
    };
    struct Case {
        const char* counter;
        int value;
        QString refusal;  // empty: saved
    };
    const Case cases[] = {
        {"ORDER_NUM_AUTOINC", 2147483646, QStringLiteral("номер договора")},
        {"ORDER_NUM_AUTOINC", 2147483647, QStringLiteral("номер договора")},
        {"WNT_EXPENSE_NUM_AUTOINC", 2147483646, QStringLiteral("номер расх. ордера")},
        {"WNT_EXPENSE_NUM_AUTOINC", 2147483645, {}},
    };
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.counter) + " " + std::to_string(c.value));
        setCounter("ORDER_NUM_AUTOINC", 50 + day);
        setCounter("WNT_EXPENSE_NUM_AUTOINC", 40);
        setCounter(c.counter, c.value);
        const QString before = contractTables();
        // A day of its own: its loan's cash order is a new one, numbered by the expense counter.
        auto e = filled(DateTime::encode(2024, 4, day++));
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
            EXPECT_EQ(held(c.counter), c.value + 1);
            continue;
        }
        EXPECT_EQ(
            tolvtest::errorText([&] { e->save(); }),
            QStringLiteral("Счётчик «%1» филиала «%2» содержит %3, наибольшее значение: следующего номера "
                           "нет. Исправить счётчик может менеджер в справочнике филиалов.")
                .arg(c.refusal, branchName)
                .arg(c.value));
        EXPECT_EQ(contractTables(), before);
        EXPECT_EQ(held(c.counter), c.value);
        EXPECT_EQ(FilialInfo::scTakeNumber(other, FilialInfo::fWNT_EXPENSE_NUM_AUTOINC, false), 7 + day - 2);
    }
    udb::execSql(QStringLiteral("delete from DIR_FILIAL where ID = %1").arg(other));
}

}  // namespace
