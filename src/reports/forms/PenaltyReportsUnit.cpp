/*
 * Offers six period reports as tabs over one shared set of choices: period, pledge type, branch
 * and a box for opened contracts. The tab's position selects a report code, the code selects an
 * action, and each action calls runReport, which collects the choices, has data_ build the report
 * and passes it to the PDF viewer. FormShow must run before printing, since it opens both lookup
 * lists and renews the contract cache; FormClose releases the branch list and the cache and saves
 * the box. Tab texts, report codes and actions are separate tables that have to stay in step.
 */
#include "PenaltyReportsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_PeriodRows.h"
#include "u_filials.h"

namespace TolvReports {

namespace {

// The position here is the tab index, which TabControlChange and bt_PrintClick use to look up
// periodReportCodes. A moved or added title needs the same change there and in kTabsUk, and both
// arrays need kPeriodReportCount entries because addTexts reads that many.
const char16_t* const kTabsRu[] = {u"Оплаты за период",       u"Оплаты за период - детализация",
                                   u"Заключенные договоры",   u"Закрытые договоры",
                                   u"Реализованные договоры", u"Управленческий отчёт"};
const char16_t* const kTabsUk[] = {u"Оплати за період",     u"Оплати за період - деталізація",
                                   u"Укладені договори",    u"Закриті договори",
                                   u"Реалізовані договори", u"Управлінський звіт"};

const QString kSection = QStringLiteral("ReportsForm");
// The entry stores the state of chBx_onlyOpened as it is: true means the box is ticked.
const QString kShowAll = QStringLiteral("showAll");

}  // namespace

// wire comes last on purpose: filling the tabs and months in addTexts changes their current index,
// and with the handlers connected that would already run them. The templates are loaded once, in
// the interface language of this moment.
TPenaltyReportsForm::TPenaltyReportsForm(QWidget* owner)
    : ui::Form(QStringLiteral("PenaltyReportsForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint) {
    q_ZalogTypes.setObjectName(QStringLiteral("q_ZalogTypes"));
    // The condition on DTL.ID_LANG also removes the rows where the join found no name, so a pledge
    // type without a name in the chosen language does not appear in the list. FormShow supplies
    // the parameter before each opening.
    q_ZalogTypes.setSql(
        QStringLiteral("select DT.ID,DTL.NAME from DEPOSIT_TYPES DT\n"
                       "left join DEPOSIT_TYPES_LANGS DTL on DT.ID=DTL.ID_REC\n"
                       "where DTL.ID_LANG=:ID_LANG"));
    buildLayout();
    addTexts();
    wire();
    data_.loadTemplates(QStringLiteral(":/reports"), interfaceLanguage());
    setMinimumSize(360, 290);
    resize(360, 290);
    utl::hookModalFormMinimize(this);
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TPenaltyReportsForm"));
}

TPenaltyReportsForm::~TPenaltyReportsForm() = default;

void TPenaltyReportsForm::buildLayout() {
    const ui::FormBuilder build(*this);
    TabControl = build.make<QTabBar>("TabControl");
    TabControl->setExpanding(false);
    TabControl->setUsesScrollButtons(true);
    // A click on a tab takes the focus, so the arrow keys move on from there.
    TabControl->setFocusPolicy(Qt::StrongFocus);
    combo_Month = build.make<QComboBox>("combo_Month");
    de_StartDate = build.make<ui::DateEdit>("de_StartDate");
    de_EndDate = build.make<ui::DateEdit>("de_EndDate");
    combo_ZalogType = build.make<ui::LookupCombo>("combo_ZalogType");
    combo_ZalogType->setKeyField(QStringLiteral("ID"));
    combo_ZalogType->setListField(QStringLiteral("NAME"));
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    combo_Filial->setMaxVisibleItems(12);
    chBx_onlyOpened = build.make<QCheckBox>("chBx_onlyOpened");
    // Hidden at first; TabControlChange shows it for the one report that offers this choice.
    chBx_onlyOpened->setVisible(false);
    bt_Print = build.make<QPushButton>("bt_Print");
    bt_Close = build.make<QPushButton>("bt_Close");

    auto* grid = new QGridLayout;
    addLabelledRow(*grid, this, 0, "lbl_Month", combo_Month);
    addLabelledRow(*grid, this, 1, "lbl_StartDate", de_StartDate);
    addLabelledRow(*grid, this, 2, "lbl_EndDate", de_EndDate);
    addLabelledRow(*grid, this, 3, "lbl_ZalogType", combo_ZalogType);
    addLabelledRow(*grid, this, 4, "lbl_Filial", combo_Filial);
    grid->addWidget(chBx_onlyOpened, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bt_Print);
    buttons->addWidget(bt_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabControl);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void TPenaltyReportsForm::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Отчеты"), QStringLiteral("Звіти"));
    captionPeriodLabels(*this, "lbl_Month", "lbl_StartDate", "lbl_EndDate", "lbl_Filial");
    // The form keeps no pointer to this label and finds it by object name, so the name must match
    // the one passed to addLabelledRow and buildLayout must have run before.
    addCaption(findChild<QLabel*>(QStringLiteral("lbl_ZalogType")), "text", QStringLiteral("Тип залога"),
               QStringLiteral("Тип застави"));
    addCaption(chBx_onlyOpened, "text", QStringLiteral("Отображать только открытые"),
               QStringLiteral("Відображати тільки відкриті"));
    addCaption(bt_Print, "text", QStringLiteral("Печать"), QStringLiteral("Друк"));
    addCaption(bt_Close, "text", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    applyLanguage();
    // Tabs, months and the special rows are items, not captions: they follow the language the window
    // is made in.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    for (int i = 0; i < kPeriodReportCount; ++i)
        TabControl->addTab(QString::fromUtf16(ukrainian ? kTabsUk[i] : kTabsRu[i]));
    fillPeriodItems(*combo_Month, *combo_Filial);
    // The row for all types has the key 0, the same value that FormShow selects and that choice()
    // falls back to for an empty key.
    combo_ZalogType->setSpecialRow(ukrainian ? QStringLiteral("<всі типи>") : QStringLiteral("<все типы>"),
                                   0);
}

void TPenaltyReportsForm::wire() {
    setDefaultButton(bt_Print);
    setCancelButton(bt_Close);
    connect(bt_Close, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(bt_Print, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_PrintClick(); }); });
    connect(TabControl, &QTabBar::currentChanged, this,
            [this] { ui::runGuarded([this] { TabControlChange(); }); });
    connect(combo_Month, &QComboBox::currentIndexChanged, this,
            [this] { ui::runGuarded([this] { combo_MonthChange(); }); });
}

// Prepares the window anew for each showing: the period goes back to the current month, both lists
// are read again and their selections return to key 0. Only the box keeps its last state, through
// the settings file.
void TPenaltyReportsForm::FormShow() {
    de_StartDate->setDate(core::DateTime::today());
    {
        // setCurrentIndex gives no signal when the index is already the current one, so the
        // handler cannot be left to the signal. Blocking it and calling combo_MonthChange directly
        // runs it exactly once in either case.
        const QSignalBlocker quiet(combo_Month);
        combo_Month->setCurrentIndex(core::DateTime::today().date().month() - 1);
    }
    combo_MonthChange();

    // The combo lets go of the query before it is closed and gets it back once it is open again.
    // The transaction and the language parameter have to be set in between, ahead of open().
    combo_ZalogType->setListSource(nullptr);
    q_ZalogTypes.close();
    q_ZalogTypes.setTransaction(TolvMain::getChangeTransact());
    q_ZalogTypes.setParam(QStringLiteral("ID_LANG"), interfaceLanguage());
    q_ZalogTypes.open();
    q_ZalogTypes.last();
    combo_ZalogType->setListSource(&q_ZalogTypes);
    combo_ZalogType->setKeyValue(0);

    // Assigning the new directory destroys the one from an earlier showing, so the combo must drop
    // that dataset first or it would be left pointing at a deleted object.
    combo_Filial->setListSource(nullptr);
    filials = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filials->getDataSet());
    filials->open();
    combo_Filial->setKeyValue(0);

    chBx_onlyOpened->setChecked(
        os::IniFile(utl::SettingsFile::userIniFileName()).readBool(kSection, kShowAll, false));
    // Each showing starts with a renewed contract cache, which the reports printed until the
    // window closes can share; FormClose drops it.
    data_.resetContractCache();
    // Showing the window does not change the tab, so no signal comes; the call brings the pledge
    // type and the box in line with the current tab.
    TabControlChange();
}

// The combo is detached before filials is destroyed, because the directory owns the dataset it
// lists. The box is saved whatever tab is current, even while it is hidden.
void TPenaltyReportsForm::FormClose() {
    combo_Filial->setListSource(nullptr);
    filials.reset();
    os::IniFile(utl::SettingsFile::userIniFileName())
        .writeBool(kSection, kShowAll, chBx_onlyOpened->isChecked());
    data_.contractCache.reset();
}

void TPenaltyReportsForm::TabControlChange() {
    const int tab = TabControl->currentIndex();
    // A tab bar without a current tab returns -1, which must not reach the code table as an index.
    if (tab < 0) return;
    const QString& code = periodReportCodes[static_cast<size_t>(tab)];
    combo_ZalogType->setEnabled(code != QStringLiteral("MANAGER_REPORT"));
    chBx_onlyOpened->setVisible(code == QStringLiteral("CONTR_OPENED"));
}

void TPenaltyReportsForm::combo_MonthChange() {
    showChosenMonth(*combo_Month, *de_StartDate, *de_EndDate, QDate::currentDate());
}

// Gathers the window's state into one value for the report builder. An empty key in either list
// becomes 0, the key of the special row. The type's name is the combo's visible text, so for key 0
// it is the caption "<все типы>" or its Ukrainian form. The box is read whether it is visible or
// not.
PeriodChoice TPenaltyReportsForm::choice() const {
    PeriodChoice c;
    c.begin = de_StartDate->date();
    c.end = de_EndDate->date();
    const core::Variant filial = combo_Filial->keyValue();
    c.filialId = filial.isEmpty() ? 0 : filial.toInt();
    const core::Variant type = combo_ZalogType->keyValue();
    c.depositTypeId = type.isEmpty() ? 0 : type.toInt();
    c.depositTypeName = combo_ZalogType->currentText();
    c.onlyOpened = chBx_onlyOpened->isChecked();
    c.language = interfaceLanguage();
    return c;
}

void TPenaltyReportsForm::bt_PrintClick() {
    utl::AutoScreenCursor hourglass;
    const int tab = TabControl->currentIndex();
    if (tab < 0) return;
    using Action = void (TPenaltyReportsForm::*)();
    // The index is the numeric value of PeriodReport, not the tab number, so this table has to
    // follow the order of the enumeration. Reordering the tabs together with periodReportCodes
    // leaves it valid; a new report needs an entry here.
    static const Action actions[kPeriodReportCount] = {
        &TPenaltyReportsForm::periodPercActExecute, &TPenaltyReportsForm::periodPercDetActExecute,
        &TPenaltyReportsForm::openedActExecute,     &TPenaltyReportsForm::closedActExecute,
        &TPenaltyReportsForm::saledActExecute,      &TPenaltyReportsForm::managerReportActExecute};
    (this->*actions[static_cast<int>(periodReportOfCode(periodReportCodes[static_cast<size_t>(tab)]))])();
}

// The common path of all six actions. The choices are collected anew for each print, so clearing
// the pledge type below affects this copy alone and the combo keeps its selection for the other
// tabs.
void TPenaltyReportsForm::runReport(PeriodReport report) {
    PeriodChoice c = choice();
    // The pledge type has no say in the management report.
    if (report == PeriodReport::Manager) {
        c.depositTypeId = 0;
        c.depositTypeName.clear();
    }
    // A missing viewer has already been reported in an error box by the time this returns, so the
    // result is not used.
    showReportInViewer(data_.build(report, c), true);
}

// This action and the five below share one signature without parameters, which lets bt_PrintClick
// keep them in a table of member pointers; the report is the only difference between them.
void TPenaltyReportsForm::periodPercActExecute() {
    runReport(PeriodReport::Perc);
}

void TPenaltyReportsForm::periodPercDetActExecute() {
    runReport(PeriodReport::PercDet);
}

void TPenaltyReportsForm::openedActExecute() {
    runReport(PeriodReport::Opened);
}

void TPenaltyReportsForm::closedActExecute() {
    runReport(PeriodReport::Closed);
}

void TPenaltyReportsForm::saledActExecute() {
    runReport(PeriodReport::Saled);
}

void TPenaltyReportsForm::managerReportActExecute() {
    runReport(PeriodReport::Manager);
}

}  // namespace TolvReports
