#pragma once
// Connects the act list window to the main window's "Акты на реализацию". The program calls it once at
// start-up; tests call it to run the real window from the action.

namespace TolvMain {

void installActWindows();

}  // namespace TolvMain
