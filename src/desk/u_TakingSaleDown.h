#pragma once
// Taking a pledge off sale, as its dialog stores it without its window: the contract loaded on the
// dialog's transaction, the services of the event with their formula parameters, and the store in that
// one transaction: the TOSALE row gone and the contract open again, the services under the contract,
// the day's cash orders, then the fiscal receipt as the last step before the commit.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "u_AddServices.h"
#include "u_SaveStep.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb
namespace KassRegister {
class FiscalRegister;
}

namespace TolvLogic {

class TPenaltyContractInfo;

class TakingSaleDown {
public:
    enum class SaveResult { Saved, NotWritten };
    // The kinds of a services cash order.
    enum class OrderKind { Receipt = 0, Expense = 1 };
    // The contract's services orders of the date, as the store left them (-1: none).
    struct ServiceOrders {
        int receipt = -1;
        int expense = -1;
    };

    explicit TakingSaleDown(fb::Database* database);
    // Anything not committed is rolled back: the services delete their rows under -1 first.
    ~TakingSaleDown();
    TakingSaleDown(const TakingSaleDown&) = delete;
    TakingSaleDown& operator=(const TakingSaleDown&) = delete;

    // Whether the contract has its TOSALE row: without one there is nothing to take off sale.
    static bool scIsOnSale(int contractId);

    // The contract on the dialog's transaction, the date (0: today), the register (not owned), the
    // services of the event priced from their formulas.
    void open(int contractId, core::DateTime date, KassRegister::FiscalRegister* fiscalRegister);

    // The store behind OK. A contract changed at another workstation since the dialog opened (taken off
    // sale, sold, its sale price or sums changed) raises ContractChanged, one held by another save
    // ContractBusy, one listed in an act the act's message: nothing written, no receipt. NotWritten: the
    // register refused the receipt; nothing of the store stands and the dialog stays open. An exception
    // leaves nothing stored either. After a receipt that stands without a commit, the next store commits
    // without printing it again.
    SaveResult save();
    // Any end of the dialog but a store: the transaction is rolled back.
    void rollback();
    // The dialog is left: a receipt that stands without a store is told and logged.
    void leave();

    // The id of the contract's services order of the kind on the date, from its automatic template
    // ("RECEIPT_SERVICE" or "EXPENSE_SERVICE"); -1 when none exists.
    int serviceWarrantId(OrderKind kind) const;
    const ServiceOrders& serviceOrders() const { return orders_; }

    // The cash orders of the date follow the detail method: the cash-order documents apply.
    bool detailCashMethod() const;
    // The services split by sign has a receipt part above 0 / an expense part below 0.
    bool hasServiceReceipts() const;
    bool hasServiceExpenses() const;

    // State.
    bool isSaved() const { return phase_ == EditorPhase::Saved; }
    int contractId() const { return contractId_; }
    core::DateTime date() const { return date_; }
    TPenaltyContractInfo* contract() const { return contract_.get(); }
    TakingSaleDownService* services() const { return services_.get(); }
    ServicesCashType* servicesCash() const { return servicesCash_.get(); }
    fb::Transaction* transaction() const { return trn_.get(); }
    // A receipt was printed (or may have been) and the store is not committed.
    bool receiptStands() const { return printed_.has_value() && !isSaved(); }

    // The labels: the number, the two dates and the two amounts as the dialog shows them.
    QString contractNumber() const;
    QString contractDateText() const;
    QString saleDateText() const;
    QString valuationText() const;
    QString salePriceText() const;

    // The services list's change handler: under the detail method the list split by sign, then the
    // dialog told. The dialog calls it once itself when its frame has opened the list.
    void servicesChanged();

    // Told after every change of the services rows (split already when the method is the detail one).
    std::function<void()> onServicesChanged = [] {};
    // Asked after the cash orders, before the receipt; a test's fault hook.
    std::function<void()> beforeReceipt = [] {};

    // This unit's texts: texts("id") in the interface language, texts.in(language) to register.
    static const kvtr::Texts texts;

private:
    void requireTransaction();
    void makeServices();
    // Locks the contract and requires it on sale as loaded, with its TOSALE row, unsold, in no act.
    void checkStillOnSale();
    bool receiptDue() const;
    SaveResult write(bool receiptDue);
    qint64 servicesTotal() const;

    fb::Database* database_;
    KassRegister::FiscalRegister* fiscalRegister_ = nullptr;
    // Declared before what works in it: destroyed last.
    std::unique_ptr<fb::Transaction> trn_;
    std::unique_ptr<TPenaltyContractInfo> contract_;
    std::unique_ptr<TakingSaleDownService> services_;
    std::unique_ptr<ServicesCashType> servicesCash_;
    int contractId_ = -1;
    core::DateTime date_;
    core::DateTime saleDate_;
    qint64 salePrice_ = 0;
    ServiceOrders orders_;
    EditorPhase phase_ = EditorPhase::Loading;
    std::optional<PrintedReceipt> printed_;
    mutable std::optional<bool> detail_;
};

}  // namespace TolvLogic
