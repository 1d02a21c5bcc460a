#include "f_ZvitBalance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kv_Exception.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_ZvitForms.h"
#include "u_zvit.h"

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Баланс - ", u""},
    {"IDS_1", u"Невозможно загрузить информацию о балансе ", u"Неможливо завантажити інформацію про баланс"},
};

const QString kPattern = QStringLiteral(",0.00;-,0.00");

QString column(const char* code, const char* suffix) {
    return QStringLiteral("BP") + QLatin1String(code) + QLatin1String(suffix);
}

}  // namespace

const TFZvitBalance::Line TFZvitBalance::kLines[35] = {
    {"010",
     0,
     u"Основные средства, другие необоротные активы, нематериальные активы (остаточная стоимость)",
     u"Основні засоби, інші необоротні матеріальні активи, нематеріальні активи (залишкова вартість)",
     {}},
    {"020",
     0,
     u"Долгосрочные финансовые инвестиции, которые учитываются по методу участия в капитале других "
     u"предприятий",
     u"Довгострокові фінансові інвестиції, які обліковуються за методом участі в капіталі інших підприємств",
     {}},
    {"030", 0, u"Денежные средства", u"Грошові кошти", {}},
    {"040", 0, u"Запасы", u"Запаси", {}},
    {"050", 0, u"Вексели полученные", u"Векселі отримані", {}},
    {"060",
     0,
     u"Дебиторская задолженность",
     u"Дебіторська заборгованість",
     {"061", "062", "063", "064", "065"}},
    {"061", 0, u"     по выданным финансовым кредитам", u"     за наданими фінансовими кредитами", {}},
    {"062",
     0,
     u"     по начисленным процентам по выданным финансовым кредитам",
     u"     за нарахованими відсотками за наданими фінансовими кредитами",
     {}},
    {"063",
     0,
     u"     по расчетам со страховыми компаниями",
     u"     за розрахунками зі страховими компаніями",
     {}},
    {"064", 0, u"     по платежам в бюджет", u"     за платежами до бюджету", {}},
    {"065", 0, u"     другая дебиторская задолженность", u"     інша дебіторська заборгованість", {}},
    {"070", 0, u"Расходы будущих периодов", u"Витрати майбутніх періодів", {}},
    {"080", 0, u"Всего активов", u"Усього активів", {}},
    {"090", 1, u"Капитал", u"Капітал", {"091", "092", "093", "094", "095", "096", "097"}},
    {"091", 1, u"     уставный капитал", u"     статутний капітал", {}},
    {"092", 1, u"     паевой капитал", u"     пайовий капітал", {}},
    {"093", 1, u"     дополнительный вложенный капитал", u"     додатковий вкладений капітал", {}},
    {"094", 1, u"     другой дополнительный капитал", u"     інший додатковий капітал", {}},
    {"095", 1, u"     резервный капитал", u"     резервний капітал", {}},
    {"096", 1, u"     неоплаченный капитал", u"     неоплачений капітал", {}},
    {"097", 1, u"     извлеченный капитал", u"     вилучений капітал", {}},
    {"100", 1, u"Нераспределенная прибыль", u"Нерозподілений прибуток", {}},
    {"110", 1, u"Собственный капитал, всего", u"Власний капітал, усього", {}},
    {"120",
     1,
     u"Привлеченный средства на платной и бесплатной основе",
     u"Залучені кошти на платній та безоплатній основі",
     {"121", "122", "123"}},
    {"121", 1, u"     от банков", u"     від банків", {}},
    {"122", 1, u"     от юридических особ", u"     від юридичних осіб", {}},
    {"123", 1, u"     от фиизческих лиц", u"     від фізичних осіб", {}},
    {"130", 1, u"Обязательства по счетам", u"Зобов'язання за розрахунками", {"131", "132", "133", "134"}},
    {"131", 1, u"     со страховыми компаниями", u"     зі страховими компаніями", {}},
    {"132", 1, u"     с бюджетом и позабюджетными фондами", u"     з бюджетом та позабюжетними фондами", {}},
    {"133", 1, u"     с участниками", u"     з учасниками", {}},
    {"134", 1, u"     другие кредиторы", u"     інші кредитори", {}},
    {"140", 1, u"Вексели выданные", u"Векселі видані", {}},
    {"150", 1, u"Доходы будущих периодов", u"Доходи майбутніх періодів", {}},
    {"160", 1, u"Всего пассивов", u"Усього пасивів", {}},
};

TFZvitBalance::TFZvitBalance(QWidget* owner)
    : ui::Form(QStringLiteral("FZvitBalance"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    addMessages(kTexts);
    buildLayout();
}

TFZvitBalance* TFZvitBalance::instance() {
    static QPointer<TFZvitBalance> form;
    if (!form) form = new TFZvitBalance(mainWindowOwner());
    return form;
}

int TFZvitBalance::scEditBalance(ZvitReportBase& report) {
    TFZvitBalance* form = instance();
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
    connect(bt_OK, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setFixedLanguage(reportLanguage());
    retitlePages();
}

void TFZvitBalance::retitlePages() {
    // The pages keep their translated titles in a property; the tab bar shows them.
    pc_Balance->setTabText(0, tSh_BalanceActive->property("tabTitle").toString());
    pc_Balance->setTabText(1, tSh_BalancePassive->property("tabTitle").toString());
}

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
    translations().addCaption(end, "text", QStringLiteral("  Конец, грн."), QStringLiteral("  Кiнець, грн."));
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
    for (const Line& line : kLines) {
        if (line.page != pageIndex) continue;
        QLineEdit* caption = captionCell(page, QStringLiteral("ed_") + QLatin1String(line.code));
        caption->setMinimumWidth(480);
        translations().addCaption(caption, "text", QString::fromUtf16(line.ru), QString::fromUtf16(line.uk));
        caption->setToolTip(QString::fromUtf16(line.ru));
        grid->addWidget(caption, row, 0);
        const bool total = line.terms.size() > 0;
        int col = 1;
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = column(line.code, suffix);
            ui::CurrencyEdit* edit = amountEdit(page, name, 2, kPattern, total);
            amounts_[name] = edit;
            grid->addWidget(edit, row, col++);
        }
        ++row;
    }
    grid->setRowStretch(row, 1);
    // The change handler of every detail line: the lines that some subtotal adds up. Only the user's
    // edit moves a subtotal, and only its own: loading shows the stored amounts as they are.
    for (const Line& line : kLines) {
        if (line.page != pageIndex) continue;
        for (const char* term : line.terms)
            for (const char* suffix : {"_03", "_04"})
                connect(amounts_.at(column(term, suffix)), &QDoubleSpinBox::valueChanged, this,
                        [this, &line, suffix] {
                            if (!loading_) recalcSum(line, suffix);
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
    rec_ = ufb::TDBRecord();
    rec_.setDatabase(TolvMain::getZarvelDb());
    rec_.setTableName(QStringLiteral("ZVIT_BALANCE"));
    rec_.SetKey(QStringLiteral("ID"), report.getBalanceRecId());
    if (rec_.Select() == 0)
        throw core::Exception(message(QStringLiteral("IDS_1")) +
                              utl::placeTrailer(QStringLiteral("TFZvitBalance::initForm"),
                                                QStringLiteral("f_ZvitBalance"), 57));
    const QScopedValueRollback loading(loading_, true);
    for (const Line& line : kLines)
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = column(line.code, suffix);
            amounts_.at(name)->setValue(static_cast<double>(rec_.GetField(name).toInt64()) * 0.01);
        }
}

void TFZvitBalance::recalcSum(const Line& total, const char* suffix) {
    double sum = 0.0;
    for (const char* term : total.terms) sum += amounts_.at(column(term, suffix))->value();
    amounts_.at(column(total.code, suffix))->setValue(sum);
}

void TFZvitBalance::recalcSums() {
    for (const Line& line : kLines) {
        if (line.terms.size() == 0) continue;
        for (const char* suffix : {"_03", "_04"}) recalcSum(line, suffix);
    }
}

void TFZvitBalance::saveInfo() {
    for (const Line& line : kLines)
        for (const char* suffix : {"_03", "_04"}) {
            const QString name = column(line.code, suffix);
            rec_.SetField(name, core::Variant(storedHundredths(amounts_.at(name)->value())));
        }
    rec_.Update();
}

void TFZvitBalance::formShow() {
    pc_Balance->setCurrentIndex(0);
    setFixedLanguage(reportLanguage());
    retitlePages();
    utl::hookModalFormMinimize(this);
}

}  // namespace TolvZvit
