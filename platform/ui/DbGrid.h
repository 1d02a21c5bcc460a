#pragma once
// The data grid of the forms: a table view over a dataset that shows the grid columns of its
// GridView, with title clicks and sort markers, multi-selection in selection order, pick lists, check
// boxes, edit buttons, per-cell colours and the grid's own editing keys (Down on the last row appends, Ins
// inserts, Ctrl+Del deletes, after a question unless turned off, Enter or F2 edits, Esc cancels, each as the
// grid's edit actions allow), a footer row under the columns, and a hint that follows the column under the
// mouse. Its columns may fit its width.

#include <QTableView>
#include <functional>

#include "platform/core/Exception.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DatasetModel.h"

namespace ui {

class DbGrid : public QTableView, public grid::GridView {
    Q_OBJECT
public:
    explicit DbGrid(grid::GridKind kind = grid::GridKind::Eh, QWidget* parent = nullptr);
    ~DbGrid() override;

    QString gridName() const override { return objectName(); }
    QString formName() const override;

    // edit(index) as the view has it; the edit of a trigger is this grid's own.
    using QTableView::edit;

    DatasetModel* datasetModel() const { return model_; }
    void setCellStyle(DatasetModel::CellStyle style) { model_->setCellStyle(std::move(style)); }
    // Several rows may be selected (Ctrl and Shift clicks).
    void setMultiSelect(bool on);
    QString selectedField() const override;
    void setSelectedField(const QString& fieldName) override;
    // The lists' widths are pixels of the platform's small dialog font (an average character of
    // kDesignCharWidth pixels); this grid's font is wider, so they grow by the ratio.
    static constexpr double kDesignCharWidth = 5.5;
    double designWidthScale() const override;
    // What the user did to a row when it failed.
    enum class RowAction { Post, Delete };
    // Told of a row that failed to post as the user left it or pressed a key, or failed to be deleted;
    // true when it showed the failure itself (and may have put the row back). Without it, or when it
    // returns false, the grid shows the failure (refusalText) and the row stays as it was.
    using PostFailure = std::function<bool(const core::Exception&, RowAction)>;
    void setPostFailure(PostFailure handle) { postFailure_ = std::move(handle); }
    // Deletes the current row after Ctrl+Del and its question; without it the dataset deletes it.
    using RowRemover = std::function<void()>;
    void setRowRemover(RowRemover remove) { rowRemover_ = std::move(remove); }
    // The failure in the interface language: a field's refusal names the title of the field's column;
    // any other failure its own text.
    QString refusalText(const core::Exception& e) const;
    // The cell being typed taken as Enter takes it, then the row being edited stored as leaving it stores
    // it: a window's save asks it of its grids first (ui::Form::onSave). False when the cell or the row was
    // refused (the refusal shown, the row kept as it stands for the user to mend).
    bool takeTypedRow();

protected:
    void commitData(QWidget* editor) override;
    void refreshColumns() override;
    void refreshSelection() override;
    void dataSourceChanged() override;
    void refreshReadOnly() override;
    void refreshFooter() override;
    void refreshEnabled() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void viewRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void datasetRowChanged(int row);
    void selectionChangedInView(const QItemSelection& selected, const QItemSelection& deselected);
    void applyWidths();
    // The columns' widths as shown: their own, or with the columns fitting the width, the fitted ones'
    // shares of the width the others leave.
    std::vector<int> shownWidths() const;
    void fitHeaderHeight();

    int columnAtPoint(const QPoint& viewportPos) const;
    void postFailed(const core::Exception& e, RowAction action = RowAction::Post);

    DatasetModel* model_;
    QWidget* footer_;
    bool placingFooter_ = false;
    QMetaObject::Connection datasetCurrent_;
    bool syncing_ = false;
    // The view was put on another row than a click asked for: the row left was refused, or read anew.
    bool rowMovedUnder_ = false;
    bool applyingWidths_ = false;
    int fittedWidth_ = -1;  // the viewport's width the columns last fitted
    PostFailure postFailure_;
    RowRemover rowRemover_;
};

}  // namespace ui
