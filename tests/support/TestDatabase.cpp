#include "tests/support/TestDatabase.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "DbUpgrade.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/fb/Script.h"

namespace tolvtest {

namespace {

const QStringList kBaseFolders = {QStringLiteral("db/schema"), QStringLiteral("db/seed")};
const QStringList kUpgradeFolders = {QStringLiteral("db/upgrade"), QStringLiteral("db/rules")};
const QString kDemoFolder = QStringLiteral("db/demo");

// A key that changes whenever a script the database is built from does, or the runner that applies them
// and keeps its record of the runs.
QString schemaKey(bool withDemo) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QStringList folders = kBaseFolders + kUpgradeFolders;
    if (withDemo) folders << kDemoFolder;
    folders << QStringLiteral("tools/createdb");
    for (const QString& sub : folders) {
        const QDir dir(TestDatabase::sourceDir() + u'/' + sub);
        for (const QString& name : dir.entryList({QStringLiteral("*.sql"), QStringLiteral("DbUpgrade*.cpp")},
                                                 QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            hash.addData(name.toUtf8());
            hash.addData(f.readAll());
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

std::unique_ptr<TestDatabase> suiteDb;

// Removes the prepared databases of the days before yesterday (a test program started before midnight
// may still copy yesterday's), and those of the builds that kept them per version alone once a day old.
void removeOutdated(const QString& cache, const QDate& today) {
    static const QRegularExpression kDated(QStringLiteral("^(demo|template)-[0-9a-f]+-([0-9]{8})\\.fdb$"));
    static const QRegularExpression kUndated(QStringLiteral("^(demo|template)-[0-9a-f]+\\.fdb$"));
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& file : QDir(cache).entryInfoList({QStringLiteral("*.fdb")}, QDir::Files)) {
        const QRegularExpressionMatch dated = kDated.match(file.fileName());
        const QDate day =
            dated.hasMatch() ? QDate::fromString(dated.captured(2), QStringLiteral("yyyyMMdd")) : QDate();
        if ((day.isValid() && day < today.addDays(-1)) ||
            (kUndated.match(file.fileName()).hasMatch() && file.lastModified() < dayAgo))
            QFile::remove(file.absoluteFilePath());
    }
}

}  // namespace

QString TestDatabase::preparedPath(bool withDemo, const QDate& day) {
    return QStringLiteral(TOLV_TEST_DB_CACHE) +
           (withDemo ? QStringLiteral("/demo-") : QStringLiteral("/template-")) + schemaKey(withDemo) + u'-' +
           day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".fdb");
}

QString TestDatabase::prepared(bool withDemo) {
    const QString cache = QStringLiteral(TOLV_TEST_DB_CACHE);
    QDir().mkpath(cache);
    // Built under a private name and renamed, so that parallel test programs never see half a file.
    const QString tmp = cache + QStringLiteral("/building-%1.fdb").arg(getpid());
    for (;;) {
        const QDate today = QDate::currentDate();
        removeOutdated(cache, today);
        const QString path = preparedPath(withDemo, today);
        if (QFileInfo::exists(path)) return path;
        QFile::remove(tmp);
        TestDatabase::build(tmp, withDemo);
        // Midnight passed while it was built: its rows may be of either day, and it is built again.
        if (QDate::currentDate() != today) continue;
        if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(tmp);
        }
        return path;
    }
}

void TestDatabase::copyPrepared(const QString& path, bool withDemo) {
    QFile::remove(path);
    if (!QFile::copy(prepared(withDemo), path)) {
        throw core::Exception(QStringLiteral("Cannot copy the prepared database to ") + path);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString TestDatabase::sourceDir() {
    return QStringLiteral(TOLV_SOURCE_DIR);
}

void TestDatabase::build(const QString& path, bool withDemo, const QString& password) {
    build(path, withDemo ? Stage::Demo : Stage::Upgraded, password);
}

void TestDatabase::build(const QString& path, Stage stage, const QString& password) {
    fb::Database db(path);
    if (!password.isEmpty()) db.setPassword(password);
    // Every database of the tests is thrown away after use: a commit need not wait for the disk. The
    // copies of the template keep the setting.
    db.setForcedWrites(false);
    db.create();
    for (const QString& sub : kBaseFolders) fb::runScriptFolder(db, sourceDir() + u'/' + sub);
    // As the program's own tool makes a database: the seed's build brought up to date.
    if (stage != Stage::Seed) dbupgrade::upgrade(db, sourceDir() + QStringLiteral("/db"));
    if (stage == Stage::Demo) fb::runScriptFolder(db, sourceDir() + u'/' + kDemoFolder);
    db.close();
}

TestDatabase::TestDatabase() {
    if (!dir_.isValid()) throw core::Exception(QStringLiteral("Cannot create a temporary folder"));
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    copyPrepared(path_);
    db_ = std::make_unique<fb::Database>(path_);
    db_->open();
    change_ = std::make_unique<fb::Transaction>(db_.get());
    change_->setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    change_->setDefaultAction(fb::TransactionAction::Rollback);
    db_->setDefaultTransaction(change_.get());
    TolvMain::setZarvelDb(db_.get());
    TolvMain::setChangeTransact(change_.get());
}

TestDatabase::~TestDatabase() {
    TolvMain::setChangeTransact(nullptr);
    TolvMain::setZarvelDb(nullptr);
    change_.reset();
    try {
        db_->close();
    } catch (...) {
        // The folder is removed below either way.
    }
}

ProgramConnection::ProgramConnection(const QString& databaseName, const QString& user,
                                     const QString& password, const QString& role)
    : db_(std::make_unique<fb::Database>(databaseName)) {
    if (!user.isEmpty()) db_->setUserName(user);
    if (!password.isEmpty()) db_->setPassword(password);
    if (!role.isEmpty()) db_->setRole(role);
    db_->open();
    change_ = std::make_unique<fb::Transaction>(db_.get());
    change_->setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    change_->setDefaultAction(fb::TransactionAction::Rollback);
    db_->setDefaultTransaction(change_.get());
    install();
}

ProgramConnection::~ProgramConnection() {
    bool installed = false;
    try {
        installed = TolvMain::getZarvelDb() == db_.get();
    } catch (const core::Exception&) {
        // No program database at all: none to take back.
    }
    if (installed) {
        TolvMain::setChangeTransact(nullptr);
        TolvMain::setZarvelDb(nullptr);
    }
    change_.reset();
    try {
        db_->close();
    } catch (...) {
        // Going either way.
    }
}

void ProgramConnection::install() {
    TolvMain::setZarvelDb(db_.get());
    TolvMain::setChangeTransact(change_.get());
}

void DbSuite::SetUpTestSuite() {
    suiteDb = std::make_unique<TestDatabase>();
}

void DbSuite::TearDownTestSuite() {
    suiteDb.reset();
}

TestDatabase& DbSuite::testDb() {
    return *suiteDb;
}

}  // namespace tolvtest
