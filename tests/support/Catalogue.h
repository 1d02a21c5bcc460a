#pragma once
// The whole catalogue of a database as sorted lines of text, to compare two databases by: its tables and
// views with their columns, domains, indices, constraints, triggers, procedures and functions with their
// parameters and texts, exceptions, generators, roles, grants and the cashier's list (AGENT_WRITES). Two
// databases with the same lines have the same definitions, whichever way they came to them.

#include <QString>
#include <QStringList>
#include <string>

namespace fb {
class Database;
}

namespace tolvtest {

// Exact keeps every name and a column's position, for a database compared with another made the same way
// (a run killed and finished against one in one go); Normalized leaves out what two ways to the same
// definitions may number differently: the names the engine gives a constraint, its index or a column's
// field (RDB$PRIMARYnn, RDB$FOREIGNnn, INTEG_nn, RDB$nn) and a column's position in its table.
enum class CatalogueNames { Exact, Normalized };

QStringList catalogue(fb::Database& db, CatalogueNames names = CatalogueNames::Normalized);

// The triggers, procedures and functions whose compiled form the engine marks as not valid (RDB$VALID_BLR
// other than 1): one of them fails the first statement that loads it.
QStringList notValid(fb::Database& db);

// The lines of one catalogue missing from the other, marked "+" (found only) and "-" (wanted only), for a
// failure's message; at most `most` of each.
std::string catalogueDifference(const QStringList& found, const QStringList& wanted, int most = 40);

}  // namespace tolvtest
