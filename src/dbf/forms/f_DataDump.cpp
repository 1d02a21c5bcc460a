/*
 * Runs the modal dialog that builds six row sets for a branch and period, shows them in grids and
 * exports them as dBase files. One index ties a set, its data source, grid and tab page together.
 * A build fills the sets and ends by remembering the choice it was made for; an export compares
 * that choice with the widgets and builds again when they differ. It then hands the sets' datasets
 * to exportSet, which replaces the six files together. The export folder, code page and
 * open-folder flag are read from the user's ini file at construction and written back on
 * destruction.
 */
#include "f_DataDump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ExportDS2dBaseTable.h"
#include "kv_DbGridUtl.h"
#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_DataDump.h"
#include "u_PercCalc.h"
#include "u_filials.h"

namespace TolvDataDump {

namespace {

// Section of the user ini file under which restoreSettings and saveSettings keep their three
// values; both must use the same one or stored values are no longer found.
const QString kSection = QStringLiteral("TFDataDump");
// Given to each of the six sets in createSets. All six export tables define a numeric field of
// this name, and the export matches dataset columns to table fields by name.
const QString kKeyField = QStringLiteral("FILIAL_N");

// Index shared by sets_, sources_, grids, the tab pages and their captions, so a change of order
// must be made in all of them. The clients come last because the build loops from kContracts to
// kDebts first and loads the clients from the contracts those sets found.
enum SetIndex { kContracts, kOperations, kServices, kSales, kDebts, kClients };

// Index 0 is January, so an entry's position is the calendar month minus one; the constructor and
// cBx_MonthChange convert both ways on that footing.
const char16_t* const kMonthsRu[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                     u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t* const kMonthsUk[] = {u"Січень", u"Лютий",   u"Березень", u"Квітень", u"Травень",  u"Червень",
                                     u"Липень", u"Серпень", u"Вересень", u"Жовтень", u"Листопад", u"Грудень"};

}  // namespace

// The dialog lives on the stack, so its destructor stores the settings and grid layouts however
// the window was closed.
void showDataDump(core::DateTime date) {
    TFDataDump dialog(date);
    dialog.pc_dumpData->setCurrentIndex(0);
    dialog.showModal();
}

// A zero date means today, and a time of day is dropped. The order of the steps matters: the month
// list is filled in addTexts before wire connects its signal, as the first item added to an empty
// combo box becomes current and would otherwise trigger cBx_MonthChange before a date is set.
TFDataDump::TFDataDump(core::DateTime date, QWidget* owner)
    : ui::Form(QStringLiteral("FDataDump"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint),
      initialDate_(date.isZero() ? core::DateTime::today() : date.datePart()) {
    buildLayout();
    addTexts();
    wire();
    createSets();
    // Set before the month, because cBx_MonthChange takes the year from this editor.
    dt_BeginDate->setDate(initialDate_);
    cBx_Month->setCurrentIndex(initialDate_.date().month() - 1);
    // Called outright because setCurrentIndex emits nothing when the index stays the same. For 15
    // January the combo box already stands at 0, and without this call the period would start on
    // the 15th instead of the 1st.
    cBx_MonthChange();
    // Comes after createSets, which has bound the grids to their sets by then.
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    FormShow();
}

TFDataDump::~TFDataDump() {
    FormDestroy();
}

// Creates the widgets first and arranges them afterwards. Texts are left to addTexts and data to
// createSets, so nothing here depends on the language or the sets.
void TFDataDump::buildLayout() {
    const ui::FormBuilder build(*this);
    GroupBox1 = build.make<QGroupBox>("GroupBox1");
    l_Filial = build.in(GroupBox1).make<QLabel>("l_Filial");
    dbcbox_Filials = build.in(GroupBox1).make<ui::LookupCombo>("dbcbox_Filials");
    dbcbox_Filials->setMinimumWidth(200);
    bt_Choose = build.in(GroupBox1).make<QPushButton>("bt_Choose");
    GroupBox2 = build.in(GroupBox1).make<QGroupBox>("GroupBox2");
    l_Month = build.in(GroupBox2).make<QLabel>("l_Month");
    cBx_Month = build.in(GroupBox2).make<QComboBox>("cBx_Month");
    l_BeginDate = build.in(GroupBox2).make<QLabel>("l_BeginDate");
    dt_BeginDate = build.in(GroupBox2).make<ui::DateEdit>("dt_BeginDate");
    l_EndDate = build.in(GroupBox2).make<QLabel>("l_EndDate");
    dt_EndDate = build.in(GroupBox2).make<ui::DateEdit>("dt_EndDate");
    gbox_Dump = build.make<QGroupBox>("gbox_Dump");
    l_DumpDir = build.in(gbox_Dump).make<QLabel>("l_DumpDir");
    dire_DumpDir = build.in(gbox_Dump).make<ui::ButtonEdit>("dire_DumpDir");
    dire_DumpDir->setMinimumWidth(260);
    l_CodeType = build.in(gbox_Dump).make<QLabel>("l_CodeType");
    cbox_CodeType = build.in(gbox_Dump).make<QComboBox>("cbox_CodeType");
    chbox_OpenDumpDir = build.in(gbox_Dump).make<QCheckBox>("chbox_OpenDumpDir");
    bt_Dump = build.in(gbox_Dump).make<QPushButton>("bt_Dump");
    bt_Cancel = build.make<QPushButton>("bt_Cancel");
    pc_dumpData = build.make<QTabWidget>("pc_dumpData");
    const char* const tabs[] = {"ts_OpenedContracts", "ts_Operations", "ts_AddServices",
                                "ts_Sales",           "ts_Debts",      "ts_ContractClients"};
    const char* const gridNames[] = {"gr_Contracts", "gr_Operations", "gr_Services",
                                     "gr_Sales",     "gr_Debts",      "gr_Clients"};
    // Page, grid and set number i belong together; both name arrays follow the order of SetIndex.
    for (int i = 0; i < 6; ++i) {
        auto* page = build.in(pc_dumpData).make<QWidget>(tabs[i]);
        grids[i] = build.in(page).make<ui::DbGrid>(gridNames[i], grid::GridKind::Eh);
        grids[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(grids[i]);
        // The caption stays empty until addTexts sets it for the current language.
        pc_dumpData->addTab(page, QString());
    }

    auto* period = new QGridLayout(GroupBox2);
    period->addWidget(l_Month, 0, 0);
    period->addWidget(cBx_Month, 0, 1);
    period->addWidget(l_BeginDate, 1, 0);
    period->addWidget(dt_BeginDate, 1, 1);
    period->addWidget(l_EndDate, 2, 0);
    period->addWidget(dt_EndDate, 2, 1);
    auto* input = new QGridLayout(GroupBox1);
    // The label sits on its combo box however tall the period group makes the rows.
    input->addWidget(l_Filial, 0, 0, Qt::AlignBottom);
    input->addWidget(dbcbox_Filials, 1, 0, Qt::AlignTop);
    input->addWidget(bt_Choose, 2, 0, Qt::AlignLeft);
    // Spans the three rows of the branch label, its combo box and the build button.
    input->addWidget(GroupBox2, 0, 1, 3, 1);
    auto* dump = new QGridLayout(gbox_Dump);
    dump->addWidget(l_DumpDir, 0, 0, 1, 2);
    dump->addWidget(dire_DumpDir, 1, 0, 1, 2);
    dump->addWidget(l_CodeType, 2, 0);
    dump->addWidget(cbox_CodeType, 2, 1);
    dump->addWidget(chbox_OpenDumpDir, 3, 0, 1, 2);
    dump->addWidget(bt_Dump, 4, 0, Qt::AlignLeft);
    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addWidget(gbox_Dump, 1);
    auto* close = new QVBoxLayout;
    close->addWidget(bt_Cancel);
    close->addStretch(1);
    top->addLayout(close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(pc_dumpData, 1);
    setMinimumSize(750, 275);
    resize(900, 520);
}

void TFDataDump::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Выгрузка данных (для бухгалтерских программ)"),
               QStringLiteral("Вивантаження даних (для бухгалтерських програм)"));
    addCaption(GroupBox1, "title", QStringLiteral("Входные параметры"), QStringLiteral("Вхідні параметри"));
    addCaption(l_Filial, "text", QStringLiteral("Филиал"), QStringLiteral("Філія"));
    addCaption(GroupBox2, "title", QStringLiteral("Период"), QStringLiteral("Період"));
    addCaption(l_Month, "text", QStringLiteral("Месяц"), QStringLiteral("Місяць"));
    addCaption(l_BeginDate, "text", QStringLiteral("Начало"), QStringLiteral("Початок"));
    addCaption(l_EndDate, "text", QStringLiteral("Окончание"), QStringLiteral("Закінчення"));
    addCaption(bt_Choose, "text", QStringLiteral("Сформировать"), QStringLiteral("Зформувати"));
    addCaption(gbox_Dump, "title", QStringLiteral("Настройки"), QStringLiteral("Настройки"));
    addCaption(l_DumpDir, "text", QStringLiteral("Путь к файлам выгруженных данных"),
               QStringLiteral("Шлях до файлів вивантажених даних"));
    addCaption(l_CodeType, "text", QStringLiteral("Кодировка"), QStringLiteral("Кодування"));
    addCaption(chbox_OpenDumpDir, "text", QStringLiteral("Открыть папку выгрузки"),
               QStringLiteral("Відкрити папку вивантаження"));
    addCaption(bt_Dump, "text", QStringLiteral("Выгрузить"), QStringLiteral("Вивантажити"));
    addCaption(bt_Cancel, "text", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    addMessage(QStringLiteral("IDS_0"),
               QStringLiteral("Папка для выгрузки данных не указана либо не существует."),
               QStringLiteral("Папка для вивантаження даних не вказана або не існує."));
    addMessage(QStringLiteral("IDS_9"),
               QStringLiteral("Дата начала периода задана позже даты окончания.\nИзмените дату."),
               QStringLiteral("Дату початку періоду вказано пізніше дати закінчення.\nЗмініть дату."));
    addMessage(QStringLiteral("IDS_10"), QStringLiteral("Филиал №"), QStringLiteral("Філія №"));
    addMessage(QStringLiteral("IDS_16"), QStringLiteral("Выгрузка данных прошла успешно."),
               QStringLiteral("Вивантаження даних виконано успішно."));
    // The captions and messages above are registered in both languages, Russian first. The tab
    // captions, month names and the text of the all-branches row below are not registered: they
    // are picked once, here, for the language in force.
    applyLanguage();
    const bool uk = language() == ui::kLanguageUkrainian;
    const QString tabs[2][6] = {
        {QStringLiteral("Заключенные договора"), QStringLiteral("Проведенные операции"),
         QStringLiteral("Оплаченные доп.услуги"), QStringLiteral("Реализации"),
         QStringLiteral("Задолженности"), QStringLiteral("Клиенты")},
        {QStringLiteral("Укладені договори"), QStringLiteral("Проведені операції"),
         QStringLiteral("Оплачені дод.послуги"), QStringLiteral("Реалізації"),
         QStringLiteral("Заборгованості"), QStringLiteral("Клієнти")}};
    for (int i = 0; i < 6; ++i) pc_dumpData->setTabText(i, tabs[uk ? 1 : 0][i]);
    for (int m = 0; m < 12; ++m) cBx_Month->addItem(QString::fromUtf16(uk ? kMonthsUk[m] : kMonthsRu[m]));
    cbox_CodeType->addItems({QStringLiteral("ANSI"), QStringLiteral("OEM")});
    // Adding items selects the first one; -1 clears that, leaving the choice to restoreSettings
    // and the fallback in FormShow.
    cbox_CodeType->setCurrentIndex(-1);
    // Key 0 stands for all branches; currentChoice and bt_ChooseClick rely on that value, so no
    // real branch may have the id 0.
    dbcbox_Filials->setSpecialRow(uk ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"), 0);
}

// The build and export clicks go through ui::runGuarded because both can throw, for instance from
// checkPeriod or exportSet. Nothing listens to the two date editors, so a date typed by hand
// leaves the month list as it is.
void TFDataDump::wire() {
    setCancelButton(bt_Cancel);
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(bt_Choose, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_ChooseClick(); }); });
    connect(bt_Dump, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_DumpClick(); }); });
    connect(cBx_Month, &QComboBox::currentIndexChanged, this, [this] { cBx_MonthChange(); });
    connect(dire_DumpDir, &ui::ButtonEdit::buttonClicked, this, [this] { browseFolder(); });
}

// Needs the grids from buildLayout. The form owns the sets and the branch list, while the sources,
// grids and combo box only point to their datasets, which is why FormDestroy detaches them before
// freeing anything.
void TFDataDump::createSets() {
    sets_[kContracts] = std::make_unique<DumpContracts>(kKeyField);
    sets_[kOperations] = std::make_unique<DumpOperations>(kKeyField);
    sets_[kServices] = std::make_unique<DumpServices>(kKeyField);
    sets_[kSales] = std::make_unique<DumpSales>(kKeyField);
    sets_[kDebts] = std::make_unique<DumpDebts>(kKeyField);
    sets_[kClients] = std::make_unique<DumpClients>(kKeyField);
    for (int i = 0; i < 6; ++i) {
        sources_[i].setDataSet(sets_[i]->getDataSet());
        grids[i]->setDataSource(&sources_[i]);
        sets_[i]->bindGridEh(grids[i]);
        grids[i]->setReadOnly(true);
    }
    dbcbox_Filials->setKeyField(QStringLiteral("id"));
    dbcbox_Filials->setListField(QStringLiteral("FILIAL"));
    dbcbox_Filials->setKeyValue(0);
    filials_ = std::make_unique<TolvLogic::FilialsDir>();
    dbcbox_Filials->setListSource(filials_->getDataSet());
    filials_->open();
    // Selected again now that the list is open, so the dialog starts on the row for all branches.
    dbcbox_Filials->setKeyValue(0);
}

// Called by the constructor, not by the window being shown. A code page name that is absent from
// the ini file or unknown leaves the index at -1, and OEM is then taken.
void TFDataDump::FormShow() {
    restoreSettings();
    if (cbox_CodeType->currentIndex() != 0 && cbox_CodeType->currentIndex() != 1)
        setCodePageIndex(Dbf::TCodePage::OEM);
}

// Differs from FormShow only in the case of its first letter; this one touches no settings.
void TFDataDump::formShow() {
    utl::hookModalFormMinimize(this);
}

// Settings and grid layouts are saved first, while widgets and columns are still in place. The
// grids and the combo box then let go of their datasets before the owners of those datasets are
// freed; the other way round they would hold dangling pointers.
void TFDataDump::FormDestroy() {
    saveSettings();
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    for (int i = 0; i < 6; ++i) grids[i]->setDataSource(nullptr);
    dbcbox_Filials->setListSource(nullptr);
    filials_.reset();
    for (auto& s : sets_) s.reset();
}

void TFDataDump::restoreSettings() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    dire_DumpDir->setText(ini.readString(kSection, QStringLiteral("DumpDir"), QString()));
    const QString code = ini.readString(kSection, QStringLiteral("CodeType"), QString());
    // The code page is stored by its name rather than its index, and findText gives -1 for a name
    // not in the list.
    cbox_CodeType->setCurrentIndex(cbox_CodeType->findText(code));
    chbox_OpenDumpDir->setChecked(ini.readBool(kSection, QStringLiteral("OpenDumpDir"), false));
}

void TFDataDump::saveSettings() const {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    ini.writeString(kSection, QStringLiteral("DumpDir"), dire_DumpDir->text());
    ini.writeString(kSection, QStringLiteral("CodeType"), cbox_CodeType->currentText());
    ini.writeBool(kSection, QStringLiteral("OpenDumpDir"), chbox_OpenDumpDir->isChecked());
}

// The current path is passed to the folder dialog. When no folder comes back, the field keeps its
// text.
void TFDataDump::browseFolder() {
    const std::optional<QString> folder = ui::chooseFolder(l_DumpDir->text(), dire_DumpDir->text(), true);
    if (folder) dire_DumpDir->setText(QDir::toNativeSeparators(*folder));
}

// Sets the period to the whole of the chosen month, in the year of the current begin date. With a
// begin date in December 2023, choosing January gives 1 to 31 January 2023, not 2024; February
// 2024 ends on the 29th. Another year is reached by editing the begin date first.
void TFDataDump::cBx_MonthChange() {
    const int year = dt_BeginDate->date().date().year();
    const int month = cBx_Month->currentIndex() + 1;
    const QDate first(year, month, 1);
    dt_BeginDate->setDate(core::DateTime::encode(year, month, 1));
    dt_EndDate->setDate(core::DateTime::encode(year, month, first.daysInMonth()));
}

// Equal dates pass, giving a period of one day.
void TFDataDump::checkPeriod() const {
    if (dt_BeginDate->date() > dt_EndDate->date()) throw core::Exception(message(QStringLiteral("IDS_9")));
}

// The case numbers follow the order in which addTexts adds the items. Having nothing selected
// gives NONE; setCodePageIndex is the inverse and must be changed along with this.
Dbf::TCodePage TFDataDump::selectedCodePage() const {
    switch (cbox_CodeType->currentIndex()) {
        case 0:
            return Dbf::TCodePage::ANSI;
        case 1:
            return Dbf::TCodePage::OEM;
        default:
            return Dbf::TCodePage::NONE;
    }
}

void TFDataDump::setCodePageIndex(Dbf::TCodePage codePage) {
    cbox_CodeType->setCurrentIndex(codePage == Dbf::TCodePage::ANSI  ? 0
                                   : codePage == Dbf::TCodePage::OEM ? 1
                                                                     : -1);
}

// Joins without stray separators: "1, 2" and "3" give "1, 2, 3", and an empty part changes
// nothing. Repeated ids are kept, so a contract found by several sets may be listed more than
// once.
void TFDataDump::appendIdList(QString& list, const QString& part) {
    if (part.isEmpty()) return;
    if (!list.isEmpty()) list += QStringLiteral(", ");
    list += part;
}

// An empty key counts as 0, all branches. Times are cut off so that comparing with built_ in
// bt_DumpClick depends on the days alone.
TFDataDump::Choice TFDataDump::currentChoice() const {
    const core::Variant key = dbcbox_Filials->keyValue();
    return {key.isEmpty() ? 0 : key.toInt(), dt_BeginDate->date().datePart(), dt_EndDate->date().datePart()};
}

// Rebuilds the six sets for the current choice. The period is checked before anything is cleared,
// so a wrong one leaves the earlier rows and built_ untouched.
void TFDataDump::bt_ChooseClick() {
    checkPeriod();
    // Payments committed at another workstation since the last build count.
    TolvLogic::PercCalc::scClearCache(-1);
    // Read once, so the rows loaded and the choice remembered at the end come from the same
    // values.
    const Choice choice = currentChoice();
    // Forgotten before loading starts: if a load throws, built_ stays empty and the next export
    // builds again instead of writing half-filled sets.
    built_.reset();
    // Reset and given the period once, ahead of the branch loop, since every branch loads into the
    // same six sets.
    for (auto& s : sets_) {
        s->reset();
        s->setPeriod(utl::DateUtl::DateInterval(choice.begin, choice.end));
    }
    data::Dataset& branches = *filials_->getDataSet();
    // This dataset also feeds the branch combo box, and both the walk and the locate calls below
    // move its current row.
    const int remembered = branches.recNo();
    std::vector<int> ids;
    if (choice.filialId != 0) {
        ids.push_back(choice.filialId);
    } else {
        // The ids are collected before any loading because locate in the loop below would move the
        // row this walk depends on.
        for (branches.first(); !branches.eof(); branches.next())
            ids.push_back(branches.fieldByName(QStringLiteral("ID")).asInteger());
    }
    const int total = 1000 * static_cast<int>(ids.size());
    // The progress window is initialised anew for each branch with the full total, and the six
    // shares nearly fill it. One branch: 1000 / 6 = 166, six times 996 of 1000. All of three
    // branches: 3000 / 6 = 500, six times exactly 3000.
    const int share = (choice.filialId != 0 ? 1000 : total) / 6;
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow(this);
    for (int filialId : ids) {
        // A branch that is not found is still loaded; only its number is absent from the progress
        // caption.
        const QString number = branches.locate(QStringLiteral("ID"), filialId)
                                   ? branches.fieldByName(QStringLiteral("NUMBER")).asString()
                                   : QString();
        progress->init(message(QStringLiteral("IDS_10")) + number, choice.filialId != 0 ? 1000 : total, true);
        // Collected afresh for each branch from the first five sets, then given to the clients
        // set, which therefore has to load last.
        QString list;
        for (int i = kContracts; i <= kDebts; ++i) {
            sets_[i]->load(filialId, progress.get(), share);
            appendIdList(list, sets_[i]->getContractIds());
        }
        // The cast holds because createSets puts a DumpClients at this index.
        auto& clients = static_cast<DumpClients&>(*sets_[kClients]);
        clients.setContractIds(list);
        clients.load(filialId, progress.get(), share);
    }
    progress.reset();
    // A record number of 0 or less means there was no row to return to.
    if (remembered > 0) branches.setRecNo(remembered);
    // Reached only when every branch has loaded, so a filled built_ vouches for complete sets.
    built_ = choice;
}

// Text to append to the success message: two line breaks and the log, or nothing at all when the
// log is empty. The language number is 2 for Ukrainian and 1 otherwise.
QString TFDataDump::cutLog() const {
    std::vector<const DumpData*> sets;
    for (const auto& set : sets_) sets.push_back(set.get());
    const QString log = cutTextsLog(sets, language() == ui::kLanguageUkrainian ? 2 : 1);
    return log.isEmpty() ? QString() : QStringLiteral("\n\n") + log;
}

// Exports the six sets into the chosen folder, building them first if needed. A missing folder is
// created along with its parents; mkpath's result is not looked at because the existence test that
// follows decides. A blank path or a folder that could not be made ends in an error box with the
// focus on the path field.
void TFDataDump::bt_DumpClick() {
    const QString folder = dire_DumpDir->text().trimmed();
    if (!folder.isEmpty() && !QDir(folder).exists()) QDir().mkpath(folder);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        ui::showError(message(QStringLiteral("IDS_0")));
        dire_DumpDir->setFocus();
        return;
    }
    // The files hold what the dialog shows: a choice changed since the build is built first.
    if (!built_ || !(*built_ == currentChoice())) bt_ChooseClick();
    // Not part of the remembered choice: the code page affects only the writing of the files, so
    // changing it calls for no new build.
    const Dbf::TCodePage codePage = selectedCodePage();
    // The exporters borrow the datasets of sets_ and are passed to exportSet by pointer, so they
    // have to live until it returns. Each writes the upper-cased name with .DBF, here
    // CONTRACTS.DBF; descriptions stay off, as none of them turns them on.
    ExportContracts2DBF contracts(folder, QStringLiteral("CONTRACTS"), codePage,
                                  sets_[kContracts]->getDataSet());
    ExportOperations2DBF operations(folder, QStringLiteral("OPERATIONS"), codePage,
                                    sets_[kOperations]->getDataSet());
    ExportServices2DBF services(folder, QStringLiteral("SERVICES"), codePage, sets_[kServices]->getDataSet());
    ExportSales2DBF sales(folder, QStringLiteral("SALE"), codePage, sets_[kSales]->getDataSet());
    ExportDebts2DBF debts(folder, QStringLiteral("DEBT"), codePage, sets_[kDebts]->getDataSet());
    ExportClients2DBF clients(folder, QStringLiteral("CONTR_CLIENTS"), codePage,
                              sets_[kClients]->getDataSet());
    // The six files are one set for the accountant: all or none of them replaced.
    if (!exportSet({&contracts, &operations, &services, &sales, &debts, &clients})) return;
    // Reached only when all six files are in place. A declined replacement has returned silently
    // above, and a failed write leaves by exception. Each set's dataset now stands on its last
    // row, where copying the rows leaves it.
    ui::showInfo(message(QStringLiteral("IDS_16")) + cutLog());
    if (chbox_OpenDumpDir->isChecked()) os::openDocument(folder);
}

}  // namespace TolvDataDump
