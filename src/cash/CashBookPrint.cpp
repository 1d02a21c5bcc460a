/*
 * Builds the print events of a cash book row and of a whole day, without printing anything. A row
 * loads its register or order to learn the direction, while a day asks only whether it had
 * receipts or expenses.
 */
#include "CashBookPrint.h"

#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"

namespace TolvLogic {

using core::Variant;

CashPrintEvent rowPrintEvent(int id, const Variant& dirWarrantes, int dayMethod, bool grouping) {
    // An empty value belongs to a manual order and is ruled out before the conversion, so only a
    // stored -1 makes a register.
    const bool isRegister = !dirWarrantes.isEmpty() && dirWarrantes.toInt() == -1;
    if (isRegister && grouping && dayMethod != 1) {
        const RegisterInfo reg(id);
        const bool receipt = reg.GetField(RegisterInfo::rR_TYPE).toInt() == 1;
        return {receipt ? QStringLiteral("CB_RRECEIPT") : QStringLiteral("CB_REXPENSE"), {Variant(id)}};
    }
    const WarrantInfo order(id, nullptr);
    // Orders and registers code the direction differently: a receipt is 0 in W_TYPE here but 1 in
    // R_TYPE above.
    const bool receipt = order.GetField(WarrantInfo::wW_TYPE).toInt() == 0;
    return {receipt ? QStringLiteral("CB_WRECEIPT") : QStringLiteral("CB_WEXPENSE"),
            {Variant(id), Variant(-1), Variant(-1), Variant(QStringLiteral("0"))}};
}

std::vector<CashPrintEvent> bookPrintEvents(core::DateTime date, int branchKey, bool numberSheets) {
    std::vector<CashPrintEvent> events;
    const BranchKey branch = BranchKey::ofCashBookKey(branchKey);
    // A day without money has no cash book page: filling nothing would print an earlier page's values.
    if (WarrantCalculationManager::hasReceipts(date, branch) ||
        WarrantCalculationManager::hasExpenses(date, branch)) {
        events.push_back(
            {QStringLiteral("CB_CASHBOOK"), {Variant(date), Variant(branchKey), Variant(numberSheets)}});
    }
    events.push_back({QStringLiteral("CB_REGBOOK"), {Variant(date), Variant(date), Variant(branchKey)}});
    return events;
}

}  // namespace TolvLogic
