/*
 * Keeps prepared statements in a list ordered by their return, with a hash from text to list
 * position beside it. take and put change both containers together, and trim drops entries from
 * the back while the list exceeds the capacity. Destroying an entry frees its statement at the
 * server, so abandon detaches the handles before it clears.
 */
#include "platform/fb/StatementCache.h"

#include <ibase.h>

#include "platform/fb/Client.h"

namespace fb::detail {

using namespace Firebird;

void MetaRelease::operator()(IMessageMetadata* m) const {
    if (m) m->release();
}

void StatementFree::operator()(IStatement* s) const noexcept {
    try {
        Status st;
        s->free(&st);
    } catch (...) {
        s->release();
    }
}

std::unique_ptr<PreparedStatement> StatementCache::take(const QByteArray& text) {
    const auto found = byText_.constFind(text);
    if (found == byText_.constEnd()) return nullptr;
    // The list position is copied out first, because erasing the hash entry destroys the one that
    // found refers to.
    const auto it = *found;
    std::unique_ptr<PreparedStatement> statement = std::move(it->second);
    byText_.erase(found);
    order_.erase(it);
    return statement;
}

void StatementCache::put(const QByteArray& text, std::unique_ptr<PreparedStatement> statement) {
    // A statement refused here is still owned by the parameter, so it is freed when put returns.
    if (!statement || capacity_ <= 0 || byText_.contains(text)) return;
    order_.emplace_front(text, std::move(statement));
    byText_.insert(text, order_.begin());
    trim();
}

void StatementCache::abandon() noexcept {
    // Released, not freed: the server ended them with the connection.
    for (Entry& entry : order_) {
        if (IStatement* s = entry.second->stmt.release()) s->release();
    }
    clear();
}

void StatementCache::clear() noexcept {
    byText_.clear();
    order_.clear();
}

void StatementCache::setCapacity(int capacity) {
    capacity_ = std::max(0, capacity);
    trim();
}

void StatementCache::trim() {
    while (static_cast<int>(order_.size()) > capacity_) {
        byText_.remove(order_.back().first);
        order_.pop_back();
    }
}

}  // namespace fb::detail
