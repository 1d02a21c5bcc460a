/*
 * Stores a callback in the dialog table, which passes its date to the unload dialog.
 */
#include "u_DbfWindows.h"

#include "f_DataDump.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installDbfWindows() {
    contractDialogs().showDataDump = [](core::DateTime date) { TolvDataDump::showDataDump(date); };
}

}  // namespace TolvMain
