/*
 * Shows one contract's debt calculation as a grid and prints the same figures. Choosing a contract
 * loads it into statement_, which supplies the number, client and period shown in the edits; from
 * then on the edits are the input, and each calculation reads the period and the box from them.
 * The grid gets one column per calculation step, while the printout reaches the statement through
 * myDS, which the constructor binds to it. Printing runs the calculation first, so the grid and
 * the paper follow the same period. The widgets have to exist before texts are added, because the
 * month list is filled there.
 */
#include "PenaltyOpsReportUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Book.h"
#include "PenaltyContracts.h"
#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_FormHelpers.h"
#include "kv_ModalMinimize.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_MonthNames.h"

namespace TolvReports {

using core::DateTime;

namespace {

// The width of one step column in pixels; the caption column takes twice this.
constexpr int kDefaultColWidth = 50;
constexpr int kRowHeight = 24;

}  // namespace

TPenaltyOpsReportForm::TPenaltyOpsReportForm(QWidget* owner)
    : ui::Form(QStringLiteral("PenaltyOpsReportForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    buildLayout();
    addTexts();
    // The header goes in as a callback, not as a value, so the number, client, period and language
    // are read from the window whenever the statement asks for them. The lambda holds this, and
    // both statement_ and myDS are members, so they end with the form.
    statement_.bind(myDS, [this] { return header(); });
    utl::hookModalFormMinimize(this);
}

TPenaltyOpsReportForm::~TPenaltyOpsReportForm() = default;

void TPenaltyOpsReportForm::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Отчет по операциям"),
                  QStringLiteral("Звіт за операціями"));
    NumEdit = build.make<QLineEdit>("NumEdit");
    // Number and client are display only. Their text comes from setContract, so they cannot drift
    // from the contract that statement_ holds; the user changes the contract through the button
    // beside the number.
    NumEdit->setReadOnly(true);
    NumEditButton = build.make<QToolButton>("NumEditButton");
    NumEditButton->setText(QStringLiteral("..."));
    ClientEdit = build.make<QLineEdit>("ClientEdit");
    ClientEdit->setReadOnly(true);
    MonthCombo = build.make<QComboBox>("MonthCombo");
    StartDateEdit = build.make<ui::DateEdit>("StartDateEdit");
    // Both dates stand at today until setContract replaces them with the contract's own period.
    StartDateEdit->setDate(DateTime::today());
    EndDateEdit = build.make<ui::DateEdit>("EndDateEdit");
    EndDateEdit->setDate(DateTime::today());
    // The period is picked from the calendar only, so no half-typed date reaches the statement.
    StartDateEdit->setCalendarOnly(true);
    EndDateEdit->setCalendarOnly(true);
    OpsOnlyCheck =
        build.checkBox("OpsOnlyCheck", QStringLiteral("Только операции"), QStringLiteral("Тільки операції"));

    // The number of rows is fixed by the statement, the number of columns is not: it starts with
    // the captions and one blank step column, and CalcPercentsActExecute widens it.
    StringGrid1 = build.make<QTableWidget>("StringGrid1", AccrualStatement::kRowCount, 2);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QFont small = StringGrid1->font();
    // The grid font is 85% of the inherited one, so 10 points become 8.5, to fit amounts and dates
    // into the narrow step columns.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    StringGrid1->setFont(small);

    // Each action with the button that triggers it, both with the same text and hint.
    const auto act = [&](const char* name, const char* button, const QString& ru, const QString& uk,
                         const QString& hintRu, const QString& hintUk, QPushButton*& into) {
        QAction* a = build.action(name, ru, uk);
        build.hint(a, hintRu, hintUk);
        into = build.button(button, ru, uk);
        build.hint(into, hintRu, hintUk);
        // The button only triggers its action, so a click and the shortcut end in the same
        // handler, and a new handler has to be connected to the action alone.
        connect(into, &QPushButton::clicked, a, &QAction::trigger);
        return a;
    };
    CalcPercentsAct = act("CalcPercentsAct", "CalcButton", QStringLiteral("Расчет"),
                          QStringLiteral("Розрахунок"), QStringLiteral("Произвести расчет процентов"),
                          QStringLiteral("Провести розрахунок відсотків"), CalcButton);
    CalcPercentsAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    PrintAct = act("PrintAct", "PrintButton", QStringLiteral("Печать"), QStringLiteral("Друк"),
                   QStringLiteral("Вывести отчет с расчетом процентов"),
                   QStringLiteral("Вывести отчет с расчетом процентов"), PrintButton);
    PrintAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    CloseAct = act("CloseAct", "CloseButton", QStringLiteral("Закрыть"), QStringLiteral("Закрити"),
                   QStringLiteral("Закрыть окно"), QStringLiteral("Закрити вікно"), CloseButton);

    auto* top = new QGridLayout;
    const auto label = [&build](const char* name, const char* ru, const char* uk, QWidget* buddy) {
        QLabel* l = build.label(QString::fromUtf8(ru), QString::fromUtf8(uk), name);
        l->setBuddy(buddy);
        return l;
    };
    auto* number = new QHBoxLayout;
    number->setSpacing(0);
    number->addWidget(NumEdit);
    number->addWidget(NumEditButton);
    top->addWidget(label("lbl_Num", "Договор", "Договір", NumEdit), 0, 0);
    top->addLayout(number, 0, 1);
    top->addWidget(label("lbl_Client", "Клиент", "Клієнт", ClientEdit), 0, 2);
    top->addWidget(ClientEdit, 0, 3, 1, 3);
    top->addWidget(label("lbl_Month", "Месяц", "Місяць", MonthCombo), 1, 0);
    top->addWidget(MonthCombo, 1, 1);
    top->addWidget(label("lbl_StartDate", "Начальная дата", "Початкова дата", StartDateEdit), 1, 2);
    top->addWidget(StartDateEdit, 1, 3);
    top->addWidget(label("lbl_EndDate", "Конечная дата", "Кінцева дата", EndDateEdit), 1, 4);
    top->addWidget(EndDateEdit, 1, 5);
    top->addWidget(OpsOnlyCheck, 2, 1, 1, 3);
    top->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(ui::FormBuilder::buttonRow({CalcButton, PrintButton, CloseButton}));

    setMinimumSize(650, 410);
    resize(760, 460);
    setCancelButton(CloseButton);
    // Handlers that reach the statement or the report run inside runGuarded; closing merely sets
    // the modal result and is connected directly.
    connect(CalcPercentsAct, &QAction::triggered, this,
            [this] { ui::runGuarded([this] { CalcPercentsActExecute(); }); });
    connect(PrintAct, &QAction::triggered, this, [this] { ui::runGuarded([this] { PrintActExecute(); }); });
    connect(CloseAct, &QAction::triggered, this, [this] { CloseActExecute(); });
    connect(NumEditButton, &QToolButton::clicked, this,
            [this] { ui::runGuarded([this] { NumEditButtonClick(); }); });
    connect(MonthCombo, &QComboBox::currentIndexChanged, this,
            [this] { ui::runGuarded([this] { MonthComboChange(); }); });
}

void TPenaltyOpsReportForm::addTexts() {
    addMessage(QStringLiteral("IDS_8"), QStringLiteral("Да"), QStringLiteral("Так"));
    applyLanguage();
    // The month handler is already connected by now. Without the blocker, the first added item and
    // the choice of the current month would each run MonthComboChange and overwrite both dates.
    const QSignalBlocker quiet(MonthCombo);
    for (int m = 1; m <= 12; ++m) MonthCombo->addItem(monthName(m, language()));
    // Months count from 1 and combo items from 0, so March (3) is item 2; MonthComboChange adds
    // the 1 back.
    MonthCombo->setCurrentIndex(DateTime::today().date().month() - 1);
}

// A table cell has no item until one is set, so the first write creates it and hands it to the
// table, which owns it from then on. Later writes reuse the item and change only its text.
void TPenaltyOpsReportForm::setCell(int row, int column, const QString& text) {
    auto* item = StringGrid1->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row, column, item);
    }
    item->setText(text);
}

void TPenaltyOpsReportForm::writeCaptions() {
    StringGrid1->setColumnWidth(0, 2 * kDefaultColWidth);
    for (int row = 0; row < AccrualStatement::kRowCount; ++row)
        setCell(row, 0, AccrualStatement::rowCaption(row, language()));
}

// Captions are written on each showing, not in the constructor, and the step columns are left as
// they are.
void TPenaltyOpsReportForm::FormShow() {
    writeCaptions();
}

// The base form's hook only forwards to the public handler, so other code can call FormShow
// directly with the same effect.
void TPenaltyOpsReportForm::formShow() {
    FormShow();
}

// The statement has to load first, since every edit below is filled from its fields. Column 1 and
// those after it keep the figures of the previous calculation until the next one runs.
void TPenaltyOpsReportForm::setContract(int id) {
    statement_.setContract(id);
    {
        // The contract's month is shown, not chosen: the period stays the contract's own.
        const QSignalBlocker quiet(MonthCombo);
        MonthCombo->setCurrentIndex(statement_.contractDate.date().month() - 1);
    }
    StartDateEdit->setDate(statement_.periodBegin);
    EndDateEdit->setDate(statement_.periodEnd);
    NumEdit->setText(statement_.number);
    ClientEdit->setText(statement_.clientName);
}

// Sets the period to the whole chosen month in the year of the current start date, not in today's
// year. With a start of 15.01.2024, choosing February gives 01.02.2024 to 29.02.2024: one month on
// is 01.03.2024, and one day back is the last day whatever the month's length. No selection (index
// -1) gives month 0 and leaves the dates alone.
void TPenaltyOpsReportForm::MonthComboChange() {
    const int month = MonthCombo->currentIndex() + 1;
    if (month < 1) return;
    const QDate first(StartDateEdit->date().date().year(), month, 1);
    StartDateEdit->setDate(DateTime::fromDate(first));
    EndDateEdit->setDate(DateTime::fromDate(first.addMonths(1).addDays(-1)));
}

void TPenaltyOpsReportForm::NumEditButtonClick() {
    ufb::TBookForm form(this, QString());
    TolvLogic::TPenaltyContracts list(nullptr, false);
    // Cancel, or OK on an empty list, leaves the statement on its contract.
    if (!form.showBook(1, &list, QString(), false, core::Variant(), QStringLiteral("ID"))) return;
    const core::Variant picked = form.pickedValues[QStringLiteral("CONTRACT_ID")];
    // A row without a contract id changes nothing, so setContract is not called with a made-up 0.
    if (picked.isEmpty()) return;
    setContract(picked.toInt());
}

// The calculation comes before any change to the grid, so if it throws, the old figures stay on
// screen. Going back to two columns drops what a longer earlier run left, and column 1 is then
// blanked. Step 0 goes to column 1, because column 0 holds the captions: three steps fill columns
// 1 to 3 and the grid ends with four. With no steps, one blank column remains.
void TPenaltyOpsReportForm::CalcPercentsActExecute() {
    const auto& steps =
        statement_.calculate(StartDateEdit->date(), EndDateEdit->date(), OpsOnlyCheck->isChecked());
    StringGrid1->setColumnCount(2);
    for (int row = 0; row < AccrualStatement::kRowCount; ++row) setCell(row, 1, QString());
    for (std::size_t n = 1; n <= steps.size(); ++n) {
        const int column = static_cast<int>(n);
        if (StringGrid1->columnCount() < column + 1) StringGrid1->setColumnCount(column + 1);
        for (int row = 0; row < AccrualStatement::kRowCount; ++row)
            setCell(row, column, AccrualStatement::cellText(steps[n - 1], row));
    }
}

// Takes number and client as the window shows them. Designated initializers must keep the order in
// which Header declares its fields, or this no longer compiles.
AccrualStatement::Header TPenaltyOpsReportForm::header() const {
    return {.number = NumEdit->text(),
            .clientName = ClientEdit->text(),
            .begin = StartDateEdit->date(),
            .end = EndDateEdit->date(),
            .language = language()};
}

QString TPenaltyOpsReportForm::templatePath() {
    return os::programDir() + QStringLiteral("/reports/percCalc.prt");
}

std::unique_ptr<preport::Report> TPenaltyOpsReportForm::makeReport() {
    // Opening the dataset calculates anew: a changed period or box prints without "Расчет".
    CalcPercentsActExecute();
    auto report = std::make_unique<preport::Report>();
    report->setName(QStringLiteral("percRep"));
    report->setTitle(language() == ui::kLanguageUkrainian
                         ? QStringLiteral("Нарахування за використання займу")
                         : QStringLiteral("Начисления за пользование займом"));
    // The template refers to its data by name, so the dataset is bound under the exact name
    // "myDS"; renaming it means changing percCalc.prt too.
    loadReportTemplate(*report, templatePath(), language());
    report->bindDataset(QStringLiteral("myDS"), myDS);
    return report;
}

// The report can be destroyed on return because the viewer works from the saved PDF. The result is
// ignored: for a missing viewer, showReportInViewer has already shown its own error box.
void TPenaltyOpsReportForm::PrintActExecute() {
    utl::AutoScreenCursor busy;
    const std::unique_ptr<preport::Report> report = makeReport();
    showReportInViewer(*report, true);
}

void TPenaltyOpsReportForm::CloseActExecute() {
    setModalResult(ui::ModalResult::Cancel);
}

}  // namespace TolvReports
