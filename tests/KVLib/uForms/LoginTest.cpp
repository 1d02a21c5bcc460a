/*
 * Drives the login window as a user would and checks what the dialog reports, keeps and stores. A
 * test first queues an action with onModal, then calls execute(), whose modal loop runs that
 * action to type, click and close the window; the outcome is read after it returns. The action has
 * to be queued first because execute() blocks while the window is open. The fixture redirects the
 * stored user name, the message boxes and termination, so that tests can read or count their
 * effects.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "kvF_Login.h"
#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/ErrorText.h"

namespace {

using tolvtest::onModal;
using utl::KVLoginDialog;
using utl::TFKVLogin;

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Terminating is replaced by counting. The lambda holds this, so the earlier hook has to
        // come back before the fixture is destroyed.
        previousHook_ = ui::setTerminateHook([this] { ++terminations; });
    }
    void TearDown() override { ui::setTerminateHook(previousHook_); }

    QString storedUser() const {
        // The fallback tells a missing entry from an empty name.
        return os::IniFile(user.path())
            .readString(QStringLiteral("TFKVLogin"), QStringLiteral("user"), QStringLiteral("<none>"));
    }
    void storeUser(const QString& name) const {
        os::IniFile(user.path()).writeString(QStringLiteral("TFKVLogin"), QStringLiteral("user"), name);
    }

    tolvtest::ScopedUserIni user;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    int terminations = 0;

private:
    ui::TerminateHook previousHook_;
};

// Accepts "ivan" with the password "secret" (and "petro" with "petro").
bool check(const QString& login, const QString& password) {
    return (login == QStringLiteral("ivan") && password == QStringLiteral("secret")) ||
           (login == QStringLiteral("petro") && password == QStringLiteral("petro"));
}

TEST_F(LoginTest, ExecuteWithoutACheckFailsBeforeAnyWindow) {
    KVLoginDialog dialog;
    bool shown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (qobject_cast<TFKVLogin*>(QApplication::activeModalWidget())) shown = true;
    });
    // The probe sees a window during execute() if that runs an event loop, and one left open
    // during the wait below.
    probe.start(1);
    EXPECT_EQ(tolvtest::errorText([&] { dialog.execute(); }),
              QStringLiteral(
                  "Для KVLoginDialog обязательно нужно задать обработчик проверки пользователя onCheckUser"));
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    // This list includes hidden windows, so a window created but not shown is caught too.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFKVLogin*>(w), nullptr);
}

TEST_F(LoginTest, TheWindowAndItsFocus) {
    KVLoginDialog dialog;
    dialog.onCheckUser = check;
    onModal<TFKVLogin>([](TFKVLogin& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Регистрация"));
        EXPECT_EQ(f.grBx->title(), QStringLiteral("Введите Ваши данные"));
        EXPECT_EQ(f.l_Login->text(), QStringLiteral("Имя пользователя"));
        EXPECT_EQ(f.l_Pswd->text(), QStringLiteral("Пароль"));
        EXPECT_EQ(f.bt_OK->text(), QStringLiteral("OK"));
        EXPECT_EQ(f.bt_Cancel->text(), QStringLiteral("Отмена"));
        EXPECT_EQ(f.l_Message->text(), QStringLiteral("Неверные данные. Попробуйте еще раз."));
        EXPECT_FALSE(f.bt_ChangePass->isVisible());
        EXPECT_FALSE(f.pnl_Top->isVisible());
        // The strip is hidden at first and its 28 pixels are taken off the height: 144 - 28 = 116.
        EXPECT_EQ(f.size(), QSize(278, 144 - 28));
        EXPECT_EQ(TFKVLogin::topPanelHeight, 28);
        EXPECT_EQ(f.e_Pass->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.e_Name->text(), QString());
        EXPECT_EQ(f.focusWidget(), f.e_Name);  // no stored user: the name first
        f.bt_Cancel->click();
    });
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(terminations, 0);  // a cancel outside lock mode ends nothing

    // The same dialog object runs again and has to pick up the name stored in the meantime.
    storeUser(QStringLiteral("ivan"));
    onModal<TFKVLogin>([](TFKVLogin& f) {
        EXPECT_EQ(f.e_Name->text(), QStringLiteral("ivan"));
        EXPECT_EQ(f.focusWidget(), f.e_Pass);  // a stored user: the password
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.execute());
}

TEST_F(LoginTest, ARejectedCheckClearsShowsTheStripOnceAndShakes) {
    KVLoginDialog dialog;
    int checks = 0;
    dialog.onCheckUser = [&](const QString& l, const QString& p) {
        ++checks;
        return check(l, p);
    };
    int afterLogin = 0;
    dialog.onAfterLogin = [&](QObject* sender) {
        EXPECT_EQ(sender, nullptr);
        ++afterLogin;
    };
    onModal<TFKVLogin>([&](TFKVLogin& f) {
        // Typed keys and focus need an active window; the limit is a generous five minutes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
        const QPoint start = f.pos();
        const int height = f.height();
        std::vector<std::pair<qint64, int>> moves;  // (ms, x) after each tick
        QElapsedTimer clock;
        // Slots run in the order they were connected, so this one sees the position after the
        // dialog's own handler has moved the window. With the window as context object the
        // connection ends with it.
        QObject::connect(f.timerShake, &QTimer::timeout, &f,
                         [&] { moves.emplace_back(clock.elapsed(), f.x()); });

        QTest::keyClicks(f.e_Name, QStringLiteral("ivan"));
        QTest::keyClicks(f.e_Pass, QStringLiteral("wrong"));
        // Started before the click, so measured times can only be longer than the timer's own and
        // the lower bound below holds.
        clock.start();
        QTest::mouseClick(f.bt_OK, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.e_Pass->text(), QString());
        EXPECT_TRUE(f.pnl_Top->isVisible());
        EXPECT_EQ(f.height(), height + 28);
        EXPECT_EQ(f.timerShake->interval(), 75);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.timerShake->isActive(); }, 60000));
        ASSERT_EQ(moves.size(), 8u);
        // Ticks with even i stand 4 pixels to the right, odd ones back at the start, so the eighth
        // ends where the first began. The bound is 70 ms per tick against an interval of 75: the
        // first tick may come no earlier than 70 ms, the last no earlier than 560, nominally 600.
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].second, start.x() + (i % 2 == 0 ? 4 : 0)) << i;  // +4, -4, ...
            // The timer keeps its schedule: a late tick is followed by an early one, but tick n never
            // comes before n intervals (less the coarse timer's slack) have passed.
            EXPECT_GE(moves[i].first, static_cast<qint64>(i + 1) * 70) << i;
        }
        EXPECT_EQ(f.pos(), start);  // ends where it started
        EXPECT_EQ(f.shakeCount, 8);

        // Another rejection: the strip is already there, the window does not grow again.
        QTest::keyClicks(f.e_Pass, QStringLiteral("still wrong"));
        QTest::keyClick(f.e_Pass, Qt::Key_Return);
        EXPECT_EQ(f.height(), height + 28);
        EXPECT_EQ(f.e_Pass->text(), QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.timerShake->isActive(); }, 60000));
        EXPECT_EQ(f.pos(), start);

        // A rejection clears only the password. The name is still in place and is not typed again.
        QTest::keyClicks(f.e_Pass, QStringLiteral("secret"));
        QTest::keyClick(f.e_Pass, Qt::Key_Return);  // Enter: the default button
    });
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(dialog.result);
    EXPECT_EQ(dialog.login, QStringLiteral("ivan"));
    EXPECT_EQ(dialog.password, QStringLiteral("secret"));
    EXPECT_EQ(afterLogin, 1);
    EXPECT_EQ(storedUser(), QStringLiteral("ivan"));
}

TEST_F(LoginTest, FastLoginTakesTheNameAsPassword) {
    KVLoginDialog dialog;
    dialog.onCheckUser = check;
    onModal<TFKVLogin>([](TFKVLogin& f) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f, 300000));
        // The accepted pair for petro has a password equal to the name; ivan would be rejected
        // here. The password field stays unfilled, as the shortcut submits the name for both.
        QTest::keyClicks(f.e_Name, QStringLiteral("petro"));
        QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    });
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.login, QStringLiteral("petro"));
    EXPECT_EQ(dialog.password, QStringLiteral("petro"));
    EXPECT_EQ(storedUser(), QStringLiteral("petro"));
}

TEST_F(LoginTest, LockModeOpensOnlyWithTheLastPasswordAndItsCancelTerminates) {
    KVLoginDialog dialog;
    dialog.onCheckUser = check;
    // Checks without a window and leaves the accepted pair in the dialog. Lock mode below compares
    // with this password, so an accepted check has to come first.
    ASSERT_TRUE(dialog.checkUser(QStringLiteral("ivan"), QStringLiteral("secret")));
    EXPECT_FALSE(dialog.checkUser(QStringLiteral("ivan"), QStringLiteral("x")));
    EXPECT_EQ(dialog.password, QStringLiteral("secret"));  // a rejected pair is not kept
    EXPECT_FALSE(dialog.checkPassword(QStringLiteral("SECRET")));
    // Differs from the names used in the checks, so a write in lock mode would show.
    storeUser(QStringLiteral("somebody"));
    dialog.lockMode = true;
    int afterLogin = 0;
    dialog.onAfterLogin = [&](QObject*) { ++afterLogin; };

    onModal<TFKVLogin>([](TFKVLogin& f) {
        f.e_Name->setText(QStringLiteral("petro"));  // the name plays no part in lock mode
        // This pair would pass onCheckUser, so its rejection shows that lock mode compares with
        // the kept password instead.
        f.e_Pass->setText(QStringLiteral("petro"));
        f.bt_OK->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.timerShake->isActive());
        EXPECT_EQ(f.e_Pass->text(), QString());
        f.e_Pass->setText(QStringLiteral("secret"));
        f.bt_OK->click();
    });
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(afterLogin, 1);
    EXPECT_EQ(storedUser(), QStringLiteral("somebody"));  // nothing written in lock mode
    EXPECT_EQ(terminations, 0);

    // The hook only counts, so the process goes on after the cancel.
    onModal<TFKVLogin>([](TFKVLogin& f) { f.bt_Cancel->click(); });
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(afterLogin, 1);  // not called on cancel
    EXPECT_FALSE(dialog.result);
}

TEST_F(LoginTest, AFailingCheckIsShownAndTheWindowStays) {
    KVLoginDialog dialog;
    // The exception must not escape from the modal loop: it becomes one box with its text, and the
    // window stays open for another try or a cancel.
    dialog.onCheckUser = [](const QString&, const QString&) -> bool {
        throw core::Exception(QStringLiteral("нет связи с сервером"));
    };
    onModal<TFKVLogin>([&](TFKVLogin& f) {
        f.e_Name->setText(QStringLiteral("ivan"));
        f.bt_OK->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("нет связи с сервером")}));
        f.bt_Cancel->click();
    });
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(storedUser(), QStringLiteral("<none>"));
}

}  // namespace
