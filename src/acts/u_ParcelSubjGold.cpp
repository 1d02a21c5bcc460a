/*
 * Holds the gold items of one parcel as grid rows and moves their contracts between "on sale" and
 * "sold" when the parcel is saved. The constructor loads the stored rows; acts can then be added
 * or taken out as a block, and the checks compare tariffs and prices across the rows. A save walks
 * the rows, writing the contract's sale before the item itself, and then deals with the deleted
 * rows by putting their contracts back on sale. Most steps read field(), meaning the dataset's
 * current record, so code that moves that record changes what the next step works on.
 */
#include <QScopeGuard>
#include <limits>
#include <map>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "PenaltySales.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_DBRecord.h"
#include "kv_Exception.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_Parcel.h"

#include <limits>
#include "u_accruals.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

const QString kID = QStringLiteral("ID");
const QString kID_ACT = QStringLiteral("ID_ACT");
const QString kID_ACT_SUBJ = QStringLiteral("ID_ACT_SUBJ");
const QString kID_CONTRACT = QStringLiteral("ID_CONTRACT");
const QString kID_PROBE = QStringLiteral("ID_PROBE");
const QString kPROBE_NAME = QStringLiteral("PROBE_NAME");
const QString kPRICE_PER_GRAM = QStringLiteral("PRICE_PER_GRAM");
const QString kTO_SALE_SUM = QStringLiteral("TO_SALE_SUM");
const QString kTO_SALE_DATE = QStringLiteral("TO_SALE_DATE");
const QString kFIL_NUM = QStringLiteral("FIL_NUM");
const QString kID_WARE_FROM = QStringLiteral("ID_WARE_FROM");
const QString kID_WARE_TO = QStringLiteral("ID_WARE_TO");

constexpr int kPercentStep = 2;

// The joins from a contract's pledged item on that both selects share.
const char* const kItemJoins =
    " left join SUBJECTS_GOLD sg on sg.ID = s.ID"
    " left join PENALTY_CONTRACTS pc on pc.CONTRACT_ID = s.ID_CONTRACT"
    " left join CLIENTS c on c.CLIENT_ID = pc.CLIENT_ID"
    " left join CONTRACT_IMPORT ci on ci.CONTRACT_ID = pc.CONTRACT_ID";
// These joins start from the alias a, so the select they are appended to must have joined ACT
// under that name first. PLACES is joined twice, once for each warehouse id, and ACT_IMPORT brings
// the warehouse texts that stand in when an id is null.
const char* const kPlaceJoins =
    " left join DIR_FILIAL f on f.ID = a.ID_FILIAL"
    " left join PLACES pf on pf.PLACE_ID = a.ID_WARE_FROM"
    " left join PLACES pt on pt.PLACE_ID = a.ID_WARE_TO"
    " left join ACT_IMPORT ai on ai.ID = a.ID";

}  // namespace

std::unique_ptr<ParcelSubjGold> ParcelSubjGold::scCreate(int parcelId, DateTime date, AccrualsCacher* cache,
                                                         bool ordered, fb::Transaction* transaction) {
    // The pledge type is looked up by its code, so no type number is fixed in this class.
    return std::make_unique<ParcelSubjGold>(parcelId, TDepositTypes::scGetIdByCode(QStringLiteral("GOLD")),
                                            date, cache, ordered, transaction);
}

ParcelSubjGold::ParcelSubjGold(int parcelId, int subjTypeId, DateTime date, AccrualsCacher* cache,
                               bool ordered, fb::Transaction* transaction)
    : ActSubjsGold(parcelId, subjTypeId, date, cache, transaction),
      parcelId_(parcelId),
      date_(date),
      cache_(cache),
      ordered_(ordered) {
    // These calls belong in this constructor's body: buildSql reads parcelId_ and ordered_, which
    // the initialiser list has set by now. During the base constructor those members would not
    // exist yet, and a virtual call from there would not reach this class's overrides.
    init();
    loadFromDB();
    open();
}

ParcelSubjGold::~ParcelSubjGold() = default;

// ---- fields and looks -----------------------------------------------------------------------------

void ParcelSubjGold::initFields() {
    ActSubjsGold::initFields();
    // A calculated field has no column in the selects; its text is put together in OnCalcFields
    // from the fields around it.
    const auto calculated = [this](const QString& name) {
        addField(std::make_unique<data::Field>(data::DataType::String, 80, data::FieldKind::Calculated),
                 name);
    };
    addStringField(QStringLiteral("ACT_NUM"), 80);
    // Hidden from the user but needed by the code: delActFromParcel matches rows by ID_ACT, and
    // saveOneSubj stores ID_ACT and ID_ACT_SUBJ with the item.
    for (const QString& name : {kID_ACT, kID_ACT_SUBJ, QStringLiteral("ID_FILIAL")})
        addIntegerField(name)->setVisible(false);
    addIntegerField(kFIL_NUM);
    addIntegerField(kID_WARE_FROM)->setVisible(false);
    // The texts come in pairs: the one ending in 1 is the name from PLACES, the one ending in 2 is
    // the text kept in ACT_IMPORT. OnCalcFields chooses between them, so both have to be loaded.
    addStringField(QStringLiteral("WARE_FROM1"), 80);
    addStringField(QStringLiteral("WARE_FROM2"), 80);
    calculated(QStringLiteral("WARE_FROM"));
    addIntegerField(kID_WARE_TO)->setVisible(false);
    addStringField(QStringLiteral("WARE_TO1"), 80);
    addStringField(QStringLiteral("WARE_TO2"), 80);
    calculated(QStringLiteral("WARE_TO"));

    // Starts the columns afresh, so that the grid shows the table below in its own order. The
    // fields added above and by the base class stay; only their display is redefined.
    clearColumns();
    struct Col {
        const char* field;
        int width;
        const char* key;
        const char16_t* caption;
    };
    // Captions written as group|title share the text before the bar with their neighbours: first
    // the parcel's figures, then the contract's, then the debt. A new column belongs next to the
    // others of its group, because the array order is the order in which the columns are added.
    static const Col columns[] = {
        {"FIL_NUM", 40, "u_Parcel.ParcelSubjGold.initFields.FIL_NUM", u"№ филиала"},
        {"ACT_NUM", 40, "field.ACT_NUM", u"№ акта"},
        {"CONTRACT_NUM", 40, "field.CONTRACT_NUM", u"№ дог"},
        {"CONTRACT_DATE", 60, "field.DATE", u"Дата"},
        {"CLIENT_NAME", 80, "field.CLIENT_NAME", u"ФИО клиента"},
        {"WARE_FROM", 80, "u_Parcel.ParcelSubjGold.initFields.WARE_FROM", u"Склад хранения"},
        {"WARE_TO", 80, "u_Parcel.ParcelSubjGold.initFields.WARE_TO", u"Склад назначения"},
        {"NAME", 80, "field.NAME", u"Предмет залога"},
        {"TO_SALE_DATE", 60, "field.TO_SALE_DATE", u"на реализ."},
        {"QUANTITY", 60, "u_Parcel.ParcelSubjGold.initFields.QUANTITY", u"Посылка|Кол-во"},
        {"PROBE_NAME", 60, "u_Parcel.ParcelSubjGold.initFields.PROBE_NAME", u"Посылка|Проба"},
        {"PRICE_PER_GRAM", 60, "u_Parcel.ParcelSubjGold.initFields.PRICE_PER_GRAM", u"Посылка|Цена за 1 г"},
        {"WEIGHT_ALL", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT_ALL", u"Посылка|Общий вес"},
        {"WEIGHT_GEM", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT_GEM", u"Посылка|Вес б/ц"},
        {"WEIGHT", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT", u"Посылка|Лигатурн. вес"},
        {"TO_SALE_SUM", 80, "u_Parcel.ParcelSubjGold.initFields.TO_SALE_SUM", u"Посылка|Оценка"},
        {"QUANTITY_CONTR", 80, "u_Parcel.ParcelSubjGold.initFields.QUANTITY_CONTR", u"По договору|Кол-во"},
        {"PROB_NAME_CONTR", 60, "u_Parcel.ParcelSubjGold.initFields.PROB_NAME_CONTR", u"По договору|Проба"},
        {"PRICE_PER_GRAM_CONTR", 60, "u_Parcel.ParcelSubjGold.initFields.PRICE_PER_GRAM_CONTR",
         u"По договору|Цена за 1 г"},
        {"WEIGHT_ALL_CONTR", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT_ALL_CONTR",
         u"По договору|Общий вес"},
        {"WEIGHT_GEM_CONTR", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT_GEM_CONTR",
         u"По договору|Вес б/ц"},
        {"WEIGHT_CONTR", 60, "u_Parcel.ParcelSubjGold.initFields.WEIGHT_CONTR", u"По договору|Лигатурн. вес"},
        {"PRICE", 80, "u_Parcel.ParcelSubjGold.initFields.PRICE", u"По договору|Оценка"},
        {"DEB_SUM", 80, "u_Parcel.ParcelSubjGold.initFields.DEB_SUM", u"Задолженность|Ссуда"},
        {"PROC", 60, "u_Parcel.ParcelSubjGold.initFields.PROC", u"Задолженность|%"},
        {"STOR", 60, "u_Act.ActSubjsGold.initFields.STOR", u"Задолженность|Хранение"},
        {"PENALTY", 60, "u_Parcel.ParcelSubjGold.initFields.PENALTY", u"Задолженность|Пеня"},
        {"PROC_PENALTY", 60, "u_Parcel.ParcelSubjGold.initFields.PROC_PENALTY",
         u"Задолженность|Итого начисления"},
    };
    for (const Col& c : columns) {
        grid::Column& column = addSubjColumn(QString::fromLatin1(c.field), c.width, c.key, c.caption);
        if (column.fieldName == kPROBE_NAME) column.editButton = true;
    }
    markReadOnlyColumns();
}

// Builds both warehouse texts from the ids. With a sender id the PLACES name is used as it is, and
// a missing destination becomes the central office text. Without a sender id the branch number
// goes in front: FIL_NUM 7 and WARE_FROM2 "Main" give "7.Main", and a missing destination is built
// from WARE_TO2 the same way. A destination that has an id is shown without the prefix in both
// cases.
void ParcelSubjGold::OnCalcFields(data::Dataset& ds) {
    ActSubjsGold::OnCalcFields(ds);
    const auto text = [&ds](const char* name) {
        return ds.fieldByName(QString::fromLatin1(name)).asString();
    };
    const QString branch = ds.fieldByName(kFIL_NUM).asString() + u'.';
    const bool noDestination = ds.fieldByName(kID_WARE_TO).isNull();
    QString from;
    QString to;
    if (ds.fieldByName(kID_WARE_FROM).isNull()) {
        // An act received from a branch: its warehouses are the branch's texts.
        from = branch + text("WARE_FROM2");
        to = noDestination ? branch + text("WARE_TO2") : text("WARE_TO1");
    } else {
        from = text("WARE_FROM1");
        to = noDestination ? actTable("field.cen_office") : text("WARE_TO1");
    }
    ds.fieldByName(QStringLiteral("WARE_FROM")).setValue(from);
    ds.fieldByName(QStringLiteral("WARE_TO")).setValue(to);
}

// ---- selects --------------------------------------------------------------------------------------

QString ParcelSubjGold::buildSql() const {
    // TO_SALE_SUM is not read: the handlers compute it from the price and the weights as they load.
    QString sql =
        QStringLiteral(
            " select psg.ID, psg.ID_ACT_SUBJ, psg.ID_ACT, psg.ID_CONTRACT, a.NUM as ACT_NUM,"
            " pc.CONTRACT_NUM, pc.CONTRACT_DATE, c.CLIENT_NAME as CLIENT_NAME1,"
            " ci.CLIENT_NAME as CLIENT_NAME2, a.ID_FILIAL, f.NUMBER as FIL_NUM, a.ID_WARE_FROM,"
            " a.ID_WARE_TO, pf.PLACE_NAME as WARE_FROM1, ai.WARE_FROM as WARE_FROM2,"
            " pt.PLACE_NAME as WARE_TO1, ai.WARE_TO as WARE_TO2, psg.ID_CONTR_SUBJ as ID_SUBJ_CONTR,"
            " psg.TO_SALE_DATE, psg.ID_PROBE, psg.PROBE_NAME, psg.PRICE_PER_GRAM, psg.QUANTITY,"
            " psg.WEIGHT, psg.WEIGHT_GEM, psg.WEIGHT + psg.WEIGHT_GEM as WEIGHT_ALL, s.NAME,"
            " s.ITEMS_COUNT as QUANTITY_CONTR, s.PRICE, sg.PROB_NAME as PROB_NAME_CONTR,"
            " sg.PRICE_PER_GRAM as PRICE_PER_GRAM_CONTR, sg.WEIGHT as WEIGHT_ALL_CONTR,"
            " sg.WEIGHT_GEM as WEIGHT_GEM_CONTR, sg.WEIGHT - sg.WEIGHT_GEM as WEIGHT_CONTR,"
            " psg.DEB_SUM, psg.PROC_SUM as PROC, psg.STOR_SUM as STOR, psg.PEN_SUM as PENALTY"
            " from PARSEL_SUBJ_GOLD psg"
            " left join GOLD_TARIF GTf on GTf.ID = psg.ID_PROBE"
            " left join PARCEL p on p.ID = psg.ID_PARCEL"
            " left join ACT a on a.ID = psg.ID_ACT"
            " left join SUBJECTS s on s.ID = psg.ID_CONTR_SUBJ") +
        QString::fromLatin1(kItemJoins) + QString::fromLatin1(kPlaceJoins) + QStringLiteral(" where p.id=") +
        QString::number(parcelId_);
    // Ending with the key, so that the packet split comes out the same every time.
    if (ordered_) sql += QStringLiteral(" order by GTf.ID_ME_TYPE, psg.PROBE_NAME, f.number, psg.ID");
    // Two weight conventions meet in this select. The parcel's WEIGHT leaves the gems out, so the
    // total is a sum: 10 + 2 = 12. The contract's WEIGHT includes them, so the net weight is a
    // difference: 12 - 2 = 10. buildActSql follows the same rule, and mixing the two would count
    // the gems twice or not at all. GOLD_TARIF is joined for the sort order alone.
    return sql;
}

// Selects an act's items under the field names that buildSql uses, so that the rows can be copied
// into the dataset by name. ID is left out on purpose of the copy: the item's own key arrives as
// ID_ACT_SUBJ, and the empty ID is what saveOneSubj takes as the sign of a row still to be
// inserted.
QString ParcelSubjGold::buildActSql(int actId) const {
    // The order of the columns is the order the row takes them in: the stored debt figures come last
    // and replace the shares the sale date computes as it arrives.
    return QStringLiteral(
               " select a.NUM as ACT_NUM, sa.ID as ID_ACT_SUBJ, a.ID as ID_ACT, sa.ID_CONTRACT,"
               " pc.CONTRACT_NUM, pc.CONTRACT_DATE, c.CLIENT_NAME as CLIENT_NAME1, ci.CLIENT_NAME as "
               "CLIENT_NAME2,"
               " a.ID_FILIAL, f.NUMBER as FIL_NUM, a.ID_WARE_FROM, a.ID_WARE_TO, pf.PLACE_NAME as WARE_FROM1,"
               " ai.WARE_FROM as WARE_FROM2, pt.PLACE_NAME as WARE_TO1, ai.WARE_TO as WARE_TO2,"
               " sa.ID_SUBJ_CONTR, sa.TO_SALE_DATE, ga.ID_PROBE, ga.PROBE_NAME, ga.PRICE_PER_GRAM, "
               "ga.QUANTITY,"
               " ga.WEIGHT, ga.WEIGHT + ga.WEIGHT_GEM as WEIGHT_ALL, ga.WEIGHT_GEM, s.NAME, s.PRICE,"
               " sg.PROB_NAME as PROB_NAME_CONTR, sg.PRICE_PER_GRAM as PRICE_PER_GRAM_CONTR,"
               " sg.WEIGHT as WEIGHT_ALL_CONTR, sg.WEIGHT_GEM as WEIGHT_GEM_CONTR,"
               " sg.WEIGHT - sg.WEIGHT_GEM as WEIGHT_CONTR, s.ITEMS_COUNT as QUANTITY_CONTR, sa.DEB_SUM,"
               " sa.PROC_SUM as PROC, sa.STOR_SUM as STOR, sa.PEN_SUM as PENALTY"
               " from ACT_SUBJ sa"
               " left join ACT a on a.ID = sa.ID_ACT"
               " left join ACT_SUBJ_GOLD ga on ga.ID = sa.ID"
               " left join SUBJECTS s on s.ID = sa.ID_SUBJ_CONTR") +
           QString::fromLatin1(kItemJoins) +
           QStringLiteral(" left join TOSALE ts on ts.CONTRACT_ID = pc.CONTRACT_ID") +
           QString::fromLatin1(kPlaceJoins) + QStringLiteral(" where a.id=") + QString::number(actId);
}

// ---- acts in and out ------------------------------------------------------------------------------

void ParcelSubjGold::addOneActToParcel(int actId, ui::ProgressWindow* progress) {
    // Totals stay off while the rows fill. The guard turns them on again when the act has no items
    // or an exception leaves the method early; on the normal path they are switched on by hand
    // further down, because refreshTotals runs before the guard does.
    setTotalsOn(false);
    const auto totalsBack = qScopeGuard([this] { setTotalsOn(true); });
    ufb::AutoQuery q(buildActSql(actId), getTransaction());
    q->open();
    // The whole result is copied to memory first, since the progress bar needs the number of rows
    // before the first one is appended.
    std::vector<std::vector<std::pair<QString, Variant>>> rows;
    for (; !q->eof(); q->next()) {
        std::vector<std::pair<QString, Variant>> row;
        for (int i = 0; i < q->fieldCount(); ++i)
            row.emplace_back(q->field(i)->fieldName(), q->field(i)->value());
        rows.push_back(std::move(row));
    }
    if (progress) {
        progress->showSecondBar(true);
        progress->initPercent2(parcelTable("u_Parcel.ParcelSubjGold.addOneActToParcel"),
                               static_cast<int>(rows.size()), kPercentStep);
    }
    // An act without items leaves the dataset as it was, and neither totals nor accruals are
    // worked out again.
    if (rows.empty()) return;
    data::Dataset* ds = getDataSet();
    {
        data::ControlsDisabled off(*ds);
        if (!ds->active()) ds->open();
        for (const auto& row : rows) {
            ds->append();
            // Column by column in the select's order, so that the handlers see the row as it fills.
            for (const auto& [name, value] : row) {
                // A selected column with no field of that name in the dataset is passed over
                // without an error, so a misspelt alias in buildActSql would show up as an empty
                // field.
                if (data::Field* f = ds->findField(name)) f->setValue(value);
            }
            ds->post();
            // After the post the current record is the row just added, so field() gives its
            // contract. The call is made once for each item: a contract with two items in the act
            // is reported twice.
            noteAddedContract(field(kID_CONTRACT).asInteger());
            if (progress) progress->step2();
        }
    }
    setTotalsOn(true);
    refreshTotals();
    recalcAccrualSums();
}

// Drops an act's rows from the dataset. The stored rows and their contracts are dealt with at the
// save, when saveDeletedSubjs works through the deleted keys.
void ParcelSubjGold::delActFromParcel(int actId) {
    setTotalsOn(false);
    {
        // The inner block sets the order at its end: the controls come back first, then the
        // totals, and refreshTotals runs after both.
        const auto totalsBack = qScopeGuard([this] { setTotalsOn(true); });
        data::Dataset* ds = getDataSet();
        data::ControlsDisabled off(*ds);
        ds->first();
        while (!ds->eof()) {
            if (field(kID_ACT).asInteger() == actId) {
                // Removing a record brings the following one into its place, so the walk must not
                // advance here. With rows of acts 5, 5, 6, a next() after the first removal would
                // jump over the second row of act 5.
                ds->remove();
            } else {
                ds->next();
            }
        }
    }
    refreshTotals();
}

// ---- checks ---------------------------------------------------------------------------------------

bool ParcelSubjGold::checkProbeIdNotNull() {
    // Looks for the first row without a tariff id. If there is one, the user gets an error and the
    // current record stays on that row, ready to be filled in; otherwise the earlier position is
    // restored. An empty dataset passes.
    data::Dataset* ds = getDataSet();
    const int back = ds->recNo();
    {
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof(); ds->next()) {
            if (field(kID_PROBE).isNull()) break;
        }
    }
    // The loop leaves by break at a row with no tariff id, so not being at the end means that one
    // was found.
    if (!ds->eof()) {
        ui::dialogs().message(parcelTable("u_Parcel.ParcelSubjGold.checkProbeIdNotNull"), ui::MsgType::Error,
                              ui::Button::Ok, QString());
        return false;
    }
    // A position that is not positive is no row to go back to, as may happen with an empty
    // dataset.
    if (back > 0) ds->setRecNo(back);
    return true;
}

// Checks that items of one tariff carry one price. The first price met for a tariff id is
// remembered and later rows are compared with it: 1500 and then 1550 under the same id is a
// conflict. In that case the answer is false even when the user agrees to new tariffs, so a caller
// has to run the check again after the prices have been replaced.
bool ParcelSubjGold::checkProbePrices() {
    data::Dataset* ds = getDataSet();
    const int back = ds->recNo();
    std::map<int, int> prices;
    bool conflict = false;
    {
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof() && !conflict; ds->next()) {
            const int probe = field(kID_PROBE).asInteger();
            const int price = field(kPRICE_PER_GRAM).asInteger();
            // emplace leaves an existing entry alone and returns it, so one lookup both stores a
            // new price and finds the old one to compare.
            const auto [it, added] = prices.emplace(probe, price);
            conflict = !added && it->second != price;
            // Leaving here keeps the current record on the conflicting row. The loop condition
            // alone would stop the walk too, but only after next() had moved one row further.
            if (conflict) break;
        }
    }
    if (!conflict) {
        if (back > 0) ds->setRecNo(back);
        return true;
    }
    const ui::ModalResult answer =
        ui::dialogs().message(parcelTable("u_Parcel.ParcelSubjGold.checkProbePrices"), ui::MsgType::Warning,
                              ui::Button::Yes | ui::Button::No, QString());
    if (answer == ui::ModalResult::Yes) setNewTarifs();
    return false;
}

// Overwrites the probe name and price of the rows with what their tariffs hold now. It gives up at
// once when a row has no tariff id, since there would be nothing to look up.
void ParcelSubjGold::setNewTarifs() {
    if (!checkProbeIdNotNull()) return;
    data::Dataset* ds = getDataSet();
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    {
        data::ControlsDisabled off(*ds);
        // Bulk mode covers the whole walk, and the guard ends it even if a lookup or a post
        // throws. The totals are refreshed once, after the block has closed.
        setBulk(true);
        const auto bulkOff = qScopeGuard([this] { setBulk(false); });
        progress->initPercent(parcelTable("u_Parcel.ParcelSubjGold.setNewTarifs.fProgress"),
                              ds->recordCount(), true, kPercentStep);
        for (ds->first(); !ds->eof(); ds->next()) {
            GoldTarifInfo tariff(getTransaction());
            tariff.setValue(GoldTarifInfo::gID, field(kID_PROBE).value());
            // A tariff that is not found leaves its row untouched: the row does not even enter
            // edit mode, and the walk goes on.
            if (tariff.Select(getTransaction()) > 0) {
                ds->edit();
                field(kPROBE_NAME).setValue(tariff.getValue(GoldTarifInfo::gPROB_NAME));
                field(kPRICE_PER_GRAM).setValue(tariff.getValue(GoldTarifInfo::gPRICE_PER_GRAM));
                ds->post();
            }
            progress->step();
        }
        progress->complete();
        ds->first();
    }
    refreshTotals();
    ui::dialogs().message(parcelTable("u_Parcel.ParcelSubjGold.setNewTarifs.Message"),
                          ui::MsgType::Information, ui::Button::Ok, QString());
}

// ---- saving ---------------------------------------------------------------------------------------

void ParcelSubjGold::saveSubjs(Parcel& parcel) {
    // Writes the rows in dataset order and then handles the deleted ones. The walk depends on
    // saveOneSubj leaving the current record where it is; anything added there that moves the
    // record would skip or repeat items.
    data::Dataset* ds = getDataSet();
    {
        data::ControlsDisabled off(*ds);
        if (!ds->active()) ds->open();
        std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
        progress->initPercent(parcelTable("u_Parcel.ParcelSubjGold.saveSubjs"), ds->recordCount(), true,
                              kPercentStep);
        for (ds->first(); !ds->eof(); ds->next()) {
            saveOneSubj(parcel);
            progress->step();
        }
        // Deleted rows are no longer in the dataset, so the walk above does not meet them and they
        // need this step of their own.
        saveDeletedSubjs(parcel);
    }
    ds->first();
}

void ParcelSubjGold::saveOneSubj(Parcel& parcel) {
    // This runs for each item, not for each contract. With two items of one contract, the first
    // pass writes the sale with the sum of both, and the second finds that sale and updates it
    // with the same sum.
    saveContractPrms(parcel);
    // Has to be read before the key is filled in, because the choice between insert and update at
    // the end depends on it.
    const bool isNew = field(kID).isNull();
    if (isNew) {
        data::Dataset* ds = getDataSet();
        setBulk(true);
        const auto bulkOff = qScopeGuard([this] { setBulk(false); });
        ds->edit();
        // The new key is posted to the dataset as well, so a second save in the same window treats
        // the row as an existing one and updates it.
        field(kID).setValue(udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"), getTransaction()));
        ds->post();
    }
    const int id = field(kID).asInteger();
    const auto value = [this](const char* name) { return field(QString::fromLatin1(name)).value(); };
    // Keeps a null as a null, so that a missing number is not stored as the integer that a plain
    // asInteger() would give.
    const auto integer = [this](const char* name) {
        const data::Field& f = field(QString::fromLatin1(name));
        return f.isNull() ? Variant::null() : Variant(f.asInteger());
    };
    ufb::TDBRecord record(QStringLiteral("PARSEL_SUBJ_GOLD"), kID, id, getTransaction());
    record.SetField(kID, id);
    record.SetField(QStringLiteral("ID_PARCEL"), parcel.id());
    for (const char* name : {"ID_ACT_SUBJ", "ID_ACT", "ID_CONTRACT", "QUANTITY"})
        record.SetField(QString::fromLatin1(name), integer(name));
    // The view and the table name this column differently, as they do PROC, STOR and PENALTY
    // below. The pairs mirror the aliases in buildSql, so a change there must be matched here.
    record.SetField(QStringLiteral("ID_CONTR_SUBJ"), value("ID_SUBJ_CONTR"));
    // TO_SALE_SUM is stored although buildSql does not read it back; the other six are read again
    // on the next load.
    for (const char* name :
         {"TO_SALE_SUM", "ID_PROBE", "DEB_SUM", "TO_SALE_DATE", "PRICE_PER_GRAM", "WEIGHT", "WEIGHT_GEM"})
        record.SetField(QString::fromLatin1(name), value(name));
    record.SetField(kPROBE_NAME,
                    field(kPROBE_NAME).isNull() ? Variant::null() : Variant(field(kPROBE_NAME).asString()));
    record.SetField(QStringLiteral("PROC_SUM"), value("PROC"));
    record.SetField(QStringLiteral("STOR_SUM"), value("STOR"));
    record.SetField(QStringLiteral("PEN_SUM"), value("PENALTY"));
    if (isNew) {
        record.Insert(getTransaction());
    } else {
        record.Update(getTransaction(), false);
    }
}

int ParcelSubjGold::agentId() {
    return TAgents::agentIdByLogin(TolvMain::VuxSecur::getLogin());
}

// Turns a contract from "to be sold" into "sold": its to-sale record goes, a sale record is
// written or updated, and the contract is closed with the parcel's date. returnContractsToSale is
// the way back, so a change to one usually needs its counterpart in the other.
void ParcelSubjGold::saveContractPrms(Parcel& parcel) {
    fb::Transaction* t = getTransaction();
    const int contractId = field(kID_CONTRACT).asInteger();
    const DateTime toSaleDate = field(kTO_SALE_DATE).asDateTime();
    TToSaleInfo toSale(t);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    // The record may be gone already, for instance when an earlier item of the same contract has
    // been saved, so it is deleted only if it is found.
    if (toSale.Select(t) > 0) toSale.Delete(t);

    TSaleInfo sale(t);
    sale.setValue(TSaleInfo::sCONTRACT_ID, contractId);
    // Remembered here because it decides between update and insert below; an insert for a contract
    // that already has a sale would add a second one.
    const bool existed = sale.Select(t) > 0;
    sale.setValue(TSaleInfo::sAGENT_ID, agentId());
    // The debt is taken as of the item's own sale date, not the parcel's date, which serves for
    // the note and the closing date.
    const AccrualsCacher::DebtCacheData debt = AccrualsCacher::scGetDebt(cache_, toSaleDate, contractId);
    DebtSums debts;
    debts.base = debt.base;
    debts.perc = debt.perc;
    debts.penalty = debt.penalty;
    debts.storage = debt.storage;
    // Principal first, then storage fee, interest and penalty: what the treasury pays covers them so.
    sale.fill(getContractToSaleSum(contractId), debts, false);
    const DateTime parcelDate = parcel.getValue(Parcel::pDATE_PARCEL).toDateTime();
    sale.setValue(TSaleInfo::sSALE_INFO, parcelTable("u_Parcel.ParcelSubjGold.saveContractPrms") +
                                             parcel.getValue(Parcel::pNUM_PARCEL).toText() +
                                             parcelTable("common.fromLetter2") +
                                             parcelDate.date().toString(QStringLiteral("dd.MM.yyyy")));
    sale.setValue(TSaleInfo::sIS_CREATE_WARRANT, 0);
    if (existed) {
        sale.Update(t, false);
    } else {
        sale.Insert(t);
    }
    setContractState(contractId, csSALED, parcelDate);
}

// The closing date is cleared when the state is csONSALE, whatever date is passed in; any other
// state stores the date given.
void ParcelSubjGold::setContractState(int contractId, int state, DateTime date) {
    ufb::AutoQuery q(QStringLiteral(" Update penalty_contracts set penalty_contracts.contract_state = :STATE,"
                                    " penalty_contracts.CONTRACT_CLOSE = :CLOSE"
                                    " where penalty_contracts.contract_id = :ID"),
                     getTransaction());
    q->setParam(QStringLiteral("STATE"), state);
    q->setParam(QStringLiteral("CLOSE"), state == csONSALE ? Variant::null() : Variant(date));
    q->setParam(QStringLiteral("ID"), contractId);
    q->execSql();
}

// Adds up TO_SALE_SUM over the parcel's rows of one contract: two items at 1500 and 2500 give
// 4000. Rows with an empty contract are left out, and an empty sum adds nothing.
int ParcelSubjGold::getContractToSaleSum(int contractId) {
    data::Dataset* ds = getDataSet();
    // Summed in 64 bits so that the limit check sees the true figure: 2,000,000,000 + 500,000,000
    // is more than 2,147,483,647 and raises the exception, where a 32-bit sum would have
    // overflowed before the test.
    qint64 sum = 0;
    const int idIndex = field(kID_CONTRACT).index();
    const int sumIndex = field(kTO_SALE_SUM).index();
    // Read from the view row by row: the walk of the save stays where it is.
    for (int row = 0; row < ds->recordCount(); ++row) {
        const Variant contract = ds->valueAt(row, idIndex);
        if (contract.isEmpty() || contract.toInt() != contractId) continue;
        const Variant v = ds->valueAt(row, sumIndex);
        if (!v.isEmpty()) sum += v.toInt64();
    }
    // The contract's sale sum is a 32-bit column: a sum past it is told, never stored wrapped.
    if (sum > std::numeric_limits<qint32>::max())
        throw core::Exception(actTable("u_Act.ActSubjsGold.valuationTooLarge"));
    return static_cast<int>(sum);
}

void ParcelSubjGold::saveDeletedSubjs(Parcel&) {
    const std::vector<int> ids = getDeletedKeys();
    if (ids.empty()) return;
    // The contracts are found through the stored item rows, so this must come before
    // deleteMarkedRows takes those rows away.
    returnContractsToSale(getSubjsContracts(ids));
    deleteMarkedRows(QStringLiteral("PARSEL_SUBJ_GOLD"), getTransaction());
}

// Returns a set, so a contract that lost several items is put back on sale once. A key with no
// stored row stops the save with an exception, since its contract could not be determined.
std::set<int> ParcelSubjGold::getSubjsContracts(const std::vector<int>& ids) {
    std::set<int> contracts;
    for (const int id : ids) {
        ufb::TDBRecord row(QStringLiteral("PARSEL_SUBJ_GOLD"), kID, id, getTransaction());
        if (row.Select(getTransaction()) == 0)
            throw core::Exception(parcelTable("u_Parcel.ParcelSubjGold.getSubjsContracts") +
                                  utl::placeTrailer(QStringLiteral("ParcelSubjGold::getSubjsContracts"),
                                                    QStringLiteral("u_Parcel"), 628));
        contracts.insert(row.GetField(kID_CONTRACT).toInt());
    }
    return contracts;
}

void ParcelSubjGold::returnContractsToSale(const std::set<int>& contracts) {
    fb::Transaction* t = getTransaction();
    // The setting counts as on when it is absent. It is stored the other way round: counting the
    // days writes 0 to the "do not calculate" field, and not counting writes 1.
    const bool countDays =
        udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"), true);
    for (const int contractId : contracts) {
        TSaleInfo sale(t);
        sale.setValue(TSaleInfo::sCONTRACT_ID, contractId);
        // A contract without a sale record is left entirely as it is: no to-sale record is added
        // and its state does not change.
        if (sale.Select(t) == 0) continue;
        sale.Delete(t);
        TToSaleInfo toSale(t);
        toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
        toSale.setValue(TToSaleInfo::tAGENT_ID, agentId());
        toSale.setValue(TToSaleInfo::tTOSALE_SUM, Act::scGetContractToSaleSum(contractId, t));
        toSale.setValue(TToSaleInfo::tTOSALE_DATE, Act::scGetContractToSaleDate(contractId, t));
        toSale.setValue(TToSaleInfo::tNON_CALC_DAYS, countDays ? 0 : 1);
        toSale.Insert(t);
        // The empty date has no effect, because setContractState clears the closing date for this
        // state.
        setContractState(contractId, csONSALE, DateTime());
    }
}

}  // namespace TolvLogic
