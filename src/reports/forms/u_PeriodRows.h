#pragma once
// The rows every period window of the reports shows the same way: a month that fills both dates, the
// begin and end dates, and a branch or all branches (key 0), each under a label named like the system's.

#include <QDate>

class QComboBox;
class QGridLayout;
class QWidget;

namespace ui {
class DateEdit;
class Form;
class LookupCombo;
}  // namespace ui

namespace TolvReports {

// The control in the grid's row with a label of that object name in front; the label names the
// control in its messages.
void addLabelledRow(QGridLayout& grid, QWidget* owner, int row, const char* labelName, QWidget* control);

// The month, date and branch labels' captions in both languages, by the labels' object names.
void captionPeriodLabels(ui::Form& form, const char* month, const char* begin, const char* end,
                         const char* branch);

// The month names and the branch list's row for all branches are items, not captions: they follow
// the language the window is made in.
void fillPeriodItems(QComboBox& months, ui::LookupCombo& branches);

// The chosen month fills both dates with its first and last day, in the year the begin date shows
// (the fallback's when it shows none), so a typed year carries over to the chosen month.
void showChosenMonth(const QComboBox& months, ui::DateEdit& begin, ui::DateEdit& end, QDate fallback);

}  // namespace TolvReports
