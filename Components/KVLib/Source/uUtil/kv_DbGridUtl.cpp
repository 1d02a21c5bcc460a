/*
 * Works on a grid through its dataset and its stored layout. Sorting rewrites the query text from
 * the column markers and reopens it, while collecting keys walks the selected bookmarks and then
 * goes back to the starting record. Saving and restoring a layout are tied together by the grid's
 * spoilt flag: a failed restore sets it, and the next save then erases the stored section instead
 * of writing it. The form-wide versions apply the same two steps to each sort-marker grid below
 * the form.
 */
#include "kv_DbGridUtl.h"

#include <QObject>
#include <QStringList>

#include "kv_FormHelpers.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "platform/os/IniFile.h"

namespace utl {

namespace {

template <typename F>
void forEachSortMarkerGrid(QObject* owner, const F& f) {
    // Visits a child before its own children; the owner itself is not tested, so passing a grid
    // does not process that grid.
    for (QObject* child : owner->children()) {
        if (auto* g = dynamic_cast<grid::GridView*>(child); g && g->kind() == grid::GridKind::Eh) f(*g);
        forEachSortMarkerGrid(child, f);  // frames and panels, to any depth
    }
}

}  // namespace

void DbGridUtl::sortQueryByMarkers(grid::GridView& grid, const QString& keyField) {
    auto* query = dynamic_cast<fb::Query*>(grid.dataSet());
    if (!query)
        throw core::Exception(QStringLiteral("DbGridUtl::sortQueryByMarkers() - the grid shows no query"));
    QStringList order;
    // The sequence of the marked columns becomes the sort priority: NAME marked Up, then ID marked
    // otherwise, gives "NAME desc,ID".
    for (int index : grid.sortMarkedColumns()) {
        const grid::Column& c = grid.columns()[index];
        if (c.fieldName.isEmpty()) continue;
        QString item = c.sortExpression.isEmpty() ? c.fieldName : c.sortExpression;
        if (c.marker == grid::SortMarker::Up) item += QStringLiteral(" desc");
        order << item;
    }
    // Read while the old result is still open, since the key is needed to find the row again after
    // reopening.
    const core::Variant key = query->fieldByName(keyField).value();  // fails before anything changes
    QString sql = query->sql();
    // Searched in a lower-case copy so that any spelling matches, then cut from the original text.
    // Dropping the old clause keeps repeated sorts from stacking up, and with no markers left the
    // query simply loses its order.
    const int at = static_cast<int>(sql.toLower().indexOf(QStringLiteral("order by")));
    if (at >= 0) sql.truncate(at);
    if (!grid.sortMarkedColumns().empty() && !order.isEmpty())
        sql += QStringLiteral("\norder by ") + order.join(u',');
    // The statement's parameters keep their values across the new text.
    std::vector<std::pair<QString, core::Variant>> params;
    for (const QString& name : query->paramNames()) params.emplace_back(name, query->param(name));
    query->setSql(sql);
    for (const auto& [name, value] : params) query->setParam(name, value);
    query->open();
    query->locate(keyField, key);
}

std::set<int> DbGridUtl::getSelectedIds(grid::GridView& grid, const QString& keyField) {
    std::set<int> ids;
    getSelectedIdsText(grid, ids, keyField);
    return ids;
}

QString DbGridUtl::getSelectedIdsText(grid::GridView& grid, std::set<int>& ids, const QString& keyField) {
    ids.clear();
    data::Dataset* ds = grid.dataSet();
    if (!ds || !ds->active()) return QStringLiteral("()");
    // Following bookmarks moves the dataset's current record, so the position is kept here and set
    // again at the end.
    const int recNo = ds->recNo();
    QStringList keys;
    // One field reference serves the whole loop: it reads whichever record is current, so its
    // value changes with each gotoBookmark.
    data::Field& key = ds->fieldByName(keyField);
    if (grid.selectedBookmarks().empty()) {
        if (!ds->isEmpty()) {
            keys << key.asString();
            ids.insert(key.asInteger());
        }
    } else {
        for (data::Bookmark b : grid.selectedBookmarks()) {
            // Bookmarks no longer valid are skipped; if none is valid the result is "()", not the
            // current row's key.
            if (!ds->bookmarkValid(b)) continue;
            ds->gotoBookmark(b);
            // The text keeps selection order while the set sorts: keys 7 and 3 give "(7,3)" and
            // {3, 7}.
            keys << key.asString();
            ids.insert(key.asInteger());
        }
    }
    if (recNo > 0) ds->setRecNo(recNo);
    return u'(' + keys.join(u',') + u')';
}

grid::Column* DbGridUtl::findColumnEh(grid::GridView& grid, const QString& fieldName) {
    const QString wanted = fieldName.toUpper();
    for (int i = 0; i < static_cast<int>(grid.columns().size()); ++i) {
        if (grid.columns()[i].fieldName.toUpper() == wanted) return &grid.column(i);
    }
    return nullptr;
}

grid::Column* DbGridUtl::findColumn(grid::GridView& grid, const QString& fieldName) {
    return findColumnEh(grid, fieldName);
}

void DbGridUtl::saveGridLayout(grid::GridView& grid, const QString& suffix, const QString& iniFile) {
    const os::IniFile ini(iniFile);
    const QString section = getGridPath(grid) + suffix;
    // Erasing keeps a layout that failed to restore from being read again at the next start.
    if (grid.layoutSpoilt()) {
        ini.eraseSection(section);
        return;
    }
    grid.saveLayout(ini, section);
}

void DbGridUtl::restoreGridLayout(grid::GridView& grid, const QString& suffix, const QString& iniFile) {
    try {
        const os::IniFile ini(iniFile);
        const QString section = getGridPath(grid) + suffix;
        // Must come before the flag is cleared: an exception here jumps to the handler and leaves
        // the grid marked.
        grid.restoreLayout(ini, section);
        // Only a stored layout read whole replaces what the grid shows; without one it shows what it did.
        if (ini.sectionExists(section)) grid.setLayoutSpoilt(false);
    } catch (...) {
        grid.setLayoutSpoilt(true);
    }
}

void DbGridUtl::markLayoutFailed(grid::GridView& grid) {
    grid.setLayoutSpoilt(true);
}

void DbGridUtl::saveFormGridsLayout(QObject* form, const QString& suffix, const QString& iniFile) {
    forEachSortMarkerGrid(form, [&](grid::GridView& g) { saveGridLayout(g, suffix, iniFile); });
}

void DbGridUtl::restoreFormGridsLayout(QObject* form, const QString& suffix, const QString& iniFile) {
    // Each grid catches its own failure, so one unreadable layout does not stop the grids after
    // it.
    forEachSortMarkerGrid(form, [&](grid::GridView& g) { restoreGridLayout(g, suffix, iniFile); });
}

}  // namespace utl
