#pragma once
// The branches of the office (DIR_FILIAL): the record of one branch with its number counters, and the
// lookups by branch id that the whole program asks.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "kv_DBRecord.h"
#include "kv_QueryWrapper.h"
#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

namespace TolvLogic {

// A branch, or none: the one spelling of "no branch" from a contract's FILIAL_ID to a statement's
// condition. A contract of no branch (an import's rows before it stamps theirs, an early release's
// contracts) has a cash day of its own, kept apart from every branch number, whose orders and registers
// are stored with ID_FILIAL NULL: the cash book's "no branch" (its filter's key 0).
class BranchKey {
public:
    BranchKey() = default;
    explicit BranchKey(int id) : id_(id) {}
    // A FILIAL_ID as read: NULL is none.
    static BranchKey of(const core::Variant& value) {
        return value.isEmpty() ? BranchKey() : BranchKey(value.toInt());
    }
    // A branch as the cash book's filter and the windows it opens hold it: key 0 is no branch.
    static BranchKey ofCashBookKey(int key) { return key == 0 ? BranchKey() : BranchKey(key); }
    bool none() const { return !id_.has_value(); }
    // The branch's id; raises for none.
    int id() const;
    // The key as a statement's parameter or a column's value: NULL for none.
    core::Variant param() const { return id_ ? core::Variant(*id_) : core::Variant::null(); }
    // The condition selecting this key's rows by the column, the only spelling of no branch in a
    // statement: "<column> = <literal>", or "<column> is null". With a parameter, bound to param():
    // "<column> = :<parameter>", or "<column> is not distinct from :<parameter>". Either reads the
    // indices that hold the column as the branch's does.
    QString condition(const QString& column, const QString& parameter = QString()) const;
    // The record's key field of the column selects this key's rows (none: the column is null); a row
    // the record inserts then carries the key.
    void keyIn(ufb::TDBRecord& record, const QString& column) const;
    bool operator==(const BranchKey&) const = default;

private:
    std::optional<int> id_;
};

// Positions of the branch record's columns (getField, setField).
extern const char* const dirFilialFields[12];

// One DIR_FILIAL row, read when it is made. Without a transaction each statement runs in a
// transaction of its own on the program database.
class FilialInfo : public ufb::TDBRecord {
public:
    enum Column {
        fID = 0,
        fNUMBER,
        fNAME,
        fIS_IMPORT,
        fIS_CURENT,
        fORDER_NUM_AUTOINC,
        fWNT_RECEIPT_NUM_AUTOINC,
        fWNT_EXPENSE_NUM_AUTOINC,
        fREG_RECEIPT_NUM_AUTOINC,
        fREG_EXPENSE_NUM_AUTOINC,
        fGUID,
        fACT_AUTOINC
    };

    // Raises "FilialInfo::FilialInfo() - <text> id = <id>" when the branch has no row.
    explicit FilialInfo(int id, fb::Transaction* transaction = nullptr);

    // A column the row does not carry raises the record's missing-field error.
    core::Variant getField(int index) const;
    // ID becomes the record's key; any other column is a plain value, stored by Update.
    void setField(int index, const core::Variant& value);
    // "NUMBER - NAME", the way every list shows a branch.
    QString getNumberName() const;
    // The words for a counter column of the row that holds the value at its top, which gives no next number
    // (who mends it and where); nothing while the counter has room.
    std::optional<QString> counterAtTop(int counterIndex) const;

    // Takes the number a counter column of the branch holds (each counter holds the next number to
    // give) and advances that column alone, in one statement of a short transaction of its own that
    // commits at once: workstations taking numbers at the same time get distinct ones, an advance of
    // another counter of the row is never overwritten, and a number taken stays used up even when the
    // caller's own work rolls back. With restart the number given is 1 and the counter holds 2 (the
    // yearly, monthly or daily restart of contract numbers). Raises the record's missing-branch error
    // for a branch without a row. The program database when none is given.
    static int scTakeNumber(int filialId, int counterIndex, bool restart = false,
                            fb::Database* database = nullptr);

    // Takes a contract number of the branch for a contract of the date, as scTakeNumber takes one from
    // ORDER_NUM_AUTOINC, with the restart decided in the same statement: under the rule (0 never, 1 a new
    // year, 2 a new month, 3 a new day) the number given is 1 when the date falls in another period than
    // the number taken last (scGetLastNumberDate), and the date is kept as the last. Of workstations
    // taking the first numbers of a new period at once, only one restarts. Another rule raises.
    static int scTakeContractNumber(int filialId, int restartRule, core::DateTime date,
                                    fb::Database* database = nullptr);
    // The contract date the branch's last contract number was taken for (ORDER_NUM_DATE); before any
    // was, the date of its last contract (scGetLastContractDate); the zero date when neither is known.
    static core::DateTime scGetLastNumberDate(const FilialInfo& filial);

    // CONTRACT_DATE of the branch's contract with the highest CONTRACT_ID, read in the record's
    // transaction; the zero date when the branch has none.
    static core::DateTime scGetLastContractDate(const FilialInfo& filial);
};

// The branch directory: the editable list of branches by number with the import filter, the entries of
// the main window's "Текущий филиал" menu and the choice of the current branch from it, and the lookups
// by branch id, each on the given transaction or, without one, in a transaction of its own.
// Edits are cached and written by applying them on the list's transaction; making a branch current
// and deleting one write on that transaction at once. Whoever owns the transaction commits them all.
class FilialsDir : public ufb::UpdQueryWrapper {
public:
    // One item of the branch menu: number " - " name, the branch id, checked for the current branch.
    struct MenuEntry {
        QString caption;
        int id = 0;
        bool checked = false;
    };

    // The list is built, not opened.
    explicit FilialsDir(fb::Database* database = nullptr);
    explicit FilialsDir(fb::Transaction* transaction);

    // 0 all branches, 1 own branches only, 2 imported ones only. An open list is reopened at once.
    void setImportFilter(int filter);
    int importFilter() const { return importFilter_; }
    // Applies the filter, opens and fetches every row; with filter 1 stands on the current branch.
    bool open() override;
    // The base's grid hooks; a bound plain grid asks no delete question of its own, the list asks its
    // own before a delete.
    void assignGridEvents() override;

    // The entries of the branch menu in the list's order; opens the list when it is closed and leaves
    // its current row where it was.
    std::vector<MenuEntry> fillMenu();
    // Makes the branch current (one committed transaction), reopens the list on the row it stood on,
    // and answers the refilled menu.
    std::vector<MenuEntry> menuItemClick(int filialId);

    // The branch marked current when exactly one is; otherwise 0, or "Текущий филиал не задан" when
    // mustExist is set.
    static int scGetCurentFilialId(bool mustExist = false);
    // NAME, or a single blank for an unknown branch.
    static QString scGetFilialName(int filialId, fb::Transaction* transaction = nullptr);
    // NUMBER, or -1 for an unknown branch.
    static int scGetFilialNumber(int filialId, fb::Transaction* transaction = nullptr);
    // IS_IMPORT; an unknown branch counts as imported, so nothing is regenerated for it.
    static bool scIsFilialImported(int filialId, fb::Transaction* transaction = nullptr);
    // The same for a key; no branch is no import's: its cash is kept like a branch's.
    static bool scIsFilialImported(const BranchKey& branch, fb::Transaction* transaction = nullptr);
    // The branch row whose counters number the key's cash orders and registers: the branch's own, and
    // for no branch, which has no row, the current branch's (0 without exactly one, whose row is missing).
    static int scNumberingFilialId(const BranchKey& branch);
    // The branch whose dollar rates index a contract of the branch (0: a contract of no branch): its own;
    // a contract of no branch keeps no rates and reads those of the current branch, the one the program
    // works in, as the debt frame offers them. Without exactly one current branch there is none: raises.
    static int scRateFilialId(int contractFilialId);

private:
    void build();
    // New rows: number 1, both flags 0, every counter 1 (the key comes from the generator).
    void setDefaults();
    // The import flag of a branch may change only while it has no contract.
    void setImportText(data::Field& field, const QString& text);
    // Ticking the current branch writes the row and clears the flag of every other branch.
    void setCurrentText(data::Field& field, const QString& text);
    // The questions and refusals before a delete, then the branch's cash documents and exchange history.
    void beforeDelete();

    int importFilter_ = 0;
    // IS_IMPORT of the row the list last moved to: the value a refused change returns to.
    bool importFlag_ = false;
};

// The texts of the branch list's messages in the language (1 Russian, 2 Ukrainian), for the translator.
std::vector<std::pair<QString, QString>> filialsTexts(int language);
// The branch unit's table of texts by whole key: filialTable("field.FILIAL").
extern const kvtr::Texts filialTable;

}  // namespace TolvLogic
