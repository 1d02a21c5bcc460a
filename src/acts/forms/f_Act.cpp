/*
 * Runs the modal dialog of one act: it shows a stored act, or creates one from a chosen branch,
 * pledge type and place, then edits its items and prints it. The constructor builds the widgets
 * and lists, prepare loads the act and fits the window, and only then is the dialog shown. The
 * act, its contracts and the branch list share the transaction trn; interim saves write into it
 * without a commit, so closing can still discard them. After loading and after the actions that
 * change the act, updateControls derives what is enabled from the act's state.
 */
#include "f_Act.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "PenaltyDirectories.h"
#include "TClients.h"
#include "f_ActContracts.h"
#include "f_commissioner.h"
#include "kvF_SetGridColumns.h"
#include "kv_DbGridUtl.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_Act.h"
#include "u_Commission.h"
#include "u_accruals.h"
#include "u_filials.h"

using TolvLogic::Act;

namespace {

const QString kSumFormat = QStringLiteral(",0.00 грн.'.';-,0.00 грн.'.'");
const QString kGold = QStringLiteral("GOLD");

int keyOf(const ui::LookupCombo* combo) {
    const core::Variant key = combo->keyValue();
    // No key and the key 0 of the blank special row come out alike, so "nothing chosen" is a
    // single comparison with 0.
    return key.isEmpty() ? 0 : key.toInt();
}

constexpr int kLeastComboWidth = 150;

// A lookup combo of a directory: its key and shown fields, a dozen rows open; its size follows its rows.
ui::LookupCombo* lookupCombo(const ui::FormBuilder& build, const char* name, const char* key,
                             const char* list) {
    auto* combo = build.make<ui::LookupCombo>(name);
    combo->setKeyField(QString::fromLatin1(key));
    combo->setListField(QString::fromLatin1(list));
    combo->setMaxVisibleItems(12);
    combo->setMinimumWidth(kLeastComboWidth);
    // This policy makes sizeHint reflect the rows, and fitMinimum relies on that when it sets the
    // combo's least width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// The items the grid shows at the least: a few, with one to spare for titles that wrap once more at the
// dialog's least width.
constexpr int kLeastItemRows = 4;

// The grid's height for that many rows under its titles, with its footer and its horizontal scroll bar.
int itemGridHeight(const ui::DbGrid& grid, int rows) {
    const QHeaderView& titles = *grid.horizontalHeader();
    // Footer rows count at the height of item rows: four items and one footer row of 20 pixels
    // take 100, with the frame, titles and scroll bar added. The titles count at the larger of
    // their hint and their set minimum.
    return 2 * grid.frameWidth() + std::max(titles.sizeHint().height(), titles.minimumHeight()) +
           (rows + grid.footerRowCount()) * grid.verticalHeader()->defaultSectionSize() +
           grid.horizontalScrollBar()->sizeHint().height();
}

}  // namespace

// ---- showing --------------------------------------------------------------------------------------

int TFActForm::scShowAct(int actId, core::DateTime date) {
    TFActForm dialog;
    // prepare has already told the user that the act is gone; the caller gets -1 and no dialog
    // opens.
    if (!dialog.prepare(actId, date)) return -1;
    dialog.showModal();
    return dialog.actId();
}

TFActForm::TFActForm(QWidget* owner)
    : ui::Form(QStringLiteral("FActForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint) {
    // The transaction is set up before the objects below, which receive its address and work
    // through it.
    udb::initTransaction(trn, TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait);
    // Nothing is kept unless a button commits it.
    trn.setDefaultAction(fb::TransactionAction::Rollback);
    buildLayout();
    // The interface language goes in before fitTexts measures, or the sizes would be those of
    // other captions.
    applyLanguage();
    fitTexts();
    // One cache of accruals serves both the act and the contract list created later. Both hold its
    // bare pointer, so it has to outlive them.
    accrualsCacher = std::make_unique<TolvLogic::AccrualsCacher>();
    act = std::make_unique<Act>(accrualsCacher.get(), &trn);
    filials = std::make_unique<TolvLogic::FilialsDir>(&trn);
    // The branch list is attached but not opened yet: loadAct first sets its filter, which depends
    // on whether the act is stored or new.
    combo_Filial->setListSource(filials->getDataSet());
    depositTypes = std::make_unique<TolvLogic::TDepositTypes>();
    combo_type->setListSource(depositTypes->getDataSet());
    depositTypes->open();
    places = std::make_unique<TolvLogic::TPlaces>();
    combo_place->setListSource(places->getDataSet());
    places->open();
    fillPlacesTo();
    // The signals are connected after the lists are attached and filled, so the filling above runs
    // no handler.
    wire();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFActForm"));
    utl::hookModalFormMinimize(this);
}

TFActForm::~TFActForm() = default;

bool TFActForm::prepare(int actId, core::DateTime date) {
    loadAct(actId, date);
    // loadAct sets gone_ when a real id was asked for and not found; the id -1 asks for a new act
    // and passes.
    if (gone_) {
        ui::showWarning(message(QStringLiteral("IDS_16")));
        return false;
    }
    // The column layout is stored separately for the pledge types, so this has to follow loadAct,
    // which supplies the type. A new act has no type yet and uses the name without a suffix.
    utl::DbGridUtl::restoreFormGridsLayout(this, subjTypeSuffix(), utl::SettingsFile::userIniFileName());
    // The lists and the grid's titles are in now.
    fitMinimum();
    return true;
}

int TFActForm::actId() const {
    const core::Variant id = act->getValue(Act::aID);
    // An empty id counts as -1, the value loadAct gives a new act, so isNew needs one comparison.
    return id.isEmpty() ? -1 : id.toInt();
}

QString TFActForm::subjTypeSuffix() const {
    const core::Variant type = act->getValue(Act::aID_SUBJTYPE);
    return isNew() || type.isEmpty() ? QString() : type.toText();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFActForm::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Акт"), QStringLiteral("Акт"));
    auto* all = new QVBoxLayout(this);
    // The calls also fix the order in which the widgets are created, which is Qt's default tab
    // order. buildCriteria has to run before buildButtons, which places the two print buttons
    // created there.
    all->addLayout(buildCriteria(build));
    auto* middle = new QHBoxLayout;
    middle->addLayout(buildData(build));
    middle->addWidget(buildSums(build));
    // The stretch gives spare width to the commission, as the one below gives spare height to the
    // items.
    middle->addWidget(buildCommission(build), 1);
    all->addLayout(middle);
    all->addWidget(buildItems(build), 1);
    all->addLayout(buildButtons(build));
    addMessages();
}

// The layout takes the texts of the interface language at their length: the dialog opens at 760 x 520
// unless its texts need more.
void TFActForm::fitTexts() {
    fitMinimum();
    // Width and height are taken separately: a least size of 800 x 480 opens at 800 x 520.
    resize(minimumSize().expandedTo(QSize(760, 520)));
}

// The dialog is never smaller than its layout needs (nor than 660 x 350): its combos show their rows
// whole and the item grid a few items. A smaller size stored before grows to it.
void TFActForm::fitMinimum() {
    // A combo is as wide as its longest row, whatever the captions beside it take in the interface
    // language: the layout would squeeze it to its least size, which Qt does not count its rows in.
    for (ui::LookupCombo* combo : {combo_Filial, combo_type, combo_place, combo_placeTo})
        combo->setMinimumWidth(std::max(kLeastComboWidth, combo->sizeHint().width()));
    grid_subjActEh->setMinimumHeight(itemGridHeight(*grid_subjActEh, kLeastItemRows));
    // The layout caches its sizes; without this recalculation minimumSize could still answer for
    // the combos and grid as they were before the lines above.
    layout()->invalidate();
    layout()->activate();
    // A layout that needs 640 x 400 gives a minimum of 660 x 400.
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(660, 350)));
}

// The branch, pledge type and place an act is made for, and "Создать".
QGridLayout* TFActForm::buildCriteria(const ui::FormBuilder& build) {
    combo_Filial = lookupCombo(build, "combo_Filial", "id", "FILIAL");
    // The blank row with key 0 stands for "not chosen" here and in the two combos below;
    // updateControls keeps the create button closed while one of them is on it.
    combo_Filial->setSpecialRow(QString(), 0);
    combo_type = lookupCombo(build, "combo_type", "ID", "NAME");
    combo_type->setSpecialRow(QString(), 0);
    combo_place = lookupCombo(build, "combo_place", "PLACE_ID", "PLACE_NAME");
    combo_place->setSpecialRow(QString(), 0);
    btn_saveParams = build.button("btn_saveParams", QStringLiteral("Создать"), QStringLiteral("Створити"));
    build.hint(btn_saveParams, QStringLiteral("Создать акт по введенным параметрам"),
               QStringLiteral("Створити акт по введених параметрах"));
    // The print buttons stand in the button row but come next in the tab order, as they always have.
    btn_exportExel =
        build.button("btn_exportExel", QStringLiteral("Печать акта"), QStringLiteral("Друк акту"));
    build.hint(btn_exportExel, QStringLiteral("Печать акта в Excel"), QStringLiteral("Друк акту в Excel"));
    btn_printDocs =
        build.button("btn_printDocs", QStringLiteral("Печать документов"), QStringLiteral("Друк документів"));
    build.hint(btn_printDocs,
               QStringLiteral("Печать документов \r\nпри реализации \r\nпредметов залога акта "),
               QStringLiteral("Друк документів \r\nпри реалізації \r\nпредметів застави акту "));

    auto* top = new QGridLayout;
    build.rows(top, {{combo_Filial, QStringLiteral("Филиал"), QStringLiteral("Філія")}});
    // A caption and its field take two columns, so the groups start at 0, 2 and 4 and the button
    // stands in column 6.
    build.rows(top, {{combo_type, QStringLiteral("Тип залога"), QStringLiteral("Тип застави")}}, 0, 2);
    build.rows(top, {{combo_place, QStringLiteral("Место нахождения"), QStringLiteral("Місце знаходження")}},
               0, 4);
    top->addWidget(btn_saveParams, 0, 6);
    return top;
}

// The act's number, date, destination.
QGridLayout* TFActForm::buildData(const ui::FormBuilder& build) {
    ed_numAct = build.make<QLineEdit>("ed_numAct");
    ed_dateAct = build.make<ui::DateEdit>("ed_dateAct");
    // The act date comes from the calendar only.
    ed_dateAct->setCalendarOnly(true);
    chBx_toCentralOffice = build.checkBox("chBx_toCentralOffice", QStringLiteral("Центральный офис"),
                                          QStringLiteral("Центральний офіс"));
    build.hint(
        chBx_toCentralOffice,
        QStringLiteral("Акт будет передан в Центральный офис для формирования посылки в Гос. Сокровищницу"),
        QStringLiteral("Акт буде передано до Центрального офісу для формування посилки в Держ.Скарбницю"));
    // This combo gets no special row: fillPlacesTo puts a blank row with key -1 into its list,
    // because 0 is not what the saving code tests for here.
    combo_placeTo = lookupCombo(build, "combo_placeTo", "PLACE_ID", "PLACE_NAME");

    auto* data = new QGridLayout;
    build.rows(data, {{ed_numAct, QStringLiteral("Номер акта"), QStringLiteral("Номер акту")},
                      {ed_dateAct, QStringLiteral("Дата"), QStringLiteral("Дата")}});
    data->addWidget(chBx_toCentralOffice, 2, 0, 1, 2);
    data->addWidget(build.label(QStringLiteral("Склад"), QStringLiteral("Склад")), 3, 0);
    data->addWidget(build.label(QStringLiteral("назначения"), QStringLiteral("призначення")), 4, 0);
    // The caption is split over two rows, and the combo spans both to stand beside it.
    data->addWidget(combo_placeTo, 3, 1, 2, 1);
    // The rows keep to the top when the sums beside them are taller.
    data->setRowStretch(5, 1);
    return data;
}

QGroupBox* TFActForm::buildSums(const ui::FormBuilder& build) {
    gb_sums = build.groupBox("gb_sums", QStringLiteral("Общие суммы"), QStringLiteral("Загальні суми"));
    const ui::FormBuilder inSums = build.in(gb_sums);
    // The sums are read-only because the item list fills them: bindParts hands it the three edits.
    const auto sum = [&](const char* name) {
        auto* edit = inSums.make<ui::CurrencyEdit>(name);
        edit->setDisplayFormat(kSumFormat);
        edit->setReadOnly(true);
        return edit;
    };
    ed_totalToSale = sum("ed_totalToSale");
    ed_totalDeb = sum("ed_totalDeb");
    ed_totalPenProc = sum("ed_totalPenProc");
    auto* sums = new QGridLayout(gb_sums);
    inSums.rows(sums, {{ed_totalToSale, QStringLiteral("Оценка"), QStringLiteral("Оцінка")},
                       {ed_totalDeb, QStringLiteral("Ссуда"), QStringLiteral("Позика")},
                       {ed_totalPenProc, QStringLiteral("Начисления"), QStringLiteral("Нарахування")}});
    return gb_sums;
}

QGroupBox* TFActForm::buildCommission(const ui::FormBuilder& build) {
    gb_commission =
        build.groupBox("gb_commission", QStringLiteral("Состав комиссии"), QStringLiteral("Склад комісії"));
    grid_Commission = build.in(gb_commission).make<ui::DbGrid>("grid_Commission", grid::GridKind::Eh);
    grid_Commission->verticalHeader()->hide();
    grid_Commission->setDataSource(&commissionSource_);
    (new QVBoxLayout(gb_commission))->addWidget(grid_Commission);
    return gb_commission;
}

// The act's items.
ui::DbGrid* TFActForm::buildItems(const ui::FormBuilder& build) {
    grid_subjActEh = build.make<ui::DbGrid>("grid_subjActEh", grid::GridKind::Eh);
    grid_subjActEh->verticalHeader()->hide();
    // With the bar permanently shown, the width left for the columns does not jump when the items
    // outgrow the grid.
    grid_subjActEh->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_subjActEh->setDataSource(&subjSource_);
    return grid_subjActEh;
}

// The actions on the items and the printing at the left, OK and Cancel at the right.
QHBoxLayout* TFActForm::buildButtons(const ui::FormBuilder& build) {
    bt_SetGrid = build.make<QToolButton>("bt_SetGrid");
    bt_SetGrid->setText(QStringLiteral("..."));
    build.hint(bt_SetGrid, QStringLiteral("Настройка колонок таблицы"),
               QStringLiteral("Настройка колонок таблиці"));
    btn_contrList = build.button("btn_contrList", QStringLiteral("Добавить  договоры"),
                                 QStringLiteral("Додати договори"));
    build.hint(btn_contrList, QStringLiteral("Добавить договора в акт"),
               QStringLiteral("Додати договори в акт"));
    btn_delSujbs = build.button("btn_delSujbs", QStringLiteral("Удалить предмет залога"),
                                QStringLiteral("Вилучити предмет застави"));
    btn_saveAct = build.button("btn_saveAct", QStringLiteral("ОК"), QStringLiteral("OK"));
    build.hint(btn_saveAct, QStringLiteral("Сохранить акт"), QStringLiteral("Зберігти акт"));
    btn_close = build.button("btn_close", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(btn_close);

    auto* buttons = new QHBoxLayout;
    // The two print buttons were created in buildCriteria and only get their place here.
    for (QWidget* w : std::initializer_list<QWidget*>{bt_SetGrid, btn_contrList, btn_delSujbs, btn_exportExel,
                                                      btn_printDocs})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(btn_saveAct);
    buttons->addWidget(btn_close);
    return buttons;
}

void TFActForm::addMessages() {
    addMessage(QStringLiteral("IDS_1"), QStringLiteral("Акт № "), QStringLiteral("Акт №"));
    // The state notes begin with a space because loadAct appends them directly to the caption.
    addMessage(QStringLiteral("IDS_2"), QStringLiteral(" [заблокирован]"), QStringLiteral(" [заблокований]"));
    addMessage(QStringLiteral("IDS_3"), QStringLiteral(" [импортирован]"), QStringLiteral(" [імпортований]"));
    addMessage(QStringLiteral("IDS_4"), QStringLiteral(" [импортирован для посылки]"),
               QStringLiteral(" [імпортований для посилки]"));
    addMessage(QStringLiteral("IDS_5"), QStringLiteral(" [добавлен в посылку]"),
               QStringLiteral(" [доданий до посилки]"));
    addMessage(QStringLiteral("IDS_6"), QStringLiteral("Новый акт"), QStringLiteral("Новий акт"));
    addMessage(QStringLiteral("IDS_14"), QStringLiteral("Не выбран склад назначения."),
               QStringLiteral("Не обрано склад призначення."));
    addMessage(QStringLiteral("IDS_15"),
               QStringLiteral("Заданный номер акта уже существует.\nСгенерировать новый номер?"),
               QStringLiteral("Зазначений номер акту вже існує.\nЗгенерувати новий номер?"));
    addMessage(QStringLiteral("IDS_16"), QStringLiteral("Акт не найден: он удалён другим пользователем."),
               QStringLiteral("Акт не знайдено: його вилучено іншим користувачем."));
}

void TFActForm::wire() {
    const auto on = [this](QAbstractButton* button, void (TFActForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { guardedSave([this, handler] { (this->*handler)(); }); });
    };
    // The act's saves: they take the cell being typed first (ui::Form::onSave).
    const auto saves = [this](QAbstractButton* button, void (TFActForm::*handler)()) {
        onSave(button, [this, handler] { guardedSave([this, handler] { (this->*handler)(); }); });
    };
    on(btn_saveParams, &TFActForm::btn_saveParamsClick);
    saves(btn_contrList, &TFActForm::btn_contrListClick);
    saves(btn_delSujbs, &TFActForm::btn_delSujbsClick);
    saves(btn_saveAct, &TFActForm::btn_saveActClick);
    saves(btn_exportExel, &TFActForm::btn_exportExelClick);
    saves(btn_printDocs, &TFActForm::btn_printDocsClick);
    on(bt_SetGrid, &TFActForm::bt_SetGridClick);
    // Qt emits clicked for the user's action and not for setChecked, so loadAct can set the box
    // without running the handler.
    on(chBx_toCentralOffice, &TFActForm::chBx_toCentralOfficeClick);
    connect(btn_close, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { btn_closeClick(); }); });
    // The destination combo is not connected, since updateControls does not look at its key.
    for (ui::LookupCombo* combo : {combo_Filial, combo_type, combo_place})
        connect(combo, &ui::LookupCombo::keyValueChanged, this,
                [this] { ui::runGuarded([this] { combo_FilialChange(); }); });
}

void TFActForm::guardedSave(const std::function<void()>& action) {
    // The flag carries the failure out of runGuarded, so the dialog is closed after the guard has
    // returned and no second message is raised for the same failure.
    bool reverted = false;
    ui::runGuarded([&] {
        try {
            action();
        } catch (const TolvLogic::ActSubjs::RevertFailed&) {
            // The item list has shown its message and rolled the transaction back.
            reverted = true;
        }
    });
    // After a failed revert the shown items can no longer be relied on, so the dialog closes as
    // cancelled. Other exceptions go on to runGuarded and do not close it here.
    if (reverted) {
        rollbackIfActive();
        setModalResult(ui::ModalResult::Cancel);
    }
}

// ---- loading --------------------------------------------------------------------------------------

void TFActForm::fillPlacesTo() {
    // The combo is detached while its list is rebuilt, so it does not follow the half-filled rows,
    // and is attached again at the end.
    combo_placeTo->setListSource(nullptr);
    rxm_PlaceTo.close();
    // The fields are defined once; a later refill finds them and adds only rows.
    if (rxm_PlaceTo.fieldCount() == 0) {
        rxm_PlaceTo.addField(QStringLiteral("PLACE_ID"), data::DataType::Integer);
        rxm_PlaceTo.addField(QStringLiteral("PLACE_NAME"), data::DataType::String, 80);
    }
    rxm_PlaceTo.open();
    const auto add = [this](const core::Variant& id, const core::Variant& name) {
        rxm_PlaceTo.append();
        rxm_PlaceTo.fieldByName(QStringLiteral("PLACE_ID")).setValue(id);
        rxm_PlaceTo.fieldByName(QStringLiteral("PLACE_NAME")).setValue(name);
        rxm_PlaceTo.post();
    };
    // The blank row with key -1 means that no destination is chosen; checkActParams refuses to
    // save while it is selected and the central office is not ticked.
    add(-1, QString());
    // A directory object of its own is walked here, so the position in the list behind combo_place
    // is left alone.
    TolvLogic::TPlaces directory;
    directory.open();
    data::Dataset* ds = directory.getDataSet();
    for (ds->first(); !ds->eof(); ds->next())
        add(ds->fieldByName(QStringLiteral("PLACE_ID")).value(),
            ds->fieldByName(QStringLiteral("PLACE_NAME")).value());
    rxm_PlaceTo.first();
    combo_placeTo->setListSource(&rxm_PlaceTo);
}

void TFActForm::bindParts() {
    // Needs the act's parts to exist: loadAct calls this after a successful load,
    // btn_saveParamsClick after createParts.
    TolvLogic::ActSubjs* subjs = act->getSubjs();
    subjs->bindGridEh(grid_subjActEh);
    subjs->setTotalToSaleEdit(ed_totalToSale);
    subjs->setTotalDebtEdit(ed_totalDeb);
    subjs->setTotalAccrualsEdit(ed_totalPenProc);
    // The edits must be handed over first, or this refresh would have nowhere to show the sums.
    subjs->refreshTotals();
    act->getCommission()->bindGridEh(grid_Commission);
}

void TFActForm::loadAct(int actId, core::DateTime date) {
    // Setting a key would otherwise run updateControls on a half-loaded act. The three blockers
    // hold to the end of the function, which calls updateControls once itself.
    const QSignalBlocker quietBranch(combo_Filial);
    const QSignalBlocker quietType(combo_type);
    const QSignalBlocker quietPlace(combo_place);
    if (act->load(actId)) {
        // The filter is set before opening, and the combo is reloaded before its key is set so
        // that the key can find its row. A new act takes the same steps with filter 1.
        filials->setImportFilter(0);
        filials->open();
        combo_Filial->reload();
        combo_Filial->setKeyValue(act->getValue(Act::aID_FILIAL));
        const core::Variant from = act->getValue(Act::aID_WARE_FROM);
        // An act without a source place of its own may carry an imported name. That name becomes
        // the text of the special row with key 0, so the combo can show a place by name alone.
        if (from.isEmpty()) {
            const core::Variant name = act->getImportWareFrom();
            combo_place->setSpecialRow(name.isEmpty() ? QString() : name.toText(), 0);
            combo_place->setKeyValue(0);
        } else {
            combo_place->setKeyValue(from);
        }
        combo_type->setKeyValue(act->getValue(Act::aID_SUBJTYPE));
        const core::Variant to = act->getValue(Act::aID_WARE_TO);
        // No destination in the act stands for the central office: the box is ticked and the combo
        // goes to its blank row, the reverse of what getWareTo does on saving.
        chBx_toCentralOffice->setChecked(to.isEmpty());
        combo_placeTo->setKeyValue(to.isEmpty() ? core::Variant(-1) : to);
        ed_dateAct->setDate(act->getValue(Act::aACT_DATE).toDateTime());
        ed_numAct->setText(act->getValue(Act::aNUM).toText());
        bindParts();
        actContracts = std::make_unique<TolvLogic::ActContracts>(accrualsCacher.get(), &trn);
        // Without a source place there is nothing to select contracts by, so the parameters stay
        // unset.
        if (!from.isEmpty())
            actContracts->setParams(act->getValue(Act::aID_FILIAL).toInt(),
                                    act->getValue(Act::aID_SUBJTYPE).toInt(), from.toInt(),
                                    act->getValue(Act::aACT_DATE).toDateTime());
        const int branch = act->getValue(Act::aID_FILIAL).toInt();
        // A blocked act number 15 reads "Акт № 15 - ", the branch name and " [заблокирован]"; the
        // notes for import and parcel follow in the same way when they apply.
        QString caption = message(QStringLiteral("IDS_1")) + ed_numAct->text() + QStringLiteral(" - ") +
                          TolvLogic::FilialsDir::scGetFilialName(branch, &trn);
        if (act->getValue(Act::aIS_BLOCKED).toInt() == 1) caption += message(QStringLiteral("IDS_2"));
        if (isImported())
            caption += message(to.isEmpty() ? QStringLiteral("IDS_3") : QStringLiteral("IDS_4"));
        if (!act->getValue(Act::aID_PARCEL).isEmpty()) caption += message(QStringLiteral("IDS_5"));
        setWindowTitle(caption);
    } else {
        // An id that no longer has its row: the act was deleted after the caller listed it.
        gone_ = actId != -1;
        // From here on isNew holds, also for an act that was not found; prepare stops that case by
        // gone_ before the dialog is shown.
        act->setValue(Act::aID, -1);
        combo_Filial->setKeyValue(0);
        combo_place->setKeyValue(0);
        combo_type->setKeyValue(0);
        // The date field stays closed until the act is created, so a new act starts with the date
        // the caller gave.
        ed_dateAct->setDate(date);
        filials->setImportFilter(1);
        filials->open();
        combo_Filial->reload();
        combo_Filial->setKeyValue(0);
        combo_placeTo->setKeyValue(-1);
        chBx_toCentralOffice->setChecked(false);
        setWindowTitle(message(QStringLiteral("IDS_6")));
    }
    updateControls();
}

// ---- states ---------------------------------------------------------------------------------------

bool TFActForm::isNew() const {
    return actId() == -1;
}

bool TFActForm::isEmpty() const {
    // A new act is empty without looking further; the item list is tested too, since the checks
    // below need one.
    if (isNew() || !act->getSubjs()) return true;
    data::Dataset* ds = act->getSubjs()->getDataSet();
    return !ds || !ds->active() || ds->recordCount() == 0;
}

bool TFActForm::isLocked() const {
    if (isNew()) return false;
    // Either mark is enough: the blocked flag, or membership in a parcel.
    return act->getValue(Act::aIS_BLOCKED).toInt() == 1 || !act->getValue(Act::aID_PARCEL).isEmpty();
}

bool TFActForm::isImported() const {
    return !isNew() && act->isImported();
}

void TFActForm::updateControls() {
    const bool fresh = isNew();
    const bool empty = isEmpty();
    // A new act is not editable in this sense: its fields, items and OK open once
    // btn_saveParamsClick has created it, while the three criteria are open just until then.
    const bool editable = !fresh && !isLocked() && !isImported();
    for (QWidget* w : std::initializer_list<QWidget*>{combo_Filial, combo_type, combo_place})
        w->setEnabled(fresh);
    btn_saveParams->setVisible(fresh);
    // With branch 3, type 1 and place 0 the button stays closed; it needs a key other than 0 in
    // each of the three.
    btn_saveParams->setEnabled(fresh && keyOf(combo_Filial) != 0 && keyOf(combo_type) != 0 &&
                               keyOf(combo_place) != 0);
    // An act that may not be edited keeps its fields shown but closed to typing.
    for (QWidget* w : std::initializer_list<QWidget*>{ed_numAct, ed_dateAct, chBx_toCentralOffice})
        w->setEnabled(editable);
    // The central office and a destination exclude each other, so ticking the box closes the
    // combo.
    combo_placeTo->setEnabled(editable && !chBx_toCentralOffice->isChecked());
    btn_exportExel->setEnabled(!empty);
    // The emptiness test comes first, so the type code is not looked up for an act without items.
    btn_printDocs->setEnabled(!empty && Act::scGetSubjTypeCode(actId(), &trn) != kGold);
    btn_contrList->setEnabled(editable);
    btn_saveAct->setEnabled(editable);
    btn_delSujbs->setEnabled(!empty && editable);
    grid_subjActEh->setReadOnly(!editable);
    grid_Commission->setReadOnly(!editable);
}

core::Variant TFActForm::getWareTo() const {
    // Three answers: null for the central office, -1 for no choice made, otherwise the key of the
    // place. Null is a valid destination and -1 is not, so callers must keep them apart.
    if (chBx_toCentralOffice->isChecked()) return core::Variant::null();
    const core::Variant key = combo_placeTo->keyValue();
    return key.isEmpty() ? core::Variant(-1) : key;
}

// ---- saving ---------------------------------------------------------------------------------------

bool TFActForm::checkActParams() {
    const core::Variant to = getWareTo();
    // Null is tested before the conversion, so the central office passes without being compared
    // with -1.
    if (!to.isEmpty() && to.toInt() == -1) {
        ui::showWarning(message(QStringLiteral("IDS_14")));
        combo_placeTo->setFocus();
        return false;
    }
    if (act->isNumberUnique(ed_numAct->text())) return true;
    // Even when a new number is accepted the check returns false: the user sees the number in the
    // field and starts the action again.
    if (ui::askYesNo(message(QStringLiteral("IDS_15")), QString(), ui::MsgType::Warning))
        ed_numAct->setText(act->makeNumber());
    ed_numAct->setFocus();
    return false;
}

bool TFActForm::saveAct(bool commit) {
    // The checks come before the first setValue, so a refusal leaves the act's values as they
    // were. With commit false the act is written and the transaction stays open for closing to
    // undo.
    if (!checkActParams()) return false;
    act->setValue(Act::aNUM, ed_numAct->text());
    act->setValue(Act::aID_WARE_TO, getWareTo());
    act->setValue(Act::aACT_DATE, ed_dateAct->date());
    return act->save(commit);
}

void TFActForm::rollbackIfActive() {
    // The test lets several ways of closing call this in turn; once the transaction has ended, by
    // commit or rollback, the call does nothing.
    if (trn.inTransaction()) trn.rollback();
}

// ---- actions --------------------------------------------------------------------------------------

void TFActForm::btn_saveParamsClick() {
    actContracts = std::make_unique<TolvLogic::ActContracts>(accrualsCacher.get(), &trn);
    act->setValue(Act::aID_FILIAL, keyOf(combo_Filial));
    act->setValue(Act::aID_SUBJTYPE, keyOf(combo_type));
    act->setValue(Act::aID_WARE_FROM, keyOf(combo_place));
    act->setValue(Act::aACT_DATE, ed_dateAct->date());
    act->createParts();
    // Saved directly and not through saveAct, whose checks would refuse an act that has no
    // destination yet. Without a commit, Cancel still discards it.
    act->save(false);
    actContracts->setParams(keyOf(combo_Filial), keyOf(combo_type), keyOf(combo_place), ed_dateAct->date());
    // The proposed number goes into the field alone; the next saveAct checks it and puts it into
    // the act.
    ed_numAct->setText(act->makeNumber());
    bindParts();
    updateControls();
    // The item grid's titles are the pledge type's.
    fitMinimum();
}

void TFActForm::btn_contrListClick() {
    // Checked before the list opens, so the user does not choose contracts for an act that saveAct
    // below would then refuse.
    if (!checkActParams()) return;
    // The parameters are set again because the date may have been changed since the act was loaded
    // or created.
    actContracts->setParams(act->getValue(Act::aID_FILIAL).toInt(), act->getValue(Act::aID_SUBJTYPE).toInt(),
                            act->getValue(Act::aID_WARE_FROM).toInt(), ed_dateAct->date());
    const std::vector<int> ids = TolvMain::TFActContracts::scExecute(*actContracts, ed_dateAct->date());
    // Lets the windows repaint after the contract list has closed, before the items are added.
    QCoreApplication::processEvents();
    // The shares are made on the debts as they stand now, not as the list showed them: a payment at
    // the desk may have come while the user chose.
    for (const int id : ids) accrualsCacher->forget(id);
    if (!ids.empty()) act->getSubjs()->addSubjFromContrs(ids);
    // Runs even when no contract was chosen, so the number, destination and date are written too.
    // The contracts added stay uncommitted until OK or the act's printing commits them.
    saveAct(false);
    updateControls();
}

void TFActForm::btn_delSujbsClick() {
    const int contractId = act->getSubjs()->delCurSubjFromList();
    // -1 means that no item was removed. Otherwise the sums are refreshed, the contract can be
    // offered in the list again, and the removal is written without a commit.
    if (contractId != -1) {
        act->getSubjs()->refreshTotals();
        actContracts->unhideContract(contractId);
        saveAct(false);
    }
    updateControls();
}

void TFActForm::btn_saveActClick() {
    // When the checks or the save refuse, the dialog stays open with the entries in place.
    if (saveAct(true)) setModalResult(ui::ModalResult::Ok);
}

void TFActForm::btn_closeClick() {
    rollbackIfActive();
    setModalResult(ui::ModalResult::Cancel);
}

void TFActForm::btn_exportExelClick() {
    const utl::AutoScreenCursor hourglass;
    // An act that may not be edited prints as it is stored.
    const bool editable = !isLocked() && !isImported();
    // An editable act is committed before printing, so the print shows what is stored; a refusal
    // prints nothing. Cancel afterwards cannot take back what this has committed.
    if (editable && !saveAct(true)) return;
    showBranchAfterCommit();
    Act::scPrintSubjList({actId()}, QStringLiteral("act_") + act->getValue(Act::aNUM).toText(), &trn);
}

void TFActForm::showBranchAfterCommit() {
    // The commit ended the transaction the branch list was read in, and the list with it.
    if (filials->getDataSet()->active()) return;
    // The key is put back to the act's branch, which is no choice of the user's, so the change
    // handler is kept quiet.
    const QSignalBlocker quietBranch(combo_Filial);
    filials->open();
    combo_Filial->reload();
    combo_Filial->setKeyValue(act->getValue(Act::aID_FILIAL));
}

void TFActForm::btn_printDocsClick() {
    const TolvLogic::Commissioner commissioner = TFCommissioner::scExecute();
    // Without a commissioner given, nothing is printed and the act is untouched.
    if (!commissioner.isGiven()) return;
    act->printDocs(commissioner, !isLocked() && !isImported());
    updateControls();
}

void TFActForm::bt_SetGridClick() {
    ufb::TFSetGridColumns::scExecute(
        grid_subjActEh,
        QStringLiteral(
            "CONTRACT_NUM,TO_SALE_DATE,QUANTITY,PROBE_NAME,PRICE_PER_GRAM,WEIGHT_ALL,WEIGHT_GEM,WEIGHT,"
            "TO_SALE_SUM"),
        QString());
}

void TFActForm::chBx_toCentralOfficeClick() {
    updateControls();
    // The old destination is dropped, so after unticking the box the user has to choose one again
    // before saving.
    if (chBx_toCentralOffice->isChecked()) combo_placeTo->setKeyValue(-1);
}

void TFActForm::combo_FilialChange() {
    // The branch, type and place combos share this handler: a change in one of them can open or
    // close the create button.
    updateControls();
}

void TFActForm::formClose() {
    // The suffix is taken from the act as it is now, so the layout of an act created in this
    // dialog goes under its pledge type, although it was opened without one.
    utl::DbGridUtl::saveFormGridsLayout(this, subjTypeSuffix(), utl::SettingsFile::userIniFileName());
    // Any way out but "ОК" and "Печать акта" loses what they did not commit.
    rollbackIfActive();
}
