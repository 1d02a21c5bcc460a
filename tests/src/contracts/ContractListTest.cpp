/*
 * Tests the lists of contracts, of contracts in acts and of debtors by the rows they return. A
 * test stores its own contracts, builds a list, adds filters and lets rowsOf reopen the list and
 * collect the contract ids in list order; sorted is applied where the order is not the point. The
 * database is shared by the suite, so filters usually narrow the result to a client, number or
 * date of the test's own. Debt columns are compared with getDebt, whose results are cached, so the
 * last tests also depend on when that cache is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ContractRows.h"
#include "HooksRecording.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProcessFormats.h"
#include "tests/support/TestDatabase.h"

using core::DateTime;
using core::Variant;
using namespace contracttest;
using namespace TolvLogic;

namespace {

using Ids = std::vector<int>;

Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The contract ids the list shows, in its order.
Ids rowsOf(TPenaltyContracts& list) {
    // Closing first makes the statement run again with the filters set since the last opening.
    // Afterwards the list stays open on its first row, and some tests read its fields from there.
    list.close();
    list.open();
    return udb::columnToVector(*list.getDataSet(), QStringLiteral("CONTRACT_ID"));
}

// Takes the key from the caller instead of a generator, for tests where the digits of the id
// matter. The id must be free in the suite's database.
int newClientWithId(int id, const QString& name) {
    udb::execSql(QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (%1, %2)")
                     .arg(id)
                     .arg(lit(name)));
    return id;
}

void importNames(int contractId, const QString& client, const QString& agent) {
    // Both names go in through one arg call, which replaces them in a single pass; with two calls
    // a %3 inside the client's name would be taken for a placeholder.
    udb::execSql(QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) values "
                                "(%1, %2, %3)")
                     .arg(contractId)
                     .arg(lit(client), lit(agent)));
}

int newAct(const QString& number, const Variant& parcel = Variant::null()) {
    const int id = udb::genId(QStringLiteral("GEN_ACT_ID"));
    udb::execSql(QStringLiteral("insert into ACT (ID, NUM, ID_PARCEL) values (%1, %2, %3)")
                     .arg(id)
                     .arg(lit(number), lit(parcel)));
    return id;
}

void listInAct(int actId, int contractId) {
    udb::execSql(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (%1, %2, %3)")
                     .arg(udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID")))
                     .arg(actId)
                     .arg(contractId));
}

// The lists read the interface language from the settings file.
class ContractListTest : public ContractSuite {
protected:
    // A member of the fixture, so the settings file is in place before the test body builds a list
    // and stays until the test ends.
    OwnSettingsFile ini{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
};

// ---- statement, fields, calculated columns ----------------------------------------------------------

TEST_F(ContractListTest, AContractWithoutPledgeTypeOrInTwoActsShowsOnce) {
    const int client = newClient(QStringLiteral("Безтипний Орест"));
    // A join to the pledge types must not lose this contract, and a join to the acts must not
    // double the next one.
    const int noType = newContract({.clientId = client, .depositType = std::nullopt});
    const int twoActs = newContract({.clientId = client, .depositType = 1});
    const int first = newAct(QStringLiteral("А-1"));
    listInAct(first, twoActs);
    listInAct(newAct(QStringLiteral("А-2")), twoActs);

    TPenaltyContracts list(nullptr, false);
    list.filterByClientId(client);
    EXPECT_EQ(sorted(rowsOf(list)), sorted({noType, twoActs}));

    TPenaltyInActs inActs;
    inActs.clearFilter();
    inActs.filterByClientId(client);
    EXPECT_EQ(rowsOf(inActs), Ids{twoActs});
    EXPECT_EQ(inActs.getDataSet()->fieldByName(QStringLiteral("NUM_ACT")).asString(), QStringLiteral("А-1"));
    EXPECT_EQ(TPenaltyInActs::scGetContractActId(twoActs), first);
    EXPECT_TRUE(TPenaltyInActs::scIsContractInAct(twoActs));
    EXPECT_EQ(TPenaltyInActs::scGetContractActId(noType), -1);
    EXPECT_FALSE(TPenaltyInActs::scIsContractInAct(noType));
}

TEST_F(ContractListTest, ParcelLookupIgnoresActsOutsideParcels) {
    const int contract = newContract({});
    listInAct(newAct(QStringLiteral("Б-1")), contract);
    EXPECT_EQ(TPenaltyInActs::scGetContractParcelId(contract), -1);
    const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
    udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-1')").arg(parcel));
    // The contract is now in two acts. The parcel lookup passes over the earlier act with no
    // parcel and finds the later one.
    listInAct(newAct(QStringLiteral("Б-2"), parcel), contract);
    EXPECT_EQ(TPenaltyInActs::scGetContractParcelId(contract), parcel);
}

TEST_F(ContractListTest, ImportedContractShowsTheImportNamesAndCurrentPrincipal) {
    const int client = newClient(QStringLiteral("Місцевий Клієнт"));
    // Two contracts of one client, on 1 and 2 February: the later date puts the imported one first
    // in the list.
    const int local = newContract({.clientId = client, .date = day(1, 2), .depositSum = 150000});
    newOperation(local, {.date = day(10, 2), .sum = 50000});
    const int imported = newContract({.clientId = client, .date = day(2, 2)});
    importNames(imported, QStringLiteral("Імпортний Клієнт"), QStringLiteral("Імпортний Агент"));

    TPenaltyContracts list(nullptr, true);
    list.filterByClientId(client);
    EXPECT_EQ(rowsOf(list), (Ids{imported, local}));  // newest first
    data::Dataset& ds = *list.getDataSet();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("IS_IMPORT")).asInteger(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CLIENT_NAME")).asString(), QStringLiteral("Імпортний Клієнт"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("AGENT_NAME")).asString(), QStringLiteral("Імпортний Агент"));
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("IS_IMPORT")).asInteger(), 0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CLIENT_NAME")).asString(), QStringLiteral("Місцевий Клієнт"));
    // 150000 lent less 50000 repaid leaves 100000. The debt is asked for the list's own date,
    // because the DEPOSIT_SUM_DEBT column is compared with it.
    const int principal = list.getDebt(local, list.listDate(), false).base;
    EXPECT_EQ(principal, 100000);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DEPOSIT_SUM_DEBT")).asInteger(), principal);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("STATE_NAME")).asString(), QStringLiteral("Открыт"));
}

TEST_F(ContractListTest, WithoutTheDebtFlagThereIsNoDebtColumn) {
    TPenaltyContracts plain(nullptr, false);
    EXPECT_EQ(plain.getDataSet()->findField(QStringLiteral("DEPOSIT_SUM_DEBT")), nullptr);
    EXPECT_EQ(plain.columnsEh().front().title, QStringLiteral("Филиал №"));
    TPenaltyContracts withDebt(nullptr, true);
    EXPECT_NE(withDebt.getDataSet()->findField(QStringLiteral("DEPOSIT_SUM_DEBT")), nullptr);
    EXPECT_EQ(withDebt.columnsEh().front().title, QStringLiteral("Договор|Филиал"));
    EXPECT_EQ(withDebt.columnsEh().size(), 13u);
    EXPECT_EQ(plain.columnsEh().size(), 12u);
}

TEST_F(ContractListTest, PledgeTypeFilterAndPriceTitleClickWork) {
    const int client = newClient(QStringLiteral("Ціновий Клієнт"));
    // Prices are made in the order 100, 900, 500, so neither the order of creation nor its reverse
    // equals the expected 100, 500, 900.
    const int cheap = newContract({.clientId = client, .subjectPrice = 100, .depositType = 1});
    const int dear = newContract({.clientId = client, .subjectPrice = 900, .depositType = 1});
    const int other = newContract({.clientId = client, .subjectPrice = 500, .depositType = 2});
    TPenaltyContracts list(nullptr, true);
    list.filterByClientId(client);
    list.sortBy(QStringLiteral("PRICE"), QStringLiteral("D.SUBJECT_PRICE"));
    EXPECT_EQ(rowsOf(list), (Ids{cheap, other, dear}));
    // Adds to the filter by client and keeps the sort: the contract of type 2 drops out, the other
    // two stay in price order.
    list.filterByDepositType(1);
    EXPECT_EQ(rowsOf(list), (Ids{cheap, dear}));
}

TEST_F(ContractListTest, KeysCompareForEquality) {
    const int base = 7012;  // 70120 and 701205 start with the same digits
    for (int id : {base, base * 10, base * 100 + 5}) newClientWithId(id, QStringLiteral("Ключ %1").arg(id));
    Ids contracts;
    // Client and contract get the same id, so one set of rows tests both filters: a comparison by
    // leading digits would return three rows instead of one.
    for (int id : {base, base * 10, base * 100 + 5})
        contracts.push_back(newContract({.clientId = id, .id = id}));

    TPenaltyContracts byClient(nullptr, false);
    byClient.filterByClientId(base);
    EXPECT_EQ(rowsOf(byClient), Ids{base});
    TPenaltyContracts byId(nullptr, false);
    byId.filterById(base);
    EXPECT_EQ(rowsOf(byId), Ids{base});

    const int agent = udb::genId(QStringLiteral("GEN_AGENTS_ID"));
    udb::execSql(
        QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, GROUP_ID) values (%1, "
                       "'Агент Ключ', 'KEYAGENT', 0)")
            .arg(agent));
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set AGENT_ID = %1 where CONTRACT_ID = %2")
                     .arg(agent)
                     .arg(base));
    TPenaltyContracts byAgent(nullptr, false);
    byAgent.filterByAgentId(agent);
    EXPECT_EQ(rowsOf(byAgent), Ids{base});
    TPenaltyContracts byAgentName(nullptr, false);
    byAgentName.filterByAgentName(QStringLiteral("Агент Клю"));
    EXPECT_EQ(rowsOf(byAgentName), Ids{base});
}

// ---- texts ------------------------------------------------------------------------------------------

TEST_F(ContractListTest, NameAndNumberSearchesFindEveryLetterAndApostrophe) {
    // A name marked as import goes into CONTRACT_IMPORT while the contract is linked to a client
    // named otherwise, so the search has to look in both places.
    struct Name {
        const char16_t* client;
        bool import;
    };
    const Name names[] = {{u"Іваненко Зиновій", false}, {u"ІВАНІВ Петро", false},
                          {u"Ґудзь Ярема", false},      {u"Їжак Семен", false},
                          {u"Євтушенко Ада", false},    {u"Дем'яненко Ігор", false},
                          {u"Дем'яненко Олег", true},   {u"Сидоренко Ів", true}};
    const int nobody = newClient(QStringLiteral("Без Імені"));
    std::map<QString, int> byName;
    for (const Name& n : names) {
        const QString name = QString::fromUtf16(n.client);
        if (n.import) {
            const int id = newContract({.clientId = nobody, .number = QStringLiteral("ІМ-") + name.left(3)});
            importNames(id, name, QStringLiteral("Агент"));
            byName[name] = id;
        } else {
            // The number holds an apostrophe and the first two letters of the name, as in
            // ТЕКСТ'Ґу, which the search by number at the end uses.
            byName[name] =
                newContract({.clientId = newClient(name), .number = QStringLiteral("ТЕКСТ'") + name.left(2)});
        }
    }
    // Turns names into sorted ids; at throws on a name that is not in the table above, so a
    // misspelt expectation cannot pass as an empty one.
    auto ids = [&](std::initializer_list<const char16_t*> list) {
        Ids out;
        for (const char16_t* n : list) out.push_back(byName.at(QString::fromUtf16(n)));
        return sorted(out);
    };
    struct Case {
        const char16_t* text;
        Ids expected;
    };
    // Matching ignores case and looks anywhere in the name: ів finds ІВАНІВ Петро and also
    // Сидоренко Ів, where it stands at the end.
    const Case cases[] = {
        {u"ів", ids({u"Іваненко Зиновій", u"ІВАНІВ Петро", u"Сидоренко Ів"})},
        {u"ґуд", ids({u"Ґудзь Ярема"})},
        {u"їж", ids({u"Їжак Семен"})},
        {u"євт", ids({u"Євтушенко Ада"})},
        {u"дем'ян", ids({u"Дем'яненко Ігор", u"Дем'яненко Олег"})},
        {u"ніхто такий", {}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        TPenaltyContracts list(nullptr, false);
        list.filterByClientName(text);
        Ids rows = sorted(rowsOf(list));
        // Only this test's contracts: other tests' clients may hold the same letters.
        std::erase_if(rows, [&](int id) {
            return std::none_of(byName.begin(), byName.end(), [id](const auto& e) { return e.second == id; });
        });
        EXPECT_EQ(rows, c.expected) << text.toStdString();

        // The two-step search gives exactly the rows of the plain condition over the join.
        const QString pattern = QStringLiteral("'%") + udb::quoteSql(text.toUpper()) + QStringLiteral("%'");
        TPenaltyContracts plain(nullptr, false);
        // The apostrophe of дем'ян has to go through quoteSql, since the pattern is pasted between
        // quotes; the text is in capitals to match upper on the column.
        plain.addFilter(QStringLiteral("(upper(I.CLIENT_NAME) like ") + pattern +
                        QStringLiteral(" or upper(CL.CLIENT_NAME) like ") + pattern + u')');
        list.close();
        EXPECT_EQ(sorted(rowsOf(list)), sorted(rowsOf(plain))) << text.toStdString();
    }

    TPenaltyContracts byNumber(nullptr, false);
    byNumber.filterByNumber(QStringLiteral("текст'ґу"));
    EXPECT_EQ(rowsOf(byNumber), ids({u"Ґудзь Ярема"}));
}

// Searches for what users type: a text naming the key column, and letters the database's code page
// cannot hold. The first finds its contract; the second finds none instead of the server's error, and
// the list goes on searching.
TEST_F(ContractListTest, SearchTextsAreNeverRewrittenAndLettersOutsideTheCodePageFindNothing) {
    // addFilter puts the prefix C. before a bare CONTRACT_ID in a condition. The same word typed
    // by a user must stay as it is, or the search would look for C.CONTRACT_ID and miss this
    // contract.
    const int keyed = newContract({.clientId = newClient(QStringLiteral("Ключевой Клиент")),
                                   .number = QStringLiteral("Х CONTRACT_ID-9")});
    importNames(keyed, QStringLiteral("Клиент CONTRACT_ID"), QStringLiteral("Агент CONTRACT_ID"));
    const int signs = newContract(
        {.clientId = newClient(QStringLiteral("Ґаврилюк Євген №2")), .number = QStringLiteral("№ 5€ Ґ-ї")});
    using Filter = void (TPenaltyContracts::*)(const QString&);
    const struct {
        const char* name;
        Filter filter;
        QString text;
        Ids expected;
    } cases[] = {
        {.name = "number naming the key",
         .filter = &TPenaltyContracts::filterByNumber,
         .text = QStringLiteral("х contract_id"),
         .expected = {keyed}},
        {.name = "client naming the key",
         .filter = &TPenaltyContracts::filterByClientName,
         .text = QStringLiteral("т CONTRACT_ID"),
         .expected = {keyed}},
        {.name = "agent naming the key",
         .filter = &TPenaltyContracts::filterByAgentName,
         .text = QStringLiteral("т CONTRACT_ID"),
         .expected = {keyed}},
        {.name = "number with signs of the code page",
         .filter = &TPenaltyContracts::filterByNumber,
         .text = QStringLiteral("№ 5€ ґ-Ї"),
         .expected = {signs}},
        {.name = "client with signs of the code page",
         .filter = &TPenaltyContracts::filterByClientName,
         .text = QStringLiteral("євген №"),
         .expected = {signs}},
        {.name = "number outside the code page",
         .filter = &TPenaltyContracts::filterByNumber,
         .text = QStringLiteral("中文 😀"),
         .expected = {}},
        {.name = "client outside the code page",
         .filter = &TPenaltyContracts::filterByClientName,
         .text = QStringLiteral("中文 😀"),
         .expected = {}},
        {.name = "agent outside the code page",
         .filter = &TPenaltyContracts::filterByAgentName,
         .text = QStringLiteral("Агент 😀"),
         .expected = {}},
    };
    // One list serves all cases, so a failed search that left it unusable would show in the cases
    // after it. clearFilter keeps the conditions from adding up.
    TPenaltyContracts list(nullptr, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.clearFilter();
        (list.*c.filter)(c.text);
        Ids rows;
        // An error raised on opening is checked on its own, since rows would stay empty after a
        // failure and match the cases that expect nothing.
        EXPECT_EQ(tolvtest::errorText([&] { rows = sorted(rowsOf(list)); }), "<no error>");
        EXPECT_EQ(rows, c.expected);
    }
}

TEST_F(ContractListTest, ManyMatchingClientsKeepThePlainConditionWithTheSameRows) {
    // More clients than one key list takes; the block's variables are no parameters.
    {
        auto transaction = udb::createTransaction(TolvMain::getZarvelDb());
        transaction->start();
        fb::Statement block(transaction.get());
        block.setParamCheck(false);
        // The loop runs for i from 0 to 1509 and makes 1510 clients, none with a contract.
        block.setSql(QStringLiteral(
            "execute block as declare i integer = 0; declare c integer; begin while (i < 1510) do begin "
            "c = gen_id(GEN_CLIENTS_ID, 1); insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (:c, "
            "'Многочисельний ' || :i); i = i + 1; end end"));
        block.execute();
        transaction->commit();
    }
    const int client = newClient(QStringLiteral("Многочисельний Останній"));
    const int contract = newContract({.clientId = client});
    TPenaltyContracts list(nullptr, false);
    list.filterByClientName(QStringLiteral("многочисельн"));
    // The filter text shows which way the search took: here the name condition itself, not a list
    // of the keys found.
    EXPECT_TRUE(list.getFilterText().contains(QStringLiteral("upper(CL.CLIENT_NAME) like")));
    EXPECT_EQ(rowsOf(list), Ids{contract});
}

TEST_F(ContractListTest, FilterTextsWriteIsoDatesAndQualifyTheKey) {
    const int contract = newContract({.date = day(6, 3, 2011), .number = QStringLiteral("ДАТА-1")});
    // Changes the date format for this scope; the conditions below must still write dates as
    // year-month-day, whatever format the user sees.
    tolvtest::ScopedDateFormat format(QStringLiteral("dd/mm/yyyy"), u'/');
    TPenaltyContracts list(nullptr, false);
    list.filterByDate(day(5, 3));
    list.filterForExport(3, day(1, 3), day(31, 3));
    // The bare CONTRACT_ID on the right gets the prefix C. in the filter text. The table T need
    // not exist, as this list is never opened and its text alone is checked.
    list.addFilter(QStringLiteral("exists (select 1 from T where T.X = CONTRACT_ID)"));
    const QString text = list.getFilterText();
    EXPECT_TRUE(text.contains(QStringLiteral("C.CONTRACT_DATE = '2009-03-05'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("between '2009-03-01' and '2009-03-31'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("T.X = C.CONTRACT_ID"))) << text.toStdString();
    EXPECT_TRUE(TPenaltyDebitors::overdueCondition(day(31, 3)).contains(QStringLiteral("< '2009-03-31'")));

    TPenaltyContracts byDate(nullptr, false);
    byDate.filterByDate(day(6, 3, 2011));
    byDate.filterByNumber(QStringLiteral("дата-"));
    EXPECT_EQ(rowsOf(byDate), Ids{contract});
}

TEST_F(ContractListTest, LookupsByContract) {
    const int contract = newContract({.date = day(3, 3), .number = QStringLiteral("НОМ-77")});
    EXPECT_EQ(TPenaltyContracts::NumberById(contract), QStringLiteral("НОМ-77"));
    EXPECT_TRUE(tolvtest::errorText([] {
                    TPenaltyContracts::NumberById(-5);
                }).contains(QStringLiteral("fn: Contracts::NumberById(const int id), ")));

    TPenaltyContracts list(nullptr, false);
    // With no operations yet, the date of the contract stands in for the last payment.
    EXPECT_EQ(list.getLastPayDate(contract).toDateTime(), day(3, 3));
    newOperation(contract, {.date = day(10, 3), .sum = 100});
    newOperation(contract, {.date = day(20, 3), .sum = -100});  // an increase is no repayment
    EXPECT_EQ(list.getLastPayDate(contract).toDateTime(), day(10, 3));
    ufb::TDBRecord record;
    EXPECT_TRUE(tolvtest::errorText([&] {
                    list.selectRecord(1, record);
                }).startsWith(QStringLiteral("Функцию нужно переделать")));
    EXPECT_TRUE(
        tolvtest::errorText([&] { list.getSaleDebt(contract, false); }).contains(QStringLiteral("Info")));
}

// ---- debtors ----------------------------------------------------------------------------------------

TEST_F(ContractListTest, DebtorsByTermAndByTheLastPaymentThatClearedTheInterest) {
    const int client = newClient(QStringLiteral("Боржник Тарас"));
    const int contract = newContract({.clientId = client, .date = day(1, 3)});
    TPenaltyDebitors debtors;
    // Asks the SQL condition alone by turning the dataset's own row filter off, and turns it back
    // on for shown. The date is set before the client filter, since a new date drops the filters
    // added earlier.
    auto overdue = [&](DateTime date) {
        debtors.setDebtDate(date);
        debtors.clearFilter();
        debtors.filterByClientId(client);
        debtors.getDataSet()->setFiltered(false);
        const bool listed = rowsOf(debtors) == Ids{contract};
        debtors.getDataSet()->setFiltered(true);
        return listed;
    };
    // Keeps the row filter on, so it tells what the list really displays.
    auto shown = [&](DateTime date) {
        debtors.setDebtDate(date);
        debtors.clearFilter();
        debtors.filterByClientId(client);
        return rowsOf(debtors) == Ids{contract};
    };
    // The default term of 30 days counts the first day: from 1 March it runs through 30 March, so
    // the contract is overdue from 31 March.
    EXPECT_FALSE(overdue(day(30, 3)));
    EXPECT_TRUE(overdue(day(31, 3)));

    // Paid on 25 March everything owed: a new term from that day.
    udb::execSql(
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_DATE, "
                       "NON_CALC_DAYS) values (%1, %2, 0, %3, '2009-03-25', 0)")
            .arg(udb::genId(QStringLiteral("GEN_OPERATIONS_ID")))
            .arg(contract)
            .arg(debtors.getDebt(contract, day(25, 3), false).perc));
    // The payment was written by plain SQL, past the calculation, which may still hold the debt
    // worked out for the insert above. Without this the next call could return the old interest.
    PercCalc::scClearCache(contract);
    EXPECT_EQ(debtors.getDebt(contract, day(25, 3), false).perc, 0);  // the checkpoint says so too
    EXPECT_EQ(scalar(QStringLiteral("select OP_REST_PERC as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1")
                         .arg(contract))
                  .toInt(),
              0);
    // Counted from 25 March, 30 days run through 23 April: 7 days in March and 23 in April.
    EXPECT_FALSE(overdue(day(23, 4)));
    EXPECT_TRUE(overdue(day(24, 4)));
    // The SQL condition already lists the contract on 24 April, but the row filter hides it until
    // 25 April, when DEBT_TIME shows 2.
    EXPECT_FALSE(shown(day(24, 4)));
    EXPECT_TRUE(shown(day(25, 4)));

    // Asked for the date last given to shown, which left the list open on its single row; the
    // calculated columns are worked out for that same date.
    const DebtSums debt = debtors.getDebt(contract, day(25, 4), true);
    data::Dataset& ds = *debtors.getDataSet();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PERC_DEBT")).asInteger(), debt.perc);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PENALTY_DEBT")).asInteger(), debt.penalty);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("STOR_DEBT")).asInteger(), debt.storage);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DEBT_TIME")).asInteger(), debt.debtDays);
    EXPECT_EQ(debtors.getDebtTimeText(ds.fieldByName(QStringLiteral("DEBT_TIME"))), QStringLiteral("2"));
}

TEST_F(ContractListTest, TheSameDebtDateKeepsTheOtherFilters) {
    TPenaltyDebitors debtors;
    debtors.setDebtDate(day(10, 4));
    debtors.filterByNumber(QStringLiteral("X"));
    const QString filters = debtors.extraFilter();
    // Setting the date it already has changes nothing, while a new date rebuilds the filter from
    // the overdue condition alone, so other filters have to be added again.
    debtors.setDebtDate(day(10, 4));
    EXPECT_EQ(debtors.extraFilter(), filters);
    debtors.setDebtDate(day(11, 4));
    EXPECT_EQ(debtors.extraFilter(), TPenaltyDebitors::overdueCondition(day(11, 4)));
}

// ---- debts seen from other workstations -------------------------------------------------------------

TEST_F(ContractListTest, APaymentFromAnotherConnectionShowsOnceTheOperationsReopen) {
    const int paid = newContract({.date = day(1, 3), .depositSum = 100000});
    const int other = newContract({.date = day(1, 3), .depositSum = 100000});
    TPenaltyContracts list(nullptr, true);
    const DateTime at = day(20, 3);
    const DebtSums before = list.getDebt(paid, at, true);
    const DebtSums otherBefore = list.getDebt(other, at, true);
    {
        // Opens the same database file over a second connection, as another workstation would, so
        // the payments are written without the list being told.
        fb::Database second(testDb().path());
        second.open();
        auto transaction = udb::createTransaction(&second);
        transaction->start();
        // Both contracts get the same payment. Just one will be refreshed, which shows that the
        // cache is dropped by contract.
        for (int id : {paid, other}) {
            udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_DATE, "
                                        "NON_CALC_DAYS) values (gen_id(GEN_OPERATIONS_ID, 1), %1, 40000, "
                                        "'2009-03-10', 0)")
                             .arg(id),
                         transaction.get());
        }
        // Without the commit the first connection could not see the payments at all, and an
        // unchanged debt would prove nothing about the cache.
        transaction->commit();
    }
    EXPECT_EQ(list.getDebt(paid, at, true), before);  // still the cached debt
    TPenaltyOperations operations(TolvMain::getZarvelDb(), &list);
    operations.setContractId(paid);
    // Once the operations of this contract are open, its cached debt is gone and the next call
    // counts the payment: 100000 - 40000 = 60000.
    operations.open();
    EXPECT_EQ(list.getDebt(paid, at, true).base, 60000);
    // The other contract's payment is in the table as well, but its old debt is still served from
    // the cache.
    EXPECT_EQ(list.getDebt(other, at, true), otherBefore);
}

}  // namespace
