#include "Resultscalculatorunit.h"

#include <cmath>

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_ZvitLines.h"

namespace TolvZvit {

using core::DateTime;
using core::Variant;

namespace {

// The pledge type codes of the per-type keys (GOLD_SUM .. ELSE_SUM, GOLD_NUM .. ELSE_NUM), in key order.
const char* const kTypeCodes[7] = {"GOLD", "TECH", "AUTO", "HOUS", "PAPE", "RIGH", "ELSE"};

AccrualTotals& accrualTotals() {
    static AccrualTotals source;
    return source;
}

qint64 readInt(const Variant& v) {
    return v.isEmpty() ? 0 : v.toInt64();
}

double readDouble(const Variant& v) {
    return v.isEmpty() ? 0.0 : v.toDouble();
}

// The code condition of the per-type aggregates, the code bound as a parameter.
QString codeCondition(const QString& code) {
    return code.isEmpty() ? QString() : QStringLiteral(" and dt.code = :code");
}

}  // namespace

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

ResultsCalulator::ResultsCalulator()
    : reads_(udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnly)),
      contracts_(std::make_unique<fb::Query>(reads_.get())),
      operations_(std::make_unique<fb::Query>(reads_.get())),
      sales_(std::make_unique<fb::Query>(reads_.get())) {
    reads_->setDefaultAction(fb::TransactionAction::Rollback);
}

ResultsCalulator::~ResultsCalulator() {
    contracts_.reset();
    operations_.reset();
    sales_.reset();
    reads_.reset();
}

void ResultsCalulator::setAccrualTotals(AccrualTotals source) {
    accrualTotals() = std::move(source);
}

qint64 ResultsCalulator::result(const QString& key) const {
    const auto it = results_.find(key);
    return it == results_.end() ? 0 : it->second;
}

void ResultsCalulator::setPeriodParams(fb::Query& q) const {
    q.setParam(QStringLiteral("beginDate"), Variant(begin_));
    q.setParam(QStringLiteral("endDate"), Variant(end_));
}

qint64 ResultsCalulator::sumRows(fb::Query& q, const QString& column) {
    qint64 total = 0;
    for (q.first(); !q.eof(); q.next()) total += readInt(q.fieldByName(column).value());
    return total;
}

qint64 ResultsCalulator::getContractsSum(const QString& code, bool count) {
    fb::Query& q = *contracts_;
    q.close();
    q.setSql(QStringLiteral("select SUM(pd.deposit_sum) as CONT_SUM, "
                            "COUNT(pd.deposit_sum) as CONT_COUNT, dt.code "
                            "from penalty_contracts pc "
                            "left join penalty_deposits pd on pd.contract_id = pc.contract_id "
                            "left join deposit_types dt on dt.id = pd.deposit_type "
                            "where pc.contract_date >= :beginDate and pc.contract_date <= :endDate") +
             codeCondition(code) + QStringLiteral(" group by dt.code "));
    setPeriodParams(q);
    if (!code.isEmpty()) q.setParam(QStringLiteral("code"), Variant(code));
    q.open();
    return sumRows(q, count ? QStringLiteral("CONT_COUNT") : QStringLiteral("CONT_SUM"));
}

qint64 ResultsCalulator::getOperationsSum(const QString& code, SumKind kind) {
    fb::Query& q = *operations_;
    q.close();
    q.setSql(
        QStringLiteral("select SUM(po.op_sum) AS BASE_SUM, SUM(po.op_perc_sum) AS PERC_SUM, "
                       "SUM(po.op_storage_sum) AS STOR_SUM, "
                       "SUM(po.op_penalty_sum) AS PENALTY_SUM, dt.code "
                       "from penalty_operations po "
                       "left join penalty_deposits pd on pd.contract_id = po.deposit_id "
                       "left join penalty_contracts pc on pc.contract_id = pd.contract_id "
                       "left join deposit_types dt on dt.id = pd.deposit_type "
                       "where po.op_date >= :beginDate and po.op_date <= :endDate") +
        (kind == skIncrease ? QStringLiteral(" and po.op_sum < 0") : QStringLiteral(" and po.op_sum >= 0")) +
        codeCondition(code) + QStringLiteral(" group by dt.code "));
    setPeriodParams(q);
    if (!code.isEmpty()) q.setParam(QStringLiteral("code"), Variant(code));
    q.open();
    switch (kind) {
        case skIncrease:
            // Loan increases are stored as negative operation sums.
            return -sumRows(q, QStringLiteral("BASE_SUM"));
        case skBase:
            return sumRows(q, QStringLiteral("BASE_SUM"));
        case skPerc:
            return sumRows(q, QStringLiteral("PERC_SUM"));
        case skPenalty:
            return sumRows(q, QStringLiteral("PENALTY_SUM"));
        case skStorage:
            return sumRows(q, QStringLiteral("STOR_SUM"));
        case skMoneyBack:
            break;
    }
    return 0;
}

qint64 ResultsCalulator::getSalesSum(SumKind kind) {
    fb::Query& q = *sales_;
    q.close();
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
    switch (kind) {
        case skBase:
            return sumRows(q, QStringLiteral("BASE_SUM"));
        case skPerc:
            return sumRows(q, QStringLiteral("PERC_SUM"));
        case skPenalty:
            return sumRows(q, QStringLiteral("PENALTY_SUM"));
        case skMoneyBack:
            return sumRows(q, QStringLiteral("MONEY_BACK_SUM"));
        case skStorage:
            return sumRows(q, QStringLiteral("STOR_SUM"));
        case skIncrease:
            break;
    }
    return 0;
}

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

qint64 ResultsCalulator::getSalesTotal() {
    return periodValue(
        QStringLiteral("select SUM(s.sale_sum) "
                       "from SALES s "
                       "left join PENALTY_CONTRACTS pc on pc.contract_id = s.contract_id "
                       "where pc.contract_close >= :beginDate and pc.contract_close <= :endDate"),
        QStringLiteral("SUM"));
}

qint64 ResultsCalulator::getSalesCount() {
    return periodValue(
        QStringLiteral("select COUNT(s.CONTRACT_ID) AS SALES_COUNT "
                       "from SALES s "
                       "left join PENALTY_CONTRACTS pc on pc.contract_id = s.contract_id "
                       "where pc.contract_close >= :beginDate and pc.contract_close <= :endDate"),
        QStringLiteral("SALES_COUNT"));
}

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
        q->close();
        q->setSql(sql);
        setPeriodParams(*q);
        q->open();
        if (q->eof()) continue;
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
    return source(utl::DateUtl::DateInterval(begin_, end_), 0, reads_.get());
}

void ResultsCalulator::calc(DateTime begin, DateTime end) {
    begin_ = begin;
    end_ = end;
    const auto [accruedPerc, accruedPenalty] = getAccruals();
    const QString all;
    auto set = [this](const char* key, qint64 value) { results_[QLatin1String(key)] = value; };

    set("TOTAL_SUM", getContractsSum(all, false) + getOperationsSum(all, skIncrease));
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
    set("MONEY_BACK_SUM", getSalesSum(skMoneyBack));
    set("CALCULATED_PENALTY_SUM", accruedPenalty);
    set("SALES_PROFIT", getSalesTotal());
    set("STORAGE_PROFIT", getOperationsSum(all, skStorage) + getSalesSum(skStorage));
    set("VALUATION_PROFIT", getServicesSum(QStringLiteral("VALUATION")));
    set("INSURE_PROFIT", getServicesSum(QStringLiteral("INSURE")));
    set("TOTAL_NUM", getContractsSum(all, true));
    for (int i = 0; i < 7; ++i) set(kKeys[23 + i], getContractsSum(QLatin1String(kTypeCodes[i]), true));
    set("SALED_NUM", getSalesCount());
    set("PERC_RATE_MEAN", static_cast<qint64>(std::trunc(getMeanRate())));
}

ZvitResultsValues ResultsCalulator::getResults() const {
    ZvitResultsValues v;
    v.clear();
    // Each line from the key the catalogue names; the rate in hundredths of a percent.
    for (const ZvitLine& line : zvitResultsLines()) {
        if (!line.calcKey) continue;
        const qint64 value = result(QLatin1String(line.calcKey));
        if (line.unit == ZvitUnit::Percent)
            v.bp120_03 = static_cast<float>(static_cast<double>(value) * 0.01);
        else
            v.line(line.name()) = value;
    }
    return v;
}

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
    return static_cast<double>(static_cast<qint64>(std::trunc(mean))) * 0.01;
}

}  // namespace TolvZvit
