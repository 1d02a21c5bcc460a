/*
 * Holds the rows a source delivers and gives them a cursor, an edit buffer, a filter, calculated
 * fields and bookmarks. rows_ keeps the fetched rows in storage order, view_ lists the indexes of
 * those shown, and cur_ is a position in view_, or -1 without a row. Rows come in on demand
 * through ensureRow(), which calls doFetch(). An edit works on buffer_ and reaches the row only in
 * postRow(), after doPost() has taken it. Code that moves rows within rows_ must mark idIndex_ as
 * invalid, correct view_ and then send notifyReset().
 */
#include "platform/data/Dataset.h"

#include <QScopeGuard>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/data/FilterExpression.h"

namespace data {

using core::Variant;

namespace {

[[noreturn]] void fail(const QString& text) {
    throw core::Exception(text);
}

// How often leaving a row stores it again for the handlers that open it once more after its post; a
// handler past that keeps editing for ever.
constexpr int kPostRounds = 8;

}  // namespace

Dataset::Dataset(QObject* parent) : QObject(parent) {}

// Points the fields at another row (or buffer) for one scope: calculations, filters and views read
// rows that are not current through it.
Dataset::ProbeScope::ProbeScope(Dataset& d, std::vector<Variant>& values, bool& calcValid, bool calculating)
    : d_(d), savedValues_(d.probe_), savedValid_(d.probeCalcValid_), savedCalculating_(d.calculating_) {
    d.probe_ = &values;
    d.probeCalcValid_ = &calcValid;
    // Switched on here but not off: a filter or view probe opened within a calculation stays part
    // of it.
    if (calculating) d.calculating_ = true;
}

// Puts back what the enclosing scope had set, also when a handler or filter throws, so probes can
// nest.
Dataset::ProbeScope::~ProbeScope() {
    d_.probe_ = savedValues_;
    d_.probeCalcValid_ = savedValid_;
    d_.calculating_ = savedCalculating_;
}

Dataset::~Dataset() = default;

// ---- Fields ---------------------------------------------------------------------------------------

Field* Dataset::field(int index) const {
    if (index < 0 || index >= fieldCount()) fail(QStringLiteral("Field index out of range: %1").arg(index));
    return fields_[index].get();
}

Field* Dataset::findField(const QString& name) const {
    // Callers mostly spell a name as the field does: an exact match first is a plain comparison, where
    // comparing without regard to case folds every character of every field passed.
    for (const auto& f : fields_) {
        if (f->fieldName() == name) return f.get();
    }
    for (const auto& f : fields_) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    }
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) fail(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

QStringList Dataset::fieldNames() const {
    QStringList names;
    for (const auto& f : fields_) names << f->fieldName();
    return names;
}

// Fields can be added to a closed dataset only, because the values of a row are laid out by field
// index. Names must differ by more than case, as findField() also matches without regard to it.
Field* Dataset::addField(const QString& name, DataType type, int size, FieldKind kind) {
    if (active()) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (findField(name)) fail(QStringLiteral("Duplicate field name '%1'").arg(name));
    // A data field defined by the owner, and not by the source during doOpen(), makes the field
    // list permanent: open() then keeps it instead of building a new one.
    if (!active() && kind == FieldKind::Data && !keepFields_ && !inOpen_) persistent_ = true;
    auto f = std::make_unique<Field>(this, name, type, size, kind);
    f->index_ = fieldCount();
    fields_.push_back(std::move(f));
    return fields_.back().get();
}

Field* Dataset::adoptField(std::unique_ptr<Field> field, const QString& name) {
    if (active()) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (findField(name)) fail(QStringLiteral("Duplicate field name '%1'").arg(name));
    field->dataset_ = this;
    field->name_ = name;
    field->index_ = fieldCount();
    if (field->kind() == FieldKind::Data) persistent_ = true;
    fields_.push_back(std::move(field));
    return fields_.back().get();
}

void Dataset::removeFields() {
    if (active()) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    fields_.clear();
    persistent_ = false;
}

void Dataset::clearFields() {
    // Calculated and lookup fields belong to the owner and survive a reopen; data fields are redefined.
    std::erase_if(fields_, [](const auto& f) { return f->kind() == FieldKind::Data; });
    // A field's index is also the place of its value in a row, so the gaps have to close.
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
}

// ---- Lifecycle ------------------------------------------------------------------------------------

void Dataset::setState(DatasetState state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged(state);
}

void Dataset::requireActive() const {
    if (!active()) fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Clears the old rows, lets doOpen() define the fields, then fetches one row so that cur_ and eof_
// can be set. The state is Browse before the first fetch, and views hear of the new layout before
// afterOpen runs. Opening an open dataset does nothing.
void Dataset::open() {
    if (active()) return;
    rows_.clear();
    view_.clear();
    idIndexValid_ = false;
    fetchDone_ = false;
    const bool redefine = !keepFields_ && !persistent_;
    // The fields as they were, given back if the source fails; the owner's own ones are kept on success.
    std::vector<std::unique_ptr<Field>> previous;
    if (redefine) {
        previous = std::move(fields_);
        fields_.clear();
    }
    {
        inOpen_ = true;
        const auto done = qScopeGuard([this] { inOpen_ = false; });
        try {
            doOpen();
        } catch (...) {
            // The fields the failed source defined are dropped in favour of the old ones. The
            // state has not been changed yet, so the dataset is closed as before.
            if (redefine) fields_ = std::move(previous);
            fetchDone_ = true;
            doClose();  // the source lets go of whatever it got before failing
            throw;
        }
    }
    if (redefine) {
        // Data fields come first, in the source's order; the owner's own fields follow them.
        for (auto& f : previous) {
            if (f->kind() != FieldKind::Data) fields_.push_back(std::move(f));
        }
        for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
    }
    setState(DatasetState::Browse);
    try {
        ensureRow(0);
    } catch (...) {
        close();  // a source that cannot give its first row did not open
        throw;
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notifyReset();
    if (afterOpen) afterOpen(*this);
    scrolled();
}

void Dataset::close() {
    if (!active()) return;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) cancel();
    doClose();
    setState(DatasetState::Inactive);
    rows_.clear();
    view_.clear();
    idIndexValid_ = false;
    fetchDone_ = true;
    cur_ = -1;
    bof_ = eof_ = true;
    notifyReset();
}

// ---- Rows -----------------------------------------------------------------------------------------

bool Dataset::ensureRow(int pos) {
    // The filter may refuse fetched rows, so the loop asks again until the view is long enough:
    // with 4 rows in view and pos 9 it asks for 6, and if 2 of them are refused, for 2 more.
    // Progress is measured in rows_, since a batch refused as a whole does not mean the source is
    // done.
    while (recordCount() <= pos && !fetchDone_) {
        const size_t before = rows_.size();
        if (!doFetch(pos + 1 - recordCount())) fetchDone_ = true;
        if (rows_.size() == before) fetchDone_ = true;  // a source that reads nothing is done
    }
    return pos >= 0 && pos < recordCount();
}

void Dataset::appendRow(std::vector<Variant> values) {
    values.resize(fields_.size());
    rows_.push_back(Row{nextId_++, std::move(values)});
    const int index = static_cast<int>(rows_.size()) - 1;
    // Appending moves no other row, so a valid index is extended rather than dropped.
    if (idIndexValid_) idIndex_[rows_.back().id] = index;
    // A refused row stays in rows_, where a later rebuildView() can let it in.
    if (!accepts(rows_.back())) return;
    view_.push_back(index);
    const int pos = recordCount() - 1;
    if (!controlsDisabled()) emit rowsAppended(pos, pos);
}

int Dataset::fetchMore(int count) {
    if (!active() || count <= 0) return 0;
    const int before = recordCount();
    ensureRow(before + count - 1);
    return recordCount() - before;
}

void Dataset::fetchAll() {
    // Reads in large blocks until the source is done; with an empty view the first request is for
    // 1001 rows.
    if (!active()) return;
    while (!fetchDone_) ensureRow(recordCount() + 1000);
}

int Dataset::rowIndexOf(Bookmark id) const {
    if (!idIndexValid_) {
        idIndex_.clear();
        idIndex_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) idIndex_[rows_[i].id] = static_cast<int>(i);
        idIndexValid_ = true;
    }
    auto it = idIndex_.find(id);
    return it == idIndex_.end() ? -1 : it->second;
}

int Dataset::viewPosOf(Bookmark id) const {
    const int index = rowIndexOf(id);
    if (index < 0) return -1;
    // While no row before it is filtered out, a row's view position equals its storage index,
    // which spares the linear search.
    if (index < recordCount() && view_[index] == index) return index;
    auto v = std::find(view_.begin(), view_.end(), index);
    return v == view_.end() ? -1 : static_cast<int>(v - view_.begin());
}

void Dataset::rebuildView() {
    view_.clear();
    view_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        // A row being inserted is kept whatever the filter says, since its stored values are still
        // null.
        if (static_cast<int>(i) == insertRowIndex_ || accepts(rows_[i])) view_.push_back(static_cast<int>(i));
    }
}

bool Dataset::accepts(Row& row) {
    // With both a predicate and an expression set, a row has to pass both.
    if (!filtered_ || (!filterExpr_ && !filterPredicate_)) return true;
    const ProbeScope probe(*this, row.values, row.calcValid);
    if (filterPredicate_ && !filterPredicate_(*this)) return false;
    if (filterExpr_) {
        auto reader = [this](const QString& name) {
            Field* f = findField(name);
            // A qualified name falls back to the part behind its last point: "orders.total" finds
            // "total".
            if (!f && name.contains(u'.')) f = findField(name.section(u'.', -1));
            if (!f) fail(QStringLiteral("Field '%1' not found").arg(name));
            return fieldValue(f->index());
        };
        return filterExpr_->evaluate(reader, filterOptions_);
    }
    return true;
}

// ---- Navigation -----------------------------------------------------------------------------------

void Dataset::setCurrent(int pos, bool notify) {
    if (pos == cur_) return;
    cur_ = pos;
    if (!notify) return;
    if (!controlsDisabled()) emit currentChanged(cur_);
    scrolled();
}

void Dataset::scrolled() {
    if (afterScroll && !controlsDisabled()) afterScroll(*this);
}

void Dataset::first() {
    requireActive();
    checkBrowseMode();
    setCurrent(ensureRow(0) ? 0 : -1);
    bof_ = true;
    eof_ = cur_ < 0;
}

void Dataset::last() {
    requireActive();
    checkBrowseMode();
    // The last row is known only once the source has been read to its end.
    fetchAll();
    setCurrent(recordCount() - 1);
    eof_ = true;
    bof_ = cur_ < 0;
}

void Dataset::next() {
    requireActive();
    // With an edit open the row is stored first, and the handlers may shift rows, so the target is
    // found again by identity. A result of -1, for no edit or no known target, leads to the plain
    // step from wherever cur_ is now.
    if (const int target = leaveRowFor(cur_ + 1); target >= 0) {
        setCurrent(target);
        bof_ = eof_ = false;
        return;
    }
    if (cur_ >= 0 && ensureRow(cur_ + 1)) {
        setCurrent(cur_ + 1);
        bof_ = eof_ = false;
    } else {
        // Here eof_ is raised by the attempt to go past the last row, not by reaching it; cur_
        // stays on that row.
        eof_ = true;
    }
}

void Dataset::prior() {
    requireActive();
    if (const int target = leaveRowFor(cur_ - 1); target >= 0) {
        setCurrent(target);
        bof_ = eof_ = false;
        return;
    }
    if (cur_ > 0) {
        setCurrent(cur_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

// Returns the signed number of steps really made. On the eighth of ten rows moveBy(5) moves twice,
// the third step raises eof_ and ends the loop, and the result is 2.
int Dataset::moveBy(int distance) {
    int moved = 0;
    for (; distance > 0 && !eof_; --distance) {
        const int before = cur_;
        next();
        if (cur_ != before) ++moved;
    }
    for (; distance < 0 && !bof_; ++distance) {
        const int before = cur_;
        prior();
        if (cur_ != before) --moved;
    }
    return moved;
}

bool Dataset::isEmpty() {
    return !active() || !ensureRow(0);
}

void Dataset::setRecNo(int recNo) {
    requireActive();
    if (recNo < 1) recNo = 1;
    const int target = leaveRowFor(recNo - 1);
    if (target >= 0) {
        setCurrent(target);
        bof_ = target == 0;
        eof_ = false;
        return;
    }
    ensureRow(recNo - 1);
    // recNo counts from 1. A number past the end goes to the last row, so 50 with 20 rows gives
    // position 19, and an empty view gives -1.
    const int pos = std::min(recNo, recordCount()) - 1;
    setCurrent(pos);
    bof_ = pos <= 0;
    eof_ = pos < 0;
}

Bookmark Dataset::bookmark() const {
    // An identity and not a position, so it stays good when a sort or filter moves the row.
    return cur_ < 0 ? kNoBookmark : rows_[view_[cur_]].id;
}

QString Dataset::textAt(int row, int fieldIndex, bool display) {
    Field* f = field(fieldIndex);
    if (row < 0 || row >= recordCount()) fail(QStringLiteral("Row out of range"));
    if (row == cur_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert)) {
        return display ? f->displayText() : f->text();
    }
    Row& r = rows_[view_[row]];
    const ProbeScope probe(*this, r.values, r.calcValid);
    return display ? f->displayText() : f->text();
}

Bookmark Dataset::bookmarkAt(int row) const {
    return row < 0 || row >= recordCount() ? kNoBookmark : rows_[view_[row]].id;
}

bool Dataset::bookmarkValid(Bookmark bookmark) const {
    return bookmark != kNoBookmark && viewPosOf(bookmark) >= 0;
}

void Dataset::gotoBookmark(Bookmark bookmark) {
    requireActive();
    checkBrowseMode();
    const int pos = viewPosOf(bookmark);
    if (pos < 0) fail(QStringLiteral("Record not found"));
    setCurrent(pos);
    bof_ = eof_ = false;
}

namespace {

bool matches(const Variant& value, const Variant& wanted, const LocateOptions& o) {
    // Null and unassigned count as the same here, and such a value matches neither 0 nor an empty
    // text.
    if (wanted.isEmpty() || value.isEmpty()) return wanted.isEmpty() && value.isEmpty();
    if (wanted.type() == core::VarType::Text || value.type() == core::VarType::Text) {
        // One text side is enough to compare both as text, so the number 5 matches "5". With
        // partialKey the value must begin with the wanted text: "North" finds "Northern".
        const QString a = value.toText();
        const QString b = wanted.toText();
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    return value == wanted;
}

}  // namespace

// Stores an open edit, then walks the view from the top, fetching as it goes. A scan without a
// match leaves the cursor alone, but by then the source has been read to its end.
bool Dataset::locate(const QStringList& names, const std::vector<Variant>& values, LocateOptions options) {
    if (!active() || names.size() != static_cast<qsizetype>(values.size())) return false;
    checkBrowseMode();
    std::vector<int> indexes;
    for (const QString& n : names) indexes.push_back(fieldByName(n).index());
    for (int pos = 0; ensureRow(pos); ++pos) {
        bool all = true;
        for (size_t i = 0; i < indexes.size() && all; ++i)
            all = matches(valueAt(pos, indexes[i]), values[i], options);
        if (all) {
            setCurrent(pos);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString& fieldName, const Variant& value, LocateOptions options) {
    return locate(QStringList{fieldName}, std::vector<Variant>{value}, options);
}

// Reads a value from the first matching row without moving the cursor or ending an edit, so
// computeFields() can use it on another dataset. No match, a closed dataset or lists of unequal
// length give null.
Variant Dataset::lookup(const QStringList& keyFields, const std::vector<Variant>& values,
                        const QString& resultField) {
    if (!active() || keyFields.size() != static_cast<qsizetype>(values.size())) return Variant::null();
    std::vector<int> indexes;
    for (const QString& n : keyFields) indexes.push_back(fieldByName(n).index());
    const int result = fieldByName(resultField).index();
    for (int pos = 0; ensureRow(pos); ++pos) {
        bool all = true;
        for (size_t i = 0; i < indexes.size() && all; ++i)
            all = matches(valueAt(pos, indexes[i]), values[i], {});
        if (all) return valueAt(pos, result);
    }
    return Variant::null();
}

// ---- Values ---------------------------------------------------------------------------------------

void Dataset::computeFields(std::vector<Variant>& values, bool& valid) {
    // The flag belongs to the row and spares a second calculation. While a calculation runs no
    // other is started, so a handler reading a calculated field gets the value as it stands.
    if (valid || calculating_) return;
    bool hasOwn = false;
    for (const auto& f : fields_) hasOwn = hasOwn || f->kind() != FieldKind::Data;
    valid = true;
    if (!hasOwn) return;
    const ProbeScope probe(*this, values, valid, true);
    for (const auto& f : fields_) {
        if (f->kind() != FieldKind::Lookup || !f->lookupDataset()) continue;
        // Key lists are separated by semicolons: "country; region" gives two keys, trimmed, and
        // the first is compared with the first lookup key, the second with the second.
        const QStringList keys = f->keyFields().split(u';', Qt::SkipEmptyParts);
        std::vector<Variant> keyValues;
        for (const QString& k : keys) keyValues.push_back(values[fieldByName(k.trimmed()).index()]);
        QStringList lookupKeys;
        for (const QString& k : f->lookupKeyFields().split(u';', Qt::SkipEmptyParts))
            lookupKeys << k.trimmed();
        values[f->index()] = f->lookupDataset()->lookup(lookupKeys, keyValues, f->lookupResultField());
    }
    // Runs after the lookups, so the handler can build on their results.
    if (onCalcFields) onCalcFields(*this);
}

const Variant& Dataset::readValue(std::vector<Variant>& values, bool& calcValid, int fieldIndex) {
    if (fields_[fieldIndex]->kind() != FieldKind::Data) computeFields(values, calcValid);
    return values[fieldIndex];
}

Variant Dataset::valueAt(int row, int fieldIndex) {
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount()) {
        fail(QStringLiteral("Row or field out of range"));
    }
    if (cur_ == row && (state_ == DatasetState::Edit || state_ == DatasetState::Insert)) {
        return readValue(buffer_, bufferCalcValid_, fieldIndex);
    }
    Row& r = rows_[view_[row]];
    return readValue(r.values, r.calcValid, fieldIndex);
}

const Variant* Dataset::rowValuesAt(int row) {
    if (row < 0 || row >= recordCount()) fail(QStringLiteral("Row out of range"));
    // Its readers walk the rows in order, and each row's values lie in a block of their own: the
    // memory is asked for the values a few rows ahead while this row's are read.
    constexpr int kAhead = 4;
    if (row + kAhead < recordCount()) {
        const std::vector<Variant>& ahead = rows_[view_[row + kAhead]].values;
        const char* bytes = reinterpret_cast<const char*>(ahead.data());
        for (size_t at = 0; at < ahead.size() * sizeof(Variant); at += 64) __builtin_prefetch(bytes + at);
    }
    const bool edited = cur_ == row && (state_ == DatasetState::Edit || state_ == DatasetState::Insert);
    std::vector<Variant>& values = edited ? buffer_ : rows_[view_[row]].values;
    computeFields(values, edited ? bufferCalcValid_ : rows_[view_[row]].calcValid);
    return values.data();
}

Variant Dataset::fieldValue(int fieldIndex) {
    if (fieldIndex < 0 || fieldIndex >= fieldCount()) fail(QStringLiteral("Field index out of range"));
    // A probe comes before the edit buffer, and the buffer before the current row. Inside a
    // calculation the slot is read raw, which keeps a calculated field from asking for itself.
    if (probe_) {
        if (probeCalcValid_ && !calculating_) return readValue(*probe_, *probeCalcValid_, fieldIndex);
        return (*probe_)[fieldIndex];
    }
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        return readValue(buffer_, bufferCalcValid_, fieldIndex);
    }
    if (cur_ < 0) return Variant::null();
    return valueAt(cur_, fieldIndex);
}

void Dataset::setFieldValue(int fieldIndex, const Variant& value) {
    putValue(fieldIndex, value, false);
}

void Dataset::setStoredFieldValue(int fieldIndex, const Variant& value) {
    putValue(fieldIndex, value, true);
}

void Dataset::putValue(int fieldIndex, const Variant& value, bool stored) {
    Field* f = field(fieldIndex);
    // A calculation writes straight into the row it computes: no edit mode, no conversion and no
    // change handler.
    if (calculating_ && probe_) {
        (*probe_)[fieldIndex] = value;
        return;
    }
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) {
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    }
    if (f->readOnly() && f->kind() == FieldKind::Data) {
        fail(QStringLiteral("Field '%1' cannot be modified").arg(f->displayLabel()));
    }
    if (f->kind() == FieldKind::Lookup && f->lookupDataset()) {
        pickLookup(*f, value);
        return;
    }
    buffer_[fieldIndex] = stored ? f->readStored(value) : f->convert(value);
    // Calculated fields depend on the data, so a new data value makes them due again. Writing a
    // calculated field leaves the flag alone, as a fresh calculation could replace the value just
    // written.
    if (f->kind() == FieldKind::Data) bufferCalcValid_ = false;
    modified_ = true;
    if (f->onChange()) {
        const Field::ChangeHandler handler = f->onChange();  // the handler may take itself off
        handler(*f);
    }
    if (!controlsDisabled() && cur_ >= 0) emit rowChanged(cur_);
}

void Dataset::pickLookup(Field& f, const Variant& value) {
    // The value given is what the user reads: the key fields behind it take the keys of its entry.
    const QString text = value.isEmpty() ? QString() : value.toText();
    if (text.isEmpty()) {
        f.setLookupKeys(std::vector<Variant>(f.keyFieldList().size(), Variant::null()));
    } else {
        const std::vector<Field::LookupEntry> entries = f.lookupEntries();
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Field::LookupEntry& e) { return e.text == text; });
        if (found == entries.end()) {
            found = std::find_if(entries.begin(), entries.end(), [&](const Field::LookupEntry& e) {
                return e.text.compare(text, Qt::CaseInsensitive) == 0;
            });
        }
        if (found == entries.end()) throw ConversionError(f, text, ConversionError::Refusal::NotAValue);
        f.setLookupKeys(found->keys);
    }
}

// Gives the row as last stored, even while it is being edited; valueAt() reads the buffer then.
const std::vector<Variant>& Dataset::storedValues(int row) const {
    if (row < 0 || row >= recordCount()) fail(QStringLiteral("Row out of range"));
    return rows_[view_[row]].values;
}

// ---- Editing --------------------------------------------------------------------------------------

void Dataset::checkBrowseMode() {
    // A post stores what its handlers changed after it; an edit they opened and left as it was is dropped,
    // so that a move never takes an edit buffer along to another row.
    for (int round = 0; editing(); ++round) {
        // A handler can reopen the row after each post, so after eight rounds the edit is dropped
        // and an exception ends the loop.
        if (round == kPostRounds) {
            cancel();
            fail(QStringLiteral("The row is opened for editing again after every post"));
        }
        modified_ ? post() : cancel();
    }
}

int Dataset::leaveRowFor(int pos) {
    if (!editing()) return -1;
    // The row asked for by its identity: leaving the edited row may drop a new row before it, or the
    // handlers of the post may change the rows.
    const Bookmark target = pos >= 0 && pos < recordCount() ? bookmarkAt(pos) : kNoBookmark;
    // A handler that reads the rows anew (a list reopened in its order) gives every row a new identity:
    // the row is then the one holding the same data.
    const std::vector<Variant> targetValues =
        target == kNoBookmark || pos == cur_ ? std::vector<Variant>() : rows_[view_[pos]].values;
    checkBrowseMode();
    if (target == kNoBookmark) return -1;
    // The identity decides if the row still has one; the slower search by content runs only when
    // it is gone and the values were kept.
    if (const int at = viewPosOf(target); at >= 0 || targetValues.empty()) return at;
    return positionOfData(targetValues);
}

// Finds the first row with the same data fields, fetching rows as needed. Calculated fields are
// left out, because their slots may not have been computed yet.
int Dataset::positionOfData(const std::vector<Variant>& values) {
    for (int row = 0; ensureRow(row); ++row) {
        const std::vector<Variant>& stored = rows_[view_[row]].values;
        bool same = stored.size() == values.size();
        for (int f = 0; same && f < fieldCount(); ++f)
            same = fields_[f]->kind() != FieldKind::Data || stored[f] == values[f];
        if (same) return row;
    }
    return -1;
}

void Dataset::edit() {
    requireActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
    if (cur_ < 0) {
        insert();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    // The edit works on a copy and the stored row stays as it is until the post, so cancel() need
    // only drop the buffer.
    buffer_ = rows_[view_[cur_]].values;
    bufferCalcValid_ = false;
    modified_ = false;
    setState(DatasetState::Edit);
}

void Dataset::insert() {
    requireActive();
    checkBrowseMode();
    if (beforeInsert) beforeInsert(*this);
    // The new row takes the place of the current one in storage and view order.
    const int pos = cur_ < 0 ? 0 : cur_;
    // With an empty view the new row goes to the end of storage, behind rows the filter hides.
    const int index = cur_ < 0 ? static_cast<int>(rows_.size()) : view_[cur_];
    rows_.insert(rows_.begin() + index,
                 Row{nextId_++, std::vector<Variant>(fields_.size(), Variant::null())});
    idIndexValid_ = false;
    // Indexes from the insertion point on move up by one. With view 0, 2, 5 and the second row
    // current, 2 and 5 become 3 and 6, and the new row's 2 goes before them: 0, 2, 3, 6.
    for (int& v : view_) {
        if (v >= index) ++v;
    }
    view_.insert(view_.begin() + pos, index);
    insertRowIndex_ = index;
    startNewRow(pos);
}

void Dataset::append() {
    requireActive();
    checkBrowseMode();
    if (beforeInsert) beforeInsert(*this);
    // Rows fetched later would be placed behind the new one, so all are read first.
    fetchAll();
    rows_.push_back(Row{nextId_++, std::vector<Variant>(fields_.size(), Variant::null())});
    insertRowIndex_ = static_cast<int>(rows_.size()) - 1;
    idIndexValid_ = false;
    view_.push_back(insertRowIndex_);
    startNewRow(recordCount() - 1);
}

void Dataset::startNewRow(int pos) {
    buffer_.assign(fields_.size(), Variant::null());
    bufferCalcValid_ = false;
    // Cleared before the handlers run, so a default they write counts as a change. A new row
    // nobody wrote to is dropped when the cursor leaves it.
    modified_ = false;
    cur_ = pos;
    bof_ = eof_ = false;
    setState(DatasetState::Insert);
    notifyReset();
    doNewRecord();
    if (onNewRecord) onNewRecord(*this);
}

// The first round stores the row even if nothing in it was changed; further rounds need a change
// made by a handler that reopened it. Outside an edit the call does nothing.
void Dataset::post() {
    // A handler after the post may open the row again to give it what the post decided: that change is
    // stored on the same row at once, so a post ends with its row stored whole whatever its handlers do,
    // and no later move can carry the change to another row.
    for (int round = 0; editing() && (round == 0 || modified_); ++round) {
        if (round == kPostRounds) {
            cancel();
            fail(QStringLiteral("The row is opened for editing again after every post"));
        }
        postRow();
    }
}

// Stores the buffer once: beforePost can still fill in values, the checks follow, then the source,
// and only then the row in memory. An exception from the checks or from doPost() leaves the edit
// open with its buffer.
void Dataset::postRow() {
    if (beforePost) beforePost(*this);
    for (const auto& f : fields_) {
        // A column that holds no empty value is the column's rule, whoever else checks the row.
        if (f->kind() == FieldKind::Data && (f->refusesEmpty() || (checkRequiredOnPost_ && f->required())) &&
            buffer_[f->index()].isEmpty()) {
            throw ConversionError(*f, QString(), ConversionError::Refusal::Missing);
        }
    }
    if (storesPostedRows()) {
        for (const auto& f : fields_) {
            if (f->kind() == FieldKind::Data) f->requireRule();
        }
    }
    const bool inserting = state_ == DatasetState::Insert;
    const int index = inserting ? insertRowIndex_ : view_[cur_];
    std::vector<Variant> stored = buffer_;
    for (const auto& f : fields_) {
        if (f->kind() != FieldKind::Data) stored[f->index()] = Variant::null();  // recomputed when read
    }
    // The source gets the old values, empty for a new row, along with the new ones. It comes
    // before the change in memory, so a refusal leaves the stored row as it was.
    doPost(inserting ? std::vector<Variant>{} : rows_[index].values, stored);
    rows_[index].values = std::move(stored);
    rows_[index].calcValid = false;
    insertRowIndex_ = -1;
    modified_ = false;
    buffer_.clear();
    setState(DatasetState::Browse);
    if (!controlsDisabled()) emit rowChanged(cur_);
    if (afterPost) afterPost(*this);
}

void Dataset::cancel() {
    if (state_ == DatasetState::Insert) {
        // A new row is taken out again and the indexes behind it move back, undoing insert(). cur_
        // keeps its number, so the row that was pushed down becomes current; after an append there
        // is none, and the last row is taken.
        const int index = insertRowIndex_;
        rows_.erase(rows_.begin() + index);
        idIndexValid_ = false;
        std::erase(view_, index);
        for (int& v : view_) {
            if (v > index) --v;
        }
        insertRowIndex_ = -1;
        if (cur_ >= recordCount()) cur_ = recordCount() - 1;
        eof_ = cur_ < 0;
    } else if (state_ != DatasetState::Edit) {
        return;
    }
    buffer_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
    notifyReset();
    if (afterCancel) afterCancel(*this);
}

void Dataset::remove() {
    requireActive();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DatasetState::Edit) cancel();
    if (cur_ < 0) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete) beforeDelete(*this);
    const int index = view_[cur_];
    // The source goes first: if it throws, the row is still in the list.
    doDelete(rows_[index].values);
    rows_.erase(rows_.begin() + index);
    idIndexValid_ = false;
    view_.erase(view_.begin() + cur_);
    // Closes the gap: removing index 2 from view 0, 2, 5 leaves 0, 4.
    for (int& v : view_) {
        if (v > index) --v;
    }
    // The row that followed, fetched now if need be, takes the place; only without one is this the end.
    const bool follows = ensureRow(cur_);
    if (!follows) cur_ = recordCount() - 1;
    bof_ = cur_ <= 0;
    eof_ = !follows;
    notifyReset();
    if (afterDelete) afterDelete(*this);
    scrolled();
}

// ---- Filter, sort, snapshots ----------------------------------------------------------------------

void Dataset::setFilter(const QString& expression, FilterOptions options) {
    filterText_ = expression;
    filterOptions_ = options;
    filterExpr_ = expression.trimmed().isEmpty() ? nullptr : FilterExpression::parse(expression);
    // Calling it while the filter is already on filters the fetched rows anew.
    if (filtered_ && active()) setFiltered(true);
}

void Dataset::setFilterPredicate(FilterPredicate predicate) {
    filterPredicate_ = std::move(predicate);
    if (filtered_ && active()) setFiltered(true);
}

void Dataset::setFiltered(bool on) {
    filtered_ = on;
    if (!active()) return;
    checkBrowseMode();
    const Bookmark current = bookmark();
    rebuildView();
    const int pos = current == kNoBookmark ? -1 : viewPosOf(current);
    // The current row stays current if it still passes; otherwise the first row in view is taken,
    // and ensureRow() fetches further if none of the rows read so far passes.
    cur_ = pos >= 0 ? pos : (ensureRow(0) ? 0 : -1);
    bof_ = cur_ <= 0;
    eof_ = cur_ < 0;
    notifyReset();
    scrolled();
}

void Dataset::sortRows(
    const std::function<bool(const std::vector<Variant>&, const std::vector<Variant>&)>& less) {
    checkBrowseMode();
    const Bookmark current = bookmark();
    // Sorts the rows fetched so far; later ones are added behind them. Being stable, the sort
    // keeps the former order of equal rows, so sorting by a second key and then by the first gives
    // both.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const Row& a, const Row& b) { return less(a.values, b.values); });
    idIndexValid_ = false;
    rebuildView();
    const int pos = current == kNoBookmark ? -1 : viewPosOf(current);
    cur_ = pos >= 0 ? pos : (recordCount() ? 0 : -1);
    notifyReset();
}

// Copies the fetched rows, hidden ones included, with their identities, so that bookmarks hold
// again after restoreRows().
std::vector<Dataset::RowData> Dataset::snapshotRows() const {
    std::vector<RowData> out;
    out.reserve(rows_.size());
    for (const Row& r : rows_) out.push_back({r.id, r.values});
    return out;
}

void Dataset::restoreRows(const std::vector<RowData>& rows) {
    const Bookmark current = bookmark();
    rows_.clear();
    for (const RowData& r : rows) rows_.push_back(Row{r.id, r.values});
    idIndexValid_ = false;
    insertRowIndex_ = -1;
    reseat(current);
}

// Changes the row in memory without the source or the post handlers. An unknown identity is
// ignored.
void Dataset::setRowValues(Bookmark id, std::vector<Variant> values) {
    const int index = rowIndexOf(id);
    if (index < 0) return;
    values.resize(fields_.size());
    rows_[index].values = std::move(values);
    rows_[index].calcValid = false;
    reseat(bookmark());
}

void Dataset::removeRow(Bookmark id) {
    const int index = rowIndexOf(id);
    if (index < 0) return;
    const Bookmark current = bookmark();
    rows_.erase(rows_.begin() + index);
    idIndexValid_ = false;
    reseat(current == id ? kNoBookmark : current);
}

// Puts a row in under a given identity, right behind the row named, or at the front for
// kNoBookmark. An identity already present or an unknown predecessor makes the call do nothing.
void Dataset::insertRow(Bookmark after, Bookmark id, std::vector<Variant> values) {
    if (rowIndexOf(id) >= 0) return;
    const int previous = after == kNoBookmark ? -1 : rowIndexOf(after);
    if (after != kNoBookmark && previous < 0) return;
    const Bookmark current = bookmark();
    values.resize(fields_.size());
    rows_.insert(rows_.begin() + (previous + 1), Row{id, std::move(values)});
    idIndexValid_ = false;
    reseat(current);
}

// Gives the predecessor in storage order, hidden rows included, which is what insertRow() expects
// as its first argument. The first row and an unknown identity both give kNoBookmark.
Bookmark Dataset::rowBefore(Bookmark id) const {
    const int index = rowIndexOf(id);
    return index > 0 ? rows_[index - 1].id : kNoBookmark;
}

// The common end of the changes made by identity: the view is built anew and the cursor returns to
// its row, or to the first one if that is gone or hidden.
void Dataset::reseat(Bookmark current) {
    rebuildView();
    const int pos = current == kNoBookmark ? -1 : viewPosOf(current);
    cur_ = pos >= 0 ? pos : (recordCount() ? 0 : -1);
    bof_ = cur_ <= 0;
    eof_ = cur_ < 0;
    notifyReset();
}

// ---- Views ----------------------------------------------------------------------------------------

void Dataset::enableControls() {
    if (disableCount_ == 0) return;
    // Calls nest, and the last one sends a single reset in place of the signals held back; one too
    // many is ignored.
    if (--disableCount_ == 0) {
        notifyReset();
        scrolled();
    }
}

void Dataset::notifyReset() {
    if (controlsDisabled()) return;
    emit layoutReset();
    emit currentChanged(cur_);
}

}  // namespace data
