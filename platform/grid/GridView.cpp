/*
 * Keeps a grid's columns, sort marks, selection and data link in plain members, and tells a
 * derived widget about changes through the virtual refresh calls. A data source holds a list of
 * its attached views; a new dataset, a destroyed one or the source's own end reaches each view
 * through sourceChanged, which drops the selection before the widget reacts. Column replacements,
 * whether by design or from a saved layout, end in setColumns, which rebuilds the list of marked
 * indexes. That list must agree with the markers stored in the columns, since both describe the
 * same sort.
 */
#include "platform/grid/GridView.h"

#include <cmath>

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"

namespace grid {

DataSource::DataSource(data::Dataset* dataSet) {
    follow(dataSet);
}

DataSource::~DataSource() {
    // The connected lambda holds this source's address, so it must go before the source does: a
    // dataset that outlives the source would otherwise call into freed memory.
    QObject::disconnect(destroyed_);
    // Each view takes itself off the list as it lets go.
    while (!views_.empty()) views_.back()->sourceChanged(true);
}

void DataSource::setDataSet(data::Dataset* dataSet) {
    if (dataSet == dataSet_) return;
    // The new dataset is in place before the views are told, so a view that asks for its dataset
    // while reacting gets the new one.
    follow(dataSet);
    // A copy: a view's reaction may rebind views.
    const std::vector<GridView*> views = views_;
    for (GridView* view : views) view->sourceChanged(false);
}

// Dropping the old connection first keeps the end of a previous dataset from clearing the current
// one. When the followed dataset dies, the lambda goes through setDataSet, so the views hear of it
// as of any other change.
void DataSource::follow(data::Dataset* dataSet) {
    QObject::disconnect(destroyed_);
    dataSet_ = dataSet;
    // Emitted after the dataset's own destructors ran: only the pointer is dropped, nothing is read.
    if (dataSet_)
        destroyed_ = QObject::connect(dataSet_, &QObject::destroyed, [this] { setDataSet(nullptr); });
}

void DataSource::attach(GridView* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void DataSource::detach(GridView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

GridView::~GridView() {
    if (dataSource_) dataSource_->detach(this);
}

// Setting the same source again skips the detach and attach but still clears the selection and
// notifies the widget.
void GridView::setDataSource(DataSource* source) {
    if (dataSource_ != source) {
        if (dataSource_) dataSource_->detach(this);
        if (source) source->attach(this);
    }
    dataSource_ = source;
    selection_.clear();
    dataSourceChanged();
}

void GridView::sourceChanged(bool gone) {
    if (gone) {
        // Detaching must come before the pointer is cleared. It also shortens the source's list,
        // which is what ends the loop in the source's destructor.
        dataSource_->detach(this);
        dataSource_ = nullptr;
    }
    selection_.clear();
    dataSourceChanged();
}

void GridView::setColumns(std::vector<Column> columns) {
    columns_ = std::move(columns);
    // Marks are rebuilt in column order, whatever order they were made in: markers None, Down,
    // None, Up give indexes 1 and 3.
    marked_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].marker != SortMarker::None) marked_.push_back(static_cast<int>(i));
    }
    refreshColumns();
}

void GridView::setDesignColumns(std::vector<Column> columns) {
    const double scale = designWidthScale();
    for (Column& c : columns) {
        // A width of 64 at scale 1.25 becomes 80; the floor of 1 keeps a small width from rounding
        // to nothing.
        if (!c.userWidth) c.width = std::max(1, static_cast<int>(std::lround(c.width * scale)));
    }
    setColumns(std::move(columns));
}

Column& GridView::column(int index) {
    if (index < 0 || index >= static_cast<int>(columns_.size())) {
        throw core::Exception(QStringLiteral("Grid column index out of range: %1").arg(index));
    }
    return columns_[index];
}

void GridView::setSortMarker(int index, SortMarker marker) {
    // The checked accessor raises for a bad index before the mark list is touched.
    column(index).marker = marker;
    // Erasing first prevents duplicates and moves a column marked again to the end: with marks 2,
    // 0, marking 2 again gives 0, 2.
    std::erase(marked_, index);
    if (marker != SortMarker::None) marked_.push_back(index);
    refreshColumns();
}

void GridView::clearSortMarkers() {
    for (Column& c : columns_) c.marker = SortMarker::None;
    marked_.clear();
    refreshColumns();
}

void GridView::titleClicked(int index, bool ctrl) {
    if (index < 0 || index >= static_cast<int>(columns_.size())) return;
    if (autoSortMarking_ && columns_[index].titleButton) {
        const SortMarker current = columns_[index].marker;
        const SortMarker next = current == SortMarker::None   ? SortMarker::Down
                                : current == SortMarker::Down ? SortMarker::Up
                                                              : SortMarker::None;
        if (!ctrl) {
            for (int m : std::vector<int>(marked_)) {
                if (m != index) columns_[m].marker = SortMarker::None;
            }
            // The clicked column keeps its marker until setSortMarker gives it the next one. With
            // columns 0 and 2 marked Down, a plain click on 2 leaves only 2, now Up.
            std::erase_if(marked_, [index](int m) { return m != index; });
        }
        setSortMarker(index, next);
        if (onSortMarkingChanged) onSortMarkingChanged();
    }
    // Raised with or without automatic marking, and after it, so a handler already sees the new
    // marker.
    if (onTitleClick) onTitleClick(index);
}

void GridView::selectBookmark(data::Bookmark bookmark) {
    // The empty bookmark and one already selected change nothing and cause no redraw, so each row
    // appears once, at the place of its first selection.
    if (bookmark == data::kNoBookmark ||
        std::find(selection_.begin(), selection_.end(), bookmark) != selection_.end()) {
        return;
    }
    selection_.push_back(bookmark);
    refreshSelection();
}

void GridView::deselectBookmark(data::Bookmark bookmark) {
    std::erase(selection_, bookmark);
    refreshSelection();
}

void GridView::clearSelectedBookmarks() {
    selection_.clear();
    refreshSelection();
}

void GridView::saveLayout(const os::IniFile& ini, const QString& section) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const auto sortPos = std::find(marked_.begin(), marked_.end(), static_cast<int>(i));
        // One-based rank among the marks, 0 for an unmarked column: marks 2, 0 give column 2 rank
        // 1 and column 0 rank 2.
        const int sortPosition =
            sortPos == marked_.end() ? 0 : static_cast<int>(sortPos - marked_.begin()) + 1;
        const QString value = QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                  .arg(i)
                                  .arg(c.width)
                                  .arg(static_cast<int>(c.marker))
                                  .arg(c.visible ? 1 : 0)
                                  .arg(sortPosition)
                                  .arg(c.dropDownRows)
                                  .arg(c.dropDownWidth);
        ini.writeString(section, gridName() + u'.' + c.fieldName, value);
    }
}

void GridView::restoreLayout(const os::IniFile& ini, const QString& section) {
    struct Placed {
        int position;
        Column column;
    };
    // Everything is parsed into copies first, so a bad value raises while the grid still has its
    // old columns.
    std::vector<Placed> placed;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column c = columns_[i];
        int position = static_cast<int>(i);
        const QString key = gridName() + u'.' + c.fieldName;
        const QString value = ini.readString(section, key, QString());
        if (!value.isEmpty()) {
            const QStringList parts = value.split(u',');
            std::vector<int> numbers;
            for (const QString& p : parts) {
                bool ok = false;
                numbers.push_back(p.trimmed().toInt(&ok));
                if (!ok)
                    throw core::Exception(QStringLiteral("Invalid grid layout value %1=%2").arg(key, value));
            }
            // At least four numbers are needed because the fourth is read below. The marker and
            // the numbers after visibility must parse as integers but are not applied; the column
            // keeps its own.
            if (numbers.size() < 4 || numbers[0] < 0 || numbers[1] < 0) {
                throw core::Exception(QStringLiteral("Invalid grid layout value %1=%2").arg(key, value));
            }
            position = numbers[0];
            c.width = numbers[1];
            c.visible = numbers[3] != 0;
        }
        placed.push_back({position, std::move(c)});
    }
    // Stability settles equal positions by current order. With columns A, B, C and only C saved,
    // at position 0, the positions are 0, 1, 0 and the result is A, C, B.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.position < b.position; });
    std::vector<Column> columns;
    for (Placed& p : placed) columns.push_back(std::move(p.column));
    setColumns(std::move(columns));
}

QString shownValue(const Column& column, const QString& value) {
    if (column.keyList.isEmpty()) return value;
    const qsizetype at = column.keyList.indexOf(value);
    // The two lists may differ in length: a key at index 1 with a single name yields an empty
    // string, as does an unknown value.
    return at >= 0 && at < column.pickList.size() ? column.pickList[at] : QString();
}

// Looks for a titled column of the field itself first, and only then for a lookup column whose
// semicolon-separated key fields include it. Names match without regard to case, and a stacked
// title "A|B" reads "A B".
QString GridView::titleOf(const QString& fieldName) const {
    const auto shown = [](const Column& c) { return QString(c.title).replace(u'|', u' '); };
    for (const Column& c : columns_) {
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0 && !c.title.isEmpty()) return shown(c);
    }
    // A key no column shows is the value the user picks in its lookup's column.
    const data::Dataset* ds = dataSet();
    if (!ds) return QString();
    for (const Column& c : columns_) {
        const data::Field* f = ds->findField(c.fieldName);
        if (!f || f->kind() != data::FieldKind::Lookup || c.title.isEmpty()) continue;
        for (const QString& key : f->keyFields().split(u';', Qt::SkipEmptyParts)) {
            if (key.trimmed().compare(fieldName, Qt::CaseInsensitive) == 0) return shown(c);
        }
    }
    return QString();
}

void GridView::setFooterRowCount(int rows) {
    footerRows_ = std::clamp(rows, 0, 1);
    refreshFooter();
}

void GridView::setFooterText(const QString& fieldName, const QString& text) {
    // Only the first column of the field receives the text.
    for (Column& c : columns_) {
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            c.footer = text;
            refreshFooter();
            return;
        }
    }
    throw core::Exception(QStringLiteral("Grid column not found: %1").arg(fieldName));
}

void GridView::setGridEnabled(bool on) {
    enabled_ = on;
    refreshEnabled();
}

void GridView::setEditActions(unsigned actions) {
    // Bits outside the known actions are dropped: 18 (2 + 16) is stored as 2.
    editActions_ = actions & AllActions;
    refreshReadOnly();
}

QString GridView::mouseMovedOver(int column) {
    if (!onMouseMove) return QString();
    // The handler runs before the hint is read, so a hint it sets is returned at once; if it sets
    // none, the previous hint stands.
    onMouseMove(column);
    return hint_;
}

void GridView::setReadOnly(bool on) {
    readOnly_ = on;
    refreshReadOnly();
}

void GridView::editButtonClicked() {
    if (onEditButtonClick) onEditButtonClick();
}

void GridView::rowDoubleClicked() {
    if (onDblClick) onDblClick();
}

void GridView::keyPressed(QChar key) {
    if (onKeyPress) onKeyPress(key);
}

}  // namespace grid
