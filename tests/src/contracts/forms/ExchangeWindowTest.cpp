/*
 * Drives the dollar rate window through its widgets, against database rows made per test, and
 * checks both what it shows and what it stores. Most tests build the window for a branch and a day
 * and call fill(), which loads the rate, the lock state and the history before anything is read.
 * Where the modal result or closing matters, a callback is registered first and scExecute then
 * blocks until that callback closes the window. Message boxes are answered by script and collected
 * in boxes, so refusals are compared word for word. Rates are stored as whole ten-thousandths:
 * 412500 is shown as 41.2500.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormsFixture.h"
#include "f_Exchange.h"
#include "kvF_xlExportGrid.h"
#include "kv_settingsFile.h"
#include "platform/data/Dataset.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/NumberEdit.h"
#include "tests/support/SpreadsheetCheck.h"
#include "u_Exchange.h"
#include "u_filials.h"

using namespace formstest;
using core::DateTime;

namespace {

// Must match the label exactly. It is the Russian wording, which holds because the suite's SetUp
// sets the language back to Russian before each test.
const QString kLocked = QStringLiteral(
    "Изменение курса недоступно, так как были заключены договора или проведены операции с учетом курса.");

// Each test gets its own branch with a single rate on 01.03, so every later day in it starts with
// a carried rate and no row of its own.
class ExchangeWindowTest : public FormsSuite {
protected:
    // The base SetUp goes first: it sets the language, drops the settings cache and creates the
    // program's folders that the windows rely on.
    void SetUp() override {
        FormsSuite::SetUp();
        filial = branch();
        addRate(filial, day(1, 3), 412500);
    }
    // Counts rows stored for exactly this day. A carried rate adds none, so 0 means nothing was
    // saved and 1 means a single row without a duplicate.
    int rows(DateTime date) const {
        return scalar(
                   QStringLiteral("select count(*) as V from DIR_EXCHANGE where ID_FILIAL = %1 and DATA = %2")
                       .arg(filial)
                       .arg(lit(date)))
            .toInt();
    }
    // Sends real key presses instead of setting the text, so the field's own filtering of
    // characters and range takes part. Selecting all and deleting clears the old rate first; with
    // an empty text the field is simply left empty.
    static void typeRate(TFExchange& w, const QString& text) {
        w.rxed_Exchange->setFocus();
        w.rxed_Exchange->selectAll();
        QTest::keyClick(w.rxed_Exchange, Qt::Key_Delete);
        QTest::keyClicks(w.rxed_Exchange, text);
    }
    // The space bar, as two quick clicks on one spot would make a double click.
    static void toggle(QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }
    int filial = 0;
};

TEST_F(ExchangeWindowTest, LockedByIndexedContractsAndTheirOperationsOfTheBranch) {
    // The function makes the rows of one case, given the id of the window's branch and that of
    // another branch.
    struct Case {
        const char* name;
        std::function<void(int filial, int other)> rows;
        bool locked;
    };
    // The window stands on 10.03. Rows on that day count as well as later ones, so the boundary
    // case of a contract dated 10.03 locks too.
    const std::vector<Case> cases = {
        {"nothing indexed", [](int, int) {}, false},
        {"indexed contract after the day", [](int f, int) { indexedContract(f, day(12, 3), 412500); }, true},
        {"indexed contract on the day", [](int f, int) { indexedContract(f, day(10, 3), 412500); }, true},
        {"indexed contract in another branch", [](int, int o) { indexedContract(o, day(12, 3), 412500); },
         false},
        {"plain contract after the day", [](int f, int) { indexedContract(f, day(12, 3), 0, false); }, false},
        {"indexed contract before the day with an operation after it",
         [](int f, int) {
             // The contract of 02.03 alone would not lock 10.03, so here the lock can come only
             // from the operation on 11.03.
             newOperation(indexedContract(f, day(2, 3), 412500), {.date = day(11, 3), .sum = 100});
         },
         true},
        {"indexed contract before the day with an operation before it",
         [](int f, int) {
             newOperation(indexedContract(f, day(2, 3), 412500), {.date = day(9, 3), .sum = 100});
         },
         false},
    };
    // Height of a window not yet filled, on a branch without contracts: the baseline for telling
    // whether the message panel added to it.
    const int freeHeight = TFExchange(nullptr, day(10, 3), branch()).height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh branch per case keeps the contracts of earlier cases from locking later ones.
        const int own = branch();
        c.rows(own, branch(QStringLiteral("Інша")));
        TFExchange w(nullptr, day(10, 3), own);
        w.fill();
        EXPECT_EQ(w.isLocked(), c.locked);
        EXPECT_EQ(w.bt_Ok->isEnabled(), !c.locked);
        EXPECT_EQ(w.rxed_Exchange->isReadOnly(), c.locked);
        // The window is never shown here, so isVisible() would be false in every case;
        // isVisibleTo() tells whether the panel would appear together with its parent.
        EXPECT_EQ(w.p_Warrnings->isVisibleTo(&w), c.locked);
        if (c.locked) EXPECT_EQ(w.l_Warrning->text(), kLocked);
        // The window grows by the message panel.
        EXPECT_EQ(w.height() > freeHeight, c.locked);
    }
}

// An indexed contract of no branch reads the current branch's rates: it locks that branch's day, and no
// other branch's.
TEST_F(ExchangeWindowTest, AnIndexedContractOfNoBranchLocksTheCurrentBranch) {
    const int contract = indexedContract(filial, day(12, 4), 412500);
    // The helper always writes a branch, so it is cleared afterwards to get a contract of no
    // branch.
    udb::execSql(
        QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(contract));
    const int current = TolvLogic::FilialsDir::scGetCurentFilialId();
    for (const int branchId : {current, filial}) {
        SCOPED_TRACE(branchId == current ? "the current branch" : "another branch");
        TFExchange w(nullptr, day(10, 4), branchId);
        w.fill();
        EXPECT_EQ(w.isLocked(), branchId == current);
    }
    // The current branch is not made by this test, so the contract that locks it is removed. The
    // window built next also proves that this contract was the cause of the lock.
    udb::execSql(QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(contract));
    TFExchange w(nullptr, day(10, 4), current);
    w.fill();
    EXPECT_FALSE(w.isLocked());
}

TEST_F(ExchangeWindowTest, OkRefusesRatesOfZeroOrLessAndStoresAPositiveOne) {
    // The empty string stands for a cleared field, which is refused with the same words as zero
    // and a negative rate.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-1"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        // The script keeps collecting boxes, so without clearing, the second pass would also see
        // the first one's message.
        boxes.shown.clear();
        bool stillOpen = false;
        // Has to be registered before scExecute, which does not return while the window is open.
        tolvtest::onModal<TFExchange>([&](TFExchange& w) {
            typeRate(w, bad);
            QTest::mouseClick(w.bt_Ok, Qt::LeftButton);
            // Read before Cancel is clicked, since afterwards the window is closed either way.
            stillOpen = w.isVisible();
            QTest::mouseClick(w.bt_Cancel, Qt::LeftButton);
        });
        EXPECT_EQ(TFExchange::scExecute(filial, day(10, 3)), ui::ModalResult::Cancel);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(boxes.texts(), QStringList{"Курс доллара должен быть больше нуля"});
        EXPECT_EQ(rows(day(10, 3)), 0);
    }
    // The edit shows the rate in force (carried from 01.03); Enter stores the typed one.
    tolvtest::onModal<TFExchange>([](TFExchange& w) {
        EXPECT_EQ(w.rxed_Exchange->text(), "41.2500");
        EXPECT_EQ(w.l_DateVal->text(), "10.03.2009");
        // Typed with a comma as the decimal separator; 41,3 is stored as 413000.
        typeRate(w, "41,3");
        QTest::keyClick(w.rxed_Exchange, Qt::Key_Return);
    });
    EXPECT_EQ(TFExchange::scExecute(filial, day(10, 3)), ui::ModalResult::Ok);
    EXPECT_EQ(TolvLogic::TExchangeInfo(filial, day(10, 3))
                  .getValue(TolvLogic::TExchangeInfo::eUSD_EXCHANGE)
                  .toInt(),
              413000);
    // A second time the day's own row is updated, not doubled.
    tolvtest::onModal<TFExchange>([](TFExchange& w) {
        // The day now has its own row, so the edit starts from 41.3000 and not from the rate
        // carried from 01.03.
        EXPECT_EQ(w.rxed_Exchange->text(), "41.3000");
        typeRate(w, "42");
        QTest::mouseClick(w.bt_Ok, Qt::LeftButton);
    });
    TFExchange::scExecute(filial, day(10, 3));
    EXPECT_EQ(rows(day(10, 3)), 1);
}

// A rate the field did not take as typed (a letter among its digits, digits past what the ten-thousandths
// keep) keeps the window open at OK in words naming it, and stores nothing.
TEST_F(ExchangeWindowTest, OkRefusesARateTheFieldDidNotTakeAsTyped) {
    // In 41e5 the letter is dropped and the digits 4, 1, 5 remain, giving 415.0000. The range is
    // that of a 32-bit integer divided by 10000, so after 99999 a sixth 9 would make 999999, past
    // 214748.3647, and is not taken.
    const struct {
        const char* typed;
        const char* words;
    } cases[] = {
        {"41e5", "Значение «41e5» в поле «Курс» не является числом, в поле осталось 415.0000"},
        {"9999999",
         "Значение «9999999» в поле «Курс» вне допустимого диапазона (от -214 748.3647 до 214 748.3647), в "
         "поле осталось 99 999.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.shown.clear();
        bool stillOpen = false;
        QString atOnce;
        tolvtest::onModal<TFExchange>([&](TFExchange& w) {
            typeRate(w, QString::fromLatin1(c.typed));
            // The refusal is known as soon as typing ends; OK then shows the same words in a box.
            atOnce = w.rxed_Exchange->lastRefusal();
            QTest::mouseClick(w.bt_Ok, Qt::LeftButton);
            stillOpen = w.isVisible();
            QTest::mouseClick(w.bt_Cancel, Qt::LeftButton);
        });
        EXPECT_EQ(TFExchange::scExecute(filial, day(10, 3)), ui::ModalResult::Cancel);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(atOnce, QString::fromUtf8(c.words));
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.words)});
        EXPECT_EQ(rows(day(10, 3)), 0);
    }
}

TEST_F(ExchangeWindowTest, HistoryPartHidesAndComesBackAtItsSize) {
    TFExchange w(nullptr, day(10, 3), filial);
    w.fill();
    // The window must really be shown, because the checks below use isVisible().
    w.show();
    // Nothing remembered: the history starts hidden and the window at its minimum width.
    EXPECT_FALSE(w.chbx_ExchangeHistory->isChecked());
    EXPECT_FALSE(w.p_History->isVisible());
    EXPECT_EQ(w.width(), TFExchange::kDesignWidth);
    const QSize small = w.size();
    toggle(w.chbx_ExchangeHistory);
    EXPECT_TRUE(w.p_History->isVisible());
    EXPECT_EQ(w.size(), QSize(TFExchange::kDesignWidth, TFExchange::kDesignHeight));
    EXPECT_GE(w.p_History->height(), 200);

    // A size different from the design one, so that coming back to it cannot be mistaken for the
    // default.
    w.resize(500, 600);
    const QSize big = w.size();
    toggle(w.chbx_ExchangeHistory);
    EXPECT_FALSE(w.p_History->isVisible());
    EXPECT_EQ(w.size(), small);
    // While the history is hidden the window cannot be enlarged; showing the history lifts that
    // limit again.
    EXPECT_EQ(w.maximumSize(), small);
    toggle(w.chbx_ExchangeHistory);
    EXPECT_EQ(w.size(), big);
    EXPECT_GT(w.maximumHeight(), 10000);
}

TEST_F(ExchangeWindowTest, MonthChoicePeriodReloadAndShading) {
    addRate(filial, day(10, 2), 400000);
    TFExchange w(nullptr, day(10, 3), filial);
    w.fill();
    EXPECT_EQ(w.cBx_Month->currentText(), "Март");
    EXPECT_EQ(w.deBeg->date(), QDate(2009, 3, 1));
    EXPECT_EQ(w.deEnd->date(), QDate(2009, 3, 31));
    data::Dataset& table = *w.history().getDataSet();
    // One row per calendar day, although March has a single rate row, that of 01.03.
    EXPECT_EQ(table.recordCount(), 31);
    EXPECT_EQ(table.fieldByName("DATA").asDateTime(), day(10, 3));  // stands on the window's day

    w.cBx_Month->setFocus();
    // One step up in the list goes from March to February, and the period's dates follow at once;
    // 2009 is not a leap year, hence 28.02.
    QTest::keyClick(w.cBx_Month, Qt::Key_Up);
    EXPECT_EQ(w.deBeg->date(), QDate(2009, 2, 1));
    EXPECT_EQ(w.deEnd->date(), QDate(2009, 2, 28));
    EXPECT_EQ(table.recordCount(), 31);  // only "Отобразить" reloads
    EXPECT_EQ(w.bt_Show->text(), "Отобразить");
    QTest::mouseClick(w.bt_Show, Qt::LeftButton);
    EXPECT_EQ(table.recordCount(), 28);
    table.first();
    EXPECT_EQ(table.fieldByName("DATA").asDateTime(), day(1, 2));
    // The day with its own rate in black, the others grey.
    const auto colour = [&w](int row) {
        return w.greh_ExchangeHistory->model()
            ->index(row, 1)
            .data(Qt::ForegroundRole)
            .value<QBrush>()
            .color();
    };
    // Rows count from zero from 01.02, so row 9 is 10.02 with its own rate and row 10 is 11.02,
    // which carries it.
    EXPECT_EQ(colour(9), QColor(Qt::black));
    EXPECT_EQ(colour(10), QColor(0x80, 0x80, 0x80));
}

TEST_F(ExchangeWindowTest, ExportWritesTheHistoryAndKeepsThePosition) {
    QStringList opened;
    // Records the path in place of opening the file. The handler refers to a local list, so it is
    // reset before the test ends.
    os::setOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    // Neither the first nor the last row of March, so an export that left the table at either end
    // would be noticed.
    TFExchange w(nullptr, day(3, 3), filial);
    w.fill();
    data::Dataset& table = *w.history().getDataSet();
    ASSERT_EQ(table.fieldByName("DATA").asDateTime(), day(3, 3));
    // Registered before the click, which opens the export options as a modal dialog.
    tolvtest::onModal<ufb::TF_xlExportGrid>(
        [](ufb::TF_xlExportGrid& d) { QTest::mouseClick(d.b_Ok, Qt::LeftButton); });
    QTest::mouseClick(w.bt_ExpToExcel, Qt::LeftButton);
    os::setOpenHandler({});
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(' ').toStdString();
    EXPECT_EQ(table.fieldByName("DATA").asDateTime(), day(3, 3));

    // An assertion that stops the test, since opened[0] is read next.
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo file(opened[0]);
    EXPECT_EQ(file.absolutePath(), QDir(os::programDir()).filePath("out"));
    EXPECT_TRUE(QRegularExpression("^exchangeList\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.xlsx$")
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    // Each cell is an array whose first element is its value. Row 1 holds the headings, so day n
    // is in row n + 1 and 31.03 ends the list in row 32.
    const QJsonObject cells = tolvtest::openpyxlDump(opened[0])["sheets"][0]["cells"].toObject();
    const auto text = [&cells](const char* cell) { return cells[cell].toArray()[0].toString(); };
    EXPECT_EQ(text("A1"), "Дата");
    EXPECT_EQ(text("B1"), "Значение");
    EXPECT_EQ(text("A2"), "01.03.2009");
    EXPECT_EQ(text("B2"), "41.2500");
    EXPECT_EQ(text("A32"), "31.03.2009");
    EXPECT_EQ(text("B32"), "41.2500");
    EXPECT_FALSE(cells.contains("A33"));
}

TEST_F(ExchangeWindowTest, ClosingRemembersTheHistoryChoiceAndSize) {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    {
        tolvtest::onModal<TFExchange>([](TFExchange& w) {
            // The history is switched on before resizing, because with it hidden the maximum size
            // would hold the window small.
            toggle(w.chbx_ExchangeHistory);
            w.resize(420, 520);
            QTest::mouseClick(w.bt_Cancel, Qt::LeftButton);
        });
        TFExchange::scExecute(filial, day(10, 3));
    }
    // The window was closed by Cancel, so the choice and size are kept even when no rate is saved.
    EXPECT_TRUE(ini.readBool("FExchange", "chbx_ExchangeHistory->Checked", false));
    EXPECT_EQ(ini.readInt("FExchange", "Width", 0), 420);
    EXPECT_EQ(ini.readInt("FExchange", "Height", 0), 520);
    EXPECT_TRUE(ini.valueExists("FExchange", "FExchange_greh_ExchangeHistory.DATA") ||
                ini.sectionExists("FExchange_greh_ExchangeHistory"));

    // No fill() here: the constructor alone restores the remembered state.
    TFExchange again(nullptr, day(10, 3), filial);
    EXPECT_TRUE(again.chbx_ExchangeHistory->isChecked());
    EXPECT_EQ(again.size(), QSize(420, 520));
}

TEST_F(ExchangeWindowTest, UkrainianTextsAndALongBranchName) {
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    // Locks the day, so that the warning has a text to check and its panel adds to the height.
    indexedContract(filial, day(12, 3), 412500);
    // As long as the directory keeps: more than the header's two lines.
    const QString name =
        QStringLiteral("Відділення з дуже довгою назвою, що не вміщується у два рядки заголовка вікна");
    ASSERT_LE(name.size(), 80);
    udb::execSql(QStringLiteral("update DIR_FILIAL set NAME = %1 where ID = %2").arg(lit(name)).arg(filial));
    TFExchange w(nullptr, day(10, 3), filial);
    // Taken before fill(), which brings in the lock and the branch name.
    const int before = w.height();
    w.fill();
    EXPECT_EQ(w.windowTitle(), "Курс долара США");
    EXPECT_EQ(w.l_Warrning->text(),
              "Не можна змінити курс, тому що були укладені договори чи проведені операції з обліком курсу.");
    EXPECT_EQ(w.cBx_Month->itemText(0), "Січень");
    EXPECT_TRUE(w.l_FilialName->text().endsWith("..."));
    EXPECT_TRUE(w.l_FilialName->text().startsWith(
        QStringLiteral("%1 - Відділення")
            .arg(scalar(QStringLiteral("select NUMBER as V from DIR_FILIAL where ID = %1").arg(filial))
                     .toInt())));
    EXPECT_GT(w.height(), before);
}

}  // namespace
