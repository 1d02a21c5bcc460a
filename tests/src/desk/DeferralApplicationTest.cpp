// A deferral application without its window: what it opens with, the debt at its date, and the store
// that inserts once and changes the row from then on.

#include <gtest/gtest.h>

#include <memory>

#include "U_Zayavlenie.h"
#include "tests/src/desk/PaymentRows.h"
#include "tests/support/ErrorText.h"
#include "u_DeferralApplication.h"

using namespace desktest;
using namespace TolvLogic;

namespace {

// 1000.00 for 30 days at 15 % for the term, penalty 1 % a day, no storage fee, dated 01.03.2024.
int deferralContract() {
    return newPaymentContract(
        {.set = QStringLiteral("PENALTY_DAYS = 30, DEPOSIT_PERC = 1500, PENALTY_PERC = 100, "
                               "STORAGE_TYPE = 0, STORAGE_VAL = 0, STORAGE_SUM = 0"),
         .start = DateTime::encode(2024, 3, 1)});
}

class DeferralApplicationTest : public PaymentSuite {
protected:
    static QString row(int contract) {
        return tableRows(
            QStringLiteral("select DATE_CUR, DATE_TO, NOTE from ZAYAVLENIYA where CONTRACT_ID = %1")
                .arg(contract));
    }
    static QStringList sums(const DeferralApplication& a) {
        QStringList out;
        for (const QString& s : DeferralApplication::scSumTexts(a.debt())) out << s;
        return out;
    }
};

TEST_F(DeferralApplicationTest, ANewApplicationShowsTheDebtAtItsDate) {
    const int contract = deferralContract();
    DeferralApplication a;
    a.open(contract, DateTime::encode(2024, 3, 10));
    EXPECT_TRUE(a.isNew());
    EXPECT_EQ(a.applicationDate(), DateTime::encode(2024, 3, 10));
    EXPECT_EQ(a.deferralDate(), DateTime::encode(2024, 3, 10));
    EXPECT_TRUE(a.note().isEmpty());
    EXPECT_EQ(a.contractDate(), DateTime::encode(2024, 3, 1));
    EXPECT_EQ(a.planCloseDate(), DateTime::encode(2024, 3, 30)) << "the last day the engine counts";
    EXPECT_EQ(a.clientName(), QStringLiteral("Петренко Іван"));
    EXPECT_TRUE(a.canChangeApplicationDate());
    struct Case {
        const char* name;
        DateTime date;
        QStringList shown;
    };
    const Case cases[] = {
        {"within the term", DateTime::encode(2024, 3, 10), {"1000.00", "0.00", "50.00", "0.00", "1050.00"}},
        {"past the term", DateTime::encode(2024, 4, 4), {"1000.00", "0.00", "150.00", "50.00", "1200.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.setApplicationDate(c.date);
        EXPECT_EQ(sums(a), c.shown);
        // The total is the sum of the four, whatever the engine gives.
        const DebtSums d = PercCalc(contract, nullptr).getDebt(c.date, false, false);
        EXPECT_EQ(a.debt(), d);
    }
    login(false);
    DeferralApplication agent;
    agent.open(contract, DateTime::encode(2024, 3, 10));
    EXPECT_FALSE(agent.canChangeApplicationDate());
}

// The first store inserts, a second one (the print failed after the first) changes the same row, and a
// reopened application shows what is stored whatever date it is given.
TEST_F(DeferralApplicationTest, TheFirstStoreInsertsAndEveryLaterOneUpdates) {
    const int contract = deferralContract();
    DeferralApplication a;
    a.open(contract, DateTime::encode(2024, 3, 10));
    a.setDeferralDate(DateTime::encode(2024, 4, 10));
    a.setNote(QStringLiteral("Обіцяв сплатити"));
    a.save();
    EXPECT_FALSE(a.isNew());
    a.setNote(QStringLiteral("Обіцяв сплатити до обіду"));
    a.save();
    EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 1);
    EXPECT_EQ(row(contract), QStringLiteral("10.03.2024,10.04.2024,Обіцяв сплатити до обіду"));

    DeferralApplication again;
    again.open(contract, DateTime::encode(2024, 5, 1));
    EXPECT_FALSE(again.isNew());
    EXPECT_EQ(again.applicationDate(), DateTime::encode(2024, 3, 10));
    EXPECT_EQ(again.deferralDate(), DateTime::encode(2024, 4, 10));
    EXPECT_EQ(again.note(), QStringLiteral("Обіцяв сплатити до обіду"));
    again.setDeferralDate(DateTime::encode(2024, 4, 20));
    again.save();
    EXPECT_EQ(row(contract), QStringLiteral("10.03.2024,20.04.2024,Обіцяв сплатити до обіду"));
}

// A contract closed, sold or put on sale at another workstation after the window opened for it takes no
// application: refused in words naming the contract, nothing stored, whatever its state.
TEST_F(DeferralApplicationTest, AContractNoLongerOpenTakesNoApplication) {
    for (const int state : {csCLOSED, csSALED, csONSALE}) {
        SCOPED_TRACE(state);
        const int contract = deferralContract();
        DeferralApplication a;
        a.open(contract, DateTime::encode(2024, 3, 10));
        a.setDeferralDate(DateTime::encode(2024, 4, 10));
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = %1 where CONTRACT_ID = %2")
                         .arg(state)
                         .arg(contract));
        EXPECT_EQ(tolvtest::errorText([&] { a.save(); }),
                  DeferralApplication::texts("notOpen").arg(a.contractNumber()));
        EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 0);
    }
}

TEST_F(DeferralApplicationTest, AFailedInsertStoresNothingAndStaysNew) {
    plantFaults();
    udb::execSql(QStringLiteral(
        "create trigger TEST_FAULT_ZAYAV for ZAYAVLENIYA before insert or update position 90 as "
        "begin if (rdb$get_context('USER_SESSION', 'FAULT') = 'zayav') then exception TEST_FAULT; end"));
    const int contract = deferralContract();
    DeferralApplication a;
    a.open(contract, DateTime::encode(2024, 3, 10));
    setFault(QStringLiteral("zayav"));
    EXPECT_THROW(a.save(), core::Exception);
    setFault(QString());
    EXPECT_TRUE(a.isNew());
    EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 0);
    a.save();
    EXPECT_EQ(count(QStringLiteral("ZAYAVLENIYA where CONTRACT_ID = %1").arg(contract)), 1);
}

TEST_F(DeferralApplicationTest, RemarksLongerThanTheColumnAreRefused) {
    DeferralApplication a;
    a.setNote(QString(DeferralApplication::kNoteLength, u'ї'));
    EXPECT_EQ(a.note().size(), DeferralApplication::kNoteLength);
    EXPECT_THROW(a.setNote(QString(DeferralApplication::kNoteLength + 1, u'ї')), core::Exception);
    EXPECT_EQ(a.note().size(), DeferralApplication::kNoteLength);
}

}  // namespace
