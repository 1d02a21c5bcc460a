#pragma once
// The debt calculation of a contract on a date and its process-wide cache of computed debts. The
// calculation reads the contract, its operations and the stored checkpoints, replays the days with the
// arithmetic of u_PercCalcCore and writes the rests after each operation back as checkpoints; every
// stored change of a contract or of its operations drops the contract's cached debts through scClearCache.

#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "kv_DateUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "u_PercCalcCore.h"

namespace TolvLogic {

class TPenaltyContractInfo;
class TPenaltyOperationInfo;
class TToSaleInfo;

// The debt on a date: principal, interest, penalty and storage fee in hundredths, and days overdue.
struct DebtSums {
    int base = 0;
    int perc = 0;
    int penalty = 0;
    int storage = 0;
    int debtDays = -1;  // -1 when undetermined

    void clear() { *this = DebtSums(); }
    int getTotal() const { return base + perc + penalty + storage; }
    // What a sale of the pledge has to cover, by the "DEFAULTS" settings read at every call.
    int getSaleSum() const;
    friend bool operator==(const DebtSums&, const DebtSums&) = default;
};

// An operation's parts as the money that came in, for its cash orders and its fiscal receipt. A charge
// below zero is a credit the closing of a contract counts (interest, penalty or storage paid ahead,
// which later accruals would have filled): no money comes for it, so it comes off the parts paid in,
// the principal first, then storage, interest and penalty. Every part is 0 or more and they add up to
// the operation's total when that is 0 or more. A loan increase (principal below zero) is as it is.
DebtSums paidInParts(const DebtSums& parts);
// The charges below zero of an operation's parts, as the positive amount the operation counted.
int creditCounted(const DebtSums& parts);
// What a closing whose credit is larger than the rest of the debt pays back to the client: the parts'
// total below zero, as a positive amount; 0 for any other operation (a loan increase included).
qint64 moneyBackOf(const DebtSums& parts);
// The words for a charge paid ahead that an operation or a sale counted ("зачтена переплата процентов"),
// by the keys summary (of a summary order, %1 the credits), perc, penalty and storage, and for the excess
// a closing pays back, moneyBack (to be paid) and paidBack: the cash orders, the documents, the lists and
// the reports say it alike. partOf and partBack tell a summary order's part of one closing's credit. The
// server judges a cashier's order by the same words (AGENT_CREDIT_WORDS, db/rules/045_orders.sql).
extern const kvtr::Texts creditTexts;
// "зачтена переплата процентов 700.00" for each charge below zero of the parts, joined by "; ", in the
// interface language (or in the language given: 1 Russian, 2 Ukrainian); empty when there is none.
QString creditCountedWords(const DebtSums& parts, int language = 0);
// The credit text of the key in the interface language (0) or in the language given.
QString creditText(const char* key, int language = 0);

// What an operation's stored parts moved as money, for every list and report that prints them: the
// parts paid in (none below zero, adding up to what came in), the credit counted and what the closing
// pays back. The stored parts stay as stored; only what is shown of them is this.
struct OperationMoney {
    // How the excess a closing's credit leaves is told: to be paid back (the closing's own papers) or paid
    // back (the lists and reports of what was done).
    enum class BackWords { ToPayBack, PaidBack };

    explicit OperationMoney(const DebtSums& parts);

    DebtSums parts;  // as stored
    DebtSums paidIn;
    int credit = 0;
    qint64 moneyBack = 0;

    // "зачтена переплата процентов 671.50; излишек переплаты возвращён клиенту 571.50": the credit in the
    // words of the orders and what of it went back; empty when the parts counted no credit.
    QString note(BackWords words, int language = 0) const;
};

// The columns of PENALTY_OPERATIONS a run applies, bound to an open selection's fields once (the
// selection names them as the table does); readOpRow decodes the current row.
class OpRowColumns {
public:
    explicit OpRowColumns(const data::Dataset& selection);
    OpRow readOpRow() const;
    // OP_SUM is NULL: the row is no payment for the dollar indexation's rate days.
    bool sumIsNull() const { return sum_.isNull(); }

private:
    const data::Field& id_;
    const data::Field& date_;
    const data::Field& sum_;
    const data::Field& storage_;
    const data::Field& perc_;
    const data::Field& penalty_;
    const data::Field& nonCalc_;
    const data::Field& restBase_;
    const data::Field& restPerc_;
    const data::Field& restStorage_;
    const data::Field& restPenalty_;
};

// The operations of a contract read for a run (or for the last one but one), all fetched at once, on a
// query with a transaction of its own; the checkpoints of a run are written in that transaction, which
// commits when the selection is released.
class PercCalcOperations : public CheckpointSink {
public:
    // Both read on the connection's lookup transaction, so a calculation that stores nothing costs no
    // transaction of its own.
    // The operations dated between the two days, both included; the later ones only tell the first day
    // their non-calculated days mark (unseenMarksFrom).
    PercCalcOperations(int depositId, core::DateTime from, core::DateTime to);
    // All operations of the deposit but the excepted one (-1: none excepted).
    PercCalcOperations(int depositId, int exceptId);
    ~PercCalcOperations() override;
    PercCalcOperations(const PercCalcOperations&) = delete;
    PercCalcOperations& operator=(const PercCalcOperations&) = delete;

    int getLastOpId() const;
    // The last row's OP_DATE; the zero date without rows.
    core::DateTime getLastOpDate() const;
    bool isEof() const { return rows_.empty(); }
    bool isLastRestNotNull() const { return !rows_.empty() && rows_.back().hasRest; }
    const std::vector<OpRow>& rows() const { return rows_; }
    // The first day marked by an operation dated after the selection's end (INT_MAX: none).
    int unseenMarksFrom() const { return unseenMarksFrom_; }

    // Stores the rests of the item as the checkpoint of the row; on a cashier's connection (AGENTROLE)
    // it stores nothing. Another workstation holding the row only costs the shortcut; a row that is gone
    // raises "exception.DB".
    void updateOperationDebt(std::size_t row, const OpItem& currDebt) override;

    // The latest OP_DATE of the deposit's operations but the excepted one (-1: none excepted), as the
    // last row of the second constructor has it; the zero date without rows.
    static core::DateTime scLastOpDate(int depositId, int exceptId);

    // Drops the checkpoints of a contract (-1: of all contracts) and its cached debts; in the given
    // transaction without committing it, or in one of its own that commits.
    static void scClearOperationDebts(int depositId, fb::Transaction* transaction = nullptr);

    // The checkpoints go into the caller's transaction, to commit with it, instead of one of their own.
    void writeIn(fb::Transaction* transaction) { given_ = transaction; }

private:
    // Reads the rows, those dated after the last day (INT_MAX: none) only for their marks.
    void read(fb::Query& query, int lastDay = INT_MAX);

    // Takes the checkpoints, made at the first one; released while active it commits (or rolls back
    // while an exception unwinds).
    std::unique_ptr<fb::Transaction> writer_;
    fb::Transaction* given_ = nullptr;
    int depositId_;
    std::vector<OpRow> rows_;
    int unseenMarksFrom_ = INT_MAX;
};

// The put-on-sale row of a contract as the run plan reads it.
struct ToSaleRow {
    int date = 0;
    int nonCalcDays = 0;
};

class PercCalc {
public:
    // Where a run puts the checkpoints it finds missing: in a transaction of its own that commits at
    // the run's end, nowhere (a later run finds them again), or in a transaction the caller commits.
    enum class Checkpoints { OwnCommit, NotStored, InTransaction };

    // The key of the debt cache; dates are whole days.
    struct CacheIdent {
        int contractId = -1;
        int date = 0;
        bool ignoreState = false;
        int opId = -1;
        friend auto operator<=>(const CacheIdent&, const CacheIdent&) = default;
    };

    // Over a loaded contract (not owned); the operation, when given, bounds the calculation.
    PercCalc(const TPenaltyContractInfo* contract, const TPenaltyOperationInfo* operation);
    // The contract is loaded on first use and owned.
    PercCalc(int contractId, const TPenaltyOperationInfo* operation);
    virtual ~PercCalc();
    PercCalc(const PercCalc&) = delete;
    PercCalc& operator=(const PercCalc&) = delete;

    // The history between the interval's days: the opening item, day snapshots and operation
    // snapshots. onlyEvents keeps operations and term expiries; ignoreState computes as if open.
    std::vector<OpItem>& calc(const utl::DateUtl::DateInterval& interval, bool onlyEvents, bool ignoreState);
    // The debt on the date's day, from the cache when allowed; every result on or after the contract
    // date is cached.
    DebtSums getDebt(core::DateTime date, bool ignoreState, bool useCache);
    // The principal alone on the date's day, as getDebt gives it, from either cache when allowed; it
    // holds where the interest, penalty or fee have outgrown what a debt's figures carry.
    int getPrincipal(core::DateTime date, bool ignoreState, bool useCache);
    std::vector<OpItem>& getItems() { return items_; }

    // Under the contract's lock, its rows found as the last getDebt of this calculation read them: when
    // the operations a run to the same date would read now are those that run read, the checkpoints it
    // found missing go into the transaction and its debt stands, without running again. Nothing when a
    // run is due: the operations or the run's bounds changed, this calculation stores its checkpoints
    // itself, or the run read more than the contract and its operations (the dollar rates, the
    // put-on-sale row).
    std::optional<DebtSums> confirmLastRun(core::DateTime date, fb::Transaction* transaction);

    // Drops the cached debts and principals of the contract; -1 drops the whole cache.
    static void scClearCache(int contractId);
    // Where the runs of this calculation put their checkpoints (the transaction for InTransaction).
    void storeCheckpoints(Checkpoints where, fb::Transaction* transaction = nullptr);
    // Takes a debt computed elsewhere from the same rows into the cache, for getDebt to answer from.
    static void scPutCache(const CacheIdent& key, const DebtSums& debt);
    // The same for a principal computed elsewhere, for getPrincipal.
    static void scPutPrincipal(const CacheIdent& key, int principal);
    // The effective interval of a run to the day: the close of a closed or sold contract and the
    // put-on-sale day (null: no such row) end it; tailDays are the non-calculated days of the bounding
    // operation, replaced by the put-on-sale row's once the run reaches its day.
    static void scPlanRun(const DebtTerms& terms, const ToSaleRow* toSale, int to, bool ignoreState,
                          int tailDays, RunRequest& request);
    // The debt on the date from the items of a run that ended there.
    static DebtSums scDebtOf(const DebtTerms& terms, const std::vector<OpItem>& items, int date);
    static int scPrincipalOf(const DebtTerms& terms, const std::vector<OpItem>& items, int date);
    // The daily interest rate in percent per day on a date.
    static long double scGetDayRate(const TPenaltyContractInfo& contract, core::DateTime date);

    // The terms of a contract as the arithmetic reads them; the rates of an indexed contract.
    static DebtTerms scTermsOf(const TPenaltyContractInfo& contract);
    // The rates of an indexed contract, read on the transaction (null: one of its own).
    static DollarRates scLoadRates(const DebtTerms& terms, fb::Transaction* transaction = nullptr);

    // A checkpoint a run that stores none found missing: the row and its rests.
    struct MissingCheckpoint {
        std::size_t row = 0;
        int base = 0;
        qint64 perc = 0;
        qint64 penalty = 0;
        qint64 storage = 0;
    };

private:
    // What the last run of a calculation that stores no checkpoints read and found, and the debt
    // getDebt took from it.
    struct LastRun {
        RunRequest request;
        std::vector<OpRow> rows;
        std::vector<MissingCheckpoint> missing;
        std::optional<DebtSums> debt;
        int date = 0;
        bool ignoreState = false;
    };

    const TPenaltyContractInfo& contract();
    CacheIdent cacheKey(core::DateTime date, bool ignoreState) const;
    // The run getDebt and getPrincipal make: from the start to the date, skipping ahead from a checkpoint.
    void runTo(core::DateTime date, bool ignoreState);
    // The run's request over the interval as the contract and the operation stand now; the terms read.
    RunRequest planRequest(const utl::DateUtl::DateInterval& interval, bool onlyEvents, bool ignoreState);
    fb::Transaction* reads();
    // Ends the reads of a run: a read-only transaction left open would hold back the server's cleanup.
    void endReads();
    void calcPeriod(const DebtTerms& terms, int to, bool ignoreState, RunRequest& request);

    const TPenaltyContractInfo* contract_ = nullptr;
    // The reads of the engine's own records and of the rates; before the records, which use it.
    std::unique_ptr<fb::Transaction> reads_;
    std::unique_ptr<TPenaltyContractInfo> ownContract_;
    int contractId_;
    const TPenaltyOperationInfo* operation_;
    std::unique_ptr<TToSaleInfo> toSale_;
    std::vector<OpItem> items_;
    DebtTerms terms_;  // as the last run read them
    bool skipAhead_ = false;
    bool startAtCheckpoint_ = false;
    Checkpoints checkpoints_ = Checkpoints::OwnCommit;
    fb::Transaction* checkpointTransaction_ = nullptr;
    std::optional<LastRun> lastRun_;
};

}  // namespace TolvLogic
