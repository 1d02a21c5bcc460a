#pragma once
// Fills the regulatory report's entries of the dialog table: the reports' list and the office's company
// details of the main window; gives the report properties dialog its dBase export and the results
// calculator the period's accruals of the accrual report (which sits above the calculator). The
// program calls it once at start-up.

namespace TolvMain {

void installZvitWindows();

}  // namespace TolvMain
