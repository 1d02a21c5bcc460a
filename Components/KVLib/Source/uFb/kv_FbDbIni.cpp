/*
 * Reads and writes settings rows through one process-wide map keyed by section and name. The typed
 * readers all go through dbIniReadVariant, which queries the table only when the map lacks the
 * key, and then convert what comes back. dbIniWrite turns a value into text, updates or inserts
 * its row and puts the same text in the map. On a caller's transaction it also registers hooks
 * that keep the map in step with a rollback.
 */
#include "kv_FbDbIni.h"

#include <map>

#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Formats.h"

namespace udb {

using core::Variant;
using core::VarType;

// dbIniOpen builds its select from these names, but dbIniWrite spells the table and columns out in
// its own SQL, so a rename has to change both.
const QString INI_TABLE = QStringLiteral("INI");
const QString INI_SECTION = QStringLiteral("SECTION");
const QString INI_NAME = QStringLiteral("NAME");
const QString INI_VAL = QStringLiteral("VAL");

namespace {

using Key = std::pair<QString, QString>;

// Returned by reference, so readers, writers and rollback hooks all change the same map. Keys
// compare case-sensitively.
std::map<Key, Variant>& cache() {
    static std::map<Key, Variant> c;
    return c;
}

// The text a value is stored as.
QString storedText(const Variant& value) {
    if (value.type() == VarType::Bool) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Keeps the stored text independent of the current decimal separator: 0.5 is written as "0.5".
    // dbIniReadFloat sets the same separator before parsing.
    core::ScopedDecimalSeparator point(u'.');
    return value.toText();
}

bool toWhole(const Variant& v, qint64& out) {
    if (v.type() == VarType::Text) return core::tryStrToInt64(v.toText(), out);
    if (v.isEmpty()) return false;
    // A fraction is refused rather than cut: 3.0 gives 3, while 2.5 becomes 2 in the cast, differs
    // from the original and returns false.
    if (v.type() == VarType::Double || v.type() == VarType::Currency) {
        const double d = v.toDouble();
        if (d != static_cast<double>(static_cast<qint64>(d))) return false;
    }
    out = v.toInt64();
    return true;
}

}  // namespace

void dbIniOpen(fb::Query& query, const QString& section, const QString& name) {
    // Lets a query that is already open be used again. It is left open on the result for the
    // caller to read.
    query.close();
    // Section, name and value travel as parameters: Ukrainian words and company details hold quotes.
    query.setSql(QStringLiteral("select * from ") + INI_TABLE + QStringLiteral(" where ") + INI_SECTION +
                 QStringLiteral(" = :SECTION and ") + INI_NAME + QStringLiteral(" = :NAME"));
    query.setParam(QStringLiteral("SECTION"), section);
    query.setParam(QStringLiteral("NAME"), name);
    query.open();
}

// Asks the table and not the cache, because the cache may hold a default for a row that does not
// exist.
bool dbIniExists(const QString& section, const QString& name, fb::Transaction* transaction) {
    ufb::AutoQuery q(transaction);
    dbIniOpen(*q.get(), section, name);
    return !q->isEmpty();
}

Variant dbIniReadVariant(const QString& section, const QString& name, const Variant& defaultValue,
                         fb::Transaction* transaction) {
    const Key key{section, name};
    // On a hit the transaction is not used at all.
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    ufb::AutoQuery q(transaction);
    dbIniOpen(*q.get(), section, name);
    Variant result = defaultValue;
    if (!q->isEmpty()) {
        const Variant stored = q->fieldByName(INI_VAL).value();
        // A row whose VAL is NULL counts as missing and gives the default.
        if (!stored.isNull()) result = stored;
    }
    cache()[key] = result;
    return result;
}

QString dbIniReadString(const QString& section, const QString& name, const QString& defaultValue,
                        fb::Transaction* transaction) {
    return dbIniReadVariant(section, name, defaultValue, transaction).toText();
}

int dbIniReadInt(const QString& section, const QString& name, int defaultValue,
                 fb::Transaction* transaction) {
    qint64 v = 0;
    // The range is checked before narrowing: a stored 3000000000 parses as a 64-bit number but
    // gives the default, not a wrapped int.
    if (!toWhole(dbIniReadVariant(section, name, defaultValue, transaction), v) || v < INT32_MIN ||
        v > INT32_MAX) {
        return defaultValue;
    }
    return static_cast<int>(v);
}

double dbIniReadFloat(const QString& section, const QString& name, double defaultValue,
                      fb::Transaction* transaction) {
    core::ScopedDecimalSeparator point(u'.');
    const Variant v = dbIniReadVariant(section, name, defaultValue, transaction);
    // A value that is not text, such as a cached default, needs no parsing.
    if (v.type() != VarType::Text) return v.isEmpty() ? defaultValue : v.toDouble();
    double d = 0;
    return core::tryStrToFloat(v.toText(), d) ? d : defaultValue;
}

bool dbIniReadBool(const QString& section, const QString& name, bool defaultValue,
                   fb::Transaction* transaction) {
    qint64 v = 0;
    // A stored text that is no whole number falls back on the default.
    return toWhole(dbIniReadVariant(section, name, defaultValue, transaction), v) ? v != 0 : defaultValue;
}

void dbIniWrite(const QString& section, const QString& name, const Variant& value,
                fb::Transaction* transaction) {
    const QString text = storedText(value);
    // Without a transaction the write commits alone; a given one is the caller's to end.
    ufb::inTransaction(transaction, TolvMain::getZarvelDb(), [&](fb::Transaction* work) {
        // The caller's own uncommitted row counts too, so a second write in one unit of work updates it.
        const bool exists = dbIniExists(section, name, work);
        ufb::AutoQuery q(work);
        q->setSql(
            exists ? QStringLiteral("update INI set VAL = :VAL where SECTION = :SECTION and NAME = :NAME")
                   : QStringLiteral("insert into INI (SECTION, NAME, VAL) values (:SECTION, :NAME, :VAL)"));
        q->setParam(QStringLiteral("SECTION"), section);
        q->setParam(QStringLiteral("NAME"), name);
        q->setParam(QStringLiteral("VAL"), text);
        q->execSql();
    });
    const Key key{section, name};
    // Cached as text, as the row holds it: a written true becomes "1", which dbIniReadBool parses
    // back to 1 and so to true.
    cache()[key] = Variant(text);
    if (transaction) {
        // Until the caller commits, the cached value must not outlive a rollback.
        auto ids = std::make_shared<std::pair<int, int>>();
        // Each hook must remove both, but the second id is not known yet here, so the ids sit in a
        // shared pair that is read only when a hook runs.
        ids->first = transaction->addRollbackHook([transaction, key, ids] {
            cache().erase(key);
            transaction->removeRollbackHook(ids->first);
            transaction->removeCommitHook(ids->second);
        });
        // After a commit the cached value stands, so the rollback hook is removed and cannot erase
        // it later.
        ids->second = transaction->addCommitHook([transaction, ids] {
            transaction->removeRollbackHook(ids->first);
            transaction->removeCommitHook(ids->second);
        });
    }
}

void dbIniDropCache(const QString& section, const QString& name) {
    auto& c = cache();
    // The name is tested first, so a name with an empty section drops just that exact pair and
    // never the whole cache.
    if (!name.isEmpty()) {
        c.erase(Key{section, name});
    } else if (!section.isEmpty()) {
        std::erase_if(c, [&](const auto& entry) { return entry.first.first == section; });
    } else {
        c.clear();
    }
}

}  // namespace udb
