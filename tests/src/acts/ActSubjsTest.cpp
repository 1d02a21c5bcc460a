// The item list of an act of ordinary goods: the debt shares of the items on the day they go on sale,
// the totals, adding and taking out contracts, and what saving writes into the contracts.

#include <gtest/gtest.h>

#include <QObject>
#include <QScopeGuard>
#include <QVariant>

#include "ActRows.h"
#include "kv_FbDbIni.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "u_Act.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using core::DateTime;

namespace {

// The tests' shared act date, 1 April; the TOSALE dates expected below show the year as 2009.
// Lists made here take it as their own date, so an item with no sale day yet is priced for this
// day. The cache entries seeded by hand are stored under it too.
const DateTime kActDate = day(1, 4);

// One row's figures, hundredths.
struct Share {
    int deb = 0;
    int proc = 0;
    int stor = 0;
    int penalty = 0;
    // The accruals together, storage included in spite of the name: 7407 + 601 + 3 = 8011 for the
    // 600 item of the first test.
    int procPenalty = 0;
    // Loan and storage, plus interest and penalty where the settings let them in. With both in,
    // 60000 + 8011 = 68011.
    int toSale = 0;
    // Compares the six figures at once, so one EXPECT_EQ over a vector of shares checks the whole
    // list and its row order.
    friend bool operator==(const Share&, const Share&) = default;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Share.
// A failed comparison then prints a row as 60000/7407/601/3/8011/68011 instead of raw bytes.
void PrintTo(const Share& s, std::ostream* out) {
    *out << s.deb << '/' << s.proc << '/' << s.stor << '/' << s.penalty << '/' << s.procPenalty << '/'
         << s.toSale;
}

// The usual path of a test is to store pledges, make a list over a cache, add contracts by id,
// read or edit rows through the dataset, save into an act row and commit, then read the tables
// back with plain SQL. Lists work in the suite's transaction, so what they save can be committed
// or rolled back by the test. Expected figures are either written out by hand against a seeded
// cache or taken from the debt calculation run without a cache.
class ActItemsTest : public ActSuite {
protected:
    // Tests here switch these settings off or delete the row of one, and the values live in the
    // database, so a later test would inherit them. Writing true puts the row back as well. It
    // runs before the base class takes its own part down.
    void TearDown() override {
        for (const char* key :
             {"isCalcSaleSumWithPerc", "isCalcSaleSumWithPenalty", "isCalcPercForToSaleDate"})
            udb::dbIniWrite(QStringLiteral("DEFAULTS"), QString::fromLatin1(key), true);
        ActSuite::TearDown();
    }

    // Makes a list that belongs to no stored act yet, hence the id of -1; a type of 0 stands for
    // the world's tech type. The cache is passed as a pointer and stays the test's own, which lets
    // a test seed it or count its entries afterwards.
    std::unique_ptr<ActSubjs> newList(AccrualsCacher* cache, int type = 0, DateTime date = kActDate) {
        auto list = ActSubjs::scCreate(-1, type ? type : world().tech, date, cache, transaction.get());
        list->open();
        // The three edits receive the running totals. They are fixture members, so they outlive
        // the lists, which are locals of the test bodies.
        list->setTotalToSaleEdit(&toSaleEdit);
        list->setTotalDebtEdit(&debtEdit);
        list->setTotalAccrualsEdit(&accrualsEdit);
        return list;
    }
    // Reads the rows of a stored act before opening the list. No edits are attached, so a test
    // that checks the shown totals has to use newList.
    std::unique_ptr<ActSubjs> loadList(int actId, AccrualsCacher* cache) {
        auto list = ActSubjs::scCreate(actId, world().tech, kActDate, cache, transaction.get());
        list->loadFromDB();
        list->open();
        return list;
    }
    // Stores one contract with an item for each credit, in hundredths: {60000, 40000} gives items
    // of 600 and 400. State 0 is an open contract and 3 one on sale. State 3 without a date gives
    // a contract on sale that has no TOSALE row, and an empty vector gives a contract without
    // items.
    PledgeIds pledge(std::vector<int> credits, int state = 0, std::optional<DateTime> toSale = {},
                     bool sold = false) {
        Pledge p{.type = world().tech, .state = state, .toSaleDate = toSale, .sold = sold};
        for (int c : credits) p.items.push_back({.depositSum = c});
        return newPledge(world(), p);
    }
    // Hands out the field of the row that is current at the moment of use, so the cursor has to
    // stand on the wanted row first.
    static data::Field& f(ActSubjs& list, const char* name) {
        return list.getDataSet()->fieldByName(QString::fromLatin1(name));
    }
    static Share rowShare(ActSubjs& list) {
        return {f(list, "DEB_SUM").asInteger(),      f(list, "PROC").asInteger(),
                f(list, "STOR").asInteger(),         f(list, "PENALTY").asInteger(),
                f(list, "PROC_PENALTY").asInteger(), f(list, "TO_SALE_SUM").asInteger()};
    }
    // Walks the list's own cursor to the end instead of a copy, so the current row is lost. Tests
    // that go on to edit or remove a row call first() again.
    static std::vector<Share> shares(ActSubjs& list) {
        std::vector<Share> out;
        data::Dataset& ds = *list.getDataSet();
        for (ds.first(); !ds.eof(); ds.next()) out.push_back(rowShare(list));
        return out;
    }
    // The share the debt calculation gives the item without any cache.
    static Share expectedShare(DateTime date, int contract, int item, bool withPerc = true,
                               bool withPenalty = true) {
        // The null cache makes this a fresh calculation from the database, independent of what the
        // list under test has cached. It therefore follows payments stored in the meantime, while
        // the list may still show the older debt. Loan and storage go into the sale sum in either
        // case; the two flags stand for the two sale sum settings.
        const AccrualsCacher::DebtCacheData d = AccrualsCacher::scGetDebtSubj(nullptr, date, contract, item);
        return {d.base,
                d.perc,
                d.storage,
                d.penalty,
                d.perc + d.storage + d.penalty,
                d.base + d.storage + (withPerc ? d.perc : 0) + (withPenalty ? d.penalty : 0)};
    }
    // The edits are plain QObjects, so the total arrives as a dynamic property. Until something is
    // written the property is an invalid QVariant and reads as 0.
    static double value(const QObject& edit) { return edit.property("value").toDouble(); }

    QObject toSaleEdit;
    QObject debtEdit;
    QObject accrualsEdit;
};

// The cache is seeded with a round loan and awkward accruals, so the figures depend on the
// splitting alone. 600 of 1000 takes 0.6 of each sum: interest 7407, storage 600.6 rounded to 601,
// penalty 3. With equal halves, 6172.5, 500.5 and 2.5 go down to the even 6172, 500 and 2, and the
// second item gets the rest, 6173, 501 and 3, so that no hundredth is lost.
TEST_F(ActItemsTest, EachItemTakesItsShareOfTheContractDebtOnItsSaleDay) {
    struct Case {
        const char* name;
        std::vector<int> credits;
        std::vector<Share> expected;
    };
    const Case cases[] = {
        {.name = "600 and 400",
         .credits = {60000, 40000},
         .expected = {{60000, 7407, 601, 3, 8011, 68011}, {40000, 4938, 400, 2, 5340, 45340}}},
        {.name = "500 and 500, the half going to the even hundredth",
         .credits = {50000, 50000},
         .expected = {{50000, 6172, 500, 2, 6674, 56674}, {50000, 6173, 501, 3, 6677, 56677}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PledgeIds p = pledge(c.credits);
        AccrualsCacher cache;
        // The entry has to carry the contract and the very date the list will ask for; under
        // another key the list would calculate the debt from the database and the expected figures
        // would not hold.
        cache.put(p.contract, kActDate, {.base = 100000, .perc = 12345, .penalty = 5, .storage = 1001});
        auto list = newList(&cache);
        list->addSubjFromContrs({p.contract});
        EXPECT_EQ(shares(*list), c.expected);
        EXPECT_DOUBLE_EQ(value(debtEdit), 1000.00);
        // Interest, penalty and storage of the seeded debt: 12345 + 5 + 1001 = 13351 hundredths.
        // Together with the loan of 1000.00 that makes the 1133.51 to sell for, in both cases.
        EXPECT_DOUBLE_EQ(value(accrualsEdit), 133.51);
        EXPECT_DOUBLE_EQ(value(toSaleEdit), 1133.51);
        EXPECT_DOUBLE_EQ(list->totalDebt(), 1000.00);
        EXPECT_DOUBLE_EQ(list->totalAccruals(), 133.51);
        EXPECT_DOUBLE_EQ(list->totalToSaleSum(), 1133.51);
        // shares() has left the cursor at the end, and the next checks are about the first row.
        list->getDataSet()->first();
        EXPECT_EQ(f(*list, "CLIENT_NAME").asString(), QStringLiteral("Шевченко Тарас Григорович"));
        // The TO_SALE_SUM_C field shows the same sum in whole units: 68011 becomes 680.11.
        EXPECT_DOUBLE_EQ(f(*list, "TO_SALE_SUM_C").asFloat(), c.expected[0].toSale / 100.0);

        const int act = newActRow(world(), world().tech, kActDate);
        list->saveSubjs(act);
        commit();
        // The contract's own row holds the sum over its items: 68011 + 45340 and 56674 + 56677
        // both give 113351.
        EXPECT_EQ(
            scalar(
                QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(p.contract))
                .toInt(),
            113351);
        // The item rows are read by ID, which is expected to follow the order of the rows in the
        // list. The sum of accruals is not among the columns read, so procPenalty is left out
        // here.
        EXPECT_EQ(
            tableRows(
                QStringLiteral("select DEB_SUM, PROC_SUM, STOR_SUM, PEN_SUM, TO_SALE_SUM from ACT_SUBJ where "
                               "ID_ACT = %1 order by ID")
                    .arg(act)),
            QStringLiteral("%1,%2,%3,%4,%5;%6,%7,%8,%9,%10")
                .arg(c.expected[0].deb)
                .arg(c.expected[0].proc)
                .arg(c.expected[0].stor)
                .arg(c.expected[0].penalty)
                .arg(c.expected[0].toSale)
                .arg(c.expected[1].deb)
                .arg(c.expected[1].proc)
                .arg(c.expected[1].stor)
                .arg(c.expected[1].penalty)
                .arg(c.expected[1].toSale));
    }
}

// The debt is the same in the three cases and only the valuation differs. For the 600 item,
// dropping the penalty of 3 turns 68011 into 68008, and dropping the interest of 7407 as well
// leaves 60000 + 601 = 60601. Storage stays in whatever the settings say.
TEST_F(ActItemsTest, TheValuationFollowsTheSaleSumSettings) {
    struct Case {
        const char* name;
        bool withPerc;
        bool withPenalty;
        std::vector<int> toSale;
    };
    const Case cases[] = {
        {.name = "interest and penalty", .withPerc = true, .withPenalty = true, .toSale = {68011, 45340}},
        {.name = "loan and storage only", .withPerc = false, .withPenalty = false, .toSale = {60601, 40400}},
        {.name = "with interest, no penalty",
         .withPerc = true,
         .withPenalty = false,
         .toSale = {68008, 45338}},
    };
    const PledgeIds p = pledge({60000, 40000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before the list is made and filled, so the rows are priced
        // under them from the start. Nothing is saved in this test, which is why one contract can
        // serve all the cases.
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"), c.withPerc);
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"),
                        c.withPenalty);
        AccrualsCacher cache;
        cache.put(p.contract, kActDate, {.base = 100000, .perc = 12345, .penalty = 5, .storage = 1001});
        auto list = newList(&cache);
        list->addSubjFromContrs({p.contract});
        std::vector<int> toSale;
        for (const Share& s : shares(*list)) toSale.push_back(s.toSale);
        EXPECT_EQ(toSale, c.toSale);
    }
}

TEST_F(ActItemsTest, AContractsDebtAtADateIsComputedOncePerCache) {
    const PledgeIds p = pledge({100000, 50000});
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({p.contract});
    // Two items, one entry: the cache holds the debt of a contract at a date, and the items'
    // shares are derived from it.
    EXPECT_EQ(cache.size(), 1u);
    const std::vector<Share> first = shares(*list);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], expectedShare(kActDate, p.contract, p.items[0]));
    EXPECT_EQ(first[1], expectedShare(kActDate, p.contract, p.items[1]));
    const AccrualsCacher::DebtCacheData debt = AccrualsCacher::scGetDebt(nullptr, kActDate, p.contract);
    // Guards for the sums below. With no interest accrued, comparing the shares with the debt
    // would be 0 against 0 and prove nothing.
    EXPECT_GT(debt.perc, 0);
    EXPECT_GT(debt.overdueDays, 0);
    // The shares have to add up to the contract's debt exactly, whatever the rounding of the
    // single item.
    EXPECT_EQ(first[0].proc + first[1].proc, debt.perc);
    EXPECT_EQ(first[0].penalty + first[1].penalty, debt.penalty);

    // A payment stored since changes the computed debt; the list's cache still answers for the act date.
    contracttest::newOperation(p.contract, {.date = day(1, 2), .sum = 20000, .perc = 1000});
    // Makes sure the payment really changes the calculated debt; otherwise the last comparison
    // would pass even if the list had calculated anew.
    ASSERT_NE(AccrualsCacher::scGetDebt(nullptr, kActDate, p.contract), debt);
    data::Dataset& ds = *list->getDataSet();
    ds.first();
    ds.edit();
    f(*list, "TO_SALE_DATE").setValue(day(2, 4));
    ds.post();
    // The new date needs a debt of its own and adds the second entry. Going back to the act date
    // finds the first entry again, so the count stays at 2 and the rows return to the figures from
    // before the payment.
    EXPECT_EQ(cache.size(), 2u);
    ds.first();
    ds.edit();
    f(*list, "TO_SALE_DATE").setValue(kActDate);
    ds.post();
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(shares(*list), first);
}

// Three kinds of contract go in together: an open one, one on sale with a stored day, and one on
// sale without a TOSALE row. The stored day, 15 March, wins over the act date, and the item is
// priced for that day; the other two take the act date.
TEST_F(ActItemsTest, AddedItemsGoOnSaleOnTheActDateOrOnTheirContractsSaleDay) {
    const PledgeIds open = pledge({30000, 20000});
    const PledgeIds onSale = pledge({40000}, 3, day(15, 3));
    const PledgeIds onSaleWithoutRow = pledge({25000}, 3);
    // Plants a value that differs from the one saving writes, so the 0 expected below shows that
    // the row of a contract already on sale is written too.
    udb::execSql(
        QStringLiteral("update TOSALE set NON_CALC_DAYS = 5 where CONTRACT_ID = %1").arg(onSale.contract));
    AccrualsCacher cache;
    // The dialog's date moved on since the list was made: added contracts still take the list's date.
    auto list = newList(&cache);
    list->addSubjFromContrs({open.contract, onSale.contract, onSaleWithoutRow.contract});
    EXPECT_EQ(list->addedContracts(),
              (std::set<int>{open.contract, onSale.contract, onSaleWithoutRow.contract}));

    struct Expected {
        const char* name;
        int contract;
        int item;
        DateTime date;
    };
    const Expected rows[] = {
        {"open, first item", open.contract, open.items[0], kActDate},
        {"open, second item", open.contract, open.items[1], kActDate},
        {"on sale since 15.03", onSale.contract, onSale.items[0], day(15, 3)},
        {"on sale without a TOSALE row", onSaleWithoutRow.contract, onSaleWithoutRow.items[0], kActDate},
    };
    data::Dataset& ds = *list->getDataSet();
    ds.first();
    for (const Expected& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(ds.eof());
        EXPECT_EQ(f(*list, "ID_CONTRACT").asInteger(), r.contract);
        EXPECT_EQ(f(*list, "ID_SUBJ_CONTR").asInteger(), r.item);
        EXPECT_EQ(f(*list, "TO_SALE_DATE").asDateTime(), r.date);
        EXPECT_EQ(rowShare(*list), expectedShare(r.date, r.contract, r.item));
        ds.next();
    }
    EXPECT_TRUE(ds.eof());

    const int act = newActRow(world(), world().tech, kActDate);
    list->saveSubjs(act);
    commit();
    // The left join keeps a contract without a TOSALE row in the result, with empty columns after
    // its state. An inner join would give no line at all, which could not be told from a missing
    // contract.
    const auto toSaleOf = [](int contract) {
        return tableRows(
            QStringLiteral("select c.CONTRACT_STATE, t.AGENT_ID, t.TOSALE_INFO, t.TOSALE_DATE, "
                           "t.NON_CALC_DAYS, t.TOSALE_SUM from PENALTY_CONTRACTS c left join TOSALE t on "
                           "t.CONTRACT_ID = c.CONTRACT_ID where c.CONTRACT_ID = %1")
                .arg(contract));
    };
    const auto sumOf = [&](int contract) {
        return scalar(QStringLiteral("select sum(TO_SALE_SUM) as V from ACT_SUBJ where ID_CONTRACT = %1")
                          .arg(contract))
            .toText();
    };
    const QString kassir = QString::number(world().kassirAgent);
    // The open contract has moved to state 3 with a new row for the cashier, and its text says it
    // was added to the act.
    EXPECT_EQ(toSaleOf(open.contract),
              QStringLiteral("3,%1,добавлен в акт,01.04.2009,0,%2").arg(kassir, sumOf(open.contract)));
    // A contract that was on sale before keeps its text and its day, while the agent, the days and
    // the sum are set by the save.
    EXPECT_EQ(toSaleOf(onSale.contract),
              QStringLiteral("3,%1,вручну,15.03.2009,0,%2").arg(kassir, sumOf(onSale.contract)));
    // Saving does not create the missing row: the contract stays in state 3 with nothing beside
    // it.
    EXPECT_EQ(toSaleOf(onSaleWithoutRow.contract), QStringLiteral("3,,,,,"));
}

// Adding the contract takes its day from TOSALE, 15 March; an edit in the list then has to travel
// the other way on saving. This is checked for a row that has not been saved yet and for one read
// back from the act, since the first is inserted and the second already exists.
TEST_F(ActItemsTest, AnEditedSaleDateOverwritesTheDateOfAContractAlreadyOnSale) {
    struct Case {
        const char* name;
        bool stored;  // the item was saved in the act before the edit
    };
    for (const Case c : {Case{"added to the act", false}, Case{"stored in the act", true}}) {
        SCOPED_TRACE(c.name);
        const PledgeIds onSale = pledge({40000}, 3, day(15, 3));
        AccrualsCacher cache;
        const int act = newActRow(world(), world().tech, kActDate);
        auto list = newList(&cache);
        list->addSubjFromContrs({onSale.contract});
        if (c.stored) {
            list->saveSubjs(act);
            commit();
            list = loadList(act, &cache);
        }
        data::Dataset& ds = *list->getDataSet();
        ds.first();
        // Both ways of getting the row must start from the contract's old day, or the edit below
        // would not be a change from it.
        ASSERT_EQ(f(*list, "TO_SALE_DATE").asDateTime(), day(15, 3));
        ds.edit();
        f(*list, "TO_SALE_DATE").setValue(day(20, 3));
        ds.post();
        list->saveSubjs(act);
        commit();
        const QString sum =
            scalar(QStringLiteral("select sum(TO_SALE_SUM) as V from ACT_SUBJ where ID_CONTRACT = %1")
                       .arg(onSale.contract))
                .toText();
        // The saved sum is compared with a calculation for the new day, so a save that moved the
        // date but kept the old price would fail.
        EXPECT_EQ(sum.toInt(), expectedShare(day(20, 3), onSale.contract, onSale.items[0]).toSale);
        EXPECT_EQ(
            tableRows(QStringLiteral("select c.CONTRACT_STATE, t.AGENT_ID, t.TOSALE_INFO, t.TOSALE_DATE, "
                                     "t.TOSALE_SUM from PENALTY_CONTRACTS c join TOSALE t on "
                                     "t.CONTRACT_ID = c.CONTRACT_ID where c.CONTRACT_ID = %1")
                          .arg(onSale.contract)),
            QStringLiteral("3,%1,вручну,20.03.2009,%2").arg(world().kassirAgent).arg(sum));
    }
}

TEST_F(ActItemsTest, UnderTheUkrainianInterfaceTheItemsSpeakUkrainian) {
    const PledgeIds p = pledge({30000});
    const PledgeIds taken = pledge({20000});
    // The guard lives to the end of the test, so the column titles, the question and the text
    // written into TOSALE are all produced under it.
    const UkrainianActTexts texts;
    AccrualsCacher cache;
    auto list = newList(&cache);
    QStringList titles;
    for (const grid::Column& c : list->columnsEh()) titles << c.title;
    // The titles are joined with a slash because some of them contain the vertical bar, which sets
    // the debt columns under a common heading.
    EXPECT_EQ(titles.join(u'/'),
              QStringLiteral("№ дог/Дата/ПІБ клієнту/Предмет застави/Оцінка (за договором)/на реаліз./"
                             "Оцінка/Заборгованість|Позика/Заборгованість|%/Заборгованість|Зберігання/"
                             "Заборгованість|Пеня/Заборгованість|Разом нарахування"));
    list->addSubjFromContrs({p.contract, taken.contract});
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::Yes};
    // Removal works on the current row. The second contract was added last, so its only item is
    // the last row.
    list->getDataSet()->last();
    ASSERT_EQ(list->delCurSubjFromList(), taken.contract);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                   "З акту будуть вилучені всі предмети застави, що входять з вилученим "
                                   "предметом в один договір.\n Вилучити предмет застави?")});
    list->saveSubjs(newActRow(world(), world().tech, kActDate));
    commit();
    EXPECT_EQ(
        scalar(QStringLiteral("select TOSALE_INFO as V from TOSALE where CONTRACT_ID = %1").arg(p.contract))
            .toText(),
        QStringLiteral("додано до акту"));
}

// A sale day belongs to the contract, so editing the middle of three items has to move and reprice
// the first and the third as well. The other contract's row must keep the act date and its
// figures.
TEST_F(ActItemsTest, OneItemsNewSaleDateMovesEveryItemOfItsContract) {
    const PledgeIds three = pledge({50000, 30000, 20000});
    const PledgeIds other = pledge({10000});
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({three.contract, other.contract});
    data::Dataset& ds = *list->getDataSet();
    ds.first();
    ds.next();
    ds.edit();
    f(*list, "TO_SALE_DATE").setValue(day(20, 4));
    ds.post();
    EXPECT_EQ(f(*list, "ID_SUBJ_CONTR").asInteger(), three.items[1]);  // the edited row stays current

    ds.first();
    // After three steps the cursor stands on the fourth row, the other contract's item; the two
    // checks after the loop depend on that.
    for (int i = 0; i < 3; ++i, ds.next()) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f(*list, "TO_SALE_DATE").asDateTime(), day(20, 4));
        EXPECT_EQ(rowShare(*list), expectedShare(day(20, 4), three.contract, three.items[i]));
    }
    EXPECT_EQ(f(*list, "TO_SALE_DATE").asDateTime(), kActDate);
    EXPECT_EQ(rowShare(*list), expectedShare(kActDate, other.contract, other.items[0]));
    EXPECT_DOUBLE_EQ(value(debtEdit), list->totalDebt());
    EXPECT_DOUBLE_EQ(value(accrualsEdit), list->totalAccruals());
    EXPECT_DOUBLE_EQ(value(toSaleEdit), list->totalToSaleSum());
    // The sum is taken in whole hundredths and divided once, so no rounding of single rows gets
    // into the expected total.
    qint64 accruals = 0;
    for (const Share& s : shares(*list)) accruals += s.procPenalty;
    EXPECT_DOUBLE_EQ(list->totalAccruals(), accruals / 100.0);
}

// An empty set returns without touching the record of the last addition. A contract without items
// does replace that record, even though no row comes of it, so addedContracts() tells about the
// last real call and is not a running collection.
TEST_F(ActItemsTest, AnEmptyAdditionChangesNothingAndAContractWithoutItemsAddsNoRow) {
    const PledgeIds p = pledge({30000});
    const PledgeIds empty = pledge({});
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({p.contract});
    list->addSubjFromContrs({});
    EXPECT_EQ(list->addedContracts(), std::set<int>{p.contract});
    EXPECT_EQ(list->getDataSet()->recordCount(), 1);
    list->addSubjFromContrs({empty.contract});
    EXPECT_EQ(list->addedContracts(), std::set<int>{empty.contract});
    EXPECT_EQ(list->getDataSet()->recordCount(), 1);
    // Totals have to be counting again after an addition that brought no row.
    EXPECT_TRUE(list->totalsOn());
}

TEST_F(ActItemsTest, AFailedAdditionKeepsTheRowsPostedAndTheListWorking) {
    const PledgeIds p = pledge({30000});
    AccrualsCacher cache;
    auto list = newList(&cache);
    // The known contract goes first and its row is posted; the id 999999 then finds no contract
    // and throws. The list does not take back what was posted, but it must leave the dataset
    // browsing, with controls and totals switched on again.
    EXPECT_THROW(list->addSubjFromContrs({p.contract, 999999}), core::Exception);
    EXPECT_EQ(list->getDataSet()->recordCount(), 1);
    EXPECT_EQ(list->getDataSet()->state(), data::DatasetState::Browse);
    EXPECT_FALSE(list->getDataSet()->controlsDisabled());
    EXPECT_TRUE(list->totalsOn());
    // The change handler works again: a new date recomputes the row.
    data::Dataset& ds = *list->getDataSet();
    ds.first();
    ds.edit();
    f(*list, "TO_SALE_DATE").setValue(day(10, 4));
    ds.post();
    EXPECT_EQ(rowShare(*list), expectedShare(day(10, 4), p.contract, p.items[0]));
}

// The scripted answers are used in order: the first call gets No, returns -1 and leaves the rows
// alone, the second gets Yes and returns the id of the contract removed. The rows are two items of
// one contract and then one of the other, so before[2] is what must remain.
TEST_F(ActItemsTest, TakingOutAContractAsksAndRemovesAllItsRows) {
    const PledgeIds two = pledge({30000, 20000});
    const PledgeIds one = pledge({40000});
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({two.contract, one.contract});
    const std::vector<Share> before = shares(*list);
    list->getDataSet()->first();

    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::No, ui::ModalResult::Yes};
    EXPECT_EQ(list->delCurSubjFromList(), -1);
    EXPECT_EQ(shares(*list), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Confirmation);
    EXPECT_EQ(dialogs.shown[0].buttons, ui::Button::Yes | ui::Button::No);
    EXPECT_EQ(
        dialogs.shown[0].text,
        QStringLiteral("Из акта будут удалены все предметы залога, входящие с удаляемым предметом в один "
                       "договор.\n Удалить предметы залога?"));

    // Back to the first row, since comparing the shares has moved the cursor to the end.
    list->getDataSet()->first();
    EXPECT_EQ(list->delCurSubjFromList(), two.contract);
    EXPECT_EQ(shares(*list), std::vector<Share>{before[2]});
    EXPECT_EQ(list->currentContractId(), one.contract);
    // The edits have to follow the removal and show the remaining row alone.
    EXPECT_DOUBLE_EQ(value(debtEdit), before[2].deb / 100.0);
    EXPECT_DOUBLE_EQ(value(accrualsEdit), before[2].procPenalty / 100.0);
    EXPECT_DOUBLE_EQ(value(toSaleEdit), before[2].toSale / 100.0);
}

// With the setting on, saving writes 0 days into TOSALE, with it off 1, and a missing row counts
// as on. Both a contract newly put on sale and one that already was are checked, because the first
// gets a new row and the second an updated one.
TEST_F(ActItemsTest, NonCalcDaysFollowTheSetting) {
    struct Case {
        const char* name;
        std::optional<bool> setting;  // none: the row is missing
        int nonCalcDays;
    };
    const Case cases[] = {
        {.name = "on", .setting = true, .nonCalcDays = 0},
        {.name = "off", .setting = false, .nonCalcDays = 1},
        {.name = "missing counts as on", .setting = std::nullopt, .nonCalcDays = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting) {
            udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"),
                            *c.setting);
        } else {
            udb::execSql(QStringLiteral(
                "delete from INI where SECTION = 'DEFAULTS' and NAME = 'isCalcPercForToSaleDate'"));
            // The row was deleted by plain SQL, behind the back of the settings' cache. Without
            // this call the false written by the case before could still be answered, giving 1
            // instead of 0.
            udb::dbIniDropCache(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"));
        }
        const PledgeIds fresh = pledge({30000});
        const PledgeIds onSale = pledge({30000}, 3, day(15, 3));
        AccrualsCacher cache;
        auto list = newList(&cache);
        list->addSubjFromContrs({fresh.contract, onSale.contract});
        list->saveSubjs(newActRow(world(), world().tech, kActDate));
        commit();
        for (int contract : {fresh.contract, onSale.contract}) {
            EXPECT_EQ(scalar(QStringLiteral("select NON_CALC_DAYS as V from TOSALE where CONTRACT_ID = %1")
                                 .arg(contract))
                          .toInt(),
                      c.nonCalcDays);
        }
    }
}

// The contract is put on sale by one list, then sold and closed by plain SQL, and taken out
// through a second list that loads the act. Saving has to bring it back to state 0 with the rest
// of its picture empty, while the other contract in the act stays on sale.
TEST_F(ActItemsTest, AStoredItemTakenOutGivesItsContractBackToOpen) {
    const PledgeIds two = pledge({30000, 20000});
    const PledgeIds kept = pledge({40000});
    AccrualsCacher cache;
    const int act = newActRow(world(), world().tech, kActDate);
    {
        auto list = newList(&cache);
        list->addSubjFromContrs({two.contract, kept.contract});
        list->saveSubjs(act);
        commit();
    }
    // Since then the contract was closed by a sale.
    udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                     .arg(world().managerAgent)
                     .arg(two.contract));
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = '2009-04-10' where CONTRACT_ID = %1")
            .arg(two.contract));
    // Taken after the first save, so it shows the contract already on sale; the second save must
    // arrive at the same picture.
    const QString keptBefore = contractPicture(kept.contract);

    auto list = loadList(act, &cache);
    ASSERT_EQ(list->getDataSet()->recordCount(), 3);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::Yes};
    list->getDataSet()->first();
    ASSERT_EQ(list->delCurSubjFromList(), two.contract);
    list->saveSubjs(act);
    commit();
    EXPECT_EQ(contractPicture(two.contract), QStringLiteral("0,|||"));
    // The kept contract's row is written again: its sum and agent as before.
    EXPECT_EQ(contractPicture(kept.contract), keptBefore);
    // A successful save uses up the keys of the removed rows, so a further save would not revert
    // the contract a second time.
    EXPECT_EQ(list->getDeletedKeys().size(), 0u);
}

TEST_F(ActItemsTest, ARowAddedAndTakenOutBeforeAnySaveLeavesNoTrace) {
    const PledgeIds p = pledge({30000, 20000});
    const QString before = contractPicture(p.contract);
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({p.contract});
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::Yes};
    list->getDataSet()->first();
    ASSERT_EQ(list->delCurSubjFromList(), p.contract);
    // The keys are kept for rows that exist in the act's table. These were never stored, so saving
    // has nothing to delete and no contract to revert.
    EXPECT_TRUE(list->getDeletedKeys().empty());
    list->saveSubjs(newActRow(world(), world().tech, kActDate));
    commit();
    EXPECT_EQ(contractPicture(p.contract), before);
}

// A planted fault on the contracts turns a needless write into an exception. An empty list and an
// unchanged one must save without meeting it; the last block adds a new contract and does meet it,
// which proves that the fault was armed all along.
TEST_F(ActItemsTest, AnUnchangedOrEmptyListWritesNothingIntoTheContracts) {
    const PledgeIds p = pledge({30000});
    AccrualsCacher cache;
    const int act = newActRow(world(), world().tech, kActDate);
    {
        auto list = newList(&cache);
        list->addSubjFromContrs({p.contract});
        list->saveSubjs(act);
        commit();
    }
    // Another agent and 4 days are planted so that the later check can tell a rewritten TOSALE row
    // from one left alone.
    udb::execSql(QStringLiteral("update TOSALE set AGENT_ID = %1, NON_CALC_DAYS = 4 where CONTRACT_ID = %2")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    setFault(QStringLiteral("FAULT"), QStringLiteral("contracts"));
    {
        SCOPED_TRACE("empty");
        auto list = newList(&cache);
        EXPECT_NO_THROW(list->saveSubjs(newActRow(world(), world().tech, kActDate)));
    }
    {
        SCOPED_TRACE("unchanged");
        auto list = loadList(act, &cache);
        EXPECT_NO_THROW(list->saveSubjs(act));
        commit();
        // The TOSALE row is set again for the working user.
        EXPECT_EQ(
            tableRows(QStringLiteral("select AGENT_ID, NON_CALC_DAYS from TOSALE where CONTRACT_ID = %1")
                          .arg(p.contract)),
            QStringLiteral("%1,0").arg(world().kassirAgent));
    }
    {
        SCOPED_TRACE("a new contract does write, and the planted fault stops it");
        const PledgeIds fresh = pledge({10000});
        auto list = newList(&cache);
        list->addSubjFromContrs({fresh.contract});
        EXPECT_THROW(list->saveSubjs(newActRow(world(), world().tech, kActDate)), core::Exception);
    }
}

// The fault strikes at the second contract, when others may already have been written. Here
// saveSubjs() throws and leaves the rollback to its caller; after it the three contracts, one of
// them sold, must look as they did and the act must have no items.
TEST_F(ActItemsTest, AFailedPutOnSaleLeavesEveryContractAsItWas) {
    const PledgeIds a = pledge({30000});
    const PledgeIds b = pledge({20000, 10000});
    const PledgeIds c = pledge({40000}, 3, day(15, 3), true);
    const QString before =
        contractPicture(a.contract) + u'#' + contractPicture(b.contract) + u'#' + contractPicture(c.contract);
    AccrualsCacher cache;
    auto list = newList(&cache);
    list->addSubjFromContrs({a.contract, b.contract, c.contract});
    const int act = newActRow(world(), world().tech, kActDate);
    // Stores the act row first, so the rollback below undoes the save alone.
    commit();
    setFault(QStringLiteral("FAULT_TOSALE"), QString::number(b.contract));
    EXPECT_THROW(list->saveSubjs(act), core::Exception);
    transaction->rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT_SUBJ where ID_ACT = %1").arg(act)).toInt(),
              0);
    EXPECT_EQ(
        contractPicture(a.contract) + u'#' + contractPicture(b.contract) + u'#' + contractPicture(c.contract),
        before);
}

// The item is stored in an act, its contract gets a sale, and the revert of that contract then
// fails on the planted fault. Unlike a failed put on sale, the list rolls the transaction back by
// itself before the error is shown, and then throws RevertFailed so that the rest of the save does
// not run.
TEST_F(ActItemsTest, AFailedRevertIsShownRolledBackAndStopsTheSave) {
    const PledgeIds p = pledge({30000}, 0, {}, false);
    AccrualsCacher cache;
    const int act = newActRow(world(), world().tech, kActDate);
    {
        auto list = newList(&cache);
        list->addSubjFromContrs({p.contract});
        list->saveSubjs(act);
        commit();
    }
    udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    const QString before = contractPicture(p.contract);
    const QString actBefore =
        tableRows(QStringLiteral("select ID, TO_SALE_SUM from ACT_SUBJ where ID_ACT = %1").arg(act));

    auto list = loadList(act, &cache);
    // Whether the act's transaction was still open at each message.
    struct Watching : ui::ScriptedDialogs {
        fb::Transaction* transaction = nullptr;
        std::vector<bool> openAtMessage;
        // Notes the state of the transaction before handing the message on to the scripted
        // answers. The pointer has to be set before the first message, as it is followed without a
        // check.
        ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                                const QString& caption) override {
            openAtMessage.push_back(transaction->inTransaction());
            return ScriptedDialogs::message(text, type, buttons, caption);
        }
    } dialogs;
    dialogs.transaction = transaction.get();
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::Yes};
    list->getDataSet()->first();
    ASSERT_EQ(list->delCurSubjFromList(), p.contract);
    setFault(QStringLiteral("FAULT"), QStringLiteral("sales"));
    EXPECT_THROW(list->saveSubjs(act), ActSubjs::RevertFailed);
    setFault(QStringLiteral("FAULT"), QString());
    EXPECT_FALSE(transaction->inTransaction());
    // The first message is the question of the removal, the second the error of the revert.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // Nothing stays locked while the user reads the error.
    EXPECT_EQ(dialogs.openAtMessage, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialogs.shown[1].type, ui::MsgType::Error);
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("injected fault")))
        << dialogs.shown[1].text.toStdString();
    EXPECT_EQ(contractPicture(p.contract), before);
    EXPECT_EQ(tableRows(QStringLiteral("select ID, TO_SALE_SUM from ACT_SUBJ where ID_ACT = %1").arg(act)),
              actBefore);
    // The removed row was not deleted afterwards in any other transaction either.
    EXPECT_EQ(list->getDeletedKeys().size(), 1u);
}

}  // namespace

namespace {

// The failure the revert meets reaches the application's handler, the one place that words an engine's
// failure (the program's: a connection gone, a refusal of its server), never a box of the engine's words
// shown by the list itself.
TEST_F(ActItemsTest, AFailedRevertIsToldByTheApplicationsHandler) {
    // The same setup as in the test before, with a handler of the test's own in place. The error
    // must reach that handler exactly once and must not appear as a second box.
    const PledgeIds p = pledge({30000}, 0, {}, false);
    AccrualsCacher cache;
    const int act = newActRow(world(), world().tech, kActDate);
    {
        auto list = newList(&cache);
        list->addSubjFromContrs({p.contract});
        list->saveSubjs(act);
        commit();
    }
    udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                     .arg(world().managerAgent)
                     .arg(p.contract));
    auto list = loadList(act, &cache);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    dialogs.answers = {ui::ModalResult::Yes};
    QStringList handled;
    // Setting a handler gives back the one before it, which has to be restored because the handler
    // is shared by the whole program.
    ui::ExceptionHandler previous = ui::setExceptionHandler([&handled](const std::exception& e) {
        // An engine's error carries its text in message(); for any other exception what() is read
        // as UTF-8. Either way the text lands in the list checked below.
        const auto* engine = dynamic_cast<const fb::Error*>(&e);
        handled << (engine ? engine->message() : QString::fromUtf8(e.what()));
    });
    // Declared after the list of handled texts, so it runs first on leaving the test, and also
    // when an ASSERT returns early. The handler holding a reference to that list is gone before
    // the list is.
    const auto restore = qScopeGuard([&previous] { ui::setExceptionHandler(std::move(previous)); });
    list->getDataSet()->first();
    ASSERT_EQ(list->delCurSubjFromList(), p.contract);
    setFault(QStringLiteral("FAULT"), QStringLiteral("sales"));
    EXPECT_THROW(list->saveSubjs(act), ActSubjs::RevertFailed);
    setFault(QStringLiteral("FAULT"), QString());
    EXPECT_FALSE(transaction->inTransaction());
    ASSERT_EQ(handled.size(), 1);
    EXPECT_TRUE(handled[0].contains(QStringLiteral("injected fault"))) << handled[0].toStdString();
    // Only the question of the removal was a box.
    EXPECT_EQ(dialogs.shown.size(), 1u) << dialogs.texts().join(u'|').toStdString();
}

}  // namespace
