// The databases the tests copy are prepared once a day: their rows are dated from the day they are built.

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TestDatabase.h"

namespace {

using tolvtest::TestDatabase;

// The day the demo was made: its latest exchange rate is dated thirty days before it.
QDate demoDay(const QString& path) {
    fb::Database db(path);
    db.open();
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(QStringLiteral("select max(DATA) from DIR_EXCHANGE"));
    q.execute();
    return q.fetch() ? q.value(0).toDateTime().date().addDays(30) : QDate();
}

// A demo of yesterday in the cache is never copied today, though it stays for a test program that started
// before midnight; those of the days before are removed. The copy a test takes holds today's dates.
TEST(PreparedDatabaseTest, AnEarlierDaysDemoIsNeverCopied) {
    const QDate before = QDate::currentDate();
    const QString yesterday = TestDatabase::preparedPath(true, before.addDays(-1));
    const QString older = TestDatabase::preparedPath(true, before.addDays(-3));
    const auto removed = qScopeGuard([&] {
        QFile::remove(yesterday);
        QFile::remove(older);
    });
    // No database at all: one copied for a test would not open.
    for (const QString& path : {yesterday, older}) {
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("the demo of an earlier day");
    }
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("demo.fdb"));
    TestDatabase::copyPrepared(copy, true);
    const QDate after = QDate::currentDate();
    const QDate made = demoDay(copy);
    EXPECT_TRUE(made >= before && made <= after) << made.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(TestDatabase::prepared(true), TestDatabase::preparedPath(true, after));
    EXPECT_FALSE(QFileInfo::exists(older));
    if (before == after) EXPECT_TRUE(QFileInfo::exists(yesterday));
}

}  // namespace
