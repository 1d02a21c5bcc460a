// What the summary method's whole day and its one added operation share: the money categories and an
// operation's share in them, the day's marker held, the branch's services rows of the day, an order of
// the day filled, and a day left empty.

#include "WarrantcalculationSumDay.h"

#include <QStringList>
#include <algorithm>

#include "PenaltyWarrants.h"
#include "WarrantShares.h"
#include "WarrantcalculationSteps.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_SaveStep.h"

namespace TolvLogic::sumday {

using core::DateTime;

namespace {

// The database compares texts as if padded with spaces: "A" and "A " are one value.
bool same(const Last& a, const Last& b) {
    // Two nulls count as one value, while a null and an empty text stay different, so the flags
    // settle the matter before any text is compared.
    if (a.null || b.null) return a.null == b.null;
    qsizetype n = a.text.size();
    qsizetype m = b.text.size();
    while (n > 0 && a.text[n - 1] == u' ') --n;
    while (m > 0 && b.text[m - 1] == u' ') --m;
    // Only trailing spaces are cut off: "12  " and "12" both come down to two characters and
    // match, while " 12" keeps its leading space and differs from them.
    return QStringView(a.text).left(n) == QStringView(b.text).left(m);
}

}  // namespace

// Built once, on the first call, and handed out by reference. The sales row carries a null share,
// so it must not be passed to shareOf, whose last return would answer it with the penalty.
const std::vector<Category>& categories() {
    static const std::vector<Category> all{
        {"RECEIPT_DEPOSIT", Source::Operations, "OP_SUM", false, false},
        {"RECEIPT_PERCENT", Source::Operations, "OP_PERC_SUM", false, true},
        {"RECEIPT_STORAGE", Source::Operations, "OP_STORAGE_SUM", false, true},
        {"RECEIPT_PENALTY", Source::Operations, "OP_PENALTY_SUM", false, true},
        {"RECEIPT_SALE", Source::Sales, nullptr, false, false},
        {"EXPENSE_DEPOSIT", Source::OperationsAndNewContracts, "OP_SUM", true, false},
    };
    return all;
}

// Compares with the last text alone, so the caller has to feed texts in sorted order: "12", "12 ",
// "15" gives "12,15" with a comma, but "12", "15", "12" would list 12 twice. A null is taken as an
// entry with empty text.
void append(QString& list, Last& last, const Last& current, QStringView separator) {
    // The any flag tells a list not yet begun from one whose first entry is an empty text; a fresh
    // Last would otherwise equal that entry.
    if (last.any && same(last, current)) return;
    if (last.any) list += separator;
    list += current.text;
    last = current;
}

qint64 shareOf(const Category& c, const DebtSums& parts) {
    const QLatin1String column(c.share);
    // A payout is taken from the raw base, before paidInParts, and its sign is left as it is:
    // keeping only the values below 0 is up to the caller.
    if (c.payout) return parts.base;
    const DebtSums paid = paidInParts(parts);
    if (column == QLatin1String("OP_SUM")) return paid.base;
    if (column == QLatin1String("OP_PERC_SUM")) return paid.perc;
    if (column == QLatin1String("OP_STORAGE_SUM")) return paid.storage;
    return paid.penalty;
}

int dayMarker() {
    // The receipt kind is passed whatever the order's own kind, so the receipts and expenses of a
    // summary day share one register number, the one heldMarker searches for.
    return static_cast<int>(orderRegister(OrderKind::DayCategory, CashOrderKind::Receipt));
}

int heldMarker(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    // The day is taken before the marker is read. In the reverse order another transaction could
    // add or remove the marker between the two steps, and the answer would be stale.
    takeCashDays(*transaction, branch, {date});
    fb::Statement st(transaction);
    st.setSql(QStringLiteral("select ID from REGISTERS where R_DATE = :DATE_FOR and R_TYPE = :MARKER and ") +
              branch.condition(QStringLiteral("ID_FILIAL")));
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.setParam(QStringLiteral("MARKER"), dayMarker());
    st.execute();
    return st.fetch() ? st.value(0).toInt() : -1;
}

// Fills events_ and parts_ in a single pass over the rows; amount, numbers and names then answer
// from them. The transaction is kept as a bare pointer because names queries again later, so it
// must outlive this object.
DayServices::DayServices(DateTime date, const BranchKey& branch, fb::Transaction* transaction,
                         std::optional<std::pair<int, bool>> only)
    : date_(date), branch_(branch), transaction_(transaction) {
    if (!only) ++wholeDays_;
    // The text continues the where clause that rows() leaves open: {3, true} adds " and
    // DAS.ID_EVENT = 3 and A.PRICE > 0".
    const QString part = !only ? QString()
                               : QStringLiteral(" and DAS.ID_EVENT = %1 and A.PRICE %2 0")
                                     .arg(only->first)
                                     .arg(only->second ? QStringLiteral(">") : QStringLiteral("<"));
    // "order by 6" means the sixth selected column, the contract number. append needs equal
    // numbers side by side, so a column added or moved in this list must keep that position right.
    ufb::AutoQuery q(QStringLiteral("select DAS.ID_EVENT as E, A.ID, A.NAME, A.PRICE, PC.FILIAL_ID as F, "
                                    "PC.CONTRACT_NUM as C_NUM") +
                         rows() + part + QStringLiteral(" order by 6"),
                     transaction);
    q->setParam(QStringLiteral("DATE_FOR"), date);
    q->setParam(QStringLiteral("BRANCH"), branch.param());
    q->open();
    data::Field& event = q->fieldByName(QStringLiteral("E"));
    data::Field& id = q->fieldByName(QStringLiteral("ID"));
    data::Field& name = q->fieldByName(QStringLiteral("NAME"));
    data::Field& price = q->fieldByName(QStringLiteral("PRICE"));
    data::Field& filial = q->fieldByName(QStringLiteral("F"));
    data::Field& number = q->fieldByName(QStringLiteral("C_NUM"));
    for (; !q->eof(); q->next()) {
        if (event.isNull()) continue;
        const int e = event.asInteger();
        // The event is noted before the price and branch checks, so events() may hold an event for
        // which parts_ has no entry; amount then gives 0 and the texts are empty.
        events_.insert(e);
        const qint64 value = price.isNull() ? 0 : price.value().toInt64();
        if (value == 0 || BranchKey::of(filial.value()) != branch) continue;
        // The key's second half is the sign: prices 500, 300 and -200 of event 2 make {2, true}
        // with 800 and {2, false} with -200. Zero prices never get here.
        Part& part = parts_[{e, value > 0}];
        part.amount += value;
        append(part.numbers, part.lastNumber, Last{true, number.isNull(), number.asString()}, u",");
        // One row of each name spelling is enough for the names' own read.
        part.nameRows.try_emplace(name.isNull() ? std::optional<QString>() : name.asString(), id.asInteger());
    }
}

qint64 DayServices::amount(int event, bool receipts) const {
    const auto it = parts_.find({event, receipts});
    return it == parts_.end() ? 0 : it->second.amount;
}

QString DayServices::numbers(int event, bool receipts) const {
    const auto it = parts_.find({event, receipts});
    return it == parts_.end() ? QString() : it->second.numbers;
}

QString DayServices::names(int event, bool receipts) const {
    const auto it = parts_.find({event, receipts});
    if (it == parts_.end()) return QString();
    const auto& spellings = it->second.nameRows;
    ufb::AutoQuery q(transaction_);
    // Each spelling needs one parameter, so up to 64 of them are read back by row id. Beyond that
    // the day's rows are queried again instead of growing the list.
    if (spellings.size() <= kNameRowsMax) {
        QStringList places;
        // Three spellings give ":R0,:R1,:R2"; the loop below must number its parameters from 0 in
        // the same way.
        for (size_t i = 0; i < spellings.size(); ++i) places << QStringLiteral(":R%1").arg(i);
        q->setSql(QStringLiteral("select distinct NAME from ADD_SERVICES where ID in (") + places.join(u',') +
                  u')');
        int i = 0;
        for (const auto& [spelling, row] : spellings) q->setParam(QStringLiteral("R%1").arg(i++), row);
    } else {
        // Repeats the constructor's filters on event, sign and owner's branch, so that both ways
        // of reading yield the same names.
        q->setSql(QStringLiteral("select distinct A.NAME") + rows() +
                  QStringLiteral(" and DAS.ID_EVENT = %1 and A.PRICE %2 0 and ")
                      .arg(event)
                      .arg(receipts ? QStringLiteral(">") : QStringLiteral("<")) +
                  branch_.condition(QStringLiteral("PC.FILIAL_ID")));
        q->setParam(QStringLiteral("DATE_FOR"), date_);
        q->setParam(QStringLiteral("BRANCH"), branch_.param());
    }
    q->open();
    return udb::joinFieldValues(*q.get(), QStringLiteral("NAME"), QStringLiteral("; "));
}

QString DayServices::rows() const {
    // An event 2 row with ID_OBJ 70 goes through operation 70 to its contract, while an event 3
    // row with ID_OBJ 70 means contract 70 itself. The left joins keep rows without an owner,
    // whose event the constructor still notes.
    return QStringLiteral(
               " from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE left join "
               "PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ left join "
               "PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, "
               "PO.DEPOSIT_ID) where A.DATA = :DATE_FOR and ") +
           branch_.condition(QStringLiteral("A.FILIAL_ID"), QStringLiteral("BRANCH"));
}

void fillDayOrder(WarrantInfo& order, const cashcalc::Template& t, const BranchKey& branch, int marker,
                  qint64 amount, const QString& subject, const QString& foundation, const QString& addition) {
    order.SetField(WarrantInfo::wW_TYPE, t.type);
    order.SetField(WarrantInfo::wACCOUNT_NUMBER, t.account);
    order.SetField(WarrantInfo::wW_SUM, amount);
    order.SetField(WarrantInfo::wOPERATION_SUBJECT, subject);
    order.SetField(WarrantInfo::wFOUNDATION, foundation);
    order.SetField(WarrantInfo::wADDITION, addition);
    // Emptied on purpose, not skipped: an order found among the day's orders may be filled again,
    // and must not keep an earlier text.
    order.SetField(WarrantInfo::wIDENTIFICATION_DATA, QString());
    order.SetField(WarrantInfo::wID_FILIAL, branch.param());
    order.SetField(WarrantInfo::wID_REGISTER, marker);
    setShares(order, orderShares(OrderKind::DayCategory));
}

void dropEmptyDay(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    {
        // One row is enough to prove the day is in use, whatever kind of order it is; the inner
        // block ends this query before the delete starts.
        ufb::AutoQuery q(QStringLiteral("SELECT first 1 id from warrantes where W_DATE = :DATE_FOR and ") +
                             branch.condition(QStringLiteral("ID_FILIAL")),
                         transaction);
        q->setParam(QStringLiteral("DATE_FOR"), date);
        q->open();
        if (!q->eof()) return;
    }
    fb::Statement st(transaction);
    // There is no condition on R_TYPE, so every register of the branch for that date goes, not the
    // day marker alone.
    st.setSql(QStringLiteral("delete from registers where R_DATE = :DATE_FOR and ") +
              branch.condition(QStringLiteral("ID_FILIAL")));
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.execute();
}

}  // namespace TolvLogic::sumday
