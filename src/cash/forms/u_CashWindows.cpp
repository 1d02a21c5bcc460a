#include "u_CashWindows.h"

#include "f_CashBook.h"
#include "f_RegisterStructure.h"

namespace TolvMain {

void installCashWindows() {
    TFCashBook::setRegisterOpener(&TFRegisterStructure::scShowRegister);
}

}  // namespace TolvMain
