// The summary method: every regeneration recomputes every money category of the day and branch from
// the stored rows, so any regeneration of a day leaves the same orders. One operation added rewrites only
// what it changes (WarrantcalculationSumAdded.cpp); what the two share is WarrantcalculationSumDay.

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
#include "WarrantcalculationSumDay.h"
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
using sumday::append;
using sumday::categories;
using sumday::Category;
using sumday::DayServices;
using sumday::dropEmptyDay;
using sumday::fillDayOrder;
using sumday::heldMarker;
using sumday::Last;
using sumday::shareOf;
using sumday::Source;

namespace {

QString num(int value) {
    return QString::number(value);
}

// A new day marker on the transaction; its id.
int insertMarker(DateTime date, const BranchKey& branch, fb::Transaction* transaction) {
    const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"), transaction);
    fb::Statement st(transaction);
    st.setSql(QStringLiteral(" INSERT INTO REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) VALUES (") +
              num(id) + QStringLiteral(", :BRANCH, :MARKER, -1, :DATE_FOR)"));
    st.setParam(QStringLiteral("BRANCH"), branch.param());
    st.setParam(QStringLiteral("MARKER"), sumday::dayMarker());
    st.setParam(QStringLiteral("DATE_FOR"), date);
    st.execute();
    return id;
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

// The credit a closing counted that came off the category's share of the operation.
qint64 creditOff(const Category& c, const DebtSums& parts) {
    if (c.payout || creditCounted(parts) == 0) return 0;
    DebtSums in = parts;
    for (int* part : {&in.base, &in.storage, &in.perc, &in.penalty}) *part = std::max(*part, 0);
    return shareOf(c, in) - shareOf(c, parts);
}

std::atomic<qint64> wholeDays{0};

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
                        credits_[i] +=
                            current.text + QStringLiteral(" — ") + cashcalc::creditEntry(credit, parts);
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

}  // namespace

qint64 cashcalc::wholeDayReads() {
    return wholeDays.load();
}

qint64 cashcalc::wholeDayServicesReads() {
    return DayServices::wholeDayReads();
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
}  // namespace TolvLogic
