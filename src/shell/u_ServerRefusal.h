#pragma once
// What the database server refused a cashier's connection: its triggers raise AGENT_REFUSED with a
// reason code ahead of a colon, and its grants refuse with "no permission". The main window shows its
// own words for each.

#include <exception>

namespace TolvMain {

enum class ServerRefusal {
    None,             // not a refusal of rights
    ContractDelete,   // a contract, its terms or items deleted
    OperationChange,  // a stored operation changed or deleted
    PastCashDay,      // an order or register of a day before today
    ManagerSettings,  // the agents' rights or the company details in INI
    GoldPrices,       // the gold prices without their PERMISSION key
    Other,            // AGENT_REFUSED with a reason this program does not know
    NoPermission,     // a table, column or routine the connection's role is not granted
};

ServerRefusal serverRefusalOf(const std::exception& e);

}  // namespace TolvMain
