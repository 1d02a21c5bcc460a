// The inventory statement and the branch period statement of the menu "Отчеты": each reaches its
// dialog over the main window and the desktop opens the workbook it writes.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "f_Main.h"
#include "f_Period.h"
#include "platform/core/Formats.h"
#include "platform/os/Shell.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupCombo.h"
#include "r_Invent.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/shell/ShellFixture.h"
#include "u_VersionConfig.h"

namespace {

// Takes two report actions from the menu to the finished file. SetUp builds the program folder and
// brings the window to its logged-in state without the entry routine. The test registers an answer
// for the dialog before it triggers the action, since the dialog is modal and has to be answered
// while the trigger is still running. A replaced open handler collects the paths of the workbooks,
// so no desktop application is started.
class StatementActionsTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        out = folder.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        // Writes the whole file anew over the one from withDemoDatabase, so the [DB] section has
        // to be repeated beside the reports' output folder.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[WordReports]\nPATH=" + out.toUtf8() + "\n");
        const QDir shipped(QStringLiteral(TOLV_REPORT_TEMPLATES));
        QDir().mkpath(folder.filePath(QStringLiteral("reports")));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(
                QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("reports/") + name)));
        // Comes after the settings, templates and database are in place, because it initialises
        // the settings file and builds the window on it.
        makeWindow();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
    }
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        // A disabled QAction ignores trigger(), so the action is enabled first and the test does
        // not depend on the state the rights left it in.
        a->setEnabled(true);
        a->trigger();
    }
    QString out;
};

TEST_F(StatementActionsTest, BothStatementsOpenTheirWorkbooks) {
    QStringList opened;
    const os::OpenHandler previous = os::setOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    // The handler outlives the test unless it is put back, and it refers to the local list; the
    // guard restores the previous one even when an ASSERT returns early.
    const auto restore = qScopeGuard([&previous] { os::setOpenHandler(previous); });

    bool shown = false;
    tolvtest::onModal<TolvReports::TFInvent>([&](TolvReports::TFInvent& d) {
        shown = true;
        EXPECT_EQ(d.parentWidget(), main.get());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Инвентаризационная ведомость"));
        EXPECT_EQ(d.de_Date->date(), core::DateTime::today());
        EXPECT_EQ(d.combo_Filial->keyValue().toInt(), 0);
        d.btn_Print->click();
    });
    trigger("ShowInventReport");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QFileInfo(out).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QStringLiteral("inventRegister")));

    // The demo contracts go back 120 days from the day the database was made.
    const core::DateTime end = core::DateTime::today();
    // 150 days cover the 120 days of contracts with 30 to spare.
    const core::DateTime begin = end.addDays(-150);
    tolvtest::onModal<Common::TFPeriod>([&](Common::TFPeriod& d) {
        // The proposed period is checked before the loop below types over it.
        EXPECT_EQ(d.deEnd->date().date().month(), main->workDate().date().month());
        for (auto [edit, date] : {std::pair{d.deBeg, begin}, std::pair{d.deEnd, end}}) {
            QLineEdit* line = edit->lineEdit();
            line->setFocus();
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            // Home brings the cursor to the first position after clearing, so the digits fill day,
            // month and year in turn; 5 March 2024 is typed as 05032024, without separators.
            QTest::keyClick(line, Qt::Key_Home);
            QTest::keyClicks(line, date.date().toString(QStringLiteral("ddMMyyyy")));
        }
        d.btn_OK->click();
    });
    trigger("a_FilialSpreadSheet");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(QFileInfo(opened[1]).fileName().startsWith(QStringLiteral("filialSpreadSheet")));
}

}  // namespace
