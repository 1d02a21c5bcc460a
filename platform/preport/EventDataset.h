#pragma once
// A report dataset answered by its owner: the report moves it through the handlers and asks the
// value of each listed field of the current row. A listed field the handler leaves alone prints
// nothing; a field not listed is a template error.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/core/Variant.h"

namespace preport {

class EventDataset {
public:
    explicit EventDataset(QStringList fieldNames = {}) : fieldNames_(std::move(fieldNames)) {}

    const QStringList& fieldNames() const { return fieldNames_; }
    void setFieldNames(QStringList names) { fieldNames_ = std::move(names); }
    // The listed name in its own case, compared without regard to case; empty when not listed.
    QString listedName(const QString& name) const;

    std::function<void()> onFirst, onNext, onPrior;
    // Without onEof the end comes after onRecordCount rows (none without either).
    std::function<bool()> onEof;
    std::function<int()> onRecordCount;
    std::function<void(const QString& field, core::Variant& value)> onFieldValue;

    void first();
    void next();
    void prior();
    bool eof() const;
    // -1 when no handler tells.
    int recordCount() const { return onRecordCount ? onRecordCount() : -1; }
    // Raises ReportError for a field that is not listed.
    core::Variant value(const QString& field) const;

private:
    QStringList fieldNames_;
    int position_ = 0;
};

}  // namespace preport
