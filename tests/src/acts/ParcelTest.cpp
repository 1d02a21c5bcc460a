// The parcel: its number from the counter setting, acts put in (their contracts sold to the treasury)
// and taken out (put on sale again), the checks of the assays and prices, the archive switch and
// deletion, on a real database.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "ActRows.h"
#include "PenaltyDirectories.h"
#include "kv_FbDbIni.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "tests/support/ErrorText.h"
#include "u_Commission.h"
#include "u_Parcel.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using core::DateTime;
using core::Variant;
using tolvtest::errorText;

namespace {

// The engine's "lock time-out on wait transaction": a wait for the row that gave up.
constexpr long kLockTimeout = 335544510;

// The contract, its act and the cached debt all use this date; goldAct files the debt under it, so
// they have to change together.
const DateTime kToSale = day(1, 4);
const DateTime kParcelDate = DateTime::encode(2024, 3, 15);
// The start of the SALE_INFO text of a sold contract; the parcel's number and date follow it.
const QString kSaleText = QStringLiteral("Реализован в Гос.Сокровищницу НБУ, посылка № ");

// One gold item of an act: net weight at the assay's price, and the item's share of the debt.
struct GoldItem {
    // The weight is in grams and the item has no stones. The sums are in hundredths, so a debt of
    // 50000 is 500.00.
    double net = 1;
    int debt = 0;
    int proc = 0;
    int stor = 0;
    int pen = 0;
    // With 0 the act's item is stored with a null assay id, though its assay name stays "375".
    std::optional<int> tariff;  // none: the suite's 100.00 a gram assay; 0: typed by hand
    // This price goes into the act's item alone; the item of the contract keeps 10000, so a test
    // can make the two differ.
    int price = 10000;
};

// The rows a statement reads in the transaction: cells joined by ",", rows by ";".
QString rowsIn(const QString& sql, fb::Transaction* transaction) {
    // A null transaction reads through one of the query's own and so shows committed data only.
    // Many checks compare that view with the one inside the parcel's transaction.
    ufb::AutoQuery q(sql, transaction);
    q->open();
    QStringList out;
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i) cells << q->field(i)->asString();
        out << cells.join(u',');
    }
    return out.join(u';');
}

// A parcel works in the fixture's transaction, so a test can look at pending changes from inside
// it and at committed ones from outside. After a commit or a cancel the test has to start the
// transaction again before going on.
class ParcelTest : public ActSuite {
protected:
    static void SetUpTestSuite() {
        ActSuite::SetUpTestSuite();
        // The assay is created once for the suite; 10000 is the price a gram that the valuations
        // in the tests are counted with.
        tariff100() = contracttest::newTariff(contracttest::newMetal(QStringLiteral("Золото 375")),
                                              QStringLiteral("375"), 10000, 8000);
        // Two faults a test can switch on: the sale of the contract whose id is in FAULT_SALES,
        // and the deletion of a parcel while FAULT holds "parcel". Both fire before the row
        // changes, in the connection where the value was set.
        for (const char* ddl : {
                 "create trigger PARCEL_FAULT_SALES for SALES before insert position 91 as begin "
                 "if (rdb$get_context('USER_SESSION', 'FAULT_SALES') = new.CONTRACT_ID) then exception "
                 "ACT_FAULT; end",
                 "create trigger PARCEL_FAULT_DELETE for PARCEL before delete position 91 as begin "
                 "if (rdb$get_context('USER_SESSION', 'FAULT') = 'parcel') then exception ACT_FAULT; end",
             }) {
            udb::execSql(QString::fromUtf8(ddl));
        }
    }
    void SetUp() override {
        ActSuite::SetUp();
        setCounter(std::nullopt);
        setTemplate(QString());
        // The picker stands in for the choice the user makes in a dialog. It reads toAdd and
        // toRemove when it is called, so a test fills them just before addActsDlg or delActsDlg.
        previousPicker = Parcel::setActPicker(
            [this](int, bool adding, fb::Transaction*) { return adding ? toAdd : toRemove; });
    }
    void TearDown() override {
        // The installed picker holds a pointer to this fixture, so it has to be replaced before
        // the fixture is destroyed.
        Parcel::setActPicker(previousPicker);
        setFault(QStringLiteral("FAULT_SALES"), QString());
        ActSuite::TearDown();
        // The counter is reset after the base TearDown, not before: an open parcel transaction
        // holds the counter's row, and deleting the row against it would fail.
        setCounter(std::nullopt);
        setTemplate(QString());
    }
    // SetUpTestSuite is static and fills the id before the first test; a function-local static
    // lets the fixtures of all the tests read it.
    static int& tariff100() {
        static int id = 0;
        return id;
    }
    static void setTemplate(const QString& text) {
        // The template is written through the settings functions, so unlike the counter it needs
        // no cache dropped by hand.
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("parcelNumTemplate"), text);
    }
    // The committed counter; none: no row.
    static void setCounter(std::optional<int> value) {
        // Deleting first makes the call work from any state; with no value the row stays away,
        // which is a case of its own for the numbering.
        udb::execSql(QStringLiteral("delete from INI where SECTION = 'DEFAULTS' and NAME = 'autoincParcel'"));
        if (value)
            udb::execSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', "
                                        "'autoincParcel', '%1')")
                             .arg(*value));
        // The SQL above bypasses the settings cache, so the cached counter is dropped to keep it
        // from answering with the old value.
        udb::dbIniDropCache(QStringLiteral("DEFAULTS"), QStringLiteral("autoincParcel"));
    }
    // The counter as the transaction (else a transaction of its own) sees it; "-" when no row.
    static QString counterIn(fb::Transaction* t = nullptr) {
        const Variant v = scalar(
            QStringLiteral("select VAL as V from INI where SECTION = 'DEFAULTS' and NAME = 'autoincParcel'"),
            t);
        return v.isEmpty() ? QStringLiteral("-") : v.toText();
    }
    std::unique_ptr<Parcel> newParcel(fb::Transaction* t = nullptr) {
        auto parcel = std::make_unique<Parcel>(&cache, t ? t : transaction.get());
        // Loading id -1 returns false, but it still prepares a new parcel: it draws a number and
        // moves the counter in the transaction given. From then on the transaction holds the
        // counter's row.
        EXPECT_FALSE(parcel->load(-1, true));
        return parcel;
    }
    // A contract on sale in a new act of the branch, with its gold items as a saved act leaves them;
    // the contract's whole debt at the sale date is the items' shares. Committed.
    struct ActIds {
        int act = 0;
        int contract = 0;
        // The ids stand in the order of the GoldItem list, so items[0] belongs to the first item
        // given.
        std::vector<int> items;  // ACT_SUBJ ids
    };
    ActIds goldAct(const std::vector<GoldItem>& items, int contractState = 3) {
        ActIds ids;
        // All the items go into one contract, so an act with two items still leads to one sale.
        Pledge p{.type = world().gold, .state = contractState, .toSaleDate = kToSale};
        for (const GoldItem& i : items)
            p.items.push_back({.name = QStringLiteral("Каблучка"),
                               .depositSum = i.debt,
                               .weight = i.net,
                               .tariff = tariff100(),
                               .probName = QStringLiteral("375"),
                               .pricePerGram = 10000});
        // The contract is made first because the act's items refer to the ids of the contract and
        // of its own items.
        const PledgeIds pledge = newPledge(world(), p);
        ids.contract = pledge.contract;
        ids.act = newAct({.type = world().gold,
                          .wareFrom = world().wareMain,
                          .wareTo = world().wareOther,
                          .branch = world().branch,
                          .date = kToSale});
        AccrualsCacher::DebtCacheData debt;
        debt.base = debt.perc = debt.storage = debt.penalty = 0;
        for (std::size_t n = 0; n < items.size(); ++n) {
            const GoldItem& i = items[n];
            const int id = udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"));
            // An unset tariff becomes the suite's assay, while a given 0 is kept and is written as
            // NULL further down.
            const int tariff = i.tariff ? *i.tariff : tariff100();
            // TO_SALE_SUM is the price times the net weight: 7 g at 10000 gives 70000.
            udb::execSql(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, "
                                        "TO_SALE_SUM, TO_SALE_DATE, DEB_SUM, PROC_SUM, STOR_SUM, PEN_SUM) "
                                        "values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                             .arg(id)
                             .arg(ids.act)
                             .arg(ids.contract)
                             .arg(pledge.items[n])
                             .arg(goldValuation(i.price, i.net))
                             .arg(lit(kToSale))
                             .arg(i.debt)
                             .arg(i.proc)
                             .arg(i.stor)
                             .arg(i.pen));
            // The gold details share the id of the ACT_SUBJ row, so that row goes in first.
            udb::execSql(
                QStringLiteral("insert into ACT_SUBJ_GOLD (ID, ID_PROBE, PROBE_NAME, PRICE_PER_GRAM, "
                               "QUANTITY, WEIGHT, WEIGHT_GEM) values (%1, %2, '375', %3, 1, %4, 0)")
                    .arg(id)
                    .arg(tariff ? QString::number(tariff) : QStringLiteral("NULL"))
                    .arg(i.price)
                    .arg(lit(i.net)));
            ids.items.push_back(id);
            // The shares add up to the contract's whole debt: principal of 600.00 and 400.00 makes
            // 1000.00.
            debt.base += i.debt;
            debt.perc += i.proc;
            debt.storage += i.stor;
            debt.penalty += i.pen;
        }
        // The record of the contract on sale gets the sum of its items' valuations: 7 g and 4 g at
        // 100.00 give 110000.
        udb::execSql(
            QStringLiteral("update TOSALE set TOSALE_INFO = 'добавлен в акт', TOSALE_SUM = (select "
                           "sum(TO_SALE_SUM) from ACT_SUBJ where ID_CONTRACT = %1) where CONTRACT_ID = %1")
                .arg(ids.contract));
        // The parcel takes the debt from this cache, filed under contract and date, so a test sets
        // exact figures instead of working out the interest.
        cache.put(ids.contract, kToSale, debt);
        return ids;
    }
    // Gives the state and the closing date, so a contract on sale without a closing date reads
    // "3," and one sold on the parcel's date "2,15.03.2024".
    static QString stateOf(int contract, fb::Transaction* t) {
        return rowsIn(QStringLiteral("select CONTRACT_STATE, CONTRACT_CLOSE from PENALTY_CONTRACTS where "
                                     "CONTRACT_ID = %1")
                          .arg(contract),
                      t);
    }
    // Three parts divided by "|": the parcel, its acts and its items, all as committed. "||"
    // therefore means that nothing of the parcel is stored.
    static QString parcelRows(int parcelId) {
        return rowsIn(QStringLiteral("select p.ID, p.NUM_PARCEL, p.IS_ARHIVE from PARCEL p where p.ID = %1")
                          .arg(parcelId),
                      nullptr) +
               u'|' +
               rowsIn(QStringLiteral("select ID, ID_PARCEL from ACT where ID_PARCEL = %1 order by ID")
                          .arg(parcelId),
                      nullptr) +
               u'|' +
               rowsIn(QStringLiteral(
                          "select ID, ID_ACT_SUBJ from PARSEL_SUBJ_GOLD where ID_PARCEL = %1 order by ID")
                          .arg(parcelId),
                      nullptr);
    }
    // A committed parcel holding the acts.
    int committedParcel(const std::set<int>& acts) {
        auto parcel = newParcel();
        parcel->addActs(acts);
        EXPECT_TRUE(parcel->save(true));
        // save(true) ended the transaction by committing it; it is started again so that the
        // caller can go on working in it.
        transaction->start();
        return parcel->id();
    }

    // The parcels keep a pointer to this cache, and goldAct fills it, so both have to use the same
    // object.
    AccrualsCacher cache;
    std::set<int> toAdd;
    std::set<int> toRemove;
    // The picker that was installed before the test, kept so that TearDown can put it back.
    Parcel::ActPicker previousPicker;
};

// ---- numbering ------------------------------------------------------------------------------------

TEST_F(ParcelTest, TheNumberFollowsTheTemplateAndTheCounterMovesWithTheParcelsTransaction) {
    struct Case {
        const char* name;
        QString tpl;
        std::optional<int> counter;
        // Each further number also moves the counter: from 9, the parcel takes 9 and one fresh
        // number takes 10, which leaves 11.
        int freshNumbers;  // asked after the new parcel's own
        QStringList numbers;
        QString counterInside;
        bool commit;
        QString counterAfter;
    };
    // A missing counter counts as 0 and an empty template as the bare placeholder, so the first
    // number is "0" and the counter becomes 1. With 7, both placeholders take the same value and
    // the counter moves once, to 8.
    const Case cases[] = {
        {.name = "no counter, empty template",
         .tpl = QString(),
         .counter = std::nullopt,
         .freshNumbers = 0,
         .numbers = {QStringLiteral("0")},
         .counterInside = QStringLiteral("1"),
         .commit = true,
         .counterAfter = QStringLiteral("1")},
        {.name = "the placeholder twice",
         .tpl = QStringLiteral("[AUTOINC]-x-[AUTOINC]"),
         .counter = 7,
         .freshNumbers = 0,
         .numbers = {QStringLiteral("7-x-7")},
         .counterInside = QStringLiteral("8"),
         .commit = true,
         .counterAfter = QStringLiteral("8")},
        {.name = "a fresh number, committed",
         .tpl = QStringLiteral("[AUTOINC]/2024"),
         .counter = 9,
         .freshNumbers = 1,
         .numbers = {QStringLiteral("9/2024"), QStringLiteral("10/2024")},
         .counterInside = QStringLiteral("11"),
         .commit = true,
         .counterAfter = QStringLiteral("11")},
        {.name = "cancelled",
         .tpl = QStringLiteral("[AUTOINC]/2024"),
         .counter = 9,
         .freshNumbers = 1,
         .numbers = {QStringLiteral("9/2024"), QStringLiteral("10/2024")},
         .counterInside = QStringLiteral("11"),
         .commit = false,
         .counterAfter = QStringLiteral("9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTemplate(c.tpl);
        setCounter(c.counter);
        auto parcel = newParcel();
        QStringList numbers{parcel->getValue(Parcel::pNUM_PARCEL).toText()};
        for (int i = 0; i < c.freshNumbers; ++i) numbers << parcel->makeNumber();
        EXPECT_EQ(numbers, c.numbers);
        // Seen from inside the transaction the counter has already moved, whether or not the case
        // commits later.
        EXPECT_EQ(counterIn(transaction.get()), c.counterInside);
        if (c.commit) {
            // The bare commit stores the counter although the parcel was never saved: the counter
            // belongs to the transaction, not to the parcel's row.
            transaction->commit();
        } else {
            // Cancelling rolls the counter back along with the parcel, so 11 becomes 9 again and
            // both numbers can be given anew.
            parcel->cancel();
        }
        EXPECT_EQ(counterIn(), c.counterAfter);
        transaction->start();
        // The next new parcel takes the counter as committed, whatever was cached.
        auto next = newParcel();
        EXPECT_EQ(next->getValue(Parcel::pNUM_PARCEL).toText(),
                  QString(c.tpl.isEmpty() ? QStringLiteral("[AUTOINC]") : c.tpl)
                      .replace(QStringLiteral("[AUTOINC]"), c.counterAfter));
        // This parcel moved the counter too; it has to let go of the row before the next case sets
        // a counter of its own.
        next->cancel();
        transaction->start();
    }
}

TEST_F(ParcelTest, TheCounterIsReadPastTheCacheOfThisWorkstation) {
    setCounter(8);
    // This read puts 8 into the cache of this process; without it there would be no stale value to
    // get past.
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("autoincParcel"), 0), 8);
    // A second connection plays the other workstation: its change to 12 reaches the database but
    // not the cache here.
    fb::Database other(testDb().path());
    other.open();
    {
        auto t = udb::createTransaction(&other);
        t->start();
        ufb::AutoQuery q(
            QStringLiteral("update INI set VAL = '12' where SECTION = 'DEFAULTS' and NAME = 'autoincParcel'"),
            t.get());
        q->execSql();
        t->commit();
    }
    auto parcel = newParcel();
    EXPECT_EQ(parcel->getValue(Parcel::pNUM_PARCEL).toText(), QStringLiteral("12"));
    // The parcel's transaction is still open, so an outside read of the database would give 12.
    // The 13 shows that taking a number also renews the cached value.
    EXPECT_EQ(udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("autoincParcel"), 0), 13);
}

TEST_F(ParcelTest, ASecondWorkstationAskingForANumberWhileTheFirstHoldsTheCounterFailsAtOnce) {
    setCounter(4);
    // The first parcel's transaction stays open and with it keeps the changed counter row.
    auto first = newParcel();
    EXPECT_EQ(first->getValue(Parcel::pNUM_PARCEL).toText(), QStringLiteral("4"));
    auto second = udb::createTransaction(TolvMain::getZarvelDb());
    second->start();
    // This parcel is not loaded, so makeNumber below is its first attempt on the counter.
    Parcel parcel(&cache, second.get());
    // At once: the engine's conflict of a transaction that does not wait, while the first still holds the
    // counter, not a wait for it that timed out.
    try {
        parcel.makeNumber();
        ADD_FAILURE() << "a second number was given while the first workstation holds the counter";
    } catch (const fb::Error& e) {
        // Both codes can mean a row held by someone else, so the second check is needed to tell a
        // refusal at once from a wait that ran out.
        EXPECT_TRUE(e.heldByAnother()) << e.fullText().toStdString();
        EXPECT_FALSE(e.hasGdsCode(kLockTimeout)) << e.fullText().toStdString();
    }
    second->rollback();
    // The first transaction commits its own step, from 4 to 5; the refused attempt has left no
    // trace in the counter.
    transaction->commit();
    transaction->start();
    EXPECT_EQ(counterIn(), QStringLiteral("5"));
}

TEST_F(ParcelTest, ANumberIsUniqueOnlyForItsOwnParcelAndAMissingIdLoadsNothing) {
    setCounter(30);
    auto first = newParcel();
    // The record is written but not committed, so number 30 is found within this transaction. The
    // second parcel takes 31 and the counter stands at 32.
    first->saveRecord();
    auto second = newParcel();
    // The first parcel owns number 30, so its own row does not count against it, while the second
    // parcel finds it taken.
    EXPECT_TRUE(first->isNumberUnique(QStringLiteral("30")));
    EXPECT_FALSE(second->isNumberUnique(QStringLiteral("30")));
    EXPECT_TRUE(second->isNumberUnique(QStringLiteral("31")));
    // A stored id that is gone gives no number and leaves the counter alone.
    Parcel missing(&cache, transaction.get());
    // A thousand past the last id used here is an id without a parcel. Unlike -1 it does not mean
    // a new parcel: no item list is made and the counter stays at 32.
    EXPECT_FALSE(missing.load(first->id() + 1000, true));
    EXPECT_EQ(missing.getSubjs(), nullptr);
    EXPECT_EQ(counterIn(transaction.get()), QStringLiteral("32"));
}

// ---- acts in and out ------------------------------------------------------------------------------

TEST_F(ParcelTest, AddingTwoActsInsertsTheParcelOnceAndSellsTheirContractsInsideTheTransaction) {
    // Valued at 100.00 a gram, the items come to 70000, 25000 and 30000.
    const ActIds a = goldAct({{.net = 7, .debt = 50000, .proc = 1000, .stor = 200, .pen = 300}});
    const ActIds b = goldAct({{.net = 2.5, .debt = 20000, .proc = 400, .stor = 100, .pen = 0},
                              {.net = 3, .debt = 10000, .proc = 100, .stor = 50, .pen = 5}});
    auto parcel = newParcel();
    // The set sorts the ids, so naming b first does not decide the order in which the acts are
    // taken.
    toAdd = {b.act, a.act};
    ASSERT_TRUE(parcel->addActsDlg());
    // A new parcel has the id -1 until its record is inserted, so the id is read after the acts
    // are added.
    const QString id = QString::number(parcel->id());
    // Both acts have to land in one parcel row: the first act's insert must not be repeated for
    // the second.
    EXPECT_EQ(rowsIn(QStringLiteral("select count(*) from PARCEL where ID = ") + id, transaction.get()), "1");
    EXPECT_EQ(rowsIn(QStringLiteral("select ID from ACT where ID_PARCEL = %1 order by ID").arg(id),
                     transaction.get()),
              QStringLiteral("%1;%2").arg(a.act).arg(b.act));

    // The rows in act-id order, with the acts' debt figures and the valuation price x net weight.
    data::Dataset& ds = *parcel->getSubjs()->getDataSet();
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList cells;
        for (const char* name : {"ID_ACT_SUBJ", "DEB_SUM", "PROC", "STOR", "PENALTY", "TO_SALE_SUM"})
            cells << ds.fieldByName(QString::fromLatin1(name)).asString();
        rows << cells.join(u',');
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("%1,50000,1000,200,300,70000").arg(a.items[0]),
                                 QStringLiteral("%1,20000,400,100,0,25000").arg(b.items[0]),
                                 QStringLiteral("%1,10000,100,50,5,30000").arg(b.items[1])}));
    EXPECT_EQ(rowsIn(QStringLiteral("select count(*) from PARSEL_SUBJ_GOLD where ID_PARCEL = ") + id,
                     transaction.get()),
              "3");

    // Another connection shows what the rest of the office sees: until the parcel commits, the
    // contracts are still on sale there.
    fb::Database other(testDb().path());
    other.open();
    auto otherT = udb::createTransaction(&other);
    otherT->start();
    for (const int contract : {a.contract, b.contract}) {
        // State 2 is a sold contract and 3 is one on sale; the sale is made when the act is added,
        // not when the parcel is saved.
        EXPECT_TRUE(stateOf(contract, transaction.get()).startsWith(QStringLiteral("2,")));
        EXPECT_EQ(stateOf(contract, otherT.get()), QStringLiteral("3,"));
    }
    otherT->rollback();
}

TEST_F(ParcelTest, SavingAnItemSellsItsContractWithTheSaleSpreadOverTheDebt) {
    struct Case {
        const char* name;
        std::vector<GoldItem> items;
        QString number;
        // The sale sum, the debt in four parts, the part of each that the sale covers, the money
        // back and the warrant flag. The sale covers principal, storage, interest and penalty in
        // that order: 110000 pays 100000 and 2000, leaves 8000 for the interest of 15000 and
        // nothing for the penalty. With 400000 the whole 120000 is covered, and the money back
        // still stays 0.
        QString sale;
    };
    // Debt at the sale date: principal 1000.00, storage 20.00, interest 150.00, penalty 30.00.
    const Case cases[] = {
        {.name = "valued 700.00 and 400.00",
         .items = {{.net = 7, .debt = 60000, .proc = 9000, .stor = 1200, .pen = 1800},
                   {.net = 4, .debt = 40000, .proc = 6000, .stor = 800, .pen = 1200}},
         .number = QStringLiteral("10/2024"),
         .sale = QStringLiteral("110000,100000,2000,15000,3000,100000,2000,8000,0,0,0")},
        {.name = "valued 1500.00 and 2500.00",
         .items = {{.net = 15, .debt = 60000, .proc = 9000, .stor = 1200, .pen = 1800},
                   {.net = 25, .debt = 40000, .proc = 6000, .stor = 800, .pen = 1200}},
         .number = QStringLiteral("10/2024"),
         .sale = QStringLiteral("400000,100000,2000,15000,3000,100000,2000,15000,3000,0,0")},
        {.name = "valued 2500.00 and 1500.00, a number with an apostrophe",
         .items = {{.net = 25, .debt = 60000, .proc = 9000, .stor = 1200, .pen = 1800},
                   {.net = 15, .debt = 40000, .proc = 6000, .stor = 800, .pen = 1200}},
         .number = QStringLiteral("7/24 д'А"),
         .sale = QStringLiteral("400000,100000,2000,15000,3000,100000,2000,15000,3000,0,0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActIds act = goldAct(c.items);
        auto parcel = newParcel();
        // This replaces the number the parcel drew from the counter, so the expected sale text is
        // known in advance.
        parcel->setValue(Parcel::pNUM_PARCEL, c.number);
        parcel->setValue(Parcel::pDATE_PARCEL, kParcelDate);
        // The number and the date are set before the acts are added, since adding an act already
        // sells its contracts and the sale text carries both.
        parcel->addActs({act.act});
        ASSERT_TRUE(parcel->save(true));
        const QString id = QString::number(act.contract);
        EXPECT_EQ(
            tableRows(QStringLiteral("select SALE_SUM, SALE_BASE, SALE_STORAGE, SALE_PERC, SALE_PENALTY, "
                                     "BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, MONEY_BACK_SUM, "
                                     "IS_CREATE_WARRANT from SALES where CONTRACT_ID = ") +
                      id),
            c.sale);
        // The number with an apostrophe has to arrive here unchanged, which it would not if it
        // broke the statement it is written with.
        EXPECT_EQ(
            scalar(QStringLiteral("select SALE_INFO as V from SALES where CONTRACT_ID = ") + id).toText(),
            kSaleText + c.number + QStringLiteral(" от 15.03.2024"));
        EXPECT_EQ(scalar(QStringLiteral("select AGENT_ID as V from SALES where CONTRACT_ID = ") + id).toInt(),
                  world().kassirAgent);
        // The contract is closed on the parcel's date, not on the day the test runs.
        EXPECT_EQ(stateOf(act.contract, nullptr), QStringLiteral("2,15.03.2024"));
        // A sold contract leaves the sale list, so its TOSALE record is gone.
        EXPECT_EQ(tableRows(QStringLiteral("select * from TOSALE where CONTRACT_ID = ") + id), QString());
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from COMMISSION_HEADER where TABLE_DOC = 'PARCEL' "
                                  "and ID_DOC = %1")
                       .arg(parcel->id()))
                .toInt(),
            1);
        // The save committed and ended the transaction; the next case needs it running.
        transaction->start();
    }
}

TEST_F(ParcelTest, TakingAnActOutPutsItsContractsOnSaleAgain) {
    // The first contract has two items, worth 70000 and 10000, so its renewed sale record has to
    // show 80000.
    const ActIds a = goldAct({{.net = 7, .debt = 50000}, {.net = 1, .debt = 10000}});
    const ActIds b = goldAct({{.net = 2, .debt = 20000}});
    const ActIds c = goldAct({{.net = 3, .debt = 30000}});
    const int parcelId = committedParcel({a.act, b.act, c.act});
    // A contract whose sale record went meanwhile only loses its rows.
    udb::execSql(QStringLiteral("delete from SALES where CONTRACT_ID = %1").arg(c.contract));

    // A new object loads the stored parcel, so taking acts out is tested on data read back rather
    // than on what the first object still held.
    Parcel parcel(&cache, transaction.get());
    ASSERT_TRUE(parcel.load(parcelId, true));
    toRemove = {a.act, c.act};
    ASSERT_TRUE(parcel.delActsDlg());
    ASSERT_TRUE(parcel.save(true));

    const QString id = QString::number(a.contract);
    EXPECT_EQ(tableRows(QStringLiteral("select * from SALES where CONTRACT_ID = ") + id), QString());
    // The new record carries the agent, the total valuation and the date the contract was first
    // put on sale; its info text is empty, unlike the one goldAct wrote.
    EXPECT_EQ(tableRows(QStringLiteral("select AGENT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, NON_CALC_DAYS "
                                       "from TOSALE where CONTRACT_ID = ") +
                        id),
              QStringLiteral("%1,80000,,%2,0")
                  .arg(world().kassirAgent)
                  .arg(kToSale.date().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_EQ(stateOf(a.contract, nullptr), QStringLiteral("3,"));
    // Without a sale record there is nothing to undo, so this contract stays sold. It was closed
    // today because committedParcel leaves the parcel's date at its default.
    EXPECT_EQ(stateOf(c.contract, nullptr),
              QStringLiteral("2,") + DateTime::today().date().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(tableRows(QStringLiteral("select * from TOSALE where CONTRACT_ID = %1").arg(c.contract)),
              QString());
    // The parcel itself stays, with act b and that act's one item and nothing of the two acts
    // taken out.
    EXPECT_EQ(
        parcelRows(parcelId),
        rowsIn(QStringLiteral("select ID, NUM_PARCEL, IS_ARHIVE from PARCEL where ID = %1").arg(parcelId),
               nullptr) +
            QStringLiteral("|%1,%2|").arg(b.act).arg(parcelId) +
            rowsIn(QStringLiteral("select ID, ID_ACT_SUBJ from PARSEL_SUBJ_GOLD where ID_ACT_SUBJ = %1")
                       .arg(b.items[0]),
                   nullptr));
    EXPECT_EQ(stateOf(b.contract, nullptr).left(2), QStringLiteral("2,"));
}

TEST_F(ParcelTest, TheNewPutOnSaleRecordCountsTheDayByTheSetting) {
    struct Case {
        const char* name;
        std::optional<QString> setting;
        QString nonCalcDays;
    };
    // The setting works the other way round from the column: 0 means the day is not counted, which
    // gives one day left out. A missing setting behaves like 1.
    const Case cases[] = {
        {.name = "no setting", .setting = std::nullopt, .nonCalcDays = QStringLiteral("0")},
        {.name = "counted", .setting = QStringLiteral("1"), .nonCalcDays = QStringLiteral("0")},
        {.name = "not counted", .setting = QStringLiteral("0"), .nonCalcDays = QStringLiteral("1")},
    };
    const auto setSetting = [](const std::optional<QString>& value) {
        udb::execSql(QStringLiteral(
            "delete from INI where SECTION = 'DEFAULTS' and NAME = 'isCalcPercForToSaleDate'"));
        // The delete bypasses the cache, so the cached value is dropped too, or the case without a
        // setting would still see the one before.
        udb::dbIniDropCache(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"));
        if (value)
            udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"), *value);
    };
    // The guard also runs when an ASSERT leaves the test early, so the committed setting does not
    // reach other tests.
    const auto restore = qScopeGuard([&] { setSetting(std::nullopt); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActIds a = goldAct({{.net = 7, .debt = 50000}});
        const int parcelId = committedParcel({a.act});
        // The setting is changed after the sale and before the act is taken out, because the new
        // TOSALE record is written at that step.
        setSetting(c.setting);
        Parcel parcel(&cache, transaction.get());
        ASSERT_TRUE(parcel.load(parcelId, true));
        parcel.delActs({a.act});
        ASSERT_TRUE(parcel.save(true));
        transaction->start();
        EXPECT_EQ(
            tableRows(
                QStringLiteral("select NON_CALC_DAYS from TOSALE where CONTRACT_ID = %1").arg(a.contract)),
            c.nonCalcDays);
    }
}

TEST_F(ParcelTest, AnActAddedAndTakenOutThenCancelledLeavesItsContractsAsBefore) {
    const ActIds a = goldAct({{.net = 7, .debt = 50000}, {.net = 1, .debt = 10000}});
    // Both pictures are taken before the parcel exists, since creating it already moves the
    // counter in its transaction.
    const QString before = contractPicture(a.contract);
    const QString counter = counterIn();
    auto parcel = newParcel();
    parcel->addActs({a.act});
    EXPECT_TRUE(stateOf(a.contract, transaction.get()).startsWith(QStringLiteral("2,")));
    parcel->delActs({a.act});
    // Taking the act out puts the contract on sale again within the same transaction, before any
    // save.
    EXPECT_EQ(stateOf(a.contract, transaction.get()), QStringLiteral("3,"));
    // The sale and its undoing rewrote the contract's records; the rollback brings back the
    // original rows, including the info text that a new record lacks.
    parcel->cancel();
    EXPECT_EQ(contractPicture(a.contract), before);
    EXPECT_EQ(counterIn(), counter);
    EXPECT_EQ(parcelRows(parcel->id()), QStringLiteral("||"));
}

TEST_F(ParcelTest, TheItemsShowWhereTheyCameFromAndReloadAsAdded) {
    struct Case {
        const char* name;
        bool imported;
        bool toCentralOffice;
        QString from;
        QString to;
    };
    const QString branch =
        scalar(QStringLiteral("select NUMBER as V from DIR_FILIAL where ID = %1").arg(world().branch))
            .toText();
    // A warehouse of the office is shown by its name, and a missing target as the central office.
    // For an act received from a branch, a missing warehouse id is replaced by the imported text
    // with the branch number in front. The last case mixes both: the sender comes from the import
    // and the target from the office's own warehouse.
    const Case cases[] = {
        {.name = "a warehouse of the office",
         .imported = false,
         .toCentralOffice = false,
         .from = QStringLiteral("Склад головний"),
         .to = QStringLiteral("Склад №2")},
        {.name = "to the central office",
         .imported = false,
         .toCentralOffice = true,
         .from = QStringLiteral("Склад головний"),
         .to = QStringLiteral("Центральный офис")},
        {.name = "received from a branch, to the central office",
         .imported = true,
         .toCentralOffice = true,
         .from = branch + QStringLiteral(".Склад у Броварах"),
         .to = branch + QStringLiteral(".ЦО філії")},
        {.name = "received from a branch, to a warehouse",
         .imported = true,
         .toCentralOffice = false,
         .from = branch + QStringLiteral(".Склад у Броварах"),
         .to = QStringLiteral("Склад №2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActIds a = goldAct(
            {{.net = 2.5, .debt = 20000, .proc = 400, .stor = 100, .pen = 7}, {.net = 4, .debt = 10000}});
        if (c.imported) {
            // An act received from a branch has no warehouse id of the office for its sender, just
            // the names kept in ACT_IMPORT.
            udb::execSql(QStringLiteral("update ACT set ID_WARE_FROM = NULL where ID = %1").arg(a.act));
            udb::execSql(QStringLiteral("insert into ACT_IMPORT (ID, WARE_FROM, WARE_TO) values (%1, "
                                        "'Склад у Броварах', 'ЦО філії')")
                             .arg(a.act));
        }
        if (c.toCentralOffice)
            udb::execSql(QStringLiteral("update ACT set ID_WARE_TO = NULL where ID = %1").arg(a.act));
        // The rows become text, so the list built while adding and the one read back can be
        // compared whole.
        const auto picture = [](ParcelSubjGold& list) {
            data::Dataset& ds = *list.getDataSet();
            QStringList rows;
            for (ds.first(); !ds.eof(); ds.next()) {
                QStringList cells;
                for (const char* name :
                     {"FIL_NUM", "ACT_NUM", "WARE_FROM", "WARE_TO", "ID_ACT_SUBJ", "DEB_SUM", "PROC", "STOR",
                      "PENALTY", "PROC_PENALTY", "WEIGHT", "TO_SALE_SUM"})
                    cells << ds.fieldByName(QString::fromLatin1(name)).asString();
                rows << cells.join(u',');
            }
            return rows;
        };
        auto parcel = newParcel();
        parcel->addActs({a.act});
        const QStringList added = picture(*parcel->getSubjs());
        // The next check reads the first row, so a wrong row count has to stop the test here.
        ASSERT_EQ(added.size(), 2);
        // The 507 is interest, storage and penalty together, 400 + 100 + 7, and 25000 is 2.5 g at
        // 100.00.
        EXPECT_EQ(added[0], QStringLiteral("%1,N%2,%3,%4,%5,20000,400,100,7,507,2.5,25000")
                                .arg(branch)
                                .arg(a.act)
                                .arg(c.from, c.to)
                                .arg(a.items[0]));
        ASSERT_TRUE(parcel->save(true));
        transaction->start();
        // A second object reads the committed parcel; its rows must equal those shown when the act
        // was added, or the user would see other figures after reopening it.
        Parcel stored(&cache, transaction.get());
        ASSERT_TRUE(stored.load(parcel->id(), true));
        EXPECT_EQ(picture(*stored.getSubjs()), added);
        // The list can also be created without a parcel object; with this flag set it must still
        // give both items.
        const auto ordered =
            ParcelSubjGold::scCreate(parcel->id(), kParcelDate, &cache, true, transaction.get());
        EXPECT_EQ(ordered->getDataSet()->recordCount(), 2);
    }
}

TEST_F(ParcelTest, TheItemsGridCarriesTheParcelsColumnsInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        int language;
        QStringList titles;
    };
    const Case cases[] = {
        {.name = "Russian",
         .language = 1,
         .titles = {QStringLiteral("№ филиала"), QStringLiteral("№ акта"), QStringLiteral("Склад хранения"),
                    QStringLiteral("Посылка|Лигатурн. вес"), QStringLiteral("Задолженность|Хранение")}},
        {.name = "Ukrainian",
         .language = 2,
         .titles = {QStringLiteral("№ філії"), QStringLiteral("№ акту"), QStringLiteral("Склад зберігання"),
                    QStringLiteral("Посилка|Лігатурн.вага"), QStringLiteral("Заборгованість|Зберігання")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid's titles come from two sets of texts, those of parcels and those of acts, so
        // both are switched to the language.
        for (const auto& texts : {parcelTexts(c.language), actsTexts(c.language)})
            for (const auto& [key, text] : texts) KVLibTranslator::instance().set(key, text);
        // The id -1 gives a list without a stored parcel, which is enough here because the columns
        // do not depend on the items.
        const auto list = ParcelSubjGold::scCreate(-1, kParcelDate, &cache, false, transaction.get());
        QStringList titles;
        QStringList fields;
        for (const grid::Column& column : list->columnsEh()) {
            titles << column.title;
            fields << column.fieldName;
        }
        EXPECT_EQ(fields.size(), 28);
        EXPECT_EQ(fields.mid(0, 3), (QStringList{"FIL_NUM", "ACT_NUM", "CONTRACT_NUM"}));
        // A few titles stand for the rest, from both text sets. In the two that hold a bar, the
        // part before it is the heading shared by a group of columns.
        EXPECT_EQ((QStringList{titles[0], titles[1], titles[5], titles[14], titles[25]}), c.titles);
    }
    // The translator is shared by the whole process, so the Russian texts are put back for the
    // tests that follow.
    for (const auto& texts : {parcelTexts(1), actsTexts(1)})
        for (const auto& [key, text] : texts) KVLibTranslator::instance().set(key, text);
}

// ---- checks ---------------------------------------------------------------------------------------

TEST_F(ParcelTest, AnItemWithoutAssayStopsTheSaveWithNothingSaved) {
    // The second item gets a null assay id, as if the assay had been typed by hand; the first is
    // in order, so one bad item is enough to stop the save.
    const ActIds a = goldAct({{.net = 7, .debt = 50000}, {.net = 1, .debt = 10000, .tariff = 0}});
    const QString before = contractPicture(a.contract);
    // The scripted dialogs record each message instead of showing it, for as long as the scope
    // object lives.
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    auto parcel = newParcel();
    // The act goes straight into the item list instead of through addActs, which leaves the check
    // to save.
    parcel->getSubjs()->addOneActToParcel(a.act, nullptr);
    EXPECT_FALSE(parcel->save(true));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Проба для всех предметов залога посылки должна быть выбрана "
                             "\nиз справочника, а не введена вручную."));
    // The row without assay is left current for the user.
    EXPECT_TRUE(parcel->getSubjs()->getDataSet()->fieldByName(QStringLiteral("ID_PROBE")).isNull());
    // The same count inside and outside the transaction shows that the refused save left no
    // pending parcel row behind.
    EXPECT_EQ(rowsIn(QStringLiteral("select count(*) from PARCEL"), transaction.get()),
              rowsIn(QStringLiteral("select count(*) from PARCEL"), nullptr));
    parcel->cancel();
    EXPECT_EQ(contractPicture(a.contract), before);
}

TEST_F(ParcelTest, TwoPricesForOneAssayAreRecalculatedFromTheTariffsOnYes) {
    // The first two items share an assay but cost 100.00 and 120.00 a gram. The third names a
    // tariff that does not exist, so there is no price to recalculate it from.
    const ActIds a = goldAct({{.net = 7, .debt = 50000},
                              {.net = 1, .debt = 10000, .price = 12000},
                              {.net = 2, .debt = 10000, .tariff = 987654, .price = 5000}});
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    // One answer is enough: the warning asks a question, and the message after it just informs.
    dialogs.answers = {ui::ModalResult::Yes};
    auto parcel = newParcel();
    parcel->getSubjs()->addOneActToParcel(a.act, nullptr);
    // The save fails even though the user agreed: it corrects the prices in the list and leaves
    // saving to a second call.
    EXPECT_FALSE(parcel->save(true));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Warning);
    EXPECT_TRUE(
        dialogs.shown[0].text.startsWith(QStringLiteral("Сохранение посылки невозможно.\nДля одной и той же "
                                                        "пробы введена разная цена за 1 г.")));
    EXPECT_EQ(dialogs.shown[1].type, ui::MsgType::Information);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("Пересчет оценочных стоимостей произведен"));
    data::Dataset& ds = *parcel->getSubjs()->getDataSet();
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows << ds.fieldByName(QStringLiteral("PRICE_PER_GRAM")).asString() + u',' +
                    ds.fieldByName(QStringLiteral("TO_SALE_SUM")).asString();
    // The assay gone from the tariffs keeps its price.
    EXPECT_EQ(rows, (QStringList{"10000,70000", "10000,10000", "5000,10000"}));
    // The prices now agree, so the second save passes without another message.
    EXPECT_TRUE(parcel->save(true));
    EXPECT_EQ(dialogs.shown.size(), 2u);
    // The sale takes the corrected values: 70000 + 10000 + 10000 = 90000.
    EXPECT_EQ(scalar(QStringLiteral("select SALE_SUM as V from SALES where CONTRACT_ID = %1").arg(a.contract))
                  .toInt(),
              90000);
}

TEST_F(ParcelTest, WithTheCommitFlagAnIncompleteCommissionMemberCommitsNothing) {
    const ActIds a = goldAct({{.net = 7, .debt = 50000}});
    const QString before = contractPicture(a.contract);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    auto parcel = newParcel();
    // The act is already sold in the transaction at this point, so the refused save below has real
    // changes that it must not commit.
    parcel->addActs({a.act});
    data::Dataset& members = *parcel->getCommission()->getDataSet();
    members.first();
    members.edit();
    // The name is emptied in the member list before the save, which makes the commission
    // incomplete.
    members.fieldByName(QStringLiteral("NAME")).setValue(QString());
    members.post();
    EXPECT_FALSE(parcel->save(true));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(contractPicture(a.contract), before);
    // Not just the contract but the parcel's own row, its acts and its items are missing from the
    // committed data.
    EXPECT_EQ(parcelRows(parcel->id()), QStringLiteral("||"));
}

// ---- archive and deletion -------------------------------------------------------------------------

TEST_F(ParcelTest, ArchivingSwitchesTheParcelAndWithYesItsActsAndContracts) {
    struct Case {
        const char* name;
        ui::ModalResult answer;
        QString acts;
    };
    // The text gives the archive flags of the act and of its contract after the parcel was
    // archived; with No they stay at 0 while the parcel's own flag changes.
    const Case cases[] = {
        {.name = "no", .answer = ui::ModalResult::No, .acts = QStringLiteral("0,0")},
        {.name = "yes", .answer = ui::ModalResult::Yes, .acts = QStringLiteral("1,1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActIds a = goldAct({{.net = 7, .debt = 50000}});
        const int parcelId = committedParcel({a.act});
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogs scope(&dialogs);
        // The same answer is given twice: once for sending to the archive and once for bringing
        // back.
        dialogs.answers = {c.answer, c.answer};
        // The parcel's flag stands before the bar and the flags of act and contract after it. The
        // act has one item, so the join gives one row.
        const auto flags = [&] {
            return tableRows(QStringLiteral("select IS_ARHIVE from PARCEL where ID = %1").arg(parcelId)) +
                   u'|' +
                   tableRows(QStringLiteral("select a.IS_ARHIVE, pc.IS_ARCHIVE from ACT a join ACT_SUBJ s on "
                                            "s.ID_ACT = a.ID join PENALTY_CONTRACTS pc on pc.CONTRACT_ID = "
                                            "s.ID_CONTRACT where a.ID = %1")
                                 .arg(a.act));
        };
        // One call does both directions: it turns the parcel's present flag round, so the second
        // call brings the parcel back.
        Parcel::scSetUnsetArchiv(parcelId);
        EXPECT_EQ(flags(), QStringLiteral("1|") + c.acts);
        Parcel::scSetUnsetArchiv(parcelId);
        EXPECT_EQ(flags(), QStringLiteral("0|0,0"));
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("Отправить в архив акты и договоры, добавленные в посылку?"));
        EXPECT_EQ(dialogs.shown[1].text,
                  QStringLiteral("Вернуть из архива акты и договоры, добавленные в посылку?"));
    }
}

TEST_F(ParcelTest, AParcelHoldingActsIsNotDeleted) {
    const ActIds a = goldAct({{.net = 7, .debt = 50000}});
    const int parcelId = committedParcel({a.act});
    // The pictures of the parcel, the contract and the sale are taken first, because a refused
    // deletion must leave all three as they were.
    const QString before = parcelRows(parcelId) + contractPicture(a.contract);
    const QString sale =
        tableRows(QStringLiteral("select * from SALES where CONTRACT_ID = %1").arg(a.contract));
    EXPECT_EQ(errorText([&] { Parcel::scDelete(parcelId, nullptr); }),
              QStringLiteral("Посылка содержит акты. Удалите акты из посылки перед её удалением."));
    EXPECT_EQ(parcelRows(parcelId) + contractPicture(a.contract), before);
    EXPECT_EQ(tableRows(QStringLiteral("select * from SALES where CONTRACT_ID = %1").arg(a.contract)), sale);
    {
        // This object switches the texts of the acts for the block; the parcel's texts are a
        // separate set and are switched and put back by hand.
        UkrainianActTexts ukrainian;
        for (const auto& [key, text] : parcelTexts(2)) KVLibTranslator::instance().set(key, text);
        // The refusal is the same when the caller gives the transaction, here checked in the other
        // language.
        EXPECT_EQ(errorText([&] { Parcel::scDelete(parcelId, transaction.get()); }),
                  QStringLiteral("Посилка містить акти. Вилучіть акти з посилки перед її вилученням."));
        for (const auto& [key, text] : parcelTexts(1)) KVLibTranslator::instance().set(key, text);
    }
}

TEST_F(ParcelTest, AParcelWithoutActsIsDeletedUnlessTheDeleteFails) {
    struct Case {
        const char* name;
        QString fault;
        bool ownTransaction;
        bool gone;
    };
    // With its own transaction scDelete commits by itself; on the caller's, the deletion waits for
    // the caller's commit.
    const Case cases[] = {
        {.name = "own transaction", .fault = QString(), .ownTransaction = true, .gone = true},
        {.name = "the caller's transaction", .fault = QString(), .ownTransaction = false, .gone = true},
        {.name = "the delete fails",
         .fault = QStringLiteral("parcel"),
         .ownTransaction = true,
         .gone = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActIds a = goldAct({{.net = 7, .debt = 50000}});
        const int parcelId = committedParcel({a.act});
        {
            // The act is taken out and the parcel saved first, since a parcel that holds acts
            // would be refused before any delete is tried.
            Parcel parcel(&cache, transaction.get());
            ASSERT_TRUE(parcel.load(parcelId, true));
            parcel.delActs({a.act});
            ASSERT_TRUE(parcel.save(true));
            transaction->start();
        }
        const QString before = parcelRows(parcelId);
        // The fault is switched on after the parcel has been emptied, so it can hit nothing but
        // the deletion itself.
        setFault(QStringLiteral("FAULT"), c.fault);
        const QString error = errorText([&] {
            Parcel::scDelete(parcelId, c.ownTransaction ? nullptr : transaction.get());
            // The commit stands inside the guarded call, so an error raised by it would be caught
            // and reported as well.
            if (!c.ownTransaction) commit();
        });
        setFault(QStringLiteral("FAULT"), QString());
        // An error is expected exactly when the parcel has to stay; a silent failure and a
        // needless error both break this check.
        EXPECT_EQ(error == QStringLiteral("<no error>"), c.gone) << error.toStdString();
        EXPECT_EQ(parcelRows(parcelId), c.gone ? QStringLiteral("||") : before);
        // The contract was put on sale again by the earlier save, so its state does not depend on
        // whether the deletion worked.
        EXPECT_EQ(stateOf(a.contract, nullptr), QStringLiteral("3,"));
    }
}

// ---- faults ---------------------------------------------------------------------------------------

TEST_F(ParcelTest, AFailedSaleRollsTheWholeParcelBack) {
    // The new parcel below takes 40 and moves the counter to 41 in its transaction; the last check
    // needs the 40 back.
    setCounter(40);
    const ActIds a = goldAct({{.net = 7, .debt = 50000}});
    const ActIds b = goldAct({{.net = 2, .debt = 20000}});
    const QString before = contractPicture(a.contract) + contractPicture(b.contract);
    auto parcel = newParcel();
    // The fault names the contract of the second act, so act a can be sold before the failure and
    // its sale has to be undone too.
    setFault(QStringLiteral("FAULT_SALES"), QString::number(b.contract));
    EXPECT_NE(errorText([&] { parcel->addActs({a.act, b.act}); }), QStringLiteral("<no error>"));
    // The error leaves the transaction open with part of the work done; cancelling is what rolls
    // it back.
    parcel->cancel();
    EXPECT_EQ(contractPicture(a.contract) + contractPicture(b.contract), before);
    EXPECT_EQ(parcelRows(parcel->id()), QStringLiteral("||"));
    // The acts' link to the parcel is checked apart, because parcelRows looks for the acts of this
    // one parcel id.
    EXPECT_EQ(
        tableRows(QStringLiteral("select count(*) from ACT where ID_PARCEL is not null and ID in (%1, %2)")
                      .arg(a.act)
                      .arg(b.act)),
        QStringLiteral("0"));
    EXPECT_EQ(counterIn(), QStringLiteral("40"));
}

TEST_F(ParcelTest, WithoutAnInstalledPickerChoosingActsRaisesAClearError) {
    // TearDown puts the earlier picker back, so emptying it here does not affect other tests.
    Parcel::setActPicker({});
    auto parcel = newParcel();
    EXPECT_TRUE(errorText([&] { parcel->addActsDlg(); }).contains(QStringLiteral("no act picker")));
    EXPECT_TRUE(errorText([&] { parcel->delActsDlg(); }).contains(QStringLiteral("no act picker")));
    // The error comes before the parcel's record is inserted, so the id is still the one of a new
    // parcel.
    EXPECT_EQ(parcel->id(), -1);
}

TEST_F(ParcelTest, ARemovedItemWhoseRowIsGoneStopsTheSave) {
    const ActIds a = goldAct({{.net = 7, .debt = 50000}});
    const int parcelId = committedParcel({a.act});
    Parcel parcel(&cache, transaction.get());
    ASSERT_TRUE(parcel.load(parcelId, true));
    // The row disappears after the parcel was loaded, as if someone else had removed it, so the
    // list in memory still holds an item the database no longer has.
    udb::execSql(QStringLiteral("delete from PARSEL_SUBJ_GOLD where ID_PARCEL = %1").arg(parcelId));
    EXPECT_TRUE(errorText([&] { parcel.delActs({a.act}); })
                    .startsWith(QStringLiteral(
                        "Не найден предмет залога\n\nFunc: ParcelSubjGold::getSubjsContracts()")));
    parcel.cancel();
    // The failed removal is rolled back, so the contract is still sold and not put on sale by
    // half.
    EXPECT_TRUE(stateOf(a.contract, nullptr).startsWith(QStringLiteral("2,")));
}

}  // namespace
