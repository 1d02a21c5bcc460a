#pragma once
// What a number column may hold: the least and the largest value, the decimals it keeps, and whether
// this was said for the column at all. The column says it once; every editor that stores into the
// column, a grid's cell as much as a dialog's field, reads what was typed through it, so that no window
// stores what the column cannot mean and a text the column cannot keep is refused saying why.

#include <QString>
#include <limits>

namespace data {

class NumberRule {
public:
    // What a typed text is to the column.
    enum class Verdict {
        Taken,
        NotANumber,  // letters, an exponent, a second mark, nothing at all
        Negative,    // below zero where the column holds nothing below zero
        Decimals,    // more decimals than the column keeps
        OutOfRange,  // a number past the column's range
    };
    struct Reading {
        Verdict verdict = Verdict::NotANumber;
        double value = 0;
    };

    // Nothing said: any number, any decimals.
    NumberRule() = default;
    // A column whose value cannot be below zero (a count, a rate, a price), up to the largest value.
    static NumberRule notNegative(int decimals, double highest);
    // A column where a value below zero means something (a service's price: money paid out), from minus
    // the largest value to the largest value.
    static NumberRule signedValue(int decimals, double highest);
    // A column whose meaning bounds it on both sides (a count of pieces from 1, a year, a time-out): none
    // below the least, none past the largest.
    static NumberRule within(int decimals, double lowest, double highest);
    // The range and decimals the column's storage holds, nothing said of what the column means.
    static NumberRule unsaid(int decimals, double lowest, double highest);

    double lowest() const { return lowest_; }
    double highest() const { return highest_; }
    // The decimals kept; -1 for any.
    int decimals() const { return decimals_; }
    bool said() const { return said_; }
    bool negativeAllowed() const { return lowest_ < 0; }

    // The text as the column reads it: a number written with "," or "." as its decimal mark, blanks or the
    // thousands separator between its digits and a sign in front, within the range and the decimals.
    Reading read(const QString& typed) const;
    // "0.00 .. 21474836.47": the range in the column's decimals; empty for a range without bounds.
    QString rangeWords() const;

private:
    NumberRule(int decimals, double lowest, double highest, bool said)
        : lowest_(lowest), highest_(highest), decimals_(decimals), said_(said) {}

    double lowest_ = -std::numeric_limits<double>::infinity();
    double highest_ = std::numeric_limits<double>::infinity();
    int decimals_ = -1;
    bool said_ = false;
};

// The number a typed text stands for, as every editor reads it: blanks and the thousands separator between
// the digits go, "," and "." both mark the decimals, a sign may lead; letters (an exponent too), a second
// mark or a sign inside make it none. An empty text stands for none.
bool readTypedNumber(const QString& text, double& value);
// The decimals written after the text's last decimal mark; -1 without one.
qsizetype decimalsWritten(const QString& text);

}  // namespace data
