#pragma once
// What the two calculation methods share inside the cash layer: the templates, the day's orders read at
// once, and storing an order under the branch's counters.

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "PenaltyWarrantTemplates.h"
#include "kv_Translator.h"
#include "u_PercCalc.h"
#include "u_PreparedReads.h"

#include "platform/core/DateTime.h"
#include "u_filials.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb

namespace TolvLogic {
class WarrantInfo;
}

namespace TolvLogic::cashcalc {

// An automatic order template as the regeneration uses it, read in the interface language; a missing
// one raises the template's error.
struct Template {
    int id = 0;
    int type = 0;
    QString account;
    QString foundation;
    QString subject;
};
// The automatic templates of one regeneration, read together by the first that is asked for, with
// their texts, on the regeneration's transaction.
class Templates {
public:
    explicit Templates(fb::Transaction* transaction);
    ~Templates();
    const Template& get(const QString& code);

private:
    void readAll();
    void read(fb::Query& rows);
    fb::Transaction* transaction_;
    bool readAll_ = false;
    std::map<QString, Template> read_;
};

// The automatic orders of a day and branch, read by one statement, from which each regenerated order
// of the day is taken as the record's own lookup of the day and template (and services event) would
// find it.
class DayOrders {
public:
    // Every automatic order of the day; with templates, only the orders of those (their long texts
    // are read only for the orders asked for).
    DayOrders(core::DateTime date, const BranchKey& branch, fb::Transaction* transaction,
              const std::vector<int>* templates = nullptr);
    ~DayOrders();
    // WarrantInfo::loadOrInitForDay without a statement. A template the orders were not read for
    // raises: its order would be taken for a missing one.
    void loadOrInit(WarrantInfo& order, int templateId, std::optional<int> serviceEvent);
    // The services events the day's orders are for; only when every order of the day was read.
    std::set<int> serviceEvents();
    // The keys of the day's orders of the template (and services event) other than the one loadOrInit
    // takes: a day whose orders of one kind were split by hand.
    std::vector<int> others(int templateId, std::optional<int> serviceEvent);

private:
    core::DateTime date_;
    BranchKey branch_;
    fb::Transaction* transaction_;
    std::optional<std::vector<int>> templates_;
    std::unique_ptr<PreparedReads::Use> kept_;
    std::unique_ptr<fb::Query> own_;
    fb::Query* rows_ = nullptr;
};

// How many times this process computed a summary day from every row of the day (a new operation
// whose orders the stored ones tell does not).
qint64 wholeDayReads();
// How many times this process read a summary day's services orders from every services row of the day
// (a new operation whose services orders the stored ones tell does not).
qint64 wholeDayServicesReads();

// Stores a regenerated order: a new one with an amount takes the next number of the key's counter
// (receipt or expense by W_TYPE, FilialsDir::scNumberingFilialId) at that moment, and only then, so two
// workstations never store one number and an order of amount 0 takes none.
void storeOrder(WarrantInfo& order, const BranchKey& branch, fb::Transaction* transaction);

// The words of the orders for a charge paid ahead that the closing of a contract counted, so that the
// order's smaller sum reads as the cashier took it (the contract layer's table, which the documents
// and reports read too).
using TolvLogic::creditTexts;
// One closing's credit as a summary order's note tells it after the contract's number: the amount that came
// off the order's part ("500.00"), and, where the credit came off other parts too or went back to the client,
// of how much and what is owed back ("500.00 из 540.00 (излишек 40.00 к возврату клиенту)").
QString creditEntry(qint64 creditOff, const DebtSums& parts);
// What a summary order's foundation adds for the credits counted against it: "; зачтена переплата:
// <credits>"; without any, the words that begin such a note.
QString creditNote(const QString& credits);

}  // namespace TolvLogic::cashcalc
