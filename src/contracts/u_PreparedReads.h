#pragma once
// Selections the contract layer runs on every payment and every debt, prepared once per connection:
// preparing and describing a statement costs more than running it. Each text has one query; between
// uses it rests on a transaction that is never started, since leaving its transaction would unprepare
// it. One use of a text at a time.

#include <QString>
#include <map>
#include <memory>

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace TolvLogic {

class PreparedReads {
public:
    // The query of the text on the transaction, ready for its parameters; back at rest on release.
    class Use {
    public:
        Use(const QString& sql, fb::Transaction* transaction);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        fb::Query* operator->() const { return &query_; }
        fb::Query& operator*() const { return query_; }

    private:
        fb::Query& query_;
    };

private:
    static PreparedReads& instance();
    fb::Query& query(const QString& sql);

    std::unique_ptr<fb::Transaction> anchor_;
    std::map<QString, std::unique_ptr<fb::Query>> queries_;
};

}  // namespace TolvLogic
