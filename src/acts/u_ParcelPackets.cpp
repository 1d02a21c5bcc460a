// The packets of a parcel: the split of its items into numbered packets, the items of each packet, the
// packet summary with the parcel's totals and the sums by assay.

#include "PenaltyContracts.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Valuta.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_Parcel.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

const QString kNPP = QStringLiteral("NPP");
const QString kPACK_NUM = QStringLiteral("PACK_NUM");
const QString kROWS_COUNT = QStringLiteral("ROWS_COUNT");
const QString kQUANTITY = QStringLiteral("QUANTITY");
// Pieces in one packet when the database settings hold no parcelPacketPieceCount.
constexpr int kDefaultPieceLimit = 50;

// The 1-based position of the row being calculated. The dataset does not say which row that is, so it
// is found among the rows fetched so far (a row is fetched before it is calculated) by its key fields.
int rowPosition(data::Dataset& ds, const QStringList& keyFields) {
    // The field indexes and the current row's key values are gathered once, so the scan below need
    // not look names up for each row.
    std::vector<int> indexes;
    std::vector<Variant> key;
    for (const QString& name : keyFields) {
        data::Field& f = ds.fieldByName(name);
        indexes.push_back(f.index());
        key.push_back(f.value());
    }
    for (int row = 0; row < ds.recordCount(); ++row) {
        bool same = true;
        for (size_t i = 0; i < indexes.size() && same; ++i) same = ds.valueAt(row, indexes[i]) == key[i];
        if (same) return row + 1;
    }
    // No fetched row has this key. Positions start at 1, so 0 cannot be taken for one.
    return 0;
}

// A calculated field gets its value from onCalcFields, not from the query, so its name needs no
// column in the select.
data::Field* calculatedInteger(ufb::DataSetWrapper& list, const QString& name) {
    return list.addField(
        std::make_unique<data::Field>(data::DataType::Integer, 0, data::FieldKind::Calculated), name);
}

// Numbers the items in one pass, in the order ParcelSubjGold lists them. A new packet starts when
// the assay changes or the pieces would pass the limit; an item is never divided. With limit 50
// and quantities 30, 15, 10 and 60 of one assay, the packets are 1, 1, 2 and 3: 45 + 10 is over
// the limit, and so is 10 + 60, which leaves the last item alone in a packet above it.
void splitInto(int parcelId, int limit, fb::Transaction* t) {
    DateTime date;
    {
        ufb::AutoQuery q(QStringLiteral(" select DATE_PARCEL from PARCEL where ID = :ID"), t);
        q->setParam(QStringLiteral("ID"), parcelId);
        q->open();
        // If no parcel has this ID, the date keeps its default value and the split goes on with
        // it.
        if (!q->eof()) date = q->field(0)->value().toDateTime();
    }
    const std::unique_ptr<ParcelSubjGold> items = ParcelSubjGold::scCreate(parcelId, date, nullptr, true, t);
    data::Dataset& ds = *items->getDataSet();
    // Prepared outside the loop and run again for each item with new parameters. Each listed item
    // is written, so a repeated split replaces the old numbers, starting from 1.
    ufb::AutoQuery update(QStringLiteral(" update PARSEL_SUBJ_GOLD set PACK_NUM = :PACK where ID = :ID"), t);
    int packet = 1;
    int pieces = 0;
    // False only until the first item is placed. It also keeps the still empty previousProbe from
    // counting as a change of assay.
    bool holdsItem = false;
    Variant previousProbe;
    for (ds.first(); !ds.eof(); ds.next()) {
        const Variant probe = ds.fieldByName(QStringLiteral("ID_PROBE")).value();
        const int quantity = ds.fieldByName(kQUANTITY).asInteger();
        // An empty packet takes the next item whatever its size, so that numbering starts at 1 even when
        // the first item alone is above the limit.
        if (holdsItem && (!(probe == previousProbe) || pieces + quantity > limit)) {
            // holdsItem stays true across this step, because the current item goes into the new
            // packet at once.
            ++packet;
            pieces = 0;
        }
        pieces += quantity;
        update->setParam(QStringLiteral("PACK"), packet);
        update->setParam(QStringLiteral("ID"), ds.fieldByName(QStringLiteral("ID")).value());
        update->execSql();
        previousProbe = probe;
        holdsItem = true;
    }
}

}  // namespace

// ---- the split ------------------------------------------------------------------------------------

void Parcel::scSplitIntoPackets(int parcelId, fb::Transaction* transaction) {
    // A limit of 0 is not special: any item of at least one piece then exceeds it, so each gets a
    // packet of its own.
    const int limit = udb::dbIniReadInt(QStringLiteral("DEFAULTS"), QStringLiteral("parcelPacketPieceCount"),
                                        kDefaultPieceLimit);
    // Without the caller's transaction the packets are committed, all of them or none: they read the
    // numbers through another transaction.
    ufb::inTransaction(transaction, TolvMain::getZarvelDb(),
                       [&](fb::Transaction* work) { splitInto(parcelId, limit, work); });
}

// ---- ParcelPacket ---------------------------------------------------------------------------------

ParcelPacket::ParcelPacket(int parcelId, int packNum, int rowOffset)
    : ufb::QueryWrapper(TolvMain::getZarvelDb()),
      parcelId_(parcelId),
      packNum_(packNum),
      rowOffset_(rowOffset) {
    // Prices and sums are stored in hundredths and divided here: 15050 becomes 150.50. The left
    // joins keep an item in the list even if its contract, branch or subject is not found. The
    // query runs on the database's own connection, not in a caller's transaction, so packet
    // numbers have to be committed before it opens.
    setSql(
        QStringLiteral(
            " select PSG.ID_CONTRACT, PSG.ID_CONTR_SUBJ, PSG.ID, DF.NUMBER as FILIAL_NUMBER, PC.CONTRACT_NUM,"
            " PC.CONTRACT_DATE, SBJS.NAME as SUBJ_NAME, cast((SBJS.PRICE / 100.00) as float) as SUBJ_PRICE,"
            " cast((SBJS.DEPOSIT_SUM / 100.00) as float) as SUBJ_DEPOSIT_SUM, PSG.PROBE_NAME,"
            " cast((PSG.PRICE_PER_GRAM / 100.00) as float) as PRICE_PER_GRAM, PSG.QUANTITY,"
            " PSG.WEIGHT as WEIGHT_CLEAR, PSG.WEIGHT_GEM, PSG.WEIGHT + PSG.WEIGHT_GEM as WEIGHT_ALL,"
            " ((PSG.WEIGHT * PSG.PRICE_PER_GRAM) / 100.00) as SUMMA, PSG.TO_SALE_DATE,"
            " cast((PSG.PROC_SUM / 100.00) as float) as PROC_SUM, cast((PSG.STOR_SUM / 100.00) as float) as "
            "STOR_SUM, cast((PSG.PEN_SUM / 100.00) as float) as PEN_SUM, PSG.PACK_NUM"
            " from PARSEL_SUBJ_GOLD PSG"
            " left join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PSG.ID_CONTRACT"
            " left join DIR_FILIAL DF on DF.ID = PC.FILIAL_ID"
            " left join SUBJECTS SBJS on SBJS.ID = PSG.ID_CONTR_SUBJ"
            " where PSG.ID_PARCEL = ") +
        QString::number(parcelId_) + QStringLiteral(" and PSG.PACK_NUM = ") + QString::number(packNum_) +
        // By ID: the item numbers come out the same at every reopen.
        QStringLiteral(" order by PSG.ID"));
    initFields();
    // The handler captures this, so a packet must stay at one address. The list holds packets by
    // unique_ptr, and moving the pointer does not move the packet.
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { calcFields(ds); };
}

ParcelPacket::~ParcelPacket() = default;

// The names have to match the column aliases of the select, except for NPP, which is calculated.
// The sheets ask for fields by these names.
void ParcelPacket::initFields() {
    calculatedInteger(*this, kNPP);
    addIntegerField(QStringLiteral("ID"));
    addIntegerField(QStringLiteral("FILIAL_NUMBER"));
    addStringField(QStringLiteral("CONTRACT_NUM"), 80);
    addDateField(QStringLiteral("CONTRACT_DATE"));
    addStringField(QStringLiteral("SUBJ_NAME"), 255);
    addFloatFieldExt(QStringLiteral("SUBJ_PRICE"), 2);
    addFloatFieldExt(QStringLiteral("SUBJ_DEPOSIT_SUM"), 2);
    addStringField(QStringLiteral("PROBE_NAME"), 80);
    addFloatFieldExt(QStringLiteral("PRICE_PER_GRAM"), 2);
    addIntegerField(kQUANTITY);
    for (const char* name :
         {"WEIGHT_CLEAR", "WEIGHT_GEM", "WEIGHT_ALL", "SUMMA", "PROC_SUM", "STOR_SUM", "PEN_SUM"})
        addFloatFieldExt(QString::fromLatin1(name), 2);
}

void ParcelPacket::calcFields(data::Dataset& ds) {
    // Continues the numbering from packet to packet: with 12 items in the first, the second has
    // offset 12 and its first row gets 13.
    ds.fieldByName(kNPP).setValue(rowPosition(ds, {QStringLiteral("ID")}) + rowOffset_);
}

// ---- ParcelSumProbe -------------------------------------------------------------------------------

ParcelSumProbe::ParcelSumProbe(int parcelId, fb::Transaction* transaction)
    : ufb::QueryWrapper(transaction), parcelId_(parcelId) {
    // One row for each pair of assay and price, so an assay taken at two prices appears twice.
    // Items are rounded before they are summed, as in the packet list's query, which keeps the two
    // totals equal.
    setSql(QStringLiteral(
               " select PSG.PROBE_NAME, cast((PSG.PRICE_PER_GRAM / 100.00) as float) as PRICE_PER_GRAM,"
               " SUM(roundTo(PSG.WEIGHT, -2)) as WEIGHT_CLEAR,"
               " SUM(roundTo(PSG.WEIGHT * PSG.PRICE_PER_GRAM / 100.00, -2)) as SUMMA"
               " from PARSEL_SUBJ_GOLD PSG where PSG.ID_PARCEL = ") +
           QString::number(parcelId_) +
           QStringLiteral(" group by PSG.PROBE_NAME, PSG.PRICE_PER_GRAM order by PSG.PROBE_NAME"));
    initFields();
    getDataSet()->onCalcFields = [](data::Dataset& ds) {
        // The key has to be the full set of grouping columns. By PROBE_NAME alone, the second
        // price of an assay would get the number of the first.
        ds.fieldByName(kNPP).setValue(
            rowPosition(ds, {QStringLiteral("PROBE_NAME"), QStringLiteral("PRICE_PER_GRAM")}));
    };
}

ParcelSumProbe::~ParcelSumProbe() = default;

void ParcelSumProbe::initFields() {
    addStringField(QStringLiteral("PROBE_NAME"), 80);
    for (const char* name : {"PRICE_PER_GRAM", "WEIGHT_CLEAR", "SUMMA"})
        addFloatFieldExt(QString::fromLatin1(name), 2);
    calculatedInteger(*this, kNPP);
}

// ---- ParcelPacketList -----------------------------------------------------------------------------

ParcelPacketList::ParcelPacketList(int parcelId, fb::Transaction* transaction)
    : ufb::QueryWrapper(transaction), parcelId_(parcelId), sumProbe_(parcelId, transaction) {
    // count(PACK_NUM) skips items that have no packet number, so ROWS_COUNT and the item total
    // built on it are right only after the split. The left joins keep items whose tariff or metal
    // type is not found.
    setSql(QStringLiteral(
               " select PSG.PACK_NUM, DMe.NAME as DRAG_ME_VID, PSG.PROBE_NAME, count(PACK_NUM) as ROWS_COUNT,"
               " cast((PSG.PRICE_PER_GRAM / 100.00) as float) as PRICE_PER_GRAM,"
               " SUM(PSG.QUANTITY) as QUANTITY, SUM(roundTo(PSG.WEIGHT, -2)) as WEIGHT_CLEAR,"
               " SUM(roundTo(PSG.WEIGHT_GEM, -2)) as WEIGHT_GEM,"
               " SUM(roundTo(PSG.WEIGHT + PSG.WEIGHT_GEM, -2)) as WEIGHT_ALL,"
               " SUM(roundTo(PSG.WEIGHT * PSG.PRICE_PER_GRAM / 100.00, -2)) as SUMMA"
               " from PARSEL_SUBJ_GOLD PSG"
               " left join GOLD_TARIF GTf on GTf.ID = PSG.ID_PROBE"
               " left join DIR_DRAGME_TYPE DMe on DMe.ID = GTf.ID_ME_TYPE"
               " where PSG.ID_PARCEL = ") +
           QString::number(parcelId_) +
           QStringLiteral(" group by PSG.PACK_NUM, DMe.NAME, PSG.PROBE_NAME, PSG.PRICE_PER_GRAM"
                          " order by PSG.PACK_NUM"));
    initFields();
}

ParcelPacketList::~ParcelPacketList() {
    // The packets go first, while the list's other members and its own query still exist.
    packets_.clear();
}

void ParcelPacketList::initFields() {
    clearFields();
    addIntegerField(kPACK_NUM);
    addStringField(QStringLiteral("DRAG_ME_VID"), 80);
    addStringField(QStringLiteral("PROBE_NAME"), 80);
    addIntegerField(kROWS_COUNT);
    addFloatFieldExt(QStringLiteral("PRICE_PER_GRAM"), 2);
    // A sum of integers comes back from the database as a 64-bit value, unlike the plain QUANTITY
    // of a single packet.
    addLargeintField(kQUANTITY);
    for (const char* name : {"WEIGHT_CLEAR", "WEIGHT_GEM", "WEIGHT_ALL", "SUMMA"})
        addFloatFieldExt(QString::fromLatin1(name), 2);
}

// Opens the query, then derives the totals, the packets and the assay sums from the same parcel.
// Call it once for each list: buildPackets adds to packets_ without emptying it. If the query does
// not become active, it returns false and none of these are filled.
bool ParcelPacketList::open() {
    QueryWrapper::open();
    if (!getDataSet()->active()) return false;
    calcTotals();
    buildPackets();
    sumProbe_.open();
    return true;
}

void ParcelPacketList::calcTotals() {
    data::Dataset& ds = *getDataSet();
    // Counts of a partly fetched query are not totals.
    ds.fetchAll();
    SumInfo s;
    s.packRows = ds.recordCount();
    // Items, as against packRows, which counts summary rows: three rows with ROWS_COUNT 12, 8 and
    // 5 give packRows 3 and itemRows 25.
    s.itemRows = static_cast<int>(udb::sumField(ds, kROWS_COUNT));
    s.quantity = static_cast<int>(udb::sumField(ds, kQUANTITY));
    s.weightClear = udb::sumField(ds, QStringLiteral("WEIGHT_CLEAR"));
    s.weightGem = udb::sumField(ds, QStringLiteral("WEIGHT_GEM"));
    s.weightAll = udb::sumField(ds, QStringLiteral("WEIGHT_ALL"));
    s.summa = udb::sumField(ds, QStringLiteral("SUMMA"));
    s.summaText = utl::Valuta::sumToText(s.summa);
    const CompanyInfo company(1);
    // Left unrounded: the sheets write money with four decimals.
    s.nds = company.isCompanyVATPayer ? s.summa * company.VATValue * 0.01 : 0.0;
    // VATValue is a percentage: 1000 at 20 gives a tax of 200 and 1200 in total. For a company
    // that does not pay VAT the tax is 0 and both sums are equal.
    s.summaSNds = s.summa + s.nds;
    s.summaSNdsText = utl::Valuta::sumToText(s.summaSNds);
    // Assigned in one go at the end, so sumInfo_ never holds half-computed totals.
    sumInfo_ = s;
}

// Creates and opens one packet for each summary row, passing on how many items came before it:
// packets of 12, 8 and 5 items get offsets 0, 12 and 20.
void ParcelPacketList::buildPackets() {
    data::Dataset& ds = *getDataSet();
    int offset = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        auto packet =
            std::make_unique<ParcelPacket>(parcelId_, ds.fieldByName(kPACK_NUM).asInteger(), offset);
        packet->open();
        // recordCount covers only fetched rows; without this the next packet's offset could be too
        // small and item numbers would repeat.
        packet->getDataSet()->fetchAll();
        offset += packet->getDataSet()->recordCount();
        packets_.push_back(std::move(packet));
    }
    // The loop leaves the cursor past the last row, and the sheets read this dataset next.
    ds.first();
}

}  // namespace TolvLogic
