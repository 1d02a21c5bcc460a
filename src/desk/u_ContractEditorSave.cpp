// The contract editor's save: the checks and questions in their fixed order, the copy of the fields
// into the contract, then under a savepoint the writes of a new or a stored contract, the loan-issue
// receipt and the commit, undone back to where the save found it when any step fails.

#include <cstdlib>
#include <limits>

#include "PenaltyContracts.h"
#include "U_LoggedUser.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/os/IniFile.h"
#include "u_AddServices.h"
#include "u_ContractEditor.h"

#include <QScopeGuard>
#include "u_NumberColumns.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;
using F = ContractFieldError;

namespace {

const QString kUserSection = QStringLiteral("PenaltyOrderEditForm");

// Blanks and control characters go from both ends.
QString trimmedNumber(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first].isSpace() || text[first].unicode() < 0x20)) ++first;
    while (last > first && (text[last - 1].isSpace() || text[last - 1].unicode() < 0x20)) --last;
    return text.mid(first, last - first);
}

// The database's last guard on numbers refused the contract: another workstation stored the number, or
// holds it in a save not committed yet.
bool numberIndexRefused(const fb::Error& e) {
    return e.message().contains(QStringLiteral("UNQ_PENALTY_CONTRACTS_NUM"));
}

int hundredths(double units) {
    return static_cast<int>(std::llround(units * 100.0));
}

// Turns the services' repricing back on when the save ends without storing the contract.
class RepricingOff {
public:
    explicit RepricingOff(AddServices* services) : services_(services) {
        if (services_) services_->setRecalcEnabled(false);
    }
    ~RepricingOff() {
        if (services_ && !kept_) services_->setRecalcEnabled(true);
    }
    void keep() { kept_ = true; }

private:
    AddServices* services_;
    bool kept_ = false;
};

}  // namespace

void ContractEditor::fieldError(ContractFieldError::Field field, const char* id) const {
    throw ContractFieldError(field, texts(id));
}

bool ContractEditor::numberTaken(const QString& number, fb::Transaction* transaction) const {
    const int id = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    QString sql = QStringLiteral(
                      "select count(*) as V from PENALTY_CONTRACTS where CONTRACT_ID <> %1 and "
                      "CONTRACT_NUM = %2 and %3")
                      .arg(id)
                      .arg(udb::var2DbVar(number))
                      .arg(branch().condition(QStringLiteral("FILIAL_ID")));
    if (TPenaltyContracts::getResetContractNumOn() == 1)
        sql +=
            QStringLiteral(" and extract(year from CONTRACT_DATE) = ") + QString::number(date_.date().year());
    return udb::getField(transaction, sql, QStringLiteral("V"), Variant(0), QString()).toInt() > 0;
}

bool ContractEditor::checkFields() {
    number_ = trimmedNumber(number_);
    if (number_.isEmpty()) fieldError(F::fNumber, "IDS_32");
    if (date_.dayNumber() == 0) fieldError(F::fDate, "IDS_33");
    if (clientName_.trimmed().isEmpty()) fieldError(F::fClient, "IDS_34");
    if (FilialsDir::scIsFilialImported(branch())) fieldError(F::fFilial, "IDS_35");
    ContractSubjects* items = contract_->getSubjects();
    data::Dataset* rows = items->getDataSet();
    if (rows->state() == data::DatasetState::Edit || rows->state() == data::DatasetState::Insert)
        rows->post();
    if (items->getCount() == 0) fieldError(F::fSubjects, "IDS_36");
    // An item an earlier build stored with a number its column cannot mean (a count below zero) shows as
    // stored; the save stores the items again only once it is mended.
    items->requireRules();
    const bool storageOnly = perc_ == 0 && storageSum() != 0;
    if (!(storageOnly ? items->checkRequired() : items->checkAllAndRegister())) return false;
    if (subjPrice_ == 0) fieldError(F::fSubjPrice, "IDS_37");
    // The valuation is stored in 32-bit hundredths: a larger total would be stored wrapped round.
    if (std::llabs(subjPrice_) > std::numeric_limits<qint32>::max())
        fieldError(F::fSubjPrice, "subjPriceRange");
    if (depositSum_ == 0 && storageSum() == 0) fieldError(F::fStorage, "IDS_29");
    if (depositSum_ != 0 && perc_ == 0) fieldError(F::fPerc, "IDS_49");
    if (!calcPercWithPenalty_ && penaltyPerc_ == 0)
        throw ContractFieldError(F::fPenaltyPerc, texts("IDS_40") + texts("IDS_41"));
    if (!storageStartWithPenalty_ && storageSum() != 0 && penaltyPerc_ == 0)
        throw ContractFieldError(F::fPenaltyPerc, texts("IDS_23") + texts("IDS_41"));
    if (dollarPrice_ == 0) fieldError(F::fDollarPrice, "IDS_45");
    if (placeName_.trimmed().isEmpty()) fieldError(F::fPlace, "IDS_46");
    if (depositTypeName_.trimmed().isEmpty()) fieldError(F::fDepositType, "IDS_47");
    if (term_.text().trimmed().isEmpty() || penaltyDays() <= 0) fieldError(F::fPenaltyDays, "IDS_48");
    refuseNegativeTerms();
    return true;
}

void ContractEditor::refuseNegativeTerms() const {
    // A term the fields took from elsewhere (a tariff row an earlier build stored) is held to what its
    // column means, as a typed one is at its field.
    const struct {
        double value;
        const char* column;
        F::Field field;
        const char* caption;
    } terms[] = {
        {perc_, "DEPOSIT_PERC", F::fPerc, "fieldPerc"},
        {penaltyPerc_, "PENALTY_PERC", F::fPenaltyPerc, "fieldPenalty"},
        {double(minAccrualDays_), "MIN_ACCRUAL_DAYS", F::fMinAccrualDays, "fieldMinAccrualDays"},
        {double(exceedDays_), "EXCEED_DAYS", F::fExceedDays, "fieldExceedDays"},
        {storageValue_, "STORAGE_VAL", F::fStorage, "IDS_1"},
        {double(storageMinDays_), "STORAGE_MIN_DAYS", F::fStorage, "IDS_1"},
    };
    for (const auto& t : terms) {
        const data::NumberRule rule =
            NumberColumns::of(QStringLiteral("PENALTY_DEPOSITS"), QString::fromLatin1(t.column));
        if (t.value < rule.lowest())
            throw ContractFieldError(t.field,
                                     texts("termNegative").arg(QString::number(t.value), texts(t.caption)));
    }
}

bool ContractEditor::askRenumber() {
    // A printed receipt names its number: no other is taken for it.
    if (receiptFixed()) return false;
    if (!ui::askYesNo(texts("IDS_51"), QString(), ui::MsgType::Warning)) return false;
    // A contract of no branch takes its number from the current branch's counter, as its cash orders do.
    const int numbering = FilialsDir::scNumberingFilialId(branch());
    const int counter = contracts_->autoincOrderNum(numbering, workDate_, true, nullptr);
    number_ = contracts_->buildOrderNum(numbering, workDate_, counter);
    proposedNumber_.clear();
    onChanged();
    return true;
}

void ContractEditor::copyFieldsToContract() {
    Contract& c = *contract_;
    c.setContractValue(Contract::cFILIAL_ID, branch().param());
    c.setContractValue(Contract::cCONTRACT_DATE, date_);
    c.setContractValue(Contract::cCONTRACT_NUM, number_);
    c.setDepositInt(Contract::dSUBJECT_PRICE, static_cast<int>(subjPrice_));
    c.setDepositInt(Contract::dDEPOSIT_SUM, static_cast<int>(depositSum_));
    c.setDepositInt(Contract::dDEPOSIT_PERC, hundredths(perc_));
    c.setDepositInt(Contract::dPENALTY_PERC, hundredths(penaltyPerc_));
    c.setDepositInt(Contract::dDOLLAR_PRICE, static_cast<int>(std::llround(dollarPrice_ * 10000.0)));
    if (!editMode()) c.setContractValue(Contract::cCONTRACT_STATE, csOPENED);
    c.setDepositInt(Contract::dOFF_FLAG, offFlag_ ? 1 : 0);
    c.setContractValue(Contract::cNOTE, note_);
    c.setDepositInt(Contract::dPENALTY_DAYS, penaltyDays());
    c.setStorage(storageType_, hundredths(storageValue_));
    c.setDepositInt(Contract::dSTORAGE_MIN_DAYS, storageMinDays_);
    c.setDepositInt(Contract::dIS_STORAGE_START_W_PEN, storageStartWithPenalty_ ? 1 : 0);
    c.setDepositInt(Contract::dMIN_ACCRUAL_DAYS, minAccrualDays_);
    c.setDepositInt(Contract::dEXCEED_DAYS, exceedDays_);
    c.setDepositInt(Contract::dIS_CALC_PERC_WITH_PENALTY, calcPercWithPenalty_ ? 1 : 0);
    c.setDepositInt(Contract::dIS_PENAL_FROM_RET_SUM, penaltyFromRetSum_ ? 1 : 0);
    c.setDepositInt(Contract::dIS_PRIV_IN_EXCEED, privInExceed_ ? 1 : 0);
    c.setDepositInt(Contract::dIS_USD_EXCHANGE, calcExchange_ ? 1 : 0);
    c.setDepositInt(Contract::dIS_MAKE_EXCHANGE_BY_INCREASE, calcExchangeIfIncrease_ ? 1 : 0);
}

ContractEditor::SaveResult ContractEditor::save() {
    if (isSaved()) return SaveResult::Saved;
    RepricingOff repricing(services_.get());
    if (!checkFields()) return SaveResult::NotWritten;
    // A number still as proposed is taken afresh from the counter when writing: only a typed one is
    // refused here.
    const bool proposed = !editMode() && number_ == proposedNumber_;
    if (!proposed && numberTaken(number_, nullptr)) return SaveResult::NumberTaken;
    copyFieldsToContract();
    // A stored contract changes only by a manager's hand.
    if (editMode() && !TolvMain::VuxSecur::isMaster()) return SaveResult::NotWritten;
    // The register's date may be asked about: before anything is written.
    const bool receiptDue =
        !editMode() && !printed_ && fiscalRegister_ && contract_->creditReceiptDue(*fiscalRegister_);

    requireTransaction();
    const AddServices::Snapshot servicesBefore = services_->snapshot();
    ContractSubjects* items = contract_->getSubjects();
    const std::vector<int> deletedBefore = items->getDeletedKeys();
    // The number shown stays as typed or proposed when the save does not end in its commit.
    const QString numberBefore = number_;
    const QString proposedBefore = proposedNumber_;
    Savepoint point(trn_.get());
    const auto restore = [&] {
        const bool toThePoint = point.rollback();
        undo(toThePoint);
        if (toThePoint) services_->restore(servicesBefore);
        items->setDeletedKeys(deletedBefore);
        number_ = printed_ ? printed_->number : numberBefore;
        proposedNumber_ = printed_ ? QString() : proposedBefore;
        contract_->setContractValue(Contract::cCONTRACT_NUM, number_);
    };
    SaveResult result = SaveResult::NotWritten;
    try {
        if (editMode()) {
            result = writeExisting();
        } else {
            result = writeNew(receiptDue);
        }
    } catch (...) {
        restore();
        throw;
    }
    if (result != SaveResult::Saved) {
        restore();
        if (result == SaveResult::NumberTaken) onChanged();
        return result;
    }
    point.keep();
    repricing.keep();
    contract_->rememberStored();
    phase_ = EditorPhase::Saved;
    savedId_ = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    PercCalc::scClearCache(savedId_);
    // The contract is committed: a per-user file that cannot be written is told, never undoes it.
    if (!editMode()) {
        try {
            saveUserDefaults();
        } catch (const core::Exception& e) {
            ui::showError(texts("userDefaults") + e.message());
        }
    }
    return result;
}

ContractEditor::SaveResult ContractEditor::writeNew(bool receiptDue) {
    // The counter is advanced in an access of its own that commits at once: a failure later leaves a
    // gap in the numbers, never one number on two contracts.
    beforeWrite();
    if (printed_) {
        // The receipt names its number: the retry stores the contract under it and takes no other.
        number_ = printed_->number;
        contract_->setContractValue(Contract::cCONTRACT_NUM, number_);
    } else {
        const int counter = contracts_->autoincOrderNum(filialId_, workDate_, true, nullptr);
        if (number_ == proposedNumber_) {
            number_ = contracts_->buildOrderNum(filialId_, workDate_, counter);
            proposedNumber_ = number_;
            contract_->setContractValue(Contract::cCONTRACT_NUM, number_);
        }
    }
    // A typed number stored meanwhile by another workstation refuses the save before anything is
    // written; the question comes once the save has ended.
    if (numberTaken(number_, trn_.get())) return SaveResult::NumberTaken;
    contract_->setContractValue(Contract::cCONTRACT_ID, -1);
    try {
        contract_->save(trn_.get(), true, services_.get());
    } catch (const fb::Error& e) {
        if (numberIndexRefused(e)) return SaveResult::NumberTaken;
        throw;
    }

    beforeReceipt();
    std::optional<OpenReceipt> receipt;
    if (receiptDue) {
        // The rows as stored under the contract now, read afresh.
        services_->close();
        services_->open();
        receipt.emplace(*fiscalRegister_);
        // From the moment the receipt may be closed the dialog keeps it, whatever fails after.
        const auto keep = qScopeGuard([&] {
            if (receipt->printed())
                printed_ =
                    PrintedReceipt{.sum = contract_->creditReceiptSum(services_->rows()), .number = number_};
        });
        if (!contract_->issueCreditReceipt(*fiscalRegister_, services_->rows()))
            return SaveResult::NotWritten;
        receipt->close();
    }
    beforeCommit();
    // A commit the connection's end meets is looked for after the reconnect by the contract's key.
    trn_->setCommitProbe(storedRowProbe(texts("inDoubtNew").arg(number_.trimmed()),
                                        QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("CONTRACT_ID"),
                                        contract_->getContractValue(Contract::cCONTRACT_ID).toInt()));
    commitAfterReceipt(*trn_, printed_.has_value(), texts("receiptWithoutSave"));
    return SaveResult::Saved;
}

ContractEditor::SaveResult ContractEditor::writeExisting() {
    // Two managers on one contract: the later save refuses when the first changed it meanwhile, so no
    // change is overwritten without a word.
    lockContractRow(*trn_, contract_->getContractValue(Contract::cCONTRACT_ID).toInt(),
                    texts("contractChanged"));
    if (!contract_->storedAsLoaded(trn_.get())) throw ContractChanged(texts("contractChanged"));
    try {
        contract_->save(trn_.get(), true, services_.get());
    } catch (const fb::Error& e) {
        if (numberIndexRefused(e)) return SaveResult::NumberTaken;
        throw;
    }
    // The operations' debts follow the changed terms: their checkpoints go in the same commit.
    if (forcedEdit()) {
        PercCalcOperations::scClearOperationDebts(contract_->getContractValue(Contract::cCONTRACT_ID).toInt(),
                                                  trn_.get());
    }
    beforeCommit();
    trn_->setCommitProbe({texts("inDoubtChange").arg(number_.trimmed()), {}});
    commitAfterReceipt(*trn_, false, {});
    return SaveResult::Saved;
}

// The records in memory after the save went back: a new contract stays new. When the transaction went
// back whole, the services' own rows went with it: a fresh list for the contract's date.
void ContractEditor::undo(bool toThePoint) {
    if (!editMode()) {
        contract_->setContractValue(Contract::cCONTRACT_ID, -1);
        contract_->getDepositRecord().SetKey(QStringLiteral("CONTRACT_ID"), -1);
        contract_->getSubjects()->setContractId(-1);
    }
    PercCalc::scClearCache(contract_->getContractValue(Contract::cCONTRACT_ID).toInt());
    requireTransaction();
    if (!toThePoint) {
        initServices(date_);
        servicesChanged();
    }
}

void ContractEditor::leave() {
    if (receiptFixed()) tellReceiptWithoutSave(*printed_, texts("receiptStands"));
}

void ContractEditor::saveUserDefaults() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    ini.writeInt(kUserSection, QStringLiteral("defaultIdDepositType"), contract_->getIdDepositeType());
    ini.writeInt(kUserSection, QStringLiteral("defaultIdStorePlace"),
                 contract_->getDepositInt(Contract::dDEPOSIT_PLACE));
    ini.writeInt(kUserSection, QStringLiteral("defaultPenaltyDays"), penaltyDays());
    ini.writeInt(kUserSection, QStringLiteral("defaultDollarPrice"),
                 contract_->getDepositInt(Contract::dDOLLAR_PRICE));
}

}  // namespace TolvLogic
