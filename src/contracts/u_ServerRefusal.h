#pragma once
// What the database server refused a cashier's connection: its triggers raise AGENT_REFUSED with a
// reason code ahead of a colon, and its grants refuse with "no permission"; and a save whose new key is
// taken already. The main window and the directory windows show their own words for each.

#include <QString>
#include <exception>

namespace TolvMain {

enum class ServerRefusal {
    None,             // not a refusal of rights
    ContractDelete,   // a contract, its terms or items deleted
    OperationChange,  // a stored operation changed or deleted
    PastCashDay,      // an order or register of a day before today
    ManagerSettings,  // the agents' rights or the company details in INI
    GoldPrices,       // the gold prices without their PERMISSION key
    ContractChange,   // a stored contract's date, branch, terms or items; a new one not of today
    ContractState,    // a contract's state or closing date other than the cashier's actions move them
    OperationNew,     // an operation not of today, on a closed or sold contract, or split otherwise
    SaleRows,         // a sale or an on-sale row other than the cashier's actions write them
    CalcSettings,     // the calculation settings (INI section DEFAULTS)
    PastRates,        // a dollar rate of a day other than today
    ExchangeHistory,  // an export recorded otherwise than it ran
    CashOrders,       // a day's automatic cash orders left further from the money they follow
    OwnAgent,         // a new contract, on-sale row or sale credited to another program user
    CashMethod,       // the registers, and so the cash method, of a day that holds automatic orders
    ServiceType,      // a service of no type of a services event; a charged type's event or removal
    ChargeChange,     // a stored service charge changed or deleted; a service charged apart from its flow
    NumberRange,      // a number its column cannot mean (a sum, rate, count or counter below zero, ...)
    OrderChange,      // a stored order of a contract or operation changed, or one written for another's
    OrderSum,         // an order's sum not above zero, or a type no order has
    CounterBack,      // a branch's counter set back, or restarted otherwise than the numbering restarts it
    DeferralDays,     // a deferral without both its days, or ending before the day it is applied for
    ManagerCredit,    // a closing or a sale that counts a credit (a part below zero): the manager's
    OrderShares,      // an order's shares, payer, links, register or words other than the program writes
    OrderOfNoFlow,    // a stored order of a contract or operation that no flow of a cashier writes, changed
    KeyTaken,         // a new row's key is taken already (a key generator set back): nothing was saved
    Other,            // AGENT_REFUSED with a reason this program does not know
    NoPermission,     // a table, column or routine the connection's role is not granted
};

ServerRefusal serverRefusalOf(const std::exception& e);

// The column a NumberRange refusal names, as "TABLE.COLUMN"; empty for any other error.
QString refusedNumberColumn(const std::exception& e);

// The column a refusal of a stored row's change names ("[TABLE.COLUMN]" at its end: the list's freezes), as
// "TABLE.COLUMN"; empty for any other error.
QString refusedFrozenColumn(const std::exception& e);

// The order an OrderShares refusal names: its kind (the numbers of TolvLogic::OrderKind, 0 for an order no
// flow writes) and the column, "WARRANTES.REAL_SUM"; -1 and empty for any other error.
struct RefusedOrderShare {
    int kind = -1;
    QString column;
};
RefusedOrderShare refusedOrderShare(const std::exception& e);

}  // namespace TolvMain
