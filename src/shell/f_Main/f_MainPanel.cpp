// The main window's search panel, its grids and the page control of the selected contract's details:
// the contract list on the left with the details under it, the search panel and the info frame on the right.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "f_Main.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"

namespace TolvMain {

namespace {

// Returns the pointer it was given with its own type kept, so a widget can be created, named and
// assigned to its member in one expression.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A text in the two interface languages, kept on the widget for the switch of language.
template <typename W>
W* bilingual(W* widget, const char* ru, const char* uk) {
    // Only stores the texts as dynamic properties; nothing is shown until applyPanelTexts copies
    // the property of the current language onto the widget.
    widget->setProperty("caption_ru", QString::fromUtf8(ru));
    widget->setProperty("caption_uk", QString::fromUtf8(uk));
    return widget;
}

// The position in this table is the item index in cb_contrFilter: createPanel adds the items in
// this order and applyPanelTexts renames them by index. An item added to the combo without an
// entry here would make that loop read past the end of the table.
const struct {
    const char* ru;
    const char* uk;
} kContractStates[] = {
    {"Все", "Усі"},
    {"Открытые", "Відкриті"},
    {"Закрытые", "Закриті"},
    {"На реализации", "На реалізації"},
    {"Реализованные", "Реалізовані"},
    {"Должники", "Боржники"},
    {"Заявл. на отсрочку", "Заяв. на відстрочку"},
    {"Добавленные в акт", "Додані в акт"},
};

// Tab titles by tab index, so the order has to match the order in which createPanel adds the
// grids: operations, additional services, sales. A fourth tab needs a fourth entry.
const struct {
    const char* ru;
    const char* uk;
} kPages[] = {{"Операции", "Операції"}, {"Доп. услуги", "Дод. послуги"}, {"Реализация", "Реалізація"}};

// The grid gets a plain pointer to the source, which stays owned by the window's unique_ptr
// member.
ui::DbGrid* makeGrid(const char* name, grid::DataSource* source, QWidget* parent) {
    auto* g = named(new ui::DbGrid(grid::GridKind::Eh, parent), name);
    g->setDataSource(source);
    return g;
}

}  // namespace

// Builds the widgets from the outside in and fills in the language texts last. The data sources
// come first because makeGrid hands their raw pointers to the grids.
void TFMain::createPanel() {
    ContractsDS = std::make_unique<grid::DataSource>();
    OpsDS = std::make_unique<grid::DataSource>();
    ds_AddServices = std::make_unique<grid::DataSource>();
    SalesDS = std::make_unique<grid::DataSource>();

    auto* central = new QWidget(this);
    // applyPanelTexts searches for its widgets under centralWidget(), so this has to be set before
    // it runs, and a captioned widget has to be a descendant of it to be translated.
    setCentralWidget(central);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    // The search panel "Поиск" on the right, the contract info frame under it.
    auto* side = named(new QWidget(central), "RightPanel");
    side->setFixedWidth(270);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* panel = bilingual(named(new QGroupBox(side), "SearchPanel"), "Поиск", "Пошук");
    auto* form = new QVBoxLayout(panel);
    form->setSpacing(2);
    NumFilterEdit = named(new QLineEdit(panel), "NumFilterEdit");
    combo_FilialFilter = named(new ui::LookupCombo(panel), "combo_FilialFilter");
    combo_FilialFilter->setKeyField(QStringLiteral("id"));
    combo_FilialFilter->setListField(QStringLiteral("filial"));
    combo_FilialFilter->setSpecialRow(QStringLiteral("<все филиалы>"), 0);
    // The combo is no label, button or group box, so the loops of applyPanelTexts pass it by; that
    // method reads this property separately to rebuild the special row. Key 0 stands for that row,
    // meaning no particular branch.
    bilingual(combo_FilialFilter, "<все филиалы>", "<усі філії>");
    combo_FilialFilter->setKeyValue(0);
    FIOFilterEdit = named(new QLineEdit(panel), "FIOFilterEdit");
    bt_Client = named(new QPushButton(QStringLiteral("..."), panel), "bt_Client");
    DateFilterEdit = named(new ui::DateEdit(panel), "DateFilterEdit");
    AgentFilterEdit = named(new QLineEdit(panel), "AgentFilterEdit");
    bt_Agent = named(new QPushButton(QStringLiteral("..."), panel), "bt_Agent");
    for (QPushButton* b : {bt_Client, bt_Agent}) b->setFixedWidth(28);
    cb_contrFilter = named(new QComboBox(panel), "cb_contrFilter");
    // The Russian texts are placeholders that create the right number of items; applyPanelTexts
    // replaces them by index.
    for (const auto& state : kContractStates) cb_contrFilter->addItem(QString::fromUtf8(state.ru));
    cb_contrFilter->setCurrentIndex(1);  // the design-time default; the start selects "Все"
    chBx_showArchive = bilingual(named(new QCheckBox(panel), "chBx_showArchive"), "Отображать архивные",
                                 "Відображати архівні");
    bt_Search = bilingual(named(new QPushButton(panel), "bt_Search"), "Искать", "Шукати");
    bt_DefaultFilter = bilingual(named(new QPushButton(panel), "bt_DefaultFilter"), "Очистить", "Очистити");
    bt_SetGrid = named(new QPushButton(QStringLiteral("..."), panel), "bt_SetGrid");
    // The hints have property names of their own because the button's face stays "..." in both
    // languages: without a caption property the button loop leaves its text alone, and
    // applyPanelTexts sets the tooltip by itself.
    bt_SetGrid->setProperty("hint_ru", QStringLiteral("Настройка колонок таблицы"));
    bt_SetGrid->setProperty("hint_uk", QStringLiteral("Налаштування колонок таблиці"));
    bt_SetGrid->setFixedWidth(28);

    // Puts an edit and its "..." button side by side in one box, so the pair can stand as a single
    // field in the table below. Adding them to the row's layout moves them from the panel to the
    // box as their parent.
    auto withPicker = [panel](QLineEdit* edit, QPushButton* button) {
        auto* box = new QWidget(panel);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(edit);
        row->addWidget(button);
        return box;
    };
    // One entry for each captioned field, in the order they appear from top to bottom. The picker
    // boxes are created while this table is being initialised, so the edits and buttons must
    // already exist.
    const struct {
        const char* ru;
        const char* uk;
        QWidget* field;
    } cells[] = {
        {"Номер договора", "Номер договору", NumFilterEdit},
        {"Филиал", "Філія", combo_FilialFilter},
        {"Фамилия клиента", "Прізвище клієнта", withPicker(FIOFilterEdit, bt_Client)},
        {"Дата договора", "Дата договору", DateFilterEdit},
        {"Фамилия агента", "Прізвище агента", withPicker(AgentFilterEdit, bt_Agent)},
        {"Состояние договора", "Стан договору", cb_contrFilter},
    };
    for (const auto& cell : cells) {
        auto* label = bilingual(new QLabel(panel), cell.ru, cell.uk);
        label->setObjectName(QStringLiteral("lb_") + cell.field->objectName());
        form->addWidget(label);
        form->addWidget(cell.field);
        form->addSpacing(4);
    }
    form->addWidget(chBx_showArchive);
    // Layouts without a parent widget are owned by the layout they are added to, at once.
    auto* buttons = new QHBoxLayout;
    form->addLayout(buttons);
    buttons->addWidget(bt_Search);
    buttons->addWidget(bt_DefaultFilter);
    buttons->addStretch();
    buttons->addWidget(bt_SetGrid);
    sideLayout->addWidget(panel);
    InfoFramePlace = named(new QWidget(side), "InfoFramePlace");
    // The stretch of 1 gives the height left under the search panel to this place, which is left
    // empty here.
    sideLayout->addWidget(InfoFramePlace, 1);

    // The contract list above, the selected contract's details below.
    auto* splitter = named(new QSplitter(Qt::Vertical, central), "Splitter1");
    auto* list = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    gr_Contracts = makeGrid("gr_Contracts", ContractsDS.get(), list);
    gr_Contracts->setMultiSelect(true);
    listLayout->addWidget(gr_Contracts, 1);
    // Where the user looks when the list has shrunk to one contract: why, and how to get the rest back.
    lb_ShownContract = named(new QLabel(list), "lb_ShownContract");
    // Without this the label would not paint its own background and the tooltip colour chosen next
    // would not show.
    lb_ShownContract->setAutoFillBackground(true);
    lb_ShownContract->setBackgroundRole(QPalette::ToolTipBase);
    lb_ShownContract->setForegroundRole(QPalette::ToolTipText);
    lb_ShownContract->setContentsMargins(6, 3, 6, 3);
    // Hidden until showNarrowing finds the list narrowed; the layout gives its height to the grid
    // meanwhile.
    lb_ShownContract->hide();
    listLayout->addWidget(lb_ShownContract);
    splitter->addWidget(list);

    auto* details = new QWidget(splitter);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    auto* captionRow = new QHBoxLayout;
    detailsLayout->addLayout(captionRow);
    // These two labels get no caption property, so a switch of language does not overwrite the
    // contract data they show, unlike the fixed captions beside them.
    DogNText = named(new QLabel(details), "DogNText");
    DBText1 = named(new QLabel(details), "DBText1");
    captionRow->addWidget(bilingual(new QLabel(details), "Договор №", "Договір №"));
    captionRow->addWidget(DogNText);
    captionRow->addSpacing(16);
    captionRow->addWidget(bilingual(new QLabel(details), "Клиент", "Клієнт"));
    captionRow->addWidget(DBText1, 1);

    pc_ContrInfo = named(new QTabWidget(details), "pc_ContrInfo");
    gr_Ops = makeGrid("gr_Ops", OpsDS.get(), pc_ContrInfo);
    greh_AddServices = makeGrid("greh_AddServices", ds_AddServices.get(), pc_ContrInfo);
    greh_AddServices->setReadOnly(true);
    gr_Sales = makeGrid("gr_Sales", SalesDS.get(), pc_ContrInfo);
    // The titles are empty because applyPanelTexts sets them by index from kPages; changing the
    // order of this list means changing that table too.
    for (ui::DbGrid* page : {gr_Ops, greh_AddServices, gr_Sales}) pc_ContrInfo->addTab(page, QString());
    detailsLayout->addWidget(pc_ContrInfo, 1);
    splitter->addWidget(details);
    // The indexes follow the order of the addWidget calls: 0 is the contract list, 1 the details.
    // The factors 3 and 2 favour the list when the splitter shares out its height.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(side);

    // Only configured here, not started. Once started it fires every 300 ms until it is stopped,
    // as it is not single-shot.
    timeForCalcPercents = named(new QTimer(this), "timeForCalcPercents");
    timeForCalcPercents->setInterval(300);
    timeForCalcPercents->setSingleShot(false);
    // Needs the finished panel, since it uses the combos, the tabs, bt_SetGrid and
    // lb_ShownContract without checking them for null. Language 1 gives the Russian texts.
    applyPanelTexts(1);
    setupContractList();
}

// Language 2 selects Ukrainian and any other value Russian. It can be called repeatedly, because
// the texts are taken from the properties and tables, not from what the widgets currently show.
void TFMain::applyPanelTexts(int language) {
    const bool uk = language == 2;
    const char* key = uk ? "caption_uk" : "caption_ru";
    // The search goes down through nested widgets. The validity check matters: a label without the
    // property would otherwise be blanked by an empty string.
    for (QLabel* label : centralWidget()->findChildren<QLabel*>())
        if (label->property(key).isValid()) label->setText(label->property(key).toString());
    // The common base class covers both the push buttons and the archive check box; the "..."
    // buttons carry no caption and keep their text.
    for (QAbstractButton* button : centralWidget()->findChildren<QAbstractButton*>())
        if (button->property(key).isValid()) button->setText(button->property(key).toString());
    for (QGroupBox* box : centralWidget()->findChildren<QGroupBox*>())
        if (box->property(key).isValid()) box->setTitle(box->property(key).toString());
    bt_SetGrid->setToolTip(bt_SetGrid->property(uk ? "hint_uk" : "hint_ru").toString());
    for (int i = 0; i < pc_ContrInfo->count(); ++i)
        pc_ContrInfo->setTabText(i, QString::fromUtf8(uk ? kPages[i].uk : kPages[i].ru));
    // Renaming the items in place, rather than clearing and refilling the combo, keeps the user's
    // selected state.
    for (int i = 0; i < cb_contrFilter->count(); ++i)
        cb_contrFilter->setItemText(i, QString::fromUtf8(uk ? kContractStates[i].uk : kContractStates[i].ru));
    // The chosen branch is read before the special row is replaced and set again afterwards, so a
    // switch of language does not change the filter.
    const core::Variant branch = combo_FilialFilter->keyValue();
    combo_FilialFilter->setSpecialRow(combo_FilialFilter->property(key).toString(), 0);
    combo_FilialFilter->setKeyValue(branch);
    // The notice is built from a message and not from a property, so it has to be composed again
    // in the new language.
    showNarrowing();
}

// Brings the notice under the list in line with listNarrowed_. The text is composed only while the
// list is narrowed; otherwise the old text stays in the hidden label.
void TFMain::showNarrowing() {
    if (listNarrowed_)
        lb_ShownContract->setText(message(QStringLiteral("shownContract")).arg(shownContractNum_));
    lb_ShownContract->setVisible(listNarrowed_);
}

}  // namespace TolvMain
