#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "platform/core/Exception.h"
#include "platform/ui/DigitsCombo.h"

namespace {

// Keys and pastes that are not digits never reach the text; Backspace does.
TEST(DigitsComboTest, TakesDigitsOnlyFromKeysAndPastes) {
    ui::DigitsCombo combo;
    combo.show();
    combo.setFocus();
    QTest::keyClicks(&combo, QStringLiteral("3a-0.,5 x"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("305"));
    EXPECT_EQ(combo.number(), 305);
    QTest::keyClick(&combo, Qt::Key_Backspace);
    EXPECT_EQ(combo.number(), 30);
    EXPECT_EQ(combo.count(), 0);  // typed text is never made an item

    QApplication::clipboard()->setText(QStringLiteral("12 дней"));
    combo.lineEdit()->paste();
    EXPECT_EQ(combo.currentText(), QStringLiteral("30"));
    QApplication::clipboard()->setText(QStringLiteral("45"));
    combo.lineEdit()->clear();
    combo.lineEdit()->paste();
    EXPECT_EQ(combo.number(), 45);

    combo.lineEdit()->clear();
    EXPECT_EQ(combo.number(), 0);
}

// A key the combo does not take is refused in words naming its caption, the whole text typed and what it
// holds; digits typed on after a refused letter keep the refusal, and the window's save refuses in the same
// words until a key is taken.
TEST(DigitsComboTest, ARefusedKeyIsToldWithTheWholeTextTyped) {
    const struct {
        const char* name;
        QString typed;
        QString refusal;
        bool stands;
    } cases[] = {
        {"a letter and the digits after it", "1e999",
         "Значение «1e999» в поле «Дни» не является числом, в поле осталось 1999", true},
        {"digits past the largest number", "123456",
         "Значение «123456» в поле «Дни» вне допустимого диапазона (от 0 до 99999), в поле осталось 12345",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Дни"), &window);
        auto* combo = new ui::DigitsCombo(&window);
        label->setBuddy(combo);
        combo->setMaximum(99999);
        window.show();
        combo->setFocus();
        QSignalSpy refusals(combo, &ui::DigitsCombo::refused);
        QTest::keyClicks(combo, c.typed);
        EXPECT_GT(refusals.count(), 0);
        EXPECT_EQ(combo->lastRefusal(), c.refusal);
        EXPECT_EQ(combo->refusalPending(), c.stands);
        try {
            ui::requireNumbersTaken(window);
            ADD_FAILURE() << "taken";
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        QTest::keyClick(combo, Qt::Key_Backspace);
        EXPECT_FALSE(combo->refusalPending());
        EXPECT_NO_THROW(ui::requireNumbersTaken(window));
    }
}

// A minus refused stands against the digits typed after it, naming all that was typed; a text the program
// sets ends it, and what is typed next is told as typed.
TEST(DigitsComboTest, AMinusStandsAgainstTheDigitsAfterItUntilTheProgramSetsAText) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Дни"), &window);
    auto* combo = new ui::DigitsCombo(&window);
    label->setBuddy(combo);
    window.show();
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("-5"));
    EXPECT_EQ(combo->lastRefusal(), QStringLiteral("Значение «-5» в поле «Дни» не может быть отрицательным"));
    EXPECT_TRUE(combo->refusalPending());
    EXPECT_THROW(ui::requireNumbersTaken(window), core::Exception);
    combo->setCurrentText(QStringLiteral("30"));
    EXPECT_FALSE(combo->refusalPending());
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("1e999"));
    EXPECT_EQ(combo->lastRefusal(),
              QStringLiteral("Значение «1e999» в поле «Дни» не является числом, в поле осталось 1999"));
}

// A pick-only combo offers its items alone; back to free digits it guards the text again.
TEST(DigitsComboTest, PickOnlyOffersTheItemsAlone) {
    ui::DigitsCombo combo;
    combo.addItems({QStringLiteral("7"), QStringLiteral("14"), QStringLiteral("30")});
    combo.setPickOnly(true);
    EXPECT_TRUE(combo.pickOnly());
    EXPECT_EQ(combo.lineEdit(), nullptr);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.number(), 14);

    combo.setPickOnly(false);
    combo.show();
    combo.setFocus();
    combo.lineEdit()->clear();
    QTest::keyClicks(&combo, QStringLiteral("9z9"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("99"));
}

}  // namespace
