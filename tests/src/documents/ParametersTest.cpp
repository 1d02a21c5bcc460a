// The template parameter groups read over a real database: the values the templates print.

#include <algorithm>

#include "kv_Translator.h"
#include "tests/src/documents/DocumentsFixture.h"
#include "u_PercCalc.h"

using namespace doctest;

namespace {

// Writes contracts, operations, cash orders, sales and company data to a test database, fills the
// parameter groups from them and compares the resulting variables as text. Sums go in as
// hundredths and rates as hundredths of a percent: 100000 is 1000.00 and 1550 is 15.50 %. A name
// ending in _F carries two decimals, _T the sum in words, and _E or _FE turns a zero into empty
// text. Rows must be written before fill reads them, so a group is filled again after a row
// changes. Company data, services, settings and credit texts outlive a single group, so the tests
// that change them also reset them.
TEST_F(Groups, CommonPrintsTheInjectedMoment) {
    // The moment has one-digit parts on purpose: the full date and time pad them to 03.03.2009 and
    // 09:05:07, while the separate day and month variables print a bare 3. The clock is set on the
    // class, not on an instance, and has to be in place before fill.
    ReportParamCommon::setClock([] { return core::DateTime::encode(2009, 3, 3, 9, 5, 7); });
    ReportParamCommon common;
    common.fill();
    expectValues(common, {{"PRINT_DATE", "03.03.2009"},
                          {"PRINT_TIME", "09:05:07"},
                          {"PRINT_DATE_DAY", "3"},
                          {"PRINT_DATE_MONTH", "3"},
                          {"PRINT_DATE_YEAR", "2009"}});
}

// An empty date must print as empty text and not as some zero date. The director's line is built
// from three name columns, and an empty one adds neither a letter nor a dot: 'Коваль', '' and
// 'Петрович' give "Коваль П.".
TEST_F(Groups, CompanyLeavesAnEmptyNbuDateEmptyAndBuildsTheDirectorsInitials) {
    // Matching on ID makes the statement work whether or not company row 1 exists already.
    udb::execSql(
        QStringLiteral("update or insert into ZVIT_COMPANY (ID, SN_SVIS, N_SVIS, MN_SVIS) values "
                       "(1, 'Коваль', '', 'Петрович') matching (ID)"));
    setCompany(QStringLiteral("contractWithNBUDate"), QString());
    setCompany(QStringLiteral("INN"), QString());
    ReportParamCompany company;
    company.fill();
    expectValues(company, {{"NBU_CNTR_DATE", ""}, {"INN", ""}, {"DIRECTOR_FIO", "Коваль П."}, {"NDS", "20"}});

    {
        // The date goes through the company's own load and save here, so the value that fill reads
        // back has been stored by the program's code and not by SQL. The same group object is then
        // filled again and must replace its earlier empty text.
        TolvLogic::CompanyInfo stored(1);
        stored.contractWithNBUDate = day(5, 2, 2008);
        stored.save();
    }
    company.fill();
    expectValues(company, {{"NBU_CNTR_DATE", "05.02.2008"}});
    // Empties the date again, because the company row is shared with whatever runs next.
    setCompany(QStringLiteral("contractWithNBUDate"), QString());
}

// A CONTRACT_IMPORT row replaces the names that the contract itself would give: the agent becomes
// the imported one and the client "Клієнт філії" instead of the fixture's "Петренко Іван". The
// imported agent has no cashier number, which must print as empty text and not as 0, while the
// CURRENT_ variables still describe the agent at work.
TEST_F(Groups, AgentOfATakenOverContractWithANullCashierNumber) {
    const int id = contract(100000, 1000, 30);
    udb::execSql(QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, AGENT_NAME, CLIENT_NAME) values "
                                "(%1, 'Сидоренко', 'Клієнт філії')")
                     .arg(id));
    ReportParamAgent agent;
    agent.fill(id);
    expectValues(agent, {{"AGENT_NAME", "Сидоренко"},
                         {"KASSIR_NUM", ""},
                         {"CURRENT_AGENT_NAME", "Администратор"},
                         {"CURRENT_KASSIR_NUM", "1"}});
    ReportParamClient client;
    client.fill(id);
    expectValues(client, {{"NAME", "Клієнт філії"}, {"PASSPORT_DATE", ""}});
}

// Checks both states of the passport date on one group object: missing gives empty text, and after
// the update a second fill has to pick up the stored day.
TEST_F(Groups, ClientWithoutPassportDateKeepsTheVariableEmpty) {
    const int id = contract(100000, 1000, 30);
    ReportParamClient client;
    client.fill(id);
    expectValues(client, {{"NAME", "Петренко Іван"}, {"PASSPORT_DATE", ""}});
    // The client is found through the contract, since the test holds only the contract's id.
    // Firebird reads a literal with dots as day.month.year, so this is 7 April.
    udb::execSql(QStringLiteral("update CLIENTS set CLIENT_PASSPORT_DATE = '07.04.2001' where CLIENT_ID = "
                                "(select CLIENT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1)")
                     .arg(id));
    client.fill(id);
    expectValues(client, {{"PASSPORT_DATE", "07.04.2001"}});
}

// With no services the total is still a number, "0" and "0.00", and only the _E and _FE forms are
// blank. The row set must exist even then, so that a template can walk it and find no rows.
TEST_F(Groups, ServicesGiveTheirRowsAndTotal) {
    // Leftover services would add rows and change the total, so the tables are cleared before the
    // test as well as after it.
    desktest::clearServices();
    const int id = contract(100000, 1000, 30);
    ReportParamAddServices services;
    services.fill(id, 0, day(10, 1, 2024));
    expectValues(services,
                 {{"ALLPRICE", "0"}, {"ALLPRICE_F", "0.00"}, {"ALLPRICE_E", ""}, {"ALLPRICE_FE", ""}});
    // An assertion and not an expectation: it ends the test before the next line would dereference
    // a null data set.
    ASSERT_NE(services.getDataSet(QStringLiteral("Service")), nullptr);
    EXPECT_EQ(services.getDataSet(QStringLiteral("Service"))->recordCount(), 0);

    const int dir = desktest::newService(QStringLiteral("Оцінка"), 0, QStringLiteral("0"), true);
    // Two rows of different price check the sum and the row formatting together: 10000 + 2550 =
    // 12550 hundredths, printed as 125.50, with 100.00 and 25.50 in the rows.
    for (int price : {10000, 2550})
        udb::execSql(
            QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, NAME, PRICE, DATA) values "
                           "(gen_id(GEN_ADD_SERVICES_ID, 1), %1, %2, 'Оцінка', %3, '2024-01-10')")
                .arg(dir)
                .arg(id)
                .arg(price));
    services.fill(id, 0, day(10, 1, 2024));
    expectValues(services, {{"ALLPRICE_F", "125.50"}});
    EXPECT_EQ(column(services.getDataSet(QStringLiteral("Service")), QStringLiteral("PRICE_F")),
              "100.00 25.50");
    desktest::clearServices();
}

// Traces the terms through: 15.50 % of 1000.00 is 155.00, a day's rate is 15.50 / 30 = 0.5167,
// printed 0.52, and storage at 0.50 a day for 30 days is 15.00. The payment is 1000.00 + 155.00 +
// 15.00 = 1170.00. The contract's own day counts as the first, so 30 days from 1 February 2024, a
// leap year, end on 1 March.
TEST_F(Groups, ContractAmountsOfItsTerms) {
    const int id = contract(100000, 1550, 30, 50, 100, day(1, 2, 2024));
    ReportParamContract group;
    group.fill(id);
    expectValues(group, {{"DEPOSIT_SUM", "100000"},
                         {"DEPOSIT_SUM_F", "1000.00"},
                         {"DEPOSIT_PERC_SUM_F", "155.00"},
                         {"DEPOSIT_DAY_PERC_F", "0.52"},
                         {"STORAGE_TOTAL_SUM_F", "15.00"},
                         {"DEPOSIT_PAYMENT_SUM_F", "1170.00"},
                         {"CONTRACT_CLOSE_PLAN", "01.03.2024"},
                         {"GIVE_OUT_SUM_F", "1000.00"}});
}

TEST_F(Groups, ContractWithAHalfPercentPenaltyAndNoBranch) {
    const int id = contract(100000, 1000, 30, 0, 50);
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(id));
    ReportParamContract group;
    group.fill(id);
    expectValues(group, {{"PENALTY_PERC", "0.5"},
                         {"PENALTY_PERC_F", "0.50"},
                         {"PENALTY_SUM_F", "5.00"},
                         {"FILIAL_NUM", "-1"},
                         {"FILIAL_NAME", " "}});
    // The branch is still null here, so the operation group is also checked without one; both USD
    // variables then print 1.00.
    const int op = newOperation(id, {.date = day(15, 1, 2024), .sum = 10000});
    ReportParamOperation operation;
    operation.fill(op);
    expectValues(operation, {{"SUM_F", "100.00"}, {"BEGIN_USD_F", "1.00"}, {"END_USD_F", "1.00"}});
}

// The service price comes off the money handed out and is not added to the repayment: 2500.00 -
// 50.00 = 2450.00 given, 2500.00 + 300.00 of interest = 2800.00 due. The daily rate is 12 / 20 =
// 0.6 %, or 15.00 a day, and 20 such days make the 300.00. Zero storage shows the difference
// between _F, which prints 0.00, and the blank _E and _FE.
TEST_F(Groups, ContractWithAServiceAndNoStorage) {
    desktest::clearServices();
    const int id = contract(250000, 1200, 20, 0, 100);
    const int dir = desktest::newService(QStringLiteral("Оцінка"), 0, QStringLiteral("0"), true);
    udb::execSql(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, NAME, PRICE, DATA) values "
                                "(gen_id(GEN_ADD_SERVICES_ID, 1), %1, %2, 'Оцінка', 5000, '2024-01-10')")
                     .arg(dir)
                     .arg(id));
    ReportParamContract group;
    group.fill(id);
    expectValues(group, {{"DEPOSIT_SUM_T", "две тысячи пятьсот грн 00 коп"},
                         {"DEPOSIT_PERC", "12"},
                         {"DEPOSIT_DAY_PERC", "0.6"},
                         {"DEPOSIT_DAY_PERC_SUM_F", "15.00"},
                         {"PENALTY_SUM_F", "25.00"},
                         {"DEPOSIT_PAYMENT_SUM_F", "2800.00"},
                         {"GIVE_OUT_SUM_F", "2450.00"},
                         {"STORAGE_TOTAL_SUM_F", "0.00"},
                         {"STORAGE_TOTAL_SUM_E", ""},
                         {"STORAGE_TOTAL_SUM_FE", ""},
                         {"CONTRACT_CLOSE_PLAN", "29.01.2024"}});
    desktest::clearServices();
}

TEST_F(Groups, TheTermsInterestSpreadsOverTheItems) {
    const int id = contract(99999, 1000, 30);
    for (const char* name : {"Каблучка", "Ланцюжок", "Сережки"}) item(id, QString::fromUtf8(name), 33333);
    ReportParamContract group;
    group.fill(id);
    data::Dataset* items = group.getDataSet(QStringLiteral("mSubjs"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(column(items, QStringLiteral("S_DEPOSIT_PERC_SUM_F")), "33.33 33.33 33.34");
    EXPECT_EQ(column(items, QStringLiteral("S_DEPOSIT_PAYMENT_SUM_F")), "366.66 366.66 366.67");
    expectValues(group, {{"DEPOSIT_SUBJS", "Каблучка; Ланцюжок; Сережки"}, {"ITEMS_COUNT", "3"}});
}

// A day's rate is the term's rate divided by the number of days, so a term of zero days needs its
// own answer: zeros, although the contract has 15 % of interest and a storage charge.
TEST_F(Groups, AZeroDayTermPrintsAZeroDailyRate) {
    const int id = contract(100000, 1500, 0, 50);
    ReportParamContract group;
    group.fill(id);
    expectValues(
        group,
        {{"DEPOSIT_DAY_PERC", "0"}, {"DEPOSIT_DAY_PERC_SUM_F", "0.00"}, {"STORAGE_TOTAL_SUM_F", "0.00"}});
}

// An unknown contract id is an error in these three groups, unlike an unknown operation or order
// id, which only leaves the group without values.
TEST_F(Groups, AMissingContractEndsTheFillWithTheContractsMessage) {
    ReportParamContract contract;
    ReportParamAgent agent;
    ReportParamClient client;
    const std::function<void()> fills[] = {[&] { contract.fill(987654); }, [&] { agent.fill(987654); },
                                           [&] { client.fill(987654); }};
    // Only the beginning of the text is compared, so details after the id may vary.
    for (const auto& fill : fills) {
        EXPECT_TRUE(tolvtest::errorText(fill).startsWith(
            QStringLiteral("Невозможно загрузить информацию о договоре. ID=987654")));
    }
}

// An operation with a negative sum raises the loan. BASE_SUM keeps the sign while SUM prints the
// amount without it, here -200 and 200.
TEST_F(Groups, ALoanIncreaseHasANegativeBaseAndAPositiveSum) {
    const int id = contract(100000, 1000, 30, 0, 100, day(10, 1, 2024));
    const int op = newOperation(id, {.date = day(15, 1, 2024), .sum = -20000});
    ReportParamOperation group;
    group.fill(op);
    expectValues(group, {{"BASE_SUM", "-200"}, {"SUM", "200"}, {"SUM_F", "200.00"}});
    // No operation has this id. The group still held the values of the previous fill, so this also
    // checks that a fill which finds nothing clears them.
    group.fill(op + 100000);
    EXPECT_FALSE(group.hasValues());
}

// A payment's document: the debt "after" is the one the contract owes once the payment is applied (what
// the program shows after the save), also when later payments follow; the amount taken in is the whole
// payment, in words with the currency's feminine gender.
TEST_F(Groups, APaymentPrintsWhatIsOwedAfterItAndTheWholeAmountTaken) {
    const int id = contract(200000, 1000, 30);
    // The payment is split into 42.50 of principal and 1957.50 of interest, 2000.00 together. Only
    // the principal part lowers the debt: 2000.00 - 42.50 leaves 1957.50, which happens to equal
    // the interest paid.
    const int first = newOperation(id, {.date = day(15, 1, 2024), .sum = 4250, .perc = 195750});
    ReportParamOperation group;
    group.fill(first);
    expectValues(group, {{"SUM_F", "42.50"},
                         {"TOTAL_SUM_F", "2000.00"},
                         {"TOTAL_SUM_T", "две тысячи грн 00 коп"},
                         {"SUM_T", "сорок две грн 50 коп"},
                         {"DEBT_SUM_F", "1957.50"}});
    // The debt of the contract as the program computes it with every operation, after the payment.
    EXPECT_EQ(TolvLogic::PercCalc(id, nullptr).getDebt(day(16, 1, 2024), false, false).base, 195750);

    // A later payment leaves the first one's "after" where it was, whatever days of its own it leaves
    // uncharged: those belong to its date, not to the first one's plan date.
    const int later = newOperation(id, {.date = day(20, 1, 2024), .sum = 50000});
    group.fill(first);
    expectValues(group, {{"DEBT_SUM_F", "1957.50"}});
    // Variables are looked up under the group's code, an @ sign and the name, as in
    // OPERATION@SUM_F.
    const auto value = [&](const char* name) {
        return group.getValue(group.getCode() + u'@' + QLatin1String(name));
    };
    // Both values are taken while the later payment already exists but before its uncharged days
    // are set, so the comparison below isolates the effect of NON_CALC_DAYS alone.
    const QString percentAfter = value("DEBT_PERCENT_F");
    const QString allAfter = value("DEBT_ALL_F");
    udb::execSql(
        QStringLiteral("update PENALTY_OPERATIONS set NON_CALC_DAYS = 3 where OP_ID = %1").arg(later));
    group.fill(first);
    expectValues(group,
                 {{"DEBT_SUM_F", "1957.50"}, {"DEBT_PERCENT_F", percentAfter}, {"DEBT_ALL_F", allAfter}});
}

// The interface language's words for the credits, Russian again at the end.
struct CreditWordsIn {
    explicit CreditWordsIn(int language) { set(language); }
    // Restoring in the destructor covers every way out of the scope, an early return from a failed
    // assertion included. It sets language 1 and not the earlier one, so nested objects would
    // leave Russian behind for the outer scope.
    ~CreditWordsIn() { set(1); }
    // The translator is a single instance for the whole process, so the texts apply to any group
    // filled while the object lives. It must therefore be created before the fill whose wording is
    // checked.
    static void set(int language) {
        for (const auto& [key, text] : TolvLogic::creditTexts.in(language))
            KVLibTranslator::instance().set(key, text);
    }
};

// Text that is not a number converts to 0 without an error, so an empty variable compares as 0
// here.
double valueOf(const ReportSys::ReportParameters& group, const char* name) {
    return group.getValue(group.getCode() + u'@' + QLatin1String(name)).toDouble();
}

// A closing that counted charges paid ahead: the parts are the money that came in, as the receipt and
// the orders state them (none below zero, none past the money taken, adding up to it), and the credit
// is named in words in the interface language; an operation that counted none names nothing.
TEST_F(Groups, AnOperationThatCountedACreditPrintsTheMoneyTakenAndNamesTheCredit) {
    // A negative part is a charge paid ahead, which reduces the principal to be paid in money:
    // 7900.00 - 700.00 = 7200.00. When the credit exceeds the principal, as 1400.00 against
    // 1000.00, the money taken stops at zero and the other 400.00 goes to MONEY_BACK_SUM. Parts
    // left out of a case are zero. The notes list the storage credit before the penalty credit,
    // each with its own amount.
    const struct {
        const char* name;
        int sum, perc, storage, penalty;
        Expected values;
        const char* ru;
        const char* ua;
    } cases[] = {
        {.name = "interest paid ahead",
         .sum = 790000,
         .perc = -70000,
         .values = {{"BASE_SUM_F", "7200.00"},
                    {"PERC_SUM_F", "0.00"},
                    {"SUM_F", "7200.00"},
                    {"TOTAL_SUM_F", "7200.00"},
                    {"TOTAL_SUM_T", "семь тысяч двести грн 00 коп"},
                    {"CREDITED_SUM_F", "700.00"},
                    {"MONEY_BACK_SUM_F", "0.00"}},
         .ru = "; зачтена переплата процентов 700.00",
         .ua = "; зараховано переплату відсотків 700.00"},
        {.name = "storage and penalty paid ahead, interest owed",
         .sum = 500000,
         .perc = 30000,
         .storage = -20000,
         .penalty = -5000,
         .values = {{"BASE_SUM_F", "4750.00"},
                    {"PERC_SUM_F", "300.00"},
                    {"STORAGE_SUM_F", "0.00"},
                    {"PENALTY_SUM_F", "0.00"},
                    {"SUM_F", "4750.00"},
                    {"TOTAL_SUM_F", "5050.00"},
                    {"CREDITED_SUM_F", "250.00"}},
         .ru = "; зачтена переплата за хранение 200.00; зачтена переплата пени 50.00",
         .ua = "; зараховано переплату за зберігання 200.00; зараховано переплату пені 50.00"},
        {.name = "interest paid ahead past the debt, the excess paid back",
         .sum = 100000,
         .perc = -140000,
         .values = {{"BASE_SUM_F", "0.00"},
                    {"PERC_SUM_F", "0.00"},
                    {"TOTAL_SUM_F", "0.00"},
                    {"CREDITED_SUM_F", "1400.00"},
                    {"MONEY_BACK_SUM_F", "400.00"}},
         .ru = "; зачтена переплата процентов 1400.00; излишек переплаты к возврату клиенту 400.00",
         .ua = "; зараховано переплату відсотків 1400.00; надлишок переплати до повернення клієнту 400.00"},
        {.name = "nothing paid ahead",
         .sum = 100000,
         .perc = 20000,
         .values = {{"BASE_SUM_F", "1000.00"},
                    {"PERC_SUM_F", "200.00"},
                    {"TOTAL_SUM_F", "1200.00"},
                    {"CREDITED_SUM_F", "0.00"}},
         .ru = "",
         .ua = ""},
    };
    const int id = contract(1000000, 1000, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases all add their operation to one contract on one date. That works because the
        // expected values come from the operation's own parts and not from the running debt.
        const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = c.sum, .perc = c.perc});
        // Storage and penalty are put straight into the row, and this has to happen before the
        // group is filled.
        udb::execSql(QStringLiteral("update PENALTY_OPERATIONS set OP_STORAGE_SUM = %1, OP_PENALTY_SUM = %2 "
                                    "where OP_ID = %3")
                         .arg(c.storage)
                         .arg(c.penalty)
                         .arg(op));
        for (const int language : {1, 2}) {
            SCOPED_TRACE(language);
            CreditWordsIn words(language);
            ReportParamOperation group;
            group.fill(op);
            if (language == 1) expectValues(group, c.values);
            const char* note = language == 1 ? c.ru : c.ua;
            EXPECT_EQ(group.getValue(QStringLiteral("OPERATION@CREDITED_NOTE")), QString::fromUtf8(note));
            // The parts add up to the money taken; none is below zero or past it.
            const double total = valueOf(group, "TOTAL_SUM");
            double parts = 0;
            for (const char* part : {"BASE_SUM", "PERC_SUM", "PENALTY_SUM", "STORAGE_SUM"}) {
                const double value = valueOf(group, part);
                EXPECT_GE(value, 0) << part;
                EXPECT_LE(value, total) << part;
                parts += value;
            }
            EXPECT_DOUBLE_EQ(parts, total);
            // With the credit the stored row counted, less what goes back, they make up what the
            // operation settled.
            EXPECT_DOUBLE_EQ(
                total + valueOf(group, "CREDITED_SUM") - valueOf(group, "MONEY_BACK_SUM"),
                (c.sum + std::max(c.perc, 0) + std::max(c.storage, 0) + std::max(c.penalty, 0)) / 100.0);
        }
    }
}

// The order is found by its own id, with -1 for contract and operation and "0" as the code.
// PERC_SUM_E stays blank for an order without interest, and an id that matches no order clears the
// group.
TEST_F(Groups, WarrantPrintsTheOrderSums) {
    const int id = contract(100000, 1000, 30);
    const int order = cashtest::newOrder({.sum = 123456, .contractId = id});
    udb::execSql(QStringLiteral("update WARRANTES set CREDIT_SUM = 100000 where ID = %1").arg(order));
    ReportParamWarrant group;
    group.fill(order, -1, -1, QStringLiteral("0"));
    expectValues(group, {{"SUM_F", "1234.56"},
                         {"SUM_T", "одна тысяча двести тридцать четыре грн 56 коп"},
                         {"CREDIT_SUM_F", "1000.00"},
                         {"PERC_SUM_E", ""}});
    group.fill(order + 100000, -1, -1, QStringLiteral("0"));
    EXPECT_FALSE(group.hasValues());
}

// Terms the debt engine turns into round debts: 15 % over 20 days (150.00 of interest on 1000.00),
// storage of a fixed fee a day that stops with the term, and 1 % of penalty a day after it.
struct ForSaleCase {
    const char* name;
    int storagePerDay;       // hundredths
    int saleDay;             // days after the contract date
    int asked;               // hundredths
    const char* offSetting;  // a "DEFAULTS" setting turned off for the case
    Expected expected;
    int paidAhead = 0;  // interest paid on the contract's fifth day (hundredths)
};

TEST_F(Groups, ForSaleSpreadsThePriceOverTheDebts) {
    // The price repays principal first, then storage, interest and penalty. In the first case the
    // 20 day term ends on 29 January and the sale on 9 March is 40 days later: 40 × 10.00 = 400.00
    // of penalty and 1570.00 owed in all. From 1500.50, after 1000.00, 20.00 and 150.00, 330.50 is
    // left for the penalty, and the profit is 1500.50 - 1570.00 = -69.50. Turning a setting off
    // drops that debt from the profit only: without the penalty it is 1500.50 - 1170.00 = 330.50,
    // while the penalty repaid stays the same.
    const ForSaleCase cases[] = {
        {"price above the debts but below with the penalty",
         100,
         59,
         150050,
         nullptr,
         {{"SUM_F", "1500.50"},
          {"DEBTS_BASE_F", "1000.00"},
          {"DEBTS_STORAGE_F", "20.00"},
          {"DEBTS_PERC_F", "150.00"},
          {"DEBTS_PENALTY_F", "400.00"},
          {"REPAY_BASE_F", "1000.00"},
          {"REPAY_STORAGE_F", "20.00"},
          {"REPAY_PERC_F", "150.00"},
          {"REPAY_PENALTY_F", "330.50"},
          {"TOTAL_DEBT_F", "1570.00"},
          {"TOTAL_REPAY_F", "1500.50"},
          {"PROFIT_F", "-69.50"},
          {"DATE", "09.03.2024"},
          {"INFO", "на вітрину"}}},
        {"price above every debt",
         50,
         21,
         120000,
         nullptr,
         {{"DEBTS_STORAGE_F", "10.00"},
          {"DEBTS_PENALTY_F", "20.00"},
          {"REPAY_PENALTY_F", "20.00"},
          {"TOTAL_REPAY_F", "1180.00"},
          {"PROFIT_F", "20.00"}}},
        {"price below the base",
         100,
         59,
         80000,
         nullptr,
         {{"REPAY_BASE", "800"},
          {"REPAY_BASE_F", "800.00"},
          {"REPAY_STORAGE_F", "0.00"},
          {"REPAY_PERC_F", "0.00"},
          {"REPAY_PENALTY_F", "0.00"},
          {"REPAY_PENALTY_E", ""},
          {"TOTAL_REPAY_F", "800.00"},
          {"PROFIT_F", "-770.00"}}},
        {"profit without the penalty",
         100,
         59,
         150050,
         "isCalcSaleSumWithPenalty",
         {{"REPAY_PENALTY_F", "330.50"}, {"PROFIT_F", "330.50"}}},
        {"profit without the interest",
         100,
         59,
         150050,
         "isCalcSaleSumWithPerc",
         {{"REPAY_PERC_F", "150.00"}, {"PROFIT_F", "80.50"}}},
        // 200.00 of interest paid against 165.00 owed by the day: 35.00 paid ahead owes nothing, is named,
        // and counts as a sale would count it, coming off the principal the price repays.
        {"interest paid ahead",
         100,
         21,
         100000,
         nullptr,
         {{"DEBTS_BASE_F", "1000.00"},
          {"DEBTS_STORAGE_F", "22.00"},
          {"DEBTS_PERC_F", "0.00"},
          {"CREDITED_SUM_F", "35.00"},
          {"CREDITED_NOTE", "; зачтена переплата процентов 35.00"},
          {"TOTAL_DEBT_F", "987.00"},
          {"REPAY_BASE_F", "965.00"},
          {"REPAY_STORAGE_F", "22.00"},
          {"REPAY_PERC_F", "0.00"},
          {"REPAY_PENALTY_F", "0.00"},
          {"TOTAL_REPAY_F", "987.00"}},
         20000},
    };
    // One group serves all the cases, so each fill must also replace what the previous case left
    // in it.
    ReportParamForSale group;
    for (const ForSaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = contract(100000, 1500, 20, 0, 100, day(10, 1, 2024));
        // The contract is created without storage; this turns it into the fixed daily fee of the
        // case.
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set STORAGE_TYPE = 1, STORAGE_VAL = %1 where "
                                    "CONTRACT_ID = %2")
                         .arg(c.storagePerDay)
                         .arg(id));
        udb::execSql(QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, "
                                    "TOSALE_DATE) values (1, %1, %2, 'на вітрину', %3)")
                         .arg(id)
                         .arg(c.asked)
                         .arg(lit(day(10, 1, 2024).addDays(c.saleDay))));
        // With this payment interest runs for 22 days up to the sale, the contract's day included:
        // 22 × 7.50 = 165.00, leaving 35.00 of the 200.00 as credit. The debt is 1000.00 + 22.00 -
        // 35.00 = 987.00, and the principal repaid is 965.00.
        if (c.paidAhead) newOperation(id, {.date = day(15, 1, 2024), .perc = c.paidAhead});
        if (c.offSetting) udb::dbIniWrite(QStringLiteral("DEFAULTS"), QLatin1String(c.offSetting), false);
        group.fill(id);
        // The setting is stored in the database and would carry over into the following cases, so
        // it is turned on again right after the fill, before the values are compared.
        if (c.offSetting) udb::dbIniWrite(QStringLiteral("DEFAULTS"), QLatin1String(c.offSetting), true);
        expectValues(group, c.expected);
    }
}

// Covers which argument decides the order. With a real template code and an operation id, the
// operation's order wins even over a given order id; with code "0" or operation 0, the order id
// decides. Without an order id, the contract's orders are searched by template.
TEST_F(Groups, WarrantChoosesTheOrderByItsArgumentForm) {
    const int id = contract(100000, 1000, 30);
    const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = 30000});
    const auto templateOf = [](const char* code) {
        return scalar(QStringLiteral("select ID as V from DIR_WARRANTES where CODE = '%1'")
                          .arg(QLatin1String(code)))
            .toInt();
    };
    const int expense = templateOf("EXPENSE_DEPOSIT");
    const int receipt = templateOf("RECEIPT_DEPOSIT");
    // Each order has a sum of its own, from 1.11 to 4.44, so the printed sum alone tells which
    // order was chosen.
    const int listed = cashtest::newOrder({.sum = 111, .contractId = id});
    cashtest::newOrder({.templateId = expense, .sum = 222, .contractId = id});
    // Same template and contract as the order before it, differing in the operation. A search by
    // contract must skip this one, and for the same reason the receipt search by contract finds
    // nothing.
    cashtest::newOrder({.templateId = expense, .sum = 333, .contractId = id, .operationId = op});
    cashtest::newOrder({.templateId = receipt, .sum = 444, .contractId = id, .operationId = op});
    const struct {
        int warrantId, contractId, operationId;
        const char* code;
        const char* sum;  // empty: no order
    } cases[] = {
        {listed, -1, -1, "0", "1.11"},
        {0, id, -1, "EXPENSE_DEPOSIT", "2.22"},  // the contract's own order, not the operation's
        {0, -1, op, "EXPENSE_DEPOSIT", "3.33"},
        {listed, 0, op, "RECEIPT_DEPOSIT", "4.44"},
        {listed, 0, op, "0", "1.11"},
        {listed, id, 0, "EXPENSE_DEPOSIT", "1.11"},
        {0, id, -1, "RECEIPT_DEPOSIT", ""},
    };
    ReportParamWarrant group;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.warrantId)
                         .arg(c.contractId)
                         .arg(c.operationId)
                         .arg(QLatin1String(c.code))
                         .toStdString());
        group.fill(c.warrantId, c.contractId, c.operationId, QLatin1String(c.code));
        EXPECT_EQ(group.getValue(QStringLiteral("WARRANT@SUM_F")), QLatin1String(c.sum));
        // The first character is zero just for an empty string, so a case without a sum expects a
        // group without values.
        EXPECT_EQ(group.hasValues(), *c.sum != 0);
    }
}

// A sale that counted interest paid ahead: the principal covered whole in the row, the document's
// parts the money that came in, the debt paid ahead owing nothing, the credit named.
TEST_F(Groups, ASaleThatCountedACreditPrintsTheMoneyTakenAndNamesTheCredit) {
    const int id = contract(800000, 1000, 30);
    // The row holds full principal and negative interest: 8000.00 - 340.00 = 7660.00 of sale
    // money. SALE_BASE_F keeps the 8000.00 owed, whereas BASE_SUM_F must print the 7660.00
    // received.
    udb::execSql(
        QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, SALE_STORAGE, "
                       "SALE_PERC, SALE_PENALTY, BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, "
                       "SALE_INFO, MONEY_BACK_SUM, IS_CREATE_WARRANT) values (1, %1, 766000, 800000, "
                       "0, -34000, 0, 800000, 0, -34000, 0, '', 0, 1)")
            .arg(id));
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        CreditWordsIn words(language);
        ReportParamSale sale;
        sale.fill(id);
        expectValues(sale, {{"SUM_F", "7660.00"},
                            {"SALE_BASE_F", "8000.00"},
                            {"SALE_PERC_F", "0.00"},
                            {"BASE_SUM_F", "7660.00"},
                            {"PERC_SUM_F", "0.00"},
                            {"CREDITED_SUM_F", "340.00"},
                            {"CREDITED_NOTE",
                             language == 1 ? QStringLiteral("; зачтена переплата процентов 340.00")
                                           : QStringLiteral("; зараховано переплату відсотків 340.00")}});
    }
}

// The contract exists but has neither a SALES nor a TOSALE row. Both groups must then end up empty
// without raising an error.
TEST_F(Groups, SaleWithoutARowStaysEmpty) {
    const int id = contract(100000, 1000, 30);
    ReportParamSale sale;
    sale.fill(id);
    EXPECT_FALSE(sale.hasValues());
    ReportParamForSale forSale;
    forSale.fill(id);
    EXPECT_FALSE(forSale.hasValues());
}

}  // namespace
