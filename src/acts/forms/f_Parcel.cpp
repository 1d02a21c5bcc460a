/*
 * Drives one modal dialog over a single parcel record. scExecute builds the dialog, prepare loads
 * the record and fills the widgets, and the modal loop then runs until a button or the close box
 * ends it. The constructor has a fixed order: transaction, widgets, record, then the signal wiring
 * that uses both. Number, date and register live in the edit fields until btn_saveParcelClick
 * copies them into the record, while the item actions go straight to the record. Clicks pass
 * through the wrappers made in wire, which refresh the removal button afterwards.
 */
#include "f_Parcel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "Book.h"
#include "PenaltyDirectories.h"
#include "kvF_SetGridColumns.h"
#include "kv_DbGridUtl.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_Commission.h"
#include "u_Parcel.h"
#include "u_accruals.h"

using TolvLogic::Parcel;

namespace {

// Two sections split by the semicolon: the first is for sums from zero up, the second puts a minus
// before negative ones. The quoted dot is literal text.
const QString kSumFormat = QStringLiteral(",0.00 грн.'.';-,0.00 грн.'.'");

}  // namespace

// ---- showing --------------------------------------------------------------------------------------

int TFParcel::scExecute(int parcelId) {
    // The dialog lives on the stack, so the record is still there when its id is read after the
    // modal loop, and the transaction goes with the dialog on return.
    TFParcel dialog;
    // prepare has already shown its message here, so the caller gets -1 without a window opening.
    if (!dialog.prepare(parcelId)) return -1;
    dialog.showModal();
    return dialog.parcelId();
}

TFParcel::TFParcel(QWidget* owner)
    : ui::Form(QStringLiteral("FParcel"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint) {
    // Not the server's defaults: a second dialog that needs the counter row another one holds must fail
    // at once with a lock conflict instead of freezing the program until the other user finishes.
    udb::initTransaction(trn, TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait);
    // Nothing is kept unless "ОК" commits it.
    trn.setDefaultAction(fb::TransactionAction::Rollback);
    // The captions and messages have to be registered before applyLanguage can put them on the
    // widgets, so the layout comes first.
    buildLayout();
    applyLanguage();
    accrualsCacher = std::make_unique<TolvLogic::AccrualsCacher>();
    // The record keeps working with the cache and the transaction that are passed as plain
    // pointers. Members are destroyed in reverse order of declaration, so the record goes first,
    // then the cache, then the transaction.
    parcel = std::make_unique<Parcel>(accrualsCacher.get(), &trn);
    // Wired last, because the handlers use the record as well as the widgets.
    wire();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFParcel"));
    utl::hookModalFormMinimize(this);
}

// Defined here because the header only forward-declares Parcel and AccrualsCacher, and unique_ptr
// needs the complete types to delete them.
TFParcel::~TFParcel() = default;

// Must succeed before the dialog is shown. It is meant to run once per dialog, since each run adds
// its own signal connections at the end.
bool TFParcel::prepare(int parcelId) {
    const bool found = parcel->load(parcelId, true);
    // With -1 there is no stored row to find, so a false from load counts as a failure only for a
    // real id.
    if (parcelId != -1 && !found) {
        // The row went after the caller listed it.
        parcel->cancel();
        // Gives the record the same -1 that stands for a parcel without a stored row, so the id
        // that was asked for does not remain in it.
        parcel->setValue(Parcel::pID, -1);
        ui::showWarning(message(QStringLiteral("IDS_6")));
        return false;
    }
    // Number and date are taken from the record for a new parcel too. The register is filled below
    // for a stored parcel only and stays blank for a new one.
    ed_numParcel->setText(parcel->getValue(Parcel::pNUM_PARCEL).toText());
    ed_dateParcel->setDate(parcel->getValue(Parcel::pDATE_PARCEL).toDateTime());
    TolvLogic::ParcelSubjGold* subjs = parcel->getSubjs();
    subjs->bindGridEh(grid_subjsParcel);
    if (parcelId != -1) {
        // The message ends in the number sign and the number follows directly: parcel 15 gives
        // "Посылка №15".
        setWindowTitle(message(QStringLiteral("IDS_1")) + parcel->getValue(Parcel::pNUM_PARCEL).toText());
        ed_numReestr->setText(parcel->getValue(Parcel::pNUM_REESTR).toText());
    } else {
        setWindowTitle(message(QStringLiteral("IDS_0")));
    }
    // The three edits are handed over before refreshTotals, so that the first calculation already
    // has fields to show its results in.
    subjs->setTotalToSaleEdit(ed_totalToSale);
    subjs->setTotalDebtEdit(ed_totalDeb);
    subjs->setTotalAccrualsEdit(ed_totalPenProc);
    subjs->refreshTotals();
    parcel->getCommission()->bindGridEh(grid_Commission);
    // Both grids are bound by now. The empty name and the ini file must match those in formClose,
    // or the saved layout would not be found again.
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    // The grid moves the list's cursor too: the removal button follows every move and every reload.
    data::Dataset* ds = subjs->getDataSet();
    // Passing the dialog as context lets Qt drop the connection when the dialog is destroyed, so
    // the lambda cannot run on a dead object.
    connect(ds, &data::Dataset::currentChanged, this,
            [this] { ui::runGuarded([this] { ds_subjsParcelDataChange(); }); });
    connect(ds, &data::Dataset::layoutReset, this,
            [this] { ui::runGuarded([this] { ds_subjsParcelDataChange(); }); });
    // The list was loaded and positioned before the connections existed, so the button's first
    // state has to be set by hand.
    ds_subjsParcelDataChange();
    return true;
}

int TFParcel::parcelId() const {
    return parcel->id();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFParcel::buildLayout() {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setMinimumSize(630, 350);
    resize(900, 560);
    const ui::FormBuilder build(*this);
    auto* top = new QHBoxLayout;
    top->addWidget(buildSums(build));
    top->addWidget(buildParcel(build));
    // The stretch of 1 gives the spare width to the commission; the sums and the parcel fields
    // keep the width they ask for.
    top->addWidget(buildCommission(build), 1);
    bt_SetGrid = build.make<QToolButton>("bt_SetGrid");
    bt_SetGrid->setText(QStringLiteral("..."));
    build.hint(bt_SetGrid, QStringLiteral("Настройка колонок таблицы"),
               QStringLiteral("Настройка колонок таблиці"));
    top->addWidget(bt_SetGrid, 0, Qt::AlignTop | Qt::AlignRight);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buildItems(build), 1);
    all->addLayout(buildButtons(build));
    // prepare reads its window titles and its warning from these messages, so they must be
    // registered during construction.
    addMessages();
}

// The totals of the parcel's items.
QGroupBox* TFParcel::buildSums(const ui::FormBuilder& build) {
    gb_sums = build.groupBox("gb_sums", QStringLiteral("Общие суммы"), QStringLiteral("Загальні суми"));
    const ui::FormBuilder inSums = build.in(gb_sums);
    // One maker for the three totals. They are read-only because the item list writes them.
    const auto sum = [&](const char* name) {
        auto* edit = inSums.make<ui::CurrencyEdit>(name);
        edit->setDisplayFormat(kSumFormat);
        edit->setReadOnly(true);
        return edit;
    };
    ed_totalToSale = sum("ed_totalToSale");
    ed_totalDeb = sum("ed_totalDeb");
    ed_totalPenProc = sum("ed_totalPenProc");
    inSums.rows(new QGridLayout(gb_sums),
                {{ed_totalToSale, QStringLiteral("Оценка"), QStringLiteral("Оцінка")},
                 {ed_totalDeb, QStringLiteral("Ссуда"), QStringLiteral("Позика")},
                 {ed_totalPenProc, QStringLiteral("Начисления"), QStringLiteral("Нарахування")}});
    return gb_sums;
}

// The parcel's number, date and register.
QGroupBox* TFParcel::buildParcel(const ui::FormBuilder& build) {
    gb_parcel = build.make<QGroupBox>("gb_parcel");
    const ui::FormBuilder inParcel = build.in(gb_parcel);
    ed_numParcel = inParcel.make<QLineEdit>("ed_numParcel");
    ed_dateParcel = inParcel.make<ui::DateEdit>("ed_dateParcel");
    // The parcel date comes from the calendar only.
    ed_dateParcel->setCalendarOnly(true);
    ed_numReestr = inParcel.make<QLineEdit>("ed_numReestr");
    auto* parcelRows = new QGridLayout(gb_parcel);
    // The returned index is that of the first row below the fields, an empty one that can take up
    // the spare height.
    const int afterRows = inParcel.rows(
        parcelRows,
        {{ed_numParcel, QStringLiteral("Номер \r\nпосылки"), QStringLiteral("Номер\r\nпосилки")},
         {ed_dateParcel, QStringLiteral("Дата"), QStringLiteral("Дата")},
         {ed_numReestr, QStringLiteral("Реестр\r\nотправки"), QStringLiteral("Реєстр\r\nвідправлення")}});
    // The fields keep their height; the box grows with the commission beside it.
    parcelRows->setRowStretch(afterRows, 1);
    // setSizePolicy takes both directions, so the horizontal policy is passed back unchanged and
    // only the height is fixed.
    ed_dateParcel->setSizePolicy(ed_dateParcel->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return gb_parcel;
}

QGroupBox* TFParcel::buildCommission(const ui::FormBuilder& build) {
    gb_commission =
        build.groupBox("gb_commission", QStringLiteral("Состав комиссии"), QStringLiteral("Склад комісії"));
    grid_Commission = build.in(gb_commission).make<ui::DbGrid>("grid_Commission", grid::GridKind::Eh);
    grid_Commission->verticalHeader()->hide();
    grid_Commission->setDataSource(&ds_cms);
    (new QVBoxLayout(gb_commission))->addWidget(grid_Commission);
    return gb_commission;
}

// The parcel's items.
ui::DbGrid* TFParcel::buildItems(const ui::FormBuilder& build) {
    grid_subjsParcel = build.make<ui::DbGrid>("grid_subjsParcel", grid::GridKind::Eh);
    grid_subjsParcel->verticalHeader()->hide();
    grid_subjsParcel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_subjsParcel->setMultiSelect(true);
    // Existing rows are edited in place; rows come and go only with their acts.
    grid_subjsParcel->setEditActions(grid::GridView::Update);
    grid_subjsParcel->setDataSource(&ds_subjsParcel);
    return grid_subjsParcel;
}

// The actions on the items at the left, OK and Cancel at the right.
QHBoxLayout* TFParcel::buildButtons(const ui::FormBuilder& build) {
    // An empty Russian hint means the button gets none, as with btn_recalcSums and btn_close.
    const auto button = [&](const char* name, const QString& ru, const QString& uk, const QString& hintRu,
                            const QString& hintUk) {
        QPushButton* b = build.button(name, ru, uk);
        if (!hintRu.isEmpty()) build.hint(b, hintRu, hintUk);
        return b;
    };
    btn_addActs = button("btn_addActs", QStringLiteral("Добавить  акты"), QStringLiteral("Додати акти"),
                         QStringLiteral("Добавить акты в посылку"), QStringLiteral("Додати акти до посилки"));
    btn_delAct = button("btn_delAct", QStringLiteral("Удалить акты"), QStringLiteral("Вилучити акти"),
                        QStringLiteral("Удалить акт из посылки"), QStringLiteral("Вилучити акт з посилки"));
    btn_printLabels =
        button("btn_printLabels", QStringLiteral("Печать наклеек"), QStringLiteral("Друк наклейок"),
               QStringLiteral("Печать наклеек для \r\nвыбранных предметов залога"),
               QStringLiteral("Друк наклейок для \r\nобраних предметів застави"));
    Button1 = button("Button1", QStringLiteral("Справочник драг. металлов"),
                     QStringLiteral("Довідник дорог.металів"),
                     QStringLiteral("Редактировать справочник цен \r\nна драг. металлы "),
                     QStringLiteral("Редагувати довідник цін \r\nна дорог. метали "));
    btn_recalcSums = button("btn_recalcSums", QStringLiteral("Пересчет оценочных стоимостей"),
                            QStringLiteral("Перелік оцінних вартостей"), QString(), QString());
    btn_saveParcel = button("btn_saveParcel", QStringLiteral("ОК"), QStringLiteral("OK"),
                            QStringLiteral("Сохранить посылку"), QStringLiteral("Зберегти посилку"));
    btn_close =
        button("btn_close", QStringLiteral("Отмена"), QStringLiteral("Скасувати"), QString(), QString());
    setDefaultButton(btn_saveParcel);
    setCancelButton(btn_close);

    auto* buttons = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{btn_addActs, btn_delAct, btn_printLabels, Button1, btn_recalcSums})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(btn_saveParcel);
    buttons->addWidget(btn_close);
    return buttons;
}

// IDS_3 and IDS_4 are two halves of one question, joined in btn_recalcSumsClick. The line break at
// the end of IDS_3 separates them, so it has to stay in both languages.
void TFParcel::addMessages() {
    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Новая посылка"), QStringLiteral("Нова посилка"));
    addMessage(QStringLiteral("IDS_1"), QStringLiteral("Посылка №"), QStringLiteral("Посилка №"));
    addMessage(QStringLiteral("IDS_2"), QStringLiteral("Справочник цен на драг. металлы"),
               QStringLiteral("Довідник цін на дорог.метали"));
    addMessage(QStringLiteral("IDS_3"),
               QStringLiteral("Пересчитать оценку для всех предметов залога посылки\n"),
               QStringLiteral("Перерахувати оцінку для всіх предметів застави посилки \n"));
    addMessage(QStringLiteral("IDS_4"),
               QStringLiteral("в соответствии с текущими данными справочника драг.металлов?"),
               QStringLiteral("у відповідності з поточними даними довідника дорог.металів?"));
    addMessage(QStringLiteral("IDS_5"),
               QStringLiteral("Заданный номер посылки уже существует.\nСгенерировать новый номер?"),
               QStringLiteral("Зазначений номер посилки вже існує.\nЗгенерувати новий номер?"));
    addMessage(QStringLiteral("IDS_6"),
               QStringLiteral("Посылка не найдена: она удалена другим пользователем."),
               QStringLiteral("Посилку не знайдено: її вилучено іншим користувачем."));
}

void TFParcel::wire() {
    // Connects a button to a member handler. The handler runs in a guard of its own, so an error
    // in it is dealt with there and the refresh after it still takes place. The pointer is
    // captured by value because the lambda outlives wire.
    const auto on = [this](QAbstractButton* b, void (TFParcel::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] {
            ui::runGuarded([this, handler] { (this->*handler)(); });
            // Whatever the action did or raised, the removal button follows the items.
            ui::runGuarded([this] { ds_subjsParcelDataChange(); });
        });
    };
    on(btn_addActs, &TFParcel::btn_addActsClick);
    on(btn_delAct, &TFParcel::btn_delActClick);
    on(btn_printLabels, &TFParcel::btn_printLabelsClick);
    on(Button1, &TFParcel::Button1Click);
    on(btn_recalcSums, &TFParcel::btn_recalcSumsClick);
    // The parcel's save takes the cell being typed first (ui::Form::onSave).
    onSave(btn_saveParcel, [this] {
        // This button does not go through "on", so a scope guard does the refresh, also when the
        // save raises. The inner runGuarded matters: an exception leaving a scope guard while
        // another one is in flight would end the program.
        const auto follow = qScopeGuard([this] { ui::runGuarded([this] { ds_subjsParcelDataChange(); }); });
        btn_saveParcelClick();
    });
    on(btn_close, &TFParcel::btn_closeClick);
    on(bt_SetGrid, &TFParcel::bt_SetGridClick);
}

void TFParcel::withOkDisabled(const std::function<void()>& action) {
    btn_saveParcel->setEnabled(false);
    // The guard runs on return and on an exception alike. It sets the button to enabled rather
    // than to its former state, so nested calls would switch it on when the inner one ends.
    const auto enable = qScopeGuard([this] { btn_saveParcel->setEnabled(true); });
    action();
}

// ---- actions --------------------------------------------------------------------------------------

void TFParcel::ds_subjsParcelDataChange() {
    // Without a record or an item list there is nothing to judge by, and the button keeps its
    // state.
    if (!parcel || !parcel->getSubjs()) return;
    data::Dataset* ds = parcel->getSubjs()->getDataSet();
    // Removal is possible only with an open list of at least one row: one item enables the button,
    // none disables it.
    btn_delAct->setEnabled(ds && ds->active() && ds->recordCount() > 0);
}

void TFParcel::btn_addActsClick() {
    // The parcel cannot be saved while acts are still being added to it.
    withOkDisabled([this] { parcel->addActsDlg(); });
}

void TFParcel::btn_delActClick() {
    parcel->delActsDlg();
}

void TFParcel::btn_printLabelsClick() {
    parcel->printLabels();
}

void TFParcel::Button1Click() {
    // Changing prices in the directory does not start a recalculation from here; that is the
    // separate step behind btn_recalcSums, which asks first.
    ufb::TBookForm book(this, QStringLiteral("TFParcel::Button1Click"));
    book.showBook(0, TolvLogic::getGlobalGoldTarifs(), message(QStringLiteral("IDS_2")), false);
}

void TFParcel::btn_recalcSumsClick() {
    // Any answer but yes leaves the valuations as they are.
    if (!ui::askYesNo(message(QStringLiteral("IDS_3")) + message(QStringLiteral("IDS_4")), QString(),
                      ui::MsgType::Warning))
        return;
    withOkDisabled([this] { parcel->getSubjs()->setNewTarifs(); });
}

void TFParcel::btn_saveParcelClick() {
    // The edit's text is tested, not the record's number, because the record receives the typed
    // value only further down.
    if (!parcel->isNumberUnique(ed_numParcel->text())) {
        // A yes only puts a generated number into the field. Nothing is saved in this pass: the
        // user sees the new number and presses the button again, and that number then goes through
        // the same test. After a no the typed number stays, with the focus on it for correction.
        if (ui::askYesNo(message(QStringLiteral("IDS_5")), QString(), ui::MsgType::Warning))
            ed_numParcel->setText(parcel->makeNumber());
        ed_numParcel->setFocus();
        return;
    }
    bool saved = false;
    // The fields are copied into the record on each attempt, so after a failed save the next press
    // takes over whatever was corrected in between.
    withOkDisabled([&] {
        parcel->setValue(Parcel::pNUM_PARCEL, ed_numParcel->text());
        parcel->setValue(Parcel::pDATE_PARCEL, ed_dateParcel->date());
        parcel->setValue(Parcel::pNUM_REESTR, ed_numReestr->text());
        saved = parcel->save(true);
    });
    // On a false result, or when save raises and this line is not reached, the dialog stays open
    // with its input.
    if (saved) setModalResult(ui::ModalResult::Ok);
}

void TFParcel::btn_closeClick() {
    // The changes are dropped before the dialog is told to close. The cancel in formClose covers
    // the ways out that bypass this handler.
    parcel->cancel();
    setModalResult(ui::ModalResult::Cancel);
}

void TFParcel::bt_SetGridClick() {
    // Only the items grid is set up here; the commission grid is not offered.
    ufb::TFSetGridColumns::scExecute(
        grid_subjsParcel,
        QStringLiteral("CONTRACT_NUM, TO_SALE_DATE, QUANTITY, PROBE_NAME, PRICE_PER_GRAM,WEIGHT_ALL, "
                       "WEIGHT_GEM, WEIGHT, TO_SALE_SUM"),
        QString());
}

void TFParcel::formClose() {
    // Saved before the transaction is looked at, so the grid layout is kept even when the parcel's
    // changes are dropped.
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    // The close box and Esc are "Отмена": what "ОК" did not commit is lost, the counter's cache with it.
    if (trn.inTransaction()) parcel->cancel();
}
