// Sums past the range of the money columns and payments dated before their contract: refused at their
// field before anything is written.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Formats.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/support/ErrorText.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

class SaveRangeChecksTest : public EditorSuite {
protected:
    // A new loan of one item lent in full, on the day.
    std::unique_ptr<ContractEditor> loan(DateTime day, int credit) {
        auto e = editor();
        e->setNew(day, nullptr);
        e->setClient(client, QStringLiteral("Коваль Олег"));
        e->setPlace(place);
        e->setTermText(QStringLiteral("30"));
        addItem(*e, QStringLiteral("Злиток"), credit, credit);
        e->setDayPerc(0.5);
        e->setPenaltyPerc(1);
        e->setDollarPrice(1);
        return e;
    }
};

// The tests share one database and the day's cash orders sum every contract of a day: each test keeps
// to days of its own, so that the large sums one leaves never reach another's day.
const DateTime kIncreaseStart = DateTime::encode(2024, 4, 1);
const DateTime kLoansDay = DateTime::encode(2024, 6, 3);
const DateTime kIncreaseDay = DateTime::encode(2024, 6, 4);

struct PledgeCase {
    const char* name;
    std::vector<int> prices;  // hundredths, one item each
    bool saved;
};

// The items' valuations add up past 21,474,836.47: the total is refused at the valuation field, never
// stored wrapped round to a negative sum.
TEST_F(SaveRangeChecksTest, APledgeValuedPastTheColumnIsRefusedAtTheValuation) {
    const std::vector<PledgeCase> cases = {
        {"two items of 20,000,000.00", {2000000000, 2000000000}, false},
        {"one more hundredth than the column holds", {2000000000, 147483648}, false},
        {"the column's largest sum", {2000000000, 147483647}, true},
    };
    for (const PledgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = editor();
        e->setNew(kStart, nullptr);
        e->setClient(client, QStringLiteral("Коваль Олег"));
        e->setPlace(place);
        e->setTermText(QStringLiteral("30"));
        for (const int price : c.prices) addItem(*e, QStringLiteral("Злиток"), price, 50000);
        e->setDayPerc(0.5);
        e->setPenaltyPerc(1);
        e->setDollarPrice(1);
        const QString before = contractTables();
        if (c.saved) {
            ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
            EXPECT_EQ(scalar(QStringLiteral(
                                 "select SUBJECT_PRICE as V from PENALTY_DEPOSITS where CONTRACT_ID = %1")
                                 .arg(e->savedContractId()))
                          .toInt64(),
                      2147483647);
            continue;
        }
        try {
            e->save();
            ADD_FAILURE() << "saved";
        } catch (const ContractFieldError& error) {
            EXPECT_EQ(error.field(), ContractFieldError::fSubjPrice);
            EXPECT_EQ(error.message(), QStringLiteral("Оценочная стоимость залога превышает допустимую сумму "
                                                      "21474836.47"));
        }
        EXPECT_EQ(contractTables(), before);
        EXPECT_TRUE(e->contract()->isNew());
    }
}

struct IncreaseCase {
    const char* name;
    int principal;    // hundredths
    double increase;  // units, as typed
    bool accepted;
};

// An increase that would take the principal owed past its range is refused at the sum field: the sum
// goes back to 0 and nothing can be saved of it.
TEST_F(SaveRangeChecksTest, AnIncreasePastThePrincipalsRangeIsRefusedAtTheSum) {
    const std::vector<IncreaseCase> cases = {
        {"to the largest principal", 2100000000, 474836.47, true},
        {"one hundredth past it", 2100000000, 474836.48, false},
        {"the sum field's largest on a small loan", 100000, 21474836.47, false},
    };
    for (const IncreaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract({.set = QStringLiteral("DEPOSIT_PERC = 0, PENALTY_PERC = 0, "
                                                                       "STORAGE_TYPE = 1, STORAGE_VAL = 0, "
                                                                       "STORAGE_SUM = 0"),
                                                 .start = kIncreaseStart,
                                                 .depositSum = c.principal});
        auto p = payment();
        p->open(contract, -1, kIncreaseStart.addDays(5), nullptr);
        p->setKind(okINCREASE);
        const QString before = tablesPicture();
        if (c.accepted) {
            p->setSum(c.increase);
            ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);
            auto next = payment();
            next->open(contract, -1, kIncreaseStart.addDays(6), nullptr);
            EXPECT_EQ(next->debt().base, 2147483647);
            continue;
        }
        try {
            p->setSum(c.increase);
            ADD_FAILURE() << "accepted";
        } catch (const OperationFieldError& error) {
            EXPECT_EQ(error.field(), OperationFieldError::fSum);
            EXPECT_EQ(
                error.message(),
                QStringLiteral("Долг по договору после увеличения превысит допустимую сумму 21474836.47"));
        }
        EXPECT_EQ(p->sum(), 0);
        EXPECT_THROW(p->save(), OperationFieldError);
        EXPECT_EQ(tablesPicture(), before);
    }
}

struct EarlyCase {
    const char* name;
    OperationKind kind;
    int daysFromContract;
    bool saved;
};

// A payment or an increase dated before the contract's own date is refused at the date field.
TEST_F(SaveRangeChecksTest, AnOperationBeforeItsContractIsRefusedAtTheDate) {
    const std::vector<EarlyCase> cases = {
        {.name = "a repayment the day before", .kind = okREPAY, .daysFromContract = -1, .saved = false},
        {.name = "an increase a year before", .kind = okINCREASE, .daysFromContract = -365, .saved = false},
        {.name = "a repayment on the contract's day", .kind = okREPAY, .daysFromContract = 0, .saved = true},
    };
    for (const EarlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int contract = newPaymentContract();
        auto p = payment();
        p->open(contract, -1, kStart.addDays(c.daysFromContract), nullptr);
        p->setKind(c.kind);
        p->setSum(100.00);
        const QString before = tablesPicture();
        if (c.saved) {
            EXPECT_EQ(p->save(), OperationPayment::SaveResult::Saved);
            continue;
        }
        try {
            p->save();
            ADD_FAILURE() << "saved";
        } catch (const OperationFieldError& error) {
            EXPECT_EQ(error.field(), OperationFieldError::fDate);
            EXPECT_EQ(error.message(), QStringLiteral("Дата операции не может быть раньше даты договора"));
        }
        EXPECT_EQ(tablesPicture(), before);
    }
}

struct DayCase {
    const char* name;
    DateTime day;
    bool increase;  // an increase of another contract of the day; else a second loan
    int sum;        // hundredths
    bool saved;
};

// A day's cash order of loans paid out sums every loan and increase of the day: a change that would take
// it past 21,474,836.47 is refused in the program's words, and nothing of it is written.
TEST_F(SaveRangeChecksTest, AChangeTakingTheDaysCashOrderPastTheColumnIsRefused) {
    const std::vector<DayCase> cases = {
        {.name = "a second loan to the column's largest sum",
         .day = kLoansDay,
         .increase = false,
         .sum = 647483647,
         .saved = true},
        {.name = "a third loan of a hundredth",
         .day = kLoansDay,
         .increase = false,
         .sum = 1,
         .saved = false},
        {.name = "an increase past it",
         .day = kIncreaseDay,
         .increase = true,
         .sum = 700000000,
         .saved = false},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_DATE = %1").arg(lit(c.day))) == 0) {
            ASSERT_EQ(loan(c.day, 1500000000)->save(), ContractEditor::SaveResult::Saved);
        }
        // The increased contract was made the day before: only the increase falls on the day.
        const int contract = c.increase ? newPaymentContract({.start = c.day.addDays(-1)}) : 0;
        const auto orders = [&] {
            return tableRows(QStringLiteral("select W_SUM from WARRANTES where W_DATE = %1 and W_TYPE = 1")
                                 .arg(lit(c.day)));
        };
        const QString before = tablesPicture() + contractTables();
        QString error;
        bool saved = false;
        try {
            if (c.increase) {
                auto p = payment();
                p->open(contract, -1, c.day, nullptr);
                p->setKind(okINCREASE);
                p->setSum(c.sum / 100.0);
                saved = p->save() == OperationPayment::SaveResult::Saved;
            } else {
                saved = loan(c.day, c.sum)->save() == ContractEditor::SaveResult::Saved;
            }
        } catch (const core::Exception& e) {
            error = e.message();
        }
        if (c.saved) {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_EQ(orders(), QStringLiteral("2147483647"));
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, QStringLiteral("Сумма кассового ордера за %1 превысит допустимую сумму 21474836.47. "
                                        "Изменение не сохранено.")
                             .arg(core::dateToStr(c.day)));
        EXPECT_EQ(tablesPicture() + contractTables(), before) << "the day's orders as they were too";
    }
}

}  // namespace
