/*
 * Presents a dataset as a Qt table, with the grid's column list deciding which fields show and
 * how. The dataset's signals drive the model: a layout reset rebuilds it, appended rows are
 * inserted and a changed row is repainted. The row count given to views is rows_, which moves only
 * between the begin and end calls of a reset or insertion, so it may lag behind the dataset for a
 * moment. Edits take the opposite path: setData moves the dataset to the row, puts it into edit
 * mode and sets the field, and a refusal is shown to the user.
 */
#include "platform/ui/DatasetModel.h"

#include "platform/core/Exception.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/Words.h"

namespace ui {

DatasetModel::DatasetModel(grid::GridView& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    columnsChanged();
}

void DatasetModel::setDataSet(data::Dataset* dataSet) {
    // The old dataset's signals must be cut first, or it would go on changing rows_ for a dataset
    // no longer shown.
    for (auto& c : connections_) disconnect(c);
    dataSet_ = dataSet;
    if (dataSet_) {
        connections_[0] = connect(dataSet_, &data::Dataset::layoutReset, this, &DatasetModel::reset);
        connections_[1] = connect(dataSet_, &data::Dataset::rowsAppended, this, &DatasetModel::appended);
        connections_[2] = connect(dataSet_, &data::Dataset::rowChanged, this, &DatasetModel::rowChanged);
        // A dataset destroyed under a live view leaves it empty rather than dangling.
        connections_[3] = connect(dataSet_, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    // Runs for a null dataset too, which leaves the model with 0 rows.
    reset();
}

void DatasetModel::columnsChanged() {
    beginResetModel();
    // visible_ holds the grid index of each shown column, in order. With columns 0 to 3 and column
    // 1 hidden it is {0, 2, 3}: gridColumn(1) gives 2, modelColumn(2) gives 1 and modelColumn(1)
    // gives -1. It must be rebuilt whenever a column's visibility changes.
    visible_.clear();
    const auto& columns = grid_.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].visible) visible_.push_back(static_cast<int>(i));
    }
    endResetModel();
}

int DatasetModel::gridColumn(int modelColumn) const {
    return modelColumn >= 0 && modelColumn < static_cast<int>(visible_.size()) ? visible_[modelColumn] : -1;
}

int DatasetModel::modelColumn(int gridColumn) const {
    auto it = std::find(visible_.begin(), visible_.end(), gridColumn);
    return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
}

void DatasetModel::reset() {
    // The fetch below can make the dataset signal appended rows or a new layout. The flag turns
    // those calls away, and the final count is taken once afterwards.
    if (resetting_) return;
    resetting_ = true;
    // A fresh dataset holds one row: read the first page, so the first screen shows at once.
    if (dataSet_ && dataSet_->active() && dataSet_->recordCount() < kPage) {
        dataSet_->fetchMore(kPage - dataSet_->recordCount());
    }
    resetting_ = false;
    beginResetModel();
    rows_ = dataSet_ && dataSet_->active() ? dataSet_->recordCount() : 0;
    endResetModel();
}

void DatasetModel::appended(int first, int last) {
    if (resetting_) return;
    // Rows can be inserted only right behind those already announced. With rows_ at 100, a signal
    // for 100 to 149 makes it 150, while one starting at 120 would leave a gap and so rebuilds the
    // model.
    if (first != rows_ || last < first) {
        reset();
        return;
    }
    beginInsertRows({}, first, last);
    rows_ = last + 1;
    endInsertRows();
}

void DatasetModel::rowChanged(int row) {
    // Rows the views have not been told of yet are skipped; they are read fresh when they are
    // inserted.
    if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Gives null for a column out of range or without a dataset, so callers test the result before
// using it.
data::Field* DatasetModel::fieldOf(int modelColumn) const {
    const int g = gridColumn(modelColumn);
    if (g < 0 || !dataSet_) return nullptr;
    return dataSet_->findField(grid_.columns()[g].fieldName);
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_ || index.row() >= rows_) return {};
    const int g = gridColumn(index.column());
    if (g < 0) return {};
    const grid::Column& column = grid_.columns()[g];
    data::Field* field = fieldOf(index.column());
    try {
        switch (role) {
            case Qt::DisplayRole:
                // A check box column shows no text; its state comes from CheckStateRole.
                if (!field || column.checkBox) return {};
                // With a key list the text is fetched with the same false flag as for EditRole, so
                // shownValue gets the same input in both roles.
                return grid::shownValue(
                    column, dataSet_->textAt(index.row(), field->index(), column.keyList.isEmpty()));
            case Qt::EditRole:
                if (!field) return {};
                return grid::shownValue(column, dataSet_->textAt(index.row(), field->index(), false));
            case Qt::CheckStateRole:
                if (!field || !column.checkBox) return {};
                // Only the text "1" counts as ticked; an empty value shows as unticked.
                return dataSet_->textAt(index.row(), field->index(), false) == QStringLiteral("1")
                           ? Qt::Checked
                           : Qt::Unchecked;
            case Qt::TextAlignmentRole:
                // A key list shows names, left-aligned whatever kind of value stands behind them.
                if (field && field->isNumeric() && column.keyList.isEmpty()) {
                    return int(Qt::AlignRight | Qt::AlignVCenter);
                }
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            case Qt::BackgroundRole:
            case Qt::ForegroundRole:
            case Qt::FontRole: {
                // Leaves early when nothing can style the cell, since views ask for these roles on
                // each painted cell.
                if (!cellStyle_ && !grid_.onCellStyle && !column.bold) return {};
                QColor background, text;
                QFont font;
                font.setBold(column.bold);
                if (grid_.onCellStyle) {
                    grid::CellStyle style;
                    grid_.onCellStyle(index.row(), column, style);
                    if (style.background) background = QColor::fromRgb(*style.background);
                    if (style.text) text = QColor::fromRgb(*style.text);
                    // The grid's handler can add bold but cannot take away the column's own.
                    font.setBold(style.bold || column.bold);
                    font.setItalic(style.italic);
                }
                // Runs after the grid's handler and receives the colours and font chosen so far.
                if (cellStyle_) cellStyle_(index.row(), column, background, text, font);
                if (role == Qt::BackgroundRole)
                    return background.isValid() ? QVariant(background) : QVariant();
                if (role == Qt::ForegroundRole) return text.isValid() ? QVariant(text) : QVariant();
                return font;
            }
            case Qt::ToolTipRole:
                if (!grid_.showHint() || !field) return {};
                return dataSet_->textAt(index.row(), field->index(), true);
            default:
                return {};
        }
    } catch (const core::Exception&) {
        return {};  // a row that can no longer be read shows empty; the dataset reports its errors elsewhere
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !dataSet_ ||
        (role != Qt::EditRole && role != Qt::CheckStateRole && role != kLookupEntryRole))
        return false;
    data::Field* field = fieldOf(index.column());
    if (!field) return false;
    // A cell left as it was shown changes nothing: an empty amount passed through is no emptied one.
    if (role == Qt::EditRole && value.toString() == data(index, Qt::EditRole).toString()) return true;
    std::vector<core::Variant> picked;
    if (role == kLookupEntryRole) {
        const std::vector<data::Field::LookupEntry> entries = field->lookupEntries();
        // The value is a position in the field's lookup entries, not a key: with three entries, 0
        // to 2 are accepted.
        const int at = value.toInt();
        if (!field->isPickedLookup() || at < 0 || at >= static_cast<int>(entries.size())) return false;
        picked = entries[at].keys;
        // The entry the row already names changes nothing.
        bool same = true;
        // The picked keys are matched by position, so an entry must hold one value for each key
        // field, in the order of keyFieldList.
        const std::vector<data::Field*> keys = field->keyFieldList();
        for (size_t i = 0; i < keys.size() && same; ++i)
            same = dataSet_->valueAt(index.row(), keys[i]->index()) == picked[i];
        if (same) return true;
    }
    try {
        // Records count from 1 and model rows from 0, so row 4 is record 5. The move must come
        // before edit, which works on the current record.
        if (dataSet_->recNo() != index.row() + 1) dataSet_->setRecNo(index.row() + 1);
        dataSet_->edit();
        if (role == kLookupEntryRole) {
            field->setLookupKeys(picked);
        } else if (role == Qt::CheckStateRole) {
            // As typed text, so that a field's own set-text handler may refuse or redirect the tick.
            field->setText(value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // Read as typed: a number the column cannot hold is refused, not stored otherwise.
            field->setTypedText(value.toString());
        }
    } catch (const data::ConversionError& e) {
        // Counts edits that failed with an exception, here and in the handler below; the early
        // returns above do not count.
        ++refusals_;
        // Named by the column's title as the user reads it, its stacked rows on one line.
        QString title = grid_.columns()[gridColumn(index.column())].title;
        showError(conversionMessage(e, title.replace(u'|', u' ')));
        return false;
    } catch (const core::Exception& e) {
        ++refusals_;
        showFailure(QString(), e);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int g = gridColumn(index.column());
    if (g < 0) return f;
    const grid::Column& column = grid_.columns()[g];
    // A check box column gets no editable flag, so views open no text editor on it.
    if (editedField(index)) f |= column.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

data::Field* DatasetModel::editedField(const QModelIndex& index) const {
    const int g = gridColumn(index.column());
    // The model, the column and the field can each forbid editing, and one of them is enough.
    if (g < 0 || readOnly_ || grid_.columns()[g].readOnly) return nullptr;
    data::Field* field = fieldOf(index.column());
    if (!field || field->readOnly()) return nullptr;
    // A stored value edits as typed; a lookup's is picked from its list, which sets the keys behind it.
    const bool stored = field->kind() == data::FieldKind::Data;
    return stored || field->isPickedLookup() ? field : nullptr;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    const int g = gridColumn(section);
    if (g < 0) return {};
    const grid::Column& column = grid_.columns()[g];
    if (role == Qt::DisplayRole) {
        // The title is a copy, since the replacement and the sort marks change it. "Sum|paid"
        // becomes two header lines here, but "Sum paid" in the tooltip.
        QString title = column.title.isEmpty() ? column.fieldName : column.title;
        title.replace(u'|', u'\n');  // stacked title rows
        if (column.marker == grid::SortMarker::Down) title += QStringLiteral(" ▲");
        if (column.marker == grid::SortMarker::Up) title += QStringLiteral(" ▼");
        return title;
    }
    // A column's own hint is shown even when the grid's hints are off.
    if (role == Qt::ToolTipRole && !column.titleHint.isEmpty()) return column.titleHint;
    if (role == Qt::ToolTipRole && grid_.showHint()) return QString(column.title).replace(u'|', u' ');
    return {};
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataSet_ && dataSet_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    // No insertion is announced here: the new rows come back through the dataset's rowsAppended
    // signal, and appended tells the views.
    if (!parent.isValid() && dataSet_) dataSet_->fetchMore(kPage);
}

}  // namespace ui
