/*
 * Drives the TFConstParams dialog with keys and clicks and checks what it leaves in the DEFAULTS
 * section of the INI table. Each test starts with the keys deleted and the cache dropped,
 * registers a handler with onModal and then calls scExecute, so the handler works on the dialog
 * while it is open. Once the dialog has closed, stored() reads the table back; shown() gives the
 * fields as displayed. Both lists follow the order of kKeys, so expected values are matched by
 * position.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormsFixture.h"
#include "f_ConstParams.h"
#include "platform/ui/NumberEdit.h"

using namespace formstest;

namespace {

const char* const kKeys[] = {
    "percent",     "penalty",    "minAccrualDays", "isCalcPercWithPenalty", "isPenalCalcFromRetSum",
    "StorageType", "StorageVal", "StorageMinDays", "isStorageCalcWPenalty"};

class ConstParamsTest : public FormsSuite {
protected:
    void SetUp() override {
        FormsSuite::SetUp();
        // Nothing stored: the dialog shows the defaults.
        udb::execSql(
            QStringLiteral("delete from INI where SECTION = 'DEFAULTS' and NAME in ('percent', 'penalty', "
                           "'minAccrualDays', 'isCalcPercWithPenalty', 'isPenalCalcFromRetSum', "
                           "'StorageType', 'StorageVal', 'StorageMinDays', 'isStorageCalcWPenalty')"));
        // The rows were deleted by plain SQL, so values cached from an earlier test could
        // otherwise still reach the dialog.
        udb::dbIniDropCache();
    }
    static QStringList stored() {
        QStringList out;
        for (const char* key : kKeys) {
            const core::Variant v =
                scalar(QStringLiteral("select VAL as V from INI where SECTION = 'DEFAULTS' and NAME = '%1'")
                           .arg(QLatin1String(key)));
            out << (v.isEmpty() ? QStringLiteral("<none>") : v.toText());
        }
        return out;
    }
    // Clears the field before typing, since it already holds a formatted value such as "0.00", and
    // sends real key events so that the field's own input handling takes part.
    static void type(ui::NumberEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static QStringList shown(TFConstParams& d) {
        return {d.DayPercEdit->text(),
                d.PenaltyPercEdit->text(),
                d.ce_minAccrualDays->text(),
                d.chBx_isCalcPercWithPenalty->isChecked() ? "ticked" : "not ticked",
                d.chBx_isPenaltyCalcFromRetSum->isChecked() ? "ticked" : "not ticked",
                d.cbox_StorageTypes->currentText(),
                d.cedit_StorageVal->text(),
                d.cedit_MinStorageDays->text(),
                d.chbox_isStorCalcWPen->isChecked() ? "ticked" : "not ticked"};
    }
};

TEST_F(ConstParamsTest, ShowsDefaultsAndOkStoresThemUnchanged) {
    tolvtest::onModal<TFConstParams>([](TFConstParams& d) {
        EXPECT_EQ(d.windowTitle(), "Постоянные параметры");
        EXPECT_EQ(shown(d), (QStringList{"0.00", "0.00", "0", "ticked", "not ticked", "Фиксированная сумма",
                                         "0.00", "0", "ticked"}));
        QStringList kinds;
        for (int i = 0; i < d.cbox_StorageTypes->count(); ++i) kinds << d.cbox_StorageTypes->itemText(i);
        EXPECT_EQ(kinds, (QStringList{"Фиксированная сумма", "От оценки", "От суммы кредита"}));
        EXPECT_EQ(d.DayPercEdit->toolTip(), "Процентная ставка за сутки, %/сутки");
        EXPECT_EQ(d.b_OK->text(), "ОК");
        QTest::mouseClick(d.b_OK, Qt::LeftButton);
    });
    TFConstParams::scExecute();
    // OK writes every key, touched or not. The first kind, index 0 in the combo, is stored as "1",
    // and a field showing "0.00" is stored as "0".
    EXPECT_EQ(stored(), (QStringList{"0", "0", "0", "1", "0", "1", "0", "0", "1"}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConstParamsTest, KeyedValuesAreStoredWithTheKindNumberedFromOne) {
    tolvtest::onModal<TFConstParams>([](TFConstParams& d) {
        // A space between thousands and a comma as the decimal mark are accepted: the text is
        // stored as "1234.5" and shown as "1 234.50".
        type(d.DayPercEdit, "1 234,5");
        type(d.PenaltyPercEdit, "0.75");
        type(d.ce_minAccrualDays, "7");
        // This box starts ticked, so one click stores "0"; the next one starts unticked, so Space
        // stores "1".
        QTest::mouseClick(d.chBx_isCalcPercWithPenalty, Qt::LeftButton);
        d.chBx_isPenaltyCalcFromRetSum->setFocus();
        QTest::keyClick(d.chBx_isPenaltyCalcFromRetSum, Qt::Key_Space);
        d.cbox_StorageTypes->setFocus();
        // Two steps down from index 0 reach index 2, the third kind, which is stored as "3".
        QTest::keyClick(d.cbox_StorageTypes, Qt::Key_Down);
        QTest::keyClick(d.cbox_StorageTypes, Qt::Key_Down);
        type(d.cedit_StorageVal, "12.34");
        type(d.cedit_MinStorageDays, "3");
        QTest::mouseClick(d.chbox_isStorCalcWPen, Qt::LeftButton);
        // The field being typed in shows its thousands once it is left.
        d.DayPercEdit->interpretText();
        EXPECT_EQ(d.DayPercEdit->text(), "1 234.50");
        QTest::mouseClick(d.b_OK, Qt::LeftButton);
    });
    TFConstParams::scExecute();
    EXPECT_EQ(stored(), (QStringList{"1234.5", "0.75", "7", "0", "1", "3", "12.34", "3", "0"}));

    // Shown again as stored.
    udb::dbIniDropCache();
    // This dialog is not run, so fill() is called here to load the values. The cache dropped just
    // before makes them come from the table.
    TFConstParams again;
    again.fill();
    EXPECT_EQ(shown(again), (QStringList{"1 234.50", "0.75", "7", "not ticked", "ticked", "От суммы кредита",
                                         "12.34", "3", "not ticked"}));
}

TEST_F(ConstParamsTest, NoKindSelectedStoresZeroAndCancelStoresNothing) {
    tolvtest::onModal<TFConstParams>([](TFConstParams& d) {
        type(d.DayPercEdit, "5");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    TFConstParams::scExecute();
    EXPECT_EQ(stored(), QStringList(9, QStringLiteral("<none>")));

    tolvtest::onModal<TFConstParams>([](TFConstParams& d) {
        type(d.DayPercEdit, "5");
        QTest::mouseClick(d.b_Cancel, Qt::LeftButton);
    });
    TFConstParams::scExecute();
    EXPECT_EQ(stored(), QStringList(9, QStringLiteral("<none>")));

    tolvtest::onModal<TFConstParams>([](TFConstParams& d) {
        d.cbox_StorageTypes->setCurrentIndex(-1);
        QTest::mouseClick(d.b_OK, Qt::LeftButton);
    });
    TFConstParams::scExecute();
    // Element 5 is StorageType. With numbering from one, the combo's index -1 for "nothing
    // selected" becomes 0.
    EXPECT_EQ(stored()[5], "0");
}

// A default the field did not take as typed (a letter among the digits, digits past what a contract keeps)
// keeps the dialog open at OK in words naming the field, and stores nothing.
TEST_F(ConstParamsTest, OkRefusesANumberTheFieldDidNotTakeAsTyped) {
    // The pointer to member lets one loop type into different fields. In the first case the letter
    // is dropped and 1999 remains, shown as "1 999.00"; in the second the digits are cut to nine,
    // so 999 999 999 remains.
    const struct {
        ui::NumberEdit* TFConstParams::*field;
        const char* typed;
        const char* words;
    } cases[] = {
        {&TFConstParams::PenaltyPercEdit, "1e999",
         "Значение «1e999» в поле «Пеня, %» не является числом, в поле осталось 1 999.00"},
        {&TFConstParams::ce_minAccrualDays, "99999999999",
         "Значение «99999999999» в поле «Мин срок начислений» вне допустимого диапазона "
         "(от 0 до 2 147 483 647), в поле осталось 999 999 999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorded boxes outlive a case, so they are cleared for the exact comparison below.
        boxes.shown.clear();
        bool stayed = false;
        tolvtest::onModal<TFConstParams>([&](TFConstParams& d) {
            type(d.*c.field, QString::fromLatin1(c.typed));
            QTest::mouseClick(d.b_OK, Qt::LeftButton);
            // Read before Cancel is clicked, because that click closes the dialog. Cancel is
            // needed for scExecute to return after a refused OK.
            stayed = d.isVisible();
            QTest::mouseClick(d.b_Cancel, Qt::LeftButton);
        });
        TFConstParams::scExecute();
        EXPECT_TRUE(stayed);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.words)});
        EXPECT_EQ(stored(), QStringList(9, QStringLiteral("<none>")));
    }
}

TEST_F(ConstParamsTest, UkrainianTexts) {
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    TFConstParams d;
    EXPECT_EQ(d.windowTitle(), "Постійні параметри");
    EXPECT_EQ(d.GroupBox2->title(), "Розрахунок зберігання");
    EXPECT_EQ(d.chbox_isStorCalcWPen->text(), "Нараховувати зберігання при нарахуванні пені");
    EXPECT_EQ(d.b_Cancel->text(), "Скасувати");
}

}  // namespace
