/*
 * Turns a day-by-day run of a contract's debt into what it earned in a period. calcAccruals runs
 * the calculation from the contract date to calcTermEnd and feeds each item to a Scan: take
 * collects the differences between running sums, and finish closes the totals, working a sold
 * contract out from its sale instead. AccrualsCacher asks the same calculation for the span from
 * the contract date to a given day, keeps the answer by contract and day, and splits it over the
 * pledged items.
 */
#include "u_accruals.h"

#include <algorithm>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "PenaltySales.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "u_contractSubjects.h"

using core::DateTime;
using core::Variant;

namespace TolvLogic {

using Money100::divRoundHalfEven;

namespace {

using C = TPenaltyContractInfo;

DateTime closeDate(const TPenaltyContractInfo& contract) {
    return contract.getContractValue(C::cCONTRACT_CLOSE).toDateTime();
}

}  // namespace

// ---- AccrualsCalcer -------------------------------------------------------------------------------

AccrualsCalcer::Accruals AccrualsCalcer::Accruals::operator+(const Accruals& other) const {
    // Starting from a copy of the left side is what keeps its dates and flag; adding pending_ to
    // total_ in Scan relies on that.
    Accruals sum = *this;
    sum.depositSum = std::max(depositSum, other.depositSum);
    sum.accrualDaysStor += other.accrualDaysStor;
    sum.accrualDaysPerc += other.accrualDaysPerc;
    sum.accrualDaysPenalty += other.accrualDaysPenalty;
    sum.accrualStorSum += other.accrualStorSum;
    sum.accrualPercSum += other.accrualPercSum;
    sum.accrualPenaltySum += other.accrualPenaltySum;
    sum.accrualSum += other.accrualSum;
    return sum;
}

int AccrualsCalcer::scTermEndOf(const DebtTerms& terms, std::optional<int> lastOpDay, bool ignoreState) {
    if (terms.hasClose && !ignoreState) return terms.closeDate;
    // With the last operation on day 100, penaltyDays 30 and exceedDays 5 the run ends on day 136
    // (100 + 30 + 1 + 5). Without operations the count starts at the contract date.
    return lastOpDay.value_or(terms.contractDate) + terms.penaltyDays + 1 + terms.exceedDays;
}

DateTime AccrualsCalcer::calcTermEnd(const TPenaltyContractInfo& contract, bool ignoreState) {
    const DebtTerms terms = PercCalc::scTermsOf(contract);
    if (terms.hasClose && !ignoreState) return closeDate(contract);
    const int contractId = contract.getContractValue(C::cCONTRACT_ID).toInt();
    ufb::AutoQuery q(QStringLiteral(" select                                   max(PO.OP_DATE) as maxOpDate  "
                                    "       from PENALTY_OPERATIONS PO             where                   "
                                    "                 PO.DEPOSIT_ID = ") +
                         udb::var2DbVar(Variant(contractId)),
                     nullptr);
    q->open();
    const data::Field& maxOpDate = q->fieldByName(QStringLiteral("maxOpDate"));
    std::optional<int> lastOpDay;
    // An aggregate without GROUP BY gives one row even when nothing matches, so a contract with no
    // operations shows up as a null here, not as an empty result.
    if (!maxOpDate.isNull()) lastOpDay = maxOpDate.asDateTime().dayNumber();
    return DateTime(scTermEndOf(terms, lastOpDay, ignoreState));
}

int AccrualsCalcer::scLastRefinDayOf(const DebtTerms& terms, const std::vector<OpItem>& items,
                                     bool ignoreState) {
    // Searched from the back, because a run may mark a term's end more than once and the latest
    // one is wanted.
    const auto last =
        std::find_if(items.rbegin(), items.rend(), [](const OpItem& item) { return item.termExpired; });
    return scLastRefinDayOf(terms, last == items.rend() ? std::nullopt : std::optional<int>(last->date),
                            ignoreState);
}

int AccrualsCalcer::scLastRefinDayOf(const DebtTerms& terms, std::optional<int> lastExpiry,
                                     bool ignoreState) {
    // The order of the cases matters: for a csCLOSED contract the closing day wins even over a
    // recorded expiry. ignoreState switches off this branch only, so the closing day can still
    // serve as the fallback below.
    if (terms.hasClose && terms.state == csCLOSED && !ignoreState) return terms.closeDate;
    if (lastExpiry) return *lastExpiry;
    // A pledge put on sale and sold before its term ran out has no expiry: the sale day stands for it.
    if (terms.hasClose) return terms.closeDate;
    throw core::Exception(KVLibTranslator::instance().translate(
        QStringLiteral("u_accruals.AccrualsCalcer.calcLastRefinDate.Exception"),
        QStringLiteral("Не найдена последняя дата рефинансирования по рассчитанным процентам для отчета")));
}

DateTime AccrualsCalcer::calcLastRefinDate(const TPenaltyContractInfo& contract,
                                           const std::vector<OpItem>& items, bool ignoreState) {
    return DateTime(scLastRefinDayOf(PercCalc::scTermsOf(contract), items, ignoreState));
}

AccrualsCalcer::Accruals AccrualsCalcer::calcAccruals(const TPenaltyContractInfo& contract,
                                                      const utl::DateUtl::DateInterval& period,
                                                      bool ignoreState) {
    const DebtTerms terms = PercCalc::scTermsOf(contract);
    // The run goes to the term end and not just to the end of the period, since a sold contract
    // may need a term expiry that lies after the period.
    PercCalc calc(&contract, nullptr);
    const std::vector<OpItem>& items =
        calc.calc({DateTime(terms.contractDate), calcTermEnd(contract, ignoreState)}, false, ignoreState);
    // The debt at the sale and the sale's sum are passed as callbacks, so the second calculation
    // and the loading of the sale are done only when finish finds the contract sold.
    return scAccrualsOf(
        terms, items, period, ignoreState,
        [&](int day) { return PercCalc(&contract, nullptr).getDebt(DateTime(day), false, true); },
        [&] { return TSaleInfo(terms.contractId, nullptr).getValue(TSaleInfo::sSALE_SUM).toInt(); });
}

AccrualsCalcer::Scan::Scan(const DebtTerms& terms, const utl::DateUtl::DateInterval& period, bool ignoreState)
    : terms_(terms), p0_(period.begin.dayNumber()), p1_(period.end.dayNumber()), ignoreState_(ignoreState) {
    total_.accrualDate = DateTime(p1_);
    // Only the period's end is compared: a sale after it leaves the contract counted as unsold,
    // while one before the period begins still sets the flag. With ignoreState the contract is
    // treated as never sold.
    total_.isSaled = !ignoreState && terms.state == csSALED && terms.hasClose && terms.closeDate <= p1_;
}

bool AccrualsCalcer::Scan::take(const OpItem& item) {
    // The opening item is passed over before any of its sums are read, so the previous sums stay
    // at zero and the next item is measured from there.
    if (opening_) {
        opening_ = false;
        return true;
    }
    // Noted before the test of past_, because for a sold contract the items after the period are
    // read for nothing but this day.
    if (item.termExpired) lastExpiry_ = item.date;
    // Past the period only a sold contract's last term end counts, and its run ends in the period.
    if (past_) return total_.isSaled;
    auto inPeriod = [this](int d) { return p0_ <= d && d <= p1_; };
    if (item.base > total_.depositSum) total_.depositSum = item.base;
    Accruals day;
    const bool isDay = item.opId == -1;
    if (isDay) {
        // Item sums are running totals, so a day's accrual is the difference from the item before:
        // 620 after 500 gives 120. Days are counted only when the sum grew, storage and interest
        // by the item's chargedDays, penalty by one.
        day.accrualStorSum = item.storage.sum - prevStorage_;
        if (day.accrualStorSum > 0) day.accrualDaysStor += item.storage.chargedDays;
        day.accrualPercSum = item.perc.sum - prevPerc_;
        if (day.accrualPercSum > 0) day.accrualDaysPerc += item.perc.chargedDays;
        day.accrualPenaltySum = item.penalty.sum - prevPenalty_;
        if (day.accrualPenaltySum > 0) day.accrualDaysPenalty += 1;
    } else {
        // An operation ends the hold. One inside the period leaves pending_ to be added to the
        // totals further down; one outside it empties pending_, and those amounts never reach the
        // totals.
        grace_ = false;
        if (!inPeriod(item.date)) pending_ = Accruals();
    }
    if (isDay && item.termExpired) {
        grace_ = true;
        expiry_ = item.date;
    }
    // A run snapshots every day, so the grace days left are counted in days from the term's end: the
    // accruals are held from the day the grace is used up.
    const bool held = grace_ && item.date - expiry_ >= terms_.exceedDays;
    // With the term's end on day 100 and exceedDays 5, days 100 to 104 count at once and day 105
    // is the first to go to pending_. With exceedDays 0 the expiry day itself is held.
    if (held) pending_ += day;
    if (item.date > p1_) {
        past_ = true;
        return total_.isSaled;
    }
    // Held accruals enter here, ahead of the item's own. If days 105 to 119 left 300 in pending_
    // and an operation falls on day 120 inside the period, the totals grow by 300 on that item;
    // the operation itself adds nothing, as its day figures stay at zero.
    if (inPeriod(item.date) && !held) {
        total_ += pending_;
        pending_ = Accruals();
        total_ += day;
        total_.accrualDate = DateTime(item.date);
    }
    // Kept up for held days, days before the period and operations alike, so that the next
    // difference covers one step. If a payment brings storage from 900 to 0 and the next day shows
    // 30, the accrual is 30 and not -870.
    prevStorage_ = item.storage.sum;
    prevPerc_ = item.perc.sum;
    prevPenalty_ = item.penalty.sum;
    // An operation snapshot carries its operation's day (OP_DATE is a whole day).
    if (!isDay && item.increase == 0) total_.payDate = DateTime(item.date);
    return true;
}

AccrualsCalcer::Accruals AccrualsCalcer::Scan::finish(const std::function<DebtSums(int day)>& debtAt,
                                                      const std::function<int()>& saleSum) {
    // Works on a copy, so the sums gathered by take stay as they were. A closing day inside the
    // period replaces the last day taken as the accrual date, whatever ignoreState says.
    Accruals total = total_;
    if (terms_.hasClose && p0_ <= terms_.closeDate && terms_.closeDate <= p1_)
        total.accrualDate = DateTime(terms_.closeDate);
    total.accrualSum = total.accrualStorSum + total.accrualPercSum + total.accrualPenaltySum;
    if (total.isSaled) {
        // A sold contract's result is the sale less the debt on the last day of grace. With the
        // reference day 200 and exceedDays 5 the debt is taken on day 204; a sale of 150000
        // against 100000 principal, 12000 interest, 3000 penalty and 1000 storage gives 34000. A
        // sale below the debt gives a negative sum, and accrualSum is then no longer the total of
        // the three accrual sums beside it.
        const int refin = scLastRefinDayOf(terms_, lastExpiry_, ignoreState_);
        const DebtSums debt = debtAt(refin - 1 + terms_.exceedDays);
        total.accrualSum = qint64(saleSum()) - debt.base - debt.perc - debt.penalty - debt.storage;
        total.depositSum = debt.base;
    }
    return total;
}

int AccrualsCalcer::scExactFrom(const std::vector<OpRow>& rows, int contractDate,
                                const utl::DateUtl::DateInterval& period) {
    // The binary search needs the rows sorted by date. With the contract on day 100, operations on
    // days 130 and 170 and a period of days 160 to 190, the answer is 129, the day before
    // operation 130. Without the operation on day 170 it would be 159. If the first operation of
    // all falls in the period, the answer is the contract date itself.
    const int p0 = period.begin.dayNumber();
    const int p1 = period.end.dayNumber();
    const auto inPeriod =
        std::lower_bound(rows.begin(), rows.end(), p0, [](const OpRow& r, int day) { return r.date < day; });
    int from = p0;
    // Accruals held back before the period enter it with its first operation: from the last operation
    // before it, which drops what was held earlier, every day counts.
    if (inPeriod != rows.end() && inPeriod->date <= p1)
        from = inPeriod == rows.begin() ? contractDate : std::prev(inPeriod)->date;
    // The day before keeps the sums the first day's accruals are measured from.
    return std::max(contractDate, from - 1);
}

AccrualsCalcer::Accruals AccrualsCalcer::scAccrualsOf(
    const DebtTerms& terms, const std::vector<OpItem>& items, const utl::DateUtl::DateInterval& period,
    bool ignoreState, const std::function<DebtSums(int day)>& debtAt, const std::function<int()>& saleSum) {
    Scan scan(terms, period, ignoreState);
    for (const OpItem& item : items) {
        if (!scan.take(item)) break;
    }
    return scan.finish(debtAt, saleSum);
}

DebtSums AccrualsCalcer::scGetAccruedDebt(int contractId, DateTime date, bool ignoreState) {
    const TPenaltyContractInfo contract(contractId, nullptr);
    // Accruals still held back on the date are not part of this debt, since finish leaves pending_
    // out. storedFigure brings each of the 64-bit sums to the form the debt keeps.
    const Accruals a = calcAccruals(
        contract, {contract.getContractValue(C::cCONTRACT_DATE).toDateTime(), date}, ignoreState);
    const DebtTerms terms = PercCalc::scTermsOf(contract);
    DebtSums debt;
    debt.base = a.depositSum;
    debt.perc = percmath::storedFigure(a.accrualPercSum, terms);
    debt.penalty = percmath::storedFigure(a.accrualPenaltySum, terms);
    debt.storage = percmath::storedFigure(a.accrualStorSum, terms);
    debt.debtDays = -1;
    return debt;
}

// ---- AccrualsCacher -------------------------------------------------------------------------------

AccrualsCacher::DebtCacheData AccrualsCacher::scGetDebt(AccrualsCacher* cacher, DateTime date, int contractId,
                                                        fb::Transaction* transaction) {
    auto compute = [&] {
        // Acts and parcels take a pledge as it stood, whatever became of the contract since.
        // One load serves both figures: the act's debtor list asks thousands of contracts at once.
        const TPenaltyContractInfo contract(contractId, transaction);
        const AccrualsCalcer::Accruals a = AccrualsCalcer::calcAccruals(
            contract, {contract.getContractValue(C::cCONTRACT_DATE).toDateTime(), date}, true);
        const DebtTerms terms = PercCalc::scTermsOf(contract);
        return DebtCacheData{a.depositSum,
                             percmath::storedFigure(a.accrualPercSum, terms),
                             percmath::storedFigure(a.accrualPenaltySum, terms),
                             percmath::storedFigure(a.accrualStorSum, terms),
                             -1,
                             contract.getOverdueDays(date)};
    };
    if (!cacher) return compute();
    // The transaction is not part of the key: a hit returns what the first ask computed, whichever
    // transaction that one read in.
    const DebtCacheIdent key{contractId, date};
    const auto hit = cacher->cache_.find(key);
    if (hit != cacher->cache_.end()) return hit->second;
    // The right side of an assignment is evaluated first, so a calculation that raises leaves no
    // blank entry behind for a later ask to take as a hit.
    return cacher->cache_[key] = compute();
}

std::vector<AccrualsCacher::DebtCacheData> AccrualsCacher::scSplitDebt(const DebtCacheData& debt,
                                                                       const std::vector<int>& credits) {
    std::vector<DebtCacheData> parts;
    // Running remainders: what the earlier items did not take is left for the last one, whose own
    // credit is not looked at.
    qint64 rb = debt.base, rp = debt.perc, rn = debt.penalty, rs = debt.storage;
    auto share = [&](int amount, qint64 s) {
        // A debt without principal has nothing to divide by, so the earlier items get no share of
        // the other sums.
        return debt.base == 0 ? 0 : divRoundHalfEven(qint64(amount) * s, debt.base);
    };
    for (std::size_t i = 0; i < credits.size(); ++i) {
        DebtCacheData part;
        part.overdueDays = debt.overdueDays;
        if (i + 1 == credits.size()) {
            part.base = int(rb);
            part.perc = int(rp);
            part.penalty = int(rn);
            part.storage = int(rs);
        } else {
            // With principal 1000, interest 100 and credits 333, 333 and 334, the first two items
            // get 33 each (33.3 rounded) and the last gets 100 - 66 = 34.
            const qint64 s = credits[i];
            part.base = int(s);
            part.perc = int(share(debt.perc, s));
            part.penalty = int(share(debt.penalty, s));
            part.storage = int(share(debt.storage, s));
            rb -= part.base;
            rp -= part.perc;
            rn -= part.penalty;
            rs -= part.storage;
        }
        parts.push_back(part);
    }
    return parts;
}

AccrualsCacher::DebtCacheData AccrualsCacher::scGetDebtSubj(AccrualsCacher* cacher, DateTime date,
                                                            int contractId, int itemId) {
    const DebtCacheData debt = scGetDebt(cacher, date, contractId);
    const std::unique_ptr<ContractSubjects> list = ContractSubjects::scCreate(contractId, nullptr);
    data::Dataset& ds = *list->getDataSet();
    std::vector<int> ids;
    std::vector<int> credits;
    // Both vectors are filled from the same rows, so an item's position in ids is also the
    // position of its share. The row order decides which item comes last and takes the rounding
    // remainder.
    for (ds.first(); !ds.eof(); ds.next()) {
        ids.push_back(ds.fieldByName(QStringLiteral("ID")).asInteger());
        credits.push_back(ds.fieldByName(QStringLiteral("DEPOSIT_SUM")).asInteger());
    }
    const auto found = std::find(ids.begin(), ids.end(), itemId);
    if (found != ids.end()) return scSplitDebt(debt, credits).at(std::size_t(found - ids.begin()));
    const KVLibTranslator& tr = KVLibTranslator::instance();
    throw core::Exception(
        tr.translate(QStringLiteral("u_Act.DebtCacher.scGetDebtSubj.Exception1_1"),
                     QStringLiteral("Предмет залога с id=")) +
        QString::number(itemId) +
        tr.translate(QStringLiteral("u_Act.DebtCacher.scGetDebtSubj.Exception1_2"),
                     QStringLiteral(" не найден")) +
        QStringLiteral("\n\nFunc: AccrualsCacher::scGetDebtSubj()\nLine: u_accruals:468\n\n"));
}

}  // namespace TolvLogic
