/*
 * Shows the amounts of a report's ZVIT_BALANCE row on two pages and stores them again on OK. One
 * form serves every opening: scEditBalance loads the row with initForm, shows the form and calls
 * saveInfo after OK, load and save working on the same rec_. The edits are built once from the
 * zvitBalanceLines catalogue and kept in amounts_ under the column name, which is also the
 * database field, so loading, adding up and saving walk the same catalogue. An edit by the user
 * recomputes the subtotals, while loading_ holds that back during initForm.
 */
#include "f_ZvitBalance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string_view>

#include "kv_Exception.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"
#include "u_KeptInstance.h"
#include "u_ZvitForms.h"
#include "u_ZvitLines.h"
#include "u_zvit.h"

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Баланс - ", u""},
    {"IDS_1", u"Невозможно загрузить информацию о балансе ", u"Неможливо завантажити інформацію про баланс"},
};

const QString kPattern = QStringLiteral(",0.00;-,0.00");

// The assets on the first page, the liabilities on the second.
int pageOf(const ZvitLine& line) {
    // A section other than Assets falls on the second page, so a line is never left without one.
    return line.section == ZvitSection::Assets ? 0 : 1;
}

}  // namespace

TFZvitBalance::TFZvitBalance(QWidget* owner)
    : ui::Form(QStringLiteral("FZvitBalance"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    addMessages(kTexts);
    buildLayout();
}

TFZvitBalance* TFZvitBalance::instance() {
    static Common::KeptInstance<TFZvitBalance> form;
    return form.get([] { return new TFZvitBalance(mainWindowOwner()); });
}

int TFZvitBalance::scEditBalance(ZvitReportBase& report) {
    TFZvitBalance* form = instance();
    // A missing row throws here, before the form is shown. After Cancel the edited amounts stay in
    // the widgets of the kept form, but the next initForm overwrites them from the database.
    form->initForm(report);
    const ui::ModalResult result = form->showModal();
    if (result == ui::ModalResult::Ok) form->saveInfo();
    return static_cast<int>(result);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFZvitBalance::buildLayout() {
    const ui::FormBuilder build(*this);
    pc_Balance = build.make<QTabWidget>("pc_Balance");
    tSh_BalanceActive = new QWidget;
    tSh_BalanceActive->setObjectName(QStringLiteral("tSh_BalanceActive"));
    tSh_BalancePassive = new QWidget;
    tSh_BalancePassive->setObjectName(QStringLiteral("tSh_BalancePassive"));
    pc_Balance->addTab(tSh_BalanceActive, QString());
    pc_Balance->addTab(tSh_BalancePassive, QString());
    translations().addCaption(tSh_BalanceActive, "tabTitle", QStringLiteral("Баланс (Актив)"),
                              QStringLiteral("Баланс (Актив)"));
    translations().addCaption(tSh_BalancePassive, "tabTitle", QStringLiteral("Баланс (Пассив)"),
                              QStringLiteral("Баланс (Пасив)"));
    buildPage(tSh_BalanceActive, 0);
    buildPage(tSh_BalancePassive, 1);

    auto* panel = build.make<QWidget>("Panel1");
    const ui::FormBuilder inPanel = build.in(panel);
    bt_OK = inPanel.button("bt_OK", QStringLiteral("OK"), QStringLiteral("OK"));
    bt_Cancel = inPanel.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    panel->setLayout(ui::FormBuilder::buttonRow({bt_OK, bt_Cancel}));

    auto* all = new QVBoxLayout(this);
    all->addWidget(pc_Balance, 1);
    all->addWidget(panel);
    setCancelButton(bt_Cancel);
    // OK only closes the form; scEditBalance does the storing once showModal has returned.
    onSave(bt_OK, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    // The language comes first: it fills the tabTitle properties that retitlePages copies to the
    // tabs.
    setFixedLanguage(reportLanguage());
    retitlePages();
}

void TFZvitBalance::retitlePages() {
    // The pages keep their translated titles in a property; the tab bar shows them.
    pc_Balance->setTabText(0, tSh_BalanceActive->property("tabTitle").toString());
    pc_Balance->setTabText(1, tSh_BalancePassive->property("tabTitle").toString());
}

// Row 0 holds the heads and each catalogue line of this page takes the next row: caption, start
// amount, end amount. Numbers in the head names count from 1, so page 0 gets ed_Head1.
void TFZvitBalance::buildPage(QWidget* page, int pageIndex) {
    auto* grid = new QGridLayout(page);
    grid->setSpacing(2);
    QLineEdit* head = captionCell(page, QStringLiteral("ed_Head%1").arg(pageIndex + 1));
    QLineEdit* begin = captionCell(page, QStringLiteral("ed_Beg%1").arg(pageIndex + 1));
    QLineEdit* end = captionCell(page, QStringLiteral("ed_End%1").arg(pageIndex + 1));
    translations().addCaption(
        head, "text", QStringLiteral("                                           Наименование показателя"),
        QStringLiteral("                                           Найменування показника"));
    translations().addCaption(begin, "text", QStringLiteral("Начало, грн."),
                              QStringLiteral(" Початок, грн."));
    translations().addCaption(end, "text", QStringLiteral("  Конец, грн."), QStringLiteral("  Кінець, грн."));
    for (QLineEdit* h : {head, begin, end}) {
        QFont bold = h->font();
        bold.setBold(true);
        h->setFont(bold);
    }
    begin->setFixedWidth(110);
    end->setFixedWidth(110);
    grid->addWidget(head, 0, 0);
    grid->addWidget(begin, 0, 1);
    grid->addWidget(end, 0, 2);
    int row = 1;
    for (const ZvitLine& line : zvitBalanceLines()) {
        if (pageOf(line) != pageIndex) continue;
        QLineEdit* caption = captionCell(page, QStringLiteral("ed_") + QLatin1String(line.code));
        caption->setMinimumWidth(480);
        translations().addCaption(caption, "text", line.caption(1), line.caption(2));
        caption->setToolTip(line.caption(1));
        grid->addWidget(caption, row, 0);
        const bool total = line.isSubtotal();
        int col = 1;
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = line.column(suffix);
            ui::CurrencyEdit* edit = amountEdit(page, name, 2, kPattern, total);
            // Named as the column's head reads.
            if (std::string_view(suffix) == "_03")
                nameAmount(translations(), edit, line, QStringLiteral("Начало, грн."),
                           QStringLiteral("Початок, грн."));
            else
                nameAmount(translations(), edit, line, QStringLiteral("Конец, грн."),
                           QStringLiteral("Кінець, грн."));
            // The key is the column name that initForm and saveInfo look up; an edit left out here
            // would make their at() throw.
            amounts_[name] = edit;
            grid->addWidget(edit, row, col++);
        }
        ++row;
    }
    // By now row is one past the last line, so the spare height goes below the table and not
    // between its lines.
    grid->setRowStretch(row, 1);
    // The change handler of every detail line: the lines that some subtotal adds up. The user's edit
    // recomputes all four totals of both columns, so none stored stale survives an OK; loading shows the
    // stored amounts as they are.
    for (const ZvitLine& line : zvitBalanceLines()) {
        // Each pass connects its own page's totals only. Without this test the first pass could
        // look up edits of the second page before they exist, and the second would connect the
        // first page's terms again.
        if (pageOf(line) != pageIndex) continue;
        for (const ZvitLine& term : zvitTerms(zvitBalanceLines(), line))
            for (const char* suffix : {"_03", "_04"})
                connect(amounts_.at(term.column(suffix)), &QDoubleSpinBox::valueChanged, this, [this] {
                    // setValue emits valueChanged for the program's changes too, so without the
                    // flag the first amount loaded could start adding up a half-filled form.
                    if (!loading_) recalcSums();
                });
    }
}

ui::CurrencyEdit* TFZvitBalance::amount(const QString& name) const {
    const auto it = amounts_.find(name);
    return it == amounts_.end() ? nullptr : it->second;
}

// ---- loading, totals, saving ----------------------------------------------------------------------

void TFZvitBalance::initForm(ZvitReportBase& report) {
    report_ = &report;
    // The form outlives an opening: the per-user file is named afresh each time.
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFZvitBalance"));
    setFixedLanguage(reportLanguage());
    retitlePages();
    setWindowTitle(message(QStringLiteral("IDS_0")) + report.getPeriodName(true));
    // A new record drops the fields and key left from the previous report; database, table and key
    // have to be set before Select.
    rec_ = ufb::TDBRecord();
    rec_.setDatabase(TolvMain::getZarvelDb());
    rec_.setTableName(QStringLiteral("ZVIT_BALANCE"));
    rec_.SetKey(QStringLiteral("ID"), report.getBalanceRecId());
    if (rec_.Select() == 0)
        throw core::Exception(message(QStringLiteral("IDS_1")) +
                              utl::placeTrailer(QStringLiteral("TFZvitBalance::initForm"),
                                                QStringLiteral("f_ZvitBalance"), 57));
    // The rollback object resets the flag on leaving the function, also by an exception; a flag
    // stuck at true would stop the totals for good in this kept form.
    const QScopedValueRollback loading(loading_, true);
    for (const ZvitLine& line : zvitBalanceLines())
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = line.column(suffix);
            // The row stores whole hundredths: 12345 is shown as 123.45.
            amounts_.at(name)->setValue(static_cast<double>(rec_.GetField(name).toInt64()) * 0.01);
        }
}

// Adds the shown values of the total's terms in one column: 100.00 and 25.50 give 125.50.
void TFZvitBalance::recalcSum(const ZvitLine& total, const char* suffix) {
    double sum = 0.0;
    for (const ZvitLine& term : zvitTerms(zvitBalanceLines(), total))
        sum += amounts_.at(term.column(suffix))->value();
    amounts_.at(total.column(suffix))->setValue(sum);
}

// If a subtotal is itself a term of another, setting it fires the change handler and this runs
// again inside itself; that ends because a spin box emits nothing when its value stays the same.
void TFZvitBalance::recalcSums() {
    for (const ZvitLine& line : zvitBalanceLines()) {
        if (!line.isSubtotal()) continue;
        for (const char* suffix : {"_03", "_04"}) recalcSum(line, suffix);
    }
}

void TFZvitBalance::saveInfo() {
    for (const ZvitLine& line : zvitBalanceLines())
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = line.column(suffix);
            // Back to the hundredths that initForm reads, 123.45 to 12345, for details and
            // subtotals alike.
            rec_.SetField(name, core::Variant(storedHundredths(amounts_.at(name)->value())));
        }
    // Writes to the row whose key initForm set, so saveInfo has to follow an initForm for the same
    // report.
    rec_.Update();
}

void TFZvitBalance::formShow() {
    // The kept form would otherwise reopen on the page last looked at.
    pc_Balance->setCurrentIndex(0);
    setFixedLanguage(reportLanguage());
    retitlePages();
    utl::hookModalFormMinimize(this);
}

}  // namespace TolvZvit
