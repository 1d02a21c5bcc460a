/*
 * Joins a dataset to the grids that show it and adds the handling both need: column definitions,
 * typed fields, caption lookup, value checks and reopening on the same row. Column definitions are
 * collected in two lists, one per grid kind, and are copied into a grid when it is bound, so they
 * have to be complete before binding. The base class reaches its data through getDataSet alone.
 * IbDataSetWrapper supplies that dataset as a query on a borrowed or owned transaction, and
 * TableWrapper makes it an editable table that finds its row again after a post.
 */
#include "kv_DataSetWrapper.h"

#include <QScopeGuard>
#include <utility>
#include <vector>

#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_GridPickupList.h"
#include "kv_MainDb.h"
#include "kv_Money100Field.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Table.h"
#include "platform/os/IniFile.h"

namespace ufb {

using core::Variant;

data::Field* attachField(data::Dataset& dataset, std::unique_ptr<data::Field> field,
                         const QString& fieldName) {
    return dataset.adoptField(std::move(field), fieldName);
}

// ---- DataSetWrapper -------------------------------------------------------------------------------

DataSetWrapper::DataSetWrapper() = default;

DataSetWrapper::~DataSetWrapper() = default;

// The result is read back from the dataset's own state; an exception raised while opening passes
// through to the caller.
bool DataSetWrapper::open() {
    getDataSet()->open();
    return getDataSet()->active();
}

bool DataSetWrapper::close() {
    getDataSet()->close();
    return !getDataSet()->active();
}

// The grid must already have a data source; without one this throws before anything is changed.
// The columns are copied, so later edits to the definitions do not reach the grid until it is
// bound again.
void DataSetWrapper::bind(grid::GridView* grid, const std::deque<grid::Column>& columns) {
    if (!grid->dataSource()) throw core::Exception(QStringLiteral("grid->DataSource not assigned!"));
    grid->dataSource()->setDataSet(getDataSet());
    grid->setDataSource(grid->dataSource());  // the grid follows its source's new dataset
    grid->setDesignColumns(std::vector<grid::Column>(columns.begin(), columns.end()));
}

// The pickup list gets its output before fill, and both come after bind has put the columns in
// place.
void DataSetWrapper::bindGrid(grid::GridView* grid) {
    bind(grid, columns_);
    grid_ = grid;
    if (PickupList* pick = getPickupList()) {
        pick->setOutput(std::make_unique<PickupOutGrid>(grid));
        pick->fill();
    }
    assignGridEvents();
}

void DataSetWrapper::bindGridEh(grid::GridView* grid) {
    bind(grid, columnsEh_);
    gridEh_ = grid;
    grid->setAutoSortMarking(true);
    grid->setShowHint(true);
    if (PickupList* pick = getPickupList()) {
        pick->setOutput(std::make_unique<PickupOutGridEh>(grid));
        pick->fill();
    }
    assignGridEvents();
}

// Runs after either kind of bind and sets the handlers of both grids again. They capture this
// wrapper, so it has to live as long as the grids can call them.
void DataSetWrapper::assignGridEvents() {
    if (grid_) grid_->onTitleClick = [this](int column) { gridTitleClick(column); };
    if (gridEh_) {
        // Captured by value, so the handler keeps naming the grid it was set on even if gridEh_
        // later points to another.
        grid::GridView* g = gridEh_;
        gridEh_->onSortMarkingChanged = [this, g] { gridEhSortMarkingChanged(g); };
        gridEh_->onTitleClick = [this](int column) { gridEhTitleClick(column); };
    }
}

// Returns whether the dataset is open, not whether the row was found: the result of locate is
// dropped. A key passed in wins over the current row's key.
bool DataSetWrapper::reopen(const QString& keyField, const Variant& keyValue) {
    Variant key = keyValue;
    data::Dataset* ds = getDataSet();
    // Has to be read before close, while there is still a current row to take the key from.
    if (!keyField.isEmpty() && key.isUnassigned() && ds->active()) key = ds->fieldByName(keyField).value();
    close();
    open();
    ds = getDataSet();
    if (!keyField.isEmpty()) ds->locate(keyField, key);
    return ds->active();
}

// The returned reference stays valid while further columns are added, because a deque does not
// move its elements on push_back; clearColumns ends it. Adjust the column through it before
// binding.
grid::Column& DataSetWrapper::addColumn(const QString& fieldName, int width, const QString& caption,
                                        const QString& sortExpression) {
    columns_.push_back(grid::Column{
        .fieldName = fieldName, .width = width, .title = caption, .sortExpression = sortExpression});
    return columns_.back();
}

grid::Column& DataSetWrapper::addColumnEh(const QString& fieldName, int width, const QString& caption,
                                          const QString& sortExpression) {
    columnsEh_.push_back(grid::Column{.fieldName = fieldName,
                                      .width = width,
                                      .title = caption,
                                      .sortExpression = sortExpression,
                                      .titleButton = sortExpression != noSortMarker});
    return columnsEh_.back();
}

// Drops the definitions only; a grid already bound keeps its own copies.
void DataSetWrapper::clearColumns() {
    columns_.clear();
    columnsEh_.clear();
}

// Takes the widths from the live grids, so a wrapper with no grid bound saves nothing. Both grids
// write to one section by field name and gridEh_ comes last: a field 80 wide in grid_ and 120 wide
// in gridEh_ is stored as 120.
void DataSetWrapper::saveColumnWidths(const QString& iniFile, const QString& section) const {
    const os::IniFile ini(iniFile);
    for (grid::GridView* g : {grid_, gridEh_}) {
        if (!g) continue;
        for (const grid::Column& c : g->columns()) ini.writeInt(section, c.fieldName, c.width);
    }
}

// Works before or after binding: the definitions are updated first, for a later bind to copy, and
// then the widths are carried over to the grids already bound.
void DataSetWrapper::loadColumnWidths(const QString& iniFile, const QString& section) {
    const os::IniFile ini(iniFile);
    for (auto* defs : {&columns_, &columnsEh_}) {
        for (grid::Column& c : *defs) {
            // A field with no stored width keeps its designed one and is not marked as set by the
            // user.
            if (!ini.valueExists(section, c.fieldName)) continue;
            c.width = ini.readInt(section, c.fieldName, c.width);
            c.userWidth = true;
        }
    }
    const std::pair<grid::GridView*, std::deque<grid::Column>*> bound[] = {{grid_, &columns_},
                                                                           {gridEh_, &columnsEh_}};
    for (const auto& [g, defs] : bound) {
        if (!g) continue;
        for (const grid::Column& def : *defs) {
            if (!def.userWidth) continue;
            if (grid::Column* c = utl::DbGridUtl::findColumn(*g, def.fieldName)) c->width = def.width;
        }
        // Called once per grid, after all its widths are set.
        g->columnsChanged();
    }
}

data::Field* DataSetWrapper::addField(std::unique_ptr<data::Field> field, const QString& fieldName) {
    return attachField(*getDataSet(), std::move(field), fieldName);
}

data::Field* DataSetWrapper::addIntegerField(const QString& name) {
    return addField(std::make_unique<data::Field>(data::DataType::Integer), name);
}

data::Field* DataSetWrapper::addLargeintField(const QString& name) {
    return addField(std::make_unique<data::Field>(data::DataType::LargeInt), name);
}

data::Field* DataSetWrapper::addDateField(const QString& name) {
    return addField(std::make_unique<data::Field>(data::DataType::Date), name);
}

data::Field* DataSetWrapper::addBooleanField(const QString& name) {
    return addField(std::make_unique<data::Field>(data::DataType::Boolean), name);
}

data::Field* DataSetWrapper::addCurrencyField(const QString& name) {
    return addField(std::make_unique<data::Field>(data::DataType::Currency), name);
}

data::Field* DataSetWrapper::addMoney100Field(const QString& name) {
    return addField(std::make_unique<TMoney100Field>(), name);
}

data::Field* DataSetWrapper::addStringField(const QString& name, int size) {
    return addField(std::make_unique<data::Field>(data::DataType::String, size), name);
}

// The formats are set on the pointer the dataset returns, since ownership of the field has already
// moved to it.
data::Field* DataSetWrapper::addFloatField(const QString& name, const QString& displayFormat,
                                           const QString& editFormat) {
    data::Field* f = addField(std::make_unique<data::Field>(data::DataType::Float), name);
    f->setDisplayFormat(displayFormat);
    f->setEditFormat(editFormat);
    return f;
}

data::Field* DataSetWrapper::addFloatFieldExt(const QString& name, int decimals) {
    return addField(std::make_unique<TFloatFieldExt>(decimals), name);
}

void DataSetWrapper::clearFields() {
    getDataSet()->removeFields();
}

// The first title found wins: bound grids, then column definitions, with the gridEh_ side first in
// both, and last the field name itself. A defined title such as "Sum|Paid" is returned as "Sum
// Paid".
QString DataSetWrapper::fieldCaption(const data::Field& field) const {
    for (const grid::GridView* g : {gridEh_, grid_}) {
        if (!g) continue;
        if (const QString title = g->titleOf(field.fieldName()); !title.isEmpty()) return title;
    }
    for (const std::deque<grid::Column>* columns : {&columnsEh_, &columns_}) {
        for (const grid::Column& c : *columns) {
            if (c.fieldName.compare(field.fieldName(), Qt::CaseInsensitive) == 0 && !c.title.isEmpty())
                return QString(c.title).replace(u'|', u' ');
        }
    }
    return field.fieldName();
}

// Returns true when the field is filled, and false after showing the message, so a caller can stop
// on false.
bool DataSetWrapper::emptyFieldError(data::Field& field) {
    QString caption = field.fieldName();
    if (grid_) {
        if (grid::Column* c = utl::DbGridUtl::findColumn(*grid_, field.fieldName())) caption = c->title;
    }
    if (gridEh_) {
        // Looked up second, so a column here replaces the caption found in grid_.
        if (grid::Column* c = utl::DbGridUtl::findColumnEh(*gridEh_, field.fieldName())) caption = c->title;
    }
    // A key no column shows is named by the column of the lookup it is picked in.
    for (const grid::GridView* g : {gridEh_, grid_}) {
        if (caption != field.fieldName() || !g) continue;
        if (const QString title = g->titleOf(field.fieldName()); !title.isEmpty()) caption = title;
    }
    // Only the Integer type has its zero counted as empty, as for a key not yet chosen; a zero of
    // another type is judged by its text alone.
    const bool empty =
        field.asString().isEmpty() || (field.dataType() == data::DataType::Integer && field.asInteger() == 0);
    if (!empty) return true;
    caption.replace(u'|', u' ');  // a title of stacked rows reads as one line
    ui::dialogs().message(KVLibTranslator::instance().translate(
                              QStringLiteral("kv_xlRep.DataSetWrapper.emptyFieldError.Message"),
                              QStringLiteral("Не задано значение поля")) +
                              QStringLiteral(" '") + caption + u'\'',
                          ui::MsgType::Error, ui::Button::Ok, QString());
    return false;
}

// Walks every row and throws at the first value that breaks its field's rule. A closed dataset, or
// one whose data fields have no rule, passes without a walk.
void DataSetWrapper::requireRules() {
    data::Dataset* ds = getDataSet();
    if (!ds || !ds->active()) return;
    ds->checkBrowseMode();
    // The fields a rule was said for, with their captions.
    std::vector<std::pair<const data::Field*, QString>> ruled;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const data::Field* f = ds->field(i);
        if (f->kind() == data::FieldKind::Data && f->numberRule().said())
            ruled.emplace_back(f, fieldCaption(*f));
    }
    if (ruled.empty()) return;
    data::Bookmark refused = data::kNoBookmark;
    // Declared before the guard below, so it is destroyed after it: the cursor is put back while
    // the controls are still off.
    const data::ControlsDisabled off(*ds);
    const data::Bookmark mark = ds->bookmark();
    // The refused row stands current for the user to mend; otherwise the row that was.
    const auto back = qScopeGuard([&] {
        const data::Bookmark at = refused != data::kNoBookmark ? refused : mark;
        if (at != data::kNoBookmark && ds->bookmarkValid(at)) ds->gotoBookmark(at);
    });
    for (ds->first(); !ds->eof(); ds->next()) {
        for (const auto& [f, caption] : ruled) {
            try {
                // Only a ConversionError marks the row as refused; any other exception leaves the
                // mark unset, and the guard returns to the starting row.
                f->requireRule(caption);
            } catch (const data::ConversionError&) {
                refused = ds->bookmark();
                throw;
            }
        }
    }
}

// Sets a value without firing the field's change handler. In Browse state it opens and posts its
// own edit; a row already being edited or inserted is left unposted, for whoever began it to
// finish.
void DataSetWrapper::setFieldValue(const QString& fieldName, const Variant& value) {
    data::Dataset* ds = getDataSet();
    data::Field& field = ds->fieldByName(fieldName);
    data::Field::ChangeHandler saved = field.onChange();
    // Created before the handler is removed, so the handler comes back even when edit, setValue or
    // post throws.
    const auto restore = qScopeGuard([&] { field.setOnChange(std::move(saved)); });
    field.setOnChange({});
    const bool started = ds->state() == data::DatasetState::Browse;
    if (started) ds->edit();
    field.setValue(value);
    // The state is tested again because the edit may already have ended during setValue.
    if (started && ds->state() == data::DatasetState::Edit) ds->post();
}

grid::GridView* DataSetWrapper::getRxDBGrid() const {
    return grid_ && grid_->kind() == grid::GridKind::Rx ? grid_ : nullptr;
}

// ---- IbDataSetWrapper -----------------------------------------------------------------------------

IbDataSetWrapper::IbDataSetWrapper(fb::Database* database) : database_(database) {
    // The database's default transaction is borrowed when there is one; otherwise ownTransaction_
    // keeps a new one alive and transaction_ merely points to it. The database must not be null.
    transaction_ = database->defaultTransaction();
    if (!transaction_) {
        ownTransaction_ = udb::createTransaction(database);
        transaction_ = ownTransaction_.get();
    }
}

// A null transaction means the main database with a transaction of the wrapper's own.
IbDataSetWrapper::IbDataSetWrapper(fb::Transaction* transaction) {
    if (transaction) {
        transaction_ = transaction;
        database_ = transaction->defaultDatabase();
    } else {
        database_ = TolvMain::getZarvelDb();
        ownTransaction_ = udb::createTransaction(database_);
        transaction_ = ownTransaction_.get();
    }
}

IbDataSetWrapper::~IbDataSetWrapper() {
    // Closed in the destructor body, before any member is destroyed, so an owned transaction still
    // exists at that moment.
    if (dataSet_) dataSet_->close();
}

// Null until setDataSet is called; open, close and the field methods use the result untested.
data::Dataset* IbDataSetWrapper::getDataSet() {
    return dataSet_.get();
}

std::unique_ptr<fb::Query> IbDataSetWrapper::createQuery() const {
    return std::make_unique<fb::Query>(transaction_);
}

// Destroys the previous dataset, so pointers to it or its fields end here and grids have to be
// bound again.
void IbDataSetWrapper::setDataSet(std::unique_ptr<fb::Query> dataSet) {
    dataSet_ = std::move(dataSet);
}

// ---- TableWrapper ---------------------------------------------------------------------------------

TableWrapper::TableWrapper(const QString& tableName, const QString& keyField, fb::Database* database)
    : IbDataSetWrapper(database), tableName_(tableName), keyField_(keyField) {
    auto table = std::make_unique<fb::Table>(transaction_);
    table->setTableName(tableName);
    table->setKeyFields(keyField);
    table->afterPost = [this](data::Dataset&) { afterPost(); };
    setDataSet(std::move(table));
}

// The cast is unchecked and relies on the constructor having installed an fb::Table; setDataSet
// must not be given another kind of query here.
fb::Table* TableWrapper::getTable() const {
    return static_cast<fb::Table*>(query());
}

void TableWrapper::setFilter(const QString& filter) {
    data::Dataset* ds = getDataSet();
    // Switched off first, so the new text is never set while the old filter is active. An empty
    // filter stops here and shows all rows.
    ds->setFiltered(false);
    if (!filter.isEmpty()) {
        ds->setFilter(filter);
        ds->setFiltered(true);
    }
}

grid::Column& TableWrapper::addColumnEh(const QString& fieldName, int width, const QString& caption,
                                        const QString& sortExpression) {
    grid::Column& c = DataSetWrapper::addColumnEh(fieldName, width, caption, sortExpression);
    // Undoes the clickable title the base method sets for a sortable column.
    c.titleButton = false;
    return c;
}

// Runs on the table's own transaction, so it also sees rows posted there but not yet committed. An
// empty table gives null.
Variant TableWrapper::selectMaxKey() const {
    AutoQuery q(QStringLiteral(" select max(") + keyField_ + QStringLiteral(") as res from ") + tableName_,
                transaction_);
    q->open();
    return q->fieldByName(QStringLiteral("res")).value();
}

// Runs after each post, of an edit as well as an insert. A row with key 57 returns at once; a null
// or 0 key leads to a refresh and a move to the largest key, which is the new row only while keys
// grow.
void TableWrapper::afterPost() {
    // The key the insert returned is already in the row; only without one does the largest key tell.
    const Variant key = getDataSet()->fieldByName(keyField_).value();
    if (!key.isNull() && key.toInt64() != 0) return;
    fb::Table* table = getTable();
    // Refreshed before locate, so that the stored row with its real key is there to be found.
    table->refresh();
    table->locate(keyField_, selectMaxKey());
}

}  // namespace ufb
