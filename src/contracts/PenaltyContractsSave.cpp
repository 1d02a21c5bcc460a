// Saving and deleting a contract: the contract's writes and the regeneration of the automatic cash
// orders of every day they touch, and the fiscal receipt of a new loan.

#include <algorithm>

#include "PenaltyContracts.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_ContractHooks.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"
#include "u_ServiceReceipt.h"
#include "u_contractSubjects.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

// Code handed to recalc for both days that save rebuilds; remove passes DELETE_CONTRACT instead.
const QString kExpenseDeposit = QStringLiteral("EXPENSE_DEPOSIT");

}  // namespace

// Takes the affected cash days, writes the contract, its deposit terms, items and services, then,
// if regenerate is set, recalculates the orders from what was written. The order matters: services
// are saved under the contract's id, which a new contract gets only on insert. A failure rolls the
// work back, restores the in-memory keys and is rethrown.
void TPenaltyContractInfo::save(fb::Transaction* transaction, bool regenerate, ServicesList* services) {
    services_ = services;
    // An id of -1 marks a contract not inserted yet; it selects insert or update below and must be
    // back in place if the insert fails.
    const int storedId = contract_.GetField(QStringLiteral("CONTRACT_ID")).toInt();
    const bool isNewContract = storedId == -1;

    // The stored copy, as committed, tells whether the contract moved to another day.
    std::unique_ptr<TPenaltyContractInfo> old;
    // Stays false for a new contract and for a stored one without a date, so those rebuild one day
    // only.
    bool dateChanged = false;
    if (!isNewContract) {
        old = std::make_unique<TPenaltyContractInfo>(nullptr);
        old->setContractValue(cCONTRACT_ID, storedId);
        old->load();
        const Variant oldDate = old->getContractValue(cCONTRACT_DATE);
        if (!oldDate.isEmpty())
            dateChanged = getContractValue(cCONTRACT_DATE).toDateTime() != oldDate.toDateTime();
    }

    // The items forget the rows they deleted once the deletes ran; a rollback must give them back.
    const std::vector<int> deletedItems = subjects_ ? subjects_->getDeletedKeys() : std::vector<int>();
    ufb::UnitOfWork work(transaction, TolvMain::getZarvelDb());
    fb::Transaction* t = work.get();
    try {
        // The loan's day, and the day it leaves, before anything of them is written.
        std::vector<DateTime> days{getContractValue(cCONTRACT_DATE).toDateTime()};
        // For a loan moved from the 3rd to the 5th, both days are taken here, because the orders
        // of both are recalculated below.
        if (dateChanged) days.push_back(old->getContractValue(cCONTRACT_DATE).toDateTime());
        takeCashDays(*t, branch(), days);
        if (isNewContract) {
            const int id = udb::genId(QStringLiteral("GEN_CONTRACTS_ID"), t);
            setContractValue(cCONTRACT_ID, id);
            contract_.Insert(t);
            // The deposit holds its own CONTRACT_ID, so it needs the new id before its insert, as
            // do the items below.
            deposit_.SetKey(QStringLiteral("CONTRACT_ID"), id);
            deposit_.Insert(t);
            if (subjects_) {
                subjects_->setContractId(id);
                subjects_->saveAll(t);
            }
        } else {
            contract_.Update(t);
            deposit_.Update(t);
            // Cached calculations for this id may rest on the old terms, so they are dropped
            // before the recalculation below.
            PercCalc::scClearCache(storedId);
            // Items never opened were not changed.
            if (subjects_) subjects_->saveAll(t);
        }
        // Read again because storedId is still -1 for a contract that has just been inserted.
        const int id = contract_.GetField(QStringLiteral("CONTRACT_ID")).toInt();
        if (services) services->save(id, false);
        if (regenerate) {
            if (dateChanged) {
                // The old day's payout order is rebuilt without this contract's loan.
                const DateTime oldDate = old->getContractValue(cCONTRACT_DATE).toDateTime();
                // Zeroed in memory only: old is never saved. A loan of 500 moved from the 3rd to
                // the 5th is thus recalculated as 0 for the 3rd and as 500 for the 5th.
                old->setDepositValue(dDEPOSIT_SUM, 0);
                std::unique_ptr<ServicesList> oldServices =
                    servicesFactory().create(astCONTRACT, id, oldDate, t);
                // The factory may give no calculation for a day; its orders are then left alone
                // and the save goes on.
                if (auto calc = createWarrantCalculation(oldDate, *this, t)) {
                    calc->recalc(oldDate, *old, kExpenseDeposit, nullptr, oldServices.get(), QString());
                }
            }
            const DateTime date = getContractValue(cCONTRACT_DATE).toDateTime();
            if (auto calc = createWarrantCalculation(date, *this, t)) {
                calc->recalc(date, *this, kExpenseDeposit, nullptr, services, QString());
            }
        }
        work.commit();
    } catch (...) {
        work.rollback();
        if (subjects_) subjects_->setDeletedKeys(deletedItems);
        // Nothing of a new contract was stored: it stays new, so that a second save inserts it again.
        if (isNewContract) {
            // The next save sees -1 again and draws a fresh id; the one drawn by the failed
            // attempt is not reused.
            setContractValue(cCONTRACT_ID, -1);
            deposit_.SetKey(QStringLiteral("CONTRACT_ID"), -1);
            if (subjects_) subjects_->setContractId(-1);
        }
        throw;
    }
}

void TPenaltyContractInfo::takeOffSale(fb::Transaction* transaction) {
    ufb::UnitOfWork work(transaction, TolvMain::getZarvelDb());
    fb::Transaction* t = work.get();
    // Kept from before the change, so that a failure can put the in-memory state back.
    const Variant state = getContractValue(cCONTRACT_STATE);
    try {
        // Exactly the one row: none means another workstation took the pledge off sale already.
        ufb::AutoQuery q(QStringLiteral("delete from ToSale where CONTRACT_ID = ") +
                             QString::number(getContractValue(cCONTRACT_ID).toInt()),
                         t);
        q->execSql();
        udb::checkRowsAffected(*q.get(), 1);
        // Must precede save, which writes the contract from its in-memory fields.
        setContractValue(cCONTRACT_STATE, csOPENED);
        // Passing t keeps the deletion of the sale row and the contract's update in one
        // transaction.
        save(t, true, nullptr);
        work.commit();
    } catch (...) {
        if (t->inTransaction()) t->rollback();
        setContractValue(cCONTRACT_STATE, state);
        throw;
    }
}

// Signals a contract found in an act by throwing, so the result is only ever false and callers can
// ignore it. The first row is enough to refuse, and its act is the one named in the message.
bool TPenaltyContractInfo::checkNotInAct() const {
    ufb::AutoQuery q(
        QStringLiteral(
            " select A.NUM, ASU.ID_CONTRACT  from   ACT_SUBJ ASU  left join ACT A on A.ID=ASU.ID_ACT  "
            "where ASU.ID_CONTRACT=") +
            QString::number(getContractValue(cCONTRACT_ID).toInt()),
        transaction_);
    q->open();
    if (!q->eof()) {
        throw core::Exception(QStringLiteral("Этот договор добавлен в акт №") +
                              q->fieldByName(QStringLiteral("NUM")).asString() +
                              QStringLiteral(". Удалите сначала договор из акта."));
    }
    return false;
}

// Appends the days of the matching services to the caller's list, skipping null dates and days
// already there: 1st and 3rd, with rows for the 3rd, the 5th and null, become 1st, 3rd and 5th.
void TPenaltyContractInfo::addServiceDates(std::vector<DateTime>& dates) const {
    ufb::AutoQuery q(
        QStringLiteral("select distinct DATA from ADD_SERVICES where ID_OBJ = ") +
            QString::number(getContractValue(cCONTRACT_ID).toInt()) +
            QStringLiteral(" and ID_SERVICE in (select ID from DIR_ADD_SERVICES where ID_EVENT = 3 "
                           "and IS_ACTIVE = 1)"),
        nullptr);
    q->open();
    for (; !q->eof(); q->next()) {
        const data::Field& data = q->fieldByName(QStringLiteral("DATA"));
        if (data.isNull()) continue;
        const DateTime date = data.asDateTime();
        if (std::find(dates.begin(), dates.end(), date) == dates.end()) dates.push_back(date);
    }
}

// Gathers every day the contract touched while its rows can still be read, then deletes it and
// recalculates those days in the same unit of work. The act check comes first, so a refusal leaves
// nothing written.
void TPenaltyContractInfo::remove() {
    load();
    checkNotInAct();
    std::vector<DateTime> days = getOperationDates();
    days.push_back(getContractValue(cCONTRACT_DATE).toDateTime());
    const Variant closed = getContractValue(cCONTRACT_CLOSE);
    if (!closed.isEmpty()) days.push_back(closed.toDateTime());
    addServiceDates(days);

    const int id = getContractValue(cCONTRACT_ID).toInt();
    ufb::UnitOfWork work(transaction_, TolvMain::getZarvelDb());
    fb::Transaction* t = work.get();
    // The days are taken before the delete, as in save, since their orders are rewritten below.
    takeCashDays(*t, branch(), days);
    // Terms, items, operations, sale rows and services go with the contract row in the database.
    udb::execSql(QStringLiteral(" delete from PENALTY_CONTRACTS  where CONTRACT_ID = ") + QString::number(id),
                 t);
    PercCalc::scClearCache(id);
    // The object outlives its row and is still passed to recalc, so its loan must count as zero
    // there.
    setDepositValue(dDEPOSIT_SUM, 0);
    for (const DateTime day : days) {
        std::unique_ptr<WarrantCalculation> calc = createWarrantCalculation(day, *this, t);
        // The closing services go too: their orders must leave the day with the contract.
        std::unique_ptr<ServicesList> lists[] = {servicesFactory().create(astCONTRACT, id, day, t),
                                                 servicesFactory().create(astOP_PAY, id, day, t),
                                                 servicesFactory().create(astOP_INC, id, day, t),
                                                 servicesFactory().create(astSALEDOWN, id, day, t),
                                                 servicesFactory().create(astCLOSE, id, day, t)};
        if (!calc) continue;
        // One recalculation per service list, so a day with a calculation goes through five.
        for (auto& list : lists) {
            calc->recalc(day, *this, QStringLiteral("DELETE_CONTRACT"), nullptr, list.get(), QString());
        }
    }
    work.commit();
}

// True also when no receipt is due, so it does not prove that one was printed.
bool TPenaltyContractInfo::printCreditReceipt(KassRegister::FiscalRegister& fr, data::Dataset& services) {
    if (!creditReceiptDue(fr)) return true;
    return issueCreditReceipt(fr, services);
}

// With the register disabled in the settings, which is also the default, the device object is not
// consulted at all.
bool TPenaltyContractInfo::creditReceiptDue(KassRegister::FiscalRegister& fr) const {
    if (!utl::SettingsFile::readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false)) {
        return false;
    }
    return fr.examCheckDate(getContractValue(cCONTRACT_DATE).toDateTime());
}

namespace {
// The items of the loan receipt: each item's name and the sum lent on it.
KassRegister::FiscalRegister::Lines pledgeLines(ContractSubjects* items) {
    using Line = KassRegister::FiscalRegister::LineInfo;
    KassRegister::FiscalRegister::Lines pledge;
    data::Dataset* rows = items->getDataSet();
    // An inactive item set is not opened here; it yields an empty list.
    if (rows->active()) {
        data::ControlsDisabled off(*rows);
        // The walk moves the cursor of the contract's own item set, so its place is remembered and
        // restored afterwards.
        const data::Bookmark mark = rows->bookmark();
        for (rows->first(); !rows->eof(); rows->next()) {
            pledge.push_back(Line{.name = rows->fieldByName(QStringLiteral("NAME")).asString(),
                                  .sum = rows->fieldByName(QStringLiteral("DEPOSIT_SUM")).asInteger()});
        }
        if (rows->bookmarkValid(mark)) rows->gotoBookmark(mark);
    }
    return pledge;
}
}  // namespace

bool TPenaltyContractInfo::issueCreditReceipt(KassRegister::FiscalRegister& fr, data::Dataset& services) {
    return fr.printCreditCheck(getContractValue(cCONTRACT_NUM).toText(), pledgeLines(getSubjects()),
                               serviceReceiptLines(services));
}

// Uses the same line builders as issueCreditReceipt, so both work from the same items and
// services. The loan goes in negated, as money paid out: items of 3000 and 2000 reach receiptSum
// as -5000.
qint64 TPenaltyContractInfo::creditReceiptSum(data::Dataset& services) {
    qint64 lent = 0;
    for (const auto& item : pledgeLines(getSubjects())) lent += item.sum;
    return receiptSum(-lent, serviceReceiptLines(services));
}

// Opens the dataset if needed and leaves it open with the cursor at the end, so a caller that
// needs its former row must reposition it.
KassRegister::FiscalRegister::ServiceLines serviceReceiptLines(data::Dataset& services) {
    KassRegister::FiscalRegister::ServiceLines lines;
    if (!services.active()) services.open();
    int n = 0;
    for (services.first(); !services.eof(); services.next(), ++n) {
        const int serviceId = services.fieldByName(QStringLiteral("ID_SERVICE")).asInteger();
        // The row counter keeps keys distinct when one service occurs twice: service 7 in the
        // first two rows gives 0_7 and 1_7, where the id alone would let the second overwrite the
        // first.
        lines[QString::number(n) + u'_' + QString::number(serviceId)] =
            KassRegister::FiscalRegister::LineInfo{
                .name = services.fieldByName(QStringLiteral("NAME")).asString(),
                .sum = services.fieldByName(QStringLiteral("PRICE")).asInteger(),
                .article = serviceArticleNum(serviceId)};
    }
    return lines;
}

}  // namespace TolvLogic
