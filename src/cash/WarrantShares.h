#pragma once
// The one list of what a new cash order of each kind carries besides its sum and texts: the contract and
// operation it names, the shares of the money it holds and the register it names. The order writers of both
// calculation methods and the order dialog take them from it; the server holds a cashier's own client to the
// same list (AGENT_ORDER_KIND, AGENT_ORDER_SHARE and AGENT_ORDER_REGISTER in db/rules/045_orders.sql, which
// also judges the words of an automatic order, AGENT_ORDER_TEXTS), and a table test feeds both alike.

#include <QString>

#include "PenaltyWarrants.h"
#include "u_PercCalc.h"

namespace TolvLogic {

class WarrantInfo;

// The kinds, numbered as the server numbers them (its refusals name the number).
enum class OrderKind {
    None = 0,              // no flow writes such an order
    Manual = 1,            // the order dialog's: no automatic template, contract or operation
    DayCategory = 2,       // the summary method's order of a day's money category: no contract or operation
    Repayment = 3,         // RECEIPT_DEPOSIT of an operation: the money its parts brought in
    OfOperation = 4,       // any other order of an operation: a loan increase's payout, its services
    Sale = 5,              // RECEIPT_SALE of a contract: the sale's proceeds
    Loan = 6,              // EXPENSE_DEPOSIT of a contract: a new contract's loan
    ContractServices = 7,  // RECEIPT_SERVICE or EXPENSE_SERVICE of a contract
};

// The kind of an order of the automatic template's code (empty for a manual order) that names an operation
// and a contract, or not. An order of an operation names its contract too.
OrderKind orderKind(const QString& code, bool ofOperation, bool ofContract);

// The shares of the money an order holds, in hundredths; 0 where it has none.
struct OrderShares {
    qint64 principal = 0;  // CREDIT_SUM
    qint64 storage = 0;    // STORAGE_SUM
    qint64 perc = 0;       // PERC_SUM
    qint64 penalty = 0;    // PENALTY
    qint64 sale = 0;       // REAL_SUM
    friend bool operator==(const OrderShares&, const OrderShares&) = default;
};

// What a new order of the kind carries: a repayment's receipt the operation's parts as the money that came
// in of each (paidInParts) and no sale share, a sale's receipt the sale's sum and no repayment share, every
// other order none. parts are the operation's as stored, saleSum the contract's proceeds of the order's day.
OrderShares orderShares(OrderKind kind, const DebtSums& parts = {}, qint64 saleSum = 0);

// The register a new order of the kind names, by its type: the R_TYPE of a register of the order's own day
// and branch, as the server numbers it. A day's order names the summary day's marker; an order of a movement
// the day's receipt or expense register of its contract's pledge type; a manual order (the order window names
// none) and an order of no kind none.
enum class OrderRegister { None = -1, DayMarker = 0, Receipts = 1, Expenses = 2 };
OrderRegister orderRegister(OrderKind kind, CashOrderKind type);

// Writes the five share columns of the order: NULL where a share is 0, as the cash book and registers
// read an order without that share.
void setShares(WarrantInfo& order, const OrderShares& shares);

}  // namespace TolvLogic
