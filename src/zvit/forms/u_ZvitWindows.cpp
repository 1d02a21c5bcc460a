#include "u_ZvitWindows.h"

#include "Repmgr.h"
#include "Resultscalculatorunit.h"
#include "f_CompanyInfo.h"
#include "f_Zvit2dBase.h"
#include "f_ZvitRepProperties.h"
#include "f_ZvitReports.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installZvitWindows() {
    contractDialogs().scShowReports = &TolvZvit::showZvitReports;
    contractDialogs().showCompanyInfo = [](int companyId, QString title) {
        TFCompanyInfo::showCompanyInfo(companyId, title, TFCompanyInfo::Speaks::Interface);
    };
    // A report's "Экспорт" writes its company details and balance sheet as dBase tables.
    TolvZvit::TFZvitRepProperties::setExportHook(&TolvZvit::TFZvit2dBase::scExportReport);
    TolvZvit::ResultsCalulator::setAccrualTotals(&TolvReports::RepAccruals::calcTotals);
}

}  // namespace TolvMain
