#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QtGlobal>
#include <atomic>
#include <exception>
#include <map>

#include "platform/dialogs/Dialogs.h"

#include "platform/fb/Client.h"
#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"

namespace fb {

using namespace Firebird;
using detail::call;
using detail::callOn;
using detail::Status;

namespace {

// The parameter words and the transaction parameter block items they stand for.
unsigned char tpbItem(const QString& word) {
    static const std::map<QString, unsigned char> items = {
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
        {QStringLiteral("consistency"), isc_tpb_consistency},
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("write"), isc_tpb_write},
    };
    QString key = word.trimmed().toLower();
    if (key.startsWith(QStringLiteral("isc_tpb_"))) key = key.mid(8);
    auto it = items.find(key);
    if (it == items.end()) detail::raise(QStringLiteral("Invalid transaction parameter: ") + word);
    return it->second;
}

}  // namespace

Transaction::Transaction(Database* database) : uncaughtAtCreation_(std::uncaught_exceptions()) {
    setDefaultDatabase(database);
}

Transaction::~Transaction() {
    endOnRelease(std::uncaught_exceptions() > uncaughtAtCreation_);
    dropHandle();
    for (Statement* s : std::set<Statement*>(statements_)) s->transactionGone();
    if (database_) database_->detach(this);
}

void Transaction::setDefaultDatabase(Database* database) {
    if (database == database_) return;
    if (inTransaction()) detail::raise(QStringLiteral("Cannot change the database of an active transaction"));
    if (database_) database_->detach(this);
    database_ = database;
    if (database_) database_->attach(this);
}

void Transaction::databaseGone() {
    // The connection is already closed: the server has ended this transaction.
    dropHandle();
    database_ = nullptr;
}

namespace {
std::atomic<qint64> startedTransactions{0};
}  // namespace

qint64 Transaction::startedInProcess() {
    return startedTransactions.load();
}

void Transaction::start() {
    if (inTransaction()) detail::raise(QStringLiteral("Transaction is active"));
    if (!database_) detail::raise(QStringLiteral("Transaction has no database"));
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    for (const QString& word : params_) {
        if (!word.trimmed().isEmpty()) tpb.append(char(tpbItem(word)));
    }
    IAttachment* att = database_->attachment();
    Status st;
    handle_ = callOn(database_, [&] {
        return att->startTransaction(&st, static_cast<unsigned>(tpb.size()),
                                     reinterpret_cast<const unsigned char*>(tpb.constData()));
    });
    ++startedTransactions;
}

ITransaction* Transaction::handle() {
    if (!inTransaction()) start();
    return handle_;
}

void Transaction::beforeEnd() {
    const auto hooks = endHooks_;  // a hook may remove itself
    for (const auto& h : hooks) h.second();
    for (Statement* s : statements_) s->closeCursor();
}

void Transaction::commit() {
    // The connection's end, told by an earlier call, let go of the transaction before its commit went out:
    // the server undid the work, and the commit fails as the end was told.
    if (database_ && database_->gone()) {
        forgetWork();
        database_->raiseGone();
    }
    if (!inTransaction()) detail::raise(QStringLiteral("Transaction is not active"));
    beforeEnd();
    Status st;
    try {
        callOn(database_, [&] { handle_->commit(&st); });
    } catch (const Error& e) {
        raiseCommitFailure(e);
    }
    handle_ = nullptr;
    forgetWork();
    const auto hooks = commitHooks_;  // a hook may remove itself
    for (const auto& h : hooks) h.second();
}

void Transaction::forgetWork() {
    wrote_ = false;
    probe_ = CommitProbe{};
}

void Transaction::raiseCommitFailure(const Error& e) {
    // Any other failure leaves the transaction as it was, for its caller to roll back; so does an end met
    // by a transaction that wrote nothing, which has nothing to be in doubt about.
    if (!e.connectionEnded()) throw e;
    if (!wrote_) {
        forgetWork();
        throw e;
    }
    // The commit went out, and its answer is lost with the connection: the server may have stored it.
    Error inDoubt(e);
    inDoubt.setCommitInDoubt(true);
    if (database_) database_->noteInDoubt(probe_);
    forgetWork();
    throw inDoubt;
}

bool Transaction::connectionGone(const Error& e) const noexcept {
    return database_ ? database_->endedBy(e) : e.connectionEnded();
}

void Transaction::rollback() {
    // The connection's end let go of the transaction, and the server undid its work (or, for an end its
    // commit met, did what the commit asked: the connection keeps that doubt).
    if (database_ && database_->gone() && !inTransaction()) {
        forgetWork();
        runRollbackHooks();
        return;
    }
    if (!inTransaction()) detail::raise(QStringLiteral("Transaction is not active"));
    beforeEnd();
    Status st;
    try {
        callOn(database_, [&] { handle_->rollback(&st); });
    } catch (const Error& e) {
        // A connection gone took the transaction's work with it (the server rolls it back): what was to
        // be undone is undone, and there is nobody to tell it to.
        if (!connectionGone(e)) throw;
        dropHandle();
    }
    handle_ = nullptr;
    forgetWork();
    runRollbackHooks();
}

void Transaction::commitRetaining() {
    if (database_ && database_->gone()) {
        forgetWork();
        database_->raiseGone();
    }
    if (!inTransaction()) detail::raise(QStringLiteral("Transaction is not active"));
    Status st;
    try {
        callOn(database_, [&] { handle_->commitRetaining(&st); });
    } catch (const Error& e) {
        raiseCommitFailure(e);
    }
    forgetWork();
    const auto hooks = commitHooks_;  // a hook may remove itself
    for (const auto& h : hooks) h.second();
}

void Transaction::rollbackRetaining() {
    if (database_ && database_->gone() && !inTransaction()) {
        forgetWork();
        runRollbackHooks();
        return;
    }
    if (!inTransaction()) detail::raise(QStringLiteral("Transaction is not active"));
    Status st;
    try {
        callOn(database_, [&] { handle_->rollbackRetaining(&st); });
    } catch (const Error& e) {
        // As a rollback: the gone connection undid it, and there is no transaction left to retain.
        if (!connectionGone(e)) throw;
        beforeEnd();
        dropHandle();
    }
    forgetWork();
    runRollbackHooks();
}

int Transaction::addRollbackHook(Hook hook) {
    rollbackHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void Transaction::removeRollbackHook(int id) {
    std::erase_if(rollbackHooks_, [id](const auto& h) { return h.first == id; });
}

int Transaction::addCommitHook(Hook hook) {
    commitHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void Transaction::removeCommitHook(int id) {
    std::erase_if(commitHooks_, [id](const auto& h) { return h.first == id; });
}

int Transaction::addEndHook(Hook hook) {
    endHooks_.emplace_back(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void Transaction::removeEndHook(int id) {
    std::erase_if(endHooks_, [id](const auto& h) { return h.first == id; });
}

void Transaction::runRollbackHooks() {
    const auto hooks = rollbackHooks_;  // a hook may remove itself
    for (const auto& h : hooks) h.second();
}

namespace {

const QString kNotCommitted =
    QStringLiteral("The transaction could not be committed; its changes were rolled back and are not saved.");
const QString kCommitInDoubt = QStringLiteral(
    "The connection ended as the transaction's commit was sent: its changes may have been saved or not.");

// A destructor cannot raise: the failure goes to the log and to the user, so that nobody takes the
// lost work for saved; through the application's handler, which may word it (a connection gone, say).
void reportReleaseFailure(const std::exception* cause) noexcept {
    try {
        const auto* engine = dynamic_cast<const Error*>(cause);
        const auto* own = dynamic_cast<const core::Exception*>(cause);
        const QString& lead = engine && engine->commitInDoubt() ? kCommitInDoubt : kNotCommitted;
        const QString what =
            cause ? lead + QStringLiteral("\n\n") + (own ? own->message() : QString::fromUtf8(cause->what()))
                  : lead;
        qCritical().noquote() << what;
        if (engine) {
            ReleaseFailure failure(what, engine->firstMessage(), engine->gdsCodes(), engine->sqlCode());
            failure.setCommitInDoubt(engine->commitInDoubt());
            ui::handleException(failure);
        } else {
            ui::showError(what);
        }
    } catch (...) {
        // No dialogs installed (or they failed): the log above is all that can be done.
    }
}

}  // namespace

void Transaction::endOnRelease(bool unwinding) {
    if (!inTransaction()) return;
    if (unwinding || defaultAction_ == TransactionAction::Rollback) {
        abandon();
        return;
    }
    try {
        commit();
        return;
    } catch (const std::exception& e) {
        abandon();
        reportReleaseFailure(&e);
    } catch (...) {
        abandon();
        reportReleaseFailure(nullptr);
    }
}

void Transaction::abandon() noexcept {
    if (!inTransaction()) return;
    try {
        rollback();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Rollback failed:" << e.what();
        dropHandle();
        try {
            runRollbackHooks();
        } catch (...) {
            qWarning() << "A rollback callback failed";
        }
    }
}

void Transaction::dropHandle() noexcept {
    if (!handle_) return;
    // The handle cannot be ended by us any more: a transaction left unfinished is rolled back by
    // the server when the connection goes.
    handle_->release();
    handle_ = nullptr;
}

}  // namespace fb
