#include "u_NumberColumns.h"

#include <limits>

#include "kv_Money100.h"
#include "platform/data/Dataset.h"

namespace TolvLogic::NumberColumns {

namespace {

using data::NumberRule;

// Money and rates are kept in 32-bit hundredths, the dollar rate in 32-bit ten-thousandths, days and counts
// as 32-bit whole numbers.
const double kMostWhole = std::numeric_limits<qint32>::max();

NumberRule amount() {
    return NumberRule::notNegative(2, Money100::kMaxHundredths);
}

// Days, counts of pieces, numbers and counters: whole, none below zero.
NumberRule whole() {
    return NumberRule::notNegative(0, kMostWhole);
}

// A branch's counter holds the next number to give: its top leaves room for it.
NumberRule counter() {
    return NumberRule::notNegative(0, kMostWhole - 1);
}

// Money that came in at all: a sale's sum.
NumberRule paidAmount() {
    return NumberRule::within(2, 0.01, Money100::kMaxHundredths);
}

// Pieces that are there at all: an act counts the pieces it takes from a pledge, one at least.
NumberRule pieces() {
    return NumberRule::within(0, 1, kMostWhole);
}

// Weights in grams, to a hundredth of a gram.
NumberRule weight() {
    return NumberRule::notNegative(2, 1e7);
}

struct Column {
    const char* tables;  // blank-separated
    const char* column;
    NumberRule (*rule)();
};

const Column kColumns[] = {
    // A contract's terms and the tariff scales that fill them in: rates in percent, the storage value a
    // sum or a percent a day, the days of minimum accrual and of storage.
    {"PENALTY_DEPOSITS AUTO_PERC_SUM AUTO_PERC_DAYS", "MIN_ACCRUAL_DAYS", whole},
    {"PENALTY_DEPOSITS AUTO_PERC_SUM AUTO_PERC_DAYS", "STORAGE_VAL", amount},
    {"PENALTY_DEPOSITS AUTO_PERC_SUM AUTO_PERC_DAYS", "PENALTY_PERC", amount},
    {"PENALTY_DEPOSITS", "STORAGE_MIN_DAYS", whole},
    {"PENALTY_DEPOSITS", "DEPOSIT_PERC", amount},
    {"PENALTY_DEPOSITS", "PENALTY_DAYS", whole},
    {"PENALTY_DEPOSITS", "EXCEED_DAYS", whole},
    {"PENALTY_DEPOSITS", "DEPOSIT_SUM", amount},
    {"PENALTY_DEPOSITS", "SUBJECT_PRICE", amount},
    {"PENALTY_DEPOSITS", "STORAGE_SUM", amount},
    {"PENALTY_DEPOSITS", "DOLLAR_PRICE",
     [] { return NumberRule::notNegative(4, Money100::kMaxTenThousandths); }},
    {"AUTO_PERC_SUM AUTO_PERC_DAYS", "PERC", amount},
    {"AUTO_PERC_SUM AUTO_PERC_DAYS", "MIN_STORAGE_DAYS", whole},
    {"AUTO_PERC_SUM", "SUM_FROM", amount},
    {"AUTO_PERC_DAYS", "DAYS", whole},
    {"AUTO_PERC_DAYS", "CREDIT_PERC", amount},
    // The precious metals' prices per gram.
    {"GOLD_TARIF SUBJECTS_GOLD ACT_SUBJ_GOLD", "PRICE_PER_GRAM", amount},
    {"GOLD_TARIF SUBJECTS_GOLD", "DEPOSIT_PER_GRAM", amount},
    // A pledged item: its pieces, its valuation and credit, a gold item's weights in grams.
    {"DEPOSIT_SUBJECTS SUBJECTS", "ITEMS_COUNT", whole},
    {"SUBJECTS", "PRICE", amount},
    {"SUBJECTS", "DEPOSIT_SUM", amount},
    {"SUBJECTS_GOLD ACT_SUBJ_GOLD", "WEIGHT", weight},
    {"SUBJECTS_GOLD ACT_SUBJ_GOLD", "WEIGHT_GEM", weight},
    // A forfeited item in an act: its valuation and the principal it owed (its charges are the contract's
    // debt, below zero where paid ahead), and a gold item's pieces.
    {"ACT_SUBJ", "TO_SALE_SUM", amount},
    {"ACT_SUBJ", "DEB_SUM", amount},
    {"ACT_SUBJ_GOLD", "QUANTITY", pieces},
    // A branch's number and the counters its documents are numbered from.
    {"DIR_FILIAL", "NUMBER", whole},
    {"DIR_FILIAL", "ORDER_NUM_AUTOINC", counter},
    {"DIR_FILIAL", "WNT_RECEIPT_NUM_AUTOINC", counter},
    {"DIR_FILIAL", "WNT_EXPENSE_NUM_AUTOINC", counter},
    {"DIR_FILIAL", "REG_RECEIPT_NUM_AUTOINC", counter},
    {"DIR_FILIAL", "REG_EXPENSE_NUM_AUTOINC", counter},
    {"DIR_FILIAL", "ACT_AUTOINC", counter},
    // A sale's sum; an automatic order's shares of the money it holds, the sale's proceeds included.
    {"SALES", "SALE_SUM", paidAmount},
    {"WARRANTES", "CREDIT_SUM", amount},
    {"WARRANTES", "PERC_SUM", amount},
    {"WARRANTES", "PENALTY", amount},
    {"WARRANTES", "STORAGE_SUM", amount},
    {"WARRANTES", "REAL_SUM", amount},
    // A service's price: below zero it is money paid out.
    {"ADD_SERVICES", "PRICE", [] { return NumberRule::signedValue(2, Money100::kMaxHundredths); }},
    // A service type's article on fiscal receipts: a register's -1 is the day marker's.
    {"DIR_ADD_SERVICES", "ARTICLE_NUM", whole},
};

const Column* find(const QString& table, const QString& column) {
    for (const Column& c : kColumns) {
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) != 0) continue;
        const QStringList tables = QString::fromLatin1(c.tables).split(u' ');
        if (tables.contains(table, Qt::CaseInsensitive)) return &c;
    }
    return nullptr;
}

}  // namespace

data::NumberRule of(const QString& table, const QString& column) {
    const Column* c = find(table, column);
    return c ? c->rule() : NumberRule();
}

void sayFor(data::Dataset& dataset, const QString& table) {
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        data::Field* field = dataset.field(i);
        if (!field->isNumeric()) continue;
        if (const Column* c = find(table, field->fieldName())) field->setNumberRule(c->rule());
    }
}

}  // namespace TolvLogic::NumberColumns
