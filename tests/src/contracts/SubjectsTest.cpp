/*
 * Runs a contract's item lists, plain and precious metal, against the test database, from their
 * columns and arithmetic to the rows they store. A test usually makes a list with newList(), fills
 * it through add() or addGold(), which post a row as a user would, and reads the current row back
 * through f(). Sums derived from weights, cell colours and the tariff pick need an ItemsGrid bound
 * to the list first, so binding comes before adding rows. Money is in integer hundredths in the
 * rows, but in whole units as a double in the totals and in the credit to spread.
 */
#include <gtest/gtest.h>

#include "ContractRows.h"
#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "kv_BookPick.h"
#include "kv_FbDbIni.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/ErrorText.h"
#include "u_ContractPrmsFiller.h"
#include "u_contractSubjects.h"

using core::Variant;
using namespace contracttest;
using namespace TolvLogic;

namespace {

using tolvtest::errorText;

// The items grid of the contract editor as the list sees it.
struct ItemsGrid : grid::GridView {
    // The Eh kind is a condition of binding: a list refuses a Plain grid, as
    // TheListNeedsASortMarkerGrid shows. The source is a member, so its address is handed over in
    // the constructor's body, once it has been built.
    ItemsGrid() : GridView(grid::GridKind::Eh) { setDataSource(&source); }
    QString gridName() const override { return QStringLiteral("gr_Subjects"); }
    QString formName() const override { return QStringLiteral("TFContractEdit"); }
    grid::DataSource source;
};

// An unset price or credit leaves its column null, which differs from storing 0: checkRequired()
// turns the null credit into 0. Sums are hundredths, so 10000 is 100.00.
struct Item {
    QString name;
    int count = 1;
    std::optional<int> price;
    std::optional<int> credit;
};

// Carries no valuation or credit, because a list bound to a grid derives both from these values.
// The weight is gross: the weight of the stones is taken off before multiplying by the prices per
// gram.
struct GoldItem {
    QString name;
    QString prob;
    int pricePerGram = 0;
    int depositPerGram = 0;
    double weight = 0;
    double weightGem = 0;
};

class SubjectsTest : public ContractSuite {
protected:
    void SetUp() override {
        gold = TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"));
        tech = TDepositTypes::scGetIdByCode(QStringLiteral("TECH"));
    }
    // The picker, the tariff list and the rounding setting outlive a test. The pick test's picker
    // captures locals by reference and its tariff list is a local too, so both are dropped here,
    // where a failed ASSERT cannot skip the reset.
    void TearDown() override {
        ufb::setBookPicker({});
        setGlobalGoldTarifs(nullptr);
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("AutoPerc_RoundSubjCredit"), false);
        ContractSuite::TearDown();
    }

    static data::Dataset& rows(ContractSubjects& list) { return *list.getDataSet(); }
    // Reads the row the list stands on, so the caller positions the list first; after add() or
    // addGold() that is the row just posted.
    static data::Field& f(ContractSubjects& list, const char* name) {
        return rows(list).fieldByName(QString::fromLatin1(name));
    }
    // The order matters: setting NAME can fill ITEMS_COUNT from the standard names, so the count
    // is written after it and the test's own number wins. Price and credit are touched when given,
    // otherwise they stay null.
    static void add(ContractSubjects& list, const Item& item) {
        data::Dataset& ds = rows(list);
        ds.append();
        ds.fieldByName(QStringLiteral("NAME")).setValue(item.name);
        ds.fieldByName(QStringLiteral("ITEMS_COUNT")).setValue(item.count);
        if (item.price) ds.fieldByName(QStringLiteral("PRICE")).setValue(*item.price);
        if (item.credit) ds.fieldByName(QStringLiteral("DEPOSIT_SUM")).setValue(*item.credit);
        ds.post();
    }
    // PRICE and DEPOSIT_SUM are left alone on purpose. With a grid bound they come out of the
    // weights and prices per gram; without one PRICE stays null, which is enough for tests of
    // descriptions and saving.
    static void addGold(ContractSubjects& list, const GoldItem& item) {
        data::Dataset& ds = rows(list);
        ds.append();
        ds.fieldByName(QStringLiteral("NAME")).setValue(item.name);
        ds.fieldByName(QStringLiteral("ITEMS_COUNT")).setValue(1);
        ds.fieldByName(QStringLiteral("PROB_NAME")).setValue(item.prob);
        ds.fieldByName(QStringLiteral("PRICE_PER_GRAM")).setValue(item.pricePerGram);
        ds.fieldByName(QStringLiteral("DEPOSIT_PER_GRAM")).setValue(item.depositPerGram);
        ds.fieldByName(QStringLiteral("WEIGHT")).setValue(item.weight);
        ds.fieldByName(QStringLiteral("WEIGHT_GEM")).setValue(item.weightGem);
        ds.post();
    }
    // The contract id -1 stands for no stored contract, the same value a new contract's own list
    // reports. The list is opened here because rows can be appended only to an open dataset.
    std::unique_ptr<ContractSubjects> newList(int type, int contractId = -1) {
        auto list = ContractSubjects::scCreateForType(contractId, type);
        list->open();
        return list;
    }
    // Walks the list to its end and leaves it there, so a test that checks the current row has to
    // do so before calling this.
    static std::vector<int> credits(ContractSubjects& list) {
        std::vector<int> out;
        data::Dataset& ds = rows(list);
        for (ds.first(); !ds.eof(); ds.next())
            out.push_back(ds.fieldByName(QStringLiteral("DEPOSIT_SUM")).asInteger());
        return out;
    }
    int gold = 0;
    int tech = 0;
};

TEST_F(SubjectsTest, TheListFollowsThePledgeType) {
    auto plain = ContractSubjects::scCreateForType(-1, tech);
    auto metal = ContractSubjects::scCreateForType(-1, gold);
    EXPECT_EQ(dynamic_cast<ContractSubjectsGold*>(plain.get()), nullptr);
    ASSERT_NE(dynamic_cast<ContractSubjectsGold*>(metal.get()), nullptr);
    // A type of 0 still gives a list, and the plain one: five fields are too few for the precious
    // metal list, which shows nine columns and hides two more fields.
    EXPECT_EQ(ContractSubjects::scCreateForType(-1, 0)->getDataSet()->fieldCount(), 5);

    const auto names = [](ContractSubjects& list) {
        QStringList out;
        for (const grid::Column& c : list.columnsEh())
            out << QStringLiteral("%1:%2:%3").arg(c.fieldName).arg(c.width).arg(c.title);
        return out.join(u' ');
    };
    EXPECT_EQ(names(*plain), QStringLiteral("NAME:170:Залог ITEMS_COUNT:60:Предметов PRICE:85:Оценочн.стоим "
                                            "DEPOSIT_SUM:85:Кредит"));
    EXPECT_EQ(names(*metal),
              QStringLiteral("NAME:170:Залог ITEMS_COUNT:50:Предметов PROB_NAME:65:Проба "
                             "PRICE_PER_GRAM:65:Оценка 1г DEPOSIT_PER_GRAM:65:Выдача 1г WEIGHT:65:Вес "
                             "WEIGHT_GEM:65:Вес вставки PRICE:85:Оценочн.стоим DEPOSIT_SUM:85:Кредит"));
    const auto& cols = metal->columnsEh();
    // The indices follow the order just compared: 2 is PROB_NAME, whose button opens the price
    // list, 7 is PRICE, closed to typing because it is derived, and 8 is DEPOSIT_SUM. A column
    // inserted before them shifts all three.
    EXPECT_TRUE(cols[2].editButton);
    EXPECT_TRUE(cols[7].readOnly);
    EXPECT_TRUE(cols[8].bold);
    for (const grid::Column& c : cols) EXPECT_FALSE(c.titleButton) << c.fieldName.toStdString();
    EXPECT_FALSE(f(*metal, "ID").visible());
    EXPECT_FALSE(f(*metal, "ID_PROB").visible());
}

TEST_F(SubjectsTest, SpreadingACreditFollowsTheValuations) {
    struct Case {
        std::vector<int> prices;
        double credit;
        std::vector<int> expected;
    };
    // Prices and expected shares are hundredths, the credit is whole units. For the first case
    // 10000 * 10000 / 60000 = 1666.67 gives 1667, the second row gets 3333, and the last takes
    // 10000 - 1667 - 3333 = 5000. Giving the remainder to the last row keeps the sum equal to the
    // credit whatever the rounding did: 0.02 over four equal rows is half a hundredth each,
    // rounded to 0, and the last row gets both hundredths.
    const std::vector<Case> cases = {
        {{10000, 20000, 30000}, 100.00, {1667, 3333, 5000}},  // the last row takes the remainder
        {{0, 0, 0}, 100.00, {0, 0, 10000}},                   // nothing to share by: all on the last row
        {{50000}, 123.45, {12345}},
        {{100, 100, 100, 100}, 0.02, {0, 0, 0, 2}},  // halves go to the even neighbour
        {{100, 300}, 0.06, {2, 4}},                  // 1.5 hundredths round to 2
        {{10000, 10000}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        auto list = newList(tech);
        for (int price : c.prices) add(*list, {.name = QStringLiteral("Річ"), .price = price});
        int changed = 0;
        // Hooked up after the rows are in, since adding them notifies as well and would spoil the
        // count.
        list->onChanged = [&] { ++changed; };
        list->spreadDepositSum(c.credit);
        EXPECT_EQ(credits(*list), c.expected) << c.credit;
        EXPECT_EQ(changed, 0) << "no change notification while spreading";
    }
}

TEST_F(SubjectsTest, SpreadingKeepsThePosition) {
    auto list = newList(tech);
    for (int price : {10000, 20000, 30000}) add(*list, {.name = QStringLiteral("Річ"), .price = price});
    rows(*list).setRecNo(2);
    list->spreadDepositSum(60.0);
    // Checked before credits(), which moves the list itself. The spreading has to visit all the
    // rows to write their shares, so it must return to the row the user was on.
    EXPECT_EQ(rows(*list).recNo(), 2);
    EXPECT_EQ(credits(*list), (std::vector<int>{1000, 2000, 3000}));
}

TEST_F(SubjectsTest, TotalsAndTheProposedCredit) {
    // Proposes half of a valuation given in hundredths. An odd valuation such as 10001 yields
    // 5000.5, which shows that each row's proposal is rounded before it is added to the total.
    struct HalfFiller : ContractPrmsFiller {
        void fill(ContractPrms&) override {}
        double calcSubjCredit(int valuation) const override { return valuation / 2.0; }
    } filler;
    auto list = newList(tech);
    add(*list, {.name = QStringLiteral("Телефон"), .count = 2, .price = 10001, .credit = 5000});
    add(*list, {.name = QStringLiteral("Ноутбук"), .count = 1, .price = 30000, .credit = 20000});
    const SubjectsTotals plain = ContractSubjects::calcTotals(*list, nullptr);
    // A row's price covers the whole row and is not multiplied by its piece count: 10001 + 30000
    // hundredths make 400.01 although the first row holds two pieces. The count goes into
    // itemsCount alone, and with no filler the proposed credit is 0.
    EXPECT_DOUBLE_EQ(plain.price, 400.01);
    EXPECT_DOUBLE_EQ(plain.depositSum, 250.00);
    EXPECT_DOUBLE_EQ(plain.proposedCredit, 0);
    EXPECT_EQ(plain.itemsCount, 3);
    // 5000.5 hundredths round to the even 5000.
    EXPECT_DOUBLE_EQ(ContractSubjects::calcTotals(*list, &filler).proposedCredit, 50.00 + 150.00);
    EXPECT_EQ(list->getItemsCount(), 3);
    EXPECT_EQ(list->getDescription(), QStringLiteral("Телефон; Ноутбук"));
    rows(*list).first();
    // Works on the current row, hence the move to the first: 1.5 percent of its credit of 50.00 is
    // 0.75, while the second row's 200.00 would give 3.00.
    EXPECT_DOUBLE_EQ(list->calcRowPercent(1.5), 0.75);
}

TEST_F(SubjectsTest, PreciousMetalValuationFromWeightsAndPricesPerGram) {
    struct Case {
        double weight, gem;
        int pricePerGram, depositPerGram;
        bool roundCredit;
        int price, credit;
    };
    // Price and credit are the net weight times their price per gram: (5.25 - 0.25) * 100000 =
    // 500000 and 5 * 70000 = 350000. A half goes to the even neighbour. The rounding setting acts
    // on the credit alone: 18518 becomes 18500 while the valuation beside it stays 18518.
    const std::vector<Case> cases = {
        {5.25, 0.25, 100000, 70000, false, 500000, 350000},
        {1.5, 0, 12345, 12345, false, 18518, 18518},  // 18517.5 rounds to the even 18518
        {1.5, 0, 12345, 12345, true, 18518, 18500},   // then to whole currency units
        {2.5, 0, 100, 101, false, 250, 252},          // 252.5 rounds to the even 252
        {1.0, 3.0, 1000, 700, false, -2000, -1400},   // stones above the gross weight: not refused
        {1.1, 0, 5, 5, false, 6, 6},                  // 5.5 hundredths, exactly, to the even 6
    };
    for (const Case& c : cases) {
        // Written for each case, including false, so that the one case that turns rounding on does
        // not affect those after it.
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("AutoPerc_RoundSubjCredit"),
                        c.roundCredit);
        auto list = newList(gold);
        ItemsGrid grid;
        list->bindGridEh(&grid);
        int changed = 0;
        list->onChanged = [&] { ++changed; };
        addGold(*list, {QStringLiteral("Кольцо"), QStringLiteral("585"), c.pricePerGram, c.depositPerGram,
                        c.weight, c.gem});
        EXPECT_EQ(f(*list, "PRICE").asInteger(), c.price) << c.weight << " " << c.pricePerGram;
        EXPECT_EQ(f(*list, "DEPOSIT_SUM").asInteger(), c.credit) << c.weight << " " << c.depositPerGram;
        // Filling one row sets several fields, so the exact number of notifications is left open;
        // what counts is that the editor hears of the change at least once.
        EXPECT_GE(changed, 1);
    }
    // Without the editor's grid nothing is derived.
    auto unbound = newList(gold);
    addGold(*unbound, {QStringLiteral("Кольцо"), QStringLiteral("585"), 100000, 70000, 5.25, 0.25});
    EXPECT_TRUE(f(*unbound, "PRICE").isNull());
}

TEST_F(SubjectsTest, PreciousMetalDescription) {
    auto list = newList(gold);
    // The description shows the assay and the net weight with two decimals: 3.75 gross less 0.25
    // of stones is 3.50, and a whole 10 is written as 10.00.
    addGold(*list, {QStringLiteral("Кольцо"), QStringLiteral("585"), 1, 1, 3.75, 0.25});
    addGold(*list, {QStringLiteral("Цепь"), QStringLiteral("750"), 1, 1, 10.0, 0});
    EXPECT_EQ(list->getDescription(), QStringLiteral("Кольцо(585;3.50г); Цепь(750;10.00г)"));
}

TEST_F(SubjectsTest, ChecksReportTheFirstMissingValue) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    auto list = newList(tech);
    ItemsGrid grid;
    list->bindGridEh(&grid);

    add(*list, {.name = QStringLiteral("Телефон"), .price = 10000});  // no credit yet
    // The required check passes a row without a credit but replaces the null with 0. The row check
    // then treats that 0 as a value not given, so the two checks answer differently about the same
    // row.
    EXPECT_TRUE(list->checkRequired());
    EXPECT_EQ(f(*list, "DEPOSIT_SUM").value(), Variant(0));
    EXPECT_FALSE(list->checkRow());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не задано значение поля 'Кредит'")});

    dialogs.shown.clear();
    // The new row becomes current and is the one checked. Its count of 0 is reported as missing,
    // while its credit of 20000 over a valuation of 10000 brings no message.
    add(*list, {.name = QStringLiteral("Телевізор"), .count = 0, .price = 10000, .credit = 20000});
    EXPECT_FALSE(list->checkRow());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не задано значение поля 'Предметов'")});

    // A credit above the valuation is painted red but passes.
    dialogs.shown.clear();
    rows(*list).edit();
    f(*list, "ITEMS_COUNT").setValue(1);
    rows(*list).post();
    EXPECT_TRUE(list->checkRow());
    grid::CellStyle red, plain;
    // Rows are counted from 0 here: row 1 has the credit above its valuation, row 0 has a credit
    // of 0 and keeps the default colour.
    grid.onCellStyle(1, grid.columns()[0], red);
    grid.onCellStyle(0, grid.columns()[0], plain);
    EXPECT_EQ(red.text.value_or(0), 0xFF0000u);
    EXPECT_FALSE(plain.text.has_value());

    auto metal = newList(gold);
    ItemsGrid goldGrid;
    metal->bindGridEh(&goldGrid);
    // Zero weight times 1000 per gram derives a valuation of 0, and it is this valuation that the
    // check reports, not the weight.
    addGold(*metal, {QStringLiteral("Кольцо"), QStringLiteral("585"), 1000, 700, 0, 0});
    EXPECT_FALSE(metal->checkRow()) << "a zero weight is a value, a zero valuation is not";
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Не задано значение поля 'Оценочн.стоим'"));
    rows(*metal).edit();
    f(*metal, "WEIGHT").setValue(2.0);
    // An empty stone weight is allowed and counts as zero: the valuation becomes 2.0 * 1000 =
    // 2000, the check passes, and the field then holds 0.0 instead of null.
    f(*metal, "WEIGHT_GEM").clear();
    rows(*metal).post();
    EXPECT_TRUE(metal->checkRow());
    EXPECT_EQ(f(*metal, "WEIGHT_GEM").value(), Variant(0.0));
}

TEST_F(SubjectsTest, ANameFromTheStandardNamesBringsItsPieceCount) {
    // One name is stored twice with different counts, so neither can be preferred, and another
    // contains an apostrophe, which the list's own lookup has to cope with as well as the insert.
    for (const auto& [name, count] :
         {std::pair{QStringLiteral("Серьги"), 2}, std::pair{QStringLiteral("Дрібниця"), 3},
          std::pair{QStringLiteral("Дрібниця"), 5}, std::pair{QStringLiteral("комп'ютер"), 4}}) {
        udb::execSql(
            QStringLiteral("insert into DEPOSIT_SUBJECTS (ID, NAME, DEPOSIT_TYPE_ID, ITEMS_COUNT) values "
                           "(gen_id(GEN_DEPOSIT_SUBJECTS_ID, 1), %1, %2, %3)")
                .arg(lit(name))
                .arg(tech)
                .arg(count));
    }
    struct Case {
        QString name;
        int expected;
    };
    for (const Case& c : {Case{QStringLiteral("Серьги"), 2}, Case{QStringLiteral("комп'ютер"), 4},
                          Case{QStringLiteral("Дрібниця"), 1},  // twice among the names: untouched
                          Case{QStringLiteral("Невідоме"), 1}}) {
        auto list = newList(tech);
        rows(*list).append();
        // The count goes in before the name, the reverse of add(), so that a count brought by the
        // name is visible as a change from 1.
        f(*list, "ITEMS_COUNT").setValue(1);
        f(*list, "NAME").setValue(c.name);
        EXPECT_EQ(f(*list, "ITEMS_COUNT").asInteger(), c.expected) << c.name.toStdString();
    }
}

TEST_F(SubjectsTest, EventsOfTheRows) {
    auto list = newList(tech);
    std::vector<QString> log;
    list->onChanged = [&] { log.push_back(QStringLiteral("changed")); };
    // The state is read inside the callback, so the log also proves that isEditing() has already
    // switched when the notification arrives.
    list->onEditStateChanged = [&] {
        log.push_back(list->isEditing() ? QStringLiteral("editing") : QStringLiteral("idle"));
    };
    data::Dataset& ds = rows(*list);
    ds.append();
    f(*list, "NAME").setValue(QStringLiteral("Годинник"));
    f(*list, "PRICE").setValue(1000);
    ds.post();
    ds.edit();
    ds.cancel();
    // In the expected log the first four entries run from the append to the post, the next three
    // belong to the edit and its cancel, and the last one to the removal, which changes the sums
    // without any editing.
    ds.remove();
    // A cancelled edit is a change too: the sums counted the row as it was being typed.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("editing"), QStringLiteral("changed"),
                                         QStringLiteral("changed"), QStringLiteral("idle"),
                                         QStringLiteral("editing"), QStringLiteral("changed"),
                                         QStringLiteral("idle"), QStringLiteral("changed")}));
}

TEST_F(SubjectsTest, SavedItemsLoadBackAndRemovedOnesAreDeleted) {
    for (const int type : {tech, gold}) {
        const int contract =
            newContract({.clientId = newClient(QStringLiteral("Клієнт")), .depositType = type});
        auto list = newList(type, contract);
        if (type == gold) {
            addGold(*list, {QStringLiteral("комп'ютер"), QStringLiteral("585"), 1000, 700, 5.25, 0.25});
            addGold(*list, {QStringLiteral("Цепь"), QStringLiteral("750"), 2000, 1500, 10, 0});
            addGold(*list, {QStringLiteral("Браслет"), QStringLiteral("585"), 1000, 700, 3, 0});
        } else {
            add(*list, {.name = QStringLiteral("комп'ютер"), .count = 2, .price = 50000, .credit = 30000});
            add(*list, {.name = QStringLiteral("Телефон"), .price = 10000, .credit = 5000});
            add(*list, {.name = QStringLiteral("Браслет"), .price = 10000, .credit = 5000});
        }
        // The save writes on the transaction it is given and leaves the commit to the caller. The
        // commit comes before the reload because the list below is created without that
        // transaction.
        list->saveAll(change());
        change()->commit();
        // After a save the list stands on its first row, and the loop below relies on that by not
        // calling first(). Each new row must have received a real key, since later saves find the
        // stored row by it.
        EXPECT_EQ(rows(*list).recNo(), 1);
        for (data::Dataset& ds = rows(*list); !ds.eof(); ds.next()) EXPECT_GT(f(*list, "ID").asInteger(), 0);

        auto loaded = ContractSubjects::scCreate(contract, nullptr);
        EXPECT_EQ(loaded->getCount(), 3);
        EXPECT_EQ(loaded->getDescription(), list->getDescription());
        // One item goes, one changes; the stored rows follow.
        rows(*loaded).setRecNo(3);
        // The removal affects the list alone until saveAll() runs, which has to delete the stored
        // row as well as update the renamed one; the count asked of the table itself confirms
        // this.
        rows(*loaded).remove();
        rows(*loaded).first();
        rows(*loaded).edit();
        f(*loaded, "NAME").setValue(QStringLiteral("Ноутбук"));
        rows(*loaded).post();
        loaded->saveAll(change());
        change()->commit();
        auto again = ContractSubjects::scCreate(contract, nullptr);
        EXPECT_EQ(again->getCount(), 2);
        EXPECT_EQ(again->getDescription(), loaded->getDescription());
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from SUBJECTS where ID_CONTRACT = %1").arg(contract))
                .toInt(),
            2);
        if (type == gold) {
            EXPECT_EQ(again->getDescription(), QStringLiteral("Ноутбук(585;5.00г); Цепь(750;10.00г)"));
            // A precious metal item is stored as two rows sharing one ID, in SUBJECTS and
            // SUBJECTS_GOLD, so the second table is counted too: the two remaining items must
            // still have their other halves.
            EXPECT_EQ(scalar(QStringLiteral(
                                 "select count(*) as V from SUBJECTS_GOLD G join SUBJECTS S on S.ID = G.ID "
                                 "where S.ID_CONTRACT = %1")
                                 .arg(contract))
                          .toInt(),
                      2);
        }
    }
}

// An item's texts longer than their columns are refused on saving with a message naming the column,
// never cut short on the way.
TEST_F(SubjectsTest, OverlongTextsAreRefusedNotCut) {
    struct Case {
        int type;
        QString name;
        QString prob;
        const char* error;
        const char* registerError;  // null: not registered
    };
    // Both texts are one character over their limit, 256 against 255 and 81 against 80. The
    // Cyrillic letter takes two bytes in UTF-8, so the 256 in the message shows that characters
    // are counted, not bytes.
    const Case cases[] = {
        {tech, QString(256, u'ж'), QString(),
         "Слишком длинное значение: 256 симв., допустимо не более 255\nПоле: NAME (таблица SUBJECTS)",
         "Слишком длинное значение: 256 симв., допустимо не более 255\nПоле: NAME (таблица "
         "DEPOSIT_SUBJECTS)"},
        {gold, QStringLiteral("Каблучка"), QString(81, u'9'),
         "Слишком длинное значение: 81 симв., допустимо не более 80\nПоле: PROB_NAME (таблица SUBJECTS_GOLD)",
         nullptr},
    };
    for (const Case& c : cases) {
        const int contract =
            newContract({.clientId = newClient(QStringLiteral("Клієнт")), .depositType = c.type});
        auto list = newList(c.type, contract);
        if (c.type == gold) {
            addGold(*list, {c.name, c.prob, 1000, 700, 5.25, 0.25});
            EXPECT_EQ(f(*list, "PROB_NAME").asString(), c.prob);
        } else {
            add(*list, {.name = c.name, .price = 10000, .credit = 5000});
        }
        EXPECT_EQ(f(*list, "NAME").asString(), c.name);  // the list keeps what was typed
        // Registering the name among the standard ones is refused the same way.
        if (c.registerError) {
            // Registering writes to DEPOSIT_SUBJECTS, a table with its own limit on the name, so
            // the same text is refused with a different table in the message.
            EXPECT_EQ(errorText([&] { list->checkAllAndRegister(); }), QString::fromUtf8(c.registerError));
        }
        EXPECT_EQ(errorText([&] { list->saveAll(change()); }), QString::fromUtf8(c.error));
        // The refused save leaves the transaction to its caller, who rolls it back; afterwards no
        // item of the contract may be stored.
        change()->rollback();
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from SUBJECTS where ID_CONTRACT = %1").arg(contract))
                .toInt(),
            0);
    }
}

TEST_F(SubjectsTest, RegisteringTheNamesOfCheckedItems) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    auto list = newList(tech);
    add(*list, {.name = QStringLiteral("прас'ка"), .count = 2, .price = 50000, .credit = 30000});
    add(*list, {.name = QStringLiteral("Телефон"), .price = 10000});
    rows(*list).setRecNo(2);
    // The second item has no credit, so the whole check fails, and the list stands on that row.
    // The first item passed before it and its name is already registered by then.
    EXPECT_FALSE(list->checkAllAndRegister());
    EXPECT_EQ(rows(*list).recNo(), 2);
    const QString registered = QStringLiteral(
        "select count(*) as V from DEPOSIT_SUBJECTS where DEPOSIT_TYPE_ID = %1 and "
        "NAME = %2");
    EXPECT_EQ(scalar(registered.arg(tech).arg(lit(QStringLiteral("прас'ка")))).toInt(), 1);
    rows(*list).edit();
    f(*list, "DEPOSIT_SUM").setValue(100);
    rows(*list).post();
    EXPECT_TRUE(list->checkAllAndRegister());
    // The first name passes the check a second time and is still there once: a name already among
    // the standard ones is not added again.
    EXPECT_EQ(scalar(registered.arg(tech).arg(lit(QStringLiteral("прас'ка")))).toInt(), 1);
    EXPECT_EQ(scalar(registered.arg(tech).arg(lit(QStringLiteral("Телефон")))).toInt(), 1);
}

TEST_F(SubjectsTest, TheTariffPickFillsTheAssayPricesAndSums) {
    const int tariff = newTariff(newMetal(QStringLiteral("Золото")), QStringLiteral("585"), 180000, 150000);
    GoldTarifs tariffs;
    setGlobalGoldTarifs(&tariffs);
    std::vector<ufb::BookPick> asked;
    std::optional<int> answer = tariff;
    // Stands in for the pick dialog and notes what it was asked. It hands back just the key, so
    // the assay and prices must be loaded by the list itself; an answer of nullopt would mean that
    // no row was picked. The answer is captured by reference, so changing it later changes the
    // next pick.
    ufb::setBookPicker([&](const ufb::BookPick& pick) -> ufb::PickedRow {
        asked.push_back(pick);
        if (!answer) return std::nullopt;
        return std::map<QString, Variant>{{QStringLiteral("ID"), *answer}};
    });

    auto list = newList(gold);
    ItemsGrid grid;
    list->bindGridEh(&grid);
    addGold(*list, {QStringLiteral("Кольцо"), QStringLiteral("000"), 1, 1, 2.5, 0.5});
    auto* metal = static_cast<ContractSubjectsGold*>(list.get());

    grid.setSelectedField(QStringLiteral("NAME"));
    grid.editButtonClicked();
    EXPECT_TRUE(asked.empty()) << "only the assay column picks";
    grid.setSelectedField(QStringLiteral("PROB_NAME"));
    grid.setReadOnly(true);
    grid.editButtonClicked();
    EXPECT_TRUE(asked.empty()) << "a read-only grid does not pick";
    grid.setReadOnly(false);

    grid.editButtonClicked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].storageKey, QStringLiteral("ContractSubjectsGold::gridEditButtonClick"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("Справочник цен на драг. металлы"));
    EXPECT_EQ(asked[0].wrapper, &tariffs);
    EXPECT_EQ(asked[0].keyField, QStringLiteral("ID"));
    // The pick leaves the row being edited, and the post stores it. The row began with assay 000
    // and prices of 1, so all the values below come from the tariff: the net weight is 2.5 - 0.5 =
    // 2, which makes the valuation 2 * 180000 = 360000 and the credit 2 * 150000 = 300000.
    rows(*list).post();
    EXPECT_EQ(f(*list, "ID_PROB").asInteger(), tariff);
    EXPECT_EQ(f(*list, "PROB_NAME").asString(), QStringLiteral("585"));
    EXPECT_EQ(f(*list, "PRICE_PER_GRAM").asInteger(), 180000);
    EXPECT_EQ(f(*list, "DEPOSIT_PER_GRAM").asInteger(), 150000);
    EXPECT_EQ(f(*list, "PRICE").asInteger(), 360000);
    EXPECT_EQ(f(*list, "DEPOSIT_SUM").asInteger(), 300000);

    // The next pick starts on the linked tariff; a tariff that is gone is reported and changes nothing.
    answer = tariff + 1000;
    EXPECT_EQ(errorText([&] { metal->gridEditButtonClick(); }),
              QStringLiteral("Невозможно загрузить данные по записи из справочника цен на драг.металлы id=%1")
                  .arg(tariff + 1000));
    EXPECT_EQ(asked.back().keyValue, Variant(tariff));
    rows(*list).cancel();
    EXPECT_EQ(f(*list, "PROB_NAME").asString(), QStringLiteral("585"));

    // A key typed in the assay cell unties the row from the price list: the cell turns grey.
    grid::CellStyle linked, untied;
    // Taken while the row is still linked to its tariff, for comparison with the grey style after
    // the link is gone.
    grid.onCellStyle(0, grid.columns()[2], linked);
    grid.setSelectedField(QStringLiteral("WEIGHT"));
    // A key in any other cell, here the weight, must keep the link; the cancel after it drops the
    // started edit, so the assay cell is tried on an unchanged row.
    grid.keyPressed(u'5');
    EXPECT_FALSE(f(*list, "ID_PROB").isNull());
    rows(*list).cancel();
    grid.setSelectedField(QStringLiteral("PROB_NAME"));
    grid.keyPressed(u'5');
    rows(*list).post();
    EXPECT_TRUE(f(*list, "ID_PROB").isNull());
    grid.onCellStyle(0, grid.columns()[2], untied);
    EXPECT_FALSE(linked.text.has_value());
    EXPECT_EQ(untied.text.value_or(0), 0x808080u);
}

TEST_F(SubjectsTest, TheListNeedsASortMarkerGrid) {
    struct PlainGrid : grid::GridView {
        PlainGrid() : GridView(grid::GridKind::Plain) { setDataSource(&source); }
        QString gridName() const override { return QStringLiteral("g"); }
        QString formName() const override { return QString(); }
        grid::DataSource source;
    };
    for (const auto& [type, text] :
         {std::pair{tech, QStringLiteral("Для работы ContractSubjects необходим TDBGridEh")},
          std::pair{gold, QStringLiteral("Для работы ContractSubjectsGold необходим TDBGridEh")}}) {
        auto list = newList(type);
        PlainGrid grid;
        // The refusal comes from the binding itself, and its text names the class of the list, so
        // the two kinds are told apart in the message.
        EXPECT_EQ(errorText([&] { list->bindGrid(&grid); }), text);
    }
}

TEST_F(SubjectsTest, ChangingThePledgeTypeReplacesTheItems) {
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    const int contract = newContract({.clientId = newClient(QStringLiteral("Клієнт")), .depositType = tech});
    udb::execSql(QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, PRICE, DEPOSIT_SUM) values "
                                "(gen_id(GEN_SUBJECTS_ID, 1), %1, 'Телефон', 1000, 500)")
                     .arg(contract));

    TPenaltyContractInfo info(contract, nullptr);
    ContractSubjects* first = info.getSubjects();
    EXPECT_EQ(first->getCount(), 1);
    // Choosing the type the contract already has succeeds without a question and leaves the items
    // alone.
    EXPECT_TRUE(info.setIdDepositeType(tech));
    EXPECT_TRUE(dialogs.shown.empty());

    dialogs.answers = {ui::ModalResult::No};
    // A refusal must leave everything as it was, down to the same list object, so a pointer taken
    // earlier stays usable.
    EXPECT_FALSE(info.setIdDepositeType(gold));
    EXPECT_EQ(info.getIdDepositeType(), tech);
    EXPECT_EQ(info.getSubjects(), first);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Был изменен тип залога. \nСуществующий список залогов будет очишен.\n\n"
                             "Продолжить?"));
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Warning);

    dialogs.answers = {ui::ModalResult::Yes};
    EXPECT_TRUE(info.setIdDepositeType(gold));
    EXPECT_EQ(info.getIdDepositeType(), gold);
    // Asked for again because an accepted change replaces the list object; the pointer taken
    // before it must not be used any more.
    ContractSubjects* items = info.getSubjects();
    EXPECT_NE(dynamic_cast<ContractSubjectsGold*>(items), nullptr);
    EXPECT_EQ(items->getCount(), 0);
    // The new list is empty but carries the key of the one stored item over from the old list, so
    // that the next save can delete its row. Losing it would leave the old item in the database
    // under a contract of another type.
    EXPECT_EQ(items->getDeletedKeys().size(), 1u);

    // An empty list changes type without a question.
    dialogs.shown.clear();
    EXPECT_TRUE(info.setIdDepositeType(tech));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(info.getSubjects()->getDeletedKeys().size(), 1u) << "the old rows are still to be deleted";
}

TEST_F(SubjectsTest, ANewContractHasNoItems) {
    TPenaltyContractInfo info(nullptr);
    EXPECT_TRUE(info.isNew());
    EXPECT_EQ(info.getSubjects()->getCount(), 0);
    // With no stored contract the list reports -1 as its contract, so code that saves items must
    // first have a real contract key.
    EXPECT_EQ(info.getSubjects()->getContractId(), -1);
}

}  // namespace
