#pragma once
// Fills the branch exchange's entries of the dialog table: "Экспорт данных" and "Импорт данных" of the
// main window, and its two histories. The program calls it once at start-up.

namespace TolvMain {

void installExchangeWindows();

}  // namespace TolvMain
