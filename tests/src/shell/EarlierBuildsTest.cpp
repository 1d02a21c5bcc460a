// The database of every earlier build, as that build's own tool made it and an office then worked on it
// for a day, is upgraded on its file by this build's tool as the README says an office runs it: it becomes
// the database this build makes afresh, keeps every row, and the program's version check takes it.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DbUpgrade.h"
#include "tests/src/shell/EarlierBuilds.h"
#include "tests/support/TestDatabase.h"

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
        before = earlier::rowsOf(db);
        db.close();
    }
    const earlier::ToolEnd end = earlier::upgradeWithTool(path);
    ASSERT_EQ(end.status, 0) << end.output.toStdString();
    tolvtest::ProgramConnection connection(path, {}, {});
    earlier::expectUpgradedWhole(connection.db(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryEarlierBuild, EarlierBuildsTest, ::testing::ValuesIn(earlier::fixtureBuilds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "build" + std::to_string(info.param);
                         });

}  // namespace
