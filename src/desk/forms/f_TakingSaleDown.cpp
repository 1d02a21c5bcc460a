/*
 * Takes a contract off sale through a modal dialog and prints the documents chosen for it. The
 * shared lists must be set before a dialog is built, since the logic gets its database from them.
 * Opening the contract gives the logic its transaction and its list of services, which the
 * services frame then edits; each change of the services adjusts the documents on offer. OK stores
 * through the logic and prints only after the store has succeeded, while every other way out ends
 * in a rollback or leaves the dialog open.
 */
#include "f_TakingSaleDown.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "fr_AddServices.h"
#include "kv_DbGridUtl.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/FormBuilder.h"
#include "u_ToSale.h"
#include "u_TolvReportSystem.h"
#include "u_VersionConfig.h"

using TolvLogic::TakingSaleDown;

namespace {

// Shared by all dialogs of this type and not owned here: whoever sets it must keep the lists alive
// as long as a dialog may be opened. Until it is set, config() throws and no dialog can be built.
TolvLogic::TVersionConfig* versionConfig = nullptr;

const QString kReceipt = QStringLiteral("CB_WRECEIPT");
const QString kExpense = QStringLiteral("CB_WEXPENSE");

TolvLogic::TVersionConfig& config() {
    if (!versionConfig)
        throw core::Exception(QStringLiteral("TFTakingSaleDown: the shared lists are not set"));
    return *versionConfig;
}

ReportSys::ReportEvnt* systemEvent(const QString& code) {
    return ReportSys::ReportSystem::instance().getEventByCode(code);
}

}  // namespace

void TFTakingSaleDown::setVersionConfig(TolvLogic::TVersionConfig* config) {
    versionConfig = config;
}

int TFTakingSaleDown::scExecute(int contractId, core::DateTime date,
                                KassRegister::FiscalRegister* fiscalRegister) {
    // Asked before the form exists, so a contract that is not on sale costs neither a window nor
    // an opened transaction.
    if (!TakingSaleDown::scIsOnSale(contractId)) return static_cast<int>(ui::ModalResult::Cancel);
    TFTakingSaleDown form(contractId, date, fiscalRegister);
    return static_cast<int>(form.showModal());
}

TFTakingSaleDown::TFTakingSaleDown(int contractId, core::DateTime date,
                                   KassRegister::FiscalRegister* fiscalRegister)
    : ui::Form(
          QStringLiteral("FTakingSaleDown"), nullptr,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // The order matters. The logic comes first because wire() hangs a callback on it, and wire()
    // runs before FormCreate so that the services announced at opening already reach
    // servicesChanged. An exception while the contract is opened leaves the constructor, and
    // nothing is shown.
    logic_ = std::make_unique<TakingSaleDown>(config().getDatabase());
    buildLayout();
    applyLanguage();
    // Sized after the language is applied, as the height depends on the texts the controls then
    // hold.
    resize(420, sizeHint().height());
    wire();
    FormCreate(contractId, date, fiscalRegister);
}

// Left to Qt, the child widgets would be destroyed by the base class after the members, and the
// frame would outlive the list of services it was given. That is why the frame is deleted by hand
// and the logic released last.
TFTakingSaleDown::~TFTakingSaleDown() {
    // The frame lets go of the list before the logic destroys it; the choice forgets the events.
    delete servicesFrame;
    reportList->clear();
    logic_.reset();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFTakingSaleDown::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Снятие с реализации"),
                  QStringLiteral("Зняття з реалізації"));
    // Not a control's caption: servicesChanged reads this message back as the caption of the
    // cash-order documents.
    addMessage(QStringLiteral("services"), QStringLiteral("доп.услуги"), QStringLiteral("дод.послуги"));
    auto* layout = new QVBoxLayout(this);

    gb_Contract = build.groupBox("gb_Contract", QStringLiteral("Договор"), QStringLiteral("Договір"));
    const ui::FormBuilder inContract = build.in(gb_Contract);
    auto* grid = new QGridLayout(gb_Contract);
    const auto value = [&inContract](const char* name) {
        auto* label = inContract.make<QLabel>(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    l_ContractNum = value("l_ContractNum");
    l_ContractDate = value("l_ContractDate");
    l_ToSaleDate = value("l_ToSaleDate");
    l_SubjectPrice = value("l_SubjectPrice");
    l_ToSaleSum = value("l_ToSaleSum");
    inContract.rows(
        grid, {{l_ContractNum, QStringLiteral("Договор №"), QStringLiteral("Договір №")},
               {l_ContractDate, QStringLiteral("Дата открытия:"), QStringLiteral("Дата відкриття:")},
               {l_ToSaleDate, QStringLiteral("Дата выставления\nна реализацию:"),
                QStringLiteral("Дата виставлення\nна реалізацію:")},
               {l_SubjectPrice, QStringLiteral("Оценочная стоимость:"), QStringLiteral("Оціночна вартість:")},
               {l_ToSaleSum, QStringLiteral("Цена реализации:"), QStringLiteral("Ціна реалізації:")}});
    layout->addWidget(gb_Contract);

    gb_AddServices = build.groupBox("gb_AddServices", QStringLiteral("Дополнительные услуги"),
                                    QStringLiteral("Додаткові послуги"));
    // Stays empty for now, since the frame needs the transaction and the services that exist only
    // after the contract is opened. The minimum height keeps room for it, because the window is
    // sized before the frame goes in.
    new QVBoxLayout(gb_AddServices);
    gb_AddServices->setMinimumHeight(120);
    layout->addWidget(gb_AddServices);

    reportList = new ReportSys::TFrKVReportList(this, false);
    const ui::FormBuilder::Foot foot = build.foot(layout, {.print = "gb_Print",
                                                           .printList = reportList,
                                                           .ok = "b_OK",
                                                           .okRu = QStringLiteral("ОК"),
                                                           .okUk = QStringLiteral("ОК"),
                                                           .cancel = "b_Cancel"});
    gb_Print = foot.print;
    b_OK = foot.ok;
    b_Cancel = foot.cancel;
}

void TFTakingSaleDown::wire() {
    onSave(b_OK, [this] { b_OKClick(); });
    connect(b_Cancel, &QPushButton::clicked, this, [this] { b_CancelClick(); });
    // The callback holds a bare this; the logic belongs to the dialog and is released in its
    // destructor, so the callback cannot outlive the window.
    logic_->onServicesChanged = [this] { servicesChanged(); };
}

// ---- opening --------------------------------------------------------------------------------------

void TFTakingSaleDown::FormCreate(int contractId, core::DateTime date,
                                  KassRegister::FiscalRegister* fiscalRegister) {
    // Has to come first: the labels, the transaction and the services used below are all read from
    // the opened contract.
    logic_->open(contractId, date, fiscalRegister);
    const TakingSaleDown& l = *logic_;
    l_ContractNum->setText(l.contractNumber());
    l_ContractDate->setText(l.contractDateText());
    l_ToSaleDate->setText(l.saleDateText());
    l_SubjectPrice->setText(l.valuationText());
    l_ToSaleSum->setText(l.salePriceText());
    servicesFrame = new TFr_AddServicesList(this, logic_->transaction(), gb_AddServices, logic_->services());
    gb_AddServices->layout()->addWidget(servicesFrame);
    // Announced once by hand, so the document choice fits the services present at opening without
    // waiting for an edit.
    logic_->servicesChanged();
}

void TFTakingSaleDown::formShow() {
    // The grid layouts are kept in the user's own settings file; formClose saves them under the
    // same empty key, and the two calls must stay alike.
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

void TFTakingSaleDown::formClose() {
    // Any end but a store takes nothing off sale, the window's own close button included; a receipt
    // printed for a store that was never committed must not pass unnoticed.
    ui::runGuarded([this] {
        logic_->leave();
        // Cancel and a failed store have already rolled back before they close the dialog, so this
        // can be a second call. Being guarded, a failure here is shown and the grid layouts are
        // still saved.
        if (!logic_->isSaved()) logic_->rollback();
    });
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

// ---- the services documents -----------------------------------------------------------------------

void TFTakingSaleDown::servicesChanged() {
    // Without the detailed cash method no cash-order documents are offered for services;
    // printDocuments tests the same condition.
    if (!logic_->detailCashMethod()) return;
    const QString caption = message(QStringLiteral("services"));
    // Receipts and expenses are judged separately. With one paid service and no expense only
    // CB_WRECEIPT is listed, and when that service is removed the document goes too.
    if (logic_->hasServiceReceipts()) {
        reportList->addEvent(systemEvent(kReceipt), caption);
    } else {
        reportList->removeEvent(kReceipt);
    }
    if (logic_->hasServiceExpenses()) {
        reportList->addEvent(systemEvent(kExpense), caption);
    } else {
        reportList->removeEvent(kExpense);
    }
}

// ---- store ----------------------------------------------------------------------------------------

void TFTakingSaleDown::b_OKClick() {
    TakingSaleDown::SaveResult result = TakingSaleDown::SaveResult::NotWritten;
    // The clause for a busy contract must stay ahead of the general one, because clauses are tried
    // in order and the general one would end the dialog.
    try {
        result = logic_->save();
    } catch (const TolvLogic::ContractBusy& e) {
        // Another workstation's save holds the contract: nothing is known changed, the dialog stays
        // open as it was and OK may be pressed again.
        ui::handleException(e);
        return;
    } catch (const std::exception& e) {
        // A printed receipt keeps the dialog open: OK stores what it printed without a second one.
        // Anything else (the contract changed at another workstation among it) ends the dialog.
        if (!logic_->receiptStands()) {
            // Guarded on its own, so a failing rollback neither escapes from this clause nor hides
            // the error that stopped the store, which is shown below.
            ui::runGuarded([this] { logic_->rollback(); });
            setModalResult(ui::ModalResult::Cancel);
        }
        // The application's handler shows it, and closes a register that does not answer.
        ui::handleException(e);
        return;
    }
    // A refused receipt: cancelled on the register, the dialog stays open.
    if (result != TakingSaleDown::SaveResult::Saved) return;
    // Committed: a failing document neither undoes nor hides it, and the caller reloads.
    try {
        printDocuments();
    } catch (const std::exception& e) {
        ui::showFailure(TolvLogic::ToSale::texts("IDS_0") + QStringLiteral(": "), e);
    }
    setModalResult(ui::ModalResult::Ok);
}

void TFTakingSaleDown::printDocuments() {
    if (logic_->detailCashMethod()) {
        // The order ids are taken after the store, so the documents get their parameters here and
        // not when they are added to the choice. An id of 0 means there is no order to print, and
        // that event is left as it is.
        const TakingSaleDown::ServiceOrders& orders = logic_->serviceOrders();
        if (reportList->containsEvent(kReceipt) && orders.receipt > 0) {
            // The list hands out events by their base type, while fillParams belongs to the
            // concrete one; an event of another type is passed over.
            if (auto* event = dynamic_cast<ReportEvntCbWReceipt*>(reportList->getEvent(kReceipt)))
                event->fillParams(orders.receipt, -1, -1, QStringLiteral("0"));
        }
        if (reportList->containsEvent(kExpense) && orders.expense > 0) {
            if (auto* event = dynamic_cast<ReportEvntCbWExpense*>(reportList->getEvent(kExpense)))
                event->fillParams(orders.expense, -1, -1, QStringLiteral("0"));
        }
    }
    reportList->printChecked();
    // Reached only when printing did not throw; otherwise the destructor empties the list.
    reportList->clear();
}

void TFTakingSaleDown::b_CancelClick() {
    // Guarded so that the dialog closes with Cancel even when the rollback fails.
    ui::runGuarded([this] { logic_->rollback(); });
    setModalResult(ui::ModalResult::Cancel);
}
