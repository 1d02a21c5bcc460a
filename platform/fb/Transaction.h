#pragma once
// A transaction on one database, set up by parameter words ("read_committed", "rec_version",
// "nowait", ...). Several may be active at once on one connection. Released while active, it takes
// its default action, except while an exception unwinds: then it rolls back, so a half-done change
// never commits. A commit on release that fails rolls back and is reported (log and a message box),
// never passed off as success; work that must be saved commits explicitly, where a failure raises.

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace fb {

class Database;
class Error;
class Statement;
class Transaction;

enum class TransactionAction { Commit, Rollback };

// What a save's commit stores, named as its save names it, and a look that finds it stored on the
// connection opened anew: the connection keeps it when the connection's end meets that commit
// (Database::commitsInDoubt), for the program to find out after its reconnect.
struct CommitProbe {
    QString what;                              // the save, in the interface language; empty: unnamed
    std::function<bool(Transaction&)> stored;  // whether it is stored, read in the transaction; null: none
};

class Transaction {
public:
    explicit Transaction(Database* database = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void setDefaultDatabase(Database* database);
    Database* defaultDatabase() const { return database_; }

    // Parameter words, one per entry; checked when the transaction starts.
    void setParams(const QStringList& params) { params_ = params; }
    const QStringList& params() const { return params_; }
    void setDefaultAction(TransactionAction action) { defaultAction_ = action; }
    TransactionAction defaultAction() const { return defaultAction_; }

    void start();
    // Transactions this process has started so far: the engine's own (its garbage collector's) are not
    // among them, as they are in the database's transaction numbers.
    static qint64 startedInProcess();
    bool inTransaction() const { return handle_ != nullptr; }
    // A commit (plain or retaining) whose call meets the connection's end, once the transaction has
    // written, raises the end marked commitInDoubt: the server may have stored the work. One asked after
    // an earlier call met the end raises that end unmarked: nothing of it was sent, and the server undid it.
    void commit();
    // A connection gone has rolled the work back already, unless its end met the commit: either rollback
    // then ends quietly, the transaction no longer active.
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    // What the next commit stores and how to find it stored, for a commit the connection's end meets; let
    // go when the transaction ends (or retains) either way.
    void setCommitProbe(CommitProbe probe) { probe_ = std::move(probe); }
    // A statement that may change data (anything but a plain reading) ran in it since it started or
    // last committed retaining.
    bool wrote() const { return wrote_; }

    // Callbacks run after every rollback (plain or retaining, explicit or on release).
    using Hook = std::function<void()>;
    int addRollbackHook(Hook hook);
    void removeRollbackHook(int id);

    // Callbacks run after every commit, plain or retaining (the work done so far is durable).
    int addCommitHook(Hook hook);
    void removeCommitHook(int id);

    // Callbacks run before every commit or rollback that ends the transaction (datasets close then).
    int addEndHook(Hook hook);
    void removeEndHook(int id);

    // The client handle; starts the transaction when it is not active.
    Firebird::ITransaction* handle();

private:
    friend class Database;
    friend class Statement;
    void attach(Statement* s) { statements_.insert(s); }
    void detach(Statement* s) { statements_.erase(s); }
    void markWritten() { wrote_ = true; }
    // The work committed or undone: nothing of it is in doubt any more.
    void forgetWork();
    // Passes on the failure of a commit call: the connection's end marked in doubt when the transaction had
    // written (the connection keeps the probe), any other as it came.
    [[noreturn]] void raiseCommitFailure(const Error& e);
    void beforeEnd();
    void runRollbackHooks();
    void endOnRelease(bool unwinding);
    // Rolls back whatever happens; a failure is logged and the handle dropped (the server ends it).
    void abandon() noexcept;
    void dropHandle() noexcept;
    void databaseGone();
    // The failure is the connection's end (ended by the engine, the server or the network).
    bool connectionGone(const Error& e) const noexcept;

    Database* database_ = nullptr;
    QStringList params_;
    TransactionAction defaultAction_ = TransactionAction::Commit;
    Firebird::ITransaction* handle_ = nullptr;
    std::set<Statement*> statements_;
    std::vector<std::pair<int, Hook>> rollbackHooks_;
    std::vector<std::pair<int, Hook>> endHooks_;
    std::vector<std::pair<int, Hook>> commitHooks_;
    int nextHookId_ = 1;
    int uncaughtAtCreation_;
    bool wrote_ = false;
    CommitProbe probe_;
};

}  // namespace fb
