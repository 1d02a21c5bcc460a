/*
 * Builds database queries and transactions and wraps them in scope owners. New transactions get
 * their parameters in initTransaction alone, so a change there reaches each factory that makes
 * one. AutoQuery's constructors go through createQuery, which either borrows the caller's
 * transaction or gives the query its own on the program database.
 */
#include "kv_FbQueryGod.h"

#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"

namespace udb {

std::unique_ptr<fb::Query> createQuery(fb::Database* database) {
    auto query = std::make_unique<fb::Query>();
    query->setOwnTransaction(createTransaction(database));
    return query;
}

std::unique_ptr<fb::Query> createLookupQuery(fb::Database* database) {
    return std::make_unique<fb::Query>(database->lookupTransaction());
}

std::unique_ptr<fb::Query> createQuery(fb::Transaction* transaction) {
    // Lets an optional transaction argument pass straight through, as udb::execSql does with its
    // null default.
    if (!transaction) return createQuery(TolvMain::getZarvelDb());
    return std::make_unique<fb::Query>(transaction);
}

std::unique_ptr<fb::Transaction> createTransaction(fb::Database* database) {
    auto transaction = std::make_unique<fb::Transaction>();
    initTransaction(transaction.get(), database);
    return transaction;
}

fb::Transaction* createOwnedTransaction(fb::Database* database) {
    return database->adopt(createTransaction(database));
}

void initTransaction(fb::Transaction* transaction, fb::Database* database) {
    transaction->setParams(transactionParams(TransactionKind::ReadCommittedNowait));
    transaction->setDefaultDatabase(database);
}

}  // namespace udb

namespace ufb {

AutoQuery::AutoQuery() : query_(udb::createQuery(TolvMain::getZarvelDb())) {}

AutoQuery::AutoQuery(fb::Transaction* transaction) : query_(udb::createQuery(transaction)) {}

// The delegated constructor has finished before setSql runs, so if setSql raises, the destructor
// still frees the query.
AutoQuery::AutoQuery(const QString& sql, fb::Transaction* transaction) : AutoQuery(transaction) {
    query_->setSql(sql);
}

AutoQuery::~AutoQuery() {
    try {
        // Freed by hand here because the member's own destruction runs after this body, outside
        // the try.
        query_.reset();
    } catch (...) {
        // Freeing a query never lets an error out of its owner.
    }
}

core::Variant AutoQuery::getFields(const QString& name) const {
    if (query_->recordCount() == 0)
        throw core::Exception(QStringLiteral("AutoQuery::getFields() - query empty"));
    return query_->fieldByName(name).value();
}

AutoTransaction::AutoTransaction(fb::Database* database) : transaction_(udb::createTransaction(database)) {}

AutoTransaction::~AutoTransaction() = default;

}  // namespace ufb
