#include "f_ZvitResults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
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
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_ZvitForms.h"

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Результаты - ", u"Результати - "},
    {"IDS_1", u"Невозможно загрузить информацию о результатах ",
     u"Неможливо завантажити інформацію про результати"},
};

using Unit = TFZvitResults::Unit;

QString name03(const char* code) {
    return QLatin1String(code) + QStringLiteral("_03");
}
QString name04(const char* code) {
    return QLatin1String(code) + QStringLiteral("_04");
}

QString indented(const char16_t* caption, int level) {
    static const QString blanks[] = {QString(), QStringLiteral("     "), QStringLiteral("        ")};
    return blanks[level] + QString::fromUtf16(caption);
}

}  // namespace

const TFZvitResults::Line TFZvitResults::kLines[46] = {
    {"BP010", 1, 0, u"Сумма выданных финансовых кредитов под залог",
     u"Сума наданих фінансових кредитів під заставу", Unit::Money, "BP011", "BP017"},
    {"BP011", 1, 1, u"изделий из драгоценных металлов и драгоценного камня",
     u"виробів із дорогоцінних металів та дорогоцінного каміння", Unit::Money, nullptr, nullptr},
    {"BP012", 1, 1, u"бытовой техники", u"побутової техніки", Unit::Money, nullptr, nullptr},
    {"BP013", 1, 1, u"автомобилей", u"автомобілів", Unit::Money, nullptr, nullptr},
    {"BP014", 1, 1, u"недвижимости", u"нерухомості", Unit::Money, nullptr, nullptr},
    {"BP015", 1, 1, u"ценных бумаг", u"цінних паперів", Unit::Money, nullptr, nullptr},
    {"BP016", 1, 1, u"неимущественных прав", u"немайнових прав", Unit::Money, nullptr, nullptr},
    {"BP017", 1, 1, u"другого имущества", u"іншого майна", Unit::Money, nullptr, nullptr},
    {"BP020", 1, 0, u"Оценочная стоимость имущества, принятого в залог",
     u"Оціночна вартість майна, прийнятого в заставу", Unit::Money, nullptr, nullptr},
    {"BP030", 1, 0, u"Сумма погашенных финансовых кредитов", u"Сума погашених фінансових кредитів",
     Unit::Money, nullptr, nullptr},
    {"BP031", 1, 1, u"погашено за счет имущества, внесенного в залог",
     u"погашено за рахунок майна, наданого в заставу", Unit::Money, nullptr, nullptr},
    {"BP040", 1, 0, u"Сумма начисленных процентов за пользование финансовыми кредитами",
     u"Сума нарахованих процентів за користування фінансовими кредитами", Unit::Money, nullptr, nullptr},
    {"BP050", 1, 0, u"Сумма погашенных процентов за пользование финансовыми кредитами",
     u"Сума погашених процентів за користування фінансовими кредитами", Unit::Money, nullptr, nullptr},
    {"BP051", 1, 1, u"погашено за счет имущества, внесенного под залог",
     u"погашено за рахунок майна, наданого в заставу", Unit::Money, nullptr, nullptr},
    {"BP060", 1, 0,
     u"Сумма полученной неустойки (пени, штрафов) за просрочку выполнения обязательств по выданным "
     u"финансовым кредитам",
     u"Сума отриманої неустойки (пені, штрафів) за прострочення виконання зобов'язань за наданими "
     u"фінансовими кредитами",
     Unit::Money, nullptr, nullptr},
    {"BP061", 1, 1, u"погашено за счет имущества, внесенного в залог",
     u"погашено за рахунок майна, наданого у заставу", Unit::Money, nullptr, nullptr},
    {"BP070", 1, 0, u"Средства, возвращенные ломбардом залогодателю",
     u"Кошти, повернуті ломбардом заставодавцю", Unit::Money, nullptr, nullptr},
    {"BP080", 1, 0, u"Общая сумма полученного дохода", u"Загальна сума отриманого доходу", Unit::Money,
     "BP081", "BP088"},
    {"BP081", 1, 1, u"начисленные проценты за пользование финансовыми кредитами",
     u"нараховані проценти за користування фінансовими кредитами", Unit::Money, nullptr, nullptr},
    {"BP082", 1, 2,
     u"начисленная неустойка (пеня, штраф) за просрочку выполнения обязательств по выданным финансовым "
     u"кредитам",
     u"нарахована неустойка (пеня, штраф) за прострочення виконання зобов'язань за наданими фінансовими "
     u"кредитами",
     Unit::Money, nullptr, nullptr},
    {"BP083", 1, 1, u"доход, полученный от реализации имущества, выданного в залог (кроме НДС)",
     u"дохід, отриманий від реалізації майна, наданого в заставу (за винятком ПДВ)", Unit::Money, nullptr,
     nullptr},
    {"BP084", 1, 1, u"от операций по сохранению имущества", u"від операцій за зберігання майна", Unit::Money,
     nullptr, nullptr},
    {"BP085", 1, 1, u"от предоставления услуг по оценке имущества", u"від надання послуг з оцінки майна",
     Unit::Money, nullptr, nullptr},
    {"BP086", 1, 1, u"по агентским договорам со страховыми компаниями",
     u"за агентськими договорами зі страховими компаніями", Unit::Money, nullptr, nullptr},
    {"BP087", 1, 1, u"от средств, размещенных на депозитных счетах в банках",
     u"від коштів, розміщених на депозитних рахунках у банках", Unit::Money, nullptr, nullptr},
    {"BP088", 1, 1, u"другие доходы", u"інші доходи", Unit::Money, nullptr, nullptr},
    {"BP090", 2, 0, u"Общая сумма расходов", u"Загальна сума витрат", Unit::Money, "BP091", "BP099"},
    {"BP091", 2, 1, u"расходы на заработную плату", u"витрати на заробітну плату", Unit::Money, nullptr,
     nullptr},
    {"BP092", 2, 1, u"затраты на оренду", u"витрати на оренду", Unit::Money, nullptr, nullptr},
    {"BP093", 2, 1, u"затраты на охрану", u"витрати на охорону", Unit::Money, nullptr, nullptr},
    {"BP094", 2, 1, u"затраты на страхование", u"витрати на страхування", Unit::Money, nullptr, nullptr},
    {"BP095", 2, 1, u"затраты на рекламу и маркетинговые услуги",
     u"витрати на рекламу та маркетингові послуги", Unit::Money, nullptr, nullptr},
    {"BP096", 2, 1, u"юридические услуги", u"юридичні послуги", Unit::Money, nullptr, nullptr},
    {"BP097", 2, 1, u"расходы на формирование резерва для покрытия рисков",
     u"витрати на формування резерву для покриття ризиків", Unit::Money, nullptr, nullptr},
    {"BP098", 2, 1, u"финансовые расходы", u"фінансові витрати", Unit::Money, nullptr, nullptr},
    {"BP099", 2, 1, u"другие расходы", u"інші витрати", Unit::Money, nullptr, nullptr},
    {"BP100", 2, 0, u"Количество выданных финансовых кредитов под залог",
     u"Кількість наданих фінансових кредитів під заставу", Unit::Count, "BP101", "BP107"},
    {"BP101", 2, 1, u"изделий из драгоценных металлов и драгоценного камня",
     u"виробів із дорогоцінних металів та дорогоцінного каміння", Unit::Count, nullptr, nullptr},
    {"BP102", 2, 1, u"бытовой техники", u"побутової техніки", Unit::Count, nullptr, nullptr},
    {"BP103", 2, 1, u"автомобилей", u"автомобілів", Unit::Count, nullptr, nullptr},
    {"BP104", 2, 1, u"недвижимости", u"нерухомості", Unit::Count, nullptr, nullptr},
    {"BP105", 2, 1, u"ценных бумаг", u"цінних паперів", Unit::Count, nullptr, nullptr},
    {"BP106", 2, 1, u"неимущественных прав", u"немайнових прав", Unit::Count, nullptr, nullptr},
    {"BP107", 2, 1, u"другого имущества", u"іншого майна", Unit::Count, nullptr, nullptr},
    {"BP110", 2, 0, u"Количество договоров, погашенных за счет имущества, данного в залог",
     u"Кількість договорів, погашених за рахунок майна, наданого в заставу", Unit::Count, nullptr, nullptr},
    {"BP120", 2, 0, u"Средневзвешенная годовая процентная ставка по финансовым кредитам, %",
     u"Середньозважена річна процентна ставка за фінансовими кредитами, %", Unit::Percent, nullptr, nullptr},
};

TFZvitResults::TFZvitResults(QWidget* owner)
    : ui::Form(QStringLiteral("FZvitResults"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    addMessages(kTexts);
    buildLayout();
}

TFZvitResults* TFZvitResults::instance() {
    static QPointer<TFZvitResults> form;
    if (!form) form = new TFZvitResults(mainWindowOwner());
    return form;
}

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
    connect(bt_OK, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setFixedLanguage(reportLanguage());
    retitlePages();
}

void TFZvitResults::buildPage(QWidget* page, int pageNumber) {
    auto* grid = new QGridLayout(page);
    grid->setSpacing(2);
    QLineEdit* head = captionCell(page, QStringLiteral("ed_Head_%1").arg(pageNumber));
    QLineEdit* period = captionCell(page, QStringLiteral("ed_Period_%1").arg(pageNumber));
    QLineEdit* year = captionCell(page, QStringLiteral("ed_Year_%1").arg(pageNumber));
    (pageNumber == 1 ? ed_Year_1 : ed_Year_2) = year;
    translations().addCaption(head, "text", QStringLiteral("Наименование показателя"),
                              QStringLiteral("Найменування показника"));
    translations().addCaption(period, "text", QStringLiteral("За период, грн."),
                              QStringLiteral("За перiод, грн."));
    translations().addCaption(year, "text", QStringLiteral("С начала, грн."),
                              QStringLiteral("З початку, грн."));
    for (QLineEdit* h : {head, period, year}) {
        QFont bold = h->font();
        bold.setBold(true);
        h->setFont(bold);
    }
    period->setFixedWidth(110);
    year->setFixedWidth(110);
    grid->addWidget(head, 0, 0);
    grid->addWidget(period, 0, 1);
    grid->addWidget(year, 0, 2);
    int row = 1;
    for (const Line& line : kLines) {
        if (line.page != pageNumber) continue;
        QLineEdit* caption = captionCell(page, QStringLiteral("ed_") + QLatin1String(line.code));
        caption->setMinimumWidth(520);
        translations().addCaption(caption, "text", indented(line.ru, line.level),
                                  indented(line.uk, line.level));
        grid->addWidget(caption, row, 0);
        const int decimals = line.unit == Unit::Count ? 0 : 2;
        const QString pattern =
            line.unit == Unit::Count ? QStringLiteral(",0;-,0") : QStringLiteral(",0.00;-,0.00");
        const bool sum = line.sumFrom != nullptr;
        ui::CurrencyEdit* e03 = amountEdit(page, name03(line.code), decimals, pattern, sum);
        if (sum) {
            QFont bold = e03->font();
            bold.setBold(true);
            e03->setFont(bold);
        } else {
            connect(e03, &QDoubleSpinBox::valueChanged, this, [this] { recalcSums(); });
        }
        // Only the mean rate since 1 January takes a correction.
        ui::CurrencyEdit* e04 =
            amountEdit(page, name04(line.code), decimals, pattern, line.unit != Unit::Percent);
        edits_[e03->objectName()] = e03;
        edits_[e04->objectName()] = e04;
        grid->addWidget(e03, row, 1);
        grid->addWidget(e04, row, 2);
        ++row;
    }
    grid->setRowStretch(row, 1);
}

void TFZvitResults::retitlePages() {
    pc_Results->setTabText(0, ts_Page1->property("tabTitle").toString());
    pc_Results->setTabText(1, ts_Page2->property("tabTitle").toString());
}

ui::CurrencyEdit* TFZvitResults::edit(const QString& name) const {
    const auto it = edits_.find(name);
    return it == edits_.end() ? nullptr : it->second;
}

// ---- loading and the sums -------------------------------------------------------------------------

void TFZvitResults::initForm(ZvitReportBase& report) {
    report_ = &report;
    // The form outlives an opening: the per-user file is named afresh each time.
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFZvitResults"));
    setFixedLanguage(reportLanguage());
    retitlePages();
    setWindowTitle(message(QStringLiteral("IDS_0")) + report.getPeriodName(true));
    showYearColumn();
    prev_ = report.loadPrevResults();
    setValues(report.loadThisResults());
    ready_ = true;
}

void TFZvitResults::showYearColumn() {
    // A chosen period has no values since 1 January.
    const bool shown = report_->getRepType() != zrtCustom;
    for (const Line& line : kLines) edits_.at(name04(line.code))->setVisible(shown);
    ed_Year_1->setVisible(shown);
    ed_Year_2->setVisible(shown);
}

void TFZvitResults::setValues(const ZvitResultsValues& values) {
    ready_ = false;
    fillEdits(values);
    ready_ = true;
    recalcSums();
}

void TFZvitResults::fillEdits(const ZvitResultsValues& values) {
    for (const Line& line : kLines) {
        const QString code = QLatin1String(line.code);
        if (line.unit == Unit::Percent) continue;
        const double v = static_cast<double>(values.line(code));
        edits_.at(name03(line.code))->setValue(line.unit == Unit::Money ? v / 100.0 : v);
    }
    edits_.at(QStringLiteral("BP120_03"))->setValue(values.bp120_03);
    edits_.at(QStringLiteral("BP120_04"))->setValue(values.bp120_04);
}

void TFZvitResults::recalcSums() {
    if (!ready_) return;
    for (const Line& line : kLines) {
        if (!line.sumFrom) continue;
        double sum = 0.0;
        bool inside = false;
        for (const Line& term : kLines) {
            if (qstrcmp(term.code, line.sumFrom) == 0) inside = true;
            if (inside) sum += edits_.at(name03(term.code))->value();
            if (qstrcmp(term.code, line.sumTo) == 0) break;
        }
        edits_.at(name03(line.code))->setValue(sum);
    }
    for (const Line& line : kLines) {
        if (line.unit == Unit::Percent) continue;
        const double prev = static_cast<double>(prev_.line(QLatin1String(line.code)));
        edits_.at(name04(line.code))
            ->setValue(edits_.at(name03(line.code))->value() +
                       (line.unit == Unit::Money ? prev / 100.0 : prev));
    }
}

// ---- recalculation and saving ---------------------------------------------------------------------

ZvitResultsValues TFZvitResults::calcResults() {
    ResultsCalulator calc;
    calc.calc(report_->getBeginDate(), report_->getEndDate());
    ZvitResultsValues values = calc.getResults();
    values.bp120_04 =
        static_cast<float>(calc.calcMeanRate(report_->getYearBeginDate(), report_->getEndDate()));
    return values;
}

void TFZvitResults::btn_RecalcClick() {
    const utl::AutoScreenCursor hourglass;
    setValues(calcResults());
}

void TFZvitResults::saveInfo() {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_RESULTS"), QStringLiteral("ID"),
                       core::Variant(report_->getResultsRecId()), nullptr);
    if (rec.Select() == 0)
        throw core::Exception(message(QStringLiteral("IDS_1")) +
                              utl::placeTrailer(QStringLiteral("TFZvitResults::saveInfo"),
                                                QStringLiteral("f_ZvitResults"), 129));
    for (const Line& line : kLines) {
        const double v = edits_.at(name03(line.code))->value();
        switch (line.unit) {
            case Unit::Money:
                rec.SetField(name03(line.code), core::Variant(storedHundredths(v)));
                break;
            case Unit::Count:
                rec.SetField(name03(line.code), core::Variant(storedCount(v)));
                break;
            case Unit::Percent:
                rec.SetField(name03(line.code), core::Variant(v));
                rec.SetField(name04(line.code), core::Variant(edits_.at(name04(line.code))->value()));
                break;
        }
    }
    rec.Update();
}

void TFZvitResults::formShow() {
    pc_Results->setCurrentIndex(0);
    setFixedLanguage(reportLanguage());
    retitlePages();
    utl::hookModalFormMinimize(this);
}

}  // namespace TolvZvit
