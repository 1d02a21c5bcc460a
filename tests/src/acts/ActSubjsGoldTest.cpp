// The item list of a precious-metal act: valued by net weight and price per gram, the assay picked
// from the price directory or typed, and the extra row each item keeps.

#include <gtest/gtest.h>

#include <QObject>
#include <QVariant>

#include "ActRows.h"
#include "kv_BookPick.h"
#include "platform/dialogs/Dialogs.h"
#include "u_Act.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using core::DateTime;
using core::Variant;

namespace {

// The tests work the item list through its dataset and a bound grid, then read the tables back.
// Contract items enter through addSubjFromContrs; a change to a weight or to the price per gram
// recalculates the net weight and the valuation; saveSubjs writes the rows on the fixture's
// transaction, which a test commits before it reloads them in a new list. Sums and prices are
// whole hundredths, weights are grams.
const DateTime kActDate = day(1, 4);

// The items grid of the act dialog as the list sees it.
struct ItemsGrid : grid::GridView {
    // The body runs after the member source is built, so the address given to the base is that of
    // a finished object.
    ItemsGrid() : GridView(grid::GridKind::Eh) { setDataSource(&source); }
    QString gridName() const override { return QStringLiteral("DBGridEh1"); }
    QString formName() const override { return QStringLiteral("TFActForm"); }
    grid::DataSource source;
};

// Lists made in a test hold pointers to cache, toSaleEdit and the transaction. All three belong to
// the fixture, so they outlive the lists, which are local to the test body.
class GoldItemsTest : public ActSuite {
protected:
    // The picker set by a test captures that test's locals by reference, and they are gone by now,
    // so it is dropped before anything else.
    void TearDown() override {
        ufb::setBookPicker({});
        ActSuite::TearDown();
    }
    // The contract is committed at once and its loan is the sum of the credits: two rings make
    // 180000.
    PledgeIds goldPledge(std::vector<Item> items) {
        return newPledge(world(), {.type = world().gold, .items = std::move(items)});
    }
    // The credit of 90000 is deliberately unlike the valuation: ring(10.0, 2.0) has 8.0 g net,
    // which at 15000 gives 120000. A list that took one for the other would fail.
    Item ring(double weight, double gems) {
        return {.name = QStringLiteral("Каблучка"),
                .depositSum = 90000,
                .count = 2,
                .weight = weight,
                .weightGem = gems,
                .tariff = world().tariff585,
                .probName = QStringLiteral("585"),
                .pricePerGram = 15000};
    }
    // With -1 the list starts empty; with an act's id its stored items are loaded before the list
    // is opened. The total's receiver is attached last, and the caller owns the list.
    std::unique_ptr<ActSubjs> newList(int actId = -1) {
        auto list = ActSubjs::scCreate(actId, world().gold, kActDate, &cache, transaction.get());
        if (actId != -1) list->loadFromDB();
        list->open();
        list->setTotalToSaleEdit(&toSaleEdit);
        return list;
    }
    static data::Field& f(ActSubjs& list, const char* name) {
        return list.getDataSet()->fieldByName(QString::fromLatin1(name));
    }
    // Changes the current row only, so a test with several items has to move the cursor first. The
    // new value takes effect at setValue, where a refusal is thrown as well, before post is
    // reached.
    static void set(ActSubjs& list, const char* name, const Variant& value) {
        data::Dataset& ds = *list.getDataSet();
        ds.edit();
        f(list, name).setValue(value);
        ds.post();
    }

    AccrualsCacher cache;
    // A bare object is enough to receive the total: the tests read its property "value", which is
    // in whole units, so 120000 hundredths arrive as 1200.00.
    QObject toSaleEdit;
};

TEST_F(GoldItemsTest, TheValuationIsNetWeightTimesPricePerGramRoundedHalfToEven) {
    struct Case {
        const char* name;
        qint64 price;
        double weight;
        qint64 expected;
    };
    // The two ties tell the rounding modes apart. 12345 * 0.5 = 6172.5 must go down to 6172, where
    // rounding half up would give 6173; 12345 * 0.7 = 8641.5 must go up to 8642, where cutting off
    // the fraction would give 8641.
    const Case cases[] = {
        {.name = "8.00 g at 150.00", .price = 15000, .weight = 8.0, .expected = 120000},
        {.name = "7.50 g at 150.00", .price = 15000, .weight = 7.5, .expected = 112500},
        {.name = "0.50 g at 123.45: 6172.5 hundredths to even",
         .price = 12345,
         .weight = 0.5,
         .expected = 6172},
        {.name = "0.70 g at 123.45: 8641.5 to even", .price = 12345, .weight = 0.7, .expected = 8642},
        {.name = "7.50 g at 1234.56", .price = 123456, .weight = 7.5, .expected = 925920},
        {.name = "2.25 g at 1234.56", .price = 123456, .weight = 2.25, .expected = 277776},
        {.name = "no weight", .price = 123456, .weight = 0, .expected = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(goldValuation(c.price, c.weight), c.expected);
    }
}

TEST_F(GoldItemsTest, AnAddedItemIsValuedByItsNetWeightAndFollowsItsWeights) {
    const PledgeIds p = goldPledge({ring(10.0, 2.0)});
    auto list = newList();
    // scCreate chooses the class by the pledge type, and GOLD must yield the list with the weight
    // and assay columns.
    ASSERT_NE(dynamic_cast<ActSubjsGold*>(list.get()), nullptr);
    list->addSubjFromContrs({p.contract});
    struct Expected {
        const char* field;
        Variant value;
    };
    // The act's own columns start as a copy of the contract's, which stay beside them under the
    // _CONTR names. WEIGHT is 10.0 - 2.0 = 8.0, and TO_SALE_SUM is 8.0 * 15000 = 120000.
    const Expected added[] = {
        {"WEIGHT_ALL", 10.0},
        {"WEIGHT_GEM", 2.0},
        {"WEIGHT", 8.0},
        {"TO_SALE_SUM", 120000},
        {"PRICE_PER_GRAM", 15000},
        {"PROBE_NAME", QStringLiteral("585")},
        {"ID_PROBE", world().tariff585},
        {"QUANTITY", 2},
        {"QUANTITY_CONTR", 2},
        {"WEIGHT_ALL_CONTR", 10.0},
        {"WEIGHT_GEM_CONTR", 2.0},
        {"WEIGHT_CONTR", 8.0},
        {"PROB_NAME_CONTR", QStringLiteral("585")},
        {"PRICE_PER_GRAM_CONTR", 15000},
        {"PRICE_PER_GRAM_C", 150.0},
        {"NAME", QStringLiteral("Каблучка")},
    };
    for (const Expected& e : added) {
        SCOPED_TRACE(e.field);
        // Compared as text, so that an integer and a floating-point value of the same number count
        // as equal.
        EXPECT_EQ(f(*list, e.field).value().toText(), e.value.toText());
    }
    // The debt shares are the contract's; the valuation is not taken from them.
    const AccrualsCacher::DebtCacheData share =
        AccrualsCacher::scGetDebtSubj(nullptr, kActDate, p.contract, p.items[0]);
    EXPECT_EQ(f(*list, "DEB_SUM").asInteger(), share.base);
    EXPECT_EQ(f(*list, "PROC").asInteger(), share.perc);
    EXPECT_DOUBLE_EQ(toSaleEdit.property("value").toDouble(), 1200.00);

    set(*list, "WEIGHT_ALL", 9.5);
    // Only the total weight was set: the net weight follows as 9.5 - 2.0 = 7.5, the valuation as
    // 7.5 * 15000 = 112500, and the total shown outside the list follows too.
    EXPECT_DOUBLE_EQ(f(*list, "WEIGHT").asFloat(), 7.5);
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 112500);
    EXPECT_DOUBLE_EQ(toSaleEdit.property("value").toDouble(), 1125.00);

    // Neither the pieces nor the assay's name change a sum.
    set(*list, "QUANTITY", 5);
    set(*list, "PROBE_NAME", QStringLiteral("583"));
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 112500);
    EXPECT_EQ(f(*list, "DEB_SUM").asInteger(), share.base);

    set(*list, "PRICE_PER_GRAM", 12345);
    set(*list, "WEIGHT_ALL", 2.5);
    set(*list, "WEIGHT_GEM", 2.0);
    // The net weight is now 2.5 - 2.0 = 0.5 and 0.5 * 12345 = 6172.5, so the tie to even also
    // holds when the sum comes through the fields. Each step in between has to be valid by itself,
    // since a total weight below the gems would be refused.
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 6172);
    EXPECT_DOUBLE_EQ(toSaleEdit.property("value").toDouble(), 61.72);
}

// A contract's item whose count an earlier build stored below zero is added to the act as stored: the act
// reads the contract's items as they are.
TEST_F(GoldItemsTest, AnItemCountBelowZeroIsAddedAsStored) {
    Item item = ring(10.0, 2.0);
    item.count = -1;
    const PledgeIds p = goldPledge({item});
    auto list = newList();
    list->addSubjFromContrs({p.contract});
    ASSERT_EQ(list->getDataSet()->recordCount(), 1);
    EXPECT_EQ(f(*list, "QUANTITY_CONTR").asInteger(), -1);
    // The valuation is still 8.0 * 15000: the count takes no part in it, so -1 does not turn its
    // sign.
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 120000);
}

TEST_F(GoldItemsTest, TheColumnsComeInTheirOrderAndOnlyTheActsValuesAreEditable) {
    auto list = newList();
    QStringList names;
    QStringList editable;
    // Field, width and title go into one string per column, so that a single comparison catches a
    // change in any of them as well as in the order.
    for (const grid::Column& c : list->columnsEh()) {
        names << c.fieldName + u':' + QString::number(c.width) + u':' + c.title;
        if (!c.readOnly) editable << c.fieldName;
    }
    EXPECT_EQ(
        names.join(u' '),
        QStringLiteral(
            "CONTRACT_NUM:40:№ дог CONTRACT_DATE:60:Дата CLIENT_NAME:80:ФИО клиента NAME:80:Предмет залога "
            "TO_SALE_DATE:70:на реализ. QUANTITY:60:Акт|Кол-во PROBE_NAME:60:Акт|Проба "
            "PRICE_PER_GRAM:60:Акт|Цена за 1 г WEIGHT_ALL:60:Акт|Общий вес WEIGHT_GEM:60:Акт|вес б/ц "
            "WEIGHT:60:Акт|лигатурн. вес TO_SALE_SUM:80:Акт|Оценка QUANTITY_CONTR:80:По договору|Кол-во "
            "PROB_NAME_CONTR:60:По договору|Проба PRICE_PER_GRAM_CONTR:60:По договору|Цена за 1 г "
            "WEIGHT_ALL_CONTR:60:По договору|Общий вес WEIGHT_GEM_CONTR:60:По договору|вес б/ц "
            "WEIGHT_CONTR:60:По договору|лигатурн. вес PRICE:80:По договору|Оценка "
            "DEB_SUM:80:Задолженность|Ссуда PROC:60:Задолженность|% STOR:60:Задолженность|Хранение "
            "PENALTY:60:Задолженность|Пеня PROC_PENALTY:60:Задолженность|Итого начисления"));
    EXPECT_EQ(list->columnsEh().size(), 24u);
    // WEIGHT and TO_SALE_SUM are missing here because the precious-metal list calculates them from
    // the weights and the price. In the plain list below there is nothing to calculate from, so
    // TO_SALE_SUM is typed.
    EXPECT_EQ(editable.join(u' '),
              QStringLiteral("TO_SALE_DATE QUANTITY PROBE_NAME PRICE_PER_GRAM WEIGHT_ALL WEIGHT_GEM"));
    // Index 6 is PROBE_NAME, counting from zero in the order above; its button opens the price
    // directory.
    EXPECT_TRUE(list->columnsEh()[6].editButton);

    // The plain list: its twelve columns, the valuation editable.
    auto plain = ActSubjs::scCreate(-1, world().tech, kActDate, &cache, transaction.get());
    QStringList plainEditable;
    for (const grid::Column& c : plain->columnsEh())
        if (!c.readOnly) plainEditable << c.fieldName;
    EXPECT_EQ(plain->columnsEh().size(), 12u);
    EXPECT_EQ(plainEditable.join(u' '), QStringLiteral("TO_SALE_DATE TO_SALE_SUM"));
    EXPECT_EQ(plain->columnsEh()[4].title, QStringLiteral("Оценка (по договору)"));
    EXPECT_EQ(plain->columnsEh()[11].title, QStringLiteral("Задолженность|Итого начисления"));
}

TEST_F(GoldItemsTest, SavedItemsKeepTheNetWeightAndReloadTheirTotalWeight) {
    const PledgeIds p = goldPledge({ring(10.0, 2.0), ring(3.0, 0.75)});
    // The act row has to exist first, because the items are saved under its id.
    const int act = newActRow(world(), world().gold, kActDate);
    {
        // The list lives in a block of its own, so the checks that follow rely on what was stored
        // and not on rows still in memory.
        auto list = newList();
        list->addSubjFromContrs({p.contract});
        // The edit is meant for the first ring, and set changes whichever row is current.
        list->getDataSet()->first();
        set(*list, "WEIGHT_ALL", 9.5);
        list->saveSubjs(act);
        commit();
    }
    // The stored WEIGHT is the net one: 9.5 - 2.0 = 7.5 and 3.0 - 0.75 = 2.25. At 15000 a gram
    // they give 112500 and 33750.
    EXPECT_EQ(
        tableRows(
            QStringLiteral("select g.ID_PROBE, g.PROBE_NAME, g.PRICE_PER_GRAM, g.QUANTITY, g.WEIGHT, "
                           "g.WEIGHT_GEM, a.TO_SALE_SUM from ACT_SUBJ a join ACT_SUBJ_GOLD g on g.ID = a.ID "
                           "where a.ID_ACT = %1 order by a.ID")
                .arg(act)),
        QStringLiteral("%1,585,15000,2,7.5,2,112500;%1,585,15000,2,2.25,0.75,33750").arg(world().tariff585));
    // The contract gets one TOSALE row for both of its items: 112500 + 33750 = 146250.
    EXPECT_EQ(
        scalar(QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(p.contract))
            .toInt(),
        146250);

    auto reloaded = newList(act);
    data::Dataset& ds = *reloaded->getDataSet();
    ASSERT_EQ(ds.recordCount(), 2);
    ds.first();
    // The total weight is put together again on loading, 7.5 + 2.0 = 9.5, while the contract's
    // column still shows the 10.0 it was pledged with.
    EXPECT_DOUBLE_EQ(f(*reloaded, "WEIGHT_ALL").asFloat(), 9.5);
    EXPECT_DOUBLE_EQ(f(*reloaded, "WEIGHT").asFloat(), 7.5);
    EXPECT_DOUBLE_EQ(f(*reloaded, "WEIGHT_ALL_CONTR").asFloat(), 10.0);
    EXPECT_EQ(f(*reloaded, "TO_SALE_SUM").asInteger(), 112500);
    // The accruals total adds interest, storage and penalty and leaves out the loan itself, which
    // has its own column DEB_SUM.
    EXPECT_EQ(f(*reloaded, "PROC_PENALTY").asInteger(), f(*reloaded, "PROC").asInteger() +
                                                            f(*reloaded, "STOR").asInteger() +
                                                            f(*reloaded, "PENALTY").asInteger());
    EXPECT_EQ(f(*reloaded, "CLIENT_NAME").asString(), QStringLiteral("Шевченко Тарас Григорович"));
    ds.next();
    EXPECT_DOUBLE_EQ(f(*reloaded, "WEIGHT_ALL").asFloat(), 3.0);

    // Taken out and saved: the items' rows go, the extra rows with them. The extra rows are counted
    // by the items' ids, not through the items, which no longer lead to them.
    const QString ids =
        tableRows(QStringLiteral("select ID from ACT_SUBJ where ID_ACT = %1").arg(act)).replace(u';', u',');
    // tableRows parts rows with ";", which becomes "," here so that the ids can stand in the IN
    // list. They are read while the items still exist.
    const QString goldRows =
        QStringLiteral("select count(*) as V from ACT_SUBJ_GOLD where ID in (%1)").arg(ids);
    // Two rows now make the zero at the end a proof of deletion; a query that never matched would
    // also give zero.
    ASSERT_EQ(scalar(goldRows).toInt(), 2);
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    // Taking an item out asks for confirmation, and the script answers it.
    dialogs.answers = {ui::ModalResult::Yes};
    ds.first();
    // The call returns the contract's id and takes out the whole contract: after this single call
    // and the save, the extra rows of both rings are gone.
    ASSERT_EQ(reloaded->delCurSubjFromList(), p.contract);
    reloaded->saveSubjs(act);
    commit();
    // The contract is open again with state 0 and no close date; the three empty parts after it
    // mean no TOSALE, SALES or act item rows.
    EXPECT_EQ(contractPicture(p.contract), QStringLiteral("0,|||"));
    EXPECT_EQ(scalar(goldRows).toInt(), 0);
}

TEST_F(GoldItemsTest, TheAssayButtonPicksFromThePriceListOnlyInTheAssayCellOfAnEditableGrid) {
    // The net weight is 10.0 - 2.5 = 7.5, which gives 112500 at the first tariff and 925920 at the
    // second, so the sum shows which price is in force.
    const PledgeIds p = goldPledge({ring(10.0, 2.5)});
    auto list = newList();
    list->addSubjFromContrs({p.contract});
    ItemsGrid grid;
    list->bindGridEh(&grid);
    auto* gold = dynamic_cast<ActSubjsGold*>(list.get());
    ASSERT_NE(gold, nullptr);
    GoldTarifs tariffs;
    setGlobalGoldTarifs(&tariffs);
    // Declared after tariffs, so it runs before tariffs is destroyed, also when an assertion
    // leaves the test early. Without it the global pointer would be left pointing at a dead local.
    const auto resetTariffs = qScopeGuard([] { setGlobalGoldTarifs(nullptr); });
    int asked = 0;
    Variant answer = world().tariff750;
    // The picker hands back nothing but an id, so the assay's name and price have to come from the
    // directory. It also checks that the choice opens on the tariff the row has now.
    ufb::setBookPicker([&](const ufb::BookPick& pick) -> ufb::PickedRow {
        ++asked;
        EXPECT_EQ(pick.caption, QStringLiteral("Справочник цен на драг. металлы"));
        EXPECT_EQ(pick.storageKey, QStringLiteral("ActSubjsGold::ehGridEditButtonClick"));
        EXPECT_EQ(pick.keyValue.toInt(), world().tariff585);
        return std::map<QString, Variant>{{QStringLiteral("ID"), answer}};
    });

    struct Case {
        const char* name;
        const char* field;
        bool readOnly;
        int asked;
    };
    // Each case breaks one condition and keeps the other, so neither the column check nor the
    // read-only check can hide behind its neighbour.
    const Case idle[] = {
        {.name = "another column", .field = "WEIGHT_ALL", .readOnly = false, .asked = 0},
        {.name = "a read-only grid", .field = "PROBE_NAME", .readOnly = true, .asked = 0},
    };
    for (const Case& c : idle) {
        SCOPED_TRACE(c.name);
        grid.setReadOnly(c.readOnly);
        grid.setSelectedField(QString::fromLatin1(c.field));
        grid.editButtonClicked();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(f(*list, "ID_PROBE").asInteger(), world().tariff585);
        EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 112500);
    }

    grid.setReadOnly(false);
    grid.setSelectedField(QStringLiteral("PROBE_NAME"));
    grid.editButtonClicked();
    EXPECT_EQ(asked, 1);
    // The handler has posted the row itself; no edit is left open for the user to finish.
    EXPECT_EQ(list->getDataSet()->state(), data::DatasetState::Browse);
    EXPECT_EQ(f(*list, "ID_PROBE").asInteger(), world().tariff750);
    EXPECT_EQ(f(*list, "PROBE_NAME").asString(), QStringLiteral("750"));
    EXPECT_EQ(f(*list, "PRICE_PER_GRAM").asInteger(), 123456);
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 925920);  // 7.50 g at 1234.56

    // A tariff deleted meanwhile: the directory's error with the id, and the row as it was.
    answer = 987654;
    // A new picker is needed because the first one expects the old tariff as the key, while the
    // row now holds the second.
    ufb::setBookPicker([&](const ufb::BookPick&) -> ufb::PickedRow {
        return std::map<QString, Variant>{{QStringLiteral("ID"), answer}};
    });
    try {
        grid.editButtonClicked();
        ADD_FAILURE() << "no error";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Невозможно загрузить данные по записи из справочника цен на драг.металлы id=987654"));
    }
    // The failed load must not leave a half-made change: the tariff picked before and its sum are
    // both still there.
    EXPECT_EQ(f(*list, "ID_PROBE").asInteger(), world().tariff750);
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 925920);
}

TEST_F(GoldItemsTest, AKeyInTheAssayCellMakesItTypedAndPaintsItRedAndBold) {
    const PledgeIds stored = goldPledge({ring(4.0, 0)});
    const PledgeIds added = goldPledge({ring(10.0, 2.0)});
    const int act = newActRow(world(), world().gold, kActDate);
    {
        auto list = newList();
        list->addSubjFromContrs({stored.contract});
        list->saveSubjs(act);
        commit();
    }
    // Row 0 is the item loaded from the act and row 1 the one added now, which is the order the
    // style checks count on.
    auto list = newList(act);
    list->addSubjFromContrs({added.contract});
    ItemsGrid grid;
    list->bindGridEh(&grid);
    // Asks the grid for the style of one cell. A field name that matches no column gives back an
    // untouched style, so a misspelt name would let the negative checks pass.
    const auto style = [&](int row, const char* field) {
        grid::CellStyle s;
        for (const grid::Column& c : grid.columns())
            if (c.fieldName == QLatin1String(field)) grid.onCellStyle(row, c, s);
        return s;
    };
    // Rows of the contract just added are white, the act's others grey; read-only cells grey text.
    EXPECT_EQ(style(0, "NAME").background, 0xE3E3E3u);
    EXPECT_EQ(style(1, "NAME").background, 0xFFFFFFu);
    EXPECT_EQ(style(1, "NAME").text, 0x808080u);
    EXPECT_FALSE(style(1, "WEIGHT_ALL").text.has_value());
    EXPECT_FALSE(style(1, "PROBE_NAME").bold);

    data::Dataset& ds = *list->getDataSet();
    // Keys act on the current row, so the cursor goes to the item just added.
    ds.last();
    grid.setSelectedField(QStringLiteral("WEIGHT_ALL"));
    grid.keyPressed(u'7');
    // A key in a different column must leave the link to the tariff alone.
    EXPECT_FALSE(f(*list, "ID_PROBE").isNull());
    grid.setSelectedField(QStringLiteral("PROBE_NAME"));
    grid.keyPressed(u'9');
    // Typing parts the item from the price directory by clearing ID_PROBE, and that null is what
    // marks the assay as typed. The price per gram stays, so the valuation is still 8.0 * 15000 =
    // 120000.
    EXPECT_TRUE(f(*list, "ID_PROBE").isNull());
    EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 120000);
    const grid::CellStyle typed = style(1, "PROBE_NAME");
    EXPECT_EQ(typed.text, 0xFF0000u);
    EXPECT_TRUE(typed.bold);
    // The mark belongs to one cell: neither the same column in the other row nor another column in
    // this row takes it.
    EXPECT_FALSE(style(0, "PROBE_NAME").bold);
    EXPECT_FALSE(style(1, "PRICE_PER_GRAM").bold);

    list->saveSubjs(act);
    commit();
    // A null ID_PROBE reads as an empty cell before the comma. The name is still 585, because the
    // key press alone did not rewrite it.
    EXPECT_EQ(
        tableRows(QStringLiteral(
                      "select g.ID_PROBE, g.PROBE_NAME from ACT_SUBJ a join ACT_SUBJ_GOLD g on g.ID = a.ID "
                      "where a.ID_CONTRACT = %1")
                      .arg(added.contract)),
        QStringLiteral(",585"));
}

// A slipped decimal point or gems heavier than the item are refused at the field with a message: the
// field keeps its value before the change, and no sale price is ever wrapped or below zero, as the
// list shows it or as it is stored.
TEST_F(GoldItemsTest, AWeightOrPriceGivingAValuationOutOfRangeIsRefusedAtItsField) {
    struct Case {
        const char* name;
        const char* field;
        Variant value;
        const char* message;
    };
    // The limit is 2147483647 hundredths. 200002.0 - 2.0 = 200000 g at 15000 makes 3000000000, and
    // 8.0 g at 1000000000 makes 8000000000, both beyond it. The weight cases give a net weight of
    // 10.0 - 12.0 = -2.0 and 1.0 - 2.0 = -1.0.
    const Case cases[] = {
        {.name = "200,000 g at 150.00", .field = "WEIGHT_ALL", .value = 200002.0, .message = "21 474 836,47"},
        {.name = "a price of 10,000,000.00 a gram",
         .field = "PRICE_PER_GRAM",
         .value = 1000000000,
         .message = "21 474 836,47"},
        {.name = "gems heavier than the item",
         .field = "WEIGHT_GEM",
         .value = 12.0,
         .message = "лигатурный вес"},
        {.name = "a total weight below the gems",
         .field = "WEIGHT_ALL",
         .value = 1.0,
         .message = "лигатурный вес"},
        {.name = "a price below zero", .field = "PRICE_PER_GRAM", .value = -100, .message = "Цена за 1 г"},
    };
    const PledgeIds p = goldPledge({ring(10.0, 2.0)});
    auto list = newList();
    list->addSubjFromContrs({p.contract});
    const int act = newActRow(world(), world().gold, kActDate);
    // Saved once before the refusals and again after them, so the final query also shows that the
    // second save kept a single row with the good values.
    list->saveSubjs(act);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Dataset& ds = *list->getDataSet();
        ds.first();
        const Variant before = f(*list, c.field).value();
        ds.edit();
        try {
            // The refusal has to come from setValue itself; reaching the next line means that the
            // bad value got into the row.
            f(*list, c.field).setValue(c.value);
            ADD_FAILURE() << "accepted";
        } catch (const core::Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        // A refused price cancels the row's edit; a refused weight leaves it open with the weight before.
        if (ds.state() != data::DatasetState::Browse) ds.post();
        // Checked after every case, because the cases share one row and the next one counts on
        // 10.0 g, 2.0 g of gems and 15000 a gram.
        EXPECT_EQ(f(*list, c.field).value().toText(), before.toText());
        EXPECT_DOUBLE_EQ(f(*list, "WEIGHT").asFloat(), 8.0);
        EXPECT_EQ(f(*list, "TO_SALE_SUM").asInteger(), 120000);
    }
    list->saveSubjs(act);
    commit();
    EXPECT_EQ(
        tableRows(QStringLiteral("select a.TO_SALE_SUM, g.WEIGHT, g.PRICE_PER_GRAM from ACT_SUBJ a join "
                                 "ACT_SUBJ_GOLD g on g.ID = a.ID where a.ID_ACT = %1")
                      .arg(act)),
        QStringLiteral("120000,8,15000"));
    // The largest valuation a sale price holds passes; one hundredth more does not.
    EXPECT_THROW(ActSubjsGold::checkedValuation(15000, 200000.0), core::Exception);
    // At this price a hundredth of a gram is worth 150 hundredths. 143165.57 g gives 2147483550,
    // which is 97 below the limit of 2147483647, so the next step to 2147483700 goes over it.
    EXPECT_EQ(ActSubjsGold::checkedValuation(15000, 143165.57), 2147483550);
    EXPECT_THROW(ActSubjsGold::checkedValuation(15000, 143165.58), core::Exception);
}

}  // namespace
