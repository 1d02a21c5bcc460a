/*
 * Works out what a contract owes on a day: principal, interest, penalty and storage, in
 * hundredths. A PercCalc turns the contract's records into DebtTerms, plans the bounds of the run
 * from the contract's state, reads the operations and dollar rates, and lets PercCalcState fill
 * the items, whose last one is the debt. Results go to two caches shared by the PercCalc objects,
 * so a change to a contract's operations must be followed by a clearing. Rests found on the way
 * can be stored in the operation rows as checkpoints, or noted and stored later by confirmLastRun.
 * The first part splits a closing's overpaid parts into credit, money paid in and money back.
 */
#include "u_PercCalc.h"

#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <utility>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "U_LoggedUser.h"
#include "kv_FbDbIni.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_PreparedReads.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

// The optimizer tends to take the date index for these selections, and walks every operation of the
// period of every contract: the contract's own index is the short way.
const QString kByContract =
    QStringLiteral(" PLAN SORT (PENALTY_OPERATIONS INDEX (IDX_PENALTY_OPERATIONS_RUN))");

// Reached only from the user-interface thread, like every other cache of the program.
std::map<PercCalc::CacheIdent, DebtSums>& debtCache() {
    // Entries stay until scClearCache drops them; nothing here expires by time or size.
    static std::map<PercCalc::CacheIdent, DebtSums> cache;
    return cache;
}

// Principals asked alone: a contract whose interest or penalty has outgrown a debt's figures still has
// one.
std::map<PercCalc::CacheIdent, int>& principalCache() {
    static std::map<PercCalc::CacheIdent, int> cache;
    return cache;
}

// An empty column reads as 0, so a missing flag is off and a missing rate or day count is zero.
int intOf(const Variant& value) {
    return value.isEmpty() ? 0 : value.toInt();
}

// An empty date becomes day 0. Where the difference matters a separate flag is kept, as hasClose
// and hasBoundingDate are.
int dayOf(const Variant& value) {
    return value.isEmpty() ? 0 : value.toDateTime().dayNumber();
}

// The checkpoints a run that stores none finds missing, noted for a later confirmation of the run.
class MissingCheckpoints : public CheckpointSink {
public:
    // Holds a reference to the caller's list, which must outlive the run.
    explicit MissingCheckpoints(std::vector<PercCalc::MissingCheckpoint>& into) : into_(into) {}
    // Notes the position in the run's rows, not the OP_ID, so a note can be applied only to an
    // identical list of rows; confirmLastRun compares them first. The sums stay in 64 bits here,
    // and the range is checked when they are written.
    void updateOperationDebt(std::size_t row, const OpItem& currDebt) override {
        into_.push_back({.row = row,
                         .base = currDebt.base,
                         .perc = currDebt.perc.sum,
                         .penalty = currDebt.penalty.sum,
                         .storage = currDebt.storage.sum});
    }

private:
    std::vector<PercCalc::MissingCheckpoint>& into_;
};

}  // namespace

// ---- DebtSums -------------------------------------------------------------------------------------

int DebtSums::getSaleSum() const {
    // Principal and storage are always in the sale sum; interest and penalty are added by two
    // settings that count as on when absent. With base 100000, storage 500, perc 3000 and penalty
    // 1000 the sum is 104500, or 103500 with the penalty switched off. An overpaid, negative part
    // lowers it.
    int sum = base + storage;
    if (udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"), true))
        sum += perc;
    if (udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"), true)) {
        sum += penalty;
    }
    return sum;
}

// Adds up the overpaid parts as one positive figure: storage -200, perc 300 and penalty -50 give
// 250. The principal is not looked at.
int creditCounted(const DebtSums& parts) {
    return -(std::min(parts.storage, 0) + std::min(parts.perc, 0) + std::min(parts.penalty, 0));
}

// What is left of the credit once it has covered the other parts: base 1000 and perc -3000 give
// 2000. A negative base gives 0. The first cast makes the whole sum 64-bit, since four 32-bit
// parts may not fit in 32 bits together.
qint64 moneyBackOf(const DebtSums& parts) {
    if (parts.base < 0) return 0;
    return std::max<qint64>(-(qint64(parts.base) + parts.perc + parts.penalty + parts.storage), 0);
}

namespace {

const kvtr::Text kCreditTexts[] = {
    // %1: "<contract number> — <amount>", joined by ", ".
    {"Warrantcalculation.credit.summary", u"зачтена переплата: %1", u"зараховано переплату: %1"},
    {"Warrantcalculation.credit.perc", u"зачтена переплата процентов", u"зараховано переплату відсотків"},
    {"Warrantcalculation.credit.penalty", u"зачтена переплата пени", u"зараховано переплату пені"},
    {"Warrantcalculation.credit.storage", u"зачтена переплата за хранение",
     u"зараховано переплату за зберігання"},
    // The excess of a credit over the debt, paid back: "излишек переплаты к возврату клиенту 200.00".
    {"Warrantcalculation.credit.moneyBack", u"излишек переплаты к возврату клиенту",
     u"надлишок переплати до повернення клієнту"},
    // ... as a list or a report tells it once the closing is stored.
    {"Warrantcalculation.credit.paidBack", u"излишек переплаты возвращён клиенту",
     u"надлишок переплати повернуто клієнту"},
    // A summary order's part of one closing's credit, which came off other parts too: %1 of the credit %2
    // ("C — 500.00 из 540.00"), and what the closing owes back to the client, %3.
    {"Warrantcalculation.credit.partOf", u"%1 из %2", u"%1 з %2"},
    {"Warrantcalculation.credit.partBack", u"%1 из %2 (излишек %3 к возврату клиенту)",
     u"%1 з %2 (надлишок %3 до повернення клієнту)"},
};

// Always two decimals with a point, whatever the user's locale: 12345 gives "123.45".
QString amountText(qint64 hundredths) {
    return QString::number(hundredths / 100.0, 'f', 2);
}

}  // namespace

// The prefix must be the one the table's keys begin with: creditText joins it to the short key and
// compares the whole. As a constant-initialized object the table is ready before any dynamic
// initialization runs.
constinit const kvtr::Texts creditTexts{kCreditTexts, "Warrantcalculation.credit."};

// Language 0 leaves the choice to creditTexts; 2 takes the Ukrainian text and any other value the
// Russian one. A key that the table does not hold comes back as itself, so a mistyped key shows up
// in the output rather than failing.
QString creditText(const char* key, int language) {
    if (language == 0) return creditTexts(key);
    const QByteArray full = QByteArray(creditTexts.prefix()) + key;
    for (const kvtr::Text& t : creditTexts.table())
        if (full == t.key) return QString::fromUtf16(language == 2 ? t.uk : t.ru);
    return QString::fromLatin1(key);
}

// Names the overpaid parts in the order storage, perc, penalty, joined by "; ". Storage -2000,
// perc 500 and penalty -1000 give two phrases, ending in 20.00 and 10.00. Without an overpaid part
// the text is empty, which note relies on.
QString creditCountedWords(const DebtSums& parts, int language) {
    QString words;
    const std::pair<int, const char*> credits[] = {
        {parts.storage, "storage"}, {parts.perc, "perc"}, {parts.penalty, "penalty"}};
    for (const auto& [part, key] : credits) {
        if (part >= 0) continue;
        if (!words.isEmpty()) words += QStringLiteral("; ");
        // Widened before the sign is turned, because the lowest 32-bit number has no positive
        // counterpart in 32 bits.
        words += creditText(key, language) + u' ' + amountText(-qint64(part));
    }
    return words;
}

// Each figure is derived from the argument, not from the member parts, so the order in which the
// members are declared does not matter.
OperationMoney::OperationMoney(const DebtSums& stored)
    : parts(stored),
      paidIn(paidInParts(stored)),
      credit(creditCounted(stored)),
      moneyBack(moneyBackOf(stored)) {}

// The excess is mentioned only after the credit it comes from. The caller chooses whether it is
// still to be returned or already paid back; the amount is the same.
QString OperationMoney::note(BackWords words, int language) const {
    QString text = creditCountedWords(parts, language);
    if (text.isEmpty() || moneyBack <= 0) return text;
    return text + QStringLiteral("; ") +
           creditText(words == BackWords::PaidBack ? "paidBack" : "moneyBack", language) + u' ' +
           amountText(moneyBack);
}

// Spreads the credit over the parts that are owed, in the order base, storage, perc, penalty. Base
// 10000, storage 500, perc -3000 and penalty 200 make a credit of 3000 and leave 7000, 500, 0 and
// 200. A credit larger than the whole debt brings the parts to 0, and moneyBackOf gives the
// remainder. With a negative base the parts are returned as they are.
DebtSums paidInParts(const DebtSums& parts) {
    if (parts.base < 0) return parts;
    DebtSums paid = parts;
    int credit = creditCounted(parts);
    // The order of this list decides which part the credit covers first; changing it changes the
    // split but not the total.
    for (int* part : {&paid.base, &paid.storage, &paid.perc, &paid.penalty}) {
        const int in = std::max(*part, 0);
        *part = std::max(in - credit, 0);
        // Takes off what this part has used: a credit of 3000 against 500 leaves 2500 for the next
        // part.
        credit -= in - *part;
    }
    return paid;
}

// ---- PercCalcOperations ---------------------------------------------------------------------------

OpRowColumns::OpRowColumns(const data::Dataset& q)
    : id_(q.fieldByName(QStringLiteral("OP_ID"))),
      date_(q.fieldByName(QStringLiteral("OP_DATE"))),
      sum_(q.fieldByName(QStringLiteral("OP_SUM"))),
      storage_(q.fieldByName(QStringLiteral("OP_STORAGE_SUM"))),
      perc_(q.fieldByName(QStringLiteral("OP_PERC_SUM"))),
      penalty_(q.fieldByName(QStringLiteral("OP_PENALTY_SUM"))),
      nonCalc_(q.fieldByName(QStringLiteral("NON_CALC_DAYS"))),
      restBase_(q.fieldByName(QStringLiteral("OP_REST_BASE"))),
      restPerc_(q.fieldByName(QStringLiteral("OP_REST_PERC"))),
      restStorage_(q.fieldByName(QStringLiteral("OP_REST_STORAGE"))),
      restPenalty_(q.fieldByName(QStringLiteral("OP_REST_PENALTY"))) {}

// Reads the dataset's current row through fields looked up once by the constructor, so the dataset
// must stay open and stand on a row.
OpRow OpRowColumns::readOpRow() const {
    auto money = [](const data::Field& f) { return f.isNull() ? 0 : f.asInteger(); };
    OpRow r;
    r.opId = id_.asInteger();
    r.date = date_.asDateTime().dayNumber();
    r.sum = money(sum_);
    r.storageSum = money(storage_);
    r.percSum = money(perc_);
    r.penaltySum = money(penalty_);
    r.nonCalcDays = money(nonCalc_);
    // The base rest alone tells whether the row is a checkpoint. That holds because
    // updateOperationDebt writes the four rests together and scClearOperationDebts empties them
    // together.
    r.hasRest = !restBase_.isNull();
    if (r.hasRest) {
        r.restBase = restBase_.asInteger();
        r.restPerc = money(restPerc_);
        r.restStorage = money(restStorage_);
        r.restPenalty = money(restPenalty_);
    }
    return r;
}

// The selection has a lower bound only; read splits the rows at the last day, so rows() holds the
// run's own days.
PercCalcOperations::PercCalcOperations(int depositId, DateTime from, DateTime to) : depositId_(depositId) {
    // The later rows come along: whether a day of the run is counted as usual in a run that sees them
    // decides which rests may be stored as checkpoints.
    PreparedReads::Use q(QStringLiteral("select * from PENALTY_OPERATIONS where OP_DATE >= :FROM_DATE and "
                                        "DEPOSIT_ID = :DEPOSIT_ID") +
                             kByContract + QStringLiteral(" order by OP_DATE, OP_ID"),
                         TolvMain::getZarvelDb()->lookupTransaction());
    q->setParam(QStringLiteral("FROM_DATE"), from.datePart());
    q->setParam(QStringLiteral("DEPOSIT_ID"), depositId);
    read(*q, to.datePart().dayNumber());
}

// Takes the contract's whole history except one operation, so a caller can see the state without
// the one being edited.
PercCalcOperations::PercCalcOperations(int depositId, int exceptId) : depositId_(depositId) {
    // One text for every contract and exception (-1 is no key), so the connection reuses it.
    fb::Query q(TolvMain::getZarvelDb()->lookupTransaction());
    q.setSql(QStringLiteral("select * from PENALTY_OPERATIONS where DEPOSIT_ID = :DEPOSIT_ID and OP_ID <> "
                            ":EXCEPT_ID") +
             kByContract + QStringLiteral(" order by OP_DATE, OP_ID"));
    q.setParam(QStringLiteral("DEPOSIT_ID"), depositId);
    q.setParam(QStringLiteral("EXCEPT_ID"), exceptId);
    read(q);
}

PercCalcOperations::~PercCalcOperations() = default;

// Expects the rows in the order of date and OP_ID, which both constructors ask for. The fields are
// looked up once after opening, not for each row.
void PercCalcOperations::read(fb::Query& q, int lastDay) {
    q.open();
    const OpRowColumns columns(q);
    std::vector<OpRow> later;
    for (; !q.eof(); q.next()) {
        const OpRow r = columns.readOpRow();
        (r.date <= lastDay ? rows_ : later).push_back(r);
    }
    // Of the later rows only the first marked day is kept; the rows themselves are dropped here.
    unseenMarksFrom_ = firstMarkedDay(later.begin(), later.end());
}

// The rows are ordered by date and then OP_ID, so the last one is the latest, and among operations
// of one day the one with the highest OP_ID. Without rows the answer is -1.
int PercCalcOperations::getLastOpId() const {
    return rows_.empty() ? -1 : rows_.back().opId;
}

DateTime PercCalcOperations::getLastOpDate() const {
    return rows_.empty() ? DateTime() : DateTime(rows_.back().date);
}

// Stores the rests of one row as a checkpoint. It returns without writing for a cashier's role,
// for a rest beyond 32 bits and for a row held by another transaction; other database errors, and
// an update that finds no row, are raised.
void PercCalcOperations::updateOperationDebt(std::size_t row, const OpItem& currDebt) {
    // A cashier's connection stores none: the server lets him only clear them, a forged one would change
    // what a contract owes, and every figure is the same without them.
    const fb::Database* database =
        given_ && given_->defaultDatabase() ? given_->defaultDatabase() : TolvMain::getZarvelDb();
    if (database && database->role().compare(TolvMain::AGENT_ROLE, Qt::CaseInsensitive) == 0) return;
    // Rests past the columns' 32 bits are not kept: the figures shown from them report the range.
    for (const qint64 rest : {currDebt.perc.sum, currDebt.penalty.sum, currDebt.storage.sum})
        if (!percmath::fitsStored(rest)) return;
    // The transaction given by writeIn has precedence. An own one is made at the first checkpoint
    // to be written, so a run that finds none missing opens none.
    if (!given_ && !writer_) writer_ = udb::createTransaction(TolvMain::getZarvelDb());
    fb::Transaction* transaction = given_ ? given_ : writer_.get();
    // One statement, kept prepared by the connection: the rests of a row the run found without them.
    fb::Statement update(transaction);
    update.setSql(
        QStringLiteral("update PENALTY_OPERATIONS set OP_REST_BASE = :REST_BASE, OP_REST_PERC = "
                       ":REST_PERC, OP_REST_PENALTY = :REST_PENALTY, OP_REST_STORAGE = :REST_STORAGE "
                       "where OP_ID = :OP_ID"));
    update.setParam(QStringLiteral("REST_BASE"), currDebt.base);
    // The narrowing loses nothing: the loop above has returned already if one of these three did
    // not fit.
    update.setParam(QStringLiteral("REST_PERC"), int(currDebt.perc.sum));
    update.setParam(QStringLiteral("REST_PENALTY"), int(currDebt.penalty.sum));
    update.setParam(QStringLiteral("REST_STORAGE"), int(currDebt.storage.sum));
    update.setParam(QStringLiteral("OP_ID"), rows_.at(row).opId);
    try {
        update.execute();
    } catch (const fb::Error& e) {
        // A checkpoint is a shortcut: the figures stand without it, and the next run writes it.
        if (!e.heldByAnother()) throw;
        return;
    }
    // No row carries this OP_ID any more, so the rows the run was computed from are no longer
    // those of the database.
    if (update.rowsAffected() == 0) {
        throw core::Exception(
            KVLibTranslator::instance().translate(QStringLiteral("exception.DB"), QString()) +
            QStringLiteral(" \n\nInfo:  fn: PercCalcOperations::updateOperationDebt(const "
                           "OpItem& currDebt), src/contracts/u_PercCalc.cpp:466"));
    }
}

// The exception leaves out the operation being saved, so its own former date does not count as the
// last one.
DateTime PercCalcOperations::scLastOpDate(int depositId, int exceptId) {
    // Asked by every save before its writes: one prepared row instead of the whole history.
    PreparedReads::Use q(QStringLiteral("select max(OP_DATE) as LAST_DATE from PENALTY_OPERATIONS where "
                                        "DEPOSIT_ID = :DEPOSIT_ID and OP_ID <> :EXCEPT_ID PLAN "
                                        "(PENALTY_OPERATIONS INDEX (IDX_PENALTY_OPERATIONS_RUN))"),
                         TolvMain::getZarvelDb()->lookupTransaction());
    q->setParam(QStringLiteral("DEPOSIT_ID"), depositId);
    q->setParam(QStringLiteral("EXCEPT_ID"), exceptId);
    q->open();
    const data::Field& last = q->fieldByName(QStringLiteral("LAST_DATE"));
    // max over no rows still returns one row, holding NULL; that case gives a zero date, and no
    // test for an empty result is needed.
    return last.isNull() ? DateTime() : last.asDateTime().datePart();
}

// Empties the checkpoints of one contract, or of the whole table for -1, and drops the cached
// debts with them. With a transaction given, the caller commits; without one the work is committed
// here.
void PercCalcOperations::scClearOperationDebts(int depositId, fb::Transaction* transaction) {
    PercCalc::scClearCache(depositId);
    QString sql = QStringLiteral(
        " update PENALTY_OPERATIONS set             OP_REST_BASE=NULL,                        "
        "OP_REST_PERC=NULL,                        OP_REST_PENALTY=NULL,                     "
        "OP_REST_STORAGE=NULL                     ");
    // The condition and its parameter must appear together: for -1 the text has no :DEPOSIT_ID to
    // set.
    if (depositId != -1) sql += QStringLiteral(" where DEPOSIT_ID = :DEPOSIT_ID");
    ufb::AutoQuery q(sql, transaction);
    if (depositId != -1) q->setParam(QStringLiteral("DEPOSIT_ID"), depositId);
    q->execSql();
    if (!transaction) q->transaction()->commit();  // stored by our own commit, where a failure raises
}

// ---- PercCalc -------------------------------------------------------------------------------------

PercCalc::PercCalc(const TPenaltyContractInfo* contract, const TPenaltyOperationInfo* operation)
    : contract_(contract),
      contractId_(contract->getContractValue(TPenaltyContractInfo::cCONTRACT_ID).toInt()),
      operation_(operation) {}

// Takes just the number; contract() loads the record when a run first needs it.
PercCalc::PercCalc(int contractId, const TPenaltyOperationInfo* operation)
    : contractId_(contractId), operation_(operation) {}

PercCalc::~PercCalc() = default;

// One read-only transaction serves the contract, the to-sale row and the rates, and is made at the
// first read.
fb::Transaction* PercCalc::reads() {
    if (!reads_) reads_ = udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnly);
    return reads_.get();
}

// Commits but keeps the object, so the transaction is not held open during the computation and can
// be used again by the next run.
void PercCalc::endReads() {
    if (reads_ && reads_->inTransaction()) reads_->commit();
}

// A contract passed to the constructor is used as it is and stays the caller's. Otherwise a copy
// is loaded once and owned here, so later runs of this object see the contract as it was at that
// load.
const TPenaltyContractInfo& PercCalc::contract() {
    if (!contract_) {
        // Read by the selections a contract's loading keeps prepared, in one transaction.
        ownContract_ = std::make_unique<TPenaltyContractInfo>(contractId_, reads());
        contract_ = ownContract_.get();
    }
    return *contract_;
}

// Copies the two records into plain numbers, so the run itself needs no record. The columns are
// found by position in the name lists, and dates become day numbers.
DebtTerms PercCalc::scTermsOf(const TPenaltyContractInfo& contract) {
    using C = TPenaltyContractInfo;
    const ufb::TDBRecord& head = contract.getContractRecord();
    const ufb::TDBRecord& deposit = contract.getDepositRecord();
    auto column = [](const ufb::TDBRecord& record, const char* const* names, int index) {
        return record.GetField(QString::fromLatin1(names[index]), false);
    };
    auto term = [&](int index) { return intOf(column(deposit, penaltyDepositsFields, index)); };
    DebtTerms t;
    t.contractId = intOf(column(head, penaltyContractsFields, C::cCONTRACT_ID));
    t.contractNum = column(head, penaltyContractsFields, C::cCONTRACT_NUM).toText();
    t.contractDate = dayOf(column(head, penaltyContractsFields, C::cCONTRACT_DATE));
    t.state = intOf(column(head, penaltyContractsFields, C::cCONTRACT_STATE));
    const Variant close = column(head, penaltyContractsFields, C::cCONTRACT_CLOSE);
    t.hasClose = !close.isEmpty();
    t.closeDate = dayOf(close);
    t.filialId = intOf(column(head, penaltyContractsFields, C::cFILIAL_ID));
    t.depositSum = term(C::dDEPOSIT_SUM);
    t.penaltyDays = term(C::dPENALTY_DAYS);
    t.depositPerc = term(C::dDEPOSIT_PERC);
    t.penaltyPerc = term(C::dPENALTY_PERC);
    t.dollarPrice = term(C::dDOLLAR_PRICE);
    t.subjectPrice = term(C::dSUBJECT_PRICE);
    t.isCalcPercWithPenalty = term(C::dIS_CALC_PERC_WITH_PENALTY) != 0;
    t.exceedDays = term(C::dEXCEED_DAYS);
    t.isPrivInExceed = term(C::dIS_PRIV_IN_EXCEED) != 0;
    // Kept as the stored number, unlike the neighbouring flags, which become true or false.
    t.isPenalFromRetSum = term(C::dIS_PENAL_FROM_RET_SUM);
    t.minAccrualDays = term(C::dMIN_ACCRUAL_DAYS);
    t.storageType = term(C::dSTORAGE_TYPE);
    t.storageVal = term(C::dSTORAGE_VAL);
    t.isStorageStartWPen = term(C::dIS_STORAGE_START_W_PEN) != 0;
    t.storageMinDays = term(C::dSTORAGE_MIN_DAYS);
    t.isUsdExchange = term(C::dIS_USD_EXCHANGE) != 0;
    t.isMakeExchangeByIncrease = term(C::dIS_MAKE_EXCHANGE_BY_INCREASE) != 0;
    return t;
}

// Without dollar accrual nothing is read and the lists stay empty. Operations with a negative or
// empty OP_SUM are left out of the payment dates.
DollarRates PercCalc::scLoadRates(const DebtTerms& terms, fb::Transaction* transaction) {
    DollarRates rates;
    if (!terms.isUsdExchange) return rates;
    // The rate day of every accrued day is a payment date or the day itself; both lists are read once.
    ufb::AutoQuery payments(QStringLiteral("select OP_DATE from PENALTY_OPERATIONS where DEPOSIT_ID = ") +
                                QString::number(terms.contractId) + QStringLiteral(" and OP_SUM>=0") +
                                kByContract + QStringLiteral(" order by OP_DATE"),
                            transaction);
    payments->open();
    for (; !payments->eof(); payments->next()) {
        rates.paymentDates.push_back(
            payments->fieldByName(QStringLiteral("OP_DATE")).asDateTime().dayNumber());
    }
    // Read in the transaction of the first query, so both lists come from the same one even when
    // the caller gave none. The branch is the one scRateFilialId returns, which need not be the
    // contract's own.
    ufb::AutoQuery history(QStringLiteral("select DATA, USD_EXCHANGE from DIR_EXCHANGE where ID_FILIAL = ") +
                               QString::number(FilialsDir::scRateFilialId(terms.filialId)) +
                               QStringLiteral(" order by DATA"),
                           payments->transaction());
    history->open();
    for (; !history->eof(); history->next()) {
        rates.rates.emplace_back(
            history->fieldByName(QStringLiteral("DATA")).asDateTime().dayNumber(),
            Money100::fromTenThousandths(history->fieldByName(QStringLiteral("USD_EXCHANGE")).asLargeInt()));
    }
    return rates;
}

// Loads the lists anew at each call for a dollar contract, so a loop over many days should call
// scLoadRates once and dayRate for each day.
long double PercCalc::scGetDayRate(const TPenaltyContractInfo& contract, DateTime date) {
    const DebtTerms terms = scTermsOf(contract);
    const DollarRates rates = scLoadRates(terms);
    return dayRate(terms, &rates, date.dayNumber());
}

// Sets where the run begins and ends. A sold contract closed on day 120 and put on sale on day
// 100, asked for day 150, first ends at 120 and then at 100, with the to-sale row's uncounted
// days; asked for day 90, it ends at 90. With ignoreState it runs to the day asked.
void PercCalc::scPlanRun(const DebtTerms& terms, const ToSaleRow* toSale, int to, bool ignoreState,
                         int tailDays, RunRequest& request) {
    request.begin = terms.contractDate;
    request.end = to;
    request.tailDays = tailDays;
    if (ignoreState) return;
    if ((terms.state == csCLOSED || terms.state == csSALED) && terms.hasClose && to > terms.closeDate) {
        request.end = terms.closeDate;
    }
    // Must follow the closing test: the to-sale date replaces the end chosen there, and the row's
    // days replace those of the operation.
    if ((terms.state == csSALED || terms.state == csONSALE) && toSale && to >= toSale->date) {
        request.end = toSale->date;
        request.tailDays = toSale->nonCalcDays;
    }
}

// Gathers what scPlanRun needs. The to-sale row is looked up just for the states that use it, and
// is kept for later runs.
void PercCalc::calcPeriod(const DebtTerms& terms, int to, bool ignoreState, RunRequest& request) {
    const int tailDays = operation_ ? intOf(operation_->GetField(QStringLiteral("NON_CALC_DAYS"), false)) : 0;
    std::optional<ToSaleRow> toSale;
    if (!ignoreState && (terms.state == csSALED || terms.state == csONSALE)) {
        if (!toSale_) {
            toSale_ = std::make_unique<TToSaleInfo>(nullptr);
            toSale_->setValue(TToSaleInfo::tCONTRACT_ID, contractId_);
            // Without a row the object is dropped, so the plan goes on without a sale date and the
            // next run looks again.
            if (toSale_->Select(reads()) == 0) toSale_.reset();
        }
        if (toSale_) {
            toSale = ToSaleRow{dayOf(toSale_->getValue(TToSaleInfo::tTOSALE_DATE)),
                               intOf(toSale_->getValue(TToSaleInfo::tNON_CALC_DAYS))};
        }
    }
    scPlanRun(terms, toSale ? &*toSale : nullptr, to, ignoreState, tailDays, request);
}

RunRequest PercCalc::planRequest(const utl::DateUtl::DateInterval& interval, bool onlyEvents,
                                 bool ignoreState) {
    RunRequest request;
    request.from = interval.begin.dayNumber();
    request.to = interval.end.dayNumber();
    // Stored in the member because calc, getDebt and getPrincipal use these terms after planning;
    // a run replaces them.
    terms_ = scTermsOf(contract());
    calcPeriod(terms_, request.to, ignoreState, request);
    if (operation_) {
        // The operation bounds the run by its number and date. The date has a flag of its own, as
        // day 0 alone would not tell that it is empty.
        request.boundingOpId = intOf(operation_->GetField(QStringLiteral("OP_ID"), false));
        const Variant date = operation_->GetField(QStringLiteral("OP_DATE"), false);
        request.hasBoundingDate = !date.isEmpty();
        request.boundingDate = dayOf(date);
    }
    request.onlyEvents = onlyEvents;
    request.skipAhead = skipAhead_;
    request.startAtCheckpoint = startAtCheckpoint_;
    return request;
}

// Runs plan, operations, rates and computation in this order, as each needs the one before. The
// returned list is the object's own and is refilled by the next run, so a caller that needs it
// longer must copy it.
std::vector<OpItem>& PercCalc::calc(const utl::DateUtl::DateInterval& interval, bool onlyEvents,
                                    bool ignoreState) {
    RunRequest request = planRequest(interval, onlyEvents, ignoreState);
    PercCalcOperations operations(contractId_, DateTime(request.begin), DateTime(request.end));
    // Known only once the operations are read. confirmLastRun fills it in the same way, or its
    // comparison of requests would not match.
    request.unseenMarksFrom = operations.unseenMarksFrom();
    if (checkpoints_ == Checkpoints::InTransaction) operations.writeIn(checkpointTransaction_);
    const DollarRates rates = scLoadRates(terms_, reads());
    endReads();
    // Forgotten before the new run, so that a run that throws leaves no older one to be confirmed.
    lastRun_.reset();
    std::vector<MissingCheckpoint> missing;
    MissingCheckpoints recorded(missing);
    // In the NotStored mode the missing checkpoints go to the list; in the other modes the
    // operations object writes them to the database while the run goes on.
    PercCalcState state(
        terms_, &rates, operations.rows(), request,
        checkpoints_ == Checkpoints::NotStored ? static_cast<CheckpointSink*>(&recorded) : &operations);
    state.run(items_);
    // A run that read nothing but the contract's rows and its operations, kept for a later confirmation.
    if (checkpoints_ == Checkpoints::NotStored && !terms_.isUsdExchange && terms_.state != csSALED &&
        terms_.state != csONSALE)
        lastRun_ = LastRun{.request = request, .rows = operations.rows(), .missing = std::move(missing)};
    return items_;
}

// Takes over the debt of the last getDebt without computing it again, if nothing has changed
// since, and stores the checkpoints that run only noted. An empty result means it cannot be
// confirmed and the caller has to calculate anew.
std::optional<DebtSums> PercCalc::confirmLastRun(DateTime date, fb::Transaction* transaction) {
    // The debt is filled in by getDebt alone, so a run made by calc directly or for a principal
    // does not qualify; nor does another day or a run that ignored the state.
    if (!lastRun_ || !lastRun_->debt || lastRun_->date != date.dayNumber() || lastRun_->ignoreState)
        return std::nullopt;
    // The request as getDebt makes it.
    const bool savedSkip = std::exchange(skipAhead_, true);
    const bool savedStart = std::exchange(startAtCheckpoint_, true);
    const auto restore = qScopeGuard([&] {
        skipAhead_ = savedSkip;
        startAtCheckpoint_ = savedStart;
    });
    RunRequest request = planRequest(utl::DateUtl::DateInterval(DateTime(0.0), date), false, false);
    PercCalcOperations operations(contractId_, DateTime(request.begin), DateTime(request.end));
    request.unseenMarksFrom = operations.unseenMarksFrom();
    // Both must match: the request covers the bounds and options, the rows cover the operations
    // read just now.
    if (!(request == lastRun_->request) || !(operations.rows() == lastRun_->rows)) return std::nullopt;
    // The same request over the same rows is the same run: it would store these.
    operations.writeIn(transaction);
    for (const MissingCheckpoint& m : lastRun_->missing) {
        OpItem rests;
        rests.base = m.base;
        rests.perc.sum = m.perc;
        rests.penalty.sum = m.penalty;
        rests.storage.sum = m.storage;
        // The noted position is valid here because the rows were found equal. The usual conditions
        // of updateOperationDebt still apply.
        operations.updateOperationDebt(m.row, rests);
    }
    return lastRun_->debt;
}

// The time of day is dropped, so two moments of one day share an entry. The last part keeps a debt
// counted for an operation apart from the plain one, which has -1.
PercCalc::CacheIdent PercCalc::cacheKey(DateTime date, bool ignoreState) const {
    return {contractId_, date.dayNumber(), ignoreState,
            operation_ ? intOf(operation_->GetField(QStringLiteral("OP_ID"), false)) : -1};
}

// Runs from day 0 to the date with both shortcuts on, whatever the object's own options are.
void PercCalc::runTo(DateTime date, bool ignoreState) {
    // The engine's option flags come back however the run ends.
    const bool savedSkip = std::exchange(skipAhead_, true);
    const bool savedStart = std::exchange(startAtCheckpoint_, true);
    const auto restore = qScopeGuard([&] {
        skipAhead_ = savedSkip;
        startAtCheckpoint_ = savedStart;
    });
    calc(utl::DateUtl::DateInterval(DateTime(0.0), date), false, ignoreState);
}

// Without useCache the lookup is skipped, but the new result still replaces the cached one, so
// such a call also refreshes the entry.
DebtSums PercCalc::getDebt(DateTime date, bool ignoreState, bool useCache) {
    const CacheIdent key = cacheKey(date, ignoreState);
    auto& cache = debtCache();
    if (useCache) {
        const auto hit = cache.find(key);
        if (hit != cache.end()) return hit->second;
    }
    runTo(date, ignoreState);
    // Tested after the run because the run loads the terms. The empty debt of a day before the
    // contract is not cached.
    if (date.dayNumber() < terms_.contractDate) return DebtSums();
    const DebtSums debt = scDebtOf(terms_, items_, date.dayNumber());
    // Completes the run that calc kept, with the debt and the question it answers; confirmLastRun
    // refuses one without them.
    if (lastRun_) {
        lastRun_->debt = debt;
        lastRun_->date = date.dayNumber();
        lastRun_->ignoreState = ignoreState;
    }
    return cache[key] = debt;
}

// A cached debt for the same key answers too, so it is looked up before the cache of principals. A
// fresh result goes to the principals only, as no full debt was made.
int PercCalc::getPrincipal(DateTime date, bool ignoreState, bool useCache) {
    const CacheIdent key = cacheKey(date, ignoreState);
    if (useCache) {
        if (const auto hit = debtCache().find(key); hit != debtCache().end()) return hit->second.base;
        if (const auto hit = principalCache().find(key); hit != principalCache().end()) return hit->second;
    }
    runTo(date, ignoreState);
    if (date.dayNumber() < terms_.contractDate) return 0;
    return principalCache()[key] = scPrincipalOf(terms_, items_, date.dayNumber());
}

int PercCalc::scPrincipalOf(const DebtTerms& terms, const std::vector<OpItem>& items, int date) {
    return date < terms.contractDate || items.empty() ? 0 : items.back().base;
}

// Takes the debt from the last item, which holds the state at the end of the run. The parts are
// 64-bit during the run and pass through storedFigure on the way to 32 bits. Their total is put
// through it as well and the result dropped: parts of 1500000000 and 1000000000 fit one by one,
// but their sum does not.
DebtSums PercCalc::scDebtOf(const DebtTerms& terms, const std::vector<OpItem>& items, int date) {
    DebtSums result;
    // Also guards back(), which must not be called on an empty list.
    if (date < terms.contractDate || items.empty()) return result;
    const OpItem& last = items.back();
    result.base = last.base;
    result.perc = percmath::storedFigure(last.perc.sum, terms);
    result.penalty = percmath::storedFigure(last.penalty.sum, terms);
    result.storage = percmath::storedFigure(last.storage.sum, terms);
    // Their total is shown too.
    percmath::storedFigure(qint64(result.base) + result.perc + result.penalty + result.storage, terms);
    result.debtDays = debtDaysOf(terms, items);
    return result;
}

// Refuses InTransaction without a transaction before anything is changed, so the former mode
// stays. The transaction is not owned and must live through the runs that follow; the other modes
// let go of it.
void PercCalc::storeCheckpoints(Checkpoints where, fb::Transaction* transaction) {
    if (where == Checkpoints::InTransaction && !transaction)
        throw core::Exception(QStringLiteral("PercCalc::storeCheckpoints: no transaction"));
    checkpoints_ = where;
    checkpointTransaction_ = where == Checkpoints::InTransaction ? transaction : nullptr;
}

// Lets a debt computed elsewhere answer later questions. The key must be built as cacheKey builds
// it, with -1 for no operation, or getDebt will not find it.
void PercCalc::scPutCache(const CacheIdent& key, const DebtSums& debt) {
    debtCache()[key] = debt;
}

void PercCalc::scPutPrincipal(const CacheIdent& key, int principal) {
    principalCache()[key] = principal;
}

namespace {
template <class Cache>
void dropCachedContract(Cache& cache, int contractId) {
    using Key = PercCalc::CacheIdent;
    // -1 stands for every contract, as in scClearOperationDebts.
    if (contractId == -1) {
        cache.clear();
        return;
    }
    // Relies on the keys being ordered by contract first. For contract 7 it erases from the lowest
    // possible key of 7 up to, but not including, the lowest possible key of 8, which covers the
    // days, states and operations in between.
    cache.erase(cache.lower_bound(Key{contractId, INT_MIN, false, INT_MIN}),
                cache.lower_bound(Key{contractId + 1, INT_MIN, false, INT_MIN}));
}
}  // namespace

// Both caches must go together: getPrincipal reads either, and one left behind would still give
// the old principal.
void PercCalc::scClearCache(int contractId) {
    dropCachedContract(debtCache(), contractId);
    dropCachedContract(principalCache(), contractId);
}

}  // namespace TolvLogic
