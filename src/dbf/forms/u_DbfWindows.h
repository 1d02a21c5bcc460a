#pragma once
// Fills the accountant's unload entry of the dialog table: the main window's data unload opens the
// unload dialog with the working date. The program calls it once at start-up.

namespace TolvMain {

void installDbfWindows();

}  // namespace TolvMain
