/*
 * Keeps an editable list in an in-memory table and gathers the keys of the rows deleted from it. A
 * hook on the table records each key before its row goes, and deleteMarkedRows() turns the
 * gathered keys into delete statements and forgets them once the row count matches. clear() leaves
 * the table closed, which is why loading reopens it before appending.
 */
#include "kv_RxMemWrapper.h"

#include "kv_FbQueryGod.h"
#include "kv_StlUtl.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"

namespace ufb {

namespace {

// Firebird takes at most 1,500 values in one IN list.
constexpr size_t kInListLimit = 1500;

}  // namespace

RxMemWrapper::RxMemWrapper(const QString& keyField)
    : memTable_(std::make_unique<data::MemTable>()), keyField_(keyField) {
    // The lambda calls the virtual beforeDelete(), so an override in a derived class takes part.
    memTable_->beforeDelete = [this](data::Dataset& sender) { beforeDelete(sender); };
    // During construction this runs the version of this class, never an override.
    clear();
}

RxMemWrapper::~RxMemWrapper() = default;

data::Dataset* RxMemWrapper::getDataSet() {
    return memTable_.get();
}

void RxMemWrapper::clear() {
    memTable_->close();
    deletedKeys_.clear();
}

void RxMemWrapper::beforeDelete(data::Dataset& sender) {
    // Recorded in every position, the last row included: a stored row deleted is never forgotten.
    const core::Variant key = sender.fieldByName(keyField_).value();
    if (!key.isEmpty()) deletedKeys_.push_back(key.toInt());
}

void RxMemWrapper::sortBy(const QString& fieldName) {
    // The direction is worked out before sortField_ changes, because it depends on the previous
    // field: A, A, A sorts ascending, descending, ascending.
    const bool descending = fieldName == sortField_ && !sortDescending_;
    memTable_->sortOnFields(fieldName, false, descending);
    sortField_ = fieldName;
    sortDescending_ = descending;
}

void RxMemWrapper::gridTitleClick(int column) {
    if (grid_ && column >= 0 && column < static_cast<int>(grid_->columns().size()))
        sortBy(grid_->columns()[column].fieldName);
}

void RxMemWrapper::gridEhTitleClick(int column) {
    if (gridEh_ && column >= 0 && column < static_cast<int>(gridEh_->columns().size())) {
        sortBy(gridEh_->columns()[column].fieldName);
    }
}

void RxMemWrapper::appendFrom(data::Dataset& source) {
    memTable_->append();
    for (int i = 0; i < memTable_->fieldCount(); ++i) {
        data::Field* f = memTable_->field(i);
        // Only plain data fields are copied. A field without a namesake in the source is left
        // unset by this loop.
        if (f->kind() != data::FieldKind::Data) continue;
        if (data::Field* from = source.findField(f->fieldName())) f->setStoredValue(from->value());
    }
    memTable_->post();
}

void RxMemWrapper::loadFromDataSet(data::Dataset& source, bool showProgress, const QString& caption) {
    data::ControlsDisabled off(*memTable_);
    clear();
    open();
    // Going to the last row makes a source that fetches on demand read all its rows, so that the
    // count given to the progress window is the full one.
    source.last();
    const int count = source.recordCount();
    source.first();
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    progress->init(caption, count, showProgress);
    for (; !source.eof(); source.next()) {
        appendFrom(source);
        if (showProgress) progress->step();
    }
    memTable_->first();
}

std::vector<int> RxMemWrapper::getKeys() {
    std::vector<int> keys;
    if (!memTable_->active()) return keys;
    data::ControlsDisabled off(*memTable_);
    // The walk moves the table's current row, so the position is marked here and restored
    // afterwards if the mark still holds. The key reference follows the current row.
    const data::Bookmark mark = memTable_->bookmark();
    data::Field& key = memTable_->fieldByName(keyField_);
    for (memTable_->first(); !memTable_->eof(); memTable_->next()) {
        if (key.asInteger() > 0) keys.push_back(key.asInteger());
    }
    if (memTable_->bookmarkValid(mark)) memTable_->gotoBookmark(mark);
    return keys;
}

std::vector<int> RxMemWrapper::getAllKeys() {
    std::vector<int> keys = getKeys();
    keys.insert(keys.end(), deletedKeys_.begin(), deletedKeys_.end());
    return keys;
}

void RxMemWrapper::deleteMarkedRows(const QString& tableName, fb::Transaction* transaction) {
    if (deletedKeys_.empty()) return;
    AutoQuery q(transaction);
    qint64 deleted = 0;
    // 3,200 keys go out as three statements of 1,500, 1,500 and 200 keys; std::min stops the last
    // chunk at the end of the list.
    for (size_t from = 0; from < deletedKeys_.size(); from += kInListLimit) {
        const std::vector<int> chunk(
            deletedKeys_.begin() + from,
            deletedKeys_.begin() + std::min(deletedKeys_.size(), from + kInListLimit));
        q->setSql(QStringLiteral(" Delete from ") + tableName + QStringLiteral(" where ") + keyField_ +
                  QStringLiteral(" in(") + utl::StlUtl::join(chunk, QStringLiteral(",")) + u')');
        q->execSql();
        deleted += q->rowsAffected();
    }
    // The check comes before the commit, so a mismatch commits nothing here. A key listed twice
    // deletes one row but counts as two, and so fails as well.
    if (deleted != static_cast<qint64>(deletedKeys_.size())) {
        throw core::Exception(QStringLiteral("Incorrected rows affected count."));
    }
    // Without the caller's transaction the deletes are ours to commit, never by release.
    if (q->ownsTransaction()) q->transaction()->commit();
    // On the caller's transaction the keys are forgotten before that transaction commits. A caller
    // that may still roll back has to keep a copy from getDeletedKeys() and put it back with
    // setDeletedKeys().
    deletedKeys_.clear();
}

}  // namespace ufb
