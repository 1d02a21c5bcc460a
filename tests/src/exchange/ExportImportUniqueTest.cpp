// The step after each section of an import, on a fresh office database per test: a re-imported
// document replaces its earlier copy and keeps the office's references, the branch is stamped, orders
// and act items are linked to the branch's rows, and each document is reported.

#include <gtest/gtest.h>

#include <memory>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_UnitOfWork.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/src/exchange/ImportFixture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/OwnSettingsFile.h"

namespace ExportImport {
// Failure messages show a status as its key and text.
inline void PrintTo(const FilialedEIManager::DocumentStatus& s, std::ostream* out) {
    *out << '{' << s.key << ", " << s.status.toStdString() << '}';
}
}  // namespace ExportImport

namespace {

using namespace ExportImport;
using namespace exchangetest;
using Statuses = FilialedEIManager::DocumentStatuses;

// One contract of branch number 3 as its export writes it, parents first.
const QStringList kContractLines = {
    QStringLiteral("insert into PENALTY_CONTRACTS ( CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,CONTRACT_STATE,"
                   "ID_NATIVE ) values ( '01.02.2010','123','3-15','0','123' )"),
    QStringLiteral("insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '123','100000' )"),
    QStringLiteral("insert into PENALTY_OPERATIONS ( DEPOSIT_ID,ID_NATIVE,OP_DATE,OP_ID,OP_SUM ) values ( "
                   "'123','900','15.02.2010','900','50000' )"),
    QStringLiteral(
        "insert into SUBJECTS ( ID,ID_CONTRACT,ID_NATIVE,NAME ) values ( '70','123','70','Каблучка' )"),
    QStringLiteral("insert into ADD_SERVICES ( DATA,ID,ID_NATIVE,ID_OBJ,ID_SERVICE,NAME,PRICE ) values ( "
                   "'01.02.2010','40','40','123','8','Оцінка','1000' )"),
    QStringLiteral("insert into ADD_SERVICES ( DATA,ID,ID_NATIVE,ID_OBJ,ID_SERVICE,NAME,PRICE ) values ( "
                   "'15.02.2010','41','41','900','4','Погашення','500' )"),
    QStringLiteral("insert into CONTRACT_IMPORT ( CLIENT_NAME,CONTRACT_ID ) values ( 'Мар''яненко','123' )"),
};

// An act of the branch with one item of that contract and its commission.
const QStringList kActLines = {
    QStringLiteral("insert into ACT ( ACT_DATE,ID,ID_NATIVE,ID_SUBJTYPE,IS_BLOCKED,NUM ) values ( "
                   "'20.03.2010','60','60','1','0','А-7' )"),
    QStringLiteral("insert into ACT_SUBJ ( DEB_SUM,ID,ID_ACT,ID_CONTRACT,ID_SUBJ_CONTR ) values ( "
                   "'100','61','60','123','70' )"),
    QStringLiteral(
        "insert into COMMISSION_HEADER ( CODE,ID,ID_DOC,TABLE_DOC ) values ( 'GOLD','65','60','ACT' )"),
    QStringLiteral("insert into COMMISSION ( ID,ID_HEADER,NAME ) values ( '66','65','Голова' )"),
};

// A register of the branch with an order of the contract's operation and an order of no contract.
const QStringList kRegisterLines = {
    QStringLiteral("insert into REGISTERS ( ID,ID_NATIVE,R_DATE,R_NUMBER,R_SUBJ_TYPE,R_TYPE ) values ( "
                   "'30','30','15.02.2010','4','1','0' )"),
    QStringLiteral("insert into WARRANTES ( ID,ID_CONTRACT,ID_NATIVE,ID_OPERATION,ID_REGISTER,NUMBER,W_SUM,"
                   "W_TYPE ) values ( '31','123','31','900','30','12','50000','0' )"),
    QStringLiteral("insert into WARRANTES ( ID,ID_CONTRACT,ID_NATIVE,ID_OPERATION,ID_REGISTER,NUMBER,W_SUM,"
                   "W_TYPE ) values ( '32',NULL,'32',NULL,'30','13','100','1' )"),
};

// The parts of one import, all bound to the transaction given to the constructor, so a new
// transaction needs a new set. One Correspondentor serves both contracts and acts, which are
// handed its address: the object has to stay where it was built while they use it.
struct Parts {
    explicit Parts(fb::Transaction* t)
        : contracts(t), cashBook(t), registers(t), acts(t), rates(t), corresp(t) {
        // The exported lines name no branch. The tests see the one set here as 5 in FILIAL_ID and
        // ID_FILIAL of the imported rows.
        setBranch({&contracts, &cashBook, &registers, &acts, &rates, &corresp});
        contracts.setCorrespondentor(&corresp);
        acts.setCorrespondentor(&corresp);
    }
    ExportImportContracts contracts;
    ExportImportCashBook cashBook;
    ExportImportRegisters registers;
    ExportImportActs acts;
    ExportImportExchange rates;
    Correspondentor corresp;
};

// Runs sections against the parts of the current transaction. A test may import at once, but after
// a commit it has to call begin() before the next section.
class ExportImportUniqueTest : public ImportFixture<Parts> {
protected:
    ExportImportUniqueTest() : ImportFixture("Погашення", "") {}

    // One section: its lines, then the step after it; the keys of the documents kept.
    static Statuses section(FilialedEIManager& part, const QStringList& lines,
                            std::vector<int>* keptKeys = nullptr) {
        // One key list runs through all lines of the section and then into afterSection, so the
        // step after the section sees every document the lines brought in.
        std::vector<int> keys;
        // The order of the lines matters: parents come before the rows that refer to them by the
        // branch's ids.
        for (const QString& line : lines) part.importFromStrings(line, keys);
        Statuses statuses = part.afterSection(keys);
        // Copied after afterSection, so the caller gets the list as both calls left it. For an act
        // the user declined it is empty, though a status is still returned. The assignment
        // replaces earlier content, so a caller may reuse its vector.
        if (keptKeys) *keptKeys = keys;
        return statuses;
    }
    // The contract imported and committed once, as the office has it before the re-import.
    void importContractOnce() {
        // Uses the transaction already open and ends by committing it, so the caller has to
        // begin() again before another section. A failed ASSERT leaves just this helper, before
        // the commit.
        const Statuses statuses = section(parts_->contracts, kContractLines);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].status, QStringLiteral("Добавлен"));
        commit();
    }
};

// Follows the ids through two imports of the same lines: contract 123 becomes 5001 and then 5002,
// operation 900 becomes 7001 and then 7002. Rows the office attached to the first pair have to end
// up on the second, while branch 6, which holds the same native ids, stays as it was.
TEST_F(ExportImportUniqueTest, AReImportedContractReplacesItsEarlierCopyAndKeepsTheOfficesReferences) {
    // Another branch's contract and item with the same native ids.
    exec(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID, "
                       "ID_NATIVE) values (20, '2010-01-01', '3-15', 6, 123)"));
    // Native id 70 is also that of the item in kContractLines, so a lookup by native id alone,
    // without the branch, would find two items.
    exec(QStringLiteral(
        "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ID_NATIVE) values (23, 20, 'Ланцюжок', 70)"));
    // Contract 20 shares the native id and the number 3-15 but belongs to branch 6, so it does not
    // count as an earlier copy and the status is "added".
    EXPECT_EQ(section(parts_->contracts, kContractLines), (Statuses{{5001, QStringLiteral("Добавлен")}}));
    commit();
    EXPECT_EQ(rows(QStringLiteral("select FILIAL_ID from PENALTY_CONTRACTS where CONTRACT_ID = 5001")),
              QStringLiteral("5"));
    // The office's work on the first copy: an order and an act item.
    exec(QStringLiteral(
        "insert into WARRANTES (ID, ID_CONTRACT, ID_OPERATION, ID_FILIAL) values (88, 5001, 7001, 5)"));
    exec(QStringLiteral("insert into ACT (ID, NUM) values (1, 'А-1')"));
    // The act item points to contract 5001 but to item 23, which is an item of contract 20. The
    // re-import therefore has to move the contract reference and leave the item reference alone.
    exec(QStringLiteral(
        "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (12, 1, 5001, 23)"));

    begin();
    EXPECT_EQ(section(parts_->contracts, kContractLines), (Statuses{{5002, QStringLiteral("Обновлен")}}));
    commit();
    // No table may keep a row of the first copy. ADD_SERVICES is checked for two owners because
    // ID_OBJ holds a contract id for one service (123, now 5001) and an operation id for the other
    // (900, now 7001).
    for (const char* sql : {"select count(*) from PENALTY_CONTRACTS where CONTRACT_ID = 5001",
                            "select count(*) from PENALTY_DEPOSITS where CONTRACT_ID = 5001",
                            "select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = 5001",
                            "select count(*) from SUBJECTS where ID_CONTRACT = 5001",
                            "select count(*) from ADD_SERVICES where ID_OBJ in (5001, 7001)",
                            "select count(*) from CONTRACT_IMPORT where CONTRACT_ID = 5001"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(rows(QString::fromUtf8(sql)), QStringLiteral("0"));
    }
    EXPECT_EQ(rows(QStringLiteral("select CONTRACT_ID, FILIAL_ID from PENALTY_CONTRACTS order by 1")),
              QStringLiteral("20,6;5002,5"));
    // Both services came back under the new ids: one on contract 5002, one on operation 7002.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from ADD_SERVICES where ID_OBJ in (5002, 7002)")),
              QStringLiteral("2"));
    // The order was written by the office, not by the import, so it is kept and redirected: 5001
    // to 5002 and 7001 to 7002.
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT, ID_OPERATION from WARRANTES where ID = 88")),
              QStringLiteral("5002,7002"));
    // The item of the other branch is never taken for this branch's item.
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT, ID_SUBJ_CONTR from ACT_SUBJ where ID = 12")),
              QStringLiteral("5002,23"));
    // The branch's item got a new id, 2, with its new contract; item 23 still belongs to contract
    // 20.
    EXPECT_EQ(rows(QStringLiteral("select ID, ID_CONTRACT from SUBJECTS order by ID")),
              QStringLiteral("2,5002;23,20"));
}

// Covers three kinds of order: 31 names a contract and an operation, 32 sits in a register but has
// neither, and 33 comes through the cash book with no register at all. Only the first may gain
// links to a contract, and all three get the branch.
TEST_F(ExportImportUniqueTest, RegisterOrdersFollowTheBranchsContractAndCashBookOrdersStayFree) {
    importContractOnce();
    begin();
    std::vector<int> registers;
    EXPECT_EQ(section(parts_->registers, kRegisterLines, &registers).at(0).status,
              QStringLiteral("Добавлена"));
    // Imported in the same transaction as the register, so a register step that reached beyond its
    // own orders would show up on order 33.
    const Statuses cashBook =
        section(parts_->cashBook, {QStringLiteral("insert into WARRANTES ( ID,ID_NATIVE,NUMBER,W_SUM,W_TYPE "
                                                  ") values ( '33','33','14','700','1' )")});
    commit();
    // Has to stop the test on failure, since registers[0] is read below.
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("select ID_FILIAL from REGISTERS")), QStringLiteral("5"));
    // Sorted by the native id because the rows' own ids are assigned on import. The single arg()
    // fills both places of %1 with the new register's id.
    EXPECT_EQ(rows(QStringLiteral("select ID_NATIVE, ID_REGISTER, ID_CONTRACT, ID_OPERATION, ID_FILIAL from "
                                  "WARRANTES order by ID_NATIVE")),
              QStringLiteral("31,%1,5001,7001,5;32,%1,NULL,NULL,5;33,NULL,NULL,NULL,5").arg(registers[0]));
    ASSERT_EQ(cashBook.size(), 1u);
    EXPECT_EQ(cashBook[0].status, QStringLiteral("Добавлен"));

    // The register again: one register of the day with its orders once, linked again.
    begin();
    // The vector now holds the key of the second copy, which the checks below compare with.
    EXPECT_EQ(section(parts_->registers, kRegisterLines, &registers).at(0).status,
              QStringLiteral("Обновлена"));
    commit();
    // A leftover first register would add a second id to this result, so equality also proves
    // there is just one.
    EXPECT_EQ(rows(QStringLiteral("select ID from REGISTERS")), QString::number(registers.at(0)));
    // Orders 31 and 32 appear once each, so those of the replaced register are gone. Order 33 is
    // still there: replacing a register does not touch the cash book's orders.
    EXPECT_EQ(rows(QStringLiteral("select ID_NATIVE, ID_REGISTER, ID_CONTRACT, ID_OPERATION from WARRANTES "
                                  "order by ID_NATIVE")),
              QStringLiteral("31,%1,5001,7001;32,%1,NULL,NULL;33,NULL,NULL,NULL").arg(registers[0]));
}

// The branch's item id of an act item equals an office item that an office act holds: an item stands in
// one act at most, and the imported item is linked to the branch's item all the same.
TEST_F(ExportImportUniqueTest, AnImportedActsItemNeverMeetsAnOfficeItemOfTheSameId) {
    const tolvtest::OwnSettingsFile settings("[LANG_MASTER]\ninterfeyce_lang=1\n");
    exec(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
                       "values (30, '2010-01-01', '1-1', 1)"));
    // Here 70 is the row's own id and ID_NATIVE stays null. In kActLines the same 70 is the
    // branch's item id, so writing it untranslated would point the imported act item at this row,
    // which act 2 already holds.
    exec(QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (70, 30, 'Годинник')"));
    exec(QStringLiteral("insert into ACT (ID, NUM) values (2, 'О-1')"));
    exec(QStringLiteral(
        "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (13, 2, 30, 70)"));
    importContractOnce();
    begin();
    EXPECT_EQ(section(parts_->acts, kActLines).at(0).status, QStringLiteral("Добавлен"));
    commit();
    // The search by native id finds just the branch's item, because the office's item 70 has no
    // native id.
    const QString item = rows(QStringLiteral("select ID from SUBJECTS where ID_NATIVE = 70"));
    // The office's act item is unchanged, and the imported one carries the translated contract and
    // item.
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT, ID_SUBJ_CONTR from ACT_SUBJ order by ID_CONTRACT")),
              QStringLiteral("30,70;5001,%1").arg(item));
}

// Each pass builds the same start: a contract, an act imported once and, in the last case, a
// parcel around it. Then the question is asked, the act is imported again, and the result is
// compared with the answer.
TEST_F(ExportImportUniqueTest, AnActImportedAgainIsReplacedOnlyWhenTheUserAgrees) {
    const tolvtest::OwnSettingsFile settings("[LANG_MASTER]\ninterfeyce_lang=1\n");
    // The %1 takes the parcel warning, or nothing when the act is in no parcel.
    const QString question = QStringLiteral(
        "Акт №А-7 (тип предметов залога - Изделия из драгметаллов) был импортирован ранее.\n%1При повторном "
        "импорте акта могут быть потеряны внесенные в акт изменения.\nИмпортировать акт и заменить им "
        "старый?");
    const QString parcelLines = QStringLiteral(
        "В данный момент акт включен в посылку в ГосСокровищницу.\nПри повторном импорте акта посылка, в "
        "которую он добавлен будет расформирована.\n");
    struct Case {
        const char* name;
        bool inParcel;
        ui::ModalResult answer;
    };
    for (const Case& c : {Case{"yes", false, ui::ModalResult::Yes}, Case{"no", false, ui::ModalResult::No},
                          Case{"yes, in a parcel", true, ui::ModalResult::Yes}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous pass left. Act items and contract items are not deleted by
        // name, yet the checks below expect a single row of each, so they have to go with their
        // act and contract. Commission headers refer to their document through ID_DOC and
        // TABLE_DOC and are deleted separately.
        exec(QStringLiteral("delete from ACT"));
        exec(QStringLiteral("delete from COMMISSION_HEADER"));
        exec(QStringLiteral("delete from PENALTY_CONTRACTS"));
        // The previous pass ended with a commit, so the contract import needs a transaction of its
        // own here.
        begin();
        importContractOnce();
        begin();
        std::vector<int> first;
        EXPECT_EQ(section(parts_->acts, kActLines, &first).at(0).status, QStringLiteral("Добавлен"));
        commit();
        ASSERT_EQ(first.size(), 1u);
        // The contract gets a new key on each pass, so it is read back instead of being written as
        // a constant.
        const int contract = rows(QStringLiteral("select max(CONTRACT_ID) from PENALTY_CONTRACTS")).toInt();
        // The contract is not imported again within a pass, so this pair has to hold for the first
        // act and for its replacement alike.
        const QString linked =
            QStringLiteral("%1,%2").arg(contract).arg(rows(QStringLiteral("select ID from SUBJECTS")));
        EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT, ID_SUBJ_CONTR from ACT_SUBJ")), linked);
        EXPECT_EQ(rows(QStringLiteral("select ID_FILIAL from COMMISSION_HEADER")), QStringLiteral("5"));
        if (c.inParcel) {
            // The parcel takes the act's own id for convenience: with act 1 the parcel is 1, the
            // act's ID_PARCEL is 1, and so is the copy row in PARSEL_SUBJ_GOLD.
            exec(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-1')").arg(first[0]));
            exec(QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %1").arg(first[0]));
            exec(QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_PARCEL, ID_ACT) values (%1, %1, %1)")
                     .arg(first[0]));
        }

        ui::ScriptedDialogs dialogs;
        // One answer is scripted for one expected question. The dialogs object is declared before
        // the scope that uses its address, so it outlives that scope.
        dialogs.answers = {c.answer};
        const ui::ScopedDialogs scope(&dialogs);
        // The writing transaction is opened before the question. askReplacements and section then
        // work on the same parts_->acts, with no begin() between them, and the section acts on the
        // answer already given.
        begin();
        // The question is asked on a transaction that only reads; the section then writes the answer.
        ufb::inOwnTransaction(&db_.db(), udb::TransactionKind::ReadOnly, [&](fb::Transaction* reading) {
            parts_->acts.askReplacements(kActLines, reading);
        });
        EXPECT_EQ(dialogs.texts(), QStringList{question.arg(c.inParcel ? parcelLines : QString())});
        std::vector<int> second;
        const Statuses statuses = section(parts_->acts, kActLines, &second);
        commit();
        EXPECT_EQ(dialogs.texts(), QStringList{question.arg(c.inParcel ? parcelLines : QString())})
            << "nothing more is asked while the section is written";
        const bool yes = c.answer == ui::ModalResult::Yes;
        // A replacement is a new row with the next id, a refusal keeps the old row: if the first
        // import gave act 1, "yes" leaves act 2 and "no" leaves act 1.
        const int kept = yes ? first[0] + 1 : first[0];
        EXPECT_EQ(statuses,
                  (Statuses{{kept, yes ? QStringLiteral("Обновлен") : QStringLiteral("Не изменен")}}));
        // A declined act is still reported, under its old key, but is not among the keys kept.
        EXPECT_EQ(second, yes ? std::vector<int>{kept} : std::vector<int>{});
        // One act with its item, commission and branch; nothing of the other copy.
        EXPECT_EQ(rows(QStringLiteral("select ID, ID_FILIAL from ACT")), QStringLiteral("%1,5").arg(kept));
        EXPECT_EQ(rows(QStringLiteral("select ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR from ACT_SUBJ")),
                  QStringLiteral("%1,%2").arg(kept).arg(linked));
        // The join counts commission members per header. A header left from the other copy, or a
        // member written twice, would change the row "kept,5,1".
        EXPECT_EQ(rows(QStringLiteral("select H.ID_DOC, H.ID_FILIAL, count(*) from COMMISSION_HEADER H join "
                                      "COMMISSION M on M.ID_HEADER = H.ID group by 1, 2")),
                  QStringLiteral("%1,5,1").arg(kept));
        // The parcel's copies of the replaced act's items go with them.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PARSEL_SUBJ_GOLD")), QStringLiteral("0"));
    }
}

// Only a rate of the same branch and the same day is replaced. Row 1 has the day but belongs to
// branch 6, row 2 belongs to branch 5 but is a day earlier, and both have to survive.
TEST_F(ExportImportUniqueTest, ARateReplacesTheBranchsRateOfTheSameDay) {
    exec(QStringLiteral(
        "insert into DIR_EXCHANGE (ID, ID_FILIAL, DATA, USD_EXCHANGE) values (1, 6, '2010-03-01', 800)"));
    exec(QStringLiteral(
        "insert into DIR_EXCHANGE (ID, ID_FILIAL, DATA, USD_EXCHANGE) values (2, 5, '2010-02-28', 790)"));
    // Moves the generator past the rows inserted by hand, so the imported rates get the known ids
    // 11 and 12.
    exec(QStringLiteral("set generator GEN_DIR_EXCHANGE_ID to 10"));
    // Only the rate value differs between the two imports. The exported id 7 is not kept, as the
    // results show.
    const QString rate =
        QStringLiteral("insert into DIR_EXCHANGE ( DATA,ID,USD_EXCHANGE ) values ( '01.03.2010','7','%1' )");
    begin();
    EXPECT_EQ(section(parts_->rates, {rate.arg(795)}), (Statuses{{11, QStringLiteral("Добавлен")}}));
    commit();
    begin();
    EXPECT_EQ(section(parts_->rates, {rate.arg(796)}), (Statuses{{12, QStringLiteral("Обновлен")}}));
    commit();
    // Row 11 with 795 is gone and 12 with 796 stands in its place.
    EXPECT_EQ(rows(QStringLiteral("select ID, ID_FILIAL, DATA, USD_EXCHANGE from DIR_EXCHANGE order by ID")),
              QStringLiteral("1,6,01.03.2010,800;2,5,28.02.2010,790;12,5,01.03.2010,796"));
}

// Firebird refuses an "in" list of more than 1,500 values: the check must split its lists.
TEST_F(ExportImportUniqueTest, ASectionOfTwoThousandContractsIsReplacedWhole) {
    QStringList lines;
    // With 2,000 keys a check needs at least two lists under the limit of 1,500. Each contract
    // brings a deposit, so the removal of child rows is tested at the same size.
    for (int i = 1; i <= 2000; ++i) {
        lines << QStringLiteral(
                     "insert into PENALTY_CONTRACTS ( CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,ID_NATIVE ) "
                     "values ( '01.02.2010','%1','3-%1','%1' )")
                     .arg(i)
              << QStringLiteral(
                     "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '%1','100' )")
                     .arg(i);
    }
    // The same lines run twice: the first pass finds no earlier copy, the second has to replace
    // all 2,000.
    for (const char* expected : {"Добавлен", "Обновлен"}) {
        SCOPED_TRACE(expected);
        begin();
        const Statuses statuses = section(parts_->contracts, lines);
        commit();
        // Has to stop the test on failure, because statuses.front() is read below.
        ASSERT_EQ(statuses.size(), 2000u);
        EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                                [&](const auto& s) { return s.status == QString::fromUtf8(expected); }),
                  2000);
        // Equal row and distinct counts mean no native id occurs twice. The smallest id being the
        // first key of this pass means no older contract is left. count(FILIAL_ID) skips nulls, so
        // 2000 shows that each contract has its branch.
        EXPECT_EQ(rows(QStringLiteral("select count(*) as ROWS_, count(distinct ID_NATIVE) as NATIVES, "
                                      "min(CONTRACT_ID), count(FILIAL_ID) as STAMPED "
                                      "from PENALTY_CONTRACTS")),
                  QStringLiteral("2000,2000,%1,2000").arg(statuses.front().key));
        // Deposits left from the first pass would raise this above 2000.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PENALTY_DEPOSITS")), QStringLiteral("2000"));
    }
}

// Makes the replacement fail at the deletion of the old contract, then shows that after a rollback
// the old copy and the office's order linked to it read the same as before.
TEST_F(ExportImportUniqueTest, AFailureInTheCheckLeavesTheOfficeRowsAsBefore) {
    importContractOnce();
    exec(QStringLiteral(
        "insert into WARRANTES (ID, ID_CONTRACT, ID_OPERATION, ID_FILIAL) values (88, 5001, 7001, 5)"));
    // The trigger body contains semicolons, so the script changes the terminator around it. Its
    // own commit puts the trigger in force before the next import begins.
    fb::runScript(db_.db(),
                  QStringLiteral("create exception E_NO_DELETE 'no delete';\n"
                                 "set term ^ ;\n"
                                 "create trigger T_NO_DELETE for PENALTY_CONTRACTS before delete as\n"
                                 "begin\n"
                                 "  exception E_NO_DELETE;\n"
                                 "end^\n"
                                 "set term ; ^\n"
                                 "commit;\n"));
    // Joins the contract's tables and the office's order into one string, so a single comparison
    // covers ids and links alike.
    const auto office = [] {
        return rows(QStringLiteral("select CONTRACT_ID, FILIAL_ID from PENALTY_CONTRACTS")) + u'|' +
               rows(QStringLiteral("select OP_ID, DEPOSIT_ID from PENALTY_OPERATIONS")) + u'|' +
               rows(QStringLiteral("select ID, ID_OBJ from ADD_SERVICES order by ID")) + u'|' +
               rows(QStringLiteral("select ID, ID_CONTRACT from SUBJECTS")) + u'|' +
               rows(QStringLiteral("select CONTRACT_ID from CONTRACT_IMPORT")) + u'|' +
               rows(QStringLiteral("select ID, ID_CONTRACT, ID_OPERATION from WARRANTES"));
    };
    const QString before = office();
    begin();
    // The text of the trigger's exception is checked, so a failure for some other reason, before
    // the deletion is reached, does not pass the test.
    EXPECT_TRUE(tolvtest::errorText([&] {
                    section(parts_->contracts, kContractLines);
                }).contains(QStringLiteral("no delete")));
    // The failed section leaves the transaction to its caller. This rollback is what drops
    // whatever the section had written before the error.
    transaction_->rollback();
    EXPECT_EQ(office(), before);
}

}  // namespace
