#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "platform/core/Exception.h"
#include "platform/data/NumberRule.h"
#include "platform/ui/Looks.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Translations.h"

namespace {

TEST(NumberEditTest, ShowsThePatternWithThousandsGrouped) {
    struct Case {
        int decimals;
        QString pattern;  // empty: the default one
        double value;
        QString text;
    };
    const Case cases[] = {
        {2, {}, 0.0, "0.00"},
        {2, {}, 1234567.891, "1 234 567.89"},
        {0, {}, 1500.0, "1 500"},
        {2, {}, -1234.5, "-1 234.50"},
        {4, ",0.0000##", 41.25, "41.2500"},
        {4, ",0.0000##", 12345.123456, "12 345.123456"},
    };
    for (const Case& c : cases) {
        ui::NumberEdit edit(c.decimals);
        if (!c.pattern.isEmpty()) edit.setDisplayFormat(c.pattern);
        edit.setDecimals(6);
        edit.setValue(c.value);
        EXPECT_EQ(edit.text(), c.text) << c.value;
    }
}

TEST(NumberEditTest, ReadsWhatTheUserTypes) {
    struct Case {
        QString typed;
        double value;
    };
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"1 234.56", 1234.56}, {"", 0.0}, {"-3", -3.0}, {"7x", 7.0},
    };
    for (const Case& c : cases) {
        ui::NumberEdit edit(2);
        edit.setValue(99);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, c.typed);
        edit.interpretText();
        EXPECT_DOUBLE_EQ(edit.value(), c.value) << c.typed.toStdString();
    }
    double v = 1;
    EXPECT_FALSE(ui::NumberEdit::parse(QStringLiteral("abc"), v));
    EXPECT_TRUE(ui::NumberEdit::parse(QStringLiteral("  "), v));
    EXPECT_EQ(v, 0.0);
}

// Typed over the selected text as a user would: a key the range refuses, or a letter, is refused aloud
// and leaves the keys after it alone, so the value is the keys the field took and never another number.
TEST(NumberEditTest, AKeyOutsideTheRangeIsRefusedVisiblyAndTheNextKeysAreKept) {
    struct Case {
        const char* name;
        double minimum, maximum;
        QString typed;
        QString text;
        double value;
        bool refused;
        bool minusRefused = false;
        QString pattern = ",0.00";
    };
    const Case cases[] = {
        {.name = "minus refused in a money field showing its currency",
         .minimum = -1e9,
         .maximum = 1e9,
         .typed = "-500",
         .text = "500",
         .value = 500,
         .refused = true,
         .minusRefused = true,
         .pattern = ",0.00 грн'.';-,0.00 грн'.'"},
        {.name = "minus where no negative is allowed",
         .minimum = 0,
         .maximum = 1e9,
         .typed = "-500",
         .text = "500",
         .value = 500,
         .refused = true},
        {.name = "minus where negatives are allowed",
         .minimum = -1e9,
         .maximum = 1e9,
         .typed = "-500",
         .text = "-500",
         .value = -500,
         .refused = false},
        {.name = "digits past the largest value",
         .minimum = -21474836.47,
         .maximum = 21474836.47,
         .typed = "123456789012",
         .text = "12345678",
         .value = 12345678,
         .refused = true},
        {.name = "a letter among digits, and the digits after it",
         .minimum = 0,
         .maximum = 1e9,
         .typed = "12a34",
         .text = "1234",
         .value = 1234,
         .refused = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::NumberEdit edit(2);
        edit.setRange(c.minimum, c.maximum);
        edit.setDisplayFormat(c.pattern);
        edit.setTypedMinusRefused(c.minusRefused);
        edit.setValue(0);
        edit.show();
        QSignalSpy refusals(&edit, &ui::NumberEdit::refused);
        edit.selectAll();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.text);
        edit.interpretText();
        EXPECT_DOUBLE_EQ(edit.value(), c.value);
        EXPECT_EQ(refusals.count() > 0, c.refused);
        EXPECT_EQ(!edit.lastRefusal().isEmpty(), c.refused);
        if (c.refused) EXPECT_EQ(refusals.back().front().toString(), edit.lastRefusal());
    }
}

// The refusal of a digit past the range states the range the field takes: from zero where a typed minus
// is refused, whatever its lowest value, and what the field still holds; the largest value itself is
// taken whole.
TEST(NumberEdit, TheRangeRefusalStatesWhatTheFieldTakes) {
    struct Case {
        const char* name;
        bool minusRefused;
        QString typed;
        QString text;
        QString refusal;
    };
    const Case cases[] = {
        {.name = "no minus typed",
         .minusRefused = true,
         .typed = "99999999",
         .text = "9999999",
         .refusal =
             "Значение «99999999» вне допустимого диапазона (от 0.00 грн. до 21 474 836.47 грн.), в поле "
             "осталось 9 999 999.00 грн."},
        {.name = "negatives typed",
         .minusRefused = false,
         .typed = "99999999",
         .text = "9999999",
         .refusal = "Значение «99999999» вне допустимого диапазона (от -21 474 836.47 грн. до 21 474 836.47 "
                    "грн.), в поле осталось 9 999 999.00 грн."},
        {.name = "the largest value", .minusRefused = true, .typed = "21474836.47", .text = "21474836.47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::NumberEdit edit(2);
        edit.setRange(-21474836.47, 21474836.47);
        edit.setDisplayFormat(QStringLiteral(",0.00 грн'.';-,0.00 грн'.'"));
        edit.setTypedMinusRefused(c.minusRefused);
        edit.setValue(0);
        edit.show();
        edit.selectAll();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.lastRefusal(), c.refusal) << edit.lastRefusal().toStdString();
    }
}

// A number typed on past the range is named whole in the refusal, with the caption of the field's label
// and what the field holds, in the interface language; the text shows red while the refusal stands and
// takes its own colour back with the next key the field takes. A refused minus names the field too, and a
// letter the whole text typed, digits typed on after it included.
TEST(NumberEdit, ARefusalNamesTheFieldTheWholeNumberTypedAndWhatTheFieldHolds) {
    const struct {
        const char* name;
        int language;
        QString typed;
        QString refusal;
    } cases[] = {
        {"digits typed on, Russian", ui::kLanguageRussian, "99999999999999",
         "Значение «99999999999999» в поле «Сумма» вне допустимого диапазона (от 0.00 до 21 474 836.47), в "
         "поле осталось 9 999 999.00"},
        {"digits typed on, Ukrainian", ui::kLanguageUkrainian, "99999999999999",
         "Значення «99999999999999» у полі «Сума» поза допустимим діапазоном (від 0.00 до 21 474 836.47), у "
         "полі залишилось 9 999 999.00"},
        {"a point and decimals past the range", ui::kLanguageRussian, "21474836.48",
         "Значение «21474836.48» в поле «Сумма» вне допустимого диапазона (от 0.00 до 21 474 836.47), в поле "
         "осталось 21 474 836.40"},
        {"letters among the digits", ui::kLanguageRussian, "1e999abc",
         "Значение «1e999abc» в поле «Сумма» не является числом, в поле осталось 1 999.00"},
        {"digits typed on after a letter, Ukrainian", ui::kLanguageUkrainian, "1e999",
         "Значення «1e999» у полі «Сума» не є числом, у полі залишилось 1 999.00"},
        {"a minus", ui::kLanguageRussian, "-", "Значение «-» в поле «Сумма» не может быть отрицательным"},
        {"a minus, Ukrainian", ui::kLanguageUkrainian, "-",
         "Значення «-» у полі «Сума» не може бути від'ємним"},
    };
    const auto russian = qScopeGuard([] { ui::Translations::setLanguage(ui::kLanguageRussian); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Translations::setLanguage(c.language);
        QWidget form;
        auto* label = new QLabel(
            c.language == ui::kLanguageRussian ? QStringLiteral("&Сумма") : QStringLiteral("&Сума"), &form);
        auto* edit = new ui::NumberEdit(2, &form);
        label->setBuddy(edit);
        edit->setRange(-21474836.47, 21474836.47);
        edit->setTypedMinusRefused(true);
        edit->setValue(0);
        form.show();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->lastRefusal(), c.refusal);
        EXPECT_TRUE(edit->refusalPending());
        EXPECT_EQ(ui::textLook(edit), ui::TextLook::Red);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_FALSE(edit->refusalPending());
        EXPECT_EQ(ui::textLook(edit), ui::TextLook::Normal);
    }
}

// The words quote the whole text the keys typed, whichever of its keys the field refused, and say why the
// field does not take it: letters, decimals past the field's, a second decimal mark, a point in a whole
// number, a number past the range (from zero where the field keeps a number's absolute value). The refusal
// stands while the field holds another number than the one typed.
TEST(NumberEdit, TheWordsQuoteTheWholeTextTypedAndSayWhyItIsNotTaken) {
    const QString money = QStringLiteral(",0.00 грн'.';-,0.00 грн'.'");
    const struct {
        const char* name;
        int decimals;
        QString pattern;
        QString typed;
        QString refusal;
        bool minusRefused = false;
        bool minusDropped = false;
    } cases[] = {
        {.name = "letters among the digits of a whole number",
         .decimals = 0,
         .pattern = ",0",
         .typed = "1e999",
         .refusal = "Значение «1e999» в поле «Сумма» не является числом, в поле осталось 1 999"},
        {.name = "letters over a money field's text",
         .decimals = 2,
         .pattern = money,
         .typed = "abc",
         .refusal = "Значение «abc» в поле «Сумма» не является числом, в поле осталось 0.00 грн."},
        {.name = "decimals past the field's",
         .decimals = 2,
         .pattern = ",0.00",
         .typed = "12,345",
         .refusal = "Значение «12,345» в поле «Сумма»: знаков после запятой больше 2, в поле осталось 12.34"},
        {.name = "decimals past the field's and a second mark",
         .decimals = 2,
         .pattern = ",0.00",
         .typed = "12,345.678",
         .refusal = "Значение «12,345.678» в поле «Сумма» не является числом, в поле осталось 12.34"},
        {.name = "decimals past a rate's",
         .decimals = 4,
         .pattern = ",0.0000",
         .typed = "41.25678",
         .refusal =
             "Значение «41.25678» в поле «Сумма»: знаков после запятой больше 4, в поле осталось 41.2567",
         .minusRefused = true},
        {.name = "a point in a whole number, and the digit after it",
         .decimals = 0,
         .pattern = ",0",
         .typed = "1.5",
         .refusal = "Значение «1.5» в поле «Сумма» не является целым числом, в поле осталось 15"},
        {.name = "a minus and the digits after it where the field refuses a minus",
         .decimals = 2,
         .pattern = ",0.00",
         .typed = "-5.5",
         .refusal = "Значение «-5.5» в поле «Сумма» не может быть отрицательным",
         .minusRefused = true},
        {.name = "past the range of a field that keeps a number's absolute value",
         .decimals = 2,
         .pattern = ",0.00",
         .typed = "99999999",
         .refusal =
             "Значение «99999999» в поле «Сумма» вне допустимого диапазона (от 0.00 до 21 474 836.47), в "
             "поле осталось 9 999 999.00",
         .minusDropped = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        auto* label = new QLabel(QStringLiteral("Сумма"), &form);
        auto* edit = new ui::NumberEdit(c.decimals, &form);
        label->setBuddy(edit);
        const double most = c.decimals == 0 ? 2147483647.0 : 21474836.47;
        edit->setRange(-most, most);
        edit->setDisplayFormat(c.pattern);
        edit->setTypedMinusRefused(c.minusRefused);
        edit->setTypedMinusDropped(c.minusDropped);
        edit->setValue(0);
        form.show();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->lastRefusal(), c.refusal) << edit->lastRefusal().toStdString();
        EXPECT_TRUE(edit->refusalPending());
        try {
            ui::requireNumbersTaken(form);
            ADD_FAILURE() << "taken";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
}

// A number whose column starts above zero (a year, a time-out) takes the digits on the way to it as typed,
// and the window's save refuses a number below the least, or none at all, naming the field; the range words
// start at the least.
TEST(NumberEdit, ANumberBelowTheLeastItsRuleSaysIsRefusedByTheSave) {
    const struct {
        const char* typed;
        const char* refusal;  // null: taken
    } cases[] = {
        {"2025", nullptr},
        {"0", "Значение «0» в поле «Год» вне допустимого диапазона (от 1 до 9999)"},
        {"", "Значение в поле «Год» не задано"},
        {"99999", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget form;
        auto* label = new QLabel(QStringLiteral("Год"), &form);
        auto* edit = new ui::NumberEdit(0, &form);
        label->setBuddy(edit);
        edit->setDisplayFormat(QStringLiteral("0"));
        edit->setRule(data::NumberRule::within(0, 1, 9999));
        edit->setValue(2000);
        form.show();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        if (QLatin1String(c.typed) == QLatin1String("99999")) {
            // The fifth digit is refused as it is typed, the range from the least.
            EXPECT_EQ(edit->lastRefusal(),
                      QStringLiteral("Значение «99999» в поле «Год» вне допустимого диапазона "
                                     "(от 1 до 9999), в поле осталось 9999"));
            EXPECT_THROW(ui::requireNumbersTaken(form), core::Exception);
            continue;
        }
        try {
            ui::requireNumbersTaken(form);
            EXPECT_EQ(c.refusal, nullptr) << "taken";
        } catch (const core::Exception& e) {
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
    }
}

// A refused minus is a rule for the keys: a negative value the program sets is shown and read back
// as set, without a refusal.
TEST(NumberEdit, ANegativeValueSetByTheProgramIsNoRefusedMinus) {
    ui::NumberEdit edit(2);
    edit.setRange(-21474836.47, 21474836.47);
    edit.setTypedMinusRefused(true);
    edit.show();
    QSignalSpy refusals(&edit, &ui::NumberEdit::refused);
    edit.setValue(-12.5);
    edit.interpretText();
    EXPECT_DOUBLE_EQ(edit.value(), -12.5);
    EXPECT_EQ(refusals.count(), 0);
    EXPECT_TRUE(edit.lastRefusal().isEmpty());
}

}  // namespace

namespace {

// A window's save asks every number field the user may type into: the first that did not take what was
// typed refuses, naming itself, with the focus on it; a read-only or disabled one is no field of the save.
TEST(NumberEdit, AWindowsNumbersAreAskedInTheirOrderAndTheFirstNotTakenRefuses) {
    QWidget window;
    ui::NumberEdit first(2, &window);
    ui::NumberEdit shown(2, &window);
    ui::NumberEdit second(2, &window);
    // A label's colon is no part of the name it gives.
    QLabel label(QStringLiteral("Сума:"), &window);
    label.setBuddy(&second);
    shown.setReadOnly(true);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 300000));
    EXPECT_NO_THROW(ui::requireNumbersTaken(window));
    QLineEdit* line = second.findChild<QLineEdit*>();
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("1e5"));
    first.setFocus();
    try {
        ui::requireNumbersTaken(window);
        ADD_FAILURE() << "taken";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), second.lastRefusal());
        EXPECT_EQ(e.message(),
                  QStringLiteral("Значение «1e5» в поле «Сума» не является числом, в поле осталось 15.00"));
    }
    EXPECT_TRUE(second.hasFocus());
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_NO_THROW(ui::requireNumbersTaken(window));
}

}  // namespace
