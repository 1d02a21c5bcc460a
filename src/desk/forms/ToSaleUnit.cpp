/*
 * Puts a pledged contract on sale through a modal dialog. The constructor creates the logic,
 * builds the controls, loads the contract and connects the signals last. From then on a change by
 * the user goes from the control through runHandler into the logic, and showState draws the
 * controls back from it, so the logic holds the state and the widgets mirror it. The updating_
 * flag breaks the loop between these two directions. Saving comes before printing, and
 * setVersionConfig has to be called before a dialog is constructed.
 */
#include "ToSaleUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PenaltyInfoFrameUnit.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_Valuta.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Looks.h"
#include "u_TolvReportSystem.h"
#include "u_VersionConfig.h"

using TolvLogic::ToSale;
using TolvLogic::ToSaleFieldError;

namespace {

// Borrowed, not owned: nothing here deletes it. It stays null until setVersionConfig is called.
TolvLogic::TVersionConfig* versionConfig = nullptr;

// The same code picks the documents offered in FormCreate and the event whose parameters
// printDocuments fills. The two must agree, or the ticked documents would print without this
// contract's id.
const QString kEvent = QStringLiteral("CNTR_FORSALE");

// Raises an exception at the top of the constructor, before a control is built, instead of letting
// a null pointer be dereferenced there.
TolvLogic::TVersionConfig& config() {
    if (!versionConfig) throw core::Exception(QStringLiteral("TToSaleForm: the shared lists are not set"));
    return *versionConfig;
}

}  // namespace

void TToSaleForm::setVersionConfig(TolvLogic::TVersionConfig* config) {
    versionConfig = config;
}

// The form lives on the stack, so its logic and controls are gone when this returns. Closing the
// dialog with any result but Ok gives 0.
int TToSaleForm::scExecute(QWidget* owner, core::DateTime date, int contractId) {
    TToSaleForm form(owner, date, contractId);
    return form.showModal() == ui::ModalResult::Ok ? 1 : 0;
}

TToSaleForm::TToSaleForm(QWidget* owner, core::DateTime date, int contractId)
    : ui::Form(
          QStringLiteral("ToSaleForm"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // The logic has to exist before FormCreate opens the contract in it. wire() comes last, so
    // filling the controls for the first time triggers no handler.
    logic_ = std::make_unique<ToSale>(config().getDatabase(), config().getContracts());
    buildLayout();
    applyLanguage();
    // The height is taken after applyLanguage, because the texts of the chosen language decide how
    // much room the controls ask for.
    resize(400, sizeHint().height());
    FormCreate(date, contractId);
    wire();
}

TToSaleForm::~TToSaleForm() {
    // The list is a child widget, which Qt deletes only in the base class destructor, so it is
    // still alive here.
    reportList->clear();
}

// ---- layout ---------------------------------------------------------------------------------------

void TToSaleForm::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Выставить на реализацию"),
                  QStringLiteral("Виставити на реалізацію"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    NumEdit = build.make<QLineEdit>("NumEdit");
    NumEdit->setReadOnly(true);
    ui::setReadOnlyLook(NumEdit, true);
    AgentEdit = build.make<QLineEdit>("AgentEdit");
    AgentEdit->setReadOnly(true);
    ui::setReadOnlyLook(AgentEdit, true);
    l_BaseDebt = newAmountLabel(this, "l_BaseDebt", 140);
    l_StorageDebt = newAmountLabel(this, "l_StorageDebt", 140);
    l_PercDebt = newAmountLabel(this, "l_PercDebt", 140);
    l_PenaltyDebt = newAmountLabel(this, "l_PenaltyDebt", 140);
    l_TotalDebt = newAmountLabel(this, "l_TotalDebt", 140);
    l_Income = newAmountLabel(this, "l_Income", 140);
    SumEdit = build.make<ui::CurrencyEdit>("SumEdit");
    // The price has no sign: a typed minus is refused where the user sees it, a set one is dropped.
    SumEdit->setRange(-ui::CurrencyEdit::kMaxMoney, ui::CurrencyEdit::kMaxMoney);
    SumEdit->setTypedMinusRefused(true);
    utl::Valuta::applyMoneyFormat(SumEdit, QString());
    PriceEdit = build.make<ui::CurrencyEdit>("PriceEdit");
    PriceEdit->setRange(-ui::CurrencyEdit::kMaxMoney, ui::CurrencyEdit::kMaxMoney);
    PriceEdit->setReadOnly(true);
    PriceEdit->setFocusPolicy(Qt::NoFocus);
    ui::setReadOnlyLook(PriceEdit, true);
    utl::Valuta::applyMoneyFormat(PriceEdit, QString());
    de_Date = build.make<ui::DateEdit>("de_Date");
    // The date the pledge goes on sale at is never left empty.
    de_Date->setNeverEmpty(true);
    // The row number that comes back is where the check box goes, below the labelled rows and
    // across both columns.
    const int row = build.rows(
        grid, {{NumEdit, QStringLiteral("Договор №"), QStringLiteral("Договір №")},
               {AgentEdit, QStringLiteral("Агент"), QStringLiteral("Агент")},
               {l_BaseDebt, QStringLiteral("Долг по осн сумме"), QStringLiteral("Борг за осн. сумою")},
               {l_StorageDebt, QStringLiteral("Долг по хранению"), QStringLiteral("Борг за зберігання")},
               {l_PercDebt, QStringLiteral("Долг по процентам"), QStringLiteral("Борг за відсотками")},
               {l_PenaltyDebt, QStringLiteral("Долг по пене"), QStringLiteral("Борг за пенею")},
               {l_TotalDebt, QStringLiteral("Итого долг"), QStringLiteral("Разом борг")},
               {l_Income, QStringLiteral("Доход"), QStringLiteral("Дохід")},
               {SumEdit, QStringLiteral("Цена реализации"), QStringLiteral("Ціна реалізації")},
               {PriceEdit, QStringLiteral("Оценочная стоимость"), QStringLiteral("Оціночна вартість")},
               {de_Date, QStringLiteral("Дата"), QStringLiteral("Дата")}});
    cb_inclDate = build.checkBox("cb_inclDate", QStringLiteral("Учитывать текущий день в начислениях"),
                                 QStringLiteral("Враховувати поточний день у нарахуваннях"));
    grid->addWidget(cb_inclDate, row, 0, 1, 2);

    // Created ahead of the foot, which takes the finished list and places it in the print group.
    reportList = new ReportSys::TFrKVReportList(this, false);
    const ui::FormBuilder::Foot foot = build.foot(layout, {.note = "NoteMemo",
                                                           .print = "gbox_Reports",
                                                           .printList = reportList,
                                                           .ok = "AddBtn",
                                                           .okRu = QStringLiteral("Добавить"),
                                                           .okUk = QStringLiteral("Додати"),
                                                           .cancel = "CancelBtn"});
    NoteMemo = foot.note;
    gbox_Reports = foot.print;
    AddBtn = foot.ok;
    CancelBtn = foot.cancel;
}

void TToSaleForm::wire() {
    onSave(AddBtn, [this] { AddBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(SumEdit, &ui::CurrencyEdit::valueChanged, this, [this] { SumEditChange(); });
    connect(de_Date, &ui::DateEdit::changed, this, [this] { DateEditChange(); });
    connect(cb_inclDate, &QCheckBox::clicked, this, [this] { cb_inclDateClick(); });
    connect(NoteMemo, &QPlainTextEdit::textChanged, this, [this] {
        // The note goes straight to the logic without runHandler. showState never writes the note,
        // so the cursor stays where the user is typing.
        if (!updating_) logic_->setNote(NoteMemo->toPlainText());
    });
}

// ---- opening --------------------------------------------------------------------------------------

void TToSaleForm::FormCreate(core::DateTime date, int contractId) {
    // Blocks showState and the handlers while the fields are only partly filled.
    updating_ = true;
    // Must come before the reads below, which all take their values from the opened contract.
    logic_->open(contractId, date);
    const ToSale& l = *logic_;
    AgentEdit->setText(l.agentLogin());
    de_Date->setReadOnly(!l.canChangeDate());
    ui::setReadOnlyLook(de_Date, !l.canChangeDate());
    reportList->addEvent(ReportSys::ReportSystem::instance().getEventByCode(kEvent));
    NumEdit->setText(l.contractNumber());
    PriceEdit->setHundredths(l.valuation());
    // The ticks are remembered between runs only for a pledge put on sale anew.
    if (!l.isEdit()) reportList->enableRememberChecks();
    NoteMemo->setPlainText(l.note());
    // Cleared before showState, which returns at once while the flag is set and would leave the
    // debts blank.
    updating_ = false;
    showState();
}

void TToSaleForm::formShow() {
    SumEdit->setFocus();
}

// ---- the controls ---------------------------------------------------------------------------------

void TToSaleForm::runHandler(const std::function<void()>& handler) {
    // The redraw follows the handler, so the controls end up showing what the logic holds, even
    // where that differs from what was typed.
    ui::runGuarded(handler);
    showState();
}

void TToSaleForm::SumEditChange() {
    // showState may set the price itself, and this keeps that change from coming back here as user
    // input.
    if (updating_) return;
    runHandler([this] { logic_->setPrice(SumEdit->value()); });
}

void TToSaleForm::DateEditChange() {
    // An emptied or half-typed date keeps the last one until the field takes it back.
    if (updating_ || de_Date->date().isZero()) return;
    runHandler([this] { logic_->setDate(de_Date->date()); });
}

void TToSaleForm::cb_inclDateClick() {
    if (updating_) return;
    runHandler([this] { logic_->setIncludeCurDay(cb_inclDate->isChecked()); });
}

void TToSaleForm::showState() {
    // Also stops a nested call: setting a control below can emit a signal whose handler would end
    // here again.
    if (updating_) return;
    updating_ = true;
    const ToSale& l = *logic_;
    // Both sides are in hundredths, so 1250 stands for 12.50. An equal value is not written again,
    // which leaves the field alone while the user types in it.
    if (SumEdit->hundredths() != l.price()) SumEdit->setHundredths(l.price());
    // A date that is zero, meaning emptied or half typed, is left alone so that typing can go on.
    // The next line refills an empty field once the focus has left it.
    if (de_Date->date() != l.date() && !de_Date->date().isZero()) de_Date->setDate(l.date());
    if (de_Date->isEmpty() && !de_Date->hasFocus()) de_Date->setDate(l.date());
    cb_inclDate->setChecked(l.includeCurDay());
    const TolvLogic::ToSaleLabels labels = l.labels();
    l_BaseDebt->setText(labels.base);
    l_StorageDebt->setText(labels.storage);
    l_PercDebt->setText(labels.perc);
    l_PenaltyDebt->setText(labels.penalty);
    l_TotalDebt->setText(labels.total);
    l_Income->setText(labels.income);
    updating_ = false;
}

// ---- store ----------------------------------------------------------------------------------------

void TToSaleForm::AddBtnClick() {
    runHandler([this] {
        de_Date->requireValid();
        // DateEditChange skips unfinished dates, so the field and the logic can still differ here.
        // The logic gets the field's date before it saves.
        if (de_Date->date() != logic_->date()) logic_->setDate(de_Date->date());
        try {
            logic_->save();
        } catch (const ToSaleFieldError& e) {
            // The order is the meaning of e.field(): 0 focuses the number, 1 the price, 2 the
            // date. A new error field needs its control at the matching place.
            QWidget* fields[] = {NumEdit, SumEdit, de_Date};
            fields[e.field()]->setFocus();
            // Passing the error on skips the printing and the Ok result below, so the dialog stays
            // open on the field at fault.
            throw;
        }
        // The pledge is on sale: a failing document neither undoes nor hides it.
        try {
            printDocuments();
        } catch (const std::exception& e) {
            ui::showFailure(ToSale::texts("IDS_0") + QStringLiteral(": "), e);
        }
        // Reached even when printing raised a std::exception, so scExecute still returns 1 for a
        // stored sale.
        setModalResult(ui::ModalResult::Ok);
    });
}

void TToSaleForm::printDocuments() {
    // The parameters are filled only now, after the save, and must be set before printChecked runs
    // the ticked documents.
    TolvReports::fillEventParams(ReportSys::ReportSystem::instance().getEventByCode(kEvent),
                                 TolvReports::DocumentIds{.contractId = logic_->contractId()});
    reportList->printChecked();
}

void TToSaleForm::CancelBtnClick() {
    setModalResult(ui::ModalResult::Cancel);
}
