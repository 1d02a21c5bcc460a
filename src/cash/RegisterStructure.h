#pragma once
// The orders of one register with their contracts and clients, with the register's header and its
// totals split into principal, interest, storage, penalty, services and sale parts; and the register
// book, the orders of one type of a branch in a period. The register window and the printed statements
// and journal read them.

#include <QString>
#include <set>

#include "kv_QueryWrapper.h"
#include "platform/core/DateTime.h"
#include "u_filials.h"

namespace TolvLogic {

class RegisterStructure : public ufb::QueryWrapper {
public:
    // On the transaction (none: the program database with a transaction of its own); nothing loaded.
    explicit RegisterStructure(fb::Transaction* transaction);
    // On the program database, the register loaded at once.
    explicit RegisterStructure(int registerId);
    ~RegisterStructure() override;

    data::Dataset* getDataSet() override;
    bool open() override;
    // The list does not sort.
    void gridTitleClick(int) override {}
    // The calculated columns of the current row; a row whose order is gone raises its load error.
    virtual void OnCalcFields(data::Dataset& dataset);

    // Also the valuation of the closed contracts; set before setRegister.
    void setWithClosedPrice(bool withClosedPrice) { withClosedPrice_ = withClosedPrice; }
    // Reads the register's header and totals and opens its orders.
    void setRegister(int registerId);
    // Stores the register's new number at once, in a transaction of its own that takes the register's
    // cash day first (waiting for another workstation's save of the day, then raising ContractBusy); a
    // refused update or commit raises with nothing stored. False: the register is gone. The list and the
    // header are not read again; the number read is the one stored.
    bool changeNumber(int number);

    double getSum() const { return sum_; }
    double getCreditSum() const { return creditSum_; }
    double getStorageSum() const { return storageSum_; }
    double getPercSum() const { return percSum_; }
    double getPenaltySum() const { return penaltySum_; }
    double getServicesSum() const { return servicesSum_; }
    double getRealSum() const { return realSum_; }
    double getSubPriceSum() const { return subPriceSum_; }
    double getSubPriceClosedSum() const { return subPriceClosedSum_; }
    const QString& getDescription() const { return description_; }
    const QString& getNumber() const { return number_; }
    const QString& getSubjTypeName() const { return subjTypeName_; }
    int getType() const { return type_; }
    core::DateTime getDate() const { return date_; }
    bool isImported() const { return imported_; }
    int getRegisterId() const { return registerId_; }
    bool withClosedPrice() const { return withClosedPrice_; }

    // Whether the list reads the imported contracts' clients (after an empty own-contracts reading).
    bool readsImported() const { return importedSql_; }

private:
    void loadHeader();
    void loadTotals();
    void initFields();
    void openWith(bool importedSql);

    QString description_;
    double sum_ = 0;
    double creditSum_ = 0;
    double storageSum_ = 0;
    double percSum_ = 0;
    double penaltySum_ = 0;
    double servicesSum_ = 0;
    double realSum_ = 0;
    double subPriceSum_ = 0;
    double subPriceClosedSum_ = 0;
    bool withClosedPrice_ = false;
    int registerId_ = 0;
    bool imported_ = false;
    QString number_;
    int type_ = 0;
    QString subjTypeName_;
    core::DateTime date_;

    bool importedSql_ = false;
    // The order templates whose orders are services.
    std::set<int> serviceTemplates_;
};

class RegBook : public ufb::QueryWrapper {
public:
    // On the transaction (none: the program database with a transaction of its own); nothing opened.
    explicit RegBook(fb::Transaction* transaction);
    ~RegBook() override;

    data::Dataset* getDataSet() override;
    bool open() override;
    // The branch's (or no branch's) orders of the type (0 receipts, 1 expenses) dated from start to end,
    // both included.
    void load(core::DateTime start, core::DateTime end, const BranchKey& branch, int orderType);

private:
    core::DateTime start_;
    core::DateTime end_;
    BranchKey branch_;
    int orderType_ = 0;
};

}  // namespace TolvLogic
