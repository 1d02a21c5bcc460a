#pragma once
// What the database's catalogue says of a table's columns, for the datasets that save rows into it.

#include <QSet>
#include <QString>

namespace fb {

class Transaction;

// The columns of the table (named as the catalogue keeps them) that hold no empty value: NOT NULL, by the
// column or by its domain, and given by no trigger of the table that runs before a row is stored (a key
// trigger fills an empty key, so an empty key is the database's to fill). Computed columns are never
// written and are not among them. Read in the transaction.
QSet<QString> columnsHoldingNoEmpty(Transaction* transaction, const QString& table);

}  // namespace fb
