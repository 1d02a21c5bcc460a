#pragma once
// A number typed into a dataset's field as an editor stores it (data::Field::setTypedText), checked against
// what its column may hold: the refusal expected, or the value stored.

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "platform/data/Dataset.h"

namespace tolvtest {

struct TypedNumber {
    const char* field;
    const char* typed;
    std::optional<data::ConversionError::Refusal> refusal;  // none: stored
    QString limits;
    double stored = 0;  // in the field's own units
};

// Types each case into its field after giving the field the value `before` (null by default); a refused text
// leaves that value, a taken one stores the case's.
inline void expectTypedNumbers(data::Dataset& rows, std::initializer_list<TypedNumber> cases,
                               const core::Variant& before = core::Variant::null()) {
    for (const TypedNumber& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        data::Field& field = rows.fieldByName(QString::fromLatin1(c.field));
        field.setValue(before);
        try {
            field.setTypedText(QString::fromUtf8(c.typed));
            EXPECT_FALSE(c.refusal) << "taken";
            EXPECT_DOUBLE_EQ(field.asFloat(), c.stored);
        } catch (const data::ConversionError& e) {
            ASSERT_TRUE(c.refusal) << e.message().toStdString();
            EXPECT_EQ(e.refusal(), *c.refusal);
            EXPECT_EQ(e.text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(e.limits(), c.limits);
            EXPECT_EQ(field.value(), before);
        }
    }
}

}  // namespace tolvtest
