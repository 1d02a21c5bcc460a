/*
 * Lends out one cached query per SQL text: Use looks it up, moves it onto the caller's
 * transaction, and on destruction closes it and returns it to the anchor.
 */
#include "u_PreparedReads.h"

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

namespace TolvLogic {

PreparedReads::Use::Use(const QString& sql, fb::Transaction* transaction) : query_(instance().query(sql)) {
    query_.setTransaction(transaction);
}

PreparedReads::Use::~Use() {
    query_.close();
    // The caller's transaction must outlive the Use, which leaves it only here.
    query_.setTransaction(instance().anchor_.get());
}

PreparedReads& PreparedReads::instance() {
    static PreparedReads reads;
    return reads;
}

fb::Query& PreparedReads::query(const QString& sql) {
    fb::Database* db = TolvMain::getZarvelDb();
    if (!anchor_ || anchor_->defaultDatabase() != db) {
        // Another connection: the queries go before the transaction they rest on.
        queries_.clear();
        anchor_ = udb::createTransaction(db);
    }
    // The exact text is the key: two texts differing by one space get two queries.
    std::unique_ptr<fb::Query>& q = queries_[sql];
    if (!q) {
        q = std::make_unique<fb::Query>(anchor_.get());
        q->setSql(sql);
    }
    return *q;
}

}  // namespace TolvLogic
