/*
 * Drives the contract editor against the suite's database and checks what its dialog would show:
 * rates, sums, hints, colours, the number, the documents on offer and the access given. A test
 * takes an editor from editor(), starts it with setNew or loadContract, and then sets fields and
 * reads back the values derived from them. Sums of money pass in hundredths, so 100000 is a loan
 * of 1000.00, while rates are percentages held as doubles. Branches, services and settings are
 * database rows, so a test that needs them writes them before it opens its editor.
 */
#include <gtest/gtest.h>

#include "Warrantcalculation.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/support/ErrorText.h"
#include "u_filials.h"

using namespace desktest;
using namespace TolvLogic;
using Contract = TolvLogic::TPenaltyContractInfo;

namespace {

using tolvtest::errorText;

class ContractEditorTest : public EditorSuite {};

TEST_F(ContractEditorTest, WithoutAnOwnBranchTheEditorDoesNotOpen) {
    // Every own branch imported, those other tests of the suite made too, and given back after.
    const QString own =
        tableRows(QStringLiteral("select ID from DIR_FILIAL where IS_IMPORT = 0")).replace(u';', u',');
    // An empty list would make the updates below invalid SQL and would leave no own branch to take
    // away.
    ASSERT_FALSE(own.isEmpty());
    udb::execSql(QStringLiteral("update DIR_FILIAL set IS_IMPORT = 1 where ID in (%1)").arg(own));
    // The error is kept and compared only after the branches are given back, so a wrong message
    // cannot leave them marked as imported for the tests that follow.
    const QString error = errorText([&] { editor(); });
    udb::execSql(QStringLiteral("update DIR_FILIAL set IS_IMPORT = 0 where ID in (%1)").arg(own));
    EXPECT_EQ(error, QStringLiteral("Нет ни одного филиала, для которого разрешен ручной ввод договоров."));
}

TEST_F(ContractEditorTest, ThePerDayAndTheWholeTermRatesFollowEachOther) {
    auto e = editor();
    e->setNew(kStart, nullptr);
    // Over 10 days a rate of 0.5 a day makes 5.0 for the whole term, and 6 typed for the whole
    // term makes 0.6 a day. Whichever rate is set last recalculates the other.
    e->setTermText(QStringLiteral("10"));
    e->setDayPerc(0.5);
    EXPECT_DOUBLE_EQ(e->perc(), 5.0);
    e->setPerc(6);
    EXPECT_DOUBLE_EQ(e->dayPerc(), 0.6);
    // The sign goes before the other rate is derived, so the whole term gets 0.7 * 10 = 7.0 and
    // not -7.0.
    e->setDayPerc(-0.7);
    EXPECT_DOUBLE_EQ(e->dayPerc(), 0.7) << "a negative rate is taken positive";
    EXPECT_DOUBLE_EQ(e->perc(), 7.0);
    // Without days there is nothing to multiply or divide by. Both directions then give 0, for a
    // term of zero and for an empty one, instead of an infinite rate.
    e->setTermText(QStringLiteral("0"));
    e->setDayPerc(0.5);
    EXPECT_DOUBLE_EQ(e->perc(), 0.0);
    e->setTermText(QString());
    e->setPerc(6);
    EXPECT_DOUBLE_EQ(e->dayPerc(), 0.0);
}

TEST_F(ContractEditorTest, RoundingTheLoanSumGoesToAWholeUnitHalvesToEven) {
    auto e = editor();
    e->setNew(kStart, nullptr);
    // The two ties settle the rule between them: 1000.50 goes down to 1000, which rounding halves
    // up would miss, and 1001.50 goes up to 1002, which rounding halves down would miss.
    const std::pair<qint64, qint64> cases[] = {
        {100040, 100000}, {100050, 100000}, {100150, 100200}, {100060, 100100}, {100000, 100000}};
    for (const auto& [sum, rounded] : cases) {
        SCOPED_TRACE(sum);
        // Rounding overwrites the sum in the editor, so each case has to set its own first.
        e->setDepositSum(sum);
        e->roundDepositSum();
        EXPECT_EQ(e->depositSum(), rounded);
    }
}

TEST_F(ContractEditorTest, TheItemsGiveTheSumsAndALoanAboveTheValuationIsRed) {
    auto e = editor();
    e->setNew(kStart, nullptr);
    // The valuation comes first and the loan second: 60000 + 40000 gives the 100000 of subjPrice,
    // 50000 + 30000 the 80000 of depositSum.
    addItem(*e, QStringLiteral("Ноутбук"), 60000, 50000);
    addItem(*e, QStringLiteral("Телефон"), 40000, 30000);
    EXPECT_EQ(e->subjPrice(), 100000);
    EXPECT_EQ(e->depositSum(), 80000);
    EXPECT_EQ(e->depositSumLook(), FieldLook::Normal);
    EXPECT_EQ(e->depositSumHint(), QStringLiteral("Сумма финансового кредита"));

    // The loan typed is spread over the items by their valuation.
    e->setDepositSum(120000);
    EXPECT_EQ(e->depositSumLook(), FieldLook::Red);
    EXPECT_EQ(e->depositSumHint(),
              QStringLiteral("Сумма финансового кредита (сумма кредита превышает оценочную стоимость)"));
    // The totals are added up from the contract's items and not read from the sum field, which
    // shows that the typed loan reached the items. They come in whole units, so 120000 hundredths
    // is 1200.0 here.
    const SubjectsTotals totals = ContractSubjects::calcTotals(*e->contract()->getSubjects(), nullptr);
    EXPECT_DOUBLE_EQ(totals.depositSum, 1200.0);
    EXPECT_EQ(e->subjPrice(), 100000) << "the valuation stays";
}

TEST_F(ContractEditorTest, TheRateHintsShowTheMoneyTheRatesStandFor) {
    auto e = editor();
    e->setNew(kStart, nullptr);
    e->setTermText(QStringLiteral("10"));
    e->setDayPerc(0.5);
    e->setPenaltyPerc(1);
    e->setDepositSum(100000);
    // On a loan of 1000.00, 0.5% is 5.00 a day and 50.00 over 10 days, and the 1% penalty is 10.00
    // a day.
    EXPECT_EQ(e->dayPercHint(), QStringLiteral("Процентная ставка за сутки, %/сутки\n5.00 грн"));
    EXPECT_EQ(e->percHint(), QStringLiteral("Процентная ставка за весь договор, %\n50.00 грн"));
    EXPECT_EQ(e->penaltyPercHint(), QStringLiteral("Процентная ставка пени в день, %/день\n10.00 грн"));
    // The penalty is now taken from the loan together with its interest: 1% of 1000.00 + 50.00 is
    // 10.50.
    e->setPenaltyFromRetSum(true);
    EXPECT_EQ(e->penaltyPercHint(), QStringLiteral("Процентная ставка пени в день, %/день\n10.50 грн"));
}

TEST_F(ContractEditorTest, TheAmountToHandOutIsTheLoanLessTheServices) {
    newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"), true, 91);
    auto e = editor();
    e->setNew(kStart, nullptr);
    e->setDepositSum(100000);
    EXPECT_EQ(shownServices(*e->services()), QStringLiteral("Оцінка:2500"));
    // The service priced at 25 counts as 2500 hundredths, which leaves 1000.00 - 25.00 = 975.00 to
    // hand out.
    EXPECT_EQ(e->total(), 97500);
}

TEST_F(ContractEditorTest, ANewDateOrBranchRenumbersForTheWorkDate) {
    const int other = newBranch(7, QStringLiteral("Друга"), false);
    const DateTime work = DateTime::encode(2024, 5, 6);
    const QString own = config->getContracts()->buildOrderNum(branch, work);
    // The expected number is checked for its own form first, branch number and then two-digit
    // year; otherwise the comparisons below would only show that two calls agree.
    ASSERT_TRUE(
        own.startsWith(QString::number(FilialsDir::scGetFilialNumber(branch)) + QStringLiteral(".24.")));
    auto e = editor();
    e->setNew(work, nullptr);
    EXPECT_EQ(e->number(), own);
    EXPECT_EQ(e->caption(), QStringLiteral("Новый договор"));
    // The date moves into another year on purpose: a number built from the contract's date would
    // now carry 25 in place of 24.
    e->setDate(DateTime::encode(2025, 1, 2));
    EXPECT_EQ(e->number(), own) << "the number keeps the work date";
    e->setFilial(other);
    EXPECT_EQ(e->number(), config->getContracts()->buildOrderNum(other, work));
    EXPECT_TRUE(e->number().startsWith(QStringLiteral("7.24.")));
}

TEST_F(ContractEditorTest, APledgeOfPreciousMetalOffersItsOwnContractDocument) {
    auto e = editor();
    e->setNew(kStart, nullptr);
    EXPECT_TRUE(e->hasDocument(QStringLiteral("CNTR_OPEN")));
    EXPECT_EQ(e->subjGridSection(), QStringLiteral("PenaltyOrderEditForm_subjGrid_DEFAULT"));
    // The metal form replaces the ordinary one and does not join it, and the grid's settings
    // section changes with it. If the type were not accepted, the checks below would say nothing,
    // hence the assert.
    ASSERT_TRUE(e->setDepositType(TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"))));
    EXPECT_TRUE(e->hasDocument(QStringLiteral("CNTR_OPEN_GOLD")));
    EXPECT_FALSE(e->hasDocument(QStringLiteral("CNTR_OPEN")));
    EXPECT_EQ(e->subjGridSection(), QStringLiteral("PenaltyOrderEditForm_subjGrid_GOLD"));
    EXPECT_EQ(e->depositTypeName(), QStringLiteral("Изделия из драгметаллов"));
}

TEST_F(ContractEditorTest, TheDetailedCashMethodBringsTheCashOrderEntries) {
    newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"), true, 91);
    cashtest::ScopedCalculationMethod scoped(CalculationMethod::Summary);
    for (const CalculationMethod method : {CalculationMethod::Summary, CalculationMethod::Detail}) {
        SCOPED_TRACE(static_cast<int>(method));
        scoped.set(method);
        // A fresh editor for each method keeps the entries of one round out of the next.
        auto e = editor();
        e->setNew(kStart, nullptr);
        e->setDepositSum(100000);
        const bool detailed = method == CalculationMethod::Detail;
        EXPECT_EQ(e->hasDocument(QStringLiteral("CB_WEXPENSE")), detailed);
        EXPECT_EQ(e->hasDocument(QStringLiteral("CB_WRECEIPT"), QStringLiteral("доп.услуги")), detailed);
        // With no loan there is no money to hand out, so the expense order is absent under the
        // detailed method too.
        e->setDepositSum(0);
        EXPECT_FALSE(e->hasDocument(QStringLiteral("CB_WEXPENSE")));
    }
}

TEST_F(ContractEditorTest, IndexationTakesTheDaysRateInBlackOrAnEarlierOneInBlue) {
    // The rate is stored in ten-thousandths, so 395000 reads back as 39.5. The row is dated
    // kStart, the day on which the contract below begins.
    udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values "
                                "(gen_id(GEN_DIR_EXCHANGE_ID, 1), %1, 395000, %2)")
                     .arg(branch)
                     .arg(lit(kStart)));
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), 1);
    auto e = editor();
    e->setNew(kStart, nullptr);
    EXPECT_TRUE(e->calcExchange());
    EXPECT_DOUBLE_EQ(e->dollarPrice(), 39.5);
    EXPECT_EQ(e->dollarLook(), FieldLook::Normal);
    EXPECT_EQ(e->exchangeLabel(), QStringLiteral("Курс $"));
    // No rate was entered for this day, so the one from three days before is used, and the blue
    // look tells the user that it is not the day's own.
    e->setDate(kStart.addDays(3));
    EXPECT_DOUBLE_EQ(e->dollarPrice(), 39.5);
    EXPECT_EQ(e->dollarLook(), FieldLook::Blue);
    e->setCalcExchange(false);
    EXPECT_EQ(e->exchangeLabel(), QStringLiteral("Курс $ (справочно)"));
    EXPECT_FALSE(e->calcExchangeIfIncrease());
}

TEST_F(ContractEditorTest, AContractWithOperationsOffersTheForcedChangeToAManagerOnly) {
    const int contract = newPaymentContract();
    newOperation(contract, {.date = kStart.addDays(5), .sum = 1000});
    {
        auto e = editor();
        e->loadContract(contract, kStart);
        EXPECT_EQ(e->caption(), QStringLiteral("Редактировать договор №5.24.1"));
        EXPECT_EQ(e->saveCaption(), QStringLiteral("Сохранить"));
        ContractAccess a = e->access();
        EXPECT_FALSE(a.edit);
        EXPECT_TRUE(a.forceOffered);
        // The answer is queued before the call, because confirmForcedEdit asks its question while
        // it runs.
        boxes.answers = {ui::ModalResult::Yes};
        ASSERT_TRUE(e->confirmForcedEdit());
        // The access is a copy taken at the moment of asking, so it has to be read again after the
        // confirmation.
        a = e->access();
        EXPECT_TRUE(a.edit);
        EXPECT_FALSE(a.forceOffered);
        EXPECT_FALSE(a.calcExchange) << "indexation stays off for a contract with operations";
    }
    login(false);
    VuxSecur::reset();
    // The same contract, still with its operation, is opened after the change of user, so the
    // difference in access comes from the user's rights alone.
    auto agent = editor();
    agent->loadContract(contract, kStart);
    EXPECT_FALSE(agent->access().edit);
    EXPECT_FALSE(agent->access().forceOffered);
}

TEST_F(ContractEditorTest, AnImportedContractIsShownFromItsImportRowAndCannotBeChanged) {
    // The last argument marks the branch as imported; the contract becomes read-only by belonging
    // to it.
    const int imported = newBranch(9, QStringLiteral("Чужа"), true);
    const int contract =
        newContract({.clientId = client, .number = QStringLiteral("9.09.4"), .filialId = imported});
    udb::execSql(
        QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME, DEPOSIT_PLACE) "
                       "values (%1, 'Шевченко Тарас', 'Агент Б', 'Склад Б')")
            .arg(contract));
    auto e = editor();
    e->loadContract(contract, kStart);
    EXPECT_EQ(e->caption(), QStringLiteral("Просмотр договора №9.09.4 [Импортирован]"));
    // The contract also refers to the suite's own client, so this name can only have come from the
    // import row.
    EXPECT_EQ(e->clientName(), QStringLiteral("Шевченко Тарас"));
    EXPECT_EQ(e->placeName(), QStringLiteral("Склад Б"));
    EXPECT_EQ(e->agentName(), QStringLiteral("Агент Б"));
    EXPECT_FALSE(e->access().edit);
    EXPECT_FALSE(e->access().forceOffered);
    // The tables are compared around the failed save: it must report an error and also leave no
    // partly written contract behind.
    const QString before = contractTables();
    EXPECT_FALSE(errorText([&] { e->save(); }).isEmpty());
    EXPECT_EQ(contractTables(), before);
}

}  // namespace
