// The export and import histories on a fresh database per test, driven with clicks offscreen: the
// list and its order, the documents of the selected exchange, "Извлечь" writing the stored file
// unchanged, and the two languages. Export rows come from a real export.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

#include "f_ExportHistory.h"
#include "f_ImportHistory.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Script.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_ExchangeFile.h"
#include "u_ExportImport.h"
#include "u_Exporter.h"

namespace {

using namespace ExportImport;

// With TOLV_GRAB naming a folder, the windows are saved there as pictures to be looked at.
void grab(QWidget& window, const QString& file) {
    // Without the variable nothing is written, so ordinary runs leave no pictures behind. The
    // picture format follows from the suffix of the file name.
    if (qEnvironmentVariableIsSet("TOLV_GRAB"))
        window.grab().save(qEnvironmentVariable("TOLV_GRAB") + u'/' + file);
}

// A file that can't be opened gives a marker and not an empty array, so a comparison with empty
// content still tells an empty file from a missing one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The two histories: the tables behind each and how its dialog is shown.
struct History {
    // Labels the failure traces and starts the picture file names.
    const char* name;
    // Serves as a prefix in the SQL: EXPORT leads to EXPORT_HISTORY, EXPORT_HISTORY_ITEMS,
    // EXPORT_FILE and EXPORT_ID, so both histories must keep the same naming pattern.
    const char* table;      // EXPORT or IMPORT
    const char* dateField;  // DATE_EXPORT or DATE_IMPORT
    // The grid column that shows the branch's number. The row itself stores the branch's id in
    // ID_FILIAL under the same name in both tables.
    const char* branchField;
    std::function<void()> show;
};

// The tests loop over pointers to these two objects, and BothLanguages picks its expected texts by
// comparing with &kExport, so a copy would not be recognised.
const History kExport{"export", "EXPORT", "DATE_EXPORT", "FILIAL_NUMBER", &TFExportHistory::scExecute};
const History kImport{"import", "IMPORT", "DATE_IMPORT", "IMPORT_FROM_POINT", &TFImportHistory::scExecute};

// Holds a seeded database, the transaction the dialogs select through, and scripted answers for
// message boxes and file choosers. The members are destroyed in reverse order of declaration, and
// that order matters for the database and the dialog script.
class ExchangeHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Form::setLanguage(ui::kLanguageRussian);
        read_ = std::make_unique<fb::Transaction>(&db_.db());
        // Read committed lets an open dialog see rows that other transactions commit after this
        // one started. The tests need that, since they add history rows and even change them while
        // the window is shown.
        read_->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                          QStringLiteral("nowait"), QStringLiteral("read")});
        // Only the raw pointer is handed over; the fixture stays the owner and has to withdraw it
        // in TearDown before the transaction goes.
        TolvMain::setSelectTransact(read_.get());
        // The ids here are the ones the item strings of the tests refer to: contract 1, warrants
        // 10 and 11, register 30, acts 20 and 22, rate 40. The branch has id 5 but number 3, so a
        // grid that showed the id in place of the number would be noticed.
        run(QStringLiteral(
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) values (5, 3, 'Філія 3', 0, "
            "1);\n"
            "insert into PLACES (PLACE_ID, PLACE_NAME) values (1, 'Склад 1');\n"
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME) values (7, 'Мар''яненко');\n"
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CONTRACT_NUM, CONTRACT_DATE, FILIAL_ID, IS_ARCHIVE, "
            "CLIENT_ID) values (1, '3-0001', '2010-01-10', 5, 0, 7);\n"
            "insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM) values (10, 5, '10', "
            "'2010-01-11', 0, 100);\n"
            "insert into WARRANTES (ID, ID_FILIAL, NUMBER, W_DATE, W_TYPE, W_SUM) values (11, 5, '11', "
            "'2010-01-12', 1, 100);\n"
            "insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE) values (30, 5, 0, 4, "
            "'2010-01-13');\n"
            "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_FILIAL, ID_WARE_FROM, ID_WARE_TO, "
            "IS_BLOCKED) values (20, 'А-20', '2010-01-14', 1, 5, 1, NULL, 0);\n"
            "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_FILIAL, ID_WARE_FROM, ID_WARE_TO, "
            "IS_BLOCKED) values (22, 'А-22', '2010-01-15', 1, 5, 1, 1, 0);\n"
            "insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values (40, 5, 800, "
            "'2010-01-16');\n"
            "update PENALTY_CONTRACTS set MODIFY_DATE = '2010-03-09' where CONTRACT_ID = 1;\n"
            "update WARRANTES set MODIFY_DATE = '2010-03-10';\n"
            "update ACT set MODIFY_DATE = '2010-03-10';\n"));
    }
    // The global pointer is cleared before the transaction is destroyed, so nothing can select
    // through a dead object. The language is global too and would otherwise leak into the next
    // test.
    void TearDown() override {
        TolvMain::setSelectTransact(nullptr);
        read_.reset();
        ui::Form::setLanguage(ui::kLanguageRussian);
    }
    // The appended commit makes the changes visible to the read-committed transaction. The script
    // must therefore end its last statement with a semicolon.
    void run(const QString& script) { fb::runScript(db_.db(), script + QStringLiteral("commit;\n")); }

    // A history row as the other end's program leaves it, with its items ("type:id:number").
    void historyRow(const History& h, int id, const QString& at, const QString& branch,
                    const QByteArray& file, const QStringList& items = {}) {
        // The branch is spliced into the statement as text, so it has to be a valid SQL literal
        // such as 5. The period is the same for each row; a test that needs different periods
        // updates them afterwards.
        const QString table = QString::fromLatin1(h.table);
        {
            ufb::AutoQuery q(
                QStringLiteral("insert into %1_HISTORY (ID, %2, ID_FILIAL, DATE_START, DATE_END, "
                               "%1_FILE) values (:ID, :AT, %3, '2010-01-01', '2010-01-31', :F)")
                    .arg(table, QString::fromLatin1(h.dateField), branch),
                nullptr);
            q->setParam(QStringLiteral("ID"), id);
            q->setParam(QStringLiteral("AT"), core::Variant(at));
            // Latin-1 maps each byte to the character with the same code, 0xD0 to U+00D0 for
            // example, so a binary exchange file passes through the string parameter without
            // losing bytes.
            q->setParam(QStringLiteral("F"), QString::fromLatin1(file));
            q->execSql();
        }  // committed with its query, before the items that refer to it
        for (const QString& item : items) {
            const QStringList parts = item.split(u':');
            // The parts are reordered on the way in: "5:40:800" becomes ITEM '800', ITEM_TYPE 5
            // and ID_ITEM 40. The number may hold neither a colon, which would split it, nor an
            // apostrophe, which would end the SQL literal.
            udb::execSql(
                QStringLiteral("insert into %1_HISTORY_ITEMS (%1_ID, ITEM, ITEM_TYPE, ID_ITEM) values "
                               "(%2, '%3', %4, %5)")
                    .arg(table)
                    .arg(id)
                    .arg(parts[2], parts[0], parts[1]),
                nullptr);
        }
    }
    // A real export of branch 3's changes; the file it wrote.
    QByteArray exportNow(const QString& path) {
        // The exporter takes the branch's id 5, not its number 3. Besides the file, the export
        // leaves a row with its items in the export history, which is why the extraction test
        // needs no historyRow call.
        auto transaction = udb::createTransaction(&db_.db());
        transaction->start();
        Exporter exporter(5, transaction.get());
        exporter.exportToFile(path, exporter.getExportIds());
        return readAll(path);
    }

    // Shows the history, acts in it and closes it with "Закрыть".
    static void inHistory(const History& h, const std::function<void(TFExchangeHistory&)>& act) {
        // Records that the dialog really appeared. The checks live inside the callback, so without
        // this flag a window that never opened would let the test pass with nothing checked.
        bool shown = false;
        // The callback has to be registered before the dialog is shown, because show() returns
        // only once the window is closed. That also keeps the captured locals alive for as long as
        // the callback can run.
        tolvtest::onModal<TFExchangeHistory>([&](TFExchangeHistory& w) {
            shown = true;
            act(w);
            // The action may have closed the window itself, so the button is clicked only while it
            // is still visible.
            if (w.isVisible()) QTest::mouseClick(w.Button1, Qt::LeftButton);
        });
        h.show();
        EXPECT_TRUE(shown);
    }
    // What the grid shows, a row a line and the cells joined by '|'.
    static QStringList shown(ui::DbGrid* grid) {
        // Reads the display text of the model, so dates come formatted as the user sees them and a
        // missing value leaves an empty cell: a contract without a date gives "Договор|3-0077|".
        QStringList rows;
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // Takes the order from the dataset behind the upper grid, which identifies rows even where
    // their visible cells are equal.
    static QStringList ids(TFExchangeHistory& w) {
        QStringList result;
        data::Dataset& ds = w.q_Log();
        for (int r = 0; r < ds.recordCount(); ++r)
            result << ds.valueAt(r, ds.fieldByName(QStringLiteral("ID")).index()).toText();
        return result;
    }
    static int column(ui::DbGrid* grid, const QString& field) {
        for (size_t i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].fieldName == field) return static_cast<int>(i);
        // The function returns a value, so a fatal assertion can't be used here. The failure is
        // recorded and index 0 lets the caller carry on.
        ADD_FAILURE() << "no column " << field.toStdString();
        return 0;
    }
    static void clickRow(ui::DbGrid* grid, int row) {
        // The mouse event goes to the viewport, and visualRect is in the viewport's coordinates,
        // so the row must be scrolled into view for the click to hit it.
        const QModelIndex index = grid->model()->index(row, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    static void clickTitle(ui::DbGrid* grid, const QString& field) {
        // Aims at the middle of the title, away from the section borders, where a press would
        // start resizing the column. The section position already takes horizontal scrolling into
        // account.
        QHeaderView* header = grid->horizontalHeader();
        const int section = column(grid, field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }

    // Declared first so that it is destroyed last, after the transaction that works on it.
    tolvtest::TestDatabase db_;
    std::unique_ptr<fb::Transaction> read_;
    // The per-user file first: taking its place starts the settings afresh.
    tolvtest::ScopedUserIni userIni_;
    tolvtest::OwnSettingsFile settings_{QByteArray()};
    // Plays the user for message boxes and save choosers: answers are taken from chosenSaveFiles,
    // while what was asked is kept in shown and saveChoosers. The records pile up over a test, so
    // counts cover earlier dialogs too. It must precede scoped_, which holds its address.
    ui::ScriptedDialogs boxes_;
    ui::ScopedDialogs scoped_{&boxes_};
    QTemporaryDir dir_;
};

// Rows 1 and 2 share a moment, row 4 is the newest and row 3 the oldest, hence 4, 2, 1, 3. Row 3
// names branch 99, which DIR_FILIAL lacks; it must stay in the list with an empty number.
TEST_F(ExchangeHistoryTest, NewestFirstTiesByTheLargerIdAndAGoneBranchShowsNoNumber) {
    for (const History* h : {&kExport, &kImport}) {
        SCOPED_TRACE(h->name);
        historyRow(*h, 1, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), "a");
        historyRow(*h, 2, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), "b");
        historyRow(*h, 3, QStringLiteral("2010-02-01 09:00:00"), QStringLiteral("99"), "c");
        historyRow(*h, 4, QStringLiteral("2010-03-02 08:00:00"), QStringLiteral("5"), "d");
        inHistory(*h, [&](TFExchangeHistory& w) {
            EXPECT_EQ(ids(w), (QStringList{"4", "2", "1", "3"}));
            const int branch = column(w.DBGridEh1, QString::fromLatin1(h->branchField));
            QStringList numbers;
            for (int r = 0; r < 4; ++r) numbers << w.DBGridEh1->model()->index(r, branch).data().toString();
            EXPECT_EQ(numbers, (QStringList{"3", "3", "3", ""}));
            // A title click sorts by the period's start.
            run(QStringLiteral("update %1_HISTORY set DATE_START = dateadd(-ID day to date '2010-01-05');\n")
                    .arg(QString::fromLatin1(h->table)));
            // The update gave row 4 the start 1 January, row 3 the 2nd, row 2 the 3rd and row 1
            // the 4th, so ascending order is 4, 3, 2, 1. The rows were loaded with equal starts,
            // so this order also shows that the click reads the table again.
            clickTitle(w.DBGridEh1, QStringLiteral("DATE_START"));
            EXPECT_EQ(ids(w), (QStringList{"4", "3", "2", "1"}));
        });
        // An error inside the dialog would surface as a message box, so an empty record means the
        // whole visit went without one.
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    }
}

TEST_F(ExchangeHistoryTest, TheItemsFollowTheSelectedRowWithTheirKindsNumbersAndDates) {
    // Covers the type codes 0 to 5, with warrants of both W_TYPE values. Contract 77 is not in the
    // database, so its number can come only from the item itself and its date stays empty; the
    // directory item 4:2 has no date either.
    const QStringList items = {"0:1:3-0001", "1:10:Пр.10", "1:11:Р.11", "2:30:4",
                               "3:20:А-20",  "4:2:Золото", "5:40:800",  "0:77:3-0077"};
    for (const History* h : {&kExport, &kImport}) {
        SCOPED_TRACE(h->name);
        historyRow(*h, 1, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), "a", items);
        historyRow(*h, 2, QStringLiteral("2010-03-05 10:00:00"), QStringLiteral("5"), "b", {"3:22:А-22"});
        inHistory(*h, [&](TFExchangeHistory& w) {
            // Before any click the newest exchange, row 2, is the selected one, so its single act
            // is what the lower grid starts with.
            EXPECT_EQ(shown(w.DBGridEh2), QStringList{"Акт|А-22|15.01.2010"});
            clickRow(w.DBGridEh1, 1);
            QStringList rows = shown(w.DBGridEh2);
            // Sorted because the order of the items is not what is being tested.
            rows.sort();
            EXPECT_EQ(rows, (QStringList{
                                "Акт|А-20|14.01.2010", "Ведомость|4|13.01.2010", "Договор|3-0001|10.01.2010",
                                "Договор|3-0077|", "Ордер|Пр.10|11.01.2010", "Ордер|Р.11|12.01.2010",
                                "Справочник курса доллара США|800|16.01.2010", "Справочники|Золото|"}));
            grab(w, QStringLiteral("%1-history-ru.png").arg(h->name));
            // Going back checks that the eight items are replaced by the one, not added to.
            clickRow(w.DBGridEh1, 0);
            EXPECT_EQ(shown(w.DBGridEh2).size(), 1);
        });
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    }
}

TEST_F(ExchangeHistoryTest, AnEmptyHistoryOpensEmptyAndHasNothingToExtract) {
    for (const History* h : {&kExport, &kImport}) {
        SCOPED_TRACE(h->name);
        inHistory(*h, [&](TFExchangeHistory& w) {
            EXPECT_EQ(w.DBGridEh1->model()->rowCount(), 0);
            EXPECT_EQ(w.DBGridEh2->model()->rowCount(), 0);
            // With no row selected the button must do nothing at all: no file chooser opens and no
            // message appears.
            QTest::mouseClick(w.Button2, Qt::LeftButton);
        });
        EXPECT_TRUE(boxes_.saveChoosers.empty());
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    }
}

// The file an export wrote comes out of its history byte for byte and reads as the same exchange.
TEST_F(ExchangeHistoryTest, ExtractWritesTheExportedFileUnchanged) {
    const QString exported = dir_.filePath(QStringLiteral("3.tve"));
    const QByteArray original = exportNow(exported);
    // Keeps the later comparison meaningful: the marker for an unreadable file is 12 bytes long,
    // so two failed reads could not pass as equal files.
    ASSERT_GT(original.size(), 100);
    const QString out = dir_.filePath(QStringLiteral("again/copy.tve"));
    // The target folder has to exist before the extraction. It differs from the export's own
    // folder, so the folder remembered later can only be that of the extraction.
    QDir(dir_.path()).mkpath(QStringLiteral("again"));
    boxes_.chosenSaveFiles = {out};
    inHistory(kExport, [&](TFExchangeHistory& w) {
        QStringList rows = shown(w.DBGridEh2);
        rows.sort();
        // Register 30 and rate 40 are seeded for the branch as well but are not among the
        // documents of this export.
        EXPECT_EQ(rows,
                  (QStringList{"Акт|А-20|14.01.2010", "Акт|А-22|15.01.2010", "Договор|3-0001|10.01.2010",
                               "Ордер|Пр.10|11.01.2010", "Ордер|Р.11|12.01.2010"}));
        QTest::mouseClick(w.Button2, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    ASSERT_EQ(boxes_.saveChoosers.size(), 1u);
    const ui::Dialogs::SaveFile& asked = boxes_.saveChoosers[0];
    EXPECT_EQ(asked.caption, QStringLiteral("История экспорта договоров"));
    EXPECT_EQ(asked.filter, QStringLiteral("файл экспорта (*.tve)"));
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("tve"));
    EXPECT_TRUE(asked.askOverwrite);
    EXPECT_EQ(asked.proposedName, QString()) << "no folder kept yet";
    const QByteArray extracted = readAll(out);
    EXPECT_EQ(extracted, original);
    // The extracted file reads as the exchange the export wrote.
    EXPECT_EQ(readExchangeFile(extracted), readExchangeFile(original));
    // The next extraction starts in the folder of the last one.
    boxes_.chosenSaveFiles = {std::nullopt};
    // The chooser is cancelled this time, yet it is still recorded with the name it proposed,
    // which is enough to check the remembered folder.
    inHistory(kExport, [](TFExchangeHistory& w) { QTest::mouseClick(w.Button2, Qt::LeftButton); });
    // Fatal, because the next line indexes the second record.
    ASSERT_EQ(boxes_.saveChoosers.size(), 2u);
    EXPECT_EQ(boxes_.saveChoosers[1].proposedName, dir_.filePath(QStringLiteral("again")));
}

TEST_F(ExchangeHistoryTest, ExtractFromTheImportHistoryCancelAndAFolderThatCannotBeWritten) {
    // The office keeps the file the branch's export wrote.
    const QByteArray stored = exportNow(dir_.filePath(QStringLiteral("3.tve")));
    // The stored item is a rate although the file holds other documents: the dialog lists the item
    // rows, while the extraction writes the file column.
    historyRow(kImport, 1, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), stored, {"5:40:800"});
    const QString out = dir_.filePath(QStringLiteral("imported.tve"));
    // Leaves an empty file behind, as the temporary object closes it at the end of the statement.
    // An empty result after a case then means the file was not touched, whereas a deleted file
    // would read as the marker.
    QFile(out).open(QIODevice::WriteOnly);  // the chooser asked about overwriting it
    // A file standing where a folder should be: no user may write below it.
    QFile(dir_.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
    const QString blocked = dir_.filePath(QStringLiteral("plain/x.tve"));

    struct Case {
        const char* name;
        // No value stands for a cancelled chooser.
        std::optional<QString> chosen;
        QByteArray file;  // what stands at `out` afterwards
        QString error;
    };
    // The successful case must come last: the two before it expect the file at out to be still
    // empty.
    const Case cases[] = {
        {"cancel", std::nullopt, QByteArray(), QString()},
        {"unwritable", blocked, QByteArray(), QStringLiteral("Не удалось записать файл ") + blocked},
        {"written", out, stored, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box record lives as long as the test, so the message of the unwritable case would
        // otherwise be counted against the case after it.
        boxes_.shown.clear();
        boxes_.chosenSaveFiles = {c.chosen};
        inHistory(kImport, [](TFExchangeHistory& w) { QTest::mouseClick(w.Button2, Qt::LeftButton); });
        EXPECT_EQ(readAll(out), c.file);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
        } else {
            ASSERT_EQ(boxes_.shown.size(), 1u);
            // Only the first line of the message is compared; what follows the line break is left
            // open.
            EXPECT_TRUE(boxes_.shown[0].text.startsWith(c.error + u'\n'))
                << boxes_.shown[0].text.toStdString();
            EXPECT_FALSE(QFile::exists(blocked));
        }
    }
    EXPECT_EQ(readExchangeFile(readAll(out)), readExchangeFile(stored));
    EXPECT_EQ(boxes_.saveChoosers.back().filter, QStringLiteral("файл экспорта (*.tve)"));
    // The import history keeps its own last folder.
    EXPECT_EQ(os::IniFile(userIni_.path())
                  .readString(QStringLiteral("TFImportHistory"), QStringLiteral("SaveDialog.InitialDir"),
                              QString()),
              dir_.path());
    // This test never extracts from the export history, so its section must still lack the key and
    // the empty default comes back.
    EXPECT_EQ(os::IniFile(userIni_.path())
                  .readString(QStringLiteral("TFExportHistory"), QStringLiteral("SaveDialog.InitialDir"),
                              QString()),
              QString());
}

TEST_F(ExchangeHistoryTest, BothLanguages) {
    struct Case {
        int language;
        QString exportCaption;
        QString importCaption;
        QString extract;
        QString close;
        // Titles are joined by a semicolon because a bar already occurs inside them, where it
        // separates a group from its column, as in "Период|дата начала".
        QString exportTitles;
        QString importTitles;
        QString itemTitles;
        QString rate;
    };
    const Case cases[] = {
        {ui::kLanguageRussian, "История экспорта договоров", "История импорта договоров", "Извлечь",
         "Закрыть", "Дата выполнения экспорта;Экспорт из филиала;Период|дата начала;Период|дата окончания",
         "Дата выполнения импорта;Импорт из филиала;Период|начало;Период|окончание",
         "Содержание файла экспорта|Документ;Содержание файла экспорта|Номер;Содержание файла экспорта|Дата",
         "Справочник курса доллара США"},
        {ui::kLanguageUkrainian, "Історія експорту договорів", "Історія імпорту договорів", "Витягти",
         "Закрити", "Дата виконання експорту;Експорт з філії;Період|дата початку;Період|дата закінчення",
         "Дата виконання імпорту;Імпорт з філії;Період|початок;Період|закінчення",
         "Вміст файлу експорту|Документ;Вміст файлу експорту|Номер;Вміст файлу експорту|Дата",
         "Довідник курсу долара США"},
    };
    // The rows are inserted once, before the language loop, since a second pass would repeat their
    // ids. The same stored items must therefore show their kind in whichever language is set.
    for (const History* h : {&kExport, &kImport})
        historyRow(*h, 1, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), "a",
                   {"5:40:800", "0:1:3-0001"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the dialogs are opened, so that each new window is built with the texts of
        // this language.
        ui::Form::setLanguage(c.language);
        // The shell copies the logic's texts of the language into the translator.
        for (const auto& [key, text] : exchangeKindTexts(c.language))
            KVLibTranslator::instance().set(key, text);
        for (const History* h : {&kExport, &kImport}) {
            SCOPED_TRACE(h->name);
            inHistory(*h, [&](TFExchangeHistory& w) {
                const auto titles = [](ui::DbGrid* grid) {
                    QStringList list;
                    for (const grid::Column& col : grid->columns()) list << col.title;
                    return list.join(u';');
                };
                EXPECT_EQ(w.windowTitle(), h == &kExport ? c.exportCaption : c.importCaption);
                EXPECT_EQ(titles(w.DBGridEh1), h == &kExport ? c.exportTitles : c.importTitles);
                EXPECT_EQ(titles(w.DBGridEh2), c.itemTitles);
                EXPECT_EQ(w.Button2->text(), c.extract);
                EXPECT_EQ(w.Button1->text(), c.close);
                const QStringList rows = shown(w.DBGridEh2);
                // Matches a whole row, not a part of one, so the number and the date are checked
                // along with the translated kind.
                EXPECT_TRUE(rows.contains(c.rate + QStringLiteral("|800|16.01.2010")))
                    << rows.join(u';').toStdString();
                grab(w, QStringLiteral("%1-history-%2.png").arg(h->name).arg(c.language));
            });
        }
    }
    // The translator is shared by the whole process and TearDown resets only the form language.
    // The ExchangeKinds test expects Russian names and does no set-up of its own.
    for (const auto& [key, text] : exchangeKindTexts(ui::kLanguageRussian))
        KVLibTranslator::instance().set(key, text);
}

// The columns the user arranged come back at the next opening.
TEST_F(ExchangeHistoryTest, GridLayoutsStayInThePerUserFile) {
    historyRow(kExport, 1, QStringLiteral("2010-03-01 10:00:00"), QStringLiteral("5"), "a");
    inHistory(kExport, [&](TFExchangeHistory& w) {
        std::vector<grid::Column> columns = w.DBGridEh1->columns();
        // The upper grid has four columns, so rotating by three brings the last one, DATE_END, to
        // the front and shifts the other three to the right.
        std::rotate(columns.begin(), columns.begin() + 3, columns.end());
        w.DBGridEh1->setColumns(std::move(columns));
    });
    // Read only after the dialog has closed, when the layout is expected in the file. DATE_END now
    // stands at position 0, which is the first value of its entry; the lower grid has an entry as
    // well, although its columns were not moved.
    const QString ini = readAll(userIni_.path());
    EXPECT_TRUE(ini.contains(QStringLiteral("DBGridEh1.DATE_END=0,"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("DBGridEh2._doc_type="))) << ini.toStdString();
    // This is a new window, so the order it shows can come only from what the first one saved.
    inHistory(kExport, [&](TFExchangeHistory& w) {
        EXPECT_EQ(w.DBGridEh1->columns()[0].fieldName, QStringLiteral("DATE_END"));
    });
}

}  // namespace

// A type code outside the parts' codes has no document kind.
TEST(ExchangeKinds, EveryPartCodeHasItsKindAndAnotherRaises) {
    // The index in this array is the type code, so the order of the names is part of the check.
    const QString kinds[] = {"Договор", "Ордер",       "Ведомость",
                             "Акт",     "Справочники", "Справочник курса доллара США"};
    for (int code = 0; code < 6; ++code) EXPECT_EQ(FilialedEIManager::scEIMgrType2descr(code), kinds[code]);
    // The values just outside the valid range 0 to 5 on either side.
    for (int code : {-1, 6}) {
        SCOPED_TRACE(code);
        try {
            FilialedEIManager::scEIMgrType2descr(code);
            ADD_FAILURE() << "no error";
        } catch (const core::Exception& e) {
            // Compared only up to the colon after the unit name, because the line number that
            // follows changes whenever that source is edited.
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Неизвестный тип менеджера экспорта/импорта\n\nFunc: "
                                                      "FilialedEIManager::scEIMgrType2descr()\nLine: "
                                                      "u_ExportImport:")))
                << e.message().toStdString();
        }
    }
}
