#include "platform/ui/DbGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "platform/core/Exception.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/TakenCells.h"
#include "platform/ui/Words.h"

namespace ui {

namespace {

// The lookup field a column over it shows, when its value is picked from the lookup's list.
data::Field* pickedLookupOf(const DbGrid& grid, const QModelIndex& index) {
    const int g = grid.datasetModel()->gridColumn(index.column());
    if (g < 0 || !grid.dataSet() || !grid.columns()[g].pickList.isEmpty()) return nullptr;
    data::Field* field = grid.dataSet()->findField(grid.columns()[g].fieldName);
    return field && field->isPickedLookup() ? field : nullptr;
}

// A drop-down cell's editor. Its list opens on Alt+Down (or on the letters typed, which pick the entry
// starting so) and its keys move in the list while it is open; while it is closed, the keys that move
// between rows leave the cell as they leave every other cell, carrying the entry picked, instead of
// changing it.
class CellCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Its list at least as wide as its longest entry, so that no entry is cut.
    void fitListToEntries() {
        const QFontMetrics metrics(view()->font());
        int widest = 0;
        for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
        // The entry's margins and the list's scroll bar.
        view()->setMinimumWidth(widest + 4 * metrics.averageCharWidth() +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!view()->isVisible() && leavesRow(*event)) {
            // Unhandled here, the key goes on to the grid.
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

private:
    static bool leavesRow(const QKeyEvent& event) {
        const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
        switch (event.key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:  // Alt+Down opens the list
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return !mods.testFlag(Qt::AltModifier);
            case Qt::Key_Home:
            case Qt::Key_End:
                return mods == Qt::ControlModifier;
            default:
                return false;
        }
    }
};

// Columns with a pick list edit in an editable drop-down of its values; a lookup's column in a drop-down
// of its list's texts, whose pick sets the keys behind it.
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(DbGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const int g = grid_.datasetModel()->gridColumn(index.column());
        if (data::Field* lookup = pickedLookupOf(grid_, index)) {
            // Not typed into: a typed letter goes to the entry starting with the letters typed so far.
            auto* combo = new CellCombo(parent);
            const std::vector<data::Field::LookupEntry> entries = lookup->lookupEntries();
            for (size_t i = 0; i < entries.size(); ++i) combo->addItem(entries[i].text, static_cast<int>(i));
            combo->setMaxVisibleItems(std::max(1, grid_.columns()[g].dropDownRows));
            combo->fitListToEntries();
            return combo;
        }
        if (g >= 0 && !grid_.columns()[g].pickList.isEmpty()) {
            auto* combo = new CellCombo(parent);
            // A key list takes only its names; a plain pick list also takes typed text.
            combo->setEditable(grid_.columns()[g].keyList.isEmpty());
            combo->addItems(grid_.columns()[g].pickList);
            combo->setMaxVisibleItems(std::max(1, grid_.columns()[g].dropDownRows));
            combo->fitListToEntries();
            if (grid_.columns()[g].keyList.isEmpty()) {
                QObject::connect(combo, &QComboBox::activated, &grid_, [this, g](int at) {
                    if (grid_.onPickListChoice) grid_.onPickListChoice(g, at);
                });
            }
            return combo;
        }
        if (g >= 0 && grid_.columns()[g].editButton) {
            // The button stands at the end of the cell editor, as the ellipsis button of such grids.
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            QAction* button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
            button->setText(QStringLiteral("…"));
            button->setObjectName(QStringLiteral("editButton"));
            QObject::connect(button, &QAction::triggered, &grid_, [this] { grid_.editButtonClicked(); });
            return edit;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (data::Field* lookup = combo ? pickedLookupOf(grid_, index) : nullptr) {
            // The entry of the row's keys: two entries may read alike.
            const std::vector<data::Field::LookupEntry> entries = lookup->lookupEntries();
            const std::vector<data::Field*> keys = lookup->keyFieldList();
            int current = -1;
            for (size_t e = 0; e < entries.size() && current < 0; ++e) {
                bool same = true;
                for (size_t k = 0; k < keys.size() && same; ++k)
                    same = grid_.dataSet()->valueAt(index.row(), keys[k]->index()) == entries[e].keys[k];
                if (same) current = static_cast<int>(e);
            }
            combo->setCurrentIndex(current);
            return;
        }
        if (combo) {
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (combo && pickedLookupOf(grid_, index)) {
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentData(), DatasetModel::kLookupEntryRole);
            return;
        }
        if (combo) {
            const int g = grid_.datasetModel()->gridColumn(index.column());
            const grid::Column& column = grid_.columns()[g];
            if (column.keyList.isEmpty()) {
                model->setData(index, combo->currentText(), Qt::EditRole);
            } else if (const qsizetype at = column.pickList.indexOf(combo->currentText());
                       at >= 0 && at < column.keyList.size()) {
                model->setData(index, column.keyList[at], Qt::EditRole);
            }
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DbGrid& grid_;
};

// The footer row: one cell under each visible column, scrolled with the columns.
class FooterBar : public QWidget {
public:
    FooterBar(DbGrid& grid) : QWidget(&grid), grid_(grid) { setObjectName(QStringLiteral("footer")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        const QHeaderView* header = grid_.horizontalHeader();
        for (int c = 0; c < grid_.datasetModel()->columnCount(); ++c) {
            const int x = header->sectionViewportPosition(c);
            const int w = header->sectionSize(c);
            const grid::Column& column = grid_.columns()[grid_.datasetModel()->gridColumn(c)];
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(x + w - 1, 0, x + w - 1, height());
            p.setPen(
                palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            const QRect cell(x + 3, 1, w - 7, height() - 1);
            const data::Field* field =
                grid_.dataSet() ? grid_.dataSet()->findField(column.fieldName) : nullptr;
            const Qt::Alignment align = field && field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft;
            p.drawText(cell, int(align | Qt::AlignVCenter), column.footer);
        }
    }

private:
    DbGrid& grid_;
};

}  // namespace

DbGrid::DbGrid(grid::GridKind kind, QWidget* parent) : QTableView(parent), grid::GridView(kind) {
    model_ = new DatasetModel(*this, this);
    setModel(model_);
    setItemDelegate(new PickListDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    // A long title wraps inside its column instead of being cut.
    horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const int g = model_->gridColumn(section);
        if (g >= 0) titleClicked(g, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    horizontalHeader()->viewport()->installEventFilter(this);
    footer_ = new FooterBar(*this);
    footer_->hide();
    viewport()->setMouseTracking(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    // A width the user drags is the column's width from then on (saved layouts and column widths).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!applyingWidths_) {
            if (fitColumnsToWidth()) {
                // Every shown width becomes its column's share, so the next fit keeps what the user sees.
                for (int c = 0; c < model_->columnCount(); ++c)
                    columnResizedInView(model_->gridColumn(c), horizontalHeader()->sectionSize(c));
            } else {
                columnResizedInView(model_->gridColumn(section), size);
            }
            fitHeaderHeight();
        }
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { rowDoubleClicked(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DbGrid::viewRowChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DbGrid::selectionChangedInView);
}

DbGrid::~DbGrid() {
    // The model outlives this part of the grid for a moment: it must not answer its dataset then.
    disconnect(datasetCurrent_);
    model_->setDataSet(nullptr);
}

double DbGrid::designWidthScale() const {
    const QFontMetricsF metrics(font());
    // The average of the letters, as dialog units measure a font.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return metrics.horizontalAdvance(letters) / letters.size() / kDesignCharWidth;
}

QString DbGrid::formName() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow()) return w->objectName();
    }
    return QString();
}

QString DbGrid::selectedField() const {
    const int g = currentIndex().isValid() ? model_->gridColumn(currentIndex().column()) : -1;
    return g >= 0 ? columns()[g].fieldName : QString();
}

void DbGrid::setSelectedField(const QString& fieldName) {
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (columns()[model_->gridColumn(c)].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            const int row = currentIndex().isValid() ? currentIndex().row()
                                                     : std::max(0, dataSet() ? dataSet()->recNo() - 1 : 0);
            selectionModel()->setCurrentIndex(model_->index(row, c), QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

void DbGrid::refreshReadOnly() {
    model_->setReadOnly(readOnly() || !allows(Update));
}

void DbGrid::refreshFooter() {
    footer_->setVisible(footerRowCount() > 0);
    updateGeometries();
    footer_->update();
}

void DbGrid::refreshEnabled() {
    setEnabled(gridEnabled());
}

void DbGrid::updateGeometries() {
    if (placingFooter_) return;
    QTableView::updateGeometries();
    // The table puts its own margins back (for the headers) each time; the footer takes a row's height
    // under the cells. Once set, the table measures again, so that its scroll ranges count the smaller
    // viewport: its margins reset the footer's, and the call that resize makes puts them back first.
    const int h = footerRowCount() > 0 ? verticalHeader()->defaultSectionSize() : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != h) {
        placingFooter_ = true;
        setViewportMargins(m.left(), m.top(), m.right(), h);
        placingFooter_ = false;
        QTableView::updateGeometries();
    }
    if (h > 0) {
        const QRect v = viewport()->geometry();
        footer_->setGeometry(v.left(), v.bottom() + 1, v.width(), h);
        footer_->raise();
    }
}

int DbGrid::columnAtPoint(const QPoint& viewportPos) const {
    const int c = columnAt(viewportPos.x());
    return c < 0 ? -1 : model_->gridColumn(c);
}

bool DbGrid::viewportEvent(QEvent* event) {
    if (onMouseMove) {
        if (event->type() == QEvent::MouseMove) {
            mouseMovedOver(columnAtPoint(static_cast<QMouseEvent*>(event)->position().toPoint()));
        } else if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QString text = mouseMovedOver(columnAtPoint(help->pos()));
            if (text.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(help->globalPos(), text, viewport());
            }
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void DbGrid::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DbGrid::refreshColumns() {
    model_->columnsChanged();
    applyWidths();
}

void DbGrid::applyWidths() {
    applyingWidths_ = true;
    const std::vector<int> widths = shownWidths();
    fittedWidth_ = viewport()->width();
    for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, widths[c]);
    applyingWidths_ = false;
    fitHeaderHeight();
}

std::vector<int> DbGrid::shownWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < model_->columnCount(); ++c) widths.push_back(columns()[model_->gridColumn(c)].width);
    if (!fitColumnsToWidth()) return widths;
    int kept = 0;
    qint64 shares = 0;
    int last = -1;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (columns()[model_->gridColumn(c)].fitted) {
            shares += widths[c];
            last = c;
        } else {
            kept += widths[c];
        }
    }
    if (last < 0 || shares <= 0) return widths;
    // The last fitted column takes what rounding leaves, so the columns end at the viewport's edge.
    const int minimum = horizontalHeader()->minimumSectionSize();
    const int space = viewport()->width() - kept;
    int given = 0;
    for (int c = 0; c < last; ++c) {
        if (!columns()[model_->gridColumn(c)].fitted) continue;
        widths[c] = std::max(minimum, static_cast<int>(widths[c] * space / shares));
        given += widths[c];
    }
    widths[last] = std::max(minimum, space - given);
    return widths;
}

void DbGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Also the viewport's own resize when the vertical scroll bar comes or goes; a change of height alone
    // (the horizontal bar while the user drags a column wider) leaves the columns as they are.
    if (fitColumnsToWidth() && viewport()->width() != fittedWidth_) applyWidths();
}

bool DbGrid::eventFilter(QObject* watched, QEvent* event) {
    // A column the user dragged keeps its new share, and the columns fit again once the drag ends.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease &&
        fitColumnsToWidth())
        applyWidths();
    return QTableView::eventFilter(watched, event);
}

void DbGrid::fitHeaderHeight() {
    // The header's own size hint counts one line per title row; a wrapped title needs its lines.
    QHeaderView* header = horizontalHeader();
    const QFontMetrics metrics(header->font());
    int lines = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = std::max(1, header->sectionSize(c) - 8);
        lines = std::max(lines,
                         metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, title).height());
    }
    header->setMinimumHeight(lines > 0 ? lines + 8 : 0);
}

void DbGrid::dataSourceChanged() {
    disconnect(datasetCurrent_);
    model_->setDataSet(dataSet());
    if (dataSet())
        datasetCurrent_ =
            connect(dataSet(), &data::Dataset::currentChanged, this, &DbGrid::datasetRowChanged);
    applyWidths();
    if (dataSet() && dataSet()->recNo() > 0) datasetRowChanged(dataSet()->recNo() - 1);
}

void DbGrid::refreshSelection() {
    if (syncing_ || !dataSet()) return;
    syncing_ = true;
    QItemSelection selection;
    for (data::Bookmark b : selectedBookmarks()) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (dataSet()->bookmarkAt(row) == b) {
                selection.select(model_->index(row, 0),
                                 model_->index(row, std::max(0, model_->columnCount() - 1)));
                break;
            }
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void DbGrid::selectionChangedInView(const QItemSelection& selected, const QItemSelection& deselected) {
    if (syncing_ || !dataSet()) return;
    syncing_ = true;
    for (const QModelIndex& i : deselected.indexes()) {
        if (i.column() == 0) deselectBookmark(dataSet()->bookmarkAt(i.row()));
    }
    for (const QModelIndex& i : selected.indexes()) {
        if (i.column() == 0) selectBookmark(dataSet()->bookmarkAt(i.row()));
    }
    syncing_ = false;
}

void DbGrid::viewRowChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (syncing_ || !dataSet() || !current.isValid() || !dataSet()->active()) return;
    if (dataSet()->recNo() == current.row() + 1) return;
    syncing_ = true;
    try {
        // Leaving an edited row posts it.
        dataSet()->setRecNo(current.row() + 1);
    } catch (const core::Exception& e) {
        postFailed(e);
        if (dataSet()->recNo() > 0) {
            selectionModel()->setCurrentIndex(
                model_->index(dataSet()->recNo() - 1, std::max(0, previous.column())),
                QItemSelectionModel::NoUpdate);
        }
    }
    // Leaving the row may have read the rows again (a new row left empty dropped, a list its post reopened):
    // the view stands on the row the dataset arrived at, in the column clicked.
    const int arrived = dataSet()->recNo() - 1;
    if (arrived >= 0 && arrived < model_->rowCount() && currentIndex().row() != arrived) {
        const QModelIndex index = model_->index(arrived, std::max(0, current.column()));
        selectionModel()->setCurrentIndex(
            index, selectionMode() == QAbstractItemView::SingleSelection
                       ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                       : QItemSelectionModel::NoUpdate);
    }
    // Put back on the row refused, or on the row clicked where the rows read anew took it.
    if (currentIndex().row() != current.row()) rowMovedUnder_ = true;
    syncing_ = false;
}

bool DbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A cell is edited on the row the dataset stands on only: a move it refused (the row left could not be
    // stored, and stays current) opens no editor in the cell asked for, the next cell of Tab say.
    if (index.isValid() && dataSet() && dataSet()->active() && dataSet()->recNo() != index.row() + 1)
        return false;
    return QTableView::edit(index, trigger, event);
}

void DbGrid::mousePressEvent(QMouseEvent* event) {
    rowMovedUnder_ = false;
    QTableView::mousePressEvent(event);
    // A click whose row the view did not stand on after all (the row left refused, or stored and the list
    // read anew in its order, the row clicked moved away): the press chose the row under the mouse. Only
    // the current row is chosen.
    if (rowMovedUnder_ && currentIndex().isValid())
        selectionModel()->select(currentIndex(),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    rowMovedUnder_ = false;
}

void DbGrid::postFailed(const core::Exception& e, RowAction action) {
    if (postFailure_ && postFailure_(e, action)) return;
    // A value refused is the grid's to word; a failure of the database the application's (a connection
    // gone, a refusal of the server), with the engine's text for any other.
    if (dynamic_cast<const data::ConversionError*>(&e))
        showError(refusalText(e));
    else
        showFailure(QString(), e);
}

QString DbGrid::refusalText(const core::Exception& e) const {
    if (const auto* refused = dynamic_cast<const data::ConversionError*>(&e))
        return conversionMessage(*refused, titleOf(refused->fieldName()));
    return e.message();
}

void DbGrid::commitData(QWidget* editor) {
    // A cell taken as the focus leaves it for another control (the press of a save button, before its
    // click): the window hears whether that changed its figures, which a save in the same click must not
    // store unseen.
    QWidget* to = QApplication::focusWidget();
    auto* form = to && editor && to != editor && !editor->isAncestorOf(to)
                     ? dynamic_cast<TakenCellsWatcher*>(window())
                     : nullptr;
    const QStringList before = form ? form->figuresShown() : QStringList();
    QTableView::commitData(editor);
    if (form) form->noteTakenOnTheWay(to, form->figuresShown() != before);
}

bool DbGrid::takeTypedRow() {
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            const int refused = model_->refusals();
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (model_->refusals() != refused) return false;
        }
    }
    data::Dataset* ds = dataSet();
    if (!ds || !ds->active()) return true;
    try {
        ds->checkBrowseMode();
    } catch (const core::Exception& e) {
        postFailed(e);
        return false;
    }
    return true;
}

void DbGrid::datasetRowChanged(int row) {
    if (syncing_) return;
    syncing_ = true;
    while (row >= model_->rowCount() && model_->canFetchMore({})) model_->fetchMore({});
    if (row >= 0 && row < model_->rowCount()) {
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        // A new row starts where the user types: its first cell that takes text, not a check box.
        if (dataSet()->state() == data::DatasetState::Insert && !dataSet()->modified()) {
            for (int c = 0; c < model_->columnCount(); ++c) {
                if (model_->flags(model_->index(row, c)).testFlag(Qt::ItemIsEditable)) {
                    column = c;
                    break;
                }
            }
        }
        const QModelIndex index = model_->index(row, column);
        const auto flags = selectionMode() == QAbstractItemView::SingleSelection
                               ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                               : QItemSelectionModel::NoUpdate;
        selectionModel()->setCurrentIndex(index, flags);
        scrollTo(index);
    }
    syncing_ = false;
}

void DbGrid::keyPressEvent(QKeyEvent* event) {
    if (!event->text().isEmpty()) keyPressed(event->text().front());
    // Alt+Down opens a drop-down cell with its list shown, as the drop-down itself does.
    if (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier) &&
        state() != QAbstractItemView::EditingState &&
        model_->flags(currentIndex()).testFlag(Qt::ItemIsEditable)) {
        const int g = model_->gridColumn(currentIndex().column());
        if (g >= 0 && (!columns()[g].pickList.isEmpty() || pickedLookupOf(*this, currentIndex()))) {
            edit(currentIndex());
            if (auto* combo = qobject_cast<QComboBox*>(indexWidget(currentIndex()))) combo->showPopup();
            return;
        }
    }
    // Up and Down leave a cell being typed as Enter does, its text taken, and then move as over a row being
    // read: on the last row the view alone would keep the cell open with what was typed.
    if (state() == QAbstractItemView::EditingState &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    data::Dataset* ds = dataSet();
    if (ds && ds->active() && state() != QAbstractItemView::EditingState) {
        try {
            const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
            switch (event->key()) {
                case Qt::Key_Down:
                    if (!readOnly() && allows(Append) && currentIndex().row() == model_->rowCount() - 1 &&
                        !ds->canFetchMore() && ds->state() == data::DatasetState::Browse) {
                        ds->append();
                        return;
                    }
                    break;
                case Qt::Key_Insert:
                    if (!readOnly() && allows(Insert)) {
                        ds->insert();
                        return;
                    }
                    break;
                case Qt::Key_Delete:
                    if (ctrl && !readOnly() && allows(Delete)) {
                        if (ds->isEmpty() || (confirmDelete() && !askYesNo(platformText("deleteRow"))))
                            return;
                        try {
                            rowRemover_ ? rowRemover_() : ds->remove();
                        } catch (const core::Exception& e) {
                            postFailed(e, RowAction::Delete);
                        }
                        return;
                    }
                    break;
                case Qt::Key_Escape:
                    if (ds->state() == data::DatasetState::Edit ||
                        ds->state() == data::DatasetState::Insert) {
                        ds->cancel();
                        return;
                    }
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (currentIndex().isValid()) {
                        edit(currentIndex());
                        return;
                    }
                    break;
                default:
                    break;
            }
        } catch (const core::Exception& e) {
            postFailed(e);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

}  // namespace ui
