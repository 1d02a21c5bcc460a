#pragma once
// What the regulatory report's windows share: the amounts typed in currency units brought to the
// stored whole hundredths, the language of the report's texts, the owner of the windows kept for the
// program's run, and the rows of a statement page (a caption and its amount edits).

#include <QString>
#include <QtGlobal>

class QFont;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace ui {
class CurrencyEdit;
class Translations;
}  // namespace ui

namespace TolvZvit {

struct ZvitLine;

// The nearest whole hundredth of an amount in currency units, half to even: the edit's value times 100
// is a floating value a little off the hundredth typed (1.15 * 100 = 114.99999999999999).
qint64 storedHundredths(double amount);
// The nearest whole number, half to even.
qint64 storedCount(double value);

// The language of the report's texts: "country_index" of db.ini's LANG_MASTER (1 Russian, 2 Ukrainian),
// not the interface language.
int reportLanguage();

// The main window, owner of the windows made once and kept; none before it exists.
QWidget* mainWindowOwner();

// A read-only caption cell, skipped by Tab.
QLineEdit* captionCell(QWidget* parent, const QString& name);
// An amount edit of a statement in the display pattern; a read-only one is skipped by Tab.
ui::CurrencyEdit* amountEdit(QWidget* parent, const QString& name, int decimals, const QString& pattern,
                             bool readOnly);
// Names an amount edit in its refusals, in either language: its line's caption and its column's
// ("Нематеріальні активи — Начало, грн.").
void nameAmount(ui::Translations& texts, ui::CurrencyEdit* edit, const ZvitLine& line,
                const QString& columnRu, const QString& columnUk);

}  // namespace TolvZvit
