#pragma once
// The signing commission of an act or a parcel: the members (post and name) who sign its printouts,
// edited in memory and stored with the document under a header that ties them to it. A new document
// starts with the members of the newest commission of its kind, else with the company's director and
// chief accountant. And the commissioner to whom an act's items are handed for sale.

#include <QString>
#include <set>
#include <vector>

#include "kv_RxMemWrapper.h"

namespace fb {
class Transaction;
}
namespace ExcelReport {
class ExcelManagerNative;
}

namespace TolvLogic {

class Commission : public ufb::RxMemWrapper {
public:
    // The commission of an act: its branch, the act (-1 while not stored), "ACT" and the pledge
    // type's code; loaded at once in the document's transaction (not owned).
    Commission(int branchId, int docId, const QString& tableDoc, const QString& code,
               fb::Transaction* transaction);
    // The commission of a parcel: no branch, an empty code.
    Commission(int docId, const QString& tableDoc, fb::Transaction* transaction);
    ~Commission() override;

    // The id the header is stored under (a new document has one from its first save).
    void setDocId(int docId) { docId_ = docId; }
    // False, with the message shown and nothing written, when a member is incomplete; otherwise the
    // members are stored in the document's transaction.
    bool save();
    // After the document's transaction was rolled back: the header and members the last save
    // inserted count as new again, and those it deleted as removed, so that the next save writes
    // them again.
    void forgetLastSave();
    // Every member has a name and a post; the first that lacks one becomes current.
    bool checkRows();
    // Deletes the document's headers (whatever their code; the members go with them); true when
    // there was one. Branch -1: any branch.
    static bool scDelete(int branchId, int docId, const QString& tableDoc, fb::Transaction* transaction);
    // Writes the members at the label: posts down the label's column, names `distance` + 1 columns
    // to its right, the label's row copied for every further member. Nothing without the label.
    void outToExcel(ExcelReport::ExcelManagerNative& writer, int distance, const QString& label);

    int headerId() const { return headerId_; }
    int branchId() const { return branchId_; }
    int docId() const { return docId_; }
    const QString& tableDoc() const { return tableDoc_; }
    const QString& code() const { return code_; }

private:
    void initFields();
    void load();
    // The newest header of another document of the same kind, -1 when none.
    int findLastHeaderId();
    void saveMinCommission();
    void saveRows(int docId);
    void appendMember(const QString& post, const QString& name);
    // " and ID_FILIAL = :FILIAL" when the commission has a branch.
    QString branchCondition() const;

    int headerId_ = -1;
    int branchId_ = -1;
    int docId_ = -1;
    QString tableDoc_;
    QString code_;
    fb::Transaction* transaction_ = nullptr;
    // What the last save inserted and deleted.
    bool insertedHeader_ = false;
    std::set<int> insertedMembers_;
    std::vector<int> deletedByLastSave_;
};

// The commission agent who takes an act's items for sale, as entered in the commissioner dialog.
struct Commissioner {
    QString name;
    QString contract;  // number and date of the contract with the commissioner
    float payPercent = 0;

    // An empty name or contract: no commissioner was given.
    bool isGiven() const { return !name.isEmpty() && !contract.isEmpty(); }
};

}  // namespace TolvLogic
