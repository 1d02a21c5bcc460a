/*
 * Stores a callback in contractDialogs() that forwards the work date to TFActsList.
 */
#include "u_ActWindows.h"

#include "f_ActList.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installActWindows() {
    contractDialogs().scShowActs = [](core::DateTime workDate) { TFActsList::scShowActs(workDate); };
}

}  // namespace TolvMain
