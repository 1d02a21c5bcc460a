#pragma once
// The pieces of a save that stores money and prints a receipt, in the one shape every such dialog
// follows: the checks and questions first, then a savepoint, the writes, the receipt under a guard, and
// one commit. The dialog's transaction stays open around it (it holds the dialog's own rows); a save
// that does not end in its commit goes back to the savepoint and leaves the dialog as it was.

#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kv_fiscalRegister.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "u_filials.h"

namespace fb {
class Database;
class Error;
class Transaction;
struct CommitProbe;
}  // namespace fb

namespace TolvLogic {

class TPenaltyContractInfo;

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

// The transaction such a dialog keeps around its edits, not started: ended any way but by the save's
// commit, it undoes what the dialog left unsaved.
std::unique_ptr<fb::Transaction> dialogTransaction(fb::Database* database);

// Ends a dialog's transaction that is still open, undoing what the dialog left unsaved. A failure
// is not thrown: released without a handle, the server ends the transaction, and nothing of it was
// committed.
void rollbackUnsaved(fb::Transaction* transaction) noexcept;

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

// The end of a dialog's save, one shape for every money dialog: `write` runs after a savepoint of the
// transaction; when it throws or answers NotWritten, `back(point)` goes back to the point and puts the
// dialog's own state back; otherwise the point is kept and the phase marked saved. A throw, once back,
// goes to `failed` with the exception: it may answer a result in its place (a message shown, the input
// kept) or throw again. Result is the dialog's SaveResult, which has NotWritten.
template <class Result, class Write, class Back, class Failed>
Result writeAtSavepoint(fb::Transaction* transaction, EditorPhase& phase, Write&& write, Back&& back,
                        Failed&& failed) {
    Savepoint point(transaction);
    Result result = Result::NotWritten;
    try {
        result = write();
    } catch (...) {
        back(point);
        return failed(std::current_exception());
    }
    if (result == Result::NotWritten) {
        back(point);
        return result;
    }
    point.keep();
    phase = EditorPhase::Saved;
    return result;
}

// The same, a throw passed on as it came once the save is back at its point.
template <class Result, class Write, class Back>
Result writeAtSavepoint(fb::Transaction* transaction, EditorPhase& phase, Write&& write, Back&& back) {
    return writeAtSavepoint<Result>(
        transaction, phase, std::forward<Write>(write), std::forward<Back>(back),
        [](std::exception_ptr error) -> Result { std::rethrow_exception(error); });
}

// A receipt opened on the register: cancelled at the end of the scope unless it was, or may have
// been, closed (the reply to its close command lost). A cancel that fails is logged, never thrown: it
// must not hide the error that left the receipt open.
class OpenReceipt {
public:
    explicit OpenReceipt(KassRegister::FiscalRegister& fiscalRegister);
    ~OpenReceipt();
    OpenReceipt(const OpenReceipt&) = delete;
    OpenReceipt& operator=(const OpenReceipt&) = delete;

    // The register printed and closed it.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }
    // Closed, or the close command went out and its reply was lost: it counts as printed.
    bool printed() const;

private:
    KassRegister::FiscalRegister& register_;
    bool closed_ = false;
};

// A receipt printed (or maybe printed) for a save that has not committed. The dialog keeps it: the
// money and the number it names stay fixed, and OK then commits again without printing, so one
// stored payment or loan never gets two receipts.
struct PrintedReceipt {
    qint64 sum = 0;  // hundredths
    QString number;  // the contract number it names
};

// What a receipt comes to, as the register's payment window totals it: its goods (above 0 paid by the
// client, below 0 paid out) with its services lines, told as a sum without sign.
qint64 receiptSum(qint64 goods, const KassRegister::FiscalRegister::ServiceLines& services);

// The cashier leaves a dialog whose receipt stands without a save: told with the receipt's sum and
// number (the text takes them as %1 and %2), and the program log keeps it. After a commit the connection's
// end met, the save may be stored: the receipt is told, and that the program finds out after the reconnect.
void tellReceiptWithoutSave(const PrintedReceipt& receipt, const QString& text);

// Another workstation has changed (or deleted) the contract the save stands on.
class ContractChanged : public core::Exception {
public:
    using core::Exception::Exception;
};

// Another workstation's save holds what this save needs at this moment (the contract, or its cash day):
// nothing is known changed, and the same input may be saved again once it is done.
class ContractBusy : public core::Exception {
public:
    using core::Exception::Exception;
};

// A row another transaction holds, or a unique key met while another workstation's row is not committed
// yet.
bool isBusy(const fb::Error& e);
// How long a save waits, in all, for what another workstation's save holds (10 s unless set otherwise):
// the time its attempts take counts too.
void setDayLockWait(int milliseconds);
int dayLockWait();
// Runs the attempt until it answers true; a busy database makes it wait and try again, until the wait
// is over and ContractBusy is raised with busyText. From the first busy attempt on, the wait shows
// waitText (ui::ShownWait). The failed statement alone is undone each time, so an attempt is one
// statement, or statements that may run again. A row a transaction in limbo holds raises ContractBusy at
// once, with limboText (words of a row in general when empty) given the number of that transaction as its
// next argument: no wait frees it.
void retryWhileBusy(const std::function<bool()>& attempt, const QString& busyText, const QString& waitText,
                    const QString& limboText = QString());
// The same, told as the day's cash held elsewhere.
void retryWhileDayBusy(const std::function<bool()>& attempt, core::DateTime date);
// Takes the branch's cash day in the save's transaction before the save writes anything of that day:
// one transaction at a time writes a day's cash, so a second workstation's save of the same day waits
// here (as long as retryWhileDayBusy waits) instead of failing at its first write. Held until the
// transaction ends. Days taken in ascending order, by every save, never meet each other crosswise.
void takeCashDays(fb::Transaction& transaction, const BranchKey& branch, std::vector<core::DateTime> dates);

// The texts of this unit's translator keys in the language (1 Russian, 2 Ukrainian).
std::vector<std::pair<QString, QString>> saveStepTexts(int language);

// Locks the contract's row in the save's transaction first thing, so that two saves of one contract
// follow one another: a row another transaction holds raises ContractBusy (a transaction in limbo too), a
// row gone raises ContractChanged with the text. Gone back with the savepoint, the lock goes with it.
void lockContractRow(fb::Transaction& transaction, int contractId, const QString& changedText);

// The same lock for a save computed from the contract as it was loaded, by one statement that locks
// and reads the row: whether the row under the lock still holds every value of the contract's head.
bool lockContractRowAsHeld(fb::Transaction& transaction, const TPenaltyContractInfo& contract,
                           const QString& changedText);

// What a save's commit stores, for a commit the connection's end meets (fb::CommitProbe): the save named
// in the interface language, and a look, after the reconnect, for the row the save inserts by the key it
// gave it before the commit. Table and column are the program's own names.
fb::CommitProbe storedRowProbe(const QString& what, const QString& table, const QString& keyColumn, int key);

// Commits the save. When the commit fails after a closed receipt, raises ReceiptWithoutSave with the
// text before the database's message; otherwise, and for a commit the connection's end met (it may have
// stored the save), the commit's own error passes on.
void commitAfterReceipt(fb::Transaction& transaction, bool receiptClosed, const QString& receiptWithoutSave);

}  // namespace TolvLogic
