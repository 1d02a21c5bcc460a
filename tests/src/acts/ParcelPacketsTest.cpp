// The packets of a parcel: the split of its items by assay and piece limit, the items of each packet
// numbered across the packets, the packet summary's totals with the tax and the words, and the sums by
// assay, on a real database.

#include <gtest/gtest.h>

#include "ActRows.h"
#include "PenaltyContracts.h"
#include "kv_FbDbIni.h"
#include "kv_Valuta.h"
#include "tests/support/ErrorText.h"
#include "u_Parcel.h"

using namespace acttest;
using namespace TolvLogic;
using core::Variant;

namespace {

// One item of the parcel as stored: its assay (name of a tariff of the world), price a gram in
// hundredths, pieces and weights.
struct PItem {
    // The defaults make an item of one piece at 1000.00 a gram weighing 1 g without stones, so a
    // test names just the fields it is about.
    QString probe = QStringLiteral("585");
    int price = 100000;
    int quantity = 1;
    // The weight is net of the stones: gross is weight plus gem, so 2.5 and 0.5 make 3 g. It is
    // the weight of the whole item, whatever its number of pieces.
    double weight = 1;
    double gem = 0;
};

// The piece limit, the tax and the fault outlive a single test, so TearDown puts all three back,
// also after a test that stopped halfway.
class ParcelPacketsTest : public ActSuite {
protected:
    static void SetUpTestSuite() {
        ActSuite::SetUpTestSuite();
        // The trigger raises an error when the item being updated is the one named in FAULT_PACK.
        // The value lives in the connection's session context, so a test picks the failing item
        // without touching any data.
        udb::execSql(QStringLiteral(
            "create trigger PARCEL_FAULT_PACK for PARSEL_SUBJ_GOLD before update position 91 as begin "
            "if (rdb$get_context('USER_SESSION', 'FAULT_PACK') = new.ID) then exception ACT_FAULT; end"));
    }
    void SetUp() override {
        ActSuite::SetUp();
        // Without a stored limit the built-in default applies, which the expected packets of most
        // cases are counted with.
        setLimit(std::nullopt);
    }
    void TearDown() override {
        setFault(QStringLiteral("FAULT_PACK"), QString());
        setLimit(std::nullopt);
        setTax(true, 20.0f);
        ActSuite::TearDown();
    }
    // The packet limit setting; none: no row, the default applies.
    static void setLimit(std::optional<int> limit) {
        // The old row is deleted first, so the same call serves a first value, a changed one and
        // none at all.
        udb::execSql(
            QStringLiteral("delete from INI where SECTION = 'DEFAULTS' and NAME = 'parcelPacketPieceCount'"));
        if (limit)
            udb::execSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', "
                                        "'parcelPacketPieceCount', '%1')")
                             .arg(*limit));
        // The statements above go past the settings cache; without dropping it the next split
        // could still use the former limit.
        udb::dbIniDropCache();
    }
    static void setTax(bool payer, float percent) {
        {
            // The inner block ends the life of the CompanyInfo before the cache is dropped, so the
            // next reader starts from what was saved.
            CompanyInfo info(1);
            info.isCompanyVATPayer = payer;
            info.VATValue = percent;
            info.save();
        }
        udb::dbIniDropCache();
    }
    // A committed parcel with the items inserted in the order given; their ids in that order.
    static std::pair<int, std::vector<int>> newParcel(const std::vector<PItem>& items) {
        const World& w = world();
        const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL) values (%1, 'П-%1', "
                                    "'2024-03-15')")
                         .arg(parcel));
        std::vector<int> ids;
        for (const PItem& i : items) {
            // Ids are drawn in the order of the items, so ordering by ID gives back the insertion
            // order that packNums and the expected lists count on. PACK_NUM is not set here and
            // stays null until a split.
            const int id = udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"));
            // Any assay name other than 750 gets the tariff id of 585, so a test with a third
            // assay needs a new branch here.
            udb::execSql(QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_PARCEL, ID_PROBE, PROBE_NAME, "
                                        "PRICE_PER_GRAM, QUANTITY, WEIGHT, WEIGHT_GEM) values "
                                        "(%1, %2, %3, %4, %5, %6, %7, %8)")
                             .arg(id)
                             .arg(parcel)
                             .arg(i.probe == QStringLiteral("750") ? w.tariff750 : w.tariff585)
                             .arg(lit(i.probe))
                             .arg(i.price)
                             .arg(i.quantity)
                             .arg(lit(i.weight), lit(i.gem)));
            ids.push_back(id);
        }
        return {parcel, ids};
    }
    // The packet numbers of the items in id order as the transaction (else one of its own) sees them;
    // "-" for none.
    static std::vector<QString> packNums(int parcel, fb::Transaction* t = nullptr) {
        // With a null transaction the query runs on one of its own and sees committed numbers
        // only, which is how the tests tell a committed split from a pending one.
        ufb::AutoQuery q(
            QStringLiteral("select PACK_NUM from PARSEL_SUBJ_GOLD where ID_PARCEL = %1 order by ID")
                .arg(parcel),
            t);
        q->open();
        std::vector<QString> out;
        for (; !q->eof(); q->next())
            out.push_back(q->field(0)->isNull() ? QStringLiteral("-") : q->field(0)->asString());
        return out;
    }
    static std::vector<QString> texts(std::initializer_list<const char*> values) {
        std::vector<QString> out;
        for (const char* v : values) out.push_back(QString::fromLatin1(v));
        return out;
    }
    // The rows of a dataset, the fields' texts joined by ",", rows by ";".
    static QString rowsOf(data::Dataset& ds, std::initializer_list<const char*> fields) {
        QStringList rows;
        // The walk leaves the cursor behind the last row; a caller that needs a current row has to
        // move it again.
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList cells;
            for (const char* f : fields) {
                const data::Field& field = ds.fieldByName(QString::fromLatin1(f));
                // Floats are written with two decimals, so 6250 compares as "6250.00" and the
                // noise of binary fractions does not show.
                cells << (field.dataType() == data::DataType::Float ? QString::number(field.asFloat(), 'f', 2)
                                                                    : field.asString());
            }
            rows << cells.join(u',');
        }
        return rows.join(u';');
    }
};

TEST_F(ParcelPacketsTest, ItemsGoIntoPacketsByAssayAndPieceLimit) {
    const PItem p585{.probe = QStringLiteral("585")};
    const PItem p750{.probe = QStringLiteral("750")};
    // The item is taken by value, so p585 and p750 stay as they are and serve all the cases.
    const auto of = [](PItem item, int quantity) {
        item.quantity = quantity;
        return item;
    };
    struct Case {
        const char* name;
        std::optional<int> limit;
        std::vector<PItem> items;
        std::vector<QString> packets;  // in the order the items were inserted
    };
    // With the default limit 30 + 30 pieces is too much, while 30 + 10 fits: packets 1, 2, 2. In
    // the mixed case 585 comes first: 20 + 25 share packet 1 and 10 goes to 2. Then 750 follows: 5
    // in packet 3, 60 in 4, and 1 in 5 because 60 already passes the limit. A stored limit of 60
    // is inclusive: 30 + 30 fills packet 1 exactly.
    const Case cases[] = {
        {.name = "the next packet when the limit is passed",
         .items = {of(p585, 30), of(p585, 30), of(p585, 10)},
         .packets = texts({"1", "2", "2"})},
        {.name = "a first item above the limit fills packet 1",
         .items = {of(p585, 70), of(p585, 5)},
         .packets = texts({"1", "2"})},
        {.name = "two assays never share a packet",
         .items = {of(p585, 2), of(p750, 3)},
         .packets = texts({"1", "2"})},
        {.name = "assays in their order, then the limit",
         .items = {of(p750, 5), of(p585, 20), of(p750, 60), of(p585, 25), of(p750, 1), of(p585, 10)},
         .packets = texts({"3", "1", "4", "1", "5", "2"})},
        {.name = "the stored limit",
         .limit = 60,
         .items = {of(p585, 30), of(p585, 30), of(p585, 10)},
         .packets = texts({"1", "1", "2"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLimit(c.limit);
        // A new parcel for each case makes the numbers start at 1 again.
        const auto [parcel, ids] = newParcel(c.items);
        // The null transaction lets the split commit by itself; otherwise packNums below would see
        // no numbers.
        Parcel::scSplitIntoPackets(parcel, nullptr);
        EXPECT_EQ(packNums(parcel), c.packets);
        // Again: the same numbers.
        Parcel::scSplitIntoPackets(parcel, nullptr);
        EXPECT_EQ(packNums(parcel), c.packets);
    }
}

TEST_F(ParcelPacketsTest, PacketsNumberTheirItemsAcrossPacketsAndTheSummaryTotalsThem) {
    // The split gives five packets: 20 + 25, then 10 of assay 585, then 5, 60 and 1 of assay 750.
    const auto [parcel, ids] = newParcel({{.quantity = 20, .weight = 2},
                                          {.quantity = 25, .weight = 3},
                                          {.quantity = 10, .weight = 1},
                                          {.probe = QStringLiteral("750"), .price = 150000, .quantity = 5},
                                          {.probe = QStringLiteral("750"), .price = 150000, .quantity = 60},
                                          {.probe = QStringLiteral("750"), .price = 150000, .quantity = 1}});
    Parcel::scSplitIntoPackets(parcel, nullptr);
    ParcelPacketList list(parcel, transaction.get());
    ASSERT_TRUE(list.open());
    EXPECT_EQ(rowsOf(*list.getDataSet(), {"PACK_NUM", "DRAG_ME_VID", "PROBE_NAME", "ROWS_COUNT", "QUANTITY"}),
              QStringLiteral("1,Золото,585,2,45;2,Золото,585,1,10;3,Золото,750,1,5;4,Золото,750,1,60;"
                             "5,Золото,750,1,1"));
    const ParcelPacketList::SumInfo s = list.getSumInfo();
    EXPECT_EQ(s.packRows, 5);
    EXPECT_EQ(s.itemRows, 6);
    EXPECT_EQ(s.quantity, 121);
    // Weights are added per item, not per piece: 2 + 3 + 1 + 1 + 1 + 1 = 9, the item of 60 pieces
    // counting as 1 g.
    EXPECT_DOUBLE_EQ(s.weightClear, 9);

    struct Expected {
        int packNum;
        const char* rows;  // NPP, ID position, QUANTITY
    };
    // NPP runs on from packet to packet instead of starting at 1 in each: packet 1 ends with 2, so
    // packet 2 begins with 3.
    const Expected expected[] = {
        {1, "1,0,20;2,1,25"}, {2, "3,2,10"}, {3, "4,3,5"}, {4, "5,4,60"}, {5, "6,5,1"}};
    // The loop below indexes the packets, so a wrong number of them has to stop the test here.
    ASSERT_EQ(list.packets().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        ParcelPacket& packet = *list.packets()[i];
        EXPECT_EQ(packet.getPackNum(), expected[i].packNum);
        // A sheet reopens the packet before it writes the rows: the numbers stay.
        for (int pass = 0; pass < 2; ++pass) {
            data::Dataset& ds = *packet.getDataSet();
            QStringList rows;
            for (ds.first(); !ds.eof(); ds.next()) {
                const int id = ds.fieldByName(QStringLiteral("ID")).asInteger();
                // The generated id is turned into its position among the inserted items, so the
                // expected text is the same on every run. An id of another parcel would give 6,
                // which stands in no expected row.
                const auto at = std::find(ids.begin(), ids.end(), id) - ids.begin();
                rows << QStringLiteral("%1,%2,%3")
                            .arg(ds.fieldByName(QStringLiteral("NPP")).asInteger())
                            .arg(at)
                            .arg(ds.fieldByName(QStringLiteral("QUANTITY")).asInteger());
            }
            EXPECT_EQ(rows.join(u';'), QString::fromLatin1(expected[i].rows));
            packet.reopen();
        }
    }
}

TEST_F(ParcelPacketsTest, SumsByAssayGiveTheTotalsTaxAndWords) {
    // Assay 585 gets 2.5 + 3.75 = 6.25 g at 1000.00, which is 6250.00; assay 750 gets 1.2 g at
    // 1500.00, which is 1800.00. The stones' 0.5 g adds to the gross weight alone.
    const auto [parcel, ids] = newParcel({{.price = 100000, .weight = 2.5, .gem = 0.5},
                                          {.probe = QStringLiteral("750"), .price = 150000, .weight = 1.2},
                                          {.price = 100000, .weight = 3.75}});
    Parcel::scSplitIntoPackets(parcel, nullptr);
    struct Case {
        const char* name;
        bool payer;
        double nds;
        double summaSNds;
    };
    // The sum is 8050.00 in both cases. A payer adds 20 %, 1610.00, and comes to 9660.00; without
    // tax the total equals the sum.
    const Case cases[] = {{"a payer at 20 %", true, 1610.0, 9660.0},
                          {"a company that pays no tax", false, 0, 8050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tax is set before the list is created, and each case builds its own list, so no
        // totals carry over from the case before.
        setTax(c.payer, 20.0f);
        ParcelPacketList list(parcel, transaction.get());
        ASSERT_TRUE(list.open());
        EXPECT_EQ(rowsOf(*list.sumProbe().getDataSet(),
                         {"NPP", "PROBE_NAME", "PRICE_PER_GRAM", "WEIGHT_CLEAR", "SUMMA"}),
                  QStringLiteral("1,585,1000.00,6.25,6250.00;2,750,1500.00,1.20,1800.00"));
        const ParcelPacketList::SumInfo s = list.getSumInfo();
        // The sums are doubles, so they are compared within a tiny tolerance instead of exactly.
        EXPECT_NEAR(s.summa, 8050.0, 1e-9);
        EXPECT_NEAR(s.weightClear, 7.45, 1e-9);
        EXPECT_NEAR(s.weightGem, 0.5, 1e-9);
        EXPECT_NEAR(s.weightAll, 7.95, 1e-9);
        EXPECT_NEAR(s.nds, c.nds, 1e-9);
        EXPECT_NEAR(s.summaSNds, c.summaSNds, 1e-9);
        EXPECT_EQ(s.summaText, utl::Valuta::sumToText(8050.0));
        EXPECT_EQ(s.summaSNdsText, utl::Valuta::sumToText(c.summaSNds));
    }
}

TEST_F(ParcelPacketsTest, ValuesAreRoundedPerItemAndTheTaxIsNot) {
    // At 1234.56 a gram, 7.5 g is 9259.20 and 2.25 g is 2777.76, together 12036.96.
    const auto [parcel, ids] = newParcel({{.probe = QStringLiteral("750"), .price = 123456, .weight = 7.5},
                                          {.probe = QStringLiteral("750"), .price = 123456, .weight = 2.25},
                                          // 0.125 g at 1.00 is 0.125: a half, which goes up.
                                          {.price = 100, .weight = 0.125}});
    Parcel::scSplitIntoPackets(parcel, nullptr);
    ParcelPacketList list(parcel, transaction.get());
    ASSERT_TRUE(list.open());
    const ParcelPacketList::SumInfo s = list.getSumInfo();
    EXPECT_NEAR(s.summa, 12036.96 + 0.13, 1e-9);
    // No tax is set in this test: it counts on the 20 % that TearDown puts back after the tests
    // that change it.
    EXPECT_NEAR(s.nds, (12036.96 + 0.13) * 0.2, 1e-9);
    // The weight is rounded per item as well: 0.125 g counts as 0.13.
    EXPECT_NEAR(s.weightClear, 9.75 + 0.13, 1e-9);

    // The same two items without the third one show the unrounded tax plainly: 20 % of 12036.96 is
    // 2407.392, with three decimals kept.
    const auto [only750, ids750] =
        newParcel({{.probe = QStringLiteral("750"), .price = 123456, .weight = 7.5},
                   {.probe = QStringLiteral("750"), .price = 123456, .weight = 2.25}});
    Parcel::scSplitIntoPackets(only750, nullptr);
    ParcelPacketList list750(only750, transaction.get());
    ASSERT_TRUE(list750.open());
    EXPECT_NEAR(list750.getSumInfo().summa, 12036.96, 1e-9);
    EXPECT_NEAR(list750.getSumInfo().nds, 2407.392, 1e-9);
}

TEST_F(ParcelPacketsTest, TheSplitCommitsAloneAndThePacketsReadWhatIsCommitted) {
    const auto [parcel, ids] = newParcel({{.quantity = 30}, {.quantity = 30}});
    // On a given transaction the numbers stay in it: others see none, nor do the packets, which read
    // through the shared transaction.
    Parcel::scSplitIntoPackets(parcel, transaction.get());
    EXPECT_EQ(packNums(parcel, transaction.get()), texts({"1", "2"}));
    EXPECT_EQ(packNums(parcel), texts({"-", "-"}));
    {
        ParcelPacketList list(parcel, transaction.get());
        ASSERT_TRUE(list.open());
        // The summary runs on the test's transaction and so already counts two packets, although
        // each of them is still empty.
        EXPECT_EQ(list.getSumInfo().packRows, 2);
        ASSERT_EQ(list.packets().size(), 2u);
        EXPECT_EQ(list.packets()[0]->getDataSet()->recordCount(), 0);
    }
    // The rollback drops the pending numbers and releases the changed rows, which the split on its
    // own transaction has to update next.
    transaction->rollback();
    transaction->start();
    // On its own transaction the split commits.
    Parcel::scSplitIntoPackets(parcel, nullptr);
    EXPECT_EQ(packNums(parcel), texts({"1", "2"}));
    // The transaction was started before the split committed, so this list relies on its seeing
    // what others commit later.
    ParcelPacketList list(parcel, transaction.get());
    ASSERT_TRUE(list.open());
    ASSERT_EQ(list.packets().size(), 2u);
    EXPECT_EQ(list.packets()[0]->getDataSet()->recordCount(), 1);
    EXPECT_EQ(list.packets()[1]->getDataSet()->recordCount(), 1);
}

TEST_F(ParcelPacketsTest, AFailureInTheSplitLeavesEveryPacketNumber) {
    const auto [parcel, ids] = newParcel({{.quantity = 30}, {.quantity = 30}, {.quantity = 30}});
    // The split would never give 7 to three items, so an untouched number cannot be mistaken for a
    // new one.
    udb::execSql(QStringLiteral("update PARSEL_SUBJ_GOLD set PACK_NUM = 7 where ID_PARCEL = %1").arg(parcel));
    // The fault sits on the second of three items: a split that committed item by item would leave
    // the first one renumbered.
    setFault(QStringLiteral("FAULT_PACK"), QString::number(ids[1]));
    EXPECT_NE(tolvtest::errorText([parcel] { Parcel::scSplitIntoPackets(parcel, nullptr); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(packNums(parcel), texts({"7", "7", "7"}));
    // With the fault cleared the same split goes through, so the failed one left nothing locked.
    // Two items of 30 pieces pass the limit, hence three packets.
    setFault(QStringLiteral("FAULT_PACK"), QString());
    Parcel::scSplitIntoPackets(parcel, nullptr);
    EXPECT_EQ(packNums(parcel), texts({"1", "2", "3"}));
}

}  // namespace
