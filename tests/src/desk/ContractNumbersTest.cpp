// Contract numbers taken by two workstations (two connections to one database) saving at once.

#include <gtest/gtest.h>

#include <QStringList>

#include "kv_FbQueryGod.h"
#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class ContractNumbersTest : public EditorSuite {
protected:
    void SetUp() override {
        EditorSuite::SetUp();
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("ResetContractNumOn_"), 1);
    }
    void TearDown() override {
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("ResetContractNumOn_"), 0);
        EditorSuite::TearDown();
    }
    // A new contract filled as filled() fills it, on the editor given.
    void fill(ContractEditor& e, DateTime workDate) {
        e.setNew(workDate, nullptr);
        e.setClient(client, QStringLiteral("Коваль Олег"));
        e.setPlace(place);
        e.setTermText(QStringLiteral("30"));
        addItem(e, QStringLiteral("Ноутбук"), 60000, 50000);
        e.setDayPerc(0.5);
        e.setPenaltyPerc(1);
        e.setDollarPrice(1);
    }
    static QStringList numbersOfYear(int year) {
        return tableRows(QStringLiteral("select CONTRACT_NUM from PENALTY_CONTRACTS where "
                                        "extract(year from CONTRACT_DATE) = %1 order by CONTRACT_NUM")
                             .arg(year))
            .split(u';', Qt::SkipEmptyParts);
    }
};

// The first contracts of a new year, both dialogs open on the proposed "1.25.1": the second saves while
// the first has taken its number and not yet committed. Only one restarts the count. The workstations
// work on different days: on one day the second would wait for the first's cash orders of that day.
TEST_F(ContractNumbersTest, TwoFirstContractsOfANewYearNeverShareANumber) {
    newContract({.clientId = client,
                 .date = DateTime::encode(2024, 12, 30),
                 .number = QStringLiteral("1.24.40"),
                 .filialId = branch});
    // The branch's counter as that contract left it, whatever number another test took last.
    udb::execSql(QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = 41, ORDER_NUM_DATE = '2024-12-30' "
                                "where ID = %1")
                     .arg(branch));
    const DateTime newYear = DateTime::encode(2025, 1, 3);
    Workstation other(testDb().path());
    auto a = filled(newYear);
    const auto editorB = other.editor();
    ContractEditor& b = *editorB;
    fill(b, newYear.addDays(1));
    ASSERT_EQ(a->number(), QStringLiteral("1.25.1"));
    ASSERT_EQ(b.number(), QStringLiteral("1.25.1"));

    bool otherSaved = false;
    a->beforeCommit = [&] {
        ASSERT_EQ(b.save(), ContractEditor::SaveResult::Saved);
        otherSaved = true;
    };
    ASSERT_EQ(a->save(), ContractEditor::SaveResult::Saved);
    ASSERT_TRUE(otherSaved);
    EXPECT_EQ(a->number(), QStringLiteral("1.25.1"));
    EXPECT_EQ(b.number(), QStringLiteral("1.25.2"));
    EXPECT_EQ(numbersOfYear(2025), (QStringList{QStringLiteral("1.25.1"), QStringLiteral("1.25.2")}));

    // The next one of the year goes on from them.
    auto c = filled(newYear.addDays(2));
    EXPECT_EQ(c->number(), QStringLiteral("1.25.3"));
    ASSERT_EQ(c->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(numbersOfYear(2025).size(), 3);
}

// A typed number stored by another workstation whose save is not committed yet: the program's check
// cannot see it, the database's unique index refuses the second, and nothing of it is written (on
// another day, so that nothing else of the first stands in the way; in a year of its own, which the
// new year of the test above does not meet).
TEST_F(ContractNumbersTest, TheDatabaseRefusesATypedNumberTwiceInAYear) {
    const DateTime day = DateTime::encode(2023, 2, 10);
    Workstation other(testDb().path());
    auto a = filled(day);
    a->setNumber(QStringLiteral("Т-9"));
    const auto editorB = other.editor();
    ContractEditor& b = *editorB;
    fill(b, day.addDays(1));
    b.setNumber(QStringLiteral("Т-9"));

    QString refused;
    a->beforeCommit = [&] {
        const QString before = contractTables();
        refused = tolvtest::errorText([&] { b.save(); });
        EXPECT_EQ(contractTables(), before);
        EXPECT_TRUE(b.contract()->isNew());
    };
    ASSERT_EQ(a->save(), ContractEditor::SaveResult::Saved);
    EXPECT_FALSE(refused.isEmpty()) << "the second save went through";
    EXPECT_EQ(numbersOfYear(2023).count(QStringLiteral("Т-9")), 1);
}

}  // namespace
