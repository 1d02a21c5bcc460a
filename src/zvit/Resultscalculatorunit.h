#pragma once
// The results statement of a report period computed from the database: loans issued by pledge type,
// what came back from payments and sales, service fees, counts, the accruals of the period and the
// weighted mean annual rate. Reads the whole database (every branch) in one read-only transaction;
// figures are 64-bit hundredths.

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "kv_DateUtl.h"
#include "platform/core/DateTime.h"
#include "u_zvit.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace TolvZvit {

// The interest and penalty accrued within the period (hundredths) over every contract of the branch
// (0: all branches), read in the calculator's transaction. The operational reports install theirs at
// start-up: they sit above this layer.
using AccrualTotals = std::function<std::pair<qint64, qint64>(const utl::DateUtl::DateInterval&, int branchId,
                                                              fb::Transaction* reads)>;

class ResultsCalulator {
public:
    // The sum kinds shared by the operations and sales aggregates.
    enum SumKind { skIncrease = 0, skBase = 1, skPerc = 2, skPenalty = 3, skMoneyBack = 4, skStorage = 5 };

    // The 32 keys in the order calc sets them.
    static const char* const kKeys[32];

    ResultsCalulator();
    virtual ~ResultsCalulator();
    ResultsCalulator(const ResultsCalulator&) = delete;
    ResultsCalulator& operator=(const ResultsCalulator&) = delete;

    // Stores the period (both days included) and sets every key. Database errors pass on; the keys set
    // before the failing one keep their new values.
    void calc(core::DateTime begin, core::DateTime end);
    ZvitResultsValues getResults() const;
    // The weighted mean annual rate of the period in percent (two decimals, truncated); the stored
    // period and the keys stay as they were.
    double calcMeanRate(core::DateTime begin, core::DateTime end);

    // The key's value; 0 for a key calc has not set.
    qint64 result(const QString& key) const;
    const std::map<QString, qint64>& results() const { return results_; }

    static void setAccrualTotals(AccrualTotals source);
    // Totals that read in a transaction of their own.
    template <class Source>
    requires std::is_invocable_r_v < std::pair<qint64, qint64>, Source,
    const utl::DateUtl::DateInterval&, int > static void setAccrualTotals(Source source) {
        setAccrualTotals(AccrualTotals(
            [source = std::move(source)](const utl::DateUtl::DateInterval& period, int branchId,
                                         fb::Transaction*) { return source(period, branchId); }));
    }

    // The aggregates over the stored period. An empty code means all pledge types. The operations' money
    // back is what closings paid back out of a credit larger than their debt.
    qint64 getContractsSum(const QString& code, bool count);
    qint64 getOperationsSum(const QString& code, SumKind kind);
    qint64 getSalesSum(SumKind kind);
    qint64 getServicesSum(const QString& code);
    qint64 getSubjectPriceSum();
    qint64 getSalesTotal();
    qint64 getSalesCount();
    // Hundredths of a percent; 0 for a period with nothing lent (no weight).
    double getMeanRate();
    std::pair<qint64, qint64> getAccruals();

private:
    void setPeriodParams(fb::Query& q) const;
    // One value of a statement over the period; 0 when it gives no row.
    qint64 periodValue(const QString& sql, const QString& column) const;
    qint64 closingsMoneyBack(const QString& code) const;
    // Sums the column over every row of the member query, after it was opened.
    static qint64 sumRows(fb::Query& q, const QString& column);

    // One row of an aggregate by pledge type: sums in the aggregate's column order.
    struct Grouped {
        bool codeNull = true;
        QString code;
        bool increases = false;
        std::array<qint64, 4> sums{};
        // The row counts for the code (empty: for every type).
        bool matches(const QString& code) const;
    };
    using Period = std::pair<core::DateTime, core::DateTime>;
    // The aggregates by type and kind come from one statement each per period, whatever key asks.
    const std::vector<Grouped>& contractRows();
    const std::vector<Grouped>& operationRows();

    std::map<QString, qint64> results_;
    core::DateTime begin_;
    core::DateTime end_;
    // Every statement reads in it, one snapshot for all the figures; it writes nothing and rolls back
    // when the calculator goes.
    std::unique_ptr<fb::Transaction> reads_;
    std::unique_ptr<fb::Query> contracts_;
    std::unique_ptr<fb::Query> operations_;
    std::unique_ptr<fb::Query> sales_;
    std::optional<std::pair<Period, std::vector<Grouped>>> contractRows_;
    std::optional<std::pair<Period, std::vector<Grouped>>> operationRows_;
    std::optional<std::pair<Period, std::map<SumKind, qint64>>> salesRow_;
};

}  // namespace TolvZvit
