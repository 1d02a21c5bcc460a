#pragma once
// The platform's own words in the interface language: a field's refusal naming the caption the user
// reads and what was given, the caption of a form's field, and the questions of its controls.

#include <QString>
#include <initializer_list>

class QWidget;

namespace data {
class ConversionError;
}

namespace ui {

// The words of a value a field refused, naming the caption the user sees (the field's display label when
// the caption is empty) and the text as given.
QString conversionMessage(const data::ConversionError& error, const QString& caption = QString());

// The caption the user reads for a form's field: the text of the label that names it (or the line inside
// it) as its buddy, else the caption the field carries itself (kFieldCaption, for a field no label names,
// a form's translations keeping it in the interface language), else its hint; empty when there is none.
QString captionOf(const QWidget* field);
inline constexpr char kFieldCaption[] = "fieldCaption";

// The text with its markers %1, %2 ... replaced by the values in their order.
QString fillIn(const QString& text, std::initializer_list<QString> values);

// A platform text of the key in the interface language ("deleteRow", "numberNegative" ...); the key
// itself when there is none, so that a missing text shows where it is missing.
QString platformText(const char* key);

}  // namespace ui
