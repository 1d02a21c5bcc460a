#pragma once
// What the summary method's whole day and its one added operation share inside the cash layer: the money
// categories and an operation's share in them, the day's marker held, the branch's services rows of the
// day, an order of the day filled, and a day left empty.

#include <QString>
#include <QStringView>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/DateTime.h"
#include "u_PercCalc.h"
#include "u_filials.h"

namespace fb {
class Transaction;
}  // namespace fb

namespace TolvLogic {
class WarrantInfo;
}

namespace TolvLogic::cashcalc {
struct Template;
}

namespace TolvLogic::sumday {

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

const std::vector<Category>& categories();

// A distinct list of texts built from rows ordered by that text, as "select distinct" gives it: a
// repeated text follows its first.
struct Last {
    bool any = false;
    bool null = false;
    QString text;
};
void append(QString& list, Last& last, const Last& current, QStringView separator = u"; ");

// The category's share of an operation: what it pays in, a charge paid ahead that a closing counted
// coming off (paidInParts); for the payout, what a loan increase pays out (below 0).
qint64 shareOf(const Category& c, const DebtSums& parts);

// The R_TYPE of a day's marker, the register every order of a summary day names (orderRegister).
int dayMarker();

// The day marker as the caller's transaction sees it (committed, or its own); -1 when there is none. The
// day is the transaction's from here on (a save took it before it wrote, and holds it): another
// workstation's regeneration of the day waits for this one and then sees its orders.
int heldMarker(core::DateTime date, const BranchKey& branch, fb::Transaction* transaction);

// The branch's services rows of the day, walked once for every event and sign: the events that have rows
// that day, and for the rows with a price of each sign the amount, the distinct contract numbers and the
// distinct names. A row belongs to the branch through its owner, told by the row's own event: a contract
// for events 0 and 3, an operation for 1, 2 and 4 (the two kinds of ids coincide). The rows are read by
// the branch each keeps, and the owner's branch is asked all the same.
class DayServices {
public:
    // With only: the rows of that event and sign alone (true: the receipts), whose part is then the same
    // as the whole day's.
    DayServices(core::DateTime date, const BranchKey& branch, fb::Transaction* transaction,
                std::optional<std::pair<int, bool>> only = std::nullopt);

    const std::set<int>& events() const { return events_; }
    // What the rows of the sign add up to: paid by the client above 0, paid out below.
    qint64 amount(int event, bool receipts) const;
    QString numbers(int event, bool receipts) const;
    // The distinct names joined with "; ", in the order and with the equality of the database's own
    // comparison of names: read back from one row of each spelling, or, when the rows spell them in
    // too many ways, from all the rows again.
    QString names(int event, bool receipts) const;
    // How many whole days' services rows were read so far (each regeneration of a day reads them once).
    static qint64 wholeDayReads() { return wholeDays_.load(); }

private:
    static constexpr size_t kNameRowsMax = 64;
    // The day's rows the branch keeps (:DATE_FOR, :BRANCH), with their owners.
    QString rows() const;

    struct Part {
        qint64 amount = 0;
        QString numbers;
        Last lastNumber;
        std::map<std::optional<QString>, int> nameRows;
    };

    core::DateTime date_;
    BranchKey branch_;
    fb::Transaction* transaction_;
    std::set<int> events_;
    std::map<std::pair<int, bool>, Part> parts_;
    static inline std::atomic<qint64> wholeDays_{0};
};

// The order of the day and template (and services event) as found among the day's orders, given its
// amount and texts.
void fillDayOrder(WarrantInfo& order, const cashcalc::Template& t, const BranchKey& branch, int marker,
                  qint64 amount, const QString& subject, const QString& foundation, const QString& addition);

// A day left without any order follows the setting again.
void dropEmptyDay(core::DateTime date, const BranchKey& branch, fb::Transaction* transaction);

}  // namespace TolvLogic::sumday
