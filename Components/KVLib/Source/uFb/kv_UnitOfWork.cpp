/*
 * Builds transactions from fixed parameter sets and wraps one in a scope that rolls back unless it
 * was committed. The constructors differ in whose transaction they run on. ends_ records whether
 * the unit may finish it, and commit, rollback and the destructor test it first. own_ stays empty
 * when the object belongs to the caller.
 */
#include "kv_UnitOfWork.h"

#include <QtGlobal>

#include "kv_MainDb.h"
#include "platform/core/Exception.h"

namespace udb {

const QStringList& transactionParams(TransactionKind kind) {
    static const QStringList readCommitted = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                              QStringLiteral("nowait")};
    static const QStringList readOnly = readCommitted + QStringList{QStringLiteral("read")};
    static const QStringList snapshot = {QStringLiteral("concurrency"), QStringLiteral("nowait"),
                                         QStringLiteral("read")};
    switch (kind) {
        case TransactionKind::ReadOnly:
            return readOnly;
        case TransactionKind::ReadOnlySnapshot:
            return snapshot;
        case TransactionKind::ReadCommittedNowait:
            break;
    }
    return readCommitted;
}

std::unique_ptr<fb::Transaction> createTransaction(fb::Database* database, TransactionKind kind) {
    auto transaction = std::make_unique<fb::Transaction>();
    initTransaction(*transaction, database, kind);
    return transaction;
}

void initTransaction(fb::Transaction& transaction, fb::Database* database, TransactionKind kind) {
    transaction.setParams(transactionParams(kind));
    // A null database means the program's own, and getZarvelDb() throws if none is installed.
    transaction.setDefaultDatabase(database ? database : TolvMain::getZarvelDb());
}

}  // namespace udb

namespace ufb {

// own_ is declared before transaction_, so it is already filled when own_.get() is read here.
UnitOfWork::UnitOfWork(fb::Database* database, udb::TransactionKind kind)
    : own_(udb::createTransaction(database, kind)), transaction_(own_.get()), ends_(true) {
    own_->start();
}

UnitOfWork::UnitOfWork(fb::Transaction* given, fb::Database* database) : transaction_(given), ends_(!given) {
    // A joined transaction is taken as it stands and not started here.
    if (given) return;
    own_ = udb::createTransaction(database, udb::TransactionKind::ReadCommittedNowait);
    own_->start();
    transaction_ = own_.get();
}

UnitOfWork::UnitOfWork(fb::Transaction& kept) : transaction_(&kept), ends_(true) {
    // What a failed earlier attempt left behind must not ride along with this one.
    if (kept.inTransaction()) kept.rollback();
    kept.start();
}

UnitOfWork::~UnitOfWork() {
    if (!ends_ || !transaction_->inTransaction()) return;
    try {
        // An exception leaving a destructor would terminate the program, so a failed rollback is
        // only logged.
        transaction_->rollback();
    } catch (const std::exception& e) {
        // The failure that ended the scope early is the one the caller must see.
        qWarning("A unit of work could not roll back: %s", e.what());
    }
}

void UnitOfWork::commit() {
    // If the commit throws, the caller sees it, and the destructor still rolls back a transaction
    // left active.
    if (ends_) transaction_->commit();
}

void UnitOfWork::rollback() {
    if (ends_ && transaction_->inTransaction()) transaction_->rollback();
}

}  // namespace ufb
