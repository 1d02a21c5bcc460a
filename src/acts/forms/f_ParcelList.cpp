/*
 * Runs the parcel list window around one transaction, set up in the constructor before the list
 * that reads through it. Each tool bar button triggers an action, and wire() leads that action to
 * a handler. A handler asks the list for the current parcel's id and gives the work to the Parcel
 * record or the parcel dialog. Handlers that change a parcel read the list again afterwards and
 * look the parcel up by id, except after a delete, where only the row number is left to go by. The
 * button states follow the list's cursor through ds_parcelsDataChange().
 */
#include "f_ParcelList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

#include "f_Parcel.h"
#include "kv_DbGridUtl.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_ListToolBar.h"
#include "u_Parcel.h"

using TolvLogic::Parcel;

// The window lives on the stack, so its list and transaction end with this call, after the user
// has closed it.
void TFParcelList::scShowParcels() {
    TFParcelList window;
    window.showModal();
}

// The order of the steps matters: the actions and the grid must exist before the list is bound to
// them, and finishListWindow() comes last because the callback it runs uses both the open list and
// the actions.
TFParcelList::TFParcelList(QWidget* owner)
    : ui::Form(QStringLiteral("FParcelList"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint) {
    initListTransaction(trn_);
    buildLayout();
    applyLanguage();
    // setChecked() does not emit clicked, so this line never reaches cb_arhivClick() and asks
    // nothing of the list.
    cb_arhiv->setChecked(false);
    parcels = std::make_unique<TolvLogic::Parcels>(&trn_);
    parcels->bindGridEh(grid_parcels);
    parcels->open();
    // The list is already open here, so the first run of ds_parcelsDataChange(), which sets the
    // buttons for the first parcel, comes from inside this call.
    finishListWindow(
        *this, *parcels->getDataSet(), [this] { wire(); }, [this] { ds_parcelsDataChange(); },
        QStringLiteral("TFParcelList"));
}

// Defined here because the unique_ptr needs the complete Parcels type to delete it. Members die in
// reverse order of declaration: the data source, then the list, then the transaction the list was
// given.
TFParcelList::~TFParcelList() = default;

void TFParcelList::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMinimumSize(600, 400);
    resize(640, 420);
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Посылки в Гос. Сокровищницу"),
                  QStringLiteral("Посилки до Держ.Скарбниці"));

    auto* bar = build.make<QToolBar>("ToolBar1");
    build.caption(bar, "windowTitle", QStringLiteral("Акты"), QStringLiteral("Акти"));
    // Fills in the arguments that are the same for every button. The action comes back as the
    // result, the button through the last pointer, and the order of the calls below is the order
    // on the bar.
    const auto action = [&](const char* name, const char* button, const QString& ru, const QString& uk,
                            const QString& caption, const QString& hint, QToolButton** into) {
        return addListToolBarAction(this, build, bar, name, button, ru, uk, caption, hint, into);
    };
    AddParcel = action("AddParcel", "si_addParcel", QStringLiteral("Создать"), QStringLiteral("Створити"),
                       QStringLiteral("Создать"), QStringLiteral("Создать новую посылку"), &si_addParcel);
    EditParcel =
        action("EditParcel", "si_editParcel", QStringLiteral("Редактировать"), QStringLiteral("Редагувати"),
               QStringLiteral("Редактировать"), QStringLiteral("Редактировать посылку"), &si_editParcel);
    DelParcel = action("DelParcel", "si_delParcel", QStringLiteral("Удалить"), QStringLiteral("Вилучити"),
                       QStringLiteral("Удалить"), QStringLiteral("Удалить посылку"), &si_delParcel);
    ArhivParcel = action("ArhivParcel", "si_addArhivParcel", QStringLiteral("В/из  архив(а)"),
                         QStringLiteral("В/із архів(у)"), QStringLiteral("В/из  архив(а)"),
                         QStringLiteral("Отправить в архив/вернуть из архива \r\nпосылку и добавленные в нее "
                                        "акты и договора"),
                         &si_addArhivParcel);
    PrintLabels = action("PrintLabels", "si_printLabel", QStringLiteral("Печать \r\nнаклеек"),
                         QStringLiteral("Друк\r\nнаклейок"), QStringLiteral("Печать наклеек"),
                         QStringLiteral("Печать наклеек на конверт посылки\r\nдля всех предметов залога, "
                                        "\r\nдобавленных в посылку"),
                         &si_printLabel);
    a_PrintDocs = action("a_PrintDocs", "si_PrintDocs", QStringLiteral("Пакет\r\nдокументов"),
                         QStringLiteral("Пакет\r\nдокументів"), QStringLiteral("Пакет документов"),
                         QStringLiteral("Сформировать пакет документов для посылки"), &si_PrintDocs);

    // The grid gets ds_parcels as its source here, while the list does not exist yet; the
    // constructor binds the list to the same grid later.
    const ListBody body = buildListBody(*this, build, bar, "grid_parcels", &ds_parcels);
    grid_parcels = body.grid;
    cb_arhiv = body.archive;
    btn_cancel = body.exit;
    build.hint(cb_arhiv, QStringLiteral("Показывать посылки,\r\nотправленные в архив"),
               QStringLiteral("Показувати посилки,\r\nвідправлені в архів"));

    // The keys must match those in DelParcelExecute() and a_PrintDocsExecute(), which look the
    // questions up by them.
    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Удалить посылку?"),
               QStringLiteral("Вилучити посилку?"));
    addMessage(QStringLiteral("IDS_1"), QStringLiteral("Сформировать пакет документов?"),
               QStringLiteral("Сформувати пакет документів?"));
}

void TFParcelList::wire() {
    // A new action needs a row here as well as its creation in buildLayout(); without the row its
    // button does nothing.
    const std::pair<QAction*, void (TFParcelList::*)()> handlers[] = {
        {AddParcel, &TFParcelList::AddParcelExecute},     {EditParcel, &TFParcelList::EditParcelExecute},
        {DelParcel, &TFParcelList::DelParcelExecute},     {ArhivParcel, &TFParcelList::ArhivParcelExecute},
        {PrintLabels, &TFParcelList::PrintLabelsExecute}, {a_PrintDocs, &TFParcelList::a_PrintDocsExecute},
    };
    // The lambda copies the member pointer, because the table is gone once wire() returns.
    for (const auto& [a, handler] : handlers)
        connect(a, &QAction::triggered, this,
                [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); });
    connect(cb_arhiv, &QCheckBox::clicked, this, [this] { ui::runGuarded([this] { cb_arhivClick(); }); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

// ---- the current parcel ---------------------------------------------------------------------------

void TFParcelList::reopenAt(int parcelId) {
    parcels->reopen(QStringLiteral("ID"), parcelId);
    // Called directly, so the buttons are right even if the reopening raised no signal.
    ds_parcelsDataChange();
}

// An id of 0 stands for no current parcel and disables the actions set here. Printing labels also
// needs at least one act in the parcel, which costs a query each time the cursor moves to a
// parcel; with no parcel the && skips it.
void TFParcelList::ds_parcelsDataChange() {
    if (!parcels) return;
    const int id = parcels->getCurrentId();
    const bool current = id != 0;
    EditParcel->setEnabled(current);
    DelParcel->setEnabled(current);
    ArhivParcel->setEnabled(current);
    PrintLabels->setEnabled(current && !Parcel::scGetActIds(id, &trn_).empty());
}

// ---- actions --------------------------------------------------------------------------------------

void TFParcelList::AddParcelExecute() {
    // -1 goes in for a parcel that does not exist yet; -1 coming back means there is none to show,
    // and the list stays as it was.
    const int id = TFParcel::scExecute(-1);
    if (id != -1) reopenAt(id);
}

void TFParcelList::EditParcelExecute() {
    const int id = parcels->getCurrentId();
    if (id == 0) return;
    // The dialog's result is not looked at: the list is closed and read again whatever the user
    // did there.
    TFParcel::scExecute(id);
    parcels->close();
    reopenAt(id);
}

void TFParcelList::DelParcelExecute() {
    const int id = parcels->getCurrentId();
    if (id == 0) return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_0")))) return;
    // The deleted parcel's id cannot be found again, so the row number is noted before the delete.
    // With 5 parcels and row 5 deleted, min(5, 4) puts the cursor on row 4, the new last one; with
    // row 2 deleted it stays on row 2, where the next parcel has moved up.
    const int row = parcels->getDataSet()->recNo();
    // No transaction is passed, so the delete is not tied to the list's own trn_.
    Parcel::scDelete(id, nullptr);
    parcels->reopen();
    data::Dataset* ds = parcels->getDataSet();
    // All rows are fetched first because recordCount() limits the row number below.
    ds->fetchAll();
    if (ds->recordCount() > 0) ds->setRecNo(std::min(row, ds->recordCount()));
    ds_parcelsDataChange();
}

void TFParcelList::ArhivParcelExecute() {
    const int id = parcels->getCurrentId();
    if (id == 0) return;
    // Only the id is passed: the direction of the switch is decided by the record, not by the
    // check box of this window.
    Parcel::scSetUnsetArchiv(id);
    reopenAt(id);
}

void TFParcelList::PrintLabelsExecute() {
    const int id = parcels->getCurrentId();
    if (id == 0) return;
    Parcel::scPrintLabels(id, &trn_, {});
}

void TFParcelList::a_PrintDocsExecute() {
    if (!ui::askYesNo(message(QStringLiteral("IDS_1")))) return;
    Parcel::scPrintDocs(parcels->getCurrentId(), &trn_);
}

void TFParcelList::cb_arhivClick() {
    // Taken before showArchive(), which changes what the list shows and may move the cursor.
    const int id = parcels->getCurrentId();
    parcels->showArchive(cb_arhiv->isChecked());
    reopenAt(id);
}

// The commit has to happen here, since the transaction's default action is a rollback.
void TFParcelList::formClose() {
    closeListWindow(*this, trn_);
}
