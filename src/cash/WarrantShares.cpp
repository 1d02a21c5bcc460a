/*
 * Sorts a cash order into a kind by its code and by whether it belongs to an operation and a
 * contract, then derives from the kind how its sum is split and which register it goes to. The
 * kind is the only link between these steps, and setShares finally writes the split into the
 * order's columns.
 */
#include "WarrantShares.h"

#include "PenaltyWarrants.h"

namespace TolvLogic {

OrderKind orderKind(const QString& code, bool ofOperation, bool ofContract) {
    // An operation without a contract is refused first, so the later !ofContract branches see
    // neither flag: there an empty code gives Manual, any other DayCategory.
    if (ofOperation && !ofContract) return OrderKind::None;
    if (code.isEmpty()) return ofContract ? OrderKind::None : OrderKind::Manual;
    if (!ofContract) return OrderKind::DayCategory;
    // The same code differs by this flag: EXPENSE_DEPOSIT is OfOperation with an operation, Loan
    // with a contract alone.
    if (ofOperation) {
        if (code == QLatin1String("RECEIPT_DEPOSIT")) return OrderKind::Repayment;
        if (code == QLatin1String("EXPENSE_DEPOSIT") || code == QLatin1String("RECEIPT_SERVICE") ||
            code == QLatin1String("EXPENSE_SERVICE"))
            return OrderKind::OfOperation;
        return OrderKind::None;
    }
    if (code == QLatin1String("RECEIPT_SALE")) return OrderKind::Sale;
    if (code == QLatin1String("EXPENSE_DEPOSIT")) return OrderKind::Loan;
    if (code == QLatin1String("RECEIPT_SERVICE") || code == QLatin1String("EXPENSE_SERVICE"))
        return OrderKind::ContractServices;
    return OrderKind::None;
}

OrderShares orderShares(OrderKind kind, const DebtSums& parts, qint64 saleSum) {
    OrderShares shares;
    if (kind == OrderKind::Repayment) {
        const DebtSums paid = paidInParts(parts);
        shares.principal = paid.base;
        shares.storage = paid.storage;
        shares.perc = paid.perc;
        shares.penalty = paid.penalty;
    } else if (kind == OrderKind::Sale) {
        shares.sale = saleSum;
    }
    // Kinds other than Repayment and Sale ignore both amounts and return the shares as
    // constructed.
    return shares;
}

OrderRegister orderRegister(OrderKind kind, CashOrderKind type) {
    switch (kind) {
        case OrderKind::DayCategory:
            return OrderRegister::DayMarker;
        case OrderKind::Repayment:
        case OrderKind::OfOperation:
        case OrderKind::Sale:
        case OrderKind::Loan:
        case OrderKind::ContractServices:
            return type == CashOrderKind::Expense ? OrderRegister::Expenses : OrderRegister::Receipts;
        case OrderKind::None:
        case OrderKind::Manual:
            break;
    }
    return OrderRegister::None;
}

void setShares(WarrantInfo& order, const OrderShares& shares) {
    const auto set = [&order](WarrantInfo::Column column, qint64 value) {
        // Zero is stored as NULL, and all five columns are written, so no share from an earlier
        // split stays behind.
        order.SetField(column, value == 0 ? core::Variant::null() : core::Variant(value));
    };
    set(WarrantInfo::wCREDIT_SUM, shares.principal);
    set(WarrantInfo::wSTORAGE_SUM, shares.storage);
    set(WarrantInfo::wPERC_SUM, shares.perc);
    set(WarrantInfo::wPENALTY, shares.penalty);
    set(WarrantInfo::wREAL_SUM, shares.sale);
}

}  // namespace TolvLogic
