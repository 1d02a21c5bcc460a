#pragma once
// Fills the operational reports' entries of the dialog table: the period dialog that the main window's
// reports ask for their period. The program calls it once at start-up.

namespace TolvMain {

void installReportWindows();

}  // namespace TolvMain
