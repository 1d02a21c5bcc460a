#pragma once
// Putting a pledge up for sale, as its dialog works it without its window: the contract's debts on the
// chosen date, the sale price split over them in integer hundredths, what the office earns, the checks
// before storing, and the store itself: the contract's new state with its cash orders and the TOSALE
// row in one transaction, committed whole or undone whole.

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "u_PercCalc.h"
#include "u_SaveStep.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace TolvLogic {

class TPenaltyContracts;

// A check before storing refused a field; the window focuses it and shows the text.
class ToSaleFieldError : public core::Exception {
public:
    enum Field { fNumber, fPrice, fDate };
    ToSaleFieldError(Field field, QString text) : core::Exception(std::move(text)), field_(field) {}
    Field field() const { return field_; }

private:
    Field field_;
};

// The six labels: each debt with the part of the price that covers it, and the income.
struct ToSaleLabels {
    QString base;
    QString storage;
    QString perc;
    QString penalty;
    QString total;
    QString income;
};

class ToSale {
public:
    // The shared contract list the debts come from; the store works on a transaction of the database.
    ToSale(fb::Database* database, TPenaltyContracts* contracts);
    ~ToSale();
    ToSale(const ToSale&) = delete;
    ToSale& operator=(const ToSale&) = delete;

    // Opening: the working user, the current-day setting, the contract with its valuation and, when it
    // is on sale already, its TOSALE row. A negative contract id shows nothing and computes nothing.
    void open(int contractId, core::DateTime date);

    // The user's changes, each followed by the recalculation.
    void setDate(core::DateTime date);
    void setIncludeCurDay(bool on);
    // Units as the price field holds them; a negative price is taken as its absolute value, and one
    // that does not fit becomes 0 and raises.
    void setPrice(double units);
    void setNote(const QString& note) { note_ = note; }

    // The checks before storing, in their order (IDS_2, 3, 4).
    void validate() const;
    // Validation, then the contract on sale with its cash orders and the TOSALE row in one commit, then
    // the debt cache of the contract dropped. Any failure leaves every table and the input as they were.
    // A second call after a store stores nothing more.
    void save();

    // State.
    int contractId() const { return contractId_; }
    bool isEdit() const { return edit_; }
    bool isSaved() const { return phase_ == EditorPhase::Saved; }
    // The store's transaction, active only while a store runs.
    fb::Transaction* transaction() const { return trn_.get(); }
    core::DateTime date() const { return date_; }
    // The date the debts are taken at: the day before the date when the current day is not counted.
    core::DateTime debtDate() const { return includeCurDay_ ? date_ : date_.addDays(-1); }
    bool includeCurDay() const { return includeCurDay_; }
    int nonCalcDays() const { return includeCurDay_ ? 0 : 1; }
    qint64 price() const { return price_; }
    const QString& note() const { return note_; }
    const QString& contractNumber() const { return number_; }
    const QString& agentLogin() const { return login_; }
    // SUBJECT_PRICE in hundredths.
    qint64 valuation() const { return valuation_; }
    // Only a manager moves the date.
    bool canChangeDate() const { return canChangeDate_; }
    const DebtSums& debt() const { return debt_; }
    // The parts of the price covering principal, storage fee, interest and penalty.
    const DebtSums& parts() const { return parts_; }
    // The price less the debts the sale settings count, in hundredths.
    qint64 income() const;
    ToSaleLabels labels() const;

    // Asked after the writes, before the commit: a test's fault hook.
    std::function<void()> beforeCommit = [] {};

    // This unit's texts: texts("id") in the interface language, texts.in(language) to register.
    static const kvtr::Texts texts;

private:
    void recalc();
    void write(fb::Transaction& transaction);

    fb::Database* database_;
    TPenaltyContracts* contracts_;
    std::unique_ptr<fb::Transaction> trn_;
    int contractId_ = -1;
    core::DateTime date_;
    bool includeCurDay_ = true;
    bool edit_ = false;
    bool canChangeDate_ = false;
    qint64 price_ = 0;
    qint64 valuation_ = 0;
    QString note_;
    QString number_;
    QString login_;
    DebtSums debt_;
    DebtSums parts_;
    EditorPhase phase_ = EditorPhase::Editing;
};

}  // namespace TolvLogic
