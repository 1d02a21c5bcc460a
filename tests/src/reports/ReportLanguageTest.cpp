// The period reports printed in each interface language: the shipped templates' texts and the book's
// own line names follow the language of the settings file, and no text of the other language remains.

#include "Repmgr.h"
#include "dm_Reps.h"
#include "tests/src/reports/ReportRows.h"

namespace {

using namespace reporttest;

// The parameter is the language's number. It reaches the suite through the language() override and
// picks the expected texts here, so a test body lists the texts of both languages and runs once
// for each number.
class ReportLanguage : public ReportSuite, public ::testing::WithParamInterface<int> {
protected:
    int language() const override { return GetParam(); }
    // 2 is Ukrainian and any other number counts as Russian, so a third language needs more than a
    // new value in the instantiation.
    bool ukrainian() const { return GetParam() == 2; }
    // The suite's database is shared: each language's branches have numbers of their own.
    int branchNumber(int n) const { return 70 + 10 * GetParam() + n; }

    // Every text of the language is on the pages, and none of the other's.
    void expectLanguage(const QString& text, const QStringList& russian, const QStringList& ukrainianTexts) {
        // The lists swap roles with the language. A text spelled alike in both, such as the
        // client's name Петренко, cannot go into them: it would be required and forbidden at once.
        // Nor may a hidden text be part of something the page rightly shows.
        const QStringList& shown = ukrainian() ? ukrainianTexts : russian;
        const QStringList& hidden = ukrainian() ? russian : ukrainianTexts;
        for (const QString& s : shown) EXPECT_TRUE(text.contains(s)) << qPrintable(s + u'\n' + text);
        for (const QString& s : hidden) EXPECT_FALSE(text.contains(s)) << qPrintable(s + u'\n' + text);
    }
    // Reads the last PDF launched, so it must come after the report's show call. The title is a
    // property of the document, which the page text does not cover.
    QString pdfTitle() const { return preporttest::pdfInfo(launches.lastPdf(), QStringLiteral("Title")); }
};

TEST_P(ReportLanguage, BookOfOperations) {
    // The number is 70 + 10 * 1 + 1 = 81 in the Russian run and 91 in the Ukrainian one; the step
    // of 10 keeps the runs apart while n stays below 10.
    const int branch = contracttest::newBranch(branchNumber(1), QStringLiteral("Мовний"), false);
    const int redeemed = deal({.branch = branch,
                               .date = day(2, 3, 2024),
                               .number = QStringLiteral("L-1"),
                               .client = QStringLiteral("Петренко"),
                               .state = 1,
                               .close = day(20, 3, 2024)});
    // Amounts are in hundredths: principal first, then interest, then penalty. These three
    // payments and the sale below have to yield between them the operation names expected at the
    // end of the lists.
    pay(redeemed, day(5, 3, 2024), 10000);
    // A negative principal is money lent on top, 200.00 here, and calls for the line about an
    // increase of the principal.
    pay(redeemed, day(10, 3, 2024), -20000, 1000);
    // The only payment with a penalty, 3.00. It falls on the contract's closing date, so it stands
    // for the redemption as well.
    pay(redeemed, day(20, 3, 2024), 30000, 2000, 300);
    const int sold = deal({.branch = branch,
                           .date = day(3, 3, 2024),
                           .number = QStringLiteral("L-2"),
                           .client = QStringLiteral("Петренко"),
                           .state = 2,
                           .close = day(25, 3, 2024)});
    sale(sold, 54321);

    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showBookOps(day(1, 3, 2024), day(31, 3, 2024), branch));
    const QString text = preporttest::pdfText(launches.lastPdf());
    expectLanguage(text,
                   {"Книга операций", "за период с 01.03.2024 по 31.03.2024", "Договор №", "Клиент",
                    "Предметы залога", "Оценка", QStringLiteral("Филиал № %1 - Мовний").arg(branchNumber(1)),
                    "Итого по филиалу:", "Итого:", "Стр.1 из 1", "Погашение основной суммы",
                    "Оплата процентов", "Увеличение основной суммы", "Оплата пени", "Выкуп", "Реализация"},
                   {"Книга операцій", "за період з 01.03.2024 по 31.03.2024", "Договір №", "Клієнт",
                    "Предмети застави", "Оцінка", QStringLiteral("Філія № %1 - Мовний").arg(branchNumber(1)),
                    "Разом по філії:", "Разом:", "Стор.1 з 1", "Погашення основної суми", "Сплата відсотків",
                    "Збільшення основної суми", "Сплата пені", "Викуп", "Реалізація"});
    EXPECT_TRUE(text.contains(QStringLiteral("543.21")));  // the sale's line, whatever its name
    EXPECT_EQ(pdfTitle(), ukrainian() ? QStringLiteral("Книга операцій") : QStringLiteral("Книга операций"));
}

TEST_P(ReportLanguage, AccrualReports) {
    const int branch = contracttest::newBranch(branchNumber(2), QStringLiteral("Нарахувальний"), false);
    // Opened inside the June period and left without payments, so accrual alone has to give both
    // reports something to print.
    deal({.branch = branch, .date = day(2, 6, 2024), .number = QStringLiteral("L-3"), .loan = 300000});
    const struct {
        const char* name;
        bool interestOnly;
        // The first text of each list is also the expected PDF title, so it must stay first; the
        // others may stand in any order.
        QStringList russian, ukrainian;
    } cases[] = {
        {"accruals",
         false,
         {"Начисления за пользование займом", "за период с 01.06.2024 по 30.06.2024", "Хранение",
          "Сумма по филиалу:", "Сумма итого:", QStringLiteral("Филиал № %1").arg(branchNumber(2)),
          "Стр.1 из 1"},
         {"Нарахування за користування позикою", "за період з 01.06.2024 по 30.06.2024", "Зберігання",
          "Сума по філії:", "Сума разом:", QStringLiteral("Філія № %1").arg(branchNumber(2)), "Стор.1 з 1"}},
        {"interest only",
         true,
         {"Налоговые начисления процентов", "Дата начисления",
          "Сумма итого:", QStringLiteral("Филиал № %1").arg(branchNumber(2))},
         {"Податкові нарахування відсотків", "Дата нарахування",
          "Сума разом:", QStringLiteral("Філія № %1").arg(branchNumber(2))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolvReports::TDMReps module;
        ASSERT_TRUE(module.showAccruals({day(1, 6, 2024), day(30, 6, 2024)}, branch, c.interestOnly));
        const QString text = preporttest::pdfText(launches.lastPdf());
        expectLanguage(text, c.russian, c.ukrainian);
        EXPECT_EQ(pdfTitle(), (ukrainian() ? c.ukrainian : c.russian).first());
    }
}

TEST_P(ReportLanguage, GeneralReport) {
    const int branch = contracttest::newBranch(branchNumber(3), QStringLiteral("Загальний"), false);
    deal({.branch = branch, .date = day(2, 8, 2024), .loan = 90000});
    TolvReports::TDMReps module;
    ASSERT_TRUE(module.showGeneral(day(1, 8, 2024), day(31, 8, 2024), branch));
    const QString text = preporttest::pdfText(launches.lastPdf());
    expectLanguage(text,
                   {"Общий отчет за период с 01.08.2024 по 31.08.2024", "Справочная информация", "Погашения",
                    "Итого по филиалу", "Доп. услуги", "Стр.1 из 1"},
                   {"Загальний звіт за період з 01.08.2024 по 31.08.2024", "Довідкова інформація",
                    "Погашення", "Разом по філії", "Дод. послуги", "Стор.1 з 1"});
    // The heading on the page includes the period while the PDF title is the bare name, so the
    // title has a text of its own here instead of the list's first entry.
    EXPECT_EQ(pdfTitle(), ukrainian() ? QStringLiteral("Загальний звіт") : QStringLiteral("Общий отчет"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportLanguage, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // This becomes the suffix of the test's name. GoogleTest accepts no
                             // spaces or dashes in it and refuses duplicates, so a further
                             // parameter value would need a name of its own.
                             return info.param == 2 ? std::string("Ukrainian") : std::string("Russian");
                         });

}  // namespace
