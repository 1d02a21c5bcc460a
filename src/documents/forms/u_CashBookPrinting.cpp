/*
 * Connects the cash book window with the document system. The menu offers the templates of the
 * window's event codes and reports the chosen template back through a callback; filling turns the
 * event's positional values into named identifiers and passes them to the parameters of that
 * event. installCashBookPrinting() has to run before the window can print this way.
 */
#include "u_CashBookPrinting.h"

#include "kv_ReportMenus.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "u_TolvReportSystem.h"

namespace TolvReports {

void CashBookPrinting::showMenu(const QStringList& codes, const FillRequest& fill, QMenu* popup,
                                QWidget* control) {
    // The lambda holds its own copy of fill, so the callback stays usable if the menu calls it
    // after showMenu() has returned.
    ReportSys::ReportSystem::instance().showReportsMenu(
        codes,
        [fill](ReportSys::ReportTemplate* chosen) { fill(chosen->getEvent()->getCode(), chosen->getName()); },
        popup, control);
}

namespace {

// The identifiers of the window's event, in the order the window gives them; false for an event
// this layer does not print or values of another shape.
bool documentIds(const TolvLogic::CashPrintEvent& event, DocumentIds& ids) {
    const auto& p = event.params;
    const auto is = [&event](const char* code) { return event.code == QLatin1String(code); };
    if (is("CB_WRECEIPT") || is("CB_WEXPENSE")) {
        if (p.size() != 4) return false;
        // The order id comes first in the list but not in the structure: values 7, 15, 3 give
        // order 7, contract 15, operation 3.
        ids = DocumentIds{.contractId = p[1].toInt(),
                          .operationId = p[2].toInt(),
                          .warrantId = p[0].toInt(),
                          .warrantCode = p[3].toText()};
        return true;
    }
    if (is("CB_CASHBOOK")) {
        // The count is checked before the values are indexed, here and in the other branches.
        if (p.size() != 3) return false;
        // The window passes whether sheets are numbered; a numbered sheet prints as sheet 1.
        ids.firstDay = p[0].toDateTime();
        ids.branchId = p[1].toInt();
        ids.sheetNumber = p[2].toBool() ? 1 : 0;
        return true;
    }
    if (is("CB_REGBOOK")) {
        if (p.size() != 3) return false;
        ids.firstDay = p[0].toDateTime();
        ids.lastDay = p[1].toDateTime();
        ids.branchId = p[2].toInt();
        return true;
    }
    if (is("CB_RRECEIPT") || is("CB_REXPENSE")) {
        if (p.size() != 1) return false;
        ids.registerId = p[0].toInt();
        return true;
    }
    return false;
}

}  // namespace

void CashBookPrinting::fillParams(const TolvLogic::CashPrintEvent& event) {
    DocumentIds ids;
    // The event is looked up only after its values were recognised; a refusal at either step ends
    // in the same error, which names the event code.
    if (!documentIds(event, ids) ||
        !fillEventParams(ReportSys::ReportSystem::instance().getEventByCode(event.code), ids)) {
        throw core::Exception(KVLibTranslator::instance().translate(
                                  QStringLiteral("u_TolvReportSystem.CashBookPrinting.Unsupported"),
                                  QStringLiteral("Печать этого кассового документа не подключена: ")) +
                              event.code);
    }
}

void installCashBookPrinting() {
    // The static object lives until the program ends, so the pointer given to the window stays
    // valid; a repeated call installs the same object.
    static CashBookPrinting printing;
    TFCashBook::setCashPrinting(&printing);
}

}  // namespace TolvReports
