/*
 * Tests the base form's behaviour on a small form of its own: texts by language, the ways to
 * close, failing show and close steps, and placement kept in an ini file. Most tests set a watch
 * with onModal and then call showModal(); the watch acts on the window while that call runs, and
 * the call returns the result the watch brought about. The test form counts its steps and can be
 * told to throw in them. The language is shared by all forms, so the fixture sets it back after
 * each test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Form.h"
#include "tests/KVLib/uForms/ModalHelper.h"

namespace {

using tolvtest::onModal;

// The buttons end the modal run by setting a result. The counters let a test tell a click on
// Cancel from a close that bypassed the button, and show how often each step ran.
class TestForm : public ui::Form {
public:
    explicit TestForm(QWidget* owner = nullptr) : ui::Form(QStringLiteral("FTest"), owner) {
        label = new QLabel(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->move(10, 40);
        cancel = new QPushButton(this);
        cancel->move(100, 40);
        resize(300, 200);
        // Each caption names an object, its property and the Russian and Ukrainian texts. They
        // must be registered before applyLanguage(), which writes them into the widgets. The ok
        // button has none, so it keeps its text in both languages.
        addCaption(this, "windowTitle", QStringLiteral("Справочник"), QStringLiteral("Довідник"));
        addCaption(label, "text", QStringLiteral("Значение"), QStringLiteral("Значення"));
        addCaption(cancel, "text", QStringLiteral("Отмена"), QString());
        // The text holds a backslash and the letter n, not a line break; message() returns it with
        // the break decoded.
        addMessage(QStringLiteral("IDS_2"), QStringLiteral("строка\\nвторая"),
                   QStringLiteral("рядок\\nдругий"));
        addMessage(QStringLiteral("IDS_12"), QStringLiteral("ОК"), QString());
        applyLanguage();
        connect(ok, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
        connect(cancel, &QPushButton::clicked, this, [this] {
            ++cancelClicks;
            setModalResult(ui::ModalResult::Cancel);
        });
    }
    QLabel* label;
    QPushButton* ok;
    QPushButton* cancel;
    int shows = 0;
    int closes = 0;
    int cancelClicks = 0;
    bool failClose = false;
    bool failShow = false;

protected:
    void formShow() override {
        ++shows;
        if (failShow) throw core::Exception(QStringLiteral("не показать"));
    }
    void formClose() override {
        // Counted before the throw, so closes tells how many attempts were made, failed ones
        // included.
        ++closes;
        if (failClose) {
            // Cleared before throwing, so just one attempt fails and the next can close the form.
            failClose = false;
            throw core::Exception(QStringLiteral("не закрыть"));
        }
    }
};

class FormTest : public ::testing::Test {
protected:
    // The language is static and would carry over into the next test.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }
    // Declared before the scope object that points at it, so the boxes are still there when that
    // scope ends.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

TEST_F(FormTest, TextsInTheActiveLanguage) {
    TestForm f;
    EXPECT_EQ(f.componentName(), QStringLiteral("FTest"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Справочник"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Значение"));
    EXPECT_EQ(f.message(QStringLiteral("IDS_2")), QStringLiteral("строка\nвторая"));
    // An unknown message name gives an empty string and raises nothing.
    EXPECT_EQ(f.message(QStringLiteral("IDS_99")), QString());
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    EXPECT_EQ(ui::Form::language(), 2);
    // Every live form follows.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Довідник"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Значення"));
    EXPECT_EQ(f.cancel->text(), QStringLiteral("Отмена"));  // no Ukrainian text: the Russian one
    EXPECT_EQ(f.message(QStringLiteral("IDS_2")), QStringLiteral("рядок\nдругий"));
    EXPECT_EQ(f.message(QStringLiteral("IDS_12")), QStringLiteral("ОК"));
    // A form made after the switch starts in the current language.
    TestForm later;
    EXPECT_EQ(later.label->text(), QStringLiteral("Значення"));
    // A number that is no known language falls back to 1, Russian.
    ui::Form::setLanguage(7);
    EXPECT_EQ(ui::Form::language(), 1);
    EXPECT_EQ(f.label->text(), QStringLiteral("Значение"));
    // Backslash-n becomes a line break, while backslash-t stays as it is. A doubled backslash is
    // no escape of its own: the first one stays and the second still joins the n to make a break.
    EXPECT_EQ(ui::Form::decodeEscapes(QStringLiteral("a\\nb\\\\n\\t")), QStringLiteral("a\nb\\\n\\t"));
}

TEST_F(FormTest, ModalResultsButtonsAndKeys) {
    TestForm f;
    f.setCancelButton(f.cancel);
    f.setDefaultButton(f.ok);
    // One watch answers one window, so a new one is set before each showModal(). The same form is
    // shown again each time, so its counters add up over the test.
    onModal<TestForm>([](TestForm& w) { QTest::keyClick(&w, Qt::Key_Return); });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(f.closes, 1);

    onModal<TestForm>([](TestForm& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Cancel);
    EXPECT_EQ(f.cancelClicks, 1);  // Esc clicked the cancel button
    EXPECT_EQ(f.closes, 2);

    // The close box closes with Cancel, without the cancel button.
    onModal<TestForm>([](TestForm& w) { w.close(); });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Cancel);
    EXPECT_EQ(f.cancelClicks, 1);
    EXPECT_EQ(f.closes, 3);

    // Code may close the form with a result that belongs to none of its buttons.
    onModal<TestForm>([](TestForm& w) { w.setModalResult(ui::ModalResult::Retry); });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Retry);
}

// A window that a busy computer shows seconds late (its code still at work) is answered all the same:
// the watch gave up after five seconds, and the window it left shown hung its test until CTest ended it.
// A watch dropped acts on no window that comes after.
TEST_F(FormTest, AWatchAnswersAWindowShownLateAndADroppedOneNone) {
    TestForm f;
    onModal<TestForm>([](TestForm& w) { w.cancel->click(); });
    // The code before the window: six seconds of work that lets the events through.
    QTest::qWait(6000);
    EXPECT_EQ(f.showModal(), ui::ModalResult::Cancel);
    EXPECT_EQ(f.cancelClicks, 1);

    bool acted = false;
    // If this watch were still alive, it would press Cancel on the next window; the Ok result and
    // the untouched flag show that it is gone.
    onModal<TestForm>([&acted](TestForm& w) {
        acted = true;
        w.cancel->click();
    });
    tolvtest::dropModalWatches();
    onModal<TestForm>([](TestForm& w) { w.ok->click(); });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Ok);
    EXPECT_FALSE(acted);
}

TEST_F(FormTest, EnterActsThroughTheDefaultOrTheFocusedButtonOnly) {
    TestForm f;
    auto* edit = new QLineEdit(&f);
    edit->move(10, 80);
    onModal<TestForm>([edit](TestForm& w) {
        // setFocus() takes effect only in an active window, so the keys wait for that. The limit
        // of 300000 ms leaves a busy computer five minutes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 300000));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);  // no default button: nothing
        // A short run of the event loop, so that a close wrongly started by the key would show
        // before the check.
        QTest::qWait(20);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.ok->isDefault() || w.cancel->isDefault());
        w.cancel->setFocus();
        QTest::keyClick(w.cancel, Qt::Key_Return);  // the focused button answers
    });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Cancel);
    EXPECT_EQ(f.cancelClicks, 1);
    f.setDefaultButton(f.ok);
    onModal<TestForm>([edit](TestForm& w) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 300000));
        edit->setFocus();
        // The keypad's Enter arrives as another key code with a modifier and must act like Return.
        // The focus is in the edit, so it is the default button that answers.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(f.cancelClicks, 1);
}

TEST_F(FormTest, AFailingCloseStepKeepsTheFormOpen) {
    TestForm f;
    f.failClose = true;
    onModal<TestForm>([](TestForm& w) {
        // The close step throws inside this click. The error goes to a message box, the result
        // returns to None and the window stays, so the second click can close it.
        w.ok->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.modalResult(), ui::ModalResult::None);
        w.ok->click();
    });
    EXPECT_EQ(f.showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("не закрыть")}));
    EXPECT_EQ(f.closes, 2);
}

TEST_F(FormTest, AFailingShowStepLeavesShowModal) {
    TestForm f;
    f.failShow = true;
    // An error in the show step is thrown on to the caller of showModal(), unlike one in the close
    // step, which ends in a box. The close step does not run for a form that failed to show.
    try {
        f.showModal();
        ADD_FAILURE() << "no exception";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("не показать"));
    }
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.closes, 0);
}

TEST_F(FormTest, PlacementInAnIniSection) {
    tolvtest::ScopedUserIni user;
    const QString ini = user.path();
    {
        TestForm f;
        f.show();
        // The window must be on the screen before it is moved and sized, so that the saved numbers
        // are those of a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 300000));
        f.move(120, 80);
        f.resize(333, 222);
        f.savePlacement(ini, QStringLiteral("FTest_place"));
    }
    const os::IniFile file(ini);
    // NormPos holds left, top, right and bottom, not width and height: 120 + 333 = 453 and 80 +
    // 222 = 302.
    EXPECT_EQ(file.readString(QStringLiteral("FTest_place"), QStringLiteral("NormPos"), QString()),
              QStringLiteral("120,80,453,302"));
    EXPECT_EQ(file.readInt(QStringLiteral("FTest_place"), QStringLiteral("ShowCmd"), 0), 1);
    {
        TestForm f;
        // With a storage set, the form restores its placement when shown and saves it when closed,
        // with no call to savePlacement().
        f.setPlacementStorage(ini, QStringLiteral("FTest_place"));
        onModal<TestForm>([](TestForm& w) {
            EXPECT_EQ(w.pos(), QPoint(120, 80));
            EXPECT_EQ(w.size(), QSize(333, 222));
            w.move(140, 90);
            w.setModalResult(ui::ModalResult::Ok);
        });
        f.showModal();
    }
    // Only the position changed, so the corner moves with it: 140 + 333 = 473 and 90 + 222 = 312.
    // The IniFile object made earlier also sees this later write.
    EXPECT_EQ(file.readString(QStringLiteral("FTest_place"), QStringLiteral("NormPos"), QString()),
              QStringLiteral("140,90,473,312"));
    // Nothing usable in the section: the form keeps its own placement.
    file.writeString(QStringLiteral("bad"), QStringLiteral("NormPos"), QStringLiteral("1,2,x,4"));
    TestForm f;
    f.restorePlacement(ini, QStringLiteral("bad"));
    f.restorePlacement(ini, QStringLiteral("missing"));
    // One section has a part that is no number and the other does not exist; in both cases the
    // size from the constructor stays.
    EXPECT_EQ(f.size(), QSize(300, 200));
}

TEST_F(FormTest, GuardedActionsAndTheTerminateRequest) {
    // runGuarded() catches the exception and shows its text as an error box, so nothing reaches
    // this test.
    ui::runGuarded([] { throw core::Exception(QStringLiteral("сбой")); });
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("сбой")}));
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    int terminated = 0;
    // The hook refers to a local counter, so the previous one, returned here, has to be put back
    // before the test ends.
    const ui::TerminateHook previous = ui::setTerminateHook([&] { ++terminated; });
    ui::requestTerminate();
    EXPECT_EQ(terminated, 1);
    ui::setTerminateHook(previous);
}

}  // namespace
