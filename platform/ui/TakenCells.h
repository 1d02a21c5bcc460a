#pragma once
// What a grid tells the window it sits in as it takes a typed cell on the focus's way to another control
// (the press of a save button, before its click): a seam, so that the grid knows no window class and the
// window (ui::Form, which takes its grids' cells before a save) alone knows the grid.

#include <QStringList>

class QWidget;

namespace ui {

class TakenCellsWatcher {
public:
    // The figures the window shows now (its labels, number fields, read-only lines and grid footers).
    virtual QStringList figuresShown() const = 0;
    // A cell was taken as the focus went to the control; whether that changed the window's figures.
    virtual void noteTakenOnTheWay(QWidget* to, bool figuresChanged) = 0;

protected:
    ~TakenCellsWatcher() = default;
};

}  // namespace ui
