/*
 * Turns one contract's debt calculation into two views of the same steps: text cells for a grid
 * and typed values for a printout's dataset. Loading a contract fills its header values and
 * default period, and a calculation then replaces the steps and rewinds the position. The dataset
 * handlers keep no copy: they walk that shared step list and position, so a new calculation
 * changes what the printout reads. Amounts stay in whole hundredths until they are shown or handed
 * over.
 */
#include "PenaltyOpsReport.h"

#include "PenaltyContracts.h"
#include "kv_DateUtl.h"
#include "kv_Money100.h"
#include "platform/preport/EventDataset.h"
#include "u_PercCalc.h"

namespace TolvReports {

using core::DateTime;
using core::Variant;
using TolvLogic::OpItem;

// The period counts the contract date as its first day, hence the minus one: 30 and 5 days from 1
// March add 34 and end on 4 April. Steps of an earlier calculation stay in place until calculate
// is called for the new contract.
void AccrualStatement::setContract(int id) {
    contractId = id;
    const TolvLogic::TPenaltyContractInfo contract(id, nullptr);
    contractDate = contract.getContractValue(TolvLogic::TPenaltyContractInfo::cCONTRACT_DATE).toDateTime();
    periodBegin = contractDate;
    // The last day of the term and the grace days after it.
    periodEnd =
        contractDate.addDays(contract.getDepositInt(TolvLogic::TPenaltyContractInfo::dPENALTY_DAYS) +
                             contract.getDepositInt(TolvLogic::TPenaltyContractInfo::dEXCEED_DAYS) - 1);
    number = TolvLogic::TPenaltyContracts::NumberById(id);
    // The stored integer is in hundredths, so 150 becomes 1.5.
    contractRate = contract.getDepositInt(TolvLogic::TPenaltyContractInfo::dDEPOSIT_PERC) * 0.01;
    clientName = contract.getClientName();
}

// The result refers to the member list, so the next call overwrites what the caller holds. If the
// calculation throws, the assignment is not reached and the earlier steps and position remain.
const std::vector<OpItem>& AccrualStatement::calculate(DateTime begin, DateTime end, bool opsOnly) {
    // The calculator is made for each run so that it reads the contract as it is stored now.
    TolvLogic::PercCalc calc(contractId, nullptr);
    accrualItems = calc.calc(utl::DateUtl::DateInterval(begin, end), opsOnly, false);
    accrualItemPos = 0;
    return accrualItems;
}

QString AccrualStatement::rowCaption(int row, int language) {
    // The order must match the case numbers in cellText, and the size kRowCount.
    static const char* const captions[kRowCount][2] = {
        {"День", "День"},     {"Осн", "Осн"},           {"%", "%"},         {"Хранение", "Хранение"},
        {"Пеня", "Пеня"},     {"Оп-осн", "Оп-осн"},     {"Оп-%", "Оп-%"},   {"Оп-хран", "Оп-хран"},
        {"Оп-штр", "Оп-штр"}, {"Оп-увел", "Оп-збільш"}, {"Рефин", "Рефін"},
    };
    if (row < 0 || row >= kRowCount) return QString();
    // Any language other than 2 gets the Russian caption.
    return QString::fromUtf8(captions[row][language == 2 ? 1 : 0]);
}

QString AccrualStatement::amountText(qint64 hundredths) {
    return QString::number(Money100::fromHundredths(static_cast<double>(hundredths)), 'g', 15);
}

// Zero amounts appear as "0"; only the last row and an unknown row number give empty text.
QString AccrualStatement::cellText(const OpItem& step, int row) {
    switch (row) {
        case 0:
            return QString::number(step.dayCounter);
        case 1:
            return amountText(step.base);
        case 2:
            return amountText(step.perc.sum);
        case 3:
            return amountText(step.storage.sum);
        case 4:
            return amountText(step.penalty.sum);
        case 5:
            return amountText(step.returned);
        case 6:
            return amountText(step.perc.paid);
        case 7:
            return amountText(step.storage.paid);
        case 8:
            return amountText(step.penalty.paid);
        case 9:
            return amountText(step.increase);
        case 10:
            return step.termExpired ? QStringLiteral("%") : QString();
        default:
            return QString();
    }
}

const QStringList& AccrualStatement::fieldNames() {
    static const QStringList names = {
        QStringLiteral("DAY"), QStringLiteral("NUM"), QStringLiteral("DATE"), QStringLiteral("BASE"),
        QStringLiteral("PERC"), QStringLiteral("STOR"), QStringLiteral("PENALTY"), QStringLiteral("SUM_OUT"),
        QStringLiteral("SUM_IN"), QStringLiteral("PERC_SUM_OUT"), QStringLiteral("STOR_SUM_OUT"),
        QStringLiteral("PENALTY_SUM_OUT"), QStringLiteral("CALC_BASE"), QStringLiteral("IS_REF"),
        // Asked of the dataset as well, though not offered in its list.
        QStringLiteral("RATE"), QStringLiteral("STARTDATE"), QStringLiteral("ENDDATE"),
        QStringLiteral("TODAY"), QStringLiteral("NAME")};
    return names;
}

Variant AccrualStatement::fieldValue(const QString& field, const OpItem& step, const Header& header) const {
    const QString name = field.toUpper();
    const auto money = [](qint64 hundredths) {
        return Variant(Money100::fromHundredths(double(hundredths)));
    };
    // The period's dates and today's go out as ready text, while DATE of a step stays a date
    // value.
    const auto dayText = [](DateTime d) { return Variant(d.date().toString(QStringLiteral("dd.MM.yyyy"))); };
    if (name == u"DAY") return Variant(step.dayCounter);
    if (name == u"DATE") return Variant(DateTime(step.date));
    if (name == u"BASE") return money(step.base);
    if (name == u"PERC") return money(step.perc.sum);
    if (name == u"STOR") return money(step.storage.sum);
    if (name == u"PENALTY") return money(step.penalty.sum);
    if (name == u"SUM_OUT") return money(step.returned);
    if (name == u"SUM_IN") return money(step.increase);
    if (name == u"PERC_SUM_OUT") return money(step.perc.paid);
    if (name == u"STOR_SUM_OUT") return money(step.storage.paid);
    if (name == u"PENALTY_SUM_OUT") return money(step.penalty.paid);
    if (name == u"IS_REF")
        return Variant(step.termExpired
                           ? (header.language == 2 ? QStringLiteral("Так") : QStringLiteral("Да"))
                           : QString());
    if (name == u"RATE") return Variant(contractRate);
    if (name == u"STARTDATE") return dayText(header.begin);
    if (name == u"ENDDATE") return dayText(header.end);
    if (name == u"TODAY") return dayText(DateTime::today());
    if (name == u"NAME") return Variant(header.clientName);
    if (name == u"NUM") return Variant(header.number);
    // CALC_BASE and anything else: no value.
    return Variant();
}

// The handlers capture this object by pointer, so it must outlive the dataset's use of them. The
// header function is called again for each field answered, so the printout takes the window's
// current texts.
void AccrualStatement::bind(preport::EventDataset& dataset, std::function<Header()> header) {
    dataset.setFieldNames(fieldNames());
    dataset.onFirst = [this] { accrualItemPos = 0; };
    dataset.onNext = [this] {
        // The position may stop one past the last step, which is the end mark: with 3 steps it
        // runs from 0 to 3, and stepping back from 3 returns to the last step.
        if (accrualItemPos < accrualItems.size()) ++accrualItemPos;
    };
    dataset.onPrior = [this] {
        if (accrualItemPos > 0) --accrualItemPos;
    };
    // With no steps this is true at once, as 0 >= 0.
    dataset.onEof = [this] { return accrualItemPos >= accrualItems.size(); };
    dataset.onRecordCount = [this] { return static_cast<int>(accrualItems.size()); };
    dataset.onFieldValue = [this, header = std::move(header)](const QString& field, Variant& value) {
        if (accrualItemPos < accrualItems.size()) {
            value = fieldValue(field, accrualItems[accrualItemPos], header());
            return;
        }
        // Past the steps (a title or summary) only the contract's own values are answered.
        static const QStringList contractFields = {QStringLiteral("RATE"),    QStringLiteral("STARTDATE"),
                                                   QStringLiteral("ENDDATE"), QStringLiteral("TODAY"),
                                                   QStringLiteral("NAME"),    QStringLiteral("NUM")};
        // These fields never read the step, so an empty one will do. For other fields the value is
        // left as the dataset passed it.
        if (contractFields.contains(field, Qt::CaseInsensitive))
            value = fieldValue(field, OpItem(), header());
    };
}

}  // namespace TolvReports
