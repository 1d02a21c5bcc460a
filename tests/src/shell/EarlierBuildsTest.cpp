// The database of every earlier build, as that build's own tool made it and an office then worked on it
// for a day, is upgraded on its file by this build's tool as the README says an office runs it: it becomes
// the database this build makes afresh, keeps every row, and the program's version check takes it. A run on
// a file that fails says truly what the program will do with the file it leaves, in every state it may
// have found it in.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "DbUpgrade.h"
#include "PenaltyDirectories.h"
#include "U_VersionManager.h"
#include "kv_FbUtil.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/src/shell/EarlierBuilds.h"
#include "tests/support/DbBuilds.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace {

class EarlierBuildsTest : public ::testing::TestWithParam<int> {};

TEST_P(EarlierBuildsTest, ItsDatabaseIsUpgradedOnItsFileWhole) {
    const int build = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("office.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(build, path));
    earlier::Rows before;
    {
        fb::Database db(path);
        db.open();
        ASSERT_EQ(dbupgrade::databaseBuild(db), build) << "the fixture records another build";
        // The rules its tool recorded are its build's, as db/builds.txt keeps them, and its program takes it.
        const QString recorded = earlier::recordedRules(db);
        if (!recorded.isEmpty()) {
            EXPECT_EQ(recorded.toStdString(), tolvtest::keptBuildDigests()[build].rules.toStdString());
        }
        EXPECT_EQ(earlier::refusalOfTheProgramOf(build, db).toStdString(), std::string());
        before = earlier::rowsOf(db);
        db.close();
    }
    const earlier::ToolEnd end = earlier::upgradeWithTool(path);
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    tolvtest::ProgramConnection connection(path, {}, {});
    earlier::expectUpgradedWhole(connection.db(), before);
    // The program of the fixture's build refuses it now as newer than itself.
    EXPECT_TRUE(earlier::refusalOfTheProgramOf(build, connection.db())
                    .startsWith(QStringLiteral("Версия программы меньше, чем версия базы данных")));
}

// A run on a file that fails (a rules file the engine refuses) leaves the file as it found it, and says what
// the program then does with it: takes it, or refuses it for a run an earlier upgrade left open. Each
// state a file can be found in: an earlier build's, one a killed run left open, and each of them as a failed
// run left it.
TEST(UpgradeWordsTest, AFailedRunOnAFileSaysWhatTheProgramWillDoWithIt) {
    QTemporaryDir failing;
    ASSERT_NO_FATAL_FAILURE(earlier::failingDbDir(failing.path(), QStringLiteral("099_refused.sql")));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    const int build = earlier::programsBuild() - 1;

    const struct {
        const char* name;
        bool killedRunOpen;
        const char* words;
    } states[] = {
        {"an earlier build's file", false, "the program of that build works with it"},
        {"a file a killed run left open", true, "so the program refuses it until a run finishes"},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("office.fdb"));
        ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(build, path));
        if (state.killedRunOpen) {
            fb::Database db(path);
            db.open();
            fb::Transaction t(&db);
            fb::Statement st(&t);
            st.setSql(
                QStringLiteral("insert into DB_UPGRADE (ID, STARTED, FROM_BUILD) select coalesce(max(ID), 0) "
                               "+ 1, current_timestamp, %1 from DB_UPGRADE")
                    .arg(build));
            st.execute();
            st.close();
            t.commit();
            db.close();
        }
        // Found so, and found as the first failed run left it.
        for (const char* run : {"the first failed run", "a failed run after it"}) {
            SCOPED_TRACE(run);
            const earlier::ToolEnd end = earlier::upgradeWithTool(path, {}, {.dbDir = failing.path()});
            EXPECT_EQ(end.status, 1);
            EXPECT_TRUE(end.output.contains(QLatin1String(state.words))) << end.output.toStdString();
            tolvtest::ProgramConnection connection(path, {}, {});
            EXPECT_EQ(dbupgrade::databaseBuild(connection.db()), build);
            // The program of that build takes it unless a run is open; this build's names the upgrade.
            EXPECT_EQ(earlier::refusalOfTheProgramOf(build, connection.db()).isEmpty(), !state.killedRunOpen);
            EXPECT_TRUE(
                Common::VersionManager().refusal().contains(QStringLiteral("tolvanix-createdb --upgrade")));
        }
    }
}

// A database of this program's build made from a db/ of other rules (as the build before this one's program
// and tool took a database of its number with either of its two forms of rules): the program refuses it,
// naming the run that applies its rules; that run applies them whole, closing the other rules' doors, and
// the program then takes it.
TEST(UpgradeWordsTest, ADatabaseOfThisBuildMadeWithOtherRulesIsRefusedUntilTheToolAppliesThisBuilds) {
    QTemporaryDir other;
    ASSERT_NO_FATAL_FAILURE(earlier::failingDbDir(other.path(), QStringLiteral("099_refused.sql")));
    ASSERT_TRUE(QFile::remove(other.filePath(QStringLiteral("rules/099_refused.sql"))));
    {
        // The other form: one door more for the cashier.
        QFile rights(other.filePath(QStringLiteral("rules/090_rights.sql")));
        ASSERT_TRUE(rights.open(QIODevice::Append));
        rights.write("grant insert on DB_VERSION to role AGENTROLE;\ncommit;\n");
    }
    // Made as the tool makes a database: the seed's build brought up to date from that folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("office.fdb"));
    tolvtest::TestDatabase::build(path, tolvtest::TestDatabase::Stage::Seed);
    {
        fb::Database db(path);
        db.open();
        dbupgrade::upgrade(db, other.path());
        db.close();
    }
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    const auto version = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    const auto doorOpen = [](fb::Database& db) {
        fb::Transaction t(&db);
        fb::Statement st(&t);
        st.setSql(
            QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'AGENTROLE' and "
                           "RDB$RELATION_NAME = 'DB_VERSION' and RDB$PRIVILEGE = 'I'"));
        st.execute();
        const bool open = st.fetch() && st.value(0).toInt() > 0;
        st.close();
        t.commit();
        return open;
    };
    {
        tolvtest::ProgramConnection connection(path, {}, {});
        ASSERT_EQ(dbupgrade::databaseBuild(connection.db()), earlier::programsBuild());
        ASSERT_TRUE(doorOpen(connection.db()));
        EXPECT_EQ(Common::VersionManager().refusal().toStdString(),
                  QStringLiteral("Правила кассира в базе данных %1 — не те, с которыми собрана программа "
                                 "(сборка %2).\nПримените правила программы, запустив:\n"
                                 "tolvanix-createdb --upgrade %1")
                      .arg(path)
                      .arg(earlier::programsBuild())
                      .toStdString());
    }
    const earlier::ToolEnd end = earlier::upgradeWithTool(path);
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    EXPECT_TRUE(
        end.output.contains(QStringLiteral("rules applied at build %1").arg(earlier::programsBuild())))
        << end.output.toStdString();
    tolvtest::ProgramConnection connection(path, {}, {});
    EXPECT_FALSE(doorOpen(connection.db()));
    EXPECT_EQ(Common::VersionManager().refusal().toStdString(), std::string());
}

// An earlier build let its windows store numbers their columns now refuse: the upgrade keeps such rows as
// they are, and every list the program makes of them loads them as stored.
TEST(UpgradeStoredNumbersTest, RowsHoldingNumbersTheirColumnsRefuseLoadAfterTheUpgrade) {
    const int build = earlier::programsBuild() - 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("office.fdb"));
    ASSERT_NO_FATAL_FAILURE(earlier::restoreFixture(build, path));
    {
        fb::Database db(path);
        db.open();
        fb::Transaction t(&db);
        for (const char* sql : {
                 "update DIR_FILIAL set ORDER_NUM_AUTOINC = -1, ACT_AUTOINC = -1 where IS_CURENT = 1",
                 "update SUBJECTS set ITEMS_COUNT = -1 where ID = (select min(ID) from SUBJECTS)",
                 "insert into AUTO_PERC_DAYS (ID, DAYS, CREDIT_PERC, PERC, PENALTY_PERC, MIN_ACCRUAL_DAYS) "
                 "values "
                 "(gen_id(GEN_AUTO_PERC_DAYS_ID, 1), 45, 70, 1, 1, -5)",
                 "update GOLD_TARIF set PRICE_PER_GRAM = -500 where ID = (select min(ID) from GOLD_TARIF)",
                 "insert into DEPOSIT_SUBJECTS (ID, NAME, DEPOSIT_TYPE_ID, ITEMS_COUNT) select "
                 "gen_id(GEN_DEPOSIT_SUBJECTS_ID, 1), 'Мінус', min(ID), -1 from DEPOSIT_TYPES",
             }) {
            fb::Statement st(&t);
            st.setSql(QString::fromUtf8(sql));
            st.execute();
            EXPECT_EQ(st.rowsAffected(), 1) << sql;
        }
        t.commit();
        db.close();
    }
    const earlier::ToolEnd end = earlier::upgradeWithTool(path);
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    const tolvtest::OwnSettingsFile settings{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
    tolvtest::ProgramConnection connection(path, {}, {});
    fb::Database* db = &connection.db();
    const auto key = [](const QString& sql) {
        return udb::getField(nullptr, sql, QStringLiteral("V"), core::Variant(), QString()).toInt();
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ufb::DataSetWrapper>()> list;
        QString keySql;
        const char* column;
        QString shown;
    };
    const Case cases[] = {
        {"the branches", [db] { return std::make_unique<TolvLogic::FilialsDir>(db); },
         QStringLiteral("select ID as V from DIR_FILIAL where IS_CURENT = 1"), "ACT_AUTOINC",
         QStringLiteral("-1")},
        {"the days scale",
         [db] { return std::make_unique<TolvLogic::AutoPercDir>(QStringLiteral("AUTO_PERC_DAYS"), db); },
         QStringLiteral("select ID as V from AUTO_PERC_DAYS where DAYS = 45"), "MIN_ACCRUAL_DAYS",
         QStringLiteral("-5")},
        {"the gold prices", [db] { return std::make_unique<TolvLogic::GoldTarifs>(db); },
         QStringLiteral("select min(ID) as V from GOLD_TARIF"), "PRICE_PER_GRAM", QStringLiteral("-5.00")},
        {"the item names", [db] { return std::make_unique<TolvLogic::DepositSubjsDir>(db); },
         QStringLiteral("select ID as V from DEPOSIT_SUBJECTS where NAME = 'Мінус'"), "ITEMS_COUNT",
         QStringLiteral("-1")},
        {"a contract's items",
         [&key] {
             return std::unique_ptr<ufb::DataSetWrapper>(TolvLogic::ContractSubjects::scCreate(
                 key(QStringLiteral("select ID_CONTRACT as V from SUBJECTS where ITEMS_COUNT = -1")),
                 nullptr));
         },
         QStringLiteral("select ID as V from SUBJECTS where ITEMS_COUNT = -1"), "ITEMS_COUNT",
         QStringLiteral("-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ufb::DataSetWrapper> list = c.list();
        data::Dataset& ds = *list->getDataSet();
        if (!ds.active()) ASSERT_TRUE(list->open());
        ASSERT_TRUE(ds.locate(QStringLiteral("ID"), key(c.keySql)));
        EXPECT_EQ(ds.fieldByName(QString::fromLatin1(c.column)).displayText(), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierBuild, EarlierBuildsTest, ::testing::ValuesIn(earlier::fixtureBuilds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "build" + std::to_string(info.param);
                         });

}  // namespace
