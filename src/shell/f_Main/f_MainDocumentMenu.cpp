// The document entries of the main window's menu "Отчеты": rebuilt each time the menu opens for the
// contract and operation selected then, and filled at a template's click from the selection of that
// moment. Beside the registered events the window owns one order event per order entry.

#include <QAction>
#include <QMenu>
#include <iterator>
#include <optional>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "PenaltyOperations.h"
#include "PenaltyWarrantTemplates.h"
#include "PenaltyWarrants.h"
#include "U_Zayavlenie.h"
#include "f_Main.h"
#include "kv_ReportMenus.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"
#include "u_PercCalc.h"
#include "u_TolvReportParameters.h"
#include "u_TolvReportSystem.h"

namespace TolvMain {

using TolvLogic::TPenaltyContractInfo;

namespace {

enum class OrderKind { Receipt, Expense };
// How an entry's order is found: the contract's order on the contract's date, the contract's order
// on any date, or the selected operation's order; the contract orders are those without operation.
enum class OrderLookup { ContractOnItsDate, ContractAnyDate, Operation };

struct OrderEntry {
    const char* name;
    OrderKind kind;
    const char* captionKey;
    OrderLookup lookup;
    const char* code;
    // The contract argument of an operation order's fill (the contract is not looked at then).
    int operationFillContract;
    void (TFMain::*callback)(ReportSys::ReportTemplate*);
};

// In the order of the lookups; each is inserted at the top, so the menu shows them the other way up.
const OrderEntry kOrderEntries[] = {
    {"CB_WarExpCred", OrderKind::Expense, "IDS_69", OrderLookup::ContractOnItsDate, "EXPENSE_DEPOSIT", 0,
     &TFMain::fillCreditExpenseOrderParams},
    {"CB_WarRecServOpRec", OrderKind::Receipt, "IDS_21", OrderLookup::Operation, "RECEIPT_SERVICE", 0,
     &TFMain::fillOperationServiceOrderParams},
    {"CB_WarRecServOpExp", OrderKind::Expense, "IDS_35", OrderLookup::Operation, "EXPENSE_SERVICE", 0,
     &TFMain::fillOperationServiceOrderParams},
    {"CB_WarRecServCnt", OrderKind::Receipt, "IDS_19", OrderLookup::ContractOnItsDate, "RECEIPT_SERVICE", 0,
     &TFMain::fillContractServiceOrderParams},
    {"CB_WarExpServCnt", OrderKind::Expense, "IDS_63", OrderLookup::ContractOnItsDate, "EXPENSE_SERVICE", 0,
     &TFMain::fillContractServiceOrderParams},
    {"CB_WarRecSALE", OrderKind::Receipt, "IDS_71", OrderLookup::ContractAnyDate, "RECEIPT_SALE", 0,
     &TFMain::fillSaleReceiptOrderParams},
    {"CB_WarExpOper", OrderKind::Expense, "IDS_72", OrderLookup::Operation, "EXPENSE_DEPOSIT", -1,
     &TFMain::fillOperationOrderParams},
    {"CB_WarRecOper", OrderKind::Receipt, "IDS_73", OrderLookup::Operation, "RECEIPT_DEPOSIT", -1,
     &TFMain::fillOperationOrderParams},
};
static_assert(std::size(kOrderEntries) == 8, "one order event per entry");

// Positions in kOrderEntries, for the callbacks' tries.
enum OrderEntryIndex {
    kExpCred,
    kRecServOp,
    kExpServOp,
    kRecServCnt,
    kExpServCnt,
    kRecSale,
    kExpOper,
    kRecOper
};

// Everything a rebuild puts into the menu, in the order it is taken out again.
const char* const kDocumentEntryNames[] = {"CB_WarRecSALE",
                                           "CB_WarExpCred",
                                           "CB_WarRecServCnt",
                                           "CB_WarExpServCnt",
                                           "CB_WarRecServOpRec",
                                           "CB_WarRecServOpExp",
                                           "CB_WarRecOper",
                                           "CB_WarExpOper",
                                           "warrSep",
                                           "OP_INC",
                                           "OP_PAY",
                                           "operSep",
                                           "CNTR_OPEN",
                                           "CNTR_OPEN_GOLD",
                                           "CNTR_CLOSE",
                                           "CNTR_CLOSE_GOLD",
                                           "CNTR_FORSALE",
                                           "CNTR_SALE",
                                           "CNTR_PROLONG"};

const kvtr::Text kTexts[] = {
    {"IDS_19", u"Касса - Приходный ордер (доп.услуги по договору)",
     u"Каса - Прибутковий ордер (дод.послуги за договором)"},
    {"IDS_21", u"Касса - Приходный ордер (доп.услуги по операции)",
     u"Каса - Прибутковий ордер (дод.послуги за операцією)"},
    {"IDS_35", u"Касса - Расходный ордер (доп.услуги по операции)",
     u"Каса - Видатковий ордер (дод.послуги за операцією)"},
    {"IDS_63", u"Касса - Расходный ордер (доп.услуги по договору)",
     u"Каса - Видатковий ордер (дод.послуги за договором)"},
    {"IDS_69", u"Касса - Расходный ордер (выдача кредита)", u"Каса - Видатковий ордер (видача кредиту)"},
    {"IDS_71", u"Касса - Приходный ордер (реализация)", u"Каса - Прибутковий ордер (реалізація)"},
    {"IDS_72", u"Касса - Расходный ордер (увеличение займа)", u"Каса - Видатковий ордер (збільшення позики)"},
    {"IDS_73", u"Касса - Приходный ордер (погашение кредита)",
     u"Каса - Прибутковий ордер (погашення кредиту)"},
    {"IDS_74", u"Невозможно инициализировать параметры события-отчета\\n",
     u"Неможливо ініціалізувати параметри події-звіту\\n"},
    {"IDS_75", u"Неизвестный вид события-отчета для переданного шаблона отчета: ",
     u"Невідомий вид події-звіту для переданого шаблону звіту: "},
    {"OrderGone", u"Ордер не найден: документ не сформирован", u"Ордер не знайдено: документ не сформовано"},
};

// The key field of the current row; 0 for an empty or closed list.
int selectedKey(const grid::DataSource* source, const QString& field) {
    data::Dataset* set = source ? source->dataSet() : nullptr;
    if (!set || !set->active() || set->isEmpty()) return 0;
    data::Field* f = set->findField(field);
    return f && !f->isNull() ? f->asInteger() : 0;
}

bool isOfKind(const ReportSys::ReportEvnt* event, OrderKind kind) {
    return kind == OrderKind::Receipt ? dynamic_cast<const ReportEvntCbWReceipt*>(event) != nullptr
                                      : dynamic_cast<const ReportEvntCbWExpense*>(event) != nullptr;
}

int autoTemplateId(const QString& code) {
    TolvLogic::DirWarrantInfo dirWarrant;
    dirWarrant.loadAutoWarrant(code);
    return dirWarrant.GetField(TolvLogic::DirWarrantInfo::dID).toInt();
}

// The entry's order as the menu looks it up; none when there is no such order. A contract lookup
// needs the loaded contract; an operation lookup is made only for a selected operation.
std::optional<int> findOrder(const OrderEntry& entry, const TPenaltyContractInfo* contract, int opId) {
    const QString code = QString::fromLatin1(entry.code);
    TolvLogic::WarrantInfo order;
    bool found = false;
    switch (entry.lookup) {
        case OrderLookup::ContractOnItsDate: {
            const core::DateTime day =
                contract->getContractValue(TPenaltyContractInfo::cCONTRACT_DATE).toDateTime().datePart();
            order.loadOrInit(day, autoTemplateId(code), *contract, nullptr, nullptr);
            found = order.GetField(TolvLogic::WarrantInfo::wID).toInt() != -1;
            break;
        }
        case OrderLookup::ContractAnyDate:
            found = order.loadByContract(
                contract->getContractValue(TPenaltyContractInfo::cCONTRACT_ID).toInt(), code, nullptr);
            break;
        case OrderLookup::Operation:
            if (opId < 1) return std::nullopt;
            found = order.loadByOperation(opId, code, nullptr);
            break;
    }
    if (!found) return std::nullopt;
    return order.GetField(TolvLogic::WarrantInfo::wID).toInt();
}

QString argsText(std::initializer_list<QString> args) {
    return QStringList(args).join(QStringLiteral(", "));
}

}  // namespace

void TFMain::setupDocumentMenu() {
    texts_.addMessages(kTexts);
    // The entries are made for the selection of the moment the menu opens.
    connect(N_Reports, &QMenu::aboutToShow, this, [this] { guarded([this] { N_ReportsClick(); }); });
}

void TFMain::N_ReportsClick() {
    rebuildDocumentMenu();
}

void TFMain::rebuildDocumentMenu() {
    step(QStringLiteral("rebuildDocumentMenu"));
    const int contractId = selectedKey(ContractsDS.get(), QStringLiteral("CONTRACT_ID"));
    const int opId = selectedKey(OpsDS.get(), QStringLiteral("OP_ID"));
    QStringList names;
    for (const char* name : kDocumentEntryNames) names << QString::fromLatin1(name);
    removeDocumentEntries(names);
    if (contractId > 0) addOrderEntries(contractId, opId);
    if (opId > 0) addOperationEntry(opId);
    if (contractId > 0) addContractEntries(contractId);
}

void TFMain::removeDocumentEntries(const QStringList& names) {
    for (const QString& name : names) {
        for (QAction* item : N_Reports->actions()) {
            QMenu* sub = item->menu<QMenu*>();
            if ((sub ? sub->objectName() : item->objectName()) != name) continue;
            N_Reports->removeAction(item);
            if (sub)
                delete sub;  // its menu action goes with it
            else if (item->parent() == N_Reports)
                delete item;
            break;
        }
    }
}

void TFMain::insertDocumentSeparator(const QString& name) {
    // No text: a style that draws a separator's text would show it beside the line.
    auto* separator = new QAction(N_Reports);
    separator->setSeparator(true);
    separator->setObjectName(name);
    const QList<QAction*> items = N_Reports->actions();
    N_Reports->insertAction(items.isEmpty() ? nullptr : items.first(), separator);
}

void TFMain::addOrderEntries(int contractId, int opId) {
    TPenaltyContractInfo contract(nullptr);
    contract.setContractValue(TPenaltyContractInfo::cCONTRACT_ID, contractId);
    contract.load();
    bool anyFound = false;
    for (std::size_t i = 0; i < std::size(kOrderEntries); ++i) {
        const OrderEntry& entry = kOrderEntries[i];
        if (!findOrder(entry, &contract, opId)) continue;
        anyFound = true;
        std::unique_ptr<ReportSys::ReportEvnt>& event = orderEvents_[i];
        if (!event) {
            if (entry.kind == OrderKind::Receipt)
                event = std::make_unique<ReportEvntCbWReceipt>();
            else
                event = std::make_unique<ReportEvntCbWExpense>();
        }
        const auto callback = entry.callback;
        event->addToMenu(
            N_Reports, [this, callback](ReportSys::ReportTemplate* tmpl) { (this->*callback)(tmpl); }, 0,
            QString::fromLatin1(entry.name), message(QString::fromLatin1(entry.captionKey)));
    }
    if (anyFound) insertDocumentSeparator(QStringLiteral("warrSep"));
}

void TFMain::addOperationEntry(int opId) {
    TolvLogic::TPenaltyOperationInfo operation(opId, false);
    if (operation.Select() == 0) return;
    // A negative sum is a loan increase; a repayment and a payment of charges alone are repayments.
    const bool increase = operation.getValue(TolvLogic::TPenaltyOperationInfo::oOP_SUM).toDouble() < 0;
    ReportSys::ReportSystem::instance()
        .getEventByCode(increase ? QStringLiteral("OP_INC") : QStringLiteral("OP_PAY"))
        ->addToMenu(
            N_Reports, [this](ReportSys::ReportTemplate* tmpl) { fillContractEventParams(tmpl); }, 0);
    insertDocumentSeparator(QStringLiteral("operSep"));
}

void TFMain::addContractEntries(int contractId) {
    const TPenaltyContractInfo contract(contractId, nullptr);
    const int state = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt();
    // The pledge type's code, not its key, tells a precious metal: keys differ between databases.
    const bool gold =
        TolvLogic::TDepositTypes::scIsGold(selectedKey(ContractsDS.get(), QStringLiteral("DEPOSIT_TYPE")));
    ReportSys::ReportSystem& documents = ReportSys::ReportSystem::instance();
    const auto add = [&](const char* code) {
        documents.getEventByCode(QString::fromLatin1(code))
            ->addToMenu(
                N_Reports, [this](ReportSys::ReportTemplate* tmpl) { fillContractEventParams(tmpl); }, 0);
    };
    if (TolvLogic::Zayavlenie::scExists(contractId)) add("CNTR_PROLONG");
    switch (state) {
        case 1:
            if (!contract.isClosedWithDebt()) add(gold ? "CNTR_CLOSE_GOLD" : "CNTR_CLOSE");
            break;
        case 2:
            add("CNTR_SALE");
            add("CNTR_FORSALE");
            break;
        case 3:
            add("CNTR_FORSALE");
            break;
        default:
            break;
    }
    add(gold ? "CNTR_OPEN_GOLD" : "CNTR_OPEN");
}

void TFMain::freeOrderEvents() {
    // The order entries' items point at the events' templates: they go first.
    QStringList names;
    for (const OrderEntry& entry : kOrderEntries) names << QString::fromLatin1(entry.name);
    removeDocumentEntries(names << QStringLiteral("warrSep"));
    for (auto& event : orderEvents_) event.reset();
}

// ---- the fills at a template's click --------------------------------------------------------------

void TFMain::fillContractEventParams(ReportSys::ReportTemplate* tmpl) {
    const int contractId = selectedKey(ContractsDS.get(), QStringLiteral("CONTRACT_ID"));
    const int opId = selectedKey(OpsDS.get(), QStringLiteral("OP_ID"));
    ReportSys::ReportEvnt* event = tmpl->getEvent();
    const auto record = [&](std::initializer_list<QString> args) {
        step(event->getCode() + QStringLiteral(".fillParams(") + argsText(args) + u')');
    };
    const QString contract = QString::number(contractId);
    const QString operation = QString::number(opId);
    if (auto* e = dynamic_cast<ReportEvntContract*>(event)) {
        record({contract});
        e->fillParams(contractId);
    } else if (auto* e = dynamic_cast<ReportEvntCntrGold*>(event)) {
        record({contract});
        e->fillParams(contractId);
    } else if (auto* e = dynamic_cast<ReportEvntCntrForSale*>(event)) {
        record({contract});
        e->fillParams(contractId);
    } else if (auto* e = dynamic_cast<ReportEvntCntrSale*>(event)) {
        record({contract});
        e->fillParams(contractId);
    } else if (auto* e = dynamic_cast<ReportEvntProlong*>(event)) {
        record({contract});
        e->fillParams(contractId);
    } else if (dynamic_cast<ReportEvntCntrClose*>(event) || dynamic_cast<ReportEvntCntrCloseGold*>(event)) {
        // The closing document records the closing payment, whichever operation the grid shows.
        const int lastOpId = TolvLogic::PercCalcOperations(contractId, -1).getLastOpId();
        record({contract, QString::number(lastOpId)});
        if (auto* close = dynamic_cast<ReportEvntCntrClose*>(event))
            close->fillParams(contractId, lastOpId);
        else
            dynamic_cast<ReportEvntCntrCloseGold*>(event)->fillParams(contractId, lastOpId);
    } else if (auto* e = dynamic_cast<ReportEvntOpPay*>(event)) {
        record({operation, contract});
        e->fillParams(opId, contractId);
    } else if (auto* e = dynamic_cast<ReportEvntOpInc*>(event)) {
        record({operation, contract});
        e->fillParams(opId, contractId);
    } else {
        throw core::Exception(message(QStringLiteral("IDS_74")) + message(QStringLiteral("IDS_75")) +
                              tmpl->getDisplayName());
    }
}

void TFMain::fillCreditExpenseOrderParams(ReportSys::ReportTemplate* tmpl) {
    fillOrderParams(tmpl, {kExpCred});
}

void TFMain::fillSaleReceiptOrderParams(ReportSys::ReportTemplate* tmpl) {
    fillOrderParams(tmpl, {kRecSale});
}

void TFMain::fillContractServiceOrderParams(ReportSys::ReportTemplate* tmpl) {
    fillOrderParams(tmpl, {kRecServCnt, kExpServCnt});
}

void TFMain::fillOperationServiceOrderParams(ReportSys::ReportTemplate* tmpl) {
    fillOrderParams(tmpl, {kRecServOp, kExpServOp});
}

void TFMain::fillOperationOrderParams(ReportSys::ReportTemplate* tmpl) {
    fillOrderParams(tmpl, {kExpOper, kRecOper});
}

void TFMain::fillOrderParams(ReportSys::ReportTemplate* tmpl, std::initializer_list<int> entries) {
    const int contractId = selectedKey(ContractsDS.get(), QStringLiteral("CONTRACT_ID"));
    const int opId = selectedKey(OpsDS.get(), QStringLiteral("OP_ID"));
    ReportSys::ReportEvnt* event = tmpl->getEvent();
    for (const int index : entries) {
        const OrderEntry& entry = kOrderEntries[index];
        // The next try is for the other kind of order.
        if (!isOfKind(event, entry.kind)) continue;
        const bool ofOperation = entry.lookup == OrderLookup::Operation;
        std::optional<TPenaltyContractInfo> contract;
        if (!ofOperation) contract.emplace(contractId, nullptr);
        // The order may have gone since the menu was built: a document without it must not be printed.
        const std::optional<int> orderId = findOrder(entry, contract ? &*contract : nullptr, opId);
        if (!orderId) throw core::Exception(message(QStringLiteral("OrderGone")));
        TolvReports::DocumentIds ids;
        ids.warrantId = 0;
        ids.contractId = ofOperation ? entry.operationFillContract : contractId;
        ids.operationId = ofOperation ? opId : -1;
        ids.warrantCode = QString::fromLatin1(entry.code);
        step(event->getCode() + QStringLiteral(".fillParams(") +
             argsText({QString::number(ids.warrantId), QString::number(ids.contractId),
                       QString::number(ids.operationId), ids.warrantCode}) +
             u')');
        TolvReports::fillEventParams(event, ids);
        // The fill's own lookup of a contract order takes any date; the entry stands for the order the
        // menu found, so WARRANT is that order's.
        auto* warrant = static_cast<ReportParamWarrant*>(event->getParamGroup(QStringLiteral("WARRANT")));
        warrant->fill(*orderId, -1, -1, QStringLiteral("0"));
        event->collectParams();
        return;
    }
    throw core::Exception(message(QStringLiteral("IDS_74")) + message(QStringLiteral("IDS_75")) +
                          tmpl->getDisplayName());
}

}  // namespace TolvMain
