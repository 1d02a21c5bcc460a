/*
 * Keeps the pledged items of one contract as an in-memory table that a grid shows and edits, and
 * reads and writes them in SUBJECTS and, for gold, SUBJECTS_GOLD as well. scCreate picks the list
 * class by the pledge type, setup builds fields, columns and dataset hooks, and load then fills
 * the rows. While a user types, onFieldChange completes the row and raises onChanged, and the
 * hooks keep isEditing_ in step with the dataset's state. The checks, totals and spreading of a
 * credit walk the rows of this table; saveAll writes them in the caller's transaction.
 */
#include "u_contractSubjects.h"

#include <QScopeGuard>
#include <cmath>
#include <utility>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "kv_BookPick.h"
#include "kv_DBRecord.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "u_ContractPrmsFiller.h"
#include "u_NumberColumns.h"

namespace TolvLogic {

using Money100::divRoundHalfEven;

namespace {

// Each name serves at once as a field of the list, a column of the selects and, in most cases, a
// column written by saveRow and the tail of a caption key. A changed name has to be changed in the
// SQL texts too.
const QString kID = QStringLiteral("ID");
const QString kNAME = QStringLiteral("NAME");
const QString kITEMS_COUNT = QStringLiteral("ITEMS_COUNT");
const QString kPRICE = QStringLiteral("PRICE");
const QString kDEPOSIT_SUM = QStringLiteral("DEPOSIT_SUM");
const QString kID_PROB = QStringLiteral("ID_PROB");
const QString kPROB_NAME = QStringLiteral("PROB_NAME");
const QString kPRICE_PER_GRAM = QStringLiteral("PRICE_PER_GRAM");
const QString kDEPOSIT_PER_GRAM = QStringLiteral("DEPOSIT_PER_GRAM");
const QString kWEIGHT = QStringLiteral("WEIGHT");
const QString kWEIGHT_GEM = QStringLiteral("WEIGHT_GEM");

// The item's texts are kept whole in memory, not cut to their columns (NAME 255, PROB_NAME 80): the
// record refuses an over-long one when it is saved, naming the column, where a cut would lose the end
// of what was typed unnoticed.
constexpr int kWholeText = 0;

constexpr quint32 kRed = 0xFF0000;
constexpr quint32 kGrayText = 0x808080;

QString tr(const QString& key, const QString& text) {
    return KVLibTranslator::instance().translate(key, text);
}

// Weights are kept with two decimals: in hundredths of a gram they subtract and multiply exactly.
qint64 centigrams(const data::Field& weight) {
    // Rounded and not cut: 2.30 times 100 comes out just below 230 in floating point, and a plain
    // cast would make it 229.
    return std::llround(weight.asFloat() * 100.0);
}

// Position and repainting come back whatever happens while a whole-list operation walks the rows.
class RowWalk {
public:
    // A closed dataset has no position to keep and gets no bookmark.
    explicit RowWalk(data::Dataset& ds)
        : ds_(ds), off_(ds), mark_(ds.active() ? ds.bookmark() : data::kNoBookmark) {}
    // The body runs before the members are destroyed, so the position is restored while the
    // controls are still off and the grid does not show the jump. The bookmark is tested again
    // because its row may have gone during the walk.
    ~RowWalk() {
        if (mark_ != data::kNoBookmark && ds_.bookmarkValid(mark_)) ds_.gotoBookmark(mark_);
    }

private:
    data::Dataset& ds_;
    data::ControlsDisabled off_;
    data::Bookmark mark_;
};

}  // namespace

// ---- ContractSubjects -----------------------------------------------------------------------------

std::unique_ptr<ContractSubjects> ContractSubjects::scCreate(int contractId, fb::Transaction* transaction) {
    // The contract is loaded only to learn its pledge type, in the same transaction that then
    // reads the items.
    TPenaltyContractInfo contract(contractId, transaction);
    std::unique_ptr<ContractSubjects> list = scCreateForType(contractId, contract.getIdDepositeType());
    list->load(transaction);
    return list;
}

std::unique_ptr<ContractSubjects> ContractSubjects::scCreateForType(int contractId, int depositTypeId) {
    std::unique_ptr<ContractSubjects> list;
    if (TDepositTypes::scIsGold(depositTypeId)) {
        list = std::make_unique<ContractSubjectsGold>(contractId, depositTypeId);
    } else {
        list = std::make_unique<ContractSubjects>(contractId, depositTypeId);
    }
    // Called on the finished object and not from the constructor: setup calls initFields, and
    // during the base constructor the gold version would not be reached yet. A list made some
    // other way needs this call before its first load.
    list->setup();
    return list;
}

ContractSubjects::ContractSubjects(int contractId, int depositTypeId)
    : ufb::RxMemWrapper(kID), contractId_(contractId), depositTypeId_(depositTypeId) {}

ContractSubjects::~ContractSubjects() = default;

void ContractSubjects::setup() {
    // The owner's callbacks are dropped first, so clearing the rows cannot reach them. For the
    // same reason the owner has to assign its callbacks after setup, not before.
    onChanged = {};
    onEditStateChanged = {};
    isEditing_ = false;
    clear();
    data::Dataset* ds = getDataSet();
    // The list checks its rows itself, with messages naming the column; a missing credit may stand
    // until then.
    ds->setRequiredCheckedOnPost(false);
    ds->afterPost = [this](data::Dataset&) { onAfterPost(); };
    ds->afterDelete = [this](data::Dataset&) { onAfterDelete(); };
    ds->beforeInsert = [this](data::Dataset&) { onBeforeInsert(); };
    ds->beforeEdit = [this](data::Dataset&) { onBeforeEdit(); };
    ds->afterCancel = [this](data::Dataset&) { onAfterCancel(); };
    // Fields and columns of an earlier setup go before the new ones are added, so a repeated setup
    // does not build on top of them.
    clearFields();
    clearColumns();
    initFields();
    NumberColumns::sayFor(*ds, QStringLiteral("SUBJECTS"));
    NumberColumns::sayFor(*ds, QStringLiteral("SUBJECTS_GOLD"));
    pickupList_ = std::make_unique<ufb::PickupList>();
    addPickups(*pickupList_);
}

grid::Column& ContractSubjects::addItemColumn(const QString& fieldName, int width, const QString& key,
                                              const QString& title) {
    // The reference is handed back so that callers can set bold, readOnly or editButton on the
    // column just made.
    grid::Column& c = addColumnEh(fieldName, width, tr(key, title), noSortMarker);
    c.titleButton = false;
    return c;
}

void ContractSubjects::initFields() {
    const auto change = [this](data::Field& f) { onFieldChange(f); };
    addIntegerField(kID)->setVisible(false);
    data::Field* name = addStringField(kNAME, kWholeText);
    addIntegerField(kITEMS_COUNT);
    data::Field* price = addMoney100Field(kPRICE);
    data::Field* credit = addMoney100Field(kDEPOSIT_SUM);
    // ITEMS_COUNT is left out on purpose of the flow: onFieldChange fills it from the name without
    // setting off a handler of its own, and checkRequired tests it by name.
    for (data::Field* f : {name, price, credit}) {
        f->setRequired(true);
        f->setOnChange(change);
    }
    addItemColumn(kNAME, 170, QStringLiteral("u_contractSubjects.ContractSubjects.initFields.NAME"),
                  QStringLiteral("Залог"));
    addItemColumn(kITEMS_COUNT, 60,
                  QStringLiteral("u_contractSubjects.ContractSubjects.initFields.ITEMS_COUNT"),
                  QStringLiteral("Предметов"));
    addItemColumn(kPRICE, 85, QStringLiteral("u_contractSubjects.ContractSubjects.initFields.PRICE"),
                  QStringLiteral("Оценочн.стоим"));
    addItemColumn(kDEPOSIT_SUM, 85,
                  QStringLiteral("u_contractSubjects.ContractSubjects.initFields.DEPOSIT_SUM"),
                  QStringLiteral("Кредит"))
        .bold = true;
}

void ContractSubjects::addPickups(ufb::PickupList& pickups) {
    // The names offered are limited to the list's pledge type, the same condition onFieldChange
    // uses when it looks up the piece count.
    pickups.add(ufb::PickupData(QStringLiteral("DEPOSIT_SUBJECTS"), kNAME, kNAME,
                                QStringLiteral("DEPOSIT_TYPE_ID=") + QString::number(depositTypeId_)));
}

void ContractSubjects::assignGridEvents() {
    grid::GridView* grid = getGridEh();
    if (!grid) {
        throw core::Exception(QStringLiteral("Для работы %1 необходим TDBGridEh").arg(className()));
    }
    installGridHandlers(*grid);
}

void ContractSubjects::installGridHandlers(grid::GridView& grid) {
    grid.onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
        onGetCellParams(row, column, style);
    };
    // The gold list sets both handlers after calling this method. Called in the other order, these
    // lines would wipe them out.
    grid.onEditButtonClick = {};
    grid.onKeyPress = {};
}

void ContractSubjects::onGetCellParams(int row, const grid::Column&, grid::CellStyle& style) {
    data::Dataset* ds = getDataSet();
    // Cells are read by row number, because painting must not move the current row.
    const core::Variant credit = ds->valueAt(row, field(kDEPOSIT_SUM).index());
    const core::Variant price = ds->valueAt(row, field(kPRICE).index());
    // An empty sum counts as 0, so a row with a credit and no valuation yet is red as well. Equal
    // sums are not marked: 45000 against 45000 keeps its colour, 45001 does not.
    const auto hundredths = [](const core::Variant& v) { return v.isEmpty() ? 0 : v.toInt64(); };
    if (hundredths(credit) > hundredths(price)) style.text = kRed;
}

void ContractSubjects::raiseChanged() {
    // spreadDepositSum mutes this callback while it writes; a listener that spreads a sum would
    // otherwise be called back for every row.
    if (onChanged && !changedSuspended_) onChanged();
}

void ContractSubjects::onAfterPost() {
    // The flag falls between the two callbacks: onChanged still runs with isEditing_ true, while
    // onEditStateChanged finds the new state.
    raiseChanged();
    isEditing_ = false;
    if (onEditStateChanged) onEditStateChanged();
}

void ContractSubjects::onAfterDelete() {
    raiseChanged();
}

void ContractSubjects::onBeforeInsert() {
    isEditing_ = true;
    if (onEditStateChanged) onEditStateChanged();
}

void ContractSubjects::onBeforeEdit() {
    isEditing_ = true;
    if (onEditStateChanged) onEditStateChanged();
}

void ContractSubjects::onAfterCancel() {
    isEditing_ = false;
    // The sums counted the row as it was being typed: they go back with it.
    raiseChanged();
    if (onEditStateChanged) onEditStateChanged();
}

void ContractSubjects::onFieldChange(data::Field& f) {
    if (f.fieldName() == kNAME) {
        // The standard piece count of the name, when the pledge type knows it exactly once.
        ufb::AutoQuery q(
            QStringLiteral(
                " Select DS.ITEMS_COUNT from DEPOSIT_SUBJECTS DS  where    DS.DEPOSIT_TYPE_ID = ") +
                QString::number(depositTypeId_) + QStringLiteral("   and DS.NAME = ") +
                udb::var2DbVar(core::Variant(f.asString())),
            nullptr);
        q->open();
        // All matches are fetched before they are counted, so that two are not taken for one. With
        // none or several the row keeps the count it has.
        q->fetchAll();
        if (q->recordCount() == 1) field(kITEMS_COUNT).setValue(q->fieldByName(kITEMS_COUNT).value());
    } else if (f.fieldName() == kPRICE || f.fieldName() == kDEPOSIT_SUM) {
        // Raised as soon as the value changes, before the row is posted, so sums shown elsewhere
        // can follow the typing; calcTotals reads the unposted row as it stands.
        raiseChanged();
    }
}

QString ContractSubjects::getSelectSql() const {
    return QStringLiteral(
               " Select    ID, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM  from SUBJECTS  where ID_CONTRACT = ") +
           QString::number(contractId_);
}

void ContractSubjects::load(fb::Transaction* transaction) {
    ufb::AutoQuery q(getSelectSql(), transaction);
    q->open();
    loadFromDataSet(*q.get(), false, QStringLiteral("Loading.."));
}

void ContractSubjects::saveRow(fb::Transaction* transaction) {
    const core::Variant stored = field(kID).value();
    // A row not saved before has no ID, and -1 stands in for it in the lookup. A row that has an
    // ID but no record in the table any more takes the insert path too, under a new ID.
    int key = stored.isEmpty() ? -1 : stored.toInt();
    ufb::TDBRecord record(QStringLiteral("SUBJECTS"), kID, key, transaction);
    const bool found = record.Select(transaction) > 0;
    if (!found) {
        key = udb::genId(QStringLiteral("GEN_SUBJECTS_ID"));
        // The new ID goes back into the row, where a second save finds it and updates instead of
        // inserting, and where the gold saveRow reads it for its own record.
        setQuiet(kID, key);
    }
    // Set again because the record was made with the key from before the generator was asked.
    record.SetKey(kID, key);
    record.SetField(QStringLiteral("ID_CONTRACT"), contractId_);
    for (const QString& name : {kNAME, kITEMS_COUNT, kPRICE, kDEPOSIT_SUM})
        record.SetField(name, field(name).value());
    if (found) {
        record.Update(transaction);
    } else {
        record.Insert(transaction);
    }
}

void ContractSubjects::saveAll(fb::Transaction* transaction) {
    data::Dataset* ds = getDataSet();
    {
        // The inner block ends the disabled state before the final move to the first row, so the
        // grid follows that move.
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof(); ds->next()) saveRow(transaction);
        // Rows the user removed are no longer met by the walk; they are deleted from the table
        // separately, in the same transaction as the saves.
        deleteMarkedRows(QStringLiteral("SUBJECTS"), transaction);
    }
    ds->first();
}

int ContractSubjects::getCount() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return 0;
    // The count covers fetched rows, so the rest are brought in first; spreadDepositSum relies on
    // it to recognise the last row.
    ds->fetchAll();
    return ds->recordCount();
}

int ContractSubjects::getItemsCount() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return 0;
    RowWalk walk(*ds);
    int count = 0;
    for (ds->first(); !ds->eof(); ds->next()) count += field(kITEMS_COUNT).asInteger();
    return count;
}

QString ContractSubjects::getDescription() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return QString();
    RowWalk walk(*ds);
    QStringList names;
    for (ds->first(); !ds->eof(); ds->next()) names << field(kNAME).asString();
    return names.join(QStringLiteral("; "));
}

bool ContractSubjects::checkRequired() {
    for (const QString& name : {kNAME, kPRICE, kITEMS_COUNT}) {
        // emptyFieldError answers true for a field that is filled, so the check ends at the first
        // empty one.
        if (!emptyFieldError(field(name))) return false;
    }
    // A missing credit is turned into 0 here and does not fail the check; checkRow goes on to test
    // the credit itself.
    if (field(kDEPOSIT_SUM).isNull()) setQuiet(kDEPOSIT_SUM, 0);
    return true;
}

bool ContractSubjects::checkRow() {
    return checkRequired() && emptyFieldError(field(kDEPOSIT_SUM));
}

bool ContractSubjects::checkAllAndRegister() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return true;
    RowWalk walk(*ds);
    for (ds->first(); !ds->eof(); ds->next()) {
        // The walk stops at the first failing row, and RowWalk then returns to the row that was
        // current before. Names of the rows ahead of the failing one have been registered by then.
        if (!checkRow()) return false;
        DepositSubjsDir::scAddSubject(depositTypeId_, field(kNAME).asString(),
                                      field(kITEMS_COUNT).asInteger());
    }
    return true;
}

SubjectsTotals ContractSubjects::calcTotals(ContractSubjects& list, const ContractPrmsFiller* filler) {
    SubjectsTotals totals;
    data::Dataset* ds = list.getDataSet();
    if (!ds->active()) return totals;
    // Read in place, without moving: a row being typed counts as it stands and stays in editing.
    ds->fetchAll();
    // Empty cells count as 0, so a half-typed row can be summed without an error.
    const auto number = [ds](int row, const QString& name) {
        const core::Variant v = ds->valueAt(row, ds->fieldByName(name).index());
        return v.isEmpty() ? 0 : v.toInt();
    };
    for (int row = 0; row < ds->recordCount(); ++row) {
        // The price stays in hundredths for calcSubjCredit, while the totals are in whole currency
        // units: 12345 adds 123.45. Without a filler the proposed credit is not touched.
        const int price = number(row, kPRICE);
        totals.price += Money100::fromHundredths(price);
        totals.depositSum += Money100::fromHundredths(number(row, kDEPOSIT_SUM));
        totals.itemsCount += number(row, kITEMS_COUNT);
        if (filler) totals.proposedCredit += Money100::fromHundredths(filler->calcSubjCredit(price));
    }
    return totals;
}

void ContractSubjects::spreadDepositSum(double sum) {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return;
    // The earlier state of the flag is kept and put back, not simply set to false, so a call made
    // while notices are already muted leaves them muted. The guard also restores it if a post
    // raises.
    const bool wasSuspended = std::exchange(changedSuspended_, true);
    const auto resume = qScopeGuard([&] { changedSuspended_ = wasSuspended; });
    RowWalk walk(*ds);
    // Shares are worked out in hundredths as exact fractions of the total valuation; with no valuation
    // to share by, the whole credit goes to the last row.
    const qint64 credit = Money100::toHundredths(sum);
    qint64 total = 0;
    for (ds->first(); !ds->eof(); ds->next()) total += field(kPRICE).asInteger();
    const int rows = getCount();
    qint64 remaining = credit;
    int i = 0;
    for (ds->first(); !ds->eof(); ds->next()) {
        ++i;
        qint64 share = remaining;
        // A credit of 10000 over three rows priced 3000 each gives 3333 and 3333 (10000 * 3000 /
        // 9000), and the last row takes 3334. Each share is worked out from the full credit, so
        // rounding in one row does not shift the next. The product is formed in 64 bits.
        if (i < rows) share = total == 0 ? 0 : divRoundHalfEven(credit * field(kPRICE).asInteger(), total);
        // Each row goes through a full edit and post, so onEditStateChanged is still called for
        // it; only onChanged is muted.
        ds->edit();
        field(kDEPOSIT_SUM).setValue(static_cast<qint32>(share));
        ds->post();
        remaining -= share;
    }
}

double ContractSubjects::calcRowPercent(double percent) {
    // Works on the current row only. A credit of 10000 hundredths at 5 percent gives 5.00 in
    // currency units, not in hundredths and not rounded.
    return Money100::fromHundredths(field(kDEPOSIT_SUM).asInteger()) * percent * 0.01;
}

// ---- ContractSubjectsGold -------------------------------------------------------------------------

ContractSubjectsGold::~ContractSubjectsGold() = default;

// Builds the whole set of fields and columns itself without calling the base version, because the
// gold columns stand between the common ones. A column added to the base list has to be added here
// as well.
void ContractSubjectsGold::initFields() {
    const auto change = [this](data::Field& f) { onFieldChange(f); };
    addIntegerField(kID)->setVisible(false);
    std::vector<data::Field*> required;
    required.push_back(addStringField(kNAME, kWholeText));
    addIntegerField(kITEMS_COUNT);
    // Left out of the required fields: an empty ID_PROB is a valid state and means that the assay
    // was typed by hand.
    addIntegerField(kID_PROB)->setVisible(false);
    required.push_back(addStringField(kPROB_NAME, kWholeText));
    required.push_back(addMoney100Field(kPRICE_PER_GRAM));
    required.push_back(addMoney100Field(kDEPOSIT_PER_GRAM));
    required.push_back(addFloatFieldExt(kWEIGHT, 2));
    required.push_back(addFloatFieldExt(kWEIGHT_GEM, 2));
    required.push_back(addMoney100Field(kPRICE));
    required.push_back(addMoney100Field(kDEPOSIT_SUM));
    for (data::Field* f : required) {
        f->setRequired(true);
        f->setOnChange(change);
    }
    const QString base = QStringLiteral("u_contractSubjects.ContractSubjects.initFields.");
    const QString gold = QStringLiteral("u_contractSubjects.ContractSubjectsGold.initFields.");
    addItemColumn(kNAME, 170, base + kNAME, QStringLiteral("Залог"));
    addItemColumn(kITEMS_COUNT, 50, base + kITEMS_COUNT, QStringLiteral("Предметов"));
    addItemColumn(kPROB_NAME, 65, base + kPROB_NAME, QStringLiteral("Проба")).editButton = true;
    addItemColumn(kPRICE_PER_GRAM, 65, gold + kPRICE_PER_GRAM, QStringLiteral("Оценка 1г"));
    addItemColumn(kDEPOSIT_PER_GRAM, 65, gold + kDEPOSIT_PER_GRAM, QStringLiteral("Выдача 1г"));
    addItemColumn(kWEIGHT, 65, gold + kWEIGHT, QStringLiteral("Вес"));
    addItemColumn(kWEIGHT_GEM, 65, gold + kWEIGHT_GEM, QStringLiteral("Вес вставки"));
    // The valuation cannot be typed, as recalcRow derives it from weight and rate. The credit,
    // derived the same way, stays open to change.
    addItemColumn(kPRICE, 85, base + kPRICE, QStringLiteral("Оценочн.стоим")).readOnly = true;
    addItemColumn(kDEPOSIT_SUM, 85, base + kDEPOSIT_SUM, QStringLiteral("Кредит")).bold = true;
}

QString ContractSubjectsGold::getSelectSql() const {
    // The left join keeps an item that has no row in SUBJECTS_GOLD; its gold columns then come
    // back null.
    return QStringLiteral(
               " Select    SB.ID, SB.NAME, SB.ITEMS_COUNT, SB.PRICE, SB.DEPOSIT_SUM,    SBG.ID_PROB, "
               "SBG.PROB_NAME, "
               "SBG.PRICE_PER_GRAM, SBG.DEPOSIT_PER_GRAM, SBG.WEIGHT, SBG.WEIGHT_GEM  from SUBJECTS SB    "
               "left join "
               "SUBJECTS_GOLD SBG on SBG.ID = SB.ID  where SB.ID_CONTRACT = ") +
           QString::number(getContractId());
}

void ContractSubjectsGold::saveRow(fb::Transaction* transaction) {
    // The common part goes first, because it may give a new row the ID that the gold record
    // shares.
    ContractSubjects::saveRow(transaction);
    const int key = field(kID).asInteger();
    ufb::TDBRecord record(QStringLiteral("SUBJECTS_GOLD"), kID, key, transaction);
    // Looked up separately from the common record: an item may exist in SUBJECTS and still lack
    // its gold part, which is then inserted while the common part is updated.
    const bool found = record.Select(transaction) > 0;
    record.SetKey(kID, key);
    for (const QString& name :
         {kID_PROB, kPROB_NAME, kPRICE_PER_GRAM, kDEPOSIT_PER_GRAM, kWEIGHT, kWEIGHT_GEM}) {
        record.SetField(name, field(name).value());
    }
    if (found) {
        record.Update(transaction);
    } else {
        record.Insert(transaction);
    }
}

QString ContractSubjectsGold::getDescription() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return QString();
    RowWalk walk(*ds);
    QStringList items;
    for (ds->first(); !ds->eof(); ds->next()) {
        // Weights of 5.30 and 0.45 give 530 - 45 = 485 hundredths of a gram, printed as 4.85. The
        // text shows the weight without the insert, not the weight typed.
        const qint64 net = centigrams(field(kWEIGHT)) - centigrams(field(kWEIGHT_GEM));
        items << field(kNAME).asString() + u'(' + field(kPROB_NAME).asString() + u';' +
                     QString::number(static_cast<double>(net) / 100.0, 'f', 2) + QStringLiteral("г)");
    }
    return items.join(QStringLiteral("; "));
}

bool ContractSubjectsGold::checkRow() {
    // The gold columns are tested before the common ones, so their message comes first when both
    // are incomplete. The insert's weight is not among them.
    for (const QString& name : {kPROB_NAME, kPRICE_PER_GRAM, kDEPOSIT_PER_GRAM, kWEIGHT}) {
        if (!emptyFieldError(field(name))) return false;
    }
    if (!ContractSubjects::checkRow()) return false;
    // Reached only when the rest of the row has passed: an item without an insert gets a weight of
    // 0 and not an error.
    if (field(kWEIGHT_GEM).isNull()) setQuiet(kWEIGHT_GEM, 0.0);
    return true;
}

void ContractSubjectsGold::onFieldChange(data::Field& f) {
    const QString& name = f.fieldName();
    if (name == kWEIGHT || name == kWEIGHT_GEM || name == kPRICE_PER_GRAM || name == kDEPOSIT_PER_GRAM)
        recalcRow();
    // The base still has to see NAME for the piece count, and PRICE and DEPOSIT_SUM for the
    // notice. It does nothing for the four fields above, for which recalcRow raises the change
    // itself.
    ContractSubjects::onFieldChange(f);
}

void ContractSubjectsGold::recalcRow() {
    // Without a grid PRICE and DEPOSIT_SUM are left as they are, so code that sets weights or
    // rates on such a list has to set the sums too.
    if (!getGridEh()) return;
    // net weight x price per gram, both exact integers (centigrams, hundredths): the products are
    // rounded once, halves to even, with no floating error on the way.
    const qint64 net = centigrams(field(kWEIGHT)) - centigrams(field(kWEIGHT_GEM));
    // Hundredths of a gram times hundredths of a currency unit per gram is a hundred times too
    // large, hence the division. A net 485 at 12345 per gram gives 5987325 / 100 = 59873, that is
    // 598.73.
    const qint64 price = divRoundHalfEven(net * field(kPRICE_PER_GRAM).asInteger(), 100);
    qint64 credit = divRoundHalfEven(net * field(kDEPOSIT_PER_GRAM).asInteger(), 100);
    if (udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("AutoPerc_RoundSubjCredit"), false)) {
        // With the setting on, the credit is rounded to whole currency units: 59873 becomes 59900,
        // and the half 59850 goes to the even 59800. The valuation keeps its hundredths.
        credit = divRoundHalfEven(credit, 100) * 100;
    }
    // Both sums are written before the single notice, so a listener sees a valuation and a credit
    // that belong to the same weight and rates.
    setQuiet(kPRICE, static_cast<qint32>(price));
    setQuiet(kDEPOSIT_SUM, static_cast<qint32>(credit));
    raiseChanged();
}

void ContractSubjectsGold::gridEditButtonClick() {
    grid::GridView* grid = getGridEh();
    // The button does something only in the assay column of a grid that may be edited.
    if (!grid || grid->readOnly() || grid->selectedField().compare(kPROB_NAME, Qt::CaseInsensitive) != 0)
        return;
    GoldTarifs* tariffs = getGlobalGoldTarifs();
    if (!tariffs) throw core::Exception(QStringLiteral("The precious-metal price list is not loaded"));
    const core::Variant linked = field(kID_PROB).value();
    // The price list opens on the entry the row is linked to; for an assay typed by hand there is
    // no link and no key is passed.
    const ufb::PickedRow picked = ufb::pickFromBook(ufb::BookPick{
        .storageKey = QStringLiteral("ContractSubjectsGold::gridEditButtonClick"),
        .wrapper = tariffs,
        .caption =
            tr(QStringLiteral("field.DIR_PRICE_MET"), QStringLiteral("Справочник цен на драг. металлы")),
        .keyField = kID,
        .keyValue = linked.isEmpty() ? core::Variant() : linked});
    if (!picked) return;
    const auto id = picked->find(kID);
    if (id == picked->end() || id->second.isEmpty()) return;
    GoldTarifInfo tariff;
    tariff.setValue(GoldTarifInfo::gID, id->second);
    // The tariff is read again by its id, and only the id is taken from the picked row. An entry
    // that cannot be loaded raises before the item is touched.
    if (tariff.Select() == 0) {
        throw core::Exception(
            tr(QStringLiteral("u_contractSubjects.ContractSubjectsGold.gridEditButtonClick.Exception"),
               QStringLiteral(
                   "Невозможно загрузить данные по записи из справочника цен на драг.металлы id=")) +
            id->second.toText());
    }
    data::Dataset* ds = getDataSet();
    // A row already being edited or inserted is left in that state, so what has been typed in it
    // so far is kept.
    if (ds->state() == data::DatasetState::Browse || ds->isEmpty()) ds->edit();
    // Assay and rates are copied into the row, and saveRow stores them with the item, so it keeps
    // the figures it was valued at. recalcRow comes last because it needs both new rates.
    setQuiet(kID_PROB, tariff.getValue(GoldTarifInfo::gID));
    setQuiet(kPROB_NAME, tariff.getValue(GoldTarifInfo::gPROB_NAME));
    setQuiet(kPRICE_PER_GRAM, tariff.getValue(GoldTarifInfo::gPRICE_PER_GRAM));
    setQuiet(kDEPOSIT_PER_GRAM, tariff.getValue(GoldTarifInfo::gDEPOSIT_PER_GRAM));
    recalcRow();
}

void ContractSubjectsGold::gridKeyPress(QChar) {
    grid::GridView* grid = getGridEh();
    // Which key was pressed does not matter: any key that arrives in the assay column cuts the
    // link to the price list, and keys in other columns pass without effect here.
    if (!grid || grid->selectedField().compare(kPROB_NAME, Qt::CaseInsensitive) != 0) return;
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return;
    // The key starts an edit of the row anyway; the assay is now typed, not taken from the price list.
    if (ds->state() == data::DatasetState::Browse) ds->edit();
    // Only the link goes; the rates taken from the price list stay in the row. The empty link is
    // what makes onGetCellParams show the assay in grey.
    field(kID_PROB).clear();
}

void ContractSubjectsGold::installGridHandlers(grid::GridView& grid) {
    ContractSubjects::installGridHandlers(grid);
    grid.onKeyPress = [this](QChar key) { gridKeyPress(key); };
    grid.onEditButtonClick = [this] { gridEditButtonClick(); };
}

void ContractSubjectsGold::onGetCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    // The base sets its red first, so in the assay cell of an unlinked row grey replaces it, while
    // the other cells of an item with too high a credit stay red.
    ContractSubjects::onGetCellParams(row, column, style);
    if (column.fieldName == kPROB_NAME && getDataSet()->valueAt(row, field(kID_PROB).index()).isEmpty()) {
        style.text = kGrayText;
    }
}

}  // namespace TolvLogic
