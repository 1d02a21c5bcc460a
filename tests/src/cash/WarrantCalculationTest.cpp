/*
 * Checks how a day's cash orders and registers are built from contracts, payments, services and
 * sales under two calculation methods, 1 for a summary of the day and 2 for an order per movement.
 * A test typically makes a branch with known number counters, puts money movements in the
 * database, regenerates the day or lets an inserted operation update it, and compares the stored
 * orders with text rows. Order numbers and counters are compared as well, so the sequence of steps
 * inside a test decides the expected values. The method setting, the branch counters and the
 * orders live in the database, which is why tests use branch numbers and days that keep their rows
 * apart.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

#include "CashCalc.h"
#include "PenaltyDirectories.h"
#include "PenaltyWarrants.h"
#include "TClients.h"
#include "kv_MainDb.h"
#include "tests/support/ErrorText.h"

using namespace cashtest;
using contracttest::Contract;
using contracttest::newBranch;
using contracttest::newClient;
using contracttest::newContract;
using Info = TolvLogic::TPenaltyContractInfo;

namespace {

class WarrantCalculationTest : public CalcSuite {
protected:
    // The arguments are day and month, so this is 15 March, the day that the summary tests
    // regenerate and read back.
    const DateTime D = d24(15, 3);

    // Rows hold code, sum in hundredths, order number, subject, foundation, a further text and the
    // account. They are sorted by code while numbers were given in another order: principal 10,
    // interest 11, storage 12, penalty 13. Tests patch this list by index, with 0 the payout, 1
    // the principal and 3 the interest, so a new or moved row here breaks those patches.
    static std::vector<QString> firstRegeneration() {
        return {
            QStringLiteral(
                "EXPENSE_DEPOSIT|60000|5|Договоры 1.24.5; 1.24.8|Выдача займа|Договоры 1.24.5; 1.24.8|377"),
            QStringLiteral(
                "RECEIPT_DEPOSIT|50000|10|Договоры 1.24.7; 1.24.9|Возврат займа|Договоры 1.24.7; 1.24.9|301"),
            QStringLiteral("RECEIPT_PENALTY|250|13|Договоры 1.24.9|Пеня|Договоры 1.24.9|705"),
            QStringLiteral("RECEIPT_PERCENT|2400|11|Договоры 1.24.7; 1.24.9|Проценты|Договоры 1.24.9|703"),
            QStringLiteral("RECEIPT_STORAGE|300|12|Договоры 1.24.7|Хранение||704")};
    }

    // A contract lent on its day, saved as the contract editor saves one: that day's orders regenerated.
    static std::unique_ptr<Info> savedLoan(int client, DateTime date, const QString& number,
                                           const core::Variant& branch, int sum, int price) {
        auto info = std::make_unique<Info>(nullptr);
        // The id of the contract is not set here. It exists only after the save, and a caller that
        // needs it reads cCONTRACT_ID from the returned object.
        info->setContractValue(Info::cCLIENT_ID, client);
        info->setContractValue(Info::cAGENT_ID, 1);
        info->setContractValue(Info::cCONTRACT_DATE, date);
        info->setContractValue(Info::cCONTRACT_STATE, 0);
        info->setContractValue(Info::cCONTRACT_NUM, number);
        info->setContractValue(Info::cFILIAL_ID, branch);
        // Sums are in hundredths: a loan of 70000 passed here appears as 70000 in the payout order
        // of its day, with no conversion on the way.
        info->setDepositValue(Info::dDEPOSIT_SUM, sum);
        info->setDepositValue(Info::dPENALTY_DAYS, 30);
        info->setDepositValue(Info::dDEPOSIT_PERC, 1500);
        info->setDepositValue(Info::dPENALTY_PERC, 100);
        info->setDepositValue(Info::dSUBJECT_PRICE, price);
        // Callers compare the day's orders right after this call without regenerating them, so the
        // save itself has to bring the orders up to date.
        info->save(nullptr, true, nullptr);
        // Ownership goes to the caller, which may keep the object to remove the contract later or
        // drop it once the id is read.
        return info;
    }

    // Payments and credit increases go through this object and not through plain SQL, because its
    // insert, update and delete also bring the orders of the affected day up to date. The
    // framework builds a new fixture, and so a new object, for every test.
    TPenaltyOperations operations{TolvMain::getZarvelDb(), nullptr};
};

// The second payment of 10000 raises the principal order from 50000 to 60000. The contract is
// already in the order's list, so the number 10 and both lists of contracts must stay as they
// were.
TEST_F(WarrantCalculationTest, AContractPayingTwiceADayIsNamedOnceInItsOrders) {
    const SummaryDay s = summaryDay(88);
    // The orders must exist before the second payment, so that the payment is added to a stored
    // order and its stored list of contracts.
    regenerate(D, s.c1);
    TPenaltyOperationInfo again = operationRecord(D, s.c1, 10000);
    operations.insertOperation(again, nullptr);
    std::vector<QString> expected = firstRegeneration();
    expected[1] = QStringLiteral(
        "RECEIPT_DEPOSIT|60000|10|Договоры 1.24.7; 1.24.9|Возврат займа|Договоры 1.24.7; 1.24.9|301");
    EXPECT_EQ(dayOrders(D, s.branch), expected);
}

// A stored list whose numbers hold its own separator ("1; 2" in an order's subject, "1,2" in a services
// order's) reads as two numbers that no contract of the day may stand behind: a payment placed among
// them, or on one of them, leaves the day as its computation from scratch does all the same.
TEST_F(WarrantCalculationTest, APaymentAmongPiecesOfANumberLeavesTheDayAsComputedFromScratch) {
    struct Case {
        const char* name;
        const char* first;   // paid first: its number holds a separator
        const char* second;  // paid next
        // When set, both payments also carry a service, which brings in the services order with
        // its "," separator in place of "; ".
        bool services;
    };
    // "1; 2" splits into "1" and "2". The second number "1.5" sorts between these pieces, and the
    // second number "2" equals one of them, so each separator is tried with both kinds of
    // collision.
    const Case cases[] = {
        {.name = "between the pieces", .first = "1; 2", .second = "1.5", .services = false},
        {.name = "on a piece", .first = "1; 2", .second = "2", .services = false},
        {.name = "services, between the pieces", .first = "1,2", .second = "1.5", .services = true},
        {.name = "services, on a piece", .first = "1,2", .second = "2", .services = true},
    };
    setMethod(1);
    const int client = newClient(QStringLiteral("Клієнт"));
    // The cases share the day D, so each gets a branch of its own, 60 to 63. Otherwise the orders
    // of one case would be mixed into the next.
    int number = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int branch = newBranch(number++, QStringLiteral("Роздільники"), false);
        std::map<QString, int> contract;
        for (const char* n : {c.first, c.second}) {
            // The loans are dated 1 February, away from D, so the compared day holds the payments
            // and not the payouts of these contracts.
            contract[QString::fromLatin1(n)] = newContract(Contract{.clientId = client,
                                                                    .date = d24(1, 2),
                                                                    .number = QString::fromLatin1(n),
                                                                    .filialId = branch,
                                                                    .depositSum = 50000});
        }
        // The order of payment matters: the number with the separator has to be in the stored list
        // before the second contract is placed into it.
        for (const char* n : {c.first, c.second}) {
            TPenaltyOperationInfo op = operationRecord(D, contract[QString::fromLatin1(n)], 10000, 300, 1500);
            // The payment has no id yet, hence -1. The list is handed over together with the
            // operation when that is inserted.
            StoredServices list(astOP_PAY, -1, D, nullptr);
            if (c.services) list.add(QStringLiteral("Оценка"), 1000);
            insertWith(operations, op, list);
        }
        // This is the day as the two insertions left it, each adding to what was stored. It is
        // read before the regeneration, since that may rewrite the same orders.
        const std::vector<QString> paid = dayOrders(D, branch);
        StoredServices list(astOP_PAY, -1, D, nullptr);
        // Computes the day again from its contracts and operations. Equal rows, numbers included,
        // show that adding payments one by one and computing the whole day agree.
        regenerate(D, contract[QString::fromLatin1(c.second)], QStringLiteral("RECEIPT_DEPOSIT"), &list);
        EXPECT_EQ(paid, dayOrders(D, branch));
        // The number is looked for with the separator of its own case, as the two kinds of order
        // join their lists differently.
        const QString listed = c.services ? QStringLiteral("1,2") : QStringLiteral("1; 2");
        // Guards the comparison above: two equal lists would prove nothing if the contract with
        // the separator in its number had not reached an order.
        EXPECT_TRUE(
            std::any_of(paid.begin(), paid.end(), [&](const QString& row) { return row.contains(listed); }));
    }
}

TEST_F(WarrantCalculationTest, SummaryOrdersTakeTheTemplateTextsOfTheInterfaceLanguageOrElseTheOther) {
    // The principal's template speaks Ukrainian only; the interest's both languages, each its own way.
    const auto templateOf = [](const char* code) {
        // Gives a subselect in parentheses and not an id, so the text can be put straight after
        // "ID_REC = " in the statements below.
        return QStringLiteral("(select ID from DIR_WARRANTES where CODE = '%1')")
            .arg(QString::fromLatin1(code));
    };
    udb::execSql(QStringLiteral("delete from DIR_WARRANTES_LANGS where ID_LANG = 1 and ID_REC = ") +
                 templateOf("RECEIPT_DEPOSIT"));
    // Runs when the scope ends, also when an exception leaves the test early, so the template has
    // a row for language 1 again afterwards.
    const auto restore = qScopeGuard([] {
        udb::execSql(
            QStringLiteral("insert into DIR_WARRANTES_LANGS (ID_REC, ID_LANG) select ID, 1 from "
                           "DIR_WARRANTES where CODE = 'RECEIPT_DEPOSIT'"));
    });
    udb::execSql(QStringLiteral("update DIR_WARRANTES_LANGS set FOUNDATION = 'Повернення позики', "
                                "OPERATION_SUBJECT = 'Договори' where ID_LANG = 2 and ID_REC = ") +
                 templateOf("RECEIPT_DEPOSIT"));
    // Language 1 still has its own row for this template, so these Ukrainian texts must not show
    // up in the interest order. It keeps "Договоры" and "Проценты" in the rows expected below.
    udb::execSql(QStringLiteral("update DIR_WARRANTES_LANGS set FOUNDATION = 'Відсотки', OPERATION_SUBJECT = "
                                "'Договори' where ID_LANG = 2 and ID_REC = ") +
                 templateOf("RECEIPT_PERCENT"));
    const SummaryDay s = summaryDay(89);
    regenerate(D, s.c1);
    std::vector<QString> expected = firstRegeneration();
    // With no row for language 1, the principal order takes the language 2 texts. Sum, number and
    // account do not depend on the language and stay the same.
    expected[1] = QStringLiteral(
        "RECEIPT_DEPOSIT|50000|10|Договори 1.24.7; 1.24.9|Повернення позики|Договори 1.24.7; 1.24.9|301");
    EXPECT_EQ(dayOrders(D, s.branch), expected);

    // A payment adds to the orders it counts in, with the same texts.
    TPenaltyOperationInfo pay = operationRecord(D, s.c2, 5000, 0, 100);
    operations.insertOperation(pay, nullptr);
    // The principal grows from 50000 to 55000, and 1.24.8 is placed between the two numbers
    // already listed, not at the end.
    expected[1] = QStringLiteral(
        "RECEIPT_DEPOSIT|55000|10|Договори 1.24.7; 1.24.8; 1.24.9|Повернення позики|Договори 1.24.7; 1.24.8; "
        "1.24.9|301");
    // Interest grows from 2400 to 2500 and the subject gains 1.24.8, but the sixth field goes on
    // naming 1.24.9 alone.
    expected[3] = QStringLiteral(
        "RECEIPT_PERCENT|2500|11|Договоры 1.24.7; 1.24.8; 1.24.9|Проценты|Договоры 1.24.9|703");
    EXPECT_EQ(dayOrders(D, s.branch), expected);
}

// Walks one day through a regeneration, an added payment and a deleted increase, then gives the
// next day a loan and removes it. An order keeps its number while its sum changes, a counter moves
// only when a new order appears, and deleting an order does not give its number back.
TEST_F(WarrantCalculationTest, SummaryDayFollowsEveryChangeOfMoney) {
    const SummaryDay s = summaryDay(71);
    regenerate(D, s.c1);
    EXPECT_EQ(dayOrders(D, s.branch), firstRegeneration());
    EXPECT_EQ(registerCount(D, s.branch), 1);
    // The one register of a summary day is a marker with type 0 and number -1. It records that the
    // day is kept by method 1, which later calculations read back.
    EXPECT_EQ(registerCount(D, s.branch, QStringLiteral("R_TYPE = 0 and R_NUMBER = -1")), 1);
    // These are the next free numbers, receipts first: 10 to 13 went to the four receipt orders
    // and 5 to the single payout.
    EXPECT_EQ(counters(s.branch), QStringLiteral("14 / 6"));
    // A second regeneration changes nothing.
    regenerate(D, s.c2, QStringLiteral("EXPENSE_DEPOSIT"));
    EXPECT_EQ(dayOrders(D, s.branch), firstRegeneration());
    EXPECT_EQ(counters(s.branch), QStringLiteral("14 / 6"));

    // A payment on C2 joins the principal order, which keeps its number.
    TPenaltyOperationInfo pay = operationRecord(D, s.c2, 5000);
    operations.insertOperation(pay, nullptr);
    std::vector<QString> expected = firstRegeneration();
    // 50000 and the new 5000 give 55000. The number stays 10, and so the counters checked further
    // down stay at 14 / 6.
    expected[1] = QStringLiteral(
        "RECEIPT_DEPOSIT|55000|10|Договоры 1.24.7; 1.24.8; 1.24.9|Возврат займа|Договоры 1.24.7; 1.24.8; "
        "1.24.9|301");
    EXPECT_EQ(dayOrders(D, s.branch), expected);
    // C4's increase deleted: the payout is C2's loan alone.
    TPenaltyOperationInfo increase(s.increase, false);
    // Removing the increase takes 10000 off the payout, from 60000 to 50000, and drops 1.24.5 from
    // both lists, as that contract has no other payout on the day.
    operations.deleteOperation(increase, nullptr);
    expected[0] = QStringLiteral("EXPENSE_DEPOSIT|50000|5|Договоры 1.24.8|Выдача займа|Договоры 1.24.8|377");
    EXPECT_EQ(dayOrders(D, s.branch), expected);
    EXPECT_EQ(counters(s.branch), QStringLiteral("14 / 6"));

    // A contract alone on the next day: its payout order, then nothing at all once it is deleted.
    const DateTime next = d24(16, 3);
    const std::unique_ptr<Info> info =
        savedLoan(s.client, next, QStringLiteral("1.24.10"), s.branch, 70000, 90000);
    // The payout takes number 6, the value the expense counter showed before. Being a new order,
    // it also moves that counter to 7.
    EXPECT_EQ(dayOrders(next, s.branch),
              std::vector<QString>{QStringLiteral(
                  "EXPENSE_DEPOSIT|70000|6|Договоры 1.24.10|Выдача займа|Договоры 1.24.10|377")});
    // The contract was the only source of money on that day, so its order and also the day's
    // marker register have to go. Both are checked below.
    info->remove();
    EXPECT_TRUE(dayOrders(next, s.branch).empty());
    EXPECT_EQ(registerCount(next, s.branch), 0);
    // The expense counter stays at 7 although order 6 is gone, so the next payout leaves a gap and
    // does not reuse the number.
    EXPECT_EQ(counters(s.branch), QStringLiteral("14 / 7"));
    EXPECT_EQ(dayOrders(D, s.branch), expected);
}

// Services are split by sign. The positive ones add up to 1000 + 500 + 700 = 2200 in a receipt
// order, and the discount of -300 becomes an expense order of 300. "Оценка" appears under two
// payments but is named once.
TEST_F(WarrantCalculationTest, SummaryServiceOrdersOfAnEvent) {
    const SummaryDay s = summaryDay(72);
    regenerate(D, s.c1);
    addServiceRow(astOP_PAY, s.o1, D, QStringLiteral("Оценка"), 1000);
    addServiceRow(astOP_PAY, s.o1, D, QStringLiteral("Упаковка"), 500);
    addServiceRow(astOP_PAY, s.o2, D, QStringLiteral("Оценка"), 700);
    addServiceRow(astOP_PAY, s.o2, D, QStringLiteral("Скидка"), -300);
    // The list covers the first payment only, yet the expected orders also hold the services of
    // the second one, because a summary order collects the whole day.
    StoredServices list(astOP_PAY, s.o1, D, nullptr);
    regenerate(D, s.c1, QStringLiteral("RECEIPT_SERVICE"), &list);
    std::vector<QString> expected = firstRegeneration();
    // The rows are compared in code order, so EXPENSE_SERVICE goes right after the payout.
    expected.insert(
        expected.begin() + 1,
        QStringLiteral(
            "EXPENSE_SERVICE|300|6|Договоры 1.24.9|Возврат доп. услуг: скидка|Договоры 1.24.9|708"));
    // RECEIPT_SERVICE sorts just before RECEIPT_STORAGE, the last row, hence the position one
    // before the end. Contracts are joined with "," in this order, unlike the "; " of the others.
    expected.insert(expected.end() - 1,
                    QStringLiteral("RECEIPT_SERVICE|2200|14|Договоры 1.24.7,1.24.9|Доп. услуги: оценка; "
                                   "упаковка|Договоры 1.24.7,1.24.9|707"));
    EXPECT_EQ(dayOrders(D, s.branch), expected);
    // Both service orders must carry the same event. The payment event is stored as 1, and a
    // distinct list shows a second value if one order gets another event.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select list(distinct ID_SERVICE_EVENT) as V from WARRANTES where W_DATE = %1 and "
                         "ID_FILIAL = %2 and ID_SERVICE_EVENT is not null")
                         .arg(lit(D))
                         .arg(s.branch))
                  .toText(),
              QStringLiteral("1"));
    // One receipt and one expense order are new, so each counter moves on by one from 14 / 6.
    EXPECT_EQ(counters(s.branch), QStringLiteral("15 / 7"));
}

// Names the database holds equal ("Оценка" and "Оценка ") are named once, whether the day's rows spell
// them in a few ways or in more than the order reads back one by one. Which spelling stands is the
// database's choice, so the trailing spaces are not compared.
TEST_F(WarrantCalculationTest, SummaryServiceNamesAreDistinctAsTheDatabaseComparesThem) {
    const SummaryDay s = summaryDay(73);
    regenerate(D, s.c1);
    addServiceRow(astOP_PAY, s.o1, D, QStringLiteral("Оценка"), 100);
    addServiceRow(astOP_PAY, s.o2, D, QStringLiteral("Оценка "), 100);
    addServiceRow(astOP_PAY, s.o2, D, QStringLiteral("Упаковка"), 100);
    // Regenerates the service order and returns its foundation text, so the same check can run
    // again after more rows are added. If the day has no such order the result is empty, and the
    // comparison fails.
    const auto serviceFoundation = [&] {
        StoredServices list(astOP_PAY, s.o1, D, nullptr);
        regenerate(D, s.c1, QStringLiteral("RECEIPT_SERVICE"), &list);
        for (const QString& order : dayOrders(D, s.branch)) {
            static const QRegularExpression trailing(QStringLiteral(" +(;|$)"));
            // Field 4 counted from zero is the foundation. The replacement removes spaces before a
            // ";" or at the end of the text and puts the matched ending back.
            if (order.startsWith(QStringLiteral("RECEIPT_SERVICE|")))
                return order.section(u'|', 4, 4).replace(trailing, QStringLiteral("\\1"));
        }
        return QString();
    };
    EXPECT_EQ(serviceFoundation(), QStringLiteral("Доп. услуги: оценка; упаковка"));

    QString many = QStringLiteral("Доп. услуги: оценка; упаковка");
    // With the three rows above, this makes 143 service rows but only 72 names that the database
    // holds distinct. The numbers are padded to two digits, so "Услуга 02" comes before "Услуга
    // 10" and the text order matches the order of the loop.
    for (int i = 1; i <= 70; ++i) {
        const QString name = QStringLiteral("Услуга %1").arg(i, 2, 10, QLatin1Char('0'));
        // Odd names have both spellings under the second payment, while even names are spread over
        // the two, so equal names must be merged within a payment as well as across payments.
        addServiceRow(astOP_PAY, i % 2 ? s.o2 : s.o1, D, name, 10);
        addServiceRow(astOP_PAY, s.o2, D, name + QStringLiteral("  "), 10);
        // The order prints service names in lower case, so the expected text is lowered too. The
        // spelling with trailing spaces adds nothing to it.
        many += QStringLiteral("; ") + name.toLower();
    }
    EXPECT_EQ(serviceFoundation(), many);
}

// Taken off sale on two days: each day's order holds that day's services only.
TEST_F(WarrantCalculationTest, SummaryServicesAreThoseOfTheDay) {
    setMethod(1);
    const int branch = newBranch(70, QStringLiteral("Два дні"), false);
    setCounters(branch, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт"));
    const int c = newContract(Contract{
        .clientId = client, .date = d24(1, 4), .number = QStringLiteral("2.24.1"), .filialId = branch});
    const DateTime first = d24(10, 4), second = d24(12, 4);
    // Both rows have the same event and the same contract id, and differ only in their day. A
    // calculation that ignored the day would put 1600 in each order.
    addServiceRow(astSALEDOWN, c, first, QStringLiteral("Зберігання"), 1200);
    addServiceRow(astSALEDOWN, c, second, QStringLiteral("Оцінка"), 400);
    for (const DateTime day : {first, second}) {
        StoredServices list(astSALEDOWN, c, day, nullptr);
        regenerate(day, c, QStringLiteral("RECEIPT_SERVICE"), &list);
    }
    // Both days draw on the branch's one receipt counter, which starts at 1, so the first day gets
    // order 1 and the second gets order 2.
    EXPECT_EQ(dayOrders(first, branch), std::vector<QString>{QStringLiteral(
                                            "RECEIPT_SERVICE|1200|1|Договоры 2.24.1|Доп. услуги: зберігання|"
                                            "Договоры 2.24.1|707")});
    EXPECT_EQ(dayOrders(second, branch),
              std::vector<QString>{QStringLiteral("RECEIPT_SERVICE|400|2|Договоры 2.24.1|Доп. услуги: оцінка|"
                                                  "Договоры 2.24.1|707")});
}

// Contract and operation ids coincide; the row's own event tells which one a service belongs to.
TEST_F(WarrantCalculationTest, SummaryTellsContractsFromOperationsByTheServicesEvent) {
    setMethod(1);
    const int branch = newBranch(74, QStringLiteral("Збіг"), false);
    setCounters(branch, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт"));
    const int owner = newContract(Contract{
        .clientId = client, .date = d24(1, 5), .number = QStringLiteral("3.24.1"), .filialId = branch});
    const DateTime day = d24(20, 5);
    const int op = newPayment(owner, day, 10000);
    // A contract with the operation's id, with services of its own on another day.
    const int twin = std::max(udb::genId(QStringLiteral("GEN_CONTRACTS_ID")), op) + 1000;
    // The operation is moved to an id well above its own and above the contract generator's value,
    // so the contract created next can be given exactly the same id.
    udb::execSql(
        QStringLiteral("update PENALTY_OPERATIONS set OP_ID = %1 where OP_ID = %2").arg(twin).arg(op));
    newContract(Contract{.clientId = client,
                         .date = d24(2, 5),
                         .number = QStringLiteral("3.24.2"),
                         .filialId = branch,
                         .id = twin});
    // The two rows have the same id and differ in event and day. Only the 200 of the payment
    // belongs to the order tested here, and the 300 belongs to contract 3.24.2.
    addServiceRow(astCONTRACT, twin, d24(2, 5), QStringLiteral("Оцінка"), 300);
    addServiceRow(astOP_PAY, twin, day, QStringLiteral("Пакування"), 200);
    StoredServices list(astOP_PAY, twin, day, nullptr);
    regenerate(day, owner, QStringLiteral("RECEIPT_SERVICE"), &list);
    const std::vector<QString> orders = dayOrders(day, branch);
    // Stops the test when the count differs, since the next check reads the second element.
    ASSERT_EQ(orders.size(), 2u);
    // Reading the id as a contract would name 3.24.2 or bring in its 300. The order must show 200
    // and 3.24.1, the contract that the payment was made on.
    EXPECT_TRUE(
        orders[1].startsWith(QStringLiteral("RECEIPT_SERVICE|200|2|Договоры 3.24.1|Доп. услуги: пакування|")))
        << orders[1].toStdString();
}

// The detailed example: a repayment, moved to another day, then a credit increase with services.
TEST_F(WarrantCalculationTest, DetailedOrdersOfEachMovement) {
    setMethod(2);
    const int branch = newBranch(75, QStringLiteral("Детальна"), false);
    // The four counters are for receipt orders, expense orders, receipt registers and expense
    // registers. The numbers expected below follow from them: receipts from 20, expenses from 7,
    // and registers from 3 and 1.
    setCounters(branch, 20, 7, 3, 1);
    const int client = newClient(QStringLiteral("Петренко П.П."));
    udb::execSql(
        QStringLiteral("update CLIENTS set CLIENT_PASSPORT_SN = 'ВК', CLIENT_PASSPORT_NUM = '123456', "
                       "CLIENT_PASSPORT_INFO = 'Шевченківським РВ', CLIENT_PASSPORT_DATE = '01.02.2003' "
                       "where CLIENT_ID = %1")
            .arg(client));
    const int pledge = TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"));
    const int c1 = newContract(Contract{.clientId = client,
                                        .date = d24(1, 3),
                                        .number = QStringLiteral("1.24.7"),
                                        .filialId = branch,
                                        .depositSum = 100000,
                                        .depositType = pledge});
    const QString P = TClients::PassportInfoById(client);
    // The contract's own text is asked of the code and not spelled out, so this test checks where
    // the text is placed in an order and not how it is worded.
    const QString F = Info(c1, nullptr).genWarrantFoundation();
    // An empty passport text would let the comparisons below pass without showing that the
    // passport reaches the orders.
    ASSERT_TRUE(P.contains(QStringLiteral("123456")));

    TPenaltyOperationInfo pay = operationRecord(d24(18, 3), c1, 20000, 300, 1550);
    operations.insertOperation(pay, nullptr);
    // One order names the three parts of the payment, 200, 3 and 15.5, for a total of 21850 in
    // hundredths. The last field, the account, is empty for this mixed payment, while the payment
    // of interest alone further down gets 703.
    const QString repayment =
        QStringLiteral("Петренко П.П.|Возврат займа 200грн; Хранение 3грн; Проценты 15.5грн. ") + F + u'|' +
        P + u'|';
    EXPECT_EQ(dayOrders(d24(18, 3), branch),
              std::vector<QString>{QStringLiteral("RECEIPT_DEPOSIT|21850|20|") + repayment});
    // Type 1 marks a receipt register, and number 3 is the first value of its counter. The
    // register also records the contract's pledge type.
    EXPECT_EQ(registerCount(d24(18, 3), branch,
                            QStringLiteral("R_TYPE = 1 and R_NUMBER = 3 and R_SUBJ_TYPE = %1").arg(pledge)),
              1);
    EXPECT_EQ(registerCount(d24(18, 3), branch), 1);
    // The parts are stored beside the total. In SQL a NULL joined to a text makes the whole result
    // NULL, so the penalty goes through coalesce to be seen: a payment without one stores NULL,
    // not 0.
    EXPECT_EQ(
        scalar(QStringLiteral("select CREDIT_SUM || '/' || STORAGE_SUM || '/' || PERC_SUM || '/' || "
                              "coalesce(PENALTY, 'NULL') || '/' || IDENTIFICATION_DATA || '.' as V from "
                              "WARRANTES where ID_OPERATION = %1")
                   .arg(pay.getValue(TPenaltyOperationInfo::oOP_ID).toInt()))
            .toText(),
        QStringLiteral("20000/300/1550/NULL/."));

    // Moved to the next day: the order and its register go, new ones come.
    pay.setValue(TPenaltyOperationInfo::oOP_DATE, d24(19, 3));
    // The update has to clean up the old day as well as build the new one. The moved order gets
    // number 21 and its register number 4, since the numbers 20 and 3 are not used again.
    operations.updateOperation(pay, nullptr);
    EXPECT_TRUE(dayOrders(d24(18, 3), branch).empty());
    EXPECT_EQ(registerCount(d24(18, 3), branch), 0);
    EXPECT_EQ(dayOrders(d24(19, 3), branch),
              std::vector<QString>{QStringLiteral("RECEIPT_DEPOSIT|21850|21|") + repayment});
    EXPECT_EQ(registerCount(d24(19, 3), branch, QStringLiteral("R_TYPE = 1 and R_NUMBER = 4")), 1);

    // A credit increase with services of its event.
    const DateTime day = d24(20, 3);
    // A negative principal is money given to the client, so this operation leads to an expense
    // order of 5000.
    TPenaltyOperationInfo increase = operationRecord(day, c1, -5000);
    StoredServices services(astOP_INC, -1, day, nullptr);
    services.add(QStringLiteral("Оценка"), 1000);
    services.add(QStringLiteral("Страховка"), 500);
    services.add(QStringLiteral("Возврат"), -200);
    insertWith(operations, increase, services);
    // The payout and the returned service take expense numbers 7 and 8, and the services of 1000 +
    // 500 take receipt number 22. The contract text is lowered in the service orders only, and the
    // payout has a single space where the others show the passport.
    EXPECT_EQ(dayOrders(day, branch),
              (std::vector<QString>{
                  QStringLiteral("EXPENSE_DEPOSIT|5000|7|Петренко П.П.|Выдача займа. ") + F +
                      QStringLiteral("| |377"),
                  QStringLiteral("EXPENSE_SERVICE|200|8|Петренко П.П.|Возврат доп. услуг: возврат. ") +
                      F.toLower() + u'|' + P + QStringLiteral("|708"),
                  QStringLiteral("RECEIPT_SERVICE|1500|22|Петренко П.П.|Доп. услуги: оценка,страховка. ") +
                      F.toLower() + u'|' + P + QStringLiteral("|707")}));
    // The payout keeps the passport in this column, which explains the blank in its row above.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select IDENTIFICATION_DATA as V from WARRANTES W join DIR_WARRANTES DW on DW.ID = "
                         "W.ID_DIR_WARRANTES where DW.CODE = 'EXPENSE_DEPOSIT' and W.W_DATE = %1 and "
                         "W.ID_FILIAL = %2")
                         .arg(lit(day))
                         .arg(branch))
                  .toText(),
              P);
    // Adds up the orders linked to one register through ID_REGISTER, so it checks both the
    // register's number and which orders were put in it.
    const auto registerSum = [&](int type, int number) {
        return scalar(QStringLiteral(
                          "select sum(W.W_SUM) as V from WARRANTES W join REGISTERS R on R.ID = "
                          "W.ID_REGISTER where R.R_DATE = %1 and R.ID_FILIAL = %2 and R.R_TYPE = %3 and "
                          "R.R_NUMBER = %4")
                          .arg(lit(day))
                          .arg(branch)
                          .arg(type)
                          .arg(number))
            .toInt();
    };
    // Both expense orders share one register: 5000 + 200 = 5200. The receipts go to register 5,
    // because 3 and 4 were used by the repayment before and after its move.
    EXPECT_EQ(registerSum(2, 1), 5200);
    EXPECT_EQ(registerSum(1, 5), 1500);

    // Interest alone: that share's account.
    TPenaltyOperationInfo interest = operationRecord(d24(21, 3), c1, 0, 0, 700);
    operations.insertOperation(interest, nullptr);
    const std::vector<QString> orders = dayOrders(d24(21, 3), branch);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].endsWith(u"|703")) << orders[0].toStdString();
    EXPECT_TRUE(orders[0].contains(QStringLiteral("|Проценты 7грн. "))) << orders[0].toStdString();
}

// Contract-level services of two events on one day keep an order each.
TEST_F(WarrantCalculationTest, DetailedServiceOrdersOfTwoContractEvents) {
    setMethod(2);
    const int branch = newBranch(76, QStringLiteral("Дві події"), false);
    setCounters(branch, 1, 1);
    const int client = newClient(QStringLiteral("Клієнт"));
    const int c = newContract(Contract{
        .clientId = client, .date = d24(1, 6), .number = QStringLiteral("4.24.1"), .filialId = branch});
    const DateTime day = d24(3, 6);
    // Both rows hang on the same contract and day, so the event is the only thing that keeps their
    // orders apart. Without it there would be one order of 1700.
    addServiceRow(astCONTRACT, c, day, QStringLiteral("Оцінка"), 1000);
    addServiceRow(astSALEDOWN, c, day, QStringLiteral("Зберігання"), 700);
    for (const ServiceEvent event : {astCONTRACT, astSALEDOWN}) {
        StoredServices list(event, c, day, nullptr);
        regenerate(day, c, QStringLiteral("RECEIPT_SERVICE"), &list);
    }
    // Pairs each sum with its stored event: 1000 with 0 for the contract event and 700 with 3 for
    // the sale event. The inner query sorts them to make the joined text predictable.
    EXPECT_EQ(
        scalar(QStringLiteral("select list(W_SUM || ':' || ID_SERVICE_EVENT) as V from (select W_SUM, "
                              "ID_SERVICE_EVENT from WARRANTES where W_DATE = %1 and ID_FILIAL = %2 order by "
                              "ID_SERVICE_EVENT)")
                   .arg(lit(day))
                   .arg(branch))
            .toText(),
        QStringLiteral("1000:0,700:3"));
}

// The sale order: the client unless a text is given, and its amounts follow a changed sale.
TEST_F(WarrantCalculationTest, DetailedSaleOrder) {
    setMethod(2);
    const int branch = newBranch(77, QStringLiteral("Продаж"), false);
    setCounters(branch, 1, 1);
    const int client = newClient(QStringLiteral("Марченко М.М."));
    const int c = newContract(Contract{
        .clientId = client, .date = d24(1, 7), .number = QStringLiteral("5.24.1"), .filialId = branch});
    const DateTime day = d24(9, 7);
    // The contract is put into state 2 and closed on the tested day by plain SQL, and the next
    // statement adds its SALES row. No order exists until the lambda below calculates one.
    udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = %1 where "
                                "CONTRACT_ID = %2")
                     .arg(lit(day))
                     .arg(c));
    udb::execSql(
        QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM, IS_CREATE_WARRANT) values (%1, 90000, 1)")
            .arg(c));
    // Recalculates the sale order and reads it back. The contract is loaded again on each call, so
    // a changed sale is picked up, and the query selects by contract alone, so it relies on the
    // contract having a single order.
    const auto sale = [&](const QString& text) {
        TPenaltyContractInfo contract(c, nullptr);
        WarrantCalculationManager::scCreate(day, branch, nullptr)
            ->recalc(day, contract, QStringLiteral("RECEIPT_SALE"), nullptr, nullptr, text);
        return scalar(QStringLiteral(
                          "select W_SUM || '/' || REAL_SUM || '/' || OPERATION_SUBJECT as V from WARRANTES "
                          "where ID_CONTRACT = %1")
                          .arg(c))
            .toText();
    };
    EXPECT_EQ(sale(QString()), QStringLiteral("90000/90000/Марченко М.М."));
    EXPECT_EQ(sale(QStringLiteral("Покупець Іваненко")), QStringLiteral("90000/90000/Покупець Іваненко"));
    // The next call passes no text, so besides the new sum of 95000 the subject must return to the
    // client's name and not keep the buyer named before.
    udb::execSql(QStringLiteral("update SALES set SALE_SUM = 95000 where CONTRACT_ID = %1").arg(c));
    EXPECT_EQ(sale(QString()), QStringLiteral("95000/95000/Марченко М.М."));
}

// A day of no branch (contracts whose FILIAL_ID is NULL) is kept by either method as a branch's is: its
// orders and registers under ID_FILIAL NULL, over its own contracts' money alone, numbered by the current
// branch's counters; a branch's contract of the same day stays in that branch's day. A second
// regeneration changes no number.
TEST_F(WarrantCalculationTest, ADayOfNoBranchIsKeptOverItsOwnContractsByEitherMethod) {
    struct Row {
        const char* name;
        int method;
        DateTime day;
        int branchNumber;
        std::vector<QString> noBranchOrders;  // CODE|sum|number, by code and sum
        std::vector<QString> branchOrders;
        QStringList noBranchRegisters;  // R_TYPE/R_NUMBER, by type
        QString currentCounters;        // receipt / expense orders, then receipt / expense registers
        QString branchCounters;
    };
    // The branchless contracts have a payment of 20000 with 1500 interest and a loan of 40000.
    // Summary makes separate orders of 20000 and 1500, while detailed makes one of 21500. Summary
    // leaves the register counters at 3 / 2, as its marker takes no number, and detailed uses both
    // and ends at 4 / 3.
    const Row rows[] = {
        {.name = "summary",
         .method = 1,
         .day = d24(4, 4),
         .branchNumber = 81,
         .noBranchOrders = {QStringLiteral("EXPENSE_DEPOSIT|40000|5"),
                            QStringLiteral("RECEIPT_DEPOSIT|20000|10"),
                            QStringLiteral("RECEIPT_PERCENT|1500|11")},
         .branchOrders = {QStringLiteral("RECEIPT_DEPOSIT|7000|70"),
                          QStringLiteral("RECEIPT_PERCENT|300|71")},
         .noBranchRegisters = {QStringLiteral("0/-1")},
         .currentCounters = QStringLiteral("12 / 6 | 3 / 2"),
         .branchCounters = QStringLiteral("72 / 80 | 7 / 8")},
        {.name = "detailed",
         .method = 2,
         .day = d24(5, 4),
         .branchNumber = 82,
         .noBranchOrders = {QStringLiteral("EXPENSE_DEPOSIT|40000|5"),
                            QStringLiteral("RECEIPT_DEPOSIT|21500|10")},
         .branchOrders = {QStringLiteral("RECEIPT_DEPOSIT|7300|70")},
         .noBranchRegisters = {QStringLiteral("1/3"), QStringLiteral("2/2")},
         .currentCounters = QStringLiteral("11 / 6 | 4 / 3"),
         .branchCounters = QStringLiteral("71 / 80 | 8 / 8")},
    };
    const int current = TolvLogic::FilialsDir::scGetCurentFilialId(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setMethod(row.method);
        const int branch = newBranch(row.branchNumber, QStringLiteral("Сусідня"), false);
        // Both rows use the current branch, so its counters are set back each time. The rows also
        // have different days, so the orders of the first do not appear in the second.
        setCounters(current, 10, 5, 3, 2);
        setCounters(branch, 70, 80, 7, 8);
        const int client = newClient(QStringLiteral("Без філії"));
        // Contracts start ten days before the tested day, so their own payouts stay out of its
        // orders.
        const auto contract = [&](int filial, const char* number) {
            return newContract(Contract{.clientId = client,
                                        .date = row.day.addDays(-10),
                                        .number = QString::fromUtf8(number),
                                        .filialId = filial,
                                        .depositSum = 100000});
        };
        // The lambda takes a plain integer for the branch, so the contract is first created under
        // the current branch and its FILIAL_ID is then set to NULL directly.
        const int ofNone = contract(current, "Н.1");
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1")
                         .arg(ofNone));
        const int ofBranch = contract(branch, "Ф.1");
        // The other branch is paid on the same day, principal and interest, to show that neither
        // amount leaks into the orders of no branch.
        TPenaltyOperationInfo branchPay = operationRecord(row.day, ofBranch, 7000, 0, 300);
        operations.insertOperation(branchPay, nullptr);
        TPenaltyOperationInfo pay = operationRecord(row.day, ofNone, 20000, 0, 1500);
        operations.insertOperation(pay, nullptr);
        // A loan of no branch given that day.
        const int loanId =
            savedLoan(client, row.day, QStringLiteral("Н.2"), core::Variant::null(), 40000, 50000)
                ->getContractValue(Info::cCONTRACT_ID)
                .toInt();

        // The condition is joined right behind "W.", so it has to begin with a column name. This
        // allows both "is null" and a comparison with a branch id.
        const auto orders = [&row](const QString& branchCondition) {
            ufb::AutoQuery q(QStringLiteral("select DW.CODE || '|' || W.W_SUM || '|' || W.NUMBER as V from "
                                            "WARRANTES W join DIR_WARRANTES DW on DW.ID = W.ID_DIR_WARRANTES "
                                            "where W.W_DATE = :D and W.") +
                                 branchCondition + QStringLiteral(" order by DW.CODE, W.W_SUM"),
                             nullptr);
            q->setParam(QStringLiteral("D"), row.day);
            std::vector<QString> found;
            for (q->open(); !q->eof(); q->next())
                found.push_back(q->fieldByName(QStringLiteral("V")).asString());
            return found;
        };
        const auto noBranchRegisters = [&row] {
            ufb::AutoQuery q(
                QStringLiteral("select R_TYPE || '/' || R_NUMBER as V from REGISTERS where R_DATE = "
                               ":D and ID_FILIAL is null order by R_TYPE"),
                nullptr);
            q->setParam(QStringLiteral("D"), row.day);
            QStringList found;
            for (q->open(); !q->eof(); q->next()) found << q->fieldByName(QStringLiteral("V")).asString();
            return found;
        };
        // Adds the pair of register counters to the pair of order counters, which gives the four
        // values in the form the table above writes them.
        const auto allCounters = [](int filial) {
            return counters(filial) + QStringLiteral(" | ") +
                   scalar(QStringLiteral("select REG_RECEIPT_NUM_AUTOINC || ' / ' || REG_EXPENSE_NUM_AUTOINC "
                                         "as V from DIR_FILIAL where ID = %1")
                              .arg(filial))
                       .toText();
        };
        // Kept as a lambda because the same state must hold twice, after the money is entered and
        // again after the regenerations.
        const auto check = [&] {
            EXPECT_EQ(orders(QStringLiteral("ID_FILIAL is null")), row.noBranchOrders);
            EXPECT_EQ(orders(QStringLiteral("ID_FILIAL = %1").arg(branch)), row.branchOrders);
            // The current branch lends its counters only, so no order may be stored under its own
            // id.
            EXPECT_TRUE(orders(QStringLiteral("ID_FILIAL = %1").arg(current)).empty());
            EXPECT_EQ(noBranchRegisters(), row.noBranchRegisters);
            EXPECT_EQ(allCounters(current), row.currentCounters);
            EXPECT_EQ(allCounters(branch), row.branchCounters);
            // A default BranchKey stands for no branch, and the day's method must be found for it
            // just as for a real branch.
            EXPECT_EQ(WarrantCalculationManager::getDayCalculationMethod(row.day, TolvLogic::BranchKey()),
                      row.method);
            // The missing branch must be stored as NULL and not as 0, which a conversion to a
            // number could produce. rdb$database is Firebird's table with a single row, used here
            // to select a computed value.
            EXPECT_EQ(scalar(QStringLiteral("select (select count(*) from WARRANTES where ID_FILIAL = 0) + "
                                            "(select count(*) from REGISTERS where ID_FILIAL = 0) as V from "
                                            "rdb$database"))
                          .toInt(),
                      0);
        };
        check();
        // Again, as a later change of the day regenerates it: nothing moves.
        TPenaltyOperationInfo stored(pay.getValue(TPenaltyOperationInfo::oOP_ID).toInt(), true);
        // The payment is loaded again by its id and handed over, since a detailed order is tied to
        // its operation. An order made anew instead of updated would take a new number and fail
        // the second check.
        regenerate(row.day, ofNone, QStringLiteral("RECEIPT_DEPOSIT"), nullptr, nullptr, &stored);
        regenerate(row.day, loanId, QStringLiteral("EXPENSE_DEPOSIT"));
        check();
    }
}

// The method of a day comes from its registers if it has any, and from the setting otherwise.
// getDayCalculationMethod reports the registers alone and gives 0 when there are none, while
// getCalculationMethod falls back to the setting.
TEST_F(WarrantCalculationTest, MethodOfADayAndItsSetting) {
    const int branch = newBranch(78, QStringLiteral("Метод"), false);
    const DateTime day = d24(1, 8);
    setMethod(2);
    EXPECT_EQ(WarrantCalculationManager::getDayCalculationMethod(day, branch), 0);
    EXPECT_EQ(WarrantCalculationManager::getCalculationMethod(day, branch), 2);
    // The type 0, number -1 marker is written by hand, which makes this a summary day without any
    // order.
    udb::execSql(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                "(gen_id(GEN_REGISTERS_ID, 1), %1, 0, -1, %2)")
                     .arg(branch)
                     .arg(lit(day)));
    // The setting is still 2, so the answer 1 can only come from the marker. Changing the setting
    // must not switch a day that was already begun.
    EXPECT_EQ(WarrantCalculationManager::getCalculationMethod(day, branch), 1);
    // The class of the returned object shows which method was chosen. The temporary owner lives to
    // the end of the statement, long enough for the cast to look at it.
    EXPECT_NE(
        dynamic_cast<WarrantCalculationSum*>(WarrantCalculationManager::scCreate(day, branch, nullptr).get()),
        nullptr);
    // A day without rows follows the setting at once.
    EXPECT_NE(dynamic_cast<WarrantCalculationDetail*>(
                  WarrantCalculationManager::scCreate(d24(2, 8), branch, change()).get()),
              nullptr);
    setMethod(1);
    EXPECT_NE(dynamic_cast<WarrantCalculationSum*>(
                  WarrantCalculationManager::scCreate(d24(2, 8), branch, change()).get()),
              nullptr);
    setMethod(7);
    // A setting that names neither method yields no calculation object, so code that calls
    // scCreate can meet a null pointer.
    EXPECT_EQ(WarrantCalculationManager::scCreate(d24(2, 8), branch, nullptr), nullptr);
    setMethod(1);
    // A manager at another workstation changes the setting: this workstation's cached value does not
    // decide a day's first registers, the database's does.
    {
        // A second connection to the same database file plays the other workstation. Its direct
        // update of INI does not pass through the settings cache of this process, which still
        // holds 1.
        fb::Database other(testDb().path());
        other.open();
        auto t = udb::createTransaction(&other);
        t->start();
        udb::execSql(QStringLiteral("update INI set VAL = '2' where SECTION = 'DEFAULTS' and NAME = "
                                    "'WarrantCalculationMethod'"),
                     t.get());
        t->commit();
    }
    // The method must be detailed here, the value 2 just committed in the database, and not the
    // cached 1.
    EXPECT_NE(dynamic_cast<WarrantCalculationDetail*>(
                  WarrantCalculationManager::scCreate(d24(2, 8), branch, change()).get()),
              nullptr);
    setMethod(1);
    // The marker a regeneration makes is its transaction's: read as the day's method through it, gone
    // with it when it rolls back.
    {
        auto t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        const DateTime empty = d24(3, 8);
        const int contract = newContract(Contract{.clientId = newClient(QStringLiteral("Метод")),
                                                  .date = empty,
                                                  .number = QStringLiteral("78.24.1"),
                                                  .filialId = branch});
        TPenaltyContractInfo c(contract, t.get());
        // Calculates through the open transaction, which writes the marker and the orders there
        // without committing them.
        WarrantCalculationManager::scCreate(empty, branch, t.get())
            ->recalc(empty, c, QStringLiteral("EXPENSE_DEPOSIT"), nullptr, nullptr, QString());
        EXPECT_EQ(registerCount(empty, branch, QStringLiteral("R_TYPE = 0"), t.get()), 1);
        // The setting now disagrees with the uncommitted marker. Getting the summary class shows
        // that scCreate reads the registers through the transaction it is given.
        setMethod(2);
        EXPECT_NE(dynamic_cast<WarrantCalculationSum*>(
                      WarrantCalculationManager::scCreate(empty, branch, t.get()).get()),
                  nullptr);
        t->rollback();
        // Read outside the transaction: nothing of the marker may remain after the rollback.
        EXPECT_EQ(registerCount(empty, branch), 0);
        setMethod(1);
    }
}

// Each cash key is read in one place with one default.
TEST_F(WarrantCalculationTest, CashSettingsDefaults) {
    udb::execSql(
        QStringLiteral("delete from INI where NAME in ('WarrantCalculationMethod', "
                       "'groupAutoOrdersInRegister', 'INI_DFLT_NumCashBookSheets', 'CanAgentSeeCashDate')"));
    // The rows were deleted by plain SQL, which leaves earlier values in the cache, so it is
    // dropped to make the next reads go to the database and then to the defaults.
    udb::dbIniDropCache();
    EXPECT_EQ(CashSettings::warrantCalculationMethod(), 1);
    EXPECT_FALSE(CashSettings::groupAutoOrdersInRegister());
    EXPECT_TRUE(CashSettings::numCashBookSheets());
    EXPECT_FALSE(CashSettings::canAgentSeeCashDate());
    // The seed stores the same values.
    const std::pair<const char*, const char*> seeded[] = {{"WarrantCalculationMethod", "1"},
                                                          {"groupAutoOrdersInRegister", "0"},
                                                          {"INI_DFLT_NumCashBookSheets", "1"}};
    // Repeats the three checks with stored values equal to the defaults, so a database with these
    // rows and one without them must behave alike.
    for (const auto& [name, value] : seeded) {
        udb::execSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', '%1', '%2')")
                         .arg(QLatin1String(name), QLatin1String(value)));
    }
    udb::dbIniDropCache();
    EXPECT_EQ(CashSettings::warrantCalculationMethod(), 1);
    EXPECT_FALSE(CashSettings::groupAutoOrdersInRegister());
    EXPECT_TRUE(CashSettings::numCashBookSheets());
}

TEST_F(WarrantCalculationTest, DaySums) {
    const int branch = newBranch(79, QStringLiteral("Суми"), false);
    const DateTime day = d24(1, 9);
    EXPECT_EQ(WarrantCalculationManager::getBalanceBefore(day, BranchKey(branch)), 0);
    // An order made without further changes counts as a receipt, as the totals below show with
    // 5000.
    newOrder(Order{.date = day, .filialId = branch, .sum = 5000});
    newOrder(Order{.date = day.addDays(-1), .filialId = branch, .sum = 700});
    // newOrder returns the id of the order, and setting W_TYPE to 1 turns that order of 1200 into
    // an expense.
    udb::execSql(QStringLiteral("update WARRANTES set W_TYPE = 1 where ID = %1")
                     .arg(newOrder(Order{.date = day, .filialId = branch, .sum = 1200})));
    qint64 receipts = 0, expenses = 0;
    WarrantCalculationManager::getDayTotals(day, BranchKey(branch), receipts, expenses);
    EXPECT_EQ(receipts, 5000);
    EXPECT_EQ(expenses, 1200);
    EXPECT_TRUE(WarrantCalculationManager::hasReceipts(day, BranchKey(branch)));
    EXPECT_TRUE(WarrantCalculationManager::hasExpenses(day, BranchKey(branch)));
    EXPECT_FALSE(WarrantCalculationManager::hasExpenses(day.addDays(-1), BranchKey(branch)));
    // The balance stops before the given day, so only the 700 of the day before counts. One day
    // later the 5000 received and the 1200 paid out join it, which gives 4500.
    EXPECT_EQ(WarrantCalculationManager::getBalanceBefore(day, BranchKey(branch)), 700);
    EXPECT_EQ(WarrantCalculationManager::getBalanceBefore(day.addDays(1), BranchKey(branch)),
              700 + 5000 - 1200);
}

}  // namespace
