// The commissioner dialog driven by keys and clicks: its warning, the lists it remembers across
// processes, cancelling, and a fee typed with a decimal comma printed into the sale documents.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "f_commissioner.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/acts/ActPrintRows.h"
#include "u_Act.h"

namespace {

using TolvLogic::Commissioner;

// Letter by letter; Cyrillic letters have no key code of their own, only their text.
void typeInto(QWidget* edit, const QString& text) {
    // The characters go in at the cursor and nothing already in the field is removed here, so a
    // caller that wants to replace a value has to clear it first, as typeFee does.
    edit->setFocus();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void typeFee(ui::CurrencyEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeInto(edit, text);
}

// Gives the entries from top to bottom with duplicates kept, so a comparison checks both the order
// and the repeats.
QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// Runs the dialog through scExecute; the steps act on it while it is shown and leave it closed.
Commissioner run(const std::function<void(TFCommissioner&)>& steps) {
    // The handler is registered before scExecute because that call returns only once the dialog
    // has closed. Capturing steps by reference is enough, as the handler runs inside this same
    // call.
    tolvtest::onModal<TFCommissioner>([&](TFCommissioner& d) {
        steps(d);
        // Steps that leave the dialog open, such as a refused save or a mere look at the lists,
        // would keep scExecute from returning. Cancel ends it then; after a successful save the
        // dialog is hidden and the click is skipped.
        if (d.isVisible()) d.btn_cancel->click();
    });
    return TFCommissioner::scExecute();
}

// Types a name and a contract and prints.
Commissioner accept(const QString& name, const QString& contract) {
    // The fee is left as the dialog offers it, so callers should not rely on a particular
    // percentage in the result.
    return run([&](TFCommissioner& d) {
        typeInto(d.cb_name->lineEdit(), name);
        typeInto(d.cb_contr->lineEdit(), contract);
        d.btn_save->click();
    });
}

class CommissionerDialog : public ::testing::Test {
protected:
    void SetUp() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    tolvtest::ScopedUserIni userIni;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

TEST_F(CommissionerDialog, ANameWithoutContractWarnsAndStaysOpen) {
    bool stayedOpen = false;
    const Commissioner c = run([&](TFCommissioner& d) {
        typeInto(d.cb_name->lineEdit(), QStringLiteral("ТОВ «Комісія»"));
        d.btn_save->click();
        // Visibility is read inside the handler, before run cancels the dialog; after run returns
        // it would be closed in either case. That cancel is also why the result below counts as
        // not given.
        stayedOpen = d.isVisible();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Определены не все данные для комиссионера.")});
    EXPECT_FALSE(c.isGiven());
}

TEST_F(CommissionerDialog, CancelGivesNothingAndAFeeOfZeroIsAccepted) {
    struct Case {
        const char* name;
        std::function<void(TFCommissioner&)> steps;
        Commissioner expected;
    };
    // The cancelled cases fill in the same valid name and contract as the accepted one, so the
    // empty result can come only from the way the dialog was closed. An expected value of {} is a
    // default Commissioner.
    const Case cases[] = {
        {"Cancel",
         [](TFCommissioner& d) {
             typeInto(d.cb_name->lineEdit(), QStringLiteral("Альфа"));
             typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 1"));
             typeFee(d.ce_pay, QStringLiteral("7"));
             d.btn_cancel->click();
         },
         {}},
        {"Esc",
         [](TFCommissioner& d) {
             typeInto(d.cb_name->lineEdit(), QStringLiteral("Альфа"));
             typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 1"));
             // Esc goes to the line edit that has the focus, not to the dialog, so the test also
             // covers the key passing through the combo box.
             QTest::keyClick(d.cb_contr->lineEdit(), Qt::Key_Escape);
         },
         {}},
        {"fee 0",
         [](TFCommissioner& d) {
             typeInto(d.cb_name->lineEdit(), QStringLiteral("Альфа"));
             typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 1"));
             typeFee(d.ce_pay, QStringLiteral("0"));
             d.btn_save->click();
         },
         {QStringLiteral("Альфа"), QStringLiteral("№ 1"), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Commissioner got = run(c.steps);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.contract, c.expected.contract);
        EXPECT_EQ(got.payPercent, c.expected.payPercent);
    }
    // One check for all three cases: neither a cancel nor a fee of 0 may bring up the missing data
    // warning.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CommissionerDialog, APickedItemIsNotAddedAgainATypedDuplicateIs) {
    // After these two runs the newest entry is on top: names Бета, Альфа and contracts № 2, № 1.
    // The third run picks Бета and types № 1, so the names stay as they are while the contracts
    // become № 1, № 2, № 1.
    accept(QStringLiteral("Альфа"), QStringLiteral("№ 1"));
    accept(QStringLiteral("Бета"), QStringLiteral("№ 2"));
    const Commissioner c = run([](TFCommissioner& d) {
        // The first item of the list, picked by key.
        d.cb_name->setFocus();
        // The key goes to the combo box with its name still empty, so Down moves from no item to
        // the first one, here Бета.
        QTest::keyClick(d.cb_name, Qt::Key_Down);
        typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 1"));
        d.btn_save->click();
    });
    EXPECT_EQ(c.name, QStringLiteral("Бета"));
    EXPECT_EQ(c.contract, QStringLiteral("№ 1"));
    QStringList names, contracts;
    run([&](TFCommissioner& d) {
        names = items(d.cb_name);
        contracts = items(d.cb_contr);
        // The remembered names fill the list only; the field itself opens empty, so an old
        // commissioner is not taken over by accident.
        EXPECT_TRUE(d.cb_name->currentText().isEmpty());
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Бета"), QStringLiteral("Альфа")}));
    EXPECT_EQ(contracts, (QStringList{QStringLiteral("№ 1"), QStringLiteral("№ 2"), QStringLiteral("№ 1")}));
}

TEST_F(CommissionerDialog, ANameTheInterfaceFileCannotHoldStillCloses) {
    const Commissioner c = accept(QStringLiteral("ТОВ 中"), QStringLiteral("№ 1"));
    EXPECT_EQ(c.name, QStringLiteral("ТОВ 中"));
    // The error about the settings is shown once, yet the typed commissioner is still returned:
    // failing to remember the name must not lose the sale's data.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown.front().type, ui::MsgType::Error);
}

TEST_F(CommissionerDialog, ATypedNameHeadsTheListInTheNextProcess) {
    // An earlier entry is stored first, so that the child can tell a name placed at the head from
    // one that is merely the sole item.
    accept(QStringLiteral("Альфа"), QStringLiteral("№ 1"));
    const Commissioner c = run([](TFCommissioner& d) {
        typeInto(d.cb_name->lineEdit(), QStringLiteral("ТОВ «Нова комісія»"));
        typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 9 від 02.03.2009"));
        typeFee(d.ce_pay, QStringLiteral("2.5"));
        d.btn_save->click();
    });
    ASSERT_TRUE(c.isGiven());
    // A new process of this program opens the dialog on the same per-user file.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLV_EXPECTED_HEAD"), QStringLiteral("ТОВ «Нова комісія»"));
    // The folder travels under a name of its own because the child's fixture sets up a per-user
    // folder too and would replace XDG_CONFIG_HOME before the test body runs.
    env.insert(QStringLiteral("TOLV_PARENT_CONFIG"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    child.setProcessEnvironment(env);
    // The DISABLED_ prefix keeps the child test out of ordinary runs, so both arguments are
    // needed: the filter selects it and the second flag lets it run.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CommissionerDialog.DISABLED_TheNextProcessReadsTheLists"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // The child's assertions reach this process only through its exit code; its output is added to
    // the message so that a failure there can be read here.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

// Run by the test above in a process of its own.
TEST_F(CommissionerDialog, DISABLED_TheNextProcessReadsTheLists) {
    const QString expected = qEnvironmentVariable("TOLV_EXPECTED_HEAD");
    // Without the parent's variable there is nothing to compare with, so a run of the disabled
    // tests by hand stops here.
    ASSERT_FALSE(expected.isEmpty());
    // The parent's per-user folder instead of this fixture's own.
    qputenv("XDG_CONFIG_HOME", qgetenv("TOLV_PARENT_CONFIG"));
    // The fixture has already set up settings for its own folder, so they are reset after the
    // variable changes and before the dialog reads its lists.
    utl::SettingsFile::reset();
    run([&](TFCommissioner& d) {
        EXPECT_EQ(items(d.cb_name), (QStringList{expected, QStringLiteral("Альфа")}));
        EXPECT_EQ(d.ce_pay->value(), 2.5);
    });
}

// The dialog asked by the sale documents of an act, under a locale whose decimal point is a comma.
class CommissionerPrint : public acttest::PrintSuite {
protected:
    // The prompt and the default locale are process-wide, so TearDown puts both back; otherwise
    // later tests would open this dialog or format numbers with a comma.
    void SetUp() override {
        PrintSuite::SetUp();
        TFCommissioner::installPrompt();
        QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        TolvLogic::Act::setCommissionerPrompt({});
        PrintSuite::TearDown();
    }
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

// The two items cost 600 and 400, given in hundredths. A fee of 12.5% makes 75 and 50, together
// 125; if the comma were lost and 125% were read, the figures would be ten times larger.
TEST_F(CommissionerPrint, AFeeWithADecimalCommaGivesTheSameFigures) {
    const int id = storedAct({.type = world().tech,
                              .wareFrom = world().wareMain,
                              .branch = world().branch,
                              .date = acttest::day(5, 3)},
                             QStringLiteral("12/2009"),
                             {{QStringLiteral("Телевізор"), 60000}, {QStringLiteral("Ноутбук"), 40000}});
    tolvtest::onModal<TFCommissioner>([](TFCommissioner& d) {
        typeInto(d.cb_name->lineEdit(), QStringLiteral("ТОВ «Комісія»"));
        typeInto(d.cb_contr->lineEdit(), QStringLiteral("№ 7"));
        typeFee(d.ce_pay, QStringLiteral("12,5"));
        d.btn_save->click();
    });
    TolvLogic::Act::scPrintDocs(id, transaction.get());
    // The slash of the act number cannot stand in a file name, so 12/2009 appears as 12~2009.
    const QString file = QDir(outFolder()).filePath(QStringLiteral("act_12~2009_Docs.xlsx"));
    ASSERT_EQ(opened, QStringList{file});
    const acttest::SheetCells fee = acttest::readWorkbook(file).at(1);
    // The comma was typed under the Ukrainian locale, yet the document prints a point.
    EXPECT_EQ(fee.text(QStringLiteral("D8")), QStringLiteral("12.5% плата за услуги"));
    EXPECT_EQ(fee.text(QStringLiteral("D9")), QStringLiteral("75"));
    EXPECT_EQ(fee.text(QStringLiteral("D10")), QStringLiteral("50"));
    EXPECT_EQ(fee.text(QStringLiteral("D11")), QStringLiteral("125"));
}

}  // namespace
