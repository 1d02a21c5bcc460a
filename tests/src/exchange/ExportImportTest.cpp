// The exchange engine on a fresh office database per test: a branch's lines become office rows with the
// office's keys, re-linked children and translated directory ids, and a re-imported row takes over the
// references of its earlier copy.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/src/exchange/ImportFixture.h"
#include "tests/support/ErrorText.h"

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using core::Variant;
using namespace ExportImport;
using namespace exchangetest;
using tolvtest::errorText;

// The text stops right after the last colon, so a test that appends it compares with startsWith
// and leaves whatever follows in the message unchecked.
QString trailer(const char* function) {
    return QStringLiteral("\n\nFunc: %1()\nLine: u_ExportImport:").arg(QLatin1String(function));
}

// The lines of one contract of branch number 3 as its export writes them, parents first.
const QString kContract = QStringLiteral(
    "insert into PENALTY_CONTRACTS ( CONTRACT_CLOSE,CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,CONTRACT_STATE,"
    "ID_NATIVE,NOTE ) values ( NULL,'01.02.2010','123','3-15','0','123','рядок 1\\r\\nрядок 2' )");
// The deposit has no key of its own in the line; it hangs on the contract through CONTRACT_ID 123.
const QString kDeposit = QStringLiteral(
    "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_PERC,DEPOSIT_SUM ) values ( '123','20','100000' )");
// DEPOSIT_ID holds the contract's id 123, not an id of a deposit, and is expected to become the
// contract's new key. OP_ID 900 is what the closing service refers to.
const QString kOperation = QStringLiteral(
    "insert into PENALTY_OPERATIONS ( DEPOSIT_ID,ID_NATIVE,OP_DATE,OP_ID,OP_INFO,OP_SUM ) values ( "
    "'123','900','15.02.2010','900','Погашення','50000' )");
// A valuation charged to the contract (branch service 8) and the closing service (branch service 4),
// which its writer hangs on the closing operation.
const QString kContractService = QStringLiteral(
    "insert into ADD_SERVICES ( DATA,ID,ID_NATIVE,ID_OBJ,ID_SERVICE,NAME,PRICE ) values ( "
    "'01.02.2010','40','40','123','8','Оцінка','1000' )");
// ID_OBJ is 900, the operation's OP_ID, where the valuation above has the contract's 123. The same
// column thus points to two tables, and the service decides which one.
const QString kCloseService = QStringLiteral(
    "insert into ADD_SERVICES ( DATA,ID,ID_NATIVE,ID_OBJ,ID_SERVICE,NAME,PRICE ) values ( "
    "'15.02.2010','41','41','900','4','Закриття','500' )");
// The doubled quote is the SQL escape for one quote and must be single again once stored.
const QString kContractImport = QStringLiteral(
    "insert into CONTRACT_IMPORT ( AGENT_NAME,CLIENT_NAME,CONTRACT_ID ) values ( 'Касир','Мар''яненко','123' "
    ")");

// ID and ID_NATIVE are both 60 here; after the import ID is a key of the office, while ID_NATIVE
// is meant to keep the branch's number.
const QString kAct = QStringLiteral(
    "insert into ACT ( ACT_DATE,ID,ID_NATIVE,ID_SUBJTYPE,IS_BLOCKED,NUM ) values ( "
    "'20.03.2010','60','60','1','1','А-7' )");
// An item of the act: the branch's item ids 70, 71 ... for items 61, 62 ..., one act row an item.
QString actItem(int id) {
    // For id 61 the item id is 61 and ID_SUBJ_CONTR is 70. Contract 123 need not have been
    // imported before: the tests of the acts part take these lines without it.
    return QStringLiteral(
               "insert into ACT_SUBJ ( DEB_SUM,ID,ID_ACT,ID_CONTRACT,ID_SUBJ_CONTR ) values ( "
               "'100','%1','60','123','%2' )")
        .arg(id)
        .arg(id + 9);
}
// The probe goes into the line as it is, so the caller brings the quotes: "'3'" for an id, "NULL"
// for none. The id must be that of an item already imported, because the gold row shares its
// item's key.
QString goldItem(int id, const QString& probe) {
    return QStringLiteral(
               "insert into ACT_SUBJ_GOLD ( ID,ID_PROBE,PROBE_NAME,WEIGHT ) values ( '%1',%2,'585','2.5' )")
        .arg(QString::number(id), probe);
}

// The three managers of one import share a transaction and a branch. Each keeps its own tables,
// and the two that store contracts and acts ask the third for the office's directory ids.
struct Parts {
    explicit Parts(fb::Transaction* t) : contracts(t), acts(t), corresp(t) {
        setBranch({&contracts, &acts, &corresp});
        // The lines carry directory ids of the branch, so both parts need the correspondence
        // before their first line: service 8 has to be stored as 6 and gold tariff 3 as 7.
        contracts.setCorrespondentor(&corresp);
        acts.setCorrespondentor(&corresp);
    }
    ExportImportContracts contracts;
    ExportImportActs acts;
    Correspondentor corresp;
};

// The office also maps the branch's gold tariff 3 to its own 7.
class ExportImportTest : public ImportFixture<Parts> {
protected:
    // The pair is entered for branch id 5, the id under which the tests here look up this branch.
    // A pair entered for another id would not be found.
    ExportImportTest()
        : ImportFixture("Закриття",
                        "insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                        "values (5, 'GOLD_TARIF', 3, 7);\n") {}

    // Returns the first field of the first row. An empty result gives a null Variant instead of an
    // error.
    static Variant scalar(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->open();
        return q->eof() ? Variant::null() : q->field(0)->value();
    }

    // Imports the lines in the given order and returns the new keys of this call alone, as the
    // list starts empty. The old-to-new key pairs live in parts_, so a contract may be brought in
    // by one call and its children by the next, until begin() starts another import.
    std::vector<int> importContract(const QStringList& lines) {
        std::vector<int> keys;
        for (const QString& line : lines) parts_->contracts.importFromStrings(line, keys);
        return keys;
    }
};

// Follows one contract through all its tables. The branch's 123 becomes 5001 and its operation 900
// becomes 7001, and each child must show the new key of its parent.
TEST_F(ExportImportTest, AContractBecomesOfficeRowsWithNewKeysAndServicesOnTheirObjects) {
    const std::vector<int> keys =
        importContract({kContract, kDeposit, kOperation, kContractService, kCloseService, kContractImport});
    commit();
    // Six lines give one key: the contract's row reports its key, while the deposit, operation,
    // services and import row do not.
    EXPECT_EQ(keys, std::vector<int>{5001});
    // ID_NATIVE keeps the branch's 123, which a later import needs to find this copy. The escaped
    // \r\n of the line is stored as a real line break. FILIAL_ID is still NULL, since importing
    // the lines does not set it.
    EXPECT_EQ(rows(QStringLiteral("select CONTRACT_ID, ID_NATIVE, CONTRACT_NUM, NOTE, CLIENT_ID, FILIAL_ID "
                                  "from PENALTY_CONTRACTS where ID_NATIVE = 123")),
              QStringLiteral("5001,123,3-15,рядок 1\r\nрядок 2,NULL,NULL"));
    EXPECT_EQ(rows(QStringLiteral(
                  "select CONTRACT_ID, DEPOSIT_SUM from PENALTY_DEPOSITS where CONTRACT_ID > 5000")),
              QStringLiteral("5001,100000"));
    // DEPOSIT_ID came as 123 and is 5001 now, the same key as the contract's.
    EXPECT_EQ(rows(QStringLiteral(
                  "select OP_ID, DEPOSIT_ID, ID_NATIVE from PENALTY_OPERATIONS where OP_ID > 7000")),
              QStringLiteral("7001,5001,900"));
    // The first service goes from 8 to 6 and from object 123 to contract 5001; the second goes
    // from 4 to 2 and from object 900 to operation 7001.
    EXPECT_EQ(rows(QStringLiteral("select ID, ID_SERVICE, ID_OBJ, ID_NATIVE from ADD_SERVICES where ID > 300 "
                                  "order by ID")),
              QStringLiteral("301,6,5001,40;302,2,7001,41"));
    EXPECT_EQ(rows(QStringLiteral("select CONTRACT_ID, CLIENT_NAME from CONTRACT_IMPORT")),
              QStringLiteral("5001,Мар'яненко"));
}

// The writer of services hangs a service of the contract's closing (event 4) on the closing operation.
TEST_F(ExportImportTest, TheClosingServiceHangsOnTheClosingOperation) {
    // The office's service 3 has event 4, and the pair below sends the branch's service 5 to it.
    // The choice of the parent table must therefore follow the event of the office's service.
    exec(QStringLiteral(
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (3, 'Закриття договору', 4)"));
    exec(
        QStringLiteral("insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                       "values (5, 'DIR_ADD_SERVICES', 5, 3)"));
    // The service and its pair are entered before the import begins, because the service line is
    // translated at the moment it is read.
    begin();
    // The replacement looks for 4 within its quotes, so it changes ID_SERVICE and leaves '41' and
    // '500' alone. The line then goes from service 5 to 3 and from object 900 to 7001.
    importContract({kContract, kDeposit, kOperation,
                    QString(kCloseService).replace(QStringLiteral("'4'"), QStringLiteral("'5'"))});
    commit();
    EXPECT_EQ(rows(QStringLiteral("select ID_SERVICE, ID_OBJ from ADD_SERVICES")), QStringLiteral("3,7001"));
}

// Two items of one act cover both forms of ID_PROBE: the branch's 3 becomes the office's 7, and
// NULL stays NULL without being looked up as an unmatched row.
TEST_F(ExportImportTest, AGoldItemTakesTheOfficeAssay) {
    std::vector<int> keys;
    // Parents come first: the act, then an item, then the gold row that takes over the item's new
    // key.
    for (const QString& line : {kAct, actItem(61), goldItem(61, QStringLiteral("'3'")), actItem(62),
                                goldItem(62, QStringLiteral("NULL"))})
        parts_->acts.importFromStrings(line, keys);
    commit();
    // Five lines leave one key, the act's. This is an ASSERT because keys[0] is read below.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("select G.ID_PROBE from ACT_SUBJ_GOLD G join ACT_SUBJ S on S.ID = G.ID "
                                  "where S.ID_ACT = %1 order by G.ID")
                       .arg(keys[0])),
              QStringLiteral("7;NULL"));
    // The flag is taken from the line, so an act that was blocked in the branch arrives blocked.
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = %1").arg(keys[0])).toInt(), 1);
}

// Each import stops at the faulty line with the message of its fault, having stored nothing of it.
TEST_F(ExportImportTest, FaultyLinesStopTheImport) {
    // Common middle part of the messages about an old key that has no new one yet.
    const QString notFound =
        QStringLiteral("' для определения нового не найден в ассоциативном массиве соответствия");
    // The error is the beginning of the expected message, up to the end of the trailer where there
    // is one.
    struct Case {
        const char* name;
        std::vector<QString> lines;  // the last one fails
        QString error;
    };
    // Each case spoils one thing and keeps the rest valid, so that the intended check answers. The
    // extra column CLIENT_ID gets a value '17' too, or the line would fail on the number of values
    // first. The deposit with a fourth value for its three columns shows that other check.
    const Case cases[] = {
        {"a closing service before its operation",
         {kContract, kCloseService},
         QStringLiteral(
             "Установлено неправильное соответствие в справочнике доп.услуг.\nУбедитесь, что совпадают "
             "типы событий доп.услуг.")},
        {"an operation before its contract",
         {kOperation},
         QStringLiteral("Переданный старый ключ 'PENALTY_CONTRACTS123") + notFound +
             trailer("ExportImportManager::scGetNewKey")},
        {"the contract twice",
         {kContract, kContract},
         QStringLiteral("Переданный старый ключ 'PENALTY_CONTRACTS123' уже определен в ассоциативном массиве "
                        "соответствия") +
             trailer("ExportImportManager::scAddO2NKeyPair")},
        {"a column the contract does not exchange",
         {QString(kContract)
              .replace(QStringLiteral("NOTE )"), QStringLiteral("NOTE,CLIENT_ID )"))
              .replace(QStringLiteral("2' )"), QStringLiteral("2','17' )"))},
         QStringLiteral("Недопустимое поле в записи файла экспорта: PENALTY_CONTRACTS.CLIENT_ID") +
             trailer("ExportImportManager::importFromStrings")},
        {"more values than columns",
         {QString(kDeposit).replace(QStringLiteral("'100000' )"), QStringLiteral("'100000','1' )"))},
         QStringLiteral("Не совпадает число полей и число значений полей в записи в файле экспорта")},
        {"a service of an unmatched branch row",
         {kContract, QString(kContractService).replace(QStringLiteral("'8'"), QStringLiteral("'9'"))},
         QStringLiteral(
             "Не установлено соответствие записи справочника филиала: Справочник: доп.услуг, ID 9") +
             trailer("Correspondentor::getOfficeId")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases start with contract 123, and a pair left from an earlier case would make
        // it "already defined". Each case therefore needs the fresh key pairs that begin() brings.
        begin();
        const int services = scalar(QStringLiteral("select count(*) from ADD_SERVICES")).toInt();
        // Imports all lines but the last, outside errorText, so a failure in one of them is not
        // taken for the expected one. A case with a single line skips the loop.
        for (size_t i = 0; i + 1 < c.lines.size(); ++i) importContract({c.lines[i]});
        const QString error = errorText([&] { importContract({c.lines.back()}); });
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        transaction_->rollback();
        // Counted again after the rollback: a service row that outlived its case would show here
        // and would also disturb the cases that follow.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ADD_SERVICES")).toInt(), services);
    }
}

// An unmatched row stops the line whether the row is missing, not matched yet or cleared, and names
// the branch's row by the name its directory line brought.
TEST_F(ExportImportTest, UnmatchedDirectoryRowsAreRefused) {
    // Branch row 4 is recorded but has no office row yet. The directory line imported below gives
    // it the name 583.
    exec(
        QStringLiteral("insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                       "values (5, 'GOLD_TARIF', 4, NULL)"));
    // An office id of 0 counts as unmatched, just like NULL. No directory line is imported for
    // this row, so its message has no name.
    exec(
        QStringLiteral("insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                       "values (5, 'GOLD_TARIF', 5, 0)"));
    // The same branch row matched for another branch says nothing for this one.
    exec(
        QStringLiteral("insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                       "values (6, 'GOLD_TARIF', 6, 7)"));
    begin();
    std::vector<int> keys;
    // Row 4 is already in DIR_CORRESP, so what this line adds is the name that the refusal puts
    // after the id.
    parts_->corresp.importFromStrings(
        QStringLiteral("insert into GOLD_TARIF ( ID,ID_ME_TYPE,PROB_NAME ) values ( '4','1','583' )"), keys);
    // The act is imported once and serves all three probes, because a refused gold line does not
    // end the import.
    parts_->acts.importFromStrings(kAct, keys);
    struct Case {
        int probe;
        const char* name;
    };
    // The name holds the leading space and the quotes of the message, so the rows without a name
    // end right after the id.
    for (const Case& c : {Case{4, " \"583\""}, Case{5, ""}, Case{6, ""}}) {
        SCOPED_TRACE(c.probe);
        // Each probe gets an item of its own, 64, 65 and 66. The item has to be there first, or
        // the gold line would fail on its parent's key and not on the directory row.
        parts_->acts.importFromStrings(actItem(60 + c.probe), keys);
        // Cuts the message at its first line break, which leaves out the trailer with the function
        // name.
        EXPECT_EQ(errorText([&] {
                      parts_->acts.importFromStrings(
                          goldItem(60 + c.probe, QStringLiteral("'%1'").arg(c.probe)), keys);
                  }).section(u'\n', 0, 0),
                  QStringLiteral("Не установлено соответствие записи справочника филиала: Справочник: пробы "
                                 "драгметаллов, ID %1%2")
                      .arg(c.probe)
                      .arg(QLatin1String(c.name)));
    }
}

// A table the part has not registered is reported in a message box and ends the import with
// ImportStopped, unlike the faulty lines above, whose text travels in the exception.
TEST_F(ExportImportTest, ALineOfAnUnknownTableShowsTheBoxAndStops) {
    // The scripted dialogs record the box instead of showing it. They are declared before the
    // scope that installs them, so they are destroyed after it.
    ui::ScriptedDialogs dialogs;
    ui::ScopedDialogs scope(&dialogs);
    std::vector<int> keys;
    EXPECT_THROW(parts_->contracts.importFromStrings(
                     QStringLiteral("insert into CLIENTS ( CLIENT_ID,NAME ) values ( '1','Х' )"), keys),
                 ImportStopped);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                   "ExportImportManager::importFromStrings - не найдена информация о таблице "
                                   "CLIENTS")});
    // Stops here if no box was recorded, since the next line reads the first one.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Error);
}

// The lines exactly as the export writes them (every column of the registration) are taken.
TEST_F(ExportImportTest, LinesWithTheWholeColumnSetAreTaken) {
    // The list type is spelled out because the two addresses have different pointer types and need
    // the common base.
    for (FilialedEIManager* part :
         std::initializer_list<FilialedEIManager*>{&parts_->contracts, &parts_->acts}) {
        const QString table = part->getMainTable();
        const auto& info = part->getTables().at(table);
        ufb::TDBRecord record(table, nullptr);
        // The nulls go in first and cover every column of the registration; the calls after the
        // loop then fill a few of them. In the reverse order the nulls would wipe out the key.
        for (const QString& column : info.lineColumns()) record.SetField(column, Variant::null());
        // The name of the key column comes from the registration, so the same code serves both
        // tables.
        record.SetField(info.keyField, 123);
        record.SetField(QStringLiteral("ID_NATIVE"), 123);
        // The date and the state column are named differently in ACT and in PENALTY_CONTRACTS,
        // hence the choice by table name here and below.
        record.SetField(
            table == QStringLiteral("ACT") ? QStringLiteral("ACT_DATE") : QStringLiteral("CONTRACT_DATE"),
            QStringLiteral("01.02.2010"));
        record.SetField(
            table == QStringLiteral("ACT") ? QStringLiteral("IS_BLOCKED") : QStringLiteral("CONTRACT_STATE"),
            1);
        std::vector<int> keys;
        // buildInsertSql gives the line in the form the import parses. "<no error>" is what
        // errorText returns when nothing was thrown.
        EXPECT_EQ(errorText([&] { part->importFromStrings(record.buildInsertSql(), keys); }),
                  QStringLiteral("<no error>"))
            << table.toStdString();
        EXPECT_EQ(keys.size(), 1u);
    }
}

// After the office has worked with the first import, the same lines again move the office's references
// from the earlier copies to the new ones, in the order the registrations list them.
TEST_F(ExportImportTest, AReImportMovesTheReferencesOfTheEarlierCopy) {
    // The triggers log each moved reference with a rising number, which makes the order of the
    // updates visible. WARRANTES has two references, so its trigger compares old and new values to
    // tell which one moved; "is distinct from" also works when one side is NULL. The terminator is
    // switched to ^ because the trigger bodies contain semicolons.
    fb::runScript(
        db_.db(),
        QStringLiteral("create generator G_REFRESH;\n"
                       "create table T_REFRESH (N integer, WHAT varchar(40));\n"
                       "commit;\n"
                       "set term ^ ;\n"
                       "create trigger T_REFRESH_W for WARRANTES after update as begin\n"
                       "  if (new.ID_CONTRACT is distinct from old.ID_CONTRACT) then insert into T_REFRESH "
                       "values (gen_id(G_REFRESH, 1), 'WARRANTES.ID_CONTRACT');\n"
                       "  if (new.ID_OPERATION is distinct from old.ID_OPERATION) then insert into T_REFRESH "
                       "values (gen_id(G_REFRESH, 1), 'WARRANTES.ID_OPERATION');\n"
                       "end^\n"
                       "create trigger T_REFRESH_A for ACT_SUBJ after update as begin\n"
                       "  insert into T_REFRESH values (gen_id(G_REFRESH, 1), 'ACT_SUBJ');\n"
                       "end^\n"
                       "create trigger T_REFRESH_P for PARSEL_SUBJ_GOLD after update as begin\n"
                       "  insert into T_REFRESH values (gen_id(G_REFRESH, 1), 'PARSEL_SUBJ_GOLD');\n"
                       "end^\n"
                       "set term ; ^\n"
                       "commit;\n"));
    const QStringList lines = {kContract,        kDeposit,      kOperation,
                               kContractService, kCloseService, kContractImport};
    // First import: contract 5001 and operation 7001. With no earlier copy there is nothing to
    // move, so the log must stay empty.
    importContract(lines);
    commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_REFRESH")).toInt(), 0);
    // What the office's import does after the section, and the office's own work on the contract.
    exec(QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = 5 where CONTRACT_ID = 5001"));
    // The office's own row 88 points to both imported rows, the contract and the operation, and so
    // has to be changed twice by the next import.
    exec(QStringLiteral(
        "insert into WARRANTES (ID, ID_CONTRACT, ID_OPERATION, ID_FILIAL) values (88, 5001, 7001, 5)"));
    exec(QStringLiteral("insert into ACT (ID, NUM) values (1, 'А-1')"));
    // These two rows refer to the contract alone; with row 88 they make four references to move.
    exec(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (12, 1, 5001)"));
    exec(QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_CONTRACT) values (13, 5001)"));

    // A new import has to begin here: with the old key pairs still known, contract 123 would be
    // refused as already defined.
    begin();
    // The same lines give a second copy with key 5002 and do not overwrite 5001.
    EXPECT_EQ(importContract(lines), std::vector<int>{5002});
    commit();
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT, ID_OPERATION from WARRANTES where ID = 88")),
              QStringLiteral("5002,7002"));
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT from ACT_SUBJ where ID = 12")), QStringLiteral("5002"));
    EXPECT_EQ(rows(QStringLiteral("select ID_CONTRACT from PARSEL_SUBJ_GOLD where ID = 13")),
              QStringLiteral("5002"));
    // The contract line moves its three references first, and the operation line, which comes
    // later, moves the fourth. A change in the order of the registrations or of the lines shows
    // here.
    EXPECT_EQ(rows(QStringLiteral("select WHAT from T_REFRESH order by N")),
              QStringLiteral("WARRANTES.ID_CONTRACT;ACT_SUBJ;PARSEL_SUBJ_GOLD;WARRANTES.ID_OPERATION"));
    // The earlier copy itself stays until the import's check after the section.
    EXPECT_EQ(
        rows(QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where ID_NATIVE = 123 order by 1")),
        QStringLiteral("5001;5002"));
}

// Of two earlier copies of an item the later one is the previous copy; an item of another branch with
// the same native id is never taken for one.
TEST_F(ExportImportTest, ThePreviousItemIsTheLatestCopyOfTheSameBranch) {
    // Contract 10 belongs to branch 5, the branch being imported, and contract 20 below to branch
    // 6. Both have the native id 123, so the branch alone tells them apart.
    exec(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID, ID_NATIVE) "
                       "values (10, '2010-01-01', 5, 123)"));
    exec(
        QStringLiteral("insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_DATE, FILIAL_ID, ID_NATIVE) "
                       "values (20, '2010-01-01', 6, 123)"));
    // Subjects 21 and 22 are two copies under contract 10, and 23 lies under the other branch's
    // contract. All three have the native id 70 that the imported line brings.
    for (const auto& [id, contract] : {std::pair{21, 10}, std::pair{22, 10}, std::pair{23, 20}})
        exec(QStringLiteral(
                 "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ID_NATIVE) values (%1, %2, 'Каблучка', 70)")
                 .arg(id)
                 .arg(contract));
    exec(QStringLiteral("insert into ACT (ID, NUM) values (1, 'А-1')"));
    // Each subject gets an act item with the same number, so the result shows directly which
    // reference was moved.
    for (int subject : {21, 22, 23})
        exec(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_SUBJ_CONTR) values (%1, 1, %1)")
                 .arg(subject));
    // The next subject key is then 401, clear of the rows entered by hand.
    exec(QStringLiteral("set generator GEN_SUBJECTS_ID to 400"));
    begin();
    importContract(
        {kContract, QStringLiteral("insert into SUBJECTS ( ID,ID_CONTRACT,ID_NATIVE,NAME ) values ( "
                                   "'70','123','70','Каблучка' )")});
    commit();
    // Item 22 moves to 401, as subject 22 is the later copy. Item 21 stays with the older copy and
    // item 23 with the other branch.
    EXPECT_EQ(rows(QStringLiteral("select ID, ID_SUBJ_CONTR from ACT_SUBJ order by ID")),
              QStringLiteral("21,21;22,401;23,23"));
}

TEST_F(ExportImportTest, RegistrationsAndTheBranchAreChecked) {
    // A bare manager has no tables registered, which the first check below depends on.
    ExportImportManager manager(transaction_.get());
    const std::vector<ExportImportManager::RefreshInfo> refreshes = {
        {QStringLiteral("WARRANTES"), QStringLiteral("ID_CONTRACT")}};
    // A parent must be registered before its child; here SUBJECTS names PENALTY_CONTRACTS, which
    // the manager does not know yet.
    EXPECT_TRUE(
        errorText([&] {
            manager.addTableInfo(QStringLiteral("SUBJECTS"), QStringLiteral("ID"), QString(),
                                 QStringLiteral("ID_CONTRACT"), QStringLiteral("PENALTY_CONTRACTS"),
                                 QString());
        })
            .startsWith(QStringLiteral("Не найдена информация о родительской таблице \nРодительская таблица: "
                                       "PENALTY_CONTRACTS\nДочерняя таблица:SUBJECTS") +
                        trailer("ExportImportManager::addTableInfo")));
    // References to refresh are refused when a field they depend on is left empty. The two spaces
    // after the first word belong to the expected text.
    EXPECT_TRUE(errorText([&] {
                    manager.addTableInfo(QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("CONTRACT_ID"),
                                         QStringLiteral("GEN_CONTRACTS_ID"), QString(), QString(), QString(),
                                         QString(), QString(), &refreshes);
                })
                    .startsWith(QStringLiteral("Поле  должно быть задано при использовании refreshes") +
                                trailer("ExportImportManager::addTableInfo")));
    // The refused call has still registered the table, as at() would throw otherwise, but without
    // any references to refresh.
    EXPECT_TRUE(manager.getTables().at(QStringLiteral("PENALTY_CONTRACTS")).refreshes.empty());

    // This part was never given a branch, and asking for its id is an error, not a default value.
    ExportImportContracts fresh(transaction_.get());
    EXPECT_TRUE(errorText([&] { fresh.idFilial(); })
                    .startsWith(QStringLiteral("Не задано id филиала в новой БД") +
                                trailer("FilialedEIManager::idFilial")));
    // The numbers are written out for the three other parts, so renumbering the types fails here.
    EXPECT_EQ(fresh.getMgrType(), FilialedEIManager::mtCONTRACT);
    EXPECT_EQ(ExportImportActs(transaction_.get()).getMgrType(), 3);
    EXPECT_EQ(Correspondentor(transaction_.get()).getMgrType(), 4);
    EXPECT_EQ(ExportImportExchange(transaction_.get()).getMgrType(), 5);
}

// A branch's directory rows are recorded once, unmatched; arriving again before they are matched they
// are only remembered by name.
TEST_F(ExportImportTest, DirectoryLinesRecordTheBranchRowsOnce) {
    // The lines mix rows that already have an office id, gold tariff 3 and service 8, with rows
    // that are new: metal type 1 and gold tariff 9.
    const QStringList lines = {
        QStringLiteral("insert into DIR_DRAGME_TYPE ( ID,NAME ) values ( '1','Золото' )"),
        QStringLiteral("insert into GOLD_TARIF ( ID,ID_ME_TYPE,PROB_NAME ) values ( '3','1','585' )"),
        QStringLiteral("insert into GOLD_TARIF ( ID,ID_ME_TYPE,PROB_NAME ) values ( '9','1','750' )"),
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '8','Оцінка' )"),
    };
    // The second round starts from the rows the first one committed and must end with the same
    // table, neither doubled nor with the matched pairs reset.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        begin();
        std::vector<int> keys;
        for (const QString& line : lines) parts_->corresp.importFromStrings(line, keys);
        // Directory lines report no keys, since they store pairs and not office rows.
        EXPECT_TRUE(keys.empty());
        // The name comes from PROB_NAME of the line and is there in the second round too, when the
        // row itself is no longer new.
        EXPECT_EQ(parts_->corresp.getFilialNames().at({QStringLiteral("GOLD_TARIF"), 9}),
                  QStringLiteral("750"));
        // One open row is enough for false: tariff 3 has its office id, but 9 has none. Both
        // services have theirs.
        EXPECT_FALSE(parts_->corresp.isAllHaveCorresp(QStringLiteral("GOLD_TARIF")));
        EXPECT_TRUE(parts_->corresp.isAllHaveCorresp(QStringLiteral("DIR_ADD_SERVICES")));
        commit();
        EXPECT_EQ(
            rows(QStringLiteral("select TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE from DIR_CORRESP where "
                                "ID_FILIAL = 5 order by TABLE_NAME, ID_IN_FILIAL")),
            QStringLiteral("DIR_ADD_SERVICES,4,2;DIR_ADD_SERVICES,8,6;DIR_DRAGME_TYPE,1,NULL;GOLD_TARIF,3,7;"
                           "GOLD_TARIF,9,NULL"));
    }
    begin();
    // Closing the last open tariff turns the answer for the whole table to true.
    parts_->corresp.setOfficeId(QStringLiteral("GOLD_TARIF"), 9, 11);
    EXPECT_TRUE(parts_->corresp.isAllHaveCorresp(QStringLiteral("GOLD_TARIF")));
    EXPECT_EQ(parts_->corresp.getOfficeId({QStringLiteral("GOLD_TARIF"), 9}), 11);
    // The two failures differ: -1 means the branch row was never recorded, 0 means it is recorded
    // but has no office row yet, as for metal type 1 below.
    EXPECT_EQ(parts_->corresp.getOfficeId({QStringLiteral("GOLD_TARIF"), 10}), -1);
    EXPECT_EQ(parts_->corresp.getOfficeId({QStringLiteral("DIR_DRAGME_TYPE"), 1}), 0);
    // An empty table name is refused with an error and not answered with true or false.
    EXPECT_TRUE(errorText([&] {
                    parts_->corresp.isAllHaveCorresp(QString());
                }).startsWith(QStringLiteral("DataSet не инициализирован.")));
}

TEST(ExportImportTexts, UkrainianTextsOfTheNewKeys) {
    std::map<QString, QString> uk;
    // Index 2 selects the Ukrainian texts. They go into a map so that at() throws, and the test
    // fails, when a key is missing.
    for (const auto& [key, value] : exportImportTexts(2)) uk[key] = value;
    // The space after the colon is part of the text, because the message continues on the same
    // line with the table and the column.
    EXPECT_EQ(uk.at(QStringLiteral("u_ExportImport.ExportImportManager.importFromString.Exception")),
              QStringLiteral("Неприпустиме поле в записі файлу експорту: "));
    EXPECT_EQ(uk.at(QStringLiteral("u_ExportImport.Correspondentor.getOfficeId.Exception")),
              QStringLiteral("Не встановлено відповідність запису довідника філії: "));
}

}  // namespace
