/*
 * Keeps the balance and results lines as two constant arrays of literals and hands them out as
 * spans, so callers share the same rows and copy nothing. Row order carries meaning: the position
 * of an integer results line is also the index of its value in ZvitResultsValues, and a subtotal's
 * terms are the unbroken run of rows between two codes. zvitTerms() finds that run by code, while
 * zvitRateLine() counts on the rate standing last. Column names are put together from code and
 * suffix, captions from the level's blanks and the text of the chosen language.
 */
#include "u_ZvitLines.h"

#include "u_zvit.h"

namespace TolvZvit {

namespace {

using S = ZvitSection;
using U = ZvitUnit;

// The balance sheet: the assets page, then the liabilities page.
const ZvitLine kBalanceLines[] = {
    {"010", S::Assets, 0, U::Money,
     u"Основные средства, другие необоротные активы, нематериальные активы (остаточная стоимость)",
     u"Основні засоби, інші необоротні матеріальні активи, нематеріальні активи (залишкова вартість)",
     u" Основні засоби, інші необоротні матеріальні активи, нематеріальні \n активи (залишкова вартість)",
     nullptr, nullptr, nullptr},
    {"020", S::Assets, 0, U::Money,
     u"Долгосрочные финансовые инвестиции, которые учитываются по методу участия в капитале других "
     u"предприятий",
     u"Довгострокові фінансові інвестиції, які обліковуються за методом участі в капіталі інших підприємств",
     u" Довгострокові фінансові інвестиції, які обліковуються за методом \n участі в капіталі інших "
     u"підприємств",
     nullptr, nullptr, nullptr},
    {"030", S::Assets, 0, U::Money, u"Денежные средства", u"Грошові кошти", u" Грошові кошти", nullptr,
     nullptr, nullptr},
    {"040", S::Assets, 0, U::Money, u"Запасы", u"Запаси", u" Запаси", nullptr, nullptr, nullptr},
    {"050", S::Assets, 0, U::Money, u"Вексели полученные", u"Векселі отримані", u" Векселі отримані", nullptr,
     nullptr, nullptr},
    {"060", S::Assets, 0, U::Money, u"Дебиторская задолженность", u"Дебіторська заборгованість",
     u" Дебіторська заборгованість", "061", "065", nullptr},
    {"061", S::Assets, 1, U::Money, u"по выданным финансовым кредитам", u"за наданими фінансовими кредитами",
     u"    за наданими фінансовими кредитами", nullptr, nullptr, nullptr},
    {"062", S::Assets, 1, U::Money, u"по начисленным процентам по выданным финансовым кредитам",
     u"за нарахованими відсотками за наданими фінансовими кредитами",
     u"    за нарахованими відсотками за наданими фінансовими кредитами", nullptr, nullptr, nullptr},
    {"063", S::Assets, 1, U::Money, u"по расчетам со страховыми компаниями",
     u"за розрахунками зі страховими компаніями", u"    за розрахунками зі страховими компаніями", nullptr,
     nullptr, nullptr},
    {"064", S::Assets, 1, U::Money, u"по платежам в бюджет", u"за платежами до бюджету",
     u"    платежами до бюджету", nullptr, nullptr, nullptr},
    {"065", S::Assets, 1, U::Money, u"другая дебиторская задолженность", u"інша дебіторська заборгованість",
     u"    інша дебіторська заборгованість", nullptr, nullptr, nullptr},
    {"070", S::Assets, 0, U::Money, u"Расходы будущих периодов", u"Витрати майбутніх періодів",
     u" Витрати майбутніх періодів", nullptr, nullptr, nullptr},
    {"080", S::Assets, 0, U::Money, u"Всего активов", u"Усього активів", u" Усього активів", nullptr, nullptr,
     nullptr},
    {"090", S::Liabilities, 0, U::Money, u"Капитал", u"Капітал", u" Капітал", "091", "097", nullptr},
    {"091", S::Liabilities, 1, U::Money, u"уставный капитал", u"статутний капітал", u"    статутний капітал",
     nullptr, nullptr, nullptr},
    {"092", S::Liabilities, 1, U::Money, u"паевой капитал", u"пайовий капітал", u"    пайовий капітал",
     nullptr, nullptr, nullptr},
    {"093", S::Liabilities, 1, U::Money, u"дополнительный вложенный капитал", u"додатковий вкладений капітал",
     u"    додатковий вкладений капітал", nullptr, nullptr, nullptr},
    {"094", S::Liabilities, 1, U::Money, u"другой дополнительный капитал", u"інший додатковий капітал",
     u"    інший додатковий капітал", nullptr, nullptr, nullptr},
    {"095", S::Liabilities, 1, U::Money, u"резервный капитал", u"резервний капітал", u"    резервний капітал",
     nullptr, nullptr, nullptr},
    {"096", S::Liabilities, 1, U::Money, u"неоплаченный капитал", u"неоплачений капітал",
     u"    неоплачений капітал", nullptr, nullptr, nullptr},
    {"097", S::Liabilities, 1, U::Money, u"извлеченный капитал", u"вилучений капітал",
     u"    вилучений капітал", nullptr, nullptr, nullptr},
    {"100", S::Liabilities, 0, U::Money, u"Нераспределенная прибыль", u"Нерозподілений прибуток",
     u" Нерозподілений прибуток", nullptr, nullptr, nullptr},
    {"110", S::Liabilities, 0, U::Money, u"Собственный капитал, всего", u"Власний капітал, усього",
     u" Власний капітал, усього", nullptr, nullptr, nullptr},
    {"120", S::Liabilities, 0, U::Money, u"Привлеченный средства на платной и бесплатной основе",
     u"Залучені кошти на платній та безоплатній основі", u" Залучені кошти на платній та безоплатній основі",
     "121", "123", nullptr},
    {"121", S::Liabilities, 1, U::Money, u"от банков", u"від банків", u"    від банків", nullptr, nullptr,
     nullptr},
    {"122", S::Liabilities, 1, U::Money, u"от юридических особ", u"від юридичних осіб",
     u"    від юридичних осіб", nullptr, nullptr, nullptr},
    {"123", S::Liabilities, 1, U::Money, u"от фиизческих лиц", u"від фізичних осіб", u"    від фізичних осіб",
     nullptr, nullptr, nullptr},
    {"130", S::Liabilities, 0, U::Money, u"Обязательства по счетам", u"Зобов'язання за розрахунками",
     u" Зобов'язання за розрахунками", "131", "134", nullptr},
    {"131", S::Liabilities, 1, U::Money, u"со страховыми компаниями", u"зі страховими компаніями",
     u"    зі страховими компаніями", nullptr, nullptr, nullptr},
    {"132", S::Liabilities, 1, U::Money, u"с бюджетом и позабюджетными фондами",
     u"з бюджетом та позабюжетними фондами", u"    з бюджетом та позабюжетними фондами", nullptr, nullptr,
     nullptr},
    {"133", S::Liabilities, 1, U::Money, u"с участниками", u"з учасниками", u"    з учасниками", nullptr,
     nullptr, nullptr},
    {"134", S::Liabilities, 1, U::Money, u"другие кредиторы", u"інші кредитори", u"    інші кредитори",
     nullptr, nullptr, nullptr},
    {"140", S::Liabilities, 0, U::Money, u"Вексели выданные", u"Векселі видані", u" Векселі видані", nullptr,
     nullptr, nullptr},
    {"150", S::Liabilities, 0, U::Money, u"Доходы будущих периодов", u"Доходи майбутніх періодів",
     u" Доходи майбутніх періодів", nullptr, nullptr, nullptr},
    {"160", S::Liabilities, 0, U::Money, u"Всего пассивов", u"Усього пасивів", u" Усього пасивів", nullptr,
     nullptr, nullptr},
};

// The results statement in record order.
const ZvitLine kResultsLines[] = {
    {"010", S::Credit, 0, U::Money, u"Сумма выданных финансовых кредитов под залог",
     u"Сума наданих фінансових кредитів під заставу", u" Сума наданих фінансових кредитів під заставу", "011",
     "017", "TOTAL_SUM"},
    {"011", S::Credit, 1, U::Money, u"изделий из драгоценных металлов и драгоценного камня",
     u"виробів із дорогоцінних металів та дорогоцінного каміння",
     u"    виробів із дорогоцінних металів та дорогоцінного каміння", nullptr, nullptr, "GOLD_SUM"},
    {"012", S::Credit, 1, U::Money, u"бытовой техники", u"побутової техніки", u"    побутової техніки",
     nullptr, nullptr, "TECH_SUM"},
    {"013", S::Credit, 1, U::Money, u"автомобилей", u"автомобілів", u"    автомобілів", nullptr, nullptr,
     "AUTO_SUM"},
    {"014", S::Credit, 1, U::Money, u"недвижимости", u"нерухомості", u"    нерухомості", nullptr, nullptr,
     "HOUS_SUM"},
    {"015", S::Credit, 1, U::Money, u"ценных бумаг", u"цінних паперів", u"    цінних паперів", nullptr,
     nullptr, "PAPE_SUM"},
    {"016", S::Credit, 1, U::Money, u"неимущественных прав", u"немайнових прав", u"    немайнових прав",
     nullptr, nullptr, "RIGH_SUM"},
    {"017", S::Credit, 1, U::Money, u"другого имущества", u"іншого майна", u"    іншого майна", nullptr,
     nullptr, "ELSE_SUM"},
    {"020", S::Credit, 0, U::Money, u"Оценочная стоимость имущества, принятого в залог",
     u"Оціночна вартість майна, прийнятого в заставу", u" Оціночна вартість майна, прийнятого в заставу",
     nullptr, nullptr, "SUBJECT_PRICE_SUM"},
    {"030", S::Credit, 0, U::Money, u"Сумма погашенных финансовых кредитов",
     u"Сума погашених фінансових кредитів", u" Сума погашених фінансових кредитів", nullptr, nullptr,
     "INCOME_BASE_SUM"},
    {"031", S::Credit, 1, U::Money, u"погашено за счет имущества, внесенного в залог",
     u"погашено за рахунок майна, наданого в заставу", u"    погашено за рахунок майна, наданого в заставу",
     nullptr, nullptr, "INCOME_SALE_BASE_SUM"},
    {"040", S::Credit, 0, U::Money, u"Сумма начисленных процентов за пользование финансовыми кредитами",
     u"Сума нарахованих процентів за користування фінансовими кредитами",
     u" Сума нарахованих процентів за користування фінансовими кредитами", nullptr, nullptr,
     "CALCULATED_PERC_SUM"},
    {"050", S::Credit, 0, U::Money, u"Сумма погашенных процентов за пользование финансовыми кредитами",
     u"Сума погашених процентів за користування фінансовими кредитами",
     u" Сума погашених процентів за користування фінансовими кредитами", nullptr, nullptr, "INCOME_PERC_SUM"},
    {"051", S::Credit, 1, U::Money, u"погашено за счет имущества, внесенного под залог",
     u"погашено за рахунок майна, наданого в заставу", u"    погашено за рахунок майна, наданого в заставу",
     nullptr, nullptr, "INCOME_SALE_PERC_SUM"},
    {"060", S::Credit, 0, U::Money,
     u"Сумма полученной неустойки (пени, штрафов) за просрочку выполнения обязательств по выданным "
     u"финансовым кредитам",
     u"Сума отриманої неустойки (пені, штрафів) за прострочення виконання зобов'язань за наданими "
     u"фінансовими кредитами",
     u" Сума отриманої неустойки (пені, штрафів) за прострочення \n виконання зобов'язань за наданими "
     u"фінансовими кредитами",
     nullptr, nullptr, "INCOME_PENALTY_SUM"},
    {"061", S::Credit, 1, U::Money, u"погашено за счет имущества, внесенного в залог",
     u"погашено за рахунок майна, наданого у заставу", u"    погашено за рахунок майна, наданого у заставу",
     nullptr, nullptr, "INCOME_SALE_PENALTY_SUM"},
    {"070", S::Credit, 0, U::Money, u"Средства, возвращенные ломбардом залогодателю",
     u"Кошти, повернуті ломбардом заставодавцю", u" Кошти, повернуті ломбардом заставодавцю", nullptr,
     nullptr, "MONEY_BACK_SUM"},
    {"080", S::Credit, 0, U::Money, u"Общая сумма полученного дохода", u"Загальна сума отриманого доходу",
     u" Загальна сума отриманого доходу", "081", "088", nullptr},
    {"081", S::Credit, 1, U::Money, u"начисленные проценты за пользование финансовыми кредитами",
     u"нараховані проценти за користування фінансовими кредитами",
     u"    нараховані проценти за користування фінансовими кредитами", nullptr, nullptr,
     "CALCULATED_PERC_SUM"},
    {"082", S::Credit, 2, U::Money,
     u"начисленная неустойка (пеня, штраф) за просрочку выполнения обязательств по выданным финансовым "
     u"кредитам",
     u"нарахована неустойка (пеня, штраф) за прострочення виконання зобов'язань за наданими фінансовими "
     u"кредитами",
     u"    нарахована неустойка (пеня, штраф) за прострочення виконання \n зобов'язань за наданими "
     u"фінансовими кредитами",
     nullptr, nullptr, "CALCULATED_PENALTY_SUM"},
    {"083", S::Credit, 1, U::Money,
     u"доход, полученный от реализации имущества, выданного в залог (кроме НДС)",
     u"дохід, отриманий від реалізації майна, наданого в заставу (за винятком ПДВ)",
     u"    дохід, отриманий від реалізації майна, наданого в заставу (за \n винятком ПДВ)", nullptr, nullptr,
     "SALES_PROFIT"},
    {"084", S::Credit, 1, U::Money, u"от операций по сохранению имущества",
     u"від операцій за зберігання майна", u"    від операцій за зберігання майна", nullptr, nullptr,
     "STORAGE_PROFIT"},
    {"085", S::Credit, 1, U::Money, u"от предоставления услуг по оценке имущества",
     u"від надання послуг з оцінки майна", u"    від надання послуг з оцінки майна", nullptr, nullptr,
     "VALUATION_PROFIT"},
    {"086", S::Credit, 1, U::Money, u"по агентским договорам со страховыми компаниями",
     u"за агентськими договорами зі страховими компаніями",
     u"    за агентськими договорами зі страховими компаніями", nullptr, nullptr, "INSURE_PROFIT"},
    {"087", S::Credit, 1, U::Money, u"от средств, размещенных на депозитных счетах в банках",
     u"від коштів, розміщених на депозитних рахунках у банках",
     u"    від коштів, розміщених на депозитних рахунках у банках", nullptr, nullptr, nullptr},
    {"088", S::Credit, 1, U::Money, u"другие доходы", u"інші доходи", u"    інші доходи", nullptr, nullptr,
     nullptr},
    {"090", S::IncomeExpense, 0, U::Money, u"Общая сумма расходов", u"Загальна сума витрат",
     u" Загальна сума витрат", "091", "099", nullptr},
    {"091", S::IncomeExpense, 1, U::Money, u"расходы на заработную плату", u"витрати на заробітну плату",
     u"    витрати на заробітну плату", nullptr, nullptr, nullptr},
    {"092", S::IncomeExpense, 1, U::Money, u"затраты на оренду", u"витрати на оренду",
     u"    витрати на оренду", nullptr, nullptr, nullptr},
    {"093", S::IncomeExpense, 1, U::Money, u"затраты на охрану", u"витрати на охорону",
     u"    витрати на охорону", nullptr, nullptr, nullptr},
    {"094", S::IncomeExpense, 1, U::Money, u"затраты на страхование", u"витрати на страхування",
     u"    витрати на страхування", nullptr, nullptr, nullptr},
    {"095", S::IncomeExpense, 1, U::Money, u"затраты на рекламу и маркетинговые услуги",
     u"витрати на рекламу та маркетингові послуги", u"    витрати на рекламу та маркетингові послуги",
     nullptr, nullptr, nullptr},
    {"096", S::IncomeExpense, 1, U::Money, u"юридические услуги", u"юридичні послуги",
     u"    юридичні послуги", nullptr, nullptr, nullptr},
    {"097", S::IncomeExpense, 1, U::Money, u"расходы на формирование резерва для покрытия рисков",
     u"витрати на формування резерву для покриття ризиків",
     u"    витрати на формування резерву для покриття ризиків", nullptr, nullptr, nullptr},
    {"098", S::IncomeExpense, 1, U::Money, u"финансовые расходы", u"фінансові витрати",
     u"    фінансові витрати", nullptr, nullptr, nullptr},
    {"099", S::IncomeExpense, 1, U::Money, u"другие расходы", u"інші витрати", u"    інші витрати", nullptr,
     nullptr, nullptr},
    {"100", S::Statistics, 0, U::Count, u"Количество выданных финансовых кредитов под залог",
     u"Кількість наданих фінансових кредитів під заставу",
     u" Кількість наданих фінансових кредитів під заставу", "101", "107", "TOTAL_NUM"},
    {"101", S::Statistics, 1, U::Count, u"изделий из драгоценных металлов и драгоценного камня",
     u"виробів із дорогоцінних металів та дорогоцінного каміння",
     u"    виробів із дорогоцінних металів та дорогоцінного каміння", nullptr, nullptr, "GOLD_NUM"},
    {"102", S::Statistics, 1, U::Count, u"бытовой техники", u"побутової техніки", u"    побутової техніки",
     nullptr, nullptr, "TECH_NUM"},
    {"103", S::Statistics, 1, U::Count, u"автомобилей", u"автомобілів", u"    автомобілів", nullptr, nullptr,
     "AUTO_NUM"},
    {"104", S::Statistics, 1, U::Count, u"недвижимости", u"нерухомості", u"    нерухомості", nullptr, nullptr,
     "HOUS_NUM"},
    {"105", S::Statistics, 1, U::Count, u"ценных бумаг", u"цінних паперів", u"    цінних паперів", nullptr,
     nullptr, "PAPE_NUM"},
    {"106", S::Statistics, 1, U::Count, u"неимущественных прав", u"немайнових прав", u"    немайнових прав",
     nullptr, nullptr, "RIGH_NUM"},
    {"107", S::Statistics, 1, U::Count, u"другого имущества", u"іншого майна", u"    іншого майна", nullptr,
     nullptr, "ELSE_NUM"},
    {"110", S::Statistics, 0, U::Count,
     u"Количество договоров, погашенных за счет имущества, данного в залог",
     u"Кількість договорів, погашених за рахунок майна, наданого в заставу",
     u" Кількість договорів, погашених за рахунок майна, наданого в заставу", nullptr, nullptr, "SALED_NUM"},
    {"120", S::Statistics, 0, U::Percent,
     u"Средневзвешенная годовая процентная ставка по финансовым кредитам, %",
     u"Середньозважена річна процентна ставка за фінансовими кредитами, %",
     u" Середньозважена річна процентна ставка за фінансовими кредитами", nullptr, nullptr, "PERC_RATE_MEAN"},
};

// Counts the rows at build time, 13 of assets (010 to 080) and 22 of liabilities (090 to 160), so
// a row lost or doubled in an edit stops the build. It cannot see two swapped rows or a mistyped
// code; those would show only in a wrong column name or in a subtotal with the wrong terms.
static_assert(std::size(kBalanceLines) == 35);
// The extra one is the rate row 120. The other 45 rows pair with ZvitResultsValues::lines by
// position: row 0 is 010, row 8 is 020, row 44 is 110. A new integer line therefore needs
// kLineCount raised as well and must go in before the rate row. It also moves the index of the
// rows behind it, so values have to be reached by name or through this table, not by a fixed
// number.
static_assert(std::size(kResultsLines) == ZvitResultsValues::kLineCount + 1);

}  // namespace

// Gives BP010 for code 010. ZvitResultsValues::indexOf() compares whole names of this form, so a
// bare code finds no line there. The prefix is spelled again in zvitColumn(), and the two must
// stay alike.
QString ZvitLine::name() const {
    return QStringLiteral("BP") + QLatin1String(code);
}

// Goes through zvitColumn() so that a caller holding a line and one holding only a code get the
// same spelling.
QString ZvitLine::column(const char* suffix) const {
    return zvitColumn(code, suffix);
}

// Only 2 selects Ukrainian; every other number, 0 included, falls to Russian. The indentation is
// part of the returned string, so a caller that compares or searches captions must reckon with the
// leading blanks. The text for the printed form is a separate field with blanks of its own and
// plays no part here.
QString ZvitLine::caption(int language) const {
    static const QString blanks[] = {QString(), QStringLiteral("     "), QStringLiteral("        ")};
    return blanks[level] + QString::fromUtf16(language == 2 ? uk : ru);
}

// The span is a view of a static array: it stays valid for the whole run, owns nothing, and
// references to its rows may be kept. The array holds only literals, numbers and enumerators, so
// it is ready before the constructors of static objects in other units run.
std::span<const ZvitLine> zvitBalanceLines() {
    return kBalanceLines;
}

// A row may carry a range, a calculator key, both or neither: 010 and 100 have both, 080 and 090
// only a range, 087 and 088 neither. Keys are not unique, as 040 and 081 both take
// CALCULATED_PERC_SUM, so code that goes from a key to a line must expect more than one.
std::span<const ZvitLine> zvitResultsLines() {
    return kResultsLines;
}

// Turns the subtotal's two border codes into the run of rows between them, both ends included. For
// 060 of the balance, 061 stands at index 6 and 065 at 10, so the result is subspan(6, 5), five
// rows. The table must be the one the subtotal comes from, since codes repeat: 090 of the balance
// asks for 091 to 097, and the results have these codes too, as expenses. Indentation plays no
// part: 082 has level 2 and is still a term of 080, while 031 is indented under 030, which adds up
// nothing.
std::span<const ZvitLine> zvitTerms(std::span<const ZvitLine> table, const ZvitLine& subtotal) {
    // An empty span means no terms, so a loop over the result does nothing. The balance's totals
    // 080, 110 and 160 end here as well: they have no range, and a single run of rows could not
    // serve them, as it would take in a subtotal together with its parts.
    if (!subtotal.isSubtotal()) return {};
    // Compares the text of the codes, not the pointers, since equal literals need not share an
    // address. The search is linear, which is enough for tables of 35 and 46 rows.
    auto at = [table](const char* code) {
        for (size_t i = 0; i < table.size(); ++i)
            if (qstrcmp(table[i].code, code) == 0) return i;
        // The table's size stands for a code that was not found; the test below relies on it.
        return table.size();
    };
    const size_t from = at(subtotal.sumFrom);
    const size_t to = at(subtotal.sumTo);
    // A missing end makes to equal to the size and fails the second test; a missing start makes
    // from equal to the size, which is above a valid to, and fails the first. Without the tests
    // the unsigned length to - from + 1 could wrap round to a huge number. The + 1 keeps the last
    // row, so a range with the same code at both ends gives one line.
    return from <= to && to < table.size() ? table.subspan(from, to - from + 1) : std::span<const ZvitLine>();
}

const ZvitLine& zvitRateLine() {
    // Index 45, right behind the integer lines. The assertion on the row count keeps the index
    // inside the array but does not hold the rate in that place: a row appended after 120, with
    // kLineCount raised to match, would be returned here instead.
    return kResultsLines[ZvitResultsValues::kLineCount];
}

// Code 120 with _04 gives BP120_04. The code is not looked up in the tables, so a wrong one still
// gives a well-formed name, only of a column that belongs to no line.
QString zvitColumn(const char* code, const char* suffix) {
    return QStringLiteral("BP") + QLatin1String(code) + QLatin1String(suffix);
}

// The headings are fixed Ukrainian text and do not follow the interface language. With no default
// case, compilers that check switches over enumerations can report a section that was added
// without a heading.
QString zvitSectionPrinted(ZvitSection section) {
    switch (section) {
        case ZvitSection::Assets:
            return QStringLiteral("Активи");
        case ZvitSection::Liabilities:
            return QStringLiteral("Пасиви");
        // The results headings carry their number and a leading blank inside the text, so a caller
        // should add neither; the two balance headings have none.
        case ZvitSection::Credit:
            return QStringLiteral(" 1. Дані про кредитну діяльність");
        case ZvitSection::IncomeExpense:
            return QStringLiteral(" 2. Дані про доходи та витрати");
        case ZvitSection::Statistics:
            return QStringLiteral(" 3. Статистична інформація");
    }
    // Reached only with a value that is no enumerator, such as a number cast to the type. The
    // heading is then empty; running off the end without a result would be undefined behaviour.
    return QString();
}

}  // namespace TolvZvit
