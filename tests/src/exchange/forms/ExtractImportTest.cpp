// A file written out by "Извлечь" imports as the file it was stored from: the branch's real export
// extracted from the export history, and a file the office imported extracted from the import history,
// each imported into a fresh office database and compared with the original's import.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "f_ExportHistory.h"
#include "f_ImportHistory.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/exchange/BranchFile.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"

namespace {

using namespace importtest;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class ExtractImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { branchFile(); }

    // Shows a history over the database, extracts its newest file to `out` and closes it.
    void extract(fb::Database& db, const std::function<void()>& show) {
        fb::Transaction read(&db);
        read.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait"), QStringLiteral("read")});
        TolvMain::setSelectTransact(&read);
        boxes_.chosenSaveFiles = {out_};
        tolvtest::onModal<TFExchangeHistory>([](TFExchangeHistory& w) {
            QTest::mouseClick(w.Button2, Qt::LeftButton);
            QTest::mouseClick(w.Button1, Qt::LeftButton);
        });
        show();
        TolvMain::setSelectTransact(nullptr);
        EXPECT_EQ(boxes_.saveChoosers.size(), 1u);
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    }
    // What a fresh office holds of the branch after importing the file.
    static QString importedIntoAFreshOffice(const QByteArray& file) {
        tolvtest::TestDatabase office;
        fillOffice(office.db());
        importFile(office.db(), file);
        return branchRelations();
    }

    tolvtest::ScopedUserIni userIni_;
    tolvtest::OwnSettingsFile settings_{QByteArray()};
    ui::ScriptedDialogs boxes_;
    ui::ScopedDialogs scoped_{&boxes_};
    QTemporaryDir dir_;
    const QString out_ = dir_.filePath(QStringLiteral("extracted.tve"));
};

TEST_F(ExtractImportTest, AFileExtractedFromTheExportHistoryImportsLikeTheExportedFile) {
    const QString exported = dir_.filePath(QStringLiteral("3.tve"));
    {
        tolvtest::TestDatabase branch;
        fillBranch(branch.db());
        auto transaction = udb::createTransaction(&branch.db());
        transaction->start();
        Exporter exporter(count(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1")),
                          transaction.get());
        firstPeriod(exporter);
        exporter.exportToFile(exported, exporter.getExportIds());
        transaction->rollback();
        extract(branch.db(), &TFExportHistory::scExecute);
    }
    const QByteArray original = readAll(exported);
    ASSERT_GT(original.size(), 100);
    EXPECT_EQ(readAll(out_), original);
    const QString imported = importedIntoAFreshOffice(original);
    EXPECT_TRUE(imported.contains(QStringLiteral("А-2"))) << imported.toStdString();
    EXPECT_EQ(importedIntoAFreshOffice(readAll(out_)), imported);
}

TEST_F(ExtractImportTest, AFileExtractedFromTheImportHistoryIsTheImportedFileAndImportsAlike) {
    QString imported;
    {
        tolvtest::TestDatabase office;
        fillOffice(office.db());
        importFile(office.db(), branchFile());
        imported = branchRelations();
        extract(office.db(), &TFImportHistory::scExecute);
    }
    EXPECT_EQ(readAll(out_), branchFile());
    EXPECT_TRUE(imported.contains(QStringLiteral("А-2"))) << imported.toStdString();
    EXPECT_EQ(importedIntoAFreshOffice(readAll(out_)), imported);
}

}  // namespace
