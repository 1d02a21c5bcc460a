// The import's windows driven as a user would: the start dialog, the matching of the directories and
// the review, against a branch's real file and a fresh office database per test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "Book.h"
#include "f_Import.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/exchange/BranchFile.h"

namespace {

using namespace ExportImport;
using namespace importtest;

class ImportFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { branchFile(); }
    void SetUp() override {
        fb::runScript(
            db_.db(),
            QStringLiteral(
                "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (5, 3, 'Філія 3', 1);\n"
                "insert into PLACES (PLACE_ID, PLACE_NAME) values (40, 'Склад ЦО');\n"
                "insert into DIR_DRAGME_TYPE (ID, NAME) values (32, 'Золото');\n"
                "insert into DIR_DRAGME_TYPE (ID, NAME) values (31, 'Серебро');\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (52, '585', 32, 1, 1);\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (51, '750', 32, 1, 1);\n"
                "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, "
                "DEPOSIT_PER_GRAM) values (50, '925', 31, 1, 1);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (70, 'Страхование "
                "залога', 0);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (71, 'Оценка "
                "имущества', 0);\n"
                "commit;\n"));
        QFile file(dir_.filePath(QStringLiteral("3.tve")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(branchFile());
        file.close();
        path_ = file.fileName();
        ui::setDialogs(&dialogs_);
    }
    void TearDown() override { ui::setDialogs(nullptr); }

    // The start dialog answered with the file.
    void startWith(bool alwaysMatch = false) {
        tolvtest::onModal<TFImportBefore>([this, alwaysMatch](TFImportBefore& form) {
            form.setFileName(path_);
            form.chbox_doCorresp->setChecked(alwaysMatch);
            form.but_OK->click();
        });
    }
    // Each directory matched by choosing, for every row, the office entry of the branch's name.
    void matchEveryDirectory(int tables) {
        if (tables == 0) return;
        tolvtest::onModal<TFCorresp>([this, tables](TFCorresp& form) {
            for (int r = 0; r < form.grid_Corresp->rowCount(); ++r) {
                auto* combo = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(r, 1));
                const int at = combo->findText(form.grid_Corresp->item(r, 0)->text());
                if (at > 0) {
                    combo->setCurrentIndex(at);
                    emit combo->activated(at);
                    QApplication::processEvents();
                }
            }
            matchEveryDirectory(tables - 1);
            form.but_OK->click();
        });
    }

    tolvtest::ScopedUserIni userIni_;
    QTemporaryDir dir_;
    QString path_;
    tolvtest::TestDatabase db_;
    tolvtest::OwnSettingsFile settings_{QByteArray()};
    ui::ScriptedDialogs dialogs_;
};

TEST_F(ImportFormTest, TwoOfficeServicesNamedAlikeStayApart) {
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (80, 'Оценка', 0)"),
                 nullptr);
    udb::execSql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (81, 'Оценка', 0)"),
                 nullptr);
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db_.db());
    t->start();
    Correspondentor corresp(t.get());
    corresp.setFilial(5, QStringLiteral("3"), QStringLiteral("Філія 3"));
    std::vector<int> none;
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '1','Оценка' )"), none);
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_ADD_SERVICES ( ID,NAME ) values ( '2','Оценка' )"), none);
    TFCorresp form(corresp, QStringLiteral("DIR_ADD_SERVICES"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Установление соответствия: Справочник: доп.услуг"));
    auto* combo = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(0, 1));
    ASSERT_NE(combo, nullptr);
    // The second "Оценка" of the list.
    const int second = combo->findText(QStringLiteral("Оценка")) + 1;
    ASSERT_EQ(combo->itemText(second), QStringLiteral("Оценка"));
    combo->setCurrentIndex(second);
    emit combo->activated(second);
    QApplication::processEvents();
    EXPECT_EQ(corresp.getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), 1}), 81);
    // The office row matched is offered to the other row no more; the one left still is.
    auto* other = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(1, 1));
    EXPECT_EQ(other->findData(81), -1);
    EXPECT_GT(other->findData(80), 0);
    // The empty entry clears the match.
    auto* first = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(0, 1));
    first->setCurrentIndex(0);
    emit first->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(corresp.getOfficeId({QStringLiteral("DIR_ADD_SERVICES"), 1}), 0);
    // OK with rows unmatched warns and goes on.
    form.but_OK->click();
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_TRUE(dialogs_.shown.back().text.startsWith(QStringLiteral("Внимание!\nНе всем записям")));
    t->rollback();
}

TEST_F(ImportFormTest, TheImportIsReviewedAndCommittedOnlyWithEveryWarehouse) {
    startWith();
    matchEveryDirectory(3);
    bool reviewed = false;
    tolvtest::onModal<TFImport>([&](TFImport& form) {
        reviewed = true;
        EXPECT_EQ(form.L_PointNum->text(), QStringLiteral("3"));
        // Nobody else sees the import before "Импорт".
        EXPECT_EQ(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 0);
        EXPECT_GT(form.grid_contracts->rowCount(), 0);
        for (int r = 0; r < form.grid_contracts->rowCount(); ++r)
            EXPECT_EQ(form.grid_contracts->item(r, 1)->text(), QStringLiteral("Добавлен"));
        ASSERT_EQ(form.grid_givenActs->rowCount(), 1);
        EXPECT_EQ(form.grid_givenActs->item(0, 0)->text(), QStringLiteral("А-2"));
        ASSERT_EQ(form.grid_usualActs->rowCount(), 1);
        // Without a warehouse "Импорт" refuses and the dialog stays.
        form.bt_Import->click();
        ASSERT_FALSE(dialogs_.shown.empty());
        EXPECT_EQ(dialogs_.shown.back().text,
                  QStringLiteral("Не задан склад назначения для предметов залога акта №А-2"));
        EXPECT_TRUE(form.isVisible());
        auto* ware = qobject_cast<QComboBox*>(form.grid_givenActs->cellWidget(0, 2));
        const int place = ware->findData(40);
        ware->setCurrentIndex(place);
        emit ware->activated(place);
        form.bt_Import->click();
    });
    TFImport::scExecute();
    EXPECT_TRUE(reviewed);
    EXPECT_GT(count(QStringLiteral("select count(*) from PENALTY_CONTRACTS where FILIAL_ID = 5")), 0);
    EXPECT_EQ(rows(QStringLiteral("select ID_WARE_TO from ACT where NUM = 'А-2'")), QStringLiteral("40"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from IMPORT_HISTORY")), 1);
    // The contracts carry the office's services.
    EXPECT_EQ(rows(QStringLiteral("select distinct ID_SERVICE from ADD_SERVICES")), QStringLiteral("71"));
}

TEST_F(ImportFormTest, CancelRollsTheImportBackAndSaysSo) {
    const QString before = wholeDatabase();
    startWith(true);
    matchEveryDirectory(3);
    tolvtest::onModal<TFImport>([](TFImport& form) { form.bt_Cancel->click(); });
    TFImport::scExecute();
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Импорт отменён."));
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

TEST_F(ImportFormTest, CancelInTheMatchingCancelsTheImport) {
    const QString before = wholeDatabase();
    startWith();
    tolvtest::onModal<TFCorresp>([](TFCorresp& form) { form.but_Cancel->click(); });
    TFImport::scExecute();
    ASSERT_FALSE(dialogs_.shown.empty());
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Импорт отменён."));
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

// The start dialog keeps the names of earlier files, the newest first, and takes a file dropped on it.
TEST_F(ImportFormTest, TheStartDialogKeepsEarlierNamesAndTakesADroppedFile) {
    {
        TFImportBefore form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Импорт"));
        form.setFileName(QStringLiteral("/tmp/a.tve"));
        form.but_OK->click();
        TFImportBefore again;
        again.setFileName(QStringLiteral("/tmp/b.tve"));
        again.but_OK->click();
    }
    TFImportBefore form;
    EXPECT_EQ(form.history(), (QStringList{QStringLiteral("/tmp/b.tve"), QStringLiteral("/tmp/a.tve")}));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path_)});
    form.show();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.fedit_Import, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.fedit_Import, &drop);
    EXPECT_EQ(form.fileName(), path_);
    // The browse button asks the dialogs seam for an existing file.
    dialogs_.chosenFiles.push_back(QStringLiteral("/tmp/c.tve"));
    form.but_Browse->click();
    ASSERT_EQ(dialogs_.choosers.size(), 1u);
    EXPECT_EQ(dialogs_.choosers[0].caption, QStringLiteral("Открытие файла импорта"));
    EXPECT_TRUE(dialogs_.choosers[0].flag);
    EXPECT_EQ(form.fileName(), QStringLiteral("/tmp/c.tve"));
}

// "Справочник" opens the office's directory; a row added there is offered at once.
TEST_F(ImportFormTest, TheDirectoryButtonOpensTheOfficeDirectoryAndRefillsTheList) {
    std::unique_ptr<fb::Transaction> t = udb::createTransaction(&db_.db());
    t->start();
    Correspondentor corresp(t.get());
    corresp.setFilial(5, QStringLiteral("3"), QStringLiteral("Філія 3"));
    std::vector<int> none;
    corresp.importFromStrings(
        QStringLiteral("insert into DIR_DRAGME_TYPE ( ID,NAME ) values ( '1','Платина' )"), none);
    TFCorresp form(corresp, QStringLiteral("DIR_DRAGME_TYPE"));
    auto* combo = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(0, 1));
    EXPECT_EQ(combo->findText(QStringLiteral("Платина")), -1);
    bool opened = false;
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
        opened = true;
        EXPECT_EQ(book.windowTitle(), QStringLiteral("Справочник типов драг.металлов"));
        udb::execSql(QStringLiteral("insert into DIR_DRAGME_TYPE (ID, NAME) values (33, 'Платина')"),
                     nullptr);
        book.close();
    });
    form.but_Dir->click();
    EXPECT_TRUE(opened);
    combo = qobject_cast<QComboBox*>(form.grid_Corresp->cellWidget(0, 1));
    EXPECT_EQ(combo->itemData(combo->findText(QStringLiteral("Платина"))).toInt(), 33);
    t->rollback();
}

TEST_F(ImportFormTest, ADamagedFileEndsWithItsMessageAndNoChange) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("PK not an archive");
    file.close();
    const QString before = wholeDatabase();
    startWith();
    TFImport::scExecute();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text,
              QStringLiteral("Файл экспорта в неверном формате.\nОшибка при обработке файла."));
    EXPECT_EQ(changes(before, wholeDatabase()).toStdString(), std::string());
}

}  // namespace
