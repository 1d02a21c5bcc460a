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
#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "u_Act.h"
#include "u_DocRecord.h"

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
class Parcel : public DocRecord {
public:
    enum Column { pID = 0, pNUM_PARCEL, pDATE_PARCEL, pNUM_REESTR, pIS_ARHIVE };

    // The acts the user chooses for the parcel (adding: acts that may go in; else: acts it holds),
    // asked in the parcel's transaction. The picker window sits above this unit and installs it.
    using ActPicker = std::function<std::set<int>(int parcelId, bool adding, fb::Transaction* transaction)>;
    // Installs the picker; the one installed before is returned.
    static ActPicker setActPicker(ActPicker picker);
    // Where the labels go: the reports' parcel labels unless another printer is installed (the one
    // installed before is returned; an empty one puts the reports back).
    using LabelPrinter =
        std::function<void(int parcelId, fb::Transaction* transaction, std::vector<int> itemIds)>;
    static LabelPrinter setLabelPrinter(LabelPrinter printer);

    // The cache (not owned, may be null) goes on to the item list.
    Parcel(AccrualsCacher* cache, fb::Transaction* transaction);
    ~Parcel() override;

    // Id -1: a new parcel with a fresh number and today's date, false. Another id: the stored row,
    // true; false, with nothing loaded, when there is none. The items when asked, and the commission.
    bool load(int parcelId, bool withItems);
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

    // Writes the parcel without committing, then prints the labels of the items selected in the item
    // grid, or of the current item when none is selected; nothing on an empty item list.
    void printLabels();
    // The labels of the listed items of the parcel, of all its items when none is listed, read in the
    // transaction.
    static void scPrintLabels(int parcelId, fb::Transaction* transaction, const std::vector<int>& itemIds);

    // Archives or restores the parcel, and its acts and their contracts when the user agrees; in a
    // transaction of its own, committed after the last step.
    static void scSetUnsetArchiv(int parcelId);
    // Deletes a parcel that holds no acts, on the transaction or on one of its own committed after
    // the last step; a parcel with acts raises the message and changes nothing.
    static void scDelete(int parcelId, fb::Transaction* transaction);
    // The numbers of the parcel's acts, joined by ", ".
    static QString scGetActNums(int parcelId, fb::Transaction* transaction);
    static std::set<int> scGetActIds(int parcelId, fb::Transaction* transaction);
    // Numbers the packets of the parcel's items: one assay a packet, at most DEFAULTS /
    // parcelPacketPieceCount pieces unless one item alone holds more. On the transaction, or on one of
    // its own committed after the last step and rolled back on any failure.
    static void scSplitIntoPackets(int parcelId, fb::Transaction* transaction);

    // The document package of the parcel: its packets numbered and committed first, then every sheet
    // of the package template filled, saved under the parcel's number and opened. An empty parcel
    // gets a warning and no file.
    static void scPrintDocs(int parcelId, fb::Transaction* transaction);
    // The template's sheet names with their captions in the interface language, in package order.
    using DocSheets = std::vector<std::pair<QString, QString>>;
    // False for a name not in the table; else the progress steps, the sheet (the writer raises when the
    // workbook has none) becomes the active one and takes its caption as its name.
    static bool selectDocSheet(ExcelReport::ExcelManagerNative& writer, const DocSheets& sheets,
                               ui::ProgressWindow& progress, const QString& name);
    // The company's requisites and the parcel's number and date at the labels the active sheet holds.
    static void outRequisites(const Parcel& parcel, ExcelReport::ExcelManagerNative& writer,
                              fb::Transaction* transaction);

private:
    // Moves the act's parcel link by the statement (:ID the act, :PARCEL this parcel); an act the
    // statement no longer finds as the picker showed it, or one another transaction holds, raises.
    void takeActRow(const QString& sql, int actId, fb::Transaction* transaction);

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

// The parcels of the office for the parcel list window: number, date and the numbers of their acts;
// archived parcels hidden unless asked for, tinted when shown.
class Parcels : public ufb::QueryWrapper {
public:
    // Fields, columns and statement; not opened (the window opens it).
    explicit Parcels(fb::Transaction* transaction);
    ~Parcels() override;

    void assignGridEvents() override;
    void gridEhTitleClick(int column) override;
    virtual void OnCalcFields(data::Dataset& dataSet);
    virtual void getCellParams(int row, const grid::Column& column, grid::CellStyle& style);

    // Takes effect at the next open; showing the archive drops every extra filter.
    void showArchive(bool on);
    // 0 when the list has no rows.
    int getCurrentId();

private:
    void initFields();
};

// The items of one packet of a parcel, numbered on from the items of the packets before it. It reads
// through the program's shared transaction, so it sees the packet numbers once the split committed.
class ParcelPacket : public ufb::QueryWrapper {
public:
    ParcelPacket(int parcelId, int packNum, int rowOffset);
    ~ParcelPacket() override;

    int getPackNum() const { return packNum_; }
    void calcFields(data::Dataset& dataSet);
    virtual void initFields();

private:
    int parcelId_;
    int packNum_;
    int rowOffset_;
};

// The parcel's metal summed by assay and price per gram, each weight and value rounded to hundredths
// before it is summed.
class ParcelSumProbe : public ufb::QueryWrapper {
public:
    ParcelSumProbe(int parcelId, fb::Transaction* transaction);
    ~ParcelSumProbe() override;

    virtual void initFields();
    // The rows at the label "PROBE" of the active sheet.
    void outToSheet(ExcelReport::ExcelManagerNative& writer);

private:
    int parcelId_;
};

// The packet summary of a parcel with the parcel's totals; it owns the packets (one per summary row)
// and the sums by assay, which its open fills.
class ParcelPacketList : public ufb::QueryWrapper {
public:
    struct SumInfo {
        int packRows = 0;
        int itemRows = 0;
        int quantity = 0;
        double weightClear = 0;
        double weightGem = 0;
        double weightAll = 0;
        double summa = 0;
        QString summaText;
        double nds = 0;
        double summaSNds = 0;
        QString summaSNdsText;
    };

    ParcelPacketList(int parcelId, fb::Transaction* transaction);
    ~ParcelPacketList() override;

    // The summary, then its totals, the packets and the sums by assay; whether the summary is open.
    // Opened once: the packets of an earlier open stay.
    bool open() override;
    virtual void initFields();

    SumInfo getSumInfo() const { return sumInfo_; }
    const std::vector<std::unique_ptr<ParcelPacket>>& packets() const { return packets_; }
    ParcelSumProbe& sumProbe() { return sumProbe_; }

    // The sheets of the document package, each on the writer's active sheet.
    void fillRegister(ExcelReport::ExcelManagerNative& writer);
    void fillDescrDraft(ExcelReport::ExcelManagerNative& writer);
    void fillDescrOfficial(ExcelReport::ExcelManagerNative& writer);
    void fillPacketSummary(ExcelReport::ExcelManagerNative& writer);
    void fillStickers(ExcelReport::ExcelManagerNative& writer);
    void fillReestrVlogeniya(ExcelReport::ExcelManagerNative& writer);
    void fillReestrSend(ExcelReport::ExcelManagerNative& writer, const Parcel& parcel);
    void fillBill(ExcelReport::ExcelManagerNative& writer);
    void fillInvoice(ExcelReport::ExcelManagerNative& writer);

private:
    void calcTotals();
    void buildPackets();

    int parcelId_;
    SumInfo sumInfo_;
    std::vector<std::unique_ptr<ParcelPacket>> packets_;
    ParcelSumProbe sumProbe_;
};

// The texts of the parcel unit in the interface language (1 Russian, 2 Ukrainian), for the translator.
std::vector<std::pair<QString, QString>> parcelTexts(int language);
// The parcel units' table of texts: parcelTable("key") in the interface language.
extern const kvtr::Texts parcelTable;

}  // namespace TolvLogic
