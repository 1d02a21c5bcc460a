#pragma once
// The record side an act and a parcel share: a row of the document's table whose columns go by the
// positions of the unit's column names, position 0 (ID) being the key as well.

#include "kv_DBRecord.h"
#include "platform/core/Variant.h"

namespace fb {
class Transaction;
}

namespace TolvLogic {

class AccrualsCacher;

class DocRecord : public ufb::TDBRecord {
public:
    // A column the record does not hold reads as an unassigned value.
    core::Variant getValue(int index) const;
    // ID becomes the key too.
    void setValue(int index, const core::Variant& value);

protected:
    // A new document: ID -1 until its first save. The cache (not owned, may be null) goes on to the
    // document's item list; its steps run in the transaction.
    DocRecord(const char* table, const char* const* columns, AccrualsCacher* cache,
              fb::Transaction* transaction);

    AccrualsCacher* cache_;
    fb::Transaction* transaction_;

private:
    QString column(int index) const { return QString::fromLatin1(columns_[index]); }

    const char* const* columns_;
};

}  // namespace TolvLogic
