/*
 * Holds the pledged items of one act as an in-memory table: it loads them from ACT_SUBJ or builds
 * them from contracts, shows them in a grid with running totals, and writes them back in the
 * caller's transaction. Rows are filled either by loadFromDB or by addSubjFromContrs, which has
 * calcSubjDebts work out each item's share of the debt; saveSubjs then stores the rows and moves
 * their contracts on or off sale. A null ID marks a row not yet stored. Two flags steer the change
 * handler: bulk_ silences it altogether, totalsOn_ set to false keeps it to the current row. Money
 * fields hold whole hundredths and are converted only for display.
 */
#include <QScopeGuard>
#include <QVariant>
#include <algorithm>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_DBRecord.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_StlUtl.h"
#include "kv_Translator.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_Act.h"
#include "u_NumberColumns.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"
#include "u_accruals.h"
#include "u_contractSubjects.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using kvtr::tr;

namespace {

const QString kID = QStringLiteral("ID");
const QString kID_SUBJ_CONTR = QStringLiteral("ID_SUBJ_CONTR");
const QString kID_CONTRACT = QStringLiteral("ID_CONTRACT");
const QString kCONTRACT_NUM = QStringLiteral("CONTRACT_NUM");
const QString kCONTRACT_DATE = QStringLiteral("CONTRACT_DATE");
const QString kCLIENT_NAME = QStringLiteral("CLIENT_NAME");
const QString kCLIENT_NAME1 = QStringLiteral("CLIENT_NAME1");
const QString kCLIENT_NAME2 = QStringLiteral("CLIENT_NAME2");
const QString kNAME = QStringLiteral("NAME");
const QString kPRICE = QStringLiteral("PRICE");
const QString kTO_SALE_DATE = QStringLiteral("TO_SALE_DATE");
const QString kTO_SALE_SUM = QStringLiteral("TO_SALE_SUM");
const QString kDEB_SUM = QStringLiteral("DEB_SUM");
const QString kPROC = QStringLiteral("PROC");
const QString kSTOR = QStringLiteral("STOR");
const QString kPENALTY = QStringLiteral("PENALTY");
const QString kPROC_PENALTY = QStringLiteral("PROC_PENALTY");

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 k3DLight = 0xE3E3E3;
constexpr quint32 kGrayText = 0x808080;

// Adds a field whose value comes from OnCalcFields rather than from the query. It starts hidden; a
// caller that wants it in view must show it, as initFields does for CLIENT_NAME.
data::Field* calculated(ufb::DataSetWrapper& list, const QString& name, data::DataType type, int size = 0) {
    data::Field* f =
        list.addField(std::make_unique<data::Field>(type, size, data::FieldKind::Calculated), name);
    f->setVisible(false);
    return f;
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------------

std::unique_ptr<ActSubjs> ActSubjs::scCreate(int actId, int subjTypeId, DateTime actDate,
                                             AccrualsCacher* cache, fb::Transaction* transaction) {
    std::unique_ptr<ActSubjs> list;
    // The same code test sets gold_ in the constructor, and the two must agree: gold_ makes
    // calcSubjDebts leave the sale sum alone.
    if (TDepositTypes::scGetCode(subjTypeId) == QStringLiteral("GOLD")) {
        list = std::make_unique<ActSubjsGold>(actId, subjTypeId, actDate, cache, transaction);
    } else {
        list = std::make_unique<ActSubjs>(actId, subjTypeId, actDate, cache, transaction);
    }
    // Called on the finished object and not in the constructor, where a virtual call would not
    // reach a derived class's override. A list made without scCreate has no fields until init is
    // run.
    list->init();
    return list;
}

// The time of day is cut from the act date, because the sale date taken from it is part of the key
// under which debts are remembered. The cache and the transaction are borrowed pointers and must
// outlive the calls that use them.
ActSubjs::ActSubjs(int actId, int subjTypeId, DateTime actDate, AccrualsCacher* cache,
                   fb::Transaction* transaction)
    : ufb::RxMemWrapper(kID),
      actId_(actId),
      actDate_(actDate.datePart()),
      subjTypeId_(subjTypeId),
      transaction_(transaction),
      cache_(cache) {
    gold_ = TDepositTypes::scGetCode(subjTypeId) == QStringLiteral("GOLD");
}

ActSubjs::~ActSubjs() = default;

// Brings the list back to an empty table with its fields and columns defined anew. The pointers to
// the total edits are dropped too, so a form has to attach its edits after this call; a null edit
// just means that its total is not written.
void ActSubjs::init() {
    toSaleEdit_ = nullptr;
    debtEdit_ = nullptr;
    accrualsEdit_ = nullptr;
    clear();
    clearFields();
    clearColumns();
    // The editable mark only tells the grid which cells the user may change; nothing requires them.
    getDataSet()->setRequiredCheckedOnPost(false);
    initFields();
}

grid::Column& ActSubjs::addSubjColumn(const QString& fieldName, int width, const char* key,
                                      const char16_t* caption) {
    return addColumnEh(fieldName, width, tr(key, caption));
}

// Takes the field's required flag as the mark of an editable cell, so it must run after both the
// fields and the columns exist. A column with no matching field becomes read-only.
void ActSubjs::markReadOnlyColumns() {
    for (grid::Column& c : columnsEh_) {
        const data::Field* f = getDataSet()->findField(c.fieldName);
        c.readOnly = !f || !f->required();
    }
}

void ActSubjs::initFields() {
    const auto change = [this](data::Field& f) { onFieldChange(f); };
    addIntegerField(kID)->setVisible(false);
    addIntegerField(kID_SUBJ_CONTR)->setVisible(false);
    addIntegerField(kID_CONTRACT)->setVisible(false);
    addStringField(kCONTRACT_NUM, 80);
    addDateField(kCONTRACT_DATE);
    // The one name the user sees; the two hidden fields after it are its sources, and OnCalcFields
    // picks between them.
    calculated(*this, kCLIENT_NAME, data::DataType::String, 80)->setVisible(true);
    addStringField(kCLIENT_NAME1, 80)->setVisible(false);
    addStringField(kCLIENT_NAME2, 80)->setVisible(false);
    addStringField(kNAME, 255);
    addMoney100Field(kPRICE);
    // The only two fields of this list the user may edit, and the only two that report changes.
    // Code that writes other fields therefore never sets off onFieldChange, while code that writes
    // these must think of bulk_ and totalsOn_.
    for (data::Field* f : {addDateField(kTO_SALE_DATE), addMoney100Field(kTO_SALE_SUM)}) {
        f->setRequired(true);
        f->setOnChange(change);
    }
    for (const QString& name : {kDEB_SUM, kPROC, kSTOR, kPENALTY, kPROC_PENALTY}) addMoney100Field(name);
    // Each name is a money field's name plus _C. OnCalcFields builds the same names from its own
    // list, so the two lists must be changed together.
    for (const char* name : {"PRICE_C", "TO_SALE_SUM_C", "DEB_SUM_C", "PROC_PENALTY_C"})
        calculated(*this, QString::fromLatin1(name), data::DataType::Currency);
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { OnCalcFields(ds); };
    TolvLogic::NumberColumns::sayFor(*getDataSet(), QStringLiteral("ACT_SUBJ"));

    addSubjColumn(kCONTRACT_NUM, 40, "field.CONTRACT_NUM", u"№ дог");
    addSubjColumn(kCONTRACT_DATE, 60, "field.DATE", u"Дата");
    addSubjColumn(kCLIENT_NAME, 80, "field.CLIENT_NAME", u"ФИО клиента");
    addSubjColumn(kNAME, 80, "field.NAME", u"Предмет залога");
    addSubjColumn(kPRICE, 80, "u_Act.ActSubjs.initFields.PRICE", u"Оценка (по договору)");
    addSubjColumn(kTO_SALE_DATE, 70, "field.TO_SALE_DATE", u"на реализ.");
    addSubjColumn(kTO_SALE_SUM, 80, "field.PRICE", u"Оценка");
    addSubjColumn(kDEB_SUM, 80, "u_Act.ActSubjs.initFields.DEB_SUM", u"Задолженность|Ссуда");
    addSubjColumn(kPROC, 60, "u_Act.ActSubjsGold.initFields.PROC", u"Задолженность|%");
    addSubjColumn(kSTOR, 60, "u_Act.ActSubjsGold.initFields.STOR", u"Задолженность|Хранение");
    addSubjColumn(kPENALTY, 60, "u_Act.ActSubjsGold.initFields.PENALTY", u"Задолженность|Пеня");
    addSubjColumn(kPROC_PENALTY, 60, "u_Act.ActSubjs.initFields.PROC_PENALTY",
                  u"Задолженность|Итого начисления");
    markReadOnlyColumns();
}

// The accrual total of a row is not read by name from the query, so it is rebuilt once the rows
// are there. The result is the one given by the base class's open.
bool ActSubjs::open() {
    const bool active = RxMemWrapper::open();
    recalcAccrualSums();
    return active;
}

// Without a grid no handlers are set beyond those of the base class, and the list works on as
// plain data.
void ActSubjs::assignGridEvents() {
    RxMemWrapper::assignGridEvents();
    if (grid::GridView* grid = getGridEh()) {
        grid->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
            getCellParams(row, column, style);
        };
        assignExtraGridEvents();
    }
}

// ---- loading --------------------------------------------------------------------------------------

QString ActSubjs::buildSql() const {
    // The act row's own columns carry the sale date, the loan share and the item's id; a column named
    // twice would be one field read twice.
    return QStringLiteral(
               " select a.*, ag.ID_PROBE, ag.PROBE_NAME, ag.PRICE_PER_GRAM, ag.QUANTITY, ag.WEIGHT_GEM,"
               " ag.WEIGHT + ag.WEIGHT_GEM as WEIGHT_ALL,"
               " a.STOR_SUM as STOR, a.PROC_SUM as PROC, a.PEN_SUM as PENALTY,"
               " s.NAME, s.PRICE,"
               " sg.PROB_NAME as PROB_NAME_CONTR, sg.PRICE_PER_GRAM as PRICE_PER_GRAM_CONTR,"
               " s.ITEMS_COUNT as QUANTITY_CONTR, sg.WEIGHT as WEIGHT_ALL_CONTR, sg.WEIGHT_GEM as "
               "WEIGHT_GEM_CONTR,"
               " sg.WEIGHT - sg.WEIGHT_GEM as WEIGHT_CONTR,"
               " pc.CONTRACT_NUM, pc.CONTRACT_DATE, c.CLIENT_NAME as CLIENT_NAME1, ci.CLIENT_NAME as "
               "CLIENT_NAME2"
               " from ACT_SUBJ a"
               " left join ACT_SUBJ_GOLD ag on ag.ID = a.ID"
               " left join SUBJECTS s on s.ID = a.ID_SUBJ_CONTR"
               " left join SUBJECTS_GOLD sg on sg.ID = s.ID"
               " left join PENALTY_CONTRACTS pc on pc.CONTRACT_ID = a.ID_CONTRACT"
               " left join CLIENTS c on c.CLIENT_ID = pc.CLIENT_ID"
               " left join CONTRACT_IMPORT ci on ci.CONTRACT_ID = a.ID_CONTRACT"
               " where a.ID_ACT = ") +
           QString::number(actId_);
}

// Fills the table with the stored rows of the act. With bulk_ set, assigning a stored sale date
// does not start calcSubjDebts, which would replace the saved shares with newly calculated ones.
// The guard puts both flags back even if the load throws.
void ActSubjs::loadFromDB() {
    ufb::AutoQuery q(buildSql(), transaction_);
    q->open();
    totalsOn_ = false;
    bulk_ = true;
    const auto done = qScopeGuard([this] {
        bulk_ = false;
        totalsOn_ = true;
    });
    loadFromDataSet(*q.get(), true, actTable("u_Act.ActSubjs.loadFromDB"));
}

// Rebuilds PROC_PENALTY in every row as interest plus storage plus penalty, in hundredths: 1250 +
// 300 + 50 gives 1600, shown as 16.00. It opens a closed table, moves the cursor and leaves it on
// the first row, so it is no call to make while the user's place in the list matters.
void ActSubjs::recalcAccrualSums() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) ds->open();
    {
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof(); ds->next()) {
            ds->edit();
            field(kPROC_PENALTY)
                .setValue(field(kPROC).asInteger() + field(kSTOR).asInteger() + field(kPENALTY).asInteger());
            ds->post();
        }
    }
    if (accrualsEdit_) writeTotal(accrualsEdit_, totalAccruals());
    ds->first();
}

// ---- adding ---------------------------------------------------------------------------------------

void ActSubjs::addSubjFromContrs(std::vector<int> contractIds) {
    if (contractIds.empty()) return;
    // Replaces the previous set, so getCellParams highlights only the contracts of the latest
    // addition.
    addedContracts_ = std::set<int>(contractIds.begin(), contractIds.end());
    totalsOn_ = false;
    data::Dataset* ds = getDataSet();
    ds->disableControls();
    // Whatever stops the addition, the rows posted so far stay and the list works on as before.
    auto restore = qScopeGuard([this, ds] {
        // A row left half filled by an exception is dropped here; posted rows are not touched.
        if (ds->state() == data::DatasetState::Insert || ds->state() == data::DatasetState::Edit)
            ds->cancel();
        bulk_ = false;
        ds->enableControls();
        totalsOn_ = true;
    });
    // Must come before bulk_ is set and before the first append: open also recalculates the
    // accruals and moves the cursor.
    if (!ds->active()) open();
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    progress->init(actTable("u_Act.ActSubjs.addSubjFromContrs.fProgress"),
                   static_cast<int>(contractIds.size()), true);
    // Writing the sale date below would otherwise call calcSubjDebts at once, before
    // fillFromSubject has completed the row. The debts are calculated by an explicit call when the
    // row is ready.
    bulk_ = true;
    for (const int contractId : contractIds) {
        const std::unique_ptr<ContractSubjects> items = ContractSubjects::scCreate(contractId, transaction_);
        const TPenaltyContractInfo contract(contractId, transaction_);
        const bool onSale =
            contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt() == csONSALE;
        data::Dataset& subjects = *items->getDataSet();
        for (subjects.first(); !subjects.eof(); subjects.next()) {
            const int subjectId = subjects.fieldByName(kID).asInteger();
            // ID is left null on purpose: saveOneRecord takes that as the sign to check the item,
            // give it an id and insert it.
            ds->append();
            field(kID_CONTRACT).setValue(contractId);
            field(kID_SUBJ_CONTR).setValue(subjectId);
            // The act's date is the default. It stays for a contract that is not on sale, and also
            // for one on sale for which no TOSALE row is found.
            field(kTO_SALE_DATE).setValue(actDate_);
            if (onSale) {
                // The contract went on sale before: its items are valued as of that day.
                TToSaleInfo toSale(nullptr);
                toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
                if (toSale.Select() > 0)
                    field(kTO_SALE_DATE)
                        .setValue(toSale.getValue(TToSaleInfo::tTOSALE_DATE).toDateTime().datePart());
            }
            // The order matters: calcSubjDebts reads the contract, the item and the sale date from
            // the current row, and fillFromSubject sets the contract from the item's own record.
            fillFromSubject(subjectId);
            calcSubjDebts();
            ds->post();
        }
        progress->step();
    }
    // The guard would act only on leaving the method. On the normal path the same steps are done
    // here, so that the totals and the move to the first row come after the controls are back on.
    restore.dismiss();
    bulk_ = false;
    ds->enableControls();
    totalsOn_ = true;
    refreshTotals();
    ds->first();
}

// Copies the item's and its contract's data into the current row, which must already be in insert
// or edit state. Only CLIENT_NAME1 is filled; OnCalcFields falls back to CLIENT_NAME2 just when
// that one is empty.
void ActSubjs::fillFromSubject(int subjectId) {
    ufb::TDBRecord subject(QStringLiteral("SUBJECTS"), kID, subjectId, transaction_);
    subject.Select(transaction_);
    field(kNAME).setValue(subject.GetField(kNAME, false));
    field(kPRICE).setValue(subject.GetField(kPRICE, false));
    field(kID_CONTRACT).setValue(subject.GetField(kID_CONTRACT, false));
    const TPenaltyContractInfo contract(field(kID_CONTRACT).asInteger(), nullptr);
    field(kCONTRACT_NUM).setValue(contract.getContractValue(TPenaltyContractInfo::cCONTRACT_NUM));
    field(kCONTRACT_DATE).setValue(contract.getContractValue(TPenaltyContractInfo::cCONTRACT_DATE));
    field(kCLIENT_NAME1).setValue(contract.getClientName());
}

void ActSubjs::calcSubjDebts() {
    // The contract's debt as it stands while the shares are made, for the save to find it unchanged.
    const AccrualsCacher::DebtCacheIdent key{field(kID_CONTRACT).asInteger(),
                                             field(kTO_SALE_DATE).asDateTime()};
    // The first debt seen for a contract and date is kept and not replaced by later
    // recalculations, so a change made in between still shows at the save. Two items of one
    // contract with the same date share one entry, and freshDebt runs once for them.
    if (debtsMadeOn_.find(key) == debtsMadeOn_.end())
        debtsMadeOn_.emplace(key, freshDebt(key.contractId, key.date));
    const AccrualsCacher::DebtCacheData debt =
        AccrualsCacher::scGetDebtSubj(cache_, field(kTO_SALE_DATE).asDateTime(),
                                      field(kID_CONTRACT).asInteger(), field(kID_SUBJ_CONTR).asInteger());
    // What is stored is this item's share, not the debt of the whole contract, which is only
    // remembered above for comparison.
    field(kDEB_SUM).setValue(debt.base);
    field(kPROC).setValue(debt.perc);
    field(kSTOR).setValue(debt.storage);
    field(kPENALTY).setValue(debt.penalty);
    field(kPROC_PENALTY).setValue(debt.perc + debt.penalty + debt.storage);
    // For items other than gold the sale sum follows from the debt share and overwrites what was
    // in the field, a sum typed by the user included. When bulk_ is off this assignment also runs
    // onFieldChange for the sale sum.
    if (!gold_) {
        DebtSums share;
        share.base = debt.base;
        share.perc = debt.perc;
        share.penalty = debt.penalty;
        share.storage = debt.storage;
        field(kTO_SALE_SUM).setValue(share.getSaleSum());
    }
}

// ---- editing --------------------------------------------------------------------------------------

void ActSubjs::onFieldChange(data::Field& f) {
    if (bulk_) return;
    // A new date first recalculates the edited row, then goes to the contract's other rows through
    // setContractToSaleDate. That method writes the same field and so comes back here for each
    // row, but with totalsOn_ false: each row then only recalculates its own debts and the chain
    // ends.
    if (f.fieldName() == kTO_SALE_DATE) {
        calcSubjDebts();
        if (totalsOn_) {
            setContractToSaleDate(field(kID_CONTRACT).asInteger(), f.asDateTime());
            if (accrualsEdit_) writeTotal(accrualsEdit_, totalAccruals());
            if (debtEdit_) writeTotal(debtEdit_, totalDebt());
        }
    } else if (f.fieldName() == kTO_SALE_SUM && totalsOn_ && toSaleEdit_) {
        writeTotal(toSaleEdit_, totalToSaleSum());
    }
}

// Keeps one sale date for all items of a contract, as TOSALE is looked up by contract and holds a
// single date for it. The walk moves the cursor, so the place is remembered first and restored at
// the end.
void ActSubjs::setContractToSaleDate(int contractId, DateTime date) {
    data::Dataset* ds = getDataSet();
    // Without this, each date written below would start another walk over the whole list from
    // onFieldChange.
    totalsOn_ = false;
    const auto done = qScopeGuard([this] { totalsOn_ = true; });
    ufb::QLocatRmb back(1, *ds, true);
    for (ds->first(); !ds->eof(); ds->next()) {
        if (field(kID_CONTRACT).asInteger() != contractId) continue;
        ds->edit();
        field(kTO_SALE_DATE).setValue(date);
        ds->post();
    }
    back.reLocate();
}

// Asks first and returns -1 if the user declines. Otherwise it removes every row of the current
// row's contract, not just the current one, and returns that contract's id. The database is not
// touched until saveSubjs.
int ActSubjs::delCurSubjFromList() {
    const ui::ModalResult answer =
        ui::dialogs().message(actTable("u_Act.ActSubjs.delCurSubjFromList.Message"),
                              ui::MsgType::Confirmation, ui::Button::Yes | ui::Button::No, QString());
    if (answer != ui::ModalResult::Yes) return -1;
    data::Dataset* ds = getDataSet();
    int contractId = -1;
    {
        data::ControlsDisabled off(*ds);
        const int recNo = ds->recNo();
        contractId = field(kID_CONTRACT).asInteger();
        ds->first();
        while (!ds->eof()) {
            if (field(kID_CONTRACT).asInteger() == contractId) {
                // No next here: the loop counts on the removal leaving the cursor on the following
                // row, and a further step would skip it.
                ds->remove();
            } else {
                ds->next();
            }
        }
        // Keeps the cursor near its old place without passing the end: from row 5 of 6, with two
        // rows removed, it goes to min(5, 4) = 4. An empty list has no row to go to.
        if (ds->recordCount() > 0) ds->setRecNo(std::min(recNo, ds->recordCount()));
    }
    refreshTotals();
    return contractId;
}

int ActSubjs::currentContractId() {
    return field(kID_CONTRACT).asInteger();
}

// ---- totals ---------------------------------------------------------------------------------------

qint64 ActSubjs::sumOf(const QString& fieldName) {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return 0;
    // Read row by row from the view, so that a row being edited counts with its new values and
    // nothing moves or posts it.
    const int index = field(fieldName).index();
    // Added up in whole hundredths and in 64 bits, so no rounding builds up from row to row; the
    // callers convert the finished sum once. Empty values count as nothing, and a closed table has
    // given 0 above.
    qint64 sum = 0;
    for (int row = 0; row < ds->recordCount(); ++row) {
        const Variant v = ds->valueAt(row, index);
        if (!v.isEmpty()) sum += v.toInt64();
    }
    return sum;
}

// Like the two totals after it, given in whole currency units: a sum of 150000 hundredths becomes
// 1500.00.
double ActSubjs::totalDebt() {
    return Money100::fromHundredths(static_cast<double>(sumOf(kDEB_SUM)));
}

double ActSubjs::totalAccruals() {
    return Money100::fromHundredths(static_cast<double>(sumOf(kPROC_PENALTY)));
}

double ActSubjs::totalToSaleSum() {
    return Money100::fromHundredths(static_cast<double>(sumOf(kTO_SALE_SUM)));
}

// Goes through the Qt property name, so the list need not know the edit's class. A class that
// declares no such property merely gets a dynamic one, and nothing appears on the screen.
void ActSubjs::writeTotal(QObject* edit, double total) {
    edit->setProperty("value", QVariant(total));
}

// Does not look at totalsOn_: it is the call to make after a batch of changes. Edits that are not
// attached are passed over.
void ActSubjs::refreshTotals() {
    if (debtEdit_) writeTotal(debtEdit_, totalDebt());
    if (accrualsEdit_) writeTotal(accrualsEdit_, totalAccruals());
    if (toSaleEdit_) writeTotal(toSaleEdit_, totalToSaleSum());
}

// ---- saving ---------------------------------------------------------------------------------------

void ActSubjs::saveSubjs(int actId) {
    // Set before anything else, because the rows are written under this id and updateToSaleSums
    // selects by it. The steps then keep a fixed order: store the rows, revert the contracts of
    // removed rows, delete those rows, and last add up the sale sums.
    setActId(actId);
    data::Dataset* ds = getDataSet();
    {
        data::ControlsDisabled off(*ds);
        if (!ds->active()) ds->open();
        ds->first();
        std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
        progress->init(actTable("u_Act.ActSubjs.saveSubjs"), ds->recordCount(), true);
        // These three are remembered for one save only, so a retry reads the agent, the setting
        // and the debts again. debtsMadeOn_ is kept, since it is what the new debts are compared
        // with.
        agentId_.reset();
        countCalcDays_.reset();
        debtsNow_.clear();
        std::set<int> inserted;
        try {
            bulk_ = true;
            const auto done = qScopeGuard([this] { bulk_ = false; });
            for (ds->first(); !ds->eof(); ds->next()) {
                // Read before saveOneRecord, which fills the ID. The guard below compares the two
                // states at the end of each pass, and on an exception it runs before the catch
                // block. If the third of three new rows fails on insert, all three ids are in the
                // set when forgetIds is called.
                const bool isNew = field(kID).isNull();
                // An id taken for a row whose insert then failed is forgotten with the others.
                const auto taken = qScopeGuard([&] {
                    if (isNew && !field(kID).isNull()) inserted.insert(field(kID).asInteger());
                });
                saveOneRecord();
                progress->step();
            }
        } catch (...) {
            // The act's save goes back to its savepoint: the rows are new again for a retry.
            forgetIds(inserted);
            throw;
        }
        try {
            revertRemovedContracts();
        } catch (const RevertFailed&) {
            // The inserts went with the rollback: the rows are new again, so that a retry inserts them.
            forgetIds(inserted);
            throw;
        }
        // Only now may the rows go: the statements of revertRemovedContracts find their contracts
        // through them.
        deleteMarkedRows(QStringLiteral("ACT_SUBJ"), transaction_);
        // After the deletion, so that removed items no longer count in the sums.
        updateToSaleSums();
    }
    ds->first();
}

// Looks the agent up by login at the first need and keeps the result until the next save clears
// it.
int ActSubjs::agentId() {
    if (!agentId_) agentId_ = TAgents::agentIdByLogin(TolvMain::VuxSecur::getLogin());
    return *agentId_;
}

// Refuses a new item if its contract can no longer be put in the act. It throws ContractChanged
// when the contract's state or debt has changed, and a plain exception naming the act when the
// item is already in one. It runs before an id is taken, so a refusal leaves the row as it was.
void ActSubjs::checkNewItem() {
    const int contractId = field(kID_CONTRACT).asInteger();
    const int subjectId = field(kID_SUBJ_CONTR).asInteger();
    const QString number = field(kCONTRACT_NUM).asString().trimmed();
    const QString changed = actTable("u_Act.ActSubjs.contractChanged").arg(number);
    // The contract's row first: the desk's payment, a sale, a taking off sale or another act's save of
    // this contract follow this one, and what is read below stands until the commit.
    if (transaction_) lockContractRow(*transaction_, contractId, changed);
    {
        // The search is not limited to other acts. A transaction sees its own inserts, so an item
        // listed twice here is also refused at its second row, given that this act's own row is
        // there for the join.
        ufb::AutoQuery q(QStringLiteral("select first 1 A.NUM from ACT_SUBJ S join ACT A on A.ID = S.ID_ACT "
                                        "where S.ID_SUBJ_CONTR = :SUBJ"),
                         transaction_);
        q->setParam(QStringLiteral("SUBJ"), subjectId);
        q->open();
        if (!q->eof())
            throw core::Exception(
                actTable("u_Act.ActSubjs.inOtherAct").arg(number, q->field(0)->value().toText().trimmed()));
    }
    const TPenaltyContractInfo contract(contractId, transaction_);
    const int state = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt();
    if (state != csOPENED && state != csONSALE) throw ContractChanged(changed);
    // The shares were made on the contract's debt of the day the item goes on sale as it stood then: a
    // payment, an increase or a changed term since changes it.
    const AccrualsCacher::DebtCacheIdent key{contractId, field(kTO_SALE_DATE).asDateTime()};
    const auto madeOn = debtsMadeOn_.find(key);
    // With no debt remembered for this contract and date there is nothing to compare, and the item
    // is accepted.
    if (madeOn == debtsMadeOn_.end()) return;
    // Calculated at the first new row with this contract and date, before putOnSale changes the
    // contract. Later rows with the same key are compared with that same figure and not with one
    // taken after the change.
    auto now = debtsNow_.find(key);
    if (now == debtsNow_.end()) now = debtsNow_.emplace(key, freshDebt(contractId, key.date)).first;
    if (!(now->second == madeOn->second)) throw ContractChanged(changed);
}

AccrualsCacher::DebtCacheData ActSubjs::freshDebt(int contractId, DateTime date) {
    // Past this workstation's caches: a payment committed at another one counts.
    PercCalc::scClearCache(contractId);
    return AccrualsCacher::scGetDebt(nullptr, date, contractId);
}

void ActSubjs::saveOneRecord() {
    // Stores the current row and then updates its contract. The caller moves the cursor and
    // handles failures: after an exception a new row may already carry an id that saveSubjs has to
    // clear.
    data::Dataset* ds = getDataSet();
    const bool isNew = field(kID).isNull();
    if (isNew) checkNewItem();
    if (isNew) {
        // A Firebird generator works outside the transaction, so an id taken here is not given out
        // again after a rollback and the numbers may have gaps.
        const int id = udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"), transaction_);
        // The id goes into the list before the insert, so that the caller's guard can see it if
        // the insert throws.
        ds->edit();
        field(kID).setValue(id);
        ds->post();
    }
    const int id = field(kID).asInteger();
    ufb::TDBRecord record(QStringLiteral("ACT_SUBJ"), kID, id, transaction_);
    record.SetField(kID, id);
    record.SetField(QStringLiteral("ID_ACT"), actId_);
    record.SetField(kID_SUBJ_CONTR, field(kID_SUBJ_CONTR).value());
    record.SetField(kID_CONTRACT, field(kID_CONTRACT).value());
    record.SetField(kTO_SALE_SUM, field(kTO_SALE_SUM).value());
    record.SetField(kTO_SALE_DATE, field(kTO_SALE_DATE).value());
    // The three accruals go back under the table's names, which buildSql gives as PROC, STOR and
    // PENALTY. Their total is not stored, since recalcAccrualSums rebuilds it on opening.
    record.SetField(QStringLiteral("PROC_SUM"), field(kPROC).value());
    record.SetField(QStringLiteral("STOR_SUM"), field(kSTOR).value());
    record.SetField(QStringLiteral("PEN_SUM"), field(kPENALTY).value());
    record.SetField(kDEB_SUM, field(kDEB_SUM).value());
    if (isNew) {
        record.Insert(transaction_);
    } else {
        record.Update(transaction_, false);
    }
    // After the main record, because the gold details in ACT_SUBJ_GOLD are joined by the same ID.
    saveExtraRecord(isNew);
    putOnSale(field(kID_CONTRACT).asInteger(), isNew);
}

// Brings the contract in line with the saved row. A new item of a contract not yet on sale changes
// its state and inserts a TOSALE row; in the other cases the existing TOSALE row is updated. With
// two new items of one open contract, the first inserts and the second, reading the changed state
// in the same transaction, updates.
void ActSubjs::putOnSale(int contractId, bool isNew) {
    if (!isNew) {
        // Only to raise the contract's own error when it is gone; its rows are not rewritten.
        const TPenaltyContractInfo contract(contractId, nullptr);
        updateToSaleRow(contractId);
        return;
    }
    const TPenaltyContractInfo contract(contractId, transaction_);
    if (contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt() == csONSALE) {
        updateToSaleRow(contractId);
        return;
    }
    ufb::AutoQuery q(QStringLiteral(" Update penalty_contracts set penalty_contracts.contract_state=3"
                                    " where penalty_contracts.contract_id= :ID"),
                     transaction_);
    q->setParam(QStringLiteral("ID"), contractId);
    q->execSql();
    TToSaleInfo toSale(transaction_);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    toSale.setValue(TToSaleInfo::tAGENT_ID, agentId());
    toSale.setValue(TToSaleInfo::tTOSALE_DATE, field(kTO_SALE_DATE).value());
    toSale.setValue(TToSaleInfo::tTOSALE_INFO, actTable("u_Act.ActSubjs.saveOneRecord"));
    toSale.setValue(TToSaleInfo::tNON_CALC_DAYS, nonCalcDays());
    toSale.Insert(transaction_);
}

// Reads the contract's TOSALE row first and then changes three values in it. It runs for each
// item, so the last one saved decides the date; this does no harm as long as all rows of a
// contract carry the same date.
void ActSubjs::updateToSaleRow(int contractId) {
    TToSaleInfo toSale(transaction_);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    // A contract on sale without a TOSALE row keeps none: the update then changes nothing.
    toSale.Select(transaction_);
    toSale.setValue(TToSaleInfo::tTOSALE_DATE, field(kTO_SALE_DATE).value());
    toSale.setValue(TToSaleInfo::tAGENT_ID, agentId());
    toSale.setValue(TToSaleInfo::tNON_CALC_DAYS, nonCalcDays());
    toSale.Update(transaction_, false);
}

// Turns the setting round: true, which is also the default, gives 0, and false gives 1. The
// setting is read once per save.
int ActSubjs::nonCalcDays() {
    if (!countCalcDays_)
        countCalcDays_ =
            udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcPercForToSaleDate"), true);
    return *countCalcDays_ ? 0 : 1;
}

void ActSubjs::revertRemovedContracts() {
    const std::vector<int> removed = getDeletedKeys();
    // Needed as well as quick: an empty list of ids would make the SQL below invalid.
    if (removed.empty()) return;
    // The ids are the program's own integers; the statements find the contracts through the act rows
    // about to be deleted, so they run before those rows go.
    const QString ids = utl::StlUtl::join(removed, QStringLiteral(",")) + QStringLiteral(") )");
    // Each statement stops inside its inner list, and the common tail closes both brackets: for
    // rows 12 and 15 it ends in "s.id in ( 12,15) )". A statement added here must end the same
    // way. Together they set the contract's state back, delete its TOSALE and SALES rows and clear
    // its closing mark.
    const QString statements[] = {
        QStringLiteral(
            " Update penalty_contracts set penalty_contracts.contract_state=0 where "
            "penalty_contracts.contract_id  in(select distinct s.id_contract from act_subj s where "
            "s.id in ( "),
        QStringLiteral("delete from TOSALE where TOSALE.contract_id in( select distinct id_contract from "
                       "act_subj s where s.id in ( "),
        QStringLiteral(" delete from SALES where SALES.contract_id in( select distinct id_contract from "
                       "act_subj s where s.id in ( "),
        QStringLiteral(" Update penalty_contracts set CONTRACT_CLOSE = NULL  where contract_id in( select "
                       "distinct id_contract from act_subj s where s.id in ( "),
    };
    try {
        for (const QString& sql : statements) {
            ufb::AutoQuery q(sql + ids, transaction_);
            q->execSql();
        }
    } catch (const core::Exception& e) {
        // Rolled back before the message, so that nothing stays locked while the user reads it.
        if (transaction_ && transaction_->inTransaction()) transaction_->rollback();
        // Told as the program tells any failure of the engine: a connection gone or a refusal of the
        // server in the program's words.
        ui::handleException(e);
        // A type of its own tells saveSubjs that the transaction is already rolled back and the
        // user has seen the message.
        throw RevertFailed(e.message());
    }
}

// Clears the ID of the rows named in the set, so that the next save inserts them again. Rows
// stored by an earlier save are not in the set and keep their ids: with 41 and 42 given, a row
// with id 17 stays an update. The cursor is left at the end.
void ActSubjs::forgetIds(const std::set<int>& ids) {
    if (ids.empty()) return;
    data::Dataset* ds = getDataSet();
    bulk_ = true;
    const auto done = qScopeGuard([this] { bulk_ = false; });
    for (ds->first(); !ds->eof(); ds->next()) {
        if (field(kID).isNull() || ids.count(field(kID).asInteger()) == 0) continue;
        ds->edit();
        field(kID).clear();
        ds->post();
    }
}

void ActSubjs::updateToSaleSums() {
    // Sums all rows of a contract, whichever act they belong to, but only for contracts with a row
    // in this act. Items of 1200 and 800 give a TOSALE_SUM of 2000.
    ufb::AutoQuery q(
        QStringLiteral(" update TOSALE T set T.TOSALE_SUM = (select sum(AC.TO_SALE_SUM) from "
                       "ACT_SUBJ AC where AC.ID_CONTRACT = T.CONTRACT_ID) where T.CONTRACT_ID in "
                       "(select ID_CONTRACT from ACT_SUBJ where ID_ACT = :ID_ACT)"),
        transaction_);
    q->setParam(QStringLiteral("ID_ACT"), actId_);
    q->execSql();
}

// ---- looks ----------------------------------------------------------------------------------------

void ActSubjs::OnCalcFields(data::Dataset& ds) {
    // The client's name from CLIENTS comes first; the one from CONTRACT_IMPORT serves when that is
    // empty.
    const Variant first = ds.fieldByName(kCLIENT_NAME1).value();
    ds.fieldByName(kCLIENT_NAME).setValue(first.isEmpty() ? ds.fieldByName(kCLIENT_NAME2).value() : first);
    // Turns hundredths into currency units for the _C fields: 12345 becomes 123.45.
    for (const QString& name : {kPRICE, kTO_SALE_SUM, kDEB_SUM, kPROC_PENALTY}) {
        ds.fieldByName(name + QStringLiteral("_C"))
            .setValue(Money100::fromHundredths(ds.fieldByName(name).asInteger()));
    }
}

// Chooses the colours of one cell. The background is white for rows of the latest addition and
// light grey for the others; when nothing has been added, all rows are white. Grey text marks
// cells the user cannot edit. The contract is read by row number, so painting does not move the
// cursor.
void ActSubjs::getCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    data::Dataset* ds = getDataSet();
    bool added = addedContracts_.empty() || ds->recordCount() == 0;
    if (!added && row >= 0 && row < ds->recordCount()) {
        const Variant contract = ds->valueAt(row, field(kID_CONTRACT).index());
        added = !contract.isEmpty() && addedContracts_.count(contract.toInt()) > 0;
    }
    style.background = added ? kWhite : k3DLight;
    const data::Field* f = ds->findField(column.fieldName);
    if (!f || !f->required()) style.text = kGrayText;
}

}  // namespace TolvLogic
