#pragma once
// The act that hands the pledges of overdue contracts over to a warehouse or to the central office,
// and its item list: each pledged item of a contract put into the act, with the day it goes on sale,
// its valuation in the act and its share of the contract's debt on that day. Saving the list puts
// the contracts on sale, or gives back to open the contracts whose items left the act. The list of
// a precious-metal act values its items by net weight and price per gram instead.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "PenaltyContracts.h"
#include "kv_DBRecord.h"
#include "kv_QueryWrapper.h"
#include "kv_RxMemWrapper.h"
#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "u_Commission.h"
#include "u_DocRecord.h"
#include "u_accruals.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb
namespace ExcelReport {
class ExcelManagerNative;
}

namespace TolvLogic {

class AccrualsCacher;

class ActSubjs;
class Commission;

// One act (a row of ACT) with the item list and the signing commission it owns. Its columns go by
// the positions of actFields; a new act holds ID -1 until its first save.
class Act : public DocRecord {
public:
    enum Column {
        aID = 0,
        aNUM,
        aACT_DATE,
        aID_SUBJTYPE,
        aID_WARE_FROM,
        aID_WARE_TO,
        aIS_BLOCKED,
        aIS_ARHIVE,
        aID_FILIAL,
        aID_PARCEL
    };

    // The cache (not owned, may be null) goes on to the item list; every step runs in the transaction,
    // or in one of its own when it is null.
    Act(AccrualsCacher* cache, fb::Transaction* transaction);
    ~Act() override;

    // Reads the act (-1: a new one, which is not found) and builds its parts; false when there is no row.
    bool load(int actId);
    // The item list and the commission for the record's branch, id, pledge type and date.
    void createParts();
    ActSubjs* getSubjs() const { return subjs_.get(); }
    Commission* getCommission() const { return commission_.get(); }

    // Stores the row, the commission and the items in the act's transaction, committing when asked.
    // With commit, an incomplete commission member (its message shown) stops the save before the items
    // and gives false, with nothing committed; without, the act is saved without the commission's
    // changes. ActSubjs::RevertFailed passes to the caller, nothing committed, and what the save
    // inserted (the row, the commission, the items) counts as new again.
    // A save that fails goes back to where it began in the act's transaction (the dialog's earlier
    // saves stay), its inserted rows new again.
    bool save(bool commit);
    // A new number from the template with the branch's act counter, which is taken for good at once,
    // as the branch's other counters are.
    QString makeNumber();
    // True when no other act carries the number.
    bool isNumberUnique(const QString& number);
    // The act came from another branch (no source warehouse).
    bool isImported() const;
    // ACT_IMPORT.WARE_FROM of the act; null when it has no such row.
    core::Variant getImportWareFrom();

    // Deletes the act in a transaction of its own: an act of this office gives its contracts back to
    // open first; the items, the import row and the commission go with the act.
    // Refused with nothing changed when the act is in a parcel or blocked as stored now (under the lock
    // of its row), whatever the list showed.
    static void scDelete(int actId);
    // Archives or restores the act, and with withContracts its contracts; id -1 does nothing. On the
    // transaction, or on one of its own committed after the last step.
    static void scSetArchive(int actId, bool withContracts, bool archive, fb::Transaction* transaction);
    // True when the act has no source warehouse (it came from another branch). Reads committed data
    // only, outside any open transaction.
    static bool scGetWareFrom(int actId);
    // True when the act has no destination warehouse (it goes to the central office).
    static bool scGetWareTo(int actId);
    static QString scGetNum(int actId, fb::Transaction* transaction);
    // CODE of the act's pledge type.
    static QString scGetSubjTypeCode(int actId, fb::Transaction* transaction);
    // The valuations of the contract's items in acts, hundredths.
    static int scGetContractToSaleSum(int contractId, fb::Transaction* transaction);
    // The sale date of the contract's first act item; the zero date when it has none.
    static core::DateTime scGetContractToSaleDate(int contractId, fb::Transaction* transaction);
    // The calculated-fields handler of the sale documents: NUM is the row's number.
    static void calcRowNumber(data::Dataset& dataSet);

    // ---- printouts ----
    // The item lists of the acts in one workbook, from the template of the first act's pledge type,
    // saved as <name>_SubjList.xlsx in the reports output folder and opened. Nothing for no acts.
    static void scPrintSubjList(const std::set<int>& ids, const QString& name, fb::Transaction* transaction);
    // One block per act, in ascending id order, on the writer's active sheet.
    static void scOutActs(const std::set<int>& ids, ExcelReport::ExcelManagerNative& writer,
                          fb::Transaction* transaction);
    // This act's block: the header lines, the items with their totals, the commission.
    void outAct(ExcelReport::ExcelManagerNative& writer);
    void outSubjs(ExcelReport::ExcelManagerNative& writer);
    // Asks for the commissioner and prints the sale documents of the act, which is not saved; nothing
    // when the act is missing or no commissioner is given.
    static void scPrintDocs(int actId, fb::Transaction* transaction);
    // The sale documents as act_<NUM>_Docs.xlsx, opened; with saveFirst the act is saved (not
    // committed) before.
    void printDocs(const Commissioner& commissioner, bool saveFirst);
    void fillDocs(ExcelReport::ExcelManagerNative& writer, const QString& name, const QString& contract,
                  float payPercent);
    // The items of the sale documents, opened on the act's transaction; a PAY column only with a fee,
    // a VAT column only with a rate. The caller owns it.
    std::unique_ptr<fb::Query> createDocsQuery(float payPercent, float vat);
    // The commissioner dialog, installed by the windows layer; without it no commissioner is given.
    using CommissionerPrompt = std::function<Commissioner()>;
    static CommissionerPrompt setCommissionerPrompt(CommissionerPrompt prompt);

private:
    static void revertContracts(int actId, fb::Transaction* transaction);
    static void scSetContractsArchive(int actId, int archive, fb::Transaction* transaction);

    // Declared first: the items go before the commission.
    std::unique_ptr<Commission> commission_;
    std::unique_ptr<ActSubjs> subjs_;
};

// The value in hundredths of a net weight in grams at a price per gram in hundredths: the weight
// taken to ten-thousandths of a gram, the product cut to four decimals of the unit, then rounded
// half to even to hundredths; all in 64-bit integers.
qint64 goldValuation(qint64 pricePerGram, double weight);

class ActSubjs : public ufb::RxMemWrapper {
public:
    // Raised by saveSubjs after the contracts of removed items could not be given back: the act's
    // transaction is rolled back, the user has seen the message, and the rows this save inserted
    // count as new again.
    class RevertFailed : public core::Exception {
    public:
        using core::Exception::Exception;
    };

    // The list for the act's pledge type (the precious-metal list for the type coded "GOLD"), with
    // its fields defined; the caller owns it.
    static std::unique_ptr<ActSubjs> scCreate(int actId, int subjTypeId, core::DateTime actDate,
                                              AccrualsCacher* cache, fb::Transaction* transaction);

    // Defines no fields: init does. The cache may be null (debts are then computed each time).
    ActSubjs(int actId, int subjTypeId, core::DateTime actDate, AccrualsCacher* cache,
             fb::Transaction* transaction);
    ~ActSubjs() override;

    // Forgets the total edits, then defines the fields and columns.
    void init();
    bool open() override;
    void assignGridEvents() override;

    // The act's stored items, read in the act's transaction.
    void loadFromDB();
    // Appends the items of the contracts, in the order given, each contract's items in their order.
    void addSubjFromContrs(std::vector<int> contractIds);
    // Takes every row of the current row's contract out of the list once the user agrees; its id, or
    // -1 when the user declined.
    int delCurSubjFromList();
    // Stores the rows as the items of the act and records the hand-over in the contracts, all in the
    // act's transaction, which it neither commits nor rolls back (but see RevertFailed).
    void saveSubjs(int actId);

    // The dialog's total edits, written through their "value" property in currency units; not owned,
    // and forgotten when they go.
    void setTotalToSaleEdit(QObject* edit) { toSaleEdit_ = edit; }
    void setTotalDebtEdit(QObject* edit) { debtEdit_ = edit; }
    void setTotalAccrualsEdit(QObject* edit) { accrualsEdit_ = edit; }
    void refreshTotals();
    // Sums over every row in currency units.
    double totalDebt();
    double totalAccruals();
    double totalToSaleSum();

    void setTotalsOn(bool on) { totalsOn_ = on; }
    bool totalsOn() const { return totalsOn_; }
    void clearAddedContracts() { addedContracts_.clear(); }
    // A contract whose items were appended from elsewhere (a parcel's acts) shows as added.
    void noteAddedContract(int contractId) { addedContracts_.insert(contractId); }
    const std::set<int>& addedContracts() const { return addedContracts_; }
    int currentContractId();
    fb::Transaction* getTransaction() const { return transaction_; }
    int actId() const { return actId_; }
    core::DateTime actDate() const { return actDate_; }
    int subjTypeId() const { return subjTypeId_; }
    bool isGold() const { return gold_; }

    // Steps of the operations above.
    void calcSubjDebts();
    void setContractToSaleDate(int contractId, core::DateTime date);
    void recalcAccrualSums();
    void updateToSaleSums();
    void revertRemovedContracts();
    // Makes the rows with these ids unstored again (their inserts were rolled back).
    void forgetIds(const std::set<int>& ids);

    // The change handler of the editable fields.
    virtual void onFieldChange(data::Field& field);
    // The colours of a cell of the bound grid.
    virtual void getCellParams(int row, const grid::Column& column, grid::CellStyle& style);

protected:
    virtual void initFields();
    virtual void saveOneRecord();
    // Before a new item is inserted: its contract's row locked, no act holding the item, the contract
    // still open or on sale with the debt its shares were made on (as this list read it then); else
    // raises, naming the contract.
    void checkNewItem();
    // The rows beside ACT_SUBJ that a list of another kind keeps for the item; none here.
    virtual void saveExtraRecord(bool isNew) {}
    virtual void assignExtraGridEvents() {}
    virtual void OnCalcFields(data::Dataset& dataSet);
    virtual QString buildSql() const;
    virtual void fillFromSubject(int subjectId);
    virtual void setActId(int actId) { actId_ = actId; }

    data::Field& field(const QString& name) { return getDataSet()->fieldByName(name); }
    bool bulk() const { return bulk_; }
    // Walks that rewrite many rows (the parcel's new tariffs) run without the per-row handlers.
    void setBulk(bool on) { bulk_ = on; }
    // A column of the items grid, its caption translated; read-only unless its field is editable.
    grid::Column& addSubjColumn(const QString& fieldName, int width, const char* key,
                                const char16_t* caption);
    // Makes the columns of fields that are not editable read-only.
    void markReadOnlyColumns();

private:
    // The sum of a money field over every row, in hundredths.
    qint64 sumOf(const QString& fieldName);
    void writeTotal(QObject* edit, double total);
    // TOSALE of a contract put on sale by this act, or already on sale: date, agent, counted days.
    void putOnSale(int contractId, bool isNew);
    void updateToSaleRow(int contractId);
    int agentId();
    // NON_CALC_DAYS of the TOSALE rows this list writes.
    int nonCalcDays();
    static AccrualsCacher::DebtCacheData freshDebt(int contractId, core::DateTime date);

    std::set<int> addedContracts_;
    bool bulk_ = false;
    int actId_;
    core::DateTime actDate_;
    int subjTypeId_;
    bool gold_ = false;
    QPointer<QObject> toSaleEdit_;
    QPointer<QObject> debtEdit_;
    QPointer<QObject> accrualsEdit_;
    bool totalsOn_ = false;
    fb::Transaction* transaction_;
    AccrualsCacher* cache_;
    // The working user's agent and the days setting, read once per save.
    std::optional<int> agentId_;
    std::optional<bool> countCalcDays_;
    // The contracts' debts (read past every cache) when this list made their shares, and at the save.
    std::map<AccrualsCacher::DebtCacheIdent, AccrualsCacher::DebtCacheData> debtsMadeOn_;
    std::map<AccrualsCacher::DebtCacheIdent, AccrualsCacher::DebtCacheData> debtsNow_;
};

// The items of a precious-metal act: the assay with its link to the price directory, the pieces,
// the total, gem and net weights and the price per gram, as the act states them and as the contract
// stated them. The valuation is the net weight times the price per gram.
class ActSubjsGold : public ActSubjs {
public:
    using ActSubjs::ActSubjs;
    ~ActSubjsGold() override;

    void onFieldChange(data::Field& field) override;
    void getCellParams(int row, const grid::Column& column, grid::CellStyle& style) override;
    // The assay cell's button: picks the assay from the program-wide precious-metal price list.
    void ehGridEditButtonClick();
    // A key in the assay cell: the assay is typed, no longer the directory's.
    void onGridKeyPress(QChar key);

protected:
    void initFields() override;
    void saveExtraRecord(bool isNew) override;
    void assignExtraGridEvents() override;
    void OnCalcFields(data::Dataset& dataSet) override;
    void fillFromSubject(int subjectId) override;

public:
    // The valuation of the net weight at the price per gram, in hundredths; a negative weight or price,
    // or a valuation past the 32-bit sale price, raises the field's message.
    static qint32 checkedValuation(qint64 pricePerGram, double weight);

private:
    void setValuation();
    // Puts the field's value before a refused change back.
    void restoreField(data::Field& field);
    bool restoring_ = false;
};

// The acts shown in grids: each with its branch number, pledge type, warehouses and parcel number;
// archived acts hidden unless asked for; archived, blocked and imported acts marked by colour.
class Acts : public ufb::QueryWrapper {
public:
    // Open: archive hidden, fields, statement, opened. Not open: every act passes, nothing opened.
    Acts(fb::Transaction* transaction, bool open);
    ~Acts() override;

    void assignGridEvents() override;
    // Fields and columns, statement, open; once per list.
    virtual void reload();
    virtual void calcFields(data::Dataset& dataSet);
    virtual void initFields();
    virtual bool filterRecord(data::Dataset& dataSet);
    virtual void getCellParams(int row, const grid::Column& column, grid::CellStyle& style);

    // The statement, its condition and order, prepared and closed.
    void buildSql();
    // The caller reopens.
    void setShowArchive(bool on) { showArchive_ = on; }
    bool showArchive() const { return showArchive_; }
    // 0 when the list has no rows.
    int getCurrentId();
    std::set<int> getSelectedIds();
    // Clears the current act's block in the list's transaction, which its owner commits, and reopens
    // at the act.
    void unblockCurrent();
    // The acts a parcel may take (free) or holds: precious metal with a destination warehouse.
    void setParcelFilter(int parcelId, bool free);
    static bool scHasSubjs(int actId);

protected:
    bool showArchive_ = true;
};

// The acts of a branch changed in an export period, for the branch exchange: a list of acts handed to
// warehouses, or of acts handed to the central office, where the user may take acts out of the choice
// by a double click.
class Acts4export : public Acts {
public:
    explicit Acts4export(fb::Transaction* transaction);
    ~Acts4export() override;

    static std::unique_ptr<Acts4export> scCreateWareActs(fb::Transaction* transaction);
    static std::unique_ptr<Acts4export> scCreateCentralOfficeActs(fb::Transaction* transaction);

    void assignGridEvents() override;
    void calcFields(data::Dataset& dataSet) override;
    void initFields() override;
    void getCellParams(int row, const grid::Column& column, grid::CellStyle& style) override;

    void setCentralOffice(bool on) { centralOffice_ = on; }
    bool centralOffice() const { return centralOffice_; }
    void filterWarehouses();
    void filterCentralOffice();
    // Every act listed now is chosen.
    void chooseAll();
    // The acts of the branch changed from the first day to the last (whole days), neither imported nor
    // blocked; earlier conditions stay. The choice keeps only the acts still listed, in their order.
    void setPeriodFilter(int branchId, core::DateTime first, core::DateTime last);
    // Takes the current central-office act out of the choice or puts it back at its end.
    void gridDblClick();
    const std::vector<int>& chosenIds() const { return chosenIds_; }
    // Before the export: with acts chosen, asks whether they may go to the central office, naming
    // them (they can no longer be edited afterwards); true when confirmed or when none is chosen.
    bool checkGivenActs() const;

private:
    std::vector<int> chosenIds_;
    bool centralOffice_ = false;
};

// The contracts whose pledged items may go into an act: those of one branch, pledge type and warehouse
// that are past their grace days or already on sale, with no deferral running at the act date and in
// no act yet, each with its debts at the act date. It reads through a transaction of its own, so it
// sees committed data only; the act dialog hides the contracts it has taken in the list itself.
class ActContracts : public TPenaltyContracts {
public:
    // The cache (not owned, may be null) serves the debts; a transaction switches the base's
    // current-debt column on, and is not read through.
    ActContracts(AccrualsCacher* cache, fb::Transaction* transaction);
    ~ActContracts() override;

    bool open() override;
    // Stores the parameters and rebuilds the conditions; the list is not reopened.
    void setParams(int branchId, int subjTypeId, int wareId, core::DateTime actDate);
    // Reopens the list; with a cache every row's debt is computed first, once, under a progress window.
    void initalOpen();
    // The caller reopens.
    void setShowArchive(bool on) { showArchive_ = on; }
    bool showArchive() const { return showArchive_; }
    // Hide the contracts from now on and reopen.
    void hideCurrent();
    void hideContracts(std::vector<int> ids);
    // Takes one occurrence of the id out of the hidden ones; the next opening offers it again.
    void unhideContract(int id);
    const std::vector<int>& hiddenIds() const { return hiddenIds_; }
    // The ids of the rows selected in the bound grid, else the current row's, ascending and once each;
    // empty on an empty list.
    std::vector<int> getSelectedIds();
    // 0 when the list has no rows.
    int currentContractId();
    // Forgets the bound grid when it is that one (the picker's grid goes before the list).
    void releaseGridEh(const grid::GridView* grid) {
        if (gridEh_ == grid) gridEh_ = nullptr;
    }
    core::DateTime actDate() const { return actDate_; }
    AccrualsCacher* cache() const { return cache_; }

    void OnCalcFields(data::Dataset& dataset) override;
    QString getExtraSelectFields() const override;
    virtual bool filterRecord(data::Dataset& dataset);

    // Above this many contracts in the warehouse the statement finds them by its conditions alone.
    static constexpr int kMaxCandidateKeys = 20 * kMaxKeyList;

protected:
    void addFields();
    void applyParams();
    QString candidatesCondition() const;

private:
    int branchId_ = 0;
    int subjTypeId_ = 0;
    int wareId_ = 0;
    core::DateTime actDate_;
    std::vector<int> hiddenIds_;
    AccrualsCacher* cache_;
    bool showArchive_ = false;
};

// The debtor list's texts in the interface language (1 Russian, 2 Ukrainian).
std::vector<std::pair<QString, QString>> actContractsTexts(int language);

// The texts of the act units in the interface language (1 Russian, 2 Ukrainian), for the translator.
std::vector<std::pair<QString, QString>> actsTexts(int language);
// The act units' table of texts: actTable("key") in the interface language.
extern const kvtr::Texts actTable;

}  // namespace TolvLogic
