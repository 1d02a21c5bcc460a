#pragma once
// A failure reported by the Firebird client or server, with the codes callers branch on.

#include <QString>
#include <vector>

#include "platform/core/Exception.h"

namespace fb {

// Frequently tested server error codes.
namespace gds {
constexpr long ForeignKey = 335544466;             // violation of FOREIGN KEY constraint
constexpr long UniqueKey = 335544665;              // violation of PRIMARY or UNIQUE KEY constraint
constexpr long LockConflict = 335544345;           // lock conflict on no wait transaction
constexpr long Deadlock = 335544336;               // deadlock: the first code of a no-wait update conflict
constexpr long UpdateConflict = 335544451;         // update conflicts with concurrent update
constexpr long LoginFailed = 335544472;            // user name and password are not defined
constexpr long IoError = 335544344;                // I/O error during an operation on a file
constexpr long NetworkError = 335544721;           // unable to complete network request to host
constexpr long ConnectFailed = 335544722;          // failed to establish a connection (nothing listens)
constexpr long Unavailable = 335544375;            // unavailable database
constexpr long Transliteration = 335544565;        // cannot transliterate between character sets
constexpr long DuplicateValue = 335544349;         // a value a unique index holds, also in an uncommitted row
constexpr long UserException = 335544517;          // an exception raised by a trigger or procedure
constexpr long UserExceptionText = 335544848;      // the same, with a text of the raiser's own
constexpr long NotValid = 335544347;               // a column's validation: no value where one is required
constexpr long CheckConstraint = 335544558;        // a check constraint
constexpr long Arithmetic = 335544321;             // a number or a text the column cannot hold
constexpr long StringTruncation = 335544914;       // a text longer than the column
constexpr long NumericRange = 335544916;           // a number outside the column's range
constexpr long NoPermission = 335544352;           // no grant for the access
constexpr long ConcurrentTransaction = 335544878;  // the number of the transaction that holds the row
constexpr long RecordInLimbo = 335544459;          // a row of a prepared transaction whose end never came
constexpr long AlreadyOpened = 335545107;          // the file is another engine's, which has it open
constexpr long Shutdown = 335544528;               // the database is shut to all but its owner
constexpr long ShutdownInProgress = 335544506;     // its owner is shutting it: nobody new gets in meanwhile
constexpr long ConnectionShutdown = 335544856;     // the engine ended this connection (a forced shutdown)
constexpr long NetworkRead = 335544726;            // error reading data from the connection
constexpr long NetworkWrite = 335544727;           // error writing data to the connection
constexpr long ConnectionLost = 335544741;         // connection lost to database
constexpr long PipeLost = 335544648;               // connection lost to pipe server
}  // namespace gds

class Error : public core::Exception {
public:
    // fullText: every message of the status vector, one per line; firstMessage: the first alone.
    Error(QString fullText, QString firstMessage, std::vector<long> gdsCodes, int sqlCode);

    // The first gds code of the status vector (0 for errors raised by this layer itself).
    long gdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<long>& gdsCodes() const { return codes_; }
    bool hasGdsCode(long code) const;
    int sqlCode() const { return sqlCode_; }
    const QString& firstMessage() const { return firstMessage_; }
    const QString& fullText() const { return message(); }
    // True for the database's own exception of this name, raised by a trigger or procedure: its status
    // names it on a line of its own.
    bool raised(const char* exceptionName) const;
    // Another transaction, not ended yet, holds the row the statement needed (it changed, deleted or
    // locked it): Firebird 3 reports a no-wait conflict as a deadlock followed by an update conflict and
    // the holder's number, older servers as a lock conflict. Nothing is known changed: the statement may
    // succeed once the other transaction ends.
    bool heldByAnother() const;
    // A transaction of an earlier connection that was prepared (the first phase of a two-phase commit)
    // and never ended holds the row: it stays held until the database's owner ends that transaction
    // (gfix -list, gfix -commit or -rollback); waiting frees nothing.
    bool heldInLimbo() const;
    // The number of that prepared transaction, as gfix -list shows it; 0 when the status names none.
    qint64 limboTransaction() const { return limboTransaction_; }
    void setLimboTransaction(qint64 number) { limboTransaction_ = number; }
    // The database is shut by its owner (for an upgrade, say) to everyone else, or is being shut (its
    // owner waits for the others to leave): no attachment of anyone else is let in until it is brought
    // online again.
    bool shutDown() const;
    // The connection is gone: ended by the engine (the database's owner shut the database by force or
    // ended the connection), the server stopped or the network failed. The server rolls its open
    // transactions back; a commit the end met may have been stored all the same (commitInDoubt).
    bool connectionEnded() const;
    // The server could not be reached at all (not running, or no way to it): no connection was made.
    bool unreachable() const;
    // The connection's end met the commit of a transaction that had written: the commit went out and its
    // answer never came, so the server may have stored the work or undone it; only a look after a
    // reconnect tells which. An end met before the commit went out (an earlier call told it) is no doubt:
    // the server undid the work.
    bool commitInDoubt() const { return commitInDoubt_; }
    void setCommitInDoubt(bool inDoubt) { commitInDoubt_ = inDoubt; }

private:
    QString firstMessage_;
    std::vector<long> codes_;
    int sqlCode_;
    qint64 limboTransaction_ = 0;
    bool commitInDoubt_ = false;
};

// A transaction's commit on its release that failed: its changes were rolled back and are not saved, unless
// the commit is in doubt (commitInDoubt). Told through the application's exception handler
// (ui::handleException), which may word it.
class ReleaseFailure : public Error {
public:
    using Error::Error;
};

}  // namespace fb
