// The balance sheet as the manager fills it: the stored amounts in currency units, the four subtotals
// following their lines, OK storing whole hundredths and Cancel nothing, a report without its row.

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ZvitFormsSuite.h"
#include "f_ZvitBalance.h"
#include "tests/support/ErrorText.h"
#include "u_ZvitLines.h"

using namespace zvittest;
using TolvZvit::TFZvitBalance;

namespace {

// Drives the balance window through its own widgets and reads the ZVIT_BALANCE columns back with
// plain SQL, so a test sees both what the window shows and what the row holds. SetUp saves a new
// report for the first quarter of 2010, and its id is the key for reading and writing that row. A
// test usually prepares columns, acts inside edit, which returns once OK or Cancel has closed the
// window, and then checks the stored values. The table keeps hundredths and the form shows units,
// so 1500 in a column is 15.00 in its field.
class ZvitBalanceForm : public ZvitFormsSuite {
protected:
    // The base SetUp empties ZVIT_REPORTS, so the new quarter can't collide with a report left by
    // another test. The fatal assertion keeps a test body from running without a saved report,
    // whose id the helpers need.
    void SetUp() override {
        ZvitFormsSuite::SetUp();
        report = quarter(2010, 1);
        ASSERT_EQ(report->firstSave(), 0);
    }
    // The column name goes into the SQL text because a column can't be a bound parameter, so pass
    // literal names only. The result is in hundredths, just as the row holds it.
    qint64 stored(const char* column) const {
        return scalar(QStringLiteral("select %1 from ZVIT_BALANCE where ID_REPORT = %2")
                          .arg(QLatin1String(column))
                          .arg(report->getId()))
            .toInt64();
    }
    // Writes raw hundredths past the form, 12345 for 123.45, without touching any subtotal. Call
    // it before edit, since the form shows what the row held when it was opened.
    void setStored(const char* column, qint64 value) const {
        udb::execSql(QStringLiteral("update ZVIT_BALANCE set %1 = %2 where ID_REPORT = %3")
                         .arg(QLatin1String(column))
                         .arg(value)
                         .arg(report->getId()));
    }
    // Opens the form, acts in it and closes it with the button.
    void edit(const std::function<void(TFZvitBalance&)>& act, bool ok) {
        // The handler is registered first because scEditBalance doesn't return until the window is
        // closed. It runs within this call, so holding act by reference is enough.
        tolvtest::onModal<TFZvitBalance>([&act, ok](TFZvitBalance& f) {
            act(f);
            (ok ? f.bt_OK : f.bt_Cancel)->click();
        });
        TFZvitBalance::scEditBalance(*report);
    }
    // Owned by the fixture, so it outlives the windows that edit opens on it.
    std::unique_ptr<TolvZvit::ZvitReportQuarter> report;
};

TEST_F(ZvitBalanceForm, StoredHundredthsShowAsUnitsAndTypedUnitsStoreWholeHundredths) {
    setStored("BP010_03", 12345);
    setStored("BP060_04", -700);
    struct Case {
        const char* typed;
        qint64 stored;
    };
    // 0.29 * 100 comes out just below 29 in binary floating point, and 1.15 * 100 just below 115,
    // so cutting off the fraction would store 28 and 114. The comma has to work as a decimal
    // separator, and 2147483648 is one more than a signed 32-bit integer holds.
    const Case cases[] = {
        {"0.29", 29}, {"1,15", 115}, {"-0.29", -29}, {"123.45", 12345}, {"21474836.48", 2147483648LL},
    };
    // The passes share one row, so the untouched BP010_03 is loaded and stored again each time and
    // any drift would add up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit(
            [&c, this](TFZvitBalance& f) {
                EXPECT_EQ(f.windowTitle(), QStringLiteral("Баланс - ") + report->getPeriodName(true));
                EXPECT_EQ(f.pc_Balance->currentWidget(), f.tSh_BalanceActive);
                // BP020_04 is not a line of this subtotal, so typing it in the earlier passes must
                // not have recomputed the stored -700.
                EXPECT_DOUBLE_EQ(f.amount(QStringLiteral("BP060_04"))->value(), -7.0)
                    << "a stored total as stored";
                typeInto(f.amount(QStringLiteral("BP020_04")), QString::fromLatin1(c.typed));
            },
            true);
        EXPECT_EQ(stored("BP020_04"), c.stored);
        EXPECT_EQ(stored("BP010_03"), 12345) << "the shown 123.45 stored back as it was";
    }
}

// An amount the field did not take as typed keeps the form open at OK in words naming what was typed and the
// field, by its line and its column in the report's language, and stores nothing.
TEST_F(ZvitBalanceForm, OkRefusesAnAmountTheFieldDidNotTakeAsTypedNamingTheField) {
    const struct {
        int country;
        const char16_t* told;
    } cases[] = {
        {1,
         u"Значение «1e999» в поле «Долгосрочные финансовые инвестиции, которые учитываются по методу "
         u"участия в капитале других предприятий — Конец, грн.» не является числом, в поле осталось "
         u"1 999.00"},
        {2,
         u"Значення «1e999» у полі «Довгострокові фінансові інвестиції, які обліковуються за методом "
         u"участі в капіталі інших підприємств — Кінець, грн.» не є числом, у полі залишилось 1 999.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        // Both settings are switched: useCountry rewrites the db.ini the report forms read, and
        // setLanguage changes the interface. The whole message is then expected in one language.
        useCountry(c.country);
        ui::Form::setLanguage(c.country);
        bool stayed = false;
        // The texts are compared as a complete list, so the message of the previous pass has to
        // go.
        boxes.shown.clear();
        edit(
            [&stayed](TFZvitBalance& f) {
                // The field is left with 1 999.00, a valid number but not the one typed; accepting
                // it would store 199900.
                typeInto(f.amount(QStringLiteral("BP020_04")), QStringLiteral("1e999"));
                // OK is clicked here while the form is still in use, to see that it stays open.
                // The false passed to edit then closes it with Cancel.
                f.bt_OK->click();
                stayed = f.isVisible();
            },
            false);
        ui::Form::setLanguage(ui::kLanguageRussian);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf16(c.told)});
        EXPECT_EQ(stored("BP020_04"), 0);
    }
}

TEST_F(ZvitBalanceForm, SubtotalsFollowTheirLinesInEachColumn) {
    edit(
        [](TFZvitBalance& f) {
            auto value = [&f](const char* name) { return f.amount(QLatin1String(name))->value(); };
            // The subtotal is checked before OK, so it has to follow the typing itself: 10 + 5
            // gives 15.00.
            typeInto(f.amount(QStringLiteral("BP061_03")), QStringLiteral("10"));
            typeInto(f.amount(QStringLiteral("BP062_03")), QStringLiteral("5"));
            EXPECT_EQ(f.amount(QStringLiteral("BP060_03"))->text(), QStringLiteral("15.00"));
            EXPECT_DOUBLE_EQ(value("BP060_04"), 0.0) << "the end column apart";
            typeInto(f.amount(QStringLiteral("BP091_04")), QStringLiteral("100"));
            typeInto(f.amount(QStringLiteral("BP096_04")), QStringLiteral("-30"));
            EXPECT_DOUBLE_EQ(value("BP090_04"), 70.0) << "a negative unpaid capital lowers the capital";
            typeInto(f.amount(QStringLiteral("BP123_04")), QStringLiteral("4"));
            typeInto(f.amount(QStringLiteral("BP134_03")), QStringLiteral("6"));
            EXPECT_DOUBLE_EQ(value("BP120_04"), 4.0);
            EXPECT_DOUBLE_EQ(value("BP130_03"), 6.0);
            // The grand totals are the user's: typing one changes no other amount.
            std::map<QString, double> before;
            // Takes both columns of each balance line before the totals are typed, keyed by column
            // name.
            for (const auto& line : TolvZvit::zvitBalanceLines())
                for (const char* s : {"_03", "_04"}) {
                    const QString n = line.column(s);
                    before[n] = f.amount(n)->value();
                }
            // Each typed total enters the map as 999, so the one comparison below proves both that
            // the typing arrived and that the other amounts stayed put.
            for (const char* total : {"BP080_03", "BP110_04", "BP160_03"}) {
                typeInto(f.amount(QLatin1String(total)), QStringLiteral("999"));
                before[QLatin1String(total)] = 999.0;
            }
            for (const auto& [n, v] : before) EXPECT_DOUBLE_EQ(f.amount(n)->value(), v) << n.toStdString();
            EXPECT_TRUE(f.amount(QStringLiteral("BP060_03"))->isReadOnly());
            EXPECT_FALSE(f.amount(QStringLiteral("BP080_03"))->isReadOnly());
        },
        true);
    EXPECT_EQ(stored("BP060_03"), 1500);
    EXPECT_EQ(stored("BP090_04"), 7000);
    EXPECT_EQ(stored("BP160_03"), 99900);
}

// Stored subtotals that differ from their lines show as stored and OK stores them as they were; an edit
// of any detail line recomputes all four subtotals of both columns, and OK stores the fresh ones.
TEST_F(ZvitBalanceForm, StoredSubtotalsShowAsStoredUntilALineIsEditedThenAllFourFollowTheirLines) {
    // These amounts disagree on purpose: BP061_03 alone would make its subtotal 3.00, not 9.99,
    // and BP121_03 with BP122_03 would make 10000.00, not 0.01.
    setStored("BP060_03", 999);
    setStored("BP061_03", 300);
    setStored("BP090_04", 777);
    setStored("BP120_03", 1);
    setStored("BP121_03", 600000);
    setStored("BP122_03", 400000);
    setStored("BP130_04", 5);
    // Nothing is typed in this opening, so OK has to write the disagreeing subtotals back
    // unchanged.
    edit(
        [](TFZvitBalance& f) {
            auto value = [&f](const char* name) { return f.amount(QLatin1String(name))->value(); };
            EXPECT_DOUBLE_EQ(value("BP060_03"), 9.99);
            EXPECT_DOUBLE_EQ(value("BP090_04"), 7.77);
            EXPECT_DOUBLE_EQ(value("BP120_03"), 0.01);
            EXPECT_DOUBLE_EQ(value("BP130_04"), 0.05);
        },
        true);
    EXPECT_EQ(stored("BP060_03"), 999);
    EXPECT_EQ(stored("BP090_04"), 777);
    EXPECT_EQ(stored("BP120_03"), 1);
    EXPECT_EQ(stored("BP130_04"), 5);
    struct Total {
        const char* name;
        double shown;   // after the edit, from its own lines
        qint64 stored;  // after OK
    };
    // BP060_03 becomes 3.00 + 2.00 = 5.00, stored as 500, and BP120_03 becomes 6000.00 + 4000.00.
    // The others have no amounts in their lines, so the stored 7.77 and 0.05 give way to zero.
    const Total totals[] = {
        {"BP060_03", 5.0, 500},         {"BP060_04", 0.0, 0}, {"BP090_03", 0.0, 0}, {"BP090_04", 0.0, 0},
        {"BP120_03", 10000.0, 1000000}, {"BP120_04", 0.0, 0}, {"BP130_03", 0.0, 0}, {"BP130_04", 0.0, 0}};
    edit(
        [&totals](TFZvitBalance& f) {
            // A line of the first page only: the totals of the second page follow their lines too.
            typeInto(f.amount(QStringLiteral("BP062_03")), QStringLiteral("2"));
            for (const Total& t : totals)
                EXPECT_DOUBLE_EQ(f.amount(QLatin1String(t.name))->value(), t.shown) << t.name;
        },
        true);
    for (const Total& t : totals) EXPECT_EQ(stored(t.name), t.stored) << t.name;
}

TEST_F(ZvitBalanceForm, CancelLeavesTheRowAndTheNextOpeningShowsIt) {
    setStored("BP061_03", 100);
    setStored("BP060_03", 100);
    // Typing 50 moves the subtotal in the window as well, so Cancel has to drop a computed amount
    // along with the typed one.
    edit([](TFZvitBalance& f) { typeInto(f.amount(QStringLiteral("BP061_03")), QStringLiteral("50")); },
         false);
    EXPECT_EQ(stored("BP061_03"), 100);
    EXPECT_EQ(stored("BP060_03"), 100);
    // The second opening has to show the row's 100 hundredths as 1.00, not the 50 left from the
    // cancelled edit.
    edit(
        [](TFZvitBalance& f) {
            EXPECT_DOUBLE_EQ(f.amount(QStringLiteral("BP061_03"))->value(), 1.0);
            EXPECT_DOUBLE_EQ(f.amount(QStringLiteral("BP060_03"))->value(), 1.0);
        },
        false);
}

TEST_F(ZvitBalanceForm, UkrainianFromTheSettingsFileNotTheInterface) {
    // Only db.ini turns Ukrainian here; the interface keeps the Russian that the base SetUp set.
    useCountry(2);
    edit(
        [](TFZvitBalance& f) {
            EXPECT_EQ(f.pc_Balance->tabText(1), QStringLiteral("Баланс (Пасив)"));
            EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("ed_061"))->text(),
                      QStringLiteral("     за наданими фінансовими кредитами"));
            EXPECT_EQ(f.bt_Cancel->text(), QStringLiteral("Скасувати"));
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Баланс - 1 квартал 2010 р."))
                << "IDS_0 has no text of its own";
            // Called while the window is open, to show that its captions don't follow the
            // interface language.
            ui::Form::setLanguage(ui::kLanguageRussian);
            EXPECT_EQ(f.bt_Cancel->text(), QStringLiteral("Скасувати")) << "the interface switch leaves it";
        },
        false);
}

TEST_F(ZvitBalanceForm, AReportWithoutItsRowRaisesAndShowsNothing) {
    // Only the balance row goes; the report itself stays, so opening the form fails at loading the
    // amounts.
    udb::execSql(QStringLiteral("delete from ZVIT_BALANCE where ID_REPORT = %1").arg(report->getId()));
    // No handler is registered to close a window, because the error has to come before one is
    // shown.
    const QString error = tolvtest::errorText([this] { TFZvitBalance::scEditBalance(*report); });
    // The whole text is compared, with its function and line mark, so changing either in the form
    // means changing it here.
    EXPECT_EQ(error,
              QStringLiteral("Невозможно загрузить информацию о балансе \n\nFunc: TFZvitBalance::initForm()\n"
                             "Line: f_ZvitBalance:57\n\n"));
    EXPECT_FALSE(TFZvitBalance::instance()->isVisible());
}

}  // namespace
