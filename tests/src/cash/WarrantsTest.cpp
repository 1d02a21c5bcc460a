/*
 * Checks how cash orders and the registers that group them are found, saved, numbered and deleted
 * in the database. A lookup by key that finds nothing leaves a fresh object with ID -1, and saving
 * it inserts a row. Much of the work runs on change(), one transaction handed both to the row
 * helpers and to the code under test, and queries that must see its uncommitted rows are given it
 * too. Rows that have to survive a rollback, or be seen from other transactions, are created
 * without it. Register numbers come from counters kept per branch, which a rollback of the
 * register does not turn back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CashRows.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "PenaltyWarrantTemplates.h"
#include "PenaltyWarrants.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"

using core::Variant;
using namespace contracttest;
using namespace cashtest;
using TolvLogic::BranchKey;
using TolvLogic::FilialInfo;
using TolvLogic::RegisterInfo;
using TolvLogic::WarrantInfo;
using tolvtest::errorText;

namespace {

class WarrantsTest : public ContractSuite {
protected:
    // The language is fixed at 1 because the tests compare error messages word for word in that
    // language.
    void SetUp() override {
        settings_ = std::make_unique<OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    }
    void TearDown() override {
        settings_.reset();
        ContractSuite::TearDown();
    }
    // Gives the ID of an automatic template; the code must match exactly, since loading an unknown
    // one raises an error.
    static int templateId(const char* code) {
        TolvLogic::DirWarrantInfo t;
        t.loadAutoWarrant(QString::fromLatin1(code));
        return t.GetField(TolvLogic::DirWarrantInfo::dID).toInt();
    }

    std::unique_ptr<OwnSettingsFile> settings_;
};

TEST_F(WarrantsTest, MissingRowsAreReportedByTheirId) {
    // The constructors raise an error for an ID without a row, while loadById reports the same
    // miss by returning false.
    EXPECT_EQ(errorText([] { WarrantInfo(987654, nullptr); }),
              QStringLiteral("Невозможно загрузить ордер. ID=987654"));
    EXPECT_EQ(errorText([] { RegisterInfo(987654); }),
              QStringLiteral("Невозможно загрузить ведомость. ID=987654"));
    WarrantInfo order;
    EXPECT_FALSE(order.loadById(987654, nullptr));
}

TEST_F(WarrantsTest, LongTextsKeepTheirFirstTenThousandCharactersTheGroundIsNeverCut) {
    // The repeated phrase has 21 characters, so 500 copies make 10500 and left() leaves 10001, one
    // more than is kept. The ground is built to exactly 10000 and gets one character more below.
    const QString party = QStringLiteral("Від Мар'яни Гнатівни ").repeated(500).left(10001);
    const QString ground = QStringLiteral("Підстава ").repeated(1200).left(10000);
    WarrantInfo order;
    order.SetField(WarrantInfo::wW_DATE, day(11, 6));
    order.SetField(WarrantInfo::wID_FILIAL, TolvLogic::FilialsDir::scGetCurentFilialId());
    order.SetField(WarrantInfo::wW_SUM, 500);
    order.SetField(WarrantInfo::wNUMBER, QStringLiteral("long-1"));
    order.SetField(WarrantInfo::wOPERATION_SUBJECT, party);
    order.SetField(WarrantInfo::wADDITION, party);
    order.SetField(WarrantInfo::wFOUNDATION, ground + u'!');
    // The cut is made when the field is set: the shortened text is read back before anything is
    // saved.
    EXPECT_EQ(order.GetField(WarrantInfo::wOPERATION_SUBJECT).toText(), party.left(10000));
    // The ground is not cut: a text longer than its column is refused by the column's name.
    EXPECT_TRUE(errorText([&] { order.save(change()); }).contains(QStringLiteral("FOUNDATION")));

    order.SetField(WarrantInfo::wFOUNDATION, ground);
    // -1 marks an order that is not stored yet. Setting it again after the refused save makes the
    // next save insert a row.
    order.SetField(WarrantInfo::wID, -1);
    order.save(change());
    const int id =
        scalar(QStringLiteral("select ID as V from WARRANTES where NUMBER = 'long-1'"), change()).toInt();
    // Read on change(), because the order was saved there and is not committed.
    WarrantInfo back(id, change());
    EXPECT_EQ(back.GetField(WarrantInfo::wOPERATION_SUBJECT).toText(), party.left(10000));
    EXPECT_EQ(back.GetField(WarrantInfo::wADDITION).toText(), party.left(10000));
    EXPECT_EQ(back.GetField(WarrantInfo::wFOUNDATION).toText(), ground);
}

// One long text and the field that carries it; name only labels the failure messages.
struct TextCase {
    const char* name;
    int index;
    QString text;
};

// Texts past what one text value of the UTF8 connection carries (8191 characters) store and read back
// whole up to the column's 10000, in the order's own transaction as the cash order window saves it, when
// the order is new and when it is changed; a longer ground is refused by the column's name.
TEST_F(WarrantsTest, TextsPastAPlainValueStoreWholeUpToTheColumn) {
    // 38 characters repeated 300 times make 11400, enough to cut each text below, including the
    // one of 10001 characters at the end.
    const QString text = QStringLiteral("Сплата за договором № 5.24.1, Мар'яна ").repeated(300);
    // 8192 is the first length past a plain value and 10000 is the full column, with 9000 in
    // between. Each case makes one field long and leaves the others short.
    const std::vector<TextCase> cases = {
        {"party", WarrantInfo::wOPERATION_SUBJECT, text.left(8192)},
        {"ground", WarrantInfo::wFOUNDATION, text.left(10000)},
        {"addition", WarrantInfo::wADDITION, text.left(9000)},
    };
    const int branch = TolvLogic::FilialsDir::scGetCurentFilialId();
    int n = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("text-%1").arg(++n);
        WarrantInfo order;
        order.SetField(WarrantInfo::wW_DATE, day(12, 6));
        order.SetField(WarrantInfo::wID_FILIAL, branch);
        order.SetField(WarrantInfo::wW_SUM, 700);
        order.SetField(WarrantInfo::wNUMBER, number);
        order.SetField(WarrantInfo::wOPERATION_SUBJECT, QStringLiteral("Петренко"));
        order.SetField(WarrantInfo::wFOUNDATION, QStringLiteral("Підстава"));
        order.SetField(c.index, c.text);
        // Saves on a transaction of its own and commits it, so the row can then be read without
        // passing any transaction.
        const auto saveOwn = [&] {
            const std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
            t->start();
            order.save(t.get());
            t->commit();
        };
        saveOwn();
        const int id =
            scalar(QStringLiteral("select ID as V from WARRANTES where NUMBER = '%1'").arg(number)).toInt();
        EXPECT_EQ(WarrantInfo(id, nullptr).GetField(c.index).toText(), c.text);

        WarrantInfo changed(id, nullptr);
        // Only the last character is replaced: for the party, 8191 characters stay and one new one
        // follows. The length is unchanged, so a value cut or left unwritten at its end would
        // show.
        changed.SetField(c.index, c.text.left(c.text.size() - 1) + u'ї');
        const std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
        t->start();
        changed.save(t.get());
        t->commit();
        EXPECT_EQ(WarrantInfo(id, nullptr).GetField(c.index).toText(), c.text.left(c.text.size() - 1) + u'ї');
    }
    WarrantInfo tooLong;
    tooLong.SetField(WarrantInfo::wW_DATE, day(12, 6));
    tooLong.SetField(WarrantInfo::wNUMBER, QStringLiteral("text-long"));
    // 10001 characters, one past the column. The save must fail as a whole, and after the rollback
    // no row with this number may exist.
    tooLong.SetField(WarrantInfo::wFOUNDATION, text.left(10000) + u'ї');
    const std::unique_ptr<fb::Transaction> t = udb::createTransaction(TolvMain::getZarvelDb());
    t->start();
    const QString refused = errorText([&] { tooLong.save(t.get()); });
    EXPECT_TRUE(refused.contains(QStringLiteral("FOUNDATION"))) << refused.toStdString();
    t->rollback();
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from WARRANTES where NUMBER = 'text-long'")).toInt(), 0);
}

TEST_F(WarrantsTest, SaveOrDropFollowsItsFourCases) {
    const int t = templateId("RECEIPT_PERCENT");
    // A branch of the test's own, so the counts by date and branch below see no orders but those
    // made here.
    const int branch = newBranch(41, QStringLiteral("Дарниця"), false, change());
    // Fields a case leaves out keep these defaults: not stored, sum 0, result false, no row
    // afterwards.
    struct Case {
        const char* name;
        bool stored = false;
        int sum = 0;
        bool result = false;
        int rowsAfter = 0;
        QString number;
    };
    // The result is true only when the offered number was used, that is for a new order with a
    // sum. Updating or dropping a stored order gives false, just as skipping an empty new one
    // does.
    const Case cases[] = {
        {.name = "a new order is numbered and stored",
         .sum = 1500,
         .result = true,
         .rowsAfter = 1,
         .number = QStringLiteral("N-7")},
        {.name = "an empty new one is neither"},
        {.name = "a stored one that fell to 0 is dropped", .stored = true},
        {.name = "a stored one keeps its number",
         .stored = true,
         .sum = 2500,
         .rowsAfter = 1,
         .number = QStringLiteral("old")},
    };
    int dayOfMonth = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes the next day, so its lookup cannot find an order left by the case
        // before.
        const core::DateTime date = day(dayOfMonth++, 7);
        if (c.stored)
            newOrder({.date = date, .templateId = t, .filialId = branch, .sum = 900, .number = "old"},
                     change());
        WarrantInfo order;
        order.loadOrInitForDay(date, t, BranchKey(branch), change());
        // The lookup by day, template and branch gives the stored order if there is one, otherwise
        // a fresh object with ID -1.
        EXPECT_EQ(order.GetField(WarrantInfo::wID).toInt() == -1, !c.stored);
        order.SetField(WarrantInfo::wID_FILIAL, branch);
        order.SetField(WarrantInfo::wW_SUM, c.sum);
        // Traced with a stored sum of 900: set to 0 the row is deleted, set to 2500 it is updated
        // and still carries "old" instead of "N-7".
        EXPECT_EQ(order.saveOrDrop(QStringLiteral("N-7"), change()), c.result);
        const QString where = QStringLiteral("W_DATE = %1 and ID_FILIAL = %2").arg(lit(date)).arg(branch);
        ASSERT_EQ(
            scalar(QStringLiteral("select count(*) as V from WARRANTES where ") + where, change()).toInt(),
            c.rowsAfter);
        if (c.rowsAfter == 1) {
            EXPECT_EQ(
                scalar(QStringLiteral("select NUMBER as V from WARRANTES where ") + where, change()).toText(),
                c.number);
            EXPECT_EQ(
                scalar(QStringLiteral("select W_SUM as V from WARRANTES where ") + where, change()).toInt(),
                c.sum);
        }
    }
}

// Two orders matching one lookup key: the first returned is taken, and only it is written or dropped.
TEST_F(WarrantsTest, AFoundOrderIsWrittenAndDroppedByItsOwnId) {
    const int t = templateId("RECEIPT_PENALTY");
    const int branch = newBranch(42, QStringLiteral("Троєщина"), false, change());
    const core::DateTime date = day(20, 7);
    const int first = newOrder({.date = date, .templateId = t, .filialId = branch, .sum = 100}, change());
    const int second = newOrder({.date = date, .templateId = t, .filialId = branch, .sum = 200}, change());
    const auto sumOf = [&](int id) {
        return scalar(QStringLiteral("select W_SUM as V from WARRANTES where ID = %1").arg(id), change());
    };

    WarrantInfo order;
    order.loadOrInitForDay(date, t, BranchKey(branch), change());
    // Which of the two orders comes back first is not fixed, so the test accepts either and works
    // out the other one from it.
    const int taken = order.GetField(WarrantInfo::wID).toInt();
    ASSERT_TRUE(taken == first || taken == second);
    const int untouched = taken == first ? second : first;
    const int untouchedSum = sumOf(untouched).toInt();

    order.SetField(WarrantInfo::wW_SUM, 333);
    // False although the order is written: it was stored already, so the number "x" is not used.
    EXPECT_FALSE(order.saveOrDrop(QStringLiteral("x"), change()));
    order.SetField(WarrantInfo::wW_SUM, 444);
    order.save(change());
    EXPECT_EQ(sumOf(taken).toInt(), 444);
    EXPECT_EQ(sumOf(untouched).toInt(), untouchedSum);

    order.SetField(WarrantInfo::wW_SUM, 0);
    order.saveOrDrop(QStringLiteral("x"), change());
    // The query finds no row for the dropped order, so its value is empty; the twin with the same
    // key keeps its sum.
    EXPECT_TRUE(sumOf(taken).isEmpty());
    EXPECT_EQ(sumOf(untouched).toInt(), untouchedSum);
}

// The orders of a contract without operation are told from its operations' orders of the same day
// and template (a credit increase's order, for one).
TEST_F(WarrantsTest, ContractLookupsIgnoreOrdersOfOperations) {
    const int t = templateId("EXPENSE_DEPOSIT");
    const int contractId = newContract({.clientId = newClient(QStringLiteral("Ковальчук"))});
    // The operation carries the amount as -50000, while the order made for it holds the positive
    // 50000.
    const int opId = newOperation(contractId, {.date = day(5, 3), .sum = -50000});
    const int opOrder = newOrder(
        {.date = day(5, 3), .templateId = t, .sum = 50000, .contractId = contractId, .operationId = opId},
        change());
    TolvLogic::TPenaltyContractInfo contract(contractId, change());
    TolvLogic::TPenaltyOperationInfo operation(opId, true);

    WarrantInfo byContract;
    // The only order so far belongs to the operation, so the lookup by contract must miss it,
    // although contract and template match.
    EXPECT_FALSE(byContract.loadByContract(contractId, QStringLiteral("EXPENSE_DEPOSIT"), change()));
    WarrantInfo loanOrder;
    loanOrder.loadOrInit(day(5, 3), t, contract, nullptr, change());
    // With no operation given, the operation's order of the same day and template is not taken,
    // and a fresh object is returned.
    EXPECT_EQ(loanOrder.GetField(WarrantInfo::wID).toInt(), -1);
    loanOrder.SetField(WarrantInfo::wW_SUM, 150000);
    EXPECT_TRUE(loanOrder.saveOrDrop(QStringLiteral("12"), change()));
    const int loanOrderId =
        scalar(QStringLiteral("select ID as V from WARRANTES where ID_CONTRACT = %1 and ID_OPERATION is null")
                   .arg(contractId),
               change())
            .toInt();

    struct Case {
        const TolvLogic::TPenaltyOperationInfo* operation;
        int id;
    };
    // Both orders now share day, template and contract, and only the operation argument tells them
    // apart: null finds the loan's order, the operation finds its own.
    for (const Case& c :
         {Case{.operation = nullptr, .id = loanOrderId}, Case{.operation = &operation, .id = opOrder}}) {
        WarrantInfo found;
        found.loadOrInit(day(5, 3), t, contract, c.operation, change());
        EXPECT_EQ(found.GetField(WarrantInfo::wID).toInt(), c.id);
    }
    // The same call that failed above succeeds now that the contract has an order without an
    // operation.
    EXPECT_TRUE(byContract.loadByContract(contractId, QStringLiteral("EXPENSE_DEPOSIT"), change()));
    EXPECT_EQ(byContract.GetField(WarrantInfo::wID).toInt(), loanOrderId);
    WarrantInfo byOperation;
    EXPECT_TRUE(byOperation.loadByOperation(opId, QStringLiteral("EXPENSE_DEPOSIT"), change()));
    EXPECT_EQ(byOperation.GetField(WarrantInfo::wID).toInt(), opOrder);
    EXPECT_EQ(
        errorText([&] { byOperation.loadByOperation(opId, QStringLiteral("expense_deposit"), change()); }),
        QStringLiteral("Невозможно загрузить автоматический ордер expense_deposit"));
}

TEST_F(WarrantsTest, AutomaticOrdersAreToldFromManualOnes) {
    const int automatic = newOrder({.templateId = templateId("RECEIPT_DEPOSIT")});
    const int manual = newOrder({});
    // The last ID has no row, and the answer for it is false rather than an error.
    const std::pair<int, bool> cases[] = {{automatic, true}, {manual, false}, {987654, false}};
    for (const auto& [id, expected] : cases) {
        WarrantInfo order;
        // Only the ID is set, so the answer has to come from the stored row and not from fields of
        // this object.
        order.SetField(WarrantInfo::wID, id);
        EXPECT_EQ(order.isAutomatic(), expected) << id;
    }
}

// On the caller's transaction the delete is the caller's to keep; without one it is committed at once.
TEST_F(WarrantsTest, DeleteByIdRunsOnTheCallersTransactionOrCommitsItsOwn) {
    // Created without change(), so the rollback below undoes the delete but not the order.
    const int id = newOrder({.number = QStringLiteral("del-1")});
    const auto stored = [&] {
        return scalar(QStringLiteral("select count(*) as V from WARRANTES where ID = %1").arg(id)).toInt();
    };
    WarrantInfo order(id, nullptr);
    order.deleteById(change());
    // The rollback brings the row back and also ends the pending delete before a second
    // transaction deletes the same row.
    change()->rollback();
    EXPECT_EQ(stored(), 1);
    // Without a transaction the delete commits itself, so the next count, which runs outside
    // change(), already sees it.
    order.deleteById(nullptr);
    EXPECT_EQ(stored(), 0);
}

TEST_F(WarrantsTest, ServiceSumIsTheAmountOfOrdersWithoutShares) {
    struct Case {
        const char* share;  // set to 0, or nothing
        Variant expected;
    };
    const Case cases[] = {{.share = nullptr, .expected = 700},
                          {.share = "CREDIT_SUM", .expected = 0},
                          {.share = "PERC_SUM", .expected = 0},
                          {.share = "PENALTY", .expected = 0},
                          {.share = "STORAGE_SUM", .expected = 0}};
    for (const Case& c : cases) {
        WarrantInfo order;
        order.SetField(WarrantInfo::wW_SUM, 700);
        // All four shares start as null so that the case alone decides which one is present. A
        // share of 0 still counts as present and turns the service sum from 700 to 0.
        for (int share : {WarrantInfo::wCREDIT_SUM, WarrantInfo::wPERC_SUM, WarrantInfo::wPENALTY,
                          WarrantInfo::wSTORAGE_SUM}) {
            order.SetField(share, Variant::null());
        }
        if (c.share) order.SetField(QString::fromLatin1(c.share), 0);
        EXPECT_EQ(order.getServiceSum(), c.expected) << (c.share ? c.share : "none");
    }
}

TEST_F(WarrantsTest, RegistersSumTheirOrdersAndGoOnlyWhenEmpty) {
    // Committed: the counters are advanced in transactions of their own.
    const int branch = newBranch(43, QStringLiteral("Виноградар"), false);
    RegisterInfo reg;
    // False means that no such register was found; the object is then filled for this key and has
    // ID -1 until insertNumbered() stores it.
    EXPECT_FALSE(reg.loadOrInit(BranchKey(branch), 1, day(1, 8), 2, change()));
    EXPECT_EQ(reg.GetField(RegisterInfo::rID).toInt(), -1);
    const int id = reg.insertNumbered(change());
    // A register without orders sums to 0, not to a null value.
    EXPECT_EQ(reg.getSum(change()), 0);

    RegisterInfo found;
    EXPECT_TRUE(found.loadOrInit(BranchKey(branch), 1, day(1, 8), 2, change()));
    EXPECT_EQ(found.GetField(RegisterInfo::rID).toInt(), id);
    EXPECT_EQ(found.GetField(RegisterInfo::rID_DIR_WARRANTES).toInt(), -1);

    // Both orders name the register, so its sum is 1250 + 750 = 2000 and deleteIfEmpty() has to
    // leave it in place.
    newOrder({.filialId = branch, .sum = 1250, .registerId = id}, change());
    newOrder({.filialId = branch, .sum = 750, .registerId = id}, change());
    EXPECT_EQ(found.getSum(change()), 2000);
    found.deleteIfEmpty(change());
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from REGISTERS where ID = %1").arg(id), change()).toInt(),
        1);

    RegisterInfo empty;
    // Same branch and day but type 2, so the lookup misses the register above and a separate one
    // is made.
    empty.loadOrInit(BranchKey(branch), 2, day(1, 8), 2, change());
    const int emptyId = empty.insertNumbered(change());
    empty.deleteIfEmpty(change());
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from REGISTERS where ID = %1").arg(emptyId), change())
            .toInt(),
        0);
}

// Receipt registers take the receipt counter, every other type the expense counter; a number taken
// stays used up when the caller's work is rolled back.
TEST_F(WarrantsTest, RegistersAreNumberedFromTheirBranchCounters) {
    const int branch = newBranch(44, QStringLiteral("Позняки"), false);
    struct Case {
        int rType;
        int number;
    };
    // Type 1 draws 1, 2 and 3 from the receipt counter. Types 2, 0 and 2 draw 1, 2 and 3 from the
    // expense counter, so type 0 continues the numbering of type 2.
    const Case cases[] = {{.rType = 1, .number = 1}, {.rType = 1, .number = 2}, {.rType = 2, .number = 1},
                          {.rType = 0, .number = 2}, {.rType = 2, .number = 3}, {.rType = 1, .number = 3}};
    int dayOfMonth = 1;
    for (const Case& c : cases) {
        RegisterInfo reg;
        // Every register gets a day of its own; on a shared day a repeated type would find the
        // earlier register instead of starting a new one.
        reg.loadOrInit(BranchKey(branch), c.rType, day(dayOfMonth++, 9), 1, change());
        const int id = reg.insertNumbered(change());
        EXPECT_EQ(
            scalar(QStringLiteral("select R_NUMBER as V from REGISTERS where ID = %1").arg(id), change())
                .toInt(),
            c.number)
            << c.rType;
    }
    // The six registers disappear with the rollback, while the counters keep their new values.
    change()->rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from REGISTERS where ID_FILIAL = %1").arg(branch))
                  .toInt(),
              0);
    // A counter holds the next number to give out: three were taken from each, so both stand at 4.
    EXPECT_EQ(FilialInfo(branch).getField(FilialInfo::fREG_RECEIPT_NUM_AUTOINC).toInt(), 4);
    EXPECT_EQ(FilialInfo(branch).getField(FilialInfo::fREG_EXPENSE_NUM_AUTOINC).toInt(), 4);
}

}  // namespace
