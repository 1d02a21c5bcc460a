#include "dm_zvitPrint.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <cmath>

#include "dm_Reps.h"
#include "kv_DBRecord.h"
#include "kv_Exception.h"
#include "kv_StrUtl.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "u_zvit.h"

namespace TolvZvit {

using core::DateTime;
using core::Variant;

namespace {

// The supervisor's form is Ukrainian whatever the interface language: these captions are its own and
// differ in places from the forms' captions.
struct Caption {
    const char* code;
    const char16_t* category;
    const char16_t* name;
};

const Caption kBalanceCaptions[] = {
    {"010", u"Активи",
     u" Основні засоби, інші необоротні матеріальні активи, нематеріальні \n активи (залишкова вартість)"},
    {"020", u"Активи",
     u" Довгострокові фінансові інвестиції, які обліковуються за методом \n участі в капіталі інших "
     u"підприємств"},
    {"030", u"Активи", u" Грошові кошти"},
    {"040", u"Активи", u" Запаси"},
    {"050", u"Активи", u" Векселі отримані"},
    {"060", u"Активи", u" Дебіторська заборгованість"},
    {"061", u"Активи", u"    за наданими фінансовими кредитами"},
    {"062", u"Активи", u"    за нарахованими відсотками за наданими фінансовими кредитами"},
    {"063", u"Активи", u"    за розрахунками зі страховими компаніями"},
    {"064", u"Активи", u"    платежами до бюджету"},
    {"065", u"Активи", u"    інша дебіторська заборгованість"},
    {"070", u"Активи", u" Витрати майбутніх періодів"},
    {"080", u"Активи", u" Усього активів"},
    {"090", u"Пасиви", u" Капітал"},
    {"091", u"Пасиви", u"    статутний капітал"},
    {"092", u"Пасиви", u"    пайовий капітал"},
    {"093", u"Пасиви", u"    додатковий вкладений капітал"},
    {"094", u"Пасиви", u"    інший додатковий капітал"},
    {"095", u"Пасиви", u"    резервний капітал"},
    {"096", u"Пасиви", u"    неоплачений капітал"},
    {"097", u"Пасиви", u"    вилучений капітал"},
    {"100", u"Пасиви", u" Нерозподілений прибуток"},
    {"110", u"Пасиви", u" Власний капітал, усього"},
    {"120", u"Пасиви", u" Залучені кошти на платній та безоплатній основі"},
    {"121", u"Пасиви", u"    від банків"},
    {"122", u"Пасиви", u"    від юридичних осіб"},
    {"123", u"Пасиви", u"    від фізичних осіб"},
    {"130", u"Пасиви", u" Зобов'язання за розрахунками"},
    {"131", u"Пасиви", u"    зі страховими компаніями"},
    {"132", u"Пасиви", u"    з бюджетом та позабюжетними фондами"},
    {"133", u"Пасиви", u"    з учасниками"},
    {"134", u"Пасиви", u"    інші кредитори"},
    {"140", u"Пасиви", u" Векселі видані"},
    {"150", u"Пасиви", u" Доходи майбутніх періодів"},
    {"160", u"Пасиви", u" Усього пасивів"},
};

const char16_t kCredit[] = u" 1. Дані про кредитну діяльність";
const char16_t kIncome[] = u" 2. Дані про доходи та витрати";
const char16_t kStats[] = u" 3. Статистична інформація";

// The 45 integer lines in record order, then line 120.
const Caption kResultsCaptions[] = {
    {"010", kCredit, u" Сума наданих фінансових кредитів під заставу"},
    {"011", kCredit, u"    виробів із дорогоцінних металів та дорогоцінного каміння"},
    {"012", kCredit, u"    побутової техніки"},
    {"013", kCredit, u"    автомобілів"},
    {"014", kCredit, u"    нерухомості"},
    {"015", kCredit, u"    цінних паперів"},
    {"016", kCredit, u"    немайнових прав"},
    {"017", kCredit, u"    іншого майна"},
    {"020", kCredit, u" Оціночна вартість майна, прийнятого в заставу"},
    {"030", kCredit, u" Сума погашених фінансових кредитів"},
    {"031", kCredit, u"    погашено за рахунок майна, наданого в заставу"},
    {"040", kCredit, u" Сума нарахованих процентів за користування фінансовими кредитами"},
    {"050", kCredit, u" Сума погашених процентів за користування фінансовими кредитами"},
    {"051", kCredit, u"    погашено за рахунок майна, наданого в заставу"},
    {"060", kCredit,
     u" Сума отриманої неустойки (пені, штрафів) за прострочення \n виконання зобов'язань за наданими "
     u"фінансовими кредитами"},
    {"061", kCredit, u"    погашено за рахунок майна, наданого у заставу"},
    {"070", kCredit, u" Кошти, повернуті ломбардом заставодавцю"},
    {"080", kCredit, u" Загальна сума отриманого доходу"},
    {"081", kCredit, u"    нараховані проценти за користування фінансовими кредитами"},
    {"082", kCredit,
     u"    нарахована неустойка (пеня, штраф) за прострочення виконання \n зобов'язань за наданими "
     u"фінансовими кредитами"},
    {"083", kCredit, u"    дохід, отриманий від реалізації майна, наданого в заставу (за \n винятком ПДВ)"},
    {"084", kCredit, u"    від операцій за зберігання майна"},
    {"085", kCredit, u"    від надання послуг з оцінки майна"},
    {"086", kCredit, u"    за агентськими договорами зі страховими компаніями"},
    {"087", kCredit, u"    від коштів, розміщених на депозитних рахунках у банках"},
    {"088", kCredit, u"    інші доходи"},
    {"090", kIncome, u" Загальна сума витрат"},
    {"091", kIncome, u"    витрати на заробітну плату"},
    {"092", kIncome, u"    витрати на оренду"},
    {"093", kIncome, u"    витрати на охорону"},
    {"094", kIncome, u"    витрати на страхування"},
    {"095", kIncome, u"    витрати на рекламу та маркетингові послуги"},
    {"096", kIncome, u"    юридичні послуги"},
    {"097", kIncome, u"    витрати на формування резерву для покриття ризиків"},
    {"098", kIncome, u"    фінансові витрати"},
    {"099", kIncome, u"    інші витрати"},
    {"100", kStats, u" Кількість наданих фінансових кредитів під заставу"},
    {"101", kStats, u"    виробів із дорогоцінних металів та дорогоцінного каміння"},
    {"102", kStats, u"    побутової техніки"},
    {"103", kStats, u"    автомобілів"},
    {"104", kStats, u"    нерухомості"},
    {"105", kStats, u"    цінних паперів"},
    {"106", kStats, u"    немайнових прав"},
    {"107", kStats, u"    іншого майна"},
    {"110", kStats, u" Кількість договорів, погашених за рахунок майна, наданого в заставу"},
    {"120", kStats, u" Середньозважена річна процентна ставка за фінансовими кредитами"},
};

static_assert(std::size(kResultsCaptions) == ZvitResultsValues::kLineCount + 1);

const char* const kFields[] = {"category", "name", "code", "value1", "value2"};

QPointer<TDMZvitPrint>& theModule() {
    static QPointer<TDMZvitPrint> module;
    return module;
}

[[noreturn]] void raise(const QString& text, const char* function, int line) {
    throw core::Exception(
        text + utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("dm_zvitPrint"), line));
}

std::unique_ptr<data::MemTable> newTable(const QString& name) {
    auto table = std::make_unique<data::MemTable>();
    table->setObjectName(name);
    for (const char* field : kFields) table->addField(QLatin1String(field), data::DataType::String, 1000);
    table->open();
    return table;
}

// Closed and opened again: the rows of the last print go.
void emptyTable(data::MemTable& table) {
    table.close();
    table.open();
}

// The value with one decimal, rounded half away from zero on its decimal digits (at most 15 significant
// ones), so that 0.15 gives 0.2 although the binary value lies just below it.
QString fixedOneDecimal(double value) {
    if (value == 0.0 || !std::isfinite(value)) return QStringLiteral("0.0");
    const bool negative = value < 0;
    const QString sci = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±XX
    const qsizetype e = sci.indexOf(u'e');
    const int exponent = sci.mid(e + 1).toInt();
    const QString digits = sci.left(e).remove(u'.');  // 15 significant digits
    // Tenths: the digits down to the first decimal place.
    const int keep = exponent + 2;
    qint64 tenths = 0;
    if (keep > 0) {
        for (int i = 0; i < keep; ++i)
            tenths = tenths * 10 + (i < digits.size() ? digits[i].digitValue() : 0);
        if (keep < digits.size() && digits[keep].digitValue() >= 5) ++tenths;
    } else if (keep == 0 && digits[0].digitValue() >= 5) {
        tenths = 1;
    }
    QString text = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    return negative && tenths != 0 ? u'-' + text : text;
}

// A whole date "dd.mm.yyyy"; with a time of day date and time, below one day the time alone; nothing
// for a report without a lodgement date.
QString lodgDateText(DateTime date) {
    if (date.isZero()) return QString();
    const QString dateText = date.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (!date.hasTime()) return dateText;
    const QString timeText = date.time().toString(QStringLiteral("hh:mm:ss"));
    return date.value() < 1.0 && date.value() > 0.0 ? timeText : dateText + u' ' + timeText;
}

// Whether the current row's category differs from the row's before it.
bool isSectionStart(data::MemTable& table) {
    const int row = table.recNo() - 1;
    if (row <= 0) return true;
    const int category = table.fieldByName(QStringLiteral("category")).index();
    return table.valueAt(row, category).toText() != table.valueAt(row - 1, category).toText();
}

QString text(const ufb::TDBRecord& rec, const char* field) {
    return rec.GetField(QLatin1String(field)).toText();
}

float number(const ufb::TDBRecord& rec, const QString& field) {
    const Variant v = rec.GetField(field);
    return v.isEmpty() ? 0.0f : static_cast<float>(v.toDouble());
}

}  // namespace

TDMZvitPrint::TDMZvitPrint(QObject* owner)
    : QObject(owner),
      q_Info_(newTable(QStringLiteral("q_Info"))),
      q_Balance_(newTable(QStringLiteral("q_Balance"))),
      q_Results_(newTable(QStringLiteral("q_Results"))),
      q_Form_(std::make_unique<data::MemTable>()),
      prRep_(std::make_unique<preport::Report>()) {
    setObjectName(QStringLiteral("DMZvitPrint"));
    q_Form_->addField(QStringLiteral("title"), data::DataType::String, 100);
    q_Form_->open();
    q_Form_->append();
    q_Form_->fieldByName(QStringLiteral("title")).setValue(QStringLiteral("Фінансовий звіт"));
    q_Form_->post();
    prRep_->setName(QStringLiteral("prRep"));
    prRep_->setTitle(QStringLiteral("Фінансовий звіт"));
    // The template heads each section of the balance and the results once: on its first row.
    prRep_->onUnknownVariable = [this](const QString& name, Variant& value) {
        data::MemTable* table = name == QLatin1String("balanceSectionStart")   ? q_Balance_.get()
                                : name == QLatin1String("resultsSectionStart") ? q_Results_.get()
                                                                               : nullptr;
        if (!table) return false;
        value = Variant(isSectionStart(*table) ? 1 : 0);
        return true;
    };
}

TDMZvitPrint::~TDMZvitPrint() = default;

TDMZvitPrint* TDMZvitPrint::instance() {
    return theModule().data();
}

void TDMZvitPrint::scPrintReport(ZvitReportBase& report) {
    // Owned by the application object, like the main window's other modules: it lives for the run.
    if (!theModule()) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            theModule() = new TDMZvitPrint(app);
        } else {
            static std::unique_ptr<TDMZvitPrint> own;
            own = std::make_unique<TDMZvitPrint>();
            theModule() = own.get();
        }
    }
    theModule()->print(report);
}

void TDMZvitPrint::print(ZvitReportBase& report) {
    report_ = &report;
    // Numbers and dates are formatted here with "." and "dd.mm.yyyy" explicitly, so the process
    // formats need not be re-applied.
    fillCopmanyInfo(*q_Info_);
    fillBalanceDS(*q_Balance_);
    fillResultsDS(*q_Results_);
    prRep_->loadTemplate(getTemplateFileName());
    bindTables();
    setRepVariables(*prRep_);
    TolvReports::showReportInViewer(*prRep_, true);
}

void TDMZvitPrint::bindTables() {
    prRep_->bindDataset(QStringLiteral("q_Form"), *q_Form_);
    prRep_->bindDataset(QStringLiteral("q_Info"), *q_Info_);
    prRep_->bindDataset(QStringLiteral("q_Balance"), *q_Balance_);
    prRep_->bindDataset(QStringLiteral("q_Results"), *q_Results_);
}

QString TDMZvitPrint::getTemplateFileName() {
    return QDir(os::programDir()).filePath(QStringLiteral("reports/zvit.prt"));
}

QString TDMZvitPrint::repVal2Str(float value, int kind) {
    switch (kind) {
        case vkNone:
            return QString();
        case vkMoney:
            return fixedOneDecimal(static_cast<double>(value) / 100000.0);
        case vkCount:
            return QString::number(static_cast<qint64>(std::trunc(static_cast<double>(value))));
        case vkRate:
            return fixedOneDecimal(static_cast<double>(value));
        default:
            raise(QStringLiteral("Неизвестный тип значения для отчета"), "TDMZvitPrint::repVal2Str", 79);
    }
}

void TDMZvitPrint::addRow(data::MemTable& table, int kind, const QString& category, const QString& name,
                          const QString& code, float value1, float value2) {
    const QString v1 = repVal2Str(value1, kind);
    const QString v2 = repVal2Str(value2, kind);
    table.append();
    table.fieldByName(QStringLiteral("category")).setValue(category);
    table.fieldByName(QStringLiteral("name")).setValue(name);
    table.fieldByName(QStringLiteral("code")).setValue(code);
    table.fieldByName(QStringLiteral("value1")).setValue(v1);
    table.fieldByName(QStringLiteral("value2")).setValue(v2);
    table.post();
}

void TDMZvitPrint::fillCopmanyInfo(data::MemTable& table) {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_COMPANY"), QStringLiteral("ID"),
                       Variant(report_->getCompanyRecId()), nullptr);
    if (rec.Select() == 0)
        raise(QStringLiteral("Невозможно загрузить информацию о предприятии "),
              "TDMZvitPrint::fillCopmanyInfo", 325);
    emptyTable(table);
    const QString code = text(rec, "ICTEL_CD");
    // The number alone decides: an empty dialling code still gives "() " before it.
    auto phone = [&](const char* field) {
        const QString n = text(rec, field);
        return n.isEmpty() ? n : u'(' + code + QStringLiteral(") ") + n;
    };
    const std::pair<const char16_t*, QString> rows[] = {
        {u"Поштовий індекс", text(rec, "POST_CD")},
        {u"Область", text(rec, "REG_NM")},
        {u"Район", text(rec, "REG_PART")},
        {u"Населений пункт", text(rec, "CITY_NM")},
        {u"Вулиця", text(rec, "STR_NM")},
        {u"Будинок, квартира", text(rec, "BULD_N")},
        {u"Телефон", phone("PHN_N")},
        {u"Факс", phone("FAX_N")},
        {u"Ідентифікаційний код за ЄДРПОУ", text(rec, "EDR_CD")},
        {u"П.І.Б. керівника ломбарду",
         text(rec, "SN_SVIS") + u' ' + text(rec, "N_SVIS") + u' ' + text(rec, "MN_SVIS")},
        {u"П.І.Б. головного бухгалтера ломбарду",
         text(rec, "CHACC_SN") + u' ' + text(rec, "CHACC_NM") + u' ' + text(rec, "CHACC_MN")},
    };
    for (const auto& [label, value] : rows)
        addRow(table, vkNone, QString::fromUtf16(label), value, QString(), 0, 0);
}

void TDMZvitPrint::fillBalanceDS(data::MemTable& table) {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_BALANCE"), QStringLiteral("ID"),
                       Variant(report_->getBalanceRecId()), nullptr);
    if (rec.Select() == 0)
        raise(QStringLiteral("Невозможно загрузить информацию о балансе "), "TDMZvitPrint::fillBalanceDS",
              101);
    emptyTable(table);
    for (const Caption& c : kBalanceCaptions) {
        const QString column = QStringLiteral("BP") + QLatin1String(c.code);
        addRow(table, vkMoney, QString::fromUtf16(c.category), QString::fromUtf16(c.name),
               QLatin1String(c.code), number(rec, column + QStringLiteral("_03")),
               number(rec, column + QStringLiteral("_04")));
    }
    table.first();
}

void TDMZvitPrint::fillResultsDS(data::MemTable& table) {
    const ZvitResultsValues own = report_->loadThisResults();
    const ZvitResultsValues total = ZvitResultsValues::sum(own, report_->loadPrevResults());
    emptyTable(table);
    for (int i = 0; i < ZvitResultsValues::kLineCount; ++i) {
        const Caption& c = kResultsCaptions[i];
        const auto line = static_cast<size_t>(i);
        const int kind = i < ZvitResultsValues::kMoneyLineCount ? vkMoney : vkCount;
        addRow(table, kind, QString::fromUtf16(c.category), QString::fromUtf16(c.name), QLatin1String(c.code),
               static_cast<float>(own.lines[line]), static_cast<float>(total.lines[line]));
    }
    const Caption& rate = kResultsCaptions[ZvitResultsValues::kLineCount];
    addRow(table, vkRate, QString::fromUtf16(rate.category), QString::fromUtf16(rate.name),
           QLatin1String(rate.code), own.bp120_03, own.bp120_04);
}

void TDMZvitPrint::setRepVariables(preport::Report& report) {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_COMPANY"), QStringLiteral("ID"),
                       Variant(report_->getCompanyRecId()), nullptr);
    if (rec.Select() == 0)
        raise(QStringLiteral("Невозможно загрузить информацию о предприятии "),
              "TDMZvitPrint::setRepVariables", 305);
    report.setVariable(QStringLiteral("repPeriod"), report_->getPeriodName(true));
    report.setVariable(QStringLiteral("lodgDate"), lodgDateText(report_->getLodgDate()));
    report.setVariable(QStringLiteral("companyName"), text(rec, "FULL_NM"));
    report.setVariable(
        QStringLiteral("directorName"),
        utl::StrUtl::surnameInitials(text(rec, "SN_SVIS"), text(rec, "N_SVIS"), text(rec, "MN_SVIS")));
    report.setVariable(
        QStringLiteral("bookkiperName"),
        utl::StrUtl::surnameInitials(text(rec, "CHACC_SN"), text(rec, "CHACC_NM"), text(rec, "CHACC_MN")));
}

}  // namespace TolvZvit
