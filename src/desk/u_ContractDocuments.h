#pragma once
// The documents a contract's dialog offers to print, kept apart from the dialog: a list of entries, and
// the rules that say which apply from the pledge type, the cash method, the loan sum and the services'
// split, each rule written once here.

#include <QString>
#include <QtGlobal>
#include <vector>

namespace TolvLogic {

// One entry of the documents to print: the event's code, the suffix that tells the dialog's own
// events apart, and the caption beside its templates.
struct ContractDocument {
    QString code;
    QString suffix;
    QString caption;
    friend bool operator==(const ContractDocument&, const ContractDocument&) = default;
};

class ContractDocuments {
public:
    const std::vector<ContractDocument>& entries() const { return entries_; }
    bool has(const QString& code, const QString& suffix = {}) const;

    // The contract form: the precious-metal one for a gold pledge, the common one otherwise.
    void setOpening(bool gold);
    // The loan-issue cash order: under the detailed cash method, for a loan sum other than 0.
    void setLoanIssueOrder(bool detailMethod, qint64 depositSum, const QString& caption);
    // The services' cash orders under the detailed method: a receipt for a part above 0, an expense for
    // a part below 0; both under the suffix, which is also their caption.
    void setServiceOrders(bool detailMethod, qint64 receipts, qint64 expenses, const QString& suffix);

private:
    void set(bool due, const QString& code, const QString& suffix, const QString& caption);

    std::vector<ContractDocument> entries_;
};

}  // namespace TolvLogic
