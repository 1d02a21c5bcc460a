#pragma once
// The catalogue of the regulatory report's lines: for the balance sheet and the results statement each
// line's code, section, indentation, unit, captions in both languages, the caption of the supervisor's
// printed form, the lines a subtotal adds up and the results calculator's key that fills it. The
// windows, the stored records, the calculator, the printout and the dBase export all read it, so a
// line code stands here only.

#include <QString>
#include <span>

namespace TolvZvit {

// Where a line stands: the balance's assets and liabilities; the results' credit activity, income and
// expenses, and statistics.
enum class ZvitSection : quint8 { Assets, Liabilities, Credit, IncomeExpense, Statistics };

// What a line's values count: money in hundredths, a number of contracts, or a rate in percent.
enum class ZvitUnit : quint8 { Money, Count, Percent };

struct ZvitLine {
    // Three digits ("010"): the code printed and exported; the stored columns are "BP" + code + "_03"
    // (the period, or the start of the period on the balance) and "_04" (since 1 January, or the end).
    const char* code;
    ZvitSection section;
    // The caption's indentation: 0 for a heading line, 1 or 2 for the lines under it.
    int level;
    ZvitUnit unit;
    const char16_t* ru;
    const char16_t* uk;
    // The caption on the supervisor's form, which is Ukrainian whatever the language and has its own
    // wording and line breaks in places.
    const char16_t* printed;
    // A subtotal adds up the lines from sumFrom to sumTo of its table; none for a line of its own.
    const char* sumFrom;
    const char* sumTo;
    // The results calculator's key that fills the line on recalculation; none for a line the user fills.
    const char* calcKey;

    // "BP" + code: the line's name in the results record and the windows.
    QString name() const;
    // The stored column of the line: name() + suffix ("_03" or "_04").
    QString column(const char* suffix) const;
    // The caption in the language (1 Russian, 2 Ukrainian), indented by its level.
    QString caption(int language) const;
    bool isSubtotal() const { return sumFrom != nullptr; }
};

// The balance sheet's 35 lines in the sheet's order, the assets first.
std::span<const ZvitLine> zvitBalanceLines();
// The results statement's 46 lines in record order: the 45 integer lines (36 money lines, then 9
// counts), then the rate line BP120.
std::span<const ZvitLine> zvitResultsLines();
// The lines a subtotal of the table adds up; none for a line of its own.
std::span<const ZvitLine> zvitTerms(std::span<const ZvitLine> table, const ZvitLine& subtotal);
// The rate line, the last of the results.
const ZvitLine& zvitRateLine();
// The stored column of a line named by its code: "BP" + code + suffix.
QString zvitColumn(const char* code, const char* suffix);
// The section's heading on the supervisor's form.
QString zvitSectionPrinted(ZvitSection section);

}  // namespace TolvZvit
