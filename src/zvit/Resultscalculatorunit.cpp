/*
 * Computes the 32 figures of the results report for a period and hands them out by key or as a
 * filled ZvitResultsValues. calc stores the period in begin_ and end_, which the query methods
 * read, then combines contract, operation, sale, service and accrual sums into results_;
 * getResults maps those keys to report lines. The queries share one read-only snapshot
 * transaction, so the figures agree with each other while others change the data. Grouped rows are
 * kept for the last period read, so one query serves many keys. setAccrualTotals must install its
 * source before calc runs.
 */
#include "Resultscalculatorunit.h"

#include <cmath>

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_PercCalc.h"
#include "u_ZvitLines.h"

namespace TolvZvit {

using core::DateTime;
using core::Variant;

namespace {

// The pledge type codes of the per-type keys (GOLD_SUM .. ELSE_SUM, GOLD_NUM .. ELSE_NUM), in key order.
const char* const kTypeCodes[7] = {"GOLD", "TECH", "AUTO", "HOUS", "PAPE", "RIGH", "ELSE"};

// One source serves all calculators of the process. Being a function-local static, it is created
// on first use, so setAccrualTotals does not depend on the initialisation order of other units.
AccrualTotals& accrualTotals() {
    static AccrualTotals source;
    return source;
}

// SUM over no rows gives null in SQL, and the report wants 0 for it.
qint64 readInt(const Variant& v) {
    return v.isEmpty() ? 0 : v.toInt64();
}

double readDouble(const Variant& v) {
    return v.isEmpty() ? 0.0 : v.toDouble();
}

}  // namespace

// The order is part of the contract with calc, which addresses the per-type keys by position:
// entries 1 to 7 are the sums and 23 to 29 the counts, both in the order of kTypeCodes. Inserting
// a key before or between them means changing those offsets.
const char* const ResultsCalulator::kKeys[32] = {"TOTAL_SUM",
                                                 "GOLD_SUM",
                                                 "TECH_SUM",
                                                 "AUTO_SUM",
                                                 "HOUS_SUM",
                                                 "PAPE_SUM",
                                                 "RIGH_SUM",
                                                 "ELSE_SUM",
                                                 "SUBJECT_PRICE_SUM",
                                                 "INCOME_BASE_SUM",
                                                 "INCOME_SALE_BASE_SUM",
                                                 "CALCULATED_PERC_SUM",
                                                 "INCOME_PERC_SUM",
                                                 "INCOME_SALE_PERC_SUM",
                                                 "INCOME_PENALTY_SUM",
                                                 "INCOME_SALE_PENALTY_SUM",
                                                 "MONEY_BACK_SUM",
                                                 "CALCULATED_PENALTY_SUM",
                                                 "SALES_PROFIT",
                                                 "STORAGE_PROFIT",
                                                 "VALUATION_PROFIT",
                                                 "INSURE_PROFIT",
                                                 "TOTAL_NUM",
                                                 "GOLD_NUM",
                                                 "TECH_NUM",
                                                 "AUTO_NUM",
                                                 "HOUS_NUM",
                                                 "PAPE_NUM",
                                                 "RIGH_NUM",
                                                 "ELSE_NUM",
                                                 "SALED_NUM",
                                                 "PERC_RATE_MEAN"};

// The three member queries are kept for the statements whose rows are cached; the other methods
// create a query of their own on the same transaction.
ResultsCalulator::ResultsCalulator()
    : reads_(udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnlySnapshot)),
      contracts_(std::make_unique<fb::Query>(reads_.get())),
      operations_(std::make_unique<fb::Query>(reads_.get())),
      sales_(std::make_unique<fb::Query>(reads_.get())) {
    // There is nothing to commit in a read-only transaction, so ending it by rollback loses
    // nothing.
    reads_->setDefaultAction(fb::TransactionAction::Rollback);
}

// The queries hold a raw pointer to the transaction, so they are released before it.
ResultsCalulator::~ResultsCalulator() {
    contracts_.reset();
    operations_.reset();
    sales_.reset();
    reads_.reset();
}

// Replaces the source for every calculator, including those already created, because getAccruals
// looks it up at each call.
void ResultsCalulator::setAccrualTotals(AccrualTotals source) {
    accrualTotals() = std::move(source);
}

// A key that was never calculated reads as 0, so a misspelt key cannot be told from a true zero.
qint64 ResultsCalulator::result(const QString& key) const {
    const auto it = results_.find(key);
    return it == results_.end() ? 0 : it->second;
}

// Works only for statements that name their parameters beginDate and endDate. Those statements
// compare with >= and <=, so both ends belong to the period.
void ResultsCalulator::setPeriodParams(fb::Query& q) const {
    q.setParam(QStringLiteral("beginDate"), Variant(begin_));
    q.setParam(QStringLiteral("endDate"), Variant(end_));
}

// Starting with first() lets the same open query be summed again for another column, as
// getSalesSum does five times in a row.
qint64 ResultsCalulator::sumRows(fb::Query& q, const QString& column) {
    qint64 total = 0;
    for (q.first(); !q.eof(); q.next()) total += readInt(q.fieldByName(column).value());
    return total;
}

namespace {

// A pledge type's code as the database compares it: trailing blanks do not count.
QString comparedCode(QString code) {
    while (code.endsWith(u' ')) code.chop(1);
    return code;
}

}  // namespace

// An empty code stands for all types and also takes rows without a pledge type. A given code never
// matches a null one. Only the argument is trimmed here, because the stored code was trimmed when
// its row was built: "GOLD  " matches a row holding "GOLD".
bool ResultsCalulator::Grouped::matches(const QString& code) const {
    return code.isEmpty() || (!codeNull && this->code == comparedCode(code));
}

// The contracts made in the period by pledge type, read once for every key of them.
const std::vector<ResultsCalulator::Grouped>& ResultsCalulator::contractRows() {
    // The cache holds one period only. Asking for another replaces it, and asking for the same one
    // again runs no query.
    if (contractRows_ && contractRows_->first == std::pair(begin_, end_)) return contractRows_->second;
    fb::Query& q = *contracts_;
    q.close();
    // The left joins keep contracts without a pledge or a known type; they fall into the group
    // with a null code. COUNT(pd.deposit_sum) counts pledge rows that have a sum, so a contract
    // without a pledge adds 0 to the count.
    q.setSql(
        QStringLiteral("select SUM(pd.deposit_sum) as CONT_SUM, "
                       "COUNT(pd.deposit_sum) as CONT_COUNT, dt.code "
                       "from penalty_contracts pc "
                       "left join penalty_deposits pd on pd.contract_id = pc.contract_id "
                       "left join deposit_types dt on dt.id = pd.deposit_type "
                       "where pc.contract_date >= :beginDate and pc.contract_date <= :endDate "
                       "group by dt.code "));
    setPeriodParams(q);
    q.open();
    std::vector<Grouped> rows;
    for (q.first(); !q.eof(); q.next()) {
        const data::Field& code = q.fieldByName(QStringLiteral("CODE"));
        // Slot 0 holds the sum and slot 1 the count, as getContractsSum expects. The increases
        // flag and the last two slots have no meaning for contracts.
        rows.push_back({code.isNull(),
                        comparedCode(code.asString()),
                        false,
                        {readInt(q.fieldByName(QStringLiteral("CONT_SUM")).value()),
                         readInt(q.fieldByName(QStringLiteral("CONT_COUNT")).value()), 0, 0}});
    }
    // emplace destroys the rows of the former period, so a reference returned earlier must not be
    // used after a call for a new period.
    contractRows_.emplace(std::pair(begin_, end_), std::move(rows));
    return contractRows_->second;
}

// With rows GOLD {5000, 2} and TECH {3000, 1}, the code "GOLD" gives 5000 or, when counting, 2,
// while an empty code gives 8000 or 3.
qint64 ResultsCalulator::getContractsSum(const QString& code, bool count) {
    qint64 total = 0;
    for (const Grouped& row : contractRows())
        if (row.matches(code)) total += row.sums[count ? 1 : 0];
    return total;
}

// The operations of the period by pledge type, loan increases apart, read once for every key of them.
const std::vector<ResultsCalulator::Grouped>& ResultsCalulator::operationRows() {
    if (operationRows_ && operationRows_->first == std::pair(begin_, end_)) return operationRows_->second;
    fb::Query& q = *operations_;
    q.close();
    // The 6 in the group clause is the position of INCREASES in the select list, so adding or
    // moving a column before it changes the grouping. A type can therefore come back as two rows,
    // one for increases and one for the rest; an operation with a null op_sum lands among the
    // rest.
    q.setSql(
        QStringLiteral("select SUM(po.op_sum) AS BASE_SUM, SUM(po.op_perc_sum) AS PERC_SUM, "
                       "SUM(po.op_storage_sum) AS STOR_SUM, "
                       "SUM(po.op_penalty_sum) AS PENALTY_SUM, dt.code, "
                       "iif(po.op_sum < 0, 1, 0) as INCREASES "
                       "from penalty_operations po "
                       "left join penalty_deposits pd on pd.contract_id = po.deposit_id "
                       "left join deposit_types dt on dt.id = pd.deposit_type "
                       "where po.op_date >= :beginDate and po.op_date <= :endDate "
                       "group by dt.code, 6 "));
    setPeriodParams(q);
    q.open();
    std::vector<Grouped> rows;
    for (q.first(); !q.eof(); q.next()) {
        const data::Field& code = q.fieldByName(QStringLiteral("CODE"));
        auto sum = [&q](const char* column) { return readInt(q.fieldByName(QLatin1String(column)).value()); };
        // The slots run base, interest, penalty, storage, which differs from the order of the
        // select list. getOperationsSum picks them by these numbers, so both places must change
        // together.
        rows.push_back({code.isNull(),
                        comparedCode(code.asString()),
                        q.fieldByName(QStringLiteral("INCREASES")).asInteger() == 1,
                        {sum("BASE_SUM"), sum("PERC_SUM"), sum("PENALTY_SUM"), sum("STOR_SUM")}});
    }
    operationRows_.emplace(std::pair(begin_, end_), std::move(rows));
    return operationRows_->second;
}

qint64 ResultsCalulator::getOperationsSum(const QString& code, SumKind kind) {
    // Loan increases are stored as negative operation sums; every other operation repays.
    const bool increases = kind == skIncrease;
    int column = 0;
    // Increases and repayments share slot 0 and are told apart by the row flag tested in the loop
    // below, not by the column.
    switch (kind) {
        case skIncrease:
        case skBase:
            column = 0;
            break;
        case skPerc:
            column = 1;
            break;
        case skPenalty:
            column = 2;
            break;
        case skStorage:
            column = 3;
            break;
        case skMoneyBack:
            // Grouped sums cannot answer this: a credit of -500 in one closing and a payment of
            // 800 in another would merge into 300 and hide the credit. The operations are
            // therefore read one by one.
            return closingsMoneyBack(code);
    }
    qint64 total = 0;
    for (const Grouped& row : operationRows())
        if (row.increases == increases && row.matches(code)) total += row.sums[column];
    // The sign is turned for increases, so stored sums of -30000 and -20000 come out as 50000
    // lent.
    return increases ? -total : total;
}

qint64 ResultsCalulator::closingsMoneyBack(const QString& code) const {
    // Only a closing whose parts go below zero counted a credit; each pays back what its own split says.
    fb::Query q(reads_.get());
    // A null part fails its own comparison in the where clause, yet the row still qualifies
    // through another negative part; coalesce then turns the null into 0 for the split.
    q.setSql(
        QStringLiteral("select po.op_sum, coalesce(po.op_perc_sum, 0) as op_perc_sum, "
                       "coalesce(po.op_storage_sum, 0) as op_storage_sum, "
                       "coalesce(po.op_penalty_sum, 0) as op_penalty_sum, dt.code "
                       "from penalty_operations po "
                       "left join penalty_deposits pd on pd.contract_id = po.deposit_id "
                       "left join deposit_types dt on dt.id = pd.deposit_type "
                       "where po.op_date >= :beginDate and po.op_date <= :endDate and po.op_sum >= 0 "
                       "and (po.op_perc_sum < 0 or po.op_storage_sum < 0 or po.op_penalty_sum < 0)"));
    setPeriodParams(q);
    q.open();
    qint64 total = 0;
    // There is no first() here, so the loop relies on open() leaving the query on its first row.
    for (; !q.eof(); q.next()) {
        const data::Field& type = q.fieldByName(QStringLiteral("CODE"));
        // The type filter reuses Grouped::matches, which keeps blank and null codes treated as in
        // the cached sums; the fields not named keep their defaults.
        const Grouped row{.codeNull = type.isNull(), .code = comparedCode(type.asString())};
        if (!row.matches(code)) continue;
        auto part = [&q](const char* column) {
            // The parts are narrowed to int for moneyBackOf, so a single operation's part must fit
            // that range; the total is added up in 64 bits.
            return static_cast<int>(readInt(q.fieldByName(QLatin1String(column)).value()));
        };
        total += TolvLogic::moneyBackOf({.base = part("OP_SUM"),
                                         .perc = part("OP_PERC_SUM"),
                                         .penalty = part("OP_PENALTY_SUM"),
                                         .storage = part("OP_STORAGE_SUM")});
    }
    return total;
}

qint64 ResultsCalulator::getSalesSum(SumKind kind) {
    if (!salesRow_ || salesRow_->first != std::pair(begin_, end_)) {
        fb::Query& q = *sales_;
        q.close();
        // A sale counts in the period in which its contract was closed. The condition on pc also
        // drops sales without a matching contract, despite the left join.
        q.setSql(
            QStringLiteral("select SUM(s.sale_sum) AS SALE_SUM, SUM(s.base_sum) AS BASE_SUM, "
                           "SUM(s.perc_sum) AS PERC_SUM, SUM(s.penalty_sum) AS PENALTY_SUM, "
                           "SUM(s.STORAGE_SUM) as STOR_SUM, "
                           "SUM(s.money_back_sum) AS MONEY_BACK_SUM "
                           "from SALES s "
                           "left join PENALTY_CONTRACTS pc on pc.contract_id = s.contract_id "
                           "where pc.contract_close >= :beginDate and pc.contract_close <= :endDate"));
        setPeriodParams(q);
        q.open();
        std::map<SumKind, qint64> sums;
        const std::pair<SumKind, const char*> columns[] = {{skBase, "BASE_SUM"},
                                                           {skPerc, "PERC_SUM"},
                                                           {skPenalty, "PENALTY_SUM"},
                                                           {skMoneyBack, "MONEY_BACK_SUM"},
                                                           {skStorage, "STOR_SUM"}};
        // The statement has no grouping and returns one row, so each pass of sumRows reads one
        // value, with null taken as 0.
        for (const auto& [k, column] : columns) sums[k] = sumRows(q, QLatin1String(column));
        salesRow_.emplace(std::pair(begin_, end_), std::move(sums));
    }
    const auto found = salesRow_->second.find(kind);
    // skIncrease has no sales column and therefore gives 0.
    return found == salesRow_->second.end() ? 0 : found->second;
}

// The parameters have other names than in the remaining statements, so setPeriodParams cannot be
// used here. BETWEEN includes both ends, which matches the >= and <= used elsewhere.
qint64 ResultsCalulator::getServicesSum(const QString& code) {
    std::unique_ptr<fb::Query> q = std::make_unique<fb::Query>(reads_.get());
    q->setSql(
        QStringLiteral("select sum(PRICE) as V_SUM "
                       "from   ADD_SERVICES A "
                       "left join DIR_ADD_SERVICES D on D.ID=A.ID_SERVICE "
                       "where "
                       "D.CODE=:code "
                       "and   A.DATA between :START_DATE and :END_DATE"));
    q->setParam(QStringLiteral("code"), Variant(code));
    q->setParam(QStringLiteral("START_DATE"), Variant(begin_));
    q->setParam(QStringLiteral("END_DATE"), Variant(end_));
    q->open();
    return q->eof() ? 0 : readInt(q->fieldByName(QStringLiteral("V_SUM")).value());
}

// Reads one value from a single-row statement; a missing row and a null value both give 0. The
// statement must use the parameter names that setPeriodParams sets.
qint64 ResultsCalulator::periodValue(const QString& sql, const QString& column) const {
    std::unique_ptr<fb::Query> q = std::make_unique<fb::Query>(reads_.get());
    q->setSql(sql);
    setPeriodParams(*q);
    q->open();
    return q->eof() ? 0 : readInt(q->fieldByName(column).value());
}

qint64 ResultsCalulator::getSubjectPriceSum() {
    return periodValue(
        QStringLiteral("select SUM(pd.subject_price) AS SUBJ_SUM "
                       "from penalty_contracts pc "
                       "left join penalty_deposits pd on pd.contract_id = pc.contract_id "
                       "where pc.contract_date >= :beginDate and pc.contract_date <= :endDate"),
        QStringLiteral("SUBJ_SUM"));
}

// The aggregate has no alias, so Firebird names the column SUM, and that is the name read. Giving
// it an alias means changing the column argument too.
qint64 ResultsCalulator::getSalesTotal() {
    return periodValue(
        QStringLiteral("select SUM(s.sale_sum) "
                       "from SALES s "
                       "left join PENALTY_CONTRACTS pc on pc.contract_id = s.contract_id "
                       "where pc.contract_close >= :beginDate and pc.contract_close <= :endDate"),
        QStringLiteral("SUM"));
}

// The closing date of the contract places a sale in the period, as in getSalesSum and
// getSalesTotal, so the count and the sums cover the same sales.
qint64 ResultsCalulator::getSalesCount() {
    return periodValue(
        QStringLiteral("select COUNT(s.CONTRACT_ID) AS SALES_COUNT "
                       "from SALES s "
                       "left join PENALTY_CONTRACTS pc on pc.contract_id = s.contract_id "
                       "where pc.contract_close >= :beginDate and pc.contract_close <= :endDate"),
        QStringLiteral("SALES_COUNT"));
}

// Averages the yearly rates weighted by the amounts lent, over new contracts and then loan
// increases. For example, DEPOSIT_PERC 50 for 1 day gives 18250, and 700 for 30 days gives 8516
// after the integer division. With deposit_sum 100000 and 300000 the weights are 1000 and 3000, so
// the mean is 43798000 / 4000 = 10949.5.
double ResultsCalulator::getMeanRate() {
    // The server evaluates the rates in its column types: DEPOSIT_PERC * 365 / PENALTY_DAYS is an
    // integer division, and the amounts are divided by 100.0 at scale 1. The figures depend on that.
    const QString statements[2] = {
        QStringLiteral("select "
                       "SUM ( "
                       "(pd.DEPOSIT_PERC * 365/PD.PENALTY_DAYS) * "
                       "(pd.deposit_sum/100.0) "
                       ") as SUM1, "
                       "SUM ( "
                       "pd.deposit_sum/100.0 "
                       ") as SUM2 "
                       "from penalty_contracts pc "
                       "left join penalty_deposits pd on pd.contract_id = pc.contract_id "
                       "where "
                       "pc.contract_date >= :beginDate and pc.contract_date <= :endDate"),
        QStringLiteral("select "
                       "SUM ( "
                       "(pd.DEPOSIT_PERC * 365/PD.PENALTY_DAYS) * "
                       "(-po.op_sum/100.0) "
                       ") as SUM1, "
                       "SUM ( "
                       "-po.op_sum/100.0 "
                       ") as SUM2 "
                       "from penalty_operations po "
                       "left join penalty_deposits pd on pd.contract_id = po.deposit_id "
                       "where "
                       "po.op_date >= :beginDate and po.op_date <= :endDate "
                       "and po.op_sum < 0")};
    std::unique_ptr<fb::Query> q = std::make_unique<fb::Query>(reads_.get());
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (const QString& sql : statements) {
        // One query object runs both statements in turn, so it is closed before its text is
        // replaced.
        q->close();
        q->setSql(sql);
        setPeriodParams(*q);
        q->open();
        if (q->eof()) continue;
        // Both halves are added before the division, so increases weigh by their amount; averaging
        // two finished means would not do that. A statement without matching rows yields nulls,
        // which add 0.
        sum1 += readDouble(q->fieldByName(QStringLiteral("SUM1")).value());
        sum2 += readDouble(q->fieldByName(QStringLiteral("SUM2")).value());
    }
    // Nothing lent in the period: no weight, no mean.
    return sum2 == 0.0 ? 0.0 : sum1 / sum2;
}

std::pair<qint64, qint64> ResultsCalulator::getAccruals() {
    const AccrualTotals& source = accrualTotals();
    if (!source)
        throw core::Exception(
            QStringLiteral("ResultsCalulator::getAccruals() - the accrual totals of the operational reports "
                           "are not installed"));
    // The calculator's own transaction is passed along so that the accruals can be read from the
    // same snapshot as the other figures.
    return source(utl::DateUtl::DateInterval(begin_, end_), 0, reads_.get());
}

void ResultsCalulator::calc(DateTime begin, DateTime end) {
    // The period must be set before anything else, because the helpers take it from these members
    // and the row caches compare against it.
    begin_ = begin;
    end_ = end;
    // Running this first means that a missing accrual source raises before results_ is touched,
    // and the figures of an earlier calc stay as they were.
    const auto [accruedPerc, accruedPenalty] = getAccruals();
    // The empty string selects all pledge types in Grouped::matches, so TOTAL_SUM also includes
    // amounts without a type and can exceed the sum of the seven type keys.
    const QString all;
    auto set = [this](const char* key, qint64 value) { results_[QLatin1String(key)] = value; };

    set("TOTAL_SUM", getContractsSum(all, false) + getOperationsSum(all, skIncrease));
    // What was lent for a type is its new contracts plus its increases: i = 0 pairs GOLD with
    // kKeys[1], GOLD_SUM, and i = 6 pairs ELSE with kKeys[7], ELSE_SUM.
    for (int i = 0; i < 7; ++i) {
        const QString code = QLatin1String(kTypeCodes[i]);
        set(kKeys[1 + i], getContractsSum(code, false) + getOperationsSum(code, skIncrease));
    }
    set("SUBJECT_PRICE_SUM", getSubjectPriceSum());
    set("INCOME_BASE_SUM", getOperationsSum(all, skBase) + getSalesSum(skBase));
    set("INCOME_SALE_BASE_SUM", getSalesSum(skBase));
    set("CALCULATED_PERC_SUM", accruedPerc);
    set("INCOME_PERC_SUM", getOperationsSum(all, skPerc) + getSalesSum(skPerc));
    set("INCOME_SALE_PERC_SUM", getSalesSum(skPerc));
    set("INCOME_PENALTY_SUM", getOperationsSum(all, skPenalty) + getSalesSum(skPenalty));
    set("INCOME_SALE_PENALTY_SUM", getSalesSum(skPenalty));
    // Money back to the client: a sale's excess over the debt and a closing's credit over it alike.
    set("MONEY_BACK_SUM", getSalesSum(skMoneyBack) + getOperationsSum(all, skMoneyBack));
    set("CALCULATED_PENALTY_SUM", accruedPenalty);
    set("SALES_PROFIT", getSalesTotal());
    set("STORAGE_PROFIT", getOperationsSum(all, skStorage) + getSalesSum(skStorage));
    set("VALUATION_PROFIT", getServicesSum(QStringLiteral("VALUATION")));
    set("INSURE_PROFIT", getServicesSum(QStringLiteral("INSURE")));
    set("TOTAL_NUM", getContractsSum(all, true));
    // The counts start at kKeys[23], so i = 1 fills TECH_NUM at 24. Increases are left out because
    // they add money to an existing contract, not a new one.
    for (int i = 0; i < 7; ++i) set(kKeys[23 + i], getContractsSum(QLatin1String(kTypeCodes[i]), true));
    set("SALED_NUM", getSalesCount());
    set("PERC_RATE_MEAN", static_cast<qint64>(std::trunc(getMeanRate())));
}

// Reads only what calc left in results_ and runs no query. Before the first calc every key reads
// as 0.
ZvitResultsValues ResultsCalulator::getResults() const {
    ZvitResultsValues v;
    v.clear();
    // Each line from the key the catalogue names; the rate in hundredths of a percent.
    for (const ZvitLine& line : zvitResultsLines()) {
        // A line without a key is not calculated here and keeps the value that clear() gave it.
        if (!line.calcKey) continue;
        const qint64 value = result(QLatin1String(line.calcKey));
        // Every percent line goes to the one field bp120_03, so the catalogue can carry only one
        // calculated line of that unit. A stored 10949 becomes 109.49.
        if (line.unit == ZvitUnit::Percent)
            v.bp120_03 = static_cast<float>(static_cast<double>(value) * 0.01);
        else
            v.line(line.name()) = value;
    }
    return v;
}

// Lends the period members to getMeanRate and puts them back on success and on failure alike, so
// the period and results of an earlier calc survive. The row caches are not involved.
double ResultsCalulator::calcMeanRate(DateTime begin, DateTime end) {
    const DateTime keptBegin = begin_;
    const DateTime keptEnd = end_;
    begin_ = begin;
    end_ = end;
    double mean = 0.0;
    try {
        mean = getMeanRate();
    } catch (...) {
        begin_ = keptBegin;
        end_ = keptEnd;
        throw;
    }
    begin_ = keptBegin;
    end_ = keptEnd;
    // The mean is cut to a whole number before scaling, so that it equals the figure from calc and
    // getResults: 10949.5 becomes 10949 and then 109.49, not 109.495.
    return static_cast<double>(static_cast<qint64>(std::trunc(mean))) * 0.01;
}

}  // namespace TolvZvit
