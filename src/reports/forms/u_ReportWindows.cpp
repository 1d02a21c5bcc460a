/*
 * Registers the period dialog as the choosePeriod entry: accepting it returns both dates and the
 * branch, while cancelling returns nullopt, so callers must handle having no period.
 */
#include "u_ReportWindows.h"

#include "f_Period.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void installReportWindows() {
    contractDialogs().choosePeriod = [](QString caption,
                                        core::DateTime initial) -> std::optional<ChosenPeriod> {
        Common::TFPeriod dialog(caption, initial);
        if (!dialog.execute()) return std::nullopt;
        return ChosenPeriod{dialog.getBeginDate(), dialog.getEndDate(), dialog.getFilialId()};
    };
}

}  // namespace TolvMain
