// The reports of the period reports window, the warehouse statement and the user-log statement printed
// in each interface language, as their windows load them: the title, the heads and the totals in the
// language of the settings file, and no text of the other language left on the pages.

#include <functional>

#include "PenaltyReportsData.h"
#include "Repmgr.h"
#include "dm_Reps.h"
#include "platform/ui/DateEdit.h"
#include "r_UserLogs.h"
#include "r_WareList.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;
using TolvReports::PenaltyReportsData;
using TolvReports::PeriodChoice;
using TolvReports::PeriodReport;

// Runs the same test once for each interface language, the parameter being the value of
// interfeyce_lang: 1 for Russian, 2 for Ukrainian.
class FormReportLanguage : public ReportSuite, public ::testing::WithParamInterface<int> {
protected:
    // The base class writes this value into the settings file in SetUp, so the parameter decides
    // the language before the test body begins.
    int language() const override { return GetParam(); }
    bool ukrainian() const { return GetParam() == 2; }

    // A typed contract of the branch (the period reports list only contracts whose type has a name),
    // with one pledged item in the warehouse.
    static int typedDeal(const Deal& d) {
        // The contract comes first, because the update below changes the deposit row that deal()
        // has filled and the item needs the contract's id.
        const int id = deal(d);
        sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = (select ID from DEPOSIT_TYPES where "
                           "CODE = 'GOLD') where CONTRACT_ID = %1")
                .arg(id));
        // The item's name is data and prints the same in both languages, so it must not contain
        // any text from the lists of expected heads.
        sql(QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (%1, %2, 'Обручка')")
                .arg(udb::genId(QStringLiteral("GEN_SUBJECTS_ID")))
                .arg(id));
        return id;
    }

    tolvtest::ScopedUserIni userIni;
};

// One report with the texts of both languages. A run uses both lists: those of its own language
// must be on the pages and those of the other must not, so a text that reads the same in both
// languages cannot be listed.
struct Case {
    const char* name;
    std::function<bool()> show;  // prints the report to the viewer
    QStringList russian, ukrainian;
    // The title in the PDF's document properties, which can differ from the heading on the page:
    // the user log is titled "Логирование" but headed "Операции с базой данных".
    const char* titleRu;
    const char* titleUa;
};

TEST_P(FormReportLanguage, EachReportPrintsTheInterfaceLanguageOnly) {
    // Each language's run has a branch and a month of its own in the suite's database.
    const int number = 90 + GetParam();
    // Parameter 1 gives branch 91 and May 2041, parameter 2 gives branch 92 and May 2042, so the
    // rows of one run stay outside the other's choice.
    const int branch = contracttest::newBranch(number, QStringLiteral("Мовна"), false);
    const int year = 2040 + GetParam();
    // Three contracts fill the period reports: this one concluded in May, one closed in May and
    // one sold in May. The last two are concluded earlier, so their conclusion dates fall outside
    // the month.
    const int opened =
        typedDeal({.branch = branch, .date = day(3, 5, year), .number = QStringLiteral("M-1")});
    // 100.00 of the loan, 10.00 of interest, 2.00 of penalty and 3.00 of storage. The date gives
    // the detailed payments report its day total, "Итого за 04.05".
    pay(opened, day(4, 5, year), 10000, 1000, 200, 300);
    const int closed = typedDeal({.branch = branch,
                                  .date = day(1, 4, year),
                                  .number = QStringLiteral("M-2"),
                                  .state = 1,
                                  .close = day(9, 5, year)});
    // Repays the whole default loan of 1,000.00 with 20.00 of interest on the day the contract is
    // closed.
    pay(closed, day(9, 5, year), 100000, 2000);
    const int sold = typedDeal({.branch = branch,
                                .date = day(1, 3, year),
                                .number = QStringLiteral("M-3"),
                                .state = 2,
                                .close = day(12, 5, year)});
    // Sold for 1,500.00 against a loan of 1,000.00; the contract itself carries state 2 and the
    // closing date.
    sale(sold, 150000);
    // The log row belongs to no branch, so only its year keeps it apart from the other run's row.
    udb::execSql(QStringLiteral("insert into LOG (LOG_DATE, LOG_TABLE, LOG_USER, LOG_INFO, LOG_TYPE) values "
                                "(%1, 'CLIENTS', 'SYSDBA', 'record', 1)")
                     .arg(lit(DateTime::encode(year, 5, 6, 10, 0))));

    PenaltyReportsData reports;
    // The templates are loaded for the run's language before any report is built; the language
    // also goes into the choice below, and both must agree.
    reports.loadTemplates(QStringLiteral(":/reports"), language());
    const PeriodChoice may{
        .begin = day(1, 5, year), .end = day(31, 5, year), .filialId = branch, .language = language()};
    // Makes the function that builds and shows one period report. It runs only in the loop below,
    // after this lambda has returned, so the report's kind is captured by value; the data object
    // is captured by reference and outlives the loop.
    const auto period = [&](PeriodReport report) {
        return [&reports, may, report] {
            return TolvReports::showReportInViewer(reports.build(report, may), true);
        };
    };
    // The dates as the headings print them: for parameter 1 the Russian heading ends in "за период
    // с 01.05.2041 по 31.05.2041".
    const QString from = QStringLiteral("01.05.%1").arg(year), to = QStringLiteral("31.05.%1").arg(year);
    const QString ruPeriod = QStringLiteral("за период с %1 по %2").arg(from, to);
    const QString uaPeriod = QStringLiteral("за період з %1 по %2").arg(from, to);
    const QString ruBranch = QStringLiteral("Филиал № %1").arg(number);
    const QString uaBranch = QStringLiteral("Філія № %1").arg(number);

    // Some heads are given as parts of words, such as "Хранени", because a narrow cell breaks the
    // word there and the rest stands on the next line.
    const Case cases[] = {
        {"payments",
         period(PeriodReport::Perc),
         {"Отчет о полученных оплатах " + ruPeriod, "Погашения", "Хранени", "Процент", "Доп.усл", ruBranch,
          "Итого фил.", "Итого"},
         {"Звіт про отримані оплати " + uaPeriod, "Погашення", "Зберіган", "Відсотк", "Дод.пос", uaBranch,
          "Разом філ.", "Разом"},
         "Отчет о полученных оплатах",
         "Звіт про отримані оплати"},
        {"payments in detail",
         period(PeriodReport::PercDet),
         {"Отчет о полученных оплатах " + ruPeriod, "Тип залога", "ФИО Клиента", "Хранение", "Проценты",
          "Доп. услуги", ruBranch, "Итого по филиалу", "Итого за 04.05", "Итого"},
         {"Звіт про отримані оплати " + uaPeriod, "Тип застави", "ПІБ Клієнта", "Зберігання", "Відсотки",
          "Дод. послуги", uaBranch, "Разом по філії", "Разом за 04.05", "Разом"},
         "Отчет о полученных оплатах - детализация",
         "Звіт про отримані оплати - деталізація"},
        {"concluded",
         period(PeriodReport::Opened),
         {"Заключенные договоры " + ruPeriod, "№ Договора", "заключения", "ФИО Клиента", "Тип залога",
          "Предмет залога", "Состояние", "по осн. сумме", ruBranch, "Итого по филиалу"},
         {"Укладені договори " + uaPeriod, "№ Договору", "укладання", "ПІБ Клієнта", "Тип застави",
          "Предмет застави", "Стан", "за осн. сумою", uaBranch, "Разом по філії"},
         "Заключенные договоры",
         "Укладені договори"},
        {"closed",
         period(PeriodReport::Closed),
         {"Закрытые договоры " + ruPeriod, "Договора", "ФИО Клиента", "заключения", "закрытия",
          "Предмет залога", "по процентам", "Выплачено", "доп.услуг", ruBranch, "Итого по филиалу", "Итого"},
         {"Закриті договори " + uaPeriod, "Договору", "ПІБ Клієнта", "укладання", "закриття",
          "Предмет застави", "по відсотках", "Сплачено", "дод.послуг", uaBranch, "Разом по філії", "Разом"},
         "Закрытые договоры",
         "Закриті договори"},
        {"sold",
         period(PeriodReport::Saled),
         {"Реализованные договоры " + ruPeriod, "ФИО Клиента", "Оценка", "Тип залога", "Предмет залога",
          "реализован", "реализации", "Доход", "Примечание", ruBranch, "Итого по филиалу", "Итого"},
         {"Реалізовані договори " + uaPeriod, "ПІБ Клієнта", "Оцінка", "Тип застави", "Предмет застави",
          "реалізовано", "реалізації", "Дохід", "Примітка", uaBranch, "Разом по філії", "Разом"},
         "Реализованные договоры",
         "Реалізовані договори"},
        {"management",
         period(PeriodReport::Manager),
         {"Управленческий отчет " + ruPeriod, "№ Договора", "Задолженность", "Получено", "процентов",
          "доп.услуг", "Доход от", ruBranch, "Итого по", "филиалу", "Итого"},
         {"Управлінський звіт " + uaPeriod, "№ Договору", "Заборгованість", "Отримано", "відсотків",
          "дод.послуг", "Дохід від", uaBranch, "Разом по", "філії", "Разом"},
         "Управленческий отчет",
         "Управлінський звіт"},
        {"warehouse",
         [&] {
             // The warehouse statement takes a branch and a language but no period, and is built
             // from the list that readList fills, so reading comes before makeReport().
             TolvReports::TRWare w(nullptr);
             TolvReports::TRWare::readList(w.list(), branch, language());
             return TolvReports::showReportInViewer(*w.makeReport(), true);
         },
         {"Складская ведомость на", "ФИО Клиента", "Договора", "Предмет залога", "Местонахождение",
          "Примечание", "заключения", "Тип залога", ruBranch, "МОЛ"},
         {"Складська відомість на", "ПІБ Клієнта", "Договору", "Предмет застави", "Місцезнаходження",
          "Примітка", "укладання", "Тип застави", uaBranch, "МВО"},
         "Складская ведомость",
         "Складська відомість"},
        {"user log",
         [&] {
             // The period is set in the window's date fields before filter() is called and the log
             // is read, as the statement's heading has to show the same two dates.
             TolvReports::TRUserLogs w(nullptr);
             w.StartDateEdit6->setDate(may.begin);
             w.EndDateEdit6->setDate(may.end);
             TolvReports::TRUserLogs::readLog(w.log(), w.filter());
             return TolvReports::showReportInViewer(*w.makeReport(), true);
         },
         {"Операции с базой данных с " + from + " по " + to, "Дата и время", "Действие", "Логин"},
         {"Операції з базою даних з " + from + " по " + to, "Дата і час", "Дія", "Логін"},
         "Логирование",
         "Логування"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test on failure, because lastPdf() would otherwise still return the previous
        // report's file and the checks would read the wrong pages.
        ASSERT_TRUE(c.show());
        // Heads wrap within their cells, parts of words in the narrow ones: each text is one line of its
        // cell.
        const QString text = preporttest::pdfText(launches.lastPdf()).simplified();
        // simplified() has turned line breaks and runs of spaces into single spaces, so a heading
        // wrapped between words still matches as one text.
        for (const QString& s : ukrainian() ? c.ukrainian : c.russian)
            EXPECT_TRUE(text.contains(s)) << qPrintable(s + u'\n' + text);
        // The choice is reversed here: a Ukrainian run looks for the Russian texts. An unreadable,
        // empty PDF would pass this loop but not the one before it.
        for (const QString& s : ukrainian() ? c.russian : c.ukrainian)
            EXPECT_FALSE(text.contains(s)) << qPrintable(s + u'\n' + text);
        // Tells apart the two payment reports too, whose headings on the page are the same: only
        // the title of the detailed one ends in "детализация" or "деталізація".
        EXPECT_EQ(preporttest::pdfInfo(launches.lastPdf(), QStringLiteral("Title")),
                  QString::fromUtf8(ukrainian() ? c.titleUa : c.titleRu));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FormReportLanguage, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the run in the test's full name, in place of the parameter's
                             // index; GoogleTest needs such names to be unique and free of spaces.
                             return info.param == 2 ? std::string("Ukrainian") : std::string("Russian");
                         });

}  // namespace
