// The register's orders with its header and totals, and the register book, over a real database.

#include <gtest/gtest.h>

#include "CashBook.h"
#include "CashRows.h"
#include "RegisterStructure.h"
#include "kv_Translator.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Transaction.h"

using namespace cashtest;
using contracttest::day;
using contracttest::newBranch;
using contracttest::newClient;
using contracttest::newContract;
using contracttest::scalar;
using core::DateTime;
using TolvLogic::BranchKey;
using TolvLogic::RegBook;
using TolvLogic::RegisterStructure;

namespace {

// A pledge type with names in the languages given (1 Russian, 2 Ukrainian).
int newPledgeType(const QString& code, const std::optional<QString>& ru, const std::optional<QString>& uk) {
    // The new key is one above the largest stored, so the table must already hold a row: max over
    // no rows is null, and null + 1 stays null. The key is read first because both inserts below
    // need it.
    const int id = scalar(QStringLiteral("select max(ID) + 1 as V from DEPOSIT_TYPES")).toInt();
    udb::execSql(
        QStringLiteral("insert into DEPOSIT_TYPES (ID, CODE) values (%1, %2)").arg(id).arg(lit(code)));
    const std::pair<int, const std::optional<QString>*> names[] = {{1, &ru}, {2, &uk}};
    // A name that was not given leaves no row at all, not an empty one, so a test can build a type
    // known in one language or in neither. With no Russian name and "Побутова техніка" for
    // Ukrainian, the single row written has ID_LANG 2.
    for (const auto& [lang, name] : names) {
        if (!*name) continue;
        udb::execSql(
            QStringLiteral("insert into DEPOSIT_TYPES_LANGS (ID_REC, ID_LANG, NAME) values (%1, %2, %3)")
                .arg(id)
                .arg(lang)
                .arg(lit(**name)));
    }
    return id;
}

// Writes only the header row of a register; its orders are attached later through their register
// key. In these tests R_TYPE 1 is shown under the receipts label and 2 under the expenses label,
// and pledgeType is a key from newPledgeType.
int newRegister(int branch, int type, int number, DateTime date, int pledgeType) {
    const int id = udb::genId(QStringLiteral("GEN_REGISTERS_ID"));
    udb::execSql(
        QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) "
                       "values (%1, %2, %3, %4, %5, %6)")
            .arg(id)
            .arg(branch)
            .arg(type)
            .arg(number)
            .arg(lit(date))
            .arg(pledgeType));
    return id;
}

// Finds the key of an order template by its code, since the orders store the key. The code goes
// between quotes as it stands, so it must not hold an apostrophe.
int templateOf(const char* code) {
    return scalar(
               QStringLiteral("select ID as V from DIR_WARRANTES where CODE = '%1'").arg(QLatin1String(code)))
        .toInt();
}

// An automatic order of the register: its template, type, amount, shares (null when not given) and
// texts.
struct RegOrder {
    const char* code;
    int type = 0;
    // Amounts are whole hundredths, here and in the shares below: 5000 is listed as 50.00.
    int sum = 0;
    // An amount left out is stored as null and not as 0, so the list shows a blank in that column.
    std::optional<int> credit;
    std::optional<int> perc;
    std::optional<int> real;
    // Also ends the order's subject text: number "22" gives "Клієнт 22", which ties a listed row
    // to its order.
    QString number = QStringLiteral("1");
    std::optional<int> contractId;
};

// Stores an order in two steps: newOrder makes the row with its template, branch, contract and
// register, then an update fills the columns not passed to it. Until the update has run the order
// lacks the type and shares the register's totals are checked against.
int regOrder(int reg, int branch, DateTime date, const RegOrder& o) {
    const int id = newOrder({.date = date,
                             .templateId = templateOf(o.code),
                             .filialId = branch,
                             .sum = o.sum,
                             .contractId = o.contractId,
                             .registerId = reg,
                             .number = o.number});
    udb::execSql(
        QStringLiteral("update WARRANTES set W_TYPE = %1, CREDIT_SUM = %2, PERC_SUM = %3, REAL_SUM = "
                       "%4, OPERATION_SUBJECT = %5, ACCOUNT_NUMBER = '301' where ID = %6")
            .arg(o.type)
            .arg(orNull(o.credit), orNull(o.perc), orNull(o.real))
            .arg(lit(QStringLiteral("Клієнт ") + o.number))
            .arg(id));
    return id;
}

// The list's rows as "DOC_NUM|DOC_SUBJ|REC_SUM|EXP_SUM|W_DATE|SUB_PRICE|SUB_PRICE_CLOSE|CREDIT_SUM|
// PERC_SUM|SERVICES_SUM|REAL_SUM|W_SUM|C_NAME".
QStringList rows(RegisterStructure& list) {
    // The order of the names fixes the position of each value between the bars, so every expected
    // row in the tests depends on it. A column added in the middle shifts them all.
    static const char* const names[] = {
        "DOC_NUM",    "DOC_SUBJ", "REC_SUM",      "EXP_SUM",  "W_DATE", "SUB_PRICE", "SUB_PRICE_CLOSE",
        "CREDIT_SUM", "PERC_SUM", "SERVICES_SUM", "REAL_SUM", "W_SUM",  "C_NAME"};
    data::Dataset* ds = list.getDataSet();
    QStringList out;
    // Starting from first() makes the result independent of where the dataset stood. The loop
    // leaves it at its end, and the tests that read a field after calling rows() count on the last
    // row still being current.
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList row;
        // The display text is compared, not the raw value, so the formatting is under test too:
        // 6250 must come out as 62.50, and a null as an empty string.
        for (const char* name : names) row << ds->fieldByName(QLatin1String(name)).displayText();
        out << row.join(u'|');
    }
    return out;
}

// Each test starts with the Russian interface, set in two places: a settings file owned by the
// fixture and the texts of the shared translator. Both must name the same language, since a
// register's description joins a translated label with a type name chosen by language.
class RegisterTest : public contracttest::ContractSuite {
protected:
    void SetUp() override {
        ContractSuite::SetUp();
        language(1);
    }
    // The translator is a single shared instance that outlives the test, so its Russian texts are
    // put back here in case a test switched them. The settings file goes before the base fixture
    // closes down.
    void TearDown() override {
        for (const auto& [key, text] : TolvLogic::cashTexts(1)) KVLibTranslator::instance().set(key, text);
        settings_.reset();
        ContractSuite::TearDown();
    }
    // The interface language of the settings file and of the translated texts.
    void language(int lang) {
        // The old file object must be gone before the next one is made. A plain assignment would
        // construct the new one first and run the old one's destructor after it.
        settings_.reset();
        settings_ = std::make_unique<contracttest::OwnSettingsFile>(
            QStringLiteral("[LANG_MASTER]\r\ninterfeyce_lang=%1\r\n").arg(lang).toUtf8());
        for (const auto& [key, text] : TolvLogic::cashTexts(lang)) KVLibTranslator::instance().set(key, text);
    }
    // Makes a contract with a client of its own. The number is built from the price, 20000 giving
    // "R.20000", so two contracts of one price in a branch would share a number. State 1 stands
    // for the closed contract in the tests below.
    static int contract(int branch, const QString& client, int price, int state = 0) {
        return newContract({.clientId = newClient(client),
                            .state = state,
                            .number = QStringLiteral("R.%1").arg(price),
                            .filialId = branch,
                            .subjectPrice = price});
    }
    std::unique_ptr<contracttest::OwnSettingsFile> settings_;
};

TEST_F(RegisterTest, AnExpenseRegisterCountsOnlyItsServiceOrdersAsServices) {
    const int branch = newBranch(901, QStringLiteral("Видатки"), false);
    const DateTime d = day(4, 3, 2024);
    const int type =
        newPledgeType(QStringLiteral("R901"), QStringLiteral("Техника"), QStringLiteral("Техніка"));
    const int reg = newRegister(branch, 2, 14, d, type);
    const int c = contract(branch, QStringLiteral("Бойко"), 0);
    regOrder(reg, branch, d,
             {.code = "EXPENSE_DEPOSIT", .type = 1, .sum = 5000, .number = "5", .contractId = c});
    regOrder(reg, branch, d,
             {.code = "EXPENSE_SERVICE", .type = 1, .sum = 200, .number = "6", .contractId = c});

    RegisterStructure list(reg);
    // Both orders count here: 5000 + 200 = 5200 hundredths, or 52.00. The services total takes
    // only the order with the EXPENSE_SERVICE template, 200 or 2.00.
    EXPECT_DOUBLE_EQ(list.getSum(), 52.0);
    EXPECT_DOUBLE_EQ(list.getServicesSum(), 2.0);
    // The order of 50.00 adds nothing here, because the total sums the CREDIT_SUM column and both
    // orders left it null.
    EXPECT_DOUBLE_EQ(list.getCreditSum(), 0.0);
    EXPECT_EQ(list.getType(), 2);
    EXPECT_EQ(list.getNumber(), QStringLiteral("14"));
    EXPECT_EQ(list.getDate(), d);
    EXPECT_EQ(list.getDescription(), QStringLiteral("Расходные операции: Техника"));
    EXPECT_FALSE(list.isImported());
    // Says which reading filled the list, which is a separate matter from isImported: the branch
    // of the imported contracts further down is made with the flag false and its list still reads
    // the imported ones.
    EXPECT_FALSE(list.readsImported());
    // The loan has no share columns and is no service; S_PR 0 prints no valuation.
    EXPECT_EQ(rows(list), (QStringList{"Орд.р.5|Клієнт 5||50.00|04.03.2024|||||||50.00|Бойко",
                                       "Орд.р.6|Клієнт 6||2.00|04.03.2024|||||2.00||2.00|Бойко"}));
    QStringList columns;
    // The visible columns are fewer than the fields rows() reads: the dataset also carries the
    // shares and valuations. Each column has the marker that keeps it from being sorted.
    for (const grid::Column& col : list.columnsEh()) {
        columns << col.fieldName;
        EXPECT_EQ(col.sortExpression, list.noSortMarker);
    }
    EXPECT_EQ(columns, (QStringList{"DOC_NUM", "DOC_SUBJ", "ACCOUNT_NUMBER", "REC_SUM", "EXP_SUM"}));
}

// Reads one register twice, with the closed valuation off and on. Besides the rows, only the
// closed total may differ between the two readings.
TEST_F(RegisterTest, AReceiptRegisterSplitsItsTotalsAndShowsTheClosedValuationOnlyWhenAsked) {
    const int branch = newBranch(902, QStringLiteral("Прибутки"), false);
    const DateTime d = day(5, 3, 2024);
    const int type =
        newPledgeType(QStringLiteral("R902"), QStringLiteral("Золото"), QStringLiteral("Золото ua"));
    const int reg = newRegister(branch, 1, 3, d, type);
    const int open = contract(branch, QStringLiteral("Мельник"), 123456);
    const int closed = contract(branch, QStringLiteral("Ткаченко"), 20000, 1);
    regOrder(reg, branch, d,
             {.code = "RECEIPT_DEPOSIT",
              .sum = 6250,
              .credit = 6000,
              .perc = 250,
              .number = "22",
              .contractId = open});
    regOrder(reg, branch, d,
             {.code = "RECEIPT_DEPOSIT",
              .sum = 5000,
              .credit = 4000,
              .perc = 1000,
              .number = "23",
              .contractId = closed});

    // The two expectations differ in one place, the seventh value of the closed contract's row:
    // blank without the flag, 200.00 with it. The open contract's row keeps that value blank both
    // times.
    const struct {
        const char* name;
        bool withClosed;
        double closedSum;
        QStringList rows;
    } cases[] = {
        {"without the flag",
         false,
         0.0,
         {"Орд.пр.22|Клієнт 22|62.50||05.03.2024|1234.56||60.00|2.50|||62.50|Мельник",
          "Орд.пр.23|Клієнт 23|50.00||05.03.2024|200.00||40.00|10.00|||50.00|Ткаченко"}},
        {"with the flag",
         true,
         200.0,
         {"Орд.пр.22|Клієнт 22|62.50||05.03.2024|1234.56||60.00|2.50|||62.50|Мельник",
          "Орд.пр.23|Клієнт 23|50.00||05.03.2024|200.00|200.00|40.00|10.00|||50.00|Ткаченко"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is made without a register, so the flag can be set before setRegister names the
        // one to read. The totals and rows are asked for only after both steps.
        RegisterStructure list(nullptr);
        list.setWithClosedPrice(c.withClosed);
        list.setRegister(reg);
        // 6250 + 5000 = 11250, or 112.50, which splits into credit 6000 + 4000 = 100.00 and
        // percent 250 + 1000 = 12.50.
        EXPECT_DOUBLE_EQ(list.getSum(), 112.5);
        EXPECT_DOUBLE_EQ(list.getCreditSum(), 100.0);
        EXPECT_DOUBLE_EQ(list.getPercSum(), 12.5);
        EXPECT_DOUBLE_EQ(list.getServicesSum(), 0.0);
        // The plain valuation counts both contracts whatever the flag says: 1234.56 + 200.00. The
        // closed total is 200.00 or nothing.
        EXPECT_DOUBLE_EQ(list.getSubPriceSum(), 1434.56);
        EXPECT_DOUBLE_EQ(list.getSubPriceClosedSum(), c.closedSum);
        EXPECT_EQ(list.getDescription(), QStringLiteral("Приходные операции: Золото"));
        EXPECT_EQ(rows(list), c.rows);
    }

    // In Ukrainian the label and the type's name follow the interface language.
    language(2);
    // Built after the switch of language, so both parts of the description are read in Ukrainian.
    RegisterStructure list(reg);
    EXPECT_EQ(list.getDescription(), QStringLiteral("Прибуткові операції: Золото ua"));
    EXPECT_EQ(list.getSubjTypeName(), QStringLiteral("Золото ua"));
}

// The type has only a Ukrainian name while the interface is Russian. Number, date, totals and rows
// must all survive the missing name, and the name itself falls back to the language that has one.
TEST_F(RegisterTest, ATypeNamedOnlyInTheOtherLanguageKeepsTheWholeHeader) {
    const int branch = newBranch(903, QStringLiteral("Мова"), true);
    const DateTime d = day(6, 3, 2024);
    const int type = newPledgeType(QStringLiteral("R903"), std::nullopt, QStringLiteral("Побутова техніка"));
    const int reg = newRegister(branch, 1, 31, d, type);
    regOrder(reg, branch, d,
             {.code = "RECEIPT_DEPOSIT",
              .sum = 7000,
              .credit = 7000,
              .number = "40",
              .contractId = contract(branch, QStringLiteral("Шевченко"), 0)});
    RegisterStructure list(reg);
    EXPECT_EQ(list.getType(), 1);
    EXPECT_EQ(list.getNumber(), QStringLiteral("31"));
    EXPECT_EQ(list.getDate(), d);
    EXPECT_DOUBLE_EQ(list.getSum(), 70.0);
    // The two parts come from different sources: the label follows the interface language, the
    // name is the Ukrainian one for want of a Russian.
    EXPECT_EQ(list.getDescription(), QStringLiteral("Приходные операции: Побутова техніка"));
    EXPECT_TRUE(list.isImported());
    // Stops the test on a wrong count, so that the field below is not read from an empty dataset.
    ASSERT_EQ(rows(list).size(), 1);
    EXPECT_EQ(list.getDataSet()->fieldByName(QStringLiteral("REC_SUM")).displayText(),
              QStringLiteral("70.00"));

    // No name in either language: the header stands with an empty name.
    const int bare = newPledgeType(QStringLiteral("R903B"), std::nullopt, std::nullopt);
    // This register has no orders either, so its number and type can come only from the register
    // row.
    RegisterStructure unnamed(newRegister(branch, 2, 32, d, bare));
    EXPECT_EQ(unnamed.getDescription(), QStringLiteral("Расходные операции: "));
    EXPECT_EQ(unnamed.getNumber(), QStringLiteral("32"));
    EXPECT_EQ(unnamed.getType(), 2);
}

TEST_F(RegisterTest, ImportedContractsOpenByTheirOwnClientsAndARegisterWithoutContractsIsEmpty) {
    const int branch = newBranch(904, QStringLiteral("Імпорт"), false);
    const DateTime d = day(7, 3, 2024);
    const int type = newPledgeType(QStringLiteral("R904"), QStringLiteral("Разное"), QStringLiteral("Різне"));
    // Without a client of its own (-1), the contract takes the name shown in the list from
    // CONTRACT_IMPORT, where the next statement puts it.
    const int imported = newContract({.clientId = -1, .number = QStringLiteral("I.1"), .filialId = branch});
    udb::execSql(
        QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME) values (%1, 'Імпортований')")
            .arg(imported));
    const int reg = newRegister(branch, 1, 1, d, type);
    regOrder(reg, branch, d,
             {.code = "RECEIPT_DEPOSIT", .sum = 1500, .credit = 1500, .number = "9", .contractId = imported});
    RegisterStructure list(reg);
    EXPECT_TRUE(list.readsImported());
    ASSERT_EQ(rows(list).size(), 1);
    EXPECT_EQ(list.getDataSet()->fieldByName(QStringLiteral("C_NAME")).asString(),
              QStringLiteral("Імпортований"));
    EXPECT_DOUBLE_EQ(list.getSum(), 15.0);

    // Manual orders only: both readings are empty and nothing is counted.
    const int manual = newRegister(branch, 2, 2, d, type);
    // No template and no contract makes this a manual order. Its 900 is stored under the register,
    // yet it must appear neither in the rows nor in a total.
    newOrder({.date = d, .filialId = branch, .sum = 900, .registerId = manual});
    RegisterStructure empty(manual);
    EXPECT_TRUE(empty.readsImported());
    EXPECT_TRUE(empty.getDataSet()->isEmpty());
    for (const double total : {empty.getSum(), empty.getCreditSum(), empty.getStorageSum(),
                               empty.getPercSum(), empty.getPenaltySum(), empty.getServicesSum(),
                               empty.getRealSum(), empty.getSubPriceSum(), empty.getSubPriceClosedSum()})
        EXPECT_EQ(total, 0.0);
}

TEST_F(RegisterTest, ANewNumberIsCommittedWhateverTheListsTransactionDoes) {
    const int branch = newBranch(905, QStringLiteral("Номер"), false);
    const int type = newPledgeType(QStringLiteral("R905"), QStringLiteral("Меха"), QStringLiteral("Хутра"));
    const int reg = newRegister(branch, 1, 3, day(8, 3, 2024), type);
    // The list works in this transaction, which is rolled back after the change of number. A
    // number written through it would fall back to 3, so finding 7 shows that changeNumber
    // committed on its own.
    change()->start();
    RegisterStructure list(change());
    list.setRegister(reg);
    list.changeNumber(7);
    change()->rollback();
    EXPECT_EQ(scalar(QStringLiteral("select R_NUMBER as V from REGISTERS where ID = %1").arg(reg)).toInt(),
              7);
    // The header is not read again; the number it gives is the one stored.
    EXPECT_EQ(list.getNumber(), QStringLiteral("7"));
}

TEST_F(RegisterTest, TheRegisterBookListsTheBranchsOrdersOfTheTypeInThePeriod) {
    const int branch = newBranch(906, QStringLiteral("Журнал"), false);
    const int other = newBranch(907, QStringLiteral("Інша"), false);
    // Makes an order with no template, then sets its type and a foundation that repeats its
    // number, so each listed row can be told from the others.
    const auto order = [](int branch, DateTime date, int type, const char* number, int sum) {
        const int id =
            newOrder({.date = date, .filialId = branch, .sum = sum, .number = QLatin1String(number)});
        udb::execSql(
            QStringLiteral("update WARRANTES set W_TYPE = %1, FOUNDATION = 'Підстава %2' where ID = %3")
                .arg(type)
                .arg(QLatin1String(number))
                .arg(id));
    };
    // Stored as 10, 9, 11 and expected as 9, 10, 11. Ordered as text the book would give 10, 11,
    // 9, so this catches numbers compared by their letters.
    for (const char* n : {"10", "9", "11"}) order(branch, day(11, 3, 2024), 0, n, 10000);
    for (const char* n : {"12", "13"}) order(branch, day(12, 3, 2024), 0, n, 2550);
    order(branch, day(11, 3, 2024), 1, "4", 3000);
    order(branch, day(12, 3, 2024), 1, "5", 4000);
    order(branch, day(13, 3, 2024), 0, "14", 100);  // after the period
    order(branch, day(10, 3, 2024), 1, "3", 100);   // before it
    order(other, day(11, 3, 2024), 0, "1", 100);

    const struct {
        int type;
        QStringList rows;
    } cases[] = {
        {0,
         {"11.03.2024|9|100|Підстава 9", "11.03.2024|10|100|Підстава 10", "11.03.2024|11|100|Підстава 11",
          "12.03.2024|12|25.5|Підстава 12", "12.03.2024|13|25.5|Підстава 13"}},
        {1, {"11.03.2024|4|30|Підстава 4", "12.03.2024|5|40|Підстава 5"}},
    };
    // One book serves both types, so the second load must replace the rows of the first and not
    // add to them.
    RegBook book(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Both ends of the period belong to it: orders of the 11th and of the 12th are listed,
        // those of the 10th and 13th are not.
        book.load(day(11, 3, 2024), day(12, 3, 2024), BranchKey(branch), c.type);
        data::Dataset* ds = book.getDataSet();
        QStringList rows;
        for (ds->first(); !ds->eof(); ds->next()) {
            rows << QStringList{core::dateToStr(ds->fieldByName(QStringLiteral("W_DATE")).asDateTime()),
                                ds->fieldByName(QStringLiteral("W_NUMBER")).asString(),
                                QString::number(ds->fieldByName(QStringLiteral("W_SUM")).asFloat()),
                                ds->fieldByName(QStringLiteral("W_FOUNDATION")).asString()}
                        .join(u'|');
        }
        EXPECT_EQ(rows, c.rows);
    }
}

}  // namespace
