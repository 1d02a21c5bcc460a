// The main window's contract list: which list the state filter shows, the search panel's conditions,
// binding and reloading the grid, the pause before the per-contract work, the enabled states of the
// contract and operation actions, the row colours, the client and agent pickers and the grid gestures.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Book.h"
#include "PenaltyContracts.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "U_Zayavlenie.h"
#include "f_Main.h"
#include "kvF_SetGridColumns.h"
#include "kv_DbGridUtl.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_settingsFile.h"
#include "platform/fb/Database.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "u_Act.h"
#include "u_ContractListRules.h"
#include "u_VersionConfig.h"

namespace TolvMain {

using TolvLogic::TPenaltyContracts;

namespace {

// Written as red, green and blue bytes with no alpha, the same form in which
// gr_ContractsGetCellParams builds the text colour. For example, 0xA6CAF0 is red A6, green CA,
// blue F0.
constexpr quint32 kArchiveColour = 0xE3E3E3;  // the light 3-D colour of the platform
constexpr quint32 kImportColour = 0xA6CAF0;   // sky blue

// Hands the keys of a grid to the window before the grid acts on them.
class KeyFilter : public QObject {
public:
    // The parent owns the filter, so a filter made with its grid as parent lives as long as that
    // grid and is not deleted by hand.
    KeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> onKey)
        : QObject(parent), onKey_(std::move(onKey)) {}
    // Returning true ends the event here and the grid does not see the key. Key presses the
    // callback declines, and all other events, go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && onKey_(static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> onKey_;
};

// Qt reports the main Enter key and the one on the keypad as different codes; both count.
bool isEnter(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// The caller chooses the value that means nothing is there: 0 for ids, 255 for a contract state.
// It is returned for a missing, closed or empty set, an unknown field and a NULL, so a real value
// should not equal it.
int intOf(data::Dataset* set, const QString& field, int none) {
    if (!set || !set->active() || set->isEmpty()) return none;
    data::Field* f = set->findField(field);
    return f && !f->isNull() ? f->asInteger() : none;
}

}  // namespace

// Makes the connections of the list once, at setup. Each slot that reaches the database runs
// inside guarded, because an exception must not pass through Qt's signal delivery.
void TFMain::setupContractList() {
    connect(timeForCalcPercents, &QTimer::timeout, this,
            [this] { guarded([this] { timeForCalcPercentsTimer(); }); });
    connect(bt_Search, &QPushButton::clicked, this, [this] { guarded([this] { openContractList(); }); });
    // This handler puts the fields back but does not itself search; the search button or Enter
    // does that.
    connect(bt_DefaultFilter, &QPushButton::clicked, this, [this] { resetFilterPanel(); });
    // The Enter key in the number, client and agent fields searches.
    for (QLineEdit* edit : {NumFilterEdit, FIOFilterEdit, AgentFilterEdit})
        connect(edit, &QLineEdit::returnPressed, this, [this] { guarded([this] { openContractList(); }); });
    // Any change of the text returns to the name condition: the picked key no longer matches it.
    connect(FIOFilterEdit, &QLineEdit::textChanged, this, [this] { clientFilterId = -1; });
    connect(AgentFilterEdit, &QLineEdit::textChanged, this, [this] { agentFilterId = -1; });
    connect(bt_Client, &QPushButton::clicked, this, [this] { guarded([this] { bt_ClientClick(); }); });
    connect(bt_Agent, &QPushButton::clicked, this, [this] { guarded([this] { bt_AgentClick(); }); });
    connect(bt_SetGrid, &QPushButton::clicked, this, [this] {
        guarded([this] {
            ufb::TFSetGridColumns::scExecute(gr_Contracts, QStringLiteral("CONTRACT_NUM, FILIAL_NUMBER"),
                                             QString());
        });
    });

    // Gestures go through the actions, so they do only what the menu would allow.
    const std::pair<ui::DbGrid*, const char*> openers[] = {
        {gr_Contracts, "EditContractAct"}, {gr_Ops, "EditOpAct"}, {gr_Sales, "AddSaleAct"}};
    for (const auto& [grid, name] : openers) {
        // The cells are not edited in place, so a double click or Enter is free to open the dialog
        // for the row.
        grid->setReadOnly(true);
        const QString actionName = QString::fromLatin1(name);
        connect(grid, &QAbstractItemView::doubleClicked, this,
                [this, actionName] { triggerAction(actionName); });
        // The lambda takes the grid and the action's name by value, since the loop variables do
        // not outlive the loop. The filter's parent is the grid it watches.
        grid->installEventFilter(new KeyFilter(grid, [this, grid, actionName](QKeyEvent* e) {
            if (isEnter(e)) {
                triggerAction(actionName);
                return true;
            }
            // The full stop deletes in the operations grid only. The typed character is compared,
            // not the key code, so it works wherever the current keyboard layout puts the stop.
            if (grid == gr_Ops && e->text() == QStringLiteral(".")) {
                triggerAction(QStringLiteral("DeleteOpAct"));
                return true;
            }
            return false;
        }));
    }
    gr_Contracts->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
        gr_ContractsGetCellParams(row, column, style);
    };
}

// A disabled or hidden action is passed over without a message, and so is a name that matches no
// action. This is what keeps the grid gestures within the same limits as the menu.
void TFMain::triggerAction(const QString& name) {
    QAction* a = action(name);
    if (a && a->isEnabled() && a->isVisible()) a->trigger();
}

// ---- the lists --------------------------------------------------------------------------------------

TPenaltyContracts* TFMain::shownContractList() const {
    TolvLogic::TVersionConfig& lists = *globalVersionConfig();
    data::Dataset* shown = ContractsDS->dataSet();
    for (TPenaltyContracts* list : {static_cast<TPenaltyContracts*>(lists.getDebitors()),
                                    static_cast<TPenaltyContracts*>(lists.getInActs())})
        if (shown == list->getDataSet()) return list;
    return lists.getContracts();
}

// Gives 0 for no contract, and openDetails and applyContractActions test for exactly that value.
int TFMain::currentContractId() const {
    return intOf(ContractsDS->dataSet(), QStringLiteral("CONTRACT_ID"), 0);
}

// Clears the old conditions and adds one for each filled field of the panel. They only take effect
// when the list is next reopened, which is the caller's job.
void TFMain::applyContractFilter(TPenaltyContracts* list) {
    list->clearFilter();
    // The texts reach the statement only through the list's filters, which quote them; "%" and "_"
    // typed by the user stay wildcards.
    const QString number = NumFilterEdit->text().trimmed();
    // Tested after trimming, so a field holding nothing but spaces adds no condition.
    if (!number.isEmpty()) list->filterByNumber(number);
    if (!FIOFilterEdit->text().isEmpty()) {
        // A key of -1 means the text was typed, so the search is by name. A key from the picker
        // finds exactly that client, even when several share the name. The agent below works the
        // same way.
        if (clientFilterId == -1)
            list->filterByClientName(FIOFilterEdit->text());
        else
            list->filterByClientId(clientFilterId);
    }
    if (!AgentFilterEdit->text().isEmpty()) {
        if (agentFilterId == -1)
            list->filterByAgentName(AgentFilterEdit->text());
        else
            list->filterByAgentId(agentFilterId);
    }
    if (!DateFilterEdit->isEmpty()) list->filterByDate(DateFilterEdit->date());
    // Indexed by the position in the filter box, so its order must match the box: item 3 gives
    // kStates[3], on sale. Entry 0 only fills the place of the item without a state condition. The
    // range test also keeps out -1, which a combo box returns when nothing is chosen.
    static const int kStates[] = {-1, TolvLogic::csOPENED, TolvLogic::csCLOSED, TolvLogic::csONSALE,
                                  TolvLogic::csSALED};
    const int item = cb_contrFilter->currentIndex();
    if (item >= 1 && item <= 4) list->filterByState(kStates[item]);
    if (item == 6) list->filterWithApplication();
    const core::Variant branch = combo_FilialFilter->keyValue();
    // Branch 0 stands for all branches and is what resetFilterPanel sets, so it adds no condition,
    // and neither does an empty value.
    if (!branch.isEmpty() && branch.toInt() != 0) list->filterByFilial(branch.toInt());
    if (!chBx_showArchive->isChecked()) list->filterNotArchived();
}

void TFMain::selectContractList() {
    TolvLogic::TVersionConfig& lists = *globalVersionConfig();
    if (isDebtorsFilter()) {
        // The debtors list needs its date before it is opened. It is set on each selection, so a
        // changed working date takes effect with the next search.
        lists.getDebitors()->setDebtDate(workDate());
        bindContractList(lists.getDebitors());
    } else if (isInActFilter()) {
        bindContractList(lists.getInActs());
    } else {
        bindContractList(lists.getContracts());
    }
}

// Puts a list into the grid and points the operations and sales at it. After a switch the list is
// left closed: the caller still has to set its filters and reopen it, as openContractList and
// reloadAtContract do. Called for the list already bound, it keeps the grid and its columns as
// they are.
void TFMain::bindContractList(TPenaltyContracts* list) {
    TolvLogic::TVersionConfig& lists = *globalVersionConfig();
    const bool bound = ContractsDS->dataSet() == list->getDataSet() && list->getGridEh() == gr_Contracts &&
                       !gr_Contracts->columns().empty();
    if (!bound) {
        // The layout is saved while the grid still carries the previous list's columns. After the
        // new binding it would be too late. A grid without columns has no layout worth saving.
        const QString ini = utl::SettingsFile::userIniFileName();
        if (!gr_Contracts->columns().empty())
            utl::DbGridUtl::saveGridLayout(*gr_Contracts, contractGridSuffix(), ini);
        // All three lists are closed, the new one included, so none is open while the grid changes
        // hands.
        lists.getContracts()->close();
        lists.getDebitors()->close();
        lists.getInActs()->close();
        list->bindGridEh(gr_Contracts);
        utl::DbGridUtl::restoreGridLayout(*gr_Contracts, contractGridSuffix(), ini);
    }
    // The details follow the list shown.
    lists.getOperations()->setContracts(list);
    lists.getSales()->setContracts(list);
    // The detail grids serve whichever list is shown, so they are bound once. This is repeated
    // only if the grid is not theirs or has lost its columns.
    if (lists.getOperations()->getGridEh() != gr_Ops || gr_Ops->columns().empty()) {
        lists.getOperations()->bindGridEh(gr_Ops);
        lists.getSales()->bindGridEh(gr_Sales);
        restoreDetailGridLayouts();
    }
    watchDataSets();
}

// Follows whichever data sets the two sources hold now. Since a switch of list can replace them,
// this runs at the end of each binding.
void TFMain::watchDataSets() {
    const auto watch = [this](data::Dataset* set, QPointer<data::Dataset>& watched,
                              QMetaObject::Connection* links, void (TFMain::*handler)()) {
        // The same set keeps its links. Connecting again would run the handler twice for each
        // change.
        if (set == watched) return;
        for (int i = 0; i < 3; ++i) disconnect(links[i]);
        // Kept in a QPointer, which turns null when the data set is destroyed, so a new set at the
        // same address is not mistaken for the old one.
        watched = set;
        if (!set) return;
        const auto changed = [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
        links[0] = connect(set, &data::Dataset::currentChanged, this, changed);
        links[1] = connect(set, &data::Dataset::layoutReset, this, changed);
        links[2] = connect(set, &data::Dataset::stateChanged, this, changed);
    };
    watch(ContractsDS->dataSet(), watchedContracts_, contractsLinks_, &TFMain::ContractsDSDataChange);
    watch(OpsDS->dataSet(), watchedOps_, opsLinks_, &TFMain::OpsDSDataChange);
}

// The order is fixed: the state filter picks the list, the panel's conditions go onto that list,
// it is read, and then its details are opened for the row it stands on. A full search also ends
// the narrowing to one contract, so the note under the list is refreshed. Before the lists are
// made it does nothing.
void TFMain::openContractList() {
    step(QStringLiteral("openContractList"));
    if (!listsMade_ || !globalVersionConfig()) return;
    const utl::AutoScreenCursor hourglass;
    selectContractList();
    TPenaltyContracts* list = shownContractList();
    applyContractFilter(list);
    list->reopen();
    listNarrowed_ = false;
    showNarrowing();
    openDetails();
}

void TFMain::openContractListAt(int contractId) {
    openContractList();
    if (contractId <= 0 || !listsMade_ || !globalVersionConfig()) return;
    data::Dataset* ds = shownContractList()->getDataSet();
    // The details were already opened for the row on which the search ended, so they are opened
    // again once the cursor has moved. If the contract is not among the results, the list stays
    // where it was.
    if (ds->active() && ds->locate(QStringLiteral("CONTRACT_ID"), contractId)) openDetails();
}

// With an id, the main list is bound and shows that one contract. With -1, the list in the grid is
// read again under the filters it already has. Both ways end with the details and the debt brought
// up to date.
void TFMain::reloadAtContract(int contractId) {
    if (!listsMade_ || !globalVersionConfig()) return;
    if (contractId != -1) {
        TPenaltyContracts* list = globalVersionConfig()->getContracts();
        bindContractList(list);
        // The search conditions go before the id is set. Otherwise a contract just put on sale
        // would vanish under a filter for open contracts, right after the user changed it.
        list->clearFilter();
        list->filterById(contractId);
        list->reopen();
        // The panel still shows the search that listed the rest: the line under the list says why
        // there is one contract now.
        data::Dataset* ds = list->getDataSet();
        shownContractNum_ = ds->active() && !ds->isEmpty()
                                ? ds->fieldByName(QStringLiteral("CONTRACT_NUM")).asString().trimmed()
                                : QString();
        listNarrowed_ = true;
        showNarrowing();
    } else {
        // The list bound to the grid, whichever it is: a changed contract leaves the debtors too.
        shownContractList()->reopen();
    }
    openDetails();
    recalcDebt();
}

// Keeps the view the user has. A list narrowed to one contract is only read again; a search result
// is searched anew from the panel and the cursor is put back on the given contract.
void TFMain::reloadAsShown(int contractId) {
    if (!listsMade_ || !globalVersionConfig()) return;
    if (listNarrowed_)
        reloadAtContract(-1);
    else
        openContractListAt(contractId);
}

void TFMain::openDetails() {
    TolvLogic::TVersionConfig& lists = *globalVersionConfig();
    const int id = currentContractId();
    // Without a contract the key is NULL, not 0, and a comparison with NULL in SQL matches no row.
    const core::Variant key = id ? core::Variant(id) : core::Variant::null();
    lists.getOperations()->setContractId(key);
    lists.getSales()->setContractId(key);
    lists.getOperations()->reopen();
    data::Dataset* ops = lists.getOperations()->getDataSet();
    // The cursor goes to the last operation, the one that may be deleted. A set that failed to
    // open is left alone.
    if (ops->active()) ops->last();
    lists.getSales()->reopen();
}

void TFMain::resetFilterPanel() {
    NumFilterEdit->clear();
    combo_FilialFilter->setKeyValue(0);
    FIOFilterEdit->clear();
    // Clearing a field that is already empty sends no textChanged, so the key is reset by hand and
    // not left to that signal. The same goes for the agent.
    clientFilterId = -1;
    DateFilterEdit->clear();
    AgentFilterEdit->clear();
    agentFilterId = -1;
    // Item 1 is the open contracts, as in the table of states in applyContractFilter.
    cb_contrFilter->setCurrentIndex(1);
    chBx_showArchive->setChecked(false);
}

// ---- the pause before the per-contract work -----------------------------------------------------------

void TFMain::ContractsDSDataChange() {
    // The lists report their closing while they are freed: nothing to follow then.
    if (!listsMade_ || !globalVersionConfig()) return;
    // Each move starts the wait anew. Someone who holds the arrow key down through twenty
    // contracts causes the costly work once, for the row where they stop, as long as each move
    // comes within the timer's interval.
    timeForCalcPercents->stop();
    timeForCalcPercents->start();
    clearSums();
    // The data labels over the details: number and client of the selected row.
    data::Dataset* set = ContractsDS->dataSet();
    // A record number of 0 or less means no current row, and the labels are then emptied so as not
    // to keep the previous contract's data.
    const bool row = set && set->active() && set->recNo() > 0;
    DogNText->setText(row ? set->fieldByName(QStringLiteral("CONTRACT_NUM")).asString() : QString());
    DBText1->setText(row ? set->fieldByName(QStringLiteral("CLIENT_NAME")).asString() : QString());
    // The details of the contract left behind go at once: nothing may act on them until the selected
    // contract's are shown.
    globalVersionConfig()->getOperations()->close();
    globalVersionConfig()->getSales()->close();
}

void TFMain::timeForCalcPercentsTimer() {
    // Stopped first, so the work runs once for each pause even if the timer is a repeating one.
    timeForCalcPercents->stop();
    if (!listsMade_ || !globalVersionConfig() || !getZarvelDb()->connected()) return;
    // No action of the user's: an end of the connection already told (with any save it left in doubt)
    // is not told again by it; the details come back with the reconnect (F5).
    if (getZarvelDb()->gone() && connectionEndTold_) return;
    globalVersionConfig()->getOperations()->close();
    // The id is read now, not when the timer was started, so it belongs to the row on which the
    // user stopped.
    applyContractActions(currentContractId());
    recalcDebt();
    openDetails();
}

// ---- the enabled states -------------------------------------------------------------------------------

void TFMain::enableAction(QAction* a, bool value) {
    a->setEnabled(enabledByRights(value, a->property("Tag").toInt(), VuxSecur::isMaster()));
}

void TFMain::updateContractActions(int contractId) {
    step(QStringLiteral("updateContractActions"));
    applyContractActions(contractId);
}

void TFMain::updateOperationActions(int opId) {
    step(QStringLiteral("updateOperationActions"));
    applyOperationActions(opId);
}

// Collects the facts about the contract and leaves the decision to contractActionStates, which
// knows nothing of the database. With id 0 the facts keep their defaults and nothing is queried,
// so the actions get the states for no selection.
void TFMain::applyContractActions(int contractId) {
    ContractFacts facts;
    if (contractId != 0) {
        const TolvLogic::TPenaltyContractInfo contract(contractId, nullptr);
        using C = TolvLogic::TPenaltyContractInfo;
        facts.selected = true;
        facts.archived = contract.getContractValue(C::cIS_ARCHIVE).toInt() != 0;
        facts.state = contract.getContractValue(C::cCONTRACT_STATE).toInt();
        facts.hasApplication = TolvLogic::Zayavlenie::scExists(contractId);
        const int actId = TolvLogic::TPenaltyInActs::scGetContractActId(contractId);
        facts.inAct = actId != -1;
        // The movement of the goods is asked about only when there is an act, since -1 is not an
        // act's id. One direction is enough, and the second query is skipped when the first says
        // yes.
        if (facts.inAct)
            facts.wareMoved = TolvLogic::Act::scGetWareFrom(actId) || TolvLogic::Act::scGetWareTo(actId);
        facts.inParcel = TolvLogic::TPenaltyInActs::scGetContractParcelId(contractId) != -1;
    }
    for (const ActionState& s : contractActionStates(facts)) enableAction(action(s.name), s.enabled);
    loadAddServices(contractId);
}

void TFMain::applyOperationActions(int opId) {
    OperationFacts facts;
    facts.opId = opId;
    // 255 stands for no contract or an unknown state. Zero is not used for this, so that it is not
    // confused with a state.
    facts.contractState = intOf(ContractsDS->dataSet(), QStringLiteral("CONTRACT_STATE"), 255);
    if (opId != 0) {
        TolvLogic::TPenaltyOperationInfo operation(opId, false);
        // An operation deleted in the meantime selects no row. Its deposit id would then be empty,
        // so the act is not looked up and inAct keeps its default.
        if (operation.Select() > 0)
            facts.inAct = TolvLogic::TPenaltyInActs::scIsContractInAct(
                operation.getValue(TolvLogic::TPenaltyOperationInfo::oDEPOSIT_ID).toInt());
    }
    // The actions are found by their category, so a new one placed there is covered without a
    // change here. The category text must match exactly. AddOpAct is left out because the selected
    // operation has no say in whether another can be added.
    for (QAction* a : actionList) {
        if (a->property("category").toString() != QStringLiteral("Операции") ||
            a->objectName() == QLatin1String("AddOpAct"))
            continue;
        enableAction(a, operationActionEnabled(a->objectName(), facts));
    }
}

void TFMain::OpsDSDataChange() {
    if (!listsMade_ || !globalVersionConfig()) return;
    // An open and its move to the last row report several changes; the states follow the row once.
    const int opId = intOf(OpsDS->dataSet(), QStringLiteral("OP_ID"), 0);
    const int state = intOf(ContractsDS->dataSet(), QStringLiteral("CONTRACT_STATE"), 255);
    // Both values must be unchanged to skip the work: the same operation needs new states once its
    // contract goes on sale. An empty list, with id 0, is not skipped.
    if (opId != 0 && opId == shownOpId_ && state == shownOpState_) return;
    shownOpId_ = opId;
    shownOpState_ = state;
    applyOperationActions(opId);
}

// ---- colours, pickers -------------------------------------------------------------------------------

void TFMain::gr_ContractsGetCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    data::Dataset* set = ContractsDS->dataSet();
    if (!set || row < 0 || row >= set->recordCount()) return;
    const auto flag = [set, row](const char* name) {
        const data::Field* f = set->findField(QString::fromLatin1(name));
        return f && set->valueAt(row, f->index()).toInt() != 0;
    };
    // The mask removes the alpha byte that Qt puts on top: 0xFF202020 becomes 0x202020.
    const quint32 text = gr_Contracts->palette().color(QPalette::Text).rgb() & 0xFFFFFF;
    if (flag("IS_ARCHIVE")) {
        style.background = kArchiveColour;
        style.text = text;
    }
    // Comes after the archive test so that it wins in its one cell: an archived import is grey
    // across the row, with the branch number in blue.
    if (column.fieldName == QLatin1String("FILIAL_NUMBER") && flag("IS_IMPORT")) {
        style.background = kImportColour;
        style.text = text;
    }
}

void TFMain::bt_ClientClick() {
    ufb::TBookForm form(this, QStringLiteral("TFMain::bt_ClientClick"));
    // The book opens at the client already picked, by key, or else at the typed name. Leaving it
    // without a choice changes neither the text nor the key.
    const bool byName = clientFilterId == -1;
    if (!form.showBook(1, globalClients(), QString(), true,
                       byName ? core::Variant(FIOFilterEdit->text()) : core::Variant(clientFilterId),
                       byName ? QStringLiteral("CLIENT_NAME") : QStringLiteral("CLIENT_ID")))
        return;
    // The text first: its change resets the picked key.
    FIOFilterEdit->setText(form.pickedValues[QStringLiteral("CLIENT_NAME")].toText());
    clientFilterId = form.pickedValues[QStringLiteral("CLIENT_ID")].toInt();
}

void TFMain::bt_AgentClick() {
    ufb::TBookForm form(this, QStringLiteral("TFMain::bt_AgentClick"));
    const bool byName = agentFilterId == -1;
    if (!form.showBook(1, globalAgents(), QString(), false,
                       byName ? core::Variant(AgentFilterEdit->text()) : core::Variant(agentFilterId),
                       byName ? QStringLiteral("AGENT_NAME") : QStringLiteral("AGENT_ID")))
        return;
    // Text before key, as for the client: the other way round, the text's change signal would set
    // the key back to -1 and the search would go by name.
    AgentFilterEdit->setText(form.pickedValues[QStringLiteral("AGENT_NAME")].toText());
    agentFilterId = form.pickedValues[QStringLiteral("AGENT_ID")].toInt();
}

}  // namespace TolvMain
