// The export dialog offscreen over a fresh database: both pages with their rows, the marks of the acts
// for the central office, the period start re-filtering every list, and "Экспорт" with its refusals, its
// confirmation, the file chooser proposing the last file and the file written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ExportRows.h"
#include "f_Export.h"
#include "f_FilialSelect.h"
#include "kv_FbUtil.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/OwnSettingsFile.h"
#include "u_Act.h"
#include "u_Exporter.h"

namespace {

using namespace exporttest;
using ExportImport::Exporter;
using ExportImport::TFExport;

class ExportDialogTest : public ExportRows {
protected:
    void SetUp() override {
        ExportRows::SetUp();
        ui::Form::setLanguage(ui::kLanguageRussian);
        contract(1, QStringLiteral("3-0001"), day(2010, 3, 10));
        contract(2, QStringLiteral("3-0002"), day(2010, 3, 1));
        order(10, 0, day(2010, 3, 10));
        act(20, true, day(2010, 3, 1));
        act(21, true, day(2010, 3, 10));
        act(22, false, day(2010, 3, 10));
        // A key above the generator's: the export's own history row takes the next one.
        exported(100, QStringLiteral("2010-02-01"), QStringLiteral("2010-03-01"));
    }

    // The dialog as the launcher builds it, shown.
    std::unique_ptr<TFExport> dialog() {
        auto d = std::make_unique<TFExport>();
        auto transaction = udb::createTransaction(&db_.db());
        transaction->start();
        d->setExporter(std::make_unique<Exporter>(kBranch, transaction.get()));
        d->setTransaction(std::move(transaction));
        d->show();
        return d;
    }
    static int rows(ui::DbGrid* grid) { return grid->model()->rowCount(); }
    static std::vector<int> marked(TFExport& d) { return d.exporter()->getGivenActs()->chosenIds(); }
    // The start typed into its field, as a user would.
    static void typeStart(TFExport& d, const QString& text) {
        d.ed_Date1->lineEdit()->selectAll();
        QTest::keyClicks(d.ed_Date1->lineEdit(), text);
    }
    QStringList infos() const {
        QStringList out;
        for (const auto& s : boxes.shown)
            if (s.type != ui::MsgType::Confirmation) out << s.text;
        return out;
    }
    static int scalar(const QString& sql) {
        ufb::AutoQuery q(sql, nullptr);
        q->open();
        return q->field(0)->asInteger();
    }

    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile settings{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    QTemporaryDir out;
};

TEST_F(ExportDialogTest, BothPagesListTheirRowsAndTheStartRefiltersThem) {
    const auto d = dialog();
    EXPECT_EQ(d->pc_export->tabText(0), QStringLiteral("Договоры"));
    EXPECT_EQ(d->pc_export->tabText(1), QStringLiteral("Акты"));
    EXPECT_EQ(d->ed_Date1->date().date(), QDate(2010, 3, 1));
    EXPECT_EQ(d->ed_Date2->date().date(), QDate(2010, 3, 10));
    EXPECT_TRUE(d->ed_Date2->isEnabled()) << "the period's end is readable";
    EXPECT_TRUE(d->ed_Date2->isReadOnly());
    // Both dates show whole (the text and the edit's frame and margins, four pixels a side), and the
    // form is wide enough for its period and buttons side by side.
    for (ui::DateEdit* edit : {d->ed_Date1, d->ed_Date2})
        EXPECT_GE(edit->lineEdit()->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8);
    EXPECT_GE(d->width(), d->minimumSizeHint().width());
    EXPECT_GE(d->width(), 400);
    EXPECT_EQ(rows(d->grid_Contracts), 2);
    EXPECT_EQ(rows(d->grid_CashBook), 1);
    EXPECT_EQ(rows(d->grid_usualActs), 1);
    EXPECT_EQ(rows(d->grid_givenActs), 2);
    EXPECT_EQ(marked(*d), (std::vector<int>{20, 21}));

    // A double click on the first act for the central office unmarks it; a second marks it again.
    d->pc_export->setCurrentWidget(d->ts_acts);
    QTest::qWait(0);
    ui::DbGrid* given = d->grid_givenActs;
    const QPoint first = given->visualRect(given->model()->index(0, 0)).center();
    const auto doubleClick = [&] {
        QTest::mouseClick(given->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(given->viewport(), Qt::LeftButton, {}, first);
    };
    doubleClick();
    EXPECT_EQ(marked(*d), (std::vector<int>{21}));
    doubleClick();
    EXPECT_EQ(marked(*d).size(), 2u);

    // A later start: every list is filtered anew, the act of 01.03 leaves the list and its mark.
    typeStart(*d, QStringLiteral("02.03.2010"));
    EXPECT_EQ(d->exporter()->getStartDate().date(), QDate(2010, 3, 2));
    EXPECT_EQ(rows(d->grid_Contracts), 1);
    EXPECT_EQ(rows(d->grid_CashBook), 1);
    EXPECT_EQ(rows(d->grid_usualActs), 1);
    EXPECT_EQ(rows(d->grid_givenActs), 1);
    EXPECT_EQ(marked(*d), (std::vector<int>{21}));
    // Back: the act is listed again, unmarked.
    typeStart(*d, QStringLiteral("01.03.2010"));
    EXPECT_EQ(rows(d->grid_Contracts), 2);
    EXPECT_EQ(rows(d->grid_givenActs), 2);
    EXPECT_EQ(marked(*d), (std::vector<int>{21}));
    d->close();
}

TEST_F(ExportDialogTest, ExportRefusesAsksAndWritesTheFileItsNameRemembered) {
    const QString path = QDir(out.path()).filePath(QStringLiteral("3.tve"));
    const auto d = dialog();
    struct Case {
        const char* name;
        QString start;
        std::vector<ui::ModalResult> answers;
        std::vector<std::optional<QString>> files;
        QStringList messages;
        int confirmations;
        int choosers;
    };
    const Case cases[] = {
        {"a start after the last export",
         QStringLiteral("02.03.2010"),
         {},
         {},
         {QStringLiteral(" Начальную дату экспорта нельзя установить позже, чем 01.03.2010 т.к. в этот день "
                         "был осуществлен последний экспорт.")},
         0,
         0},
        {"the confirmation refused", QStringLiteral("01.03.2010"), {ui::ModalResult::No}, {}, {}, 1, 0},
        {"the chooser cancelled",
         QStringLiteral("01.03.2010"),
         {ui::ModalResult::Yes},
         {std::nullopt},
         {},
         1,
         1},
        {"written",
         QStringLiteral("01.03.2010"),
         {ui::ModalResult::Yes},
         {path},
         {QStringLiteral("Экспорт выполнен успешно.\n\nФайл экспорта:\n") + path},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        boxes.saveChoosers.clear();
        boxes.answers = {c.answers.begin(), c.answers.end()};
        boxes.chosenSaveFiles = {c.files.begin(), c.files.end()};
        typeStart(*d, c.start);
        QTest::mouseClick(d->bt_Ok, Qt::LeftButton);
        EXPECT_EQ(infos(), c.messages);
        EXPECT_EQ(static_cast<int>(boxes.shown.size()) - infos().size(), c.confirmations);
        ASSERT_EQ(static_cast<int>(boxes.saveChoosers.size()), c.choosers);
        EXPECT_EQ(QFile::exists(path), c.files.size() == 1 && c.files[0].has_value());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from EXPORT_HISTORY")), QFile::exists(path) ? 2 : 1);
    }
    // The act of 01.03 came back unmarked with the start: the confirmation named the other one only.
    EXPECT_TRUE(boxes.shown.front().text.contains(QStringLiteral("№А-21")));
    EXPECT_FALSE(boxes.shown.front().text.contains(QStringLiteral("№А-20")));
    EXPECT_EQ(boxes.saveChoosers[0].defaultExtension, QStringLiteral("*.tve"));
    EXPECT_TRUE(boxes.saveChoosers[0].askOverwrite);
    EXPECT_EQ(boxes.saveChoosers[0].filter, QStringLiteral("файлы экспорта (*.tve);;все файлы (*.*)"));
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = 21")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED from ACT where ID = 20")), 0);
    // The exported act left the list; the unmarked one stays.
    EXPECT_EQ(rows(d->grid_givenActs), 1);
    d->close();

    // The per-user file keeps the last name, and the next export proposes it.
    QFile ini(userIni.path());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString iniText = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(iniText.contains(QStringLiteral("[TFExport]"))) << iniText.toStdString();
    EXPECT_TRUE(iniText.contains(QStringLiteral("SaveDialog.FileName=") + path)) << iniText.toStdString();
    contract(3, QStringLiteral("3-0003"), day(2010, 3, 11));
    const auto next = dialog();
    boxes.saveChoosers.clear();
    boxes.chosenSaveFiles = {std::nullopt};
    QTest::mouseClick(next->bt_Ok, Qt::LeftButton);
    ASSERT_EQ(boxes.saveChoosers.size(), 1u);
    EXPECT_EQ(boxes.saveChoosers[0].proposedName, path);
    next->close();
}

TEST_F(ExportDialogTest, AnEmptySelectionSaysSoAndWritesNothing) {
    run(QStringLiteral("delete from ACT; delete from WARRANTES; delete from PENALTY_CONTRACTS;\n"));
    const auto d = dialog();
    QTest::mouseClick(d->bt_Ok, Qt::LeftButton);
    // The period ends on the day of the newest change: the message says where that day's changes go.
    EXPECT_EQ(infos(), QStringList{QStringLiteral("Нет информации для экспорта\nИзменения, сделанные %1 и "
                                                  "позже, войдут в следующий экспорт.")
                                       .arg(d->ed_Date2->text())});
    EXPECT_FALSE(d->ed_Date2->text().isEmpty());
    EXPECT_TRUE(boxes.saveChoosers.empty());
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from EXPORT_HISTORY")), 1);
    d->close();
}

// The main window's entry: the branch chooser first, then the dialog on the contracts' page.
TEST_F(ExportDialogTest, TheLauncherAsksForTheBranchThenShowsTheDialog) {
    bool shown = false;
    tolvtest::onModal<TolvMain::TFFilialSelect>([&](TolvMain::TFFilialSelect& w) {
        tolvtest::onModal<TFExport>([&](TFExport& d) {
            shown = true;
            EXPECT_EQ(d.pc_export->currentWidget(), d.ts_contrs);
            EXPECT_EQ(rows(d.grid_Contracts), 2);
            d.bt_Cancel->click();
        });
        w.combo_Filial->setKeyValue(kBranch);
        EXPECT_EQ(w.selectedId(), kBranch);
        w.btOK->click();
    });
    TFExport::scExecute();
    EXPECT_TRUE(shown);
}

}  // namespace
