#pragma once
// The six sets of the accounting unload: concluded contracts, operations with the debt left after each,
// paid additional services, sales, debts at the end of the period, and the clients of the contracts
// met. Each is an in-memory table with its grid columns, filled branch by branch for one period.

#include <QString>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kv_DateUtl.h"
#include "kv_RxMemWrapper.h"

namespace data {
class Dataset;
}
namespace ui {
class ProgressWindow;
}

namespace TolvLogic {
class PercCalcBatch;
}

namespace TolvDataDump {

class DumpData : public ufb::RxMemWrapper {
public:
    explicit DumpData(const QString& keyField);
    ~DumpData() override;

    // Read-only rows, two title lines; title clicks do not re-sort the rows.
    void assignGridEvents() override;
    // Appends the rows of one branch for the period; the progress window (may be null) advances by
    // at most the share.
    virtual void load(int filialId, ui::ProgressWindow* progress, int steps) = 0;
    virtual void initFields() = 0;

    // Empties the table and forgets the contract ids; the period stays.
    void reset();
    void setPeriod(const utl::DateUtl::DateInterval& period) { period_ = period; }
    const utl::DateUtl::DateInterval& period() const { return period_; }
    // The local ids of the contracts met since the reset, ascending, joined by ", ".
    QString getContractIds() const;
    const std::set<int>& contractIds() const { return contractIds_; }
    // A text loaded longer than its field and cut to it.
    struct CutText {
        QString branch;    // FILIAL_N of the row
        QString contract;  // ID_CONTR of the row, "-" without one
        QString field;
        qsizetype length;  // characters stored
        int kept;          // characters written
    };
    // The texts cut since the reset.
    const std::vector<CutText>& cutTexts() const { return cutTexts_; }

protected:
    // The statement of one branch with its parameters bound; the set computes the fields it has no
    // column for in computeRow, from the table's row and the statement's.
    struct Statement {
        QString sql;
        std::vector<std::pair<QString, core::Variant>> params;
    };
    // Runs the statements, copies the same-named columns, and sorts the table on the branch number.
    void loadStatements(const std::vector<Statement>& statements, ui::ProgressWindow* progress, int steps,
                        bool collectIds);
    virtual void computeRow(data::Dataset& row, data::Dataset& source) {}
    virtual void sortRows();

    void addContractId(int id) { contractIds_.insert(id); }
    // Notes a text of the row cut from length to its field's size.
    void noteCut(data::Dataset& row, const data::Field& field, qsizetype length);
    // Sets a value the database gives; a text longer than the field is cut to it (a stored value never
    // stops the unload, and the file's field is no shorter than the set's). True when it was cut.
    static bool copyValue(const core::Variant& value, data::Field& field);
    static QString trCaption(const char16_t* defaultText, const char* key);
    void addColumn(const QString& fieldName, int width, const char16_t* defaultText, const char* key);
    // Grid columns whose default titles are the caption table's, under the caption's key.
    struct Column {
        const char* field;
        int width;
        const char* key;
    };
    void addColumns(std::initializer_list<Column> columns);
    void addMoneyField(const QString& fieldName);
    // The branch's key columns: ID_NATIVE for a branch whose data was imported, else the local key.
    static QString idExpr(int filialId, const QString& alias, const QString& keyColumn);
    Statement periodStatement(const QString& sql, int filialId) const;

private:
    utl::DateUtl::DateInterval period_;
    std::set<int> contractIds_;
    std::vector<CutText> cutTexts_;
};

// The lines of a log of the texts cut in the sets, in the language (1 Russian, 2 Ukrainian); empty when
// nothing was cut.
QString cutTextsLog(const std::vector<const DumpData*>& sets, int language);

class DumpContracts : public DumpData {
public:
    explicit DumpContracts(const QString& keyField);
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    QString buildSql(int filialId) const;
};

class DumpOperations : public DumpData {
public:
    explicit DumpOperations(const QString& keyField);
    ~DumpOperations() override;
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    QString buildSql(int filialId) const;

protected:
    void computeRow(data::Dataset& row, data::Dataset& source) override;

private:
    // The debts after each operation from one read of the operations' contracts, while a load runs.
    std::unique_ptr<TolvLogic::PercCalcBatch> batch_;
};

class DumpServices : public DumpData {
public:
    explicit DumpServices(const QString& keyField);
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    QString buildSql(int filialId) const;

protected:
    void sortRows() override;
};

class DumpSales : public DumpData {
public:
    explicit DumpSales(const QString& keyField);
    // Three title lines; the grid keeps the settings its form gives it.
    void assignGridEvents() override;
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    QString buildSql(int filialId) const;
};

class DumpDebts : public DumpData {
public:
    explicit DumpDebts(const QString& keyField);
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    QString buildSql(int filialId) const;

protected:
    void computeRow(data::Dataset& row, data::Dataset& source) override;

private:
    void primeDebts(int filialId) const;
};

class DumpClients : public DumpData {
public:
    // Firebird takes at most 1,500 values in one "in" list.
    static constexpr int kIdsPerStatement = 1500;

    explicit DumpClients(const QString& keyField);
    // The contract ids whose clients the next load selects: decimal numbers separated by commas.
    void setContractIds(const QString& ids);
    const QString& contractIdList() const { return idList_; }
    void load(int filialId, ui::ProgressWindow* progress, int steps) override;
    void initFields() override;
    // The statement for the ids of one chunk.
    QString buildSql(int filialId, const QString& ids) const;

private:
    QString idList_;
};

// The sets' caption texts in the language (1 Russian, 2 Ukrainian), for the translator.
std::vector<std::pair<QString, QString>> dataDumpTexts(int language);

}  // namespace TolvDataDump
