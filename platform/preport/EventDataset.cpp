/*
 * Passes cursor moves and value requests on to the owner's handlers, and keeps a row counter of
 * its own that decides the end of the data when onEof is not set.
 */
#include "platform/preport/EventDataset.h"

#include "platform/preport/Template.h"

namespace preport {

QString EventDataset::listedName(const QString& name) const {
    for (const QString& f : fieldNames_)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
    return QString();
}

void EventDataset::first() {
    position_ = 0;
    if (onFirst) onFirst();
}

void EventDataset::next() {
    ++position_;
    if (onNext) onNext();
}

void EventDataset::prior() {
    if (position_ > 0) --position_;
    if (onPrior) onPrior();
}

bool EventDataset::eof() const {
    if (onEof) return onEof();
    // With onRecordCount giving 3, positions 0 to 2 are rows and position 3 is the end.
    return position_ >= (onRecordCount ? onRecordCount() : 0);
}

core::Variant EventDataset::value(const QString& field) const {
    const QString listed = listedName(field);
    if (listed.isEmpty()) throw ReportError(QStringLiteral("The report dataset has no field %1").arg(field));
    core::Variant v;
    if (onFieldValue) onFieldValue(listed, v);
    return v;
}

}  // namespace preport
