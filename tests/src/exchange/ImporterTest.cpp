// The import of a branch's exchange file at the head office, against real databases: a branch database
// (the demo data with two acts) writes its file through the export once per suite, and each test
// imports it into a fresh office database. The checks, the order of matching and sections, the history,
// the review, the re-import and a failure in every step, each leaving the database as it was.

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <map>

#include "PenaltyContracts.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_UnitOfWork.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Script.h"
#include "platform/os/Program.h"
#include "tests/src/exchange/BranchFile.h"
#include "tests/support/ErrorText.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_Importer.h"
#include "u_contractSubjects.h"

namespace {

using namespace ExportImport;
using tolvtest::errorText;
using Kind = Importer::DocKind;
using namespace importtest;

// The office's key of branch number 3.
constexpr int kBranch = 5;

// The tests call begin(), then importAll(), then commit() or rollback(). Both endings drop the
// importer, so statuses and the history id must be read before them. The members are public
// because refusedAfterAChangeElsewhere(), a plain function, drives the same steps on a fixture
// passed to it.
class ImporterTestBase : public ::testing::Test {
public:
    static void SetUpTestSuite() { branchFile(); }

    void SetUp() override {
        fillOffice(db_.db());
        ui::setDialogs(&dialogs_);
    }
    void TearDown() override { ui::setDialogs(nullptr); }

    // A new import on a transaction of its own, the archive read.
    void begin(const QByteArray& archive = branchFile()) {
        // The importer holds a raw pointer to the transaction, so it goes first; replacing the
        // transaction under a living importer would leave that pointer dangling.
        importer_.reset();
        transaction_ = udb::createTransaction(&db_.db());
        transaction_->start();
        importer_ = std::make_unique<Importer>(transaction_.get());
        importer_->readArchive(archive);
    }
    // Runs the checks, then the import, with a matcher that pairs directories by name and notes
    // each table it is asked about. A failure in either step comes out as an exception, and the
    // caller then has to roll back.
    void importAll(bool alwaysMatch = false) {
        importer_->checkBeforeImport();
        importer_->importFromFile(alwaysMatch, [this](Correspondentor& c, const QString& table) {
            matched_.push_back(table);
            return matchByName(c, table);
        });
    }
    void commit() {
        transaction_->commit();
        importer_.reset();
    }
    void rollback() {
        transaction_->rollback();
        importer_.reset();
    }
    // Changes the header of a copy of the branch's content and packs it again, so the archive
    // stays readable and a refusal comes from the importer's checks, not from reading the file.
    static QByteArray withHeader(const std::function<void(ExchangeHeader&)>& change) {
        ExchangeContent content = branchContent();
        change(content.header);
        return packExchangeFile(content);
    }
    void previousImport(const QString& start, const QString& end) {
        udb::execSql(QStringLiteral("insert into IMPORT_HISTORY (ID, ID_FILIAL, DATE_START, DATE_END) values "
                                    "(gen_id(GEN_IMPORT_HISTORY_ID, 1), 5, '%1', '%2')")
                         .arg(start, end),
                     nullptr);
    }

    // Members are destroyed in reverse order: the importer, then its transaction, and the database
    // after both.
    tolvtest::TestDatabase db_;
    tolvtest::OwnSettingsFile settings_{QByteArray()};
    ui::ScriptedDialogs dialogs_;
    std::unique_ptr<fb::Transaction> transaction_;
    std::unique_ptr<Importer> importer_;
    QStringList matched_;
};
using ImporterTest = ImporterTestBase;

TEST_F(ImporterTest, AFirstImportMatchesTheDirectoriesAfterTheirSectionAndBeforeTheDocuments) {
    begin();
    importAll();
    // Kinds, assays and services all arrive unmatched at a branch's first import.
    EXPECT_EQ(matched_, (QStringList{QStringLiteral("DIR_DRAGME_TYPE"), QStringLiteral("GOLD_TARIF"),
                                     QStringLiteral("DIR_ADD_SERVICES")}));
    commit();
    // The services and the act items' assays carry the office's ids.
    EXPECT_EQ(
        rows(QStringLiteral("select distinct A.ID_SERVICE from ADD_SERVICES A join PENALTY_CONTRACTS C on "
                            "C.CONTRACT_ID = A.ID_OBJ where C.FILIAL_ID = 5")),
        QStringLiteral("71"));
    EXPECT_EQ(rows(QStringLiteral("select distinct ID_PROBE from ACT_SUBJ_GOLD")), QStringLiteral("52"));
    EXPECT_EQ(rows(QStringLiteral("select trim(GUID) from DIR_FILIAL where ID = 5")),
              QStringLiteral("{BRANCH-3}"));

    // A second import asks nothing, the matches being kept, unless every directory is asked for.
    matched_.clear();
    begin();
    // Both acts of the file are in the office by now, and the import asks about each before
    // replacing it, hence two answers. Where no answers are queued, as at the first import, no
    // question is expected.
    dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    importAll();
    EXPECT_TRUE(matched_.isEmpty());
    // Going back leaves the office as after the first import, so the next run differs from this
    // one only in asking for all three directories.
    rollback();
    begin();
    dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    importAll(true);
    EXPECT_EQ(matched_.size(), 3);
    rollback();
}

// The file's own lines are the measure: for each kind of document the office must hold as many
// rows as the file has insert lines for its table. Counts without a branch condition work because
// the fresh office has no such rows of its own.
TEST_F(ImporterTest, TheOfficeHoldsWhatTheBranchSentAndTheHistoryListsEveryDocument) {
    const ExchangeContent content = branchContent();
    begin();
    importAll();
    const int history = importer_->historyId();
    commit();
    // Counts as the branch's lines have them.
    const auto lines = [&](ExchangeSection section, const QString& table) {
        // The space after the table name keeps longer names out: 'insert into ACT ' matches
        // neither ACT_SUBJ nor ACT_IMPORT, and 'insert into SUBJECTS ' does not match
        // SUBJECTS_GOLD.
        return static_cast<int>(
            content.lines(section).filter(QStringLiteral("insert into ") + table + u' ').size());
    };
    struct Row {
        ExchangeSection section;
        const char* table;
        const char* officeCount;
    };
    for (const Row& row : std::initializer_list<Row>{
             {ExchangeSection::Contracts, "PENALTY_CONTRACTS",
              "select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5"},
             {ExchangeSection::Contracts, "PENALTY_OPERATIONS", "select count(*) from PENALTY_OPERATIONS"},
             {ExchangeSection::Contracts, "SUBJECTS", "select count(*) from SUBJECTS"},
             {ExchangeSection::Contracts, "ADD_SERVICES", "select count(*) from ADD_SERVICES"},
             {ExchangeSection::CashBook, "WARRANTES",
              "select count(*) from WARRANTES where ID_REGISTER is null"},
             {ExchangeSection::Registers, "REGISTERS", "select count(*) from REGISTERS"},
             {ExchangeSection::UsualActs, "ACT",
              "select count(*) from ACT where ID_WARE_FROM is null and NUM = 'А-1'"},
             {ExchangeSection::GivenActs, "ACT", "select count(*) from ACT where NUM = 'А-2'"},
         }) {
        SCOPED_TRACE(row.table);
        // Without this check a file lacking the table altogether would pass as 0 equals 0.
        EXPECT_GT(lines(row.section, QString::fromLatin1(row.table)), 0);
        EXPECT_EQ(count(QString::fromUtf8(row.officeCount)),
                  lines(row.section, QString::fromLatin1(row.table)));
    }
    // One history row with the file; one item per document.
    EXPECT_EQ(rows(QStringLiteral("select ID_FILIAL, DATE_START, DATE_END from IMPORT_HISTORY")),
              QStringLiteral("5,%1,%2").arg(
                  core::Variant(core::DateTime::fromDate(content.header.periodStart)).toText(),
                  core::Variant(core::DateTime::fromDate(content.header.periodEnd)).toText()));
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from IMPORT_HISTORY_ITEMS where IMPORT_ID = %1 and ITEM_TYPE = 0")
                        .arg(history)),
              lines(ExchangeSection::Contracts, QStringLiteral("PENALTY_CONTRACTS")));
    EXPECT_EQ(rows(QStringLiteral("select ITEM from IMPORT_HISTORY_ITEMS where ITEM_TYPE = 3 order by ITEM")),
              QStringLiteral("А-1;А-2"));
    // An order's item carries its number with the receipt or expense abbreviation.
    ufb::AutoQuery q(
        QStringLiteral("select I.ITEM, W.W_TYPE, W.NUMBER from IMPORT_HISTORY_ITEMS I join WARRANTES W "
                       "on W.ID = I.ID_ITEM where I.ITEM_TYPE = 1"),
        nullptr);
    int orders = 0;
    for (q->open(); !q->eof(); q->next(), ++orders)
        EXPECT_EQ(q->field(0)->value().toText(),
                  (q->field(1)->asInteger() == 1 ? QStringLiteral("Р.") : QStringLiteral("Пр.")) +
                      q->field(2)->value().toText());
    // The join drops an item whose ID_ITEM is no office order, so a wrong key would show here as a
    // count below the file's.
    EXPECT_EQ(orders, lines(ExchangeSection::CashBook, QStringLiteral("WARRANTES")));
}

// The review happens before the commit, so the queries run on the import's own transaction; read
// from another one, the documents would not be there yet.
TEST_F(ImporterTest, TheReviewShowsEveryImportedDocumentWithItsStatus) {
    begin();
    importAll();
    const auto reviewed = [&](Kind kind, int column) {
        QStringList values;
        ufb::AutoQuery q(importer_->reviewSql(kind, 1), transaction_.get());
        for (q->open(); !q->eof(); q->next()) values << q->field(column)->value().toText();
        return values;
    };
    EXPECT_EQ(reviewed(Kind::UsualAct, 1), QStringList{QStringLiteral("А-1")});
    EXPECT_EQ(reviewed(Kind::GivenAct, 1), QStringList{QStringLiteral("А-2")});
    EXPECT_EQ(reviewed(Kind::Contract, 0).size(),
              count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5"),
                    transaction_.get()));
    for (Kind kind : {Kind::Contract, Kind::Order, Kind::Register, Kind::UsualAct}) {
        // The status agrees in gender with the document's Russian name, hence two accepted forms.
        // The loop would pass over an empty map unnoticed, which the check after it rules out.
        for (const auto& [key, status] : importer_->statuses(kind))
            EXPECT_TRUE(status == QStringLiteral("Добавлен") || status == QStringLiteral("Добавлена"))
                << status.toStdString();
        EXPECT_FALSE(importer_->statuses(kind).empty());
    }
    // The act for the central office needs its destination warehouse.
    EXPECT_EQ(importer_->givenActWithoutWarehouse(), QStringLiteral("А-2"));
    // The file holds one given act, so the first key is that act's. setWarehouse() then writes
    // within the open transaction, and both the missing-warehouse check and the review see the
    // change before the commit.
    const int given = importer_->statuses(Kind::GivenAct).begin()->first;
    importer_->setWarehouse(given, 40);
    EXPECT_EQ(importer_->givenActWithoutWarehouse(), QString());
    EXPECT_EQ(reviewed(Kind::GivenAct, 5), QStringList{QStringLiteral("Склад ЦО")});
    commit();
    EXPECT_EQ(rows(QStringLiteral("select ID_WARE_TO from ACT where NUM = 'А-2'")), QStringLiteral("40"));
}

// A branch whose rows an earlier build stored with numbers their columns now refuse (an item's count and
// a gold item's price per gram below zero, a contract's minimum accrual days, the branch's counters)
// exports them, made once for the suite before its office database.
class ImportStoredNumbersTest : public ImporterTestBase {
public:
    static void SetUpTestSuite() {
        ImporterTestBase::SetUpTestSuite();
        file();
    }
    static const QByteArray& file() {
        // The function's static is filled at its first call and kept for the program's run. The
        // count goes to the highest item that has a gold row and the price to the highest gold
        // row, so both odd values land on the same item, which the test below relies on.
        static const QByteArray exported = exportBranch(QStringLiteral(
            "update SUBJECTS set ITEMS_COUNT = -1 where ID = (select max(S.ID) from SUBJECTS S join "
            "SUBJECTS_GOLD G on G.ID = S.ID);\n"
            "update SUBJECTS_GOLD set PRICE_PER_GRAM = -500 where ID = (select max(ID) from SUBJECTS_GOLD);\n"
            "update PENALTY_DEPOSITS set MIN_ACCRUAL_DAYS = -5;\n"
            "update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = -1, ACT_AUTOINC = -1 where IS_CURENT = 1;\n"
            "commit;\n"));
        return exported;
    }
};

// The office imports such rows as they came, and its lists then load the imported contract's items as
// stored, for the review and every window and report that reads them.
TEST_F(ImportStoredNumbersTest, RowsHoldingNumbersTheirColumnsRefuseAreImportedAndLoadAsStored) {
    begin(file());
    importAll();
    commit();
    // count() returns the single number a query gives, so it serves here to fetch an id. The item
    // is found by the -1 that came with it from the branch.
    const int item =
        count(QStringLiteral("select S.ID from SUBJECTS S join PENALTY_CONTRACTS C on C.CONTRACT_ID "
                             "= S.ID_CONTRACT where C.FILIAL_ID = 5 and S.ITEMS_COUNT = -1"));
    ASSERT_GT(item, 0);
    const int contract = count(QStringLiteral("select ID_CONTRACT from SUBJECTS where ID = %1").arg(item));
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from PENALTY_DEPOSITS D join PENALTY_CONTRACTS C on "
                  "C.CONTRACT_ID = D.CONTRACT_ID where C.FILIAL_ID = 5 and D.MIN_ACCRUAL_DAYS = -5")),
              count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")));

    const std::unique_ptr<TolvLogic::ContractSubjects> items =
        TolvLogic::ContractSubjects::scCreate(contract, nullptr);
    data::Dataset& ds = *items->getDataSet();
    // locate() moves the cursor, and the field reads that follow belong to that row; a miss must
    // end the test, or they would describe some other item.
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), item));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ITEMS_COUNT")).displayText(), QStringLiteral("-1"));
    // The stored price is in hundredths: -500 shows as -5.00.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PRICE_PER_GRAM")).displayText(), QStringLiteral("-5.00"));
    EXPECT_THROW(items->requireRules(), data::ConversionError) << "a save of the items refuses them";
    const TolvLogic::TPenaltyContractInfo loaded(contract, nullptr);
    EXPECT_EQ(loaded.getDepositValue(TolvLogic::TPenaltyContractInfo::dMIN_ACCRUAL_DAYS).toInt(), -5);
}

TEST_F(ImporterTest, ImportingTheSameFileAgainLeavesTheSameDocuments) {
    begin();
    importAll();
    commit();
    // The office's own work on the imported documents.
    const int contract =
        count(QStringLiteral("select min(CONTRACT_ID) from PENALTY_CONTRACTS where FILIAL_ID = 5"));
    const int act = count(QStringLiteral("select ID from ACT where NUM = 'А-1'"));
    // An order, and further down an act item, of the office's own that point at the imported
    // contract. The re-import replaces the contract with a new copy, and these rows must neither
    // be lost nor stay tied to the old one.
    udb::execSql(QStringLiteral(
                     "insert into WARRANTES (ID, ID_CONTRACT, ID_FILIAL, NUMBER) values (9001, %1, 1, 'own')")
                     .arg(contract),
                 nullptr);
    udb::execSql(QStringLiteral("insert into ACT (ID, NUM) values (9002, 'own')"), nullptr);
    udb::execSql(QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT) values (9003, 9002, %1)")
                     .arg(contract),
                 nullptr);
    // ID_NATIVE, the branch's own key, stays the same across imports while the office's key may
    // change, so it is what identifies the contract afterwards.
    const QString nativeOfContract =
        rows(QStringLiteral("select ID_NATIVE from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(contract));
    const QString before = branchRelations();
    (void)act;

    begin();
    dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    importAll();
    for (Kind kind : {Kind::Contract, Kind::Order, Kind::Register, Kind::UsualAct, Kind::GivenAct})
        for (const auto& [key, status] : importer_->statuses(kind))
            EXPECT_TRUE(status == QStringLiteral("Обновлен") || status == QStringLiteral("Обновлена"))
                << status.toStdString();
    commit();
    EXPECT_EQ(branchRelations(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from IMPORT_HISTORY")), 2);
    // The office's order and act item follow the contract's new copy.
    EXPECT_EQ(
        rows(QStringLiteral("select C.ID_NATIVE, C.FILIAL_ID from WARRANTES W join PENALTY_CONTRACTS C on "
                            "C.CONTRACT_ID = W.ID_CONTRACT where W.ID = 9001")),
        nativeOfContract + QStringLiteral(",5"));
    EXPECT_EQ(
        rows(QStringLiteral("select C.ID_NATIVE from ACT_SUBJ S join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
                            "S.ID_CONTRACT where S.ID = 9003")),
        nativeOfContract);
}

// The transactions open on the database that may write (the monitoring's own only reads).
int writers(fb::Database* database) {
    // The counting transaction is read-only and thus leaves itself out of the count. It is a new
    // one at each call because Firebird freezes the monitoring tables at a transaction's first
    // look; a reused one would repeat the old number.
    return ufb::inOwnTransaction(database, udb::TransactionKind::ReadOnly, [](fb::Transaction* t) {
        ufb::AutoQuery q(QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$READ_ONLY = 0"), t);
        q->open();
        return q->field(0)->asInteger();
    });
}

// Answers from the script and notes how many writing transactions were open at each question.
struct WatchingDialogs : ui::ScriptedDialogs {
    explicit WatchingDialogs(fb::Database* watched) : database(watched) {}
    fb::Database* database;
    std::vector<int> openWriters;
    ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                            const QString& caption) override {
        // Counted before the answer is given, while the import waits on the question, which is the
        // moment the rule is about.
        openWriters.push_back(writers(database));
        return ScriptedDialogs::message(text, type, buttons, caption);
    }
};

// The questions of an import come before its transaction: "replace this act?" is asked with no
// transaction open that could write, the directories are matched on a scratch that goes back, and
// the answers (one act replaced, one kept) are what the import then writes.
TEST_F(ImporterTest, TheQuestionsAreAnsweredBeforeAnyWriteTransactionIsOpen) {
    begin();
    importAll();
    commit();
    const QString actsBefore = rows(QStringLiteral("select ID, NUM from ACT order by NUM"));

    WatchingDialogs watching(&db_.db());
    watching.answers = {ui::ModalResult::Yes, ui::ModalResult::No};
    ui::setDialogs(&watching);
    // Created but not started, unlike in begin(): starting it is left to importFromFile(), which
    // does so after the questions, and this is what the test observes.
    transaction_ = udb::createTransaction(&db_.db());
    importer_ = std::make_unique<Importer>(transaction_.get());
    importer_->readArchive(branchFile());
    importer_->checkBeforeImport();
    std::vector<int> matchingWriters;
    importer_->importFromFile(true, [&](Correspondentor& c, const QString& table) {
        EXPECT_FALSE(transaction_->inTransaction()) << table.toStdString();
        matchingWriters.push_back(writers(&db_.db()));
        return matchByName(c, table);
    });
    ASSERT_EQ(watching.openWriters, (std::vector<int>{0, 0})) << "two acts asked about, nothing open";
    // The matching window's scratch alone, never the import's.
    EXPECT_EQ(matchingWriters, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(transaction_->inTransaction()) << "the import's transaction starts after the questions";
    QStringList statuses;
    for (Kind kind : {Kind::UsualAct, Kind::GivenAct})
        for (const auto& [key, status] : importer_->statuses(kind)) statuses << status;
    statuses.sort();
    // Yes and No went to two acts in whatever order they were asked about, so the statuses are
    // sorted and one of each expected.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Не изменен"), QStringLiteral("Обновлен")}));
    commit();
    const QString actsAfter = rows(QStringLiteral("select ID, NUM from ACT order by NUM"));
    // One act kept with its office id, the other replaced by a new copy.
    const QStringList before = actsBefore.split(u';');
    const QStringList after = actsAfter.split(u';');
    ASSERT_EQ(after.size(), before.size());
    // Ordering by NUM puts the same act at the same place in both lists. A replaced act has a new
    // ID, so its text differs, and exactly one equal pair means one kept and one replaced.
    EXPECT_EQ((after[0] == before[0]) + (after[1] == before[1]), 1) << actsAfter.toStdString();
    // watching is a local and ends with this test body, so the dialogs must not keep pointing at
    // it.
    ui::setDialogs(&dialogs_);
}

// Another workstation imports the branch's acts, or matches its directories, after the questions were
// answered: the import refuses whole and leaves the database as it was.
void refusedAfterAChangeElsewhere(ImporterTestBase& t, const char* elsewhere, const char* error) {
    t.begin();
    t.importAll();
    t.commit();
    // Not started here either, so that askBeforeImport() can run on its own and leave a gap
    // between the answers and the import, into which the foreign change falls.
    t.transaction_ = udb::createTransaction(&t.db_.db());
    t.importer_ = std::make_unique<Importer>(t.transaction_.get());
    t.importer_->readArchive(branchFile());
    t.dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    t.importer_->askBeforeImport(false, &matchByName);
    udb::execSql(QString::fromUtf8(elsewhere), nullptr);
    // Taken after the foreign change, which is committed and has to stay; the comparison at the
    // end concerns the import's own writes.
    const QString before = wholeDatabase();
    // The import compares what the answers were based on with the present state, and stops with a
    // message if that has moved on.
    const QString refused = errorText([&] { t.importer_->importFromFile(false, &matchByName); });
    EXPECT_TRUE(refused.contains(QString::fromUtf8(error))) << refused.toStdString();
    t.rollback();
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

TEST_F(ImporterTest, AnActImportedElsewhereAfterTheQuestionStopsTheImportWhole) {
    // The update gives each act to branch 5 with one native key, so the branch's acts are no
    // longer those the questions named.
    refusedAfterAChangeElsewhere(*this,
                                 "update ACT set ID_FILIAL = 5, ID_NATIVE = (select min(ID_NATIVE) from ACT)",
                                 "Акты филиала изменились");
}

TEST_F(ImporterTest, ADirectoryMatchedElsewhereAfterTheMatchingStopsTheImportWhole) {
    refusedAfterAChangeElsewhere(*this, "update DIR_CORRESP set ID_IN_OFFICE = 0 where ID_FILIAL = 5",
                                 "Соответствие справочников филиала изменено");
}

struct CheckCase {
    const char* name;
    const char* previousStart;  // empty: no previous import
    const char* previousEnd;
    QDate start;
    QDate end;
    const char* error;  // the start of the message; empty: accepted
};

// With a previous import ending on 15.03, a start of 15.03 passes and 16.03 leaves a gap and is
// refused; an end of 14.03 lies before what is already imported and is refused, while the same
// period, 01.03 to 15.03, may come again.
TEST_F(ImporterTest, ThePeriodChecksCompareWithTheBranchsLatestImport) {
    const CheckCase cases[] = {
        {"first import", "", "", QDate(2001, 1, 1), QDate(2001, 1, 2), ""},
        {"start on the previous end", "2010-03-01", "2010-03-15", QDate(2010, 3, 15), QDate(2010, 3, 31), ""},
        {"a day's gap", "2010-03-01", "2010-03-15", QDate(2010, 3, 16), QDate(2010, 3, 31),
         "При предыдущем импорте из филилала №3 конечная дата\nпериода импорта была 15.03.2010.\nПериод "
         "текущего "
         "импорта начинается с 16.03.2010.\nМежду 2-мя соседними импортами не должно быть промежутка,\nт.к. "
         "в этом "
         "случае нарушается целостность данных.\n\nВыполните экспорт из филиала №3 c начальной датой "
         "импорта\nне "
         "позже чем 15.03.2010."},
        {"older file", "2010-03-01", "2010-03-15", QDate(2010, 3, 10), QDate(2010, 3, 14),
         "Период текущего импорта заканчивается 14.03.2010"},
        {"the same period again", "2010-03-01", "2010-03-15", QDate(2010, 3, 1), QDate(2010, 3, 15), ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is judged against its own previous import alone, so the row of the case before
        // goes first.
        udb::execSql(QStringLiteral("delete from IMPORT_HISTORY"), nullptr);
        // An empty string means no previous import: its first character is already the terminator.
        if (*c.previousStart)
            previousImport(QString::fromLatin1(c.previousStart), QString::fromLatin1(c.previousEnd));
        begin(withHeader([&](ExchangeHeader& h) {
            h.periodStart = c.start;
            h.periodEnd = c.end;
        }));
        const QString error = errorText([&] { importer_->checkBeforeImport(); });
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        } else {
            EXPECT_EQ(error, QStringLiteral("<no error>"));
        }
        rollback();
    }
}

// A branch the office does not allow and one it does not know get the same message, with the
// number from the file. The last check compares two unique numbers: the file brings {BRANCH-3},
// while the office row of the branch holds {OTHER}.
TEST_F(ImporterTest, AFileOfTheWrongVersionBranchOrUniqueNumberIsRefusedBeforeAnythingIsWritten) {
    udb::execSql(QStringLiteral("update DIR_FILIAL set GUID = '{OTHER}' where ID = 6"), nullptr);
    struct Case {
        const char* name;
        std::function<void(ExchangeHeader&)> change;
        QString error;
    };
    const Case cases[] = {
        {"another version", [](ExchangeHeader& h) { h.version = QStringLiteral("0.0.1"); },
         QStringLiteral("Невозможно выполнить импорт, т.к. экспорт данных произведен \nиз другой версии "
                        "программы.\n   Версия этой программы: ") +
             os::programVersion() +
             QStringLiteral("\n   Версия программы из которой произведен импорт: 0.0.1")},
        {"no unique number", [](ExchangeHeader& h) { h.guid.clear(); },
         QStringLiteral("Невозможно выполнить импорт, т.к. отсутствует уникальный номер для филиала.")},
        {"import forbidden", [](ExchangeHeader& h) { h.pointNumber = QStringLiteral("4"); },
         QStringLiteral("Импорт из этого филиала запрещён:\nфилиал №4")},
        {"unknown branch", [](ExchangeHeader& h) { h.pointNumber = QStringLiteral("77"); },
         QStringLiteral("Импорт из этого филиала запрещён:\nфилиал №77")},
    };
    const QString before = wholeDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(withHeader(c.change));
        EXPECT_EQ(errorText([&] { importAll(); }), c.error);
        rollback();
    }
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
    // A foreign unique number: the branch's office row has another.
    udb::execSql(QStringLiteral("update DIR_FILIAL set GUID = '{OTHER}' where ID = 5"), nullptr);
    // A second snapshot, since the update above is a change of its own and would show against the
    // first.
    const QString withGuid = wholeDatabase();
    begin();
    EXPECT_EQ(errorText([&] { importAll(); }),
              QStringLiteral(
                  "Филиал, в который производится импорт, отличается от филиала, данные которого "
                  "содержатся в файле экспорта.\nУточните номер филиала, который хотите импортировать."));
    rollback();
    EXPECT_EQ(changes(withGuid, wholeDatabase()).toStdString(), std::string());
}

// A failure anywhere: the import's transaction rolls back and the office is as it was.
TEST_F(ImporterTest, AFailureInAnyStepLeavesTheDatabaseAsItWas) {
    struct Case {
        const char* name;
        const char* trigger;  // a trigger that fails the step
        bool reimport;        // the step runs only when the documents arrive again
    };
    const Case cases[] = {
        {"dollar rates", "DIR_EXCHANGE active before insert", false},
        {"directories", "DIR_CORRESP active before insert", false},
        {"cash book", "WARRANTES active before insert", false},
        {"contracts", "PENALTY_CONTRACTS active before insert", false},
        {"statements", "REGISTERS active before insert", false},
        {"ordinary acts",
         "ACT_IMPORT active before insert position 5 as begin if (new.WARE_TO is not null) then", false},
        {"central-office acts",
         "ACT_IMPORT active before insert position 5 as begin if (new.WARE_TO is null) then", false},
        {"the step after a section", "PENALTY_CONTRACTS active before delete", true},
        {"the history", "IMPORT_HISTORY active before insert", false},
        {"the history items", "IMPORT_HISTORY_ITEMS active before insert", false},
    };
    udb::execSql(QStringLiteral("create exception E_TEST 'refused by the test'"), nullptr);
    const auto failWith = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString trigger = QString::fromUtf8(c.trigger);
        // 'WARRANTES active before insert' becomes a trigger that fails at any insert, while a
        // text ending in 'if (new.WARE_TO is null) then' fails just for acts without a
        // destination, which separates the two act sections sharing ACT_IMPORT.
        const QString body = trigger.contains(QStringLiteral(" as begin"))
                                 ? QStringLiteral(" exception E_TEST; end")
                                 : QStringLiteral(" as begin exception E_TEST; end");
        // The trigger is made before the snapshot and dropped after the comparison, so neither
        // step can show up as a change.
        udb::execSql(QStringLiteral("create trigger T_FAIL for ") + trigger + body, nullptr);
        const QString before = wholeDatabase();
        begin();
        dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
        EXPECT_TRUE(errorText([&] { importAll(); }).contains(QStringLiteral("refused by the test")));
        rollback();
        EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
        udb::execSql(QStringLiteral("drop trigger T_FAIL"), nullptr);
    };
    // A branch's first import, then the same file again for the step that replaces earlier copies.
    for (const Case& c : cases)
        if (!c.reimport) failWith(c);
    // The deletion of earlier copies runs only if the documents are already there, so a complete
    // import is committed first and its state kept as the reference for the checks that follow.
    begin();
    importAll();
    commit();
    const QString clean = wholeDatabase();
    for (const Case& c : cases)
        if (c.reimport) failWith(c);
    EXPECT_EQ(changes(clean, wholeDatabase()).toStdString(), std::string());

    // At the warehouse update and after "Отмена".
    udb::execSql(
        QStringLiteral("create trigger T_FAIL for ACT active before update as begin if (new.ID_WARE_TO is "
                       "not null) then exception E_TEST; end"),
        nullptr);
    // The import itself has to pass: the trigger fires on an update that sets a destination
    // warehouse, which setWarehouse() does for the given act. The rollback afterwards must take
    // back the whole finished import, not just the failed update.
    begin();
    dialogs_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes};
    importAll();
    const int given = importer_->statuses(Kind::GivenAct).begin()->first;
    EXPECT_TRUE(errorText([&] {
                    importer_->setWarehouse(given, 40);
                }).contains(QStringLiteral("refused by the test")));
    rollback();
    EXPECT_EQ(changes(clean, wholeDatabase()).toStdString(), std::string());
}

// One line put into an otherwise valid file, and the section it goes to. An empty error accepts
// any message, but an error is still required.
struct HostileCase {
    const char* name;
    ExchangeSection section;
    const char* line;
    const char* error;  // a piece of the message
};

// Two places may refuse a line: the reader, before an import exists, or the importer, after which
// the office is compared with its first state. Either way the case demands an error, and the
// message has to name the column or the parent where the case gives one.
TEST_F(ImporterTest, HostileLinesEndWithAClearMessageAndNoChange) {
    const HostileCase cases[] = {
        {"unknown table", ExchangeSection::Contracts,
         "insert into AGENTS ( AGENT_ID,AGENT_NAME ) values ( '1','x' )", ""},
        {"client on a contract", ExchangeSection::Contracts,
         "insert into PENALTY_CONTRACTS ( CLIENT_ID,CONTRACT_ID,CONTRACT_NUM,ID_NATIVE ) values ( "
         "'1','77777','x','77777' )",
         "CLIENT_ID"},
        {"blocked contract", ExchangeSection::Contracts,
         "insert into PENALTY_CONTRACTS ( CONTRACT_ID,CONTRACT_NUM,ID_NATIVE,IS_BLOCKED ) values ( "
         "'77777','x','77777','1' )",
         "IS_BLOCKED"},
        {"child before its parent", ExchangeSection::Contracts,
         "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '88888','1' )",
         "PENALTY_CONTRACTS88888"},
        {"unmatched service", ExchangeSection::Directory,
         "insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '99','Нова' )", ""},
    };
    const QString before = wholeDatabase();
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeContent content = branchContent();
        QStringList& lines = content.lines(c.section);
        // First in its section, so that no earlier line can be its parent; the deposit of contract
        // 88888 depends on this.
        lines.prepend(QString::fromUtf8(c.line));
        // An unmatched directory row matters once a document uses it, so the contracts' services
        // are pointed at the new row 99.
        if (c.section == ExchangeSection::Directory) {
            // A contract's service names the new branch row, which nobody matched.
            QStringList& contracts = content.lines(ExchangeSection::Contracts);
            for (QString& line : contracts)
                if (line.startsWith(QStringLiteral("insert into ADD_SERVICES"))) {
                    const qsizetype at = line.indexOf(QStringLiteral("values ( "));
                    ASSERT_GT(at, 0);
                    // ID_SERVICE is the second column written.
                    const QStringList columns =
                        line.mid(line.indexOf(u'(') + 1, line.indexOf(u')') - line.indexOf(u'(') - 1)
                            .split(u',');
                    // Columns and values correspond by position, so the place of ID_SERVICE in the
                    // first list is the place to overwrite in the second: at index 1, values[1]
                    // becomes '99'.
                    const qsizetype position = columns.indexOf(QStringLiteral("ID_SERVICE"));
                    ASSERT_GE(position, 0);
                    // 9 is the length of 'values ( ', so the text from at + 9 to the last bracket
                    // is the value list alone; the first at + 9 characters are put back in front
                    // unchanged.
                    QStringList values =
                        line.mid(at + 9, line.lastIndexOf(u')') - at - 9).trimmed().split(u',');
                    values[position] = QStringLiteral("'99'");
                    line = line.left(at + 9) + values.join(u',') + QStringLiteral(" )");
                }
        }
        QByteArray archive;
        const QString readError = errorText([&] {
            archive = packExchangeFile(content);
            readExchangeFile(archive);
        });
        if (readError != QStringLiteral("<no error>")) {
            // The reader refuses the file before the import starts.
            if (*c.error) {
                EXPECT_TRUE(readError.contains(QString::fromUtf8(c.error))) << readError.toStdString();
            }
            // No import was begun, so there is nothing to roll back and nothing to compare.
            continue;
        }
        begin(archive);
        const QString error = errorText([&] {
            importer_->checkBeforeImport();
            importer_->importFromFile(false, [](Correspondentor& corresp, const QString& table) {
                matchByName(corresp, table);
                return true;  // "OK" with a row left unmatched
            });
        });
        EXPECT_NE(error, QStringLiteral("<no error>"));
        if (*c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        }
        rollback();
        EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
    }
}

TEST_F(ImporterTest, CancelledMatchingCancelsTheImport) {
    const QString before = wholeDatabase();
    begin();
    importer_->checkBeforeImport();
    EXPECT_EQ(errorText([&] {
                  // Returning false is how a matcher reports that the user gave up; the import
                  // answers with an exception, so the caller rolls back as after any failure.
                  importer_->importFromFile(false, [](Correspondentor&, const QString&) { return false; });
              }),
              QStringLiteral("Импорт отменён."));
    rollback();
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

// More contracts than Firebird 3 takes values in one "in" list are reviewed and committed.
TEST_F(ImporterTest, AFileOf2000ContractsIsReviewedAndCommitted) {
    ExchangeContent content;
    // The header has to pass checkBeforeImport(): the running program's version, a branch the
    // office accepts and that branch's unique number. The period is free here, as the office has
    // no earlier import.
    content.header = {os::programVersion(),         QStringLiteral("3"), QStringLiteral("Філія 3"),
                      QStringLiteral("{BRANCH-3}"), QDate(2010, 3, 1),   QDate(2010, 3, 15)};
    QStringList& lines = content.lines(ExchangeSection::Contracts);
    // Each deposit line follows its contract's line, since a child is refused before its parent.
    // Numbers are padded to four digits, 3-0001 to 3-2000, so that sorting them as text gives the
    // order of the ids, on which the checks of the first and last reviewed number rest.
    for (int id = 1; id <= 2000; ++id) {
        lines << QStringLiteral(
                     "insert into PENALTY_CONTRACTS ( CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,ID_NATIVE ) "
                     "values ( '01.03.2010','%1','3-%2','%1' )")
                     .arg(id)
                     .arg(id, 4, 10, QChar(u'0'));
        lines << QStringLiteral(
                     "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '%1','100000' )")
                     .arg(id);
    }
    begin(packExchangeFile(content));
    importAll();
    EXPECT_EQ(importer_->statuses(Kind::Contract).size(), 2000u);
    ufb::AutoQuery q(importer_->reviewSql(Kind::Contract, 1), transaction_.get());
    QStringList numbers;
    for (q->open(); !q->eof(); q->next()) numbers << q->field(1)->value().toText();
    // The size is asserted first, because first() and last() need a list that is not empty.
    ASSERT_EQ(numbers.size(), 2000);
    EXPECT_EQ(numbers.first(), QStringLiteral("3-0001"));
    EXPECT_EQ(numbers.last(), QStringLiteral("3-2000"));
    // A file without given acts has none lacking a warehouse, and the answer is an empty string.
    EXPECT_EQ(importer_->givenActWithoutWarehouse(), QString());
    commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 2000);
    EXPECT_EQ(count(QStringLiteral("select count(*) from IMPORT_HISTORY_ITEMS where ITEM_TYPE = 0")), 2000);

    // Again: every contract replaces its copy, in chunks the engine takes.
    begin(packExchangeFile(content));
    // No answers are queued: contracts are replaced without asking, unlike acts.
    importAll();
    // An assertion inside the loop ends the test at the first wrong status instead of repeating
    // the failure up to 2000 times.
    for (const auto& [key, status] : importer_->statuses(Kind::Contract))
        ASSERT_EQ(status, QStringLiteral("Обновлен"));
    commit();
    // Still 2000, not 4000: the new copies took the place of the old ones.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 2000);
}

}  // namespace
