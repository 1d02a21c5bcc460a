/*
 * Runs the export dialog of one branch, from the choice of the branch to the written file.
 * scExecute asks for the branch, starts a transaction and hands it to the form together with an
 * Exporter that works on it. formShow then binds the four lists to their grids and takes the
 * period from the Exporter; a new start date goes back to the Exporter, which applies the period
 * again. bt_OkClick passes the dates, the document ids and the acts for the central office through
 * their checks before it asks for a path and has the file written.
 */
#include "f_Export.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CashBook.h"
#include "PenaltyContracts.h"
#include "f_FilialSelect.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_Act.h"
#include "u_Exporter.h"

namespace ExportImport {

namespace {

// ts_contrs and ts_acts title the tabs; %1 in nextExport takes the end date as its field shows it.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Экспорт выполнен успешно.\n\nФайл экспорта:\n",
     u"Експорт виконано успішно.\n\nФайл експорту:\n"},
    {"ts_contrs", u"Договоры", u"Договори"},
    {"nextExport", u"\nИзменения, сделанные %1 и позже, войдут в следующий экспорт.",
     u"\nЗміни, зроблені %1 і пізніше, увійдуть до наступного експорту."},
    {"ts_acts", u"Акты", u"Акти"},
    {"SaveDialog.Filter", u"файлы экспорта (*.tve);;все файлы (*.*)",
     u"файли експорту (*.tve);;усі файли (*.*)"},
};

// The hourglass for the life of the scope.
struct Busy {
    // The pop sits in the destructor, so the cursor comes back even when the work in the scope
    // throws. Copying is off because each copy would pop once more than was pushed.
    Busy() { ui::busyCursor().push(); }
    ~Busy() { ui::busyCursor().pop(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// Section and key of the last export's path in the per-user interface file; bt_OkClick both reads
// and writes it.
const QString kSection = QStringLiteral("TFExport");
const QString kLastFile = QStringLiteral("SaveDialog.FileName");

}  // namespace

TFExport::TFExport(QWidget* owner)
    : ui::Form(QStringLiteral("FExport"), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint) {
    // The order matters: the later steps work on the widgets made here, the tab titles are set by
    // hand because the tabs are added without any, and fitSize comes after them so that it
    // measures the final texts. The signals are connected last, so nothing done during the set-up
    // reaches a handler.
    buildLayout();
    addMessages(kTexts);
    applyLanguage();
    pc_export->setTabText(0, message(QStringLiteral("ts_contrs")));
    pc_export->setTabText(1, message(QStringLiteral("ts_acts")));
    fitSize();
    wire();
}

// Defined here because the header only forward-declares Exporter and fb::Transaction, and
// unique_ptr needs the complete types to delete them. Members are destroyed in reverse order of
// declaration, so exporter_ goes before the transaction it works on.
TFExport::~TFExport() = default;

// ---- layout ---------------------------------------------------------------------------------------

void TFExport::buildLayout() {
    const ui::FormBuilder build(*this);
    setFont(QFont(QStringLiteral("Tahoma")));
    build.caption(this, "windowTitle", QStringLiteral("Экспорт"), QStringLiteral("Експорт"));

    pc_export = build.make<QTabWidget>("pc_export");
    // buildPage sets the label and grid members through its reference parameters, so the captions
    // below can only be given after these two calls.
    ts_contrs = buildPage(build, "ts_contrs", l_Contracts, grid_Contracts, "grid_Contracts", l_CashBook,
                          grid_CashBook, "grid_CashBook");
    ts_acts = buildPage(build, "ts_acts", l_usualActs, grid_usualActs, "grid_usualActs", l_givenActs,
                        grid_givenActs, "grid_givenActs");
    // Empty for now: the constructor fills in the titles once the language is applied.
    pc_export->addTab(ts_contrs, QString());
    pc_export->addTab(ts_acts, QString());
    build.caption(l_Contracts, "text", QStringLiteral("Информация о договорах"),
                  QStringLiteral("Інформація про договори"));
    build.caption(l_CashBook, "text", QStringLiteral("Информация о ордерах"),
                  QStringLiteral("Інформація про ордери"));
    build.caption(l_usualActs, "text", QStringLiteral("Информация об обычных актах"),
                  QStringLiteral("Інформація про звичайні акти"));
    build.caption(l_givenActs, "text", QStringLiteral("Информация об актах, пердаваемых в центральный офис"),
                  QStringLiteral("Інформація про акти, що передаються в центральний офіс"));

    gb_Period = build.groupBox("gb_Period", QStringLiteral("Период"), QStringLiteral("Період"));
    build.hint(gb_Period, QStringLiteral("В качестве конечной даты задается дата последних изменений"),
               QStringLiteral("Як кінцева дата задається дата останніх змін"));
    const ui::FormBuilder in = build.in(gb_Period);
    QLabel* from = in.label(QStringLiteral("с"), QStringLiteral("з"), "l_Date1");
    ed_Date1 = in.make<ui::DateEdit>("ed_Date1");
    ed_Date1->setNeverEmpty(true);
    QLabel* to = in.label(QStringLiteral("по"), QStringLiteral("по"), "l_Date2");
    ed_Date2 = in.make<ui::DateEdit>("ed_Date2");
    // Set by the rule, not typed, but readable: the user sees where the period ends.
    ed_Date2->setReadOnly(true);
    // The whole date shows, whatever font the form's Tahoma falls back to.
    for (ui::DateEdit* edit : {ed_Date1, ed_Date2})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
    auto* period = new QHBoxLayout(gb_Period);
    period->addWidget(from);
    period->addWidget(ed_Date1);
    period->addWidget(to);
    period->addWidget(ed_Date2);
    period->addStretch();

    bt_Ok = build.button("bt_Ok", QStringLiteral("Экспорт"), QStringLiteral("Експорт"));
    bt_Cancel = build.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(bt_Cancel);

    auto* all = new QVBoxLayout(this);
    // The stretch of 1 gives all spare height to the tabs; the row with the period and the buttons
    // keeps its own.
    all->addWidget(pc_export, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(gb_Period, 1);
    bottom->addWidget(bt_Ok);
    bottom->addWidget(bt_Cancel);
    all->addLayout(bottom);
}

// The designed size, unless the font in use needs more for the period and the buttons side by side
// with their texts.
void TFExport::fitSize() {
    // The larger of the designed and the needed size wins in each direction. If the layout needs
    // 450 by 280, the minimum becomes 450 by 300 and the window opens at 450 by 437.
    const QSize fit = layout()->minimumSize();
    setMinimumSize(qMax(400, fit.width()), qMax(300, fit.height()));
    resize(qMax(400, fit.width()), qMax(437, fit.height()));
}

// A page: a header over a grid, a splitter, a header over a second grid.
QWidget* TFExport::buildPage(const ui::FormBuilder& build, const char* name, QLabel*& topLabel,
                             ui::DbGrid*& top, const char* topName, QLabel*& bottomLabel, ui::DbGrid*& bottom,
                             const char* bottomName) {
    auto* page = build.make<QWidget>(name);
    const ui::FormBuilder in = build.in(page);
    auto* splitter = in.make<QSplitter>("splitter", Qt::Vertical);
    // Makes one half of the page and hands its label and grid back through the references. The
    // splitter stacks the halves in the order of the calls, so the top one must be made first.
    const auto half = [&](QLabel*& label, ui::DbGrid*& grid, const char* gridName) {
        auto* box = new QWidget(splitter);
        const ui::FormBuilder inBox = build.in(box);
        // The label's object name comes from the grid's: grid_Contracts gives l_grid_Contracts.
        // The temporary string lives until the call ends, so the pointer into it is valid for
        // make.
        label = inBox.make<QLabel>((std::string("l_") + gridName).c_str());
        grid = inBox.make<ui::DbGrid>(gridName, grid::GridKind::Eh);
        grid->setReadOnly(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->verticalHeader()->hide();
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        layout->addWidget(grid, 1);
        splitter->addWidget(box);
    };
    half(topLabel, top, topName);
    half(bottomLabel, bottom, bottomName);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter);
    return page;
}

void TFExport::wire() {
    // Turns a member function into a slot that runs it inside ui::runGuarded, since Qt does not
    // support exceptions that leave a slot. A new handler should be connected the same way.
    auto guarded = [this](void (TFExport::*handler)()) {
        return [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(bt_Ok, &QPushButton::clicked, this, guarded(&TFExport::bt_OkClick));
    connect(bt_Cancel, &QPushButton::clicked, this, guarded(&TFExport::bt_CancelClick));
    connect(ed_Date1, &ui::DateEdit::changed, this, guarded(&TFExport::ed_Date1Change));
}

// ---- showing --------------------------------------------------------------------------------------

void TFExport::setTransaction(std::unique_ptr<fb::Transaction> transaction) {
    // The exporter is built on the raw pointer of this transaction: set the transaction first, and
    // do not replace it while that exporter is still held.
    transaction_ = std::move(transaction);
}

void TFExport::setExporter(std::unique_ptr<Exporter> exporter) {
    exporter_ = std::move(exporter);
}

void TFExport::scExecute() {
    const int filialId = TolvMain::TFFilialSelect::scSelectFilial(1);
    // An id of 0 means that no branch was chosen, so no form and no transaction are made.
    if (filialId == 0) return;
    TFExport form;
    form.pc_export->setCurrentWidget(form.ts_contrs);
    {
        // The inner scope ends the hourglass before the dialog opens; otherwise it would stay on
        // for as long as the dialog is shown.
        const Busy busy;
        form.setTransaction(udb::createTransaction(TolvMain::getZarvelDb()));
        form.transaction_->start();
        form.setExporter(std::make_unique<Exporter>(filialId, form.transaction_.get()));
    }
    form.showModal();
}

void TFExport::bindGrids() {
    // The source carries the list's data set to the grid, then the list itself is bound to that
    // grid. The grid is given the address of the source, which is why the four sources are members
    // that live as long as the form and not locals.
    const auto bind = [](ufb::DataSetWrapper& list, grid::DataSource& source, ui::DbGrid* grid) {
        source.setDataSet(list.getDataSet());
        grid->setDataSource(&source);
        list.bindGridEh(grid);
    };
    bind(*exporter_->getContracts(), contractsSource_, grid_Contracts);
    bind(*exporter_->getCashBook(), cashBookSource_, grid_CashBook);
    bind(*exporter_->getUsualActs(), usualActsSource_, grid_usualActs);
    bind(*exporter_->getGivenActs(), givenActsSource_, grid_givenActs);
}

void TFExport::formShow() {
    // The set-up runs once. A show without an exporter leaves shown_ false, so a later show with
    // one still does the work.
    if (!exporter_ || shown_) return;
    shown_ = true;
    bindGrids();
    // The saved layout is laid over the grids after they are bound to their lists, so the binding
    // cannot overwrite it.
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    // The date comes from the exporter itself. With signals on, ed_Date1Change would send it
    // straight back and apply the period an extra time before the end date is in place.
    const QSignalBlocker quiet(ed_Date1);
    ed_Date1->setDate(exporter_->getStartDate());
    ed_Date2->setDate(exporter_->getEndDate());
    exporter_->applyPeriod();
}

void TFExport::formClose() {
    // The same file and arguments as the restore in formShow, so the layout saved here is the one
    // found at the next opening.
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

// ---- actions --------------------------------------------------------------------------------------

void TFExport::ed_Date1Change() {
    // A zero date is not passed on: the exporter keeps its last start date and the lists stay as
    // they are.
    if (!exporter_ || ed_Date1->date().isZero()) return;
    exporter_->setStartDate(ed_Date1->date());
    exporter_->applyPeriod();
}

void TFExport::bt_OkClick() {
    // No result is read here, so this check can stop the export only by throwing, which happens
    // before the user is asked for anything.
    exporter_->checkDatesBeforeExport();
    // Read once and handed on to exportToFile, so the test for an empty export and the file itself
    // speak of the same documents.
    const Exporter::ExportIds ids = exporter_->getExportIds();
    if (ids.empty()) {
        // The period ends at the newest change: that day's changes are not lost but wait for the next export.
        ui::showInfo(ExportImport::exporterTable("u_ExportImport.Exporter.exportToFile.Message") +
                     message(QStringLiteral("nextExport")).arg(ed_Date2->text()));
        return;
    }
    // A false answer ends the export before a path is asked for, and no message is shown from
    // here.
    if (!exporter_->getGivenActs()->checkGivenActs()) return;
    // The last file is the user's own, beside the grid layouts, not the program's setting.
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    const QString last = ini.readString(kSection, kLastFile, QString());
    const std::optional<QString> path =
        ui::chooseSaveFile({.caption = windowTitle(),
                            .filter = message(QStringLiteral("SaveDialog.Filter")),
                            .proposedName = last,
                            .defaultExtension = QStringLiteral("*.tve"),
                            .askOverwrite = true});
    // On Cancel the remembered path stays as it was.
    if (!path) return;
    // Kept before the file is written, so the choice is proposed again even if the export fails.
    ini.writeString(kSection, kLastFile, *path);
    {
        // Ends before the message below, which waits for the user with a normal cursor.
        const Busy busy;
        exporter_->exportToFile(*path, ids);
    }
    ui::showInfo(message(QStringLiteral("IDS_0")) + *path);
    // The dialog stays open after an export, so the period is applied once more for the lists on
    // screen.
    exporter_->applyPeriod();
}

void TFExport::bt_CancelClick() {
    close();
}

}  // namespace ExportImport
