/*
 * Builds a two-page statement from the line catalogue, fills it for one report, keeps its sums
 * current while the user types and writes the figures back on OK. showResults sets the order:
 * initForm, the modal run, then saveInfo. The edits lie in edits_ under their column names, so
 * layout, filling, summing and saving all find them by walking the same catalogue. Money is held
 * in hundredths in the values and in the database but in currency units in the edits. The flag
 * ready_ holds the sums back while values are being put in.
 */
#include "f_ZvitResults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Resultscalculatorunit.h"
#include "kv_DBRecord.h"
#include "kv_Exception.h"
#include "kv_FormHelpers.h"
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

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Результаты - ", u"Результати - "},
    {"IDS_1", u"Невозможно загрузить информацию о результатах ",
     u"Неможливо завантажити інформацію про результати"},
};

using Unit = ZvitUnit;

// The edits are named after the stored columns.
QString name03(const ZvitLine& line) {
    // The period's value: this one name serves as the edit's object name, its key in edits_ and
    // the database field.
    return line.column("_03");
}
QString name04(const ZvitLine& line) {
    // The value since 1 January. Only the percent line's is written to the database; the others
    // are worked out in recalcSums.
    return line.column("_04");
}

// The credit activity on the first page, the rest on the second.
int pageOf(const ZvitLine& line) {
    return line.section == ZvitSection::Credit ? 1 : 2;
}

}  // namespace

// Builds the window without a report: report_ stays null and ready_ false until initForm, so a
// change signal in between does nothing.
TFZvitResults::TFZvitResults(QWidget* owner)
    : ui::Form(QStringLiteral("FZvitResults"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    addMessages(kTexts);
    buildLayout();
}

TFZvitResults* TFZvitResults::instance() {
    static Common::KeptInstance<TFZvitResults> form;
    return form.get([] { return new TFZvitResults(mainWindowOwner()); });
}

// The form keeps a pointer to the report, not a copy, so the report must live through the whole
// call. Saving happens after the modal run, so an exception from saveInfo reaches the caller of
// this method.
int TFZvitResults::showResults(ZvitReportBase& report) {
    TFZvitResults* form = instance();
    form->initForm(report);
    const ui::ModalResult result = form->showModal();
    if (result == ui::ModalResult::Ok) form->saveInfo();
    return static_cast<int>(result);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFZvitResults::buildLayout() {
    const ui::FormBuilder build(*this);
    pc_Results = build.make<QTabWidget>("pc_Results");
    ts_Page1 = new QWidget;
    ts_Page1->setObjectName(QStringLiteral("ts_Page1"));
    ts_Page2 = new QWidget;
    ts_Page2->setObjectName(QStringLiteral("ts_Page2"));
    for (QWidget* page : {ts_Page1, ts_Page2}) {
        // The tab starts with no text: its title is kept as a property of the page, where the
        // translations can set it, and retitlePages copies it to the tab.
        pc_Results->addTab(page, QString());
        translations().addCaption(page, "tabTitle", QStringLiteral("Деятельность"),
                                  QStringLiteral("Діяльність"));
    }
    buildPage(ts_Page1, 1);
    buildPage(ts_Page2, 2);

    auto* panel = build.make<QWidget>("Panel1");
    const ui::FormBuilder inPanel = build.in(panel);
    btn_Recalc = inPanel.button("btn_Recalc", QStringLiteral("Пересчитать"), QStringLiteral("Перерахувати"));
    bt_OK = inPanel.button("bt_OK", QStringLiteral("ОК"), QStringLiteral("ОК"));
    bt_Cancel = inPanel.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->addWidget(btn_Recalc);
    buttons->addStretch(1);
    buttons->addWidget(bt_OK);
    buttons->addWidget(bt_Cancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(pc_Results, 1);
    all->addWidget(panel);
    setCancelButton(bt_Cancel);
    connect(btn_Recalc, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { btn_RecalcClick(); }); });
    onSave(bt_OK, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    // The statement follows the report's language, not the interface's. retitlePages must come
    // after it, since the language change reaches the page property but not the tab itself.
    setFixedLanguage(reportLanguage());
    retitlePages();
}

// Makes one page: headings in row 0, then the page's lines in catalogue order. The row number
// grows only for lines that belong here, so skipped ones leave no gaps.
void TFZvitResults::buildPage(QWidget* page, int pageNumber) {
    auto* grid = new QGridLayout(page);
    grid->setSpacing(2);
    QLineEdit* head = captionCell(page, QStringLiteral("ed_Head_%1").arg(pageNumber));
    QLineEdit* period = captionCell(page, QStringLiteral("ed_Period_%1").arg(pageNumber));
    // The year heading of each page is kept in a field because showYearColumn hides it together
    // with the edits below it.
    QLineEdit* year = captionCell(page, QStringLiteral("ed_Year_%1").arg(pageNumber));
    (pageNumber == 1 ? ed_Year_1 : ed_Year_2) = year;
    translations().addCaption(head, "text", QStringLiteral("Наименование показателя"),
                              QStringLiteral("Найменування показника"));
    translations().addCaption(period, "text", QStringLiteral("За период, грн."),
                              QStringLiteral("За період, грн."));
    translations().addCaption(year, "text", QStringLiteral("С начала, грн."),
                              QStringLiteral("З початку, грн."));
    for (QLineEdit* h : {head, period, year}) {
        QFont bold = h->font();
        bold.setBold(true);
        h->setFont(bold);
    }
    // The same width as amountEdit gives its edits, so the headings line up with the amounts.
    period->setFixedWidth(110);
    year->setFixedWidth(110);
    grid->addWidget(head, 0, 0);
    grid->addWidget(period, 0, 1);
    grid->addWidget(year, 0, 2);
    int row = 1;
    for (const ZvitLine& line : zvitResultsLines()) {
        if (pageOf(line) != pageNumber) continue;
        QLineEdit* caption = captionCell(page, QStringLiteral("ed_") + line.name());
        caption->setMinimumWidth(520);
        translations().addCaption(caption, "text", line.caption(1), line.caption(2));
        grid->addWidget(caption, row, 0);
        // Counts are whole numbers; money and the rate take two decimals.
        const int decimals = line.unit == Unit::Count ? 0 : 2;
        const QString pattern =
            line.unit == Unit::Count ? QStringLiteral(",0;-,0") : QStringLiteral(",0.00;-,0.00");
        // A sum line is read-only because recalcSums would overwrite whatever was typed there.
        const bool sum = line.isSubtotal();
        ui::CurrencyEdit* e03 = amountEdit(page, name03(line), decimals, pattern, sum);
        if (sum) {
            QFont bold = e03->font();
            bold.setBold(true);
            e03->setFont(bold);
        } else {
            // Sum edits are left unconnected: recalcSums sets them itself, and their signal would
            // call it again from inside its own loop.
            connect(e03, &QDoubleSpinBox::valueChanged, this, [this] { recalcSums(); });
        }
        // Only the mean rate since 1 January takes a correction.
        ui::CurrencyEdit* e04 = amountEdit(page, name04(line), decimals, pattern, line.unit != Unit::Percent);
        nameAmount(translations(), e03, line, QStringLiteral("За период, грн."),
                   QStringLiteral("За період, грн."));
        nameAmount(translations(), e04, line, QStringLiteral("С начала, грн."),
                   QStringLiteral("З початку, грн."));
        // Each catalogue line falls on one of the two pages, so after both are built edits_ holds
        // a pair for every line. The at() lookups elsewhere rely on this.
        edits_[e03->objectName()] = e03;
        edits_[e04->objectName()] = e04;
        grid->addWidget(e03, row, 1);
        grid->addWidget(e04, row, 2);
        ++row;
    }
    // An empty last row takes the spare height and keeps the lines together at the top.
    grid->setRowStretch(row, 1);
}

void TFZvitResults::retitlePages() {
    pc_Results->setTabText(0, ts_Page1->property("tabTitle").toString());
    pc_Results->setTabText(1, ts_Page2->property("tabTitle").toString());
}

// Gives null for an unknown name, unlike the at() lookups inside the class, which throw.
ui::CurrencyEdit* TFZvitResults::edit(const QString& name) const {
    const auto it = edits_.find(name);
    return it == edits_.end() ? nullptr : it->second;
}

// ---- loading and the sums -------------------------------------------------------------------------

void TFZvitResults::initForm(ZvitReportBase& report) {
    // Set first, because showYearColumn and calcResults read the report through it.
    report_ = &report;
    // The form outlives an opening: the per-user file is named afresh each time.
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFZvitResults"));
    setFixedLanguage(reportLanguage());
    retitlePages();
    setWindowTitle(message(QStringLiteral("IDS_0")) + report.getPeriodName(true));
    showYearColumn();
    // Must be loaded before setValues, whose recalcSums adds these figures to the period's.
    prev_ = report.loadPrevResults();
    ZvitResultsValues own = report.loadThisResults();
    // A statement never filled in opens with what «Пересчитать» would give rather than a page of
    // zeros; it is stored only by OK.
    if (own == ZvitResultsValues{}) {
        const utl::AutoScreenCursor hourglass;
        own = calcResults();
    }
    setValues(own);
    ready_ = true;
}

// Visibility is set both ways because the form is reused: a quarterly report opened after a custom
// one gets its column back. Hidden edits stay in edits_ and are still filled, summed and, for the
// rate, saved.
void TFZvitResults::showYearColumn() {
    // A chosen period has no values since 1 January.
    const bool shown = report_->getRepType() != zrtCustom;
    for (const ZvitLine& line : zvitResultsLines()) edits_.at(name04(line))->setVisible(shown);
    ed_Year_1->setVisible(shown);
    ed_Year_2->setVisible(shown);
}

void TFZvitResults::setValues(const ZvitResultsValues& values) {
    // Each setValue that changes an edit emits valueChanged. With ready_ off those calls return at
    // once, instead of adding up a half-filled page, and a single recalcSums follows at the end.
    ready_ = false;
    fillEdits(values);
    ready_ = true;
    recalcSums();
}

// Fills the period's values and both rates; the other values since 1 January are left to
// recalcSums. Money of 12345 hundredths shows as 123.45, while a count of 12 stays 12. The rate is
// skipped in the loop and set from its own two fields.
void TFZvitResults::fillEdits(const ZvitResultsValues& values) {
    for (const ZvitLine& line : zvitResultsLines()) {
        if (line.unit == Unit::Percent) continue;
        const double v = static_cast<double>(values.line(line.name()));
        edits_.at(name03(line))->setValue(line.unit == Unit::Money ? v / 100.0 : v);
    }
    edits_.at(name03(zvitRateLine()))->setValue(values.bp120_03);
    edits_.at(name04(zvitRateLine()))->setValue(values.bp120_04);
}

void TFZvitResults::recalcSums() {
    if (!ready_) return;
    // First pass: the period's sum lines. They are worked out in catalogue order, so a sum that
    // has another sum among its terms needs that one earlier in the catalogue.
    for (const ZvitLine& line : zvitResultsLines()) {
        if (!line.isSubtotal()) continue;
        double sum = 0.0;
        for (const ZvitLine& term : zvitTerms(zvitResultsLines(), line))
            sum += edits_.at(name03(term))->value();
        edits_.at(name03(line))->setValue(sum);
    }
    // Second pass, after the sums are final because it covers them too. Terms of 10.25 and 4.50
    // give a sum of 14.75; with 20000 hundredths in prev_, the value since 1 January is 14.75 +
    // 200.00 = 214.75. The rate is left out, since mean rates cannot be added.
    for (const ZvitLine& line : zvitResultsLines()) {
        if (line.unit == Unit::Percent) continue;
        const double prev = static_cast<double>(prev_.line(line.name()));
        edits_.at(name04(line))
            ->setValue(edits_.at(name03(line))->value() + (line.unit == Unit::Money ? prev / 100.0 : prev));
    }
}

// ---- recalculation and saving ---------------------------------------------------------------------

ZvitResultsValues TFZvitResults::calcResults() {
    ResultsCalulator calc;
    calc.calc(report_->getBeginDate(), report_->getEndDate());
    ZvitResultsValues values = calc.getResults();
    // The mean rate since 1 January cannot be had from prev_ by adding, so it is calculated over
    // its own range, from the start of the year to the end of the period.
    values.bp120_04 =
        static_cast<float>(calc.calcMeanRate(report_->getYearBeginDate(), report_->getEndDate()));
    return values;
}

// Replaces everything typed by hand, the rate since 1 January included. The database row stays as
// it was until OK.
void TFZvitResults::btn_RecalcClick() {
    const utl::AutoScreenCursor hourglass;
    setValues(calcResults());
}

void TFZvitResults::saveInfo() {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_RESULTS"), QStringLiteral("ID"),
                       core::Variant(report_->getResultsRecId()), nullptr);
    // The row must already exist, as nothing is inserted here. Finding none raises before a single
    // field is set.
    if (rec.Select() == 0)
        throw core::Exception(message(QStringLiteral("IDS_1")) +
                              utl::placeTrailer(QStringLiteral("TFZvitResults::saveInfo"),
                                                QStringLiteral("f_ZvitResults"), 129));
    // Reads the edits back in stored form: money of 123.45 becomes 12345, a count becomes a whole
    // number and the rate stays a fraction. Values since 1 January other than the rate are not
    // written, because the next opening derives them again from prev_.
    for (const ZvitLine& line : zvitResultsLines()) {
        const double v = edits_.at(name03(line))->value();
        switch (line.unit) {
            case Unit::Money:
                rec.SetField(name03(line), core::Variant(storedHundredths(v)));
                break;
            case Unit::Count:
                rec.SetField(name03(line), core::Variant(storedCount(v)));
                break;
            case Unit::Percent:
                rec.SetField(name03(line), core::Variant(v));
                rec.SetField(name04(line), core::Variant(edits_.at(name04(line))->value()));
                break;
        }
    }
    rec.Update();
}

void TFZvitResults::formShow() {
    // The kept form would otherwise open on whichever page was left last.
    pc_Results->setCurrentIndex(0);
    setFixedLanguage(reportLanguage());
    retitlePages();
    utl::hookModalFormMinimize(this);
}

}  // namespace TolvZvit
