#pragma once
// One unit of work: the writes of one change in one transaction that commits whole, or rolls back
// whole when its scope ends uncommitted (an exception, an early return). It never commits on release,
// so a failed commit is raised where the caller can answer it, never inside a destructor.

#include <QStringList>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/fb/Transaction.h"

namespace fb {
class Database;
}

namespace udb {

// The kinds of transaction the program starts.
enum class TransactionKind {
    // Read committed, rec_version, nowait: the latest committed rows, and a lock conflict reported at
    // once instead of blocking the window. The kind of every save and every dialog's list.
    ReadCommittedNowait,
    // The same, read only: lists and calculations that change nothing.
    ReadOnly,
    // Concurrency, read only, nowait: one snapshot of the database as the transaction starts, whatever
    // others commit meanwhile. The kind of a report that reads several statements, so that its figures
    // are of one moment.
    ReadOnlySnapshot,
};

const QStringList& transactionParams(TransactionKind kind);
// A new transaction of the kind on the database, not started; the caller keeps it.
std::unique_ptr<fb::Transaction> createTransaction(fb::Database* database, TransactionKind kind);
// Sets a transaction the caller keeps (a window's member) to the kind on the database.
void initTransaction(fb::Transaction& transaction, fb::Database* database, TransactionKind kind);

}  // namespace udb

namespace ufb {

class UnitOfWork {
public:
    // A started transaction of its own on the database (the program's when null).
    explicit UnitOfWork(fb::Database* database,
                        udb::TransactionKind kind = udb::TransactionKind::ReadCommittedNowait);
    // Joins the caller's transaction when one is given: commit() and the end of the scope leave it to
    // the caller. Without one, a transaction of its own as above.
    UnitOfWork(fb::Transaction* given, fb::Database* database);
    // Runs on a transaction object the caller keeps (a record's or window's member, reused by the next
    // attempt): starts it, rolling back what an earlier attempt left active.
    explicit UnitOfWork(fb::Transaction& kept);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    fb::Transaction* get() const { return transaction_; }
    fb::Transaction* operator->() const { return transaction_; }
    // Whether this unit ends its transaction (false when it joined the caller's).
    bool ends() const { return ends_; }
    // Commits the unit's own transaction; nothing for a joined one.
    void commit();
    // Rolls the unit's own transaction back now (before a message, a retry); nothing for a joined one.
    void rollback();

private:
    std::unique_ptr<fb::Transaction> own_;
    fb::Transaction* transaction_;
    bool ends_;
};

// Runs the work on a unit of work of its own and commits it; any failure rolls it back and goes on.
// The work takes the transaction and may return a value.
template <class Work>
auto inOwnTransaction(fb::Database* database, udb::TransactionKind kind, Work&& work) {
    UnitOfWork unit(database, kind);
    if constexpr (std::is_void_v<std::invoke_result_t<Work, fb::Transaction*>>) {
        std::forward<Work>(work)(unit.get());
        unit.commit();
    } else {
        auto result = std::forward<Work>(work)(unit.get());
        unit.commit();
        return result;
    }
}

// The same on the caller's transaction when one is given (left to the caller), else on one of its own
// of the standard kind.
template <class Work>
auto inTransaction(fb::Transaction* given, fb::Database* database, Work&& work) {
    UnitOfWork unit(given, database);
    if constexpr (std::is_void_v<std::invoke_result_t<Work, fb::Transaction*>>) {
        std::forward<Work>(work)(unit.get());
        unit.commit();
    } else {
        auto result = std::forward<Work>(work)(unit.get());
        unit.commit();
        return result;
    }
}

}  // namespace ufb
