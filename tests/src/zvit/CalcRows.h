/*
 * Writes test rows straight into the tables by SQL, so no program unit checks or derives a value
 * on the way. The id that newContract returns is what ties operations and sales to their contract,
 * so the contract comes first; services stand apart from contracts. Nothing here deletes rows: a
 * second call of first2010Quarter in the same database adds the whole set again under new ids.
 */
#pragma once
// The loans, payments, sales and services the results calculator reads, as the tests make them, and
// the first quarter of 2010 that the calculator's tests and the results statement's share.

#include <QString>
#include <optional>

#include "ZvitRows.h"

namespace zvittest {

using core::DateTime;

// Callers fill these structs with designated initialisers, which C++ accepts only in declaration
// order, so moving a field breaks them.
struct Contract {
    DateTime date;
    std::optional<QString> type;  // the pledge type code; none: no type
    qint64 deposit = 0;
    qint64 subjectPrice = 0;
    int depositPerc = 100;
    int penaltyDays = 30;
    // Left empty, CONTRACT_CLOSE is stored as NULL.
    std::optional<DateTime> closed;
};

// One contract is two rows under the same CONTRACT_ID, so the id is drawn first and given to both
// inserts.
inline int newContract(const Contract& c) {
    const int id = udb::genId(QStringLiteral("GEN_CONTRACTS_ID"));
    udb::execSql(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_CLOSE) "
                       "values (%1, %2, %3)")
            .arg(id)
            .arg(udb::var2DbVar(c.date), c.closed ? udb::var2DbVar(*c.closed) : QStringLiteral("NULL")));
    // The code is looked up inside the insert; one absent from DEPOSIT_TYPES yields NULL, the same
    // as giving no type.
    const QString type =
        c.type ? QStringLiteral("(select ID from DEPOSIT_TYPES where CODE = %1)").arg(udb::var2DbVar(*c.type))
               : QStringLiteral("NULL");
    udb::execSql(
        QStringLiteral("insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, "
                       "SUBJECT_PRICE, DEPOSIT_TYPE) values (%1, %2, %3, %4, %5, %6)")
            .arg(id)
            .arg(c.deposit)
            .arg(c.penaltyDays)
            .arg(c.depositPerc)
            .arg(c.subjectPrice)
            .arg(type));
    return id;
}

struct Operation {
    DateTime date;
    qint64 sum = 0;  // negative: a loan increase
    qint64 perc = 0;
    qint64 penalty = 0;
    qint64 storage = 0;
};

// DEPOSIT_ID takes the contract's id. The deposit row is not touched, so DEPOSIT_SUM keeps the
// original loan after an increase or a repayment.
inline void newOperation(int contract, const Operation& o) {
    udb::execSql(
        QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                       "OP_PENALTY_SUM, OP_STORAGE_SUM, OP_DATE) values (gen_id(GEN_OPERATIONS_ID, 1), "
                       "%1, %2, %3, %4, %5, %6)")
            .arg(contract)
            .arg(o.sum)
            .arg(o.perc)
            .arg(o.penalty)
            .arg(o.storage)
            .arg(udb::var2DbVar(o.date)));
}

// Holds no date: the sale's day is given through the contract's closed field.
struct Sale {
    qint64 sale = 0;
    qint64 base = 0;
    qint64 perc = 0;
    qint64 penalty = 0;
    qint64 storage = 0;
    qint64 moneyBack = 0;
};

// The parts are stored as given, with no check that they add up to the sale sum, and the contract
// is not closed here.
inline void newSale(int contract, const Sale& s) {
    udb::execSql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, BASE_SUM, PERC_SUM, PENALTY_SUM, "
                                "STORAGE_SUM, MONEY_BACK_SUM) values (%1, %2, %3, %4, %5, %6, %7)")
                     .arg(contract)
                     .arg(s.sale)
                     .arg(s.base)
                     .arg(s.perc)
                     .arg(s.penalty)
                     .arg(s.storage)
                     .arg(s.moneyBack));
}

// The code must exist in DIR_ADD_SERVICES, since its ID is what the row stores.
inline void newService(const QString& code, DateTime date, qint64 price) {
    const int service =
        scalar(QStringLiteral("select ID from DIR_ADD_SERVICES where CODE = %1").arg(udb::var2DbVar(code)))
            .toInt();
    udb::execSql(
        QStringLiteral("insert into ADD_SERVICES (ID_SERVICE, ID_OBJ, DATA, PRICE) values (%1, -1, %2, %3)")
            .arg(service)
            .arg(udb::var2DbVar(date))
            .arg(price));
}

// The first quarter of 2010: two contracts of the quarter, one after it, one sold in it, services.
inline void first2010Quarter() {
    // Opened on the quarter's first day, to cover the lower bound.
    const int c1 = newContract({.date = day(1, 1, 2010),
                                .type = QStringLiteral("GOLD"),
                                .deposit = 100000,
                                .subjectPrice = 150000,
                                .depositPerc = 100,
                                .penaltyDays = 30});
    // Raises the debt from 100000 to 120000; the 30000 paid in March then brings it to 90000.
    newOperation(c1, {.date = day(15, 2, 2010), .sum = -20000});
    newOperation(c1, {.date = day(10, 3, 2010), .sum = 30000, .perc = 1500, .penalty = 200, .storage = 300});
    // Opened on the quarter's last day, to cover the upper bound.
    newContract({.date = day(31, 3, 2010),
                 .type = QStringLiteral("TECH"),
                 .deposit = 50000,
                 .subjectPrice = 60000,
                 .depositPerc = 200,
                 .penaltyDays = 7});
    newContract(
        {.date = day(1, 4, 2010), .type = QStringLiteral("GOLD"), .deposit = 70000, .subjectPrice = 80000});
    // Opened before the quarter but closed inside it, so its loan falls outside the period while
    // its sale falls within.
    const int c4 = newContract({.date = day(1, 12, 2009),
                                .type = QStringLiteral("AUTO"),
                                .deposit = 50000,
                                .subjectPrice = 90000,
                                .closed = day(20, 3, 2010)});
    // The money back is what the sale leaves over the debt: 80000 - 50000 - 5000 - 1000 - 2000 =
    // 22000.
    newSale(
        c4,
        {.sale = 80000, .base = 50000, .perc = 5000, .penalty = 1000, .storage = 2000, .moneyBack = 22000});
    newService(QStringLiteral("VALUATION"), day(1, 1, 2010), 1000);
    // One day past the quarter, so its 700 must stay out of the sums.
    newService(QStringLiteral("INSURE"), day(1, 4, 2010), 700);
}

}  // namespace zvittest
