/*
 * Loads, stores and deletes cash orders and registers as single table records. A lookup clears the
 * key, sets the key columns and selects; when nothing matches, the record is left as a new one,
 * and ID -1 is the mark the later store branches on. WarrantInfo's stores then either insert or
 * switch the key to the order's own ID before they update or delete. The lookups by code first
 * resolve the automatic template through DirWarrantInfo and then search for orders of that
 * template. RegisterInfo follows the same pattern, but takes its number from a branch counter and
 * measures itself by the orders that point to it.
 */
#include "PenaltyWarrants.h"

#include <QStringList>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "PenaltyWarrantTemplates.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_SaveStep.h"
#include "u_filials.h"

namespace TolvLogic {

using core::Variant;

namespace {

using kvtr::tr;

// The Column enumerators index warrantesFields directly and without a range check, so the enum and
// the array must keep the same order.
QString warrantColumn(int index) {
    return QString::fromLatin1(warrantesFields[index]);
}

QString registerColumn(int index) {
    return QString::fromLatin1(registersFields[index]);
}

// Every column of WARRANTES; its long texts hold up to 10000 characters, more than a plain text value
// of the connection carries. Built once: every order record starts from it.
const QString& warrantSelectList() {
    static const QString list = [] {
        QStringList columns;
        for (const char* name : warrantesFields) {
            const QString column = QString::fromLatin1(name);
            const bool longText = column == QLatin1String("OPERATION_SUBJECT") ||
                                  column == QLatin1String("FOUNDATION") ||
                                  column == QLatin1String("ADDITION");
            columns << (longText ? ufb::TDBRecord::longTextColumn(column) : column);
        }
        // ID_NATIVE has no Column enumerator, so it can only be reached by name.
        columns << QStringLiteral("ID_NATIVE");
        return columns.join(QStringLiteral(", "));
    }();
    return list;
}

// A null amount counts as 0, so an order whose W_SUM was never filled in is treated by saveOrDrop
// like one that fell to 0.
bool isZero(const Variant& value) {
    return value.isEmpty() || value.toInt64() == 0;
}

}  // namespace

// ---- WarrantInfo ----------------------------------------------------------------------------------

WarrantInfo::WarrantInfo() {
    init();
}

WarrantInfo::WarrantInfo(int id, fb::Transaction* transaction) {
    init();
    SetKey(QStringLiteral("ID"), id);
    // Select gives the number of rows read; 0 means the ID is not there, and the half-built record
    // is given up by raising.
    if (Select(transaction) == 0) {
        throw core::Exception(
            tr("PenaltyContracts.WarrantInfo.Exception", u"Невозможно загрузить ордер. ID=") +
            QString::number(id));
    }
}

WarrantInfo::~WarrantInfo() = default;

void WarrantInfo::init() {
    setTableName(QStringLiteral("WARRANTES"));
    setSelectList(warrantSelectList());
    Field(QStringLiteral("ID")) = -1;
}

Variant WarrantInfo::GetField(int index) const {
    return TDBRecord::GetField(warrantColumn(index), true);
}

void WarrantInfo::SetField(int index, const Variant& value) {
    // Only the access by index cuts the text; a value set by column name goes in at full length.
    // An empty value skips the cut and is passed on as it is, not turned into a text.
    if ((index == wOPERATION_SUBJECT || index == wADDITION) && !value.isEmpty()) {
        TDBRecord::SetField(warrantColumn(index), value.toText().left(kLongTextMax));
        return;
    }
    TDBRecord::SetField(warrantColumn(index), value);
}

// Once saveOrDrop has inserted the order its ID is null, so this answers false although no key is
// known. Such a record has to be loaded again before it is stored a second time.
bool WarrantInfo::isNew() const {
    const Variant id = TDBRecord::GetField(QStringLiteral("ID"), false);
    return !id.isEmpty() && id.toInt() == -1;
}

void WarrantInfo::keyById() {
    // Read before the key is cleared: a record without an ID raises here and still has its old
    // key.
    const Variant id = TDBRecord::GetField(QStringLiteral("ID"), true);
    clearKey();
    SetKey(QStringLiteral("ID"), id);
}

bool WarrantInfo::loadById(int id, fb::Transaction* transaction) {
    SetKey(QStringLiteral("ID"), id);
    return Select(transaction) > 0;
}

void WarrantInfo::loadOrInit(const core::DateTime& date, int templateId, const TPenaltyContractInfo& contract,
                             const TPenaltyOperationInfo* operation, fb::Transaction* transaction,
                             std::optional<int> serviceEvent) {
    clearKey();
    SetKey(QStringLiteral("W_DATE"), date);
    SetKey(QStringLiteral("ID_DIR_WARRANTES"), templateId);
    contract.branch().keyIn(*this, QStringLiteral("ID_FILIAL"));
    SetKey(QStringLiteral("ID_CONTRACT"), contract.getContractValue(TPenaltyContractInfo::cCONTRACT_ID));
    // Without an operation only the contract's own order counts, never an operation's order of the
    // same day and template (a credit increase's, for one).
    if (operation) {
        SetKey(QStringLiteral("ID_OPERATION"), operation->getValue(TPenaltyOperationInfo::oOP_ID));
    } else {
        SetKey(QStringLiteral("ID_OPERATION"), ufb::nullMarker);
    }
    // Without an event the column stays out of the key, so an order of whichever event matches.
    // That differs from a missing operation, which is matched as null.
    if (serviceEvent) SetKey(QStringLiteral("ID_SERVICE_EVENT"), *serviceEvent);
    if (Select(transaction) == 0) {
        // The record may still carry the ID of an order loaded earlier; -1 is what makes the next
        // store insert instead of overwriting that order.
        Field(QStringLiteral("ID")) = -1;
        Field(QStringLiteral("W_DATE")) = date;
        Field(QStringLiteral("ID_DIR_WARRANTES")) = templateId;
    }
}

// Contract and operation are not part of this key, because a daily order gathers the whole
// branch's day. Both loadOrInitForDay overloads use it, so they cannot drift apart in what
// identifies such an order.
void WarrantInfo::setDayKey(const core::DateTime& date, int templateId, const BranchKey& branch,
                            std::optional<int> serviceEvent) {
    clearKey();
    SetKey(QStringLiteral("W_DATE"), date);
    SetKey(QStringLiteral("ID_DIR_WARRANTES"), templateId);
    branch.keyIn(*this, QStringLiteral("ID_FILIAL"));
    if (serviceEvent) SetKey(QStringLiteral("ID_SERVICE_EVENT"), *serviceEvent);
}

void WarrantInfo::initNew(const core::DateTime& date, int templateId) {
    Field(QStringLiteral("ID")) = -1;
    Field(QStringLiteral("W_DATE")) = date;
    Field(QStringLiteral("ID_DIR_WARRANTES")) = templateId;
}

void WarrantInfo::loadOrInitForDay(const core::DateTime& date, int templateId, const BranchKey& branch,
                                   fb::Transaction* transaction, std::optional<int> serviceEvent) {
    setDayKey(date, templateId, branch, serviceEvent);
    if (Select(transaction) == 0) initNew(date, templateId);
}

void WarrantInfo::loadOrInitForDay(const core::DateTime& date, int templateId, const BranchKey& branch,
                                   data::Dataset* found, std::optional<int> serviceEvent) {
    setDayKey(date, templateId, branch, serviceEvent);
    // The row is taken as it stands: nothing here compares it with the day, template, branch or
    // event, so the caller must have positioned the dataset on the matching order.
    if (!found || !LoadFromDataSet(*found)) initNew(date, templateId);
}

QString WarrantInfo::selectList() {
    return warrantSelectList();
}

bool WarrantInfo::loadByOperation(int operationId, const QString& code, fb::Transaction* transaction) {
    DirWarrantInfo dirWarrant;
    // Resolved before the record is touched, so an unknown code raises while the old key and
    // values are still in place.
    dirWarrant.loadAutoWarrant(code, transaction);
    clearKey();
    SetKey(QStringLiteral("ID_OPERATION"), operationId);
    SetKey(QStringLiteral("ID_DIR_WARRANTES"), dirWarrant.GetField(DirWarrantInfo::dID));
    return Select(transaction) > 0;
}

bool WarrantInfo::loadByContract(int contractId, const QString& code, fb::Transaction* transaction) {
    DirWarrantInfo dirWarrant;
    dirWarrant.loadAutoWarrant(code, transaction);
    // The ID is looked up first and the record then read by it. Should several orders match, the
    // first row fetched wins, in no set order.
    ufb::AutoQuery q(QStringLiteral("select ID from WARRANTES where ID_CONTRACT = :ID_CONTRACT and "
                                    "ID_DIR_WARRANTES = :ID_DIR_WARRANTES and ID_OPERATION is null"),
                     transaction);
    q->setParam(QStringLiteral("ID_CONTRACT"), contractId);
    q->setParam(QStringLiteral("ID_DIR_WARRANTES"), dirWarrant.GetField(DirWarrantInfo::dID));
    q->open();
    // Nothing found leaves the record as it was, with its earlier key and values.
    if (q->isEmpty()) return false;
    const int id = q->fieldByName(QStringLiteral("ID")).asInteger();
    clearKey();
    SetId(id);
    return Select(transaction) > 0;
}

bool WarrantInfo::saveOrDrop(const QString& number, fb::Transaction* transaction) {
    // The lambda only refers to the caller's text; it is called, if at all, before this call
    // returns.
    return saveOrDrop([&number] { return number; }, transaction);
}

// The result tells whether the number was used. With 17 on offer, a new order of 12500 is inserted
// as 17 and gives true; a stored order changed to 12500 keeps its number and gives false, as does
// a stored order that fell to 0 and is deleted. In both false cases 17 is still free.
bool WarrantInfo::saveOrDrop(const std::function<QString()>& number, fb::Transaction* transaction) {
    const bool zero = isZero(TDBRecord::GetField(QStringLiteral("W_SUM"), false));
    if (isNew()) {
        // Tested before number() is called, so an order that is not stored takes no number from a
        // counter.
        if (zero) return false;
        TDBRecord::SetField(QStringLiteral("NUMBER"), number());
        TDBRecord::SetField(QStringLiteral("ID"), Variant::null());
        Insert(transaction);
        return true;
    }
    keyById();
    if (zero) {
        Delete(transaction);
    } else {
        Update(transaction, false);
    }
    return false;
}

void WarrantInfo::save(fb::Transaction* transaction) {
    if (isNew()) {
        // The key first, from the generator the database would take it from: the save knows its order
        // before the commit, and finds it after a reconnect when the connection's end met that commit.
        TDBRecord::SetField(QStringLiteral("ID"),
                            udb::genId(QStringLiteral("GEN_WARRANTES_ID"), transaction));
        Insert(transaction);
        return;
    }
    // Unlike saveOrDrop, an amount of 0 is written like any other here and does not delete the
    // order.
    keyById();
    Update(transaction, false);
}

void WarrantInfo::deleteById(fb::Transaction* transaction) {
    const Variant id = TDBRecord::GetField(QStringLiteral("ID"), true);
    ufb::inTransaction(transaction, database(), [&](fb::Transaction* chosen) {
        // The order's day first: another workstation writing that day's cash is waited for here.
        {
            fb::Statement day(chosen);
            day.setSql(QStringLiteral("select ID_FILIAL, W_DATE from WARRANTES where ID = :ID"));
            day.setParam(QStringLiteral("ID"), id);
            day.execute();
            // Branch and day come from the stored row, not from this record, whose fields may have
            // been edited since it was loaded. If the order is already gone no day is taken and
            // the delete below finds no row.
            if (day.fetch()) takeCashDays(*chosen, BranchKey::of(day.value(0)), {day.value(1).toDateTime()});
        }
        fb::Statement st(chosen);
        st.setSql(QStringLiteral(" delete from WARRANTES  where ID = :ID"));
        st.setParam(QStringLiteral("ID"), id);
        st.execute();
    });
}

// The query runs on a transaction of its own, so an order another transaction has inserted but not
// committed is not found and gives false.
bool WarrantInfo::isAutomatic() const {
    const Variant id = TDBRecord::GetField(QStringLiteral("ID"), false);
    if (id.isEmpty()) return false;
    ufb::AutoQuery q(QStringLiteral("select DW.CODE from WARRANTES WR left join DIR_WARRANTES DW on "
                                    "DW.ID = WR.ID_DIR_WARRANTES where WR.ID = :ID"),
                     nullptr);
    q->setParam(QStringLiteral("ID"), id);
    q->open();
    // The left join keeps a manual order as a row with a null CODE. A user template has a null
    // CODE as well, so only orders of automatic templates give true.
    const bool automatic = !q->isEmpty() && !q->fieldByName(QStringLiteral("CODE")).isNull();
    q->transaction()->rollback();  // read only: nothing to keep
    return automatic;
}

Variant WarrantInfo::getServiceSum() const {
    for (const char* share : {"CREDIT_SUM", "PERC_SUM", "PENALTY", "STORAGE_SUM"}) {
        const Variant value = TDBRecord::GetField(QString::fromLatin1(share), false);
        // An integer in one share column is enough to mark the order as split, even when it is 0.
        // With CREDIT_SUM 0 and W_SUM 5000 the result is 0; with the four shares null it is 5000.
        if (value.type() == core::VarType::Int32 || value.type() == core::VarType::Int64) return 0;
    }
    return TDBRecord::GetField(QStringLiteral("W_SUM"), false);
}

// ---- RegisterInfo ---------------------------------------------------------------------------------

RegisterInfo::RegisterInfo() {
    init();
}

RegisterInfo::RegisterInfo(int id) {
    init();
    SetKey(QStringLiteral("ID"), id);
    if (Select(nullptr) == 0) {
        throw core::Exception(
            tr("PenaltyContracts.RegisterInfo.Exception", u"Невозможно загрузить ведомость. ID=") +
            QString::number(id));
    }
}

RegisterInfo::~RegisterInfo() = default;

void RegisterInfo::init() {
    setTableName(QStringLiteral("REGISTERS"));
    Field(QStringLiteral("ID")) = -1;
}

Variant RegisterInfo::GetField(int index) const {
    return TDBRecord::GetField(registerColumn(index), true);
}

void RegisterInfo::SetField(int index, const Variant& value) {
    TDBRecord::SetField(registerColumn(index), value);
}

bool RegisterInfo::loadOrInit(const BranchKey& branch, int rType, const core::DateTime& date, int subjType,
                              fb::Transaction* transaction) {
    clearKey();
    SetKey(QStringLiteral("R_DATE"), date);
    SetKey(QStringLiteral("R_TYPE"), rType);
    branch.keyIn(*this, QStringLiteral("ID_FILIAL"));
    SetKey(QStringLiteral("R_SUBJ_TYPE"), subjType);
    // A register that was found keeps the four lookup columns as its key.
    if (Select(transaction) > 0) return true;
    // A new register: the four stay as its values.
    clearKey();
    return false;
}

// The record must already hold its type and branch, as loadOrInit leaves them, because the counter
// is chosen from both.
int RegisterInfo::insertNumbered(fb::Transaction* transaction) {
    // Every type other than 1 draws from the expense counter, so a day marker of type 0 must not
    // be stored this way.
    const int counter = GetField(rR_TYPE).toInt() == 1 ? FilialInfo::fREG_RECEIPT_NUM_AUTOINC
                                                       : FilialInfo::fREG_EXPENSE_NUM_AUTOINC;
    const int numbering = FilialsDir::scNumberingFilialId(BranchKey::of(GetField(rID_FILIAL)));
    // The number is gone once taken: when the insert below fails, the numbering keeps a gap.
    SetField(rR_NUMBER, FilialInfo::scTakeNumber(numbering, counter, false, database()));
    const int id = genId(transaction);
    clearKey();
    SetKey(QStringLiteral("ID"), id);
    Insert(transaction);
    return id;
}

void RegisterInfo::deleteIfEmpty(fb::Transaction* transaction) {
    const Variant id = GetField(rID);
    {
        // One row is enough to know the register is in use. Running on the caller's transaction,
        // the query already sees orders that were deleted or taken out of the register there but
        // not yet committed.
        ufb::AutoQuery q(QStringLiteral("select first 1 ID from WARRANTES where ID_REGISTER = :ID"),
                         transaction);
        q->setParam(QStringLiteral("ID"), id);
        q->open();
        if (!q->isEmpty()) return;
    }
    clearKey();
    SetKey(QStringLiteral("ID"), id);
    Delete(transaction);
}

qint64 RegisterInfo::getSum(fb::Transaction* transaction) const {
    ufb::AutoQuery q(QStringLiteral("select sum(W_SUM) as SUM_ from WARRANTES where ID_REGISTER = :ID"),
                     transaction);
    q->setParam(QStringLiteral("ID"), GetField(rID));
    q->open();
    if (q->isEmpty()) return 0;
    const Variant sum = q->fieldByName(QStringLiteral("SUM_")).value();
    // sum() over no rows still returns one row, holding null, so the empty register is caught here
    // and not by the test for rows.
    return sum.isEmpty() ? 0 : sum.toInt64();
}

}  // namespace TolvLogic
