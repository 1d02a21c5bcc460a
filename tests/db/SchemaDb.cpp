/*
 * Runs the schema tests' SQL one statement at a time: exec, value and rows each make a new
 * statement on the transaction of their Sql object, bind the named parameters and execute it.
 * Statements of one Sql therefore see each other's changes, which are lost when the object goes
 * unless commit() was called. Explicit keys come from one counter shared by the whole process. The
 * rules files are read from the source tree in name order and run as scripts.
 */
#include "tests/db/SchemaDb.h"

#include <QDir>
#include <QFile>
#include <atomic>

#include "platform/core/Exception.h"
#include "platform/fb/Error.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"

namespace tolvtest {

namespace {

// Goes by the names in the statement, not by those given: spare values are ignored, while a
// missing one throws before anything is executed. The SQL must already be set, since the names
// come from it.
void bind(fb::Statement& q, const Params& params) {
    for (const QString& name : q.paramNames()) {
        const auto it = params.find(name);
        if (it == params.end())
            throw core::Exception(QStringLiteral("No value for :") + name + QStringLiteral(" in ") + q.sql());
        q.setParam(name, it->second);
    }
}

}  // namespace

Sql::Sql(fb::Database& db) : tr_(&db) {
    // With nowait a lock held by another transaction is reported at once as an error instead of
    // hanging the test.
    tr_.setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    tr_.setDefaultAction(fb::TransactionAction::Rollback);
}

qint64 Sql::exec(const QString& sql, const Params& params) {
    fb::Statement q(&tr_);
    q.setSql(sql);
    bind(q, params);
    q.execute();
    return q.rowsAffected();
}

core::Variant Sql::value(const QString& sql, const Params& params) {
    fb::Statement q(&tr_);
    q.setSql(sql);
    bind(q, params);
    q.execute();
    // Later rows are not fetched, so a query that may return several needs an order by to give a
    // definite answer.
    return q.fetch() ? q.value(0) : core::Variant();
}

std::vector<Row> Sql::rows(const QString& sql, const Params& params) {
    fb::Statement q(&tr_);
    q.setSql(sql);
    bind(q, params);
    q.execute();
    std::vector<Row> result;
    while (q.fetch()) result.push_back(q.row());
    return result;
}

// Just the engine's errors become a code; a parameter left out throws past this method. When the
// statement runs, *text is left untouched and its changes stay in the transaction.
long Sql::refusal(const QString& sql, const Params& params, QString* text) {
    try {
        exec(sql, params);
    } catch (const fb::Error& e) {
        if (text) *text = e.fullText();
        return e.gdsCode();
    }
    return 0;
}

int freshKey() {
    // Far above what the generators of a test database reach, and below the 32-bit limit.
    static std::atomic<int> next{1'000'000'000};
    // The first call returns 1000000001. The keys are unique within one process; another test
    // process starts from the same number.
    return ++next;
}

Params freshKeys(int n) {
    Params keys;
    for (int i = 0; i < n; ++i) keys[QStringLiteral("K%1").arg(i)] = freshKey();
    return keys;
}

std::unique_ptr<fb::Database> connectAs(const QString& path, const QString& user, const QString& role) {
    auto db = std::make_unique<fb::Database>(path);
    db->setUserName(user);
    db->setPassword(QStringLiteral("unused"));
    db->setRole(role);
    db->open();
    return db;
}

// The names are put into the text of a GEN_ID call, so they must be spelled as in the schema.
const std::vector<const char*> kGenerators = {
    "GEN_CONTRACTS_ID",       "GEN_OPERATIONS_ID",   "GEN_SUBJECTS_ID",          "GEN_DEPOSIT_SUBJECTS_ID",
    "GEN_DEPOSIT_TYPES_ID",   "GEN_PASPORT_DATA_ID", "GEN_AUTO_PERC_SUM_ID",     "GEN_AUTO_PERC_DAYS_ID",
    "GEN_DIR_DRAGME_TYPE_ID", "GEN_GOLD_TARIF_ID",   "GEN_DIR_EXCHANGE_ID",      "GEN_CLIENTS_ID",
    "GEN_AGENTS_ID",          "GEN_PLACES_ID",       "GEN_DIR_ADD_SERVICES_ID",  "GEN_ADD_SERVICES_ID",
    "GEN_WARRANTES_ID",       "GEN_REGISTERS_ID",    "GEN_DIR_WARRANTES_ID",     "GEN_ACT_ID",
    "GEN_ACT_SUBJ_ID",        "GEN_PARCEL_ID",       "GEN_COMMISSION_HEADER_ID", "GEN_COMMISSION_ID",
    "GEN_ZVIT_REPORTS_ID",    "GEN_ZVIT_COMPANY_ID", "GEN_ZVIT_BALANCE_ID",      "GEN_ZVIT_RESULTS_ID",
    "GEN_DIR_FILIAL_ID",      "GEN_DIR_CORRESP_ID",  "GEN_EXPORT_HISTORY_ID",    "GEN_IMPORT_HISTORY_ID",
};

std::vector<std::pair<QString, QString>> rulesFiles() {
    const QDir dir(TestDatabase::sourceDir() + QStringLiteral("/db/rules"));
    std::vector<std::pair<QString, QString>> files;
    // Sorting by name makes the number at the front of a file name decide when it runs.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw core::Exception(QStringLiteral("Cannot read ") + f.fileName());
        files.emplace_back(name, QString::fromUtf8(f.readAll()));
    }
    return files;
}

// An empty edit leaves the text as it is; calling an empty std::function would throw.
void applyRules(fb::Database& db, const std::function<QString(const QString& text)>& edit) {
    for (const auto& [name, text] : rulesFiles()) fb::runScript(db, edit ? edit(text) : text, name);
}

}  // namespace tolvtest
