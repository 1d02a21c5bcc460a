// The debtor contracts an act may take, over contracts of one branch, pledge type and warehouse: which
// are offered at an act date, hiding and unhiding, and their debts at that date through the cache.

#include <gtest/gtest.h>

#include <set>

#include "ActRows.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/OwnSettingsFile.h"
#include "u_Act.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The day comes first and the month second, as day(31, 3) below shows, so the act is dated 1 April
// and the deferral cases around that date sit on its edge.
const core::DateTime kActDate = day(1, 4);

// Records the progress windows asked for.
class RecordingProgress : public ui::NoProgress {
public:
    // Kept apart from the window object, which belongs to whoever asked the factory for it, so the
    // counts can still be read after the window is gone.
    struct Log {
        int windows = 0;
        QString caption;
        // Starts at -1 so that a window never given a maximum differs from one told there are 0
        // rows.
        int maximum = -1;
        int steps = 0;
    };
    // Counting in the constructor means that a window made but never initialised is counted too.
    explicit RecordingProgress(Log& log) : log_(log) { ++log_.windows; }
    void init(const QString& caption, int maximum, bool) override {
        log_.caption = caption;
        log_.maximum = maximum;
    }
    void step(const QString&) override { ++log_.steps; }
    // Adds to the same counter as step(), so a test sees the total progress however the list
    // splits it.
    void stepBy(int count) override { log_.steps += count; }

private:
    // Refers to the fixture's member, so the fixture must outlive each window made by the factory.
    Log& log_;
};

// The defaults describe a contract the list offers: open, long overdue, not deferred, in no act
// and not archived. A case names only the fields in which it departs from that.
struct Debtor {
    int state = csOPENED;
    core::DateTime date = day(5, 1);  // far past its term and grace days at the act date
    // Grace days, written to PENALTY_DEPOSITS.EXCEED_DAYS; the contract must be overdue by more
    // than this number to be offered.
    int exceedDays = 0;
    std::optional<core::DateTime> deferralTo;
    bool inAct = false;
    // An int and not a flag, because the marks 1 and 2 behave differently: 1 appears when archived
    // contracts are shown, 2 appears in neither mode.
    int archive = 0;
};

class ActContractsTest : public ActSuite {
protected:
    void SetUp() override {
        ActSuite::SetUp();
        settings = std::make_unique<tolvtest::OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        // A warehouse of the test's own: the list sees this test's contracts only.
        ware = newPlace(QStringLiteral("Склад ") + QString::number(++wareCount()));
        // The lambda captures this fixture and hands its log to every window, so the factory must
        // be taken away again before the fixture is destroyed.
        ui::setProgressFactory([this](QObject*) { return std::make_unique<RecordingProgress>(progress); });
    }
    void TearDown() override {
        // An empty factory replaces the lambda, whose captured pointer would dangle once this test
        // object is gone.
        ui::setProgressFactory({});
        settings.reset();
        ActSuite::TearDown();
    }
    // Static because GoogleTest builds a new fixture object for each test: a plain member would
    // start from 0 every time and the warehouse names would repeat.
    static int& wareCount() {
        static int n = 0;
        return n;
    }

    // Makes a pledge with one item of 100000 in this test's warehouse, then sets by SQL the
    // columns newPledge is not given here. Returns the contract id, by which the later statements
    // find their rows.
    int debtor(const Debtor& d) {
        const int id = newPledge(world(), {.type = world().tech,
                                           .state = d.state,
                                           .date = d.date,
                                           .items = {Item{.depositSum = 100000}},
                                           .place = ware,
                                           .branch = world().branch})
                           .contract;
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set EXCEED_DAYS = %1 where CONTRACT_ID = %2")
                         .arg(d.exceedDays)
                         .arg(id));
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set IS_ARCHIVE = %1 where CONTRACT_ID = %2")
                         .arg(d.archive)
                         .arg(id));
        // A deferral is a row of its own, running from the contract's date to deferralTo; without
        // a value no row exists at all.
        if (d.deferralTo) {
            udb::execSql(
                QStringLiteral("insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (%1, %2, %3)")
                    .arg(id)
                    .arg(lit(d.date), lit(*d.deferralTo)));
        }
        if (d.inAct) {
            // The act is dated 1 March, a month before the act date of the list, so the contract
            // already belongs to another act when the list is opened.
            const int act = newActRow(world(), world().tech, day(1, 3));
            udb::execSql(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (%1, %2, %3)")
                             .arg(udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID")))
                             .arg(act)
                             .arg(id));
        }
        return id;
    }

    // Sets the parameters but does not open the list; the test calls initalOpen() after any
    // further switches. The cache is passed as a raw pointer, so tests declare it before the list
    // and it is destroyed after it. It may be null.
    std::unique_ptr<ActContracts> list(AccrualsCacher* cache, core::DateTime date = kActDate) {
        auto l = std::make_unique<ActContracts>(cache, nullptr);
        l->setParams(world().branch, world().tech, ware, date);
        return l;
    }

    // The contract ids the open list offers, in its order.
    static std::vector<int> offered(ActContracts& l) {
        // Walking the rows moves the list's own cursor and leaves it at the end. With a single
        // row, getSelectedIds() and hideCurrent() then still work on that row, which the hiding
        // test relies on.
        std::vector<int> ids;
        data::Dataset& ds = *l.getDataSet();
        for (ds.first(); !ds.eof(); ds.next())
            ids.push_back(ds.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger());
        return ids;
    }
    static bool has(const std::vector<int>& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    std::unique_ptr<tolvtest::OwnSettingsFile> settings;
    int ware = 0;
    RecordingProgress::Log progress;
};

// All the cases live in one warehouse and are read through one list, so each contract is judged
// among the others. Overdue days matter for open contracts only: the one on sale is offered though
// it is as recent as the open one that is refused.
TEST_F(ActContractsTest, OffersOverdueAndOnSaleContractsWithoutDeferralOrActByTheArchiveFlag) {
    struct Case {
        const char* name;
        Debtor debtor;
        bool offered;
        bool offeredWithArchive;
    };
    // The deferral cases pin the boundary: with the act on 1 April a deferral to 1 April or 10
    // April still keeps the contract out, while one to 31 March has run out and the contract is
    // offered again. Being in an act outweighs being on sale.
    const Case cases[] = {
        {.name = "open, far overdue", .debtor = {}, .offered = true, .offeredWithArchive = true},
        {.name = "open, not overdue",
         .debtor = {.date = day(20, 3)},
         .offered = false,
         .offeredWithArchive = false},
        {.name = "on sale, not overdue",
         .debtor = {.state = csONSALE, .date = day(20, 3)},
         .offered = true,
         .offeredWithArchive = true},
        {.name = "closed", .debtor = {.state = csCLOSED}, .offered = false, .offeredWithArchive = false},
        {.name = "sold", .debtor = {.state = csSALED}, .offered = false, .offeredWithArchive = false},
        {.name = "deferral ends on the act date",
         .debtor = {.deferralTo = kActDate},
         .offered = false,
         .offeredWithArchive = false},
        {.name = "deferral ends after the act date",
         .debtor = {.deferralTo = day(10, 4)},
         .offered = false,
         .offeredWithArchive = false},
        {.name = "deferral ended the day before",
         .debtor = {.deferralTo = day(31, 3)},
         .offered = true,
         .offeredWithArchive = true},
        {.name = "an item in another act",
         .debtor = {.inAct = true},
         .offered = false,
         .offeredWithArchive = false},
        {.name = "on sale with an item in an act",
         .debtor = {.state = csONSALE, .inAct = true},
         .offered = false,
         .offeredWithArchive = false},
        {.name = "archived", .debtor = {.archive = 1}, .offered = false, .offeredWithArchive = true},
        {.name = "archive mark 2", .debtor = {.archive = 2}, .offered = false, .offeredWithArchive = false},
    };
    std::vector<int> ids;
    // Ids are pushed in the order of the cases, so ids[i] below belongs to cases[i].
    for (const Case& c : cases) ids.push_back(debtor(c.debtor));
    // Of another branch, pledge type or warehouse: never offered.
    const int otherType =
        newPledge(world(), {.type = world().gold, .items = {Item{.depositSum = 1000}}, .place = ware})
            .contract;
    // Made with newPledge directly, since debtor() fixes the pledge type and the warehouse, the
    // very things these two contracts vary.
    const int otherWare =
        newPledge(world(),
                  {.type = world().tech, .items = {Item{.depositSum = 1000}}, .place = world().wareOther})
            .contract;

    AccrualsCacher cache;
    auto l = list(&cache);
    // The same list serves both passes. The archive switch is set before initalOpen(), so the rows
    // read in each pass are those chosen under its value.
    for (const bool archive : {false, true}) {
        l->setShowArchive(archive);
        l->initalOpen();
        const std::vector<int> shown = offered(*l);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(has(shown, ids[i]), archive ? cases[i].offeredWithArchive : cases[i].offered)
                << "archive " << archive;
        }
        EXPECT_FALSE(has(shown, otherType));
        EXPECT_FALSE(has(shown, otherWare));
    }
}

TEST_F(ActContractsTest, AnOpenContractIsOfferedOnceItsOverdueDaysPassItsGraceDays) {
    // The grace period is 10 days, so the tenth and eleventh overdue days are the two sides of the
    // limit.
    const int id = debtor({.date = day(1, 2), .exceedDays = 10});
    // The days past the term as the debt calculation counts them, found independently of the list.
    core::DateTime ten;
    // Tries each date from 1 March to 30 April; the end date is excluded. Searching spares the
    // test from knowing the contract's term or how its last day is counted.
    for (core::DateTime d = day(1, 3); d.dayNumber() < day(1, 5).dayNumber(); d = d.addDays(1)) {
        if (AccrualsCacher::scGetDebt(nullptr, d, id).overdueDays == 10) {
            ten = d;
            break;
        }
    }
    // A default date is zero, so this stops the test if no day in the range gave exactly 10
    // overdue days.
    ASSERT_FALSE(ten.isZero());
    const core::DateTime eleven = ten.addDays(1);
    // Makes sure that the next calendar day really is the next overdue day, as the pair of dates
    // below assumes.
    ASSERT_EQ(AccrualsCacher::scGetDebt(nullptr, eleven, id).overdueDays, 11);
    // The comparison is strict: 10 days overdue with 10 grace days is not offered, 11 days is.
    for (const auto& [date, expected] : {std::pair{ten, false}, std::pair{eleven, true}}) {
        // A fresh cache for each act date, so debts computed for the first date play no part in
        // the second.
        AccrualsCacher cache;
        auto l = list(&cache, date);
        l->initalOpen();
        EXPECT_EQ(has(offered(*l), id), expected) << date.dayNumber();
    }
}

TEST_F(ActContractsTest, HiddenIdsCountEachHidingAndAnEmptyListSelectsNothing) {
    const int a = debtor({});
    const int b = debtor({});
    AccrualsCacher cache;
    auto l = list(&cache);
    l->initalOpen();
    EXPECT_EQ(offered(*l), (std::vector<int>{b, a}));  // newest contract first

    // Hiding takes effect on the open list: the rows are read again without another initalOpen().
    l->hideContracts({a});
    EXPECT_EQ(offered(*l), std::vector<int>{b});
    // Now a has been hidden twice and b once, which decides what the single unhiding of each
    // brings back.
    l->hideContracts({a, b});
    EXPECT_TRUE(offered(*l).empty());
    // With no row left, the selection is empty and the current id is 0, not the id of the row last
    // shown.
    EXPECT_TRUE(l->getSelectedIds().empty());
    EXPECT_EQ(l->currentContractId(), 0);

    // One unhiding lowers a from 2 to 1, so it stays hidden, and b from 1 to 0, so it returns once
    // the list is opened again.
    l->unhideContract(a);
    l->unhideContract(b);
    l->unhideContract(12345678);  // never hidden: nothing happens
    l->initalOpen();
    EXPECT_EQ(offered(*l), std::vector<int>{b});  // a was hidden twice
    EXPECT_EQ(l->getSelectedIds(), std::vector<int>{b});
    l->hideCurrent();
    EXPECT_TRUE(offered(*l).empty());
}

TEST_F(ActContractsTest, DebtsAreTheCachedDebtsAtTheActDateComputedOnceUnderAProgressWindow) {
    const std::vector<int> ids = {debtor({}), debtor({.date = day(15, 1)}), debtor({.state = csONSALE}),
                                  debtor({.archive = 1})};
    // The rows of the statement: the archived one is fetched and computed, though not offered.
    AccrualsCacher cache;
    auto l = list(&cache);
    l->initalOpen();
    // Four entries for three offered rows: debts are computed for what the statement fetches,
    // before the archived contract is left out.
    EXPECT_EQ(cache.size(), ids.size());
    EXPECT_EQ(progress.windows, 1);
    EXPECT_EQ(progress.caption, QStringLiteral("Поиск должников"));
    EXPECT_EQ(progress.maximum, 4);
    EXPECT_EQ(progress.steps, 4);

    data::Dataset& ds = *l->getDataSet();
    int rows = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++rows) {
        const int id = ds.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
        SCOPED_TRACE(id);
        // Computed again without the list's cache, so the grid's columns are compared with a
        // separate calculation for the same contract and date.
        const AccrualsCacher::DebtCacheData debt = AccrualsCacher::scGetDebt(nullptr, kActDate, id);
        // Interest above zero keeps the comparison below from passing merely because both sides
        // are 0.
        EXPECT_GT(debt.perc, 0);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("PERC_DEBT")).asInteger(), debt.perc);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("STOR_DEBT")).asInteger(), debt.storage);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("PENALTY_DEBT")).asInteger(), debt.penalty);
        // The total includes the loan itself (base), not just the interest, penalty and storage
        // that have columns of their own.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("TOTAL")).asInteger(),
                  debt.base + debt.perc + debt.penalty + debt.storage);
    }
    EXPECT_EQ(rows, 3);

    // A second opening on the same cache computes nothing new.
    l->initalOpen();
    EXPECT_EQ(cache.size(), ids.size());
    EXPECT_EQ(offered(*l).size(), 3u);
}

// A null cache is allowed: the list still finds its contracts, but opens without the progress
// window.
TEST_F(ActContractsTest, WithoutACacheNoProgressWindowIsShown) {
    const int id = debtor({});
    auto l = list(nullptr);
    l->initalOpen();
    EXPECT_EQ(offered(*l), std::vector<int>{id});
    EXPECT_EQ(progress.windows, 0);
}

TEST_F(ActContractsTest, EverySortableTitleReordersTheStatement) {
    debtor({});
    debtor({.state = csONSALE});
    AccrualsCacher cache;
    auto l = list(&cache);
    l->initalOpen();
    for (const grid::Column& c : l->columnsEh()) {
        SCOPED_TRACE(c.fieldName.toStdString());
        // Columns carrying the marker have no expression the statement could be ordered by, so
        // sortBy() is skipped for them. Only the two named here may carry it; marking another
        // column makes the test fail.
        if (c.sortExpression == l->noSortMarker) {
            EXPECT_TRUE(c.fieldName == u"STOR_DEBT" || c.fieldName == u"TOTAL");
            continue;
        }
        // Each sorting has to give a statement that opens and still returns both contracts.
        EXPECT_NO_THROW(l->sortBy(c.fieldName, c.sortExpression));
        EXPECT_EQ(offered(*l).size(), 2u);
    }
}

}  // namespace

namespace {

TEST_F(ActContractsTest, ColumnsInBothLanguages) {
    struct Case {
        const char* field;
        int width;
        const char16_t* ru;
        const char16_t* uk;
    };
    // Listed in the grid's order, because the comparison below goes by position.
    const Case cases[] = {
        {"CONTRACT_NUM", 50, u"Номер", u"Номер"},
        {"CONTRACT_DATE", 60, u"Дата", u"Дата"},
        {"CLIENT_NAME", 80, u"ФИО клиента", u"ПІБ клієнту"},
        {"STATE_NAME", 80, u"Состояние", u"Стан"},
        {"TOSALE_DATE", 60, u"На реализ.", u"На реаліз."},
        {"ZAYAVL_DATE", 60, u"Заявл. на отсрочку", u"Заява на відстрочення"},
        {"PRICE", 50, u"Оценка", u"Оцінка"},
        {"DEPOSIT_SUM", 60, u"Сумма кредита", u"Сума кредиту"},
        {"PERC_DEBT", 60, u"Начисл %", u"Нарах %"},
        {"STOR_DEBT", 60, u"Хранение", u"Зберігання"},
        {"PENALTY_DEBT", 60, u"Пеня", u"Пеня"},
        {"TOTAL", 60, u"Итого", u"Разом"},
    };
    // Builds a new list on each call, so the titles are those of the language in force at that
    // moment. Neither a cache nor an open statement is needed for the columns.
    const auto titles = [] {
        ActContracts l(nullptr, nullptr);
        std::vector<std::pair<QString, int>> out;
        // Field and title are joined into one string, such as PRICE=Оценка, so a title that lands
        // on the wrong field is caught as well.
        for (const grid::Column& c : l.columnsEh()) out.emplace_back(c.fieldName + u'=' + c.title, c.width);
        return out;
    };
    const auto ru = titles();
    std::vector<std::pair<QString, int>> uk;
    {
        // Lives just for this block, so that only the second set of titles is taken under it.
        const UkrainianActTexts ukrainian;
        uk = titles();
    }
    // An assertion and not an expectation, since the loop indexes both vectors by the size of the
    // table.
    ASSERT_EQ(ru.size(), std::size(cases));
    ASSERT_EQ(uk.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString field = QString::fromLatin1(cases[i].field) + u'=';
        EXPECT_EQ(ru[i], std::pair(field + QString::fromUtf16(cases[i].ru), cases[i].width));
        EXPECT_EQ(uk[i], std::pair(field + QString::fromUtf16(cases[i].uk), cases[i].width));
    }
}

}  // namespace
