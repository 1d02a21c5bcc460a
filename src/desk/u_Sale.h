#pragma once
// The sale of a pledge on sale, as its dialog works it without its window: the contract with its
// put-on-sale date and price, the debts at the sale date and how the sale sum covers them, the money
// back and the profit; the checks before storing; and the store in one transaction: the contract row
// locked and checked again, the SALES row, the sold state with the day's sale order, the fiscal
// receipt as the last step, one commit. A sold contract shows its stored sale and stores nothing.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "u_ContractDialogs.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb
namespace KassRegister {
class FiscalRegister;
}

namespace TolvLogic {

class TPenaltyContracts;
class TSaleInfo;

// A check before storing refused a field; the window focuses it and shows the text.
class SaleFieldError : public core::Exception {
public:
    enum Field { fSum, fDate };
    SaleFieldError(Field field, QString text) : core::Exception(std::move(text)), field_(field) {}
    Field field() const { return field_; }

private:
    Field field_;
};

// The figures of a sale: the debts at the sale date, the parts of the sum that cover them, the money
// back and the profit, in hundredths.
struct SaleFigures {
    DebtSums debt;
    DebtSums parts;
    qint64 moneyBack = 0;
    qint64 profit = 0;
};

class Sale {
public:
    enum class SaveResult { Saved, NotWritten };
    // A contract on sale is sold here; a sold one is only shown.
    enum class Mode { Record, View };

    // The shared contract list the debts come from; the store works on a transaction of the database.
    Sale(fb::Database* database, TPenaltyContracts* contracts);
    ~Sale();
    Sale(const Sale&) = delete;
    Sale& operator=(const Sale&) = delete;

    // Opening: the contract, the work date (0: today), the register (not owned, may be null). A contract
    // that is neither on sale nor sold, an imported one on sale, or one an act holds raises the refusal.
    void open(int contractId, core::DateTime workDate, KassRegister::FiscalRegister* fiscalRegister);

    // The user's changes, each followed by the recalculation (refused once a receipt fixed the sale).
    void setDate(core::DateTime date);
    // Units as the sum field holds them; a negative sum is refused (SaleFieldError) and leaves none.
    void setSum(double units);
    void setNote(const QString& note) { note_ = note; }
    void setCreateWarrant(bool on) { createWarrant_ = on; }
    // Money back is owed only from a sum above the debt: ticking it for any other is refused.
    void setMoneyBack(bool on);

    // The checks before storing: the sum, the date's bounds, the user's right to the date and to a sale
    // that counts a charge paid ahead, the money back's excess.
    void validate() const;
    // The store behind OK. NotWritten: the register refused the receipt, or the contract changed at
    // another workstation (the user is told); nothing is stored. An exception stores nothing either.
    // After a receipt that stands without a commit, the next OK commits without printing again.
    SaveResult save();
    // The dialog is left: a receipt that stands without a stored sale is told and logged.
    void leave();

    // State.
    Mode mode() const { return mode_; }
    bool isSaved() const { return phase_ == EditorPhase::Saved; }
    int contractId() const { return contractId_; }
    core::DateTime date() const { return date_; }
    core::DateTime toSaleDate() const { return toSaleDate_; }
    qint64 toSalePrice() const { return toSalePrice_; }
    qint64 sum() const { return sum_; }
    const QString& note() const { return note_; }
    bool createWarrant() const { return createWarrant_; }
    bool moneyBack() const { return moneyBack_; }
    const QString& contractNumber() const { return number_; }
    const QString& clientName() const { return client_; }
    const QString& items() const { return items_; }
    // The user who sold (view) or sells (record).
    const QString& agentName() const { return agent_; }
    // The contract's branch, whose cash pays the money back.
    int filialId() const { return filialId_; }
    // The expense order that pays the stored sale's money back: the sale's date and branch, the sum, the
    // client with the document of the client's card, and the ground naming the contract, in the
    // interface language.
    TolvMain::ExpenseOrderDraft moneyBackOrder() const;
    // Only a manager moves the sale date off the work date; nothing moves in the view or once printed.
    bool canChangeDate() const { return mode_ == Mode::Record && canChangeDate_ && !moneyFixed(); }
    bool canEdit() const { return mode_ == Mode::Record && !isSaved() && !moneyFixed(); }
    const SaleFigures& figures() const { return figures_; }
    fb::Transaction* transaction() const { return trn_.get(); }
    // A receipt was printed (or may have been) and the sale is not stored: the sum and date stay.
    bool moneyFixed() const { return printed_.has_value() && !isSaved(); }

    // Asked after the writes, before the receipt: a test's fault hook.
    std::function<void()> beforeReceipt = [] {};

    // This unit's texts: texts("id") in the interface language, texts.in(language) to register.
    static const kvtr::Texts texts;

private:
    void openRecord();
    void openView();
    void recalc();
    // Raises the refusal of money back unless the sum exceeds the debt.
    void requireExcess() const;
    bool receiptDue();
    SaveResult write(bool receiptDue);
    // Locks the contract's row and raises ContractChanged unless it is still on sale as shown.
    void checkContractUnchanged(fb::Transaction& t);

    fb::Database* database_;
    TPenaltyContracts* contracts_;
    KassRegister::FiscalRegister* fiscalRegister_ = nullptr;
    std::unique_ptr<fb::Transaction> trn_;
    Mode mode_ = Mode::Record;
    EditorPhase phase_ = EditorPhase::Loading;
    int contractId_ = -1;
    int filialId_ = 0;
    int clientId_ = 0;
    core::DateTime workDate_;
    core::DateTime date_;
    core::DateTime toSaleDate_;
    qint64 toSalePrice_ = 0;
    qint64 sum_ = 0;
    QString note_;
    bool createWarrant_ = true;
    bool moneyBack_ = false;
    bool canChangeDate_ = false;
    bool isManager_ = false;
    QString number_;
    QString client_;
    QString items_;
    QString agent_;
    QString login_;
    SaleFigures figures_;
    std::optional<PrintedReceipt> printed_;
};

}  // namespace TolvLogic
