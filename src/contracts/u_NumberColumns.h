#pragma once
// What each number column of the program's tables may hold, said once: its sign, its range and the
// decimals its values keep, in the units the user types (currency units, percents, days). The lists that
// show such a column in a grid and the dialog fields that store into one take its rule from here, so a
// window stores nothing its column cannot mean. The server holds a cashier's own client to the same
// (the 'number' rows of db/rules/010_list.sql), which a test compares with this catalogue whole: sign,
// range and decimals, column by column; the words of a server's refusal take the range from here.

#include <QString>

#include "platform/data/NumberRule.h"

namespace data {
class Dataset;
}

namespace TolvLogic::NumberColumns {

// The rule of the column of the table; an unsaid rule for a column the catalogue does not name.
data::NumberRule of(const QString& table, const QString& column);

// Every number field of the dataset named as a column of the table takes that column's rule.
void sayFor(data::Dataset& dataset, const QString& table);

}  // namespace TolvLogic::NumberColumns
