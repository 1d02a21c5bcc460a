#pragma once
// The six reports of the period reports window without the window: their queries, the day rows of the
// payments summary, the report datasets and the figures each template asks for. The window only hands
// over what the user chose and shows the report this prepares.

#include <QString>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "PenaltyContracts.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/fb/Query.h"
#include "platform/preport/EventDataset.h"
#include "platform/preport/Report.h"
#include "u_VersionConfig.h"

namespace fb {
class Transaction;
}

namespace TolvReports {

class PeriodMoney;

// The reports in the order of the window's tabs.
enum class PeriodReport { Perc, PercDet, Opened, Closed, Saled, Manager };
constexpr int kPeriodReportCount = 6;
// The code of each report, indexed by the tab.
extern const std::array<QString, kPeriodReportCount> periodReportCodes;
// The report of a code; raises for a code that names none.
PeriodReport periodReportOfCode(const QString& code);

// What the user chose: the period, the branch (0 all), the pledge type (0 all) with its shown name, and
// whether the opened contracts are to be the open ones only.
struct PeriodChoice {
    core::DateTime begin;
    core::DateTime end;
    int filialId = 0;
    int depositTypeId = 0;
    QString depositTypeName;
    bool onlyOpened = false;
    int language = 1;
};

// The state of a contract in the period for the opened report: csONSALE put on sale in it, csSALED sold
// in it, else csOPENED.
TolvLogic::ContractState saleStateInPeriod(TolvLogic::TPenaltyContractInfo& contract, core::DateTime begin,
                                           core::DateTime end);
// The principal owed on the date through the debt cache, in currency units.
double principalDebtAt(TolvLogic::TPenaltyContractInfo& contract, core::DateTime date);
// The profit of a sold contract's sale when the sale is not after the end date, in currency units;
// 0 for a contract in another state or sold later.
double managerSaleProfit(TolvLogic::TPenaltyContractInfoCache& cache, int contractId, int contractState,
                         core::DateTime end);

class PenaltyReportsData {
public:
    using Row = std::map<QString, core::Variant>;

    PenaltyReportsData();
    ~PenaltyReportsData();
    PenaltyReportsData(const PenaltyReportsData&) = delete;
    PenaltyReportsData& operator=(const PenaltyReportsData&) = delete;

    // Loads the templates from the folder (":/reports" for the window's own) with their texts in the
    // interface language (1 or 2).
    void loadTemplates(const QString& folder, int language);

    // Sets the report's queries and rows for the choice and gives the report, ready to prepare. Each
    // starts with an empty debt cache, so that payments saved at other workstations count.
    preport::Report& build(PeriodReport report, const PeriodChoice& choice);
    preport::Report& report(PeriodReport report) { return reports_[static_cast<int>(report)]; }

    // The variables every template may use: true when the name is one of them.
    bool commonVariable(const QString& name, core::Variant& value) const;
    // The figures of each report for the current row of its query: true when the name is one of them.
    // The debts at the end date of the opened-contracts report's contracts into the cache, read at once.
    void primeOpenedDebts(int contractState) const;
    bool openedVariable(const QString& name, core::Variant& value);
    bool closedVariable(const QString& name, core::Variant& value);
    bool saledVariable(const QString& name, core::Variant& value);
    bool managerVariable(const QString& name, core::Variant& value);
    // Reopens the detail query of the current master row (closed2Query2, contSumsQuery).
    void masterRowChanged(const QString& detail);

    // The contracts loaded while the window is open; replaced at each show.
    void resetContractCache() { contractCache = std::make_unique<TolvLogic::TPenaltyContractInfoCache>(); }

    std::vector<Row> periodRows;
    int periodRowPos = 0;
    std::unique_ptr<TolvLogic::TPenaltyContractInfoCache> contractCache;

    fb::Query openedQuery;
    fb::Query closed2Query;
    fb::Query closed2Query2;
    fb::Query saledQuery;
    fb::Query PeriodPercDetQuery;
    fb::Query percQuery;
    fb::Query contSumsQuery;

    preport::EventDataset periodPercED;
    preport::EventDataset periodPercDetED;
    preport::EventDataset prE_openedOffRep;
    preport::EventDataset prE_saledQuery;

private:
    void defineQueries();
    void defineEventDatasets();
    void setCommonParams(fb::Query& q, bool withIsAll);
    void reopenClosedDetail();
    void reopenSumsDetail();
    bool depositTypePasses(data::Dataset& dataset) const;
    void calcSubjects(data::Dataset& dataset);

    PeriodChoice choice_;
    std::array<preport::Report, kPeriodReportCount> reports_;
    std::unique_ptr<fb::Transaction> percTransaction_;
    std::unique_ptr<fb::Transaction> contSumsTransaction_;
    // What the management report's contracts took in and paid back in the period.
    std::unique_ptr<PeriodMoney> managerMoney_;
    core::Variant closedDetailKey_;
    core::Variant sumsDetailKey_;
};

}  // namespace TolvReports
