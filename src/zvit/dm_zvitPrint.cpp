/*
 * Turns one regulatory report into the datasets and variables of a print template and opens the
 * result in the viewer. print remembers the report, refills the company, balance and results
 * tables, loads the template, binds the tables, sets the variables and shows it, in that order.
 * The fill methods and setRepVariables read the report through report_, so print must have set it
 * before they run. Figures become text in addRow through repVal2Str, so the tables hold strings
 * alone. The tables and the report engine live in one kept module and are reused, which is why
 * each fill empties its table first.
 */
#include "dm_zvitPrint.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>

#include "dm_Reps.h"
#include "kv_DBRecord.h"
#include "kv_Exception.h"
#include "kv_StrUtl.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "u_KeptInstance.h"
#include "u_ZvitLines.h"
#include "u_zvit.h"

namespace TolvZvit {

using core::DateTime;
using core::Variant;

namespace {

// The column layout shared by the company, balance and results tables. addRow writes these fields
// by name and isSectionStart compares category, so a rename here has to be made there too.
const char* const kFields[] = {"category", "name", "code", "value1", "value2"};

// A function-local static is built on the first call, so the holder is ready however early a
// caller asks. scPrintReport and instance share it.
Common::KeptInstance<TDMZvitPrint>& theModule() {
    static Common::KeptInstance<TDMZvitPrint> module;
    return module;
}

// Puts the function name and number given by the caller behind the message. It never returns,
// which lets the default branch of repVal2Str end without a value.
[[noreturn]] void raise(const QString& text, const char* function, int line) {
    throw core::Exception(
        text + utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("dm_zvitPrint"), line));
}

// Returned open, so rows can be appended at once.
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
    // Infinity and NaN have no digits to take apart, so they print as 0.0, just as zero does.
    if (value == 0.0 || !std::isfinite(value)) return QStringLiteral("0.0");
    const bool negative = value < 0;
    // Scientific form puts the first significant digit before the point, so the exponent alone
    // tells where the decimal point falls in the digit string. 0.15 becomes 1.50000000000000e-01:
    // exponent -1, digits 150000000000000.
    const QString sci = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±XX
    const qsizetype e = sci.indexOf(u'e');
    const int exponent = sci.mid(e + 1).toInt();
    const QString digits = sci.left(e).remove(u'.');  // 15 significant digits
    // Tenths: the digits down to the first decimal place.
    const int keep = exponent + 2;
    // keep is how many leading digits make up the tenths. For 0.15 it is 1: tenths starts as 1,
    // the next digit 5 raises it to 2, and the text is 0.2. For 12.34567 it is 3: tenths is 123,
    // the next digit 4 leaves it, and the text is 12.3.
    qint64 tenths = 0;
    if (keep > 0) {
        // Past the 15 digits held, zeros fill the places so that the magnitude stays right.
        for (int i = 0; i < keep; ++i)
            tenths = tenths * 10 + (i < digits.size() ? digits[i].digitValue() : 0);
        if (keep < digits.size() && digits[keep].digitValue() >= 5) ++tenths;
    } else if (keep == 0 && digits[0].digitValue() >= 5) {
        // With keep at 0 the first digit stands in the hundredths: 0.05 gives 0.1, 0.04 gives 0.0.
        // A negative keep means a value below 0.01, which stays at zero.
        tenths = 1;
    }
    QString text = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    // The sign returns only when a tenth is left, so -0.04 prints as 0.0 and not as -0.0.
    return negative && tenths != 0 ? u'-' + text : text;
}

// A whole date "dd.mm.yyyy"; with a time of day date and time, below one day the time alone; nothing
// for a report without a lodgement date.
QString lodgDateText(DateTime date) {
    if (date.isZero()) return QString();
    const QString dateText = date.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (!date.hasTime()) return dateText;
    const QString timeText = date.time().toString(QStringLiteral("hh:mm:ss"));
    // The value counts days, so one between 0 and 1 is a time without a date: 0.5 gives 12:00:00
    // alone.
    return date.value() < 1.0 && date.value() > 0.0 ? timeText : dateText + u' ' + timeText;
}

// Whether the current row's category differs from the row's before it.
bool isSectionStart(data::MemTable& table) {
    // recNo counts from 1 and valueAt from 0: on record 3, row is 2 and is compared with row 1.
    // The first record has nothing before it and counts as a start.
    const int row = table.recNo() - 1;
    if (row <= 0) return true;
    const int category = table.fieldByName(QStringLiteral("category")).index();
    return table.valueAt(row, category).toText() != table.valueAt(row - 1, category).toText();
}

QString text(const ufb::TDBRecord& rec, const char* field) {
    return rec.GetField(QLatin1String(field)).toText();
}

float number(const ufb::TDBRecord& rec, const QString& field) {
    // An empty column counts as 0, so a balance line without a figure prints 0.0 instead of a
    // blank.
    const Variant v = rec.GetField(field);
    return v.isEmpty() ? 0.0f : static_cast<float>(v.toDouble());
}

}  // namespace

// q_Form_ gets its single row here and print leaves it alone; the other three tables start empty.
// prRep_ is declared after the tables, so it is destroyed before the datasets bound to it.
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
        // The answer depends on the table's current row, so it holds just for the row being
        // printed at that moment. Returning false leaves any other name unresolved.
        data::MemTable* table = name == QLatin1String("balanceSectionStart")   ? q_Balance_.get()
                                : name == QLatin1String("resultsSectionStart") ? q_Results_.get()
                                                                               : nullptr;
        if (!table) return false;
        value = Variant(isSectionStart(*table) ? 1 : 0);
        return true;
    };
}

// Defaulted here because the header only forward-declares MemTable and Report, and unique_ptr
// needs the full types to delete them.
TDMZvitPrint::~TDMZvitPrint() = default;

TDMZvitPrint* TDMZvitPrint::instance() {
    return theModule().peek();
}

void TDMZvitPrint::scPrintReport(ZvitReportBase& report) {
    // Owned by the application object, like the main window's other modules: it lives for the run.
    TDMZvitPrint* module = theModule().get([]() -> TDMZvitPrint* {
        // With an application object the module becomes its child and Qt deletes it along with the
        // application. Without one, the static pointer below owns it until the program ends.
        if (QCoreApplication* app = QCoreApplication::instance()) return new TDMZvitPrint(app);
        static std::unique_ptr<TDMZvitPrint> own;
        own = std::make_unique<TDMZvitPrint>();
        return own.get();
    });
    module->print(report);
}

void TDMZvitPrint::print(ZvitReportBase& report) {
    // A plain pointer that stays set after the print, so the report has to outlive any later call
    // to a fill method or setRepVariables.
    report_ = &report;
    // Numbers and dates are formatted here with "." and "dd.mm.yyyy" explicitly, so the process
    // formats need not be re-applied.
    fillCopmanyInfo(*q_Info_);
    fillBalanceDS(*q_Balance_);
    fillResultsDS(*q_Results_);
    // By now a missing company or balance record has already raised, so such a print ends before
    // the viewer opens.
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

// The path starts at the program's folder, so the current working directory does not matter.
QString TDMZvitPrint::getTemplateFileName() {
    return QDir(os::programDir()).filePath(QStringLiteral("reports/zvit.prt"));
}

QString TDMZvitPrint::repVal2Str(float value, int kind) {
    switch (kind) {
        case vkNone:
            return QString();
        case vkMoney:
            // From hundredths to thousands is a division by 100 and by 1000. 1234567 stands for
            // 12345.67, becomes 12.34567 and prints as 12.3.
            return fixedOneDecimal(static_cast<double>(value) / 100000.0);
        case vkCount:
            // Cut toward zero, not rounded: 12.9 would print as 12.
            return QString::number(static_cast<qint64>(std::trunc(static_cast<double>(value))));
        case vkRate:
            return fixedOneDecimal(static_cast<double>(value));
        default:
            // kind is a plain int, so a number outside ValueKind can get here; it raises rather
            // than print a figure in the wrong unit.
            raise(QStringLiteral("Неизвестный тип значения для отчета"), "TDMZvitPrint::repVal2Str", 79);
    }
}

void TDMZvitPrint::addRow(data::MemTable& table, int kind, const QString& category, const QString& name,
                          const QString& code, float value1, float value2) {
    // Both texts are made before append, so an unknown kind raises without leaving a half-made row
    // behind.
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
    // Checked before emptyTable, so a failed load leaves the rows of the last print in place.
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
    // The label goes into category and the detail into name. vkNone turns the two zeros into empty
    // text, so no figures stand beside the details.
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
    // The order of the line table decides where the category changes, and so where isSectionStart
    // reports a new heading. Lines of one section have to stay together, or its heading prints
    // twice.
    for (const ZvitLine& line : zvitBalanceLines())
        addRow(table, vkMoney, zvitSectionPrinted(line.section), QString::fromUtf16(line.printed),
               QLatin1String(line.code), number(rec, line.column("_03")), number(rec, line.column("_04")));
    table.first();
}

void TDMZvitPrint::fillResultsDS(data::MemTable& table) {
    // Both loads come before emptyTable, so an error in either keeps the old rows. The first
    // printed value is the report's own, the second adds the previous results: 1500000 with 500000
    // before it prints as 15.0 and 20.0.
    const ZvitResultsValues own = report_->loadThisResults();
    const ZvitResultsValues total = ZvitResultsValues::sum(own, report_->loadPrevResults());
    emptyTable(table);
    // The integer lines in record order, then the rate line, which is not summed.
    const std::span<const ZvitLine> lines = zvitResultsLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The same index reads the line table and the values of the record, so both have to keep
        // one order.
        const ZvitLine& line = lines[i];
        const QString category = zvitSectionPrinted(line.section);
        const QString name = QString::fromUtf16(line.printed);
        if (line.unit == ZvitUnit::Percent) {
            // Rates of different periods cannot be added up, so both values come from the report's
            // own results. They print without the division that money gets.
            addRow(table, vkRate, category, name, QLatin1String(line.code), own.bp120_03, own.bp120_04);
            continue;
        }
        addRow(table, line.unit == ZvitUnit::Count ? vkCount : vkMoney, category, name,
               QLatin1String(line.code), static_cast<float>(own.lines[i]),
               static_cast<float>(total.lines[i]));
    }
}

void TDMZvitPrint::setRepVariables(preport::Report& report) {
    // Reads the company record again instead of sharing the one in fillCopmanyInfo, so it depends
    // on report_ alone and not on an earlier fill.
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
