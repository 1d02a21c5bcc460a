/*
 * Puts a pledged contract up for sale, or edits a sale already set up. Opening loads the contract
 * and any TOSALE row, each change of date, price or day counting takes the debts again and splits
 * the price over them, and saving writes the contract state and the row in one unit of work. The
 * debts and parts are derived from the contract id, the date, the day flag and the price, so
 * recalc() has to follow a change to any of these. Until open() has given a contract id of 0 or
 * more, recalc() does nothing.
 */
#include "u_ToSale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PenaltyContracts.h"
#include "PenaltySales.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "platform/fb/Transaction.h"
#include "u_OperationPayment.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;

namespace {

const kvtr::Text kTexts[] = {
    {"ToSaleUnit.IDS_0", u"Ошибка печати", u"Помилка друку"},
    {"ToSaleUnit.IDS_1", u"Выставить на реализацию", u"Виставити на реалізацію"},
    {"ToSaleUnit.IDS_2", u"Не указан номер договора", u"Не вказано номер договору"},
    {"ToSaleUnit.IDS_3", u"Не указана цена реализации", u"Не вказано ціну реалізації"},
    {"ToSaleUnit.IDS_4",
     u"По договору существуют операции, имеющие более позднюю дату регистрации.\nДля выставления залога на "
     u"реализацию выберите более позднюю дату либо удалите операции",
     u"За договором існують операції з пізнішою датою реєстрації.\nДля виставлення застави на реалізацію "
     u"оберіть пізнішу дату або видаліть операції"},
    {"ToSaleUnit.changedElsewhere",
     u"Договор изменён на другом рабочем месте: он уже выставлен на реализацию или снят с неё.\nЗакройте "
     u"окно и откройте его снова.",
     u"Договір змінено на іншому робочому місці: його вже виставлено на реалізацію або знято з неї.\n"
     u"Закрийте вікно та відкрийте його знову."},
};

const QString kDefaults = QStringLiteral("DEFAULTS");

// The value passed last is true, so a switch missing from DEFAULTS is meant to count as on.
bool setting(const char* name) {
    return udb::dbIniReadBool(kDefaults, QString::fromLatin1(name), true);
}

// "<debt> (-<part>)"; a debt paid ahead, which a sale counts whole, as "переплата 140 (зачтено 140)".
QString label(qint64 debt, qint64 part) {
    // A credit is held as a negative debt, so both numbers are negated to show as positive
    // amounts. Without this branch the text would carry a minus sign on each of them.
    if (debt < 0)
        return OperationPayment::texts("paidAhead") + u' ' + hundredthsText(-debt) + QStringLiteral(" (") +
               OperationPayment::texts("credited") + u' ' + hundredthsText(-part) + u')';
    // The minus is literal text in front of a positive part: a debt of 10000 with 2500 covered
    // reads as 100 less 25 in currency units.
    return hundredthsText(debt) + QStringLiteral(" (-") + hundredthsText(part) + u')';
}

}  // namespace

// The prefix lets the code ask for "IDS_2" while the table holds "ToSaleUnit.IDS_2". constinit
// makes the compiler reject run-time initialisation, so the object is ready before the dynamic
// initialisers of other units.
constinit const kvtr::Texts ToSale::texts{kTexts, "ToSaleUnit."};

// ---- life -----------------------------------------------------------------------------------------

ToSale::ToSale(fb::Database* database, TPenaltyContracts* contracts)
    : database_(database), contracts_(contracts) {
    trn_ = dialogTransaction(database);
}

ToSale::~ToSale() {
    // The destructor body runs before the members are destroyed, so trn_ still exists here.
    rollbackUnsaved(trn_.get());
}

void ToSale::open(int contractId, DateTime date) {
    contractId_ = contractId;
    date_ = date.datePart();
    login_ = TolvMain::VuxSecur::getLogin();
    canChangeDate_ = TolvMain::VuxSecur::isMaster();
    includeCurDay_ = setting("isCalcPercForToSaleDate");
    // The settings come first as defaults for a new sale; a stored TOSALE row found below
    // overrides them.
    edit_ = false;
    if (contractId < 0) return;
    number_ = TPenaltyContracts::NumberById(contractId);
    const Contract contract(contractId, nullptr);
    valuation_ = contract.getDepositInt(Contract::dSUBJECT_PRICE);
    TToSaleInfo row(nullptr);
    row.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    if (row.Select() > 0) {
        // Remembered as what the user saw at opening; write() compares it with the row as it
        // stands at the store.
        edit_ = true;
        price_ = row.getValue(TToSaleInfo::tTOSALE_SUM).toInt();
        note_ = row.getValue(TToSaleInfo::tTOSALE_INFO).toText();
        const Variant stored = row.getValue(TToSaleInfo::tTOSALE_DATE);
        // A row without a date keeps the date the caller passed.
        if (!stored.isEmpty()) date_ = stored.toDateTime().datePart();
        // The column holds the number of days left out, the reverse of the flag: 0 means the
        // current day counts. nonCalcDays() makes the opposite conversion when storing.
        includeCurDay_ = row.getValue(TToSaleInfo::tNON_CALC_DAYS).toInt() == 0;
    }
    // Comes last because it needs the final date, day flag and price, whichever source they came
    // from.
    recalc();
}

// ---- the debts and the split ----------------------------------------------------------------------

void ToSale::setDate(DateTime date) {
    date_ = date.datePart();
    recalc();
}

void ToSale::setIncludeCurDay(bool on) {
    includeCurDay_ = on;
    recalc();
}

void ToSale::setPrice(double units) {
    try {
        price_ = std::llabs(Money100::toHundredths(std::fabs(units)));
    } catch (...) {
        // Price and split are brought to 0 before the exception goes on, so the labels agree with
        // the price and validate() refuses to store it.
        price_ = 0;
        recalc();
        throw;
    }
    recalc();
}

void ToSale::recalc() {
    if (contractId_ < 0) return;
    // With the current day not counted, a sale dated the 10th takes the debts of the 9th.
    debt_ = contracts_->getDebt(contractId_, debtDate(), false);
    // Each debt takes what is left of the price, as the sale will store it: a debt paid ahead is counted
    // whole, its credit covering the others.
    parts_ = saleParts(price_, debt_);
}

qint64 ToSale::income() const {
    // Whole debts are subtracted here, not the covered parts, so a low price gives a negative
    // income. With price 100000, base 60000, storage 5000, interest 10000 and penalty 2000 the
    // result is 23000 with both settings on and 35000 with both off.
    qint64 income = price_ - debt_.base - debt_.storage;
    if (setting("isCalcSaleSumWithPerc")) income -= debt_.perc;
    if (setting("isCalcSaleSumWithPenalty")) income -= debt_.penalty;
    return income;
}

ToSaleLabels ToSale::labels() const {
    // The first operand is widened so that the sum of the four int amounts is done in 64 bits.
    const qint64 total = qint64(debt_.base) + debt_.storage + debt_.perc + debt_.penalty;
    const qint64 covered = qint64(parts_.base) + parts_.storage + parts_.perc + parts_.penalty;
    return ToSaleLabels{label(debt_.base, parts_.base), label(debt_.storage, parts_.storage),
                        label(debt_.perc, parts_.perc), label(debt_.penalty, parts_.penalty),
                        label(total, covered),          hundredthsText(income())};
}

// ---- validation -----------------------------------------------------------------------------------

void ToSale::validate() const {
    using F = ToSaleFieldError;
    if (number_.trimmed().isEmpty()) throw F(F::fNumber, texts("IDS_2"));
    if (price_ == 0) throw F(F::fPrice, texts("IDS_3"));
    const DateTime last = Contract(contractId_, nullptr).getLastOpDate(false);
    // Day number 0 means there is no operation to compare with. A sale on the day of the last
    // operation passes; one dated a day earlier is refused.
    if (last.dayNumber() != 0 && date_ < last.datePart()) throw F(F::fDate, texts("IDS_4"));
}

// ---- store ----------------------------------------------------------------------------------------

void ToSale::save() {
    if (isSaved()) return;
    validate();
    // A transaction of its own per attempt: a failed one goes back whole, and a retry starts clean.
    try {
        ufb::UnitOfWork unit(*trn_);
        write(*trn_);
        beforeCommit();
        unit.commit();
    } catch (...) {
        // Dropped on failure too, so that no debt figure worked out inside the undone transaction
        // is served afterwards.
        PercCalc::scClearCache(contractId_);
        throw;
    }
    // Set only after the commit, so a failed attempt can be repeated.
    phase_ = EditorPhase::Saved;
    PercCalc::scClearCache(contractId_);
}

void ToSale::write(fb::Transaction& t) {
    // The contract as it stands now, read in the store's transaction: another workstation may have
    // closed it, sold it or put it on sale since the dialog opened.
    Contract contract(contractId_, &t);
    contract.checkAllowedOperation(caONSALE);
    TToSaleInfo row(&t);
    row.setValue(TToSaleInfo::tCONTRACT_ID, contractId_);
    // Raises in both directions: a row that appeared since a new sale was opened, and a row that
    // vanished since an existing one was opened.
    if ((row.Select(&t) > 0) != edit_) throw core::Exception(texts("changedElsewhere"));

    contract.setContractValue(Contract::cCONTRACT_STATE, csONSALE);
    contract.save(&t, true, nullptr);

    row.setValue(TToSaleInfo::tAGENT_ID, TAgents::agentIdByLogin(login_));
    row.setValue(TToSaleInfo::tTOSALE_SUM, static_cast<int>(price_));
    row.setValue(TToSaleInfo::tTOSALE_INFO, note_);
    row.setValue(TToSaleInfo::tTOSALE_DATE, date_);
    row.setValue(TToSaleInfo::tNON_CALC_DAYS, nonCalcDays());
    // The check above has just matched edit_ to the table, so an update has its row and an insert
    // meets no existing one.
    if (edit_) {
        row.Update(&t, true);
    } else {
        row.Insert(&t);
    }
}

}  // namespace TolvLogic
