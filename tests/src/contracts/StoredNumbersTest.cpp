// Rows an earlier build stored with a number their column now refuses (a branch's counter, a count, days
// of a tariff row, a gold price below zero): every list of the contract layer loads and shows them as
// stored; a list of the database refuses the row's save naming the column until it is mended, and the
// items of a contract are held to their columns by the save that stores them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ContractRows.h"
#include "PenaltyDirectories.h"
#include "kv_DataSetWrapper.h"
#include "platform/fb/Query.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

using namespace contracttest;
using core::Variant;
using Refusal = data::ConversionError::Refusal;

namespace {

// The lists read the interface language (1, Russian) from a settings file of the test's own. Rows are
// written on the shared change transaction, which the lists read and the suite rolls back.
class StoredNumbersTest : public ContractSuite {
protected:
    struct ListCase {
        const char* name;
        // Stores the row holding the refused number; its key.
        std::function<int()> row;
        std::function<std::unique_ptr<ufb::DataSetWrapper>()> list;
        const char* column;
        QString shown;  // the number as the list shows it
        // Another cell the user changes, and the text typed into it.
        const char* other;
        QString otherText;
        QString mended;  // typed into the refused cell
        // The column as the database holds it: before the mend, after.
        QString storedSql;
        QString storedBefore;
        QString storedAfter;
    };

    static int newKey(const char* generator) { return udb::genId(QString::fromLatin1(generator)); }
    static void write(const QString& sql) { udb::execSql(sql, change()); }
    static QString stored(const QString& sql) { return scalar(sql, change()).toText(); }

    static int branchWith(const char* counter, int number) {
        const int id = newBranch(number, QStringLiteral("Філія %1").arg(number), false, change());
        write(QStringLiteral("update DIR_FILIAL set %1 = -1 where ID = %2")
                  .arg(QString::fromLatin1(counter))
                  .arg(id));
        return id;
    }
    static int tariffWith(const char* table, const char* column, int value) {
        const QString scale = QString::fromLatin1(table);
        const bool sums = scale == QLatin1String("AUTO_PERC_SUM");
        const int id = newKey(sums ? "GEN_AUTO_PERC_SUM_ID" : "GEN_AUTO_PERC_DAYS_ID");
        write(sums
                  ? QStringLiteral("insert into AUTO_PERC_SUM (ID, SUM_FROM, PERC, PENALTY_PERC) values (%1, "
                                   "100, 1, 1)")
                        .arg(id)
                  : QStringLiteral("insert into AUTO_PERC_DAYS (ID, DAYS, CREDIT_PERC, PERC, PENALTY_PERC) "
                                   "values (%1, 30, 70, 1, 1)")
                        .arg(id));
        write(QStringLiteral("update %1 set %2 = %3 where ID = %4")
                  .arg(scale, QString::fromLatin1(column))
                  .arg(value)
                  .arg(id));
        return id;
    }
    static std::unique_ptr<ufb::DataSetWrapper> branches() {
        return std::make_unique<TolvLogic::FilialsDir>();
    }
    static std::unique_ptr<ufb::DataSetWrapper> scale(const char* table) {
        return std::make_unique<TolvLogic::AutoPercDir>(QString::fromLatin1(table));
    }

    OwnSettingsFile settings_{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
};

// Each list opens on the row and shows its number as stored; a change of another cell is the row's save,
// which refuses the number naming its column and stores nothing; the number mended, the row is stored.
TEST_F(StoredNumbersTest, AListOfTheDatabaseShowsTheRowAndItsSaveRefusesItUntilMended) {
    const auto counterSql = [](const char* counter) {
        return QStringLiteral("select %1 as V from DIR_FILIAL where NUMBER = ")
            .arg(QString::fromLatin1(counter));
    };
    const ListCase cases[] = {
        {.name = "a branch's contract counter",
         .row = [] { return branchWith("ORDER_NUM_AUTOINC", 71); },
         .list = branches,
         .column = "ORDER_NUM_AUTOINC",
         .shown = QStringLiteral("-1"),
         .other = "NAME",
         .otherText = QStringLiteral("Центр"),
         .mended = QStringLiteral("5"),
         .storedSql = counterSql("ORDER_NUM_AUTOINC") + QStringLiteral("71"),
         .storedBefore = QStringLiteral("-1"),
         .storedAfter = QStringLiteral("5")},
        {.name = "a branch's act counter",
         .row = [] { return branchWith("ACT_AUTOINC", 72); },
         .list = branches,
         .column = "ACT_AUTOINC",
         .shown = QStringLiteral("-1"),
         .other = "NAME",
         .otherText = QStringLiteral("Поділ"),
         .mended = QStringLiteral("1"),
         .storedSql = counterSql("ACT_AUTOINC") + QStringLiteral("72"),
         .storedBefore = QStringLiteral("-1"),
         .storedAfter = QStringLiteral("1")},
        {.name = "a days tariff row's minimum accrual days",
         .row = [] { return tariffWith("AUTO_PERC_DAYS", "MIN_ACCRUAL_DAYS", -5); },
         .list = [] { return scale("AUTO_PERC_DAYS"); },
         .column = "MIN_ACCRUAL_DAYS",
         .shown = QStringLiteral("-5"),
         .other = "PERC",
         .otherText = QStringLiteral("1,5"),
         .mended = QStringLiteral("0"),
         .storedSql = QStringLiteral("select MIN_ACCRUAL_DAYS as V from AUTO_PERC_DAYS where PERC = 1.5"),
         .storedBefore = QString(),
         .storedAfter = QStringLiteral("0")},
        {.name = "a days tariff row's days",
         .row = [] { return tariffWith("AUTO_PERC_DAYS", "DAYS", -5); },
         .list = [] { return scale("AUTO_PERC_DAYS"); },
         .column = "DAYS",
         .shown = QStringLiteral("-5"),
         .other = "PERC",
         .otherText = QStringLiteral("2"),
         .mended = QStringLiteral("10"),
         .storedSql = QStringLiteral("select DAYS as V from AUTO_PERC_DAYS where PERC = 2"),
         .storedBefore = QString(),
         .storedAfter = QStringLiteral("10")},
        {.name = "a sum tariff row's minimum storage days",
         .row = [] { return tariffWith("AUTO_PERC_SUM", "MIN_STORAGE_DAYS", -3); },
         .list = [] { return scale("AUTO_PERC_SUM"); },
         .column = "MIN_STORAGE_DAYS",
         .shown = QStringLiteral("-3"),
         .other = "PERC",
         .otherText = QStringLiteral("3"),
         .mended = QStringLiteral("3"),
         .storedSql = QStringLiteral("select MIN_STORAGE_DAYS as V from AUTO_PERC_SUM where PERC = 3"),
         .storedBefore = QString(),
         .storedAfter = QStringLiteral("3")},
        {.name = "a gold price",
         .row =
             [] {
                 const int metal = newMetal(QStringLiteral("Золото"), change());
                 return newTariff(metal, QStringLiteral("999"), -500, 150000, change());
             },
         .list = [] { return std::make_unique<TolvLogic::GoldTarifs>(); },
         .column = "PRICE_PER_GRAM",
         .shown = QStringLiteral("-5.00"),
         .other = "PROB_NAME",
         .otherText = QStringLiteral("958"),
         .mended = QStringLiteral("1800,50"),
         .storedSql = QStringLiteral("select PRICE_PER_GRAM as V from GOLD_TARIF where PROB_NAME = '958'"),
         .storedBefore = QString(),
         .storedAfter = QStringLiteral("180050")},
        {.name = "an item name's piece count",
         .row =
             [] {
                 const int id = newKey("GEN_DEPOSIT_SUBJECTS_ID");
                 write(QStringLiteral("insert into DEPOSIT_SUBJECTS (ID, NAME, DEPOSIT_TYPE_ID, ITEMS_COUNT) "
                                      "values (%1, 'Сережки', %2, -1)")
                           .arg(id)
                           .arg(TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"))));
                 return id;
             },
         .list = [] { return std::make_unique<TolvLogic::DepositSubjsDir>(); },
         .column = "ITEMS_COUNT",
         .shown = QStringLiteral("-1"),
         .other = "S_NAME",
         .otherText = QStringLiteral("Сережки пара"),
         .mended = QStringLiteral("2"),
         .storedSql =
             QStringLiteral("select ITEMS_COUNT as V from DEPOSIT_SUBJECTS where NAME = 'Сережки пара'"),
         .storedBefore = QString(),
         .storedAfter = QStringLiteral("2")},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int key = c.row();
        const std::unique_ptr<ufb::DataSetWrapper> list = c.list();
        ASSERT_TRUE(list->open());
        data::Dataset& ds = *list->getDataSet();
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), key));
        data::Field& refused = ds.fieldByName(QString::fromLatin1(c.column));
        EXPECT_EQ(refused.displayText(), c.shown);

        ds.edit();
        ds.fieldByName(QString::fromLatin1(c.other)).setTypedText(c.otherText);
        try {
            ds.post();
            ADD_FAILURE() << "saved";
        } catch (const data::ConversionError& e) {
            EXPECT_EQ(e.fieldName(), refused.fieldName());
            EXPECT_EQ(e.refusal(), Refusal::Negative);
            EXPECT_EQ(e.text(), c.shown);
        }
        EXPECT_EQ(ds.state(), data::DatasetState::Edit) << "the row stays as typed, to be mended";
        EXPECT_EQ(stored(c.storedSql), c.storedBefore);

        refused.setTypedText(c.mended);
        ds.post();
        auto* query = dynamic_cast<fb::Query*>(&ds);
        ASSERT_NE(query, nullptr);
        if (query->cachedUpdates()) query->applyUpdates();
        EXPECT_EQ(stored(c.storedSql), c.storedAfter);
        list->close();
    }
}

// A contract's items load as stored, a count below zero and a gold item's price per gram and weight below
// zero among them, and are read by whoever reads them (the description, the totals); the save that
// stores them refuses the first number its column cannot mean, naming the column as the items' grid
// titles it, with that item current, until it is mended.
TEST_F(StoredNumbersTest, AContractsItemsLoadAsStoredAndTheirSaveRefusesThemUntilMended) {
    const int gold = TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"));
    const int client = newClient(QStringLiteral("Коваль Олег"), change());
    const int contract = newContract({.clientId = client, .depositType = gold}, change());
    const auto item = [&](const QString& name, int count, int pricePerGram, double weight) {
        const int id = newKey("GEN_SUBJECTS_ID");
        write(QStringLiteral(
                  "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
                  "(%1, %2, %3, %4, 100000, 80000)")
                  .arg(id)
                  .arg(contract)
                  .arg(lit(name))
                  .arg(count));
        write(QStringLiteral(
                  "insert into SUBJECTS_GOLD (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, WEIGHT, "
                  "WEIGHT_GEM) values (%1, '585', %2, 100000, %3, 0)")
                  .arg(id)
                  .arg(pricePerGram)
                  .arg(weight));
        return id;
    };
    item(QStringLiteral("Перстень"), 1, 150000, 2.5);
    const int pair = item(QStringLiteral("Сережки"), -1, -500, -1.5);

    const std::unique_ptr<TolvLogic::ContractSubjects> items =
        TolvLogic::ContractSubjects::scCreate(contract, change());
    data::Dataset& ds = *items->getDataSet();
    ASSERT_EQ(items->getCount(), 2);
    EXPECT_EQ(items->getItemsCount(), 0);
    EXPECT_EQ(items->getDescription(), QStringLiteral("Перстень(585;2.50г); Сережки(585;-1.50г)"));
    ds.first();

    struct Step {
        const char* column;
        QString caption;
        QString shown;
        QString mended;
    };
    const Step steps[] = {
        {"ITEMS_COUNT", QStringLiteral("Предметов"), QStringLiteral("-1"), QStringLiteral("2")},
        {"PRICE_PER_GRAM", QStringLiteral("Оценка 1г"), QStringLiteral("-5.00"), QStringLiteral("1500")},
        {"WEIGHT", QStringLiteral("Вес"), QStringLiteral("-1.50"), QStringLiteral("1,5")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.column);
        try {
            items->requireRules();
            ADD_FAILURE() << "taken";
        } catch (const data::ConversionError& e) {
            EXPECT_EQ(e.fieldName(), QString::fromLatin1(s.column));
            EXPECT_EQ(e.label(), s.caption);
            EXPECT_EQ(e.refusal(), Refusal::Negative);
            EXPECT_EQ(e.text(), s.shown);
        }
        EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), pair) << "the refused item is current";
        ds.edit();
        ds.fieldByName(QString::fromLatin1(s.column)).setTypedText(s.mended);
        ds.post();
        ds.first();
    }
    items->requireRules();
    items->saveAll(change());
    EXPECT_EQ(
        stored(QStringLiteral("select S.ITEMS_COUNT || ' ' || G.PRICE_PER_GRAM || ' ' || "
                              "cast(G.WEIGHT * 100 as integer) as V from SUBJECTS S join SUBJECTS_GOLD G "
                              "on G.ID = S.ID where S.ID = %1")
                   .arg(pair)),
        QStringLiteral("2 150000 150"));
}

}  // namespace
