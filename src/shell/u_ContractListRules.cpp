/*
 * Turns plain facts into enabled flags: one function returns the list for the contract actions,
 * another answers for a single operation action by name, and the last combines a flag with the
 * user's rights. None of them calls another, so the caller has to apply the rights step itself.
 */
#include "u_ContractListRules.h"

#include "PenaltyContracts.h"

namespace TolvMain {

std::vector<ActionState> contractActionStates(const ContractFacts& f) {
    using namespace TolvLogic;
    const int s = f.state;
    // The entries that compare the state do not test f.selected, so without a selected contract
    // the state must stay 255.
    return {
        {QStringLiteral("EditContractAct"), f.selected},
        {QStringLiteral("DeleteContractAct"), f.selected && !f.inAct},
        {QStringLiteral("GetFormArchive"), f.selected && f.archived},
        {QStringLiteral("SendToArchive"), f.selected && !f.archived},
        {QStringLiteral("AddToSaleAct"), (s == csOPENED || s == csONSALE) && !f.inAct},
        {QStringLiteral("AddOpAct"), s == csOPENED && !f.inAct},
        {QStringLiteral("ZayavlDelAct"), s == csOPENED && f.hasApplication},
        {QStringLiteral("ZayavlAct"), s == csOPENED},
        {QStringLiteral("DeleteToSaleAct"), s == csONSALE && !f.inAct},
        {QStringLiteral("AddSaleAct"),
         (s == csONSALE || s == csSALED) && !(f.inAct && f.wareMoved) && !f.inParcel},
        {QStringLiteral("a_ReopenContractManual"), (s == csSALED || s == csCLOSED) && !f.inAct},
        {QStringLiteral("a_CloseContractManual"), s == csOPENED && !f.inAct},
    };
}

bool operationActionEnabled(const QString& name, const OperationFacts& f) {
    const bool enabled = f.opId != 0 && f.contractState == TolvLogic::csOPENED;
    // Only deletion looks at inAct; any other name gets the general answer.
    if (name == QLatin1String("DeleteOpAct")) return enabled && !f.inAct;
    return enabled;
}

bool enabledByRights(bool value, int tag, bool isManager) {
    return value && (tag != 1 || isManager);
}

}  // namespace TolvMain
