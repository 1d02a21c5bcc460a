#include "u_ActWindows.h"

#include "f_ActList.h"
#include "f_ParcelActs.h"
#include "f_ParcelList.h"
#include "f_commissioner.h"
#include "u_ContractDialogs.h"
#include "u_Parcel.h"

namespace TolvMain {

void installActWindows() {
    contractDialogs().scShowActs = [](core::DateTime workDate) { TFActsList::scShowActs(workDate); };
    contractDialogs().showParcelList = [] { TFParcelList::scShowParcels(); };
    TolvLogic::Parcel::setActPicker(&TFParcelActs::scExecute);
    // The sale documents of an act ask for the commissioner in the commissioner dialog.
    TFCommissioner::installPrompt();
}

}  // namespace TolvMain
