// The services lists over a real database: pricing, saving, splitting, the two-workstation rules of
// rows under -1, and the contract layer calling the real lists.

#include <gtest/gtest.h>

#include <QScopeGuard>

#include "PenaltyOperations.h"
#include "ServicesRows.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "tests/src/contracts/HooksRecording.h"
#include "tests/support/ErrorText.h"
#include "u_SaveStep.h"

using namespace desktest;
using namespace TolvLogic;
using core::DateTime;

namespace {

// The lists under test write through `dialog`, which stays open until a test ends it itself. A
// test can therefore read the same rows twice: through `dialog`, with its uncommitted writes, and
// without it, as another workstation would find them.
class AddServicesTest : public ContractSuite {
protected:
    void SetUp() override {
        clearServices();
        dialog = udb::createTransaction(TolvMain::getZarvelDb());
        dialog->setDefaultAction(fb::TransactionAction::Rollback);
    }
    // Pass `dialog.get()` to count rows the dialog has not committed yet. Left null, the count
    // runs outside that transaction and sees committed rows alone, which is how the tests show
    // that nothing under -1 got out.
    int count(const QString& where, fb::Transaction* transaction = nullptr) {
        return scalar(QStringLiteral("select count(*) as V from ADD_SERVICES where ") + where, transaction)
            .toInt();
    }

    // Declared before `scope`, which keeps a pointer to it: members are destroyed in reverse
    // order, so the scope ends while the boxes still exist.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scope{&boxes};
    // The lists get this as a raw pointer, so a list has to be gone before the fixture is. Lists
    // local to a test body are.
    std::unique_ptr<fb::Transaction> dialog;  // the dialog's transaction
};

// Formulas give hryvnias and prices are held in hundredths, so the formula `50` becomes 5000.
TEST_F(AddServicesTest, ANewContractsAutomaticServicesArePricedWhenTheParametersCome) {
    newService(QStringLiteral("Оценка"), astCONTRACT, QStringLiteral("CONTR_SUM*0.01"), true);
    newService(QStringLiteral("Страховка"), astCONTRACT, QStringLiteral("50"), true);
    newService(QStringLiteral("Хранение"), astCONTRACT, QStringLiteral("CONTR_SUM*0.1"), false);
    newService(QStringLiteral("Закрытие"), astCLOSE, QStringLiteral("1"), true);
    NewContractService list(-1, day(5, 3), dialog.get());
    ListGrid grid;
    int changes = 0;
    list.onChange = [&] { ++changes; };
    list.bindGridEh(&grid);
    // The automatic services of the contract event get rows at once, priced 0 even where the
    // formula is a constant. Хранение is not automatic and Закрытие belongs to another event, so
    // neither is here.
    EXPECT_EQ(shownServices(list), QStringLiteral("Оценка:0 Страховка:0"));
    EXPECT_TRUE(grid.gridEnabled());
    EXPECT_EQ(grid.footerRowCount(), 1);
    EXPECT_EQ(grid.editActions(), unsigned(grid::GridView::Update));

    list.setContrSum(1000.0, true);
    // 1000.00 * 0.01 is 10.00, stored as 1000; the constant 50 is stored as 5000. The footer turns
    // the sum of 6000 back into 60.00.
    EXPECT_EQ(shownServices(list), QStringLiteral("Оценка:1000 Страховка:5000"));
    EXPECT_EQ(grid.columns()[0].footer, QStringLiteral("Итого:"));
    EXPECT_EQ(grid.columns()[1].footer, QStringLiteral("60.00"));
    EXPECT_EQ(grid.columns()[1].title, QStringLiteral("Цена, грн"));
    EXPECT_EQ(changes, 2);  // one per repriced row
    EXPECT_EQ(list.getTotal(true), 6000);
    EXPECT_EQ(list.getTotal(false), 6000);

    // An inactive service comes only when added, priced at once from the parameters held.
    changes = 0;
    const int storage =
        scalar(QStringLiteral("select ID as V from DIR_ADD_SERVICES where NAME = 'Хранение'")).toInt();
    // No new sum is passed: the list still holds 1000.0, so the row comes in at 1000.00 * 0.1 =
    // 100.00 and the footer goes from 60.00 to 160.00. The cursor ends on the added row, the
    // third.
    list.addService(storage, QStringLiteral("Хранение"));
    EXPECT_EQ(shownServices(list), QStringLiteral("Оценка:1000 Страховка:5000 Хранение:10000"));
    EXPECT_EQ(grid.columns()[1].footer, QStringLiteral("160.00"));
    EXPECT_EQ(list.getDataSet()->recNo(), 3);
    EXPECT_EQ(changes, 2);  // the row's post and the addition
    EXPECT_TRUE(boxes.shown.empty());
}

// Zero is judged row by row and not by the total: a list whose prices cancel out is still stored
// whole. The second half reopens a stored object and saves it under its own id.
TEST_F(AddServicesTest, SavingKeepsEveryRowNotPricedZero) {
    const int a = newService(QStringLiteral("A"), astOP_PAY, QStringLiteral("OP_SUM*0.1"), true);
    const int b = newService(QStringLiteral("B"), astOP_PAY, QString(), true);
    newService(QStringLiteral("C"), astOP_PAY, QStringLiteral("50"), true);
    // Types a price in as a user would, in hundredths. The lambda returns nothing because
    // ASSERT_TRUE needs a void function; a failed locate leaves just the lambda, before the edit
    // could hit whatever row the cursor is on.
    const auto price = [](NewOperationPayService& list, int serviceId, int hundredths) {
        data::Dataset& ds = *list.getDataSet();
        ASSERT_TRUE(ds.locate(QStringLiteral("ID_SERVICE"), serviceId));
        ds.edit();
        ds.fieldByName(QStringLiteral("PRICE")).setValue(hundredths);
        ds.post();
    };
    struct Case {
        const char* name;
        std::function<void(NewOperationPayService&)> fill;
        QString kept;
    };
    // With no sum set, even C stays at 0 and no row is kept. With a sum of 100.00, A is 10.00, B
    // has no formula and stays 0, and C is 50.00, so B alone is dropped. In the last case 1000 and
    // -1000 add up to 0, yet both rows stay, while the unpriced C goes.
    const std::vector<Case> cases = {
        {.name = "all zero", .fill = [](NewOperationPayService&) {}, .kept = QString()},
        {.name = "10, 0, 50",
         .fill = [](NewOperationPayService& l) { l.setOpSum(100.0, true); },
         .kept = QStringLiteral("A:1000 C:5000")},
        {.name = "+10 and -10",
         .fill =
             [&](NewOperationPayService& l) {
                 price(l, a, 1000);
                 price(l, b, -1000);
             },
         .kept = QStringLiteral("A:1000 B:-1000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int opId = storedOperation();
        {
            // The block ends the list before the commit below, so the read after the commit also
            // covers whatever the list does to its rows on destruction.
            NewOperationPayService list(-1, day(5, 3), dialog.get());
            c.fill(list);
            // With false the save leaves the transaction open: the rows are read through `dialog`
            // first and become visible outside after the explicit commit.
            list.save(opId, false);
            EXPECT_EQ(list.getObjectId(), opId);
            EXPECT_EQ(storedServices(opId, dialog.get()), c.kept);
            // The rows have moved to the operation's id; neither they nor the dropped zero rows
            // stay behind under -1.
            EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1"), dialog.get()), 0);
        }
        dialog->commit();
        EXPECT_EQ(storedServices(opId), c.kept);
    }
    // An existing object: read as stored, without repricing; saving under the same id drops zeros.
    const int opId = scalar(QStringLiteral("select max(ID_OBJ) as V from ADD_SERVICES")).toInt();
    // The highest object id is that of the last case, so the list opens on A:1000 and B:-1000.
    NewOperationPayService stored(opId, day(5, 3), dialog.get());
    EXPECT_EQ(shownServices(stored), QStringLiteral("A:1000 B:-1000"));
    // With false the new sum is taken without repricing. Had it repriced, a sum of 0 would have
    // turned A into 0.
    stored.setOpSum(0.0, false);
    EXPECT_EQ(shownServices(stored), QStringLiteral("A:1000 B:-1000"));
    stored.setOpSum(50.0, true);  // B has no formula: repriced to 0.00
    EXPECT_EQ(shownServices(stored), QStringLiteral("A:500 B:0"));
    // With true the save ends the transaction itself, so the read below needs no commit. A is
    // 50.00 * 0.1 = 5.00; B, now 0, is deleted from the stored rows.
    stored.save(opId, true);
    EXPECT_FALSE(dialog->inTransaction());
    EXPECT_EQ(storedServices(opId), QStringLiteral("A:500"));
}

// The split goes by the sign of each price, and a zero counts as a receipt.
TEST_F(AddServicesTest, TheCashSplitPutsNegativePricesInTheExpenseList) {
    newService(QStringLiteral("A"), astOP_INC, QStringLiteral("10"), true);
    newService(QStringLiteral("B"), astOP_INC, QString(), true);
    newService(QStringLiteral("C"), astOP_INC, QStringLiteral("1"), true);
    NewOperationIncService list(-1, day(5, 3), dialog.get());
    // No parameter is set here. The explicit recalculation is what prices the constants: A 1000, C
    // 100, and B 0 for want of a formula.
    list.recalc();
    data::Dataset& ds = *list.getDataSet();
    ds.last();
    ds.edit();
    // `setText` takes the price as the grid shows it, in hryvnias, so "-20.00" is stored as -2000.
    // `setValue`, used elsewhere in these tests, takes hundredths.
    ds.fieldByName(QStringLiteral("PRICE")).setText(QStringLiteral("-20.00"));
    ds.post();
    ServicesCashType split(&list, true);
    // Walks the split's own lists and so moves their cursors, not the cursor of the source list.
    const auto names = [](ufb::RxMemWrapper& l) {
        QStringList out;
        data::Dataset& d = *l.getDataSet();
        for (d.first(); !d.eof(); d.next()) {
            out << d.fieldByName(QStringLiteral("NAME")).asString() + u':' +
                       d.fieldByName(QStringLiteral("PRICE")).asString();
        }
        return out.join(u' ');
    };
    EXPECT_EQ(names(*split.getReceipt()), QStringLiteral("A:1000 B:0"));
    // The expense list keeps the minus sign; a caller that needs the amount paid out has to turn
    // it round.
    EXPECT_EQ(names(*split.getExpense()), QStringLiteral("C:-2000"));
    EXPECT_EQ(ds.recNo(), 3);  // the list keeps its place
    // The contract layer reads the same rows.
    ServicesList& hook = list;
    // `rows()` stands on the list's current record. It reads C because the split left the cursor
    // on the third row.
    EXPECT_EQ(hook.rows().fieldByName(QStringLiteral("PRICE")).asInteger(), -2000);
}

// `astALL` is a known value without a name or code and gives an empty string, while an event
// outside the known ones, such as 5, raises an error. The list's constructor raises the same error
// as the name lookup, so a list of an unknown event cannot be made.
TEST_F(AddServicesTest, EventNamesCodesAndTheParameterHelp) {
    EXPECT_EQ(AddServices::scGetServiceName(astOP_INC), QStringLiteral("Операция увеличения кредита"));
    EXPECT_EQ(AddServices::scGetServiceCode(astSALEDOWN), QStringLiteral("SALEDOWN"));
    EXPECT_EQ(AddServices::scGetServiceName(astALL), QString());
    EXPECT_EQ(AddServices::scGetServiceCode(astALL), QString());
    EXPECT_EQ(tolvtest::errorText([] { AddServices::scGetServiceName(5); }),
              QStringLiteral("Для данного события нет названия"));
    EXPECT_EQ(tolvtest::errorText([] { AddServices::scGetServiceCode(5); }),
              QStringLiteral("Для данного события нет названия кода"));
    EXPECT_EQ(tolvtest::errorText([&] { AddServices list(5, -1, day(5, 3), dialog.get()); }),
              QStringLiteral("Для данного события нет названия"));
    const QString help = AddServices::scGetParametersHelp();
    EXPECT_TRUE(help.startsWith(QStringLiteral("CONTR_PRICE - Оценка по договору\nCONTR_SUM - ")));
    EXPECT_TRUE(help.endsWith(QStringLiteral("\nPENALTY_DAYS_CUR - Текущий срок пользования кредитом")));
    // Five line breaks between six parameters: the text has no break at its end.
    EXPECT_EQ(help.count(u'\n'), 5);
}

// Setting the same date again must not touch the rows, which the database's own log shows better
// than the rows themselves.
TEST_F(AddServicesTest, SetDateMovesTheRowsOnlyWhenTheDateChanges) {
    newService(QStringLiteral("A"), astCONTRACT, QStringLiteral("10"), true);
    NewContractService list(-1, day(5, 3, 2009), dialog.get());
    // Read through `dialog`, since the log entries belong to its uncommitted work. The test
    // compares with the count taken beforehand, so entries made while the list was created do not
    // matter.
    const auto updates = [&] {
        return scalar(QStringLiteral(
                          "select count(*) as V from LOG where LOG_TABLE = 'ADD_SERVICES' and LOG_TYPE = 2"),
                      dialog.get())
            .toInt();
    };
    const int before = updates();
    list.setDate(day(5, 3, 2009));
    EXPECT_EQ(updates(), before);  // no statement ran
    list.setDate(day(6, 4, 2009));
    // The list has one row, so one update adds one log entry.
    EXPECT_EQ(updates(), before + 1);
    // Both dates used here stay valid with day and month swapped: 6 April would quietly become 4
    // June. The database would raise no error, so the stored value is compared.
    EXPECT_EQ(scalar(QStringLiteral("select DATA as V from ADD_SERVICES where ID_OBJ = -1"), dialog.get())
                  .toDateTime(),
              day(6, 4, 2009));
    EXPECT_EQ(list.getDataSet()->recordCount(), 1);
    // The statements write dates day first: 5 March stays 5 March.
    list.setDate(day(5, 3, 2009));
    EXPECT_EQ(scalar(QStringLiteral("select DATA as V from ADD_SERVICES where ID_OBJ = -1"), dialog.get())
                  .toDateTime(),
              day(5, 3, 2009));
}

// Parameters are replaced by their values as plain text, without regard to where a name ends. In
// CONTR_SUMM the known CONTR_SUM is replaced and the last M remains, giving `1000M*2`, which
// cannot be calculated. The error goes to a box, not to the caller, and the row is priced 0.
TEST_F(AddServicesTest, ABadFormulaShowsTheBoxAndPricesZero) {
    newService(QStringLiteral("A"), astCONTRACT, QStringLiteral("CONTR_SUMM*2"), true);
    NewContractService list(-1, day(5, 3), dialog.get());
    list.setContrSum(1000.0, true);
    EXPECT_EQ(shownServices(list), QStringLiteral("A:0"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("1000M*2")));
}

// A dialog on one workstation and a list of the same event on another: neither sees, moves or drops
// the other's rows under -1, and the dialog's Cancel undoes all of its rows.
TEST_F(AddServicesTest, RowsOfANewObjectBelongToTheirListOnly) {
    newService(QStringLiteral("A"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true);
    // A second connection to the same database file plays the other workstation, with a dialog
    // transaction of its own.
    fb::Database other(testDb().path());
    other.open();
    std::unique_ptr<fb::Transaction> otherDialog = udb::createTransaction(&other);
    otherDialog->setDefaultAction(fb::TransactionAction::Rollback);

    // Held by pointer so that the list can be destroyed in mid-test, before its transaction is
    // rolled back.
    auto mine = std::make_unique<NewOperationPayService>(-1, day(5, 3), dialog.get());
    mine->setOpSum(200.0, true);
    // A list in the same transaction (the operation dialog switching events back and forth).
    {
        NewOperationPayService second(-1, day(5, 3), dialog.get());
        // The second list starts from its own row at 0 and does not pick up the 200 that the first
        // one has under the same -1 in the same transaction.
        EXPECT_EQ(shownServices(second), QStringLiteral("A:0"));
        second.setOpSum(500.0, true);
        second.save(-1, false);
    }
    // 200.00 * 0.01 is 2.00, so 200 is the first list's own price; the second list's sum of 500.00
    // would have made it 500.
    EXPECT_EQ(shownServices(*mine), QStringLiteral("A:200"));
    EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1"), dialog.get()), 1);  // the second list dropped only its own

    NewOperationPayService theirs(-1, day(5, 3), otherDialog.get());
    theirs.setOpSum(300.0, true);
    const int theirOp = storedOperation();
    theirs.save(theirOp, false);
    otherDialog->commit();
    EXPECT_EQ(storedServices(theirOp), QStringLiteral("A:300"));
    // The first list still has its row under -1 at this point, but uncommitted, so a read outside
    // `dialog` finds none.
    EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1")), 0);  // nothing under -1 was ever committed

    // The other workstation's commit does not disturb the open list: it goes on repricing its own
    // row, to 100.00 * 0.01 = 1.00.
    mine->setOpSum(100.0, true);
    EXPECT_EQ(mine->getTotal(false), 100);
    // The list goes first, while its transaction is still open, and the rollback then undoes what
    // is left. The other workstation's stored price stays 300.
    mine.reset();
    dialog->rollback();
    EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1")), 0);
    EXPECT_EQ(storedServices(theirOp), QStringLiteral("A:300"));
}

// The payment dialog's rows come to count as its save writes them under their object: a type whose
// event is being changed in the directory at another workstation is waited for and told as such, and a
// type deleted there meanwhile refuses the save in words; nothing is stored either time. A change of the
// type's formula holds nothing back.
TEST_F(AddServicesTest, ASaveMeetsATypeChangedOrDeletedElsewhereInWords) {
    const int type = newService(QStringLiteral("A"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true);
    // Shortened so that the refusal below comes soon. The setting outlives the test, so the guard
    // on the next line puts it back on every way out.
    setDayLockWait(300);
    const auto waitBack = qScopeGuard([] { setDayLockWait(10000); });
    fb::Database other(testDb().path());
    other.open();
    // The payment dialog's list, its rows kept until the save writes them.
    NewOperationService list(astOP_PAY, -1, day(5, 3), dialog.get(), NewRows::Kept);
    list.setOpSum(200.0, true);
    const int op = storedOperation();
    {
        // Plays the directory editor at the other workstation. Its changes stay uncommitted
        // throughout this block, so the saves meet a row that is still being edited.
        auto editing = udb::createTransaction(&other);
        editing->start();
        udb::execSql(
            QStringLiteral("update DIR_ADD_SERVICES set FORMULA = 'OP_SUM*0.02' where ID = %1").arg(type),
            editing.get());
        {
            // The save that succeeds here would leave its rows in the dialog's transaction and
            // spoil the counts of 0 further down. Going back to the savepoint takes out that
            // list's work alone and keeps the rows of `list`.
            udb::execSql(QStringLiteral("savepoint FORMULA_ONLY"), dialog.get());
            // Within this block `other` is a list and hides the database connection of the same
            // name.
            NewOperationService other(astOP_PAY, -1, day(5, 3), dialog.get(), NewRows::Kept);
            other.setOpSum(200.0, true);
            // `errorText` gives this marker when nothing was thrown. The uncommitted formula
            // change therefore does not hold up the save.
            EXPECT_EQ(tolvtest::errorText([&] { other.save(op, false); }), QStringLiteral("<no error>"));
            EXPECT_EQ(count(QStringLiteral("ID_OBJ = %1").arg(op), dialog.get()), 1);
            udb::execSql(QStringLiteral("rollback to savepoint FORMULA_ONLY"), dialog.get());
        }
        // The same open transaction now changes the event as well, and that is what the next save
        // has to wait for.
        udb::execSql(QStringLiteral("update DIR_ADD_SERVICES set ID_EVENT = %1 where ID = %2")
                         .arg(astOP_INC)
                         .arg(type),
                     editing.get());
        EXPECT_EQ(
            tolvtest::errorText([&] { list.save(op, false); }),
            QStringLiteral("Вид услуги сейчас изменяется в справочнике на другом рабочем месте. Ничего не "
                           "записано: повторите позже."));
        EXPECT_EQ(count(QStringLiteral("ID_OBJ = %1").arg(op), dialog.get()), 0);
        // Lets go of the type and leaves it under its old event, so the next attempt meets the
        // deletion and nothing else.
        editing->rollback();
    }
    {
        // The same rows once more, their type now deleted there.
        auto deleting = udb::createTransaction(&other);
        deleting->start();
        udb::execSql(QStringLiteral("delete from DIR_ADD_SERVICES where ID = %1").arg(type), deleting.get());
        // Committed this time: the type is gone for good, so the save gives a different message,
        // to reopen the window, where the earlier one says to try again later.
        deleting->commit();
        // The same list is saved a second time: the refusal before did not use up its rows.
        EXPECT_EQ(
            tolvtest::errorText([&] { list.save(op, false); }),
            QStringLiteral("Вид услуги удалён из справочника на другом рабочем месте. Ничего не записано: "
                           "откройте окно снова."));
        EXPECT_EQ(count(QStringLiteral("ID_OBJ = %1").arg(op), dialog.get()), 0);
    }
    dialog->rollback();
}

// Two failures are told apart: a service that exists without an article number is named, and an id
// that is not in the directory is given as its code.
TEST_F(AddServicesTest, TheArticleLookupNamesTheServiceItCannotNumber) {
    installServicesFactory();
    const int numbered = newService(QStringLiteral("Оценка"), astCONTRACT, QString(), false, 93);
    const int bare = newService(QStringLiteral("Страховка"), astCONTRACT, QString(), false);
    EXPECT_EQ(serviceArticleNum(numbered), 93);
    // Writes into the one translator instance that the whole process shares, so the texts stay
    // until they are set again.
    const auto useTexts = [](int language) {
        for (const auto& [key, text] : AddServicesInfo::texts.in(language))
            KVLibTranslator::instance().set(key, text);
    };
    // The loop ends on language 2; without this, tests that run later and expect Russian captions
    // would get Ukrainian ones.
    const auto russianAgain = qScopeGuard([&useTexts] { useTexts(1); });
    const struct {
        int language;
        const char16_t* noArticle;
        const char16_t* noService;
    } cases[] = {
        {1,
         u"У услуги «Страховка» нет номера артикула для фискального чека. Измените её строку в справочнике "
         u"дополнительных услуг: сохранённая, она получит номер.",
         u"Услуга с кодом 987654 не найдена в справочнике дополнительных услуг"},
        {2,
         u"Послуга «Страховка» не має номера артикула для фіскального чека. Змініть її рядок у довіднику "
         u"додаткових послуг: збережена, вона отримає номер.",
         u"Послугу з кодом 987654 не знайдено в довіднику додаткових послуг"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        useTexts(c.language);
        EXPECT_EQ(tolvtest::errorText([&] { serviceArticleNum(bare); }), QString::fromUtf16(c.noArticle));
        EXPECT_EQ(tolvtest::errorText([] { serviceArticleNum(987654); }), QString::fromUtf16(c.noService));
    }
    // The factory set at the start would otherwise stay installed for the tests that follow.
    setServicesFactory(nullptr);
}

TEST_F(AddServicesTest, TaxLettersAreKeptPerServiceInTheSettingsFile) {
    // The ids are fixed because they are part of the settings keys: service 8 reads
    // ADD_SRVS_8_TAX1 and ADD_SRVS_8_TAX2.
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (7, 'Оценка', 0)"));
    udb::execSql(
        QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (8, 'Хранение', 1)"));
    // The values are positions in `names`, counted from 0. For service 8 the first, 12, lies
    // beyond the three letters, and the second, 1, is Б.
    OwnSettingsFile ini("[FISCAL_MARIYA]\r\nADD_SRVS_8_TAX1=12\r\nADD_SRVS_8_TAX2=1\r\n");
    const QStringList names = {QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")};
    ListGrid grid;
    DirAddServicesTax taxes(&names, &grid);
    EXPECT_EQ(grid.columns()[1].title, QStringLiteral("Налог 1"));
    EXPECT_EQ(grid.editActions(), unsigned(grid::GridView::Update));
    data::Dataset& ds = *taxes.getDataSet();
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 8));
    // The field holds the position and the grid column turns it into a letter, so the check goes
    // through the column as the grid would.
    EXPECT_EQ(grid::shownValue(grid.columns()[1], ds.fieldByName(QStringLiteral("TAX1")).asString()),
              QStringLiteral("А"));  // beyond the names: the first
    EXPECT_EQ(grid::shownValue(grid.columns()[2], ds.fieldByName(QStringLiteral("TAX2")).asString()),
              QStringLiteral("Б"));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), 7));
    ds.edit();
    ds.fieldByName(QStringLiteral("TAX1")).setValue(2);
    ds.fieldByName(QStringLiteral("TAX2")).setValue(2);
    ds.post();
    // Posting changes the rows in memory; this call puts them into the settings file and closes
    // the list, so `ds` cannot be read afterwards.
    taxes.writeTaxes();
    EXPECT_FALSE(ds.active());
    // The default of -1 is no position in `names`, so a key that was not written cannot pass for a
    // stored value.
    EXPECT_EQ(
        utl::SettingsFile::readInt(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("ADD_SRVS_7_TAX1"), -1),
        2);
    EXPECT_EQ(
        utl::SettingsFile::readInt(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("ADD_SRVS_7_TAX2"), -1),
        2);
    // The key comes without the tax number; 1 or 2 is added to it, as in ADD_SRVS_7_TAX1.
    EXPECT_EQ(DirAddServicesTax::scGetTaxKey(7), QStringLiteral("ADD_SRVS_7_TAX"));
}

// The contract layer with the real lists: the services move to the new operation, a deleted
// operation or contract takes its services with it, and the placeholder list leaves nothing under -1.
class ServicesEndToEndTest : public AddServicesTest {
protected:
    // The base goes first, so the directory is cleared and the transaction open before the real
    // lists can be made through the factory.
    void SetUp() override {
        AddServicesTest::SetUp();
        installServicesFactory();
        setWarrantCalculationFactory(&warrants);
    }
    // `warrants` is a member of this fixture, and the contract layer holds a plain pointer to it.
    // Both factories are taken out here, before the members are destroyed.
    void TearDown() override {
        setServicesFactory(nullptr);
        setWarrantCalculationFactory(nullptr);
        AddServicesTest::TearDown();
    }
    // Has to stay above `warrants`, which is built from it and must not outlive it.
    Recorder recorder;
    RecordingWarrants warrants{recorder};
};

TEST_F(ServicesEndToEndTest, DeletedObjectsTakeTheirServicesWithThem) {
    newService(QStringLiteral("Погашение"), astOP_PAY, QStringLiteral("OP_SUM*0.01"), true);
    // Not automatic, so no contract list picks it up by itself; the test adds it by hand below.
    const int contractFee = newService(QStringLiteral("Оценка"), astCONTRACT, QStringLiteral("20"), false, 0,
                                       QStringLiteral("VALUATION"));
    const int contract = newContract({.clientId = newClient(QStringLiteral("Дем'яненко"))});

    TPenaltyOperations operations(TolvMain::getZarvelDb(), nullptr);
    TPenaltyOperationInfo op;
    op.setValue(TPenaltyOperationInfo::oDEPOSIT_ID, contract);
    op.setValue(TPenaltyOperationInfo::oOP_DATE, day(10, 3));
    // The operation holds its sum in hundredths: 50000 is the same 500.00 that the service list is
    // given as 500.0.
    op.setValue(TPenaltyOperationInfo::oOP_SUM, 50000);
    op.setValue(TPenaltyOperationInfo::oOP_STORAGE_SUM, 0);
    op.setValue(TPenaltyOperationInfo::oOP_PERC_SUM, 0);
    op.setValue(TPenaltyOperationInfo::oOP_PENALTY_SUM, 0);
    op.setValue(TPenaltyOperationInfo::oNON_CALC_DAYS, 0);
    {
        NewOperationPayService list(-1, day(10, 3), dialog.get());
        list.setOpSum(500.0, true);
        // The operation and its services share the dialog's transaction, so the single commit
        // below stores both together.
        op.setTransaction(dialog.get());
        operations.insertOperation(op, &list);
        dialog->commit();
    }
    // The id can be read only now: the insert assigns it and writes it back into `op`.
    const int opId = op.getValue(TPenaltyOperationInfo::oOP_ID).toInt();
    // The event is part of the question because a contract and an operation may have the same id.
    // 500.00 * 0.01 is 5.00, stored as 500.
    EXPECT_EQ(storedServices(opId, astOP_PAY), QStringLiteral("Погашение:500"));
    {
        NewContractService list(contract, day(5, 3), nullptr);
        list.addService(contractFee, QStringLiteral("Оценка"));
        // This list was given no transaction. The save with true makes the row visible to the read
        // that follows without a commit here.
        list.save(contract, true);
    }
    EXPECT_EQ(storedServices(contract, astCONTRACT), QStringLiteral("Оценка:2000"));

    TPenaltyOperationInfo stored(opId, false);
    operations.deleteOperation(stored, nullptr);  // the placeholder list made its own rows under -1
    EXPECT_EQ(storedServices(opId, astOP_PAY), QString());
    // Deleting the operation takes its own services and leaves those of the contract it belonged
    // to.
    EXPECT_EQ(storedServices(contract, astCONTRACT), QStringLiteral("Оценка:2000"));
    EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1")), 0);

    TPenaltyContractInfo info(nullptr);
    // The id is all that is filled in; the removal finds the contract and its services by it.
    info.setContractValue(TPenaltyContractInfo::cCONTRACT_ID, contract);
    info.remove();
    EXPECT_EQ(storedServices(contract, astCONTRACT), QString());
    EXPECT_EQ(count(QStringLiteral("ID_OBJ = -1")), 0);
}

}  // namespace
