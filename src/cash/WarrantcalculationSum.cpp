// The summary method: every regeneration recomputes every money category of the day and branch from
// the stored rows, so any regeneration of a day leaves the same orders.

#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"
#include "WarrantcalculationSteps.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

QString num(int value) {
    return QString::number(value);
}

// A new day marker on the transaction; its id.
int insertMarker(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"), transaction);
    fb::Statement st(transaction);
    st.setSql(QStringLiteral(" INSERT INTO REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) VALUES (") +
              num(id) + QStringLiteral(", :BRANCH, 0, -1, :DATE_FOR)"));
    st.setParam(QStringLiteral("BRANCH"), branch.param());
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.execute();
    return id;
}

// The day marker as the caller's transaction sees it (committed, or its own); -1 when there is none. The
// day is the transaction's from here on (a save took it before it wrote, and holds it): another
// workstation's regeneration of the day waits for this one and then sees its orders.
int heldMarker(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    takeCashDays(*transaction, branch, {date});
    fb::Statement st(transaction);
    st.setSql(QStringLiteral("select ID from REGISTERS where R_DATE = :DATE_FOR and R_TYPE = 0 and ") +
              branch.condition(QStringLiteral("ID_FILIAL")));
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.execute();
    return st.fetch() ? st.value(0).toInt() : -1;
}

// Where a category's amount and contract numbers come from: the day's operations whose share has the
// sign, sold contracts closed that day, or the contracts made that day (their deposits) together with
// the operations paying out.
enum class Source { Operations, Sales, OperationsAndNewContracts };

struct Category {
    const char* code;
    Source source;
    const char* share;  // the operations' column; null for sales
    bool payout;        // the share counts when below 0, else when above
    bool closedList;    // the ADDITION names the contracts closed that day, else it is the subject
};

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

// A distinct list of texts built from rows ordered by that text, as "select distinct" gives it: a
// repeated text follows its first.
struct Last {
    bool any = false;
    bool null = false;
    QString text;
};

// The database compares texts as if padded with spaces: "A" and "A " are one value.
bool same(const Last& a, const Last& b) {
    if (a.null || b.null) return a.null == b.null;
    qsizetype n = a.text.size();
    qsizetype m = b.text.size();
    while (n > 0 && a.text[n - 1] == u' ') --n;
    while (m > 0 && b.text[m - 1] == u' ') --m;
    return QStringView(a.text).left(n) == QStringView(b.text).left(m);
}

void append(QString& list, Last& last, const Last& current, QStringView separator = u"; ") {
    if (last.any && same(last, current)) return;
    if (last.any) list += separator;
    list += current.text;
    last = current;
}

// An operation's parts as stored.
DebtSums partsOf(const data::Field& sum, const data::Field& perc, const data::Field& storage,
                 const data::Field& penalty) {
    const auto value = [](const data::Field& f) { return f.isNull() ? 0 : f.asInteger(); };
    DebtSums parts;
    parts.base = value(sum);
    parts.perc = value(perc);
    parts.storage = value(storage);
    parts.penalty = value(penalty);
    return parts;
}

// The category's share of an operation: what it pays in, a charge paid ahead that a closing counted
// coming off (paidInParts); for the payout, what a loan increase pays out (below 0).
qint64 shareOf(const Category& c, const DebtSums& parts) {
    const QLatin1String column(c.share);
    if (c.payout) return parts.base;
    const DebtSums paid = paidInParts(parts);
    if (column == QLatin1String("OP_SUM")) return paid.base;
    if (column == QLatin1String("OP_PERC_SUM")) return paid.perc;
    if (column == QLatin1String("OP_STORAGE_SUM")) return paid.storage;
    return paid.penalty;
}

// The credit a closing counted that came off the category's share of the operation.
qint64 creditOff(const Category& c, const DebtSums& parts) {
    if (c.payout || creditCounted(parts) == 0) return 0;
    DebtSums in = parts;
    for (int* part : {&in.base, &in.storage, &in.perc, &in.penalty}) *part = std::max(*part, 0);
    return shareOf(c, in) - shareOf(c, parts);
}

std::atomic<qint64> wholeDays{0};
std::atomic<qint64> wholeDayServices{0};

// The amounts and contract numbers of every category, from one read of the day's rows ordered by
// number: each row is counted in the sums and lists it belongs to. Each list is distinct and in the
// database's order of the numbers.
class DayRows {
public:
    DayRows(const std::vector<Category>& all, DateTime date, const BranchKey& branch,
            fb::Transaction* transaction)
        : amounts_(all.size()), numbers_(all.size()), closed_(all.size()), credits_(all.size()) {
        ++wholeDays;
        const QString contractOf = branch.condition(QStringLiteral("PC.FILIAL_ID"));
        // SRC 0: an operation of the day; 1: a sale that makes an order, AMOUNT its sum; 2: a contract
        // made that day, once per deposit with AMOUNT its sum (once with none when it has none). Each
        // is found by the day's index that holds the branch, so no other branch's rows are read: the
        // operations by the branch they keep, the contracts by their own.
        ufb::AutoQuery q(
            QStringLiteral(
                "select 0 as SRC, PC.CONTRACT_NUM as C_NUM, PO.OP_SUM, PO.OP_PERC_SUM, PO.OP_STORAGE_SUM, "
                "PO.OP_PENALTY_SUM, iif(PC.CONTRACT_CLOSE = :DATE_FOR and PC.CONTRACT_STATE = 1, 1, 0) as "
                "CLOSED, cast(null as integer) as AMOUNT from PENALTY_CONTRACTS PC, PENALTY_OPERATIONS PO "
                "where PO.OP_DATE = :DATE_FOR and ") +
                branch.condition(QStringLiteral("PO.FILIAL_ID")) +
                QStringLiteral(" and PO.DEPOSIT_ID = PC.CONTRACT_ID and ") + contractOf +
                QStringLiteral(
                    " union all select 1, PC.CONTRACT_NUM, null, null, null, null, 0, S.SALE_SUM from SALES "
                    "S, PENALTY_CONTRACTS PC where PC.CONTRACT_CLOSE = :DATE_FOR and S.IS_CREATE_WARRANT = 1 "
                    "and S.CONTRACT_ID = PC.CONTRACT_ID and ") +
                contractOf +
                QStringLiteral(
                    " union all select 2, PC.CONTRACT_NUM, null, null, null, null, 0, PD.DEPOSIT_SUM from "
                    "PENALTY_CONTRACTS PC left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = PC.CONTRACT_ID "
                    "where PC.CONTRACT_DATE = :DATE_FOR and ") +
                contractOf + QStringLiteral(" order by 2"),
            transaction);
        q->setParam(QStringLiteral("DATE_FOR"), date);
        q->open();
        const data::Field& sum = q->fieldByName(QStringLiteral("OP_SUM"));
        const data::Field& perc = q->fieldByName(QStringLiteral("OP_PERC_SUM"));
        const data::Field& storage = q->fieldByName(QStringLiteral("OP_STORAGE_SUM"));
        const data::Field& penalty = q->fieldByName(QStringLiteral("OP_PENALTY_SUM"));
        data::Field& source = q->fieldByName(QStringLiteral("SRC"));
        data::Field& number = q->fieldByName(QStringLiteral("C_NUM"));
        data::Field& closedToday = q->fieldByName(QStringLiteral("CLOSED"));
        data::Field& rowAmount = q->fieldByName(QStringLiteral("AMOUNT"));
        std::vector<Last> lastNumber(all.size());
        std::vector<Last> lastClosed(all.size());
        for (; !q->eof(); q->next()) {
            const int src = source.asInteger();
            const Last current{true, number.isNull(), number.asString()};
            const qint64 amount = rowAmount.isNull() ? 0 : rowAmount.value().toInt64();
            const DebtSums parts = src == 0 ? partsOf(sum, perc, storage, penalty) : DebtSums();
            for (size_t i = 0; i < all.size(); ++i) {
                const Category& c = all[i];
                bool counts = false;
                bool closes = false;
                if (src == 0 && c.share) {
                    const qint64 value = shareOf(c, parts);
                    counts = c.payout ? value < 0 : value > 0;
                    closes = c.closedList && value > 0 && closedToday.asInteger() == 1;
                    // What an operation pays out counts as a positive amount.
                    if (counts) amounts_[i] += c.payout ? -value : value;
                    if (const qint64 credit = creditOff(c, parts)) {
                        if (!credits_[i].isEmpty()) credits_[i] += QStringLiteral(", ");
                        credits_[i] += current.text + QStringLiteral(" — ") +
                                       core::formatFixed(static_cast<double>(credit) / 100.0, 2);
                    }
                } else if (src == 1) {
                    counts = c.source == Source::Sales;
                    if (counts) amounts_[i] += amount;
                } else if (src == 2) {
                    counts = c.source == Source::OperationsAndNewContracts;
                    if (counts) amounts_[i] += amount;
                }
                if (counts) append(numbers_[i], lastNumber[i], current);
                if (closes) append(closed_[i], lastClosed[i], current);
            }
        }
    }
    qint64 amount(size_t category) const { return amounts_[category]; }
    const QString& numbers(size_t category) const { return numbers_[category]; }
    const QString& closed(size_t category) const { return closed_[category]; }
    // The credits closings counted against the category: "<number> — <amount>", joined by ", ".
    const QString& credits(size_t category) const { return credits_[category]; }

private:
    std::vector<qint64> amounts_;
    std::vector<QString> numbers_;
    std::vector<QString> closed_;
    std::vector<QString> credits_;
};

// The branch's services rows of the day, walked once for every event and sign: the events that have rows
// that day, and for the rows with a price of each sign the amount, the distinct contract numbers and the
// distinct names. A row belongs to the branch through its owner, told by the row's own event: a contract
// for events 0 and 3, an operation for 1, 2 and 4 (the two kinds of ids coincide). The rows are read by
// the branch each keeps, and the owner's branch is asked all the same.
class DayServices {
public:
    // With only: the rows of that event and sign alone (true: the receipts), whose part is then the same
    // as the whole day's.
    DayServices(DateTime date, const BranchKey& branch, fb::Transaction* transaction,
                std::optional<std::pair<int, bool>> only = std::nullopt)
        : date_(date), branch_(branch), transaction_(transaction) {
        if (!only) ++wholeDayServices;
        const QString part = !only ? QString()
                                   : QStringLiteral(" and DAS.ID_EVENT = %1 and A.PRICE %2 0")
                                         .arg(only->first)
                                         .arg(only->second ? QStringLiteral(">") : QStringLiteral("<"));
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
            events_.insert(e);
            const qint64 value = price.isNull() ? 0 : price.value().toInt64();
            if (value == 0 || BranchKey::of(filial.value()) != branch) continue;
            Part& part = parts_[{e, value > 0}];
            part.amount += value;
            append(part.numbers, part.lastNumber, Last{true, number.isNull(), number.asString()}, u",");
            // One row of each name spelling is enough for the names' own read.
            part.nameRows.try_emplace(name.isNull() ? std::optional<QString>() : name.asString(),
                                      id.asInteger());
        }
    }

    const std::set<int>& events() const { return events_; }
    // What the rows of the sign add up to: paid by the client above 0, paid out below.
    qint64 amount(int event, bool receipts) const {
        const auto it = parts_.find({event, receipts});
        return it == parts_.end() ? 0 : it->second.amount;
    }
    QString numbers(int event, bool receipts) const {
        const auto it = parts_.find({event, receipts});
        return it == parts_.end() ? QString() : it->second.numbers;
    }
    // The distinct names joined with "; ", in the order and with the equality of the database's own
    // comparison of names: read back from one row of each spelling, or, when the rows spell them in
    // too many ways, from all the rows again.
    QString names(int event, bool receipts) const {
        const auto it = parts_.find({event, receipts});
        if (it == parts_.end()) return QString();
        const auto& spellings = it->second.nameRows;
        ufb::AutoQuery q(transaction_);
        if (spellings.size() <= kNameRowsMax) {
            QStringList places;
            for (size_t i = 0; i < spellings.size(); ++i) places << QStringLiteral(":R%1").arg(i);
            q->setSql(QStringLiteral("select distinct NAME from ADD_SERVICES where ID in (") +
                      places.join(u',') + u')');
            int i = 0;
            for (const auto& [spelling, row] : spellings) q->setParam(QStringLiteral("R%1").arg(i++), row);
        } else {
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

private:
    static constexpr size_t kNameRowsMax = 64;
    // The day's rows the branch keeps (:DATE_FOR, :BRANCH), with their owners.
    QString rows() const {
        return QStringLiteral(
                   " from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE left join "
                   "PENALTY_OPERATIONS PO on DAS.ID_EVENT in (1, 2, 4) and PO.OP_ID = A.ID_OBJ left join "
                   "PENALTY_CONTRACTS PC on PC.CONTRACT_ID = iif(DAS.ID_EVENT in (0, 3), A.ID_OBJ, "
                   "PO.DEPOSIT_ID) where A.DATA = :DATE_FOR and ") +
               branch_.condition(QStringLiteral("A.FILIAL_ID"), QStringLiteral("BRANCH"));
    }

    struct Part {
        qint64 amount = 0;
        QString numbers;
        Last lastNumber;
        std::map<std::optional<QString>, int> nameRows;
    };

    DateTime date_;
    BranchKey branch_;
    fb::Transaction* transaction_;
    std::set<int> events_;
    std::map<std::pair<int, bool>, Part> parts_;
};

// The order of the day and template (and services event) as found among the day's orders, given its
// amount and texts.
void fillDayOrder(WarrantInfo& order, const cashcalc::Template& t, const BranchKey& branch, int marker,
                  qint64 amount, const QString& subject, const QString& foundation, const QString& addition) {
    order.SetField(WarrantInfo::wW_TYPE, t.type);
    order.SetField(WarrantInfo::wACCOUNT_NUMBER, t.account);
    order.SetField(WarrantInfo::wW_SUM, amount);
    order.SetField(WarrantInfo::wOPERATION_SUBJECT, subject);
    order.SetField(WarrantInfo::wFOUNDATION, foundation);
    order.SetField(WarrantInfo::wADDITION, addition);
    order.SetField(WarrantInfo::wIDENTIFICATION_DATA, QString());
    order.SetField(WarrantInfo::wID_FILIAL, branch.param());
    order.SetField(WarrantInfo::wID_REGISTER, marker);
}

void storeDayOrder(WarrantInfo& order, const cashcalc::Template& t, const BranchKey& branch, int marker,
                   qint64 amount, const QString& subject, const QString& foundation, const QString& addition,
                   cashcalc::DayOrders& dayOrders, std::optional<int> serviceEvent = std::nullopt) {
    dayOrders.loadOrInit(order, t.id, serviceEvent);
    fillDayOrder(order, t, branch, marker, amount, subject, foundation, addition);
}

// A kind of the day's money is one order: the first holds the whole amount, and the others of a day split
// by hand go, so that the kind's orders add up to the day's money whatever the split left.
void dropOtherDayOrders(int templateId, std::optional<int> serviceEvent, cashcalc::DayOrders& dayOrders,
                        fb::Transaction* transaction) {
    for (const int id : dayOrders.others(templateId, serviceEvent)) {
        fb::Statement st(transaction);
        st.setSql(QStringLiteral("delete from WARRANTES where ID = :ID"));
        st.setParam(QStringLiteral("ID"), id);
        st.execute();
    }
}

// The orders of the services events of the day: the list's event, those with services rows that day and
// those with an order that day.
void storeServiceOrders(DateTime date, const BranchKey& branch, int marker, ServicesList* services,
                        cashcalc::Templates& templates, cashcalc::DayOrders& dayOrders,
                        fb::Transaction* transaction) {
    DayServices dayServices(date, branch, transaction);
    std::set<int> events = dayServices.events();
    if (services) events.insert(services->getEvent());
    events.merge(dayOrders.serviceEvents());
    for (const int event : events) {
        if (event < astCONTRACT || event > astCLOSE) continue;
        for (const bool receipts : {true, false}) {
            const qint64 sum = dayServices.amount(event, receipts);
            const qint64 amount = receipts ? sum : -sum;
            QString numbers;
            QString names;
            if (amount != 0) {
                numbers = dayServices.numbers(event, receipts);
                names = dayServices.names(event, receipts);
            }
            const cashcalc::Template& t = templates.get(receipts ? QStringLiteral("RECEIPT_SERVICE")
                                                                 : QStringLiteral("EXPENSE_SERVICE"));
            const QString subject = t.subject + u' ' + numbers;
            WarrantInfo order;
            storeDayOrder(order, t, branch, marker, amount, subject,
                          t.foundation + QStringLiteral(": ") + names.toLower(), subject, dayOrders, event);
            order.SetField(WarrantInfo::wID_SERVICE_EVENT, event);
            cashcalc::storeOrder(order, branch, transaction);
            dropOtherDayOrders(t.id, event, dayOrders, transaction);
        }
    }
}

// A day left without any order follows the setting again.
void dropEmptyDay(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    {
        ufb::AutoQuery q(QStringLiteral("SELECT first 1 id from warrantes where W_DATE = :DATE_FOR and ") +
                             branch.condition(QStringLiteral("ID_FILIAL")),
                         transaction);
        q->setParam(QStringLiteral("DATE_FOR"), date);
        q->open();
        if (!q->eof()) return;
    }
    fb::Statement st(transaction);
    st.setSql(QStringLiteral("delete from registers where R_DATE = :DATE_FOR and ") +
              branch.condition(QStringLiteral("ID_FILIAL")));
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.execute();
}

// ---- one operation added ----------------------------------------------------------------------------

// The order of CONTRACT_NUM as the database keeps it: WIN1251 codes, the shorter text padded with
// blanks.
int compareStored(const QString& a, const QString& b) {
    // Plain ASCII, as numbers mostly are, is its own WIN1251 code: no conversion.
    const auto ascii = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (ascii(a) && ascii(b)) {
        const qsizetype n = std::max(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t ca = i < a.size() ? a[i].unicode() : u' ';
            const char16_t cb = i < b.size() ? b[i].unicode() : u' ';
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        return 0;
    }
    // One converter for the thread: making one costs more than the comparisons of a whole list.
    thread_local QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    const QByteArray x = encoder.encode(a);
    const QByteArray y = encoder.encode(b);
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : ' ');
        const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : ' ');
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
}

// The contract numbers a stored text lists after the template's subject and a blank, between the
// separators (a category's "; ", a services order's ","); none when the text is not one the
// regeneration would have written with this template.
std::optional<QStringList> listedNumbers(const QString& stored, const QString& subject,
                                         const QString& separator = QStringLiteral("; ")) {
    const QString prefix = subject + u' ';
    if (!stored.startsWith(prefix)) return std::nullopt;
    const QString list = stored.mid(prefix.size());
    if (list.isEmpty()) return QStringList();
    QStringList numbers = list.split(separator);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (numbers[i].isEmpty()) return std::nullopt;
        if (i > 0 && compareStored(numbers[i - 1], numbers[i]) >= 0) return std::nullopt;
    }
    return numbers;
}

// The exists-condition over a contract PC (:DATE_FOR, :OP_ID) under which the category lists its
// number that day through a row other than the operation.
QString listedThrough(const Category& c) {
    QString other =
        QStringLiteral(
            "exists (select 1 from PENALTY_OPERATIONS PO where PO.DEPOSIT_ID = PC.CONTRACT_ID and "
            "PO.OP_DATE = :DATE_FOR and PO.OP_ID <> :OP_ID and PO.") +
        QString::fromLatin1(c.share) + (c.payout ? QStringLiteral(" < 0)") : QStringLiteral(" > 0)"));
    if (c.source == Source::OperationsAndNewContracts)
        other = QStringLiteral("(PC.CONTRACT_DATE = :DATE_FOR or ") + other + u')';
    return other;
}

// The questions of one new operation whether some numbers of an order's list stand there through a
// row of the day other than the operation's, each with its condition over the contract; asked first,
// then answered together by one statement that finds the contracts by their numbers (the branch's index
// alone would walk every contract of the branch).
class ListedElsewhere {
public:
    size_t ask(const QString& condition, const QStringList& numbers) {
        conditions_.push_back(condition);
        asked_.push_back(numbers);
        return asked_.size() - 1;
    }
    void answer(DateTime date, const BranchKey& branch, int opId, fb::Transaction* transaction) {
        QStringList numbers;
        for (const QStringList& list : asked_) {
            for (const QString& n : list)
                if (!numbers.contains(n)) numbers << n;
        }
        if (numbers.isEmpty()) return;
        QStringList flags;
        for (size_t i = 0; i < conditions_.size(); ++i)
            flags << QStringLiteral("iif(") + conditions_[i] + QStringLiteral(", 1, 0) as Q%1").arg(i);
        QStringList places;
        for (qsizetype i = 0; i < numbers.size(); ++i) places << QStringLiteral(":X%1").arg(i);
        ufb::AutoQuery q(QStringLiteral("select PC.CONTRACT_NUM as C_NUM, ") +
                             flags.join(QStringLiteral(", ")) +
                             QStringLiteral(" from PENALTY_CONTRACTS PC where ") +
                             branch.condition(QStringLiteral("PC.FILIAL_ID"), QStringLiteral("BRANCH")) +
                             QStringLiteral(" and PC.CONTRACT_NUM in (") + places.join(u',') +
                             QStringLiteral(") PLAN (PC INDEX (IDX_PENALTY_CONTRACTS_NUM))"),
                         transaction);
        q->setParam(QStringLiteral("DATE_FOR"), date);
        q->setParam(QStringLiteral("OP_ID"), opId);
        q->setParam(QStringLiteral("BRANCH"), branch.param());
        for (qsizetype i = 0; i < numbers.size(); ++i) q->setParam(QStringLiteral("X%1").arg(i), numbers[i]);
        q->open();
        data::Field& number = q->fieldByName(QStringLiteral("C_NUM"));
        for (; !q->eof(); q->next()) {
            for (size_t i = 0; i < conditions_.size(); ++i) {
                if (q->fieldByName(QStringLiteral("Q%1").arg(i)).asInteger() == 1)
                    through_.emplace_back(i, number.asString());
            }
        }
    }
    // How many of the question's numbers (distinct, as the database compares them) stand there so.
    int count(size_t question) const {
        int n = 0;
        for (const QString& asked : asked_[question]) {
            n += std::any_of(through_.begin(), through_.end(), [&](const auto& row) {
                return row.first == question && compareStored(row.second, asked) == 0;
            });
        }
        return n;
    }

private:
    std::vector<QString> conditions_;
    std::vector<QStringList> asked_;
    std::vector<std::pair<size_t, QString>> through_;
};

// A number's place in a stored list. The list's own separators could stand inside a number too: the
// number goes in only between two neighbours that are whole numbers of the list, which the question
// asks. Listed already: its one listing must come from another row of the day.
struct Placement {
    QStringList numbers;
    QString number;
    qsizetype at = 0;
    bool listed = false;
    std::optional<size_t> question;
};

Placement place(QStringList numbers, const QString& number, const QString& condition,
                ListedElsewhere& elsewhere) {
    Placement p{std::move(numbers), number};
    while (p.at < p.numbers.size() && compareStored(p.numbers[p.at], number) < 0) ++p.at;
    p.listed = p.at < p.numbers.size() && compareStored(p.numbers[p.at], number) == 0;
    QStringList neighbours;
    if (p.listed) {
        neighbours << p.numbers[p.at];
    } else {
        if (p.at > 0) neighbours << p.numbers[p.at - 1];
        if (p.at < p.numbers.size()) neighbours << p.numbers[p.at];
    }
    if (!neighbours.isEmpty()) p.question = elsewhere.ask(condition, neighbours);
    return p;
}

// The list with the number in its place once the questions are answered; none when the neighbours are
// not all whole numbers of the list.
std::optional<QStringList> placed(const Placement& p, const ListedElsewhere& elsewhere) {
    if (p.listed) {
        if (elsewhere.count(*p.question) != 1) return std::nullopt;
        return p.numbers;
    }
    QStringList numbers = p.numbers;
    if (p.question) {
        const qsizetype neighbours = (p.at > 0 ? 1 : 0) + (p.at < numbers.size() ? 1 : 0);
        if (elsewhere.count(*p.question) != neighbours) return std::nullopt;
    }
    numbers.insert(p.at, p.number);
    return numbers;
}

// The operation's parts as its record holds them.
DebtSums partsOf(const TPenaltyOperationInfo& operation) {
    const auto value = [&operation](int column) {
        const Variant v = operation.getValue(column);
        return v.isEmpty() ? 0 : v.toInt();
    };
    DebtSums parts;
    parts.base = value(TPenaltyOperationInfo::oOP_SUM);
    parts.perc = value(TPenaltyOperationInfo::oOP_PERC_SUM);
    parts.storage = value(TPenaltyOperationInfo::oOP_STORAGE_SUM);
    parts.penalty = value(TPenaltyOperationInfo::oOP_PENALTY_SUM);
    return parts;
}

// ---- one operation's services added -----------------------------------------------------------------

// The services rows of the day of one event and sign that belong to the branch through an operation
// other than the given one (:DATE_FOR, :OP_ID, :BRANCH), read by the branch they keep.
QString otherOperationRows(const BranchKey& branch, int event, bool receipts) {
    return QStringLiteral(
               " from ADD_SERVICES A join DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE join "
               "PENALTY_OPERATIONS PO on PO.OP_ID = A.ID_OBJ join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = "
               "PO.DEPOSIT_ID where A.DATA = :DATE_FOR and ") +
           branch.condition(QStringLiteral("A.FILIAL_ID"), QStringLiteral("BRANCH")) +
           QStringLiteral(" and DAS.ID_EVENT = ") + QString::number(event) +
           QStringLiteral(" and A.ID_OBJ <> :OP_ID and ") +
           branch.condition(QStringLiteral("PC.FILIAL_ID"), QStringLiteral("BRANCH")) +
           QStringLiteral(" and A.PRICE ") + (receipts ? QStringLiteral("> 0") : QStringLiteral("< 0"));
}

// What one operation's services rows add to the services order of one event and sign: the sum of their
// prices (below 0 for those paid out) and the distinct spellings of their names.
struct AddedServices {
    qint64 sum = 0;
    std::set<QString> names;
};
using ServiceKey = std::pair<int, bool>;  // the event, and true for the receipts

// The operation's own services rows of the day by event and sign (an id of ID_OBJ is an operation's only
// under the events of an operation); rows priced 0 count in no order. None when a row has no name. They
// are found by the object alone ("+ 0" keeps the server from also walking the day's index).
std::optional<std::map<ServiceKey, AddedServices>> servicesOf(int opId, DateTime date,
                                                              fb::Transaction* transaction) {
    ufb::AutoQuery q(QStringLiteral("select DAS.ID_EVENT as E, A.NAME, A.PRICE from ADD_SERVICES A join "
                                    "DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE where A.ID_OBJ = :OP_ID "
                                    "and A.DATA + 0 = :DATE_FOR and DAS.ID_EVENT in (1, 2, 4)"),
                     transaction);
    q->setParam(QStringLiteral("OP_ID"), opId);
    q->setParam(QStringLiteral("DATE_FOR"), date);
    q->open();
    data::Field& event = q->fieldByName(QStringLiteral("E"));
    data::Field& name = q->fieldByName(QStringLiteral("NAME"));
    data::Field& price = q->fieldByName(QStringLiteral("PRICE"));
    std::map<ServiceKey, AddedServices> added;
    for (; !q->eof(); q->next()) {
        const qint64 value = price.isNull() ? 0 : price.value().toInt64();
        if (value == 0) continue;
        if (name.isNull()) return std::nullopt;
        AddedServices& part = added[{event.asInteger(), value > 0}];
        part.sum += value;
        part.names.insert(name.asString());
    }
    return added;
}

// Binds the parameters every statement over the other operations' services rows names.
void bindOtherRows(fb::Query& q, DateTime date, const BranchKey& branch, int opId) {
    q.setParam(QStringLiteral("DATE_FOR"), date);
    q.setParam(QStringLiteral("OP_ID"), opId);
    q.setParam(QStringLiteral("BRANCH"), branch.param());
}

// What the branch's rows of the day hold of the names the operation brings: the names (by event and sign)
// that another operation's row of that event, sign and branch spells exactly so, and whether any of the
// branch's rows of the day spells one of them in a way the database takes for the same name ("A" and
// "A "); another branch's rows are in no order of this one's. One statement: each exact look stops at its
// first row, and the branch's rows are walked once, without joins, for every name at once.
struct NamesOnRows {
    std::set<std::pair<ServiceKey, QString>> exact;
    bool alike = false;
};
NamesOnRows namesOnRows(const std::map<ServiceKey, AddedServices>& added, DateTime date,
                        const BranchKey& branch, int opId, fb::Transaction* transaction) {
    std::vector<std::pair<ServiceKey, QString>> names;
    QStringList looks;
    QStringList spellings;
    for (const auto& [key, part] : added) {
        for (const QString& name : part.names) {
            const QString n = QString::number(names.size());
            looks << QStringLiteral("(select first 1 1") + otherOperationRows(branch, key.first, key.second) +
                         QStringLiteral(" and A.NAME = :N%1 and char_length(A.NAME) = :L%1) as E%1").arg(n);
            // Another spelling of a name without trailing blanks is a longer one: the lengths alone
            // turn most rows away before any comparison of texts.
            spellings << (name.endsWith(u' ')
                              ? QStringLiteral("(char_length(A.NAME) <> :L%1 and A.NAME = :N%1)")
                              : QStringLiteral("(char_length(A.NAME) > :L%1 and A.NAME = :N%1)"))
                             .arg(n);
            names.emplace_back(key, name);
        }
    }
    NamesOnRows on;
    if (names.empty()) return on;
    ufb::AutoQuery q(
        QStringLiteral("select ") + looks.join(QStringLiteral(", ")) +
            QStringLiteral(", (select first 1 1 from ADD_SERVICES A where A.DATA = :DATE_FOR and ") +
            branch.condition(QStringLiteral("A.FILIAL_ID"), QStringLiteral("BRANCH")) +
            QStringLiteral(" and (") + spellings.join(QStringLiteral(" or ")) +
            QStringLiteral(")) as ALIKE from RDB$DATABASE"),
        transaction);
    bindOtherRows(*q.get(), date, branch, opId);
    for (size_t i = 0; i < names.size(); ++i) {
        q->setParam(QStringLiteral("N%1").arg(i), names[i].second);
        q->setParam(QStringLiteral("L%1").arg(i), static_cast<int>(names[i].second.size()));
    }
    q->open();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!q->fieldByName(QStringLiteral("E%1").arg(i)).isNull()) on.exact.insert(names[i]);
    }
    on.alike = !q->fieldByName(QStringLiteral("ALIKE")).isNull();
    return on;
}

// Two spellings the database takes for one name: which of them its distinct list shows depends on the
// order it meets the rows in.
bool alikeSpellings(const std::set<QString>& names) {
    std::set<QString> trimmed;
    for (const QString& name : names) {
        qsizetype n = name.size();
        while (n > 0 && name[n - 1] == u' ') --n;
        if (!trimmed.insert(name.left(n)).second) return true;
    }
    return false;
}

// The exists-condition over a contract PC (:DATE_FOR, :OP_ID) under which the services order of the
// event and sign lists its number through another operation's row (found by its operation alone).
QString servicesThrough(const ServiceKey& key) {
    return QStringLiteral(
               "exists (select 1 from PENALTY_OPERATIONS PO join ADD_SERVICES A on A.ID_OBJ = PO.OP_ID join "
               "DIR_ADD_SERVICES DAS on DAS.ID = A.ID_SERVICE where PO.DEPOSIT_ID = PC.CONTRACT_ID and "
               "PO.OP_ID <> :OP_ID and A.DATA + 0 = :DATE_FOR and DAS.ID_EVENT = ") +
           QString::number(key.first) + QStringLiteral(" and A.PRICE ") +
           (key.second ? QStringLiteral("> 0)") : QStringLiteral("< 0)"));
}

// One services order as the new operation leaves it.
struct ServiceChange {
    std::unique_ptr<WarrantInfo> order;  // as stored, or new
    const cashcalc::Template* t;
    int event;
    qint64 amount;
    Placement number;  // in the subject's list
    QString foundation;
};

// The services orders the operation's own services rows change, from their stored orders: the amount
// grows by the rows' prices and the contract's number goes into its place in the subject. The names stay
// when every spelling the operation brings is on another row of the order already; otherwise they are
// read again from the rows of that event and sign alone. A stored order whose texts are not the
// regeneration's, a number the list could not place for certain, or spellings the database takes for one
// name: none, and the day is computed whole.
std::optional<std::vector<ServiceChange>> serviceChanges(
    const QString& number, int opId, DateTime date, const BranchKey& branch, cashcalc::Templates& templates,
    cashcalc::DayOrders& dayOrders, ListedElsewhere& elsewhere, fb::Transaction* transaction) {
    const std::optional<std::map<ServiceKey, AddedServices>> added = servicesOf(opId, date, transaction);
    if (!added) return std::nullopt;
    std::vector<ServiceChange> changes;
    if (added->empty()) return changes;
    if (number.contains(u',')) return std::nullopt;
    const auto templateOf = [&](const ServiceKey& key) -> const cashcalc::Template& {
        return templates.get(key.second ? QStringLiteral("RECEIPT_SERVICE")
                                        : QStringLiteral("EXPENSE_SERVICE"));
    };
    // Only the names of a stored order may stay as they are: those of the others are read anew anyway.
    // Each order is taken from the day's orders once, and stored from that record.
    std::map<ServiceKey, AddedServices> kept;
    std::map<ServiceKey, std::unique_ptr<WarrantInfo>> orders;
    for (const auto& [key, part] : *added) {
        auto stored = std::make_unique<WarrantInfo>();
        dayOrders.loadOrInit(*stored, templateOf(key).id, key.first);
        if (stored->GetField(WarrantInfo::wID).toInt() != -1) kept.emplace(key, part);
        orders.emplace(key, std::move(stored));
    }
    const NamesOnRows on = namesOnRows(kept, date, branch, opId, transaction);
    if (on.alike) return std::nullopt;
    for (const auto& [key, part] : *added) {
        if (alikeSpellings(part.names)) return std::nullopt;
        const auto& [event, receipts] = key;
        const cashcalc::Template& t = templateOf(key);
        const QString namesPrefix = t.foundation + QStringLiteral(": ");
        std::unique_ptr<WarrantInfo>& order = orders.at(key);
        const WarrantInfo& stored = *order;
        qint64 amount = 0;
        QStringList numbers;
        QString foundation;
        bool newName = true;
        if (stored.GetField(WarrantInfo::wID).toInt() != -1) {
            amount = stored.GetField(WarrantInfo::wW_SUM).toInt64();
            if (amount <= 0) return std::nullopt;
            const std::optional<QStringList> listed = listedNumbers(
                stored.GetField(WarrantInfo::wOPERATION_SUBJECT).toText(), t.subject, QStringLiteral(","));
            if (!listed || listed->isEmpty()) return std::nullopt;
            numbers = *listed;
            foundation = stored.GetField(WarrantInfo::wFOUNDATION).toText();
            if (!foundation.startsWith(namesPrefix)) return std::nullopt;
            const QStringList names = foundation.mid(namesPrefix.size()).split(QStringLiteral("; "));
            newName = false;
            for (const QString& name : part.names) {
                const bool exact = on.exact.count({key, name}) > 0;
                // A spelling the stored names do not show is not one the rows hold.
                if (exact && !names.contains(name.toLower())) return std::nullopt;
                newName = newName || !exact;
            }
        }
        if (newName) {
            const DayServices rows(date, branch, transaction, key);
            foundation = namesPrefix + rows.names(event, receipts).toLower();
        }
        changes.push_back({std::move(order), &t, event, amount + (receipts ? part.sum : -part.sum),
                           place(numbers, number, servicesThrough(key), elsewhere), foundation});
    }
    return changes;
}

}  // namespace

qint64 cashcalc::wholeDayReads() {
    return wholeDays.load();
}

qint64 cashcalc::wholeDayServicesReads() {
    return wholeDayServices.load();
}

WarrantCalculationSum::~WarrantCalculationSum() = default;

void WarrantCalculationSum::recalc(DateTime date, TPenaltyContractInfo& contract, const QString&,
                                   TPenaltyOperationInfo*, ServicesList* services, const QString&) {
    const BranchKey branch = contract.branch();
    ufb::UnitOfWork work(getTransaction(), database());
    if (FilialsDir::scIsFilialImported(branch, work.get())) return;
    regenerate(date, branch, services, work.get());
    work.commit();
}

void WarrantCalculationSum::recalcInserted(DateTime date, TPenaltyContractInfo& contract, const QString&,
                                           TPenaltyOperationInfo& operation, ServicesList* services) {
    const BranchKey branch = contract.branch();
    ufb::UnitOfWork work(getTransaction(), database());
    if (FilialsDir::scIsFilialImported(branch, work.get())) return;
    if (!addOperation(date, branch, contract, operation, work.get()))
        regenerate(date, branch, services, work.get());
    work.commit();
}

int WarrantCalculationSum::lockedMarker(DateTime date, const BranchKey& branch,
                                        fb::Transaction* transaction) {
    int marker = -1;
    // The marker is made in the regeneration's own transaction, which took the day and so is the one
    // writer of its cash: it lives and dies with the work it marks, and is written on the day the
    // transaction began, past the server's midnight too. Another workstation's marker not committed
    // yet is met by the unique index and waited for.
    retryWhileDayBusy(
        [&] {
            marker = heldMarker(date, branch, transaction);
            if (marker == -1) marker = insertMarker(date, branch, transaction);
            return true;
        },
        date);
    return marker;
}

void WarrantCalculationSum::regenerate(DateTime date, const BranchKey& branch, ServicesList* services,
                                       fb::Transaction* transaction) {
    cashcalc::Templates templates(transaction);
    const int marker = lockedMarker(date, branch, transaction);

    const std::vector<Category>& all = categories();
    const DayRows day(all, date, branch, transaction);
    cashcalc::DayOrders dayOrders(date, branch, transaction);
    for (size_t i = 0; i < all.size(); ++i) {
        const Category& c = all[i];
        const qint64 amount = day.amount(i);
        const QString& numbers = day.numbers(i);
        const cashcalc::Template& t = templates.get(QString::fromLatin1(c.code));
        const QString subject = t.subject + u' ' + numbers;
        QString addition = subject;
        if (c.closedList) {
            const QString& closed = day.closed(i);
            addition = closed.isEmpty() ? QString() : t.subject + u' ' + closed;
        }
        const QString& credits = day.credits(i);
        WarrantInfo order;
        storeDayOrder(order, t, branch, marker, amount, subject,
                      credits.isEmpty() ? t.foundation : t.foundation + cashcalc::creditNote(credits),
                      addition, dayOrders);
        cashcalc::storeOrder(order, branch, transaction);
        dropOtherDayOrders(t.id, std::nullopt, dayOrders, transaction);
    }
    storeServiceOrders(date, branch, marker, services, templates, dayOrders, transaction);
    dropEmptyDay(date, branch, transaction);
}

// Each category the operation's share counts in gains the share and, unless listed already, the
// contract's number in its place; a category it does not count in is as stored. The closed lists do
// not change: the contract is not closed that day. A day without a marker, a loan order not stored
// (a loan of 0 lists its contract all the same), texts another template wrote, a number the lists
// could not place for certain: the whole day is computed instead. The services orders change as
// serviceChanges tells, under the same terms.
bool WarrantCalculationSum::addOperation(DateTime date, const BranchKey& branch,
                                         TPenaltyContractInfo& contract, TPenaltyOperationInfo& operation,
                                         fb::Transaction* transaction) {
    using Info = TPenaltyContractInfo;
    const Variant numberValue = contract.getContractValue(Info::cCONTRACT_NUM);
    const QString number = numberValue.isEmpty() ? QString() : numberValue.toText();
    if (number.isEmpty() || number.contains(u';') || number.endsWith(u' ')) return false;
    const Variant close = contract.getContractValue(Info::cCONTRACT_CLOSE);
    if (!close.isEmpty() && close.toDateTime().datePart() == date.datePart()) return false;
    // The day is held before anything of it is read.
    const int marker = heldMarker(date, branch, transaction);
    if (marker == -1) return false;
    const int opId = operation.getValue(TPenaltyOperationInfo::oOP_ID).toInt();
    // A credit counted is told in the words of the orders: the day is computed whole.
    const DebtSums parts = partsOf(operation);
    if (creditCounted(parts) > 0) return false;

    cashcalc::Templates templates(transaction);
    // The categories the operation counts in, and the orders they and the services change.
    std::vector<std::pair<const Category*, qint64>> counted;
    std::vector<int> changed;
    for (const Category& c : categories()) {
        if (c.source == Source::Sales) continue;
        const qint64 value = shareOf(c, parts);
        if (c.payout ? value >= 0 : value <= 0) continue;
        counted.emplace_back(&c, value);
        changed.push_back(templates.get(QString::fromLatin1(c.code)).id);
    }
    for (const char* code : {"RECEIPT_SERVICE", "EXPENSE_SERVICE"})
        changed.push_back(templates.get(QString::fromLatin1(code)).id);
    // Read once the marker is held: another workstation's orders of the day are committed by then.
    cashcalc::DayOrders dayOrders(date, branch, transaction, &changed);
    struct Change {
        std::unique_ptr<WarrantInfo> order;  // as stored, or new
        const Category* c;
        const cashcalc::Template* t;
        qint64 amount;
        Placement number;  // in the subject's list
        QString closed;
        QString foundation;
    };
    std::vector<Change> changes;
    ListedElsewhere elsewhere;
    for (const auto& [category, value] : counted) {
        const Category& c = *category;
        const cashcalc::Template& t = templates.get(QString::fromLatin1(c.code));
        auto order = std::make_unique<WarrantInfo>();
        dayOrders.loadOrInit(*order, t.id, std::nullopt);
        const WarrantInfo& stored = *order;
        qint64 amount = 0;
        QStringList numbers;
        QString closed;
        QString foundation = t.foundation;
        if (stored.GetField(WarrantInfo::wID).toInt() != -1) {
            amount = stored.GetField(WarrantInfo::wW_SUM).toInt64();
            // The credits an order tells stay as they are: the operation counts none.
            foundation = stored.GetField(WarrantInfo::wFOUNDATION).toText();
            if (foundation != t.foundation && !foundation.startsWith(t.foundation + cashcalc::creditNote({})))
                return false;
            const std::optional<QStringList> listed =
                listedNumbers(stored.GetField(WarrantInfo::wOPERATION_SUBJECT).toText(), t.subject);
            if (!listed) return false;
            numbers = *listed;
            if (c.closedList) {
                const QString addition = stored.GetField(WarrantInfo::wADDITION).toText();
                const QString prefix = t.subject + u' ';
                if (!addition.isEmpty() && !addition.startsWith(prefix)) return false;
                closed = addition.isEmpty() ? QString() : addition.mid(prefix.size());
            }
        } else if (c.source == Source::OperationsAndNewContracts) {
            return false;
        }
        changes.push_back({std::move(order), &c, &t, amount + (c.payout ? -value : value),
                           place(numbers, number, listedThrough(c), elsewhere), closed, foundation});
    }
    const std::optional<std::vector<ServiceChange>> serviceOrders =
        serviceChanges(number, opId, date, branch, templates, dayOrders, elsewhere, transaction);
    if (!serviceOrders) return false;
    elsewhere.answer(date, branch, opId, transaction);
    std::vector<std::pair<QString, QString>> texts;  // each order's subject and addition
    for (const Change& change : changes) {
        const std::optional<QStringList> now = placed(change.number, elsewhere);
        if (!now) return false;
        const QString subject = change.t->subject + u' ' + now->join(QStringLiteral("; "));
        texts.emplace_back(subject, !change.c->closedList     ? subject
                                    : change.closed.isEmpty() ? QString()
                                                              : change.t->subject + u' ' + change.closed);
    }
    std::vector<QString> serviceSubjects;
    for (const ServiceChange& change : *serviceOrders) {
        const std::optional<QStringList> now = placed(change.number, elsewhere);
        if (!now) return false;
        serviceSubjects.push_back(change.t->subject + u' ' + now->join(u','));
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        WarrantInfo& order = *change.order;
        fillDayOrder(order, *change.t, branch, marker, change.amount, texts[i].first, change.foundation,
                     texts[i].second);
        cashcalc::storeOrder(order, branch, transaction);
    }
    for (size_t i = 0; i < serviceOrders->size(); ++i) {
        const ServiceChange& change = (*serviceOrders)[i];
        WarrantInfo& order = *change.order;
        fillDayOrder(order, *change.t, branch, marker, change.amount, serviceSubjects[i], change.foundation,
                     serviceSubjects[i]);
        order.SetField(WarrantInfo::wID_SERVICE_EVENT, change.event);
        cashcalc::storeOrder(order, branch, transaction);
    }
    // An order stored with an amount keeps the day from being empty: no need to look.
    if (std::none_of(changes.begin(), changes.end(), [](const Change& c) { return c.amount != 0; }) &&
        std::none_of(serviceOrders->begin(), serviceOrders->end(),
                     [](const ServiceChange& c) { return c.amount != 0; }))
        dropEmptyDay(date, branch, transaction);
    return true;
}

}  // namespace TolvLogic
