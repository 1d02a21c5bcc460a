// The main window's actions on the selected contract and its operations: new and edited contracts,
// payments, the last operation's edit and deletion, deleting contracts, the steps of a sale, archive,
// deferral applications, and reopening or closing a contract by hand. The desk's windows are reached
// through the contract dialogs the program installs.

#include <QAction>
#include <algorithm>

#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "U_LoggedUser.h"
#include "U_Zayavlenie.h"
#include "f_Main.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DbGrid.h"
#include "u_PercCalc.h"
#include "u_VersionConfig.h"

namespace TolvMain {

using TolvLogic::TPenaltyContractInfo;

namespace {

// The current interface language, read anew on each call, so a dialog opened after a language
// change gets the new one.
int language() {
    return ui::Translations::language();
}

// One null answer covers four cases: no source, no data set, a closed one and an empty one.
// Callers test the pointer once and may then read the current row. The data set stays owned
// elsewhere, and a pointer taken before a reload should be fetched again after it, as
// EditOpActExecute does.
data::Dataset* activeRows(const std::unique_ptr<grid::DataSource>& source) {
    data::Dataset* set = source ? source->dataSet() : nullptr;
    if (!set || !set->active() || set->isEmpty()) return nullptr;
    return set;
}

// Both values put into the statement are integers, so nothing in it needs quoting. The callers
// have already read the archive flag and skip the update when it would change nothing.
void setArchived(int contractId, bool archived) {
    // Committed on its own, before the list is reloaded.
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set IS_ARCHIVE = %1 where CONTRACT_ID = %2")
                     .arg(archived ? 1 : 0)
                     .arg(contractId));
}

}  // namespace

// Each row is a key, the Russian text and the Ukrainian text. Some texts are fragments joined at
// run time: IDS_41 is followed by the contract number and a question mark, and IDS_44 by a date
// and then IDS_45. Their leading and trailing spaces are part of the sentence. The line breaks
// stand in the text as a backslash and the letter n.
void TFMain::addContractActTexts() {
    static const kvtr::Text texts[] = {
        {"IDS_3", u"Удалить операцию?", u"Видалити операцію?"},
        {"IDS_4", u"Данный договор выставлен на реализацию.\\nПроводить операции по нему нельзя.",
         u"Цей договір виставлено на реалізацію.\\nПроводити операції по ньому не можна."},
        {"IDS_24", u"Удалить выбранные договоры?", u"Видалити вибрані договори?"},
        {"IDS_25", u"Удаление договоров", u"Видалення договорів"},
        {"IDS_26", u"Удаление договора №", u"Видалення договору №"},
        {"IDS_27", u"Принудительно открыть договор?", u"Примусово відкрити договір?"},
        {"IDS_28", u"Принудительно закрыть договор?", u"Примусово закрити договір?"},
        {"IDS_40", u"Импортированный договор нельзя выставить на реализацию",
         u"Імпортований договір не можна виставити на реалізацію"},
        {"IDS_41", u"Удалить договор №", u"Видалити договір №"},
        {"IDS_44", u"Для договора составлено заявление на отсрочку до ",
         u"Для договору складено заяву на відстрочку до "},
        {"IDS_45", u"\\n Удалить заявление и выставить договор на реализацию?",
         u"\\n Видалити заяву та виставити договір на реалізацію?"},
        {"IDS_46", u"Импортированный договор нелья снять с реализации",
         u"Імпортований договір не можна зняти з реалізації"},
        {"IDS_56", u"Отправить открытый договор в архив?", u"Відправити відкритий договір в архів?"},
        {"IDS_58", u"Невозможно отправить открытый договор в архив.",
         u"Неможливо відправити відкритий договір в архів."},
        {"IDS_59", u"Заявление на отсрочку можно составить только для открытого договора",
         u"Заяву на відстрочку можна скласти лише для відкритого договору"},
        {"IDS_80",
         u"Данный договор реализован.\\nВ случае смены состояния запись о реализации будет удалена.\\n"
         "Договор перейдет в состояние \"Выставлен на реализацию\".\\nПродолжить?",
         u"Цей договір реалізовано.\\nУ разі зміни стану запис про реалізацію буде видалено.\\n"
         "Договір перейде до стану \"Виставлено на реалізацію\".\\nПродовжити?"},
        {"IDS_90", u"Импортированный договор нельзя открыть", u"Імпортований договір не можна відкрити"},
        {"IDS_94",
         u"Операция не последняя.\\nУдаление и редактирование доступно только для последней операции.",
         u"Операція не остання.\\nВидалення та редагування доступне лише для останньої операції."},
    };
    texts_.addMessages(texts);
}

// Ties each action to its handler by the action's name. One lambda serves all of them: it captures
// the member pointer by value, because the loop variable is gone by the time the signal arrives. A
// new action needs just one more row here.
void TFMain::connectContractActions() {
    const std::pair<const char*, void (TFMain::*)()> handlers[] = {
        {"CreateContractAct", &TFMain::CreateContractActExecute},
        {"EditContractAct", &TFMain::EditContractActExecute},
        {"DeleteContractAct", &TFMain::DeleteContractActExecute},
        {"AddOpAct", &TFMain::AddOpActExecute},
        {"EditOpAct", &TFMain::EditOpActExecute},
        {"DeleteOpAct", &TFMain::DeleteOpActExecute},
        {"AddToSaleAct", &TFMain::AddToSaleActExecute},
        {"DeleteToSaleAct", &TFMain::DeleteToSaleActExecute},
        {"AddSaleAct", &TFMain::AddSaleActExecute},
        {"SendToArchive", &TFMain::SendToArchiveExecute},
        {"GetFormArchive", &TFMain::GetFormArchiveExecute},
        {"ZayavlAct", &TFMain::ZayavlActExecute},
        {"ZayavlDelAct", &TFMain::ZayavlDelActExecute},
        {"a_ReopenContractManual", &TFMain::a_ReopenContractManualExecute},
        {"a_CloseContractManual", &TFMain::a_CloseContractManualExecute},
    };
    // What escapes a handler goes to the application's exception handler.
    for (const auto& [name, handler] : handlers)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

// Returns -1 both when no row is selected and when the list has no such column, so the two cannot
// be told apart. The tests of IS_IMPORT against 0 rely on this: with the column missing, -1
// differs from 0 and the contract is treated as imported, which refuses the action instead of
// allowing it.
int TFMain::selectedField(const QString& name) const {
    data::Dataset* rows = activeRows(ContractsDS);
    if (!rows) return -1;
    data::Field* f = rows->findField(name);
    return f ? f->asInteger() : -1;
}

// No selection is -1 here, while currentContractId in the list code answers 0 for the same case.
// The two must not be mixed: a handler that tests for -1 would take 0 for a real contract.
int TFMain::selectedContractId() const {
    return selectedField(QStringLiteral("CONTRACT_ID"));
}

// ---- The debt frame and the services, through the program's parts ----

void TFMain::createContractInfoFrame() {
    // The old widget is deleted first and the whole structure emptied after it, so neither the
    // pointer nor the clearSums callback of the deleted frame survives when no factory is
    // installed to make a new one.
    delete infoFrame_.widget;
    infoFrame_ = {};
    if (contractDialogs().createContractInfoFrame)
        infoFrame_ = contractDialogs().createContractInfoFrame(InfoFramePlace, ContractsDS.get(),
                                                               globalVersionConfig());
    // The side panel widens to hold its frame whole.
    QWidget* side = InfoFramePlace->parentWidget();
    // The width can grow but not shrink. With a panel of 200 and a frame that needs 260 the panel
    // becomes 260; a frame that needs 180 leaves it at 200.
    if (infoFrame_.widget && side)
        side->setFixedWidth(std::max(side->width(), infoFrame_.widget->minimumSizeHint().width()));
}

// Called on each change of the contract row, also at times when no frame has been made, so an
// empty callback is simply passed over.
void TFMain::clearSums() {
    if (infoFrame_.clearSums) infoFrame_.clearSums();
}

void TFMain::loadAddServices(int contractId) {
    if (contractDialogs().loadAddServices) contractDialogs().loadAddServices(contractId);
}

// ---- Contracts ----

void TFMain::CreateContractActExecute() {
    // The dialog answers with the new contract's id, or -1 when none was made. The id goes
    // straight to reloadAtContract, which narrows the list to that contract, so it is shown even
    // if the search panel's conditions would leave it out.
    const int id =
        callDialog(contractDialogs().scNewContract, action(QStringLiteral("CreateContractAct"))->text(),
                   language(), workDate(), fiscalRegister.get());
    if (id != -1) reloadAtContract(id);
}

void TFMain::EditContractActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    const int result =
        callDialog(contractDialogs().scEditContract, action(QStringLiteral("EditContractAct"))->text(),
                   language(), id, workDate());
    // Any result but a cancel reloads, unlike the sale dialogs below, which reload on mrOk alone.
    if (result != mrCancel) reloadAtContract(id);
}

void TFMain::DeleteContractActExecute() {
    utl::AutoScreenCursor hourglass;
    deleteSelectedContracts();
}

// Asks once, deletes the whole selection in one transaction, then reloads the list that is bound
// to the grid. The ids come as a set, so a row that is both marked and current counts once, and
// the contracts are removed in ascending order of id.
void TFMain::deleteSelectedContracts() {
    const std::set<int> ids = utl::DbGridUtl::getSelectedIds(*gr_Contracts, QStringLiteral("CONTRACT_ID"));
    if (ids.empty()) return;
    data::Dataset* rows = ContractsDS->dataSet();
    int recNo = 0;
    QString question;
    // A single contract is named in the question and its row position is kept for the return after
    // the reload. With several there is no one position to go back to, so recNo stays 0 and is not
    // used.
    if (ids.size() == 1) {
        question = message(QStringLiteral("IDS_41")) +
                   TolvLogic::TPenaltyContracts::NumberById(*ids.begin()) + QStringLiteral("?");
        recNo = rows->recNo();
    } else {
        question = message(QStringLiteral("IDS_24"));
    }
    // The question comes before the transaction is opened, so no transaction waits while the user
    // is thinking.
    if (!ui::askYesNo(question)) return;

    {
        // One transaction for the whole batch: the first refusal deletes none of them.
        ufb::UnitOfWork unit(getZarvelDb());
        std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow(this);
        progress->init(message(QStringLiteral("IDS_25")), static_cast<int>(ids.size()), true);
        for (const int id : ids) {
            // The contract works on the batch's own transaction. Given a null one, as elsewhere in
            // this file, its removal would not be undone together with the others.
            TPenaltyContractInfo contract(id, unit.get());
            progress->step(message(QStringLiteral("IDS_26")) +
                           contract.getContractValue(TPenaltyContractInfo::cCONTRACT_NUM).toText());
            contract.remove();
        }
        // The marks belong to rows that are going away. Left in place, they could offer deleted
        // contracts to the next action on the selection.
        gr_Contracts->clearSelectedBookmarks();
        unit.commit();
    }
    // Runs after the block above has ended, so the list is read again when the deletion is already
    // committed. The argument -1 keeps the list's present filters.
    reloadAtContract(-1);
    // Goes back by position, not by id, since the id is gone. After row 5 of 9 is deleted, row 5
    // is the contract that used to be sixth, if the order is unchanged. The comparison of data
    // sets guards against a pointer to a list no longer shown.
    if (ids.size() == 1 && rows == ContractsDS->dataSet() && !rows->isEmpty()) rows->setRecNo(recNo);
}

// ---- Operations ----

void TFMain::AddOpActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    TPenaltyContractInfo contract(id, nullptr);
    // The window's own refusals hold even when the enabled states have not caught up yet.
    if (selectedField(QStringLiteral("CONTRACT_STATE")) == TolvLogic::csONSALE)
        throw core::Exception(message(QStringLiteral("IDS_4")));
    if (selectedField(QStringLiteral("IS_IMPORT")) != 0) return;
    // The result is not looked at, so a refusal can stop the handler only by an exception. The
    // call must therefore stand before the dialog; the sale and reopening handlers rely on it in
    // the same way.
    contract.checkAllowedOperation(TolvLogic::caNEWOPERATION);
    const int result =
        callDialog(contractDialogs().scNewOperation, action(QStringLiteral("AddOpAct"))->text(), language(),
                   id, workDate(), fiscalRegister.get());
    if (result != mrCancel) reloadAtContract(id);
}

void TFMain::EditOpActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    TPenaltyContractInfo contract(id, nullptr);
    data::Dataset* ops = activeRows(OpsDS);
    if (!ops) return;
    // The position is taken before the dialog because the reload reopens the operations and
    // openDetails moves them to the last row. Without it, editing the third of five operations
    // would leave the user on the fifth.
    const int recNo = ops->recNo();
    const int result =
        callDialog(contractDialogs().scEditOperation, action(QStringLiteral("EditOpAct"))->text(), language(),
                   id, ops->fieldByName(QStringLiteral("OP_ID")).asInteger());
    if (result == mrCancel) return;
    reloadAtContract(id);
    // The rows are fetched afresh: after the reload the source may hold another data set, or an
    // empty one.
    if (data::Dataset* reopened = activeRows(OpsDS)) reopened->setRecNo(recNo);
}

// Refusals come first and the question last, so the user is not asked to confirm a deletion that
// would then be turned down.
void TFMain::DeleteOpActExecute() {
    const int id = selectedContractId();
    if (id == -1 || selectedField(QStringLiteral("IS_IMPORT")) != 0) return;
    data::Dataset* ops = activeRows(OpsDS);
    if (!ops) return;
    const int opId = ops->fieldByName(QStringLiteral("OP_ID")).asInteger();
    // Compares the contract's last operation, as the calculation sees it, with the selected row.
    // The row's place in the grid is not enough, since the grid's order is not what the rule is
    // about.
    if (TolvLogic::PercCalcOperations(id, -1).getLastOpId() != opId) {
        ui::showWarning(message(QStringLiteral("IDS_94")));
        return;
    }
    if (!ui::askYesNo(message(QStringLiteral("IDS_3")))) return;
    TolvLogic::TPenaltyOperationInfo operation;
    // The operation is passed with just its id filled in; none of its other fields are loaded
    // here.
    operation.setValue(TolvLogic::TPenaltyOperationInfo::oOP_ID, opId);
    globalVersionConfig()->getOperations()->deleteOperation(operation, nullptr);
    // The contract list stays as it is: only what the operation touched is shown again.
    reopenOperations(true);
    // The list is not reloaded, so the steps that reloadAtContract would have brought along are
    // done one by one: the debt here and the services after it.
    recalcDebt();
    loadAddServices(id);
}

// ---- Sale ----

void TFMain::AddToSaleActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    if (selectedField(QStringLiteral("IS_IMPORT")) != 0) {
        ui::showWarning(message(QStringLiteral("IDS_40")));
        return;
    }
    TPenaltyContractInfo contract(id, nullptr);
    contract.checkAllowedOperation(TolvLogic::caONSALE);
    bool dropApplication = false;
    // A contract with an application gets an extra question that names the date the deferral runs
    // to. Answering no ends the action with nothing changed; answering yes just sets a flag for
    // later.
    if (TolvLogic::Zayavlenie::scExists(id)) {
        TolvLogic::Zayavlenie application(id);
        application.Select();
        const QString until =
            core::dateToStr(application.GetField(TolvLogic::Zayavlenie::zDATE_TO).toDateTime());
        if (!ui::askYesNo(message(QStringLiteral("IDS_44")) + until + message(QStringLiteral("IDS_45"))))
            return;
        dropApplication = true;
    }
    const int result =
        callDialog(contractDialogs().TToSaleForm, action(QStringLiteral("AddToSaleAct"))->text(), language(),
                   static_cast<QWidget*>(this), workDate(), id);
    if (result != mrOk) return;
    // Only a pledge actually put on sale loses its deferral: a cancelled dialog keeps both.
    if (dropApplication) {
        // A second object is made from the id because the one used for the question ended with its
        // block. For deletion it needs no Select first.
        TolvLogic::Zayavlenie application(id);
        application.Delete();
    }
    reloadAtContract(id);
}

void TFMain::DeleteToSaleActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    if (selectedField(QStringLiteral("IS_IMPORT")) != 0) {
        ui::showWarning(message(QStringLiteral("IDS_46")));
        return;
    }
    TPenaltyContractInfo contract(id, nullptr);
    contract.checkAllowedOperation(TolvLogic::caOFFSALE);
    const int result =
        callDialog(contractDialogs().scTakeOffSale, action(QStringLiteral("DeleteToSaleAct"))->text(),
                   language(), id, globalVersionConfig()->getDebitors()->getDebtDate(), fiscalRegister.get());
    if (result == mrOk) reloadAtContract(id);
}

// The contract comes from the contract list, even when the action is started by a double click or
// Enter in the sales grid, so the row chosen in that grid is not passed on.
void TFMain::AddSaleActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    const int result =
        callDialog(contractDialogs().scShowSale, action(QStringLiteral("AddSaleAct"))->text(), language(),
                   static_cast<QWidget*>(this), id, workDate(), fiscalRegister.get());
    if (result == mrOk) reloadAtContract(id);
}

// ---- Archive ----

void TFMain::SendToArchiveExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    TPenaltyContractInfo contract(id, nullptr);
    if (contract.getContractValue(TPenaltyContractInfo::cIS_ARCHIVE).toInt() != 0) return;
    if (contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt() != TolvLogic::csOPENED) {
        setArchived(id, true);
    } else if (VuxSecur::isMaster()) {
        if (ui::askOkCancel(message(QStringLiteral("IDS_56")))) setArchived(id, true);
    } else {
        ui::showWarning(message(QStringLiteral("IDS_58")));
    }
    reloadAtContract(id);
}

void TFMain::GetFormArchiveExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    TPenaltyContractInfo contract(id, nullptr);
    // A contract that is not archived is left alone, without an update or a reload.
    if (contract.getContractValue(TPenaltyContractInfo::cIS_ARCHIVE).toInt() == 0) return;
    setArchived(id, false);
    reloadAtContract(id);
}

// ---- Deferral ----

void TFMain::ZayavlActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    // Taken before the dialog because the reload with -1 reads the whole list again. The other
    // contracts stay in view, so the user can go on from the same row, which narrowing to one
    // contract would prevent.
    const int recNo = ContractsDS->dataSet()->recNo();
    if (selectedField(QStringLiteral("CONTRACT_STATE")) != TolvLogic::csOPENED)
        ui::showInfo(message(QStringLiteral("IDS_59")));
    else
        callDialog(contractDialogs().scShowZayavlenie, action(QStringLiteral("ZayavlAct"))->text(),
                   language(), id, workDate());
    reloadAtContract(-1);
    if (data::Dataset* rows = activeRows(ContractsDS)) rows->setRecNo(recNo);
}

void TFMain::ZayavlDelActExecute() {
    const int id = selectedContractId();
    if (id == -1) return;
    const int recNo = ContractsDS->dataSet()->recNo();
    TolvLogic::Zayavlenie::scDelZayav(id);
    reloadAtContract(-1);
    // The return is by position. If the list shows only contracts with an application, this one
    // has just left it, and the position now belongs to its neighbour; if it was the only one,
    // activeRows gives null and nothing is moved.
    if (data::Dataset* rows = activeRows(ContractsDS)) rows->setRecNo(recNo);
}

// ---- By hand ----

void TFMain::a_ReopenContractManualExecute() {
    if (!action(QStringLiteral("a_ReopenContractManual"))->isEnabled()) return;
    const int id = selectedContractId();
    if (id == -1) return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_27")))) return;
    if (selectedField(QStringLiteral("IS_IMPORT")) != 0) {
        ui::showWarning(message(QStringLiteral("IDS_90")));
        return;
    }
    TPenaltyContractInfo contract(id, nullptr);
    contract.checkAllowedOperation(TolvLogic::caREOPEN);
    // The state decides the way back. A closed contract is reopened with the working date. A sold
    // one goes back to being on sale, which drops its sale record, so a second question is asked.
    // In any other state nothing is changed and the list is just reloaded.
    const int state = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE).toInt();
    if (state == TolvLogic::csCLOSED) {
        globalVersionConfig()->getContracts()->reopenContract(id, workDate(), nullptr);
    } else if (state == TolvLogic::csSALED) {
        if (!ui::askYesNo(message(QStringLiteral("IDS_80")))) return;
        globalVersionConfig()->getContracts()->returnToSale(id, nullptr);
    }
    reloadAtContract(id);
}

// Asks before doing anything and leaves the conditions for closing to closeContract itself, with
// no state check of its own here.
void TFMain::a_CloseContractManualExecute() {
    if (!action(QStringLiteral("a_CloseContractManual"))->isEnabled()) return;
    const int id = selectedContractId();
    if (id == -1) return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_28")))) return;
    // The state, the close date and the day's cash orders, in a transaction of its own.
    globalVersionConfig()->getContracts()->closeContract(id, workDate(), nullptr, nullptr);
    reloadAtContract(id);
}

// ---- Reload after an action ----

void TFMain::reopenOperations(bool toLast) {
    TolvLogic::TPenaltyOperations* ops = globalVersionConfig()->getOperations();
    ops->close();
    ops->setContractId(selectedContractId());
    ops->open();
    OpsDS->setDataSet(ops->getDataSet());
    if (toLast && !OpsDS->dataSet()->isEmpty()) OpsDS->dataSet()->last();
}

}  // namespace TolvMain
