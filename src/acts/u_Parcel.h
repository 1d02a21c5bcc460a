#pragma once
// A parcel of precious-metal pledged items for the state treasury: the parcel record with its number
// and counter, and its item list, copied act by act from the gold items of the acts put into it.
// Putting an act into a parcel sells its contracts to the treasury (state 2, a sale record, no
// put-on-sale record); taking it out puts them on sale again. Everything is written in the parcel's
// transaction, which its owner commits or rolls back.

#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kv_DBRecord.h"
#include "platform/core/DateTime.h"
#include "u_Act.h"

namespace fb {
class Transaction;
}
namespace ui {
class ProgressWindow;
}

namespace TolvLogic {

class AccrualsCacher;
class Commission;
class ParcelSubjGold;

// One parcel (a row of PARCEL) with the item list and the signing commission it owns. Its columns go
// by the positions of parcelFields; a new parcel holds ID -1 until its first save.
class Parcel : public ufb::TDBRecord {
public:
    enum Column { pID = 0, pNUM_PARCEL, pDATE_PARCEL, pNUM_REESTR, pIS_ARHIVE };

    // The acts the user chooses for the parcel (adding: acts that may go in; else: acts it holds),
    // asked in the parcel's transaction. The picker window sits above this unit and installs it.
    using ActPicker = std::function<std::set<int>(int parcelId, bool adding, fb::Transaction* transaction)>;
    // Installs the picker; the one installed before is returned.
    static ActPicker setActPicker(ActPicker picker);

    // The cache (not owned, may be null) goes on to the item list.
    Parcel(AccrualsCacher* cache, fb::Transaction* transaction);
    ~Parcel() override;

    // Id -1: a new parcel with a fresh number and today's date, false. Another id: the stored row,
    // true; false, with nothing loaded, when there is none. The items when asked, and the commission.
    bool load(int parcelId, bool withItems);
    core::Variant getValue(int index) const;
    // ID becomes the key too.
    void setValue(int index, const core::Variant& value);
    ParcelSubjGold* getSubjs() const { return subjs_.get(); }
    Commission* getCommission() const { return commission_.get(); }
    int id() const;

    // A new number from the template with the counter, which advances in the parcel's transaction:
    // read past the settings cache, under the lock of its row, so that two workstations never give
    // one number.
    QString makeNumber();
    // True when no other parcel carries the number.
    bool isNumberUnique(const QString& number);
    // Inserts a new parcel (it gets its id) or updates the stored one.
    void saveRecord();
    // Checks the items, then writes the row, the items (the sales of their contracts), the commission
    // and the sale texts. False when a check failed (its message shown) or, with commit, when the
    // commission has an incomplete member: then nothing is committed. Database errors pass to the
    // caller, who cancels.
    bool save(bool commit);
    // Rolls the transaction back; the counter's cached value goes with it.
    void cancel();

    // The user chooses acts to put in or take out; false when none was chosen.
    bool addActsDlg();
    bool delActsDlg();
    void addActs(const std::set<int>& actIds);
    void delActs(const std::set<int>& actIds);
    void addOneAct(int actId, ui::ProgressWindow* progress);
    void delOneAct(int actId);
    // The sale text of every contract of the parcel's acts names the parcel's number and date.
    void updateSaleDescr4Contracts();

    // Archives or restores the parcel, and its acts and their contracts when the user agrees; in a
    // transaction of its own, committed after the last step.
    static void scSetUnsetArchiv(int parcelId);
    // Deletes a parcel that holds no acts, on the transaction or on one of its own committed after
    // the last step; a parcel with acts raises the message and changes nothing.
    static void scDelete(int parcelId, fb::Transaction* transaction);
    // The numbers of the parcel's acts, joined by ", ".
    static QString scGetActNums(int parcelId, fb::Transaction* transaction);
    static std::set<int> scGetActIds(int parcelId, fb::Transaction* transaction);

private:
    AccrualsCacher* cache_;
    fb::Transaction* transaction_;
    // Declared first: the items go before the commission.
    std::unique_ptr<Commission> commission_;
    std::unique_ptr<ParcelSubjGold> subjs_;
};

// The items of one parcel: the gold items of its acts with the debt figures the acts recorded, where
// they came from (branch, act, warehouses) and their valuation in the parcel. Saving an item records
// the sale of its contract; saving after items were taken out puts their contracts on sale again.
class ParcelSubjGold : public ActSubjsGold {
public:
    // The list of the parcel, with its stored items loaded; ordered by metal, assay and branch when
    // asked.
    static std::unique_ptr<ParcelSubjGold> scCreate(int parcelId, core::DateTime date, AccrualsCacher* cache,
                                                    bool ordered, fb::Transaction* transaction);
    ParcelSubjGold(int parcelId, int subjTypeId, core::DateTime date, AccrualsCacher* cache, bool ordered,
                   fb::Transaction* transaction);
    ~ParcelSubjGold() override;

    // Appends the act's gold items with the act's debt figures.
    void addOneActToParcel(int actId, ui::ProgressWindow* progress);
    // Takes the act's rows out; stored ones count as removed.
    void delActFromParcel(int actId);
    // Every row has an assay of the price directory; else the message, the row left current.
    bool checkProbeIdNotNull();
    // One price per assay; else the warning, whose Yes rewrites names and prices from the directory.
    bool checkProbePrices();
    // Assay names and prices of every row from the price directory; rows whose assay is gone stay.
    void setNewTarifs();

    // Writes every row with the sale of its contract, then handles the removed rows.
    void saveSubjs(Parcel& parcel);
    void saveOneSubj(Parcel& parcel);
    void saveContractPrms(Parcel& parcel);
    // State and closing date written straight into the contract (no cash order); state 3 clears the date.
    void setContractState(int contractId, int state, core::DateTime date);
    void saveDeletedSubjs(Parcel& parcel);
    std::set<int> getSubjsContracts(const std::vector<int>& ids);
    // The sale undone, a new put-on-sale record from the act items, state 3; contracts without a
    // sale record are left alone.
    void returnContractsToSale(const std::set<int>& contracts);
    // The valuations of the contract's rows, hundredths.
    int getContractToSaleSum(int contractId);
    QString buildActSql(int actId) const;

    int parcelId() const { return parcelId_; }

protected:
    void initFields() override;
    void OnCalcFields(data::Dataset& dataSet) override;
    QString buildSql() const override;

private:
    int agentId();

    int parcelId_;
    core::DateTime date_;
    AccrualsCacher* cache_;
    bool ordered_;
};

// The texts of the parcel unit in the interface language (1 Russian, 2 Ukrainian), for the translator.
std::vector<std::pair<QString, QString>> parcelTexts(int language);

}  // namespace TolvLogic
