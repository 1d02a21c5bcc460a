#include "u_DeferralApplication.h"

#include "PenaltyContracts.h"
#include "U_LoggedUser.h"
#include "U_Zayavlenie.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Exception.h"
#include "u_SaveStep.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;

namespace {

const kvtr::Text kTexts[] = {
    {"f_Zayavleniya.IDS_0", u"Ошибка печати:\n\n", u"Помилка друку:\n\n"},
    {"f_Zayavleniya.noteLength", u"Особые отметки длиннее %1 символов",
     u"Особливі відмітки довші за %1 символів"},
    {"f_Zayavleniya.notOpen",
     u"Заявление на отсрочку можно составить только для открытого договора: договор %1 уже не открыт (его "
     u"закрыли, продали или выставили на продажу на другом рабочем месте). Ничего не записано.",
     u"Заяву на відстрочку можна скласти лише для відкритого договору: договір %1 уже не відкритий (його "
     u"закрили, продали або виставили на продаж на іншому робочому місці). Нічого не записано."},
};

QString money(int hundredths) {
    return QString::number(hundredths / 100.0, 'f', 2);
}

}  // namespace

constinit const kvtr::Texts DeferralApplication::texts{kTexts, "f_Zayavleniya."};

DebtSums DeferralApplication::scDebtAt(int contractId, DateTime date) {
    return PercCalc(contractId, nullptr).getDebt(date, false, false);
}

std::vector<QString> DeferralApplication::scSumTexts(const DebtSums& debt) {
    return {money(debt.base), money(debt.storage), money(debt.perc), money(debt.penalty),
            money(debt.getTotal())};
}

void DeferralApplication::open(int contractId, DateTime date) {
    contractId_ = contractId;
    canChangeApplicationDate_ = TolvMain::VuxSecur::isMaster();
    const Contract contract(contractId, nullptr);
    number_ = contract.getContractValue(Contract::cCONTRACT_NUM).toText().trimmed();
    client_ = contract.getClientName();
    contractDate_ = contract.getContractValue(Contract::cCONTRACT_DATE).toDateTime().datePart();
    planClose_ = contract.planCloseDate();

    Zayavlenie row(contractId);
    isNew_ = row.Select() == 0;
    if (isNew_) {
        applicationDate_ = deferralDate_ = date.datePart();
        note_.clear();
    } else {
        applicationDate_ = row.GetField(Zayavlenie::zDATE_CUR).toDateTime().datePart();
        deferralDate_ = row.GetField(Zayavlenie::zDATE_TO).toDateTime().datePart();
        note_ = row.GetField(Zayavlenie::zNOTE).toText();
    }
    debt_ = scDebtAt(contractId_, applicationDate_);
}

void DeferralApplication::setApplicationDate(DateTime date) {
    applicationDate_ = date.datePart();
    debt_ = scDebtAt(contractId_, applicationDate_);
}

void DeferralApplication::setNote(const QString& note) {
    if (note.size() > kNoteLength) throw core::Exception(texts("noteLength").arg(kNoteLength));
    note_ = note;
}

void DeferralApplication::save() {
    ufb::UnitOfWork unit(nullptr);
    fb::Transaction* t = unit.get();
    // The window was opened for an open contract; another workstation may have closed, sold or put it on
    // sale since, or be doing so now: its row is held first, so that such a save waits for this one or this
    // one is refused in words (ContractBusy), and the state read under the hold is the one committed.
    lockContractRow(*t, contractId_, texts("notOpen").arg(number_));
    if (Contract(contractId_, t).getContractValue(Contract::cCONTRACT_STATE).toInt() != csOPENED)
        throw core::Exception(texts("notOpen").arg(number_));
    Zayavlenie row(contractId_);
    row.SetField(Zayavlenie::zCONTRACT_ID, contractId_);
    row.SetField(Zayavlenie::zDATE_CUR, applicationDate_);
    row.SetField(Zayavlenie::zDATE_TO, deferralDate_);
    row.SetField(Zayavlenie::zNOTE, note_);
    if (isNew_) {
        row.Insert(t);
    } else {
        row.Update(t, true);
    }
    unit.commit();
    // Stored now: a second press after a failed print changes this row instead of inserting it again.
    isNew_ = false;
}

}  // namespace TolvLogic
