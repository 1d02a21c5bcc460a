/*
 * Saves contracts through the editor and compares its answer with what the tables, the branch's
 * number counter, the message boxes and the cash register hold afterwards. The usual path is a
 * filled editor, one change and a save, which ends as stored, as a taken number, as not written or
 * with a field error. A taken number is settled outside the save: askRenumber puts the question
 * and, on Yes, gives the editor a new number for a further save. The tests share one branch with
 * its counter and stored numbers, so they compare with values read beforehand. The beforeWrite and
 * beforeCommit hooks let a test look or step in while a save is running.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>

#include "Warrantcalculation.h"
#include "platform/fb/Database.h"
#include "platform/os/IniFile.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/src/cash/CashRows.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/SaveFaults.h"
#include "tests/support/ErrorText.h"
#include "u_filials.h"

using namespace desktest;
using namespace TolvLogic;
using Contract = TolvLogic::TPenaltyContractInfo;
using F = TolvLogic::ContractFieldError;

namespace {

using tolvtest::errorText;

const QString kServicesSuffix = QStringLiteral("доп.услуги");

// The helpers query the database again at every call, so a value read before a save can be
// compared with one read after it.
class ContractSaveFlowTest : public EditorSuite {
protected:
    int counter() const {
        return scalar(
                   QStringLiteral("select ORDER_NUM_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branch))
            .toInt();
    }
    static int contracts() { return count(QStringLiteral("PENALTY_CONTRACTS")); }
    // The save as the dialog's button runs it: a number found taken is asked about once the save ended.
    ContractEditor::SaveResult saveAsked(ContractEditor& e) {
        // The result is kept before anything is asked, because the question belongs after the save
        // has returned.
        const ContractEditor::SaveResult result = e.save();
        if (result != ContractEditor::SaveResult::NumberTaken) return result;
        // Boxes from earlier steps may still be listed, so an empty list is not demanded; it is
        // enough that the last box is not this question.
        EXPECT_TRUE(boxes.shown.empty() || boxes.shown.back().text != numberTakenText())
            << "nothing is asked inside the save";
        // The answer is not looked at here: with Yes the editor gets another number, with No it
        // keeps the old one, and in both cases nothing is written. Callers tell the two apart by
        // number().
        e.askRenumber();
        return ContractEditor::SaveResult::NotWritten;
    }
    // The question expected from askRenumber; saveAsked compares with the same text to show that
    // the save did not put it itself.
    static QString numberTakenText() {
        return QStringLiteral("Заданный номер договора уже существует.\nСгенерировать новый номер договора?");
    }
};

// One refusal of the save: change spoils a filled editor that could otherwise be stored, so the
// error must carry this row's text and name this row's field.
struct CheckCase {
    const char* name;
    std::function<void(ContractEditor&)> change;
    F::Field field;
    QString text;
};

TEST_F(ContractSaveFlowTest, EachCheckRefusesWithItsTextAndField) {
    const int imported = newBranch(8, QStringLiteral("Імпорт"), true);
    const auto noItems = [](ContractEditor& e) {
        // A reference to the contract's own list, not a copy, so removing rows here empties what
        // the save will check.
        data::Dataset& ds = *e.contract()->getSubjects()->getDataSet();
        // The count is read anew after each removal and the cursor goes back to the first row,
        // which ends with an empty list whatever row was current.
        while (ds.recordCount() > 0) {
            ds.first();
            ds.remove();
        }
    };
    const std::vector<CheckCase> cases = {
        {.name = "1 number",
         .change = [](ContractEditor& e) { e.setNumber(QStringLiteral(" \t ")); },
         .field = F::fNumber,
         .text = QStringLiteral("Не указан номер договора")},
        {.name = "2 date",
         .change = [](ContractEditor& e) { e.setDate(DateTime()); },
         .field = F::fDate,
         .text = QStringLiteral("Не указана дата договора")},
        {.name = "3 client",
         .change = [](ContractEditor& e) { e.setClient(-1, QStringLiteral("  ")); },
         .field = F::fClient,
         .text = QStringLiteral("Не выбран клиент")},
        {.name = "4 importing branch",
         .change = [imported](ContractEditor& e) { e.setFilial(imported); },
         .field = F::fFilial,
         .text = QStringLiteral("Нельзя создавать договора для филиала, из которого разрешён импорт")},
        {.name = "5 no items",
         .change = noItems,
         .field = F::fSubjects,
         .text = QStringLiteral("Не указан ни один предмет залога")},
        {.name = "9 no rate",
         .change =
             [](ContractEditor& e) {
                 // Storage alone does not excuse a missing rate while there is a loan: the filled
                 // contract lends 800.00. The storage-only test further down passes with the same
                 // rate of 0 because it sets the loan to 0 as well.
                 e.setStorage(1, 5, 0, true);
                 e.setPerc(0);
             },
         .field = F::fPerc,
         .text = QStringLiteral("Не указана процентная ставка.")},
        {.name = "10 no penalty",
         .change =
             [](ContractEditor& e) {
                 e.setCalcPercWithPenalty(false);
                 e.setPenaltyPerc(0);
             },
         .field = F::fPenaltyPerc,
         .text = QStringLiteral(
             "При выключенной опции \"Начислять проценты при начислении пени\"\nнеобходимо указать "
             "процентную ставку пени")},
        {.name = "11 storage without penalty",
         .change =
             [](ContractEditor& e) {
                 // The last argument is what differs from the other storage rows: false switches
                 // off counting storage while the penalty accrues, and then a penalty rate of 0 is
                 // refused.
                 e.setStorage(1, 5, 0, false);
                 e.setPenaltyPerc(0);
             },
         .field = F::fPenaltyPerc,
         .text = QStringLiteral(
             "При выключенной опции хранения \"Учитывать хранение при начислении пени\"\nнеобходимо "
             "указать процентную ставку пени")},
        {.name = "12 dollar",
         .change = [](ContractEditor& e) { e.setDollarPrice(0); },
         .field = F::fDollarPrice,
         .text = QStringLiteral("Не указан курс доллара")},
        {.name = "13 place",
         .change = [](ContractEditor& e) { e.setPlace(-1); },
         .field = F::fPlace,
         .text = QStringLiteral("Не указано место нахождения залога")},
        {.name = "15 term",
         .change =
             [](ContractEditor& e) {
                 // Storage only: a term of 0 leaves no whole-term rate, which a loan would need first.
                 e.setStorage(1, 5, 0, true);
                 e.setDepositSum(0);
                 e.setTermText(QStringLiteral("0"));
             },
         .field = F::fPenaltyDays,
         .text = QStringLiteral("Не указана длительность договора")},
        // A term below zero its field never takes as typed, as a tariff row an earlier build stored gives
        // it: refused naming the field.
        {.name = "16 minimum accrual days below zero",
         .change = [](ContractEditor& e) { e.setMinAccrualDays(-5); },
         .field = F::fMinAccrualDays,
         .text = QStringLiteral("Значение «-5» в поле «Мин срок начислений» не может быть отрицательным")},
        {.name = "17 storage value below zero",
         .change = [](ContractEditor& e) { e.setStorage(1, -3, 0, true); },
         .field = F::fStorage,
         .text = QStringLiteral("Значение «-3» в поле «Хранение» не может быть отрицательным")},
        {.name = "18 storage days below zero",
         .change = [](ContractEditor& e) { e.setStorage(1, 5, -5, true); },
         .field = F::fStorage,
         .text = QStringLiteral("Значение «-5» в поле «Хранение» не может быть отрицательным")},
    };
    // Taken once for the whole loop: no row may store anything, so the same snapshot has to hold
    // after each of them.
    const QString before = contractTables();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor per row keeps one row's spoiled field from causing the next row's
        // refusal.
        auto e = filled();
        c.change(*e);
        // Caught by hand because both the text and the field are checked. A save that goes through
        // is reported by ADD_FAILURE and the loop goes on with the next row.
        try {
            e->save();
            ADD_FAILURE() << "saved";
        } catch (const F& error) {
            EXPECT_EQ(error.message(), c.text);
            EXPECT_EQ(error.field(), c.field);
        }
        // Checked after the throw: the refused editor stays open for correction, so the services
        // must go on being repriced in it.
        EXPECT_TRUE(e->services()->isRecalcEnabled()) << "repricing is back on";
        EXPECT_EQ(contractTables(), before);
    }
}

// Unlike the field checks above, this refusal is not an exception: a box is shown and the save
// returns NotWritten.
TEST_F(ContractSaveFlowTest, AnItemWithoutANameStopsTheSaveWithTheListsMessage) {
    auto e = filled();
    data::Dataset& ds = *e->contract()->getSubjects()->getDataSet();
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("NAME")).setValue(QString());
    ds.post();
    const QString before = contractTables();
    EXPECT_EQ(e->save(), ContractEditor::SaveResult::NotWritten);
    EXPECT_FALSE(boxes.shown.empty());
    EXPECT_EQ(contractTables(), before);
}

TEST_F(ContractSaveFlowTest, AStorageOnlyContractPassesAndATypedNumberIsSavedTrimmed) {
    auto e = filled();
    // Rate and loan go to 0 together; a rate of 0 with the loan left in place is refused, as the
    // row without a rate shows.
    e->setPerc(0);
    e->setDepositSum(0);
    e->setStorage(1, 5, 0, true);
    e->setNumber(QStringLiteral("  77.1 \t"));
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    // The brackets make stray blanks at either end visible: the typed number with its spaces and
    // tab must come back as exactly [77.1].
    EXPECT_EQ(scalar(QStringLiteral("select '[' || CONTRACT_NUM || ']' as V from PENALTY_CONTRACTS where "
                                    "CONTRACT_ID = %1")
                         .arg(e->savedContractId()))
                  .toText(),
              QStringLiteral("[77.1]"));
    // Money columns hold hundredths: the storage value 5 gives 500 here, just as the loan of
    // 800.00 is stored as 80000. With the loan at 0 the figure cannot be a share of it.
    EXPECT_EQ(scalar(QStringLiteral("select STORAGE_SUM as V from PENALTY_DEPOSITS where CONTRACT_ID = %1")
                         .arg(e->savedContractId()))
                  .toInt(),
              500);
}

TEST_F(ContractSaveFlowTest, ATakenNumberAsksAndRenumbersOnYesSavingNothing) {
    newContract({.clientId = client, .number = QStringLiteral("1.24.99"), .filialId = branch});
    // No comes first because it leaves the tables and the counter as they were; the Yes round ends
    // with a stored contract.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        auto e = filled();
        e->setNumber(QStringLiteral("1.24.99"));
        const QString before = contractTables();
        const int counterBefore = counter();
        boxes.answers = {yes ? ui::ModalResult::Yes : ui::ModalResult::No};
        boxes.shown.clear();
        EXPECT_EQ(saveAsked(*e), ContractEditor::SaveResult::NotWritten);
        EXPECT_EQ(
            boxes.shown.back().text,
            QStringLiteral("Заданный номер договора уже существует.\nСгенерировать новый номер договора?"));
        // Holds for Yes too: agreeing changes the number in the editor and the branch's counter,
        // but stores no contract until the next save.
        EXPECT_EQ(contractTables(), before);
        if (!yes) {
            EXPECT_EQ(e->number(), QStringLiteral("1.24.99"));
            continue;
        }
        // One step for the new number and none for the refused save: a counter at 40 would stand
        // at 41 here.
        EXPECT_EQ(counter(), counterBefore + 1);
        EXPECT_NE(e->number(), QStringLiteral("1.24.99"));
        const QString renumbered = e->number();
        const int contractsBefore = contracts();
        ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
        EXPECT_EQ(contracts(), contractsBefore + 1);
        EXPECT_EQ(
            scalar(QStringLiteral("select CONTRACT_NUM as V from PENALTY_CONTRACTS where CONTRACT_ID = %1")
                       .arg(e->savedContractId()))
                .toText(),
            renumbered);
    }
}

TEST_F(ContractSaveFlowTest, YearlyNumberingReusesANumberInAnotherYear) {
    // The year's restart is this test's alone: the branch's counter goes back to where the suite's other
    // tests left it, whose numbers a restarted counter would give again.
    const int counterBefore = counter();
    // A missing date is read as an empty text, and the guard below turns the empty text back into
    // null, so the row is restored exactly in either case.
    const QString dayBefore =
        scalar(QStringLiteral("select coalesce(cast(ORDER_NUM_DATE as varchar(10)), '') as V from DIR_FILIAL "
                              "where ID = %1")
                   .arg(branch))
            .toText();
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("ResetContractNumOn_"), 1);
    // The guard runs however the test ends. It refers to the two saved values by reference, so
    // they have to be declared before it.
    const auto back = qScopeGuard([&] {
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("ResetContractNumOn_"), 0);
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = %1, ORDER_NUM_DATE = nullif('%2', '') "
                           "where ID = %3")
                .arg(counterBefore)
                .arg(dayBefore)
                .arg(branch));
    });
    // The same number in the same branch, but dated 2023; with yearly numbering on it must not
    // block the contract saved below.
    newContract({.clientId = client,
                 .date = DateTime::encode(2023, 6, 1),
                 .number = QStringLiteral("A-1"),
                 .filialId = branch});
    auto e = filled();
    e->setNumber(QStringLiteral("A-1"));
    EXPECT_EQ(e->save(), ContractEditor::SaveResult::Saved);
}

TEST_F(ContractSaveFlowTest, ANewContractIsStoredWholeInOneCommitAfterTheCounterAdvanced) {
    const cashtest::ScopedCalculationMethod method(CalculationMethod::Detail);
    newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"), true, 91);
    // Past every number the other tests of the branch stored.
    udb::execSql(QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = 500 where ID = %1").arg(branch));
    RecordingRegister fr;
    // The register's date equals the contract's, so the save has no differing date to ask about
    // and the receipt is printed.
    fr.date = kStart;
    auto e = filled(kStart, &fr);
    const QString proposed = e->number();
    const int counterBefore = counter();
    const int contractsBefore = contracts();
    bool checkedBeforeCommit = false;
    // Runs inside the save, between the writing of the contract and its commit. The counts are
    // read outside the save's transaction and so show what another user would see at that moment.
    e->beforeCommit = [&] {
        // Nothing of the contract is visible to others yet; the counter is, already advanced.
        EXPECT_EQ(contracts(), contractsBefore);
        EXPECT_EQ(counter(), counterBefore + 1);
        checkedBeforeCommit = true;
    };
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    // Without this flag a hook that was not called would pass unnoticed, as its checks would
    // simply not run.
    EXPECT_TRUE(checkedBeforeCommit);
    const int id = e->savedContractId();
    EXPECT_EQ(e->number(), proposed) << "the counter taken is the one proposed";
    // The loan is the sum of the two items, 500.00 + 300.00 = 800.00, stored as 80000; the rate of
    // 1500 is 15.00 %.
    EXPECT_EQ(count(QStringLiteral("PENALTY_DEPOSITS where CONTRACT_ID = %1 and DEPOSIT_SUM = 80000 and "
                                   "PENALTY_DAYS = 30 and DEPOSIT_PERC = 1500 and PENALTY_PERC = 100")
                        .arg(id)),
              1);
    EXPECT_EQ(count(QStringLiteral("SUBJECTS where ID_CONTRACT = %1").arg(id)), 2);
    EXPECT_EQ(storedServices(id, astCONTRACT), QStringLiteral("Оцінка:2500"));
    // At least one, not exactly one: the condition names the day and the order type but not the
    // contract, so other orders of that day are counted as well.
    EXPECT_GE(count(QStringLiteral("WARRANTES where W_TYPE = 1 and W_DATE = %1").arg(lit(kStart))), 1);
    // One receipt that lists the items' loans separately, under the number the editor had
    // proposed.
    EXPECT_EQ(fr.calls, QStringList{QStringLiteral("credit %1 50000+30000").arg(proposed)});
    EXPECT_EQ(e->save(), ContractEditor::SaveResult::Saved) << "a second Save stores nothing more";
    EXPECT_EQ(contracts(), contractsBefore + 1);
    // The first save of a new contract also keeps its term and store place as the user's defaults.
    // The fallback of 0 makes a missing entry fail the checks.
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    EXPECT_EQ(ini.readInt(QStringLiteral("PenaltyOrderEditForm"), QStringLiteral("defaultPenaltyDays"), 0),
              30);
    EXPECT_EQ(ini.readInt(QStringLiteral("PenaltyOrderEditForm"), QStringLiteral("defaultIdStorePlace"), 0),
              place);
}

// Two workstations with their dialogs open: the proposed number is taken afresh from the counter, and a
// typed number stored meanwhile on another connection refuses the save.
TEST_F(ContractSaveFlowTest, TwoWorkstationsNeverStoreOneNumber) {
    auto a = filled();
    auto b = filled();
    // Opening a dialog proposes a number without taking it, so both show the same one until a save
    // moves the counter.
    ASSERT_EQ(a->number(), b->number());
    ASSERT_EQ(b->save(), ContractEditor::SaveResult::Saved);
    ASSERT_EQ(a->save(), ContractEditor::SaveResult::Saved);
    EXPECT_NE(a->number(), b->number());
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = %1").arg(lit(a->number()))), 1);

    auto c = filled();
    c->setNumber(QStringLiteral("T-5"));
    // The other workstation commits its contract after this editor was filled and before it
    // writes, so the clash has to be found by the running save.
    c->beforeWrite = [&] {
        fb::Database second(testDb().path());
        second.open();
        auto t = udb::createTransaction(&second);
        t->start();
        newContract({.clientId = client, .number = QStringLiteral("T-5"), .filialId = branch}, t.get());
        t->commit();
    };
    const int contractsBefore = contracts();
    boxes.answers = {ui::ModalResult::No};
    EXPECT_EQ(saveAsked(*c), ContractEditor::SaveResult::NotWritten);
    EXPECT_EQ(boxes.shown.back().text,
              QStringLiteral("Заданный номер договора уже существует.\nСгенерировать новый номер договора?"));
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'T-5'")), 1);
    EXPECT_EQ(contracts(), contractsBefore + 1) << "only the other workstation's contract";
    // The refused contract must still count as new, so that a later save inserts it instead of
    // updating a row that does not exist.
    EXPECT_TRUE(c->contract()->isNew());
}

// Another workstation's save holds the typed number, not committed yet, when this one writes: the
// database's unique index refuses the contract, and the save leads into the question of a taken
// number instead of showing the database's text.
TEST_F(ContractSaveFlowTest, ANumberTheUniqueIndexRefusesIsATakenNumber) {
    auto c = filled();
    c->setNumber(QStringLiteral("T-20"));
    fb::Database second(testDb().path());
    // This transaction stays open across the whole save. Its row is not visible to other
    // connections before the commit, so looking the number up cannot find it and the index has to
    // refuse.
    second.open();
    auto t = udb::createTransaction(&second);
    t->start();
    c->beforeWrite = [&] {
        newContract(
            {.clientId = client, .date = kStart, .number = QStringLiteral("T-20"), .filialId = branch},
            t.get());
    };
    const QString before = contractTables();
    EXPECT_EQ(c->save(), ContractEditor::SaveResult::NumberTaken);
    // The hook still holds an insert of T-20 on a transaction that is about to end, so it is
    // emptied before the editor is used again.
    c->beforeWrite = [] {};
    t->commit();
    EXPECT_TRUE(c->contract()->isNew());
    EXPECT_EQ(c->number(), QStringLiteral("T-20"));
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'T-20'")), 1)
        << "the other workstation's alone";
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_TRUE(c->askRenumber());
    EXPECT_EQ(boxes.shown.back().text, numberTakenText());
    const QString renumbered = c->number();
    ASSERT_EQ(c->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = %1").arg(lit(renumbered))), 1);
    EXPECT_NE(contractTables(), before);
}

// A contract of no branch (an early release's, an import's before it stamps its branch) is numbered among
// the contracts of no branch: a number another of them holds is taken, a branch's contract's is free. A new
// number comes from the current branch's counter, as its cash orders' numbers do, and the contract stays of
// no branch.
TEST_F(ContractSaveFlowTest, AContractOfNoBranchIsNumberedAmongThoseOfNoBranch) {
    // The contract is first stored as an ordinary one of the branch; its branch is then cleared
    // directly in the table.
    const auto stored = [&](const QString& number, bool ofNoBranch) {
        auto e = filled();
        e->setNumber(number);
        EXPECT_EQ(e->save(), ContractEditor::SaveResult::Saved);
        const int id = e->savedContractId();
        if (ofNoBranch)
            udb::execSql(
                QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1")
                    .arg(id));
        return id;
    };
    stored(QStringLiteral("Н-1"), true);
    // This is the contract changed below: first to a number held by another contract of no branch,
    // then to one held by a contract of the branch.
    const int changed = stored(QStringLiteral("Н-2"), true);
    stored(QStringLiteral("Ф-1"), false);
    // Gives 1 if the changed contract carries the number and its branch is still null, so one
    // count checks both.
    const auto ofNoBranch = [&](const QString& number) {
        return count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1 and FILIAL_ID is null and "
                                    "CONTRACT_NUM = %2")
                         .arg(changed)
                         .arg(lit(number)));
    };

    auto e = editor();
    e->loadContract(changed, kStart);
    e->setNumber(QStringLiteral("Н-1"));
    EXPECT_EQ(e->save(), ContractEditor::SaveResult::NumberTaken);
    const int before = counter();
    boxes.answers = {ui::ModalResult::Yes};
    ASSERT_TRUE(e->askRenumber());
    EXPECT_EQ(counter(), before + 1);
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(ofNoBranch(e->number()), 1);

    // A fresh editor reads the contract again as the previous save left it, with its new number.
    e = editor();
    e->loadContract(changed, kStart);
    e->setNumber(QStringLiteral("Ф-1"));
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(ofNoBranch(QStringLiteral("Ф-1")), 1);
}

// Dialogs that run a step of their own while a box is up, as a second workstation working meanwhile.
struct BusyElsewhere : ui::ScriptedDialogs {
    std::function<void()> whileAsked;
    ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                            const QString& caption) override {
        // The step runs before the scripted answer is given, which places it while the question is
        // still open.
        if (whileAsked) whileAsked();
        return ScriptedDialogs::message(text, type, buttons, caption);
    }
};

// The number found taken at the write is asked about after the save ended: while the question is up a
// second workstation takes the next number and stores a contract without waiting on any lock.
TEST_F(ContractSaveFlowTest, TheNumberTakenQuestionComesAfterTheSaveEnded) {
    auto c = filled();
    c->setNumber(QStringLiteral("T-9"));
    const auto other = [&](const QString& number) {
        fb::Database second(testDb().path());
        second.open();
        auto t = udb::createTransaction(&second);
        // With nowait a row locked by the save raises an error at once instead of hanging the
        // test, which is what lets the check below detect a lock still held.
        t->setParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version")});
        t->start();
        // Updates the branch row that holds the counter, the row two workstations numbering
        // contracts would compete for.
        udb::execSql(QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = ORDER_NUM_AUTOINC + 1 where "
                                    "ID = %1")
                         .arg(branch),
                     t.get());
        newContract({.clientId = client, .number = number, .filialId = branch}, t.get());
        t->commit();
    };
    c->beforeWrite = [&] { other(QStringLiteral("T-9")); };
    BusyElsewhere busy;
    // From here the boxes go to busy and not to the suite's own dialogs, so the answers and the
    // shown texts are those of busy.
    ui::ScopedDialogs scope(&busy);
    bool asked = false;
    busy.whileAsked = [&] {
        asked = true;
        EXPECT_NO_THROW(other(QStringLiteral("T-10"))) << "no lock is held while the user answers";
    };
    const int counterBefore = counter();
    EXPECT_EQ(c->save(), ContractEditor::SaveResult::NumberTaken);
    EXPECT_FALSE(asked) << "nothing is asked inside the save";
    EXPECT_TRUE(c->contract()->isNew());
    EXPECT_EQ(c->number(), QStringLiteral("T-9"));
    busy.answers = {ui::ModalResult::Yes};
    EXPECT_TRUE(c->askRenumber());
    EXPECT_TRUE(asked);
    ASSERT_FALSE(busy.shown.empty());
    EXPECT_EQ(busy.shown.back().text, numberTakenText());
    // From 500 it would reach 504. This save had already taken a number when the clash appeared,
    // and that step is not given back; where the number was taken from the start, the refused save
    // spent none.
    EXPECT_EQ(counter(), counterBefore + 4) << "the save's, the other's two, and the new number's";
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'T-10'")), 1);
    const QString renumbered = c->number();
    ASSERT_EQ(c->save(), ContractEditor::SaveResult::Saved);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = %1").arg(lit(renumbered))), 1);
}

TEST_F(ContractSaveFlowTest, AnUnwritablePerUserFileIsToldAndTheContractStays) {
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(utl::SettingsFile::userIniFileName()));
    // The folder has to go again, or later tests could not write the user's settings file at that
    // path.
    const auto back = qScopeGuard([] { QDir(utl::SettingsFile::userIniFileName()).removeRecursively(); });
    auto e = filled();
    // The result is still Saved: the contract is already stored when writing the settings fails,
    // so the failure is told in a box and undoes nothing.
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_TRUE(boxes.shown.back().text.startsWith(QStringLiteral("Договор сохранён, но настройки")));
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(e->savedContractId())), 1);
}

TEST_F(ContractSaveFlowTest, AChangeOfAStoredContractWritesNoDefaultsAndAForcedOneDropsTheCheckpoints) {
    plantContractFaults();
    const int contract = storedLaptopContract(QStringLiteral("5.24.7"), 1);
    // The rest given here fills OP_REST_BASE, which makes the operation a checkpoint that the
    // query below counts.
    newOperation(contract, {.date = kStart.addDays(5), .sum = 1000, .rest = 5});
    const QString rests =
        QStringLiteral("PENALTY_OPERATIONS where DEPOSIT_ID = %1 and OP_REST_BASE is not null").arg(contract);
    // Builds a new editor for each attempt, with the forced change confirmed and the note altered,
    // so the second save owes nothing to the failed one.
    const auto forced = [&] {
        auto e = editor();
        e->loadContract(contract, kStart);
        boxes.answers = {ui::ModalResult::Yes};
        EXPECT_TRUE(e->confirmForcedEdit());
        e->setNote(QStringLiteral("змінено"));
        return e;
    };
    {
        // The planted fault makes the save fail while writing. The checkpoint has to survive,
        // which shows that dropping it and changing the contract are undone together.
        setFault(QStringLiteral("insert"));
        auto e = forced();
        const QString before = contractTables();
        EXPECT_FALSE(errorText([&] { e->save(); }).isEmpty());
        EXPECT_EQ(contractTables(), before);
        EXPECT_EQ(count(rests), 1) << "nothing is committed";
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'змінено'")), 0);
    }
    setFault(QString());
    auto e = forced();
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    // After the forced change the kept rest is gone: it was worked out from the contract as it
    // stood before.
    EXPECT_EQ(count(rests), 0);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'змінено'")), 1);
    // The defaults are written for a new contract, as the test of the whole save shows; changing a
    // stored one must not even create their section.
    EXPECT_FALSE(os::IniFile(utl::SettingsFile::userIniFileName())
                     .sectionExists(QStringLiteral("PenaltyOrderEditForm")));
}

TEST_F(ContractSaveFlowTest, ADifferingRegisterDateAnsweredNoSavesWithoutAReceipt) {
    RecordingRegister fr;
    // One day off the contract's date, so the save asks; No gives up the receipt and not the
    // contract.
    fr.date = kStart.addDays(1);
    auto e = filled(kStart, &fr);
    boxes.answers = {ui::ModalResult::No};
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    EXPECT_TRUE(fr.calls.isEmpty());
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(e->savedContractId())), 1);
}

// The loan issue of a new contract over a serial line.
TEST_F(ContractSaveFlowTest, ANewContractPrintsItsLoanIssueOnTheRegister) {
    newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("25"), true, 91);
    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    forms.payCash = 0;
    KassRegister::FiscalRegister::setDialogs(&forms);
    // The dialogs are set for the register class as a whole, so the pointer must be cleared before
    // forms is destroyed. The guard is declared after forms and therefore runs first.
    const auto back = qScopeGuard([] { KassRegister::FiscalRegister::setDialogs(nullptr); });
    KassRegister::FRMariya fr;
    frtest::openOnSimulator(fr, sim);
    const DateTime day = DateTime::encode(2026, 3, 15);  // the register's date
    auto e = filled(day, &fr);
    // Drops what opening the register logged, so the checks below see the save's own commands.
    sim.clearLog();
    ASSERT_EQ(e->save(), ContractEditor::SaveResult::Saved);
    const QString all = sim.log().join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("FINFДог.N ") + e->number())) << all.toStdString();
    // Sums go over the line in hundredths, padded to nine digits: 500.00 becomes 50000 and then
    // 000050000. The two items are sent as separate loan lines.
    EXPECT_TRUE(all.contains(QStringLiteral("BFISПОЗИКА      000050000"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("BFISПОЗИКА      000030000"))) << all.toStdString();
    // The service's price of 25 is 2500 in hundredths, sent as 000002500 on a line of its own
    // beside the loan.
    EXPECT_TRUE(all.contains(QStringLiteral("FISCДОД.ПОСЛУГИ 000002500"))) << all.toStdString();
}

}  // namespace
