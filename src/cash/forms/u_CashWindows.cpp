/*
 * Gives the cash book and the contract dialogs the functions that open the register and expense
 * warrant windows.
 */
#include "u_CashWindows.h"

#include "WarrantEdit.h"
#include "f_CashBook.h"
#include "f_RegisterStructure.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installCashWindows() {
    TFCashBook::setRegisterOpener(&TFRegisterStructure::scShowRegister);
    contractDialogs().scNewExpenseWarrant = &TFWarrantEdit::scNewExpenseWarrant;
}

}  // namespace TolvMain
