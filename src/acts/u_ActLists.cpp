/*
 * Builds the act lists shown in grids: the general list, and the export list in which the user
 * ticks acts. A reload defines the fields, then the statement, then opens the query; after that
 * each row gets its calculated warehouse names and passes the archive filter. The export list adds
 * a choice, kept as act ids outside the dataset, and the check column is worked out from those
 * ids. Its factories set the office flag before the reload and add the warehouse filter after it,
 * so the order of their calls matters.
 */
#include <algorithm>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "u_Act.h"
#include "u_Parcel.h"
#include "u_filials.h"

namespace TolvLogic {

using core::Variant;

namespace {

const QString kID = QStringLiteral("ID");
const QString kFILIAL = QStringLiteral("FILIAL");
const QString kNUM = QStringLiteral("NUM");
const QString kID_WARE_FROM = QStringLiteral("ID_WARE_FROM");
const QString kID_WARE_TO = QStringLiteral("ID_WARE_TO");
const QString kIS_IMPORT = QStringLiteral("IS_IMPORT");
const QString kIS_EXPORT = QStringLiteral("IS_EXPORT");

constexpr quint32 k3DLight = 0xE3E3E3;  // archived rows, as in the main window's contract list
// Text of blocked acts in the general list, and of the columns the user cannot edit in the export
// list.
constexpr quint32 kGrayText = 0x808080;
constexpr quint32 kImported = 0xA6CAF0;  // RGB(166, 202, 240)

// Reads a flag by row number rather than from the current record, since a cell being painted may
// belong to another row. An empty value counts as 0. The const_cast is there because valueAt
// cannot be called on a const dataset.
int flag(const data::Dataset& ds, int row, const QString& name) {
    const Variant v = const_cast<data::Dataset&>(ds).valueAt(row, ds.fieldByName(name).index());
    return v.isEmpty() ? 0 : v.toInt();
}

}  // namespace

// ---- Acts -----------------------------------------------------------------------------------------

Acts::Acts(fb::Transaction* transaction, bool open) : ufb::QueryWrapper(transaction) {
    // The filter runs on the client, so archived acts are still fetched and showArchive_ decides
    // which rows pass.
    getDataSet()->setFilterPredicate([this](data::Dataset& ds) { return filterRecord(ds); });
    getDataSet()->setFiltered(true);
    // A reload from this constructor does not reach the overrides of a derived class, whose part
    // does not exist yet. Acts4export therefore passes false here and is reloaded once it is fully
    // built.
    if (open) {
        showArchive_ = false;
        reload();
    } else {
        showArchive_ = true;
    }
}

Acts::~Acts() = default;

// The fields and grid columns come first, then the statement that feeds them, then the open, which
// needs both.
void Acts::reload() {
    initFields();
    buildSql();
    QueryWrapper::open();
}

void Acts::buildSql() {
    // The left joins keep acts that have no parcel, no import record or a null warehouse;
    // calcFields reads those nulls as meaning. The names ending in 1 come from the program's own
    // places, those ending in 2 from the import record.
    setSql(QStringLiteral(
        " select a.*, PCL.NUM_PARCEL, DTL.NAME as SUBJTYPE, f.NUMBER as FILIAL, p.PLACE_NAME as ware_from1,"
        " ai.ware_from as ware_from2, pl.PLACE_NAME as ware_to1, ai.ware_to as ware_to2"
        " from ACT a"
        " left join DEPOSIT_TYPES DT on DT.ID = a.ID_SUBJTYPE"
        " left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC = DT.ID"
        " left join DIR_FILIAL f on f.ID = a.ID_FILIAL"
        " left join PLACES p on p.PLACE_ID = a.ID_WARE_FROM"
        " left join PLACES pl on pl.PLACE_ID = a.ID_WARE_TO"
        " left join ACT_IMPORT ai on ai.ID = a.ID"
        " left join PARCEL PCL on PCL.ID = A.ID_PARCEL"));
    const int language =
        utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
    // Picks one language, so an act is not repeated for each translation of its type. A null
    // language does not match, so an act whose type has no name in this language is not listed.
    setWhere(QStringLiteral("DTL.ID_LANG=") + QString::number(language));
    setOrderBy(QStringLiteral("a.ACT_DATE, a.NUM"));
    prepareSql();
}

void Acts::initFields() {
    const auto hidden = [](data::Field* f) { f->setVisible(false); };
    const auto calculated = [this](data::DataType type, int size, const QString& name) {
        return addField(std::make_unique<data::Field>(type, size, data::FieldKind::Calculated), name);
    };
    hidden(addIntegerField(kID));
    // The required flag also has a second use: Acts4export leaves required columns editable and
    // undimmed, and this is one of them.
    addStringField(kNUM, 80)->setRequired(true);
    addDateField(QStringLiteral("ACT_DATE"));
    hidden(addIntegerField(QStringLiteral("ID_FILIAL")));
    addIntegerField(kFILIAL);
    hidden(addIntegerField(QStringLiteral("ID_SUBJTYPE")));
    addStringField(QStringLiteral("SUBJTYPE"), 80);
    hidden(addIntegerField(kID_WARE_FROM));
    hidden(addIntegerField(kID_WARE_TO));
    // The two visible warehouse columns are calculated from the four hidden ones below, because
    // the right source depends on whether the act is imported.
    calculated(data::DataType::String, 80, QStringLiteral("WARE_FROM"));
    calculated(data::DataType::String, 80, QStringLiteral("WARE_TO"));
    for (const char* name : {"WARE_FROM1", "WARE_TO1", "WARE_FROM2", "WARE_TO2"})
        hidden(addStringField(QString::fromLatin1(name), 80));
    hidden(addIntegerField(QStringLiteral("IS_BLOCKED")));
    hidden(addIntegerField(QStringLiteral("IS_ARHIVE")));
    hidden(calculated(data::DataType::Boolean, 0, kIS_IMPORT));
    hidden(addIntegerField(QStringLiteral("ID_PARCEL")));
    addStringField(QStringLiteral("NUM_PARCEL"), 80);
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { calcFields(ds); };

    // FILIAL is only the statement's alias for the branch number, so the no-sort marker is
    // replaced at once by the real column.
    addColumnEh(kFILIAL, 40, filialTable("field.FILIAL"), noSortMarker).sortExpression =
        QStringLiteral("f.NUMBER");
    addColumnEh(kNUM, 40, actTable("field.NUM"), noSortMarker);
    addColumnEh(QStringLiteral("NUM_PARCEL"), 40, actTable("u_Act.Acts.initFields.NUM_PARCEL"), noSortMarker);
    addColumnEh(QStringLiteral("ACT_DATE"), 100, actTable("field.DATE"), noSortMarker);
    addColumnEh(QStringLiteral("SUBJTYPE"), 100, actTable("field.SUBJTYPE"), noSortMarker).sortExpression =
        QStringLiteral("dt.NAME");
    addColumnEh(QStringLiteral("WARE_FROM"), 100, parcelTable("u_Parcel.ParcelSubjGold.initFields.WARE_FROM"),
                noSortMarker);
    addColumnEh(QStringLiteral("WARE_TO"), 110, parcelTable("u_Parcel.ParcelSubjGold.initFields.WARE_TO"),
                noSortMarker);
}

// A null source warehouse marks an imported act, and a null destination marks the central office.
// The two nulls are independent, which gives four cases for the pair of names.
void Acts::calcFields(data::Dataset& ds) {
    const QString branch = ds.fieldByName(kFILIAL).asString();
    const bool toCentralOffice = ds.fieldByName(kID_WARE_TO).isNull();
    const bool imported = ds.fieldByName(kID_WARE_FROM).isNull();
    ds.fieldByName(kIS_IMPORT).setValue(imported);
    if (imported) {
        // The import record holds a bare warehouse name, so the branch number is put before it:
        // branch 12 and warehouse A give "12.A".
        ds.fieldByName(QStringLiteral("WARE_FROM"))
            .setValue(branch + u'.' + ds.fieldByName(QStringLiteral("WARE_FROM2")).asString());
        // An imported act takes the recorded destination only when it has no destination of its
        // own; otherwise the name from PLACES is shown without a branch prefix.
        ds.fieldByName(QStringLiteral("WARE_TO"))
            .setValue(toCentralOffice ? branch + u'.' + ds.fieldByName(QStringLiteral("WARE_TO2")).asString()
                                      : ds.fieldByName(QStringLiteral("WARE_TO1")).value());
    } else {
        ds.fieldByName(QStringLiteral("WARE_FROM"))
            .setValue(ds.fieldByName(QStringLiteral("WARE_FROM1")).value());
        ds.fieldByName(QStringLiteral("WARE_TO"))
            .setValue(toCentralOffice ? Variant(actTable("field.cen_office"))
                                      : ds.fieldByName(QStringLiteral("WARE_TO1")).value());
    }
}

bool Acts::filterRecord(data::Dataset& ds) {
    return showArchive_ || ds.fieldByName(QStringLiteral("IS_ARHIVE")).asInteger() == 0;
}

void Acts::assignGridEvents() {
    QueryWrapper::assignGridEvents();
    if (grid::GridView* grid = getGridEh()) {
        // The handler keeps a bare pointer to this list, so the grid must not call it after the
        // list is destroyed.
        grid->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
            getCellParams(row, column, style);
        };
    }
}

// The rules run from general to particular, and a later background replaces an earlier one. An
// archived import keeps the archive colour across the row except in the branch cell, and also in
// the number cell when its destination is null.
void Acts::getCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    data::Dataset& ds = *getDataSet();
    if (row < 0 || row >= ds.recordCount()) return;
    if (flag(ds, row, QStringLiteral("IS_ARHIVE")) == 1) style.background = k3DLight;
    if (flag(ds, row, QStringLiteral("IS_BLOCKED")) == 1) style.text = kGrayText;
    const bool imported = ds.valueAt(row, ds.fieldByName(kIS_IMPORT).index()).toBool();
    const bool toCentralOffice = ds.valueAt(row, ds.fieldByName(kID_WARE_TO).index()).isEmpty();
    if (column.fieldName == kFILIAL && imported) style.background = kImported;
    if (column.fieldName == kNUM && imported && toCentralOffice) style.background = kImported;
}

// Returns 0 when there is no current act, and getSelectedIds relies on this to return an empty
// set.
int Acts::getCurrentId() {
    data::Dataset& ds = *getDataSet();
    if (!ds.active() || ds.recordCount() == 0) return 0;
    return ds.fieldByName(kID).asInteger();
}

std::set<int> Acts::getSelectedIds() {
    grid::GridView* grid = getGridEh();
    if (!grid) {
        const int id = getCurrentId();
        return id ? std::set<int>{id} : std::set<int>{};
    }
    return utl::DbGridUtl::getSelectedIds(*grid, kID);
}

// The update runs in the list's own transaction, so the reopen sees the cleared flag without
// waiting for a commit, and it is asked to return to the same act.
void Acts::unblockCurrent() {
    const int id = getCurrentId();
    ufb::AutoQuery q(QStringLiteral(" update ACT set IS_BLOCKED = 0 where ID = :ID"), getTransaction());
    q->setParam(QStringLiteral("ID"), id);
    q->execSql();
    reopen(kID, id);
}

// Limits the list to gold acts bound for a warehouse. The method has no open of its own and
// removes no earlier conditions, so a second call adds to the first.
void Acts::setParcelFilter(int parcelId, bool free) {
    addFieldFilter(QStringLiteral("ID_SUBJTYPE"),
                   QString::number(TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"))), false, false);
    addFilter(QStringLiteral("ID_WARE_TO IS NOT NULL"));
    // With free set, parcelId is ignored and only acts outside a parcel remain; otherwise parcel 7
    // gives "ID_PARCEL = 7".
    addFilter(free ? QStringLiteral("ID_PARCEL is NULL")
                   : QStringLiteral("ID_PARCEL = ") + QString::number(parcelId));
}

// One row is enough to prove that the act has items, so the server is asked for no more than the
// first.
bool Acts::scHasSubjs(int actId) {
    ufb::AutoQuery q(QStringLiteral(" select first 1 ID from ACT_SUBJ where ID_ACT = :ID"), nullptr);
    q->setParam(QStringLiteral("ID"), actId);
    q->open();
    return !q->eof();
}

// ---- Acts4export ----------------------------------------------------------------------------------

Acts4export::Acts4export(fb::Transaction* transaction) : Acts(transaction, false) {}

Acts4export::~Acts4export() = default;

// The flag must be set before the reload, because initFields reads it to decide on the check
// column. The reload opens the list without the warehouse condition, and the second open applies
// it.
std::unique_ptr<Acts4export> Acts4export::scCreateWareActs(fb::Transaction* transaction) {
    auto list = std::make_unique<Acts4export>(transaction);
    list->setCentralOffice(false);
    list->reload();
    list->filterWarehouses();
    list->QueryWrapper::open();
    return list;
}

// Same order of calls as scCreateWareActs, but with the flag on, so this list gets the check
// column.
std::unique_ptr<Acts4export> Acts4export::scCreateCentralOfficeActs(fb::Transaction* transaction) {
    auto list = std::make_unique<Acts4export>(transaction);
    list->setCentralOffice(true);
    list->reload();
    list->filterCentralOffice();
    list->QueryWrapper::open();
    return list;
}

void Acts4export::initFields() {
    Acts::initFields();
    // Defined in both lists, as calcFields fills it in either case; only the column depends on the
    // flag. Being required keeps that column out of the read-only ones below.
    data::Field* choice = addField(
        std::make_unique<data::Field>(data::DataType::Boolean, 0, data::FieldKind::Calculated), kIS_EXPORT);
    choice->setRequired(true);
    if (centralOffice_) {
        addColumnEh(kIS_EXPORT, 40, actTable("u_ExportImport.Exporter.exportToFile.fProgress"), noSortMarker)
            .checkBox = true;
    }
    // Replaces the handler set by Acts::initFields, so that the choice is worked out along with
    // the warehouse names.
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { calcFields(ds); };
    // Only the act number and the choice are the user's; the choice changes by a double click.
    for (grid::Column& c : columnsEh_) {
        // A column without a field is read-only too. Any other field made required would become
        // editable here and lose its gray text.
        const data::Field* f = getDataSet()->findField(c.fieldName);
        c.readOnly = !f || !f->required();
    }
}

// The check mark is not stored in the row: it is looked up in chosenIds_ at each calculation, so a
// change of the choice shows only after the rows are calculated again.
void Acts4export::calcFields(data::Dataset& ds) {
    const int id = ds.fieldByName(kID).asInteger();
    ds.fieldByName(kIS_EXPORT)
        .setValue(std::find(chosenIds_.begin(), chosenIds_.end(), id) != chosenIds_.end());
    Acts::calcFields(ds);
}

// Goes straight to the QueryWrapper version, because the style handler that Acts would set is
// replaced here anyway.
void Acts4export::assignGridEvents() {
    QueryWrapper::assignGridEvents();
    if (grid::GridView* grid = getGridEh()) {
        grid->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
            getCellParams(row, column, style);
        };
        grid->onDblClick = [this] { gridDblClick(); };
    }
}

// Colours by column alone, with the row unused: the archive, blocked and import colours of Acts do
// not appear in this list.
void Acts4export::getCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    const data::Field* f = getDataSet()->findField(column.fieldName);
    if (!f || !f->required()) style.text = kGrayText;
}

void Acts4export::filterWarehouses() {
    addFilter(QStringLiteral(" ID_WARE_TO iS NOT NULL"));
}

void Acts4export::filterCentralOffice() {
    addFilter(QStringLiteral(" ID_WARE_TO iS NULL"));
}

void Acts4export::chooseAll() {
    // The listed ids replace the earlier choice instead of being added to it.
    chosenIds_ = udb::columnToVector(*getDataSet(), kID);
    getDataSet()->checkBrowseMode();
}

// Only acts without an import record and not blocked are taken. The quotes are stripped from the
// dates because the pattern already has its own around them.
void Acts4export::setPeriodFilter(int branchId, core::DateTime first, core::DateTime last) {
    // Whole days: a change at midnight of the last day is inside, one later that day is not.
    addFilter(
        QStringLiteral(" a.id_filial = %1 and a.MODIFY_DATE between '%2' and '%3' and ai.ID is null and "
                       "a.IS_BLOCKED=0 ")
            .arg(branchId)
            .arg(sqlDate(first).remove(u'\''), sqlDate(last).remove(u'\'')));
    QueryWrapper::open();
    // The choice holds only what is listed now: an act filtered away is no longer chosen unseen, and
    // one that comes back starts unchosen. Only unlisted ids go, so the listed rows' check column
    // stays as the open worked it out.
    const std::vector<int> listed = udb::columnToVector(*getDataSet(), kID);
    // With 3, 5 and 9 chosen and 5 and 7 listed, only 5 stays chosen; 7 is not added.
    std::erase_if(chosenIds_,
                  [&listed](int id) { return std::find(listed.begin(), listed.end(), id) == listed.end(); });
}

// With nothing chosen there is nothing to ask, and the answer is true. Otherwise the chosen acts
// are named and the user's reply is returned.
bool Acts4export::checkGivenActs() const {
    if (chosenIds_.empty()) return true;
    QString text = actTable("u_Act.Acts4export.checkGivenActs.str");
    for (int id : chosenIds_) {
        ufb::AutoQuery q(QStringLiteral("select NUM from ACT where ID = :ID"), getTransaction());
        q->setParam(QStringLiteral("ID"), id);
        q->open();
        // An act no longer found in the table is shown by its id, so the question still accounts
        // for each chosen act.
        text += QStringLiteral("     №") + (q->eof() ? QString::number(id) : q->field(0)->value().toText()) +
                u'\n';
    }
    text += actTable("u_Act.Acts4export.checkGivenActs.str2");
    return ui::askYesNo(text);
}

// Switches the choice of the current act. Acts with a destination warehouse are passed over, since
// only those for the central office can be chosen.
void Acts4export::gridDblClick() {
    data::Dataset& ds = *getDataSet();
    if (!ds.active() || ds.recordCount() == 0 || !ds.fieldByName(kID_WARE_TO).isNull()) return;
    const int id = ds.fieldByName(kID).asInteger();
    const auto found = std::find(chosenIds_.begin(), chosenIds_.end(), id);
    if (found == chosenIds_.end()) {
        chosenIds_.push_back(id);
    } else {
        chosenIds_.erase(found);
    }
    // The check column is worked out again from the choice, on the same act.
    reopen(kID, id);
}

}  // namespace TolvLogic
