/*
 * Checks a sale from the spreading of its proceeds over the client's debts, through the stored
 * record, to the profit and the grid that shows it. TSaleInfo::fill works in memory only; TSales
 * then writes the record, either committing at once or on the transaction the record carries. Most
 * preparation goes through plain SQL helpers, so a row can exist without the code under test
 * having made it. Debt and profit are worked out from the contract, its closing day and its sale
 * row, so both rows must be there first. Amounts are integers in hundredths.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <tuple>

#include "ContractRows.h"
#include "PenaltyContracts.h"
#include "PenaltySales.h"
#include "kv_FbDbIni.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "tests/support/ErrorText.h"

using core::DateTime;
using core::Variant;
using namespace contracttest;
using namespace TolvLogic;
using Sale = TolvLogic::TSaleInfo;
using ToSale = TolvLogic::TToSaleInfo;

namespace {

using tolvtest::errorText;

// The debts of the sale examples: principal 800.00, storage 50.00, interest 100.00, penalty 100.00.
const DebtSums kDebts{.base = 80000, .perc = 10000, .penalty = 10000, .storage = 5000, .debtDays = 12};

const QString kDefaults = QStringLiteral("DEFAULTS");
// Together with the next key this decides whether interest and penalty belong to the part of the
// debt that is set against the proceeds when profit is worked out.
const QString kWithPerc = QStringLiteral("isCalcSaleSumWithPerc");
const QString kWithPenalty = QStringLiteral("isCalcSaleSumWithPenalty");

// Both sale-sum settings back on at the end of a test, however it ends.
struct SaleSumSettings {
    // A failed ASSERT returns from the test body, which still destroys this local object; plain
    // writes at the end of the test would be skipped. It writes true whatever was stored before.
    ~SaleSumSettings() {
        udb::dbIniWrite(kDefaults, kWithPerc, true);
        udb::dbIniWrite(kDefaults, kWithPenalty, true);
    }
};

// The id comes from the generator and also forms the login, so repeated calls, even with the same
// name, make separate agents.
int newAgent(const QString& name) {
    const int id = udb::genId(QStringLiteral("GEN_AGENTS_ID"));
    udb::execSql(QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values "
                                "(%1, %2, %3, 0)")
                     .arg(id)
                     .arg(lit(name), lit(QStringLiteral("SALES%1").arg(id))));
    return id;
}

// A sold contract: state 2, closed on the day.
int newSoldContract(DateTime close, const QString& number = QStringLiteral("3.09.17")) {
    // newContract is given no closing day here, so a second statement sets it. That day matters:
    // the debt of a sale is worked out up to it, not up to today.
    const int id = newContract({.state = csSALED, .number = number});
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                     .arg(lit(close))
                     .arg(id));
    return id;
}

// The sum comes before the agent in the parameters but after it in the SQL, and both are integers,
// so a swap would go unnoticed by the compiler. A null QString is stored as SQL null. The columns
// not named here are left to the table.
void newSaleRow(int contractId, int saleSum, int agentId, const QString& info = QString()) {
    udb::execSql(QStringLiteral("insert into SALES (CONTRACT_ID, AGENT_ID, SALE_SUM, SALE_INFO) values "
                                "(%1, %2, %3, %4)")
                     .arg(contractId)
                     .arg(agentId)
                     .arg(saleSum)
                     .arg(lit(info.isNull() ? Variant::null() : Variant(info))));
}

// The condition is given without the word where. With no transaction passed, the count sees
// committed rows only, which is how the tests tell a committed sale from a pending one.
int salesCount(const QString& where, fb::Transaction* transaction = nullptr) {
    return scalar(QStringLiteral("select count(*) as V from SALES where ") + where, transaction).toInt();
}

// The message raised up to its place trailer, and whether the trailer is this unit's with a line.
std::pair<QString, bool> splitPlace(const QString& message, const QString& trailerStart) {
    // If the trailer is not found, the whole message comes back with false, so a failed comparison
    // prints the full text.
    const qsizetype at = message.indexOf(trailerStart);
    if (at < 0) return {message, false};
    // Any digits are accepted after the file name, so editing the source does not break the tests,
    // while an error raised from another file does.
    static const QRegularExpression place(QStringLiteral("^src/contracts/PenaltySales\\.cpp:\\d+$"));
    return {message.left(at), place.match(message.mid(at + trailerStart.size())).hasMatch()};
}

// ---- fill ------------------------------------------------------------------------------------------

TEST(SaleFillTest, SpreadsTheSaleSumOverTheDebtsInItsOrder) {
    // The middle four are the parts of the sum that cover each debt. back is what remains for the
    // client, and below zero it is what the sale fell short by.
    struct Case {
        int sum;
        bool moneyBack;
        int base, storage, perc, penalty, back;
    };
    // The order is principal, storage, interest, penalty. From 100000 go 80000, 5000 and 10000,
    // and 5000 is left for a penalty of 10000. The whole debt is 105000, so the money back is
    // 100000 - 105000 = -5000, and 120000 gives 15000. Without the flag it is 0 even when there is
    // a surplus.
    const Case cases[] = {
        {100000, false, 80000, 5000, 10000, 5000, 0},
        {100000, true, 80000, 5000, 10000, 5000, -5000},
        {50000, false, 50000, 0, 0, 0, 0},
        {50000, true, 50000, 0, 0, 0, -55000},
        {120000, true, 80000, 5000, 10000, 10000, 15000},
        {120000, false, 80000, 5000, 10000, 10000, 0},
        {0, false, 0, 0, 0, 0, 0},
        {0, true, 0, 0, 0, 0, -105000},
        {85000, false, 80000, 5000, 0, 0, 0},
        {82000, false, 80000, 2000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Sale sale(nullptr);
        sale.fill(c.sum, kDebts, c.moneyBack);
        // The names are easily confused: SALE_BASE and its neighbours hold the debts as they were
        // passed in, while BASE_SUM and its neighbours hold what the sale covers of them.
        const std::vector<int> got = {
            sale.getValue(Sale::sSALE_SUM).toInt(),     sale.getValue(Sale::sSALE_BASE).toInt(),
            sale.getValue(Sale::sSALE_STORAGE).toInt(), sale.getValue(Sale::sSALE_PERC).toInt(),
            sale.getValue(Sale::sSALE_PENALTY).toInt(), sale.getValue(Sale::sBASE_SUM).toInt(),
            sale.getValue(Sale::sSTORAGE_SUM).toInt(),  sale.getValue(Sale::sPERC_SUM).toInt(),
            sale.getValue(Sale::sPENALTY_SUM).toInt(),  sale.getValue(Sale::sMONEY_BACK_SUM).toInt()};
        EXPECT_EQ(got, std::vector<int>(
                           {c.sum, 80000, 5000, 10000, 10000, c.base, c.storage, c.perc, c.penalty, c.back}))
            << c.sum << (c.moneyBack ? " with money back" : "");
        // The caller's columns stay the caller's.
        EXPECT_FALSE(sale.fieldExists(QStringLiteral("CONTRACT_ID")));
        // fill leaves these columns absent, not zero, so whoever stores the sale has to set the
        // contract and the agent itself.
        EXPECT_FALSE(sale.fieldExists(QStringLiteral("AGENT_ID")));
        EXPECT_FALSE(sale.fieldExists(QStringLiteral("IS_CREATE_WARRANT")));
    }
}

// A charge paid ahead is counted whole, as a closing counts it: its part is the charge (below zero) and
// its credit covers the parts owed, the principal first, so the parts add up to the sum (or to the whole
// debt below it) and the principal is covered whole by a sum at the whole debt.
TEST(SaleFillTest, ACreditIsCountedWholeAsTheClosingCountsIt) {
    struct Case {
        const char* name;
        DebtSums debts;
        int sum;
        int base, storage, perc, penalty;
    };
    // With 34000 of interest paid ahead the whole debt is 766000. A sum of 500000 plus that credit
    // covers 534000 of the principal. In the last case 90000 + 2000 pays 80000 and 10000, and 2000
    // of the 5000 penalty.
    const Case cases[] = {
        {"at the whole debt", {.base = 800000, .perc = -34000}, 766000, 800000, 0, -34000, 0},
        {"below the whole debt", {.base = 800000, .perc = -34000}, 500000, 534000, 0, -34000, 0},
        {"above the whole debt", {.base = 800000, .perc = -34000}, 900000, 800000, 0, -34000, 0},
        {"storage paid ahead, interest and penalty owed",
         {.base = 80000, .perc = 10000, .penalty = 5000, .storage = -2000},
         90000,
         80000,
         -2000,
         10000,
         2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sale sale(nullptr);
        sale.fill(c.sum, c.debts, false);
        const std::vector<int> got = {
            sale.getValue(Sale::sBASE_SUM).toInt(), sale.getValue(Sale::sSTORAGE_SUM).toInt(),
            sale.getValue(Sale::sPERC_SUM).toInt(), sale.getValue(Sale::sPENALTY_SUM).toInt()};
        EXPECT_EQ(got, std::vector<int>({c.base, c.storage, c.perc, c.penalty}));
        // A surplus over the debt is not given to any part: 900000 against a debt of 766000 still
        // adds up to 766000.
        EXPECT_EQ(c.base + c.storage + c.perc + c.penalty, std::min(c.sum, c.debts.getTotal()));
    }
}

// ---- records ---------------------------------------------------------------------------------------

using SalesTest = ContractSuite;

TEST_F(SalesTest, SaleRecordColumnsByPosition) {
    const int contract = newSoldContract(day(8, 4));
    const int agent = newAgent(QStringLiteral("Дем'яненко Олена"));
    // The order is that of the record's positions and of salesFields, with the agent before the
    // contract. The texts hold apostrophes, which have to survive quoting in the SQL.
    const std::vector<Variant> values = {
        agent, contract, 123456, 80000, 5000, 10000,
        10000, 80000,    5000,   10000, 5000, QStringLiteral("Продано комп'ютер, п'ятниця"),
        -5000, 1};
    Sale sale(nullptr);
    for (int i = 0; i < 14; ++i) sale.setValue(i, values[i]);
    TSales sales(TolvMain::getZarvelDb(), nullptr);
    EXPECT_TRUE(sales.insertRecord(sale));

    // This constructor reads the row of the given contract, unlike the one above that takes only a
    // transaction and starts empty.
    const Sale stored(contract, nullptr);
    for (int i = 0; i < 14; ++i) {
        const QString column = QString::fromLatin1(salesFields[i]);
        EXPECT_EQ(stored.getValue(i).toText(), values[i].toText()) << column.toStdString();
        // The column is read by name as well, past the record class; reading through the record
        // alone would not notice a value written to the wrong column and read back from it.
        EXPECT_EQ(
            scalar(
                QStringLiteral("select %1 as V from SALES where CONTRACT_ID = %2").arg(column).arg(contract))
                .toText(),
            values[i].toText())
            << column.toStdString();
    }

    // Building a record for a contract with no sale does not fail. The error comes only when a
    // field is asked for, so success of the constructor proves nothing about the row.
    const Sale none(newSoldContract(day(8, 4)), nullptr);
    EXPECT_TRUE(errorText([&] {
                    none.getValue(Sale::sSALE_SUM);
                }).startsWith(QStringLiteral("field 'SALE_SUM' not exist")));
}

TEST_F(SalesTest, ToSaleRecordIsKeyedMinusOneUntilItsContractIsSet) {
    ToSale toSale(nullptr);
    // The key has a value from the start, so a select, update or delete on an unset record has a
    // where clause and cannot reach the whole table.
    EXPECT_EQ(toSale.getValue(ToSale::tCONTRACT_ID).toInt(), -1);
    EXPECT_EQ(toSale.key().whereClause(), QStringLiteral(" where CONTRACT_ID='-1'"));
    // Nothing is put on sale under the placeholder key.
    EXPECT_EQ(toSale.Select(), 0);

    const int contract = newContract({.state = csONSALE});
    const std::vector<Variant> values = {1, contract, 90000, QStringLiteral("Вітрина п'ять"), day(20, 4), 2};
    for (int i = 0; i < 6; ++i) toSale.setValue(i, values[i]);
    // The key is not fixed at construction: setting position 1, the contract, moved the where
    // clause to the new contract.
    EXPECT_EQ(toSale.key().whereClause(), QStringLiteral(" where CONTRACT_ID='%1'").arg(contract));
    toSale.Insert();

    ToSale read(nullptr);
    // Only the key is set before the select, so the other five values compared below can have come
    // only from the database. Select returns the number of rows found.
    read.setValue(ToSale::tCONTRACT_ID, contract);
    ASSERT_EQ(read.Select(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(read.getValue(i).toText(), values[i].toText()) << toSaleFields[i];
        EXPECT_EQ(scalar(QStringLiteral("select %1 as V from TOSALE where CONTRACT_ID = %2")
                             .arg(QString::fromLatin1(toSaleFields[i]))
                             .arg(contract))
                      .toText(),
                  values[i].toText())
            << toSaleFields[i];
    }
}

// ---- the list's stored changes -------------------------------------------------------------------

TEST_F(SalesTest, ListInsertsUpdatesAndDeletesASale) {
    TSales sales(TolvMain::getZarvelDb(), nullptr);
    const int contract = newSoldContract(day(8, 4));
    const QString mine = QStringLiteral("CONTRACT_ID = %1").arg(contract);

    Sale sale(nullptr);
    // Set separately, since fill does not provide the contract and the row is found by it later.
    sale.setValue(Sale::sCONTRACT_ID, contract);
    sale.fill(100000, kDebts, true);
    sale.setValue(Sale::sSALE_INFO, QStringLiteral("Дем'яненко"));
    sales.insertRecord(sale);
    // Committed: a transaction of its own sees it.
    EXPECT_EQ(scalar(QStringLiteral("select MONEY_BACK_SUM as V from SALES where ") + mine).toInt(), -5000);

    // The same record is filled again. fill overwrites its own columns, and 120000 - 105000 gives
    // 15000, but leaves SALE_INFO alone, so the note is still there after the update.
    sale.fill(120000, kDebts, true);
    sales.updateRecord(sale);
    EXPECT_EQ(scalar(QStringLiteral("select MONEY_BACK_SUM as V from SALES where ") + mine).toInt(), 15000);
    EXPECT_EQ(scalar(QStringLiteral("select SALE_INFO as V from SALES where ") + mine).toText(),
              QStringLiteral("Дем'яненко"));

    // An update that finds no row is no error of the list.
    Sale other(nullptr);
    // This contract has no sale row, so the update matches nothing. It passes quietly, and a
    // caller that needs to know whether a row changed has to look for itself.
    other.setValue(Sale::sCONTRACT_ID, newSoldContract(day(8, 4)));
    other.setValue(Sale::sSALE_SUM, 1);
    EXPECT_EQ(errorText([&] { sales.updateRecord(other); }), QStringLiteral("<no error>"));

    // The contract is enough to delete by; no other column has to be filled.
    Sale gone(nullptr);
    gone.setValue(Sale::sCONTRACT_ID, contract);
    sales.deleteRecord(gone);
    EXPECT_EQ(salesCount(mine), 0);
}

TEST_F(SalesTest, InTheRecordsTransactionNothingIsCommitted) {
    TSales sales(TolvMain::getZarvelDb(), nullptr);
    const int contract = newSoldContract(day(8, 4));
    const QString mine = QStringLiteral("CONTRACT_ID = %1").arg(contract);
    // The record carries the transaction, and the list takes it from there. Work on such a record
    // stays open for the caller to commit or roll back.
    Sale sale(change());
    sale.setValue(Sale::sCONTRACT_ID, contract);
    sale.fill(50000, kDebts, false);
    sales.insertRecord(sale);
    EXPECT_TRUE(change()->inTransaction());
    // The same question asked twice: inside the transaction the row is there, outside it is not
    // yet visible.
    EXPECT_EQ(salesCount(mine, change()), 1);
    EXPECT_EQ(salesCount(mine), 0);
    // The update has to run on the same transaction, because no other one can see the row to
    // change.
    sale.setValue(Sale::sSALE_SUM, 70000);
    sales.updateRecord(sale);
    EXPECT_EQ(scalar(QStringLiteral("select SALE_SUM as V from SALES where ") + mine, change()).toInt(),
              70000);
    change()->rollback();
    EXPECT_EQ(salesCount(mine), 0);
}

TEST_F(SalesTest, ARecordWithoutItsContractNeverRewritesTheTable) {
    TSales sales(TolvMain::getZarvelDb(), nullptr);
    const int first = newSoldContract(day(8, 4));
    const int second = newSoldContract(day(8, 4));
    newSaleRow(first, 1000, 1);
    newSaleRow(second, 2000, 1);
    // Counted beforehand and compared later, so the check does not depend on the table holding
    // only these two sales.
    const int all = salesCount(QStringLiteral("1 = 1"));
    const QString both = QStringLiteral("CONTRACT_ID in (%1, %2)").arg(first).arg(second);

    // Two ways to have no key: the column was never set, or it was set to null. Both have to be
    // caught before a statement is built.
    for (const Variant& key : {Variant(), Variant::null()}) {
        Sale keyless(nullptr);
        if (!key.isUnassigned()) keyless.setValue(Sale::sCONTRACT_ID, key);
        keyless.setValue(Sale::sSALE_SUM, 0);
        // The two operations differ here: updating a record without a key raises an error, while
        // deleting one does nothing and says nothing.
        EXPECT_TRUE(
            errorText([&] { sales.updateRecord(keyless); }).startsWith(QStringLiteral("Запись без ключа")));
        sales.deleteRecord(keyless);
        EXPECT_EQ(salesCount(QStringLiteral("1 = 1")), all);
        // The count alone would not show an update that hit every row. The record holds a sum of
        // 0, so 1000 + 2000 = 3000 proves that neither sale was rewritten.
        EXPECT_EQ(scalar(QStringLiteral("select sum(SALE_SUM) as V from SALES where ") + both).toInt(), 3000);
    }
}

// ---- the debt and the profit of a sale ---------------------------------------------------------------

TEST_F(SalesTest, SaleDebtIsTheDebtOnTheClosingDay) {
    // Contract of 5.03.2009: 1500.00 at 15% a term of 30 days, penalty 1% a day; 34 days to the sale.
    const int contract = newSoldContract(day(8, 4));
    newSaleRow(contract, 200000, 1);
    // Interest is 15 % of 150000, which is 22500, and the penalty of 7500 is five days at 1500.
    // The sale row has to exist first, since getSaleDebt raises an error without one.
    const DebtSums debt = getSaleDebt(contract, false);
    EXPECT_EQ(std::make_tuple(debt.base, debt.perc, debt.penalty, debt.storage),
              std::make_tuple(150000, 22500, 7500, 0));

    // Through the cache the figure stays until a change clears it; without, it is computed again.
    newOperation(contract, {.date = day(20, 3), .perc = 10000});
    // The uncached call above also left its result in the cache: a fresh calculation would take
    // the new operation into account and differ.
    EXPECT_EQ(getSaleDebt(contract, true), debt);
    EXPECT_NE(getSaleDebt(contract, false), debt);
    // The cache is static and outlives the test, so the entry that is now out of date must not
    // stay in it.
    PercCalc::scClearCache(contract);
}

TEST_F(SalesTest, ProfitIsWhatTheProceedsLeaveAboveTheSaleSumOfTheDebt) {
    SaleSumSettings restore;
    const int contract = newSoldContract(day(8, 4));
    // The sale must exist before its debt can be asked for, yet its sum should equal that debt. So
    // the row is first stored with 0 and updated below once the total is known.
    const DebtSums debt = [&] {
        newSaleRow(contract, 0, 1);
        return getSaleDebt(contract, false);
    }();
    // If interest or penalty were zero, some of the four cases would expect the same profit and a
    // setting that has no effect could pass.
    ASSERT_GT(debt.perc, 0);
    ASSERT_GT(debt.penalty, 0);
    udb::execSql(QStringLiteral("update SALES set SALE_SUM = %1 where CONTRACT_ID = %2")
                     .arg(debt.getTotal())
                     .arg(contract));
    EXPECT_EQ(TSales::getSaleSumById(contract), debt.getTotal());

    struct Case {
        bool withPerc;
        bool withPenalty;
        int profit;
    };
    // The sale brings in exactly the whole debt, so the profit is just what the settings leave
    // out: nothing with both on, the penalty alone, the interest alone, or the two together.
    const Case cases[] = {{true, true, 0},
                          {true, false, debt.penalty},
                          {false, true, debt.perc},
                          {false, false, debt.perc + debt.penalty}};
    for (const Case& c : cases) {
        udb::dbIniWrite(kDefaults, kWithPerc, c.withPerc);
        udb::dbIniWrite(kDefaults, kWithPenalty, c.withPenalty);
        EXPECT_EQ(TSales::GetProfit(contract), c.profit) << c.withPerc << c.withPenalty;
    }

    // Proceeds short of the debt are a loss.
    udb::execSql(QStringLiteral("update SALES set SALE_SUM = 100000 where CONTRACT_ID = %1").arg(contract));
    // Both settings are still off from the last case, and getSaleSum is asked under the same
    // settings as GetProfit. The principal of 150000 then gives 100000 - 150000 = -50000, and the
    // loss is not cut to zero.
    EXPECT_EQ(TSales::GetProfit(contract), 100000 - debt.getSaleSum());
}

TEST_F(SalesTest, AContractWithoutASaleRaisesTheDbError) {
    // The state says sold but there is no row in SALES. It is the row that these functions need,
    // not the state.
    const int unsold = newContract({.state = csSALED});
    struct Case {
        const char* name;
        std::function<void()> call;
        QString text;
        QString trailer;
    };
    // The profit and the sale sum raise this shorter text and name their function in the trailer;
    // getSaleDebt raises a longer one without a function name.
    const QString shortText = QStringLiteral("Не удалось прочитать информацию из базы");
    const std::vector<Case> cases = {
        {"GetProfit", [&] { TSales::GetProfit(unsold); }, shortText,
         QStringLiteral(" \n\nInfo:  fn: TSales::GetProfit, ")},
        {"getSaleSumById", [&] { TSales::getSaleSumById(unsold); }, shortText,
         QStringLiteral(" \n\nInfo:  fn: TSales::getSaleSumById, ")},
        {"getSaleDebt", [&] { getSaleDebt(unsold, true); },
         QStringLiteral("Не удалось прочитать информацию из базы данных"), QStringLiteral(" \n\nInfo: ")},
        {"getSaleDebt of no contract", [&] { getSaleDebt(-4711, false); },
         QStringLiteral("Не удалось прочитать информацию из базы данных"), QStringLiteral(" \n\nInfo: ")},
    };
    for (const Case& c : cases) {
        const QString message = errorText(c.call);
        // The pair checks both halves at once: the text before the trailer, and that the rest is
        // this unit's source place.
        EXPECT_EQ(splitPlace(message, c.trailer), std::make_pair(c.text, true))
            << c.name << ": " << message.toStdString();
    }
}

// ---- the list ------------------------------------------------------------------------------------

TEST_F(SalesTest, ListShowsTheSaleWithItsProfitAndTheAgentWhoSold) {
    const int seller = newAgent(QStringLiteral("Дем'яненко Олена"));
    const int local = newSoldContract(day(8, 4), QStringLiteral("17/04"));
    newSaleRow(local, 250075, seller, QStringLiteral("Каблучка, п'ять грамів"));
    const int imported = newSoldContract(day(8, 4), QStringLiteral("2.11.05"));
    newSaleRow(imported, 100000, seller);
    // A row here marks the contract as imported. Its agent name is shown in place of the seller's,
    // though the sale itself still points to an agent.
    udb::execSql(QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) values "
                                "(%1, 'Клієнт філії', %2)")
                     .arg(imported)
                     .arg(lit(QStringLiteral("О'Коннор (філія 2)"))));

    TSales sales(TolvMain::getZarvelDb(), nullptr);
    EXPECT_EQ(sales.getContracts(), nullptr);
    data::Dataset& ds = *sales.getDataSet();
    // Narrows the list to one contract, and takes effect with the next open, which is why each
    // change of contract below is followed by one.
    sales.setContractId(local);
    ASSERT_TRUE(sales.open());
    EXPECT_EQ(ds.fieldNames(), QStringList({"CONTRACT_ID", "CONTRACT_NUM", "CONTRACT_CLOSE", "SALE_SUM",
                                            "PROFIT", "MONEY_BACK_SUM", "BASE_SUM", "STORAGE_SUM", "PERC_SUM",
                                            "PENALTY_SUM", "AGENT_NAME", "SALE_INFO"}));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), local);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CONTRACT_NUM")).asString(), QStringLiteral("17/04"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CONTRACT_CLOSE")).asDateTime(), day(8, 4));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SALE_SUM")).displayText(), QStringLiteral("2500.75"));
    // The debt is 150000 + 22500 + 7500 = 180000, so the profit is 250075 - 180000 = 70075, shown
    // as 700.75. The field's integer stays in hundredths; only its display text has the decimal
    // point.
    const int profit = 250075 - getSaleDebt(local, false).getSaleSum();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PROFIT")).asInteger(), profit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PROFIT")).displayText(), QStringLiteral("700.75"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("AGENT_NAME")).asString(), QStringLiteral("Дем'яненко Олена"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SALE_INFO")).asString(),
              QStringLiteral("Каблучка, п'ять грамів"));

    sales.setContractId(imported);
    ASSERT_TRUE(sales.open());
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("AGENT_NAME")).asString(), QStringLiteral("О'Коннор (філія 2)"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PROFIT")).asInteger(),
              100000 - getSaleDebt(imported, false).getSaleSum());

    sales.setContractId(newSoldContract(day(8, 4)));
    // A contract without a sale is no error for the list: open succeeds and the set is empty,
    // unlike GetProfit, which raises.
    ASSERT_TRUE(sales.open());
    EXPECT_TRUE(ds.isEmpty());
}

TEST_F(SalesTest, ARowWhoseSaleIsGoneIsLeftUncalculated) {
    const int contract = newSoldContract(day(8, 4));
    newSaleRow(contract, 250000, newAgent(QStringLiteral("Коваль")));
    TSales sales(TolvMain::getZarvelDb(), nullptr);
    sales.setContractId(contract);
    ASSERT_TRUE(sales.open());
    // The row was read; its calculated fields are worked out when first asked for.
    udb::execSql(QStringLiteral("delete from SALES where CONTRACT_ID = %1").arg(contract));
    // First access after the delete. Working out the fields now finds no sale, and they stay null
    // instead of raising an error out of the grid. SALE_SUM was read with the row and keeps its
    // value.
    data::Dataset& ds = *sales.getDataSet();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("PROFIT")).isNull());
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("AGENT_NAME")).isNull());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SALE_SUM")).asInteger(), 250000);
}

TEST_F(SalesTest, ColumnsOfTheSalesGrid) {
    using T = std::tuple<QString, int, QString, bool>;
    // Copies the checked properties into tuples, which compare as a whole and so also fix the
    // number and order of the columns.
    const auto columnsOf = [](const TSales& sales) {
        std::vector<T> columns;
        for (const grid::Column& c : sales.columnsEh()) {
            columns.emplace_back(c.fieldName, c.width, c.title, c.titleButton);
        }
        return columns;
    };
    const TSales sales(TolvMain::getZarvelDb(), nullptr);
    EXPECT_EQ(
        columnsOf(sales),
        std::vector<T>(
            {T{"CONTRACT_NUM", 60, "Договор", false}, T{"CONTRACT_CLOSE", 70, "Реализация|Дата", false},
             T{"SALE_SUM", 70, QStringLiteral("Реализация|Cумма"), false},
             T{"PROFIT", 70, "Реализация|Доход", false}, T{"MONEY_BACK_SUM", 70, "Реализация|Возврат", false},
             T{"BASE_SUM", 70, "Погашено|Осн.сумма", false}, T{"STORAGE_SUM", 70, "Погашено|Хранение", false},
             T{"PERC_SUM", 70, "Погашено|Проценты", false}, T{"PENALTY_SUM", 70, "Погашено|Пеня", true},
             T{"AGENT_NAME", 80, "Агент", false}, T{"SALE_INFO", 240, "Примечание", false}}));
    // The stored Latin C.
    EXPECT_EQ(std::get<2>(columnsOf(sales)[2]).at(11), QChar(u'C'));
    // Column 8 is the penalty, the only one with a title button. It has no sort expression in
    // spite of the button.
    EXPECT_TRUE(sales.columnsEh()[8].sortExpression.isEmpty());

    // Titles follow the interface language; the agent's is fixed.
    const QString key = QStringLiteral("PenaltyContracts.TSales.PROFIT");
    // Has to come before the list is built, because the titles are taken from the translator at
    // construction.
    KVLibTranslator::instance().set(key, QStringLiteral("Реалізація|Дохід"));
    const TSales ukrainian(TolvMain::getZarvelDb(), nullptr);
    // The translator is one shared instance, so the Russian title is put back at once. The list
    // already built keeps the Ukrainian one, as the next check shows.
    KVLibTranslator::instance().set(key, QStringLiteral("Реализация|Доход"));
    EXPECT_EQ(ukrainian.columnsEh()[3].title, QStringLiteral("Реалізація|Дохід"));
    EXPECT_EQ(ukrainian.columnsEh()[9].title, QStringLiteral("Агент"));
}

}  // namespace
