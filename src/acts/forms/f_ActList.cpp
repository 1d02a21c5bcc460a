/*
 * Shows the acts in a modal window and lets the user create, edit, delete, archive, unblock and
 * print them. A handler takes the current id from acts, passes it to Act's static functions or to
 * the act dialog and, if the act may have changed, rereads the list and works out the enabled
 * actions again. The list reads in trn, which must be set up before acts is created on it and is
 * handed to closeListWindow at the end. An id of 0 means that there is no current act, while the
 * act dialog reports "no act" as -1.
 */
#include "f_ActList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

#include "f_Act.h"
#include "kv_DbGridUtl.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_Act.h"
#include "u_ListToolBar.h"

using TolvLogic::Act;

void TFActsList::scShowActs(core::DateTime workDate) {
    TFActsList window;
    // Set after construction, so nothing in the constructor may rely on it. It serves as the date
    // of a new act.
    window.workDate = workDate;
    window.showModal();
}

TFActsList::TFActsList(QWidget* owner)
    : ui::Form(QStringLiteral("FActsList"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint) {
    // Comes first because acts keeps working in trn. The layout has to precede acts as well, since
    // bindGridEh needs grid_acts.
    initListTransaction(trn);
    buildLayout();
    applyLanguage();
    cb_arhiv->setChecked(false);
    acts = std::make_unique<TolvLogic::Acts>(&trn, true);
    acts->bindGridEh(grid_acts);
    // Wiring and the button update are passed as callbacks, so acts and the controls they use must
    // exist by this point.
    finishListWindow(
        *this, *acts->getDataSet(), [this] { wire(); }, [this] { ds_actsDataChange(); },
        QStringLiteral("TFActsList"));
}

TFActsList::~TFActsList() = default;

void TFActsList::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMinimumSize(665, 400);
    resize(760, 460);
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Список актов"), QStringLiteral("Список актів"));

    auto* bar = build.make<QToolBar>("ToolBar1");
    build.caption(bar, "windowTitle", QStringLiteral("Акты"), QStringLiteral("Акти"));
    // Fixes the arguments shared by the toolbar entries, so each call below gives only its names,
    // texts and the member that receives its button.
    const auto action = [&](const char* name, const char* button, const QString& ru, const QString& uk,
                            const QString& caption, const QString& hint, QToolButton** into) {
        return addListToolBarAction(this, build, bar, name, button, ru, uk, caption, hint, into);
    };
    AddAct = action("AddAct", "si_addAct", QStringLiteral("Новый"), QStringLiteral("Новий"),
                    QStringLiteral("Новый"), QStringLiteral("Создать новый акт"), &si_addAct);
    EditAct = action("EditAct", "si_editAct", QStringLiteral("Редактировать"), QStringLiteral("Редагувати"),
                     QStringLiteral("Редактировать"), QStringLiteral("Редактировать акт"), &si_editAct);
    DelAct = action("DelAct", "si_delAct", QStringLiteral("Удалить"), QStringLiteral("Вилучити"),
                    QStringLiteral("Удалить"), QStringLiteral("Удалить акт"), &si_delAct);
    ArhivAct =
        action("ArhivAct", "si_addArhiv", QStringLiteral("В/из  архив(а)"), QStringLiteral("В/із архів(у)"),
               QStringLiteral("В/из  архив(а)"),
               QStringLiteral("Отправить в архив/вернуть из архива\r\nакт и добавленные в него договора"),
               &si_addArhiv);
    UnblockAct =
        action("UnblockAct", "si_unblockAct", QStringLiteral("Разблокировать"),
               QStringLiteral("Разблокувати"), QStringLiteral("Разблокировать"),
               QStringLiteral("Разблокировать акт,\r\nотправленный в центральный офис"), &si_unblockAct);
    PrintExelAct = action("PrintExelAct", "si_printExel", QStringLiteral("Печать"), QStringLiteral("Друк"),
                          QStringLiteral("Печать"), QStringLiteral("Печать акта в Excel"), &si_printExel);
    PrintDocs = action("PrintDocs", "si_PrintDocs", QStringLiteral("Печать \r\nдокументов"),
                       QStringLiteral("Друк\r\nдокументів"), QStringLiteral("Печать документов"),
                       QStringLiteral("Печать документов \r\nпри реализации \r\nпредметов залога акта "),
                       &si_PrintDocs);

    // The grid, the archive box and the exit button are created here. The members must be filled
    // before the constructor unticks cb_arhiv and binds grid_acts.
    const ListBody body = buildListBody(*this, build, bar, "grid_acts", &ds_acts);
    grid_acts = body.grid;
    cb_arhiv = body.archive;
    btn_cancel = body.exit;

    addMessage(QStringLiteral("IDS_1"), QStringLiteral("Отправить в архив договоры, добавленные в акт?"),
               QStringLiteral("Відправити в архів договори, додані в акт?"));
    addMessage(QStringLiteral("IDS_2"), QStringLiteral("Извлечь из архива договоры, добавленные в акт?"),
               QStringLiteral("Витягти з архіву договори, додані в акт?"));
    addMessage(QStringLiteral("IDS_5"),
               QStringLiteral("Акт отправлен в центральный офис\n Разрешить редактирование акта?"),
               QStringLiteral("Акт відправлено до центрального офісу\n Дозволити редагування акту?"));
    addMessage(QStringLiteral("IDS_7"), QStringLiteral("Удалить акт?"), QStringLiteral("Вилучити акт?"));
}

void TFActsList::wire() {
    // Pairs each action with its method, so a new action needs one more row here to get the same
    // guarded connection.
    const std::pair<QAction*, void (TFActsList::*)()> handlers[] = {
        {AddAct, &TFActsList::AddActExecute},         {EditAct, &TFActsList::EditActExecute},
        {DelAct, &TFActsList::DelActExecute},         {ArhivAct, &TFActsList::ArhivActExecute},
        {UnblockAct, &TFActsList::UnblockActExecute}, {PrintExelAct, &TFActsList::PrintExelActExecute},
        {PrintDocs, &TFActsList::PrintDocsExecute},
    };
    // The handler is captured by value because the table is local and gone once wire returns.
    for (const auto& [a, handler] : handlers)
        connect(a, &QAction::triggered, this,
                [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); });
    connect(grid_acts, &QAbstractItemView::doubleClicked, this,
            [this] { ui::runGuarded([this] { grid_actsDblClick(); }); });
    connect(cb_arhiv, &QCheckBox::clicked, this, [this] { ui::runGuarded([this] { cb_arhivClick(); }); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

// ---- the current act ------------------------------------------------------------------------------

core::Variant TFActsList::current(const QString& field) const {
    // An empty result can mean a closed or empty list as well as a null field. Callers that must
    // tell these apart check the id too.
    data::Dataset* ds = acts ? acts->getDataSet() : nullptr;
    if (!ds || !ds->active() || ds->recordCount() == 0) return core::Variant();
    return ds->fieldByName(field).value();
}

// Rereads the list, asks for the cursor to go to the given act and then updates the actions
// explicitly.
void TFActsList::reopenAt(int actId) {
    acts->reopen(QStringLiteral("ID"), actId);
    ds_actsDataChange();
}

// Decides which actions fit the current act. With no act, ID_PARCEL comes back empty and looks
// like "not in a parcel", so the id != 0 test is what keeps DelAct disabled. That test also comes
// first to spare the lookups by id when there is no act. A blocked act can be unblocked but not
// deleted, and an act in a parcel cannot be deleted either.
void TFActsList::ds_actsDataChange() {
    if (!acts) return;
    const int id = acts->getCurrentId();
    const bool blocked = current(QStringLiteral("IS_BLOCKED")).toInt() == 1;
    const bool inParcel = !current(QStringLiteral("ID_PARCEL")).isEmpty();
    PrintExelAct->setEnabled(id != 0 && TolvLogic::Acts::scHasSubjs(id));
    DelAct->setEnabled(id != 0 && !blocked && !inParcel);
    UnblockAct->setEnabled(id != 0 && blocked);
    PrintDocs->setEnabled(id != 0 && Act::scGetSubjTypeCode(id, &trn) != QStringLiteral("GOLD"));
}

// ---- actions --------------------------------------------------------------------------------------

void TFActsList::AddActExecute() {
    const int id = TFActForm::scShowAct(-1, workDate);
    // -1 means that nothing was stored, so the list and its cursor stay as they are.
    if (id != -1) reopenAt(id);
}

void TFActsList::EditActExecute() {
    if (current(QStringLiteral("ID")).isEmpty()) return;
    // An existing act is loaded by its id, so the date is left at its default. The list is reread
    // whatever the dialog returns, since the act may have been changed or may have gone.
    reopenAt(TFActForm::scShowAct(acts->getCurrentId(), core::DateTime()));
}

void TFActsList::grid_actsDblClick() {
    EditActExecute();
}

void TFActsList::DelActExecute() {
    const int id = acts->getCurrentId();
    // The action is disabled for these; a stale trigger still deletes nothing.
    if (id == 0 || current(QStringLiteral("IS_BLOCKED")).toInt() == 1 ||
        !current(QStringLiteral("ID_PARCEL")).isEmpty())
        return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_7")))) return;
    const utl::AutoScreenCursor hourglass;
    // The position is noted before the deletion, because afterwards the id can no longer be used
    // to find the place.
    const int row = acts->getDataSet()->recNo();
    try {
        Act::scDelete(id);
    } catch (...) {
        // The row was stale: the list shows the act as it stands now before the message.
        reopenAt(id);
        // Passed on to the guard set up in wire. The repositioning below is skipped, as it assumes
        // that the row has gone.
        throw;
    }
    acts->reopen();
    data::Dataset* ds = acts->getDataSet();
    // recordCount must cover the whole list before the old position is compared with it; otherwise
    // the cursor could land too early.
    ds->fetchAll();
    // The cursor goes to the act that moved up into the deleted one's place, or to the last row.
    // Deleting row 2 of 5 leaves it on row 2; deleting row 5 of 5 gives min(5, 4) = 4. An empty
    // list has no row to set.
    if (ds->recordCount() > 0) ds->setRecNo(std::min(row, ds->recordCount()));
    ds_actsDataChange();
}

void TFActsList::ArhivActExecute() {
    const int id = acts->getCurrentId();
    if (id == 0) return;
    const bool archived = current(QStringLiteral("IS_ARHIVE")).toInt() == 1;
    // The answer concerns only the contracts: after "no" the act itself is still moved. With
    // IS_ARHIVE 1 the question is IDS_2 and the new state passed below is false, so the act leaves
    // the archive; otherwise it is IDS_1 and true.
    const bool withContracts =
        ui::askYesNo(message(archived ? QStringLiteral("IDS_2") : QStringLiteral("IDS_1")));
    Act::scSetArchive(id, withContracts, !archived, nullptr);
    reopenAt(id);
}

void TFActsList::UnblockActExecute() {
    const int id = acts->getCurrentId();
    // Beyond what the button checks, the act must have no ID_WARE_TO: an empty destination stands
    // for the central office, which the question names.
    if (id == 0 || current(QStringLiteral("IS_BLOCKED")).toInt() != 1 ||
        !current(QStringLiteral("ID_WARE_TO")).isEmpty())
        return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_5")))) return;
    acts->unblockCurrent();
    // Committed at once, so the unblocking does not depend on how trn ends when the window closes.
    trn.commit();
    reopenAt(id);
}

void TFActsList::PrintExelActExecute() {
    const int id = acts->getCurrentId();
    if (id == 0) return;
    // The function takes a list of ids, here a single one. The name is built from the act's
    // number, so number 15 gives "act_15".
    Act::scPrintSubjList({id}, QStringLiteral("act_") + Act::scGetNum(id, &trn), &trn);
}

// The exclusion of GOLD acts is applied in ds_actsDataChange and not here, so any other caller has
// to check it first.
void TFActsList::PrintDocsExecute() {
    const int id = acts->getCurrentId();
    if (id == 0) return;
    Act::scPrintDocs(id, &trn);
}

void TFActsList::cb_arhivClick() {
    // The id is taken before the query changes, so that the cursor can return to the same act. The
    // flag must be set before buildSql, and the SQL rebuilt before the list is reopened.
    const int id = acts->getCurrentId();
    acts->setShowArchive(cb_arhiv->isChecked());
    acts->buildSql();
    reopenAt(id);
}

void TFActsList::formClose() {
    closeListWindow(*this, trn);
}
