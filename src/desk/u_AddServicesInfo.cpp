/*
 * Lists the additional services of one contract and its operations in a grid, and deletes a
 * sale-down service from that list. load() rebuilds the query, its fields and its columns on each
 * call and remembers the contract id. The deletion works on the list's current row: it copies the
 * row's values, asks the user, then removes the service and recalculates the receipt order in the
 * wrapper's own transaction. Once that is committed, the list is loaded again for the remembered
 * contract.
 */
#include "PenaltyContracts.h"
#include "Warrantcalculation.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_AddServices.h"
#include "u_SaveStep.h"

namespace TolvLogic {

using core::DateTime;
using kvtr::tr;

namespace {

// Each row holds a key, the Russian words and the Ukrainian ones. A %1 has to stand in both
// languages, and the leading or trailing spaces matter where a caller joins the text with a name
// or a number.
const kvtr::Text kTexts[] = {
    {"u_AddServices.AddServicesInfo.load.NAME", u"Услуга", u"Послуга"},
    // The currency name follows the text directly.
    {"u_AddServices.AddServicesInfo.load.PRICE_F", u"Цена, ", u"Ціна, "},
    {"u_AddServices.AddServicesInfo.createPopup.Caption", u"Удалить", u"Видалити"},
    {"u_AddServices.deleteSaleDownService.MessageDlg", u" по договору", u" за договором"},
    {"u_AddServices.typeBusy",
     u"Вид услуги сейчас изменяется в справочнике на другом рабочем месте. Ничего не записано: повторите "
     u"позже.",
     u"Вид послуги зараз змінюється в довіднику на іншому робочому місці. Нічого не записано: повторіть "
     u"пізніше."},
    {"u_AddServices.typeWait",
     u"Вид услуги сейчас изменяется в справочнике на другом рабочем месте: ожидание этого изменения (не "
     u"дольше %1 с)…",
     u"Вид послуги зараз змінюється в довіднику на іншому робочому місці: очікування цієї зміни (не довше %1 "
     u"с)…"},
    {"u_AddServices.DirAddServices.BeforeDelete.charged",
     u"Эту услугу уже начисляли: пока есть её начисления, она остаётся в справочнике.",
     u"Цю послугу вже нараховували: поки є її нарахування, вона залишається в довіднику."},
    {"u_AddServices.DirAddServices.scGetArticleNum.NoService",
     u"Услуга с кодом %1 не найдена в справочнике дополнительных услуг",
     u"Послугу з кодом %1 не знайдено в довіднику додаткових послуг"},
    {"u_AddServices.DirAddServices.scGetArticleNum.NoArticle",
     u"У услуги «%1» нет номера артикула для фискального чека. Измените её строку в справочнике "
     u"дополнительных услуг: сохранённая, она получит номер.",
     u"Послуга «%1» не має номера артикула для фіскального чека. Змініть її рядок у довіднику додаткових "
     u"послуг: збережена, вона отримає номер."},
    {"u_AddServices.typeGone",
     u"Вид услуги удалён из справочника на другом рабочем месте. Ничего не записано: откройте окно снова.",
     u"Вид послуги вилучено з довідника на іншому робочому місці. Нічого не записано: відкрийте вікно "
     u"знову."},
};

// Names the column in the select below, the field made in load() and the lookup in
// canDeleteCurrent(); the three have to agree.
const QString kEvent = QStringLiteral("ID_EVENT");

// The contract's own services are those of events 0 and 3 under its id; the others hang on its
// operations. Both conditions are needed: ID_OBJ alone does not tell a contract from an operation.
const QString kSelect = QStringLiteral(
    " select A.ID, D.ID_EVENT, A.ID_OBJ, A.NAME, A.PRICE, A.DATA from ADD_SERVICES A "
    "join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE "
    "where (A.ID_OBJ = :CONTRACT_ID and D.ID_EVENT in (0, 3)) or "
    "(A.ID_OBJ in (select P.OP_ID from PENALTY_OPERATIONS P where P.DEPOSIT_ID = :CONTRACT_ID) and "
    "D.ID_EVENT not in (0, 3)) ");

}  // namespace

// Constant initialisation makes the table usable before any dynamic initialiser runs.
constinit const kvtr::Texts AddServicesInfo::texts{kTexts};

// The grid may be null: load() then fills the data set and binds nothing.
AddServicesInfo::AddServicesInfo(fb::Transaction* transaction, grid::GridView* grid)
    : QueryWrapper(transaction), grid_(grid) {}

AddServicesInfo::~AddServicesInfo() = default;

// Returns true when the contract has at least one service to show. An id of 0 or below, such as
// the -1 of an unsaved contract, runs no query and gives false, yet the fields and columns are
// still set up.
bool AddServicesInfo::load(int contractId) {
    contractId_ = contractId;
    // A second load(), such as the one after a deletion, would otherwise add the same fields and
    // columns again.
    close();
    clearFields();
    clearColumns();
    setSql(kSelect);
    // The id settles the order of services that share a date, so rows do not change places between
    // loads.
    setOrderBy(QStringLiteral("A.DATA, A.ID"));
    addIntegerField(QStringLiteral("ID"));
    addIntegerField(kEvent);
    addIntegerField(QStringLiteral("ID_OBJ"));
    addStringField(QStringLiteral("NAME"), 255);
    addMoney100Field(QStringLiteral("PRICE"));
    addDateField(QStringLiteral("DATA"));
    addColumnEh(QStringLiteral("NAME"), 180, tr("u_AddServices.AddServicesInfo.load.NAME", u"Услуга"),
                noSortMarker);
    addColumnEh(QStringLiteral("PRICE"), 70,
                tr("u_AddServices.AddServicesInfo.load.PRICE_F", u"Цена") + utl::Valuta::getValutaName(),
                noSortMarker);
    addColumnEh(QStringLiteral("DATA"), 80, tr("field.DATE", u"Дата"), noSortMarker);
    bool rows = false;
    if (contractId_ > 0) {
        prepareSql();
        getQuery()->setParam(QStringLiteral("CONTRACT_ID"), contractId_);
        // The emptiness test is reached only after open() has succeeded.
        rows = IbDataSetWrapper::open() && !getDataSet()->isEmpty();
    }
    // Done last, when the columns are declared, and also when no query ran, so the grid does not
    // depend on there being rows.
    if (grid_) bindGridEh(grid_);
    return rows;
}

// The tests run in this order because a field can be read only from an open data set that has a
// current row.
bool AddServicesInfo::canDeleteCurrent() {
    data::Dataset* ds = getDataSet();
    return ds->active() && !ds->isEmpty() && ds->fieldByName(kEvent).asInteger() == astSALEDOWN;
}

// Checks the row again by itself, so a call made with no row or with another kind of service does
// nothing. Cancelling the question also leaves everything as it was.
void AddServicesInfo::deleteSaleDownService() {
    if (!canDeleteCurrent()) return;
    data::Dataset& ds = *getDataSet();
    // The contract id comes from the row, not from contractId_. All values are copied before the
    // question, so the steps below do not depend on which row is current.
    const int contractId = ds.fieldByName(QStringLiteral("ID_OBJ")).asInteger();
    const int rowId = ds.fieldByName(QStringLiteral("ID")).asInteger();
    // The time of day is cut off because the cash day and the order are addressed by whole dates.
    const DateTime date = ds.fieldByName(QStringLiteral("DATA")).asDateTime().datePart();
    const QString name = ds.fieldByName(QStringLiteral("NAME")).asString();
    // A contract deleted meanwhile raises its own error here, before anything is asked or changed.
    TPenaltyContractInfo contract(contractId, nullptr);
    const QString number = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_NUM).toText().trimmed();
    const QString question = tr("u_AddServices.AddServicesInfo.createPopup.Caption", u"Удалить") +
                             QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                             tr("u_AddServices.deleteSaleDownService.MessageDlg", u" для договора") +
                             QStringLiteral(" №") + number + u'?';
    if (!ui::askOkCancel(question)) return;

    // The deletion and the day's orders commit together: a receipt order never counts a service that is
    // gone, nor misses one that stayed.
    fb::Transaction* t = getTransaction();
    const BranchKey branch = contract.branch();
    try {
        // Comes before the deletion, so the day is taken before anything in it changes.
        takeCashDays(*t, branch, {date});
        TakingSaleDownService services(contractId, date, t);
        services.deleteService(rowId);
        // The recalculation gets the services after the deletion, hence without the removed row.
        // When scCreate() gives null, this step is skipped and the deletion is still committed.
        if (auto calc = WarrantCalculationManager::scCreate(date, branch, t))
            calc->recalc(date, contract, QStringLiteral("RECEIPT_SERVICE"), nullptr, &services, QString());
        t->commitRetaining();
    } catch (...) {
        // Retaining keeps the list open on the rows that still stand.
        if (t->inTransaction()) t->rollbackRetaining();
        // The caller gets the original error, and the reload below is skipped.
        throw;
    }
    load(contractId_);
}

}  // namespace TolvLogic
