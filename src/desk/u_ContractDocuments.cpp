/*
 * Keeps the list of printable documents in step with a contract: each public setter works out
 * whether its entry is due, and set() adds or removes it by code and suffix. Repeating a call with
 * the same arguments changes nothing.
 */
#include "u_ContractDocuments.h"

#include <algorithm>

namespace TolvLogic {

namespace {
// Shared by the loan issue and the services; the suffix, empty for the loan, keeps their entries
// apart.
const QString kExpense = QStringLiteral("CB_WEXPENSE");
const QString kReceipt = QStringLiteral("CB_WRECEIPT");
}  // namespace

bool ContractDocuments::has(const QString& code, const QString& suffix) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const ContractDocument& d) { return d.code == code && d.suffix == suffix; });
}

// An entry keeps its place while it stays due: the dialog lists them in the order they came.
void ContractDocuments::set(bool due, const QString& code, const QString& suffix, const QString& caption) {
    if (!due) {
        std::erase_if(entries_,
                      [&](const ContractDocument& d) { return d.code == code && d.suffix == suffix; });
    } else if (!has(code, suffix)) {
        entries_.push_back({code, suffix, caption});
    }
}

// Removes the other form first, so changing the pledge type never leaves both.
void ContractDocuments::setOpening(bool gold) {
    set(false, gold ? QStringLiteral("CNTR_OPEN") : QStringLiteral("CNTR_OPEN_GOLD"), {}, {});
    set(true, gold ? QStringLiteral("CNTR_OPEN_GOLD") : QStringLiteral("CNTR_OPEN"), {}, {});
}

void ContractDocuments::setLoanIssueOrder(bool detailMethod, qint64 depositSum, const QString& caption) {
    set(detailMethod && depositSum != 0, kExpense, {}, caption);
}

void ContractDocuments::setServiceOrders(bool detailMethod, qint64 receipts, qint64 expenses,
                                         const QString& suffix) {
    set(detailMethod && receipts > 0, kReceipt, suffix, suffix);
    set(detailMethod && expenses < 0, kExpense, suffix, suffix);
}

}  // namespace TolvLogic
