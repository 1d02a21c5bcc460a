// The editable branch list on a transaction of its own, as the branch directory holds it: new rows, the
// current branch, the frozen import flag and the deletion rules, each checked in the database as another
// transaction sees it after the list's owner commits or rolls back.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "ContractRows.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestDatabase.h"
#include "u_filials.h"

using namespace contracttest;
using TolvLogic::FilialInfo;
using TolvLogic::FilialsDir;
using tolvtest::errorText;

namespace {

const QString kNotDeleted = QStringLiteral("Филиал не удален.");
const QString kHasContracts = QStringLiteral("Невозможно удалить филиал, у него есть договоры.");
// Shown alone when only history would go with the branch, and after a sentence with the counts
// when orders or registers would go too, so the longer expected questions are built from it.
const QString kHistoryQuestion = QStringLiteral(
    "В случае удаления филиала будет удалена \nвся история экспорта/импорта по этому филиалу. \n\nУдалить "
    "филиал?");
const QString kImportFrozen = QStringLiteral(
    "Нелья именить признак \"импорт разрешён\"\nтак как уже существуют договора этого филиала");

// The interface languages, as the translator's tables number them.
constexpr int kRussian = 1;
constexpr int kUkrainian = 2;

// A key absent from the language's table gives a null string, which compares unequal to any real
// text, so a missing translation fails the check that asked for it.
QString textIn(int language, const QString& key) {
    for (const auto& [k, text] : TolvLogic::filialsTexts(language))
        if (k == key) return text;
    return QString();
}

// A fresh database per test: the tests move the current branch, which every other reader sees.
class FilialsDirTest : public ::testing::Test {
protected:
    // With read_committed the list sees rows that the helpers commit after this transaction has
    // started, and rec_version lets it read the last committed version of a row another
    // transaction is changing. With nowait a lock conflict raises an error at once instead of
    // hanging the test. Work left uncommitted is rolled back by default.
    FilialsDirTest() {
        trn.setParams(
            {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
        trn.setDefaultAction(fb::TransactionAction::Rollback);
    }
    // A committed value, read in a transaction of its own.
    static int committed(const QString& sql) { return scalar(sql).toInt(); }
    static int currentFlags(int id) {
        return committed(QStringLiteral("select IS_CURENT as V from DIR_FILIAL where ID = %1").arg(id));
    }
    static int rowsOf(const char* table, int filial) {
        return committed(QStringLiteral("select count(*) as V from %1 where ID_FILIAL = %2")
                             .arg(QString::fromLatin1(table))
                             .arg(filial));
    }
    static int branchRows(int id) {
        return committed(QStringLiteral("select count(*) as V from DIR_FILIAL where ID = %1").arg(id));
    }
    // Adds a cash order by SQL, outside the list's transaction, so that the branch has something
    // for the second delete question to count.
    static void manualOrder(int filial) {
        udb::execSql(
            QStringLiteral("insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM) values "
                           "(gen_id(GEN_WARRANTES_ID, 1), %1, '7', '2009-03-05', 0, 1500)")
                .arg(filial));
    }
    // Type 0 is the day marker and gets the number -1; the other types are real registers and get
    // 4. The delete question counts only the latter.
    static void registerOf(int filial, int type) {
        udb::execSql(QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values "
                                    "(gen_id(GEN_REGISTERS_ID, 1), %1, %2, %3, '2009-03-05')")
                         .arg(filial)
                         .arg(type)
                         .arg(type == 0 ? -1 : 4));
    }
    // Writes a history header and one item under it. The key is drawn first because both inserts
    // need it, and the item's link column depends on the table: EXPORT_ID for EXPORT_HISTORY,
    // IMPORT_ID otherwise.
    static void history(const char* table, int filial) {
        const QString name = QString::fromLatin1(table);
        const int id = udb::genId(QStringLiteral("GEN_%1_ID").arg(name));
        udb::execSql(
            QStringLiteral("insert into %1 (ID, ID_FILIAL) values (%2, %3)").arg(name).arg(id).arg(filial));
        udb::execSql(
            QStringLiteral("insert into %1_ITEMS (%2_ID, ITEM, ITEM_TYPE, ID_ITEM) values (%3, '1.25', 0, 5)")
                .arg(name, name == QLatin1String("EXPORT_HISTORY") ? QStringLiteral("EXPORT")
                                                                   : QStringLiteral("IMPORT"))
                .arg(id));
    }
    // The list open on the branch's row.
    static void standOn(FilialsDir& dir, int id) {
        // Opens only a closed list, so a repeated call merely moves the cursor.
        if (!dir.getDataSet()->active()) dir.open();
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with the cursor on some other row.
        ASSERT_TRUE(dir.getDataSet()->locate(QStringLiteral("ID"), id));
    }
    static data::Field& field(FilialsDir& dir, const char* name) {
        return dir.getDataSet()->fieldByName(QString::fromLatin1(name));
    }

    // The order of these members matters. The transaction needs the database and is destroyed
    // before it, the scoped dialogs point at boxes, and office is read from the database that base
    // has set up.
    tolvtest::TestDatabase base;
    fb::Transaction trn{&base.db()};
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    const int office = FilialsDir::scGetCurentFilialId();
};

TEST_F(FilialsDirTest, NewRowTakesTheGeneratorsKeyAndTheDefaultsAndWritesNoGuid) {
    FilialsDir dir(&trn);
    dir.open();
    data::Dataset* ds = dir.getDataSet();
    // Asking for the generator's value also uses it up, so the appended row must get the very next
    // one: after 7 the row is 8. The key is therefore assigned at append, before anything is
    // saved.
    const int before = udb::genId(QStringLiteral("GEN_DIR_FILIAL_ID"));
    ds->append();
    const int id = field(dir, "ID").asInteger();
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(field(dir, "NUMBER").asInteger(), 1);
    for (const char* flag : {"IS_IMPORT", "IS_CURENT"}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(field(dir, flag).value(), core::Variant(0));
    }
    for (const char* counter : {"ORDER_NUM_AUTOINC", "WNT_RECEIPT_NUM_AUTOINC", "WNT_EXPENSE_NUM_AUTOINC",
                                "REG_RECEIPT_NUM_AUTOINC", "REG_EXPENSE_NUM_AUTOINC", "ACT_AUTOINC"}) {
        SCOPED_TRACE(counter);
        EXPECT_EQ(field(dir, counter).value(), core::Variant(1));
    }
    EXPECT_TRUE(field(dir, "GUID").isNull());
    field(dir, "NUMBER").setValue(5);
    field(dir, "NAME").setValue(QStringLiteral("Філія на Подолі"));
    // Typed in only to show that the list does not write this column: the stored GUID is still
    // null after the commit.
    field(dir, "GUID").setValue(QStringLiteral("{not the list's to write}"));
    // Saving takes three steps: post() accepts the row into the dataset, applyUpdates() writes it
    // within the list's transaction, and only the commit lets other transactions see it.
    ds->post();
    dir.getQuery()->applyUpdates();
    EXPECT_EQ(branchRows(id), 0);  // not committed yet
    trn.commit();
    const FilialInfo stored(id);
    EXPECT_EQ(stored.getNumberName(), QStringLiteral("5 - Філія на Подолі"));
    EXPECT_TRUE(stored.getField(FilialInfo::fGUID).isNull());
    EXPECT_EQ(stored.getField(FilialInfo::fREG_EXPENSE_NUM_AUTOINC).toInt(), 1);
    // Adding a branch must not move the current one.
    EXPECT_EQ(FilialsDir::scGetCurentFilialId(), office);
}

TEST_F(FilialsDirTest, TickingTheCurrentBranchClearsEveryOtherAndUntickingChangesNothing) {
    const int second = newBranch(2, QStringLiteral("Друга"), false);
    const int third = newBranch(3, QStringLiteral("Третя"), false);
    FilialsDir dir(&trn);
    dir.open();

    struct Case {
        const char* name;
        std::function<int(FilialsDir&)> row;  // puts the list on a row and answers its id
        QString typed;
        int current;  // after commit; 0: the one before
    };
    // The order counts, since every case starts from the current branch the one before it
    // committed. The unticking cases act on the branch that the first case made current, and it
    // has to stay current.
    const std::vector<Case> cases = {
        {"another branch",
         [&](FilialsDir& d) {
             standOn(d, second);
             return second;
         },
         QStringLiteral("1"), second},
        {"unticking the current one",
         [&](FilialsDir& d) {
             standOn(d, second);
             return second;
         },
         QStringLiteral("0"), second},
        {"an empty text is unticking",
         [&](FilialsDir& d) {
             standOn(d, second);
             return second;
         },
         QString(), second},
        {"a third branch, being edited",
         [&](FilialsDir& d) {
             standOn(d, third);
             d.getDataSet()->edit();
             field(d, "NAME").setValue(QStringLiteral("Третя, змінена"));
             return third;
         },
         QStringLiteral("1"), third},
        {"a new row, not saved yet",
         [&](FilialsDir& d) {
             d.getDataSet()->append();
             field(d, "NUMBER").setValue(9);
             field(d, "NAME").setValue(QStringLiteral("Нова"));
             return field(d, "ID").asInteger();
         },
         QStringLiteral("1"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = c.row(dir);
        // As the grid does: the row in edit, then the text of the tick.
        dir.getDataSet()->edit();
        field(dir, "IS_CURENT").setText(c.typed);
        // The list is reopened on the row, written and marked.
        EXPECT_EQ(field(dir, "ID").asInteger(), id);
        // Ticking saves the row and reopens the list, which ends the edit. Unticking does neither,
        // so the row is still in edit.
        EXPECT_EQ(dir.getDataSet()->state(),
                  c.typed == QStringLiteral("1") ? data::DatasetState::Browse : data::DatasetState::Edit);
        // Discards whatever is still in edit. The new branch and the changed name are found after
        // the commit all the same, which proves that the tick itself wrote them: neither post()
        // nor applyUpdates() is called here.
        dir.getDataSet()->cancel();
        trn.commit();
        // The id of a new row is known only once the generator has given it, so the case holds -1
        // and the id is filled in here.
        const int expected = c.current == -1 ? id : c.current;
        EXPECT_EQ(FilialsDir::scGetCurentFilialId(), expected);
        // Exactly one flag in the whole table: setting a new current branch has to clear the
        // previous one in the same transaction.
        EXPECT_EQ(committed(QStringLiteral("select count(*) as V from DIR_FILIAL where IS_CURENT = 1")), 1);
        if (c.current == -1) {
            EXPECT_EQ(FilialInfo(id).getNumberName(), QStringLiteral("9 - Нова"));
        }
        if (id == third) {
            EXPECT_EQ(FilialInfo(third).getNumberName(), QStringLiteral("3 - Третя, змінена"));
        }
        // The commit ended the transaction the list was reading in, so the next case starts on a
        // list opened anew.
        dir.open();
    }
    // Text that is not a number is refused with the field's name in the message, and the current
    // branch stays as it was.
    EXPECT_EQ(errorText([&] { field(dir, "IS_CURENT").setText(QStringLiteral("так")); }),
              QStringLiteral("'так' is not a valid value for field 'IS_CURENT'"));
    // The office lost its flag in the first case, and nothing since has given it back.
    EXPECT_EQ(currentFlags(office), 0);
}

TEST_F(FilialsDirTest, TheImportFlagFreezesAtTheBranchsFirstContract) {
    const int free = newBranch(2, QStringLiteral("Без договорів"), false);
    const int bound = newBranch(3, QStringLiteral("З договором"), false);
    const int boundImported = newBranch(4, QStringLiteral("Імпортована з договором"), true);
    // One contract is enough to freeze the flag, whether the branch is imported or not.
    newContract({.clientId = newClient(QStringLiteral("Клієнт")), .filialId = bound});
    newContract({.clientId = newClient(QStringLiteral("Клієнт 2")), .filialId = boundImported});
    FilialsDir dir(&trn);
    dir.open();

    struct Case {
        const char* name;
        int id;  // 0: a new row
        QString typed;
        QString error;
        int shown;  // the flag the row shows afterwards
    };
    // The freeze stops a change, not typing as such: 0 over a stored 0 passes even with a
    // contract. Empty text counts as 0, so on the imported branch it is a change from 1 and is
    // refused. The two accepted cases for the free branch follow each other, 1 and then back to 0,
    // which is why the last case finds 0.
    const Case cases[] = {
        {"new row", 0, QStringLiteral("1"), QStringLiteral("<no error>"), 1},
        {"branch without contracts", free, QStringLiteral("1"), QStringLiteral("<no error>"), 1},
        {"branch without contracts, back", free, QStringLiteral("0"), QStringLiteral("<no error>"), 0},
        {"branch with a contract", bound, QStringLiteral("1"), kImportFrozen, 0},
        {"branch with a contract, the same value", bound, QStringLiteral("0"), QStringLiteral("<no error>"),
         0},
        {"imported branch with a contract", boundImported, QString(), kImportFrozen, 1},
        {"not a number", free, QStringLiteral("x"),
         QStringLiteral("'x' is not a valid value for field 'IS_IMPORT'"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Dataset* ds = dir.getDataSet();
        if (c.id) {
            standOn(dir, c.id);
            // Each case starts from the stored flag, as after a move to the row.
            ds->first();
            standOn(dir, c.id);
            ds->edit();
        } else {
            ds->append();
        }
        EXPECT_EQ(errorText([&] { field(dir, "IS_IMPORT").setText(c.typed); }), c.error);
        // A refused text leaves the previous value in the field, so the user sees the flag that
        // still holds.
        EXPECT_EQ(field(dir, "IS_IMPORT").asInteger(), c.shown);
        EXPECT_NE(ds->state(), data::DatasetState::Browse);  // a refusal leaves the row in edit
        // Only accepted changes to the free branch are posted. The new row and the other edits are
        // cancelled, so the update after the loop has nothing else to write, and the free branch
        // ends at 0 again.
        if (c.id == free && c.error == QStringLiteral("<no error>")) {
            ds->post();
        } else {
            ds->cancel();
        }
    }
    dir.getQuery()->applyUpdates();
    trn.commit();
    EXPECT_FALSE(FilialsDir::scIsFilialImported(free));
    EXPECT_FALSE(FilialsDir::scIsFilialImported(bound));
    EXPECT_TRUE(FilialsDir::scIsFilialImported(boundImported));
}

TEST_F(FilialsDirTest, TheImportFilterListsOwnImportedOrAllBranches) {
    const int imported = newBranch(2, QStringLiteral("Імпортована"), true);
    const int own = newBranch(3, QStringLiteral("Своя"), false);
    struct Case {
        int filter;
        std::vector<int> ids;
    };
    // 0 lists all branches, 1 those not imported, 2 only the imported ones. The vectors are
    // compared as they stand, so the order of the menu is checked as well.
    const Case cases[] = {{0, {office, imported, own}}, {1, {office, own}}, {2, {imported}}};
    FilialsDir dir(&trn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The filter is set while the list is closed and shows in the rows of the next open, hence
        // the close() at the end of each round.
        dir.setImportFilter(c.filter);
        dir.open();
        std::vector<int> ids;
        for (const auto& entry : dir.fillMenu()) ids.push_back(entry.id);
        EXPECT_EQ(ids, c.ids);
        dir.close();
    }
}

TEST_F(FilialsDirTest, DeletingAsksTwiceAndRefusesABranchWithContracts) {
    const int withContract = newBranch(2, QStringLiteral("З договором"), false);
    newContract({.clientId = newClient(QStringLiteral("Клієнт")), .filialId = withContract});
    const int plain = newBranch(3, QStringLiteral("Порожня"), false);
    // Gives the deletable branch one history row, so the last case can show that history goes with
    // the branch and the earlier ones that a refusal keeps it.
    history("EXPORT_HISTORY", plain);

    struct Case {
        const char* name;
        int id;
        std::deque<ui::ModalResult> answers;
        QString error;
        QStringList questions;
        bool deleted;
    };
    const QString first = QStringLiteral("Удалить выбранный филиал?");
    // The cases share the branch named plain, so the one that deletes it must come last. The
    // contract check sits between the two questions: a branch with contracts is refused after the
    // first Yes and never reaches the question about history.
    const Case cases[] = {
        {"No at the first question", plain, {ui::ModalResult::No}, kNotDeleted, {first}, false},
        {"a branch with contracts", withContract, {ui::ModalResult::Yes}, kHasContracts, {first}, false},
        {"No at the second question",
         plain,
         {ui::ModalResult::Yes, ui::ModalResult::No},
         kNotDeleted,
         {first, kHistoryQuestion},
         false},
        {"Yes at both",
         plain,
         {ui::ModalResult::Yes, ui::ModalResult::Yes},
         QStringLiteral("<no error>"),
         {first, kHistoryQuestion},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilialsDir dir(&trn);
        standOn(dir, c.id);
        boxes.shown.clear();
        boxes.answers = c.answers;
        // A declined question also surfaces as an error, since that is what stops the dataset from
        // removing the row.
        EXPECT_EQ(errorText([&] { dir.getDataSet()->remove(); }), c.error);
        EXPECT_EQ(boxes.texts(), c.questions);
        for (const auto& shown : boxes.shown) EXPECT_EQ(shown.type, ui::MsgType::Warning);
        EXPECT_EQ(dir.getDataSet()->locate(QStringLiteral("ID"), c.id), !c.deleted);
        // Run after refusals too: with no deletion recorded, applying and committing must leave
        // the branch in the table.
        dir.getQuery()->applyUpdates();
        trn.commit();
        EXPECT_EQ(branchRows(c.id), c.deleted ? 0 : 1);
        // Counts the history of plain in every case, including the one about the other branch,
        // where it must still be 1.
        EXPECT_EQ(rowsOf("EXPORT_HISTORY", plain), c.deleted ? 0 : 1);
    }
    EXPECT_EQ(branchRows(withContract), 1);
}

TEST_F(FilialsDirTest, TheSecondQuestionNamesTheCashOrdersAndRegistersThatGoWithTheBranch) {
    struct Case {
        const char* name;
        int orders;
        std::vector<int> registerTypes;
        QString question;
    };
    // The sentence with the counts appears as soon as there is an order or a real register, and
    // then names both, even a zero. Markers are left out: types 0, 1 and 2 make two registers, and
    // a marker alone leaves the plain history question.
    const Case cases[] = {
        {"nothing but history", 0, {}, kHistoryQuestion},
        {"only a day marker", 0, {0}, kHistoryQuestion},
        {"one order",
         1,
         {},
         "Вместе с филиалом будут удалены его кассовые ордера (1) и ведомости (0).\n\n" + kHistoryQuestion},
        {"two orders and two registers besides the marker",
         2,
         {0, 1, 2},
         "Вместе с филиалом будут удалены его кассовые ордера (2) и ведомости (2).\n\n" + kHistoryQuestion},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = newBranch(++number, QStringLiteral("Філія"), false);
        for (int i = 0; i < c.orders; ++i) manualOrder(id);
        for (int type : c.registerTypes) registerOf(id, type);
        FilialsDir dir(&trn);
        standOn(dir, id);
        boxes.shown.clear();
        // Yes brings up the second question and No then declines it, so its text can be read
        // without deleting anything.
        boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::No};
        EXPECT_EQ(errorText([&] { dir.getDataSet()->remove(); }), kNotDeleted);
        ASSERT_EQ(boxes.texts().size(), 2);
        EXPECT_EQ(boxes.texts()[1], c.question);
        trn.rollback();
    }
    // The Ukrainian text, with the counts filled in.
    const QString key = QStringLiteral("u_filials.FilialsDir.BeforeDelete.msg2");
    // The translator is one shared instance, so the Ukrainian text would reach later tests as
    // well. The Russian one is put back as soon as the question has been asked, before the result
    // is checked.
    KVLibTranslator::instance().set(key, textIn(kUkrainian, key));
    const int id = newBranch(++number, QStringLiteral("Філія"), false);
    manualOrder(id);
    FilialsDir dir(&trn);
    standOn(dir, id);
    boxes.shown.clear();
    boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::No};
    errorText([&] { dir.getDataSet()->remove(); });
    KVLibTranslator::instance().set(key, textIn(kRussian, key));
    // value(1) gives an empty string if the second question was never asked, so the check fails
    // instead of reading past the end. Only the start is compared, because the history question
    // follows the counts.
    EXPECT_TRUE(boxes.texts().value(1).startsWith(
        QStringLiteral("Разом із філією будуть вилучені її касові ордери (1) та відомості (0).\n\n")));
}

TEST_F(FilialsDirTest, ABoundPlainGridLeavesTheDeleteQuestionsToTheList) {
    struct Grid : grid::GridView {
        explicit Grid(grid::GridKind kind) : GridView(kind) { setDataSource(&source); }
        QString gridName() const override { return QStringLiteral("g"); }
        QString formName() const override { return QString(); }
        grid::DataSource source;
    };
    // The list asks its own questions before a delete, so binding a plain grid switches the grid's
    // confirmation off; otherwise the user would be asked once more. Binding the other kind leaves
    // the setting alone.
    const struct {
        const char* name;
        grid::GridKind kind;
        bool confirmDelete;
    } cases[] = {
        {"a plain grid", grid::GridKind::Plain, false},
        {"a grid with sort markers keeps its own setting", grid::GridKind::Eh, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilialsDir dir(&trn);
        Grid grid(c.kind);
        // The setting has to be on before the bind, or finding it off afterwards would prove
        // nothing.
        ASSERT_TRUE(grid.confirmDelete());
        if (c.kind == grid::GridKind::Plain) {
            dir.bindGrid(&grid);
        } else {
            dir.bindGridEh(&grid);
        }
        EXPECT_EQ(grid.confirmDelete(), c.confirmDelete);
        // The base's hooks come first.
        EXPECT_TRUE(grid.onTitleClick);
        EXPECT_EQ(grid.dataSet(), dir.getDataSet());
    }
}

TEST_F(FilialsDirTest, TheTextsComeInBothLanguages) {
    // Equal sizes catch a text added to one language only; the pairs below then check the wording
    // of chosen keys.
    ASSERT_EQ(TolvLogic::filialsTexts(kRussian).size(), TolvLogic::filialsTexts(kUkrainian).size());
    const std::pair<const char*, const char*> expected[] = {
        {"u_filials.FilialInfo.IS_IMPORT_ENABLED_SetText.Exception",
         "Неможна змінити ознаку \"імпорт дозволено\",\n тому що вже існують договори цієї філії"},
        {"u_filials.FilialsDir.BeforeDelete.Exception2", "Неможливо вилучити філію, вона має договори"},
        {"u_filials.FilialsDir.BeforeDelete.msg",
         "У випадку видалення філії буде вилучена \nвся історія експорту/імпорту за цією філією. "
         "\n\nВилучити філію?"},
        {"u_filials.FilialsDir.BeforeDelete.Exception3", "Філію не вилучено."},
    };
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(textIn(kUkrainian, QString::fromLatin1(key)), QString::fromUtf8(text));
    }
}

}  // namespace
