// The register's forms driven as a cashier would, against the simulator: the payment dialog of a
// receipt (its lines, imposed taxes, modes, cash and change, OK, Cancel, the close box, a register
// failing under OK) and the service cash, return receipt and password dialog.
#include <QGroupBox>
#include <QTest>

#include "RegisterFixture.h"
#include "f_FROplata.h"
#include "f_FRSumSlyzh.h"
#include "kv_frForms.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"

namespace {

using namespace KassRegister;
using frsim::Script;
using frtest::OwnSettingsFile;
using frtest::RegisterTest;
using tolvtest::onModal;

// Fills the unused amounts of a COMP command, which carries six amounts of ten digits: 40 zeros
// are four of them.
QString zeros(int n) {
    return QString(n, QLatin1Char('0'));
}
// An amount in hundredths as the register takes it: 1.15 is 115 and becomes 0000000115. The number
// is padded and not cut, so one longer than ten digits would stay longer.
QString f10(qint64 v) {
    return QString::number(v).rightJustified(10, QLatin1Char('0'));
}

// Types over what the field holds: the selection is replaced by the first key the field accepts.
void type(ui::CurrencyEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Gives row n, counted from 0, as the user sees it. It moves the table's own cursor and leaves it
// on that row; starting from first() makes calls independent of each other.
QStringList row(data::MemTable* table, int n) {
    table->first();
    for (int i = 0; i < n; ++i) table->next();
    QStringList out;
    for (const char* f : {"NAME", "SUMM", "TAX_TYPE", "TAX_SUMM", "TOTAL"})
        out << table->fieldByName(QString::fromLatin1(f)).displayText();
    return out;
}

// Fixture with three tax schemes in the simulator before the register connects. In a scheme the
// second value is the type (0 included, 1 added, 2 subtracted) and the third the rate in
// hundredths of a percent. Lines refer to schemes by number from 1, and 0 means no tax.
class FormsTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        // Scheme А an imposed added 20 %, Б an imposed subtracted 15 %, В an included 20 %.
        sim.setScheme(1, {QStringLiteral("20260101"), 1, 2000});
        sim.setScheme(2, {QStringLiteral("20260101"), 2, 1500});
        sim.setScheme(3, {QStringLiteral("20260101"), 0, 2000});
        connectWithSchemes();
        installFiscalRegisterForms();
    }
};

TEST_F(FormsTest, LinesShowTheirImposedTaxes) {
    TFROplata dialog(
        fr,
        {FRLine{QStringLiteral("Оценка"), 10000, 1, 1, 0}, FRLine{QStringLiteral("ВIДСОТКИ"), 5000, 4, 2, 0},
         FRLine{QStringLiteral("ОСН.СУМА"), 2000, 3, 3, 3}, FRLine{QStringLiteral("Двi"), 1000, 3, 1, 2},
         FRLine{QStringLiteral("Нуль"), 0, 3, 1, 0}});
    // 20 % of 100.00 is added, giving 120.00. The next line has 15 % of 50.00 taken off: 7.50,
    // leaving 42.50.
    EXPECT_EQ(row(dialog.toPayTable(), 0), (QStringList{"Оценка", "100.00", "+А 20.00%", "20.00", "120.00"}));
    EXPECT_EQ(row(dialog.toPayTable(), 1), (QStringList{"ВIДСОТКИ", "50.00", "-Б 15.00%", "-7.50", "42.50"}));
    // Included taxes are in the price already.
    EXPECT_EQ(row(dialog.toPayTable(), 2), (QStringList{"ОСН.СУМА", "20.00", "", "", "20.00"}));
    // Both taxes are worked out on the price itself, not one on top of the other: 10.00 + 2.00 -
    // 1.50 = 10.50, shown as one tax sum of 0.50.
    EXPECT_EQ(row(dialog.toPayTable(), 3),
              (QStringList{"Двi", "10.00", "+А 20.00%; -Б 15.00%", "0.50", "10.50"}));
    // Five lines went in; the one with a zero sum gets no row.
    EXPECT_EQ(dialog.toPayTable()->recordCount(), 4);
    EXPECT_EQ(dialog.totalHundredths(), 12000 + 4250 + 2000 + 1050);
    EXPECT_TRUE(dialog.gr_ToPayOut->isHidden());
    EXPECT_FALSE(dialog.payOutMode());
}

// The sums, taxes and total used to be floats: lines of 0.10 and 0.20 with cash 0.30 left OK disabled.
TEST_F(FormsTest, CashEqualToTheAmountEnablesOkAndAHundredthLessDoesNot) {
    TFROplata dialog(fr, {FRLine{QStringLiteral("a"), 10}, FRLine{QStringLiteral("b"), 20}});
    EXPECT_FALSE(dialog.bt_OK->isEnabled());
    // A change of exactly zero is enough: 0.10 + 0.20 against 0.30.
    type(dialog.ced_Cash, QStringLiteral("0.30"));
    EXPECT_EQ(dialog.changeHundredths(), 0);
    EXPECT_TRUE(dialog.bt_OK->isEnabled());
    type(dialog.ced_Cash, QStringLiteral("0.29"));
    EXPECT_FALSE(dialog.bt_OK->isEnabled());
    // A forced click does nothing.
    dialog.bt_OK->setEnabled(true);
    dialog.bt_OK->click();
    EXPECT_TRUE(sim.log().isEmpty());
    EXPECT_FALSE(dialog.result());
}

TEST_F(FormsTest, OkClosesTheReceiptWithTheCashAndShowsTheChange) {
    // The receipt is opened and its line sent first, because the closing command carries the sums
    // fr has gathered, not those of the dialog's lines. The log is then cleared to leave just what
    // OK sends.
    fr.beginCheck(QStringLiteral("01"));
    fr.fiscalLine(QStringLiteral("ВIДСОТКИ"), 1, 5000, true, 2, 0, 4);
    sim.clearLog();
    onModal<TFROplata>([](TFROplata& d) {
        EXPECT_EQ(d.ced_Summa->hundredths(), 4250);
        type(d.ced_Cash, QStringLiteral("50"));
        EXPECT_EQ(d.ced_Change->hundredths(), 750);
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
    });
    EXPECT_TRUE(fr.showPayment({FRLine{QStringLiteral("ВIДСОТКИ"), 5000, 4, 2, 0}}));
    // The first amount is the price before the subtracted tax, 50.00, although the customer owes
    // 42.50. The last one is the cash typed, which happens to be 50.00 too.
    EXPECT_EQ(sim.log(), (QStringList{"COMP" + f10(5000) + zeros(40) + f10(5000), "KASS"}));
}

TEST_F(FormsTest, PayOutModeWithBothGroups) {
    fr.beginCheck(QStringLiteral("01"));
    fr.fiscalLine(QStringLiteral("Оценка"), 1, 20000, true, 0, 0, 7);
    // Lines after this call count as paid out. fiscalLine() takes their price as a positive
    // number, while the dialog below gets the same line as -150000.
    fr.setReturnMode();
    fr.fiscalLine(QStringLiteral("ПОЗИКА"), 1, 150000, true, 0, 0, 1);
    sim.clearLog();
    onModal<TFROplata>([](TFROplata& d) {
        EXPECT_TRUE(d.payOutMode());
        EXPECT_TRUE(d.gr_ToPay->isVisible());
        EXPECT_TRUE(d.gr_ToPayOut->isVisible());
        EXPECT_FALSE(d.ced_Cash->isVisible());
        EXPECT_EQ(d.l_Summa->text(), QStringLiteral("Сумма к выдаче"));
        // The dialog shows the difference, 1500.00 - 200.00 = 1300.00 to hand out. No cash is
        // asked for, so OK is enabled at once.
        EXPECT_EQ(d.ced_Summa->hundredths(), 130000);
        EXPECT_TRUE(d.bt_OK->isEnabled());
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
    });
    EXPECT_TRUE(fr.showPayment(
        {FRLine{QStringLiteral("Оценка"), 20000, 7}, FRLine{QStringLiteral("ПОЗИКА"), -150000, 1}}));
    // The register gets the two sums apart, 200.00 received and 1500.00 paid out, not their
    // difference, and zero cash.
    EXPECT_EQ(sim.log(), (QStringList{"COMP" + f10(20000) + f10(150000) + zeros(40), "KASS"}));
}

TEST_F(FormsTest, CancelCancelsAndTheCloseBoxLeavesTheReceiptOpen) {
    // Escape works as Cancel and sends CANC; the close box sends nothing. showPayment() returns
    // false for both, so its result does not tell a caller whether the receipt was cancelled.
    onModal<TFROplata>([](TFROplata& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(fr.showPayment({FRLine{QStringLiteral("a"), 100}}));
    EXPECT_EQ(sim.log(), QStringList{"CANC"});
    sim.clearLog();
    onModal<TFROplata>([](TFROplata& d) { d.close(); });
    EXPECT_FALSE(fr.showPayment({FRLine{QStringLiteral("a"), 100}}));
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(FormsTest, ARegisterFailingUnderOkLeavesTheDialogOpenAndItsResultUnchanged) {
    sim.script(QStringLiteral("COMP"), Script{.silent = true});
    onModal<TFROplata>([this](TFROplata& d) {
        // Cash of 1.00 equals the line's 100 hundredths, so OK is enabled and the failure comes
        // from the register, not from the amount.
        type(d.ced_Cash, QStringLiteral("1"));
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.result());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Нет сигнала от Фиск. регистратора"));
        QTest::mouseClick(d.bt_Cnacel, Qt::LeftButton);
    });
    EXPECT_FALSE(fr.showPayment({FRLine{QStringLiteral("a"), 100}}));
    // The close went out without a reply: the receipt may stand printed, so it is not cancelled.
    EXPECT_TRUE(sim.log().last().startsWith(QStringLiteral("COMP"))) << sim.log().join(u'|').toStdString();
    EXPECT_TRUE(fr.receiptMayBeClosed());
}

// A close the register answers with an error leaves the receipt open, to be cancelled.
TEST_F(FormsTest, ACloseTheRegisterRefusesLeavesTheReceiptOpen) {
    sim.script(QStringLiteral("COMP"), Script{.packets = {"SOFTDIFART"}});
    onModal<TFROplata>([](TFROplata& d) {
        type(d.ced_Cash, QStringLiteral("1"));
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
        QTest::mouseClick(d.bt_Cnacel, Qt::LeftButton);
    });
    EXPECT_FALSE(fr.showPayment({FRLine{QStringLiteral("a"), 100}}));
    // The register did answer here, so the state is known, and Cancel sends CANC. After silence in
    // the test above it does not.
    EXPECT_FALSE(fr.receiptMayBeClosed());
    EXPECT_EQ(sim.log().last(), QStringLiteral("CANC"));
}

TEST_F(FormsTest, ARepaymentEndToEnd) {
    // Repayment lines take tax scheme 3 from this setting, the included 20 %. The salesTax() check
    // below depends on it.
    OwnSettingsFile ini("[FISCAL_MARIYA]\r\nPAY_TAX1=3\r\n");
    sim.clearLog();
    onModal<TFROplata>([](TFROplata& d) {
        // 500.00 + 150.00 + 20.00 = 670.00. An included tax adds nothing, and cash of 700.00 gives
        // 30.00 back.
        EXPECT_EQ(d.ced_Summa->hundredths(), 67000);
        type(d.ced_Cash, QStringLiteral("700"));
        EXPECT_EQ(d.ced_Change->hundredths(), 3000);
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
    });
    EXPECT_TRUE(fr.printPaymentCheck(QStringLiteral("A-17"), 50000, 0, 15000, 2000, {}));
    const QStringList log = sim.log();
    // Just the last two commands are compared, since the receipt's opening and its lines are
    // logged before them.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"COMP" + f10(67000) + zeros(40) + f10(70000), "KASS"}));
    // The tax contained in 67000 at 20 % is 67000 × 20 / 120 = 11166.67, which is kept without its
    // fraction.
    EXPECT_EQ(fr.salesTax(), 11166);

    onModal<TFROplata>([](TFROplata& d) {
        QStringList names;
        // The loop has no first(): it counts on the dialog leaving the table on its first row.
        for (auto* t = d.toPayTable(); !t->eof(); t->next())
            names << t->fieldByName(QStringLiteral("NAME")).asString();
        // The extra lines do not simply go to the end: the one keyed 0_7 stands before ВIДСОТКИ
        // and the one keyed 1_3 after it. The fourth amount is 0 this time and gives no line.
        EXPECT_EQ(names, (QStringList{"ОСН.СУМА", "Оценка", "ВIДСОТКИ", "Страховка"}));
        // 50000 + 20000 + 15000 + 500 = 85500.
        EXPECT_EQ(d.ced_Summa->hundredths(), 85500);
        QTest::mouseClick(d.bt_Cnacel, Qt::LeftButton);
    });
    EXPECT_FALSE(
        fr.printPaymentCheck(QStringLiteral("A-17"), 50000, 0, 15000, 0,
                             {{QStringLiteral("0_7"), FRLine{QStringLiteral("Оценка"), 20000, 12}},
                              {QStringLiteral("1_3"), FRLine{QStringLiteral("Страховка"), 500, 13}}}));

    sim.clearLog();
    onModal<TFROplata>([](TFROplata& d) {
        EXPECT_TRUE(d.payOutMode());
        // A loan receipt has nothing to collect, so that group is hidden and OK needs no cash.
        // 1000.00 + 500.00 go out as the second amount of COMP, the first being zero.
        EXPECT_TRUE(d.gr_ToPay->isHidden());
        EXPECT_EQ(d.ced_Summa->hundredths(), 150000);
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
    });
    EXPECT_TRUE(fr.printCreditCheck(QStringLiteral("A-18"),
                                    {{QStringLiteral("a"), 100000}, {QStringLiteral("b"), 50000}}, {}));
    EXPECT_EQ(sim.log().mid(sim.log().size() - 2),
              (QStringList{"COMP" + f10(0) + f10(150000) + zeros(40), "KASS"}));
}

// The amount used to go as amount × 100 truncated: 1.15 as 114, 19.99 as 1998.
TEST_F(FormsTest, ServiceCashSendsTheTypedAmountInHundredths) {
    // Mode 0 pays cash in with CAIOI, mode 1 takes it out with CAIOO. The typed sum may have a
    // point or a comma: "19,99" is sent as 1999.
    struct Case {
        int mode;
        QString typed;
        QString sent;
    };
    const std::vector<Case> cases{{0, "150.25", "CAIOI" + f10(15025)},
                                  {0, "1.15", "CAIOI" + f10(115)},
                                  {1, "19,99", "CAIOO" + f10(1999)}};
    for (const Case& c : cases) {
        sim.clearLog();
        onModal<TFRSumSlyzh>([&c](TFRSumSlyzh& d) {
            EXPECT_EQ(d.windowTitle(), c.mode == 0 ? QStringLiteral("Служебное внесение")
                                                   : QStringLiteral("Служебное изъятие"));
            type(d.ced_FRSum, c.typed);
            QTest::mouseClick(d.bt_OK, Qt::LeftButton);
        });
        c.mode == 0 ? fr.showSluzhVnesenie() : fr.showSluzhIzyatie();
        EXPECT_EQ(sim.log(), (QStringList{c.sent, "KASS"})) << c.typed.toStdString();
    }
}

// A service cash sum the field did not take as typed, and a return receipt's number not given, are told in
// words naming the field; nothing goes to the register, and the refused sum waits in the open dialog.
TEST_F(FormsTest, ServiceCashAndAReturnNumberNotTakenAsTypedSendNothing) {
    sim.clearLog();
    boxes.shown.clear();
    bool stayed = false;
    onModal<TFRSumSlyzh>([&stayed](TFRSumSlyzh& d) {
        // The field does not accept the letter e, so "1e5" leaves 15 in it. OK must notice that
        // what was typed is not what stayed, or 15.00 would go to the register; the message names
        // both.
        type(d.ced_FRSum, QStringLiteral("1e5"));
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
        // Refused, the sum stays in the open dialog to be mended.
        stayed = d.isVisible();
        QTest::mouseClick(d.bt_Cancel, Qt::LeftButton);
    });
    fr.showSluzhVnesenie();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith(QStringLiteral("Значение «1e5»")))
        << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("не является числом, в поле осталось 15.00")))
        << boxes.shown[0].text.toStdString();
    boxes.shown.clear();
    QString prompt;
    onModal<TFRSumSlyzh>([&prompt](TFRSumSlyzh& d) {
        // The field's name is taken from the label, without its colon, so the expected message
        // follows the wording the dialog shows.
        prompt = d.l_EnterSumm->text().remove(u':').trimmed();
        QTest::keyClick(d.ed_Text, Qt::Key_Return);
    });
    fr.showReturnCheck();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Значение в поле «%1» не задано").arg(prompt));
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST_F(FormsTest, ReturnReceiptPasswordCancelAndAnUnknownMode) {
    onModal<TFRSumSlyzh>([](TFRSumSlyzh& d) {
        EXPECT_FALSE(d.ced_FRSum->isVisible());
        QTest::keyClicks(d.ed_Text, QStringLiteral("12"));
        // Return in the text field works as OK: the number goes out after BCHN just as typed,
        // without padding.
        QTest::keyClick(d.ed_Text, Qt::Key_Return);
    });
    fr.showReturnCheck();
    EXPECT_EQ(sim.log(), QStringList{"BCHN12"});

    // Cancel in the modes for cash in, cash out and return receipt must leave the register
    // untouched.
    for (int mode : {0, 1, 2}) {
        sim.clearLog();
        onModal<TFRSumSlyzh>([](TFRSumSlyzh& d) { QTest::mouseClick(d.bt_Cancel, Qt::LeftButton); });
        TFRSumSlyzh::scShowSlysh(fr, mode);
        EXPECT_TRUE(sim.log().isEmpty());
    }

    onModal<TFRSumSlyzh>([](TFRSumSlyzh& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Пароль"));
        // Eleven characters are typed and the field keeps ten: the last one is dropped, and
        // askPassword() returns the first ten.
        QTest::keyClicks(d.ed_Text, QStringLiteral("12345678901"));
        EXPECT_EQ(d.ed_Text->text().size(), 10);
        EXPECT_EQ(d.ed_Text->echoMode(), QLineEdit::Password);
        QTest::mouseClick(d.bt_OK, Qt::LeftButton);
    });
    EXPECT_EQ(fr.askPassword(), QStringLiteral("1234567890"));
    onModal<TFRSumSlyzh>([](TFRSumSlyzh& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // A password not given is reported as FRNoSignal, not as an empty string, so callers must be
    // ready for the exception. Escape and the close box end the same way.
    EXPECT_THROW(fr.askPassword(), FRNoSignal);
    onModal<TFRSumSlyzh>([](TFRSumSlyzh& d) { d.close(); });
    EXPECT_THROW(TFRSumSlyzh::scShowPassword(fr), FRNoSignal);

    try {
        // No modal callback is set here, because the mode is refused before a form is shown.
        // ADD_FAILURE() is reached when nothing was thrown.
        TFRSumSlyzh::scShowSlysh(fr, 4);
        ADD_FAILURE();
    } catch (const core::Exception& e) {
        // The whole message is compared, its Func and Line parts included, so a change to that
        // text in the form has to be made here too.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Неподдерживаемый режим показа формы\n\nFunc: TFRSumSlyzh::scShowSlysh()\n"
                                 "Line: f_FRSumSlyzh:77\n\n"));
    }
}

}  // namespace
