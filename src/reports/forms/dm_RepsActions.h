#pragma once
// The main window's period reports: each asks for the period and the branch in the period dialog and,
// when confirmed, runs its report on a fresh reports module deleted after the run.

#include "platform/core/DateTime.h"

class QWidget;

namespace TolvReports {

// The book of operations; the dialog opens on the month of the initial date.
void showBookOpsReport(core::DateTime initialDate, QWidget* owner = nullptr);
// The accrual report, or with interestOnly its form for the tax office.
void showAccrualsReport(bool interestOnly, core::DateTime initialDate, QWidget* owner = nullptr);
// The general report.
void showGeneralReport(core::DateTime initialDate, QWidget* owner = nullptr);

}  // namespace TolvReports
