#pragma once
// What a contract earned within a period, for the accrual books, acts and parcels: interest, storage fee
// and penalty accrued day by day, with the accruals of a contract past its term and grace period held
// back until the client pays again; and the cache an act or a parcel keeps of the accrued debts it asks.

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "kv_DateUtl.h"
#include "platform/core/DateTime.h"
#include "u_PercCalc.h"

namespace fb {
class Transaction;
}

namespace TolvLogic {

class TPenaltyContractInfo;
class OpItem;

class AccrualsCalcer {
public:
    // The figures of one contract; money in hundredths.
    struct Accruals {
        int depositSum = 0;  // the largest principal met; for a sold contract the principal at the sale
        int accrualDaysStor = 0;
        int accrualDaysPerc = 0;
        int accrualDaysPenalty = 0;
        // Sums of many days (and of many contracts, in a period's totals) in 64 bits: they outgrow 32.
        qint64 accrualStorSum = 0;
        qint64 accrualPercSum = 0;
        qint64 accrualPenaltySum = 0;
        qint64 accrualSum = 0;
        core::DateTime payDate;      // zero when none
        core::DateTime accrualDate;  // the last day taken into the period
        bool isSaled = false;

        // The larger principal, the other numbers summed, the dates and the flag of the left side.
        Accruals operator+(const Accruals& other) const;
        Accruals& operator+=(const Accruals& other) { return *this = *this + other; }
        friend bool operator==(const Accruals&, const Accruals&) = default;
    };

    static Accruals calcAccruals(const TPenaltyContractInfo& contract,
                                 const utl::DateUtl::DateInterval& period, bool ignoreState);
    // The day the sale is measured from: the closing day of a closed contract, else the last term expiry
    // of the run, else (a pledge sold before its term ran out) the closing day.
    static core::DateTime calcLastRefinDate(const TPenaltyContractInfo& contract,
                                            const std::vector<OpItem>& items, bool ignoreState);
    // The last day the engine has to run for the figures.
    static core::DateTime calcTermEnd(const TPenaltyContractInfo& contract, bool ignoreState);
    // The figures taken from the items of a run from the contract date to the term end as the run makes
    // them, the opening item aside: the run need keep none of them and may stop once past the period.
    class Scan : public ItemSink {
    public:
        Scan(const DebtTerms& terms, const utl::DateUtl::DateInterval& period, bool ignoreState);
        bool take(const OpItem& item) override;
        // debtAt gives the contract's cached debt on a day, saleSum its sale's sum (asked only for a
        // sold contract).
        Accruals finish(const std::function<DebtSums(int day)>& debtAt, const std::function<int()>& saleSum);

    private:
        const DebtTerms& terms_;
        int p0_;
        int p1_;
        bool ignoreState_;
        Accruals total_;
        Accruals pending_;
        qint64 prevStorage_ = 0;
        qint64 prevPerc_ = 0;
        qint64 prevPenalty_ = 0;
        bool opening_ = true;
        bool grace_ = false;
        int expiry_ = 0;  // the day the term ran out, while grace_
        bool past_ = false;
        std::optional<int> lastExpiry_;
    };
    // The first day from which the run must snapshot every day for the figures of the period: the day
    // before it, or before the last operation ahead of it when an operation in it may release the
    // accruals held back since. The days before it may be stepped over (RunRequest::exactFrom).
    static int scExactFrom(const std::vector<OpRow>& rows, int contractDate,
                           const utl::DateUtl::DateInterval& period);
    // The figures over a run from the contract date to the term end read beforehand, as Scan takes them.
    static Accruals scAccrualsOf(const DebtTerms& terms, const std::vector<OpItem>& items,
                                 const utl::DateUtl::DateInterval& period, bool ignoreState,
                                 const std::function<DebtSums(int day)>& debtAt,
                                 const std::function<int()>& saleSum);
    // calcTermEnd over the day of the contract's last operation (nullopt: none).
    static int scTermEndOf(const DebtTerms& terms, std::optional<int> lastOpDay, bool ignoreState);
    // calcLastRefinDate over the terms.
    static int scLastRefinDayOf(const DebtTerms& terms, const std::vector<OpItem>& items, bool ignoreState);
    // The same from the day of the last item marked as the term's end (nullopt: none).
    static int scLastRefinDayOf(const DebtTerms& terms, std::optional<int> lastExpiry, bool ignoreState);
    // The accruals from the contract date to the date as a debt: principal, interest, penalty, storage fee.
    static DebtSums scGetAccruedDebt(int contractId, core::DateTime date, bool ignoreState);
};

// The accrued debts one act or parcel asks while it is built, each (contract, date) computed once.
class AccrualsCacher {
public:
    struct DebtCacheIdent {
        int contractId = -1;
        core::DateTime date;
        friend auto operator<=>(const DebtCacheIdent&, const DebtCacheIdent&) = default;
    };

    struct DebtCacheData {
        int base = 0;
        int perc = 0;
        int penalty = 0;
        int storage = 0;
        int debtDays = -1;
        int overdueDays = -1;  // the contract's own overdue count on the date
        friend bool operator==(const DebtCacheData&, const DebtCacheData&) = default;
    };

    // Without a cacher the debt is computed every time. The contract is read in the transaction, or in
    // transactions of its own without one.
    static DebtCacheData scGetDebt(AccrualsCacher* cacher, core::DateTime date, int contractId,
                                   fb::Transaction* transaction = nullptr);
    // The share of one pledged item: its credit, and the other sums in proportion to it.
    static DebtCacheData scGetDebtSubj(AccrualsCacher* cacher, core::DateTime date, int contractId,
                                       int itemId);

    // Splits the debt over items of these credits, in their order: each but the last takes its credit
    // as principal and the other sums in proportion to it, rounded once half to even; the last takes
    // what remains, so the shares add up to the debt. A debt without principal goes wholly to the last.
    static std::vector<DebtCacheData> scSplitDebt(const DebtCacheData& debt, const std::vector<int>& credits);

    std::size_t size() const { return cache_.size(); }
    // Takes the debt as the contract's at the date: later asks get it without computing (figures
    // known beforehand, as an act's stored shares).
    void put(int contractId, core::DateTime date, const DebtCacheData& debt) {
        cache_[{contractId, date}] = debt;
    }
    // Forgets the contract's debts: the next asks compute them again (a payment may have come since).
    void forget(int contractId) {
        std::erase_if(cache_,
                      [contractId](const auto& entry) { return entry.first.contractId == contractId; });
    }

private:
    std::map<DebtCacheIdent, DebtCacheData> cache_;
};

}  // namespace TolvLogic
