#pragma once
// A fresh embedded database for a test suite: built from the schema and seed files (once per version
// of those files for every test program, then copied), installed as the program-wide database, and
// removed afterwards.

#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/fb/Database.h"
#include "platform/fb/Transaction.h"

namespace tolvtest {

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    fb::Database& db() { return *db_; }
    // The shared change transaction installed with the database (rolls back by default).
    fb::Transaction& changeTransact() { return *change_; }
    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // The source tree's folder, for tests that read the project's own files.
    static QString sourceDir();
    // Builds a new database file from the schema and seed folders and the upgrade scripts (and demo,
    // when asked), without forced writes (a test's database is thrown away); the password is SYSDBA's,
    // for a database made through a server.
    static void build(const QString& path, bool withDemo = false, const QString& password = QString());
    // How far a build goes: the seed alone is the database as the first release made it, which the
    // upgrade scripts then bring up to date.
    enum class Stage { Seed, Upgraded, Demo };
    static void build(const QString& path, Stage stage, const QString& password = QString());
    // The database build() makes from the current scripts (with the demo, when asked): built once a day
    // and shared by every test program through a cache folder of the build tree. Its rows are dated
    // from the day it is built (the demo's contracts, the seed's log), so a tree tested the day after
    // its build, or past midnight, makes it again. Never opened: copied.
    static QString prepared(bool withDemo = false);
    // The cache's file of the prepared database made on that day.
    static QString preparedPath(bool withDemo, const QDate& day);
    // A copy of prepared() at the path, replacing any file there, writable by its owner.
    static void copyPrepared(const QString& path, bool withDemo = false);

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<fb::Database> db_;
    std::unique_ptr<fb::Transaction> change_;
};

// The program's connection as its login opens it (user, password, role; empty ones left as they are),
// with the shared change transaction, installed as the program-wide database while the object lives.
class ProgramConnection {
public:
    ProgramConnection(const QString& databaseName, const QString& user, const QString& password,
                      const QString& role = QString());
    ~ProgramConnection();
    ProgramConnection(const ProgramConnection&) = delete;
    ProgramConnection& operator=(const ProgramConnection&) = delete;

    fb::Database& db() { return *db_; }
    fb::Transaction& changeTransact() { return *change_; }
    // Makes this connection the program-wide one again (after another was installed meanwhile).
    void install();

private:
    std::unique_ptr<fb::Database> db_;
    std::unique_ptr<fb::Transaction> change_;
};

// A test suite that shares one fresh database among its tests; each test works on rows of its own.
class DbSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TestDatabase& testDb();
};

}  // namespace tolvtest
