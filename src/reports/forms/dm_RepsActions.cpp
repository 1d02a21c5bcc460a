/*
 * Runs the three period reports from one pattern: askPeriod() shows the period dialog, and only a
 * confirmed choice leads to a new TDMReps, which runs the report. The module belongs to the
 * function and is destroyed when it returns, so no state passes from one run to the next.
 */
#include "dm_RepsActions.h"

#include <memory>

#include "dm_Reps.h"
#include "f_Period.h"

namespace TolvReports {

namespace {

struct Period {
    core::DateTime begin;
    core::DateTime end;
    int filialId = 0;
};

// The period and branch the user confirmed; false when the dialog was cancelled.
bool askPeriod(core::DateTime initialDate, QWidget* owner, Period& period) {
    // The empty caption leaves the dialog its own title.
    Common::TFPeriod dialog(QString(), initialDate, owner);
    if (!dialog.execute()) return false;
    // Copied before the dialog is destroyed; after a cancel the caller's period stays unchanged.
    period = {dialog.getBeginDate(), dialog.getEndDate(), dialog.getFilialId()};
    return true;
}

}  // namespace

void showBookOpsReport(core::DateTime initialDate, QWidget* owner) {
    Period p;
    if (!askPeriod(initialDate, owner, p)) return;
    const auto module = std::make_unique<TDMReps>();
    module->showBookOps(p.begin, p.end, p.filialId);
}

void showAccrualsReport(bool interestOnly, core::DateTime initialDate, QWidget* owner) {
    Period p;
    if (!askPeriod(initialDate, owner, p)) return;
    const auto module = std::make_unique<TDMReps>();
    module->showAccruals(utl::DateUtl::DateInterval(p.begin, p.end), p.filialId, interestOnly);
}

void showGeneralReport(core::DateTime initialDate, QWidget* owner) {
    Period p;
    if (!askPeriod(initialDate, owner, p)) return;
    const auto module = std::make_unique<TDMReps>();
    module->showGeneral(p.begin, p.end, p.filialId);
}

}  // namespace TolvReports
