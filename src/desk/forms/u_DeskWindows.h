#pragma once
// Fills the contract desk's entries of the dialog table: the contract editor and the operation dialog
// behind the main window's contract and payment actions, putting a pledge on sale and taking it off,
// the sale, the deferral application, the services list and the debt frame in the main window's info
// place, and the receipt texts and tax letters dialog behind "Настройки ПО". The program calls it once
// at start-up; tests call it to run the real windows from the actions.

namespace TolvMain {

void installDeskWindows();

}  // namespace TolvMain
