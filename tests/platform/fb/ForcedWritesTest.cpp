// Forced writes of a new database: on unless the creator turns them off (a test's throwaway database),
// and kept by the file, so that every later connection and every copy works the same way.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace {

// The database's own record of the setting, as the engine keeps it in the header page.
int forcedWritesOf(const QString& path) {
    fb::Database db(path);
    db.open();
    fb::Transaction t(&db);
    fb::Statement s(&t);
    s.setSql(QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE"));
    s.execute();
    const int value = s.fetch() ? s.value(0).toInt() : -1;
    s.close();
    t.commit();
    db.close();
    return value;
}

TEST(ForcedWritesTest, OnUnlessTheCreatorTurnsThemOffAndACopyKeepsTheSetting) {
    struct Row {
        const char* name;
        bool turnOff;
        int expected;
    };
    const Row rows[] = {
        {.name = "as the program creates", .turnOff = false, .expected = 1},
        {.name = "a throwaway database", .turnOff = true, .expected = 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.fdb"));
        {
            fb::Database db(path);
            EXPECT_TRUE(db.forcedWrites());
            if (row.turnOff) db.setForcedWrites(false);
            db.create();
            db.close();
        }
        EXPECT_EQ(forcedWritesOf(path), row.expected);
        const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
        ASSERT_TRUE(QFile::copy(path, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(forcedWritesOf(copy), row.expected);
    }
}

}  // namespace
