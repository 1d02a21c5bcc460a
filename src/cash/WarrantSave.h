#pragma once
// The store of a manual cash order, as the cash order dialog collects it: a new order of a branch (or of
// no branch), its number proposed from the counter that numbers that key's orders, or a stored order
// corrected. The window only gathers the input and calls save(); the order goes in one unit of work, with
// the rows it stands on locked and checked again inside it.

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "PenaltyWarrants.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "u_filials.h"

namespace fb {
class Transaction;
struct CommitProbe;
}  // namespace fb

namespace TolvLogic {

class WarrantInfo;

// What the cashier typed into the dialog.
struct WarrantInput {
    core::DateTime date;
    QString number;
    CashOrderKind kind = CashOrderKind::Receipt;
    qint64 sum = 0;  // hundredths
    QString account;
    QString subject;
    QString foundation;
    QString addition;
    // Kept for an expense order only.
    QString identification;
};

// The order was changed or deleted on another workstation after the dialog read it; nothing is written.
class WarrantChanged : public core::Exception {
public:
    using core::Exception::Exception;
};

// The number the counter proposed was given to another order meanwhile; nothing is written.
class WarrantNumberTaken : public core::Exception {
public:
    using core::Exception::Exception;
};

class WarrantSave {
public:
    // A new order of the branch, or of no branch (ID -1).
    explicit WarrantSave(const BranchKey& branch);
    ~WarrantSave();
    WarrantSave(const WarrantSave&) = delete;
    WarrantSave& operator=(const WarrantSave&) = delete;

    // Reads the stored order to correct it, and its branch (none for ID_FILIAL NULL); false when there
    // is none.
    bool load(int id);
    bool isNew() const { return !editing_; }
    const BranchKey& branch() const { return branch_; }
    const WarrantInfo& order() const { return *order_; }

    // The number the key's counter (FilialsDir::scNumberingFilialId) proposes now for an order of the
    // kind (committed rows).
    int proposedNumber(CashOrderKind kind);

    // Stores the order in one transaction. A new order whose number is the counter's moves that counter
    // on in the same transaction (WarrantNumberTaken when another workstation took the number the
    // dialog proposed); a corrected order is locked and must stand as it was read (WarrantChanged).
    // A row another save holds raises the busy message. A failure leaves the order as new as it was:
    // the same input may be saved again.
    void save(const WarrantInput& input);

private:
    void fill(const WarrantInput& input);
    void takeNumber(const WarrantInput& input, fb::Transaction* transaction);
    void checkUnchanged(fb::Transaction* transaction);
    // The save named, and the look for a new order by the key it took, for a commit the connection's end
    // meets.
    fb::CommitProbe inDoubtProbe(const WarrantInput& input) const;

    std::unique_ptr<WarrantInfo> order_;
    // The columns of the stored order as the dialog read them.
    std::vector<core::Variant> read_;
    BranchKey branch_;
    bool editing_ = false;
    // The numbers proposed to the dialog, by kind; a save of one of them found taken is refused.
    int proposed_[2] = {-1, -1};
};

// The texts of this unit's translator keys in the language (1 Russian, 2 Ukrainian).
std::vector<std::pair<QString, QString>> warrantSaveTexts(int language);

}  // namespace TolvLogic
