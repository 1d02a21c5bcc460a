/*
 * Holds the list of people who sign a document, fills it from the database and writes it back on
 * the document's transaction. The constructor sets up the fields and loads rows at once; editing
 * then happens in memory until save checks the rows and hands them to saveRows. Two markers decide
 * between insert and update: headerId_ of -1 for the header, a null ID for a member. Each save
 * records what it inserted and deleted, and forgetLastSave uses that record to put the markers
 * back after a rollback. Deleting headers and printing to a sheet stand apart from this cycle.
 */
#include "u_Commission.h"

#include <vector>

#include "PenaltyContracts.h"
#include "kv_DBRecord.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_StrUtl.h"
#include "kv_xlRep.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "u_Act.h"

namespace TolvLogic {

using core::Variant;

namespace {

const QString kID = QStringLiteral("ID");
const QString kID_HEADER = QStringLiteral("ID_HEADER");
const QString kNAME = QStringLiteral("NAME");
const QString kPOST = QStringLiteral("POST");

}  // namespace

Commission::Commission(int branchId, int docId, const QString& tableDoc, const QString& code,
                       fb::Transaction* transaction)
    : ufb::RxMemWrapper(kID),
      branchId_(branchId),
      docId_(docId),
      tableDoc_(tableDoc),
      code_(code),
      transaction_(transaction) {
    // The fields come first: load opens the dataset and may append rows to them straight away.
    initFields();
    load();
}

Commission::Commission(int docId, const QString& tableDoc, fb::Transaction* transaction)
    : Commission(-1, docId, tableDoc, QStringLiteral(""), transaction) {}

Commission::~Commission() = default;

void Commission::initFields() {
    // A row may be posted half filled while it is edited; checkRows tests name and post together
    // before a save writes anything.
    getDataSet()->setRequiredCheckedOnPost(false);
    addIntegerField(kID)->setVisible(false);
    addIntegerField(kID_HEADER)->setVisible(false);
    addStringField(kPOST, 100);
    addStringField(kNAME, 200);
    addColumnEh(kPOST, 100, actTable("u_Commission.Commission.initFields.NAME"));
    addColumnEh(kNAME, 200, actTable("common.FSN"));
}

// The text and its parameter go together: a query that appends this condition must set FILIAL
// under the same branchId_ test.
QString Commission::branchCondition() const {
    return branchId_ == -1 ? QString() : QStringLiteral(" and ID_FILIAL = :FILIAL");
}

// ID and ID_HEADER stay null, which is how saveRows later knows the row has to be inserted.
void Commission::appendMember(const QString& post, const QString& name) {
    data::Dataset* ds = getDataSet();
    ds->append();
    ds->fieldByName(kPOST).setValue(post);
    ds->fieldByName(kNAME).setValue(name);
    ds->post();
}

// Looks for members in three places, in order: this document's own header, the newest header with
// the same table, code and branch, and last the company's own details. In the second and third
// case headerId_ stays -1, so a save creates a header for this document and leaves the one copied
// from untouched.
void Commission::load() {
    clear();
    open();
    headerId_ = -1;
    if (docId_ != -1) {
        ufb::AutoQuery q(QStringLiteral(" select ID from COMMISSION_HEADER where TABLE_DOC = :TABLE_DOC and "
                                        "ID_DOC = :ID_DOC and CODE = :CODE") +
                             branchCondition(),
                         transaction_);
        q->setParam(QStringLiteral("TABLE_DOC"), tableDoc_);
        q->setParam(QStringLiteral("ID_DOC"), docId_);
        q->setParam(QStringLiteral("CODE"), code_);
        if (branchId_ != -1) q->setParam(QStringLiteral("FILIAL"), branchId_);
        q->open();
        if (!q->eof()) {
            headerId_ = q->fieldByName(kID).asInteger();
            ufb::AutoQuery members(
                QStringLiteral(" Select    ID, ID_HEADER, NAME, POST from COMMISSION  where "
                               "ID_HEADER = :ID_HEADER order by SORT_ORDER"),
                transaction_);
            members->setParam(kID_HEADER, headerId_);
            members->open();
            // These rows arrive with their stored ID, so a save updates them instead of inserting
            // copies.
            loadFromDataSet(*members.get(), false, QStringLiteral("Loading.."));
            getDataSet()->first();
            // A header that exists ends the search even if it has no members: a list the user
            // emptied stays empty and is not refilled from another document.
            return;
        }
    }
    const int last = findLastHeaderId();
    if (last != -1) {
        // Copies of the newest commission of this kind: new rows, stored under a new header.
        ufb::AutoQuery members(
            QStringLiteral(
                " Select NAME, POST from COMMISSION where ID_HEADER = :ID_HEADER order by SORT_ORDER"),
            transaction_);
        members->setParam(kID_HEADER, last);
        members->open();
        for (; !members->eof(); members->next())
            appendMember(members->fieldByName(kPOST).asString(), members->fieldByName(kNAME).asString());
    } else {
        saveMinCommission();
    }
    getDataSet()->first();
}

// The query needs no filter on ID_DOC, because load calls it only when the document has no id or
// no header was found for it. Newest means the highest ID.
int Commission::findLastHeaderId() {
    ufb::AutoQuery q(
        QStringLiteral(" select first 1 ID from COMMISSION_HEADER where TABLE_DOC = :TABLE_DOC and "
                       "CODE = :CODE") +
            branchCondition() + QStringLiteral(" order by ID desc"),
        transaction_);
    q->setParam(QStringLiteral("TABLE_DOC"), tableDoc_);
    q->setParam(QStringLiteral("CODE"), code_);
    if (branchId_ != -1) q->setParam(QStringLiteral("FILIAL"), branchId_);
    q->open();
    return q->eof() ? -1 : q->fieldByName(kID).asInteger();
}

// Appends two rows in memory; nothing reaches the database until save.
void Commission::saveMinCommission() {
    const CompanyInfo company(1);
    const auto name = [&company](int surname, int first, int patronymic) {
        return utl::StrUtl::surnameInitials(company.getValue(surname).toText().trimmed(),
                                            company.getValue(first).toText().trimmed(),
                                            company.getValue(patronymic).toText().trimmed());
    };
    appendMember(actTable("u_Commission.Commission.saveMinCommission.POST1"),
                 name(CompanyInfo::zSN_SVIS, CompanyInfo::zN_SVIS, CompanyInfo::zMN_SVIS));
    appendMember(actTable("u_Commission.Commission.saveMinCommission.POST2"),
                 name(CompanyInfo::zCHACC_SN, CompanyInfo::zCHACC_NM, CompanyInfo::zCHACC_MN));
}

// Stops at the first incomplete row, testing the name before the post. The early return skips the
// restoring of the position, which leaves the faulty row current; after a full pass the user's row
// is current again. A closed dataset passes.
bool Commission::checkRows() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return true;
    ds->checkBrowseMode();
    const int recNo = ds->recNo();
    {
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof(); ds->next()) {
            if (!emptyFieldError(ds->fieldByName(kNAME)) || !emptyFieldError(ds->fieldByName(kPOST)))
                return false;
        }
    }
    if (recNo > 0) ds->setRecNo(recNo);
    return true;
}

bool Commission::save() {
    // A save that stops here inserts nothing: an earlier save's rows are stored for good.
    insertedHeader_ = false;
    insertedMembers_.clear();
    deletedByLastSave_.clear();
    if (!checkRows()) return false;
    // The header is written with docId_ as it stands, so a new document must have passed its id
    // through setDocId before this point.
    saveRows(docId_);
    return true;
}

void Commission::saveRows(int docId) {
    docId_ = docId;
    data::Dataset* ds = getDataSet();
    ds->checkBrowseMode();
    ufb::TDBRecord header(QStringLiteral("COMMISSION_HEADER"), transaction_);
    header.SetField(QStringLiteral("TABLE_DOC"), tableDoc_);
    if (branchId_ != -1) header.SetField(QStringLiteral("ID_FILIAL"), branchId_);
    header.SetField(QStringLiteral("ID_DOC"), docId);
    header.SetField(QStringLiteral("CODE"), code_);
    // The header is settled before the members, since each of them stores headerId_. Keeping the
    // new id makes the next save an update.
    if (headerId_ == -1) {
        const int id = udb::genId(QStringLiteral("GEN_COMMISSION_HEADER_ID"), transaction_);
        header.SetKey(kID, id);
        header.Insert(transaction_);
        headerId_ = id;
        insertedHeader_ = true;
    } else {
        header.SetKey(kID, headerId_);
        header.Update(transaction_, false);
    }
    {
        data::ControlsDisabled off(*ds);
        int position = 0;
        for (ds->first(); !ds->eof(); ds->next(), ++position) {
            // Read before the ID is assigned, because afterwards the row no longer looks new. With
            // IDs 7, null, 9 the second row takes a generated ID and is inserted, while 7 and 9
            // are updated.
            const bool isNew = ds->fieldByName(kID).isNull();
            if (isNew) {
                ds->edit();
                ds->fieldByName(kID).setValue(udb::genId(QStringLiteral("GEN_COMMISSION_ID"), transaction_));
                ds->fieldByName(kID_HEADER).setValue(headerId_);
                ds->post();
            }
            ufb::TDBRecord member(QStringLiteral("COMMISSION"), kID, ds->fieldByName(kID).value(),
                                  transaction_);
            member.SetField(kID, ds->fieldByName(kID).value());
            member.SetField(kID_HEADER, headerId_);
            member.SetField(kNAME, ds->fieldByName(kNAME).value());
            member.SetField(kPOST, ds->fieldByName(kPOST).value());
            // Renumbered from 0 on every save, so the stored order follows the list after rows are
            // added or removed.
            member.SetField(QStringLiteral("SORT_ORDER"), position);
            if (isNew) {
                member.Insert(transaction_);
                insertedMembers_.insert(ds->fieldByName(kID).asInteger());
            } else {
                member.Update(transaction_, false);
            }
        }
        // On the document's transaction: a member stored earlier in it is seen, and cancelling the
        // document brings the removed ones back.
        deletedByLastSave_ = getDeletedKeys();
        deleteMarkedRows(QStringLiteral("COMMISSION"), transaction_);
    }
    ds->first();
}

void Commission::forgetLastSave() {
    // A header that existed before the last save survives the rollback, so its id is kept.
    if (insertedHeader_) headerId_ = -1;
    insertedHeader_ = false;
    // The members it deleted are back in the table: the next save deletes them again.
    if (!deletedByLastSave_.empty()) {
        std::vector<int> keys = getDeletedKeys();
        // Added to the keys marked since that save, not put in their place: if it deleted 4 and
        // the user has since removed 6, both are deleted next time.
        keys.insert(keys.end(), deletedByLastSave_.begin(), deletedByLastSave_.end());
        setDeletedKeys(keys);
        deletedByLastSave_.clear();
    }
    data::Dataset* ds = getDataSet();
    if (insertedMembers_.empty() || !ds->active()) return;
    {
        data::ControlsDisabled off(*ds);
        for (ds->first(); !ds->eof(); ds->next()) {
            // Rows added since the save have no ID yet, and rows it merely updated are still in
            // the table; both are left alone.
            if (ds->fieldByName(kID).isNull() ||
                insertedMembers_.count(ds->fieldByName(kID).asInteger()) == 0)
                continue;
            ds->edit();
            // With a null ID the row counts as new again, and the next save gives it a fresh ID
            // and header.
            ds->fieldByName(kID).clear();
            ds->fieldByName(kID_HEADER).clear();
            ds->post();
        }
    }
    insertedMembers_.clear();
    ds->first();
}

bool Commission::scDelete(int branchId, int docId, const QString& tableDoc, fb::Transaction* transaction) {
    const QString where = QStringLiteral(" where TABLE_DOC = :TABLE_DOC and ID_DOC = :ID_DOC") +
                          (branchId == -1 ? QString() : QStringLiteral(" and ID_FILIAL = :FILIAL"));
    ufb::AutoQuery q(QStringLiteral(" delete from COMMISSION_HEADER") + where, transaction);
    q->setParam(QStringLiteral("TABLE_DOC"), tableDoc);
    q->setParam(QStringLiteral("ID_DOC"), docId);
    if (branchId != -1) q->setParam(QStringLiteral("FILIAL"), branchId);
    q->execSql();
    const bool found = q->rowsAffected() > 0;
    // A transaction the query does not own is left open, so the deletion stands or falls with the
    // caller's other work.
    if (q->ownsTransaction()) q->transaction()->commit();
    return found;
}

void Commission::outToExcel(ExcelReport::ExcelManagerNative& writer, int distance, const QString& label) {
    const ExcelReport::CellAdrSN at = writer.getCellAdr(label);
    if (at.isUndefined()) return;
    data::Dataset* ds = getDataSet();
    if (!ds->active()) return;
    // All rows must be in memory before counting, as the count sets how many sheet rows are made.
    ds->fetchAll();
    const int count = ds->recordCount();
    // The label's own row serves the first member: three members need two more rows, and one or
    // none needs no copy.
    if (count > 1) writer.appendRangeCount(at, at.offset(distance, 0), count - 1);
    for (int i = 0; i < count; ++i) {
        writer.setCellValue(at.offset(0, i), ds->valueAt(i, ds->fieldByName(kPOST).index()));
        // Offsets are columns, then rows: with a distance of 2, the third member's name goes three
        // columns right of the label and two rows down.
        writer.setCellValue(at.offset(distance + 1, i), ds->valueAt(i, ds->fieldByName(kNAME).index()));
    }
}

}  // namespace TolvLogic
