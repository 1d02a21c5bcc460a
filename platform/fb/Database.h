#pragma once
// A connection to one Firebird database: a file opened by the embedded engine, or "host[/port]:path"
// on a server. It knows the transactions and statements that work on it, so closing it ends them.

#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace fb {
namespace detail {
class StatementCache;
}

class Error;
class Transaction;
class Statement;
struct CommitProbe;

// A commit the connection's end met after the transaction had written: the server may have stored it.
struct CommitInDoubt {
    QString databaseName;                      // the connection's database then
    QString what;                              // the save as its probe names it; empty when it named none
    std::function<bool(Transaction&)> stored;  // the probe's look; null when there is none
};

class Database {
public:
    Database();
    explicit Database(const QString& databaseName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setDatabaseName(const QString& name);
    const QString& databaseName() const { return name_; }
    void setUserName(const QString& user) { user_ = user; }
    const QString& userName() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }
    const QString& password() const { return password_; }
    void setRole(const QString& role) { role_ = role; }
    const QString& role() const { return role_; }
    // The connection character set; texts inside the program are always Unicode and travel as UTF8,
    // so any other set is refused.
    void setCharset(const QString& charset);
    const QString& charset() const { return charset_; }
    // The database's default character set ("WIN1251"), read once per connection.
    QString defaultCharacterSet();

    // Creates a new database (dialect 3, default character set WIN1251) and stays connected to it.
    void create(int pageSize = 8192);
    // Whether a database that create() makes writes each page through to the disk before a commit
    // returns (forced writes, on unless turned off). Only a database thrown away after use, such as a
    // test's, may do without: a crash can corrupt it.
    void setForcedWrites(bool on) { forcedWrites_ = on; }
    bool forcedWrites() const { return forcedWrites_; }
    // Whether the database's own triggers (on connect, on a transaction's start, commit and rollback) run
    // for this connection; the owner may open without them, so that a commit trigger that can no longer
    // be loaded stops none of his commits. On unless turned off before open().
    void setDatabaseTriggers(bool on) { databaseTriggers_ = on; }
    bool databaseTriggers() const { return databaseTriggers_; }
    void open();
    // Rolls back every active transaction, frees the statements, then detaches.
    void close();
    bool connected() const { return attachment_ != nullptr; }
    // Whether the connection went under the program (its owner's shutdown or end of it, the server's stop,
    // the network): asked of the server, for a failure that may follow from it in other words ("Cursor is
    // not open"). False for a connection the program closed or never opened.
    bool connectionEnded() const noexcept;
    // A call on the connection reported its end (the same ends as above): nothing more goes to the server
    // over it, which has left such a connection's requests unanswered for ever; the client's way to the
    // server is cut, its transactions and statements have let go of their handles, and every later call
    // fails at once as that one did, until the connection is closed and opened again.
    bool gone() const noexcept { return gone_ != nullptr; }
    // Raises the failure that told the end.
    [[noreturn]] void raiseGone() const;
    // Records the end the failure tells (the client layer's calls on the connection report it here).
    void markGone(const Error& e) const noexcept;
    // The one answer to "did this failure come from the connection's end": its codes say so, or, in other
    // words (a handle the gone connection took with it: "Cursor is not open"), the connection is asked.
    bool endedBy(const std::exception& e) const noexcept;

    // The commits of this connection that its end met after they had written, oldest first: each may be
    // stored or not. Kept across close and open, until taken (after a reconnect, to find out which).
    const std::vector<CommitInDoubt>& commitsInDoubt() const { return inDoubt_; }
    // Those of the database the connection now names; the others stay for a connection to theirs.
    std::vector<CommitInDoubt> takeCommitsInDoubt();
    // Drops the connected database file.
    void dropDatabase();

    // The numbers of the transactions in limbo (prepared, the first phase of a two-phase commit, and never
    // ended), as gfix -list shows them: each holds its rows until the database's owner ends it.
    std::vector<qint64> limboTransactions();

    // The transaction statements use when they are given none (may be null).
    void setDefaultTransaction(Transaction* transaction) { defaultTransaction_ = transaction; }
    Transaction* defaultTransaction() const { return defaultTransaction_; }

    Firebird::IAttachment* attachment() const;  // raises when not connected

    // Keeps a transaction for the life of this connection (the platform's "owned by the database").
    Transaction* adopt(std::unique_ptr<Transaction> transaction);

    // The transaction one-off lookups share: read only and read committed, so each statement sees the
    // latest committed rows, as a new transaction would, while the server neither holds back garbage
    // collection for it nor has anything to end. Started on first use; its users never end it, only
    // dropStatementCache (so a metadata change on this connection) and close.
    Transaction* lookupTransaction();

    // Prepared statements kept for reuse once their objects let them go (0: none kept). A kept
    // statement, like the lookups' transaction, holds its tables in use: this connection drops both
    // before its own metadata changes; another connection's change of such a table waits until
    // dropStatementCache or close.
    void setStatementCacheSize(int size);
    int statementCacheSize() const;
    int keptStatements() const;
    void dropStatementCache() noexcept;

    // The columns of a table that hold no empty value (fb::columnsHoldingNoEmpty), read in the transaction
    // once per connection: every dataset that saves rows asks as it opens, and only a metadata change
    // alters them, which on this connection drops them with the statement cache; a reconnection reads
    // them again.
    const QSet<QString>& columnsHoldingNoEmpty(Transaction* transaction, const QString& table);

private:
    friend class Transaction;
    friend class Statement;
    void attach(Transaction* t) { transactions_.insert(t); }
    void detach(Transaction* t);
    void attach(Statement* s) { statements_.insert(s); }
    void detach(Statement* s) { statements_.erase(s); }
    detail::StatementCache& statementCache() { return *cache_; }
    void connect(bool create, int pageSize);
    void endAll() noexcept;
    void noteInDoubt(const CommitProbe& probe);

    QString name_;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    QString role_;
    QString charset_ = QStringLiteral("UTF8");
    QString defaultCharacterSet_;
    bool forcedWrites_ = true;
    bool databaseTriggers_ = true;
    Firebird::IAttachment* attachment_ = nullptr;
    Transaction* defaultTransaction_ = nullptr;
    std::set<Transaction*> transactions_;
    std::set<Statement*> statements_;
    std::unique_ptr<detail::StatementCache> cache_;
    Transaction* lookup_ = nullptr;  // one of owned_
    mutable std::unique_ptr<Error> gone_;
    std::vector<CommitInDoubt> inDoubt_;
    std::map<QString, QSet<QString>> noEmptyColumns_;
    // Destroyed first, while the sets above still exist.
    std::vector<std::unique_ptr<Transaction>> owned_;
};

}  // namespace fb
