#pragma once
// The builders of the period reports that have no window of their own: the book of operations and the
// accrual reports fill in-memory tables, the general report answers its template's computed
// variables row by row, and the period interest detail gives one row per branch and day. They only
// read the database; money is read in hundredths and given in currency units.

#include <QString>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PenaltyContracts.h"
#include "kv_DateUtl.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "u_PercCalc.h"
#include "u_VersionConfig.h"

namespace data {
class Dataset;
class MemTable;
}  // namespace data
namespace fb {
class Transaction;
}
namespace preport {
class Report;
}

namespace TolvLogic {
class PercCalcBatch;
}  // namespace TolvLogic

namespace TolvReports {

// The folder of the report templates: "reports" under the program folder.
QString reportTemplatePath(const QString& fileName);
// The interface language of the settings file (1 Russian, 2 Ukrainian).
int interfaceLanguage();
// The code of the templates' texts in an interface language (preport::Report::setLanguage): "ua" for
// Ukrainian, empty for the templates' own texts, which are Russian.
QString templateLanguage(int language);
// Loads the template into the report with its texts in the interface language (1 or 2).
void loadReportTemplate(preport::Report& report, const QString& path, int language);

// The columns of a row's stored parts (currency units, as the report procedures return them).
struct PartColumns {
    const char* base;
    const char* perc;
    const char* storage;
    const char* penalty;
};
// What the row's stored parts moved as money: a report prints the parts paid in, the credit counted and
// the money paid back, never a part below zero.
TolvLogic::OperationMoney rowMoney(const data::Dataset& row, const PartColumns& columns);

// What each contract's operations dated in a period moved as money, told by OperationMoney for every
// operation: the parts paid in (a loan increase's principal, money paid out, left out of the principal
// repaid, its other parts as stored), the credit its closings counted in the orders' words and the money
// they paid back; with the money the contract's sale in the period paid back. The reports that sum a
// contract's parts over a period (the general and the management report) print these, never a stored
// part below zero. Read at once for the period and branch (0: all) in one read-only snapshot.
class PeriodMoney {
public:
    // Hundredths.
    struct Contract {
        qint64 base = 0;  // principal repaid
        qint64 perc = 0;
        qint64 storage = 0;
        qint64 penalty = 0;
        qint64 credit = 0;         // the charges paid ahead its closings counted
        qint64 moneyBack = 0;      // what its closings paid back of a credit larger than the debt
        qint64 saleMoneyBack = 0;  // what its sale (sold in the period) paid back above the debt
        // "зачтена переплата процентов 700.00; излишек переплаты возвращён клиенту 40.00", in the
        // language asked; empty without a credit.
        QString note;
    };

    // language: 1 Russian, 2 Ukrainian. Read in the given transaction, or in a read-only snapshot of its
    // own.
    PeriodMoney(core::DateTime begin, core::DateTime end, int filialId, int language,
                fb::Transaction* reads = nullptr);
    // The contract's money; all nought for one that moved none.
    const Contract& of(int contractId) const;

private:
    std::unordered_map<int, Contract> contracts_;
};

// Every contract opened in the period with one line per money movement of it.
class RepBookOps {
public:
    // One line of a contract: the day, the kind of movement in the interface language and the sum in
    // currency units, always above 0; a line that names a credit counted has no sum (no money moved).
    struct Line {
        core::Variant date;
        QString name;
        double sum = 0;
        bool hasSum = true;
    };
    // The lines of each contract by its id.
    using Lines = std::unordered_map<int, std::vector<Line>>;

    // Loads "bookOps.prt" into the report (when given) with startDate and endDate, refills the
    // contract table, reads every contract's lines at once and hooks the showing of the current
    // contract's lines to the table's after-scroll, which stays until the table goes.
    static void prepare(preport::Report* report, data::MemTable& contracts, data::MemTable& lines,
                        core::DateTime begin, core::DateTime end, int filialId);
    // Refills the line table with the lines of the contract table's current contract: penalty, interest
    // and principal paid in by each operation in date order, with a credit it counted and the money it
    // paid back, then the sale and the money it paid back.
    static void fillLines(data::Dataset& contracts, data::MemTable& lines, const Lines& book);
    // The fields of the two tables, in their order (the tables must be closed).
    static void defineFields(data::MemTable& contracts, data::MemTable& lines);

    // Called after each statement the book reads, before the next one runs: where a test lets another
    // workstation commit. The hook installed before is returned; an empty one removes it.
    using StatementHook = std::function<void()>;
    static StatementHook setStatementHook(StatementHook hook);
};

// What every contract touched by the period accrued in it, and the totals of interest and penalty.
class RepAccruals {
public:
    struct ContractIdDate {
        int filialNumber = 0;
        int contractId = 0;
        int contractDate = 0;  // whole day number
        // Branch number, then contract date, then contract id.
        friend bool operator<(const ContractIdDate& a, const ContractIdDate& b) {
            if (a.filialNumber != b.filialNumber) return a.filialNumber < b.filialNumber;
            if (a.contractDate != b.contractDate) return a.contractDate < b.contractDate;
            return a.contractId < b.contractId;
        }
        friend bool operator==(const ContractIdDate&, const ContractIdDate&) = default;
    };
    using ContractSet = std::set<ContractIdDate>;

    // Loads "accruals.prt" or, interest only, "accrualsPerc.prt" into the report (when given) with
    // startDate and endDate, recreates the table's fields and fills it.
    static void build(preport::Report* report, data::MemTable& table, core::DateTime begin,
                      core::DateTime end, int filialId, bool interestOnly);
    // Interest and penalty accrued in the period over the contract set, in hundredths; read in the given
    // transaction, or in a read-only one of its own.
    static std::pair<qint64, qint64> calcTotals(utl::DateUtl::DateInterval period, int filialId,
                                                fb::Transaction* reads = nullptr);
    // The contracts that may have accrued something in the period: opened in it, within their term
    // and grace days then (from the contract date or from an operation), closed, paid or sold in it.
    static ContractSet getContracts(core::DateTime begin, core::DateTime end, int filialId);
    // Replaces every field of the (closed) table by the report's fields.
    static void initFields(data::MemTable& table);
    // The daily interest rate in percent: DEPOSIT_PERC over the term in whole hundredths; 0 for a
    // term of 0 days, which has no daily rate.
    static double percRate(int depositPerc, int penaltyDays);

    // The contract ids of getContracts as one selection, for the figures to be read in one pass.
    static QString contractsSelect(core::DateTime begin, core::DateTime end, int filialId);

private:
    static void appendContractRow(data::MemTable& table, const ContractIdDate& entry, int indx,
                                  const utl::DateUtl::DateInterval& period,
                                  const TolvLogic::PercCalcBatch& batch);
};

// The general report: principal owed at the start and the end of the period, credit given, what came
// back and the sales, per contract of R_GENERAL_REPORT; the figures are computed for the current row
// when the template asks for them. What came back is the money the contract's operations took in
// (PeriodMoney), never a stored part below zero; a credit counted is told in words (CREDIT_NOTE) and the
// money paid back to the client, by its closings or its sale, has a figure of its own (MONEY_BACK).
class RepGeneral {
public:
    // Serves the report's unknown variables until destroyed; rows is the query over the procedure.
    RepGeneral(core::DateTime begin, core::DateTime end, int filialId, data::Dataset& rows,
               preport::Report& report);
    ~RepGeneral();
    RepGeneral(const RepGeneral&) = delete;
    RepGeneral& operator=(const RepGeneral&) = delete;

    // True and the value for the names the report's computed figures have (case counts).
    bool reportUnknownVariable(const QString& name, core::Variant& value);

    // The contract's state at the period's end: csONSALE put on sale in it, csSALED sold in it, else
    // csOPENED.
    TolvLogic::ContractState periodEndState(int contractId);
    // The principal owed on the date, in currency units; 0 before the contract date.
    double principalAt(int contractId, core::DateTime date);

private:
    double startPeriodSum();
    double endPeriodSum();
    double creditExp();
    double saleSum();
    int contractId() const;

    core::DateTime begin_;
    core::DateTime end_;
    int filialId_;
    data::Dataset& rows_;
    preport::Report& report_;
    TolvLogic::TPenaltyContractInfoCache contracts_;
    PeriodMoney money_;
};

// The day rows of the payments received: for each branch and each day of the period the day's sums.
class RepPeriodPercDet {
public:
    using Row = std::map<QString, core::Variant>;
    // Empties and refills rows: branch after branch (id 0 never listed), one row per day, the sums
    // integer 0 on a day without payments. Deposit type 0 takes every type.
    static void build(std::vector<Row>& rows, int depositTypeId, core::DateTime begin, core::DateTime end,
                      int filialId);
};

}  // namespace TolvReports
