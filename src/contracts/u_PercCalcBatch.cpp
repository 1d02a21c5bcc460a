/*
 * Loads a selected set of contracts with their operations, sale data and dollar rates into memory,
 * then works out debts and accruals by replaying runs over those rows. The constructor does the
 * bulk reading: the selected ids become ranges of keys, readContracts fills contracts_ from them,
 * and readRates comes last because it takes the branches from the contracts loaded. After that the
 * const methods look a contract up, plan cuts its rows to the run's interval, and PercCalcState
 * runs over them. The runs get no checkpoint sink, so stored rests can be used but are not
 * written.
 */
#include "u_PercCalcBatch.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <set>

#include "PenaltyContracts.h"
#include "PenaltySales.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_Money100.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;

namespace {

// Null reads as 0, so a caller that must tell a missing value from a zero has to test the field
// itself.
int intOf(const data::Field& f) {
    return f.isNull() ? 0 : f.asInteger();
}

// A null date becomes day 0; CONTRACT_CLOSE therefore has a separate flag beside its day.
int dayOf(const data::Field& f) {
    return f.isNull() ? 0 : f.asDateTime().dayNumber();
}

// The set as conditions on a contract key column (%1), each of a few ranges of keys: the engine finds
// the rows by the key's index and checks each row against a few bounds (a long list of keys it would walk
// for every row). The ranges bridge the narrowest gaps between the set's keys, taking in at most as many
// keys outside the set as it holds; the rows of those are read and passed over.
std::vector<QString> keyConditions(const std::vector<int>& ids) {
    constexpr std::size_t kRangesPerStatement = 32;
    std::vector<QString> conditions;
    if (ids.empty()) return conditions;
    std::vector<std::pair<qint64, std::size_t>> gaps;  // keys outside the set before ids[i], i
    // The subtraction is done in 64 bits because two int keys far apart, one of them negative,
    // could overflow 32.
    for (std::size_t i = 1; i < ids.size(); ++i) gaps.emplace_back(qint64(ids[i]) - ids[i - 1] - 1, i);
    std::sort(gaps.begin(), gaps.end());
    // A mark at i joins ids[i] to the range that holds ids[i - 1]; index 0 has no predecessor and
    // stays unmarked.
    std::vector<char> bridged(ids.size(), 0);
    qint64 outside = qint64(ids.size());
    for (const auto& [gap, i] : gaps) {
        // The gaps come narrowest first and the allowance never grows, so once one does not fit,
        // no later one can.
        if (gap > outside) break;
        outside -= gap;
        bridged[i] = 1;
    }
    QStringList ranges;
    auto addRange = [&](int first, int last) {
        ranges << (first == last ? QStringLiteral("%1 = ") + QString::number(first)
                                 : QStringLiteral("%1 between ") + QString::number(first) +
                                       QStringLiteral(" and ") + QString::number(last));
        // A full group becomes a condition of its own, and readContracts runs its four statements
        // per condition: 70 ranges make groups of 32, 32 and 6, so 12 statements.
        if (ranges.size() == qsizetype(kRangesPerStatement)) {
            conditions.push_back(QLatin1Char('(') + ranges.join(QStringLiteral(" or ")) + QLatin1Char(')'));
            ranges.clear();
        }
    };
    int first = ids.front();
    for (std::size_t i = 1; i < ids.size(); ++i) {
        // A bridged gap lets the current range run on; an unbridged one closes it at the previous
        // key and opens the next at this key.
        if (bridged[i]) continue;
        addRange(first, ids[i - 1]);
        first = ids[i];
    }
    addRange(first, ids.back());
    // Nothing is left over when the number of ranges is an exact multiple of 32; an empty pair of
    // brackets would not be valid SQL.
    if (!ranges.isEmpty())
        conditions.push_back(QLatin1Char('(') + ranges.join(QStringLiteral(" or ")) + QLatin1Char(')'));
    return conditions;
}

}  // namespace

PercCalcBatch::PercCalcBatch(const QString& contractIdsSelect, fb::Transaction* given) {
    // The selection, the contracts, their operations and the rates are read by several statements: one
    // snapshot, so that a payment committed meanwhile is in all of them or in none.
    std::unique_ptr<fb::Transaction> own;
    // A transaction passed in stays the caller's to finish; one created here is committed at the
    // end of the constructor. It is declared before the query, so it also outlives the query if a
    // read throws.
    if (!given) own = udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnlySnapshot);
    fb::Query q(given ? given : own.get());
    // The selection once: a report's whole condition may take longer than all the rows it names.
    std::vector<int> ids;
    // The column list after S names the column ID whatever the selection calls it, so the
    // selection must yield exactly one column.
    q.setSql(QStringLiteral("select distinct S.ID from (") + contractIdsSelect +
             QStringLiteral(") S (ID) where S.ID is not null"));
    q.open();
    for (const data::Field& id = q.fieldByName(QStringLiteral("ID")); !q.eof(); q.next())
        ids.push_back(id.asInteger());
    q.close();
    // The statement promises no order, while both keyConditions and the binary search in
    // readContracts depend on ascending ids.
    std::sort(ids.begin(), ids.end());
    for (const QString& keys : keyConditions(ids)) readContracts(q, keys, ids);
    readRates(q);
    if (own) own->commit();
}

// The contracts are read first, because the three later statements attach their rows through find
// and pass over keys it does not know. The join to PENALTY_DEPOSITS is an inner one: a selected id
// without a deposit row gets no entry in contracts_, so contains is false for it and terms or debt
// throws.
void PercCalcBatch::readContracts(fb::Query& q, const QString& keys, const std::vector<int>& ids) {
    auto field = [&q](const char* name) -> const data::Field& {
        return q.fieldByName(QString::fromLatin1(name));
    };
    // An imported contract names its client itself, as the contract record reads it.
    q.setSql(
        QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_DATE, C.CONTRACT_STATE, C.CONTRACT_CLOSE, "
                       "C.FILIAL_ID, C.CONTRACT_NUM, F.NAME as FILIAL_NAME, F.NUMBER as FILIAL_NUMBER, "
                       "CL.CLIENT_NAME, I.CONTRACT_ID as IMPORT_ID, I.CLIENT_NAME as IMPORT_NAME, "
                       "D.DEPOSIT_SUM, D.PENALTY_DAYS, D.DEPOSIT_PERC, D.PENALTY_PERC, D.DOLLAR_PRICE, "
                       "D.SUBJECT_PRICE, D.IS_CALC_PERC_WITH_PENALTY, D.EXCEED_DAYS, D.IS_PRIV_IN_EXCEED, "
                       "D.IS_PENAL_FROM_RET_SUM, D.MIN_ACCRUAL_DAYS, D.STORAGE_TYPE, D.STORAGE_VAL, "
                       "D.IS_STORAGE_START_W_PEN, D.STORAGE_MIN_DAYS, D.IS_USD_EXCHANGE, "
                       "D.IS_MAKE_EXCHANGE_BY_INCREASE from PENALTY_CONTRACTS C"
                       " join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID"
                       " left join DIR_FILIAL F on F.ID = C.FILIAL_ID"
                       " left join CLIENTS CL on CL.CLIENT_ID = C.CLIENT_ID"
                       " left join CONTRACT_IMPORT I on I.CONTRACT_ID = C.CONTRACT_ID where ") +
        keys.arg(QStringLiteral("C.CONTRACT_ID")));
    q.open();
    for (; !q.eof(); q.next()) {
        DebtTerms t;
        t.contractId = field("CONTRACT_ID").asInteger();
        // Drops the rows of keys that were taken in when a gap was bridged. The later statements
        // need no such test, as find returns null for those keys.
        if (!std::binary_search(ids.begin(), ids.end(), t.contractId)) continue;
        t.contractDate = dayOf(field("CONTRACT_DATE"));
        t.state = intOf(field("CONTRACT_STATE"));
        t.hasClose = !field("CONTRACT_CLOSE").isNull();
        t.closeDate = dayOf(field("CONTRACT_CLOSE"));
        t.filialId = intOf(field("FILIAL_ID"));
        t.depositSum = intOf(field("DEPOSIT_SUM"));
        t.penaltyDays = intOf(field("PENALTY_DAYS"));
        t.depositPerc = intOf(field("DEPOSIT_PERC"));
        t.penaltyPerc = intOf(field("PENALTY_PERC"));
        // A missing price becomes 0, which dayRate takes as nothing to index against and answers
        // with the plain daily rate.
        t.dollarPrice = intOf(field("DOLLAR_PRICE"));
        t.subjectPrice = intOf(field("SUBJECT_PRICE"));
        t.isCalcPercWithPenalty = intOf(field("IS_CALC_PERC_WITH_PENALTY")) != 0;
        t.exceedDays = intOf(field("EXCEED_DAYS"));
        t.isPrivInExceed = intOf(field("IS_PRIV_IN_EXCEED")) != 0;
        t.isPenalFromRetSum = intOf(field("IS_PENAL_FROM_RET_SUM"));
        t.minAccrualDays = intOf(field("MIN_ACCRUAL_DAYS"));
        t.storageType = intOf(field("STORAGE_TYPE"));
        t.storageVal = intOf(field("STORAGE_VAL"));
        t.isStorageStartWPen = intOf(field("IS_STORAGE_START_W_PEN")) != 0;
        t.storageMinDays = intOf(field("STORAGE_MIN_DAYS"));
        t.isUsdExchange = intOf(field("IS_USD_EXCHANGE")) != 0;
        t.isMakeExchangeByIncrease = intOf(field("IS_MAKE_EXCHANGE_BY_INCREASE")) != 0;
        // The map keeps its elements in place as it grows, so this reference, and the pointers
        // find returns, stay valid while more contracts are added.
        Contract& c = contracts_[t.contractId];
        c.terms = t;
        c.head.number = field("CONTRACT_NUM").value();
        c.terms.contractNum = field("CONTRACT_NUM").asString();
        // The presence of the import row decides, not its name: an imported contract whose
        // imported name is null does not fall back to the client's name.
        c.head.clientName = field(field("IMPORT_ID").isNull() ? "CLIENT_NAME" : "IMPORT_NAME").asString();
        c.head.filialName = field("FILIAL_NAME").asString();
        c.head.filialNumber = intOf(field("FILIAL_NUMBER"));
    }
    q.close();

    // The order matters twice. Rows grouped by contract let the loop below look each one up once,
    // and rows by date keep both c->rows and paymentDates sorted for the binary searches made in
    // them.
    q.setSql(
        QStringLiteral("select O.DEPOSIT_ID, O.OP_ID, O.OP_DATE, O.OP_SUM, O.OP_STORAGE_SUM, O.OP_PERC_SUM, "
                       "O.OP_PENALTY_SUM, O.NON_CALC_DAYS, O.OP_REST_BASE, O.OP_REST_PERC, "
                       "O.OP_REST_STORAGE, O.OP_REST_PENALTY from PENALTY_OPERATIONS O where ") +
        keys.arg(QStringLiteral("O.DEPOSIT_ID")) +
        QStringLiteral(" order by O.DEPOSIT_ID, O.OP_DATE, O.OP_ID"));
    q.open();
    {
        const data::Field& deposit = field("DEPOSIT_ID");
        const OpRowColumns columns(q);
        Contract* c = nullptr;
        for (; !q.eof(); q.next()) {
            const int contractId = deposit.asInteger();
            // The pointer is kept while the key stays the same. For a key outside the set it is
            // null, and the lookup is repeated on each of its rows.
            if (!c || c->terms.contractId != contractId) c = find(contractId);
            if (!c) continue;
            const OpRow r = columns.readOpRow();
            c->rows.push_back(r);
            // The indexation's rate days are the payment dates; a row without a sum is none.
            if (c->terms.isUsdExchange && !columns.sumIsNull() && r.sum >= 0)
                c->rates.paymentDates.push_back(r.date);
        }
    }
    q.close();

    q.setSql(QStringLiteral("select T.CONTRACT_ID, T.TOSALE_DATE, T.NON_CALC_DAYS from TOSALE T where ") +
             keys.arg(QStringLiteral("T.CONTRACT_ID")));
    q.open();
    for (; !q.eof(); q.next()) {
        if (Contract* c = find(field("CONTRACT_ID").asInteger()))
            c->toSale = ToSaleRow{dayOf(field("TOSALE_DATE")), intOf(field("NON_CALC_DAYS"))};
    }
    q.close();

    q.setSql(QStringLiteral("select S.CONTRACT_ID, S.SALE_SUM from SALES S where ") +
             keys.arg(QStringLiteral("S.CONTRACT_ID")));
    q.open();
    for (; !q.eof(); q.next()) {
        // A sale row with a null sum gives 0, which accruals treats differently from no row at
        // all, where saleSum stays empty.
        if (Contract* c = find(field("CONTRACT_ID").asInteger())) c->saleSum = intOf(field("SALE_SUM"));
    }
    q.close();
}

// Must run after the last readContracts, since both the branch list and the final hand-out go
// through contracts_.
void PercCalcBatch::readRates(fb::Query& q) {
    auto field = [&q](const char* name) -> const data::Field& {
        return q.fieldByName(QString::fromLatin1(name));
    };
    // The rates of the set's branches, named by their ids (known from the contracts read above): as a
    // subquery over the set, the engine evaluated the set again for every rate row. Firebird takes at
    // most 1,500 values in one list; a set spans a handful of branches.
    // An indexed contract of no branch reads the current branch's rates, asked once for the set.
    std::optional<int> current;
    // Used both to gather the branches and to hand out their rates, so the two steps agree on the
    // branch of a contract.
    const auto rateBranch = [&current](const DebtTerms& terms) {
        if (!terms.ratesOfCurrentBranch()) return terms.filialId;
        if (!current) current = FilialsDir::scRateFilialId(0);
        return *current;
    };
    std::set<int> branches;
    for (const auto& entry : contracts_) branches.insert(rateBranch(entry.second.terms));
    std::map<int, std::vector<std::pair<int, double>>> branchRates;
    constexpr size_t kIdsPerStatement = 1000;
    // The iterator carries over from one statement to the next: 2,500 branches would be read as
    // 1,000, 1,000 and 500. With no contracts the loop does not run and no statement is sent.
    for (auto from = branches.begin(); from != branches.end();) {
        QStringList ids;
        for (; from != branches.end() && ids.size() < static_cast<qsizetype>(kIdsPerStatement); ++from)
            ids << QString::number(*from);
        q.setSql(QStringLiteral("select E.ID_FILIAL, E.DATA, E.USD_EXCHANGE from DIR_EXCHANGE E where "
                                "E.ID_FILIAL in (") +
                 ids.join(u',') + QStringLiteral(") order by E.ID_FILIAL, E.DATA"));
        q.open();
        const data::Field& branch = field("ID_FILIAL");
        const data::Field& day = field("DATA");
        const data::Field& rate = field("USD_EXCHANGE");
        for (; !q.eof(); q.next()) {
            // A branch is named in one statement only, and its rows arrive by date, so each list
            // is ascending, as the searches in rateInForce and steadyUntil require.
            branchRates[branch.asInteger()].emplace_back(dayOf(day),
                                                         Money100::fromTenThousandths(rate.asLargeInt()));
        }
        q.close();
    }
    for (auto& [id, c] : contracts_) {
        if (!c.terms.isUsdExchange) continue;
        const auto found = branchRates.find(rateBranch(c.terms));
        // Each indexed contract gets its own copy. A branch without rates leaves the list empty,
        // and rateInForce then answers 1.0.
        if (found != branchRates.end()) c.rates.rates = found->second;
    }
}

std::vector<int> PercCalcBatch::contractIds() const {
    std::vector<int> ids;
    ids.reserve(contracts_.size());
    for (const auto& entry : contracts_) ids.push_back(entry.first);
    return ids;
}

const DebtTerms& PercCalcBatch::terms(int contractId) const {
    return contract(contractId).terms;
}

const PercCalcBatch::ContractHead& PercCalcBatch::head(int contractId) const {
    return contract(contractId).head;
}

PercCalcBatch::Contract* PercCalcBatch::find(int contractId) {
    const auto found = contracts_.find(contractId);
    return found == contracts_.end() ? nullptr : &found->second;
}

// The counterpart of find for callers that name a contract: an id outside the set is an error
// here, not a row to pass over.
const PercCalcBatch::Contract& PercCalcBatch::contract(int contractId) const {
    const auto found = contracts_.find(contractId);
    if (found == contracts_.end()) {
        throw core::Exception(QStringLiteral("PercCalcBatch: contract %1 is not in the set").arg(contractId));
    }
    return found->second;
}

// Turns a question into a request and the rows it covers. scPlanRun has to come before the row
// searches, because they use the begin and end of the request, which may differ from the from and
// to asked for.
PercCalcBatch::Planned PercCalcBatch::plan(const Contract& c, int from, int to, bool onlyEvents,
                                           bool ignoreState, bool fromCheckpoint,
                                           const OpRow* bounding) const {
    Planned p;
    RunRequest& request = p.request;
    request.from = from;
    request.to = to;
    PercCalc::scPlanRun(c.terms, c.toSale ? &*c.toSale : nullptr, to, ignoreState,
                        bounding ? bounding->nonCalcDays : 0, request);
    // The id makes the run stop applying operations at this one; the date lets it tell whether the
    // rows reach that point, in which case it does not start from a stored checkpoint.
    if (bounding) {
        request.boundingOpId = bounding->opId;
        request.hasBoundingDate = true;
        request.boundingDate = bounding->date;
    }
    request.onlyEvents = onlyEvents;
    // Both shortcuts go together: quiet stretches are stepped over and the run may start at the
    // last operation with stored rests. The items are then sparse, which suits a debt on one day
    // but not day-by-day accruals.
    request.skipAhead = fromCheckpoint;
    request.startAtCheckpoint = fromCheckpoint;
    // The rows of the effective interval, as the engine's own selection takes them.
    const auto first = std::lower_bound(c.rows.begin(), c.rows.end(), request.begin,
                                        [](const OpRow& r, int day) { return r.date < day; });
    const auto last = std::upper_bound(first, c.rows.end(), request.end,
                                       [](int day, const OpRow& r) { return day < r.date; });
    // Takes the rows with begin <= date <= end, both days included; it relies on c.rows being
    // sorted by date.
    p.rows.assign(first, last);
    // An operation after the interval can still mark days inside it as uncounted. One on day 110
    // with 5 such days marks 106 to 110, so in a run that ends on day 108 the rests stored from
    // day 106 on are not taken over. Without such operations the value is INT_MAX.
    request.unseenMarksFrom = firstMarkedDay(last, c.rows.end());
    return p;
}

std::vector<OpItem> PercCalcBatch::run(const Contract& c, int from, int to, bool onlyEvents, bool ignoreState,
                                       bool fromCheckpoint, const OpRow* bounding) const {
    const Planned p = plan(c, from, to, onlyEvents, ignoreState, fromCheckpoint, bounding);
    std::vector<OpItem> items;
    PercCalcState state(c.terms, &c.rates, p.rows, p.request, nullptr);
    // The items come back detached from the state, which ends with this method: their sums stay
    // readable, but accrual methods that need the state would throw.
    state.run(items);
    return items;
}

DebtSums PercCalcBatch::debt(int contractId, DateTime date, bool ignoreState) const {
    const Contract& c = contract(contractId);
    const int day = date.dayNumber();
    // Before the contract date there is no debt to run for, and the default sums are returned.
    if (day < c.terms.contractDate) return DebtSums();
    return PercCalc::scDebtOf(c.terms, run(c, 0, day, false, ignoreState, true), day);
}

// An empty result means the contract or operation is not in the set; a date before the contract
// gives default sums instead. The bounding operation and those after it are not applied, so their
// payments do not lower the debt returned.
std::optional<DebtSums> PercCalcBatch::debtAfter(int contractId, int opId, DateTime date,
                                                 bool ignoreState) const {
    const auto found = contracts_.find(contractId);
    if (found == contracts_.end()) return std::nullopt;
    const Contract& c = found->second;
    const auto op =
        std::find_if(c.rows.begin(), c.rows.end(), [opId](const OpRow& r) { return r.opId == opId; });
    if (op == c.rows.end()) return std::nullopt;
    const int day = date.dayNumber();
    if (day < c.terms.contractDate) return DebtSums();
    const OpRow bounding = *op;
    return PercCalc::scDebtOf(c.terms, run(c, 0, day, false, ignoreState, true, &bounding), day);
}

void PercCalcBatch::primeDebts(DateTime date, bool ignoreState) const {
    const int day = date.dayNumber();
    for (const auto& [id, c] : contracts_) {
        // getDebt caches nothing before the contract date either.
        if (day < c.terms.contractDate) continue;
        PercCalc::scPutCache({id, day, ignoreState, -1}, debt(id, date, ignoreState));
    }
}

// Passes the items straight to scPrincipalOf instead of calling debt, so the result does not
// depend on scDebtOf accepting the interest and penalty.
void PercCalcBatch::primePrincipals(DateTime date, bool ignoreState) const {
    const int day = date.dayNumber();
    for (const auto& [id, c] : contracts_) {
        if (day < c.terms.contractDate) continue;
        PercCalc::scPutPrincipal(
            {id, day, ignoreState, -1},
            PercCalc::scPrincipalOf(c.terms, run(c, 0, day, false, ignoreState, true), day));
    }
}

AccrualsCalcer::Accruals PercCalcBatch::accruals(int contractId, const utl::DateUtl::DateInterval& period,
                                                 bool ignoreState) const {
    const Contract& c = contract(contractId);
    // The rows are sorted by date, so the last one holds the latest operation day; a contract
    // without operations passes an empty value.
    const std::optional<int> lastOpDay =
        c.rows.empty() ? std::nullopt : std::optional<int>(c.rows.back().date);
    const int termEnd = AccrualsCalcer::scTermEndOf(c.terms, lastOpDay, ignoreState);
    // The days before the period are stepped over where they change no figure of it, and the run stops
    // once past it: a contract costs the days of the period, not those of its whole history.
    Planned p = plan(c, c.terms.contractDate, termEnd, false, ignoreState, false);
    // Set after plan, which leaves it alone. Quiet days before this day are skipped, and from it
    // on the run goes day by day, so that the scan gets the daily items it needs.
    p.request.exactFrom = AccrualsCalcer::scExactFrom(c.rows, c.terms.contractDate, period);
    AccrualsCalcer::Scan scan(c.terms, period, ignoreState);
    // The scan itself is the sink: items reach it one at a time and are not collected, and it ends
    // the run by refusing one.
    PercCalcState(c.terms, &c.rates, p.rows, p.request, nullptr).run(scan);
    // Both figures are passed as functions, so the extra debt run or sale lookup happens only if
    // finish asks for it. The debt is taken with ignoreState false, whatever the caller passed for
    // the accruals.
    return scan.finish([&](int day) { return debt(contractId, DateTime(day), false); },
                       [&] {
                           // A sold contract without its sale row fails as the contract-by-contract path
                           // does.
                           if (!c.saleSum)
                               return TSaleInfo(contractId, nullptr).getValue(TSaleInfo::sSALE_SUM).toInt();
                           return *c.saleSum;
                       });
}

}  // namespace TolvLogic
