/*
 * Keeps one contract as three records under the same CONTRACT_ID: the head, the terms, which must
 * exist, and the import row, which is optional. Loading reads the head first and passes its key to
 * the other two; setters then change the held records, and the list of subjects is made when first
 * needed. Questions about operations and branches run in transactions of their own, so they do not
 * see what the contract's transaction has not committed. Overdue days and debts come from a
 * PercCalc run, and a table of states and actions, rebuilt for each check, decides what the
 * contract allows.
 */
#include "PenaltyContracts.h"

#include <cmath>
#include <memory>

#include "PenaltyOperations.h"
#include "TClients.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_RxMemWrapper.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "u_PercCalc.h"
#include "u_PreparedReads.h"
#include "u_contractSubjects.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

const QString kContractId = QStringLiteral("CONTRACT_ID");

QString tr(const QString& key, const char16_t* defaultText) {
    return KVLibTranslator::instance().translate(key, QString::fromUtf16(defaultText));
}

// No bounds check: the index must be a constant belonging to the list it is used with.
QString name(const char* const* list, int index) {
    return QString::fromLatin1(list[index]);
}

// A one-row question in a transaction of its own, with the values of its ":NAME" parameters; null when
// no row came back.
Variant ask(const QString& sql, const QString& field,
            std::initializer_list<std::pair<QString, Variant>> params = {}) {
    ufb::AutoQuery q(sql, nullptr);
    for (const auto& [name, value] : params) q->setParam(name, value);
    q->open();
    // This covers a plain select without a match. An aggregate such as max() or sum() still
    // returns one row, with a null in it, so callers must test the returned value as well.
    if (q->isEmpty()) return Variant::null();
    return q->fieldByName(field).value();
}

// The prepared selection of one of the contract's rows by its key.
QString rowSelection(const char* table) {
    // The text depends on the table alone and the key is a parameter, so one prepared statement
    // serves every contract.
    return QStringLiteral("select * from ") + QString::fromLatin1(table) +
           QStringLiteral(" where CONTRACT_ID = :CONTRACT_ID");
}

// Whether the selection's current row holds the record's value in each of its columns, of the same kind
// and value, as a record compares the row it read.
bool holdsRow(const ufb::TDBRecord& record, data::Dataset& row) {
    // A selection without a row never matches, so a contract deleted meanwhile counts as changed.
    if (!row.active() || row.eof()) return false;
    const std::map<QString, Variant>& values = record.values();
    // The row's columns drive the comparison: a column the record lacks makes the two differ,
    // while a value the record holds under a name the row lacks is ignored.
    for (int i = 0; i < row.fieldCount(); ++i) {
        const data::Field* field = row.field(i);
        const auto held = values.find(field->fieldName().toUpper());
        if (held == values.end()) return false;
        const Variant stored = field->value();
        // The types are compared before the values, so a number and a text that reads the same do
        // not match.
        if (held->second.type() != stored.type() || !(held->second == stored)) return false;
    }
    return true;
}

}  // namespace

// A contract not stored yet: the key -1 is what isNew() tests, and nothing is read from the
// database here.
TPenaltyContractInfo::TPenaltyContractInfo(fb::Transaction* transaction)
    : contract_(QStringLiteral("PENALTY_CONTRACTS"), kContractId, -1, nullptr),
      deposit_(QStringLiteral("PENALTY_DEPOSITS"), kContractId, -1, nullptr),
      import_(QStringLiteral("CONTRACT_IMPORT"), kContractId, -1, nullptr),
      transaction_(transaction) {}

// Loads an existing contract or throws. Without a transaction the records select for themselves;
// with one, the rows come from prepared selections.
TPenaltyContractInfo::TPenaltyContractInfo(int contractId, fb::Transaction* transaction)
    : contract_(QStringLiteral("PENALTY_CONTRACTS"), transaction),
      deposit_(QStringLiteral("PENALTY_DEPOSITS"), transaction),
      import_(QStringLiteral("CONTRACT_IMPORT"), transaction),
      transaction_(transaction) {
    for (ufb::TDBRecord* record : {&contract_, &deposit_, &import_}) record->SetKey(kContractId, contractId);
    if (!transaction) {
        load();
        return;
    }
    // Every payment and every debt loads its contract: the three selections stay prepared for the next.
    const auto select = [&](const char* table) {
        auto use = std::make_unique<PreparedReads::Use>(rowSelection(table), transaction);
        (*use)->setParam(QStringLiteral("CONTRACT_ID"), contractId);
        (*use)->open();
        // The selection is returned open and owned by the caller. It has to stay alive until
        // load() has taken the row from it, hence the three locals below.
        return use;
    };
    const auto head = select("PENALTY_CONTRACTS");
    const auto terms = select("PENALTY_DEPOSITS");
    const auto import = select("CONTRACT_IMPORT");
    load(**head, **terms, **import);
}

TPenaltyContractInfo::~TPenaltyContractInfo() = default;

// Made and loaded on the first call, for the type the terms hold at that moment. The list belongs
// to this object, and a pointer to it is no longer valid once createSubjects() has run.
ContractSubjects* TPenaltyContractInfo::getSubjects() {
    if (!subjects_) {
        createSubjects(getIdDepositeType());
        subjects_->load(transaction_);
    }
    return subjects_.get();
}

// Destroys the previous list before making the new one, which starts without the stored items;
// loading them is up to the caller.
void TPenaltyContractInfo::createSubjects(int depositTypeId) {
    subjects_.reset();
    subjects_ = ContractSubjects::scCreateForType(contract_.GetField(kContractId).toInt(), depositTypeId);
}

// Returns false only when the user declines, and then the type and the list stay as they were. The
// same type again, or an empty list, is accepted without a question.
bool TPenaltyContractInfo::setIdDepositeType(int depositTypeId) {
    if (depositTypeId == getIdDepositeType()) return true;
    // Must come before DEPOSIT_TYPE changes: a list not made yet is created here from the current
    // type, and with the new one the old items would not be found.
    ContractSubjects* items = getSubjects();
    if (items->getCount() > 0 &&
        !ui::askYesNo(
            tr(QStringLiteral("PenaltyContracts.TPenaltyContractInfo.setIdDepositeType.Message"),
               u"Был изменен тип залога. \nСуществующий список залогов будет очишен.\n\nПродолжить?"),
            QString(), ui::MsgType::Warning)) {
        return false;
    }
    // The old items' stored rows go with the next save of the new list.
    const std::vector<int> keys = items->getAllKeys();
    // Destroys the old items, which is why their keys were copied out just above.
    createSubjects(depositTypeId);
    subjects_->setDeletedKeys(keys);
    subjects_->open();
    deposit_.SetField(QStringLiteral("DEPOSIT_TYPE"), depositTypeId);
    return true;
}

// The message ends with the key that was looked for, taken from the record.
void TPenaltyContractInfo::failNotFound() const {
    throw core::Exception(
        tr(QStringLiteral("u_ContractPrmsFiller.ContractPrmsFillerSum.findOpenContractsSum.Exception2"),
           u"Невозможно загрузить информацию о договоре. ID=") +
        contract_.GetField(kContractId).toText());
}

void TPenaltyContractInfo::failTermsCount() {
    throw core::Exception(
        tr(QStringLiteral("PenaltyContracts.TPenaltyContractInfo.load.Exception"),
           u"Количество записей в таблице-расширении PENALTY_DEPOSITS должно быть одинаково с "
           u"количеством записей в родительской таблице PENALTY_CONTRACTS"));
}

// Returns 1 or throws. The head must give exactly one row and the terms the same number, while a
// missing import row is normal and just leaves isImport_ false.
int TPenaltyContractInfo::load() {
    const int found = contract_.Select(transaction_);
    if (found != 1) failNotFound();
    const Variant id = contract_.GetField(kContractId);
    deposit_.SetKey(kContractId, id);
    if (deposit_.Select(transaction_) != found) failTermsCount();
    import_.SetKey(kContractId, id);
    isImport_ = import_.Select(transaction_) > 0;
    return found;
}

// The same rules as load() without arguments, for selections the caller has already opened for
// this contract's key. The yes or no of LoadFromDataSet is turned into 1 or 0 to keep the checks
// on counts alike.
int TPenaltyContractInfo::load(data::Dataset& head, data::Dataset& terms, data::Dataset& import) {
    // By the key there is one row at most.
    const int found = contract_.LoadFromDataSet(head) ? 1 : 0;
    if (found != 1) failNotFound();
    const Variant id = contract_.GetField(kContractId);
    deposit_.SetKey(kContractId, id);
    if ((deposit_.LoadFromDataSet(terms) ? 1 : 0) != found) failTermsCount();
    import_.SetKey(kContractId, id);
    isImport_ = import_.LoadFromDataSet(import);
    return found;
}

// Covers the head and the terms but not the import row. When the head differs the terms are not
// looked at.
bool TPenaltyContractInfo::storedAsLoaded(fb::Transaction* transaction) const {
    return contract_.storedAsRead(transaction) && deposit_.storedAsRead(transaction);
}

// The caller supplies an open selection of the head; termsStoredAsHeld() makes its own for the
// terms.
bool TPenaltyContractInfo::holdsHead(data::Dataset& row) const {
    return holdsRow(contract_, row);
}

// Compares the stored row with the values held now, whereas storedAsLoaded() leaves the comparison
// to the records themselves.
bool TPenaltyContractInfo::termsStoredAsHeld(fb::Transaction* transaction) const {
    PreparedReads::Use row(rowSelection("PENALTY_DEPOSITS"), transaction);
    row->setParam(kContractId, contract_.GetField(kContractId));
    row->open();
    return holdsRow(deposit_, *row);
}

// Takes in the same two records that storedAsLoaded() checks, so the pair must be kept in step if
// a record is added to either.
void TPenaltyContractInfo::rememberStored() {
    contract_.rememberAsRead();
    deposit_.rememberAsRead();
}

// Each getter and setter has its own family of constants: c for the head, d for the terms, i for
// the import row. A constant of another family would pick an unrelated column without any error.
Variant TPenaltyContractInfo::getContractValue(int index) const {
    return contract_.GetField(name(penaltyContractsFields, index), true);
}

Variant TPenaltyContractInfo::getDepositValue(int index) const {
    return deposit_.GetField(name(penaltyDepositsFields, index), true);
}

Variant TPenaltyContractInfo::getImportValue(int index) const {
    return import_.GetField(name(contractImportFields, index), true);
}

void TPenaltyContractInfo::setContractValue(int index, const Variant& value) {
    // The last argument is true for the key column alone.
    contract_.SetField(name(penaltyContractsFields, index), value, index == cCONTRACT_ID);
}

void TPenaltyContractInfo::setDepositValue(int index, const Variant& value) {
    deposit_.SetField(name(penaltyDepositsFields, index), value);
}

int TPenaltyContractInfo::getDepositInt(int index) const {
    return getDepositValue(index).toInt();
}

void TPenaltyContractInfo::setDepositInt(int index, int value) {
    setDepositValue(index, value);
}

// Terms without a type count as type 0, so getSubjects() on a fresh contract creates the list for
// 0.
int TPenaltyContractInfo::getIdDepositeType() const {
    const Variant type = deposit_.GetField(QStringLiteral("DEPOSIT_TYPE"), false);
    return type.isEmpty() ? 0 : type.toInt();
}

// Holds for a contract made without an id until its CONTRACT_ID is set.
bool TPenaltyContractInfo::isNew() const {
    return getContractValue(cCONTRACT_ID).toInt() == -1;
}

// An imported contract carries the client's name in its import row, so the client table is not
// asked.
QString TPenaltyContractInfo::getClientName(fb::Transaction* transaction) const {
    if (isImport_) return getImportValue(iCLIENT_NAME).toText();
    return TClients::NameById(getContractValue(cCLIENT_ID).toInt(), transaction);
}

int TPenaltyContractInfo::getFilialNumber() const {
    const Variant number = ask(QStringLiteral("select number from dir_filial where id=") +
                                   udb::var2DbVar(getContractValue(cFILIAL_ID)),
                               QStringLiteral("number"));
    // Both an unknown branch and a branch without a number give 0.
    return number.isEmpty() ? 0 : number.toInt();
}

QString TPenaltyContractInfo::getFilialName() const {
    return ask(QStringLiteral("select name from dir_filial where id=") +
                   udb::var2DbVar(getContractValue(cFILIAL_ID)),
               QStringLiteral("name"))
        .toText();
}

// Sets the kind, the value and the sum derived from them. For kind 1 the value is the sum itself;
// for 2 and 3 it is in hundredths of a percent, so 50 on a base of 100000 gives 100000 * 0.5 *
// 0.01 = 500. Other kinds leave the former sum in place. The sum follows the base as it is now:
// after a later change of the base this must be called again.
void TPenaltyContractInfo::setStorage(int kind, int value) {
    setDepositInt(dSTORAGE_TYPE, kind);
    setDepositInt(dSTORAGE_VAL, value);
    if (kind == 1) {
        setDepositInt(dSTORAGE_SUM, value);
    } else if (kind == 2 || kind == 3) {
        // A percent a day of the valuation (2) or of the principal (3), rounded half to even.
        const QString base = name(penaltyDepositsFields, kind == 2 ? dSUBJECT_PRICE : dDEPOSIT_SUM);
        int sum = 0;
        // A record that has no such column yet gives a sum of 0.
        if (deposit_.fieldExists(base)) {
            // Rounding half to even means that a base of 500 at value 50, which is 2.5, becomes 2.
            sum = static_cast<int>(
                std::nearbyint(deposit_.GetField(base).toDouble() * Money100::fromHundredths(value) * 0.01));
        }
        setDepositInt(dSTORAGE_SUM, sum);
    }
}

// The contract's own day is the first day of the term, hence the - 1: a contract of the 1st for 30
// days is due on the 30th. An empty term counts as 0 and gives the day before the contract.
DateTime TPenaltyContractInfo::planCloseDate() const {
    const Variant days = getDepositValue(dPENALTY_DAYS);
    return getContractValue(cCONTRACT_DATE)
        .toDateTime()
        .datePart()
        .addDays((days.isEmpty() ? 0 : days.toInt()) - 1);
}

// The latest operation's date, or the contract's own date when there is none. The result is an
// empty date only if neither query yields one, as for a contract that is not stored. DEPOSIT_ID in
// the operations holds the contract's id.
DateTime TPenaltyContractInfo::getLastOpDate(bool onlyPayments) const {
    const QString id = udb::quoteSql(getContractValue(cCONTRACT_ID).toText());
    QString sql =
        QStringLiteral(
            " select max(OP_DATE) AS MAX_DATE    from PENALTY_OPERATIONS         where DEPOSIT_ID = '") +
        id + u'\'';
    // Negative sums are the increases of the principal that getIncreaseSum() adds up; a sum of
    // zero still counts as a payment.
    if (onlyPayments) sql += QStringLiteral(" and OP_SUM>=0 ");
    Variant date = ask(sql, QStringLiteral("MAX_DATE"));
    if (date.isNull()) {
        date = ask(
            QStringLiteral(" select CONTRACT_DATE AS MAX_DATE from PENALTY_CONTRACTS                 where "
                           "CONTRACT_ID = '") +
                id + u'\'',
            QStringLiteral("MAX_DATE"));
    }
    return date.isEmpty() ? DateTime() : date.toDateTime();
}

// Finds the nearest operation: with "after" the first one on the day or later, otherwise the last
// one strictly before it. With operations on the 5th and the 9th, asking for the 9th gives the 9th
// or the 5th. No match gives an empty date.
DateTime TPenaltyContractInfo::findOpDate(DateTime date, bool after, bool onlyPayments) const {
    // The day is a parameter: as text it would follow the user's date format, which the server does
    // not read.
    QString sql = QStringLiteral("select OP_DATE from PENALTY_OPERATIONS where DEPOSIT_ID = '") +
                  udb::quoteSql(getContractValue(cCONTRACT_ID).toText()) + QStringLiteral("' and OP_DATE ") +
                  (after ? QStringLiteral(">=") : QStringLiteral("<")) + QStringLiteral(" :DAY");
    if (onlyPayments) sql += QStringLiteral(" and OP_SUM>=0 ");
    // The direction matters because ask() takes the first row only, which must be the one closest
    // to the day.
    sql += QStringLiteral(" order by OP_DATE ") + (after ? QStringLiteral("asc") : QStringLiteral("desc"));
    const Variant found = ask(sql, QStringLiteral("OP_DATE"), {{QStringLiteral("DAY"), date.datePart()}});
    return found.isEmpty() ? DateTime() : found.toDateTime();
}

// Increases are stored as negative sums and returned as a positive total: operations of -200, -300
// and 700 give 500. Without increases sum() is null and the result is 0.
int TPenaltyContractInfo::getIncreaseSum() const {
    const Variant sum =
        ask(QStringLiteral(" Select    (-sum(OPS.OP_SUM)) as INC_BASE_SUM  from PENALTY_OPERATIONS OPS  "
                           "where    DEPOSIT_ID = ") +
                udb::var2DbVar(getContractValue(cCONTRACT_ID)) + QStringLiteral("   and (OPS.OP_SUM < 0) "),
            QStringLiteral("INC_BASE_SUM"));
    return sum.isEmpty() ? 0 : sum.toInt();
}

// The principal at the start plus the later increases, without regard to repayments: 10000 with
// increases of 500 gives 10500.
int TPenaltyContractInfo::getFullCreditSum() const {
    return getDepositInt(dDEPOSIT_SUM) + getIncreaseSum();
}

QString TPenaltyContractInfo::genWarrantFoundation() const {
    // The year letter is registered without its blank: the blank is ours.
    return tr(QStringLiteral("PenaltyContracts.TPenaltyContractInfo.genWarrantFoundation"), u"Договор № ") +
           getContractValue(cCONTRACT_NUM).toText() + tr(QStringLiteral("common.fromLetter2"), u" от ") +
           core::dateToStr(getContractValue(cCONTRACT_DATE).toDateTime()) + u' ' +
           tr(QStringLiteral("common.yearLetter"), u"г.");
}

// Each date comes once, however many operations it has. The query sets no order, so a caller that
// needs one must sort.
std::vector<DateTime> TPenaltyContractInfo::getOperationDates() const {
    ufb::AutoQuery q(QStringLiteral(" select distinct OP_DATE from PENALTY_OPERATIONS where DEPOSIT_ID = ") +
                         udb::var2DbVar(getContractValue(cCONTRACT_ID)),
                     nullptr);
    q->open();
    std::vector<DateTime> dates;
    for (; !q->eof(); q->next()) dates.push_back(q->fieldByName(QStringLiteral("OP_DATE")).asDateTime());
    return dates;
}

bool TPenaltyContractInfo::hasOperations() const {
    return !getOperationDates().empty();
}

// Returns -1 when the contract is not overdue on the date, otherwise a count of items from the
// calculation that runs from the contract's day to that date.
int TPenaltyContractInfo::getOverdueDays(DateTime date) const {
    PercCalc calc(this, nullptr);
    const std::vector<OpItem>& items = calc.calc(
        utl::DateUtl::DateInterval(getContractValue(cCONTRACT_DATE).toDateTime(), date), false, false);
    if (items.empty()) return -1;
    const OpItem& last = items.back();
    // The percent due for the whole term on the last base. The rate is in hundredths of a percent,
    // so two factors of 0.01 bring it to a fraction: 50 for 30 days on 10000 gives 50 * 30 * 0.01
    // * 10000 * 0.01 = 1500.
    const double full = percmath::roundEven(static_cast<double>(getDepositInt(dPENALTY_PERC)) *
                                            getDepositInt(dPENALTY_DAYS) * 0.01 * last.base * 0.01);
    // Overdue means more percent than the full term brings, or some penalty already charged;
    // exactly the full percent is not overdue yet.
    if (!(last.perc.sum > full || last.penalty.sum > 0)) return -1;
    // The opening item is never counted: without an expiry the count is the items less one.
    int count = 0;
    // Walks back from the last item and counts the expired one too: with items 0 to 10 and the
    // expiry at 8, it counts 10, 9 and 8, which makes 3.
    for (std::size_t i = items.size() - 1; i > 0; --i) {
        ++count;
        if (items[i].termExpired) break;
    }
    return count;
}

// Counts the items between the operation and the expiry of the term. The full term is returned
// instead when the operation is not among the items or when another operation is met before the
// count ends.
int TPenaltyContractInfo::getDaysToPlanClose(const TPenaltyOperationInfo& operation) const {
    const int term = getDepositInt(dPENALTY_DAYS);
    const DateTime opDate = operation.getValue(TPenaltyOperationInfo::oOP_DATE).toDateTime();
    const int opId = operation.getValue(TPenaltyOperationInfo::oOP_ID).toInt();
    PercCalc calc(this, nullptr);
    // The interval goes past the term by two days, leaving room for the expiry to appear among the
    // items.
    const std::vector<OpItem>& items =
        calc.calc(utl::DateUtl::DateInterval(opDate, opDate.addDays(term + 2)), false, false);
    int days = term;
    bool found = false;
    for (const OpItem& item : items) {
        // An opId of -1 marks an item without an operation. Such items count only once the wanted
        // operation was seen, and the expired one is not counted: if the fourth item after the
        // operation is expired, the result is 3.
        if (item.opId != -1) {
            if (item.opId != opId) {
                days = term;
                break;
            }
            days = 0;
            found = true;
        } else if (found) {
            if (item.termExpired) break;
            ++days;
        }
    }
    if (!found) days = term;
    // A negative term would otherwise be returned as it is.
    return std::max(days, 0);
}

// Looks at the debt on the closing date, not today's. A total other than zero counts, whatever its
// sign.
bool TPenaltyContractInfo::isClosedWithDebt() const {
    if (getContractValue(cCONTRACT_STATE).toInt() != csCLOSED) return false;
    PercCalc calc(getContractValue(cCONTRACT_ID).toInt(), nullptr);
    return calc.getDebt(getContractValue(cCONTRACT_CLOSE).toDateTime(), false, true).getTotal() != 0;
}

// One entry for each pair of state and action: setting a pair again replaces its message and its
// flag.
void TPenaltyContractInfo::setPermission(quint8 state, quint8 action, bool allowed, const QString& message) {
    permissions_[AllowKey{state, action}] = AllowPremiss{message, allowed};
}

// Rebuilds the whole table, so entries set before the call are lost. Messages are translated at
// this moment, in whichever language is then in use.
void TPenaltyContractInfo::fillAllowedOperations() {
    permissions_.clear();
    // The key endings are looked up in the translations and must be kept as they are. Those with a
    // csCLOSED prefix are for closed contracts; the bare ones serve the opened and the sold
    // states.
    auto refuse = [this](quint8 state, quint8 action, const char* keyEnd, const char16_t* text) {
        setPermission(state, action, false,
                      tr(QStringLiteral("PenaltyContracts.TPenaltyContractInfo.fillAllowedOperations.") +
                             QString::fromLatin1(keyEnd),
                         text));
    };
    auto allow = [this](quint8 state, std::initializer_list<quint8> actions) {
        for (quint8 action : actions) setPermission(state, action, true, QString());
    };

    // Selling goes through two steps: an opened contract can be put on sale but not sold directly,
    // since caSALING is refused until the state is csONSALE. Action 4 and caREOPEN are allowed in
    // all four states.
    allow(csOPENED, {caNEWOPERATION, caONSALE, 4, caREOPEN});
    refuse(csOPENED, caSALING, "caSALING",
           u"Перед реализацией залога договор необходимо выставить на реализацию");
    refuse(csOPENED, caOFFSALE, "caOFFSALE", u"Договор не выставлен на реализацию");

    refuse(csCLOSED, caNEWOPERATION, "csCLOSED.caNEWOPERATION",
           u"Невозможно создать новую операцию, т.к договор закрыт");
    refuse(csCLOSED, caONSALE, "csCLOSED.caONSALE",
           u"Невозможно выставить залог на реализацию, договор закрыт");
    refuse(csCLOSED, caSALING, "csCLOSED.caSALING", u"Невозможно реализовать залог, т.к договор закрыт");
    refuse(csCLOSED, caOFFSALE, "csCLOSED.caOFFSALE",
           u"Невозможно снять залог с реализации, т.к договор закрыт");
    allow(csCLOSED, {4, caREOPEN});

    refuse(csSALED, caNEWOPERATION, "caNEWOPERATION",
           u"Невозможно создать новую операцию, т.к залог договора реализован");
    refuse(csSALED, caONSALE, "caONSALE",
           u"Невозможно выставить залог на реализацию, т.к залог уже реализован");
    allow(csSALED, {caSALING});
    refuse(csSALED, caOFFSALE, "caOFFSALED",
           u"Невозможно снять залог с реализации, т.к залог уже реализован");
    allow(csSALED, {4, caREOPEN});

    allow(csONSALE, {caNEWOPERATION, caONSALE, caSALING, caOFFSALE, 4, caREOPEN});
}

// Returns true or throws the refusal's message, so there is no false to test for. The state is the
// one held by the record now, even if it is not saved yet.
bool TPenaltyContractInfo::checkAllowedOperation(int action) {
    fillAllowedOperations();
    const int state = getContractValue(cCONTRACT_STATE).toInt();
    const auto it =
        permissions_.find(AllowKey{static_cast<quint8>(state & 0xFF), static_cast<quint8>(action & 0xFF)});
    // A pair that the table does not list is allowed, so a new state or action stays unrestricted
    // until fillAllowedOperations() refuses it.
    if (it == permissions_.end() || it->second.allowed) return true;
    throw core::Exception(it->second.message);
}

// ---- TToSaleInfo ----------------------------------------------------------------------------------

TToSaleInfo::TToSaleInfo(fb::Transaction* transaction)
    : TDBRecord(QStringLiteral("TOSALE"), kContractId, -1, transaction) {}

// Takes the t constants, which go with toSaleFields.
Variant TToSaleInfo::getValue(int index) const {
    return GetField(name(toSaleFields, index), true);
}

void TToSaleInfo::setValue(int index, const Variant& value) {
    // As in setContractValue(), the last argument is true for the key column alone.
    SetField(name(toSaleFields, index), value, index == tCONTRACT_ID);
}

}  // namespace TolvLogic
