// The cash book sheet, the register book and the register statements as template values, filled
// through their events over a real database.

#include "kv_Valuta.h"
#include "platform/data/Dataset.h"
#include "tests/src/documents/ShippedEvents.h"
#include "tests/support/WriterText.h"
#include "u_TolvReportSystem.h"

using namespace doctest;

namespace {

// Fixture of tests that fill template values from rows written straight into the database. The
// static helpers make orders and registers by SQL with sums in hundredths, so 60000 is read back
// as 600.00, and fill() then has the registered event read those rows.
class CashGroups : public ShippedEvents {
protected:
    // The events are registered after the base set-up and with false, a call that throws when they
    // are already registered; so a test of this class must not make it again.
    void SetUp() override {
        ShippedEvents::SetUp();
        TolvReports::createDocumentEvents(false);
    }
    // The currency words are static state that outlives the fixture, and the cash book test
    // switches their language. They go back to language 0 here, or later tests would get their
    // amounts in Ukrainian words.
    void TearDown() override {
        utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0);
        ShippedEvents::TearDown();
    }
    // A manual order of the branch, day, type and sum.
    static int order(int branch, core::DateTime date, int type, int sum, const QString& number = "1") {
        // The order is inserted first and its type and foundation are written over it by a second
        // statement, so every order made here has the type that was asked for, 0 for a receipt and
        // 1 for an expense.
        const int id = cashtest::newOrder({.date = date, .filialId = branch, .sum = sum, .number = number});
        udb::execSql(QStringLiteral("update WARRANTES set W_TYPE = %1, FOUNDATION = 'Підстава' where ID = %2")
                         .arg(type)
                         .arg(id));
        return id;
    }
    // The code goes into the statement between plain quotes with no escaping, so pass only literal
    // codes that hold no quote.
    static int templateOf(const char* code) {
        return scalar(QStringLiteral("select ID as V from DIR_WARRANTES where CODE = '%1'")
                          .arg(QLatin1String(code)))
            .toInt();
    }
    // The number is fixed at 8 and the kind at TECH; the statements test expects both back, in
    // NUMBER and in DESCRIPTION.
    static int newRegister(int branch, int type, core::DateTime date) {
        const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"));
        udb::execSql(
            QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) "
                           "values (%1, %2, %3, 8, %4, %5)")
                .arg(id)
                .arg(branch)
                .arg(type)
                .arg(lit(date))
                .arg(TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH"))));
        return id;
    }
    // An automatic order of the contract in the register.
    static void regOrder(int reg, int branch, core::DateTime date, const char* code, int type, int sum,
                         int contractId, const QString& extra = QString()) {
        // The extra text lands directly behind the type's value, so it has to begin with a comma,
        // as in ", REAL_SUM = 50000". Left out, it adds nothing and the statement stays valid. It
        // is substituted before the id, so it must hold no place marker of its own.
        const int id = cashtest::newOrder({.date = date,
                                           .templateId = templateOf(code),
                                           .filialId = branch,
                                           .sum = sum,
                                           .contractId = contractId,
                                           .registerId = reg});
        udb::execSql(
            QStringLiteral("update WARRANTES set W_TYPE = %1 %2 where ID = %3").arg(type).arg(extra).arg(id));
    }
    // The rows of a table as a template walks them (a query fetches as it goes).
    static int rowCount(data::Dataset* table) {
        // The walk leaves the table at its end; call first() before reading a field afterwards.
        int rows = 0;
        for (table->first(); !table->eof(); table->next()) ++rows;
        return rows;
    }
    // This returns the registered event itself, not a copy: a later fill of the same code changes
    // what an earlier pointer shows. The check is an EXPECT because a fatal assertion cannot stand
    // in a function that returns a value.
    static ReportSys::ReportEvnt* fill(const char* code, const TolvReports::DocumentIds& ids) {
        ReportSys::ReportEvnt* e = sys().getEventByCode(QLatin1String(code));
        EXPECT_TRUE(TolvReports::fillEventParams(e, ids));
        return e;
    }
};

// Orders before the day make the opening balance, 600.00 - 100.00 = 500.00. The day adds three
// receipts of 100.00 and takes one expense of 100.00, a turnover of 200.00, so it closes at
// 700.00.
TEST_F(CashGroups, TheCashBookSheetGivesTheDaysBalancesAndCountsInWords) {
    const int branch = newBranch(911, QStringLiteral("Каса"), false);
    const core::DateTime d = day(14, 3, 2024);
    order(branch, day(1, 3, 2024), 0, 60000);
    order(branch, day(2, 3, 2024), 1, 10000);
    for (const char* n : {"2", "3", "4"}) order(branch, d, 0, 10000, QLatin1String(n));
    order(branch, d, 1, 10000, QStringLiteral("5"));
    order(branch, day(15, 3, 2024), 0, 99900);  // the next day counts in neither balance

    ReportSys::ReportEvnt* e = fill("CB_CASHBOOK", {.firstDay = d, .branchId = branch, .sheetNumber = 1});
    const std::pair<const char*, const char*> values[] = {
        {"CASHBOOK@DATE", "14.03.2024"},
        {"CASHBOOK@REMINDER_BEGIN_F", "500.00"},
        {"CASHBOOK@REMINDER_END_F", "700.00"},
        {"CASHBOOK@TOTAL_SUM_F", "200.00"},
        {"CASHBOOK@CARRYING_RECEIPT_F", "300.00"},
        {"CASHBOOK@CARRYING_EXPENSE_F", "100.00"},
        {"CASHBOOK@RECEIPT_NUM", "три "},
        {"CASHBOOK@EXPENSE_NUM", "один "},
        {"CASHBOOK@NUMSHEET", "1"},
    };
    for (const auto& [name, text] : values) EXPECT_EQ(value(e, name), QString::fromUtf8(text)) << name;
    data::Dataset* table = e->getParams().getDataSet(QStringLiteral("mCashBook"));
    ASSERT_NE(table, nullptr);
    // Blank receipt sums would leave empty parts in the joined column; skipping them counts just
    // the rows that carry a receipt, three of the day's four orders.
    EXPECT_EQ(column(table, QStringLiteral("REC_SUM")).split(u' ', Qt::SkipEmptyParts).size(), 3);

    // Twenty-one receipts, in Russian and in Ukrainian amounts in words; an unnumbered sheet.
    const core::DateTime many = day(20, 3, 2024);
    // Twenty-one needs a compound numeral, whose wording differs between the two languages, while
    // a count such as three would read the same in both.
    for (int i = 0; i < 21; ++i) order(branch, many, 0, 100, QString::number(100 + i));
    const struct {
        quint8 language;
        const char* words;
    } cases[] = {{0, "двадцать один "}, {1, "двадцять один "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // The language is set before the fill, so that the counts in words are made in it.
        utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, c.language);
        e = fill("CB_CASHBOOK", {.firstDay = many, .branchId = branch, .sheetNumber = 0});
        EXPECT_EQ(value(e, "CASHBOOK@RECEIPT_NUM"), QString::fromUtf8(c.words));
        // The day has no expenses, and the count still comes out as the word for zero, not as an
        // empty text.
        EXPECT_EQ(value(e, "CASHBOOK@EXPENSE_NUM"),
                  c.language == 0 ? QStringLiteral("ноль ") : QStringLiteral("нуль "));
        // Sheet number 0 stands for an unnumbered sheet and gives an empty text instead of "0".
        EXPECT_EQ(value(e, "CASHBOOK@NUMSHEET"), QString());
    }
}

// Receipts and expenses are paired by their place in their own list, not by date: receipt 2 of the
// 14th shares a row with expense 8 of the 15th. The longer list sets the number of rows, here five
// receipts against two expenses. Both ends of the period belong to it.
TEST_F(CashGroups, TheJournalPutsReceiptsAndExpensesSideBySide) {
    const int branch = newBranch(912, QStringLiteral("Журнал"), false);
    const core::DateTime d = day(14, 3, 2024);
    for (const char* n : {"1", "2", "3", "4", "5"}) order(branch, d, 0, 1000, QLatin1String(n));
    order(branch, d, 1, 2500, QStringLiteral("7"));
    order(branch, d.addDays(1), 1, 3000, QStringLiteral("8"));
    order(branch, d.addDays(2), 1, 3000, QStringLiteral("9"));  // after the period

    ReportSys::ReportEvnt* e =
        fill("CB_REGBOOK", {.firstDay = d, .lastDay = d.addDays(1), .branchId = branch});
    data::Dataset* table = e->getParams().getDataSet(QStringLiteral("mRegBook"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->fieldNames(), (QStringList{"RW_DATE", "RW_NUMBER", "RW_SUM", "RW_FOUNDATION", "EW_DATE",
                                                "EW_NUMBER", "EW_SUM", "EW_FOUNDATION"}));
    ASSERT_EQ(table->recordCount(), 5);
    EXPECT_EQ(column(table, QStringLiteral("RW_NUMBER")), QStringLiteral("1 2 3 4 5"));
    int row = 0;
    // Rows 0 and 1 have an expense on the right. From row 2 on, each expense field must be null,
    // not zero or an empty text, while the receipt side stays filled.
    for (table->first(); !table->eof(); table->next(), ++row) {
        SCOPED_TRACE(row);
        for (const char* name : {"EW_DATE", "EW_NUMBER", "EW_SUM", "EW_FOUNDATION"})
            EXPECT_EQ(table->fieldByName(QLatin1String(name)).isNull(), row >= 2) << name;
        EXPECT_FALSE(table->fieldByName(QStringLiteral("RW_SUM")).isNull());
    }
    // The loop ended past the last row, so the table goes back to the first one, where expense 7
    // stands with 2500 hundredths, read as 25.0.
    table->first();
    EXPECT_EQ(table->fieldByName(QStringLiteral("EW_NUMBER")).asString(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(table->fieldByName(QStringLiteral("EW_SUM")).asFloat(), 25.0);
    // The source columns' types stand in the table.
    EXPECT_EQ(table->fieldByName(QStringLiteral("RW_DATE")).dataType(),
              table->fieldByName(QStringLiteral("EW_DATE")).dataType());
    EXPECT_EQ(table->fieldByName(QStringLiteral("RW_DATE")).asDateTime(), d);

    // An empty period: an empty table.
    e = fill("CB_REGBOOK", {.firstDay = day(1, 1, 2020), .lastDay = day(2, 1, 2020), .branchId = branch});
    // The table is fetched again after the new fill; the earlier pointer belongs to the former
    // values.
    table = e->getParams().getDataSet(QStringLiteral("mRegBook"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->recordCount(), 0);
}

// The book of the cash book's key 0 is the day of no branch: its orders, stored under none, and not a
// branch's of the same day.
TEST_F(CashGroups, TheBookOfKeyNoughtIsTheDayOfNoBranch) {
    const int branch = newBranch(914, QStringLiteral("Поруч"), false);
    const core::DateTime d = day(16, 3, 2024);
    // The helper order() needs a branch, so the order is made under one and its branch is then set
    // to null in the row.
    const auto ofNoBranch = [](int id) {
        udb::execSql(QStringLiteral("update WARRANTES set ID_FILIAL = null where ID = %1").arg(id));
    };
    ofNoBranch(order(branch, day(1, 3, 2024), 0, 40000));
    ofNoBranch(order(branch, d, 0, 10000, QStringLiteral("2")));
    ofNoBranch(order(branch, d, 1, 2500, QStringLiteral("3")));
    // This order stays with the branch on the same day. If key 0 took in all branches, the
    // receipts would be 877.00 and two in number, not 100.00 and one.
    order(branch, d, 0, 77700, QStringLiteral("4"));

    ReportSys::ReportEvnt* e = fill("CB_CASHBOOK", {.firstDay = d, .branchId = 0, .sheetNumber = 0});
    // Opening 400.00, plus 100.00 received, less 25.00 paid out, gives 475.00 at the end.
    const std::pair<const char*, const char*> values[] = {
        {"CASHBOOK@REMINDER_BEGIN_F", "400.00"},   {"CASHBOOK@REMINDER_END_F", "475.00"},
        {"CASHBOOK@CARRYING_RECEIPT_F", "100.00"}, {"CASHBOOK@CARRYING_EXPENSE_F", "25.00"},
        {"CASHBOOK@RECEIPT_NUM", "один "},         {"CASHBOOK@EXPENSE_NUM", "один "},
    };
    for (const auto& [name, text] : values) EXPECT_EQ(value(e, name), QString::fromUtf8(text)) << name;
    // The register book has to treat key 0 in the same way: receipt 2 and expense 3 appear, and
    // the branch's order 4 does not.
    e = fill("CB_REGBOOK", {.firstDay = d, .lastDay = d, .branchId = 0});
    data::Dataset* table = e->getParams().getDataSet(QStringLiteral("mRegBook"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(column(table, QStringLiteral("RW_NUMBER")), QStringLiteral("2"));
    EXPECT_EQ(column(table, QStringLiteral("EW_NUMBER")), QStringLiteral("3"));
}

TEST_F(CashGroups, TheStatementsGiveTheirTotalsAndHeading) {
    const int branch = newBranch(913, QStringLiteral("Відомості"), false);
    const core::DateTime d = day(14, 3, 2024);
    const int c = contract(100000, 1000, 30);
    const int receipt = newRegister(branch, 1, d);
    regOrder(receipt, branch, d, "RECEIPT_SALE", 0, 50000, c, QStringLiteral(", REAL_SUM = 50000"));
    regOrder(receipt, branch, d, "RECEIPT_SERVICE", 0, 300, c);
    const int expense = newRegister(branch, 2, d);
    regOrder(expense, branch, d, "EXPENSE_DEPOSIT", 1, 5000, c);
    regOrder(expense, branch, d, "EXPENSE_SERVICE", 1, 200, c);

    const struct {
        const char* code;
        int registerId;
        Expected values;
        bool closed;
    } cases[] = {
        {"CB_RRECEIPT",
         receipt,
         {{"SUM_F", "503.00"},
          {"SERVICES_F", "3.00"},
          {"SALE_F", "500.00"},
          {"CREDIT_F", "0.00"},
          {"SUB_PRICE_F", "2469.12"},
          {"SUB_PRICE_CLOSED_F", "0.00"},
          {"TYPE", "1"},
          {"NUMBER", "8"},
          {"DATE", "14.03.2024"},
          {"DESCRIPTION", QStringLiteral("Приходные операции: ") +
                              TolvLogic::TDepositTypes::scGetName(
                                  TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH")))}},
         true},
        {"CB_REXPENSE", expense, {{"SUM_F", "52.00"}, {"SERVICES_F", "2.00"}, {"SALE_F", "0.00"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ReportSys::ReportEvnt* e = fill(c.code, {.registerId = c.registerId});
        expectValues(*e->getParamGroup(QStringLiteral("REGISTER")), c.values);
        // Only the receipt statement carries the closed price; in the expense statement the name
        // itself must be absent, which an empty value would not show.
        EXPECT_EQ(e->getParams().getNames().contains(QStringLiteral("REGISTER@SUB_PRICE_CLOSED")), c.closed);
        data::Dataset* table = e->getParams().getDataSet(QStringLiteral("mRegister"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(rowCount(table), 2);
    }

    // The receipt statement as printed: the services beside the sale.
    ReportSys::ReportEvnt* printed = fill("CB_RRECEIPT", {.registerId = receipt});
    // Files opened earlier are forgotten, so the single entry expected below is this print.
    opened_.clear();
    printed->getTemplate(0)->showReport(true);
    ASSERT_EQ(opened_.size(), 1);
    const QString text = testsupport::writerText(opened_[0], dir_.path());
    // Each order prints as a line of its own with the other kind left blank: the service line has
    // no sale amount, and the sale line no service amount.
    for (const char* line :
         {"Итого: 503.00", "Услуги: 3.00; реализация: 500.00", "услуги 3.00; реализация ; сумма 3.00",
          "услуги ; реализация 500.00; сумма 500.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();

    // A statement that is not there: zero totals, an empty description, no error.
    ReportSys::ReportEvnt* e = fill("CB_RRECEIPT", {.registerId = expense + 100000});
    EXPECT_EQ(value(e, "REGISTER@SUM_F"), QStringLiteral("0.00"));
    EXPECT_EQ(value(e, "REGISTER@SERVICES_F"), QStringLiteral("0.00"));
    EXPECT_EQ(value(e, "REGISTER@DESCRIPTION"), QString());
    EXPECT_EQ(rowCount(e->getParams().getDataSet(QStringLiteral("mRegister"))), 0);
}

}  // namespace
