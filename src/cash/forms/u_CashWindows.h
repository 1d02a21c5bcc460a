#pragma once
// Connects the cash documents' windows to each other: the cash book opens a register's composition in
// the register window. The program calls it once at start-up.

namespace TolvMain {

void installCashWindows();

}  // namespace TolvMain
