/*
 * Gives a database record access to its columns by position, with position 0 routed to the key so
 * that the row is found by its ID.
 */
#include "u_DocRecord.h"

namespace TolvLogic {

DocRecord::DocRecord(const char* table, const char* const* columns, AccrualsCacher* cache,
                     fb::Transaction* transaction)
    : ufb::TDBRecord(QString::fromLatin1(table), transaction),
      cache_(cache),
      transaction_(transaction),
      columns_(columns) {
    // Runs in the body because column() reads columns_, which must be set by then.
    SetKey(column(0), -1);
}

core::Variant DocRecord::getValue(int index) const {
    return GetField(column(index), false);
}

void DocRecord::setValue(int index, const core::Variant& value) {
    if (index == 0) {
        SetKey(column(0), value);
    } else {
        SetField(column(index), value);
    }
}

}  // namespace TolvLogic
