#pragma once
// Fills the act windows' entries of the dialog table: the act list behind the main window's "Акты на
// реализацию", the parcel list behind its "Посылки в Гос. Сокровищницу"; gives the parcel record its
// act picker and the act printouts the commissioner dialog. The program calls it once at start-up;
// tests call it to run the real window from the action.

namespace TolvMain {

void installActWindows();

}  // namespace TolvMain
