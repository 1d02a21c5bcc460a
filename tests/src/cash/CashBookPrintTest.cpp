/*
 * Checks which print forms the cash book asks for, each given as a form code with its parameters.
 * Orders and registers are first written to the test database, then rowPrintEvent is asked about
 * one row and bookPrintEvents about a whole day, and the answers are compared as flat text. The
 * expected texts contain the keys just generated, so the data must be stored before the
 * expectations are built.
 */
#include <gtest/gtest.h>

#include "CashBookPrint.h"
#include "CashCalc.h"
#include "tests/support/ErrorText.h"

using namespace cashtest;
using contracttest::newBranch;
using core::Variant;
using TolvLogic::bookPrintEvents;
using TolvLogic::CashPrintEvent;
using TolvLogic::rowPrintEvent;

namespace {

class CashBookPrintTest : public CalcSuite {};

// Flattens an event to its code followed by its parameters in order, so that one comparison covers
// both: an order with key 12 reads CB_WRECEIPT|12|-1|-1|0.
QString text(const CashPrintEvent& e) {
    QStringList parts{e.code};
    for (const Variant& v : e.params) parts << v.toText();
    return parts.join(u'|');
}

// The form follows the recorded type, not the sign of the amount.
TEST_F(CashBookPrintTest, RowEventByTheRecordedType) {
    const int branch = newBranch(861, QStringLiteral("Друк"), false);
    const DateTime day = d24(14, 3);
    const int negativeReceipt = newOrder(Order{.date = day, .filialId = branch, .sum = -500});
    const int expense = newOrder(Order{.date = day, .filialId = branch, .sum = 300});
    // The type is written straight into the row, which leaves a positive 300 with type 1. Sign and
    // type now disagree in both orders: -500 must print as a receipt and 300 as an expense.
    udb::execSql(QStringLiteral("update WARRANTES set W_TYPE = 1 where ID = %1").arg(expense));
    auto reg = [&](int type) {
        const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"));
        udb::execSql(
            QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (%1, "
                           "%2, %3, 1, %4)")
                .arg(id)
                .arg(branch)
                .arg(type)
                .arg(lit(day)));
        return id;
    };
    const int receiptRegister = reg(1);
    const int expenseRegister = reg(2);
    struct Case {
        int id;
        Variant dir;
        int method;
        bool grouping;
        QString expected;
    };
    // A null direction makes the key an order's, and -1 makes it a register's. The two order cases
    // differ in method and grouping yet expect the same tail of -1, -1 and 0.
    const Case cases[] = {
        {.id = negativeReceipt,
         .dir = Variant::null(),
         .method = 2,
         .grouping = true,
         .expected = QStringLiteral("CB_WRECEIPT|%1|-1|-1|0").arg(negativeReceipt)},
        {.id = expense,
         .dir = Variant::null(),
         .method = 1,
         .grouping = false,
         .expected = QStringLiteral("CB_WEXPENSE|%1|-1|-1|0").arg(expense)},
        {.id = receiptRegister,
         .dir = Variant(-1),
         .method = 2,
         .grouping = true,
         .expected = QStringLiteral("CB_RRECEIPT|%1").arg(receiptRegister)},
        {.id = expenseRegister,
         .dir = Variant(-1),
         .method = 2,
         .grouping = true,
         .expected = QStringLiteral("CB_REXPENSE|%1").arg(expenseRegister)},
    };
    for (const Case& c : cases) EXPECT_EQ(text(rowPrintEvent(c.id, c.dir, c.method, c.grouping)), c.expected);
    // A row whose order is gone prints nothing and says why.
    EXPECT_EQ(tolvtest::errorText([] { rowPrintEvent(-55, Variant::null(), 2, true); }),
              QStringLiteral("Невозможно загрузить ордер. ID=-55"));
}

// The book of the cash book's key 0 is the day of no branch: a branch's money of that day gives it no page.
TEST_F(CashBookPrintTest, NoCashBookPageForADayWithoutMoney) {
    const int branch = newBranch(862, QStringLiteral("Книга"), false);
    const DateTime day = d24(14, 3);
    const QString date = Variant(day).toText();
    const struct {
        const char* name;
        int key;
        const char* storedUnder;  // the new order's ID_FILIAL
    } cases[] = {{"a branch", branch, "ID_FILIAL"}, {"no branch", 0, "null"}};
    // The order of the cases matters: the branch's 100000 is still stored when key 0 is asked, so
    // the first expectation there runs on a day that already has a branch's money.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto codes = [&](DateTime d) {
            QStringList out;
            for (const CashPrintEvent& e : bookPrintEvents(d, c.key, true)) out << text(e);
            return out;
        };
        EXPECT_EQ(codes(day), QStringList{QStringLiteral("CB_REGBOOK|%1|%1|%2").arg(date).arg(c.key)});
        // newOrder runs while the statement is being built, so its row exists before the update.
        // Setting ID_FILIAL to itself changes nothing in the first case; null detaches the second
        // order from its branch.
        udb::execSql(QStringLiteral("update WARRANTES set ID_FILIAL = %1 where ID = %2")
                         .arg(QLatin1String(c.storedUnder))
                         .arg(newOrder(Order{.date = day, .filialId = branch, .sum = 100000})));
        EXPECT_EQ(codes(day),
                  (QStringList{
                      QStringLiteral("CB_CASHBOOK|%1|%2|%3").arg(date).arg(c.key).arg(Variant(true).toText()),
                      QStringLiteral("CB_REGBOOK|%1|%1|%2").arg(date).arg(c.key)}));
    }
}

}  // namespace
