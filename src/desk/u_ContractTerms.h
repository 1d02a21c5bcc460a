#pragma once
// The arithmetic of a contract's rate and term fields, apart from the editor and the database: the rate
// for the whole term and the rate a day follow each other through the term's days, both kept to
// hundredths of a percent; the money a rate stands for; the loan sum rounded to a whole unit.

#include <QString>
#include <QtGlobal>

namespace TolvLogic::ContractTerms {

// To two decimals, halves away from zero.
double round2(double value);
// Whether a value in units fits in the column by its hundredths (or, with 10000, its ten-thousandths).
bool fitsColumn(double units, double scale = 100.0);
// The term's days as typed; 0 for a text that is no whole number.
int termDays(const QString& text);
// The rate for the whole term from the rate a day; 0 without days.
double wholePerc(double dayPerc, int days);
// The rate a day from the rate for the whole term; 0 without days.
double dayPerc(double wholePerc, int days);
// The money a rate in percent stands for on a loan sum in hundredths, in units.
double rateMoney(double perc, qint64 depositSum);
// The penalty a day in units; charged on the return sum (the loan with the whole term's interest)
// when the contract says so.
double penaltyMoney(double penaltyPerc, qint64 depositSum, bool fromReturnSum, double wholePerc);
// A loan sum in hundredths to a whole unit, halves to even.
qint64 roundToUnit(qint64 hundredths);

}  // namespace TolvLogic::ContractTerms
