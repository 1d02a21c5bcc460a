#pragma once
// The pieces of a save that stores money and prints a receipt, in the one shape every such dialog
// follows: the checks and questions first, then a savepoint, the writes, the receipt under a guard, and
// one commit. The dialog's transaction stays open around it (it holds the dialog's own rows); a save
// that does not end in its commit goes back to the savepoint and leaves the dialog as it was.

#include <QString>

#include "platform/core/Exception.h"

namespace fb {
class Transaction;
}
namespace KassRegister {
class FiscalRegister;
}

namespace TolvLogic {

// A dialog that saves money edits a new record, a stored one, or a stored one whose change the user
// confirmed although later records follow from it.
enum class EditorMode { New, Edit, ForcedEdit };

// Where such a dialog stands: filling itself from the defaults or the database (its changes do not
// cascade then), taking the user's changes, or saved (a second save stores nothing more).
enum class EditorPhase { Loading, Editing, Saved };

// The commit failed after the register had closed the receipt: the receipt stands, nothing is stored.
class ReceiptWithoutSave : public core::Exception {
public:
    using core::Exception::Exception;
};

// A savepoint in an open transaction: taken at construction, gone back to by rollback() or, when
// neither kept nor rolled back, at the end of its scope.
class Savepoint {
public:
    explicit Savepoint(fb::Transaction* transaction);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Back to the point. True when only the save's writes went; false when the transaction had ended
    // or could not go back to its point and went back whole, taking the dialog's own rows with it.
    bool rollback();
    // The writes stand (the transaction is committed): nothing to go back to.
    void keep() { done_ = true; }

private:
    fb::Transaction* transaction_;
    bool done_ = false;
};

// A receipt opened on the register: cancelled at the end of the scope unless it was closed. A cancel
// that fails is logged, never thrown: it must not hide the error that left the receipt open.
class OpenReceipt {
public:
    explicit OpenReceipt(KassRegister::FiscalRegister& fiscalRegister) : register_(fiscalRegister) {}
    ~OpenReceipt();
    OpenReceipt(const OpenReceipt&) = delete;
    OpenReceipt& operator=(const OpenReceipt&) = delete;

    // The register printed and closed it.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    KassRegister::FiscalRegister& register_;
    bool closed_ = false;
};

// Commits the save. When the commit fails after a closed receipt, raises ReceiptWithoutSave with the
// text before the database's message; otherwise the commit's own error passes on.
void commitAfterReceipt(fb::Transaction& transaction, bool receiptClosed, const QString& receiptWithoutSave);

}  // namespace TolvLogic
