#pragma once
// A busy office made up day by day, the same for the same seed: every day new contracts (most of the
// current branch, some of a second, imported branch), the visits of earlier clients (interest paid,
// part of the loan repaid, the loan increased, the pledge redeemed), pledges put on sale and sold,
// and a weekly act of the forfeited gold. Used to measure the program at the scale of a real office.

#include <QDate>
#include <QString>
#include <functional>

namespace busyoffice {

// Raised whenever the same options would make a different database, so that kept copies are made anew.
constexpr int kVersion = 5;

struct Options {
    int days = 365;                   // days of work, from start on
    int contractsPerDay = 137;        // new contracts a day, both branches together
    quint64 seed = 1;                 // the same seed makes the same office
    QDate start = QDate(2025, 1, 1);  // the first day of work
    QString dbDir;                    // the schema, seed and upgrade scripts (the repository's db/)
};

// What was written.
struct Counts {
    int contracts = 0;
    int operations = 0;
    int toSale = 0;
    int sales = 0;
    int closed = 0;
    int acts = 0;
    int actItems = 0;
    int clients = 0;
};

// Creates the database file (it must not exist yet) from the scripts and fills it: one transaction
// per day, with forced writes off while it is written and on when it is done, as an installation
// keeps them. progress (when given) hears of each finished day. Raises core::Exception on failure
// and removes the half-made file.
Counts generate(const QString& path, const Options& options,
                const std::function<void(const QDate& day, const Counts& sofar)>& progress = {});

}  // namespace busyoffice
