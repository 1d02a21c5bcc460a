/*
 * Runs the modal dialog that adds or edits one operation on a pawn contract. The figures and rules
 * live in an OperationPayment held as logic_; the form passes each user change to it through
 * runHandler and then redraws itself from it in showState. The flag updating_ marks the form's own
 * writes to its controls, so that they are not taken for user input. setVersionConfig has to run
 * before either entry point, and scExecute then builds the form, calls prepare to open the
 * operation and shows it. Saving goes through the logic first, with printing and the money back
 * offer following only after a successful save.
 */
#include "PenaltyOperationEdit.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "PenaltyContracts.h"
#include "PenaltyInfoFrameUnit.h"
#include "f_ClientInfo.h"
#include "f_ExchangeInfo.h"
#include "fr_AddServices.h"
#include "kv_DbGridUtl.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_Valuta.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/os/IniFile.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Translations.h"
#include "u_TolvReportSystem.h"
#include "u_VersionConfig.h"

using TolvLogic::OperationFieldError;
using TolvLogic::OperationPayment;
using Contract = TolvLogic::TPenaltyContractInfo;

namespace {

// Shared by every opening of the dialog and not owned here. It has to outlive any open form, which
// keeps a reference to it.
TolvLogic::TVersionConfig* versionConfig = nullptr;
// Where runHandler sends an error raised by a control. While it is empty, errors go through
// ui::runGuarded instead.
std::function<void(const std::exception_ptr&)> exceptionHandler;

// printDocuments fills the parameters on the event it gets here and then lets the list print, so
// the list and that method must be given the same event for a code.
ReportSys::ReportEvnt* systemEvent(const QString& code) {
    return ReportSys::ReportSystem::instance().getEventByCode(code);
}

// Section of the user's ini file with the rate window's visibility, fixed flag and position.
// formClose writes it; prepare and formShow read it back.
const QString kExchangeSection = QStringLiteral("AddPenaltyOpForm");

}  // namespace

// Stores the pointer as given, and a null one makes scExecute throw.
void TAddPenaltyOpForm::setVersionConfig(TolvLogic::TVersionConfig* config) {
    versionConfig = config;
}

void TAddPenaltyOpForm::setExceptionHandler(std::function<void(const std::exception_ptr&)> handler) {
    exceptionHandler = std::move(handler);
}

// The operation id -1 passed on stands for an operation that does not exist yet.
ui::ModalResult TAddPenaltyOpForm::scAddOperation(int contractId, core::DateTime date,
                                                  KassRegister::FiscalRegister* fiscalRegister) {
    return scExecute(contractId, -1, date, fiscalRegister);
}

// A stored operation is opened with an empty date and no fiscal register; both are arguments of
// the adding path alone.
ui::ModalResult TAddPenaltyOpForm::scEditOperation(int contractId, int opId) {
    return scExecute(contractId, opId, core::DateTime(), nullptr);
}

// Common path of both entry points. The form lives on the stack, so its logic, its own report
// events and its child widgets are gone by the time the modal result reaches the caller.
ui::ModalResult TAddPenaltyOpForm::scExecute(int contractId, int opId, core::DateTime date,
                                             KassRegister::FiscalRegister* fiscalRegister) {
    // Checked before the form is built, because its constructor takes the lists by reference.
    if (!versionConfig)
        throw core::Exception(QStringLiteral("TAddPenaltyOpForm: the shared lists are not set"));
    TAddPenaltyOpForm form(QApplication::activeWindow(), *versionConfig);
    form.prepare(contractId, opId, date, fiscalRegister);
    return form.showModal();
}

TAddPenaltyOpForm::TAddPenaltyOpForm(QWidget* owner, TolvLogic::TVersionConfig& config)
    : ui::Form(
          QStringLiteral("AddPenaltyOpForm"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      config_(config) {
    logic_ = std::make_unique<OperationPayment>(config.getDatabase(), config.getOperations(),
                                                config.getContracts());
    // Layout and texts come before wire on purpose: setting today's date and adding the first item
    // to the empty combo box emit change signals, which would otherwise reach handlers while no
    // operation is open.
    buildLayout();
    applyTexts();
    wire();
    servicesReceipt_ = std::make_unique<ReportEvntCbWReceipt>();
    servicesExpense_ = std::make_unique<ReportEvntCbWExpense>();
    // Set before prepare opens the operation, so a services change raised during opening already
    // reaches the form. Both callbacks capture this, which holds because the form owns the logic.
    logic_->onServicesReplaced = [this] { onServicesReplaced(); };
    logic_->onServicesChanged = [this] { onServicesChanged(); };
}

TAddPenaltyOpForm::~TAddPenaltyOpForm() {
    // The frame lets go of the list before the logic destroys it; the choice forgets the dialog's own
    // events before they go.
    delete servicesFrame;
    // The member events are destroyed after this body, but the list is a child widget and goes
    // later still, in the base class destructor. Without the clearing it would hold pointers to
    // destroyed events in between.
    reportList->clear();
    logic_.reset();
}

// ---- layout ---------------------------------------------------------------------------------------

void TAddPenaltyOpForm::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Редактирование операции"),
                  QStringLiteral("Редагування операції"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildHeader(build));
    layout->addWidget(buildOperation(build));

    grbox_AddServices = build.groupBox("grbox_AddServices", QStringLiteral("Дополнительные услуги"),
                                       QStringLiteral("Додаткові послуги"));
    // The layout stays empty here; onServicesReplaced puts the services frame into it once the
    // logic has a list to show.
    new QVBoxLayout(grbox_AddServices);
    grbox_AddServices->setMinimumHeight(120);
    layout->addWidget(grbox_AddServices);

    l_AllSum =
        build.label(QStringLiteral("Итого по операции"), QStringLiteral("Разом за операцією"), "l_AllSum");
    l_AllSumVal = build.make<QLabel>("l_AllSumVal");
    QFont bold = l_AllSum->font();
    bold.setBold(true);
    l_AllSum->setFont(bold);
    l_AllSumVal->setFont(bold);
    layout->addLayout(ui::FormBuilder::buttonRow({l_AllSum, l_AllSumVal}));

    NoteMemo = build.make<QLineEdit>("NoteMemo");
    layout->addLayout(ui::FormBuilder::row(
        {build.label(QStringLiteral("Примечание"), QStringLiteral("Примітка")), NoteMemo}));

    gbox_Reports = build.groupBox("gbox_Reports", QStringLiteral("Печать"), QStringLiteral("Друк"));
    reportList = new ReportSys::TFrKVReportList(gbox_Reports, false);
    reportList->setMaximumHeight(90);
    (new QVBoxLayout(gbox_Reports))->addWidget(reportList);
    // The starting document. setDocumentEvents later removes and adds events as the kind of
    // operation changes.
    reportList->addEvent(systemEvent(QStringLiteral("OP_PAY")));
    layout->addWidget(gbox_Reports);

    bt_ForceEdit = build.make<QPushButton>("bt_ForceEdit", QStringLiteral("*"));
    bt_ForceEdit->setFixedWidth(24);
    build.hint(bt_ForceEdit, QStringLiteral("Изменить данные по операции"),
               QStringLiteral("Змінити дані операції"));
    // Stays hidden until applyEditRights finds that the logic offers a forced edit.
    bt_ForceEdit->hide();
    AddBtn = build.button("AddBtn", QStringLiteral("Добавить"), QStringLiteral("Додати"));
    CancelBtn = build.button("CancelBtn", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    QHBoxLayout* buttons = ui::FormBuilder::buttonRow({AddBtn, CancelBtn});
    // Inserted at index 0 after the row is built, so it stands to the left of everything buttonRow
    // has laid out.
    buttons->insertWidget(0, bt_ForceEdit);
    layout->addLayout(buttons);
    setDefaultButton(AddBtn);
    setCancelButton(CancelBtn);
}

// Contract number, date, client (own or imported), agent.
QGridLayout* TAddPenaltyOpForm::buildHeader(const ui::FormBuilder& build) {
    auto* head = new QGridLayout;
    NumEdit = build.make<ui::ButtonEdit>("NumEdit");
    NumEdit->setReadOnly(true);
    head->addWidget(build.label(QStringLiteral("Договор №"), QStringLiteral("Договір №")), 0, 0);
    head->addWidget(NumEdit, 0, 1);
    de_OpDate = build.make<ui::DateEdit>("de_OpDate");
    // A starting value for the field; showState replaces it with the logic's date if the two
    // differ.
    de_OpDate->setDate(core::DateTime::today());
    QLabel* dateLabel = build.label(QStringLiteral("Дата"), QStringLiteral("Дата"));
    dateLabel->setBuddy(de_OpDate);  // names the field in its messages
    head->addWidget(dateLabel, 0, 2);
    head->addWidget(de_OpDate, 0, 3);

    // Takes the member pointers by reference, so one call both creates the field and button and
    // stores them in the form. The two calls below give the own and the imported client the same
    // look.
    const auto client = [&build](QLineEdit*& edit, QToolButton*& button, const char* name) {
        edit = build.make<QLineEdit>(name);
        edit->setReadOnly(true);
        button = build.make<QToolButton>(nullptr);
        button->setText(QStringLiteral("..."));
        return ui::FormBuilder::row({edit, button});
    };
    head->addWidget(build.label(QStringLiteral("Клиент"), QStringLiteral("Клієнт")), 1, 0);
    auto* clients = new QHBoxLayout;
    clients->addLayout(client(edClient, bt_Client, "edClient"));
    clients->addLayout(client(edClientImported, bt_ClientImported, "edClientImported"));
    build.hint(bt_ClientImported, QStringLiteral("Информация о клиенте по договору"),
               QStringLiteral("Інформація про клієнта за договором"));
    // The own client's pair is the default. prepare swaps the pairs for an imported contract, so
    // one of them is visible at a time.
    edClientImported->hide();
    bt_ClientImported->hide();
    // Spans columns 1 to 3, the width of the number, date label and date above it.
    head->addLayout(clients, 1, 1, 1, 3);
    AgentEdit = build.make<QLineEdit>("AgentEdit");
    AgentEdit->setReadOnly(true);
    head->addWidget(build.label(QStringLiteral("Агент"), QStringLiteral("Агент")), 2, 0);
    head->addWidget(AgentEdit, 2, 1, 1, 3);
    return head;
}

// The kind and sum of the operation, the debts it meets, the current-day flag.
QGroupBox* TAddPenaltyOpForm::buildOperation(const ui::FormBuilder& build) {
    grBx_Op = build.groupBox("grBx_Op", QStringLiteral("Операция"), QStringLiteral("Операція"));
    const ui::FormBuilder inOp = build.in(grBx_Op);
    auto* op = new QGridLayout(grBx_Op);
    cb_OpVid = inOp.make<QComboBox>("cb_OpVid");
    op->addWidget(inOp.label(QStringLiteral("Вид операции"), QStringLiteral("Вид операції")), 0, 0);
    op->addWidget(cb_OpVid, 0, 1, 1, 2);
    SumEdit = inOp.make<ui::CurrencyEdit>("SumEdit");
    // The sum is always positive (the kind says which way the money goes): a typed minus is refused
    // where the user sees it; the sum fits the money columns.
    SumEdit->setRange(-ui::CurrencyEdit::kMaxMoney, ui::CurrencyEdit::kMaxMoney);
    // The range above admits negative values, so it is this setting that turns a typed minus away.
    SumEdit->setTypedMinusRefused(true);
    utl::Valuta::applyMoneyFormat(SumEdit, QString());
    QLabel* sumLabel = inOp.label(QStringLiteral("Сумма операции"), QStringLiteral("Сума операції"));
    sumLabel->setBuddy(SumEdit);  // names the field in its refusals
    op->addWidget(sumLabel, 1, 0);
    op->addWidget(SumEdit, 1, 1, 1, 2);
    // The five amounts show placeholder dots until showState writes the logic's labels into them.
    BaseDebtLab = newAmountLabel(grBx_Op, "BaseDebtLab", 120);
    rxL_StorageSum = newAmountLabel(grBx_Op, "rxL_StorageSum", 120);
    PercDebtLab = newAmountLabel(grBx_Op, "PercDebtLab", 120);
    PenaltyDebtLab = newAmountLabel(grBx_Op, "PenaltyDebtLab", 120);
    l_Total = newAmountLabel(grBx_Op, "l_Total", 120);
    spbt_ExchangeInfo = inOp.make<QToolButton>("spbt_ExchangeInfo");
    spbt_ExchangeInfo->setText(QStringLiteral("?"));
    spbt_ExchangeInfo->setCheckable(true);
    spbt_ExchangeInfo->hide();
    // The debts start at grid row 2, so the interest, third in the list, falls on row 4, where the
    // rate button is placed below. Adding or reordering debts above the interest means changing
    // that 4 too. The returned row is where the checkbox goes, with the credit notice one row
    // under it.
    const int row = inOp.rows(op,
                              {{BaseDebtLab, QStringLiteral("Осн сумма"), QStringLiteral("Осн. сума")},
                               {rxL_StorageSum, QStringLiteral("Хранение"), QStringLiteral("Зберігання")},
                               {PercDebtLab, QStringLiteral("Проценты"), QStringLiteral("Відсотки")},
                               {PenaltyDebtLab, QStringLiteral("Пеня"), QStringLiteral("Пеня")},
                               {l_Total, QStringLiteral("Итого:"), QStringLiteral("Разом:")}},
                              2);
    // The rate's note beside the interest.
    op->addWidget(spbt_ExchangeInfo, 4, 2);
    chBx_IncldCurDay =
        inOp.checkBox("chBx_IncldCurDay", QStringLiteral("Учитывать текущий день при погашении процентов"),
                      QStringLiteral("Враховувати поточний день при погашенні відсотків"));
    op->addWidget(chBx_IncldCurDay, row, 0, 1, 3);
    // Why a cashier's closing that counts a credit is the manager's, shown as the split is made.
    l_CreditForManager = inOp.make<QLabel>("l_CreditForManager");
    // Wrapping makes the label's height depend on the dialog's width, which is why growToFit asks
    // the layout for a height at the current width.
    l_CreditForManager->setWordWrap(true);
    ui::setTextLook(l_CreditForManager, ui::TextLook::Red);
    l_CreditForManager->hide();
    op->addWidget(l_CreditForManager, row + 1, 0, 1, 3);
    return grBx_Op;
}

// ---- texts ----------------------------------------------------------------------------------------

void TAddPenaltyOpForm::applyTexts() {
    // The order matters: showState uses the operation kind as an index into this list, and prepare
    // removes okINCREASE by its value. A new text has to keep each kind at its own index.
    for (const char* id : {"opVid0", "opVid1", "opVid2", "opVid3"})
        cb_OpVid->addItem(OperationPayment::texts(id));
    applyLanguage();
    // The height the texts need, at the designed width.
    resize(430, sizeHint().height());
}

// A line shown later (the credit's notice, wrapped) takes its height: the dialog grows, never cuts it.
void TAddPenaltyOpForm::growToFit() {
    QLayout* main = layout();
    if (!main) return;
    // Makes the layout take in a label that has just been shown or hidden; otherwise the height
    // asked for next could be the old one.
    main->activate();
    // A layout with wrapped text answers for a given width, others by their size hint. If 540 is
    // needed and the dialog is 500 high, it grows to 540; if 480 is needed it stays at 500, so
    // hiding the notice does not shrink it.
    const int needed = main->hasHeightForWidth() ? main->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height()) resize(width(), needed);
}

// ---- wiring ---------------------------------------------------------------------------------------

void TAddPenaltyOpForm::wire() {
    // Handlers that can fail inside the logic go through runHandler, here or in their own bodies,
    // so an exception does not escape into Qt's signal delivery.
    onSave(AddBtn, [this] { AddBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(bt_ForceEdit, &QPushButton::clicked, this,
            [this] { runHandler([this] { bt_ForceEditClick(); }); });
    for (QToolButton* client : {bt_Client, bt_ClientImported})
        connect(client, &QToolButton::clicked, this, [this] { runHandler([this] { openClientCard(); }); });
    connect(spbt_ExchangeInfo, &QToolButton::clicked, this, [this] { spbt_ExchangeInfoClick(); });
    connect(de_OpDate, &ui::DateEdit::changed, this, [this] { de_OpDateChange(); });
    // clicked is emitted for the user's click and not for setChecked, so showState can set the box
    // without coming back here.
    connect(chBx_IncldCurDay, &QCheckBox::clicked, this, [this] { chBx_IncldCurDayClick(); });
    // Unlike clicked, this signal also fires when code moves the index, so cb_OpVidChange relies
    // on updating_ to tell the two apart.
    connect(cb_OpVid, &QComboBox::currentIndexChanged, this, [this] { cb_OpVidChange(); });
    connect(SumEdit, &ui::CurrencyEdit::valueChanged, this, [this] { SumEditChange(); });
    // textEdited is not emitted by setText, so the note needs no updating_ check. It goes straight
    // to the logic without a redraw, as no other control is refreshed for it.
    connect(NoteMemo, &QLineEdit::textEdited, this, [this](const QString& text) { logic_->setNote(text); });
}

// ---- opening --------------------------------------------------------------------------------------

void TAddPenaltyOpForm::prepare(int contractId, int opId, core::DateTime date,
                                KassRegister::FiscalRegister* fiscalRegister) {
    // Held through the whole filling: the change handlers and showState return at once, and
    // onServicesChanged leaves the totals alone.
    updating_ = true;
    // Comes first because everything below reads the opened operation, and the contract is
    // dereferenced without a null check.
    logic_->open(contractId, opId, date, fiscalRegister);
    if (logic_->isNew()) {
        setWindowTitle(OperationPayment::texts("IDS_0"));
        reportList->enableRememberChecks();
    } else {
        setWindowTitle(OperationPayment::texts("IDS_12"));
        AddBtn->setText(OperationPayment::texts("IDS_7"));
    }
    Contract& contract = *logic_->contract();
    NumEdit->setText(logic_->contractNumber());
    // An imported contract is shown for viewing: the imported client's pair replaces the own one,
    // the operation box is disabled and the Add button is hidden, leaving Cancel under another
    // caption. The title set here replaces the one chosen above.
    if (logic_->isImport()) {
        edClient->hide();
        bt_Client->hide();
        edClientImported->show();
        bt_ClientImported->show();
        edClientImported->setText(logic_->clientName());
        setWindowTitle(OperationPayment::texts("IDS_8"));
        de_OpDate->setReadOnly(true);
        NoteMemo->setReadOnly(true);
        grBx_Op->setEnabled(false);
        AddBtn->hide();
        CancelBtn->setText(OperationPayment::texts("IDS_9"));
    } else {
        edClient->setText(logic_->clientName());
    }
    AgentEdit->setText(logic_->agentName());

    // The rate window exists just for contracts with this flag set to 1. For the others
    // exchangeInfo stays null, which is why the methods using it test it first.
    if (contract.getDepositInt(Contract::dIS_USD_EXCHANGE) == 1) {
        spbt_ExchangeInfo->show();
        exchangeInfo = new TFExchangeInfo(this, nullptr, logic_->opDate(), contractId);
        const os::IniFile ini(utl::SettingsFile::userIniFileName());
        exchangeInfo->setFixed(ini.readBool(kExchangeSection, QStringLiteral("TFExchangeInfoFixed"), false));
        // A fixed window returns to its stored place, or by default to the form's right side,
        // level with the operation box. A window that is not fixed is placed by formShow and then
        // follows the form.
        if (exchangeInfo->isFixed()) {
            exchangeInfo->move(
                ini.readInt(kExchangeSection, QStringLiteral("TFExchangeInfoLeft"), x() + width()),
                ini.readInt(kExchangeSection, QStringLiteral("TFExchangeInfoTop"),
                            grBx_Op->mapToGlobal(QPoint(0, 0)).y()));
        }
    }
    // Done while updating_ is set, since removing the current item emits currentIndexChanged and
    // would send a kind to the logic that the user did not choose.
    if (!logic_->canIncrease()) cb_OpVid->removeItem(TolvLogic::okINCREASE);
    // Must precede showState, which reads the edit right of a stored operation from the Add
    // button's enabled state.
    if (!logic_->isNew()) applyEditRights();
    // Cleared before the last two calls: showState does nothing while the flag is set, and the
    // dialog would open with its amounts unfilled.
    updating_ = false;
    onServicesReplaced();
    showState();
}

void TAddPenaltyOpForm::formShow() {
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    if (exchangeInfo) {
        const os::IniFile ini(utl::SettingsFile::userIniFileName());
        const bool visible = ini.readBool(kExchangeSection, QStringLiteral("TFExchangeInfoVisible"), false);
        // A fixed window already got its position in prepare.
        if (!exchangeInfo->isFixed()) placeExchangeInfo();
        exchangeInfo->setVisible(visible);
        // The button is checkable and mirrors the window, so its state is restored together with
        // it.
        spbt_ExchangeInfo->setChecked(visible);
    }
    // A disabled field cannot take the focus, as with an imported contract or an operation that
    // may not be edited.
    if (SumEdit->isEnabled() && grBx_Op->isEnabled()) SumEdit->setFocus();
}

void TAddPenaltyOpForm::formClose() {
    // A receipt printed for a payment that was never stored must not pass unnoticed.
    ui::runGuarded([this] { logic_->leave(); });
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    // The position is written in both modes, but prepare reads it back only when the fixed flag
    // was stored as true.
    if (exchangeInfo) {
        const os::IniFile ini(utl::SettingsFile::userIniFileName());
        ini.writeBool(kExchangeSection, QStringLiteral("TFExchangeInfoVisible"), exchangeInfo->isVisible());
        ini.writeBool(kExchangeSection, QStringLiteral("TFExchangeInfoFixed"), exchangeInfo->isFixed());
        ini.writeInt(kExchangeSection, QStringLiteral("TFExchangeInfoLeft"), exchangeInfo->x());
        ini.writeInt(kExchangeSection, QStringLiteral("TFExchangeInfoTop"), exchangeInfo->y());
        // Hidden last: done earlier, isVisible above would store false and the window would not
        // reopen next time.
        exchangeInfo->hide();
    }
}

void TAddPenaltyOpForm::moveEvent(QMoveEvent* event) {
    ui::Form::moveEvent(event);
    // Keeps a window that is not fixed attached to the form as it is dragged. The null test also
    // covers moves that arrive before prepare or for contracts without the rate window.
    if (exchangeInfo && !exchangeInfo->isFixed()) placeExchangeInfo();
}

void TAddPenaltyOpForm::placeExchangeInfo() {
    // QRect::right is the last pixel inside the frame, hence the 1: a frame at x 100 and 440 wide
    // has its right at 539, and the window starts at 540, touching without overlap.
    exchangeInfo->move(frameGeometry().right() + 1, grBx_Op->mapToGlobal(QPoint(0, 0)).y());
}

void TAddPenaltyOpForm::spbt_ExchangeInfoClick() {
    if (!exchangeInfo) return;
    exchangeInfo->setVisible(!exchangeInfo->isVisible());
    // The click has already toggled the checkable button by itself. Setting it from the real
    // visibility brings the two back together if the window was hidden by other means.
    spbt_ExchangeInfo->setChecked(exchangeInfo->isVisible());
}

void TAddPenaltyOpForm::openClientCard() {
    // The card works on the logic's own contract object, and runHandler redraws the form after it
    // closes.
    TFClientInfo card(this, *logic_->contract());
    card.showModal();
}

// ---- the controls ---------------------------------------------------------------------------------

void TAddPenaltyOpForm::runHandler(const std::function<void()>& handler) {
    // Wraps the work of a control: run it, pass any exception on as an exception_ptr, then redraw.
    // The pointer lets the receiver rethrow the original type, which catching a base class by
    // value would lose.
    try {
        handler();
    } catch (...) {
        // The application's handler closes a register that does not answer; the error keeps its type.
        const std::exception_ptr error = std::current_exception();
        if (exceptionHandler) {
            exceptionHandler(error);
        } else {
            ui::runGuarded([&error] { std::rethrow_exception(error); });
        }
    }
    // Reached after a handled failure as well as after success, so a value the logic refused is
    // replaced in its control by the one the logic holds.
    showState();
}

void TAddPenaltyOpForm::de_OpDateChange() {
    if (updating_) return;
    runHandler([this] {
        logic_->setDate(de_OpDate->date());
        // The rate window takes its date from the logic rather than from the field, so it shows
        // the date the operation really has after setDate.
        if (exchangeInfo && exchangeInfo->isVisible()) {
            exchangeInfo->setDate(logic_->opDate());
            exchangeInfo->refresh();
        }
    });
}

void TAddPenaltyOpForm::chBx_IncldCurDayClick() {
    if (updating_) return;
    runHandler([this] { logic_->setIncludeCurDay(chBx_IncldCurDay->isChecked()); });
}

void TAddPenaltyOpForm::cb_OpVidChange() {
    if (updating_) return;
    // The list index is turned into a kind by operationKindAt, the reverse of showState setting
    // the index from the kind.
    runHandler([this] { logic_->setKind(TolvLogic::operationKindAt(cb_OpVid->currentIndex())); });
}

void TAddPenaltyOpForm::SumEditChange() {
    if (updating_) return;
    runHandler([this] { logic_->setSum(SumEdit->value()); });
}

void TAddPenaltyOpForm::showState() {
    // Returns before an operation is open and during the form's own filling, including a nested
    // call from a control being set below.
    if (updating_ || !logic_->contract()) return;
    updating_ = true;
    const OperationPayment& l = *logic_;
    // prepare may have shortened the list; a kind past its end leaves the current choice alone
    // instead of clearing it.
    if (l.kind() < cb_OpVid->count()) cb_OpVid->setCurrentIndex(l.kind());
    // A closing whose credit covers the debt takes nothing in: the field shows nought, and what goes back
    // shows in the total to pay out.
    const qint64 shown = std::max<qint64>(l.sum(), 0);
    // The logic counts in hundredths and the field in whole units: 125050 becomes 1250.50, and a
    // sum of -3000 is shown as 0. Comparing in hundredths avoids both rounding differences and
    // rewriting the field under the user's cursor when nothing changed.
    if (SumEdit->hundredths() != shown) SumEdit->setValue(static_cast<double>(shown) / 100.0);
    // For a stored operation the Add button's state, set by applyEditRights, serves as the edit
    // right. A new one has no such limit unless it belongs to an imported contract.
    const bool editable = l.isNew() ? !l.isImport() : AddBtn->isEnabled();
    SumEdit->setEnabled(l.sumEnabled() && editable && !l.moneyFixed());
    if (l.moneyFixed()) {
        // The receipt is printed: OK only stores what it printed.
        de_OpDate->setReadOnly(true);
        cb_OpVid->setEnabled(false);
        chBx_IncldCurDay->setEnabled(false);
        grbox_AddServices->setEnabled(false);
    }
    // Compared by day, so a time part in the field does not cause a rewrite.
    if (de_OpDate->date().datePart() != l.opDate()) de_OpDate->setDate(l.opDate());
    chBx_IncldCurDay->setChecked(l.includeCurDay());
    // Hidden for an increase, as the flag concerns paying off interest.
    chBx_IncldCurDay->setVisible(l.kind() != TolvLogic::okINCREASE);
    const TolvLogic::DebtLabels labels = l.labels();
    BaseDebtLab->setText(labels.base);
    rxL_StorageSum->setText(labels.storage);
    PercDebtLab->setText(labels.perc);
    PenaltyDebtLab->setText(labels.penalty);
    l_Total->setText(labels.total);
    // A sum past the debt: the figure in red, the reason in its hint (the save says it too).
    ui::setTextLook(l_Total, labels.overpaid ? ui::TextLook::Red : ui::TextLook::Normal);
    l_Total->setToolTip(labels.overpayment);
    l_CreditForManager->setText(labels.creditNotice);
    // isHidden tells what was asked of the label itself, while isVisible would be false for any
    // label before the dialog is shown, as on the first call from prepare. Hidden with an empty
    // notice, or shown with text, needs no work; the dialog is resized only when the two disagree.
    if (l_CreditForManager->isHidden() != labels.creditNotice.isEmpty()) {
        l_CreditForManager->setVisible(!labels.creditNotice.isEmpty());
        growToFit();
    }
    if (NoteMemo->text() != l.note()) NoteMemo->setText(l.note());
    l_AllSum->setText(l.operationTotalCaption());
    l_AllSumVal->setText(l.operationTotalValue());
    // Done on a change of kind alone; otherwise each typed digit of the sum would take events out
    // of the print list and put them in again.
    if (l.documentKind() != shownDocumentKind_) setDocumentEvents(l.documentKind());
    updating_ = false;
}

void TAddPenaltyOpForm::setDocumentEvents(TolvLogic::OperationKind kind) {
    // Remembered first, so the next showState sees this kind as already listed.
    shownDocumentKind_ = kind;
    const OperationPayment::DocumentEvents events = logic_->documentEvents(kind);
    for (const QString& code : events.removed) reportList->removeEvent(code);
    for (const QString& code : events.added) reportList->addEvent(systemEvent(code));
}

void TAddPenaltyOpForm::onServicesReplaced() {
    // The first call creates the frame and later ones hand it the new list. The frame works on a
    // list that belongs to the logic, so a replaced list has to reach it here.
    if (!servicesFrame) {
        servicesFrame =
            new TFr_AddServicesList(this, logic_->transaction(), grbox_AddServices, logic_->services());
        grbox_AddServices->layout()->addWidget(servicesFrame);
    } else {
        servicesFrame->setServices(logic_->services());
    }
}

void TAddPenaltyOpForm::onServicesChanged() {
    // The suffix tells the dialog's own service order events apart from the system events with the
    // same codes, which are listed without one. Removal and printDocuments must use the same
    // suffix to find them.
    const QString suffix = OperationPayment::texts("IDS_1");
    if (logic_->hasServiceReceipts()) {
        reportList->addEvent(servicesReceipt_.get(), suffix, suffix);
    } else {
        reportList->removeEvent(QStringLiteral("CB_WRECEIPT"), suffix);
    }
    if (logic_->hasServiceExpenses()) {
        reportList->addEvent(servicesExpense_.get(), suffix, suffix);
    } else {
        reportList->removeEvent(QStringLiteral("CB_WEXPENSE"), suffix);
    }
    // During a fill the totals are left to showState, which writes both from the logic.
    if (!updating_) {
        l_AllSum->setText(logic_->operationTotalCaption());
        l_AllSumVal->setText(logic_->operationTotalValue());
    }
}

void TAddPenaltyOpForm::applyEditRights() {
    const bool can = logic_->canEdit();
    // This is more than a look: showState later reads it as the right to edit the sum of a stored
    // operation.
    AddBtn->setEnabled(can);
    de_OpDate->setReadOnly(!can);
    SumEdit->setEnabled(can && logic_->sumEnabled());
    grbox_AddServices->setEnabled(can);
    chBx_IncldCurDay->setEnabled(can);
    cb_OpVid->setEnabled(can);
    // Once a forced edit is in force the button is left as it is.
    if (!logic_->forcedEdit()) bt_ForceEdit->setVisible(logic_->offersForcedEdit());
}

void TAddPenaltyOpForm::bt_ForceEditClick() {
    // A refused confirmation changes nothing. After an accepted one the rights are read from the
    // logic again, and the redraw in runHandler then settles the sum field.
    if (logic_->confirmForcedEdit()) applyEditRights();
}

// ---- save -----------------------------------------------------------------------------------------

void TAddPenaltyOpForm::AddBtnClick() {
    runHandler([this] {
        OperationPayment::SaveResult result = OperationPayment::SaveResult::NotWritten;
        // Stands outside the try below: an exception from it goes directly to runHandler, before
        // save has been called.
        de_OpDate->requireValid();
        try {
            result = logic_->save();
        } catch (const OperationFieldError& e) {
            // Indexed by the error's field number: 0 the contract number, 1 the date, 2 the
            // client, 3 the sum. The order has to match OperationFieldError, and the client entry
            // picks whichever of the two fields is visible.
            QWidget* fields[] = {NumEdit, de_OpDate, logic_->isImport() ? edClientImported : edClient,
                                 SumEdit};
            fields[e.field()]->setFocus();
            // Rethrown after the focus is moved, so that runHandler still reports the reason.
            throw;
        }
        // Without a save the dialog stays open, as no modal result is set, and nothing is printed.
        if (result != OperationPayment::SaveResult::Saved) return;
        // The payment is committed: a failing document neither undoes nor hides it.
        try {
            // Parameters are filled before printing, because the order ids can be looked up only
            // now that the operation has its id.
            printDocuments(logic_->savedOpId(),
                           logic_->contract()->getContractValue(Contract::cCONTRACT_ID).toInt());
            reportList->printChecked();
        } catch (const std::exception& e) {
            ui::showFailure(OperationPayment::texts("IDS_11"), e);
        }
        // Guarded separately, so an error in the order dialog is reported but the form still
        // closes with Ok for the payment already stored.
        ui::runGuarded([this] { offerMoneyBackOrder(); });
        setModalResult(ui::ModalResult::Ok);
    });
}

// The closing takes nothing in for a credit larger than the debt: the excess leaves the drawer only by an
// expense order the manager makes and saves, as a sale's money back does.
void TAddPenaltyOpForm::offerMoneyBackOrder() {
    const OperationPayment& l = *logic_;
    // In hundredths, like the sum: 12550 is asked about as 125.50. Zero or less means there is
    // nothing to pay out.
    const qint64 back = l.moneyBack();
    // Offered once, by the closing that counts the credit: a stored closing opened again pays nothing more.
    if (!l.isSaved() || !l.isNew() || back <= 0) return;
    if (!ui::askYesNo(OperationPayment::texts("payMoneyBack")
                          .arg(QString::number(back / 100.0, 'f', 2), utl::Valuta::getValutaName())))
        return;
    TolvMain::callDialog(TolvMain::contractDialogs().scNewExpenseWarrant, windowTitle(),
                         ui::Translations::language(), l.moneyBackOrder());
}

void TAddPenaltyOpForm::printDocuments(int opId, int contractId) {
    TolvReports::DocumentIds ids{.contractId = contractId, .operationId = opId};
    // These documents need just the contract and the operation. Codes not in the list are skipped,
    // so each kind of operation fills its own.
    for (const char* code : {"OP_PAY", "OP_INC", "CNTR_CLOSE_GOLD", "CNTR_CLOSE"}) {
        if (reportList->containsEvent(QString::fromLatin1(code))) {
            TolvReports::fillEventParams(systemEvent(QString::fromLatin1(code)), ids);
        }
    }
    const QString suffix = OperationPayment::texts("IDS_1");
    // Each row ties an event to a stored order: key and suffix find the event in the print list,
    // code finds the order made by this operation. The first two rows are the system events for
    // the deposit, the last two the dialog's own for services.
    const struct {
        const char* key;
        QString suffix;
        const char* code;
        ReportSys::ReportEvnt* event;
    } orders[] = {
        {"CB_WRECEIPT", QString(), "RECEIPT_DEPOSIT", systemEvent(QStringLiteral("CB_WRECEIPT"))},
        {"CB_WEXPENSE", QString(), "EXPENSE_DEPOSIT", systemEvent(QStringLiteral("CB_WEXPENSE"))},
        {"CB_WRECEIPT", suffix, "RECEIPT_SERVICE", servicesReceipt_.get()},
        {"CB_WEXPENSE", suffix, "EXPENSE_SERVICE", servicesExpense_.get()},
    };
    for (const auto& o : orders) {
        if (!reportList->containsEvent(QString::fromLatin1(o.key), o.suffix)) continue;
        const int orderId = OperationPayment::automaticOrderId(opId, QString::fromLatin1(o.code));
        // -1 means the operation made no order under this code, so its event gets no parameters
        // here.
        if (orderId == -1) continue;
        TolvReports::fillEventParams(o.event,
                                     TolvReports::DocumentIds{.contractId = -1,
                                                              .operationId = opId,
                                                              .warrantId = orderId,
                                                              .warrantCode = QString::fromLatin1(o.code)});
    }
}

void TAddPenaltyOpForm::CancelBtnClick() {
    // Ends whatever the open transaction holds before the dialog closes. A failing rollback is
    // caught by the guard, so the user can still leave the dialog.
    if (logic_->transaction() && logic_->transaction()->inTransaction()) {
        ui::runGuarded([this] { logic_->transaction()->rollback(); });
    }
    setModalResult(ui::ModalResult::Cancel);
}
