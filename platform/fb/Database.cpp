#include "platform/fb/Database.h"

#include <ibase.h>

#include <QtGlobal>
#include <vector>

#include "platform/fb/Catalogue.h"
#include "platform/fb/Client.h"
#include "platform/fb/Statement.h"
#include "platform/fb/StatementCache.h"
#include "platform/fb/Transaction.h"

namespace fb {

using namespace Firebird;
using detail::call;
using detail::callOn;
using detail::Status;

Database::Database() : cache_(std::make_unique<detail::StatementCache>()) {}

Database::Database(const QString& databaseName) : Database() {
    name_ = databaseName;
}

Database::~Database() {
    try {
        close();
    } catch (const std::exception& e) {
        // A destructor cannot raise; the connection is gone either way.
        qWarning().noquote() << "Closing the database failed:" << e.what();
    }
    for (Transaction* t : std::set<Transaction*>(transactions_)) t->databaseGone();
    for (Statement* s : std::set<Statement*>(statements_)) s->releaseStatement(false);
    cache_->clear();
}

void Database::setDatabaseName(const QString& name) {
    if (connected()) detail::raise(QStringLiteral("Cannot change the database name of an open connection"));
    name_ = name;
}

IAttachment* Database::attachment() const {
    if (!attachment_) detail::raise(QStringLiteral("Database not connected: ") + name_);
    return attachment_;
}

void Database::connect(bool create, int pageSize) {
    if (connected()) return;
    if (name_.isEmpty()) detail::raise(QStringLiteral("Database name is missing"));
    Status st;
    const detail::KeepSignalActions signalActions;
    attachment_ = call([&] {
        const detail::XpbBuilderPtr dpb(detail::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        if (!user_.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, detail::utf8(user_).constData());
        if (!password_.isEmpty())
            dpb->insertString(&st, isc_dpb_password, detail::utf8(password_).constData());
        if (!role_.isEmpty()) dpb->insertString(&st, isc_dpb_sql_role_name, detail::utf8(role_).constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, detail::utf8(charset_).constData());
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        if (!databaseTriggers_) dpb->insertInt(&st, isc_dpb_no_db_triggers, 1);
        const QByteArray path = detail::utf8(name_);
        if (create) {
            dpb->insertInt(&st, isc_dpb_page_size, pageSize);
            dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
            dpb->insertString(&st, isc_dpb_set_db_charset, "WIN1251");
            if (!forcedWrites_) dpb->insertInt(&st, isc_dpb_force_write, 0);
            return detail::provider()->createDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
        }
        return detail::provider()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                  dpb->getBuffer(&st));
    });
}

void Database::create(int pageSize) {
    connect(true, pageSize);
}

void Database::open() {
    connect(false, 0);
}

void Database::raiseGone() const {
    if (gone_) throw Error(*gone_);
    detail::raise(QStringLiteral("Database not connected: ") + name_);
}

void Database::markGone(const Error& e) const noexcept {
    if (gone_ || !attachment_) return;
    try {
        gone_ = std::make_unique<Error>(e);
    } catch (...) {
        return;
    }
    // The client's own way to the server is cut first: letting go of an object still at work asks the
    // server to end it, and a server that ended the connection has left such a request unanswered for ever.
    // Cut, every such request fails at once.
    try {
        Status st;
        call([&] { attachment_->cancelOperation(&st, fb_cancel_abort); });
    } catch (const Error&) {
        // The engine of this computer knows no such cut, nor needs it.
    }
    for (Transaction* t : std::set<Transaction*>(transactions_)) t->dropHandle();
    for (Statement* s : std::set<Statement*>(statements_)) s->abandonHandles();
    cache_->abandon();
}

QString Database::defaultCharacterSet() {
    if (defaultCharacterSet_.isEmpty()) {
        Transaction t(this);
        t.setParams(
            {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        Statement q(&t);
        q.setSql(QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE"));
        q.execute();
        if (q.fetch()) defaultCharacterSet_ = q.value(0).toText().trimmed().toUpper();
        q.close();
        t.commit();
    }
    return defaultCharacterSet_;
}

std::vector<qint64> Database::limboTransactions() {
    IAttachment* att = attachment();
    // The engine lists them all in one reply; a reply cut short for want of room is asked again larger.
    for (unsigned size = 1024;; size *= 4) {
        const unsigned char items[] = {isc_info_limbo, isc_info_end};
        std::vector<unsigned char> buffer(size);
        Status st;
        callOn(this, [&] { att->getInfo(&st, sizeof items, items, size, buffer.data()); });
        std::vector<qint64> found;
        bool truncated = true;  // until its end item is read
        for (unsigned at = 0; at < size;) {
            const unsigned char item = buffer[at];
            if (item == isc_info_end) {
                truncated = false;
                break;
            }
            if (item == isc_info_truncated || at + 3 > size) break;
            const auto length = static_cast<unsigned>(isc_portable_integer(buffer.data() + at + 1, 2));
            if (at + 3 + length > size) break;
            if (item == isc_info_error)
                detail::raise(QStringLiteral("The database tells no limbo transactions"));
            if (item == isc_info_limbo)
                found.push_back(isc_portable_integer(buffer.data() + at + 3, static_cast<short>(length)));
            at += 3 + length;
        }
        if (!truncated) return found;
        if (size >= (1u << 26)) detail::raise(QStringLiteral("The list of limbo transactions is too long"));
    }
}

void Database::close() {
    if (!attachment_) return;
    defaultCharacterSet_.clear();
    // A unit of work commits by its own commit only, never because its connection closed: every
    // transaction still active rolls back, then the statement handles go.
    endAll();
    IAttachment* att = attachment_;
    attachment_ = nullptr;
    // Nothing more is asked of a connection that has ended: the server ended it on its side.
    if (gone_) {
        gone_.reset();
        att->release();
        return;
    }
    Status st;
    try {
        call([&] { att->detach(&st); });
    } catch (...) {
        att->release();  // a broken connection: the server ends it on its side
        throw;
    }
}

bool Database::connectionEnded() const noexcept {
    if (!attachment_) return false;
    if (gone_) return true;
    try {
        Status st;
        callOn(this, [&] { attachment_->ping(&st); });
        return false;
    } catch (const Error& e) {
        return e.connectionEnded();
    } catch (...) {
        return false;
    }
}

bool Database::endedBy(const std::exception& e) const noexcept {
    const auto* engine = dynamic_cast<const Error*>(&e);
    if (!engine) return false;
    return engine->connectionEnded() || connectionEnded();
}

void Database::noteInDoubt(const CommitProbe& probe) {
    inDoubt_.push_back({name_, probe.what, probe.stored});
}

std::vector<CommitInDoubt> Database::takeCommitsInDoubt() {
    std::vector<CommitInDoubt> taken;
    std::vector<CommitInDoubt> kept;
    for (CommitInDoubt& doubt : inDoubt_)
        (doubt.databaseName == name_ ? taken : kept).push_back(std::move(doubt));
    inDoubt_ = std::move(kept);
    return taken;
}

void Database::endAll() noexcept {
    for (Transaction* t : std::set<Transaction*>(transactions_)) t->abandon();
    for (Statement* s : std::set<Statement*>(statements_)) s->releaseStatement(false);
    cache_->clear();
    // Another connection may have changed the tables meanwhile (an upgrade run by their owner).
    noEmptyColumns_.clear();
}

void Database::setStatementCacheSize(int size) {
    cache_->setCapacity(size);
}

int Database::statementCacheSize() const {
    return cache_->capacity();
}

int Database::keptStatements() const {
    return cache_->size();
}

void Database::dropStatementCache() noexcept {
    cache_->clear();
    noEmptyColumns_.clear();
    if (lookup_ && lookup_->inTransaction()) lookup_->abandon();  // read only: nothing to keep
}

const QSet<QString>& Database::columnsHoldingNoEmpty(Transaction* transaction, const QString& table) {
    auto known = noEmptyColumns_.find(table);
    if (known == noEmptyColumns_.end())
        known = noEmptyColumns_.emplace(table, fb::columnsHoldingNoEmpty(transaction, table)).first;
    return known->second;
}

void Database::dropDatabase() {
    attachment();  // raises when not connected
    endAll();
    Status st;
    callOn(this, [&] { attachment_->dropDatabase(&st); });
    attachment_ = nullptr;
}

void Database::setCharset(const QString& charset) {
    // Texts travel as UTF-8 both ways; another connection character set would garble them.
    const QString name = charset.trimmed().toUpper();
    if (name != QStringLiteral("UTF8") && name != QStringLiteral("UTF-8")) {
        detail::raise(QStringLiteral("Unsupported connection character set \"%1\": only UTF8 is supported")
                          .arg(charset));
    }
    charset_ = QStringLiteral("UTF8");
}

Transaction* Database::adopt(std::unique_ptr<Transaction> transaction) {
    transaction->setDefaultDatabase(this);
    owned_.push_back(std::move(transaction));
    return owned_.back().get();
}

Transaction* Database::lookupTransaction() {
    if (!lookup_) {
        auto t = std::make_unique<Transaction>(this);
        t->setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                      QStringLiteral("nowait")});
        lookup_ = adopt(std::move(t));
    }
    return lookup_;
}

void Database::detach(Transaction* t) {
    transactions_.erase(t);
    if (defaultTransaction_ == t) defaultTransaction_ = nullptr;
}

}  // namespace fb
