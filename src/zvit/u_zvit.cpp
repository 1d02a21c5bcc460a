/*
 * Creates, stores and loads the regulatory reports and reads their results from the database. The
 * base class does the storing; a subclass for each kind of period turns its own fields into a
 * begin and an end date, and back again when a row is loaded. An id of 0 marks a report not yet
 * stored: firstSave() needs it so and sets the id after its commit, while save() needs it set.
 * Figures since 1 January can be formed by adding loadPrevResults() to the period's own, both read
 * in the order of the line table.
 */
#include "u_zvit.h"

#include <utility>

#include "kv_DBRecord.h"
#include "kv_DateUtl.h"
#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/fb/Error.h"
#include "u_DbFields.h"
#include "u_ZvitLines.h"

namespace TolvZvit {

using core::DateTime;
using core::Variant;

namespace {

// A key is the prefix u_zvit. plus the short key given to raise(), so renaming one means changing
// both places. Some texts are completed by an addition, such as a table name or a quarter's
// number.
const kvtr::Text kZvitTexts[] = {
    {"u_zvit.scCreateZvitReport.Exception", u"Недопустимый тип отчета ", u"Недопустимий тип звіту"},
    {"u_zvit.getChildRecId.Exception", u"Для отчета должна быть только запись в дочерней таблице ",
     u"Для звіту повинний бути тільки запис у дочірній таблиці"},
    {"u_zvit.isRepPeriodBusy.Exception", u"Функция не должна вызываться для существующего отчета.",
     u"Функція не повинна викликатися для існуючого звіту."},
    {"u_zvit.isRepPeriodBusy.Exception2",
     u"Отчет на заданный период заданного типа в БД должен быть только один.",
     u"Звіт на зазначений період зазначеного типу в БД повинний бути тільки один."},
    {"u_zvit.firstSave.Exception", u"Отчет должен быть новый (не сохранен в БД).",
     u"Звіт повинен бути новим (не збережений в БД)."},
    {"u_zvit.save.Exception", u"Отчет должен быть не новый (уже сохранен в БД).",
     u"Звіт повинен бути не новим (вже збережений в БД)."},
    {"u_zvit.loadThisResults.Exception", u"Невозможно загрузить информацию о результатах ",
     u"Неможливо завантажити інформацію про результати"},
    {"u_zvit.setPeriod.Exception", u"Недопустимое значение квартала: ", u"Недопустиме значення кварталу:"},
    {"u_zvit.ZvitReportMonth.setPeriod.Exception", u"Недопустимое значение месяца: ",
     u"Недопустиме значення місяця: "},
    {"u_zvit.ZvitReportCustom.setPeriod.Exception", u"Не введена начальная дата периода.",
     u"Не зазначена початкова дата періоду."},
    {"u_zvit.ZvitReportCustom.setPeriod.Exception2", u"Не введена конечная дата периода.",
     u"Не зазначена кінцева дата періоду."},
    {"u_zvit.ZvitReportCustom.setPeriod.Exception3",
     u"Конечная дата периода не должна быть меньше начальной.",
     u"Кінцева дата періоду не повинна бути меншою за початкову"},
};

// The translated text of the key (without the unit's prefix), an addition, and the place trailer.
[[noreturn]] void raise(const char* key, const char* function, int line,
                        const QString& addition = QString()) {
    // The line number comes in as an argument because __LINE__ written here would name this line
    // for every error.
    throw core::Exception(kvtr::textOf(kZvitTexts, "u_zvit.", key) + addition +
                          utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("u_zvit"), line));
}

std::function<void()>& firstSaveGapHook() {
    static std::function<void()> hook;
    return hook;
}

// A stored date parameter: NULL for the zero date.
Variant dateOrNull(DateTime date) {
    return date.isZero() ? Variant::null() : Variant(date.datePart());
}

// The day before the first day of the month; month 13 is January of the next year.
DateTime dayBeforeMonth(int year, int month) {
    // Lets callers pass the month after the period's last: (2024, 13) becomes January 2025 and
    // gives 31 December 2024, (2024, 3) gives 29 February. Only one wrap is made, so the month may
    // be at most 24.
    if (month > 12) {
        month -= 12;
        ++year;
    }
    return DateTime::encode(year, month, 1).addDays(-1);
}

QString withYear(const QString& name, int year) {
    return name + u' ' + QString::number(year) + u' ' + kvtr::tr("common.yearLetter", u"р.");
}

// The results' integer lines, in record order: every line but the rate line at the end.
std::span<const ZvitLine> integerLines() {
    return zvitResultsLines().first(ZvitResultsValues::kLineCount);
}

// Another workstation stored the same type and period between our test and our insert.
bool isPeriodTaken(const fb::Error& e) {
    // Both tests are needed: the error code alone also fits other unique keys, and such an error
    // must reach the caller.
    return e.hasGdsCode(fb::gds::UniqueKey) &&
           e.fullText().contains(QLatin1String("UNQ_ZVIT_REPORTS_PERIOD"));
}

}  // namespace

// ---- results values ---------------------------------------------------------------------------------

int ZvitResultsValues::indexOf(const QString& code) {
    // Expects the full name: BP020 gives 8, while 020 gives -1. So does BP120, as the rate is not
    // an integer line.
    const std::span<const ZvitLine> lines = integerLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (code == lines[i].name()) return static_cast<int>(i);
    return -1;
}

qint64& ZvitResultsValues::line(const QString& code) {
    const int i = indexOf(code);
    if (i < 0) throw core::Exception(QStringLiteral("ZvitResultsValues: no line ") + code);
    return lines[static_cast<size_t>(i)];
}

qint64 ZvitResultsValues::line(const QString& code) const {
    // The other overload only looks the line up, and the value goes back as a copy, so the const
    // object is not changed.
    return const_cast<ZvitResultsValues*>(this)->line(code);
}

void ZvitResultsValues::clear() {
    *this = ZvitResultsValues();
}

// Adds line by line; subtotals come out right too, as the sum of two subtotals is the subtotal of
// the sums. The two rates stay as in a new object, because the percentages of two periods cannot
// be added.
ZvitResultsValues ZvitResultsValues::sum(const ZvitResultsValues& a, const ZvitResultsValues& b) {
    ZvitResultsValues s;
    for (size_t i = 0; i < s.lines.size(); ++i) s.lines[i] = a.lines[i] + b.lines[i];
    return s;
}

// ---- the report -------------------------------------------------------------------------------------

ZvitReportBase::~ZvitReportBase() = default;

// The function runs once in firstSave(), between the period test and the insert, the moment in
// which another workstation may store the same period. A later call replaces a hook that has not
// run yet.
void ZvitReportBase::setFirstSaveGapHook(std::function<void()> hook) {
    firstSaveGapHook() = std::move(hook);
}

std::unique_ptr<ZvitReportBase> ZvitReportBase::scCreateZvitReport(int type) {
    switch (type) {
        case zrtQuarter:
            return std::make_unique<ZvitReportQuarter>();
        case zrtMonth:
            return std::make_unique<ZvitReportMonth>();
        case zrtCustom:
            return std::make_unique<ZvitReportCustom>();
        default:
            // raise() does not return, so no value is needed here. A stored row with an unknown
            // REP_TYPE ends here too, by way of scLoadZvitReport().
            raise("scCreateZvitReport.Exception", "ZvitReportBase::scCreateZvitReport", __LINE__);
    }
}

// The row's type is read first because it decides the class; the other columns then go to that
// object. Child rows are not read here but looked up when asked for.
std::unique_ptr<ZvitReportBase> ZvitReportBase::scLoadZvitReport(int id) {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_REPORTS"), QStringLiteral("ID"), Variant(id), nullptr);
    rec.Select();
    std::unique_ptr<ZvitReportBase> report =
        scCreateZvitReport(rec.GetField(QStringLiteral("REP_TYPE")).toInt());
    report->setId(id);
    report->setLodgDate(DateTime());
    const Variant lodg = rec.GetField(QStringLiteral("LODG_DATE"));
    // A NULL column leaves the zero date set above, the reverse of what dateOrNull() stores.
    if (!lodg.isEmpty()) report->setLodgDate(lodg.toDateTime());
    // Quarter and month are derived from the begin date alone; a chosen period keeps both dates.
    report->setPeriodDates(rec.GetField(QStringLiteral("B_DATE")).toDateTime(),
                           rec.GetField(QStringLiteral("E_DATE")).toDateTime());
    return report;
}

// 0 means no row, a normal answer for ZVIT_COMPANY: firstSave() copies nothing when the office's
// row 1 is missing.
int ZvitReportBase::getChildRecId(const QString& tableName) const {
    ufb::TDBRecord rec(tableName, QStringLiteral("ID_REPORT"), Variant(id_), nullptr);
    const int count = rec.Select();
    if (count == 0) return 0;
    if (count > 1) raise("getChildRecId.Exception", "ZvitReportBase::getChildRecId", __LINE__, tableName);
    return rec.GetField(QStringLiteral("ID")).toInt();
}

int ZvitReportBase::getCompanyRecId() const {
    return getChildRecId(QStringLiteral("ZVIT_COMPANY"));
}

int ZvitReportBase::getBalanceRecId() const {
    return getChildRecId(QStringLiteral("ZVIT_BALANCE"));
}

int ZvitReportBase::getResultsRecId() const {
    return getChildRecId(QStringLiteral("ZVIT_RESULTS"));
}

// Gives the id of the stored report with the same type and exactly the same dates, or 0. Overlap
// does not count: a chosen period of 1 January to 31 March blocks neither the first quarter, which
// has another type, nor a chosen period ending on 30 March. A stored report would find itself,
// hence the test of the id.
int ZvitReportBase::isRepPeriodBusy() const {
    if (id_ != 0) raise("isRepPeriodBusy.Exception", "ZvitReportBase::isRepPeriodBusy", __LINE__);
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(
        QStringLiteral("Select id from ZVIT_REPORTS where\n"
                       "REP_TYPE = :typ and B_DATE = :bDate and E_DATE = :eDate"));
    q->setParam(QStringLiteral("typ"), Variant(static_cast<int>(repType_)));
    q->setParam(QStringLiteral("bDate"), Variant(getBeginDate().datePart()));
    q->setParam(QStringLiteral("eDate"), Variant(getEndDate().datePart()));
    q->open();
    q->fetchAll();
    const int count = q->recordCount();
    if (count == 0) return 0;
    if (count > 1) raise("isRepPeriodBusy.Exception2", "ZvitReportBase::isRepPeriodBusy", __LINE__);
    q->first();
    return q->fieldByName(QStringLiteral("ID")).value().toInt();
}

// Returns 0 when the report was stored, or the id of the report that already holds the period;
// this object then stays new. The test at the start catches the usual case, and the database's
// unique key settles the race that remains. The report and its child rows share one transaction,
// so a failed insert leaves none of them behind.
int ZvitReportBase::firstSave() {
    if (const int taken = isRepPeriodBusy()) return taken;
    if (id_ != 0) raise("firstSave.Exception", "ZvitReportBase::firstSave", __LINE__);
    // Once only: the hook may itself store a report.
    if (std::function<void()> hook = std::exchange(firstSaveGapHook(), {})) hook();

    ufb::UnitOfWork unit(TolvMain::getZarvelDb());
    // A generator value once taken is not given back, even when the inserts fail.
    const int newId = udb::genId(QStringLiteral("GEN_ZVIT_REPORTS_ID"), unit.get());
    try {
        std::unique_ptr<fb::Query> q = udb::createQuery(unit.get());
        q->setSql(
            QStringLiteral("Insert into ZVIT_REPORTS(ID, REP_TYPE, B_DATE, E_DATE, LODG_DATE)\n"
                           "values (:ID, :REP_TYPE, :B_DATE, :E_DATE, :LODG_DATE)"));
        q->setParam(QStringLiteral("ID"), Variant(newId));
        q->setParam(QStringLiteral("REP_TYPE"), Variant(static_cast<int>(repType_)));
        q->setParam(QStringLiteral("B_DATE"), Variant(getBeginDate().datePart()));
        q->setParam(QStringLiteral("E_DATE"), Variant(getEndDate().datePart()));
        q->setParam(QStringLiteral("LODG_DATE"), dateOrNull(lodgDate_));
        q->execSql();

        // The report's own copy of the office's company row; none when row 1 is missing.
        QString columns;
        // Entry 0 of the list is left out; entries 1 to 18 each get a comma in front, as ID_REPORT
        // precedes them. The same string serves the insert list and the select, so each value
        // lands in the column of its own name.
        for (int i = 1; i < 19; ++i)
            columns += QStringLiteral(", ") + QLatin1String(TolvLogic::zvitCompanyFields[i]);
        // The cast gives the parameter a type, which Firebird cannot infer in a select list.
        q->setSql(QStringLiteral("Insert into ZVIT_COMPANY (ID_REPORT") + columns +
                  QStringLiteral(")\nselect cast(:ID_REPORT as integer)") + columns +
                  QStringLiteral(" from ZVIT_COMPANY where ID = 1"));
        q->setParam(QStringLiteral("ID_REPORT"), Variant(newId));
        q->execSql();

        // This insert and the next fill only the link to the report, but the rows must exist:
        // loadThisResults() raises without one.
        q->setSql(QStringLiteral("Insert into ZVIT_BALANCE (ID_REPORT)\nvalues (") + QString::number(newId) +
                  QStringLiteral(")"));
        q->execSql();
        q->setSql(QStringLiteral("Insert into ZVIT_RESULTS (ID_REPORT)\nvalues (") + QString::number(newId) +
                  QStringLiteral(")"));
        q->execSql();
        q.reset();
        unit.commit();
    } catch (const fb::Error& e) {
        // Ended before the other report is looked for, so that nothing of ours stays locked.
        unit.rollback();
        // The second look is possible because the id is still 0. If it finds nothing, the original
        // error goes on to the caller.
        if (isPeriodTaken(e)) {
            // The other workstation's report is committed: hand it back as if our test had found it.
            if (const int other = isRepPeriodBusy()) return other;
        }
        throw;
    }
    // Set only after the commit, so a failure leaves the report new and firstSave() can be called
    // again.
    setId(newId);
    return 0;
}

// Writes the lodging date alone; type and period stay as firstSave() stored them. A zero date
// clears the column to NULL.
void ZvitReportBase::save() {
    if (id_ == 0) raise("save.Exception", "ZvitReportBase::save", __LINE__);
    ufb::UnitOfWork unit(TolvMain::getZarvelDb());
    {
        std::unique_ptr<fb::Query> q = udb::createQuery(unit.get());
        q->setSql(QStringLiteral("Update ZVIT_REPORTS set \nLODG_DATE = :LODG_DATE\nwhere id = ") +
                  QString::number(id_));
        q->setParam(QStringLiteral("LODG_DATE"), dateOrNull(lodgDate_));
        q->execSql();
    }
    unit.commit();
}

DateTime ZvitReportBase::getYearBeginDate() const {
    return DateTime::encode(getBeginDate().date().year(), 1, 1);
}

// Takes the period's own figures (_03); of the _04 columns only the rate is read. Without a
// results row the record id is 0, and a select that finds nothing raises.
ZvitResultsValues ZvitReportBase::loadThisResults() const {
    ufb::TDBRecord rec(QStringLiteral("ZVIT_RESULTS"), QStringLiteral("ID"), Variant(getResultsRecId()),
                       nullptr);
    if (rec.Select() == 0) raise("loadThisResults.Exception", "ZvitReportBase::loadThisResults", __LINE__);
    ZvitResultsValues values;
    const std::span<const ZvitLine> lines = integerLines();
    for (size_t i = 0; i < lines.size(); ++i)
        values.lines[i] = rec.GetField(lines[i].column("_03")).toInt64();
    values.bp120_03 = static_cast<float>(rec.GetField(zvitRateLine().column("_03")).toDouble());
    values.bp120_04 = static_cast<float>(rec.GetField(zvitRateLine().column("_04")).toDouble());
    return values;
}

// Adds up the stored reports of the same type that begin in this year before this period. A
// monthly report for March 2024 takes begin dates from 1 January up to but not including 1 March,
// so January and February. Keeping to one type stops a quarter being counted on top of its months.
// A period without a stored report adds nothing.
ZvitResultsValues ZvitReportBase::loadPrevResults() const {
    QString sql = QStringLiteral("Select ");
    const std::span<const ZvitLine> lines = integerLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString column = lines[i].column("_03");
        if (i > 0) sql += QStringLiteral(", ");
        sql += QStringLiteral("sum(") + column + QStringLiteral(") as  ") + column;
    }
    sql += QStringLiteral(
        "\n from ZVIT_RESULTS REZ\n"
        "left join ZVIT_REPORTS REP on REP.id = REZ.ID_REPORT\n"
        "where REP.REP_TYPE = :repType\n"
        "and REP.B_DATE >= :dBeg and REP.B_DATE < :dEnd");
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(sql);
    q->setParam(QStringLiteral("repType"), Variant(static_cast<int>(repType_)));
    q->setParam(QStringLiteral("dBeg"), Variant(getYearBeginDate()));
    q->setParam(QStringLiteral("dEnd"), Variant(getBeginDate().datePart()));
    q->open();
    ZvitResultsValues values;
    if (q->eof()) return values;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A sum over no rows gives one row of NULLs, not an empty set. January's range is empty,
        // so its values come through here and become zeros.
        const Variant v = q->fieldByName(lines[i].column("_03")).value();
        values.lines[i] = v.isEmpty() ? 0 : v.toInt64();
    }
    return values;
}

// ---- quarterly --------------------------------------------------------------------------------------

DateTime ZvitReportQuarter::getBeginDate() const {
    return DateTime::encode(year_, 3 * quarter_ - 2, 1);
}

DateTime ZvitReportQuarter::getEndDate() const {
    // The second quarter passes 7 and gets 30 June; the fourth passes 13, which dayBeforeMonth()
    // carries into the next year.
    return dayBeforeMonth(year_, 3 * quarter_ + 1);
}

void ZvitReportQuarter::setPeriodDates(DateTime begin, DateTime) {
    const QDate d = begin.date();
    year_ = d.year();
    // Integer division maps every month of a quarter alike: 4, 5 and 6 give 1, plus 1 is quarter
    // 2.
    quarter_ = (d.month() - 1) / 3 + 1;
}

QString ZvitReportQuarter::getPeriodName(bool withYearToo) const {
    const QString name = QString::number(quarter_) + QStringLiteral(" квартал");
    return withYearToo ? withYear(name, year_) : name;
}

// The check comes before the assignments, so a refused quarter leaves the former period in place.
void ZvitReportQuarter::setPeriod(int year, int quarter) {
    if (quarter < 1 || quarter > 4)
        raise("setPeriod.Exception", "ZvitReportQuarter::setPeriod", __LINE__, QString::number(quarter));
    year_ = year;
    quarter_ = quarter;
}

// ---- monthly ----------------------------------------------------------------------------------------

DateTime ZvitReportMonth::getBeginDate() const {
    return DateTime::encode(year_, month_, 1);
}

DateTime ZvitReportMonth::getEndDate() const {
    return dayBeforeMonth(year_, month_ + 1);
}

void ZvitReportMonth::setPeriodDates(DateTime begin, DateTime) {
    const QDate d = begin.date();
    year_ = d.year();
    month_ = d.month();
}

QString ZvitReportMonth::getPeriodName(bool withYearToo) const {
    // The supervisor's forms are Ukrainian: the month keeps its Ukrainian name in either interface.
    const QString name = utl::DateUtl::monthNameUk(month_, false);
    return withYearToo ? withYear(name, year_) : name;
}

void ZvitReportMonth::setPeriod(int year, int month) {
    if (month < 1 || month > 12)
        raise("ZvitReportMonth.setPeriod.Exception", "ZvitReportMonth::setPeriod", __LINE__,
              QString::number(month));
    year_ = year;
    month_ = month;
}

// ---- chosen period ----------------------------------------------------------------------------------

void ZvitReportCustom::setPeriodDates(DateTime begin, DateTime end) {
    begin_ = begin;
    end_ = end;
}

// The flag is ignored, as both dates show their year anyway.
QString ZvitReportCustom::getPeriodName(bool) const {
    const QString dateForm = QStringLiteral("dd.MM.yyyy");
    return kvtr::tr("common.fromLetter", u"с") + QStringLiteral("  ") + begin_.date().toString(dateForm) +
           QStringLiteral("  по  ") + end_.date().toString(dateForm);
}

// Chosen periods may overlap or leave gaps, as isRepPeriodBusy() finds only an identical one, so
// earlier ones cannot be added up to a total since 1 January.
ZvitResultsValues ZvitReportCustom::loadPrevResults() const {
    return ZvitResultsValues();
}

// The zero tests go first, because a zero end would otherwise be reported as lying before the
// begin. Equal dates pass and make a period of one day.
void ZvitReportCustom::setPeriod(DateTime begin, DateTime end) {
    if (begin.isZero())
        raise("ZvitReportCustom.setPeriod.Exception", "ZvitReportCustom::setPeriod", __LINE__);
    if (end.isZero()) raise("ZvitReportCustom.setPeriod.Exception2", "ZvitReportCustom::setPeriod", __LINE__);
    if (end < begin) raise("ZvitReportCustom.setPeriod.Exception3", "ZvitReportCustom::setPeriod", __LINE__);
    begin_ = begin;
    end_ = end;
}

std::vector<std::pair<QString, QString>> zvitTexts(int language) {
    return kvtr::textsIn(kZvitTexts, language);
}

}  // namespace TolvZvit
