#pragma once
// The debts and accruals of a whole set of contracts from one read: the set's selection runs once, the
// rows the engine needs for every contract of it are fetched by ranges of keys, a handful of statements
// for a few dozen ranges, and the same runs as PercCalc's are replayed in memory. Period reports use it
// over thousands of contracts.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "kv_DateUtl.h"
#include "platform/core/Variant.h"
#include "u_PercCalc.h"
#include "u_accruals.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace TolvLogic {

class PercCalcBatch {
public:
    // The contracts are those the selection yields: a statement of one column of contract ids (the
    // report's own condition), read as a subselect once; duplicates count once. Everything is read here,
    // in the given transaction or in a read-only snapshot of its own; nothing is written, checkpoints
    // included.
    explicit PercCalcBatch(const QString& contractIdsSelect, fb::Transaction* reads = nullptr);

    // What a report row shows of a contract beside its figures.
    struct ContractHead {
        core::Variant number;  // CONTRACT_NUM as stored
        QString clientName;    // the imported name for an imported contract
        QString filialName;
        int filialNumber = 0;
    };

    std::size_t size() const { return contracts_.size(); }
    bool contains(int contractId) const { return contracts_.count(contractId) != 0; }
    // The ids of the set, ascending.
    std::vector<int> contractIds() const;
    const DebtTerms& terms(int contractId) const;
    const ContractHead& head(int contractId) const;

    // What AccrualsCalcer::calcAccruals gives for the contract and period.
    AccrualsCalcer::Accruals accruals(int contractId, const utl::DateUtl::DateInterval& period,
                                      bool ignoreState) const;
    // What PercCalc::getDebt gives for the contract on the date.
    DebtSums debt(int contractId, core::DateTime date, bool ignoreState) const;
    // Puts the debts of all contracts on the date into the process-wide cache under getDebt's keys.
    void primeDebts(core::DateTime date, bool ignoreState) const;
    // The same for the principals alone, under getPrincipal's keys: for reports that print nothing else,
    // whatever the interest or penalty has grown to.
    void primePrincipals(core::DateTime date, bool ignoreState) const;
    // What PercCalc::getDebt gives on the date for a calculation bounded by the contract's operation
    // (a dated one); nothing when the set holds no such contract or operation.
    std::optional<DebtSums> debtAfter(int contractId, int opId, core::DateTime date, bool ignoreState) const;

private:
    struct Contract {
        DebtTerms terms;
        ContractHead head;
        std::vector<OpRow> rows;  // by date and id
        DollarRates rates;
        std::optional<ToSaleRow> toSale;
        std::optional<int> saleSum;
    };

    const Contract& contract(int contractId) const;
    // The contracts of the set (ids, ascending) whose key the condition (its column as %1) takes, with
    // their rows.
    void readContracts(fb::Query& q, const QString& keys, const std::vector<int>& ids);
    // The contract read, else null.
    Contract* find(int contractId);
    // The dollar rates of the indexed contracts' branches.
    void readRates(fb::Query& q);
    // A run over the rows read as PercCalc::calc plans it: its request and the rows of its interval.
    struct Planned {
        RunRequest request;
        std::vector<OpRow> rows;
    };
    Planned plan(const Contract& c, int from, int to, bool onlyEvents, bool ignoreState, bool fromCheckpoint,
                 const OpRow* bounding = nullptr) const;
    // The items of one run over the rows read, as PercCalc::calc makes them; bounded by the row of the
    // operation when one is given.
    std::vector<OpItem> run(const Contract& c, int from, int to, bool onlyEvents, bool ignoreState,
                            bool fromCheckpoint, const OpRow* bounding = nullptr) const;

    std::map<int, Contract> contracts_;
};

}  // namespace TolvLogic
