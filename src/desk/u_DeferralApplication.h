#pragma once
// A deferral application of one contract as its dialog works it without its window: the contract's
// facts, the application's dates and remarks, the debt at the application date, and the store of the
// row, which inserts a new application once and changes it from then on.

#include <QString>
#include <utility>
#include <vector>

#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "u_PercCalc.h"

namespace TolvLogic {

class DeferralApplication {
public:
    // The remarks' column holds this many characters.
    static constexpr int kNoteLength = 255;

    // Opening: the contract's facts and its application when it has one (the date given then plays
    // no part), else a new application on the date; the debt at the application date.
    void open(int contractId, core::DateTime date);

    // The user's changes. A new application date computes the debt again.
    void setApplicationDate(core::DateTime date);
    void setDeferralDate(core::DateTime date) { deferralDate_ = date.datePart(); }
    // Longer remarks than the column holds are refused with a message.
    void setNote(const QString& note);

    // Inserts a new application, updates a stored one (the row commits on its own). After an insert the
    // application is a stored one: a second store changes the row.
    void save();

    int contractId() const { return contractId_; }
    bool isNew() const { return isNew_; }
    const QString& contractNumber() const { return number_; }
    const QString& clientName() const { return client_; }
    core::DateTime contractDate() const { return contractDate_; }
    core::DateTime planCloseDate() const { return planClose_; }
    core::DateTime applicationDate() const { return applicationDate_; }
    core::DateTime deferralDate() const { return deferralDate_; }
    const QString& note() const { return note_; }
    // Only a manager moves the application date.
    bool canChangeApplicationDate() const { return canChangeApplicationDate_; }
    const DebtSums& debt() const { return debt_; }

    // The contract's debt at the date, without the debt cache.
    static DebtSums scDebtAt(int contractId, core::DateTime date);
    // Principal, storage fee, interest, penalty and their total: two decimals, "." and no grouping.
    static std::vector<QString> scSumTexts(const DebtSums& debt);

    // This unit's texts: texts("id") in the interface language, texts.in(language) to register.
    static const kvtr::Texts texts;

private:
    int contractId_ = -1;
    bool isNew_ = true;
    bool canChangeApplicationDate_ = false;
    QString number_;
    QString client_;
    core::DateTime contractDate_;
    core::DateTime planClose_;
    core::DateTime applicationDate_;
    core::DateTime deferralDate_;
    QString note_;
    DebtSums debt_;
};

}  // namespace TolvLogic
