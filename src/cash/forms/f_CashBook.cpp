/*
 * Runs a modal window over the cash book of one branch for one day. The constructor builds the
 * controls, sets the texts and picks the branch before it connects any signal; the window reads
 * its rows as it shows. A change of day or branch, and the actions that may alter orders, end in
 * reloadCashBook(), which replaces the book object, binds the grid again, fetches the sums and
 * stores the day's calculation method for the edit and print handlers. Registers and printing go
 * through two process-wide hooks, an opener function and a CashPrinting pointer, which have to be
 * installed before the actions that need them are used.
 */
#include "f_CashBook.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "CashBook.h"
#include "PenaltyWarrants.h"
#include "U_LoggedUser.h"
#include "WarrantEdit.h"
#include "Warrantcalculation.h"
#include "kv_FormHelpers.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_filials.h"

using core::Variant;
using TolvLogic::CashPrintEvent;
using TolvLogic::WarrantCalculationManager;

namespace {

// Widths are saved and loaded under this one section name, so renaming it makes the window ignore
// the widths users have already stored.
const QString kWidthsSection = QStringLiteral("FCashBook_grid_CashBook");

// The function-local static is constructed on first use, so start-up code in another file can fill
// it without depending on the order of static initialisation. Returning a reference lets
// setRegisterOpener() replace the very value that btn_EditClick() later tests and calls.
TFCashBook::RegisterOpener& registerOpener() {
    static TFCashBook::RegisterOpener opener;
    return opener;
}

// Returns the pointer by reference so that setCashPrinting() can swap it. Nothing here deletes the
// object, so whoever installs it has to keep it alive until it is replaced.
CashPrinting*& installedPrinting() {
    static CashPrinting* printing = nullptr;
    return printing;
}

}  // namespace

// The steps depend on each other: applyTexts() writes to btn_Edit and the branch combo, which
// buildLayout() creates, and wire() connects controls that must exist by then.
TFCashBook::TFCashBook(QWidget* owner)
    : ui::Form(QStringLiteral("FCashBook"), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint) {
    buildLayout();
    applyTexts();
    load();
    wire();
    utl::hookModalFormMinimize(this);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFCashBook::buildLayout() {
    // Qt's default tab order follows the order in which widgets are created, so moving a creation
    // step in the build methods can also move the control in keyboard navigation.
    const ui::FormBuilder build(*this);
    setMinimumSize(780, 440);
    resize(780, 440);
    build.caption(this, "windowTitle", QStringLiteral("Кассовая книга"), QStringLiteral("Касова книга"));
    auto* top = buildDayAndBranch(build);
    auto* actions = new QHBoxLayout;
    actions->addWidget(buildOrderActions(build));
    gbox_CashBook =
        build.groupBox("gbox_CashBook", QStringLiteral("Кассовая книга"), QStringLiteral("Касова книга"));
    btn_Cash = build.in(gbox_CashBook).button("btn_Cash", QStringLiteral("Печать"), QStringLiteral("Друк"));
    (new QHBoxLayout(gbox_CashBook))->addWidget(btn_Cash);
    actions->addWidget(gbox_CashBook);
    actions->addStretch();

    // Created before buildBalances() is called, because that method places this button in the
    // bottom row.
    btn_Close = build.button("btn_Close", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    build.hint(btn_Close, QStringLiteral("Закрыть кассовую книгу"), QStringLiteral("Закрити касову книгу"));
    setCancelButton(btn_Close);

    grid_CashBook = build.make<ui::DbGrid>("grid_CashBook", grid::GridKind::Eh);
    grid_CashBook->setReadOnly(true);
    grid_CashBook->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_CashBook->verticalHeader()->hide();

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(actions);
    // The stretch factor of 1 gives the grid the extra height when the window grows; the rows
    // above and below keep theirs.
    all->addWidget(grid_CashBook, 1);
    all->addLayout(buildBalances(build));

    pMenu_Docs = build.make<QMenu>("pMenu_Docs");
}

// The day with its spin button, then the branch.
QHBoxLayout* TFCashBook::buildDayAndBranch(const ui::FormBuilder& build) {
    lab_Date = build.label(QStringLiteral("Каса за"), QStringLiteral("Каса за"), "lab_Date");
    de_Date = build.make<ui::DateEdit>("de_Date");
    build.hint(de_Date, QStringLiteral("Дата, за которую отображается кассовая книга"),
               QStringLiteral("Дата, за яку відображається касова книга"));
    sb_Date = build.make<QWidget>("sb_Date");
    auto* spin = new QVBoxLayout(sb_Date);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    sb_DateTop = build.in(sb_Date).make<QToolButton>("sb_DateTop");
    sb_DateTop->setArrowType(Qt::UpArrow);
    sb_DateBottom = build.in(sb_Date).make<QToolButton>("sb_DateBottom");
    sb_DateBottom->setArrowType(Qt::DownArrow);
    // Two buttons of 11 pixels, stacked without margins or spacing, make a spinner 22 pixels high.
    // NoFocus leaves the keyboard focus where it was when an arrow is clicked.
    for (QToolButton* b : {sb_DateTop, sb_DateBottom}) {
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        spin->addWidget(b);
    }
    RxLabel7 = build.label(QStringLiteral("Филиал"), QStringLiteral("Філія"), "RxLabel7");
    combo_FilialFilter = build.make<ui::LookupCombo>("combo_FilialFilter");
    // The key is what branchId() reads back from the combo; the list field is only what the user
    // sees.
    combo_FilialFilter->setKeyField(QStringLiteral("id"));
    combo_FilialFilter->setListField(QStringLiteral("filial"));
    combo_FilialFilter->setMinimumWidth(220);
    build.hint(combo_FilialFilter, QStringLiteral("Филиал, в котором создан договор"),
               QStringLiteral("Філія, в якій створено договір"));

    auto* top = new QHBoxLayout;
    top->addWidget(lab_Date);
    top->addWidget(de_Date);
    top->addWidget(sb_Date);
    top->addSpacing(12);
    top->addWidget(RxLabel7);
    top->addWidget(combo_FilialFilter, 1);
    return top;
}

// The buttons on the day's orders.
QGroupBox* TFCashBook::buildOrderActions(const ui::FormBuilder& build) {
    gbox_Reports = build.groupBox("gbox_Reports", QStringLiteral("Операции с ордерами"),
                                  QStringLiteral("Операції з ордерами"));
    const ui::FormBuilder inReports = build.in(gbox_Reports);
    btn_Refresh = inReports.button("btn_Refresh", QStringLiteral("Обновить"), QStringLiteral("Обновити"));
    build.hint(btn_Refresh, QStringLiteral("Обновить ифнормацию об автоматических ордерах за текущуюю дату"),
               QStringLiteral("Оновити інформацію про автоматичні ордери за поточну дату"));
    bt_Add = inReports.button("bt_Add", QStringLiteral("Добавить"), QStringLiteral("Додати"));
    build.hint(bt_Add, QStringLiteral("Добавление нового ручного ордера"),
               QStringLiteral("Додавання нового ручного ордеру"));
    btn_Delete = inReports.button("btn_Delete", QStringLiteral("Удалить"), QStringLiteral("Вилучити"));
    build.hint(btn_Delete, QStringLiteral("Удаление ордера"), QStringLiteral("Вилучення ордеру"));
    // Its text follows the current row (applyTexts, updateButtons).
    btn_Edit = inReports.make<QPushButton>("btn_Edit");
    // The hint stays the same for orders and registers; only the caption is switched with the row.
    build.hint(btn_Edit, QStringLiteral("Редактирование ордера"), QStringLiteral("Редагування ордеру"));
    btn_Warrs = inReports.button("btn_Warrs", QStringLiteral("Печать"), QStringLiteral("Друк"));
    auto* reports = new QHBoxLayout(gbox_Reports);
    for (QPushButton* b : {btn_Refresh, bt_Add, btn_Delete, btn_Edit, btn_Warrs}) reports->addWidget(b);
    return gbox_Reports;
}

// The balances on the form's colour, the close button beside them.
QHBoxLayout* TFCashBook::buildBalances(const ui::FormBuilder& build) {
    pnl_algn_1 = build.make<QWidget>("pnl_algn_1");
    pnl_algn_2 = build.make<QWidget>("pnl_algn_2");
    for (QWidget* p : {pnl_algn_1, pnl_algn_2}) {
        p->setAutoFillBackground(true);
        p->setPalette(palette());
    }
    const ui::FormBuilder inSums = build.in(pnl_algn_1);
    lab_Reminder = inSums.label(QStringLiteral("Остаток на начало дня"),
                                QStringLiteral("Залишок на початок дня"), "lab_Reminder");
    Label2 = inSums.label(QStringLiteral("Приход"), QStringLiteral("Прибуток"), "Label2");
    Label3 = inSums.label(QStringLiteral("Расход"), QStringLiteral("Видаток"), "Label3");
    lab_Carrying =
        inSums.label(QStringLiteral("Итого за день"), QStringLiteral("Разом за день"), "lab_Carrying");
    ed_Reminder2 = inSums.label(QStringLiteral("Остаток на конец дня"),
                                QStringLiteral("Залишок на кінець дня"), "ed_Reminder2");
    ce_Reminder = inSums.make<ui::MoneyDisplay>("ce_Reminder");
    ce_CarryingReceipt = inSums.make<ui::MoneyDisplay>("ce_CarryingReceipt");
    build.hint(ce_CarryingReceipt, QStringLiteral("Прибыль за выбранную дату"),
               QStringLiteral("Прибуток за обрану дату"));
    ce_CarryingExpense = inSums.make<ui::MoneyDisplay>("ce_CarryingExpense");
    build.hint(ce_CarryingExpense, QStringLiteral("Убыток за выбранную дату"),
               QStringLiteral("Збиток за обрану дату"));
    ce_Reminder2 = inSums.make<ui::MoneyDisplay>("ce_Reminder2");
    auto* sums = new QGridLayout(pnl_algn_1);
    sums->setContentsMargins(0, 0, 0, 0);
    // Column 1 carries the receipts together with both balances and column 2 the expenses alone,
    // so the two headings stand over the middle row's pair of totals.
    sums->addWidget(Label2, 0, 1, Qt::AlignHCenter);
    sums->addWidget(Label3, 0, 2, Qt::AlignHCenter);
    sums->addWidget(lab_Reminder, 1, 0);
    sums->addWidget(ce_Reminder, 1, 1);
    sums->addWidget(lab_Carrying, 2, 0);
    sums->addWidget(ce_CarryingReceipt, 2, 1);
    sums->addWidget(ce_CarryingExpense, 2, 2);
    sums->addWidget(ed_Reminder2, 3, 0);
    sums->addWidget(ce_Reminder2, 3, 1);
    for (ui::MoneyDisplay* d : {ce_Reminder, ce_CarryingReceipt, ce_CarryingExpense, ce_Reminder2})
        d->setFixedWidth(120);
    auto* closing = new QVBoxLayout(pnl_algn_2);
    closing->setContentsMargins(0, 0, 0, 0);
    closing->addStretch();
    closing->addWidget(btn_Close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pnl_algn_1);
    bottom->addStretch();
    bottom->addWidget(pnl_algn_2);
    return bottom;
}

// ---- texts ----------------------------------------------------------------------------------------

namespace {

// An entry holds the key, the Russian text and the Ukrainian text. IDS_17 ends in a line break
// because fillEventParams() joins it with IDS_18 and the template name into a single message.
const kvtr::Text kTexts[] = {
    {"IDS_5", u"Состав", u"Склад"},
    {"IDS_6", u"Редактировать", u"Редагувати"},
    {"IDS_14", u"Невозможно удалить автоматически сформированный документ!",
     u"Неможливо вилучити автоматично сформований документ!"},
    {"IDS_15", u"Удалить ордер?", u"Вилучити ордер?"},
    {"IDS_17", u"Невозможно инициализировать параметры события-отчета\n",
     u"Неможливо ініціювати параметри події-звіту \n"},
    {"IDS_18", u"Неизвестный вид события-отчета для переданного шаблона отчета: ",
     u"Невідомий вид події-звіту для переданого шаблону звіту:"},
    // The two windows this one reaches through what their layers install.
    {"NoRegisterWindow", u"Окно состава ведомости не подключено", u"Вікно складу відомості не підключено"},
    {"NoCashPrinting", u"Печать кассовых документов не подключена", u"Друк касових документів не підключено"},
    // The book of no branch (key 0): the orders of contracts of none.
    {"NoBranch", u"<без филиала>", u"<без філії>"},
};

}  // namespace

void TFCashBook::applyTexts() {
    // The table is registered first, since the message() calls below look their texts up by its
    // keys.
    addMessages(kTexts);
    applyLanguage();
    btn_Edit->setText(message(QStringLiteral("IDS_6")));
    // Listed first, so that the money of a contract of no branch has a book one can choose.
    combo_FilialFilter->setSpecialRow(message(QStringLiteral("NoBranch")), 0);
}

// ---- loading and wiring ---------------------------------------------------------------------------

// The branches: all of them, the current one chosen without reloading (nothing is wired yet); the day
// loads as the window shows.
void TFCashBook::load() {
    // Held in a member rather than a local, because the combo keeps working on this object's
    // dataset after load() has returned.
    branches_ = std::make_unique<TolvLogic::FilialsDir>();
    branches_->setImportFilter(0);
    branches_->open();
    combo_FilialFilter->setListSource(branches_->getDataSet());
    combo_FilialFilter->setKeyValue(TolvLogic::FilialsDir::scGetCurentFilialId(false));
}

void TFCashBook::wire() {
    // Turns a handler method into a slot that runs inside ui::runGuarded, since Qt does not
    // support exceptions passing through its signal delivery. Handlers may therefore throw, as
    // print() does when no printing is installed. The lambdas below copy this helper, because they
    // outlive wire().
    auto guarded = [this](void (TFCashBook::*handler)()) {
        return [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    // The flag is tested at the moment the signal arrives, not when it is connected, so clearing
    // it in the destructor silences the handler without disconnecting anything.
    connect(combo_FilialFilter, &ui::LookupCombo::keyValueChanged, this, [this, guarded] {
        if (filterAttached_) guarded (&TFCashBook::combo_FilialFilterChange)();
    });
    connect(de_Date, &ui::DateEdit::changed, this, [this, guarded] {
        if (dateAttached_) guarded (&TFCashBook::de_DateChange)();
    });
    filterAttached_ = true;
    dateAttached_ = true;
    connect(sb_DateTop, &QToolButton::clicked, this, guarded(&TFCashBook::sb_DateTopClick));
    connect(sb_DateBottom, &QToolButton::clicked, this, guarded(&TFCashBook::sb_DateBottomClick));
    connect(btn_Refresh, &QPushButton::clicked, this, guarded(&TFCashBook::btn_RefreshClick));
    connect(bt_Add, &QPushButton::clicked, this, guarded(&TFCashBook::bt_AddClick));
    connect(btn_Edit, &QPushButton::clicked, this, guarded(&TFCashBook::btn_EditClick));
    connect(btn_Delete, &QPushButton::clicked, this, guarded(&TFCashBook::btn_DeleteClick));
    connect(btn_Warrs, &QPushButton::clicked, this, guarded(&TFCashBook::btn_WarrsClick));
    connect(btn_Cash, &QPushButton::clicked, this, guarded(&TFCashBook::btn_CashClick));
    connect(btn_Close, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(grid_CashBook, &QAbstractItemView::clicked, this, guarded(&TFCashBook::grid_CashBookCellClick));
    connect(grid_CashBook, &QAbstractItemView::doubleClicked, this, guarded(&TFCashBook::btn_EditClick));
    // Enter on the grid edits the row (eventFilter).
    grid_CashBook->installEventFilter(this);
}

TFCashBook::~TFCashBook() {
    // The handlers go first: nothing reloads while the lists are taken down.
    filterAttached_ = false;
    dateAttached_ = false;
}

// The form lives on the stack, so it and its datasets are gone once showModal() returns. The date
// is set on the finished form, before it shows, and formShow() then loads that day.
void TFCashBook::scShowCashBook(core::DateTime date) {
    TFCashBook form(QApplication::activeWindow());
    form.de_Date->setDate(date);
    form.setDateEnabled(TolvMain::VuxSecur::isMaster() || TolvLogic::CashSettings::canAgentSeeCashDate());
    form.showModal();
}

// std::exchange stores the new opener and hands back the old one, so a caller can install its own
// for a while and put the former back.
TFCashBook::RegisterOpener TFCashBook::setRegisterOpener(RegisterOpener opener) {
    return std::exchange(registerOpener(), std::move(opener));
}

CashPrinting* TFCashBook::setCashPrinting(CashPrinting* printing) {
    return std::exchange(installedPrinting(), printing);
}

CashPrinting* TFCashBook::cashPrinting() {
    return installedPrinting();
}

// Disabling the container sb_Date also disables the two arrow buttons inside it, as Qt passes the
// state on to child widgets. Without this the day could still be changed by the arrows.
void TFCashBook::setDateEnabled(bool enabled) {
    de_Date->setEnabled(enabled);
    sb_Date->setEnabled(enabled);
}

// An empty key and the special row's key both give 0, so callers need no separate case for a combo
// with nothing chosen.
int TFCashBook::branchId() const {
    const Variant key = combo_FilialFilter->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

TolvLogic::BranchKey TFCashBook::branch() const {
    return TolvLogic::BranchKey::ofCashBookKey(branchId());
}

// Does nothing before the first load, when there is no sheet to take the widths from.
void TFCashBook::saveWidths() const {
    if (sheet_) sheet_->saveColumnWidths(utl::SettingsFile::userIniFileName(), kWidthsSection);
}

// The stored widths go into the sheet first, and binding the grid again then brings them to the
// screen. Loading without the second step would leave the grid as it was.
void TFCashBook::loadWidths() {
    if (!sheet_) return;
    sheet_->loadColumnWidths(utl::SettingsFile::userIniFileName(), kWidthsSection);
    sheet_->bindGridEh(grid_CashBook);
}

// Rebuilds everything that depends on the day and branch; the date, branch, refresh, add, edit and
// delete handlers all end here. The dataset is a new one afterwards, so a caller that wants to
// stay on a row has to locate it again, as btn_EditClick() does.
void TFCashBook::reloadCashBook() {
    // The widths are saved while the old sheet still exists, and the grid lets go of its data
    // source before the sheet that owns the dataset is destroyed. In the other order the grid
    // would be left pointing at a deleted dataset.
    if (sheet_) {
        saveWidths();
        grid_CashBook->setDataSource(nullptr);
        sheet_.reset();
        calculation_.reset();
    }
    const core::DateTime day = de_Date->date();
    const TolvLogic::BranchKey branch = this->branch();
    // The day is passed twice, as both ends of the period, so the book covers one day only.
    sheet_ = std::make_unique<TolvLogic::CashBook>(day, day, branch, false);
    // The sums below are read through the sheet's own transaction, the one its rows belong to, so
    // it stays usable only as long as sheet_ does.
    fb::Transaction* transaction = sheet_->getTransaction();
    // None for a method other than 1 and 2; the sums below do not need it.
    calculation_ = WarrantCalculationManager::scCreate(core::DateTime::today(), branch, transaction);
    source_.setDataSet(sheet_->getDataSet());
    grid_CashBook->setDataSource(&source_);
    sheet_->bindGridEh(grid_CashBook);
    loadWidths();

    qint64 receipts = 0;
    qint64 expenses = 0;
    // All amounts are whole hundredths, so 12345 is shown as 123.45. The closing balance is not
    // worked out from the other three figures: it is the balance before the next day, so for 5
    // March the code asks for the balance before 6 March.
    WarrantCalculationManager::getDayTotals(day, branch, receipts, expenses, transaction);
    ce_Reminder->setHundredths(WarrantCalculationManager::getBalanceBefore(day, branch, transaction));
    ce_Reminder2->setHundredths(
        WarrantCalculationManager::getBalanceBefore(day.addDays(1), branch, transaction));
    ce_CarryingReceipt->setHundredths(receipts);
    ce_CarryingExpense->setHundredths(expenses);
    // Kept with the loaded day, because editing and printing a row are decided by the method of
    // the day on screen.
    dayMethod_ = WarrantCalculationManager::getCalculationMethod(day, branch);
    updateButtons();
}

// True also when there is no sheet, no dataset or a closed one, so callers can use it as the
// single test for having a current row. An empty day counts as the end too.
bool TFCashBook::atEnd() const {
    if (!sheet_) return true;
    data::Dataset* ds = sheet_->getDataSet();
    return !ds || !ds->active() || ds->eof();
}

// Answers null instead of touching the dataset when there is no current row, which lets
// currentKind() and btn_EditClick() call it without a check of their own.
Variant TFCashBook::currentField(const QString& name) const {
    if (atEnd()) return Variant::null();
    return sheet_->getDataSet()->fieldByName(name).value();
}

TolvLogic::CashBook::RowKind TFCashBook::currentKind() const {
    return TolvLogic::CashBook::rowKind(currentField(QStringLiteral("ID_DIR_WARRANTES")));
}

void TFCashBook::updateButtons() {
    // Edit and delete build on the state of bt_Add: a branch that was imported blocks all three,
    // while an empty day blocks only edit and delete. The order of these lines therefore matters.
    bt_Add->setEnabled(!TolvLogic::FilialsDir::scIsFilialImported(branch()));
    btn_Edit->setEnabled(!atEnd() && bt_Add->isEnabled());
    btn_Delete->setEnabled(btn_Edit->isEnabled());
    // A register row opens its composition, so the button names that action; other rows, and the
    // end of the book, get the text for editing.
    const bool isRegister = currentKind() == TolvLogic::CashBook::RowKind::Register;
    btn_Edit->setText(message(isRegister ? QStringLiteral("IDS_5") : QStringLiteral("IDS_6")));
}

// The day is loaded and the stored widths applied before showAllColumns() measures the columns,
// otherwise it would size the window for the wrong widths.
void TFCashBook::formShow() {
    de_DateChange();
    loadWidths();
    showAllColumns();
    updateButtons();
    const int current = TolvLogic::FilialsDir::scGetCurentFilialId(false);
    // Setting the key sends the combo's change signal, which is connected by now, so the book is
    // loaded again for the current branch.
    if (branchId() != current) combo_FilialFilter->setKeyValue(current);
}

void TFCashBook::showAllColumns() {
    QHeaderView* header = grid_CashBook->horizontalHeader();
    // Gives the pixels by which the visible columns exceed the grid's viewport; zero or less means
    // they fit. The layout is activated first, because after a resize the viewport's width would
    // otherwise still be the old one.
    const auto missing = [this, header] {
        layout()->activate();
        int columns = 0;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i)) columns += header->sectionSize(i);
        return columns - grid_CashBook->viewport()->width();
    };
    if (missing() <= 0) return;
    // With columns of 900 and a viewport of 760 pixels, 140 are missing, so a window 780 wide and
    // a scroll bar of 17 ask for 937. The result is capped at the screen's available width, and
    // the window is never made narrower here unless that cap is smaller.
    int wanted = width() + missing() + grid_CashBook->verticalScrollBar()->sizeHint().width();
    if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().width());
    resize(wanted, height());
    // On a screen narrower than that, the party's text gives way.
    const int left = missing();
    if (left <= 0) return;
    const std::vector<grid::Column>& columns = grid_CashBook->columns();
    // The column is looked up by field name and translated to the header's section, since the two
    // need not share an index. If the model does not have it, the widths stay as they are.
    for (int g = 0; g < static_cast<int>(columns.size()); ++g) {
        if (columns[g].fieldName != QLatin1String("DOC_SUBJ")) continue;
        const int section = grid_CashBook->datasetModel()->modelColumn(g);
        if (section < 0) return;
        constexpr int kLeastSubject = 120;
        // With 90 pixels still missing, a subject column of 300 shrinks to 210, but one of 150
        // stops at 120 and the remainder has to be scrolled.
        header->resizeSection(section, std::max(kLeastSubject, header->sectionSize(section) - left));
        return;
    }
}

void TFCashBook::formClose() {
    saveWidths();
}

bool TFCashBook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_CashBook && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers both the main Enter key and the one on the number pad. Returning true consumes
        // the key, so neither the grid nor the form acts on it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::runGuarded([this] { btn_EditClick(); });
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

void TFCashBook::de_DateChange() {
    reloadCashBook();
}

// The upper arrow goes back in time: from 10 May it leads to 9 May, and the lower one to 11 May.
// The reload is not called here but follows from the date edit's change signal.
void TFCashBook::sb_DateTopClick() {
    de_Date->setDate(de_Date->date().addDays(-1));
}

void TFCashBook::sb_DateBottomClick() {
    de_Date->setDate(de_Date->date().addDays(1));
}

void TFCashBook::combo_FilialFilterChange() {
    reloadCashBook();
}

void TFCashBook::btn_RefreshClick() {
    reloadCashBook();
}

void TFCashBook::grid_CashBookCellClick() {
    updateButtons();
}

void TFCashBook::bt_AddClick() {
    // Reloaded whatever the dialog answers, also when it fails.
    try {
        TFWarrantEdit::scNewWarrant(de_Date->date(), branchId());
    } catch (...) {
        // The rethrow passes the dialog's original exception on to the guarded slot, after the
        // grid has been brought up to date.
        reloadCashBook();
        throw;
    }
    reloadCashBook();
}

// Serves the button, a double click and the Enter key. With no current row the field is null, the
// id becomes 0 and the method stops, so those other two ways in need no check.
void TFCashBook::btn_EditClick() {
    const Variant idValue = currentField(QStringLiteral("ID"));
    const int id = idValue.isEmpty() ? 0 : idValue.toInt();
    if (id < 1) return;
    // The kind of the row and the method of the day decide together whether the order dialog or
    // the register window opens. After the order dialog the book is reloaded whatever it returned;
    // after the register window only when it reports a change.
    if (TolvLogic::CashBook::editsAsOrder(currentKind(), dayMethod_)) {
        TFWarrantEdit::scEditWarrant(id);
    } else {
        const RegisterOpener& opener = registerOpener();
        if (!opener) throw core::Exception(message(QStringLiteral("NoRegisterWindow")));
        // Only a changed register or order is worth reading the day again.
        if (!opener(id)) return;
    }
    reloadCashBook();
    // The reload left the new dataset on its own starting row, so the edited one is found again by
    // id. The buttons are then updated once more, because reloadCashBook() set them for the row
    // before the move.
    sheet_->getDataSet()->locate(QStringLiteral("ID"), id);
    updateButtons();
}

void TFCashBook::btn_DeleteClick() {
    // The kind is tested before the question is asked, so the user is not made to confirm a
    // deletion that would be refused. With no row the kind is that of a manual order, which is why
    // atEnd() still has to be tested afterwards.
    if (!TolvLogic::CashBook::canDelete(currentKind())) {
        ui::showError(message(QStringLiteral("IDS_14")));
        return;
    }
    if (atEnd()) return;
    if (!ui::askYesNo(message(QStringLiteral("IDS_15")))) return;
    TolvLogic::WarrantInfo order;
    // Only the id is filled in, as the deletion goes by id alone.
    order.SetField(TolvLogic::WarrantInfo::wID, currentField(QStringLiteral("ID")));
    order.deleteById(nullptr);
    reloadCashBook();
}

// Offers the templates for the given events and fills the one chosen. The menu gets only the event
// codes; the values stay in the callback until a template is picked.
void TFCashBook::print(const std::vector<CashPrintEvent>& events, QWidget* button) {
    CashPrinting* printing = cashPrinting();
    if (!printing) throw core::Exception(message(QStringLiteral("NoCashPrinting")));
    QStringList codes;
    for (const CashPrintEvent& e : events) codes << e.code;
    // The callback copies the events because the caller's vector may be a temporary, as in
    // btn_WarrsClick(), and must still be there whenever the callback runs.
    printing->showMenu(
        codes,
        [this, events](const QString& code, const QString& name) { fillEventParams(events, code, name); },
        pMenu_Docs, button);
}

void TFCashBook::btn_WarrsClick() {
    if (atEnd()) return;
    // Keeps the wait cursor until the method is left, also when it is left by an exception.
    utl::AutoScreenCursor hourglass;
    // A row whose order or register is gone meanwhile raises its load error here and prints nothing.
    const CashPrintEvent event = TolvLogic::rowPrintEvent(
        currentField(QStringLiteral("ID")).toInt(), currentField(QStringLiteral("ID_DIR_WARRANTES")),
        dayMethod_, TolvLogic::CashSettings::groupAutoOrdersInRegister());
    print({event}, btn_Warrs);
}

// Needs no current row, unlike btn_WarrsClick(): the book is printed for the day and branch, so an
// empty day can be printed too.
void TFCashBook::btn_CashClick() {
    print(
        TolvLogic::bookPrintEvents(de_Date->date(), branchId(), TolvLogic::CashSettings::numCashBookSheets()),
        btn_Cash);
}

// Runs once a template is chosen and hands over the first event whose code matches. Printing is
// looked up again here rather than remembered from print(). A code that none of the events carries
// raises an error naming the template.
void TFCashBook::fillEventParams(const std::vector<CashPrintEvent>& events, const QString& eventCode,
                                 const QString& templateName) {
    for (const CashPrintEvent& e : events) {
        if (e.code != eventCode) continue;
        CashPrinting* printing = cashPrinting();
        if (!printing) throw core::Exception(message(QStringLiteral("NoCashPrinting")));
        printing->fillParams(e);
        return;
    }
    throw core::Exception(message(QStringLiteral("IDS_17")) + message(QStringLiteral("IDS_18")) +
                          templateName);
}
