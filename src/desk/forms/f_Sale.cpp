/*
 * Runs the modal dialog that records the sale of a contract's pledge or shows a stored one. The
 * controls hold no business state: user actions go through handle() into the Sale logic object,
 * and showState() then writes the logic's values and permissions back to the controls. The
 * updating_ flag, shared by those two and the opening code, keeps programmatic writes from coming
 * back as user input. Construction has a fixed order: logic, layout, language, loading, then
 * wiring. Pressing OK saves first, then prints the checked documents, and then offers an expense
 * order for money due back to the client.
 */
#include "f_Sale.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PenaltyInfoFrameUnit.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_Valuta.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Translations.h"
#include "u_ContractDialogs.h"
#include "u_OperationPayment.h"
#include "u_ToSale.h"
#include "u_TolvReportSystem.h"
#include "u_VersionConfig.h"

using TolvLogic::Sale;
using TolvLogic::SaleFieldError;

namespace {

// Borrowed pointer, not owned here: the object must outlive the dialogs that use it. It is null
// until setVersionConfig() is called, which has to happen before a TFSale is constructed.
TolvLogic::TVersionConfig* versionConfig = nullptr;

// The same code picks the event shown in the report list and the event filled in printDocuments(),
// so both places must go on using this constant.
const QString kEvent = QStringLiteral("CNTR_SALE");

// Turns a missing setup into an exception raised at the start of the TFSale constructor, in place
// of a null dereference.
TolvLogic::TVersionConfig& config() {
    if (!versionConfig) throw core::Exception(QStringLiteral("TFSale: the shared lists are not set"));
    return *versionConfig;
}

// "1 234.56": thousands grouped, two decimals.
QString money(qint64 hundredths) {
    // Figures arrive as whole hundredths and are divided only for display: 1050 gives 10.50.
    return core::formatFloat(QStringLiteral(",0.00"), static_cast<double>(hundredths) / 100.0);
}

// "<debt> (-<part>)": what was owed and what the sum covers of it; a charge paid ahead that the sale
// counts, in the operation dialog's words: "переплата 340.00 (зачтено 340.00)".
QString debtText(qint64 debt, qint64 part) {
    using TolvLogic::OperationPayment;
    // The signs of debt and part are tested separately. A debt of 50000 with a part of 30000 reads
    // "500.00 (-300.00)"; a negative amount is negated before formatting, because the word in
    // front of it already carries the direction.
    const QString owed = debt < 0 ? OperationPayment::texts("paidAhead") + u' ' + money(-debt) : money(debt);
    if (part < 0)
        return owed + QStringLiteral(" (") + OperationPayment::texts("credited") + u' ' + money(-part) + u')';
    return owed + QStringLiteral(" (-") + money(part) + u')';
}

// Hands back the label it was given, so creation and setup fit in one expression. Wrapping lets a
// long client name or item list grow downwards within the dialog's width.
QLabel* selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

void TFSale::setVersionConfig(TolvLogic::TVersionConfig* config) {
    versionConfig = config;
}

// Returns 1 after a committed sale and 2 otherwise. Viewing a stored sale also gives 2, even when
// its documents were printed, because b_OKClick() closes that mode with Cancel. An exception while
// opening passes through to the caller.
int TFSale::scExecute(QWidget* owner, int contractId, core::DateTime workDate,
                      KassRegister::FiscalRegister* fiscalRegister) {
    TFSale form(owner, contractId, workDate, fiscalRegister);
    return form.showModal() == ui::ModalResult::Ok ? 1 : 2;
}

// FormCreate() needs both the logic and the finished controls, and it replaces some captions set
// by the layout, so it follows applyLanguage(). wire() comes last, so that filling the controls
// does not reach the handlers.
TFSale::TFSale(QWidget* owner, int contractId, core::DateTime workDate,
               KassRegister::FiscalRegister* fiscalRegister)
    : ui::Form(
          QStringLiteral("FSale"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    logic_ = std::make_unique<Sale>(config().getDatabase(), config().getContracts());
    buildLayout();
    applyLanguage();
    resize(440, sizeHint().height());
    FormCreate(contractId, workDate, fiscalRegister);
    wire();
}

// The report list is a child widget of the form, so it still exists in this body; it is emptied
// before the members and child widgets are destroyed.
TFSale::~TFSale() {
    reportList->clear();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFSale::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Реализация залога"),
                  QStringLiteral("Реалізація застави"));
    // These messages are looked up by key in FormCreate(), so a key changed here must be changed
    // there too.
    addMessage(QStringLiteral("view"), QStringLiteral("Реализация залога (просмотр)"),
               QStringLiteral("Реалізація застави (перегляд)"));
    addMessage(QStringLiteral("sell"), QStringLiteral("Реализовать"), QStringLiteral("Реалізувати"));
    addMessage(QStringLiteral("print"), QStringLiteral("Печать"), QStringLiteral("Друк"));
    addMessage(QStringLiteral("close"), QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    // offerMoneyBackOrder() fills %1 with the amount and %2 with the currency name; both languages
    // must keep both placeholders.
    addMessage(
        QStringLiteral("payMoneyBack"),
        QStringLiteral("Реализация сохранена. Клиенту нужно выплатить возврат излишка: %1 %2.\n\n"
                       "Оформить расходный кассовый ордер на эту сумму?"),
        QStringLiteral("Реалізацію збережено. Клієнту потрібно виплатити повернення надлишку: %1 %2.\n\n"
                       "Оформити видатковий касовий ордер на цю суму?"));
    auto* layout = new QVBoxLayout(this);

    auto* contract = build.groupBox("gb_Contract", QStringLiteral("Договор"), QStringLiteral("Договір"));
    const ui::FormBuilder inContract = build.in(contract);
    auto* contractGrid = new QGridLayout(contract);
    l_ContractNum = selectable(inContract.make<QLabel>("l_ContractNum"));
    l_Client = selectable(inContract.make<QLabel>("l_Client"));
    l_Items = selectable(inContract.make<QLabel>("l_Items"));
    l_ToSaleDate = selectable(inContract.make<QLabel>("l_ToSaleDate"));
    l_ToSalePrice = selectable(inContract.make<QLabel>("l_ToSalePrice"));
    l_Agent = selectable(inContract.make<QLabel>("l_Agent"));
    inContract.rows(contractGrid,
                    {{l_ContractNum, QStringLiteral("Договор №"), QStringLiteral("Договір №")},
                     {l_Client, QStringLiteral("Клиент"), QStringLiteral("Клієнт")},
                     {l_Items, QStringLiteral("Предметы залога"), QStringLiteral("Предмети застави")},
                     {l_ToSaleDate, QStringLiteral("Выставлен на реализацию"),
                      QStringLiteral("Виставлено на реалізацію")},
                     {l_ToSalePrice, QStringLiteral("Цена реализации"), QStringLiteral("Ціна реалізації")},
                     {l_Agent, QStringLiteral("Агент"), QStringLiteral("Агент")}});
    contractGrid->setColumnStretch(1, 1);
    layout->addWidget(contract);

    auto* input = new QGridLayout;
    // A typed date that is no date stays as typed and is named as such, never replaced by an earlier
    // one the keys passed through.
    de_Date = build.make<ui::DateEdit>("de_Date");
    ce_Sum = build.make<ui::CurrencyEdit>("ce_Sum");
    // The sum has no sign: a typed minus is refused where the user sees it.
    ce_Sum->setRange(-ui::CurrencyEdit::kMaxMoney, ui::CurrencyEdit::kMaxMoney);
    ce_Sum->setTypedMinusRefused(true);
    utl::Valuta::applyMoneyFormat(ce_Sum, QString());
    // The amount labels are output only: showState() rewrites them from the logic's figures after
    // each handled change.
    l_BaseDebt = newAmountLabel(this, "l_BaseDebt", 160);
    l_StorageDebt = newAmountLabel(this, "l_StorageDebt", 160);
    l_PercDebt = newAmountLabel(this, "l_PercDebt", 160);
    l_PenaltyDebt = newAmountLabel(this, "l_PenaltyDebt", 160);
    l_TotalDebt = newAmountLabel(this, "l_TotalDebt", 160);
    l_MoneyBack = newAmountLabel(this, "l_MoneyBack", 160);
    l_Profit = newAmountLabel(this, "l_Profit", 160);
    // The returned row number is where the grid continues; the two check boxes take that row and
    // the next, each across both columns.
    const int row = build.rows(
        input, {{de_Date, QStringLiteral("Дата реализации"), QStringLiteral("Дата реалізації")},
                {ce_Sum, QStringLiteral("Сумма реализации"), QStringLiteral("Сума реалізації")},
                {l_BaseDebt, QStringLiteral("Долг по осн сумме"), QStringLiteral("Борг за осн. сумою")},
                {l_StorageDebt, QStringLiteral("Долг по хранению"), QStringLiteral("Борг за зберігання")},
                {l_PercDebt, QStringLiteral("Долг по процентам"), QStringLiteral("Борг за відсотками")},
                {l_PenaltyDebt, QStringLiteral("Долг по пене"), QStringLiteral("Борг за пенею")},
                {l_TotalDebt, QStringLiteral("Итого долг"), QStringLiteral("Разом борг")},
                {l_MoneyBack, QStringLiteral("Возврат клиенту"), QStringLiteral("Повернення клієнту")},
                {l_Profit, QStringLiteral("Доход"), QStringLiteral("Дохід")}});
    cb_Warrant = build.checkBox("cb_Warrant", QStringLiteral("Сформировать кассовый ордер"),
                                QStringLiteral("Сформувати касовий ордер"));
    cb_MoneyBack = build.checkBox("cb_MoneyBack", QStringLiteral("Возврат излишка клиенту"),
                                  QStringLiteral("Повернення надлишку клієнту"));
    input->addWidget(cb_Warrant, row, 0, 1, 2);
    input->addWidget(cb_MoneyBack, row + 1, 0, 1, 2);
    layout->addLayout(input);

    // The list has to exist before the foot is built, because the foot receives it as a ready
    // widget to place.
    reportList = new ReportSys::TFrKVReportList(this, false);
    const ui::FormBuilder::Foot foot = build.foot(layout, {.note = "NoteMemo",
                                                           .print = "gb_Print",
                                                           .printList = reportList,
                                                           .ok = "b_OK",
                                                           .okRu = QStringLiteral("Реализовать"),
                                                           .okUk = QStringLiteral("Реалізувати"),
                                                           .cancel = "b_Cancel"});
    // The foot creates these widgets; the members only point at them, and FormCreate() and wire()
    // rely on them being set.
    NoteMemo = foot.note;
    gb_Print = foot.print;
    b_OK = foot.ok;
    b_Cancel = foot.cancel;
}

void TFSale::wire() {
    onSave(b_OK, [this] { b_OKClick(); });
    connect(b_Cancel, &QPushButton::clicked, this, [this] { b_CancelClick(); });
    connect(ce_Sum, &ui::CurrencyEdit::valueChanged, this,
            [this] { handle([this] { logic_->setSum(ce_Sum->value()); }); });
    connect(de_Date, &ui::DateEdit::changed, this, [this] {
        // An emptied or half-typed date keeps the last one until the field takes it back.
        if (de_Date->date().isZero()) return;
        handle([this] { logic_->setDate(de_Date->date()); });
    });
    // clicked is used for the check boxes because Qt does not emit it for setChecked(), so
    // showState() cannot trigger these handlers. atField() sits inside handle(), so it sees a
    // refusal first, moves the focus and passes the error on to be shown.
    connect(cb_MoneyBack, &QCheckBox::clicked, this, [this] {
        handle([this] { atField([this] { logic_->setMoneyBack(cb_MoneyBack->isChecked()); }); });
    });
    connect(cb_Warrant, &QCheckBox::clicked, this,
            [this] { handle([this] { logic_->setCreateWarrant(cb_Warrant->isChecked()); }); });
    // The note goes straight to the logic without handle(): no other control depends on it, and
    // showState() does not write the memo. It therefore has to test updating_ itself.
    connect(NoteMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) logic_->setNote(NoteMemo->toPlainText());
    });
}

// ---- opening --------------------------------------------------------------------------------------

void TFSale::FormCreate(int contractId, core::DateTime workDate,
                        KassRegister::FiscalRegister* fiscalRegister) {
    // If open() throws, the exception leaves the constructor and the dialog does not appear, so
    // the flag needs no reset on that path.
    updating_ = true;
    logic_->open(contractId, workDate, fiscalRegister);
    const Sale& l = *logic_;
    const bool view = l.mode() == Sale::Mode::View;
    if (view) setWindowTitle(message(QStringLiteral("view")));
    b_OK->setText(message(view ? QStringLiteral("print") : QStringLiteral("sell")));
    if (view) b_Cancel->setText(message(QStringLiteral("close")));
    l_ContractNum->setText(l.contractNumber());
    l_Client->setText(l.clientName());
    l_Items->setText(l.items());
    // Day number zero stands for no date and is shown as empty text.
    l_ToSaleDate->setText(l.toSaleDate().dayNumber() == 0 ? QString() : core::dateToStr(l.toSaleDate()));
    l_ToSalePrice->setText(money(l.toSalePrice()) + u' ' + utl::Valuta::getValutaName());
    l_Agent->setText(l.agentName());
    NoteMemo->setPlainText(l.note());
    NoteMemo->setReadOnly(view);
    ui::setReadOnlyLook(NoteMemo, view);
    reportList->addEvent(ReportSys::ReportSystem::instance().getEventByCode(kEvent));
    if (!view) reportList->enableRememberChecks();
    // The flag must be lowered first, since showState() returns at once while it is set.
    updating_ = false;
    showState();
}

void TFSale::formShow() {
    if (logic_->mode() == Sale::Mode::Record) ce_Sum->setFocus();
}

void TFSale::formClose() {
    // A receipt printed for a sale that was never committed must not pass unnoticed.
    ui::runGuarded([this] { logic_->leave(); });
}

// ---- the controls ---------------------------------------------------------------------------------

void TFSale::handle(const std::function<void()>& handler) {
    // Stops re-entry: when showState() sets the sum, the field's change signal lands here and is
    // dropped. For real input, showState() runs after a refusal as well, so the controls return to
    // what the logic holds.
    if (updating_) return;
    ui::runGuarded(handler);
    showState();
}

// Puts the focus on the field that a SaleFieldError names and rethrows, leaving the message to the
// surrounding handle(). Other exceptions pass through untouched.
void TFSale::atField(const std::function<void()>& action) {
    try {
        action();
    } catch (const SaleFieldError& e) {
        // The order must match the numbers field() returns: 0 is the sum, 1 is the date.
        QWidget* fields[] = {ce_Sum, de_Date};
        fields[e.field()]->setFocus();
        throw;
    }
}

void TFSale::showState() {
    if (updating_) return;
    updating_ = true;
    const Sale& l = *logic_;
    const bool editable = l.canEdit();
    // Written only when different, so the field being typed in is not reset with the value it
    // already holds.
    if (ce_Sum->hundredths() != l.sum()) ce_Sum->setHundredths(l.sum());
    ce_Sum->setReadOnly(!editable);
    ui::setReadOnlyLook(ce_Sum, !editable);
    // The date is written only if the logic has one, it differs from the field's, and the field is
    // not holding an impossible date that must stay as typed.
    if (l.date().dayNumber() != 0 && de_Date->date() != l.date() && !de_Date->holdsImpossibleDate())
        de_Date->setDate(l.date());
    // The date has its own permission, separate from the one that governs the sum and the check
    // boxes.
    de_Date->setReadOnly(!l.canChangeDate());
    ui::setReadOnlyLook(de_Date, !l.canChangeDate());
    cb_Warrant->setChecked(l.createWarrant());
    cb_Warrant->setEnabled(editable);
    cb_MoneyBack->setChecked(l.moneyBack());
    cb_MoneyBack->setEnabled(editable);
    const TolvLogic::SaleFigures& f = l.figures();
    l_BaseDebt->setText(debtText(f.debt.base, f.parts.base));
    l_StorageDebt->setText(debtText(f.debt.storage, f.parts.storage));
    l_PercDebt->setText(debtText(f.debt.perc, f.parts.perc));
    l_PenaltyDebt->setText(debtText(f.debt.penalty, f.parts.penalty));
    // Widening the first operand makes the whole addition 64-bit. Charges paid ahead lower the
    // total: a base of 100000 with storage of -34000 shows 660.00.
    l_TotalDebt->setText(debtText(qint64(f.debt.base) + f.debt.storage + f.debt.perc + f.debt.penalty,
                                  qint64(f.parts.base) + f.parts.storage + f.parts.perc + f.parts.penalty));
    l_MoneyBack->setText(money(f.moneyBack));
    l_Profit->setText(money(f.profit));
    updating_ = false;
}

// ---- store ----------------------------------------------------------------------------------------

void TFSale::b_OKClick() {
    if (logic_->mode() == Sale::Mode::View) {
        // The stored sale's documents once more; nothing is stored.
        ui::runGuarded([this] { printDocuments(); });
        setModalResult(ui::ModalResult::Cancel);
        return;
    }
    // Starts as NotWritten so that an exception inside handle(), which leaves it unassigned,
    // counts as not saved.
    Sale::SaveResult result = Sale::SaveResult::NotWritten;
    handle([this, &result] {
        // The change handler skips an empty date, so field and logic may disagree by now. The
        // field is checked and its date handed over before save() runs.
        if (logic_->canChangeDate()) {
            de_Date->requireValid();
            if (de_Date->date() != logic_->date()) logic_->setDate(de_Date->date());
        }
        atField([this, &result] { result = logic_->save(); });
    });
    // Refused, failed or a receipt refused: the dialog stays open with its input.
    if (result != Sale::SaveResult::Saved) return;
    // Sold: a failing document neither undoes nor hides it, and the caller reloads.
    try {
        printDocuments();
    } catch (const std::exception& e) {
        ui::showFailure(TolvLogic::ToSale::texts("IDS_0") + QStringLiteral(": "), e);
    }
    // Guarded, so that a failure here still reaches the Ok below: the sale is already stored and
    // the caller must learn of it.
    ui::runGuarded([this] { offerMoneyBackOrder(); });
    setModalResult(ui::ModalResult::Ok);
}

// Does nothing unless the sale is saved and the refund is above zero. With moneyBack at 12000 the
// question names 120.00; on yes, the expense order dialog opens with the order prepared by the
// logic. Its result is not used, as the sale stands either way.
void TFSale::offerMoneyBackOrder() {
    const Sale& l = *logic_;
    const qint64 back = l.figures().moneyBack;
    if (!l.isSaved() || back <= 0) return;
    // The sale order takes in the whole sum: what goes back leaves the drawer only by an expense order
    // the user makes and saves.
    if (!ui::askYesNo(message(QStringLiteral("payMoneyBack")).arg(money(back), utl::Valuta::getValutaName())))
        return;
    TolvMain::callDialog(TolvMain::contractDialogs().scNewExpenseWarrant, windowTitle(),
                         ui::Translations::language(), l.moneyBackOrder());
}

// The contract id is put into the event before printing, because the list prints from that event,
// found by the same code as in FormCreate(). Both the view mode and a fresh sale come through
// here.
void TFSale::printDocuments() {
    TolvReports::fillEventParams(ReportSys::ReportSystem::instance().getEventByCode(kEvent),
                                 TolvReports::DocumentIds{.contractId = logic_->contractId()});
    reportList->printChecked();
}

void TFSale::b_CancelClick() {
    setModalResult(ui::ModalResult::Cancel);
}
