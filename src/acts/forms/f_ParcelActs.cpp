/*
 * Shows a modal list of acts and hands back the ids of the chosen ones, without changing the
 * parcel itself. One window serves two modes: the adding flag selects the texts and is passed to
 * the list's parcel filter. The constructor sets the filter, opens the list in the caller's
 * transaction and binds it to the grid. The buttons only set the modal result, and scExecute reads
 * the selection afterwards.
 */
#include "f_ParcelActs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <array>
#include <map>
#include <string>

#include "kv_DbGridUtl.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_Act.h"

namespace {

// The picker's texts, Russian and Ukrainian.
const std::map<std::string, std::array<const char16_t*, 2>> kTexts = {
    {"IDS_0",
     {u"Список актов для включения в посылку в ГосСокровищницу",
      u"Список актів для включення до посилки в ДержСкарбницю"}},
    {"IDS_1", {u"Список актов для удаления из посылки", u"Список актів для видалення з посилки"}},
    {"IDS_2", {u"Удалить из посылки", u"Вилучити з посилки"}},
    {"IDS_3", {u"Удалить выбранные акты из посылки", u"Вилучити обрані акти з посилки"}},
};

}  // namespace

// Leaving the window by anything but the confirming button gives an empty set, which a caller can
// treat as nothing to do.
std::set<int> TFParcelActs::scExecute(int parcelId, bool adding, fb::Transaction* transaction) {
    TFParcelActs picker(parcelId, adding, transaction);
    if (picker.showModal() != ui::ModalResult::Ok) return {};
    // The selection is read while the picker, and with it the grid and the list, still exists.
    return picker.acts->getSelectedIds();
}

// The transaction belongs to the caller and must outlive the picker. Firebird shows a transaction
// its own uncommitted changes, so a caller that passes the one it edits in gets a list that takes
// them into account.
TFParcelActs::TFParcelActs(int parcelId, bool adding, fb::Transaction* transaction)
    : ui::Form(QStringLiteral("FParcelActs"), nullptr,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint) {
    buildLayout();
    // The mode's caption and button texts, both languages, so that a language switch keeps them.
    const ui::FormBuilder build(*this);
    // Slot 0 is Russian, slot 1 Ukrainian: text("IDS_2", 1) gives "Вилучити з посилки". An unknown
    // key makes at() throw.
    const auto text = [](const char* key, int slot) { return QString::fromUtf16(kTexts.at(key)[slot]); };
    if (adding) {
        // buildLayout has already given the button its texts for adding, so only the title is
        // needed here; the other mode replaces all three.
        build.caption(this, "windowTitle", text("IDS_0", 0), text("IDS_0", 1));
    } else {
        build.caption(this, "windowTitle", text("IDS_1", 0), text("IDS_1", 1));
        build.caption(btn_add, "text", text("IDS_2", 0), text("IDS_2", 1));
        build.hint(btn_add, text("IDS_3", 0), text("IDS_3", 1));
    }
    // Comes after the mode's texts are registered, so that these are the ones shown.
    applyLanguage();
    acts = std::make_unique<TolvLogic::Acts>(transaction, true);
    // Archived acts may go into a parcel too.
    acts->setShowArchive(true);
    // The archive switch and the filter are set before reopen, so that the list is opened with
    // both in force.
    acts->setParcelFilter(parcelId, adding);
    acts->reopen();
    acts->bindGridEh(gr_acts);
    // An id of 0 means there is no current act, so an empty list cannot be confirmed. One test is
    // enough, as the picker does not reopen its list later.
    btn_add->setEnabled(acts->getCurrentId() != 0);
    wire();
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFParcelActs"));
    utl::hookModalFormMinimize(this);
}

TFParcelActs::~TFParcelActs() = default;

void TFParcelActs::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMinimumSize(600, 300);
    resize(640, 340);
    const ui::FormBuilder build(*this);
    // Registers every text as a message under its key. The constructor still reads the table
    // directly, because it needs both languages at once.
    for (const auto& [key, texts] : kTexts)
        addMessage(QString::fromStdString(key), QString::fromUtf16(texts[0]), QString::fromUtf16(texts[1]));

    gr_acts = build.make<ui::DbGrid>("gr_acts", grid::GridKind::Eh);
    gr_acts->verticalHeader()->hide();
    gr_acts->setReadOnly(true);
    gr_acts->setMultiSelect(true);
    gr_acts->setDataSource(&ds_acts);
    btn_add =
        build.button("btn_add", QStringLiteral("Добавить в посылку"), QStringLiteral("Додати в посилку"));
    build.hint(btn_add, QStringLiteral("Добавить выбранные акты в посылку"),
               QStringLiteral("Додати обрані акти в посилку"));
    btn_cancel = build.button("btn_cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(btn_cancel);

    PopupMenu1 = build.make<QMenu>("PopupMenu1");
    N1 = build.action("N1", QStringLiteral("выбрать все"), QStringLiteral("обрати все"), PopupMenu1);
    N2 = build.action("N2", QStringLiteral("убрать выбор всего"), QStringLiteral("убрати вибір всього"),
                      PopupMenu1);

    auto* all = new QVBoxLayout(this);
    all->addWidget(gr_acts, 1);
    all->addLayout(ui::FormBuilder::buttonRow({btn_add, btn_cancel}));
}

void TFParcelActs::wire() {
    // No guard is needed, as the click only sets the result; the chosen ids are collected in
    // scExecute.
    connect(btn_add, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(N1, &QAction::triggered, this, [this] { ui::runGuarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { ui::runGuarded([this] { N2Click(); }); });
    // Qt emits customContextMenuRequested only under this policy.
    gr_acts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gr_acts, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // For a scroll area Qt gives the position in viewport coordinates. Mapping it from the
        // grid itself would shift the menu by the height of the column header.
        PopupMenu1->popup(gr_acts->viewport()->mapToGlobal(position));
    });
}

void TFParcelActs::N1Click() {
    // selectAll can mark only rows that have been fetched. If 100 of 500 acts were loaded so far,
    // the other 400 would be left out without this step.
    if (data::Dataset* ds = gr_acts->dataSet(); ds && ds->active()) ds->fetchAll();
    gr_acts->selectAll();
}

void TFParcelActs::N2Click() {
    gr_acts->clearSelectedBookmarks();
}

void TFParcelActs::formClose() {
    // The layout is saved whichever button closed the window, under the same empty name and file
    // that the constructor restores from.
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}
