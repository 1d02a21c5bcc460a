// The branch export on a fresh database per test: which rows the period selects, the checks before
// writing, and what an export leaves behind: the file, its history row and items, the blocked acts and
// the branch's unique number, all or nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "ExchangeFileCheck.h"
#include "ExportRows.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Script.h"
#include "tests/support/ErrorText.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_Act.h"
#include "u_Exporter.h"

namespace {

using namespace ExportImport;
using namespace exporttest;
using tolvtest::errorText;

// Builds an Exporter over a transaction the fixture keeps, since the exporter gets only a raw
// pointer to it. A second call of exporter() replaces that transaction, so the exporter made
// before it must be gone or no longer used by then; that is why the tests that call it twice hold
// the first one in a loop body or a block.
class ExporterTest : public ExportRows {
protected:
    std::unique_ptr<Exporter> exporter() {
        transaction_ = udb::createTransaction(&db_.db());
        transaction_->start();
        return std::make_unique<Exporter>(kBranch, transaction_.get());
    }
    static std::vector<int> ids(TolvLogic::Acts4export& acts) {
        return udb::columnToVector(*acts.getDataSet(), QStringLiteral("ID"));
    }

    tolvtest::OwnSettingsFile settings_{QByteArray()};
    std::unique_ptr<fb::Transaction> transaction_;
};

// The start is the end of the latest export, else the earliest change of a document, else
// 01.01.2001. In the second case the act of 20.01 beats the order of 03.02; in the third the
// history's later end, 15.03.2010, wins although the contract changed back in 2009.
TEST_F(ExporterTest, TheDefaultPeriodFollowsTheHistoryElseTheEarliestChange) {
    struct Case {
        const char* name;
        std::function<void()> data;
        QDate start;
    };
    const Case cases[] = {
        {"never exported, nothing changed", [] {}, QDate(2001, 1, 1)},
        {"orders and acts only",
         [this] {
             order(1, 0, day(2010, 2, 3, 10));
             act(2, true, day(2010, 1, 20, 9));
         },
         QDate(2010, 1, 20)},
        {"two exports",
         [this] {
             contract(1, QStringLiteral("3-0001"), day(2009, 5, 1));
             exported(1, QStringLiteral("2010-01-01"), QStringLiteral("2010-02-28"));
             exported(2, QStringLiteral("2010-02-28"), QStringLiteral("2010-03-15"));
         },
         QDate(2010, 3, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database is fresh for each test but not for each case, so the rows of the case
        // before are removed here. A case's data must be committed before exporter() starts its
        // transaction; run() appends the commit.
        run(
            QStringLiteral("delete from EXPORT_HISTORY; delete from ACT; delete from WARRANTES; delete from "
                           "PENALTY_CONTRACTS;\n"));
        c.data();
        const auto e = exporter();
        EXPECT_EQ(e->getStartDate().date(), c.start);
    }
    // Without changes the end is the server's date.
    run(QStringLiteral("delete from EXPORT_HISTORY; delete from PENALTY_CONTRACTS;\n"));
    // The last case left rows in the history and the contracts only, acts and orders having been
    // emptied at its start, so the two deletions above leave no change to take an end from.
    EXPECT_EQ(exporter()->getEndDate().date(), udb::serverDate().date());
}

// The period here runs from the latest export's end, 01.03, to the latest change, 12.03 09:30.
// Contract 2 and act 20, changed at midnight of 01.03, are in, so the start counts; contract 4,
// changed at 09:30 on the end day, is out although the end carries that very moment.
TEST_F(ExporterTest, ThePeriodFiltersAllListsAndTheMarksFollowIt) {
    contract(1, QStringLiteral("3-0001"), day(2010, 3, 10));
    contract(2, QStringLiteral("3-0002"), day(2010, 3, 1));
    contract(3, QStringLiteral("3-0003"), day(2010, 3, 10));  // taken over from another branch
    run(QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME) values (3, 'Інший');\n"));
    order(10, 0, day(2010, 3, 10));
    act(20, true, day(2010, 3, 1));
    act(21, true, day(2010, 3, 10));
    act(22, false, day(2010, 3, 10));
    act(23, true, day(2010, 3, 10), 1);  // blocked
    act(24, true, day(2010, 3, 10));     // received by import
    run(QStringLiteral("insert into ACT_IMPORT (ID, WARE_FROM) values (24, 'Склад');\n"));
    exported(1, QStringLiteral("2010-02-01"), QStringLiteral("2010-03-01"));
    // The latest change, after midnight of the end day: it goes to the next export.
    contract(4, QStringLiteral("3-0004"), day(2010, 3, 12, 9, 30));

    const auto e = exporter();
    EXPECT_EQ(e->getStartDate().date(), QDate(2010, 3, 1));
    EXPECT_EQ(e->getEndDate(), day(2010, 3, 12, 9, 30));
    auto ids4 = [&] { return e->getExportIds(); };
    Exporter::ExportIds all = ids4();
    std::sort(all.contracts.begin(), all.contracts.end());
    EXPECT_EQ(all.contracts, (std::vector<int>{1, 2}));
    EXPECT_EQ(all.orders, (std::vector<int>{10}));
    EXPECT_EQ(all.usualActs, (std::vector<int>{22}));
    EXPECT_EQ(ids(*e->getGivenActs()), (std::vector<int>{20, 21}));
    EXPECT_EQ(all.givenActs, (std::vector<int>{20, 21}));

    // A double click on the current act unmarks it.
    e->getGivenActs()->getDataSet()->first();
    e->getGivenActs()->gridDblClick();
    EXPECT_EQ(e->getGivenActs()->chosenIds(), (std::vector<int>{21}));
    e->getGivenActs()->gridDblClick();

    // Later start: the act of 01.03 leaves the list and the marks; back: it is listed unmarked.
    e->setStartDate(day(2010, 3, 2));
    e->applyPeriod();
    EXPECT_EQ(ids4().contracts, (std::vector<int>{1}));
    EXPECT_EQ(ids(*e->getGivenActs()), (std::vector<int>{21}));
    EXPECT_EQ(ids4().givenActs, (std::vector<int>{21}));
    e->setStartDate(day(2010, 3, 1));
    e->applyPeriod();
    EXPECT_EQ(ids4().contracts.size(), 2u);
    EXPECT_EQ(ids(*e->getGivenActs()), (std::vector<int>{20, 21}));
    // Act 20 lost its mark when the start moved to 02.03 and it left the list, and it does not
    // regain the mark on return. Contract 2, by contrast, is back among the ids as soon as the
    // period covers it.
    EXPECT_EQ(ids4().givenActs, (std::vector<int>{21}));
}

TEST_F(ExporterTest, TheChecksBeforeTheExport) {
    exported(1, QStringLiteral("2010-02-01"), QStringLiteral("2010-03-15"));
    contract(1, QStringLiteral("3-0001"), day(2010, 3, 16));
    contract(2, QStringLiteral("3-0001"), day(2010, 3, 16), 0, 2009);
    const auto e = exporter();
    e->setStartDate(day(2010, 3, 16));
    EXPECT_EQ(errorText([&] { e->checkDatesBeforeExport(); }),
              QStringLiteral(
                  " Начальную дату экспорта нельзя установить позже, чем 15.03.2010 т.к. в этот день был "
                  "осуществлен последний экспорт."));
    e->setStartDate(day(2010, 3, 15));
    EXPECT_EQ(errorText([&] { e->checkDatesBeforeExport(); }), QStringLiteral("<no error>"));
    e->applyPeriod();
    EXPECT_EQ(
        errorText([&] { e->getExportIds(); }),
        QStringLiteral(
            "В списке договоров присутствуют продублированные номера:\n3-0001.\nУдалите лишние договоры."));
    // Archiving one of the two ends the clash, since an archived contract does not count as a
    // duplicate.
    run(QStringLiteral("update PENALTY_CONTRACTS set IS_ARCHIVE = 1 where CONTRACT_ID = 2;\n"));
    e->applyPeriod();
    EXPECT_EQ(errorText([&] { e->getExportIds(); }), QStringLiteral("<no error>"));
}

// What the export showed in its progress window.
struct ProgressLog {
    QString caption;
    int maximum = 0;
    int steps = 0;
    bool completed = false;
};

// Writes to a log it does not own, because the progress object belongs to the exporting code and
// may be gone when the test reads the result. The log must outlive it; here it is a member of the
// fixture.
class RecordingProgress : public ui::NoProgress {
public:
    explicit RecordingProgress(ProgressLog& log) : log_(log) {}
    void init(const QString& caption, int maximum, bool show) override {
        // The assignment names two fields, so steps and completed fall back to 0 and false and a
        // second export starts a fresh count. A window asked to stay hidden is recorded as -1, so
        // the check for a maximum of 8 also proves that it was shown.
        log_ = {.caption = caption, .maximum = show ? maximum : -1};
    }
    void step(const QString&) override { ++log_.steps; }
    void stepBy(int count) override { log_.steps += count; }
    void complete() override { log_.completed = true; }

private:
    ProgressLog& log_;
};

class ExportWriteTest : public ExporterTest {
protected:
    // The factory captures the fixture; left in place, it would hand a later test's export a log
    // that no longer exists.
    void TearDown() override { ui::setProgressFactory({}); }
    void SetUp() override {
        ExporterTest::SetUp();
        ui::setProgressFactory([this](QObject*) { return std::make_unique<RecordingProgress>(progress_); });
        run(
            QStringLiteral("insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (7, 'Мар''яненко');\n"
                           "insert into DIR_DRAGME_TYPE (ID, NAME) values (1, 'Золото');\n"));
        contract(1, QStringLiteral("3-0001"), day(2010, 3, 10));
        // MODIFY_DATE is set in the same update as the client, because the trigger keeps a change
        // date only when it is given explicitly. With no history the period then runs from 09.03
        // to 10.03 00:00, and the rows changed exactly at that midnight still belong to it.
        run(
            QStringLiteral("update PENALTY_CONTRACTS set CLIENT_ID = 7, MODIFY_DATE = '2010-03-09' where "
                           "CONTRACT_ID = 1;\n"));
        order(10, 0, day(2010, 3, 10));
        order(11, 1, day(2010, 3, 10));
        act(20, true, day(2010, 3, 10));
        act(22, false, day(2010, 3, 10));
        path_ = dir_.filePath(QStringLiteral("3.tve"));
    }
    QTemporaryDir dir_;
    QString path_;
    ProgressLog progress_;
};

TEST_F(ExportWriteTest, AnExportLeavesTheFileItsHistoryAndBlockedActs) {
    {
        const auto e = exporter();
        e->exportToFile(path_, e->getExportIds());
    }
    // The seven sections and the recording, in a window shown with the export's caption.
    EXPECT_EQ(progress_.caption, QStringLiteral("Экспорт"));
    EXPECT_EQ(progress_.maximum, 8);
    EXPECT_EQ(progress_.steps, 8);
    EXPECT_TRUE(progress_.completed);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("3.tve")});
    const ExchangeContent content = readExchangeFile(bytes);
    ASSERT_EQ(content.lines(ExchangeSection::Contracts).size(), 2)
        << writeExchangeText(content).toStdString();
    const QString guid =
        scalar(QStringLiteral("select GUID from DIR_FILIAL where ID = 5")).toText().trimmed();
    // 38 characters are 32 hexadecimal digits, 4 hyphens and 2 braces. The fixture inserts the
    // branch without a number, so the export itself has made this one.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_EQ(content.header.guid, guid);
    EXPECT_EQ(content.header.pointNumber, QStringLiteral("3"));
    EXPECT_EQ(content.lines(ExchangeSection::Contracts).size(), 2);  // the contract and its import line
    EXPECT_TRUE(content.lines(ExchangeSection::Contracts).last().contains(QStringLiteral("Мар''яненко")));
    EXPECT_EQ(content.lines(ExchangeSection::CashBook).size(), 2);
    EXPECT_EQ(content.lines(ExchangeSection::GivenActs).size(), 2);
    EXPECT_EQ(content.lines(ExchangeSection::Directory).size(), 1);

    EXPECT_EQ(scalar(QStringLiteral("select count(*) from EXPORT_HISTORY")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select EXPORT_FILE from EXPORT_HISTORY")).toText().toLatin1(), bytes);
    ufb::AutoQuery items(
        QStringLiteral("select ITEM_TYPE, ITEM from EXPORT_HISTORY_ITEMS order by ITEM_TYPE, ID_ITEM"),
        nullptr);
    QStringList rows;
    for (items->open(); !items->eof(); items->next())
        rows << items->field(0)->value().toText() + u':' + items->field(1)->value().toText();
    // Item type 0 is a contract, 1 an order and 3 an act, whichever of the two act lists it came
    // from. Orders of type 0 get the prefix Пр., those of type 1 Р.
    EXPECT_EQ(rows.join(u' '), QStringLiteral("0:3-0001 1:Пр.10 1:Р.11 3:А-20 3:А-22"));
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = 20")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = 22")).toInt(), 0);

    // The next export lists the blocked act no more and keeps the unique number.
    const auto next = exporter();
    EXPECT_TRUE(next->getExportIds().givenActs.empty());
    next->exportToFile(path_, next->getExportIds());
    EXPECT_EQ(scalar(QStringLiteral("select GUID from DIR_FILIAL where ID = 5")).toText().trimmed(), guid);
}

// A contract and acts with every kind of child: the independent reader finds each child's parent on an
// earlier line of its section.
TEST_F(ExportWriteTest, EveryChildFollowsItsParentInTheFile) {
    // The last two updates keep the rows exportable: the orders of 10.03 are the earliest change
    // and 11.03 the latest, so the period ends at 11.03 00:00 and takes in the contract and both
    // acts. Service 70 hangs on contract 1 and service 71 on operation 50, both through ID_OBJ.
    run(QStringLiteral(
        "insert into GOLD_TARIF (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) values (4, "
        "'585', 100, 90, 1);\n"
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (1, 'Оцінка', 0);\n"
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (2, 'Продовження', 1);\n"
        "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, DEPOSIT_PLACE) values (1, 100000, 1);\n"
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE, OP_SUM) values (50, 1, '2010-03-09', "
        "500);\n"
        "insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (60, 1, 'Каблучка');\n"
        "insert into SUBJECTS_GOLD (ID, ID_PROB, PROB_NAME, WEIGHT) values (60, 4, '585', 2.5);\n"
        "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, PRICE) values (70, 1, 'Оцінка', 1, 10);\n"
        "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, PRICE) values (71, 2, 'Продовження', 50, "
        "20);\n"
        "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR) values (80, 20, 1, 60);\n"
        "insert into ACT_SUBJ_GOLD (ID, ID_PROBE, PROBE_NAME, WEIGHT) values (80, 4, '585', 2.5);\n"
        "insert into ACT_SUBJ (ID, ID_ACT) values (81, 22);\n"
        "insert into COMMISSION_HEADER (ID, TABLE_DOC, ID_DOC) values (90, 'ACT', 20);\n"
        "insert into COMMISSION (ID, ID_HEADER, NAME, SORT_ORDER) values (91, 90, 'Голова', 1);\n"
        // A parcel's commission whose parcel has the act's key stays behind.
        "insert into COMMISSION_HEADER (ID, TABLE_DOC, ID_DOC) values (92, 'PARCEL', 20);\n"
        "insert into COMMISSION (ID, ID_HEADER, NAME, SORT_ORDER) values (93, 92, 'Кур''єр', 1);\n"
        // The children's triggers stamped their documents with today: back into the period.
        "update PENALTY_CONTRACTS set MODIFY_DATE = '2010-03-11';\n"
        "update ACT set MODIFY_DATE = '2010-03-11';\n"));
    {
        const auto e = exporter();
        e->exportToFile(path_, e->getExportIds());
    }
    // Children: 7 of the contract, the assay of the metal kind, 5 of the given act, 2 of the usual one.
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The contract's 7 are deposit, operation, item, its gold row, two services and the import
    // line; the given act's 5 are item, gold row, commission header, member and import line. That
    // makes 7 + 1 + 5 + 2 = 15 children, and with 8 lines that have no parent, 23 in all: the
    // contract, two orders, two acts, the metal kind and two services.
    EXPECT_EQ(tolvtest::checkExchangeFile(path_), QStringLiteral("23 15"))
        << writeExchangeText(readExchangeFile(file.readAll())).toStdString();
}

TEST_F(ExportWriteTest, AFailingHistoryLeavesNoFileNoRowAndNoBlockedAct) {
    run(QStringLiteral("create exception E_TEST 'history refused';\n"));
    run(
        QStringLiteral("set term ^ ;\ncreate trigger EH_FAIL for EXPORT_HISTORY before insert as begin "
                       "exception E_TEST; end^\nset term ; ^\n"));
    const auto e = exporter();
    EXPECT_NE(errorText([&] { e->exportToFile(path_, e->getExportIds()); }), QStringLiteral("<no error>"));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(progress_.completed);
    // scalar() does not read through the exporter's transaction, so these checks see what was
    // committed, not what the failed export may still hold open.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from EXPORT_HISTORY")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = 20")).toInt(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("select GUID from DIR_FILIAL where ID = 5")).isNull());
}

}  // namespace
