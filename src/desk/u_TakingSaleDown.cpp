#include "u_TakingSaleDown.h"

#include <QScopeGuard>

#include "PenaltyContracts.h"
#include "PenaltyWarrantTemplates.h"
#include "PenaltyWarrants.h"
#include "Warrantcalculation.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/fb/Transaction.h"
#include "u_PercCalc.h"
#include "u_ServiceReceipt.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;

namespace {

const kvtr::Text kTexts[] = {
    {"TFTakingSaleDown.receiptWithoutSave",
     u"Фискальный чек напечатан, но снятие с реализации не сохранено:\n\n",
     u"Фіскальний чек надруковано, але зняття з реалізації не збережено:\n\n"},
    {"TFTakingSaleDown.receiptStands",
     u"Фискальный чек на сумму %1 по договору %2 напечатан, но снятие с реализации не сохранено.",
     u"Фіскальний чек на суму %1 за договором %2 надруковано, але зняття з реалізації не збережено."},
    {"TFTakingSaleDown.changedElsewhere",
     u"Договор изменён на другом рабочем месте: он уже снят с реализации, продан или изменён.\nНичего не "
     u"записано. Закройте окно и откройте его снова.",
     u"Договір змінено на іншому робочому місці: його вже знято з реалізації, продано або змінено.\nНічого "
     u"не записано. Закрийте вікно і відкрийте його знову."},
};

const QString kReceiptCode = QStringLiteral("RECEIPT_SERVICE");
const QString kExpenseCode = QStringLiteral("EXPENSE_SERVICE");

double units(qint64 hundredths) {
    return static_cast<double>(hundredths) / 100.0;
}

// "  6 000.00 грн": thousands grouped, two decimals, ten wide, the currency after a blank.
QString amountText(qint64 hundredths) {
    return core::formatFloat(QStringLiteral(",0.00"), units(hundredths)).rightJustified(10, u' ') + u' ' +
           utl::Valuta::getValutaName();
}

QString dateText(const Variant& value) {
    return value.isEmpty() ? QString() : core::dateToStr(value.toDateTime());
}

qint64 priceTotal(ufb::RxMemWrapper* list) {
    if (!list || !list->getDataSet()->active()) return 0;
    return static_cast<qint64>(udb::sumField(*list->getDataSet(), QStringLiteral("PRICE")));
}

}  // namespace

constinit const kvtr::Texts TakingSaleDown::texts{kTexts, "TFTakingSaleDown."};

// ---- life -----------------------------------------------------------------------------------------

TakingSaleDown::TakingSaleDown(fb::Database* database) : database_(database) {
    trn_ = dialogTransaction(database);
}

TakingSaleDown::~TakingSaleDown() {
    // The services delete their rows under -1 in the transaction, before it rolls back.
    servicesCash_.reset();
    services_.reset();
    contract_.reset();
    rollbackUnsaved(trn_.get());
}

bool TakingSaleDown::scIsOnSale(int contractId) {
    TToSaleInfo row(nullptr);
    row.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    return row.Select() > 0;
}

void TakingSaleDown::requireTransaction() {
    if (!trn_->inTransaction()) trn_->start();
}

void TakingSaleDown::open(int contractId, DateTime date, KassRegister::FiscalRegister* fiscalRegister) {
    phase_ = EditorPhase::Loading;
    contractId_ = contractId;
    fiscalRegister_ = fiscalRegister;
    date_ = date.dayNumber() != 0 ? date.datePart() : DateTime::today();
    requireTransaction();
    contract_ = std::make_unique<Contract>(contractId, trn_.get());
    TToSaleInfo row(trn_.get());
    row.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    row.Select(trn_.get());
    const Variant price = row.getValue(TToSaleInfo::tTOSALE_SUM);
    salePrice_ = price.isEmpty() ? 0 : price.toInt();
    const Variant since = row.getValue(TToSaleInfo::tTOSALE_DATE);
    saleDate_ = since.isEmpty() ? DateTime() : since.toDateTime();
    makeServices();
    phase_ = EditorPhase::Editing;
}

void TakingSaleDown::makeServices() {
    servicesCash_.reset();
    services_.reset();
    requireTransaction();
    services_ = std::make_unique<TakingSaleDownService>(-1, date_, trn_.get());
    servicesCash_ = std::make_unique<ServicesCashType>(services_.get(), false);
    services_->onChange = [this] { servicesChanged(); };
    services_->setContrSum(units(contract_->getDepositInt(Contract::dDEPOSIT_SUM)), true);
    services_->setContrPrice(units(contract_->getDepositInt(Contract::dSUBJECT_PRICE)), true);
    services_->setPenaltyDays(contract_->getDepositInt(Contract::dPENALTY_DAYS), true);
    services_->setForSalePrice(units(salePrice_), true);
    services_->recalc();
}

// ---- the services and their documents -------------------------------------------------------------

void TakingSaleDown::servicesChanged() {
    if (!detailCashMethod()) return;
    if (servicesCash_) servicesCash_->split();
    onServicesChanged();
}

bool TakingSaleDown::detailCashMethod() const {
    if (!detail_) {
        detail_ = WarrantCalculationManager::getCalculationMethod(date_, -1, database_) ==
                  static_cast<int>(CalculationMethod::Detail);
    }
    return *detail_;
}

bool TakingSaleDown::hasServiceReceipts() const {
    return services_ && services_->getDataSet()->active() && servicesCash_ &&
           priceTotal(servicesCash_->getReceipt()) > 0;
}

bool TakingSaleDown::hasServiceExpenses() const {
    return services_ && services_->getDataSet()->active() && servicesCash_ &&
           priceTotal(servicesCash_->getExpense()) < 0;
}

int TakingSaleDown::serviceWarrantId(OrderKind kind) const {
    DirWarrantInfo order(trn_.get());
    order.loadAutoWarrant(kind == OrderKind::Receipt ? kReceiptCode : kExpenseCode, trn_.get());
    WarrantInfo warrant;
    warrant.SetField(WarrantInfo::wID_SERVICE_EVENT, static_cast<int>(services_->getEvent()));
    warrant.SetField(WarrantInfo::wW_TYPE, static_cast<int>(kind));
    warrant.loadOrInit(date_, order.GetField(DirWarrantInfo::dID).toInt(), *contract_, nullptr, trn_.get(),
                       services_->getEvent());
    const Variant id = warrant.GetField(WarrantInfo::wID);
    return id.isEmpty() ? -1 : id.toInt();
}

// ---- labels ---------------------------------------------------------------------------------------

QString TakingSaleDown::contractNumber() const {
    return contract_ ? contract_->getContractValue(Contract::cCONTRACT_NUM).toText().trimmed() : QString();
}

QString TakingSaleDown::contractDateText() const {
    return contract_ ? dateText(contract_->getContractValue(Contract::cCONTRACT_DATE)) : QString();
}

QString TakingSaleDown::saleDateText() const {
    return saleDate_.dayNumber() == 0 ? QString() : core::dateToStr(saleDate_);
}

QString TakingSaleDown::valuationText() const {
    return contract_ ? amountText(contract_->getDepositInt(Contract::dSUBJECT_PRICE)) : QString();
}

QString TakingSaleDown::salePriceText() const {
    return amountText(salePrice_);
}

// ---- store ----------------------------------------------------------------------------------------

bool TakingSaleDown::receiptDue() const {
    return fiscalRegister_ &&
           utl::SettingsFile::readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false);
}

qint64 TakingSaleDown::servicesTotal() const {
    return services_ ? services_->getTotal(true) : 0;
}

TakingSaleDown::SaveResult TakingSaleDown::save() {
    if (isSaved()) return SaveResult::Saved;
    // A receipt already printed is never printed again.
    const bool fiscal = !printed_ && receiptDue();
    requireTransaction();
    const AddServices::Snapshot servicesBefore = services_->snapshot();
    // Back to the point: the list stands over its rows again; a transaction gone back whole took them,
    // and the list is made afresh.
    return writeAtSavepoint<SaveResult>(
        trn_.get(), phase_, [&] { return write(fiscal); },
        [&](Savepoint& point) {
            contract_->setContractValue(Contract::cCONTRACT_STATE, csONSALE);
            orders_ = ServiceOrders();
            PercCalc::scClearCache(contractId_);
            if (point.rollback()) {
                services_->restore(servicesBefore);
                servicesCash_->split();
            } else {
                requireTransaction();
                makeServices();
            }
            onServicesChanged();
        });
}

void TakingSaleDown::checkStillOnSale() {
    // The contract's row first: a sale, an act, a payment or a second taking off sale of this contract
    // waits for this save or is waited for, and what is read below cannot change before the commit.
    lockContractRow(*trn_, contractId_, texts("changedElsewhere"));
    const auto count = [this](const QString& sql) {
        return udb::getField(trn_.get(), sql.arg(contractId_), QStringLiteral("V"), Variant(), QString())
            .toInt();
    };
    const Variant price = udb::getField(
        trn_.get(),
        QStringLiteral("select TOSALE_SUM as V from TOSALE where CONTRACT_ID = %1").arg(contractId_),
        QStringLiteral("V"), Variant(), QString());
    // The services were priced from the contract and the sale price read when the dialog opened.
    if (!contract_->storedAsLoaded(trn_.get()) ||
        contract_->getContractValue(Contract::cCONTRACT_STATE).toInt() != csONSALE || price.isEmpty() ||
        price.toInt() != salePrice_ ||
        count(QStringLiteral("select count(*) as V from SALES where CONTRACT_ID = %1")) != 0)
        throw ContractChanged(texts("changedElsewhere"));
    // An act that lists the contract hands its items over: they stay on sale under it.
    contract_->checkNotInAct();
}

TakingSaleDown::SaveResult TakingSaleDown::write(bool receiptDue) {
    // 0. Nothing is written unless the contract still stands as the dialog showed it; the loan's day,
    // whose orders the contract's save rebuilds, and the services' day are this save's from here on.
    checkStillOnSale();
    takeCashDays(*trn_, contract_->branch(),
                 {contract_->getContractValue(Contract::cCONTRACT_DATE).toDateTime(), date_});
    // 1. The row goes and the contract is open again, its automatic orders recomputed.
    contract_->takeOffSale(trn_.get());
    // 2. The services under the contract.
    services_->save(contractId_, false);
    // 3. The day's services orders, before the receipt: a failing order must not follow a printed one.
    if (auto calc = WarrantCalculationManager::scCreate(date_, contract_->branch(), trn_.get())) {
        calc->recalc(date_, *contract_, kReceiptCode, nullptr, services_.get(), QString());
    }
    if (detailCashMethod()) {
        orders_ = ServiceOrders{.receipt = serviceWarrantId(OrderKind::Receipt),
                                .expense = serviceWarrantId(OrderKind::Expense)};
    }
    beforeReceipt();
    // 4. The receipt, the last step before the commit.
    std::optional<OpenReceipt> receipt;
    if (receiptDue) {
        // The rows as stored under the contract now, read afresh.
        services_->close();
        services_->open();
        const KassRegister::FiscalRegister::ServiceLines lines = serviceReceiptLines(services_->rows());
        const QString number = contractNumber();
        receipt.emplace(*fiscalRegister_);
        // From the moment the receipt may be closed the dialog keeps it, whatever fails after.
        const auto keep = qScopeGuard([&] {
            if (receipt->printed()) printed_ = PrintedReceipt{.sum = servicesTotal(), .number = number};
        });
        if (!fiscalRegister_->printServicesCheck(number, lines)) return SaveResult::NotWritten;
        receipt->close();
    }
    // 5. One commit.
    commitAfterReceipt(*trn_, printed_.has_value(), texts("receiptWithoutSave"));
    PercCalc::scClearCache(contractId_);
    return SaveResult::Saved;
}

void TakingSaleDown::rollback() {
    if (isSaved() || !trn_->inTransaction()) return;
    // The rows of the services under -1 go with it; the list stays for the frame that shows it.
    trn_->rollback();
    PercCalc::scClearCache(contractId_);
}

void TakingSaleDown::leave() {
    if (receiptStands()) tellReceiptWithoutSave(*printed_, texts("receiptStands"));
}

}  // namespace TolvLogic
