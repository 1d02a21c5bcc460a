/*
 * Runs one modal pass over the caller's debtor list and turns the grid selection into contract
 * ids. scExecute opens the list, binds it to a dialog on the stack and shows it; on "Добавить в
 * акт" it reads the ids back from the list and hides those contracts there. The grid, the archive
 * box and the menu handlers all work through the same actContracts pointer, so it must be set
 * before the window is shown. The binding has to be undone when the dialog dies, because the list
 * lives on in the caller.
 */
#include "f_ActContracts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "PenaltyContracts.h"
#include "kv_DbGridUtl.h"
#include "kv_FormHelpers.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_Act.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

TFActContracts::TFActContracts(QWidget* owner, core::DateTime date)
    : ui::Form(QStringLiteral("FActContracts"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint),
      actDate(date) {
    // The controls must exist before their texts are applied and their signals connected: the
    // widget pointers have no initial value until buildLayout fills them.
    buildLayout();
    applyLanguage();
    wire();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFActContracts"));
    utl::hookModalFormMinimize(this);
}

TFActContracts::~TFActContracts() {
    // The list outlives the window: it must not keep the grid it was shown in.
    if (actContracts) actContracts->releaseGridEh(gr_contracts);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFActContracts::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMinimumSize(757, 300);
    resize(757, 300);
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Список договоров"),
                  QStringLiteral("Список договорів"));

    pn_top = build.make<QWidget>("pn_top");
    pn_top->setFixedHeight(8);
    gr_contracts = build.make<ui::DbGrid>("gr_contracts", grid::GridKind::Eh);
    gr_contracts->verticalHeader()->hide();
    gr_contracts->setReadOnly(true);
    gr_contracts->setMultiSelect(true);
    gr_contracts->setDataSource(&source_);

    chBx_isShowArh = build.checkBox("chBx_isShowArh", QStringLiteral("Показывать архивные"),
                                    QStringLiteral("Показувати архівні"));
    btn_add = build.button("btn_add", QStringLiteral("Добавить в акт"), QStringLiteral("Додати до акту"));
    build.hint(btn_add, QStringLiteral("Добавить выбранные договора в акт"),
               QStringLiteral("Додати обрані договори в акт"));
    btn_cancel = build.button("btn_cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(btn_cancel);

    menu_contrList = build.make<QMenu>("menu_contrList");
    N1 = build.action("N1", QStringLiteral("выбрать все"), QStringLiteral("обрати всі"), menu_contrList);
    N2 = build.action("N2", QStringLiteral("убрать выбор всего"), QStringLiteral("убрати вибір всього"),
                      menu_contrList);
    N3 = build.action("N3", QStringLiteral("заявление на отсрочку"), QStringLiteral("заява на відстрочку"),
                      menu_contrList);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chBx_isShowArh);
    buttons->addStretch();
    buttons->addWidget(btn_add);
    buttons->addWidget(btn_cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(pn_top);
    // Only the grid has a stretch factor, so extra window height goes to the rows and not to the
    // strip or the buttons.
    all->addWidget(gr_contracts, 1);
    all->addLayout(buttons);
}

// The two buttons only set the modal result; scExecute does the work after the dialog has closed.
// Handlers that touch the list run inside ui::runGuarded.
void TFActContracts::wire() {
    connect(btn_add, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    // clicked comes from the user and not from setChecked, so setting the box in code does not
    // reopen the list.
    connect(chBx_isShowArh, &QCheckBox::clicked, this,
            [this] { ui::runGuarded([this] { chBx_isShowArhClick(); }); });
    connect(N1, &QAction::triggered, this, [this] { ui::runGuarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { ui::runGuarded([this] { N2Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { ui::runGuarded([this] { N3Click(); }); });
    // Whether N3 is available depends on the current contract, so it is worked out at each opening
    // of the menu.
    connect(menu_contrList, &QMenu::aboutToShow, this,
            [this] { ui::runGuarded([this] { menu_contrListPopup(); }); });
    // Qt emits customContextMenuRequested only under this policy. For a scroll area the position
    // is in viewport coordinates, hence the mapping through viewport().
    gr_contracts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gr_contracts, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        menu_contrList->popup(gr_contracts->viewport()->mapToGlobal(position));
    });
    gr_contracts->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
        gr_contractsEhGetCellParams(row, column, style);
    };
}

// ---- showing --------------------------------------------------------------------------------------

std::vector<int> TFActContracts::scExecute(TolvLogic::ActContracts& list, core::DateTime date) {
    std::vector<int> ids;
    {
        // This block ends the dialog's life before processEvents runs, so by then the destructor
        // has already released the grid from the list.
        TFActContracts dialog(nullptr, date);
        {
            // The inner block ends before showModal, so the hourglass covers the opening of the
            // list but not the time the user spends choosing.
            const utl::AutoScreenCursor hourglass;
            dialog.actContracts = &list;
            list.initalOpen();
            dialog.setList(&list);
            utl::DbGridUtl::restoreGridLayout(*dialog.gr_contracts, QString(),
                                              utl::SettingsFile::userIniFileName());
        }
        if (dialog.showModal() == ui::ModalResult::Ok) {
            const utl::AutoScreenCursor hourglass;
            // The ids are read while the dialog still exists, since the selection belongs to its
            // grid, and before hideContracts changes what the list offers. On cancel both steps
            // are skipped and the result stays empty.
            ids = list.getSelectedIds();
            list.hideContracts(ids);
        }
    }
    // What the closed picker left pending (repaints of the windows under it) runs before the caller goes on.
    QCoreApplication::processEvents();
    return ids;
}

void TFActContracts::setList(TolvLogic::ActContracts* list) {
    actContracts = list;
    list->bindGridEh(gr_contracts);
    // The box starts as the list's flag, which outlives the picker.
    const QSignalBlocker quiet(chBx_isShowArh);
    chBx_isShowArh->setChecked(list->showArchive());
}

// Saves with the same arguments scExecute restores with. Changing the key or the ini file on one
// side only would lose the user's column layout.
void TFActContracts::formClose() {
    utl::DbGridUtl::saveGridLayout(*gr_contracts, QString(), utl::SettingsFile::userIniFileName());
}

// ---- actions --------------------------------------------------------------------------------------

void TFActContracts::N1Click() {
    // Rows not yet fetched could not be selected, so the whole list is read first; otherwise "all"
    // would mean only the part read so far.
    if (data::Dataset* ds = gr_contracts->dataSet(); ds && ds->active()) ds->fetchAll();
    gr_contracts->selectAll();
}

void TFActContracts::N2Click() {
    gr_contracts->clearSelectedBookmarks();
}

// Loads the current contract afresh and enables N3 only when its state is csOPENED.
void TFActContracts::menu_contrListPopup() {
    bool open = false;
    try {
        const TolvLogic::TPenaltyContractInfo contract(actContracts->currentContractId(), nullptr);
        open = contract.getContractValue(TolvLogic::TPenaltyContractInfo::cCONTRACT_STATE).toInt() ==
               TolvLogic::csOPENED;
    } catch (const std::exception&) {
        // A contract that cannot be loaded only leaves the application unreachable.
        open = false;
    }
    N3->setEnabled(open);
}

// Works on the current contract, not on the selected rows. Only mrOk takes the contract out of the
// list; with any other result it stays on offer.
void TFActContracts::N3Click() {
    const int saved = callDialog(contractDialogs().scShowZayavlenie, N3->text(), language(),
                                 actContracts->currentContractId(), actDate);
    if (saved == mrOk) {
        const utl::AutoScreenCursor hourglass;
        actContracts->hideCurrent();
    }
}

void TFActContracts::chBx_isShowArhClick() {
    const utl::AutoScreenCursor hourglass;
    // The flag must be set before the list is reopened, because the rows already shown were read
    // under the old setting.
    actContracts->setShowArchive(chBx_isShowArh->isChecked());
    actContracts->initalOpen();
}

void TFActContracts::gr_contractsEhGetCellParams(int row, const grid::Column&, grid::CellStyle& style) {
    data::Dataset* ds = gr_contracts->dataSet();
    if (!ds || !ds->active()) return;
    // The value is taken from the row being painted, not from the current record. An empty or 0
    // IS_ARCHIVE leaves the style untouched; a 1 gives the archive colours.
    const core::Variant archive = ds->valueAt(row, ds->fieldByName(QStringLiteral("IS_ARCHIVE")).index());
    if (archive.isEmpty() || archive.toInt() == 0) return;
    style.background = kArchiveBackground;
    style.text = kArchiveText;
}

}  // namespace TolvMain
