/*
 * Draws up the application to defer a contract's closing date, stores it and prints its document.
 * The constructor loads the contract before the handlers are connected; from then on each valid
 * edit goes straight to the logic, and a new application date also recalculates the debt shown.
 * The updating_ flag marks changes made by code, so that handlers do not take them for the user's.
 * OK checks both dates, hands them over once more, stores, prints and only then closes.
 */
#include "f_Zayavleniya.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fr_ContractSums.h"
#include "kv_FrReportList.h"
#include "kv_ReportSystem.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Looks.h"
#include "u_TolvReportSystem.h"

namespace TolvMain {

using TolvLogic::DeferralApplication;

namespace {

const QString kEvent = QStringLiteral("CNTR_PROLONG");

// Used both by load, which offers the document, and by printDocuments, which gives it the
// contract; both must mean the same event, or the ticked document would print without its
// parameters.
ReportSys::ReportEvnt* prolongEvent() {
    return ReportSys::ReportSystem::instance().getEventByCode(kEvent);
}

}  // namespace

bool TFZayavleniya::scShowZayavlenie(int contractId, core::DateTime date) {
    TFZayavleniya form(QApplication::activeWindow(), contractId, date);
    // True only when the application was both stored and printed without an error, since OK sets
    // its result after the two.
    return form.showModal() == ui::ModalResult::Ok;
}

TFZayavleniya::TFZayavleniya(QWidget* owner, int contractId, core::DateTime date)
    : ui::Form(
          QStringLiteral("FZayavleniya"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    buildLayout();
    applyLanguage();
    resize(420, sizeHint().height());
    // Loaded before wire(), so filling the fields reaches no handler. An exception while opening
    // leaves the constructor and no dialog appears.
    load(contractId, date);
    wire();
}

TFZayavleniya::~TFZayavleniya() {
    // The event comes from the report system and is not made here, so the list lets go of it
    // before it is destroyed with the window.
    reportList->clear();
}

void TFZayavleniya::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Заявление на отсрочку"),
                  QStringLiteral("Заява на відстрочку"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Fields that only show the contract take no focus, so the Tab key moves between the controls
    // that can be edited.
    const auto shown = [&build](const char* name) {
        auto* edit = build.make<QLineEdit>(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        ui::setReadOnlyLook(edit, true);
        return edit;
    };
    ed_Number = shown("ed_Number");
    ed_Client = shown("ed_Client");
    ed_ContractDate = shown("ed_ContractDate");
    ed_PlanClose = shown("ed_PlanClose");
    de_DateCur = build.make<ui::DateEdit>("de_DateCur");
    de_DateTo = build.make<ui::DateEdit>("de_DateTo");
    // Both dates of an application are always given.
    de_DateCur->setNeverEmpty(true);
    de_DateTo->setNeverEmpty(true);
    // The row returned is the next free one under the fields; the sums go there across both the
    // caption and the value column.
    const int row =
        build.rows(grid, {{ed_Number, QStringLiteral("Договор №"), QStringLiteral("Договір №")},
                          {ed_Client, QStringLiteral("Клиент"), QStringLiteral("Клієнт")},
                          {ed_ContractDate, QStringLiteral("Дата договора"), QStringLiteral("Дата договору")},
                          {ed_PlanClose, QStringLiteral("Дата окончания договора"),
                           QStringLiteral("Дата закінчення договору")},
                          {de_DateCur, QStringLiteral("Дата заявления"), QStringLiteral("Дата заяви")},
                          {de_DateTo, QStringLiteral("Дата отсрочки"), QStringLiteral("Дата відстрочки")}});
    frSums = new TFrContractSums(this, translations());
    grid->addWidget(frSums, row, 0, 1, 2);

    reportList = new ReportSys::TFrKVReportList(this, false);
    const ui::FormBuilder::Foot foot = build.foot(layout, {.note = "m_Note",
                                                           .noteRu = QStringLiteral("Особые отметки"),
                                                           .noteUk = QStringLiteral("Особливі відмітки"),
                                                           .print = "gb_Print",
                                                           .printList = reportList,
                                                           .ok = "bt_Ok",
                                                           .okRu = QStringLiteral("Составить"),
                                                           .okUk = QStringLiteral("Скласти"),
                                                           .cancel = "bt_Cancel"});
    m_Note = foot.note;
    gb_Print = foot.print;
    bt_Ok = foot.ok;
    bt_Cancel = foot.cancel;
}

void TFZayavleniya::wire() {
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(de_DateCur, &ui::DateEdit::changed, this, [this] { de_DateCurChange(); });
    connect(de_DateTo, &ui::DateEdit::changed, this, [this] {
        // An empty or half-typed date reads as zero and is held back, so the logic keeps the last
        // full one. The debt is not shown anew, as it follows the application date alone.
        if (!updating_ && !de_DateTo->date().isZero()) logic_.setDeferralDate(de_DateTo->date());
    });
    connect(m_Note, &QPlainTextEdit::textChanged, this, [this] {
        if (updating_) return;
        // The column's length is the field's: what is typed past it goes.
        QString text = m_Note->toPlainText();
        // The end of the text is cut, not the place of typing: three characters put into the
        // middle of a full note push out its last three. The length counts UTF-16 units, as
        // QString does.
        if (text.size() > DeferralApplication::kNoteLength) {
            text.truncate(DeferralApplication::kNoteLength);
            // Setting the text raises textChanged again, and the flag stops that inner call. It
            // also puts the cursor at the start, so the cursor is moved to the end for typing to
            // go on.
            updating_ = true;
            m_Note->setPlainText(text);
            m_Note->moveCursor(QTextCursor::End);
            updating_ = false;
        }
        // Gets the text after the cut, so the logic never receives more than kNoteLength from
        // here.
        logic_.setNote(text);
    });
}

void TFZayavleniya::load(int contractId, core::DateTime date) {
    // Held until the last field is set, so no handler would write a half-filled form back into the
    // logic.
    updating_ = true;
    reportList->addEvent(prolongEvent());
    // Everything below is read from the opened application, including both dates; the date passed
    // in reaches the fields only through the logic.
    logic_.open(contractId, date);
    ed_Number->setText(logic_.contractNumber());
    ed_Client->setText(logic_.clientName());
    ed_ContractDate->setText(core::dateToStr(logic_.contractDate()));
    ed_PlanClose->setText(core::dateToStr(logic_.planCloseDate()));
    de_DateCur->setDate(logic_.applicationDate());
    de_DateTo->setDate(logic_.deferralDate());
    m_Note->setPlainText(logic_.note());
    // Remembering the ticks is switched on for a new application only; one that was stored before
    // leaves it off.
    if (logic_.isNew()) reportList->enableRememberChecks();
    frSums->showSums(logic_.debt());
    // The logic decides whether the application date may still change. The look is set apart from
    // the read-only state, so both calls must use the same condition.
    de_DateCur->setReadOnly(!logic_.canChangeApplicationDate());
    ui::setReadOnlyLook(de_DateCur, !logic_.canChangeApplicationDate());
    updating_ = false;
}

void TFZayavleniya::de_DateCurChange() {
    // A half-typed date keeps the last one until the field takes it back.
    if (updating_ || de_DateCur->date().isZero()) return;
    ui::runGuarded([this] {
        // The date has to go in before the debt is read, or the sums would be those of the
        // previous date. If the logic refuses the date, the sums on screen stay as they were.
        logic_.setApplicationDate(de_DateCur->date());
        frSums->showSums(logic_.debt());
    });
}

void TFZayavleniya::bt_OkClick() {
    ui::runGuarded([this] {
        // Both fields are checked before either date is handed over. An exception from here up to
        // the store is shown by the guard and skips the rest, so the dialog stays open with the
        // user's input.
        de_DateCur->requireValid();
        de_DateTo->requireValid();
        // Handed over again because the change handlers pass over incomplete dates; this way the
        // stored dates are those in the fields.
        logic_.setApplicationDate(de_DateCur->date());
        logic_.setDeferralDate(de_DateTo->date());
        logic_.save();
        // The application is stored: a failing document is reported and the dialog stays open.
        try {
            printDocuments();
        } catch (const std::exception& e) {
            ui::showFailure(DeferralApplication::texts("IDS_0"), e);
            return;
        }
        setModalResult(ui::ModalResult::Ok);
    });
}

void TFZayavleniya::printDocuments() {
    // The contract's id is all this document is given; it must be set before printing, which uses
    // what the event holds at that moment.
    TolvReports::fillEventParams(prolongEvent(), TolvReports::DocumentIds{.contractId = logic_.contractId()});
    reportList->printChecked();
}

}  // namespace TolvMain
