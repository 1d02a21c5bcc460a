#pragma once
// The branch exchange engine: an exchange line of a branch becomes a row of the head office with a new
// key from the office's generators, its children re-linked through the old-to-new key map, its
// directory ids translated through the correspondence, and the office rows that pointed at an earlier
// copy of it moved to the new one. The parts say which tables travel together and how.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kv_DBRecord.h"
#include "kv_GridPickupList.h"
#include "kv_QueryWrapper.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

namespace fb {
class Transaction;
}

namespace ExportImport {

// Raised after the error box for a line of a table the part does not carry: the user has been told,
// and the import must stop whole.
class ImportStopped : public core::Exception {
public:
    using core::Exception::Exception;
};

// The registry of the tables one part carries, the old-to-new key map of one import, and the import
// of one exchange line. Every statement runs on the transaction given, which the caller owns.
class ExportImportManager {
public:
    // A column of another table that holds this table's key and follows a re-imported row.
    struct RefreshInfo {
        RefreshInfo(QString table, QString field) : table(std::move(table)), field(std::move(field)) {}
        QString table;
        QString field;
    };

    struct TableInfo {
        QString keyField;
        QString generator;
        QString parentField;
        QString parentTable;
        QString fieldList;
        std::set<QString> children;
        QString periodDateField;
        QString nativeIdField;
        std::vector<RefreshInfo> refreshes;
        // The columns a line of the table may carry: the exchanged ones with the key, the parent link
        // and the native id, upper-cased; the export writes exactly these.
        std::set<QString> lineColumns() const;
    };
    using Tables = std::map<QString, TableInfo>;
    // The line's table entry of the registry: its name with its registration.
    using TableEntry = Tables::value_type;
    using KeyMap = std::map<QString, QString>;

    explicit ExportImportManager(fb::Transaction* transaction);
    virtual ~ExportImportManager();
    ExportImportManager(const ExportImportManager&) = delete;
    ExportImportManager& operator=(const ExportImportManager&) = delete;

    // The key of the office row an earlier import made of the same branch row, or -1. Called after the
    // line's new key and parent link are set and before the row is stored, so it may still change it.
    virtual int findPrevExportKey(const TableEntry& entry, ufb::TDBRecord& record);
    // Stores one exchange line as a new row; a new key of the main table is appended to newMainKeys.
    virtual void importFromStrings(const QString& line, std::vector<int>& newMainKeys);

    fb::Transaction* getTransaction() const { return transaction; }
    const QString& getMainTable() const { return mainTable; }
    const Tables& getTables() const { return tables; }
    const KeyMap& getKeyMap() const { return keyMap; }

    // Registers (or registers again) a table, parents before children; refreshes need a native id.
    void addTableInfo(const QString& table, const QString& keyField, const QString& generator,
                      const QString& parentField, const QString& parentTable, const QString& fieldList,
                      const QString& periodDateField = QString(), const QString& nativeIdField = QString(),
                      const std::vector<RefreshInfo>* refreshes = nullptr);

    // The key map's entries are the table name followed by the old key, e.g. PENALTY_CONTRACTS123.
    static void scAddO2NKeyPair(KeyMap& map, const QString& oldKey, const QString& newKey);
    static QString scGetNewKey(const KeyMap& map, const QString& oldKey);
    void addO2NKeyPair(const QString& oldKey, const QString& newKey) {
        scAddO2NKeyPair(keyMap, oldKey, newKey);
    }
    QString getNewKey(const QString& oldKey) const { return scGetNewKey(keyMap, oldKey); }

protected:
    // The steps of the import of one line, for the parts that change one of them.
    // The line parsed on the manager's transaction, the table name upper-cased.
    ufb::TDBRecord readLine(const QString& line) const;
    // The table's entry; a table not registered shows the error box and raises ImportStopped. A column
    // outside the registration's set is refused.
    const TableEntry& entryOf(const ufb::TDBRecord& record) const;
    // A key from the generator, the pair of the line's own key, the new main key for the caller.
    void assignNewKey(const TableEntry& entry, ufb::TDBRecord& record, std::vector<int>& newMainKeys);
    // The parent link becomes the parent's new key.
    void relinkParent(const TableEntry& entry, ufb::TDBRecord& record) const;
    // Asks for the earlier copy, inserts the row and moves the refresh columns from the copy to it.
    void storeRow(const TableEntry& entry, ufb::TDBRecord& record);

    core::DateTime exportStart;
    core::DateTime exportEnd;
    QString mainTable;
    QStringList exportList;
    KeyMap keyMap;
    Tables tables;
    fb::Transaction* transaction;
};

// A manager that knows the office's branch whose data it imports.
class FilialedEIManager : public ExportImportManager {
public:
    // The kind of a part; the exchange history keeps it as the kind of a document.
    enum MgrType : quint8 {
        mtCONTRACT = 0,
        mtWARRANT = 1,
        mtREGISTER = 2,
        mtACT = 3,
        mtCORRESP = 4,
        mtEXCHANGE = 5,
    };

    explicit FilialedEIManager(fb::Transaction* transaction);

    virtual quint8 getMgrType() const = 0;
    // The document kind the exchange history shows for a part's type code; another code raises.
    static QString scEIMgrType2descr(int type);

    // Set by the importer before the first line.
    void setFilial(int id, const QString& number, const QString& name);
    // Each raises its "Не задан..." error while the importer has not set it.
    int idFilial() const;
    QString numberFilial() const;
    QString nameFilial() const;

    // What became of one document of a section: its key in the office and the text the review shows.
    struct DocumentStatus {
        int key;
        QString status;
        bool operator==(const DocumentStatus&) const = default;
    };
    using DocumentStatuses = std::vector<DocumentStatus>;
    // The check after a section's lines: keeps one copy of each re-imported document, the new one,
    // deleting the earlier copy by its key (its children go with it), and says for each document
    // whether it was added or updated. A new copy the user declines is deleted and leaves newMainKeys.
    // It runs before importFromList: until then the new rows carry no branch, which tells them from
    // the branch's earlier copies, and the numbers unique per branch never meet twice.
    virtual DocumentStatuses testUnique(std::vector<int>& newMainKeys);
    // The step after the check: stamps the branch on the section's documents and links what the
    // branch sent by its own ids to the branch's rows at the office.
    virtual void importFromList(const std::vector<int>& newMainKeys);
    // Both, in their order: what the importer runs after each section.
    DocumentStatuses afterSection(std::vector<int>& newMainKeys);

protected:
    // How the earlier copy of a document is found and what the review calls a document.
    struct CopyRule {
        QString table;
        QString keyField;
        QString branchField;
        // The column an earlier copy shares with the new one: the native id, or the day of a rate.
        QString matchField;
        // An extra condition on the earlier copy (alias E), or empty.
        QString condition;
        QString added;
        QString updated;
        // The text raised when a document just imported cannot be read.
        QString missing;
    };
    virtual CopyRule copyRule() const;
    // Each new key with the keys of its earlier copies in the branch.
    std::map<int, std::vector<int>> earlierCopies(const CopyRule& rule, const std::vector<int>& keys) const;
    // Runs the statement, which ends in a column to match, once per chunk of the keys: at most the
    // engine's limit of keys in one "in" list. The rows it touched.
    qint64 runForKeys(const QString& statement, const std::vector<int>& keys) const;
    // Sets the branch column of the rows; each key must name a row, or the rule's text is raised.
    void stampBranch(const CopyRule& rule, const std::vector<int>& keys) const;
    // What goes with an earlier copy beyond the schema's cascades; nothing by default.
    virtual void deleteDependants(const std::vector<int>& keys);

    int filialId = -1;
    QString filialNumber;
    QString filialName;
};

// A branch directory row: table name and the row's id in the branch.
struct DirFilialSnapShoot {
    QString table;
    int id = 0;
    bool operator<(const DirFilialSnapShoot& other) const;
    bool operator==(const DirFilialSnapShoot& other) const = default;
};

class Correspondentor;

// A contract with everything that hangs on it. Services go to their contract or operation by the
// event of the service; a contract, operation or item imported before is found by its native id.
class ExportImportContracts : public FilialedEIManager {
public:
    explicit ExportImportContracts(fb::Transaction* transaction);
    quint8 getMgrType() const override { return mtCONTRACT; }
    int findPrevExportKey(const TableEntry& entry, ufb::TDBRecord& record) override;
    void importFromStrings(const QString& line, std::vector<int>& newMainKeys) override;
    // The service's office id through the correspondence, and its ID_OBJ re-linked to the contract
    // (events 0 and 3) or the operation (events 1, 2 and 4, the closing operation for 4).
    void funForServices(const TableEntry& entry, ufb::TDBRecord& record);

    void setCorrespondentor(Correspondentor* correspondentor) { corresp = correspondentor; }

protected:
    CopyRule copyRule() const override;

private:
    Correspondentor* corresp = nullptr;  // not owned
    // The office services' events, read once per import: every service line asks.
    std::map<int, int> serviceEvents;
};

// The cash orders of the cash book, without their links.
class ExportImportCashBook : public FilialedEIManager {
public:
    explicit ExportImportCashBook(fb::Transaction* transaction);
    quint8 getMgrType() const override { return mtWARRANT; }

protected:
    CopyRule copyRule() const override;
};

// Registers with their cash orders.
class ExportImportRegisters : public FilialedEIManager {
public:
    explicit ExportImportRegisters(fb::Transaction* transaction);
    quint8 getMgrType() const override { return mtREGISTER; }
    // Its orders follow the branch's contracts and operations by their native ids.
    void importFromList(const std::vector<int>& newMainKeys) override;

protected:
    CopyRule copyRule() const override;
    void deleteDependants(const std::vector<int>& keys) override;
};

// Acts with their items, gold details and commissions; the assay of a gold item is translated through
// the correspondence.
class ExportImportActs : public FilialedEIManager {
public:
    explicit ExportImportActs(fb::Transaction* transaction);
    quint8 getMgrType() const override { return mtACT; }
    int findPrevExportKey(const TableEntry& entry, ufb::TDBRecord& record) override;
    // The questions before anything is written: for each act of the section's lines that the branch
    // sent before, its earlier copies at the office are read on the given transaction (which only
    // reads) and the user is asked whether the new copy replaces them. The answers wait for testUnique.
    void askReplacements(const QStringList& lines, fb::Transaction* reading);
    // An act imported before is replaced only when the user agreed beforehand; else the new copy goes.
    // An earlier copy that is not the one the user was asked about (another workstation imported or
    // deleted the act since) stops the import whole.
    DocumentStatuses testUnique(std::vector<int>& newMainKeys) override;
    // Its items follow the branch's contracts and pledged items by their native ids.
    void importFromList(const std::vector<int>& newMainKeys) override;

    void setCorrespondentor(Correspondentor* correspondentor) { corresp = correspondentor; }

protected:
    CopyRule copyRule() const override;
    void deleteDependants(const std::vector<int>& keys) override;

private:
    // What the user was asked about an act the branch sent again, by the act's id at the branch.
    struct ReplaceAnswer {
        std::vector<int> earlier;  // the office's copies, ascending
        bool replace = false;
    };
    // The office's copies of the branch's act, ascending.
    std::vector<int> copiesOf(int nativeId, fb::Transaction* on) const;

    Correspondentor* corresp = nullptr;  // not owned
    std::map<int, ReplaceAnswer> answers;
};

// The branch's US-dollar rates.
class ExportImportExchange : public FilialedEIManager {
public:
    explicit ExportImportExchange(fb::Transaction* transaction);
    quint8 getMgrType() const override { return mtEXCHANGE; }

protected:
    // A rate replaces the branch's rate of the same day.
    CopyRule copyRule() const override;
};

// The directory correspondence of one branch (DIR_CORRESP): which office row stands for each row of
// the branch's precious-metal kinds, assays and services. Its import records the branch's rows;
// nothing is inserted into the directories themselves.
class Correspondentor : public FilialedEIManager, public ufb::UpdQueryWrapper {
public:
    struct CorrespTableInfo {
        QString description;
        QString idField;
        QString nameField;
    };

    explicit Correspondentor(fb::Transaction* transaction);

    // Both bases work on the same transaction.
    using FilialedEIManager::getTransaction;
    quint8 getMgrType() const override { return mtCORRESP; }
    // Remembers the branch row's name and adds its correspondence row the first time it arrives.
    void importFromStrings(const QString& line, std::vector<int>& newMainKeys) override;

    // The office id of the branch row: -1 without a correspondence row, 0 while it is not matched (no
    // office id yet, or the match cleared). With mustBeMatched anything but a matched office id
    // raises, naming the directory and the branch's row.
    int getOfficeId(const DirFilialSnapShoot& snapshot, bool mustBeMatched = false) const;
    void addCorrespRow(const DirFilialSnapShoot& snapshot);
    void setOfficeId(const QString& table, int idInFilial, int idInOffice);
    // Whether every correspondence row of the branch and table is matched; an empty table name means
    // the table of the prepared grid.
    bool isAllHaveCorresp(const QString& table) const;

    // The matching grid's side. The dataset holds the branch's DIR_CORRESP rows of one table with the
    // office row's name joined as NAME_IN_OFFICE and the branch's name calculated as NAME_FROM_FILIAL;
    // the grid's column 1 picks NAME_IN_OFFICE from the office rows still free. Prepares the dataset
    // and its pick list; the table becomes the one isAllHaveCorresp("") asks about.
    void initDataSet(const QString& table);
    bool open() override;
    ufb::PickupList* getPickupList() override { return pickupList.get(); }
    // Describes the office column's pick list (the free office rows by name, an empty entry first) and
    // rebuilds the parallel list of their ids (0 first); with fillNow the bound grid's list is filled.
    void fillOfficePickList(ufb::PickupList* pickups, const QString& table, bool fillNow);
    // The list keeps the order of its rows: a title click does not sort it.
    void gridTitleClick(int) override {}
    void gridEhTitleClick(int) override {}
    void calcFields(data::Dataset& dataSet);
    // The rows come from the import alone: the grid only updates them, and its titles do not sort.
    void assignGridEvents() override;
    // The grid's dialog is gone: the list reaches it no more.
    void releaseGrids() {
        grid_ = nullptr;
        gridEh_ = nullptr;
    }
    // The NAME_IN_OFFICE field changed: the chosen entry's office id is stored in the row.
    void nameInOfficeChange(data::Field& field);
    const std::vector<int>& getFreeOfficeIds() const { return freeOfficeIds; }
    const std::map<QString, CorrespTableInfo>& getCorrespTables() const { return correspTables; }
    const std::map<DirFilialSnapShoot, QString>& getFilialNames() const { return filialNames; }
    const QStringList& getTopTables() const { return topTables; }

private:
    void addCorrespTable(const QString& table, const QString& description, const QString& idField,
                         const QString& nameField);
    // The name of the prepared table's office row; empty for none.
    QString officeName(int officeId) const;

    std::map<QString, CorrespTableInfo> correspTables;
    std::map<DirFilialSnapShoot, QString> filialNames;
    QStringList topTables;
    // The table whose rows the grid shows; none until the grid's dataset is prepared.
    QString preparedTable;
    std::unique_ptr<ufb::PickupList> pickupList;
    // Entry k is the office id of entry k of the office column's pick list.
    std::vector<int> freeOfficeIds;
    // The pick-list entry the user chose last, so that two office rows named alike stay apart.
    int chosenEntry = -1;
    // The office ids read or set during this import: every service and gold item line asks, and only
    // this part changes the branch's correspondence rows while it runs.
    mutable std::map<DirFilialSnapShoot, int> officeIds;
};

// Every part with the tables it registers and the columns their lines may carry, for the schema's own
// check (the parts do nothing with the transaction while they are built).
struct LineColumns {
    QString part;
    QString table;
    std::set<QString> columns;
};
std::vector<LineColumns> exchangeLineColumns(fb::Transaction* transaction);

// The unit's texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the translator.
std::vector<std::pair<QString, QString>> exportImportTexts(int language);
// The document kinds' texts in the language, as above.
std::vector<std::pair<QString, QString>> exchangeKindTexts(int language);

}  // namespace ExportImport
