/*
 * Decides by which method a day's automatic cash orders are made, builds the strategy for it and
 * holds the steps both strategies share. A regeneration comes in through the installed factory and
 * scCreate; there the day's REGISTERS rows decide first, and the noted or set method counts only
 * for a day without any. The shared steps look up order templates, find the day's stored orders
 * and store an order with its number. DayOrders runs one selection when it is built, and its
 * methods all move the cursor of that one result, so none may rely on where another left it. Sums
 * are whole hundredths throughout and become decimals only in texts.
 */
#include "Warrantcalculation.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "PenaltyWarrantTemplates.h"
#include "PenaltyWarrants.h"
#include "WarrantcalculationSteps.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_PreparedReads.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

// ---- settings -------------------------------------------------------------------------------------

namespace CashSettings {

// With a transaction the cached value is dropped before the read, since a value read earlier could
// otherwise answer in place of the one the transaction sees. A database without the setting works
// by method 1, the summary one.
int warrantCalculationMethod(fb::Transaction* stored) {
    const QString section = QStringLiteral("DEFAULTS");
    const QString name = QStringLiteral("WarrantCalculationMethod");
    if (stored) udb::dbIniDropCache(section, name);
    return udb::dbIniReadInt(section, name, 1, stored);
}

bool groupAutoOrdersInRegister() {
    return udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("groupAutoOrdersInRegister"), false);
}

bool numCashBookSheets() {
    return udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("INI_DFLT_NumCashBookSheets"), true);
}

bool canAgentSeeCashDate() {
    return udb::dbIniReadBool(QStringLiteral("PERMISSION"), QStringLiteral("CanAgentSeeCashDate"), false);
}

}  // namespace CashSettings

// ---- steps shared by both methods ------------------------------------------------------------------

namespace cashcalc {

QString creditEntry(qint64 creditOff, const DebtSums& parts) {
    const auto fixed = [](qint64 hundredths) {
        return core::formatFixed(static_cast<double>(hundredths) / 100.0, 2);
    };
    const qint64 credit = creditCounted(parts);
    if (creditOff >= credit) return fixed(creditOff);
    const qint64 back = moneyBackOf(parts);
    // The numbers go into one arg call, which fills the markers in a single pass, so no inserted
    // text is searched for markers again.
    return back > 0 ? creditTexts("partBack").arg(fixed(creditOff), fixed(credit), fixed(back))
                    : creditTexts("partOf").arg(fixed(creditOff), fixed(credit));
}

// Without credits the summary text is cut just before its %1, so that no bare marker is printed. A
// text that has no %1 is used whole, since left takes the -1 of a failed search as the full
// length.
QString creditNote(const QString& credits) {
    const QString words = creditTexts("summary");
    if (credits.isEmpty()) return QStringLiteral("; ") + words.left(words.indexOf(QStringLiteral("%1")));
    return QStringLiteral("; ") + words.arg(credits);
}

// Nothing is read here; the first get does it. The transaction is only pointed to, so it must
// outlive this object.
Templates::Templates(fb::Transaction* transaction) : transaction_(transaction) {}

Templates::~Templates() = default;

// The mark is set before the statement runs, so a read that raises is not tried again by this
// object: later codes then go to the single lookup in get.
void Templates::readAll() {
    readAll_ = true;
    // The codes the regenerations use, each with its texts, in one statement; a code missing here is
    // looked up alone below and raises.
    // The texts of the language, or, for a template without them, those of the other one: two joins
    // by the texts' key, where a condition over every text row would read them all for each template.
    const QString language = QString::number(DirWarrantInfo::scTextsLanguage());
    // O is joined only where L found no row, so the foundation and the subject of a template come
    // from the same text row and languages are not mixed within one order. The order by ID settles
    // which template counts when two share a code: read keeps the first it meets, the one with the
    // lowest ID.
    const QString sql =
        QStringLiteral(
            "select DW.ID, DW.CODE, DW.W_TYPE, DW.ACCOUNT_NUMBER, iif(L.ID_REC is null, "
            "O.FOUNDATION, L.FOUNDATION) as FOUNDATION, iif(L.ID_REC is null, O.OPERATION_SUBJECT, "
            "L.OPERATION_SUBJECT) as OPERATION_SUBJECT from DIR_WARRANTES DW left join "
            "DIR_WARRANTES_LANGS L on L.ID_REC = DW.ID and L.ID_LANG = ") +
        language +
        QStringLiteral(
            " left join DIR_WARRANTES_LANGS O on L.ID_REC is null and O.ID_REC = DW.ID and "
            "O.ID_LANG <> ") +
        language +
        QStringLiteral(
            " where DW.CODE in ('RECEIPT_DEPOSIT', 'RECEIPT_PERCENT', 'RECEIPT_STORAGE', "
            "'RECEIPT_PENALTY', 'RECEIPT_SALE', 'EXPENSE_DEPOSIT', 'RECEIPT_SERVICE', "
            "'EXPENSE_SERVICE') order by DW.ID");
    // Read anew by every regeneration, since the template directory and the branch import change them;
    // on the program's connection the statement stays prepared for the next one.
    if (transaction_ && transaction_->defaultDatabase() == TolvMain::getZarvelDb()) {
        PreparedReads::Use q(sql, transaction_);
        read(*q);
    } else {
        // A transaction of another connection, or none at all, gets a query that lives only for
        // this block.
        ufb::AutoQuery q(sql, transaction_);
        read(*q.get());
    }
}

// The fields are looked up once, after the open that makes them available; each then gives the
// value of the row the cursor stands on.
void Templates::read(fb::Query& q) {
    q.open();
    data::Field& id = q.fieldByName(QStringLiteral("ID"));
    data::Field& code = q.fieldByName(QStringLiteral("CODE"));
    data::Field& type = q.fieldByName(QStringLiteral("W_TYPE"));
    data::Field& account = q.fieldByName(QStringLiteral("ACCOUNT_NUMBER"));
    data::Field& foundation = q.fieldByName(QStringLiteral("FOUNDATION"));
    data::Field& subject = q.fieldByName(QStringLiteral("OPERATION_SUBJECT"));
    for (; !q.eof(); q.next()) {
        // The first template of a code, as the lookup of the code alone reads it.
        read_.emplace(code.asString(), Template{.id = id.asInteger(),
                                                .type = type.asInteger(),
                                                .account = account.asString(),
                                                .foundation = foundation.asString(),
                                                .subject = subject.asString()});
    }
}

// The first call reads the usual codes together, later ones are answered from read_. The returned
// reference points into this object and must not be kept longer than it.
const Template& Templates::get(const QString& code) {
    if (!readAll_) readAll();
    auto found = read_.find(code);
    if (found != read_.end()) return found->second;
    // Reached for a code the common statement did not bring. An unknown code raises in this
    // lookup, before anything is put into read_, so no empty template is kept for it.
    DirWarrantInfo info(transaction_);
    info.loadAutoWarrant(code, transaction_);
    return read_
        .emplace(code, Template{.id = info.GetField(DirWarrantInfo::dID).toInt(),
                                .type = info.GetField(DirWarrantInfo::dW_TYPE).toInt(),
                                .account = info.GetField(DirWarrantInfo::dACCOUNT_NUMBER).toText(),
                                .foundation = info.getFoundation(),
                                .subject = info.getOperationSubject()})
        .first->second;
}

// Without a list all the day's automatic orders of the branch are read, with one only those of the
// listed templates. The list is kept in templates_, because loadOrInit and serviceEvents must know
// that the rows are not the whole day.
DayOrders::DayOrders(DateTime date, const BranchKey& branch, fb::Transaction* transaction,
                     const std::vector<int>* templates)
    : date_(date), branch_(branch), transaction_(transaction) {
    QString only;
    if (templates) {
        templates_ = *templates;
        QStringList places;
        // One parameter for each template: two of them give "ID_DIR_WARRANTES in (:T0,:T1)". The
        // statement's text thus depends on how many templates there are, not on which, and a kept
        // statement serves other templates of the same number.
        for (size_t i = 0; i < templates->size(); ++i) places << QStringLiteral(":T%1").arg(i);
        only = QStringLiteral(" and ID_DIR_WARRANTES in (") + places.join(u',') + u')';
        // An empty list would leave "in ()", which is not valid SQL. This condition brings no
        // rows, yet the result still opens and has its columns for the other methods.
        if (templates->empty()) only = QStringLiteral(" and 1 = 0");
    }
    // Orders without a template are the manual ones. They are left out here, so that a
    // regeneration can neither take one over nor list it among the others.
    const QString sql = QStringLiteral("select ") + WarrantInfo::selectList() +
                        QStringLiteral(" from WARRANTES where W_DATE = :W_DATE and ") +
                        branch.condition(QStringLiteral("ID_FILIAL"), QStringLiteral("ID_FILIAL")) +
                        QStringLiteral(" and ID_DIR_WARRANTES is not null") + only;
    // Every payment reads its day's orders: on the program's connection the selection stays prepared,
    // its columns described once.
    if (transaction && transaction->defaultDatabase() == TolvMain::getZarvelDb()) {
        // rows_ only borrows the query. Either kept_ or own_ holds it, so the pointer is good as
        // long as this object lives.
        kept_ = std::make_unique<PreparedReads::Use>(sql, transaction);
        rows_ = &**kept_;
    } else {
        own_ = udb::createQuery(transaction);
        own_->setSql(sql);
        rows_ = own_.get();
    }
    rows_->setParam(QStringLiteral("W_DATE"), date);
    rows_->setParam(QStringLiteral("ID_FILIAL"), branch.param());
    if (templates) {
        for (size_t i = 0; i < templates->size(); ++i)
            rows_->setParam(QStringLiteral("T%1").arg(i), (*templates)[i]);
    }
    rows_->open();
}

DayOrders::~DayOrders() = default;

// Loads the stored order of the template, or sets up a new one when the day has none. Without a
// service event the template alone decides, whatever event a row names; with one, a row that names
// no event does not match. Of stored orders 14, 9 and 21 that match, 9 is taken here and others
// returns 14 and 21.
void DayOrders::loadOrInit(WarrantInfo& order, int templateId, std::optional<int> serviceEvent) {
    // An unread template would look like a day without its order, and a second order would be made
    // beside the stored one.
    if (templates_ && std::find(templates_->begin(), templates_->end(), templateId) == templates_->end())
        throw core::Exception(
            QStringLiteral("The day's orders of template %1 were not read").arg(templateId));
    data::Dataset& rows = *rows_;
    data::Field& templ = rows.fieldByName(QStringLiteral("ID_DIR_WARRANTES"));
    data::Field& event = rows.fieldByName(QStringLiteral("ID_SERVICE_EVENT"));
    data::Field& id = rows.fieldByName(QStringLiteral("ID"));
    // The first order by key, as a lookup ordered by it would find it; the statement leaves the rows
    // unsorted, since sorting rows this wide costs more than the whole read.
    std::optional<int> first;
    // A row position, not a key; it means something only once first is set.
    int firstAt = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (templ.isNull() || templ.asInteger() != templateId) continue;
        if (serviceEvent && (event.isNull() || event.asInteger() != *serviceEvent)) continue;
        if (!first || id.asInteger() < *first) {
            first = id.asInteger();
            firstAt = rows.recNo();
        }
    }
    data::Dataset* found = nullptr;
    if (first) {
        // The search has run the cursor past the last row. It must go back to the chosen one
        // before the order reads its fields from there.
        rows.setRecNo(firstAt);
        found = &rows;
    }
    order.loadOrInitForDay(date_, templateId, branch_, found, serviceEvent);
}

// The matching orders besides the one loadOrInit works on. Both must select rows by the same
// conditions and both by the lowest ID; if they differed, the order just loaded could turn up in
// this list.
std::vector<int> DayOrders::others(int templateId, std::optional<int> serviceEvent) {
    data::Dataset& rows = *rows_;
    data::Field& templ = rows.fieldByName(QStringLiteral("ID_DIR_WARRANTES"));
    data::Field& event = rows.fieldByName(QStringLiteral("ID_SERVICE_EVENT"));
    data::Field& id = rows.fieldByName(QStringLiteral("ID"));
    std::vector<int> found;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (templ.isNull() || templ.asInteger() != templateId) continue;
        if (serviceEvent && (event.isNull() || event.asInteger() != *serviceEvent)) continue;
        found.push_back(id.asInteger());
    }
    // The first by key is the one loadOrInit takes.
    if (!found.empty()) found.erase(std::min_element(found.begin(), found.end()));
    return found;
}

// Each event once, in ascending order, however many orders name it. Orders without an event add
// nothing.
std::set<int> DayOrders::serviceEvents() {
    // Some of the day's orders would tell only some of its events.
    if (templates_) throw core::Exception(QStringLiteral("The day's orders were not all read"));
    std::set<int> events;
    data::Field& event = rows_->fieldByName(QStringLiteral("ID_SERVICE_EVENT"));
    for (rows_->first(); !rows_->eof(); rows_->next()) {
        if (!event.isNull()) events.insert(event.asInteger());
    }
    return events;
}

// Checks the sum, picks the counter and leaves it to saveOrDrop whether the order is written or
// removed. The transaction must not be null here, unlike in the manager's own methods: its
// database is asked for at once.
void storeOrder(WarrantInfo& order, const BranchKey& branch, fb::Transaction* transaction) {
    // A day's summed order is kept in 32-bit hundredths: a day that would pass it refuses the change
    // that brought it there, in the program's words rather than the database's.
    const qint64 amount = order.GetField(WarrantInfo::wW_SUM).toInt64();
    // A sum of 2147483647 hundredths, or 21474836.47, still passes and 2147483648 is refused. The
    // check stands before the saving, so a refused order uses up no number.
    if (amount > std::numeric_limits<qint32>::max() || amount < std::numeric_limits<qint32>::min()) {
        throw core::Exception(kvtr::tr("Warrantcalculation.orderPastRange",
                                       u"Сумма кассового ордера за %1 превысит допустимую сумму 21474836.47. "
                                       u"Изменение не сохранено.")
                                  .arg(core::dateToStr(order.GetField(WarrantInfo::wW_DATE).toDateTime())));
    }
    // Type 0 is a receipt; every other type counts on the expense counter.
    const int counter = order.GetField(WarrantInfo::wW_TYPE).toInt() == 0
                            ? FilialInfo::fWNT_RECEIPT_NUM_AUTOINC
                            : FilialInfo::fWNT_EXPENSE_NUM_AUTOINC;
    // The connection of the order itself, so that the number comes from the counters of the
    // database the order goes into.
    fb::Database* db = transaction->defaultDatabase();
    order.saveOrDrop(
        [&] {
            // The number is taken only if saveOrDrop calls this, so the counter does not move for
            // an order that needs none. The function holds references to locals and must not be
            // kept beyond the call.
            return QString::number(
                FilialInfo::scTakeNumber(FilialsDir::scNumberingFilialId(branch), counter, false, db));
        },
        transaction);
}

}  // namespace cashcalc

// ---- the manager ------------------------------------------------------------------------------------

WarrantCalculationManager::WarrantCalculationManager(fb::Transaction* transaction)
    : transaction_(transaction) {}

WarrantCalculationManager::~WarrantCalculationManager() = default;

fb::Database* WarrantCalculationManager::database() const {
    if (transaction_ && transaction_->defaultDatabase()) return transaction_->defaultDatabase();
    return TolvMain::getZarvelDb();
}

namespace {

// A branch id as the method's callers give it: -1 the current branch (0 without exactly one).
BranchKey branchOfId(int branchId) {
    // Only -1 is resolved to the current branch; other ids are taken as given.
    return BranchKey(branchId == -1 ? FilialsDir::scGetCurentFilialId(false) : branchId);
}

}  // namespace

// One row is enough as long as a day's registers are either a marker (type 0) or the detailed
// method's receipt and expense registers (types 1 and 2), not a mixture: the rows are not sorted,
// and whichever comes first answers.
int WarrantCalculationManager::getDayCalculationMethod(DateTime date, const BranchKey& branch,
                                                       fb::Database* database) {
    std::unique_ptr<fb::Query> q = udb::createLookupQuery(database ? database : TolvMain::getZarvelDb());
    q->setSql(QStringLiteral("SELECT r_type from registers where r_date = :DATE_FOR and ") +
              branch.condition(QStringLiteral("ID_FILIAL")));
    q->setParam(QStringLiteral("DATE_FOR"), date);
    q->open();
    return q->eof() ? 0 : (q->fieldByName(QStringLiteral("R_TYPE")).asInteger() == 0 ? 1 : 2);
}

int WarrantCalculationManager::getDayCalculationMethod(DateTime date, int branchId, fb::Database* database) {
    return getDayCalculationMethod(date, branchOfId(branchId), database);
}

// A recorded method wins over the setting, so a changed setting does not alter a day that has
// registers. The setting is cut to one byte: 3 stays 3 and -1 becomes 255, and methodNamed turns
// both into Unknown.
int WarrantCalculationManager::getCalculationMethod(DateTime date, const BranchKey& branch,
                                                    fb::Database* database) {
    const int recorded = getDayCalculationMethod(date, branch, database);
    if (recorded != 0) return recorded;
    return static_cast<quint8>(CashSettings::warrantCalculationMethod());
}

int WarrantCalculationManager::getCalculationMethod(DateTime date, int branchId, fb::Database* database) {
    return getCalculationMethod(date, branchOfId(branchId), database);
}

namespace {

CalculationMethod methodNamed(int method) {
    switch (method) {
        case 1:
            return CalculationMethod::Summary;
        case 2:
            return CalculationMethod::Detail;
        default:
            return CalculationMethod::Unknown;
    }
}

}  // namespace

CalculationMethod WarrantCalculationManager::calculationMethod(DateTime date, const BranchKey& branch,
                                                               fb::Database* database) {
    return methodNamed(getCalculationMethod(date, branch, database));
}

CalculationMethod WarrantCalculationManager::calculationMethod(DateTime date, int branchId,
                                                               fb::Database* database) {
    return calculationMethod(date, branchOfId(branchId), database);
}

// The result is true whenever the write returns. Days that already have register rows keep their
// recorded method.
bool WarrantCalculationManager::setCalculationMethod(int method) {
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("WarrantCalculationMethod"), method, nullptr);
    return true;
}

// A day that records nothing agrees with either method. If today has a marker row, 1 is accepted
// and 2 refused.
bool WarrantCalculationManager::checkCalculationMethod(int method) {
    const int recorded = getDayCalculationMethod(DateTime::today(), -1);
    return recorded == 0 || recorded == method;
}

namespace {

// The method a regeneration on the transaction works by: see scCreate. A day without registers is kept
// by the method the server noted when the transaction took the day, the one its commit judges them by.
// The branch is the one whose orders are kept: a contract's (or none), never "the current one".
CalculationMethod methodIn(DateTime date, const BranchKey& branch, fb::Transaction& transaction) {
    // The subselect gives NULL for a day without registers, and coalesce then goes on to the
    // server's note. It needs "first 1" because it may give only one value. RDB$DATABASE has
    // exactly one row, so the outer select brings one too and the reader needs no test for an
    // empty result.
    const QString sql =
        QStringLiteral(
            "select coalesce((select first 1 iif(R.R_TYPE = 0, 1, 2) from REGISTERS R where "
            "R.R_DATE = :DATE_FOR and ") +
        branch.condition(QStringLiteral("R.ID_FILIAL"), QStringLiteral("BRANCH")) +
        QStringLiteral("), AGENT_TAKEN_METHOD(:BRANCH, :DATE_FOR)) as METHOD from RDB$DATABASE");
    // Shared by both kinds of query below, so that the parameters and the cut to one byte are the
    // same whichever connection the transaction belongs to.
    const auto read = [&](fb::Query& q) {
        q.setParam(QStringLiteral("DATE_FOR"), date);
        q.setParam(QStringLiteral("BRANCH"), branch.param());
        q.open();
        return static_cast<quint8>(q.fieldByName(QStringLiteral("METHOD")).asInteger());
    };
    if (transaction.defaultDatabase() == TolvMain::getZarvelDb()) {
        PreparedReads::Use q(sql, &transaction);
        return methodNamed(read(*q));
    }
    ufb::AutoQuery q(sql, &transaction);
    return methodNamed(read(*q.get()));
}

}  // namespace

// The caller must test for null, which stands for Unknown: no orders are made then. The strategy
// points to the transaction without owning it, so the transaction must stay alive as long as the
// strategy is used.
std::unique_ptr<WarrantCalculationManager> WarrantCalculationManager::scCreate(DateTime date,
                                                                               const BranchKey& branch,
                                                                               fb::Transaction* transaction) {
    const CalculationMethod method =
        transaction ? methodIn(date, branch, *transaction) : calculationMethod(date, branch, nullptr);
    switch (method) {
        case CalculationMethod::Summary:
            return std::make_unique<WarrantCalculationSum>(transaction);
        case CalculationMethod::Detail:
            return std::make_unique<WarrantCalculationDetail>(transaction);
        case CalculationMethod::Unknown:
            break;
    }
    return nullptr;
}

// Only a look at the counter, which reserves nothing: two callers can see the same number. An
// order gets its own from scTakeNumber in storeOrder.
int WarrantCalculationManager::getReceiptNumber(const BranchKey& branch) {
    return FilialInfo(FilialsDir::scNumberingFilialId(branch))
        .getField(FilialInfo::fWNT_RECEIPT_NUM_AUTOINC)
        .toInt();
}

int WarrantCalculationManager::getExpenseNumber(const BranchKey& branch) {
    return FilialInfo(FilialsDir::scNumberingFilialId(branch))
        .getField(FilialInfo::fWNT_EXPENSE_NUM_AUTOINC)
        .toInt();
}

// The number taken is let go on purpose; only the counter's step is wanted.
void WarrantCalculationManager::advanceReceiptNumber(const BranchKey& branch) {
    FilialInfo::scTakeNumber(FilialsDir::scNumberingFilialId(branch), FilialInfo::fWNT_RECEIPT_NUM_AUTOINC);
}

void WarrantCalculationManager::advanceExpenseNumber(const BranchKey& branch) {
    FilialInfo::scTakeNumber(FilialsDir::scNumberingFilialId(branch), FilialInfo::fWNT_EXPENSE_NUM_AUTOINC);
}

// The statement must name its result C_SUM and its one parameter DATE_FOR. A sum over no rows
// still brings one row, holding NULL, so for the day sums it is the NULL test that gives 0; the
// test for no row serves statements of another shape.
qint64 WarrantCalculationManager::selectSum(const QString& sql, DateTime date, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->setParam(QStringLiteral("DATE_FOR"), date);
    q->open();
    if (q->eof()) return 0;
    const data::Field& sum = q->fieldByName(QStringLiteral("C_SUM"));
    return sum.isNull() ? 0 : sum.value().toInt64();
}

namespace {

// Type 0 adds up receipts and type 1 expenses. With before set the day itself is left out, so the
// result is what had gathered up to the end of the previous day.
QString daySumSql(bool before, const BranchKey& branch, int type) {
    return QStringLiteral(" select sum(W.W_SUM) AS C_SUM from WARRANTES W where ") +
           (before ? QStringLiteral("W.W_DATE<:DATE_FOR") : QStringLiteral("W.W_DATE=:DATE_FOR")) +
           QStringLiteral(" and ") + branch.condition(QStringLiteral("W.ID_FILIAL")) +
           QStringLiteral(" and W.W_TYPE = ") + QString::number(type);
}

}  // namespace

// Judged by the sum and not by the number of orders: a day whose receipts add up to 0 counts as
// having none.
bool WarrantCalculationManager::hasReceipts(DateTime date, const BranchKey& branch,
                                            fb::Transaction* transaction) {
    return selectSum(daySumSql(false, branch, 0), date, transaction) > 0;
}

bool WarrantCalculationManager::hasExpenses(DateTime date, const BranchKey& branch,
                                            fb::Transaction* transaction) {
    return selectSum(daySumSql(false, branch, 1), date, transaction) > 0;
}

// Receipts less expenses of all earlier days: 100000 and 30000 give 70000, or 700.00. The result
// is negative when more was paid out than came in.
qint64 WarrantCalculationManager::getBalanceBefore(DateTime date, const BranchKey& branch,
                                                   fb::Transaction* transaction) {
    return selectSum(daySumSql(true, branch, 0), date, transaction) -
           selectSum(daySumSql(true, branch, 1), date, transaction);
}

// Added to getBalanceBefore of the same day, receipts less expenses give the balance at the day's
// end.
void WarrantCalculationManager::getDayTotals(DateTime date, const BranchKey& branch, qint64& receipts,
                                             qint64& expenses, fb::Transaction* transaction) {
    receipts = selectSum(daySumSql(false, branch, 0), date, transaction);
    expenses = selectSum(daySumSql(false, branch, 1), date, transaction);
}

// When the manager has no transaction, each recalc commits by itself, so the first day may be
// stored although the second fails. Where both days must stand or fall together, the manager has
// to be made with a transaction.
void WarrantCalculationManager::recalcTwoDates(DateTime date1, DateTime date2, TPenaltyContractInfo& contract,
                                               const QString& code, TPenaltyOperationInfo* operation,
                                               ServicesList* services, const QString& text) {
    recalc(date1, contract, code, operation, services, text);
    if (date2 != date1) recalc(date2, contract, code, operation, services, text);
}

// Dates are not compared here as in recalcTwoDates: one listed twice is regenerated twice. An
// empty list does nothing.
void WarrantCalculationManager::recalcDates(const std::vector<DateTime>& dates,
                                            TPenaltyContractInfo& contract, const QString& code,
                                            TPenaltyOperationInfo* operation, ServicesList* services,
                                            const QString& text) {
    for (const DateTime date : dates) recalc(date, contract, code, operation, services, text);
}

// ---- the factory ------------------------------------------------------------------------------------

std::unique_ptr<WarrantCalculation> WarrantCalculationManagerFactory::scCreate(DateTime date,
                                                                               const BranchKey& branch,
                                                                               fb::Transaction* transaction) {
    return WarrantCalculationManager::scCreate(date, branch, transaction);
}

// The contract layer is given a pointer, so the factory has to live to the program's end; hence
// the static. A second call installs the same object again.
void installWarrantCalculation() {
    static WarrantCalculationManagerFactory factory;
    setWarrantCalculationFactory(&factory);
}

}  // namespace TolvLogic
