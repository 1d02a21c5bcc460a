#include "u_Sale.h"

#include <QScopeGuard>
#include <algorithm>
#include <limits>

#include "PenaltyContracts.h"
#include "PenaltySales.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/fb/Transaction.h"
#include "u_contractSubjects.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;

namespace {

const kvtr::Text kTexts[] = {
    {"TFSale.sumMissing", u"Не указана сумма реализации", u"Не вказано суму реалізації"},
    {"TFSale.sumTooLarge", u"Сумма реализации слишком велика", u"Сума реалізації завелика"},
    {"TFSale.sumNotPositive", u"Сумма реализации должна быть больше нуля",
     u"Сума реалізації має бути більшою за нуль"},
    {"TFSale.moneyBackNoExcess",
     u"Возврат излишка клиенту возможен, только когда сумма реализации (%1) больше долга (%2)",
     u"Повернення надлишку клієнту можливе, лише коли сума реалізації (%1) більша за борг (%2)"},
    {"TFSale.creditManagers",
     u"Долг по договору учитывает переплату %1: реализацию с зачётом переплаты проводит менеджер. "
     u"Обратитесь к менеджеру.",
     u"Борг за договором враховує переплату %1: реалізацію із зарахуванням переплати проводить менеджер. "
     u"Зверніться до менеджера."},
    {"TFSale.dateMissing", u"Не указана дата реализации", u"Не вказано дату реалізації"},
    {"TFSale.dateBeforeToSale", u"Дата реализации не может быть раньше даты выставления на реализацию (%1)",
     u"Дата реалізації не може бути раніше дати виставлення на реалізацію (%1)"},
    {"TFSale.dateAfterToday", u"Дата реализации не может быть позже сегодняшней",
     u"Дата реалізації не може бути пізніше сьогоднішньої"},
    {"TFSale.dateRight", u"Изменить дату реализации может только менеджер",
     u"Змінити дату реалізації може лише менеджер"},
    {"TFSale.imported", u"Импортированный договор нельзя реализовать",
     u"Імпортований договір не можна реалізувати"},
    {"TFSale.inAct",
     u"Залог передан по акту на другой склад или включён в посылку: реализовать его здесь нельзя",
     u"Заставу передано за актом на інший склад або включено до посилки: реалізувати її тут не можна"},
    {"TFSale.notOnSale", u"Договор не выставлен на реализацию", u"Договір не виставлено на реалізацію"},
    {"TFSale.changedElsewhere",
     u"Договор изменён на другом рабочем месте: он уже реализован, снят с реализации или его долг "
     u"изменился.\nНичего не записано. Закройте окно и откройте его снова.",
     u"Договір змінено на іншому робочому місці: його вже реалізовано, знято з реалізації або його борг "
     u"змінився.\nНічого не записано. Закрийте вікно та відкрийте його знову."},
    {"TFSale.receiptWithoutSave", u"Фискальный чек напечатан, но реализация не сохранена:\n\n",
     u"Фіскальний чек надруковано, але реалізацію не збережено:\n\n"},
    {"TFSale.moneyBackFoundation", u"Возврат излишка от реализации залога по договору № %1",
     u"Повернення надлишку від реалізації застави за договором № %1"},
    {"TFSale.receiptStands",
     u"Фискальный чек на сумму %1 по договору %2 напечатан, но реализация не сохранена.",
     u"Фіскальний чек на суму %1 за договором %2 надруковано, але реалізацію не збережено."},
};

int column(const Variant& value) {
    return value.isEmpty() ? 0 : value.toInt();
}

// Whether an act holds the pledge so that it may not be sold here: the first act listing it moved it
// to or from another warehouse, or an act listing it belongs to a parcel (the main window's rule).
bool heldByAct(int contractId, fb::Transaction* transaction) {
    ufb::AutoQuery q(
        QStringLiteral(
            "select first 1 iif(A.ID_WARE_FROM is null or A.ID_WARE_TO is null, 1, 0) as MOVED, "
            "(select count(*) from ACT_SUBJ S2 join ACT A2 on A2.ID = S2.ID_ACT where A2.ID_PARCEL "
            "is not null and S2.ID_CONTRACT = %1) as PARCELS from ACT_SUBJ SA join ACT A on A.ID = "
            "SA.ID_ACT where SA.ID_CONTRACT = %1 order by SA.ID_ACT")
            .arg(contractId),
        transaction);
    q->open();
    if (q->eof()) return false;
    return column(q.getFields(QStringLiteral("MOVED"))) != 0 ||
           column(q.getFields(QStringLiteral("PARCELS"))) > 0;
}

// The parts of the sum and the money back, as the stored row would take them.
void fillFigures(SaleFigures& figures, const TSaleInfo& sale) {
    figures.parts.base = column(sale.getValue(TSaleInfo::sBASE_SUM));
    figures.parts.storage = column(sale.getValue(TSaleInfo::sSTORAGE_SUM));
    figures.parts.perc = column(sale.getValue(TSaleInfo::sPERC_SUM));
    figures.parts.penalty = column(sale.getValue(TSaleInfo::sPENALTY_SUM));
    figures.moneyBack = column(sale.getValue(TSaleInfo::sMONEY_BACK_SUM));
}

}  // namespace

constinit const kvtr::Texts Sale::texts{kTexts, "TFSale."};

// ---- life -----------------------------------------------------------------------------------------

Sale::Sale(fb::Database* database, TPenaltyContracts* contracts)
    : database_(database), contracts_(contracts) {
    trn_ = dialogTransaction(database);
}

Sale::~Sale() {
    rollbackUnsaved(trn_.get());
}

void Sale::open(int contractId, DateTime workDate, KassRegister::FiscalRegister* fiscalRegister) {
    phase_ = EditorPhase::Loading;
    contractId_ = contractId;
    fiscalRegister_ = fiscalRegister;
    workDate_ = workDate.dayNumber() != 0 ? workDate.datePart() : DateTime::today();
    login_ = TolvMain::VuxSecur::getLogin();
    isManager_ = TolvMain::VuxSecur::isMaster();
    canChangeDate_ = isManager_;
    Contract contract(contractId, nullptr);
    number_ = contract.getContractValue(Contract::cCONTRACT_NUM).toText().trimmed();
    filialId_ = column(contract.getContractValue(Contract::cFILIAL_ID));
    clientId_ = column(contract.getContractValue(Contract::cCLIENT_ID));
    client_ = contract.isImport()
                  ? contract.getImportValue(Contract::iCLIENT_NAME).toText()
                  : TClients::NameById(contract.getContractValue(Contract::cCLIENT_ID).toInt());
    items_ = ContractSubjects::scCreate(contractId, nullptr)->getDescription();
    TToSaleInfo toSale(nullptr);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    if (toSale.Select() > 0) {
        toSaleDate_ = toSale.getValue(TToSaleInfo::tTOSALE_DATE).toDateTime().datePart();
        toSalePrice_ = column(toSale.getValue(TToSaleInfo::tTOSALE_SUM));
    }
    if (contract.getContractValue(Contract::cCONTRACT_STATE).toInt() == csSALED) {
        openView();
        return;
    }
    // The state's own refusal first (open, closed), then what else keeps a pledge from the counter.
    contract.checkAllowedOperation(caSALING);
    if (contract.getContractValue(Contract::cCONTRACT_STATE).toInt() != csONSALE ||
        toSaleDate_.dayNumber() == 0)
        throw core::Exception(texts("notOnSale"));
    if (contract.isImport()) throw core::Exception(texts("imported"));
    if (heldByAct(contractId, nullptr)) throw core::Exception(texts("inAct"));
    openRecord();
}

void Sale::openRecord() {
    mode_ = Mode::Record;
    date_ = workDate_;
    sum_ = toSalePrice_;
    agent_ = TAgents::agentNameByLogin(login_);
    phase_ = EditorPhase::Editing;
    recalc();
}

void Sale::openView() {
    mode_ = Mode::View;
    const TSaleInfo sale(contractId_, nullptr);
    const Contract contract(contractId_, nullptr);
    const Variant close = contract.getContractValue(Contract::cCONTRACT_CLOSE);
    date_ = close.isEmpty() ? DateTime() : close.toDateTime().datePart();
    sum_ = column(sale.getValue(TSaleInfo::sSALE_SUM));
    note_ = sale.getValue(TSaleInfo::sSALE_INFO).toText();
    createWarrant_ = column(sale.getValue(TSaleInfo::sIS_CREATE_WARRANT)) != 0;
    figures_ = SaleFigures();
    figures_.debt.base = column(sale.getValue(TSaleInfo::sSALE_BASE));
    figures_.debt.storage = column(sale.getValue(TSaleInfo::sSALE_STORAGE));
    figures_.debt.perc = column(sale.getValue(TSaleInfo::sSALE_PERC));
    figures_.debt.penalty = column(sale.getValue(TSaleInfo::sSALE_PENALTY));
    fillFigures(figures_, sale);
    moneyBack_ = figures_.moneyBack != 0;
    // The agent and the profit as the sales list shows them.
    TSales list(database_, contracts_);
    list.setContractId(contractId_);
    list.open();
    if (!list.getDataSet()->isEmpty()) {
        agent_ = list.getDataSet()->fieldByName(QStringLiteral("AGENT_NAME")).asString();
        figures_.profit = column(list.getDataSet()->fieldByName(QStringLiteral("PROFIT")).value());
    }
    phase_ = EditorPhase::Saved;
}

// ---- the figures ----------------------------------------------------------------------------------

void Sale::setDate(DateTime date) {
    if (!canEdit()) return;
    date_ = date.datePart();
    recalc();
}

void Sale::setSum(double units) {
    if (!canEdit()) return;
    // A refused sum leaves none, so that no earlier one is stored in its place.
    try {
        const qint64 sum = Money100::toHundredths(units);
        if (sum < 0) throw SaleFieldError(SaleFieldError::fSum, texts("sumNotPositive"));
        sum_ = sum;
    } catch (...) {
        sum_ = 0;
        recalc();
        throw;
    }
    recalc();
}

void Sale::setMoneyBack(bool on) {
    if (!canEdit()) return;
    if (on) requireExcess();
    moneyBack_ = on;
    recalc();
}

void Sale::requireExcess() const {
    const qint64 debt =
        qint64(figures_.debt.base) + figures_.debt.storage + figures_.debt.perc + figures_.debt.penalty;
    if (sum_ <= debt)
        throw SaleFieldError(SaleFieldError::fSum,
                             texts("moneyBackNoExcess")
                                 .arg(Money100::toStr(Money100::fromHundredths(sum_), 2),
                                      Money100::toStr(Money100::fromHundredths(debt), 2)));
}

void Sale::recalc() {
    if (mode_ != Mode::Record || contractId_ < 0) return;
    figures_ = SaleFigures();
    // The debt of a pledge on sale stops at its put-on-sale date; a date before it counts nothing.
    if (date_.dayNumber() != 0) figures_.debt = contracts_->getDebt(contractId_, date_, false);
    TSaleInfo sale(nullptr);
    sale.fill(static_cast<int>(std::min<qint64>(sum_, std::numeric_limits<int>::max())), figures_.debt,
              moneyBack_);
    fillFigures(figures_, sale);
    // Money back is owed only from a sum above the debt; below it the box is refused at the save.
    figures_.moneyBack = std::max<qint64>(figures_.moneyBack, 0);
    // As the sales list will count it once stored: the money given back is none of the income.
    figures_.profit = sum_ - figures_.debt.getSaleSum() - figures_.moneyBack;
}

// ---- validation -----------------------------------------------------------------------------------

void Sale::validate() const {
    using F = SaleFieldError;
    if (sum_ <= 0) throw F(F::fSum, texts("sumMissing"));
    if (sum_ > std::numeric_limits<int>::max()) throw F(F::fSum, texts("sumTooLarge"));
    if (date_.dayNumber() == 0) throw F(F::fDate, texts("dateMissing"));
    if (date_ != workDate_ && !canChangeDate_) throw F(F::fDate, texts("dateRight"));
    // A sale that counts a charge paid ahead stores a part below zero: the manager's act, as a closing
    // that counts one is.
    if (const int credit = creditCounted(figures_.debt); credit > 0 && !isManager_)
        throw F(F::fSum, texts("creditManagers").arg(Money100::toStr(Money100::fromHundredths(credit), 2)));
    if (date_ < toSaleDate_) throw F(F::fDate, texts("dateBeforeToSale").arg(core::dateToStr(toSaleDate_)));
    if (date_ > DateTime::today()) throw F(F::fDate, texts("dateAfterToday"));
    if (moneyBack_) requireExcess();
}

// ---- store ----------------------------------------------------------------------------------------

bool Sale::receiptDue() {
    return fiscalRegister_ &&
           utl::SettingsFile::readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"),
                                       false) &&
           fiscalRegister_->examCheckDate(date_);
}

Sale::SaveResult Sale::save() {
    if (mode_ != Mode::Record) return SaveResult::NotWritten;
    if (isSaved()) return SaveResult::Saved;
    validate();
    // The register's date may be asked about: before anything is written. A receipt already printed
    // is never printed again.
    const bool fiscal = !printed_ && receiptDue();
    // A transaction of its own per attempt: the retry reads the contract as it stands then.
    rollbackUnsaved(trn_.get());
    trn_->start();
    return writeAtSavepoint<SaveResult>(
        trn_.get(), phase_, [&] { return write(fiscal); },
        [&](Savepoint& point) {
            point.rollback();
            rollbackUnsaved(trn_.get());
            PercCalc::scClearCache(contractId_);
        },
        [&](std::exception_ptr error) -> SaveResult {
            try {
                std::rethrow_exception(error);
            } catch (const ContractChanged&) {
                // The figures as the contract stands now (a receipt printed keeps the ones it printed).
                if (!printed_) recalc();
                throw;
            }
        });
}

void Sale::checkContractUnchanged(fb::Transaction& t) {
    const QString changed = texts("changedElsewhere");
    lockContractRow(t, contractId_, changed);
    Contract stored(contractId_, &t);
    if (stored.getContractValue(Contract::cCONTRACT_STATE).toInt() != csONSALE)
        throw ContractChanged(changed);
    // The state table, the import and the acts as the opening found them.
    stored.checkAllowedOperation(caSALING);
    if (stored.isImport()) throw core::Exception(texts("imported"));
    if (heldByAct(contractId_, &t)) throw core::Exception(texts("inAct"));
    TToSaleInfo toSale(&t);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId_);
    if (toSale.Select(&t) == 0 ||
        toSale.getValue(TToSaleInfo::tTOSALE_DATE).toDateTime().datePart() != toSaleDate_ ||
        column(toSale.getValue(TToSaleInfo::tTOSALE_SUM)) != toSalePrice_)
        throw ContractChanged(changed);
    PercCalc::scClearCache(contractId_);
    if (PercCalc(&stored, nullptr).getDebt(date_, false, false) != figures_.debt)
        throw ContractChanged(changed);
}

Sale::SaveResult Sale::write(bool receiptDue) {
    fb::Transaction& t = *trn_;
    // 1. The contract locked and seen as the figures were computed.
    checkContractUnchanged(t);
    // 2. The sale row by the rule of the sale record.
    TSaleInfo sale(&t);
    sale.setValue(TSaleInfo::sCONTRACT_ID, contractId_);
    sale.setValue(TSaleInfo::sAGENT_ID, TAgents::agentIdByLogin(login_));
    sale.fill(static_cast<int>(sum_), figures_.debt, moneyBack_);
    sale.setValue(TSaleInfo::sSALE_INFO, note_);
    sale.setValue(TSaleInfo::sIS_CREATE_WARRANT, createWarrant_ ? 1 : 0);
    sale.Insert(&t);
    // 3. Sold on the sale date; the day's sale order follows the stored sales.
    contracts_->setState(contractId_, date_, csSALED, &t, nullptr, QString());
    beforeReceipt();
    // 4. The receipt, the last step before the commit.
    std::optional<OpenReceipt> receipt;
    if (receiptDue) {
        receipt.emplace(*fiscalRegister_);
        // From the moment the receipt may be closed the dialog keeps it, whatever fails after.
        const auto keep = qScopeGuard([&] {
            if (receipt->printed()) printed_ = PrintedReceipt{.sum = sum_, .number = number_};
        });
        if (!fiscalRegister_->printSaleCheck(number_, static_cast<qint32>(sum_)))
            return SaveResult::NotWritten;
        receipt->close();
    }
    // 5. One commit.
    commitAfterReceipt(t, printed_.has_value(), texts("receiptWithoutSave"));
    PercCalc::scClearCache(contractId_);
    return SaveResult::Saved;
}

TolvMain::ExpenseOrderDraft Sale::moneyBackOrder() const {
    return {.date = date_,
            .branchId = filialId_,
            .sum = figures_.moneyBack,
            .recipient = client_,
            .identification = TClients::IdentityById(clientId_),
            .foundation = texts("moneyBackFoundation").arg(number_)};
}

void Sale::leave() {
    if (moneyFixed()) tellReceiptWithoutSave(*printed_, texts("receiptStands"));
}

}  // namespace TolvLogic
