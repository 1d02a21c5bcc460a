/*
 * Prints are prepared here for contracts, their operations and cash documents: each kind of
 * document has an event that gathers the values for one document. An event's constructor loads its
 * templates and adds its parameter groups; later fillParams clears the event's params and calls
 * fill on those groups with the ids it was given. Groups are found again by a text code, so what
 * initParameters adds and what fillParams asks for must agree. From a menu, control passes through
 * the function made by initParamsCallback to fillEventParams, which picks the event's class. The
 * events themselves come from createDocumentEvents, and renameDocumentEvents later changes nothing
 * but their names.
 */
#include "u_TolvReportSystem.h"

#include <memory>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "kv_Translator.h"
#include "u_TolvReportParameters.h"

using core::DateTime;

namespace {

// Each row holds a key, the Russian text and the Ukrainian text. The keys ending in .Name are put
// together at run time by eventName from a class name, so renaming an event class means renaming
// its row too. Marks such as %1 and %2 must stay the same in both languages, because one caller
// fills either text. The whole table also leaves the unit through tolvReportSystemTexts.
const kvtr::Text kTexts[] = {
    {"kv_RtfUtil.noDesktopOpener",
     u"на компьютере нет программы xdg-open, которой рабочий стол открывает документы",
     u"на комп'ютері немає програми xdg-open, якою робочий стіл відкриває документи"},
    {"kv_FileUtils.notOpened", u"Файл записан:\n%1\nи не открыт: %2.\nОн лежит в папке:\n%3",
     u"Файл записано:\n%1\nі не відкрито: %2.\nВін лежить у папці:\n%3"},
    {"kv_FileUtils.viewerMissing", u"программа %1 не найдена", u"програму %1 не знайдено"},
    {"kv_FileUtils.viewerNotStarted", u"программа %1 не запустилась: %2", u"програма %1 не запустилася: %2"},
    {"kv_FileUtils.noProgram", u"на компьютере нет программы, которая открывает такие файлы",
     u"на комп'ютері немає програми, яка відкриває такі файли"},
    {"kv_FileUtils.programFailed", u"программа %1 завершилась с ошибкой (код %2)",
     u"програма %1 завершилася з помилкою (код %2)"},
    {"u_TolvReportSystem.ReportEvntContract.Name", u"Договор - Заключение договора",
     u"Договір - Укладання договору"},
    {"u_TolvReportSystem.ReportEvntCntrGold.Name", u"Договор - Заключение договора (д.м.)",
     u"Договір - Укладання договору (д.м.)"},
    {"u_TolvReportSystem.ReportEvntCntrForSale.Name", u"Договор - Выставление на реализацию",
     u"Договір - Виставлення на реалізацію"},
    {"u_TolvReportSystem.ReportEvntCntrSale.Name", u"Договор - Реализация", u"Договір - Реалізація"},
    {"u_TolvReportSystem.ReportEvntCntrClose.Name", u"Договор - Закрытие договора",
     u"Договір - Закриття договору"},
    {"u_TolvReportSystem.ReportEvntCntrCloseGold.Name", u"Договор - Закрытие договора (д.м.)",
     u"Договір - Закриття договору (д.м.)"},
    {"u_TolvReportSystem.ReportEvntProlong.Name", u"Договор - Заявление об отсрочке",
     u"Договір - Заява на прострочення"},
    {"u_TolvReportSystem.ReportEvntOpPay.Name", u"Операция - Погашение кредита",
     u"Операція - Погашення кредиту"},
    {"u_TolvReportSystem.ReportEvntOpInc.Name", u"Операция - Увеличение займа",
     u"Операція - Збільшення займу"},
    {"u_TolvReportSystem.ReportEvntCbCashBook.Name", u"Касса - Кассовая книга", u"Каса - Касова книга"},
    {"u_TolvReportSystem.ReportEvntCbRegBook.Name", u"Касса - Журнал регистрации",
     u"Каса - Журнал реєстрації"},
    {"u_TolvReportSystem.ReportEvntCbWReceipt.Name", u"Касса - Приходный ордер", u"Каса - Прибутковий ордер"},
    {"u_TolvReportSystem.ReportEvntCbWExpense.Name", u"Касса - Расходный ордер", u"Каса - Видатковий ордер"},
    {"u_TolvReportSystem.ReportEvntCbRReceipt.Name", u"Касса - Ведомость приходная",
     u"Каса - Відомість прибуткова"},
    {"u_TolvReportSystem.ReportEvntCbRExpense.Name", u"Касса - Ведомость расходная",
     u"Каса - Відомість видаткова"},
    {"u_TolvReportSystem.CashBookPrinting.Unsupported", u"Печать этого кассового документа не подключена: ",
     u"Друк цього касового документа не підключено: "},
};

// The translated name of the class's event, with the table's Russian text as the default.
QString eventName(const char* className) {
    // For ReportEvntOpPay the key becomes "u_TolvReportSystem.ReportEvntOpPay.Name". The text is
    // looked up once, at the call, so a name already given to an event does not follow a later
    // switch of language; renameDocumentEvents exists for that.
    const QByteArray key = QByteArrayLiteral("u_TolvReportSystem.") + className + QByteArrayLiteral(".Name");
    return kvtr::textOf(kTexts, "", key.constData());
}

// Finds a group the event already owns and gives it back under its real type, so that its own fill
// can be called. The cast is not checked at run time: the code and the type named in the call must
// belong to the same group, and the event's initParameters must have added it.
template <class Group>
Group& group(ReportSys::ReportEvnt& event, const char* code) {
    return *static_cast<Group*>(event.getParamGroup(QLatin1String(code)));
}

// The operation's day for its services, the zero date when no row has that id.
DateTime operationDay(int operationId) {
    // The day comes from the operation's own row, not from its contract, because the services of a
    // payment or a closing are asked for by the operation's date. Select gives 0 when there is no
    // such row, and the value is then not read at all. datePart drops the time, so 14:30 and 09:00
    // of one day give the same result.
    TolvLogic::TPenaltyOperationInfo operation(operationId, false);
    if (operation.Select() == 0) return DateTime();
    return operation.getValue(TolvLogic::TPenaltyOperationInfo::oOP_DATE).toDateTime().datePart();
}

// Counterpart of operationDay for the opening documents, where no operation is at hand and the
// contract's date stands for the day of the services.
DateTime contractDay(int contractId) {
    const TolvLogic::TPenaltyContractInfo contract(contractId, nullptr);
    return contract.getContractValue(TolvLogic::TPenaltyContractInfo::cCONTRACT_DATE).toDateTime().datePart();
}

// The five groups shared by the opening and closing events. The services group is left to the
// callers, and so is the operation group, which the closing events alone add on top of these.
void addContractGroups(ReportSys::ReportEvnt& e) {
    e.addParameter(std::make_unique<ReportParamCommon>());
    e.addParameter(std::make_unique<ReportParamCompany>());
    e.addParameter(std::make_unique<ReportParamAgent>());
    e.addParameter(std::make_unique<ReportParamClient>());
    e.addParameter(std::make_unique<ReportParamContract>());
}

// Fills the opening documents, ordinary and gold alike. It asks for the SERVICE group, which
// addContractGroups does not add, so an event that uses this function must add
// ReportParamAddServices itself.
void fillOpening(ReportSys::ReportEvnt& e, int contractId) {
    // The event object lives on between prints, so the values of the previous document are dropped
    // first. Clearing after any of the fills would lose what they had put in.
    e.getParams().clear();
    group<ReportParamCommon>(e, "COMMON").fill();
    group<ReportParamCompany>(e, "COMPANY").fill();
    group<ReportParamAgent>(e, "AGENT").fill(contractId);
    group<ReportParamClient>(e, "CLIENT").fill(contractId);
    group<ReportParamContract>(e, "CONTRACT").fill(contractId);
    // The id given to the services here is the contract's, paired with event number 0; the other
    // fills in this unit pass an operation's id with 1, 2 or 4. The number and the kind of id
    // therefore have to change together.
    group<ReportParamAddServices>(e, "SERVICE").fill(contractId, 0, contractDay(contractId));
}

// Fills the closing documents, ordinary and gold alike. The client, agent and contract groups work
// from the contract's id, while the operation and its services work from the id of the operation
// that closed it, so both ids must belong to the same deal.
void fillClosing(ReportSys::ReportEvnt& e, int contractId, int operationId) {
    e.getParams().clear();
    group<ReportParamCommon>(e, "COMMON").fill();
    group<ReportParamCompany>(e, "COMPANY").fill();
    group<ReportParamAgent>(e, "AGENT").fill(contractId);
    group<ReportParamClient>(e, "CLIENT").fill(contractId);
    group<ReportParamContract>(e, "CONTRACT").fill(contractId);
    group<ReportParamOperation>(e, "OPERATION").fill(operationId);
    // Number 4 selects the services of a closing, and they are looked up under the operation's id
    // and on the operation's day.
    group<ReportParamAddServices>(e, "SERVICE").fill(operationId, 4, operationDay(operationId));
}

// The whole set for the events of a single operation. Unlike addContractGroups it already includes
// the operation and the services, so its callers add nothing more; the codes fillOperation asks
// for are exactly these seven groups.
void initOperationGroups(ReportSys::ReportEvnt& e) {
    e.addParameter(std::make_unique<ReportParamCommon>());
    e.addParameter(std::make_unique<ReportParamCompany>());
    e.addParameter(std::make_unique<ReportParamContract>());
    e.addParameter(std::make_unique<ReportParamClient>());
    e.addParameter(std::make_unique<ReportParamAgent>());
    e.addParameter(std::make_unique<ReportParamOperation>());
    e.addParameter(std::make_unique<ReportParamAddServices>());
}

// Shared by the repayment and the increase, which differ only in serviceEvent: 1 for the first and
// 2 for the second. The operation's id comes first here, whereas fillClosing takes the contract's
// id first; all are plain ints, so the compiler will not notice a swap.
void fillOperation(ReportSys::ReportEvnt& e, int operationId, int contractId, int serviceEvent) {
    e.getParams().clear();
    group<ReportParamCommon>(e, "COMMON").fill();
    group<ReportParamCompany>(e, "COMPANY").fill();
    group<ReportParamContract>(e, "CONTRACT").fill(contractId);
    group<ReportParamClient>(e, "CLIENT").fill(contractId);
    group<ReportParamAgent>(e, "AGENT").fill(contractId);
    group<ReportParamOperation>(e, "OPERATION").fill(operationId);
    group<ReportParamAddServices>(e, "SERVICE").fill(operationId, serviceEvent, operationDay(operationId));
}

// Receipt and expense orders use the same three groups, so a group added here reaches both, and
// fillWarrant has to fill it for both.
void initWarrantGroups(ReportSys::ReportEvnt& e) {
    e.addParameter(std::make_unique<ReportParamCommon>());
    e.addParameter(std::make_unique<ReportParamCompany>());
    e.addParameter(std::make_unique<ReportParamWarrant>());
}

// The warrant group takes all the ids and the code at once; there are no separate contract or
// operation groups in these events. Nothing here tells a receipt from an expense order: the two
// events differ in their code and name, and so in their templates.
void fillWarrant(ReportSys::ReportEvnt& e, int warrantId, int contractId, int operationId,
                 const QString& code) {
    e.getParams().clear();
    group<ReportParamWarrant>(e, "WARRANT").fill(warrantId, contractId, operationId, code);
    group<ReportParamCompany>(e, "COMPANY").fill();
    group<ReportParamCommon>(e, "COMMON").fill();
}

// The part common to putting an item up for sale and selling it. It clears the params, so it has
// to run before the caller fills its own FORSALE or SALE group; in the other order that group's
// values would be lost.
void fillSaleSide(ReportSys::ReportEvnt& e, int contractId) {
    e.getParams().clear();
    group<ReportParamCommon>(e, "COMMON").fill();
    group<ReportParamContract>(e, "CONTRACT").fill(contractId);
    group<ReportParamAgent>(e, "AGENT").fill(contractId);
}

}  // namespace

// The constructors load the templates and then add the groups, as every event does.
#define TOLV_EVENT_CONSTRUCTOR(Class, code)                                           \
    Class::Class() : ReportSys::ReportEvnt(QStringLiteral(code), eventName(#Class)) { \
        load();                                                                       \
        initParameters();                                                             \
    }

// Each line below expands to a constructor. The class name is turned into a string for eventName,
// so ReportEvntCntrSale takes its name from the key "u_TolvReportSystem.ReportEvntCntrSale.Name".
// Inside a constructor the virtual call to initParameters reaches the version of the class being
// built, never one of a class derived from it. The codes are repeated in the table of
// renameDocumentEvents and must be kept equal there.
TOLV_EVENT_CONSTRUCTOR(ReportEvntContract, "CNTR_OPEN")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCntrGold, "CNTR_OPEN_GOLD")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCntrForSale, "CNTR_FORSALE")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCntrSale, "CNTR_SALE")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCntrClose, "CNTR_CLOSE")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCntrCloseGold, "CNTR_CLOSE_GOLD")
TOLV_EVENT_CONSTRUCTOR(ReportEvntProlong, "CNTR_PROLONG")
TOLV_EVENT_CONSTRUCTOR(ReportEvntOpPay, "OP_PAY")
TOLV_EVENT_CONSTRUCTOR(ReportEvntOpInc, "OP_INC")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbCashBook, "CB_CASHBOOK")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbRegBook, "CB_REGBOOK")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbWReceipt, "CB_WRECEIPT")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbWExpense, "CB_WEXPENSE")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbRReceipt, "CB_RRECEIPT")
TOLV_EVENT_CONSTRUCTOR(ReportEvntCbRExpense, "CB_REXPENSE")
#undef TOLV_EVENT_CONSTRUCTOR

void ReportEvntContract::initParameters() {
    addContractGroups(*this);
    // Needed by fillOpening, which asks for the SERVICE group; the shared set does not contain it.
    addParameter(std::make_unique<ReportParamAddServices>());
}
void ReportEvntContract::fillParams(int contractId) {
    fillOpening(*this, contractId);
}

void ReportEvntCntrGold::initParameters() {
    addContractGroups(*this);
    addParameter(std::make_unique<ReportParamAddServices>());
}
void ReportEvntCntrGold::fillParams(int contractId) {
    fillOpening(*this, contractId);
}

// No client, company or services group is added here, so fillParams must not ask for them. The
// FORSALE group is what sets this event apart from the sale.
void ReportEvntCntrForSale::initParameters() {
    addParameter(std::make_unique<ReportParamCommon>());
    addParameter(std::make_unique<ReportParamContract>());
    addParameter(std::make_unique<ReportParamForSale>());
    addParameter(std::make_unique<ReportParamAgent>());
}
void ReportEvntCntrForSale::fillParams(int contractId) {
    fillSaleSide(*this, contractId);
    // Comes after fillSaleSide because that call clears the params.
    group<ReportParamForSale>(*this, "FORSALE").fill(contractId);
}

void ReportEvntCntrSale::initParameters() {
    addParameter(std::make_unique<ReportParamCommon>());
    addParameter(std::make_unique<ReportParamContract>());
    addParameter(std::make_unique<ReportParamSale>());
    addParameter(std::make_unique<ReportParamAgent>());
}
void ReportEvntCntrSale::fillParams(int contractId) {
    fillSaleSide(*this, contractId);
    // The same order as for FORSALE: the shared part clears and fills first, the sale's own values
    // follow.
    group<ReportParamSale>(*this, "SALE").fill(contractId);
}

void ReportEvntCntrClose::initParameters() {
    addContractGroups(*this);
    // These two complete the shared contract groups to the seven that fillClosing asks for.
    addParameter(std::make_unique<ReportParamOperation>());
    addParameter(std::make_unique<ReportParamAddServices>());
}
void ReportEvntCntrClose::fillParams(int contractId, int operationId) {
    fillClosing(*this, contractId, operationId);
}

void ReportEvntCntrCloseGold::initParameters() {
    addContractGroups(*this);
    addParameter(std::make_unique<ReportParamOperation>());
    addParameter(std::make_unique<ReportParamAddServices>());
}
void ReportEvntCntrCloseGold::fillParams(int contractId, int operationId) {
    fillClosing(*this, contractId, operationId);
}

// This event has its own set of four, without the common and agent groups, and so fills them
// itself instead of using one of the shared functions.
void ReportEvntProlong::initParameters() {
    addParameter(std::make_unique<ReportParamProlong>());
    addParameter(std::make_unique<ReportParamClient>());
    addParameter(std::make_unique<ReportParamContract>());
    addParameter(std::make_unique<ReportParamCompany>());
}
void ReportEvntProlong::fillParams(int contractId) {
    getParams().clear();
    group<ReportParamProlong>(*this, "PROLONG").fill(contractId);
    group<ReportParamClient>(*this, "CLIENT").fill(contractId);
    group<ReportParamContract>(*this, "CONTRACT").fill(contractId);
    group<ReportParamCompany>(*this, "COMPANY").fill();
}

void ReportEvntOpPay::initParameters() {
    initOperationGroups(*this);
}
// The operation comes first and the contract second, the reverse of the closing events. With
// operation 70 of contract 12 the call is fillParams(70, 12).
void ReportEvntOpPay::fillParams(int operationId, int contractId) {
    fillOperation(*this, operationId, contractId, 1);
}

void ReportEvntOpInc::initParameters() {
    initOperationGroups(*this);
}
void ReportEvntOpInc::fillParams(int operationId, int contractId) {
    // Number 2 asks for the services of an increase; apart from it, this event is filled just like
    // the repayment.
    fillOperation(*this, operationId, contractId, 2);
}

void ReportEvntCbCashBook::initParameters() {
    addParameter(std::make_unique<ReportParamCashBook>());
}
// The sheet number is a quint8, so it can hold 0 to 255. The day, the branch and the number go to
// one group, which supplies all the values of this document.
void ReportEvntCbCashBook::fillParams(DateTime day, int branchId, quint8 sheetNumber) {
    getParams().clear();
    group<ReportParamCashBook>(*this, "CASHBOOK").fill(day, branchId, sheetNumber);
}

void ReportEvntCbRegBook::initParameters() {
    addParameter(std::make_unique<ReportParamCompany>());
    addParameter(std::make_unique<ReportParamRegBook>());
}
// Takes a period where the cash book takes a single day; both ends are handed on as they are,
// without ordering them or cutting off the time here.
void ReportEvntCbRegBook::fillParams(DateTime firstDay, DateTime lastDay, int branchId) {
    getParams().clear();
    group<ReportParamCompany>(*this, "COMPANY").fill();
    group<ReportParamRegBook>(*this, "REGBOOK").fill(firstDay, lastDay, branchId);
}

void ReportEvntCbRReceipt::initParameters() {
    addParameter(std::make_unique<ReportParamRegister>());
}
void ReportEvntCbRReceipt::fillParams(int registerId) {
    getParams().clear();
    // The flag is the only difference in filling between the two register statements: true for the
    // receipts, false for the expenses. Both use the same REGISTER group.
    group<ReportParamRegister>(*this, "REGISTER").fill(registerId, true);
}

void ReportEvntCbRExpense::initParameters() {
    addParameter(std::make_unique<ReportParamRegister>());
}
void ReportEvntCbRExpense::fillParams(int registerId) {
    getParams().clear();
    group<ReportParamRegister>(*this, "REGISTER").fill(registerId, false);
}

void ReportEvntCbWReceipt::initParameters() {
    initWarrantGroups(*this);
}
void ReportEvntCbWReceipt::fillParams(int warrantId, int contractId, int operationId, const QString& code) {
    fillWarrant(*this, warrantId, contractId, operationId, code);
}

void ReportEvntCbWExpense::initParameters() {
    initWarrantGroups(*this);
}
void ReportEvntCbWExpense::fillParams(int warrantId, int contractId, int operationId, const QString& code) {
    fillWarrant(*this, warrantId, contractId, operationId, code);
}

namespace TolvReports {

// Every class tested here derives directly from ReportEvnt, so at most one cast succeeds and the
// order of the tests does not matter. A null event fails all the casts and gives false. The
// argument order differs between branches: closings take the contract first, operations take the
// operation first. The cash book uses firstDay as its day and ignores lastDay. A new event class
// needs its own branch here, or its menu prints go on without being filled.
bool fillEventParams(ReportSys::ReportEvnt* event, const DocumentIds& ids) {
    if (auto* e = dynamic_cast<ReportEvntContract*>(event))
        e->fillParams(ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntCntrGold*>(event))
        e->fillParams(ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntCntrForSale*>(event))
        e->fillParams(ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntCntrSale*>(event))
        e->fillParams(ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntCntrClose*>(event))
        e->fillParams(ids.contractId, ids.operationId);
    else if (auto* e = dynamic_cast<ReportEvntCntrCloseGold*>(event))
        e->fillParams(ids.contractId, ids.operationId);
    else if (auto* e = dynamic_cast<ReportEvntProlong*>(event))
        e->fillParams(ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntOpPay*>(event))
        e->fillParams(ids.operationId, ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntOpInc*>(event))
        e->fillParams(ids.operationId, ids.contractId);
    else if (auto* e = dynamic_cast<ReportEvntCbCashBook*>(event))
        e->fillParams(ids.firstDay, ids.branchId, ids.sheetNumber);
    else if (auto* e = dynamic_cast<ReportEvntCbRegBook*>(event))
        e->fillParams(ids.firstDay, ids.lastDay, ids.branchId);
    else if (auto* e = dynamic_cast<ReportEvntCbRReceipt*>(event))
        e->fillParams(ids.registerId);
    else if (auto* e = dynamic_cast<ReportEvntCbRExpense*>(event))
        e->fillParams(ids.registerId);
    else if (auto* e = dynamic_cast<ReportEvntCbWReceipt*>(event))
        e->fillParams(ids.warrantId, ids.contractId, ids.operationId, ids.warrantCode);
    else if (auto* e = dynamic_cast<ReportEvntCbWExpense*>(event))
        e->fillParams(ids.warrantId, ids.contractId, ids.operationId, ids.warrantCode);
    else
        return false;
    return true;
}

ReportSys::InitParamsCallback initParamsCallback(std::function<DocumentIds()> selected) {
    // The function that reads the window's selection is kept inside the callback and called anew
    // at each click, so whatever it refers to must live as long as the callback. The result of
    // fillEventParams is dropped: a template of some other event keeps its params as they were.
    return [selected = std::move(selected)](ReportSys::ReportTemplate* tmpl) {
        fillEventParams(tmpl->getEvent(), selected());
    };
}

void createDocumentEvents(bool afterLanguageChange) {
    ReportSys::ReportSystem& system = ReportSys::ReportSystem::instance();
    // The flag goes up before any event is rebuilt, because the constructors below already call
    // load. The old events are deleted before new ones with the same codes are registered, and
    // pointers to the old ones must not be kept past this point.
    if (afterLanguageChange) {
        system.setResetActive(true);
        system.deleteEvents();
    }
    system.addReportEvent(std::make_unique<ReportEvntContract>());
    system.addReportEvent(std::make_unique<ReportEvntCntrGold>());
    system.addReportEvent(std::make_unique<ReportEvntCntrForSale>());
    system.addReportEvent(std::make_unique<ReportEvntCntrSale>());
    system.addReportEvent(std::make_unique<ReportEvntCntrClose>());
    system.addReportEvent(std::make_unique<ReportEvntCntrCloseGold>());
    system.addReportEvent(std::make_unique<ReportEvntProlong>());
    system.addReportEvent(std::make_unique<ReportEvntOpPay>());
    system.addReportEvent(std::make_unique<ReportEvntOpInc>());
    system.addReportEvent(std::make_unique<ReportEvntCbCashBook>());
    system.addReportEvent(std::make_unique<ReportEvntCbRegBook>());
    system.addReportEvent(std::make_unique<ReportEvntCbWReceipt>());
    system.addReportEvent(std::make_unique<ReportEvntCbWExpense>());
    system.addReportEvent(std::make_unique<ReportEvntCbRReceipt>());
    system.addReportEvent(std::make_unique<ReportEvntCbRExpense>());
    // Both checks come last, when all fifteen events have loaded their templates and are
    // registered.
    ReportSys::checkForNewReports(system);
    ReportSys::checkForLostedReports(system);
}

void renameDocumentEvents() {
    // Links an event's code to the class name from which its text key is made. It repeats the
    // pairs of the constructor list above, and an event whose code has no row here keeps its old
    // name.
    static const std::pair<const char*, const char*> kClasses[] = {
        {"CNTR_OPEN", "ReportEvntContract"},
        {"CNTR_OPEN_GOLD", "ReportEvntCntrGold"},
        {"CNTR_FORSALE", "ReportEvntCntrForSale"},
        {"CNTR_SALE", "ReportEvntCntrSale"},
        {"CNTR_CLOSE", "ReportEvntCntrClose"},
        {"CNTR_CLOSE_GOLD", "ReportEvntCntrCloseGold"},
        {"CNTR_PROLONG", "ReportEvntProlong"},
        {"OP_PAY", "ReportEvntOpPay"},
        {"OP_INC", "ReportEvntOpInc"},
        {"CB_CASHBOOK", "ReportEvntCbCashBook"},
        {"CB_REGBOOK", "ReportEvntCbRegBook"},
        {"CB_WRECEIPT", "ReportEvntCbWReceipt"},
        {"CB_WEXPENSE", "ReportEvntCbWExpense"},
        {"CB_RRECEIPT", "ReportEvntCbRReceipt"},
        {"CB_REXPENSE", "ReportEvntCbRExpense"}};
    ReportSys::ReportSystem& system = ReportSys::ReportSystem::instance();
    for (int i = 0; i < system.getEventsCount(); ++i) {
        ReportSys::ReportEvnt* event = system.getEvent(i);
        // The codes in the table are all different, so at most one row matches an event and the
        // loop needs no early exit. For "CNTR_SALE" it finds ReportEvntCntrSale, and eventName
        // then reads that class's text afresh.
        for (const auto& [code, className] : kClasses)
            if (event->getCode() == QLatin1String(code)) event->setName(eventName(className));
    }
}

std::vector<std::pair<QString, QString>> tolvReportSystemTexts(int language) {
    return kvtr::textsIn(kTexts, language);
}

}  // namespace TolvReports
