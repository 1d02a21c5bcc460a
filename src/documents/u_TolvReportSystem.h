#pragma once
// The program's document events of contracts, operations and cash orders: each names its code and
// translated name, owns the parameter groups its templates may use and fills them for the document
// at hand. Registration at start and after a change of language is createDocumentEvents.

#include <functional>
#include <utility>
#include <vector>

#include "kv_ReportSystem.h"
#include "platform/core/DateTime.h"

class ReportEvntContract : public ReportSys::ReportEvnt {
public:
    ReportEvntContract();
    void initParameters() override;
    void fillParams(int contractId);
};

class ReportEvntCntrGold : public ReportSys::ReportEvnt {
public:
    ReportEvntCntrGold();
    void initParameters() override;
    void fillParams(int contractId);
};

class ReportEvntCntrForSale : public ReportSys::ReportEvnt {
public:
    ReportEvntCntrForSale();
    void initParameters() override;
    void fillParams(int contractId);
};

class ReportEvntCntrSale : public ReportSys::ReportEvnt {
public:
    ReportEvntCntrSale();
    void initParameters() override;
    void fillParams(int contractId);
};

class ReportEvntCntrClose : public ReportSys::ReportEvnt {
public:
    ReportEvntCntrClose();
    void initParameters() override;
    void fillParams(int contractId, int operationId);
};

class ReportEvntCntrCloseGold : public ReportSys::ReportEvnt {
public:
    ReportEvntCntrCloseGold();
    void initParameters() override;
    void fillParams(int contractId, int operationId);
};

class ReportEvntProlong : public ReportSys::ReportEvnt {
public:
    ReportEvntProlong();
    void initParameters() override;
    void fillParams(int contractId);
};

class ReportEvntOpPay : public ReportSys::ReportEvnt {
public:
    ReportEvntOpPay();
    void initParameters() override;
    // The operation first, then its contract.
    void fillParams(int operationId, int contractId);
};

class ReportEvntOpInc : public ReportSys::ReportEvnt {
public:
    ReportEvntOpInc();
    void initParameters() override;
    void fillParams(int operationId, int contractId);
};

class ReportEvntCbCashBook : public ReportSys::ReportEvnt {
public:
    ReportEvntCbCashBook();
    void initParameters() override;
    void fillParams(core::DateTime day, int branchId, quint8 sheetNumber);
};

class ReportEvntCbRegBook : public ReportSys::ReportEvnt {
public:
    ReportEvntCbRegBook();
    void initParameters() override;
    void fillParams(core::DateTime firstDay, core::DateTime lastDay, int branchId);
};

class ReportEvntCbWReceipt : public ReportSys::ReportEvnt {
public:
    ReportEvntCbWReceipt();
    void initParameters() override;
    void fillParams(int warrantId, int contractId, int operationId, const QString& code);
};

class ReportEvntCbWExpense : public ReportSys::ReportEvnt {
public:
    ReportEvntCbWExpense();
    void initParameters() override;
    void fillParams(int warrantId, int contractId, int operationId, const QString& code);
};

// The statements of a register: the receipt one also prints the valuation of the closed contracts.
class ReportEvntCbRReceipt : public ReportSys::ReportEvnt {
public:
    ReportEvntCbRReceipt();
    void initParameters() override;
    void fillParams(int registerId);
};

class ReportEvntCbRExpense : public ReportSys::ReportEvnt {
public:
    ReportEvntCbRExpense();
    void initParameters() override;
    void fillParams(int registerId);
};

namespace TolvReports {

// What a window has selected when it prints from a menu: each event takes the identifiers it needs.
struct DocumentIds {
    int contractId = -1;
    int operationId = -1;
    int warrantId = -1;
    QString warrantCode = QStringLiteral("0");
    // The cash book sheet and the register book: the days, the branch, the sheet number (0: none).
    core::DateTime firstDay;
    core::DateTime lastDay;
    int branchId = -1;
    quint8 sheetNumber = 0;
    int registerId = -1;
};

// Calls the fillParams of the event's own class with the identifiers; false for an event of another
// kind (left untouched).
bool fillEventParams(ReportSys::ReportEvnt* event, const DocumentIds& ids);
// A menu's callback that fills the clicked template's event from the identifiers the window gives
// at the moment of the click.
ReportSys::InitParamsCallback initParamsCallback(std::function<DocumentIds()> selected);

// Creates and registers the fifteen events in the program's order and reports the templates found new
// or missing. After a change of language the active marks are set anew from the templates' language
// and every registered event is built again.
void createDocumentEvents(bool afterLanguageChange);

// Gives every registered event its name from the translator as it stands now (after a switch of the
// interface language); the templates and their active marks stay as they are.
void renameDocumentEvents();

// The texts of this unit's translator keys in the language (1 Russian, 2 Ukrainian) as {key, text}.
std::vector<std::pair<QString, QString>> tolvReportSystemTexts(int language);

}  // namespace TolvReports
