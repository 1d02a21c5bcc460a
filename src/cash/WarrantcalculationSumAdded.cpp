// The summary method's one operation added: only the categories the new operation's shares count in and
// the services orders its own services rows count in are rewritten, from their stored orders and the
// operation, leaving the day as a whole regeneration would; whatever the stored orders do not tell for
// certain is left to the whole day (WarrantcalculationSum.cpp).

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
// first row, and the branch's rows are walked once, without joins, for every name at once. Another
// spelling of names without trailing blanks ends in one: only the day's rows whose name does are read
// then (by their index), not the whole day's.
struct NamesOnRows {
    std::set<std::pair<ServiceKey, QString>> exact;
    bool alike = false;
};
NamesOnRows namesOnRows(const std::map<ServiceKey, AddedServices>& added, DateTime date,
                        const BranchKey& branch, int opId, fb::Transaction* transaction) {
    std::vector<std::pair<ServiceKey, QString>> names;
    QStringList looks;
    QStringList spellings;
    bool blankEnded = false;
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
            blankEnded = blankEnded || name.endsWith(u' ');
            names.emplace_back(key, name);
        }
    }
    NamesOnRows on;
    if (names.empty()) return on;
    ufb::AutoQuery q(
        QStringLiteral("select ") + looks.join(QStringLiteral(", ")) +
            QStringLiteral(", (select first 1 1 from ADD_SERVICES A where ") +
            (blankEnded ? QStringLiteral("A.DATA = :DATE_FOR")
                        : QStringLiteral("iif(A.NAME like '% ', A.DATA, null) = :DATE_FOR")) +
            QStringLiteral(" and ") +
            branch.condition(QStringLiteral("A.FILIAL_ID"), QStringLiteral("BRANCH")) +
            QStringLiteral(" and (") + spellings.join(QStringLiteral(" or ")) + QStringLiteral(")") +
            (blankEnded ? QString() : QStringLiteral(" plan (A index (IDX_ADD_SERVICES_BLANK_NAME))")) +
            QStringLiteral(") as ALIKE from RDB$DATABASE"),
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
