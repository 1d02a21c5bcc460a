#pragma once
// The day-by-day arithmetic of the debt calculation, apart from the database: the terms it reads, the
// operation rows it applies, the three accrual kinds, the history items and the run that replays a
// contract day by day. The reads and the checkpoint writes live in u_PercCalc.

#include <QString>
#include <QtGlobal>
#include <climits>
#include <utility>
#include <vector>

namespace TolvLogic {

class PercCalcState;
class OpItem;

// The deposit terms and contract columns the calculation reads, as plain numbers (days since
// 30.12.1899 for dates; flags set when not 0).
struct DebtTerms {
    int contractId = -1;
    QString contractNum;  // as the contract list shows it, for the messages
    int contractDate = 0;
    int state = 0;
    bool hasClose = false;
    int closeDate = 0;
    int filialId = 0;
    int depositSum = 0;
    int penaltyDays = 0;
    int depositPerc = 0;
    int penaltyPerc = 0;
    int dollarPrice = 0;
    int subjectPrice = 0;
    bool isCalcPercWithPenalty = false;
    int exceedDays = 0;
    bool isPrivInExceed = false;
    int isPenalFromRetSum = 0;  // only 1 charges the penalty on the return sum
    int minAccrualDays = 0;
    int storageType = 0;
    int storageVal = 0;
    bool isStorageStartWPen = false;
    int storageMinDays = 0;
    bool isUsdExchange = false;
    bool isMakeExchangeByIncrease = false;

    // An indexed contract of no branch reads the dollar rates of the current branch, which may change:
    // a rest stored after one of its operations could hold another branch's rates, so its runs neither
    // take nor store one.
    bool ratesOfCurrentBranch() const { return isUsdExchange && filialId == 0; }
};

// What the dollar indexation looks up: the contract's payment dates (OP_SUM >= 0) in ascending order
// and the branch's rates (day, rate) in ascending order of day.
struct DollarRates {
    std::vector<int> paymentDates;
    std::vector<std::pair<int, double>> rates;

    // The first payment on or after the day, else the day itself.
    int rateDay(int day) const;
    // The day's own rate, else the latest earlier one, else 1.0.
    double rateInForce(int day) const;
    // The last day up to which, from the day on, the rate looked up stays the one of the day (INT_MAX:
    // to the end of time).
    int steadyUntil(int day) const;
};

// The daily interest rate in percent per day, indexed to the dollar when the contract is. A term of 0
// gives 0 (no interest); a dollar price of 0 leaves the rate unindexed. rates may be null for a
// contract without indexation.
long double dayRate(const DebtTerms& terms, const DollarRates* rates, int day);

// One PENALTY_OPERATIONS row as the run applies it.
struct OpRow {
    int opId = -1;
    int date = 0;
    int sum = 0;
    int storageSum = 0;
    int percSum = 0;
    int penaltySum = 0;
    int nonCalcDays = 0;
    bool hasRest = false;  // OP_REST_BASE is not NULL: the row holds a checkpoint
    int restBase = 0;
    int restPerc = 0;
    int restStorage = 0;
    int restPenalty = 0;
    friend bool operator==(const OpRow&, const OpRow&) = default;
};

// The first day the rows mark as not counted by their non-calculated days (INT_MAX: none).
int firstMarkedDay(const std::vector<OpRow>::const_iterator& begin,
                   const std::vector<OpRow>::const_iterator& end);

// Writes the checkpoint of the row the run has just applied.
class CheckpointSink {
public:
    virtual ~CheckpointSink() = default;
    virtual void updateOperationDebt(std::size_t row, const OpItem& currDebt) = 0;
};

// One accrued amount of one kind inside an OpItem.
class AccrualItem {
public:
    virtual ~AccrualItem() = default;
    // Rate of the kind in percent per day.
    virtual long double getRate() const = 0;
    virtual int getMinDays() const = 0;
    virtual qint64 getMinSum() const = 0;
    // The amount owed after the counted days.
    virtual qint64 calcSum() const = 0;

    void pay(qint64 amount);
    int daysToMin() const;
    void accrue();
    qint64 getFullTermSum() const;
    // The same at a given daily rate.
    qint64 fullTermSumAt(long double rate) const;
    bool isTermExceeded() const;

    // Sums in hundredths, kept in 64 bits: a large loan left unpaid for years passes 32.
    qint64 sum = 0;
    qint64 paid = 0;
    int chargedDays = 0;
    qint64 carried = 0;

protected:
    AccrualItem(PercCalcState* state, OpItem* parent) : state_(state), parent_(parent) {}
    AccrualItem(const AccrualItem&) = default;
    AccrualItem& operator=(const AccrualItem&) = default;
    PercCalcState& state() const;
    const OpItem& parent() const;

private:
    friend class OpItem;
    PercCalcState* state_;
    OpItem* parent_;
};

class AccrualPerc : public AccrualItem {
public:
    using AccrualItem::AccrualItem;
    long double getRate() const override;
    int getMinDays() const override;
    qint64 getMinSum() const override;
    qint64 calcSum() const override;

    // The interest owed after the days at the daily rate, before and after rounding to a hundredth.
    long double amountAt(int days, long double rate) const;
    qint64 sumAt(int days, long double rate) const;
};

class AccrualStore : public AccrualItem {
public:
    using AccrualItem::AccrualItem;
    long double getRate() const override;
    int getMinDays() const override;
    qint64 getMinSum() const override;
    qint64 calcSum() const override;
};

class AccrualPenalty : public AccrualItem {
public:
    using AccrualItem::AccrualItem;
    long double getRate() const override;
    int getMinDays() const override { return 0; }
    qint64 getMinSum() const override { return 0; }
    qint64 calcSum() const override;
};

// One step of the history: a day snapshot or an operation snapshot.
class OpItem {
public:
    // An item whose accrual members belong to the run state (which may be null), reset.
    explicit OpItem(PercCalcState* state = nullptr);
    OpItem(const OpItem& other);
    OpItem& operator=(const OpItem& other);

    // All numbers 0, date 0, opId -1, flags false.
    void clear();
    // The run is over: its state is gone, and so is the accrual members' access to it.
    void detach();

    int dayCounter = 0;
    int date = 0;
    int opId = -1;
    bool termExpired = false;
    bool graceOver = false;
    int base = 0;
    int increase = 0;
    int returned = 0;
    AccrualPerc perc;
    AccrualStore storage;
    AccrualPenalty penalty;

private:
    void adopt(PercCalcState* state);
};

// Takes the items of a run one by one as the run makes them, so that a run need not keep them all.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    // The item is the run's own until the call returns. False: the run may stop, nothing more is needed.
    virtual bool take(const OpItem& item) = 0;
};

// Days overdue from the items of a run (-1 when undetermined). Only the items after the last operation
// count: a run from a checkpoint holds no others, and every operation starts the counters afresh.
int debtDaysOf(const DebtTerms& terms, const std::vector<OpItem>& items);

// The run of one calculation: what is asked, the effective interval and the counters.
struct RunRequest {
    int from = 0;  // first day whose snapshots are kept
    int to = 0;
    int begin = 0;  // effective interval
    int end = 0;
    int tailDays = 0;
    int boundingOpId = -1;  // -1: no bounding operation
    bool hasBoundingDate = false;
    int boundingDate = 0;
    bool onlyEvents = false;
    // The days on which nothing but the counters changes are stepped over at once, without their
    // snapshots: for a run that wants its operations, term expiries, ends of grace and last day only.
    bool skipAhead = false;
    bool startAtCheckpoint = false;
    // The first day marked by the non-calculated days of an operation dated after the end, which the
    // run does not see (INT_MAX: none).
    int unseenMarksFrom = INT_MAX;
    // The days before this one are stepped over as skipAhead steps them; from this day on every day
    // makes its snapshot, equal to the one of a run day by day (INT_MIN: none stepped over).
    int exactFrom = INT_MIN;
    friend bool operator==(const RunRequest&, const RunRequest&) = default;
};

// The working state of one run over the operations of the effective interval (ordered by date and id).
class PercCalcState {
public:
    PercCalcState(const DebtTerms& terms, const DollarRates* rates, const std::vector<OpRow>& rows,
                  const RunRequest& request, CheckpointSink* sink);
    PercCalcState(const PercCalcState&) = delete;
    PercCalcState& operator=(const PercCalcState&) = delete;

    // Replays the interval, replacing the items; they are detached from this state on return.
    void run(std::vector<OpItem>& items);
    // The same items handed to the sink as they are made, until it wants no more.
    void run(ItemSink& sink);

    // The day's accrual step on the current item.
    void accrueDay();

    const DebtTerms& terms() const { return terms_; }
    int curDate() const { return curDate_; }
    int percDays() const { return percDays_; }
    int penaltyDays() const { return penaltyDays_; }
    bool restsLoaded() const { return restsLoaded_; }
    // The daily interest rate of a day, remembered for the last day asked.
    long double dayRateOn(int day);
    OpItem& current() { return current_; }

private:
    void buildCalendar();
    bool counted(int day) const;
    void countDay();
    void applyOperations();
    // Hands the current item to the sink; false once the sink wants no more.
    bool deliver();
    bool rowsReachBounding() const;
    // The first day from which the rests after an operation are this run's own: its days are counted
    // otherwise than in a run over all the contract's operations with no end of its own (the tail of
    // the end, the end's day, an operation left out). Such rests are neither stored as the operation's
    // checkpoint nor taken from it, so that a checkpoint is the same whichever run wrote it.
    int ownRestsFrom() const;
    // Steps over the quiet days from the current one, to the last of them.
    void skipQuietDays();
    // The first day from the current one that has an operation or ends a stretch of the run.
    int nextEventDay() const;
    // The first day in [from, until) on which the term runs out, else until; from is the current day.
    int firstExpiry(int from, int until);
    // The last day on which the daily interest rate is still the day's (INT_MAX: it never changes).
    int rateSteadyUntil(int day) const;

    const DebtTerms& terms_;
    const DollarRates* rates_;
    const std::vector<OpRow>& rows_;
    RunRequest request_;
    CheckpointSink* sink_;
    OpItem current_;
    int begin_;
    int end_;
    int curDate_;
    int dayCounter_ = 0;
    int percDays_ = 0;
    int penaltyDays_ = 0;
    int graceDays_ = 0;
    std::size_t cursor_ = 0;
    ItemSink* items_ = nullptr;
    bool stopped_ = false;
    bool restsLoaded_ = false;
    int ownRestsFrom_ = INT_MAX;
    int tailDays_;
    int lastOpDate_ = 0;
    int calendarBegin_ = 0;
    std::vector<char> calendar_;
    int rateDay_ = 0;
    bool rateKnown_ = false;
    long double rate_ = 0;
};

namespace percmath {
// x held as a double and rounded to a whole number, halves to the even neighbour.
double roundEven(long double x);
// roundEven taken as a 64-bit whole number.
qint64 truncRound(long double x);
// The figure fits the 32-bit number it is stored and shown in.
bool fitsStored(qint64 value);
// A figure of the contract as the 32-bit number it is stored and shown in; one past that range fails
// with an error naming the contract by its number instead of wrapping.
int storedFigure(qint64 value, const DebtTerms& terms);
}  // namespace percmath

}  // namespace TolvLogic
